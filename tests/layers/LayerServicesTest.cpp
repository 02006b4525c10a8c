// The layer tree in the start-up seams: the panel built and loaded at first show, the
// backgrounds' step of a coordinate-system change, and the manager freed at close.
#include "TestDM.h"
#include "UserTalk.h"
#include "geo/SystemCoordinates.h"
#include "layers/LayerServices.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Reprojected : TLayerBackground
{
    QStringList *log;
    explicit Reprojected(QStringList *l) : log(l) {}
    void Reproject(const TSystemCoord &o, const TSystemCoord &n) override { *log << QStringLiteral("%1: %2->%3").arg(Id).arg(o.Id).arg(n.Id); }
};

} // namespace

TEST(LayerServices, FirstShowBuildsAndLoadsThePanelAndCloseFreesTheManager)
{
    TestServer srv;
    ConnectTestDM(srv);
    CurrObjectId = 1;
    TUserTalk talk;
    QStringList log;
    LayerBackgroundKinds.Make[ltRastrBgnd] = [&log] { return std::make_unique<Reprojected>(&log); };
    bool othersFreed = false;
    MainHooks = TMainHooks();
    MainHooks.FreeSchemResources = [&] { othersFreed = true; };
    InstallLayerServices();

    QWidget panel;
    MainHooks.LoadLayers(&panel);
    auto *frame = panel.findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(LayersManadger, nullptr);
    EXPECT_EQ(frame->GetTree()->TopCount(), 4);
    EXPECT_EQ(LayersManadger->ActiveElemsLayerId(), 1);
    // the same panel at the next first show: one frame, a new manager
    MainHooks.LoadLayers(&panel);
    EXPECT_EQ(panel.findChildren<TLayersFrame *>().size(), 1);

    // a coordinate-system change re-projects the backgrounds, after the elements and labels
    const TSystemCoord oldSC(1, QStringLiteral("A"), QString(), 0, 1);
    TSystemCoord newSC(2, QStringLiteral("B"), QString(), 0, 1);
    newSC.ReprojectAllFromSC(oldSC);
    EXPECT_EQ(log, QStringList{QStringLiteral("4: 1->2")});

    MainHooks.FreeSchemResources();
    EXPECT_EQ(LayersManadger, nullptr);
    EXPECT_TRUE(othersFreed);
    EXPECT_EQ(frame->GetTree()->TopCount(), 0);

    // a tree the server refuses: the message, and the start goes on with an empty panel
    delete DM;
    DM = nullptr;
    srv.Kill();
    DM = new TDM();
    MainHooks.LoadLayers(&panel);
    EXPECT_EQ(talk.Boxes.size(), 1);
    EXPECT_NE(LayersManadger, nullptr);
    EXPECT_EQ(frame->GetTree()->TopCount(), 0);
    MainHooks.FreeSchemResources();

    MainHooks = TMainHooks();
    SystemCoordServices = TSystemCoordServices();
    LayerBackgroundKinds = TLayerBackgroundKinds();
    delete DM;
    DM = nullptr;
}
