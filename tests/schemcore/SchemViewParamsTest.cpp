// The view transform and the supply radii.
#include "TestDM.h"
#include "shell/server/ClientDataModul.h"
#include "schemcore/SchemTKParams.h"
#include "schemcore/SchemViewParams.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "platform/MessageBox.h"
#include <gtest/gtest.h>

// Checks the view's coordinate arithmetic on plain values, then the loading and painting of supply
// radii against a test server. The loaders take the active source, network and selection from the
// global RadiusHolders, call a server method and hand its rows back to the holders one radius at a
// time. The painters ask the holders for the network base and view mode before passing on a view.
// A fake in place of the schematic records what arrives, and the server methods are wrapped to log
// their arguments, so both ends of the path can be compared.
TEST(SchemViewParams, WorldToScreenAndBack)
{
    TSchemViewParams v;
    v.DeltaX = 120;
    v.DeltaY = -35;
    v.dScale = 3.7;
    // Screen is world times scale minus delta, on each axis: X is 10 * 3.7 - 120 = -83, and Y is
    // 20 * 3.7 + 35 = 109 because DeltaY is negative. The way back adds delta first and then
    // divides.
    EXPECT_EQ(v.LocalToScreen(TRealPoint{10, 20}), (TRealPoint{10 * 3.7 - 120, 20 * 3.7 + 35}));
    EXPECT_EQ(v.ScreenToLocal(TPoint{0, 0}), (TRealPoint{120 / 3.7, -35 / 3.7}));
    const TRealRect r = v.LocalToScreen(TRealRect{1, 2, 3, 4});
    // A TRealRect holds its two X values first and then its two Y values, unlike TRect. So 1 and 2
    // are shifted by DeltaX, 3 and 4 by DeltaY; mixing up the two orders would still compile.
    EXPECT_EQ(r, (TRealRect{1 * 3.7 - 120, 2 * 3.7 - 120, 3 * 3.7 + 35, 4 * 3.7 + 35}));
    EXPECT_EQ(v.LocalToScreen(TRect{1, 3, 2, 4}), r); // TRect: Left, Top, Right, Bottom
    EXPECT_EQ(v.ScreenToLocal(TRect{0, 0, 10, 20}), (TRealRect{120 / 3.7, 130 / 3.7, -35 / 3.7, -15 / 3.7}));

    // The tolerance grows with the coordinate: for X = -5e5 it is about 5e-10, for Y = 7.25e6
    // about 7e-9.
    for (const TRealPoint &p : {TRealPoint{0.1, 0.2}, TRealPoint{-5e5, 7.25e6}, TRealPoint{1.0 / 3, 2.0 / 7}}) {
        const TRealPoint back = v.ScreenToLocal(v.LocalToScreen(p));
        // No rounding to pixels: back within a few units in the last place of the screen value.
        EXPECT_NEAR(back.X, p.X, (std::abs(p.X) * v.dScale + std::abs(v.DeltaX)) / v.dScale * 1e-15);
        EXPECT_NEAR(back.Y, p.Y, (std::abs(p.Y) * v.dScale + std::abs(v.DeltaY)) / v.dScale * 1e-15);
    }
}

TEST(SchemViewParams, FontScaleAndAssign)
{
    SetScreenPixelsPerInch(96);
    TSchemViewParams v;
    v.iScale = 500;
    // Pixels per metre at 1:500: 96 pixels per inch over 500 * 0.0254 m gives about 7.56. A font
    // scale set for 2000 then comes to 2000 / 500 = 4.
    v.dScale = 96 / (500 * 0.0254);
    v.SetFontScale(2000);
    EXPECT_NEAR(v.fontScale, 4.0, 1e-12);

    TSchemViewParams w;
    // A marker address that is only compared, never followed. Assign copies the view's settings
    // but must leave the target its own canvas.
    w.Cnv = reinterpret_cast<QPainter *>(0x10);
    v.DeltaX = 7;
    v.PaintMode = opmPrintBW;
    v.InvRect = {1, 2, 3, 4};
    w.Assign(v);
    EXPECT_EQ(w.DeltaX, 7);
    EXPECT_EQ(w.dScale, v.dScale);
    EXPECT_EQ(w.fontScale, v.fontScale);
    EXPECT_EQ(w.PaintMode, opmPrintBW);
    EXPECT_EQ(w.InvRect, v.InvRect);
    EXPECT_EQ(w.Cnv, reinterpret_cast<QPainter *>(0x10));
    // The pixel density is shared by the whole process, so it is set back for the tests that run
    // later.
    SetScreenPixelsPerInch(0);
}

