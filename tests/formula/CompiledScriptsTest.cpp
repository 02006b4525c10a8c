/*
 * Checks compiled formulas as byte arrays, and the text steps that come before compiling. A script
 * starts with a header, followed by an offset table for nested scripts and then by terms, each
 * with its own header and items. The helpers below build such terms by hand, so that CombineTerms
 * and the search functions meet known bytes and the tests can read results at fixed offsets. The
 * later tests cover lock masks, name finding, splitting and number templates, where a formula's
 * numbers are taken out and filled in again.
 */
#include "FormulaTestSupport.h"

#include "formula/ParseUtils.h"

#include <gtest/gtest.h>

using namespace formula;
using namespace formula::test;

namespace {

// A term from items: a 16-byte header, then the items as given.
TByteDynArray Term(int32_t operation, const TByteDynArray &items, bool typed = false, int32_t typeHandle = 5)
{
    // The header holds four integers: the size of the term, the operation, the typed flag and the
    // type handle. The size includes the header, so a reader can step from one term to the next.
    TByteDynArray t;
    AppendInteger(t, TermHeaderSize + static_cast<int32_t>(items.size()));
    AppendInteger(t, operation);
    AppendInteger(t, typed ? 1 : 0);
    AppendInteger(t, typeHandle);
    AppendBytes(t, items.data(), static_cast<int32_t>(items.size()));
    return t;
}

TByteDynArray NumberItemBytes(const TValue &v)
{
    // A number item takes 20 bytes: 4 for its code and 16 for the value.
    TByteDynArray b;
    AppendNumberItem(b, v);
    return b;
}

TByteDynArray FunctionItemBytes(int32_t handle)
{
    // A function item takes 8 bytes, the code and the handle.
    TByteDynArray b;
    AppendFunctionItem(b, handle);
    return b;
}

TByteDynArray NestedItemBytes(int32_t code, const TByteDynArray &script)
{
    // No length is passed, because a script states its own size at its start.
    TByteDynArray b;
    AppendScriptItem(b, code, script.data());
    return b;
}

TByteDynArray Concat(std::initializer_list<TByteDynArray> parts)
{
    TByteDynArray r;
    for (const auto &p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

QStringList Pieces(const QString &text, TFunctionData &data)
{
    // Copied into a list of Qt's own kind so that the expected pieces can be compared with it
    // directly.
    TStringDynArray pieces;
    SplitByFunctions(text, data, pieces);
    return QStringList(pieces.begin(), pieces.end());
}

} // namespace

TEST(CompiledScripts, PureNumberScriptLayout)
{
    const TByteDynArray s = MakeNumberScript(MakeValue(uint8_t(5)), 1, false, 7);
    // 32 bytes of script header, 16 of term header and 20 for the number item. There are no nested
    // scripts, so the offset table is empty and the first term starts at 32.
    ASSERT_EQ(s.size(), 68u);
    EXPECT_EQ(ScriptSizeOf(s.data()), 68);
    EXPECT_EQ(ScriptCountOf(s.data()), 0);
    EXPECT_EQ(HeaderSizeOf(s.data()), 32);
    EXPECT_EQ(GetInt(s.data() + 32), 36);     // term size
    EXPECT_EQ(GetInt(s.data() + 36), opAdd);  // operation
    EXPECT_EQ(s[40], 0);                      // typed
    EXPECT_EQ(GetInt(s.data() + 44), 7);      // type handle
    EXPECT_EQ(GetInt(s.data() + 48), scNumber);
    EXPECT_EQ(GetValue(s.data() + 52).Unsigned8, 5);
    // The last argument tells a whole script, 1, from a bare term, 0; the same bytes are read from
    // a different start.
    EXPECT_TRUE(IsNumberScript(s.data(), 68, 1));
    EXPECT_EQ(IntegerOf(TermNumber(s.data(), 1)), 5);

    const TByteDynArray neg = MakeNumberScript(MakeValue(int8_t(-5)), 1);
    // The sign is carried by the operation. The wider type has room for the absolute value of any
    // Shortint, even 128 for -128.
    EXPECT_EQ(GetInt(neg.data() + 36), opSubtract);
    EXPECT_EQ(GetValue(neg.data() + 52).ValueType, vtSmallint); // stored as its absolute value
    EXPECT_EQ(IntegerOf(TermNumber(neg.data(), 1)), -5);

    const TByteDynArray term = MakeNumberScript(MakeValue(2.5), 0);
    // With 0 the script header is left out: 16 + 20 = 36 bytes.
    EXPECT_EQ(term.size(), 36u);
    EXPECT_TRUE(IsNumberScript(term.data(), 36, 0));
    EXPECT_FALSE(IsNumberScript(term.data(), 36, 1));
}

TEST(CompiledScripts, CombiningFoldsNumbersAfterTheOtherTerms)
{
    TTypeData types;
    int32_t h[3];
    // The types are added in this order, so the one expected for 2 + 3 below, with handle 1, is
    // the second.
    AddTypeEntry(types, MakeType(QStringLiteral("Byte"), &h[0], vtByte));
    AddTypeEntry(types, MakeType(QStringLiteral("Integer"), &h[1], vtInteger));
    AddTypeEntry(types, MakeType(QStringLiteral("Smallint"), &h[2], vtSmallint));

    // Two numbers with a function between them, so the folding has to gather numbers that are not
    // neighbours.
    const TScriptArray terms = {
        Term(opAdd, NumberItemBytes(MakeValue(uint8_t(2)))),
        Term(opAdd, FunctionItemBytes(9)),
        Term(opAdd, NumberItemBytes(MakeValue(uint8_t(3))), true),
    };
    TNumber number;
    // 2 and 3 are taken out and their sum is put behind the function term. The size shrinks to 32
    // + 24 + 36 = 92, as one number term replaces two.
    const TByteDynArray s = CombineTerms(terms, &number, true, &types, 1);
    ASSERT_EQ(ScriptSizeOf(s.data()), 32 + 24 + 36);
    EXPECT_EQ(s.size(), 92u);
    EXPECT_EQ(GetInt(s.data() + 32), 24);         // the function term first
    EXPECT_EQ(GetInt(s.data() + 48), scFunction); // its item
    EXPECT_EQ(GetInt(s.data() + 52), 9);
    // The folded term starts after the header and the function term: 32 + 24 = 56.
    const uint8_t *folded = s.data() + 56;
    EXPECT_TRUE(IsNumberScript(folded, 36, 0));
    EXPECT_EQ(IntegerOf(TermNumber(folded)), 5);
    EXPECT_EQ(folded[stTyped], 1);                           // the typed term passes its flag on
    EXPECT_EQ(GetInt(folded + stTypeHandle), 1);             // 2+3 is an Integer
    EXPECT_TRUE(number.Valid && number.TypeFlag);

    // A negative total is stored as its absolute value in a subtracting term.
    const TByteDynArray neg = CombineTerms(
        {Term(opAdd, NumberItemBytes(MakeValue(uint8_t(2)))), Term(opSubtract, NumberItemBytes(MakeValue(uint8_t(7))))},
        nullptr, true, &types, 1);
    ASSERT_TRUE(IsNumberScript(neg.data(), static_cast<int32_t>(neg.size()), 1));
    EXPECT_EQ(GetInt(neg.data() + 32 + stOperation), opSubtract);
    // The value lies at 32 + 16 + 4 = 52. It reads 5 there, while TermNumber takes the operation
    // into account and gives 2 - 7 = -5.
    EXPECT_EQ(IntegerOf(GetValue(neg.data() + 52)), 5);
    EXPECT_EQ(IntegerOf(TermNumber(neg.data(), 1)), -5);

    // Without folding every term stays.
    const TByteDynArray kept = CombineTerms(terms, nullptr, false, &types, 1);
    // The terms keep the order they were given in, so the function term stays between the two
    // numbers.
    EXPECT_EQ(ScriptSizeOf(kept.data()), 32 + 36 + 24 + 36);
}

TEST(CompiledScripts, OffsetTableOfNestedScripts)
{
    const TByteDynArray inner = MakeNumberScript(MakeValue(uint8_t(4)));
    // The same inner script is used three times, twice as a bracketed part and once as a parameter
    // list, so that only the item code tells the uses apart.
    const TScriptArray terms = {
        Term(opAdd, Concat({FunctionItemBytes(1), NestedItemBytes(scScript, inner)})),
        Term(opAdd, Concat({FunctionItemBytes(2), NestedItemBytes(scParameters, inner)})),
        Term(opSubtract, NestedItemBytes(scScript, inner)),
    };
    const TByteDynArray s = CombineTerms(terms, nullptr, false, nullptr, -1);
    ASSERT_EQ(ScriptCountOf(s.data()), 2); // parameter scripts are not registered
    // Each of the two registered scripts adds a 4-byte offset to the header: 32 + 2 * 4.
    EXPECT_EQ(HeaderSizeOf(s.data()), 40);
    for (int k = 0; k < 2; ++k) {
        // An offset is counted from the start of the outer script and points at the nested script
        // itself; the item code is in the 4 bytes before it.
        const int32_t offset = GetInt(s.data() + 32 + 4 * k);
        EXPECT_EQ(ScriptSizeOf(s.data() + offset), 68) << k;
        EXPECT_EQ(GetInt(s.data() + offset - 4), scScript) << k;
    }
    // Table and header take 40 bytes, the term header 16, the function item 8 and the item code 4,
    // which makes 68.
    EXPECT_EQ(GetInt(s.data() + 32), 40 + 16 + 8 + 4);
}

TEST(CompiledScripts, FindingItemsAndFunctions)
{
    TByteDynArray inner = CombineTerms({Term(opAdd, FunctionItemBytes(7))}, nullptr, false, nullptr, -1);
    TByteDynArray list = CombineTerms({Term(opAdd, FunctionItemBytes(8)), Term(opAdd, FunctionItemBytes(7))}, nullptr,
                                      false, nullptr, -1);
    // Function 7 occurs both in the bracketed part and in the parameter list, so a search has to
    // go down into both kinds of nested script.
    TByteDynArray s = CombineTerms(
        {Term(opAdd, Concat({NumberItemBytes(MakeValue(uint8_t(1))), NestedItemBytes(scScript, inner)})),
         Term(opAdd, Concat({FunctionItemBytes(3), NestedItemBytes(scParameters, list)}))},
        nullptr, false, nullptr, -1);

    uint8_t *first = ParseHelper().FindItem(s.data(), scFunction, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetInt(first + 4), 7); // inside the bracketed part
    // Items in depth-first order: number, script, function 7, function 3, list, function 8, function 7.
    uint8_t *later = ParseHelper().FindItem(s.data(), scFunction, 3);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(GetInt(later + 4), 3);
    EXPECT_EQ(ParseHelper().FindItem(s.data(), scString, 0), nullptr);

    TIntegerDynArray handles;
    ParseHelper().GetFunctionArray(s.data(), handles);
    // Handles come in depth-first order and repeated ones are kept.
    EXPECT_EQ(handles, (TIntegerDynArray{7, 3, 8, 7}));

    TFunctionData data;
    // The table has to reach handle 8, since the script uses it. That is the one function marked
    // as not optimizable, and it sits inside the parameter list, so a single nested function
    // decides for the whole script.
    for (int i = 0; i < 9; ++i) {
        TFunction f;
        f.Name = QStringLiteral("f%1").arg(i);
        f.Optimizable = i != 8;
        AddFunctionEntry(data, f);
    }
    EXPECT_FALSE(ParseHelper().Optimizable(s.data(), data));
    data.FArray[8]->Optimizable = true;
    EXPECT_TRUE(ParseHelper().Optimizable(s.data(), data));

    // Works on a copy. The changed number is the code of the very first item, behind the script
    // header and the first term header.
    TByteDynArray corrupt = s;
    SetInt(corrupt.data() + HeaderSizeOf(corrupt.data()) + TermHeaderSize, 9);
    EXPECT_EQ(ErrorOf([&] { ParseHelper().FindItem(corrupt.data(), scFunction, 0); }), QStringLiteral("Script error"));
}

TEST(CompiledScripts, LockMasksAndBrackets)
{
    const QString text = QStringLiteral("a(b(c)d)e\"f(\"g");
    // A locked stretch runs from just after the opening sign up to and including the closing one:
    // indexes 2 to 7 for the outer brackets, 10 to 12 for the quotes. The bracket at index 11 has
    // no partner and locks nothing.
    const std::vector<uint8_t> brackets = MakeLockMask(text, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(brackets.data()), int(brackets.size())).toHex(),
              QByteArray("0000010101010101000000000000"));
    const std::vector<uint8_t> quotes = MakeLockMask(text, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(quotes.data()), int(quotes.size())).toHex(),
              QByteArray("0000000000000000000001010100"));
    // Positions start at 1, so 0 and 16 lie outside the 14 characters; such positions count as
    // locked.
    EXPECT_TRUE(IsLockedAt(quotes, 0));
    EXPECT_TRUE(IsLockedAt(quotes, 16));
    // Doubled quotes do not open a quoted text.
    EXPECT_TRUE(MakeLocks(QStringLiteral("a\"\"b"), 1).empty());

