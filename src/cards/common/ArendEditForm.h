#pragma once
// "Арендаторы - редактирование": one tenant of a building. It stores nothing itself: the card
// fills it, shows it modally and stores the tenant through its own server call.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;

class TArendEditForm : public QDialog
{
public:
    explicit TArendEditForm(QWidget *Owner);

    // "Готово": refuses an empty name and texts that are no number or date (the message names
    // the field, the focus goes there); else closes with the result 6.
    void OkBtnClick();
    // The loads' unit shown beside their edits.
    void SetLoadUnit(const QString &Unit);

    QLineEdit *CapEdit, *DogovorEdit, *DogDateEdit, *OtvetEdit, *PhoneEdit;
    QLineEdit *RashodHVSEdit, *NagrOtopEdit, *NagrGvsEdit, *NagrVentEdit;
    QPlainTextEdit *DopInfoMemo;
    QPushButton *OkBtn, *CancelBtn;

private:
    QLabel *fUnitLabels[3] = {};
};
