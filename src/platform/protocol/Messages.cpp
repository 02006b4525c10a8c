/*
 * Turns the protocol's messages into payload bytes and back. Build puts a type byte in front of a
 * message's members; Parse checks that byte, hands the stream to the message's reader and accepts
 * the payload when it was read to its exact end. Loose arguments travel as tagged variants, whose
 * counts, nesting and total number are bounded while reading. Rows take a shorter way:
 * PacketWriter lays them out in its own buffer, and RowReader takes them from the payload into a
 * RowChunk. Writer and reader of a message must name its members in the same order, as the bytes
 * carry no member names.
 */
#include "platform/protocol/Messages.h"
#include "platform/protocol/RowChunk.h"
#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace vlproto {
namespace {

constexpr qint32 kMaxCount = 50'000'000;

// The stream version fixes how Qt lays out strings, byte arrays and numbers, so writer and reader
// must both pass through here; a change of version changes the wire format.
QDataStream &Prepare(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_6_4);
    return s;
}

template <typename Body>
QByteArray Build(MsgType t, Body body)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    Prepare(s) << quint8(t);
    body(s);
    return out;
}

// Body reads straight into the caller's message, so after a false the message may be half filled
// and must not be used. Bytes left over at the end count as a failure just as missing ones do.
template <typename Body>
bool Parse(const QByteArray &p, MsgType t, Body body)
{
    if (PeekType(p) != quint8(t))
        return false;
    QDataStream s(p);
    Prepare(s);
    quint8 type;
    s >> type;
    if (!body(s))
        return false;
    return s.status() == QDataStream::Ok && s.atEnd();
}

constexpr qint64 kMsPerDay = 86400000;
// Days beyond this cannot be counted in milliseconds without overflow.
constexpr qint64 kMaxJulianDay = 100'000'000'000;

bool WallMs(const QDate &d, const QTime &t, qint64 &ms)
{
    // The limit keeps the product in range: 100,000,000,000 days times 86,400,000 is 8.64e18,
    // below the 9.22e18 a qint64 holds. The result counts from Julian day 0, not from 1970, and
    // knows no time zone; 1970-01-01 00:00 is 2440588 * 86400000.
    if (!d.isValid() || qAbs(d.toJulianDay()) > kMaxJulianDay)
        return false;
    ms = d.toJulianDay() * kMsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
    return true;
}

// The Julian day of a date of the (proleptic) Gregorian calendar, years 1 to 9999; false for a
// date that does not exist. Counted here, as QDate counts it, without building one per value.
bool JulianDay(int y, int m, int d, qint64 &jd)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap))
        return false;
    // Days from 1970-01-01 (H. Hinnant's days_from_civil), then the Julian day of that date.
    const int yy = m <= 2 ? y - 1 : y;
    // The year is taken to begin in March, so that a leap day is its last day. For 2000-03-01: era
    // 5, yoe 0, doy 0 and doe 0, which gives 5 * 146097 - 719468 + 2440588 = 2451605. Plain
    // division is enough for the era because yy is never negative here.
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    jd = qint64(era) * 146097 + doe - 719468 + 2440588;
    return true;
}

// ok is cleared on a character that is no digit and never set, so one flag can run through several
// calls and be tested once at the end. The value returned means nothing once ok is false.
template <typename C>
int Digits(const C *p, int n, bool &ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = int(p[i]) - '0';
        if (d < 0 || d > 9)
            ok = false;
        v = v * 10 + d;
    }
    return v;
}

// Text as the database keeps it: yyyy-MM-dd[T| ]HH:mm[:ss[.zzz]].
template <typename C>
bool ParseWallMs(const C *p, qsizetype n, qint64 &out)
{
    // The length is tested first, so that p[4] and p[7] exist. After that the length alone decides
    // how much of the time is read: 16 characters give hours and minutes, 19 the seconds, 23 with
    // a point at index 19 the milliseconds. A text of 11 to 15 characters counts as its date at
    // midnight.
    bool ok = n >= 10 && p[4] == C('-') && p[7] == C('-');
    if (!ok)
        return false;
    const int year = Digits(p, 4, ok), month = Digits(p + 5, 2, ok), day = Digits(p + 8, 2, ok);
    int h = 0, m = 0, sec = 0, ms = 0;
    if (n >= 16) {
        h = Digits(p + 11, 2, ok);
        m = Digits(p + 14, 2, ok);
    }
    if (n >= 19)
        sec = Digits(p + 17, 2, ok);
    if (n >= 23 && p[19] == C('.'))
        ms = Digits(p + 20, 3, ok);
    qint64 jd = 0;
    if (!ok || !JulianDay(year, month, day, jd))
        return false;
    // A time of day that does not exist counts as midnight.
    const bool timeOk = h < 24 && m < 60 && sec < 60 && ms < 1000;
    out = jd * kMsPerDay + (timeOk ? ((h * 60 + m) * 60 + sec) * 1000 + ms : 0);
    return true;
}

} // namespace

