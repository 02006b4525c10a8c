// The text lines of a label built from one data row, and the measured size of an entry.
#include "labels/VLLabelObject.h"
#include "platform/ClientDataSet.h"
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using vlproto::FieldType;

namespace {

struct LabelValues : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // MetaElements outlives this suite, so it is filled only when nothing in this process has
        // done so yet.
        if (MetaElements.Elements.empty()) {
            MetaElements.ReadUserParamsFromServer = false;
            MetaElements.Load_XML();
            MetaElements.Fill();
        }
        // The expected texts need this locale's decimal comma, as in 12,345. The teardown sets the
        // C locale, not the one found here.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    static void TearDownTestSuite() { QLocale::setDefault(QLocale::c()); }

    // A row of the pipe query: integer, floats, a date, a flag, a list index, a dictionary text.
    void SetUp() override
    {
        ds.CreateDataSet({{QStringLiteral("Id"), FieldType::Integer},
                          {QStringLiteral("ГодП"), FieldType::Integer},
                          {QStringLiteral("Dп"), FieldType::Float},
                          {QStringLiteral("Длина"), FieldType::Float},
                          {QStringLiteral("ПДатаН"), FieldType::DateTime},
                          {QStringLiteral("Откл"), FieldType::Boolean},
                          {QStringLiteral("Прокл"), FieldType::Integer},
                          {QStringLiteral("Мат"), FieldType::String}},
                         {{7, 1985, 159.0, 12.345, QDateTime(QDate(2021, 3, 4), QTime(5, 6)), true, 1, QStringLiteral("Сталь")}});
        ds.First();
        set.ObjType = 2;
        set.NetBase = 0;
        set.LabelParams = std::make_unique<TLabelParams>();
    }
    // Fields holds pointers, so a returned reference stays valid while further fields are added,
    // as the tests with several fields need.
    TLabelField &Add(const char *cod, TMETA_Type type)
    {
        set.LabelParams->Fields.push_back(std::make_unique<TLabelField>(QString::fromUtf8(cod), QString(), type));
        return *set.LabelParams->Fields.back();
    }
    // Gives one string per built line, not per field: fields joined by IsToPrevious share one.
    QStringList Lines()
    {
        TLabelElemParams e(&set);
        e.LoadData(ds, set);
        QStringList out;
        for (const TLabelValue &v : e.Values)
            out << v.text;
        return out;
    }

    TClientDataSet ds;
    TLabelSet set{nullptr};
};

} // namespace

TEST_F(LabelValues, OneFieldByTypeKoefAndFormat)
{
    struct R { const char *cod; TMETA_Type type; double koef; const char *format; const char *formula; const char *text; };
    // Worked rows: 12.345 with Koef 2 is 24.69, shown as 24,7 with one place. Format -1 rounds to
    // tens, giving 10. The formula 12.345*2+1985 is 2009.69, shown as 2009,7. 159/1000 times Koef
    // 1000 is 159 again.
    const R rows[] = {
        {"ГодП", tpInt, 1000, "2", "", "1985"},            // integers ignore Koef and Format
        {"Длина", tpFloat, 1, "", "", "12,345"},           // no Format: not rounded
        {"Длина", tpFloat, 1, "2", "", "12,34"},           // ties to even on the scaled value (1234.5)
        {"Длина", tpFloat, 1, "0", "", "12"},
        {"Длина", tpFloat, 1, "-1", "", "10"},
        {"Длина", tpFloat, 2, "1", "", "24,7"},
        {"Длина", tpFloat, 0, "", "", "0"},                // Koef 0 gives 0
        {"Длина", tpFloat, 1, "x", "", "12,345"},          // a Format that is no integer: unrounded
        {"Длина", tpFloat, 1, "21", "", "12,345"},         // beyond 20 places: unrounded
        {"ПДатаН", tpDate, 1, "", "", "04.03.2021"},
        {"ПДатаН", tpDate, 1, "yyyy-MM-dd hh:mm", "", "2021-03-04 05:06"},
        {"Откл", tpBool, 1, "", "", "Да"},
        {"Прокл", tpArrStr, 1, "", "", "Подземная канальная"},
        {"Мат", tpDirectory, 1, "", "", "Сталь"},
        {"Формула", tpFormula, 1, "1", "[Длина]*2+[ГодП]", "2009,7"},
        {"Формула", tpFormula, 1000, "", "[dп]/1000", "159"}, // codes in any letter case, Koef applied
        {"Формула", tpFormula, 1, "", "[Мат]+1", "###"},      // a dictionary text is no number
        {"Формула", tpFormula, 1, "", "1/", "###"},           // the calculator refuses
        {"Формула", tpFormula, 1, "", "  ", ""},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(std::string(r.cod) + " " + r.format + " " + r.formula);
        // The rows share one set, so without this the fields of earlier rows would add lines of
        // their own.
        set.LabelParams->ClearFields();
        TLabelField &f = Add(r.cod, r.type);
        f.Koef = r.koef;
        f.Format = QString::fromUtf8(r.format);
        f.Formula = QString::fromUtf8(r.formula);
        // The whole list is compared, so a blank formula must still give one line, with empty
        // text.
        EXPECT_EQ(Lines(), QStringList{QString::fromUtf8(r.text)});
    }
}

