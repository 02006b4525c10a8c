// The style records of schematic objects, family by family: constructors and colour groups,
// colour properties, JSON keys, library lookups and copying.
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include <gtest/gtest.h>
#include <climits>
#include <memory>

namespace {

// One symbol 7, line style 8 and fill style 9 in the libraries for the test's duration.
struct Libraries
{
    // Each library gets one entry under its own id, because FromJSON turns ids back into objects
    // by looking them up. The ids 7, 8 and 9 differ, so a lookup in the wrong library finds
    // nothing.
    Libraries()
    {
        FillColorsTable();
        auto s = std::make_unique<TSymbol>();
        s->SetId(7);
        // Ownership moves to the library here. GetById(7) then hands out the library's own object,
        // which has to stay in place while a style refers to it.
        SymbolsManadger.Section(3).Items.push_back(std::move(s));
        auto l = std::make_unique<TLineStyle>();
        l->Id = 8;
        LineStylesManadger.Styles.push_back(std::move(l));
        auto f = std::make_unique<TFillStyle>();
        f->Id = 9;
        FillStylesManadger.Styles.push_back(std::move(f));
    }
    // The libraries are globals, so entries left behind would leak into later tests. Tests declare
    // Libraries first: it is destroyed last, after the styles that refer to its entries, and also
    // when an ASSERT returns early.
    ~Libraries()
    {
        SymbolsManadger.Clear();
        LineStylesManadger.Clear();
        FillStylesManadger.Clear();
    }
};

// ToJSON adds to the object it is given, so starting from an empty one yields exactly the style's
// own keys. Two styles can then be compared by all their stored values at once.
QJsonObject Json(const TSOBaseStyle &s)
{
    QJsonObject o;
    s.ToJSON(o);
    return o;
}

} // namespace

// The families differ on the general group: a fixed style takes its colours, while polyline and
// polygon styles start at 0. A text style has no border or fill, so both read 0 whatever colour it
// was given.
TEST(SchemObjectsStyle, ConstructorsTakeTheirGroupsColours)
{
    FillColorsTable();
    const TColor pipe0 = GroupColor(cgPipe, 0), pipe1 = GroupColor(cgPipe, 1);
    const TColor every0 = GroupColor(cgEvery, 0), every1 = GroupColor(cgEvery, 1);
    // Were both colours 0, the fixed row for the general group would expect the same zeros as the
    // polyline and polygon rows, and the difference would go untested.
    ASSERT_TRUE(every0 != 0 || every1 != 0) << "the general group needs colours for this test";

    const struct
    {
        const char *name;
        std::shared_ptr<TSOBaseStyle> s;
        TColor border, fill;
    } rows[] = {
        {"fixed", std::make_shared<TSOFixedStyle>(cgPipe), pipe0, pipe1},
        // a fixed style takes the general group's colours too
        {"fixed, general group", std::make_shared<TSOFixedStyle>(cgEvery), every0, every1},
        // a polyline style has one colour: its border, which is also its fill
        {"polyline", std::make_shared<TSOPolylineStyle>(cgPipe, 2), pipe0, pipe0},
        {"polyline, general group", std::make_shared<TSOPolylineStyle>(cgEvery, 2), 0, 0},
        {"polygon", std::make_shared<TSOPolygonStyle>(cgPipe, 1), pipe0, pipe1},
        {"polygon, general group", std::make_shared<TSOPolygonStyle>(cgEvery, 1), 0, 0},
        {"text", std::make_shared<TSOTextStyle>(0x123456, 12, true), 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.s->ColBorder(), r.border);
        EXPECT_EQ(r.s->ColFill(), r.fill);
    }

    // The width is fractional. 2.5 has an exact binary form, so plain equality is enough here and
    // for the other widths in these tests.
    const TSOPolylineStyle line(cgPipe, 2.5);
    EXPECT_EQ(line.Tol(), 2.5);
    EXPECT_FALSE(line.ScaleLine());
    EXPECT_EQ(line.LineType(), 0);
    EXPECT_EQ(line.LineStyle(), nullptr);

    const TSOTextStyle text(0x123456, 12, true);
    EXPECT_EQ(text.Name, QStringLiteral("Arial"));
    EXPECT_EQ(text.Height, 12);
    // A text style built in code starts with no effective height limit. One read from JSON without
    // the key gets 0 instead, as MissingKeysAndUnknownIds shows.
    EXPECT_EQ(text.MaxHeight, INT_MAX);
    EXPECT_EQ(text.Color, 0x123456);
    EXPECT_TRUE(text.IsPersonal);
    EXPECT_FALSE(text.IsBold || text.IsItalic || text.IsUnderline || text.IsStrikeOut);
}

