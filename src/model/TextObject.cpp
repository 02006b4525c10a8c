/*
 * Implements a text label: an anchor point and four outline vertexes kept relative to it, measured
 * from the caption in its font at scale 1. Edits of the caption, font or angle rebuild the outline
 * in UpdateTxt, usually between BeginUpdate and EndUpdate; hit tests, painting, the caret and the
 * exports then read it. LoadFromBase fills the object from a row and SaveToBase writes it back,
 * with fChangedColumns telling which font, layer and network columns of an existing row to touch.
 * Points are held in the view coordinate system and converted on the way to and from storage.
 */
#include "model/TextObject.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "model/ElemPersistence.h"
#include "model/GeomSQLFields.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/RasterLines.h"
#include "schemcore/VLColors.h"
#include "schemcore/VLSchemState.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "styles/SchemObjectsStyle.h"
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPolygon>
#include <cmath>

Q_LOGGING_CATEGORY(lcText, "velmor.model.text")

namespace {

const QString kTextCap = QStringLiteral("Надпись");

// The surface texts are measured on: the screen's resolution, so that a font of N pixels
// measures the same as on a schematic window.
const QImage &MeasureSurface()
{
    // Built once, on the first call. At 96 pixels per inch the resolution is 96 / 0.0254, rounded
    // to 3780 dots per metre.
    static QImage surface = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(ScreenPixelsPerInch() / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return surface;
}

// A column that is absent or null reads as false.
bool FieldBool(TClientDataSet &ds, const char16_t *Name)
{
    const TField *f = ds.FindField(Name);
    return f && !f->IsNull() && f->AsInteger() != 0;
}

// Changes the point in place. Nothing happens when either system is unset or both have the same
// id.
void StorageToView(TRealPoint &p)
{
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id)
        SystemCoord->ReprojectPoint(*ViewSystemCoord, p);
}

// Works on a copy, so the caller's point stays in view coordinates.
TRealPoint ViewToStorage(TRealPoint p)
{
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id)
        ViewSystemCoord->ReprojectPoint(*SystemCoord, p);
    return p;
}

// Every open window loses the caret.
void HideCaretEverywhere()
{
    for (TSchemFormBase *w : OpenSchemForms())
        w->SetTextCaret(false, {});
}

} // namespace

// The width is the advance, which counts trailing spaces, so the caret moves on after a typed
// space. The height is that of the font and does not depend on the text.
QSizeF MeasureText(const QFont &Font, const QString &Text)
{
    // The surface only supplies its resolution to the metrics; nothing is drawn on it here.
    QImage &surface = const_cast<QImage &>(MeasureSurface());
    const QFontMetricsF m(Font, &surface);
    return {m.horizontalAdvance(Text), m.height()};
}

TTextObject::TTextObject(TSchemObjectsArr *Owner) : TSchemObject(Owner)
{
    fStyle = std::make_unique<TSOTextStyle>(GroupColor(cgText, 0), 60, true);
    fObjType = obTxt;
    // Four vertexes exist from the start, since Paint and CaretPoint expect exactly that number.
    fFigures.vertexes.assign(4, TRealPoint{0, 0});
    // The caret stands after the default text, so that typing goes on from there.
    fCursorPos = int(fCaption.size());
}

TTextObject::~TTextObject() = default;

TSOTextStyle &TTextObject::TextStyle() const
{
    // The cast holds because the constructor puts a TSOTextStyle into fStyle; another style type
    // there would break every font accessor.
    return static_cast<TSOTextStyle &>(*fStyle);
}

// Shared body of the font setters. Outline tells whether the property changes the size of the text
// and so needs a new outline; colour is the one setter that passes false.
template <class T>
void TTextObject::ChangeFont(T &Field, const T &Value, bool Outline, TRowColumn Column)
{
    // An equal value leaves the column unmarked, so SaveToBase does not write it for that reason.
    if (Field == Value)
        return;
    fChangedColumns |= Column;
    // Before the object is ready the value is only stored, with no update bracket and no
    // measuring; the column has been marked all the same.
    if (!fIsReady) {
        Field = Value;
        return;
    }
    // Opened while the old value and outline are still in place; the new value comes after it.
    BeginUpdate(Outline);
    Field = Value;
    if (Outline)
        UpdateTxt();
    EndUpdate(Outline);
}

