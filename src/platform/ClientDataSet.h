#pragma once
// Client dataset bound to a server provider: fetches packets, navigates, filters, edits with a
// change log and applies the log back to the provider.
#include "platform/RecordStore.h"
#include "platform/core/TextError.h"
#include "platform/protocol/Messages.h"
#include <QAnyStringView>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <deque>
#include <map>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TSocketConnection;
class TClientDataSet;

class EDatabaseError : public ETextError
{
public:
    using ETextError::ETextError;
};

// A field of the open dataset: reads the current record (or the record being edited). Stays
// valid until the dataset is opened again, so a loop may look it up once.
class TField
{
public:
    TField(TClientDataSet *ds, int index, const vlproto::FieldDef &def) : fDataSet(ds), fIndex(index), fDef(def) {}
    const QString &FieldName() const { return fDef.name; }
    vlproto::FieldType DataType() const { return fDef.type; }
    int Index() const { return fIndex; }

    QVariant Value() const;
    bool IsNull() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    // A date-time as wall-clock milliseconds from Julian day 0 (see vlproto::ToWallMs) without
    // building a QDateTime; false for a null or a value that is no date-time.
    bool AsWallMs(qint64 &Ms) const;
    QByteArray AsBytes() const;
    QVariant AsVariant() const { return Value(); }

    // Setters need the dataset in the edit or insert state.
    void SetValue(const QVariant &v);
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsString(const QString &v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    void SetAsBytes(const QByteArray &v) { SetValue(v); }
    void Clear() { SetValue(QVariant()); }

private:
    // The chunk and row of the current record while browsing; null while editing or off a record.
    const vlproto::RowChunk *Stored(qsizetype &row) const;

    TClientDataSet *fDataSet;
    int fIndex;
    vlproto::FieldDef fDef;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TClientDataSet
{
public:
    explicit TClientDataSet(const QString &name = QString());
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet &) = delete;
    TClientDataSet &operator=(const TClientDataSet &) = delete;

    QString Name;
    QString ProviderName;
    TSocketConnection *RemoteServer = nullptr;
    int PacketRecords = -1;       // rows per packet; -1 all rows at once
    bool FetchOnDemand = true;    // fetch the next packet when navigation reaches the end
    bool ReadOnly = false;
    // Read forward only (taken at Open): the rows of a packet are released once the cursor has
    // passed them, so any number of rows is read in the memory of a few packets. Going back
    // (Prior, First after reading, SetRecNo backwards, Locate after reading) and editing raise.
    bool UniDirectional = false;
    std::function<void(TClientDataSet &)> AfterOpen;
    std::function<void(TClientDataSet &)> AfterClose;

    // Opening and closing.
    void Open();
    // Opening in two steps: AskOpen sends the request for the rows without waiting (the dataset
    // stays closed), OpenAsked takes them in. Between the two a caller may wait for an earlier
    // request; a request it does not take is dropped with Abandon.
    quint32 AskOpen();
    void OpenAsked(quint32 id);
    void Abandon(quint32 id);
    void Close();
    bool Active() const { return fState != TDataSetState::dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return fState; }
    // Changes whenever the dataset is closed: fields looked up under another value are gone.
    // A caller caching fields by dataset and generation never meets an old number again, not
    // even in a dataset made anew at a freed one's address.
    quint32 Generation() const { return fGeneration; }
    static quint32 NewGeneration();
    // Packets asked of the provider since the dataset was opened (the first one included).
    int PacketsAsked() const { return fPacketsAsked; }
    // Asks the provider for the next packet; returns the number of rows received.
    int GetNextPacket();
    bool AllFetched() const { return fEof; }
    // Opens over rows held in memory (no provider).
    void CreateDataSet(const QVector<vlproto::FieldDef> &fields, const QVector<vlproto::Row> &rows = {});
    // Whether MoveRecordsTo may take the records: open in browse state, every row fetched, no
    // filter, change log, deleted or released record.
    bool RecordsMovable() const;
    // Opens Into over this dataset's records as they are (no provider, the same record numbers),
    // then closes this one; raises unless RecordsMovable.
    void MoveRecordsTo(TClientDataSet &Into);

    // Fields. Names compare without case; a lookup builds no string.
    int FieldCount() const { return int(fFields.size()); }
    TField &Fields(int i) { return *fFields.at(i); }
    TField &FieldByName(QAnyStringView name);
    // Null for an unknown name.
    TField *FindField(QAnyStringView name);
    QStringList FieldNames() const;

    // Navigation over the visible (filtered) records.
    int RecordCount() const { return int(fView.Size()); }
    int RecNo() const { return int(fCur + 1); }  // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Eof() const { return fEofFlag; }
    bool Bof() const { return fBofFlag; }
    bool IsEmpty() const { return fView.Size() == 0; }
    void First();
    void Next();
    void Prior();
    void Last();
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});

    // Filtering: an expression such as "Id=5", "Caption='Котельная' and IdKon>0".
    QString Filter() const { return fFilter; }
    void SetFilter(const QString &expr);
    bool Filtered() const { return fFiltered; }
    void SetFiltered(bool v);

    // Editing.
    void Edit();
    void Insert();
    void Append() { Insert(); }
    void Post();
    void Cancel();
    void Delete();
    int ChangeCount() const;
    void CancelUpdates();
    void MergeChangeLog();
    // Sends the change log to the provider; failed rows stay in the log. Returns the error count;
    // a positive count is reported through ApplyErrorReporter.
    int ApplyUpdates(int maxErrors);
    QStringList LastApplyErrors() const { return fLastErrors; }

    // Shows a positive error count to the user; the application sets it to its message box.
    static std::function<void(const TClientDataSet &, int, const QStringList &)> ApplyErrorReporter;

