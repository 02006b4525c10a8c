#pragma once
#include <QString>
#include <QStringList>

// Settings of the stand-in application server, read from its INI file (sections [Server],
// [Limits], [Demo]).
struct ServerConfig
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = 211;              // 0: any free port (see --port-file)
    QString databasePath = QStringLiteral("vlserver.db");
    int clientVersion = 10;          // the value a client passes as the tenth Login argument
    int pingInterval = 40000;        // keep-alive interval given to clients, ms; a logged-in session
                                     // silent for three of them is closed
    bool dynamicLoad = false;
    bool allKontursAccess = true;
    bool baseEditAllowed = true;
    int objectQuota = 0;             // objects and variants a user may create; 0: no limit
    bool testHooks = false;          // enables the test-only methods
    // [Integration] Bus: the integration bus of the dispatching marks answers; off, GetNSI_MUID
    // fails as an unreachable web service.
    bool integrationBus = true;

    // [Limits]: going past one closes that connection only, with a line in the log.
    int greetingTimeoutMs = 10000;   // from connecting to a whole greeting
    int frameTimeoutMs = 30000;      // from the first byte of a frame to its last
    int maxConnections = 512;            // logged-in sessions
    int maxConnectionsPerAddress = 128;  // logged-in sessions from one address
    int maxGreetings = 256;              // connections not yet logged in
    int maxGreetingsPerAddress = 64;     // the same from one address
    int workers = 0;                     // threads that run the calls; 0: one per core
    int callTimeoutMs = 30000;           // longest work of a call, a read of rows or a delta
    int clientQueryTimeoutMs = 5000;     // the same for ClientQuery and the reads of its rows
    int calcTimeoutMs = 600000;          // the same for a network calculation (it reports its progress)
    int clientValueLimit = 16 << 20;     // largest text or blob a client query may build
    qint64 maxSessionBuffer = 80ll << 20;   // bytes read or queued and not yet handled, per session
    qint64 maxTotalBuffer = 192ll << 20;    // the same over all sessions

    QString demoUser = QStringLiteral("demo");
    QString demoPassword;            // seeds the demo account's hash; never logged
    QString viewerUser = QStringLiteral("viewer");   // demo user of the read-only role
    QString viewerPassword;          // seeds its hash; empty: the viewer cannot log in
    QString secondUser = QStringLiteral("demo2");    // a second administrator, for two clients at once
    QString secondPassword;          // seeds its hash; empty: the second user cannot log in
    bool seedDemo = true;
    // The demo object holds the demo network (its elements, in a projected system of coordinates).
    bool seedDemoNetwork = true;
    // [Import] MarvostDir: the folder of the other drawing program's databases (<name>.sqlite or
    // <name>.db); empty: that import is not available.
    QString marvostDir;

    // Reads the file; missing keys keep their defaults. False with a Russian text naming the file,
    // key and value when the file is unreadable or a value is not valid.
    bool Load(const QString &fileName, QString *error);
    // A port given as text (command line or settings): a number from min to 65535, else false
    // with the reason.
    static bool ParsePort(const QString &text, int min, quint16 &port, QString *error);
};
