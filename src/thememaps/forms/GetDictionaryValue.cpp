/*
 * Lets the user tick entries of a reference book and hands the chosen ones to a callback. Pick
 * creates the dialog on the stack, sets the callback and runs the dialog modally; showing it runs
 * the query and fills the list, and the add button passes on what is ticked and closes. Each row
 * carries its id in Qt::UserRole, so the caption and the id returned come from the same item.
 */
#include "thememaps/forms/GetDictionaryValue.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

TGetDictionaryValueForm::TGetDictionaryValueForm(QWidget *Owner, const QString &_SQL) : QDialog(Owner), SQL(_SQL)
{
    setObjectName(QStringLiteral("GetDictionaryValueForm"));
    setWindowTitle(QStringLiteral("Выбор значения из справочника"));
    resize(350, 278);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    ValuesLB = new QListWidget(this);
    ValuesLB->setObjectName(QStringLiteral("ValuesLB"));
    v->addWidget(ValuesLB, 1);
    auto *h = new QHBoxLayout;
    h->setContentsMargins(2, 0, 3, 0);
    CheckAllKontsBtn = new QToolButton(this);
    CheckAllKontsBtn->setObjectName(QStringLiteral("CheckAllKontsBtn"));
    CheckAllKontsBtn->setText(QStringLiteral("✓"));
    CheckAllKontsBtn->setToolTip(QStringLiteral("Отметить все записи"));
    UncheckAllKontsBtn = new QToolButton(this);
    UncheckAllKontsBtn->setObjectName(QStringLiteral("UncheckAllKontsBtn"));
    UncheckAllKontsBtn->setText(QStringLiteral("✗"));
    UncheckAllKontsBtn->setToolTip(QStringLiteral("Снять отметку со всех записей"));
    AddValueBtn = new QToolButton(this);
    AddValueBtn->setObjectName(QStringLiteral("AddValueBtn"));
    AddValueBtn->setText(QStringLiteral("Добавить"));
    AddValueBtn->setMinimumWidth(100);
    h->addWidget(CheckAllKontsBtn);
    h->addWidget(UncheckAllKontsBtn);
    h->addStretch(1);
    h->addWidget(AddValueBtn);
    v->addLayout(h);
    connect(CheckAllKontsBtn, &QToolButton::clicked, this, [this] { CheckAll(true); });
    connect(UncheckAllKontsBtn, &QToolButton::clicked, this, [this] { CheckAll(false); });
    connect(AddValueBtn, &QToolButton::clicked, this, [this] { AddValueBtnClick(); });
    CenterOnScreen(this);
}

void TGetDictionaryValueForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Errors are reported here, so a failed query does not escape from the event handler.
    RunShowingErrors([this] { FillValues(); });
}

void TGetDictionaryValueForm::FillValues()
{
    const TWaitScope wait;
    ValuesLB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // The call gets a local copy by reference, so SQL stays as given and a repeated fill runs the
    // same query.
    QString sql = SQL;
    DM->AppServer(QStringLiteral("ClientQuery"), {VarRef(sql)});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto *it = new QListWidgetItem(ds.FieldByName(u"Cap").AsString(), ValuesLB);
        it->setData(Qt::UserRole, ds.FieldByName(u"Id").AsInteger());
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box once an item has a check state, so the flag alone would not show
        // one.
        it->setCheckState(Qt::Unchecked);
    }
}

// Closes with accept even when nothing is ticked; closing the window by its frame skips the
// callback.
void TGetDictionaryValueForm::AddValueBtnClick()
{
    for (int i = 0; i < ValuesLB->count(); ++i) {
        const QListWidgetItem *it = ValuesLB->item(i);
        if (it->checkState() == Qt::Checked && AddValue)
            AddValue(it->text(), it->data(Qt::UserRole).toInt());
    }
    accept();
}

void TGetDictionaryValueForm::CheckAll(bool Checked)
{
    for (int i = 0; i < ValuesLB->count(); ++i)
        ValuesLB->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

// exec returns after the dialog is closed, so Add has to stay valid just for the length of this
// call.
void TGetDictionaryValueForm::Pick(const QString &_SQL, const TAddDictionaryValueFunc &Add)
{
    TGetDictionaryValueForm f(QApplication::activeWindow(), _SQL);
    f.AddValue = Add;
    f.exec();
}
