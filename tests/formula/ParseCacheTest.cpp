// The parse caches: lite and hard caches, their bounds and round-robin replacement, refilled
// templates that give what a fresh compile gives, and the capacity that follows the hit ratio.
// The whole suite runs again under the C locale, whose decimal separator is a point.
#include "FormulaTestSupport.h"

#include "LocaleRerun.h"
#include "formula/ParseCache.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace formula;
using namespace formula::test;

namespace {

TByteDynArray Script(uint8_t tag)
{
    return TByteDynArray(40, tag);
}

// A math parser whose caches count and resize themselves, as the calculator's do.
struct SmartParser
{
    SmartParser()
    {
        p.AddVariable(QStringLiteral("x"), x);
        p.Cache()->SetSmartCache(true);
    }
    TLiteCache *Lite() const { return p.Cache()->Script()->LiteCache(); }
    THardCache *Hard() const { return p.Cache()->Script()->HardCache(); }
    TMathParser p;
    double x = 2;
};

} // namespace

TEST(ParseCache, StoresFindsAndReplacesRoundRobin)
{
    TParseCache cache;
    TLiteCache &lite = *cache.LiteCache();
    lite.Add(QStringLiteral("a = 1"), Script(1));
    EXPECT_EQ(lite.Count(), 0); // texts with "=" are never cached
    EXPECT_TRUE(lite.Find(QStringLiteral("a = 1")).empty());

    lite.Add(QStringLiteral("Sqrt X"), Script(2));
    EXPECT_EQ(lite.Find(QStringLiteral("sqrt x")), Script(2)); // letter case ignored
    lite.Add(QStringLiteral("SQRT X"), Script(3));
    EXPECT_EQ(lite.Count(), 1);

    lite.SetCountToCache(2);
    lite.Add(QStringLiteral("second"), Script(4));
    lite.Add(QStringLiteral("third"), Script(5)); // replaces the first
    EXPECT_EQ(lite.Count(), 2);
    EXPECT_TRUE(lite.Find(QStringLiteral("Sqrt X")).empty());
    EXPECT_EQ(lite.Find(QStringLiteral("third")), Script(5));
    lite.Add(QStringLiteral("fourth"), Script(6)); // then the second
    EXPECT_TRUE(lite.Find(QStringLiteral("second")).empty());
    EXPECT_EQ(lite.Find(QStringLiteral("third")), Script(5));

    lite.SetCountToCache(0);
    EXPECT_EQ(lite.CountToCache(), 1);
    lite.SetEnabled(false);
    EXPECT_TRUE(lite.Find(QStringLiteral("third")).empty());
    lite.Add(QStringLiteral("fifth"), Script(7));
    EXPECT_EQ(lite.Count(), 2);

    // The fast list takes texts of at most 512 characters.
    lite.SetEnabled(true);
    lite.SetCacheType(ltFast);
    lite.Clear();
    lite.Add(QString(513, u'x'), Script(8));
    EXPECT_EQ(lite.Count(), 0);
}

TEST(ParseCache, HardCacheHitsGiveWhatAFreshCompileGives)
{
    const struct
    {
        const char *first;
        const char *second;
    } pairs[] = {
        {"x * 2", "x * 3"},
        {"x * 2", "x * 300"},
        {"If(x > 5, x * 2, 0)", "If(x > 7, x * 2, 0)"},
        {"10 - x * 2", "10 - x * 3"},
        {"10 - 3", "10 + 2"},
        {"10 + 2", "10 - 3"},
        {"x - 1.5", "x + 1.5"},
        {"x * 1E5", "x * 2E5"},
        {"2 + 1", "2 + 1.5"},
        {"(1 + x) * 2", "(3 + x) * 4"},
        {"Max(-2, x) + 7", "Max(-5, x) + 9"},
        {"Byte 5 + x", "Byte 6 + x"},
        {"x - 0", "x + 0"},
        {"Log10 100 + x", "Log10 1000 + x"},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair.second);
        TMathParser cached, fresh;
        double x = 9;
        cached.AddVariable(QStringLiteral("x"), x);
        fresh.AddVariable(QStringLiteral("x"), x);
        fresh.SetCached(false);
        Compile(cached, QString::fromUtf8(pair.first));
        TByteDynArray hit = Compile(cached, QString::fromUtf8(pair.second));
        TByteDynArray own = Compile(fresh, QString::fromUtf8(pair.second));
        EXPECT_EQ(hit, own);
        EXPECT_EQ(cached.ScriptToString(hit.data(), rmFull), fresh.ScriptToString(own.data(), rmFull));
        const TValue a = *cached.Execute(hit), b = *fresh.Execute(own);
        EXPECT_EQ(a.ValueType, b.ValueType);
        EXPECT_EQ(RealOf(a), RealOf(b));
    }
    // The template serves texts that differ in their numbers only.
    TMathParser p;
    double x = 1;
    p.AddVariable(QStringLiteral("x"), x);
    THardCache *hard = p.Cache()->Script()->HardCache();
    Compile(p, QStringLiteral("x * 2 + 1"));
    EXPECT_EQ(hard->Count(), 1);
    EXPECT_FALSE(hard->Find(QStringLiteral("x * 7 + 5")).empty());
    EXPECT_EQ(p.AsDouble(QStringLiteral("x * 7 + 5")), 12.0);
    EXPECT_EQ(hard->Count(), 1);
}

