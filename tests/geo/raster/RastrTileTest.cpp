// Web backgrounds: the tile grid against cs2cs, zoom levels, URL templates, the tile search,
// loading from a local tile server (cache layout, failures, a responsive event loop), the cache
// trim, the decoded pictures kept in memory, WMS requests and capabilities, and the geocoders' readers and requests.
#include "ExternalTool.h"
#include "RastrTestKit.h"
#include "ImageCompare.h"
#include "TileStandIn.h"
#include "WaitUntil.h"
#include "geo/forms/GeoCod.h"
#include "geo/raster/RastrCache.h"
#include "geo/raster/RastrTile.h"
#include "platform/NetFetch.h"
#include "platform/core/IniFile.h"
#include "shell/Globals.h"
#include "UserTalk.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <set>

namespace {

// ---- zoom levels ---------------------------------------------------------------------------

TEST(TileZoom, LevelOfAViewScale)
{
    struct Row
    {
        double scale;
        int zmin, zmax;
        int level;
    } rows[] = {
        {1694, 0, 23, 18},      {1694, 0, 16, 16},     {591659008, 0, 23, 0}, {591659008.0 * 3, 0, 23, 0},
        {577792, 0, 23, 10},    {578100, 0, 23, 9},    {1, 0, 23, 23},        {0, 5, 23, 0},
        {-1694, 5, 23, 0},      {100000000, 3, 23, 3}, {1694, 19, 23, 19},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.scale);
        EXPECT_EQ(GeoScaleToZLevel(r.scale, r.zmin, r.zmax), r.level);
    }
    TRastrBGND_WMS w;
    EXPECT_EQ(w.GeoScaleToZLevel(1), 23);
    EXPECT_EQ(w.GeoScaleToZLevel(1694), 18);
    EXPECT_EQ(w.GeoScaleToZLevel(591659008.0 * 4), 0);
    EXPECT_EQ(w.GeoScaleToZLevel(0), 0);
}

// ---- URL templates -------------------------------------------------------------------------

TEST(TileUrl, PlaceholdersOfTheTemplate)
{
    struct Row
    {
        const char *path, *shablon;
        bool needExt;
        int ext;
        int x, y, z;
        const char *url;
    } rows[] = {
        {"http://h/", "<z>/<x>/<y>", false, 0, 5, 3, 8, "http://h/8/5/3"},
        {"http://h/", "<3x>/<2y>/<z>", false, 0, 5, 3, 8, "http://h/005/03/8"},
        {"http://h/", "<ax>/<y>", false, 0, 5, 3, 8, "http://h/5/3"},
        {"http://h/", "<r>", false, 0, 5, 3, 6, "http://h/000011-000101"},
        {"http://h/", "<r>", false, 0, 5, 3, 7, "http://h/0-0/0000011-0000101"},
        {"http://h/", "<r>", false, 0, 5, 3, 8, "http://h/0-0/00-00/00000011-00000101"},
        {"http://h/", "<q>/<x>", false, 0, 5, 3, 8, "http://h//5"},
        {"http://H/Abc/", "TILE/<Z>/<X>/<Y>", false, 0, 5, 3, 8, "http://H/Abc/tile/8/5/3"},
        {"http://h/", "<z>/<x>/<y>", true, 0, 5, 3, 8, "http://h/8/5/3.png"},
        {"http://h/", "<z>/<x>/<y>", true, 2, 5, 3, 8, "http://h/8/5/3.jpg"},
        {"http://h/", "<z>/<x>/<y>", false, 2, 5, 3, 8, "http://h/8/5/3"},
        {"http://h/", "a>b<x>", false, 0, 5, 3, 8, "http://h/a>b<x>"},
        {"http://h/", "<x>-<x>", false, 0, 5, 3, 8, "http://h/5-5"},
        {"http://h/", "", true, 1, 5, 3, 8, "http://h/.gif"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.shablon);
        TTileParams p;
        p.Path = QString::fromUtf8(r.path);
        p.Shablon = QString::fromUtf8(r.shablon);
        p.NeedExt = r.needExt;
        p.Ext = r.ext;
        EXPECT_EQ(TileUrl(p, {r.x, r.y, std::uint8_t(r.z)}), QString::fromUtf8(r.url));
    }
}

// ---- the grid against cs2cs ----------------------------------------------------------------

struct GridCase
{
    int z, x, y;
    double px, py;
};

const GridCase kGridCases[] = {{0, 0, 0, 0, 0},      {0, 0, 0, 256, 256},   {3, 2, 5, 17, 200},    {10, 619, 320, 0, 0},
                               {10, 619, 320, 128, 77}, {18, 158465, 81950, 255, 1}, {23, 5000000, 2900000, 10, 10}};

// Degrees of Mercator metres, one line per point; empty when cs2cs is absent.
std::vector<std::pair<double, double>> Cs2csInverse(const QString &from, const QString &to, const std::vector<std::pair<double, double>> &xy)
{
    QString in;
    for (auto [x, y] : xy)
        in += QString::number(x, 'f', 6) + u' ' + QString::number(y, 'f', 6) + u'\n';
    QStringList args = from.split(u' ');
    args << QStringLiteral("+to") << to.split(u' ') << QStringLiteral("-f") << QStringLiteral("%.12f");
    const auto r = RunExternalToolFull(QStringLiteral("cs2cs"), args, in);
    std::vector<std::pair<double, double>> out;
    if (!r)
        return out;
    for (const QString &l : r->Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList v = l.simplified().split(u' ');
        out.push_back({v.value(0).toDouble(), v.value(1).toDouble()});
    }
    return out;
}

