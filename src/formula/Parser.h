#pragma once
// The parser component: function and type tables with their operations, notifications and
// messages (TCustomParser); the compiler, evaluator, optimizer and printer of scripts with the
// core built-in names (TParser); the validator of names and formula texts.
#include "formula/NotifyManager.h"
#include "formula/ParseMethod.h"
#include "formula/ParseTypes.h"
#include "formula/ParseUtils.h"
#include "formula/TextList.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace formula {

class TCustomEventManager;
class TEventManager;
class TParseCache;
class TParseManager;

FORMULA_ERROR_CLASS(EValidatorError, Exception)

enum TReserveType : uint8_t { rtName, rtText };

class TValidator
{
public:
    virtual ~TValidator() = default;
    // Raises EValidatorError for a reserved character (rtText: outside quoted texts) or, for a
    // name, a leading digit.
    virtual void Check(const QString &AText, TReserveType AType) const;
    const QString &Reserved(TReserveType AType) const;

private:
    friend TValidator &Validator();
    TValidator();
    QString fReserved[2];
};

// The global validator; its name set holds the locale's decimal separator of the first use.
TValidator &Validator();

using TFunctionEvent = std::function<bool(const TFunction *AFunction, const TType *AType, TValue &Value,
                                          const TValue &LValue, const TValue &RValue,
                                          const TParameterArray &ParameterArray)>;

enum TRetrieveMode : uint8_t { rmNone, rmUserDeclared, rmFull };
enum TExecuteOption : uint8_t { eoSubsequent = 1 };
using TExecuteOptions = uint8_t;
enum TExceptionType : uint8_t { etZeroDivide = 1 };
using TExceptionTypes = uint8_t;
enum TCacheType : uint8_t { ctScript, ctParameter, ctSubscript, ctSubparameter };

// Messages of the parser's message entry point.
enum : uint32_t { pmNotify = 1024, pmAddFunction = 1025, pmRegisterVariable = 1026 };

// The four compile caches of a parser.
class TCache : public TComponent
{
public:
    explicit TCache(QObject *AOwner = nullptr);
    TParseCache *Script() const { return FCacheArray[ctScript]; }
    TParseCache *Parameter() const { return FCacheArray[ctParameter]; }
    TParseCache *Subscript() const { return FCacheArray[ctSubscript]; }
    TParseCache *Subparameter() const { return FCacheArray[ctSubparameter]; }
    void SetCacheType(TListType Value);
    // Smart caching of all eight caches (on only once the parser is whole).
    void SetSmartCache(bool Value);
    void Clear();
    TParseCache *GetCache(TCacheType CacheType) const { return FCacheArray[CacheType]; }

private:
    TParseCache *FCacheArray[4];
};

class TCustomParser : public TComponent, public TValueReadings<TCustomParser>
{
public:
    explicit TCustomParser(QObject *AOwner = nullptr);
    ~TCustomParser() override;

