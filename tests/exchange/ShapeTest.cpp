// Shapefile sets: the byte layout of the main and index files, the attribute table, damaged
// input, and GDAL as the independent reader and writer.
#include "ExchangeTestKit.h"
#include "exchange/ExchangeIO.h"
#include "exchange/VLShape.h"

#include <QDate>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <shapefil.h>

namespace {

// Fills the two values after X and Y with zero, so parts compared against a Ring are also expected
// to carry zeros there.
TVLShapeCoordPointsArr Ring(std::initializer_list<std::pair<double, double>> XY)
{
    TVLShapeCoordPointsArr r;
    for (const auto &[x, y] : XY)
        r.push_back({x, y, 0, 0});
    return r;
}

// Twice the signed area: negative for a clockwise ring.
double Area2(const TVLShapeCoordPointsArr &R)
{
    double a = 0;
    // The modulo joins the last point back to the first, so an unclosed ring gives the same sum as
    // one that repeats its first point: that repeat only adds a zero term. For (0,0), (0,100),
    // (100,100), (100,0) the terms are 0, -10000, -10000 and 0, so the result is -20000,
    // clockwise. An empty ring skips the loop and gives 0.
    for (size_t i = 0; i < R.size(); ++i)
        a += R[i].X * R[(i + 1) % R.size()].Y - R[(i + 1) % R.size()].X * R[i].Y;
    return a;
}

std::unique_ptr<TVLShapePoint> Point(double X, double Y, int Tip = 1)
{
    // Create hands back an owning pointer to the base type; release() passes that ownership to the
    // new pointer. The cast is unchecked, so Tip must be a type for which Create builds a
    // TVLShapePoint. The tests here pass 1, 11 and 21; for a type such as 31 Create returns null
    // and SetPoint would be called on nothing.
    auto p = std::unique_ptr<TVLShapePoint>(static_cast<TVLShapePoint *>(TVLShapeObject::Create(nullptr, Tip).release()));
    p->SetPoint(X, Y);
    return p;
}

// The format mixes byte orders: the file code, file length, record numbers, content lengths and
// index entries are big-endian, while the version, shape types and everything inside a record are
// little-endian. Neither reader checks bounds, so four bytes must exist from Offset on.
qint32 Big(const QByteArray &B, int Offset)
{
    return qFromBigEndian<qint32>(B.constData() + Offset);
}

qint32 Little(const QByteArray &B, int Offset)
{
    return qFromLittleEndian<qint32>(B.constData() + Offset);
}

void SetLittle(QByteArray &B, int Offset, qint32 V)
{
    // The non-const data() detaches the array first, so another QByteArray that shared these bytes
    // keeps its old content.
    qToLittleEndian(V, B.data() + Offset);
}

void SetBig(QByteArray &B, int Offset, qint32 V)
{
    qToBigEndian(V, B.data() + Offset);
}

// A set of three points with an integer, a text and a float column.
void FillPointSet(TVLShape &S, const QString &Base)
{
    // Only builds the set in memory under the path Base; the caller decides when to Save. The
    // second value of a field is its kind (0 text, 1 integer, 2 float) and the third is the width,
    // which matters for text.
    S.CreateNew(Base, 1);
    S.AddField({QStringLiteral("ID"), 1, 0});
    S.AddField({QStringLiteral("NAME"), 0, 30});
    S.AddField({QStringLiteral("VAL"), 2, 0});
    // The texts carry what is easily lost on the way through a table: Cyrillic, the № sign,
    // quotes, a comma, and an empty string. The coordinates go beyond 180 on purpose, so the set
    // can't pass for degrees.
    const struct
    {
        double x, y;
        int id;
        const char *name;
        double val;
    } rows[] = {{100.5, -200.25, 7, "Котельная №1", 1.5}, {-300, 400, 8, "ТК-\"5\", узел", -0.125}, {50, 60, 9, "", 1e6}};
    for (const auto &r : rows) {
        auto p = Point(r.x, r.y);
        // Values are matched to columns by position, so their order has to follow the AddField
        // calls above.
        p->DBValues = {r.id, QString::fromUtf8(r.name), r.val};
        S.AddObject(std::move(p));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

TEST(VLShapeLayout, TwoPointsGiveTheDocumentedLengthsAndIndex)
{
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 1);
    s.AddObject(Point(1, 2));
    s.AddObject(Point(3, 4));
    QByteArray shp, shx, dbf;
    ASSERT_TRUE(s.SaveToBytes(shp, shx, dbf)) << s.ErrorText().toStdString();
    // Lengths in the format are counted in 16-bit words. The main file has a 100-byte header and
    // two records of 8 + 20 bytes, 156 bytes or 78 words; the index has the same header and two
    // 8-byte entries, 116 bytes or 58 words.
    EXPECT_EQ(shp.size(), 78 * 2);
    EXPECT_EQ(shx.size(), 58 * 2);
    EXPECT_EQ(Big(shp, 0), 9994);
    EXPECT_EQ(Big(shp, 24), 78);
    EXPECT_EQ(Little(shp, 28), 1000);
    EXPECT_EQ(Little(shp, 32), 1);
    EXPECT_EQ(Big(shx, 24), 58);
    // An index entry is the record's offset and content length, both in words. The first record
    // starts at byte 100, word 50; the second comes 4 words of record header and 10 words of
    // content later, at word 64.
    EXPECT_EQ(Big(shx, 100), 50);
    EXPECT_EQ(Big(shx, 104), 10);
    EXPECT_EQ(Big(shx, 108), 64);
    EXPECT_EQ(Big(shx, 112), 10);
    // record numbers from 1
    EXPECT_EQ(Big(shp, 100), 1);
    // The second record header sits at byte 100 + 8 + 20 = 128.
    EXPECT_EQ(Big(shp, 128), 2);
}

TEST(VLShapeLayout, ContentLengthFollowsTheShapeType)
{
    // Ten words are 20 bytes: a 4-byte type and two doubles.
    EXPECT_EQ(Point(0, 0, 1)->GetContentLength(), 10);
    // Fourteen words are 28 bytes: the type and three doubles. Type 11 is therefore counted with
    // X, Y and Z and no measure, which agrees with HasMeasure being false for it below; type 21
    // spends its third double on the measure.
    EXPECT_EQ(Point(0, 0, 11)->GetContentLength(), 14);
    EXPECT_EQ(Point(0, 0, 21)->GetContentLength(), 14);
    EXPECT_TRUE(Point(0, 0, 11)->HasZ);
    EXPECT_FALSE(Point(0, 0, 11)->HasMeasure);
    EXPECT_TRUE(Point(0, 0, 21)->HasMeasure);
    // A null record holds nothing but its 4-byte type.
    EXPECT_EQ(TVLShapeObject::Create(nullptr, 0)->GetContentLength(), 2);
    // An unsupported type gives a null pointer, not a null record, so callers that take the type
    // from outside must check the result.
    EXPECT_EQ(TVLShapeObject::Create(nullptr, 31), nullptr);
}

TEST(VLShapeLayout, ThreeRingsKeepTheirPartIndicesAndReadBack)
{
    // Outer ring clockwise, holes counter-clockwise, in file coordinates.
    const TVLShapeCoordPointsArr outer = Ring({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // The rings have 4, 5 and 6 points, all different, so a mistake in the part starts shows up as
    // a wrong split. They are already in the direction the writer wants, which lets the read-back
    // compare them point for point.
    const TVLShapeCoordPointsArr hole1 = Ring({{10, 10}, {30, 10}, {30, 30}, {20, 35}, {10, 30}});
    const TVLShapeCoordPointsArr hole2 = Ring({{50, 50}, {70, 50}, {80, 60}, {70, 70}, {60, 75}, {50, 70}});
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 5);
    s.AddField({QStringLiteral("ID"), 1, 0});
    auto poly = std::make_unique<TVLShapePartsObject>(nullptr, 5);
    poly->AddPart(outer);
    poly->AddPart({});
    poly->AddPart(hole1);
    poly->AddPart(hole2);
    poly->DBValues = {1};
    EXPECT_EQ(poly->PartsCount(), 3) << "an empty part is ignored";
    s.AddObject(std::move(poly));
    QByteArray shp, shx, dbf;
    ASSERT_TRUE(s.SaveToBytes(shp, shx, dbf));
    // Record content begins at byte 108, after the 100-byte file header and the 8-byte record
    // header. Past the 4-byte type and the 32-byte box come the part count at 36, the point count
    // at 40 and the part starts from 44. The starts are running sums of the ring sizes: 0, 4 and 4
    // + 5 = 9, out of 15 points.
    EXPECT_EQ(Little(shp, 108 + 36), 3);
    EXPECT_EQ(Little(shp, 108 + 40), 15);
    EXPECT_EQ(Little(shp, 108 + 44), 0);
    EXPECT_EQ(Little(shp, 108 + 48), 4);
    EXPECT_EQ(Little(shp, 108 + 52), 9);
    // 44 fixed bytes, 12 of part starts and 240 of points make 296 bytes, or 148 words. The
    // unclosed rings still count 15 points, so saving adds no closing point.
    EXPECT_EQ(Big(shp, 104), (44 + 4 * 3 + 16 * 15) / 2);

    TVLShape r;
    ASSERT_TRUE(r.LoadFromBytes(shp, dbf)) << r.ErrorText().toStdString();
    ASSERT_EQ(r.ObjectsCount(), 1);
    const TVLShapeObject *o = r.GetObject(0);
    ASSERT_EQ(o->PartsCount(), 3);
    EXPECT_EQ(o->GetPart(0), outer);
    EXPECT_EQ(o->GetPart(1), hole1);
    EXPECT_EQ(o->GetPart(2), hole2);
    // Asking for a part past the last one gives an empty array instead of failing.
    EXPECT_TRUE(o->GetPart(3).empty());
    EXPECT_EQ(o->fXMin, 0);
    EXPECT_EQ(o->fYMax, 100);
}

TEST(VLShapeLayout, RingsAreWrittenOuterClockwiseHolesCounterClockwise)
{
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 5);
    // The first two rings are given in the wrong direction, so both have to be reversed on saving.
    // The third lies apart from the first, and its expected sign shows that being outer depends on
    // where a ring lies, not on its being the first part.
    auto poly = std::make_unique<TVLShapePartsObject>(nullptr, 5);
    poly->AddPart(Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));   // counter-clockwise
    poly->AddPart(Ring({{10, 10}, {10, 20}, {20, 20}, {20, 10}}));   // clockwise hole
    poly->AddPart(Ring({{200, 0}, {300, 0}, {300, 100}, {200, 100}})); // a second outer ring
    s.AddObject(std::move(poly));
    QByteArray shp, shx, dbf;
    ASSERT_TRUE(s.SaveToBytes(shp, shx, dbf));
    TVLShape r;
    ASSERT_TRUE(r.LoadFromBytes(shp, dbf));
    const TVLShapeObject *o = r.GetObject(0);
    EXPECT_LT(Area2(o->GetPart(0)), 0);
    EXPECT_GT(Area2(o->GetPart(1)), 0);
    EXPECT_LT(Area2(o->GetPart(2)), 0);
}

TEST(VLShapeLayout, HeaderBoundsLeaveNullRecordsOut)
{
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 1);
    // A null record has no coordinates. Were it counted as a point at zero, XMin and YMin would
    // come out as 0 instead of 500 and 600.
    s.AddObject(TVLShapeObject::Create(nullptr, 0));
    s.AddObject(Point(500, 600));
    s.AddObject(Point(700, 650));
    QByteArray shp, shx, dbf;
    ASSERT_TRUE(s.SaveToBytes(shp, shx, dbf));
    // The header is read after SaveToBytes, so these are the bounds of the set just written.
    EXPECT_EQ(s.Header().XMin, 500);
    EXPECT_EQ(s.Header().YMin, 600);
    EXPECT_EQ(s.Header().XMax, 700);
    EXPECT_EQ(s.Header().YMax, 650);
}

