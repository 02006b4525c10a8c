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