TEST(TileGrid, PixelsToDegreesAgreeWithCs2cs)
{
    for (const bool ell : {false, true}) {
        SCOPED_TRACE(ell ? "EPSG 3395" : "sphere");
        // metres of each pixel counted from the north, then of the same pixel counted from the south
        std::vector<std::pair<double, double>> metres;
        for (const int lo : {0, 1})
            for (const GridCase &c : kGridCases) {
                const double gx = double(c.x) * 256 + c.px;
                const int ys = (1 << c.z) - 1 - c.y;
                const double gy = lo == 0 ? double(c.y) * 256 + c.py : (double(ys) + 1) * 256 - c.py;
                if (ell) {
                    const double k = std::ldexp(1.0, 23 - c.z) / 53.5865938;
                    metres.push_back({gx * k - 20037508.342789, 20037508.342789 - gy * k});
                } else {
                    const double L = std::ldexp(1.0, c.z) * 128;
                    metres.push_back({6378137 * M_PI * (gx - L) / L, 6378137 * M_PI * (L - gy) / L});
                }
            }
        const auto deg = ell ? Cs2csInverse(QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"),
                                            QStringLiteral("+proj=longlat +datum=WGS84"), metres)
                             : Cs2csInverse(QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"),
                                            QStringLiteral("+proj=longlat +a=6378137 +b=6378137"), metres);
        if (deg.empty()) {
            std::cout << "cs2cs is not installed: the tile grid is not cross-checked\n";
            return;
        }
        ASSERT_EQ(deg.size(), 2 * std::size(kGridCases));
        // longitudes compared round the globe: the far edge of the ellipsoidal grid passes 180
        auto lonNear = [](double a, double b) { return std::abs(std::remainder(a - b, 360.0)) < 1e-7; };
        for (size_t i = 0; i < std::size(kGridCases); ++i) {
            const GridCase &c = kGridCases[i];
            SCOPED_TRACE(testing::Message() << "z " << c.z << " tile " << c.x << "," << c.y);
            const TLatLonDeg n = ell ? TilePixelToLatLonEllipsoid(c.x, c.y, c.px, c.py, c.z, 0)
                                     : TilePixelToLatLonSpherical(c.x, c.y, c.px, c.py, c.z, 0);
            EXPECT_TRUE(lonNear(n.Lon, deg[i].first)) << n.Lon << " " << deg[i].first;
            EXPECT_NEAR(n.Lat, deg[i].second, 1e-7);
            // rows from the south: row 2^Z - 1 - Y, its pixel rows counted upwards, the latitude
            // mirrored
            const int ys = (1 << c.z) - 1 - c.y;
            const auto &south = deg[i + std::size(kGridCases)];
            const TLatLonDeg s = ell ? TilePixelToLatLonEllipsoid(c.x, ys, c.px, c.py, c.z, 1)
                                     : TilePixelToLatLonSpherical(c.x, ys, c.px, c.py, c.z, 1);
            EXPECT_TRUE(lonNear(s.Lon, south.first));
            EXPECT_NEAR(s.Lat, -south.second, 1e-7);
            if (!ell)
                EXPECT_NEAR(s.Lat, n.Lat, 1e-9) << "on the sphere both counts meet";
            // the tile of the pixel's centre is the tile itself, in both row counts
            if (c.px < 255 && c.py < 255 && c.z > 0) {
                for (const int lo : {0, 1}) {
                    const int row = lo == 0 ? c.y : ys;
                    const TLatLonDeg m = ell ? TilePixelToLatLonEllipsoid(c.x, row, c.px + 0.5, c.py + 0.5, c.z, lo)
                                             : TilePixelToLatLonSpherical(c.x, row, c.px + 0.5, c.py + 0.5, c.z, lo);
                    const TTileCoord t = ell ? LatLonToTileEllipsoid(m.Lat, m.Lon, c.z, lo) : LatLonToTileSpherical(m.Lat, m.Lon, c.z, lo);
                    EXPECT_EQ(t.X, c.x);
                    EXPECT_EQ(t.Y, row);
                }
            }
        }
    }
}

// ---- tile search ---------------------------------------------------------------------------

TEST(TileSearch, EveryTileThatMeetsTheViewAndNoOther)
{
    struct Row
    {
        const char *name;
        TRect clip;
        int z;
        double offX, offY; // screen = pixel of the world counted from its north-west corner - off
    } rows[] = {
        {"inside the world", {0, 0, 1000, 600}, 5, 3000.5, 2000.5},
        {"a corner on the edge", {0, 0, 512, 512}, 5, 2560, 2560},
        {"world's top-left", {0, 0, 800, 600}, 4, -100, -50},
        {"world's bottom-right", {0, 0, 800, 600}, 3, 1800, 1700},
        {"level 0", {0, 0, 800, 600}, 0, -10, -10},
        {"inside one tile", {0, 0, 40, 30}, 6, 5130, 5140},
        {"taller than a tile, centre near a tile's top", {0, 0, 300, 900}, 5, 3000, 1800},
        {"centre near a tile's bottom", {0, 0, 300, 900}, 5, 3000, 1650},
        // the centre's tile reaches above the view, the view below that tile
        {"centre tile above the view's top", {0, 0, 300, 400}, 5, 3000, 2570},
    };
    for (const Row &r : rows) {
        for (const int latOrient : {0, 1}) {
            SCOPED_TRACE(std::string(r.name) + (latOrient ? ", rows from the south" : ", rows from the north"));
            const int n = (1 << r.z) - 1;
            // Rows counted from the south stand mirrored: row Y lies where row n - Y of the north
            // count does.
            auto northRow = [&](int Y) { return latOrient == 0 ? Y : n - Y; };
            const auto probe = [&](int X, int Y, double px, double py, double &sx, double &sy) {
                sx = X * 256.0 + px - r.offX;
                sy = northRow(Y) * 256.0 + py - r.offY;
                return true;
            };
            const int cx = std::clamp(int(std::floor(((r.clip.Left + r.clip.Right) / 2.0 + r.offX) / 256)), 0, n);
            const int cy = std::clamp(int(std::floor(((r.clip.Top + r.clip.Bottom) / 2.0 + r.offY) / 256)), 0, n);
            const auto list = FindTiles(r.clip, {cx, northRow(cy), std::uint8_t(r.z)}, r.z, 256, probe);
            // brute force over the whole level
            std::set<std::pair<int, int>> expected;
            for (int x = 0; x <= n; ++x)
                for (int y = 0; y <= n; ++y) {
                    double l, t, rr, b;
                    probe(x, y, 0, 0, l, t);
                    probe(x, y, 256, 256, rr, b);
                    if (l < r.clip.Right && rr > r.clip.Left && t < r.clip.Bottom && b > r.clip.Top)
                        expected.insert({x, y});
                }
            std::set<std::pair<int, int>> got;
            for (const TTileCoord &t : list) {
                EXPECT_TRUE(got.insert({t.X, t.Y}).second) << "twice: " << t.X << "," << t.Y;
                EXPECT_EQ(t.Z, r.z);
            }
            EXPECT_EQ(got, expected);
        }
    }
}

// ---- against the local tile server ---------------------------------------------------------

// Moscow at zoom level 10 in the pseudo-Mercator view.
constexpr double kLon = 37.6, kLat = 55.75;
constexpr int kScale10 = 577792;

struct TileServerTest : RastrFixture
{
    TTileStandIn server{3};
    std::unique_ptr<TRastrBGND_Tile> tiles;
    int turnsWhilePending = 0;

    void SetUp() override
    {
        RastrFixture::SetUp();
        ASSERT_TRUE(server.Ok());
        ViewSystemCoord->SetByRecord(RastrTestSystem(2));
    }

    void Make(const QString &mode, int ext = 0, int latOrient = 0)
    {
        tiles = std::make_unique<TRastrBGND_Tile>();
        tiles->Id = 7;
        tiles->HasInternet = true;
        const QJsonObject o{{QStringLiteral("TilePath"), server.Base() + QStringLiteral("/tiles/") + mode + u'/'},
                            {QStringLiteral("TileShablon"), QStringLiteral("<Z>/<X>/<Y>")},
                            {QStringLiteral("TileNeedExt"), true},
                            {QStringLiteral("TileExt"), ext},
                            {QStringLiteral("TileLatOrient"), latOrient},
                            {QStringLiteral("TileProj"), 2}};
        tiles->LoadFromParamsText(QString::fromUtf8(QJsonDocument(o).toJson()));
        ASSERT_TRUE(tiles->IsEnable);
    }

