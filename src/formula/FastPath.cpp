/*
 * Speeds up repeated runs of the parser's byte scripts. TFastPath::Execute looks the script up in
 * a per-thread cache, and on its CompileAfter-th unchanged run TCompiler turns the bytes into a
 * flat list of typed instructions, which TRunner::Run then executes by jumping from handler to
 * handler. Results go both into the script's own slots and into the cached copy of its bytes,
 * since the next lookup compares the two to detect changes. Scripts that cannot be compiled, and
 * runs interrupted by a new parser generation, go through Parser.ExecuteValue.
 */
#include "formula/FastPath.h"

#include "formula/NumberUtils.h"
#include "formula/Parser.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <typeinfo>
#include <vector>

namespace formula {

namespace {

// Kinds of values inside a program: an unboxed binary64 number, an integer held sign- or
// zero-extended from its type, or a whole 16-byte value.
enum TKind : uint8_t { kDouble, kInteger, kBoxed };

// One register or constant. Nothing at run time records which member is in use: the compiler
// chooses the opcode from the operand's kind, so an opcode that reads another member than the one
// written would misread the bits.
union TCell {
    double D;
    int64_t I;
    TValue V;
};

// The values index the handlers table in TRunner::Run, so both must keep the same order. The
// static_assert there compares just the number of entries, and it derives that number from opEnd,
// which therefore has to stay last.
enum TOp : uint8_t {
    opEnter,       // a script starts: queued notifications, result slot := DefaultValue (Code 1)
    opStoreD,      // a script ends: result slot := the value
    opAddStoreD,   // the last join of a script, stored
    opSubtractStoreD,
    opStoreI,
    opStoreB,
    opJump,
    opJumpFalseD,  // to Target when the value is false as a condition
    opJumpFalseI,
    opJumpFalseB,
    opMoveD,
    opMoveI,
    opMoveB,
    opBoxD,
    opBoxI,
    opDoubleOfI,   // an integer exact in binary64 as a double
    opLoadB,       // copy of a held variable
    opLoadLiveI,   // host integer variable
    opLoadLiveB,   // any other host variable
    opAddD,
    opSubtractD,
    opMultiplyD,
    opDivideD,
    opAddI,
    opSubtractI,
    opMultiplyI,
    opDivideI,     // two integers divided in binary64
    opBitwiseI,    // "and", "or", "xor" of two integers
    opNegateD,
    opNegateI,
    opNegateB,
    opCompareI,    // two integers
    opCompareD,    // two binary64 numbers within the epsilon
    opCompareR,    // a real and an integer within the epsilon
    opOperateB,    // OperateValues of two whole values
    opCall0,       // the entry's method with whole values
    opCall1,
    opCall2,
    opInterpret,   // the interpreter's call of the item on the original bytes
    opEnd
};

struct TInstr
{
    // The default serves twice: Compile appends Emit({}) as the terminator, and TCompiler::If
    // emits it as a placeholder that it overwrites once the result's kind is known.
    TOp Op = opEnd;
    uint8_t Code = 0;            // operation, comparison or bitwise code; operand kinds of opCompareR
    TValueType Type = vtUnknown; // integer type of the result (of the operand for opNegateI)
    int32_t Target = 0;          // jump target, script offset or item position
    int32_t Depth = 0;           // call depth of the interpreter at this point
    int32_t Term = 0;            // term of an interpreted item
    int32_t End = 0;             // end of an interpreted item
    void *Dst = nullptr;
    const void *A = nullptr;
    const void *B = nullptr;
    const TFunction *Function = nullptr;
    const TType *TypeEntry = nullptr;
};

// Thrown by Run when the parser's generation changed during the run, because the program's
// pointers and compiled choices belong to the old one. Execute catches it and evaluates the whole
// script again with the interpreter.
struct TRestart
{
};

// Codes of host methods declared free of effects on their parser.
std::mutex gPureLock;
// Shared by the threads of the process, hence the lock. It is consulted while compiling, through
// UseOf, and not while a program runs.
std::set<const void *> gPure;

bool IsPure(const void *code)
{
    std::lock_guard<std::mutex> lock(gPureLock);
    return gPure.count(code) != 0;
}

// Cuts a 64-bit result down to the width of the type and extends it again, so a register holds the
// number the type can represent. Callers calculate in unsigned arithmetic, where wrapping is
// defined: 2147483647 + 1 as vtInteger is 0x80000000 and comes back as -2147483648.
inline int64_t NormalizeInteger(TValueType type, uint64_t x)
{
    switch (type) {
    case vtByte: return static_cast<uint8_t>(x);
    case vtShortint: return static_cast<int8_t>(x);
    case vtWord: return static_cast<uint16_t>(x);
    case vtSmallint: return static_cast<int16_t>(x);
    case vtLongword: return static_cast<uint32_t>(x);
    case vtInteger: return static_cast<int32_t>(x);
    default: return static_cast<int64_t>(x);
    }
}

// Integers that OperateValues always takes into binary64 exactly.
inline bool DoubleExactType(TValueType t) { return t >= vtByte && t <= vtInteger; }

// Negation of an integer type widens it (NegateValue).
inline TValueType NegatedType(TValueType t)
{
    // The next wider signed type holds the negated range: 255 as vtByte becomes -255, which needs
    // vtSmallint, and 65535 as vtWord becomes -65535, which needs vtInteger.
    switch (t) {
    case vtByte:
    case vtShortint: return vtSmallint;
    case vtWord:
    case vtSmallint: return vtInteger;
    default: return vtInt64;
    }
}

} // namespace

// One compiled script. Its instructions hold raw pointers into Cells, to host variables and to the
// parser's function entries, so it may run just under the generation it was compiled for. The
// registers are part of the program and are overwritten by a run.
struct TProgram
{
    std::vector<TInstr> Code;
    std::deque<TCell> Cells; // registers and constants; addresses stay put
    // Result slots of the scripts around each script start, given DefaultValue before queued
    // notifications are delivered there (a script whose body cannot raise skips that write).
    std::vector<std::vector<int32_t>> Enclosing;
};

// ---------------------------------------------------------------------------------------------
// Compiling: a walk over the bytes in the interpreter's order, with the interpreter's depths

class TFastPath::TCompiler
{
public:
    TCompiler(TParser &Parser, const uint8_t *Base, int32_t Size) : P(Parser), Base(Base), Size(Size)
    {
        // The type must be exactly TMethod. With a derived class the built-ins are not recognised
        // by their thunks, so that its behaviour is not replaced by the inlined operations; UseOf
        // then accepts registered pure methods alone.
        Native = P.FMethod && typeid(*P.FMethod) == typeid(TMethod);
    }

    // Walks the script from offset 0 at depth 0 and returns null if some part was refused. A
    // script whose calls would pass MaxEvaluationDepth is also left to the interpreter, so the
    // program itself needs no depth check while running.
    std::unique_ptr<TProgram> Compile()
    {
        Program = std::make_unique<TProgram>();
        try {
            Script(0, Size, 0);
        } catch (const TRefuse &) {
            return nullptr;
        }
        if (MaxDepth > MaxEvaluationDepth)
            return nullptr;
        Emit({});
        return std::move(Program);
    }

private:
    struct TRefuse
    {
    };

    // What the compiler knows about a value while it walks the bytes. No instruction is needed to
    // produce a constant: its cell is filled at compile time and Value keeps the typed original,
    // from which Boxed, AsDouble and Negate build new constants.
    struct TOperand
    {
        TKind Kind = kBoxed;
        TValueType Type = vtUnknown; // integer type of an integer
        const void *Ptr = nullptr;   // a cell, or a host variable (read where it is used)
        // Set by Variable for live reals alone. Ptr then points straight at the host's double,
        // which may change until the instruction that uses it has run.
        bool Host = false;
        bool Constant = false;
        TValue Value = DefaultValue; // a constant's value
    };

    // What a program does for an entry.
    enum TUse { uRefuse, uGeneric, uMultiply, uDivide, uCompare, uBitwise, uIf };

    // Leaves the walk from any nesting level. Compile turns it into null and Execute marks the
    // cache entry as refused.
    [[noreturn]] static void Refuse() { throw TRefuse{}; }

