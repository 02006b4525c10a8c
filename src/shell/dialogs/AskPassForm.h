#pragma once
// Asks for the access code of a protected service command.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TAskPassForm : public QDialog
{
    Q_OBJECT
public:
    // AccessCode is what the entry is checked against; it never leaves the dialog.
    explicit TAskPassForm(const QString &AccessCode, QWidget *parent = nullptr);
    ~TAskPassForm() override;

    QLineEdit *PassEdit;
    QPushButton *EnterBtn;

    // True once the dialog ended through "Вход" with the right entry.
    bool Granted() const { return fGranted; }
    // Checks the entry on OK, then wipes it whatever the result.
    void done(int r) override;

    // Shows the dialog modally; true only when it ended through "Вход" with the right entry.
    static bool Execute(const QString &AccessCode, QWidget *owner = nullptr);

private:
    void Wipe();

    QString fAccessCode;
    bool fGranted = false;
};
