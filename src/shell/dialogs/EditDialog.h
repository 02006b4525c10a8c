#pragma once
// An edit dialog: "Готово" and "Отмена", Ctrl+Enter saves, Esc cancels, plain Enter does
// nothing; FormShow runs when the window is first shown.
#include <QDialog>

class QHBoxLayout;
class QPushButton;

class TEditDialog : public QDialog
{
public:
    explicit TEditDialog(QWidget *parent);

    QPushButton *btnOk;
    QPushButton *btnCancel;

    virtual void FormShow() = 0;
    virtual void btnOkClick() = 0;

protected:
    // The row of the two buttons, right-aligned.
    QHBoxLayout *ButtonRow();
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool fShown = false;
};