    // Bounded read of a 4-byte field. Comparing with limit - 4 avoids adding to an unchecked pos:
    // with a limit of 40 the last accepted position is 36.
    int32_t Int(int32_t pos, int32_t limit) const
    {
        if (pos < 0 || pos > limit - 4)
            Refuse();
        return GetInt(Base + pos);
    }

    // Records the deepest level the interpreter could reach, including branches that a given run
    // does not take.
    void Deeper(int32_t depth)
    {
        if (depth > MaxDepth)
            MaxDepth = depth;
    }

    // Returns the index of the instruction and not a reference, because a later push_back may move
    // the vector. Jump targets, Open and the placeholders of If rely on such indexes.
    int32_t Emit(const TInstr &i)
    {
        // An operation that may raise leaves the result slots of the open scripts as the
        // interpreter does: they must hold DefaultValue from their start.
        if (i.Op == opInterpret || i.Op == opCall0 || i.Op == opCall1 || i.Op == opCall2 ||
            (i.Op == opOperateB && i.Code == opIntDivide))
            for (int32_t at : Open)
                Program->Code[at].Code = 1;
        Program->Code.push_back(i);
        return static_cast<int32_t>(Program->Code.size()) - 1;
    }

    TCell *NewCell()
    {
        Program->Cells.emplace_back();
        return &Program->Cells.back();
    }

    // Each result gets a fresh register and none is reused, so an operand stays readable for the
    // rest of the run without any tracking of lifetimes.
    TOperand Cell(TKind kind, TValueType type)
    {
        TOperand r;
        r.Kind = kind;
        r.Type = type;
        r.Ptr = NewCell();
        return r;
    }

    // Stores the constant in the form its kind demands: vtDouble as a bare double, integers as an
    // int64_t, and other types as the whole value.
    TOperand Const(const TValue &v)
    {
        TCell *c = NewCell();
        TOperand r;
        r.Constant = true;
        r.Value = v;
        r.Ptr = c;
        r.Type = v.ValueType;
        if (v.ValueType == vtDouble) {
            r.Kind = kDouble;
            c->D = v.Float64;
        } else if (IsIntegerType(v.ValueType)) {
            r.Kind = kInteger;
            c->I = IntegerOf(v);
        } else {
            r.Kind = kBoxed;
            c->V = v;
        }
        return r;
    }

    // ---- operand conversions

    TOperand Boxed(const TOperand &x)
    {
        if (x.Kind == kBoxed)
            return x;
        if (x.Constant) {
            // Const may have written the unboxed form into the new cell, so the whole value is put
            // over it. The original type survives, and nothing has to be done at run time.
            TOperand c = Const(x.Value);
            c.Kind = kBoxed;
            static_cast<TCell *>(const_cast<void *>(c.Ptr))->V = x.Value;
            return c;
        }
        TOperand r = Cell(kBoxed, vtUnknown);
        TInstr i;
        i.Op = x.Kind == kDouble ? opBoxD : opBoxI;
        i.Type = x.Type;
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = x.Ptr;
        Emit(i);
        return r;
    }

    // Tells whether the operand may be calculated in binary64 without losing digits. Types up to
    // vtInteger qualify whatever their value; a wider integer qualifies just as a constant within
    // 2^53 (9007199254740992) either way, since a variable's value is unknown while compiling.
    static bool DoubleReady(const TOperand &x)
    {
        if (x.Kind == kDouble)
            return true;
        if (x.Kind != kInteger)
            return false;
        if (DoubleExactType(x.Type))
            return true;
        // For an operand that is not a constant this reads the default in Value; the test of
        // Constant below discards it.
        const int64_t i = IntegerOf(x.Value);
        return x.Constant && i >= -(int64_t(1) << 53) && i <= (int64_t(1) << 53);
    }

    // Callers must have checked DoubleReady first, as the conversion itself does not test for lost
    // digits. A constant is converted here, and for a register an opDoubleOfI is emitted.
    TOperand AsDouble(const TOperand &x)
    {
        if (x.Kind == kDouble)
            return x;
        if (x.Constant)
            return Const(MakeValue(static_cast<double>(IntegerOf(x.Value))));
        TOperand r = Cell(kDouble, vtDouble);
        TInstr i;
        i.Op = opDoubleOfI;
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = x.Ptr;
        Emit(i);
        return r;
    }

    // A host variable read now, for a use after something that may run other code.
    TOperand Settled(const TOperand &x)
    {
        if (!x.Host)
            return x;
        // A host operand is a real by construction (see Variable), so a kDouble register fits
        // without looking at the kind.
        TOperand r = Cell(kDouble, vtDouble);
        TInstr i;
        i.Op = opMoveD;
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = x.Ptr;
        Emit(i);
        return r;
    }

    TOperand Binary(TOp op, TKind kind, TValueType type, const TOperand &a, const TOperand &b, uint8_t code = 0)
    {
        TOperand r = Cell(kind, type);
        TInstr i;
        i.Op = op;
        i.Code = code;
        i.Type = type;
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = a.Ptr;
        i.B = b.Ptr;
        Emit(i);
        return r;
    }

    // ---- entries

    TUse UseOf(const TFunction *f, uint8_t &code) const
    {
        // Sorts an entry into what the compiler may do with it. A method bound to the parser's own
        // TMethod object is looked up by the address of its thunk; a method bound elsewhere passes
        // only if it was registered as pure. A result of uRefuse rejects the script as a whole.
        if (f->Kind != fkMethod)
            return uRefuse;
        const TFunctionMethod &m = f->Method;
        if (Native && m.Data == P.FMethod.get()) {
            struct TKnown
            {
                const void *Code;
                TUse Use;
                uint8_t Kind;
            };
            const auto c2 = [](TDoubleParameterMethod x) { return reinterpret_cast<const void *>(x); };
            const auto c1 = [](TSingleParameterMethod x) { return reinterpret_cast<const void *>(x); };
            const auto c0 = [](TParameterlessMethod x) { return reinterpret_cast<const void *>(x); };
            const auto cl = [](TParameterArrayMethod x) { return reinterpret_cast<const void *>(x); };
            // The third column is the code that ends up in TInstr::Code: 0 to 5 for =, <>, >, <,
            // >=, <=, as decoded by CompareI, CompareD and CompareReals, and 0 to 2 for and, or,
            // xor in BitwiseI. Entries marked uGeneric have no opcode of their own and are called
            // with whole values. A change here must be made in those handlers too.
            static const TKnown known[] = {
                {c2(&MethodThunk<&TMethod::MultiplyMethod>::Call), uMultiply, 0},
                {c2(&MethodThunk<&TMethod::DivideMethod>::Call), uDivide, 0},
                {c2(&MethodThunk<&TMethod::EqualMethod>::Call), uCompare, 0},
                {c2(&MethodThunk<&TMethod::NotEqualMethod>::Call), uCompare, 1},
                {c2(&MethodThunk<&TMethod::GreaterThanMethod>::Call), uCompare, 2},
                {c2(&MethodThunk<&TMethod::LessThanMethod>::Call), uCompare, 3},
                {c2(&MethodThunk<&TMethod::GreaterThanOrEqualMethod>::Call), uCompare, 4},
                {c2(&MethodThunk<&TMethod::LessThanOrEqualMethod>::Call), uCompare, 5},
                {c2(&MethodThunk<&TMethod::AndMethod>::Call), uBitwise, 0},
                {c2(&MethodThunk<&TMethod::OrMethod>::Call), uBitwise, 1},
                {c2(&MethodThunk<&TMethod::XorMethod>::Call), uBitwise, 2},
                {cl(&MethodThunk<&TMethod::IfMethod>::Call), uIf, 0},
                {c2(&MethodThunk<&TMethod::ShlMethod>::Call), uGeneric, 0},
                {c2(&MethodThunk<&TMethod::ShrMethod>::Call), uGeneric, 0},
                {c1(&MethodThunk<&TMethod::SuccMethod>::Call), uGeneric, 0},
                {c1(&MethodThunk<&TMethod::PredMethod>::Call), uGeneric, 0},
                {c1(&MethodThunk<&TMethod::NotMethod>::Call), uGeneric, 0},
                {c0(&MethodThunk<&TMethod::VoidMethod>::Call), uGeneric, 0},
                {c0(&MethodThunk<&TMethod::TrueMethod>::Call), uGeneric, 0},
                {c0(&MethodThunk<&TMethod::FalseMethod>::Call), uGeneric, 0},
                {c0(&MethodThunk<&TMethod::GetEpsilonMethod>::Call), uGeneric, 0},
                {cl(&MethodThunk<&TMethod::SameValueMethod>::Call), uGeneric, 0},
                {cl(&MethodThunk<&TMethod::IsZeroMethod>::Call), uGeneric, 0},
                {cl(&MethodThunk<&TMethod::IfThenMethod>::Call), uGeneric, 0},
                {cl(&MethodThunk<&TMethod::EnsureRangeMethod>::Call), uGeneric, 0},
            };
            for (const TKnown &k : known) {
                if (k.Code == m.Code.Raw) {
                    code = k.Kind;
                    return k.Use;
                }
            }
            // A built-in missing from the table makes the script uncompilable, so a new one has to
            // be added above before scripts that use it can be compiled.
            return uRefuse;
        }
        return IsPure(m.Code.Raw) ? uGeneric : uRefuse;
    }

