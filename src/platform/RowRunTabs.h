#pragma once
// Painting in runs of rows. Qt's raster engine hands a blend of 96 rows or more (a translucent
// line down a tall frame, a frame's scaled edge) to its thread pool in parts and waits for them;
// for a frame's few lines the hand-over costs far more than the pixels. Painted in runs of fewer
// rows, each blend stays on the painting thread; a rectangular clip keeps whole rows, so the
// pixels are those of one paint.
#include <QGroupBox>
#include <QRegion>
#include <QTabWidget>
#include <functional>

// Runs Paint once for each rectangle of each run of rows of Area (the painter's coordinates,
// untransformed) with the painter clipped to it within its own clip, which is given back
// afterwards; once and unclipped when Area is too low to be split or the painter is transformed.
// Paint leaves the painter's state as it found it.
void PaintInRowRuns(QPainter &P, const QRegion &Area, const std::function<void()> &Paint);

// A tab widget whose page frame is painted in runs of rows (under Fusion, a run within the frame's
// middle from a frame of its own rows and a few beyond); otherwise QTabWidget.
class TRowRunTabWidget : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// A group box whose frame is painted in runs of rows, its title and check box in the runs they
// meet; otherwise QGroupBox.
class TRowRunGroupBox : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *Event) override;
};
