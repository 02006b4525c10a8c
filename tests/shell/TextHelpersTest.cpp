/*
 * Checks text conversions and three-way comparators by running tables of inputs against expected
 * results. The tests of number formatting and parsing share one piece of state, the process-wide
 * default QLocale: they switch it through a scope guard, and the guard leaves Russian in force for
 * whatever runs next. The first test depends on that, since it starts by expecting Russian without
 * setting it. Comparators are checked twice, first for their ordering properties over all
 * combinations of sample values, then for exact results on chosen pairs.
 */
#include "shell/settings/TextHelpers.h"
#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

namespace {
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Sets the default locale for one scope and puts the Russian one back.
class LocaleScope
{
public:
    // The previous default is not saved, so a scope nested in another would leave Russian in
    // force, not the outer locale.
    explicit LocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(kRussian); }
};

// Must stay below the two locales: objects in one source file are initialised in order of
// definition, and this array copies them.
const std::pair<const char *, QLocale> kLocales[] = {{"ru", kRussian}, {"en", kEnglish}};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}

TEST(TextHelpers, DecimalSeparatorFollowsTheLocale)
{
    // No scope here: Russian has to be the default already when the test begins.
    EXPECT_EQ(GetDecimalSeparator(), QChar(u','));
    LocaleScope en(kEnglish);
    EXPECT_EQ(GetDecimalSeparator(), QChar(u'.'));
}

