#pragma once
// Pieces shared by the coordinate-system windows: the shared wait window and question dialog
// they call, a guard that turns a failed server call into a message, and number fields.
#include "shell/dialogs/EditDialog.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include <QDialog>
#include <QString>
#include <QStyle>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// A dialog of these windows (the shared edit dialog).
class TSCDialog : public TEditDialog
{
public:
    using TEditDialog::TEditDialog;
};

// A flat icon button with a hint.
QToolButton *SCToolButton(QWidget *owner, const char *hint, QStyle::StandardPixmap icon);


// Runs f; a failure closes the wait window and shows its text. False when f failed.
bool SCGuarded(const std::function<void()> &f);

// Number fields typed in the application locale: "," and "." become the locale's separator,
// digits, "-" and backspace pass, other keys are dropped.
void SCMakeNumberField(QLineEdit *edit);
// The field's number; raises ESCConvertError (its text names the value) when it is not one.
double SCFieldNumber(const QLineEdit *edit);
// A number in the locale's notation with all its significant digits and no exponent.
QString SCFloatToStr(double Value);

class ESCConvertError
{
public:
    explicit ESCConvertError(QString text) : fText(std::move(text)) {}
    const QString &Text() const { return fText; }
private:
    QString fText;
};
