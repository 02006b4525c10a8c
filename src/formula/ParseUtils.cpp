/*
 * Turns formula text into pieces, names and number values, and builds and walks the byte scripts
 * that hold a parsed formula. A script is a header followed by terms, each term a small header
 * followed by coded items, and an item may hold a whole nested script. Function and type tables
 * have to be prepared after a change and before a search, because the search relies on their
 * length order and first-character ranks. Text positions handed between the functions count from
 * 1, while script offsets count bytes from 0.
 */
#include "formula/ParseUtils.h"

#include "formula/TextBuilder.h"
#include "formula/TextList.h"

#include <algorithm>
#include <cmath>

namespace formula {

// ---------------------------------------------------------------------------------------------
// Constants and tables

QString CutName(const QString &Name)
{
    // Names of entries and text parameters go through this cut when they are made, so a name
    // longer than MaxNameLength is stored shortened and no longer equals its full spelling.
    return Name.size() > MaxNameLength ? Name.left(MaxNameLength) : Name;
}

// The order matters: MakeLocks and LockMaskIfAny use entry 0, the round pair, to find bracketed
// stretches.
const TBracket Brackets[3] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
const QString SignOperators[2] = {QStringLiteral("-"), QStringLiteral("+")};
const QString Separators[2] = {QStringLiteral(","), QStringLiteral(";")};

// Decides where a word ends. Operators such as '*' and the comma are not in the set;
// FindFunctionNames lets such a sign bound a name only when it is itself an entry of the searched
// table.
bool IsDelimiterChar(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'+':
    case u'-':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

TTypeData::TTypeData() = default;
TTypeData::~TTypeData() = default;
TFunctionData::TFunctionData() = default;
TFunctionData::~TFunctionData() = default;

namespace {

// The entries carry nothing but a name. Both names of a pair are one character long, so the stable
// length sort leaves them in the order given and index 0 stays the first sign.
std::unique_ptr<TFunctionData> BuildOperatorTable(const QString (&names)[2])
{
    auto data = std::make_unique<TFunctionData>();
    for (const QString &name : names) {
        auto f = std::make_unique<TFunction>();
        f->Name = name;
        data->FArray.push_back(std::move(f));
    }
    data->FOrder = {0, 1};
    PrepareFunctionData(*data);
    return data;
}

} // namespace

// Both tables are built on the first call and live until the program ends. The reference leads to
// shared data, so a change made through it is seen by every later caller. An index other than 0
// selects the separators.
TFunctionData &OperatorTable(int Index)
{
    static const std::unique_ptr<TFunctionData> tables[2] = {BuildOperatorTable(SignOperators),
                                                             BuildOperatorTable(Separators)};
    return *tables[Index == 0 ? 0 : 1];
}

// ---------------------------------------------------------------------------------------------
// Walking

void ScriptError()
{
    // Does not return: it throws, so callers can use it as the last statement of a branch.
    throw CreateParserError(QStringLiteral("Script error"));
}

// Calls Callback for the items of each term in turn. The callback must move the position past the
// item it was given and return true, or return false to end the walk. The position counts from the
// start of Script, not of the term. A null script or callback means there is nothing to walk.
void WalkScript(uint8_t *Script, TWalkCallback Callback, void *Context)
{
    if (!Callback || !Script)
        return;
    bool stopped = false;
    ForEachTerm(Script, [&](uint8_t *term, int32_t &position, int32_t termEnd) {
        while (!stopped && position < termEnd) {
            // Remembered to catch a callback, or an item size of zero or less, that leaves the
            // position where it was; without this check the loop would not end.
            const int32_t before = position;
            if (!Callback(position, Script, Context, Script + position, term))
                stopped = true;
            else if (position <= before)
                ScriptError();
        }
        // Jumping to the end of the term lets the outer iteration run through the remaining terms
        // without another call of the callback.
        if (stopped)
            position = termEnd;
    });
}

// ---------------------------------------------------------------------------------------------
// Building

int32_t AppendBytes(TByteDynArray &Script, const void *Data, int32_t Count)
{
    const int32_t offset = static_cast<int32_t>(Script.size());
    if (Count > 0) {
        Script.resize(offset + Count);
        std::memcpy(Script.data() + offset, Data, Count);
    }
    return offset;
}

int32_t AppendInteger(TByteDynArray &Script, int32_t Value)
{
    return AppendBytes(Script, &Value, 4);
}

// The value is stored as its raw memory image, so the item layout depends on the layout of TValue
// in this build.
int32_t AppendValue(TByteDynArray &Script, const TValue &Value)
{
    return AppendBytes(Script, &Value, sizeof Value);
}

// The length comes from the nested script's own header, so that header must be filled in before
// the script is appended.
int32_t AppendBytes(TByteDynArray &Script, const uint8_t *NestedScript)
{
    return AppendBytes(Script, NestedScript, ScriptSizeOf(NestedScript));
}

// Stores the UTF-16 units, two bytes each, with no terminator; a reader needs the length from
// elsewhere, as AppendStringItem provides.
int32_t AppendBytes(TByteDynArray &Script, const QString &Text)
{
    return AppendBytes(Script, Text.constData(), static_cast<int32_t>(Text.size() * 2));
}

// Everything from Offset on moves up by four bytes. Sizes and nested-script offsets already stored
// in the script are not adjusted here, so the caller has to account for the shift.
void InsertInteger(TByteDynArray &Script, int32_t Offset, int32_t Value)
{
    uint8_t bytes[4];
    SetInt(bytes, Value);
    Script.insert(Script.begin() + Offset, bytes, bytes + 4);
}

int32_t AppendNumberItem(TByteDynArray &Script, const TValue &Value)
{
    const int32_t offset = AppendInteger(Script, scNumber);
    AppendValue(Script, Value);
    return offset;
}

int32_t AppendFunctionItem(TByteDynArray &Script, int32_t Handle)
{
    const int32_t offset = AppendInteger(Script, scFunction);
    AppendInteger(Script, Handle);
    return offset;
}

// The layout is code, length in bytes, characters. For "abc" that is 4 + 4 + 6 = 14 bytes, so the
// items that follow a string need not start at a multiple of four.
int32_t AppendStringItem(TByteDynArray &Script, const QString &Text)
{
    const int32_t offset = AppendInteger(Script, scString);
    AppendInteger(Script, static_cast<int32_t>(Text.size() * 2));
    AppendBytes(Script, Text);
    return offset;
}

// The nested script is embedded whole, header included, directly after the code. Walkers therefore
// enter it at item + 4.
int32_t AppendScriptItem(TByteDynArray &Script, int32_t Code, const uint8_t *NestedScript)
{
    const int32_t offset = AppendInteger(Script, Code);
    AppendBytes(Script, NestedScript);
    return offset;
}

int32_t AddScript(TScriptArray &Scripts, const TByteDynArray &Script)
{
    Scripts.push_back(Script);
    return static_cast<int32_t>(Scripts.size()) - 1;
}

// Clearing alone would keep the capacity; shrink_to_fit asks for the memory of the array to be
// given back as well.
void ClearScripts(TScriptArray &Scripts)
{
    Scripts.clear();
    Scripts.shrink_to_fit();
}

// Builds a single term holding one number, with a script header in front only when Level is above
// 0. The sign goes into the term's operation and the item keeps the magnitude: -5 becomes
// opSubtract with 5. TermNumber reads it back the same way.
TByteDynArray MakeNumberScript(const TValue &Value, int Level, bool Typed, int32_t TypeHandle)
{
    TByteDynArray s;
    s.reserve(PureNumberScriptSize);
    if (Level > 0) {
        // The zero fill also sets the count of nested scripts to 0, which is right for a lone
        // number.
        s.assign(ScriptHeaderSize, 0);
        SetInt(s.data() + shScriptSize, PureNumberScriptSize);
        SetInt(s.data() + shHeaderSize, ScriptHeaderSize);
    }
    const bool negative = IsNegativeValue(Value);
    // The appends have to follow the order of the term header fields: size, operation, typed flag,
    // type handle, and then the item.
    const int32_t term = AppendInteger(s, PureNumberTermSize);
    AppendInteger(s, negative ? opSubtract : opAdd);
    AppendInteger(s, Typed ? 1 : 0);
    AppendInteger(s, TypeHandle);
    AppendNumberItem(s, negative ? AbsValue(Value) : Value);
    (void)term;
    return s;
}

// Joins the operation and the magnitude into a signed value again. It does not check the item
// code, so the caller must know that the term starts with a number, for instance through
// IsNumberScript.
TValue TermNumber(const uint8_t *Script, int Level)
{
    const uint8_t *term = Level > 0 ? Script + HeaderSizeOf(Script) : Script;
    // The extra 4 skips the item code that stands before the value.
    const TValue v = GetValue(term + TermHeaderSize + 4);
    return GetInt(term + stOperation) == opSubtract ? NegateValue(v) : v;
}

// Recognises what MakeNumberScript builds. The sizes are compared before the item code is read, so
// a short buffer is refused without reading past its end. At level 0 only the first term is looked
// at.
bool IsNumberScript(const uint8_t *Script, int32_t Size, int Level)
{
    if (!Script)
        return false;
    if (Level > 0)
        return Size >= PureNumberScriptSize && ScriptSizeOf(Script) == PureNumberScriptSize &&
               GetInt(Script + ScriptHeaderSize + TermHeaderSize) == scNumber;
    return Size >= PureNumberTermSize && GetInt(Script) == PureNumberTermSize &&
           GetInt(Script + TermHeaderSize) == scNumber;
}

// Valid only for a script whose header has no list of nested scripts, as a pure number script has;
// otherwise the first term starts further on.
bool NumberScriptTyped(const uint8_t *Script)
{
    return Script[ScriptHeaderSize + stTyped] != 0;
}

// The first value is taken over as it is instead of being added to a zero, so it keeps its own
// value type; later values go through OperateValues.
void AccumulateNumber(TNumber &Number, const TValue &Value)
{
    if (!Number.Valid) {
        Number.Value = Value;
        Number.Valid = true;
    } else {
        Number.Value = OperateValues(Number.Value, Value, opAdd);
    }
}

void AccumulateTerm(TNumber &Number, const uint8_t *Term)
{
    AccumulateNumber(Number, TermNumber(Term, 0));
    // The flag only ever goes from false to true: one typed term among those folded makes the sum
    // typed.
    if (Term[stTyped] != 0)
        Number.TypeFlag = true;
}

// Joins bare terms into one script with a header. With Fold, pure number terms are summed and
// written as a single term after the others, whose order is kept: 2, x, -3 gives x followed by
// opSubtract 1. A Number passed in may already hold a sum from earlier, and it holds the total
// afterwards.
TByteDynArray CombineTerms(const TScriptArray &Terms, TNumber *Number, bool Fold, const TTypeData *TypeData,
                           int32_t DefaultTypeHandle)
{
    TNumber local;
    TNumber &number = Number ? *Number : local;
    std::vector<const TByteDynArray *> kept;
    // One more than the terms given, for the folded number.
    kept.reserve(Terms.size() + 1);
    for (const TByteDynArray &t : Terms) {
        if (Fold && IsNumberScript(t.data(), static_cast<int32_t>(t.size()), 0))
            AccumulateTerm(number, t.data());
        else
            kept.push_back(&t);
    }
    // Declared outside the block because kept holds its address until the terms are copied further
    // down.
    TByteDynArray numberTerm;
    if (Fold && number.Valid) {
        // The type is looked up for the magnitude, since that is what the item will store; the
        // sign sits in the operation.
        const TValue stored = IsNegativeValue(number.Value) ? AbsValue(number.Value) : number.Value;
        const int32_t handle =
            TypeData ? TypeOfValueType(*TypeData, stored.ValueType, DefaultTypeHandle) : DefaultTypeHandle;
        numberTerm = MakeNumberScript(number.Value, 0, number.TypeFlag, handle);
        kept.push_back(&numberTerm);
    }

    // Collects where the nested scripts start, first relative to the term area, because the
    // header's length depends on how many there are. An item 16 bytes into a term that begins at
    // 40 is noted as 40 + 16 + 4 = 60, the 4 skipping its code. Items with the code scParameters
    // are not listed.
    TIntegerDynArray nested;
    int32_t area = 0;
    for (const TByteDynArray *t : kept) {
        const uint8_t *term = t->data();
        const int32_t termSize = static_cast<int32_t>(t->size());
        int32_t p = TermHeaderSize;
        while (p < termSize) {
            if (GetInt(term + p) == scScript)
                nested.push_back(area + p + 4);
            p += ItemSize(term + p);
        }
        area += termSize;
    }

    // The header grows by four bytes for each nested script. With two of them, the 60 above
    // becomes 60 + ScriptHeaderSize + 8, an offset from the start of the script.
    const int32_t headerSize = ScriptHeaderSize + 4 * static_cast<int32_t>(nested.size());
    TByteDynArray s(headerSize, 0);
    s.reserve(headerSize + area);
    for (size_t i = 0; i < nested.size(); ++i)
        SetInt(s.data() + ScriptHeaderSize + 4 * i, nested[i] + headerSize);
    for (const TByteDynArray *t : kept)
        AppendBytes(s, t->data(), static_cast<int32_t>(t->size()));
    SetInt(s.data() + shScriptSize, static_cast<int32_t>(s.size()));
    SetInt(s.data() + shScriptCount, static_cast<int32_t>(nested.size()));
    SetInt(s.data() + shHeaderSize, headerSize);
    return s;
}

// ---------------------------------------------------------------------------------------------
// TParseHelper

TParseHelper &ParseHelper()
{
    static TParseHelper helper;
    return helper;
}

namespace {

// Carries the arguments of a search through the untyped callback pointer. Counter and Found are
// pointers so that nested walks share one count and one result.
struct TFindContext
{
    TParseHelper *Helper;
    int32_t Code;
    int32_t FromIndex;
    int32_t *Counter;
    uint8_t **Found;
};

} // namespace

// Visits items depth first, a container before its contents. The first AFromIndex items are only
// counted, whatever their code, and those inside nested scripts count too: with AFromIndex 2 the
// third item visited is the first that can match. Returns false once a match is stored; a code
// outside the known range throws.
bool TParseHelper::FindItemCallback(uint8_t *Item, int32_t ACode, int32_t AFromIndex, int32_t &Counter,
                                    uint8_t *&Found)
{
    const int32_t code = GetInt(Item);
    if (code < scNumber || code > scParameters)
        ScriptError();
    if (Counter < AFromIndex) {
        ++Counter;
    } else if (code == ACode) {
        Found = Item;
        return false;
    }
    if (code == scScript || code == scParameters) {
        TFindContext inner{this, ACode, AFromIndex, &Counter, &Found};
        WalkScript(
            Item + 4,
            [](int32_t &pos, uint8_t *, void *ctx, uint8_t *item, uint8_t *) {
                auto *c = static_cast<TFindContext *>(ctx);
                const int32_t size = ItemSize(item);
                if (!c->Helper->FindItemCallback(item, c->Code, c->FromIndex, *c->Counter, *c->Found))
                    return false;
                pos += size;
                return true;
            },
            &inner);
        // WalkScript does not report that it was stopped, so the shared result tells whether the
        // nested walk found the item and the outer one must stop too.
        if (Found)
            return false;
    }
    return true;
}

// The result points into Script itself and is good only while that buffer is neither moved nor
// freed. It is null when nothing matches.
uint8_t *TParseHelper::FindItem(uint8_t *Script, int32_t ACode, int32_t AFromIndex)
{
    int32_t counter = 0;
    uint8_t *found = nullptr;
    TFindContext ctx{this, ACode, AFromIndex, &counter, &found};
    WalkScript(
        Script,
        [](int32_t &pos, uint8_t *, void *c, uint8_t *item, uint8_t *) {
            auto *x = static_cast<TFindContext *>(c);
            const int32_t size = ItemSize(item);
            if (!x->Helper->FindItemCallback(item, x->Code, x->FromIndex, *x->Counter, *x->Found))
                return false;
            pos += size;
            return true;
        },
        &ctx);
    return found;
}

// Adds the handle of each function item in depth-first order, entering nested scripts and
// parameter lists. A function used twice is listed twice, and an unknown item code throws.
void TParseHelper::CollectFunctions(uint8_t *Item, TIntegerDynArray &FArray)
{
    switch (GetInt(Item)) {
    case scFunction: FArray.push_back(GetInt(Item + 4)); break;
    case scScript:
    case scParameters:
        WalkScript(
            Item + 4,
            [](int32_t &pos, uint8_t *, void *ctx, uint8_t *item, uint8_t *) {
                const int32_t size = ItemSize(item);
                ParseHelper().CollectFunctions(item, *static_cast<TIntegerDynArray *>(ctx));
                pos += size;
                return true;
            },
            &FArray);
        break;
    case scNumber:
    case scString: break;
    default: ScriptError();
    }
}

void TParseHelper::GetFunctionArray(uint8_t *Script, TIntegerDynArray &FArray)
{
    FArray.clear();
    struct Ctx
    {
        TParseHelper *Helper;
        TIntegerDynArray *Array;
    } ctx{this, &FArray};
    WalkScript(
        Script,
        [](int32_t &pos, uint8_t *, void *c, uint8_t *item, uint8_t *) {
            auto *x = static_cast<Ctx *>(c);
            const int32_t size = ItemSize(item);
            x->Helper->CollectFunctions(item, *x->Array);
            pos += size;
            return true;
        },
        &ctx);
}

// True only if every function used, at whatever depth, is marked Optimizable. A handle outside the
// table gives false, and a script that uses no function gives true.
bool TParseHelper::Optimizable(uint8_t *Script, const TFunctionData &Data)
{
    TIntegerDynArray handles;
    GetFunctionArray(Script, handles);
    for (int32_t h : handles) {
        if (h < 0 || h >= static_cast<int32_t>(Data.FArray.size()))
            return false;
        if (!Data.FArray[h]->Optimizable)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tables

int32_t AddFunctionEntry(TFunctionData &Data, const TFunction &AFunction)
{
    Data.Prepared = false;
    for (size_t i = 0; i < Data.FArray.size(); ++i) {
        if (Data.FArray[i]->Name.isEmpty()) {
            *Data.FArray[i] = AFunction;
            // The copied Handle of a variable entry still points into the entry it was copied
            // from, so it is turned to the copy's own field.
            if (AFunction.Method.MethodType == mtVariable)
                PointHandleToEntry(*Data.FArray[i]);
            return static_cast<int32_t>(i);
        }
    }
    // Entries are held by pointer, so they stay at their address when the array grows. Handles
    // that point into an entry depend on that.
    Data.FArray.push_back(std::make_unique<TFunction>(AFunction));
    if (AFunction.Method.MethodType == mtVariable)
        PointHandleToEntry(*Data.FArray.back());
    return static_cast<int32_t>(Data.FArray.size()) - 1;
}

// Reuses free slots as AddFunctionEntry does. Types are stored by value, though, so growing the
// array can invalidate TType pointers obtained earlier from OrderedType or TermType.
int32_t AddTypeEntry(TTypeData &Data, const TType &AType)
{
    Data.Prepared = false;
    for (size_t i = 0; i < Data.TArray.size(); ++i) {
        if (Data.TArray[i].Name.isEmpty()) {
            Data.TArray[i] = AType;
            return static_cast<int32_t>(i);
        }
    }
    Data.TArray.push_back(AType);
    return static_cast<int32_t>(Data.TArray.size()) - 1;
}

namespace {

// Two overloads let the templates below work on types held by value and functions held by pointer
// alike.
const TType &EntryOf(const TType &t) { return t; }
const TFunction &EntryOf(const std::unique_ptr<TFunction> &f) { return *f; }

// Puts the longest names first so that a search meets "abs" before "a" and takes the longer match.
// For "a", "abs", "ab" the order is 1, 2, 0; names of equal length keep their table order, and
// empty ones end up last.
template <class Entry>
void BuildLengthOrder(const std::vector<Entry> &entries, TIntegerDynArray &order)
{
    order.resize(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return EntryOf(entries[a]).Name.size() > EntryOf(entries[b]).Name.size();
    });
}

template <class Entry>
void FillNameList(std::unique_ptr<TFlexibleList> &list, const std::vector<Entry> &entries)
{
    if (!list)
        list = std::make_unique<TFlexibleList>();
    TStrings &names = list->List();
    names.BeginUpdate();
    names.Clear();
    // The object slot holds the entry's index as a plain number, not an address.
    // MakeNumberTemplate casts it back to reach the entry from a found name.
    for (size_t i = 0; i < entries.size(); ++i)
        names.AddObject(EntryOf(entries[i]).Name, reinterpret_cast<void *>(static_cast<quintptr>(i)));
    names.EndUpdate();
}

} // namespace

// Does nothing while the table is unchanged. The length order has to come first, because the
// first-character lists store ranks in that order rather than entry indexes.
void PrepareFunctionData(TFunctionData &Data)
{
    if (Data.Prepared)
        return;
    BuildLengthOrder(Data.FArray, Data.FOrder);
    for (size_t i = 0; i < Data.FArray.size(); ++i)
        SetEntryHandle(*Data.FArray[i], static_cast<int32_t>(i));
    FillNameList(Data.NameList, Data.FArray);
    Data.FirstCharOrder.clear();
    // Ranks are added in rising order, so each list is sorted, which the binary search in
    // FindFunctionNames needs. Free slots have no first character and thus cannot be found.
    for (size_t rank = 0; rank < Data.FOrder.size(); ++rank) {
        const QString &name = Data.FArray[Data.FOrder[rank]]->Name;
        if (!name.isEmpty())
            Data.FirstCharOrder[name.at(0).toCaseFolded().unicode()].push_back(static_cast<int32_t>(rank));
    }
    // These pointers lead into the hash, so they may be taken only after its last insertion; a
    // later one could move the lists.
    for (char16_t c = 0; c < 128; ++c) {
        const auto it = Data.FirstCharOrder.constFind(QChar(c).toCaseFolded().unicode());
        Data.AsciiFirstCharOrder[c] = it == Data.FirstCharOrder.constEnd() ? nullptr : &it.value();
    }
    Data.Prepared = true;
}

void PrepareTypeData(TTypeData &Data, TValueType DefaultValueType, int32_t &DefaultTypeHandle)
{
    if (!Data.Prepared) {
        BuildLengthOrder(Data.TArray, Data.TOrder);
        for (size_t i = 0; i < Data.TArray.size(); ++i)
            if (Data.TArray[i].Handle)
                *Data.TArray[i].Handle = static_cast<int32_t>(i);
        FillNameList(Data.NameList, Data.TArray);
        Data.Prepared = true;
    }
    // Written only when it changes: threads sharing a parser prepare it at once.
    const int32_t handle = TypeOfValueType(Data, DefaultValueType, -1);
    if (DefaultTypeHandle != handle)
        DefaultTypeHandle = handle;
}

// N is a rank in the length order, 0 being the longest name. On false AFunction is null; the rank
// and the index it leads to are both checked.
bool OrderedFunction(TFunctionData &Data, int32_t N, TFunction *&AFunction)
{
    AFunction = nullptr;
    if (N < 0 || N >= static_cast<int32_t>(Data.FOrder.size()))
        return false;
    const int32_t i = Data.FOrder[N];
    if (i < 0 || i >= static_cast<int32_t>(Data.FArray.size()))
        return false;
    AFunction = Data.FArray[i].get();
    return true;
}

bool OrderedType(TTypeData &Data, int32_t N, TType *&AType)
{
    AType = nullptr;
    if (N < 0 || N >= static_cast<int32_t>(Data.TOrder.size()))
        return false;
    const int32_t i = Data.TOrder[N];
    if (i < 0 || i >= static_cast<int32_t>(Data.TArray.size()))
        return false;
    AType = &Data.TArray[i];
    return true;
}

// The lowest index wins when several types share a value type. Entries without a name are free
// slots and are passed over.
int32_t TypeOfValueType(const TTypeData &Data, TValueType ValueType, int32_t Default)
{
    for (size_t i = 0; i < Data.TArray.size(); ++i)
        if (Data.TArray[i].ValueType == ValueType && !Data.TArray[i].Name.isEmpty())
            return static_cast<int32_t>(i);
    return Default;
}

// Leaves the term alone if its present type already takes ValueType. Otherwise it writes the first
// type with that value type, or Default if there is none, and returns true only if the stored
// handle really changed.
bool WidenTermType(uint8_t *Term, TValueType ValueType, const TTypeData &Data, int32_t Default)
{
    const int32_t handle = GetInt(Term + stTypeHandle);
    const bool valid = handle >= 0 && handle < static_cast<int32_t>(Data.TArray.size());
    if (valid && FitsValueType(ValueType, Data.TArray[handle].ValueType))
        return false;
    const int32_t widened = TypeOfValueType(Data, ValueType, Default);
    SetInt(Term + stTypeHandle, widened);
    return widened != handle;
}

// Tries the term's own handle, then Default, and gives null only if both lie outside the table.
const TType *TermType(const uint8_t *Term, const TTypeData &Data, int32_t Default)
{
    const int32_t handle = GetInt(Term + stTypeHandle);
    if (handle >= 0 && handle < static_cast<int32_t>(Data.TArray.size()))
        return &Data.TArray[handle];
    if (Default >= 0 && Default < static_cast<int32_t>(Data.TArray.size()))
        return &Data.TArray[Default];
    return nullptr;
}

int32_t AddParameter(TParameterArray &Parameters, int32_t TypeHandle, const TValue &Value)
{
    TParameter p;
    p.TypeHandle = TypeHandle;
    p.Value = Value;
    Parameters.push_back(p);
    return static_cast<int32_t>(Parameters.size()) - 1;
}

int32_t AddParameter(TParameterArray &Parameters, int32_t TypeHandle, const QString &Text)
{
    TParameter p;
    p.TypeHandle = TypeHandle;
    p.Text = CutName(Text);
    Parameters.push_back(p);
    return static_cast<int32_t>(Parameters.size()) - 1;
}

// Only the pointer is kept, so the flags must not outlive the table entries they refer to.
int32_t AddFunctionFlag(TFunctionFlagArray &Flags, int32_t Index, const TFunction *AFunction)
{
    Flags.push_back({Index, AFunction});
    return static_cast<int32_t>(Flags.size()) - 1;
}

int32_t AddLock(TLockArray &Locks, int32_t StartIndex, int32_t EndIndex)
{
    Locks.push_back({StartIndex, EndIndex});
    return static_cast<int32_t>(Locks.size()) - 1;
}

int32_t AddVariableEntry(TVariableArray &Variables, const QString &Name, PValue Variable)
{
    Variables.push_back({Name, Variable});
    return static_cast<int32_t>(Variables.size()) - 1;
}

TFunctionParameter MakeFunctionParameter(TParameterKind Kind, bool LParameter, bool RParameter, int32_t Count)
{
    TFunctionParameter p;
    p.Kind = Kind;
    p.LParameter = LParameter;
    p.RParameter = RParameter;
    p.Count = Count;
    return p;
}

// Handle is the caller's variable, which SetEntryHandle later fills with the entry's index; it
// must live as long as the entry uses it.
TFunction MakeFunction(const QString &Name, int32_t *Handle, TFunctionKind Kind, const TFunctionMethod &Method,
                       bool Optimizable, bool Whole, TValueType ReturnType)
{
    TFunction f;
    f.Handle = Handle;
    f.ReturnType = ReturnType;
    f.Kind = Kind;
    f.Name = CutName(Name);
    f.Method = Method;
    f.Optimizable = Optimizable;
    f.Whole = Whole;
    return f;
}

TType MakeType(const QString &Name, int32_t *Handle, TValueType ValueType)
{
    TType t;
    t.Handle = Handle;
    t.ValueType = ValueType;
    t.Name = CutName(Name);
    return t;
}

TFunctionMethod MakeEmptyMethod()
{
    return TFunctionMethod();
}

// In this and the following makers, MethodType records which member of Code was set, so the two
// must be changed together.
TFunctionMethod MakeParameterlessMethod(TParameterlessMethod Code, void *Data)
{
    TFunctionMethod m;
    m.MethodType = mtParameterless;
    m.Code.AMethod = Code;
    m.Data = Data;
    return m;
}

TFunctionMethod MakeSingleParameterMethod(TSingleParameterMethod Code, void *Data, bool LParameter, bool RParameter)
{
    TFunctionMethod m;
    m.MethodType = mtSingleParameter;
    m.Parameter = MakeFunctionParameter(pkValue, LParameter, RParameter, 0);
    m.Code.BMethod = Code;
    m.Data = Data;
    return m;
}

TFunctionMethod MakeDoubleParameterMethod(TDoubleParameterMethod Code, void *Data)
{
    TFunctionMethod m;
    m.MethodType = mtDoubleParameter;
    m.Parameter = MakeFunctionParameter(pkValue, true, true, 0);
    m.Code.CMethod = Code;
    m.Data = Data;
    return m;
}

// Takes neither a left nor a right operand; the arguments come as a list instead, described by
// Kind and Count.
TFunctionMethod MakeArrayMethod(TParameterArrayMethod Code, void *Data, TParameterKind Kind, int32_t Count)
{
    TFunctionMethod m;
    m.MethodType = mtParameterArray;
    m.Parameter = MakeFunctionParameter(Kind, false, false, Count);
    m.Code.DMethod = Code;
    m.Data = Data;
    return m;
}

// Keeps the pointer, not the value, so the variable must outlive the entry. VariableType tells
// this form from the live-value form below.
TFunctionMethod MakeVariableMethod(PValue Variable)
{
    TFunctionMethod m;
    m.MethodType = mtVariable;
    m.Variable.VariableType = vtValue;
    m.Variable.AVariable = Variable;
    return m;
}

TFunctionMethod MakeVariableMethod(const TLiveValue &Variable)
{
    TFunctionMethod m;
    m.MethodType = mtVariable;
    m.Variable.VariableType = vtLiveValue;
    m.Variable.BVariable = Variable;
    return m;
}

TVariableData MakeVariableData(const QString &Name, bool Optimizable, bool Whole, TValueType ReturnType)
{
    TVariableData d;
    d.Name = CutName(Name);
    d.Optimizable = Optimizable;
    d.Whole = Whole;
    d.ReturnType = ReturnType;
    return d;
}

TCommonItem NumberItem(const TValue &Value)
{
    TCommonItem item;
    item.ItemType = itNumber;
    item.Value = Value;
    return item;
}

// The entry then holds its own index, and Handle points inside the entry. A copy made afterwards
// points at the old object until this is called on the copy.
void PointHandleToEntry(TFunction &AFunction)
{
    AFunction.Handle = &AFunction.Method.Variable.Handle;
}

// Turns an entry whose index lives in an outside variable into a variable entry that keeps it
// itself.
void AttachVariableHandle(TFunction &AFunction, PValue Variable)
{
    // Read before Handle is redirected below, or the index would be lost. If the outside variable
    // held 7, the entry keeps 7; without a handle it becomes -1.
    const int32_t index = AFunction.Handle ? *AFunction.Handle : -1;
    AFunction.Kind = fkMethod;
    AFunction.Method.MethodType = mtVariable;
    AFunction.Method.Variable.VariableType = vtValue;
    AFunction.Method.Variable.AVariable = Variable;
    AFunction.Method.Variable.Handle = index;
    PointHandleToEntry(AFunction);
}

// The reverse of AttachVariableHandle: the index is copied out to HandleVariable before the entry
// is pointed at it. With a null HandleVariable the entry is left without a handle.
void DetachVariableHandle(TFunction &AFunction, int32_t *HandleVariable)
{
    if (HandleVariable)
        *HandleVariable = AFunction.Method.Variable.Handle;
    AFunction.Handle = HandleVariable;
    AFunction.Kind = fkHandle;
    AFunction.Method.MethodType = mtEmpty;
    AFunction.Method.Variable.AVariable = nullptr;
}

void SetEntryHandle(TFunction &AFunction, int32_t Index)
{
    // Redirecting first makes sure the index is written into this entry and not into one it was
    // copied from.
    if (AFunction.Method.MethodType == mtVariable)
        PointHandleToEntry(AFunction);
    if (AFunction.Handle)
        *AFunction.Handle = Index;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

QString TrimText(const QString &Text)
{
    qsizetype b = 0;
    qsizetype e = Text.size();
    while (b < e && Text.at(b).unicode() <= u' ')
        ++b;
    while (e > b && Text.at(e - 1).unicode() <= u' ')
        --e;
    return (b == 0 && e == Text.size()) ? Text : Text.mid(b, e - b);
}

// Counts brackets from Position on until as many are closed as opened. In "a(b(c)d)" from position
// 2 the counts are 2 and 1 at position 6 and meet at 8, which is returned. The result is 0 if the
// bracket is not closed or Position lies outside the text. Quotes get no special treatment.
int32_t MatchingBracket(const QString &Text, int32_t Position, const TBracket &Bracket)
{
    int32_t left = 0;
    int32_t right = 0;
    const int32_t n = static_cast<int32_t>(Text.size());
    for (int32_t i = Position; i >= 1 && i <= n; ++i) {
        const QChar c = Text.at(i - 1);
        if (c == Bracket[btLeft])
            ++left;
        else if (c == Bracket[btRight])
            ++right;
        if (left > 0 && left == right)
            return i;
    }
    return 0;
}

// Lists the stretches of text that a search should leave alone: outermost round brackets in mode
// 0, quoted strings in mode 1. Other modes give none.
TLockArray MakeLocks(const QString &Text, int Mode)
{
    TLockArray locks;
    const int32_t n = static_cast<int32_t>(Text.size());
    if (Mode == 0) {
        for (int32_t i = 1; i <= n; ++i) {
            if (Text.at(i - 1) != Brackets[0][btLeft])
                continue;
            const int32_t j = MatchingBracket(Text, i, Brackets[0]);
            if (j > 0) {
                AddLock(locks, i, j);
                // Continues after the closing bracket, so inner pairs get no lock of their own. An
                // opening bracket without a partner is passed over.
                i = j;
            }
        }
    } else if (Mode == 1) {
        int32_t open = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (Text.at(i - 1) != QuoteChar)
                continue;
            // A quote next to another quote counts as part of a doubled quote and neither opens
            // nor closes a string. In "a""b", outer quotes included, positions 3 and 4 are ignored
            // and one lock from 1 to 6 results.
            if ((i > 1 && Text.at(i - 2) == QuoteChar) || (i < n && Text.at(i) == QuoteChar))
                continue;
            if (open == 0) {
                open = i;
            } else {
                AddLock(locks, open, i);
                open = 0;
            }
        }
    }
    return locks;
}

// Spreads the locks over one byte per character for quick lookup. The opening character stays
// unmarked and the closing one is marked: a lock from 1 to 6 marks positions 2 to 6.
std::vector<uint8_t> MakeLockMask(const QString &Text, int Mode)
{
    std::vector<uint8_t> mask(Text.size(), 0);
    for (const TLock &lock : MakeLocks(Text, Mode))
        for (int32_t p = lock.StartIndex + 1; p <= lock.EndIndex; ++p)
            mask[p - 1] = 1;
    return mask;
}

// An empty result means that nothing is locked and saves the scan. Callers must test for it before
// asking IsLockedAt, which reports positions outside the mask as locked.
std::vector<uint8_t> LockMaskIfAny(const QString &Text, int Mode)
{
    const bool any = Mode == 1 ? Text.contains(QuoteChar) : Text.contains(Brackets[0][btLeft]);
    return any ? MakeLockMask(Text, Mode) : std::vector<uint8_t>();
}

bool IsLockedAt(const std::vector<uint8_t> &Mask, int32_t Position)
{
    if (Position < 1 || Position > static_cast<int32_t>(Mask.size()))
        return true;
    return Mask[Position - 1] != 0;
}

// Unlike the mask, this counts both ends of a lock as inside.
bool InLocks(const TLockArray &Locks, int32_t Position)
{
    for (const TLock &lock : Locks)
        if (Position >= lock.StartIndex && Position <= lock.EndIndex)
            return true;
    return false;
}

// The start and the end of the text bound a word just as a delimiter does. In "2 abs 3" the name
// at position 3 with length 3 has a blank on either side, so it is whole.
bool IsWholeWord(const QString &Text, int32_t Position, int32_t Length)
{
    const int32_t n = static_cast<int32_t>(Text.size());
    const bool before = Position <= 1 || IsDelimiterChar(Text.at(Position - 2));
    const int32_t next = Position + Length;
    const bool after = next > n || IsDelimiterChar(Text.at(next - 1));
    return before && after;
}

namespace {

bool NameMatchesAt(const QString &Name, const QString &Text, int32_t Position)
{
    return !Name.isEmpty() && SameTextAt(Name, Text, Position - 1);
}

// Looks at From up to but not including To. An empty range gives true, so two names that touch
// count as separated by nothing else.
bool OnlyDelimitersBetween(const QString &Text, int32_t From, int32_t To)
{
    for (int32_t p = From; p < To; ++p)
        if (!IsDelimiterChar(Text.at(p - 1)))
            return false;
    return true;
}

} // namespace

// Appends a flag for each table name found in the text, from left to right and longest name first.
// A whole-word name may be bounded by an operator that is only found afterwards, so each match
// waits in pending until the next match or the end of the text settles it. Flags already in the
// array are kept; the result tells whether this call added more.
bool FindFunctionNames(const QString &Text, int LockMode, TFunctionData &Data, const TFunctionFilter &Filter,
                       TFunctionFlagArray &Flags)
{
    PrepareFunctionData(Data);
    const std::vector<uint8_t> mask = LockMaskIfAny(Text, LockMode);
    const int32_t n = static_cast<int32_t>(Text.size());
    const size_t flagsBefore = Flags.size();

    // Holds a match with what is known when it is found. Acceptable means it can stand without
    // help from the next match.
    struct Match
    {
        int32_t Position = 0;
        int32_t End = 0; // first position after the name
        const TFunction *Entry = nullptr;
        bool LeftBounded = false; // a whole-word name's left side is a boundary
        bool Acceptable = false;
    } pending;

    const auto commit = [&](const Match &m) {
        if (!Filter || Filter(*m.Entry))
            AddFunctionFlag(Flags, m.Position, m.Entry);
    };

    int32_t position = 1;
    int32_t startRank = 0;
    while (position <= n) {
        if (!mask.empty() && IsLockedAt(mask, position)) {
            ++position;
            startRank = 0;
            continue;
        }
        const TIntegerDynArray *bucket = Data.FirstCharRanks(Text.at(position - 1));
        bool moved = false;
        if (bucket) {
            const TIntegerDynArray &ranks = *bucket;
            // startRank is normally 0. After a dropped match it starts the search at the entries
            // ranked behind the dropped one, and this works because the ranks in a list rise.
            for (auto it = std::lower_bound(ranks.begin(), ranks.end(), startRank); it != ranks.end(); ++it) {
                const TFunction &f = *Data.FArray[Data.FOrder[*it]];
                if (!NameMatchesAt(f.Name, Text, position))
                    continue;
                const int32_t len = static_cast<int32_t>(f.Name.size());
                const int32_t next = position + len;
                // A side of a whole-word name is bounded by a delimiter, the end of the text or,
                // on the left, an operator found right before it; a digit or a letter glues it
                // to a longer word.
                const bool leftTouches = pending.Entry && !pending.Entry->Whole && pending.End == position;
                const bool left = position <= 1 || IsDelimiterChar(Text.at(position - 2)) || leftTouches;
                const bool acceptable = !f.Whole || (left && (next > n || IsDelimiterChar(Text.at(next - 1))));
                const Match match{position, next, &f, left, acceptable};
                // With "pi" a whole-word name and "*" not, "pi*2" leaves pi pending, since '*' is
                // no delimiter. Finding '*' at position 3 then confirms it. In "2pi*3" pi is glued
                // to the 2, so it is replaced without being flagged.
                if (pending.Entry) {
                    // Something other than delimiters lies between the two matches, so the new one
                    // cannot bound the pending one, which counts only if acceptable by itself.
                    if (!OnlyDelimitersBetween(Text, pending.End, position)) {
                        if (pending.Acceptable)
                            commit(pending);
                    } else if (!pending.Entry->Whole || (acceptable && pending.LeftBounded)) {
                        // An operator right after a name bounds it on that side.
                        commit(pending);
                    } else if (acceptable) {
                        // The pending name is glued to what stands before it: not a name here.
                    } else {
                        // Dropped: the search goes on after it with the entries after this one.
                        position += len;
                        startRank = *it + 1;
                        moved = true;
                        break;
                    }
                }
                pending = match;
                position += len;
                startRank = 0;
                moved = true;
                break;
            }
        }
        if (!moved) {
            ++position;
            startRank = 0;
        }
    }
    // No match follows the last one, so it must stand on its own.
    if (pending.Entry && pending.Acceptable)
        commit(pending);
    return Flags.size() > flagsBefore;
}

// Cuts the text in front of each function name found outside quotes, so a piece starts with its
// name. With "-" and "+" flagged in "a-b+c" the pieces are "a", "-b" and "+c", and Names receives
// null, "-" and "+".
void SplitByFunctions(const QString &Text, TFunctionData &Data, TStringDynArray &Pieces,
                      std::vector<const TFunction *> *Names)
{
    TFunctionFlagArray flags;
    FindFunctionNames(Text, 1, Data, {}, flags);
    const auto keep = [&](const QString &piece, const TFunction *name) {
        const QString t = TrimText(piece);
        // A blank piece is dropped together with its name, which keeps Pieces and Names the same
        // length when both start out empty.
        if (t.isEmpty())
            return;
        Pieces.push_back(t);
        if (Names)
            Names->push_back(name);
    };
    int32_t from = 1;
    const TFunction *name = nullptr;
    for (const TFunctionFlag &flag : flags) {
        if (flag.Index > from)
            keep(Text.mid(from - 1, flag.Index - from), name);
        from = flag.Index;
        name = flag.AFunction;
    }
    keep(Text.mid(from - 1), name);
}

// Skips blanks first, then reads up to the next delimiter. The word is empty when a delimiter
// other than a blank, or the end of the text, comes next.
QString WordAfter(const QString &Text, int32_t Position)
{
    const int32_t n = static_cast<int32_t>(Text.size());
    int32_t p = std::max(Position, 1);
    while (p <= n && IsBlankChar(Text.at(p - 1)))
        ++p;
    const int32_t start = p;
    while (p <= n && !IsDelimiterChar(Text.at(p - 1)))
        ++p;
    return Text.mid(start - 1, p - start);
}

// Reads backwards from the character before Position. In "7 div 2" from position 7 it skips the
// blank at 6, notes the end at 5 and stops at the blank at 2; used as an offset from 0, that 2 is
// where "div" starts.
QString WordBefore(const QString &Text, int32_t Position)
{
    int32_t p = std::min(Position, static_cast<int32_t>(Text.size()) + 1) - 1;
    while (p >= 1 && IsBlankChar(Text.at(p - 1)))
        --p;
    const int32_t end = p;
    while (p >= 1 && !IsDelimiterChar(Text.at(p - 1)))
        --p;
    return Text.mid(p, end - p);
}

QString Enclose(const QString &Text, const TBracket &Bracket)
{
    return Bracket[btLeft] + Text + Bracket[btRight];
}

// Only the two end characters are compared, so "(a)+(b)" counts as enclosed too. The length test
// keeps a lone character from serving as both ends.
bool IsEnclosed(const QString &Text, const TBracket &Bracket)
{
    return Text.size() >= 2 && Text.front() == Bracket[btLeft] && Text.back() == Bracket[btRight];
}

bool IsQuoted(const QString &Text)
{
    return Text.size() >= 2 && Text.front() == QuoteChar && Text.back() == QuoteChar;
}

// Removes however many quotes stand at either end, then blanks, and cuts the rest to the name
// limit.
QString Unquote(const QString &Text)
{
    qsizetype b = 0;
    qsizetype e = Text.size();
    while (b < e && Text.at(b) == QuoteChar)
        ++b;
    while (e > b && Text.at(e - 1) == QuoteChar)
        --e;
    return CutName(TrimText(Text.mid(b, e - b)));
}

// A leading '!' is not part of the name. The whole entry is compared first, and only if that fails
// the name part of the list's entries.
int32_t IndexOfValueName(const TStrings &List, const QString &Name)
{
    QString name = TrimText(Name);
    if (name.startsWith(u'!'))
        name.remove(0, 1);
    const int32_t i = List.IndexOf(name);
    return i >= 0 ? i : List.IndexOfName(name);
}

// Replaces the numbers in the text by Placeholder and adds their values to Values in reading
// order, which FillNumberTemplate relies on when it puts them back. With "#" as placeholder, "2*x
// - 3" becomes "#*x+#" with the values 2 and -3. Texts that differ only in numbers and their signs
// can thus share one template.
QString MakeNumberTemplate(const QString &Text, const QString &Placeholder, TValueArray &Values, TFunctionData &Data,
                           const TTypeNameTest &IsTypeName, QChar DecimalSeparator)
{
    const std::vector<uint8_t> mask = LockMaskIfAny(Text, 1);
    TFunctionFlagArray names;
    FindFunctionNames(Text, 1, Data, {}, names);
    PrepareFunctionData(Data);

    // Used for a number that touches other characters. It stays text if the word on either side is
    // a whole-word function or a type name; an empty word is no obstacle.
    const auto wordPasses = [&](const QString &word) {
        const QString w = TrimText(word);
        if (w.isEmpty())
            return true;
        const int32_t i = Data.NameList ? Data.NameList->List().IndexOf(w) : -1;
        if (i >= 0 && Data.FArray[reinterpret_cast<quintptr>(Data.NameList->List().GetObject(i))]->Whole)
            return false;
        return !(IsTypeName && IsTypeName(w));
    };

    QString out;
    const int32_t n = static_cast<int32_t>(Text.size());
    int32_t p = 1;
    while (p <= n) {
        const QChar c = Text.at(p - 1);
        // Quoted text is copied unchanged, blanks and digits included.
        if (!mask.empty() && mask[p - 1]) {
            out += c;
            ++p;
            continue;
        }
        const bool sign = c == u'+' || c == u'-';
        if (IsBlankChar(c)) {
            // Blanks go, but one stays between two word characters they keep apart ("a div b" is
            // not "adivb", "7 div 2" not "7div2"); beside a comma or an operator none stays.
            int32_t q = p;
            while (q <= n && IsBlankChar(Text.at(q - 1)))
                ++q;
            const auto word = [](QChar w) { return w.isLetterOrNumber() || w == u'_'; };
            if (p > 1 && q <= n && word(Text.at(p - 2)) && word(Text.at(q - 1)))
                out += u' ';
            p = q;
            continue;
        }
        if (!sign && !c.isDigit()) {
            out += c;
            ++p;
            continue;
        }
        const int32_t from = p;
        int32_t q = p;
        if (sign) {
            ++q;
            while (q <= n && IsBlankChar(Text.at(q - 1)))
                ++q;
        }
        const int32_t digitsStart = q;
        bool separator = false;
        while (q <= n) {
            const QChar d = Text.at(q - 1);
            if (d >= u'0' && d <= u'9') {
                // The separator is taken once, and only with a digit after it, so "1.5" is read
                // whole while the point in "1." is left for the next round.
                ++q;
            } else if (!separator && d == DecimalSeparator && q < n && Text.at(q) >= u'0' && Text.at(q) <= u'9') {
                separator = true;
                ++q;
            } else {
                break;
            }
        }
        // Digits outside 0 to 9 also end here, since isDigit accepts them but the loop above does
        // not. Moving on by one character keeps the scan going.
        if (q == digitsStart) { // a sign without digits
            out += c;
            p = from + 1;
            continue;
        }
        const int32_t length = q - digitsStart;
        bool free = IsWholeWord(Text, digitsStart, length);
        if (!free) {
            free = wordPasses(WordBefore(Text, digitsStart)) && wordPasses(WordAfter(Text, q));
            // Digits that belong to a found function name stay: in "log10" the name covers
            // positions 1 to 5 and the digits 4 to 5.
            for (const TFunctionFlag &flag : names) {
                if (flag.Index <= digitsStart && flag.Index + flag.AFunction->Name.size() >= q) {
                    free = false;
                    break;
                }
            }
        }
        TValue value;
        // The sign moves into the value and the text gets '+' in both cases, so "x-3" and "x+5"
        // yield the same template. FillItem turns the sign of the value back into the term's
        // operation.
        if (free && TryTextToValue(Text.mid(digitsStart - 1, length), value, DecimalSeparator)) {
            if (sign)
                out += u'+';
            out += Placeholder;
            AddValue(Values, c == u'-' ? NegateValue(value) : value);
        } else {
            // Not replaced, so the characters are copied as they stand, less the blanks between
            // sign and digits.
            for (int32_t k = from; k < q; ++k)
                if (!IsBlankChar(Text.at(k - 1)))
                    out += Text.at(k - 1);
        }
        p = q;
    }
    return out.isEmpty() ? QStringLiteral("0") : out;
}

namespace {

// The sign of a template value (a negative zero counts as negative).
bool NumberSign(const TValue &v)
{
    if (v.ValueType == vtDouble)
        return std::signbit(v.Float64);
    if (v.ValueType == vtSingle)
        return std::signbit(v.Float32);
    return IsNegativeValue(v);
}

// Counter is shared by all levels of nesting, so the values are handed out in one running
// sequence.
struct TFillContext
{
    int32_t *Counter;
    const TValueArray *Values;
    int Level;
};

// Puts the next value into each number item. When the values run out it stops and leaves the
// remaining items as they were.
bool FillItem(int32_t &pos, uint8_t *, void *ctx, uint8_t *item, uint8_t *term)
{
    auto *c = static_cast<TFillContext *>(ctx);
    if (*c->Counter >= static_cast<int32_t>(c->Values->size()))
        return false;
    const int32_t code = GetInt(item);
    const int32_t size = ItemSize(item);
    if (code == scNumber) {
        const TValue v = (*c->Values)[*c->Counter];
        // A sign in the text stands before a term: only a term's first item carries it.
        if (item == term + TermHeaderSize)
            SetInt(term + stOperation, NumberSign(v) ? opSubtract : opAdd);
        SetValue(item + 4, LiteralOf(v));
        ++*c->Counter;
    } else if ((code == scScript || code == scParameters) && c->Level > 0) {
        // Nested scripts are filled at the point where they occur, which keeps the values in the
        // order of the text.
        WalkScript(item + 4, FillItem, ctx);
    }
    pos += size;
    return true;
}

} // namespace

// Gives the value without its sign, as number items store it. For integers the type is chosen
// again from the magnitude: -5 becomes 5 with the type IntegerValueType gives for 5.
TValue LiteralOf(const TValue &Value)
{
    if (IsIntegerType(Value.ValueType)) {
        const int64_t i = IntegerOf(Value);
        const int64_t magnitude = i < 0 ? -i : i;
        return MakeIntegerValue(IntegerValueType(magnitude), magnitude);
    }
    return AbsValue(Value);
}

// Counter is both the first value to use and, afterwards, the next one free, so several targets
// can be filled in a row. Returns false only if no value was left at the start. At level 0 Target
// is a bare term and nested scripts are not entered.
bool FillNumberTemplate(uint8_t *Target, int32_t &Counter, const TValueArray &Values, int Level)
{
    if (Counter >= static_cast<int32_t>(Values.size()))
        return false;
    TFillContext ctx{&Counter, &Values, Level};
    if (Level > 0) {
        WalkScript(Target, FillItem, &ctx);
    } else {
        const int32_t termSize = GetInt(Target);
        int32_t pos = TermHeaderSize;
        // A bare term has no script header to walk, so the items are stepped through by hand;
        // FillItem does not use the script pointer, and null will do.
        while (pos < termSize && FillItem(pos, nullptr, &ctx, Target + pos, Target)) {
        }
    }
    return true;
}

// Takes one quote off each end of the doubly quoted argument after the first occurrence of Name:
// f(""a b"") becomes f("a b"). If the name, the brackets or the doubled quotes are not found, the
// text comes back unchanged.
QString UndoubleQuotes(const QString &Text, const QString &Name, const TBracket &Bracket)
{
    QString s = Text;
    const qsizetype at = s.indexOf(Name, 0, Qt::CaseInsensitive);
    if (at < 0 || Name.isEmpty())
        return s;
    const qsizetype left = s.indexOf(Bracket[btLeft], at + Name.size());
    if (left < 0)
        return s;
    const qsizetype firstQuote = s.indexOf(QuoteChar, left + 1);
    if (firstQuote < 0 || firstQuote + 1 >= s.size() || s.at(firstQuote + 1) != QuoteChar)
        return s;
    const int32_t right = MatchingBracket(s, static_cast<int32_t>(left) + 1, Bracket);
    if (right <= 0)
        return s;
    // right counts from 1, so right - 2 is the offset of the character just before the closing
    // bracket.
    const qsizetype lastQuote = s.lastIndexOf(QuoteChar, right - 2);
    // Keeps f("") as it is: the last quote there is the second half of the opening pair, not a
    // closing one.
    if (lastQuote <= firstQuote + 1)
        return s;
    // The later quote goes first, so the offset of the earlier one stays valid.
    s.remove(lastQuote, 1);
    s.remove(firstQuote, 1);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Errors

EParserError CreateParserError(const QString &Message)
{
    // Only creates the exception; throwing it is up to the caller, as ScriptError does.
    return EParserError(Message);
}

EParserError CreateParserTextError(const QString &Text, const QString &Format, const QVariantList &Args)
{
    // Format is filled in first, and the result goes before the quoted formula text, as in:
    // message: "text".
    return EParserError(FormatText(QStringLiteral("%s: \"%s\""), {FormatText(Format, Args), Text}));
}

} // namespace formula