TEST(VLShapeLayout, MultipatchAndUnknownRecordsAreSkippedByTheirLength)
{
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 1);
    s.AddObject(Point(1, 2));
    s.AddObject(Point(3, 4));
    QByteArray shp, shx, dbf;
    ASSERT_TRUE(s.SaveToBytes(shp, shx, dbf));
    // A multipatch record of 20 words between the two points.
    QByteArray patch(8 + 40, '\0');
    SetBig(patch, 0, 2);
    SetBig(patch, 4, 20);
    SetLittle(patch, 8, 31);
    // The first point's record ends at byte 128, so the patch goes exactly between two records.
    // The file length in the header is left at 78 words, and the table keeps its two rows, which
    // match the two points that remain after the skip.
    QByteArray withPatch = shp.left(128) + patch + shp.mid(128);
    TVLShape r;
    ASSERT_TRUE(r.LoadFromBytes(withPatch, dbf)) << r.ErrorText().toStdString();
    ASSERT_EQ(r.ObjectsCount(), 2);
    // X of 3 proves that reading resumed exactly at the second point's header.
    EXPECT_EQ(r.GetObject(1)->GetPart(0).front().X, 3);
}

TEST(VLShapeTable, CutNamesThatCollideGetASuffixAndKeepTheirValues)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("cut"));
    TVLShape s;
    s.CreateNew(base, 1);
    s.AddField({QStringLiteral("ABCDEFGHIJKL"), 1, 0});
    s.AddField({QStringLiteral("ABCDEFGHIJXY"), 0, 10});
    s.AddField({QStringLiteral("abcdefghijZZ"), 2, 0});
    // Names are cut to ten characters, the limit of the table format, and compared without regard
    // to case. The second and third both collide with ABCDEFGHIJ, so each is cut to eight
    // characters to make room for a two-character suffix, keeping its own letter case.
    EXPECT_EQ(s.DBFFieldNames(), (QStringList{"ABCDEFGHIJ", "ABCDEFGH_1", "abcdefgh_2"}));
    auto p = Point(1, 1);
    p->DBValues = {42, QStringLiteral("текст"), 2.5};
    s.AddObject(std::move(p));
    ASSERT_TRUE(s.Save());

    TVLShape r;
    ASSERT_TRUE(r.LoadFromFile(base)) << r.ErrorText().toStdString();
    ASSERT_EQ(r.FieldsCount(), 3);
    EXPECT_EQ(r.GetField(1).Name, QStringLiteral("ABCDEFGH_1"));
    const TVLShapeObject *o = r.GetObject(0);
    // Lookup by name ignores case too, and works with the cut name stored in the table, not the
    // long one passed to AddField. Numbers come back as text; an unknown name gives a null string.
    EXPECT_EQ(o->GetValueByCod(QStringLiteral("abcdefghij")), QStringLiteral("42"));
    EXPECT_EQ(o->GetValueByCod(QStringLiteral("ABCDEFGH_1")), QStringLiteral("текст"));
    EXPECT_EQ(o->GetValueByCod(QStringLiteral("ABCDEFGH_2")), QStringLiteral("2.5"));
    EXPECT_EQ(o->GetValueByCod(QStringLiteral("nothing")), QString());
    // Kinds and the text width are recovered from the table alone, since r was never told about
    // the fields.
    EXPECT_EQ(r.GetField(0).Tip, 1);
    EXPECT_EQ(r.GetField(1).Tip, 0);
    EXPECT_EQ(r.GetField(1).Width, 10);
    EXPECT_EQ(r.GetField(2).Tip, 2);
    // The table says windows-1251 in its code page byte.
    EXPECT_EQ(static_cast<uchar>(ReadBytes(base + ".dbf").at(29)), 0xC9);
}

