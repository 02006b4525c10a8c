/*
 * Describes what a report fetches and turns it into rows. FillValues is the centre: it walks the
 * caller's feed when one is set, and otherwise has BuildRequest compose a JSON request from the
 * metadata, the condition and the active state, then copies the answer into TReportDSRows. Values
 * are stored by position in fFields, which FindValue relies on later, so the field list must not
 * change between the two. Sources form a tree in which each parent owns its children, and editing,
 * saving and loading work on that tree.
 */
#include "print/report/VLReportDataSource.h"
#include "model/ElementQuery.h"
#include "model/FormulaToSQL.h"
#include "model/MetaElements.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
// Without a manager the defaults stay: ids 0, IstokId -1 and no SelectedIds function, so callers
// must test that function before calling it.
TReportActiveState ManagerState()
{
    TReportActiveState s;
    if (!ObjectsManadger)
        return s;
    const TObjectsManadger &m = *ObjectsManadger;
    s.ObjectId = m.ActiveObject.Id;
    s.Object = m.ActiveObject.Caption;
    s.Kontur = m.ActiveKontur.Caption;
    s.NetworkId = m.ActiveNetwork.Id;
    s.Network = m.ActiveNetwork.Caption;
    s.IstokId = m.ActiveIstok.Id;
    s.Istok = m.ActiveIstok.Caption;
    s.Period = SerialToDateTime(m.ActivePeriod.aDate).toString(QStringLiteral("dd.MM.yyyy"));
    s.SelectedIstoks = m.GetSelectedIstoks();
    // Unlike the members copied above, the selection is looked up when the function is called, so
    // it can be newer than the rest of the state.
    s.SelectedIds = [](int TypeInd) {
        const TObjTypeParams &t = ObjTypes()[GetObjTypeByTypeInd(TypeInd)];
        return t.ObjectsArr ? t.ObjectsArr->GetSelectIds(true) : QString();
    };
    return s;
}

// Accepts "3, 14,15" and refuses an empty text, "3," and "3;4". BuildRequest pastes the matched
// text into the query, so loosening this pattern changes what can get there.
const QRegularExpression &ContourList()
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s*(,\\s*\\d+\\s*)*$"));
    return re;
}
} // namespace

std::function<TReportActiveState()> ReportActiveState = ManagerState;

// The closures share one position through a shared pointer and hold their own copies of Fields and
// Rows, so the caller's lists may go away. FirstUnder stays unset, so under a parent FillValues
// restarts with First and gives the same rows for each parent row.
std::shared_ptr<TReportRowFeed> ReportTableFeed(const QStringList &Fields, const QList<QStringList> &Rows)
{
    auto feed = std::make_shared<TReportRowFeed>();
    auto at = std::make_shared<int>(0);
    feed->First = [at] { *at = 0; };
    feed->Next = [at] { ++*at; };
    feed->Eof = [at, n = int(Rows.size())] { return *at >= n; };
    feed->Value = [at, Fields, Rows](const QString &Field) {
        const int col = int(Fields.indexOf(Field));
        // Field codes are matched with case. A row shorter than Fields yields an empty string for
        // the missing cells.
        return col < 0 ? QString() : Rows.value(*at).value(col);
    };
    return feed;
}
// Rows is asked once per start and its ids are kept until the next one. There is a single
// position, so starting again before a walk has ended abandons that walk.
std::shared_ptr<TReportRowFeed> ReportTreeFeed(std::function<QList<int>(int ParentId)> Rows,
                                               std::function<QString(int Id, const QString &Field)> Value)
{
    struct TState
    {
        QList<int> ids;
        int at = 0;
    };
    auto feed = std::make_shared<TReportRowFeed>();
    auto st = std::make_shared<TState>();
    feed->FirstUnder = [st, Rows](int ParentId) {
        st->ids = Rows(ParentId);
        st->at = 0;
    };
    // Copies the function just assigned, so FirstUnder must be set first. Capturing feed itself
    // would make it own itself and never be freed.
    feed->First = [first = feed->FirstUnder] { first(0); };
    feed->Next = [st] { ++st->at; };
    feed->Eof = [st] { return st->at >= st->ids.size(); };
    feed->RowId = [st] { return st->ids.value(st->at); };
    feed->Value = [st, Value](const QString &Field) { return Value(st->ids.value(st->at), Field); };
    return feed;
}

