// Point elements: frame and screen rectangles with and without a symbol, the paint threshold, the
// colours by state handed to the symbol and to the default figure, the dependent edges (which
// arrays, which ends, what a drag moves), their length labels, inspector entries and exchange.
#include "PointTestKit.h"
#include "model/SchemBounds.h"
#include "model/VLLabel.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/SymbolFigures.h"
#include "styles/VLSymbols.h"
#include <QImage>
#include <QPainter>
#include <array>
#include <climits>

namespace {

// Scope guard for the pixels per inch setting. The destructor passes 0, so a pinned value doesn't
// outlast the test body, even when an ASSERT returns early.
struct PinPPI
{
    explicit PinPPI(double ppi) { SetScreenPixelsPerInch(ppi); }
    ~PinPPI() { SetScreenPixelsPerInch(0); }
};

// A symbol of one filled rectangle (-10, -5)-(10, 5) in its own colour.
std::unique_ptr<TSymbol> RectSymbol(bool Scaled, int BaseScale, int Color = 0x00FF00)
{
    // The natural size is 20 x 10, centred on the symbol's origin, so expected rectangles lie
    // evenly around the element's position. The sides differ on purpose of the quarter turns: 20 x
    // 10 becomes 10 x 20, which a square would not show.
    auto s = std::make_unique<TSymbol>();
    auto f = TSymbolFigure::Create(ftRect, s.get(), {-10, -5}, nullptr);
    // Create gave the corner (-10, -5) as vertex 0; vertex 1 is the opposite corner.
    f->Vertex().SetVertex(1, TRealPoint{10, 5});
    f->SetPenWidth(0);
    f->SetPenColor(Color);
    // Pen and brush share one colour, so a symbol painted in its own colours shows the same value
    // at its border and inside. The colour test relies on that when it expects the pair {own,
    // own}.
    static_cast<TSymbolFigureRect &>(*f).SetBrushColor(Color);
    // The figure was created with a plain pointer to its symbol; here the symbol takes ownership
    // and f is left empty, so changes to the figure belong above this line.
    s->AddFigure(std::move(f));
    s->SetIsScaled(Scaled);
    s->SetBaseScale(BaseScale);
    // Comes last, when the figure, its corners and the scale settings are in place, since the
    // symbol's rectangle depends on what it holds.
    s->UpdateRect();
    return s;
}

// Keeps a registry entry's default size for a test.
struct DefSize
{
    // The old sizes are saved in the initialiser list, before the body overwrites them. The
    // registry is shared by the whole program, so without the destructor later tests would see
    // this test's size. Declare the guard before making the elements that are to use the size.
    DefSize(TObjType t, int w, int h) : fType(t), fW(ObjTypes()[t].DefWidth), fH(ObjTypes()[t].DefHeight)
    {
        ObjTypes()[t].DefWidth = w;
        ObjTypes()[t].DefHeight = h;
    }
    ~DefSize()
    {
        ObjTypes()[fType].DefWidth = fW;
        ObjTypes()[fType].DefHeight = fH;
    }
    TObjType fType;
    int fW, fH;
};

// A schematic window that records what is drawn on it at once, drawn on a picture of its own.
class TDrawWindow : public TTestSchemForm
{
public:
    // A fresh QImage has undefined contents, hence the fill.
    TDrawWindow() : Picture(800, 600, QImage::Format_RGB32) { Picture.fill(Qt::white); }
    // Records the rectangle and then really runs the painting callback, on the window's own
    // picture, so the drawing code is exercised without a visible window. Tests read Drawn to
    // count the drawings and see where they were made.
    void DrawOnView(const TRect &R, const TViewPainter &Draw) override
    {
        Drawn.push_back(R);
        QPainter p(&Picture);
        Draw(p);
    }
    std::vector<TRect> Drawn;
    QImage Picture;
};

// Fixture for point elements. Its helpers put elements into the model arrays and link edges to a
// point by node number: a test gives the point Id 7 and the edge an end node of 7.
struct FixedObjectTest : PolyFixture
{
    void SetUp() override
    {
        // The base fixture is set up first; the colours table is filled on top of it, before a
        // test body looks up a colour.
        PolyFixture::SetUp();
        FillColorsTable();
    }
    // The tests that look at several cases reuse the same Id and empty the obTKam array between
    // them, so each case starts with a new element.
    TTestFixed *Point(int Id, double X = 100, double Y = 200, TObjType t = obTKam)
    {
        auto *p = Make<TTestFixed>(t, Id, X, Y);
        return p;
    }
    // An edge of that type with vertices (relative to the origin (0, 0)) and end nodes.
    TNodeEdge *Edge(TObjType t, int Id, int Nusel, int Kusel, const TRealPointsArr &Pts)
    {
        // The points form a single contour. With the origin at (0, 0) the relative vertices are
        // world coordinates as well, so tests can compare them with node positions directly.
        TNodeEdge *e = MakePoly<TNodeEdge>(t, {0, 0}, {Pts}, Id);
        // Nusel is the node at the first vertex and Kusel the node at the last one. With Nusel 7
        // the element 7 depends on vertex 0; with Kusel 7 and three vertices it depends on vertex
        // 2.
        e->Nusel = Nusel;
        e->Kusel = Kusel;
        return e;
    }
    TDrawWindow &DrawWindow()
    {
        // The fixture's list owns the window, so the returned reference must not be used after the
        // list lets go of it. The cast is valid because the last entry was made as a TDrawWindow
        // one line earlier.
        Windows.push_back(std::make_unique<TDrawWindow>());
        return static_cast<TDrawWindow &>(*Windows.back());
    }
};

} // namespace