TEST(VLShapeTable, ValuesRoundTripWithTheirKindsAndNulls)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("pts"));
    TVLShape s;
    FillPointSet(s, base);
    // A record without values gets empty cells, not its neighbour's.
    auto p = Point(1, 1);
    s.AddObject(std::move(p));
    ASSERT_TRUE(s.Save());
    TVLShape r;
    ASSERT_TRUE(r.LoadFromFile(base)) << r.ErrorText().toStdString();
    ASSERT_EQ(r.ObjectsCount(), 4);
    EXPECT_EQ(r.GetObject(0)->DBValues[0], QVariant(7));
    EXPECT_EQ(r.GetObject(0)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Котельная №1"));
    EXPECT_EQ(r.GetObject(1)->GetValueByCod(QStringLiteral("NAME")), QStringLiteral("ТК-\"5\", узел"));
    EXPECT_DOUBLE_EQ(r.GetObject(1)->DBValues[2].toDouble(), -0.125);
    EXPECT_DOUBLE_EQ(r.GetObject(2)->DBValues[2].toDouble(), 1e6);
    // The fourth record had no values at all, and its integer cell reads back as missing rather
    // than as 0 or the 9 of the row before.
    EXPECT_EQ(r.GetObject(3)->GetValueByCod(QStringLiteral("ID")), QString());
    // Two of the three points, (100.5, -200.25) and (-300, 400), lie outside the range of degrees.
    EXPECT_FALSE(r.IsGeografic());
    EXPECT_EQ(r.GetObject(1)->GetPart(0).front().X, -300);
}

