// Thematic map model: the stored JSON of each kind, range presets and lookup, field order and
// the value of a field on a data row.
#include "../common/UserTalk.h"
#include "platform/ClientDataSet.h"
#include "styles/SchemObjectsStyle.h"
#include "thememaps/VLThemeMapObject.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

using vlproto::FieldType;

namespace {

// Builds map objects in memory with no server, puts JSON or fields into them and checks what comes
// out. The suite setup fills the shared metadata and switches the default locale to Russian, which
// the expected texts with a decimal comma depend on. Pipes makes a bare map of a given kind, Parse
// turns its JSON back into an object for key checks, and the later tests use fields, ranges and a
// small data set directly. The suite teardown restores the locale, so the two suite methods must
// stay paired.
struct ThemeMapModel : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // The metadata is global to the test program, so it is loaded only when no earlier suite
        // has filled it.
        if (MetaElements.Elements.empty()) {
            MetaElements.ReadUserParamsFromServer = false;
            MetaElements.Load_XML();
            MetaElements.Fill();
        }
        // The current default has to be copied before setDefault replaces it, otherwise the
        // teardown would restore the Russian one.
        Saved() = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    // The locale before the suite comes back after it (the later suites expect the test main's).
    static void TearDownTestSuite() { QLocale::setDefault(Saved()); }
    // A function-local static needs no definition outside the struct. Its first value is the
    // default locale at the first call, and the setup then assigns it explicitly.
    static QLocale &Saved()
    {
        static QLocale saved;
        return saved;
    }

    // Text that is not a JSON object gives an empty object here, so bad output shows up as missing
    // keys and not as a parse error.
    static QJsonObject Parse(const QString &Text) { return QJsonDocument::fromJson(Text.toUtf8()).object(); }
    static std::unique_ptr<TThemeMap> Pipes(int Tip)
    {
        auto m = NewThemeMap(Tip, nullptr);
        // Object type and network kind are set by hand because no stored row supplies them. The
        // field codes used in these tests are looked up in the metadata of this type.
        m->fObjType = 2;
        m->fNetBase = 0;
        return m;
    }
};

// Writes a map, reads the text into a fresh map of the same kind and writes it again, once for
// each of the four kinds.
TEST_F(ThemeMapModel, EachKindWritesItsKeysAndReadsThemBack)
{
    struct Case
    {
        int tip;
        // QJsonObject returns its keys sorted, capitals before small letters, so a new key must be
        // put at its sorted place and not at the end.
        const char *keys; // the root keys besides "Fields", in order
    } cases[] = {
        {tmtStyle, "UseDefStyle,sColBrush,sColPen,sFill,sLine,sScaleLine,sWidth"},
        {tmtSymbol, ""},
        {tmtBarChart, "barH,barW,orient"},
        {tmtCircleChart, "isPercent,pColor,pWidth,radius"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tip);
        auto m = Pipes(c.tip);
        TThemeMapField *f = m->AddFormulaField();
        f->Formula = QStringLiteral("[Dп]*2");
        f->Koef = 2.5;
        f->Pref = QStringLiteral("D=");
        f->Font.IsScaled = true;
        const QJsonObject root = Parse(m->ToJSON());
        QStringList keys = root.keys();
        keys.removeAll(QStringLiteral("Fields"));
        EXPECT_EQ(keys.join(QLatin1Char(',')), QString::fromLatin1(c.keys));
        const QJsonObject fo = root.value(QLatin1String("Fields")).toArray().at(0).toObject();
        // The count is exact: a key added to the field's JSON breaks this check until the number
        // is raised.
        EXPECT_EQ(fo.keys().size(), 14) << "a field without ranges writes no Ranges key";
        auto back = Pipes(c.tip);
        back->FromJSON(m->ToJSON());
        ASSERT_EQ(back->FieldsCount(), 1);
        EXPECT_EQ(back->Field()->fType, tpFormula);
        EXPECT_EQ(back->Field()->Formula, f->Formula);
        EXPECT_EQ(back->Field()->Koef, 2.5);
        EXPECT_EQ(back->Field()->Pref, QStringLiteral("D="));
        EXPECT_TRUE(back->Field()->Font.IsScaled);
        // Comparing the two texts also covers the keys that have no check of their own above.
        EXPECT_EQ(back->ToJSON(), m->ToJSON());
    }
}