TEST(ParseCache, ADisabledHardCacheNeverAnswers)
{
    TMathParser p;
    EXPECT_FALSE(p.Cache()->Subscript()->HardCache()->Enabled());
    EXPECT_FALSE(p.Cache()->Subparameter()->HardCache()->Enabled());
    TParseCache *cache = p.Cache()->Script();
    cache->Add(QStringLiteral("2 * 3"), Compile(p, QStringLiteral("2 * 3")));
    cache->LiteCache()->Clear();
    EXPECT_FALSE(cache->Find(QStringLiteral("2 * 4")).empty()); // the template answers
    cache->HardCache()->SetEnabled(false);
    EXPECT_TRUE(cache->Find(QStringLiteral("2 * 4")).empty());
    EXPECT_TRUE(cache->HardCache()->Find(QStringLiteral("2 * 3")).empty());
    const TByteDynArray five = Compile(p, QStringLiteral("5 * 5"));
    EXPECT_EQ(cache->HardCache()->Count(), 1);
    EXPECT_EQ(cache->Find(QStringLiteral("5 * 5")), five); // the lite cache alone
}

TEST(ParseCache, SmartCachingRegistersItsVariablesAndFormulas)
{
    SmartParser s;
    TLiteCache *lite = s.Lite();
    EXPECT_TRUE(lite->SmartCache());
    EXPECT_EQ(lite->MatchCountVariableName(), QStringLiteral("ScriptCache.LiteCache.MatchCount"));
    EXPECT_EQ(s.Hard()->UsageCountVariableName(), QStringLiteral("ScriptCache.HardCache.UsageCount"));
    EXPECT_EQ(lite->CapacityFormula(), QStringLiteral("ScriptCache.LiteCache.MatchCount / "
                                                      "ScriptCache.LiteCache.UsageCount * "
                                                      "ScriptCache.LiteCache.MaxCountToCache"));
    for (const QString &name : {lite->MatchCountVariableName(), lite->UsageCountVariableName(),
                                lite->MinCountToCacheVariableName(), lite->MaxCountToCacheVariableName(),
                                lite->CountToCacheVariableName()}) {
        SCOPED_TRACE(name.toStdString());
        const TFunction *f = s.p.FindFunction(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Method.MethodType, mtVariable);
        EXPECT_FALSE(f->Optimizable);
    }
    EXPECT_EQ(s.p.AsInteger(lite->CountToCacheVariableName()), 500);
    EXPECT_EQ(s.p.AsInteger(s.Hard()->MaxCountToCacheVariableName()), 1000);
    EXPECT_EQ(s.Hard()->MinCountToCache(), 10);
    // A name taken by something else switches smart caching off for that cache only.
    TMathParser q;
    double taken = 0;
    try {
        q.AddVariable(QStringLiteral("ScriptCache.LiteCache.UsageCount"), taken);
    } catch (const EValidatorError &) {
        // a user's name may not hold the locale's decimal separator
    }
    if (q.FindFunction(QStringLiteral("ScriptCache.LiteCache.UsageCount"))) {
        q.Cache()->SetSmartCache(true);
        EXPECT_FALSE(q.Cache()->Script()->LiteCache()->SmartCache());
        EXPECT_TRUE(q.Cache()->Script()->HardCache()->SmartCache());
    }
    EXPECT_EQ(ErrorOf([&] { lite->SetMinCountToCache(0); }), QStringLiteral("MinCountToCache must be at least 1, not 0"));
    EXPECT_EQ(lite->MinCountToCache(), 10);
}

TEST(ParseCache, CapacityFollowsTheHitRatio)
{
    const struct
    {
        int hits;          // of 500 lookups
        bool hard;         // the hard cache (maximum 1000) rather than the lite one (10000)
        int capacity;      // afterwards
        bool countsKept;   // the counters keep running
    } rows[] = {
        {400, false, 8000, false}, // above three quarters: 0.8 x 10000
        {250, false, 500, true},   // between a quarter and three quarters: unchanged
        {375, false, 500, true},   // exactly three quarters
        {376, false, 7520, false},
        {100, false, 2000, false}, // below a quarter: 0.2 x 10000
        {0, false, 10, false},     // bounded by the minimum
        {400, true, 800, false},
        {500, true, 1000, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.hits);
        SCOPED_TRACE(r.hard);
        SmartParser s;
        TLiteCache *cache = r.hard ? s.Hard() : s.Lite();
        const TByteDynArray script = Compile(s.p, QStringLiteral("x * 2"));
        cache->SetCountToCache(500);
        cache->Clear(); // the counters start from 0
        const QString stored = r.hard ? QStringLiteral("x * 2") : QStringLiteral("stored");
        cache->Add(stored, script);
        for (int i = 0; i < 500; ++i)
            cache->Find(i < r.hits ? stored : QStringLiteral("missing%1").arg(i));
        EXPECT_EQ(cache->CountToCache(), r.capacity);
        EXPECT_EQ(cache->UsageCount(), r.countsKept ? 500 : 0);
        EXPECT_EQ(cache->MatchCount(), r.countsKept ? r.hits : 0);
        EXPECT_EQ(s.p.AsInteger(cache->CountToCacheVariableName()), r.capacity);
    }
    // A smaller capacity stops growth; the entries beyond it stay.
    SmartParser s;
    TLiteCache *lite = s.Lite();
    lite->SetSmartCache(false);
    lite->Clear();
    lite->SetCountToCache(3);
    for (int i = 0; i < 3; ++i)
        lite->Add(QStringLiteral("t%1").arg(i), Script(1));
    lite->SetCountToCache(1);
    lite->Add(QStringLiteral("t9"), Script(2));
    EXPECT_EQ(lite->Count(), 3);
}

// The same tests under the C locale: the cache variables' names hold a point, which is that
// locale's decimal separator.
TEST(ParseCache, SameTestsUnderTheCLocale)
{
    RerunTestsUnderLocale(QStringLiteral("ParseCache.*"), QStringLiteral("C"), 60);
}
