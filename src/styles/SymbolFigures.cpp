/*
 * Holds the figures a symbol is drawn from: rectangle, ellipse, line, polygon, chord and text.
 * Their vertices are kept in figure units, which ScreenPoint scales and shifts for painting and
 * UnitsToMM and MMToUnits convert for JSON. In an editable symbol MessageHandler turns mouse and
 * key messages into vertex changes according to the symbol's mode, and SetIsEdit supplies the
 * frame that calls back into HitTest and Transform. Chord and text also keep geometry derived from
 * their vertices, which UpdateChordGeometry and UpdateExtent recompute.
 */
#include "styles/SymbolFigures.h"
#include "styles/VLSymbols.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A stored vertex count beyond this is taken as this (a damaged text must not exhaust memory).
constexpr int kMaxFigureVertices = 1000000;

// Indexed by the figure type, so the order has to follow the values of TFigureTypes.
const char *const kDefaultCaptions[FigureTypesCount] = {"Прямоугольник", "Эллипс", "Линия", "Полигон", "Хорда", "Текст"};


// Counter-clockwise screen angle (degrees, y down) of P seen from C.
double ScreenAngle(const QPointF &C, const QPointF &P) { return std::atan2(-(P.y() - C.y()), P.x() - C.x()) * 180.0 / M_PI; }

} // namespace

QJsonValue UnitsToMM(double Units) { return PixToMM(Units); }
// A missing or non-numeric value counts as 0 mm.
double MMToUnits(const QJsonValue &MMValue) { return MMToPix(MMValue.toDouble()); }

// Works in two passes: the font is first set to the wanted height and measured, then its pixel
// size is corrected by the ratio. For a cell of 20 and a font that measures 25 at size 20, the
// result is 20 * 20 / 25 = 16.
QFont CellHeightFont(const QString &Name, double CellHeight, bool Bold, bool Italic, bool Underline)
{
    QFont f(Name);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    const double h = std::max(CellHeight, 1.0);
    f.setPixelSize(std::max(1, RoundToInt(h)));
    // The em size that makes ascent plus descent the cell height.
    const double cell = QFontMetricsF(f).height();
    if (cell > 0)
        f.setPixelSize(std::max(1, RoundToInt(h * h / cell)));
    return f;
}

QSizeF TSymbolEditorView::TextExtent(const QFont &Font, const QString &Text) const
{
    return PlainTextExtent(Font, Text);
}

QSizeF TSymbolEditorView::PlainTextExtent(const QFont &Font, const QString &Text)
{
    const QFontMetricsF fm(Font);
    // The height is that of a text line and does not depend on the text: an empty one has width 0
    // and full height.
    return {fm.horizontalAdvance(Text), fm.height()};
}

// ---------------------------------------------------------------------------------------------
// TSymbolFigure
// ---------------------------------------------------------------------------------------------

