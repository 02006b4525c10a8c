#pragma once
// Messages between the client and the application server, serialised with QDataStream (Qt_6_4).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtEndian>

namespace vlproto {

enum class MsgType : quint8 {
    Hello = 1,          // client -> server: user, password, client version
    Welcome = 2,        // server -> client: authentication code and text
    Call = 3,           // client -> server: named method with positional arguments
    Return = 4,         // server -> client: result and the arguments after the call
    Fault = 5,          // server -> client: the call failed with a text
    GetRecords = 6,     // client -> server: next rows of a provider
    Packet = 7,         // server -> client: field definitions and rows
    ApplyUpdates = 8,   // client -> server: change log of a dataset
    ApplyResult = 9,    // server -> client: error count and texts
    Callback = 10,      // server -> client: callback operation
    CallbackResult = 11 // client -> server: outcome of a callback
};

enum class FieldType : quint8 { Integer = 1, LargeInt, Float, Boolean, String, DateTime, Blob };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    bool operator==(const FieldDef &o) const { return name == o.name && type == o.type; }
};

using Row = QVector<QVariant>;

struct HelloMsg { QString user, password; qint32 clientVersion = 0; };
struct WelcomeMsg { qint32 code = 0; QString text; };
struct CallMsg { quint32 id = 0; QString method; QVariantList args; };
// The arguments after the call: one flagged unchanged in `changed` travels as a mark alone and
// comes back null, with its flag false, until KeepSentArgs puts back the value sent. An empty
// `changed` sends every argument.
struct ReturnMsg { quint32 id = 0; QVariant result; QVariantList args; QVector<bool> changed; };
struct FaultMsg { quint32 id = 0; QString text; };
struct GetRecordsMsg { quint32 id = 0; QString provider; qint32 count = -1; bool restart = true; };
// One frame of a packet. A reply too large for one frame comes as several frames with the
// request's id, each but the last with `more` set; `eof` (on the last) says the provider has no
// further rows.
struct PacketMsg { quint32 id = 0; QVector<FieldDef> fields; QVector<Row> rows; bool eof = true; bool more = false; };

enum class DeltaKind : quint8 { Modify = 1, Insert = 2, Delete = 3 };
struct DeltaRow
{
    DeltaKind kind = DeltaKind::Modify;
    Row oldValues;          // values as fetched (modify, delete)
    Row newValues;          // values after editing (modify, insert)
    QVector<bool> changed;  // per field: assigned by the client (modify, insert)
};
struct ApplyUpdatesMsg { quint32 id = 0; QString provider; qint32 maxErrors = -1; QVector<FieldDef> fields; QVector<DeltaRow> rows; };
struct ApplyError { qint32 row = 0; QString text; };
struct ApplyResultMsg { quint32 id = 0; qint32 errorCount = 0; QVector<ApplyError> errors; QVector<qint64> insertedIds; };
struct CallbackMsg { quint32 id = 0; qint32 operation = 0; QVariantList args; };
struct CallbackResultMsg { quint32 id = 0; bool ok = true; QString error; QVariantList args; };

// Serialisation: each Encode returns a payload starting with its type byte.
QByteArray Encode(const HelloMsg &m);
QByteArray Encode(const WelcomeMsg &m);
QByteArray Encode(const CallMsg &m);
QByteArray Encode(const ReturnMsg &m);
QByteArray Encode(const FaultMsg &m);
QByteArray Encode(const GetRecordsMsg &m);
QByteArray Encode(const PacketMsg &m);
QByteArray Encode(const ApplyUpdatesMsg &m);
QByteArray Encode(const ApplyResultMsg &m);
QByteArray Encode(const CallbackMsg &m);
QByteArray Encode(const CallbackResultMsg &m);