QString TTextObject::FontName() const { return TextStyle().Name; }
void TTextObject::SetFontName(const QString &Value) { ChangeFont(TextStyle().Name, Value, true, rcFontName); }
int TTextObject::FontHeight() const { return TextStyle().Height; }
void TTextObject::SetFontHeight(int Value) { ChangeFont(TextStyle().Height, Value, true, rcFontHeight); }
int TTextObject::FontColor() const { return TextStyle().Color; }
void TTextObject::SetFontColor(int Value) { ChangeFont(TextStyle().Color, Value, false, rcFontColor); }
bool TTextObject::FontIsBold() const { return TextStyle().IsBold; }
void TTextObject::SetFontIsBold(bool Value) { ChangeFont(TextStyle().IsBold, Value, true, rcFontBold); }
bool TTextObject::FontIsItalic() const { return TextStyle().IsItalic; }
void TTextObject::SetFontIsItalic(bool Value) { ChangeFont(TextStyle().IsItalic, Value, true, rcFontItalic); }
bool TTextObject::FontIsUnderline() const { return TextStyle().IsUnderline; }
void TTextObject::SetFontIsUnderline(bool Value) { ChangeFont(TextStyle().IsUnderline, Value, true, rcFontUnderline); }
bool TTextObject::FontIsStrikeOut() const { return TextStyle().IsStrikeOut; }
void TTextObject::SetFontIsStrikeOut(bool Value) { ChangeFont(TextStyle().IsStrikeOut, Value, true, rcFontStrikeOut); }

QFont TTextObject::MakeFont(int PixelHeight) const
{
    return TextStyleFont(TextStyle(), PixelHeight);
}

// ---------------------------------------------------------------------------------------------
// Outline and caret
// ---------------------------------------------------------------------------------------------

void TTextObject::UpdateTxt()
{
    // Measured at FontHeight pixels, that is at scale 1; Paint scales the result to the view.
    const QSizeF ext = MeasureText(MakeFont(FontHeight()), fCaption);
    const double cx = std::round(ext.width()), cy = std::round(ext.height());
    const double fi = fAngle * M_PI / 180;
    // The outline turns about its own centre, so the centre stays put when the angle changes. A
    // text of 100 by 20 gets a box of 102 by 20 with the centre at (51, 10); at 180 degrees vertex
    // 0 lands on (102, 20).
    const double mx = (cx + 2) / 2, my = cy / 2;
    fFigures.vertexes = {{0, 0}, {cx + 2, 0}, {cx + 2, cy}, {0, cy}};
    for (TRealPoint &p : fFigures.vertexes)
        p.Rotate(mx, my, fi);
    // A new size or angle moves the place of the caret as well.
    if (fInEdit)
        SetTxtCaretPos(ActiveSchemForm());
}

// Starts at vertex 3, the lower left corner of the unturned box, and goes along the text by the
// width of the characters before the caret. With the anchor at (1000, 500), vertex 3 at (0, 20), a
// width of 40, angle 0, scale 0.5 and shifts of 100 and 50, the result is (420, 210).
TPoint TTextObject::CaretPoint(const TSchemViewParams &vp) const
{
    const double w = MeasureText(MakeFont(FontHeight()), fCaption.left(fCursorPos)).width();
    // The sign is turned because Y grows downwards while fAngle counts counterclockwise.
    const double fi = -fAngle * M_PI / 180;
    const TRealPoint &c = fFigures.vertexes.size() == 4 ? fFigures.vertexes[3] : TRealPoint{0, 0};
    const double x = fXYPoint.X + c.X + w * std::cos(fi);
    const double y = fXYPoint.Y + c.Y + w * std::sin(fi);
    return {RoundToInt(x * vp.dScale - vp.DeltaX), RoundToInt(y * vp.dScale - vp.DeltaY)};
}

