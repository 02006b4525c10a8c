#pragma once
// The question dialog: a modal box with a bold question and the buttons "Да" and "Нет".
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QFrame;

class TRequestForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TRequestForm(QWidget *parent = nullptr);
    QFrame *TitlePanel;
    QLabel *Label1;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint fDragFrom;
    bool fDragging = false;
};

// Asks the question; true exactly when it is answered "Да".
bool ShowRequest(const QString &Question, bool ShowYes = true, bool ShowNo = true);
// When set, questions go here instead of the dialog (tests and unattended runs).
extern std::function<bool(const QString &Question, bool ShowYes, bool ShowNo)> RequestHook;
