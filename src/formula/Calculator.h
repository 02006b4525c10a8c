#pragma once
// The calculator: a math parser with its event manager, the named values, a parse manager that
// answers formula requests in fourteen result types, and a pool of calculation threads. One global
// calculator serves the data labels, thematic maps, report texts and import templates.
#include "formula/ParseManager.h"
#include "formula/ParseValueList.h"
#include "formula/Thread.h"

#include <QPointer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace formula {

FORMULA_ERROR_CLASS(ECalculatorError, Exception)

class TCalculator;
class TSyncThread;

// Runs the library's queue of synchronized calls (ProcessSyncQueue) on its thread every Interval
// milliseconds while it has users, so that workers can hand work to the main thread.
class TSyncTimer : public TComponent
{
public:
    explicit TSyncTimer(QObject *AOwner = nullptr);
    ~TSyncTimer() override;

    // One user more; the first starts the timer.
    void SetTimer();
    // One user less (from any thread); after the last the timer stops.
    void DeleteTimer();
    int32_t Interval() const { return FInterval; }
    void SetInterval(int32_t Value);
    int32_t UpdateCount() const { return FUpdateCount.load(); }

private:
    void Tick();

    std::atomic<int32_t> FUpdateCount{0};
    int32_t FInterval = 10;
    TCriticalSection FLock;
    QTimer *FTimer;
};

using TSyncMethod = std::function<void(TSyncThread *Thread)>;

// A thread whose work and end are methods of its owner; its end runs on the main thread.
class TSyncThread : public TThread
{
public:
    explicit TSyncThread(QObject *AOwner = nullptr);
    ~TSyncThread() override;

    // Registers with the timer first.
    bool Start() override;
    // Queues Method for the main thread; nothing without a timer.
    void Synchronize(const std::function<void()> &Method) override;

    TSyncTimer *Timer() const { return FTimer.data(); }
    void SetTimer(TSyncTimer *Value) { FTimer = Value; }
    TSyncMethod OnWork;
    TSyncMethod OnDone;

protected:
    void Execute() override;
    void Finish() override;
    virtual void DoWork();
    virtual void DoDone();

private:
    QPointer<TSyncTimer> FTimer;
};

// A worker of the pool: its slice of the batch and its own parse manager.
class TCalcThread : public TSyncThread
{
public:
    explicit TCalcThread(QObject *AOwner = nullptr);
    ~TCalcThread() override;

    int32_t Count() const { return FCount; }
    void SetCount(int32_t Value) { FCount = Value; }
    int32_t Index() const { return FIndex; }
    void SetIndex(int32_t Value) { FIndex = Value; }
    TParseManager *ParseManager() const { return FParseManager; }

private:
    int32_t FCount = 0;
    int32_t FIndex = 0;
    TParseManager *FParseManager;
};

// One formula of a batch and, once the pool has run, its value.
struct TThreadItem
{
    QString Text;
    TValue Value = DefaultValue;
};

namespace calculator {

// The calculator's pool of calculation threads: a batch of formula texts cut into at most
// ThreadCount contiguous slices, each evaluated by a worker with its own parse manager over the
// calculator's parser. Stops are cooperative.
class TThread : public TNotifyControl
{
public:
    using TThreadDoneEvent = std::function<void(TSyncThread *Thread)>;

    explicit TThread(QObject *AOwner = nullptr);
    TThread(QObject *AOwner, TCalculator *ACalculator);
    ~TThread() override;

    // Refuses table changes while workers run (the calculator's CheckThread).
    void Notify(TNotifyType NotifyType, QObject *Component) override;

    // Appends a formula to the batch; its index.
    virtual int32_t AddText(const QString &Text);
    // Holds the pool busy (ActiveThreadCount + 1) / releases it.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual void CheckThread(const TNotifyType *NotifyType) const;
    // Empties the batch.
    virtual void Clear();
    // Gives every worker a copy of the calculator's cached formulas; false when it cannot run.
    virtual bool ShareCache();
    // Starts the workers on the batch; false when there is nothing to do or no calculator, or the
    // parser is inside an update bracket.
    virtual bool Execute();
    // Pumps the main thread's events until every worker has ended; false when none was running.
    // Raises the first error a worker ended with.
    virtual bool WaitFor();
    // Asks every running worker to stop after its current formula.
    void Stop();

