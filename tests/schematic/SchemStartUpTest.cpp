// The schematic window in a full start-up against the stand-in server: opened at the user's
// saved view, the relief height in its coordinates line, and the view saved when the program
// closes.
#include "../app/MainWindowTestKit.h"
#include "layers/LayerServices.h"
#include "layers/VLLayers.h"
#include "schematic/Schem.h"
#include "schematic/SchemServices.h"
#include "schemcore/VLSchemState.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QPainter>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A terrain of height 12.25 over x < 100, nothing elsewhere.
class TStepRelief : public TLayerBackground
{
public:
    double GetZ(double X, double) const override { return X < 100 ? 12.25 : 0; }
};

} // namespace

// Start-up reads the database, the layer makers and the ini file, so they are prepared before
// StartUp is called. The test then changes the view, closes the program and reads the stored
// parameters from the database again.
TEST_F(StartFixture, SchematicWindowOpensAtTheSavedViewAndTheViewIsSavedAtClose)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("UPDATE Users SET LastObject = 1, LastKontur = 2, "
                    "Params = '{\"View_Scale\":5000,\"View_X\":-300,\"View_Y\":200,\"Grid_KolZnak\":2}' WHERE Id = 1");
        e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (2, 1, 0)");
        e.Db().Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) "
                    "VALUES (9, 1, 0, 5, 'Рельеф', 1, '{}', 9)");
    });
    // The table of layer makers is global: the terrain of known height takes the relief entry
    // before StartUp creates the layers, and the saved maker is put back after the close.
    const auto savedKinds = LayerBackgroundKinds.Make[ltRelief];
    LayerBackgroundKinds.Make[ltRelief] = [] { return std::make_unique<TStepRelief>(); };
    InstallSchemServices();
    InstallLayerServices();
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    auto *schem = qobject_cast<TSchemForm *>(form->GetActiveSchemForm());
    ASSERT_NE(schem, nullptr);
    EXPECT_EQ(schem->windowTitle(), QStringLiteral("Схема"));
    EXPECT_EQ(form->FormsTabSet->count(), 1);
    EXPECT_EQ(schem->Scale(), 5000);
    EXPECT_EQ(schem->View().DeltaX, -300);
    EXPECT_EQ(schem->View().DeltaY, 200);
    // dScale is pixels per metre: at 1:5000 one inch of the screen, 0.0254 m, shows 127 m.
    EXPECT_DOUBLE_EQ(schem->View().dScale, ScreenPixelsPerInch() / (5000 * 0.0254));
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdInfo});

    // The relief layer's height joins the coordinates where it is not 0.
    ASSERT_NE(LayersManadger, nullptr);
    ASSERT_NE(LayersManadger->ReliefLayer(), nullptr);
    // A window point is world times dScale minus the offset, so these are the columns of world x =
    // 50, on the terrain, and x = 150, past its edge at 100.
    const int inside = RoundToInt(50 * schem->View().dScale) - schem->View().DeltaX;
    const int outside = RoundToInt(150 * schem->View().dScale) - schem->View().DeltaX;
    EXPECT_TRUE(schem->CoordsText(inside, 0).contains(QStringLiteral(" ; Z: 12,25 | M1:5000")))
        << schem->CoordsText(inside, 0).toStdString();
    EXPECT_FALSE(schem->CoordsText(outside, 0).contains(QStringLiteral("Z:")));

    // Closing stores the view of the active window.
    schem->View().DeltaX = 777;
    schem->View().DeltaY = -12;
    schem->View().iScale = 2500;
    answer = true;
    EXPECT_TRUE(form->FormCloseQuery());
    LayerBackgroundKinds.Make[ltRelief] = savedKinds;
    srv.Run([](ServerEngine &e) {
        // The values are read from the server's database, not from the client, so the check covers
        // the whole way of the saved view.
        const QJsonObject o =
            QJsonDocument::fromJson(e.Db().Scalar("SELECT Params FROM Users WHERE Id = 1").toString().toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("View_Scale")).toInt(), 2500);
        EXPECT_EQ(o.value(QStringLiteral("View_X")).toInt(), 777);
        EXPECT_EQ(o.value(QStringLiteral("View_Y")).toInt(), -12);
    });
}

TEST_F(StartFixture, TheDemoNetworkIsLoadedAtStartUpAndDrawnInTheSchematicWindow)
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    srv.Exec(QStringLiteral("UPDATE Users SET LastObject = 1, LastKontur = 1 WHERE Id = 1"));
    // The scope has to exist before StartUp fills the object model, and it lasts until the end of
    // the test because the element pointers below belong to that model.
    const TObjectModelScope objectModel;
    InstallSchemServices();
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // Every stored element of the demo object is loaded, once.
    int loaded = 0;
    ObjectsManadger->ForEachArray([&loaded](TSchemObjectsArr &a) { loaded += a.Count(); });
    EXPECT_EQ(loaded, srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt());
    TSchemObjectsArr &chambers = *ObjectsManadger->Objects(obTKam);
    // ASSERT, since the next line takes the first chamber.
    ASSERT_GT(chambers.Count(), 0);
    TSchemObject *tk = chambers[0];

    // The window shows the chamber where it lies, and finds it there.
    auto *schem = qobject_cast<TSchemForm *>(form->GetActiveSchemForm());
    ASSERT_NE(schem, nullptr);
    // A copy: the clip and the offsets set below change the test's own drawing and not the window.
    TSchemViewParams v = schem->View();
    // A demo user without a view of his own opens the window on the network.
    EXPECT_EQ(v.iScale, 8000);
    for (TSchemObject *o : {chambers[0], chambers[chambers.Count() - 1]}) {
        const TRealPoint at = v.LocalToScreen(o->Xo(), o->Yo());
        EXPECT_TRUE(at.X > 0 && at.X < 1000 && at.Y > 0 && at.Y < 450) << o->Xo() << ' ' << o->Yo();
    }
    v.ClipR = {0, 0, 200, 200};
    // World times dScale minus this offset gives 100, so the chamber falls on the middle of the
    // 200 by 200 image, the pixel compared below.
    v.DeltaX = RoundToInt(tk->Xo() * v.dScale) - 100;
    v.DeltaY = RoundToInt(tk->Yo() * v.dScale) - 100;
    // The two renders differ only in the Schema switch, so a different middle pixel comes from the
    // drawn elements. The second render leaves the switch on.
    auto render = [&](bool Schema) {
        ParamSet.Bgnd.Schema = Schema;
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        schem->DrawContent(v, p, v.ClipR, 0);
        return img;
    };
    const QImage without = render(false);
    const QImage with = render(true);
    EXPECT_NE(with.pixel(100, 100), without.pixel(100, 100));
    EXPECT_EQ(ObjectsManadger->GetHitObject(RoundToInt(tk->Xo()), RoundToInt(tk->Yo())), tk);
}