TSymbolFigure::TSymbolFigure(TFigureTypes Kind, TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
    : fLayer(_Layer), fParent(_Parent), fType(Kind), fPenWidth(MMToPix(0.4)), fCaption(DefaultCaption(Kind))
{
    // A new figure starts with two equal points. The first stays where it was placed, and the
    // second is the one that mouse moves drag along.
    fVertex.AddLast(_Pos);
    fVertex.AddLast(_Pos);
}

TSymbolFigure::~TSymbolFigure() = default;

// An unknown kind gives null, which the caller has to check.
std::unique_ptr<TSymbolFigure> TSymbolFigure::Create(int Kind, TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
{
    switch (Kind) {
    case ftRect:
        return std::make_unique<TSymbolFigureRect>(_Parent, _Pos, _Layer);
    case ftEllipse:
        return std::make_unique<TSymbolFigureEllipse>(_Parent, _Pos, _Layer);
    case ftLine:
        return std::make_unique<TSymbolFigureLine>(_Parent, _Pos, _Layer);
    case ftPolygon:
        return std::make_unique<TSymbolFigurePolygon>(_Parent, _Pos, _Layer);
    case ftChord:
        return std::make_unique<TSymbolFigureChord>(_Parent, _Pos, _Layer);
    case ftText:
        return std::make_unique<TSymbolFigureText>(_Parent, _Pos, _Layer);
    default:
        return nullptr;
    }
}

QString TSymbolFigure::DefaultCaption(int Kind)
{
    return Kind >= 0 && Kind < FigureTypesCount ? QString::fromUtf8(kDefaultCaptions[Kind]) : QString();
}

// Null when the figure has no parent or belongs to a symbol that is not being edited; the editing
// methods use this to do nothing in that case.
TEditableSymbol *TSymbolFigure::EditableParent() const
{
    return dynamic_cast<TEditableSymbol *>(fParent);
}

// Switching on twice keeps the present frame, and switching off discards it.
void TSymbolFigure::SetIsEdit(bool Value)
{
    if (!Value) {
        fFrame.reset();
        return;
    }
    TEditableSymbol *sym = EditableParent();
    if (fFrame || !sym)
        return;
    TEditFrameCallbacks cb;
    cb.Element = this;
    // The callbacks capture this, so the frame must not be used once the figure is gone.
    cb.OnGetElemRect = [this] { return GetRect(); };
    // The frame hits in scaled units; the figure in its own.
    cb.OnHitTestElem = [this](double X, double Y, double Sc) { return Sc > 0 && HitTest(X / Sc, Y / Sc, Sc); };
    cb.OnElemTransform = [this](const TSchemViewParams &V, const TTransformData &Data) { return Transform(V, Data); };
    fFrame = CreateEditFrame(sym->View(), opTranslate, std::move(cb));
}

// Rectangle, ellipse and line are drawn by dragging with the button held, polygon and chord by
// separate clicks. In transform mode the mouse messages go to the frame. The caller must not rely
// on this figure afterwards, because releasing the button can delete it.
void TSymbolFigure::MessageHandler(TMessage &Message)
{
    TEditableSymbol *sym = EditableParent();
    if (!sym)
        return;
    const TSymbolMode mode = sym->Mode();
    const bool drag = mode == smNewRect || mode == smNewEllipse || mode == smNewLine;
    switch (Message.Msg) {
    case WM_KEYUP: {
        // Arrow keys move the figure by one unit; Y grows downwards, so up is -1. Other keys leave
        // before the frame and the vertex grid are refreshed.
        double dx = 0, dy = 0;
        switch (Message.WParam) {
        case VK_LEFT: dx = -1; break;
        case VK_UP: dy = -1; break;
        case VK_RIGHT: dx = 1; break;
        case VK_DOWN: dy = 1; break;
        default: return;
        }
        Offset(dx, dy);
        if (fFrame)
            fFrame->Adjust();
        sym->UpdateVertexGrid();
        return;
    }
    case CN_CHAR:
        KeyPress(QChar(char16_t(Message.WParam)));
        return;
    case WM_MOUSEMOVE:
        if (mode == smTransform) {
            if (fFrame)
                fFrame->DoMouseMove(nullptr, Message);
        } else if (drag) {
            const TRealPoint p = sym->Snap(sym->PointerPos(Message));
            // The comparison is exact: when WParam carries further flags beside the left button,
            // the end point stays where it is.
            if (Message.WParam == MK_LBUTTON && fVertex.Count() > 1)
                fVertex.SetVertex(1, p);
        } else if ((mode == smNewPolygon || mode == smNewChord) && fVertex.Count() > 0) {
            // The last vertex follows the pointer without a button, as a preview of the point that
            // the next click fixes.
            fVertex.SetVertex(fVertex.Count() - 1, sym->Snap(sym->PointerPos(Message)));
            if (auto *chord = dynamic_cast<TSymbolFigureChord *>(this))
                chord->UpdateChordGeometry();
        }
        return;
    case WM_LBUTTONDOWN:
        if (mode == smTransform) {
            if (fFrame)
                fFrame->DoLButtonDown(Message);
        } else if (mode == smNewPolygon) {
            // The click leaves the previous last vertex where it is and adds a new one to follow
            // the pointer. The surplus vertex at the end is removed by
            // TSymbolFigurePolygon::SetIsEdit.
            fVertex.AddLast(sym->Snap(sym->PointerPos(Message)));
        } else if (mode == smNewChord) {
            // With two vertices the ends of the chord are being placed, and the click adds the
            // third, the arc point. The next click finds three and finishes the figure.
            if (fVertex.Count() == 2) {
                fVertex.AddLast(sym->Snap(sym->PointerPos(Message)));
                // The cast is unchecked, so in smNewChord mode messages must reach a chord figure
                // and no other kind.
                static_cast<TSymbolFigureChord *>(this)->UpdateChordGeometry();
            } else {
                static_cast<TSymbolFigureChord *>(this)->UpdateChordGeometry();
                sym->SetSelected(nullptr); // the chord is finished
            }
        }
        return;
    case WM_LBUTTONUP:
        if (mode == smTransform) {
            if (fFrame)
                fFrame->DoLButtonUp(Message);
        } else if (drag && sym->Selected() == this) {
            // The figure is finished; one without extent goes (this is freed then).
            if (!IsValid())
                sym->DeleteSelected();
            else
                sym->SetSelected(nullptr);
        }
        // After DeleteSelected no member may be touched any more, so nothing that uses this figure
        // can be added behind that call.
        return;
    default:
        return;
    }
}

void TSymbolFigure::PaintOverlay(const TSchemViewParams &ViewParams) const
{
    const TEditableSymbol *sym = EditableParent();
    if (!sym || !ViewParams.Cnv)
        return;
    if (sym->Mode() == smTransform) {
        if (fFrame)
            fFrame->Draw(ViewParams);
        return;
    }
    if (sym->Mode() != smVertex)
        return;
    QPainter &cnv = *ViewParams.Cnv;
    cnv.save();
    cnv.setPen(QPen(Qt::black, 1));
    const TSymbolVertexRef &cur = sym->CurrVertex();
    for (int i = 0; i < fVertex.Count(); ++i) {
        const QPoint p = ScreenPoint(ViewParams, i);
        cnv.setBrush(cur.Figure == this && cur.Index == i ? Qt::black : Qt::white);
        // QRect corners are inclusive and the outline adds one pixel to the right and below, so a
        // vertex at 100 gets a handle from 96 to 104, centred on it.
        cnv.drawRect(QRect(p - QPoint(4, 4), p + QPoint(3, 3)));
    }
    cnv.restore();
}

void TSymbolFigure::KeyPress(QChar) {}

QJsonObject TSymbolFigure::ToJSON() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Type"), int(fType));
    o.insert(QStringLiteral("Cod"), fCod);
    o.insert(QStringLiteral("Caption"), fCaption);
    o.insert(QStringLiteral("Layer"), IdLayer());
    o.insert(QStringLiteral("pCol"), fPenColor);
    o.insert(QStringLiteral("pWidth"), UnitsToMM(fPenWidth));
    // The count is stored beside the array because FromJSON sizes the vertex list by vCount, not
    // by the length of V.
    o.insert(QStringLiteral("vCount"), fVertex.Count());
    if (fVertex.Count() > 0) {
        QJsonArray v;
        for (const TRealPoint &p : fVertex.vertexes)
            v.append(QJsonObject{{QStringLiteral("x"), UnitsToMM(p.X)}, {QStringLiteral("y"), UnitsToMM(p.Y)}});
        o.insert(QStringLiteral("V"), v);
    }
    return o;
}

// Replaces the stored fields of an existing figure; its kind is not read here, because Create has
// already chosen the class.
void TSymbolFigure::FromJSON(const QJsonObject &obj)
{
    SetCod(obj.value(QStringLiteral("Cod")).toString());
    fCaption = obj.value(QStringLiteral("Caption")).toString();
    if (fCaption.trimmed().isEmpty())
        fCaption = DefaultCaption(fType);
    // The layer is looked up in the parent symbol, so the symbol's layers have to exist before its
    // figures are read.
    SetIdLayer(obj.value(QStringLiteral("Layer")).toInt());
    fPenColor = obj.value(QStringLiteral("pCol")).toInt();
    fPenWidth = MMToUnits(obj.value(QStringLiteral("pWidth")));
    const double count = obj.value(QStringLiteral("vCount")).toDouble();
    // The limit is applied while the count is still a double, so a value such as 3000000000
    // becomes 1000000 before it is converted to int.
    fVertex.SetCount(count > 0 ? int(std::min(count, double(kMaxFigureVertices))) : 0);
    // Vertices that V does not supply must not keep old coordinates: with vCount 4 and two entries
    // in V, the last two are default points. Entries beyond vCount are ignored.
    std::fill(fVertex.vertexes.begin(), fVertex.vertexes.end(), TRealPoint{});
    const QJsonArray v = obj.value(QStringLiteral("V")).toArray();
    const int n = std::min(int(v.size()), fVertex.Count());
    for (int i = 0; i < n; ++i) {
        const QJsonObject p = v.at(i).toObject();
        fVertex.SetVertex(i, MMToUnits(p.value(QStringLiteral("x"))), MMToUnits(p.value(QStringLiteral("y"))));
    }
}

bool TSymbolFigure::Assign(const TSymbolFigure &Source)
{
    if (Source.fType != fType)
        return false;
    // The layer pointer itself is copied, so it still refers to the layer of the source's symbol.
    // Parent, selection and edit frame of this figure stay as they are.
    fLayer = Source.fLayer;
    fCaption = Source.fCaption;
    fCod = Source.fCod;
    fVertex = Source.fVertex;
    fPenWidth = Source.fPenWidth;
    fPenColor = Source.fPenColor;
    return true;
}

bool TSymbolFigure::HitRect(double _X, double _Y, double _Sc) const
{
    TRealRect r = GetRect();
    if (const TEditableSymbol *sym = EditableParent()) {
        if (sym->Mode() == smTransform && fFrame && _Sc > 0)
            r.Wide(6 / _Sc);
        else if (sym->Mode() == smVertex)
            r.Wide(4);
    }
    r.Wide(1);
    return r.Left <= _X && _X <= r.Right && r.Top <= _Y && _Y <= r.Bottom;
}

bool TSymbolFigure::HitTest(double _X, double _Y, double _Sc) const
{
    return HitRect(_X, _Y, _Sc);
}

// Adds half the pen width around the vertices, since the stroke is centred on them: a pen of 4
// reaches 2 units further. A figure without vertices is not widened.
TRealRect TSymbolFigure::GetRect() const
{
    TRealRect r = fVertex.GetRect();
    if (fVertex.Count() > 0 && fPenWidth > 1)
        r.Wide(fPenWidth / 2);
    return r;
}

bool TSymbolFigure::Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data)
{
    if (Data.Operation == opTranslate) {
        // The frame reports the move in screen pixels: 10 pixels at scale 2 shift the figure by 5
        // units.
        Offset(Data.DX / _ViewParams.dScale, Data.DY / _ViewParams.dScale);
    } else if (Data.Operation == opScale) {
        const TRealPoint c = Data.Center;
        // Scales about the centre given in figure units: with centre 10 and factor 2, X = 15
        // becomes 10 + 2 * 5 = 20. The pen width is not scaled.
        for (TRealPoint &v : fVertex.vertexes)
            v = {c.X + Data.KX * (v.X - c.X), c.Y + Data.KY * (v.Y - c.Y)};
    }
    if (TEditableSymbol *sym = EditableParent())
        sym->UpdateVertexGrid();
    return true;
}

