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
#include "schematic/Schem.h"
#include "schemcore/VLColors.h"
#include "shell/settings/VLSettings.h"
#include <algorithm>
#include <cmath>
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

// The whole generated network fitted to the buffer, or a working view over 5% of its area at
// its centre.
inline TSchemViewParams GeneratedView(const TRealRect &E, bool Whole, int W = 1920, int H = 1080)
{
    TSchemViewParams v;
    const double w = E.Right - E.Left, h = E.Bottom - E.Top;
    // Working view: the buffer covers 5% of the network's area (not 5% of the fitted width
    // and height, which shows about 9% of it).
    v.dScale = Whole ? std::min(W / w, H / h) : std::sqrt(double(W) * H / (0.05 * w * h));
    v.iScale = int(ScreenPixelsPerInch() / (v.dScale * 0.0254));
    const TRealPoint c = E.Center();
    v.DeltaX = int(c.X * v.dScale - W / 2.0);
    v.DeltaY = int(c.Y * v.dScale - H / 2.0);
    v.ClipR = {0, 0, W, H};
    return v;
}

// One schematic window for the paint benchmarks: a drawing area of W x H with the default
// settings and the schematic background on.
inline TSchemForm &BenchSchemForm(int W, int H)
{
    static TSchemForm *f = [W, H] {
        FillColorsTable();
        ParamSet = TParamSet{};
        ParamSet.Bgnd.Schema = true;
        auto *w = new TSchemForm;
        w->resize(W, H + 40);
        return w;
    }();
    return *f;
}
