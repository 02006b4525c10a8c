#pragma once
// The period dialog "Период действия": a begin ("c") and an end ("по") date; "Готово" closes
// with OK only when the end is not before the begin, "Отмена" with Cancel. The caller presets
// and reads the two pickers.
#include <QDialog>

class QDateEdit;
class QPushButton;

class TSetPeriodForm : public QDialog
{
public:
    explicit TSetPeriodForm(QWidget *Owner);

    void OkBtnClick();

    QDateEdit *DateBDTP, *DateEDTP;
    QPushButton *OkBtn, *CancelBtn;
};
