// The calculator: result types, named values, update brackets, files, the refusals while its
// threads run, the pool of calculation threads, and the text helpers of its callers.
#include "FormulaTestSupport.h"

#include "formula/Calculator.h"
#include "formula/ParseCache.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace formula;
using namespace formula::test;

TEST(Calculator, ResultTypes)
{
    TCalculator c;
    EXPECT_EQ(c.AsDouble(QStringLiteral("1+2")), 3.0);
    EXPECT_EQ(c.AsString(QStringLiteral("1+2")), QStringLiteral("3"));
    EXPECT_FALSE(c.AsBoolean(QStringLiteral("0")));
    EXPECT_TRUE(c.AsBoolean(QStringLiteral("2 > 1")));
    // Results too large for the type wrap around: 300 - 256 = 44, 200 - 256 = -56, 70000 - 65536 =
    // 4464 and 40000 - 65536 = -25536. For the unsigned Longword, -1 becomes 4294967295.
    EXPECT_EQ(c.AsByte(QStringLiteral("300")), 44);
    EXPECT_EQ(c.AsShortint(QStringLiteral("200")), -56);
    EXPECT_EQ(c.AsWord(QStringLiteral("70000")), 4464);
    EXPECT_EQ(c.AsSmallint(QStringLiteral("40000")), -25536);
    EXPECT_EQ(c.AsLongword(QStringLiteral("0 - 1")), 4294967295u);
    EXPECT_EQ(c.AsInteger(QStringLiteral("2.5")), 2);
    EXPECT_EQ(c.AsInt64(QStringLiteral("10000000000")), 10000000000LL);
    EXPECT_EQ(c.AsSingle(QStringLiteral("0.1")), 0.1f);
    EXPECT_EQ(c.AsExtended(QStringLiteral("1/4")), 0.25L);
    EXPECT_EQ(c.AsPointer(QStringLiteral("7 div 2")), 3);
    EXPECT_EQ(c.AsValue(QStringLiteral("Sqrt 2.25")).ValueType, vtDouble);
    // An error message ends with the text that caused it, in quotes.
    EXPECT_EQ(ErrorOf([&] { c.AsValue(QStringLiteral("1 +")); }), QStringLiteral("Expression expected: \"1 +\""));
    // This is not the number of formulas calculated so far, which is far below 50.
    EXPECT_EQ(c.CacheSize(), 50);
}