void TSymbolFigure::UpdateVertex(int _Ind, const TRealPoint &_P)
{
    // An index outside the list is ignored, so a caller's stale vertex reference does no harm to
    // the list.
    if (_Ind < 0 || _Ind >= fVertex.Count())
        return;
    fVertex.SetVertex(_Ind, _P);
    if (fFrame)
        fFrame->Adjust();
}

void TSymbolFigure::Offset(double dX, double dY)
{
    fVertex.Offset(dX, dY);
}

// Distance to the nearest segment between consecutive vertices; the closing edge from last to
// first is not measured. Without vertices the largest double is returned, so a comparison with the
// pen width fails.
double TSymbolFigure::DistanceTo(double X, double Y) const
{
    const int n = fVertex.Count();
    if (n == 0)
        return std::numeric_limits<double>::max();
    const TRealPoint p{X, Y};
    if (n == 1)
        return p.Distance(fVertex.vertexes[0]);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i + 1 < n; ++i) {
        const TRealPoint a = fVertex.vertexes[size_t(i)], b = fVertex.vertexes[size_t(i) + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double len = std::hypot(dx, dy);
        double d;
        // Repeated vertices, as in a figure just created, would otherwise divide by zero.
        if (len == 0) {
            d = p.Distance(a);
        } else {
            // The position of P's foot along the segment, measured from a. From (0,0) to (10,0), P
            // = (3,4) gives t = 3 and distance |3 * 0 - 4 * 10| / 10 = 4; P = (13,4) gives t = 13,
            // past the end, so the nearer end counts, at distance 5.
            const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len;
            if (t < 0 || t > len)
                d = std::min(p.Distance(a), p.Distance(b));
            else
                d = std::fabs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / len;
        }
        best = std::min(best, d);
    }
    return best;
}

