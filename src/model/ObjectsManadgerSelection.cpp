// Questions and changes over every element type: the selection, its JSON text, group changes of
// styles, symbols, widths and positions, extreme objects, source lists and pipe routes; and the
// per-user defaults of new elements.
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/FixedObject.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cfloat>
#include <cmath>

namespace {

void RepaintWindows()
{
    CallHook(MainServices.UpdateSchemWindows);
}

// Every array's loop over its objects, in registry order.
template <class F>
void ForEachObject(const TObjectsManadger &m, F f)
{
    // Types without an array and empty slots are passed over, so f gets a non-null object each
    // time. The walk goes by index: f may change an object's state, but removing or reordering
    // elements inside it could make the walk miss one.
    for (int t = 0; t < TObjectsManadger::Count(); ++t)
        if (TSchemObjectsArr *a = m.Objects(TObjType(t)))
            for (int i = 0; i < a->Count(); ++i)
                if (TSchemObject *o = a->Elements(i))
                    f(TObjType(t), o);
}

// The object of a type code and id, when it is loaded.
TSchemObject *FindByTip(const TObjectsManadger &m, int Tip, int Id)
{
    // The obNil test comes before the array lookup, so an unknown type code never reaches Objects.
    // Null stands alike for an unknown code, a type without an array and an id that is not loaded;
    // callers only have to test the result.
    const TObjType t = GetObjTypeByTypeInd(Tip);
    const TSchemObjectsArr *a = t != obNil ? m.Objects(t) : nullptr;
    return a ? a->Find(Id) : nullptr;
}

// A style change of one object inside its repaint bracket.
template <class S, class F>
void ChangeStyle(TSchemObject *o, F change)
{
    // The cast decides whether the change applies at all: an object with no style, or with a style
    // of another class, is left alone and gets no repaint bracket.
    if (auto *s = dynamic_cast<S *>(o->Style())) {
        o->BeginUpdate(true);
        change(*s);
        o->EndUpdate(true);
    }
}

} // namespace

bool TObjectsManadger::IsSelObjects() const
{
    // Here -1 is passed in place of an element id and asks whether the array has any selection.
    // The first array that answers yes ends the search.
    for (int t = 0; t < Count(); ++t)
        if (const TSchemObjectsArr *a = Objects(TObjType(t)); a && a->IsSelected(-1))
            return true;
    return false;
}

bool TObjectsManadger::IsElemSelected(int Id, int Tip) const
{
    // An unknown type code or a type without an array counts as not selected rather than as an
    // error.
    const TObjType t = GetObjTypeByTypeInd(Tip);
    const TSchemObjectsArr *a = t != obNil ? Objects(t) : nullptr;
    return a && a->IsSelected(Id);
}

QString TObjectsManadger::GetSelectingElems(const TObjectTypesSet &_ExceptTypes) const
{
    // The arrays' texts are joined in registry order with nothing put between them, so any
    // separator has to come from GetSelectIds itself.
    QString out;
    try {
        for (int t = 0; t < Count(); ++t)
            if (const TSchemObjectsArr *a = Objects(TObjType(t)); a && !_ExceptTypes.Contains(TObjType(t)))
                out += a->GetSelectIds(false);
    } catch (const std::exception &) {
        // The text gathered so far is dropped, since a partial list would look like the whole
        // selection. The caller cannot tell this result from an empty selection.
        return QString();
    }
    return out;
}

void TObjectsManadger::CancelObjSelection()
{
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->UnSelect(-1);
    RepaintWindows();
}

void TObjectsManadger::MakeObjSelection(const TPoint &P1, const TPoint &P2)
{
    // The two corners may come in any order, so each axis is sorted first: a drag from (300, 50)
    // to (100, 200) gives 100 to 300 across and 50 to 200 down.
    const TRealRect r{double(std::min(P1.X, P2.X)), double(std::max(P1.X, P2.X)), double(std::min(P1.Y, P2.Y)),
                      double(std::max(P1.Y, P2.Y))};
    // The Alt key is read once, before the loop, so one drag treats every type alike even if the
    // key is let go meanwhile.
    const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    // Types switched off in SelObjects are skipped whole, and their earlier selection stays. With
    // SelectInKonturOnly the last step walks the entire array of a switched-on type, so elements
    // of other contours that were selected before this drag lose their selection too.
    for (const TSelObjects &row : SelObjects) {
        TSchemObjectsArr *a = row.IsSelected ? Objects(row.ObjType) : nullptr;
        if (!a)
            continue;
        // These three types are tested object by object with InSelectionRect, and Alt has no
        // effect on them. The others leave the test to their array, which is told about Alt.
        if (row.ObjType == obLine || row.ObjType == obTxt || row.ObjType == obRoad) {
            for (int i = 0; i < a->Count(); ++i)
                if (TSchemObject *o = a->Elements(i); o && o->InSelectionRect(r))
                    o->SetIsSelected(true);
        } else {
            a->SelectInRect(r, alt);
        }
        // only the active contour's elements when the user asked so
        if (SelectInKonturOnly)
            for (int i = 0; i < a->Count(); ++i)
                if (TSchemObject *o = a->Elements(i); o && o->IsSelected() && o->IdKontur() != ActiveKontur.Id)
                    o->SetIsSelected(false);
    }
    // Called once, after every type has been selected and filtered by contour, so that it works
    // from the final selection flags.
    FillOperObj();
    RepaintWindows();
}