TEST_F(FixedObjectTest, FrameAndScreenRectangles)
{
    // 25.4 pixels per inch: 1000 pixels to the metre, so at 1:N the view has 1000 / N pixels per
    // world unit and a symbol of base scale B is B / N of its natural size.
    PinPPI pin(25.4);
    // The size used without a symbol: 5 x 5 around (100, 200) gives the frame 97.5 to 102.5 by
    // 197.5 to 202.5.
    const DefSize size(obTKam, 5, 5);
    struct Row
    {
        const char *name;
        int symbol; // 0 none, 1 unscaled, 2 scaled with base scale 2000
        double angle;
        double sc;  // pixels per world unit of the screen rectangle's view
        TRealRect frame;
        TRealRect screen; // with DeltaX 10, DeltaY 20
    };
    // Rectangles are listed left, right, top, bottom. The screen value is world times sc, less the
    // delta in pixels: 97.5 * 2 - 10 = 185. An unscaled symbol keeps its pixels around the scaled
    // centre: at sc 0.25 the centre is 100 * 0.25 - 10 = 15, so it spans 5 to 25. A scaled one
    // with base 2000 at sc 0.25, that is 1:4000, is drawn at half size: 15 - 5 = 10 to 20. Its
    // frame is taken at the base scale, where 10 pixels are 10 / 0.5 = 20 units: 80 to 120.
    const Row rows[] = {
        {"no symbol", 0, 0, 2, {97.5, 102.5, 197.5, 202.5}, {185, 195, 375, 385}},
        {"no symbol, turned", 0, 45, 1, {97.5, 102.5, 197.5, 202.5}, {87.5, 92.5, 177.5, 182.5}},
        {"unscaled symbol: its pixels at every scale", 1, 0, 2, {90, 110, 195, 205}, {180, 200, 375, 385}},
        {"unscaled symbol at another scale", 1, 0, 0.25, {90, 110, 195, 205}, {5, 25, 25, 35}},
        {"unscaled symbol turned a quarter", 1, 90, 1, {95, 105, 190, 210}, {85, 95, 170, 190}},
        {"scaled symbol at its base scale", 2, 0, 0.5, {80, 120, 190, 210}, {30, 50, 75, 85}},
        {"scaled symbol at twice its base scale", 2, 0, 0.25, {80, 120, 190, 210}, {10, 20, 27.5, 32.5}},
        {"scaled symbol at half its base scale", 2, 0, 1, {80, 120, 190, 210}, {70, 110, 170, 190}},
        {"scaled symbol turned a quarter", 2, 90, 0.5, {90, 110, 180, 220}, {35, 45, 70, 90}},
    };
    const auto unscaled = RectSymbol(false, 0);
    const auto scaled = RectSymbol(true, 2000);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTestFixed *p = Point(1);
        p->SetSymbol(r.symbol == 0 ? nullptr : r.symbol == 1 ? unscaled.get() : scaled.get());
        p->SetAngleField(r.angle);
        // Recomputed after both the symbol and the angle are set, since the frame depends on the
        // two of them. The default 5 x 5 square keeps its frame when turned by 45 degrees.
        p->UpdateRect();
        const TRealRect f = p->FrameRect();
        const TRealRect s = p->GetScreenRect(10, 20, r.sc);
        for (auto [got, want] : {std::pair{f, r.frame}, std::pair{s, r.screen}}) {
            EXPECT_NEAR(got.Left, want.Left, 1e-9);
            EXPECT_NEAR(got.Right, want.Right, 1e-9);
            EXPECT_NEAR(got.Top, want.Top, 1e-9);
            EXPECT_NEAR(got.Bottom, want.Bottom, 1e-9);
        }
        // The width is the symbol's natural one, 20, in the turned and scaled rows too; it follows
        // neither the angle nor the base scale.
        EXPECT_EQ(p->Width(), r.symbol ? 20 : 5);
        // Empties the array so that the next row can make its own element with Id 1. The pointer p
        // is finished with here.
        Use<TTestFixed>(obTKam).Clear();
    }
}

