#pragma once
// The dialog "Период": month, heating flag, hours and ambient temperature of a new period.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class TNURPeriod;

class TNURPeriodForm : public QDialog
{
public:
    explicit TNURPeriodForm(QWidget *Parent = nullptr);
    TNURPeriod *Period = nullptr; // not owned; set before showing
    QComboBox *MonthCB;
    QCheckBox *IsOtopCB;
    QLineEdit *HoursEdit;
    QLineEdit *TVozdEdit;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void OkBtnClick();
};

// Ctrl+Enter accepts through Ok, Esc without modifiers cancels; false for other keys.
bool NURDialogKey(QDialog *Dialog, QPushButton *Ok, QKeyEvent *Event);
// The own-needs dialogs' "Готово" and "Отмена" at the right of a row; "Отмена" cancels.
QHBoxLayout *NURDialogButtons(QDialog *Dialog, QPushButton *&Ok, QPushButton *&Cancel);
