/*
 * Keeps the geometry, fill, frame and caption common to report objects, and turns property edits,
 * keys and edit-frame gestures into changes of them. Rect is relative to the band, and GetRect
 * adds the band's origin for drawing and hit testing. fWidth and fHeight are stored beside Rect,
 * so code that changes one must bring the other into line. Setters used by the property list end
 * in Changed, which adjusts the edit frame and repaints; low-level operations such as Offset,
 * Wide, ScaleBy and SetRect only alter fields, and their callers refresh the view.
 */
#include "print/report/VLReportObject.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/EditFrame.h"
#include "schemcore/ElemProperty.h"
#include <QPainter>
#include <cmath>

namespace {
constexpr double cActiveHitWiden = 6;
}

TReportObject::TReportObject(TReportShablon *_ReportShablon, TReportBand *_band) : rs(_ReportShablon), band(_band)
{
    fFrame.Init();
}

TReportObject::~TReportObject() = default;

// Does nothing without a template. EditFrame may be null, so it is tested apart from rs.
void TReportObject::Changed()
{
    if (rs) {
        if (rs->EditFrame)
            rs->EditFrame->Adjust();
        rs->Repaint();
    }
}

double TReportObject::GetTopMM() const { return PixToMM(Rect.Top); }
double TReportObject::GetLeftMM() const { return PixToMM(Rect.Left); }
double TReportObject::GetHeightMM() const { return PixToMM(fHeight); }
double TReportObject::GetWidthMM() const { return PixToMM(fWidth); }

// Moves the object without resizing it: Bottom is rebuilt from fHeight. NaN equals nothing and
// would pass the first test, so the finite check is what stops it.
void TReportObject::SetTopMM(double Value)
{
    const double x = MMToPix(Value);
    if (x == Rect.Top || !std::isfinite(x))
        return;
    Rect.Top = x;
    Rect.Bottom = x + fHeight;
    Changed();
}

void TReportObject::SetLeftMM(double Value)
{
    const double x = MMToPix(Value);
    if (x == Rect.Left || !std::isfinite(x))
        return;
    Rect.Left = x;
    Rect.Right = x + fWidth;
    Changed();
}

void TReportObject::SetHeight(double Value)
{
    if (Value == fHeight || !std::isfinite(Value))
        return;
    // Clamped after the equality test, so -5 is stored as 0. Bottom follows from the clamped
    // height and cannot rise above Top.
    fHeight = std::max(0.0, Value);
    Rect.Bottom = Rect.Top + fHeight;
    Changed();
}

// Goes through the virtual SetHeight, so an override of the pixel setter also governs sizes given
// in millimetres.
void TReportObject::SetHeightMM(double Value) { SetHeight(MMToPix(Value)); }

void TReportObject::SetWidth(double Value)
{
    if (Value == fWidth || !std::isfinite(Value))
        return;
    fWidth = std::max(0.0, Value);
    Rect.Right = Rect.Left + fWidth;
    Changed();
}

void TReportObject::SetWidthMM(double Value) { SetWidth(MMToPix(Value)); }

void TReportObject::SetCaption(const QString &Value)
{
    // Trimming serves only the blank test; the caption is stored with its outer spaces.
    if (Value.trimmed().isEmpty() || Value == fCaption)
        return;
    fCaption = Value;
    if (rs)
        rs->FillStructure();
}

// Center is absolute and Rect relative, so the band's origin is added before scaling and taken off
// after. With the band at 100, Left 20, Center 100 and KX 2, the new Left is 100 + 2 * 20 - 100 =
// 40. A negative factor mirrors the rectangle, hence the absolute sizes.
void TReportObject::ScaleBy(const TRealPoint &Center, double KX, double KY)
{
    const double bl = band ? band->Rect.Left : 0;
    const double bt = band ? band->Rect.Top : 0;
    Rect.Left = Center.X + KX * (Rect.Left + bl - Center.X) - bl;
    Rect.Right = Center.X + KX * (Rect.Right + bl - Center.X) - bl;
    Rect.Top = Center.Y + KY * (Rect.Top + bt - Center.Y) - bt;
    Rect.Bottom = Center.Y + KY * (Rect.Bottom + bt - Center.Y) - bt;
    fHeight = std::fabs(Rect.Bottom - Rect.Top);
    fWidth = std::fabs(Rect.Right - Rect.Left);
}

