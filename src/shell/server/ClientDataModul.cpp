#include "shell/server/ClientDataModul.h"
#include "platform/core/ImageFormats.h"
#include <QBuffer>
#include <QStandardPaths>
#include <algorithm>
#include <utility>

TDM *DM = nullptr;
QString DB_Name;
QVector<TServerMsg> ServerMsgs;
QMutex ServerMsgsLock;

const QString TDM::ServerClassId = QStringLiteral("{2B1B4E58-5C43-4E6B-9D1F-6A0C7E2F9B10}");

TDM::TDM()
{
    SConnection1.ServerGUID = ServerClassId;
    static const struct { TClientDataSet TDM::*ds; const char *provider; } bindings[] = {
        {&TDM::cdsSchema, "dspSchema"}, {&TDM::cdsUchastki, "dspUchastki"}, {&TDM::cdsUchInfo, "dspUchInfo"},
        {&TDM::cdsPotrInfo, "dspPotrInfo"}, {&TDM::cdsPotrSystem, "dspPotrSystem"}, {&TDM::cdsDop, "dspDop"},
        {&TDM::cdsSpisok, "dspSpisok"}, {&TDM::cdsIst_Spisok, "dspIst_Spisok"}, {&TDM::cdsIst_Dop, "dspIst_Dop"},
        {&TDM::cdsMySQL, "dspMySQL"}, {&TDM::cdsBuilding, "dspBuilding"}, {&TDM::cdsLoadSchem, "dspLoadSchem"},
        {&TDM::cdsSynhro, "dspSynhro"},
    };
    for (const auto &b : bindings) {
        TClientDataSet &ds = this->*b.ds;
        ds.ProviderName = QString::fromLatin1(b.provider);
        ds.RemoteServer = &SConnection1;
    }
    cdsSchema.FetchOnDemand = false;
    cdsLoadSchem.FetchOnDemand = false;
    cdsLoadSchem.ReadOnly = true;
    cdsSynhro.FetchOnDemand = false;
    cdsSynhro.ReadOnly = true;
    // The provider of the schematic packets is released on the server each time it closes. The
    // release answers nothing: it leaves without a wait, and the next request follows it there.
    cdsLoadSchem.AfterClose = [this](TClientDataSet &) {
        if (!SConnection1.Connected())
            return;
        DropAhead();
        SConnection1.Abandon(SConnection1.SendCall(QStringLiteral("ResetFD"), {}));
    };
}

TDM::~TDM()
{
    for (TClientDataSet *ds : DataSets())
        ds->AfterClose = nullptr;
    SConnection1.Close();
}

QList<TClientDataSet *> TDM::DataSets()
{
    return {&cdsSchema, &cdsUchastki, &cdsUchInfo, &cdsPotrInfo, &cdsPotrSystem, &cdsDop, &cdsSpisok,
            &cdsIst_Spisok, &cdsIst_Dop, &cdsMySQL, &cdsBuilding, &cdsLoadSchem, &cdsSynhro};
}