// Type of a payload, or 0 when it is empty or unknown.
quint8 PeekType(const QByteArray &payload);
// Id of a reply (every message but Hello and Welcome), and whether further frames of the same
// reply follow; false when the payload is too short for its type.
bool PeekReply(const QByteArray &payload, quint32 &id, bool &more);
// The flags of a packet frame; false for any other payload.
bool PeekPacket(const QByteArray &payload, bool &eof, bool &more);
// Decoders return false for malformed payloads (wrong type, truncated, trailing bytes, bad values).
bool Decode(const QByteArray &p, HelloMsg &m);
bool Decode(const QByteArray &p, WelcomeMsg &m);
// A call past kMaxArgs or kMaxValues is malformed, with overLimits set (its id and method read).
bool Decode(const QByteArray &p, CallMsg &m, bool *overLimits = nullptr);
bool Decode(const QByteArray &p, ReturnMsg &m);
bool Decode(const QByteArray &p, FaultMsg &m);
bool Decode(const QByteArray &p, GetRecordsMsg &m);
bool Decode(const QByteArray &p, PacketMsg &m);
bool Decode(const QByteArray &p, ApplyUpdatesMsg &m);
bool Decode(const QByteArray &p, ApplyResultMsg &m);
bool Decode(const QByteArray &p, CallbackMsg &m);
bool Decode(const QByteArray &p, CallbackResultMsg &m);

// The arguments of a decoded answer that the method left as they were get back the values sent.
void KeepSentArgs(ReturnMsg &m, const QVariantList &sent);

// Arguments of one call, callback or answer, and values in one message in all (list items
// included; a value of one byte on the wire takes some 32 in memory), cells (rows by fields) of
// one delta: Decode refuses more.
constexpr qint32 kMaxArgs = 1024;
constexpr qint64 kMaxValues = 1'000'000;
constexpr qint64 kMaxDeltaCells = 1'000'000;

class RowChunk;
// A packet frame with its rows appended by column to `rows` (which takes the frame's fields when
// it has none yet, and must have the same fields otherwise); `head` gets all but the rows. False
// for a malformed payload; `rows` then holds an unknown part of the frame's rows.
bool DecodePacket(const QByteArray &p, PacketMsg &head, RowChunk &rows);

// Builds the payload of a packet frame row by row from typed values, as the server reads them.
// Each row is begun, then each field in order gets exactly one Put.
class PacketWriter
{
public:
    PacketWriter(quint32 id, const QVector<FieldDef> &fields);
    // Rows alone, without the frame's head (the rows of a delta).
    explicit PacketWriter(const QVector<FieldDef> &fields);

    void BeginRow();
    void PutNull();
    void PutInt32(qint32 v) { Put(v); }
    void PutInt64(qint64 v) { Put(v); }            // LargeInt, and DateTime as wall-clock milliseconds
    void PutFloat(double v);
    void PutBool(bool v) { Put(quint8(v ? 1 : 0)); }
    void PutText(const char16_t *s, qsizetype n);
    void PutTextUtf8(QByteArrayView utf8);
    void PutBytes(const char *p, qsizetype n);
    // Any value, converted to the next field's type (null, and an invalid date-time, as null).
    void PutValue(const QVariant &v);
    void EndRow() { ++fRows; }
    qsizetype Rows() const { return fRows; }
    // Bytes written so far.
    qsizetype Size() const { return fUsed; }
    // The frame's payload (or the rows alone); the writer is spent.
    QByteArray Finish(bool eof, bool more);

private:
    template <typename T>
    void Put(T v)
    {
        qToBigEndian<T>(v, Room(qsizetype(sizeof(T))));
        fUsed += qsizetype(sizeof(T));
        ++fField;
    }
    // Room for n more bytes after those written; the buffer grows geometrically.
    char *Room(qsizetype n) { return fUsed + n <= fOut.size() ? fOut.data() + fUsed : Enlarge(n); }
    char *Enlarge(qsizetype n);

    QVector<FieldDef> fFields;
    QByteArray fOut;            // its whole size is room; fUsed bytes are written
    qsizetype fUsed = 0;
    qsizetype fFlagsAt = -1, fCountAt = -1, fRowAt = 0;
    qsizetype fRows = 0;
    int fField = 0;
};

// Date-times travel as wall-clock milliseconds counted from the start of the Julian day number
// 0, with no time zone: the reader gets back the same date and time of day. ToWallMs takes a
// QDateTime, QDate, the milliseconds themselves or a text as the database keeps it; false for
// anything that is no valid date.
bool ToWallMs(const QVariant &v, qint64 &ms);
// The same from a text in the database's form only (yyyy-MM-dd[T| ]HH:mm[:ss[.zzz]]).
bool TextToWallMs(QByteArrayView text, qint64 &ms);
QDateTime FromWallMs(qint64 ms);
// A date-time cell as milliseconds or as a date-time: the date-time.
QVariant DateTimeCell(const QVariant &v);

// Value of a cell converted to the field's type (null stays null).
QVariant CoerceToField(const QVariant &v, FieldType t);

} // namespace vlproto
