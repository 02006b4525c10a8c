/*
 * Keeps "name=value" lines as live names of a formula parser: a numeric value becomes a variable,
 * other text is compiled to a script that runs when the name is used. Attach and AssignValue enter
 * names in the parser's table, Recalculate turns a line's text into its value or script, and
 * FunctionEvent answers the calls for script lines. The TItem stored as a line's object holds the
 * value, script and handle that the table entry points to, so it must outlive that entry. Detach
 * and Disconnect remove the entries but keep the text.
 */
#include "formula/ParseValueList.h"

#include <QUuid>
#include <exception>
#include <memory>

namespace formula {

namespace {

// Holds the parser and the lines in update mode for the life of a scope.
struct TUpdates
{
    // May be null; then only the lines are put in update mode, as RecalculateAll does.
    TCustomParser *parser;
    TStrings &lines;
    TUpdates(TCustomParser *p, TStrings &l) : parser(p), lines(l)
    {
        if (parser)
            parser->BeginUpdate();
        lines.BeginUpdate();
    }
    // Runs on exceptions too and closes the updates in the reverse order of their opening.
    ~TUpdates()
    {
        lines.EndUpdate();
        if (parser)
            parser->EndUpdate();
    }
};

// A name as written, without its leading "!"; Locked tells whether it had one.
QString BareName(const QString &Name, bool &Locked)
{
    // The second trim drops blanks after the mark: " ! Rate " gives "Rate" with Locked true.
    QString name = TrimText(Name);
    Locked = name.startsWith(u'!');
    return Locked ? TrimText(name.mid(1)) : name;
}

EParseValueListError RecursionError(const QString &Name)
{
    return EParseValueListError(FormatText(QStringLiteral("Function \"%s\" recursively uses itself"), {Name}));
}

} // namespace

TParseValueList::TParseValueList(QObject *AOwner) : TNotifyControl(AOwner)
{
    FFlexibleList = new TFlexibleList(this);
    FFlexibleList->SetName(QStringLiteral("FlexibleList"));
    FFlexibleList->SetListType(ltHash);
    // The hook is registered under this name, and Connect skips adding it when the name is already
    // there. A fresh GUID keeps two lists on one event manager from colliding.
    FFunctionName = QUuid::createUuid().toString();
}

TParseValueList::~TParseValueList()
{
    // Disconnecting comes first, while the items still exist, because removing the table entries
    // reads them.
    SetEventManager(nullptr);
    Detach();
    for (int32_t i = 0; i < Count(); ++i)
        delete Item(i);
    List().Clear();
    BeginDestroy();
}

void TParseValueList::SetName(const QString &Value)
{
    // The hook name follows the component name only while the two are equal, ignoring case.
    // Otherwise the name set earlier stays.
    if (Name().compare(FFunctionName, Qt::CaseInsensitive) == 0)
        FFunctionName = Value;
    TNotifyControl::SetName(Value);
}

TParser *TParseValueList::Parser() const
{
    if (IsAlive(FParser.data()))
        return FParser.data();
    // The parser found through the event manager is cached, so later calls skip the search until
    // Disconnect clears it or it dies.
    if (IsAlive(FEventManager.data()))
        FParser = dynamic_cast<TParser *>(FEventManager->FindParser());
    return IsAlive(FParser.data()) ? FParser.data() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lines

QString TParseValueList::LineName(int32_t Index) const
{
    const QString line = List().Get(Index);
    // A line without "=" is all name, and LineValue gives an empty text for it.
    const qsizetype first = line.indexOf(u'=');
    return TrimText(first < 0 ? line : line.left(first));
}

QString TParseValueList::LineValue(int32_t Index) const
{
    const QString line = List().Get(Index);
    const qsizetype first = line.indexOf(u'=');
    if (first < 0)
        return QString();
    // The value ends at a second "=", so "Rate=5=note" yields "5".
    const qsizetype second = line.indexOf(u'=', first + 1);
    return TrimText(second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1));
}

int32_t TParseValueList::IndexOf(const QString &AName, QString &ItemName) const
{
    bool locked;
    ItemName = BareName(AName, locked);
    return IndexOfValueName(List(), ItemName);
}

int32_t TParseValueList::IndexOf(const QString &AName) const
{
    QString name;
    return IndexOf(AName, name);
}

TParseValueList::TItem *TParseValueList::Find(const QString &AName, QString &ItemName) const
{
    const int32_t i = IndexOf(AName, ItemName);
    return i < 0 ? nullptr : Item(i);
}

TFunction *TParseValueList::EntryOf(const TItem *Item) const
{
    TParser *parser = Parser();
    if (!parser || !Item)
        return nullptr;
    // A negative handle means setNumber has bound the entry to the item's value, so the address of
    // that value identifies it.
    if (Item->FunctionHandle < 0)
        return parser->GetFunctionByVariable(&Item->Item.Value);
    // The handle is current once the table is prepared; until then the entry is looked for.
    TFunction *f = parser->GetFunctionByHandle(Item->FunctionHandle);
    // An outdated index can name another entry, so the entry must also point back at this very
    // item's handle.
    if (f && f->Handle == &Item->FunctionHandle)
        return f;
    for (const auto &entry : parser->FData()->FArray)
        if (entry->Handle == &Item->FunctionHandle)
            return entry.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration

bool TParseValueList::Attach()
{
    TParser *parser = Parser();
    if (!parser)
        return false;
    {
        TUpdates updates(parser, List());
        for (int32_t i = 0; i < Count(); ++i) {
            bool locked;
            const QString name = BareName(LineName(i), locked);
            const QString value = LineValue(i);
            // Lines that already have an item are skipped, so attaching again does not register
            // them twice.
            if (!Item(i) && !name.isEmpty()) {
                auto item = std::make_unique<TItem>();
                bool added = false;
                try {
                    // The entry starts as a function without a method, which makes its item
                    // itUnknown until Recalculate or a first call fills it. A locked name is
                    // registered as not optimizable.
                    added = parser->AddFunction(name, item->FunctionHandle, fkHandle, MakeEmptyMethod(), !locked, true,
                                                vtDouble);
                } catch (const EValidatorError &) {
                    added = false; // a name the parser refuses stays inert text
                }
                if (added)
                    List().PutObject(i, item.release());
            }
            // The line is rewritten in bare form, "! Rate = 5" becoming "Rate=5", because later
            // lookups compare with the name without its mark.
            List().Put(i, name + u'=' + value);
        }
    }
    // The update scope has closed by now, so the parser is told only after all names are in the
    // table.
    parser->Notify(ntCompile, this);
    // Without an event manager, or inside an update of the parser, no notification comes back.
    if (!IsAlive(FEventManager.data()) || parser->UpdateCount() > 0)
        RecalculateAll();
    return true;
}

void TParseValueList::Unregister(int32_t Index)
{
    TItem *item = Item(Index);
    if (!item)
        return;
    // The list lets go of the item first, the table entry goes next and the item is freed last,
    // since EntryOf and the entry both use its handle or value.
    List().PutObject(Index, nullptr);
    if (TParser *parser = Parser()) {
        if (TFunction *entry = EntryOf(item))
            parser->DeleteFunction(parser->IndexOfFunction(entry));
    }
    delete item;
}

void TParseValueList::Detach()
{
    TParser *parser = Parser();
    {
        TUpdates updates(parser, List());
        for (int32_t i = Count() - 1; i >= 0; --i)
            Unregister(i);
    }
    if (parser)
        parser->Notify(ntCompile, this);
}

void TParseValueList::Clear()
{
    Detach();
    for (int32_t i = 0; i < Count(); ++i)
        delete Item(i);
    List().Clear();
}

bool TParseValueList::Delete(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return false;
    {
        TUpdates updates(Parser(), List());
        Unregister(Index);
        List().Delete(Index);
    }
    if (TParser *parser = Parser())
        parser->Notify(ntCompile, this);
    return true;
}

bool TParseValueList::AssignValue(const QString &AName, const QString &Value, int32_t &Index)
{
    Index = -1;
    TParser *parser = Parser();
    if (!parser)
        return false;
    // Blank text stands for the default value, so a name can be assigned without giving one.
    const QString text = TrimText(Value).isEmpty() ? ValueToText(formula::DefaultValue) : TrimText(Value);
    bool locked;
    const QString name = BareName(AName, locked);
    int32_t found = IndexOfValueName(List(), name);
    if (found < 0) {
        // A new name must not be empty or already known to the parser; a refusal leaves the lines
        // unchanged and Index at -1.
        if (name.isEmpty() || parser->FindFunction(name))
            return false;
        auto item = std::make_unique<TItem>();
        // Declared after item, so on a refusal the updates close before the unused item is freed.
        TUpdates updates(parser, List());
        TValue number;
        bool added;
        if (TryTextToValue(text, number, parser->DecimalSeparator())) {
            item->Item = NumberItem(number);
            added = parser->AddVariable(name, item->Item.Value, !locked, true, vtUnknown);
        } else {
            added = parser->AddFunction(name, item->FunctionHandle, fkHandle, MakeEmptyMethod(), !locked, true,
                                        vtUnknown);
        }
        if (!added)
            return false;
        found = List().AddObject(name + u'=' + text, item.release());
    } else {
        List().Put(found, LineName(found) + u'=' + text);
    }
    // Set before the calculation, so the caller has the index even when an error is thrown.
    Index = found;
    // The line first; then everything compiled with the old meaning of the name (folded formulas,
    // other lines) is compiled again. The line's own error is the one that reaches the caller.
    std::exception_ptr error;
    bool result = false;
    try {
        result = Recalculate(found);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        parser->Notify(ntCompile, this);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    return result;
}

// Returns -1 both for a refused name and for a line without a table entry, whose text is still
// replaced.
int32_t TParseValueList::AssignValue(const QString &AName, const QString &Value)
{
    int32_t index;
    return AssignValue(AName, Value, index) ? index : -1;
}

// ---------------------------------------------------------------------------------------------
// Values

bool TParseValueList::Recalculate(int32_t Index)
{
    TParser *parser = Parser();
    TItem *item = Index >= 0 && Index < Count() ? Item(Index) : nullptr;
    // Looked up before the handle changes below, as the handle decides how EntryOf searches.
    TFunction *entry = EntryOf(item);
    if (!parser || !entry)
        return false;
    item->Calculating = true;
    // Clears the flag on every way out. While it is set, FunctionEvent treats a call for this line
    // as recursion.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{item->Calculating};

    // A number: the name becomes a variable bound to it.
    const auto setNumber = [&](const TValue &value) {
        // The item is overwritten in place, so an entry already bound to its value sees the new
        // number without being attached again.
        item->Item = NumberItem(value);
        if (!(entry->Kind == fkMethod && entry->Method.MethodType == mtVariable &&
              entry->Method.Variable.AVariable == &item->Item.Value))
            AttachVariableHandle(*entry, &item->Item.Value);
        item->FunctionHandle = -1;
    };
    item->Item.Script.clear();
    const QString text = LineValue(Index);
    try {
        TValue number;
        if (TryTextToValue(text, number, parser->DecimalSeparator())) {
            setNumber(number);
            return true;
        }
        TByteDynArray script;
        parser->StringToScript(text, script);
        // Checked before Optimize can fold calls away: a line using a function that must not be
        // folded may not be folded into other formulas either.
        if (!ParseHelper().Optimizable(script.data(), *parser->FData()))
            entry->Optimizable = false;
        TIntegerDynArray handles;
        ParseHelper().GetFunctionArray(script.data(), handles);
        // Catches a line that names itself directly. A longer cycle is caught by the Calculating
        // flag if a call returns here during the calculation.
        if (IndexOfInteger(handles, parser->IndexOfFunction(entry)) >= 0)
            throw RecursionError(LineName(Index));
        if (FOptimization)
            parser->Optimize(script);
        // A formula reduced to a single number is stored as a variable, so using the name needs no
        // script run.
        if (IsNumberScript(script.data(), static_cast<int32_t>(script.size()), 1)) {
            setNumber(*parser->Execute(script));
            return true;
        }
        // Turns a former variable back into a function with a handle, for example when "5" is
        // replaced by a formula. This waits until compiling has succeeded.
        if (entry->Kind == fkMethod && entry->Method.MethodType == mtVariable)
            DetachVariableHandle(*entry, &item->FunctionHandle);
        item->Item.Script = std::move(script);
        item->Item.ItemType = itScript;
        return true;
    } catch (...) {
        // The name answers the error value; the line keeps what its author wrote.
        item->Item = NumberItem(FErrorValue);
        if (FRaiseError)
            throw;
        return true;
    }
}

void TParseValueList::RecalculateAll()
{
    // Every line is calculated; the first error reaches the caller afterwards.
    std::exception_ptr error;
    // Only the lines are held in update mode; the null parser leaves its update count untouched.
    TUpdates updates(nullptr, List());
    for (int32_t i = 0; i < Count(); ++i) {
        if (!Item(i))
            continue;
        try {
            Recalculate(i);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

bool TParseValueList::FunctionEvent(const TFunction *AFunction, const TType *, TValue &Value, const TValue &,
                                    const TValue &, const TParameterArray &)
{
    TParser *parser = Parser();
    if (!parser || !AFunction)
        return false;
    const int32_t i = List().IndexOfName(AFunction->Name);
    TItem *item = i < 0 ? nullptr : Item(i);
    if (!item)
        return false;
    // Reached when calculating a line leads back to it, as with A using B and B using A.
    if (item->Calculating)
        throw RecursionError(LineName(i));
    // A line not calculated yet (a later line named by an earlier one) is calculated now.
    if (item->Item.ItemType == itUnknown)
        Recalculate(i);
    switch (item->Item.ItemType) {
    case itNumber: Value = item->Item.Value; break;
    case itScript: {
        // A copy runs: threads may share the list, and the formula may change the lines.
        TByteDynArray script = item->Item.Script;
        Value = *parser->Execute(script);
        break;
    }
    default: Value = formula::DefaultValue; break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Connection

void TParseValueList::Connect()
{
    if (!IsAlive(FEventManager.data()))
        return;
    FEventManager->NotifyManager()->Add(this);
    // Connected again (the manager above reconnecting): the hook is still there.
    if (FEventManager->IndexOf(FFunctionName) < 0)
        FEventManager->Add(
            FFunctionHandle, FFunctionName,
            [this](const TFunction *f, const TType *t, TValue &v, const TValue &l, const TValue &r,
                   const TParameterArray &p) { return FunctionEvent(f, t, v, l, r, p); },
            FPriority);
    Attach();
}

void TParseValueList::Disconnect()
{
    // Must come first, because Detach needs the cached parser that is cleared below.
    Detach();
    // The hook is deleted only if its name still sits at the remembered index, so another entry is
    // not removed by mistake.
    if (IsAlive(FEventManager.data()) && FFunctionHandle >= 0 &&
        FEventManager->IndexOf(FFunctionName) == FFunctionHandle)
        FEventManager->Delete(FFunctionHandle);
    FFunctionHandle = -1;
    FParser = nullptr;
}

void TParseValueList::SetEventManager(TCustomEventManager *Value)
{
    if (Value == FEventManager.data())
        return;
    if (IsAlive(FEventManager.data())) {
        Disconnect();
        // Disconnect alone leaves the list subscribed, so that a later ntConnect can reach it;
        // only changing the manager ends the subscription.
        FEventManager->NotifyManager()->Delete(this);
    }
    FEventManager = Value;
    Connect();
}

void TParseValueList::SetFlexibleList(const TFlexibleList &Value)
{
    Detach();
    for (int32_t i = 0; i < Count(); ++i)
        delete Item(i);
    List().Clear();
    // The list type is set while the list is empty, before the lines are copied.
    FFlexibleList->SetListType(Value.ListType());
    const TStrings &source = Value.List();
    for (int32_t i = 0; i < source.Count(); ++i)
        List().Add(source.Get(i));
    Attach();
}

void TParseValueList::Notify(TNotifyType NotifyType, QObject *Component)
{
    switch (NotifyType) {
    case ntConnect: Connect(); break;
    case ntSuspend: Disconnect(); break;
    case ntDisconnect:
        // A null component or the manager itself means the manager is going away, so the reference
        // is dropped without calling it. Other components are ignored.
        if (!Component || Component == FEventManager.data()) {
            FEventManager = nullptr;
            FFunctionHandle = -1;
        }
        break;
    case ntCompile: RecalculateAll(); break;
    default: break;
    }
}

} // namespace formula
