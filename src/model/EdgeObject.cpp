#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <algorithm>
#include <iterator>

TSchemObject *EdgeStartNode = nullptr;
TSchemObject *EdgeEndNode = nullptr;
int EdgeStartSign = 1;
int EdgeEndSign = 1;

bool IsEdgeType(TObjType t)
{
    return std::find(std::begin(EdgeTypes), std::end(EdgeTypes), t) != std::end(EdgeTypes);
}

void CheckEdgesUselsById(int Id)
{
    if (!ObjectsManadger)
        return;
    for (TObjType t : EdgeTypes) {
        const TSchemObjectsArr *arr = ObjectsManadger->Objects(t);
        if (!arr)
            continue;
        for (int i = 0; i < arr->Count(); ++i)
            if (auto *edge = dynamic_cast<TEdgeObject *>(arr->Elements(i)))
                edge->CheckUselsById(Id);
    }
}
