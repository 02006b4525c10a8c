/*
 * Keeps a date and time behind an edit that shows only the date. User changes of the edit or the
 * check box meet in DateTimeChange, which stores a valid date and emits Change. The setters raise
 * fSetting around their widget calls, so values set by code reach the widgets without emitting
 * Change.
 */
#include "schematic/widgets/MyDateTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

TMyDateTimePicker::TMyDateTimePicker(QWidget *parent)
    : QWidget(parent), fDateTime(QDate::currentDate(), QTime(0, 0))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    fCheck = new QCheckBox(this);
    fCheck->setObjectName(QStringLiteral("CheckBox"));
    fCheck->setChecked(true);
    fCheck->setVisible(false);
    fEdit = new QDateEdit(this);
    fEdit->setObjectName(QStringLiteral("DateEdit"));
    fEdit->setCalendarPopup(true);
    fEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    fEdit->setDate(fDateTime.date());
    setFocusProxy(fEdit);
    row->addWidget(fCheck);
    row->addWidget(fEdit, 1);
    // The calendar's selection reaches the edit at every step, the popup still open.
    connect(fEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) { DateTimeChange(d, d.isValid()); });
    connect(fCheck, &QCheckBox::toggled, this, [this](bool on) {
        fEdit->setEnabled(on);
        // Cleared: no valid time comes with the change, so the date stays as it was.
        DateTimeChange(fEdit->date(), on);
    });
}

void TMyDateTimePicker::DateTimeChange(const QDate &Date, bool Valid)
{
    if (fSetting)
        return;
    // Only the date part is replaced; the time last set stays.
    if (Valid)
        fDateTime.setDate(Date);
    emit Change();
}

void TMyDateTimePicker::SetDateTime(const QDateTime &Value)
{
    // An invalid value is ignored and the previous one stays.
    if (!Value.isValid())
        return;
    fDateTime = Value;
    fSetting = true;
    fEdit->setDate(Value.date());
    fSetting = false;
}

void TMyDateTimePicker::SetDate(const QDate &Value)
{
    // The stored time is carried over; an invalid date makes an invalid QDateTime, which
    // SetDateTime ignores.
    SetDateTime(QDateTime(Value, fDateTime.time()));
}

bool TMyDateTimePicker::ShowCheckbox() const
{
    // isHidden tells the box's own setting; isVisible would also be false while the window is not
    // shown.
    return !fCheck->isHidden();
}

void TMyDateTimePicker::SetShowCheckbox(bool Show)
{
    fCheck->setVisible(Show);
}

bool TMyDateTimePicker::Checked() const
{
    return fCheck->isChecked();
}

void TMyDateTimePicker::SetChecked(bool Value)
{
    fSetting = true;
    fCheck->setChecked(Value);
    fEdit->setEnabled(Value);
    fSetting = false;
}

QCalendarWidget *TMyDateTimePicker::Calendar() const
{
    return fEdit->calendarWidget();
}
