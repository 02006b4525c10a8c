#pragma once
// Runs an independent command-line tool for cross-checks; empty when the tool is absent.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

inline std::optional<QString> RunExternalTool(const QString &program, const QStringList &args, const QString &input)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForStarted(10000))
        return std::nullopt;
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whitespace-separated numbers of one output line.
inline std::vector<double> NumbersOf(const QString &line)
{
    std::vector<double> r;
    for (const QString &t : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        r.push_back(t.toDouble());
    return r;
}
