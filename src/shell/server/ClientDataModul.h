#pragma once
// The data module: the connection to the application server, the client datasets bound to the
// server providers, the call convention of server methods and the module's small helpers.
#include "platform/ClientDataSet.h"
#include "platform/SocketConnection.h"
#include <QImage>
#include <QMutex>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// One positional argument of a server call; VarRef makes it by reference.
class TServerArg
{
public:
    TServerArg(const QVariant &v) : fValue(v) {}
    TServerArg(int v) : fValue(v) {}
    TServerArg(qint64 v) : fValue(v) {}
    TServerArg(bool v) : fValue(v) {}
    TServerArg(double v) : fValue(v) {}
    TServerArg(const QString &v) : fValue(v) {}
    TServerArg(const char *v) : fValue(QString::fromUtf8(v)) {}
    TServerArg(QVariant v, std::function<void(const QVariant &)> writeBack) : fValue(std::move(v)), fWriteBack(std::move(writeBack)) {}
    const QVariant &Value() const { return fValue; }
    void WriteBack(const QVariant &v) const { if (fWriteBack) fWriteBack(v); }

private:
    QVariant fValue;
    std::function<void(const QVariant &)> fWriteBack;
};

inline TServerArg VarRef(int &x) { return {QVariant(x), [&x](const QVariant &v) { x = v.toInt(); }}; }
inline TServerArg VarRef(qint64 &x) { return {QVariant(x), [&x](const QVariant &v) { x = v.toLongLong(); }}; }
inline TServerArg VarRef(bool &x) { return {QVariant(x), [&x](const QVariant &v) { x = v.toBool(); }}; }
inline TServerArg VarRef(double &x) { return {QVariant(x), [&x](const QVariant &v) { x = v.toDouble(); }}; }
inline TServerArg VarRef(QString &x) { return {QVariant(x), [&x](const QVariant &v) { x = v.toString(); }}; }
inline TServerArg VarRef(QVariant &x) { return {x, [&x](const QVariant &v) { x = v; }}; }

// A list item's 64-bit id holder.
class TInt64Object
{
public:
    explicit TInt64Object(qint64 value) : Value(value) {}
    qint64 Value;
};

// One server message queued by the callback object.
struct TServerMsg
{
    qint32 Msg = 0;
    qint32 IdUser = 0;
    qint32 IdObject = 0;
    qint32 ObjId = 0;
    quint8 ObjType = 0;
};

// A call sent ahead (TDM::SendAhead) and the datasets it opens.
struct TAheadRead
{
    QString Method;
    QVariantList Args;
    QVector<TClientDataSet *> Open;
};

class TDM
{
public:
    static constexpr const char *ServerObjectName = "VLserver.vlRDM";
    static const QString ServerClassId;

    TDM();
    ~TDM();

    TSocketConnection SConnection1;

    TClientDataSet cdsSchema{QStringLiteral("cdsSchema")};
    TClientDataSet cdsUchastki{QStringLiteral("cdsUchastki")};
    TClientDataSet cdsUchInfo{QStringLiteral("cdsUchInfo")};
    TClientDataSet cdsPotrInfo{QStringLiteral("cdsPotrInfo")};
    TClientDataSet cdsPotrSystem{QStringLiteral("cdsPotrSystem")};
    TClientDataSet cdsDop{QStringLiteral("cdsDop")};
    TClientDataSet cdsSpisok{QStringLiteral("cdsSpisok")};
    TClientDataSet cdsIst_Spisok{QStringLiteral("cdsIst_Spisok")};
    TClientDataSet cdsIst_Dop{QStringLiteral("cdsIst_Dop")};
    TClientDataSet cdsMySQL{QStringLiteral("cdsMySQL")};
    TClientDataSet cdsBuilding{QStringLiteral("cdsBuilding")};
    TClientDataSet cdsLoadSchem{QStringLiteral("cdsLoadSchem")};
    TClientDataSet cdsSynhro{QStringLiteral("cdsSynhro")};

    QList<TClientDataSet *> DataSets();
    TClientDataSet *FindDataSet(const QString &name);

    // Calls a server method by name with positional arguments; by-reference arguments receive
    // the server's values. Raises EServerError or EConnectionError.
    QVariant AppServer(const QString &method, std::initializer_list<TServerArg> args = {});
    QVariant AppServer(const QString &method, const QVector<TServerArg> &args);
    // A call, then the datasets (closed first) opened on the providers it positioned, all in one
    // round trip. A failed call opens none of them.
    QVariant AppServerThenOpen(const QString &method, const QVector<TServerArg> &args, const QVector<TClientDataSet *> &open);
    // The same method called once per argument list, every call with the request for the rows it
    // positions in ds sent at once (one round trip for all): ds is opened on each call's rows in
    // turn while `each(i)` reads them, and closed after. A failed call raises its error; the calls
    // after it are dropped.
    void AppServerEachThenOpen(const QString &method, const QVector<QVector<TServerArg>> &calls, TClientDataSet &ds,
                               const std::function<void(qsizetype)> &each);

    // Reads sent ahead: calls a window is about to make, with the datasets each opens, sent at
    // once so that the server answers them while the window goes on. The same call made later
    // (method, argument values and datasets equal) through AppServer, AppServerThenOpen or
    // AppServerEachThenOpen takes its waiting answer; any other call through them, and DropAhead,
    // first drops every read still waiting, so that no answer read ahead is taken after a call
    // that may have written. Only calls that write nothing may be sent ahead; a call whose
    // datasets are open is not sent; reads waiting already, in the same order at the head of the
    // list, are not sent again. Returns the calls sent.
    int SendAhead(const QVector<TAheadRead> &reads);
    void DropAhead();
    int AheadWaiting() const { return int(fAhead.size()); }
    bool ReadAhead = true;   // false: SendAhead sends nothing (the calls go one by one as made)

    // The connection's methods as the start-up uses them.
    void SetCallback(bool hasCallbackObject);
    int Login(QString &dbName, int &userId, int &roleId, bool &allKonturs, bool &dynamicLoad,
              bool &baseEdit, int &pingInterval);
    // Opening begun without a wait (TSocketConnection::BeginOpen), Login following the accepted
    // greeting at once: after Open, Login takes its answer (SetCallback, made after Open, then
    // registers the callback object behind it: no callback comes before its handler is set).
    void BeginLogin(QString dbName, int userId, int roleId, bool allKonturs, bool dynamicLoad, bool baseEdit, int pingInterval);

    static void LoadBitmapFromField(QImage &bitmap, TField &field);
    static void SaveBitmapToField(const QImage &bitmap, TField &field);

private:
    struct TAheadSent
    {
        TAheadRead Read;
        quint32 Call = 0;
        std::vector<quint32> Rows;
    };
    static bool SameRead(const TAheadRead &A, const TAheadRead &B);
    // The read sent ahead as this call, taken out of the waiting ones; none: every waiting read
    // is dropped.
    std::optional<TAheadSent> TakeAhead(const QString &method, const QVariantList &args, const QVector<TClientDataSet *> &open);
    CallReply TakeAheadReply(TAheadSent &sent, const QVector<TServerArg> &args);
    std::vector<TAheadSent> fAhead;
    // Login sent after the greeting by BeginLogin, not yet taken.
    std::optional<quint32> fLoginBegun;
};

extern TDM *DM;
extern QString DB_Name;
extern QVector<TServerMsg> ServerMsgs;
extern QMutex ServerMsgsLock;

// True when a program serving the automation class name is installed.
bool IsProgIDRegistered(const QString &progId);
// Empties the server-message queue under its lock.
void ClearServerMsgs();
