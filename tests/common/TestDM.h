#pragma once
// The global data module connected to a test server as the demo user.
#include "TestServer.h"
#include "shell/server/ClientDataModul.h"

inline TDM *ConnectTestDM(const TestServer &srv)
{
    DM = new TDM();
    DM->SConnection1.Host = QStringLiteral("127.0.0.1");
    DM->SConnection1.Port = srv.Port();
    DM->SConnection1.SetCredentials(TestServer::User, TestServer::Password);
    DM->SConnection1.Open();
    return DM;
}
