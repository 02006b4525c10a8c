#include "RastrTestKit.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <random>

namespace {

// gdaltransform over the same control points: the schematic point of each pixel.
std::vector<TRealPoint> GdalTransform(const std::vector<TOporPoint> &gcps, int order, const std::vector<TRealPoint> &pixels)
{
    QStringList args;
    for (const TOporPoint &g : gcps)
        args << QStringLiteral("-gcp") << QString::number(g.x, 'g', 17) << QString::number(g.y, 'g', 17)
             << QString::number(g.mX, 'g', 17) << QString::number(g.mY, 'g', 17);
    args << QStringLiteral("-order") << QString::number(order) << QStringLiteral("-output_xy");
    QProcess p;
    p.start(QStringLiteral("gdaltransform"), args);
    if (!p.waitForStarted())
        return {};
    QByteArray in;
    for (const TRealPoint &px : pixels)
        in += QByteArray::number(px.X, 'g', 17) + ' ' + QByteArray::number(px.Y, 'g', 17) + '\n';
    p.write(in);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    std::vector<TRealPoint> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 2)
            out.push_back({f[0].toDouble(), f[1].toDouble()});
    }
    return out;
}

std::vector<TOporPoint> PointsOf(int n, const std::function<TRealPoint(double, double)> &map)
{
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> d(0, 500);
    std::vector<TOporPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double x = d(gen), y = d(gen);
        const TRealPoint m = map(x, y);
        pts.push_back({x, y, m.X, m.Y, 0, 0});
    }
    return pts;
}

} // namespace

// The placement by the number of control points: whether it fits, what the user is told, and
// where pixels go; the exact affine and the polynomial fits agree with gdaltransform.
TEST_F(RastrFixture, FitByTheNumberOfControlPoints)
{
    const auto affine = [](double x, double y) { return TRealPoint{2250000 + 0.5 * x - 0.1 * y, 5400000 + 0.08 * x + 0.52 * y}; };
    const auto quadratic = [](double x, double y) { return TRealPoint{1000 + x + 0.001 * x * x, 2000 + y + 0.002 * x * y}; };
    struct Case
    {
        int n;
        std::function<TRealPoint(double, double)> map;
        bool fits;
        int gdalOrder; // 0: no comparison
    };
    const Case cases[] = {{0, affine, false, 0}, {1, affine, true, 0}, {2, affine, true, 0}, {3, affine, true, 1},
                          {4, affine, true, 1},  {5, affine, true, 1}, {6, quadratic, true, 2}, {77, affine, true, 0},
                          {78, affine, false, 0}};
    const std::vector<TRealPoint> probes{{0, 0}, {123.5, 77}, {499, 10}, {250, 480}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        TRastrFile r(&bg);
        r.fPath = dir.path() + QLatin1Char('/');
        r.fName = QStringLiteral("plan%1.png").arg(c.n);
        QImage(8, 8, QImage::Format_RGB32).save(r.GetFullName());
        r.oPoints = PointsOf(c.n, c.map);
        errors.clear();
        EXPECT_EQ(r.Load(), c.fits);
        EXPECT_EQ(r.isVisible, c.fits);
        if (!c.fits) {
            EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка определения матрицы трансформации файла ") + r.GetFullName()});
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r.GetTransformType(), c.n >= 1 && c.n <= 3 ? 0 : 1);
        if (c.n == 1) {
            // one pixel is one unit, shifted onto the control point (the shift is held in single
            // precision)
            const TOporPoint &o = r.oPoints[0];
            EXPECT_NEAR(r.PixelToSchem(o.x + 10, o.y - 3).X, o.mX + 10, 0.25);
            EXPECT_NEAR(r.PixelToSchem(o.x + 10, o.y - 3).Y, o.mY - 3, 0.25);
        }
        if (c.n == 2) {
            // a similarity through both points
            for (const TOporPoint &o : r.oPoints) {
                EXPECT_NEAR(r.PixelToSchem(o.x, o.y).X, o.mX, 0.5);
                EXPECT_NEAR(r.PixelToSchem(o.x, o.y).Y, o.mY, 0.5);
            }
        }
        if (c.gdalOrder > 0) {
            const auto ref = GdalTransform(r.oPoints, c.gdalOrder, probes);
            ASSERT_EQ(ref.size(), probes.size()) << "gdaltransform gave no answer";
            for (size_t i = 0; i < probes.size(); ++i) {
                const TRealPoint p = r.PixelToSchem(probes[i].X, probes[i].Y);
                if (c.n == 3) {
                    // the affine matrix keeps single-precision coefficients
                    EXPECT_NEAR(p.X, ref[i].X, 0.5);
                    EXPECT_NEAR(p.Y, ref[i].Y, 0.5);
                } else {
                    EXPECT_NEAR(p.X, ref[i].X, 1e-6);
                    EXPECT_NEAR(p.Y, ref[i].Y, 1e-6);
                }
            }
        }
    }
}

