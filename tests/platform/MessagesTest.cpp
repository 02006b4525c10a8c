// Rows of packets and deltas through the wire format and back.
#include "platform/protocol/Messages.h"
#include "platform/protocol/RowChunk.h"
#include <climits>
#include <gtest/gtest.h>

using namespace vlproto;

namespace {

// The helpers below share this column order: cell i of a sample row, the i-th text in Expected and
// the i-th changed flag belong to kFields[i], so a column added here needs its cell in each of
// them.
const QVector<FieldDef> kFields = {
    {QStringLiteral("I"), FieldType::Integer}, {QStringLiteral("L"), FieldType::LargeInt},
    {QStringLiteral("F"), FieldType::Float},   {QStringLiteral("B"), FieldType::Boolean},
    {QStringLiteral("S"), FieldType::String},  {QStringLiteral("D"), FieldType::DateTime},
    {QStringLiteral("X"), FieldType::Blob},
};

QVector<Row> SampleRows()
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // Tests pick these rows by index: 0 ordinary values, 1 all nulls, 2 zeros and empty values
    // that are not null, 3 extremes. Row 3 holds its date-time as text, so both forms of that
    // column cross the wire.
    return {
        {-7, qint64(1) << 40, -0.125, true, QStringLiteral("Котельная №1 «Север»"), dt, QByteArray("\x00\x01\xff", 3)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {0, qint64(0), 0.0, false, QString(""), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QByteArray("")},
        {INT_MIN, LLONG_MAX, 1e300, true, QString(300, QChar(0x4E2D)), QStringLiteral("2025-06-01 10:20:30"), QByteArray(1000, 'z')},
    };
}

// A value as a reader of its field sees it: date-times through DateTimeCell.
QString Show(const QVariant &v, FieldType t)
{
    const QVariant c = t == FieldType::DateTime ? DateTimeCell(v) : v;
    // Tested before the type, so a null of any type reads the same; an empty byte array is not
    // null and shows as an empty string instead.
    if (c.isNull())
        return QStringLiteral("<null>");
    if (c.typeId() == QMetaType::QDateTime)
        return c.toDateTime().toString(Qt::ISODateWithMs);
    if (c.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(c.toByteArray().toHex());
    // The type name goes in front so that int 0, qlonglong 0 and bool false cannot pass for one
    // another after decoding.
    return QString::fromLatin1(c.typeName()) + QLatin1Char(':') + c.toString();
}

// SampleRows as a reader sees them.
QVector<QStringList> Expected()
{
    return {
        {"int:-7", "qlonglong:1099511627776", "double:-0.125", "bool:true", "QString:Котельная №1 «Север»",
         "2024-02-29T23:59:58.123", "0001ff"},
        {"<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
        {"int:0", "qlonglong:0", "double:0", "bool:false", "QString:", "1900-01-01T00:00:00.000", ""},
        {QStringLiteral("int:%1").arg(INT_MIN), QStringLiteral("qlonglong:%1").arg(LLONG_MAX), "double:1e+300", "bool:true",
         "QString:" + QString(300, QChar(0x4E2D)), "2025-06-01T10:20:30.000", QString::fromLatin1(QByteArray(1000, 'z').toHex())},
    };
}

QStringList Shown(const Row &row)
{
    QStringList out;
    for (int i = 0; i < row.size(); ++i)
        out << Show(row[i], kFields[i].type);
    return out;
}

} // namespace

TEST(Messages, PacketRowsRoundTrip)
{
    PacketMsg m;
    m.id = 77;
    m.eof = false;
    m.fields = kFields;
    m.rows = SampleRows();
    const QByteArray wire = Encode(m);
    PacketMsg back;
    ASSERT_TRUE(Decode(wire, back));
    EXPECT_EQ(back.id, 77u);
    EXPECT_FALSE(back.eof);
    EXPECT_EQ(back.fields, kFields);
    ASSERT_EQ(back.rows.size(), m.rows.size());
    const QVector<QStringList> expected = Expected();
    for (int r = 0; r < back.rows.size(); ++r)
        EXPECT_EQ(Shown(back.rows[r]), expected[r]) << "row " << r;
    // Empty texts stay distinct from nulls.
    EXPECT_FALSE(back.rows[2][4].isNull());
    EXPECT_TRUE(back.rows[1][4].isNull());

    // Every shorter payload is refused.
    for (qsizetype n = 0; n < wire.size(); n += 1 + n / 7) {
        // The step 1 + n / 7 tries each length from 0 to 7, then 9, 11, 13, 15, 18 and so on, so
        // the start of the payload is cut densely and the long tail costs few decodes.
        PacketMsg cut;
        EXPECT_FALSE(Decode(wire.left(n), cut)) << n;
    }
}

TEST(Messages, DeltaRowsRoundTrip)
{
    ApplyUpdatesMsg m;
    m.id = 5;
    m.provider = QStringLiteral("dspSpisok");
    m.maxErrors = 0;
    m.fields = kFields;
    const QVector<Row> rows = SampleRows();
    m.rows.append({DeltaKind::Modify, rows[0], rows[3], {true, false, true, false, true, false, true}});
    m.rows.append({DeltaKind::Insert, Row(kFields.size()), rows[2], QVector<bool>(kFields.size(), true)});
    // The new values and the flags are left empty here; decoding must still give seven null cells
    // and seven false flags, since the loop below indexes them by field and value(i) yields false
    // past the end.
    m.rows.append({DeltaKind::Delete, rows[3], Row(), {}});
    ApplyUpdatesMsg back;
    ASSERT_TRUE(Decode(Encode(m), back));
    ASSERT_EQ(back.rows.size(), 3);
    const QVector<QStringList> expected = Expected();
    // Rows of Expected for each delta: the modify goes from 0 to 3, the insert from the null row 1
    // to 2, the delete from 3 to the null row 1.
    const int oldRow[] = {0, 1, 3}, newRow[] = {3, 2, 1};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(back.rows[r].kind, m.rows[r].kind);
        EXPECT_EQ(Shown(back.rows[r].oldValues), expected[oldRow[r]]) << r;
        EXPECT_EQ(Shown(back.rows[r].newValues), expected[newRow[r]]) << r;
        for (int i = 0; i < kFields.size(); ++i)
            EXPECT_EQ(back.rows[r].changed[i], m.rows[r].changed.value(i)) << r << ':' << i;
    }
}

// Texts as the database keeps them (UTF-8) read as Qt reads them, whatever the bytes.
TEST(Messages, DatabaseTextsReadAsQtReadsThem)
{
    // Several of these are not valid UTF-8, so the expectation is whatever QString::fromUtf8 makes
    // of the same bytes. The explicit length keeps the zero byte of the last text, and the split
    // literal stops the b of bom from being read as another hex digit of the escape.
    const QByteArray texts[] = {
        "", "Котельная №1", "ascii only", "水 😀 ∑", QByteArray("\xC3", 1), QByteArray("\xC0\x80", 2),
        QByteArray("\xED\xA0\x80", 3), QByteArray("abc\xD0", 4), QByteArray("\xD0\xD0\x90", 3),
        QByteArray("\xEF\xBB\xBF" "bom", 6), QByteArray("a\0b", 3),
    };
    const QVector<FieldDef> fields = {{QStringLiteral("S"), FieldType::String}};
    PacketWriter w(9, fields);
    for (const QByteArray &t : texts) {
        w.BeginRow();
        w.PutTextUtf8(t);
        w.EndRow();
    }
    PacketMsg back;
    ASSERT_TRUE(Decode(w.Finish(true, false), back));
    ASSERT_EQ(back.rows.size(), int(std::size(texts)));
    for (int i = 0; i < back.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i][0].toString(), QString::fromUtf8(texts[i])) << i;
        EXPECT_FALSE(back.rows[i][0].isNull()) << i;
    }
}

