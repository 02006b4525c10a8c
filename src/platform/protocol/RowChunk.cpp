#include "platform/protocol/RowChunk.h"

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
    case FieldType::String: c.text.emplace_back(); break;
    case FieldType::Blob: c.bytes.emplace_back(); break;
    }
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
    case FieldType::String: c.text[r] = null ? QString() : v.toString(); break;
    case FieldType::DateTime: c.i64[r] = ms; break;
    case FieldType::Blob: c.bytes[r] = null ? QByteArray() : v.toByteArray(); break;
    }
}

} // namespace vlproto