void TTextObject::SetTxtCaretPos(TSchemFormBase *Sender)
{
    // Callers pass ActiveSchemForm() as it is, so a missing window or view is accepted, as is a
    // text that is not being edited.
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp || !fInEdit)
        return;
    Sender->SetTextCaret(true, CaretPoint(*vp));
}

void TTextObject::ShowTxtCaret(TSchemFormBase *Sender)
{
    SetTxtCaretPos(Sender);
}

// ---------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------

void TTextObject::InsertInCap(const QString &Value)
{
    // A backspace character must not get into the caption; KeyPress handles that key.
    if (Value == QStringLiteral("\b") || Value.isEmpty())
        return;
    // Read once, so that BeginUpdate and EndUpdate stay paired even if the flag changes in
    // between.
    const bool ready = fIsReady;
    if (ready)
        BeginUpdate(true);
    // With "abcd" and the caret at 2, inserting "XY" gives "abXYcd" and moves the caret to 4.
    if (fCursorPos < fCaption.size())
        fCaption.insert(fCursorPos, Value);
    else
        fCaption += Value;
    fCursorPos += int(Value.size());
    UpdateTxt();
    if (ready)
        EndUpdate(true);
}

// Before removes the character left of the caret and steps back; otherwise the one to the right
// goes and the caret stays. "abc" with the caret at 2 becomes "ac" with the caret at 1, or "ab"
// with the caret still at 2.
void TTextObject::BackSpace(bool Before)
{
    if (fCaption.isEmpty())
        return;
    const bool ready = fIsReady;
    if (ready)
        BeginUpdate(true);
    if (Before) {
        if (fCursorPos > 0) {
            fCaption.remove(fCursorPos - 1, 1);
            --fCursorPos;
        }
    } else if (fCursorPos < fCaption.size()) {
        fCaption.remove(fCursorPos, 1);
    }
    UpdateTxt();
    if (ready)
        EndUpdate(true);
}

// Handles the editing keys only; any other key returns before the caret is touched. Left and Right
// pass the neighbouring position on unchecked and leave the range to SetCursorPos.
void TTextObject::KeyPress(TSchemFormBase *Sender, unsigned Key, double)
{
    switch (Key) {
    case Qt::Key_Backspace: BackSpace(true); break;
    case Qt::Key_End: SetCursorPos(int(fCaption.size())); break;
    case Qt::Key_Home: SetCursorPos(0); break;
    case Qt::Key_Left: SetCursorPos(fCursorPos - 1); break;
    case Qt::Key_Right: SetCursorPos(fCursorPos + 1); break;
    case Qt::Key_Delete: BackSpace(false); break;
    default: return;
    }
    SetTxtCaretPos(Sender);
}

void TTextObject::SetCaption(const QString &Value)
{
    const bool ready = fIsReady;
    if (ready)
        BeginUpdate(true);
    // A caret at the end follows the end of the new text: "Pump" with the caret at 4 changed to
    // "Pump 12" puts it at 7. A caret at 2 keeps its place.
    const bool atEnd = fCaption.isEmpty() || fCursorPos >= fCaption.size();
    fCaption = Value;
    if (atEnd)
        fCursorPos = int(fCaption.size());
    // A shorter caption can leave the kept position beyond its end, so it goes through the setter
    // again.
    SetCursorPos(fCursorPos);
    UpdateTxt();
    if (ready)
        EndUpdate(true);
}

void TTextObject::SetAngle(double Value)
{
    BeginUpdate(true);
    // Takes off a single turn: 370 becomes 10 and -370 becomes -10, while 360 itself is kept.
    if (Value > 360)
        Value -= 360;
    else if (Value < -360)
        Value += 360;
    fAngle = Value;
    UpdateTxt();
    EndUpdate(true);
}