// The element is painted with sizes around the limit, and the recorded default figure tells
// whether painting got that far. One side of 3 pixels is enough; both sides must be shorter for
// the element to be left out.
TEST_F(FixedObjectTest, NothingIsPaintedBelowThreePixelsEachWay)
{
    QImage img(300, 300, QImage::Format_RGB32);
    QPainter painter(&img);
    struct Row
    {
        int w, h;
        double y;
        bool painted;
    };
    // the screen rectangle widened to whole pixels: 2 x 2 is left out, 2 x 3 and 3 x 2 are drawn
    const Row rows[] = {{2, 2, 100, false}, {2, 3, 100.5, true}, {3, 2, 100, true}, {1, 1, 100, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << " x " << r.h);
        // Made before the element and restored at the end of this pass, so one row's size doesn't
        // leak into the next.
        const DefSize size(obTKam, r.w, r.h);
        TTestFixed *p = Point(1, r.w == 3 ? 100.5 : 100, r.y);
        TSchemViewParams vp;
        vp.Cnv = &painter;
        vp.ClipR = {0, 0, 300, 300};
        p->Paint(vp);
        // An ASSERT, because the checks below index the first recorded figure.
        ASSERT_EQ(p->Figures.size(), r.painted ? 1u : 0u);
        if (r.painted) {
            EXPECT_EQ(p->Figures[0].Right - p->Figures[0].Left, r.w);
            EXPECT_EQ(p->Figures[0].Bottom - p->Figures[0].Top, r.h);
        }
        Use<TTestFixed>(obTKam).Clear();
    }
}