TEST(VLShapeTable, GeographicOnlyWhileEveryPointIsWithinDegrees)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("geo"));
    TVLShape s;
    s.CreateNew(base, 1);
    s.AddField({QStringLiteral("ID"), 1, 0});
    s.AddObject(Point(37.6, 55.7));
    s.AddObject(Point(-179.5, -89));
    ASSERT_TRUE(s.Save());
    TVLShape r;
    ASSERT_TRUE(r.LoadFromFile(base));
    EXPECT_TRUE(r.IsGeografic());
    // One degree past the limit in a single point is enough to turn the answer for the whole set.
    s.AddObject(Point(181, 0));
    ASSERT_TRUE(s.Save());
    // The same object loads the second version, so a load has to replace the earlier records and
    // the earlier geographic answer.
    ASSERT_TRUE(r.LoadFromFile(base));
    EXPECT_FALSE(r.IsGeografic());
}

// A projection file beside the set says what the coordinates are, whatever their bounds.
TEST(VLShapeTable, AProjectionFileWinsOverTheBoundsGuess)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("prj"));
    TVLShape s;
    s.CreateNew(base, 1);
    s.AddField({QStringLiteral("ID"), 1, 0});
    s.AddObject(Point(37.6, 55.7));
    ASSERT_TRUE(s.Save());
    // The point (37.6, 55.7) looks like degrees, so the guess alone says true. Only the PROJCS
    // case contradicts it, and it also has GEOGCS nested inside, which means the outermost keyword
    // must decide. Leading blanks are allowed, and a text with neither keyword falls back to the
    // guess with nothing stated.
    const struct
    {
        const char *prj;   // none: no file
        bool geo, stated;
    } cases[] = {
        {nullptr, true, false},
        {"PROJCS[\"Pulkovo 1942 / Gauss-Kruger zone 7\",GEOGCS[\"Pulkovo 1942\"]]", false, true},
        {"  GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]", true, true},
        {"что-то другое", true, false},
    };
    for (const auto &c : cases) {
        // Each case starts without the file the previous one left; otherwise a case that expects
        // no file would read an old one.
        QFile::remove(base + ".prj");
        if (c.prj) {
            // The file lives only in this block, so its destructor closes and flushes it before
            // LoadFromFile looks at the disk.
            QFile f(base + ".prj");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.prj);
        }
        TVLShape r;
        ASSERT_TRUE(r.LoadFromFile(base));
        EXPECT_EQ(r.IsGeografic(), c.geo) << (c.prj ? c.prj : "-");
        EXPECT_EQ(r.GeoStated(), c.stated) << (c.prj ? c.prj : "-");
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged input

namespace {

// One row of the table of damages. Apply is a plain function pointer, so the lambdas in the table
// can't capture; Message is UTF-8 and is searched for within the error text, so it may be a
// fragment.
struct TDamage
{
    const char *Name;
    // Changes the bytes of a valid set: three points, then one polyline record from byte 184.
    void (*Apply)(QByteArray &Shp, QByteArray &Dbf);
    const char *Message; // part of the error text
};

// Three polylines of two parts each, with 2 and 3 points. Each record takes 8 + 44 + 8 + 80 = 140
// bytes, so the second begins at byte 240. Several parts are needed for the damages that touch the
// part starts.
void ValidSet(QByteArray &Shp, QByteArray &Dbf)
{
    TVLShape s;
    s.CreateNew(QStringLiteral("x"), 3);
    s.AddField({QStringLiteral("ID"), 1, 0});
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_unique<TVLShapePartsObject>(nullptr, 3);
        l->AddPart(Ring({{0, 0}, {10, double(i)}}));
        l->AddPart(Ring({{20, 20}, {30, 30}, {40, 40}}));
        l->DBValues = {i};
        s.AddObject(std::move(l));
    }
    QByteArray shx;
    // A failed ASSERT leaves only this helper, not the calling test; the test then stops at its
    // own check that the set loads.
    ASSERT_TRUE(s.SaveToBytes(Shp, shx, Dbf));
}

// Offsets in the first record (header at 100, content at 108).
constexpr int kParts = 108 + 36;
constexpr int kPoints = 108 + 40;
// The second entry of the part starts, 2 in the valid set; the first entry is four bytes earlier
// and must be 0.
constexpr int kStart1 = 108 + 48;

