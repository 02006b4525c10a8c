#pragma once
// The calculation progress window "Расчет сетей": the current process and stage, a line per
// stage of the server's run, and the stop button. The server's progress reports open, update
// and close it (TClient hooks, bound by BindCalcProgress).
#include <QPointer>
#include <QWidget>

class QLabel;
class QMovie;
class QToolButton;
class TTreeGrid;
class TTreeNode;
class TClient;

struct TProgressNode
{
    int Id = 0;
    bool Done = false;
    QString Caption;
    QString DopInfo;
};

class TProgressForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *AOwner);
    ~TProgressForm() override;
    TProgressForm(const TProgressForm &) = delete;
    TProgressForm &operator=(const TProgressForm &) = delete;

    // "-1" keeps a label's text.
    void UpdateProgress(const QString &_Msg, const QString &_DopMsg);
    // Adds the stage's line, or updates the line of the same Id (Mode 1 done, else in progress).
    void UpdateStage(int Id, const QString &Caption, const QString &DopInfo, int Mode);
    // The stop button: StopCalc goes to the server without waiting for its answer.
    void StopCalcBtnClick();

    QLabel *LabelProcess;
    QLabel *DopLabel;
    QToolButton *StopCalcBtn;
    TTreeGrid *ProgressVST;

private:
    std::vector<std::unique_ptr<TProgressNode>> fNodes;
};

// The open progress window; none between calculations.
extern QPointer<TProgressForm> ProgressForm;

// The server's progress report: opens the window at the first, passes the texts on, closes it
// when keepOpen is false.
void CalcProgressReport(const QString &Msg, const QString &DopMsg, bool keepOpen);
// The server's stage report; false when no progress window is open.
bool CalcStageReport(int Id, const QString &Caption, const QString &DopInfo, int Mode);
// Binds the two reports to the callback object's hooks; the window opens owned by Owner.
void BindCalcProgress(TClient &Client, QWidget *Owner);
