// Coordinate systems over PROJ: conversions checked with cs2cs, re-projection, affine
// correction, lengths and areas, the graticule and parallel use.
#include "ExternalTool.h"
#include "geo/GeoDistance.h"
#include "geo/Proj4.h"
#include "geo/SystemCoordinates.h"
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

// The definitions table holds pointers to these strings, so they stay at namespace scope and
// outlive every test.
const QString MSK50 = QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=38.48333333333 +k=1 +x_0=2250000 +y_0=-5412900.566 +ellps=krass "
                                     "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs");
// Equal +a and +b make this earth a sphere, and +nadgrids=@null asks PROJ for no datum shift. Both
// parameters must reach the geographic side of cs2cs too, which is why GeographicOf keeps them.
const QString Mercator = QStringLiteral("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
                                        "+nadgrids=@null +wktext +no_defs");
const QString UTM37 = QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs");
const QString GK7 = QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass "
                                   "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs");
const QString LCC = QStringLiteral("+proj=lcc +lat_1=52 +lat_2=58 +lat_0=55 +lon_0=37 +x_0=500000 +y_0=300000 +ellps=GRS80 +units=m +no_defs");
// The plane unit is the kilometre here, so the tolerance in the cs2cs test has to change with the
// definition.
const QString Stere = QStringLiteral("+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=km +no_defs");

// The geographic system of a definition for cs2cs: its earth-shape and datum parameters.
QStringList GeographicOf(const QString &def)
{
    // The result describes the same earth as the definition but without its projection, so cs2cs
    // projects and applies no datum shift between the two sides. UTM37, for example, gives
    // +proj=longlat +datum=WGS84, while +zone, +units and +no_defs are dropped.
    QStringList r{QStringLiteral("+proj=longlat")};
    // The anchor and the closing '=' make the whole parameter name match, so the one-letter names
    // a, b and f cannot pick up longer parameters that merely contain them.
    static const QRegularExpression keep(QStringLiteral("^\\+(ellps|datum|a|b|rf|f|towgs84|nadgrids)="));
    for (const QString &t : def.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (keep.match(t).hasMatch())
            r << t;
    return r;
}

// One row of the cs2cs comparison. The struct owns neither the name nor the definition; both
// pointers refer to data that lives as long as the program.
struct Definition
{
    const char *name;
    const QString *def;
    // Degrees, longitude first, which is the order of both ToXY and the cs2cs input; ToLatLon and
    // the distance calculator put latitude first.
    std::vector<std::pair<double, double>> lonlat;
};

const std::vector<Definition> &Definitions()
{
    // Built on the first call and shared afterwards. The points are chosen per system, since each
    // projection is only usable over its own region.
    static const std::vector<Definition> defs = {
        {"MSK-50 (tmerc, towgs84)", &MSK50, {{37.6173, 55.7558}, {38.9, 54.8}, {36.1, 56.4}}},
        {"Pseudo-Mercator (nadgrids)", &Mercator, {{37.6173, 55.7558}, {-122.4, 37.8}, {151.2, -33.9}}},
        {"UTM 37N", &UTM37, {{37.6173, 55.7558}, {39.0, 45.0}, {36.5, 0.5}}},
        {"Gauss-Kruger 7", &GK7, {{39.7, 47.2}, {40.9, 57.6}}},
        {"Lambert conformal conic", &LCC, {{37.6173, 55.7558}, {30.3, 59.9}}},
        {"Polar stereographic in km", &Stere, {{-45, 75}, {10, 80}, {-120, 65}}},
    };
    return defs;
}

// The non-zero fourth argument matters: a system built from UTM37 with 0 there is local and opens
// no projection. The id matters as well, because systems with equal ids are not re-projected into
// one another, so tests that re-project pass different ids.
TSystemCoord Projected(const QString &def, int id = 1) { return TSystemCoord(id, QStringLiteral("T"), def, 9999, 1.0); }

} // namespace

