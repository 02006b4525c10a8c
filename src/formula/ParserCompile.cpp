// Compiling formula texts into scripts.
#include "formula/ParseCache.h"
#include "formula/Parser.h"
#include "formula/TextBuilder.h"

#include <mutex>

namespace formula {

namespace {

// Deepest nesting of bracket groups and parameter expressions one compile accepts.
constexpr int32_t MaxCompileDepth = 200;

// Nesting of the compile running on this thread; threads may compile with one parser.
thread_local int32_t tCompileDepth = 0;

// Counts one level of nesting for as long as the guard lives, so the count falls back on return
// and on an exception alike. With a limit of 200 the 201st nested guard raises.
struct DepthGuard
{
    int32_t &depth;
    explicit DepthGuard(int32_t &d, int32_t limit) : depth(d)
    {
        // A constructor that throws gets no destructor call, so the count is taken back here.
        // Otherwise each refused formula would leave the thread one level deeper for its later
        // compiles.
        if (++depth > limit) {
            --depth;
            throw EParserError(QStringLiteral("Expression is nested too deeply"));
        }
    }
    ~DepthGuard() { --depth; }
};

bool IsSeparatorOrBlank(QChar c)
{
    return c == u',' || c == u';' || IsBlankChar(c);
}

// Removes the leading run of signs (and the blanks after each); true when the term subtracts.
bool StripSigns(QString &text)
{
    int32_t i = 0;
    int32_t minusSinceLastPlus = 0;
    const int32_t n = static_cast<int32_t>(text.size());
    while (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        if (text.at(i) == u'+')
            minusSinceLastPlus = 0;
        else
            ++minusSinceLastPlus;
        ++i;
        while (i < n && IsBlankChar(text.at(i)))
            ++i;
    }
    text.remove(0, i);
    // Minus signs cancel in pairs: "--3" counts 2 and adds, "-3" counts 1 and subtracts.
    return (minusSinceLastPlus % 2) == 1;
}

// The placeholder that stands in a text for a script already compiled: "{3}" for sub-expression 3
// of Scripts, "{#3}" for parameter list 3. CompileText and ExpressionText read it back by the same
// form.
QString ReferenceText(int32_t index, bool list)
{
    return (list ? QStringLiteral("{#") : QStringLiteral("{")) + QString::number(index) + u'}';
}

// A parameter script wrapped as the only item of a one-term script, for printing.
TByteDynArray WrapParameterScript(const uint8_t *list)
{
    TByteDynArray s(ScriptHeaderSize, 0);
    const int32_t listSize = ScriptSizeOf(list);
    // The term's size counts its header, the 4 bytes of the item code and the list itself. The
    // script count in the header stays 0, since a parameter list has no entry in the offset table.
    AppendInteger(s, TermHeaderSize + 4 + listSize);
    AppendInteger(s, opAdd);
    AppendInteger(s, 0);
    AppendInteger(s, -1);
    AppendScriptItem(s, scParameters, list);
    SetInt(s.data() + shScriptSize, static_cast<int32_t>(s.size()));
    SetInt(s.data() + shHeaderSize, ScriptHeaderSize);
    return s;
}

// Registers a nested script in the offset table of the script being built and appends it.
void AppendRegisteredScript(TByteDynArray &s, int32_t &termStart, const uint8_t *nested)
{
    const int32_t count = GetInt(s.data() + shScriptCount);
    // Nested scripts registered earlier are about to move by 4 bytes, so their offsets are raised
    // first.
    for (int32_t k = 0; k < count; ++k) {
        uint8_t *entry = s.data() + ScriptHeaderSize + 4 * k;
        SetInt(entry, GetInt(entry) + 4);
    }
    SetInt(s.data() + shScriptCount, count + 1);
    // The offset points at the nested script itself: 4 bytes for the entry inserted here and 4 for
    // the item code written before the script. With s at 100 bytes the code lands at 104 and the
    // script at 108, the value stored.
    InsertInteger(s, ScriptHeaderSize + 4 * count, static_cast<int32_t>(s.size()) + 8);
    termStart += 4;
    AppendScriptItem(s, scScript, nested);
}

// Appends a term from a cache, registering its nested scripts like freshly compiled ones.
void AppendCachedTerm(TByteDynArray &s, const TByteDynArray &term)
{
    int32_t termStart = AppendBytes(s, term.data(), TermHeaderSize);
    int32_t p = TermHeaderSize;
    const int32_t size = static_cast<int32_t>(term.size());
    while (p < size) {
        const uint8_t *item = term.data() + p;
        const int32_t n = ItemSize(item);
        if (GetInt(item) == scScript)
            AppendRegisteredScript(s, termStart, item + 4);
        else
            AppendBytes(s, item, n);
        p += n;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TParser::StringToScript(const QString &Text, TByteDynArray &AScript)
{
    QString text = TrimText(Text);
    Validator().Check(text, rtText);
    PrepareTables();
    MarkParameterLists(text);
    TScriptArray scripts;
    try {
        CompileText(text, scripts, AScript, 0);
    } catch (const EParserError &) {
        AScript.clear();
        // May raise a more precise error about a bracket and its preceding word, which then
        // replaces the one caught. When it returns quietly, the original error goes on.
        DiagnoseBrackets(text);
        throw;
    } catch (...) {
        AScript.clear();
        throw;
    }
}

void TParser::StringToScript(const QString &Text)
{
    StringToScript(Text, FScript);
}

void TParser::StringToScript()
{
    StringToScript(FText, FScript);
}

// Replaces the FBracket pair after each function that takes parameters by the FParameterBracket
// pair, which is how ExtractBrackets later tells a list from a sub-expression. Positions are
// 1-based, as in the other helpers, so character p is Text.at(p - 1).
void TParser::MarkParameterLists(QString &Text)
{
    TFunctionFlagArray flags;
    FindFunctionNames(Text, 1, *FFData, [](const TFunction &f) { return f.Method.Parameter.Count > 0; }, flags);
    const int32_t n = static_cast<int32_t>(Text.size());
    for (const TFunctionFlag &flag : flags) {
        int32_t p = flag.Index + static_cast<int32_t>(flag.AFunction->Name.size());
        while (p <= n && IsBlankChar(Text.at(p - 1)))
            ++p;
        if (p > n || Text.at(p - 1) != FBracket[btLeft])
            continue;
        // An unmatched bracket is left as it is here; ExtractBrackets compares the numbers of left
        // and right brackets and raises.
        const int32_t right = MatchingBracket(Text, p, FBracket);
        if (right <= 0)
            continue;
        // One character replaces one character, so the positions already collected in flags stay
        // valid for the functions that follow.
        Text[p - 1] = FParameterBracket[btLeft];
        Text[right - 1] = FParameterBracket[btRight];
    }
}

// Replaces every complete bracket group outside locked characters by a placeholder, adding its
// compiled script to Scripts. FBracket groups go first, so a parameter list compiled afterwards
// sees its bracketed operands as placeholders such as "{0}", which resolve through the same
// Scripts.
void TParser::ExtractBrackets(QString &Text, TScriptArray &Scripts)
{
    const TBracket pairs[2] = {FBracket, FParameterBracket};
    for (int mode = 0; mode < 2; ++mode) {
        const TBracket &b = pairs[mode];
        if (Text.count(b[btLeft]) != Text.count(b[btRight]))
            throw CreateParserError(QStringLiteral("Bracket character expected"));
        for (;;) {
            // CompileBracket changes the length of the text, so the mask and the positions are
            // computed anew for each group.
            const std::vector<uint8_t> mask = MakeLockMask(Text, 1);
            int32_t left = 0, right = 0, firstLeft = 0, latestRight = 0;
            bool found = false;
            const int32_t n = static_cast<int32_t>(Text.size());
            for (int32_t p = 1; p <= n; ++p) {
                if (mask[p - 1])
                    continue;
                const QChar c = Text.at(p - 1);
                if (c == b[btLeft]) {
                    if (left == 0)
                        firstLeft = p;
                    ++left;
                } else if (c == b[btRight]) {
                    ++right;
                    latestRight = p;
                } else {
                    continue;
                }
                // The group ends where the counts first meet, which makes it an outermost one.
                // Were the pair round brackets, "(1+(2))*(3)" would give positions 1 to 7 first,
                // at two of each, and "(3)" in the next pass. Comparing the positions rejects a
                // right bracket standing before the first left one, as in ")(".
                if (left > 0 && left == right && firstLeft < latestRight) {
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            CompileBracket(Text, Scripts, firstLeft, latestRight, mode);
        }
    }
}

// Compiles the text between the 1-based positions Left and Right and puts a placeholder in place
// of the group, brackets included. For a group of five characters at the start, Left is 1 and
// Right is 5: three characters are compiled and all five replaced.
void TParser::CompileBracket(QString &Text, TScriptArray &Scripts, int32_t Left, int32_t Right, int Mode)
{
    const QString inside = Text.mid(Left, Right - Left - 1);
    TByteDynArray sub;
    // An empty list compiles to a bare header without terms. Empty plain brackets take the other
    // branch, where CompileText raises "Empty text".
    if (Mode == 1 && TrimText(inside).isEmpty()) {
        // An empty parameter list: a list without parameters.
        sub.assign(ScriptHeaderSize, 0);
        SetInt(sub.data() + shScriptSize, ScriptHeaderSize);
        SetInt(sub.data() + shHeaderSize, ScriptHeaderSize);
    } else {
        CompileText(TrimText(inside), Scripts, sub, Mode);
    }
    // The group is added after its contents are compiled, so scripts nested in it have lower
    // numbers than its own.
    const int32_t index = AddScript(Scripts, sub);
    Text.replace(Left - 1, Right - Left + 1, ReferenceText(index, Mode == 1));
}

// The order of the tests decides between readings: a quoted number stays text, and a text that
// reads as a number is a number even if a function has that name. Only a text that is a function
// name as a whole gives ekFunction; an expression such as a name with operands gives ekNothing.
int TParser::ClassifyElement(const QString &Text, TValue &Value, QString &ElementText, const TFunction *&Entry) const
{
    Entry = nullptr;
    if (Text.size() >= 2 && Text.front() == FBracket[btLeft] && Text.back() == FBracket[btRight])
        return ekBracket;
    if (IsQuoted(Text)) {
        ElementText = Unquote(Text);
        return ekText;
    }
    if (TryTextToValue(Text, Value, FDecimalSeparator))
        return ekNumber;
    Entry = FindFunction(Text);
    return Entry ? ekFunction : ekNothing;
}

// Turns the placeholders of a text back into readable formulas for error messages. A piece that
// does not hold the number of a filled script is copied unchanged, brace included, so building a
// message does not fail on it.
QString TParser::ExpressionText(const QString &Text, const TScriptArray &Scripts)
{
    const QStringList pieces = Text.split(u'{');
    QString out = pieces.value(0);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const qsizetype close = piece.indexOf(u'}');
        if (close < 0) {
            out += u'{' + piece;
            continue;
        }
        QString ref = piece.left(close);
        const bool list = ref.startsWith(u'#');
        if (list)
            ref.remove(0, 1);
        bool ok = false;
        const int index = ref.toInt(&ok);
        if (!ok || index < 0 || index >= static_cast<int>(Scripts.size()) || Scripts[index].empty()) {
            out += u'{' + piece;
            continue;
        }
        QString sub;
        ScriptText(Scripts[index].data(), QStringLiteral(" "), sub, rmUserDeclared, FBracket, list);
        // A sub-expression that opens the text is shown without brackets; later ones and all
        // parameter lists get them.
        if (!out.isEmpty() || list)
            sub = Enclose(sub, FBracket);
        out += sub + piece.mid(close + 1);
    }
    return out;
}

void TParser::CheckTermType(const TTermState &State, int Kind, const QString &ElementText, const uint8_t *Referenced,
                            const QString &, const TScriptArray &)
{
    // The first test matters while FStringHandle is still -1: without it a term with no named type
    // would compare equal and be refused.
    if (State.NamedType < 0 || State.NamedType != FStringHandle)
        return;
    QString text = ElementText;
    // Callers pass no text for a placeholder, so the refused sub-expression or list is printed
    // from its script for the message.
    if (Kind == 4 && Referenced) {
        text = ScriptToString(Referenced, rmUserDeclared);
    } else if (Kind == 5 && Referenced) {
        const TByteDynArray wrapped = WrapParameterScript(Referenced);
        text = ScriptToString(wrapped.data(), rmUserDeclared);
    }
    throw EParserError(FormatText(QStringLiteral("\"%s\" cannot have type of string"), {text}));
}

// Checks that an element may follow the one before it and then records it in State. It must be
// called once for each number, function, sub-expression and list in text order, before its item is
// appended, and with kind 1 when the term ends, since a function still waiting for its operand or
// list shows up only there.
void TParser::CheckSequence(TTermState &State, int Kind, const TFunction *Entry, const QString &Expression,
                            const TScriptArray &Scripts)
{
    const auto textError = [&](const QString &format, const QVariantList &args) {
        return CreateParserTextError(ExpressionText(Expression, Scripts), format, args);
    };
    const auto plainError = [&](const QString &format) {
        return EParserError(FormatText(format, {ExpressionText(Expression, Scripts)}));
    };
    const int previous = State.Previous;
    const TFunction *prev = State.PreviousFunction;
    const bool prevIsValue = previous == 2 || previous == 4 || previous == 5;
    switch (Kind) {
    case 1: // end of term
        if (previous == 3 && prev) {
            if (prev->TakesList())
                throw textError(QStringLiteral("Function \"%s\" requires parameters"), {prev->Name});
            if (prev->NeedsRight())
                throw textError(QStringLiteral("Function \"%s\" requires expression after itself"), {prev->Name});
        }
        break;
    case 2: // number
    case 4: // sub-expression
        if (prevIsValue)
            throw plainError(QStringLiteral("Function expected: \"%s\""));
        // A value may directly follow a function only when that function wants a right operand and
        // takes no list.
        if (previous == 3 && prev && (prev->TakesList() || !prev->NeedsRight()))
            throw textError(QStringLiteral("Function \"%s\" does not require expression after itself"), {prev->Name});
        break;
    case 3: // function
        if (previous == 0 && Entry->NeedsLeft())
            throw plainError(QStringLiteral("Function \"%s\" requires expression before itself"));
        if (prevIsValue && (Entry->TakesList() || !Entry->NeedsLeft()))
            throw textError(QStringLiteral("Function \"%s\" does not require expression before itself"), {Entry->Name});
        // Two functions in a row must agree on the operand between them. A prefix function may
        // precede another prefix function, and a parameterless one may precede an infix one; an
        // infix function after a prefix one leaves both without an operand.
        if (previous == 3 && prev) {
            if (prev->NeedsRight() && Entry->NeedsLeft())
                throw textError(QStringLiteral("Function \"%s\" requires expression after itself, function \"%s\" "
                                               "requires expression before itself"),
                                {prev->Name, Entry->Name});
            if (!prev->NeedsRight() && !Entry->NeedsLeft())
                throw textError(QStringLiteral("Function \"%s\" does not require expression after itself, function "
                                               "\"%s\" does not require expression before itself"),
                                {prev->Name, Entry->Name});
        }
        break;
    case 5: // parameter list
        if (previous == 3 && prev) {
            if (!prev->TakesList())
                throw textError(QStringLiteral("Function \"%s\" does not require parameters"), {prev->Name});
        } else {
            throw plainError(QStringLiteral("Function expected: \"%s\""));
        }
        break;
    default:
        break;
    }
    State.Previous = Kind;
    State.PreviousFunction = Kind == 3 ? Entry : nullptr;
}

namespace {

// The handle of an entry whose name begins Piece.
int32_t HandleOf(const TFunctionData &Data, const TFunction *Entry, const QString &Piece)
{
    if (const TIntegerDynArray *bucket = Data.FirstCharRanks(Piece.at(0)))
        for (int32_t rank : *bucket)
            if (Data.FArray[Data.FOrder[rank]].get() == Entry)
                return Data.FOrder[rank];
    ScriptError();
}

} // namespace

// Mode 0 compiles a formula, mode 1 the contents of a parameter list, each with its own operator
// table and caches. Bracket groups become placeholders, the text is split into terms, and each
// term is written as a header followed by its items. The call recurses for bracket groups and for
// parameters that are expressions, all sharing Scripts.
void TParser::CompileText(const QString &Text, TScriptArray &Scripts, TByteDynArray &AScript, int Mode)
{
    AScript.clear();
    if (Text.isEmpty())
        throw CreateParserTextError(QString(), QStringLiteral("Empty text"));
    DepthGuard depth(tCompileDepth, MaxCompileDepth);

    // A placeholder has meaning only with the Scripts of the running compile: "{0}+1" stands for
    // different formulas in different calls and so must not become a cache key.
    const bool cacheable = FCached && !Text.contains(u'{');
    TParseCache *levelCache = FCache->GetCache(Mode == 0 ? ctScript : ctParameter);
    TParseCache *termCache = FCache->GetCache(Mode == 0 ? ctSubscript : ctSubparameter);
    if (cacheable) {
        std::lock_guard<TCriticalSection> lock(levelCache->Lock());
        // An empty result means a miss; a compiled script has at least its header. The lock covers
        // the lookup alone, not the compile that may follow.
        TByteDynArray hit = levelCache->Find(Text);
        if (!hit.empty()) {
            AScript = std::move(hit);
            return;
        }
    }

    // ExtractBrackets rewrites this copy, while Text stays whole as the key for the cache at the
    // end.
    QString text = Text;
    ExtractBrackets(text, Scripts);
    TStringDynArray terms;
    SplitByFunctions(text, OperatorTable(Mode), terms);
    AScript.assign(ScriptHeaderSize, 0);

    for (QString term : terms) {
        if (Mode == 1) {
            int32_t i = 0;
            while (i < term.size() && IsSeparatorOrBlank(term.at(i)))
                ++i;
            term.remove(0, i);
        }
        // The key keeps the signs because the cached bytes include the add or subtract code, so
        // "x" and "-x" need separate entries.
        const QString key = term;
        QString rest = term;
        const bool subtract = StripSigns(rest);

        if (FCached && Scripts.empty() && !key.contains(u'{')) {
            std::lock_guard<TCriticalSection> lock(termCache->Lock());
            const TByteDynArray hit = termCache->Find(key);
            if (!hit.empty()) {
                AppendCachedTerm(AScript, hit);
                continue;
            }
        }

        // The size is unknown until the items are written and is filled in at the end of the term.
        // The start is kept as an offset because AScript may be reallocated while it grows.
        int32_t termStart = AppendInteger(AScript, 0);
        AppendInteger(AScript, subtract ? opSubtract : opAdd);
        AppendInteger(AScript, 0);
        AppendInteger(AScript, FDefaultTypeHandle);
        TTermState state;

        // A type name at the start of the term.
        if (rest.startsWith(QuoteChar)) {
            state.NamedType = FStringHandle;
        } else {
            TType *type = nullptr;
            for (int32_t n = 0; OrderedType(*FTData, n, type); ++n) {
                const int32_t len = static_cast<int32_t>(type->Name.size());
                // The whole-word test keeps a type name from matching the beginning of a longer
                // word. The first match in the order given by OrderedType wins.
                if (len > 0 && SameTextAt(type->Name, rest, 0) && IsWholeWord(rest, 1, len)) {
                    state.NamedType = static_cast<int32_t>(type - FTData->TArray.data());
                    rest.remove(0, len);
                    int32_t b = 0;
                    while (b < rest.size() && IsBlankChar(rest.at(b)))
                        ++b;
                    rest.remove(0, b);
                    break;
                }
            }
        }
        if (state.NamedType >= 0) {
            AScript[termStart + stTyped] = 1;
            SetInt(AScript.data() + termStart + stTypeHandle, state.NamedType);
        }

        // With a named type, a number that does not fit it is converted before it is stored.
        // Without one, the number keeps its own type and the type of the term is widened instead.
        const auto emitNumber = [&](TValue value) {
            CheckSequence(state, 2, nullptr, text, Scripts);
            if (state.NamedType >= 0) {
                CheckTermType(state, 2, ValueToText(value, FDecimalSeparator), nullptr, text, Scripts);
                const TType *named = GetTypeByHandle(state.NamedType);
                if (named && !FitsValueType(value.ValueType, named->ValueType))
                    value = ConvertValue(value, named->ValueType);
            } else {
                WidenTermType(AScript.data() + termStart, value.ValueType, *FTData, FDefaultTypeHandle);
            }
            AppendNumberItem(AScript, value);
        };

        TValue number;
        QString elementText;
        const TFunction *entry = nullptr;
        const int kind = ClassifyElement(rest, number, elementText, entry);
        // A term that is one number is written before the split by function names, so no name is
        // looked for inside its digits.
        if (kind == ekNumber) {
            emitNumber(number);
        } else {
            if (rest.isEmpty())
                throw EParserError(FormatText(QStringLiteral("Expression expected: \"%s\""), {text}));
            // Numbers, quoted texts and lone function names are stored in the list directly; other
            // parameters become a nested script. The term then continues as a single placeholder,
            // so the loop below handles it like a bracketed sub-expression. The inner call runs in
            // mode 0 and so does not enter this branch itself.
            if (Mode == 1 && kind == ekNothing) {
                // A parameter that is an expression is compiled as a formula of its own.
                TParseCache *scriptCache = FCache->GetCache(ctScript);
                TByteDynArray sub;
                if (FCached && Scripts.empty()) {
                    std::lock_guard<TCriticalSection> lock(scriptCache->Lock());
                    sub = scriptCache->Find(rest);
                }
                if (sub.empty()) {
                    CompileText(rest, Scripts, sub, 0);
                    if (FCached && !rest.contains(u'{')) {
                        std::lock_guard<TCriticalSection> lock(scriptCache->Lock());
                        scriptCache->Add(rest, sub);
                    }
                }
                rest = ReferenceText(AddScript(Scripts, sub), false);
            }

            TStringDynArray pieces;
            std::vector<const TFunction *> names;
            SplitByFunctions(rest, *FFData, pieces, &names);
            // The widest function result so far, starting at the default value type for each term.
            // It moves up only when it fits the return type of the next function, so a narrower
            // result does not shrink the type of the term.
            TValueType current = FDefaultValueType;
            for (size_t i = 0; i < pieces.size(); ++i) {
                QString piece = pieces[i];
                // The name that begins the piece, as found in the whole term: a whole-word name
                // counts only where it stands as a whole word there.
                const TFunction *f = names[i];
                // The handle must be looked up before the name is cut off, as HandleOf reads the
                // first character of the piece.
                const int32_t handle = f ? HandleOf(*FFData, f, piece) : -1;
                if (f) {
                    int32_t cut = static_cast<int32_t>(f->Name.size());
                    while (cut < piece.size() && IsBlankChar(piece.at(cut)))
                        ++cut;
                    piece.remove(0, cut);
                    // The name cut off was the opening brace of a placeholder. "{2}" leaves "2}",
                    // with the closing brace at 1 and number 2; "{#2}" leaves "#2}", where the
                    // digits between the mark and the brace at 2 give number 2 as a list.
                    if (handle == FInternalHandle) {
                        const bool list = piece.startsWith(u'#');
                        const qsizetype close = piece.indexOf(u'}');
                        bool ok = false;
                        const int index = close > 0 ? piece.mid(list ? 1 : 0, close - (list ? 1 : 0)).toInt(&ok) : -1;
                        if (!ok || index < 0 || index >= static_cast<int>(Scripts.size()))
                            ScriptError();
                        piece.remove(0, close + 1);
                        const int refKind = list ? 5 : 4;
                        const TByteDynArray referenced = Scripts[index];
                        CheckTermType(state, refKind, QString(), referenced.data(), text, Scripts);
                        CheckSequence(state, refKind, nullptr, text, Scripts);
                        // A parameter list is stored as a plain item, while a sub-expression also
                        // gets an entry in the offset table, which moves termStart.
                        if (list)
                            AppendScriptItem(AScript, scParameters, referenced.data());
                        else
                            AppendRegisteredScript(AScript, termStart, referenced.data());
                    } else {
                        CheckTermType(state, 3, f->Name, nullptr, text, Scripts);
                        CheckSequence(state, 3, f, text, Scripts);
                        AppendFunctionItem(AScript, handle);
                        if (FitsValueType(current, f->ReturnType)) {
                            WidenTermType(AScript.data() + termStart, f->ReturnType, *FTData, FDefaultTypeHandle);
                            current = f->ReturnType;
                        }
                    }
                }
                // What remains after the name can only be a number or a quoted text, since
                // functions and placeholders begin pieces of their own. Quoted text is accepted in
                // parameters but refused in a formula.
                piece = TrimText(piece);
                if (piece.isEmpty())
                    continue;
                const int rk = ClassifyElement(piece, number, elementText, entry);
                if (rk == ekNumber) {
                    emitNumber(number);
                } else if (rk == ekText) {
                    if (Mode == 0)
                        throw EParserError(
                            FormatText(QStringLiteral("\"%s\" cannot be the part of math expression"), {elementText}));
                    SetInt(AScript.data() + termStart + stTypeHandle, FStringHandle);
                    AppendStringItem(AScript, elementText);
                } else {
                    throw EParserError(FormatText(QStringLiteral("Unknown element: \"%s\""), {piece}));
                }
            }
        }
        CheckSequence(state, 1, nullptr, text, Scripts);
        // termStart has followed each table insertion, so the difference covers exactly this term
        // with its nested scripts.
        const int32_t size = static_cast<int32_t>(AScript.size()) - termStart;
        SetInt(AScript.data() + termStart + stSize, size);
        if (cacheable && !key.contains(u'{')) {
            std::lock_guard<TCriticalSection> lock(termCache->Lock());
            // The key may lack a placeholder although the term holds a nested script, when an
            // expression parameter was compiled above; AppendCachedTerm registers that script
            // again on reuse.
            termCache->Add(key, TByteDynArray(AScript.begin() + termStart, AScript.end()));
        }
    }

    SetInt(AScript.data() + shScriptSize, static_cast<int32_t>(AScript.size()));
    // The header size includes the offset table and so is known only now. With two nested scripts
    // it is 8 bytes more than ScriptHeaderSize, which is where the first term begins.
    SetInt(AScript.data() + shHeaderSize, ScriptHeaderSize + 4 * GetInt(AScript.data() + shScriptCount));
    if (cacheable) {
        std::lock_guard<TCriticalSection> lock(levelCache->Lock());
        levelCache->Add(Text, AScript);
    }
}

// Looks at the first Bracket group and the word before it, and raises when that word cannot take
// what follows. False means no complete group, or one after a sign or separator; True means the
// word is absent, a type name or a function accepting an operand or a list. Inside receives the
// contents of the group.
bool TParser::DiagnoseBracket(const QString &Text, const TBracket &Bracket, QString &Inside)
{
    const qsizetype left0 = Text.indexOf(Bracket[btLeft]);
    if (left0 < 0)
        return false;
    const int32_t left = static_cast<int32_t>(left0) + 1;
    const int32_t right = MatchingBracket(Text, left, Bracket);
    if (right <= 0)
        return false;
    Inside = Text.mid(left, right - left - 1);
    int32_t i = left - 1;
    while (i >= 1 && IsBlankChar(Text.at(i - 1)))
        --i;
    if (i >= 1) {
        const QChar c = Text.at(i - 1);
        if (c == u'-' || c == u'+' || c == u',' || c == u';')
            return false;
    }
    const int32_t end = i;
    // The word reaches back to the previous blank. For "abc (1)" the left bracket is at 5, the
    // blank is skipped, end is 3 and i ends at 0, which gives "abc".
    while (i >= 1 && !IsBlankChar(Text.at(i - 1)))
        --i;
    const QString word = Text.mid(i, end - i);
    if (word.isEmpty() || word == u"-" || word == u"+" || word == u"," || word == u";" || FindType(word))
        return true;
    const TFunction *f = FindFunction(word);
    if (!f)
        throw CreateParserTextError(Text, QStringLiteral("\"%s\" does not require expression after itself"), {word});
    if (!f->NeedsRight() && !f->TakesList())
        throw EParserError(FormatText(QStringLiteral("Function \"%s\" does not require parameters"), {f->Name}));
    return true;
}

// Called for its exceptions alone, on the text with parameter lists already marked. The parameter
// brackets are examined only inside the first plain group, and only when that group passed its own
// check.
void TParser::DiagnoseBrackets(const QString &Text)
{
    QString inside;
    if (DiagnoseBracket(Text, FBracket, inside)) {
        QString inner;
        DiagnoseBracket(inside, FParameterBracket, inner);
    }
}

} // namespace formula
