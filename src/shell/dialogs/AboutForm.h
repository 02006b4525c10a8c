#pragma once
// The about window: one picture; any key or a click on the picture closes it.
#include <QDialog>

class QLabel;

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *Image1;

    // The picture: program name, purpose and version on the program's colours.
    static QPixmap Picture();
    // Shows the window modally and releases it.
    static void Execute(QWidget *owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};
