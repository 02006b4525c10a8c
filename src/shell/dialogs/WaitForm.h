#pragma once
// The wait window shown around long work: one instance at most, with a nesting count so that
// nested operations can each open and close it, and an optional progress bar.
#include <QPointer>
#include <QProgressBar>
#include <QWidget>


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

void ShowWait();
void HideWait();
void CloseWait();
void EndWait();
void SetWaitProgressMax(int Max);
void ResetWaitProgress();
void StepWaitProgress(int Step);
void SetWaitProgress(int Position);
