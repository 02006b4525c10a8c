/*
 * Wraps one SQLite connection, with its statements, transactions, time limits and error texts. A
 * query takes a kept statement of the same text or prepares one, binds, steps through the rows and
 * gives the statement back when destroyed, so repeated texts are parsed once. Writers first wait
 * for a turn shared by the connections of the process and only then for SQLite's own lock, and the
 * turn is held until commit or rollback. A connection serves one thread at a time, while its
 * cancel mark and deadline are atomics that another thread may set; long statements and both kinds
 * of waiting look at them. Failures travel as SqlError with SQLite's primary code, which the last
 * function turns into a text for the user.
 */
#include "db/SqlDb.h"
#include "ServerLog.h"
#include <sqlite3.h>
#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <QRegularExpression>

using vlproto::FieldType;

SqlDb::~SqlDb() { Close(); }

void SqlDb::Open(const QString &path)
{
    Close();
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not run
    // statements on it at once.
    if (sqlite3_open_v2(path.toUtf8().constData(), &fDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle holding the reason, so text and code are
        // read before Close() drops it. The mask 0xff reduces an extended code to its primary one,
        // which DbErrorText switches on.
        const QString err = fDb ? QString::fromUtf8(sqlite3_errmsg(fDb)) : QStringLiteral("out of memory");
        const int code = fDb ? sqlite3_errcode(fDb) & 0xff : SQLITE_NOMEM;
        Close();
        throw SqlError(err, code);
    }
    // Short: while another process holds the write lock, the waiting call holds up every session.
    sqlite3_busy_timeout(fDb, 1000);
    // Deadlines and cancels stop long statements between steps of the virtual machine.
    sqlite3_progress_handler(fDb, 5000, [](void *self) -> int { return static_cast<SqlDb *>(self)->Expired() ? 1 : 0; }, this);
    // Deleted rows are cleared from the table's pages, but the pages a large document leaves
    // free are not written once more as zeros (they are reused as they are).
    Exec(QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=FAST;"));
}

void SqlDb::Close()
{
    // Kept statements belong to the connection and are finalized before it goes. A query still
    // alive finds a null handle afterwards and finalizes its own statement; close_v2 keeps the
    // connection's memory until then.
    ClearStatements();
    fFields.clear();
    // Schema versions of two databases can be equal, so the field lists must not outlive the
    // connection they were read on.
    fFieldsVersion = -1;
    if (fDb) {
        sqlite3_close_v2(fDb);
        fDb = nullptr;
    }
}

// Reads a blob by rowid straight into the result, without a statement. The array's size includes
// the spare bytes, which are left uninitialized: a blob of 100 bytes with spare 16 gives 116, and
// the caller must fill or cut off the last 16.
QByteArray SqlDb::ReadBlob(const char *table, const char *column, qint64 rowid, qsizetype spare)
{
    sqlite3_blob *blob = nullptr;
    if (const int rc = sqlite3_blob_open(fDb, "main", table, column, rowid, 0, &blob); rc != SQLITE_OK) {
        const QString err = ErrorText();
        sqlite3_blob_close(blob);
        throw SqlError(err, rc & 0xff);
    }
    const qsizetype n = sqlite3_blob_bytes(blob);
    QByteArray out(n + spare, Qt::Uninitialized);
    const int rc = sqlite3_blob_read(blob, out.data(), int(n), 0);
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK)
        throw SqlError(ErrorText(), rc & 0xff);
    return out;
}

void SqlDb::DeferCheckpoints()
{
    // A connection has one WAL hook, and SQLite's automatic checkpoint is one itself: setting this
    // one switches that off. From here on the log is copied back by CheckpointIfDue, which the
    // thread owning the connection has to call.
    sqlite3_wal_hook(
        fDb,
        [](void *self, sqlite3 *, const char *, int frames) -> int {
            // The number of frames in the whole log after this commit, not those the commit added.
            static_cast<SqlDb *>(self)->fWalFrames = frames;
            return SQLITE_OK;
        },
        this);
}

void SqlDb::CheckpointIfDue()
{
    if (fWalFrames < kCheckpointFrames)
        return;
    // Cleared first, so that nothing is tried again until a commit reports the log's size anew. A
    // checkpoint that could not copy everything is thus repeated after a later commit, and its
    // result needs no check here.
    fWalFrames = 0;
    // Passive: never waits for readers or writers; busy when another connection copies already.
    sqlite3_wal_checkpoint_v2(fDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqlDb::SetMappedBytes(qint64 bytes)
{
    Exec(QStringLiteral("PRAGMA mmap_size=%1").arg(bytes));
}

QString SqlDb::ErrorText() const { return fDb ? QString::fromUtf8(sqlite3_errmsg(fDb)) : QString(); }
int SqlDb::ErrorCode() const { return fDb ? sqlite3_errcode(fDb) & 0xff : 0; }

// Takes several statements in one text and throws away their rows. It goes past the kept
// statements; the overload with parameters uses them, even with an empty list.
void SqlDb::Exec(const QString &sql)
{
    char *err = nullptr;
    if (const int rc = sqlite3_exec(fDb, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw SqlError(text, rc & 0xff);
    }
}

// A script whose very first line is "-- only when: SELECT ..." runs only if that query yields a
// row, and then as a whole in one transaction. Other scripts run statement by statement, and what
// went through before a failure stays.
void SqlDb::ExecScript(const QString &sql)
{
    static const QRegularExpression guard(QStringLiteral("^--\\s*only when:([^\\n]*)"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = guard.match(sql); m.hasMatch()) {
        // The query is a temporary that ends with the condition, so its read is closed before the
        // transaction begins.
        if (!SqlQuery(*this, m.captured(1).trimmed()).Next())
            return;
        InTransaction([&] { ExecStatements(sql); });
        return;
    }
    ExecStatements(sql);
}

void SqlDb::ExecStatements(const QString &sql)
{
    // SQLite has no "add column if not exists", so such statements are recognised and skipped when
    // the column is there, which lets a script run again. Leading blanks and comments are allowed
    // for, as a statement's text begins right after the previous semicolon.
    static const QRegularExpression addColumn(
        QStringLiteral("^(?:\\s|--[^\\n]*\\n)*ALTER\\s+TABLE\\s+\\[?(\\w+)\\]?\\s+ADD\\s+(?:COLUMN\\s+)?\\[?(\\w+)\\]?"),
        QRegularExpression::CaseInsensitiveOption);
    const QByteArray text = sql.toUtf8();
    qsizetype start = 0;
    // The end of the text counts as one more separator, so a last statement without a semicolon
    // runs too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ';')
            continue;
        const QByteArray stmt = text.mid(start, i - start + 1);
        // A semicolon inside a literal, a comment or a trigger's body does not end the statement:
        // for VALUES ('a;b'); the piece up to a; is incomplete, start stays put and the piece
        // grows to the last semicolon.
        if (i < text.size() && !sqlite3_complete(stmt.constData()))
            continue;
        start = i + 1;
        const QString one = QString::fromUtf8(stmt);
        const QRegularExpressionMatch m = addColumn.match(one);
        if (m.hasMatch() && TableFields(m.captured(1)).contains(m.captured(2), Qt::CaseInsensitive))
            continue;
        if (!one.trimmed().isEmpty())
            Exec(one);
    }
}

void SqlDb::Exec(const QString &sql, const QVariantList &params)
{
    // The parameters may be borrowed: the query is local and is destroyed, its bindings cleared,
    // while the caller's list still lives.
    SqlQuery q(*this, sql);
    q.BindAll(params, true).Exec();
}

// The first column of the first row. No row and a NULL both give an invalid QVariant, so a caller
// who must tell them apart needs a query of its own.
QVariant SqlDb::Scalar(const QString &sql, const QVariantList &params)
{
    SqlQuery q(*this, sql);
    q.BindAll(params, true);
    return q.Next() ? q.Value(0) : QVariant();
}

qint64 SqlDb::LastInsertId() const { return sqlite3_last_insert_rowid(fDb); }
int SqlDb::Changes() const { return sqlite3_changes(fDb); }

namespace {
constexpr std::size_t kKeptStatements = 96;
// Some of our own reads (a source's sections with their ends, volumes and results) pass 4,000
// characters: not kept, they were parsed and planned anew at every call.
constexpr qsizetype kMaxKeptText = 16384;
} // namespace

// The statement leaves the list while in use. A second query of the same text, opened while the
// first is being stepped, finds none and prepares its own, so neither disturbs the other's cursor.
sqlite3_stmt *SqlDb::TakeStatement(const QString &text)
{
    for (auto it = fKept.rbegin(); it != fKept.rend(); ++it)
        if (it->text == text) {
            sqlite3_stmt *stmt = it->stmt;
            // A reverse iterator's base() lies one element further on; stepping first makes it
            // point at the element found.
            fKept.erase(std::next(it).base());
            return stmt;
        }
    return nullptr;
}

void SqlDb::GiveBack(QString text, sqlite3_stmt *stmt)
{
    // The reset ends the statement's read, which would otherwise hold its snapshot. Clearing the
    // bindings lets go of borrowed blobs before their owner frees them.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A long text is a client's query, seldom run twice: its statement is not worth its memory.
    if (text.size() > kMaxKeptText) {
        sqlite3_finalize(stmt);
        return;
    }
    // Returned statements go to the back, so the front is the one unused for longest: with 96
    // kept, the next to return pushes it out.
    if (fKept.size() >= kKeptStatements) {
        sqlite3_finalize(fKept.front().stmt);
        fKept.erase(fKept.begin());
    }
    fKept.push_back({std::move(text), stmt});
}

void SqlDb::ClearStatements()
{
    for (const TKeptStatement &k : fKept)
        sqlite3_finalize(k.stmt);
    fKept.clear();
}

bool SqlDb::TableExists(const QString &table)
{
    return Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"), {table}).isValid();
}

QStringList SqlDb::TableFields(const QString &table)
{
    // The version is read from the database at each call, so a column added by any connection, or
    // by the previous statement of a script, empties the lists before they are used.
    const int version = Scalar(QStringLiteral("PRAGMA schema_version")).toInt();
    if (version != fFieldsVersion) {
        fFields.clear();
        fFieldsVersion = version;
    }
    const QString key = table.toLower();
    if (const auto known = fFields.constFind(key); known != fFields.constEnd())
        return *known;
    // The entry is made before the look for the table, so an unknown table is remembered as an
    // empty list until the schema changes.
    QStringList &fields = fFields[key];
    if (!TableExists(table))
        return fields;
    SqlQuery q(*this, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    q.Bind(1, table);
    while (q.Next())
        fields << q.Value(0).toString();
    return fields;
}

namespace {
// One pointer per thread, null where SetThreadDb was not called.
thread_local SqlDb *tThreadDb = nullptr;
} // namespace

// A clock that changes of the system time do not move. Deadlines given to SetDeadlineAt must be
// points on this clock.
qint64 SqlDb::SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

qint64 SqlDb::SetDeadlineAt(qint64 at)
{
    // Returns the deadline it replaces, so a caller can set a nearer one and put the old one back.
    // Zero or less means none.
    return fDeadline.exchange(at > 0 ? at : 0);
}

void SqlDb::Cancel()
{
    // The mark is set before the interrupt: sqlite3_interrupt reaches only statements running now,
    // while the mark stops later ones at their progress checks until ClearCancel.
    fCancelled = true;
    if (fDb)
        sqlite3_interrupt(fDb);
}

void SqlDb::ClearCancel() { fCancelled = false; }

bool SqlDb::Expired() const
{
    if (fCancelled.load(std::memory_order_relaxed))
        return true;
    const qint64 d = fDeadline.load(std::memory_order_relaxed);
    // The deadline's own millisecond still counts as in time: with 5000, the clock must show 5001.
    return d > 0 && SteadyMs() > d;
}

int SqlDb::SetLengthLimit(int bytes) { return fDb ? sqlite3_limit(fDb, SQLITE_LIMIT_LENGTH, bytes) : 0; }

void SqlDb::SetBusyTimeout(int ms)
{
    // Also the time Begin waits for a write turn, so a transaction may wait about this long twice:
    // for the turn and then for SQLite's lock.
    fBusyMs = ms;
    // Takes the place of the timeout set in Open, as a connection has one busy handler. The
    // waiting is counted in sleeps of 2 ms: with 1000 it gives up at count 500. Unlike the plain
    // timeout it also ends once the connection is cancelled or past its deadline.
    sqlite3_busy_handler(fDb, [](void *self, int count) -> int {
        auto *db = static_cast<SqlDb *>(self);
        if (db->Expired() || count * 2 >= db->fBusyMs)
            return 0;
        sqlite3_sleep(2);
        return 1;
    }, this);
}

SqlDb *SqlDb::ThreadDb() { return tThreadDb; }
void SqlDb::SetThreadDb(SqlDb *db) { tThreadDb = db; }
bool SqlDb::ThreadExpired() { return tThreadDb && tThreadDb->Expired(); }

// Turns go by ticket: a caller proceeds when nobody holds the turn and its ticket is at the front.
// Returning true obliges the caller to Leave().
bool TWriteTurns::Enter(int timeoutMs, const std::function<bool()> &expired)
{
    std::unique_lock lock(fMutex);
    const quint64 me = ++fNext;
    fQueue.push_back(me);
    const qint64 until = SqlDb::SteadyMs() + timeoutMs;
    while (fHeld || fQueue.front() != me) {
        if (SqlDb::SteadyMs() >= until || (expired && expired())) {
            // A ticket left behind would reach the front with nobody to take it and block every
            // writer after it. The others are woken because the front may have changed.
            fQueue.erase(std::find(fQueue.begin(), fQueue.end(), me));
            fChanged.notify_all();
            return false;
        }
        // Nothing signals a cancel or a deadline here, so the wait wakes every 10 ms to look at
        // them.
        fChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
    // The holder is out of the queue, so Waiting() counts only those still waiting.
    fQueue.pop_front();
    fHeld = true;
    return true;
}

void TWriteTurns::Leave()
{
    {
        std::lock_guard lock(fMutex);
        fHeld = false;
    }
    fChanged.notify_all();
}

int TWriteTurns::Waiting() const
{
    std::lock_guard lock(fMutex);
    return int(fQueue.size());
}

void SqlDb::LeaveTurn()
{
    // Does nothing without a turn, so Rollback and the end of a read transaction may call it in
    // any case.
    if (fHasTurn) {
        fHasTurn = false;
        fTurns->Leave();
    }
}

// Kept statements: the ends of a transaction are not parsed again each time.
void SqlDb::Begin()
{
    // False when this connection has the turn already: a failed BEGIN must then leave it with the
    // transaction that took it.
    const bool take = fTurns && !fHasTurn;
    if (take) {
        if (!fTurns->Enter(fBusyMs, [this] { return Expired(); }))
            throw SqlError(Expired() ? QStringLiteral("interrupted") : QStringLiteral("database is locked (waiting for a write turn)"),
                           Expired() ? SQLITE_INTERRUPT : SQLITE_BUSY);
        fHasTurn = true;
    }
    try {
        // IMMEDIATE takes the write lock now. A transaction that began as a read could fail at its
        // first write, when another connection has committed since its snapshot.
        Exec(QStringLiteral("BEGIN IMMEDIATE"), {});
    } catch (...) {
        if (take)
            LeaveTurn();
        throw;
    }
}

// False means a transaction was already open and its opener ends it; true makes the caller
// responsible. The snapshot is fixed by the first read after this, not by BEGIN itself, and no
// write turn is taken.
bool SqlDb::BeginRead()
{
    if (!sqlite3_get_autocommit(fDb))
        return false;
    Exec(QStringLiteral("BEGIN"), {});
    return true;
}

void SqlDb::Commit()
{
    // If COMMIT throws, the turn is kept with the transaction still open; Rollback then ends both.
    Exec(QStringLiteral("COMMIT"), {});
    LeaveTurn();
}

void SqlDb::Rollback()
{
    // Throws nothing, so destructors can call it, and may be called with nothing open, as the pool
    // does after each job. Autocommit is asked first because SQLite ends a transaction by itself
    // on some errors.
    if (fDb && !sqlite3_get_autocommit(fDb))
        sqlite3_exec(fDb, "ROLLBACK", nullptr, nullptr, nullptr);
    LeaveTurn();
}

TBatchedWrite::~TBatchedWrite()
{
    // Undoes only the batch in progress; those already committed stay.
    if (fOpen)
        fDb.Rollback();
}

// Call before each write. The transaction opens with the first step, and a step that finds the
// batch full or old commits it and becomes the first of the next, so a long run does not keep
// other writers out to its end.
void TBatchedWrite::Step()
{
    if (!fOpen) {
        fDb.Begin();
        fOpen = true;
        fStarted = SqlDb::SteadyMs();
    } else if (fSteps >= kBatchSteps || SqlDb::SteadyMs() - fStarted >= kBatchMs) {
        fDb.Commit();
        // Marked closed before the next Begin, which may throw: the destructor then has nothing to
        // roll back.
        fOpen = false;
        fCommitted += fSteps;
        ++fBatches;
        fSteps = 0;
        sqlite3_sleep(3);   // writers that poll SQLite's lock (every 2 ms) find it free
        fDb.Begin();
        fOpen = true;
        fStarted = SqlDb::SteadyMs();
    }
    ++fSteps;
}

// Needed after the last step: without it the destructor rolls the last batch back. With no step
// taken it does nothing.
void TBatchedWrite::Finish()
{
    if (fOpen) {
        fDb.Commit();
        fOpen = false;
        fCommitted += fSteps;
        ++fBatches;
        fSteps = 0;
    }
}

SqlQuery::SqlQuery(SqlDb &db, const QString &sql) : fDb(db), fText(sql)
{
    // A kept statement was reset and its bindings cleared when it was given back, so it is as good
    // as new.
    if ((fStmt = db.TakeStatement(fText)))
        return;
    const QByteArray text = fText.toUtf8();
    if (sqlite3_prepare_v2(db.Handle(), text.constData(), int(text.size()), &fStmt, nullptr) != SQLITE_OK) {
        const QString err = db.ErrorText();
        const int code = db.ErrorCode();
        sqlite3_finalize(fStmt);
        fStmt = nullptr;
        throw SqlError(err, code);
    }
    // A text of blanks or comments alone prepares without an error but yields no statement.
    if (!fStmt)
        throw SqlError(QStringLiteral("Пустой текст запроса"));
}

SqlQuery::~SqlQuery()
{
    if (fStmt && fDb.Handle())
        fDb.GiveBack(std::move(fText), fStmt);
    else
        sqlite3_finalize(fStmt);
}

// Parameters count from 1. With Borrow the caller keeps v alive and unchanged until the statement
// is reset, given back or bound anew.
SqlQuery &SqlQuery::Bind(int i, const QVariant &v, bool Borrow)
{
    int rc;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(fStmt, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool: rc = sqlite3_bind_int(fStmt, i, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(fStmt, i, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(fStmt, i, v.toDouble()); break;
        case QMetaType::QByteArray: {
            // A big blob borrowed is not copied: it points into v's shared bytes.
            constexpr qsizetype kBorrowFrom = 64 * 1024;
            const QByteArray b = v.toByteArray();
            // The pointers are compared to make sure that b shares v's bytes and is no temporary
            // copy, which would be gone after this block. At 65536 bytes a blob is borrowed, at
            // 65535 it is copied.
            const bool borrow = Borrow && b.size() >= kBorrowFrom && b.constData() == static_cast<const QByteArray *>(v.constData())->constData();
            rc = sqlite3_bind_blob64(fStmt, i, b.constData(), sqlite3_uint64(b.size()), borrow ? SQLITE_STATIC : SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // Fixed width with the largest unit first, so comparing the texts compares the times;
            // no time zone is written.
            const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
            rc = sqlite3_bind_text(fStmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(fStmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw SqlError(fDb.ErrorText(), rc & 0xff);
    return *this;
}

SqlQuery &SqlQuery::BindAll(const QVariantList &values, bool Borrow)
{
    for (int i = 0; i < values.size(); ++i)
        Bind(i + 1, values[i], Borrow);
    return *this;
}

// True on a row, false at the end, and an exception for everything else, including a busy database
// and an interrupt. A step after the end would run the statement again from its start.
bool SqlQuery::Next()
{
    const int rc = sqlite3_step(fStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqlError(fDb.ErrorText(), rc & 0xff);
}

void SqlQuery::Exec()
{
    while (Next()) {
    }
}

void SqlQuery::Reset()
{
    sqlite3_reset(fStmt);
    sqlite3_clear_bindings(fStmt);
}

bool SqlQuery::ReadOnly() const { return sqlite3_stmt_readonly(fStmt) != 0; }

int SqlQuery::ColumnCount() const { return sqlite3_column_count(fStmt); }
QString SqlQuery::ColumnName(int i) const { return QString::fromUtf8(sqlite3_column_name(fStmt, i)); }

QVariant SqlQuery::Value(int i) const
{
    switch (sqlite3_column_type(fStmt, i)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(fStmt, i);
        // The type follows the size of the value: 2147483647 comes back as int, 2147483648 as a
        // 64-bit integer, so rows of one column can differ.
        return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(v);
    }
    case SQLITE_FLOAT: return sqlite3_column_double(fStmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(fStmt, i)), sqlite3_column_bytes(fStmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(fStmt, i)), sqlite3_column_bytes(fStmt, i));
    default: return QVariant();
    }
}

// Here the spare bytes are capacity only and the size is the blob's own, so the caller can append
// that much without moving the data. Anything but a blob, text included, gives an empty array.
QByteArray SqlQuery::Blob(int i, qsizetype Spare) const
{
    if (sqlite3_column_type(fStmt, i) != SQLITE_BLOB)
        return QByteArray();
    const auto *data = static_cast<const char *>(sqlite3_column_blob(fStmt, i));
    const qsizetype n = sqlite3_column_bytes(fStmt, i);
    QByteArray out;
    out.reserve(n + Spare);
    out.append(data, n);
    return out;
}

// Read on this thread only, right after the step, as the statement's own value.
SqlQuery::Cell SqlQuery::At(int i) const { return Cell(sqlite3_column_value(fStmt, i)); }

SqlQuery::Cell::Kind SqlQuery::Cell::Type() const
{
    switch (sqlite3_value_type(fValue)) {
    case SQLITE_INTEGER: return Integer;
    case SQLITE_FLOAT: return Float;
    case SQLITE_TEXT: return Text;
    case SQLITE_BLOB: return Blob;
    default: return Null;
    }
}

qint64 SqlQuery::Cell::Int64() const { return sqlite3_value_int64(fValue); }
double SqlQuery::Cell::Double() const { return sqlite3_value_double(fValue); }

QByteArrayView SqlQuery::Cell::Utf8() const
{
    // The text is asked for before its length, as fetching it may convert the value and change the
    // byte count. The view points into SQLite's memory and ends with the next step or reset.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(fValue));
    return QByteArrayView(p, sqlite3_value_bytes(fValue));
}

QByteArrayView SqlQuery::Cell::Bytes() const
{
    const auto *p = static_cast<const char *>(sqlite3_value_blob(fValue));
    return QByteArrayView(p, sqlite3_value_bytes(fValue));
}

QVariant SqlQuery::Value(const QString &name) const
{
    // The first match wins, so of two joined columns with one name the left one is read. Each call
    // walks the columns; loops over many rows do better with an index.
    for (int i = 0; i < ColumnCount(); ++i)
        if (ColumnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return Value(i);
    throw SqlError(QStringLiteral("Нет поля %1").arg(name));
}

namespace {
// Whether a declared type holds `part` (upper-case ASCII), letters compared without case: no
// text is made for it, as a packet's fields are typed at every open of a provider.
bool DeclHas(const char *decl, const char *part)
{
    const std::size_t n = std::strlen(part);
    for (const char *at = decl; *at; ++at) {
        std::size_t k = 0;
        while (k < n && at[k] && std::toupper(static_cast<unsigned char>(at[k])) == part[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool DeclIs(const char *decl, const char *name)
{
    for (; *decl && *name; ++decl, ++name)
        if (std::toupper(static_cast<unsigned char>(*decl)) != *name)
            return false;
    // Both must end together: "bit" equals BIT, while "BITMAP" does not.
    return !*decl && !*name;
}
} // namespace

FieldType SqlQuery::ColumnType(int i) const
{
    if (const char *decl = sqlite3_column_decltype(fStmt, i)) {
        // The order of the checks matters: BIGINT contains INT and has to be tried first. A
        // declared type that matches nothing, such as NVARCHAR(50), is a string.
        auto has = [decl](std::initializer_list<const char *> parts) {
            for (const char *p : parts)
                if (DeclHas(decl, p))
                    return true;
            return false;
        };
        if (has({"BIGINT"}))
            return FieldType::LargeInt;
        if (has({"BOOL"}) || DeclIs(decl, "BIT"))
            return FieldType::Boolean;
        if (has({"INT"}))
            return FieldType::Integer;
        if (has({"REAL", "FLOA", "DOUB", "NUMERIC"}))
            return FieldType::Float;
        if (has({"DATE", "TIME"}))
            return FieldType::DateTime;
        if (has({"BLOB", "IMAGE", "BINARY", "GEOMETRY"}))
            return FieldType::Blob;
        return FieldType::String;
    }
    // An expression has no declared type, so the value in the current row decides, and NULL gives
    // String. The answer can change from row to row.
    switch (sqlite3_column_type(fStmt, i)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(fStmt, i);
        return v >= INT_MIN && v <= INT_MAX ? FieldType::Integer : FieldType::LargeInt;
    }
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::String;
    }
}

namespace {
// Starts the texts of our SQL functions' failures: SQLite's own texts never do.
constexpr char kOwnFunctionText = '\x1f';
} // namespace

void SqlFunctionError(sqlite3_context *ctx, const char *text)
{
    // The mark travels through SQLite's error message into SqlError, where DbErrorText recognises
    // it and cuts it off, so the function's own words reach the user.
    const std::string marked = kOwnFunctionText + std::string(text);
    sqlite3_result_error(ctx, marked.c_str(), int(marked.size()));
}

QString DbErrorText(const SqlError &e)
{
    if (e.Text().startsWith(QLatin1Char(kOwnFunctionText)))
        return e.Text().mid(1);
    QString text;
    switch (e.Code()) {
    // Code 0 and marked texts return before the log line below; for the rest the user gets a
    // general sentence and SQLite's own text goes to the log.
    case 0: return e.Text(); // our own texts are Russian already
    case SQLITE_BUSY:
    case SQLITE_LOCKED: text = QStringLiteral("База данных занята другим процессом: повторите действие позже"); break;
    case SQLITE_FULL: text = QStringLiteral("Нет места на диске для базы данных сервера: изменения не сохранены"); break;
    case SQLITE_READONLY: text = QStringLiteral("База данных сервера доступна только для чтения: изменения не сохранены"); break;
    case SQLITE_IOERR: text = QStringLiteral("Ошибка чтения или записи файла базы данных сервера"); break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: text = QStringLiteral("Файл базы данных сервера повреждён"); break;
    case SQLITE_CANTOPEN: text = QStringLiteral("Не удалось открыть файл базы данных сервера"); break;
    case SQLITE_CONSTRAINT: text = QStringLiteral("Изменение нарушает целостность данных (повтор, пустое обязательное поле или ссылка на отсутствующую запись)"); break;
    case SQLITE_TOOBIG: text = QStringLiteral("Слишком большое значение для базы данных"); break;
    case SQLITE_NOMEM: text = QStringLiteral("Серверу не хватило памяти"); break;
    // A cancel and a passed deadline both end with this code, so they read the same here.
    case SQLITE_INTERRUPT: text = QStringLiteral("Запрос выполнялся слишком долго и прерван сервером"); break;
    default: text = QStringLiteral("Ошибка базы данных сервера"); break;
    }
    qCWarning(lcServer).noquote() << "database error" << e.Code() << e.Text();
    return text;
}