// Each row breaks one thing, and its message tells which check has to catch it. The big numbers
// are chosen for arithmetic: 0x40000000 parts of 4 bytes make exactly 2^32, which wraps to 0 in 32
// bits, and 0x3FFFFFFF words nearly fill a signed 32-bit byte count before any offset is added.
// Such sizes have to be compared without wrapping. A part start of 9 fails because a record has
// only five points.
const TDamage Damages[] = {
    {"TruncatedHeader", [](QByteArray &s, QByteArray &) { s.truncate(60); }, "заголовок короче 100 байт"},
    {"NotAShapefile", [](QByteArray &s, QByteArray &) { SetBig(s, 0, 1234); }, "не является файлом SHP"},
    {"LyingContentLength", [](QByteArray &s, QByteArray &) { SetBig(s, 104, 0x3FFFFFFF); }, "выходит за конец файла"},
    {"NegativeContentLength", [](QByteArray &s, QByteArray &) { SetBig(s, 104, -8); }, "выходит за конец файла"},
    {"AbsurdPointCount", [](QByteArray &s, QByteArray &) { SetLittle(s, kPoints, 0x7FFFFFFF); }, "неверное число частей"},
    {"AbsurdPartCount", [](QByteArray &s, QByteArray &) { SetLittle(s, kParts, 0x40000000); }, "неверное число частей"},
    {"NegativePointCount", [](QByteArray &s, QByteArray &) { SetLittle(s, kPoints, -1); }, "неверное число частей"},
    {"PartIndexOutOfOrder", [](QByteArray &s, QByteArray &) { SetLittle(s, kStart1, -1); }, "нарушен порядок частей"},
    {"PartIndexPastThePoints", [](QByteArray &s, QByteArray &) { SetLittle(s, kStart1, 9); }, "нарушен порядок частей"},
    {"FirstPartNotAtZero", [](QByteArray &s, QByteArray &) { SetLittle(s, kStart1 - 4, 1); }, "нарушен порядок частей"},
    {"CutRecordHeader", [](QByteArray &s, QByteArray &) { s.append("\0\0\0", 3); }, "обрывается в заголовке"},
    {"CutLastRecord", [](QByteArray &s, QByteArray &) { s.chop(10); }, "выходит за конец файла"},
    {"TableWithFewerRows",
     [](QByteArray &, QByteArray &d) {
         // header row count 2 instead of 3, and the third row gone
         qToLittleEndian<quint32>(2, d.data() + 4);
         // Bytes 10 and 11 of the table header hold the row length. Cutting one row plus the end
         // mark leaves a table that agrees with its own count of 2, so only the comparison with
         // the three shape records can refuse it.
         const int recLen = qFromLittleEndian<quint16>(d.constData() + 10);
         d.chop(recLen + 1);
     },
     "2 строк, а в файле SHP 3 записей"},
    {"TableCutShort", [](QByteArray &, QByteArray &d) { d.chop(20); }, "строк меньше, чем указано"},
    {"TableHeaderOnly", [](QByteArray &, QByteArray &d) { d.truncate(20); }, "заголовок неполон"},
    {"TableFieldWiderThanRow", [](QByteArray &, QByteArray &d) { d[32 + 16] = char(200); }, "столбцы длиннее строки"},
};

// Carries the parameter only. There is no shared state: each test builds its own bytes, so one
// damage can't leak into the next.
class VLShapeDamaged : public ::testing::TestWithParam<TDamage>
{
};

} // namespace

TEST_P(VLShapeDamaged, IsRefusedWithItsMessage)
{
    QByteArray shp, dbf;
    ValidSet(shp, dbf);
    TVLShape ok;
    // The untouched bytes must load first; otherwise a refusal below could come from a bad
    // starting set and not from the damage.
    ASSERT_TRUE(ok.LoadFromBytes(shp, dbf)) << ok.ErrorText().toStdString();
    GetParam().Apply(shp, dbf);
    TVLShape s;
    EXPECT_FALSE(s.LoadFromBytes(shp, dbf));
    EXPECT_TRUE(s.ErrorText().contains(QString::fromUtf8(GetParam().Message))) << s.ErrorText().toStdString();
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, VLShapeDamaged, ::testing::ValuesIn(Damages),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(VLShapeFiles, MissingMembersOfTheSetAreNamed)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("set"));
    TVLShape s;
    FillPointSet(s, base);
    ASSERT_TRUE(s.Save());
    // One file is taken away at a time and put back at the end of the pass, so the error must name
    // exactly that one. The index is required here as well, although LoadFromBytes does without
    // it.
    for (const char *ext : {".shx", ".dbf", ".shp"}) {
        const QString victim = base + QLatin1String(ext);
        const QByteArray keep = ReadBytes(victim);
        QFile::remove(victim);
        TVLShape r;
        EXPECT_FALSE(r.LoadFromFile(base)) << ext;
        EXPECT_TRUE(r.ErrorText().contains(QStringLiteral("не найден"))) << r.ErrorText().toStdString();
        EXPECT_TRUE(r.ErrorText().contains(QStringLiteral("set") + QLatin1String(ext))) << r.ErrorText().toStdString();
        WriteBytes(victim, keep);
    }
    // Loading the restored set shows that the refusals came from the missing files alone.
    TVLShape r;
    EXPECT_TRUE(r.LoadFromFile(base));
}

TEST(VLShapeFiles, UpperCaseExtensionsAreFound)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("up"));
    TVLShape s;
    FillPointSet(s, base);
    ASSERT_TRUE(s.Save());
    // On a case-sensitive file system no lower-case name is left after this, so the load succeeds
    // only by looking for the other spelling.
    for (const char *ext : {".shp", ".shx", ".dbf"})
        QFile::rename(base + QLatin1String(ext), base + QString::fromLatin1(ext).toUpper());
    TVLShape r;
    EXPECT_TRUE(r.LoadFromFile(base)) << r.ErrorText().toStdString();
    EXPECT_EQ(r.ObjectsCount(), 3);
}