TEST_F(LabelValues, ListIndexOutOfRangeGivesEmptyText)
{
    ds.CreateDataSet({{QStringLiteral("Прокл"), FieldType::Integer}}, {{9}});
    ds.First();
    Add("Прокл", tpArrStr).Pref = QStringLiteral("П:");
    // The prefix shows that only the value is blank: the line itself is kept.
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("П:")});
}

TEST_F(LabelValues, PrefixPostfixAndTwoNumericFieldsOnOneLine)
{
    TLabelField &a = Add("Мат", tpDirectory);
    a.Pref = QStringLiteral("[");
    a.Post = QStringLiteral("]");
    // The second field's 159 would fall in this range (index 0) and the third field's 12.345 in
    // the next one (index 1), so rIndex tells which number was used.
    a.Ranges.push_back({100, 200, {QStringLiteral("Arial"), 20, 0xFF}});
    a.Ranges.push_back({10, 20, {QStringLiteral("Arial"), 9, 0xFF00}});
    TLabelField &b = Add("Dп", tpFloat);
    // This field and the next continue the first line, while the fourth starts a new one, so four
    // fields give two values.
    b.IsToPrevious = true;
    b.Pref = QStringLiteral(" Ø");
    TLabelField &c = Add("Длина", tpFloat);
    c.IsToPrevious = true;
    c.Pref = QStringLiteral(" ");
    c.Format = QStringLiteral("0");
    c.Post = QStringLiteral(" м");
    Add("ГодП", tpInt).Post = QStringLiteral(" г.");
    TLabelElemParams e(&set);
    e.LoadData(ds, set);
    ASSERT_EQ(e.Values.size(), 2u);
    EXPECT_EQ(e.Values[0].text, QStringLiteral("[Сталь] Ø159 12 м"));
    EXPECT_EQ(e.Values[1].text, QStringLiteral("1985 г."));
    // The first field's ranges, matched by the last numeric field of the line (12 in [10, 20)).
    EXPECT_EQ(e.Values[0].fIndex, 0);
    EXPECT_EQ(e.Values[0].rIndex, 1);
    EXPECT_EQ(e.ValueFont(0).Size, 9);
    // fIndex counts fields, not lines: the second line begins with field 3, which has no ranges,
    // so the field's own size 14 applies.
    EXPECT_EQ(e.Values[1].fIndex, 3);
    EXPECT_EQ(e.ValueFont(1).Size, 14);
}

TEST_F(LabelValues, AnEmptyLineIsMeasuredAsZero)
{
    TLabelField &f = Add("Формула", tpFormula);
    f.Formula = QString();
    TLabelElemParams e(&set);
    e.LoadData(ds, set);
    e.CalcRect();
    int w = 0, h = 0;
    // An empty line takes the size of a single 0. Measuring that here with the same font keeps the
    // check independent of the installed fonts.
    MeasureLabelText(f.Font, f.Font.Size, QStringLiteral("0"), w, h);
    EXPECT_EQ(e.Rect.Right - e.Rect.Left, w + 4);
    EXPECT_EQ(e.Rect.Bottom - e.Rect.Top, h);
    EXPECT_EQ(e.Values[0].height, h);
}

TEST_F(LabelValues, FieldCodesOfFormulasAndFields)
{
    Add("Dп", tpFloat);
    Add("Формула", tpFormula).Formula = QStringLiteral("[длина]+[Dп]*[длина]");
    Add("dп", tpFloat);
    // Five codes go in and three come out, in upper case. The formula's repeated длина is listed
    // once, but DП stays twice, so callers cannot count on unique codes.
    EXPECT_EQ(set.FieldCods(), (TCodsArr{QStringLiteral("DП"), QStringLiteral("ДЛИНА"), QStringLiteral("DП")}));
}