TEST(Calculator, NamedValues)
{
    TCalculator c;
    c.SetItemValue(QStringLiteral("Length"), QStringLiteral("12.5"));
    // The formula itself is stored, so the value follows Length. GetItemValue returns the
    // calculated result as text, 12.5 * 2 = 25, not the formula.
    c.SetItemValue(QStringLiteral("Twice"), QStringLiteral("Length * 2"));
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetItemName(1), QStringLiteral("Twice"));
    // Blanks around the name, a leading exclamation mark and the case of the letters do not count
    // in a search.
    EXPECT_EQ(c.IndexOf(QStringLiteral(" !twice ")), 1);
    EXPECT_EQ(c.GetItemValue(QStringLiteral("Twice")), QStringLiteral("25"));
    EXPECT_EQ(c.GetItemValueFromIndex(0), QStringLiteral("12.5"));
    // A missing name gives an empty text, while GetOptimizable below throws for one.
    EXPECT_EQ(c.GetItemValue(QStringLiteral("Absent")), QString());
    EXPECT_EQ(c.AsDouble(QStringLiteral("Twice + 1")), 26.0);
    // Twice is now 2. The same text as before is calculated again, so a result kept from the first
    // time would show up as 26 instead of 3.
    c.SetItemValueFromIndex(0, QStringLiteral("1"));
    EXPECT_EQ(c.AsDouble(QStringLiteral("Twice + 1")), 3.0); // the cached result was dropped

    EXPECT_FALSE(c.Delete(-1));
    // Count is one past the last valid index; both calls return false and remove nothing.
    EXPECT_FALSE(c.Delete(c.Count()));
    EXPECT_EQ(c.Count(), 2);

    // Optimizable flags.
    EXPECT_TRUE(c.GetOptimizable(QStringLiteral("Length")));
    EXPECT_EQ(ErrorOf([&] { c.GetOptimizable(QStringLiteral("Absent")); }), QStringLiteral("Value \"Absent\" not found"));
    // Setting the flag of an unknown name adds a value of that name, with "0" as its formula.
    c.SetOptimizable(QStringLiteral("Fresh"), false);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetItemValue(QStringLiteral("Fresh")), QStringLiteral("0"));
    EXPECT_FALSE(c.GetOptimizable(QStringLiteral("Fresh")));
    EXPECT_FALSE(c.GetOptimizableFromIndex(2));
    c.SetOptimizableFromIndex(2, true);
    EXPECT_TRUE(c.GetOptimizable(QStringLiteral("Fresh")));
    // Unlike Delete, which returns false, access to the flag by a wrong index throws.
    EXPECT_EQ(ErrorOf([&] { c.GetOptimizableFromIndex(7); }),
              QStringLiteral("Value with the index of \"7\" does not exists"));
    // Pi is known to the parser but is not among the named values, and here no new value is made
    // for it, unlike "Fresh".
    EXPECT_EQ(ErrorOf([&] { c.SetOptimizable(QStringLiteral("Pi"), false); }),
              QStringLiteral("Value with the name of \"Pi\" does not exists"));

    EXPECT_TRUE(c.Delete(QStringLiteral("Twice")));
    EXPECT_EQ(c.IndexOf(QStringLiteral("Twice")), -1);
    // Once the value is deleted, its name is unknown to expressions too.
    EXPECT_EQ(ErrorOf([&] { c.AsValue(QStringLiteral("Twice")); }), QStringLiteral("Unknown element: \"Twice\""));
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // Clear drops the compiled formulas together with the values.
    EXPECT_EQ(c.ParseManager()->Count(), 0);
}

TEST(Calculator, EndUpdateOfTheLastBracketDropsCompiledResults)
{
    TCalculator c;
    // One calculation leaves the formula in two stores: the script held by the parse manager and
    // the text in the parser's lite cache. The test follows both.
    c.AsDouble(QStringLiteral("Sqrt 16 + 1"));
    ASSERT_NE(c.ParseManager()->GetItem(0), nullptr);
    TLiteCache *cache = c.Parser()->Cache()->Script()->LiteCache();
    // Searches by text, since the position of an entry in this cache is not fixed by the test.
    const auto cached = [&] {
        for (int32_t i = 0; i < cache->Count(); ++i)
            if (cache->Text(i) == u"Sqrt 16 + 1")
                return true;
        return false;
    };
    ASSERT_TRUE(cached());
    // Brackets nest. Closing the inner one must leave both stores alone; closing the outer one
    // empties them.
    c.BeginUpdate();
    c.BeginUpdate();
    c.EndUpdate();
    EXPECT_NE(c.ParseManager()->GetItem(0), nullptr);
    EXPECT_TRUE(cached());
    c.EndUpdate();
    EXPECT_EQ(c.ParseManager()->GetItem(0), nullptr);
    EXPECT_FALSE(cached());
    // The formula is compiled anew after the drop and gives the same result, 4 + 1.
    EXPECT_EQ(c.AsDouble(QStringLiteral("Sqrt 16 + 1")), 5.0);
}

TEST(Calculator, FileRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("values.txt"));
    TCalculator c;
    c.SetItemValue(QStringLiteral("Длина"), QStringLiteral("2.5"));
    // Uses the value before it, so the loaded file must bring back formulas that refer to each
    // other.
    c.SetItemValue(QStringLiteral("Площадь"), QStringLiteral("Длина * Длина"));
    c.SetItemValue(QStringLiteral("Пять"), QStringLiteral("5"));
    ASSERT_TRUE(c.SaveToFile(file));

    TCalculator loaded;
    loaded.SetItemValue(QStringLiteral("Old"), QStringLiteral("1"));
    // A missing file is noticed before anything is dropped: the old value is still there.
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(loaded.Count(), 1);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ASSERT_EQ(loaded.Count(), 3);
    // Loading replaces the values instead of adding to them, and the order of the saved ones is
    // kept.
    EXPECT_EQ(loaded.IndexOf(QStringLiteral("Old")), -1);
    EXPECT_EQ(loaded.GetItemName(1), QStringLiteral("Площадь"));
    EXPECT_EQ(loaded.AsDouble(QStringLiteral("Пять * 2")), 10.0);
    EXPECT_EQ(loaded.GetItemValue(QStringLiteral("Площадь")), c.GetItemValue(QStringLiteral("Площадь")));

    TStringList more;
    more.Add(QStringLiteral("Шесть=Пять + 1"));
    // Lines of the form name=formula join the values already there, and a new formula may use an
    // old name: 5 + 1 = 6.
    loaded.AddStrings(more);
    EXPECT_EQ(loaded.AsInteger(QStringLiteral("Шесть")), 6);
}