TEST(VLShapeFiles, AFailedSaveWritesNothingAndSaysSo)
{
    QTemporaryDir dir;
    // The folder "missing" is never created, so no file of the set can be opened for writing.
    const QString base = dir.filePath(QStringLiteral("missing/set"));
    TVLShape s;
    FillPointSet(s, base);
    // Must exist before Save is called, because it collects the messages shown to the user.
    // Comparing the whole list also checks that exactly one box appears, not one per file.
    TUserTalk boxes;
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("Ошибка создания SHP файла - %1!").arg(base)});
    // Hidden entries are listed too, so a temporary file left behind would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // The path is just as impossible as before, so success here means that nothing was attempted
    // on disk.
    TVLShape empty;
    empty.CreateNew(base, 1);
    EXPECT_TRUE(empty.Save()) << "no records: nothing to write";
}

TEST(VLShapeFiles, SideFilesReplaceAllTargetsOrNone)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.shp"));
    const QString b = dir.filePath(QStringLiteral("a.shx"));
    WriteBytes(a, "old a");
    WriteBytes(b, "old b");
    {
        // The third Add fails because its folder does not exist, when two new contents are already
        // prepared. Leaving the block without Commit must drop those and keep the old files.
        TSideFiles files;
        EXPECT_TRUE(files.Add(a, "new a"));
        EXPECT_TRUE(files.Add(b, "new b"));
        EXPECT_FALSE(files.Add(dir.filePath(QStringLiteral("no/such/a.dbf")), "new c"));
    }
    EXPECT_EQ(ReadBytes(a), "old a");
    EXPECT_EQ(ReadBytes(b), "old b");
    // Two files, hidden ones included: the targets themselves and no temporary remains. The same
    // count is checked after the successful Commit.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    {
        TSideFiles files;
        EXPECT_TRUE(files.Add(a, "new a"));
        EXPECT_TRUE(files.Add(b, "new b"));
        EXPECT_TRUE(files.Commit()) << files.ErrorText().toStdString();
    }
    EXPECT_EQ(ReadBytes(a), "new a");
    EXPECT_EQ(ReadBytes(b), "new b");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// ---------------------------------------------------------------------------------------------
// GDAL