    static bool IsVariable(const TFunction *f) { return f->Kind == fkMethod && f->Method.MethodType == mtVariable; }

    const TFunction *Entry(int32_t pos, int32_t limit) const
    {
        if (Int(pos, limit) != scFunction)
            Refuse();
        const TFunction *f = P.GetFunctionByHandle(Int(pos + 4, limit));
        if (!f)
            Refuse();
        return f;
    }

    // A nested script's bounds; returns its end.
    int32_t ScriptEnd(int32_t s, int32_t limit) const
    {
        // The size has to cover the header and stay inside the enclosing range. It is compared
        // with limit - s so that a huge size cannot overflow a sum: for s = 20 and limit = 100
        // sizes up to 80 pass.
        const int32_t size = Int(s + shScriptSize, limit);
        if (size < ScriptHeaderSize || size > limit - s)
            Refuse();
        return s + size;
    }

    // True when everything the script holds may run inside a program (through the interpreter).
    bool Safe(int32_t s, int32_t limit) const
    {
        // Checks structure as well as entries, descending into nested scripts and parameter lists.
        // Call runs it on a list before handing it to If or Interpret, so SkipList and If can walk
        // the same bytes without testing the term bounds again.
        const int32_t end = ScriptEnd(s, limit);
        int32_t pos = s + Int(s + shHeaderSize, end);
        if (pos < s + ScriptHeaderSize)
            return false;
        while (pos < end) {
            const int32_t termEnd = pos + Int(pos, end);
            if (termEnd < pos + TermHeaderSize || termEnd > end)
                return false;
            pos += TermHeaderSize;
            while (pos < termEnd) {
                switch (Int(pos, termEnd)) {
                case scNumber: pos += NumberItemSize; break;
                case scFunction: {
                    const TFunction *f = Entry(pos, termEnd);
                    uint8_t code;
                    if (!IsVariable(f) && UseOf(f, code) == uRefuse)
                        return false;
                    pos += FunctionItemSize;
                    break;
                }
                case scScript:
                case scParameters:
                    if (!Safe(pos + 4, termEnd))
                        return false;
                    pos = ScriptEnd(pos + 4, termEnd);
                    break;
                default: return false;
                }
            }
            // Item steps are not tested one by one; a number or function item that reaches past
            // its term leaves pos beyond termEnd and is caught here.
            if (pos != termEnd)
                return false;
        }
        return true;
    }

    // Passes over a call as the interpreter does when it collects a parameter by reference
    // (CallFunction with Skip), counting the depths it reaches.
    void SkipCall(int32_t &pos, int32_t limit, int32_t depth)
    {
        // Moves pos past the call and emits nothing. For a prefix or infix entry it also passes
        // its one right operand, which may itself be a call, so the recursion ends at a number, a
        // script, a variable or an entry without a right side.
        const TFunction *f = Entry(pos, limit);
        pos += FunctionItemSize;
        if (IsVariable(f))
            return;
        Deeper(depth + 1);
        if (f->TakesList()) {
            if (Int(pos, limit) != scParameters)
                Refuse();
            SkipList(pos + 4, limit, depth + 1);
            pos = ScriptEnd(pos + 4, limit);
            return;
        }
        if (!f->NeedsRight())
            return;
        switch (Int(pos, limit)) {
        case scNumber: pos += NumberItemSize; break;
        case scFunction: SkipCall(pos, limit, depth + 1); break;
        // A script operand is stepped over by its size and adds no depth, as it is not evaluated
        // at this point.
        case scScript: pos = ScriptEnd(pos + 4, limit); break;
        default: Refuse();
        }
    }

    // Relies on Safe having accepted the list: the lengths of the terms are taken as they are.
    void SkipList(int32_t s, int32_t limit, int32_t depth)
    {
        const int32_t end = ScriptEnd(s, limit);
        int32_t pos = s + Int(s + shHeaderSize, end);
        while (pos < end) {
            const int32_t termEnd = pos + Int(pos, end);
            pos += TermHeaderSize;
            while (pos < termEnd) {
                if (Int(pos, termEnd) == scFunction)
                    SkipCall(pos, termEnd, depth);
                else if (Int(pos, termEnd) == scNumber)
                    pos += NumberItemSize;
                else
                    pos = ScriptEnd(pos + 4, termEnd);
            }
        }
    }

    // ---- scripts, items and calls

    // A script run by ExecuteValue from a context at Depth.
    TOperand Script(int32_t s, int32_t limit, int32_t depth)
    {
        // Compiles a script into opEnter, the code of its terms and a store into its result slot,
        // the 16 bytes at offset s. The operand returned is the same value in a register, from
        // which an enclosing script or call goes on.
        const int32_t end = ScriptEnd(s, limit);
        const int32_t inner = depth + 1;
        Deeper(inner);
        TInstr enter;
        enter.Op = opEnter;
        enter.Target = s;
        enter.Depth = depth;
        enter.Term = static_cast<int32_t>(Program->Enclosing.size());
        std::vector<int32_t> enclosing;
        for (int32_t at : Open)
            enclosing.push_back(Program->Code[at].Target);
        Program->Enclosing.push_back(std::move(enclosing));
        // Pushed after the enclosing offsets were collected, so the list for this start holds the
        // outer scripts alone. While the index is in Open, Emit can set Code on it and so switch
        // on the write of DefaultValue.
        Open.push_back(Emit(enter));
        TOperand result = Const(DefaultValue);
        // Holds the value of the latest item, which the next call in the term takes as its left
        // operand. For the items a, "* b", "/ c" with plain variables this gives (a * b) / c. It
        // is not reset between terms, so a term without items joins the previous value again.
        TOperand working = result;
        int32_t pos = s + Int(s + shHeaderSize, end);
        if (pos < s + ScriptHeaderSize)
            Refuse();
        while (pos < end) {
            const int32_t term = pos;
            const int32_t termEnd = pos + Int(pos, end);
            if (termEnd < pos + TermHeaderSize || termEnd > end)
                Refuse();
            pos += TermHeaderSize;
            while (pos < termEnd) {
                switch (Int(pos, termEnd)) {
                case scNumber:
                    if (pos + NumberItemSize > termEnd)
                        Refuse();
                    working = Const(GetValue(Base + pos + 4));
                    pos += NumberItemSize;
                    break;
                case scFunction: working = Call(pos, termEnd, term, working, inner); break;
                case scScript:
                    working = Script(pos + 4, termEnd, inner);
                    pos = ScriptEnd(pos + 4, termEnd);
                    break;
                case scParameters: pos = ScriptEnd(pos + 4, termEnd); break;
                default: Refuse();
                }
            }
            if (pos != termEnd)
                Refuse();
            result = Join(result, working, GetInt(Base + term + stOperation));
        }
        Open.pop_back();
        std::vector<TInstr> &code = Program->Code;
        TInstr &last = code.back();
        // Fuses the last join with the store to save a dispatch. That needs the result to come
        // from the very last instruction, and no jump may land right behind it: such a jump would
        // pass over a store that is part of the instruction before its target.
        if (result.Kind == kDouble && (last.Op == opAddD || last.Op == opSubtractD) && last.Dst == result.Ptr &&
            Label != static_cast<int32_t>(code.size())) {
            last.Op = last.Op == opAddD ? opAddStoreD : opSubtractStoreD;
            last.Target = s;
            return result;
        }
        // The general ending: a separate store chosen by the kind of the result. For an integer
        // the type goes along, because the slot holds a typed value and not a bare register.
        TInstr store;
        store.Op = result.Kind == kDouble ? opStoreD : result.Kind == kInteger ? opStoreI : opStoreB;
        store.Type = result.Type;
        store.Target = s;
        store.A = result.Ptr;
        Emit(store);
        return result;
    }