TEST(SystemCoordinates, ConversionsAgreeWithCs2cs)
{
    // Stays false if the table is empty, so the test cannot pass without having compared anything.
    bool ran = false;
    for (const Definition &d : Definitions()) {
        QString input;
        // Ten decimals of a degree are about 0.01 mm on the ground, so writing the input as text
        // takes next to nothing from the millimetre tolerance. One line per point keeps the output
        // in the order of lonlat.
        for (const auto &[lon, lat] : d.lonlat)
            input += QString::asprintf("%.10f %.10f\n", lon, lat);
        // Six decimals are a micrometre for definitions in metres. For the one in kilometres they
        // are a millimetre, so rounding alone can use up to half of that tolerance.
        QStringList args{QStringLiteral("-f"), QStringLiteral("%.6f")};
        // Each parameter goes as an argument of its own; "+to" separates the source system from
        // the target.
        args << GeographicOf(*d.def) << QStringLiteral("+to") << d.def->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto out = RunExternalTool(QStringLiteral("cs2cs"), args, input);
        if (!out)
            GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
        ran = true;
        const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Stops the test here on a short answer, because the loop below indexes lines by point
        // number.
        ASSERT_EQ(lines.size(), qsizetype(d.lonlat.size())) << d.name << ": " << out->toStdString();
        const TSystemCoord sc = Projected(*d.def);
        ASSERT_TRUE(sc.HasValidProjection()) << d.name;
        // plane units of the definition: a millimetre is 1e-6 of a kilometre
        const double mm = d.def->contains(QLatin1String("+units=km")) ? 1e-6 : 1e-3;
        for (size_t i = 0; i < d.lonlat.size(); ++i) {
            const auto [lon, lat] = d.lonlat[i];
            // cs2cs also prints a height after the two plane coordinates, so more than two numbers
            // on a line is normal.
            const std::vector<double> ref = NumbersOf(lines[qsizetype(i)]);
            ASSERT_GE(ref.size(), 2u) << d.name;
            const TRealPoint p = sc.ToXY(lon, lat);
            EXPECT_NEAR(p.X, ref[0], mm) << d.name << " point " << i;
            EXPECT_NEAR(-p.Y, ref[1], mm) << d.name << " point " << i;   // schematic Y grows downwards
            // and back from cs2cs's plane coordinates: within a millimetre on the ground
            const RLatLon ll = sc.ToLatLon(ref[0], -ref[1]);
            // Equal semi-axes turn the ellipsoid calculator into one for a sphere. It measures on
            // the ground, so the limit below is a millimetre whatever the plane unit is.
            const TDistanceCalculatorByVincentyAlgorithm calc(SCEarthRadius, SCEarthRadius);
            double b1, b2;
            EXPECT_LT(calc.ComputeDistance(lat, lon, ll.lat, ll.lon, b1, b2), 1e-3) << d.name << " point " << i;
        }
    }
    EXPECT_TRUE(ran);
}