TReportDataSourceEditFunc ReportDataSourceEditor;

TReportDataSource::TReportDataSource(TReportShablon *_Owner, TReportDataSource *_Parent) : rs(_Owner), fParent(_Parent) {}

TReportDataSource::~TReportDataSource() = default;

void TReportDataSource::SetFieldsCount(int Count)
{
    // A negative count empties the list: this loop stops at 0 and the next one does not run.
    while (fFields.size() > std::max(0, Count))
        fFields.removeLast();
    while (fFields.size() < Count)
        fFields << QString();
}

QString TReportDataSource::GetField(int Index) const
{
    return fFields.value(Index);
}

void TReportDataSource::SetField(int Index, const QString &Value)
{
    if (Index >= 0 && Index < fFields.size())
        fFields[Index] = Value;
}

void TReportDataSource::AddField(const QString &Cod)
{
    const QString c = Cod.trimmed();
    if (!c.isEmpty())
        fFields << c;
}

QString TReportDataSource::GetFieldsText() const
{
    return fFields.join(QLatin1Char('#'));
}

void TReportDataSource::SetFieldsText(const QString &Text)
{
    // Splitting an empty text would give one empty field instead of none. Inner gaps are kept, so
    // "A##B" gives three fields with the middle one empty.
    fFields = Text.isEmpty() ? QStringList() : Text.split(QLatin1Char('#'));
}

TReportDataSource *TReportDataSource::GetChild(int Index) const
{
    return Index >= 0 && Index < ChildsCount() ? fChilds[Index].get() : nullptr;
}

// The child joins the list only after Edit succeeds; on a cancel, or with no editor set, it is
// destroyed here. The list owns the child whose pointer is returned.
TReportDataSource *TReportDataSource::CreateChild()
{
    auto child = std::make_unique<TReportDataSource>(rs, this);
    if (!child->Edit())
        return nullptr;
    fChilds.push_back(std::move(child));
    return fChilds.back().get();
}

TReportDataSource *TReportDataSource::AddChild()
{
    fChilds.push_back(std::make_unique<TReportDataSource>(rs, this));
    return fChilds.back().get();
}

bool TReportDataSource::DeleteChild(TReportDataSource *DS)
{
    for (size_t i = 0; i < fChilds.size(); ++i)
        if (fChilds[i].get() == DS) {
            // Order is not kept: deleting B from A, B, C, D leaves A, D, C. DS dangles once this
            // returns true.
            fChilds[i] = std::move(fChilds.back());
            fChilds.pop_back();
            return true;
        }
    return false;
}

// Feed, owner and parent also stay as they were, so a source keeps its feed through an edit.
void TReportDataSource::Assign(const TReportDataSource &DS)
{
    Name = DS.Name;
    ObjType = DS.ObjType;
    NetType = DS.NetType;
    AreaType = DS.AreaType;
    Konturs = DS.Konturs;
    QueryWhere = DS.QueryWhere;
    fFields = DS.fFields;
}

bool TReportDataSource::Edit()
{
    if (!ReportDataSourceEditor)
        return false;
    // The editor sees a copy with the same owner and parent but no children or feed, and a cancel
    // leaves this source untouched.
    TReportDataSource copy(rs, fParent);
    copy.Assign(*this);
    if (!ReportDataSourceEditor(copy))
        return false;
    Assign(copy);
    return true;
}

