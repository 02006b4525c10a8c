/*
 * Draws a designer ruler: ticks with labels, then red marks over them. RulerTicks computes
 * positions and labels without touching the widget, and paintEvent feeds it from the callbacks on
 * each repaint. The widget caches none of those values, so it needs a repaint to show a change.
 */
#include "print/report/ReportRuler.h"
#include <QPainter>
#include <cmath>

std::vector<TRulerTick> RulerTicks(double Origin, double Step, int Length, double StepMM)
{
    std::vector<TRulerTick> ticks;
    // Written as !(Step > 0) so that NaN is rejected along with zero and negatives; the loop below
    // could not advance on such a step.
    if (!(Step > 0) || !std::isfinite(Step) || !std::isfinite(Origin))
        return ticks;
    // The first tick at or after 0, then every step to the end.
    const double first = std::ceil(-Origin / Step);
    // With Origin 25, Step 10 and StepMM 5, k starts at ceil(-2.5) = -2, giving position 5
    // labelled -10.
    for (double k = first; Origin + k * Step <= Length; k += 1)
        ticks.push_back({int(std::lround(Origin + k * Step)), k * StepMM});
    return ticks;
}

TReportRuler::TReportRuler(Qt::Orientation Orientation, QWidget *Parent) : QWidget(Parent), fOrientation(Orientation)
{
    if (Orientation == Qt::Horizontal)
        setFixedHeight(18);
    else
        setFixedWidth(18);
}

void TReportRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const bool horz = fOrientation == Qt::Horizontal;
    const int length = horz ? width() : height();
    const int depth = horz ? height() : width();
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    const QFontMetrics fm(f);
    // An unset Step counts as 0, which yields no ticks, so only the marks are drawn.
    const double step = Step ? Step() : 0;
    int lastEnd = -1000;
    for (const TRulerTick &t : RulerTicks(Origin ? Origin() : 0, step, length, StepMM ? StepMM() : 0)) {
        if (horz)
            p.drawLine(t.Pos, depth - 4, t.Pos, depth);
        else
            p.drawLine(depth - 4, t.Pos, depth, t.Pos);
        const QString label = QString::number(t.Label, 'g', 6);
        const int w = fm.horizontalAdvance(label);
        // The tick is already drawn; only its label is dropped when it would come within 2 pixels
        // of the last one drawn.
        if (t.Pos - w / 2 <= lastEnd + 2)
            continue; // no room for this label
        lastEnd = t.Pos + w / 2;
        if (horz) {
            p.drawText(t.Pos - w / 2, depth - 6, label);
        } else {
            // Vertical labels read from bottom to top.
            p.save();
            // The origin moves to the label's lower end, so after the turn the text runs upward
            // and is centred on the tick.
            p.translate(depth - 6, t.Pos + w / 2);
            p.rotate(-90);
            p.drawText(0, 0, label);
            p.restore();
        }
    }
    p.setPen(Qt::red);
    for (int m : Marks ? Marks() : std::vector<int>{}) {
        if (horz)
            p.drawLine(m, 0, m, depth);
        else
            p.drawLine(0, m, depth, m);
    }
}
