#pragma once
// Sessions of the stand-in server driven over the real socket, and a digest of its database.
#include "TestDM.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QCryptographicHash>
#include <functional>
#include <memory>
#include <utility>

// A digest of every row of every table of the server's database.
inline QByteArray DbChecksum(TestServer &srv)
{
    QByteArray out;
    srv.Run([&](ServerEngine &e) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        QStringList names;
        SqlQuery tables(e.Db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (tables.Next())
            names << tables.Value(0).toString();
        for (const QString &name : names) {
            h.addData(name.toUtf8());
            SqlQuery q(e.Db(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
            while (q.Next())
                for (int i = 0; i < q.ColumnCount(); ++i) {
                    const QVariant v = q.Value(i);
                    h.addData(QByteArray::number(v.typeId()) + ':');
                    h.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
                    h.addData("|");
                }
        }
        out = h.result();
    });
    return out;
}

// One client connection; logged in (Login code 1) unless asked not to.
struct TestSession
{
    TestSession(TestServer &srv, const char *user, const char *password, bool login = true)
    {
        if (login) {
            LogInTestDM(dm, srv.Port(), QString::fromLatin1(user), QString::fromLatin1(password));
        } else {
            dm.SConnection1.Host = QStringLiteral("127.0.0.1");
            dm.SConnection1.Port = srv.Port();
            dm.SConnection1.SetCredentials(QString::fromLatin1(user), QString::fromLatin1(password));
            dm.SConnection1.Open();
        }
    }

    struct Outcome
    {
        bool fault = false;
        QString text;        // the fault's text
        QVariant result;
        QVariantList args;   // the arguments as the server left them
    };
    Outcome Call(const QString &method, const QVariantList &args)
    {
        Outcome o;
        try {
            const CallReply r = dm.SConnection1.Call(method, args);
            o.result = r.result;
            o.args = r.args;
        } catch (const EServerError &e) {
            o.fault = true;
            o.text = e.Text();
        }
        return o;
    }

    TDM dm;
};

inline std::unique_ptr<TestSession> Admin(TestServer &srv) { return std::make_unique<TestSession>(srv, TestServer::User, TestServer::Password); }
inline std::unique_ptr<TestSession> Viewer(TestServer &srv) { return std::make_unique<TestSession>(srv, TestServer::Viewer, TestServer::ViewerPassword); }

// A server over a new demo database at Path, kept there when the server goes.
inline std::unique_ptr<TestServer> DemoDatabaseAt(const QString &Path)
{
    return std::make_unique<TestServer>([&](ServerConfig &c) {
        c.databasePath = Path;
        c.seedDemoNetwork = true;
    });
}

// What State reads of the database at Path once a server started there and Change ran on it, and
// again after a second start that runs every schema script anew.
template <class StateF>
auto StatesOfTwoStarts(const QString &Path, const std::function<void(TestServer &)> &Change, StateF State)
{
    using T = decltype(State(std::declval<TestServer &>()));
    T first;
    {
        TestServer srv([&](ServerConfig &c) { c.databasePath = Path; });
        Change(srv);
        first = State(srv);
        srv.Exec(QStringLiteral("PRAGMA user_version = 0"));
    }
    TestServer again([&](ServerConfig &c) { c.databasePath = Path; });
    return std::pair<T, T>{first, State(again)};
}

// The demo network's three named consumers (object 1).
struct TDemoConsumers
{
    int House = 0, School = 0, Garden = 0;
};
inline TDemoConsumers DemoConsumers(TestServer &srv)
{
    const auto id = [&](const char *cod) {
        return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    return {id("Жилой дом ул. Северная, 1"), id("Школа ул. Северная, 3"), id("Детский сад ул. Южная, 2")};
}

// The tables of an object itself: its element rows and their deletion records, contours, layers,
// access, networks, bookmarks, id sequence, coefficient sets, selection templates, saved element
// sets, hourly consumption profiles, the air temperatures of rooms and basements and the users'
// energy-efficiency conditions (snapshots, not copied into a variant) and the record of the loads
// moved into one store. Every other table with an IdObject column holds rows of the object's
// elements.
inline const QStringList &ObjectOwnTables()
{
    static const QStringList tables{QStringLiteral("Schem"),       QStringLiteral("SchemDeleted"),   QStringLiteral("Konturs"),
                                    QStringLiteral("SchemLayers"), QStringLiteral("ObjectRoles"),    QStringLiteral("ObjectNetworks"),
                                    QStringLiteral("HotPoints"),   QStringLiteral("SchemIdSeq"),     QStringLiteral("TeploKoef"),
                                    QStringLiteral("VuborkaShablons"), QStringLiteral("ElemsSets"),
                                    QStringLiteral("NormsHVS"), QStringLiteral("ObjectAirTemps"),
                                    QStringLiteral("VirtualTPGroups"), QStringLiteral("VirtualTPResults"),
                                    QStringLiteral("ArmSwitchJournal"), QStringLiteral("EnergyCond"),
                                    QStringLiteral("DispArchiveMade"),
                                    QStringLiteral("LoadStoreMoves")};
    return tables;
}

// The tables of the schema that hold rows of the objects' elements: those with an IdObject
// column but the object's own ones.
inline QStringList ElementRowTables(SqlDb &db)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                                  "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'IdObject') ORDER BY m.name"));
    while (q.Next())
        if (!ObjectOwnTables().contains(q.Value(0).toString(), Qt::CaseInsensitive))
            out << q.Value(0).toString();
    return out;
}