// Checks the fields, generates the query, fills in the active ids, appends the condition and then
// narrows by area or by parent. Raises when a field is unknown, the condition cannot be translated
// or the contour list is blank or malformed.
QString TReportDataSource::BuildRequest(int IdElem) const
{
    if (fFields.isEmpty())
        return {};
    const TMetaElement *meta = MetaElements.GetElement(ObjType, NetType);
    if (!meta)
        return {};
    const QStringList known = meta->GetFieldsCods(NetType);
    for (const QString &f : fFields)
        if (!known.contains(f, Qt::CaseInsensitive))
            throw ETextError(QStringLiteral("Поле «%1» не найдено у элементов источника данных «%2»").arg(f, Name));
    TCodsArr cods;
    // Codes used in the condition are merged with the fetched ones, so GenQuery also learns of
    // fields that only the condition mentions.
    GetFormulaFieldCods(QueryWhere, cods);
    MergeCodsArr(cods, fFields);
    // True in exactly the cases where the request below carries an "Istok" or "Ids" member.
    const bool withId = AreaType == 2 || AreaType == 3 || AreaType == 4 || IdElem > 0;
    QString query;
    meta->GenQuery(cods, true, query, withId);
    if (query.isEmpty())
        return {};
    const TReportActiveState st = ReportActiveState();
    // Done before the condition is appended, so these two markers are replaced in the generated
    // text only.
    query.replace(QStringLiteral("#IdNetwork#"), QString::number(st.NetworkId), Qt::CaseInsensitive);
    query.replace(QStringLiteral("#IdObject#"), QString::number(st.ObjectId), Qt::CaseInsensitive);
    QString where;
    try {
        FormulaToSQL(QueryWhere, meta, where);
    } catch (const ETextError &e) {
        // Raised again to add the source's name, which the translator is not given.
        throw ETextError(QStringLiteral("Ошибка в условии источника данных «%1»: %2").arg(Name, e.Text()));
    }
    if (!where.trimmed().isEmpty())
        query += QStringLiteral(" AND (") + where + QLatin1Char(')');

    QJsonObject req;
    // Without a parent the area decides which elements come back; with one, only the parent's id
    // is sent and the area is not consulted.
    if (IdElem < 1) {
        switch (AreaType) {
        case 1:
            if (Konturs.trimmed().isEmpty())
                throw ETextError(QStringLiteral("Не выбраны контуры в источнике данных «%1»").arg(Name));
            if (!ContourList().match(Konturs).hasMatch())
                throw ETextError(QStringLiteral("Контуры источника данных «%1» заданы неверно").arg(Name));
            // Contours "3, 14" become "Schem.IdKontur IN (3,14)".
            query.replace(QStringLiteral("#IdKontur#"), QStringLiteral("Schem.IdKontur IN (") + QString(Konturs).remove(QLatin1Char(' ')) + QLatin1Char(')'),
                          Qt::CaseInsensitive);
            break;
        case 2: req.insert(QLatin1String("Istok"), QString::number(st.IstokId)); break;
        case 3: req.insert(QLatin1String("Istok"), st.SelectedIstoks); break;
        case 4: req.insert(QLatin1String("Ids"), st.SelectedIds ? st.SelectedIds(ObjType) : QString()); break;
        default: break;
        }
    } else {
        req.insert(QLatin1String("Ids"), QString::number(IdElem));
    }
    req.insert(QLatin1String("Network"), st.NetworkId);
    req.insert(QLatin1String("Query"), query);
    return QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
}