// A LongLong is taken to be wall milliseconds already and passes unchanged, so a plain number of
// another meaning must not come here. False means that the value gives no valid date within range,
// and ms is then not to be used.
bool ToWallMs(const QVariant &v, qint64 &ms)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: ms = v.toLongLong(); return true;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return WallMs(dt.date(), dt.time(), ms);
    }
    case QMetaType::QDate: return WallMs(v.toDate(), QTime(0, 0), ms);
    default: break;
    }
    // Values of other types are judged by their text. The parser above handles the database's form
    // without building a QDateTime; Qt's slower conversion gets what it refuses.
    const QString s = v.toString();
    if (ParseWallMs(reinterpret_cast<const char16_t *>(s.utf16()), s.size(), ms))
        return true;
    const QDateTime dt = v.toDateTime();
    return WallMs(dt.date(), dt.time(), ms);
}

bool TextToWallMs(QByteArrayView text, qint64 &ms)
{
    return ParseWallMs(text.data(), text.size(), ms);
}

QDateTime FromWallMs(qint64 ms)
{
    // Division rounds towards zero, so a time before day 0 leaves a negative rest, which has to be
    // moved into the day before: -1 gives day 0 and rest -1, then day -1 and rest 86399999.
    qint64 day = ms / kMsPerDay, rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

namespace {

// Variants travel with a tag byte of our own, so that counts read from the wire are checked
// against what the payload can hold before anything is allocated.
// vtKept stands for an argument the answer gives back unchanged: the caller keeps its own.
enum VarTag : quint8 { vtNull, vtBool, vtInt, vtLong, vtDouble, vtString, vtBytes, vtDateTime, vtDate, vtList, vtStringList, vtUInt, vtULong, vtKept };

// The type is looked at before nullness: a null QString goes out under vtString, and QDataStream
// keeps it null. A date and time that ToWallMs refuses goes as vtNull. A type without a tag of its
// own goes as its text, so the reader gets a QString back and not the original type.
void WriteVariant(QDataStream &s, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: s << quint8(vtBool) << quint8(v.toBool()); break;
    case QMetaType::Int: s << quint8(vtInt) << qint32(v.toInt()); break;
    case QMetaType::UInt: s << quint8(vtUInt) << quint32(v.toUInt()); break;
    case QMetaType::LongLong: s << quint8(vtLong) << qint64(v.toLongLong()); break;
    case QMetaType::ULongLong: s << quint8(vtULong) << quint64(v.toULongLong()); break;
    case QMetaType::Double: s << quint8(vtDouble) << v.toDouble(); break;
    case QMetaType::QString: s << quint8(vtString) << v.toString(); break;
    case QMetaType::QByteArray: s << quint8(vtBytes) << v.toByteArray(); break;
    case QMetaType::QDateTime: {
        qint64 ms = 0;
        if (ToWallMs(v, ms))
            s << quint8(vtDateTime) << ms;
        else
            s << quint8(vtNull);
        break;
    }
    case QMetaType::QDate: s << quint8(vtDate) << qint64(v.toDate().toJulianDay()); break;
    case QMetaType::QStringList: {
        const QStringList l = v.toStringList();
        s << quint8(vtStringList) << qint32(l.size());
        for (const auto &x : l)
            s << x;
        break;
    }
    case QMetaType::QVariantList: {
        const QVariantList l = v.toList();
        s << quint8(vtList) << qint32(l.size());
        for (const auto &x : l)
            WriteVariant(s, x);
        break;
    }
    default:
        if (v.isNull() || !v.isValid())
            s << quint8(vtNull);
        else
            s << quint8(vtString) << v.toString();
    }
}

// Comparing the count with the bytes left keeps what callers reserve in proportion to the payload:
// with 10 bytes left a count of 11 is refused, however the message goes on.
bool ReadCount(QDataStream &s, qint32 &n)
{
    s >> n;
    return s.status() == QDataStream::Ok && n >= 0 && n <= kMaxCount && n <= s.device()->bytesAvailable();
}

// Takes n values from the message's budget; false when it is spent.
bool Spend(qint64 &budget, qint64 n)
{
    // An overspent budget stays negative, and the decoder of CallMsg reads that as the sign that a
    // limit, not the format, stopped it.
    budget -= n;
    return budget >= 0;
}

// Reads one tag and its value, and calls itself for the elements of a list. The budget is shared
// by the whole nesting and pays one for each tag. A caller that passes no `kept` does not allow
// the kept mark: the read then fails, as it does for a mark inside a nested list.
bool ReadVariant(QDataStream &s, QVariant &v, int depth, qint64 &budget, bool *kept = nullptr)
{
    quint8 tag;
    s >> tag;
    if (s.status() != QDataStream::Ok || !Spend(budget, 1))
        return false;
    if (tag == vtKept) {
        v = QVariant();
        if (kept)
            *kept = true;
        return kept != nullptr;
    }
    switch (tag) {
    case vtNull: v = QVariant(); break;
    case vtBool: { quint8 x; s >> x; v = x != 0; break; }
    case vtInt: { qint32 x; s >> x; v = x; break; }
    case vtUInt: { quint32 x; s >> x; v = x; break; }
    case vtLong: { qint64 x; s >> x; v = x; break; }
    case vtULong: { quint64 x; s >> x; v = x; break; }
    case vtDouble: { double x; s >> x; v = x; break; }
    case vtString: { QString x; s >> x; v = x; break; }
    case vtBytes: { QByteArray x; s >> x; v = x; break; }
    case vtDateTime: { qint64 x; s >> x; v = FromWallMs(x); break; }
    case vtDate: { qint64 x; s >> x; v = QDate::fromJulianDay(x); break; }
    case vtStringList: {
        qint32 n;
        // The strings carry no tags to be charged one by one, so the whole count is paid before
        // anything is reserved.
        if (!ReadCount(s, n) || !Spend(budget, n))
            return false;
        QStringList l;
        l.reserve(n);
        for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
            QString x;
            s >> x;
            l << x;
        }
        v = l;
        break;
    }
    case vtList: {
        qint32 n;
        // The outermost value has depth 0, so a list at depth 16 is still read and one at depth 17
        // is refused. This bounds the recursion, whatever the payload holds.
        if (depth > 16 || !ReadCount(s, n))
            return false;
        // The elements pay for themselves as they are read, so a count that fits is only compared
        // here; charging it too would count them twice. A count that does not fit is charged to
        // drive the budget below zero: with 5 left and 8 wanted it ends at -3.
        if (n > budget)
            return Spend(budget, n);   // spent: false
        QVariantList l;
        l.reserve(n);
        for (qint32 i = 0; i < n; ++i) {
            QVariant x;
            if (!ReadVariant(s, x, depth + 1, budget))
                return false;
            l << x;
        }
        v = l;
        break;
    }
    default:
        return false;
    }
    return s.status() == QDataStream::Ok;
}