void TTextObject::SetInEdit(bool Value)
{
    // Makes repeated calls harmless; SaveToBase and Cancel switch editing off without asking
    // whether it was on.
    if (Value == fInEdit)
        return;
    BeginUpdate(true);
    TSchemObject::SetInEdit(Value);
    if (Value && ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(omMove);
    // While this flag is false, the caption and font setters skip their own BeginUpdate and
    // EndUpdate.
    fIsReady = false;
    if (Value)
        SetTxtCaretPos(ActiveSchemForm());
    else
        HideCaretEverywhere();
    EndUpdate(false);
}

// The mode is kept by the manager, not by the text, so without one the call does nothing. The
// current vertex is reset to -1 along with the mode.
void TTextObject::SetObjMode(TObjMode Value)
{
    if (!ObjectsManadger || Value == ObjectsManadger->CurrObjMode())
        return;
    BeginUpdate(true);
    ObjectsManadger->SetCurrObjMode(Value);
    ObjectsManadger->SetCurrVertex(-1);
    EndUpdate(false);
}

void TTextObject::DoLButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    // Delete mode comes first: the click asks for confirmation and does nothing else, whatever the
    // answer.
    if (SchemState.Has(mdDelete)) {
        DeleteObj(true);
        return;
    }
    if (SchemState.Has(mdEdit) && ObjectsManadger) {
        TObjectsManadger &m = *ObjectsManadger;
        // Only when nothing is current does the click take this text up for editing; the manager
        // learns the type and the object before the mode is set.
        if (!m.CurrObj()) {
            m.SetCurrObjType(obTxt);
            m.SetCurrObj(this);
            m.SetCurrObjMode(omMove);
            fIsReady = true;
            SetInEdit(true);
        }
        const TObjMode mode = m.CurrObjMode();
        if (mode == omMove || mode == omRotate) {
            // The drag look is switched on inside an update bracket, and only in the move and
            // rotate modes.
            BeginUpdate(false);
            if (fIsReady)
                fXorPaint = true;
            EndUpdate(false);
        }
    }
    // Hidden while the text is dragged; the release shows it again.
    if (Sender && fXorPaint)
        Sender->SetTextCaret(false, {});
    Q_UNUSED(Message);
}

void TTextObject::DoMouseMove(TSchemFormBase *Sender, TMessage &Message)
{
    TSchemObject::DoMouseMove(Sender, Message);
}

void TTextObject::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    TSchemObject::DoLButtonUp(Sender, Message);
    // The caret hidden by the press comes back where the text now is.
    SetTxtCaretPos(Sender);
}

