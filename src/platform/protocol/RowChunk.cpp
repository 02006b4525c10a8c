/*
 * Holds rows column by column: each column has one null bit per row, a vector of its field's type,
 * and for texts a pool of UTF-16 units that its rows refer to by start and length. Rows enter
 * singly (BeginRow, one Add per field, EndRow) or as a whole chunk through AppendRows, and leave
 * as QVariants through Value and GetRow. A large AppendRows first places the columns in one arena,
 * whose block comes from TakeColumnMemory. Blocks given back go to a process-wide store guarded by
 * a mutex, while the chunk methods themselves take no lock.
 */
#include "platform/protocol/RowChunk.h"
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace vlproto {

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = kLargePage; // smaller blocks come from the heap

// Rounds up to whole large pages, so 2 MiB plus one byte becomes 4 MiB. Taking and giving back
// both go through it, so the two agree on a block's real length.
std::size_t Mapped(std::size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// Mapped blocks given back are kept for the chunks made next (a dataset opened again takes as
// much): their pages are in place, so the kernel need not clear fresh ones. Kept pages are the
// kernel's to take back under memory pressure (MADV_FREE) until a block is taken again.
constexpr std::size_t kKeptBytes = std::size_t(256) << 20;

// `bytes` is the sum of the lengths in `blocks`, and both change together under `lock`. A
// multimap, since several blocks may have the same length.
struct KeptBlocks
{
    std::mutex lock;
    std::multimap<std::size_t, char *> blocks; // by length
    std::size_t bytes = 0;
};

KeptBlocks &Kept()
{
    static KeptBlocks *const kept = new KeptBlocks; // outlives the chunks of static objects
    return *kept;
}

// A kept block of `len` bytes, cut from a longer one when none is as long; null when none is.
char *TakeKept(std::size_t len)
{
    KeptBlocks &k = Kept();
    const std::lock_guard<std::mutex> hold(k.lock);
    // The shortest block that is long enough, so that little is cut off.
    const auto it = k.blocks.lower_bound(len);
    if (it == k.blocks.end())
        return nullptr;
    const std::size_t had = it->first;
    char *const at = it->second;
    k.blocks.erase(it);
    k.bytes -= had;
    // Both lengths are multiples of a large page, so the cut falls on a page boundary. The tail
    // goes back to the kernel and is no longer counted, as all of `had` was subtracted above.
    if (had > len)
        ::munmap(at + len, had - len);
    return at;
}

// Takes over the block when it returns true. On false, which means the store would pass
// kKeptBytes, the block is still mapped and the caller must unmap it.
bool Keep(char *at, std::size_t len)
{
    KeptBlocks &k = Kept();
    const std::lock_guard<std::mutex> hold(k.lock);
    if (k.bytes + len > kKeptBytes)
        return false;
    ::madvise(at, len, MADV_FREE);
    k.blocks.emplace(len, at);
    k.bytes += len;
    return true;
}
} // namespace

// Returns memory with undefined contents: a reused block may still show old data or zeros. Failure
// throws std::bad_alloc instead of returning null. The same `bytes` must be handed to
// GiveColumnMemory, because the size alone tells heap blocks from mapped ones.
void *TakeColumnMemory(std::size_t bytes)
{
    if (bytes < kMappedFrom) {
        // malloc(0) may return null, which would look like a failure, so at least one byte is
        // requested.
        if (void *p = std::malloc(bytes ? bytes : 1))
            return p;
        throw std::bad_alloc();
    }
    const std::size_t len = Mapped(bytes);
    if (char *kept = TakeKept(len))
        return kept;
    // Mapped a large page more than asked, then trimmed to start on a large page boundary.
    void *m = ::mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    char *const from = static_cast<char *>(m);
    // The outer remainder yields 0 for an address already on a boundary. If the mapping starts 4
    // KiB past one, `at` lies 2 MiB less 4 KiB further on; that head is unmapped, and the 4 KiB
    // left over after `len` goes too.
    char *const at = from + (kLargePage - std::uintptr_t(from) % kLargePage) % kLargePage;
    if (at > from)
        ::munmap(from, std::size_t(at - from));
    if (const std::size_t after = kLargePage - std::size_t(at - from))
        ::munmap(at + len, after);
    ::madvise(at, len, MADV_HUGEPAGE);
    return at;
}

// `bytes` must be the size asked for, not the rounded one; a wrong size could send a mapped block
// to free().
void GiveColumnMemory(void *p, std::size_t bytes)
{
    if (!p)
        return;
    if (bytes < kMappedFrom)
        std::free(p);
    else if (!Keep(static_cast<char *>(p), Mapped(bytes)))
        ::munmap(p, Mapped(bytes));
}

ColumnArena::ColumnArena(std::size_t bytes) : fBase(static_cast<char *>(TakeColumnMemory(bytes))), fSize(bytes) {}

ColumnArena::~ColumnArena() { GiveColumnMemory(fBase, fSize); }

// Hands out the block from front to back; null tells the caller that the rest is too small, and
// leaves the arena unchanged. Pieces are not returned singly: the whole block goes back in the
// destructor.
void *ColumnArena::Take(std::size_t bytes)
{
    const std::size_t room = Room(bytes);
    // Compared with the space left rather than by adding to fUsed, so a huge request cannot wrap
    // round.
    if (room > fSize - fUsed)
        return nullptr;
    void *p = fBase + fUsed;
    fUsed += room;
    return p;
}

RowChunk::RowChunk(const QVector<FieldDef> &fields) : fFields(fields), fCols(size_t(fields.size()))
{
    for (int i = 0; i < fields.size(); ++i)
        fCols[size_t(i)].type = fields[i].type;
}

void RowChunk::Reserve(qsizetype rows)
{
    // AppendRows reads a capacity of 0 as a chunk not reserved yet, the state in which it may
    // still move to an arena.
    fCapacity = std::max(fCapacity, rows);
    const size_t n = size_t(rows);
    for (Column &c : fCols) {
        // One word for each 64 rows begun: 65 rows need two.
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

// Sizes the text pools for `rows` rows from the average so far, with an eighth to spare. 1000
// units in 100 rows project to 4500 for 400 rows, but no more than `maxUnits` is added to the
// present size. Without rows there is no average, hence the early return.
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

// Must precede the row's Add calls: AddNull sets its bit in the last word, which has to exist by
// then. New words are zero, so a field counts as not null until marked.
void RowChunk::BeginRow()
{
    if ((fSize & 63) == 0)
        for (Column &c : fCols)
            c.nulls.push_back(0);
}

// Also stores a placeholder value, because every column must have one entry per row for a row
// number to index it.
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
    // The start is noted before the insert, while the pool's size is still the place where the
    // text will begin.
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

// Length -1 reads back as a null QString and 0 as an empty one. The units are copied, so the
// result does not depend on the pool afterwards.
QString RowChunk::Text(qsizetype row, int field) const
{
    const Column &c = fCols[size_t(field)];
    const Span s = c.text[size_t(row)];
    if (s.len < 0)
        return QString();
    // An empty pool may have a null data pointer, from which QString would build a null string
    // instead of an empty one.
    if (s.len == 0)
        return QStringLiteral("");
    return QString(reinterpret_cast<const QChar *>(c.pool.data() + s.at), s.len);
}

namespace {
constexpr size_t kTextSlots = 1024;      // a power of two
constexpr qsizetype kLongestShared = 64; // longer texts are seldom repeated
constexpr int kTrial = 512;              // texts looked up before a column may give up

// A hash of a text's bytes, taken eight at a time.
quint64 TextHash(const char *p, qsizetype bytes)
{
    constexpr quint64 kMul = 0x9E3779B97F4A7C15ull;
    // Starting from the length keeps texts apart that differ just in trailing zero units, which
    // the padded last word would otherwise hide.
    quint64 h = quint64(bytes) * kMul;
    qsizetype i = 0;
    for (; i + 8 <= bytes; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    // The remaining 0 to 7 bytes, padded with zeros: a text of 5 units has 10 bytes, one full word
    // and 2 bytes here.
    quint64 w = 0;
    std::memcpy(&w, p + i, size_t(bytes - i));
    h = (h ^ w) * kMul;
    return h ^ (h >> 32);
}

// Compares units in host order with big-endian ones from the wire, so a repeated text is
// recognised without being decoded into the pool first.
bool SameText(const char16_t *c, const char *bigEndian, qsizetype units)
{
    for (qsizetype i = 0; i < units; ++i)
        if (c[i] != qFromBigEndian<quint16>(bigEndian + 2 * i))
            return false;
    return true;
}
} // namespace

// Adds a text as it stands on the wire. A short text found in the column's index shares the span
// of the earlier row, so its units are stored once; otherwise they are decoded to the end of the
// pool.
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
    // kTextSlots stands for no free slot found. A text whose eight probes all meet other texts is
    // stored but not indexed.
    size_t empty = kTextSlots;
    if (!ix.off && units <= kLongestShared) {
        const quint64 h = TextHash(bigEndian, units * 2);
        // If the 512th lookup misses and fewer than 64 have hit, which is under one in eight, the
        // column stops looking texts up.
        ++ix.seen;
        for (size_t probe = 0, k = size_t(h) & (kTextSlots - 1); probe < 8; ++probe, k = (k + 1) & (kTextSlots - 1)) {
            const quint32 slot = ix.table[k];
            if (slot == 0) {
                empty = k;
                break;
            }
            // A slot holds a row number plus one, leaving 0 for free. The span is read and
            // compared afresh, so a row changed by Set since it was indexed costs a missed match,
            // not a wrong text.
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
    // Taken after the push, so the size is already this row's number plus one, as the lookup
    // expects.
    if (empty < kTextSlots)
        ix.table[empty] = quint32(c.text.size());
}

// Frees the lookup tables, which serve only while texts are being added; the spans stay valid. A
// later AddText from the wire starts a new table that does not know the earlier texts.
void RowChunk::EndTexts()
{
    for (Column &c : fCols)
        c.index.reset();
}

QVariant RowChunk::Value(qsizetype row, int field) const
{
    // Checked first, because a null cell holds a placeholder such as 0 that would pass for a real
    // value.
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
    // In Qt 6 a variant holding a null QString is not null itself. It goes on to AddText, which
    // leaves the null bit clear and records the length -1.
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
    // row.value(i) gives an invalid variant past the end, so a short row is filled up with nulls;
    // values beyond the last field are ignored.
    for (int i = 0; i < fFields.size(); ++i)
        AddValue(i, row.value(i));
    EndRow();
}

namespace {
// Appends bits 0..n-1 of `from` after the first `at` bits of `to` (bits past the end are 0).
void AppendBits(ColumnVector<quint64> &to, qsizetype at, const ColumnVector<quint64> &from, qsizetype n)
{
    const size_t words = size_t(n + 63) / 64;
    const int shift = int(at & 63);
    // Handled apart because the other branch would shift by 64, which is undefined for a 64-bit
    // word.
    if (shift == 0) {
        to.insert(to.end(), from.begin(), from.begin() + std::ptrdiff_t(words));
    } else {
        for (size_t w = 0; w < words; ++w) {
            // `to` must end with the word holding bit `at`, and its unused bits must be 0 for the
            // OR to work. With at = 70 the shift is 6: the low 58 bits of each source word fill up
            // the last word and the high 6 open the next.
            to.back() |= from[w] << shift;
            to.push_back(from[w] >> (64 - shift));
        }
    }
    // The loop may leave one word too many: at = 70 and n = 100 give four words where 170 bits
    // need three. BeginRow relies on the exact count.
    to.resize(size_t(at + n + 63) / 64);
}
} // namespace

namespace {
// Units a text pool gets for `rows` rows at the units a row of `from` (n rows, `units` units).
size_t PoolRoom(qsizetype units, qsizetype n, qsizetype rows)
{
    // Adds an eighth to spare: 3000 units in 100 rows give 6750 for 200 rows. `n` must not be 0.
    return size_t(double(units) / double(n) * double(rows) * 1.125);
}
} // namespace

// Adds up what the columns will reserve for `rows` rows, then binds their vectors to one arena of
// that size. The vectors are replaced by empty ones, so the chunk must hold no rows. `like` must
// have rows, since its average text length sizes the pools.
void RowChunk::TakeArena(qsizetype rows, const RowChunk &like)
{
    const std::size_t n = std::size_t(rows);
    std::size_t total = 0;
    for (size_t f = 0; f < fCols.size(); ++f) {
        const Column &c = fCols[f];
        total += ColumnArena::Room((n + 63) / 64 * sizeof(quint64));
        switch (c.type) {
        case FieldType::Integer: total += ColumnArena::Room(n * sizeof(qint32)); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: total += ColumnArena::Room(n * sizeof(qint64)); break;
        case FieldType::Float: total += ColumnArena::Room(n * sizeof(double)); break;
        case FieldType::Boolean: total += ColumnArena::Room(n); break;
        case FieldType::String:
            total += ColumnArena::Room(n * sizeof(Span))
                     + ColumnArena::Room(PoolRoom(like.TextUnits(int(f)), like.fSize, rows) * sizeof(char16_t));
            break;
        // The byte arrays manage their own memory, and their vector is not bound to the arena
        // below.
        case FieldType::Blob: break;
        }
    }
    // Too small to be mapped: the columns keep the allocators they have.
    if (total < kMappedFrom)
        return;
    // Shared with the allocators, so the block lives as long as a vector still refers to it.
    const auto arena = std::make_shared<ColumnArena>(total);
    for (Column &c : fCols) {
        c.nulls = ColumnVector<quint64>(ColumnAllocator<quint64>(arena));
        c.i32 = ColumnVector<qint32>(ColumnAllocator<qint32>(arena));
        c.i64 = ColumnVector<qint64>(ColumnAllocator<qint64>(arena));
        c.f64 = ColumnVector<double>(ColumnAllocator<double>(arena));
        c.u8 = ColumnVector<quint8>(ColumnAllocator<quint8>(arena));
        c.pool = ColumnVector<char16_t>(ColumnAllocator<char16_t>(arena));
        c.text = ColumnVector<Span>(ColumnAllocator<Span>(arena));
    }
}

// `rows` is the total expected in the end, used for sizing; more may follow. `from` must be
// another chunk with the same field types in the same order, as columns are matched by position
// and a vector cannot insert its own range.
void RowChunk::AppendRows(const RowChunk &from, qsizetype rows)
{
    const qsizetype n = from.fSize, at = fSize;
    if (n == 0)
        return;
    // Done before Reserve, so that its allocations can come from the arena.
    if (at == 0 && fCapacity == 0 && rows > n)
        TakeArena(rows, from);
    Reserve(std::max(rows, at + n));
    for (size_t f = 0; f < fCols.size(); ++f) {
        Column &c = fCols[f];
        const Column &o = from.fCols[f];
        AppendBits(c.nulls, at, o.nulls, n);
        switch (c.type) {
        case FieldType::Integer: c.i32.insert(c.i32.end(), o.i32.begin(), o.i32.end()); break;
        case FieldType::LargeInt:
        case FieldType::DateTime: c.i64.insert(c.i64.end(), o.i64.begin(), o.i64.end()); break;
        case FieldType::Float: c.f64.insert(c.f64.end(), o.f64.begin(), o.f64.end()); break;
        case FieldType::Boolean: c.u8.insert(c.u8.end(), o.u8.begin(), o.u8.end()); break;
        case FieldType::String: {
            const size_t base = c.pool.size();
            if (base == 0 && rows > n)
                c.pool.reserve(PoolRoom(qsizetype(o.pool.size()), n, rows));
            c.pool.insert(c.pool.end(), o.pool.begin(), o.pool.end());
            // The pool is copied whole, so each span moves by the units already there: with 500
            // present, {20, 5} becomes {520, 5}. Empty and null spans point at no units and stay
            // as they are.
            for (const Span &t : o.text)
                c.text.push_back(t.len > 0 ? Span{t.at + qsizetype(base), t.len} : t);
            break;
        }
        case FieldType::Blob: c.bytes.insert(c.bytes.end(), o.bytes.begin(), o.bytes.end()); break;
        }
    }
    fSize = at + n;
}

// Overwrites a cell of an existing row; neither index is checked here. The null bit and the value
// change together, as in AddValue.
void RowChunk::Set(qsizetype row, int field, const QVariant &v)
{
    Column &c = fCols[size_t(field)];
    // Row 130 has its bit in word 2, at position 2.
    quint64 &word = c.nulls[size_t(row >> 6)];
    const quint64 bit = quint64(1) << (row & 63);
    qint64 ms = 0;
    // For a date-time this also does the conversion: `ms` is stored further down.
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
    // The new text goes to the end of the pool and the old units stay, because other rows may
    // share them. Repeated changes therefore make the pool grow.
    case FieldType::String: c.text[r] = null ? Span{0, -1} : Store(c, v.toString()); break;
    case FieldType::DateTime: c.i64[r] = ms; break;
    case FieldType::Blob: c.bytes[r] = null ? QByteArray() : v.toByteArray(); break;
    }
}

} // namespace vlproto
