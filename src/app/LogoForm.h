#pragma once
// The loading window shown while the main window loads its libraries and the last object:
// the step text, a percentage and a packet line.
#include <QElapsedTimer>
#include <QLabel>
#include <QRecursiveMutex>
#include <QRegion>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>

class TLogoForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogoForm(QWidget *owner = nullptr);
    QLabel *Label1;     // step text
    QLabel *ProcLabel;  // percentage
    QLabel *PacketLab;  // packet text

    // A loading step: clears the percentage and the packet line, shows the text.
    void Step(const QString &text);
    // Line (the step or the packet line) shows Text.
    void SetLine(QLabel *Line, const QString &Text);
    // Progress over _ElemsCount steps from 0%; no steps: no progress is shown.
    void Init(int _ElemsCount);
    // One step: the percentage grows by a step's share and the label changes once more than one
    // point has gathered since it last changed. Any thread may call it; the label is changed on
    // the main thread.
    void UpdateProgress();
    // The percentage text.
    void ShowPercent(const QString &Text);
    double Proc = 0;      // percentage reached
    double ProcDelta = 0; // percentage of one step
    double Proc_Old = 0;  // percentage last shown

    // The eight module pictures and the minimise button.
    std::array<QLabel *, 8> ModuleImages{};
    QToolButton *minimizeBtn;
    void minimizeBtnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The lines are painted at once no oftener than every kPaintMs: a paint per packet, step or
    // percent cost more than what it shows. A change in between is painted with the next one
    // painted at once, or by the timer when events run.
    void SetHeld(QLabel *Line, const QString &Text);
    bool Changed(const QRect &Part);
    void PaintDue();
    QRecursiveMutex fLock;
    static constexpr int kPaintMs = 40;
    QElapsedTimer fPainted;   // since the window was last painted at once
    QTimer fPaintDue;         // paints the changes made in between
    QRegion fDue;             // the parts changed and not painted yet
};

extern QPointer<TLogoForm> LogoForm;
