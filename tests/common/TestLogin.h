#pragma once
// A window test's log-in as the start-up does it: a fresh global data module logged in to the
// test server as User, object 1 open (not the base object), the role of that user (1 the demo
// administrator, 2 the viewer) and its access rules loaded. LogOutTestUser undoes it.
#include "TestDM.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"

inline void LogInTestUser(const TestServer &Srv, const char *User, const char *Password)
{
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, Srv.Port(), QString::fromLatin1(User), QString::fromLatin1(Password));
    CurrObjectId = 1;
    CurrRoleId = QString::fromLatin1(User) == QLatin1String(TestServer::User) ? 1 : 2;
    IsBaseObject = false;
    LoadAccRules();
}

inline void LogOutTestUser()
{
    delete DM;
    DM = nullptr;
    AccRules.clear();
    IsBaseObject = true;
}