void TObjectsManadger::ShowElemsFromDataSet(TClientDataSet &_DS)
{
    const int packets = _DS.PacketRecords;
    const bool fetch = _DS.FetchOnDemand;
    struct TRestore
    {
        TObjectsManadger &m;
        TClientDataSet &ds;
        ~TRestore()
        {
            ds.PacketRecords = -1;
            ds.FetchOnDemand = false;
            // Being in a destructor, this runs on each way out, including the early return when a
            // column is absent and an exception from Open. It comes after the row loop, when the
            // selection is final.
            m.FillOperObj();
            RepaintWindows();
        }
    } restore{*this, _DS};
    Q_UNUSED(packets);
    Q_UNUSED(fetch);
    // Set ahead of Open, so that a dataset opened here already brings its rows in packets of 2000
    // as the loop reaches them.
    _DS.PacketRecords = 2000;
    _DS.FetchOnDemand = true;
    if (!_DS.Active())
        _DS.Open();
    TField *tip = _DS.FindField(QStringLiteral("Tip"));
    TField *id = _DS.FindField(QStringLiteral("Id"));
    // Without both columns no row can be matched to an object, so nothing is selected.
    if (!tip || !id)
        return;
    for (_DS.First(); !_DS.Eof(); _DS.Next()) {
        // The try is inside the loop: a row that throws is passed over and the rows after it are
        // still selected.
        try {
            if (TSchemObject *o = FindByTip(*this, tip->AsInteger(), id->AsInteger()))
                o->Select(false);
        } catch (const std::exception &) {
        }
    }
}

// Writes the selection as compact JSON that LoadSelectionSet reads back, for example
// {"Elems":[{"Id":12,"Tip":3}]}. Tip holds the type code from the registry, not the TObjType
// value, because FindByTip looks objects up by that code. With nothing selected the text is {},
// which reads back as a valid set of no elements.
QString TObjectsManadger::GetSelectionSet() const
{
    QJsonArray elems;
    ForEachObject(*this, [&elems, this](TObjType t, TSchemObject *o) {
        if (o->IsSelected())
            elems.append(QJsonObject{{QStringLiteral("Id"), o->Id()}, {QStringLiteral("Tip"), GetObjsArray(t).TypeInd}});
    });
    QJsonObject root;
    if (!elems.isEmpty())
        root.insert(QStringLiteral("Elems"), elems);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Adds the listed objects to the present selection; nothing is unselected first, so a caller who
// wants a replacement calls CancelObjSelection beforehand. Text that is not a JSON object is
// reported to the user and leaves the selection as it was.
void TObjectsManadger::LoadSelectionSet(const QString &_ElemsSet)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(_ElemsSet.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        AddMessageLine(QStringLiteral("Набор выделения не прочитан: неверный формат"));
        return;
    }
    for (const QJsonValue &v : doc.object().value(QStringLiteral("Elems")).toArray()) {
        const QJsonObject e = v.toObject();
        const QJsonValue id = e.value(QStringLiteral("Id"));
        const QJsonValue tip = e.value(QStringLiteral("Tip"));
        // toInt would turn an absent or textual value into 0, so entries without two numbers are
        // dropped before the lookup.
        if (!id.isDouble() || !tip.isDouble())
            continue;
        // A saved set may name objects that are not loaded now; those entries are ignored.
        if (TSchemObject *o = FindByTip(*this, tip.toInt(), id.toInt()))
            o->Select(false);
    }
    FillOperObj();
    RepaintWindows();
}

