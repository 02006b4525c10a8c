#pragma once
// Helpers shared by the exchange-file codecs: the logging category, windows-1251 and other code
// pages, whole-file reading with a size limit, and writing several files as one step through
// side files that are renamed only when all of them were written.
#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcExchange)

// Text in windows-1251; characters that the code page lacks become "?".
QByteArray ToCp1251(QStringView Text);
void AppendCp1251(QByteArray &Out, QStringView Text);
QString FromCp1251(QByteArrayView Bytes);

// Decodes bytes of a named code page ("windows-1251", "UTF-8", "IBM866", ...); an unknown name
// decodes as windows-1251.
class TTextDecoder
{
public:
    explicit TTextDecoder(const QByteArray &CodePage = QByteArray());
    QString Decode(QByteArrayView Bytes) const;
    QByteArray CodePage() const { return fCodePage; }

private:
    QByteArray fCodePage; // normalised name
    bool fCp1251 = true;
};

// Whole content of a file; false with a Russian Error when it is missing, unreadable or larger
// than MaxBytes.
bool ReadWholeFile(const QString &FileName, QByteArray &Data, QString &Error, qint64 MaxBytes = qint64(2) << 30);

// Files written together: each Add writes a side file beside its target; Commit renames every
// side file onto its target. Side files left uncommitted are removed on destruction, so a failed
// export leaves the earlier files of the same names untouched.
class TSideFileStream;

class TSideFiles
{
    friend class TSideFileStream;

public:
    TSideFiles() = default;
    ~TSideFiles();
    TSideFiles(const TSideFiles &) = delete;
    TSideFiles &operator=(const TSideFiles &) = delete;

    // False with a Russian ErrorText when the side file cannot be written.
    bool Add(const QString &Target, QByteArrayView Data);
    // A side file name for Target that the caller writes itself; Commit renames it like the
    // others and an uncommitted one is removed.
    QString Reserve(const QString &Target);
    // False with ErrorText when a target cannot be replaced; the earlier files are then back in
    // place.
    bool Commit();
    QString ErrorText() const { return fError; }

private:
    struct TEntry
    {
        QString Target;
        QString Side;
    };
    std::vector<TEntry> fFiles;
    QString fError;
};

// A side file of a set written through one buffer: a writer appends to Buffer() and calls Spill
// after each record; the buffer goes to the file in large writes once it holds a chunk, and the
// rest at Finish. A failure leaves the set's ErrorText (in Russian) and is kept.
class TSideFileStream
{
public:
    TSideFileStream(TSideFiles &Files, const QString &Target);
    ~TSideFileStream();
    TSideFileStream(const TSideFileStream &) = delete;
    TSideFileStream &operator=(const TSideFileStream &) = delete;

    bool Ok() const { return fOk; }
    QByteArray &Buffer() { return fBuffer; }
    // Room for a chunk and a record beyond it.
    void ReserveChunk() { fBuffer.reserve(kChunk + kChunk / 4); }
    // False once a write failed.
    bool Spill() { return fBuffer.size() < kChunk ? fOk : WriteOut(); }
    // Writes the rest and closes the file; false when any write failed.
    bool Finish();

private:
    static constexpr qsizetype kChunk = qsizetype(1) << 20;
    bool WriteOut();
    // Text with "%1" for the target's name.
    void Fail(const QString &Text);

    TSideFiles &fFiles;
    QString fTarget;
    std::unique_ptr<class QFile> fFile;
    QByteArray fBuffer;
    bool fOk = true;
};

// The path without its extension: the text after the last "." of the file name (folders
// untouched); a name without a point is returned unchanged.
QString PathWithoutExtension(const QString &FileName);

// The path of a file named Name (a caption, say) inside Folder: separators, control characters
// and the characters no file system takes become "_", leading and trailing points and spaces are
// dropped, so the file never lands outside Folder; an empty result becomes "_".
QString FileInFolder(const QString &Folder, const QString &Name);

// Number text for exchange files: up to Precision significant digits, point as the separator,
// no thousands separator (1.5, -0.25, 1e+20). Non-finite values are written as 0.
void AppendNumber(QByteArray &Out, double Value, int Precision = 15);
// The same with 15 digits into Out, which has room for 32 characters; the end of the text.
char *WriteNumber(char *Out, double Value);
// Shortest text that reads back to the same double.
void AppendShortestNumber(QByteArray &Out, double Value);
// Number at the start of Text (after blanks); false when none is there. Accepts a leading "+".
bool ParseNumber(QByteArrayView Text, double &Value, qsizetype *Used = nullptr);
