#pragma once
// The save-block dialog: the name under which the active block is stored.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TPrintShablon;

class TPrintSaveBlockForm : public QDialog
{
    Q_OBJECT
public:
    TPrintSaveBlockForm(TPrintShablon *Shablon, QWidget *Owner);

    // The active block's caption (its kind's caption when blank) in the name field.
    void FormShow();
    // Takes the name and closes.
    void btnSaveClick();

    QLineEdit *edName;
    QPushButton *btnSave;
    // The name typed, read by the designer after the dialog closes.
    QString Caption;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    TPrintShablon *fShablon;
};
