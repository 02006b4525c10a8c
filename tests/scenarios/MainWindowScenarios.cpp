// The main window as it opens and as it is left: its place on the screen, the maximised state
// kept between runs, the schematic child window, and the server's loss seen in the status bar.
#include "ScenarioKit.h"
#include "app/ProgramIcon.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>

namespace {

using Scenario = TScenario;

// Missing or unreadable Params give an empty object, so the default the caller passes to toBool
// decides the result.
QJsonObject StoredUserParams(TestServer &srv, int user)
{
    return QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = ?"), {user}).toString().toUtf8()).object();
}

} // namespace

// No window state is written beforehand, so this is the start with the demo user's settings as
// they come.
TEST_F(Scenario, TheFirstStartFillsTheScreenMaximised)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QRect area = form->screen()->availableGeometry();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(area.contains(form->geometry())) << form->geometry().width() << 'x' << form->geometry().height();
}

TEST_F(Scenario, AWindowLeftNormalStartsNormalAndFitsTheScreen)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    form->showNormal();
    Idle(20);
    // Set before close, so that a question asked on the way out is answered with yes.
    answer = true;
    form->close();
    Idle(20);
    // The default is true, so a key that was not stored fails the check; only a stored false
    // passes.
    EXPECT_FALSE(StoredUserParams(Server(), 1).value(QStringLiteral("MainWindow_Maximized")).toBool(true));
}

TEST_F(Scenario, AStoredNormalWindowOpensNormalInsideTheScreen)
{
    // The settings go into the database before the start, because the window takes its state from
    // them while opening. The whole Params text is replaced.
    Server().Exec(QStringLiteral("UPDATE Users SET Params = '{\"WorkSpace_LastNetwork\":1,\"MainWindow_Maximized\":false}' WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->isMaximized());
    const QRect area = form->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(form->geometry())) << form->geometry().x() << ',' << form->geometry().y() << ' '
                                                 << form->geometry().width() << 'x' << form->geometry().height() << " in "
                                                 << area.width() << 'x' << area.height();
}

TEST_F(Scenario, TheSchematicWindowFillsTheWorkAreaAndShowsTheProgramIcon)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The schematic form sits inside the sub-window, so the maximised state and the icon are read
    // from its parent.
    auto *sub = qobject_cast<QMdiSubWindow *>(Schem()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    const QRect work = form->MdiArea->viewport()->rect();
    EXPECT_GE(sub->geometry().width(), work.width());
    EXPECT_GE(sub->geometry().height(), work.height());
    // No empty band: the drawing box and the status bar take the window's whole height.
    const QRect box = Schem()->SBox->geometry();
    // Four pixels are allowed for borders, and HorzBox counts only while visible. With a height of
    // 600, a status bar of 22 and a HorzBox of 17, the drawing box must be at least 557 high.
    EXPECT_GE(box.height() + Schem()->SchemSBar->height() + 4, Schem()->height() - (Schem()->HorzBox->isVisible() ? Schem()->HorzBox->height() : 0));
    const QImage shown = sub->windowIcon().pixmap(16).toImage();
    // Two null images would compare equal, so the icon is first shown to exist.
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, ProgramIcon().pixmap(16).toImage());
}

TEST_F(Scenario, TheStatusBarTellsWhenTheServerIsGone)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *server = form->statusBar()->findChild<QLabel *>(QStringLiteral("ServerLabel"));
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->text().startsWith(QStringLiteral("Сервер: ")));
    Server().Kill();
    // The loss is noticed some time after the kill, so the test waits for the message before
    // reading the label.
    WaitUntil([&] { return !messages.isEmpty(); });
    // Comparing the whole list also checks that the user is told once.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Вельмор\".")});
    EXPECT_TRUE(server->text().startsWith(QStringLiteral("Нет связи с сервером: "))) << server->text().toStdString();
}