TClientDataSet *TDM::FindDataSet(const QString &name)
{
    for (TClientDataSet *ds : DataSets())
        if (ds->Name.compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

namespace {
QVariantList ArgValues(const QVector<TServerArg> &args)
{
    QVariantList values;
    values.reserve(args.size());
    for (const TServerArg &a : args)
        values << a.Value();
    return values;
}

void WriteBackArgs(const QVector<TServerArg> &args, const CallReply &reply)
{
    for (int i = 0; i < args.size() && i < reply.args.size(); ++i)
        args[i].WriteBack(reply.args[i]);
}
} // namespace

QVariant TDM::AppServer(const QString &method, std::initializer_list<TServerArg> args)
{
    return AppServer(method, QVector<TServerArg>(args));
}

QVariant TDM::AppServer(const QString &method, const QVector<TServerArg> &args)
{
    const QVariantList values = ArgValues(args);
    if (std::optional<TAheadSent> sent = TakeAhead(method, values, {}))
        return TakeAheadReply(*sent, args).result;
    const CallReply reply = SConnection1.Call(method, values);
    WriteBackArgs(args, reply);
    return reply.result;
}

namespace {
// Frames sent while held leave together, in one write.
struct TSendsHeld
{
    TSocketConnection &c;
    bool held = true;
    explicit TSendsHeld(TSocketConnection &c) : c(c) { c.HoldSends(); }
    void Release()
    {
        if (std::exchange(held, false))
            c.ReleaseSends();
    }
    ~TSendsHeld() { Release(); }
};

// Requests for rows not taken in are dropped, however the caller is left.
struct TAskedRows
{
    std::vector<std::pair<TClientDataSet *, quint32>> asked;
    size_t taken = 0;
    ~TAskedRows()
    {
        for (size_t i = taken; i < asked.size(); ++i)
            asked[i].first->Abandon(asked[i].second);
    }
    void OpenNext()
    {
        const auto [ds, id] = asked[taken++];
        ds->OpenAsked(id);
    }
};

// Calls not taken in are dropped, however the caller is left.
struct TSentCalls
{
    TSocketConnection &c;
    std::vector<quint32> sent;
    size_t taken = 0;
    ~TSentCalls()
    {
        for (size_t i = taken; i < sent.size(); ++i)
            c.Abandon(sent[i]);
    }
    CallReply TakeNext() { return c.TakeCall(sent[taken++]); }
};
} // namespace

QVariant TDM::AppServerThenOpen(const QString &method, const QVector<TServerArg> &args, const QVector<TClientDataSet *> &open)
{
    if (std::optional<TAheadSent> sent = TakeAhead(method, ArgValues(args), open))
        return TakeAheadReply(*sent, args).result;
    for (TClientDataSet *ds : open)
        ds->Close();
    TSentCalls calls{SConnection1, {}};
    TAskedRows rows;
    {
        // The call and the requests for rows leave together.
        TSendsHeld hold{SConnection1};
        calls.sent.push_back(SConnection1.SendCall(method, ArgValues(args)));
        for (TClientDataSet *ds : open)
            rows.asked.emplace_back(ds, ds->AskOpen());
    }
    const CallReply reply = calls.TakeNext();
    WriteBackArgs(args, reply);
    while (rows.taken < rows.asked.size())
        rows.OpenNext();
    return reply.result;
}

void TDM::AppServerEachThenOpen(const QString &method, const QVector<QVector<TServerArg>> &calls, TClientDataSet &ds,
                                const std::function<void(qsizetype)> &each)
{
    ds.Close();
    TSentCalls sent{SConnection1, {}};
    TAskedRows rows;
    // Every call read ahead, in turn, or none of them.
    bool ahead = !fAhead.empty() && fAhead.size() >= size_t(calls.size());
    for (qsizetype i = 0; ahead && i < calls.size(); ++i) {
        const TAheadRead &r = fAhead[size_t(i)].Read;
        ahead = r.Method == method && r.Args == ArgValues(calls[i]) && r.Open == QVector<TClientDataSet *>{&ds};
    }
    if (ahead) {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            sent.sent.push_back(fAhead[size_t(i)].Call);
            rows.asked.emplace_back(&ds, fAhead[size_t(i)].Rows.front());
        }
        fAhead.erase(fAhead.begin(), fAhead.begin() + calls.size());
    } else {
        DropAhead();
    }
    if (sent.sent.empty()) {
        // Every call with the request for the rows it positions leaves in one write: the server
        // serves them in that order, each request for rows right after its call.
        TSendsHeld hold{SConnection1};
        for (const QVector<TServerArg> &args : calls) {
            sent.sent.push_back(SConnection1.SendCall(method, ArgValues(args)));
            rows.asked.emplace_back(&ds, ds.AskOpen());
        }
    }
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const CallReply reply = sent.TakeNext();
        WriteBackArgs(calls[i], reply);
        rows.OpenNext();
        TCloseOnExit close{ds};
        each(i);
    }
}

int TDM::SendAhead(const QVector<TAheadRead> &reads)
{
    int n = 0;
    if (!ReadAhead || !SConnection1.Connected())
        return 0;
    // Reads already waiting in the same order (sent by a card's opener before its window was
    // made) are not sent again: one list that begins the other leaves the longer one waiting.
    qsizetype from = 0;
    const qsizetype common = std::min(qsizetype(fAhead.size()), reads.size());
    while (from < common && SameRead(fAhead[size_t(from)].Read, reads[from]))
        ++from;
    if (from < common)
        from = 0;
    try {
        TSendsHeld hold{SConnection1};
        for (const TAheadRead &r : reads.mid(from)) {
            // The reads leave in the order they will be made: none after one that cannot go.
            // (A dataset read in packets would ask for the rest wherever its provider then is.)
            if (std::any_of(r.Open.begin(), r.Open.end(), [](const TClientDataSet *ds) { return ds->Active() || ds->PacketRecords > 0; }))
                break;
            fAhead.push_back({r, SConnection1.SendCall(r.Method, r.Args), {}});
            for (TClientDataSet *ds : r.Open)
                fAhead.back().Rows.push_back(ds->AskOpen());
            ++n;
        }
    } catch (...) {
        // The calls themselves, made as usual, meet the fault where they always did.
        DropAhead();
        return 0;
    }
    return n;
}

bool TDM::SameRead(const TAheadRead &A, const TAheadRead &B)
{
    return A.Method == B.Method && A.Args == B.Args && A.Open == B.Open;
}

