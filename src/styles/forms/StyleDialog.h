#pragma once
// A window of the style reference books: centred on the screen and filled by FormShow when it is
// first shown.
#include <QDialog>

class QPushButton;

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

// A flat button of a style list's button panel, named and hinted.
QPushButton *StyleListButton(QWidget *Panel, const char *Name, const char *Text, const char *Hint);
