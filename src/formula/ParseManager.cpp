/*
 * Answers formula texts with values out of a list whose strings are the texts and whose objects
 * are reference-counted items holding a script or a number with its flags. A request by text
 * finds, appends or replaces an entry, compiles it through the parser, and then runs the script or
 * reads the result an earlier run left in it. A null object marks an entry that is not compiled,
 * and a request by index compiles it on the spot. Compile notifications drop the items but keep
 * the texts. A parser has to be assigned before a text can be compiled.
 */
#include "formula/ParseManager.h"

#include "formula/FileUtils.h"

#include <limits>

namespace formula {

namespace {

// The text as entries hold it: trimmed, without one leading "!".
QString EntryText(const QString &Text)
{
    QString text = TrimText(Text);
    if (text.startsWith(u'!'))
        text = TrimText(text.mid(1));
    return text;
}

// A value text as ValueToText writes it, the special reals included.
bool TextToValue(const QString &Text, TValue &Value)
{
    if (TryTextToValue(Text, Value))
        return true;
    const QString text = Text.toUpper();
    if (text == u"NAN")
        Value = MakeValue(std::numeric_limits<double>::quiet_NaN());
    else if (text == u"INF")
        Value = MakeValue(std::numeric_limits<double>::infinity());
    else if (text == u"-INF")
        Value = MakeValue(-std::numeric_limits<double>::infinity());
    else
        return false;
    return true;
}

// Adds one to a counter for the life of a scope.
struct Busy
{
    int32_t &count;
    explicit Busy(int32_t &c) : count(c) { ++count; }
    ~Busy() { --count; }
};

} // namespace

TParseManager::TParseManager(QObject *AOwner) : TNotifyControl(AOwner) {}

TParseManager::~TParseManager()
{
    // The event manager lets go first, so that no notification finds a half-cleared list. Virtual
    // calls made from here reach this class's versions, not those of a derived class.
    UnregisterNotify();
    Clear();
    BeginDestroy();
}

// ---------------------------------------------------------------------------------------------
// Connection to the event manager

void TParseManager::RegisterNotify()
{
    if (IsAlive(FEventManager.data()))
        FEventManager->NotifyManager()->Add(this);
}

void TParseManager::UnregisterNotify()
{
    // After a removal the pointer stays, so that RegisterNotify can join the same event manager
    // again; it is cleared only when the event manager is gone.
    if (IsAlive(FEventManager.data()))
        FEventManager->NotifyManager()->Delete(this);
    else
        FEventManager = nullptr;
}

void TParseManager::SetEventManager(TCustomEventManager *Value)
{
    if (Value == FEventManager.data())
        return;
    UnregisterNotify();
    FEventManager = Value;
    RegisterNotify();
}

void TParseManager::Notify(TNotifyType NotifyType, QObject *)
{
    switch (NotifyType) {
    case ntDisconnect: UnregisterNotify(); break;
    case ntCompile: ResetItems(Count()); break; // compiled scripts may hold stale function handles
    default: break;
    }
}

EParseManagerError TParseManager::CreateError(const QString &Msg) const
{
    return EParseManagerError(Msg);
}

EParseManagerError TParseManager::CreateErrorFmt(const QString &Msg, const QVariantList &Args) const
{
    return EParseManagerError(FormatText(Msg, Args));
}

// ---------------------------------------------------------------------------------------------
// Entries

void TParseManager::Release(TItem *Item)
{
    // The list holds one reference from the item's creation and a running evaluation holds
    // another, so disposing of a running item leaves it allocated until the run ends. Null is
    // accepted for entries that are not compiled.
    if (Item && --Item->Refs == 0)
        delete Item;
}

void TParseManager::DisposeItem(TItem *Item)
{
    Release(Item);
}

void TParseManager::ResetItems(int32_t N)
{
    const int32_t n = std::min(N, Count());
    for (int32_t i = 0; i < n; ++i) {
        DisposeItem(GetItem(i));
        FList.PutObject(i, nullptr);
    }
}

int32_t TParseManager::NextIndex()
{
    // Round robin: three entries give 0, 1, 2, 0. The test comes first because the list may have
    // shrunk since the last call. An empty list would give 0 as well, so callers need at least one
    // entry.
    if (FIndex >= Count())
        FIndex = 0;
    return FIndex++;
}

int32_t TParseManager::IndexOfText(const QString &Text) const
{
    return IndexOfValueName(FList, EntryText(Text));
}

bool TParseManager::CheckItem(const TItem *Item, int Check) const
{
    if (!Item)
        return false;
    const TItemFlags f = Item->Flags;
    switch (Check) {
    // Flags 9 (ifDone, ifOptimal) answer no and the stored result serves; flags 11 include ifForce
    // and answer yes, so the script runs again.
    case 0: return !(f & ifDone) || (f & (ifForce | ifLock));
    case 1: {
        if (f & (ifDone | ifLock) || !FParser || Item->Item.Script.empty())
            return false;
        return !ParseHelper().Optimizable(const_cast<uint8_t *>(Item->Item.Script.data()), *FParser->FData());
    }
    case 2: return !(f & ifOptimal);
    case 3:
        return !(f & ifLock) &&
               IsNumberScript(Item->Item.Script.data(), static_cast<int32_t>(Item->Item.Script.size()), 1);
    default: return false;
    }
}

TParseManager::TItem *TParseManager::FindItem(const QString &Text, QString &ItemName) const
{
    ItemName = EntryText(Text);
    const int32_t i = IndexOfValueName(FList, ItemName);
    return i < 0 ? nullptr : GetItem(i);
}

TParseManager::TItem *TParseManager::Compile(int32_t Index)
{
    DisposeItem(GetItem(Index));
    auto *item = new TItem;
    // Stored before the parser is used: Optimize fetches the item from the list, which until now
    // holds the released one.
    FList.PutObject(Index, item);
    try {
        QString text = TrimText(FList.Get(Index));
        if (text.startsWith(u'!')) {
            text = EntryText(text);
            FList.Put(Index, text);
            item->Flags |= ifLock;
        }
        if (!FParser)
            throw CreateError(QStringLiteral("Parser is not assigned"));
        FParser->StringToScript(text, item->Item.Script);
        if (FOptimization)
            Optimize(Index);
    } catch (...) {
        // An error value turns the entry into that number, so later requests do not compile again;
        // without one the slot goes back to null and the next request retries. RaiseError is
        // separate and passes the exception on in both cases.
        if (FErrorValue) {
            item->Item = NumberItem(*FErrorValue);
        } else {
            FList.PutObject(Index, nullptr);
            DisposeItem(item);
            item = nullptr;
        }
        if (FRaiseError)
            throw;
    }
    return item;
}

void TParseManager::Optimize(int32_t Index)
{
    TItem *item = GetItem(Index);
    // With Optimization on, Compile comes back into this method with the item in place and
    // finishes the work, so the check below ends the outer call. It also ends it for null after a
    // failed compile.
    if (!item)
        item = Compile(Index);
    if (!CheckItem(item, 2))
        return;
    FParser->Optimize(item->Item.Script);
    if (CheckItem(item, 3)) {
        item->Item.Value = *FParser->Execute(item->Item.Script);
        item->Item.ItemType = itNumber;
    } else {
        item->Item.ItemType = itScript;
    }
    item->Flags |= ifOptimal;
}

void TParseManager::Optimize()
{
    for (int32_t i = 0; i < Count(); ++i)
        Optimize(i);
}

int32_t TParseManager::AssignValue(const QString &Text, const QString &Value)
{
    int32_t i = IndexOfText(Text);
    if (i < 0)
        i = FList.AddObject(Value, nullptr);
    else
        FList.Put(i, Value);
    if (TItem *item = Compile(i))
        item->Flags &= ~ifDone;
    return i;
}

int32_t TParseManager::AssignValue(const QString &Text, const TValue &Value)
{
    const QString name = EntryText(Text);
    int32_t i = IndexOfValueName(FList, name);
    if (i < 0)
        i = FList.AddObject(name, nullptr);
    DisposeItem(GetItem(i));
    auto *item = new TItem;
    item->Item = NumberItem(Value);
    FList.PutObject(i, item);
    return i;
}

void TParseManager::AppendTo(TParseManager *Target) const
{
    if (!Target || Target == this)
        return;
    for (int32_t i = 0; i < Count(); ++i) {
        const QString text = FList.Get(i);
        if (Target->IndexOfText(text) >= 0)
            continue;
        TItem *copy = nullptr;
        if (const TItem *item = GetItem(i)) {
            // A copy rather than a shared item, since each manager releases its own; Refs starts
            // at 1 even if the source is running.
            copy = new TItem;
            copy->Item = item->Item;
            copy->Flags = item->Flags;
        }
        Target->FList.AddObject(text, copy);
    }
}

void TParseManager::AssignTo(QObject *Target) const
{
    auto *target = dynamic_cast<TParseManager *>(Target);
    if (!target)
        AssignError(QStringLiteral("TParseManager"), Target);
    // Without this test Clear would empty the source before it is copied.
    if (target == this)
        return;
    target->Clear();
    AppendTo(target);
}

void TParseManager::SetList(const TStrings &Value)
{
    if (&Value == &FList)
        return;
    Clear();
    for (int32_t i = 0; i < Value.Count(); ++i)
        FList.AddObject(Value.Get(i), nullptr);
}

void TParseManager::SetErrorValue(const TValue *Value)
{
    if (Value)
        FErrorValue = *Value;
    else
        FErrorValue.reset();
}

void TParseManager::Clear()
{
    for (int32_t i = 0; i < Count(); ++i)
        DisposeItem(GetItem(i));
    FList.Clear();
    FIndex = 0;
}

void TParseManager::Delete(int32_t Count)
{
    const int32_t n = std::min(Count, this->Count());
    // Backwards, so that removals do not shift the indexes still to come: 2 of 3 entries go as
    // index 1, then 0.
    for (int32_t i = n - 1; i >= 0; --i) {
        DisposeItem(GetItem(i));
        FList.Delete(i);
    }
}

// ---------------------------------------------------------------------------------------------
// Values

TValue TParseManager::Evaluate(const QString &Text)
{
    if (!FParser)
        throw CreateError(QStringLiteral("Parser is not assigned"));
    TByteDynArray script;
    FParser->StringToScript(EntryText(Text), script);
    return *FParser->Execute(script);
}

TValue TParseManager::AsValue(const QString &Text)
{
    if (FEnabled && FMaxCount > 0 && TryEnterLock(FManagerLock)) {
        std::lock_guard<TCriticalSection> guard(FManagerLock, std::adopt_lock);
        if (fBusy == 0) {
            Busy busy(fBusy);
            int32_t i = IndexOfText(Text);
            if (i < 0) {
                // With the default limit of 50 the 51st text replaces entry 0 and the 52nd entry
                // 1. Compile then releases the item of the replaced entry.
                if (Count() < FMaxCount) {
                    i = FList.AddObject(TrimText(Text), nullptr);
                } else {
                    i = NextIndex();
                    FList.Put(i, TrimText(Text));
                }
                Compile(i);
            }
            return AsValue(i);
        }
    }
    // Caching off, or the list busy in another evaluation: compiled and run privately.
    return Evaluate(Text);
}

TValue TParseManager::AsValue(int32_t Index)
{
    if (!FEnabled)
        return Evaluate(FList.Get(Index));
    TItem *item = GetItem(Index);
    if (!item)
        item = Compile(Index);
    if (!item)
        return FDefaultValue;
    switch (item->Item.ItemType) {
    case itNumber: return item->Item.Value;
    case itScript:
    case itUnknown: {
        if (item->Item.Script.empty()) {
            item->Item.ItemType = itNumber;
            return item->Item.Value;
        }
        // Kept alive while it runs: the formula may reset this manager.
        ++item->Refs;
        // A destructor, because Execute may throw. It gives back the reference taken above, not
        // the one the list holds.
        struct Hold
        {
            TParseManager *manager;
            TItem *item;
            ~Hold() { manager->Release(item); }
        } hold{this, item};
        bool run = true;
        // An itUnknown item runs once and becomes itScript; the next request tests for ifForce,
        // runs and sets ifDone; only later ones can take the stored result.
        if (item->Item.ItemType == itScript) {
            if (CheckItem(item, 1))
                item->Flags |= ifForce;
            run = CheckItem(item, 0);
        }
        const TValue result = run ? *FParser->Execute(item->Item.Script) : GetValue(item->Item.Script.data());
        if (item->Item.ItemType == itScript)
            item->Flags |= ifDone;
        else
            item->Item.ItemType = itScript;
        return result;
    }
    }
    return FDefaultValue;
}

QString TParseManager::AsString(const QString &Text) { return ValueToText(AsValue(Text)); }
QString TParseManager::AsString(int32_t Index) { return ValueToText(AsValue(Index)); }

// ---------------------------------------------------------------------------------------------
// Files

bool TParseManager::LoadFromFile(const QString &FileName)
{
    // A file that cannot be read therefore leaves the list empty.
    Clear();
    QStringList lines;
    if (!ReadTextFile(FileName, [&](const QString &line) { lines.append(line); }))
        return false;
    for (const QString &line : lines) {
        const qsizetype first = line.indexOf(u'=');
        if (first < 0)
            continue;
        const QString name = TrimText(line.left(first));
        // The text ends at a second "=": "a = 5 = 7" gives the name "a" and the text "5".
        const qsizetype second = line.indexOf(u'=', first + 1);
        const QString text = TrimText(second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1));
        if (name.isEmpty() || text.isEmpty())
            continue;
        TValue value;
        if (TextToValue(text, value))
            AssignValue(name, value);
        else
            AssignValue(name, text);
    }
    return true;
}

bool TParseManager::SaveToFile(const QString &FileName)
{
    // Every entry is evaluated before the file is touched.
    QStringList lines;
    // The right-hand side is the value, so a formula without "=" in it is loaded again as a number
    // entry under its own text.
    for (int32_t i = 0; i < Count(); ++i)
        lines.append(FList.Get(i) + QStringLiteral(" = ") + ValueToText(AsValue(i)));
    return WriteTextFile(FileName, lines);
}

} // namespace formula
