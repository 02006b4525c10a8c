#pragma once
// Shared pieces of the exchange-format tests: files in a temporary folder, GDAL's and ezdxf's
// command-line cross-checks (skipped when the tool is absent).
#include "ExternalTool.h"
#include "UserTalk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QByteArray ReadBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
    f.write(Data);
}

inline bool HasTool(const char *Name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(Name)).isEmpty();
}

// ezdxf through the system's Python (python3-ezdxf).
inline bool HasEzdxf()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        return false;
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
    return r && r->ExitCode == 0;
}

// Standard output of a GDAL tool run; a failed run fails the test.
inline QString Gdal(const char *Tool, const QStringList &Args)
{
    const auto r = RunExternalToolFull(QString::fromLatin1(Tool), Args);
    if (!r) {
        ADD_FAILURE() << Tool << " did not start";
        return {};
    }
    EXPECT_EQ(r->ExitCode, 0) << Tool << " " << Args.join(QLatin1Char(' ')).toStdString() << "\n" << r->Err.toStdString();
    return r->Out;
}
