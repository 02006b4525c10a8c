// The dialog "Период".
#include "analysis/energy/NURPeriodForm.h"
#include "analysis/energy/IstokNURData.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The dialogs' keyPressEvent handlers call this first and pass the event to QDialog only on false,
// so a key acted on here is not handled a second time.
bool NURDialogKey(QDialog *Dialog, QPushButton *Ok, QKeyEvent *Event)
{
    // The main Enter key arrives as Key_Return and the keypad one as Key_Enter, so both have to be
    // tested.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & Qt::ControlModifier)) {
        Event->accept();
        // Clicking the button instead of calling accept() runs the form's own OkBtnClick with its
        // number checks; a disabled button ignores the click.
        Ok->click();
        return true;
    }
    // The keypad flag is masked out before the comparison, so it alone does not stop Esc;
    // Shift+Esc is left to the caller.
    if (Event->key() == Qt::Key_Escape && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Event->accept();
        Dialog->reject();
        return true;
    }
    return false;
}

// Ok is created but not connected, because each form must store its fields before it may accept.
// The returned layout has no parent until the caller adds it to its own.
QHBoxLayout *NURDialogButtons(QDialog *Dialog, QPushButton *&Ok, QPushButton *&Cancel)
{
    Ok = new QPushButton(QStringLiteral("Готово"), Dialog);
    Ok->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    Cancel = new QPushButton(QStringLiteral("Отмена"), Dialog);
    Cancel->setToolTip(QStringLiteral("Закрыть форму без сохранения изменений"));
    // Buttons in a QDialog are auto-default unless told otherwise, and plain Enter in an edit
    // field would then press one of them.
    Ok->setAutoDefault(false);
    Cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    return buttons;
}

TNURPeriodForm::TNURPeriodForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Период"));
    auto *form = new QFormLayout;
    MonthCB = new QComboBox(this);
    // The items must stay in calendar order, because the month number is taken from the index.
    MonthCB->addItems({QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"), QStringLiteral("апрель"),
                       QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"), QStringLiteral("август"),
                       QStringLiteral("сентябрь"), QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь")});
    form->addRow(QStringLiteral("Месяц"), MonthCB);
    IsOtopCB = new QCheckBox(QStringLiteral("Отопительный"), this);
    form->addRow(IsOtopCB);
    HoursEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Количество часов отопления помещений в месяц"), HoursEdit);
    TVozdEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Средняя температура окружающего воздуха, °С "), TVozdEdit);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    // OkBtn and CancelBtn are assigned inside this call, so it has to come before the connect
    // below.
    main->addLayout(NURDialogButtons(this, OkBtn, CancelBtn));
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TNURPeriodForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!Period)
        return;
    // Months count from 1 and combo indexes from 0: month 3 selects index 2, "март". OkBtnClick
    // adds the 1 back.
    MonthCB->setCurrentIndex(Period->Month - 1);
    IsOtopCB->setChecked(Period->IsOtop);
    TVozdEdit->setText(NURFloatText(Period->VozTemper));
    HoursEdit->setText(NURFloatText(Period->Hours));
}

void TNURPeriodForm::keyPressEvent(QKeyEvent *Event)
{
    if (!NURDialogKey(this, OkBtn, Event))
        QDialog::keyPressEvent(Event);
}

// The dialog closes only when both numbers convert; otherwise it stays open with the cursor in the
// first field that failed.
void TNURPeriodForm::OkBtnClick()
{
    if (!Period)
        return;
    Period->Month = MonthCB->currentIndex() + 1;
    Period->IsOtop = IsOtopCB->isChecked();
    if (!NURTextToFloat(TVozdEdit->text(), Period->VozTemper)) {
        TVozdEdit->setFocus();
        return;
    }
    if (!NURTextToFloat(HoursEdit->text(), Period->Hours)) {
        HoursEdit->setFocus();
        return;
    }
    accept();
}