    // Takes and returns positions from 1 on and respects nesting: the outer pair is 1 and 7, the
    // inner one 3 and 5. A bracket without a partner gives 0.
    EXPECT_EQ(MatchingBracket(QStringLiteral("(a(b)c)"), 1, Brackets[0]), 7);
    EXPECT_EQ(MatchingBracket(QStringLiteral("(a(b)c)"), 3, Brackets[0]), 5);
    EXPECT_EQ(MatchingBracket(QStringLiteral("((a)"), 1, Brackets[0]), 0);

    // The arguments are position and length. Blanks, brackets and the ends of the text bound a
    // word; letters do not.
    EXPECT_TRUE(IsWholeWord(QStringLiteral("a div b"), 3, 3));
    EXPECT_FALSE(IsWholeWord(QStringLiteral("adivb"), 2, 3));
    EXPECT_TRUE(IsWholeWord(QStringLiteral("(div)"), 2, 3));
    EXPECT_EQ(Unquote(QStringLiteral("\"\" ab \"\"")), QStringLiteral("ab"));
    // Quotes are reduced inside the brackets that follow the given name, whose case does not
    // matter.
    EXPECT_EQ(UndoubleQuotes(QStringLiteral("Parse(\"\"2+3\"\")"), QStringLiteral("parse"), Brackets[0]),
              QStringLiteral("Parse(\"2+3\")"));
}

