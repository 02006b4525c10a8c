/*
 * Implements the report bands: horizontal parts of a template that own their objects, paint them,
 * find them under a point and store them as JSON. The order of the objects vector is the stacking
 * order: Draw walks it forwards, GetHitObject backwards, and the move methods just rearrange it.
 * The height is kept both as a number and as the rectangle's bottom edge, and SetHeight updates
 * the two together before the template repositions its bands. A detail band may also own one child
 * band, to which it passes drawing, hit testing, the structure tree and JSON after its own part.
 */
#include "print/report/VLReportBand.h"
#include "schemcore/SchemViewParams.h"
#include "print/PrintJson.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "schemcore/EditFrame.h"
#include "schemcore/ElemProperty.h"
#include <QPainter>
#include <cmath>
#include <algorithm>

namespace {
// Height of the title strip above a band, in the same units as Rect. Drawing and hit testing share
// it, so the strip that is seen is the strip that can be clicked.
constexpr double cHeaderStrip = 20;
// Lower limit for ScaleBy only; SetHeight itself accepts anything down to 0.
constexpr double cMinScaledHeight = 5;

TPoint ScreenPoint(const TSchemViewParams &View, double X, double Y)
{
    return View.LocalToScreen(X, Y).AsPoint();
}
} // namespace

QString ReportBandTypeName(int Type)
{
    static const char *const names[] = {"Верхний колонтитул отчета", "Нижний колонтитул отчета",
                                        "Верхний колонтитул страницы", "Нижний колонтитул страницы", "Данные",
                                        "Дочерний"};
    // The names are indexed by the band type's number, so their order must follow the enumeration.
    if (Type < 0 || Type >= int(std::size(names)))
        return QStringLiteral("Неизвестно");
    return QString::fromUtf8(names[Type]);
}

TReportBand::TReportBand(TReportShablon *_ReportShablon, TReportBandType _Type)
    : TReportObject(_ReportShablon, nullptr), fType(_Type)
{
    // The height is set directly rather than through SetHeight, so constructing a band does not
    // make the template reposition its bands.
    fHeight = MMToPix(30);
    Rect.Bottom = Rect.Top + fHeight;
}

TReportBand::~TReportBand() = default;

std::unique_ptr<TReportBand> TReportBand::Make(TReportShablon *_ReportShablon, TReportBandType _Type)
{
    // Detail and child bands need their own classes; the other types share the plain one, so the
    // result is never null.
    switch (_Type) {
    case rbtDetail: return std::make_unique<TReportDetailBand>(_ReportShablon);
    case rbtChild: return std::make_unique<TReportChildBand>(_ReportShablon);
    default: return std::make_unique<TReportBand>(_ReportShablon, _Type);
    }
}

TReportBandObject *TReportBand::GetObject(int _Index) const
{
    return _Index >= 0 && _Index < Count() ? objects[_Index].get() : nullptr;
}

// Compares addresses, not contents. The -1 for an object of another band is what lets the delete
// and move methods ignore it.
int TReportBand::IndexOf(const TReportObject *_Object) const
{
    for (int i = 0; i < Count(); ++i)
        if (objects[i].get() == _Object)
            return i;
    return -1;
}

// Negative heights become 0, and infinities or NaN are ignored. The bottom edge is moved before
// the template is told, so it repositions the bands with the new size already in place.
void TReportBand::SetHeight(double Value)
{
    if (Value == fHeight || !std::isfinite(Value))
        return;
    fHeight = std::max(0.0, Value);
    Rect.Bottom = Rect.Top + fHeight;
    if (rs)
        rs->UpdateBandsPositions();
    Changed();
}

QString TReportBand::GetCaption() const
{
    // A caption of spaces alone counts as empty and gives way to the type name; otherwise the text
    // is returned untrimmed.
    return fCaption.trimmed().isEmpty() ? ReportBandTypeName(fType) : fCaption;
}

// The entries read and write through captured this, so the list must not be used after the band is
// gone. The caption entry shows the type name while no caption is set.
TElemProperties TReportBand::GetProperties()
{
    TElemProperties props;
    AddReadOnlyText(props, QStringLiteral("Тип полосы"), ReportBandTypeName(fType));
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Наименование"), [this] { return GetCaption(); },
                                      [this](const QString &v) { SetCaption(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Высота, мм"), [this] { return GetHeightMM(); },
                                     [this](const double &v) { SetHeightMM(v); });
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Источник данных"), [this] { return dataSource(); },
                                      [this](const QString &v) { setDataSource(v); });
    AddFillAndFrameEntries(props);
    return props;
}

