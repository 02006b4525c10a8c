/*
 * Keeps the text captions of schematic objects: measures, draws, edits, loads and saves them. A
 * caption holds its offset from its parent object in world units; painting turns it into a screen
 * anchor, then a box, then text. Edits run between BeginUpdate and EndUpdate, which have the open
 * windows redraw the place before and after the change. Changes of offset, size or list also move
 * a stamp, by which the manager knows that its grid of anchors is out of date. The manager owns
 * the captions and paints those near the clip, and InstallCaptions connects it to the rest of the
 * program through hooks.
 */
#include "schematic/VLCaptionObject.h"
#include "model/ElemPersistence.h"
#include "model/FrameChanges.h"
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
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <mutex>

// May be empty: UpdatePositions then leaves the captions where they are.
std::function<void(const TSchemViewParams &ViewParams, bool OnlyOpers)> CaptionsPlacer;

namespace {

Q_LOGGING_CATEGORY(lcCaptions, "velmor.captions")

// Changes of the captions' offsets, sizes and list; with the objects' frame changes, the stamp
// of the places the anchor index was made from.
std::atomic<std::uint64_t> CaptionChangeCount{0};

void CaptionsChanged()
{
    // Relaxed is enough for a number that is only compared; it does not order the caption's own
    // fields between threads.
    CaptionChangeCount.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t PlacesStamp()
{
    // One sum serves for both counts: a caption that moves with its parent outdates the index just
    // as one with a new offset does.
    return CaptionChangeCount.load(std::memory_order_relaxed) + SchemFrameChanges();
}

// x / 2 rounded to the nearest integer, halves to even.
std::int64_t Half(std::int64_t x)
{
    // Half(5) is 2 and Half(7) is 4, as nearbyint works in the default rounding mode.
    return std::int64_t(std::nearbyint(double(x) / 2));
}

// False for NaN and infinities too. The bounds themselves are refused, so a value that passes can
// be cast to int, which is undefined outside the range.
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
    // The two rectangles order their fields differently: left, right, top, bottom in TRealRect,
    // but left, top, right, bottom here. With Grow 2, a span of 10.2 to 20.1 becomes 8 to 23.
    return {int(std::floor(R.Left)) - Grow, int(std::floor(R.Top)) - Grow, int(std::ceil(R.Right)) + Grow,
            int(std::ceil(R.Bottom)) + Grow};
}

// The text extent of a font turned by an angle: the width along the text and the height.
QSizeF Extent(const QFont &Font, const QString &Text)
{
    // Measured as if the text lay flat; for a turned caption GetPaintRect swaps the two sizes and
    // AngleTextOut applies the angle itself.
    const QFontMetricsF fm(Font);
    return {fm.horizontalAdvance(Text), fm.height()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TVLCaptionObject
// ---------------------------------------------------------------------------------------------

TVLCaptionObject::TVLCaptionObject(TSchemObject *_Parent, TSOTextStyle *_Style) : fParent(_Parent), fStyle(_Style)
{
    // fStyle only points at a style, while fOwnStyle owns one; after the constructor fStyle is not
    // null, which the size and font methods rely on.
    if (!fStyle) {
        // an orphan style of the defaults of a caption style
        fOwnStyle = std::make_unique<TSOTextStyle>(0, 10, false);
        fStyle = fOwnStyle.get();
    }
}

TVLCaptionObject::~TVLCaptionObject() = default;

bool TVLCaptionObject::SelfStyle() const
{
    // Asks the style's flag and not fOwnStyle, which may also hold the fallback made when the
    // object type has no style to share.
    return fStyle && fStyle->IsPersonal;
}

// Runs Change between BeginUpdate and EndUpdate. Change runs in either case; only the redraw is
// left out while the parent is not ready, unless Always is set.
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
    // Done even for an unchanged text, so a repeated call picks up new style heights. It may
    // follow the bracket because GetPaintRect measures the text itself and does not use these
    // sizes.
    SetCapRect();
}

void TVLCaptionObject::SetVisible(bool Value)
{
    // Redraws whether or not the parent is ready. The index stamp stays, since hidden captions are
    // indexed too and PaintInState skips them.
    if (Value != fVisible)
        Bracketed([&] { fVisible = Value; }, true);
}

void TVLCaptionObject::SetAngle(int Value)
{
    if (Value == fAngle)
        return;
    Bracketed([&] {
        fAngle = Value;
        // The sizes depend on the angle, as width and height change places between flat and turned
        // text.
        SetCapRect();
    });
}

// Without NeedUpdate no window is asked to redraw; the caller sees to that.
void TVLCaptionObject::UpdateAngle(int Value, bool NeedUpdate)
{
    if (Value == fAngle)
        return;
    if (NeedUpdate) {
        SetAngle(Value);
        return;
    }
    fAngle = Value;
    CaptionsChanged();
}

// A caption without a parent is neither indexed nor painted; it stays in the list until
// ClearWithoutParents drops it.
void TVLCaptionObject::ForgetParent()
{
    fParent = nullptr;
    CaptionsChanged();
}

// Value is an offset from the parent's position, not a place on the map, so the caption follows
// its parent without being touched. SetToGlobalPos takes a place instead.
void TVLCaptionObject::SetPos(const TRealPoint &Value)
{
    Bracketed([&] {
        fXYcap = Value;
        CaptionsChanged();
    });
}

void TVLCaptionObject::UpdatePos(bool NeedUpdate, const TRealPoint &Pos)
{
    if (NeedUpdate)
        SetPos(Pos);
    else {
        fXYcap = Pos;
        CaptionsChanged();
    }
}

// The offset is not converted: the same point then stands for the centre of the box instead of its
// top left corner, or the reverse, and the text shifts by half its size.
void TVLCaptionObject::SetByCenter(bool Value)
{
    if (Value != fByCenter)
        Bracketed([&] {
            fByCenter = Value;
            CaptionsChanged();
        });
}

void TVLCaptionObject::SetIsScaled(bool Value)
{
    if (Value != fIsScaled)
        Bracketed([&] {
            fIsScaled = Value;
            CaptionsChanged();
        });
}

// Takes no ownership: the style must live as long as the caption points at it. Nothing is redrawn
// here.
void TVLCaptionObject::SetStyle(TSOTextStyle *_FS)
{
    fStyle = _FS;
    SetCapRect();
}

// Switches between a style of the caption's own and the one shared by all objects of the parent's
// type. The personal style starts as a copy, so the look does not jump and later edits leave the
// other captions alone.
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
            // Set after Assign, so the flag holds whatever Assign copies.
            own->IsPersonal = true;
            // Only after the copy is made: fStyle may point at the old fOwnStyle, which this
            // assignment frees.
            fOwnStyle = std::move(own);
            fStyle = fOwnStyle.get();
        } else {
            // fStyle leaves the personal style before fOwnStyle is replaced or reset below, so it
            // does not point at a freed one.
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
    // The font group is listed only for a personal style, so the property list of the current
    // object has to be made again.
    if (ObjectsManadger && fParent && ObjectsManadger->CurrObj() == fParent)
        ObjectsManadger->FillProperties();
}

// Moves the stamp only when a size really changed; UpdateCaptions calls this for the whole list,
// and an unconditional change would throw the anchor index away each time.
void TVLCaptionObject::SetCapRect()
{
    const double was[] = {fBaseWidth, fBaseHeight, fMaxWidth, fMaxHeight};
    ComputeCapRect();
    if (was[0] != fBaseWidth || was[1] != fBaseHeight || was[2] != fMaxWidth || was[3] != fMaxHeight)
        CaptionsChanged();
}

// Estimates the box without font metrics, each character taken as half the height wide. Five
// characters at height 10 give 25 by 10, and at any angle but 0 they give 10 by 25, as for a
// quarter turn. Blank text has zero sizes.
void TVLCaptionObject::ComputeCapRect()
{
    fBaseWidth = fBaseHeight = fMaxWidth = fMaxHeight = 0;
    if (fCap.trimmed().isEmpty() || !fStyle)
        return;
    // 64-bit, so that height times length cannot overflow an int for a long text.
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

// Zero stands for "not computed yet" and is filled in on demand. GetRect is const and reads the
// fields directly, so SetCapRect must have run before a caption is painted.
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
    // The box grows with the scale until the font reaches its maximum height, then stays at the
    // maximum sizes. With height 10 and maximum 14, a factor of 1.2 gives 12 and a scaled box,
    // while 1.5 gives 15 and the maximum box.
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
    // Read first, because these calls may compute the sizes, fMaxWidth and fMaxHeight included,
    // which the next line passes on.
    const double bw = BaseWidth(), bh = BaseHeight();
    ViewSize(k, fStyle->Height, fStyle->MaxHeight, bw, bh, fMaxWidth, fMaxHeight, _Width, _Height);
}

// Screen place of the parent's position plus the offset; without a parent the offset counts from
// the world origin.
TRealPoint TVLCaptionObject::Anchor(const TSchemViewParams &vp) const
{
    const TRealPoint p = fParent ? fParent->Position() : TRealPoint{};
    return vp.LocalToScreen(p.X + fXYcap.X, p.Y + fXYcap.Y);
}

// The box from the estimated sizes, used to decide on painting and to place the text. GetPaintRect
// measures the real font instead and serves the redraw areas.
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

// Fills _R even when the answer is no. Boxes that only touch the clip's edge do not count as
// overlapping.
bool TVLCaptionObject::NeedRepaint(const TSchemViewParams &vp, TRealRect &_R) const
{
    _R = GetRect(vp);
    if (!RectFitsInt(_R))
        return false;
    // Too small to read: a side of 3.4 pixels rounds to 3 and is skipped, one of 3.5 rounds to 4
    // and passes.
    if (std::lround(_R.Right - _R.Left) <= 3 || std::lround(_R.Bottom - _R.Top) <= 3)
        return false;
    const TRect &c = vp.ClipR;
    return c.Right > _R.Left && c.Left < _R.Right && c.Bottom > _R.Top && c.Top < _R.Bottom;
}

// Height 10 at font scale 1.55 gives 15 pixels, or 14 when capped by a maximum of 14. The cap
// holds for unscaled captions as well. Px is left alone when the result is false.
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

// False has two meanings: the height did not fit an int and Font is untouched, or the font is set
// but is 3 pixels or less. GetPaintRect ignores the result and looks at the font's size.
bool TVLCaptionObject::MakeFont(double FontScale, bool Capped, QFont &Font) const
{
    int h = 0;
    if (!FontHeight(FontScale, Capped, h))
        return false;
    Font = QFont(fStyle->Name.isEmpty() ? QStringLiteral("Arial") : fStyle->Name);
    // Qt accepts only pixel sizes above zero, and a small scale can floor the height to 0.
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

// For painting a single caption; PaintAll saves the canvas once for the whole list and calls
// PaintInState directly.
void TVLCaptionObject::Paint(const TSchemViewParams &vp)
{
    if (!vp.Cnv)
        return;
    vp.Cnv->save();
    PaintInState(vp);
    vp.Cnv->restore();
}

// Leaves its font and pen on the canvas, so the caller must save and restore it.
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
    // Print modes lift the maximum height, so on paper the font goes on growing with the scale.
    if (!FontHeight(vp.fontScale, !print, px) || px <= 3)
        return;
    const TStyleFont *font = &StyleFont(*fStyle, px, &cnv);
    TColor color;
    // Black and white modes come first, so a selected caption is black there too and does not take
    // the selection colour.
    if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
        color = 0;
    else if (fParent->IsShowSelection(vp.PaintMode))
        color = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
    else
        color = fStyle->Color;
    cnv.setFont(font->Font);
    cnv.setPen(ColorToQColor(color));
    // drawText takes the baseline, so the font's ascent is added to the top of the box.
    if (fAngle == 0)
        cnv.drawText(QPointF(RoundToInt(r.Left), RoundToInt(r.Top) + font->Ascent), fCap);
    else
        AngleTextOut(cnv, RoundToInt(r.Left), RoundToInt(r.Top), false);
}

// Draws fCap with the font already set on Cnv, keeping the turned text's top left corner at X, Y.
// With _SetBKMode the canvas is left in opaque mode, otherwise in the mode it had.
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
        // The text turns about its start, so the start is moved to keep the box at X, Y. For text
        // 50 wide and 12 high, angle 90 moves it down by 50 and the text runs up to Y; angle -90
        // moves it right by 12 and the text runs down from Y.
        if (fAngle > 0)
            y += std::round(std::sin(a) * ext.width());
        else
            x -= std::round(std::sin(a) * ext.height());
        Cnv.save();
        Cnv.translate(x, y);
        // QPainter turns clockwise for positive angles, while a positive fAngle turns the text
        // counterclockwise.
        Cnv.rotate(-fAngle);
        Cnv.drawText(QPointF(0, fm.ascent()), fCap);
        Cnv.restore();
    }
    if (_SetBKMode)
        Cnv.setBackgroundMode(Qt::OpaqueMode);
    else
        Cnv.setBackgroundMode(mode);
}

