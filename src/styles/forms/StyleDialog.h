#pragma once
// A window of the style reference books: centred on the screen and filled by FormShow when it is
// first shown.
#include <QDialog>

class TStyleDialog : public QDialog
{
    Q_OBJECT
public:
    virtual void FormShow() = 0;

protected:
    using QDialog::QDialog;
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};