private:
    friend class TField;
    enum class Status : quint8 { Modified, Inserted };
    // A record of the change log: its values as fetched and the fields assigned since.
    struct Change
    {
        Status status = Status::Modified;
        vlproto::Row original;
        QVector<bool> changed;
    };
    struct Deleted
    {
        qsizetype record;
        vlproto::Row original;
    };
    // The visible records, in order: all records while no filter applies and none is deleted,
    // else a list of record numbers (whose front a forward-only reader drops).
    class View
    {
    public:
        qsizetype Size() const { return fAll ? fCount : fBase + qsizetype(fList.size()); }
        qsizetype At(qsizetype i) const { return fAll ? i : fList[size_t(i - fBase)]; }
        void SetAll(qsizetype count);
        void SetList();
        void Add(qsizetype record);
        void AddAll(qsizetype first, qsizetype count);
        void Erase(qsizetype i);
        void DropBefore(qsizetype i);

    private:
        bool fAll = true;
        qsizetype fCount = 0;
        qsizetype fBase = 0;
        std::vector<qsizetype> fList;
    };
    class FilterExpr;

    void CheckActive() const;
    void CheckBrowse() const;
    void CheckBrowseMode();
    // While a request waits, callbacks run: they may close the dataset but not change its records.
    void CheckNotBusy() const;
    // Forward-only datasets refuse to go back to records already passed, and edits.
    void CheckNotBack(const char *what) const;
    void CheckEditable() const;
    bool Passed() const;
    template <typename F>
    auto Exchange(F request)
    {
        struct Guard { int &busy; ~Guard() { --busy; } } guard{++fBusy};
        return request();
    }
    void BuildFilterExpr();
    void ToFirst();
    void SetFields(const QVector<vlproto::FieldDef> &defs);
    int FieldIndexOf(QAnyStringView name) const;
    void AddRows(vlproto::RowChunk &&rows);
    void RebuildView();
    bool Matches(qsizetype record) const;
    void SetCursor(qsizetype viewIndex);
    void Moved();
    bool FetchMoreIfNeeded();
    int TakeReply(quint32 id, bool opening);
    // Drops the replies asked for and not taken.
    void AbandonPending();
    // Requests for packets kept under way once a read has asked for kLongRead.
    static constexpr size_t kPacketsAhead = 4;
    static constexpr int kLongRead = 3;
    qsizetype CurrentRecord() const;

    std::vector<std::unique_ptr<TField>> fFields;
    std::vector<int> fFieldSlots;        // field index + 1 by folded name hash, 0 for none
    QVector<vlproto::FieldDef> fDefs;
    TRecordStore fStore;
    View fView;
    std::map<qsizetype, Change> fChanges;   // modified and inserted records, by number
    std::vector<Deleted> fDeleted;          // deleted records the server has, in the order deleted
    std::vector<bool> fGone;                // deleted records (their numbers stay taken)
    qsizetype fGoneCount = 0;
    qsizetype fCur = -1;
    bool fEofFlag = true, fBofFlag = true;
    bool fEof = true;
    bool fFromProvider = false;
    bool fForwardOnly = false;
    TDataSetState fState = TDataSetState::dsInactive;
    vlproto::Row fBuffer;
    QVector<bool> fBufferChanged;
    QString fFilter;
    bool fFiltered = false;
    std::unique_ptr<FilterExpr> fFilterExpr;
    QStringList fLastErrors;
    QLocale fLocale;                // texts of numbers and dates, taken at open
    std::deque<quint32> fPending;   // replies asked for and not yet wholly taken in, in order
    int fBusy = 0;                  // requests waiting for the server
    quint32 fGeneration = NewGeneration(); // changes with every close; unique across datasets
    int fPacketsAsked = 0;
};

// Closes a shared dataset however the scope is left.
struct TCloseOnExit
{
    TClientDataSet &ds;
    ~TCloseOnExit() { ds.Close(); }
};

// Applies the change log with no error limit; a refusal shows FailMessage once (nothing when it
// is empty), in place of the general report. False when any row was refused (it stays in the log).
bool ApplyUpdatesOrShow(TClientDataSet &ds, const QString &FailMessage);
// Edits the current row, sets the named fields, posts and applies it as ApplyUpdatesOrShow does.
bool WriteFieldsOrShow(TClientDataSet &ds, const QMap<QString, QVariant> &Values, const QString &FailMessage);
