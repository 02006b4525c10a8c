#pragma once
// Drives a tree grid's drag and drop as the platform delivers it: enter, move and drop (or
// leave) on the viewport, with the drag data a drag from the grid carries.
#include "platform/TreeGrid.h"
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>

// Drags Source (of grid From, the target grid when none) to a viewport point of Grid; drops it
// there when Drop is set. Whether the grid accepted the move, or the drop.
inline bool DragOnGrid(TTreeGrid &Grid, TTreeNode *Source, const QPoint &At, bool Drop, const TTreeGrid *From = nullptr)
{
    std::unique_ptr<QMimeData> data((From ? From : &Grid)->DragData(Source));
    QDragEnterEvent enter(At, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Grid.viewport(), &enter);
    QDragMoveEvent move(At, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Grid.viewport(), &move);
    if (!Drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(Grid.viewport(), &leave);
        return move.isAccepted();
    }
    QDropEvent drop(At, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Grid.viewport(), &drop);
    return drop.isAccepted();
}

// A point of the grid's viewport below every node, whatever the font's row height: a grid whose
// rows fill it is made taller.
inline QPoint EmptySpace(TTreeGrid &Grid)
{
    int bottom = 0;
    for (QModelIndex i = Grid.indexAt(QPoint(5, 0)); i.isValid(); i = Grid.indexBelow(i))
        bottom = std::max(bottom, Grid.visualRect(i).bottom());
    if (bottom + 12 > Grid.viewport()->height())
        Grid.resize(Grid.width(), Grid.height() + bottom + 12 - Grid.viewport()->height());
    return QPoint(5, std::max(bottom + 6, Grid.viewport()->height() - 5));
}

// A node clicked as the user does: scrolled into view first.
inline void ClickNode(TTreeGrid *Grid, TTreeNode *Node)
{
    Grid->scrollTo(Grid->IndexOf(Node));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Node, 0).center());
}

// A node double-clicked as the user does: scrolled into view, a click, then the double click.
inline void DoubleClickNode(TTreeGrid *Grid, TTreeNode *Node)
{
    Grid->scrollTo(Grid->IndexOf(Node));
    const QPoint at = Grid->CellRect(Node, 0).center();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
}
