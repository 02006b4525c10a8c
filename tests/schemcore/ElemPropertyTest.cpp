// Property-inspector entries: texts of each kind, typed input, the write closures, point units.
#include "geo/VLGeometry.h"
#include "schemcore/ElemProperty.h"
#include <gtest/gtest.h>

// Drives property entries with local variables in place of element fields. Update pulls a value
// through the UpdateValue closure into the entry, ToString and FromString show and change that
// held value, and SetElemValue pushes it out through SetValue. Between typing and SetElemValue the
// held value and the field differ, so the checks look at both sides. The integer argument of the
// text calls picks a coordinate in the point entries; single-valued entries are given -1.
TEST(ElemProperty, TextsAndTypedInputByKind)
{
    int stored = 7;
    TIntegerProperty i(QStringLiteral("Номер"), true);
    i.UpdateValue = [&] { return stored; };
    i.SetValue = [&](const int &v) { stored = v; };
    i.Update();
    EXPECT_EQ(i.ToString(-1), QStringLiteral("7"));
    i.FromString(-1, QStringLiteral("12x"));
    EXPECT_EQ(i.Value(), 7) << "not a whole number";
    i.FromString(-1, QStringLiteral(" 12 "));
    EXPECT_EQ(stored, 7) << "typing writes nothing yet";
    i.SetElemValue();
    EXPECT_EQ(stored, 12);

    double f = 0;
    TFloatProperty fp(QStringLiteral("Длина"), true);
    fp.SetValue = [&](const double &v) { f = v; };
    for (const char *typed : {"12.5", "12,5"}) {
        fp.FromString(-1, QString::fromUtf8(typed));
        fp.SetElemValue();
        EXPECT_DOUBLE_EQ(f, 12.5) << typed;
    }
    // Text that is no number sets the float entry to 0, dropping the 12.5 held from the loop,
    // whereas the integer entry above kept its 7.
    fp.FromString(-1, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(fp.Value(), 0);
    EXPECT_EQ(fp.ToString(-1), QStringLiteral("0"));
    fp.SetValueField(1.25);
    EXPECT_EQ(fp.ToString(-1), QStringLiteral("1,25")) << "in the application locale";

    TBooleanProperty b(QStringLiteral("Флаг"), false);
    bool written = false;
    b.SetValue = [&](const bool &) { written = true; };
    // The false in the constructor blocks only the write: FromString still changes the held value,
    // so the mark shows although SetElemValue then does nothing.
    b.FromString(-1, QStringLiteral("*"));
    EXPECT_EQ(b.ToString(-1), QStringLiteral("*"));
    b.SetElemValue();
    EXPECT_FALSE(written) << "a read-only entry writes nothing";
    b.FromString(-1, QStringLiteral("да"));
    EXPECT_EQ(b.ToString(-1), QString());

    TColorProperty c(QStringLiteral("Цвет"), true);
    EXPECT_EQ(c.aType, ptColor);
    c.SetValueField(255);
    EXPECT_EQ(c.ToString(-1), QString());

    TLineStyleProperty ls(QStringLiteral("Стиль линии"), true);
    EXPECT_EQ(ls.ToString(-1), QStringLiteral("Не задан"));
    EXPECT_EQ(ls.GetId(), 0);
    ls.SetById(12345);
    EXPECT_EQ(ls.Value(), nullptr);
    TSymbolProperty sp(QStringLiteral("Символ"), true, 3);
    EXPECT_EQ(sp.Tip(), 3);
    EXPECT_EQ(sp.aType, ptSymbol);
}

TEST(ElemProperty, PointsInScreenMillimetres)
{
    SetScreenPixelsPerInch(96);
    // Text indices run through the coordinates, X and Y in turn: 0 is the first X, 3 the second Y.
    // At 96 pixels per inch, 96 px is one inch or 25.4 mm, and 48 px is 12.7 mm.
    TRealPointsArr pts{{96, 48}, {0, -96}};
    TVertexArrProperty v(QStringLiteral("Вершины"), true);
    EXPECT_EQ(v.CoordType(), ctMM);
    EXPECT_EQ(v.Name, QStringLiteral("Вершины")) << "the constructor adds no unit";
    v.SetCoordType(ctMM);
    EXPECT_EQ(v.Name, QStringLiteral("Вершины, мм"));
    v.UpdateValue = [&] { return pts; };
    v.SetValue = [&](const TRealPointsArr &p) { pts = p; };
    v.Update();
    EXPECT_EQ(v.VertexCount(), 2);
    EXPECT_EQ(v.ToString(0), QStringLiteral("25,4"));
    EXPECT_EQ(v.ToString(1), QStringLiteral("12,7"));
    EXPECT_EQ(v.ToString(3), QStringLiteral("-25,4"));
    EXPECT_EQ(v.ToString(4), QString()) << "beyond the list";
    EXPECT_EQ(v.ToString(-1), QString());
    // Index 2 is X of the second point: 50.8 / 25.4 * 96 = 192 px. Index 9 lies past the four
    // coordinates and must neither change a point nor lengthen the list.
    v.FromString(2, QStringLiteral("50.8"));
    v.FromString(9, QStringLiteral("1"));
    v.SetElemValue();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts[1].X, 192);
    EXPECT_DOUBLE_EQ(pts[0].X, 96);

    TRealPoint p{10, 20};
    TVertexProperty vp(QStringLiteral("Вершина"), true);
    vp.SetCoordType(ctPixel);
    EXPECT_EQ(vp.Name, QStringLiteral("Вершина, пикс"));
    vp.UpdateValue = [&] { return p; };
    vp.SetValue = [&](const TRealPoint &v) { p = v; };
    vp.Update();
    // Only Y is typed. X keeps the 10 that Update fetched, because SetElemValue writes the whole
    // point back.
    vp.FromString(1, QStringLiteral("-3,5"));
    EXPECT_EQ(vp.ToString(0), QStringLiteral("10"));
    EXPECT_EQ(vp.ToString(2), QString());
    vp.SetElemValue();
    EXPECT_EQ(p, (TRealPoint{10, -3.5}));
    TVertexProperty deg(QStringLiteral("Точка"), false);
    deg.SetCoordType(ctLatLong);
    EXPECT_EQ(deg.Name, QStringLiteral("Точка, °"));
    SetScreenPixelsPerInch(0);
}

