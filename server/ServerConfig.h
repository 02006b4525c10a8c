#pragma once
#include <QString>

// Settings of the stand-in application server, read from its INI file (section [Server], [Demo]).
struct ServerConfig
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = 211;
    QString databasePath = QStringLiteral("vlserver.db");
    int clientVersion = 10;          // the value a client passes as the tenth Login argument
    int pingInterval = 40000;        // keep-alive interval given to clients, ms
    bool dynamicLoad = false;
    bool allKontursAccess = true;
    bool baseEditAllowed = true;
    bool testHooks = false;          // enables the test-only methods
    QString demoUser = QStringLiteral("demo");
    QString demoPassword;            // seeds the demo account's hash on first start; never logged
    QString viewerUser = QStringLiteral("viewer");   // demo user of the read-only role
    QString viewerPassword;          // seeds its hash; empty: the viewer cannot log in
    bool seedDemo = true;

    // Reads the file; missing keys keep their defaults. False with a text when the file is unreadable.
    bool Load(const QString &fileName, QString *error);
};
