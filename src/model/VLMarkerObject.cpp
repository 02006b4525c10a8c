/*
 * Holds the symbols drawn over chosen elements, and saves and restores them as JSON. The manager
 * owns the markers, but a marker only points to its element and symbol, so an element's markers
 * have to go before the element is freed. Adding looks the pair up by ids first, and reading a set
 * goes through the same path, so repeated entries add nothing. Removal does not keep the list
 * order, which is also the order of painting and writing.
 */
#include "model/VLMarkerObject.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/SchemViewParams.h"
#include "shell/MainHooks.h"
#include "styles/VLSymbols.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>

TRealRect TVLMarker::GetRect(double _Sc, int _HP, int _VP) const
{
    if (!symbol || !Elem)
        return {};
    TRealRect r = symbol->GetRect(false, 0, false, false);
    // The extent as the marker is drawn: one symbol unit is PaintScale(1) pixels.
    const double k = PaintScale(1);
    // The zoom _Sc moves only the centre, not the size. With koef 2 and scale 1, a symbol spanning
    // -3..3 becomes -6..6 pixels; an element at X = 100 with _Sc 0.5 and _HP 20 is centred at 30,
    // so the result is 24..36.
    r = {r.Left * k, r.Right * k, r.Top * k, r.Bottom * k};
    const TRealPoint c = Elem->CenterMass(-1);
    return r.Offset(c.X * _Sc - _HP, c.Y * _Sc - _VP);
}

void TVLMarker::Paint(const TSchemViewParams &_ViewParams, double _Sc) const
{
    if (!Elem || !symbol || !Elem->CanPaint() || !Elem->IsVisible(&_ViewParams) || Elem->InEdit())
        return;
    const TRealPoint c = Elem->CenterMass(-1);
    TSchemViewParams view = _ViewParams;
    // A view subtracts its delta from the scaled coordinate, so the negated screen point puts the
    // symbol's own origin on the element: for an element at pixel 30, DeltaX is -30 and symbol
    // point 0 lands at 0 + 30.
    view.DeltaX = -RoundToInt(c.X * _ViewParams.dScale - _ViewParams.DeltaX);
    view.DeltaY = -RoundToInt(c.Y * _ViewParams.dScale - _ViewParams.DeltaY);
    view.dScale = PaintScale(_Sc);
    const bool bw = _ViewParams.PaintMode == opmScreenBW || _ViewParams.PaintMode == opmPrintBW;
    symbol->Paint(view, 0, false, false, false, {}, bw ? 0 : -1, bw ? 0xFFFFFF : -1);
}

int TVLMarkersManadger::IndexOf(int ElemId, int SymbolId) const
{
    for (size_t i = 0; i < markers.size(); ++i) {
        const TVLMarker &m = *markers[i];
        if (m.Elem && m.symbol && m.Elem->Id() == ElemId && m.symbol->Id() == SymbolId)
            return int(i);
    }
    return -1;
}

void TVLMarkersManadger::RemoveAt(size_t I)
{
    // Removing index 1 from A, B, C, D leaves A, D, C; indices and order held from before the call
    // are no longer valid.
    if (I + 1 != markers.size())
        markers[I] = std::move(markers.back());
    markers.pop_back();
}

TVLMarker *TVLMarkersManadger::Add(TSchemObject *_Elem, TSymbol *_Symbol, double _Koef)
{
    TSymbol *sym = _Symbol ? _Symbol : ActiveSymbol;
    if (!sym || !_Elem || IndexOf(_Elem->Id(), sym->Id()) >= 0)
        return nullptr;
    markers.push_back(std::make_unique<TVLMarker>(_Elem, sym));
    markers.back()->koef = _Koef;
    return markers.back().get();
}

TVLMarker *TVLMarkersManadger::AddOrDel(TSchemObject *_Elem, TSymbol *_Symbol, double _Koef)
{
    // Resolved before the search, so that a call without a symbol can also remove the active
    // symbol's marker.
    TSymbol *sym = _Symbol ? _Symbol : ActiveSymbol;
    if (!sym || !_Elem)
        return nullptr;
    const int i = IndexOf(_Elem->Id(), sym->Id());
    if (i >= 0) {
        RemoveAt(size_t(i));
        return nullptr;
    }
    return Add(_Elem, sym, _Koef);
}

