#pragma once
// Bookmarks of the open object: saved views of its schematic (offsets, scale and the contour
// active when each was made), kept on the server and shown in the bookmarks panel's tree.
#include <QPointer>
#include <QString>
#include <QVector>

class TClientDataSet;
class TTreeGrid;

struct THotPoint
{
    int Id = 0;
    int X = 0;       // the view's DeltaX
    int Y = 0;       // the view's DeltaY
    int Scale = 0;   // scale denominator N of 1:N
    QString Caption;
    int IdKontur = 0; // the active contour when it was made; not used when jumping
    // Reads Id, Caption, dX, dY, Scale and IdKontur of the dataset's current row.
    void LoadFromBase(TClientDataSet &_cds);
};

class THotPointsManadger
{
public:
    // The panel's tree; every node's Id is its bookmark's index in HotPoints. None: no panel.
    QPointer<TTreeGrid> Tree;
    QVector<THotPoint> HotPoints;

    // Reads the open object's bookmarks (HotPoints mode 0) and rebuilds the tree.
    void LoadHotPoints();
    void LoadTree();
    // Stores the active schematic window's view as a new bookmark and appends it; a refused
    // save shows "Ошибка сохранения!". False, with a message, without a schematic window.
    bool AddHotPoint();
    // Deletes the bookmark at Ind; nothing outside the list.
    void DeleteHotPoint(int Ind);
    // Puts the active schematic window on the bookmark's view (scale, then offsets) and repaints;
    // the active contour stays. Nothing outside the list or without a schematic window; a
    // bookmark without a stored scale is refused with a message.
    void GoToHotPoint(int Ind);
    // Stores a new caption (HotPoints mode 2); the entry takes it even when the save is refused.
    void RenameHotPoint(int Ind, const QString &Caption);
};

extern THotPointsManadger HotPointsManadger;
