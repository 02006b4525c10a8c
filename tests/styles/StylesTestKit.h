#pragma once
// The style libraries against the stand-in server: the global data module logged in as the demo
// administrator, a second administrator's session for changes made elsewhere, and direct looks
// into the server's database.
#include "UserTalk.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "shell/Globals.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct StylesServerTest : ::testing::Test
{
    void SetUp() override
    {
        ConnectTestDM(srv);
        CurrObjectId = 1;
    }
    void TearDown() override
    {
        SymbolsManadger.Clear();
        LineStylesManadger.Clear();
        FillStylesManadger.Clear();
        delete DM;
        DM = nullptr;
    }
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }
    void Exec(const QString &sql, const QVariantList &params = {}) { srv.Exec(sql, params); }
    int Count(const QString &table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    // Another administrator (same password) logged in over its own connection.
    std::unique_ptr<TDM> SecondAdmin()
    {
        Exec(QStringLiteral("INSERT OR IGNORE INTO Users (Login, FIO, IdRole, PwdSalt, PwdHash, PwdIterations, LastObject) "
                            "SELECT 'admin2', 'Второй администратор', 1, PwdSalt, PwdHash, PwdIterations, 1 FROM Users WHERE Id = 1"));
        auto dm = std::make_unique<TDM>();
        LogInTestDM(*dm, srv.Port(), QStringLiteral("admin2"), QString::fromLatin1(TestServer::Password));
        return dm;
    }
    // Runs f with the global data module switched to dm.
    template <class F>
    void As(TDM &dm, F f)
    {
        TDM *own = DM;
        DM = &dm;
        struct Back
        {
            TDM *own;
            ~Back() { DM = own; }
        } back{own};
        f();
    }

    TestServer srv;
};
