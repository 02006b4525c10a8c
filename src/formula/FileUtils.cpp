/*
 * Keeps a process-wide table of text files addressed by index, while each thread selects its own
 * current entry. A caller makes an entry with NewFile, selects it with SetCurrentFile and then
 * opens it; opening, line input and output, and flushing all act on the selected entry, whereas
 * closing takes an index. Text is stored as windows-1251, and written lines end in CR LF.
 * ReadTextFile and WriteTextFile handle a whole file by name and bypass the table.
 */
#include "formula/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <mutex>
#include <vector>

namespace formula {

namespace {

struct TTextFile
{
    QFile File;
    bool Reading = false;
};

struct TFiles
{
    std::mutex Lock; // guards the table's growth only; a record belongs to the thread using it
    std::vector<std::unique_ptr<TTextFile>> Slots;

    ~TFiles()
    {
        for (auto &slot : Slots)
            if (slot)
                slot->File.close();
    }
};

TFiles &Files()
{
    static TFiles files;
    return files;
}

// -1 means nothing is selected, which is how each thread starts. SetCurrentFile stores any value
// unchecked; Current does the range check at every use.
thread_local int32_t gCurrentFile = -1;

TTextFile *Current()
{
    TFiles &files = Files();
    std::lock_guard<std::mutex> guard(files.Lock);
    if (gCurrentFile < 0 || gCurrentFile >= static_cast<int32_t>(files.Slots.size()))
        return nullptr;
    // The pointer outlives the lock. Growth of the vector moves only the unique_ptrs, so the
    // record stays put until its slot is reset or the table is cleared.
    return files.Slots[gCurrentFile].get();
}

QByteArray Encode(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    // Without this codec in Qt, text falls back to Latin-1, which cannot represent Cyrillic
    // letters.
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString Decode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace

int32_t CurrentFile() { return gCurrentFile; }

void SetCurrentFile(int32_t Index) { gCurrentFile = Index; }

int32_t NewFile()
{
    TFiles &files = Files();
    std::lock_guard<std::mutex> guard(files.Lock);
    // The lowest emptied slot is reused before the table grows: with slots 0 to 2 and 1 closed,
    // the next call returns 1. The new entry is not selected.
    for (size_t i = 0; i < files.Slots.size(); ++i) {
        if (!files.Slots[i]) {
            files.Slots[i] = std::make_unique<TTextFile>();
            return static_cast<int32_t>(i);
        }
    }
    files.Slots.push_back(std::make_unique<TTextFile>());
    return static_cast<int32_t>(files.Slots.size()) - 1;
}

bool ForceFilePath(const QString &FileName)
{
    const QString dir = QFileInfo(FileName).absolutePath();
    return QDir().mkpath(dir);
}

bool OpenFile(const QString &FileName, int32_t Mode)
{
    TTextFile *f = Current();
    if (!f || FileName.isEmpty())
        return false;
    // QFile must be closed before its name can change, so reopening an entry drops its previous
    // file even if the new open fails.
    if (f->File.isOpen())
        f->File.close();
    f->File.setFileName(FileName);
    f->Reading = false;
    switch (Mode) {
    case fmAppendOrCreate:
        if (f->File.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
        // The first open may have failed because the directory is absent, so it is created and the
        // open tried once more.
        ForceFilePath(FileName);
        return f->File.open(QIODevice::WriteOnly | QIODevice::Append);
    case fmAppendOnly:
        // Append mode would create a missing file, hence the check beforehand.
        if (!QFileInfo::exists(FileName))
            return false;
        return f->File.open(QIODevice::WriteOnly | QIODevice::Append);
    case fmRewrite:
        ForceFilePath(FileName);
        return f->File.open(QIODevice::WriteOnly | QIODevice::Truncate);
    case fmRead:
        f->Reading = true;
        return f->File.open(QIODevice::ReadOnly);
    default:
        return false;
    }
}

bool WriteLine(const QString &Text)
{
    TTextFile *f = Current();
    if (!f || !f->File.isOpen() || f->Reading)
        return false;
    QByteArray bytes = Encode(Text);
    bytes.append("\r\n", 2);
    return f->File.write(bytes) == bytes.size();
}

bool ReadLine(QString &Text)
{
    TTextFile *f = Current();
    if (!f || !f->File.isOpen() || !f->Reading || f->File.atEnd())
        return false;
    QByteArray line = f->File.readLine();
    // Strips every trailing CR and LF, so a blank line yields empty text with a true result, while
    // false marks the end of the file.
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    Text = Decode(line);
    return true;
}

bool FlushFile()
{
    TTextFile *f = Current();
    return f && f->File.isOpen() && f->File.flush();
}

bool CloseFileAt(int32_t Index)
{
    TFiles &files = Files();
    std::lock_guard<std::mutex> guard(files.Lock);
    if (Index < 0 || Index >= static_cast<int32_t>(files.Slots.size()) || !files.Slots[Index])
        return false;
    TTextFile *f = files.Slots[Index].get();
    if (f->File.isOpen()) {
        // A failed flush leaves the entry open and its index valid, so the caller can try again.
        if (!f->Reading && !f->File.flush())
            return false;
        f->File.close();
    }
    // The slot is emptied, not erased, so the other indexes keep their meaning.
    files.Slots[Index].reset();
    return true;
}

void CloseAllFiles()
{
    TFiles &files = Files();
    std::lock_guard<std::mutex> guard(files.Lock);
    for (auto &slot : files.Slots)
        if (slot)
            slot->File.close();
    files.Slots.clear();
}

bool IsValidFile(int32_t Index)
{
    TFiles &files = Files();
    std::lock_guard<std::mutex> guard(files.Lock);
    return Index >= 0 && Index < static_cast<int32_t>(files.Slots.size()) && files.Slots[Index];
}

bool ReadTextFile(const QString &FileName, const std::function<void(const QString &Line)> &OnLine)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        OnLine(Decode(line));
    }
    // The loop also ends on a read error, which this tells apart from a normal end; lines already
    // delivered stay delivered.
    return file.error() == QFileDevice::NoError;
}

bool WriteTextFile(const QString &FileName, const QStringList &Lines)
{
    if (FileName.isEmpty())
        return false;
    ForceFilePath(FileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old contents intact.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &line : Lines) {
        QByteArray bytes = Encode(line);
        bytes.append("\r\n", 2);
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

} // namespace formula
