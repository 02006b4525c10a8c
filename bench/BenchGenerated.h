#pragma once
// The stand-in server's generated network (vlserver --generate: the realistic type mix, lines of
// 2-20 vertices, polygons of 5-30) loaded through the objects manager with the element classes
// of the program (texts, measuring segments and roads among them) and the stand-ins: the server
// is started once, in the process.
#include "SchemDemoData.h"
#include "TestDM.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/MapObjects.h"
#include "model/elements/PointElems.h"
#include "model/elements/StandInElems.h"
#include "shell/Globals.h"
#include <algorithm>
#include <memory>

// Loads Count generated elements into the objects manager (made when there is none) and
// returns the extent of everything loaded. Srv keeps the server for later loads.
inline TRealRect LoadGeneratedNetwork(std::unique_ptr<TestServer> &Srv, int Count)
{
    if (!ObjectsManadger)
        CreateObjectsManadger();
    ObjectsManadger->ClearSchem();
    ObjTypes()[obTruba].SetElemClass(nullptr);
    ObjTypes()[obTKam].SetElemClass(nullptr);
    InstallPointElems();
    InstallMapObjectClasses();
    InstallStandInElems();
    if (!Srv) {
        Srv = std::make_unique<TestServer>();
        Srv->Run([Count](ServerEngine &e) { GenerateElements(e.Db(), 1, Count); });
        ConnectTestDM(*Srv);
    }
    CurrUserId = 1; // the data module's demo user
    CurrObjectId = 1;
    ObjectsManadger->ActiveObject.Id = 1;
    ObjectsManadger->LoadSchem(0);
    TRealRect extent{0, 0, 0, 0};
    bool first = true;
    ObjectsManadger->ForEachArray([&](TSchemObjectsArr &a) {
        for (int i = 0; i < a.Count(); ++i) {
            const TRealRect r = a[i]->FrameRect();
            extent = first ? r : TRealRect{std::min(extent.Left, r.Left), std::max(extent.Right, r.Right),
                                           std::min(extent.Top, r.Top), std::max(extent.Bottom, r.Bottom)};
            first = false;
        }
    });
    return extent;
}
