#pragma once
// The dBase tables of the national address database, read through shapelib's DBF functions
// straight from the file, one record at a time (never the whole table in memory). Texts are
// decoded by the table's language-driver byte: windows-1251 for the ANSI Cyrillic marks (0xC9,
// 0x57), cp866 otherwise (0x26, 0x65, or nothing said). The import (TFiasImport) turns the records
// into the register's upsert batches.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TFiasTable
{
public:
    TFiasTable();
    ~TFiasTable();
    TFiasTable(const TFiasTable &) = delete;
    TFiasTable &operator=(const TFiasTable &) = delete;

    // Opens a table; false with ErrorText() for a missing, damaged or non-dBase file.
    bool Open(const QString &FileName);
    void Close();
    const QString &ErrorText() const { return fError; }

    int RecordCount() const;
    // The index of a field by its name (any case); -1 when the table has none.
    int FieldIndex(const char *Name) const;
    // The text of a field of a record (0-based), blanks trimmed; false with ErrorText() when the
    // record cannot be read. A field index of -1 reads as the empty text.
    bool Read(int Record, int Field, QString &Value);
    // True for a record marked deleted.
    bool IsDeleted(int Record) const;
    // Whether the texts are read as windows-1251 (else cp866).
    bool IsAnsi() const { return fAnsi; }

    // The cp866 text of bytes (the DOS Cyrillic code page).
    static QString FromCp866(const char *Bytes, qsizetype Size);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString fError;
    QString fFileName;
    bool fAnsi = false;
};

// The import of one table into the register through batches of upserts.
class TFiasImport
{
public:
    enum class Kind { AddrObjs, Houses };

    // Sends one batch text (ClientQuery); raises on the server's refusal.
    std::function<void(const QString &Batch)> Send;
    // Progress: records done of all to do; called after each record.
    std::function<void(int Done, int Total)> Progress;
    // A line for the user: a skipped record, a refused batch.
    std::function<void(const QString &Text)> Report;

    // Lines per record and the size at which a batch is sent (more than 99 lines: 13 records).
    static constexpr int kLinesPerRecord = 8;
    static constexpr int kBatchLines = 99;

    // The region codes of the living rows of an address-object table, in file order, no repeats;
    // false with Error for a table that cannot be read.
    static bool RegionCodes(const QString &FileName, QStringList &Codes, QString &Error);

    // Imports a table: address objects (living rows, of Region when not empty, in ascending level
    // order, records of one level in file order) or houses (every row). False with Error when
    // the file cannot be read; what was sent before stays.
    bool Run(const QString &FileName, Kind What, const QString &Region, QString &Error);

    // The statement lines of one record (the texts quoted for the server).
    static QStringList AddrObjLines(const QString &AoGuid, const QString &ParentGuid, int Level, const QString &FormalName,
                                    const QString &ShortName);
    static QStringList HouseLines(const QString &AoGuid, const QString &HouseGuid, const QString &HouseNum, const QString &BuildNum,
                                  const QString &StrucNum, const QString &PostalCode);

    // What the last run did.
    int RecordsSent = 0;
    int BatchesSent = 0;
    int BatchesRefused = 0;
    int RecordsSkipped = 0;

private:
    struct Batch;
    void Flush(Batch &B);
};
