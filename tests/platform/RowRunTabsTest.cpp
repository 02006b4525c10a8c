// Painting in runs of rows: the pixels are those of one paint, for a tab widget's frame in every
// tab position and for translucent rectangles and lines under a painter's own clip, which the runs
// leave as they found it.
#include "platform/RowRunTabs.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage ShownTabs(QTabWidget &Tabs, const QSize &Size, QTabWidget::TabPosition Position, bool Document)
{
    Tabs.setTabPosition(Position);
    Tabs.setDocumentMode(Document);
    for (const char *caption : {"Основные", "Строение", "Документация"})
        Tabs.addTab(new QLabel(QString::fromUtf8(caption)), QString::fromUtf8(caption));
    Tabs.setTabVisible(1, false);
    Tabs.resize(Size);
    // QTabWidget lays its pane out once shown.
    Tabs.show();
    QApplication::processEvents();
    return Tabs.grab().toImage();
}

void FramesAndLines(QPainter &P)
{
    P.fillRect(QRect(5, 5, 150, 400), QColor(240, 240, 240));
    P.setPen(QColor(255, 255, 255, 30));
    P.drawRect(QRect(6, 6, 148, 398));
    P.setPen(QColor(0, 0, 0, 40));
    P.drawLine(QPoint(3, 2), QPoint(3, 420));
    P.drawLine(QPoint(0, 410), QPoint(190, 410));
    P.fillRect(QRect(40, 30, 60, 300), QColor(20, 60, 200, 90));
}

} // namespace

TEST(RowRunTabs, AFramePaintedInRunsOfRowsIsTheFramePaintedWhole)
{
    const struct
    {
        const char *name;
        QSize size;
        QTabWidget::TabPosition position;
        bool document;
    } cases[] = {
        {"lower than a run", {300, 60}, QTabWidget::North, false},
        {"tall", {420, 610}, QTabWidget::North, false},
        {"rows not a whole number of runs", {333, 297}, QTabWidget::North, false},
        {"tabs below", {400, 500}, QTabWidget::South, false},
        {"tabs on the left", {400, 500}, QTabWidget::West, false},
        {"tabs on the right", {400, 500}, QTabWidget::East, false},
        {"document mode", {400, 500}, QTabWidget::North, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTabWidget whole;
        TRowRunTabWidget runs;
        const QImage expected = ShownTabs(whole, c.size, c.position, c.document);
        EXPECT_EQ(ShownTabs(runs, c.size, c.position, c.document), expected);
    }
}

TEST(RowRunTabs, TranslucentFiguresPaintedInRunsAreThoseOfOnePaintAndTheClipIsKept)
{
    const QRegion ownClip = QRegion(0, 0, 200, 250) + QRegion(50, 300, 100, 140);
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "unclipped");
        QImage whole(200, 440, QImage::Format_ARGB32_Premultiplied), runs = whole;
        whole.fill(QColor(90, 120, 30));
        runs.fill(QColor(90, 120, 30));
        {
            QPainter p(&whole);
            if (clipped)
                p.setClipRegion(ownClip);
            FramesAndLines(p);
        }
        QPainter p(&runs);
        if (clipped)
            p.setClipRegion(ownClip);
        int count = 0;
        PaintInRowRuns(p, runs.rect(), [&] {
            ++count;
            FramesAndLines(p);
        });
        EXPECT_GT(count, 1);
        EXPECT_EQ(p.hasClipping(), clipped);
        if (clipped) {
            EXPECT_EQ(p.clipRegion(), ownClip);
        }
        p.end();
        EXPECT_EQ(runs, whole);
    }
}
