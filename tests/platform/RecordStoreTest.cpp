// Records kept from packets: frames gathered into larger chunks read back value for value, with
// their nulls, shared texts and edits, whatever the frame sizes.
#include "platform/RecordStore.h"
#include <gtest/gtest.h>
#include <random>

using namespace vlproto;

namespace {

const QVector<FieldDef> kGatherFields = {
    {QStringLiteral("I"), FieldType::Integer},  {QStringLiteral("L"), FieldType::LargeInt},
    {QStringLiteral("F"), FieldType::Float},    {QStringLiteral("B"), FieldType::Boolean},
    {QStringLiteral("S"), FieldType::String},   {QStringLiteral("T"), FieldType::String},
    {QStringLiteral("D"), FieldType::DateTime}, {QStringLiteral("X"), FieldType::Blob},
};

// Record r of the fixture: every field null now and then, texts repeated and not, empty texts.
Row GatherRow(qsizetype r)
{
    const QDateTime dt = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(r);
    Row row = {qint32(r * 7 - 1000), qint64(r) << 33, double(r) / 8, r % 3 == 0,
               QStringLiteral("ул. Лесная, д. %1").arg(r % 300), r % 11 == 0 ? QStringLiteral("") : QStringLiteral("Участок %1").arg(r), dt,
               QByteArray::number(r)};
    for (int f = 0; f < row.size(); ++f)
        if ((r * 31 + f * 17) % (5 + f) == 0)
            row[f] = QVariant();
    return row;
}

// The payload of a packet frame of rows first .. first + n - 1.
QByteArray GatherPayload(qsizetype first, qsizetype n)
{
    PacketWriter w(1, kGatherFields);
    for (qsizetype r = first; r < first + n; ++r) {
        w.BeginRow();
        for (const QVariant &v : GatherRow(r))
            w.PutValue(v);
        w.EndRow();
    }
    return w.Finish(false, true);
}

// A frame as the packet reader makes it: reserved for its rows, texts looked up for repeats.
RowChunk GatherFrame(qsizetype first, qsizetype n)
{
    PacketMsg head;
    RowChunk rows;
    EXPECT_TRUE(DecodePacket(GatherPayload(first, n), head, rows));
    return rows;
}

void ExpectGatheredRecords(const TRecordStore &store, qsizetype count)
{
    ASSERT_EQ(store.Size(), count);
    for (qsizetype r = 0; r < count; ++r) {
        const Row want = GatherRow(r), got = store.GetRow(r);
        for (int f = 0; f < kGatherFields.size(); ++f) {
            const QVariant w = want[f].isNull() ? QVariant() : CoerceToField(want[f], kGatherFields[f].type);
            ASSERT_EQ(got[f].isNull(), w.isNull()) << r << ' ' << f;
            ASSERT_EQ(got[f], w) << r << ' ' << f;
        }
    }
}

} // namespace

// Frames of every size against the 64 rows of a null word, gathered or each kept alone, read back
// the same; an edit and an inserted record between frames land where they belong.
TEST(RecordStore, GatheredFramesReadBackAsSentAndTakeEdits)
{
    const std::vector<qsizetype> sizes = {1, 63, 64, 65, 2, 127, 200, 1, 3000, 64, 129};
    for (bool gather : {true, false}) {
        SCOPED_TRACE(gather ? "gathered" : "alone");
        TRecordStore store;
        store.Reset(kGatherFields);
        qsizetype n = 0;
        for (qsizetype s : sizes) {
            store.AddChunk(GatherFrame(n, s), gather);
            n += s;
        }
        ExpectGatheredRecords(store, n);

        const QVariant text = QStringLiteral("Изменено");
        store.Set(130, 4, text);
        store.Set(131, 5, QVariant());
        store.Set(132, 0, 5);
        EXPECT_EQ(store.Value(130, 4), text);
        EXPECT_TRUE(store.Value(131, 5).isNull());
        EXPECT_EQ(store.Value(132, 0), QVariant(qint32(5)));
        EXPECT_EQ(store.Value(129, 4), CoerceToField(GatherRow(129)[4], FieldType::String));

        // an inserted record, then more frames after it
        const qsizetype inserted = store.Append(GatherRow(n));
        EXPECT_EQ(inserted, n);
        store.AddChunk(GatherFrame(n + 1, 70), gather);
        store.Set(130, 4, GatherRow(130)[4]);
        store.Set(131, 5, GatherRow(131)[5]);
        store.Set(132, 0, GatherRow(132)[0]);
        ExpectGatheredRecords(store, n + 71);
    }
}