TEST(CompiledScripts, FindingFunctionNamesAndSplitting)
{
    TestParser p;
    // The parser's function table is read below and has to be prepared first.
    p.Prepare();
    TFunctionData &data = *p.FData();

    TFunctionFlagArray flags;
    EXPECT_TRUE(FindFunctionNames(QStringLiteral("a div b"), 1, data, {}, flags));
    ASSERT_EQ(flags.size(), 1u);
    // Positions count from 1, so "div" in "a div b" is at 3.
    EXPECT_EQ(flags[0].Index, 3);
    EXPECT_EQ(flags[0].AFunction->Name, QStringLiteral("div"));
    flags.clear();
    EXPECT_FALSE(FindFunctionNames(QStringLiteral("adivb"), 1, data, {}, flags));
    // A plus sign between two quote characters is never found.
    EXPECT_FALSE(FindFunctionNames(QStringLiteral("\"a*b\""), 1, data, {}, flags));

    // A found name opens a new piece, so an operator stands with the number behind it: "2", "+3",
    // "-4". In "5--3" the first minus is followed at once by another name and stands alone, as
    // does the multiplication before Pi. Operators inside quotes do not split, and a text of
    // blanks gives no pieces.
    struct Case
    {
        const char *text;
        QStringList pieces;
        bool signs;
    } cases[] = {
        {"2+3-4", {"2", "+3", "-4"}, true},
        {"-5", {"-5"}, true},
        {"5--3", {"5", "-", "-3"}, true},
        {"\"a+b\"+1", {"\"a+b\"", "+1"}, true},
        {"  ", {}, true},
        {"2*3^2", {"2", "*3", "^2"}, false},
        {"Sqrt 4*2", {"Sqrt 4", "*2"}, false},
        {"2*Pi", {"2", "*", "Pi"}, false},
        {"Pi*2", {"Pi", "*2"}, false},
        {"a div b", {"a", "div b"}, false},
        {"Offset", {"Off", "set"}, false}, // names without the whole-word rule are found inside words
        {"2<=3", {"2", "<=3"}, false},     // the longest name wins
        {"Pix", {"Pix"}, false},
        // A whole-word name glued to a digit or a letter on either side is no name there.
        {"7div2", {"7div2"}, false},
        {"7div{0}", {"7div", "{0}"}, false},
        {"7div*2", {"7div", "*2"}, false},
        {"7 div*2", {"7", "div", "*2"}, false},
        {"{0}div{1}", {"{0}", "div", "{1}"}, false},
    };
    for (const Case &c : cases) {
        // The signs come from a table of their own; the other rows use the parser's functions.
        TFunctionData &table = c.signs ? OperatorTable(0) : data;
        EXPECT_EQ(Pieces(QString::fromUtf8(c.text), table), c.pieces) << c.text;
    }
    // This table splits at commas and semicolons, which stay at the front of the piece they open.
    EXPECT_EQ(Pieces(QStringLiteral("1, 2;3"), OperatorTable(1)),
              (QStringList{QStringLiteral("1"), QStringLiteral(", 2"), QStringLiteral(";3")}));
}

