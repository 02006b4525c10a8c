// Helpers of the data module and the connection steps of the main window.
#include "TestDM.h"
#include "shell/Globals.h"
#include "app/MainCForm.h"
#include "shell/server/ClientDataModul.h"
#include "platform/MessageBox.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DataModule, BitmapsAndDateTimesRoundTripThroughFields)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("CREATE TABLE Pics (Id INTEGER PRIMARY KEY, Pic BLOB, Stamp DATETIME)");
        e.Db().Exec("INSERT INTO Pics (Id, Stamp) VALUES (1, '2026-03-08T09:15:30.250')");
    });
    TDM dm;
    LogInTestDM(dm, srv.Port());
    dm.AppServer(QStringLiteral("Test_Position"), {"dspDop", "SELECT Id, Pic, Stamp FROM Pics", "Pics"});
    dm.cdsDop.Open();
    EXPECT_EQ(dm.cdsDop.FieldByName("Stamp").AsDateTime(), QDateTime(QDate(2026, 3, 8), QTime(9, 15, 30, 250)));
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    dm.cdsDop.Edit();
    TDM::SaveBitmapToField(img, dm.cdsDop.FieldByName("Pic"));
    dm.cdsDop.FieldByName("Stamp").SetAsDateTime(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 0)));
    dm.cdsDop.Post();
    ASSERT_EQ(dm.cdsDop.ApplyUpdates(-1), 0);
    dm.cdsDop.Close();
    dm.cdsDop.Open();
    QImage back;
    TDM::LoadBitmapFromField(back, dm.cdsDop.FieldByName("Pic"));
    EXPECT_EQ(back.size(), QSize(7, 5));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(10, 200, 30));
    EXPECT_EQ(dm.cdsDop.FieldByName("Stamp").AsDateTime(), QDateTime(QDate(2027, 1, 2), QTime(23, 59, 0)));
    // A blob that is not a picture is refused with a message, not a crash.
    dm.cdsDop.Edit();
    dm.cdsDop.FieldByName("Pic").SetAsBytes("not an image");
    EXPECT_THROW(TDM::LoadBitmapFromField(back, dm.cdsDop.FieldByName("Pic")), EDatabaseError);
    dm.cdsDop.Cancel();

    EXPECT_FALSE(IsProgIDRegistered(QStringLiteral("No.Such.Application")));
    TInt64Object holder(Q_INT64_C(9000000000));
    EXPECT_EQ(holder.Value, Q_INT64_C(9000000000));
}

namespace {
// Runs the main window's creation over a settings file and returns the messages it showed. With
// `ahead` the login is begun first, as the program begins it before its window is built; `began`
// tells whether it was.
QStringList CreateWith(const QByteArray &ini, int *stopCode, const QString &passwordFile = {}, bool ahead = false, bool *began = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("VLclient.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ini);
    f.close();
    QStringList shown;
    MessageHook = [&](const QString &t) { shown << t; };
    StartOptions = TStartOptions{path, QStringLiteral("demo"), passwordFile, {}};
    *stopCode = -1;
    if (ahead)
        BeginLoginAhead();
    if (began)
        *began = DM != nullptr;
    {
        TMainCForm form;
        try {
            form.FormCreate();
        } catch (const EStopProgram &s) {
            *stopCode = s.code;
        }
    }
    delete DM;
    DM = nullptr;
    MessageHook = nullptr;
    return shown;
}
} // namespace

TEST(MainWindowConnection, SettingsAndLoginFailuresStopWithTheirMessages)
{
    TestServer srv;
    QTemporaryDir dir;
    const QString good = dir.filePath("good"), bad = dir.filePath("bad");
    {
        QFile g(good);
        g.open(QIODevice::WriteOnly);
        g.write(TestServer::Password);
        QFile b(bad);
        b.open(QIODevice::WriteOnly);
        b.write("wrong\n");
    }
    const QByteArray port = QByteArray::number(srv.Port());
    const QByteArray server = "[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + port + "\nDB_Name=x\n";
    const QByteArray noServer = "[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=1\nDB_Name=x\n";
    const QString noConnection = QStringLiteral("Не удалось установить соединение с сервером!");
    const QString refused = QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля.");
    struct Case
    {
        QByteArray ini;
        QString passwordFile;
        QStringList messages;   // the beginnings of those shown; none with a code of -1: logged in
        int code;
        bool begins;            // the login may be begun before the window is built
    };
    // A failed start ends with a code of its own, so that scripts can tell it from a good one.
    const Case cases[] = {
        {"[Connection]\nDB_Name=x\n", good, {"Не указан параметр ServerHost.\nПриложение будет закрыто."}, ExitBadSettings, false},
        {"[Connection]\nVLServerHost=127.0.0.1\n", good, {"Не указан параметр DB_Name\nПриложение будет закрыто!"}, ExitBadSettings, false},
        {noServer, good, {noConnection}, ExitNoConnection, true},
        {server, bad, {refused}, ExitLoginRefused, true},
        {server, dir.filePath("none"), {QStringLiteral("Не удалось прочитать файл пароля %1").arg(dir.filePath("none"))}, ExitBadSettings, false},
        // An update to look for may stop the program before it connects: nothing is begun.
        {noServer + "[FTPUpdate]\nDoUpdate=1\nfileName=velmor\nhost=127.0.0.1\nport=1\n", good,
         {"Не удалось подключиться к FTP серверу!", noConnection}, ExitNoConnection, false},
        {noServer + "[Update]\nUpdatePath=" + dir.filePath("nothing").toUtf8() + "\nUpdateName=velmor\n", good,
         {"Не удалось произвести обновление (не найден файл обновления)!", noConnection}, ExitNoConnection, false},
        // A good login goes on.
        {server, good, {}, -1, true},
    };
    for (const bool ahead : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.ini.toStdString() + " " + c.passwordFile.toStdString() + (ahead ? " ahead" : ""));
            int code;
            bool began = false;
            const QStringList shown = CreateWith(c.ini, &code, c.passwordFile, ahead, &began);
            ASSERT_EQ(shown.size(), c.messages.size()) << shown.join(QLatin1Char('|')).toStdString();
            for (qsizetype i = 0; i < shown.size(); ++i)
                EXPECT_TRUE(shown[i].startsWith(c.messages[i])) << shown[i].toStdString();
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(began, ahead && c.begins);
        }
    // Without a password file the login window asks, once the main window is there.
    StartOptions = TStartOptions{dir.filePath("VLclient.ini"), QStringLiteral("demo"), QString(), {}};
    BeginLoginAhead();
    EXPECT_EQ(DM, nullptr);
    // A good login starts the keep-alive with the server's interval.
    int code;
    EXPECT_TRUE(CreateWith(server, &code, good, true).isEmpty());
    EXPECT_EQ(code, -1);
    EXPECT_EQ(CurrUserId, 1);
    EXPECT_EQ(PingInterval, 40000);
}
