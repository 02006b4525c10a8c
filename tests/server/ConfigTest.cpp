// The vlserver program's settings: what starts, what is refused with which message, the demo
// passwords and --set-password, and the files it creates.
#include "ServerProcess.h"
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Logs in over the real socket; the Login code, or 0 when the greeting was refused.
int LoginCode(quint16 port, const char *user, const char *password)
{
    TDM dm;
    try {
        LogInTestDM(dm, port, QString::fromLatin1(user), QString::fromLatin1(password));
        return 1;
    } catch (const std::exception &) {
        return dm.SConnection1.AuthCode() == 1 ? -2 : 0;
    }
}

} // namespace

TEST(ServerConfig, RefusedStartsNameTheirCause)
{
    struct Case
    {
        const char *what;
        QByteArray ini;           // empty: no settings file written
        QStringList args;
        int code;
        const char *message;      // part of the message on standard error
    };
    const QByteArray garbage("\x00\xff\xfe garbage \x01\x02\n[[[\n==\n", 24);
    const Case cases[] = {
        {"no settings file, new database", {}, {"--database", "new.db"}, 1, "не задан пароль демонстрационного пользователя"},
        {"settings file named but missing", {}, {"--config", "missing.ini"}, 2, "не найден"},
        {"garbage settings file, new database", garbage, {}, 1, "не задан пароль демонстрационного пользователя"},
        {"empty demo password", "[Server]\nPort=0\n[Demo]\nUser=demo\nPassword=\n", {}, 1, "не задан пароль демонстрационного пользователя"},
        {"port not a number", "[Server]\nPort=abc\n[Demo]\nPassword=x\n", {}, 2, "[Server] Port=\"abc\""},
        {"port out of range", "[Server]\nPort=99999\n[Demo]\nPassword=x\n", {}, 2, "[Server] Port=\"99999\""},
        {"command-line port not a number", "[Server]\nPort=0\n[Demo]\nPassword=x\n", {"--port", "abc"}, 2, "--port: \"abc\""},
        {"command-line port out of range", "[Server]\nPort=0\n[Demo]\nPassword=x\n", {"--port", "70000"}, 2, "--port: \"70000\""},
        {"keep-alive interval not a number", "[Server]\nPort=0\nPingInterval=often\n[Demo]\nPassword=x\n", {}, 2, "PingInterval=\"often\""},
        {"limit out of range", "[Server]\nPort=0\n[Limits]\nMaxConnections=0\n[Demo]\nPassword=x\n", {}, 2, "MaxConnections=\"0\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess s;
        QStringList args = c.args;
        for (QString &a : args)
            if (a.endsWith(QLatin1String(".ini")) || a.endsWith(QLatin1String(".db")))
                a = s.Path(a);
        if (!c.ini.isNull()) {
            ServerProcess::WriteFile(s.Ini(), c.ini);
            args << QStringLiteral("--config") << s.Ini();
        }
        s.proc.setWorkingDirectory(s.dir.path());
        args << QStringLiteral("--no-console");
        EXPECT_EQ(s.RunToEnd(args), c.code) << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(c.message))) << s.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(s.Db())) << "no database without a password";
        EXPECT_FALSE(QFileInfo::exists(s.Path(QStringLiteral("new.db"))));
    }
}

TEST(ServerConfig, PasswordsFilesAndEmptyDatabase)
{
    ServerProcess s;
    // A 0-byte database file is a new database.
    ServerProcess::WriteFile(s.Db(), {});
    s.WriteIni();
    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    EXPECT_EQ(LoginCode(s.port, TestServer::User, TestServer::Password), 1);
    EXPECT_EQ(LoginCode(s.port, TestServer::Viewer, TestServer::ViewerPassword), 1);
    // The database and its journal files are the owner's only.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString f = s.Db() + QString::fromLatin1(suffix);
        ASSERT_TRUE(QFileInfo::exists(f)) << suffix;
        EXPECT_EQ(QFile::permissions(f) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions()) << suffix;
    }
    s.Stop();

    // --set-password reads the new password from standard input.
    ServerProcess tool;
    EXPECT_EQ(tool.RunToEnd({"--config", s.Ini(), "--set-password", "demo"}, "new-secret\n"), 0) << tool.err.toStdString();
    EXPECT_TRUE(tool.err.contains(QStringLiteral("Пароль пользователя \"demo\" изменён"))) << tool.err.toStdString();
    ServerProcess empty;
    EXPECT_EQ(empty.RunToEnd({"--config", s.Ini(), "--set-password", "demo"}, "\n"), 2);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("пустой пароль"))) << empty.err.toStdString();
    ServerProcess unknown;
    EXPECT_EQ(unknown.RunToEnd({"--config", s.Ini(), "--set-password", "nobody"}, "x\n"), 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("не найден"))) << unknown.err.toStdString();

    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    EXPECT_EQ(LoginCode(s.port, "demo", "new-secret"), 1);
    EXPECT_EQ(LoginCode(s.port, "demo", TestServer::Password), 0);
    EXPECT_FALSE(s.Log().contains(QStringLiteral("new-secret"))) << "the password is never logged";
    s.Stop();
}

// A database made without a password (by an earlier version) takes the settings' password for
// its accounts that have none; a stored password is never replaced from the settings.
TEST(ServerConfig, AccountsWithoutAPasswordTakeTheSettingsOne)
{
    ServerProcess s;
    s.WriteIni();
    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    s.Stop();
    {
        SqlDb db;
        db.Open(s.Db());
        db.Exec("UPDATE Users SET PwdHash = NULL, PwdSalt = NULL, PwdIterations = 0 WHERE Login = 'viewer'");
    }
    ServerProcess::WriteFile(s.Ini(), "[Server]\nPort=0\nDatabase=vlserver.db\n[Demo]\nPassword=other\nViewerPassword=fresh\n");
    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    EXPECT_EQ(LoginCode(s.port, "viewer", "fresh"), 1);
    EXPECT_EQ(LoginCode(s.port, "demo", TestServer::Password), 1);
    EXPECT_EQ(LoginCode(s.port, "demo", "other"), 0);
}

// What the server says of a port in use and of a file that is no database, in Russian.
TEST(ServerConfig, StartFailuresOfTheSystemAreSaidInRussian)
{
    ServerProcess first;
    first.WriteIni();
    ASSERT_TRUE(first.Start()) << first.Log().toStdString();
    ServerProcess second;
    second.WriteIni();
    EXPECT_EQ(second.RunToEnd({"--config", second.Ini(), "--port", QString::number(first.port), "--no-console"}), 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("адрес и порт уже заняты"))) << second.err.toStdString();

    ServerProcess text;
    text.WriteIni();
    ServerProcess::WriteFile(text.Db(), QByteArray("это не база данных, а текст\n").repeated(200));
    EXPECT_EQ(text.RunToEnd({"--config", text.Ini(), "--no-console"}), 1);
    // SQLite's own text goes to the log line only; the message says it in Russian.
    const QString message = text.err.trimmed().split(QLatin1Char('\n')).last();
    EXPECT_TRUE(message.contains(QStringLiteral("не является базой данных сервера"))) << text.err.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("file is not a database"))) << text.err.toStdString();
}