TEST(CompiledScripts, NumberTemplates)
{
    TestParser p;
    double x1 = 0;
    // The name ends in a digit, which must not be taken for a number.
    p.AddVariable(QStringLiteral("x1"), x1);
    p.Prepare();
    TValueArray values;
    // Numbers are replaced by the mark and collected from left to right. The sign of the last one
    // moves into its value: "- 3.5" becomes "+?" with -3.5. The quoted 7 is text and stays.
    const QString t = MakeNumberTemplate(QStringLiteral("2 * x1 + Sqrt 16 - \"7\" - 3.5"), QStringLiteral("?"), values,
                                         *p.FData(), [&](const QString &n) { return p.FindType(n) != nullptr; });
    EXPECT_EQ(t, QStringLiteral("?*x1+Sqrt ?-\"7\"+?"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(IntegerOf(values[0]), 2);
    EXPECT_EQ(IntegerOf(values[1]), 16);
    EXPECT_EQ(values[2].Float64, -3.5);
    TValueArray none;
    // An empty text gives "0", so the template is never empty.
    EXPECT_EQ(MakeNumberTemplate(QString(), QStringLiteral("?"), none, *p.FData()), QStringLiteral("0"));
    // Texts that differ only by blanks beside commas and operators give one template; a blank
    // between two words stays.
    const std::pair<const char *, const char *> blanks[] = {
        {"StrToIntDef(\"7\", 5)+3", "StrToIntDef(\"7\",#)+#"},
        {"StrToIntDef( \"7\" ,5) + 3", "StrToIntDef(\"7\",#)+#"},
        {"Max(1 ; x1) * 2", "Max(#;x1)*#"},
        {"x1 div 2", "x1 div #"},
        {"7 div x1", "# div x1"},
        {"\"a , b\" + 1", "\"a , b\"+#"},
    };
    for (const auto &[text, key] : blanks) {
        TValueArray v;
        EXPECT_EQ(MakeNumberTemplate(QString::fromUtf8(text), QStringLiteral("#"), v, *p.FData()), QString::fromUtf8(key)) << text;
    }

    TByteDynArray s = Compile(p, QStringLiteral("2*3-4"));
    int32_t counter = 0;
    // The values replace the numbers 2, 3 and 4 in the order they stand in the script, and the
    // counter has to start at 0.
    ASSERT_TRUE(FillNumberTemplate(s.data(), counter, {MakeValue(uint8_t(5)), MakeValue(uint8_t(6)), MakeValue(int8_t(-1))}, 1));
    EXPECT_EQ(counter, 3);
    // The filled value brings its own sign: -1 in the place of the subtracted 4 gives 30 - 1, not
    // 30 + 1.
    EXPECT_EQ(IntegerOf(*p.Execute(s)), 29); // 5*6 - 1
    // One value is not enough for a script with three numbers, and the counter still stands at 3
    // from the call before.
    EXPECT_FALSE(FillNumberTemplate(s.data(), counter, {MakeValue(uint8_t(1))}, 1));
}

TEST(CompiledScripts, ParserErrorForms)
{
    EXPECT_EQ(CreateParserError(QStringLiteral("Script error")).Message(), QStringLiteral("Script error"));
    // The arguments fill the placeholders first; then the faulty text is added in quotes behind a
    // colon.
    EXPECT_EQ(CreateParserTextError(QStringLiteral("2*"), QStringLiteral("Function \"%s\" x"), {QStringLiteral("*")})
                  .Message(),
              QStringLiteral("Function \"*\" x: \"2*\""));
}
