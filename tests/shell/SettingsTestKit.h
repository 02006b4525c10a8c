/*
 * Starts each settings test from a known state: SetUp connects the global DM, resets the settings
 * globals, moves the ini path into a temporary directory and sends both message hooks into string
 * lists. The helpers bypass the client and work on user 1 through srv.Run, so a test can compare
 * what was really stored with what the client holds.
 */
#pragma once
// A connected data module for the settings tests, with the user's row reachable directly in the
// server's database and the message lines collected.
#include "TestDM.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "platform/MessageBox.h"
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QSet<QString> KeysOf(const QJsonObject &o)
{
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

struct SettingsFixture : ::testing::Test
{
    void SetUp() override
    {
        ConnectTestDM(srv);
        // Must stay the same user as in the SQL of the helpers, which name Id 1 directly.
        CurrUserId = 1;
        ParamSet = TParamSet{};
        ParamExtras = TParamExtras{};
        SettingsLinks = TSettingsLinks{};
        StartOptions.iniPath = dir.filePath(QStringLiteral("VLclient.ini"));
        MessageHook = [this](const QString &t) { messages << t; };
        SettingsMessageHook = [this](const QString &t) { lines << t; };
    }
    void TearDown() override
    {
        // DM goes while srv still exists. The hooks capture the fixture and must not outlive it.
        delete DM;
        DM = nullptr;
        MessageHook = nullptr;
        SettingsMessageHook = nullptr;
        StartOptions.iniPath.clear();
        SettingsLinks = TSettingsLinks{};
    }

    QString UserText(const char *field)
    {
        QString text;
        srv.Run([&](ServerEngine &e) {
            text = e.Db().Scalar(QStringLiteral("SELECT %1 FROM Users WHERE Id = 1").arg(QLatin1String(field))).toString();
        });
        return text;
    }
    QJsonObject UserJSON(const char *field) { return QJsonDocument::fromJson(UserText(field).toUtf8()).object(); }
    void SetUserText(const char *field, const QString &text)
    {
        srv.Run([&](ServerEngine &e) {
            e.Db().Exec(QStringLiteral("UPDATE Users SET %1 = ? WHERE Id = 1").arg(QLatin1String(field)), {text});
        });
    }
    // Every later update of the field fails on the server.
    void RefuseUpdates(const char *field)
    {
        srv.Run([&](ServerEngine &e) {
            // ABORT undoes the statement and returns an error. The field is part of the trigger's
            // name, so several fields can be refused in one test.
            e.Db().Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE OF %1 ON Users BEGIN "
                                       "SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(field)));
        });
    }

    TestServer srv;
    QTemporaryDir dir;
    QStringList messages; // message boxes
    QStringList lines;    // message panel lines
};