void TObjectsManadger::SetGroupLineStyle(int _LId)
{
    // The style is looked up once for the whole group. An id of zero or less passes null to
    // SetLineStyle for each object changed.
    TLineStyle *style = _LId > 0 ? LineStylesManadger.GetById(_LId) : nullptr;
    ForEachObject(*this, [this, style](TObjType t, TSchemObject *o) {
        // Polygons take part along with polylines. ChangeStyle then drops those whose style is not
        // a TSOPolylineStyle.
        const TGeometryType g = GetObjsArray(t).GeomType;
        if (o->IsSelected() && (g == gPolygon || g == gPolyline))
            ChangeStyle<TSOPolylineStyle>(o, [style](TSOPolylineStyle &s) { s.SetLineStyle(style); });
    });
}

void TObjectsManadger::SetGroupFillStyle(int _LId)
{
    // As with line styles, an id of zero or less passes null on, here to SetFillStyle, and only
    // polygons are considered.
    TFillStyle *style = _LId > 0 ? FillStylesManadger.GetById(_LId) : nullptr;
    ForEachObject(*this, [this, style](TObjType t, TSchemObject *o) {
        if (o->IsSelected() && GetObjsArray(t).GeomType == gPolygon)
            ChangeStyle<TSOPolygonStyle>(o, [style](TSOPolygonStyle &s) { s.SetFillStyle(style); });
    });
}

// Unlike the other group changes this one works on a single type, because a symbol is found by
// type code and id together. Selected elements of other types are untouched, and a type that is
// not a point type is refused before the lookup.
void TObjectsManadger::SetGroupSymbol(int _OT, int _SId)
{
    const TObjType t = GetObjTypeByTypeInd(_OT);
    TSchemObjectsArr *a = t != obNil ? Objects(t) : nullptr;
    if (!a || GetObjsArray(t).GeomType != gPoint)
        return;
    TSymbol *symbol = _SId > 0 ? SymbolsManadger.GetByTypeAndId(_OT, _SId) : nullptr;
    // The cast also covers empty slots, since casting a null pointer gives null.
    for (int i = 0; i < a->Count(); ++i)
        if (auto *f = dynamic_cast<TFixedObject *>(a->Elements(i)); f && f->IsSelected())
            f->SetSymbol(symbol);
}

void TObjectsManadger::SetGroupWidth(double _Value)
{
    ForEachObject(*this, [this, _Value](TObjType t, TSchemObject *o) {
        // Both tests are needed: the cast finds objects that have SetUserTol, and the geometry
        // test keeps out those of them whose type is not a polyline.
        if (auto *pp = dynamic_cast<TPolyPixObject *>(o); pp && o->IsSelected() && GetObjsArray(t).GeomType == gPolyline)
            pp->SetUserTol(_Value);
    });
}

void TObjectsManadger::OffsetObjects(double dX, double dY)
{
    // The objects move without a repaint each; the windows repaint once afterwards.
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->OffsetOpers(dX, dY, false);
    RepaintWindows();
}

void TObjectsManadger::ScaleObjects(double dX, double dY, const TRealPoint &LPoint)
{
    // The objects move without a repaint each; the windows repaint once afterwards.
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->ScaleOpers(dX, dY, LPoint, false);
    RepaintWindows();
}

TRealPoint TObjectsManadger::GetSchemLeftPoint() const
{
    // The start value marks an axis that no object has changed. FLT_MAX is held exactly in a
    // double, so the equality test at the end is reliable. The running point passes from array to
    // array, and each axis is checked by itself; an empty schematic gives (0, 0).
    constexpr double kStart = FLT_MAX;
    TRealPoint p{kStart, kStart};
    for (int t = 0; t < Count(); ++t)
        if (const TSchemObjectsArr *a = Objects(TObjType(t)))
            p = a->SetMinPoint(p);
    return {p.X == kStart ? 0 : p.X, p.Y == kStart ? 0 : p.Y};
}

TRealPoint TObjectsManadger::GetLeftPointOpers() const
{
    // Same scheme as GetSchemLeftPoint, but over the operative objects, and an axis nobody has set
    // comes back as -1 instead of 0.
    constexpr double kStart = FLT_MAX;
    TRealPoint p{kStart, kStart};
    for (int t = 0; t < Count(); ++t)
        if (const TSchemObjectsArr *a = Objects(TObjType(t)))
            p = a->SetMinOperPoint(p);
    return {p.X == kStart ? -1 : p.X, p.Y == kStart ? -1 : p.Y};
}