    // A 300 x 200 view centred on Moscow at the scale, shifted right; world units are metres.
    static TSchemViewParams View(QPainter &p, int GScale, double Shift)
    {
        const double dScale = 256 / (2 * 20037508.342789 / std::ldexp(1.0, GeoScaleToZLevel(GScale, 0, 23)));
        const TRealPoint w = ViewSystemCoord->ToXY(kLon, kLat);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = dScale;
        vp.DeltaX = int(std::lround(w.X * dScale - 150 + Shift));
        vp.DeltaY = int(std::lround(w.Y * dScale - 100));
        vp.ClipR = TRect{0, 0, 300, 200};
        return vp;
    }
    QImage Paint(int GScale, double Shift = 0)
    {
        QImage out(300, 200, QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        tiles->Draw(View(p, GScale, Shift), GScale);
        return out;
    }

    // Lets the answers arrive; the turns of the event loop seen while tiles were on their way
    // are counted.
    void Settle()
    {
        turnsWhilePending = 0;
        EXPECT_TRUE(WaitUntil([&] {
            if (tiles->Pending() > 0)
                ++turnsWhilePending;
            return tiles->Pending() == 0 && NetPending() == 0;
        })) << "tiles still on their way";
        QCoreApplication::processEvents();
    }

    int Visible() const
    {
        int n = 0;
        for (const auto &r : tiles->Rastrs)
            n += r->isVisible;
        return n;
    }
};

TEST_F(TileServerTest, TilesLandInTheCacheAndASecondPaintAsksNothing)
{
    Make(QStringLiteral("ok"));
    Paint(kScale10);
    // The paint only asks: every tile is on its way when it returns.
    EXPECT_EQ(tiles->Pending(), int(tiles->Rastrs.size()));
    Settle();
    const int asked = int(server.Requests().size());
    EXPECT_GT(asked, 0);
    EXPECT_EQ(asked, int(tiles->Rastrs.size()));
    EXPECT_EQ(Visible(), int(tiles->Rastrs.size()));
    // level / column / row .bmp below the layer's folder, one per tile asked
    for (const auto &r : tiles->Rastrs) {
        const QString f = RastrCashPath + QStringLiteral("C_7/10/%1/%2.bmp").arg(r->TileCoord.X).arg(r->TileCoord.Y);
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_TRUE(server.Requests().contains(QStringLiteral("/tiles/ok/10/%1/%2.png").arg(r->TileCoord.X).arg(r->TileCoord.Y)));
    }
    for (const QString &a : server.Agents())
        EXPECT_EQ(a.toUtf8(), TileUserAgent);
    const QImage img = Paint(kScale10);
    EXPECT_EQ(int(server.Requests().size()), asked);
    const QRgb c = img.pixel(150, 100);
    EXPECT_TRUE(c == qRgb(40, 140, 220) || c == qRgb(230, 120, 40)) << std::hex << c;
    // the pictures stay decoded in memory: a repaint, also by a fresh background (the layer
    // loaded again), decodes nothing
    const qint64 decoded = TileImages().Decodes();
    Paint(kScale10);
    EXPECT_EQ(TileImages().Decodes(), decoded);
    Make(QStringLiteral("ok"));
    const QImage again = Paint(kScale10);
    EXPECT_EQ(int(server.Requests().size()), asked);
    EXPECT_EQ(again.pixel(150, 100), c);
    EXPECT_EQ(TileImages().Decodes(), decoded);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// Whether the network is reachable is asked at the first tile wanted, not when the layer is
// made (a layer loaded at start-up and never shown asks nothing); the answer is kept.
TEST_F(TileServerTest, ReachabilityIsAskedAtTheFirstTileAndKept)
{
    EXPECT_FALSE(TRastrBGND_Tile().HasInternet.has_value());
    Make(QStringLiteral("ok"));
    tiles->HasInternet.reset();
    Paint(kScale10);
    ASSERT_TRUE(tiles->HasInternet.has_value());
    EXPECT_EQ(*tiles->HasInternet, InternetReachable());
    Settle();
    // Believed offline, a layer that does not always ask keeps to its cache.
    Make(QStringLiteral("ok"));
    tiles->HasInternet = false;
    const int asked = int(server.Requests().size());
    Paint(kScale10 / 2);
    Settle();
    EXPECT_EQ(int(server.Requests().size()), asked);
}

TEST_F(TileServerTest, TilesOfTheViewsSystemAreCopiedWhereTheResamplerPutsThem)
{
    Make(QStringLiteral("ok"));
    Paint(kScale10);
    Settle();
    const QImage fast = Paint(kScale10, 0.37 * 256);
    // the same tiles through the general drawing
    QImage slow(300, 200, QImage::Format_RGB32);
    slow.fill(Qt::white);
    {
        QPainter p(&slow);
        const TSchemViewParams vp = View(p, kScale10, 0.37 * 256);
        for (const auto &r : tiles->Rastrs)
            r->Draw(vp);
    }
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differ += fast.pixel(x, y) != slow.pixel(x, y);
    // at most a column and a row of pixels along the tiles' edges
    EXPECT_LE(differ, 2 * (300 + 200)) << differ;
    EXPECT_EQ(CountColour(fast, qRgb(255, 255, 255)), 0);
}

// The whole view is covered by tiles, with rows counted from the north and from the south, and
// nothing beyond it is asked for.
TEST_F(TileServerTest, TheTilesCoverTheWholeViewInBothRowCounts)
{
    for (int orient : {0, 1}) {
        for (double shift : {0.0, 0.37 * 256, 0.81 * 256}) {
            SCOPED_TRACE(std::to_string(orient) + " " + std::to_string(shift));
            Make(QStringLiteral("ok"), 0, orient);
            Paint(kScale10, shift);
            Settle();
            const QImage img = Paint(kScale10, shift);
            EXPECT_EQ(CountColour(img, qRgb(255, 255, 255)), 0);
            // a 300 x 200 view meets at most 3 x 2 tiles of 256 pixels
            EXPECT_LE(tiles->Rastrs.size(), 6u);
        }
    }
}

// Tiles of the view's own system take their corners from the paint's tile search: each corner is
// where its degrees fall, with rows counted from the north and from the south.
TEST_F(TileServerTest, TileCornersAreWhereTheirDegreesFall)
{
    for (int orient : {0, 1}) {
        SCOPED_TRACE(orient);
        Make(QStringLiteral("ok"), 0, orient);
        Paint(kScale10, 0.37 * 256);
        ASSERT_GT(tiles->Rastrs.size(), 2u);
        for (const auto &r : tiles->Rastrs) {
            ASSERT_EQ(r->oPoints.size(), 2u);
            for (const TOporPoint &o : r->oPoints) {
                const TRealPoint w = ViewSystemCoord->ToXY(o.gX, o.gY);
                EXPECT_NEAR(o.mX, w.X, 1e-6) << r->TileCoord.X << ' ' << r->TileCoord.Y;
                EXPECT_NEAR(o.mY, w.Y, 1e-6) << r->TileCoord.X << ' ' << r->TileCoord.Y;
            }
        }
        Settle();
    }
}

TEST_F(TileServerTest, FailedTilesStayHiddenAreReportedOncePerLevelAndAskedAgainAfterAZoom)
{
    struct Row
    {
        const char *mode;
        int ext;
        const char *reason;
    } rows[] = {
        {"404", 0, "ответ сервера 404"},
        {"500", 0, "ответ сервера 500"},
        {"empty", 0, "пустой ответ"},
        {"trunc", 0, "ответ не является рисунком PNG"},
        {"jpeg", 0, "ответ не является рисунком PNG"},
        {"slow", 0, "сервер не ответил за 1 с"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        errors.clear();
        Make(QString::fromUtf8(r.mode), r.ext);
        tiles->TimeoutMs = 1000;
        const QImage img = Paint(kScale10);
        const int asked = int(tiles->Rastrs.size());
        // The paint only asks, and the window goes on while the answers (or their time-outs) come.
        EXPECT_EQ(tiles->Pending(), asked);
        Settle();
        if (QByteArray(r.mode) == "slow")
            EXPECT_GT(turnsWhilePending, 2) << "the event loop ran while the server kept silent";
        EXPECT_EQ(Visible(), 0);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
        EXPECT_EQ(errors[0], QStringLiteral("Подложка \"7\": не загружено фрагментов: %1 (%2)").arg(asked).arg(QString::fromUtf8(r.reason)));
        EXPECT_EQ(Paint(kScale10).pixel(150, 100), qRgb(255, 255, 255));
        // the same level: neither asked nor reported again
        const qsizetype before = server.Requests().size();
        Paint(kScale10);
        Settle();
        EXPECT_EQ(server.Requests().size(), before);
        EXPECT_EQ(errors.size(), 1);
        // another level and back: asked again, reported for each level
        Paint(kScale10 / 2);
        Settle();
        Paint(kScale10);
        Settle();
        EXPECT_GT(server.Requests().size(), before);
        EXPECT_EQ(errors.size(), 3);
        Q_UNUSED(img);
    }
}

TEST_F(TileServerTest, AJpegLayerDecodesJpegAndTheLevelShownOnlyTakesItsOwnAnswers)
{
    Make(QStringLiteral("jpeg"), 2);
    Paint(kScale10);
    // the zoom changes while the answers are on their way: they fill the cache, not the list
    Paint(kScale10 / 2);
    Settle();
    for (const auto &r : tiles->Rastrs)
        EXPECT_EQ(r->TileCoord.Z, 11);
    EXPECT_EQ(Visible(), int(tiles->Rastrs.size()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

TEST_F(TileServerTest, TheTileListStaysBoundedWhileTheViewMoves)
{
    TRastrBGND_Tile::MaxTiles = 20;
    Make(QStringLiteral("ok"));
    for (int i = 0; i < 12; ++i) {
        Paint(kScale10, i * 256.0);
        Settle();
        EXPECT_LE(int(tiles->Rastrs.size()), 20 + 12);
    }
    TRastrBGND_Tile::MaxTiles = 400;
    // going back reads the dropped tiles from disk
    const qsizetype asked = server.Requests().size();
    Paint(kScale10);
    EXPECT_EQ(server.Requests().size(), asked);
    EXPECT_NE(Paint(kScale10).pixel(150, 100), qRgb(255, 255, 255));
}

// ---- cache trim ----------------------------------------------------------------------------

TEST(TileCache, TheLeastRecentlyUsedTileFilesGoFirstAndPictureCachesStay)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    auto write = [&](const QString &rel, int size, int ageSeconds) {
        const QString f = root + rel;
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    write(QStringLiteral("C_1/plan.png.bmp"), 5000, 900);
    write(QStringLiteral("C_1/plan.png.bmp.1.bmp"), 3000, 900);
    write(QStringLiteral("C_1/5/1/1.bmp"), 1000, 500);
    write(QStringLiteral("C_2/5/1/2.bmp"), 1000, 400);
    write(QStringLiteral("C_1/5/2/1.bmp"), 1000, 300);
    write(QStringLiteral("C_2/6/2/2.bmp"), 1000, 200);
    write(QStringLiteral("C_1/6/3/1.bmp"), 1000, 100);
    write(QStringLiteral("C_1/abc/1/1.bmp"), 1000, 1000);
    EXPECT_EQ(TrimTileCache(root, 2500), 2000);
    for (const char *gone : {"C_1/5/1/1.bmp", "C_2/5/1/2.bmp", "C_1/5/2/1.bmp"})
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1String(gone))) << gone;
    for (const char *kept : {"C_2/6/2/2.bmp", "C_1/6/3/1.bmp", "C_1/plan.png.bmp", "C_1/plan.png.bmp.1.bmp", "C_1/abc/1/1.bmp"})
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1String(kept))) << kept;
    EXPECT_EQ(TrimTileCache(root, 1 << 20), 2000);
}

TEST(TileImages, TheLeastRecentlyDrawnPicturesGoFirstAndARewrittenFileIsDecodedAgain)
{
    QTemporaryDir dir;
    // 16 x 16 tiles of one colour: 1 KB each decoded
    auto write = [&](const QString &name, int grey) {
        const QString f = dir.filePath(name);
        TBmpWriter w(f, 16, 16);
        QString e;
        EXPECT_TRUE(w.Begin(e)) << e.toStdString();
        const std::vector<unsigned char> row(16 * 3, (unsigned char)grey);
        for (int y = 0; y < 16; ++y)
            EXPECT_TRUE(w.WriteRowRGB(row.data(), e));
        EXPECT_TRUE(w.Commit(e)) << e.toStdString();
        return f;
    };
    const QString a = write(QStringLiteral("a.bmp"), 10), b = write(QStringLiteral("b.bmp"), 20), c = write(QStringLiteral("c.bmp"), 30);
    TTileImageCache cache(2500); // two pictures
    const struct
    {
        QString file;
        bool decoded; // false: taken from memory
        QStringList held;
    } steps[] = {
        {a, true, {a}},
        {b, true, {a, b}},
        {a, false, {a, b}},
        {c, true, {a, c}}, // b was drawn least recently
        {a, false, {a, c}},
        {b, true, {a, b}},
        {c, true, {b, c}},
    };
    const auto grey = [](const QString &f) { return f.endsWith(QLatin1String("a.bmp")) ? 10 : f.endsWith(QLatin1String("b.bmp")) ? 20 : 30; };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto &s = steps[i];
        const qint64 before = cache.Decodes();
        const auto bmp = TMappedBmp::Open(s.file);
        ASSERT_TRUE(bmp);
        const QImage img = cache.Get(s.file, *bmp);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        EXPECT_EQ(img.pixel(5, 5), qRgb(grey(s.file), grey(s.file), grey(s.file))) << "step " << i;
        EXPECT_EQ(cache.Decodes() - before, s.decoded ? 1 : 0) << "step " << i;
        EXPECT_EQ(cache.Count(), int(s.held.size())) << "step " << i;
        EXPECT_LE(cache.Bytes(), 2500);
    }
    // written again under its name (the writer renames a new file onto it): the new pixels
    write(QStringLiteral("c.bmp"), 99);
    const auto bmp = TMappedBmp::Open(c);
    qint64 before = cache.Decodes();
    EXPECT_EQ(cache.Get(c, *bmp).pixel(0, 0), qRgb(99, 99, 99));
    EXPECT_EQ(cache.Decodes() - before, 1);
    EXPECT_EQ(cache.Count(), 2);
    // forgotten: decoded again at the next paint
    cache.Forget(c);
    EXPECT_EQ(cache.Count(), 1);
    before = cache.Decodes();
    cache.Get(c, *bmp);
    EXPECT_EQ(cache.Decodes() - before, 1);
    cache.SetLimit(0);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.Bytes(), 0);
}

