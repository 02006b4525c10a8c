#pragma once
// What the self-update needs from its surroundings: the running program file, the user's
// messages, the wait window and the process stop. Each can be replaced (tests observe them).
#include <QString>
#include <functional>

enum class TUpdateResult
{
    Continue, // start-up goes on
    Stop      // the process was told to stop; the caller returns at once
};

struct TUpdateEnv
{
    QString ProgramPath;                                // full path of the running program file
    std::function<void(const QString &Text)> ShowMessage; // a box with an OK button
    std::function<void(int ExitCode)> StopProcess;
    std::function<void()> ShowWait;                      // may stay empty
    std::function<void()> HideWait;
    std::function<void(qint64 Max)> SetWaitProgressMax;
    std::function<void(qint64 Position)> SetWaitProgress;
    // Renames a file without overwriting; empty means QFile::rename.
    std::function<bool(const QString &From, const QString &To)> RenameFile;

    // The running program, message boxes captioned with the application name, std::exit.
    static TUpdateEnv Default();

    QString ProgramFolder() const;
    void Message(const QString &Text) const;
    TUpdateResult Stop(int ExitCode) const;
    void Wait(bool Show) const;
    void ProgressMax(qint64 Max) const;
    void Progress(qint64 Position) const;
};

// Shows Text in a message box captioned with the application name, with an OK button.
void ShowAppMessage(const QString &Text);
