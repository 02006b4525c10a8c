/*
 * Reads dBase tables through shapelib and turns their records into SQL upserts for the address
 * register. TFiasTable checks the header, opens the file and returns fields as trimmed Unicode
 * text. TFiasImport::Run selects the records, builds eight lines of SQL for each and collects them
 * in a Batch, which Flush hands to Send. Address objects go level by level, lowest number first,
 * because a row finds its parent by a query on rows already stored. A read error ends the run,
 * while a refused batch is reported and passed over.
 */
#include "addresses/FiasTable.h"
#include "exchange/ExchangeIO.h"
#include "platform/core/TextError.h"
#include "shell/settings/TextHelpers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <set>
#include <shapefil.h>

namespace {

// shapelib's error texts of the running call (its hooks carry no context; reading is on one thread).
thread_local QByteArray gDbfError;

// The text is copied, since the pointer is only known to be good during the hook's call.
void KeepDbfError(const char *message) { gDbfError = message ? QByteArray(message) : QByteArray(); }

// The header versions of dBase tables (III, IV, 5, FoxPro, Visual FoxPro, with and without memo).
bool KnownVersion(unsigned char v)
{
    static const unsigned char known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
    for (unsigned char k : known)
        if (k == v)
            return true;
    return false;
}

QString BadTableText(const QString &FileName)
{
    return QStringLiteral("Файл «%1» не является таблицей dBase или повреждён.").arg(QDir::toNativeSeparators(FileName));
}

// The cp866 letters above 0x7F: А..п at 0x80, р..я at 0xE0, Ё ё at 0xF0; box drawing and the rest
// have no place in an address and read as '?'.
QChar Cp866High(unsigned char b)
{
    // Expects b of 0x80 or more; FromCp866 handles the lower half itself. The alphabet is split in
    // two runs: 0x80 gives U+0410 (А) and 0xAF gives U+043F (п), then 0xE0 continues with U+0440
    // (р) up to 0xEF for U+044F (я).
    if (b < 0xB0)
        return QChar(char16_t(0x0410 + (b - 0x80)));
    if (b >= 0xE0 && b < 0xF0)
        return QChar(char16_t(0x0440 + (b - 0xE0)));
    if (b == 0xF0)
        return QChar(char16_t(0x0401));
    if (b == 0xF1)
        return QChar(char16_t(0x0451));
    return QLatin1Char('?');
}

} // namespace

struct TFiasTable::Impl
{
    // Null while no table is open; the reading methods test this before they call shapelib.
    DBFHandle h = nullptr;
};

TFiasTable::TFiasTable() : d(std::make_unique<Impl>()) {}

TFiasTable::~TFiasTable() { Close(); }

// May be called repeatedly, as the handle is cleared after closing. Open relies on this when it
// starts and when it rejects a table that shapelib had accepted.
void TFiasTable::Close()
{
    if (d->h)
        DBFClose(d->h);
    d->h = nullptr;
}

bool TFiasTable::Open(const QString &FileName)
{
    Close();
    fError.clear();
    fFileName = FileName;
    // The header is checked before shapelib sees the file: a table's size must hold every record
    // the header counts.
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        fError = QStringLiteral("Не удалось открыть файл «%1».").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    // The fixed part of a dBase header is 32 bytes; a shorter file could not be indexed below.
    const QByteArray head = f.read(32);
    const qint64 size = f.size();
    f.close();
    if (head.size() < 32 || !KnownVersion(static_cast<unsigned char>(head[0]))) {
        fError = BadTableText(FileName);
        return false;
    }
    // Goes through unsigned char so that bytes above 0x7F are not sign-extended, and widens to
    // quint32 so that the shift by 24 stays in unsigned arithmetic.
    const auto u8 = [&head](int i) { return quint32(static_cast<unsigned char>(head[i])); };
    // The numbers are little-endian: bytes 4 to 7 hold the record count, 8 and 9 the header
    // length, 10 and 11 the record length.
    const quint32 records = u8(4) | (u8(5) << 8) | (u8(6) << 16) | (u8(7) << 24);
    const quint32 headerLength = u8(8) | (u8(9) << 8);
    const quint32 recordLength = u8(10) | (u8(11) << 8);
    // A header needs its 32 bytes and at least a terminator, hence 33. The product is computed in
    // 64 bits because count times length can exceed 32. For example, a header of 321 bytes with
    // 1000 records of 200 needs a file of at least 200321 bytes; extra bytes at the end are
    // accepted.
    if (headerLength < 33 || recordLength < 1 || qint64(headerLength) + qint64(records) * recordLength > size) {
        fError = BadTableText(FileName);
        return false;
    }
    // Starts from shapelib's default hooks and replaces only the error hook, so its messages reach
    // the log through gDbfError.
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = KeepDbfError;
    gDbfError.clear();
    d->h = DBFOpenLL(QFile::encodeName(FileName).constData(), "rb", &hooks);
    if (!d->h) {
        qCWarning(lcExchange) << "DBFOpenLL failed:" << FileName << gDbfError;
        fError = BadTableText(FileName);
        return false;
    }
    // The record length must be the fields' widths and the deletion mark.
    int width = 1;
    for (int i = 0; i < DBFGetFieldCount(d->h); ++i) {
        int w = 0, dec = 0;
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(d->h, i, name, &w, &dec);
        width += w;
    }
    if (width != d->h->nRecordLength) {
        Close();
        fError = BadTableText(FileName);
        return false;
    }
    const int ldid = d->h->iLanguageDriver;
    // These two language driver values select cp1251 in Read; any other value, including none, is
    // read as cp866.
    fAnsi = ldid == 0xC9 || ldid == 0x57;
    return true;
}

