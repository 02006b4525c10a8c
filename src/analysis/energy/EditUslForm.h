#pragma once
// The dialog "Информация по условию": the condition's caption, its access and note, edited in
// the row cdsSpisok stands on (EnergyCond mode 2, in edit state).
#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TEditUslForm : public QDialog
{
public:
    explicit TEditUslForm(QWidget *Parent = nullptr);

    QPlainTextEdit *NameMemo;
    QComboBox *AccessCB;
    QPlainTextEdit *PrimDBM;
    QPushButton *CancelBtn, *OkBtn;
    // Whether "Готово" wrote a changed access or note into the row.
    bool Changed = false;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void OkBtnClick();
};
