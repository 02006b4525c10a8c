#pragma once
// The parse manager answers what value a formula text has and remembers the answer: a bounded
// list of texts with their compiled scripts and, once evaluated, their results. A text asked for
// again is not compiled again and, when nothing in it can change, not evaluated again.
#include "formula/EventManager.h"
#include "formula/Thread.h"

#include <optional>

namespace formula {

FORMULA_ERROR_CLASS(EParseManagerError, Exception)

enum TItemFlag : uint8_t {
    ifDone = 1,   // the script ran once; its result is in the script's result slot
    ifForce = 2,  // the script calls a function that is not optimizable: it runs at every request
    ifLock = 4,   // the text began with "!": it runs at every request and is never folded
    ifOptimal = 8 // the script has been optimized
};
using TItemFlags = uint8_t;

class TParseManager : public TNotifyControl, public TValueReadings<TParseManager>
{
public:
    // One entry's compiled form. Shared while it runs, so that a reset during an evaluation (a
    // script that deletes a function) frees it only afterwards.
    struct TItem
    {
        TCommonItem Item;
        TItemFlags Flags = 0;
        int32_t Refs = 1;
    };

    explicit TParseManager(QObject *AOwner = nullptr);
    ~TParseManager() override;

    void Notify(TNotifyType NotifyType, QObject *Component) override;
    // Copies every entry into a TParseManager target (after clearing it).
    void AssignTo(QObject *Target) const;

    virtual void RegisterNotify();
    virtual void UnregisterNotify();
    // Returned, not raised.
    virtual EParseManagerError CreateError(const QString &Msg) const;
    virtual EParseManagerError CreateErrorFmt(const QString &Msg, const QVariantList &Args) const;
    virtual void DisposeItem(TItem *Item);
    // Drops the items of the first N entries (at most all); they compile again when asked for.
    virtual void ResetItems(int32_t N);
    virtual int32_t NextIndex();
    // 0: must run; 1: must always run; 2: may optimize; 3: may fold. False for no item.
    virtual bool CheckItem(const TItem *Item, int Check) const;
    // Adds every entry that Target lacks, with a copy of its item.
    virtual void AppendTo(TParseManager *Target) const;
    // The entry of Text gets the formula Value (appended when Text is absent); compiled at once.
    virtual int32_t AssignValue(const QString &Text, const QString &Value);
    // The entry of Text (appended when absent) holds the number Value.
    virtual int32_t AssignValue(const QString &Text, const TValue &Value);
    // The item of Text's entry (null when absent or not compiled); ItemName gets the looked-up text.
    virtual TItem *FindItem(const QString &Text, QString &ItemName) const;
    // (Re)compiles entry Index; null after a failure without an error value.
    virtual TItem *Compile(int32_t Index);
    virtual TValue AsValue(const QString &Text);
    virtual TValue AsValue(int32_t Index);
    QString AsString(const QString &Text);
    QString AsString(int32_t Index);
    virtual void Optimize(int32_t Index);
    virtual void Optimize();
    virtual void Clear();
    // Removes the first Count entries (at most all).
    virtual void Delete(int32_t Count);
    // Clears the list, then reads lines "text = value"; false when the file cannot be read.
    virtual bool LoadFromFile(const QString &FileName);
    // Writes every entry as "text = value" (each entry evaluated first); false on a write failure,
    // the old file then unchanged.
    virtual bool SaveToFile(const QString &FileName);

    int32_t Count() const { return FList.Count(); }
    TItem *GetItem(int32_t Index) const { return static_cast<TItem *>(FList.GetObject(Index)); }
    QString Text(int32_t Index) const { return FList.Get(Index); }
    const TStrings &List() const { return FList; }
    // Takes the texts of Value (their items stay with their owner); every entry compiles anew.
    void SetList(const TStrings &Value);

    bool RaiseError() const { return FRaiseError; }
    void SetRaiseError(bool Value) { FRaiseError = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Optimization() const { return FOptimization; }
    void SetOptimization(bool Value) { FOptimization = Value; }
    TCustomEventManager *EventManager() const { return FEventManager.data(); }
    void SetEventManager(TCustomEventManager *Value);
    const TValue &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const TValue &Value) { FDefaultValue = Value; }
    int32_t MaxCount() const { return FMaxCount; }
    void SetMaxCount(int32_t Value) { FMaxCount = Value; }
    // A text that fails to compile gets this value instead of no item; null for none.
    const TValue *ErrorValue() const { return FErrorValue ? &*FErrorValue : nullptr; }
    void SetErrorValue(const TValue *Value);
    TParser *Parser() const { return FParser.data(); }
    void SetParser(TParser *Value) { FParser = Value; }

private:
    int32_t IndexOfText(const QString &Text) const;
    void Release(TItem *Item);
    TValue Evaluate(const QString &Text);

    bool FRaiseError = true;
    bool FEnabled = true;
    bool FOptimization = true;
    QPointer<TCustomEventManager> FEventManager;
    TValue FDefaultValue = formula::DefaultValue;
    int32_t FMaxCount = 50;
    std::optional<TValue> FErrorValue;
    int32_t FIndex = 0;
    QPointer<TParser> FParser;
    THashStringList FList;
    TCriticalSection FManagerLock;
    // Depth of the cached evaluations this manager runs (guarded by FManagerLock): a formula that
    // asks the same manager again, as nested "Parse" calls do, compiles privately.
    int32_t fBusy = 0;
};

} // namespace formula
