#pragma once
// Helpers shared by the exchange-file codecs: the logging category, windows-1251 and other code
// pages, whole-file reading with a size limit, and writing several files as one step through
// side files that are renamed only when all of them were written.
#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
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
class TSideFiles
{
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
// Shortest text that reads back to the same double.
void AppendShortestNumber(QByteArray &Out, double Value);
// Number at the start of Text (after blanks); false when none is there. Accepts a leading "+".
bool ParseNumber(QByteArrayView Text, double &Value, qsizetype *Used = nullptr);
