#pragma once
#include <QString>

// Settings of the stand-in application server.
struct ServerConfig
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = 211;
    QString databasePath = QStringLiteral("vlserver.db");
};
