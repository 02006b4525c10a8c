// Starting the program: logging in, a wrong password, the first view of the demo network.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "ServerSession.h"
#include <QLabel>
#include <QStatusBar>

namespace {

using Scenario = TScenario;

QString Joined(const QStringList &l)
{
    return l.join(QLatin1Char('|'));
}

} // namespace

TEST_F(Scenario, LogInThroughTheLoginWindow)
{
    ASSERT_TRUE(StartAsDemo()) << Joined(messages).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << Joined(messages).toStdString();
    // The status bar names the server and the user; the server has the session logged in.
    auto *server = form->statusBar()->findChild<QLabel *>(QStringLiteral("ServerLabel"));
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->text().contains(QStringLiteral("Пользователь: demo"))) << server->text().toStdString();
    EXPECT_TRUE(LoggedIn(Server()));
    EXPECT_EQ(Schem()->windowTitle(), QStringLiteral("Схема"));
}

TEST_F(Scenario, AWrongPasswordIsToldByTheLoginMessageOnly)
{
    EXPECT_FALSE(StartAs(QStringLiteral("demo"), QStringLiteral("not-the-password")));
    EXPECT_EQ(StopCode, ExitLoginRefused);
    // The server's closing of the refused connection is no loss of a connection to the user.
    Idle(300);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля.")});
}

TEST_F(Scenario, TheSchematicShowsTheDemoNetwork)
{
    ASSERT_TRUE(StartAsDemo()) << Joined(messages).toStdString();
    // The demo user starts on the heating network.
    EXPECT_EQ(form->NetworksCB->currentText(), QStringLiteral("Тепловая сеть (отопление)"));
    EXPECT_EQ(ObjectsManadger->ActiveNetwork.Id, 1);
    // A chamber of the network is drawn where it lies: its place differs from the background
    // beside the network.
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    EXPECT_GT(DrawnAround(ScreenOf(tk), 3), 5);
}