TEST(ElemProperty, GroupChoiceFontAndPicture)
{
    int lineType = 1;
    QString face = QStringLiteral("Arial");
    TGroupProperty g(QStringLiteral("Рамка"), false);
    // The group owns the entry; the returned raw pointer is for setting it up and stays usable
    // only while g lives.
    auto *choice = g.AddProperty(std::make_unique<TArrayProperty>(QStringLiteral("Тип"), true));
    choice->SetArrValues({QStringLiteral("сплошная"), QStringLiteral("штрих")});
    choice->UpdateValue = [&] { return lineType; };
    choice->SetValue = [&](const int &v) { lineType = v; };
    auto *font = g.AddProperty(std::make_unique<TFontProperty>(QStringLiteral("Шрифт"), true));
    font->UpdateValue = [&] { return face; };
    EXPECT_EQ(g.aType, ptGroup);
    ASSERT_EQ(g.Members().size(), 2u);
    EXPECT_EQ(g.Members()[1].get(), font);
    // The group passes Update on to its members, which is why both show their values without being
    // updated themselves.
    g.Update();
    EXPECT_EQ(g.ToString(-1), QString());
    EXPECT_EQ(choice->ToString(-1), QStringLiteral("штрих"));
    EXPECT_EQ(font->ToString(-1), QStringLiteral("Arial"));
    choice->FromString(-1, QStringLiteral("сплошная"));
    EXPECT_EQ(choice->Value(), 1) << "the editor stores the index, typed text is not taken";
    // With two choices, an index on either side of 0 to 1 falls back to the first text; an empty
    // list has no text to fall back to and gives an empty string.
    for (int outside : {-1, 2, 100}) {
        choice->SetValueField(outside);
        EXPECT_EQ(choice->ToString(-1), QStringLiteral("сплошная")) << outside;
    }
    choice->SetValueField(0);
    choice->SetElemValue();
    EXPECT_EQ(lineType, 0);
    EXPECT_EQ(TArrayProperty(QStringLiteral("Пусто"), true).ToString(-1), QString());

    TPictureProperty pic(QStringLiteral("Изображение"), true);
    EXPECT_EQ(pic.aType, ptPicture);
    EXPECT_EQ(pic.ToString(-1), QStringLiteral("(Не задано)"));
    QImage img(2, 2, QImage::Format_RGB32);
    pic.SetValueField(img);
    EXPECT_EQ(pic.ToString(-1), QStringLiteral("(Изображение)"));
}
