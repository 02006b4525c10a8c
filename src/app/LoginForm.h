#pragma once
// Asks for the user name and password before the connection is opened.
#include <QDialog>
#include <QLineEdit>

class TLoginForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);
    QLineEdit *UserEdit;
    QLineEdit *PasswordEdit;
    // Shows the dialog; false when the user cancels.
    static bool Execute(QString &user, QString &password);

private:
    void OkBtnClick();
};