// On a closed table this and the next two methods answer 0, -1 and false and don't touch the
// handle.
int TFiasTable::RecordCount() const { return d->h ? DBFGetRecordCount(d->h) : 0; }

int TFiasTable::FieldIndex(const char *Name) const { return d->h ? DBFGetFieldIndex(d->h, Name) : -1; }

bool TFiasTable::IsDeleted(int Record) const { return d->h && DBFIsRecordDeleted(d->h, Record); }

QString TFiasTable::FromCp866(const char *Bytes, qsizetype Size)
{
    // One byte becomes exactly one character, so the string gets its final size at once and the
    // loop fills every position.
    QString out(Size, Qt::Uninitialized);
    QChar *p = out.data();
    for (qsizetype i = 0; i < Size; ++i) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        *p++ = b < 0x80 ? QChar(char16_t(b)) : Cp866High(b);
    }
    return out;
}

// Record counts from 0, but the error text names it from 1. False means a failed read with fError
// set; an empty field is a success with an empty Value.
bool TFiasTable::Read(int Record, int Field, QString &Value)
{
    Value.clear();
    // An absent field reads as empty text. Run depends on this when the table has no REGIONCODE
    // and no region was asked for.
    if (Field < 0)
        return true;
    gDbfError.clear();
    // The returned pointer belongs to shapelib and lasts only until a later read, so it is
    // converted right away.
    const char *s = d->h ? DBFReadStringAttribute(d->h, Record, Field) : nullptr;
    if (!s) {
        qCWarning(lcExchange) << "DBF read failed:" << fFileName << Record << gDbfError;
        fError = QStringLiteral("Не удалось прочитать запись %1 файла «%2».").arg(Record + 1).arg(QDir::toNativeSeparators(fFileName));
        return false;
    }
    const qsizetype n = qsizetype(qstrlen(s));
    Value = (fAnsi ? FromCp1251(QByteArrayView(s, n)) : FromCp866(s, n)).trimmed();
    return true;
}

// --- Import -------------------------------------------------------------------------------------

struct TFiasImport::Batch
{
    QStringList lines;
    QVector<int> records;   // 1-based record numbers of the lines
};

namespace {

// The eight lines of an upsert by identifier: Table's row with Id (a quoted text) is inserted
// with InsertColumns/InsertValues unless it exists, else updated with Assignments. The parent is
// the address element whose identifier is ParentId.
QStringList UpsertLines(const QString &Table, const QString &Id, const QString &ParentId, const QString &InsertColumns,
                        const QString &InsertValues, const QString &Assignments)
{
    // The texts are joined in as they come, so Id and ParentId must already be quoted. The parent
    // is the first inserted value, so InsertColumns has to begin with ParentId, and Assignments
    // has to begin with a comma. If no such parent is stored yet, the subquery yields NULL, which
    // is why parents must be sent before their children.
    const QString parent = QStringLiteral("(SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id=") + ParentId + QLatin1Char(')');
    return {
        QStringLiteral("IF (SELECT COUNT(*) FROM ") + Table + QStringLiteral(" WHERE FIAS_Id=") + Id + QStringLiteral(")=0"),
        QStringLiteral("BEGIN"),
        QStringLiteral("INSERT ") + Table + QStringLiteral(" (") + InsertColumns + QStringLiteral(") VALUES(") + parent + QLatin1Char(',')
            + InsertValues + QLatin1Char(')'),
        QStringLiteral("END ELSE"),
        QStringLiteral("BEGIN"),
        QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET ParentId=") + parent + Assignments,
        QStringLiteral("WHERE FIAS_Id=") + Id,
        QStringLiteral("END"),
    };
}

} // namespace

