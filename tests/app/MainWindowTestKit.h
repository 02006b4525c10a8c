#pragma once
// The main window started against the stand-in server: a settings file and a password file, the
// captured messages and questions, empty hooks, and the global state reset after each test.
#include "ClientGlobals.h"
#include "WaitUntil.h"
#include "TestServer.h"
#include "shell/Globals.h"
#include "model/HotPoints.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "app/MainCForm.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SysCoordLoader.h"
#include "shell/settings/VLFonts.h"
#include "shell/settings/VLSettings.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"
#include "ServerSession.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A settings file, a password file, captured messages and questions, empty hooks.
struct StartFixture : ::testing::Test
{
    void SetUp() override
    {
        ResetClientGlobals();
        MessageHook = [this](const QString &t) { messages << t; };
        RequestHook = [this](const QString &q, bool, bool) {
            questions << q;
            return answer;
        };
        QFile p(dir.filePath("pass"));
        p.open(QIODevice::WriteOnly);
        p.write(TestServer::Password);
    }
    void TearDown() override
    {
        form.reset();
        FreeClientGlobals();
    }
    void WriteIni(const QByteArray &text)
    {
        QFile f(dir.filePath("VLclient.ini"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        StartOptions = TStartOptions{dir.filePath("VLclient.ini"), QStringLiteral("demo"), dir.filePath("pass"), {}};
    }
    QByteArray Ini(quint16 port) const
    {
        return "[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + QByteArray::number(port) + "\nDB_Name=velmor\n";
    }
    // FormCreate; the stop code, or -1 when creation went through.
    int Create()
    {
        form = std::make_unique<TMainCForm>();
        try {
            form->FormCreate();
        } catch (const EStopProgram &s) {
            return s.code;
        }
        return -1;
    }
    // Creation and first show.
    bool StartUp()
    {
        return Create() == -1 && form->FormShow();
    }
    bool LoggedIn(TestServer &srv)
    {
        bool in = false;
        srv.Run([&](ServerEngine &e) {
            for (ServerSession *s : e.Sessions())
                in = in || s->LoggedIn();
        });
        return in;
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainCForm> form;
    QStringList messages, questions;
    bool answer = true;
};
