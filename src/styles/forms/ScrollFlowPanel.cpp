/*
 * Lays tiles out in rows inside an inner widget that the scroll area moves. The tile list sets the
 * order, and adding, deleting, clearing or resizing ends by fitting the inner widget to the tiles,
 * so the scroll range follows them.
 */
#include "styles/forms/ScrollFlowPanel.h"
#include <QResizeEvent>
#include <algorithm>

TScrollFlowPanel::TScrollFlowPanel(QWidget *parent) : QScrollArea(parent), fBox(new QWidget)
{
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fBox->setAutoFillBackground(true);
    setWidget(fBox);
}

void TScrollFlowPanel::Add(QWidget *AControl)
{
    if (!AControl || fTiles.contains(AControl))
        return;
    AControl->setParent(fBox);
    fTiles.append(AControl);
    const int W = width();
    const int c = int(fTiles.size()) - 1;
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 1; i <= c; ++i) {
        rowHeight = std::max(rowHeight, fTiles[i]->height());
        if (x + fTiles[i]->width() + AControl->width() < W - 3) {
            x += fTiles[i]->width();
        } else {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
    }
    AControl->move(x, y);
    // Reparenting hides a widget, so it must be shown again.
    AControl->show();
    FitBox();
}

void TScrollFlowPanel::Delete(QWidget *AControl)
{
    if (!fTiles.removeOne(AControl))
        return;
    AControl->hide();
    // With no parent left, the caller must free the control.
    AControl->setParent(nullptr);
    Relayout();
}

void TScrollFlowPanel::Clear()
{
    // The list is emptied first, so it holds no dangling pointers while the tiles are destroyed.
    const QList<QWidget *> tiles = std::exchange(fTiles, {});
    qDeleteAll(tiles);
    FitBox();
}

void TScrollFlowPanel::Relayout()
{
    if (fTiles.isEmpty()) {
        FitBox();
        return;
    }
    const int W = width();
    fTiles[0]->move(0, 0);
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 1; i < fTiles.size(); ++i) {
        rowHeight = std::max(rowHeight, fTiles[i]->height());
        // With W 400 and tiles 135 by 117, the second lands at x 135; the third needs 405, not
        // below 397, so it starts a row at y 118.
        if (x + fTiles[i - 1]->width() + fTiles[i]->width() < W - 3) {
            x += fTiles[i - 1]->width();
        } else {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        fTiles[i]->move(x, y);
    }
    FitBox();
}

void TScrollFlowPanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    Relayout();
}

void TScrollFlowPanel::FitBox()
{
    int bottom = 0;
    for (QWidget *w : fTiles)
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    // Never shorter than the viewport, so a few tiles still leave it covered.
    fBox->resize(viewport()->width(), std::max(bottom, viewport()->height()));
}
