#pragma once
// Event managers share the parser's before-function hook: one manager is connected to the parser
// and takes its hook over; others register their handlers below it by name and priority. A call
// goes to the handlers by descending priority, then to the hook the parser had before. Managers
// also relay the parser's notifications down their tree.
#include "formula/Parser.h"

#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace formula {

// One registered handler.
struct TEvent
{
    int32_t *Index = nullptr; // the registrant's handle variable: always the event's position
    QString Name;             // at most 1023 characters
    int32_t Priority = 0;     // higher runs first
    TFunctionEvent Event;
};
using TEvents = std::vector<TEvent>;

struct TEventData
{
    TEvents Events;
    std::atomic<bool> Outdated{false}; // the order must be rebuilt before the next call
};

class TCustomEventManager : public TNotifyControl
{
public:
    using TNotifyControl::TNotifyControl;

    virtual bool Connected() const = 0;
    virtual TCustomEventManager *EventManager() const = 0;
    virtual void SetEventManager(TCustomEventManager *Value) = 0;
    virtual QString FunctionName() const = 0;
    virtual void SetFunctionName(const QString &Value) = 0;
    virtual TNotifyManager *NotifyManager() const = 0;
    virtual TCustomParser *Parser() const = 0;
    virtual void SetParser(TCustomParser *Value) = 0;
    virtual int32_t Priority() const = 0;
    virtual void SetPriority(int32_t Value) = 0;

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void Detach() = 0;
    virtual void SetTargets(TCustomEventManager *AEventManager, TCustomParser *AParser) = 0;
    // False (Handle -1) for an empty name or one already present in any letter case.
    virtual bool Add(int32_t &Handle, const QString &Name, const TFunctionEvent &Event, int32_t Priority) = 0;
    virtual void Clear() = 0;
    // False for a position outside the list.
    virtual bool Delete(int32_t Index) = 0;
    // Own parser, else the first one found up the managers above; null when none.
    virtual TCustomParser *FindParser() const = 0;
    // Position of the named event, or -1.
    virtual int32_t IndexOf(const QString &Name) const = 0;
};

class TEventManager : public TCustomEventManager
{
public:
    explicit TEventManager(QObject *AOwner = nullptr);
    ~TEventManager() override;

    bool Connected() const override { return FConnected; }
    TCustomEventManager *EventManager() const override { return FEventManager.data(); }
    void SetEventManager(TCustomEventManager *Value) override;
    QString FunctionName() const override { return FFunctionName; }
    void SetFunctionName(const QString &Value) override { FFunctionName = Value; }
    TNotifyManager *NotifyManager() const override { return FNotifyManager; }
    TCustomParser *Parser() const override { return FParser.data(); }
    void SetParser(TCustomParser *Value) override;
    int32_t Priority() const override { return FPriority; }
    void SetPriority(int32_t Value) override { FPriority = Value; }
    void SetName(const QString &Value) override;

    void Connect() override;
    void Disconnect() override;
    void Detach() override;
    void SetTargets(TCustomEventManager *AEventManager, TCustomParser *AParser) override;
    bool Add(int32_t &Handle, const QString &Name, const TFunctionEvent &Event, int32_t Priority) override;
    void Clear() override;
    bool Delete(int32_t Index) override;
    TCustomParser *FindParser() const override;
    int32_t IndexOf(const QString &Name) const override;
    void Notify(TNotifyType NotifyType, QObject *Component) override;

    int32_t Count() const { return static_cast<int32_t>(FEventData.Events.size()); }
    const TEvent &Event(int32_t Index) const { return FEventData.Events.at(Index); }
    // Position of this manager among the events of the manager above; -1 when not registered.
    int32_t FunctionHandle() const { return FFunctionHandle; }

    // Calls the event at Index; false when it has no handler or did not handle the call.
    virtual bool CallEvent(int32_t Index, const TFunction *AFunction, const TType *AType, TValue &Value,
                           const TValue &LValue, const TValue &RValue, const TParameterArray &ParameterArray);
    // The hook handler: the events by descending priority, then the parser's previous hook.
    virtual bool FunctionEvent(const TFunction *AFunction, const TType *AType, TValue &Value, const TValue &LValue,
                               const TValue &RValue, const TParameterArray &ParameterArray);

private:
    struct Hook;
    TFunctionEvent MakeHook();
    bool HoldsParserHook() const;
    bool RegisteredAbove() const;
    void SortEvents();

    TEventData FEventData;
    QPointer<TCustomParser> FParser;
    QPointer<TCustomEventManager> FEventManager;
    TNotifyManager *FNotifyManager = nullptr;
    QString FFunctionName;
    int32_t FFunctionHandle = -1;
    int32_t FPriority = 0;
    TFunctionEvent FFunctionEvent;
    bool FConnected = false;
    std::mutex fSortLock;
};

} // namespace formula