// The arguments of a message; with `changed`, those marked kept are null and false there.
bool ReadVariants(QDataStream &s, QVariantList &list, qint64 &budget, QVector<bool> *changed = nullptr)
{
    qint32 n;
    if (!ReadCount(s, n) || n > kMaxArgs)
        return false;
    list.clear();
    list.reserve(n);
    if (changed)
        changed->clear();
    for (qint32 i = 0; i < n; ++i) {
        QVariant v;
        bool kept = false;
        // The address of the flag is passed only when the caller asked for `changed`; in other
        // messages a kept mark makes the whole read fail, since nobody could put the argument
        // back.
        if (!ReadVariant(s, v, 0, budget, changed ? &kept : nullptr))
            return false;
        list.append(v);
        if (changed)
            changed->append(!kept);
    }
    return true;
}

// For messages whose arguments are their only variants: the list gets a whole budget to itself.
bool ReadVariants(QDataStream &s, QVariantList &list)
{
    qint64 budget = kMaxValues;
    return ReadVariants(s, list, budget);
}

// The arguments; with `changed` (one flag each) those not changed go as the kept mark alone.
void WriteVariants(QDataStream &s, const QVariantList &list, const QVector<bool> &changed = {})
{
    s << qint32(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Arguments past the end of `changed` are written in full, so an empty vector sends them
        // all. The kept mark still takes a place in the list, which keeps the positions of the
        // others.
        if (i < changed.size() && !changed[i])
            s << quint8(vtKept);
        else
            WriteVariant(s, list[i]);
    }
}

void WriteFields(QDataStream &s, const QVector<FieldDef> &fields)
{
    s << qint32(fields.size());
    for (const auto &f : fields)
        s << f.name << quint8(f.type);
}

bool ReadFields(QDataStream &s, QVector<FieldDef> &fields)
{
    qint32 n;
    if (!ReadCount(s, n) || n > 4096)
        return false;
    fields.resize(n);
    for (auto &f : fields) {
        quint8 t;
        s >> f.name >> t;
        // The range is checked before the cast, because the later switches over the type have no
        // default branch. The test relies on Integer being the lowest value of the enumeration and
        // Blob the highest.
        if (t < quint8(FieldType::Integer) || t > quint8(FieldType::Blob))
            return false;
        f.type = FieldType(t);
    }
    return s.status() == QDataStream::Ok;
}

// A row: a null bitmap, then each non-null value in its field's binary form (as QDataStream
// writes it: big-endian numbers, texts as UTF-16 with a byte count, 0xFFFFFFFF for a null text).
// Rows are the bulk of the traffic, so they are put together and taken apart in memory.