void TReportObject::DrawFill(const TSchemViewParams &_ViewParams, const TPoint &_TL, const TPoint &_BR)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!fIsFill || !cnv)
        return;
    // A QRect made from two points includes both, so 1 is taken off: from 0 to 10 it fills pixels
    // 0 to 9.
    cnv->fillRect(QRect(QPoint(_TL.X, _TL.Y), QPoint(_BR.X - 1, _BR.Y - 1)), ColorToQColor(fFillColor));
}

void TReportObject::DrawCornerMarks(const TSchemViewParams &_ViewParams, const TPoint &_TL, const TPoint &_BR)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    cnv->save();
    cnv->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    cnv->setBrush(Qt::NoBrush);
    const int l = _TL.X, t = _TL.Y, r = _BR.X, b = _BR.Y;
    // Each mark is an L of three points whose arms run 3 screen pixels inwards, whatever the
    // scale.
    const QPoint marks[4][3] = {{{l, t + 3}, {l, t}, {l + 3, t}},
                                {{r, t + 3}, {r, t}, {r - 3, t}},
                                {{l, b - 3}, {l, b}, {l + 3, b}},
                                {{r, b - 3}, {r, b}, {r - 3, b}}};
    for (const auto &m : marks)
        cnv->drawPolyline(m, 3);
    cnv->restore();
}

// Overrides call this first and then copy their own fields. The copied Rect is read against this
// object's own band, and nothing is repainted.
void TReportObject::Assign(const TReportObject *_Obj)
{
    if (!_Obj)
        return;
    Rect = _Obj->Rect;
    fHeight = _Obj->fHeight;
    fWidth = _Obj->fWidth;
    fIsFill = _Obj->fIsFill;
    fFillColor = _Obj->fFillColor;
    fFrame = _Obj->fFrame;
}

void TReportObject::DrawBoxed(const TSchemViewParams &_ViewParams, bool _IsPrint, bool _Fill,
                              const std::function<void(const TRect &R)> &Content)
{
    if (!_ViewParams.Cnv)
        return;
    // Computed once, so fill, content, frame and marks share the same pixels. Each later step
    // paints over the earlier ones, which keeps the frame visible above the content.
    const TRect r = ScreenRect(_ViewParams);
    const TPoint tl{r.Left, r.Top}, br{r.Right, r.Bottom};
    if (_Fill)
        DrawFill(_ViewParams, tl, br);
    Content(r);
    fFrame.Draw(_ViewParams, tl, br);
    if (!_IsPrint)
        DrawCornerMarks(_ViewParams, tl, br);
}

void TReportObject::Align(TVLAlignPosition) {}

void TReportObject::AfterNew()
{
    // Swapping the edges leaves their distance unchanged, so fWidth and fHeight need no update.
    Rect.MakeValid();
}

void TReportObject::FromJSON(const QJsonObject &_JObj)
{
    using namespace printjson;
    fCaption = Text(_JObj, QLatin1String("cap"));
    Rect.Left = MMToPix(Real(_JObj, QLatin1String("Left")));
    Rect.Top = MMToPix(Real(_JObj, QLatin1String("Top")));
    Rect.Right = MMToPix(Real(_JObj, QLatin1String("Right")));
    Rect.Bottom = MMToPix(Real(_JObj, QLatin1String("Bottom")));
    // The sizes are read from their own members, not derived from the edges; a negative one
    // becomes 0.
    fHeight = std::max(0.0, MMToPix(Real(_JObj, QLatin1String("Height"))));
    fWidth = std::max(0.0, MMToPix(Real(_JObj, QLatin1String("Width"))));
    fIsFill = Bool(_JObj, QLatin1String("IsFill"));
    // Written directly, because SetFillColor turns the fill on and would undo a stored IsFill of
    // false.
    fFillColor = Int(_JObj, QLatin1String("FillColor"));
    fFrame.FromJSON(_JObj.value(QLatin1String("Frame")));
}