    // ---- tables
    virtual bool RegisterVariable(const QString &AName, PValue Value, bool Optimizable, bool Whole,
                                  TValueType ReturnType);
    virtual bool RegisterConstant(const QString &AName, const TValue &Value);
    virtual bool AddConstant(const QString &AName, const TValue &Value);
    bool AddConstant(const QString &AName, int64_t Value);
    bool AddConstant(const QString &AName, double Value);
    bool AddConstant(const QString &AName, bool Value);
    virtual bool AddFunction(const TFunction &AFunction);
    bool AddFunction(const QString &AName, int32_t &Handle, TFunctionKind Kind, const TFunctionMethod &Method,
                     bool Optimizable, bool Whole, TValueType ReturnType);
    virtual bool AddVariable(const QString &AName, TValue &Variable, bool Optimizable, bool Whole,
                             TValueType ReturnType);
    virtual bool AddVariable(const QString &AName, const TLiveValue &Variable, bool Optimizable, bool Whole,
                             TValueType ReturnType);
    bool AddVariable(const QString &AName, TValue &Variable);
    bool AddVariable(const QString &AName, const TLiveValue &Variable);
    bool AddVariable(const QString &AName, uint8_t &Variable);
    bool AddVariable(const QString &AName, int8_t &Variable);
    bool AddVariable(const QString &AName, uint16_t &Variable);
    bool AddVariable(const QString &AName, int16_t &Variable);
    bool AddVariable(const QString &AName, uint32_t &Variable);
    bool AddVariable(const QString &AName, int32_t &Variable);
    bool AddVariable(const QString &AName, int64_t &Variable);
    bool AddVariable(const QString &AName, float &Variable);
    bool AddVariable(const QString &AName, double &Variable);
    bool AddVariable(const QString &AName, bool &Variable);
    virtual bool DeleteConstant(const QString &AName);
    virtual bool DeleteFunction(int32_t Handle);
    virtual bool DeleteVariable(const TValue &Variable);
    PValue FindConstant(const QString &AName) const;
    bool FindConstant(const QString &AName, PValue &Value) const;
    TFunction *FindFunction(const QString &AName) const;
    bool FindFunction(int32_t Handle, TFunction *&AFunction) const;
    virtual bool AddType(const TType &AType);
    bool AddType(const QString &AName, int32_t &Handle, TValueType ValueType);
    virtual bool DeleteType(int32_t Handle);
    TType *FindType(const QString &AName) const;
    bool FindType(int32_t Handle, TType *&AType) const;
    TFunction *GetFunctionByHandle(int32_t Handle) const
    {
        return Handle >= 0 && Handle < static_cast<int32_t>(FFData->FArray.size()) ? FFData->FArray[Handle].get()
                                                                                  : nullptr;
    }
    TFunction *GetFunctionByVariable(const TValue *Variable) const;
    // The current index of an entry of the table; -1 for none.
    int32_t IndexOfFunction(const TFunction *AFunction) const;
    TType *GetTypeByHandle(int32_t Handle) const
    {
        return Handle >= 0 && Handle < static_cast<int32_t>(FTData->TArray.size()) ? &FTData->TArray[Handle] : nullptr;
    }
    virtual void Prepare();

    // ---- notifications, events and messages
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int32_t UpdateCount() const { return FUpdateCount.load(); }
    virtual bool NotifyAllowed(TNotifyType NotifyType) const;
    virtual void Notify(TNotifyType NotifyType, QObject *Component);
    virtual void DeliverNotifications();
    // Installs Event as BeforeFunction and returns the previous one.
    virtual TFunctionEvent Connect(const TFunctionEvent &Event, TNotifyControl *Control);
    // The message entry point; other threads reach it through SendParserMessage.
    virtual intptr_t ParserWindowProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
    // Runs ParserWindowProc on the parser's own thread and returns its result.
    intptr_t SendParserMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
    // Queues a notification for delivery at the next Execute or Prepare (any thread).
    void PostNotify(TNotifyType NotifyType, QObject *Component);

    // ---- compiling and running (TParser)
    virtual void StringToScript(const QString &Text, TByteDynArray &AScript) = 0;
    virtual void Optimize(const TByteDynArray &Source, TByteDynArray &Target) = 0;
    virtual void Optimize(TByteDynArray &AScript) = 0;
    virtual QString ScriptToString(const uint8_t *AScript, const QString &Delimiter, const TBracket &ABracket,
                                   TRetrieveMode TypeMode) = 0;
    QString ScriptToString(const uint8_t *AScript, TRetrieveMode TypeMode = rmUserDeclared);
    QString ScriptToString(const uint8_t *AScript, const QString &Delimiter, TRetrieveMode TypeMode);
    virtual TValue *Execute(uint8_t *AScript) = 0;
    TValue *Execute(TByteDynArray &AScript) { return Execute(AScript.data()); }
    virtual void CollectParameters(uint8_t *Base, int32_t &Position, TParameterArray &Parameters, bool Skip,
                                   bool ByReference) = 0;
    virtual void CallFunction(uint8_t *Base, int32_t &Position, const uint8_t *Term, TValue &Result, bool Skip,
                              const TValue &LValue) = 0;
    virtual bool DefaultFunction(const TFunction *AFunction, const TType *AType, TValue &Value, const TValue &LValue,
                                 const TValue &RValue, const TParameterArray &ParameterArray);
    // True when Event is assigned and its handler answered the call.
    virtual bool FireFunctionEvent(const TFunction *AFunction, const TType *AType, TValue &Value, const TValue &LValue,
                                   const TValue &RValue, const TParameterArray &ParameterArray,
                                   const TFunctionEvent &Event);