// A picture found or decoded lately is answered by its name alone; one checked longer ago than
// asked, forgotten or never held is not.
TEST(TileImages, APictureCheckedLatelyIsAnsweredWithoutItsFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.bmp"));
    {
        TBmpWriter w(a, 16, 16);
        QString e;
        ASSERT_TRUE(w.Begin(e)) << e.toStdString();
        const std::vector<unsigned char> row(16 * 3, (unsigned char)40);
        for (int y = 0; y < 16; ++y)
            ASSERT_TRUE(w.WriteRowRGB(row.data(), e));
        ASSERT_TRUE(w.Commit(e)) << e.toStdString();
    }
    TTileImageCache cache(1 << 20);
    EXPECT_TRUE(cache.FindChecked(a, 60000).isNull()) << "never held";
    const auto bmp = TMappedBmp::Open(a);
    ASSERT_TRUE(bmp);
    const QImage decoded = cache.Get(a, *bmp);
    const QImage lately = cache.FindChecked(a, 60000);
    ASSERT_FALSE(lately.isNull());
    EXPECT_EQ(lately, decoded);
    EXPECT_EQ(lately.constBits(), decoded.constBits()) << "the kept picture itself, not a copy";
    EXPECT_TRUE(cache.FindChecked(a, 0).isNull()) << "checked longer ago than asked";
    EXPECT_TRUE(cache.Find(a, bmp->FileNo() + 1, bmp->FileBytes()).isNull()) << "another file under the name";
    EXPECT_FALSE(cache.Find(a, bmp->FileNo(), bmp->FileBytes()).isNull());
    cache.Forget(a);
    EXPECT_TRUE(cache.FindChecked(a, 60000).isNull()) << "forgotten";
    EXPECT_EQ(cache.Decodes(), 1);
}

