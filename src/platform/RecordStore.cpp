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

void TRecordStore::AddChunk(RowChunk &&rows)
{
    if (rows.Size() == 0)
        return;
    const qsizetype n = rows.Size();
    fParts.push_back({fSize, std::make_unique<RowChunk>(std::move(rows)), false});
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
    while (fParts.size() > 1 && fParts.front().first + fParts.front().rows->Size() <= record) {
        fParts.pop_front();
        ++released;
    }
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