    TValue AsValue(const QString &Text);
    QString AsString(const QString &Text);

    // ---- properties
    int32_t FalseValue() const { return FFalseValue; }
    void SetFalseValue(int32_t Value)
    {
        FFalseValue = Value;
        TablesChanged();
    }
    int32_t TrueValue() const { return FTrueValue; }
    void SetTrueValue(int32_t Value)
    {
        FTrueValue = Value;
        TablesChanged();
    }
    TValueType DefaultValueType() const { return FDefaultValueType; }
    void SetDefaultValueType(TValueType Value);
    TExecuteOptions ExecuteOptions() const { return FExecuteOptions; }
    void SetExecuteOptions(TExecuteOptions Value)
    {
        FExecuteOptions = Value;
        TablesChanged();
    }
    bool Cached() const { return FCached; }
    void SetCached(bool Value) { FCached = Value; }
    TCache *Cache() const { return FCache; }
    const TFunctionEvent &OnFunction() const { return FOnFunction; }
    void SetOnFunction(const TFunctionEvent &Value)
    {
        FOnFunction = Value;
        TablesChanged();
    }
    const TFunctionEvent &BeforeFunction() const { return FBeforeFunction; }
    void SetBeforeFunction(const TFunctionEvent &Value)
    {
        FBeforeFunction = Value;
        TablesChanged();
    }
    TNotifyControl *NotifyControl() const { return FNotifyControl.data(); }
    void SetNotifyControl(TNotifyControl *Value) { FNotifyControl = Value; }
    TFunctionData *FData() const { return FFData.get(); }
    TTypeData *TData() const { return FTData.get(); }
    int32_t DefaultTypeHandle() const { return FDefaultTypeHandle; }
    const TBracket &Bracket() const { return FBracket; }
    void SetBracket(const TBracket &Value);
    const TBracket &ParameterBracket() const { return FParameterBracket; }
    void SetParameterBracket(const TBracket &Value);
    TMethod *Method() const { return FMethod.get(); }
    // The parser's own decimal separator for numbers in formulas and in results.
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(QChar Value);
    // Limits of one loop of "For", "While" and "Repeat": passes and milliseconds (0: none).
    int64_t LoopLimit() const { return FLoopLimit; }
    void SetLoopLimit(int64_t Value) { FLoopLimit = Value; }
    int64_t LoopTimeLimit() const { return FLoopTimeLimit; }
    void SetLoopTimeLimit(int64_t Value) { FLoopTimeLimit = Value; }

    int32_t VoidHandle() const { return FVoidHandle; }
    int32_t NewHandle() const { return FNewHandle; }
    int32_t DeleteHandle() const { return FDeleteHandle; }
    int32_t FindHandle() const { return FFindHandle; }
    int32_t GetHandle() const { return FGetHandle; }
    int32_t SetHandle() const { return FSetHandle; }
    int32_t ScriptHandle() const { return FScriptHandle; }
    int32_t ForHandle() const { return FForHandle; }
    int32_t RepeatHandle() const { return FRepeatHandle; }
    int32_t WhileHandle() const { return FWhileHandle; }
    int32_t StringHandle() const { return FStringHandle; }
    int32_t InternalHandle() const { return FInternalHandle; }

    // A number of its own for every parser, fixed at creation and never given again.
    uint64_t Identity() const { return FIdentity; }
    // Counts the changes of the tables and of the settings evaluation depends on; compiled
    // programs are used only while it stays as it was when they were made.
    uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }

