/*
 * Lets the user pick a symbol from a server list and returns its id. The caller sets SymbolId
 * after construction, the list is loaded when the dialog is shown, and SymbolId changes only when
 * the choice is confirmed. SelectMarkerSymbol wraps this sequence in one modal call.
 */
#include "schematic/SelectSymbol.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/WindowPlace.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "styles/VLSymbols.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TSelectSymbolForm::TSelectSymbolForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("SelectSymbolForm"));
    setWindowTitle(QStringLiteral("Выберите символ"));
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    SymbolsCB = new QComboBox(this);
    SymbolsCB->setObjectName(QStringLiteral("SymbolsCB"));
    SymbolsCB->setMinimumWidth(220);
    symbolsPreview = new QToolButton(this);
    symbolsPreview->setObjectName(QStringLiteral("symbolsPreview"));
    symbolsPreview->setText(QStringLiteral("…"));
    symbolsPreview->setToolTip(QStringLiteral("Просмотр справочника символов"));
    // Tested once, here, so ShowSymbolsForm has to be set before the dialog is built for the
    // button to be enabled.
    symbolsPreview->setEnabled(bool(ShowSymbolsForm));
    row->addWidget(SymbolsCB, 1);
    row->addWidget(symbolsPreview);
    v->addLayout(row);
    SelectBtn = new QPushButton(QStringLiteral("Выбрать"), this);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    SelectBtn->setDefault(true);
    v->addWidget(SelectBtn, 0, Qt::AlignRight);
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(symbolsPreview, &QToolButton::clicked, this, [this] { symbolsPreviewClick(); });
}

void TSelectSymbolForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    CenterOnScreen(this);
    // Loaded here because GroupId and SymbolId may be set only after the constructor has run.
    FillList();
}

void TSelectSymbolForm::FillList()
{
    TWaitScope wait;
    SymbolsCB->clear();
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit closing{ds};
    // The data set belongs to DM and is shared, so it is closed before the new request in case an
    // earlier use left it open.
    ds.Close();
    DM->AppServer(QStringLiteral("Symbols"), {GroupId, 0, 0});
    ds.Open();
    // The fields are looked up once, after Open, and read the current row as Next moves on.
    TField &id = ds.FieldByName(QStringLiteral("Id"));
    TField &cap = ds.FieldByName(QStringLiteral("Caption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        SymbolsCB->addItem(cap.AsString(), id.AsInteger());
    // a preset symbol outside the group leaves no selection
    SymbolsCB->setCurrentIndex(SymbolsCB->findData(SymbolId));
}

void TSelectSymbolForm::SelectBtnClick()
{
    // With no row chosen SymbolId keeps its preset value, and the dialog is accepted all the same.
    if (SymbolsCB->currentIndex() >= 0)
        SymbolId = SymbolsCB->currentData().toInt();
    accept();
}

void TSelectSymbolForm::symbolsPreviewClick()
{
    if (!ShowSymbolsForm)
        return;
    ShowSymbolsForm(this);
    // The symbols may have been changed in the viewer. The reload selects SymbolId again, so a row
    // picked but not yet confirmed is not kept.
    FillList();
}

// A result of 0 means no choice: the dialog was cancelled, or the id is not positive.
int SelectMarkerSymbol(QWidget *Owner, int SymbolId)
{
    TSelectSymbolForm f(Owner);
    f.SymbolId = SymbolId;
    if (f.exec() != QDialog::Accepted || f.SymbolId <= 0)
        return 0;
    return f.SymbolId;
}
