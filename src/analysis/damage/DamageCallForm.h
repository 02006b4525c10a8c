#pragma once
// "Параметры оповещения": the message, scenario, start and contact types of a notification.
#include "analysis/damage/DamageCall.h"
#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDamageCallForm : public QDialog
{
public:
    explicit TDamageCallForm(QWidget *Owner);

    TCallParams CallParams;

    // Checks the entries in order (message, scenario, start 5 minutes ahead at least) and closes
    // with OK, storing the scenario as the last one used.
    void OkBtnClick();
    // Inserts "#address#" at the memo's caret.
    void AddressBtnClick();
    // Whether Start lies 5 whole minutes (the fraction dropped) or more after Now.
    static bool StartFarEnough(const QDateTime &Now, const QDateTime &Start);

    QDateTimeEdit *StartCallDTP;
    QLineEdit *ScenariyEdit;
    QCheckBox *IsPhoneCB, *IsSMSCB, *IsEmailCB;
    QPlainTextEdit *MsgMemo;
    QPushButton *AddressBtn, *OkBtn;
};
