/*
 * Connects the update code to the running application through replaceable callbacks. Default
 * supplies the program path, the message box and the process stop; the wait window, progress and
 * rename callbacks stay empty, and the wrapper methods skip an empty callback.
 */
#include "shell/update/UpdateEnv.h"
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

void ShowAppMessage(const QString &Text)
{
    // A message box needs a QApplication; without one, or with a console application object, the
    // text goes to stderr.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), Text, QMessageBox::Ok);
    box.exec();
}

TUpdateEnv TUpdateEnv::Default()
{
    TUpdateEnv env;
    env.ProgramPath = QCoreApplication::applicationFilePath();
    env.ShowMessage = ShowAppMessage;
    env.StopProcess = [](int code) {
        std::fflush(nullptr);
        std::exit(code);
    };
    return env;
}

QString TUpdateEnv::ProgramFolder() const
{
    return QFileInfo(ProgramPath).absolutePath();
}

void TUpdateEnv::Message(const QString &Text) const
{
    if (ShowMessage)
        ShowMessage(Text);
}

TUpdateResult TUpdateEnv::Stop(int ExitCode) const
{
    if (StopProcess)
        StopProcess(ExitCode);
    // Reached when StopProcess is empty or returns, as a replacement may; the caller then has to
    // leave on this result.
    return TUpdateResult::Stop;
}

void TUpdateEnv::Wait(bool Show) const
{
    const auto &fn = Show ? ShowWait : HideWait;
    if (fn)
        fn();
}

void TUpdateEnv::ProgressMax(qint64 Max) const
{
    if (SetWaitProgressMax)
        SetWaitProgressMax(Max);
}

void TUpdateEnv::Progress(qint64 Position) const
{
    if (SetWaitProgress)
        SetWaitProgress(Position);
}
