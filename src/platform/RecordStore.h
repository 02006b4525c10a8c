#pragma once
// The records of a client dataset: rows kept by column in chunks (one per packet frame, plus one
// for records inserted in between), numbered in arrival order across the chunks. Chunks at the
// front may be released (a dataset read forward only); their records keep their numbers.
#include "platform/protocol/RowChunk.h"
#include <deque>
#include <memory>

class TRecordStore
{
public:
    void Reset(const QVector<vlproto::FieldDef> &fields);
    const QVector<vlproto::FieldDef> &Fields() const { return fFields; }
    // Records so far, released ones included.
    qsizetype Size() const { return fSize; }
    // Records before this one are released.
    qsizetype FirstKept() const { return fParts.empty() ? fSize : fParts.front().first; }

    // Takes the rows of a packet as the next records.
    void AddChunk(vlproto::RowChunk &&rows);
    // One more record (converted to the field types); returns its number.
    qsizetype Append(const vlproto::Row &row);
    // Releases the chunks whose records all come before `record`.
    void ReleaseBefore(qsizetype record);

    // The chunk holding a kept record and the record's row in it; null for a released record.
    const vlproto::RowChunk *Find(qsizetype record, qsizetype &row) const;
    QVariant Value(qsizetype record, int field) const;
    vlproto::Row GetRow(qsizetype record) const;
    void Set(qsizetype record, int field, const QVariant &v);

private:
    struct Part
    {
        qsizetype first = 0;                      // number of its first record
        std::unique_ptr<vlproto::RowChunk> rows;
        bool open = false;                        // takes appended records
    };
    qsizetype PartOf(qsizetype record) const;

    QVector<vlproto::FieldDef> fFields;
    std::deque<Part> fParts;
    qsizetype fSize = 0;
    mutable qsizetype fHint = 0;                  // the part found last: navigation is mostly sequential
};
