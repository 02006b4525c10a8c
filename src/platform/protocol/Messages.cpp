#include "platform/protocol/Messages.h"
#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QVarLengthArray>
#include <QtEndian>
#include <cstring>

namespace vlproto {
namespace {

constexpr qint32 kMaxCount = 50'000'000;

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

// Date-times travel as wall-clock milliseconds counted from the start of the Julian day number
// 0, with no time zone: the reader gets back the same date and time of day.
constexpr qint64 kMsPerDay = 86400000;

qint64 WallMs(const QDate &d, const QTime &t)
{
    return d.toJulianDay() * kMsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

int Digits(const QChar *p, int n, bool &ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = p[i].unicode() - '0';
        if (d < 0 || d > 9)
            ok = false;
        v = v * 10 + d;
    }
    return v;
}

qint64 WallMs(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return WallMs(dt.date(), dt.time());
    }
    if (v.typeId() == QMetaType::QDate)
        return WallMs(v.toDate(), QTime(0, 0));
    // Text as the database keeps it: yyyy-MM-dd[T| ]HH:mm[:ss[.zzz]]
    const QString s = v.toString();
    const QChar *p = s.constData();
    bool ok = s.size() >= 10 && p[4] == QLatin1Char('-') && p[7] == QLatin1Char('-');
    if (ok) {
        const QDate d(Digits(p, 4, ok), Digits(p + 5, 2, ok), Digits(p + 8, 2, ok));
        int h = 0, m = 0, sec = 0, ms = 0;
        if (s.size() >= 16) {
            h = Digits(p + 11, 2, ok);
            m = Digits(p + 14, 2, ok);
        }
        if (s.size() >= 19)
            sec = Digits(p + 17, 2, ok);
        if (s.size() >= 23 && p[19] == QLatin1Char('.'))
            ms = Digits(p + 20, 3, ok);
        if (ok && d.isValid())
            return WallMs(d, QTime(h, m, sec, ms));
    }
    const QDateTime dt = v.toDateTime();
    return WallMs(dt.date(), dt.time());
}

}
QDateTime FromWallMs(qint64 ms)
{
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
enum VarTag : quint8 { vtNull, vtBool, vtInt, vtLong, vtDouble, vtString, vtBytes, vtDateTime, vtDate, vtList, vtStringList, vtUInt, vtULong };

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
    case QMetaType::QDateTime: s << quint8(vtDateTime) << WallMs(v); break;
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

bool ReadCount(QDataStream &s, qint32 &n)
{
    s >> n;
    return s.status() == QDataStream::Ok && n >= 0 && n <= kMaxCount && n <= s.device()->bytesAvailable();
}

bool ReadVariant(QDataStream &s, QVariant &v, int depth)
{
    quint8 tag;
    s >> tag;
    if (s.status() != QDataStream::Ok)
        return false;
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
        if (!ReadCount(s, n))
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
        if (depth > 16 || !ReadCount(s, n))
            return false;
        QVariantList l;
        l.reserve(n);
        for (qint32 i = 0; i < n; ++i) {
            QVariant x;
            if (!ReadVariant(s, x, depth + 1))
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

bool ReadVariants(QDataStream &s, QVariantList &list)
{
    qint32 n;
    if (!ReadCount(s, n))
        return false;
    list.clear();
    list.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        QVariant v;
        if (!ReadVariant(s, v, 0))
            return false;
        list.append(v);
    }
    return true;
}

void WriteVariants(QDataStream &s, const QVariantList &list)
{
    s << qint32(list.size());
    for (const QVariant &v : list)
        WriteVariant(s, v);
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
        if (t < quint8(FieldType::Integer) || t > quint8(FieldType::Blob))
            return false;
        f.type = FieldType(t);
    }
    return s.status() == QDataStream::Ok;
}

// A row: a null bitmap, then each non-null value in its field's binary form (as QDataStream
// writes it: big-endian numbers, texts as UTF-16 with a byte count, 0xFFFFFFFF for a null text).
// Rows are the bulk of the traffic, so they are put together and taken apart in memory.
using RowBytes = QVarLengthArray<char, 1024>;

template <typename T>
void Put(RowBytes &b, T v)
{
    const qsizetype at = b.size();
    b.resize(at + qsizetype(sizeof(T)));
    qToBigEndian<T>(v, b.data() + at);
}

void PutDouble(RowBytes &b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put<quint64>(b, bits);
}

void PutText(RowBytes &b, const QString &v)
{
    if (v.isNull()) {
        Put<quint32>(b, 0xffffffffu);
        return;
    }
    const qsizetype n = v.size();
    Put<quint32>(b, quint32(n * 2));
    const qsizetype at = b.size();
    b.resize(at + n * 2);
    qToBigEndian<quint16>(v.utf16(), n, b.data() + at);
}

void PutBytes(RowBytes &b, const QByteArray &v)
{
    if (v.isNull()) {
        Put<quint32>(b, 0xffffffffu);
        return;
    }
    Put<quint32>(b, quint32(v.size()));
    b.append(v.constData(), v.size());
}

void WriteRow(QDataStream &s, const QVector<FieldDef> &fields, const Row &row)
{
    const int n = fields.size();
    const int nb = (n + 7) / 8;
    RowBytes b(nb);
    std::memset(b.data(), 0, size_t(nb));
    for (int i = 0; i < n; ++i)
        if (i >= row.size() || row[i].isNull())
            b[i / 8] = char(b[i / 8] | (1 << (i % 8)));
    for (int i = 0; i < n; ++i) {
        if (b[i / 8] & (1 << (i % 8)))
            continue;
        const QVariant &v = row[i];
        switch (fields[i].type) {
        case FieldType::Integer: Put<qint32>(b, qint32(v.toInt())); break;
        case FieldType::LargeInt: Put<qint64>(b, qint64(v.toLongLong())); break;
        case FieldType::Float: PutDouble(b, v.toDouble()); break;
        case FieldType::Boolean: Put<quint8>(b, v.toBool() ? 1 : 0); break;
        case FieldType::String: PutText(b, v.toString()); break;
        case FieldType::DateTime: Put<qint64>(b, WallMs(v)); break;
        case FieldType::Blob: PutBytes(b, v.toByteArray()); break;
        }
    }
    s.writeRawData(b.constData(), int(b.size()));
}

// Reads rows straight from the payload under a stream, then moves the stream past them.
class RowReader
{
public:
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
    QString GetText()
    {
        const quint32 bytes = Get<quint32>();
        if (!fOk || bytes == 0xffffffffu)
            return QString();
        if (bytes == 0)
            return QString(QLatin1String(""));
        if ((bytes & 1) || !Need(qsizetype(bytes)))
            return Fail(), QString();
        QString v(qsizetype(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(fPos, bytes / 2, v.data());
        fPos += bytes;
        return v;
    }
    QByteArray GetBytes()
    {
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

bool ReadRow(RowReader &in, const QVector<FieldDef> &fields, Row &row)
{
    const int n = fields.size();
    const char *nulls = in.Take((n + 7) / 8);
    if (!nulls)
        return false;
    row.resize(n);
    for (int i = 0; i < n; ++i) {
        if (nulls[i / 8] & (1 << (i % 8))) {
            row[i] = QVariant();
            continue;
        }
        switch (fields[i].type) {
        case FieldType::Integer: row[i] = in.Get<qint32>(); break;
        case FieldType::LargeInt: row[i] = in.Get<qint64>(); break;
        case FieldType::Float: row[i] = in.GetDouble(); break;
        case FieldType::Boolean: row[i] = in.Get<quint8>() != 0; break;
        case FieldType::String: row[i] = in.GetText(); break;
        case FieldType::DateTime: row[i] = in.Get<qint64>(); break; // converted when read: see DateTimeCell
        case FieldType::Blob: row[i] = in.GetBytes(); break;
        }
    }
    return in.Ok();
}

} // namespace

QVariant DateTimeCell(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong ? QVariant(FromWallMs(v.toLongLong())) : v;
}

QVariant CoerceToField(const QVariant &v, FieldType t)
{
    if (v.isNull())
        return QVariant();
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

quint8 PeekType(const QByteArray &payload)
{
    if (payload.isEmpty())
        return 0;
    const quint8 t = quint8(payload[0]);
    return (t >= quint8(MsgType::Hello) && t <= quint8(MsgType::CallbackResult)) ? t : 0;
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
bool Decode(const QByteArray &p, CallMsg &m)
{
    return Parse(p, MsgType::Call, [&](QDataStream &s) { s >> m.id >> m.method; return ReadVariants(s, m.args); });
}

QByteArray Encode(const ReturnMsg &m)
{
    return Build(MsgType::Return, [&](QDataStream &s) { s << m.id; WriteVariant(s, m.result); WriteVariants(s, m.args); });
}
bool Decode(const QByteArray &p, ReturnMsg &m)
{
    return Parse(p, MsgType::Return, [&](QDataStream &s) {
        s >> m.id;
        return ReadVariant(s, m.result, 0) && ReadVariants(s, m.args);
    });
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
    return Build(MsgType::Packet, [&](QDataStream &s) {
        s << m.id << m.eof;
        WriteFields(s, m.fields);
        s << qint32(m.rows.size());
        for (const Row &r : m.rows)
            WriteRow(s, m.fields, r);
    });
}
bool Decode(const QByteArray &p, PacketMsg &m)
{
    return Parse(p, MsgType::Packet, [&](QDataStream &s) {
        s >> m.id >> m.eof;
        if (!ReadFields(s, m.fields))
            return false;
        qint32 n;
        if (!ReadCount(s, n))
            return false;
        // Every row takes at least its null bitmap: refuse counts the payload cannot hold.
        if (qint64(n) * ((m.fields.size() + 7) / 8) > s.device()->bytesAvailable())
            return false;
        m.rows.resize(n);
        RowReader in(s);
        for (Row &r : m.rows)
            if (!ReadRow(in, m.fields, r))
                return false;
        return in.Finish();
    });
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
        if (!ReadCount(s, n))
            return false;
        m.rows.resize(n);
        RowReader in(s);
        for (DeltaRow &r : m.rows) {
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
    return Build(MsgType::CallbackResult, [&](QDataStream &s) { s << m.id << m.ok << m.error; WriteVariants(s, m.args); });
}
bool Decode(const QByteArray &p, CallbackResultMsg &m)
{
    return Parse(p, MsgType::CallbackResult, [&](QDataStream &s) { s >> m.id >> m.ok >> m.error; return ReadVariants(s, m.args); });
}

} // namespace vlproto