// The stored form read back: every field, in degrees and in metres, with and without an outline;
// the point lists travel as a JSON text inside the image object.
TEST_F(RastrFixture, StoredFormRoundTrip)
{
    for (bool degree : {false, true})
        for (bool trunc : {false, true}) {
            SCOPED_TRACE(QStringLiteral("degree %1 trunc %2").arg(degree).arg(trunc).toStdString());
            TRastrFile a(&bg);
            a.fPath = QStringLiteral("/data/планы/");
            a.fName = QStringLiteral("лист 1.tif");
            a.isVisible = false;
            a.isTransparent = true;
            a.isTrunc = trunc;
            a.IsDegree = degree;
            a.trColor = 0x00FF00;
            a.fonColor = 0x123456;
            a.tPoints = {{1, 2}, {300.5, 2}, {300.5, 200}};
            a.oPoints = {{0, 0, 0, 0, 38.5, 55.75}, {100, 0, 0, 0, 38.51, 55.75}, {100, 100, 0, 0, 38.51, 55.74}};
            if (!degree)
                for (TOporPoint &o : a.oPoints) {
                    o.mX = 500000 + o.x * 2;
                    o.mY = -6180000 + o.y * 2; // northing runs opposite to the schematic Y
                }
            a.SetProj(3);
            const QJsonObject stored = a.AsJSON();
            ASSERT_TRUE(stored.value(QStringLiteral("Points")).isString());
            const QJsonObject points = QJsonDocument::fromJson(stored.value(QStringLiteral("Points")).toString().toUtf8()).object();
            EXPECT_EQ(points.contains(QStringLiteral("Trunc")), trunc);
            EXPECT_EQ(stored.value(QStringLiteral("IdProj")).toInt(), 3);

            TRastrFile b(&bg);
            b.LoadParams(QJsonDocument::fromJson(QJsonDocument(stored).toJson()).object());
            EXPECT_EQ(b.GetFullName(), a.GetFullName());
            EXPECT_EQ(b.isVisible, false);
            EXPECT_EQ(b.isTransparent, true);
            EXPECT_EQ(b.isTrunc, trunc);
            EXPECT_EQ(b.IsDegree, degree);
            EXPECT_EQ(b.trColor, 0x00FF00);
            EXPECT_EQ(b.fonColor, 0x123456);
            EXPECT_EQ(b.GetProj(), 3);
            EXPECT_EQ(b.GetProjCap(), QStringLiteral("WGS 84 / UTM zone 37N"));
            EXPECT_EQ(b.tPoints.size(), trunc ? 3u : 0u);
            ASSERT_EQ(b.oPoints.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                // both coordinate sets are there after loading
                EXPECT_NEAR(b.oPoints[i].mX, a.oPoints[i].mX, 1e-6);
                EXPECT_NEAR(b.oPoints[i].mY, a.oPoints[i].mY, 1e-6);
                EXPECT_NEAR(b.oPoints[i].gX, a.oPoints[i].gX, 1e-9);
                EXPECT_NEAR(b.oPoints[i].gY, a.oPoints[i].gY, 1e-9);
                EXPECT_GT(b.oPoints[i].mX, 100000);
                EXPECT_GT(b.oPoints[i].gY, 55);
            }
        }
}

TEST_F(RastrFixture, MissingKeysReadAsEmpty)
{
    TRastrFile r(&bg);
    r.LoadParams(QJsonObject{{QStringLiteral("Name"), QStringLiteral("a.png")}});
    EXPECT_FALSE(r.isVisible);
    EXPECT_TRUE(r.fPath.isEmpty());
    EXPECT_EQ(r.trColor, 0);
    EXPECT_EQ(r.fonColor, 0);
    EXPECT_FALSE(r.isTransparent || r.isTrunc || r.IsDegree);
    EXPECT_EQ(r.GetProj(), 0);
    EXPECT_TRUE(r.oPoints.empty());
    // a background text without images, or not a text at all, gives no images
    for (const QString &params : {QString(), QStringLiteral("{}"), QStringLiteral("не JSON")}) {
        bg.LoadFromParams(params);
        EXPECT_TRUE(bg.Rastrs.empty());
    }
}