    // The result slot joined with a term's value (OperateValues).
    TOperand Join(const TOperand &r, const TOperand &w, int32_t operation)
    {
        // Add and subtract get typed opcodes when the kinds allow it. A real with an integer up to
        // vtInteger is calculated in binary64, two integers stay integers, and a real with an
        // int64 variable is not DoubleReady, so it goes to OperateValues below. The other
        // operations take that way too.
        if (operation == opAdd || operation == opSubtract) {
            if ((r.Kind == kDouble || w.Kind == kDouble) && DoubleReady(r) && DoubleReady(w))
                return Binary(operation == opAdd ? opAddD : opSubtractD, kDouble, vtDouble, AsDouble(r), AsDouble(w));
            if (r.Kind == kInteger && w.Kind == kInteger) {
                // The result has 32 bits when both operands are of short integer types, otherwise
                // 64; NormalizeInteger applies the width at run time.
                const TValueType t =
                    IsShortIntegerType(r.Type) && IsShortIntegerType(w.Type) ? vtInteger : vtInt64;
                if (operation == opAdd && r.Constant && IntegerOf(r.Value) == 0 && !w.Constant) {
                    // 0 + w in a type at least as wide as w's: the same number.
                    TOperand same = w;
                    same.Type = t;
                    return same;
                }
                return Binary(operation == opAdd ? opAddI : opSubtractI, kInteger, t, r, w);
            }
        }
        if (operation < opAdd || operation > opDivide)
            return Const(DefaultValue); // OperateValues knows no such operation
        return Binary(opOperateB, kBoxed, vtUnknown, Boxed(r), Boxed(w), static_cast<uint8_t>(operation));
    }

    TOperand Variable(const TFunction *f)
    {
        const TFunctionVariable &v = f->Method.Variable;
        TInstr i;
        // Splits by where the value lives. A live real is addressed in the host and read by the
        // instruction that uses it, whereas other live variables are read into a register at this
        // point of the program. In both cases a new value needs no recompiling.
        if (v.VariableType == vtLiveValue) {
            const TValueType t = v.BVariable.ValueType;
            if (t == vtDouble) {
                TOperand r;
                r.Kind = kDouble;
                r.Type = vtDouble;
                r.Ptr = v.BVariable.Float64;
                r.Host = true;
                return r;
            }
            // ReadLiveValue gives integers as Int64 and reals as Double.
            const bool integer = IsIntegerType(t);
            TOperand r = Cell(integer ? kInteger : kBoxed, integer ? vtInt64 : vtUnknown);
            i.Op = integer ? opLoadLiveI : opLoadLiveB;
            i.Dst = const_cast<void *>(r.Ptr);
            i.A = &v.BVariable;
            Emit(i);
            return r;
        }
        // An entry without a variable behind it counts as DefaultValue, fixed at compile time.
        if (!v.AVariable)
            return Const(DefaultValue);
        // The instruction keeps the variable's address and copies its 16 bytes on every run, so
        // the program sees assignments made between runs.
        TOperand r = Cell(kBoxed, vtUnknown);
        i.Op = opLoadB;
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = v.AVariable;
        Emit(i);
        return r;
    }

    // Whether the item at pos may run other code (a nested script or a call).
    bool RunsCode(int32_t pos, int32_t limit) const
    {
        switch (Int(pos, limit)) {
        case scNumber: return false;
        case scFunction: return !IsVariable(Entry(pos, limit));
        default: return true;
        }
    }

    // The interpreter's CallFunction of the item at pos, from a context at Depth.
    TOperand Interpret(int32_t item, int32_t end, int32_t term, const TOperand &left, int32_t depth)
    {
        // The interpreter works on whole values, so the left operand is boxed before the call. The
        // rest is kept as offsets and not as pointers, because Run applies them both to the script
        // and to its cached copy.
        const TOperand l = Boxed(left);
        TOperand r = Cell(kBoxed, vtUnknown);
        TInstr i;
        i.Op = opInterpret;
        i.Target = item;
        i.End = end;
        i.Term = term;
        i.Depth = depth;
        i.A = l.Ptr;
        i.Dst = const_cast<void *>(r.Ptr);
        Emit(i);
        return r;
    }

    // CallFunction at pos with LValue = left, from a context at Depth; pos moves past the call.
    TOperand Call(int32_t &pos, int32_t limit, int32_t term, const TOperand &left, int32_t depth)
    {
        // Emits the operands first and then the operation. Entries that take a list are either
        // expanded by If or handed to the interpreter; the others end in Generic or Double. The
        // order of evaluation has to stay the interpreter's, since the right side may run other
        // code.
        const int32_t item = pos;
        const TFunction *f = Entry(pos, limit);
        pos += FunctionItemSize;
        if (IsVariable(f))
            return Variable(f);
        uint8_t code = 0;
        const TUse use = UseOf(f, code);
        if (use == uRefuse)
            Refuse();
        const int32_t inner = depth + 1;
        Deeper(inner);
        // The type is resolved here once and stored in the instruction as a pointer; a change of
        // the parser's types must therefore come with a new generation.
        const TType *type = TermType(Base + term, *P.FTData, P.FDefaultTypeHandle);
        const TFunctionMethod &m = f->Method;

        if (f->TakesList()) {
            if (Int(pos, limit) != scParameters)
                Refuse();
            const int32_t list = pos + 4;
            // pos is moved past the list before the branches below, so it is right whichever of
            // them returns.
            pos = ScriptEnd(list, limit);
            if (m.MethodType != mtParameterArray || !Safe(list, limit))
                Refuse();
            // If returns false before it has emitted anything, which is why the interpreter call
            // below can still take its place.
            if (use == uIf && m.Parameter.Kind == pkReference) {
                TOperand r;
                if (If(list, limit, inner, r))
                    return r;
            }
            return Interpret(item, pos, term, left, depth);
        }

        TOperand l = left;
        TOperand right = Const(DefaultValue);
        if (f->NeedsRight()) {
            // In "x * f(y)" a live x has to be read before f runs, because f may end up changing
            // it. When the right side is a number or a variable the direct pointer is kept and the
            // move saved.
            if (RunsCode(pos, limit))
                l = Settled(l);
            switch (Int(pos, limit)) {
            case scNumber:
                if (pos + NumberItemSize > limit)
                    Refuse();
                right = Const(GetValue(Base + pos + 4));
                pos += NumberItemSize;
                break;
            // A call on the right side starts with DefaultValue as its own left operand; the left
            // value of the outer call is not passed on to it.
            case scFunction: right = Call(pos, limit, term, Const(DefaultValue), inner); break;
            case scScript:
                right = Script(pos + 4, limit, inner);
                pos = ScriptEnd(pos + 4, limit);
                break;
            default: Refuse();
            }
        }

        switch (m.MethodType) {
        case mtParameterless: return Generic(opCall0, f, type, {}, {});
        // LParameter decides which side the single argument is on: the value before the call or
        // the one after it.
        case mtSingleParameter: return Generic(opCall1, f, type, m.Parameter.LParameter ? l : right, {});
        case mtDoubleParameter: return Double(use, code, f, type, l, right);
        case mtParameterArray: Refuse();
        default: return Const(DefaultValue);
        }
    }

    TOperand Generic(TOp op, const TFunction *f, const TType *type, const TOperand &a, const TOperand &b)
    {
        // Calls the entry's method through its pointer. Boxed may emit an instruction of its own,
        // so it has to run before Emit(i) for the argument to be ready when the call executes.
        TInstr i;
        i.Op = op;
        i.Function = f;
        i.TypeEntry = type;
        if (op != opCall0)
            i.A = Boxed(a).Ptr;
        if (op == opCall2)
            i.B = Boxed(b).Ptr;
        TOperand r = Cell(kBoxed, vtUnknown);
        i.Dst = const_cast<void *>(r.Ptr);
        Emit(i);
        return r;
    }