// Date-time texts count as QDate and QTime count them; a date that does not exist is none, a time
// of day that does not exist counts as midnight.
TEST(Messages, DateTextsCountAsQtCountsThem)
{
    // A default QDate is invalid and marks a text that must be refused. 2000-02-29 exists because
    // 2000 divides by 400; 2100-02-29 does not.
    const struct { const char *text; QDate date; QTime time; } cases[] = {
        {"2024-02-29 23:59:58.123", {2024, 2, 29}, {23, 59, 58, 123}},
        {"2024-01-01T08:00", {2024, 1, 1}, {8, 0}},
        {"1900-03-01", {1900, 3, 1}, {0, 0}},
        {"0001-01-01 00:00:00", {1, 1, 1}, {0, 0}},
        {"9999-12-31 23:59:59", {9999, 12, 31}, {23, 59, 59}},
        {"2000-02-29 12:00:00", {2000, 2, 29}, {12, 0}},
        {"2024-01-01 25:00:00", {2024, 1, 1}, {0, 0}},
        {"2023-02-29 10:00:00", {}, {}},
        {"2100-02-29", {}, {}},
        {"2024-13-01", {}, {}},
        {"0000-01-01", {}, {}},
        {"2024-1-01", {}, {}},
        {"вчера", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        qint64 ms = 0;
        const bool ok = TextToWallMs(QByteArray(c.text), ms);
        EXPECT_EQ(ok, c.date.isValid());
        if (ok) {
            // Milliseconds run from Julian day 0, with no time zone in the sum: 2024-01-01T08:00
            // is day 2460311, so 2460311 * 86400000 + 28800000 = 212570899200000.
            EXPECT_EQ(ms, c.date.toJulianDay() * 86400000 + c.time.msecsSinceStartOfDay());
            EXPECT_EQ(FromWallMs(ms), QDateTime(c.date, c.time));
        }
    }
}

// Texts a column repeats are shared by the rows of a packet, not held once per row; every row
// still reads its own value.
TEST(Messages, RepeatedTextsOfAPacketAreShared)
{
    const QVector<FieldDef> fields = {{QStringLiteral("Street"), FieldType::String}, {QStringLiteral("Caption"), FieldType::String}};
    PacketWriter w(3, fields);
    const int n = 3000;
    // Every fifth row is null. As 300 is a multiple of 5, rows i and i + 300 agree, so the 3000
    // rows hold 240 distinct streets, ten times each, and 600 nulls.
    auto street = [](int i) { return i % 5 == 4 ? QString() : QStringLiteral("ул. Лесная, д. %1").arg(i % 300); };
    auto caption = [](int i) { return QStringLiteral("Участок %1").arg(i); };
    for (int i = 0; i < n; ++i) {
        w.BeginRow();
        w.PutValue(street(i));
        w.PutValue(caption(i));
        w.EndRow();
    }
    PacketMsg head;
    RowChunk rows;
    ASSERT_TRUE(DecodePacket(w.Finish(true, false), head, rows));
    ASSERT_EQ(rows.Size(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(rows.Text(i, 0), street(i)) << i;
        // QString treats a null and an empty text as equal, so the comparison above cannot tell
        // them apart and nullness is checked on its own.
        ASSERT_EQ(rows.Text(i, 0).isNull(), street(i).isNull()) << i;
        ASSERT_EQ(rows.Text(i, 1), caption(i)) << i;
    }
    // 300 streets held once each; every caption held whole.
    qsizetype streets = 0, captions = 0;
    for (int i = 0; i < 300; ++i)
        streets += street(i).size();
    for (int i = 0; i < n; ++i)
        captions += caption(i).size();
    // One copy of each street is the ceiling; without sharing the column would hold ten times as
    // much. The captions are all different, so their total must match exactly.
    EXPECT_LE(rows.TextUnits(0), streets);
    EXPECT_EQ(rows.TextUnits(1), captions);
}
