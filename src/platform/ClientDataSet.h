#pragma once
// Client dataset bound to a server provider: fetches packets, navigates, filters, edits with a
// change log and applies the log back to the provider.
#include "platform/core/TextError.h"
#include "platform/protocol/Messages.h"
#include <QDateTime>
#include <QHash>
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

class TField
{
public:
    TField(TClientDataSet *ds, int index, const vlproto::FieldDef &def) : fDataSet(ds), fIndex(index), fDef(def) {}
    const QString &FieldName() const { return fDef.name; }
    vlproto::FieldType DataType() const { return fDef.type; }
    int Index() const { return fIndex; }

    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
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
    std::function<void(TClientDataSet &)> AfterOpen;
    std::function<void(TClientDataSet &)> AfterClose;

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return fState != TDataSetState::dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return fState; }
    // Asks the provider for the next packet; returns the number of rows received.
    int GetNextPacket();
    bool AllFetched() const { return fEof; }
    // Opens over rows held in memory (no provider).
    void CreateDataSet(const QVector<vlproto::FieldDef> &fields, const QVector<vlproto::Row> &rows = {});

    // Fields.
    int FieldCount() const { return int(fFields.size()); }
    TField &Fields(int i) { return *fFields.at(i); }
    TField &FieldByName(const QString &name);
    TField *FindField(const QString &name);
    QStringList FieldNames() const;

    // Navigation over the visible (filtered) records.
    int RecordCount() const { return int(fView.size()); }
    int RecNo() const { return fCur + 1; }       // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Eof() const { return fEofFlag; }
    bool Bof() const { return fBofFlag; }
    bool IsEmpty() const { return fView.empty(); }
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
    struct Record
    {
        vlproto::Row values;
        vlproto::Row original;
        QVector<bool> changed;
        enum Status : quint8 { Unchanged, Modified, Inserted } status = Unchanged;
    };
    class FilterExpr;

    void CheckActive() const;
    void CheckBrowse() const;
    void CheckBrowseMode();
    // While a request waits, callbacks run: they may close the dataset but not change its records.
    void CheckNotBusy() const;
    template <typename F>
    auto Exchange(F request)
    {
        struct Guard { int &busy; ~Guard() { --busy; } } guard{++fBusy};
        return request();
    }
    void BuildFilterExpr();
    void ToFirst();
    void SetFields(const QVector<vlproto::FieldDef> &defs);
    void AddRows(QVector<vlproto::Row> &&rows);
    void RebuildView();
    bool Matches(const Record &r) const;
    void SetCursor(int viewIndex);
    bool FetchMoreIfNeeded();
    const vlproto::Row *CurrentRow() const;

    std::vector<std::unique_ptr<TField>> fFields;
    QHash<QString, int> fFieldIndex;
    QVector<vlproto::FieldDef> fDefs;
    std::vector<Record> fRecords;
    std::vector<Record> fDeleted;
    std::vector<int> fView;
    int fCur = -1;
    bool fEofFlag = true, fBofFlag = true;
    bool fEof = true;
    bool fFromProvider = false;
    TDataSetState fState = TDataSetState::dsInactive;
    vlproto::Row fBuffer;
    QVector<bool> fBufferChanged;
    QString fFilter;
    bool fFiltered = false;
    std::unique_ptr<FilterExpr> fFilterExpr;
    QStringList fLastErrors;
    quint32 fPrefetchId = 0;      // the next packet, already asked for
    int fBusy = 0;                // requests waiting for the server
    quint32 fGeneration = 0;      // counts closes
    void Prefetch();
};

// Closes a shared dataset however the scope is left.
struct TCloseOnExit
{
    TClientDataSet &ds;
    ~TCloseOnExit() { ds.Close(); }
};

// Applies the change log with no error limit; a refusal shows FailMessage once, in place of the
// general report. False when any row was refused (it stays in the log).
bool ApplyUpdatesOrShow(TClientDataSet &ds, const QString &FailMessage);
