/*
 * Replaces files by renaming, so that a program that is running can be exchanged. New content is
 * prepared beside the target, either by StageCopy or by the caller, and SwapInFiles then moves
 * each target to its "old" name and the new file into its place, undoing finished swaps when a
 * later one fails. Modification times are carried along because they decide whether an update is
 * needed.
 */
#include "shell/update/UpdateFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ProgramSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return {};
#endif
}

QString SiblingName(const QString &Path, const QString &Ext)
{
    const qsizetype slash = std::max(Path.lastIndexOf(u'/'), Path.lastIndexOf(u'\\'));
    const qsizetype dot = Path.lastIndexOf(u'.');
    // The dot must lie in the file name and not be its first character. In "/a.b/velmor" the slash
    // is at 4 and the dot at 2, so ".new" is appended; "/.cfg" likewise becomes "/.cfg.new".
    if (dot > slash + 1)
        return Path.left(dot + 1) + Ext;
    return Path + u'.' + Ext;
}

bool IsNewerFile(const QString &Source, const QString &Target)
{
    const QFileInfo src(Source), dst(Target);
    if (!src.exists())
        return false;
    if (!dst.exists())
        return true;
    // Fractions are cut off because file systems keep times with different precision: 100.9
    // against 100.2 seconds counts as equal.
    return src.lastModified().toSecsSinceEpoch() > dst.lastModified().toSecsSinceEpoch();
}

bool SetModificationTime(const QString &Path, const QDateTime &Time)
{
    QFile f(Path);
    // ReadWrite keeps the content, and ExistingOnly prevents a missing file from being created
    // empty.
    return f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
           && f.setFileTime(Time, QFileDevice::FileModificationTime);
}

TFileReplacement ReplacementOf(const QString &Target)
{
    return {SiblingName(Target, QStringLiteral("new")), Target, SiblingName(Target, QStringLiteral("old"))};
}

namespace {
QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString RenameFailure(const QString &from, const QString &to)
{
    return QStringLiteral("не удалось переименовать файл \"%1\" в \"%2\"").arg(Native(from), Native(to));
}

QString Failure(const TFileReplacement &r, const QString &reason, const QString &outcome)
{
    const QString text = QStringLiteral("Не удалось заменить файл \"%1\": %2.").arg(Native(r.Target), reason);
    return outcome.isEmpty() ? text : text + u' ' + outcome;
}

const QString kKeptInPlace = QStringLiteral("Прежний файл остался на месте.");
const QString kRestored = QStringLiteral("Прежний файл восстановлен.");

QString KeptAs(const QString &oldFile)
{
    return QStringLiteral("Прежний файл сохранен под именем \"%1\".").arg(Native(oldFile));
}

// One replacement; on failure the previous target is back in place whenever possible.
QString SwapIn(const TFileReplacement &r, const TRenameFn &rename, bool &hadTarget)
{
    // Set before anything can fail; the caller needs it to know whether undoing includes bringing
    // back an old file.
    hadTarget = QFileInfo::exists(r.Target);
    if (!QFileInfo(r.NewFile).isFile())
        return Failure(r, QStringLiteral("нет нового файла \"%1\"").arg(Native(r.NewFile)), kKeptInPlace);
    if (hadTarget) {
        // The new file takes over the permissions of the one it replaces (the program stays executable).
        QFile::setPermissions(r.NewFile, QFile::permissions(r.Target));
        // The rename does not overwrite, so the copy kept by the previous update has to go first.
        if (QFileInfo::exists(r.OldFile) && !QFile::remove(r.OldFile))
            return Failure(r, QStringLiteral("не удалось удалить файл \"%1\"").arg(Native(r.OldFile)), kKeptInPlace);
        if (!rename(r.Target, r.OldFile))
            return Failure(r, RenameFailure(r.Target, r.OldFile), kKeptInPlace);
    }
    if (rename(r.NewFile, r.Target))
        return {};
    const QString reason = RenameFailure(r.NewFile, r.Target);
    if (!hadTarget)
        return Failure(r, reason, QString());
    // The target's place is empty at this moment, so the previous file is moved back; if that
    // fails too, the user is told the name it is kept under.
    return Failure(r, reason, rename(r.OldFile, r.Target) ? kRestored : KeptAs(r.OldFile));
}
}

QString SwapInFiles(const std::vector<TFileReplacement> &Files, const TRenameFn &Rename)
{
    const TRenameFn rename = Rename ? Rename : TRenameFn([](const QString &from, const QString &to) {
        return QFile::rename(from, to);
    });
    // The finished swaps, with a note whether a target existed before. The pointers refer into
    // Files, which outlives this call.
    std::vector<std::pair<const TFileReplacement *, bool>> done;
    for (const TFileReplacement &r : Files) {
        bool hadTarget = false;
        QString error = SwapIn(r, rename, hadTarget);
        if (error.isEmpty()) {
            done.emplace_back(&r, hadTarget);
            continue;
        }
        // Take back what was already put in place, newest first.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const TFileReplacement &d = *it->first;
            // The new file must leave the target's name before the old one can return to it. Where
            // no target existed, the first rename is the whole undo.
            const bool back = rename(d.Target, d.NewFile) && (!it->second || rename(d.OldFile, d.Target));
            error += back ? QStringLiteral(" Прежний файл \"%1\" также восстановлен.").arg(Native(d.Target))
                          : QStringLiteral(" Не удалось вернуть прежний файл \"%1\"; он сохранен под именем \"%2\".")
                                .arg(Native(d.Target), Native(d.OldFile));
        }
        return error;
    }
    return {};
}

QString StageCopy(const QString &Source, const TFileReplacement &R)
{
    // QFile::copy does not overwrite, so a copy left from an earlier attempt would block this one.
    if (QFileInfo::exists(R.NewFile) && !QFile::remove(R.NewFile))
        return QStringLiteral("Не удалось удалить файл \"%1\".").arg(Native(R.NewFile));
    QFile src(Source);
    if (!src.copy(R.NewFile)) {
        QFile::remove(R.NewFile);
        return QStringLiteral("Не удалось скопировать файл \"%1\" в \"%2\".").arg(Native(Source), Native(R.NewFile));
    }
    // Without the source's time the copy could carry the time of copying, and later comparisons
    // with the source would be wrong.
    SetModificationTime(R.NewFile, QFileInfo(Source).lastModified());
    return {};
}