void TDM::DropAhead()
{
    std::vector<TAheadSent> dropped;
    dropped.swap(fAhead);
    for (const TAheadSent &a : dropped) {
        SConnection1.Abandon(a.Call);
        for (size_t i = 0; i < a.Rows.size(); ++i)
            a.Read.Open[qsizetype(i)]->Abandon(a.Rows[i]);
    }
}

std::optional<TDM::TAheadSent> TDM::TakeAhead(const QString &method, const QVariantList &args, const QVector<TClientDataSet *> &open)
{
    if (fAhead.empty())
        return std::nullopt;
    // Taken in the order sent only: a provider is then positioned on the server as the window
    // last asked it to be.
    if (!SameRead(fAhead.front().Read, {method, args, open})) {
        DropAhead();
        return std::nullopt;
    }
    TAheadSent taken = std::move(fAhead.front());
    fAhead.erase(fAhead.begin());
    return taken;
}

CallReply TDM::TakeAheadReply(TAheadSent &sent, const QVector<TServerArg> &args)
{
    TSentCalls calls{SConnection1, {sent.Call}};
    TAskedRows rows;
    for (size_t i = 0; i < sent.Rows.size(); ++i) {
        sent.Read.Open[qsizetype(i)]->Close();
        rows.asked.emplace_back(sent.Read.Open[qsizetype(i)], sent.Rows[i]);
    }
    const CallReply reply = calls.TakeNext();
    WriteBackArgs(args, reply);
    while (rows.taken < rows.asked.size())
        rows.OpenNext();
    return reply;
}

namespace {
QVector<TServerArg> LoginArgs(QString &dbName, int &userId, int &roleId, bool &allKonturs, bool &dynamicLoad, bool &baseEdit,
                              int &pingInterval)
{
    return {VarRef(dbName), "0", "0", VarRef(userId), VarRef(roleId), VarRef(allKonturs), VarRef(dynamicLoad), VarRef(baseEdit),
            VarRef(pingInterval), 10, 1};
}
} // namespace

void TDM::BeginLogin(QString dbName, int userId, int roleId, bool allKonturs, bool dynamicLoad, bool baseEdit, int pingInterval)
{
    const std::vector<quint32> ids = SConnection1.BeginOpen(
        {{QStringLiteral("Login"), ArgValues(LoginArgs(dbName, userId, roleId, allKonturs, dynamicLoad, baseEdit, pingInterval))}});
    if (!ids.empty())
        fLoginBegun = ids.front();
}

void TDM::SetCallback(bool hasCallbackObject)
{
    // A refused login leaves nothing to register: the Login step reports it.
    if (SConnection1.AuthCode() != 1)
        return;
    AppServer(QStringLiteral("SetCallback"), {hasCallbackObject ? QVariant(QStringLiteral("IClient")) : QVariant()});
}

int TDM::Login(QString &dbName, int &userId, int &roleId, bool &allKonturs, bool &dynamicLoad, bool &baseEdit, int &pingInterval)
{
    if (SConnection1.AuthCode() != 1)
        return -1;
    const QVector<TServerArg> args = LoginArgs(dbName, userId, roleId, allKonturs, dynamicLoad, baseEdit, pingInterval);
    if (const std::optional<quint32> begun = std::exchange(fLoginBegun, std::nullopt)) {
        const CallReply reply = SConnection1.TakeCall(*begun);
        WriteBackArgs(args, reply);
        return reply.result.toInt();
    }
    return AppServer(QStringLiteral("Login"), args).toInt();
}

void TDM::LoadBitmapFromField(QImage &bitmap, TField &field)
{
    const QByteArray bytes = field.AsBytes();
    QImage img;
    if (!bytes.isEmpty() && (img = ReadImageData(bytes)).isNull())
        throw EDatabaseError(QStringLiteral("Поле %1 не содержит изображения").arg(field.FieldName()));
    bitmap = img;
}

void TDM::SaveBitmapToField(const QImage &bitmap, TField &field)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.isNull())
        bitmap.save(&buffer, "BMP");
    field.SetAsBytes(bytes);
}

bool IsProgIDRegistered(const QString &progId)
{
    // Automation class names map onto the desktop programs that serve them here.
    static const struct { const char *progId; const char *programs[3]; } known[] = {
        {"excel.application", {"localc", "soffice", "libreoffice"}},
        {"word.application", {"lowriter", "soffice", "libreoffice"}},
    };
    const QString key = progId.trimmed().toLower();
    for (const auto &k : known)
        if (key == QLatin1String(k.progId)) {
            for (const char *p : k.programs)
                if (!QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                    return true;
            return false;
        }
    return false;
}

void ClearServerMsgs()
{
    QMutexLocker lock(&ServerMsgsLock);
    ServerMsgs.clear();
}
