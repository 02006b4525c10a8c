/*
 * Offers each function event of a parser to a list of handlers ordered by priority, then to the
 * handler the parser had before. A manager hangs either directly on a parser, through a hook, or
 * on another manager, as one entry of that manager's list, so an event travels down a tree until
 * some handler returns true. Changing a target detaches the old one before the new one is stored
 * and connected. Connect and suspend notifications repeat the same steps in the managers below.
 * Entries point at their callers' handle variables, which must outlive them.
 */
#include "formula/EventManager.h"

#include "formula/MemoryUtils.h"

#include <QUuid>

namespace formula {

// The manager's hook as the parser and the managers above hold it; its type tells a hook of
// this manager apart from any other.
struct TEventManager::Hook
{
    TEventManager *Manager;
    bool operator()(const TFunction *AFunction, const TType *AType, TValue &Value, const TValue &LValue,
                    const TValue &RValue, const TParameterArray &ParameterArray) const
    {
        return Manager->FunctionEvent(AFunction, AType, Value, LValue, RValue, ParameterArray);
    }
};

TEventManager::TEventManager(QObject *AOwner)
    : TCustomEventManager(AOwner), FFunctionName(QUuid::createUuid().toString())
{
    FNotifyManager = new TNotifyManager(this);
}

TEventManager::~TEventManager()
{
    // Runs while this object is still complete: the managers below react to the notifications by
    // removing themselves from its event list.
    SetTargets(nullptr, nullptr);
    FNotifyManager->Notify(ntDisconnect, this);
    Clear();
    BeginDestroy();
}

TFunctionEvent TEventManager::MakeHook()
{
    return Hook{this};
}

bool TEventManager::HoldsParserHook() const
{
    if (!IsAlive(FParser.data()))
        return false;
    const Hook *hook = FParser->BeforeFunction().target<Hook>();
    return hook && hook->Manager == this;
}

// Comparing the address of the handle variable as well as its range shows that the entry is really
// ours, even if the number is stale and another event now sits at that index.
bool TEventManager::RegisteredAbove() const
{
    const auto *above = dynamic_cast<const TEventManager *>(FEventManager.data());
    return above && FFunctionHandle >= 0 && FFunctionHandle < above->Count() &&
           above->Event(FFunctionHandle).Index == &FFunctionHandle;
}

// The name used for registering above starts as a fresh UUID and follows Name only while the two
// are equal, ignoring case. The comparison must come before the base class changes Name. An
// existing registration keeps its old name.
void TEventManager::SetName(const QString &Value)
{
    if (Name().compare(FFunctionName, Qt::CaseInsensitive) == 0)
        FFunctionName = Value;
    TCustomEventManager::SetName(Value);
}

// ---------------------------------------------------------------------------------------------
// The events

bool TEventManager::Add(int32_t &Handle, const QString &Name, const TFunctionEvent &Event, int32_t Priority)
{
    const QString name = CutName(Name);
    if (name.isEmpty() || IndexOf(name) >= 0) {
        Handle = -1;
        return false;
    }
    FEventData.Events.push_back(TEvent{&Handle, name, Priority, Event});
    // Provisional: the next sort may move the entry and rewrites Handle to match.
    Handle = Count() - 1;
    FEventData.Outdated = true;
    return true;
}

bool TEventManager::Delete(int32_t Index)
{
    TEvents &events = FEventData.Events;
    if (Index < 0 || Index >= Count())
        return false;
    // Index is a copy, so setting the caller's handle to -1 does not disturb the erase below, even
    // when that handle was the argument.
    if (events[Index].Index && *events[Index].Index == Index)
        *events[Index].Index = -1;
    events.erase(events.begin() + Index);
    // Later entries moved down one place, so their handles follow: deleting index 1 of 0, 1, 2
    // leaves 0, -1, 1. The order is kept, so no new sort is needed.
    for (int32_t i = Index; i < Count(); ++i)
        if (events[i].Index)
            --*events[i].Index;
    return true;
}

void TEventManager::Clear()
{
    FEventData.Events.clear();
    FEventData.Outdated = false;
}

int32_t TEventManager::IndexOf(const QString &Name) const
{
    const TEvents &events = FEventData.Events;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void TEventManager::SortEvents()
{
    // Parallel evaluations may share one parser: the first caller after a change sorts.
    std::lock_guard<std::mutex> guard(fSortLock);
    // Checked again under the lock, because another thread may have sorted while this one waited.
    if (!FEventData.Outdated.load(std::memory_order_acquire))
        return;
    TEvents &events = FEventData.Events;
    if (!events.empty()) {
        QuickSortBy(
            &events, 0, Count() - 1, nullptr,
            [](int32_t i, int32_t j, void *data, void *) {
                TEvents &e = *static_cast<TEvents *>(data);
                std::swap(e[i], e[j]);
                // Handles are rewritten at each swap, so each stays equal to its entry's position.
                if (e[i].Index)
                    *e[i].Index = i;
                if (e[j].Index)
                    *e[j].Index = j;
            },
            [](int32_t i, int32_t j, void *data, void *) {
                const TEvents &e = *static_cast<TEvents *>(data);
                // Gives -1 when entry i has the higher priority: 5 against 2 gives -1, 2 against 5
                // gives 1, equal priorities give 0.
                return e[j].Priority < e[i].Priority ? -1 : (e[j].Priority > e[i].Priority ? 1 : 0);
            });
    }
    // Stored last with release, so a thread that reads false without taking the lock also sees the
    // sorted list.
    FEventData.Outdated.store(false, std::memory_order_release);
}

bool TEventManager::CallEvent(int32_t Index, const TFunction *AFunction, const TType *AType, TValue &Value,
                              const TValue &LValue, const TValue &RValue, const TParameterArray &ParameterArray)
{
    if (Index < 0 || Index >= Count())
        return false;
    // A copy: a handler may change the list while it runs.
    const TFunctionEvent event = FEventData.Events[Index].Event;
    return event && event(AFunction, AType, Value, LValue, RValue, ParameterArray);
}

bool TEventManager::FunctionEvent(const TFunction *AFunction, const TType *AType, TValue &Value,
                                  const TValue &LValue, const TValue &RValue, const TParameterArray &ParameterArray)
{
    if (FEventData.Outdated.load(std::memory_order_acquire))
        SortEvents();
    // The first handler to return true ends the search. Count is read again on each pass because a
    // handler may change the list.
    for (int32_t i = 0; i < Count(); ++i)
        if (CallEvent(i, AFunction, AType, Value, LValue, RValue, ParameterArray))
            return true;
    const TFunctionEvent previous = FFunctionEvent;
    return previous && previous(AFunction, AType, Value, LValue, RValue, ParameterArray);
}

// ---------------------------------------------------------------------------------------------
// Targets

TCustomParser *TEventManager::FindParser() const
{
    if (IsAlive(FParser.data()))
        return FParser.data();
    // The chain above is free of cycles (SetEventManager refuses them).
    for (const TCustomEventManager *m = FEventManager.data(); IsAlive(m); m = m->EventManager())
        if (TCustomParser *p = m->Parser(); IsAlive(p))
            return p;
    return nullptr;
}

// Safe to repeat: the parser's earlier handler is stored only when our hook is not yet in place.
// Otherwise our own hook could be stored as that handler, and FunctionEvent would call itself
// without end.
void TEventManager::Connect()
{
    if (IsAlive(FParser.data())) {
        FConnected = true;
        if (!HoldsParserHook())
            FFunctionEvent = FParser->Connect(MakeHook(), this);
    } else if (IsAlive(FEventManager.data())) {
        // Registration above happens even when no parser is reachable yet; a later ntConnect from
        // above then completes the connection.
        FConnected = FEventManager->FindParser() != nullptr;
        FEventManager->NotifyManager()->Add(this);
        // A manager connected again (the manager above reconnecting) keeps its registration.
        if (!RegisteredAbove())
            FEventManager->Add(FFunctionHandle, FFunctionName, MakeHook(), FPriority);
    } else {
        FConnected = false;
    }
    if (FConnected)
        FNotifyManager->Notify(ntConnect, this);
}

// Leaves live targets set, so that a later ntConnect can connect to them again.
void TEventManager::Disconnect()
{
    if (IsAlive(FParser.data())) {
        // Only a hook that is still ours is handed back; another may have replaced it since.
        if (HoldsParserHook())
            FParser->SetBeforeFunction(FFunctionEvent);
        FNotifyManager->Notify(ntSuspend, this);
    }
    FFunctionEvent = nullptr;
    if (IsAlive(FEventManager.data())) {
        if (RegisteredAbove())
            FEventManager->Delete(FFunctionHandle);
        FFunctionHandle = -1;
        FNotifyManager->Notify(ntSuspend, this);
    }
    FConnected = false;
}

void TEventManager::Detach()
{
    // Must come first, as it needs the old targets to return the hook and remove the registration.
    Disconnect();
    if (IsAlive(FParser.data())) {
        if (FParser->NotifyControl() == this)
            FParser->SetNotifyControl(nullptr);
    } else {
        FParser = nullptr;
    }
    if (IsAlive(FEventManager.data()))
        FEventManager->NotifyManager()->Delete(this);
    else
        FEventManager = nullptr;
}

void TEventManager::SetTargets(TCustomEventManager *AEventManager, TCustomParser *AParser)
{
    Detach();
    FEventManager = AEventManager;
    FParser = AParser;
}

void TEventManager::SetParser(TCustomParser *Value)
{
    if (Value == FParser.data())
        return;
    // Choosing a parser drops the manager above, and SetEventManager does the reverse. Passing the
    // value already held, null included, changes nothing.
    SetTargets(nullptr, Value);
    if (!Value)
        return;
    // A manager connected to that parser before hands its hook back first.
    if (auto *other = dynamic_cast<TCustomEventManager *>(Value->NotifyControl());
        other && other != this && other->Parser() == Value)
        other->SetParser(nullptr);
    // Comes after the other manager has let go; otherwise its hook would be stored here as the
    // earlier handler.
    Connect();
}

void TEventManager::SetEventManager(TCustomEventManager *Value)
{
    if (Value == FEventManager.data() || Value == this)
        return;
    // A manager below this one cannot become its upper manager.
    for (const TCustomEventManager *m = Value; m; m = m->EventManager())
        if (m == this)
            return;
    SetTargets(Value, nullptr);
    Connect();
}

void TEventManager::Notify(TNotifyType NotifyType, QObject *Component)
{
    switch (NotifyType) {
    case ntConnect: Connect(); break;
    case ntSuspend: Disconnect(); break;
    // A null Component matches both targets.
    case ntDisconnect:
        // The parser or the manager above is going away: forget it without handing anything back.
        if (!Component || Component == FParser.data()) {
            FParser = nullptr;
            FFunctionEvent = nullptr;
            FConnected = false;
        }
        if (!Component || Component == FEventManager.data()) {
            FEventManager = nullptr;
            FFunctionHandle = -1;
            FConnected = false;
        }
        break;
    default: FNotifyManager->Notify(NotifyType, Component); break;
    }
}

} // namespace formula
