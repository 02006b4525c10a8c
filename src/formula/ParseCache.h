#pragma once
// Compile caches of the parser. A parse cache holds a lite cache keyed by the exact formula text
// and a hard cache keyed by the text's template (every free-standing number replaced by "?"), whose
// scripts get the looked-up text's numbers refilled. Both are bounded and replaced round robin;
// with smart caching they count their lookups and hits in variables of the formula language and
// resize themselves by two formulas of their own. Texts containing "=" are never cached.
#include "formula/ParseTypes.h"
#include "formula/TextList.h"
#include "formula/Thread.h"

#include <QPointer>

namespace formula {

class TEventManager;
class TParser;

// One cached entry.
struct TCacheData
{
    TByteDynArray Script;
};

class TLiteCache : public TNotifyControl
{
public:
    explicit TLiteCache(QObject *AOwner = nullptr);
    ~TLiteCache() override;

    // Forms the names of the five variables and the two default formulas, then prepares.
    void SetName(const QString &Value) override;
    void Notify(TNotifyType NotifyType, QObject *Component) override;

    // False for texts with "=" and, in the fast list, for texts over 512 characters.
    virtual bool CanCache(const QString &Text) const;
    virtual int32_t NextIndex();
    // Registers the variables with the parser when needed and compiles the two formulas; false
    // when that cannot be done now (no variables yet, no parser, a name taken by another owner).
    virtual bool Prepare();
    // Prepares later, from the event loop of the cache's thread.
    virtual void RequestPrepare();
    // The restrict formula's answer: whether the capacity is recomputed.
    virtual bool Restrict();
    virtual void Add(const QString &Text, const TByteDynArray &Script);
    virtual void Clear();
    // A copy of the cached script, or an empty array on a miss.
    virtual TByteDynArray Find(const QString &Text);
    // The first parser up the owner chain; null when none.
    TParser *FindParser() const;
    bool FindParser(TParser *&AParser) const;
    // Counts a lookup and, every CountToCache lookups, adapts the capacity.
    virtual void Setup();

    int32_t Count() const { return FList.List().Count(); }
    TCacheData *Data(int32_t Index) const { return static_cast<TCacheData *>(FList.List().GetObject(Index)); }
    QString Text(int32_t Index) const { return FList.List().Get(Index); }
    TListType CacheType() const { return FList.ListType(); }
    void SetCacheType(TListType Value);
    const QString &CapacityFormula() const { return FCapacityFormula; }
    void SetCapacityFormula(const QString &Value);
    const QString &RestrictFormula() const { return FRestrictFormula; }
    void SetRestrictFormula(const QString &Value);
    int32_t CountToCache() const { return FCountToCache.Signed32; }
    // At least 1.
    void SetCountToCache(int32_t Value) { FCountToCache = MakeValue(std::max(Value, 1)); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TEventManager *EventManager() const { return FEventManager; }
    int32_t MaxCountToCache() const { return FMaxCount.Signed32; }
    void SetMaxCountToCache(int32_t Value);
    int32_t MinCountToCache() const { return FMinCount.Signed32; }
    // Refused (EListError) below 1: the capacity must never reach 0.
    void SetMinCountToCache(int32_t Value);
    int32_t MatchCount() const { return FMatchCount.Signed32; }
    int32_t UsageCount() const { return FUsageCount.Signed32; }
    const QString &MatchCountVariableName() const { return FMatchCountVariableName; }
    const QString &UsageCountVariableName() const { return FUsageCountVariableName; }
    const QString &MinCountToCacheVariableName() const { return FMinCountToCacheVariableName; }
    const QString &MaxCountToCacheVariableName() const { return FMaxCountToCacheVariableName; }
    const QString &CountToCacheVariableName() const { return FCountToCacheVariableName; }
    TScriptType ScriptType() const { return FScriptType; }
    void SetScriptType(TScriptType Value) { FScriptType = Value; }
    bool SmartCache() const { return FSmartCache; }
    // On: the parser found up the owner chain connects the cache's event manager, the cache
    // listens to it and prepares. Stays off without a parser.
    void SetSmartCache(bool Value);

protected:
    virtual void Connect();
    virtual void Disconnect();
    // Stores a copy of Script under Key (already checked).
    void Store(const QString &Key, const TByteDynArray &Script);
    TByteDynArray Lookup(const QString &Key);

private:
    // Runs one of the cache's formulas and reads its result as a 32-bit integer.
    int32_t Run(TByteDynArray &Script);

    mutable QPointer<TParser> FParser; // found once up the owner chain

    bool FSmartCache = false;
    bool FEnabled = true;
    bool FCheck = false;
    int32_t FIndex = 0;
    TValue FCountToCache = MakeValue(int32_t{500}); // a vtInteger value: it is a variable as well
    QString FCapacityFormula;
    QString FUsageCountVariableName;
    QString FMaxCountToCacheVariableName;
    QString FCountToCacheVariableName;
    QString FMatchCountVariableName;
    QString FMinCountToCacheVariableName;
    QString FRestrictFormula;
    TFlexibleList FList;
    TEventManager *FEventManager = nullptr;
    TByteDynArray FCapacityScript;
    TByteDynArray FRestrictScript;
    TScriptType FScriptType = stScript;
    TValue FUsageCount = MakeValue(int32_t{0});
    TValue FMatchCount = MakeValue(int32_t{0});
    TValue FMaxCount = MakeValue(int32_t{10000});
    TValue FMinCount = MakeValue(int32_t{10});
    TVariableArray FVariable;
};

class THardCache : public TLiteCache
{
public:
    explicit THardCache(QObject *AOwner = nullptr);

    // The text's template and the script; only while a parser is known.
    void Add(const QString &Text, const TByteDynArray &Script) override;
    // The script of the text's template with the text's numbers refilled.
    TByteDynArray Find(const QString &Text) override;

private:
    QString Template(const QString &Text, TValueArray &Values);
};

class TParseCache : public TComponent
{
public:
    explicit TParseCache(QObject *AOwner = nullptr);
    ~TParseCache() override;

    // Names the two caches "LiteCache" and "HardCache" as well.
    void SetName(const QString &Value) override;
    // The lite cache's answer, else the hard cache's; empty on a miss.
    virtual TByteDynArray Find(const QString &Text);
    virtual void Add(const QString &Text, const TByteDynArray &Script);
    virtual void Clear();
    // Serialises the compiler's use of the cache; no cache operation takes it.
    TCriticalSection &Lock() { return FLock; }

    TLiteCache *LiteCache() const { return FLiteCache; }
    THardCache *HardCache() const { return FHardCache; }
    TScriptType ScriptType() const { return FScriptType; }
    virtual void WriteScriptType(TScriptType Value);
    void SetScriptType(TScriptType Value) { WriteScriptType(Value); }
    void SetCacheType(TListType Value);
    void SetSmartCache(bool Value);
    // Entries of the lite cache.
    int32_t Count() const { return FLiteCache->Count(); }

private:
    TLiteCache *FLiteCache;
    THardCache *FHardCache;
    TScriptType FScriptType = stScript;
    TCriticalSection FLock;
};

} // namespace formula
