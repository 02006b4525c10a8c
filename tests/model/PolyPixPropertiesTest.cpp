// The inspector entries of polygon and polyline objects: which entries each kind lists, edits
// through them, and values that follow the object.
#include "PolyTestKit.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"

namespace {

using PolyPixPropertiesTest = PolyFixture;

// The order of the list is kept, so comparing the result also checks the order in which the
// inspector shows the entries.
QStringList Names(const TElemProperties &Props)
{
    QStringList out;
    for (const auto &p : Props)
        out << p->Name;
    return out;
}

// The returned pointer belongs to the list, so it is valid only while Props lives. A missing name
// gives null, which lets callers test for entries that a kind does not have.
TElemProperty *Entry(const TElemProperties &Props, const QString &Name)
{
    for (const auto &p : Props)
        if (p->Name == Name)
            return p.get();
    return nullptr;
}

} // namespace

TEST_F(PolyPixPropertiesTest, EntriesByKind)
{
    const QStringList base{QStringLiteral("Идентификатор"), QStringLiteral("Тип элемента"), QStringLiteral("Слой")};
    struct Row
    {
        const char *name;
        TObjType type;
        bool polygon;
        QStringList added;
    };
    const Row rows[] = {
        {"a polygon", obBuild, true,
         {QStringLiteral("Вершины, мм"), QStringLiteral("Стиль линии"), QStringLiteral("Стиль заливки"), QStringLiteral("Периметр, м"),
          QStringLiteral("Площадь, м2")}},
        {"a pipe", obTruba, false, {QStringLiteral("Вершины, мм"), QStringLiteral("Стиль линии"), QStringLiteral("Длина, м")}},
        {"a measuring segment", obDistance, false, {QStringLiteral("Вершины, мм"), QStringLiteral("Стиль линии")}},
    };
    // The unit in the vertex entry's name follows this global setting, so it is set explicitly
    // before names are compared.
    ParamSet.PropertiesEditor.CoordsMetric = 1;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly<TPlainPolygon>(r.type, {}, {{{0, 0}, {3, 0}, {3, 4}}}))
                                      : MakePoly<TPlainLine>(r.type, {}, {{{0, 0}, {3, 4}}});
        const TElemProperties props = o->GetProperties();
        EXPECT_EQ(Names(props), base + r.added);
        EXPECT_TRUE(Entry(props, QStringLiteral("Вершины, мм"))->isEditable);
        // Not every kind lists these values, so a missing entry is passed over here. The
        // comparison of names above has already checked which ones are present.
        for (const char *ro : {"Периметр, м", "Площадь, м2", "Длина, м"})
            if (TElemProperty *p = Entry(props, QString::fromUtf8(ro))) {
                EXPECT_FALSE(p->isEditable);
            }
    }
    ParamSet.PropertiesEditor.CoordsMetric = 0;
    TPlainLine *pixels = MakePoly<TPlainLine>(obTruba, {}, {{{0, 0}, {3, 4}}}, 2);
    // Index 3 is the first entry after the three common ones.
    EXPECT_EQ(Names(pixels->GetProperties())[3], QStringLiteral("Вершины, пикс")) << "the unit of the user's setting";
}

TEST_F(PolyPixPropertiesTest, EditsAndValues)
{
    TPlainPolygon *o = MakePoly(obBuild, {100, 100}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}}});
    // The second figure is made active, so the edit below must reach it and leave the first alone.
    o->SetActiveFigure(1);
    AddWindow();
    TElemProperties props = o->GetProperties();
    auto *vertexes = static_cast<TVertexArrProperty *>(Entry(props, QStringLiteral("Вершины, пикс")));
    ASSERT_TRUE(vertexes);
    vertexes->Update();
    // The entry shows absolute coordinates: the origin (100, 100) plus the relative (20, 0) gives
    // (120, 100).
    EXPECT_EQ(vertexes->Value(), (TRealPointsArr{{120, 100}, {130, 100}, {130, 110}}));
    vertexes->SetValueField({{120, 100}, {140, 100}, {140, 120}, {120, 120}});
    // SetValueField changes only the entry's own value; this call carries it over to the object.
    vertexes->SetElemValue();
    EXPECT_EQ(o->GetPoints().back(), (TRealPoint{120, 120}));
    EXPECT_EQ(o->FigurePixCount(0), 4) << "the other figure stays";
    // Vertex 1 of figure 0, relative to the origin, is unchanged, so the edit did not shift the
    // figure it left alone.
    EXPECT_EQ(o->GetRVertex(1, 0), (TRealPoint{10, 0}));
    EXPECT_DOUBLE_EQ(o->FrameRect().Bottom, 120) << "repainted with the new rectangle";

    auto *perimeter = static_cast<TFloatProperty *>(Entry(props, QStringLiteral("Периметр, м")));
    auto *area = static_cast<TFloatProperty *>(Entry(props, QStringLiteral("Площадь, м2")));
    perimeter->Update();
    area->Update();
    // The edited figure is a square of side 20, so its perimeter is 80 and its area 400. Only the
    // active figure counts here.
    EXPECT_DOUBLE_EQ(perimeter->Value(), 80);
    EXPECT_DOUBLE_EQ(area->Value(), 400);
    o->SetIsGroupEdit(true);
    perimeter->Update();
    area->Update();
    // In group edit all figures are summed. The first is a square of side 10, which adds 40 to the
    // perimeter and 100 to the area: 120 and 500.
    EXPECT_DOUBLE_EQ(perimeter->Value(), 120);
    EXPECT_DOUBLE_EQ(area->Value(), 500);

    TLineStyle line;
    line.Id = 3;
    TFillStyle fill;
    fill.Id = 4;
    auto *lineStyle = static_cast<TLineStyleProperty *>(Entry(props, QStringLiteral("Стиль линии")));
    lineStyle->SetValueField(&line);
    lineStyle->SetElemValue();
    EXPECT_EQ(o->LineStyle(), &line);
    auto *fillStyle = static_cast<TFillStyleProperty *>(Entry(props, QStringLiteral("Стиль заливки")));
    fillStyle->SetValueField(&fill);
    fillStyle->SetElemValue();
    EXPECT_EQ(o->FillStyle(), &fill);

    // A free line drawn as a polygon but styled as a line: a fill style does not take.
    TFreeLine *free = MakePoly<TFreeLine>(obLine, {}, {{{0, 0}, {5, 0}, {5, 5}}}, 2);
    // The object is made a polygon before its entries are requested, because a line does not list
    // a fill style.
    free->SetIsPolygon(true);
    TElemProperties freeProps = free->GetProperties();
    auto *freeFill = static_cast<TFillStyleProperty *>(Entry(freeProps, QStringLiteral("Стиль заливки")));
    ASSERT_TRUE(freeFill);
    freeFill->SetValueField(&fill);
    freeFill->SetElemValue();
    EXPECT_EQ(free->FillStyle(), nullptr);
    // Update reads the object again, so the entry drops the refused style and shows what the
    // object really has.
    freeFill->Update();
    EXPECT_EQ(freeFill->Value(), nullptr);
}