void TVLMarkersManadger::ClearWithoutParents()
{
    // Goes from the end because RemoveAt moves the last marker into the freed slot: that one has
    // been checked already, while a forward loop would step over it. The test precedes the
    // decrement, so an empty list never wraps the unsigned index.
    for (size_t i = markers.size(); i-- > 0;)
        if (!markers[i]->Elem)
            RemoveAt(i);
}

void TVLMarkersManadger::DelByElem(int _Id)
{
    for (size_t i = markers.size(); i-- > 0;)
        if (markers[i]->Elem && markers[i]->Elem->Id() == _Id)
            RemoveAt(i);
}

void TVLMarkersManadger::DropElem(const TSchemObject *_Elem)
{
    // Compares the pointers alone and reads nothing from the element, which may be partly
    // destroyed by now.
    for (size_t i = markers.size(); i-- > 0;)
        if (markers[i]->Elem == _Elem)
            RemoveAt(i);
}

void TVLMarkersManadger::DelBySymbol(int _Id)
{
    // Clears even the markers without a symbol, which the loop below passes over.
    if (_Id == -1) {
        Clear();
        return;
    }
    for (size_t i = markers.size(); i-- > 0;)
        if (markers[i]->symbol && markers[i]->symbol->Id() == _Id)
            RemoveAt(i);
}

TVLMarker *TVLMarkersManadger::GetByElem(int _Id) const
{
    for (const auto &m : markers)
        if (m->Elem && m->Elem->Id() == _Id)
            return m.get();
    return nullptr;
}

void TVLMarkersManadger::SetActive(int _Id)
{
    ActiveSymbol = SymbolsManadger.GetById(_Id);
}

void TVLMarkersManadger::PaintAll(const TSchemViewParams &_ViewParams, double _Sc) const
{
    for (const auto &m : markers)
        m->Paint(_ViewParams, _Sc);
}

void TVLMarkersManadger::PaintAllOpers(const TSchemViewParams &_ViewParams, double _Sc) const
{
    for (const auto &m : markers)
        if (m->Elem && m->Elem->IsInOpers())
            m->Paint(_ViewParams, _Sc);
}

QString TVLMarkersManadger::ToJSON() const
{
    QJsonObject root;
    QJsonArray elems;
    for (const auto &m : markers) {
        // Neither scale nor koef is written, so a marker read back has both at 1.
        if (!m->Elem || !m->symbol)
            continue;
        QJsonObject e;
        e.insert(QStringLiteral("Id"), m->Elem->Id());
        e.insert(QStringLiteral("Tip"), m->Elem->GetTypeInd());
        e.insert(QStringLiteral("Symb"), m->symbol->Id());
        elems.append(e);
    }
    if (!elems.isEmpty())
        root.insert(QStringLiteral("Elems"), elems);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

namespace {

// An integer member; false when absent or not a whole number.
bool IntMember(const QJsonObject &o, const char *key, int &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range is checked before the cast, since converting a double outside the int range is
    // undefined. 7.0 is accepted, 7.5 is not.
    if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX)
        return false;
    out = int(d);
    return true;
}

} // namespace

void TVLMarkersManadger::FromJSON(const QString &_ElemsSet)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(_ElemsSet.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        AddMessageLine(QStringLiteral("Набор маркеров не прочитан: текст повреждён"));
        return;
    }
    const QJsonArray elems = doc.object().value(QStringLiteral("Elems")).toArray();
    for (const QJsonValue &v : elems) {
        const QJsonObject e = v.toObject();
        int id = 0, tip = 0, symb = 0;
        if (!IntMember(e, "Id", id) || !IntMember(e, "Tip", tip) || !IntMember(e, "Symb", symb))
            continue;
        const TObjType t = GetObjTypeByTypeInd(tip);
        const TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(t) : nullptr;
        TSchemObject *elem = arr ? arr->Find(id) : nullptr;
        TSymbol *sym = elem ? SymbolsManadger.GetById(symb) : nullptr;
        // A missing symbol must be stopped here, because Add would take a null one as a request
        // for the active symbol.
        if (sym)
            Add(elem, sym, 1);
    }
    CallHook(MainServices.UpdateSchemWindows);
}