// A million rows in frames of 2,000 end in a few chunks of growing size, the largest held in
// mapped memory; every value reads back.
TEST(RecordStore, AMillionGatheredRowsReadBackWhole)
{
    const QVector<FieldDef> fields = {{QStringLiteral("L"), FieldType::LargeInt}, {QStringLiteral("S"), FieldType::String}};
    auto text = [](qsizetype r) { return r % 9 == 0 ? QString() : QStringLiteral("Участок %1").arg(r % 5000); };
    TRecordStore store;
    store.Reset(fields);
    const qsizetype total = 1000000, frame = 2000;
    for (qsizetype first = 0; first < total; first += frame) {
        RowChunk c(fields);
        c.Reserve(frame);
        for (qsizetype r = first; r < first + frame; ++r) {
            c.BeginRow();
            c.AddInt64(0, r * 3);
            const QString t = text(r);
            if (t.isNull())
                c.AddNull(1);
            else
                c.AddText(1, t);
            c.EndRow();
        }
        store.AddChunk(std::move(c), true);
    }
    ASSERT_EQ(store.Size(), total);
    qsizetype row = 0;
    const RowChunk *last = store.Find(total - 1, row);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->Capacity(), TRecordStore::kGatherRows / 2);
    std::mt19937 rng(3);
    std::uniform_int_distribution<qsizetype> pick(0, total - 1);
    for (int k = 0; k < 20000; ++k) {
        const qsizetype r = k < 2000 ? total - 1 - k : pick(rng);
        ASSERT_EQ(store.Value(r, 0), QVariant(qint64(r * 3))) << r;
        const QVariant t = store.Value(r, 1);
        ASSERT_EQ(t.isNull(), text(r).isNull()) << r;
        ASSERT_EQ(t.toString(), text(r)) << r;
    }
}

// A chunk made for many rows takes its columns from one block: moved, with edits that grow its
// texts past the block and rows gathered after them, it reads back every value.
TEST(RecordStore, ColumnsCutFromOneBlockMoveAndGrowPastIt)
{
    const qsizetype frame = 2000, rows = 40000;
    RowChunk first(kGatherFields);
    for (qsizetype at = 0; at < 3 * frame; at += frame)
        first.AppendRows(GatherFrame(at, frame), rows);
    ASSERT_EQ(first.Capacity(), rows);
    RowChunk big = std::move(first);
    const QString longText(5000, QChar(0x416));
    for (qsizetype r = 0; r + 1 < 3 * frame; r += 7) {
        big.Set(r, 4, longText);
        big.Set(r + 1, 5, QVariant());
    }
    big.AppendRows(GatherFrame(3 * frame, frame), rows);
    for (qsizetype r = 0; r < 4 * frame; ++r) {
        const Row want = GatherRow(r);
        for (int f = 0; f < kGatherFields.size(); ++f) {
            QVariant w = want[f].isNull() ? QVariant() : CoerceToField(want[f], kGatherFields[f].type);
            if (r + 1 < 3 * frame && f == 4 && r % 7 == 0)
                w = longText;
            if (r < 3 * frame && f == 5 && r % 7 == 1)
                w = QVariant();
            ASSERT_EQ(big.Value(r, f).isNull(), w.isNull()) << r << ' ' << f;
            ASSERT_EQ(big.Value(r, f), w) << r << ' ' << f;
        }
    }
}