protected:
    void TablesChanged() { FGeneration.fetch_add(1, std::memory_order_acq_rel); }
    // Method records of built-ins: the code of member M run on Object (the parser's TMethod when
    // not given).
    template <auto M> using MethodClass = typename MethodThunk<M>::Class;
    template <auto M> TFunctionMethod Parameterless(MethodClass<M> *Object)
    {
        return MakeParameterlessMethod(&MethodThunk<M>::Call, Object);
    }
    template <auto M> TFunctionMethod Prefix(MethodClass<M> *Object)
    {
        return MakeSingleParameterMethod(&MethodThunk<M>::Call, Object, false, true);
    }
    template <auto M> TFunctionMethod Postfix(MethodClass<M> *Object)
    {
        return MakeSingleParameterMethod(&MethodThunk<M>::Call, Object, true, false);
    }
    template <auto M> TFunctionMethod Infix(MethodClass<M> *Object)
    {
        return MakeDoubleParameterMethod(&MethodThunk<M>::Call, Object);
    }
    template <auto M> TFunctionMethod List(MethodClass<M> *Object, TParameterKind Kind, int32_t Count)
    {
        return MakeArrayMethod(&MethodThunk<M>::Call, Object, Kind, Count);
    }
    template <auto M> TFunctionMethod Parameterless() { return Parameterless<M>(FMethod.get()); }
    template <auto M> TFunctionMethod Prefix() { return Prefix<M>(FMethod.get()); }
    template <auto M> TFunctionMethod Postfix() { return Postfix<M>(FMethod.get()); }
    template <auto M> TFunctionMethod Infix() { return Infix<M>(FMethod.get()); }
    template <auto M> TFunctionMethod List(TParameterKind Kind, int32_t Count)
    {
        return List<M>(FMethod.get(), Kind, Count);
    }
    void Register(const QString &Name, int32_t &Handle, const TFunctionMethod &Method, bool Optimizable, bool Whole,
                  TValueType ReturnType);
    void PrepareTables();
    void ClearCaches();
    // Adds a function entry, its name checked when asked (AddFunction).
    bool AddEntry(const TFunction &AFunction, bool CheckName);
    int32_t FunctionCount() const { return static_cast<int32_t>(FFData->FArray.size()); }

    // Fields in the order the component declares them.
    int32_t FWhileHandle = -1;
    TFunctionEvent FOnFunction;
    int32_t FRepeatHandle = -1;
    std::atomic<int32_t> FUpdateCount{0};
    TFunctionEvent FBeforeFunction;
    std::unique_ptr<TMethod> FMethod;
    int32_t FGetHandle = -1;
    int32_t FDeleteHandle = -1;
    int32_t FInternalHandle = -1;
    TCache *FCache = nullptr;
    std::unique_ptr<TFunctionData> FFData;
    TFlexibleList *FConstantlist = nullptr;
    int32_t FStringHandle = -1;
    int32_t FFindHandle = -1;
    QPointer<TNotifyControl> FNotifyControl;
    int32_t FSetHandle = -1;
    int32_t FForHandle = -1;
    int32_t FDefaultTypeHandle = -1;
    TBracket FParameterBracket = Brackets[1];
    bool FCached = true;
    int32_t FTrueValue = -1;
    int32_t FFalseValue = 0;
    struct TNotify
    {
        TNotifyType NotifyType;
        QPointer<QObject> Component;
    };
    std::vector<TNotify> FNotifyArray;
    std::mutex FNotifyLock;
    std::atomic<bool> FNotifyPending{false};
    TExecuteOptions FExecuteOptions = eoSubsequent;
    int32_t FNewHandle = -1;
    TBracket FBracket = Brackets[0];
    std::unique_ptr<TTypeData> FTData;
    TValueType FDefaultValueType = vtInteger;
    int32_t FVoidHandle = -1;
    int32_t FScriptHandle = -1;
    QChar FDecimalSeparator = u'.';
    int64_t FLoopLimit = 1000000;
    int64_t FLoopTimeLimit = 10000;
    const uint64_t FIdentity;
    std::atomic<uint64_t> FGeneration{0};

    friend class TFastPath;
};

// Evaluates a by-reference parameter now: its value or text with its term's type handle.
TParameter ParameterValue(TCustomParser *Parser, const TParameter &Parameter);
int32_t ParameterAsInteger(TCustomParser *Parser, const TParameter &Parameter);
// The truth of parameter Index; a missing parameter gives Default.
bool BooleanParameter(TCustomParser *Parser, const TParameterArray &ParameterArray, int32_t Index, bool Default);

class TParser : public TCustomParser
{
public:
    explicit TParser(QObject *AOwner = nullptr);
    ~TParser() override;