TStructElems TReportBand::GetStructureElems()
{
    TStructElems elems;
    for (const auto &o : objects) {
        auto e = std::make_unique<TStructElem>();
        // The element is handed a plain pointer; the band remains the owner of the object.
        e->Init(o->GetCaption(), int(o->ObjType()), o.get());
        elems.push_back(std::move(e));
    }
    return elems;
}

// A band scales only in height; the fixed point and the horizontal factor are ignored. For
// example, height 40 with a factor of 0.1 would give 4 and is raised to 5.
void TReportBand::ScaleBy(const TRealPoint &, double, double KY)
{
    SetHeight(std::max(fHeight * KY, cMinScaledHeight));
}

// Copies the common part first; a source that is not a band stops there. The objects are cloned,
// not shared: each copy is made with this band as parent and this band's template, then filled
// from its original.
void TReportBand::Assign(const TReportObject *_Obj)
{
    TReportObject::Assign(_Obj);
    const auto *src = dynamic_cast<const TReportBand *>(_Obj);
    if (!src)
        return;
    fType = src->fType;
    fNewPage = src->fNewPage;
    DSRow = src->DSRow;
    DSRows = src->DSRows;
    ParentDSRow = src->ParentDSRow;
    ParentDSRows = src->ParentDSRows;
    objects.clear();
    for (const auto &o : src->objects) {
        auto copy = TReportBandObject::Make(o->ObjType(), rs, this);
        copy->Assign(o.get());
        objects.push_back(std::move(copy));
    }
}

// Paints the strip with the band's type name, then outlines strip and band together. It changes
// the painter's font, pen and brush, so Draw calls it between save and restore.
void TReportBand::DrawHeader(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2)
{
    QPainter &cnv = *_ViewParams.Cnv;
    const TPoint s1 = ScreenPoint(_ViewParams, Rect.Left, Rect.Top - cHeaderStrip);
    // A QRect made of two points includes both, so the fill stops one pixel short of the band's
    // top edge.
    cnv.fillRect(QRect(QPoint(s1.X, s1.Y), QPoint(_P2.X - 1, _P1.Y - 1)), QColor(0xEE, 0xEE, 0xEE));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(ReportFontPixelSize(RoundToInt(10 * _ViewParams.dScale), 1));
    cnv.setFont(font);
    cnv.setPen(Qt::black);
    const int x = s1.X + RoundToInt(10 * _ViewParams.dScale);
    const int y = s1.Y + RoundToInt(2 * _ViewParams.dScale);
    // The clamps keep the text box from getting a negative size when the band is narrower on
    // screen than the text offset.
    cnv.drawText(QRect(x, y, std::max(0, _P2.X - x), std::max(0, _P1.Y - y)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 ReportBandTypeName(fType));
    cnv.setBrush(Qt::NoBrush);
    cnv.setPen(QPen(Qt::black, 1));
    cnv.drawRect(QRect(QPoint(s1.X, s1.Y), QPoint(_P2.X, _P2.Y)));
}

// Paints from back to front: fill, title strip (not when printing), objects, frame. The frame
// comes after restore, so it lies over the objects and is not cut by their clip.
void TReportBand::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    if (!_ViewParams.Cnv)
        return;
    QPainter &cnv = *_ViewParams.Cnv;
    const TPoint p1 = ScreenPoint(_ViewParams, Rect.Left, Rect.Top);
    const TPoint p2 = ScreenPoint(_ViewParams, Rect.Right, Rect.Bottom);
    DrawFill(_ViewParams, p1, p2);
    cnv.save();
    if (!_IsPrint)
        DrawHeader(_ViewParams, p1, p2);
    // Set after the strip is drawn, since the strip lies above the band and would be cut off. The
    // pixel of margin keeps objects touching the edge visible, and intersecting respects a clip
    // set by the caller.
    cnv.setClipRect(QRect(QPoint(p1.X - 1, p1.Y - 1), QPoint(p2.X + 1, p2.Y + 1)), Qt::IntersectClip);
    for (const auto &o : objects)
        o->Draw(_ViewParams, _IsPrint);
    cnv.restore();
    fFrame.Draw(_ViewParams, p1, p2);
}

