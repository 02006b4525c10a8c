// The server's schema scripts: one number per file, and a database made by earlier scripts
// upgrades in place at the next start.
#include "ServerTestKit.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Schema, EveryScriptHasItsOwnNumber)
{
    const QStringList files = QDir(QStringLiteral(VELMOR_SOURCE_DIR "/server/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QMap<QString, QString> byNumber;
    static const QRegularExpression name(QStringLiteral("^(\\d{3})_\\w+\\.sql$"));
    for (const QString &f : files) {
        const QRegularExpressionMatch m = name.match(f);
        EXPECT_TRUE(m.hasMatch()) << f.toStdString() << ": expected NNN_name.sql";
        const QString n = m.captured(1);
        EXPECT_FALSE(byNumber.contains(n)) << f.toStdString() << " and " << byNumber.value(n).toStdString() << " share " << n.toStdString();
        byNumber.insert(n, f);
    }
}

TEST(Schema, DatabaseOfTheFirstScriptUpgradesInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    {
        SqlDb db;
        db.Open(path);
        QFile base(QStringLiteral(":/schema/001_base.sql"));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        db.ExecScript(QString::fromUtf8(base.readAll()));
        db.Exec("INSERT INTO Roles (Id, Caption) VALUES (1, 'Роль')");
        db.Exec("INSERT INTO Users (Id, Login, IdRole, Params) VALUES (1, 'old', 1, '{\"a\":1}')");
        ASSERT_FALSE(db.TableFields("Users").contains("ColorsParams"));
    }
    for (int start = 0; start < 2; ++start) {
        TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
        srv.Run([&](ServerEngine &e) {
            EXPECT_TRUE(e.Db().TableFields("Users").contains("ColorsParams"));
            EXPECT_TRUE(e.Db().TableExists("KonturViews"));
            EXPECT_EQ(e.Db().Scalar("SELECT Params FROM Users WHERE Login = 'old'").toString(), QStringLiteral("{\"a\":1}"));
            EXPECT_EQ(e.Db().Scalar("SELECT COUNT(*) FROM Users").toInt(), 1) << "an existing database is not seeded again";
        });
    }
}
