#pragma once
// The wait window shown around long work: one instance at most, with a nesting count so that
// nested operations can each open and close it, and an optional progress bar.
#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <exception>


class TWaitForm : public QWidget
{
    Q_OBJECT
public:
    explicit TWaitForm(QWidget *parent = nullptr);
    ~TWaitForm() override;
    QProgressBar *WaitProgBar;
    int Tag = 0; // nesting count
    void StartAnimation();
    void StopAnimation();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int fFrame = 0;
    int fTimer = 0;
    void timerEvent(QTimerEvent *event) override;
};

// The open wait window, or none.
extern QPointer<TWaitForm> WaitForm;
// A window that already tells the user to wait (the start-up's loading window): while it is
// shown, ShowWait opens no wait window of its own (an open one keeps counting).
extern QPointer<QWidget> WaitCover;

void ShowWait();
void HideWait();
void CloseWait();
void EndWait();
void SetWaitProgressMax(int Max);
void ResetWaitProgress();
void StepWaitProgress(int Step);
void SetWaitProgress(int Position);

// The wait window for the length of a scope: shown on entry, hidden on a normal exit and forced
// closed when an exception leaves the scope.
class TWaitScope
{
public:
    TWaitScope() : fExceptions(std::uncaught_exceptions()) { ShowWait(); }
    ~TWaitScope()
    {
        if (std::uncaught_exceptions() > fExceptions)
            CloseWait();
        else
            HideWait();
    }
    TWaitScope(const TWaitScope &) = delete;
    TWaitScope &operator=(const TWaitScope &) = delete;

private:
    int fExceptions;
};