// The area to redraw for this caption, measured with the real font; just the anchor point when
// there is no text.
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
    // A centred caption gets a full extent on both sides of the anchor: a text 40 wide at X 100
    // gives 60 to 140, though it covers only 80 to 120.
    if (fByCenter) {
        r.Left -= ext.width();
        r.Top -= ext.height();
    }
    r.Right = a.X + ext.width();
    r.Bottom = a.Y + ext.height();
    return r;
}

// Stores the area the caption takes now, in each window's own view. It must run before the change,
// since afterwards the old place can no longer be worked out.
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
        // The new place, two pixels wider on every side. If it does not fit an int, the area
        // stored by BeginUpdate is flushed instead, so the place the caption left is still
        // redrawn.
        const TRealRect pr = GetPaintRect(*vp);
        if (RectFitsInt(pr))
            w->FlushUpdateRect(Outward(pr, 2));
        else if (w->UpdateRect != TRect{})
            w->FlushUpdateRect(w->UpdateRect);
    }
}

// Turns a mouse step in pixels into world units: 30 pixels at a dScale of 2 move the offset by 15.
void TVLCaptionObject::DoMouseMove(int X, int Y, TPoint &CurrMovePoint, double dScale)
{
    if (dScale == 0)
        return;
    Bracketed([&] {
        fXYcap.X += (X - CurrMovePoint.X) / dScale;
        fXYcap.Y += (Y - CurrMovePoint.Y) / dScale;
        CaptionsChanged();
    });
    // After the bracket, as the change reads the old point; the next call then adds only the step
    // from here.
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

// The reverse of the sum in Anchor: with the parent at (100, 50), the point (103, 48) gives the
// offset (3, -2).
void TVLCaptionObject::SetToGlobalPos(const TRealPoint &_P)
{
    if (!fParent)
        return;
    const TRealPoint p = fParent->Position();
    SetPos({_P.X - p.X, _P.Y - p.Y});
}

// Fields that the data set lacks keep their present values. Nothing is redrawn and the sizes are
// not computed here, so SetCapRect has to follow.
void TVLCaptionObject::LoadFromBase(TClientDataSet &cdsGraph, const QString &Caption)
{
    const TElemFields &f = TElemFields::Of(cdsGraph);
    CaptionsChanged();
    fCap = Caption;
    if (f.Xcap)
        fXYcap.X = FieldFloat(f.Xcap);
    if (f.Ycap)
        fXYcap.Y = FieldFloat(f.Ycap);
    if (f.CapAng)
        fAngle = FieldInt(f.CapAng);
    if (f.IsCapVisible)
        fVisible = FieldInt(f.IsCapVisible) != 0;
    // An empty style means no personal one, and the caption keeps the style it has; SaveToBase
    // writes it so.
    const QString style = FieldText(f.Style);
    if (style.trimmed().isEmpty())
        return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(style.toUtf8(), &err);
    // Broken JSON, or JSON that is not an object, is logged and leaves the style as it was; the
    // other fields are loaded by then.
    if (!doc.isObject()) {
        qCWarning(lcCaptions) << "caption style of element" << (fParent ? fParent->Id() : 0) << err.errorString();
        return;
    }
    auto own = std::make_unique<TSOTextStyle>(0, 12, true);
    own->FromJSON(doc.object());
    // Set last, so the stored text cannot decide whether the style counts as personal.
    own->IsPersonal = true;
    fOwnStyle = std::move(own);
    fStyle = fOwnStyle.get();
}

void TVLCaptionObject::SaveToBase()
{
    if (!fParent || !DM)
        return;
    TClientDataSet &ds = DM->cdsDop;
    // The data set belongs to the data module, not to this caption, so it is closed before the
    // caption's query is set up.
    ds.Close();
    TCloseOnExit closer{ds};
    int id = fParent->Id();
    DoQuery(id, 0, 0, 0, dqCaption);
    ds.Open();
    // Without a row for this object nothing is written and no message is shown.
    if (ds.Eof())
        return;
    ds.Edit();
    ds.FieldByName(QStringLiteral("Xcap")).SetAsFloat(fXYcap.X);
    ds.FieldByName(QStringLiteral("Ycap")).SetAsFloat(fXYcap.Y);
    ds.FieldByName(QStringLiteral("CapAng")).SetAsInteger(fAngle);
    ds.FieldByName(QStringLiteral("IsCapVisible")).SetAsBoolean(fVisible);
    // Stays empty for a shared style, which also clears a personal style saved earlier.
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

// The properties read and write through this pointer, so the caption must outlive the list it
// fills.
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
        // Asked again at each write: the caption may have gone back to the shared style since the
        // list was made, and the write would then change every object of that type.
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
    // Each setter holds its own copy of write, since the local one is gone by the time a setter
    // runs.
    name->SetValue = [write](const QString &v) { write([&](TSOTextStyle &s) { s.Name = v; }); };
    font->AddProperty(std::move(name));
    auto height = std::make_unique<TIntegerProperty>(QStringLiteral("Размер"), true);
    height->UpdateValue = [this] { return fStyle->Height; };
    // Keeps the maximum from falling below the size: with 12 and a maximum of 14, setting 20 makes
    // both 20. A smaller size leaves the maximum alone.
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
        // The member pointer is copied under its own name because a structured binding could not
        // be captured directly before C++20.
        flag->UpdateValue = [this, member = member] { return fStyle->*member; };
        flag->SetValue = [write, member = member](const bool &v) { write([&](TSOTextStyle &s) { s.*member = v; }); };
        font->AddProperty(std::move(flag));
    }
    Props.push_back(std::move(font));
}