    void Notify(TNotifyType NotifyType, QObject *Component) override;
    using TCustomParser::Connect;
    // Connects AEventManager below the parser's own event manager; without one, AEventManager is
    // given this parser and becomes its event manager. Nothing for null.
    virtual void Connect(TCustomEventManager *AEventManager);

    // ---- compiling
    void StringToScript(const QString &Text, TByteDynArray &AScript) override;
    void StringToScript(const QString &Text);
    void StringToScript();

    // ---- running
    TValue *Execute(uint8_t *AScript) override;
    TValue *Execute();
    using TCustomParser::Execute;
    void CollectParameters(uint8_t *Base, int32_t &Position, TParameterArray &Parameters, bool Skip,
                           bool ByReference) override;
    void CallFunction(uint8_t *Base, int32_t &Position, const uint8_t *Term, TValue &Result, bool Skip,
                      const TValue &LValue) override;

    // ---- optimizing and printing
    void Optimize(const TByteDynArray &Source, TByteDynArray &Target) override;
    void Optimize(TByteDynArray &AScript) override;
    void Optimize();
    QString ScriptToString(const uint8_t *AScript, const QString &Delimiter, const TBracket &ABracket,
                           TRetrieveMode TypeMode) override;
    using TCustomParser::ScriptToString;
    QString ScriptToString(TRetrieveMode TypeMode = rmUserDeclared);

    // ---- properties
    TExceptionTypes ExceptionTypes() const { return FExceptionTypes; }
    void SetExceptionTypes(TExceptionTypes Value) { FExceptionTypes = Value; }
    // The parser's own event manager ("EventManager") and parse manager ("ParseManager", used by
    // "Parse"); both owned.
    TCustomEventManager *EventManager() const { return FEventManager; }
    TParseManager *ParseManager() const { return FParseManager; }
    TByteDynArray &Script() { return FScript; }
    const QString &Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }
    // Compiled evaluation of scripts executed again and again (on by default).
    bool FastPath() const { return FFastPath; }
    void SetFastPath(bool Value) { FFastPath = Value; }

    int32_t MultiplyHandle() const { return FMultiplyHandle; }
    int32_t DivideHandle() const { return FDivideHandle; }
    int32_t SuccHandle() const { return FSuccHandle; }
    int32_t PredHandle() const { return FPredHandle; }
    int32_t NotHandle() const { return FNotHandle; }
    int32_t AndHandle() const { return FAndHandle; }
    int32_t OrHandle() const { return FOrHandle; }
    int32_t XorHandle() const { return FXorHandle; }
    int32_t ShlHandle() const { return FShlHandle; }
    int32_t ShrHandle() const { return FShrHandle; }
    int32_t SameValueHandle() const { return FSameValueHandle; }
    int32_t IsZeroHandle() const { return FIsZeroHandle; }
    int32_t IfHandle() const { return FIfHandle; }
    int32_t IfThenHandle() const { return FIfThenHandle; }
    int32_t EnsureRangeHandle() const { return FEnsureRangeHandle; }
    int32_t StrToIntHandle() const { return FStrToIntHandle; }
    int32_t StrToIntDefHandle() const { return FStrToIntDefHandle; }
    int32_t StrToFloatHandle() const { return FStrToFloatHandle; }
    int32_t StrToFloatDefHandle() const { return FStrToFloatDefHandle; }
    int32_t ParseHandle() const { return FParseHandle; }
    int32_t TrueHandle() const { return FTrueHandle; }
    int32_t FalseHandle() const { return FFalseHandle; }
    int32_t EqualHandle() const { return FEqualHandle; }
    int32_t NotEqualHandle() const { return FNotEqualHandle; }
    int32_t GreaterThanHandle() const { return FGreaterThanHandle; }
    int32_t LessThanHandle() const { return FLessThanHandle; }
    int32_t GreaterThanOrEqualHandle() const { return FGreaterThanOrEqualHandle; }
    int32_t LessThanOrEqualHandle() const { return FLessThanOrEqualHandle; }
    int32_t GetEpsilonHandle() const { return FGetEpsilonHandle; }
    int32_t SetEpsilonHandle() const { return FSetEpsilonHandle; }
    int32_t SetDecimalSeparatorHandle() const { return FSetDecimalSeparatorHandle; }
    int32_t ShortintHandle() const { return FShortintHandle; }
    int32_t ByteHandle() const { return FByteHandle; }
    int32_t SmallintHandle() const { return FSmallintHandle; }
    int32_t WordHandle() const { return FWordHandle; }
    int32_t IntegerHandle() const { return FIntegerHandle; }
    int32_t LongwordHandle() const { return FLongwordHandle; }
    int32_t Int64Handle() const { return FInt64Handle; }
    int32_t SingleHandle() const { return FSingleHandle; }
    int32_t DoubleHandle() const { return FDoubleHandle; }

