// Free texts, measuring segments, roads, piezometer route markers and element icons: editing keys,
// angles, drawing thresholds and visibility of texts; the segment's length caption, arrowheads and
// length entry; the street name along a road; markers shown and removed; icon rows.
#include "ElemTestKit.h"
#include "ExchangeTestKit.h"
#include "UserTalk.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "geo/SystemCoordinates.h"
#include <QTemporaryDir>
#include "model/TextObject.h"
#include "model/VLPezoMarker.h"
#include "model/elements/MapObjects.h"
#include "styles/SchemObjectsStyle.h"
#include <QPicture>
#include <thread>
#include <vector>

namespace {

class MapObjectsTest : public ElemsFixture
{
protected:
    void SetUp() override
    {
        ElemsFixture::SetUp();
        InstallMapObjectClasses();
    }
    void TearDown() override
    {
        for (TObjType t : {obTxt, obDistance, obRoad})
            ObjTypes()[t].SetElemClass(nullptr);
        ElemsFixture::TearDown();
    }
    // Makes a text at (100, 100) in network 0, which is shown whichever network is active. The
    // font height stays at its default of 60, and several tests below calculate with that number.
    TTextObject *Text(const QString &Caption, int Id = 1)
    {
        auto *t = New<TTextObject>(obTxt, Id, 100, 100);
        t->SetIdNetwork(0);
        t->SetCaption(Caption);
        return t;
    }
    // The object stands at P0 and its vertexes are relative to it: (20, 150) to (220, 150) is
    // stored as {0, 0}, {200, 0}. The caption, the angles and the bounds are derived from the
    // vertexes, so both updates come after SetVertexArray.
    TDistance *Segment(TRealPoint P0, TRealPoint P1)
    {
        auto *d = New<TDistance>(obDistance, 1, P0.X, P0.Y);
        d->SetVertexArray(TRealPointsArr{{0, 0}, {P1.X - P0.X, P1.Y - P0.Y}});
        d->UpdateCapAngle(true);
        d->UpdateRect();
        return d;
    }
    // As with Segment, the first point becomes the position and the others are stored relative to
    // it, so Pts must not be empty. Width is set as the road's Tol.
    TRoad *Road(const QVector<QPoint> &Pts, const QString &Street, double Width = 20)
    {
        auto *r = New<TRoad>(obRoad, 1, Pts.front().x(), Pts.front().y());
        TRealPointsArr v;
        for (const QPoint &p : Pts)
            v.push_back({double(p.x() - Pts.front().x()), double(p.y() - Pts.front().y())});
        r->SetVertexArray(v);
        r->SetTol(Width);
        r->SetStreetCap(Street);
        r->UpdateRect();
        return r;
    }
    // Whether a paint records any drawing at all.
    static bool Draws(TSchemObject &o, double dScale)
    {
        // A recording without any drawing still has a size, so an empty one serves as the baseline
        // instead of zero.
        QPicture none;
        QPainter(&none).end();
        QPicture pic;
        QPainter p(&pic);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = dScale;
        vp.ClipR = {0, 0, 100000, 100000};
        o.Paint(vp);
        // The painter has to be ended before the size is read, because that completes the
        // recording.
        p.end();
        return pic.size() > none.size();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Free texts
// ---------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, ANewTextHasTheDefaultStyleAndText)
{
    // Added straight through the array, since the Text() helper would overwrite the default
    // caption.
    auto *t = static_cast<TTextObject *>(ObjTypes()[obTxt].ObjectsArr->Add(-1));
    EXPECT_EQ(t->Caption(), QStringLiteral("Надпись"));
    EXPECT_EQ(t->FontHeight(), 60);
    EXPECT_EQ(t->FontColor(), GroupColor(cgText, 0));
    EXPECT_EQ(t->ObjType(), obTxt);
}

TEST_F(MapObjectsTest, CaretAndEditingKeys)
{
    struct Row
    {
        const char *name;
        const char *caption;
        int caret;
        int key;            // 0: type Insert instead
        const char *insert;
        const char *after;
        int caretAfter;
    };
    // A row with a key goes through KeyPress, one with key 0 through InsertInCap. Backspace at
    // caret 2 and Delete at caret 1 both remove the "b" of "abc", but Backspace also moves the
    // caret back to 1 while Delete leaves it where it was.
    const Row rows[] = {
        {"backspace at the start deletes nothing", "abc", 0, Qt::Key_Backspace, "", "abc", 0},
        {"backspace inside", "abc", 2, Qt::Key_Backspace, "", "ac", 1},
        {"delete at the end deletes nothing", "abc", 3, Qt::Key_Delete, "", "abc", 3},
        {"delete inside", "abc", 1, Qt::Key_Delete, "", "ac", 1},
        {"typing inside inserts at the caret", "abc", 1, 0, "X", "aXbc", 2},
        {"typing at the end appends", "abc", 3, 0, "d", "abcd", 4},
        {"typing into an empty text", "", 0, 0, "a", "a", 1},
        {"a backspace character is not typed", "abc", 1, 0, "\b", "abc", 1},
        {"home", "abc", 2, Qt::Key_Home, "", "abc", 0},
        {"end", "abc", 1, Qt::Key_End, "", "abc", 3},
        {"left at the start stays", "abc", 0, Qt::Key_Left, "", "abc", 0},
        {"right at the end stays", "abc", 3, Qt::Key_Right, "", "abc", 3},
        {"backspace in an empty text", "", 0, Qt::Key_Backspace, "", "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTextObject *t = Text(QString::fromUtf8(r.caption));
        // The caret is set after the caption, because it is a position within that text.
        t->SetCursorPos(r.caret);
        if (r.key)
            t->KeyPress(nullptr, unsigned(r.key), 0);
        else
            t->InsertInCap(QString::fromUtf8(r.insert));
        EXPECT_EQ(t->Caption(), QString::fromUtf8(r.after));
        EXPECT_EQ(t->CursorPos(), r.caretAfter);
    }
}

TEST_F(MapObjectsTest, AnglesAreReducedOnce)
{
    // At most one full turn is taken off, and only beyond 360 in either direction: 730 becomes 370
    // and not 10, -400 becomes -40, while 360 and -360 are kept as they are.
    const std::pair<double, double> rows[] = {{370, 10}, {-400, -40}, {730, 370}, {360, 360}, {-360, -360}, {45, 45}};
    TTextObject *t = Text(QStringLiteral("abc"));
    for (const auto &[set, stored] : rows) {
        t->SetAngle(set);
        EXPECT_DOUBLE_EQ(t->Angle(), stored) << set;
    }
}

TEST_F(MapObjectsTest, TheOutlineTurnsWithTheAngle)
{
    TTextObject *t = Text(QStringLiteral("Надпись"));
    // A copy, so that it still holds the unturned outline after SetAngle. Vertex 0 is the top left
    // corner, 1 the top right and 3 the bottom left.
    const TVertexArr flat = t->Figures();
    const double w = flat.vertexes[1].X - flat.vertexes[0].X, h = flat.vertexes[3].Y - flat.vertexes[0].Y;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    t->SetAngle(90);
    // Turned a quarter counter-clockwise about the centre: the top edge becomes the left one.
    const TRealPoint c{w / 2, h / 2};
    // With a width of 200 and a height of 60 the centre is (100, 30), and the top right corner
    // (200, 0) moves to (70, -70): X is 100 + (0 - 30) and Y is 30 - (200 - 100).
    EXPECT_NEAR(t->Figures().vertexes[1].X, c.X + (flat.vertexes[1].Y - c.Y), 1e-9);
    EXPECT_NEAR(t->Figures().vertexes[1].Y, c.Y - (flat.vertexes[1].X - c.X), 1e-9);
    // The hit test follows the turned outline: a point of the old right end is outside now.
    const double sc = 1;
    // HitTest takes absolute coordinates, so the text's position of 100, 100 is added to points of
    // the outline. The centre does not move when the text turns and must stay a hit.
    EXPECT_TRUE(t->HitTest(100 + c.X, 100 + c.Y, sc));
    EXPECT_FALSE(t->HitTest(100 + w - 1, 100 + 1, sc));
}

TEST_F(MapObjectsTest, DrawingAndRepaintThresholdsOfTheScreenHeight)
{
    // Height 60: drawn from 2 pixels on, repainted above 1 pixel.
    struct Row
    {
        double pixels;
        bool drawn, repaint;
    };
    const Row rows[] = {{0.9, false, false}, {1.0, false, false}, {1.01, false, true}, {1.99, false, true}, {2.0, true, true}, {3, true, true}};
    TTextObject *t = Text(QStringLiteral("abc"));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pixels);
        // The scale that makes a font height of 60 come out as the wanted number of pixels.
        // Between the two thresholds, at 1.01 or 1.99 pixels, the text asks for a repaint although
        // nothing is drawn.
        const double d = r.pixels / 60;
        EXPECT_EQ(Draws(*t, d), r.drawn);
        TSchemViewParams vp;
        vp.dScale = d;
        vp.ClipR = {0, 0, 100000, 100000};
        EXPECT_EQ(t->NeedRepaint(vp), r.repaint);
    }
}

TEST_F(MapObjectsTest, ATextIsShownInItsNetworkOrInAll)
{
    // A text whose own network is 0 or negative is shown everywhere. The active network 0 has no
    // such meaning: a text of network 2 is hidden there as well.
    const std::tuple<int, int, bool> rows[] = {{0, 1, true}, {-3, 1, true}, {1, 1, true}, {2, 1, false}, {2, 0, false}};
    TTextObject *t = Text(QStringLiteral("abc"));
    for (const auto &[own, active, shown] : rows) {
        t->SetIdNetwork(own);
        Man().ActiveNetwork.Id = active;
        EXPECT_EQ(t->IsVisible(nullptr), shown) << own << " in " << active;
    }
}

TEST_F(MapObjectsTest, ABlankTextIsNotValid)
{
    TUserTalk talk;
    const std::pair<const char *, bool> rows[] = {{"", false}, {"   ", false}, {" a ", true}};
    for (const auto &[caption, valid] : rows) {
        TTextObject *t = Text(QString::fromUtf8(caption));
        EXPECT_EQ(t->IsValid(true), valid) << caption;
        EXPECT_EQ(t->IsValid(false), valid) << caption;
    }
    // Only IsValid(true) tells the user. Two of the three captions are blank, which makes two
    // boxes; the silent calls and the valid " a " add none.
    EXPECT_EQ(talk.Boxes, QStringList(2, QStringLiteral("Надпись должна содержать текст!")));
}

TEST_F(MapObjectsTest, TheCaretFollowsTheTypedText)
{
    TTestSchemForm &w = AddWindow();
    TTextObject *t = Text(QStringLiteral("abc"));
    t->SetCursorPos(0);
    const TPoint start = t->CaretPoint(w.View);
    // Bottom-left corner at caret 0.
    EXPECT_EQ(start.X, 100);
    EXPECT_EQ(start.Y, RoundToInt(100 + t->Figures().vertexes[3].Y));
    t->SetCursorPos(3);
    // Only the direction is checked, as the exact advance depends on the font that is installed.
    // The text is not turned, so Y must stay the same.
    EXPECT_GT(t->CaretPoint(w.View).X, start.X);
    EXPECT_EQ(t->CaretPoint(w.View).Y, start.Y);
}

TEST_F(MapObjectsTest, TextsInADrawingAndAMapInfoFile)
{
    TTextObject *t = Text(QStringLiteral("Bridge 7"));
    t->SetAngle(30);
    QTemporaryDir dir;
    // Each half of this test runs only where its outside tool is installed; otherwise it is passed
    // over without a failure.
    if (HasEzdxf()) {
        TsgDXFExport dxf;
        TDXFExportParams params;
        t->ExportDXF(dxf, params, 0, false);
        const QString file = dir.filePath(QStringLiteral("t.dxf"));
        ASSERT_TRUE(dxf.SaveToFile(file));
        // The script prints the height, rotation and insertion point of the first TEXT entity. If
        // there is none, the [0] raises an exception and the exit code is no longer 0, so the next
        // ASSERT catches that too.
        const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral("-c"),
                                            QStringLiteral("import ezdxf, sys\n"
                                                           "e = [x for x in ezdxf.readfile(sys.argv[1]).modelspace() if x.dxftype() == 'TEXT'][0]\n"
                                                           "print('%g %g %.3f %.3f' % (e.dxf.height, e.dxf.rotation, e.dxf.insert.x, e.dxf.insert.y))"),
                                            file});
        ASSERT_TRUE(r && r->ExitCode == 0);
        TFPoint at;
        // The expected insertion point is the turned top left corner, rounded, then moved down by
        // the font height of 60 and converted to drawing coordinates. The height of 30 expected
        // below is half the font height.
        SchemToDXFPoint(at, params, 100 + std::round(t->Figures().vertexes[0].X), 100 + std::round(t->Figures().vertexes[0].Y) + 60);
        EXPECT_EQ(r->Out.trimmed(), QStringLiteral("30 -30 %1 %2").arg(at.X, 0, 'f', 3).arg(at.Y, 0, 'f', 3));
    }
    if (HasTool("ogrinfo")) {
        TMapInfoFile f(nullptr, QStringLiteral(","));
        ASSERT_NE(t->ExportMapInfo(f), nullptr);
        const QString file = dir.filePath(QStringLiteral("t.mif"));
        ASSERT_TRUE(f.Save(file)) << f.ErrorText().toStdString();
        const QString out = Gdal("ogrinfo", {QStringLiteral("-al"), file});
        EXPECT_TRUE(out.contains(QStringLiteral("Bridge 7"))) << out.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring segments
// ---------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, TheLengthCaptionLiesAlongTheSegment)
{
    // The captions are compared as text with a decimal point, so the default locale is set to C
    // for the test. The default holds for the whole process and is therefore put back at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    struct Row
    {
        const char *name;
        TRealPoint p0, p1;
        const char *caption;
        int angle;
        bool firstGetsA; // the arrowhead at the first vertex has angle a (else b)
    };
    // Angles are whole degrees, positive when the segment rises to the right on a screen whose Y
    // grows downwards. From (3, 4) comes 53.13, falling, so -53. From (10, 0) to (0, 4) the
    // caption is read from the left end, rising 4 over 10, which gives 22, and the two arrowhead
    // angles change places.
    const Row rows[] = {
        {"3-4-5", {0, 0}, {3, 4}, "5.00", -53, true},
        {"horizontal", {0, 0}, {10, 0}, "10.00", 0, true},
        {"right to left reads left to right", {10, 0}, {0, 4}, "10.77", 22, false},
        {"vertical downwards", {0, 0}, {0, 10}, "10.00", 90, false},
        {"vertical upwards", {0, 10}, {0, 0}, "10.00", 90, false},
        {"rising to the right", {0, 10}, {10, 0}, "14.14", 45, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TDistance *d = Segment(r.p0, r.p1);
        EXPECT_EQ(d->DistCaption(), QString::fromUtf8(r.caption));
        EXPECT_EQ(d->CaptionAngle(), r.angle);
        // The offset is measured from the first end and points to the middle: for the segment from
        // (10, 0) to (0, 4) it is (-5, 2).
        EXPECT_NEAR(d->CaptionOffset().X, (r.p1.X - r.p0.X) / 2, 1e-9);
        EXPECT_NEAR(d->CaptionOffset().Y, (r.p1.Y - r.p0.Y) / 2, 1e-9);
        // The arrowheads are turned by the rounded caption angle, 53 degrees and not 53.13 in the
        // first row, which is why an exact comparison holds.
        const double a = -r.angle * M_PI / 180;
        const auto [first, second] = d->ArrowAngles();
        EXPECT_DOUBLE_EQ(first, r.firstGetsA ? a : a + M_PI);
        EXPECT_DOUBLE_EQ(second, r.firstGetsA ? a + M_PI : a);
    }
    QLocale::setDefault(saved);
}

// The length is measured in the system the user shows the schematic in: the local factor, or
// metres on the ground of a projected system (Mercator at 60 degrees north halves map lengths).
TEST_F(MapObjectsTest, TheLengthIsMeasuredInTheShownSystem)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // With a factor of 2 a map length of 5 is shown as 10.00.
    TSystemCoord local(5, QStringLiteral("Условная"), QString(), 0, 2.0);
    TSystemCoord merc(2, QStringLiteral("WGS 84 / Pseudo-Mercator"),
                      QStringLiteral("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
                                     "+nadgrids=@null +wktext +no_defs"),
                      3857, 1.0);
    ASSERT_TRUE(merc.HasValidProjection());
    // Puts the global pointer back on every way out, including a failed ASSERT. It is declared
    // after the two systems and so destroyed before them, which means the pointer does not outlast
    // what it points to.
    struct Restore
    {
        TSystemCoord *old;
        ~Restore() { ViewSystemCoord = old; }
    } restore{ViewSystemCoord};
    const TRealPoint north60 = merc.ToXY(30, 60);
    struct Row
    {
        const char *name;
        TSystemCoord *system;
        TRealPoint p0, p1;
        const char *caption;
        int angle;
        bool firstGetsA;
        double typed;   // "Длина, м" typed afterwards
        TRealPoint end; // the second end it gives, relative to the first
    };
    // Typed lengths are in the shown system too. With factor 2, typing 5 gives a map length of
    // 2.5, so (3, 4) shrinks to (1.5, 2). In the last row the ends are (-120, 160) apart, 200 on
    // the map and 100 on the ground; typing 200 needs 400 on the map, hence (-240, 320).
    const Row rows[] = {
        {"local, factor 2", &local, {0, 0}, {3, 4}, "10.00", -53, true, 5, {1.5, 2}},
        {"local, vertical", &local, {0, 10}, {0, 0}, "20.00", 90, false, 40, {0, -20}},
        {"Mercator, along the parallel", &merc, north60, north60.Add({200, 0}), "100.00", 0, true, 50, {100, 0}},
        {"Mercator, along the meridian", &merc, north60, north60.Add({0, 200}), "100.00", 90, false, 25, {0, 50}},
        {"Mercator, right to left", &merc, north60.Add({120, 0}), north60.Add({0, 160}), "100.00", 53, false, 200, {-240, 320}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ViewSystemCoord = r.system;
        TDistance *d = Segment(r.p0, r.p1);
        EXPECT_EQ(d->DistCaption(), QString::fromUtf8(r.caption));
        EXPECT_EQ(d->CaptionAngle(), r.angle);
        const double a = -r.angle * M_PI / 180;
        const auto [first, second] = d->ArrowAngles();
        EXPECT_DOUBLE_EQ(first, r.firstGetsA ? a : a + M_PI);
        EXPECT_DOUBLE_EQ(second, r.firstGetsA ? a + M_PI : a);
        d->SetDistanceLength(r.typed);
        // The scale of Mercator changes with the latitude, so along a segment it is only nearly 2
        // and the results meet the round numbers to a hundredth.
        EXPECT_NEAR(d->Figure().vertexes[1].X, r.end.X, 0.01);
        EXPECT_NEAR(d->Figure().vertexes[1].Y, r.end.Y, 0.01);
        EXPECT_NEAR(d->GetDlina(), r.typed, 0.01);
    }
    QLocale::setDefault(saved);
}

TEST_F(MapObjectsTest, TheLengthEntryMovesTheSecondEnd)
{
    // The first end and the direction stay, and the second end is moved: from a length of 5,
    // typing 10 doubles (3, 4) to (6, 8). Zero and negative lengths are ignored, as they would
    // leave no direction or turn the segment round.
    const std::pair<double, TRealPoint> rows[] = {{10, {6, 8}}, {2.5, {1.5, 2}}, {0, {3, 4}}, {-5, {3, 4}}};
    for (const auto &[length, end] : rows) {
        // A new segment for each row, so that each length starts again from (3, 4).
        TDistance *d = Segment({0, 0}, {3, 4});
        d->SetDistanceLength(length);
        EXPECT_NEAR(d->Figure().vertexes[1].X, end.X, 1e-9) << length;
        EXPECT_NEAR(d->Figure().vertexes[1].Y, end.Y, 1e-9) << length;
    }
}

TEST_F(MapObjectsTest, ArrowheadsVanishBelowOnePixelWhileTheLineStays)
{
    // No length caption in this test: its font height is 0.
    TSOTextStyle *font = ObjTypes()[obDistance].fontStyle.get();
    // The style belongs to the object type and is shared by all segments, so its height is
    // remembered and put back at the end. A type without a style needs no change.
    const int height = font ? font->Height : 0;
    if (font)
        font->Height = 0;
    // A horizontal segment from (20, 150) to (220, 150); arrowheads of length fontScale, half as
    // wide as 0.3 of it.
    const std::pair<double, bool> rows[] = {{20, true}, {10, true}, {3.3, false}, {1, false}};
    // The cross measure of 0.3 times the scale decides: at 10 it is 3 pixels and the arrowheads
    // are drawn, at 3.3 it is 0.99 and they are left out.
    for (const auto &[scale, arrows] : rows) {
        SCOPED_TRACE(scale);
        TDistance *d = Segment({20, 150}, {220, 150});
        TPicture pic;
        pic.View.fontScale = scale;
        d->Paint(pic.View);
        int off = 0; // drawn beside the line near the first end
        // The rows stop at 148, short of the line at 150, so that the line's own pixels are not
        // taken for an arrowhead.
        for (int x = 20; x < 45; ++x)
            for (int y = 140; y < 149; ++y)
                off += pic.At(x, y) != 0xFFFFFF;
        EXPECT_EQ(off > 0, arrows);
        EXPECT_NE(pic.At(120, 150), 0xFFFFFF) << "the line is drawn";
    }
    if (font)
        font->Height = height;
}

TEST_F(MapObjectsTest, ASegmentIsHitWithinItsDrawnLineWidenedToAGrabMargin)
{
    // A horizontal segment from (20, 150) to (220, 150), drawn one pixel wide at every scale
    // from 1 up; the hit test gets the point in pixels of the scale (world x scale).
    TDistance *d = Segment({20, 150}, {220, 150});
    // The margin is 3 screen pixels at every scale, around the ends as well. At scale 4 a point
    // 0.7 off the line is 2.8 pixels away and hits, 0.8 is 3.2 and misses; at scale 0.5 a distance
    // of 5.9 is 2.95 pixels and still hits.
    const struct
    {
        double scale, x, y; // world point
        bool hit;
    } rows[] = {
        {1, 120, 150, true},    {1, 120, 152.9, true}, {1, 120, 147.1, true}, {1, 120, 153.2, false},
        {1, 18, 150, true},     {1, 16.5, 150, false}, {1, 222.9, 150, true}, {4, 120, 150.7, true},
        {4, 120, 150.8, false}, {0.5, 120, 155.9, true}, {0.5, 120, 156.1, false}, {1, 120, 100, false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(d->HitTest(r.x * r.scale, r.y * r.scale, r.scale), r.hit) << r.scale << " " << r.x << " " << r.y;
    // A wide line is hit across its drawn width.
    d->SetTol(12);
    // Half of the width 12 is 6, so 5.9 hits and 6.1 misses. The grab margin is not added on top
    // of a wide line; it would have reached to 9.
    EXPECT_TRUE(d->HitTest(120, 155.9, 1));
    EXPECT_FALSE(d->HitTest(120, 156.1, 1));
}

TEST_F(MapObjectsTest, ATinySegmentShowsNothingButItsGrips)
{
    TDistance *d = Segment({100, 100}, {101, 101});
    TPicture pic;
    // At this scale the arrowheads of a long segment are drawn, as the test above shows, so an
    // empty picture here comes from the shortness of the segment. The area searched reaches beyond
    // their length of 20.
    pic.View.fontScale = 20;
    d->Paint(pic.View);
    int drawn = 0;
    for (int x = 60; x < 140; ++x)
        for (int y = 60; y < 140; ++y)
            drawn += pic.At(x, y) != 0xFFFFFF;
    EXPECT_EQ(drawn, 0);
}

// ---------------------------------------------------------------------------------------------
// Roads
// ---------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, TheStreetNameIsRepeatedAlongTheRoad)
{
    TRoad *probe = Road({{0, 0}, {100, 0}}, QStringLiteral("Ленина"));
    QFont f(QStringLiteral("Arial"));
    // This has to be the road's own name font, or the widths below would not match: a road 20 wide
    // at scale 1 less 4 pixels gives 16.
    f.setPixelSize(16);
    const int cx = RoundToInt(QFontMetricsF(f).horizontalAdvance(QStringLiteral("Ленина")));
    ASSERT_GT(cx, 0);
    Q_UNUSED(probe);
    // Road lengths in name widths: the repetitions and where they are centred.
    struct Row
    {
        double widths;
        int count;
    };
    const Row rows[] = {{10, 3}, {8, 3}, {7, 2}, {5.5, 1}, {4, 1}, {1.5, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.widths);
        const int L = RoundToInt(r.widths * cx);
        TRoad *road = Road({{0, 100}, {L, 100}}, QStringLiteral("Ленина"));
        QImage img(L + 10, 200, QImage::Format_RGB32);
        QPainter p(&img);
        // The image is not filled beforehand, because only the returned anchors are checked and
        // not the pixels.
        const std::vector<double> anchors = road->PaintStreetCaption({{0, 100}, {L, 100}}, p, {0, 0, L + 10, 200}, 1);
        ASSERT_EQ(int(anchors.size()), r.count);
        // The step is rounded before it is multiplied. For a length of 350 and two names it is
        // 117, from 116.67, and the anchors are 117 and 234, where rounding each one separately
        // would give 233 for the second.
        const int step = RoundToInt(double(L) / (r.count + 1));
        for (int k = 0; k < r.count; ++k)
            EXPECT_DOUBLE_EQ(anchors[size_t(k)], double((k + 1) * step));
    }
    // An anchor outside the clip rectangle is left out.
    const int L = 10 * cx;
    TRoad *road = Road({{0, 100}, {L, 100}}, QStringLiteral("Ленина"));
    QImage img(L + 10, 200, QImage::Format_RGB32);
    QPainter p(&img);
    // Three names on this length stand at about 0.25, 0.5 and 0.75 of it. The clip rectangle
    // begins at 0.3, so the first is dropped and the other two remain.
    const std::vector<double> anchors = road->PaintStreetCaption({{0, 100}, {L, 100}}, p, {RoundToInt(L * 0.3), 0, L, 200}, 1);
    EXPECT_EQ(anchors.size(), 2u);
}

TEST_F(MapObjectsTest, PointsAlongTheRoad)
{
    const QVector<QPoint> line{{0, 0}, {100, 0}, {100, -50}};
    struct Row
    {
        double s;
        TPoint p;
        double angle;
        bool forward;
    };
    // The line runs 100 to the right and then 50 up, 150 in all. A distance of 120 is 20 into the
    // second segment, so (100, -20) at 90 degrees. At 200 the line has ended, and the point (-1,
    // -1) stands for "not on the road". The sign of -0.0 does not matter to the comparison.
    const Row rows[] = {
        {50, {50, 0}, -0.0, true},   {-10, {-10, 0}, -0.0, true}, // before the start: on the first segment's extension
        {120, {100, -20}, 90, true}, {200, {-1, -1}, 0, true},
    };
    for (const Row &r : rows) {
        const TRoad::TLinePoint lp = TRoad::PointAtDistance(line, r.s);
        EXPECT_EQ(lp.P, r.p) << r.s;
        EXPECT_DOUBLE_EQ(lp.Angle, r.angle) << r.s;
        EXPECT_EQ(lp.Forward, r.forward) << r.s;
    }
    // A segment that runs to the left is reported as not forward.
    const TRoad::TLinePoint back = TRoad::PointAtDistance({{100, 0}, {0, 0}}, 10);
    EXPECT_FALSE(back.Forward);
}

TEST_F(MapObjectsTest, ARoadDrawnFromRightToLeftReadsFromLeftToRight)
{
    // "IШ": the narrow letter stands left of the wide one whichever way the road runs.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        const QVector<QPoint> pts = reversed ? QVector<QPoint>{{260, 100}, {40, 100}} : QVector<QPoint>{{40, 100}, {260, 100}};
        TRoad *road = Road(pts, QStringLiteral("IШ"), 40);
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        road->PaintStreetCaption(pts, p, {0, 0, 300, 200}, 1);
        p.end();
        // The name is centred on the road's middle: read the letters as runs of inked columns.
        std::vector<int> runs;
        bool inRun = false;
        for (int x = 0; x < 300; ++x) {
            bool ink = false;
            for (int y = 60; y < 140 && !ink; ++y)
                ink = qGray(img.pixel(x, y)) < 128;
            // A dark column after a blank one opens a new run. The bottom bar of "Ш" puts ink in
            // all of its columns, so its three stems count as one run and the two letters give
            // exactly two.
            if (ink && !inRun)
                runs.push_back(0);
            if (ink)
                ++runs.back();
            inRun = ink;
        }
        ASSERT_EQ(runs.size(), 2u);
        // The narrow "I" must come first. A name written backwards would put the wide run first
        // and fail for the reversed road.
        EXPECT_GT(runs[1], runs[0] * 3) << runs[0] << " " << runs[1];
    }
}

TEST_F(MapObjectsTest, NoNameOnANarrowRoadOrWhileEdited)
{
    // The font is the road's screen width less 4 pixels and must be above 2.
    const std::pair<double, bool> rows[] = {{6, false}, {6.4, false}, {6.6, true}, {7, true}, {12, true}};
    // The comparison is made in whole pixels: 6.4 less 4 is 2.4, above 2 and yet without a name,
    // while 6.6 gives 2.6, which rounds to 3 and is named.
    for (const auto &[width, named] : rows) {
        TRoad *road = Road({{0, 100}, {280, 100}}, QStringLiteral("Ленина"), width);
        QImage img(300, 200, QImage::Format_RGB32);
        QPainter p(&img);
        EXPECT_EQ(!road->PaintStreetCaption({{0, 100}, {280, 100}}, p, {0, 0, 300, 200}, 1).empty(), named) << width;
    }
    for (const char *blank : {"", "   "}) {
        TRoad *road = Road({{0, 100}, {280, 100}}, QString::fromUtf8(blank), 20);
        QImage img(300, 200, QImage::Format_RGB32);
        QPainter p(&img);
        EXPECT_TRUE(road->PaintStreetCaption({{0, 100}, {280, 100}}, p, {0, 0, 300, 200}, 1).empty());
    }
    // In edit the road shows its line alone: black letters appear only when it is not edited.
    for (bool edited : {false, true}) {
        TRoad *road = Road({{20, 150}, {280, 150}}, QStringLiteral("ЖЖЖЖ"), 40);
        // Both border colours, the normal one and the one used in edit, are made white, so that
        // black pixels can come only from the letters.
        road->SetColBorder(0xFFFFFF);
        SetKeyColor(cgRoad, QStringLiteral("RoadBorderEdit"), 0xFFFFFF);
        if (edited)
            road->SetInEdit(true);
        TPicture pic;
        road->Paint(pic.View);
        int black = 0;
        // Searches around the middle of the road at (150, 150), where a single name is centred.
        for (int x = 100; x < 200; ++x)
            for (int y = 135; y < 165; ++y)
                black += pic.At(x, y) == 0;
        EXPECT_EQ(black > 0, !edited) << edited;
        if (edited)
            road->SetInEdit(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Piezometer route markers
// ---------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, MarkersFollowTheObjectsVisibilityAndView)
{
    TPezoMarkerManadger man;
    // Picture() gives access to the one picture shared by all markers. With a null image the
    // marker draws its own pin, whose colours are known here; the saved copy is put back at the
    // end.
    const QImage saved = TPezoMarkerManadger::Picture();
    TPezoMarkerManadger::Picture() = QImage();
    TTextObject *t = Text(QStringLiteral("abc"));
    t->SetPosition({150, 150});
    man.Add(t);
    struct Row
    {
        const char *name;
        TRealPoint at;
        bool shown;
    };
    // The picture is 300 pixels high, so row 299 is the last one inside and 300 the first outside.
    const Row rows[] = {{"inside the view", {150, 150}, true}, {"centre just outside", {150, 300}, false}, {"centre on the last row", {150, 299}, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The marker stands on the text's centre: the text is moved so that its centre is there.
        const TRealPoint c = t->CenterMass(-1);
        // Moved by the difference, because the centre of the text is not its position.
        t->OffsetObj(r.at.X - c.X, r.at.Y - c.Y, false);
        TPicture pic;
        man.PaintAll(pic.View);
        const TPoint p{RoundToInt(r.at.X), RoundToInt(r.at.Y)};
        // The pin: red between its corners, white in its eye.
        EXPECT_EQ(pic.At(p.X, std::min(299, p.Y - 18)) == 0x0000FF || pic.At(p.X - 6, std::min(299, p.Y - 24)) == 0x0000FF, r.shown);
        // The pin stands on the point and rises above it, with the eye 18 pixels up and the
        // corners 24 up and 6 to each side; 10 to the side is already background. For a centre at
        // 300 these places still lie within the picture, so a pin drawn by mistake would be
        // noticed.
        if (r.shown) {
            EXPECT_EQ(pic.At(p.X, p.Y - 18), 0xFFFFFF) << "the eye";
            EXPECT_EQ(pic.At(p.X - 6, p.Y - 24), 0x0000FF) << "a red corner";
            EXPECT_EQ(pic.At(p.X + 6, p.Y - 24), 0x0000FF) << "a red corner";
            EXPECT_EQ(pic.At(p.X - 10, p.Y - 24), 0xFFFFFF) << "outside the pin";
        }
    }
    TPezoMarkerManadger::Picture() = saved;
}

TEST_F(MapObjectsTest, ARemovedMarkerRepaintsInEveryWindow)
{
    TTestSchemForm &a = AddWindow();
    TTestSchemForm &b = AddWindow();
    // The second window is shifted so that the same marker has another rectangle there. Repainting
    // one rectangle in both windows would not pass.
    b.View.DeltaX = 50;
    TPezoMarkerManadger man;
    // From here on SetOnWay adds its markers to this manager and removes them from it. The manager
    // is local, so it is uninstalled at the end of the test.
    InstallPezoMarkers(&man);
    TTextObject *t = Text(QStringLiteral("abc"));
    t->SetOnWay(true);
    ASSERT_EQ(man.Count(), 1);
    // Forgets what marking the text has invalidated, so that only the repaint caused by the
    // removal is looked at.
    a.Invalidated.clear();
    b.Invalidated.clear();
    t->SetOnWay(false);
    EXPECT_EQ(man.Count(), 0);
    // The real marker is already gone, so an equal one is built just to work out the rectangle it
    // had in each window. Other invalidated rectangles are allowed beside it.
    const TRect ra = TVLPezoMarker(1, t).ScreenRect(a.View), rb = TVLPezoMarker(1, t).ScreenRect(b.View);
    EXPECT_NE(std::find(a.Invalidated.begin(), a.Invalidated.end(), ra), a.Invalidated.end());
    EXPECT_NE(std::find(b.Invalidated.begin(), b.Invalidated.end(), rb), b.Invalidated.end());
    // A marked object that goes takes its marker with it.
    t->SetOnWay(true);
    ASSERT_EQ(man.Count(), 1);
    // Clearing the array destroys the text, so t must not be used after this line.
    ObjTypes()[obTxt].ObjectsArr->Clear();
    EXPECT_EQ(man.Count(), 0);
    InstallPezoMarkers(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Element icons
// ---------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, EveryNamedPictureLoads)
{
    for (const char *name : {"ICON_DRAINCLEAR_png", "ICON_ISTOK_png", "ICON_PNS_png", "ICON_REG_png", "ICON_RESERVUAR_png",
                             "ICON_TK_NOT_CALC_png", "ICON_ZAD_png"}) {
        const TElem_Pic pic{QString::fromLatin1(name)};
        EXPECT_EQ(pic.Picture().size(), QSize(26, 26)) << name;
        EXPECT_EQ(ElemIcon(QString::fromLatin1(name))->Picture().size(), QSize(26, 26)) << name;
        // read as PNG without the format guess: the same pixels as the guessing read
        const QImage guessed(QStringLiteral(":/") + QString::fromLatin1(name));
        EXPECT_EQ(pic.Picture().format(), guessed.format()) << name;
        EXPECT_TRUE(pic.Picture() == guessed) << name;
        // read when first asked for: threads that ask at once all get the one picture
        const TElem_Pic shared{QString::fromLatin1(name)};
        std::vector<const QImage *> got(4, nullptr);
        std::vector<std::thread> askers;
        // Each thread writes to its own element of got, which already has its full size and does
        // not move, so the threads share nothing but the picture being read.
        for (const QImage *&g : got)
            askers.emplace_back([&shared, &g] { g = &shared.Picture(); });
        // All threads are joined before got is read; without that the pointers could still be
        // missing.
        for (std::thread &t : askers)
            t.join();
        // The addresses are compared as well as the pixels, since a thread that was given a
        // picture of its own would have equal pixels too.
        for (const QImage *g : got)
            EXPECT_TRUE(g == &shared.Picture() && *g == guessed) << name;
    }
    EXPECT_FALSE(TPezoMarkerManadger::Picture().isNull());
    const TElem_Pic missing{QStringLiteral("ICON_NONE_png")};
    EXPECT_TRUE(missing.Picture().isNull());
    TPicture pic;
    // A missing picture is painted as nothing: the point checked below lies where a single icon
    // centred on 100 would be.
    missing.Paint(*pic.Painter, 0, 1, 100, 100);
    EXPECT_EQ(pic.At(100, 110), 0xFFFFFF);
}

TEST_F(MapObjectsTest, RowsOfIconsAtOneHundred)
{
    // A plain black square, so that the edges of each icon can be read from single pixels.
    QImage square(26, 26, QImage::Format_RGB32);
    square.fill(Qt::black);
    const TElem_Pic icon(square);
    struct Row
    {
        int count;
        int left;  // the first icon's left edge
        TRect rect;
    };
    // Icons are 26 wide with a gap of 1, so a row of n takes 27n - 1 and is centred on 100. For
    // two that is 53, half of it rounded down is 26, and the row starts at 74. The rectangle
    // begins one pixel further left and ends at the row's left edge plus 27n: 73 and 128.
    const Row rows[] = {{1, 87, {86, 50, 114, 77}}, {2, 74, {73, 50, 128, 77}}, {3, 60, {59, 50, 141, 77}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.count);
        TPicture pic;
        for (int i = 0; i < r.count; ++i)
            icon.Paint(*pic.Painter, i, r.count, 100, 50);
        EXPECT_EQ(pic.At(r.left, 60), 0);
        EXPECT_EQ(pic.At(r.left - 1, 60), 0xFFFFFF);
        // The last black column, without the gap after the final icon: for three icons 60 + 81 - 2
        // is 139.
        const int right = r.left + r.count * 27 - 2;
        EXPECT_EQ(pic.At(right, 60), 0);
        EXPECT_EQ(pic.At(right + 1, 60), 0xFFFFFF);
        EXPECT_EQ(TElem_Pic::GetRect(r.count, 100, 50), r.rect);
    }
}