    int32_t CacheSize() const { return FCacheSize; }
    void SetCacheSize(int32_t Value) { FCacheSize = Value; }
    const TThreadDoneEvent &OnThreadDone() const { return FOnThreadDone; }
    void SetOnThreadDone(const TThreadDoneEvent &Value) { FOnThreadDone = Value; }
    const std::function<void()> &OnDone() const { return FOnDone; }
    void SetOnDone(const std::function<void()> &Value) { FOnDone = Value; }
    bool Optimization() const { return FOptimization; }
    void SetOptimization(bool Value) { FOptimization = Value; }
    int32_t ThreadCount() const { return FThreadCount; }
    void SetThreadCount(int32_t Value) { FThreadCount = Value; }
    uint32_t StopTimeout() const { return FStopTimeout; }
    void SetStopTimeout(uint32_t Value) { FStopTimeout = Value; }
    TCalculator *Calculator() const { return FCalculator; }
    // Refused while workers run.
    void SetCalculator(TCalculator *Value);
    TCustomEventManager *EventManager() const { return FEventManager.data(); }
    // Refused while workers run.
    void SetEventManager(TCustomEventManager *Value);
    TSyncTimer *Timer() const { return FTimer; }
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority Value) { FPriority = Value; }
    int32_t StackSize() const { return FStackSize; }
    void SetStackSize(int32_t Value) { FStackSize = Value; }
    int32_t ActiveThreadCount() const { return FActiveThreadCount.load(); }
    int32_t ItemCount() const { return static_cast<int32_t>(FItemList.size()); }
    bool Finished() const { return ActiveThreadCount() == 0; }
    const TThreadItem &GetItem(int32_t Index) const { return *FItemList.at(Index); }
    // The workers kept for the next run.
    int32_t WorkerCount() const { return static_cast<int32_t>(FThreadList.size()); }
    TCalcThread *Worker(int32_t Index) const { return FThreadList.at(Index); }
    // The first error a worker of the last batch ended with; null when none.
    std::exception_ptr Error() const { return FError; }

protected:
    virtual void AttachEventManager();
    virtual void DetachEventManager();
    virtual void AllThreadsDone();
    virtual void ThreadDone(TSyncThread *Thread);
    virtual void WorkerBody(TSyncThread *Thread);
    virtual void WorkerFinished(TSyncThread *Thread);
    virtual int32_t AddItem(const QString &Text);
    virtual TCalcThread *NewWorker();
    virtual void ConfigureWorker(TCalcThread *Thread);

private:
    // True when a run may start (step 2 of Execute).
    bool CanRun() const;
    // Serves the main thread's queue until every started worker has ended.
    void Drain();
    TCalcThread *WorkerAt(int32_t Index);

    int32_t FCacheSize = 0;
    TThreadDoneEvent FOnThreadDone;
    bool FOptimization = true;
    int32_t FThreadCount = 20;
    uint32_t FStopTimeout = 1000;
    TCalculator *FCalculator = nullptr;
    QPointer<TCustomEventManager> FEventManager;
    std::function<void()> FOnDone;
    TSyncTimer *FTimer;
    std::vector<std::unique_ptr<TThreadItem>> FItemList;
    std::vector<TCalcThread *> FThreadList;
    TThreadPriority FPriority = tpNormal;
    int32_t FStackSize = 0;
    std::atomic<int32_t> FActiveThreadCount{0};
    std::atomic<int32_t> FPending{0}; // started workers whose end has not run yet
    std::exception_ptr FError;
};

} // namespace calculator

class TCalculator : public TComponent, public TValueReadings<TCalculator>
{
public:
    explicit TCalculator(QObject *AOwner = nullptr);
    ~TCalculator() override;

