#pragma once
#include <type_traits>
// Thin layer over the SQLite C API: one connection, prepared statements with bound parameters.
#include "platform/core/TextError.h"
#include "platform/protocol/Messages.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A database failure. Text() is SQLite's own (English) text or one of ours; the client gets
// DbErrorText instead.
class SqlError : public ETextError
{
public:
    explicit SqlError(const QString &text, int code = 0) : ETextError(text), fCode(code) {}
    // SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL, ...), 0 for our own texts.
    int Code() const { return fCode; }

private:
    int fCode = 0;
};

// The Russian sentence for a database failure; SQLite's text goes to the server log only.
// A failure raised by one of our SQL functions (SqlFunctionError) keeps its own text.
QString DbErrorText(const SqlError &e);

struct sqlite3_context;
// Fails a call of one of our SQL functions with a Russian text for the client.
void SqlFunctionError(sqlite3_context *ctx, const char *text);

class SqlDb;

// Turns of the write transactions of connections to one database (the workers'), first come
// first served: a writer waiting for its turn is not overtaken by one that keeps beginning anew.
class TWriteTurns
{
public:
    // Waits for the turn up to timeoutMs while expired() is false; false when it did not come.
    bool Enter(int timeoutMs, const std::function<bool()> &expired);
    void Leave();
    // Writers waiting for their turn.
    int Waiting() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<quint64> fQueue;
    quint64 fNext = 0;
    bool fHeld = false;
};

class SqlQuery
{
public:
    SqlQuery(SqlDb &db, const QString &sql);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;

    // Binds a value. With Borrow a big blob is read by SQLite from v's own bytes, which must
    // outlive the statement's run (the caller keeps v until the query is reset or destroyed).
    SqlQuery &Bind(int index1, const QVariant &v, bool Borrow = false);
    SqlQuery &BindAll(const QVariantList &values, bool Borrow = false);
    // Steps to the next row; false at the end.
    bool Next();
    // Runs a statement that returns no rows.
    void Exec();
    void Reset();
    // The statement changes nothing in the database.
    bool ReadOnly() const;

    int ColumnCount() const;
    QString ColumnName(int i) const;
    QVariant Value(int i) const;
    QVariant Value(const QString &name) const;
    // A blob column's bytes with room for Spare more bytes after them (one copy); empty for
    // another kind of value.
    QByteArray Blob(int i, qsizetype Spare = 0) const;
    // The column's type from its declaration, else from the current row's value.
    vlproto::FieldType ColumnType(int i) const;

    // A cell of the current row without a variant, for bulk readers: its kind, then its value
    // in that kind (valid until the cursor moves).
    class Cell
    {
    public:
        enum Kind { Null, Integer, Float, Text, Blob };
        Kind Type() const;
        qint64 Int64() const;
        double Double() const;
        QByteArrayView Utf8() const;
        QByteArrayView Bytes() const;

    private:
        friend class SqlQuery;
        explicit Cell(sqlite3_value *v) : fValue(v) {}
        sqlite3_value *fValue;
    };
    Cell At(int i) const;

private:
    SqlDb &fDb;
    QString fText; // shared with the caller's text: finding a kept statement makes no copy
    sqlite3_stmt *fStmt = nullptr;
};

class SqlDb
{
public:
    SqlDb() = default;
    ~SqlDb();
    void Open(const QString &path);
    void Close();
    bool IsOpen() const { return fDb != nullptr; }
    sqlite3 *Handle() const { return fDb; }

    void Exec(const QString &sql);                      // one or more statements, no parameters
    // A schema script, statement by statement; "ALTER TABLE t ADD [COLUMN] c ..." is skipped when
    // t already has c, so that scripts stay repeatable. An upgrade script starts with the line
    // "-- only when: <query>": it runs, as one transaction, only when the query gives a row.
    void ExecScript(const QString &sql);
    void Exec(const QString &sql, const QVariantList &params);
    QVariant Scalar(const QString &sql, const QVariantList &params = {});
    // The blob of column of the row rowid of table, read straight into a buffer of its size plus
    // spare bytes (uninitialised): no copy of it in the statement first. Null for a null value.
    QByteArray ReadBlob(const char *table, const char *column, qint64 rowid, qsizetype spare = 0);
    qint64 LastInsertId() const;
    int Changes() const;
    QString ErrorText() const;
    int ErrorCode() const;

    bool TableExists(const QString &table);
    // Field names of a table as declared, empty when the table does not exist.
    QStringList TableFields(const QString &table);

    // Begin takes the connection's write turn first (SetWriteTurns), failing as SQLITE_BUSY when
    // it does not come within the busy timeout; Commit and Rollback give it back.
    void Begin();
    void Commit();
    void Rollback();
    // Begins a read transaction; false (and none begun) inside a transaction already.
    bool BeginRead();
    // The turns this connection's write transactions take (none: SQLite's lock alone).
    void SetWriteTurns(std::shared_ptr<TWriteTurns> turns) { fTurns = std::move(turns); }
    // Runs work in one transaction: committed when it returns, rolled back when it raises.
    template <class F>
    auto InTransaction(F work) -> decltype(work())
    {
        Begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                Commit();
            } else {
                auto result = work();
                Commit();
                return result;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    }

