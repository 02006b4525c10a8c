#include "schematic/VLCaptionObject.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/TKam.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "schematic/SchemHooks.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/TextStyleFonts.h"
#include "platform/core/RenderGate.h"
#include <QAction>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <climits>
#include <cstdint>
#include <cmath>

std::function<void(const TSchemViewParams &ViewParams, bool OnlyOpers)> CaptionsPlacer;

namespace {

Q_LOGGING_CATEGORY(lcCaptions, "velmor.captions")

// x / 2 rounded to the nearest integer, halves to even.
std::int64_t Half(std::int64_t x)
{
    return std::int64_t(std::nearbyint(double(x) / 2));
}

bool FitsInt(double v)
{
    return std::isfinite(v) && v > double(INT_MIN) && v < double(INT_MAX);
}

bool RectFitsInt(const TRealRect &R)
{
    return FitsInt(R.Left) && FitsInt(R.Right) && FitsInt(R.Top) && FitsInt(R.Bottom);
}

// A rectangle widened to whole pixels outward, grown by Grow on every side.
TRect Outward(const TRealRect &R, int Grow)
{
    return {int(std::floor(R.Left)) - Grow, int(std::floor(R.Top)) - Grow, int(std::ceil(R.Right)) + Grow,
            int(std::ceil(R.Bottom)) + Grow};
}

// The text extent of a font turned by an angle: the width along the text and the height.
QSizeF Extent(const QFont &Font, const QString &Text)
{
    const QFontMetricsF fm(Font);
    return {fm.horizontalAdvance(Text), fm.height()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TVLCaptionObject
// ---------------------------------------------------------------------------------------------

TVLCaptionObject::TVLCaptionObject(TSchemObject *_Parent, TSOTextStyle *_Style) : fParent(_Parent), fStyle(_Style)
{
    if (!fStyle) {
        // an orphan style of the defaults of a caption style
        fOwnStyle = std::make_unique<TSOTextStyle>(0, 10, false);
        fStyle = fOwnStyle.get();
    }
}

TVLCaptionObject::~TVLCaptionObject() = default;

bool TVLCaptionObject::SelfStyle() const
{
    return fStyle && fStyle->IsPersonal;
}

void TVLCaptionObject::Bracketed(const std::function<void()> &Change, bool Always)
{
    const bool bracket = Always || (fParent && fParent->IsReady());
    if (bracket)
        BeginUpdate();
    Change();
    if (bracket)
        EndUpdate();
}

void TVLCaptionObject::SetCaption(const QString &Value)
{
    if (Value != fCap) {
        const bool bracket = ObjectsManadger && ObjectsManadger->CurrObj();
        if (bracket)
            Bracketed([&] { fCap = Value; });
        else
            fCap = Value;
    }
    SetCapRect();
}

void TVLCaptionObject::SetVisible(bool Value)
{
    if (Value != fVisible)
        Bracketed([&] { fVisible = Value; }, true);
}

void TVLCaptionObject::SetAngle(int Value)
{
    if (Value == fAngle)
        return;
    Bracketed([&] {
        fAngle = Value;
        SetCapRect();
    });
}

void TVLCaptionObject::UpdateAngle(int Value, bool NeedUpdate)
{
    if (Value == fAngle)
        return;
    if (NeedUpdate) {
        SetAngle(Value);
        return;
    }
    fAngle = Value;
}

void TVLCaptionObject::SetPos(const TRealPoint &Value)
{
    Bracketed([&] { fXYcap = Value; });
}

void TVLCaptionObject::UpdatePos(bool NeedUpdate, const TRealPoint &Pos)
{
    if (NeedUpdate)
        SetPos(Pos);
    else
        fXYcap = Pos;
}

void TVLCaptionObject::SetByCenter(bool Value)
{
    if (Value != fByCenter)
        Bracketed([&] { fByCenter = Value; });
}

void TVLCaptionObject::SetIsScaled(bool Value)
{
    if (Value != fIsScaled)
        Bracketed([&] { fIsScaled = Value; });
}

void TVLCaptionObject::SetStyle(TSOTextStyle *_FS)
{
    fStyle = _FS;
    SetCapRect();
}

void TVLCaptionObject::SetSelfStyle(bool Value)
{
    if (Value == SelfStyle())
        return;
    Bracketed([&] {
        TSOTextStyle *shared = fParent ? ObjTypes()[fParent->ObjType()].fontStyle.get() : nullptr;
        if (Value) {
            auto own = std::make_unique<TSOTextStyle>(0, 12, true);
            if (shared)
                own->Assign(*shared);
            else if (fStyle)
                own->Assign(*fStyle);
            own->IsPersonal = true;
            fOwnStyle = std::move(own);
            fStyle = fOwnStyle.get();
        } else {
            fStyle = shared;
            if (!fStyle) {
                fOwnStyle = std::make_unique<TSOTextStyle>(0, 10, false);
                fStyle = fOwnStyle.get();
            } else {
                fOwnStyle.reset();
            }
        }
        SetCapRect();
    });
    if (ObjectsManadger && fParent && ObjectsManadger->CurrObj() == fParent)
        ObjectsManadger->FillProperties();
}

void TVLCaptionObject::SetCapRect()
{
    fBaseWidth = fBaseHeight = fMaxWidth = fMaxHeight = 0;
    if (fCap.trimmed().isEmpty() || !fStyle)
        return;
    const std::int64_t L = fCap.size();
    const std::int64_t h = fStyle->Height, m = fStyle->MaxHeight;
    if (fAngle == 0) {
        fBaseWidth = double(Half(h) * L);
        fBaseHeight = double(h);
        fMaxWidth = double(Half(m) * L);
        fMaxHeight = double(m);
    } else {
        fBaseWidth = double(h);
        fBaseHeight = double(Half(h) * L);
        fMaxWidth = double(m);
        fMaxHeight = double(Half(m) * L);
    }
}

double TVLCaptionObject::BaseWidth()
{
    if (fBaseWidth == 0 && !fCap.trimmed().isEmpty())
        SetCapRect();
    return fBaseWidth;
}

double TVLCaptionObject::BaseHeight()
{
    if (fBaseHeight == 0 && !fCap.trimmed().isEmpty())
        SetCapRect();
    return fBaseHeight;
}

namespace {

// The view size rule shared by GetViewSize and GetRect.
void ViewSize(double k, int h, int m, double bw, double bh, double mw, double mh, double &w, double &hh)
{
    if (std::floor(double(h) * k) < double(m)) {
        w = k * bw;
        hh = k * bh;
    } else if (bh != 0) {
        w = mw;
        hh = mh;
    } else {
        w = hh = 0;
    }
}

} // namespace

void TVLCaptionObject::GetViewSize(double, double _FontScale, double &_Width, double &_Height)
{
    const double k = fIsScaled ? _FontScale : 1;
    const double bw = BaseWidth(), bh = BaseHeight();
    ViewSize(k, fStyle->Height, fStyle->MaxHeight, bw, bh, fMaxWidth, fMaxHeight, _Width, _Height);
}

TRealPoint TVLCaptionObject::Anchor(const TSchemViewParams &vp) const
{
    const TRealPoint p = fParent ? fParent->Position() : TRealPoint{};
    return vp.LocalToScreen(p.X + fXYcap.X, p.Y + fXYcap.Y);
}

TRealRect TVLCaptionObject::GetRect(const TSchemViewParams &vp) const
{
    const TRealPoint a = Anchor(vp);
    const double k = fIsScaled ? vp.fontScale : 1;
    double w = 0, h = 0;
    ViewSize(k, fStyle->Height, fStyle->MaxHeight, fBaseWidth, fBaseHeight, fMaxWidth, fMaxHeight, w, h);
    double l = a.X, t = a.Y;
    if (fByCenter) {
        l -= w / 2;
        t -= h / 2;
    }
    return {l, l + w, t, t + h};
}

bool TVLCaptionObject::NeedRepaint(const TSchemViewParams &vp, TRealRect &_R) const
{
    _R = GetRect(vp);
    if (!RectFitsInt(_R))
        return false;
    if (std::lround(_R.Right - _R.Left) <= 3 || std::lround(_R.Bottom - _R.Top) <= 3)
        return false;
    const TRect &c = vp.ClipR;
    return c.Right > _R.Left && c.Left < _R.Right && c.Bottom > _R.Top && c.Top < _R.Bottom;
}

bool TVLCaptionObject::FontHeight(double FontScale, bool Capped, int &Px) const
{
    double h = fIsScaled ? std::floor(double(fStyle->Height) * FontScale) : double(fStyle->Height);
    if (Capped && h > double(fStyle->MaxHeight))
        h = fStyle->MaxHeight;
    if (!FitsInt(h))
        return false;
    Px = int(h);
    return true;
}

bool TVLCaptionObject::MakeFont(double FontScale, bool Capped, QFont &Font) const
{
    int h = 0;
    if (!FontHeight(FontScale, Capped, h))
        return false;
    Font = QFont(fStyle->Name.isEmpty() ? QStringLiteral("Arial") : fStyle->Name);
    Font.setPixelSize(std::max(1, h));
    Font.setBold(fStyle->IsBold);
    Font.setItalic(fStyle->IsItalic);
    Font.setUnderline(fStyle->IsUnderline);
    return h > 3;
}

bool TVLCaptionObject::IsParentVisible() const
{
    return fParent && fParent->IsVisible(nullptr);
}

void TVLCaptionObject::Paint(const TSchemViewParams &vp)
{
    if (!vp.Cnv)
        return;
    vp.Cnv->save();
    PaintInState(vp);
    vp.Cnv->restore();
}

void TVLCaptionObject::PaintInState(const TSchemViewParams &vp)
{
    if (!fVisible || !vp.Cnv || !fParent)
        return;
    TRealRect r;
    if (!NeedRepaint(vp, r) || fCap.trimmed().isEmpty())
        return;
    if ((fParent->ObjType() == obTKam || fParent->ObjType() == obUsel) && !TKUzCaptionsShown())
        return;
    if (!fParent->IsVisible(&vp))
        return;
    const bool print = vp.PaintMode == opmPrint || vp.PaintMode == opmPrintBW;
    QPainter &cnv = *vp.Cnv;
    int px = 0;
    if (!FontHeight(vp.fontScale, !print, px) || px <= 3)
        return;
    const TStyleFont *font = &StyleFont(*fStyle, px, &cnv);
    TColor color;
    if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
        color = 0;
    else if (fParent->IsShowSelection(vp.PaintMode))
        color = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
    else
        color = fStyle->Color;
    cnv.setFont(font->Font);
    cnv.setPen(ColorToQColor(color));
    if (fAngle == 0)
        cnv.drawText(QPointF(RoundToInt(r.Left), RoundToInt(r.Top) + font->Ascent), fCap);
    else
        AngleTextOut(cnv, RoundToInt(r.Left), RoundToInt(r.Top), false);
}

void TVLCaptionObject::AngleTextOut(QPainter &Cnv, int X, int Y, bool _SetBKMode) const
{
    const Qt::BGMode mode = Cnv.backgroundMode();
    if (_SetBKMode)
        Cnv.setBackgroundMode(Qt::TransparentMode);
    const QFontMetricsF fm(Cnv.font());
    if (fAngle == 0) {
        Cnv.drawText(QPointF(X, Y + fm.ascent()), fCap);
    } else {
        const QSizeF ext = Extent(Cnv.font(), fCap);
        const double a = fAngle * M_PI / 180;
        double x = X, y = Y;
        if (fAngle > 0)
            y += std::round(std::sin(a) * ext.width());
        else
            x -= std::round(std::sin(a) * ext.height());
        Cnv.save();
        Cnv.translate(x, y);
        Cnv.rotate(-fAngle);
        Cnv.drawText(QPointF(0, fm.ascent()), fCap);
        Cnv.restore();
    }
    if (_SetBKMode)
        Cnv.setBackgroundMode(Qt::OpaqueMode);
    else
        Cnv.setBackgroundMode(mode);
}

TRealRect TVLCaptionObject::GetPaintRect(const TSchemViewParams &vp) const
{
    const TRealPoint a = Anchor(vp);
    TRealRect r{a.X, a.X, a.Y, a.Y};
    if (fCap.isEmpty())
        return r;
    QFont font;
    MakeFont(vp.fontScale, true, font);
    if (font.pixelSize() <= 0)
        return r;
    QSizeF ext = Extent(font, fCap);
    if (fAngle != 0)
        ext.transpose();
    if (fByCenter) {
        r.Left -= ext.width();
        r.Top -= ext.height();
    }
    r.Right = a.X + ext.width();
    r.Bottom = a.Y + ext.height();
    return r;
}

void TVLCaptionObject::BeginUpdate()
{
    for (TSchemFormBase *w : OpenSchemForms())
        if (const TSchemViewParams *vp = w->ViewParams()) {
            const TRealRect r = GetPaintRect(*vp);
            if (RectFitsInt(r))
                w->UpdateRect = Outward(r, 0);
        }
}

void TVLCaptionObject::EndUpdate()
{
    for (TSchemFormBase *w : OpenSchemForms()) {
        const TSchemViewParams *vp = w->ViewParams();
        if (!vp)
            continue;
        const TRealRect pr = GetPaintRect(*vp);
        if (RectFitsInt(pr))
            w->FlushUpdateRect(Outward(pr, 2));
        else if (w->UpdateRect != TRect{})
            w->FlushUpdateRect(w->UpdateRect);
    }
}

void TVLCaptionObject::DoMouseMove(int X, int Y, TPoint &CurrMovePoint, double dScale)
{
    if (dScale == 0)
        return;
    Bracketed([&] {
        fXYcap.X += (X - CurrMovePoint.X) / dScale;
        fXYcap.Y += (Y - CurrMovePoint.Y) / dScale;
    });
    CurrMovePoint = {X, Y};
    CallHook(SchemHooks.UpdatePropValues);
}

void TVLCaptionObject::PosToParentCenter()
{
    if (!fParent)
        return;
    const TRealPoint c = fParent->CenterMass(-1), p = fParent->Position();
    SetPos({c.X - p.X, c.Y - p.Y});
}

void TVLCaptionObject::SetToGlobalPos(const TRealPoint &_P)
{
    if (!fParent)
        return;
    const TRealPoint p = fParent->Position();
    SetPos({_P.X - p.X, _P.Y - p.Y});
}

void TVLCaptionObject::LoadFromBase(TClientDataSet &cdsGraph, const QString &Caption)
{
    const TElemFields &f = TElemFields::Of(cdsGraph);
    fCap = Caption;
    if (f.Xcap)
        fXYcap.X = FieldFloat(f.Xcap);
    if (f.Ycap)
        fXYcap.Y = FieldFloat(f.Ycap);
    if (f.CapAng)
        fAngle = FieldInt(f.CapAng);
    if (f.IsCapVisible)
        fVisible = FieldInt(f.IsCapVisible) != 0;
    const QString style = FieldText(f.Style);
    if (style.trimmed().isEmpty())
        return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(style.toUtf8(), &err);
    if (!doc.isObject()) {
        qCWarning(lcCaptions) << "caption style of element" << (fParent ? fParent->Id() : 0) << err.errorString();
        return;
    }
    auto own = std::make_unique<TSOTextStyle>(0, 12, true);
    own->FromJSON(doc.object());
    own->IsPersonal = true;
    fOwnStyle = std::move(own);
    fStyle = fOwnStyle.get();
}

void TVLCaptionObject::SaveToBase()
{
    if (!fParent || !DM)
        return;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit closer{ds};
    int id = fParent->Id();
    DoQuery(id, 0, 0, 0, dqCaption);
    ds.Open();
    if (ds.Eof())
        return;
    ds.Edit();
    ds.FieldByName(QStringLiteral("Xcap")).SetAsFloat(fXYcap.X);
    ds.FieldByName(QStringLiteral("Ycap")).SetAsFloat(fXYcap.Y);
    ds.FieldByName(QStringLiteral("CapAng")).SetAsInteger(fAngle);
    ds.FieldByName(QStringLiteral("IsCapVisible")).SetAsBoolean(fVisible);
    QString style;
    if (SelfStyle()) {
        QJsonObject o;
        fStyle->ToJSON(o);
        style = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    ds.FieldByName(QStringLiteral("Style")).SetAsString(style);
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении параметров надписи объекта!"));
}

void TVLCaptionObject::AddProperties(TElemProperties &Props)
{
    if (fParent && fParent->ObjType() == obDistance)
        return;
    auto visible = std::make_unique<TBooleanProperty>(QStringLiteral("Отображать надпись"), true);
    visible->UpdateValue = [this] { return fVisible; };
    visible->SetValue = [this](const bool &v) { SetVisible(v); };
    Props.push_back(std::move(visible));
    auto pos = std::make_unique<TVertexProperty>(QStringLiteral("Надпись - смещение"), true);
    pos->UpdateValue = [this] { return fXYcap; };
    pos->SetValue = [this](const TRealPoint &v) { SetPos(v); };
    Props.push_back(std::move(pos));
    auto angle = std::make_unique<TIntegerProperty>(QStringLiteral("Надпись - угол"), true);
    angle->UpdateValue = [this] { return fAngle; };
    angle->SetValue = [this](const int &v) { SetAngle(v); };
    Props.push_back(std::move(angle));
    auto self = std::make_unique<TBooleanProperty>(QStringLiteral("Индивидуальный стиль надписи"), true);
    self->UpdateValue = [this] { return SelfStyle(); };
    self->SetValue = [this](const bool &v) { SetSelfStyle(v); };
    Props.push_back(std::move(self));
    if (!SelfStyle())
        return;
    // the font group: its writes change the personal style only
    const auto write = [this](const std::function<void(TSOTextStyle &)> &Change) {
        if (!SelfStyle())
            return;
        Bracketed([&] {
            Change(*fStyle);
            SetCapRect();
        });
    };
    auto font = std::make_unique<TGroupProperty>(QStringLiteral("Шрифт"), false);
    auto name = std::make_unique<TFontProperty>(QStringLiteral("Наименование"), true);
    name->UpdateValue = [this] { return fStyle->Name; };
    name->SetValue = [write](const QString &v) { write([&](TSOTextStyle &s) { s.Name = v; }); };
    font->AddProperty(std::move(name));
    auto height = std::make_unique<TIntegerProperty>(QStringLiteral("Размер"), true);
    height->UpdateValue = [this] { return fStyle->Height; };
    height->SetValue = [write](const int &v) {
        write([&](TSOTextStyle &s) {
            s.Height = v;
            if (s.MaxHeight < v)
                s.MaxHeight = v;
        });
    };
    font->AddProperty(std::move(height));
    auto maxHeight = std::make_unique<TIntegerProperty>(QStringLiteral("Макс. размер"), true);
    maxHeight->UpdateValue = [this] { return fStyle->MaxHeight; };
    maxHeight->SetValue = [write](const int &v) { write([&](TSOTextStyle &s) { s.MaxHeight = v; }); };
    font->AddProperty(std::move(maxHeight));
    auto color = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    color->UpdateValue = [this] { return fStyle->Color; };
    color->SetValue = [write](const int &v) { write([&](TSOTextStyle &s) { s.Color = v; }); };
    font->AddProperty(std::move(color));
    const std::pair<const char *, bool TSOTextStyle::*> flags[] = {
        {"Жирный", &TSOTextStyle::IsBold}, {"Наклонный", &TSOTextStyle::IsItalic}, {"Подчеркнутый", &TSOTextStyle::IsUnderline}};
    for (const auto &[caption, member] : flags) {
        auto flag = std::make_unique<TBooleanProperty>(QString::fromUtf8(caption), true);
        flag->UpdateValue = [this, member = member] { return fStyle->*member; };
        flag->SetValue = [write, member = member](const bool &v) { write([&](TSOTextStyle &s) { s.*member = v; }); };
        font->AddProperty(std::move(flag));
    }
    Props.push_back(std::move(font));
}

// ---------------------------------------------------------------------------------------------
// TCaptionsManadger
// ---------------------------------------------------------------------------------------------

TCaptionsManadger::~TCaptionsManadger()
{
    Clear();
}

TVLCaptionObject *TCaptionsManadger::Add(TSchemObject *_Parent, TSOTextStyle *_Style)
{
    return Captions.emplace_back(std::make_unique<TVLCaptionObject>(_Parent, _Style)).get();
}

void TCaptionsManadger::Delete(TSchemObject *_Parent)
{
    for (auto it = Captions.begin(); it != Captions.end(); ++it)
        if ((*it)->Parent() == _Parent) {
            Captions.erase(it);
            return;
        }
}

void TCaptionsManadger::Clear()
{
    // the elements keep no pointer to a freed caption
    std::vector<std::unique_ptr<TVLCaptionObject>> gone = std::move(Captions);
    Captions.clear();
    for (const auto &c : gone)
        if (TSchemObject *p = c->Parent(); p && p->CapObj == c.get())
            p->CapObj = nullptr;
}

void TCaptionsManadger::ClearWithoutParents()
{
    for (size_t i = 0; i < Captions.size();) {
        if (Captions[i]->Parent()) {
            ++i;
            continue;
        }
        Captions[i] = std::move(Captions.back());
        Captions.pop_back();
    }
}

void TCaptionsManadger::PaintAll(const TSchemViewParams &ViewParams)
{
    if (ParamSet.AutoCaptionsPosition)
        UpdatePositions(ViewParams, false);
    if (!ViewParams.Cnv)
        return;
    ViewParams.Cnv->setBackgroundMode(Qt::TransparentMode);
    // One bracket for all: each caption sets the font and pen it paints with.
    ViewParams.Cnv->save();
    for (const auto &c : Captions) {
        RenderCheckpoint();
        c->PaintInState(ViewParams);
    }
    ViewParams.Cnv->restore();
    ViewParams.Cnv->setBackgroundMode(Qt::OpaqueMode);
}

void TCaptionsManadger::PaintAllOpers(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv)
        return;
    ViewParams.Cnv->setBackgroundMode(Qt::TransparentMode);
    for (const auto &c : Captions)
        if (c->Parent() && c->Parent()->IsInOpers())
            c->Paint(ViewParams);
    ViewParams.Cnv->setBackgroundMode(Qt::OpaqueMode);
}

void TCaptionsManadger::UpdatePositions(const TSchemViewParams &ViewParams, bool _OnlyOpers)
{
    if (CaptionsPlacer)
        CaptionsPlacer(ViewParams, _OnlyOpers);
}

void TCaptionsManadger::UpdateCaptions()
{
    for (const auto &c : Captions)
        c->SetCapRect();
}

TCaptionsManadger *CaptionsManadger()
{
    if (!ObjectsManadger)
        return nullptr;
    if (!ObjectsManadger->CaptionsManadger)
        ObjectsManadger->CaptionsManadger = MakeOwned(new TCaptionsManadger);
    return ObjectsManadger->CaptionsManadger.get();
}

void InstallCaptions()
{
    // "Наменования ТК и узлов": chamber and node captions shown or hidden
    MainHooks.Actions.insert(QStringLiteral("acViewTkUzCap"), [] {
        if (const QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acViewTkUzCap")) : nullptr)
            ParamSet.ViewObj.TkUzCap = a->isChecked();
        CallHook(MainServices.UpdateSchemWindows);
    });
    ElemWindowLinks.AddCaption = [](TSchemObject *Obj, TSOTextStyle *Font) -> TCaptionObject * {
        TCaptionsManadger *m = CaptionsManadger();
        return m ? m->Add(Obj, Font) : nullptr;
    };
    SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) {
        if (ObjectsManadger && ObjectsManadger->CaptionsManadger)
            ObjectsManadger->CaptionsManadger->Delete(Parent);
    };
    SchemObjectLinks.PaintCaptions = [](const TSchemViewParams &vp) {
        if (ObjectsManadger && ObjectsManadger->CaptionsManadger)
            ObjectsManadger->CaptionsManadger->PaintAll(vp);
    };
    SchemObjectLinks.PaintCaptionsOpers = [](const TSchemViewParams &vp) {
        if (ObjectsManadger && ObjectsManadger->CaptionsManadger)
            ObjectsManadger->CaptionsManadger->PaintAllOpers(vp);
    };
    SchemObjectLinks.ClearCaptions = [] {
        if (ObjectsManadger && ObjectsManadger->CaptionsManadger)
            ObjectsManadger->CaptionsManadger->Clear();
    };
    SchemObjectLinks.UpdateCaptions = [] {
        if (ObjectsManadger && ObjectsManadger->CaptionsManadger)
            ObjectsManadger->CaptionsManadger->UpdateCaptions();
    };
}