void WriteRow(QDataStream &s, const QVector<FieldDef> &fields, const Row &row)
{
    // This writer has no packet header, so Finish hands back the bare row in the same layout as a
    // packet's rows. A row shorter than the field list is filled up with nulls, because value(i)
    // past its end is an invalid variant.
    PacketWriter w(fields);
    w.BeginRow();
    for (int i = 0; i < fields.size(); ++i)
        w.PutValue(row.value(i));
    w.EndRow();
    const QByteArray b = w.Finish(false, false);
    s.writeRawData(b.constData(), int(b.size()));
}

// Reads rows straight from the payload under a stream, then moves the stream past them.
class RowReader
{
public:
    // A QDataStream made from a QByteArray reads through a QBuffer, which is what the cast finds;
    // on another device the reader starts out failed. The pointers lead into the buffer's own
    // bytes, so those must outlive the reader. The stream stays where it was until Finish, so
    // nothing may be read from it in between.
    explicit RowReader(QDataStream &s) : fDevice(qobject_cast<QBuffer *>(s.device()))
    {
        if (!fDevice) {
            fOk = false;
            return;
        }
        const QByteArray &data = fDevice->data();
        fStart = fPos = data.constData() + fDevice->pos();
        fEnd = data.constData() + data.size();
    }
    bool Ok() const { return fOk; }
    // Moves the stream past what was read; false when something was missing or malformed.
    bool Finish() { return fOk && fDevice->seek(fDevice->pos() + (fPos - fStart)); }

    // A value that is cut short comes back as zero and marks the reader failed for good, so a
    // caller may read several values and ask Ok once.
    template <typename T>
    T Get()
    {
        if (!Need(qsizetype(sizeof(T))))
            return T();
        const T v = qFromBigEndian<T>(fPos);
        fPos += sizeof(T);
        return v;
    }
    double GetDouble()
    {
        const quint64 bits = Get<quint64>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A text's big-endian UTF-16 units in the payload; false for a null text.
    bool GetTextUnits(const char *&p, qsizetype &units)
    {
        // False has two meanings here, told apart by Ok: a null text leaves the reader in order,
        // while a missing count, an odd byte count or too few bytes marks it failed.
        const quint32 bytes = Get<quint32>();
        if (!fOk || bytes == 0xffffffffu)
            return false;
        if ((bytes & 1) || !Need(qsizetype(bytes)))
            return Fail(), false;
        p = fPos;
        units = qsizetype(bytes / 2);
        fPos += bytes;
        return true;
    }
    QByteArray GetBytes()
    {
        // A stored null and a length of zero both come back as a null QByteArray, so the
        // difference does not survive reading.
        const quint32 bytes = Get<quint32>();
        if (!fOk || bytes == 0xffffffffu || bytes == 0)
            return QByteArray();
        if (!Need(qsizetype(bytes)))
            return QByteArray();
        QByteArray v(fPos, qsizetype(bytes));
        fPos += bytes;
        return v;
    }
    const char *Take(qsizetype n)
    {
        if (!Need(n))
            return nullptr;
        const char *p = fPos;
        fPos += n;
        return p;
    }

private:
    // Compares the bytes left with n instead of forming fPos + n, which could point past the
    // payload when a length read from it is huge.
    bool Need(qsizetype n)
    {
        if (fOk && fEnd - fPos >= n)
            return true;
        Fail();
        return false;
    }
    void Fail() { fOk = false; }

    QBuffer *fDevice;
    const char *fStart = nullptr, *fPos = nullptr, *fEnd = nullptr;
    bool fOk = true;
};

// Appends one row to the chunk, field by field.
bool ReadRowInto(RowReader &in, RowChunk &rows)
{
    const QVector<FieldDef> &fields = rows.Fields();
    const int n = fields.size();
    // One bit per field, rounded up to whole bytes: 9 fields take 2. Field 10 has its bit in byte
    // 1 under the mask 1 << 2. A set bit means null, and no bytes follow for that field.
    const char *nulls = in.Take((n + 7) / 8);
    if (!nulls)
        return false;
    rows.BeginRow();
    for (int i = 0; i < n; ++i) {
        if (nulls[i / 8] & (1 << (i % 8))) {
            rows.AddNull(i);
            continue;
        }
        switch (fields[i].type) {
        case FieldType::Integer: rows.AddInt32(i, in.Get<qint32>()); break;
        case FieldType::LargeInt: rows.AddInt64(i, in.Get<qint64>()); break;
        case FieldType::Float: rows.AddFloat(i, in.GetDouble()); break;
        case FieldType::Boolean: rows.AddBool(i, in.Get<quint8>() != 0); break;
        case FieldType::String: {
            const char *p = nullptr;
            qsizetype units = 0;
            if (in.GetTextUnits(p, units))
                rows.AddText(i, p, units);
            else
                rows.AddText(i, QString());
            break;
        }
        case FieldType::DateTime: rows.AddInt64(i, in.Get<qint64>()); break;
        case FieldType::Blob: rows.AddBytes(i, in.GetBytes()); break;
        }
    }
    rows.EndRow();
    // Bytes missing in any of the fields show up here. The row has been added by then, so after a
    // false the chunk must not be used.
    return in.Ok();
}

bool ReadRow(RowReader &in, const QVector<FieldDef> &fields, Row &row)
{
    RowChunk one(fields);
    if (!ReadRowInto(in, one))
        return false;
    row = one.GetRow(0);
    return true;
}

// Bits of a packet's flags byte; both may be set, which gives 3.
constexpr quint8 kPacketEof = 1, kPacketMore = 2;

} // namespace