// A fresh background over tiles drawn a moment ago draws them from memory without looking at
// their files: the same picture, nothing asked, even with the files gone.
TEST_F(TileServerTest, TilesDrawnAMomentAgoComeFromMemoryWithoutTheirFiles)
{
    Make(QStringLiteral("ok"));
    Paint(kScale10);
    Settle();
    const QImage before = Paint(kScale10);
    const int asked = int(server.Requests().size());
    ASSERT_TRUE(QDir(RastrCashPath + QStringLiteral("C_7")).removeRecursively());
    Make(QStringLiteral("ok"));
    EXPECT_EQ(Paint(kScale10), before);
    EXPECT_EQ(tiles->Pending(), 0);
    EXPECT_EQ(int(server.Requests().size()), asked);
    EXPECT_EQ(CountColour(before, qRgb(255, 255, 255)), 0);
}

// A view cleared only where its tiles do not cover it, then drawn, is the view cleared whole and
// drawn, pixel for pixel: tiles copied at their own level and scaled, the world's edge in the
// view, failed tiles.
TEST_F(TileServerTest, AViewClearedOnlyWhereTheTilesDoNotCoverItIsTheViewClearedWhole)
{
    constexpr int kScale0 = kScale10 * 1024;
    struct Row
    {
        const char *mode;
        int scale;
        double zoom; // screen pixels per tile pixel
        double shift;
        bool covers;
    } rows[] = {
        {"ok", kScale10, 1, 0, true},
        {"ok", kScale10, 1, 0.37 * 256, true},
        {"ok", kScale10, 1.37, 0.37 * 256, true},
        {"ok", kScale10, 0.71, 0.81 * 256, true},
        {"ok", kScale10, 2.5, 0.5, true},
        {"ok", kScale0, 1, 0.2 * 256, true},
        {"ok", kScale0, 0.6, 0, true},
        {"404", kScale10 / 2, 1, 0.37 * 256, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + std::to_string(r.scale) + " " + std::to_string(r.zoom) + " " + std::to_string(r.shift));
        Make(QString::fromUtf8(r.mode));
        auto view = [&](QPainter &p) {
            TSchemViewParams vp = View(p, r.scale, 0);
            const double centreX = (vp.DeltaX + 150) / vp.dScale, centreY = (vp.DeltaY + 100) / vp.dScale;
            vp.dScale *= r.zoom;
            vp.DeltaX = int(std::lround(centreX * vp.dScale - 150 + r.shift));
            vp.DeltaY = int(std::lround(centreY * vp.dScale - 100));
            return vp;
        };
        QImage whole(300, 200, QImage::Format_RGB32), part(300, 200, QImage::Format_RGB32);
        for (int pass = 0; pass < 2; ++pass) {
            whole.fill(Qt::white);
            QPainter p(&whole);
            tiles->Draw(view(p), r.scale);
            p.end();
            Settle();
        }
        part.fill(qRgb(255, 0, 255));
        QRegion cover;
        {
            QPainter p(&part);
            const TSchemViewParams vp = view(p);
            cover = tiles->OpaqueCover(vp, r.scale);
            FillUncovered(p, part.rect(), cover, Qt::white);
            tiles->Draw(vp, r.scale);
        }
        EXPECT_EQ(!cover.isEmpty(), r.covers);
        EXPECT_EQ(CompareImages(whole, part).Differ, 0);
        EXPECT_EQ(CountColour(part, qRgb(255, 0, 255)), 0);
    }
}

// ---- WMS -----------------------------------------------------------------------------------

struct WmsTest : RastrFixture
{
    // The request of tile (X, Y, Z) of a layer in system Proj.
    QString Request(TRastrBGND_WMS &w, int X, int Y, int Z)
    {
        TRastrFile r(&w);
        r.proj->UpdateFromSC(*w.Proj);
        w.LoadTilePoints(r, X, Y, Z);
        r.RecalcOporPoints();
        return w.GetTileUrl(r);
    }
    static QJsonObject Params(int Proj)
    {
        return QJsonObject{{QStringLiteral("Url"), QStringLiteral("http://h/wms")},
                           {QStringLiteral("Version"), QStringLiteral("1.3.0")},
                           {QStringLiteral("Format"), 2},
                           {QStringLiteral("Size"), 256},
                           {QStringLiteral("Proj"), Proj},
                           {QStringLiteral("UseLayers"), Use({"a", "b"})}};
    }
    static QJsonArray Use(std::initializer_list<const char *> Names)
    {
        QJsonArray a;
        for (const char *n : Names)
            a.append(QJsonObject{{QStringLiteral("Name"), QString::fromLatin1(n)}, {QStringLiteral("Style"), QString()}});
        return a;
    }
    // The four numbers of BBOX.
    static std::vector<double> Bbox(const QString &url)
    {
        const QString b = url.section(QStringLiteral("&BBOX="), 1).section(u'&', 0, 0);
        std::vector<double> v;
        for (const QString &s : b.split(u','))
            v.push_back(s.toDouble());
        return v;
    }
};

