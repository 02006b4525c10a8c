#pragma once
// A data module connected to a test server and logged in (Login code 1), as the start-up does.
#include "TestServer.h"
#include "shell/server/ClientDataModul.h"
#include <stdexcept>

inline void LogInTestDM(TDM &dm, quint16 port, const QString &user = QString::fromLatin1(TestServer::User),
                        const QString &password = QString::fromLatin1(TestServer::Password))
{
    dm.SConnection1.Host = QStringLiteral("127.0.0.1");
    dm.SConnection1.Port = port;
    dm.SConnection1.SetCredentials(user, password);
    dm.SConnection1.Open();
    QString db = QStringLiteral("velmor_test");
    int userId = 0, roleId = 0, ping = 0;
    bool all = false, dynamic = false, edit = false;
    const int code = dm.Login(db, userId, roleId, all, dynamic, edit, ping);
    if (code != 1)
        throw std::runtime_error("test login refused: " + std::to_string(code));
}

// The global data module connected to a test server as the demo user.
inline TDM *ConnectTestDM(const TestServer &srv)
{
    DM = new TDM();
    LogInTestDM(*DM, srv.Port());
    return DM;
}
