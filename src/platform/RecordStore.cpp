/*
 * Keeps numbered records in parts that follow on without gaps: a part's first number plus its row
 * count is the next part's first. AddChunk and Append grow the tail, ReleaseBefore drops whole
 * parts from the front, and PartOf turns a record number into a part for the readers and for Set.
 * No part is empty, as empty packets are skipped and Append fills the part it opens; the search
 * relies on that.
 */
#include "platform/RecordStore.h"
#include <algorithm>

using namespace vlproto;

void TRecordStore::Reset(const QVector<FieldDef> &fields)
{
    fFields = fields;
    fParts.clear();
    fSize = 0;
    fHint = 0;
}

qsizetype TRecordStore::GatherRoom(const RowChunk *last, const RowChunk &rows)
{
    if (!last || last->Fields() != rows.Fields())
        return 0;
    if (last->Size() + rows.Size() <= last->Capacity())
        return -1;
    // Example: a last chunk with 900 of 1000 rows used cannot take 200 more, so room is max(200,
    // min(2000, 524288)) = 2000, and the packet is copied into a new chunk unless its own capacity
    // already reaches 2000.
    const qsizetype room = std::max(rows.Size(), std::min(2 * std::max(last->Capacity(), last->Size()), kGatherRows));
    return rows.Capacity() >= room ? 0 : room;
}

void GatherRows(std::vector<RowChunk> &chunks, RowChunk &&rows, bool gather)
{
    if (rows.Size() == 0)
        return;
    RowChunk *last = chunks.empty() ? nullptr : &chunks.back();
    const qsizetype room = gather ? TRecordStore::GatherRoom(last, rows) : 0;
    if (room < 0) {
        last->AppendRows(rows, last->Capacity());
    } else if (room == 0) {
        chunks.push_back(std::move(rows));
    } else {
        // `last` must not be used after this, as the vector may move its chunks when it grows.
        chunks.emplace_back(rows.Fields());
        chunks.back().AppendRows(rows, room);
    }
}

void TRecordStore::AddChunk(RowChunk &&rows, bool gather)
{
    if (rows.Size() == 0)
        return;
    // Counted before the rows may be moved away, since fSize needs it at the end.
    const qsizetype n = rows.Size();
    // An open part is no target for gathering: packet rows that come after appended records start
    // a part of their own.
    RowChunk *last = !fParts.empty() && !fParts.back().open ? fParts.back().rows.get() : nullptr;
    const qsizetype room = gather ? GatherRoom(last, rows) : 0;
    if (room < 0) {
        last->AppendRows(rows, last->Capacity());
    } else if (room == 0) {
        fParts.push_back({fSize, std::make_unique<RowChunk>(std::move(rows)), false});
    } else {
        auto next = std::make_unique<RowChunk>(rows.Fields());
        next->AppendRows(rows, room);
        fParts.push_back({fSize, std::move(next), false});
    }
    fSize += n;
}

qsizetype TRecordStore::Append(const Row &row)
{
    if (fParts.empty() || !fParts.back().open)
        fParts.push_back({fSize, std::make_unique<RowChunk>(fFields), true});
    fParts.back().rows->Append(row);
    return fSize++;
}

void TRecordStore::ReleaseBefore(qsizetype record)
{
    qsizetype released = 0;
    // The last part stays even when its records all come before `record`.
    while (fParts.size() > 1 && fParts.front().first + fParts.front().rows->Size() <= record) {
        fParts.pop_front();
        ++released;
    }
    // The hint is an index into fParts, so it moves down with the parts popped at the front.
    fHint = qMax<qsizetype>(0, fHint - released);
}

// The part holding a kept record, or -1.
qsizetype TRecordStore::PartOf(qsizetype record) const
{
    const qsizetype n = qsizetype(fParts.size());
    auto holds = [&](qsizetype i) {
        const Part &p = fParts[size_t(i)];
        return record >= p.first && record < p.first + p.rows->Size();
    };
    if (fHint < n && holds(fHint))
        return fHint;
    if (fHint + 1 < n && holds(fHint + 1))
        return ++fHint;
    if (n == 0 || record < fParts.front().first || record >= fSize)
        return -1;
    // Finds the first part that starts after the record; the one before it holds the record, as
    // the check above let only kept numbers through.
    const auto it = std::upper_bound(fParts.begin(), fParts.end(), record,
                                     [](qsizetype r, const Part &p) { return r < p.first; });
    fHint = qsizetype(it - fParts.begin()) - 1;
    return fHint;
}

const RowChunk *TRecordStore::Find(qsizetype record, qsizetype &row) const
{
    const qsizetype i = PartOf(record);
    if (i < 0)
        return nullptr;
    const Part &p = fParts[size_t(i)];
    row = record - p.first;
    return p.rows.get();
}

QVariant TRecordStore::Value(qsizetype record, int field) const
{
    qsizetype row;
    const RowChunk *c = Find(record, row);
    return c ? c->Value(row, field) : QVariant();
}

Row TRecordStore::GetRow(qsizetype record) const
{
    qsizetype row;
    const RowChunk *c = Find(record, row);
    return c ? c->GetRow(row) : Row(fFields.size());
}

void TRecordStore::Set(qsizetype record, int field, const QVariant &v)
{
    const qsizetype i = PartOf(record);
    if (i >= 0)
        fParts[size_t(i)].rows->Set(record - fParts[size_t(i)].first, field, v);
}
