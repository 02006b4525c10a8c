#pragma once
// The dialog "Информация по условию": the condition's caption, its access and note. The caller
// fills Access and Prim from the condition's row and writes them back when Changed.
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
    int Access = 0;
    QString Prim;
    // Whether "Готово" took a changed access or note.
    bool Changed = false;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void OkBtnClick();
};