TEST_F(RastrFixture, PointsThatAreNotNumbersAreNotStored)
{
    TRastrFile *r = bg.CreateRastInArr();
    r->isTrunc = true;
    r->tPoints = {{0, 0}, {NAN, 1}, {5, 5}};
    r->oPoints = {{0, 0, 1, 1, 0, 0}};
    EXPECT_FALSE(bg.SaveToBase());
    EXPECT_TRUE(stores.isEmpty());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи координат.")});
    r->tPoints[1].X = 3;
    EXPECT_TRUE(bg.SaveToBase());
    ASSERT_EQ(stores.size(), 1);
    EXPECT_TRUE(stores[0].contains(QStringLiteral("Trunc")));
}

// The default outline walks the border in tenths; small pictures get a step of one pixel.
TEST_F(RastrFixture, DefaultOutlines)
{
    struct Case
    {
        int w, h;
        TRealPointsArr expected;
    };
    TRealPointsArr hundred;
    for (int s = 0; s <= 80; s += 10)
        hundred.push_back({double(s), 0});
    for (int s = 0; s <= 80; s += 10)
        hundred.push_back({99, double(s)});
    for (int c = 99; c >= 19; c -= 10)
        hundred.push_back({double(c), 99});
    for (int c = 99; c >= 19; c -= 10)
        hundred.push_back({0, double(c)});
    const TRealPointsArr five{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3},
                              {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}};
    const TRealPointsArr one{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (const Case &c : {Case{100, 100, hundred}, Case{5, 5, five}, Case{1, 1, one}}) {
        SCOPED_TRACE(c.w);
        TRastrFile r(&bg);
        r.width = c.w;
        r.height = c.h;
        r.UpdateTrunc();
        ASSERT_EQ(r.tPoints.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(r.tPoints[i] == c.expected[i]) << i << ": " << r.tPoints[i].X << "," << r.tPoints[i].Y;
        EXPECT_EQ(r.truncPts.size(), r.tPoints.size());
    }
    EXPECT_EQ(hundred.size(), 36u);
}

// Pixel probes of drawn pictures: colours by quadrant, the background colour, transparency and
// the trim outline.
TEST_F(RastrFixture, DrawingByPixelProbes)
{
    Quadrants(40, 20).save(Path(QStringLiteral("q.png")));
    struct Case
    {
        const char *name;
        bool transparent;
        int trColor;
        int fonColor;
        bool trunc;
        // expected colours at (5, 5) red quadrant, (30, 5) green, (45, 5) outside the picture
        QRgb red, green, outside;
    };
    const QRgb white = qRgb(255, 255, 255);
    const Case cases[] = {
        {"plain", false, 0, 0, false, qRgb(255, 0, 0), qRgb(0, 255, 0), white},
        {"outline beyond the picture shows the background colour", false, 0, 0x00FF00FF, true, qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 0, 255)},
        {"red transparent", true, 0x0000FF, 0, false, white, qRgb(0, 255, 0), white},
        {"background colour equal to the transparent one", true, 0x0000FF, 0x0000FF, true, white, qRgb(0, 255, 0), white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bg.ClearRastrs();
        TRastrFile *r = Add(Path(QStringLiteral("q.png")), 0, 0);
        r->isTransparent = c.transparent;
        r->trColor = c.trColor;
        r->fonColor = c.fonColor;
        if (c.trunc) {
            r->isTrunc = true;
            r->tPoints = {{-2, -2}, {50, -2}, {50, 22}, {-2, 22}};
        }
        ASSERT_TRUE(r->Load()) << errors.join(QLatin1Char('|')).toStdString();
        const QImage out = Render(60, 30);
        EXPECT_EQ(out.pixel(5, 5), c.red);
        EXPECT_EQ(out.pixel(30, 5), c.green);
        EXPECT_EQ(out.pixel(45, 5), c.outside);
        EXPECT_EQ(out.pixel(5, 15), qRgb(0, 0, 255));
        EXPECT_EQ(out.pixel(55, 27), white);
    }
    // a small trim keeps only its part of the picture
    bg.ClearRastrs();
    TRastrFile *r = Add(Path(QStringLiteral("q.png")));
    r->isTrunc = true;
    r->tPoints = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ASSERT_TRUE(r->Load());
    const QImage out = Render(60, 30);
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(30, 5), white);
}

