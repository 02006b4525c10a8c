#pragma once
// What the layer manager needs of the loaded schematic: which elements are selected and moving
// them into a layer in memory. The objects manager fills it; until then there is none.
#include "schemcore/ObjTypeParams.h"
#include <QVector>

class TLayerElemsModel
{
public:
    virtual ~TLayerElemsModel() = default;
    // True when any element of any type is selected.
    virtual bool IsSelObjects() const = 0;
    // Ids of the selected elements of a type; empty for a type without an object array.
    virtual QVector<int> SelectedIds(TObjType Type) const = 0;
    // Gives every selected element of every type that layer, in memory only.
    virtual void SetLayerForSelected(int IdLayer) = 0;
};

// The schematic's selection as the layer manager sees it; none while no schematic model is there.
extern TLayerElemsModel *LayerElemsModel;