    // An infix built-in with its two operands.
    TOperand Double(TUse use, uint8_t code, const TFunction *f, const TType *type, const TOperand &l,
                    const TOperand &r)
    {
        // Chooses an opcode by the kinds of the operands; whatever finds no typed form falls
        // through to the generic call at the end, which gives the method the boxed values.
        const bool reals = (l.Kind == kDouble || r.Kind == kDouble) && DoubleReady(l) && DoubleReady(r);
        const bool integers = l.Kind == kInteger && r.Kind == kInteger;
        switch (use) {
        case uMultiply:
            if (reals)
                return Binary(opMultiplyD, kDouble, vtDouble, AsDouble(l), AsDouble(r));
            // Two 8-bit operands give a vtInteger, where the largest product, 255 * 255 = 65025,
            // fits easily. Wider ones are multiplied as vtInt64. The test depends on vtByte and
            // vtShortint being the lowest integer types.
            if (integers)
                return Binary(opMultiplyI, kInteger, l.Type <= vtShortint && r.Type <= vtShortint ? vtInteger : vtInt64,
                              l, r);
            break;
        case uDivide:
            if (reals)
                return Binary(opDivideD, kDouble, vtDouble, AsDouble(l), AsDouble(r));
            if (integers && DoubleReady(r))
                return Binary(opDivideI, kDouble, vtDouble, l, r);
            break;
        case uCompare:
            if (integers)
                return Binary(opCompareI, kInteger, vtInteger, l, r, code);
            if (DoubleReady(l) && DoubleReady(r))
                return Binary(opCompareD, kInteger, vtInteger, AsDouble(l), AsDouble(r), code);
            // Left over here is a real against an integer that may not be exact in binary64. Bits
            // 8 and 16 mark which side is the integer, above the comparison code: "greater than"
            // with the integer on the right is 2 | 16 = 18, and Run gets the 2 back with & 7.
            if (l.Kind != kBoxed && r.Kind != kBoxed) {
                const uint8_t kinds = static_cast<uint8_t>((l.Kind == kInteger ? 8 : 0) | (r.Kind == kInteger ? 16 : 0));
                return Binary(opCompareR, kInteger, vtInteger, l, r, static_cast<uint8_t>(code | kinds));
            }
            break;
        case uBitwise:
            if (integers)
                return Binary(opBitwiseI, kInteger,
                              IsShortIntegerType(l.Type) && IsShortIntegerType(r.Type) ? vtInteger : vtInt64, l, r,
                              code);
            break;
        default: break;
        }
        return Generic(opCall2, f, type, l, r);
    }

    // "If" with its parameters evaluated in place; false when the call is left to the interpreter.
    bool If(int32_t list, int32_t limit, int32_t depth, TOperand &result)
    {
        struct TParam
        {
            int32_t Item, End, Term;
        };
        // The first pass just finds the items: each item of the list is one parameter, whatever
        // term it is in. Nothing is emitted yet, so returning false up to the checks below leaves
        // the program unchanged.
        std::vector<TParam> params;
        const int32_t end = ScriptEnd(list, limit);
        int32_t pos = list + Int(list + shHeaderSize, end);
        while (pos < end) {
            const int32_t term = pos;
            const int32_t termEnd = pos + Int(pos, end);
            pos += TermHeaderSize;
            while (pos < termEnd) {
                const int32_t item = pos;
                switch (Int(pos, termEnd)) {
                case scNumber: pos += NumberItemSize; break;
                case scFunction: SkipCall(pos, termEnd, depth); break;
                case scScript: pos = ScriptEnd(pos + 4, termEnd); break;
                default: return false;
                }
                params.push_back({item, pos, term});
            }
        }
        if (params.size() < 2 || params.size() > 3)
            return false;
        // A parameter whose term carries the string type is left to the interpreter.
        for (const TParam &p : params)
            if (GetInt(Base + p.Term + stTypeHandle) == P.FStringHandle)
                return false;

        // Compiles a parameter where it is called, so the order of the calls below is the order of
        // the code. A minus in front of a parameter is the operation of its term and becomes a
        // negation of the value.
        const auto param = [&](const TParam &p) {
            TOperand v;
            int32_t at = p.Item;
            switch (GetInt(Base + p.Item)) {
            case scNumber: v = Const(GetValue(Base + p.Item + 4)); break;
            case scFunction: v = Call(at, p.End, p.Term, Const(DefaultValue), depth); break;
            default: v = Script(p.Item + 4, p.End, depth); break;
            }
            return GetInt(Base + p.Term + stOperation) == opSubtract ? Negate(v) : v;
        };

        // The code is laid out as test, then-branch, move, jump, else-branch, move. With a real
        // variable as condition and constants in both branches, a test at index k jumps to k + 3,
        // the first move is k + 1, the jump at k + 2 goes to k + 4 and the second move is k + 3.
        const TOperand c = param(params[0]);
        TInstr test;
        test.Op = c.Kind == kDouble ? opJumpFalseD : c.Kind == kInteger ? opJumpFalseI : opJumpFalseB;
        test.A = c.Ptr;
        const int32_t jumpElse = Emit(test);
        const TOperand a = param(params[1]);
        // Reserves the place of the move into the common result. Its opcode depends on the kind of
        // the other branch, which is not compiled yet, so move() fills it in below.
        const int32_t moveThen = Emit({});
        TInstr jump;
        jump.Op = opJump;
        const int32_t jumpEnd = Emit(jump);
        // The target becomes known only now that the then-branch has been emitted. Label remembers
        // it so that Script does not fuse a store into the instruction right before it.
        Program->Code[jumpElse].Target = Label = static_cast<int32_t>(Program->Code.size());
        // Without a third parameter the else-branch yields DefaultValue.
        const TOperand b = params.size() > 2 ? param(params[2]) : Const(DefaultValue);
        const int32_t moveElse = Emit({});
        Program->Code[jumpEnd].Target = Label = static_cast<int32_t>(Program->Code.size());

        // Both branches write the same register, so it can stay unboxed only if they agree in
        // kind, and integers also in type. A real and an integer branch give a boxed result, in
        // which each keeps its own type.
        if (a.Kind == kDouble && b.Kind == kDouble)
            result = Cell(kDouble, vtDouble);
        else if (a.Kind == kInteger && b.Kind == kInteger && a.Type == b.Type)
            result = Cell(kInteger, a.Type);
        else
            result = Cell(kBoxed, vtUnknown);
        const auto move = [&](int32_t at, const TOperand &v) {
            TInstr &i = Program->Code[at];
            i.Dst = const_cast<void *>(result.Ptr);
            i.A = v.Ptr;
            i.Type = v.Type;
            if (result.Kind == kDouble)
                i.Op = opMoveD;
            else if (result.Kind == kInteger)
                i.Op = opMoveI;
            else
                i.Op = v.Kind == kDouble ? opBoxD : v.Kind == kInteger ? opBoxI : opMoveB;
        };
        move(moveThen, a);
        move(moveElse, b);
        return true;
    }

    TOperand Negate(const TOperand &x)
    {
        // A constant is negated while compiling. For a register the instruction carries the
        // operand's type, from which NegateValue finds the wider type of the result; the register
        // itself is already declared with that type.
        if (x.Constant)
            return Const(NegateValue(x.Value));
        TInstr i;
        TOperand r;
        if (x.Kind == kDouble) {
            r = Cell(kDouble, vtDouble);
            i.Op = opNegateD;
        } else if (x.Kind == kInteger) {
            r = Cell(kInteger, NegatedType(x.Type));
            i.Op = opNegateI;
            i.Type = x.Type;
        } else {
            r = Cell(kBoxed, vtUnknown);
            i.Op = opNegateB;
        }
        i.Dst = const_cast<void *>(r.Ptr);
        i.A = x.Ptr;
        Emit(i);
        return r;
    }