TEST(SystemCoordinates, GeographicDefinitionWorksInRadiansAsTheClassicApi)
{
    // With no projection the plane coordinates are the angles themselves: 30 degrees east gives X
    // of about 0.5236 and 60 degrees north gives Y of about -1.0472. ToLatLon still answers in
    // degrees.
    const TSystemCoord sc = Projected(QStringLiteral("+proj=longlat +datum=WGS84 +no_defs"));
    const TRealPoint p = sc.ToXY(30, 60);
    EXPECT_NEAR(p.X, 30 * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(p.Y, -60 * std::numbers::pi / 180, 1e-12);
    const RLatLon ll = sc.ToLatLon(p.X, p.Y);
    EXPECT_NEAR(ll.lon, 30, 1e-9);
    EXPECT_NEAR(ll.lat, 60, 1e-9);
}

// Reference books hold definitions of the classic "+init=epsg:NNNN" form: they name the same
// system as its spelled-out parameters, geographic ones answering in radians.
TEST(SystemCoordinates, InitEpsgDefinitionsAreTheSpelledOutSystems)
{
    const struct
    {
        const char *init;
        QString spelled;
    } cases[] = {
        {"+init=epsg:28407", QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +units=m +no_defs")},
        {"+init=epsg:32637", UTM37},
        {"+init=epsg:4326", QStringLiteral("+proj=longlat +datum=WGS84 +no_defs")},
    };
    for (const auto &c : cases) {
        const TSystemCoord byInit = Projected(QString::fromLatin1(c.init));
        const TSystemCoord spelled = Projected(c.spelled);
        // The reason is printed because an init definition can also fail for want of PROJ's own
        // data, which the spelled-out form does not need in the same way.
        ASSERT_TRUE(byInit.HasValidProjection()) << c.init << ": " << byInit.ProjectionError().toStdString();
        for (const auto &[lon, lat] : {std::pair{39.0, 55.0}, std::pair{37.6173, 55.7558}}) {
            const TRealPoint a = byInit.ToXY(lon, lat), b = spelled.ToXY(lon, lat);
            EXPECT_NEAR(a.X, b.X, 1e-6) << c.init;
            EXPECT_NEAR(a.Y, b.Y, 1e-6) << c.init;
            // The way back runs through the init system alone, so its inverse is checked without
            // help from the spelled-out one.
            const RLatLon back = byInit.ToLatLon(a.X, a.Y);
            EXPECT_NEAR(back.lon, lon, 1e-9) << c.init;
            EXPECT_NEAR(back.lat, lat, 1e-9) << c.init;
        }
    }
}

// The context made ahead on a pool thread for the thread that preloads PROJ answers as a context
// the thread makes itself: the same numbers and the same refusals, while another thread converts
// with its own at the same time.
TEST(SystemCoordinates, AContextMadeAheadAnswersAsTheThreadsOwn)
{
    // Usable and refused definitions are mixed so that errors are compared too. The first must
    // stay valid and the last invalid, as the checks at the end of the test rely on those two
    // places.
    const QString defs[] = {MSK50, Mercator, UTM37, GK7, QStringLiteral("+init=epsg:28407"), QStringLiteral("+init=epsg:4326"),
                            QStringLiteral("+proj=longlat +datum=WGS84 +no_defs"), QStringLiteral("+proj=nosuchprojection +ellps=WGS84"),
                            QStringLiteral("+init=epsg:0"), QStringLiteral("garbage")};
    struct Answer
    {
        bool valid = false;
        QString reason;
        std::vector<double> numbers;
    };
    // Builds its TProj4 objects inside the calling thread, so the same code exercises whichever
    // context that thread has.
    auto answers = [&] {
        std::vector<Answer> r;
        for (const QString &def : defs) {
            const TProj4 p(def);
            Answer a;
            for (const auto &[lon, lat] : {std::pair{37.6173, 55.7558}, std::pair{39.0, 47.2}}) {
                double x, y, back1, back2;
                // The success flags are stored as 1 or 0 among the coordinates. Each point adds
                // six numbers: the forward flag, x, y, the inverse flag and two angles. A mismatch
                // at k = 9 is therefore the inverse flag of the second point.
                a.numbers.push_back(p.Fwd(lon, lat, x, y));
                a.numbers.insert(a.numbers.end(), {x, y});
                // Runs even when the forward conversion failed, so the handling of unusable input
                // is compared between the threads as well.
                a.numbers.push_back(p.Inv(x, y, back1, back2));
                a.numbers.insert(a.numbers.end(), {back1, back2});
            }
            // Validity and reason are read after the conversions, so they show the state that the
            // conversions leave behind.
            a.valid = p.Valid();
            a.reason = p.Reason();
            r.push_back(std::move(a));
        }
        return r;
    };
    std::vector<Answer> ahead, own, later;
    // PreloadProj has to run on this very thread and before the first conversion, since the
    // context is prepared for the thread that calls it. The second pass checks that the context
    // goes on answering the same after use.
    std::thread preloading([&] {
        PreloadProj();
        ahead = answers();
        later = answers();
    });
    // This thread does not preload, so it supplies the reference answers. Each thread fills only
    // its own vectors, which are read after both joins, so no lock is needed.
    std::thread other([&] { own = answers(); });
    preloading.join();
    other.join();
    ASSERT_EQ(ahead.size(), std::size(defs));
    ASSERT_EQ(own.size(), std::size(defs));
    for (size_t i = 0; i < std::size(defs); ++i) {
        SCOPED_TRACE(defs[i].toStdString());
        for (const std::vector<Answer> *got : {&ahead, &later}) {
            EXPECT_EQ((*got)[i].valid, own[i].valid);
            EXPECT_EQ((*got)[i].reason, own[i].reason);
            ASSERT_EQ((*got)[i].numbers.size(), own[i].numbers.size());
            // Equality is exact, with no tolerance. NaN differs from itself, so a pair of NaNs
            // from a failed conversion has to be accepted separately.
            for (size_t k = 0; k < own[i].numbers.size(); ++k)
                EXPECT_TRUE((*got)[i].numbers[k] == own[i].numbers[k] || (std::isnan((*got)[i].numbers[k]) && std::isnan(own[i].numbers[k])))
                    << k << ": " << (*got)[i].numbers[k] << " vs " << own[i].numbers[k];
        }
    }
    EXPECT_TRUE(own[0].valid);
    EXPECT_FALSE(own[std::size(defs) - 1].valid);
}

TEST(SystemCoordinates, BadDefinitionGivesTheErrorNotACrash)
{
    const QString bad[] = {QStringLiteral("+proj=nosuchprojection +ellps=WGS84"), QStringLiteral("+proj=utm +zone=99 +datum=nonsense"),
                           QStringLiteral("garbage"), QString(), QStringLiteral("+init=epsg:0"), QStringLiteral("+proj=pipeline +step +proj=unitconvert")};
    for (const QString &def : bad) {
        const TProj4 p(def);
        EXPECT_FALSE(p.Valid()) << def.toStdString();
        EXPECT_EQ(p.ErrorText(), QStringLiteral("Proj4: Projection system is not valid."));
        EXPECT_TRUE(p.Describe().contains(QLatin1String("(PROJECTION IS NOT VALID)")));
        // Left uninitialised on purpose of the check below: a failing Fwd must still write a
        // non-finite value into x, so callers never go on with leftover memory.
        double x, y;
        EXPECT_FALSE(p.Fwd(37, 55, x, y));
        EXPECT_FALSE(std::isfinite(x));

        const TSystemCoord sc = Projected(def);
        EXPECT_FALSE(sc.HasValidProjection());
        // Only the beginning is compared, because the system may add the particular reason after
        // the fixed text that ErrorText gives.
        EXPECT_TRUE(sc.ProjectionError().startsWith(QLatin1String("Proj4: Projection system is not valid.")));
        // The two directions report failure differently: ToXY gives the point (0, 0), while
        // ToLatLon gives non-finite angles. Lengths and areas come out as 0.
        EXPECT_EQ(sc.ToXY(37, 55), (TRealPoint{0, 0}));
        EXPECT_FALSE(std::isfinite(sc.ToLatLon(100, 100).lat));
        EXPECT_EQ(sc.Distance({0, 0}, {0, 0}, {1000, 0}), 0);
        EXPECT_EQ(sc.Area({0, 0}, {{0, 0}, {10, 0}, {10, 10}}), 0);
    }
    // The counterpart with a usable definition, so a Describe that calls everything invalid would
    // not pass.
    EXPECT_TRUE(TProj4(UTM37).Describe().contains(QLatin1String("(projection is valid)")));
}

TEST(SystemCoordinates, PointsOutsideTheProjectionHaveNoPosition)
{
    const TSystemCoord merc = Projected(Mercator);
    EXPECT_EQ(merc.ToXY(0, 91), (TRealPoint{0, 0}));
    EXPECT_EQ(merc.ToXY(NAN, 10), (TRealPoint{0, 0}));
    // A different id from merc, so the refusal below comes from the NaN coordinate and not from
    // the rule about equal ids.
    const TSystemCoord dst = Projected(UTM37, 2);
    TRealPoint p{NAN, 0};
    EXPECT_FALSE(merc.ReprojectPoint(dst, p));
}

TEST(SystemCoordinates, LocalSystemHasNoGeographicAnswerAndMeasuresWithKoef)
{
    TSystemCoord local(0, QStringLiteral("Локальная"), QString(), 0, 2.5);
    EXPECT_TRUE(local.IsLocal());
    EXPECT_FALSE(local.HasValidProjection());
    EXPECT_EQ(local.ToXY(37, 55), (TRealPoint{0, 0}));
    EXPECT_FALSE(std::isfinite(local.ToLatLon(1, 1).lon));
    // The length is 5 in the plane, times 2.5. The first argument is the origin the points are
    // relative to, and it has no effect on a local system's result.
    EXPECT_DOUBLE_EQ(local.Distance({100, 100}, {0, 0}, {3, 4}), 12.5);
    // The flag closes the ring: the side from (3, 0) back to (0, 0) adds 3, which gives 12 * 2.5 =
    // 30, against 9 * 2.5 = 22.5 without it.
    EXPECT_DOUBLE_EQ(local.Distance({100, 100}, {{0, 0}, {3, 4}, {3, 0}}, true), (5 + 4 + 3) * 2.5);
    EXPECT_DOUBLE_EQ(local.Distance({100, 100}, {{0, 0}, {3, 4}, {3, 0}}, false), (5 + 4) * 2.5);
    // The factor applies to lengths, so an area takes it squared: 4 * 6.25 = 25.
    EXPECT_DOUBLE_EQ(local.Area({100, 100}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 4 * 2.5 * 2.5);
    // a scale factor of 0 or below measures with 1
    for (double k : {0.0, -3.0}) {
        TSystemCoord z(0, QString(), QString(), 0, k);
        EXPECT_EQ(z.Koef(), 1);
        EXPECT_DOUBLE_EQ(z.Distance({0, 0}, {0, 0}, {3, 4}), 5);
        EXPECT_DOUBLE_EQ(z.Area({0, 0}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 4);
    }
    // a local system does not open a projection even with a definition
    TSystemCoord withDef(7, QString(), UTM37, 0, 1);
    // UTM37 opens when Projected passes it with a non-zero fourth argument, so here it is the 0 in
    // that place that makes the system local, although the id is 7.
    EXPECT_FALSE(withDef.HasValidProjection());
}

TEST(SystemCoordinates, ReprojectionBetweenSystems)
{
    // The ids differ from each other, without which ReprojectPoint would refuse the pair.
    const TSystemCoord utm = Projected(UTM37, 3);
    const TSystemCoord merc = Projected(Mercator, 2);
    const TRealPoint start = utm.ToXY(37.6173, 55.7558);
    TRealPoint p = start;
    ASSERT_TRUE(utm.ReprojectPoint(merc, p));
    const TRealPoint expected = merc.ToXY(37.6173, 55.7558);
    EXPECT_NEAR(p.X, expected.X, 1e-3);
    EXPECT_NEAR(p.Y, expected.Y, 1e-3);
    // Going back with the same p checks both directions in turn, as ReprojectPoint changes the
    // point in place.
    ASSERT_TRUE(merc.ReprojectPoint(utm, p));
    EXPECT_NEAR(p.X, start.X, 1e-3);
    EXPECT_NEAR(p.Y, start.Y, 1e-3);

    // the same Id: false and unchanged, even with different definitions
    const TSystemCoord sameId = Projected(GK7, 3);
    // The round trip restored p only to within a millimetre, so it is set again before the
    // comparison with start.
    p = start;
    EXPECT_FALSE(utm.ReprojectPoint(sameId, p));
    EXPECT_EQ(p, start);

    TRealPointsArr pts{start, utm.ToXY(37.7, 55.8), utm.ToXY(37.5, 55.6)};
    const TRealPointsArr before = pts;
    ASSERT_TRUE(utm.ReprojectPoints(merc, pts));
    EXPECT_NEAR(pts[1].X, merc.ToXY(37.7, 55.8).X, 1e-3);
    TRealPointsArr same = before;
    // For equal ids the array version returns true while the single-point version returns false,
    // though both leave the coordinates alone. Callers cannot treat the two results alike.
    EXPECT_TRUE(utm.ReprojectPoints(sameId, same));
    EXPECT_EQ(same, before);

    // from a local system there is no position: the first failure stops, points stay as they were
    const TSystemCoord local(0, QString(), QString(), 0, 1);
    TRealPointsArr fromLocal = before;
    EXPECT_FALSE(local.ReprojectPoints(merc, fromLocal));
    // A caller may keep using its array after a failure, since no point is left converted halfway.
    EXPECT_EQ(fromLocal, before);
    p = start;
    EXPECT_FALSE(local.ReprojectPoint(merc, p));
    EXPECT_EQ(p, start);
}

TEST(SystemCoordinates, AffineCorrectionWithOffsets)
{
    // The uncorrected twin supplies the raw projected coordinates from which the expected result
    // is worked out by hand.
    TSystemCoord plain = Projected(UTM37);
    TSystemCoord sc = Projected(UTM37);
    sc.UseAffine = true;
    // The offsets are added before the matrix and take out most of the easting and northing, so
    // the matrix works on small numbers. The determinant is 0.5 * 0.5 + 0.25 * 0.25 = 0.3125, so
    // the correction can be undone.
    sc.SetAffineParams(QStringLiteral(R"({"M11":0.5,"M12":0.25,"M21":-0.25,"M22":0.5,"dX":100,"dY":-200,"XOffset":-400000,"YOffset":-6100000})"));
    const TRealPoint raw = plain.ToXY(37.6173, 55.7558);   // (x, -y)
    // The correction works with Y pointing up, so the schematic Y is negated before the offset is
    // added and the result is negated again at the end.
    const double x = raw.X - 400000, y = -raw.Y - 6100000;
    const TRealPoint p = sc.ToXY(37.6173, 55.7558);
    // The matrix multiplies a row vector: X takes M11 and M21, Y takes M12 and M22. Swapping M12
    // and M21 would turn the plane the other way.
    EXPECT_NEAR(p.X, 0.5 * x - 0.25 * y + 100, 1e-6);
    EXPECT_NEAR(p.Y, -(0.25 * x + 0.5 * y - 200), 1e-6);
    const RLatLon back = sc.ToLatLon(p.X, p.Y);
    EXPECT_NEAR(back.lon, 37.6173, 1e-10);
    EXPECT_NEAR(back.lat, 55.7558, 1e-10);
    EXPECT_NEAR(sc.XOffset, -400000, 0);
    // The field is spelled YOffSet, while the JSON key is YOffset.
    EXPECT_NEAR(sc.YOffSet, -6100000, 0);

    // an empty text leaves the correction as it was
    const TXForm before = sc.Affine.GetTransform();
    sc.SetAffineParams(QString());
    EXPECT_EQ(sc.Affine.GetTransform(), before);
    // missing keys read as 0: the singular matrix is replaced by the identity, conversions stay invertible
    sc.SetAffineParams(QStringLiteral("{}"));
    EXPECT_EQ(sc.Affine.GetTransform(), TXForm());
    // Unlike the empty text, an empty object is a full set of parameters, so the offsets set
    // earlier are cleared too.
    EXPECT_EQ(sc.XOffset, 0);
    const RLatLon ll = sc.ToLatLon(sc.ToXY(37.6, 55.7).X, sc.ToXY(37.6, 55.7).Y);
    EXPECT_NEAR(ll.lat, 55.7, 1e-8);
    // the JSON written back reads the same
    sc.SetAffineParams(QStringLiteral(R"({"M11":2,"M22":2,"dX":5,"XOffset":1.5})"));
    TSystemCoord copy = Projected(UTM37);
    // Compares the stored parameters only; the copy's UseAffine is not switched on here.
    copy.SetAffineParams(sc.AffineParamsJson());
    EXPECT_EQ(copy.Affine.GetTransform(), sc.Affine.GetTransform());
    EXPECT_EQ(copy.XOffset, 1.5);
}

TEST(SystemCoordinates, RecordsAndCopies)
{
    TSystemCoord sc(0, QStringLiteral("Локальная"), QString(), 0, 1);
    // The correction is set up before the record is loaded, so the checks below can show that
    // loading clears it.
    sc.UseAffine = true;
    sc.SetAffineParams(QStringLiteral(R"({"M11":3,"M22":3})"));
    TSCRecord r;
    r.Id = 5;
    r.Caption = QStringLiteral("UTM");
    r.Koef = 0;
    r.Proj = UTM37;
    r.EPSG = 32637;
    sc.SetByRecord(r);
    EXPECT_EQ(sc.Id, 5);
    EXPECT_FALSE(sc.UseAffine);
    EXPECT_EQ(sc.Affine.GetTransform(), TXForm());   // nothing carried over from the previous system
    EXPECT_TRUE(sc.HasValidProjection());
    // The record's 0 is kept as it came. Koef() is what replaces values of 0 or below with 1 for
    // measuring.
    EXPECT_EQ(sc.RawKoef(), 0);

    TSystemCoord copy(0, QString(), QString(), 0, 1);
    copy.UpdateFromSC(sc);
    EXPECT_EQ(copy.Id, 5);
    EXPECT_EQ(copy.Caption, QStringLiteral("UTM"));
    EXPECT_EQ(copy.RawKoef(), 1);   // taken as Koef: never <= 0
    EXPECT_EQ(copy.EPSG, 32637);
    EXPECT_TRUE(copy.HasValidProjection());
    // Both systems hold the same definition and no correction, so the results must match exactly.
    EXPECT_EQ(copy.ToXY(37, 55), sc.ToXY(37, 55));
}

TEST(SystemCoordinates, LengthsOnTheSphere)
{
    const TSystemCoord sc = Projected(UTM37);
    const TRealPoint o = sc.ToXY(37.6, 55.7);
    // Distance takes an origin and points relative to it, so every vertex has the origin
    // subtracted; o itself becomes {0, 0}.
    const TRealPoint a = sc.ToXY(37.61, 55.71).Sub(o);
    const TRealPoint b = sc.ToXY(37.63, 55.70).Sub(o);
    // The same sphere that the system measures on, which makes the lengths comparable although the
    // vertices lie in the UTM plane.
    const TDistanceCalculatorByVincentyAlgorithm calc(SCEarthRadius, SCEarthRadius);
    double b1, b2;
    // Takes latitude first, the reverse of ToXY.
    auto geo = [&](double la1, double lo1, double la2, double lo2) { return calc.ComputeDistance(la1, lo1, la2, lo2, b1, b2); };
    EXPECT_NEAR(sc.Distance(o, {0, 0}, a), geo(55.7, 37.6, 55.71, 37.61), 1e-4);
    const double ab = geo(55.71, 37.61, 55.70, 37.63), oa = geo(55.7, 37.6, 55.71, 37.61), ob = geo(55.7, 37.6, 55.70, 37.63);
    EXPECT_NEAR(sc.Distance(o, {{0, 0}, a, b}, false), oa + ab, 1e-3);
    EXPECT_NEAR(sc.Distance(o, {{0, 0}, a, b}, true), oa + ab + ob, 1e-3);
    EXPECT_NEAR(sc.Distance(o, {{0, 0}, a}, true), oa, 1e-4);   // two vertices: no closing segment
    EXPECT_EQ(sc.Distance(o, TRealPointsArr{}, true), 0);
    // one vertex without a position spoils the whole length
    EXPECT_EQ(sc.Distance(o, {{0, 0}, a, {NAN, 0}}, false), 0);
}

TEST(SystemCoordinates, AreasOnTheSphere)
{
    const TSystemCoord sc = Projected(Mercator);
    // one degree square at the equator: R^2 * dlon * (sin lat2 - sin lat1)
    const double rad = std::numbers::pi / 180;
    // The general formula with latitudes 0 and 1: the difference in longitude is rad and the sine
    // of the lower latitude is 0.
    const double cell = SCEarthRadius * SCEarthRadius * rad * std::sin(rad);
    const TRealPoint o = sc.ToXY(10, 0);
    TRealPointsArr ring;
    for (auto [lon, lat] : {std::pair{10.0, 0.0}, {11.0, 0.0}, {11.0, 1.0}, {10.0, 1.0}})
        ring.push_back(sc.ToXY(lon, lat).Sub(o));
    EXPECT_NEAR(sc.Area(o, ring), cell, cell * 1e-9);
    TRealPointsArr closed = ring;
    closed.push_back(ring.front());
    EXPECT_DOUBLE_EQ(sc.Area(o, closed), sc.Area(o, ring));
    EXPECT_EQ(closed.size(), 5u);   // the caller's array is not changed
    // The direction of the ring does not show in the result: the area is positive either way.
    TRealPointsArr reversed(ring.rbegin(), ring.rend());
    EXPECT_NEAR(sc.Area(o, reversed), cell, cell * 1e-9);
    // Fewer than three vertices bound no area.
    EXPECT_EQ(sc.Area(o, {ring[0], ring[1]}), 0);
}

TEST(SystemCoordinates, PolygonAreaCalculator)
{
    const TPolygonAreaCalculator calc(SCEarthRadius, SCEarthRadius);
    const double rad = std::numbers::pi / 180;
    const double R2 = SCEarthRadius * SCEarthRadius;
    // straddling the 180th meridian: the same as its shifted copy
    const TRealPointsArr across{{179.5, 10}, {-179.5, 10}, {-179.5, 11}, {179.5, 11}};
    const TRealPointsArr shifted{{9.5, 10}, {10.5, 10}, {10.5, 11}, {9.5, 11}};
    EXPECT_NEAR(calc.EllipsoidPolygonArea(across), calc.EllipsoidPolygonArea(shifted), 1e-3);
    EXPECT_NEAR(calc.EllipsoidPolygonArea(shifted), R2 * rad * (std::sin(11 * rad) - std::sin(10 * rad)), 1e-3);
    // a ring around most of the globe gives the smaller region it bounds
    const TRealPointsArr band{{0, -80}, {90, -80}, {180, -80}, {270, -80}};
    // The cap beyond 80 degrees: 1 - sin 80 is about 0.0152, so the area is about 0.095 of R
    // squared.
    const double cap = 2 * std::numbers::pi * R2 * (1 - std::sin(80 * rad));
    EXPECT_NEAR(calc.EllipsoidPolygonArea(band), cap, cap * 1e-9);
    // planar: a unit square from any vertex in either direction
    const TRealPointsArr sq{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t start = 0; start < 4; ++start)
        for (bool rev : {false, true}) {
            TRealPointsArr p;
            // Backwards, 4 - i keeps the unsigned index from going below zero: start 1 visits 1,
            // 0, 3, 2.
            for (size_t i = 0; i < 4; ++i)
                p.push_back(sq[(start + (rev ? 4 - i : i)) % 4]);
            EXPECT_DOUBLE_EQ(TPolygonAreaCalculator::PlanarPolygonArea(p), 1);
        }
    // an ellipsoid: area of a cell close to the sphere's but smaller
    const TPolygonAreaCalculator wgs(6378137, 6356752.314245179);
    EXPECT_LT(wgs.EllipsoidPolygonArea(shifted), calc.EllipsoidPolygonArea(shifted));
    EXPECT_GT(wgs.EllipsoidPolygonArea(shifted), 0.99 * calc.EllipsoidPolygonArea(shifted));
}

namespace {
// Records what the graticule paints.
class TRecordingEngine : public QPaintEngine
{
public:
    QStringList texts;
    int lines = 0;
    // QPainter becomes active only if this returns true; otherwise nothing would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Counts segments and not calls, so the total does not depend on how the painting code groups
    // its lines. The integer and floating-point overloads add to the same counter.
    void drawLines(const QLine *, int count) override { lines += count; }
    void drawLines(const QLineF *, int count) override { lines += count; }
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
};
// Each device owns its engine, so a new device starts with empty records and a test can compare
// paintings side by side.
class TRecordingDevice : public QPaintDevice
{
public:
    TRecordingEngine engine;
    // Qt declares this method const but wants a modifiable engine, hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<TRecordingEngine *>(&engine); }
protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            // The square of 4000 pixels is what the painting tests count on: a view offset of 2000
            // puts a point in its middle.
            return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            // Qt divides this value by the same scale, which gives a pixel ratio of 1.
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};
} // namespace

TEST(SystemCoordinates, GraticuleCache)
{
    TSystemCoord sc = Projected(Mercator);
    sc.FillPoints(5);
    const TSystemCoordMesh &m = sc.Mesh();
    EXPECT_EQ(m.Step, 5);
    // Both ends are included: 360 / 5 + 1 = 73 rows, one for each meridian from -180 to 180.
    ASSERT_EQ(m.points.size(), 73u);
    for (const auto &row : m.points) {
        ASSERT_EQ(row.size(), 35u);
        EXPECT_EQ(row.back().P, (TRealPoint{0, 0}));   // the last point stays unused
        EXPECT_EQ(row[33].Lat, 80);
    }
    EXPECT_EQ(m.points[0][0].Lon, -180);
    EXPECT_EQ(m.points[0][0].Lat, -85);
    EXPECT_EQ(m.points[72][0].Lon, 180);
    const TRealPoint p = sc.ToXY(35, 40);
    // Rows go by longitude and columns by latitude: -180 + 43 * 5 = 35 and -85 + 25 * 5 = 40.
    EXPECT_EQ(m.points[43][25].P, p);
    sc.FillPoints(7);
    // With a step that does not divide the range, the sizes fit the multiples of 7: 51 values from
    // -175 to 175 and 25 from -84 to 84.
    EXPECT_EQ(sc.Mesh().points.size(), 51u);
    EXPECT_EQ(sc.Mesh().points[0].size(), 25u);
    EXPECT_EQ(sc.Mesh().points[0].back().Lat, 84);
    sc.FillPoints(0);
    EXPECT_EQ(sc.Mesh().Step, 0);
    EXPECT_TRUE(sc.Mesh().points.empty());
    // reloading the system empties the cache
    sc.FillPoints(10);
    sc.UpdateFromSC(Projected(UTM37));
    // The cached points are plane coordinates of the old definition and would be wrong under the
    // new one.
    EXPECT_EQ(sc.Mesh().Step, 0);
}

TEST(SystemCoordinates, GraticulePaintingWithLabels)
{
    TSystemCoord sc = Projected(Mercator);
    TDegreeMeshSettings set;
    set.DegreeMeshStep = 30;
    set.IsDegreeMeshLab = true;
    // The settings are captured by reference, so changing set later takes effect at the next
    // painting. The service is global, and it has to be cleared before set goes out of scope.
    SystemCoordServices.MeshSettings = [&set] { return set; };
    TRecordingDevice dev;
    {
        // The inner block ends the painter before the device's records are read.
        QPainter painter(&dev);
        // Plane coordinates are multiplied by the scale and the view offset is subtracted. The
        // Mercator world reaches about 20,037,508 m each way, or 200 pixels at 1e-5, so all of its
        // width fits between 1800 and 2200.
        sc.PaintLonLatMesh({&painter, 1e-5, {-2000, -2000}});
    }
    EXPECT_EQ(sc.Mesh().Step, 30);
    EXPECT_GT(dev.engine.lines, 0);
    EXPECT_TRUE(dev.engine.texts.contains(QStringLiteral("Lon:-180,Lat:-60")));   // a point of the first meridian row
    EXPECT_TRUE(dev.engine.texts.contains(QStringLiteral("Lon:30,Lat:60")));
    EXPECT_EQ(QSet<QString>(dev.engine.texts.begin(), dev.engine.texts.end()).size(), dev.engine.texts.size())
        << "every point is labelled once";
    // Zoomed in around 30E 60N: what lies far off the device is neither drawn nor labelled.
    TRealPoint at;
    // The point is taken from the cache that the first painting filled, so the view below centres
    // on exactly what is drawn.
    for (const auto &row : sc.Mesh().points)
        for (const TSystemCoordMeshPoint &mp : row)
            if (mp.Lon == 30 && mp.Lat == 60)
                at = mp.P;
    TRecordingDevice near;
    {
        QPainter painter(&near);
        // The view puts the point at (2000, 2000). Thirty degrees of longitude are about 3,340,000
        // m, or 3340 pixels at this scale, so the neighbouring points fall outside the 4000-pixel
        // device and one label remains.
        sc.PaintLonLatMesh({&painter, 1e-3, {at.X * 1e-3 - 2000, at.Y * 1e-3 - 2000}});
    }
    EXPECT_EQ(near.engine.texts, QStringList{QStringLiteral("Lon:30,Lat:60")});
    EXPECT_GT(near.engine.lines, 0);
    EXPECT_LT(near.engine.lines, dev.engine.lines);
    // without labels only lines
    set.IsDegreeMeshLab = false;
    TRecordingDevice dev2;
    {
        QPainter painter(&dev2);
        sc.PaintLonLatMesh({&painter, 1e-5, {-2000, -2000}});
    }
    EXPECT_TRUE(dev2.engine.texts.isEmpty());
    // Switching labels off must not change the grid itself.
    EXPECT_EQ(dev2.engine.lines, dev.engine.lines);
    // a local system draws nothing
    TSystemCoord local(0, QString(), QString(), 0, 1);
    TRecordingDevice dev3;
    {
        QPainter painter(&dev3);
        local.PaintLonLatMesh({&painter, 1, {0, 0}});
    }
    EXPECT_EQ(dev3.engine.lines, 0);
    SystemCoordServices.MeshSettings = nullptr;
}

TEST(SystemCoordinates, ReprojectAllRunsTheStepsAndReportsAFailure)
{
    QStringList calls, messages;
    int repaints = 0;
    // The handlers capture locals of this test by reference, so the global services are reset on
    // the last line, before those locals are gone.
    SystemCoordServices.ShowMessage = [&](const QString &t) { messages << t; };
    SystemCoordServices.UpdateSchemWindows = [&] { ++repaints; };
    // filled in another order than they run
    auto &steps = SystemCoordServices.ReprojectSteps;
    steps.Layers = [&](const TSystemCoord &, TSystemCoord &) { calls << QStringLiteral("layers"); };
    steps.Labels = [&](const TSystemCoord &, TSystemCoord &) { calls << QStringLiteral("labels"); };
    // Recording both ids shows which way round the systems are passed: the old one first, then the
    // new one.
    steps.Elements = [&](const TSystemCoord &o, TSystemCoord &n) { calls << QStringLiteral("objects %1->%2").arg(o.Id).arg(n.Id); };
    TSystemCoord now = Projected(UTM37, 3);
    const TSystemCoord old = Projected(Mercator, 2);
    // Called on the new system with the old one as the argument. The order is elements, labels,
    // layers, whatever order the steps were assigned in.
    now.ReprojectAllFromSC(old);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("objects 2->3"), QStringLiteral("labels"), QStringLiteral("layers")}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(repaints, 1);

    calls.clear();
    // The middle step fails, which shows both sides of a failure: the elements are already
    // converted, and the layers step is not run.
    steps.Labels = [](const TSystemCoord &, TSystemCoord &) { throw std::runtime_error("x"); };
    now.ReprojectAllFromSC(old);
    EXPECT_EQ(calls, QStringList{QStringLiteral("objects 2->3")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка перепроецирования сети! Необходимо перезагрузить комплекс!")});
    // The windows are repainted after a failure too, and the exception does not reach the caller.
    EXPECT_EQ(repaints, 2);
    SystemCoordServices = TSystemCoordServices();
}

TEST(SystemCoordinates, ParallelTasksConvertSafely)
{
    // one context per thread: shared systems converted from many threads at once give the
    // single-threaded answers exactly
    const TSystemCoord systems[] = {Projected(MSK50, 1), Projected(UTM37, 2), Projected(LCC, 3)};
    constexpr int N = 500;
    // Each pass adds 13 numbers: four for each of the three shared systems and one for the system
    // made inside the loop.
    auto run = [&systems](std::vector<double> &out) {
        out.clear();
        for (int i = 0; i < N; ++i) {
            // The points run along a slanted line from 36E 54N to just short of 39E 56N; i = 250
            // gives 37.5 and 55.
            const double lon = 36 + 3.0 * i / N, lat = 54 + 2.0 * i / N;
            for (const TSystemCoord &sc : systems) {
                const TRealPoint p = sc.ToXY(lon, lat);
                const RLatLon ll = sc.ToLatLon(p.X, p.Y);
                out.insert(out.end(), {p.X, p.Y, ll.lat, ll.lon});
            }
            // systems created and dropped inside the task as well
            const TSystemCoord own = Projected(GK7, 9);
            out.push_back(own.ToXY(lon, lat).X);
        }
    };
    std::vector<double> reference;
    // The reference comes from this thread alone, before any other is started.
    run(reference);
    // hardware_concurrency may return 0 when the number is unknown, so at least four threads are
    // used.
    const unsigned nThreads = std::max(4u, std::thread::hardware_concurrency());
    // Sized before the threads start, so each writes to its own element and the outer vector never
    // moves under them.
    std::vector<std::vector<double>> results(nThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes t while the threads are already
    // running.
    for (unsigned t = 0; t < nThreads; ++t)
        threads.emplace_back([&run, &results, t] { run(results[t]); });
    for (auto &th : threads)
        th.join();
    // Equality is exact. Since NaN is not equal to itself, this also requires every conversion to
    // have given a number.
    for (const auto &r : results)
        EXPECT_EQ(r, reference);
}