// Two images overlap: the later one is drawn over the earlier, the point finds the earlier.
TEST_F(RastrFixture, OverlappingImages)
{
    Quadrants(40, 20).save(Path(QStringLiteral("a.png")));
    QImage grey(40, 20, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    grey.save(Path(QStringLiteral("b.png")));
    TRastrFile *a = Add(Path(QStringLiteral("a.png")), 0, 0);
    TRastrFile *b = Add(Path(QStringLiteral("b.png")), 20, 0);
    ASSERT_TRUE(a->Load() && b->Load());
    const QImage out = Render(80, 30);
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(30, 5), qRgb(128, 128, 128));
    EXPECT_EQ(bg.GetRastrByPoint({30, 5}), a);
    EXPECT_EQ(bg.GetRastrByPoint({50, 5}), b);
    EXPECT_EQ(bg.GetRastrByPoint({70, 5}), nullptr);
    a->isVisible = false;
    EXPECT_EQ(bg.GetRastrByPoint({30, 5}), b);
}

// A projected image in a local view is hidden and reported once.
TEST_F(RastrFixture, ProjectedImageInALocalViewIsReportedOnce)
{
    Quadrants(40, 20).save(Path(QStringLiteral("p.png")));
    TRastrFile *r = Add(Path(QStringLiteral("p.png")), 500000, 6100000);
    r->SetProj(3);
    ASSERT_TRUE(r->Load());
    Render(60, 30);
    Render(60, 30);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Не соответствие системы координат файла растровой подложки: ") + r->GetFullName()});
    EXPECT_FALSE(r->isVisible);
}

// Every picture kind is drawn alike, through the whole-picture decoders and the band-by-band
// ones; damaged files give their line and the other images still draw.
TEST_F(RastrFixture, EveryPictureKindDrawsAlike)
{
    const QImage q = Quadrants(40, 20);
    ASSERT_TRUE(q.save(Path(QStringLiteral("q.bmp"))));
    ASSERT_TRUE(q.save(Path(QStringLiteral("q.png"))));
    // the image plug-ins read GIF but do not write it: ImageMagick writes the test's
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {Path(QStringLiteral("q.png")), Path(QStringLiteral("q.gif"))}), 0);
    ASSERT_TRUE(q.save(Path(QStringLiteral("q.jpg")), nullptr, 100));
    ASSERT_TRUE(q.save(Path(QStringLiteral("q.tif"))));
    ASSERT_TRUE(q.convertToFormat(QImage::Format_Indexed8).save(Path(QStringLiteral("qp.tif"))));
    QStringList files{QStringLiteral("q.bmp"), QStringLiteral("q.png"), QStringLiteral("q.gif"), QStringLiteral("q.jpg"),
                      QStringLiteral("q.tif"), QStringLiteral("qp.tif")};
    // a tiled TIFF, written by GDAL's converter when it is there
    if (!QStandardPaths::findExecutable(QStringLiteral("gdal_translate")).isEmpty()
        && QProcess::execute(QStringLiteral("gdal_translate"), {QStringLiteral("-q"), QStringLiteral("-co"), QStringLiteral("TILED=YES"), QStringLiteral("-co"),
                                                                 QStringLiteral("BLOCKXSIZE=16"), QStringLiteral("-co"), QStringLiteral("BLOCKYSIZE=16"),
                                                                 Path(QStringLiteral("q.tif")), Path(QStringLiteral("qt.tif"))})
               == 0)
        files << QStringLiteral("qt.tif");
    for (qint64 bound : {qint64(4096) * 4096, qint64(0)}) {
        RastrDecodeWholeBound = bound;
        QDir(RastrCashPath).removeRecursively();
        for (const QString &f : files) {
            SCOPED_TRACE((f + QStringLiteral(" bound ") + QString::number(bound)).toStdString());
            if (bound == 0 && f.endsWith(QLatin1String(".gif")))
                continue; // a large GIF is refused, below
            bg.ClearRastrs();
            errors.clear();
            TRastrFile *r = Add(Path(f));
            ASSERT_TRUE(r->Load()) << errors.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(r->width, 40);
            EXPECT_EQ(r->height, 20);
            const QImage out = Render(60, 30);
            const int tol = f.endsWith(QLatin1String(".jpg")) ? 40 : 0;
            for (auto [x, y, rgb] : {std::tuple{5, 5, qRgb(255, 0, 0)}, std::tuple{30, 5, qRgb(0, 255, 0)}, std::tuple{5, 15, qRgb(0, 0, 255)},
                                     std::tuple{30, 15, qRgb(255, 255, 0)}}) {
                const QRgb got = out.pixel(x, y);
                EXPECT_NEAR(qRed(got), qRed(rgb), tol) << x << "," << y;
                EXPECT_NEAR(qGreen(got), qGreen(rgb), tol) << x << "," << y;
                EXPECT_NEAR(qBlue(got), qBlue(rgb), tol) << x << "," << y;
            }
        }
    }
    // a large GIF is refused with its line
    RastrDecodeWholeBound = 0;
    bg.ClearRastrs();
    errors.clear();
    EXPECT_FALSE(Add(Path(QStringLiteral("q.gif")))->Load());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(Path(QStringLiteral("q.gif"))));
}