TEST(SchemObjectsStyle, ColourPropertiesPerFamily)
{
    TSOPolylineStyle line(cgLine, 1);
    // Border and fill are one value in a polyline style, so writing either changes both: the fill
    // set to 0x0000FF is read back as the border, then the other way round.
    line.SetColFill(0x0000FF);
    EXPECT_EQ(line.ColBorder(), 0x0000FF);
    line.SetColBorder(0x00FF00);
    EXPECT_EQ(line.ColFill(), 0x00FF00);

    // A polygon style keeps the two colours apart, so the second setter must not disturb the
    // first.
    TSOPolygonStyle poly(cgLine, 1);
    poly.SetColBorder(1);
    poly.SetColFill(2);
    EXPECT_EQ(poly.ColBorder(), 1);
    EXPECT_EQ(poly.ColFill(), 2);

    TSOFixedStyle fixed(cgTKUz);
    fixed.SetColBorder(3);
    fixed.SetColFill(4);
    EXPECT_EQ(fixed.ColBorder(), 3);
    EXPECT_EQ(fixed.ColFill(), 4);

    TSOTextStyle text(5, 10, false);
    // For a text style both setters do nothing: the getters stay at 0 and Color keeps the 5 from
    // the constructor.
    text.SetColBorder(6);
    text.SetColFill(7);
    EXPECT_EQ(text.ColBorder(), 0);
    EXPECT_EQ(text.ColFill(), 0);
    EXPECT_EQ(text.Color, 5);
}