bool TTextObject::IsValid(bool NeedMessage)
{
    // A caption made of spaces alone is refused like an empty one.
    if (!fCaption.trimmed().isEmpty())
        return true;
    if (NeedMessage)
        ShowMessage(QStringLiteral("Надпись должна содержать текст!"));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Geometry, visibility, painting
// ---------------------------------------------------------------------------------------------

TRealRect TTextObject::CalcFrameRect() const
{
    if (fFigures.vertexes.empty())
        return {0, 0, 0, 0};
    // The limits start inverted, so the first vertex replaces all four. The order of the values is
    // left, right, top, bottom.
    TRealRect r{1e300, -1e300, 1e300, -1e300};
    for (const TRealPoint &v : fFigures.vertexes) {
        r.Left = std::min(r.Left, fXYPoint.X + v.X);
        r.Right = std::max(r.Right, fXYPoint.X + v.X);
        r.Top = std::min(r.Top, fXYPoint.Y + v.Y);
        r.Bottom = std::max(r.Bottom, fXYPoint.Y + v.Y);
    }
    return r;
}

// One pixel is added on every side. With Left 100, Right 202, scale 0.5 and DeltaX 20 the
// horizontal limits are 29 and 82.
TRealRect TTextObject::GetScreenRect(int DeltaX, int DeltaY, double Sc) const
{
    return {fRect.Left * Sc - DeltaX - 1, fRect.Right * Sc - DeltaX + 1, fRect.Top * Sc - DeltaY - 1, fRect.Bottom * Sc - DeltaY + 1};
}

bool TTextObject::HitTest(double X, double Y, double _Sc) const
{
    // The base test comes first; only a point that passes it is tried against the turned outline,
    // which is stored relative to fXYPoint.
    if (!TSchemObject::HitTest(X, Y, _Sc))
        return false;
    return fFigures.HitPointMoved(TRealPoint{X, Y}, fXYPoint, _Sc);
}

// A text without a network (0 or less) shows in all of them; one with a network shows only while
// that network is active, and never without a manager.
bool TTextObject::IsVisible(const TSchemViewParams *_ViewParams) const
{
    if (LayersManadger && !LayersManadger->IsElemLayerVisible(fIdLayer, _ViewParams))
        return false;
    return fIdNetwork <= 0 || (ObjectsManadger && fIdNetwork == ObjectsManadger->ActiveNetwork.Id);
}

bool TTextObject::NeedRepaint(const TSchemViewParams &_ViewParams) const
{
    // This limit is one pixel, while Paint wants at least two: height 60 at scale 0.02 gives 1.2,
    // which passes here but is not drawn.
    return TSchemObject::NeedRepaint(_ViewParams) && FontHeight() * _ViewParams.dScale > 1;
}

void TTextObject::Paint(const TSchemViewParams &vp)
{
    if (!vp.Cnv || !fCanPaint || !IsVisible(&vp) || FontHeight() * vp.dScale < 2 || fFigures.vertexes.size() != 4)
        return;
    QPainter &c = *vp.Cnv;
    c.save();
    int colour;
    // Order of precedence: editing, then the black-and-white modes, then selection, then the
    // text's own colour. A selected text is thus printed in black-and-white like the others.
    if (fInEdit)
        colour = fXorPaint ? 0x00FFFF : GroupColor(cgText, 1);
    else if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
        colour = GroupColor(cgText, 2);
    else if (IsShowSelection(vp.PaintMode))
        colour = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
    else
        colour = FontColor();
    const QFont font = MakeFont(RoundToInt(FontHeight() * vp.dScale));
    c.setFont(font);
    c.setPen(ColorToQColor(colour));
    c.setBackgroundMode(Qt::TransparentMode);
    // Vertex 0 is the turned upper left corner, so moving the origin there and rotating puts the
    // letters into the outline.
    const TRealPoint &f0 = fFigures.vertexes[0];
    const int x = RoundToInt((fXYPoint.X + f0.X) * vp.dScale - vp.DeltaX);
    const int y = RoundToInt((fXYPoint.Y + f0.Y) * vp.dScale - vp.DeltaY);
    // A text far off the clip (a band of the picture) is not laid out at all.
    if (!TextMissesClip(c, x, y, fAngle, font, fCaption) && !PaintLargeText(c, x, y, fAngle, font, fCaption)) {
        c.translate(x, y);
        // QPainter turns clockwise for positive angles, fAngle the other way.
        if (fAngle != 0)
            c.rotate(-fAngle);
        // drawText places the baseline, so the text is lowered by the ascent to start at the top
        // of the box.
        c.drawText(QPointF(0, QFontMetricsF(font).ascent()), fCaption);
        // The outline below is already in view pixels and must not be moved or turned a second
        // time.
        c.resetTransform();
    }
    if (fInEdit) {
        QPolygon poly;
        for (const TRealPoint &v : fFigures.vertexes)
            poly << QPoint(RoundToInt((fXYPoint.X + v.X) * vp.dScale - vp.DeltaX), RoundToInt((fXYPoint.Y + v.Y) * vp.dScale - vp.DeltaY));
        QPen pen(ColorToQColor(fXorPaint ? 0x00FFFF : 0xC0C0C0), 1, Qt::DotLine, Qt::SquareCap, Qt::MiterJoin);
        c.setPen(pen);
        c.setBrush(Qt::NoBrush);
        // Set after the caption is drawn, so only the dotted outline is combined by XOR; restore()
        // brings back the caller's mode.
        if (fXorPaint)
            c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        c.drawPolygon(poly);
    }
    c.restore();
}

int TTextObject::MidleX() const
{
    // Taken from fRect, so it is correct only after UpdateRect has followed the last move.
    return RoundToInt((fRect.Left + fRect.Right) / 2);
}

int TTextObject::MidleY() const
{
    return RoundToInt((fRect.Top + fRect.Bottom) / 2);
}

// The region covers the turned outline itself, not the upright frame around it.
QRegion TTextObject::GetRegion(double _sc, double _DX, double _DY) const
{
    QPolygon poly;
    for (const TRealPoint &v : fFigures.vertexes)
        poly << QPoint(RoundToInt((fXYPoint.X + v.X) * _sc - _DX), RoundToInt((fXYPoint.Y + v.Y) * _sc - _DY));
    return QRegion(poly);
}

void TTextObject::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    // Only the anchor is converted. The outline is a measure of the font relative to it, so the
    // text keeps its size and angle.
    _SrcSC.ReprojectPoint(_DestSC, fXYPoint);
    UpdateRect();
}