TEST_F(RastrFixture, DamagedFilesAreReportedAndTheOthersDraw)
{
    const QImage q = Quadrants(40, 20);
    q.save(Path(QStringLiteral("good.png")));
    const QStringList kinds{QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("bmp")};
    for (qint64 bound : {qint64(4096) * 4096, qint64(0)}) {
        RastrDecodeWholeBound = bound;
        QDir(RastrCashPath).removeRecursively();
        for (const QString &k : kinds) {
            SCOPED_TRACE((k + QStringLiteral(" bound ") + QString::number(bound)).toStdString());
            const QString bad = Path(QStringLiteral("bad.") + k);
            if (k == QLatin1String("gif"))
                QProcess::execute(QStringLiteral("convert"), {Path(QStringLiteral("good.png")), bad});
            else
                q.save(bad);
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // the header stays, the body is cut and spoilt
            bytes = bytes.left(std::min<qsizetype>(bytes.size(), 40)) + QByteArray(8, '\xFF');
            f.resize(0);
            f.write(bytes);
            f.close();
            bg.ClearRastrs();
            errors.clear();
            bg.LoadFromParams(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Rastrs"), QJsonArray{
                QJsonObject{{QStringLiteral("IsVisible"), true}, {QStringLiteral("Path"), dir.path() + QLatin1Char('/')}, {QStringLiteral("Name"), QStringLiteral("bad.") + k},
                            {QStringLiteral("Points"), QStringLiteral("{\"Opor\":[{\"lX\":0,\"lY\":0,\"pX\":0,\"pY\":0}]}")}},
                QJsonObject{{QStringLiteral("IsVisible"), true}, {QStringLiteral("Path"), dir.path() + QLatin1Char('/')}, {QStringLiteral("Name"), QStringLiteral("good.png")},
                            {QStringLiteral("Points"), QStringLiteral("{\"Opor\":[{\"lX\":0,\"lY\":0,\"pX\":0,\"pY\":0}]}")}}}}}).toJson()));
            ASSERT_EQ(bg.Rastrs.size(), 2u);
            EXPECT_FALSE(bg.Rastrs[0]->isVisible);
            ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(errors[0].contains(bad)) << errors[0].toStdString();
            EXPECT_TRUE(bg.Rastrs[1]->isVisible);
            EXPECT_EQ(Render(60, 30).pixel(5, 5), qRgb(255, 0, 0));
        }
    }
}