    TParser &P;
    const uint8_t *Base;
    int32_t Size;
    bool Native = false;
    int32_t MaxDepth = 0;
    std::vector<int32_t> Open; // script starts not yet closed
    int32_t Label = -1;        // the latest jump target
    std::unique_ptr<TProgram> Program;
};

// ---------------------------------------------------------------------------------------------
// Running

class TFastPath::TRunner
{
public:
    // Sets the thread's call depth for a call into the interpreter and restores it afterwards.
    struct TDepth
    {
        // The order of the two members matters: saved is initialised by reading through depth, so
        // the reference has to be bound first.
        int32_t &depth;
        int32_t saved;
        explicit TDepth(int32_t value) : depth(EvaluationDepth()), saved(depth) { depth = value; }
        ~TDepth() { depth = saved; }
    };

#if defined(__GNUC__) && !defined(__clang__)
    // Every handler keeps a dispatch of its own.
    __attribute__((optimize("no-crossjumping")))
#endif
    static void Run(const TProgram &program, TParser &p, uint8_t *base, uint8_t *copy, uint64_t generation)
    {
        // Threaded dispatch: every handler jumps to the next one itself (labels in TOp order).
        static const void *const handlers[] = {
            &&Enter,    &&StoreD,    &&AddStoreD, &&SubtractStoreD, &&StoreI,    &&StoreB,    &&Jump,         &&JumpFalseD, &&JumpFalseI,
            &&JumpFalseB, &&MoveD,   &&MoveI,     &&MoveB,     &&BoxD,         &&BoxI,       &&DoubleOfI,
            &&LoadB,    &&LoadLiveI, &&LoadLiveB, &&AddD,      &&SubtractD,    &&MultiplyD,  &&DivideD,
            &&AddI,     &&SubtractI, &&MultiplyI, &&DivideI,   &&BitwiseI,     &&NegateD,    &&NegateI,
            &&NegateB,  &&CompareI,  &&CompareD,  &&CompareR,  &&OperateB,     &&Call0,      &&Call1,
            &&Call2,    &&Interpret, &&End};
        static_assert(sizeof(handlers) / sizeof(handlers[0]) == opEnd + 1, "a handler for every operation");
        const TInstr *code = program.Code.data();
        const TInstr *i = code;
// Ends a handler. The position is not compared with the size of the program, so the list must end
// with opEnd.
#define FORMULA_NEXT                                                                               \
    do {                                                                                           \
        ++i;                                                                                       \
        goto *handlers[i->Op];                                                                     \
    } while (0)
#define FORMULA_GO(target)                                                                         \
    do {                                                                                           \
        i = code + (target);                                                                       \
        goto *handlers[i->Op];                                                                     \
    } while (0)
        goto *handlers[i->Op];
    Enter:
        // Polled at each script start that the run reaches, as a plain flag with relaxed order.
        // When notifications are queued, the outer slots are reset first, since the delivered code
        // may look at them.
        if (p.FNotifyPending.load(std::memory_order_relaxed)) {
            for (int32_t slot : program.Enclosing[i->Term])
                Slot(base, copy, slot, vtByte, 0);
            {
                TDepth depth(i->Depth);
                p.DeliverNotifications();
            }
            // A notification may have changed the parser. The pointers in the following
            // instructions could then be stale, so the run is given up here.
            if (p.Generation() != generation)
                throw TRestart{};
        }
        // The flag was set by Emit if something inside the script may raise. Otherwise the write
        // is saved, as the store at the script's end replaces the slot anyway.
        if (i->Code)
            Slot(base, copy, i->Target, vtByte, 0);
        FORMULA_NEXT;
    StoreD:
        Slot(base, copy, i->Target, vtDouble, Bits(*D(i->A)));
        FORMULA_NEXT;
    // Writes the register as well as the slot, because an enclosing script may use the sum as an
    // operand.
    AddStoreD: {
        const double r = *D(i->A) + *D(i->B);
        *DD(i) = r;
        Slot(base, copy, i->Target, vtDouble, Bits(r));
        FORMULA_NEXT;
    }
    SubtractStoreD: {
        const double r = *D(i->A) - *D(i->B);
        *DD(i) = r;
        Slot(base, copy, i->Target, vtDouble, Bits(r));
        FORMULA_NEXT;
    }
    StoreI:
        Slot(base, copy, i->Target, i->Type, IntegerData(i->Type, *I(i->A)));
        FORMULA_NEXT;
    StoreB: {
        uint64_t w[2];
        std::memcpy(w, i->A, 16);
        Slot(base, copy, i->Target, w[0], w[1]);
        FORMULA_NEXT;
    }
    Jump:
        FORMULA_GO(i->Target);
    // Just the low byte of the rounded number decides: 256.0 has a low byte of 0 and is false,
    // 257.0 is true. The integer and boxed forms below apply the same mask.
    JumpFalseD:
        if ((RoundToInt64(*D(i->A)) & 0xFF) == 0)
            FORMULA_GO(i->Target);
        FORMULA_NEXT;
    JumpFalseI:
        if ((*I(i->A) & 0xFF) == 0)
            FORMULA_GO(i->Target);
        FORMULA_NEXT;
    JumpFalseB:
        if ((ConvertValue(*V(i->A), vtInteger).Unsigned32 & 0xFFu) == 0)
            FORMULA_GO(i->Target);
        FORMULA_NEXT;
    MoveD:
        *DD(i) = *D(i->A);
        FORMULA_NEXT;
    MoveI:
        *ID(i) = *I(i->A);
        FORMULA_NEXT;
    MoveB:
        std::memcpy(i->Dst, i->A, 16);
        FORMULA_NEXT;
    BoxD:
        Put(i->Dst, vtDouble, Bits(*D(i->A)));
        FORMULA_NEXT;
    BoxI:
        Put(i->Dst, i->Type, IntegerData(i->Type, *I(i->A)));
        FORMULA_NEXT;
    DoubleOfI:
        *DD(i) = static_cast<double>(*I(i->A));
        FORMULA_NEXT;
    LoadB:
        std::memcpy(i->Dst, i->A, 16);
        FORMULA_NEXT;
    // ReadLiveValue deals with the width of the host's variable; the register receives the number
    // as an int64_t.
    LoadLiveI:
        *ID(i) = IntegerOf(ReadLiveValue(*static_cast<const TLiveValue *>(i->A)));
        FORMULA_NEXT;
    LoadLiveB:
        *VD(i) = ReadLiveValue(*static_cast<const TLiveValue *>(i->A));
        FORMULA_NEXT;
    AddD:
        *DD(i) = *D(i->A) + *D(i->B);
        FORMULA_NEXT;
    SubtractD:
        *DD(i) = *D(i->A) - *D(i->B);
        FORMULA_NEXT;
    MultiplyD:
        *DD(i) = *D(i->A) * *D(i->B);
        FORMULA_NEXT;
    // Under IEEE 754 a zero divisor gives an infinity or a NaN and raises nothing, so Emit does
    // not count this opcode among those that may raise.
    DivideD:
        *DD(i) = *D(i->A) / *D(i->B);
        FORMULA_NEXT;
    AddI:
        *ID(i) = NormalizeInteger(i->Type, U(i->A) + U(i->B));
        FORMULA_NEXT;
    SubtractI:
        *ID(i) = NormalizeInteger(i->Type, U(i->A) - U(i->B));
        FORMULA_NEXT;
    MultiplyI:
        *ID(i) = NormalizeInteger(i->Type, U(i->A) * U(i->B));
        FORMULA_NEXT;
    // Division of integers is real division: 7 / 2 gives 3.5.
    DivideI:
        *DD(i) = static_cast<double>(*I(i->A)) / static_cast<double>(*I(i->B));
        FORMULA_NEXT;
    BitwiseI: {
        const uint64_t a = U(i->A), b = U(i->B);
        *ID(i) = NormalizeInteger(i->Type, i->Code == 0 ? a & b : i->Code == 1 ? a | b : a ^ b);
        FORMULA_NEXT;
    }
    NegateD:
        *DD(i) = -*D(i->A);
        FORMULA_NEXT;
    // Goes through a whole value so that the widening is NegateValue's own: 200 as vtByte comes
    // back as -200 and not as an 8-bit remainder.
    NegateI:
        *ID(i) = IntegerOf(NegateValue(MakeIntegerValue(i->Type, *I(i->A))));
        FORMULA_NEXT;
    NegateB:
        *VD(i) = NegateValue(*V(i->A));
        FORMULA_NEXT;
    // Both operands are exact, so no epsilon is involved. The result is the parser's own number
    // for true or false, not a fixed 1 or 0.
    CompareI: {
        const int64_t a = *I(i->A), b = *I(i->B);
        bool r;
        switch (i->Code) {
        case 0: r = a == b; break;
        case 1: r = a != b; break;
        case 2: r = a > b; break;
        case 3: r = a < b; break;
        case 4: r = a >= b; break;
        default: r = a <= b; break;
        }
        *ID(i) = r ? p.FTrueValue : p.FFalseValue;
        FORMULA_NEXT;
    }
    CompareD: {
        const double a = *D(i->A), b = *D(i->B);
        // Numbers clearly further apart than the tolerance are not the same; the rest is decided
        // by the library's own comparison.
        const double eps = static_cast<double>(GetEpsilon());
        const double fa = std::fabs(a), fb = std::fabs(b);
        const double least = fa < fb ? fa : fb;
        // The bound is set slightly too wide on purpose, so that near cases go to the library's
        // comparison. With an epsilon it is that value plus a rounding margin; without one it
        // scales with the smaller magnitude, at least 1: for 1000 and 1000.5 it is 4e-13, and the
        // distance of 0.5 settles the matter here.
        const double bound = eps != 0 ? eps * (1 + 1e-15) : (least > 1 ? least : 1.0) * 4e-16;
        bool r;
        // A NaN operand makes this test false, so it too is decided by CompareReals.
        if (std::fabs(a - b) > bound) {
            switch (i->Code) {
            case 0: r = false; break;
            case 1: r = true; break;
            // Beyond the tolerance equality is ruled out, so > and >= give the same answer, as do
            // < and <= in the default case.
            case 2:
            case 4: r = a > b; break;
            default: r = a < b; break;
            }
        } else {
            r = CompareReals(i->Code, a, b);
        }
        *ID(i) = r ? p.FTrueValue : p.FFalseValue;
        FORMULA_NEXT;
    }
    CompareR: {
        // Where long double has a 64-bit mantissa, as on x86, it holds a 64-bit integer exactly,
        // which binary64 does not beyond 2^53.
        const long double a = (i->Code & 8) ? static_cast<long double>(*I(i->A)) : *D(i->A);
        const long double b = (i->Code & 16) ? static_cast<long double>(*I(i->B)) : *D(i->B);
        *ID(i) = CompareReals(i->Code & 7, a, b) ? p.FTrueValue : p.FFalseValue;
        FORMULA_NEXT;
    }
    OperateB:
        *VD(i) = OperateValues(*V(i->A), *V(i->B), i->Code);
        FORMULA_NEXT;
    // No generation check follows in the three call handlers: UseOf lets through just listed
    // built-ins and methods registered as free of effects on the parser.
    Call0: {
        const TFunctionMethod &m = i->Function->Method;
        *VD(i) = m.Code.AMethod(m.Data, i->Function, i->TypeEntry);
        FORMULA_NEXT;
    }
    Call1: {
        const TFunctionMethod &m = i->Function->Method;
        *VD(i) = m.Code.BMethod(m.Data, i->Function, i->TypeEntry, *V(i->A));
        FORMULA_NEXT;
    }
    Call2: {
        const TFunctionMethod &m = i->Function->Method;
        *VD(i) = m.Code.CMethod(m.Data, i->Function, i->TypeEntry, *V(i->A), *V(i->B));
        FORMULA_NEXT;
    }
    Interpret: {
        {
            // Result slots the interpreter writes inside the item are copied as well, also when
            // it throws. The block ends before the jump: no computed goto leaves a scope whose
            // variables have destructors.
            struct TSync
            {
                uint8_t *to;
                const uint8_t *from;
                int32_t count;
                ~TSync() { std::memcpy(to, from, count); }
            } sync{copy + i->Target, base + i->Target, i->End - i->Target};
            TValue result;
            {
                TDepth depth(i->Depth);
                // CallFunction moves the position it is given, so it gets a local copy and the
                // instruction stays usable for the next run.
                int32_t position = i->Target;
                p.CallFunction(base, position, base + i->Term, result, false, *V(i->A));
            }
            *VD(i) = result;
            // The interpreted item runs the interpreter itself, which may leave a new generation
            // behind. The result is dropped then, and Execute starts the script over.
            if (p.Generation() != generation)
                throw TRestart{};
        }
        FORMULA_NEXT;
    }
    End:
        return;
#undef FORMULA_NEXT
#undef FORMULA_GO
    }

private:
    // The comparison operators' rule for reals (TMethod::Compare).
    static bool CompareReals(int kind, long double a, long double b)
    {
        // The numbering is that of the table in TCompiler::UseOf; CompareD and CompareR both end
        // up here.
        switch (kind) {
        case 0: return EpsilonSameValue(a, b, 0);
        case 1: return !EpsilonSameValue(a, b, 0);
        case 2: return EpsilonGreater(a, b, 0);
        case 3: return EpsilonLess(a, b, 0);
        case 4: return EpsilonGreaterOrEqual(a, b, 0);
        default: return EpsilonLessOrEqual(a, b, 0);
        }
    }