// The whole text is compared, so the sorted key order and the compact form count too. A map
// without fields writes no "Fields" key.
TEST_F(ThemeMapModel, DefaultsOfTheChartKindsAreWritten)
{
    EXPECT_EQ(Pipes(tmtBarChart)->ToJSON(), QStringLiteral("{\"barH\":100,\"barW\":10,\"orient\":0}"));
    EXPECT_EQ(Pipes(tmtCircleChart)->ToJSON(), QStringLiteral("{\"isPercent\":false,\"pColor\":0,\"pWidth\":1,\"radius\":25}"));
}

// A key absent from the text overwrites the constructor's default with zero or false; it does not
// leave the default in place.
TEST_F(ThemeMapModel, MissingKeysReadAsZeroAndRangesComeSorted)
{
    auto m = Pipes(tmtStyle);
    // The ranges arrive as 30, 10, 20 and must end as 10, 20, 30. Symbol numbers -4 and 999999
    // match nothing and give a null symbol, just like the range with no symbol key.
    m->FromJSON(QStringLiteral("{\"Fields\":[{\"Type\":1,\"Cod\":\"Dп\",\"Ranges\":[{\"v\":30},{\"v\":10,\"symbol\":-4},{\"v\":20,\"symbol\":999999}]}]}"));
    ASSERT_EQ(m->FieldsCount(), 1);
    const TThemeMapField *f = m->Field();
    EXPECT_EQ(f->Koef, 0);
    EXPECT_EQ(f->Font.Size, 0);
    EXPECT_FALSE(f->ShowValue);
    ASSERT_EQ(f->Ranges.size(), 3u);
    EXPECT_EQ(f->Ranges[0].value, 10);
    EXPECT_EQ(f->Ranges[1].value, 20);
    EXPECT_EQ(f->Ranges[2].value, 30);
    for (const TThemeMapRange &r : f->Ranges) {
        EXPECT_EQ(r.symbol, nullptr);
        EXPECT_EQ(r.symbolKoef, 0);
    }
    EXPECT_EQ(f->MetaField.aType, tpFloat) << "the metadata field is looked up";
    EXPECT_FALSE(static_cast<TThemeMap_Style *>(m.get())->useDefStyle);
}

// Covers empty text, a JSON array and broken JSON. Each must leave the map empty and tell the user
// once.
TEST_F(ThemeMapModel, ParamsThatAreNoObjectGiveNoFieldsAndOneLine)
{
    for (const char *text : {"", "[1,2]", "{oops"}) {
        SCOPED_TRACE(text);
        // A new recorder for each text keeps the line count from adding up over the loop.
        TUserTalk talk;
        auto m = Pipes(tmtBarChart);
        m->fCaption = QStringLiteral("Карта");
        // This field is there to be removed: without it a FromJSON that returned early would also
        // show zero fields.
        m->AddFormulaField();
        m->FromJSON(QString::fromUtf8(text));
        EXPECT_EQ(m->FieldsCount(), 0);
        EXPECT_EQ(talk.Lines.size(), 1);
        // The height falls to 0, not to the 100 a new bar chart starts with, so the settings are
        // read as missing keys even from bad text.
        EXPECT_EQ(static_cast<TThemeMap_BarChart *>(m.get())->barHeight, 0);
    }
}