// The cache: one conversion per picture, a cached name per source extension, a touched source
// converted again, an unusable folder reported.
TEST_F(RastrFixture, CacheOfConvertedPictures)
{
    Quadrants(40, 20).save(Path(QStringLiteral("plan.png")));
    QImage grey(30, 10, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    grey.save(Path(QStringLiteral("plan.jpg")));
    TRastrFile *png = Add(Path(QStringLiteral("plan.png")));
    TRastrFile *jpg = Add(Path(QStringLiteral("plan.jpg")));
    ASSERT_TRUE(png->Load() && jpg->Load());
    EXPECT_NE(png->fCashName, jpg->fCashName);
    EXPECT_EQ(png->width, 40);
    EXPECT_EQ(jpg->width, 30);
    const QDateTime first = QFileInfo(png->fCashName).lastModified();
    QThread::msleep(20);
    ASSERT_TRUE(png->Load());
    EXPECT_EQ(QFileInfo(png->fCashName).lastModified(), first) << "converted twice";
    // the source changes: its cache is made again
    QImage wider = Quadrants(50, 20);
    wider.save(Path(QStringLiteral("plan.png")));
    QFile(Path(QStringLiteral("plan.png"))).setFileTime(first.addSecs(5), QFileDevice::FileModificationTime);
    ASSERT_TRUE(png->Load());
    EXPECT_EQ(png->width, 50);
    // a cache root that cannot be made / a layer folder that cannot be written
    QFile(Path(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    RastrCashPath = Path(QStringLiteral("file")) + QStringLiteral("/sub/");
    errors.clear();
    EXPECT_TRUE(bg.GetCashPath().isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка создания каталога для кэширования файлов подложки!\r\n") + RastrCashPath});
    // the layer's folder name taken by a file
    QDir().mkpath(Path(QStringLiteral("ro")));
    RastrCashPath = Path(QStringLiteral("ro")) + QLatin1Char('/');
    QFile(RastrCashPath + QStringLiteral("C_7")).open(QIODevice::WriteOnly);
    errors.clear();
    EXPECT_TRUE(bg.GetCashPath().isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка создания каталога группы для кэширования файлов подложки!\r\n") + RastrCashPath + QStringLiteral("C_7/")});
    // and the picture is then hidden without a picture read
    errors.clear();
    EXPECT_FALSE(png->Load());
}

// Across two projected systems the coarse grid stands for the per-pixel re-projection within
// half a screen pixel.
TEST_F(RastrFixture, ReprojectionGridAgreesWithTheExactPath)
{
    ViewSystemCoord->SetByRecord(RastrTestSystem(4));
    TRastrFile r(&bg);
    r.SetProj(3);
    // a sheet of 2000 x 2000 pixels of 5 m, turned a little, near Moscow in UTM 37N
    r.oPoints = {{0, 0, 400000, -6200000, 0, 0}, {2000, 0, 409990, -6199500, 0, 0}, {0, 2000, 400500, -6190010, 0, 0}};
    ASSERT_TRUE(r.UpdateAffMatrix());
    for (double scale : {0.01, 0.2, 1.0}) {
        SCOPED_TRACE(scale);
        TRealPoint c{400000, -6200000};
        r.proj->ReprojectPoint(*ViewSystemCoord, c);
        const int dx = RoundToInt(c.X * scale) - 100, dy = RoundToInt(c.Y * scale) - 100;
        TRastrSampler s;
        s.Exact = [&](double sx, double sy, TRealPoint &p) { return r.WorldToPixel((dx + sx) / scale, (dy + sy) / scale, p); };
        std::vector<float> px, py;
        std::vector<std::uint8_t> ok;
        const int W = 300, H = 200;
        s.Fill(0, 0, W, H, px, py, ok);
        double worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                TRealPoint e, e1;
                ASSERT_TRUE(ok[size_t(y) * W + x]);
                ASSERT_TRUE(s.Exact(x, y, e));
                s.Exact(x + 1, y, e1);
                const double perScreen = std::max(1e-9, std::hypot(e1.X - e.X, e1.Y - e.Y));
                worst = std::max(worst, std::hypot(px[size_t(y) * W + x] - e.X, py[size_t(y) * W + x] - e.Y) / perScreen);
            }
        EXPECT_LT(worst, 0.5);
    }
}

// A zoomed-out view of a large picture samples its overview: it agrees with the nearest pixels
// of the picture itself within the tolerance of each case, and a view at 1:1 or a little
// zoomed out is drawn from the picture's own pixels, unchanged.
TEST_F(RastrFixture, OverviewStandsForThePictureWhenZoomedOut)
{
    RastrOverviewBound = 0;
    // a smooth picture (a channel changes by under one step a pixel) and one of sharp quadrant
    // borders that fall inside the overview's blocks
    QImage smooth(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x / 5, y / 4, (x + y) / 8));
    ASSERT_TRUE(smooth.save(Path(QStringLiteral("smooth.png"))));
    ASSERT_TRUE(Quadrants(1203, 803).save(Path(QStringLiteral("sharp.bmp"))));
    struct Case
    {
        const char *file;
        double scale;
        double turn; // degrees
        int level;   // the overview level sampled
        int maxDiff; // per channel
        double maxShareOver; // of the pixels drawn, those further off than maxDiff
    };
    const Case cases[] = {
        {"smooth.png", 1.0, 0, 0, 0, 0},     {"smooth.png", 0.6, 0, 0, 0, 0},    {"smooth.png", 0.5, 0, 1, 1, 0},
        {"smooth.png", 0.3, 3, 1, 1, 0},     {"smooth.png", 0.2, 0, 2, 2, 0},    {"smooth.png", 0.07, -5, 2, 2, 0},
        {"sharp.bmp", 1.0, 3, 0, 0, 0},      {"sharp.bmp", 0.45, 0, 1, 0, 0.02}, {"sharp.bmp", 0.2, 3, 2, 0, 0.03},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " scale " + std::to_string(c.scale) + " turn " + std::to_string(c.turn));
        bg.ClearRastrs();
        errors.clear();
        TRastrFile *r = Add(Path(QString::fromLatin1(c.file)));
        const double a = c.turn * M_PI / 180;
        r->oPoints = {TOporPoint{0, 0, 10, 10, 0, 0}, TOporPoint{100, 0, 10 + 100 * std::cos(a), 10 + 100 * std::sin(a), 0, 0},
                      TOporPoint{0, 100, 10 - 100 * std::sin(a), 10 + 100 * std::cos(a), 0, 0}};
        ASSERT_TRUE(r->Load()) << errors.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(int(r->Overview.size()), OverviewLevels(r->width, r->height));
        ASSERT_GE(r->Overview.size(), 2u);
        EXPECT_EQ(r->OverviewLevelFor(1 / c.scale), c.level);
        // the whole picture when zoomed out; a part of it at 1:1
        const int w = std::min(400, int(std::ceil(1300 * c.scale))), h = std::min(300, int(std::ceil(900 * c.scale)));
        const QImage got = Render(w, h, c.scale);
        const auto overview = std::move(r->Overview);
        r->Overview.clear();
        const QImage want = Render(w, h, c.scale);
        int drawn = 0, over = 0, worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb g = got.pixel(x, y), e = want.pixel(x, y);
                if (e == qRgb(255, 255, 255) && g == e)
                    continue;
                ++drawn;
                const int d = std::max({std::abs(qRed(g) - qRed(e)), std::abs(qGreen(g) - qGreen(e)), std::abs(qBlue(g) - qBlue(e))});
                if (d > c.maxDiff)
                    ++over;
                if (c.maxShareOver == 0)
                    worst = std::max(worst, d);
            }
        ASSERT_GT(drawn, w * h / 2);
        EXPECT_LE(worst, c.maxDiff);
        EXPECT_LE(double(over) / drawn, c.maxShareOver);
    }
}

// The rows of a drawing sampled in parts beside each other give the pixels of one part: turned and
// not, zoomed in and out (the overview), transparent, with heights that are no multiple of the
// parts' rows.
TEST_F(RastrFixture, RowsSampledInPartsGiveThePixelsOfOnePart)
{
    RastrOverviewBound = 0;
    QImage picture(700, 500, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x ^ y) % 256));
    ASSERT_TRUE(picture.save(Path(QStringLiteral("parts.png"))));
    struct Case
    {
        const char *name;
        double scale;
        double turn; // degrees
        bool transparent;
        int w, h;
    };
    const Case cases[] = {
        {"1:1", 1.0, 0, false, 300, 200},        {"turned", 1.0, 7, false, 311, 157},
        {"zoomed out", 0.3, -4, false, 250, 173}, {"zoomed in", 2.5, 0, false, 260, 101},
        {"transparent", 1.0, 3, true, 240, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bg.ClearRastrs();
        errors.clear();
        TRastrFile *r = Add(Path(QStringLiteral("parts.png")));
        const double a = c.turn * M_PI / 180;
        r->oPoints = {TOporPoint{0, 0, 10, 10, 0, 0}, TOporPoint{100, 0, 10 + 100 * std::cos(a), 10 + 100 * std::sin(a), 0, 0},
                      TOporPoint{0, 100, 10 - 100 * std::sin(a), 10 + 100 * std::cos(a), 0, 0}};
        r->isTransparent = c.transparent;
        r->trColor = 0x000000;
        ASSERT_TRUE(r->Load()) << errors.join(QLatin1Char('|')).toStdString();
        RastrDrawBands = 1;
        const QImage one = Render(c.w, c.h, c.scale, 3, 5);
        for (const int bands : {2, 3, 4}) {
            RastrDrawBands = bands;
            EXPECT_TRUE(Render(c.w, c.h, c.scale, 3, 5) == one) << bands << " parts";
        }
    }
}

