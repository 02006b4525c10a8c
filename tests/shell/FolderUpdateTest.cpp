/*
 * Checks the update from a shared folder by running DoFolderUpdate on real files. The fixture puts
 * a program folder and a share into one temporary directory with equal file times, so a plain run
 * has nothing to do. A test then makes a file newer, missing or impossible to copy, calls Run and
 * looks at the result, the Recorder's messages and stops, and the files. Stop is expected after
 * the program or type library was replaced, and Continue when nothing was due, only help files or
 * proj.dll were copied, or the update failed. The last tests check the file naming and swapping
 * helpers without the fixture.
 */
#include "shell/HelpTitles.h"
#include "shell/update/FolderUpdate.h"
#include "platform/core/IniFile.h"
#include "UpdateTestKit.h"

using namespace updatekit;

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

class FolderUpdate : public ::testing::Test
{
protected:
    // Some tests call this again between cases. It rewrites the four basic files and the settings
    // but deletes nothing, so .old and .new files of an earlier case would stay.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prog = dir.filePath("prog");
        upd = dir.filePath("share/upd");
        WriteFile(Prog("velmor" + ProgramSuffix()), "old program", kT0);
        QFile::setPermissions(Prog("velmor" + ProgramSuffix()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile(Prog("VLserverN.tlb"), "old tlb", kT0);
        WriteFile(Upd("velmor" + ProgramSuffix()), "new program", kT0);
        WriteFile(Upd("VLserverN.tlb"), "new tlb", kT0);
        // DoUpdate is left out on purpose of no test here: updates run with this text, so a
        // missing key means that updating is on.
        SetIni("[Update]\nUpdatePath=" + upd.toUtf8() + "/\nUpdateName=velmor\n");
    }

    QString Prog(const QString &name) const { return prog + '/' + name; }
    QString Upd(const QString &name) const { return upd + '/' + name; }
    QString Program() const { return Prog("velmor" + ProgramSuffix()); }
    void SetIni(const QByteArray &text)
    {
        QFile f(dir.filePath("VLclient.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Starts with a fresh Recorder, so messages and stops of an earlier run in the same test are
    // not counted again.
    TUpdateResult Run()
    {
        rec = Recorder();
        return Run(rec);
    }
    // For tests that prepare the Recorder first, for example with renames to refuse, which the
    // overload without arguments would discard.
    TUpdateResult Run(Recorder &r)
    {
        return DoFolderUpdate(TIniFile(dir.filePath("VLclient.ini")), r.Env(Program()));
    }

    QTemporaryDir dir;
    QString prog, upd;
    Recorder rec;
};
}

TEST_F(FolderUpdate, SettingsThatTurnItOffDoNothing)
{
    // The newer program makes an update due, so a quiet run can only be the work of the settings.
    WriteFile(Upd("velmor" + ProgramSuffix()), "new program", kT0.addSecs(60));
    const QByteArray path = upd.toUtf8() + "/";
    // Updating is off with DoUpdate=0, or when the path or the name is empty or absent. An absent
    // DoUpdate alone does not turn it off.
    const QByteArray inis[] = {
        "",
        "[Update]\n",
        "[Update]\nDoUpdate=0\nUpdatePath=" + path + "\nUpdateName=velmor\n",
        "[Update]\nUpdatePath=\nUpdateName=velmor\n",
        "[Update]\nUpdatePath=" + path + "\n",
    };
    for (const QByteArray &ini : inis) {
        SetIni(ini);
        EXPECT_EQ(Run(), TUpdateResult::Continue) << ini.constData();
        EXPECT_TRUE(rec.messages.isEmpty()) << ini.constData();
        EXPECT_TRUE(rec.stops.isEmpty());
    }
    EXPECT_EQ(ReadFile(Program()), "old program");
}

TEST_F(FolderUpdate, MissingFilesStopTheUpdateWithAMessage)
{
    // A type library missing from the share stops the update although the program there is newer.
    // One missing locally is no error; it is simply copied, as a later test shows.
    struct Case { QString remove, message; } cases[] = {
        {Upd("velmor" + ProgramSuffix()), kNoUpdateFile},
        {Program(), kNoExistingFile},
        {Upd("VLserverN.tlb"), kNoUpdateFile},
    };
    for (const Case &c : cases) {
        // Brings back the file removed by the case before. It also resets the share's program to
        // kT0, so the newer time has to be set again after it.
        SetUp();
        WriteFile(Upd("velmor" + ProgramSuffix()), "new program", kT0.addSecs(60));
        ASSERT_TRUE(QFile::remove(c.remove));
        EXPECT_EQ(Run(), TUpdateResult::Continue) << c.remove.toStdString();
        EXPECT_EQ(rec.messages, QStringList{c.message}) << c.remove.toStdString();
        EXPECT_TRUE(rec.stops.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Prog("velmor.old"))) << "nothing was replaced";
    }
}

TEST_F(FolderUpdate, NewerProgramReplacesAndStopsTheProcess)
{
    const QDateTime v2 = kT0.addSecs(3600);
    WriteFile(Upd("velmor" + ProgramSuffix()), "new program", v2);
    // The source is not executable, so the execute permission checked below can only come from the
    // program that was replaced.
    QFile::setPermissions(Upd("velmor" + ProgramSuffix()), QFile::ReadOwner | QFile::WriteOwner);

    EXPECT_EQ(Run(), TUpdateResult::Stop);
    EXPECT_EQ(rec.messages, (QStringList{kProgramUpdate, kFolderDone}));
    EXPECT_EQ(rec.stops, QList<int>{0});
    EXPECT_EQ(ReadFile(Program()), "new program");
    EXPECT_EQ(ReadFile(Prog("velmor.old")), "old program");
    EXPECT_TRUE(QFileInfo(Program()).isExecutable()) << "the program keeps its permissions";
    // If the copy got the current time instead, the comparison with the share on the next run
    // would no longer be between equal times.
    EXPECT_EQ(Stamp(Program()), v2.toSecsSinceEpoch()) << "the copy keeps the source's time";
    EXPECT_FALSE(QFileInfo::exists(Prog("velmor.new")));
    EXPECT_EQ(ReadFile(Prog("VLserverN.tlb")), "old tlb") << "the type library was not newer";
    EXPECT_FALSE(QFileInfo::exists(Prog("VLserverN.old")));

    // Now equal: nothing happens.
    EXPECT_EQ(Run(), TUpdateResult::Continue);
    EXPECT_TRUE(rec.messages.isEmpty());

    // A later version replaces again although an old copy is there.
    WriteFile(Upd("velmor" + ProgramSuffix()), "third program", v2.addSecs(60));
    EXPECT_EQ(Run(), TUpdateResult::Stop);
    EXPECT_EQ(ReadFile(Program()), "third program");
    EXPECT_EQ(ReadFile(Prog("velmor.old")), "new program");
}

TEST_F(FolderUpdate, EqualOrOlderFilesAreLeftAlone)
{
    // Contents differ but the times are equal or an hour older, so a difference in content alone
    // must not cause a copy.
    for (int offset : {0, -3600}) {
        WriteFile(Upd("velmor" + ProgramSuffix()), "different program", kT0.addSecs(offset));
        WriteFile(Upd("VLserverN.tlb"), "different tlb", kT0.addSecs(offset));
        EXPECT_EQ(Run(), TUpdateResult::Continue);
        EXPECT_TRUE(rec.messages.isEmpty()) << offset;
        EXPECT_EQ(ReadFile(Program()), "old program");
        EXPECT_EQ(ReadFile(Prog("VLserverN.tlb")), "old tlb");
    }
}

TEST_F(FolderUpdate, MissingTypeLibraryIsCopiedAndStopsTheProcess)
{
    // The share's library has time kT0 and is not newer than anything, so its absence here is
    // enough to have it copied. The program stays, and no announcement is shown before the final
    // message.
    QFile::remove(Prog("VLserverN.tlb"));
    EXPECT_EQ(Run(), TUpdateResult::Stop);
    EXPECT_EQ(rec.messages, QStringList{kFolderDone});
    EXPECT_EQ(rec.stops, QList<int>{0});
    EXPECT_EQ(ReadFile(Prog("VLserverN.tlb")), "new tlb");
    EXPECT_EQ(ReadFile(Program()), "old program");
}

TEST_F(FolderUpdate, HelpDocumentsAndProjectionLibraryDoNotStopTheProcess)
{
    // The three documents stand for newer, missing and equally old files, in this order. The first
    // two are copied and the third is left alone.
    const QString t0 = HelpTitles().at(0), t5 = HelpTitles().at(5), t7 = HelpTitles().at(7);
    WriteFile(Upd("Help/" + t0 + ".pdf"), "new doc 0", kT0.addSecs(10));
    WriteFile(Prog("Help/" + t0 + ".pdf"), "old doc 0", kT0);
    WriteFile(Upd("Help/" + t5 + ".pdf"), "new doc 5", kT0);     // missing locally
    WriteFile(Upd("Help/" + t7 + ".pdf"), "same doc 7", kT0);    // not newer
    WriteFile(Prog("Help/" + t7 + ".pdf"), "old doc 7", kT0);
    // The share keeps this file under Help, but it is installed next to the program.
    WriteFile(Upd("Help/proj.dll"), "proj", kT0);

    EXPECT_EQ(Run(), TUpdateResult::Continue);
    // The message belongs to proj.dll. The last run of this test copies documents alone and shows
    // none.
    EXPECT_EQ(rec.messages, QStringList{kLibraryUpdate});
    EXPECT_TRUE(rec.stops.isEmpty());
    EXPECT_EQ(ReadFile(Prog("Help/" + t0 + ".pdf")), "new doc 0");
    EXPECT_EQ(ReadFile(Prog("Help/" + t0 + ".old")), "old doc 0");
    EXPECT_EQ(ReadFile(Prog("Help/" + t5 + ".pdf")), "new doc 5");
    EXPECT_EQ(ReadFile(Prog("Help/" + t7 + ".pdf")), "old doc 7");
    EXPECT_EQ(ReadFile(Prog("proj.dll")), "proj");

    EXPECT_EQ(Run(), TUpdateResult::Continue);
    EXPECT_TRUE(rec.messages.isEmpty()) << "everything is current now";

    // A missing local help folder is made again.
    ASSERT_TRUE(QDir(Prog("Help")).removeRecursively());
    EXPECT_EQ(Run(), TUpdateResult::Continue);
    EXPECT_TRUE(rec.messages.isEmpty());
    // With the folder gone this document counts as missing, so it is copied now although its time
    // never was newer.
    EXPECT_EQ(ReadFile(Prog("Help/" + t7 + ".pdf")), "same doc 7");
}

TEST_F(FolderUpdate, FailedCopyLeavesTheOldFilesAndIsReported)
{
    WriteFile(Upd("velmor" + ProgramSuffix()), "new program", kT0.addSecs(60));
    // A type library that cannot be copied (a folder under its name).
    QFile::remove(Upd("VLserverN.tlb"));
    ASSERT_TRUE(QDir().mkpath(Upd("VLserverN.tlb")));
    // A missing local library has to be copied, which forces the update to run into the folder of
    // that name.
    QFile::remove(Prog("VLserverN.tlb"));

    // Nothing was replaced, so the running program still fits its files and may continue.
    EXPECT_EQ(Run(), TUpdateResult::Continue);
    ASSERT_EQ(rec.messages.size(), 2);
    EXPECT_EQ(rec.messages[0], kProgramUpdate);
    EXPECT_TRUE(rec.messages[1].startsWith(QStringLiteral("Не удалось произвести обновление!"))) << rec.messages[1].toStdString();
    EXPECT_TRUE(rec.messages[1].contains(QStringLiteral("VLserverN.tlb")));
    EXPECT_TRUE(rec.stops.isEmpty());
    EXPECT_EQ(ReadFile(Program()), "old program") << "the program is not replaced without its type library";
    // Neither a prepared copy nor a moved original may remain after the failure.
    EXPECT_FALSE(QFileInfo::exists(Prog("velmor.new")));
    EXPECT_FALSE(QFileInfo::exists(Prog("velmor.old")));
}

TEST_F(FolderUpdate, FailedReplacementPutsTheOldFilesBack)
{
    WriteFile(Upd("velmor" + ProgramSuffix()), "new program", kT0.addSecs(60));
    WriteFile(Upd("VLserverN.tlb"), "new tlb", kT0.addSecs(60));
    const QString exe = "velmor" + ProgramSuffix();
    // Each pair is the source and target of one refused rename. In the second case the program has
    // already been swapped when the library fails, so the program must be moved back as well.
    struct Case { QPair<QString, QString> refused; } cases[] = {
        {{"velmor.new", exe}},                    // the program itself
        {{"VLserverN.new", "VLserverN.tlb"}},     // the type library after the program
        {{exe, "velmor.old"}},                    // moving the program aside
    };
    for (const Case &c : cases) {
        // SetUp dates the share's files kT0 again, so both are made newer once more below.
        // Otherwise no rename would be tried.
        SetUp();
        WriteFile(Upd(exe), "new program", kT0.addSecs(60));
        WriteFile(Upd("VLserverN.tlb"), "new tlb", kT0.addSecs(60));
        Recorder r;
        r.failRenames << c.refused;
        EXPECT_EQ(Run(r), TUpdateResult::Continue);
        ASSERT_EQ(r.messages.size(), 2) << c.refused.first.toStdString();
        EXPECT_TRUE(r.messages[1].contains(c.refused.first)) << r.messages[1].toStdString();
        EXPECT_TRUE(r.stops.isEmpty());
        EXPECT_EQ(ReadFile(Program()), "old program");
        EXPECT_EQ(ReadFile(Prog("VLserverN.tlb")), "old tlb");
        EXPECT_TRUE(QFileInfo(Program()).isExecutable());
        // The prepared copies are removed here, while the FTP update keeps its download after a
        // failed replacement.
        EXPECT_FALSE(QFileInfo::exists(Prog("velmor.new")));
        EXPECT_FALSE(QFileInfo::exists(Prog("VLserverN.new")));
    }
}

TEST(UpdateFiles, SiblingNames)
{
    // The extension is what follows the last dot of the file name, and it is replaced. A dot in a
    // folder name does not count, and the leading dot of ".hidden" starts no extension, so there
    // the new one is appended. Paths with backslashes keep them.
    struct Case { const char *path, *ext, *expected; } cases[] = {
        {"/opt/velmor/velmor.exe", "new", "/opt/velmor/velmor.new"},
        {"/opt/velmor/VLserverN.tlb", "old", "/opt/velmor/VLserverN.old"},
        {"/opt/velmor/velmor", "new", "/opt/velmor/velmor.new"},
        {"/opt/vel.mor/velmor", "old", "/opt/vel.mor/velmor.old"},
        {"/opt/velmor/.hidden", "new", "/opt/velmor/.hidden.new"},
        {"C:\\Вельмор\\Help\\Диспетчер.pdf", "old", "C:\\Вельмор\\Help\\Диспетчер.old"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SiblingName(QString::fromUtf8(c.path), QString::fromLatin1(c.ext)), QString::fromUtf8(c.expected));
}

TEST(UpdateFiles, SwapWithoutNewFileTouchesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("velmor");
    WriteFile(target, "old", kT0);
    // No velmor.new exists, so the swap must report an error before it moves the target aside.
    // Otherwise the program would be left without its file.
    const QString error = SwapInFiles({ReplacementOf(target)});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("velmor.old")));
}
