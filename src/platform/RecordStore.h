#pragma once
// The records of a client dataset: rows kept by column in chunks (packet frames gathered into
// chunks of growing size, plus one for records inserted in between), numbered in arrival order
// across the chunks. Chunks at the front may be released (a dataset read forward only, which
// keeps each frame as its own chunk); their records keep their numbers.
#include "platform/protocol/RowChunk.h"
#include <deque>
#include <memory>
#include <vector>

// Adds a packet's rows after the chunks read so far (TRecordStore::GatherRoom), or as a chunk
// alone.
void GatherRows(std::vector<vlproto::RowChunk> &chunks, vlproto::RowChunk &&rows, bool gather);

class TRecordStore
{
public:
    void Reset(const QVector<vlproto::FieldDef> &fields);
    const QVector<vlproto::FieldDef> &Fields() const { return fFields; }
    // Records so far, released ones included.
    qsizetype Size() const { return fSize; }
    // Records before this one are released.
    qsizetype FirstKept() const { return fParts.empty() ? fSize : fParts.front().first; }

    // Takes the rows of a packet as the next records, gathered (GatherRoom) or as a chunk alone.
    void AddChunk(vlproto::RowChunk &&rows, bool gather);
    static constexpr qsizetype kGatherRows = qsizetype(1) << 19;
    // Where gathered rows go after the chunk `last`: copied into it while it has room (-1), else
    // into a new chunk of twice its rows up to kGatherRows (the rows that chunk is made for); a
    // chunk made for that many rows or more is taken as it is (0).
    static qsizetype GatherRoom(const vlproto::RowChunk *last, const vlproto::RowChunk &rows);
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