// Finds the object whose frame reaches furthest to one side: 0 is left, 1 right, 2 top, and any
// other value bottom. Returns null when no objects are loaded.
TSchemObject *TObjectsManadger::GetEdgeElement(int _EdgeType) const
{
    TSchemObject *best = nullptr;
    qint64 bestKey = 0;
    ForEachObject(*this, [&](TObjType, TSchemObject *o) {
        const TRealRect &r = o->FrameRect();
        // Right and bottom keys are negated so that the smallest key wins on every side: right
        // edges 10.2 and 14.7 give -11 and -15, and the second is taken. Rounding to whole units
        // makes near edges equal: left edges 5.9 and 5.1 both give 5.
        qint64 key;
        switch (_EdgeType) {
        case 0: key = qint64(std::floor(r.Left)); break;
        case 1: key = -qint64(std::ceil(r.Right)); break;
        case 2: key = qint64(std::floor(r.Top)); break;
        default: key = -qint64(std::ceil(r.Bottom)); break;
        }
        // The strict comparison leaves a tie with the object met first, in registry order.
        if (!best || key < bestKey) {
            best = o;
            bestKey = key;
        }
    });
    return best;
}

// List type 0 gives only the passed source, 1 adds the children the server returns for it, and 2
// ignores it and lists the selected obKotel and obCTP objects. Any other value gives an empty
// list. An exception ends the gathering, and what was collected so far is returned.
TIstsList TObjectsManadger::GetIstoks(int _ListType, const TActiveIstokRec &_FromIst) const
{
    TIstsList out;
    try {
        switch (_ListType) {
        case 0:
            out.append({_FromIst.Id, _FromIst.Caption});
            break;
        case 1: {
            // Added before the server is asked, so the list still holds the source itself if the
            // request fails.
            out.append({_FromIst.Id, _FromIst.Caption});
            TClientDataSet &ds = DM->cdsSpisok;
            TCloseOnExit closing{ds};
            ds.Close();
            DM->AppServer(QStringLiteral("GetIstokChilds"), {_FromIst.Id, 0, 0});
            ds.Open();
            TField &id = ds.FieldByName(QStringLiteral("Id"));
            TField &cap = ds.FieldByName(QStringLiteral("Caption"));
            for (ds.First(); !ds.Eof(); ds.Next())
                out.append({id.AsInteger(), cap.AsString()});
            break;
        }
        case 2:
            for (TObjType t : {obKotel, obCTP})
                if (const TSchemObjectsArr *a = Objects(t))
                    for (int i = 0; i < a->Count(); ++i)
                        if (const TSchemObject *o = a->Elements(i); o && o->IsSelected())
                            out.append({o->Id(), o->GetCaption()});
            break;
        default:
            break;
        }
    } catch (const std::exception &) {
    }
    return out;
}