// Each state is painted twice. With a symbol the colours are read back from the picture's pixels;
// without one they are the pair recorded by the default figure. Both paths must choose the same
// state for the same element.
TEST_F(FixedObjectTest, ColoursByStateForTheSymbolAndTheDefaultFigure)
{
    PinPPI pin(96);
    const int sel = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), -2);
    const int selBg = GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), -2);
    const int noPeriod = GroupColor(cgEvery, QStringLiteral("NoPeriod"), -2);
    const int out = GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), -2);
    const int outBg = GroupColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), -2);
    // Pure green has the same number in $BBGGRR and in RGB order, so the value reads the same
    // either way.
    const int own = 0x00FF00; // the symbol's own colour
    struct Row
    {
        const char *name;
        TObjPaintMode mode;
        bool edited, selected, printSel;
        int kontur; // the element's contour; the active one is 1
        bool viewAll, outOfPeriod;
        TColorPair symbol;  // colours the symbol shows (its own where -1 was handed)
        TColorPair figure;  // colours handed to the default figure (own: 7, 8)
    };
    // The rows fix the order of precedence: black and white modes first, then being edited, then
    // selection, then a foreign contour, then the period. For instance, "edited" is also selected
    // and lies in contour 2, yet gets the edit colours, and "other contour" is also out of period,
    // yet gets the foreign contour's colours. The figure's pairs 1, 2 and 3, 4 differ from its own
    // 7, 8, so a wrong branch shows at once.
    const Row rows[] = {
        {"black and white screen", opmScreenBW, false, false, false, 1, false, false, {0, 0xFFFFFF}, {1, 2}},
        {"black and white print, also selected", opmPrintBW, false, true, false, 1, false, false, {0, 0xFFFFFF}, {1, 2}},
        {"black and white beats being edited", opmScreenBW, true, false, false, 1, false, false, {0, 0xFFFFFF}, {1, 2}},
        {"edited", opmScreen, true, true, false, 2, false, false, {own, own}, {3, 4}},
        {"selected", opmScreen, false, true, false, 2, false, false, {sel, selBg}, {sel, selBg}},
        {"selected in a print that hides the selection", opmPrint, false, true, true, 1, false, false, {own, own}, {7, 8}},
        {"active contour, in period", opmScreen, false, false, false, 1, false, false, {own, own}, {7, 8}},
        {"active contour, out of period", opmScreen, false, false, false, 1, false, true, {noPeriod, noPeriod}, {noPeriod, noPeriod}},
        {"other contour, every contour shown", opmScreen, false, false, false, 2, true, false, {own, own}, {7, 8}},
        {"other contour, out of period, every contour shown", opmScreen, false, false, false, 2, true, true, {noPeriod, noPeriod}, {noPeriod, noPeriod}},
        {"other contour", opmScreen, false, false, false, 2, false, true, {out, outBg}, {out, outBg}},
    };
    const auto symbol = RectSymbol(false, 0, own);
    // The rows are written against this state: kontur 1 is the active contour and 2 a foreign one,
    // and the period stands at 45000, which an element starting at 45001 has not reached.
    Man().ActiveKontur.Id = 1;
    Man().ActivePeriod.aDate = 45000;
    ParamSet.ViewAllPeriods = true;
    ParamSet.ShowSelection = true;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ParamSet.ViewAllKonturs = r.viewAll;
        // Despite its name, the flag set to true is the case where a print leaves out the
        // selection colours.
        ParamSet.PrintOpt.PrintSel = r.printSel;
        for (bool withSymbol : {true, false}) {
            TTestFixed *p = Point(1, 50, 50);
            p->UpdateColors(7, 8);
            p->SetIdKontur(r.kontur);
            // A start date of 45001 is one past the active 45000, which puts the element out of
            // period.
            if (r.outOfPeriod)
                p->SetDates(45001, 0);
            if (r.selected)
                p->Select(false);
            if (r.edited)
                p->SetInEdit(true);
            p->SetSymbol(withSymbol ? symbol.get() : nullptr);
            QImage img(100, 100, QImage::Format_RGB32);
            // Grey is neither the symbol's green nor the black or white of the monochrome modes,
            // so a symbol that was not painted can't pass for one of these.
            img.fill(QColor(0x80, 0x80, 0x80));
            QPainter painter(&img);
            TSchemViewParams vp;
            vp.Cnv = &painter;
            vp.ClipR = {0, 0, 100, 100};
            vp.PaintMode = r.mode;
            p->Paint(vp);
            // Painting is finished before the pixels are read.
            painter.end();
            if (withSymbol) {
                // the inside shows the fill, the left side the border (colours are $BBGGRR)
                EXPECT_EQ(img.pixel(50, 50), ColorToQColor(r.symbol.Fill).rgb());
                // The unscaled symbol is 20 pixels wide around x = 50, so x = 40 is its left
                // border while (50, 50) lies well inside.
                EXPECT_EQ(img.pixel(40, 50), ColorToQColor(r.symbol.Border).rgb());
            } else {
                ASSERT_EQ(p->Colors.size(), 1u);
                EXPECT_EQ(p->Colors[0], r.figure);
            }
            Use<TTestFixed>(obTKam).Clear();
        }
    }
}

// One edge of each type starts at node 7, so the node number can't tell them apart and the active
// network's kind alone decides which are found.
TEST_F(FixedObjectTest, DependentEdgesAreSearchedInTheArraysOfTheActiveNetworkKind)
{
    ParamSet.AutoUsels = true;
    const TObjType edgeTypes[] = {obTruba, obHVSTruba, obDrTruba, obTKORoad, obEL_AirLine, obEL_KabLine};
    int id = 100;
    for (TObjType t : edgeTypes)
        Edge(t, ++id, 7, 0, {{0, 0}, {10, 0}});
    struct Row
    {
        int base;
        std::vector<TObjType> found;
    };
    // Kinds 2 to 5 have arrays of their own, and 5 has two, searched in the order listed. The
    // values -1, 0, 1 and 6 all lead to obTruba, so a kind without a case of its own falls back to
    // it.
    const Row rows[] = {{-1, {obTruba}},     {0, {obTruba}},   {1, {obTruba}},
                        {2, {obHVSTruba}},   {3, {obDrTruba}}, {4, {obTKORoad}},
                        {5, {obEL_AirLine, obEL_KabLine}}, {6, {obTruba}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.base);
        // Set before the element enters edit, because the search happens at that moment.
        Man().ActiveNetwork.Base = r.base;
        TTestFixed *p = Point(7);
        p->SetInEdit(true);
        std::vector<TObjType> got;
        for (const TDepend &d : p->depends)
            got.push_back(d.tip);
        EXPECT_EQ(got, r.found);
        // Leaves edit before the element is removed, so the next row starts with a new search.
        p->SetInEdit(false);
        Use<TTestFixed>(obTKam).Clear();
    }
}

