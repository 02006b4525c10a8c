// Running, optimizing and printing compiled scripts.
#include "formula/Parser.h"

#include "formula/FastPath.h"

namespace formula {

namespace {

// One limit covers running, calling, optimizing and printing, because all of them count on
// tEvaluationDepth. A call whose operand is a nested script run on the spot uses two levels, one
// in CallFunction and one in ExecuteValue.
constexpr int32_t MaxCallDepth = MaxEvaluationDepth;

// Evaluation state of this thread: calculation threads share a parser, each with scripts of its own.
thread_local int32_t tPoolDepth = 0;
// Parameter arrays by call depth, reused from one call to the next.
thread_local std::vector<std::unique_ptr<TParameterArray>> tParameterPool;
// Gives CallFunction an empty array to bind its parameter reference to when the function takes no
// list.
const TParameterArray kNoParameters;

// Scope guard for a depth counter: the destructor takes the level back on a normal return and when
// an exception passes through.
struct CallDepth
{
    int32_t &depth;
    explicit CallDepth(int32_t &d) : depth(d)
    {
        // The increment has to be undone by hand here, because the destructor does not run for an
        // object whose constructor throws.
        if (++depth > MaxCallDepth) {
            --depth;
            throw EParserError(QStringLiteral("Expression is nested too deeply"));
        }
    }
    ~CallDepth() { --depth; }
};

QString TextOfItem(const uint8_t *item)
{
    // The stored length is in bytes and a QChar takes two, so a length of 10 gives 5 characters.
    const int32_t bytes = GetInt(item + 4);
    return CutName(QString(reinterpret_cast<const QChar *>(item + 8), bytes / 2));
}

// The code of the item at Position after checking that the whole item lies inside its term
// (Term: the term's header). A script compiled with another function table may end a term where
// a call now expects its operand or list: "Script error", not a read of the bytes after the term.
inline int32_t ItemCode(const uint8_t *Base, int32_t Position, const uint8_t *Term)
{
    const uint8_t *item = Base + Position;
    // Bytes left in the term from this item on. The term size counts the header too: in a term of
    // 40 bytes, an item that starts 28 bytes after the header's start has 12 left.
    const int32_t room = GetInt(Term + stSize) - static_cast<int32_t>(item - Term);
    // With room for a whole number item, the two commonest codes need no further check. With less
    // room the code is not even read here, and -1 sends the item on to ItemSize.
    const int32_t code = room >= NumberItemSize ? GetInt(item) : -1;
    if (code == scNumber || code == scFunction)
        return code;
    // Called for its check against the room left; the size it returns is not needed.
    ItemSize(item, room);
    return GetInt(item);
}

// Copies a call that stays: its function item and the items passed over, or its optimized list.
void AppendUnfoldedCall(TByteDynArray &out, const uint8_t *item, int32_t passed, const TByteDynArray &list)
{
    // The function item is kept in both cases. If CanFoldCall gave up at the operand, passed
    // equals FunctionItemSize, so the last branch adds nothing and the caller's loop meets the
    // operand as its next item.
    AppendBytes(out, item, FunctionItemSize);
    if (!list.empty())
        AppendScriptItem(out, scParameters, list.data());
    else
        AppendBytes(out, item + FunctionItemSize, passed - FunctionItemSize);
}

} // namespace

// A single counter per thread, since execution, calls, optimizing and printing nest inside one
// another and their levels have to add up.
thread_local constinit int32_t tEvaluationDepth = 0;

// ---------------------------------------------------------------------------------------------
// Executing

TValue *TParser::Execute(uint8_t *AScript)
{
    // The fast path reports whether it ran the script; if it did not, or is switched off, the
    // interpreter does the work.
    if (!FFastPath || !TFastPath::Execute(*this, AScript))
        ExecuteValue(AScript);
    // The result lies at the start of the script itself, so the pointer is good only as long as
    // that buffer, and the next run of the same script overwrites the value.
    return reinterpret_cast<TValue *>(AScript);
}

// The returned pointer points into FScript. Optimize() swaps in another buffer, after which an
// earlier result must not be used.
TValue *TParser::Execute()
{
    if (FScript.empty())
        return nullptr;
    return Execute(FScript.data());
}

// Runs the nested scripts listed in the offset table behind the header, leaving each result in
// that script's own slot, where ExecuteItem and CallFunction pick it up. Scripts nested deeper are
// done first, because ExecuteValue begins with the table of the script it is given.
void TParser::ExecuteSubscripts(uint8_t *Script)
{
    const int32_t count = ScriptCountOf(Script);
    const int32_t size = ScriptSizeOf(Script);
    for (int32_t k = 0; k < count; ++k) {
        // Offsets are 4 bytes wide and count from the start of Script.
        const int32_t offset = GetInt(Script + ScriptHeaderSize + 4 * k);
        // The order of the tests matters: the nested header must fit before ScriptSizeOf may read
        // a size from it. In a script of 100 bytes, a nested script at offset 60 may take up to
        // 40.
        if (offset < ScriptHeaderSize || offset + ScriptHeaderSize > size ||
            ScriptSizeOf(Script + offset) > size - offset)
            ScriptError();
        ExecuteValue(Script + offset);
    }
}

// Evaluates the terms from left to right and stores the total in the script's result slot as well
// as returning it. The script is therefore written to while it runs, and two threads must not run
// the same one at once.
TValue TParser::ExecuteValue(uint8_t *AScript)
{
    // Tested for nested scripts too, so a notification that arrives during a long run is delivered
    // when the next script starts and not just at the next outer call.
    if (FNotifyPending.load(std::memory_order_relaxed))
        DeliverNotifications();
    CallDepth depth(tEvaluationDepth);
    // Without eoSubsequent, nested scripts are run up front and their slots read later; with it,
    // they are run at the point where an item needs them.
    if (!(FExecuteOptions & eoSubsequent) && ScriptCountOf(AScript) > 0)
        ExecuteSubscripts(AScript);
    // If an exception ends the run from here on, the slot holds the default value and not the
    // result of an earlier run.
    SetValue(AScript, DefaultValue);
    TValue result = DefaultValue;
    TValue working = DefaultValue;
    ForEachTerm(AScript, [&](const uint8_t *term, int32_t &position, int32_t termEnd) {
        while (position < termEnd)
            ExecuteItem(AScript, position, term, working);
        // The first term is combined with DefaultValue by its own operation, so a leading minus
        // needs no special case. For 5 - 3, the default is combined with 5, then that total with 3
        // by opSubtract.
        result = OperateValues(result, working, GetInt(term + stOperation));
    });
    SetValue(AScript, result);
    return result;
}

// Working carries the value from item to item within a term. In "7 f 2", the number sets it to 7,
// then CallFunction takes 7 as the left value, consumes the 2 itself and puts the result back into
// Working.
void TParser::ExecuteItem(uint8_t *Script, int32_t &Position, const uint8_t *Term, TValue &Working)
{
    uint8_t *item = Script + Position;
    switch (ItemCode(Script, Position, Term)) {
    case scNumber:
        Working = GetValue(item + 4);
        Position += NumberItemSize;
        break;
    case scFunction: {
        // Copied because Working is also the output argument of the call, while the left value is
        // passed by reference.
        const TValue left = Working;
        CallFunction(Script, Position, Term, Working, false, left);
        break;
    }
    case scScript: {
        uint8_t *nested = item + 4;
        // Without eoSubsequent the nested script has already been run by ExecuteSubscripts, and
        // its slot holds the value.
        Working = (FExecuteOptions & eoSubsequent) ? ExecuteValue(nested) : GetValue(nested);
        Position += 4 + ScriptSizeOf(nested);
        break;
    }
    // A list that belongs to a call is consumed by CallFunction, so one met here stands alone and
    // is stepped over.
    case scParameters: Position += 4 + ScriptSizeOf(item + 4); break;
    default: ScriptError();
    }
}

// Resolves the handle through this parser's function table. A handle the table does not know is a
// script error here, whereas ScriptText prints "?" for it.
const TFunction *TParser::ReadFunctionItem(const uint8_t *Item) const
{
    if (GetInt(Item) != scFunction)
        ScriptError();
    const TFunction *f = GetFunctionByHandle(GetInt(Item + 4));
    if (!f)
        ScriptError();
    return f;
}

// Reads the function item at Position with its operand or list, calls the function and leaves
// Position behind the last item consumed. With Skip the same items are walked and Position moves
// just as far, but no function is called and Result becomes the default value.
void TParser::CallFunction(uint8_t *Base, int32_t &Position, const uint8_t *Term, TValue &Result, bool Skip,
                           const TValue &LValue)
{
    // The caller has checked the function item itself (ItemCode); its operand or list is checked here.
    const TFunction *f = ReadFunctionItem(Base + Position);
    Position += FunctionItemSize;
    const TFunctionMethod &m = f->Method;
    if (f->Kind == fkMethod && m.MethodType == mtVariable) {
        // A named value: no operands, nothing called.
        if (Skip)
            Result = DefaultValue;
        else if (m.Variable.VariableType == vtLiveValue)
            Result = ReadLiveValue(m.Variable.BVariable);
        else
            Result = m.Variable.AVariable ? *m.Variable.AVariable : DefaultValue;
        return;
    }
    CallDepth depth(tEvaluationDepth);
    const TValue left = LValue;
    TValue right = DefaultValue;

    // A list call takes the parameter array of its depth from the pool; other calls pass none.
    struct PoolSlot
    {
        // Stays null until an array has been taken, so a failure before that gives nothing back.
        // Afterwards the destructor returns the slot even if a parameter or the function throws.
        TParameterArray *array = nullptr;
        ~PoolSlot()
        {
            if (array)
                --tPoolDepth;
        }
    } slot;
    if (f->TakesList()) {
        if (ItemCode(Base, Position, Term) != scParameters)
            ScriptError();
        Position += 4;
        // The pool grows when a depth is reached for the first time. A call inside a list may grow
        // it while the outer call still uses its array; the arrays are held by unique_ptr, so they
        // stay in place when the vector reallocates.
        if (tPoolDepth >= static_cast<int32_t>(tParameterPool.size()))
            tParameterPool.push_back(std::make_unique<TParameterArray>());
        // The depth goes up before the parameters are collected: for f(g(1)) with two list
        // functions, f holds array 0 while g fills and releases array 1.
        slot.array = tParameterPool[tPoolDepth++].get();
        CollectParameters(Base, Position, *slot.array, Skip, f->Method.Parameter.Kind == pkReference);
    }
    const TParameterArray &parameters = slot.array ? *slot.array : kNoParameters;
    // The right operand is exactly one item, with whatever that item itself consumes. In "f g 3",
    // with two functions that need just a right value, f gets the result of g for 3.
    if (!f->TakesList() && f->NeedsRight()) {
        uint8_t *item = Base + Position;
        switch (ItemCode(Base, Position, Term)) {
        case scNumber:
            if (!Skip)
                right = GetValue(item + 4);
            Position += NumberItemSize;
            break;
        case scFunction: CallFunction(Base, Position, Term, right, Skip, DefaultValue); break;
        case scScript: {
            uint8_t *nested = item + 4;
            // Same choice as in ExecuteItem. The slot may also have been filled by CanFoldCall,
            // which stores the folded operand there.
            if (!Skip)
                right = (FExecuteOptions & eoSubsequent) ? ExecuteValue(nested) : GetValue(nested);
            Position += 4 + ScriptSizeOf(nested);
            break;
        }
        default: ScriptError();
        }
    }
    // Position is already behind the operand or list, which is what a skipping caller needs.
    if (Skip) {
        Result = DefaultValue;
        return;
    }

    const TType *type = TermType(Term, *FTData, FDefaultTypeHandle);
    if (f->Kind == fkHandle) {
        TValue value = DefaultValue;
        // Three stages are tried in order and the first that returns true ends the search: the
        // FBeforeFunction event, the built-in handling, then the FOnFunction event. If none takes
        // the handle, the call fails with the function's name.
        if (FireFunctionEvent(f, type, value, left, right, parameters, FBeforeFunction) ||
            DefaultFunction(f, type, value, left, right, parameters) ||
            FireFunctionEvent(f, type, value, left, right, parameters, FOnFunction)) {
            Result = value;
            return;
        }
        throw EParserError(FormatText(QStringLiteral("Function handle error: \"%s\""), {f->Name}));
    }
    switch (m.MethodType) {
    case mtParameterless: Result = m.Code.AMethod(m.Data, f, type); break;
    // A function with one parameter may stand behind or before its value; LParameter tells which
    // side is passed.
    case mtSingleParameter: Result = m.Code.BMethod(m.Data, f, type, m.Parameter.LParameter ? left : right); break;
    case mtDoubleParameter: Result = m.Code.CMethod(m.Data, f, type, left, right); break;
    case mtParameterArray: Result = m.Code.DMethod(m.Data, f, type, parameters); break;
    default: Result = DefaultValue; break;
    }
}

// Reads the parameter list as a script whose terms are the parameters. Position must be behind the
// scParameters code, at the list's header, and ends up behind the whole list.
void TParser::CollectParameters(uint8_t *Base, int32_t &Position, TParameterArray &Parameters, bool Skip,
                                bool ByReference)
{
    // A pooled array still holds the parameters of the previous call at this depth.
    Parameters.clear();
    uint8_t *list = Base + Position;
    ForEachTerm(list, [&](const uint8_t *term, int32_t &p, int32_t termEnd) {
        const size_t before = Parameters.size();
        bool text = false;
        while (p < termEnd) {
            const uint8_t *item = list + p; // checked by the collectors
            if (ByReference)
                CollectReferenceParameter(list, p, term, Parameters, Skip);
            else
                CollectValueParameter(list, p, term, Parameters, Skip);
            text = GetInt(item) == scString;
        }
        // The minus of a term is applied after its value was added: for f(1, -2), the second term
        // adds 2, which then becomes -2. The size test keeps an empty term from negating the
        // parameter before it. Text has no sign, and reference parameters get theirs in
        // ParameterValue.
        if (!ByReference && !Skip && !text && Parameters.size() > before && GetInt(term + stOperation) == opSubtract)
            Parameters.back().Value = NegateValue(Parameters.back().Value);
    });
    Position += ScriptSizeOf(list);
}

// Turns one item into one parameter with the type of its term. A function gets DefaultValue as its
// left value, as items in a list do not pass a value on to the next one.
void TParser::CollectValueParameter(uint8_t *Base, int32_t &Position, const uint8_t *Term,
                                    TParameterArray &Parameters, bool Skip)
{
    uint8_t *item = Base + Position;
    const int32_t typeHandle = GetInt(Term + stTypeHandle);
    switch (ItemCode(Base, Position, Term)) {
    case scNumber:
        if (!Skip)
            AddParameter(Parameters, typeHandle, GetValue(item + 4));
        Position += NumberItemSize;
        break;
    case scFunction: {
        TValue v;
        CallFunction(Base, Position, Term, v, Skip, DefaultValue);
        if (!Skip)
            AddParameter(Parameters, typeHandle, v);
        break;
    }
    case scString:
        if (!Skip)
            AddParameter(Parameters, typeHandle, TextOfItem(item));
        Position += ItemSize(item);
        break;
    case scScript:
        // Run here in both modes, unlike in ExecuteItem, so the value does not depend on an
        // earlier ExecuteSubscripts.
        if (!Skip)
            AddParameter(Parameters, typeHandle, ExecuteValue(item + 4));
        Position += 4 + ScriptSizeOf(item + 4);
        break;
    default: ScriptError();
    }
}

// Records where the item lies instead of evaluating it, so the called function can decide if and
// how often to evaluate it through ParameterValue. The pointers lead into the script and hold only
// while its buffer does.
void TParser::CollectReferenceParameter(uint8_t *Base, int32_t &Position, const uint8_t *Term,
                                        TParameterArray &Parameters, bool Skip)
{
    uint8_t *item = Base + Position;
    const int32_t code = ItemCode(Base, Position, Term);
    if (!Skip) {
        TParameter &p = Parameters.emplace_back();
        p.TypeHandle = GetInt(Term + stTypeHandle);
        p.Value = MakeValue(static_cast<int64_t>(reinterpret_cast<intptr_t>(item)));
        p.Item = item;
        p.Term = Term;
    }
    // The size of a function item does not include its operand or list, so a skipping call is
    // needed to find the end.
    if (code == scFunction) {
        TValue ignored;
        CallFunction(Base, Position, Term, ignored, true, DefaultValue);
    } else {
        Position += ItemSize(item);
    }
}

// Evaluates a parameter passed by reference; one without Item and Term already holds its value and
// is returned as it is. Nothing is cached: asking twice runs the function or nested script twice.
TParameter ParameterValue(TCustomParser *Parser, const TParameter &Parameter)
{
    if (!Parameter.Item || !Parameter.Term)
        return Parameter;
    TParameter r;
    r.TypeHandle = GetInt(Parameter.Term + stTypeHandle);
    uint8_t *item = Parameter.Item;
    // The item serves as its own base with position 0. The room check still works, since it
    // measures from Term, which lies in the same buffer.
    switch (ItemCode(item, 0, Parameter.Term)) {
    case scNumber: r.Value = GetValue(item + 4); break;
    case scFunction: {
        int32_t position = 0;
        Parser->CallFunction(item, position, Parameter.Term, r.Value, false, DefaultValue);
        break;
    }
    // Returns before the sign is applied, as CollectParameters also leaves text alone.
    case scString: r.Text = TextOfItem(item); return r;
    case scScript: r.Value = GetValue(reinterpret_cast<const uint8_t *>(Parser->Execute(item + 4))); break;
    default: ScriptError();
    }
    // The item holds the value without the sign of its term: for -2 the item is 2 and the minus is
    // in the header.
    if (GetInt(Parameter.Term + stOperation) == opSubtract)
        r.Value = NegateValue(r.Value);
    return r;
}

int32_t ParameterAsInteger(TCustomParser *Parser, const TParameter &Parameter)
{
    return ConvertValue(ParameterValue(Parser, Parameter).Value, vtInteger).Signed32;
}

bool BooleanParameter(TCustomParser *Parser, const TParameterArray &ParameterArray, int32_t Index, bool Default)
{
    // An absent parameter yields the default without evaluating anything.
    if (Index < 0 || Index >= static_cast<int32_t>(ParameterArray.size()))
        return Default;
    // The low byte alone decides: 256 counts as false, 257 and -1 as true.
    return (ParameterAsInteger(Parser, ParameterArray[Index]) & 0xFF) != 0;
}

// ---------------------------------------------------------------------------------------------
// Optimizing

void TParser::Optimize(const TByteDynArray &Source, TByteDynArray &Target)
{
    // Too short to hold a script header, so there are no terms to read and the bytes are passed on
    // unchanged.
    if (Source.size() < static_cast<size_t>(ScriptHeaderSize)) {
        Target = Source;
        return;
    }
    PrepareTables();
    TByteDynArray work = Source; // result slots of nested scripts are written while deciding
    Target = OptimizeScript(work.data());
}

// The swap comes last, so an exception during optimizing leaves AScript as it was.
void TParser::Optimize(TByteDynArray &AScript)
{
    TByteDynArray target;
    Optimize(AScript, target);
    AScript.swap(target);
}

void TParser::Optimize()
{
    Optimize(FScript);
}

// Tells whether the call at Position has nothing but constant inputs and may be computed now. On
// true, Position is behind the whole call. On false it is behind the function item, or behind the
// list for a list call. List receives the optimized list in both cases, so the caller can keep the
// gain even if the call stays.
bool TParser::CanFoldCall(uint8_t *Base, int32_t &Position, const uint8_t *Term, bool HasLeft, TByteDynArray &List)
{
    const TFunction *f = ReadFunctionItem(Base + Position);
    Position += FunctionItemSize;
    if (f->TakesList()) {
        if (ItemCode(Base, Position, Term) != scParameters)
            ScriptError();
        uint8_t *list = Base + Position + 4;
        // Done before Optimizable is looked at: a call that must stay can still have constants
        // folded inside its list.
        const bool optimal = OptimizeParameters(list, List);
        Position += 4 + ScriptSizeOf(list);
        return optimal && f->Optimizable;
    }
    // A needed left value must be a constant at hand. The reverse matters too: folding a function
    // that takes no left value right behind a constant would overwrite that constant in the
    // caller.
    if (!f->Optimizable || f->NeedsLeft() != HasLeft)
        return false;
    if (!f->NeedsRight())
        return true;
    const int32_t afterItem = Position;
    uint8_t *item = Base + Position;
    switch (ItemCode(Base, Position, Term)) {
    case scNumber: Position += NumberItemSize; return true;
    case scFunction: {
        TByteDynArray innerList;
        if (CanFoldCall(Base, Position, Term, false, innerList))
            return true;
        // Back to the inner call, so that the caller's loop treats it as an item of its own and
        // may still optimize its list.
        Position = afterItem;
        return false;
    }
    case scScript: {
        uint8_t *nested = item + 4;
        const TByteDynArray optimized = OptimizeScript(nested);
        if (!IsNumberScript(optimized.data(), static_cast<int32_t>(optimized.size()), 1))
            return false;
        // CallFunction reads this slot when it computes the call without eoSubsequent; nothing
        // else has run the nested script during optimizing. This is why Optimize works on a copy.
        SetValue(nested, TermNumber(optimized.data(), 1));
        Position += 4 + ScriptSizeOf(nested);
        return true;
    }
    default: ScriptError();
    }
}

// Builds each term anew, replacing calls and nested scripts that have constant inputs by their
// numbers, then joins the terms. Source must be writable, since result slots and term headers are
// changed on the way.
TByteDynArray TParser::OptimizeScript(uint8_t *Source)
{
    CallDepth depth(tEvaluationDepth);
    TScriptArray terms;
    ForEachTerm(Source, [&](uint8_t *term, int32_t &position, int32_t termEnd) {
        TByteDynArray out(TermHeaderSize, 0);
        // The last constant, held back because the next call may take it as its left value. For "2
        // f 3" with a foldable f, 2 waits here, the call replaces it by the result, and a single
        // number is written.
        TNumber pending;
        const auto writePending = [&] {
            if (!pending.Valid)
                return;
            WidenTermType(term, pending.Value.ValueType, *FTData, FDefaultTypeHandle);
            AppendNumberItem(out, pending.Value);
            pending.Valid = false;
        };
        // The next element is the operand of a call that stays: its constant is written at once,
        // so that it is not taken as the left value of the call after it.
        bool operand = false;
        while (position < termEnd) {
            uint8_t *item = Source + position;
            const bool isOperand = operand;
            operand = false;
            switch (ItemCode(Source, position, term)) {
            case scNumber:
                pending.Value = GetValue(item + 4);
                pending.Valid = true;
                position += NumberItemSize;
                break;
            case scFunction: {
                const int32_t start = position;
                TByteDynArray list;
                if (CanFoldCall(Source, position, term, pending.Valid, list)) {
                    int32_t call = start;
                    // CanFoldCall merely walked over the call; this second pass from its start
                    // computes it. A separate result keeps pending.Value intact as the left value.
                    TValue result;
                    CallFunction(Source, call, term, result, false, pending.Valid ? pending.Value : DefaultValue);
                    position = call;
                    pending.Value = result;
                    pending.Valid = true;
                } else {
                    // Written before the call to keep the order of the items: a call that stays
                    // finds its left value in front of it.
                    writePending();
                    AppendUnfoldedCall(out, item, position - start, list);
                    const TFunction *f = ReadFunctionItem(item);
                    // A list has already been copied with the call, so only a single right operand
                    // is still to come.
                    operand = !f->TakesList() && f->NeedsRight();
                }
                break;
            }
            case scScript: {
                uint8_t *nested = item + 4;
                const TByteDynArray optimized = OptimizeScript(nested);
                if (IsNumberScript(optimized.data(), static_cast<int32_t>(optimized.size()), 1)) {
                    // Run on a copy, because ExecuteValue writes the result into the script it is
                    // given.
                    TByteDynArray run = optimized;
                    pending.Value = ExecuteValue(run.data());
                    pending.Valid = true;
                    // The nested script disappears, so its mark for a declared type moves to the
                    // term; ScriptText looks at it in rmUserDeclared mode.
                    term[stTyped] = NumberScriptTyped(optimized.data()) ? 1 : 0;
                } else {
                    writePending();
                    AppendScriptItem(out, scScript, optimized.data());
                }
                // The step is the nested script's size in Source, whatever size the optimized one
                // has.
                position += 4 + ScriptSizeOf(nested);
                break;
            }
            default: ScriptError();
            }
            if (isOperand)
                writePending();
        }
        writePending();
        // The header is copied last because the source term's fields may have changed while its
        // items were read. The size follows, since the copy brings along the old one.
        std::memcpy(out.data(), term, TermHeaderSize);
        SetInt(out.data() + stSize, static_cast<int32_t>(out.size()));
        terms.push_back(std::move(out));
    });
    return CombineTerms(terms, nullptr, true, FTData.get(), FDefaultTypeHandle);
}

// Folds inside a parameter list and returns true if it now consists of numbers and text alone,
// which CanFoldCall requires for folding the whole call. Target is filled in both cases. No
// constant is held back here, as neighbouring items do not act as left values.
bool TParser::OptimizeParameters(uint8_t *List, TByteDynArray &Target)
{
    bool optimal = true;
    TScriptArray terms;
    ForEachTerm(List, [&](uint8_t *term, int32_t &position, int32_t termEnd) {
        TByteDynArray out(term, term + TermHeaderSize);
        while (position < termEnd) {
            uint8_t *item = List + position;
            switch (ItemCode(List, position, term)) {
            case scNumber:
            case scString: {
                // Text counts as constant, so a string parameter does not keep the call from being
                // folded.
                const int32_t n = ItemSize(item);
                AppendBytes(out, item, n);
                position += n;
                break;
            }
            case scFunction: {
                const int32_t start = position;
                TByteDynArray list;
                if (CanFoldCall(List, position, term, false, list)) {
                    int32_t call = start;
                    TValue result;
                    CallFunction(List, call, term, result, false, DefaultValue);
                    position = call;
                    AppendNumberItem(out, result);
                } else {
                    optimal = false;
                    AppendUnfoldedCall(out, item, position - start, list);
                }
                break;
            }
            case scScript: {
                uint8_t *nested = item + 4;
                TByteDynArray optimized = OptimizeScript(nested);
                if (IsNumberScript(optimized.data(), static_cast<int32_t>(optimized.size()), 1)) {
                    AppendNumberItem(out, ExecuteValue(optimized.data()));
                } else {
                    optimal = false;
                    AppendScriptItem(out, scScript, optimized.data());
                }
                position += 4 + ScriptSizeOf(nested);
                break;
            }
            default: ScriptError();
            }
        }
        SetInt(out.data() + stSize, static_cast<int32_t>(out.size()));
        terms.push_back(std::move(out));
    });
    Target = CombineTerms(terms, nullptr, false, FTData.get(), FDefaultTypeHandle);
    return optimal;
}

// ---------------------------------------------------------------------------------------------
// Printing

QString TParser::ScriptToString(const uint8_t *AScript, const QString &Delimiter, const TBracket &ABracket,
                                TRetrieveMode TypeMode)
{
    QString text;
    if (AScript)
        ScriptText(AScript, Delimiter, text, TypeMode, ABracket, false);
    return text;
}

QString TParser::ScriptToString(TRetrieveMode TypeMode)
{
    return FScript.empty() ? QString() : TCustomParser::ScriptToString(FScript.data(), TypeMode);
}

// Replaces Text with the script in readable form. Parameter selects the list style: terms are
// separated by commas instead of plus signs, and nested scripts go without brackets.
void TParser::ScriptText(const uint8_t *AScript, const QString &Delimiter, QString &Text, TRetrieveMode TypeMode,
                         const TBracket &ABracket, bool Parameter)
{
    CallDepth depth(tEvaluationDepth);
    Text.clear();
    ForEachTerm(const_cast<uint8_t *>(AScript), [&](const uint8_t *term, int32_t &position, int32_t termEnd) {
        QString itemText;
        bool lastNested = false;
        const auto add = [&](const QString &s) {
            if (!itemText.isEmpty())
                itemText += Delimiter;
            itemText += s;
        };
        while (position < termEnd) {
            const uint8_t *item = AScript + position;
            lastNested = false;
            switch (ItemCode(AScript, position, term)) {
            case scNumber: {
                const TValue v = GetValue(item + 4);
                QString s = ValueToText(v, FDecimalSeparator);
                // Brackets keep the sign of a negative constant apart from the minus that joins
                // two terms.
                if (IsNegativeValue(v))
                    s = Enclose(s, FBracket);
                add(s);
                break;
            }
            case scFunction: {
                const TFunction *f = GetFunctionByHandle(GetInt(item + 4));
                // An unknown handle does not stop the printing, so a script whose function is no
                // longer in the table can still be shown.
                add(f ? f->Name : QStringLiteral("?"));
                break;
            }
            case scString: add(QuoteChar + TextOfItem(item) + QuoteChar); break;
            case scScript: {
                QString sub;
                ScriptText(item + 4, Delimiter, sub, TypeMode, ABracket, false);
                add(Parameter ? sub : Enclose(sub, FBracket));
                lastNested = true;
                break;
            }
            case scParameters: {
                QString sub;
                ScriptText(item + 4, Delimiter, sub, TypeMode, ABracket, true);
                add(Enclose(sub, ABracket));
                break;
            }
            default: ScriptError();
            }
            // For a function this steps over its own item only; the operand or list behind it is
            // printed by the next round of the loop.
            position += ItemSize(item);
        }
        const bool typed = TypeMode == rmFull || (TypeMode == rmUserDeclared && term[stTyped] != 0);
        // A parameter that ends with a nested script gets no type name here; the nested text comes
        // from a ScriptText call that adds its own.
        if (typed && !(Parameter && lastNested)) {
            if (const TType *t = GetTypeByHandle(GetInt(term + stTypeHandle)))
                itemText = t->Name + u' ' + itemText;
        }
        // Added after the type name, so the sign stands in front of it.
        const bool subtract = GetInt(term + stOperation) == opSubtract;
        if (subtract)
            itemText = QStringLiteral("- ") + itemText;
        if (!Text.isEmpty()) {
            // The first term gets no plus. With a blank as delimiter, terms 2 and 3 print as "2 +
            // 3", or as "2, 3" in a list; if the second is subtracted, they print as "2 - 3" and
            // "2, - 3".
            if (Parameter)
                itemText = QStringLiteral(", ") + itemText;
            else if (!subtract)
                itemText = QStringLiteral("+ ") + itemText;
        }
        if (!Parameter && !Text.isEmpty())
            Text += Delimiter;
        Text += itemText;
    });
}

} // namespace formula
