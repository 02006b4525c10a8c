#pragma once
// Named values of the formula language as lines "Name=Value": each name becomes a function of the
// parser. A number, or a formula that folds to one, is bound as a variable; any other formula
// keeps its script and is answered through the event manager's hook when a formula calls it.
#include "formula/EventManager.h"

#include <QPointer>

namespace formula {

FORMULA_ERROR_CLASS(EParseValueListError, Exception)

class TParseValueList : public TNotifyControl
{
public:
    // What one line's name stands for.
    struct TItem
    {
        TCommonItem Item;
        int32_t FunctionHandle = -1; // the parser function's handle; -1 for a variable
        bool Calculating = false;    // being recalculated: a call of the name now is a recursion
    };

    explicit TParseValueList(QObject *AOwner = nullptr);
    ~TParseValueList() override;

    // Defines or redefines one name; false (Index -1) without a parser or for a new name the
    // parser already has. The value text may be a number or a formula; blank means "0".
    bool AssignValue(const QString &AName, const QString &Value, int32_t &Index);
    int32_t AssignValue(const QString &AName, const QString &Value);
    // Registers every line with the parser; false without a parser.
    bool Attach();
    // Removes every registration from the parser.
    void Detach();
    // Detach, then no lines.
    void Clear();
    // Unregisters line Index and removes it; false for an index outside the lines.
    bool Delete(int32_t Index);
    // The item of a name (trimmed, one leading "!" ignored), or null.
    TItem *Find(const QString &AName, QString &ItemName) const;
    // The line of a name, or -1.
    int32_t IndexOf(const QString &AName, QString &ItemName) const;
    int32_t IndexOf(const QString &AName) const;
    // Recalculates line Index; false when it has no parser function.
    bool Recalculate(int32_t Index);
    void RecalculateAll();
    void Notify(TNotifyType NotifyType, QObject *Component) override;
    void SetName(const QString &Value) override;

    // The hook: answers a call of one of the names.
    bool FunctionEvent(const TFunction *AFunction, const TType *AType, TValue &Value, const TValue &LValue,
                       const TValue &RValue, const TParameterArray &ParameterArray);

    TFlexibleList *FlexibleList() const { return FFlexibleList; }
    // Detaches, takes the lines and list type of Value, attaches again.
    void SetFlexibleList(const TFlexibleList &Value);
    TStrings &List() const { return FFlexibleList->List(); }
    TListType ListType() const { return FFlexibleList->ListType(); }
    void SetListType(TListType Value) { FFlexibleList->SetListType(Value); }
    int32_t Count() const { return List().Count(); }
    TItem *Item(int32_t Index) const { return static_cast<TItem *>(List().GetObject(Index)); }
    // The name part of line Index; its value part.
    QString LineName(int32_t Index) const;
    QString LineValue(int32_t Index) const;
    // The parser: the one set, else the one found through the event manager (then remembered).
    TParser *Parser() const;
    void SetParser(TParser *Value) { FParser = Value; }
    TCustomEventManager *EventManager() const { return FEventManager.data(); }
    void SetEventManager(TCustomEventManager *Value);
    const QString &FunctionName() const { return FFunctionName; }
    void SetFunctionName(const QString &Value) { FFunctionName = Value; }
    int32_t Priority() const { return FPriority; }
    void SetPriority(int32_t Value) { FPriority = Value; }
    const TValue &ErrorValue() const { return FErrorValue; }
    void SetErrorValue(const TValue &Value) { FErrorValue = Value; }
    bool Optimization() const { return FOptimization; }
    void SetOptimization(bool Value) { FOptimization = Value; }
    bool RaiseError() const { return FRaiseError; }
    void SetRaiseError(bool Value) { FRaiseError = Value; }
    // The parser function of a line's item: by handle, or by its variable; null when none.
    TFunction *EntryOf(const TItem *Item) const;

protected:
    virtual void Connect();
    virtual void Disconnect();
    // Takes a line's registration off the parser and frees its item.
    void Unregister(int32_t Index);

private:
    TFlexibleList *FFlexibleList;
    mutable QPointer<TParser> FParser;
    QPointer<TCustomEventManager> FEventManager;
    QString FFunctionName;
    int32_t FPriority = 0;
    TValue FErrorValue = MakeValue(0.0);
    bool FOptimization = true;
    bool FRaiseError = true;
    int32_t FFunctionHandle = -1;
};

} // namespace formula
