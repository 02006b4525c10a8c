#pragma once
// A value computed from a connection's database, kept per thread while nothing in the database
// has changed since: no commit by another connection (PRAGMA data_version) and no row changed
// by this one (sqlite3_total_changes64). For reads of a whole network that several requests in
// a row repeat.
#include "db/SqlDb.h"
#include <memory>
#include <sqlite3.h>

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