    // Typed views of an instruction's operands and destination. U reads the integer as unsigned,
    // so that adding, subtracting and multiplying wrap around instead of overflowing a signed
    // type.
    static const double *D(const void *x) { return static_cast<const double *>(x); }
    static const int64_t *I(const void *x) { return static_cast<const int64_t *>(x); }
    static uint64_t U(const void *x) { return static_cast<uint64_t>(*static_cast<const int64_t *>(x)); }
    static const TValue *V(const void *x) { return static_cast<const TValue *>(x); }
    static double *DD(const TInstr *i) { return static_cast<double *>(i->Dst); }
    static int64_t *ID(const TInstr *i) { return static_cast<int64_t *>(i->Dst); }
    static TValue *VD(const TInstr *i) { return static_cast<TValue *>(i->Dst); }

    static uint64_t Bits(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        return b;
    }

    // The data area of an integer of the given type (MakeIntegerValue).
    static uint64_t IntegerData(TValueType type, int64_t v)
    {
        // Bytes above the width of the type are zero: -1 as vtShortint is stored as 0xFF, not as
        // eight bytes of 0xFF. That keeps the stored bytes the same as those of a value built by
        // MakeIntegerValue.
        switch (type) {
        case vtByte:
        case vtShortint: return static_cast<uint8_t>(v);
        case vtWord:
        case vtSmallint: return static_cast<uint16_t>(v);
        case vtLongword:
        case vtInteger: return static_cast<uint32_t>(v);
        default: return static_cast<uint64_t>(v);
        }
    }

    // A value written as its two 8-byte halves (no 16-byte temporary to wait for).
    static void Put(void *to, uint64_t typeWord, uint64_t data)
    {
        // The type is written as a full 8-byte word, so the bytes next to it are defined as well
        // and do not keep remains of an earlier value.
        std::memcpy(to, &typeWord, 8);
        std::memcpy(static_cast<uint8_t *>(to) + 8, &data, 8);
    }

    static void Slot(uint8_t *base, uint8_t *copy, int32_t offset, uint64_t typeWord, uint64_t data)
    {
        // Script and cached copy are written together. If the copy missed a result, the memcmp in
        // Execute would take the program's own output for an edited script and discard the
        // program.
        Put(base + offset, typeWord, data);
        Put(copy + offset, typeWord, data);
    }
};

// ---------------------------------------------------------------------------------------------
// Per-thread program cache

namespace {

// The number of places a script can occupy in the cache, and so the longest search in Lookup.
constexpr int32_t kWays = 8;
// Common to the threads. A thread notices a new size at its next lookup and rebuilds its own
// tables then.
std::atomic<int32_t> gCacheSize{512};

struct TEntry
{
    uint64_t Generation = 0;
    // The value of Clock at the last use; the entry with the lowest stamp in a full set is
    // replaced.
    uint64_t Stamp = 0;
    int32_t Count = 0;
    // Remembers a failed compilation, so that an unchanged script is not tried again on each run.
    bool Refused = false;
    std::vector<uint8_t> Copy; // the script's bytes as this thread last left them
    std::unique_ptr<TProgram> Program;
};

// What an entry is for; kept apart so that a set's keys share two cache lines.
struct TKey
{
    // The address alone does not identify a script, as memory can be reused; Execute also compares
    // the bytes.
    const uint8_t *Script = nullptr;
    uint64_t Parser = 0;
};

struct TThreadState
{
    int32_t Size = 0;
    uint32_t SetMask = 0;
    std::vector<TKey> Keys;
    std::vector<TEntry> Entries;
    uint64_t Clock = 0;
    int64_t Last = -1;
    TFastPathStatistics Statistics;