// An empty code sets no condition. When the layer and the figure both have codes, both must be in
// the list.
bool TSymbolFigure::MatchesCodes(const QStringList &Codes) const
{
    if (fLayer && !fLayer->Cod.isEmpty() && !Codes.contains(fLayer->Cod))
        return false;
    return fCod.isEmpty() || Codes.contains(fCod);
}

bool TSymbolFigure::VisibleInEditor() const
{
    return !fLayer || fLayer->IsVisible;
}

TRealPoint TSymbolFigure::Center() const
{
    return fVertex.Center();
}

int TSymbolFigure::IdLayer() const
{
    return fLayer ? fLayer->Id : 0;
}

void TSymbolFigure::SetIdLayer(int Value)
{
    fLayer = Value <= 0 || !fParent ? nullptr : fParent->GetLayerById(Value);
}

// Gives 0 as well when the figure has no parent or is not in its list, so 0 alone does not prove
// that it is the first.
int TSymbolFigure::ArrayInd() const
{
    if (!fParent)
        return 0;
    const TSymbolFigures &list = fParent->Figures();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return int(i);
    return 0;
}

QPoint TSymbolFigure::ScreenPoint(const TSchemViewParams &ViewParams, int Ind) const
{
    const TRealPoint v = fVertex.vertex(Ind);
    // The shift is in screen pixels and applied after scaling: X = 10.4 at scale 2 with DeltaX 5
    // gives 15.8, drawn at 16.
    return {RoundToInt(v.X * ViewParams.dScale - ViewParams.DeltaX), RoundToInt(v.Y * ViewParams.dScale - ViewParams.DeltaY)};
}

void TSymbolFigure::SetupPen(QPainter &Cnv, const TSchemViewParams &ViewParams, int DefBorderCol) const
{
    // Selection comes first, then the caller's colour, and the figure's own colour when the caller
    // passes -1. In the 0x00BBGGRR order 0xFF0000 is blue.
    const int color = fIsSelected ? 0xFF0000 : DefBorderCol == -1 ? fPenColor : DefBorderCol;
    const int width = RoundToInt(fPenWidth * ViewParams.dScale);
    QPen pen(ColorToQColor(color));
    // A scaled width that rounds to 0 still shows, since Qt draws a pen of width 0 one pixel wide.
    pen.setWidth(std::max(width, 0));
    // A wide solid pen of the platform has round ends and joins.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    Cnv.setPen(pen);
}

void TSymbolFigure::SetupBrush(QPainter &Cnv, int DefFillCol, int BrushColor, bool IsFill) const
{
    // A selected figure is drawn without its fill, so what lies beneath stays visible.
    if (fIsSelected || !IsFill) {
        Cnv.setBrush(Qt::NoBrush);
        return;
    }
    Cnv.setBrush(ColorToQColor(DefFillCol == -1 ? BrushColor : DefFillCol));
}

