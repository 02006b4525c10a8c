/*
 * Keeps the tables behind formula evaluation. Functions, variables and types are reached by name
 * or by a handle that is their index in the table, and constants are variables over values the
 * parser owns. The base class registers the script and loop functions, and TParser adds operators,
 * comparisons, conversions and numeric types. Deleting a function or type ends with ntCompile, on
 * which TParser drops its cached scripts. Prepare refreshes the tables first and then delivers
 * queued notifications. AsValue takes a text through StringToScript and Execute, and
 * SendParserMessage runs requests from other threads on the parser's own thread.
 */
#include "formula/Parser.h"

#include "formula/ParseCache.h"
#include "formula/ParseManager.h"

#include <QLocale>
#include <QThread>
#include <typeinfo>

namespace formula {

// ---------------------------------------------------------------------------------------------
// TValidator

TValidator::TValidator()
{
    // The name set takes the decimal separator of the user's locale at the first use.
    const QString separator = QLocale().decimalPoint();
    // The separator decides whether a point is allowed in names: where the locale uses a point,
    // "a.b" is refused; where it uses a comma, which is barred anyway, "a.b" passes.
    fReserved[rtName] = QStringLiteral("{}()[],") + separator + QStringLiteral("\"-+'; ");
    fReserved[rtText] = QStringLiteral("{}");
}

// The static is built once, on the first call, and C++ makes that initialization thread-safe.
// Parsers share the object, so neither a later change of the default locale nor
// SetDecimalSeparator alters the reserved characters.
TValidator &Validator()
{
    static TValidator validator;
    return validator;
}

// A type other than rtText falls back to the stricter name set.
const QString &TValidator::Reserved(TReserveType AType) const
{
    return fReserved[AType == rtText ? rtText : rtName];
}

// Throws at the first offending character and otherwise just returns. As a name, "a b" fails on
// the space at index 1, "2x" gets through the character loop but fails the digit test, and "x2"
// passes both. Empty text passes, so callers test for an empty name themselves.
void TValidator::Check(const QString &AText, TReserveType AType) const
{
    const QString &reserved = Reserved(AType);
    // This scan finds out whether a reserved character occurs at all; if none does, neither the
    // mask nor the second loop is needed.
    bool any = false;
    for (QChar r : reserved)
        any = any || AText.contains(r);
    std::vector<uint8_t> mask;
    if (any && AType == rtText)
        mask = LockMaskIfAny(AText, 1);
    // An empty mask exempts nothing, which is the case for names. For rtText, a character with a
    // nonzero mask entry may be a brace without raising the error.
    for (qsizetype i = 0; any && i < AText.size(); ++i) {
        if (!mask.empty() && mask[i])
            continue;
        if (reserved.contains(AText.at(i)))
            throw EValidatorError(FormatText(QStringLiteral("Text \"%s\" contains reserved character: \"%s\""),
                                             {AText, QString(AText.at(i))}));
    }
    if (AType == rtName && !AText.isEmpty() && AText.at(0) >= u'0' && AText.at(0) <= u'9')
        throw EValidatorError(FormatText(QStringLiteral("\"%s\" cannot start with a number"), {AText}));
}

// ---------------------------------------------------------------------------------------------
// TCache

TCache::TCache(QObject *AOwner) : TComponent(AOwner)
{
    // The two arrays are read by the same index and must stay in step: slots 0 and 1 hold scripts,
    // slots 2 and 3 subscripts. The subscript type is also what switches the hard cache off below.
    static const char *const names[4] = {"ScriptCache", "ParameterCache", "SubscriptCache", "SubparameterCache"};
    static const TScriptType types[4] = {stScript, stScript, stSubscript, stSubscript};
    for (int i = 0; i < 4; ++i) {
        FCacheArray[i] = new TParseCache(this);
        FCacheArray[i]->SetName(QString::fromLatin1(names[i]));
        FCacheArray[i]->SetScriptType(types[i]);
        if (types[i] == stSubscript)
            FCacheArray[i]->HardCache()->SetEnabled(false); // terms keep their numbers
    }
}

void TCache::SetCacheType(TListType Value)
{
    for (TParseCache *c : FCacheArray)
        c->SetCacheType(Value);
}

void TCache::SetSmartCache(bool Value)
{
    for (TParseCache *c : FCacheArray)
        c->SetSmartCache(Value);
}

void TCache::Clear()
{
    for (TParseCache *c : FCacheArray)
        if (c)
            c->Clear();
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: creation

namespace {

// fetch_add returns the old count, so the first parser gets 1, the next 2, and 0 is not handed out
// to a parser. Relaxed order is enough because the number only has to be unique and publishes no
// other data.
uint64_t NextParserIdentity()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TCustomParser::TCustomParser(QObject *AOwner)
    : TComponent(AOwner), FMethod(std::make_unique<TMethod>(this)), FFData(std::make_unique<TFunctionData>()),
      FTData(std::make_unique<TTypeData>()), FIdentity(NextParserIdentity())
{
    FCache = new TCache(this);
    FCache->SetName(QStringLiteral("Cache"));
    FConstantlist = new TFlexibleList(this);

    BeginUpdate();
    // "{" is a reserved character, so this entry could not pass the name check. AddFunction
    // recognizes it by the address of FInternalHandle, which must therefore be the handle passed
    // here.
    AddFunction(MakeFunction(QStringLiteral("{"), &FInternalHandle, fkHandle, MakeEmptyMethod(), false, false,
                             vtUnknown));
    Register(QStringLiteral("Void"), FVoidHandle, Parameterless<&TMethod::VoidMethod>(), true, true, vtByte);
    Register(QStringLiteral("New"), FNewHandle, List<&TMethod::NewMethod>(pkReference, 2), false, false, vtUnknown);
    Register(QStringLiteral("Delete"), FDeleteHandle, List<&TMethod::DeleteMethod>(pkReference, 1), false, false,
             vtUnknown);
    Register(QStringLiteral("Find"), FFindHandle, List<&TMethod::FindMethod>(pkReference, 1), false, false, vtUnknown);
    Register(QStringLiteral("Get"), FGetHandle, List<&TMethod::GetMethod>(pkReference, 1), false, false, vtUnknown);
    Register(QStringLiteral("Set"), FSetHandle, List<&TMethod::SetMethod>(pkReference, 2), false, false, vtUnknown);
    Register(QStringLiteral("Script"), FScriptHandle, List<&TMethod::ScriptMethod>(pkReference, 1), false, false,
             vtUnknown);
    Register(QStringLiteral("For"), FForHandle, List<&TMethod::ForMethod>(pkReference, 4), false, false, vtUnknown);
    Register(QStringLiteral("Repeat"), FRepeatHandle, List<&TMethod::RepeatMethod>(pkReference, 2), false, false,
             vtUnknown);
    Register(QStringLiteral("While"), FWhileHandle, List<&TMethod::WhileMethod>(pkReference, 2), false, false,
             vtUnknown);
    AddType(QStringLiteral("String"), FStringHandle, vtUnknown);
    EndUpdate();
}

TCustomParser::~TCustomParser()
{
    // Sent first, while the tables, caches and constants still exist. The derived part of the
    // object is already destroyed at this point, so TCustomParser::Notify runs and not the version
    // in TParser.
    Notify(ntDisconnect, this);
    ClearCaches();
    if (FConstantlist) {
        // The list holds the constants as untyped pointers and does the freeing nowhere else, so
        // they are cast back and deleted here. Variable entries in the function table still refer
        // to these values until the table itself goes, so no formula may run from here on.
        TStrings &list = FConstantlist->List();
        for (int32_t i = 0; i < list.Count(); ++i)
            delete static_cast<PValue>(list.GetObject(i));
        list.Clear();
    }
    BeginDestroy();
}

// The entry keeps the address of Handle, and DeleteFunction later writes -1 through it. Handle
// must therefore live as long as the entry, which holds for the member fields passed by the
// constructors.
void TCustomParser::Register(const QString &Name, int32_t &Handle, const TFunctionMethod &Method, bool Optimizable,
                             bool Whole, TValueType ReturnType)
{
    AddFunction(MakeFunction(Name, &Handle, fkMethod, Method, Optimizable, Whole, ReturnType));
}

void TCustomParser::ClearCaches()
{
    if (FCache)
        FCache->Clear();
}

void TCustomParser::PrepareTables()
{
    PrepareFunctionData(*FFData);
    PrepareTypeData(*FTData, FDefaultValueType, FDefaultTypeHandle);
}

// Tables come before notifications, so that a control reacting to a delivered notification meets
// tables that are already prepared.
void TCustomParser::Prepare()
{
    PrepareTables();
    DeliverNotifications();
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: functions

bool TCustomParser::FindFunction(int32_t Handle, TFunction *&AFunction) const
{
    AFunction = GetFunctionByHandle(Handle);
    return AFunction != nullptr;
}

// While the tables are prepared, the sorted-out name list answers, and its object slot carries the
// handle itself as a number, not a real pointer. After a deletion Prepared is false, so the
// entries are scanned directly, ignoring case; comparing lengths first spares most string
// comparisons. An empty name finds nothing.
TFunction *TCustomParser::FindFunction(const QString &AName) const
{
    if (AName.isEmpty())
        return nullptr;
    if (FFData->Prepared && FFData->NameList) {
        const TStrings &names = FFData->NameList->List();
        const int32_t i = names.IndexOf(AName);
        if (i < 0)
            return nullptr;
        return GetFunctionByHandle(static_cast<int32_t>(reinterpret_cast<quintptr>(names.GetObject(i))));
    }
    for (const auto &f : FFData->FArray)
        if (f->Name.size() == AName.size() && f->Name.compare(AName, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

int32_t TCustomParser::IndexOfFunction(const TFunction *AFunction) const
{
    for (int32_t i = 0; i < FunctionCount(); ++i)
        if (FFData->FArray[i].get() == AFunction)
            return i;
    return -1;
}

// Matches by the address of the bound TValue, not by its content, so two variables that both hold
// 5 stay distinct. Variables bound with another VariableType are passed over. If one TValue is
// bound under two names, the entry that comes first in the table is returned.
TFunction *TCustomParser::GetFunctionByVariable(const TValue *Variable) const
{
    for (const auto &f : FFData->FArray)
        if (f->Kind == fkMethod && f->Method.MethodType == mtVariable && f->Method.Variable.VariableType == vtValue &&
            f->Method.Variable.AVariable == Variable)
            return f.get();
    return nullptr;
}

bool TCustomParser::AddFunction(const TFunction &AFunction)
{
    // Only the reference marker itself is exempt from the name check.
    return AddEntry(AFunction, AFunction.Handle != &FInternalHandle);
}

// An empty or already known name is refused with false, not with an exception. The duplicate test
// comes before the name check, so a known name is refused quietly even if it contains reserved
// characters. An invalid new name throws before the table is touched.
bool TCustomParser::AddEntry(const TFunction &AFunction, bool CheckName)
{
    Notify(ntBeforeFunctionAdd, this);
    bool added = false;
    if (!AFunction.Name.isEmpty() && !FindFunction(AFunction.Name)) {
        if (CheckName)
            Validator().Check(AFunction.Name, rtName);
        const int32_t index = AddFunctionEntry(*FFData, AFunction);
        // The index of the new entry serves as its handle; DeleteFunction uses a handle as an
        // index in the same way.
        SetEntryHandle(*FFData->FArray[index], index);
        added = true;
        TablesChanged();
    } else if (AFunction.Handle && AFunction.Method.MethodType != mtVariable) {
        *AFunction.Handle = -1;
    }
    Notify(ntAfterFunctionAdd, this);
    return added;
}

bool TCustomParser::AddFunction(const QString &AName, int32_t &Handle, TFunctionKind Kind,
                                const TFunctionMethod &Method, bool Optimizable, bool Whole, TValueType ReturnType)
{
    // AddEntry leaves the handle alone when it refuses an entry whose method is a variable.
    // Setting it here gives the caller -1 after a refusal for every kind of method.
    const bool added = AddFunction(MakeFunction(AName, &Handle, Kind, Method, Optimizable, Whole, ReturnType));
    if (!added)
        Handle = -1;
    return added;
}

// Entries behind the deleted one move down: after deleting handle 4, the former entry 5 sits at
// index 4. Scripts that hold handles are then stale, which is why ntCompile follows. It is sent
// even when the handle was out of range and nothing was removed.
bool TCustomParser::DeleteFunction(int32_t Handle)
{
    Notify(ntBeforeFunctionDelete, this);
    bool removed = false;
    if (Handle >= 0 && Handle < FunctionCount()) {
        TFunction &f = *FFData->FArray[Handle];
        // Must come before the erase, which destroys the entry that f refers to. Variables are
        // left out, as they are when an add is refused.
        if (f.Handle && f.Method.MethodType != mtVariable)
            *f.Handle = -1; // the owner's variable no longer names an entry
        FFData->FArray.erase(FFData->FArray.begin() + Handle);
        FFData->Prepared = false;
        removed = true;
        TablesChanged();
    }
    Notify(ntAfterFunctionDelete, this);
    Notify(ntCompile, this);
    return removed;
}

// The address of the value is stored in the entry, so the caller must keep the value alive and in
// place until the variable is deleted. A null pointer is refused before any notification goes out.
bool TCustomParser::RegisterVariable(const QString &AName, PValue Value, bool Optimizable, bool Whole,
                                     TValueType ReturnType)
{
    if (!Value)
        return false;
    // The library's own variables: their names may hold a point whatever the locale's decimal
    // separator, which the name check reserves.
    return AddEntry(MakeFunction(AName, nullptr, fkMethod, MakeVariableMethod(Value), Optimizable, Whole, ReturnType),
                    false);
}

bool TCustomParser::AddVariable(const QString &AName, TValue &Variable, bool Optimizable, bool Whole,
                                TValueType ReturnType)
{
    return AddFunction(
        MakeFunction(AName, nullptr, fkMethod, MakeVariableMethod(&Variable), Optimizable, Whole, ReturnType));
}

bool TCustomParser::AddVariable(const QString &AName, const TLiveValue &Variable, bool Optimizable, bool Whole,
                                TValueType ReturnType)
{
    if (!Variable.Pointer)
        return false;
    return AddFunction(
        MakeFunction(AName, nullptr, fkMethod, MakeVariableMethod(Variable), Optimizable, Whole, ReturnType));
}

bool TCustomParser::AddVariable(const QString &AName, TValue &Variable)
{
    // Variables added this way are marked not optimizable, while AddConstant passes true. The
    // return type is the one the value has now; a later change of its type does not update the
    // entry.
    return AddVariable(AName, Variable, false, true, Variable.ValueType);
}

bool TCustomParser::AddVariable(const QString &AName, const TLiveValue &Variable)
{
    return AddVariable(AName, Variable, false, true, Variable.ValueType);
}

// These overloads bind the caller's own variable by its address, so it must outlive the entry. A
// local variable that goes out of scope would leave the entry pointing at dead memory.
bool TCustomParser::AddVariable(const QString &AName, uint8_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, int8_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, uint16_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, int16_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, uint32_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, int32_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, int64_t &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, float &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }
bool TCustomParser::AddVariable(const QString &AName, double &Variable) { return AddVariable(AName, MakeLiveValue(&Variable)); }

bool TCustomParser::AddVariable(const QString &AName, bool &Variable)
{
    // The cast below reuses the address of the bool, so both types must have the same size; a
    // wider bool would be read only in part.
    static_assert(sizeof(bool) == 1, "a Boolean is bound as a Byte");
    return AddVariable(AName, MakeLiveValue(reinterpret_cast<uint8_t *>(&Variable)));
}

// The position found is also the handle DeleteFunction expects. The loop ends with the first match
// because the erase shifts the array and destroys the entry f refers to.
bool TCustomParser::DeleteVariable(const TValue &Variable)
{
    for (int32_t i = 0; i < FunctionCount(); ++i) {
        const TFunction &f = *FFData->FArray[i];
        if (f.Kind == fkMethod && f.Method.MethodType == mtVariable && f.Method.Variable.VariableType == vtValue &&
            f.Method.Variable.AVariable == &Variable)
            return DeleteFunction(i);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: constants

namespace {

// Brings a name into the form used for looking up constants. " !Pi " becomes "Pi", while "!!Pi"
// keeps one mark and becomes "!Pi". Trimming happens before the mark is removed, so a space behind
// the mark stays.
QString ConstantKey(const QString &AName)
{
    QString name = TrimText(AName);
    if (name.startsWith(u'!'))
        name.remove(0, 1);
    return name;
}

} // namespace

bool TCustomParser::AddConstant(const QString &AName, const TValue &Value)
{
    if (FindFunction(AName))
        return false;
    // The entry stores the address of this copy, so it lives on the heap, where it does not move
    // when the list grows. The unique_ptr frees it if the name is refused or the name check
    // throws; only after success does release pass ownership to the list.
    auto copy = std::make_unique<TValue>(Value);
    if (!AddVariable(AName, *copy, true, true, vtUnknown))
        return false;
    FConstantlist->List().AddObject(AName, copy.release());
    return true;
}

// Differs from AddConstant in going through RegisterVariable, which skips the name check. With a
// point as the reserved separator, "a.b" is accepted here, whereas AddConstant throws.
bool TCustomParser::RegisterConstant(const QString &AName, const TValue &Value)
{
    if (FindFunction(AName))
        return false;
    auto copy = std::make_unique<TValue>(Value);
    if (!RegisterVariable(AName, copy.get(), true, true, vtUnknown))
        return false;
    FConstantlist->List().AddObject(AName, copy.release());
    return true;
}

bool TCustomParser::AddConstant(const QString &AName, int64_t Value)
{
    return AddConstant(AName, MakeValue(Value));
}

bool TCustomParser::AddConstant(const QString &AName, double Value)
{
    return AddConstant(AName, MakeValue(Value));
}

bool TCustomParser::AddConstant(const QString &AName, bool Value)
{
    // There is no separate Boolean value here: true is stored as the integer 1 and false as 0.
    return AddConstant(AName, MakeValue(static_cast<int64_t>(Value ? 1 : 0)));
}

bool TCustomParser::DeleteConstant(const QString &AName)
{
    TStrings &list = FConstantlist->List();
    const int32_t i = list.IndexOf(ConstantKey(AName));
    if (i < 0)
        return false;
    auto *value = static_cast<PValue>(list.GetObject(i));
    // The order matters: the function entry is found by the address of the value, so it has to go
    // while the value still exists. The list line goes next, and the memory is freed last, when
    // neither refers to it.
    DeleteVariable(*value);
    list.Delete(i);
    delete value;
    return true;
}

// Returns the parser's own value, not a copy. The pointer is valid until DeleteConstant removes
// the name or the parser is destroyed, and the caller must not free it.
PValue TCustomParser::FindConstant(const QString &AName) const
{
    const TStrings &list = FConstantlist->List();
    const int32_t i = list.IndexOf(ConstantKey(AName));
    return i < 0 ? nullptr : static_cast<PValue>(list.GetObject(i));
}

bool TCustomParser::FindConstant(const QString &AName, PValue &Value) const
{
    Value = FindConstant(AName);
    return Value != nullptr;
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: types

bool TCustomParser::FindType(int32_t Handle, TType *&AType) const
{
    AType = GetTypeByHandle(Handle);
    return AType != nullptr;
}

// Works like the function lookup, but types are stored in the array by value. The returned pointer
// leads into that array, so do not keep it across adding or deleting a type; keep the handle or
// look the name up again.
TType *TCustomParser::FindType(const QString &AName) const
{
    if (AName.isEmpty())
        return nullptr;
    if (FTData->Prepared && FTData->NameList) {
        const TStrings &names = FTData->NameList->List();
        const int32_t i = names.IndexOf(AName);
        return i < 0 ? nullptr
                     : GetTypeByHandle(static_cast<int32_t>(reinterpret_cast<quintptr>(names.GetObject(i))));
    }
    for (TType &t : FTData->TArray)
        if (t.Name.size() == AName.size() && t.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Follows the same steps as AddEntry, except that a refused type always sets a given handle to -1,
// since there is no variable case to spare.
bool TCustomParser::AddType(const TType &AType)
{
    Notify(ntBeforeTypeAdd, this);
    bool added = false;
    if (!AType.Name.isEmpty() && !FindType(AType.Name)) {
        Validator().Check(AType.Name, rtName);
        const int32_t index = AddTypeEntry(*FTData, AType);
        if (AType.Handle)
            *AType.Handle = index;
        added = true;
        TablesChanged();
    } else if (AType.Handle) {
        *AType.Handle = -1;
    }
    Notify(ntAfterTypeAdd, this);
    return added;
}

bool TCustomParser::AddType(const QString &AName, int32_t &Handle, TValueType ValueType)
{
    return AddType(MakeType(AName, &Handle, ValueType));
}

bool TCustomParser::DeleteType(int32_t Handle)
{
    Notify(ntBeforeTypeDelete, this);
    bool removed = false;
    if (Handle >= 0 && Handle < static_cast<int32_t>(FTData->TArray.size())) {
        // Written before the erase, because the pointer to the owner's handle is stored in the
        // entry that is about to go.
        if (FTData->TArray[Handle].Handle)
            *FTData->TArray[Handle].Handle = -1;
        FTData->TArray.erase(FTData->TArray.begin() + Handle);
        FTData->Prepared = false;
        removed = true;
        TablesChanged();
    }
    Notify(ntAfterTypeDelete, this);
    Notify(ntCompile, this);
    return removed;
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: notifications, events, messages

void TCustomParser::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomParser::EndUpdate()
{
    // Only lowers the count. Notifications held back in the meantime were dropped, not queued, so
    // code that needs one must send it after the outermost EndUpdate. Calls nest, so each
    // BeginUpdate needs its own EndUpdate.
    --FUpdateCount;
}

// The types from ntBeforeFunctionAdd to ntAfterTypeDelete pass even during an update. The test
// relies on the order of the enumeration, so a type inserted between these two would pass as well.
bool TCustomParser::NotifyAllowed(TNotifyType NotifyType) const
{
    if (NotifyType >= ntBeforeFunctionAdd && NotifyType <= ntAfterTypeDelete)
        return true;
    return FUpdateCount.load() == 0;
}

void TCustomParser::Notify(TNotifyType NotifyType, QObject *Component)
{
    if (!NotifyAllowed(NotifyType))
        return;
    if (TNotifyControl *control = FNotifyControl.data(); IsAlive(control))
        control->Notify(NotifyType, Component);
}

// Queues a notification for the next Prepare, with at most one entry per type. Posting the same
// type first for A and then for B leaves one entry, in its first place, with B as the component.
void TCustomParser::PostNotify(TNotifyType NotifyType, QObject *Component)
{
    std::lock_guard<std::mutex> guard(FNotifyLock);
    FNotifyPending = true;
    for (TNotify &n : FNotifyArray) {
        if (n.NotifyType == NotifyType) {
            n.Component = Component;
            return;
        }
    }
    FNotifyArray.push_back({NotifyType, Component});
}

// The flag lets the common case, an empty queue, return without taking the lock. PostNotify raises
// it while holding the lock, so a thread that sees it set waits below until the entry is in the
// queue.
void TCustomParser::DeliverNotifications()
{
    if (!FNotifyPending.load(std::memory_order_acquire))
        return;
    std::vector<TNotify> queue;
    {
        // The queue is taken over under the lock but delivered after its release. A handler that
        // posts again would otherwise block on a mutex this thread already holds; its new entry
        // waits for a later delivery.
        std::lock_guard<std::mutex> guard(FNotifyLock);
        FNotifyPending = false;
        queue.swap(FNotifyArray);
    }
    for (const TNotify &n : queue)
        Notify(n.NotifyType, n.Component.data());
}

// Installs one handler in place of the current one and returns the old one, which is empty if
// there was none. The caller has to keep it if it wants to pass calls on or restore it later.
TFunctionEvent TCustomParser::Connect(const TFunctionEvent &Event, TNotifyControl *Control)
{
    FNotifyControl = Control;
    TFunctionEvent previous = FBeforeFunction;
    FBeforeFunction = Event;
    TablesChanged();
    return previous;
}

intptr_t TCustomParser::ParserWindowProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    switch (Msg) {
    case pmNotify:
        // The type sits in the low byte of WParam, so 0x105 gives type 5. The notification is only
        // queued here and goes out when DeliverNotifications runs.
        PostNotify(static_cast<TNotifyType>(WParam & 0xFF), reinterpret_cast<QObject *>(LParam));
        return 0;
    case pmAddFunction:
        // A message can answer only with a number, so a name rejected by the validator becomes 0,
        // the same answer as for a null pointer or a duplicate name.
        try {
            return WParam && AddFunction(*reinterpret_cast<const TFunction *>(WParam)) ? 1 : 0;
        } catch (const Exception &) {
            return 0;
        }
    case pmRegisterVariable: {
        const auto *data = reinterpret_cast<const TVariableData *>(WParam);
        if (!data)
            return 0;
        try {
            return RegisterVariable(data->Name, reinterpret_cast<PValue>(LParam), data->Optimizable, data->Whole,
                                    data->ReturnType)
                       ? 1
                       : 0;
        } catch (const Exception &) {
            return 0;
        }
    }
    default:
        return 0;
    }
}

intptr_t TCustomParser::SendParserMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    // A blocking queued call to the thread that makes it would wait for itself forever, so the
    // parser's own thread calls the handler directly.
    if (QThread::currentThread() == thread())
        return ParserWindowProc(Msg, WParam, LParam);
    intptr_t result = 0;
    // The caller waits until the parser's thread has handled the call, which keeps the captured
    // references and any pointers in the parameters valid. That thread must be running its event
    // loop, or the wait does not end.
    QMetaObject::invokeMethod(
        this, [&] { result = ParserWindowProc(Msg, WParam, LParam); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TCustomParser::FireFunctionEvent(const TFunction *AFunction, const TType *AType, TValue &Value,
                                      const TValue &LValue, const TValue &RValue,
                                      const TParameterArray &ParameterArray, const TFunctionEvent &Event)
{
    // An empty event counts as not answered, so callers need not test it first.
    return Event && Event(AFunction, AType, Value, LValue, RValue, ParameterArray);
}

bool TCustomParser::DefaultFunction(const TFunction *, const TType *, TValue &, const TValue &, const TValue &,
                                    const TParameterArray &)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// TCustomParser: settings and results

void TCustomParser::SetDefaultValueType(TValueType Value)
{
    if (Value == FDefaultValueType)
        return;
    // PrepareTables hands this value to PrepareTypeData, so a change concerns the type table as
    // well as the cached scripts.
    FDefaultValueType = Value;
    TablesChanged();
    ClearCaches();
}

void TCustomParser::SetBracket(const TBracket &Value)
{
    // Unlike the setters for the value type and the decimal separator, the bracket setters clear
    // the caches even when the value stays the same.
    FBracket = Value;
    ClearCaches();
}

void TCustomParser::SetParameterBracket(const TBracket &Value)
{
    FParameterBracket = Value;
    ClearCaches();
}

void TCustomParser::SetDecimalSeparator(QChar Value)
{
    if (Value == FDecimalSeparator)
        return;
    FDecimalSeparator = Value;
    ClearCaches(); // numbers in cached texts were read with the old separator
}

QString TCustomParser::ScriptToString(const uint8_t *AScript, TRetrieveMode TypeMode)
{
    return ScriptToString(AScript, QStringLiteral(" "), FBracket, TypeMode);
}

QString TCustomParser::ScriptToString(const uint8_t *AScript, const QString &Delimiter, TRetrieveMode TypeMode)
{
    return ScriptToString(AScript, Delimiter, FBracket, TypeMode);
}

TValue TCustomParser::AsValue(const QString &Text)
{
    TByteDynArray script;
    StringToScript(Text, script);
    // Execute returns a pointer, and the value is copied out before the local script is destroyed
    // on return. The script must stay alive while it runs, so do not pass a temporary.
    return *Execute(script.data());
}

QString TCustomParser::AsString(const QString &Text) { return ValueToText(AsValue(Text), FDecimalSeparator); }

// ---------------------------------------------------------------------------------------------
// TParser: creation

TParser::TParser(QObject *AOwner) : TCustomParser(AOwner)
{
    auto *eventManager = new TEventManager(this);
    eventManager->SetName(QStringLiteral("EventManager"));
    eventManager->SetParser(this);
    FEventManager = eventManager;
    FParseManager = new TParseManager(this);
    FParseManager->SetName(QStringLiteral("ParseManager"));
    FParseManager->SetParser(this);

    BeginUpdate();
    // The last three arguments are optimizable, whole and return type. The return type is what the
    // table declares; "*" leaves it open with vtUnknown, while "/" is always declared as Double,
    // even for two integers.
    Register(QStringLiteral("*"), FMultiplyHandle, Infix<&TMethod::MultiplyMethod>(), true, false, vtUnknown);
    Register(QStringLiteral("/"), FDivideHandle, Infix<&TMethod::DivideMethod>(), true, false, vtDouble);
    Register(QStringLiteral("Succ"), FSuccHandle, Prefix<&TMethod::SuccMethod>(), true, true, vtInt64);
    Register(QStringLiteral("Pred"), FPredHandle, Prefix<&TMethod::PredMethod>(), true, true, vtInt64);
    Register(QStringLiteral("not"), FNotHandle, Prefix<&TMethod::NotMethod>(), true, true, vtInt64);
    Register(QStringLiteral("and"), FAndHandle, Infix<&TMethod::AndMethod>(), true, true, vtDouble);
    Register(QStringLiteral("or"), FOrHandle, Infix<&TMethod::OrMethod>(), true, true, vtDouble);
    Register(QStringLiteral("xor"), FXorHandle, Infix<&TMethod::XorMethod>(), true, true, vtDouble);
    Register(QStringLiteral("shl"), FShlHandle, Infix<&TMethod::ShlMethod>(), true, true, vtDouble);
    Register(QStringLiteral("shr"), FShrHandle, Infix<&TMethod::ShrMethod>(), true, true, vtDouble);
    Register(QStringLiteral("SameValue"), FSameValueHandle, List<&TMethod::SameValueMethod>(pkValue, 3), true, true,
             vtByte);
    Register(QStringLiteral("IsZero"), FIsZeroHandle, List<&TMethod::IsZeroMethod>(pkValue, 2), true, true, vtByte);
    // If takes its three parameters as pkReference, whereas IfThen below takes them as pkValue;
    // the two are not interchangeable.
    Register(QStringLiteral("If"), FIfHandle, List<&TMethod::IfMethod>(pkReference, 3), true, true, vtByte);
    Register(QStringLiteral("IfThen"), FIfThenHandle, List<&TMethod::IfThenMethod>(pkValue, 3), true, true, vtByte);
    Register(QStringLiteral("EnsureRange"), FEnsureRangeHandle, List<&TMethod::EnsureRangeMethod>(pkValue, 3), true,
             true, vtDouble);
    Register(QStringLiteral("StrToInt"), FStrToIntHandle, List<&TMethod::StrToIntMethod>(pkValue, 1), true, true,
             vtInteger);
    Register(QStringLiteral("StrToIntDef"), FStrToIntDefHandle, List<&TMethod::StrToIntDefMethod>(pkValue, 2), true,
             true, vtInteger);
    Register(QStringLiteral("StrToFloat"), FStrToFloatHandle, List<&TMethod::StrToFloatMethod>(pkValue, 1), true,
             true, vtDouble);
    Register(QStringLiteral("StrToFloatDef"), FStrToFloatDefHandle, List<&TMethod::StrToFloatDefMethod>(pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("Parse"), FParseHandle, List<&TMethod::ParseMethod>(pkValue, 2), false, true, vtDouble);
    Register(QStringLiteral("False"), FFalseHandle, Parameterless<&TMethod::FalseMethod>(), true, true, vtByte);
    Register(QStringLiteral("True"), FTrueHandle, Parameterless<&TMethod::TrueMethod>(), true, true, vtByte);
    Register(QStringLiteral("="), FEqualHandle, Infix<&TMethod::EqualMethod>(), true, false, vtByte);
    Register(QStringLiteral("<>"), FNotEqualHandle, Infix<&TMethod::NotEqualMethod>(), true, false, vtByte);
    Register(QStringLiteral(">"), FGreaterThanHandle, Infix<&TMethod::GreaterThanMethod>(), true, false, vtByte);
    Register(QStringLiteral("<"), FLessThanHandle, Infix<&TMethod::LessThanMethod>(), true, false, vtByte);
    Register(QStringLiteral(">="), FGreaterThanOrEqualHandle, Infix<&TMethod::GreaterThanOrEqualMethod>(), true,
             false, vtByte);
    Register(QStringLiteral("<="), FLessThanOrEqualHandle, Infix<&TMethod::LessThanOrEqualMethod>(), true, false,
             vtByte);
    // Not optimizable, because the answer depends on a setting: a result computed once and kept
    // would miss a later call of SetEpsilon.
    Register(QStringLiteral("GetEpsilon"), FGetEpsilonHandle, Parameterless<&TMethod::GetEpsilonMethod>(), false,
             false, vtDouble);
    Register(QStringLiteral("SetEpsilon"), FSetEpsilonHandle, List<&TMethod::SetEpsilonMethod>(pkValue, 1), false,
             false, vtDouble);
    Register(QStringLiteral("SetDecimalSeparator"), FSetDecimalSeparatorHandle,
             List<&TMethod::SetDecimalSeparatorMethod>(pkValue, 1), false, false, vtByte);
    AddType(QStringLiteral("Shortint"), FShortintHandle, vtShortint);
    AddType(QStringLiteral("Byte"), FByteHandle, vtByte);
    AddType(QStringLiteral("Smallint"), FSmallintHandle, vtSmallint);
    AddType(QStringLiteral("Word"), FWordHandle, vtWord);
    AddType(QStringLiteral("Integer"), FIntegerHandle, vtInteger);
    AddType(QStringLiteral("Longword"), FLongwordHandle, vtLongword);
    AddType(QStringLiteral("Int64"), FInt64Handle, vtInt64);
    AddType(QStringLiteral("Single"), FSingleHandle, vtSingle);
    AddType(QStringLiteral("Double"), FDoubleHandle, vtDouble);
    EndUpdate();
    FExceptionTypes = etZeroDivide;
}

TParser::~TParser()
{
    // Gone while the parser is whole: the event manager hands the parser's hook back.
    delete FParseManager;
    // Cleared at once because TParser::Notify tests this pointer. If deleting the event manager
    // below leads to an ntCompile, Notify then skips the parse manager instead of using a deleted
    // object.
    FParseManager = nullptr;
    delete FEventManager;
    FEventManager = nullptr;
}

// True for an object that is exactly a TParser. A derived class turns the fast path off, even if
// it overrides nothing.
bool TParser::FastPathAllowed() const
{
    return typeid(*this) == typeid(TParser);
}

void TParser::Notify(TNotifyType NotifyType, QObject *Component)
{
    if (NotifyAllowed(NotifyType) && NotifyType == ntCompile) {
        // The caches are emptied before the notification is passed on, so a control that
        // recalculates in response does not pick up a script with old handles.
        ClearCaches();
        // The parser's own parse manager listens to no event manager; its scripts may hold
        // stale handles as well.
        if (FParseManager)
            FParseManager->ResetItems(FParseManager->Count());
    }
    TCustomParser::Notify(NotifyType, Component);
}

void TParser::Connect(TCustomEventManager *AEventManager)
{
    if (!AEventManager)
        return;
    // A second manager does not replace the first: it is attached to the one already connected and
    // reaches the parser through it. With no manager yet, or with the same one again, it is tied
    // to the parser directly.
    if (FEventManager && FEventManager != AEventManager) {
        AEventManager->SetEventManager(FEventManager);
    } else {
        AEventManager->SetParser(this);
        FEventManager = AEventManager;
    }
}

} // namespace formula