    TEntry &Find(uint64_t parser, const uint8_t *script)
    {
        // A caller that runs the same script in a loop is served here without hashing. The size is
        // tested too, because a new cache size has to reach Lookup even if the key still matches.
        if (Last >= 0 && Keys[Last].Script == script && Keys[Last].Parser == parser &&
            Size == gCacheSize.load(std::memory_order_relaxed))
            return Entries[Last];
        Last = Lookup(parser, script);
        return Entries[Last];
    }

    int64_t Lookup(uint64_t parser, const uint8_t *script)
    {
        const int32_t wanted = gCacheSize.load(std::memory_order_relaxed);
        // A change of size drops the thread's programs. The number of sets is the next power of
        // two, so that a mask can select one: 512 entries give 64 sets and mask 63, while 100 are
        // rounded up to 16 sets, or 128 entries.
        if (wanted != Size) {
            uint32_t sets = 1;
            while (static_cast<int64_t>(sets) * kWays < wanted)
                sets <<= 1;
            Size = wanted;
            SetMask = sets - 1;
            Keys.assign(static_cast<size_t>(sets) * kWays, TKey());
            Entries.clear();
            Entries.resize(static_cast<size_t>(sets) * kWays);
        }
        // The low four bits of the address are dropped because they seldom differ between
        // allocations. After the multiplications the upper half is the better mixed one, so the
        // set is taken from there.
        uint64_t h = (reinterpret_cast<uintptr_t>(script) >> 4) ^ (parser * 0x9E3779B97F4A7C15ull);
        h *= 0xFF51AFD7ED558CCDull;
        const int64_t first = static_cast<int64_t>((h >> 32) & SetMask) * kWays;
        for (int64_t w = first; w < first + kWays; ++w)
            if (Keys[w].Script == script && Keys[w].Parser == parser)
                return w;
        // Unused entries have stamp 0 and are therefore taken before entries that have run.
        int64_t victim = first;
        for (int64_t w = first + 1; w < first + kWays; ++w)
            if (Entries[w].Stamp < Entries[victim].Stamp)
                victim = w;
        Keys[victim] = {script, parser};
        // With the copy emptied, the size test in Execute fails, and that branch then resets the
        // generation, the count and the refusal. They need no reset here.
        Entries[victim].Copy.clear();
        Entries[victim].Program.reset();
        return victim;
    }
};

TThreadState &ThreadState()
{
    // Built on the thread's first use and destroyed with the thread, along with its programs.
    thread_local TThreadState state;
    return state;
}

// The state of this thread, reached without the guard of a thread-local object.
thread_local constinit TThreadState *tState = nullptr;

inline TThreadState &State()
{
    if (!tState)
        tState = &ThreadState();
    return *tState;
}

} // namespace

// Returns false if nothing was run, and the caller then has to evaluate the script itself. After
// true the result is in the script's slot, whether a program or the interpreter produced it.
// Errors raised by the evaluation pass through to the caller.
bool TFastPath::Execute(TParser &Parser, uint8_t *AScript)
{
    // Takes outermost calls alone: programs are compiled with depths counted from 0, and a script
    // started inside another evaluation would not match them.
    if (EvaluationDepth() != 0 || !(Parser.FExecuteOptions & eoSubsequent))
        return false;
    // The class's answer is kept with its type, which changes while the object is being built.
    const std::type_info *type = &typeid(Parser);
    if (Parser.FFastPathClass.load(std::memory_order_relaxed) != type) {
        if (!Parser.FastPathAllowed())
            return false;
        Parser.FFastPathClass.store(type, std::memory_order_relaxed);
    }
    const int32_t size = ScriptSizeOf(AScript);
    if (size < ScriptHeaderSize)
        return false;
    // Must come before the generation is read, since delivering may change it; otherwise the
    // lookup below would work with an outdated number.
    if (Parser.FNotifyPending.load(std::memory_order_relaxed))
        Parser.DeliverNotifications();
    const uint64_t generation = Parser.Generation();
    TThreadState &state = State();
    TEntry &e = state.Find(Parser.FIdentity, AScript);
    e.Stamp = ++state.Clock;
    // The sizes are compared first, so memcmp stays within both buffers. The generation has to
    // match too, because equal bytes may refer to entries that have changed since.
    const bool same = e.Generation == generation && static_cast<int32_t>(e.Copy.size()) == size &&
                      std::memcmp(e.Copy.data(), AScript, size) == 0;
    // A changed script or parser starts from scratch: new copy, no runs counted, and a fresh
    // chance after an earlier refusal.
    if (!same) {
        e.Generation = generation;
        e.Copy.assign(AScript, AScript + size);
        e.Count = 0;
        e.Refused = false;
        e.Program.reset();
    }
    // Compiling costs more than a single interpreted run, so it waits until the same bytes have
    // come back CompileAfter times. A refused entry is not counted any further.
    if (!e.Program && !e.Refused && ++e.Count >= CompileAfter) {
        e.Program = TCompiler(Parser, AScript, size).Compile();
        if (e.Program) {
            ++state.Statistics.Compiled;
        } else {
            e.Refused = true;
            ++state.Statistics.Refused;
        }
    }
    // Brings the copy up to date after an interpreted run. It is done in the destructor so that it
    // also happens when ExecuteValue throws, after which some slots may already have changed.
    struct TSync
    {
        TEntry &e;
        const uint8_t *script;
        ~TSync() { std::memcpy(e.Copy.data(), script, e.Copy.size()); }
    };
    if (e.Program) {
        try {
            TRunner::Run(*e.Program, Parser, AScript, e.Copy.data(), generation);
            ++state.Statistics.Runs;
            return true;
        } catch (const TRestart &) {
            // The catch ends here and the script is run again from its beginning below. At the
            // next call the new generation makes the entry start over.
            ++state.Statistics.Restarts;
        }
    }
    TSync sync{e, AScript};
    Parser.ExecuteValue(AScript);
    return true;
}

TFastPathStatistics TFastPath::Statistics()
{
    // Counts of the calling thread; programs run on other threads are not included.
    return State().Statistics;
}

void TFastPath::SetCacheSize(int32_t Entries)
{
    // Values below 1 are raised to 1, which still gives one full set of 8 entries.
    gCacheSize.store(Entries < 1 ? 1 : Entries, std::memory_order_relaxed);
}

int32_t TFastPath::CacheSize()
{
    return gCacheSize.load(std::memory_order_relaxed);
}

// Promises that the method has no effect on its parser, which Run depends on by not checking the
// generation after a call. Register before the scripts run: an entry that was refused stays so
// until its bytes or the generation change or it is replaced in the cache.
void TFastPath::RegisterPureMethod(TParameterlessMethod Code)
{
    std::lock_guard<std::mutex> lock(gPureLock);
    gPure.insert(reinterpret_cast<const void *>(Code));
}

void TFastPath::RegisterPureMethod(TSingleParameterMethod Code)
{
    std::lock_guard<std::mutex> lock(gPureLock);
    gPure.insert(reinterpret_cast<const void *>(Code));
}

void TFastPath::RegisterPureMethod(TDoubleParameterMethod Code)
{
    std::lock_guard<std::mutex> lock(gPureLock);
    gPure.insert(reinterpret_cast<const void *>(Code));
}

// Methods with a parameter list are still called through the interpreter from within a program;
// the registration is what lets Call and Safe accept them there.
void TFastPath::RegisterPureMethod(TParameterArrayMethod Code)
{
    std::lock_guard<std::mutex> lock(gPureLock);
    gPure.insert(reinterpret_cast<const void *>(Code));
}

} // namespace formula