// ---------------------------------------------------------------------------------------------
// Rectangle and ellipse
// ---------------------------------------------------------------------------------------------

TSymbolFigureRect::TSymbolFigureRect(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer, TFigureTypes Kind)
    : TSymbolFigure(Kind, _Parent, _Pos, _Layer)
{
}

// The corners are sorted because a rectangle can be dragged in any direction. The far edges are
// reduced by one as QRect includes them: screen points 10 and 20 give 10 to 19, and the outline
// pixel brings it to 20. Equal points still give a box one pixel wide.
QRect TSymbolFigureRect::ScreenBox(const TSchemViewParams &ViewParams) const
{
    const QPoint a = ScreenPoint(ViewParams, 0), b = ScreenPoint(ViewParams, 1);
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bt = std::max(a.y(), b.y());
    return QRect(QPoint(l, t), QPoint(std::max(l, r - 1), std::max(t, bt - 1)));
}

void TSymbolFigureRect::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const
{
    QPainter &cnv = *ViewParams.Cnv;
    SetupPen(cnv, ViewParams, DefBorderCol);
    SetupBrush(cnv, DefFillCol, fBrushColor, fIsFill);
    cnv.drawRect(ScreenBox(ViewParams));
}

QJsonObject TSymbolFigureRect::ToJSON() const
{
    QJsonObject o = TSymbolFigure::ToJSON();
    o.insert(QStringLiteral("bCol"), fBrushColor);
    o.insert(QStringLiteral("Fill"), fIsFill);
    return o;
}

void TSymbolFigureRect::FromJSON(const QJsonObject &obj)
{
    TSymbolFigure::FromJSON(obj);
    fBrushColor = obj.value(QStringLiteral("bCol")).toInt();
    fIsFill = obj.value(QStringLiteral("Fill")).toBool();
}

bool TSymbolFigureRect::Assign(const TSymbolFigure &Source)
{
    if (!TSymbolFigure::Assign(Source))
        return false;
    // The base call has compared the figure types, which is what makes this cast valid; the other
    // Assign methods rely on the same check.
    const auto &s = static_cast<const TSymbolFigureRect &>(Source);
    fBrushColor = s.fBrushColor;
    fIsFill = s.fIsFill;
    return true;
}

bool TSymbolFigureRect::IsValid() const
{
    // A figure flat in one direction still counts as valid; it fails only when both corners
    // coincide.
    return !fVertex.vertex(0).Equal(fVertex.vertex(1));
}