TEST(Calculator, RefusalsWhileThreadsRun)
{
    TCalculator c;
    c.SetItemValue(QStringLiteral("A"), QStringLiteral("1"));
    c.Thread()->BeginUpdate(); // holds the pool busy
    const QString refused = QStringLiteral("Cannot perform the operation while one or more threads are running");
    // Calculating, changing values, opening a bracket and filling or starting the pool are all
    // refused with the same message while the pool is busy.
    EXPECT_EQ(ErrorOf([&] { c.AsValue(QStringLiteral("1")); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.SetItemValue(QStringLiteral("B"), QStringLiteral("2")); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.Delete(0); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.Clear(); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.BeginUpdate(); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.SetOptimizable(QStringLiteral("A"), false); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.Thread()->AddText(QStringLiteral("1")); }), refused);
    EXPECT_EQ(ErrorOf([&] { c.Thread()->Execute(); }), refused);
    int32_t h = -1;
    EXPECT_EQ(ErrorOf([&] {
                  c.Parser()->AddFunction(QStringLiteral("Late"), h, fkHandle, MakeEmptyMethod(), true, true, vtByte);
              }),
              refused);
    // The refused call has left nothing half registered.
    EXPECT_EQ(c.Parser()->FindFunction(QStringLiteral("Late")), nullptr);
    EXPECT_EQ(c.GetItemValue(QStringLiteral("A")), QStringLiteral("1")); // reading is allowed
    c.Thread()->EndUpdate();
    // Once the pool is released, the calculator works as before and the value is unchanged by the
    // refused calls.
    EXPECT_EQ(c.AsInteger(QStringLiteral("A + 1")), 2);
}

TEST(CalculatorThreads, BatchIsCutIntoSlices)
{
    TCalculator c;
    calculator::TThread &pool = *c.Thread();
    // AddText returns the index of the new text, which later finds its result.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(pool.AddText(QStringLiteral("%1 * 2").arg(i)), i);
    // 45 texts over 20 threads give 45 / 20 = 2 each, with 5 left over. The last worker takes
    // these as well: it starts at 38 and has 7, which reaches the end at 45.
    pool.SetThreadCount(20);
    ASSERT_TRUE(pool.Execute());
    EXPECT_FALSE(pool.Finished());
    ASSERT_EQ(pool.WorkerCount(), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pool.Worker(i)->Index(), 2 * i);
        EXPECT_EQ(pool.Worker(i)->Count(), i < 19 ? 2 : 7);
    }
    EXPECT_TRUE(pool.WaitFor());
    EXPECT_TRUE(pool.Finished());
    // The run has been waited for already, so there is nothing left to wait for.
    EXPECT_FALSE(pool.WaitFor());
    // Results are found under the index of their text, whichever worker calculated them.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(IntegerOf(ConvertValue(pool.GetItem(i).Value, vtInt64)), 2 * i);

    // Nothing to do: no run.
    pool.Clear();
    // No texts, no threads or an open update bracket of the parser each keep the pool from
    // starting; Execute then returns false and throws nothing.
    EXPECT_FALSE(pool.Execute());
    pool.AddText(QStringLiteral("1"));
    pool.SetThreadCount(0);
    EXPECT_FALSE(pool.Execute());
    pool.SetThreadCount(4);
    c.Parser()->BeginUpdate();
    EXPECT_FALSE(pool.Execute());
    c.Parser()->EndUpdate();
    EXPECT_TRUE(pool.Execute());
    EXPECT_TRUE(pool.WaitFor());
    EXPECT_EQ(pool.WorkerCount(), 4); // trimmed to ThreadCount once all ended
}

