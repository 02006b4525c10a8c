#pragma once
// The refresh registry: windows that show calculation results register a procedure that
// re-reads them; every successful calculation runs them all. An entry dies with its window.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

using TCalcTriggerProc = std::function<void()>;

struct TCalcTrigger
{
    QPointer<QObject> obj;
    const QObject *key = nullptr; // the window's address, also after it is gone
    TCalcTriggerProc proc;
};

struct TCalcTriggers
{
    std::vector<TCalcTrigger> triggers;

    bool Has(const QObject *_obj) const;
    void Clear() { triggers.clear(); }
    // Registers the window once (a second Add of it changes nothing).
    void Add(QObject *_obj, TCalcTriggerProc _Proc);
    // Removes every registration of the window.
    void Delete(const QObject *_obj);
    // Runs every live entry's procedure under the busy window; an entry removed or a window
    // destroyed meanwhile is skipped.
    void Process();
};

extern TCalcTriggers CalcTriggers;
