#pragma once
// A value computed from a connection's database, kept per thread while nothing in the database
// has changed since: no commit by another connection (PRAGMA data_version) and no row changed
// by this one (sqlite3_total_changes64). For reads of a whole network that several requests in
// a row repeat.
#include "db/SqlDb.h"
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <vector>

// Rows this thread's connection changed in tables no kept value reads (see WriteBesideCaches).
struct TIgnoredChanges
{
    sqlite3 *handle = nullptr;
    qint64 rows = 0;
};
inline TIgnoredChanges &IgnoredChanges()
{
    thread_local TIgnoredChanges ignored;
    return ignored;
}

// The connection's changed rows that count for the kept values.
inline qint64 CountedChanges(SqlDb &db)
{
    const TIgnoredChanges &ignored = IgnoredChanges();
    return sqlite3_total_changes64(db.Handle()) - (ignored.handle == db.Handle() ? ignored.rows : 0);
}

// Runs write, which changes only tables that no kept value reads, without dropping the kept
// values.
template <class Write> void WriteBesideCaches(SqlDb &db, Write &&write)
{
    TIgnoredChanges &ignored = IgnoredChanges();
    if (ignored.handle != db.Handle())
        ignored = {db.Handle(), 0};
    const qint64 before = sqlite3_total_changes64(db.Handle());
    struct TCount
    {
        SqlDb &db;
        qint64 before;
        ~TCount() { IgnoredChanges().rows += sqlite3_total_changes64(db.Handle()) - before; }
    } count{db, before};
    write();
}

template <class Key, class Value> class TStampedCache
{
public:
    // The kept value of key when the database is unchanged since it was made, else make()'s.
    template <class Make> static std::shared_ptr<const Value> Get(SqlDb &db, const Key &key, Make &&make)
    {
        thread_local TSlot slot;
        const qint64 version = db.Scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
        const qint64 changes = CountedChanges(db);
        if (slot.value && slot.handle == db.Handle() && slot.key == key && slot.version == version && slot.changes == changes)
            return slot.value;
        auto value = std::make_shared<const Value>(make());
        slot = {db.Handle(), key, version, changes, value};
        return value;
    }

private:
    struct TSlot
    {
        sqlite3 *handle = nullptr;
        Key key{};
        qint64 version = -1, changes = -1;
        std::shared_ptr<const Value> value;
    };
};

// The stamp of the network tables (NetworkStamp): a new value after every change of an element,
// a section or a valve, whoever writes it.
inline qint64 NetworkStamp(SqlDb &db)
{
    return db.Scalar(QStringLiteral("SELECT Stamp FROM NetworkStamp WHERE Id = 1")).toLongLong();
}

// The stamp of the sections' loss card data (LossCardStamp): a new value after every change of
// the columns the heat-loss computations read of the sections and their books.
inline qint64 LossCardStamp(SqlDb &db)
{
    return db.Scalar(QStringLiteral("SELECT Stamp FROM LossCardStamp WHERE Id = 1")).toLongLong();
}

// The stamp of what the loss summary reads of the sections' ends (NodeCardStamp): a new value
// after every change of which elements end the sections, of their names, types and addresses,
// of the consumers' subscriber numbers and of their systems' volumes.
inline qint64 NodeCardStamp(SqlDb &db)
{
    return db.Scalar(QStringLiteral("SELECT Stamp FROM NodeCardStamp WHERE Id = 1")).toLongLong();
}

// A value computed from the network tables alone (Schem, Uchastki, UchInfo, Zadvizhki), one for
// every connection of the process while the network stamp is the one it was made at: writes to
// other tables (results, loss rows), by this server or another process, keep it. Inside a
// write transaction a kept value is used but none is kept: the transaction's own changes may yet
// be rolled back (a read transaction's snapshot holds none). Stamp: the stamp of the tables the
// value reads (LossCardStamp for the sections' loss card data).
template <class Key, class Value, qint64 (*Stamp)(SqlDb &) = NetworkStamp> class TNetworkCache
{
public:
    template <class Make> static std::shared_ptr<const Value> Get(SqlDb &db, const Key &key, Make &&make)
    {
        const qint64 stamp = Stamp(db);
        {
            std::lock_guard lock(fMutex);
            for (const TSlot &s : fSlots)
                if (s.stamp == stamp && s.key == key)
                    return s.value;
        }
        auto value = std::make_shared<const Value>(make());
        if (sqlite3_txn_state(db.Handle(), nullptr) != SQLITE_TXN_WRITE) {
            std::lock_guard lock(fMutex);
            auto slot = std::find_if(fSlots.begin(), fSlots.end(), [&](const TSlot &s) { return s.key == key; });
            if (slot == fSlots.end() && fSlots.size() < kSlots)
                slot = fSlots.insert(fSlots.end(), TSlot{});
            else if (slot == fSlots.end())
                slot = fSlots.begin() + std::ptrdiff_t(fNext++ % kSlots);
            *slot = {key, stamp, value};
        }
        return value;
    }

private:
    struct TSlot
    {
        Key key{};
        qint64 stamp = 0;
        std::shared_ptr<const Value> value;
    };
    static constexpr size_t kSlots = 4;
    static inline std::mutex fMutex;
    static inline std::vector<TSlot> fSlots;
    static inline size_t fNext = 0;
};

// Values computed per key within one network (a source's walk), kept as TNetworkCache keeps a
// value: all of a network's together, each made at its first use while the network is unchanged.
// Keys come from callers: past kMaxKeys a network's values are made and not kept.
template <class Key, class Value> class TNetworkCacheMap
{
public:
    static constexpr size_t kMaxKeys = 1 << 14;

    template <class Make> static std::shared_ptr<const Value> Get(SqlDb &db, const std::pair<int, int> &network, const Key &key, Make &&make)
    {
        const auto map = Map(db, network);
        if (auto kept = Kept(*map, key))
            return kept;
        TShared &shared = *map->shared;
        auto value = std::make_shared<const Value>(make());
        std::lock_guard lock(shared.mutex);
        if (shared.values.size() >= kMaxKeys)
            return value;
        return shared.values.emplace(key, value).first->second;
    }

    // The value kept for key while the network is unchanged; null when none is.
    static std::shared_ptr<const Value> Find(SqlDb &db, const std::pair<int, int> &network, const Key &key) { return Kept(*Map(db, network), key); }

private:
    struct TShared
    {
        std::mutex mutex;
        std::map<Key, std::shared_ptr<const Value>> values;
    };
    struct TMap
    {
        std::shared_ptr<TShared> shared;
    };
    static std::shared_ptr<const TMap> Map(SqlDb &db, const std::pair<int, int> &network)
    {
        return TNetworkCache<std::pair<int, int>, TMap>::Get(db, network, [] { return TMap{std::make_shared<TShared>()}; });
    }
    static std::shared_ptr<const Value> Kept(const TMap &map, const Key &key)
    {
        std::lock_guard lock(map.shared->mutex);
        const auto it = map.shared->values.find(key);
        return it == map.shared->values.end() ? nullptr : it->second;
    }
};

