/*
 * Checks the string lists that can stand in for each other behind TFlexibleList, and the
 * table-like TDataList. The hashed list must answer like a plain list, only with an index behind
 * it, whereas the fast list reorders its rows on lookups, so its row numbers hold only until the
 * next one. The remaining tests cover name and value splitting, limits on rows and text, and
 * saving and loading.
 */
#include "formula/TextList.h"
#include "FormulaTestSupport.h"

#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace formula;
using formula::test::ErrorOf;

namespace {

// Makes a pointer that is recognisable by its number. It refers to no object and may only be
// compared.
void *Obj(quintptr v) { return reinterpret_cast<void *>(v); }

} // namespace

// Each change of type builds on the list left by the one before, so anything lost in a switch
// would be missing from there on.
TEST(FlexibleList, SwitchingTypesKeepsItemsAndObjects)
{
    TFlexibleList flex;
    EXPECT_EQ(flex.ListType(), ltHash);
    // Added out of alphabetical order, so that a switch that sorted the rows would be noticed.
    flex.List().AddObject(QStringLiteral("b=2"), Obj(20));
    flex.List().AddObject(QStringLiteral("a=1"), Obj(10));
    flex.List().AddObject(QStringLiteral("c=3"), Obj(30));

    for (TListType t : {ltFast, ltList, ltHash, ltFast, ltHash}) {
        flex.SetListType(t);
        EXPECT_EQ(flex.ListType(), t);
        ASSERT_EQ(flex.List().Count(), 3);
        EXPECT_EQ(flex.List().Get(0), QStringLiteral("b=2"));
        EXPECT_EQ(flex.List().Get(2), QStringLiteral("c=3"));
        EXPECT_EQ(flex.List().GetObject(1), Obj(10));
    }

    TFlexibleList copy;
    copy.SetListType(ltList);
    flex.SetListType(ltFast);
    flex.AssignTo(&copy);
    // The copy takes over the type as well as the items: it was set to ltList before.
    EXPECT_EQ(copy.ListType(), ltFast);
    EXPECT_EQ(copy.List().Count(), 3);

    TComponent other;
    EXPECT_THROW(flex.AssignTo(&other), EConvertError);
}

// The index behind the lookups has to be kept up to date by Add, Delete, Put and SetValue; a stale
// entry would give a wrong row here.
TEST(HashStringList, LookupsIgnoreCaseAndFollowChanges)
{
    THashStringList list;
    list.Add(QStringLiteral("Alpha=1"));
    list.Add(QStringLiteral("beta"));
    list.Add(QStringLiteral("ALPHA=2"));
    // Of two lines with the same name the first one is found.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("alpha")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("BETA")), 1);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("beta")), -1); // no "=": no name
    EXPECT_EQ(list.GetValue(QStringLiteral("ALPHA")), QStringLiteral("1"));

    list.Delete(0);
    // "beta" has moved to row 0 and the second Alpha line, hidden until now, is found at row 1.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("alpha")), 1);
    list.Add(QStringLiteral("gamma=3"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Gamma")), 2);
    list.Put(2, QStringLiteral("delta=4"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("gamma")), -1);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("delta")), 2);

    // Setting an empty value removes the line, leaving two.
    list.SetValue(QStringLiteral("delta"), QString());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(ErrorOf([&] { list.Get(2); }), QStringLiteral("List index out of bounds (2)"));
    EXPECT_EQ(list.GetText(), QStringLiteral("beta\nALPHA=2\n"));
}