    // Runs reads in one read transaction: one snapshot, and one lock for all their statements
    // rather than one each (inside a transaction already, in that one). For reads only: a
    // write takes Begin's turn.
    template <class F>
    auto InReadTransaction(F work) -> decltype(work())
    {
        const bool own = BeginRead();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                if (own)
                    Commit();
            } else {
                auto result = work();
                if (own)
                    Commit();
                return result;
            }
        } catch (...) {
            if (own)
                Rollback();
            throw;
        }
    }

    // While set, a statement that works past the deadline (milliseconds on the steady clock,
    // SteadyMs) fails with SQLITE_INTERRUPT; 0 clears it. Returns the deadline it replaces.
    qint64 SetDeadlineAt(qint64 at);
    qint64 DeadlineAt() const { return fDeadline; }
    // Makes the running and every further statement fail with SQLITE_INTERRUPT until cleared;
    // safe from another thread.
    void Cancel();
    void ClearCancel();
    // Past the deadline or cancelled: the work under way should stop.
    bool Expired() const;
    // The largest string or blob a statement may build (SQLITE_LIMIT_LENGTH); returns the
    // limit it replaces.
    int SetLengthLimit(int bytes);
    static qint64 SteadyMs();
    // Waits up to ms for another connection's lock (not past a deadline or a cancel).
    void SetBusyTimeout(int ms);
    // Reads the first bytes of the database file through a memory mapping (PRAGMA mmap_size):
    // its pages come from the system's file cache, shared by every connection, without a read
    // and a copy each into this connection's own small cache. 0: read as before.
    void SetMappedBytes(qint64 bytes);
    // A commit no longer copies the log into the database itself (the caller waiting on it):
    // CheckpointIfDue does, once the log holds kCheckpointFrames pages, after the work.
    void DeferCheckpoints();
    void CheckpointIfDue();
    static constexpr int kCheckpointFrames = 1000;
    // The connection of the work running on this thread (a worker's), for the SQL functions'
    // deadline checks; null elsewhere.
    static SqlDb *ThreadDb();
    static void SetThreadDb(SqlDb *db);
    // True when the work of this thread's connection should stop (see Expired).
    static bool ThreadExpired();

private:
    friend class SqlQuery;
    void ExecStatements(const QString &sql);
    // Prepared statements kept for their next use, the most recent last: a statement is taken
    // out while a query runs it and given back reset.
    sqlite3_stmt *TakeStatement(const QString &text);
    void GiveBack(QString text, sqlite3_stmt *stmt);
    void ClearStatements();

    struct TKeptStatement
    {
        QString text;
        sqlite3_stmt *stmt;
    };
    std::vector<TKeptStatement> fKept;
    // Field lists by lower-case table name, valid for the schema version they were read at.
    QHash<QString, QStringList> fFields;
    int fFieldsVersion = -1;
    sqlite3 *fDb = nullptr;
    std::atomic<qint64> fDeadline{0};   // on the steady clock, 0: none
    std::atomic<bool> fCancelled{false};
    int fBusyMs = 1000;
    std::shared_ptr<TWriteTurns> fTurns;
    bool fHasTurn = false;
    int fWalFrames = 0;   // pages in the log after this connection's last commit
    void LeaveTurn();
};

// A long write (an import) in batches: each its own transaction, closed after kBatchMs or
// kBatchSteps steps, so that other writers wait at most one batch. What the batches committed
// stands when a later one fails.
class TBatchedWrite
{
public:
    static constexpr qint64 kBatchMs = 25;
    static constexpr int kBatchSteps = 500;
    explicit TBatchedWrite(SqlDb &db) : fDb(db) {}
    ~TBatchedWrite();
    TBatchedWrite(const TBatchedWrite &) = delete;
    TBatchedWrite &operator=(const TBatchedWrite &) = delete;
    // Before each step: begins the first batch, or closes a full one and begins the next.
    void Step();
    // Commits the last batch.
    void Finish();
    // Steps committed so far.
    int Committed() const { return fCommitted; }
    // Batches committed so far.
    int Batches() const { return fBatches; }

private:
    SqlDb &fDb;
    bool fOpen = false;
    int fSteps = 0;        // in the batch under way
    int fCommitted = 0;
    int fBatches = 0;
    qint64 fStarted = 0;   // of the batch under way
};

// A deadline for the statements run within a scope (none for 0 ms); an earlier deadline
// already set stays.
class TDeadlineScope
{
public:
    TDeadlineScope(SqlDb &db, int ms) : fDb(db), fSet(ms > 0)
    {
        if (!fSet)
            return;
        const qint64 at = SqlDb::SteadyMs() + ms;
        fPrevious = fDb.DeadlineAt();
        fDb.SetDeadlineAt(fPrevious > 0 && fPrevious < at ? fPrevious : at);
    }
    ~TDeadlineScope() { if (fSet) fDb.SetDeadlineAt(fPrevious); }
    TDeadlineScope(const TDeadlineScope &) = delete;
    TDeadlineScope &operator=(const TDeadlineScope &) = delete;

private:
    SqlDb &fDb;
    bool fSet;
    qint64 fPrevious = 0;
};

// A smaller SQLITE_LIMIT_LENGTH within a scope (0: unchanged).
class TLengthLimitScope
{
public:
    TLengthLimitScope(SqlDb &db, int bytes) : fDb(db), fSet(bytes > 0) { if (fSet) fPrevious = fDb.SetLengthLimit(bytes); }
    ~TLengthLimitScope() { if (fSet) fDb.SetLengthLimit(fPrevious); }
    TLengthLimitScope(const TLengthLimitScope &) = delete;
    TLengthLimitScope &operator=(const TLengthLimitScope &) = delete;

private:
    SqlDb &fDb;
    bool fSet;
    int fPrevious = 0;
};
