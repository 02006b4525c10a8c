#include "formula/ParseCache.h"

namespace formula {

namespace {

TByteDynArray *DataOf(TStrings &list, int32_t i)
{
    return static_cast<TByteDynArray *>(list.GetObject(i));
}

} // namespace

TParseCache::TParseCache(QObject *AOwner) : TComponent(AOwner) {}

TParseCache::~TParseCache()
{
    BeginDestroy();
    Clear();
}

bool TParseCache::CanCache(const QString &Text) const
{
    if (FList.ListType() == ltFast && Text.size() > 512)
        return false;
    return !Text.contains(u'=');
}

void TParseCache::SetCacheType(TListType Value)
{
    FList.SetListType(Value);
}

TByteDynArray TParseCache::Find(const QString &Text)
{
    if (!FEnabled || !CanCache(Text))
        return {};
    std::lock_guard<TCriticalSection> guard(FLock);
    TStrings &list = FList.List();
    const int32_t i = list.IndexOf(Text);
    if (i < 0)
        return {};
    const TByteDynArray *data = DataOf(list, i);
    return data ? *data : TByteDynArray();
}

void TParseCache::Add(const QString &Text, const TByteDynArray &Script)
{
    if (!FEnabled || !CanCache(Text))
        return;
    std::lock_guard<TCriticalSection> guard(FLock);
    TStrings &list = FList.List();
    if (list.IndexOf(Text) >= 0)
        return;
    list.BeginUpdate();
    if (list.Count() < FCountToCache) {
        list.AddObject(Text, new TByteDynArray(Script));
    } else {
        if (FIndex >= list.Count())
            FIndex = 0;
        delete DataOf(list, FIndex);
        list.Put(FIndex, Text);
        list.PutObject(FIndex, new TByteDynArray(Script));
        ++FIndex;
    }
    list.EndUpdate();
}

void TParseCache::Clear()
{
    std::lock_guard<TCriticalSection> guard(FLock);
    TStrings &list = FList.List();
    for (int32_t i = 0; i < list.Count(); ++i)
        delete DataOf(list, i);
    list.Clear();
    FIndex = 0;
}

} // namespace formula
