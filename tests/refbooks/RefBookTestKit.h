/*
 * Gives each test a running test server, a logged-in user and lists that collect what the client
 * shows and calls. SetUp registers the books before logging in, then points the message and
 * question hooks at the fixture's lists; TearDown takes the hooks off before logging out. Record
 * swaps server methods for wrappers that note the arguments and pass the call on, and CallTexts
 * hands the notes out as text and forgets them. A test calls Record before the action it checks,
 * then acts, then reads CallTexts.
 */
#pragma once
// The reference books against the stand-in server: every book registered, the demo user logged
// in, messages and questions captured, calls of book methods recorded.
#include "ModalDriver.h"
#include "ServerConfig.h"
#include "ServerEngine.h"
#include "TestLogin.h"
#include "TypeText.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/ListText.h"
#include "refbooks/OrgContacts.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooksInstall.h"
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBooks.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "platform/core/TextError.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

struct TCall
{
    QString Method;
    QVariantList Args;
};

struct RefBookWindows : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    QStringList messages, questions;
    // Read at the moment a question is asked, so a test may change it between two actions.
    bool answer = true;
    QMutex callsLock;
    QVector<TCall> calls;

    void SetUp() override
    {
        RegisterRefBooks();
        Connect(TestServer::User, TestServer::Password);
        MessageHook = [this](const QString &t) { messages << t; };
        RequestHook = [this](const QString &q, bool, bool) {
            questions << q;
            return answer;
        };
    }
    void Connect(const char *user, const char *password) { LogInTestUser(srv, user, password); }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they must be gone before it is destroyed.
        MessageHook = nullptr;
        RequestHook = nullptr;
        LogOutTestUser();
    }
    // Records every call of the book methods, then runs them.
    void Record(const QStringList &Methods)
    {
        srv.Run([&](ServerEngine &e) {
            for (const QString &m : Methods) {
                ServerMethod original = e.Methods().Find(m)->method;
                // The name and the original method are captured by copy because the wrapper
                // outlives this loop.
                e.Methods().Replace(m, [this, m, original](MethodContext &c) {
                    {
                        // The lock covers the append alone and is released before the original
                        // method runs, so a long call does not hold up CallTexts.
                        QMutexLocker lock(&callsLock);
                        calls << TCall{m, c.Args()};
                    }
                    return original(c);
                });
            }
        });
    }
    QStringList CallTexts()
    {
        QMutexLocker lock(&callsLock);
        QStringList out;
        for (const TCall &c : calls) {
            QStringList a;
            for (const QVariant &v : c.Args)
                a << v.toString();
            out << c.Method + u'(' + a.join(u',') + u')';
        }
        // Emptying the list makes each read cover just the calls since the previous one.
        calls.clear();
        return out;
    }
    static QStringList Column(TTreeGrid *g, int c)
    {
        QStringList out;
        for (int i = 0; i < g->TopCount(); ++i)
            out << g->Text(g->TopNode(i), c);
        return out;
    }
    static TTreeNode *Row(TTreeGrid *g, int c, const QString &text)
    {
        for (int i = 0; i < g->TopCount(); ++i)
            if (g->Text(g->TopNode(i), c) == text)
                return g->TopNode(i);
        return nullptr;
    }
    std::unique_ptr<TRefBookForm> Open(const QString &Name, int Variant = 0)
    {
        // Name must have a definition, since the result is dereferenced at once; a book registered
        // through a window factory has none.
        auto f = std::make_unique<TRefBookForm>(*RefBookDef(Name), nullptr, Variant);
        f->FormShow();
        return f;
    }
    // Runs Drive on the dialog the next modal showing brings up.
    template <class F>
    void OnDialog(F Drive, std::unique_ptr<ModalDriver> &Keep)
    {
        Keep = std::make_unique<ModalDriver>([Drive](QWidget *w) { Drive(static_cast<TRefBookDialog *>(w)); });
    }
    static void SetText(QWidget *w, const QString &t)
    {
        // Widgets of other classes are left as they are without an error, so combo boxes and check
        // boxes need their own cast in the test.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(t);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(t);
    }
};