void TReportBand::FromJSON(const QJsonObject &_JObj)
{
    TReportObject::FromJSON(_JObj);
    fDataSource = printjson::Text(_JObj, QLatin1String("ds"));
    LoadObjects(_JObj, false);
}

void TReportBand::UpdateForPrint(TReportPage *_Page)
{
    for (const auto &o : objects)
        o->UpdateForPrint(_Page);
}

TReportObject *TReportBand::GetHitObject(const TRealPoint &_P, bool _OnlyBands)
{
    // Only whether the base found a hit matters here; which object to return is decided below.
    bool hit = TReportObject::GetHitObject(_P, _OnlyBands) != nullptr;
    // The title strip belongs to the band too: with Rect.Top at 100, Y from 80 to 100 hits it.
    if (!hit)
        hit = _P.X >= Rect.Left && _P.X <= Rect.Right && _P.Y >= Rect.Top - cHeaderStrip && _P.Y <= Rect.Top;
    if (!hit)
        return nullptr;
    if (_OnlyBands)
        return this;
    // Searched from the end because the last object is painted on top. If none is hit, the band
    // itself is the result.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (TReportObject *o = (*it)->GetHitObject(_P, false))
            return o;
    return this;
}

QJsonObject TReportBand::AsJSON() const
{
    QJsonObject o = TReportObject::AsJSON();
    o.insert(QLatin1String("type"), int(fType));
    o.insert(QLatin1String("ds"), fDataSource);
    if (!objects.empty()) {
        QJsonArray arr;
        // Written in stacking order, which LoadObjects restores by appending in the same order.
        for (const auto &obj : objects)
            arr.append(obj->AsJSON());
        o.insert(QLatin1String("objects"), arr);
    }
    return o;
}

// Adds a new object on top of the others and makes it active. An object type that Make does not
// produce gives null and leaves the band unchanged.
TReportBandObject *TReportBand::CreateObject(TReportBandObjectType _objType, const TRealPoint &_P1, const TRealPoint &_P2)
{
    auto obj = TReportBandObject::Make(_objType, rs, this);
    if (!obj)
        return nullptr;
    obj->AfterNew();
    obj->SetRect(_P1, _P2, _objType != rbotLine);
    // Stays valid after the move, and when the vector grows, because only the owning pointers are
    // moved, not the object.
    TReportBandObject *raw = obj.get();
    objects.push_back(std::move(obj));
    if (rs) {
        // The object is already in the vector at this point, so the structure built from it
        // includes the new one before it is activated.
        rs->FillStructure();
        rs->SetActiveObject(raw);
    }
    return raw;
}

void TReportBand::DeleteObject(TReportObject *_Object)
{
    const int i = IndexOf(_Object);
    if (i < 0)
        return;
    // The template must let go of the object first, because the erase below destroys it.
    if (rs && rs->ActiveObject() == _Object)
        rs->SetActiveObject(nullptr);
    objects.erase(objects.begin() + i);
}

// Moves the object one step towards the top by swapping it with the next one. Returns false,
// without a repaint, when it is already topmost or not in this band.
bool TReportBand::UpObject(TReportObject *_Object)
{
    const int i = IndexOf(_Object);
    if (i < 0 || i + 1 >= Count())
        return false;
    std::swap(objects[i], objects[i + 1]);
    if (rs)
        rs->Repaint();
    return true;
}

bool TReportBand::DownObject(TReportObject *_Object)
{
    const int i = IndexOf(_Object);
    // Covers both -1, not in this band, and 0, already at the bottom.
    if (i <= 0)
        return false;
    std::swap(objects[i - 1], objects[i]);
    if (rs)
        rs->Repaint();
    return true;
}

bool TReportBand::DoFirstObject(TReportObject *_Object)
{
    const int i = IndexOf(_Object);
    if (i < 0)
        return false;
    // Sends the object to the bottom and keeps the order of the rest: with A, B, C, D and i = 2
    // the result is C, A, B, D.
    std::rotate(objects.begin(), objects.begin() + i, objects.begin() + i + 1);
    if (rs)
        rs->Repaint();
    return true;
}