QStringList TFiasImport::AddrObjLines(const QString &AoGuid, const QString &ParentGuid, int Level, const QString &FormalName,
                                      const QString &ShortName)
{
    // FormalName fills both Caption and ShortCap, while ShortName becomes TypeCaption. Level 7,
    // "Ленина" and "ул" thus give the values 7, Ленина, Ленина, ул and then the identifier, in the
    // order of the column list after ParentId.
    const QString id = QuoteSQLText(AoGuid), name = QuoteSQLText(FormalName), type = QuoteSQLText(ShortName), level = QString::number(Level);
    return UpsertLines(QStringLiteral("AddrObjs"), id, QuoteSQLText(ParentGuid), QStringLiteral("ParentId,Level,Caption,ShortCap,TypeCaption,FIAS_ID"),
                       level + QLatin1Char(',') + name + QLatin1Char(',') + name + QLatin1Char(',') + type + QLatin1Char(',') + id,
                       QStringLiteral(",Level=") + level + QStringLiteral(",Caption=") + name + QStringLiteral(",ShortCap=") + name
                           + QStringLiteral(",TypeCaption=") + type);
}

QStringList TFiasImport::HouseLines(const QString &AoGuid, const QString &HouseGuid, const QString &HouseNum, const QString &BuildNum,
                                    const QString &StrucNum, const QString &PostalCode)
{
    // AoGuid identifies the address element the house stands on and is used only to find the
    // parent; the row itself is matched by HouseGuid. Values and columns must keep the same order.
    const QString id = QuoteSQLText(HouseGuid), num = QuoteSQLText(HouseNum), block = QuoteSQLText(BuildNum), struc = QuoteSQLText(StrucNum),
                  code = QuoteSQLText(PostalCode);
    return UpsertLines(QStringLiteral("Houses"), id, QuoteSQLText(AoGuid), QStringLiteral("ParentId,FIAS_Id,Number,Block,Structure,PostalCode"),
                       id + QLatin1Char(',') + num + QLatin1Char(',') + block + QLatin1Char(',') + struc + QLatin1Char(',') + code,
                       QStringLiteral(",Number=") + num + QStringLiteral(",Block=") + block + QStringLiteral(",Structure=") + struc
                           + QStringLiteral(",PostalCode=") + code);
}

void TFiasImport::Flush(Batch &B)
{
    // Lets Run call this once more at its end even if the last record has just been flushed.
    if (B.lines.isEmpty())
        return;
    const QString text = B.lines.join(QStringLiteral("\r\n"));
    try {
        Send(text);
        ++BatchesSent;
        RecordsSent += int(B.records.size());
    } catch (const std::exception &e) {
        const auto *text = dynamic_cast<const ETextError *>(&e);
        ++BatchesRefused;
        QStringList numbers;
        for (int r : B.records)
            numbers << QString::number(r);
        if (Report)
            Report(QStringLiteral("Записи %1 не импортированы: %2").arg(numbers.join(QStringLiteral(", ")),
                                                                                      text ? text->Text() : QStringLiteral("ошибка сервера")));
    }
    // Cleared after a refusal too, so the refused lines are not sent again with the next batch.
    B.lines.clear();
    B.records.clear();
}

bool TFiasImport::RegionCodes(const QString &FileName, QStringList &Codes, QString &Error)
{
    Codes.clear();
    TFiasTable t;
    if (!t.Open(FileName)) {
        Error = t.ErrorText();
        return false;
    }
    const int live = t.FieldIndex("LIVESTATUS"), region = t.FieldIndex("REGIONCODE");
    if (live < 0 || region < 0) {
        Error = QStringLiteral("В таблице «%1» нет полей LIVESTATUS и REGIONCODE таблицы адресных объектов.")
                    .arg(QFileInfo(FileName).fileName());
        return false;
    }
    // Codes keep the order of their first appearance: living records with 77, 50, 77 give 77, 50.
    // The set only makes the duplicate test quick.
    QSet<QString> seen;
    QString status, code;
    for (int r = 0; r < t.RecordCount(); ++r) {
        if (t.IsDeleted(r))
            continue;
        if (!t.Read(r, live, status) || !t.Read(r, region, code)) {
            Error = t.ErrorText();
            return false;
        }
        if (status == QLatin1String("1") && !seen.contains(code)) {
            seen.insert(code);
            Codes << code;
        }
    }
    return true;
}