// By bound, the first range whose value is not below the number wins: 10.5 passes 10 and lands on
// 20, while 31 is above 30 and finds none. By equality 10.5 finds none.
TEST_F(ThemeMapModel, RangeLookupByUpperBoundAndByEquality)
{
    TThemeMapField f(QStringLiteral("Dп"), QString(), tpFloat);
    for (double v : {10.0, 20.0, 30.0})
        f.AddRange(v);
    struct Case
    {
        double value;
        bool byEqual;
        double found; // -1: none
    } cases[] = {
        {-5, false, 10}, {10, false, 10}, {10.5, false, 20}, {20, false, 20}, {29.9, false, 30},
        {30, false, 30}, {31, false, -1}, {10, true, 10},    {10.5, true, -1}, {30, true, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.byEqual ? " equal" : " bound"));
        TThemeMapRange r;
        const bool hit = f.GetRangeByValue(r, c.byEqual, c.value);
        // The expected -1 can mark "none" because the ranges used here are positive.
        EXPECT_EQ(hit, c.found >= 0);
        if (hit)
            EXPECT_EQ(r.value, c.found);
        else
            EXPECT_EQ(r.value, 0) << "the range is reset";
    }
}

// On a style map AddField fills the ranges of a list field from its metadata: the value is the
// index in StrValues and the caption is the string at that index.
TEST_F(ThemeMapModel, BooleanAndListFieldsGetFixedRanges)
{
    auto m = Pipes(tmtStyle);
    TThemeMapField *list = m->AddField(2, 0, QStringLiteral("Прокл"));
    ASSERT_EQ(list->fType, tpArrStr);
    ASSERT_EQ(int(list->Ranges.size()), list->MetaField.StrValues.size());
    for (int i = 0; i < int(list->Ranges.size()); ++i) {
        EXPECT_EQ(list->Ranges[size_t(i)].value, i);
        EXPECT_EQ(list->Ranges[size_t(i)].cap, list->MetaField.StrValues[i]);
    }
    EXPECT_FALSE(list->AllowChangeRanges());

    TThemeMapField b(QStringLiteral("Откл"), QString(), tpBool);
    // This field is built without a map, so its presets have to be requested by hand.
    b.SetRanges();
    ASSERT_EQ(b.Ranges.size(), 2u);
    EXPECT_EQ(b.Ranges[0].Caption(), QStringLiteral("Нет"));
    EXPECT_EQ(b.Ranges[1].Caption(), QStringLiteral("Да"));
    EXPECT_FALSE(b.AllowChangeRanges());
    TThemeMapRange r;
    // The field itself tells which lookup applies to it, and true is looked up as 1.
    ASSERT_TRUE(b.GetRangeByValue(r, b.MatchesByEqual(), 1));
    EXPECT_EQ(r.cap, QStringLiteral("Да"));

    // A chart field gets no presets.
    auto chart = Pipes(tmtBarChart);
    EXPECT_TRUE(chart->AddField(2, 0, QStringLiteral("Прокл"))->Ranges.empty());
}

// For a dictionary field AddRange hands over to the picker hook. Two picks make four Add calls,
// but entries 3 and 5 are already present the second time, so two ranges remain.
TEST_F(ThemeMapModel, ADictionaryValuePickedTwiceGivesOneRange)
{
    TThemeMapField f(QStringLiteral("Мат"), QString(), tpDirectory);
    int asked = 0;
    PickDictionaryValues = [&asked](const QString &, const std::function<void(const QString &, int)> &Add) {
        ++asked;
        Add(QStringLiteral("Сталь"), 3);
        Add(QStringLiteral("Чугун"), 5);
    };
    // The 0 passed in does not become a range, and -1 comes back in place of an index.
    EXPECT_EQ(f.AddRange(0), -1);
    EXPECT_EQ(f.AddRange(0), -1);
    // The hook is global and its lambda refers to the local counter, so it must be cleared before
    // this test returns.
    PickDictionaryValues = nullptr;
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(f.Ranges.size(), 2u);
    EXPECT_EQ(f.Ranges[0].Caption(), QStringLiteral("Сталь"));
    EXPECT_EQ(f.Ranges[1].value, 5);
}

// Without a caption of its own a range shows its number in the default locale, so 2.5 reads "2,5".
// A set caption takes precedence.
TEST_F(ThemeMapModel, RangeCaptionShowsTheValueWithTheUsersSeparator)
{
    TThemeMapRange r;
    r.Init();
    r.value = 10;
    EXPECT_EQ(r.Caption(), QStringLiteral("10"));
    r.value = 2.5;
    EXPECT_EQ(r.Caption(), QStringLiteral("2,5"));
    r.cap = QStringLiteral("малые");
    EXPECT_EQ(r.Caption(), QStringLiteral("малые"));
    EXPECT_EQ(r.style->ColFill(), 0);
    EXPECT_EQ(r.style->Tol(), 1);
}