protected:
    // Compile state of one term.
    struct TTermState
    {
        int Previous = 0; // 0 start, 1 end, 2 number, 3 function, 4 sub-expression, 5 parameter list
        const TFunction *PreviousFunction = nullptr;
        int32_t NamedType = -1; // the type named at the start of the term, else -1
    };

    // Element kinds of ClassifyElement.
    enum : int { ekNothing = 0, ekNumber = 1, ekFunction = 2, ekText = 3, ekBracket = 4 };

    virtual void CompileText(const QString &Text, TScriptArray &Scripts, TByteDynArray &AScript, int Mode);
    virtual void ExtractBrackets(QString &Text, TScriptArray &Scripts);
    virtual void CompileBracket(QString &Text, TScriptArray &Scripts, int32_t Left, int32_t Right, int Mode);
    virtual int ClassifyElement(const QString &Text, TValue &Value, QString &ElementText, const TFunction *&Entry) const;
    virtual void CheckTermType(const TTermState &State, int Kind, const QString &ElementText, const uint8_t *Referenced,
                               const QString &Expression, const TScriptArray &Scripts);
    virtual void CheckSequence(TTermState &State, int Kind, const TFunction *Entry, const QString &Expression,
                               const TScriptArray &Scripts);
    virtual void DiagnoseBrackets(const QString &Text);
    virtual bool DiagnoseBracket(const QString &Text, const TBracket &Bracket, QString &Inside);
    QString ExpressionText(const QString &Text, const TScriptArray &Scripts);
    void MarkParameterLists(QString &Text);

    virtual void ExecuteItem(uint8_t *Script, int32_t &Position, const uint8_t *Term, TValue &Working);
    // Runs a script (nested ones included) and returns its result.
    TValue ExecuteValue(uint8_t *AScript);
    virtual void CollectValueParameter(uint8_t *Base, int32_t &Position, const uint8_t *Term,
                                       TParameterArray &Parameters, bool Skip);
    virtual void CollectReferenceParameter(uint8_t *Base, int32_t &Position, const uint8_t *Term,
                                           TParameterArray &Parameters, bool Skip);
    virtual void ExecuteSubscripts(uint8_t *Script);
    virtual TByteDynArray OptimizeScript(uint8_t *Source);
    // Decides whether the call at Position (inside the term Term) can be computed now. Position
    // moves past the function item and, for a list function, past its list (whose optimized copy
    // goes to List); for other functions past the operands only when the call folds.
    virtual bool CanFoldCall(uint8_t *Base, int32_t &Position, const uint8_t *Term, bool HasLeft,
                             TByteDynArray &List);
    virtual bool OptimizeParameters(uint8_t *List, TByteDynArray &Target);
    virtual void ScriptText(const uint8_t *AScript, const QString &Delimiter, QString &Text, TRetrieveMode TypeMode,
                            const TBracket &ABracket, bool Parameter);
    const TFunction *ReadFunctionItem(const uint8_t *Item) const;
    // True when this class evaluates exactly as TParser does, so that compiled programs may stand
    // in for its evaluation. A descendant that changes evaluation keeps the answer False; one that
    // does not may answer for its own class.
    virtual bool FastPathAllowed() const;

    TExceptionTypes FExceptionTypes = etZeroDivide;
    TCustomEventManager *FEventManager = nullptr;
    TParseManager *FParseManager = nullptr;
    TByteDynArray FScript;
    QString FText;
    bool FFastPath = true;
    // The dynamic type for which FastPathAllowed answered True.
    std::atomic<const std::type_info *> FFastPathClass{nullptr};

    int32_t FMultiplyHandle = -1, FDivideHandle = -1, FSuccHandle = -1, FPredHandle = -1, FNotHandle = -1;
    int32_t FAndHandle = -1, FOrHandle = -1, FXorHandle = -1, FShlHandle = -1, FShrHandle = -1;
    int32_t FSameValueHandle = -1, FIsZeroHandle = -1, FIfHandle = -1, FIfThenHandle = -1;
    int32_t FEnsureRangeHandle = -1, FStrToIntHandle = -1, FStrToIntDefHandle = -1, FStrToFloatHandle = -1;
    int32_t FStrToFloatDefHandle = -1, FParseHandle = -1, FTrueHandle = -1, FFalseHandle = -1;
    int32_t FEqualHandle = -1, FNotEqualHandle = -1, FGreaterThanHandle = -1, FLessThanHandle = -1;
    int32_t FGreaterThanOrEqualHandle = -1, FLessThanOrEqualHandle = -1, FEpsilonHandle = -1;
    int32_t FGetEpsilonHandle = -1, FSetEpsilonHandle = -1, FSetDecimalSeparatorHandle = -1;
    int32_t FShortintHandle = -1, FByteHandle = -1, FSmallintHandle = -1, FWordHandle = -1;
    int32_t FIntegerHandle = -1, FLongwordHandle = -1, FInt64Handle = -1, FSingleHandle = -1, FDoubleHandle = -1;