// ---------------------------------------------------------------------------------------------
// Persistence
// ---------------------------------------------------------------------------------------------

void TTextObject::ReadPlace(TClientDataSet &ds)
{
    const TField *x = ds.FindField(u"X");
    const TField *y = ds.FindField(u"Y");
    // Starts from the present place, so a row with no coordinates leaves the text where it is.
    // Only values read from the row are converted, since fXYPoint is already in view coordinates.
    TRealPoint p = fXYPoint;
    if (x && y && !x->IsNull() && !y->IsNull()) {
        p = {x->AsFloat(), y->AsFloat()};
        StorageToView(p);
    } else if (ReadPointFromField(p, ds)) {
        // rows written before texts kept their own place carry it as their stored point
        StorageToView(p);
    }
    fXYPoint = p;
    if (const TField *a = ds.FindField(u"Angle"); a && !a->IsNull())
        fAngle = a->AsFloat();
}

void TTextObject::LoadXY(TClientDataSet &cdsLoadXY)
{
    ReadPlace(cdsLoadXY);
    UpdateRect();
}

void TTextObject::LoadGraphicFromBase(TClientDataSet &cdsGraph)
{
    // The order matters: the row may bring a new angle, the outline is built from it, and the
    // frame rectangle comes last.
    ReadPlace(cdsGraph);
    UpdateTxt();
    UpdateRect();
}

void TTextObject::LoadFromBase(TClientDataSet &ds)
{
    // Taken before SetId changes the id. An object that already had a row is updated inside a
    // bracket; a newly created one only needs its rectangle.
    const bool stored = fId > 0;
    if (stored)
        BeginUpdate(true);
    if (const TField *f = ds.FindField(u"Id"))
        SetId(f->AsInteger());
    ReadPlace(ds);
    // Cod serves when the row has no Cap column at all; a Cap that is null is not replaced by it.
    const TField *cap = ds.FindField(u"Cap");
    if (!cap)
        cap = ds.FindField(u"Cod");
    fCaption = FieldText(cap);
    TSOTextStyle &s = TextStyle();
    // A missing, null or empty name keeps the present one, and the height and colour likewise
    // survive a missing value. The four flags below differ: without a value they become false.
    if (const TField *f = ds.FindField(u"FontName"); f && !f->IsNull() && !f->AsString().isEmpty())
        s.Name = f->AsString();
    if (const TField *f = ds.FindField(u"FontHeight"); f && !f->IsNull() && f->AsFloat() > 0)
        s.Height = RoundToInt(f->AsFloat());
    if (const TField *f = ds.FindField(u"FontColor"); f && !f->IsNull())
        s.Color = f->AsInteger();
    s.IsBold = FieldBool(ds, u"FontBold");
    s.IsItalic = FieldBool(ds, u"FontItalic");
    s.IsUnderline = FieldBool(ds, u"FontUnderline");
    s.IsStrikeOut = FieldBool(ds, u"FontStrikeOut");
    if (const TField *f = ds.FindField(u"IdLayer"); f && !f->IsNull())
        fIdLayer = f->AsInteger();
    if (const TField *f = ds.FindField(u"IdKontur"); f && !f->IsNull())
        fIdKontur = f->AsInteger();
    // A negative network becomes 0, which IsVisible takes as belonging to every network.
    if (const TField *f = ds.FindField(u"IdNetwork"); f && !f->IsNull())
        fIdNetwork = std::max(0, f->AsInteger());
    RowRead();
    fCursorPos = int(fCaption.size());
    UpdateTxt();
    // Set last, so that nothing treats the object as ready while it is half loaded.
    fIsReady = true;
    if (stored)
        EndUpdate(true);
    else
        UpdateRect();
}