namespace {
// A schematic with some boiler houses, substations and chambers.
struct FakeHolders : TRadiusHolders
{
    int istok = 0, network = 0, base = 0;
    bool modeOn = true;
    // The ids in selected go into the request; the ids in loaded decide which returned rows are
    // accepted. They are separate so that the server can answer with an object the schematic does
    // not hold.
    QMap<TObjType, QVector<int>> selected, loaded;
    QMap<TObjType, int> clears;
    QMap<int, QVector<TIstokRadius>> istokRadii;
    QMap<int, QVector<TKamRadius>> kamRadii;
    QVector<QPair<TObjType, double>> painted;

    int ActiveIstokId() const override { return istok; }
    int ActiveNetworkId() const override { return network; }
    int ActiveNetworkBase() const override { return base; }
    bool ViewModeOn(TRadiusMode) const override { return modeOn; }
    QVector<int> SelectedIds(TObjType t) const override { return selected.value(t); }
    void ClearRadiuses(TObjType t) override { ++clears[t]; }
    bool AddIstokRadius(TObjType t, int id, const TIstokRadius &r) override
    {
        // A false return tells the loader that the object is absent. Nothing is stored then, so a
        // missing key in the map later proves that the row was skipped.
        if (!loaded.value(t).contains(id))
            return false;
        // Keyed by id alone, without the type, so a test must not give a source of each type the
        // same id.
        istokRadii[id].append(r);
        return true;
    }
    bool AddKamRadius(int id, const TKamRadius &r) override
    {
        if (!loaded.value(obTKam).contains(id))
            return false;
        kamRadii[id].append(r);
        return true;
    }
    void PaintRadiuses(TObjType t, const TSchemViewParams &v) override { painted.append({t, v.dScale}); }
};

// Joins a server with demo data, a connected client and the fake holders. The source radii come
// from fixed rows, the chamber radii from real stored records.
struct RadiiFixture : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([this](ServerEngine &e) {
            // the server's own radii replaced by rows of sources loaded and not
            e.Methods().Replace(QStringLiteral("IstokTempers"), [this](MethodContext &c) {
                calls << QStringLiteral("IstokTempers %1 %2 %3 %4 %5").arg(c.Int(0)).arg(c.Str(1)).arg(c.Int(2)).arg(c.Int(3)).arg(c.Int(4));
                c.Position(QStringLiteral("dspSpisok"),
                           QStringLiteral("SELECT 12 AS Id, 1.5 AS RadiusG, 2.5 AS RadiusQ UNION ALL "
                                          "SELECT 40, 3.5, 4.5 UNION ALL SELECT 99, 1.0, 1.0"));
                return QVariant();
            });
            // the chamber radii are the server's own over stored records, the calls logged
            const ServerMethod radii = e.Methods().Find(QStringLiteral("TKRadiuses"))->method;
            // The method was looked up before being replaced and is captured by value, so the
            // wrapper can log the call and still run the server's own code.
            e.Methods().Replace(QStringLiteral("TKRadiuses"), [this, radii](MethodContext &c) {
                calls << QStringLiteral("TKRadiuses %1 %2 %3 %4 %5").arg(c.Int(0)).arg(c.Int(1)).arg(c.Int(2)).arg(c.Int(3)).arg(c.Int(4));
                return radii(c);
            });
        });
        // Records of chamber 7 (loaded) and 8 (not) in the years, one of 7 before them and one
        // of another source.
        srv.Exec(QStringLiteral("INSERT INTO TKRadius (IdObject, Id, IdTK, IdNetwork, IdIstok, aYear, R, Color) VALUES "
                                "(?1, 9101, 7, 9, 3, 2021, 120.5, 255), (?1, 9102, 8, 9, 3, 2022, 1.0, 1), (?1, 9103, 7, 9, 3, 2019, 5.0, 2), "
                                "(?1, 9104, 7, 9, 4, 2021, 6.0, 3)"),
                 {1});
        ConnectTestDM(srv);
        RadiusHolders = &h;
        MessageHook = [this](const QString &t) { messages << t; };
        FillColorsTable();
    }
    // The hooks refer to this fixture and must be cleared before it is destroyed. The client goes
    // here as well, while srv, a member, still exists.
    void TearDown() override
    {
        MessageHook = nullptr;
        RadiusHolders = nullptr;
        delete DM;
        DM = nullptr;
    }
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    FakeHolders h;
    QStringList calls, messages;
};
} // namespace