QVariant DateTimeCell(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong ? QVariant(FromWallMs(v.toLongLong())) : v;
}

QVariant CoerceToField(const QVariant &v, FieldType t)
{
    if (v.isNull())
        return QVariant();
    // Taken before the switch because a cell may hold its time as wall milliseconds in a LongLong,
    // which QVariant's own conversion would not read that way.
    if (t == FieldType::DateTime)
        return QVariant(DateTimeCell(v).toDateTime());
    switch (t) {
    case FieldType::Integer: return QVariant(qint32(v.toInt()));
    case FieldType::LargeInt: return QVariant(qint64(v.toLongLong()));
    case FieldType::Float: return QVariant(v.toDouble());
    case FieldType::Boolean: return QVariant(v.toBool());
    case FieldType::String: return QVariant(v.toString());
    case FieldType::DateTime: return QVariant(v.toDateTime());
    case FieldType::Blob: return QVariant(v.toByteArray());
    }
    return v;
}

// Returns 0 for an empty payload and for a byte outside the known types, so 0 stands for no
// message. The range relies on Hello and CallbackResult being the ends of the enumeration.
quint8 PeekType(const QByteArray &payload)
{
    if (payload.isEmpty())
        return 0;
    const quint8 t = quint8(payload[0]);
    return (t >= quint8(MsgType::Hello) && t <= quint8(MsgType::CallbackResult)) ? t : 0;
}

// Looks at fixed places without decoding: the type is byte 0, the id bytes 1 to 4 and the flags
// byte 5, hence the least size of 6. The PacketWriter constructor sets this layout.
bool PeekPacket(const QByteArray &payload, bool &eof, bool &more)
{
    if (PeekType(payload) != quint8(MsgType::Packet) || payload.size() < 6)
        return false;
    eof = payload[5] & kPacketEof;
    more = payload[5] & kPacketMore;
    return true;
}

// Works because the encoders below put the id right after the type byte. Hello and Welcome are
// refused since they carry no id. `more` can be true only for a packet.
bool PeekReply(const QByteArray &payload, quint32 &id, bool &more)
{
    const quint8 t = PeekType(payload);
    if (t == 0 || t == quint8(MsgType::Hello) || t == quint8(MsgType::Welcome) || payload.size() < 5)
        return false;
    id = qFromBigEndian<quint32>(payload.constData() + 1);
    more = false;
    if (t == quint8(MsgType::Packet)) {
        if (payload.size() < 6)
            return false;
        more = payload[5] & kPacketMore;
    }
    return true;
}

QByteArray Encode(const HelloMsg &m)
{
    return Build(MsgType::Hello, [&](QDataStream &s) { s << m.user << m.password << m.clientVersion; });
}
bool Decode(const QByteArray &p, HelloMsg &m)
{
    return Parse(p, MsgType::Hello, [&](QDataStream &s) { s >> m.user >> m.password >> m.clientVersion; return true; });
}

QByteArray Encode(const WelcomeMsg &m)
{
    return Build(MsgType::Welcome, [&](QDataStream &s) { s << m.code << m.text; });
}
bool Decode(const QByteArray &p, WelcomeMsg &m)
{
    return Parse(p, MsgType::Welcome, [&](QDataStream &s) { s >> m.code >> m.text; return true; });
}

QByteArray Encode(const CallMsg &m)
{
    return Build(MsgType::Call, [&](QDataStream &s) { s << m.id << m.method; WriteVariants(s, m.args); });
}
bool Decode(const QByteArray &p, CallMsg &m, bool *overLimits)
{
    if (overLimits)
        *overLimits = false;
    return Parse(p, MsgType::Call, [&](QDataStream &s) {
        s >> m.id >> m.method;
        qint64 budget = kMaxValues;
        // ReadVariants does not say why it failed, so the argument count is read ahead and the
        // device set back. With it, a call that is well formed but too large can be told from a
        // damaged one: the stream is still in order, yet the count is above kMaxArgs or the budget
        // is negative.
        const qint64 at = s.device()->pos();
        qint32 n = 0;
        s >> n;
        s.device()->seek(at);
        if (ReadVariants(s, m.args, budget))
            return true;
        if (overLimits)
            *overLimits = s.status() == QDataStream::Ok && (n > kMaxArgs || budget < 0);
        return false;
    });
}