TEST_F(FixedObjectTest, DependentEndsAreFoundByAbsoluteNodeNumber)
{
    ParamSet.AutoUsels = true;
    // Three vertices make the last index 2, which can't be confused with a start at 0 or with a
    // fixed index 1.
    const TRealPointsArr three{{0, 0}, {10, 0}, {10, 10}};
    Edge(obTruba, 1, 7, 9, three);   // starts on it
    Edge(obTruba, 2, -7, 9, three);  // starts on its outlet
    Edge(obTruba, 3, 9, 7, three);   // ends on it
    Edge(obTruba, 4, 9, -7, three);  // ends on its outlet
    Edge(obTruba, 5, 9, 8, three);   // elsewhere
    Edge(obTruba, 6, 7, 0, {});      // no vertices
    Edge(obTruba, 8, 7, 0, three)->MarkDeleted();
    TTestFixed *p = Point(7);
    p->SetInEdit(true);
    std::vector<std::pair<int, int>> got;
    for (const TDepend &d : p->depends) {
        got.emplace_back(d.obj->Id(), d.nVert);
        // Finding the edges makes no labels; those are created separately.
        EXPECT_EQ(d.aLabel, nullptr);
    }
    // The pairs are edge Id and dependent vertex, in the order the edges were made. Edge 5 touches
    // other nodes, edge 6 has no vertex to move and edge 8 is marked deleted, so none of the three
    // appears.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 2}, {4, 2}}));

    // only when the element enters edit with AutoUsels on, and only for point types
    p->SetInEdit(false);
    // The element has just left edit, so the next SetInEdit(true) is a new entry and the list is
    // built again under the changed setting.
    ParamSet.AutoUsels = false;
    p->SetInEdit(true);
    EXPECT_TRUE(p->depends.empty());
    ParamSet.AutoUsels = true;
    // Has the same number 7 and the setting is on again, so the type is what keeps its list empty.
    TTestFixed *line = Point(7, 0, 0, obLine);
    line->SetInEdit(true);
    EXPECT_TRUE(line->depends.empty());
}

// Moves the element with OffsetObj and compares the whole vertex list of three edges, so a vertex
// moved by mistake shows as well as one left behind.
TEST_F(FixedObjectTest, ADragMovesExactlyTheDependentEnds)
{
    ParamSet.AutoUsels = true;
    TNodeEdge *start = Edge(obTruba, 1, 7, 0, {{100, 200}, {150, 200}, {150, 250}});
    TNodeEdge *end = Edge(obTruba, 2, 0, 7, {{0, 200}, {100, 200}});
    // Its first vertex lies exactly on the element but its end nodes are 0: dependence goes by
    // node number, not by coordinates.
    TNodeEdge *other = Edge(obTruba, 3, 0, 0, {{100, 200}, {0, 0}});
    TTestFixed *p = Point(7);
    p->SetInEdit(true);
    ASSERT_EQ(p->depends.size(), 2u);
    TTestSchemForm &w = AddWindow();
    // Drops the repaints caused by the preparation, so the count below covers the drag alone.
    w.Invalidated.clear();

    p->OffsetObj(3, -4, true);
    EXPECT_EQ(p->Position(), (TRealPoint{103, 196}));
    EXPECT_EQ(start->Figure().vertexes, (TRealPointsArr{{103, 196}, {150, 200}, {150, 250}}));
    // Here the dependent end is the last vertex: (100, 200) plus (3, -4) gives (103, 196), and the
    // far end stays.
    EXPECT_EQ(end->Figure().vertexes, (TRealPointsArr{{0, 200}, {103, 196}}));
    EXPECT_EQ(other->Figure().vertexes, (TRealPointsArr{{100, 200}, {0, 0}}));
    EXPECT_EQ(end->FrameRect().Right, 103) << "the edge's rectangle follows";
    // one repaint covers the element and both edges before and after
    ASSERT_EQ(w.Invalidated.size(), 1u);
    const TRect inv = w.Invalidated[0];
    // The left limit comes from the far end of the second edge at x = 0, the right and bottom ones
    // from the first edge's corner and end at x = 150 and y = 250. The element's own rectangle
    // would not reach any of them.
    EXPECT_LE(inv.Left, 0);
    EXPECT_GE(inv.Right, 150);
    EXPECT_GE(inv.Bottom, 250);

    // with AutoUsels off the ends stay
    ParamSet.AutoUsels = false;
    // The element is still in edit, so the setting is also looked at when moving, not just when
    // the edges are searched.
    p->OffsetObj(10, 0, false);
    EXPECT_EQ(start->Figure().vertexes[0], (TRealPoint{103, 196}));
    EXPECT_EQ(p->Position(), (TRealPoint{113, 196}));
}