// Frames read straight into a chunk made for many rows (its columns from one block), after rows
// gathered there, with texts that grow longer than the block has room for: every value reads back.
TEST(RecordStore, FramesReadIntoAChunkMadeForManyRowsReadBackWhole)
{
    const qsizetype frame = 2000, rows = 40000;
    RowChunk big(kGatherFields);
    big.AppendRows(GatherFrame(0, frame), rows);
    const QString longText(1000, QChar(0x416));
    PacketMsg head;
    qsizetype at = frame;
    for (qsizetype n : {qsizetype(1), qsizetype(63), frame, qsizetype(5000), frame}) {
        ASSERT_TRUE(DecodePacket(GatherPayload(at, n), head, big)) << at;
        at += n;
    }
    // then rows whose texts outgrow the pools reserved at the units of the first frame
    PacketWriter w(1, kGatherFields);
    for (qsizetype r = at; r < at + frame; ++r) {
        w.BeginRow();
        Row row = GatherRow(r);
        row[4] = longText + QString::number(r);
        for (const QVariant &v : row)
            w.PutValue(v);
        w.EndRow();
    }
    ASSERT_TRUE(DecodePacket(w.Finish(false, true), head, big));
    ASSERT_EQ(big.Size(), at + frame);
    ASSERT_EQ(big.Capacity(), rows);
    for (qsizetype r = 0; r < big.Size(); ++r) {
        Row want = GatherRow(r);
        if (r >= at)
            want[4] = longText + QString::number(r);
        for (int f = 0; f < kGatherFields.size(); ++f) {
            const QVariant v = want[f].isNull() ? QVariant() : CoerceToField(want[f], kGatherFields[f].type);
            ASSERT_EQ(big.Value(r, f).isNull(), v.isNull()) << r << ' ' << f;
            ASSERT_EQ(big.Value(r, f), v) << r << ' ' << f;
        }
    }
}

// Column memory given back is taken again by the chunks made next: a chunk made in the memory of
// one just freed reads back its own values, never those left there (nulls over values, values
// over nulls, short texts over long ones).
TEST(RecordStore, AChunkMadeInMemoryGivenBackReadsBackOnlyItsOwnValues)
{
    const qsizetype frame = 2000, rows = 60000;
    const QString longText(40, QChar(0x416));
    // kind 0: the fixture's rows; 1: every field null; 2: long texts
    auto row = [&](int kind, qsizetype r) {
        Row v = GatherRow(r);
        if (kind == 1)
            v = Row(kGatherFields.size());
        if (kind == 2)
            v[4] = v[5] = longText + QString::number(r);
        return v;
    };
    auto chunk = [&](int kind) {
        RowChunk c(kGatherFields);
        for (qsizetype at = 0; at < rows; at += frame) {
            PacketWriter w(1, kGatherFields);
            for (qsizetype r = at; r < at + frame; ++r) {
                w.BeginRow();
                for (const QVariant &v : row(kind, r))
                    w.PutValue(v);
                w.EndRow();
            }
            PacketMsg head;
            RowChunk f;
            EXPECT_TRUE(DecodePacket(w.Finish(false, true), head, f));
            c.AppendRows(f, rows);
        }
        return c;
    };
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 0}, {2, 0}, {0, 0}};
    for (const auto &[before, after] : cases) {
        SCOPED_TRACE(QStringLiteral("%1 then %2").arg(before).arg(after).toStdString());
        chunk(before); // made and freed: its memory is kept for the next
        const RowChunk c = chunk(after);
        ASSERT_EQ(c.Size(), rows);
        for (qsizetype r = 0; r < rows; ++r) {
            const Row want = row(after, r);
            for (int f = 0; f < kGatherFields.size(); ++f) {
                const QVariant w = want[f].isNull() ? QVariant() : CoerceToField(want[f], kGatherFields[f].type);
                ASSERT_EQ(c.IsNull(r, f), w.isNull()) << r << ' ' << f;
                ASSERT_EQ(c.Value(r, f), w) << r << ' ' << f;
            }
        }
    }
}