// Fetches the row, or an empty set for a new text, fills it, applies it to the server and leaves
// editing. On failure it returns false with the text still being edited, so the user's input is
// kept.
bool TTextObject::SaveToBase(bool DoVertex)
{
    TClientDataSet &ds = DM->cdsPotrInfo;
    // A local copy, passed by reference to the server call; fId takes its value only after a
    // successful save.
    int id = fId;
    bool stored = false;
    try {
        TCloseOnExit closing{ds};
        ds.Close();
        int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        DM->AppServer(QStringLiteral("EditTxt"), {VarRef(id), VarRef(network), 1});
        ds.Open();
        // No record means the text has no row yet.
        const bool fresh = ds.IsEmpty();
        if (fresh)
            ds.Append();
        else
            ds.Edit();
        // A column the dataset lacks is passed over silently.
        auto set = [&ds](const char16_t *Name, const QVariant &V) {
            if (TField *f = ds.FindField(Name))
                f->SetValue(V);
        };
        // The reverse of the conversion in ReadPlace.
        const TRealPoint origin = ViewToStorage(fXYPoint);
        const TSOTextStyle &s = TextStyle();
        set(u"X", origin.X);
        set(u"Y", origin.Y);
        set(u"Angle", fAngle);
        set(u"Cap", fCaption);
        set(u"IdObject", CurrObjectId);
        // A stored row keeps the font, layer and network the user did not change.
        const struct
        {
            const char16_t *name;
            QVariant value;
            TRowColumn column;
        } kept[] = {{u"FontName", s.Name, rcFontName},
                    {u"FontHeight", double(s.Height), rcFontHeight},
                    {u"FontColor", s.Color, rcFontColor},
                    {u"FontBold", s.IsBold, rcFontBold},
                    {u"FontItalic", s.IsItalic, rcFontItalic},
                    {u"FontUnderline", s.IsUnderline, rcFontUnderline},
                    {u"FontStrikeOut", s.IsStrikeOut, rcFontStrikeOut},
                    {u"IdLayer", fIdLayer, rcLayer},
                    {u"IdNetwork", fIdNetwork, rcNetwork}};
        // A new row gets all of these columns. If the user changed only the height of an existing
        // text, FontHeight alone is written out of this list.
        for (const auto &c : kept)
            if (fresh || (fChangedColumns & c.column))
                set(c.name, c.value);
        set(u"WhoUpdated", CurrUserId);
        // Throwing here leaves before Post and ApplyUpdates, so the row is not sent.
        if (!SaveRect(ds))
            throw EAbort(QStringLiteral("Ошибка при записи координат объекта - %1!").arg(kTextCap));
        ds.Post();
        {
            // The shared error reporter is set aside, as the failures are collected into the one
            // message below. It is put back before the count is tested, so the throw cannot skip
            // that.
            auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, nullptr);
            const int errors = ds.ApplyUpdates(-1);
            TClientDataSet::ApplyErrorReporter = std::move(saved);
            if (errors > 0) {
                const QStringList why = ds.LastApplyErrors();
                throw EAbort(QStringLiteral("Проблемы при сохранении элемента \"%1\"").arg(kTextCap)
                             + (why.isEmpty() ? QString() : QStringLiteral(": ") + why.join(QStringLiteral("; "))));
            }
        }
        stored = true;
    } catch (const ETextError &e) {
        qCWarning(lcText) << "saving text" << fId << ":" << e.what();
        // An exception with an empty text is only logged.
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
        return false;
    } catch (const std::exception &e) {
        qCWarning(lcText) << "saving text" << fId << ":" << e.what();
        ShowMessage(QStringLiteral("Проблемы при сохранении элемента \"%1\"").arg(kTextCap));
        return false;
    }
    SetInEdit(false);
    if (stored) {
        SetId(id);
        RowRead();
    }
    return TSchemObject::SaveToBase(DoVertex);
}

