/*
 * Checks how captions are built for the two end nodes of a pipe section and for the section
 * itself. MakeAddressCaption is tested first with plain strings. The later tests wrap a
 * QVariantMap in a field getter and pass it to the node and section helpers, so reading, trimming
 * and converting the fields is covered as well. They start from SectionRow and change single
 * fields, and the caption parameters supply the dividers and the type number that marks a
 * consumer.
 */
#include "shell/settings/CaptionHelpers.h"
#include <gtest/gtest.h>

namespace {
// The dividers go by position: house, block, structure, then the "ввод" part.
TCaptionParams DotParams()
{
    TCaptionParams p;
    p.CaptionDeviders = {QStringLiteral(", д."), QStringLiteral(", корп."), QStringLiteral(", стр."),
                         QStringLiteral(", ввод ")};
    return p;
}

// A pipe-section row whose start node is a consumer and whose end node is a chamber.
QVariantMap SectionRow()
{
    // The values mix numbers, padded text and nulls on purpose, as the helpers must trim and
    // convert them. A null field is still present in the row, which is not the same as a removed
    // one.
    return {
        {"SchemID_NU", 15}, {"Nusel", 101}, {"Tip_NU", 1}, {"ShortCap_NU", QStringLiteral(" Ленина ")},
        {"Number_NU", " 5 "}, {"Block_NU", QVariant()}, {"Structure_NU", "2"}, {"Cod_NU", " 3 "},
        {"AbonNumber_NU", " A-17 "},
        {"SchemID_KU", 16}, {"Kusel", -202}, {"Tip_KU", 4}, {"ShortCap_KU", QVariant()},
        {"Number_KU", QVariant()}, {"Block_KU", QVariant()}, {"Structure_KU", QVariant()},
        {"Cod_KU", QStringLiteral("ТК-12")}, {"AbonNumber_KU", QVariant()},
    };
}
}

TEST(CaptionHelpers, MakeAddressCaption)
{
    // Name type 1 takes the street, while 0 and 2 take the short name. Empty parts are skipped
    // together with their divider, and a divider is also dropped when nothing stands before it, so
    // a lone vvod "2" with divider "/" gives "2". A vvod of "0" counts as absent but "00" does
    // not. An empty house divider still yields a comma, as in "Мира,3". The default is used when
    // no part is left, and a name of blanks counts as no name.
    struct Case
    {
        int nameType;
        const char16_t *street, *shortCap, *house, *block, *structure, *vvod, *def;
        TCaptionDeviders deviders;
        const char16_t *expected;
    } cases[] = {
        {0, u"ул. Ленина", u"Ленина", u"5", u"", u"2", u"0", u"?", {", д.", ", корп.", ", стр.", ", ввод "},
         u"Ленина, д.5, стр.2"},
        {1, u"ул. Ленина", u"Ленина", u"5", u"1", u"", u"3", u"?", {", д.", ", корп.", ", стр.", ", ввод "},
         u"ул. Ленина, д.5, корп.1, ввод 3"},
        {0, u"", u"Мира", u"3", u"", u"", u"", u"?", {"", "", "", ""}, u"Мира,3"},
        {0, u"", u"", u"", u"", u"", u"", u"A-17", {", д.", "", "", ""}, u"A-17"},
        {0, u"", u"   ", u"", u"", u"", u"0", u"A-17", {", д.", "", "", ""}, u"A-17"},
        {0, u"", u"", u"7", u"", u"", u"", u"A-17", {", д.", "", "", ""}, u"7"},
        {0, u"", u"", u"", u"", u"", u"2", u"", {", д.", "", "", "/"}, u"2"},
        {2, u"ул. Мира", u"Мира", u"", u"", u"", u"00", u"", {"", "", "", "/"}, u"Мира/00"},
        {0, u"", u"", u"", u"", u"", u"", u"", {"", "", "", ""}, u""},
    };
    for (const Case &c : cases) {
        TCaptionParams p;
        p.PotrNameType = c.nameType;
        p.CaptionDeviders = c.deviders;
        auto s = [](const char16_t *t) { return QString::fromUtf16(t); };
        EXPECT_EQ(MakeAddressCaption(s(c.street), s(c.shortCap), s(c.house), s(c.block), s(c.structure),
                                     s(c.vvod), s(c.def), p),
                  s(c.expected));
    }
}