// Takes the last two inspector entries and drives each through its cycle: Update loads the
// element's value into the entry, SetValueField changes the entry alone, and SetElemValue writes
// it back to the element.
TEST_F(FixedObjectTest, InspectorEntriesAreTheVertexAndTheSymbol)
{
    TTestFixed *p = Point(7, 10, 20);
    const auto symbol = RectSymbol(false, 0);
    TElemProperties props = p->GetProperties();
    // Must stop the test when it fails, since size() - 2 is unsigned and would wrap round for a
    // shorter list.
    ASSERT_GE(props.size(), 2u);
    auto *vertex = dynamic_cast<TVertexProperty *>(props[props.size() - 2].get());
    auto *sym = dynamic_cast<TSymbolProperty *>(props.back().get());
    ASSERT_TRUE(vertex && sym);
    EXPECT_EQ(vertex->Name, QStringLiteral("Вершина, пикс"));
    EXPECT_EQ(sym->Name, QStringLiteral("Символ"));
    EXPECT_EQ(sym->Tip(), 3);
    EXPECT_TRUE(vertex->isEditable && sym->isEditable);
    vertex->Update();
    EXPECT_EQ(vertex->Value(), (TRealPoint{10, 20}));
    vertex->SetValueField({30, 40});
    vertex->SetElemValue();
    EXPECT_EQ(p->Position(), (TRealPoint{30, 40}));
    sym->SetValueField(symbol.get());
    sym->SetElemValue();
    EXPECT_EQ(p->Symbol(), symbol.get());
    // Loads the value from the element again, so the comparison covers the reading direction too.
    sym->Update();
    EXPECT_EQ(sym->Value(), symbol.get());
}