private:
    friend struct TCompileContext;
    friend struct TOptimizeContext;
    friend class TFastPath;
};

// The names of the math parser, in their registration order.
enum TMathName : int32_t {
    mnDiv, mnMod, mnDegree, mnFactorial, mnSqr, mnSqrt, mnInt, mnRound, mnRoundTo, mnTrunc, mnAbs, mnFrac, mnLn,
    mnLg, mnLog, mnExp, mnRandom, mnSin, mnArcSin, mnSinh, mnArcSinh, mnCos, mnArcCos, mnCosh, mnArcCosh, mnTan,
    mnArcTan, mnTanh, mnArcTanh, mnCotan, mnArcCotan, mnCotanh, mnArcCotanh, mnSec, mnArcSec, mnSech, mnSrcSech,
    mnCsc, mnArcCsc, mnCsch, mnArcCsch, mnArcTan2, mnHypot, mnRadToDeg, mnRadToGrad, mnRadToCycle, mnDegToRad,
    mnDegToGrad, mnDegToCycle, mnGradToRad, mnGradToDeg, mnGradToCycle, mnCycleToRad, mnCycleToDeg,
    mnCycleToGrad, mnLnXP1, mnLog10, mnLog2, mnIntPower, mnPower, mnLdexp, mnCeil, mnFloor, mnPoly, mnMean,
    mnSum, mnSumInt, mnSumOfSquares, mnMinValue, mnMinIntValue, mnMin, mnMaxValue, mnMaxIntValue, mnMax,
    mnStdDev, mnPopnStdDev, mnVariance, mnPopnVariance, mnTotalVariance, mnNorm, mnRandG, mnRandomRange,
    mnRandomFrom, mnYear, mnMonth, mnDay, mnDayOfWeek, mnHour, mnMinute, mnSecond, mnMSecond, mnTime, mnDate,
    mnGetYear, mnGetMonth, mnGetDay, mnGetDayOfWeek, mnGetHour, mnGetMinute, mnGetSecond, mnGetMSecond,
    mnEncodeTime, mnEncodeDate, mnEncodeDateTime, mnCount
};

// The parser with the mathematical operators and functions and the named constants.
class TMathParser : public TParser
{
public:
    explicit TMathParser(QObject *AOwner = nullptr);
    ~TMathParser() override;

    // The handle of a math name (its current index; -1 once deleted).
    int32_t Handle(TMathName Name) const { return Name >= 0 && Name < mnCount ? FMathHandles[Name] : -1; }
    TMathMethod *MathMethod() const { return FMathMethod.get(); }

protected:
    // Evaluates as TParser does: its scripts may run as compiled programs.
    bool FastPathAllowed() const override;

private:
    int32_t FMathHandles[mnCount];
    std::unique_ptr<TMathMethod> FMathMethod;
};

} // namespace formula
