#pragma once
// The rulers of the report designer: ticks a grid step apart counted from the page's margin, each
// labelled in millimetres where the label fits, and marks of the selection or of the pointer.
#include <QWidget>
#include <functional>
#include <vector>

struct TRulerTick
{
    int Pos = 0;         // ruler pixels
    double Label = 0;    // millimetres from the margin
};

// The ticks inside 0..Length: Origin is where the margin is, Step the grid step in ruler pixels,
// StepMM its millimetres. None for a step that is not positive.
std::vector<TRulerTick> RulerTicks(double Origin, double Step, int Length, double StepMM);

class TReportRuler : public QWidget
{
    Q_OBJECT
public:
    TReportRuler(Qt::Orientation Orientation, QWidget *Parent);
    // What the ruler shows, asked at each paint: the margin's position, the step (ruler pixels)
    // and its millimetres, and the marks (ruler pixels).
    std::function<double()> Origin;
    std::function<double()> Step;
    std::function<double()> StepMM;
    std::function<std::vector<int>()> Marks;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    Qt::Orientation fOrientation;
};