TEST_F(FixedObjectTest, TheLengthLabelStandsFiveUnitsFromTheMovedEnd)
{
    ParamSet.AutoUsels = true;
    TDrawWindow &w = DrawWindow();
    struct Row
    {
        const char *name;
        TRealPointsArr pts; // the edge; the element stands at (100, 200)
        bool atStart;       // the edge starts on the element, else ends there
        const char *caption;
        TPoint at;          // the label's world position
        bool drawn;
    };
    // The label lies 5 units from the moved end on the straight line to the far end, rounded to
    // whole units. In the bent row that line runs from (100, 200) to (200, 100), so 5 / sqrt(2) =
    // 3.54 gives 103.54 and 196.46, hence (104, 196). The caption adds up the segments, 100 + 100,
    // and not the straight distance. With coinciding ends there is no direction to place it by,
    // though the length 50 + 50 still goes into the caption.
    const Row rows[] = {
        {"a straight edge of 100 m ending on the node", {{0, 200}, {100, 200}}, false, "100,00", {95, 200}, true},
        {"starting on the node", {{100, 200}, {100, 300}}, true, "100,00", {100, 205}, true},
        {"bent: towards the far end, the length of every segment", {{100, 200}, {100, 100}, {200, 100}}, true, "200,00", {104, 196}, true},
        {"5 units long: on the moved end", {{100, 200}, {103, 204}}, true, "5,00", {100, 200}, true},
        {"no group separator", {{100, 200}, {1334.567, 200}}, true, "1234,57", {105, 200}, true},
        {"the ends coincide: kept where it was, not drawn", {{100, 200}, {150, 200}, {100, 200}}, true, "100,00", {0, 0}, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TNodeEdge *e = Edge(obTruba, 1, r.atStart ? 7 : 0, r.atStart ? 0 : 7, r.pts);
        TTestFixed *p = Point(7);
        p->SetInEdit(true);
        ASSERT_EQ(p->depends.size(), 1u);
        // Forgets earlier drawings, so what is counted comes from CreateLabel.
        w.Drawn.clear();
        p->depends[0].CreateLabel();
        const TVLLabel *label = p->depends[0].aLabel.get();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Caption, QString::fromUtf8(r.caption));
        EXPECT_EQ((TPoint{label->X, label->Y}), r.at);
        ASSERT_EQ(w.Drawn.size(), r.drawn ? 1u : 0u);
        if (r.drawn) {
            // the text's rectangle starts at the label's screen point (the view: 1 pixel per unit)
            EXPECT_EQ(w.Drawn[0].Left, r.at.X);
            EXPECT_EQ(w.Drawn[0].Top, r.at.Y);
            // A lower bound only, as the exact width of the text depends on the font.
            EXPECT_GT(w.Drawn[0].Right - w.Drawn[0].Left, 20);
        }
        // The element leaves edit and is removed before the edge is deleted, because its dependent
        // entries point at that edge. The edge has to go as well, or the next row would find two.
        p->SetInEdit(false);
        Use<TTestFixed>(obTKam).Clear();
        e->Owner()->Del(e);
    }
}

TEST_F(FixedObjectTest, LabelsComeWithThePressAndGoWithTheRelease)
{
    ParamSet.AutoUsels = true;
    ParamSet.ShowUselsLabels = true;
    TDrawWindow &w = DrawWindow();
    Edge(obTruba, 1, 7, 0, {{100, 200}, {200, 200}});
    Edge(obTruba, 2, 0, 7, {{100, 100}, {100, 200}});
    TNodeEdge *otherNet = Edge(obTruba, 3, 7, 0, {{100, 200}, {100, 300}});
    // The edge still starts at node 7, so it remains dependent and is moved; it merely gets no
    // label.
    otherNet->SetIdNetwork(5);
    TTestFixed *p = Point(7);
    SchemState.fMode = TSchemModeSet{mdEdit};
    // Sends a left button message at the given point through the element's own handler and returns
    // whether it was taken.
    auto press = [&](unsigned msg, int x, int y) {
        TMessage m = TMessage::Make(msg, MK_LBUTTON, x, y);
        return p->MessageHandler(&w, m);
    };
    // the first press takes the element into edit: its edges are found and get their labels
    ASSERT_TRUE(press(WM_LBUTTONDOWN, 100, 200));
    ASSERT_EQ(p->depends.size(), 3u);
    EXPECT_TRUE(p->depends[0].aLabel && p->depends[1].aLabel);
    EXPECT_FALSE(p->depends[2].aLabel) << "an edge of another network";
    // A copy, because the drag changes the label and the old place is needed afterwards to look
    // for its repaint.
    const TVLLabel first = *p->depends[0].aLabel;
    EXPECT_EQ((TPoint{first.X, first.Y}), (TPoint{105, 200}));

    // a drag moves both ends and the labels along; the old places are repainted
    w.Drawn.clear();
    w.Invalidated.clear();
    // Ten units to the right of the press. The first edge now runs from 110 to 200, so its caption
    // becomes 90,00 and its label moves from 105 to 115.
    TMessage move = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, 110, 200);
    p->DoMouseMove(&w, move);
    EXPECT_EQ(p->Position(), (TRealPoint{110, 200}));
    const TVLLabel *l = p->depends[0].aLabel.get();
    EXPECT_EQ((TPoint{l->X, l->Y}), (TPoint{115, 200}));
    EXPECT_EQ(l->Caption, QStringLiteral("90,00"));
    // One drawing for each of the two labelled edges.
    EXPECT_EQ(w.Drawn.size(), 2u);
    bool oldPlaceCleared = false;
    // The old place counts as repainted when some invalidated rectangle has its top left corner at
    // the label's former position.
    for (const TRect &r : w.Invalidated)
        oldPlaceCleared |= r.Left == first.X && r.Top == first.Y;
    EXPECT_TRUE(oldPlaceCleared);

    // the release takes them away
    w.Invalidated.clear();
    ASSERT_TRUE(press(WM_LBUTTONUP, 110, 200));
    for (const TDepend &d : p->depends)
        EXPECT_FALSE(d.aLabel);
    EXPECT_FALSE(w.Invalidated.empty());

    // without the setting, or outside the moving modes, no labels
    ParamSet.ShowUselsLabels = false;
    ASSERT_TRUE(press(WM_LBUTTONDOWN, 110, 200));
    // The entry itself is still there after the press; the setting affects its label, not the
    // search.
    EXPECT_FALSE(p->depends[0].aLabel);
    // Ends the press, so that the next one starts from a released button.
    press(WM_LBUTTONUP, 110, 200);
    ParamSet.ShowUselsLabels = true;
    // The labels setting is on again, so the object mode is what suppresses them here.
    Man().SetCurrObjMode(omDevide);
    ASSERT_TRUE(press(WM_LBUTTONDOWN, 110, 200));
    EXPECT_FALSE(p->depends[0].aLabel);
}