QByteArray Encode(const ReturnMsg &m)
{
    return Build(MsgType::Return, [&](QDataStream &s) { s << m.id; WriteVariant(s, m.result); WriteVariants(s, m.args, m.changed); });
}
bool Decode(const QByteArray &p, ReturnMsg &m)
{
    return Parse(p, MsgType::Return, [&](QDataStream &s) {
        s >> m.id;
        qint64 budget = kMaxValues;
        // The result and the arguments draw on one budget, so together they cannot exceed
        // kMaxValues. The result must be read first, as it was written first.
        return ReadVariant(s, m.result, 0, budget) && ReadVariants(s, m.args, budget, &m.changed);
    });
}

// `sent` must be the argument list of the call this answers, in its order, because arguments are
// matched by position. With changed = {true, false}, argument 0 keeps the value from the answer
// and argument 1 is taken from `sent`.
void KeepSentArgs(ReturnMsg &m, const QVariantList &sent)
{
    for (qsizetype i = 0; i < m.args.size() && i < m.changed.size(); ++i)
        if (!m.changed[i])
            m.args[i] = sent.value(i);
}

QByteArray Encode(const FaultMsg &m)
{
    return Build(MsgType::Fault, [&](QDataStream &s) { s << m.id << m.text; });
}
bool Decode(const QByteArray &p, FaultMsg &m)
{
    return Parse(p, MsgType::Fault, [&](QDataStream &s) { s >> m.id >> m.text; return true; });
}

QByteArray Encode(const GetRecordsMsg &m)
{
    return Build(MsgType::GetRecords, [&](QDataStream &s) { s << m.id << m.provider << m.count << m.restart; });
}
bool Decode(const QByteArray &p, GetRecordsMsg &m)
{
    return Parse(p, MsgType::GetRecords, [&](QDataStream &s) { s >> m.id >> m.provider >> m.count >> m.restart; return true; });
}

QByteArray Encode(const PacketMsg &m)
{
    PacketWriter w(m.id, m.fields);
    for (const Row &r : m.rows) {
        w.BeginRow();
        for (int i = 0; i < m.fields.size(); ++i)
            w.PutValue(r.value(i));
        w.EndRow();
    }
    return w.Finish(m.eof, m.more);
}

bool DecodePacket(const QByteArray &p, PacketMsg &m, RowChunk &rows)
{
    return Parse(p, MsgType::Packet, [&](QDataStream &s) {
        quint8 flags;
        s >> m.id >> flags;
        m.eof = flags & kPacketEof;
        m.more = flags & kPacketMore;
        if (!ReadFields(s, m.fields))
            return false;
        // A chunk with neither fields nor rows takes on the fields of this frame. Another must
        // have exactly the same fields, so that the rows of several packets can be gathered in one
        // chunk. Rows are added as they are read, so a failure part way leaves some of them in it.
        if (rows.Fields().isEmpty() && rows.Size() == 0)
            rows = RowChunk(m.fields);
        else if (rows.Fields() != m.fields)
            return false;
        qint32 n;
        if (!ReadCount(s, n))
            return false;
        // Every row takes at least its null bitmap: refuse counts the payload cannot hold.
        if (qint64(n) * ((m.fields.size() + 7) / 8) > s.device()->bytesAvailable())
            return false;
        // A chunk begun by this frame is reserved for it; one that holds rows already has its
        // room, and its text pools grow as vectors do.
        const bool begun = rows.Size() == 0;
        if (begun)
            rows.Reserve(n);
        const qint64 payload = s.device()->bytesAvailable();
        RowReader in(s);
        for (qint32 i = 0; i < n; ++i) {
            // Room for the texts is asked for once 256 rows have been read and can serve as a
            // sample. In a chunk begun here rows.Size() equals i, so the first argument comes to
            // n. A UTF-16 unit takes two bytes on the wire, so half the payload bounds their
            // number.
            if (i == 256 && begun)
                rows.ReserveTexts(rows.Size() + n - i, qsizetype(payload / 2));
            if (!ReadRowInto(in, rows))
                return false;
        }
        rows.EndTexts();
        return in.Finish();
    });
}

bool Decode(const QByteArray &p, PacketMsg &m)
{
    RowChunk rows;
    if (!DecodePacket(p, m, rows))
        return false;
    m.rows.resize(rows.Size());
    for (qsizetype i = 0; i < rows.Size(); ++i)
        m.rows[i] = rows.GetRow(i);
    return true;
}

// The flags and the row count are not known yet: zeros hold their places, and Finish fills them in
// at the offsets remembered here. From then on fUsed marks the end of the written bytes, while the
// size of fOut is the room available.
PacketWriter::PacketWriter(quint32 id, const QVector<FieldDef> &fields) : fFields(fields)
{
    QDataStream s(&fOut, QIODevice::WriteOnly);
    Prepare(s) << quint8(MsgType::Packet) << id;
    fFlagsAt = fOut.size();
    s << quint8(0);
    WriteFields(s, fields);
    fCountAt = fOut.size();
    s << qint32(0);
    fUsed = fOut.size();
}

