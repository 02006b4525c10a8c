/*
 * Walks the manager's arrays, skipping types without one, then empties the shared point list even
 * with no manager.
 */
#include "model/PezoRoute.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"

void ClearPezoMarshrut()
{
    if (ObjectsManadger)
        for (int t = 0; t < ObjectsManadger->Count(); ++t)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)))
                a->UncheckPezoWay();
    PezoRoutePoints.clear();
}