TEST_F(FixedObjectTest, SchematicExtent)
{
    // The extent is a global shared with other code, so the test clears it before and after use.
    ClearSchemBounds();
    EXPECT_EQ(GetSchemBoundsWidth(), 0) << "empty";
    EXPECT_EQ(GetSchemBoundsHeight(), 0);
    IncludeInSchemBounds({10.4, -3.6});
    // Coordinates are rounded to the nearest whole number, not cut off: -3.6 becomes -4. The first
    // point sets both the minimum and the maximum, so the span of a single point is 0.
    EXPECT_EQ((std::array{SchemBounds.MaxX, SchemBounds.MaxY, SchemBounds.MinX, SchemBounds.MinY}), (std::array{10, -4, 10, -4}));
    EXPECT_EQ(GetSchemBoundsWidth(), 0);
    IncludeInSchemBounds({-20, 6});
    // The limits are now -20 to 10 and -4 to 6, which makes 30 and 10.
    EXPECT_EQ(GetSchemBoundsWidth(), 30);
    EXPECT_EQ(GetSchemBoundsHeight(), 10);
    // points beyond the 32-bit range are clamped; the span stays within it
    IncludeInSchemBounds({1e12, -1e12});
    IncludeInSchemBounds({-1e12, 1e12});
    EXPECT_EQ(SchemBounds.MaxX, INT_MAX);
    EXPECT_EQ(SchemBounds.MinY, INT_MIN);
    // INT_MAX - INT_MIN doesn't fit an int, so the span is limited to INT_MAX instead of wrapping
    // to a negative number.
    EXPECT_EQ(GetSchemBoundsWidth(), INT_MAX);
    EXPECT_EQ(GetSchemBoundsHeight(), INT_MAX);
    ClearSchemBounds();
    EXPECT_EQ(GetSchemBoundsWidth(), 0);
}

// TCheckedEdge logs its Id and the node number it was asked about, so the log shows both which
// edges CheckEdgesUselsById reached and in what order.
TEST_F(FixedObjectTest, EveryEdgeArrayReReadsItsEndsAtTheNode)
{
    // The log is shared between edges and may hold entries from earlier use.
    TCheckedEdge::Checked().clear();
    // made in the reverse order of the arrays
    const TObjType types[] = {obEL_KabLine, obEL_AirLine, obTKORoad, obDrTruba, obHVSTruba, obTruba};
    int id = 1;
    for (TObjType t : types)
        MakePoly<TCheckedEdge>(t, {0, 0}, {{{0, 0}, {1, 1}}}, id++);
    // A second edge in the first array, with Id 7, shows that an array is gone through to its end
    // and in order of insertion.
    MakePoly<TCheckedEdge>(obTruba, {0, 0}, {{{0, 0}, {1, 1}}}, id++);
    Make<TTestFixed>(obTKam, 50); // not an edge
    CheckEdgesUselsById(42);
    // The arrays go from obTruba to obEL_KabLine, the reverse of the order of creation: 6 and 7
    // first, then 5 down to 1. The point element 50 is absent.
    EXPECT_EQ(TCheckedEdge::Checked(), (std::vector<std::pair<int, int>>{{6, 42}, {7, 42}, {5, 42}, {4, 42}, {3, 42}, {2, 42}, {1, 42}}));
}
