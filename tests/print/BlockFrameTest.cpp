// The block frame: sides, pen over zooms and line types, JSON; the structure elements' moves.
#include "PrintTestKit.h"
#include "print/StructElem.h"
#include "print/VLBlockFrame.h"
#include <QJsonDocument>

namespace {

// Sides add up: starting from all four, vlftLeft or vlftBottom leaves all four on, and only vlftNo
// switches them off. Rows with startAll false show what one call turns on after Init.
TEST(BlockFrame, SetEdgesSwitchesSidesOnOrAllOff)
{
    struct Row
    {
        TVLFrameType edge;
        bool startAll;
        bool l, r, t, b;
    } rows[] = {
        {vlftLeft, false, true, false, false, false},   {vlftRight, false, false, true, false, false},
        {vlftTop, false, false, false, true, false},    {vlftBottom, false, false, false, false, true},
        {vlftAll, false, true, true, true, true},       {vlftNo, true, false, false, false, false},
        {vlftLeft, true, true, true, true, true},       {vlftBottom, true, true, true, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.edge));
        TBlockFrame f;
        f.Init();
        if (r.startAll)
            f.SetEdges(vlftAll);
        f.SetEdges(r.edge);
        EXPECT_EQ(f.Left, r.l);
        EXPECT_EQ(f.Right, r.r);
        EXPECT_EQ(f.Top, r.t);
        EXPECT_EQ(f.Bottom, r.b);
        EXPECT_EQ(f.HasEdges(), r.l || r.r || r.t || r.b);
    }
}

// Paints the frame on a recording device and returns the lines it received, in drawing order. The
// rectangle is fixed at (10, 20) to (110, 70), and the side-order test below relies on those
// numbers.
std::vector<TDrawnLine> DrawnFrame(const TBlockFrame &f, double dScale)
{
    TRecordingDevice dev;
    QPainter p(&dev);
    TSchemViewParams v;
    v.Cnv = &p;
    v.dScale = dScale;
    f.Draw(v, {10, 20}, {110, 70});
    // The painter has to finish before the device's record is copied out.
    p.end();
    return dev.Engine.Lines;
}

// The width is scaled first and rounded afterwards. At 96 ppi, 2 mm is 7.56 pixels, so scale 3
// gives 22.68 and a pen of 23; rounding before scaling would give 24.
TEST(BlockFrame, PenWidthFollowsTheZoomAndIsNeverBelowOnePixel)
{
    for (double ppi : {96.0, 120.0}) {
        TPinnedPpi pin(ppi);
        struct Row
        {
            double mm, dScale;
        } rows[] = {{0.1, 1}, {0.1, 0.25}, {0.5, 1}, {0.5, 2}, {0.5, 4}, {1, 0.5}, {2, 3}};
        for (const Row &r : rows) {
            SCOPED_TRACE(QStringLiteral("%1 ppi, %2 mm at %3").arg(ppi).arg(r.mm).arg(r.dScale).toStdString());
            TBlockFrame f;
            f.Init();
            f.SetWidth(MMToPix(r.mm));
            f.SetEdges(vlftAll);
            const auto lines = DrawnFrame(f, r.dScale);
            ASSERT_EQ(lines.size(), 4u);
            // The lower bound matters for thin lines: 0.1 mm at scale 0.25 is about 0.09 pixels at
            // 96 ppi, which rounds to 0 and is raised to 1.
            const int expected = std::max(1, RoundToInt(MMToPix(r.mm) * r.dScale));
            for (const TDrawnLine &l : lines) {
                EXPECT_EQ(l.Pen.width(), expected);
                // The sides are separate lines, so no join is painted between them; square caps
                // run half a pen width past the ends and fill the corners.
                EXPECT_EQ(l.Pen.capStyle(), Qt::SquareCap);
                EXPECT_EQ(l.Pen.joinStyle(), Qt::MiterJoin);
            }
        }
    }
    TPinnedPpi pin(96);
    TBlockFrame f;
    f.Init();
    f.SetWidth(MMToPix(0.1)); // 0.378 pixels
    f.SetEdges(vlftAll);
    EXPECT_EQ(DrawnFrame(f, 1).front().Pen.width(), 1);
}