TSymbolFigureEllipse::TSymbolFigureEllipse(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
    : TSymbolFigureRect(_Parent, _Pos, _Layer, ftEllipse)
{
}

void TSymbolFigureEllipse::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const
{
    QPainter &cnv = *ViewParams.Cnv;
    SetupPen(cnv, ViewParams, DefBorderCol);
    SetupBrush(cnv, DefFillCol, fBrushColor, fIsFill);
    cnv.drawEllipse(ScreenBox(ViewParams));
}

bool TSymbolFigureEllipse::HitTest(double _X, double _Y, double _Sc) const
{
    // With an edit frame the whole rectangle reacts, so the figure can be grabbed outside its
    // curve.
    if (fFrame)
        return HitRect(_X, _Y, _Sc);
    const TRealPoint a = fVertex.vertex(0), b = fVertex.vertex(1);
    const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
    const double rx = (b.X - a.X) / 2, ry = (b.Y - a.Y) / 2;
    if (rx == 0 || ry == 0)
        return false;
    // Distances from the centre are measured in radii, and squaring drops the sign, so the order
    // of the corners does not matter. For corners (0,0) and (10,4), point (8,3) gives 0.6² + 0.5²
    // = 0.61, a hit, and (9,4) gives 0.64 + 1 = 1.64, a miss.
    const double u = (_X - cx) / rx, v = (_Y - cy) / ry;
    return u * u + v * v <= 1;
}

// ---------------------------------------------------------------------------------------------
// Line
// ---------------------------------------------------------------------------------------------

TSymbolFigureLine::TSymbolFigureLine(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
    : TSymbolFigure(ftLine, _Parent, _Pos, _Layer)
{
}

void TSymbolFigureLine::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int) const
{
    QPainter &cnv = *ViewParams.Cnv;
    SetupPen(cnv, ViewParams, DefBorderCol);
    cnv.drawLine(ScreenPoint(ViewParams, 0), ScreenPoint(ViewParams, 1));
}

bool TSymbolFigureLine::IsValid() const
{
    return fVertex.Count() == 2 && !fVertex.vertex(0).Equal(fVertex.vertex(1));
}

bool TSymbolFigureLine::HitTest(double _X, double _Y, double _Sc) const
{
    if (fFrame)
        return HitRect(_X, _Y, _Sc);
    // Hits on the stroke itself: a pen of 3 reacts closer than 1.5 units to the line, with no
    // extra margin.
    return DistanceTo(_X, _Y) < fPenWidth / 2;
}

// ---------------------------------------------------------------------------------------------
// Polygon
// ---------------------------------------------------------------------------------------------

TSymbolFigurePolygon::TSymbolFigurePolygon(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer, TFigureTypes Kind)
    : TSymbolFigure(Kind, _Parent, _Pos, _Layer)
{
}

void TSymbolFigurePolygon::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const
{
    QPainter &cnv = *ViewParams.Cnv;
    SetupPen(cnv, ViewParams, DefBorderCol);
    SetupBrush(cnv, DefFillCol, fBrushColor, fIsFill);
    QPolygon poly;
    poly.reserve(fVertex.Count());
    for (int i = 0; i < fVertex.Count(); ++i)
        poly << ScreenPoint(ViewParams, i);
    // An open outline is drawn as a polyline, which Qt does not fill, so fIsFill shows on closed
    // polygons alone.
    if (fIsClose)
        cnv.drawPolygon(poly, Qt::OddEvenFill);
    else
        cnv.drawPolyline(poly);
}

QJsonObject TSymbolFigurePolygon::ToJSON() const
{
    QJsonObject o = TSymbolFigure::ToJSON();
    o.insert(QStringLiteral("bCol"), fBrushColor);
    o.insert(QStringLiteral("Close"), fIsClose);
    o.insert(QStringLiteral("Fill"), fIsFill);
    return o;
}

void TSymbolFigurePolygon::FromJSON(const QJsonObject &obj)
{
    TSymbolFigure::FromJSON(obj);
    fBrushColor = obj.value(QStringLiteral("bCol")).toInt();
    fIsClose = obj.value(QStringLiteral("Close")).toBool();
    fIsFill = obj.value(QStringLiteral("Fill")).toBool();
}

bool TSymbolFigurePolygon::Assign(const TSymbolFigure &Source)
{
    if (!TSymbolFigure::Assign(Source))
        return false;
    const auto &s = static_cast<const TSymbolFigurePolygon &>(Source);
    fBrushColor = s.fBrushColor;
    fIsClose = s.fIsClose;
    fIsFill = s.fIsFill;
    return true;
}

bool TSymbolFigurePolygon::HitTest(double _X, double _Y, double _Sc) const
{
    // The rectangle is a cheap first test; the exact tests below run for points inside it. A
    // closed polygon reacts over its whole area even when it is not filled.
    if (!HitRect(_X, _Y, _Sc))
        return false;
    if (fFrame)
        return true;
    if (!fIsClose)
        return DistanceTo(_X, _Y) < fPenWidth / 2;
    bool inside = false;
    const auto &v = fVertex.vertexes;
    const size_t n = v.size();
    // Even-odd rule: each edge that crosses the horizontal ray to the right of the point flips the
    // result, and j starts at the last vertex to include the closing edge. In a square from 0 to
    // 10, point (5,5) crosses the edge at X = 10 alone and is inside. The strict comparisons count
    // a shared vertex once, and they pass edges of different Y alone, so the division is never by
    // zero.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((_Y < v[i].Y) != (_Y < v[j].Y) && _X < v[i].X + (v[j].X - v[i].X) * (_Y - v[i].Y) / (v[j].Y - v[i].Y))
            inside = !inside;
    }
    return inside;
}

void TSymbolFigurePolygon::SetIsEdit(bool Value)
{
    TSymbolFigure::SetIsEdit(Value);
    const TEditableSymbol *sym = EditableParent();
    // Drops the vertex that was still following the pointer. The symbol therefore has to be in
    // smNewPolygon mode when editing ends, or that point stays in the outline.
    if (!Value && sym && sym->Mode() == smNewPolygon && fVertex.Count() > 0)
        fVertex.SetCount(fVertex.Count() - 1);
}

// ---------------------------------------------------------------------------------------------
// Chord
// ---------------------------------------------------------------------------------------------

TSymbolFigureChord::TSymbolFigureChord(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
    : TSymbolFigurePolygon(_Parent, _Pos, _Layer, ftChord)
{
}

void TSymbolFigureChord::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const
{
    QPainter &cnv = *ViewParams.Cnv;
    SetupPen(cnv, ViewParams, DefBorderCol);
    SetupBrush(cnv, DefFillCol, fBrushColor, fIsFill);
    // Until the arc point is placed there is no circle, and the chord shows as a straight line.
    if (fVertex.Count() == 2) {
        cnv.drawLine(ScreenPoint(ViewParams, 0), ScreenPoint(ViewParams, 1));
        return;
    }
    if (fVertex.Count() != 3)
        return;
    const TRect box = ViewParams.LocalToScreen(fChordRect).AsRect();
    // Points on one line have no circle; their rectangle is empty and nothing is drawn.
    if (box.Right <= box.Left || box.Bottom <= box.Top)
        return;
    const QRect r(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1));
    const QPointF c = QRectF(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top).center();
    const double a0 = ScreenAngle(c, ScreenPoint(ViewParams, 0));
    const double a1 = ScreenAngle(c, ScreenPoint(ViewParams, 1));
    double span = a1 - a0;
    // Brings the sweep into the range above 0 up to 360: from 150 to -150 degrees the difference
    // is -300, which becomes 60. UpdateChordGeometry orders the ends so that this
    // counter-clockwise sweep passes the arc point.
    while (span <= 0)
        span += 360;
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise: 60 degrees are 960.
    const int start = RoundToInt(a0 * 16), sweep = RoundToInt(span * 16);
    if (fIsClose)
        cnv.drawChord(r, start, sweep);
    else
        cnv.drawArc(r, start, sweep);
}