TEST(CalculatorThreads, ThreadsGiveTheMainThreadsValues)
{
    TCalculator c;
    c.SetItemValue(QStringLiteral("Base"), QStringLiteral("7.25"));
    c.SetItemValue(QStringLiteral("Scaled"), QStringLiteral("Base * 3"));
    // The name carries an exclamation mark here, but the formulas below use it without one.
    c.SetItemValue(QStringLiteral("!Drift"), QStringLiteral("Base / 2"));
    // Each shape takes the argument in one or more places; arg fills every %1 of a text with the
    // same number.
    const QString shapes[] = {
        QStringLiteral("If(%1 > 50, Sqrt %1 * Scaled, Ln(%1 + 1) - Drift)"),
        QStringLiteral("RoundTo(%1 / 7, -2) + Mean(%1, Base, 3)"),
        QStringLiteral("(%1 mod 13) * Base - Poly(0.5, %1, 1, 2)"),
        QStringLiteral("Sin(%1) + Cos(Base) * Hypot(%1, 4)"),
        QStringLiteral("GetDay(EncodeDate(2020, 1, 1) + %1) + Max(%1, Drift)"),
    };
    std::vector<QString> texts;
    // 5 and 211 have no common divisor, so there are 5 * 211 = 1055 different texts and the 10000
    // entries repeat them. The workers thus meet formulas they have seen as well as new ones.
    for (int i = 0; i < 10000; ++i)
        texts.push_back(shapes[i % 5].arg(i % 211));
    // The expected values come first, because the calculator refuses to calculate while the pool
    // runs.
    std::vector<TValue> expected;
    for (const QString &t : texts)
        expected.push_back(c.AsValue(t));

    calculator::TThread &pool = *c.Thread();
    for (const QString &t : texts)
        pool.AddText(t);
    const QThread *main = QThread::currentThread();
    // The same texts are calculated again for each count, so the results of one run are
    // overwritten by the next.
    for (int32_t count : {1, 4, 20}) {
        SCOPED_TRACE(count);
        pool.SetThreadCount(count);
        // Plain variables are enough here, as both callbacks are to run on the main thread, which
        // onMain checks.
        int doneCalls = 0, threadDoneCalls = 0;
        bool onMain = true;
        pool.SetOnThreadDone([&](TSyncThread *) {
            ++threadDoneCalls;
            onMain = onMain && QThread::currentThread() == main;
        });
        pool.SetOnDone([&] {
            ++doneCalls;
            onMain = onMain && QThread::currentThread() == main;
        });
        ASSERT_TRUE(pool.Execute());
        ASSERT_TRUE(pool.WaitFor());
        // One call for the whole batch, but one for each thread that ended.
        EXPECT_EQ(doneCalls, 1);
        EXPECT_EQ(threadDoneCalls, count);
        EXPECT_TRUE(onMain);
        for (size_t i = 0; i < texts.size(); ++i) {
            const TValue &v = pool.GetItem(static_cast<int32_t>(i)).Value;
            ASSERT_EQ(v.ValueType, expected[i].ValueType) << texts[i].toStdString();
            // Compares the bytes and not the numbers, so the last bit must agree and there is no
            // tolerance for rounding.
            ASSERT_EQ(std::memcmp(v.ByteArray, expected[i].ByteArray, 8), 0) << texts[i].toStdString();
        }
    }
    // With the calculator's cached formulas shared, the workers answer from their own copies.
    EXPECT_TRUE(pool.ShareCache());
    EXPECT_EQ(pool.Worker(0)->ParseManager()->Count(), c.ParseManager()->Count());
}

