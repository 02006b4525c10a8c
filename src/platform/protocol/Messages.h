#pragma once
// Messages between the client and the application server, serialised with QDataStream (Qt_6_4).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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
struct ReturnMsg { quint32 id = 0; QVariant result; QVariantList args; };
struct FaultMsg { quint32 id = 0; QString text; };
struct GetRecordsMsg { quint32 id = 0; QString provider; qint32 count = -1; bool restart = true; };
struct PacketMsg { quint32 id = 0; QVector<FieldDef> fields; QVector<Row> rows; bool eof = true; };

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
// Decoders return false for malformed payloads (wrong type, truncated, trailing bytes, bad values).
bool Decode(const QByteArray &p, HelloMsg &m);
bool Decode(const QByteArray &p, WelcomeMsg &m);
bool Decode(const QByteArray &p, CallMsg &m);
bool Decode(const QByteArray &p, ReturnMsg &m);
bool Decode(const QByteArray &p, FaultMsg &m);
bool Decode(const QByteArray &p, GetRecordsMsg &m);
bool Decode(const QByteArray &p, PacketMsg &m);
bool Decode(const QByteArray &p, ApplyUpdatesMsg &m);
bool Decode(const QByteArray &p, ApplyResultMsg &m);
bool Decode(const QByteArray &p, CallbackMsg &m);
bool Decode(const QByteArray &p, CallbackResultMsg &m);

// Date-time cells of received packets hold wall-clock milliseconds until they are read.
QDateTime FromWallMs(qint64 ms);
QVariant DateTimeCell(const QVariant &v);

// Value of a cell converted to the field's type (null stays null).
QVariant CoerceToField(const QVariant &v, FieldType t);

} // namespace vlproto
