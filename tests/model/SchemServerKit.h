#pragma once
// The object model against the stand-in server: the manager with the stand-in element classes,
// the global data module logged in as the demo user, the demo object open, what the user would
// be told captured, and the loading window recorded.
#include "MethodRegistry.h"
#include "ObjectModelTestKit.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "model/ElemPersistence.h"
#include "model/elements/StandInElems.h"
#include "schemcore/SchemViewParams.h"
#include "shell/Globals.h"

class SchemServerFixture : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        fUserId = CurrUserId;
        fObjectId = CurrObjectId;
        fLoading = LoadingWindowLinks;
        InstallStandInElems();
        ConnectTestDM(srv);
        CurrUserId = 1;
        CurrObjectId = 1;
        Man().ActiveObject.Id = 1;
        // The demo's heating network is the active one.
        Man().ActiveNetwork.Id = 1;
        Man().ActiveNetwork.Base = nbHeating;
        LoadingWindowLinks.SetStage = [this](const QString &t) { Stages << t; };
        LoadingWindowLinks.SetPacket = [this](const QString &t) { Packets << t; };
        LoadingWindowLinks.SetPercent = [this](const QString &t) { Percents << t; };
    }
    void TearDown() override
    {
        for (int t = 1; t < ObjTypesCount; ++t)
            if (ObjTypes()[TObjType(t)].ElemClass == StandInElemClass(TObjType(t)))
                ObjTypes()[TObjType(t)].SetElemClass(nullptr);
        delete DM;
        DM = nullptr;
        LoadingWindowLinks = fLoading;
        CurrUserId = fUserId;
        CurrObjectId = fObjectId;
        ObjectModelFixture::TearDown();
    }
    // The loaded objects of a type.
    int Loaded(TObjType t) { return Man().Objects(t) ? Man().Objects(t)->Count() : 0; }
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }
    // The box of every loaded object's frame.
    TRealRect LoadedExtent()
    {
        TRealRect e{0, 0, 0, 0};
        bool first = true;
        Man().ForEachArray([&](TSchemObjectsArr &a) {
            for (int i = 0; i < a.Count(); ++i) {
                const TRealRect r = a[i]->FrameRect();
                e = first ? r : TRealRect{std::min(e.Left, r.Left), std::max(e.Right, r.Right), std::min(e.Top, r.Top), std::max(e.Bottom, r.Bottom)};
                first = false;
            }
        });
        return e;
    }
    // Extent fitted to a W x H view, then Zoom times closer about its centre.
    static TSchemViewParams FittedView(const TRealRect &Extent, int W, int H, double Zoom)
    {
        TSchemViewParams v;
        const double w = Extent.Right - Extent.Left, h = Extent.Bottom - Extent.Top;
        v.dScale = std::min(W / w, H / h) * Zoom;
        v.iScale = std::max(1, int(96 / (v.dScale * 0.0254)));
        const TRealPoint c = Extent.Center();
        v.DeltaX = int(c.X * v.dScale - W / 2.0);
        v.DeltaY = int(c.Y * v.dScale - H / 2.0);
        v.ClipR = {0, 0, W, H};
        return v;
    }
    // Counts the calls of a server method by mode (its argument at ModeArg) and lets them through.
    void CountCalls(const QString &Method, int ModeArg)
    {
        srv.Run([this, Method, ModeArg](ServerEngine &e) {
            ServerMethod original = e.Methods().Find(Method)->method;
            e.Methods().Replace(Method, [this, original, ModeArg](MethodContext &c) {
                ++Calls[c.Int(ModeArg)];
                return original(c);
            });
        });
    }

    // Threads of the server's pool for the fixtures made next (0: one per core).
    static inline int sWorkers = 0;
    TestServer srv{[](ServerConfig &c) {
        c.seedDemoNetwork = true;
        c.workers = sWorkers;
    }};
    TUserTalk talk;
    QStringList Stages, Packets, Percents;
    QMap<int, int> Calls;

private:
    int fUserId = 0;
    int fObjectId = 0;
    TLoadingWindowLinks fLoading;
};
