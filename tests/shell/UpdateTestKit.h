#pragma once
// Shared pieces of the self-update tests: files with chosen times and an update
// environment that records messages, stops and the wait window instead of acting.
#include "shell/update/UpdateEnv.h"
#include "shell/update/UpdateFiles.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace updatekit {

inline const QDateTime kT0 = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

inline void WriteFile(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_TRUE(SetModificationTime(path, time)) << path.toStdString();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline qint64 Stamp(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// What the update did to its surroundings.
struct Recorder
{
    QStringList messages;
    QList<int> stops;
    QStringList waits; // "show" / "hide"
    QList<qint64> progressMax, progress;
    QList<QPair<QString, QString>> renames;
    // Renames to refuse, as (from file name, to file name).
    QList<QPair<QString, QString>> failRenames;

    TUpdateEnv Env(const QString &programPath)
    {
        TUpdateEnv env;
        env.ProgramPath = programPath;
        env.ShowMessage = [this](const QString &t) { messages << t; };
        env.StopProcess = [this](int code) { stops << code; };
        env.ShowWait = [this] { waits << "show"; };
        env.HideWait = [this] { waits << "hide"; };
        env.SetWaitProgressMax = [this](qint64 m) { progressMax << m; };
        env.SetWaitProgress = [this](qint64 p) { progress << p; };
        env.RenameFile = [this](const QString &from, const QString &to) {
            const QPair<QString, QString> names(QFileInfo(from).fileName(), QFileInfo(to).fileName());
            renames << names;
            return !failRenames.contains(names) && QFile::rename(from, to);
        };
        return env;
    }
};

} // namespace updatekit
