/*
 * Lets the user enter a name and password in a modal dialog and hands them back through the
 * caller's two strings. The constructor builds the fields and wires the buttons, the accept
 * handler refuses a blank name, and Execute runs the dialog and copies the values out only after
 * acceptance.
 */
#include "app/LoginForm.h"
#include "platform/MessageBox.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

TLoginForm::TLoginForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Вход в \"Вельмор\""));
    UserEdit = new QLineEdit(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Вход"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TLoginForm::OkBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Пользователь:"), UserEdit);
    form->addRow(QStringLiteral("Пароль:"), PasswordEdit);
    form->addRow(buttons);
    setMinimumWidth(320);
}

void TLoginForm::OkBtnClick()
{
    if (UserEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Введите имя пользователя"));
        UserEdit->setFocus();
        return;
    }
    accept();
}

bool TLoginForm::Execute(QString &user, QString &password)
{
    TLoginForm f;
    f.UserEdit->setText(user);
    // With a name already filled in, the cursor starts in the password field.
    if (!user.isEmpty())
        f.PasswordEdit->setFocus();
    if (f.exec() != QDialog::Accepted)
        return false;
    // The name is trimmed, while the password is taken as typed, since blanks may belong to it. A
    // cancelled dialog leaves both arguments as they were.
    user = f.UserEdit->text().trimmed();
    password = f.PasswordEdit->text();
    f.PasswordEdit->clear();
    return true;
}