// Random changes of every kind: the hashed list answers every lookup as the plain list does.
TEST(HashStringList, InPlaceUpdatesAnswerAsThePlainList)
{
    THashStringList hashed;
    TStringList plain;
    // A fixed seed, so a failure comes back at the same step.
    std::mt19937 random(7);
    // Pairs that differ only in case, also in Cyrillic, lines without "=" or with two, an empty
    // name and an empty line. So few words make duplicates frequent.
    const QString words[] = {QStringLiteral("Длина"), QStringLiteral("длина=2"), QStringLiteral("x"),
                             QStringLiteral("X=1"),   QStringLiteral("y=y=3"),   QStringLiteral("Sqrt 2"),
                             QStringLiteral("sqrt 2"), QStringLiteral("=5"),      QString()};
    const auto word = [&] { return words[random() % std::size(words)]; };
    for (int step = 0; step < 3000; ++step) {
        const int n = plain.Count();
        const int op = static_cast<int>(random() % 12);
        const int i = n > 0 ? static_cast<int>(random() % n) : 0;
        const int j = n > 0 ? static_cast<int>(random() % n) : 0;
        // An empty list can only be added to, as the other branches need an existing row.
        if (op < 4 || n == 0) {
            const QString w = word();
            hashed.Add(w);
            plain.Add(w);
        } else if (op < 6) {
            const QString w = word();
            hashed.Insert(i, w);
            plain.Insert(i, w);
        } else if (op < 8) {
            const QString w = word();
            hashed.Put(i, w);
            plain.Put(i, w);
        } else if (op < 10) {
            hashed.Delete(i);
            plain.Delete(i);
        } else if (op == 10) {
            hashed.Exchange(i, j);
            plain.Exchange(i, j);
        } else if (step % 500 == 0) {
            hashed.Clear();
            plain.Clear();
        }
        for (const QString &w : words) {
            ASSERT_EQ(hashed.IndexOf(w), plain.IndexOf(w)) << step << " " << w.toStdString();
            ASSERT_EQ(hashed.IndexOfName(w), plain.IndexOfName(w)) << step << " " << w.toStdString();
            ASSERT_EQ(hashed.IndexOfName(w.section(u'=', 0, 0)), plain.IndexOfName(w.section(u'=', 0, 0)));
        }
    }
    // Another separator changes every name: "Sqrt 2" now has the name "Sqrt", so an index built
    // for "=" must not be used any more.
    hashed.SetNameValueSeparator(u' ');
    plain.SetNameValueSeparator(u' ');
    EXPECT_EQ(hashed.IndexOfName(QStringLiteral("SQRT")), plain.IndexOfName(QStringLiteral("SQRT")));
}

TEST(FastStringList, ItemsSplitIntoNameAndValue)
{
    TFastStringList list;
    EXPECT_EQ(list.Add(QStringLiteral("a=b=c")), 0);
    EXPECT_EQ(list.GetName(0), QStringLiteral("a"));
    EXPECT_EQ(list.GetValueFromIndex(0), QStringLiteral("b=c"));
    // Text with line breaks becomes one row per line. The result is the row of the first, and 1 +
    // 3 rows make 4.
    EXPECT_EQ(list.Add(QStringLiteral("x=1\r\ny=2\r\nz")), 1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(3), QStringLiteral("z"));

    list.Add(QStringLiteral("q="));
    // A line with an empty value loses its "=".
    EXPECT_EQ(list.Get(4), QStringLiteral("q"));

    EXPECT_EQ(list.IndexOfName(QStringLiteral("Y")), list.IndexOf(QStringLiteral("y=2")));
    // The row is used straight after the lookup that gave it; another lookup in between could
    // reorder the rows.
    EXPECT_EQ(list.Get(list.IndexOfName(QStringLiteral("Y"))), QStringLiteral("y=2"));
    EXPECT_EQ(list.GetValue(QStringLiteral("X")), QStringLiteral("1"));

    EXPECT_EQ(ErrorOf([&] { list.Get(list.Count()); }), QStringLiteral("List index out of bounds (5)"));
}

// The list keeps no positions of the caller's choosing: Insert ignores its index and appends, and
// Exchange and Move leave the rows as they are.
TEST(FastStringList, InsertAppendsAndExchangeDoesNothing)
{
    TFastStringList list;
    list.BeginUpdate(); // natural order
    list.Add(QStringLiteral("one"));
    list.Add(QStringLiteral("two"));
    list.Insert(0, QStringLiteral("zero"));
    list.Exchange(0, 2);
    list.Move(2, 0);
    EXPECT_EQ(list.Get(0), QStringLiteral("one"));
    EXPECT_EQ(list.Get(2), QStringLiteral("zero"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("TWO")), 1); // a row-by-row search inside the bracket
    list.EndUpdate();

    TFastStringList two;
    two.Add(QStringLiteral("a=1"));
    two.Add(QStringLiteral("b=2"));
    // Rows are joined by line breaks with none after the last, unlike the hashed list, whose text
    // ends with one.
    EXPECT_EQ(two.GetText(), QStringLiteral("a=1\r\nb=2"));
}