TEST(Wms, TheSystemAndExceptionParametersFollowTheVersion)
{
    const struct
    {
        const char *version, *system, *exceptions;
    } cases[] = {
        {"1.3.0", "&CRS=EPSG:3857&", "&EXCEPTIONS=XML"},
        {"1.3", "&CRS=EPSG:3857&", "&EXCEPTIONS=XML"},
        {"1.1.1", "&SRS=EPSG:3857&", "&EXCEPTIONS=application/vnd.ogc.se_xml"},
        {"1.1.0", "&SRS=EPSG:3857&", "&EXCEPTIONS=application/vnd.ogc.se_xml"},
        {"1.0.0", "&SRS=EPSG:3857&", "&EXCEPTIONS=application/vnd.ogc.se_xml"},
        {"", "&CRS=EPSG:3857&", "&EXCEPTIONS=XML"},
    };
    for (const auto &c : cases) {
        TWMSParams p;
        p.Path = QStringLiteral("http://h/wms");
        p.Version = QString::fromLatin1(c.version);
        p.Epsg = 3857;
        const QString url = WMSGetMapUrl(p, {{QStringLiteral("a"), QString()}}, 0, 0, 1, 1);
        EXPECT_TRUE(url.contains(QString::fromLatin1(c.system))) << c.version << " " << url.toStdString();
        EXPECT_TRUE(url.endsWith(QString::fromLatin1(c.exceptions))) << c.version << " " << url.toStdString();
    }
}

TEST(Wms, TheTextOfAnExceptionReport)
{
    // MapServer's answer to a request it refuses, in both versions' forms.
    EXPECT_EQ(WMSExceptionText(QByteArrayLiteral(
                  "<?xml version='1.0' encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                  "<ServiceExceptionReport version=\"1.3.0\" xmlns=\"http://www.opengis.net/ogc\">\n"
                  "<ServiceException code=\"InvalidFormat\">\nmsWMSLoadGetMapParams(): WMS server error. Invalid format text/xml for "
                  "the EXCEPTIONS parameter.\n</ServiceException>\n</ServiceExceptionReport>")),
              QStringLiteral("msWMSLoadGetMapParams(): WMS server error. Invalid format text/xml for the EXCEPTIONS parameter."));
    EXPECT_EQ(WMSExceptionText(QByteArrayLiteral("<ServiceExceptionReport version=\"1.1.1\"><ServiceException>нет слоя "
                                                 "<![CDATA[x]]></ServiceException><ServiceException>второй</ServiceException>"
                                                 "</ServiceExceptionReport>")),
              QStringLiteral("нет слоя x; второй"));
    EXPECT_EQ(WMSExceptionText(QByteArrayLiteral("<ServiceExceptionReport/>")), QStringLiteral("без пояснения"));
    EXPECT_EQ(WMSExceptionText(QByteArrayLiteral("\x89PNG\r\n\x1a\n")), QString());
    EXPECT_EQ(WMSExceptionText(QByteArrayLiteral("<html><body>Not found</body></html>")), QString());
    TRastrBGND_WMS w;
    EXPECT_EQ(w.RefusalText(QByteArrayLiteral("<ServiceExceptionReport><ServiceException>LayerNotDefined</ServiceException></ServiceExceptionReport>")),
              QStringLiteral("сервер WMS отклонил запрос: LayerNotDefined"));
}

TEST_F(WmsTest, TheGetMapRequestOfATile)
{
    TRastrBGND_WMS w;
    w.LoadFromParamsText(QString::fromUtf8(QJsonDocument(Params(2)).toJson()));
    ASSERT_TRUE(w.IsEnable);
    const QString url = Request(w, 0, 0, 0);
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://h/wms?&VERSION=1.3.0&REQUEST=GetMap&CRS=EPSG:3857&BBOX="))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("&WIDTH=256&HEIGHT=256&LAYERS=a,b&STYLES=,&FORMAT=image/jpeg&EXCEPTIONS=XML"))) << url.toStdString();
    const std::vector<double> b = Bbox(url);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NEAR(b[0], -20037508.342789, 1e-3);
    EXPECT_NEAR(b[1], -20037508.342789, 1e-3);
    EXPECT_NEAR(b[2], 20037508.342789, 1e-3);
    EXPECT_NEAR(b[3], 20037508.342789, 1e-3);
    // a projected system: the corners' degrees in UTM 37N as cs2cs gives them
    w.LoadFromParamsText(QString::fromUtf8(QJsonDocument(Params(3)).toJson()));
    const QString utm = Request(w, 619, 320, 10);
    EXPECT_TRUE(utm.contains(QStringLiteral("&CRS=EPSG:32637&BBOX="))) << utm.toStdString();
    const TLatLonDeg nw = TilePixelToLatLonSpherical(619, 320, 0, 0, 10, 0), se = TilePixelToLatLonSpherical(619, 320, 256, 256, 10, 0);
    const auto r = RunExternalToolFull(QStringLiteral("cs2cs"),
                                       {QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84"), QStringLiteral("+to"),
                                        QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"), QStringLiteral("+datum=WGS84"),
                                        QStringLiteral("-f"), QStringLiteral("%.6f")},
                                       QStringLiteral("%1 %2\n%3 %4\n").arg(nw.Lon, 0, 'f', 12).arg(nw.Lat, 0, 'f', 12).arg(se.Lon, 0, 'f', 12).arg(se.Lat, 0, 'f', 12));
    if (!r) {
        std::cout << "cs2cs is not installed: the projected extent is not cross-checked\n";
        return;
    }
    const QStringList l = r->Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(l.size(), 2);
    const double x1 = l[0].simplified().section(u' ', 0, 0).toDouble(), y1 = l[0].simplified().section(u' ', 1, 1).toDouble();
    const double x2 = l[1].simplified().section(u' ', 0, 0).toDouble(), y2 = l[1].simplified().section(u' ', 1, 1).toDouble();
    const std::vector<double> u = Bbox(utm);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_NEAR(u[0], std::min(x1, x2), 0.01);
    EXPECT_NEAR(u[1], std::min(y1, y2), 0.01);
    EXPECT_NEAR(u[2], std::max(x1, x2), 0.01);
    EXPECT_NEAR(u[3], std::max(y1, y2), 0.01);
}