QString TObjectsManadger::GetSelectedIstoks() const
{
    QVector<TObjType> types;
    // The network's Base decides which types count as sources. A value not listed leaves types
    // empty, and the result is then an empty string.
    switch (ActiveNetwork.Base) {
    case 0:
    case 1: types = {obKotel, obCTP}; break;
    case 2: types = {obReservuar}; break;
    case 3: types = {obDrClear}; break;
    case 4: types = {obTKONeutralizer, obTKOUtiler, obTKOKeeper, obTKOImport}; break;
    case 5: types = {obEL_IST}; break;
    default: break;
    }
    QStringList ids;
    for (TObjType t : types)
        for (int id : SelectedIds(t))
            ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

// Asks the server for the pipe path through the chosen points. Two or more points are sent as they
// stand; a single point is joined to the active source, which goes first. No points, or only the
// source itself, means there is no route to ask for, and the result is empty.
TIntArr TObjectsManadger::GetMarshrut(int _Mode) const
{
    QString points;
    if (PezoRoutePoints.size() >= 2) {
        for (const TSchemObject *p : PezoRoutePoints)
            points += QLatin1Char(',') + QString::number(p->Id());
    } else if (PezoRoutePoints.size() == 1 && PezoRoutePoints[0]->Id() != ActiveIstok.Id) {
        const TSchemObjectsArr *a = Objects(ActiveIstok.aType);
        const TSchemObject *istok = a ? a->Find(ActiveIstok.Id) : nullptr;
        points = QLatin1Char(',') + (istok ? QString::number(istok->Id()) : QString()) + QLatin1Char(',')
                 + QString::number(PezoRoutePoints[0]->Id());
    }
    if (points.isEmpty())
        return {};
    // Each id was added with a comma before it, so the first character goes: points 4 and 7 make
    // ",4,7" and are sent as "4,7".
    points.remove(0, 1);
    DM->cdsSpisok.Close();
    const QString path = DM->AppServer(QStringLiteral("GetUchPath"), {ActiveObject.Id, ActiveNetwork.Id, ActiveIstok.Id, QString(),
                                                                      QString(), points, _Mode})
                             .toString();
    TIntArr out;
    // A blank reply means no path and is not an error, unlike a reply that cannot be read.
    if (path.trimmed().isEmpty())
        return out;
    for (const QString &piece : path.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        // One piece that is not a number rejects the whole reply, so a route with gaps is never
        // returned. The message quotes at most the first 60 characters.
        if (!ok)
            throw ETextError(QStringLiteral("Маршрут не построен: сервер вернул \"%1\"").arg(path.left(60)));
        // Prepending turns the server's order round: a reply of "3,5,8" comes out as 8, 5, 3.
        out.prepend(id);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Defaults of new elements
// ---------------------------------------------------------------------------------------------

QString TObjectsManadger::DefElemsParamsJson() const
{
    // The keys are built from MetaName and must stay in step with ReadDefElemsParams. The caption
    // sits under the bare name and the rest under suffixes, so two types sharing a MetaName would
    // overwrite each other. Width and height are written for point types only.
    QJsonObject o;
    for (int t = 0; t < Count(); ++t) {
        const TObjTypeParams &p = GetObjsArray(t);
        const QString &m = p.MetaName;
        if (p.has_Cap)
            o.insert(m, p.DefCap);
        o.insert(m + QStringLiteral("_Symbol"), p.DefSymbol);
        o.insert(m + QStringLiteral("_Line"), p.DefLineStyle);
        o.insert(m + QStringLiteral("_Fill"), p.DefFillStyle);
        o.insert(m + QStringLiteral("_PrintWidth"), p.DefPrintWidth);
        if (p.GeomType == gPoint) {
            o.insert(m + QStringLiteral("_W"), p.DefWidth);
            o.insert(m + QStringLiteral("_H"), p.DefHeight);
        }
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool TObjectsManadger::ReadDefElemsParams(const QString &Text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
    // Checked before the registry is touched, so on false the defaults are exactly as they were.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // A key absent from the text reads as 0, and an absent caption as an empty string, so these
    // fields are overwritten in any case. Width and height differ: they are tested with contains
    // and keep their present value when the text lacks them.
    auto integer = [&o](const QString &key) { return o.value(key).toInt(); };
    for (int t = 0; t < Count(); ++t) {
        TObjTypeParams &p = GetObjsArray(t);
        const QString &m = p.MetaName;
        if (p.has_Cap)
            p.DefCap = o.value(m).toString();
        p.DefSymbol = integer(m + QStringLiteral("_Symbol"));
        p.DefLineStyle = integer(m + QStringLiteral("_Line"));
        p.DefFillStyle = integer(m + QStringLiteral("_Fill"));
        p.DefPrintWidth = integer(m + QStringLiteral("_PrintWidth"));
        if (o.contains(m + QStringLiteral("_W")))
            p.DefWidth = integer(m + QStringLiteral("_W"));
        if (o.contains(m + QStringLiteral("_H")))
            p.DefHeight = integer(m + QStringLiteral("_H"));
    }
    return true;
}

void TObjectsManadger::LoadDefElemsParams()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    TCloseOnExit closing{ds};
    DM->AppServerThenOpen(QStringLiteral("EditUser"), {CurrUserId, 0, QString(), 0}, {&ds});
    // No row for the user, or a blank DefCaps further down, is a normal case: the start values
    // stay and no message is shown.
    if (ds.IsEmpty())
        return;
    const QString text = ds.FieldByName(QStringLiteral("DefCaps")).AsString();
    if (text.trimmed().isEmpty())
        return;
    // A damaged text keeps the start values; the user is told, the start goes on.
    if (!ReadDefElemsParams(text))
        AddMessageLine(QStringLiteral("Параметры новых элементов пользователя не прочитаны: неверный формат. Использованы значения по умолчанию."));
}

void TObjectsManadger::SaveDefElemsParams()
{
    const QString text = DefElemsParamsJson();
    TClientDataSet &ds = DM->cdsPotrSystem;
    TCloseOnExit closing{ds};
    ds.Close();
    // The same call that LoadDefElemsParams makes fetches the user's row first, because the new
    // text is written through the dataset: Edit opens the row, Post keeps the change locally, and
    // ApplyUpdatesOrShow hands it on.
    DM->AppServer(QStringLiteral("EditUser"), {CurrUserId, 0, QString(), 0});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("DefCaps")).SetAsString(text);
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка при записи настроек цветов!"));
}