bool TFiasImport::Run(const QString &FileName, Kind What, const QString &Region, QString &Error)
{
    RecordsSent = BatchesSent = BatchesRefused = RecordsSkipped = 0;
    TFiasTable t;
    if (!t.Open(FileName)) {
        Error = t.ErrorText();
        return false;
    }
    const bool objects = What == Kind::AddrObjs;
    // The position in this list is the index into f and v below. Position 5 is LIVESTATUS for
    // objects but POSTALCODE for houses, and a record's own identifier is at 0 for objects and at
    // 1 for houses.
    const char *const needed[] = {"AOGUID", objects ? "PARENTGUID" : "HOUSEGUID", objects ? "AOLEVEL" : "HOUSENUM",
                                  objects ? "FORMALNAME" : "BUILDNUM", objects ? "SHORTNAME" : "STRUCNUM",
                                  objects ? "LIVESTATUS" : "POSTALCODE"};
    int f[6];
    for (int i = 0; i < 6; ++i) {
        f[i] = t.FieldIndex(needed[i]);
        if (f[i] < 0) {
            Error = QStringLiteral("В таблице «%1» нет поля %2.").arg(QFileInfo(FileName).fileName(), QLatin1String(needed[i]));
            return false;
        }
    }
    // A missing REGIONCODE matters only when a region was asked for; otherwise the index stays -1
    // and the field reads as empty.
    const int regionField = objects ? t.FieldIndex("REGIONCODE") : -1;
    if (objects && !Region.isEmpty() && regionField < 0) {
        Error = QStringLiteral("В таблице «%1» нет поля REGIONCODE.").arg(QFileInfo(FileName).fileName());
        return false;
    }
    const int n = t.RecordCount();
    QString v[6], region;
    auto skip = [this](int record, const QString &why) {
        ++RecordsSkipped;
        if (Report)
            Report(QStringLiteral("Запись %1 пропущена: %2").arg(record + 1).arg(why));
    };
    // Whether a record of the address objects is to be imported: living, of the region, with a
    // whole level (read into level).
    auto wanted = [&](int r, int &level, bool report) -> int {
        if (t.IsDeleted(r))
            return 0;
        if (!t.Read(r, f[5], v[5]) || !t.Read(r, regionField, region) || !t.Read(r, f[2], v[2]))
            return -1;
        if (v[5] != QLatin1String("1") || (!Region.isEmpty() && region != Region))
            return 0;
        bool ok = false;
        level = v[2].toInt(&ok);
        if (!ok || level < 0) {
            if (report)
                skip(r, QStringLiteral("уровень AOLEVEL «%1» не является целым числом").arg(v[2]));
            return 0;
        }
        return 1;
    };
    // The levels present, and how many records there are to do.
    std::set<int> levels;
    int total = 0;
    if (objects) {
        for (int r = 0; r < n; ++r) {
            int level = 0;
            // Reports are made in this first scan only; the passes below call with false, or the
            // same bad record would be counted once per level.
            const int w = wanted(r, level, true);
            if (w < 0) {
                Error = t.ErrorText();
                return false;
            }
            if (w > 0) {
                levels.insert(level);
                ++total;
            }
        }
    } else {
        // Houses need no order among themselves, so a single pass under the dummy level 0 is
        // enough. The total is the table's full record count, deleted records included.
        total = n;
        levels.insert(0);
    }
    Batch b;
    int done = 0;
    // The set iterates in ascending order: with levels 1, 4 and 7 the table is read three more
    // times, and regions are queued before cities and cities before streets. Reading again for
    // each level avoids holding the records in memory.
    for (const int pass : levels) {
        for (int r = 0; r < n; ++r) {
            if (objects) {
                int level = 0;
                const int w = wanted(r, level, false);
                if (w < 0) {
                    Error = t.ErrorText();
                    return false;
                }
                if (w == 0 || level != pass)
                    continue;
            } else if (t.IsDeleted(r)) {
                continue;
            }
            // Covers the first five fields for both kinds. The sixth is read separately for
            // houses, as wanted has already read it for objects.
            for (int i = 0; i < 5; ++i)
                if (!t.Read(r, f[i], v[i])) {
                    Error = t.ErrorText();
                    return false;
                }
            if (!objects && !t.Read(r, f[5], v[5])) {
                Error = t.ErrorText();
                return false;
            }
            // Counted before the identifier is tested, so skipped records move the progress too.
            ++done;
            const QString &own = objects ? v[0] : v[1];
            // The identifier is the key of the upsert; records without one would all match the
            // same row.
            if (own.isEmpty()) {
                skip(r, objects ? QStringLiteral("пустой идентификатор AOGUID") : QStringLiteral("пустой идентификатор HOUSEGUID"));
            } else {
                b.lines += objects ? AddrObjLines(v[0], v[1], pass, v[3], v[4]) : HouseLines(v[0], v[1], v[2], v[3], v[4], v[5]);
                b.records << r + 1;
                // Tested after a whole record was added, so the eight lines of an upsert are never
                // split between two batches.
                if (b.lines.size() > kBatchLines)
                    Flush(b);
            }
            if (Progress)
                Progress(done, total);
        }
    }
    // Sends what remains below the limit. The result is true even if batches were refused or
    // records skipped; the counters tell the caller about those.
    Flush(b);
    return true;
}