// Overrides add their own members to the object returned here. Lengths are written in millimetres
// and pass through Finite, as JSON has no NaN or infinity.
QJsonObject TReportObject::AsJSON() const
{
    using printjson::Finite;
    QJsonObject o;
    o.insert(QLatin1String("cap"), fCaption);
    o.insert(QLatin1String("Left"), Finite(PixToMM(Rect.Left)));
    o.insert(QLatin1String("Top"), Finite(PixToMM(Rect.Top)));
    o.insert(QLatin1String("Right"), Finite(PixToMM(Rect.Right)));
    o.insert(QLatin1String("Bottom"), Finite(PixToMM(Rect.Bottom)));
    o.insert(QLatin1String("Height"), Finite(PixToMM(fHeight)));
    o.insert(QLatin1String("Width"), Finite(PixToMM(fWidth)));
    o.insert(QLatin1String("IsFill"), fIsFill);
    o.insert(QLatin1String("FillColor"), fFillColor);
    o.insert(QLatin1String("Frame"), fFrame.AsJSON());
    return o;
}

void TReportObject::UpdateForPrint(TReportPage *) {}

// Returns true for any key-up, not just the arrows, so a caller refreshes even when nothing moved.
bool TReportObject::NudgeByKey(const TMessage &_Message)
{
    if (_Message.Msg != WM_KEYUP)
        return false;
    double dx = 0, dy = 0;
    switch (_Message.WParam) {
    case VK_LEFT: dx = -1; break;
    case VK_UP: dy = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_DOWN: dy = 1; break;
    default: break;
    }
    if (dx != 0 || dy != 0) {
        // Only Shift without Ctrl or Alt resizes: Shift+Right widens by 1, while Ctrl+Shift+Right
        // moves by 1.
        if ((KeyShift(_Message) & (MK_SHIFT | MK_CONTROL | KS_ALT)) == MK_SHIFT)
            Wide(dx, dy);
        else
            Offset(dx, dy);
    }
    return true;
}

void TReportObject::EventsHandler(TMessage &_Message)
{
    if (!NudgeByKey(_Message))
        return;
    // The nudge changes fields silently, so the property panel and the view are brought up to date
    // here.
    if (rs && rs->owner)
        rs->owner->UpdatePropsFrame();
    Changed();
}

void TReportObject::DoDblClick() {}

void TReportObject::Offset(double _dX, double _dY)
{
    Rect.Left += _dX;
    Rect.Right += _dX;
    Rect.Top += _dY;
    Rect.Bottom += _dY;
}

void TReportObject::Wide(double _dX, double _dY)
{
    // Left and Top stay fixed. The size is clamped before the edges are rebuilt, so shrinking 0.5
    // by 1 ends at 0 with Right equal to Left.
    fWidth = std::max(0.0, fWidth + _dX);
    fHeight = std::max(0.0, fHeight + _dY);
    Rect.Right = Rect.Left + fWidth;
    Rect.Bottom = Rect.Top + fHeight;
}

TReportObject *TReportObject::GetHitObject(const TRealPoint &_P, bool)
{
    TRealRect r = GetRect();
    // The wider area lets a selected object be hit from slightly outside, even when its size is
    // zero. Edges count as inside.
    if (rs && rs->ActiveObject() == this)
        r.Wide(cActiveHitWiden);
    return _P.X >= r.Left && _P.X <= r.Right && _P.Y >= r.Top && _P.Y <= r.Bottom ? this : nullptr;
}