bool TReportBand::DoLastObject(TReportObject *_Object)
{
    const int i = IndexOf(_Object);
    if (i < 0)
        return false;
    // Brings the object to the top, again keeping the others in order: with A, B, C, D and i = 1
    // the result is A, C, D, B.
    std::rotate(objects.begin() + i, objects.begin() + i + 1, objects.end());
    if (rs)
        rs->Repaint();
    return true;
}

// Appends the stored objects to those already present. An entry that is not an object, lacks a
// whole-number type or has a type Make does not produce is skipped, and the rest still load. With
// _Activate the loaded ones are then activated together.
void TReportBand::LoadObjects(const QJsonObject &_JObj, bool _Activate)
{
    std::vector<TReportObject *> loaded;
    for (const QJsonValue &v : printjson::Array(_JObj, QLatin1String("objects"))) {
        if (!v.isObject())
            continue;
        const QJsonObject jo = v.toObject();
        const QJsonValue type = jo.value(QLatin1String("type"));
        if (!type.isDouble() || type.toDouble() != std::floor(type.toDouble()))
            continue;
        auto obj = TReportBandObject::Make(type.toInt(-1), rs, this);
        if (!obj)
            continue;
        obj->FromJSON(jo);
        loaded.push_back(obj.get());
        objects.push_back(std::move(obj));
    }
    if (_Activate && rs && !loaded.empty())
        rs->ActivateObjects(loaded);
}

// ---------------------------------------------------------------------------------------------

TReportDetailBand::TReportDetailBand(TReportShablon *_ReportShablon, TReportBandType _Type) : TReportBand(_ReportShablon, _Type) {}

TReportDetailBand::~TReportDetailBand()
{
    // The child is freed here, before the base destructor releases this band's own objects.
    fChild.reset();
}

TReportBand *TReportDetailBand::CreateChild()
{
    // There is at most one child; a repeated call returns the existing one untouched.
    if (!fChild)
        fChild = std::make_unique<TReportChildBand>(rs);
    return fChild.get();
}

void TReportDetailBand::DeleteChild()
{
    // Destroys the child with its objects, so pointers obtained from CreateChild are no longer
    // valid.
    fChild.reset();
}

TElemProperties TReportDetailBand::GetProperties()
{
    TElemProperties props = TReportBand::GetProperties();
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("С новой страницы"), [this] { return fNewPage; },
                                       [this](const bool &v) { fNewPage = v; });
    return props;
}

TStructElems TReportDetailBand::GetStructureElems()
{
    TStructElems elems = TReportBand::GetStructureElems();
    if (fChild) {
        auto e = std::make_unique<TStructElem>();
        // The child is listed after the band's own objects and carries its objects as a nested
        // level.
        e->Init(fChild->GetCaption(), int(fChild->bandType()), fChild.get(), fChild->GetStructureElems());
        elems.push_back(std::move(e));
    }
    return elems;
}

void TReportDetailBand::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    TReportBand::Draw(_ViewParams, _IsPrint);
    // The base call has already restored the painter, so the child is not clipped to this band's
    // rectangle.
    if (fChild)
        fChild->Draw(_ViewParams, _IsPrint);
}

void TReportDetailBand::FromJSON(const QJsonObject &_JObj)
{
    TReportBand::FromJSON(_JObj);
    fNewPage = printjson::Bool(_JObj, QLatin1String("newPage"));
    QJsonObject child;
    if (printjson::Object(_JObj, QLatin1String("child"), child)) {
        // A stored child replaces the present one, and is created before its own data is read into
        // it.
        fChild = std::make_unique<TReportChildBand>(rs);
        fChild->FromJSON(child);
    }
}

TReportObject *TReportDetailBand::GetHitObject(const TRealPoint &_P, bool _OnlyBands)
{
    // The base returns the band itself when no object is hit, so the child is asked only for
    // points outside this band and its strip.
    if (TReportObject *hit = TReportBand::GetHitObject(_P, _OnlyBands))
        return hit;
    return fChild ? fChild->GetHitObject(_P, _OnlyBands) : nullptr;
}

QJsonObject TReportDetailBand::AsJSON() const
{
    QJsonObject o = TReportBand::AsJSON();
    o.insert(QLatin1String("newPage"), fNewPage);
    // The key is left out when there is no child, and FromJSON creates one only when it finds it.
    if (fChild)
        o.insert(QLatin1String("child"), fChild->AsJSON());
    return o;
}
