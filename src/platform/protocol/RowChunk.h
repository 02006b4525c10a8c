#pragma once
// Rows of one or more packets held by column: numbers in typed arrays, texts as spans of one
// UTF-16 pool per column (a text repeated shortly before shares its span), blobs as implicitly
// shared Qt values, nulls as bits. Date-times are kept as wall-clock milliseconds (see ToWallMs).
#include "platform/protocol/Messages.h"
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace vlproto {

// Column memory: a block of a few megabytes or more is mapped on its own and asked for in large
// pages, so that filling it costs one page fault per 2 MB instead of one per 4 KB; smaller ones
// come from the heap.
void *TakeColumnMemory(std::size_t bytes);
void GiveColumnMemory(void *p, std::size_t bytes);

// One block cut into the columns of a chunk made for many rows: columns each too small for large
// pages share them. What does not fit is taken on its own; the block goes with its last user.
class ColumnArena
{
public:
    explicit ColumnArena(std::size_t bytes);
    ~ColumnArena();
    ColumnArena(const ColumnArena &) = delete;
    ColumnArena &operator=(const ColumnArena &) = delete;
    // Null when the block has no room left.
    void *Take(std::size_t bytes);
    bool Holds(const void *p) const
    {
        return static_cast<const char *>(p) >= fBase && static_cast<const char *>(p) < fBase + fSize;
    }
    // Bytes a column of this many takes in a block (aligned to a cache line).
    static std::size_t Room(std::size_t bytes) { return (bytes + 63) / 64 * 64; }

private:
    char *fBase;
    std::size_t fSize, fUsed = 0;
};

template <class T>
struct ColumnAllocator
{
    using value_type = T;
    // The block moves with the column; a copy of a column takes memory of its own.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    ColumnAllocator() = default;
    explicit ColumnAllocator(std::shared_ptr<ColumnArena> a) noexcept : arena(std::move(a)) {}
    template <class U>
    ColumnAllocator(const ColumnAllocator<U> &o) noexcept : arena(o.arena)
    {
    }
    ColumnAllocator select_on_container_copy_construction() const { return {}; }
    T *allocate(std::size_t n)
    {
        if (arena)
            if (void *p = arena->Take(n * sizeof(T)))
                return static_cast<T *>(p);
        return static_cast<T *>(TakeColumnMemory(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (!arena || !arena->Holds(p))
            GiveColumnMemory(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const ColumnAllocator<U> &o) const noexcept
    {
        return arena == o.arena;
    }
    std::shared_ptr<ColumnArena> arena;
};
template <class T>
using ColumnVector = std::vector<T, ColumnAllocator<T>>;

class RowChunk
{
public:
    RowChunk() = default;
    explicit RowChunk(const QVector<FieldDef> &fields);

    const QVector<FieldDef> &Fields() const { return fFields; }
    qsizetype Size() const { return fSize; }
    // Rows the columns have room for without growing.
    qsizetype Capacity() const { return fCapacity; }
    void Reserve(qsizetype rows);
    // Room in the text pools for this many rows in all, projected from the rows held so far; no
    // pool grows by more than maxUnits.
    void ReserveTexts(qsizetype rows, qsizetype maxUnits);

    bool IsNull(qsizetype row, int field) const
    {
        return (fCols[field].nulls[size_t(row >> 6)] >> (row & 63)) & 1u;
    }
    // Typed reads; a null cell reads as 0, false or an empty value.
    qint32 Int32(qsizetype row, int field) const { return fCols[field].i32[size_t(row)]; }        // Integer
    qint64 Int64(qsizetype row, int field) const { return fCols[field].i64[size_t(row)]; }        // LargeInt, DateTime
    double Float(qsizetype row, int field) const { return fCols[field].f64[size_t(row)]; }        // Float
    bool Bool(qsizetype row, int field) const { return fCols[field].u8[size_t(row)] != 0; }       // Boolean
    QString Text(qsizetype row, int field) const;                                                  // String
    const QByteArray &Bytes(qsizetype row, int field) const { return fCols[field].bytes[size_t(row)]; } // Blob

    // The cell as a variant of its field's type (date-times as QDateTime); null for a null cell.
    QVariant Value(qsizetype row, int field) const;
    Row GetRow(qsizetype row) const;

    // Appends a row, each value converted to its field's type; missing values are null.
    void Append(const Row &row);
    // Appends every row of a chunk of the same fields, texts it shares kept shared; the text
    // pools get room for `rows` rows in all at the same units a row.
    void AppendRows(const RowChunk &from, qsizetype rows);
    // Overwrites one cell with a value converted to its field's type.
    void Set(qsizetype row, int field, const QVariant &v);

    // Appending cell by cell, field after field (the packet reader): a row is begun, then every
    // field gets exactly one cell.
    void BeginRow();
    void AddNull(int field);
    void AddInt32(int field, qint32 v) { fCols[field].i32.push_back(v); }
    void AddInt64(int field, qint64 v) { fCols[field].i64.push_back(v); }
    void AddFloat(int field, double v) { fCols[field].f64.push_back(v); }
    void AddBool(int field, bool v) { fCols[field].u8.push_back(v ? 1 : 0); }
    void AddText(int field, const QString &v);
    // A text as a packet carries it (big-endian UTF-16). A text equal to one met shortly before
    // in the same column shares it, while a column repeats its texts often enough to pay.
    void AddText(int field, const char *bigEndian, qsizetype units);
    // Drops what AddText keeps to find repeated texts.
    void EndTexts();
    // UTF-16 units a text column holds for all its rows (shared texts counted once).
    qsizetype TextUnits(int field) const { return qsizetype(fCols[size_t(field)].pool.size()); }
    void AddBytes(int field, QByteArray &&v) { fCols[field].bytes.push_back(std::move(v)); }
    void EndRow() { ++fSize; }

private:
    struct Span
    {
        qsizetype at = 0, len = 0;
    };
    // Texts of a column met so far while a packet is read: the table holds row + 1.
    struct TextIndex
    {
        std::vector<quint32> table;
        int seen = 0, hits = 0;
        bool off = false;
    };
    struct Column
    {
        FieldType type = FieldType::String;
        std::unique_ptr<TextIndex> index;
        ColumnVector<quint64> nulls;
        ColumnVector<qint32> i32;
        ColumnVector<qint64> i64;
        ColumnVector<double> f64;
        ColumnVector<quint8> u8;
        ColumnVector<char16_t> pool;
        ColumnVector<Span> text;
        std::vector<QByteArray> bytes;
    };
    void AddValue(int field, const QVariant &v);
    // Cuts the columns of an empty chunk made for `rows` rows from one block, texts reserved as
    // `like` holds them a row, when they take enough together for large pages.
    void TakeArena(qsizetype rows, const RowChunk &like);
    static Span Store(Column &c, const QString &v);

    QVector<FieldDef> fFields;
    std::vector<Column> fCols;
    qsizetype fSize = 0;
    qsizetype fCapacity = 0;
};

} // namespace vlproto