void TSymbolFigureChord::FromJSON(const QJsonObject &obj)
{
    TSymbolFigurePolygon::FromJSON(obj);
    // The circle is not stored in JSON and has to be rebuilt from the three vertices.
    UpdateChordGeometry();
}

bool TSymbolFigureChord::Assign(const TSymbolFigure &Source)
{
    if (!TSymbolFigurePolygon::Assign(Source))
        return false;
    fChordRect = static_cast<const TSymbolFigureChord &>(Source).fChordRect;
    return true;
}

bool TSymbolFigureChord::HitTest(double _X, double _Y, double _Sc) const
{
    // The whole rectangle around the circle reacts, not just the area between arc and chord.
    return HitRect(_X, _Y, _Sc);
}

TRealRect TSymbolFigureChord::GetRect() const
{
    // Uses the circle's rectangle, because the arc can reach beyond the three vertices. It is
    // empty while the circle is undefined.
    TRealRect r = fChordRect;
    if (fPenWidth > 1)
        r.Wide(fPenWidth / 2);
    return r;
}

bool TSymbolFigureChord::Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data)
{
    TSymbolFigurePolygon::Transform(_ViewParams, Data);
    // Unequal scaling moves the three points off a symmetric arc. Rebuilding puts the arc point
    // back on the bisector, so the result is again part of a circle.
    UpdateChordGeometry();
    return true;
}

void TSymbolFigureChord::UpdateVertex(int _Ind, const TRealPoint &_P)
{
    TSymbolFigurePolygon::UpdateVertex(_Ind, _P);
    UpdateChordGeometry();
}

// Vertices 0 and 1 are the ends of the chord and vertex 2 is a point of the arc; the method
// recentres that point, fits the circle and orders the ends. For (0,0), (10,0) and (2,5) the foot
// is (2,0), the arc point moves to (5,5), and the circle has centre (5,0) and radius 5, giving X
// from 0 to 10 and Y from -5 to 5.
void TSymbolFigureChord::UpdateChordGeometry()
{
    fChordRect.Empty();
    if (fVertex.Count() != 3)
        return;
    auto &v = fVertex.vertexes;
    const double x0 = v[0].X, y0 = v[0].Y, x1 = v[1].X, y1 = v[1].Y;
    double x2 = v[2].X, y2 = v[2].Y;
    const double dx = x1 - x0, dy = y1 - y0;
    // Foot of the perpendicular from the arc point to the chord.
    TRealPoint f;
    if (v[0].Equal(v[1])) {
        f = v[0];
    } else {
        f.X = (dy * dy * x0 + dx * dx * x2 + dx * dy * (y2 - y0)) / (dx * dx + dy * dy);
        // For a vertical chord the slope would divide by zero; the foot then has the height of the
        // arc point.
        f.Y = std::fabs(dx) <= cEqualPointsEps ? y2 : y0 + dy * (f.X - x0) / dx;
    }
    // The arc point moves onto the perpendicular bisector, at the same distance from the chord.
    x2 = (x0 + x1) / 2 + (x2 - f.X);
    y2 = (y0 + y1) / 2 + (y2 - f.Y);
    v[2] = {x2, y2};
    const double u = 2 * (dx * (y2 - y1) - dy * (x2 - x1));
    // The three points lie on one line, so the rectangle stays empty. The arc point has already
    // been moved by then.
    if (u == 0 || !std::isfinite(u))
        return;
    // The centre is equally far from all three points. Terms a and b come from setting its
    // distance to vertex 0 equal to that to vertices 1 and 2, and u is the determinant of these
    // two equations. In the example above u = 100, a = 100 and b = 50.
    const double a = dx * (x1 + x0) + dy * (y1 + y0);
    const double b = (x0 + x2) * (x2 - x0) + (y2 + y0) * (y2 - y0);
    const double cx = ((y2 - y0) * a - dy * b) / u;
    const double cy = (dx * b - (x2 - x0) * a) / u;
    const double r = std::hypot(x0 - cx, y0 - cy);
    fChordRect = {cx - r, cx + r, cy - r, cy + r};
    // Swaps the ends when the arc point lies on the other side, which Paint needs for its
    // counter-clockwise sweep. An index of 0 or 1 held by a caller then names the other end.
    if ((x2 - x0) * dy - (y2 - y0) * dx > 0)
        std::swap(v[0], v[1]);
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

TSymbolFigureText::TSymbolFigureText(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer)
    : TSymbolFigure(ftText, _Parent, _Pos, _Layer)
{
}

void TSymbolFigureText::Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int) const
{
    const double h = fHeight * ViewParams.dScale;
    // Text below 2 pixels is skipped: height 10 at scale 0.15 gives 1.5. The negated test also
    // rejects NaN.
    if (!(h >= 2))
        return;
    QPainter &cnv = *ViewParams.Cnv;
    const int color = fIsSelected ? 0xFF0000 : DefBorderCol == -1 ? fPenColor : DefBorderCol;
    const QFont font = CellHeightFont(fFont, RoundToInt(h), fIsBold, fIsItalic, fIsUnderline);
    cnv.setFont(font);
    cnv.setPen(ColorToQColor(color));
    const QPoint p = ScreenPoint(ViewParams, 0);
    // Vertex 0 is the top left corner of the text, while drawText expects the baseline, so the
    // ascent is added.
    cnv.drawText(QPointF(p.x(), p.y() + QFontMetricsF(font).ascent()), fText);
}