PacketWriter::PacketWriter(const QVector<FieldDef> &fields) : fFields(fields) {}

// At least doubles the buffer, so that many small cells do not each cause a copy: with a size of
// 256, 250 used and 20 wanted it grows to 512. The buffer may move, so pointers taken earlier are
// no longer valid.
char *PacketWriter::Enlarge(qsizetype n)
{
    fOut.resize(qMax(fUsed + n, qMax<qsizetype>(256, fOut.size() * 2)));
    return fOut.data() + fUsed;
}

// The bitmap is cleared because fresh room holds leftover bytes, and PutNull only sets bits. Its
// place is kept as an offset, since the buffer may move while the row grows.
void PacketWriter::BeginRow()
{
    const qsizetype n = (fFields.size() + 7) / 8;
    std::memset(Room(n), 0, size_t(n));
    fRowAt = fUsed;
    fUsed += n;
    fField = 0;
}

// Adds no bytes, just the bit and the step to the next field. Each cell must be put exactly once
// and in field order, or later bits and values would land on the wrong fields.
void PacketWriter::PutNull()
{
    char &bits = fOut.data()[fRowAt + fField / 8];
    bits = char(bits | (1 << (fField % 8)));
    ++fField;
}

void PacketWriter::PutFloat(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put(bits);
}

void PacketWriter::PutText(const char16_t *s, qsizetype n)
{
    // n counts UTF-16 units and the stored length counts bytes: 3 units store the length 6 and
    // take 10 bytes in all.
    char *p = Room(4 + n * 2);
    qToBigEndian<quint32>(quint32(n * 2), p);
    qToBigEndian<quint16>(s, n, p + 4);
    fUsed += 4 + n * 2;
    ++fField;
}