TEST(SchemObjectsStyle, JSONKeysAndRoundTrip)
{
    Libraries libs;
    TSOFixedStyle fixed(cgTKUz);
    fixed.SetColBorder(0x010203);
    fixed.SetColFill(0x040506);
    fixed.SetSymbol(SymbolsManadger.GetById(7));

    TSOPolylineStyle line(cgLine, 1.75);
    line.SetColBorder(0x0A0B0C);
    line.SetLineType(2);
    line.SetScaleLine(true);
    line.SetLineStyle(LineStylesManadger.GetById(8));

    TSOPolygonStyle poly(cgLine, 0.5);
    poly.SetColBorder(11);
    poly.SetColFill(12);
    poly.SetLineType(4);
    poly.SetFillStyle(FillStylesManadger.GetById(9));

    TSOTextStyle text(0x112233, 14, true);
    text.Name = QStringLiteral("Times New Roman");
    text.MaxHeight = 40;
    text.IsBold = true;
    text.IsStrikeOut = true;

    // Whole objects are compared, so an extra key fails just like a missing or renamed one. The
    // polygon has no line style set, and that is written as sLine 0 rather than left out.
    const struct
    {
        const char *name;
        TSOBaseStyle *s;
        QJsonObject keys;
    } rows[] = {
        {"fixed", &fixed, {{"sColPen", 0x010203}, {"sColBrush", 0x040506}, {"sSymbol", 7}}},
        {"polyline", &line, {{"sColPen", 0x0A0B0C}, {"sWidth", 1.75}, {"sLineType", 2}, {"sScaleLine", true}, {"sLine", 8}}},
        {"polygon",
         &poly,
         {{"sColPen", 11}, {"sWidth", 0.5}, {"sLineType", 4}, {"sScaleLine", false}, {"sLine", 0}, {"sColBrush", 12}, {"sFill", 9}}},
        {"text",
         &text,
         {{"sName", "Times New Roman"}, {"sHeight", 14}, {"sMaxHeight", 40}, {"sColor", 0x112233}, {"sBold", true},
          {"sIsItalic", false}, {"sIsUnderline", false}, {"sIsStrikeOut", true}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const QJsonObject o = Json(*r.s);
        EXPECT_EQ(o, r.keys);
        // written into an object of the caller's: other members stay
        QJsonObject mixed{{"other", 1}};
        r.s->ToJSON(mixed);
        EXPECT_EQ(mixed.value("other").toInt(), 1);
    }

    // The receivers start from another group, and the line ones from width 9, so a value that
    // FromJSON failed to read would show up as a difference.
    TSOFixedStyle fixed2(cgBuild);
    fixed2.FromJSON(Json(fixed));
    EXPECT_EQ(Json(fixed2), Json(fixed));
    // Pointers are compared here: the stored id 7 must lead back to the library's own symbol, not
    // to a copy of it.
    EXPECT_EQ(fixed2.Symbol(), SymbolsManadger.GetById(7));
    TSOPolylineStyle line2(cgBuild, 9);
    line2.FromJSON(Json(line));
    EXPECT_EQ(Json(line2), Json(line));
    EXPECT_EQ(line2.LineType(), 2);
    EXPECT_EQ(line2.LineStyle(), LineStylesManadger.GetById(8));
    TSOPolygonStyle poly2(cgBuild, 9);
    poly2.FromJSON(Json(poly));
    EXPECT_EQ(Json(poly2), Json(poly));
    EXPECT_EQ(poly2.FillStyle(), FillStylesManadger.GetById(9));
    TSOTextStyle text2(0, 0, false);
    text2.FromJSON(Json(text));
    EXPECT_EQ(Json(text2), Json(text));
    EXPECT_FALSE(text2.IsPersonal); // not stored
}

// FromJSON replaces the whole state. A missing key gives 0, false or an empty text instead of
// keeping the old value, and an id that the library lacks gives a null reference.
TEST(SchemObjectsStyle, MissingKeysAndUnknownIds)
{
    Libraries libs;
    TSOFixedStyle fixed(cgTKUz);
    fixed.SetSymbol(SymbolsManadger.GetById(7));
    fixed.FromJSON({{"sSymbol", 17}});
    EXPECT_EQ(fixed.Symbol(), nullptr);
    EXPECT_EQ(fixed.ColBorder(), 0);
    EXPECT_EQ(fixed.ColFill(), 0);

    TSOPolygonStyle poly(cgLine, 3);
    poly.SetLineStyle(LineStylesManadger.GetById(8));
    poly.SetFillStyle(FillStylesManadger.GetById(9));
    // The library holds 8, so -8 checks that the sign is not dropped in the lookup. Neither
    // colours nor width are in this object, which is why the width 3 becomes 0.
    poly.FromJSON({{"sLine", -8}, {"sFill", 10}});
    EXPECT_EQ(poly.LineStyle(), nullptr);
    EXPECT_EQ(poly.FillStyle(), nullptr);
    EXPECT_EQ(poly.Tol(), 0);
    EXPECT_FALSE(poly.ScaleLine());
    // An unknown id is not remembered: after reading 10 the style writes 0, so saving it again
    // loses the original reference.
    EXPECT_EQ(Json(poly).value("sFill").toInt(), 0);
    // ids of the other libraries are not confused
    poly.FromJSON({{"sLine", 9}, {"sFill", 8}});
    EXPECT_EQ(poly.LineStyle(), nullptr);
    EXPECT_EQ(poly.FillStyle(), nullptr);

    TSOTextStyle text(1, 12, false);
    text.FromJSON({{"sName", "Arial"}, {"sHeight", 12}});
    EXPECT_EQ(text.MaxHeight, 0);
    EXPECT_EQ(text.Color, 0);
    // the bold key has no "Is"
    text.FromJSON({{"sIsBold", true}});
    EXPECT_FALSE(text.IsBold);
    // This object has no sName either, so the "Arial" read just before is cleared.
    EXPECT_TRUE(text.Name.isEmpty());
}

// Assign reports whether it copied. It accepts the same family, and a polyline also accepts a
// polygon; for the other pairs tried here it returns false.
TEST(SchemObjectsStyle, AssignWithinAFamily)
{
    Libraries libs;
    TSOFixedStyle a(cgTKUz), b(cgBuild);
    a.SetSymbol(SymbolsManadger.GetById(7));
    ASSERT_TRUE(b.Assign(a));
    EXPECT_EQ(Json(b), Json(a));

    TSOPolygonStyle poly(cgLine, 4);
    poly.SetColFill(0x00FFFF);
    poly.SetLineStyle(LineStylesManadger.GetById(8));
    poly.SetFillStyle(FillStylesManadger.GetById(9));
    poly.SetScaleLine(true);
    TSOPolylineStyle line(cgPipe, 1);
    ASSERT_TRUE(line.Assign(poly)); // a polyline takes a polygon's line part
    EXPECT_EQ(line.ColBorder(), poly.ColBorder());
    EXPECT_EQ(line.Tol(), 4);
    EXPECT_EQ(line.LineStyle(), poly.LineStyle());
    EXPECT_TRUE(line.ScaleLine());
    TSOPolygonStyle poly2(cgPipe, 1);
    ASSERT_TRUE(poly2.Assign(poly));
    EXPECT_EQ(Json(poly2), Json(poly));

    TSOTextStyle t1(1, 10, true), t2(2, 20, false);
    t1.IsItalic = true;
    ASSERT_TRUE(t2.Assign(t1));
    EXPECT_EQ(Json(t2), Json(t1));
    // t1 is personal and t2 stays as it was, so Assign does not carry this flag. It needs its own
    // check because the JSON comparison above cannot see it.
    EXPECT_FALSE(t2.IsPersonal);

    // another family: nothing copied
    TSOFixedStyle f(cgTKUz);
    // The snapshot proves that a refused Assign leaves no partial copy behind, not merely that it
    // returns false.
    const QJsonObject before = Json(f);
    EXPECT_FALSE(f.Assign(line));
    EXPECT_EQ(Json(f), before);
    EXPECT_FALSE(t2.Assign(f));
    EXPECT_FALSE(line.Assign(t1));
}

TEST(SchemObjectsStyle, RegistryOwnsOneCaptionStylePerType)
{
    TObjTypesRegistry &reg = ObjTypes();
    for (int i = 0; i < TObjTypesRegistry::Count(); ++i) {
        SCOPED_TRACE(i);
        const TSOTextStyle *s = reg.GetObjsArray(i).fontStyle.get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Color, 0);
        EXPECT_EQ(s->Height, 10);
        EXPECT_EQ(s->MaxHeight, 15);
        EXPECT_FALSE(s->IsPersonal);
        // Each style is compared with those of all earlier types, which covers every pair. If two
        // types shared one object, changing the caption style of one would change the other.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(reg.GetObjsArray(j).fontStyle.get(), s);
    }
}
