// Painting in runs of rows: the pixels are those of one paint, for a tab widget's frame in every
// tab position (also with a page that hides part of it), for group boxes with and without a title
// or a check box, and for translucent rectangles and lines over an area of several rectangles and
// under a painter's own clip, which the runs leave as they found it.
#include "platform/RowRunTabs.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The widget's pixels once shown (QTabWidget lays its pane out when shown).
QImage PixelsOnceShown(QWidget &W, const QSize &Size)
{
    W.resize(Size);
    W.show();
    QApplication::processEvents();
    return W.grab().toImage();
}

// An opaque memo on the first page leaves the frame a paint area of several rectangles.
QImage ShownTabs(QTabWidget &Tabs, const QSize &Size, QTabWidget::TabPosition Position, bool Document, bool Memo)
{
    Tabs.setTabPosition(Position);
    Tabs.setDocumentMode(Document);
    for (const char *caption : {"Основные", "Строение", "Документация"})
        Tabs.addTab(new QLabel(QString::fromUtf8(caption)), QString::fromUtf8(caption));
    if (Memo) {
        auto *page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new QPlainTextEdit(QStringLiteral("Что требуется проверить"), page));
        Tabs.insertTab(0, page, QStringLiteral("Ввод"));
        Tabs.setCurrentIndex(0);
    }
    Tabs.setTabVisible(1, false);
    return PixelsOnceShown(Tabs, Size);
}

QImage ShownGroup(QGroupBox &Box, const QSize &Size, const QString &Title, bool Checkable, bool Flat, bool Focused)
{
    Box.setTitle(Title);
    Box.setCheckable(Checkable);
    Box.setFlat(Flat);
    (new QVBoxLayout(&Box))->addWidget(new QLabel(QStringLiteral("Размеры здания"), &Box));
    const QImage shown = PixelsOnceShown(Box, Size);
    if (!Focused)
        return shown;
    Box.activateWindow();
    Box.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Box.hasFocus());
    return Box.grab().toImage();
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
        bool document, memo;
    } cases[] = {
        {"lower than a run", {300, 60}, QTabWidget::North, false, false},
        {"tall", {420, 610}, QTabWidget::North, false, false},
        {"rows not a whole number of runs", {333, 297}, QTabWidget::North, false, false},
        {"tabs below", {400, 500}, QTabWidget::South, false, false},
        {"tabs on the left", {400, 500}, QTabWidget::West, false, false},
        {"tabs on the right", {400, 500}, QTabWidget::East, false, false},
        {"document mode", {400, 500}, QTabWidget::North, true, false},
        {"a page hiding part of the frame", {420, 610}, QTabWidget::North, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTabWidget whole;
        TRowRunTabWidget runs;
        const QImage expected = ShownTabs(whole, c.size, c.position, c.document, c.memo);
        EXPECT_EQ(ShownTabs(runs, c.size, c.position, c.document, c.memo), expected);
    }
}

TEST(RowRunTabs, AGroupBoxPaintedInRunsOfRowsIsTheGroupBoxPaintedWhole)
{
    const QString title = QStringLiteral(" Установленные системы теплопотребления ");
    const struct
    {
        const char *name;
        QSize size;
        QString title;
        bool checkable, flat, focused;
    } cases[] = {
        {"lower than a run", {300, 50}, title, false, false, false},
        {"tall", {420, 610}, title, false, false, false},
        {"no title", {333, 297}, QString(), false, false, false},
        {"check box", {400, 300}, title, true, false, false},
        {"check box with the focus", {400, 300}, title, true, false, true},
        {"flat", {400, 300}, title, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QGroupBox whole;
        TRowRunGroupBox runs;
        const QImage expected = ShownGroup(whole, c.size, c.title, c.checkable, c.flat, c.focused);
        EXPECT_EQ(ShownGroup(runs, c.size, c.title, c.checkable, c.flat, c.focused), expected);
    }
}

TEST(RowRunTabs, TranslucentFiguresPaintedInRunsAreThoseOfOnePaintAndTheClipIsKept)
{
    const QRegion ownClip = QRegion(0, 0, 200, 250) + QRegion(50, 300, 100, 140);
    // An area with a hole, as a paint event leaves it around an opaque child.
    const QRegion holed = QRegion(0, 0, 200, 440) - QRegion(30, 100, 120, 200);
    const struct
    {
        const char *name;
        bool clipped, holes;
    } cases[] = {
        {"unclipped, whole area", false, false},
        {"unclipped, area with a hole", false, true},
        {"clipped, whole area", true, false},
        {"clipped, area with a hole", true, true},
    };
    for (const auto &[name, clipped, holes] : cases) {
        SCOPED_TRACE(name);
        QImage whole(200, 440, QImage::Format_ARGB32_Premultiplied), runs = whole;
        whole.fill(QColor(90, 120, 30));
        runs.fill(QColor(90, 120, 30));
        {
            QPainter p(&whole);
            if (clipped || holes)
                p.setClipRegion(clipped && holes ? ownClip.intersected(holed) : clipped ? ownClip : holed);
            FramesAndLines(p);
        }
        QPainter p(&runs);
        if (clipped)
            p.setClipRegion(ownClip);
        int count = 0;
        PaintInRowRuns(p, holes ? holed : QRegion(runs.rect()), [&] {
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
