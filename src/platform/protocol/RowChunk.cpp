#include "platform/protocol/RowChunk.h"
#include <QtEndian>
#include <algorithm>

namespace vlproto {

RowChunk::RowChunk(const QVector<FieldDef> &fields) : fFields(fields), fCols(size_t(fields.size()))
{
    for (int i = 0; i < fields.size(); ++i)
        fCols[size_t(i)].type = fields[i].type;
}

void RowChunk::Reserve(qsizetype rows)
{
    const size_t n = size_t(rows);
    for (Column &c : fCols) {
        c.nulls.reserve((n + 63) / 64);
        switch (c.type) {
        case FieldType::Integer: c.i32.reserve(n); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: c.i64.reserve(n); break;
        case FieldType::Float: c.f64.reserve(n); break;
        case FieldType::Boolean: c.u8.reserve(n); break;
        case FieldType::String: c.text.reserve(n); break;
        case FieldType::Blob: c.bytes.reserve(n); break;
        }
    }
}

void RowChunk::ReserveTexts(qsizetype rows, qsizetype maxUnits)
{
    if (fSize == 0 || rows <= fSize)
        return;
    for (Column &c : fCols)
        if (c.type == FieldType::String) {
            const double projected = double(c.pool.size()) * double(rows) / double(fSize) * 1.125;
            c.pool.reserve(size_t(std::min(projected, double(c.pool.size()) + double(maxUnits))));
        }
}

void RowChunk::BeginRow()
{
    if ((fSize & 63) == 0)
        for (Column &c : fCols)
            c.nulls.push_back(0);
}

void RowChunk::AddNull(int field)
{
    Column &c = fCols[size_t(field)];
    c.nulls.back() |= quint64(1) << (fSize & 63);
    switch (c.type) {
    case FieldType::Integer: c.i32.push_back(0); break;
    case FieldType::LargeInt:
    case FieldType::DateTime: c.i64.push_back(0); break;
    case FieldType::Float: c.f64.push_back(0); break;
    case FieldType::Boolean: c.u8.push_back(0); break;
    case FieldType::String: c.text.push_back({0, -1}); break;
    case FieldType::Blob: c.bytes.emplace_back(); break;
    }
}

// A null QString keeps the length -1, so that it reads back null.
RowChunk::Span RowChunk::Store(Column &c, const QString &v)
{
    if (v.isNull())
        return {0, -1};
    const Span s{qsizetype(c.pool.size()), v.size()};
    const char16_t *u = reinterpret_cast<const char16_t *>(v.utf16());
    c.pool.insert(c.pool.end(), u, u + v.size());
    return s;
}

void RowChunk::AddText(int field, const QString &v)
{
    Column &c = fCols[size_t(field)];
    c.text.push_back(Store(c, v));
}

QString RowChunk::Text(qsizetype row, int field) const
{
    const Column &c = fCols[size_t(field)];
    const Span s = c.text[size_t(row)];
    if (s.len < 0)
        return QString();
    if (s.len == 0)
        return QStringLiteral("");
    return QString(reinterpret_cast<const QChar *>(c.pool.data() + s.at), s.len);
}

namespace {
constexpr size_t kTextSlots = 1024;      // a power of two
constexpr qsizetype kLongestShared = 64; // longer texts are seldom repeated
constexpr int kTrial = 512;              // texts looked up before a column may give up

bool SameText(const char16_t *c, const char *bigEndian, qsizetype units)
{
    for (qsizetype i = 0; i < units; ++i)
        if (c[i] != qFromBigEndian<quint16>(bigEndian + 2 * i))
            return false;
    return true;
}
} // namespace

void RowChunk::AddText(int field, const char *bigEndian, qsizetype units)
{
    Column &c = fCols[size_t(field)];
    if (units == 0) {
        c.text.push_back({0, 0});
        return;
    }
    if (!c.index) {
        c.index = std::make_unique<TextIndex>();
        c.index->table.assign(kTextSlots, 0);
    }
    TextIndex &ix = *c.index;
    size_t empty = kTextSlots;
    if (!ix.off && units <= kLongestShared) {
        quint64 h = 14695981039346656037ull;
        for (qsizetype i = 0; i < units * 2; ++i)
            h = (h ^ uchar(bigEndian[i])) * 1099511628211ull;
        ++ix.seen;
        for (size_t probe = 0, k = size_t(h) & (kTextSlots - 1); probe < 8; ++probe, k = (k + 1) & (kTextSlots - 1)) {
            const quint32 slot = ix.table[k];
            if (slot == 0) {
                empty = k;
                break;
            }
            const Span known = c.text[slot - 1];
            if (known.len == units && SameText(c.pool.data() + known.at, bigEndian, units)) {
                ++ix.hits;
                c.text.push_back(known);
                return;
            }
        }
        // A column of texts that hardly repeat is read without looking them up.
        if (ix.seen == kTrial && ix.hits * 8 < ix.seen)
            ix.off = true;
    }
    const size_t at = c.pool.size();
    c.pool.resize(at + size_t(units));
    qFromBigEndian<quint16>(bigEndian, units, c.pool.data() + at);
    c.text.push_back({qsizetype(at), units});
    if (empty < kTextSlots)
        ix.table[empty] = quint32(c.text.size());
}

void RowChunk::EndTexts()
{
    for (Column &c : fCols)
        c.index.reset();
}

QVariant RowChunk::Value(qsizetype row, int field) const
{
    if (IsNull(row, field))
        return QVariant();
    switch (fCols[size_t(field)].type) {
    case FieldType::Integer: return QVariant(Int32(row, field));
    case FieldType::LargeInt: return QVariant(Int64(row, field));
    case FieldType::Float: return QVariant(Float(row, field));
    case FieldType::Boolean: return QVariant(Bool(row, field));
    case FieldType::String: return QVariant(Text(row, field));
    case FieldType::DateTime: return QVariant(FromWallMs(Int64(row, field)));
    case FieldType::Blob: return QVariant(Bytes(row, field));
    }
    return QVariant();
}

Row RowChunk::GetRow(qsizetype row) const
{
    Row r(fFields.size());
    for (int i = 0; i < fFields.size(); ++i)
        r[i] = Value(row, i);
    return r;
}

// A value that cannot stand for its field's type (an invalid date) is stored as null.
void RowChunk::AddValue(int field, const QVariant &v)
{
    if (v.isNull()) {
        AddNull(field);
        return;
    }
    switch (fCols[size_t(field)].type) {
    case FieldType::Integer: AddInt32(field, qint32(v.toInt())); break;
    case FieldType::LargeInt: AddInt64(field, qint64(v.toLongLong())); break;
    case FieldType::Float: AddFloat(field, v.toDouble()); break;
    case FieldType::Boolean: AddBool(field, v.toBool()); break;
    case FieldType::String: AddText(field, v.toString()); break;
    case FieldType::DateTime: {
        qint64 ms = 0;
        if (ToWallMs(v, ms))
            AddInt64(field, ms);
        else
            AddNull(field);
        break;
    }
    case FieldType::Blob: AddBytes(field, v.toByteArray()); break;
    }
}

void RowChunk::Append(const Row &row)
{
    BeginRow();
    for (int i = 0; i < fFields.size(); ++i)
        AddValue(i, row.value(i));
    EndRow();
}

void RowChunk::Set(qsizetype row, int field, const QVariant &v)
{
    Column &c = fCols[size_t(field)];
    quint64 &word = c.nulls[size_t(row >> 6)];
    const quint64 bit = quint64(1) << (row & 63);
    qint64 ms = 0;
    const bool null = v.isNull() || (c.type == FieldType::DateTime && !ToWallMs(v, ms));
    if (null)
        word |= bit;
    else
        word &= ~bit;
    const size_t r = size_t(row);
    switch (c.type) {
    case FieldType::Integer: c.i32[r] = null ? 0 : qint32(v.toInt()); break;
    case FieldType::LargeInt: c.i64[r] = null ? 0 : qint64(v.toLongLong()); break;
    case FieldType::Float: c.f64[r] = null ? 0 : v.toDouble(); break;
    case FieldType::Boolean: c.u8[r] = !null && v.toBool(); break;
    case FieldType::String: c.text[r] = null ? Span{0, -1} : Store(c, v.toString()); break;
    case FieldType::DateTime: c.i64[r] = ms; break;
    case FieldType::Blob: c.bytes[r] = null ? QByteArray() : v.toByteArray(); break;
    }
}

} // namespace vlproto