TEST(CalculatorThreads, AWorkersErrorReachesTheMainThread)
{
    TCalculator c;
    calculator::TThread &pool = *c.Thread();
    // Four threads get two texts each, so the broken one at index 5 is the second in the slice of
    // 4 and 5.
    for (int i = 0; i < 8; ++i)
        pool.AddText(i == 5 ? QStringLiteral("1 +") : QStringLiteral("%1").arg(i));
    pool.SetThreadCount(4);
    ASSERT_TRUE(pool.Execute());
    // The error raised in the worker is thrown again by WaitFor in the waiting thread; the run
    // still counts as finished afterwards.
    EXPECT_EQ(ErrorOf([&] { pool.WaitFor(); }), QStringLiteral("Expression expected: \"1 +\""));
    EXPECT_TRUE(pool.Finished());
    EXPECT_EQ(IntegerOf(pool.GetItem(4).Value), 4); // the other slices were calculated
    EXPECT_EQ(IntegerOf(pool.GetItem(7).Value), 7);
    // The failed run does not keep the calculator locked.
    EXPECT_EQ(c.AsInteger(QStringLiteral("1 + 1")), 2);
}

TEST(CalculatorTexts, ReportPartsAndFieldValues)
{
    TCalculator c;
    // Text between angle brackets is calculated and replaced; the rest stays. A part that fails,
    // an empty one included, becomes the error word and the parts after it go on. A bracket
    // without an end is left as it is. In "<2 <= 3>" the inner sign belongs to the expression "2
    // <= 3", whose true result is written as -1. The value of 1/3 has 15 digits.
    const struct
    {
        const char *text;
        TTextPartResult result;
        const char *expected;
    } rows[] = {
        {"Длина: <2*3> м", tpReal, "Длина: 6 м"},
        {"<1 +> и <1/4>", tpReal, "!ОШИБКА и 0.25"},
        {"a < b без конца: <2", tpReal, "a < b без конца: <2"},
        {"<2 <= 3>", tpReal, "-1"},
        {"нет скобок", tpReal, "нет скобок"},
        {"<1/3>", tpReal, "0.333333333333333"},
        {"<Round 2.5> шт", tpText, "2 шт"},
        {"<>", tpText, "!ОШИБКА"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(CalculateTextParts(c, QString::fromUtf8(r.text), r.result), QString::fromUtf8(r.expected));
    }

    // Tells by its result whether the field is known. For an unknown name the bracketed text is
    // kept, as with [B] below. Matching "a" with "A" is done here, not by the substitution.
    const auto field = [](const QString &name, double &value) {
        if (name.compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0)
            value = -3.2;
        else if (name == u"Малое")
            value = 1.5E-7;
        else if (name == u"Big")
            value = 1E21;
        else
            return false;
        return true;
    };
    // Values are put in parentheses, so a negative one can follow an operator. Small and large
    // numbers are written out without an exponent: 1.5E-7 becomes 0.00000015.
    EXPECT_EQ(SubstituteFieldValues(QStringLiteral("2*[a] + [Малое] - [B]"), field),
              QStringLiteral("2*(-3.2) + (0.00000015) - [B]"));
    EXPECT_EQ(SubstituteFieldValues(QStringLiteral("[Big]"), field), QStringLiteral("(1000000000000000000000)"));
    EXPECT_DOUBLE_EQ(c.AsDouble(SubstituteFieldValues(QStringLiteral("2*[A]"), field)), -6.4);
    EXPECT_DOUBLE_EQ(c.AsDouble(SubstituteFieldValues(QStringLiteral("[Малое] * 1000"), field)), 1.5E-4);
    // Without the parentheses two minus signs would meet here; with them the text is (-3.2) -
    // (-3.2).
    EXPECT_DOUBLE_EQ(c.AsDouble(SubstituteFieldValues(QStringLiteral("[A] - [A]"), field)), 0.0);
    // The last argument is the decimal separator to write.
    EXPECT_EQ(SubstituteFieldValues(QStringLiteral("[A]"), field, u','), QStringLiteral("(-3,2)"));
}

TEST(Calculator, TheGlobalCalculatorIsOne)
{
    TCalculator &c = Calculator();
    EXPECT_EQ(&Calculator(), &c);
    TCalculator *other = nullptr;
    // Joined at once, so the pointer is written before it is read and needs no lock.
    std::thread([&] { other = &Calculator(); }).join();
    EXPECT_EQ(other, &c);
    EXPECT_EQ(c.AsInteger(QStringLiteral("Kilobyte / 1024")), 1);
}