// The overview is written once beside the cache and read again by later loads; a picture
// changed since gets a new one.
TEST_F(RastrFixture, OverviewIsWrittenOnceAndRemadeForAChangedPicture)
{
    RastrOverviewBound = 0;
    ASSERT_TRUE(Quadrants(600, 300).save(Path(QStringLiteral("plan.bmp"))));
    TRastrFile *r = Add(Path(QStringLiteral("plan.bmp")));
    ASSERT_TRUE(r->Load());
    ASSERT_EQ(r->Overview.size(), 1u);
    const QString level1 = OverviewName(RastrCashPath + QStringLiteral("C_7/plan.bmp"), 1);
    ASSERT_TRUE(QFileInfo::exists(level1)) << level1.toStdString();
    const QDateTime first = QFileInfo(level1).lastModified();
    QThread::msleep(20);
    ASSERT_TRUE(r->Load());
    EXPECT_EQ(QFileInfo(level1).lastModified(), first) << "written twice";
    // the picture changes: its overview follows
    ASSERT_TRUE(Quadrants(800, 300).save(Path(QStringLiteral("plan.bmp"))));
    QFile(Path(QStringLiteral("plan.bmp"))).setFileTime(first.addSecs(5), QFileDevice::FileModificationTime);
    ASSERT_TRUE(r->Load());
    ASSERT_EQ(r->Overview.size(), 1u);
    EXPECT_EQ(r->Overview[0]->Width(), 400);
    EXPECT_EQ(r->Overview[0]->Height(), 150);
    // level 1 pixels are the means of 2 x 2 blocks: the quadrants' colours away from the borders
    EXPECT_EQ(r->Overview[0]->Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(r->Overview[0]->Pixel(390, 140), 0xFFFF00u);
}

// A picture read in place (a BMP) and written over in place between two paints is mapped again:
// the next paint shows the new pixels and reads nothing past the end of a shorter file.
TEST_F(RastrFixture, APictureWrittenOverInPlaceIsMappedAgain)
{
    ASSERT_TRUE(Quadrants(200, 200).save(Path(QStringLiteral("plan.bmp"))));
    TRastrFile *r = Add(Path(QStringLiteral("plan.bmp")));
    ASSERT_TRUE(r->Load());
    EXPECT_EQ(Render(220, 220).pixel(5, 5), qRgb(255, 0, 0));
    QImage grey(200, 10, QImage::Format_RGB32);
    grey.fill(qRgb(90, 90, 90));
    QByteArray bytes;
    QBuffer buf(&bytes);
    ASSERT_TRUE(grey.save(&buf, "BMP"));
    QFile f(Path(QStringLiteral("plan.bmp")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const QImage out = Render(220, 220);
    EXPECT_EQ(out.pixel(5, 5), qRgb(90, 90, 90));
    EXPECT_EQ(out.pixel(5, 100), qRgb(0, 0, 0)) << "rows the file no longer has take the background colour";
}

// Pages given back once the noted reads pass the budget are read again from the file: the
// mapping stays and the pixels are the same.
TEST_F(RastrFixture, PagesGivenBackAreReadAgain)
{
    const QImage q = Quadrants(600, 400);
    ASSERT_TRUE(q.save(Path(QStringLiteral("plan.bmp"))));
    const std::shared_ptr<TMappedBmp> bmp = TMappedBmp::Open(Path(QStringLiteral("plan.bmp")));
    ASSERT_TRUE(bmp);
    for (qint64 budget : {qint64(1) << 40, qint64(0)}) {
        SCOPED_TRACE(budget);
        for (auto [x, y] : {std::pair{5, 5}, std::pair{590, 5}, std::pair{5, 390}, std::pair{590, 390}}) {
            EXPECT_EQ(bmp->Sample(x, y), q.pixel(x, y) & 0xFFFFFFu);
            bmp->Settle(budget);
            EXPECT_EQ(bmp->Pixel(x, y), q.pixel(x, y) & 0xFFFFFFu);
        }
        bmp->ReleaseRows(0, 399);
        EXPECT_EQ(bmp->Pixel(300, 200), q.pixel(300, 200) & 0xFFFFFFu);
    }
}
