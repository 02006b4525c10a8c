#pragma once
// A date edit with a drop-down calendar whose every valid change, also while the calendar is
// open, is taken at once and fires Change; an optional check box in front whose clearing keeps
// the date and still fires Change. Date editors of journal and damage cards use it.
#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QDateEdit;

class TMyDateTimePicker : public QWidget
{
    Q_OBJECT
public:
    explicit TMyDateTimePicker(QWidget *parent = nullptr);

    QDateTime DateTime() const { return fDateTime; }
    void SetDateTime(const QDateTime &Value);
    QDate Date() const { return fDateTime.date(); }
    void SetDate(const QDate &Value);

    // The check box in front of the date; hidden unless ShowCheckbox.
    bool ShowCheckbox() const;
    void SetShowCheckbox(bool Show);
    bool Checked() const;
    void SetChecked(bool Value);

    QDateEdit *Edit() const { return fEdit; }
    QCheckBox *CheckBox() const { return fCheck; }
    // The drop-down calendar.
    QCalendarWidget *Calendar() const;

signals:
    void Change();

private:
    void DateTimeChange(const QDate &Date, bool Valid);
    QCheckBox *fCheck;
    QDateEdit *fEdit;
    QDateTime fDateTime;
    bool fSetting = false;
};