// ---------------------------------------------------------------------------------------------
// TCaptionsManadger
// ---------------------------------------------------------------------------------------------

struct TCaptionsManadger::TAnchorIndex
{
    // Held through the whole of CaptionsNear, building included, so that paints on different
    // threads can share one index.
    std::mutex Lock;
    bool Built = false;
    std::uint64_t Stamp = 0; // the places' stamp it was made at
    size_t Count = 0;        // the captions then
    // The stamp and count of the last frame painted without the index: the index is made when
    // a frame finds the places as that frame left them, so that a view whose captions move at
    // every frame does not pay for it.
    std::uint64_t SeenStamp = ~std::uint64_t(0);
    size_t SeenCount = 0;
    struct TEntry
    {
        double X, Y; // the anchor, world units
        int Index;
    };
    double Left = 0, Top = 0, Cell = 1;
    int Cols = 0, Rows = 0;
    // Cell k owns the entries from Start[k] up to, but not including, Start[k + 1]: cells with 2,
    // 0 and 3 anchors give 0, 2, 2, 5.
    std::vector<int> Start; // per cell, its first entry; one more at the end
    std::vector<TEntry> Entries;
    std::vector<int> Unplaced; // anchors that are not numbers: asked every frame
    // The largest sizes of a caption, pixels at font scale 1 and at the maximum height.
    double BaseWidth = 0, BaseHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

TCaptionsManadger::TCaptionsManadger() = default;

TCaptionsManadger::~TCaptionsManadger()
{
    Clear();
}

// The manager owns the caption. The returned pointer stays valid while the list grows, because the
// vector moves only the owning pointers.
TVLCaptionObject *TCaptionsManadger::Add(TSchemObject *_Parent, TSOTextStyle *_Style)
{
    CaptionsChanged();
    return Captions.emplace_back(std::make_unique<TVLCaptionObject>(_Parent, _Style)).get();
}

// Removes the first caption of this parent only and keeps the order of the rest, which is their
// painting order. The parent's CapObj is not touched here.
void TCaptionsManadger::Delete(TSchemObject *_Parent)
{
    CaptionsChanged();
    for (auto it = Captions.begin(); it != Captions.end(); ++it)
        if ((*it)->Parent() == _Parent) {
            Captions.erase(it);
            return;
        }
}

void TCaptionsManadger::Clear()
{
    CaptionsChanged();
    // the elements keep no pointer to a freed caption
    std::vector<std::unique_ptr<TVLCaptionObject>> gone = std::move(Captions);
    Captions.clear();
    // Compared before it is cleared, so a parent that already has another caption keeps it.
    for (const auto &c : gone)
        if (TSchemObject *p = c->Parent(); p && p->CapObj == c.get())
            p->CapObj = nullptr;
}

void TCaptionsManadger::ClearWithoutParents()
{
    CaptionsChanged();
    for (size_t i = 0; i < Captions.size();) {
        if (Captions[i]->Parent()) {
            ++i;
            continue;
        }
        // The last caption fills the gap, so the order may change, and i stays put because the one
        // moved in has not been looked at yet.
        Captions[i] = std::move(Captions.back());
        Captions.pop_back();
    }
}

void TCaptionsManadger::PaintAll(const TSchemViewParams &ViewParams)
{
    // Before the canvas test and before CaptionsNear: the captions are placed even without a
    // canvas, and the index question already sees the stamp of the new places.
    if (ParamSet.AutoCaptionsPosition)
        UpdatePositions(ViewParams, false);
    if (!ViewParams.Cnv)
        return;
    ViewParams.Cnv->setBackgroundMode(Qt::TransparentMode);
    // One bracket for all: each caption sets the font and pen it paints with.
    ViewParams.Cnv->save();
    std::vector<int> near;
    if (CaptionsNear(ViewParams, near)) {
        for (const int i : near) {
            // Called for each caption, so a cancelled render can stop between two of them instead
            // of finishing the list.
            RenderCheckpoint();
            Captions[size_t(i)]->PaintInState(ViewParams);
        }
    } else {
        for (const auto &c : Captions) {
            RenderCheckpoint();
            c->PaintInState(ViewParams);
        }
    }
    ViewParams.Cnv->restore();
    // Needed after restore, which brings back the transparent mode set before save.
    ViewParams.Cnv->setBackgroundMode(Qt::OpaqueMode);
}

// Sorts the anchors into a grid of square cells. The caller holds the lock; Built stays false when
// no usable cell size comes out.
void TCaptionsManadger::BuildIndex(std::uint64_t Stamp)
{
    TAnchorIndex &x = *fIndex;
    x.Built = true;
    x.Stamp = Stamp;
    x.Count = Captions.size();
    x.Entries.clear();
    x.Unplaced.clear();
    x.BaseWidth = x.BaseHeight = x.MaxWidth = x.MaxHeight = 0;
    double l = 0, r = 0, t = 0, b = 0;
    for (size_t i = 0; i < Captions.size(); ++i) {
        const TVLCaptionObject &c = *Captions[i];
        if (!c.fParent)
            continue; // never painted
        // The largest sizes of the whole list set how far beyond the clip CaptionsNear must look
        // for anchors.
        x.BaseWidth = std::max(x.BaseWidth, c.fBaseWidth);
        x.BaseHeight = std::max(x.BaseHeight, c.fBaseHeight);
        x.MaxWidth = std::max(x.MaxWidth, c.fMaxWidth);
        x.MaxHeight = std::max(x.MaxHeight, c.fMaxHeight);
        const TRealPoint p = c.fParent->Position();
        const double ax = p.X + c.fXYcap.X, ay = p.Y + c.fXYcap.Y;
        if (!std::isfinite(ax) || !std::isfinite(ay)) {
            x.Unplaced.push_back(int(i));
            continue;
        }
        // The bounds start from the first anchor; starting from zero would stretch the grid to the
        // world origin.
        if (x.Entries.empty()) {
            l = r = ax;
            t = b = ay;
        }
        l = std::min(l, ax);
        r = std::max(r, ax);
        t = std::min(t, ay);
        b = std::max(b, ay);
        x.Entries.push_back({ax, ay, int(i)});
    }
    // about four anchors a cell
    const double n = double(std::max<size_t>(x.Entries.size(), 1));
    // Keeps the area above zero when the anchors lie on one line or at one point.
    const double w = std::max(r - l, 1e-9), h = std::max(b - t, 1e-9);
    // 400 anchors over 1000 by 1000 units give sqrt(1000000 * 4 / 400) = 100, a grid of 11 by 11.
    // The other two terms hold a long, thin spread to 1025 cells a side.
    x.Cell = std::max({std::sqrt(w * h * 4 / n), w / 1024, h / 1024});
    if (!std::isfinite(x.Cell) || !(x.Cell > 0)) {
        x.Built = false; // the plain walk serves
        return;
    }
    x.Left = l;
    x.Top = t;
    x.Cols = std::clamp(int(w / x.Cell) + 1, 1, 1025);
    x.Rows = std::clamp(int(h / x.Cell) + 1, 1, 1025);
    auto cellOf = [&x](const TAnchorIndex::TEntry &e) {
        const int cx = std::clamp(int((e.X - x.Left) / x.Cell), 0, x.Cols - 1);
        const int cy = std::clamp(int((e.Y - x.Top) / x.Cell), 0, x.Rows - 1);
        return cy * x.Cols + cx;
    };
    // Counts are stored one cell ahead, so that after the running sum Start[k] is the first entry
    // of cell k.
    x.Start.assign(size_t(x.Cols) * size_t(x.Rows) + 1, 0);
    for (const TAnchorIndex::TEntry &e : x.Entries)
        ++x.Start[size_t(cellOf(e)) + 1];
    for (size_t k = 1; k < x.Start.size(); ++k)
        x.Start[k] += x.Start[k - 1];
    std::vector<TAnchorIndex::TEntry> sorted(x.Entries.size());
    // A copy that moves on as the cells fill; Start itself must keep the beginnings.
    std::vector<int> next(x.Start.begin(), x.Start.end() - 1);
    for (const TAnchorIndex::TEntry &e : x.Entries)
        sorted[size_t(next[size_t(cellOf(e))]++)] = e;
    x.Entries = std::move(sorted);
}

// Lists the captions that may show in the clip, in list order. False means no answer, and the
// caller walks all captions; true may include some that do not show, as PaintInState tests each
// again.
bool TCaptionsManadger::CaptionsNear(const TSchemViewParams &vp, std::vector<int> &Out)
{
    if (!fIndex)
        fIndex = std::make_unique<TAnchorIndex>();
    TAnchorIndex &x = *fIndex;
    const std::lock_guard<std::mutex> g(x.Lock);
    const std::uint64_t stamp = PlacesStamp();
    if (!x.Built || x.Stamp != stamp || x.Count != Captions.size()) {
        x.Built = false;
        // The first frame after a change only notes the stamp and goes without the index; the next
        // one builds it if nothing has moved in between.
        if (x.SeenStamp != stamp || x.SeenCount != Captions.size()) {
            x.SeenStamp = stamp;
            x.SeenCount = Captions.size();
            return false;
        }
        BuildIndex(stamp);
        if (!x.Built)
            return false;
    }
    // A caption's box lies within the largest size of its anchor (left or centred on it): an
    // anchor farther than that from the clip on the screen cannot show it.
    const double k = std::max(vp.fontScale, 1.0);
    // The factor is at least 1 because unscaled captions keep their base size at any scale. With
    // base width 25, maximum 35 and font scale 1.2 the reach is max(30, 35) + 2 = 37 pixels.
    const double mw = std::max(k * x.BaseWidth, x.MaxWidth) + 2, mh = std::max(k * x.BaseHeight, x.MaxHeight) + 2;
    const double s = vp.dScale;
    const TRect &c = vp.ClipR;
    // The widened clip in world units: left edge 0, reach 37, DeltaX 1000 and dScale 2 give (0 -
    // 37 + 1000) / 2 = 481.5.
    const double l = (c.Left - mw + vp.DeltaX) / s, r = (c.Right + mw + vp.DeltaX) / s;
    const double t = (c.Top - mh + vp.DeltaY) / s, b = (c.Bottom + mh + vp.DeltaY) / s;
    // Written as a negation so that a NaN scale is refused too; a zero scale has by now made the
    // bounds infinite or NaN.
    if (!(s > 0) || !std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b))
        return false;
    Out = x.Unplaced;
    const int c0 = std::clamp(int(std::floor((l - x.Left) / x.Cell)), 0, x.Cols - 1);
    const int c1 = std::clamp(int(std::floor((r - x.Left) / x.Cell)), 0, x.Cols - 1);
    const int r0 = std::clamp(int(std::floor((t - x.Top) / x.Cell)), 0, x.Rows - 1);
    const int r1 = std::clamp(int(std::floor((b - x.Top) / x.Cell)), 0, x.Rows - 1);
    // Cells of a row are adjacent in Start, so one run covers c0 to c1: with 11 columns, row 2 and
    // cells 3 to 5, it goes from Start[25] up to Start[28].
    for (int row = r0; row <= r1; ++row)
        for (int e = x.Start[size_t(row * x.Cols + c0)], end = x.Start[size_t(row * x.Cols + c1 + 1)]; e < end; ++e) {
            const TAnchorIndex::TEntry &a = x.Entries[size_t(e)];
            // Cells only narrow the search, and a clip outside the grid is clamped to its edge
            // cells, so each anchor is tested exactly.
            if (a.X >= l && a.X <= r && a.Y >= t && a.Y <= b)
                Out.push_back(a.Index);
        }
    // Back to list order, so overlapping captions cover each other just as in the plain walk.
    std::sort(Out.begin(), Out.end());
    return true;
}

void TCaptionsManadger::PaintAllOpers(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv)
        return;
    ViewParams.Cnv->setBackgroundMode(Qt::TransparentMode);
    // Walks the whole list without the index, and Paint saves and restores the canvas for each
    // caption drawn.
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

// Brings the sizes up to date after the heights of shared styles change, or after loading.
void TCaptionsManadger::UpdateCaptions()
{
    for (const auto &c : Captions)
        c->SetCapRect();
}

// Creates the manager at first use, owned by ObjectsManadger; null while there is no
// ObjectsManadger.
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
        // Without the action the flag keeps its value, but the windows are asked to update all the
        // same.
        if (const QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acViewTkUzCap")) : nullptr)
            ParamSet.ViewObj.TkUzCap = a->isChecked();
        CallHook(MainServices.UpdateSchemWindows);
    });
    // The only hook here that may create the manager; the others test the member directly and do
    // nothing when it is not there. The caller gets a pointer it does not own, or null.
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
