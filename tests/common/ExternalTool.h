#pragma once
// Runs an independent command-line tool for cross-checks; empty when the tool is absent.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TToolResult
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// The longest a tool may run: a loaded machine starts a large one (LibreOffice) slowly.
constexpr int ExternalToolTimeoutMs = 600000;

// Exit code, standard output and error of a finished run; empty when the tool is absent.
inline std::optional<TToolResult> RunExternalToolFull(const QString &program, const QStringList &args,
                                                      const QString &input = QString(), int timeoutMs = ExternalToolTimeoutMs)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForStarted(60000))
        return std::nullopt;
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(timeoutMs);
    TToolResult r;
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline std::optional<QString> RunExternalTool(const QString &program, const QStringList &args, const QString &input)
{
    const auto r = RunExternalToolFull(program, args, input);
    if (!r)
        return std::nullopt;
    return r->Out;
}

// Whitespace-separated numbers of one output line.
inline std::vector<double> NumbersOf(const QString &line)
{
    std::vector<double> r;
    for (const QString &t : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        r.push_back(t.toDouble());
    return r;
}
