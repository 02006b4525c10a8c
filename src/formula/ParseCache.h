#pragma once
// Compile cache of the parser: formula texts (or terms) with their compiled scripts, bounded and
// replaced in turn when full. Texts containing "=" are never cached.
#include "formula/ParseTypes.h"
#include "formula/TextList.h"
#include "formula/Thread.h"

namespace formula {

class TParseCache : public TComponent
{
public:
    explicit TParseCache(QObject *AOwner = nullptr);
    ~TParseCache() override;

    // The cached script of Text, or an empty array.
    TByteDynArray Find(const QString &Text);
    void Add(const QString &Text, const TByteDynArray &Script);
    void Clear();
    TCriticalSection &Lock() { return FLock; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    int32_t CountToCache() const { return FCountToCache; }
    void SetCountToCache(int32_t Value) { FCountToCache = Value > 0 ? Value : 1; }
    TListType CacheType() const { return FList.ListType(); }
    void SetCacheType(TListType Value);
    TScriptType ScriptType() const { return FScriptType; }
    void SetScriptType(TScriptType Value) { FScriptType = Value; }
    int32_t Count() const { return FList.List().Count(); }

private:
    bool CanCache(const QString &Text) const;

    TFlexibleList FList;
    TCriticalSection FLock;
    bool FEnabled = true;
    int32_t FCountToCache = 500;
    int32_t FIndex = 0;
    TScriptType FScriptType = stScript;
};

} // namespace formula