// Undoes editing by reading the stored row again over the changed fields.
void TTextObject::Cancel()
{
    BeginUpdate(true);
    // A text with a negative id has nothing to reload, so it just stops being painted.
    if (fId < 0) {
        fCanPaint = false;
        HideCaretEverywhere();
        EndUpdate(false);
        return;
    }
    SetInEdit(false);
    TClientDataSet &ds = DM->cdsPotrInfo;
    {
        // The block closes the dataset before the mode is set and the update ends.
        TCloseOnExit closing{ds};
        ds.Close();
        int id = fId;
        int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        DM->AppServer(QStringLiteral("EditTxt"), {VarRef(id), VarRef(network), 1});
        ds.Open();
        // If the row is gone, the object keeps its present values.
        if (!ds.IsEmpty())
            LoadFromBase(ds);
    }
    if (ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(omMove);
    EndUpdate(true);
}

// Returns false only when the user declines.
bool TTextObject::DeleteObj(bool NeedConfirm)
{
    if (NeedConfirm && !ShowRequest(QStringLiteral("Удаление объекта \"%1\"! Продолжить?").arg(kTextCap)))
        return false;
    BeginUpdate(true);
    // The server is called only for a stored text that is not yet deleted; a repeated call does
    // just the local part. The last argument is 2 for deletion, against 1 where the row is
    // fetched.
    if (fId > 0 && !fIsDeleted) {
        int id = fId;
        int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        DM->AppServer(QStringLiteral("EditTxt"), {VarRef(id), VarRef(network), 2});
    }
    fIsDeleted = true;
    HideCaretEverywhere();
    EndUpdate(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Export and properties
// ---------------------------------------------------------------------------------------------

void TTextObject::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int, bool)
{
    if (fFigures.vertexes.empty())
        return;
    TdxfExportData d;
    // Half of the font height: 60 gives a DXF height of 30.
    d.FHeight = FontHeight() * 0.5;
    d.Rotation = -fAngle;
    d.Text = fCaption;
    d.Color = FontColor();
    // DXF places a text by its baseline by default while vertex 0 is an upper corner, so the point
    // is moved down by the font height.
    SchemToDXFPoint(d.Point, ExportParams, fXYPoint.X + std::round(fFigures.vertexes[0].X),
                    fXYPoint.Y + std::round(fFigures.vertexes[0].Y) + FontHeight());
    vDXF.AddText(d);
}

TMI_Object *TTextObject::ExportMapInfo(TMapInfoFile &_miFile)
{
    // ExportToMapInfo leaves out an element for which null is returned.
    if (fFigures.vertexes.empty())
        return nullptr;
    const QSizeF ext = MeasureText(MakeFont(FontHeight()), fCaption);
    const TRealPoint p1{fXYPoint.X + fFigures.vertexes[0].X, fXYPoint.Y + fFigures.vertexes[0].Y};
    // The second corner belongs to the unturned box; the angle is passed separately.
    const TRealPoint p2{p1.X + std::round(ext.width()), p1.Y + std::round(ext.height())};
    const TSOTextStyle &s = TextStyle();
    return _miFile.AddText(fCaption, p1, p2, s.Name, s.IsBold, s.IsItalic, s.IsUnderline, ColorToMIColor(s.Color), -fAngle);
}

TElemProperties TTextObject::GetProperties()
{
    TElemProperties props = TSchemObject::GetProperties();
    auto colour = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    // Both functions capture this, so the list must not outlive the text. A change goes through
    // SetFontColor, which marks the column for saving.
    colour->UpdateValue = [this] { return FontColor(); };
    colour->SetValue = [this](const int &v) { SetFontColor(v); };
    props.push_back(std::move(colour));
    return props;
}