// The callbacks capture this object, so the frame must not be used after the object is gone.
std::unique_ptr<TEditFrame> TReportObject::SetInEdit()
{
    TEditFrameCallbacks cb;
    cb.Element = this;
    cb.OnGetElemRect = [this] { return GetRect(); };
    cb.OnHitTestElem = [this](double X, double Y, double Sc) {
        const TRealRect r = GetRect();
        // The point arrives multiplied by the scale: 200 at scale 2 is design pixel 100.
        const double x = X / Sc, y = Y / Sc;
        return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    };
    cb.OnElemTransform = [this](const TSchemViewParams &View, const TTransformData &Data) {
        switch (Data.Operation) {
        case opTranslate:
            // The shift comes in screen pixels: 10 at scale 2 moves the object by 5. A zero scale
            // is skipped to avoid dividing by it.
            if (View.dScale != 0)
                Offset(Data.DX / View.dScale, Data.DY / View.dScale);
            break;
        case opScale:
            // Factors are rounded to single precision, so one that differs from 1 by a tiny error
            // becomes exactly 1.
            ScaleBy(Data.Center, double(float(Data.KX)), double(float(Data.KY)));
            break;
        default:
            break;
        }
        // Updates the panel and the frame after each step; the repaint waits for OnEndUpdate.
        if (rs) {
            if (rs->owner)
                rs->owner->UpdatePropsFrame();
            if (rs->EditFrame)
                rs->EditFrame->Adjust();
        }
        return true;
    };
    cb.OnBeginUpdate = [](bool) {};
    cb.OnEndUpdate = [this](bool) {
        if (rs)
            rs->Repaint();
    };
    cb.OnGridAlign = [this](int &X, int &Y) { return rs && rs->AlignToGrid(X, Y); };
    // Stands in for the view when there is no template; being static, it stays valid after this
    // method returns.
    static const TSchemViewParams natural;
    return CreateEditFrame(rs ? rs->ViewParams() : natural, opTranslate, std::move(cb));
}

TRealRect TReportObject::GetRect() const
{
    TRealRect r = Rect;
    if (band)
        r.Offset(band->Rect.Left, band->Rect.Top);
    return r;
}

void TReportObject::SetPosition(const TRealPoint &_P)
{
    Rect.Left = _P.X;
    Rect.Top = _P.Y;
    Rect.Right = Rect.Left + fWidth;
    Rect.Bottom = Rect.Top + fHeight;
}

// Without _CheckValid the corners keep their order. From (50, 0) to (20, 10), Left stays 50, or
// becomes 20 when normalised; fWidth is 30 either way.
void TReportObject::SetRect(const TRealPoint &_P1, const TRealPoint &_P2, bool _CheckValid)
{
    Rect.Left = _P1.X;
    Rect.Top = _P1.Y;
    Rect.Right = _P2.X;
    Rect.Bottom = _P2.Y;
    if (_CheckValid)
        Rect.MakeValid();
    fWidth = std::fabs(Rect.Right - Rect.Left);
    fHeight = std::fabs(Rect.Bottom - Rect.Top);
}

// Rect may be reversed, as after a mirrored scale, so the smaller coordinate is chosen on each
// axis.
TPoint TReportObject::TopLeft() const
{
    const TRect r = GetRect().AsRect();
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)};
}

TPoint TReportObject::BottomRight() const
{
    const TRect r = GetRect().AsRect();
    return {std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

TRect TReportObject::ScreenRect(const TSchemViewParams &_ViewParams) const
{
    return _ViewParams.LocalToScreen(GetRect()).AsRect();
}

void TReportObject::SetIsFill(bool Value) { Store(fIsFill, Value); }

// Both fields are set before a single Changed, so the colour and the fill appear in one repaint.
void TReportObject::SetFillColor(int Value)
{
    if (Value == fFillColor)
        return;
    fFillColor = Value;
    fIsFill = true;
    Changed();
}

void TReportObject::SetFrameColor(int Value) { Store(fFrame.Color, Value); }
void TReportObject::SetFrameLineType(int Value) { Store(fFrame.LineType, Value); }

// Does not use Store, because the width must first be checked for NaN and infinity and clamped at
// 0.
void TReportObject::SetFrameWidth(double Value)
{
    if (Value == fFrame.Width || !std::isfinite(Value))
        return;
    fFrame.Width = std::max(0.0, Value);
    Changed();
}

void TReportObject::SetIsFrameLeft(bool Value) { Store(fFrame.Left, Value); }
void TReportObject::SetIsFrameRight(bool Value) { Store(fFrame.Right, Value); }
void TReportObject::SetIsFrameTop(bool Value) { Store(fFrame.Top, Value); }
void TReportObject::SetIsFrameBottom(bool Value) { Store(fFrame.Bottom, Value); }

// The leading :: in the call is needed: inside the class the member of the same name hides the
// free function.
void TReportObject::AddFillAndFrameEntries(TElemProperties &Props)
{
    ::AddFillAndFrameEntries(Props, this);
}
