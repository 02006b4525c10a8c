/*
 * Keeps the registered refresh procedures and runs them in list order under the wait window. The
 * QPointer tells whether a window still lives, while the raw key identifies its entry.
 */
#include "shell/CalcTriggers.h"
#include "shell/dialogs/WaitForm.h"

TCalcTriggers CalcTriggers;

bool TCalcTriggers::Has(const QObject *_obj) const
{
    for (const TCalcTrigger &t : triggers)
        if (t.key == _obj && t.obj)
            return true;
    return false;
}

void TCalcTriggers::Add(QObject *_obj, TCalcTriggerProc _Proc)
{
    // Entries of destroyed windows go first: a new window may reuse an old address.
    std::erase_if(triggers, [](const TCalcTrigger &t) { return !t.obj; });
    if (!_obj || Has(_obj))
        return;
    triggers.push_back({_obj, _obj, std::move(_Proc)});
}

void TCalcTriggers::Delete(const QObject *_obj)
{
    for (size_t i = 0; i < triggers.size();) {
        if (triggers[i].key == _obj) {
            // The last entry fills the gap, so order is not kept: deleting A from [A, B, C] gives
            // [C, B]. The index stays put to test the moved entry.
            triggers[i] = std::move(triggers.back());
            triggers.pop_back();
        } else {
            ++i;
        }
    }
}

void TCalcTriggers::Process()
{
    // A snapshot: a procedure may register or remove windows.
    const std::vector<TCalcTrigger> snapshot = triggers;
    ShowWait();
    try {
        for (const TCalcTrigger &t : snapshot) {
            // Asks the live list again, since an earlier procedure may have removed this entry.
            if (!t.obj || !Has(t.key))
                continue;
            if (t.proc)
                t.proc();
        }
    } catch (...) {
        // One failing procedure ends the run; the wait window closes before the error passes on.
        HideWait();
        throw;
    }
    HideWait();
}
