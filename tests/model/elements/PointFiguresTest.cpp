// Default figures of the point element classes drawn offscreen and probed at computed pixels:
// the letters of the regulators, the orifice's triangles, the jumper's line width, the hydrant's
// subtypes, the meter's chevron, the inspection well's diameter and tick, the star; colours by
// state across the classes with their exceptions; black-and-white output.
#include "ElemTestKit.h"
#include "model/FixedObject.h"
#include "model/elements/DefFigureElems.h"
#include "model/elements/DrainWells.h"
#include "model/elements/PointFittings.h"
#include "model/elements/TKam.h"

namespace {

constexpr int kBorder = 0x102030;
constexpr int kFill = 0x405060;
constexpr int kWhiteRgb = 0xFFFFFF;

// An inspection well that can be drawn as while it is dragged.
struct TDraggedSeeWell : TDrainSeeWell
{
    using TDrainSeeWell::TDrainSeeWell;
    void SetXor(bool Value) { fXorPaint = Value; }
};

struct PointFigures : ElemsFixture
{
    TFixedObject *Elem(TObjType t)
    {
        auto *o = New<TFixedObject>(t, ++fNextId);
        o->SetColBorder(kBorder);
        o->SetColBgnd(kFill);
        return o;
    }
    // Draws the default figure into (L, T)-(R, B) at that scale; the picture.
    std::unique_ptr<TPicture> Draw(TFixedObject *o, double Scale, TRect R = {100, 100, 120, 120}, TObjPaintMode Mode = opmScreen)
    {
        auto p = std::make_unique<TPicture>(Scale, Mode);
        o->PaintDefFigure(p->View, R);
        return p;
    }
    int fNextId = 0;
    // Pixels of a colour in a column between two rows (both included).
    static int RunInColumn(TPicture &p, int X, int Y0, int Y1, int Colour)
    {
        int n = 0;
        for (int y = Y0; y <= Y1; ++y)
            n += p.At(X, y) == Colour;
        return n;
    }
    // Pixels inside a rectangle that differ from a colour.
    static int Other(TPicture &p, const TRect &R, int Colour)
    {
        int n = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                n += p.At(x, y) != Colour;
        return n;
    }
};

TEST_F(PointFigures, RegulatorLettersFromEightPixelsAndNeverWhileDragged)
{
    SetKeyColor(cgReg, QStringLiteral("RegZnak"), 0x0000FF);
    SetKeyColor(cgRegDH, QStringLiteral("RegDHZnak"), 0x0000FF);
    struct Case
    {
        TObjType type;
        int width;
        bool letters;
    } cases[] = {{obRegul, 7, false}, {obRegul, 8, true}, {obRegul, 16, true}, {obRegulDH, 7, false}, {obRegulDH, 8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(int(c.type)).arg(c.width).toStdString());
        TFixedObject *o = Elem(c.type);
        // The letters in the interior of a 30 pixel tall rectangle, font of 5 x 3 pixels.
        auto p = Draw(o, 3, {100, 100, 100 + c.width, 130});
        const TRect inner{101, 101, 100 + c.width - 1, 129};
        EXPECT_EQ(Other(*p, inner, kFill) > 0, c.letters);
    }
}

TEST_F(PointFigures, RegulatorLettersTakeTheBlackAndWhiteBorderInBlackAndWhitePrint)
{
    SetKeyColor(cgReg, QStringLiteral("RegZnak"), 0x0000FF);
    SetKeyColor(cgReg, QStringLiteral("RegBorderBW"), 0x00FF00);
    SetKeyColor(cgReg, QStringLiteral("RegBgndBw"), kWhiteRgb);
    auto p = Draw(Elem(obRegul), 3, {100, 100, 140, 130}, opmPrintBW);
    int green = 0, red = 0;
    for (int y = 101; y < 129; ++y)
        for (int x = 101; x < 139; ++x) {
            const int c = p->At(x, y);
            green += c == 0x00FF00;
            red += c == 0x0000FF;
        }
    EXPECT_GT(green, 0);
    EXPECT_EQ(red, 0);
}

TEST_F(PointFigures, OrificeTrianglesFromScaleSixTenths)
{
    for (double s : {0.5, 0.59, 0.6, 2.0}) {
        SCOPED_TRACE(s);
        auto p = Draw(Elem(obShaiba), s);
        // Rectangle 100..120: the lower tip at 111, its base on row 119; the upper tip at 108.
        const int expected = s >= 0.6 ? kBorder : kFill;
        EXPECT_EQ(p->At(110, 116), expected);
        EXPECT_EQ(p->At(110, 103), expected);
        // Between the tips the plate stays filled.
        EXPECT_EQ(p->At(110, 110), kFill);
    }
}

TEST_F(PointFigures, JumperLinesHeldToOneOrTwoPixels)
{
    struct Case
    {
        double s;
        int width; // 0: no lines
    } cases[] = {{0.5, 0}, {0.7, 1}, {1.4, 1}, {2.6, 2}, {3, 2}, {6, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        auto p = Draw(Elem(obPeremuchka), c.s, {100, 100, 160, 160});
        // The upper line in a column off the dashed middle, below the outline's row.
        EXPECT_EQ(RunInColumn(*p, 120, 101, 129, kBorder), c.width);
    }
}

TEST_F(PointFigures, HydrantSignBySubtype)
{
    // s = 2, top 100, cx = 110: stem to 90, flag or bar at 90, half bar at 93.
    struct Case
    {
        int subtype;
        bool stem, bar, halfBar, flag;
    } cases[] = {{1, false, false, false, false}, {0, false, false, false, false}, {2, true, false, false, true}, {3, true, true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subtype);
        auto *o = static_cast<TPozhGidr *>(Elem(obPozhGidr));
        o->SetSubType(c.subtype);
        auto p = Draw(o, 2);
        EXPECT_EQ(p->At(110, 95) == kBorder, c.stem);
        EXPECT_EQ(p->At(107, 90) == kBorder, c.bar);
        EXPECT_EQ(p->At(113, 93) == kBorder, c.halfBar);
        EXPECT_EQ(p->At(109, 92) == kBorder, c.flag);
    }
    EXPECT_EQ(static_cast<TPozhGidr *>(Elem(obPozhGidr))->GetSubType(), 3);
}

TEST_F(PointFigures, MeterChevronAboveEightTenths)
{
    for (double s : {0.8, 0.81, 2.0}) {
        SCOPED_TRACE(s);
        auto p = Draw(Elem(obSchetchik), s, {100, 100, 130, 130});
        // From (110, 110) through (120, 115) to (110, 120).
        const int expected = s > 0.8 ? kBorder : kFill;
        EXPECT_EQ(p->At(110, 110), expected);
        EXPECT_EQ(p->At(120, 115), expected);
        EXPECT_EQ(p->At(110, 120), expected);
    }
}

TEST_F(PointFigures, InspectionWellDiameterAndTickFromEightTenthsNeverWhileDragged)
{
    SetKeyColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), kFill);
    struct Case
    {
        double s;
        bool dragged, marks;
    } cases[] = {{0.79, false, false}, {0.8, false, true}, {2, false, true}, {2, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        TDraggedSeeWell w(ObjTypes()[obDrSeeWell].ObjectsArr.get());
        w.SetColBorder(kBorder);
        w.SetColBgnd(kFill);
        TFixedObject *o = &w;
        TPicture p(c.s);
        if (c.dragged) {
            // A dragged figure is drawn XOR over black: its fill shows as the fill colour.
            p.Image.fill(Qt::black);
            w.SetXor(true);
        }
        o->PaintDefFigure(p.View, {100, 100, 130, 130});
        const int inside = kFill;
        // The diameter on row 115, the tick below the centre (115, 116).
        EXPECT_EQ(p.At(104, 115) != inside, c.marks);
        EXPECT_EQ(p.At(115, 116) != inside, c.marks);
    }
}

TEST_F(PointFigures, StarOuterRadiusIsTheWholeWidth)
{
    auto p = Draw(Elem(obSymbol), 1, {100, 100, 120, 120});
    // Centre (110, 110): the top tip at (110, 90), beyond the rectangle; the others at 18 degrees.
    EXPECT_NE(p->At(110, 92), kWhiteRgb);
    EXPECT_EQ(p->At(110, 88), kWhiteRgb);
    EXPECT_NE(p->At(127, 105), kWhiteRgb); // near the tip at (129, 104)
    EXPECT_EQ(p->At(110, 110), kFill);
}

// Fill colours by state, first rule that applies, across the classes drawn with the point rule.
TEST_F(PointFigures, ColourPrecedenceAcrossClasses)
{
    struct Row
    {
        TObjType type;
        ColorGroups group;
        const char *editKey, *bwKey;
        bool round, period;
    } rows[] = {
        {obTKam, cgTKUz, "TKBgndEdit", "TKBgndBw", false, true},
        {obUsel, cgTKUz, "TKBgndEdit", "TKBgndBw", true, true},
        {obRegul, cgReg, "RegBgndEdit", "RegBgndBw", false, true},
        {obShaiba, cgShaib, "ShaibaBgndEdit", "ShaibBgndBw", false, true},
        {obPeremuchka, cgPerem, "PeremBgndEdit", "PeremBgndBw", false, true},
        {obPozhGidr, cgGidrant, "GidrantBgndEdit", "GidrantBgndBw", true, true},
        {obSchetchik, cgSchetchik, "SchetBgndEdit", "SchetBgndBw", true, true},
        {obDrKolodec, cgDrKolodec, "DrKolodecBgndEdit", "DrKolodecBgndBw", false, true},
        {obDrSeeWell, cgDrSeeWell, "DrSeeWellBgndEdit", "DrSeeWellBgndBw", true, true},
        {obEL_Opora, cgEL_Opora, "EL_OporaBgndEdit", "EL_OporaBgndBw", true, true},
        {obEL_Mufta, cgEL_Mufta, "EL_MuftaBgndEdit", "EL_MuftaBgndBw", true, true},
        {obEL_VRU, cgEL_VRU, "EL_VRUBgndEdit", "EL_VRUBgndBw", false, true},
        {obEL_ComApparat, cgEL_KomApp, "EL_KomAppBgndEdit", "EL_KomAppBgndBw", false, true},
        {obBackKlapan, cgBackKlapan, "BackKalapanBgndEdit", "BackKalapanBgndBw", true, true},
        {obRegulDH, cgRegDH, "RegDHBgndEdit", "RegDHBgndBw", false, true},
        {obSymbol, cgSymbol, "SymbolBgndEdit", "SymbolBgndBw", true, false},
        {obGeoLab, cgGeoLab, "GeoBgndEdit", "GeoBgndBw", true, false},
    };
    constexpr int kEdit = 0x0A0B0C, kBW = 0x0D0E0F, kSel = 0x111213, kOut = 0x141516, kNoPeriod = 0x171819;
    SetKeyColor(cgEvery, QStringLiteral("EverySelBgnd"), kSel);
    SetKeyColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), kOut);
    SetKeyColor(cgEvery, QStringLiteral("NoPeriod"), kNoPeriod);
    enum State { Own, OutOfPeriod, OtherContour, OtherContourAllShown, Selected, Edited, BlackAndWhite, EditedSelectedBW };
    for (const Row &r : rows) {
        SetKeyColor(r.group, QString::fromLatin1(r.editKey), kEdit);
        SetKeyColor(r.group, QString::fromLatin1(r.bwKey), kBW);
        for (State s : {Own, OutOfPeriod, OtherContour, OtherContourAllShown, Selected, Edited, BlackAndWhite, EditedSelectedBW}) {
            SCOPED_TRACE(QStringLiteral("type %1 state %2").arg(int(r.type)).arg(int(s)).toStdString());
            ParamSet.ViewAllKonturs = false;
            TFixedObject *o = Elem(r.type);
            TObjPaintMode mode = opmScreen;
            int expected = kFill;
            switch (s) {
            case Own: break;
            case OutOfPeriod:
                o->SetDateB(Man().ActivePeriod.aDate + 10);
                expected = r.period ? kNoPeriod : kFill;
                break;
            case OtherContour:
                o->SetIdKontur(2);
                expected = kOut;
                break;
            case OtherContourAllShown:
                o->SetIdKontur(2);
                o->SetDateB(Man().ActivePeriod.aDate + 10);
                ParamSet.ViewAllKonturs = true;
                expected = r.period ? kNoPeriod : kFill;
                break;
            case Selected:
                o->Select(false);
                expected = kSel;
                break;
            case Edited:
                o->Select(false);
                o->SetInEdit(true);
                expected = kEdit;
                break;
            case BlackAndWhite:
                mode = opmScreenBW;
                expected = kBW;
                break;
            case EditedSelectedBW:
                o->Select(false);
                o->SetInEdit(true);
                mode = opmPrintBW;
                // A node in print takes its own rectangle, here under 3 x 3 pixels: not drawn.
                expected = r.type == obUsel ? kWhiteRgb : kBW;
                break;
            }
            auto p = Draw(o, 0.5, {100, 100, 120, 120}, mode);
            const int x = r.type == obSymbol ? 110 : r.round ? 103 : 102, y = r.type == obSymbol ? 110 : r.round ? 110 : 103;
            EXPECT_EQ(p->At(x, y), expected);
            o->SetInEdit(false);
            }
    }
}

TEST_F(PointFigures, ChamberInBlackAndWhiteTakesItsBlackAndWhitePair)
{
    SetKeyColor(cgTKUz, QStringLiteral("TKBorderBW"), 0x000080);
    SetKeyColor(cgTKUz, QStringLiteral("TKBgndBw"), 0x808000);
    for (TObjPaintMode m : {opmScreenBW, opmPrintBW}) {
        auto p = Draw(Elem(obTKam), 1, {100, 100, 120, 120}, m);
        EXPECT_EQ(p->At(100, 110), 0x000080);
        EXPECT_EQ(p->At(119, 110), 0x000080);
        EXPECT_EQ(p->At(110, 110), 0x808000);
        EXPECT_EQ(p->At(120, 110), kWhiteRgb);
    }
}

} // namespace