namespace {

// "Extent: (x1, y1) - (x2, y2)" of ogrinfo.
std::vector<double> ExtentOf(const QString &Info)
{
    // The number pattern admits signs and exponents, since large coordinates may be printed that
    // way. If the line is not found the result is empty, so callers check for four values before
    // indexing.
    const QRegularExpression re(QStringLiteral("Extent: \\(([-0-9.e+]+), ([-0-9.e+]+)\\) - \\(([-0-9.e+]+), ([-0-9.e+]+)\\)"));
    const auto m = re.match(Info);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

} // namespace

TEST(VLShapeGdal, OurSetsOpenInGdalWithTheirHeaderFieldsAndCyrillicValues)
{
    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    // A Cyrillic file name puts the encoding of the path to the test along with the values.
    const QString pts = dir.filePath(QStringLiteral("Точки"));
    TVLShape s;
    FillPointSet(s, pts);
    ASSERT_TRUE(s.Save());

    const QString so = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-so"), pts + ".shp"});
    EXPECT_TRUE(so.contains(QStringLiteral("Geometry: Point"))) << so.toStdString();
    EXPECT_TRUE(so.contains(QStringLiteral("Feature Count: 3")));
    const std::vector<double> ext = ExtentOf(so);
    ASSERT_EQ(ext.size(), 4u) << so.toStdString();
    EXPECT_NEAR(ext[0], s.Header().XMin, 1e-6);
    EXPECT_NEAR(ext[1], s.Header().YMin, 1e-6);
    EXPECT_NEAR(ext[2], s.Header().XMax, 1e-6);
    EXPECT_NEAR(ext[3], s.Header().YMax, 1e-6);
    // GDAL picks Integer or Integer64 by the column width, so both are accepted; what matters is
    // the width of 11 with no decimals.
    EXPECT_TRUE(so.contains(QRegularExpression(QStringLiteral("ID: Integer(64)? \\(11\\.0\\)")))) << so.toStdString();
    EXPECT_TRUE(so.contains(QStringLiteral("NAME: String (30.0)")));
    EXPECT_TRUE(so.contains(QStringLiteral("VAL: Real (24.10)")));

    const QString all = Gdal("ogrinfo", {QStringLiteral("-al"), pts + ".shp"});
    EXPECT_TRUE(all.contains(QStringLiteral("NAME (String) = Котельная №1"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("NAME (String) = ТК-\"5\", узел")));
    EXPECT_TRUE(all.contains(QStringLiteral("VAL (Real) = -0.125")));
    EXPECT_TRUE(all.contains(QStringLiteral("POINT (100.5 -200.25)")));

    // Polygons with a hole and polylines of two parts.
    const QString pol = dir.filePath(QStringLiteral("pol"));
    TVLShape p;
    p.CreateNew(pol, 5);
    p.AddField({QStringLiteral("ID"), 1, 0});
    auto poly = std::make_unique<TVLShapePartsObject>(nullptr, 5);
    // Both rings are closed and counter-clockwise. The outer one has to be turned and the hole
    // left alone, which is what the expected text below shows: 0 100 now follows 0 0, while the
    // hole still runs 10 10, 20 10.
    poly->AddPart(Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    poly->AddPart(Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}));
    poly->DBValues = {1};
    p.AddObject(std::move(poly));
    ASSERT_TRUE(p.Save());
    const QString polInfo = Gdal("ogrinfo", {QStringLiteral("-al"), pol + ".shp"});
    EXPECT_TRUE(polInfo.contains(QStringLiteral("Geometry: Polygon")));
    EXPECT_TRUE(polInfo.contains(QStringLiteral("POLYGON ((0 0,0 100,100 100,100 0,0 0),(10 10,20 10,20 20,10 20,10 10))")))
        << polInfo.toStdString();

    const QString lin = dir.filePath(QStringLiteral("lin"));
    TVLShape l;
    l.CreateNew(lin, 3);
    l.AddField({QStringLiteral("ID"), 1, 0});
    auto line = std::make_unique<TVLShapePartsObject>(nullptr, 3);
    // Lines have no inside or outside, so both parts must keep the order in which their points
    // were given.
    line->AddPart(Ring({{0, 0}, {1, 1}}));
    line->AddPart(Ring({{5, 5}, {6, 7}, {8, 9}}));
    line->DBValues = {1};
    l.AddObject(std::move(line));
    ASSERT_TRUE(l.Save());
    const QString linInfo = Gdal("ogrinfo", {QStringLiteral("-al"), lin + ".shp"});
    EXPECT_TRUE(linInfo.contains(QStringLiteral("MULTILINESTRING ((0 0,1 1),(5 5,6 7,8 9))"))) << linInfo.toStdString();
}

TEST(VLShapeGdal, SetsWrittenByGdalReadThroughOurs)
{
    if (!HasTool("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    QTemporaryDir dir;
    struct TCase
    {
        const char *Name;
        const char *Rows; // CSV rows after the header "WKT,name,num"
        int ShapeType;
        // Records expected after loading. The points case counts 3 because the row with empty
        // geometry still takes a record, which keeps shapes and table rows in step.
        int Count;
    } cases[] = {
        {"points", "\"POINT (10 20)\",Котельная,1\n\"\",Без геометрии,2\n\"POINT (30 -40)\",\"a,b\",3\n", 1, 3},
        {"points3d", "\"POINT Z (1 2 3)\",Высота,1\n", 11, 1},
        {"pointszm", "\"POINT ZM (1 2 3 4)\",Мера,1\n\"POINT ZM (5 6 7 8)\",Мера2,2\n", 11, 2},
        {"multipoints", "\"MULTIPOINT ((1 1),(2 2),(3 3))\",Мульти,1\n", 8, 1},
        {"lines", "\"MULTILINESTRING ((0 0,10 10),(20 20,30 30,40 40))\",Линия,1\n", 3, 1},
        {"polygons", "\"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))\",Дырка,1\n", 5, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString csv = dir.filePath(QString::fromLatin1(c.Name) + ".csv");
        WriteBytes(csv, QByteArray("WKT,name,num\n") + c.Rows);
        const QString shp = dir.filePath(QString::fromLatin1(c.Name) + ".shp");
        // KEEP_GEOM_COLUMNS=NO keeps the geometry text from becoming a table column of its own,
        // and the layer option makes GDAL write the table in windows-1251.
        Gdal("ogr2ogr", {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), shp, csv, QStringLiteral("-oo"),
                         QStringLiteral("GEOM_POSSIBLE_NAMES=WKT"), QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO"),
                         QStringLiteral("-lco"), QStringLiteral("ENCODING=CP1251")});
        TVLShape r;
        ASSERT_TRUE(r.LoadFromFile(dir.filePath(QString::fromLatin1(c.Name)))) << r.ErrorText().toStdString();
        EXPECT_EQ(r.ShapeType(), c.ShapeType);
        ASSERT_EQ(r.ObjectsCount(), c.Count);
        // The CSV header says "num", so this also relies on the lookup ignoring case.
        EXPECT_EQ(r.GetObject(0)->GetValueByCod(QStringLiteral("NUM")), QStringLiteral("1"));
    }
    // From here on the sets written by the loop are opened again for their details; the temporary
    // folder lives until the test ends.
    TVLShape pts;
    ASSERT_TRUE(pts.LoadFromFile(dir.filePath(QStringLiteral("points"))));
    EXPECT_EQ(pts.GetObject(0)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Котельная"));
    EXPECT_EQ(pts.GetObject(1)->ShapeType(), 0) << "a feature without geometry is a null record";
    EXPECT_EQ(pts.GetObject(1)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Без геометрии"));
    EXPECT_EQ(pts.GetObject(2)->GetValueByCod(QStringLiteral("name")), QStringLiteral("a,b"));
    EXPECT_EQ(pts.GetObject(2)->GetPart(0), Ring({{30, -40}}));
    // Both real points, (10, 20) and (30, -40), are within degrees, and the null record between
    // them does not spoil the answer.
    EXPECT_TRUE(pts.IsGeografic());

    TVLShape zm;
    ASSERT_TRUE(zm.LoadFromFile(dir.filePath(QStringLiteral("pointszm"))));
    EXPECT_EQ(zm.GetObject(1)->GetPart(0), (TVLShapeCoordPointsArr{{5, 6, 7, 0}})) << "the M value after Z is passed over";
    TVLShape z;
    ASSERT_TRUE(z.LoadFromFile(dir.filePath(QStringLiteral("points3d"))));
    EXPECT_EQ(z.GetObject(0)->GetPart(0), (TVLShapeCoordPointsArr{{1, 2, 3, 0}}));

    TVLShape mp;
    ASSERT_TRUE(mp.LoadFromFile(dir.filePath(QStringLiteral("multipoints"))));
    // A multipoint gives all its points as a single part.
    EXPECT_EQ(mp.GetObject(0)->GetPart(0).size(), 3u);

    TVLShape lines;
    ASSERT_TRUE(lines.LoadFromFile(dir.filePath(QStringLiteral("lines"))));
    ASSERT_EQ(lines.GetObject(0)->PartsCount(), 2);
    EXPECT_EQ(lines.GetObject(0)->GetPart(1), Ring({{20, 20}, {30, 30}, {40, 40}}));
    EXPECT_EQ(lines.GetObject(0)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Линия"));

    TVLShape pol;
    ASSERT_TRUE(pol.LoadFromFile(dir.filePath(QStringLiteral("polygons"))));
    ASSERT_EQ(pol.GetObject(0)->PartsCount(), 2);
    // Five points for a square: the closing point is kept on reading.
    EXPECT_EQ(pol.GetObject(0)->GetPart(0).size(), 5u);
    EXPECT_LT(Area2(pol.GetObject(0)->GetPart(0)), 0) << "GDAL writes outer rings clockwise";
    EXPECT_GT(Area2(pol.GetObject(0)->GetPart(1)), 0);
}

// The rows are filled in place; shapelib writing the same values through its own calls is the
// reference, byte for byte: blanks around values, "*" for a missing number, cut texts.
TEST(VLShapeTable, RowsMatchTheTableShapelibWritesForTheSameValues)
{
    struct TCase
    {
        const char *Name;
        std::vector<TVLShapeDBField> Fields;
        std::vector<QVariantList> Rows;
    };
    const TCase cases[] = {
        {"kinds and nulls",
         {{QStringLiteral("ID"), 1, 0}, {QStringLiteral("NAME"), 0, 6}, {QStringLiteral("VAL"), 2, 0}},
         {{7, QStringLiteral("ТК-1"), 1.5},
          {QVariant(), QVariant(), QVariant()},
          {-3, QStringLiteral("длинный текст"), -0.125},
          {QStringLiteral("x"), QString(), std::nan("")},
          {2.6, 15, 1e6},
          {}}},
        {"no columns: the record number", {}, {{}, {}, {}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("t"));
        TVLShape s;
        s.CreateNew(base, 1);
        for (const TVLShapeDBField &f : c.Fields)
            s.AddField(f);
        for (const QVariantList &row : c.Rows) {
            auto p = Point(1, 2);
            p->DBValues.assign(row.begin(), row.end());
            s.AddObject(std::move(p));
        }
        ASSERT_TRUE(s.Save());
        const QByteArray ours = ReadBytes(base + ".dbf");

        const QByteArray refName = QFile::encodeName(dir.filePath(QStringLiteral("ref.dbf")));
        // 201 is 0xC9, the code page byte that our own table is expected to carry.
        DBFHandle h = DBFCreateEx(refName.constData(), "LDID/201");
        ASSERT_TRUE(h);
        const QDate today = QDate::currentDate();
        // The table header stores the date of the last change, with the year counted from 1900.
        // Without today's date here the headers would differ before any row was compared.
        DBFSetLastModifiedDate(h, today.year() - 1900, today.month(), today.day());
        // A table needs at least one column, so a set without fields is expected to get an integer
        // FID numbered from 1, the same as the record numbers in the main file.
        if (c.Fields.empty()) {
            DBFAddField(h, "FID", FTInteger, 11, 0);
            for (int r = 0; r < int(c.Rows.size()); ++r)
                DBFWriteIntegerAttribute(h, r, 0, r + 1);
        }
        // The widths repeat what our writer uses: 11 for integers, 24 with 10 decimals for floats,
        // and the field's own width for text.
        for (const TVLShapeDBField &f : c.Fields)
            DBFAddField(h, f.Name.toLatin1().constData(), f.Tip == 0 ? FTString : f.Tip == 1 ? FTInteger : FTDouble,
                        f.Tip == 0 ? f.Width : f.Tip == 1 ? 11 : 24, f.Tip == 2 ? 10 : 0);
        for (int r = 0; r < int(c.Rows.size()); ++r)
            for (int i = 0; i < int(c.Fields.size()); ++i) {
                // A row may be shorter than the field list; the missing tail counts as null.
                const QVariant v = i < c.Rows[size_t(r)].size() ? c.Rows[size_t(r)][i] : QVariant();
                bool number = false;
                const double d = v.toDouble(&number);
                // Nulls are sorted out before the kinds. A number column also gets a null for text
                // that doesn't convert and for NaN or infinity, while a text column takes any
                // value that is present, converted to windows-1251.
                if (v.isNull() || (c.Fields[size_t(i)].Tip != 0 && (!number || !std::isfinite(d))))
                    DBFWriteNULLAttribute(h, r, i);
                else if (c.Fields[size_t(i)].Tip == 0)
                    DBFWriteStringAttribute(h, r, i, ToCp1251(v.toString()).constData());
                else
                    DBFWriteDoubleAttribute(h, r, i, c.Fields[size_t(i)].Tip == 1 ? std::round(d) : d);
            }
        // Shapelib holds the current row and the final header in memory until the table is closed,
        // so the file can be read only after this.
        DBFClose(h);
        // Compared as spaced hex, so a failure prints readable bytes instead of raw control
        // characters and windows-1251 letters.
        EXPECT_EQ(ours.toHex(' ').toStdString(), ReadBytes(QFile::decodeName(refName)).toHex(' ').toStdString());
    }
}