TEST_F(WmsTest, NoLayersGiveEmptyListsAndEmptyParamsLeaveItOff)
{
    TRastrBGND_WMS w;
    QJsonObject o = Params(2);
    o.remove(QStringLiteral("UseLayers"));
    o.insert(QStringLiteral("Format"), 0);
    w.LoadFromParamsText(QString::fromUtf8(QJsonDocument(o).toJson()));
    EXPECT_TRUE(Request(w, 0, 0, 0).contains(QStringLiteral("&LAYERS=&STYLES=&FORMAT=image/png&")));
    w.LoadFromParamsText(QString());
    EXPECT_FALSE(w.IsEnable);
    EXPECT_TRUE(errors.isEmpty());
    w.LoadFromParamsText(QStringLiteral("{not json"));
    EXPECT_FALSE(w.IsEnable);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка загрузки подложки!")});
}

TEST(WmsCapabilities, TheLayerTreeOfADocument)
{
    const QByteArray xml = R"(<?xml version="1.0"?>
<WMS_Capabilities version="1.3.0"><Capability>
 <Layer><Title>Все</Title>
  <Layer><Name>a</Name><Title>А</Title><Style><Name>plain</Name></Style></Layer>
  <Layer><Title>Группа</Title><Layer><Name>c</Name><Title>В</Title></Layer></Layer>
 </Layer>
 <Layer><Name>top</Name><Title>Верх</Title></Layer>
</Capability></WMS_Capabilities>)";
    std::vector<TWMSTreeNode> t;
    QString version, err;
    ASSERT_TRUE(ParseWMSCapabilities(xml, t, version, err)) << err.toStdString();
    EXPECT_EQ(version, QStringLiteral("1.3.0"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Data.Title, QStringLiteral("Все"));
    EXPECT_TRUE(t[0].Data.Name.isEmpty());
    ASSERT_EQ(t[0].Children.size(), 2u);
    EXPECT_EQ(t[0].Children[0].Data.Name, QStringLiteral("a"));
    EXPECT_EQ(t[0].Children[0].Data.Style, QStringLiteral("plain"));
    EXPECT_EQ(t[0].Children[1].Children.at(0).Data.Name, QStringLiteral("c"));
    EXPECT_EQ(t[1].Data.Name, QStringLiteral("top"));

    struct Bad
    {
        const char *xml, *error;
    } bad[] = {{"<ServiceExceptionReport/>", "Ответ сервера не содержит описания WMS (WMS_Capabilities)."},
               {"<WMS_Capabilities><Capability>", "Ответ WMS сервера не является документом XML."},
               {"", "Ответ WMS сервера не является документом XML."}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.xml);
        EXPECT_FALSE(ParseWMSCapabilities(QByteArray(b.xml), t, version, err));
        EXPECT_EQ(err, QString::fromUtf8(b.error));
    }
}

// ---- geocoding -----------------------------------------------------------------------------

// The base address of a geocoding service in the local settings file.
void SetService(int N, const QString &Base)
{
    TIniFile f(StartOptions.iniPath);
    f.WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Service%1").arg(N), Base);
    ASSERT_TRUE(f.UpdateFile());
}

TEST(GeoCoding, TheFirstServicesReader)
{
    const QByteArray xml = R"(<GeocodeResponse>
 <result><type>political</type><type>locality</type><formatted_address>Город</formatted_address>
  <geometry><location><lat>57,5</lat><lng>39.5</lng></location></geometry></result>
 <result><type>political</type><formatted_address>Край</formatted_address>
  <geometry><location><lat>50</lat><lng>40</lng></location></geometry></result>
 <result><type>street_address</type><formatted_address>На нулевом меридиане</formatted_address>
  <geometry><location><lat>-1</lat><lng>-1</lng></location></geometry></result>
 <result><type>route</type><formatted_address>Без геометрии</formatted_address></result>
 <result><type>country</type><geometry><location><lat>1</lat><lng>2</lng></location></geometry></result>
 <result><type>route</type><formatted_address>Не число</formatted_address>
  <geometry><location><lat>x</lat><lng>2</lng></location></geometry></result>
 <other/>
</GeocodeResponse>)";
    std::vector<TMapPoint> p;
    QString err;
    ASSERT_TRUE(ReadGeoCod0(xml, p, err));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Address, QStringLiteral("Город"));
    EXPECT_DOUBLE_EQ(p[0].Lat, 57.5);
    EXPECT_DOUBLE_EQ(p[0].Lon, 39.5);
    EXPECT_EQ(p[0].ZLevel, 12);
    EXPECT_EQ(p[1].ZLevel, 0);
    EXPECT_DOUBLE_EQ(p[2].Lon, -1);
    EXPECT_EQ(p[2].ZLevel, 17);
    EXPECT_FALSE(ReadGeoCod0("<GeocodeResponse><result>", p, err));
    EXPECT_EQ(err, QStringLiteral("Ответ сервиса геокодирования не является документом XML."));
}

TEST(GeoCoding, TheSecondServicesReader)
{
    const QByteArray xml = R"(<ymaps><GeoObjectCollection>
 <featureMember><GeoObject><metaDataProperty><GeocoderMetaData><kind>house</kind><text>Дом</text></GeocoderMetaData></metaDataProperty>
  <Point><pos>39.89 57.62</pos></Point></GeoObject></featureMember>
 <featureMember><GeoObject><metaDataProperty><GeocoderMetaData><kind>street</kind><text>Одно число</text></GeocoderMetaData></metaDataProperty>
  <Point><pos>39.9</pos></Point></GeoObject></featureMember>
 <featureMember><GeoObject><metaDataProperty><GeocoderMetaData><kind>street</kind><text>Без точки</text></GeocoderMetaData></metaDataProperty>
  </GeoObject></featureMember>
 <featureMember><GeoObject><Point><pos>1 2</pos></Point></GeoObject></featureMember>
 <featureMember><GeoObject><metaDataProperty><GeocoderMetaData><kind>country</kind><text>Страна</text></GeocoderMetaData></metaDataProperty>
  <Point><pos>-1 -1</pos></Point></GeoObject></featureMember>
</GeoObjectCollection></ymaps>)";
    std::vector<TMapPoint> p;
    QString err;
    ASSERT_TRUE(ReadGeoCod1(xml, p, err));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Address, QStringLiteral("Дом"));
    EXPECT_DOUBLE_EQ(p[0].Lon, 39.89);
    EXPECT_DOUBLE_EQ(p[0].Lat, 57.62);
    EXPECT_EQ(p[0].ZLevel, 17);
    EXPECT_EQ(p[1].ZLevel, 3);
    EXPECT_DOUBLE_EQ(p[1].Lat, -1);
}