TEST(BlockFrame, LineTypesGiveTheirDashPatternsAndOthersSolid)
{
    // Types 0 to 4 have a style of their own; a number outside that range, negative ones included,
    // falls back to solid.
    const std::pair<int, Qt::PenStyle> rows[] = {{0, Qt::SolidLine},    {1, Qt::DashLine},       {2, Qt::DotLine},
                                                 {3, Qt::DashDotLine},  {4, Qt::DashDotDotLine}, {5, Qt::SolidLine},
                                                 {-1, Qt::SolidLine},   {100, Qt::SolidLine}};
    for (const auto &[type, style] : rows) {
        SCOPED_TRACE(type);
        TBlockFrame f;
        f.Init();
        f.SetLineType(type);
        f.SetColor(0x0000FF); // red in the low byte
        f.SetEdges(vlftTop);
        const auto lines = DrawnFrame(f, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Pen.style(), style);
        // Reading the number as 0xRRGGBB would give blue here.
        EXPECT_EQ(lines[0].Pen.color(), QColor(255, 0, 0));
    }
}

// The order is part of the contract because later sides paint over earlier ones at shared corners.
// Vertical sides run downwards, horizontal ones rightwards.
TEST(BlockFrame, SidesAreDrawnLeftRightTopBottom)
{
    TBlockFrame f;
    f.Init();
    f.SetEdges(vlftAll);
    const auto lines = DrawnFrame(f, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Line, QLineF(10, 20, 10, 70));
    EXPECT_EQ(lines[1].Line, QLineF(110, 20, 110, 70));
    EXPECT_EQ(lines[2].Line, QLineF(10, 20, 110, 20));
    EXPECT_EQ(lines[3].Line, QLineF(10, 70, 110, 70));
    // Init alone leaves every side off, so nothing is drawn.
    TBlockFrame none;
    none.Init();
    EXPECT_TRUE(DrawnFrame(none, 1).empty());
}

TEST(BlockFrame, JsonKeepsWidthInMillimetresToTheHundredth)
{
    for (double ppi : {96.0, 120.0}) {
        TPinnedPpi pin(ppi);
        TBlockFrame f;
        f.Init();
        f.SetColor(0x123456);
        f.SetLineType(3);
        f.Left = f.Bottom = true;
        const QJsonObject j = f.AsJSON();
        // No SetWidth call came before, so this is the width Init gives: half a millimetre at
        // either resolution, not a fixed number of pixels.
        EXPECT_DOUBLE_EQ(j.value(QLatin1String("width")).toDouble(), 0.5);
        EXPECT_EQ(j.value(QLatin1String("color")).toInt(), 0x123456);
        EXPECT_EQ(j.value(QLatin1String("linetype")).toInt(), 3);
        TBlockFrame back;
        // Going through JSON text shows that the values survive being written out and parsed, not
        // just being held in an object.
        back.FromJSON(QJsonDocument::fromJson(QJsonDocument(j).toJson()).object());
        EXPECT_EQ(back, f);

        // The stored value is rounded, so 0.337 mm comes back as 0.34 mm. The checks therefore
        // compare with 0.34 and not with the width f still holds.
        f.SetWidth(MMToPix(0.337));
        back.FromJSON(f.AsJSON());
        EXPECT_DOUBLE_EQ(PixToMM(back.Width), 0.34);
        EXPECT_NEAR(back.Width, MMToPix(0.34), 1e-9);
    }
}