// ASCII and two-byte sequences (Latin, Cyrillic, Greek...) are turned into big-endian UTF-16
// right here; a text with anything else goes through Qt's decoder.
void PacketWriter::PutTextUtf8(QByteArrayView utf8)
{
    const auto *in = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype len = utf8.size();
    // Two output bytes for each input byte are enough: a one-byte sequence gives one unit, and so
    // does a two-byte one.
    char *p = Room(4 + len * 2);
    uchar *out = reinterpret_cast<uchar *>(p + 4);
    qsizetype i = 0, units = 0;
    while (i < len) {
        const uchar c = in[i];
        char16_t u;
        if (c < 0x80) {
            u = c;
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < len && (in[i + 1] & 0xC0) == 0x80) {
            // For the bytes D0 96 this gives (0x10 << 6) | 0x16 = 0x0416. A lead byte below C2 is
            // not accepted above, because it would be an overlong form of an ASCII character.
            u = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else {
            // The units written so far need no undoing: fUsed has not moved, so PutText starts
            // again at the same place and overwrites them.
            const QString text = QString::fromUtf8(utf8);
            return PutText(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        }
        out[units * 2] = uchar(u >> 8);
        out[units * 2 + 1] = uchar(u);
        ++units;
    }
    qToBigEndian<quint32>(quint32(units * 2), p);
    fUsed += 4 + units * 2;
    ++fField;
}

void PacketWriter::PutBytes(const char *data, qsizetype n)
{
    char *p = Room(4 + n);
    qToBigEndian<quint32>(quint32(n), p);
    if (n)
        std::memcpy(p + 4, data, size_t(n));
    fUsed += 4 + n;
    ++fField;
}

void PacketWriter::PutValue(const QVariant &v)
{
    if (v.isNull())
        return PutNull();
    // The type comes from the current field, so a cell must not be put after the last field of the
    // row. The value is converted to that type whatever it held, and a time that cannot be
    // converted becomes a null cell.
    switch (fFields[fField].type) {
    case FieldType::Integer: return PutInt32(qint32(v.toInt()));
    case FieldType::LargeInt: return PutInt64(qint64(v.toLongLong()));
    case FieldType::Float: return PutFloat(v.toDouble());
    case FieldType::Boolean: return PutBool(v.toBool());
    case FieldType::String: {
        const QString text = v.toString();
        if (text.isNull()) {
            // A null text in a cell that is not null: the byte count says so.
            Put(quint32(0xffffffffu));
            return;
        }
        return PutText(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
    }
    case FieldType::DateTime: {
        qint64 ms = 0;
        return ToWallMs(v, ms) ? PutInt64(ms) : PutNull();
    }
    case FieldType::Blob: {
        const QByteArray bytes = v.toByteArray();
        return PutBytes(bytes.constData(), bytes.size());
    }
    }
}

QByteArray PacketWriter::Finish(bool eof, bool more)
{
    // Cuts off the spare room beyond the written bytes. The buffer is moved out at the end, so the
    // writer must not be used after this call.
    fOut.resize(fUsed);
    if (fFlagsAt >= 0) {
        fOut[fFlagsAt] = char((eof ? kPacketEof : 0) | (more ? kPacketMore : 0));
        qToBigEndian<qint32>(qint32(fRows), fOut.data() + fCountAt);
    }
    return std::move(fOut);
}

QByteArray Encode(const ApplyUpdatesMsg &m)
{
    return Build(MsgType::ApplyUpdates, [&](QDataStream &s) {
        s << m.id << m.provider << m.maxErrors;
        WriteFields(s, m.fields);
        s << qint32(m.rows.size());
        for (const DeltaRow &r : m.rows) {
            s << quint8(r.kind);
            WriteRow(s, m.fields, r.oldValues);
            WriteRow(s, m.fields, r.newValues);
            // The mask has one byte per field even when r.changed is shorter, the rest being 0,
            // because the decoder refuses a mask of another length.
            QByteArray mask(m.fields.size(), 0);
            for (int i = 0; i < m.fields.size() && i < r.changed.size(); ++i)
                mask[i] = r.changed[i] ? 1 : 0;
            s << mask;
        }
    });
}
bool Decode(const QByteArray &p, ApplyUpdatesMsg &m)
{
    return Parse(p, MsgType::ApplyUpdates, [&](QDataStream &s) {
        s >> m.id >> m.provider >> m.maxErrors;
        if (!ReadFields(s, m.fields))
            return false;
        qint32 n;
        // Limits the cells and not just the rows, since each row becomes two sets of values in
        // memory. A row without fields counts as one cell, so the number of such rows is limited
        // as well.
        if (!ReadCount(s, n) || qint64(n) * qMax<qint64>(1, m.fields.size()) > kMaxDeltaCells)
            return false;
        m.rows.resize(n);
        // From here on the kind and the mask are read through this reader too; the stream itself
        // does not move until Finish.
        RowReader in(s);
        for (DeltaRow &r : m.rows) {
            // A payload that ends here yields 0, which the range test refuses along with unknown
            // kinds.
            const quint8 k = in.Get<quint8>();
            if (k < 1 || k > 3)
                return false;
            r.kind = DeltaKind(k);
            if (!ReadRow(in, m.fields, r.oldValues) || !ReadRow(in, m.fields, r.newValues))
                return false;
            const QByteArray mask = in.GetBytes();
            if (!in.Ok() || mask.size() != m.fields.size())
                return false;
            r.changed.resize(mask.size());
            for (int i = 0; i < mask.size(); ++i)
                r.changed[i] = mask[i] != 0;
        }
        return in.Finish();
    });
}

QByteArray Encode(const ApplyResultMsg &m)
{
    return Build(MsgType::ApplyResult, [&](QDataStream &s) {
        s << m.id << m.errorCount << qint32(m.errors.size());
        for (const auto &e : m.errors)
            s << e.row << e.text;
        s << qint32(m.insertedIds.size());
        for (qint64 x : m.insertedIds)
            s << x;
    });
}
bool Decode(const QByteArray &p, ApplyResultMsg &m)
{
    return Parse(p, MsgType::ApplyResult, [&](QDataStream &s) {
        qint32 n;
        s >> m.id >> m.errorCount;
        if (!ReadCount(s, n))
            return false;
        // The loops do not look at the stream's state: the count is bounded by the bytes left, and
        // if the payload runs out Parse sees the bad status and refuses the message.
        m.errors.resize(n);
        for (auto &e : m.errors)
            s >> e.row >> e.text;
        if (!ReadCount(s, n))
            return false;
        m.insertedIds.resize(n);
        for (qint64 &x : m.insertedIds)
            s >> x;
        return true;
    });
}

QByteArray Encode(const CallbackMsg &m)
{
    return Build(MsgType::Callback, [&](QDataStream &s) { s << m.id << m.operation; WriteVariants(s, m.args); });
}
bool Decode(const QByteArray &p, CallbackMsg &m)
{
    return Parse(p, MsgType::Callback, [&](QDataStream &s) { s >> m.id >> m.operation; return ReadVariants(s, m.args); });
}

QByteArray Encode(const CallbackResultMsg &m)
{
    // No `changed` flags are passed, so the arguments go back in full; the reader of this message
    // would refuse a kept mark.
    return Build(MsgType::CallbackResult, [&](QDataStream &s) { s << m.id << m.ok << m.error; WriteVariants(s, m.args); });
}
bool Decode(const QByteArray &p, CallbackResultMsg &m)
{
    return Parse(p, MsgType::CallbackResult, [&](QDataStream &s) { s >> m.id >> m.ok >> m.error; return ReadVariants(s, m.args); });
}

} // namespace vlproto
