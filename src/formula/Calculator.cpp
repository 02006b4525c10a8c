/*
 * Evaluates formulas over named values, on the caller's thread or spread over a pool of workers,
 * and expands formulas embedded in texts. TCalculator owns a parser, an event manager, a value
 * list and a parse manager; each worker has a parse manager of its own over the same parser. While
 * the pool's FActiveThreadCount is above zero, CheckThread refuses changes to the calculator. A
 * run goes from Execute through WorkerBody to WorkerFinished, whose calls arrive by way of the
 * sync queue that TSyncTimer serves, and WaitFor collects its error.
 */
#include "formula/Calculator.h"

#include "formula/ParseCache.h"

#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <optional>

namespace formula {

namespace {

const QString kThreadsRunning = QStringLiteral("Cannot perform the operation while one or more threads are running");

} // namespace

// ---------------------------------------------------------------------------------------------
// TSyncTimer

TSyncTimer::TSyncTimer(QObject *AOwner) : TComponent(AOwner), FTimer(new QTimer(this))
{
    FTimer->setInterval(FInterval);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TSyncTimer::~TSyncTimer()
{
    BeginDestroy();
}

void TSyncTimer::SetInterval(int32_t Value)
{
    // A zero QTimer interval would fire on every pass of the event loop, so 1 ms is the floor.
    FInterval = std::max(Value, 1);
    FTimer->setInterval(FInterval);
}

// Counts the users of the timer; only the step from 0 to 1 starts it. The start goes through
// invokeMethod because a QTimer may be started only from its own thread, and the caller may be on
// another.
void TSyncTimer::SetTimer()
{
    std::lock_guard<TCriticalSection> guard(FLock);
    if (FUpdateCount++ == 0)
        QMetaObject::invokeMethod(FTimer, qOverload<>(&QTimer::start), Qt::AutoConnection);
}

// Only lowers the count, so it can be called from a thread other than the timer's, where
// QTimer::stop is not allowed.
void TSyncTimer::DeleteTimer()
{
    std::lock_guard<TCriticalSection> guard(FLock);
    if (FUpdateCount > 0)
        --FUpdateCount; // the timer stops itself at its next tick
}

// The queue is served before the count is read, so after the count falls to 0 there is still one
// more pass, which delivers what was queued before. It is served outside FLock, so other threads
// can change the count while queued methods run.
void TSyncTimer::Tick()
{
    ProcessSyncQueue();
    std::lock_guard<TCriticalSection> guard(FLock);
    if (FUpdateCount == 0)
        FTimer->stop();
}

// ---------------------------------------------------------------------------------------------
// TSyncThread and TCalcThread

TSyncThread::TSyncThread(QObject *AOwner) : TThread(AOwner) {}

TSyncThread::~TSyncThread()
{
    BeginDestroy();
}

bool TSyncThread::Start()
{
    // Counted before the thread starts, so that Finish has a count to give back; a start that
    // fails gives it back below.
    if (TSyncTimer *timer = Timer())
        timer->SetTimer();
    if (TThread::Start())
        return true;
    if (TSyncTimer *timer = Timer())
        timer->DeleteTimer();
    return false;
}

void TSyncThread::Synchronize(const std::function<void()> &Method)
{
    // A thread without a timer drops the method, as nothing here would serve the queue for it.
    if (Timer())
        formula::Synchronize(Method);
}

void TSyncThread::Execute()
{
    DoWork();
}

void TSyncThread::Finish()
{
    // OnDone comes before the count goes down, so the timer is still held while a synchronized
    // OnDone waits for the queue.
    DoDone();
    if (TSyncTimer *timer = Timer())
        timer->DeleteTimer();
}

void TSyncThread::DoWork()
{
    if (OnWork)
        OnWork(this);
}

void TSyncThread::DoDone()
{
    if (!OnDone)
        return;
    // On the main thread the handler is called directly; from any other it goes through the queue,
    // and is dropped when the thread has no timer.
    if (IsMainThread())
        OnDone(this);
    else
        Synchronize([this] { OnDone(this); });
}

TCalcThread::TCalcThread(QObject *AOwner) : TSyncThread(AOwner), FParseManager(new TParseManager(this))
{
    FParseManager->SetName(QStringLiteral("ParseManager"));
}

TCalcThread::~TCalcThread()
{
    BeginDestroy();
}

// ---------------------------------------------------------------------------------------------
// The pool

namespace calculator {

TThread::TThread(QObject *AOwner) : TNotifyControl(AOwner), FTimer(new TSyncTimer(this))
{
    FTimer->SetName(QStringLiteral("Timer"));
}

TThread::TThread(QObject *AOwner, TCalculator *ACalculator) : TThread(AOwner)
{
    FCalculator = ACalculator;
}

// The order matters: the workers are told to stop, then Drain serves their end calls, which still
// use this object, and only after that is the listener detached.
TThread::~TThread()
{
    Stop();
    Drain();
    DetachEventManager();
    BeginDestroy();
}

void TThread::Drain()
{
    // A worker's end runs on this thread: the queue is served until every worker has ended.
    while (FPending > 0) {
        // Sleeps until an event arrives. The pool's timer keeps ticking while workers run, so the
        // loop wakes even when nothing else happens.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ProcessSyncQueue();
    }
    // FPending reaches 0 inside the end handlers, which may be before the threads themselves are
    // over; this waits for the rest.
    for (TCalcThread *worker : FThreadList)
        worker->WaitFor();
}

void TThread::CheckThread(const TNotifyType *NotifyType) const
{
    if (FCalculator)
        FCalculator->CheckThread(NotifyType);
}

// Receives the event manager's notices. An exception thrown here refuses a change of functions or
// types while workers run.
void TThread::Notify(TNotifyType NotifyType, QObject *)
{
    CheckThread(&NotifyType);
}

void TThread::AttachEventManager()
{
    if (IsAlive(FEventManager.data()))
        FEventManager->NotifyManager()->Add(this);
}

void TThread::DetachEventManager()
{
    if (IsAlive(FEventManager.data()))
        FEventManager->NotifyManager()->Delete(this);
}

// Setting the same manager again returns before the thread check, so it is allowed even during a
// run. Otherwise the old manager loses this listener before the new one gets it.
void TThread::SetEventManager(TCustomEventManager *Value)
{
    if (Value == FEventManager.data())
        return;
    CheckThread(nullptr);
    DetachEventManager();
    FEventManager = Value;
    AttachEventManager();
}

void TThread::SetCalculator(TCalculator *Value)
{
    CheckThread(nullptr);
    FCalculator = Value;
}

// Makes no thread check itself; AddText does. Growing FItemList can move the storage that
// WorkerBody indexes, so no item may be added during a run. The result is the index of the new
// item.
int32_t TThread::AddItem(const QString &Text)
{
    FItemList.push_back(std::make_unique<TThreadItem>(TThreadItem{Text, DefaultValue}));
    return ItemCount() - 1;
}

int32_t TThread::AddText(const QString &Text)
{
    CheckThread(nullptr);
    return AddItem(Text);
}

void TThread::Clear()
{
    CheckThread(nullptr);
    FItemList.clear();
}

// Raises the same count as running workers do, so until EndUpdate the calculator refuses changes,
// and Execute too, as if a run were on.
void TThread::BeginUpdate()
{
    ++FActiveThreadCount;
}

void TThread::EndUpdate()
{
    if (FActiveThreadCount > 0)
        --FActiveThreadCount;
}

// An open parser update also blocks a run, so that workers do not compile against tables that are
// being changed.
bool TThread::CanRun() const
{
    return FThreadCount >= 1 && FCalculator && FCalculator->Parser()->UpdateCount() == 0;
}

// All workers share the pool's timer and the calculator's parser and event manager. The callbacks
// capture the pool, so it must outlive every run; its destructor drains the workers for that
// reason.
TCalcThread *TThread::NewWorker()
{
    auto *worker = new TCalcThread(this);
    worker->SetTimer(FTimer);
    worker->ParseManager()->SetParser(FCalculator->Parser());
    worker->ParseManager()->SetEventManager(FCalculator->EventManager());
    worker->OnWork = [this](TSyncThread *thread) { WorkerBody(thread); };
    worker->OnDone = [this](TSyncThread *thread) { WorkerFinished(thread); };
    return worker;
}

// Workers are made on demand up to Index and reused by later runs; AllThreadsDone removes the
// surplus.
TCalcThread *TThread::WorkerAt(int32_t Index)
{
    while (WorkerCount() <= Index)
        FThreadList.push_back(NewWorker());
    return FThreadList[Index];
}

// Applied before each start, so changed pool settings reach existing workers with the next run.
void TThread::ConfigureWorker(TCalcThread *Thread)
{
    Thread->ParseManager()->SetMaxCount(FCacheSize);
    Thread->ParseManager()->SetOptimization(FOptimization);
    Thread->SetStackSize(FStackSize);
    Thread->SetPriority(FPriority);
    Thread->SetStopTimeout(FStopTimeout);
}

bool TThread::ShareCache()
{
    CheckThread(nullptr);
    if (!CanRun())
        return false;
    TParseManager *source = FCalculator->ParseManager();
    for (int32_t i = 0; i < FThreadCount; ++i) {
        TParseManager *target = WorkerAt(i)->ParseManager();
        // The limit is raised so that the copied entries fit: a worker with a limit of 100 that
        // holds 40 entries, given 80 more, gets 120. A limit that is already large enough stays.
        target->SetMaxCount(std::max(target->MaxCount(), target->Count() + source->Count()));
        source->AppendTo(target);
    }
    return true;
}

// Starts the workers and returns without waiting for them; false means that nothing was started,
// because the list is empty or CanRun refuses. Results are complete once WaitFor has returned.
bool TThread::Execute()
{
    CheckThread(nullptr);
    if (FItemList.empty() || !CanRun())
        return false;
    // Workers share the parser: its tables are prepared (and pending notices delivered) here, on
    // the parser's thread, before any of them compiles.
    FCalculator->Parser()->Prepare();
    FError = nullptr;
    const int32_t items = ItemCount();
    // Never more workers than items, so chunk is at least 1. The last worker also takes the
    // remainder: 10 items on 4 threads give a chunk of 2, so three workers take 2 items each and
    // the last takes 10 - 6 = 4.
    const int32_t n = std::min(FThreadCount, items);
    const int32_t chunk = items / n;
    // Both counts are set for the whole run before the first start, so an early end cannot bring
    // them to 0 while other workers are still to be started. The first refuses changes, the second
    // tells Drain how many ends are outstanding.
    FActiveThreadCount = n;
    FPending = n;
    for (int32_t i = 0; i < n; ++i) {
        TCalcThread *worker = WorkerAt(i);
        worker->WaitFor(); // a worker of the last run has ended its thread
        ConfigureWorker(worker);
        worker->SetIndex(i * chunk);
        worker->SetCount(i == n - 1 ? items - i * chunk : chunk);
        if (!worker->Start()) {
            // Workers from i on will never report an end, so their share is taken back: with n = 4
            // and a failure at i = 1, 3 are removed and the one already running stays counted.
            FActiveThreadCount -= n - i;
            FPending -= n - i;
            throw FCalculator->CalculatorError(QStringLiteral("A calculation thread could not be started"));
        }
    }
    return true;
}

// Runs on the worker's thread. The blocks do not overlap, so each item has a single writer and
// needs no lock. Stop takes effect between items: the current formula is finished first, and items
// not reached keep the value they had.
void TThread::WorkerBody(TSyncThread *Thread)
{
    auto *worker = static_cast<TCalcThread *>(Thread);
    const int32_t end = worker->Index() + worker->Count();
    for (int32_t i = worker->Index(); i < end && !worker->Stopped() && FCalculator; ++i) {
        TThreadItem &item = *FItemList[i];
        item.Value = worker->ParseManager()->AsValue(item.Text);
    }
}

// The counts fall before the handlers are called, so when the last worker ends, FOnDone can
// already change the calculator without being refused.
void TThread::WorkerFinished(TSyncThread *Thread)
{
    --FPending;
    if (FActiveThreadCount > 0)
        --FActiveThreadCount;
    ThreadDone(Thread);
    if (FActiveThreadCount == 0)
        AllThreadsDone();
    // An exception that ended the worker is kept for WaitFor; only the first one of a run is
    // stored.
    try {
        Thread->RaiseFatalException();
    } catch (...) {
        if (!FError)
            FError = std::current_exception();
    }
}

void TThread::ThreadDone(TSyncThread *Thread)
{
    if (FOnThreadDone)
        FOnThreadDone(Thread);
}

void TThread::AllThreadsDone()
{
    // Workers beyond ThreadCount go once their threads have ended.
    while (WorkerCount() > std::max(FThreadCount, 0)) {
        // Deleted later and not at once, because this runs inside the end handler of a worker that
        // may be the very one removed.
        FThreadList.back()->deleteLater();
        FThreadList.pop_back();
    }
    if (FOnDone)
        FOnDone();
}

void TThread::Stop()
{
    for (TCalcThread *worker : FThreadList)
        worker->Stop();
}

// Throws the run's first worker error, but only after it had to wait; false means that no worker
// end was outstanding.
bool TThread::WaitFor()
{
    if (FPending == 0)
        return false;
    Drain();
    // The exchange empties FError before the throw, so one error is not thrown twice.
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
    return true;
}

} // namespace calculator

// ---------------------------------------------------------------------------------------------
// TCalculator

TCalculator::TCalculator(QObject *AOwner) : TComponent(AOwner)
{
    // Built in order of use: the parser and the event manager exist before the objects that are
    // pointed at them.
    FParser = new TMathParser(this);
    FParser->SetName(QStringLiteral("Parser"));
    FEventManager = new TEventManager(this);
    FEventManager->SetName(QStringLiteral("EventManager"));
    FParser->Connect(FEventManager);
    FParseValueList = new TParseValueList(this);
    FParseValueList->SetName(QStringLiteral("ValueList"));
    FParseValueList->SetEventManager(FEventManager);
    FParseManager = new TParseManager(this);
    FParseManager->SetName(QStringLiteral("ParseManager"));
    FParseManager->SetParser(FParser);
    FParseManager->SetEventManager(FEventManager);
    FThread = new calculator::TThread(this, this);
    FThread->SetName(QStringLiteral("Thread"));
    FThread->SetEventManager(FEventManager);
    // The parser is whole now: its caches can count and resize themselves.
    FParser->Cache()->SetSmartCache(true);
}

TCalculator::~TCalculator()
{
    // The pool first: its workers use everything else.
    delete FThread;
    // CheckThread tests this pointer, so a notice sent while the objects below are deleted finds
    // null and not a freed pool.
    FThread = nullptr;
    delete FParseManager;
    delete FParseValueList;
    delete FEventManager;
    BeginDestroy();
}

ECalculatorError TCalculator::CalculatorError(const QString &Msg) const
{
    return ECalculatorError(Msg);
}

ECalculatorError TCalculator::CalculatorErrorFmt(const QString &Msg, const QVariantList &Args) const
{
    return ECalculatorError(FormatText(Msg, Args));
}

// Without a notice type, any active thread is a reason to refuse. With one, only the four notices
// that come before a function or type is added or deleted are refused; all others pass during a
// run.
void TCalculator::CheckThread(const TNotifyType *NotifyType) const
{
    if (!FThread || FThread->ActiveThreadCount() == 0)
        return;
    if (!NotifyType || *NotifyType == ntBeforeFunctionAdd || *NotifyType == ntBeforeFunctionDelete ||
        *NotifyType == ntBeforeTypeAdd || *NotifyType == ntBeforeTypeDelete)
        throw CalculatorError(kThreadsRunning);
}

void TCalculator::BeginUpdate()
{
    CheckThread();
    FParser->BeginUpdate();
}

// Makes no thread check, so an open update can always be closed. Updates nest, and only the
// outermost end sends the notice to compile again.
void TCalculator::EndUpdate()
{
    FParser->EndUpdate();
    if (FParser->UpdateCount() == 0)
        FParser->Notify(ntCompile, this);
}

TValue TCalculator::AsValue(const QString &Text)
{
    CheckThread();
    return FParseManager->AsValue(Text);
}

QString TCalculator::AsString(const QString &Text)
{
    return ValueToText(AsValue(Text), FParser->DecimalSeparator());
}

void TCalculator::Clear()
{
    CheckThread();
    FParseValueList->Clear();
    FParseManager->Clear();
}

bool TCalculator::Delete(int32_t Index)
{
    CheckThread();
    return FParseValueList->Delete(Index);
}

bool TCalculator::Delete(const QString &AName)
{
    return Delete(IndexOf(AName));
}

int32_t TCalculator::IndexOf(const QString &AName) const
{
    return FParseValueList->IndexOf(AName);
}

void TCalculator::AddStrings(const TStrings &Strings)
{
    CheckThread();
    // The lines go straight into the underlying list, which is changed only while the value list
    // is detached; Attach then takes them up.
    FParseValueList->Detach();
    FParseValueList->List().AddStrings(Strings);
    FParseValueList->Attach();
}

bool TCalculator::LoadFromFile(const QString &FileName)
{
    CheckThread();
    // Read into a list of its own first, so a file that cannot be read leaves the present values
    // untouched.
    THashStringList lines;
    if (!lines.LoadFromFile(FileName))
        return false;
    FParseValueList->Clear();
    FParseValueList->List().AddStrings(lines);
    FParseValueList->Attach();
    return true;
}

bool TCalculator::SaveToFile(const QString &FileName) const
{
    return FParseValueList->List().SaveToFile(FileName);
}

QString TCalculator::GetItemName(int32_t Index) const
{
    return FParseValueList->LineName(Index);
}

QString TCalculator::GetItemValue(const QString &AName) const
{
    return GetItemValueFromIndex(IndexOf(AName));
}

// An index out of range gives an empty text, where SetItemValueFromIndex raises. A plain value is
// only formatted, while a script is executed at each read, so its text follows the values it uses.
QString TCalculator::GetItemValueFromIndex(int32_t Index) const
{
    const TParseValueList::TItem *item =
        Index >= 0 && Index < Count() ? FParseValueList->Item(Index) : nullptr;
    if (!item)
        return QString();
    if (item->Item.ItemType != itScript)
        return ValueToText(item->Item.Value, FParser->DecimalSeparator());
    TByteDynArray script = item->Item.Script; // a copy runs
    return ValueToText(*FParser->Execute(script), FParser->DecimalSeparator());
}

void TCalculator::SetItemValue(const QString &AName, const QString &Value)
{
    CheckThread();
    FParseValueList->AssignValue(AName, Value);
}

void TCalculator::SetItemValueFromIndex(int32_t Index, const QString &Value)
{
    CheckThread();
    if (Index < 0 || Index >= Count())
        throw CalculatorErrorFmt(QStringLiteral("Value with the index of \"%d\" does not exists"), {Index});
    FParseValueList->AssignValue(GetItemName(Index), Value);
}

TFunction *TCalculator::EntryOfItem(const TParseValueList::TItem *Item) const
{
    return FParseValueList->EntryOf(Item);
}

TFunction *TCalculator::EntryOfIndex(int32_t Index) const
{
    return Index >= 0 && Index < Count() ? EntryOfItem(FParseValueList->Item(Index)) : nullptr;
}

TFunction *TCalculator::EntryOfName(const QString &AName) const
{
    QString name;
    return EntryOfItem(FParseValueList->Find(AName, name));
}

TFunction *TCalculator::NeedEntry(const QString &AName) const
{
    TFunction *entry = EntryOfName(AName);
    if (!entry)
        throw CalculatorErrorFmt(QStringLiteral("Value \"%s\" not found"), {AName});
    return entry;
}

bool TCalculator::GetOptimizable(const QString &AName) const
{
    return NeedEntry(AName)->Optimizable;
}

// Creates the value when the name is unknown, so that the flag has an entry to be stored in;
// GetOptimizable raises in that case.
void TCalculator::SetOptimizable(const QString &AName, bool Value)
{
    CheckThread();
    TFunction *entry = EntryOfName(AName);
    if (!entry) {
        FParseValueList->AssignValue(AName, QString());
        entry = EntryOfName(AName);
    }
    if (!entry)
        throw CalculatorErrorFmt(QStringLiteral("Value with the name of \"%s\" does not exists"), {AName});
    entry->Optimizable = Value;
    FParser->Notify(ntCompile, this); // formulas that folded the value are compiled again
}

bool TCalculator::GetOptimizableFromIndex(int32_t Index) const
{
    TFunction *entry = EntryOfIndex(Index);
    if (!entry)
        throw CalculatorErrorFmt(QStringLiteral("Value with the index of \"%d\" does not exists"), {Index});
    return entry->Optimizable;
}

void TCalculator::SetOptimizableFromIndex(int32_t Index, bool Value)
{
    CheckThread();
    TFunction *entry = EntryOfIndex(Index);
    if (!entry)
        throw CalculatorErrorFmt(QStringLiteral("Value with the index of \"%d\" does not exists"), {Index});
    entry->Optimizable = Value;
    FParser->Notify(ntCompile, this);
}

// ---------------------------------------------------------------------------------------------
// The global calculator

namespace {

std::atomic<TCalculator *> gCalculator{nullptr};

void FreeCalculator()
{
    // The pointer is emptied before the object is destroyed, so a repeated call deletes nothing.
    delete gCalculator.exchange(nullptr);
}

} // namespace

// The first call must come from the main thread, later ones may come from any. As only one thread
// ever creates the object, no lock is needed; the release store pairs with the acquire load, so
// other threads see it fully built.
TCalculator &Calculator()
{
    if (TCalculator *c = gCalculator.load(std::memory_order_acquire))
        return *c;
    if (!IsMainThread())
        throw ECalculatorError(QStringLiteral("The calculator is made on the main thread"));
    auto *c = new TCalculator;
    gCalculator.store(c, std::memory_order_release);
    // The routine runs while the application object is being destroyed, so the pool ends while Qt
    // is still usable. Without an application object no cleanup is registered.
    if (QCoreApplication::instance())
        qAddPostRoutine(FreeCalculator);
    return *c;
}

// ---------------------------------------------------------------------------------------------
// Texts of the callers

namespace {

// Every part of Text between Open and the next Close replaced by what Replace makes of it; a part
// that Replace declines stays as written, and so does an Open without a later Close.
QString ReplaceParts(const QString &Text, QChar Open, QChar Close,
                     const std::function<std::optional<QString>(const QString &Part)> &Replace)
{
    QString out;
    qsizetype p = 0;
    // With square brackets, a[L]b copies a, hands L to Replace and goes on at b. Parts do not
    // nest: in [[x] the part is [x. Replaced text goes to the result and is not scanned again.
    while (p < Text.size()) {
        const qsizetype open = Text.indexOf(Open, p);
        const qsizetype close = open < 0 ? -1 : Text.indexOf(Close, open + 1);
        if (close < 0) {
            out += QStringView(Text).mid(p);
            break;
        }
        out += QStringView(Text).mid(p, open - p);
        const std::optional<QString> value = Replace(Text.mid(open + 1, close - open - 1));
        out += value ? QStringView(*value) : QStringView(Text).mid(open, close - open + 1);
        p = close + 1;
    }
    return out;
}

// A real in full: the shortest digits that read back as the same binary64, never an exponent.
QString PlainNumber(double Value, QChar DecimalSeparator)
{
    // Not-a-number and the infinities have no digits, so they are written as divisions that give
    // them in IEEE arithmetic.
    if (std::isnan(Value))
        return QStringLiteral("0/0");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-1/0") : QStringLiteral("1/0");
    // Fixed notation can be long: the largest binary64 has 309 integer digits and the smallest
    // needs 324 decimals, so 400 characters have room for both.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    if (DecimalSeparator != u'.')
        text.replace(u'.', DecimalSeparator);
    return text;
}

} // namespace

QString CalculateTextParts(TCalculator &ACalculator, const QString &Text, TTextPartResult Result)
{
    return ReplaceParts(Text, u'<', u'>', [&](const QString &part) -> std::optional<QString> {
        // Caught for each part, so one bad formula becomes the error mark in its place and the
        // other parts are still calculated.
        try {
            return Result == tpReal ? RealToText(ACalculator.AsDouble(part)) : ACalculator.AsString(part);
        } catch (const std::exception &) {
            return QStringLiteral("!ОШИБКА");
        }
    });
}

QString SubstituteFieldValues(const QString &Formula,
                              const std::function<bool(const QString &Name, double &Value)> &Field,
                              QChar DecimalSeparator)
{
    return ReplaceParts(Formula, u'[', u']', [&](const QString &name) -> std::optional<QString> {
        double value = 0;
        // The parentheses keep the number whole inside the formula: with x = -2, 3-[x] becomes
        // 3-(-2). A name that Field does not know stays as written, brackets included.
        if (Field && Field(name, value))
            return u'(' + PlainNumber(value, DecimalSeparator) + u')';
        return std::nullopt;
    });
}

} // namespace formula