// A move at the edge returns false and changes nothing. Deleting index 5 of two fields is ignored,
// and a lookup outside 0..1 gives null.
TEST_F(ThemeMapModel, FieldsMoveOnlyInsideTheList)
{
    auto m = Pipes(tmtBarChart);
    m->AddField(2, 0, QStringLiteral("Dп"));
    m->AddField(2, 0, QStringLiteral("Длина"));
    EXPECT_FALSE(m->UpField(0));
    EXPECT_FALSE(m->DownField(1));
    EXPECT_EQ(m->GetField(0)->Cod, QStringLiteral("Dп"));
    EXPECT_TRUE(m->DownField(0));
    EXPECT_EQ(m->GetField(0)->Cod, QStringLiteral("Длина"));
    EXPECT_TRUE(m->UpField(1));
    EXPECT_EQ(m->GetField(0)->Cod, QStringLiteral("Dп"));
    m->DeleteField(5);
    EXPECT_EQ(m->FieldsCount(), 2);
    EXPECT_EQ(m->GetField(-1), nullptr);
    EXPECT_EQ(m->GetField(2), nullptr);
}

TEST_F(ThemeMapModel, ValueOfAFieldOnADataRow)
{
    TClientDataSet ds;
    ds.CreateDataSet({{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::Boolean},
                      {QStringLiteral("N"), FieldType::Integer}, {QStringLiteral("D"), FieldType::DateTime}},
                     {{1.26, true, 7, QDateTime(QDate(2021, 3, 4), QTime(0, 0))}});
    // Values are taken from the row under the cursor, so the data set must stand on its single row
    // before the loop.
    ds.First();
    struct Case
    {
        const char *cod;
        TMETA_Type type;
        double koef;
        // For a float this is the number of decimals, for a date a pattern. An empty one leaves
        // the float unrounded and writes the date as day.month.year.
        const char *format;
        const char *formula;
        // Dates count as days from 30 December 1899, which makes 4 March 2021 equal to 44259. The
        // formula case gives 7 - 6 + 1 = 2.
        double value;
        const char *text;
    } cases[] = {
        {"A", tpFloat, 2, "1", "", 2.5, "2,5"},            // 2.52 rounded to one decimal
        {"A", tpFloat, 1, "x", "", 1.26, "1,26"},          // a format that is no integer leaves it
        {"A", tpFloat, 1, "", "", 1.26, "1,26"},
        {"N", tpInt, 2, "", "", 7, "7"},                   // no factor on integers
        {"B", tpBool, 1, "", "", 1, "Да"},
        {"Формула", tpFormula, 1, "", "[N]-6+[B]", 2, "2"},  // a boolean column counts 1
        {"Формула", tpFormula, 1, "", "[A]+*", 0, "0"},    // not computable
        {"D", tpDate, 1, "", "", 44259, "04.03.2021"},
        {"D", tpDate, 1, "yyyy", "", 44259, "2021"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cod + std::string(" ") + c.formula);
        TThemeMapField f(QString::fromUtf8(c.cod), QString(), c.type);
        f.Koef = c.koef;
        f.Format = QString::fromUtf8(c.format);
        f.Formula = QString::fromUtf8(c.formula);
        // No case expects -1, so a value that was never written would be noticed.
        double v = -1;
        // A formula that cannot be computed still counts as a value, namely 0; a blank one,
        // checked after the loop, does not.
        EXPECT_TRUE(ThemeMapFieldValue(f, ds, v));
        EXPECT_NEAR(v, c.value, 1e-9);
        EXPECT_EQ(ThemeMapValueText(f, ds, v), QString::fromUtf8(c.text));
    }
    TThemeMapField blank(QStringLiteral("Формула"), QString(), tpFormula);
    double v = 5;
    EXPECT_FALSE(ThemeMapFieldValue(blank, ds, v)) << "a blank formula gives no value";
}

} // namespace
