#pragma once
// A server provider: the query a method positioned, read in packets, and the table its deltas go to.
#include "Access.h"
#include "db/SqlDb.h"
#include <QStringList>
#include <memory>

struct Provider
{
    QString name;
    QString sql;
    QVariantList params;
    ProviderAccess access = ProviderAccess::ReadOnly();   // what ApplyUpdates may do
    int timeLimitMs = 0;        // longest work of one read (0: none); past it the read is interrupted
    std::unique_ptr<SqlQuery> cursor;
    QVector<vlproto::FieldDef> fields;
    bool pendingRow = false;    // the cursor already stands on an unread row
    bool eof = true;            // nothing more to read; false while reading and after a failed read

    void Reset() { cursor.reset(); fields.clear(); pendingRow = false; eof = true; }
};