TEST_F(RadiiFixture, SourceRadii)
{
    // A leading 0 keeps the id list from ever being empty, so two empty selections still give "0".
    EXPECT_EQ(IstokRadiusIds({12, 15}, {40}), QStringLiteral("0,12,15,40"));
    EXPECT_EQ(IstokRadiusIds({}, {}), QStringLiteral("0"));

    // No active source: nothing at all, not even clearing.
    TRadiusParams params;
    LoadIstokRadiuses(params);
    LoadTKRadiuses(params, 2020, 2025);
    EXPECT_TRUE(h.clears.isEmpty());

    // Nothing selected: cleared, and the user is told.
    h.istok = 3;
    h.network = 9;
    // With a source active but nothing selected, the old radii are cleared first, then the message
    // is shown and the server is not called.
    LoadIstokRadiuses(params);
    EXPECT_EQ(h.clears.value(obKotel), 1);
    EXPECT_EQ(h.clears.value(obCTP), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет выделенных источников!")});
    EXPECT_TRUE(calls.isEmpty());

    h.selected[obKotel] = {12, 15};
    h.selected[obCTP] = {40};
    h.loaded[obKotel] = {12, 15};
    h.loaded[obCTP] = {40};
    LoadIstokRadiuses(params);
    srv.Run([](ServerEngine &) {});
    EXPECT_EQ(calls, QStringList{QStringLiteral("IstokTempers 9 0,12,15,40 0 0 4")});
    EXPECT_EQ(params.IdNetwork, 9);
    // Each row carries two radii and gives two entries, RadiusG first and RadiusQ second, told
    // apart by colour: the row of 12 yields 1.5 and 2.5.
    ASSERT_EQ(h.istokRadii.value(12).size(), 2);
    EXPECT_EQ(h.istokRadii[12][0].Value, 1.5);
    EXPECT_EQ(h.istokRadii[12][0].aColor, 0xFF0000);
    EXPECT_EQ(h.istokRadii[12][1].Value, 2.5);
    EXPECT_EQ(h.istokRadii[12][1].aColor, 0x00FF00);
    EXPECT_EQ(h.istokRadii.value(40).size(), 2);
    EXPECT_FALSE(h.istokRadii.contains(99)); // not loaded: skipped
}

TEST_F(RadiiFixture, ChamberRadiiAndPainting)
{
    h.istok = 3;
    h.network = 9;
    h.loaded[obTKam] = {7};
    TRadiusParams params;
    LoadTKRadiuses(params, 2020, 2025);
    srv.Run([](ServerEngine &) {});
    EXPECT_EQ(calls, QStringList{QStringLiteral("TKRadiuses 2020 2025 9 3 6")});
    EXPECT_EQ(params.YearFrom, 2020);
    EXPECT_EQ(params.YearTo, 2025);
    EXPECT_EQ(h.clears.value(obTKam), 1);
    // Of the four stored records, 9103 fails on the year and 9104 on the source. 9102 passes both
    // but belongs to chamber 8, which is not loaded, so only 9101 remains.
    ASSERT_EQ(h.kamRadii.value(7).size(), 1);
    EXPECT_EQ(h.kamRadii[7][0].Value, 120.5);
    EXPECT_EQ(h.kamRadii[7][0].aColor, 255);
    EXPECT_FALSE(h.kamRadii.contains(8));

    TSchemViewParams v;
    v.dScale = 0.5;
    PaintIstokRadiuses(v);
    PaintTKRadiuses(v);
    // The painters hand on the scale times 100: 0.5 becomes 50. The third entry is 50 as well, so
    // the caller's view was not changed by the first call.
    EXPECT_EQ(h.painted, (QVector<QPair<TObjType, double>>{{obKotel, 50}, {obCTP, 50}, {obTKam, 50}}));
    // Water network, or the mode off: nothing.
    h.painted.clear();
    h.base = 2;
    PaintIstokRadiuses(v);
    // Back to the base that allows painting, so that the switched-off mode is the only thing left
    // to stop it.
    h.base = 0;
    h.modeOn = false;
    PaintTKRadiuses(v);
    EXPECT_TRUE(h.painted.isEmpty());
}