TEST(TextHelpers, FloatToPointStrWritesAPointInEveryLocale)
{
    // Numbers keep 15 significant digits, so 0.1 + 0.2 gives 0.3 and 2.0 / 3 ends in a rounded 7.
    // 999999999999999.9 has 16 digits and rounds up to 1E15, while the 15-digit 123456789012345
    // stays in plain notation. Negative zero loses its sign, and a positive exponent carries no
    // plus.
    struct Case { double v; const char *text; } cases[] = {
        {1.5, "1.5"}, {-0.25, "-0.25"}, {0.0, "0"}, {-0.0, "0"}, {100, "100"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {1234.5678, "1234.5678"}, {123456789012345.0, "123456789012345"},
        {999999999999999.9, "1E15"}, {1e15, "1E15"}, {1e20, "1E20"}, {-2.5e300, "-2.5E300"},
        {0.00001, "0.00001"}, {0.000012345, "0.000012345"}, {1.5e-7, "1.5E-7"},
        {kNaN, "NAN"}, {kInf, "INF"}, {-kInf, "-INF"},
    };
    for (const auto &[name, locale] : kLocales) {
        LocaleScope scope(locale);
        for (const Case &c : cases)
            EXPECT_EQ(FloatToPointStr(c.v), QString::fromLatin1(c.text)) << name << " " << c.text;
    }
}

TEST(TextHelpers, StrToFloatAnySepReadsStrictlyWithEitherSeparator)
{
    // No valid row parses to this value, so getting it back means the text was refused.
    const double def = -777;
    // Outer whitespace is dropped, but the rest must be one whole number: "12,5 руб" gives the
    // default, not 12.5. Either separator may appear once, and an exponent needs digits on both
    // sides of the e.
    struct Case { const char16_t *text; double expected; } cases[] = {
        {u" 12.5 ", 12.5}, {u"\t12,5\n", 12.5}, {u"-3,25", -3.25}, {u"42", 42}, {u",5", 0.5},
        {u"7.", 7}, {u"1e3", 1000}, {u"1,5E-2", 0.015}, {u"-2.5e+1", -25}, {u"+5", 5},
        {u"1 000", def}, {u"12,5 руб", def}, {u"abc", def}, {u"1e", def}, {u"e5", def}, {u"1e5.", def},
        {u"", def}, {u"   ", def}, {u"-", def}, {u".", def}, {u"1.000.5", def}, {u"1,000.5", def},
        {u"--1", def}, {u"5-", def}, {u"+-5", def}, {u"1.5 2", def}, {u"0x10", def}, {u"inf", def},
    };
    for (const auto &[name, locale] : kLocales) {
        LocaleScope scope(locale);
        for (const Case &c : cases)
            EXPECT_EQ(StrToFloatAnySep(QStringView(c.text), def), c.expected)
                << name << " '" << QString::fromUtf16(c.text).toStdString() << "'";
        // Four hundred nines are about 1e400, beyond the double limit of about 1.8e308; the result
        // must be the default, not infinity.
        EXPECT_EQ(StrToFloatAnySep(QString(400, u'9'), def), def) << "overflow";
    }
}

TEST(TextHelpers, PointTextsComeBackThroughStrToFloatAnySep)
{
    const double values[] = {0, 1.5, -0.25, 1234.5678, 123456789012345.0, 0.000012345, 1.0 / 3, -98765.4321};
    for (const auto &[name, locale] : kLocales) {
        LocaleScope scope(locale);
        for (double v : values) {
            // With NaN as the default, a refused text fails the check below, because NaN is not
            // near any number.
            const double back = StrToFloatAnySep(FloatToPointStr(v), kNaN);
            // Rounding to 15 significant digits shifts a value by at most 5e-15 of its size, which
            // fits this tolerance. For 0 the tolerance is 0, so the match must be exact.
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << name << " " << v;
        }
    }
}

TEST(TextHelpers, FixDecimalSeparatorReplacesOnlyTheFirstForeignSeparator)
{
    // The foreign separator is whichever of point and comma the locale does not use. Only its
    // first occurrence changes, so "1.000.5" becomes "1,000.5" in Russian. removeMinus likewise
    // drops just the first minus, wherever it stands: "5-3-" becomes "53-".
    struct Case { QLocale locale; const char *in; bool removeMinus; const char *out; } cases[] = {
        {kRussian, "-1.5", true, "1,5"},
        {kRussian, "-1.5", false, "-1,5"},
        {kRussian, "1.000.5", false, "1,000.5"},
        {kRussian, "1,5", false, "1,5"},
        {kRussian, "5-3-", true, "53-"},
        {kEnglish, "-1,5", true, "1.5"},
        {kEnglish, "1,000,5", false, "1.000,5"},
        {kEnglish, "", true, ""},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(FixDecimalSeparator(QString::fromLatin1(c.in), c.removeMinus), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(TextHelpers, ComplexToStrUsesTheLocaleSeparator)
{
    // The sign of the imaginary part goes before the j, and negative zero counts as plus. Both
    // parts get two decimals and no digit grouping.
    struct Case { QLocale locale; double re, im; const char *out; } cases[] = {
        {kEnglish, 1.234, -5, "1.23-j5.00"},
        {kRussian, 1.234, -5, "1,23-j5,00"},
        {kRussian, -1, 2.5, "-1,00+j2,50"},
        {kRussian, 0, -0.0, "0,00+j0,00"},
        {kEnglish, 1234567.891, 0.004, "1234567.89+j0.00"},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(ComplexToStr(c.re, c.im), QString::fromLatin1(c.out)) << c.out;
    }
}

TEST(TextHelpers, HoursToHHMM)
{
    // Minutes are rounded with halves going to the even one: 2.375 h is 2 h 22.5 min and gives
    // 02:22, 2.625 h is 2 h 37.5 min and gives 02:38. Rounding carries into the hours, so 1.9999
    // gives 02:00. Hours do not wrap at 24, and zero, negative or non-finite input gives an empty
    // text.
    struct Case { double hours; const char *out; } cases[] = {
        {7.5, "07:30"}, {12.25, "12:15"}, {0, ""}, {-3, ""}, {kNaN, ""}, {kInf, ""},
        {0.05, "00:03"}, {2.375, "02:22"}, {2.625, "02:38"}, {1.9999, "02:00"}, {9.99999, "10:00"},
        {123.0, "123:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoursToHHMM(c.hours), QString::fromLatin1(c.out)) << c.hours;
}

TEST(TextHelpers, QuoteSQLTextDoublesEveryApostrophe)
{
    struct Case { const char16_t *in, *out; } cases[] = {
        {u"", u"''"},
        {u"Ленина", u"'Ленина'"},
        {u"O'Brien", u"'O''Brien'"},
        {u"'", u"''''"},
        {u"''", u"''''''"},
        {u"x'; DROP TABLE Users; --", u"'x''; DROP TABLE Users; --'"},
    };
    for (const Case &c : cases) {
        const QString quoted = QuoteSQLText(QStringView(c.in));
        EXPECT_EQ(quoted, QString::fromUtf16(c.out));
        // Read back as an SQL literal: the text between the outer apostrophes, pairs undoubled.
        QString body = quoted.mid(1, quoted.size() - 2);
        EXPECT_EQ(body.count(u'\'') % 2, 0) << "a lone apostrophe would end the literal";
        // replace() changes body in place, so the apostrophes have to be counted before it.
        EXPECT_EQ(body.replace(QStringLiteral("''"), QStringLiteral("'")), QString::fromUtf16(c.in));
    }
}

namespace {
// Checks that cmp is a three-way comparison inducing a strict weak order on values.
template <class T, class Cmp>
void ExpectStrictWeakOrder(const std::vector<T> &values, Cmp cmp, const char *name)
{
    for (const T &a : values) {
        EXPECT_EQ(cmp(a, a), 0) << name << ": irreflexive";
        for (const T &b : values) {
            const int ab = cmp(a, b);
            EXPECT_TRUE(ab == -1 || ab == 0 || ab == 1) << name;
            // Negating is harmless because the results are limited to -1, 0 and 1.
            EXPECT_EQ(ab, -cmp(b, a)) << name << ": antisymmetric";
            for (const T &c : values) {
                const int bc = cmp(b, c), ac = cmp(a, c);
                if (ab < 0 && bc < 0) {
                    EXPECT_LT(ac, 0) << name << ": transitive";
                }
                // This is what a plain < on doubles breaks: NaN would equal both 1 and 2, although
                // 1 < 2.
                if (ab == 0 && bc == 0) {
                    EXPECT_EQ(ac, 0) << name << ": equivalence transitive";
                }
            }
        }
    }
    // The comparator as a sort predicate leaves every neighbour pair in order.
    std::vector<T> sorted = values;
    // Equal values must give false both ways, hence the test for below zero and not for zero or
    // below.
    std::sort(sorted.begin(), sorted.end(), [&](const T &a, const T &b) { return cmp(a, b) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(cmp(sorted[i - 1], sorted[i]), 0) << name;
}
}

TEST(TextHelpers, ComparatorsAreStrictWeakOrders)
{
    // The emoji is stored as surrogates starting at 0xD83D, below 0xFFFD, though its code point is
    // above it; mixing the two orders would show up here. The repeated "a" supplies equal but
    // separate elements.
    const std::vector<QString> texts = {
        "", "a", "A", "b", "B", "ab", "a ", QStringLiteral("Б"), QStringLiteral("б"), QStringLiteral("ё"),
        QStringLiteral("Ё"), "Z", QStringLiteral("😀"), QString(QChar(0xFFFD)), "10", "9", "a"};
    ExpectStrictWeakOrder(texts, [](const QString &a, const QString &b) { return CompareStrValues(a, b); }, "str");

    const std::vector<double> numbers = {-kInf, -1e300, -1, -0.0, 0, 1e-300, 0.5, 1, 1, 2, kInf, kNaN, kNaN};
    ExpectStrictWeakOrder(numbers, CompareFloatValues, "float");

    // The extremes catch a comparator that subtracts: INT_MIN - 1 overflows.
    const std::vector<qint32> ints = {INT_MIN, INT_MIN + 1, -1, 0, 0, 1, INT_MAX - 1, INT_MAX};
    ExpectStrictWeakOrder(ints, CompareIntValues, "int");

    ExpectStrictWeakOrder(std::vector<bool>{false, true, false, true}, CompareBoolValues, "bool");
}

TEST(TextHelpers, ComparatorResults)
{
    // Strings compare by character code, not by alphabet or numeric value: "B" comes before "a",
    // "Я" before "а", and "10" before "9". A prefix comes before the longer text.
    struct StrCase { QString a, b; int r; } strs[] = {
        {"a", "B", 1}, {"B", "a", -1}, {"a", "ab", -1}, {"", "", 0}, {QStringLiteral("Я"), QStringLiteral("а"), -1},
        {"10", "9", -1}, {"x", "x", 0},
    };
    for (const StrCase &c : strs)
        EXPECT_EQ(CompareStrValues(c.a, c.b), c.r) << c.a.toStdString() << " " << c.b.toStdString();

    EXPECT_EQ(CompareFloatValues(1.5, 2.5), -1);
    EXPECT_EQ(CompareFloatValues(2.5, 1.5), 1);
    EXPECT_EQ(CompareFloatValues(-0.0, 0.0), 0);
    // NaN sorts below negative infinity and equals itself, which gives it a fixed place in a
    // sorted list.
    EXPECT_EQ(CompareFloatValues(kNaN, -kInf), -1);
    EXPECT_EQ(CompareFloatValues(kNaN, kNaN), 0);
    EXPECT_EQ(CompareIntValues(INT_MIN, INT_MAX), -1);
    EXPECT_EQ(CompareIntValues(INT_MAX, INT_MIN), 1);
    EXPECT_EQ(CompareIntValues(7, 7), 0);
    EXPECT_EQ(CompareBoolValues(false, false), 0);
    EXPECT_EQ(CompareBoolValues(true, true), 0);
    EXPECT_EQ(CompareBoolValues(true, false), 1);
    EXPECT_EQ(CompareBoolValues(false, true), -1);
}

TEST(TextHelpers, SystemCaptionSuffixes)
{
    // The lookup by field uses the part before the first underscore and respects case: GVS2sm_x_y
    // is found as GVS2sm, gvspar_Q is not found. The lookup by code takes the name whole, so
    // GVSpar_Q has no caption there. The captions can differ too, as for Zav, and NSO is known by
    // code alone.
    struct Case { const char *name; const char16_t *byField, *byCode; } cases[] = {
        {"GVSpar_Q", u" (ГВС п/в)", u""},
        {"gvspar_Q", u"", u""},
        {"GVSpar", u" (ГВС п/в)", u" (ГВС п/в)"},
        {"Zav", u" (зав.с.о.)", u" (ЗСО)"},
        {"NSO", u"", u" (НСО)"},
        {"nso_Q", u"", u""},
        {"GVSel_G", u" (ГВС дроссель/откр)", u""},
        {"GVSEL", u"", u" (ГВС открытая)"},
        {"GVS2sp", u" (ГВС 2-ст. посл.+ЗСО)", u" (ГВС 2-ст. посл.+ЗСО)"},
        {"Vnv_1", u" (Вент. НВ)", u""}, {"Vvv", u" (Вент. ВВ)", u" (Вент. ВВ)"},
        {"GVS1p", u" (ГВС пред.)", u" (ГВС пред.)"}, {"GVSot", u" (ГВС отк)", u" (ГВС отк)"},
        {"GVS2sm_x_y", u" (ГВС 2см)", u""},
        {"_Zav", u"", u""}, {"", u"", u""}, {"Otop_Q", u"", u""},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(GetSystemCapByField(name), QString::fromUtf16(c.byField)) << c.name;
        EXPECT_EQ(GetSystemCapByCode(name), QString::fromUtf16(c.byCode)) << c.name;
    }
}
