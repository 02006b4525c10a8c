/*
 * Edits one SARZ row in memory and hands the input back to its caller. FillSARZ has to come before
 * SetSARZ, which can choose only among the items loaded; the caller then presets the other fields,
 * runs exec and reads the controls if the result is 6. Its keys are caught through a filter on the
 * whole application, narrowed to this window.
 */
#include "cards/consumer/CTPSARZEdit.h"
#include "cards/common/ElemCardForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditCTPSARZForm::TEditCTPSARZForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TEditCTPSARZForm"));
    setWindowTitle(QStringLiteral("Редактирование записи"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    SARZCB = new QComboBox(this);
    SARZCB->setObjectName(QStringLiteral("SARZCB"));
    KolEdit = new QLineEdit(QStringLiteral("0"), this);
    KolEdit->setObjectName(QStringLiteral("KolEdit"));
    PlaceCB = new QComboBox(this);
    PlaceCB->setObjectName(QStringLiteral("PlaceCB"));
    PlaceCB->addItems({QStringLiteral("Вход"), QStringLiteral("Выход")});
    // A combo box selects its first item when filled, so the choice is cleared to make the user
    // pick a place; OkBtnClick refuses -1.
    PlaceCB->setCurrentIndex(-1);
    PrimMemo = new QPlainTextEdit(this);
    PrimMemo->setObjectName(QStringLiteral("PrimMemo"));
    PrimMemo->setMaximumHeight(70);
    form->addRow(QStringLiteral("Наименование"), SARZCB);
    form->addRow(QStringLiteral("Количество"), KolEdit);
    form->addRow(QStringLiteral("Место установки"), PlaceCB);
    form->addRow(QStringLiteral("Примечание"), PrimMemo);
    top->addLayout(form);
    auto *buttons = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    for (QPushButton *b : {CancelBtn, OkBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(0);
    top->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    qApp->installEventFilter(this);
}

void TEditCTPSARZForm::FillSARZ()
{
    SARZCB->clear();
    TClientDataSet &s = DM->cdsSpisok;
    s.Close();
    DM->AppServer(QStringLiteral("SARZ"), {0, 0, 0, 0, QString(), 0, 0, QString(), 0, 1});
    s.Open();
    TCloseOnExit closing{s};
    for (s.First(); !s.Eof(); s.Next())
        SARZCB->addItem(s.FieldByName("Caption").AsString(), s.FieldByName("Id").AsInteger());
    // Undoes the automatic choice of the first type, so that a forgotten choice is refused rather
    // than stored as that type.
    SARZCB->setCurrentIndex(-1);
}

void TEditCTPSARZForm::SetSARZ(int IdSARZ)
{
    if (const int i = SARZCB->findData(IdSARZ); i >= 0)
        SARZCB->setCurrentIndex(i);
}

int TEditCTPSARZForm::IdSARZ() const
{
    return SARZCB->currentIndex() >= 0 ? SARZCB->currentData().toInt() : -1;
}

int TEditCTPSARZForm::Count() const
{
    // Text that is no number gives 0 here, the same as a typed 0; only the check in OkBtnClick
    // tells them apart.
    return KolEdit->text().trimmed().toInt();
}

void TEditCTPSARZForm::OkBtnClick()
{
    if (SARZCB->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не указано САРЗ!"));
        return;
    }
    if (PlaceCB->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не выбрано место установки!"));
        return;
    }
    // A count is a whole number of 0 or more.
    bool whole = false;
    // " 12 " passes as 12; "1,5" and an empty text fail the conversion, and "-1" converts but is
    // refused as negative.
    const int count = KolEdit->text().trimmed().toInt(&whole);
    if (!whole || count < 0) {
        ShowMessage(QStringLiteral("Некорректные данные!"));
        return;
    }
    done(6);
}

void TEditCTPSARZForm::CancelBtnClick()
{
    done(2);
}

bool TEditCTPSARZForm::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *w = qobject_cast<QWidget *>(Watched);
    // The filter sees the events of every object in the application, so all but this visible
    // dialog's own widgets are passed on. An open combo list is a window of its own, so its keys
    // are left to it.
    if (!isVisible() || !w || w->window() != this)
        return QDialog::eventFilter(Watched, Event);
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }, false);
}