TEST(CaptionHelpers, NodeAndSectionCaptionsFromARow)
{
    const TCaptionParams p = DotParams();
    QVariantMap row = SectionRow();
    QString start, end, uch;
    GetNuselCaption(FieldGetterOf(row), start, p);
    GetKuselCaption(FieldGetterOf(row), end, p);
    GetUchCaption(FieldGetterOf(row), uch, p);
    EXPECT_EQ(start, QStringLiteral("Ленина, д.5, стр.2, ввод 3"));
    // A chamber is named by its code, and the negative node number -202 adds the outlet mark.
    EXPECT_EQ(end, QStringLiteral("ТК-12[вых]"));
    EXPECT_EQ(uch, QStringLiteral("Ленина, д.5, стр.2, ввод 3 - ТК-12[вых]"));

    // A node that is not on the schematic is named by its number; a positive outlet needs no mark.
    row["SchemID_NU"] = 0;
    // The number is given as text here, so it has to be parsed before its sign can be tested.
    row["Kusel"] = "202";
    GetUchCaption(FieldGetterOf(row), uch, p);
    EXPECT_EQ(uch, QStringLiteral("101 - ТК-12"));
}

TEST(CaptionHelpers, ConsumerWithMissingPartsFallsBackToItsAccountNumber)
{
    TCaptionParams p = DotParams();
    // The consumer type comes from the parameters. With 7 in both places the start node must still
    // be read as a consumer.
    p.PotrTip = 7;
    QVariantMap row = SectionRow();
    row["Tip_NU"] = 7;
    struct Case { QVariant shortCap, number, structure, cod; const char16_t *expected; } cases[] = {
        {QVariant(), QVariant(), QVariant(), "0", u" A-17 "},           // the default stays untrimmed
        {"  ", " ", QVariant(), " 0 ", u" A-17 "},                      // blanks count as nothing
        {QVariant(), "5", QVariant(), QVariant(), u"5"},
        {QStringLiteral("Мира"), QVariant(), "4", "0", u"Мира, стр.4"},
        {QStringLiteral("Мира"), 12, QVariant(), 2, u"Мира, д.12, ввод 2"}, // numbers read as text
    };
    for (const Case &c : cases) {
        row["ShortCap_NU"] = c.shortCap;
        row["Number_NU"] = c.number;
        row["Structure_NU"] = c.structure;
        row["Cod_NU"] = c.cod;
        QString caption;
        GetNuselCaption(FieldGetterOf(row), caption, p);
        EXPECT_EQ(caption, QString::fromUtf16(c.expected));
    }
}

TEST(CaptionHelpers, BrokenRowsGiveEmptyCaptions)
{
    const TCaptionParams p = DotParams();
    // With remove set the key is taken out of the row, otherwise its value is replaced. Block_NU
    // is null in SectionRow and causes no error there, but removing it breaks the start caption.
    // The value 1e30 is numeric yet far outside the integer range.
    struct Case { const char *field; QVariant value; bool remove; bool startBroken, endBroken; } cases[] = {
        {"SchemID_NU", {}, true, true, false},
        {"SchemID_KU", "abc", false, false, true},
        {"Block_NU", {}, true, true, false},       // a consumer needs all of its address fields
        {"Kusel", "x", false, false, true},         // the outlet mark needs the node number
        {"Kusel", 1e30, false, false, true},
        {"AbonNumber_KU", {}, true, false, false},  // a chamber does not read the consumer fields
    };
    for (const Case &c : cases) {
        QVariantMap row = SectionRow();
        if (c.remove)
            row.remove(c.field);
        else
            row[c.field] = c.value;
        // The old text must be gone after a failure, so an empty result shows that the helper
        // cleared the string and did not just return early.
        QString start = "old", end = "old", uch = "old";
        GetNuselCaption(FieldGetterOf(row), start, p);
        GetKuselCaption(FieldGetterOf(row), end, p);
        GetUchCaption(FieldGetterOf(row), uch, p);
        EXPECT_EQ(start.isEmpty(), c.startBroken) << c.field;
        EXPECT_EQ(end.isEmpty(), c.endBroken) << c.field;
        // One broken end empties the whole section caption; no half caption is given.
        EXPECT_EQ(uch.isEmpty(), c.startBroken || c.endBroken) << c.field;
    }
    QString caption = "old";
    // A default-made getter has no row behind it, and this must also end in an empty caption.
    GetUchCaption(TFieldGetter(), caption, p);
    EXPECT_TRUE(caption.isEmpty());
}
