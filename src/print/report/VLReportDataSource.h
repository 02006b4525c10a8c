#pragma once
// A data source of a report template: an element type of the schematic, its network kind, the
// area the elements come from, the fields to fetch and a condition; dependent sources are
// fetched once per row of their parent. Rows come from the server (Labels mode 6) or, for a
// source its caller feeds, from the caller.
#include "print/report/VLReportDataSourceValues.h"
#include <QJsonObject>
#include <functional>
#include <memory>
#include <vector>

class TReportShablon;
class TReportDataSource;
using TArrayReportDataSource = std::vector<std::unique_ptr<TReportDataSource>>;

// Rows handed over by the caller: First, then Next until Eof; Value by field code. A source
// under another one starts with FirstUnder (the parent row's id) when set; RowId, when set, is
// the id the rows of a source under this one are asked with.
struct TReportRowFeed
{
    std::function<void()> First;
    std::function<void()> Next;
    std::function<bool()> Eof;
    std::function<QString(const QString &Field)> Value;
    std::function<void(int ParentId)> FirstUnder;
    std::function<int()> RowId;
};

// A feed over rows the caller holds: Rows[i][j] is the value of Fields[j] (other names: empty).
std::shared_ptr<TReportRowFeed> ReportTableFeed(const QStringList &Fields, const QList<QStringList> &Rows);
// A feed over a tree the caller holds, for sources nested at any depth: Rows gives the ids of the
// rows under a parent id (0 for the top rows), Value a field of the row of an id.
std::shared_ptr<TReportRowFeed> ReportTreeFeed(std::function<QList<int>(int ParentId)> Rows,
                                               std::function<QString(int Id, const QString &Field)> Value);

// What the requests and the system values read of the program's state.
struct TReportActiveState
{
    int ObjectId = 0, NetworkId = 0, IstokId = -1;
    QString Object, Kontur, Istok, Network, Period;
    QString SelectedIstoks;
    // The ids of the selected elements of a server type code, comma-separated.
    std::function<QString(int TypeInd)> SelectedIds;
};
// The state of the objects manager (empty without one); tests may replace it.
extern std::function<TReportActiveState()> ReportActiveState;

// The data source editor: true when it ended with OK (the source then holds the edit).
using TReportDataSourceEditFunc = std::function<bool(TReportDataSource &DS)>;
extern TReportDataSourceEditFunc ReportDataSourceEditor;

class TReportDataSource
{
public:
    TReportDataSource(TReportShablon *_Owner, TReportDataSource *_Parent);
    ~TReportDataSource();
    TReportDataSource(const TReportDataSource &) = delete;
    TReportDataSource &operator=(const TReportDataSource &) = delete;

    QString Name;
    int ObjType = -1;
    int NetType = 0;
    int AreaType = 0;
    QString Konturs;
    QString QueryWhere;
    // Set for a source whose rows the caller hands over.
    std::shared_ptr<TReportRowFeed> Feed;

    TReportShablon *Owner() const { return rs; }
    TReportDataSource *Parent() const { return fParent; }
    int FieldsCount() const { return int(fFields.size()); }
    void SetFieldsCount(int Count);
    QString GetField(int Index) const;
    void SetField(int Index, const QString &Value);
    // Trimmed; an empty code is ignored.
    void AddField(const QString &Cod);
    const QStringList &Fields() const { return fFields; }
    QString GetFieldsText() const;
    void SetFieldsText(const QString &Text);

    int ChildsCount() const { return int(fChilds.size()); }
    TReportDataSource *GetChild(int Index) const;
    // A child appended after an OK of the editor; none on cancel.
    TReportDataSource *CreateChild();
    // Appends a child as it is.
    TReportDataSource *AddChild();
    // A direct child freed, the last one moved into its slot.
    bool DeleteChild(TReportDataSource *DS);

    // Name, element type, network, area, contours, condition and codes; not the children.
    void Assign(const TReportDataSource &DS);
    // The editor on a copy; an OK assigns it back.
    bool Edit();

    // The request of Labels mode 6 for the rows under a parent element (0: a top-level fetch).
    // Empty with success when there is nothing to ask; raises ETextError with a Russian text
    // naming the source for a source that cannot be asked.
    QString BuildRequest(int IdElem) const;
    // Appends the rows; raises as BuildRequest does, and as the server call does.
    void FillValues(int IdElem, TReportDSRows &Rows) const;
    // The value of the field (lower case) in a row; empty when none.
    QString FindValue(const TReportDSRow *DSRow, const QString &FieldName) const;

    QJsonObject AsJSON() const;
    void FromJSON(const QJsonObject &JObj);

private:
    TReportShablon *rs;
    TReportDataSource *fParent;
    QStringList fFields;
    TArrayReportDataSource fChilds;
};