QJsonObject TSymbolFigureText::ToJSON() const
{
    QJsonObject o = TSymbolFigure::ToJSON();
    o.insert(QStringLiteral("Text"), fText);
    o.insert(QStringLiteral("Font"), fFont);
    // Written as the plain integer, not in millimetres like the coordinates and the pen width;
    // FromJSON reads it the same way.
    o.insert(QStringLiteral("Height"), fHeight);
    o.insert(QStringLiteral("Bold"), fIsBold);
    o.insert(QStringLiteral("Italic"), fIsItalic);
    o.insert(QStringLiteral("Underline"), fIsUnderline);
    return o;
}

void TSymbolFigureText::FromJSON(const QJsonObject &obj)
{
    // Both vertices come from the stored data; the extent is not measured again until the text is
    // edited.
    TSymbolFigure::FromJSON(obj);
    fText = obj.value(QStringLiteral("Text")).toString();
    fFont = obj.value(QStringLiteral("Font")).toString();
    fHeight = obj.value(QStringLiteral("Height")).toInt();
    fIsBold = obj.value(QStringLiteral("Bold")).toBool();
    fIsItalic = obj.value(QStringLiteral("Italic")).toBool();
    fIsUnderline = obj.value(QStringLiteral("Underline")).toBool();
}

bool TSymbolFigureText::Assign(const TSymbolFigure &Source)
{
    if (!TSymbolFigure::Assign(Source))
        return false;
    const auto &s = static_cast<const TSymbolFigureText &>(Source);
    fText = s.fText;
    fFont = s.fFont;
    fHeight = s.fHeight;
    fIsBold = s.fIsBold;
    fIsItalic = s.fIsItalic;
    fIsUnderline = s.fIsUnderline;
    return true;
}

bool TSymbolFigureText::IsValid() const
{
    // The vertices play no part here: a text of spaces alone, or one without height, counts as
    // empty.
    return !fText.trimmed().isEmpty() && fHeight > 0;
}

void TSymbolFigureText::KeyPress(QChar Ch)
{
    // Character 8 is backspace; on an empty text chop does nothing.
    if (Ch == QChar(8))
        fText.chop(1);
    else
        fText.append(Ch);
    UpdateExtent();
}

bool TSymbolFigureText::Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data)
{
    TSymbolFigure::Transform(_ViewParams, Data);
    // Scaling moves the text but does not resize it: vertex 1 is set again from the measured size.
    // The frame is not adjusted, because this call comes from the frame itself.
    UpdateExtent(false);
    return true;
}

void TSymbolFigureText::UpdateVertex(int _Ind, const TRealPoint &_P)
{
    TSymbolFigure::UpdateVertex(_Ind, _P);
    // A moved vertex 1 goes back to the measured corner, so only moving vertex 0 has a lasting
    // effect.
    UpdateExtent();
}

void TSymbolFigureText::SetText(const QString &Value)
{
    fText = Value;
    UpdateExtent();
}

void TSymbolFigureText::SetHeight(int Value)
{
    fHeight = Value;
    UpdateExtent();
}

// Sets vertex 1 to vertex 0 plus the measured size of the text, so GetRect covers what is drawn.
// It has to run after a change of text, font or height.
void TSymbolFigureText::UpdateExtent(bool FitFrame)
{
    // A stored figure can have fewer than two vertices, and both are needed below.
    if (fVertex.Count() < 2)
        fVertex.SetCount(2);
    const QFont font = CellHeightFont(fFont, fHeight, fIsBold, fIsItalic, fIsUnderline);
    const TEditableSymbol *sym = EditableParent();
    // The editor's own measurement is preferred when one is attached; otherwise plain font metrics
    // serve.
    const QSizeF size = sym && sym->Editor ? sym->Editor->TextExtent(font, fText) : TSymbolEditorView::PlainTextExtent(font, fText);
    const TRealPoint p0 = fVertex.vertex(0);
    fVertex.SetVertex(1, p0.X + size.width(), p0.Y + size.height());
    if (FitFrame && fFrame)
        fFrame->Adjust();
}