TEST(GeoCoding, TheSecondServicesAnswerWithItsNamespaces)
{
    // The service's own form: default and gml namespaces, gml-prefixed members, points and meta data.
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<ymaps xmlns="http://maps.yandex.ru/ymaps/1.x" xmlns:x="http://www.yandex.ru/xscript">
 <GeoObjectCollection>
  <metaDataProperty xmlns="http://www.opengis.net/gml">
   <GeocoderResponseMetaData xmlns="http://maps.yandex.ru/geocoder/1.x"><request>Ярославль</request><found>2</found></GeocoderResponseMetaData>
  </metaDataProperty>
  <featureMember xmlns="http://www.opengis.net/gml">
   <GeoObject xmlns="http://maps.yandex.ru/ymaps/1.x">
    <metaDataProperty xmlns="http://www.opengis.net/gml">
     <GeocoderMetaData xmlns="http://maps.yandex.ru/geocoder/1.x"><kind>locality</kind><text>Россия, Ярославль</text></GeocoderMetaData>
    </metaDataProperty>
    <name xmlns="http://www.opengis.net/gml">Ярославль</name>
    <Point xmlns="http://www.opengis.net/gml"><pos>39.893787 57.626569</pos></Point>
   </GeoObject>
  </featureMember>
 </GeoObjectCollection>
</ymaps>)";
    const QByteArray prefixed = R"(<?xml version="1.0" encoding="UTF-8"?>
<ymaps xmlns="http://maps.yandex.ru/ymaps/1.x" xmlns:gml="http://www.opengis.net/gml" xmlns:geo="http://maps.yandex.ru/geocoder/1.x">
 <GeoObjectCollection>
  <gml:featureMember><GeoObject>
   <gml:metaDataProperty><geo:GeocoderMetaData><geo:kind>house</geo:kind><geo:text>Россия, Ярославль, улица Кирова, 1</geo:text></geo:GeocoderMetaData></gml:metaDataProperty>
   <gml:boundedBy><gml:Envelope><gml:lowerCorner>39.88 57.62</gml:lowerCorner></gml:Envelope></gml:boundedBy>
   <gml:Point><gml:pos>39.893787 57.626569</gml:pos></gml:Point>
  </GeoObject></gml:featureMember>
  <gml:featureMember><GeoObject>
   <gml:metaDataProperty><geo:GeocoderMetaData><geo:kind>street</geo:kind><geo:text>улица Кирова</geo:text></geo:GeocoderMetaData></gml:metaDataProperty>
   <gml:Point><gml:pos>39.89 57.63</gml:pos></gml:Point>
  </GeoObject></gml:featureMember>
 </GeoObjectCollection>
</ymaps>)";
    std::vector<TMapPoint> p;
    QString err;
    ASSERT_TRUE(ReadGeoCod1(xml, p, err)) << err.toStdString();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Address, QStringLiteral("Россия, Ярославль"));
    EXPECT_DOUBLE_EQ(p[0].Lon, 39.893787);
    EXPECT_DOUBLE_EQ(p[0].Lat, 57.626569);
    EXPECT_EQ(p[0].ZLevel, 12);
    ASSERT_TRUE(ReadGeoCod1(prefixed, p, err)) << err.toStdString();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Address, QStringLiteral("Россия, Ярославль, улица Кирова, 1"));
    EXPECT_DOUBLE_EQ(p[0].Lat, 57.626569);
    EXPECT_EQ(p[0].ZLevel, 17);
    EXPECT_EQ(p[1].Address, QStringLiteral("улица Кирова"));
    EXPECT_EQ(p[1].ZLevel, 15);
}

TEST(GeoCoding, RequestsAsTheServerReceivesThem)
{
    TTileStandIn server;
    ASSERT_TRUE(server.Ok());
    const QString addr = QStringLiteral(" Ярославль  улица Кирова ");
    for (int s : {0, 1}) {
        bool done = false;
        NetGet({QUrl(server.Base() + GeoCodRequest(s, addr), QUrl::TolerantMode), QByteArrayLiteral("Velmor"), 5000},
               [&](const TNetReply &) { done = true; });
        EXPECT_TRUE(WaitUntil([&] { return done; }));
    }
    const QString enc = QStringLiteral("%D0%AF%D1%80%D0%BE%D1%81%D0%BB%D0%B0%D0%B2%D0%BB%D1%8C++%D1%83%D0%BB%D0%B8%D1%86%D0%B0+%D0%9A%D0%B8%D1%80%D0%BE%D0%B2%D0%B0");
    EXPECT_EQ(server.Requests(), (QStringList{QStringLiteral("/maps/api/geocode/xml?address=") + enc + QStringLiteral("&sensor=false&language=ru"),
                                              QStringLiteral("/1.x/?geocode=") + enc}));
}

TEST(GeoCoding, TheWindowListsSortsAndReportsWhatTheServicesAnswer)
{
    TTileStandIn server;
    ASSERT_TRUE(server.Ok());
    TUserTalk talk;
    QTemporaryDir dir;
    const QString oldIni = StartOptions.iniPath;
    StartOptions.iniPath = dir.filePath(QStringLiteral("VLclient.ini"));
    SetService(0, server.Base());
    TGeoCodForm f(nullptr);
    f.AddressEdit->setText(QStringLiteral("Ярославль"));
    f.GetObjectsBtnClick();
    auto column = [&](int c) {
        QStringList v;
        for (int i = 0; i < f.AddressesVST->topLevelItemCount(); ++i)
            v << f.AddressesVST->topLevelItem(i)->text(c);
        return v;
    };
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("Ярославль, Россия"), QStringLiteral("ул. Кирова, 1")}));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("39.893787"), QStringLiteral("-1.000000")}));
    // the first click on a column sorts it descending; the numbers run against the addresses
    struct Row
    {
        int column;
        const char *first;
    } clicks[] = {{1, "-1.000000"}, {1, "39.893787"}, {0, "ул. Кирова, 1"}, {0, "Ярославль, Россия"}, {2, "57.626100"}};
    for (const Row &r : clicks) {
        f.HeaderClick(r.column);
        EXPECT_EQ(column(r.column).value(0), QString::fromUtf8(r.first)) << r.column;
    }
    // a service away, one that answers no XML, and one that does not answer in time
    for (const auto &[base, message] : {std::pair{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("Сервис геокодирования недоступен: сервер отказал в соединении")},
                                        std::pair{server.Base() + QStringLiteral("/broken"), QStringLiteral("Ответ сервиса геокодирования не является документом XML.")}}) {
        talk.Clear();
        SetService(0, base);
        f.GetObjectsBtnClick();
        EXPECT_EQ(f.AddressesVST->topLevelItemCount(), 0);
        EXPECT_EQ(talk.Boxes, QStringList{message});
    }
    StartOptions.iniPath = oldIni;
}

TEST(GeoCoding, NumbersWithAnySeparator)
{
    struct Row
    {
        const char *text;
        bool ok;
        double value;
    } rows[] = {{"39.5", true, 39.5}, {"39,5", true, 39.5}, {"-1", true, -1}, {"", false, 0}, {"abc", false, 0}, {"1.2.3", false, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        double v = 0;
        EXPECT_EQ(GeoCodNumber(QString::fromUtf8(r.text), v), r.ok);
        if (r.ok)
            EXPECT_DOUBLE_EQ(v, r.value);
    }
}

} // namespace