// A feed takes precedence, and no request is built when one is set. Rows are added to those
// already in Rows.
void TReportDataSource::FillValues(int IdElem, TReportDSRows &Rows) const
{
    const int n = FieldsCount();
    if (Feed) {
        if (IdElem != 0 && Feed->FirstUnder)
            Feed->FirstUnder(IdElem);
        else if (Feed->First)
            Feed->First();
        // A feed without Eof gives no rows.
        while (Feed->Eof && !Feed->Eof()) {
            const int r = Rows.AddRow(Feed->RowId ? Feed->RowId() : 0, n);
            for (int i = 0; i < n; ++i)
                Rows.UpdateRowValue(r, i, Feed->Value ? Feed->Value(fFields[i]) : QString());
            // Without Next the position could not advance and the loop might never end, so one row
            // is taken.
            if (!Feed->Next)
                break;
            Feed->Next();
        }
        return;
    }
    const QString request = BuildRequest(IdElem);
    if (request.isEmpty())
        return;
    ReadElementQuery(request, [&](TClientDataSet &ds) {
        TField *id = ds.FindField(u"Id");
        std::vector<TField *> cols;
        std::vector<bool> flags;
        // Columns are looked up once before the rows are read, and both vectors stay parallel to
        // fFields. A field counts as boolean if either the answer or the metadata says so, which
        // covers flags sent as another type.
        for (const QString &f : fFields) {
            TField *c = ds.FindField(f);
            cols.push_back(c);
            flags.push_back(c && (c->DataType() == vlproto::FieldType::Boolean || MetaElements.GetField(ObjType, NetType, f).aType == tpBool));
        }
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int r = Rows.AddRow(id ? id->AsInteger() : 0, n);
            for (int i = 0; i < n; ++i) {
                TField *c = cols[i];
                // A column absent from the answer is skipped, yet its position remains, so later
                // values do not shift.
                if (!c)
                    continue;
                if (flags[i])
                    Rows.UpdateRowValue(r, i, c->IsNull() ? QString() : c->AsBoolean() ? QStringLiteral("Да") : QStringLiteral("Нет"));
                else
                    Rows.UpdateRowValue(r, i, c->AsString());
            }
        }
    });
}

// Only the stored code is lowered, so a FieldName containing capitals finds nothing. With
// duplicate codes the first one wins.
QString TReportDataSource::FindValue(const TReportDSRow *DSRow, const QString &FieldName) const
{
    if (!DSRow)
        return {};
    for (int i = 0; i < fFields.size(); ++i)
        if (fFields[i].toLower() == FieldName)
            return DSRow->Values.value(i);
    return {};
}

// Recurses through the children; the feed is not written and has to be set again after loading.
QJsonObject TReportDataSource::AsJSON() const
{
    QJsonObject o;
    o.insert(QLatin1String("Name"), Name);
    o.insert(QLatin1String("Obj"), ObjType);
    o.insert(QLatin1String("Net"), NetType);
    o.insert(QLatin1String("Area"), AreaType);
    o.insert(QLatin1String("Fields"), GetFieldsText());
    o.insert(QLatin1String("Konturs"), Konturs);
    o.insert(QLatin1String("Where"), QueryWhere);
    if (!fChilds.empty()) {
        QJsonArray arr;
        for (const auto &c : fChilds)
            arr.append(c->AsJSON());
        o.insert(QLatin1String("childs"), arr);
    }
    return o;
}

// Replaces the whole state except the feed, and frees the old children, so pointers to them become
// invalid. Missing members fall back to empty text or 0, but a missing "Obj" gives -1, the value
// of a new source.
void TReportDataSource::FromJSON(const QJsonObject &JObj)
{
    Name = JObj.value(QLatin1String("Name")).toString();
    ObjType = JObj.value(QLatin1String("Obj")).toInt(-1);
    NetType = JObj.value(QLatin1String("Net")).toInt();
    AreaType = JObj.value(QLatin1String("Area")).toInt();
    SetFieldsText(JObj.value(QLatin1String("Fields")).toString());
    Konturs = JObj.value(QLatin1String("Konturs")).toString();
    QueryWhere = JObj.value(QLatin1String("Where")).toString();
    fChilds.clear();
    for (const QJsonValue &v : JObj.value(QLatin1String("childs")).toArray())
        if (v.isObject())
            AddChild()->FromJSON(v.toObject());
}