    // Returned, not raised.
    virtual ECalculatorError CalculatorError(const QString &Msg) const;
    virtual ECalculatorError CalculatorErrorFmt(const QString &Msg, const QVariantList &Args) const;
    // Raises "Cannot perform the operation while one or more threads are running" while workers
    // run, for no notification type or one announcing a change of functions or types.
    virtual void CheckThread(const TNotifyType *NotifyType = nullptr) const;
    virtual void BeginUpdate();
    // The last bracket closed: the parser is notified ntCompile (caches cleared, compiled results
    // of every connected component dropped).
    virtual void EndUpdate();

    // The value of a formula (through the parse manager); raised while workers run.
    virtual TValue AsValue(const QString &Text);
    QString AsString(const QString &Text);

    // The named values.
    virtual void Clear();
    // False for an index outside the values.
    virtual bool Delete(int32_t Index);
    virtual bool Delete(const QString &AName);
    virtual int32_t IndexOf(const QString &AName) const;
    // Appends lines "Name=Value" and registers them all.
    virtual void AddStrings(const TStrings &Strings);
    // Replaces the values by the file's lines; false when it cannot be read (nothing changed).
    virtual bool LoadFromFile(const QString &FileName);
    virtual bool SaveToFile(const QString &FileName) const;
    int32_t Count() const { return FParseValueList->Count(); }
    QString GetItemName(int32_t Index) const;
    // The text of the named value; empty when the name is absent.
    QString GetItemValue(const QString &AName) const;
    QString GetItemValueFromIndex(int32_t Index) const;
    void SetItemValue(const QString &AName, const QString &Value);
    void SetItemValueFromIndex(int32_t Index, const QString &Value);
    bool GetOptimizable(const QString &AName) const;
    void SetOptimizable(const QString &AName, bool Value);
    bool GetOptimizableFromIndex(int32_t Index) const;
    void SetOptimizableFromIndex(int32_t Index, bool Value);

    TEventManager *EventManager() const { return FEventManager; }
    TParseManager *ParseManager() const { return FParseManager; }
    TParseValueList *ParseValueList() const { return FParseValueList; }
    TMathParser *Parser() const { return FParser; }
    calculator::TThread *Thread() const { return FThread; }
    int32_t CacheSize() const { return FParseManager->MaxCount(); }
    void SetCacheSize(int32_t Value) { FParseManager->SetMaxCount(Value); }

protected:
    virtual TFunction *EntryOfIndex(int32_t Index) const;
    virtual TFunction *EntryOfName(const QString &AName) const;
    virtual TFunction *EntryOfItem(const TParseValueList::TItem *Item) const;
    // The entry of a name; raises "Value \"%s\" not found" when there is none.
    virtual TFunction *NeedEntry(const QString &AName) const;

private:
    TMathParser *FParser;
    TEventManager *FEventManager;
    TParseValueList *FParseValueList;
    TParseManager *FParseManager;
    calculator::TThread *FThread;
};

// The global calculator: made on first use, which must be on the main thread, and freed with the
// application object.
TCalculator &Calculator();

enum TTextPartResult : uint8_t { tpReal, tpText };

// Every part of Text from "<" to the next ">" replaced by the calculator's value of it: AsDouble
// written as a real (tpReal, report texts) or AsString (tpText, import templates); a part that
// fails gives "!ОШИБКА". A "<" without a later ">" stays as written.
QString CalculateTextParts(TCalculator &ACalculator, const QString &Text, TTextPartResult Result);

// Every "[name]" of Formula whose name Field knows (letter case is Field's matter) replaced by the
// value in brackets, written in full without an exponent ("(-3.2)", "(0.00000015)"), so that
// negative and very small values stay one operand. Other brackets stay as written.
QString SubstituteFieldValues(const QString &Formula, const std::function<bool(const QString &Name, double &Value)> &Field,
                              QChar DecimalSeparator = u'.');

} // namespace formula
