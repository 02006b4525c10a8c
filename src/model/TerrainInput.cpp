/*
 * Sets the global TerrainInput callback, which reads the object arrays when it is called, not when
 * it is installed. Each flag adds its own kind of object to the triangulation, points before
 * contours.
 */
#include "model/TerrainInput.h"
#include "geo/terrain/VLDelaunayTriangle.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/Isoline.h"
#include "schemcore/ObjTypeParams.h"

void InstallTerrainInput()
{
    TerrainInput = [](TDelaunayTriangle &Model, bool IsGeo, bool IsIsoline) {
        if (IsGeo)
            if (const TSchemObjectsArr *arr = ObjTypes()[obGeoLab].ObjectsArr.get())
                for (int i = 0; i < arr->Count(); ++i)
                    if (const auto *g = dynamic_cast<const TGeoLabel *>((*arr)[i]))
                        Model.AddPoint(g->Position().X, g->Position().Y, g->Geo(), true);
        if (IsIsoline)
            if (const TSchemObjectsArr *arr = ObjTypes()[obIsoline].ObjectsArr.get())
                for (int i = 0; i < arr->Count(); ++i)
                    if (const auto *l = dynamic_cast<const TIsoline *>((*arr)[i]))
                        Model.AddContour(l->GetPoints(), l->Geo());
    };
}
