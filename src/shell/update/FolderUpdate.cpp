/*
 * Updates the program folder from a folder named in the settings, by comparing modification times.
 * DoFolderUpdate treats the program and its type library as one group that Replace stages and
 * swaps together, then handles the projection library and the help documents one at a time. Only a
 * successful replacement of the first group leads to Stop; failures show a message and let
 * start-up go on.
 */
#include "shell/update/FolderUpdate.h"
#include "shell/HelpTitles.h"
#include "shell/update/UpdateFiles.h"
#include "platform/core/IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kNoUpdateFile = QStringLiteral(
    "Не удалось произвести обновление (не найден файл обновления)! Пожалуйста, обратитесь к системному администратору");
const QString kNoExistingFile = QStringLiteral(
    "Не удалось произвести обновление (не найден существующий файл)! Пожалуйста, обратитесь к системному администратору");
const QString kProgramUpdate = QStringLiteral(
    "Внимание! Будет произведено обновление файлов \"Вельмор\". Это может занять несколько минут.");
const QString kLibraryUpdate = QStringLiteral(
    "Внимание! Будет произведено обновление файла библиотеки \"Вельмор\". Это может занять несколько минут.");
const QString kFolderDone = QStringLiteral("Обновление завершено! Необходимо перезапустить \"Вельмор\"");
const QString kFolderTypeLibrary = QStringLiteral("VLserverN.tlb");

struct Copy
{
    QString source;
    TFileReplacement target;
};

// Copies every source beside its target first, then swaps them all in; false (after a
// message) when something failed, with every target as it was.
bool Replace(const std::vector<Copy> &copies, const TUpdateEnv &env)
{
    std::vector<TFileReplacement> staged;
    QString error;
    for (const Copy &c : copies) {
        // Copying is the slow step and the one likely to fail on a network folder, so it is
        // finished for all files before any target is renamed.
        error = StageCopy(c.source, c.target);
        if (!error.isEmpty())
            break;
        staged.push_back(c.target);
    }
    if (error.isEmpty())
        error = SwapInFiles(staged, env.RenameFile);
    if (error.isEmpty())
        return true;
    // After a failed swap the new files are back under their own names, so the staged copies are
    // deleted here. A copy that failed halfway is not in staged; StageCopy removes that one
    // itself.
    for (const TFileReplacement &r : staged)
        QFile::remove(r.NewFile);
    env.Message(QStringLiteral("Не удалось произвести обновление!\n%1\nПожалуйста, обратитесь к системному администратору")
                    .arg(error));
    return false;
}
}

bool FolderUpdateWanted(const TIniFile &Ini)
{
    const QString section = QStringLiteral("Update");
    // The switch defaults to on, but the folder and the name default to empty, so a settings file
    // without this section asks for nothing.
    return Ini.ReadBool(section, QStringLiteral("DoUpdate"), true) && !Ini.ReadString(section, QStringLiteral("UpdatePath"), QString()).isEmpty()
        && !Ini.ReadString(section, QStringLiteral("UpdateName"), QString()).isEmpty();
}

TUpdateResult DoFolderUpdate(const TIniFile &Ini, const TUpdateEnv &Env)
{
    if (!FolderUpdateWanted(Ini))
        return TUpdateResult::Continue;
    const QString section = QStringLiteral("Update");
    const QString updatePath = Ini.ReadString(section, QStringLiteral("UpdatePath"), QString());
    const QString updateName = Ini.ReadString(section, QStringLiteral("UpdateName"), QString());

    const QDir from(updatePath), to(Env.ProgramFolder());
    // The name in the settings has no suffix; the platform's one is added, so "velmor" means
    // "velmor.exe" on Windows.
    const QString programName = updateName + ProgramSuffix();
    const QString srcProgram = from.filePath(programName), program = to.filePath(programName);
    const QString srcTlb = from.filePath(kFolderTypeLibrary), tlb = to.filePath(kFolderTypeLibrary);
    if (!QFileInfo::exists(srcProgram)) {
        Env.Message(kNoUpdateFile);
        return TUpdateResult::Continue;
    }
    if (!QFileInfo::exists(program)) {
        Env.Message(kNoExistingFile);
        return TUpdateResult::Continue;
    }
    // The program and its type library go together: both are checked before either is touched.
    if (!QFileInfo::exists(srcTlb)) {
        Env.Message(kNoUpdateFile);
        return TUpdateResult::Continue;
    }

    std::vector<Copy> main;
    if (IsNewerFile(srcProgram, program)) {
        Env.Message(kProgramUpdate);
        main.push_back({srcProgram, ReplacementOf(program)});
    }
    // The type library may be newer alone; main then holds one entry. If both are newer and one
    // cannot be replaced, neither is.
    if (IsNewerFile(srcTlb, tlb))
        main.push_back({srcTlb, ReplacementOf(tlb)});
    // An empty list must not count as replaced, or every start would end with the restart message
    // and a stop.
    const bool replaced = !main.empty() && Replace(main, Env);

    // The library lies in the Help folder of the source but goes beside the program.
    const QString srcProj = from.filePath(QStringLiteral("Help/proj.dll"));
    const QString proj = to.filePath(QStringLiteral("proj.dll"));
    if (IsNewerFile(srcProj, proj)) {
        Env.Message(kLibraryUpdate);
        // The result is not used: Replace has already told the user, and this file alone does not
        // call for a restart.
        Replace({{srcProj, ReplacementOf(proj)}}, Env);
    }

    const QDir help(to.filePath(QStringLiteral("Help")));
    for (const QString &title : HelpTitles()) {
        const QString doc = QStringLiteral("Help/") + title + QStringLiteral(".pdf");
        const QString srcDoc = from.filePath(doc), dstDoc = to.filePath(doc);
        if (IsNewerFile(srcDoc, dstDoc)) {
            // Staging writes beside the target, so the folder has to exist first; it is made only
            // when there is a document to put in it.
            help.mkpath(QStringLiteral("."));
            // One document per call, so a failure does not take back the others. A title without a
            // source file is skipped, since IsNewerFile is false for it.
            Replace({{srcDoc, ReplacementOf(dstDoc)}}, Env);
        }
    }

    if (!replaced)
        return TUpdateResult::Continue;
    Env.Message(kFolderDone);
    return Env.Stop(0);
}