TEST(FastStringList, RowNumbersFollowTheLastLookup)
{
    TFastStringList list;
    list.AddObject(QStringLiteral("b=2"), Obj(2));
    list.AddObject(QStringLiteral("c=1"), Obj(3));
    list.AddObject(QStringLiteral("a=3"), Obj(1));
    EXPECT_EQ(list.Get(0), QStringLiteral("b=2")); // natural order until a lookup

    // The lookup sorts the rows by name first, so "c" moves from row 1 to row 2.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("c")), 2); // by name: a, b, c
    EXPECT_EQ(list.Get(0), QStringLiteral("a=3"));
    // Now the rows are sorted by object. Name and object order happen to agree, so row 2 is "c"
    // again.
    EXPECT_EQ(list.IndexOfObject(Obj(3)), 2); // by object: 1, 2, 3
    EXPECT_EQ(list.GetObject(0), Obj(1));
    // A name that is not there yet is added, which makes four rows.
    list.SetValue(QStringLiteral("d"), QStringLiteral("9"));
    EXPECT_EQ(list.GetValue(QStringLiteral("D")), QStringLiteral("9"));
    EXPECT_EQ(list.Count(), 4);
}

TEST(DataList, NamesLookupsAndLimits)
{
    TDataList data;
    EXPECT_TRUE(data.Add(QStringLiteral("n1"), QStringLiteral("v1"), nullptr, QByteArray("blob")));
    // The line is split at "=", and its name N1 equals n1 when case is ignored, so the row is
    // refused.
    EXPECT_FALSE(data.Add(QStringLiteral("N1=other")));
    EXPECT_EQ(data.Count(), 1);
    EXPECT_EQ(data.FindData(itAText, {QStringLiteral("N1")}), QByteArray("blob"));
    EXPECT_TRUE(data.FindData(itAText, {QStringLiteral("none")}).isEmpty());
    EXPECT_EQ(data.IndexOf(itATextBText, {QStringLiteral("n1"), QStringLiteral("V1")}), 0);

    // A point cannot be converted to text, so the lookup raises an error naming the fields instead
    // of finding nothing.
    EXPECT_EQ(ErrorOf([&] { data.IndexOf(itATextBText, {QVariant::fromValue(QPointF(1, 2)), 1}); }),
              QStringLiteral("Invalid value for field \"AText;BText\""));
    EXPECT_EQ(ErrorOf([&] { data.AItem(-1); }), QStringLiteral("List index out of bounds (-1)"));

    data.SetMaxCount(2);
    EXPECT_TRUE(data.Add(QStringLiteral("n2")));
    EXPECT_TRUE(data.Add(QStringLiteral("n3"))); // full: overwrites the oldest row
    EXPECT_EQ(data.Count(), 2);
    EXPECT_EQ(data.IndexOf(itAText, {QStringLiteral("n1")}), -1);
    // Only its presence is checked, because the row number depends on the current order.
    EXPECT_GE(data.IndexOf(itAText, {QStringLiteral("n3")}), 0);

    TDataList texts;
    texts.Add(QString(QStringLiteral("x")).repeated(600));
    // Longer text is cut to 512 characters without an error.
    EXPECT_EQ(texts.AItem(0).size(), 512);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.dat"));
    ASSERT_TRUE(data.SaveToFile(file));
    TDataList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_GE(loaded.IndexOf(itAText, {QStringLiteral("N2")}), 0);
}

TEST(FastStringList, Files)
{
    QTemporaryDir dir;
    // The folders a and b do not exist yet; saving has to create them.
    const QString file = dir.filePath(QStringLiteral("a/b/list.txt"));
    TFastStringList list;
    list.Add(QStringLiteral("Задвижка=1"));
    list.Add(QStringLiteral("b"));
    ASSERT_TRUE(list.SaveToFile(file));

    TFastStringList loaded;
    loaded.Add(QStringLiteral("kept"));
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    // A failed load leaves the rows already there untouched.
    EXPECT_EQ(loaded.Count(), 1);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    // Loading appends to the list: one row kept and two read.
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.GetValue(QStringLiteral("задвижка")), QStringLiteral("1"));

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Compares the raw bytes: one byte for each Cyrillic letter, so the file is not UTF-8, and a
    // line break after the last row too, which GetText does not add.
    EXPECT_EQ(raw.readAll(), QByteArray("\xC7\xE0\xE4\xE2\xE8\xE6\xEA\xE0=1\r\nb\r\n"));
}