TEST(BlockFrame, FromJsonOfNoneLeavesTheFrameAndWrongTypesReadAsMissing)
{
    TBlockFrame f;
    f.Init();
    f.SetEdges(vlftAll);
    const TBlockFrame before = f;
    f.FromJSON(QJsonValue());
    f.FromJSON(QJsonValue(QStringLiteral("рамка")));
    EXPECT_EQ(f, before);

    // An object replaces the state instead of merging into it: Left was on and ends off, because
    // the number 1 is not a boolean. Likewise the text "255" is not converted to a colour, and
    // both numeric fields fall to 0.
    f.FromJSON(QJsonObject{{QLatin1String("color"), QStringLiteral("255")},
                           {QLatin1String("width"), true},
                           {QLatin1String("left"), 1},
                           {QLatin1String("top"), true}});
    EXPECT_EQ(f.Color, 0);
    EXPECT_EQ(f.Width, 0);
    EXPECT_FALSE(f.Left);
    EXPECT_TRUE(f.Top);
}

// ---------------------------------------------------------------------------------------------

TStructElems Elems(std::initializer_list<int> Ids, std::vector<int> &Store)
{
    // The elements keep pointers into Store, so it is filled completely before an address is
    // taken. It must outlive the tree and must not be resized while the tree is in use.
    Store.assign(Ids);
    TStructElems r;
    for (int &id : Store) {
        auto e = std::make_unique<TStructElem>();
        e->Init(QString::number(id), 0, &id);
        r.push_back(std::move(e));
    }
    return r;
}

QString Order(const TStructElems &E)
{
    QStringList s;
    for (const auto &e : E)
        s << e->Caption;
    return s.join(QLatin1Char(','));
}

// Up and down swap neighbours, while first and last shift the elements in between: last on index 1
// turns 1,2,3,4 into 1,3,4,2. A move past either end, up on index 4 and last on index -1 change
// nothing.
TEST(StructElem, MovesAsATable)
{
    struct Row
    {
        const char *move;
        int ind;
        const char *order;
    } rows[] = {
        {"up", 2, "1,3,2,4"},    {"up", 0, "1,2,3,4"},    {"up", 4, "1,2,3,4"},   {"down", 1, "1,3,2,4"},
        {"down", 3, "1,2,3,4"},  {"first", 2, "3,1,2,4"}, {"first", 0, "1,2,3,4"}, {"first", 3, "4,1,2,3"},
        {"last", 1, "1,3,4,2"},  {"last", 2, "1,2,4,3"},  {"last", 3, "1,2,3,4"}, {"last", -1, "1,2,3,4"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.move) + " " + std::to_string(r.ind));
        // Declared before the parent so that it is destroyed after it; a new tree per row keeps
        // moves from accumulating.
        std::vector<int> ids;
        TStructElem parent;
        parent.Init(QStringLiteral("полоса"), 4, nullptr, Elems({1, 2, 3, 4}, ids));
        // As a std::string, == compares the characters; on the raw pointers it would compare
        // addresses.
        const std::string m = r.move;
        if (m == "up")
            parent.UpElem(r.ind);
        else if (m == "down")
            parent.DownElem(r.ind);
        else if (m == "first")
            parent.DoFirst(r.ind);
        else
            parent.DoLast(r.ind);
        EXPECT_EQ(Order(parent.Elems), QString::fromLatin1(r.order));
    }
}

// The search matches the object's address, not its value or the caption. Object 8 sits one level
// down under the first child, object 2 directly under the root.
TEST(StructElem, FindElemByObjSearchesDepthFirst)
{
    std::vector<int> ids, inner;
    TStructElem root;
    root.Init(QStringLiteral("корень"), 0, nullptr, Elems({1, 2}, ids));
    root.Elems[0]->Elems = Elems({7, 8}, inner);
    EXPECT_EQ(root.FindElemByObj(&inner[1]), root.Elems[0]->Elems[1].get());
    EXPECT_EQ(root.FindElemByObj(&ids[1]), root.Elems[1].get());
    int other = 0;
    EXPECT_EQ(root.FindElemByObj(&other), nullptr);
}

} // namespace
