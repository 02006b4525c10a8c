/*
 * Draws polylines in layered line styles and moves the styles between memory, JSON, server rows
 * and .vll files. DrawPolyLine hands each segment to DrawLine, which gets direction and length
 * from PrepareToDraw and then runs DrawSegment per layer. DrawSegment draws one solid line or
 * walks the segment's points, letting the elements draw in turn; the advance returned by Draw
 * decides where the next one starts. The context holds the state of that walk, so the styles stay
 * const. Loading rebuilds layers and elements from their JSON type names and ends in
 * GetTotalWidth, which keeps Width in step with the layers.
 */
#include "styles/LineStylesClasses.h"
#include "styles/StyleFiles.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/VLColors.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

TLineStylesManadger LineStylesManadger;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kQuarterPi = 0.7853981633974483;

// Both tables are indexed by LineStylesTypes, so their order must follow the enumeration. The
// names here are also spelled out in each element's AsJSON; a name changed in one place only would
// no longer be recognised on loading.
const char *const kKindNames[LineStylesTypesCount] = {"Dash", "Dot", "Space", "Line", "Text"};
const char *const kDisplayNames[LineStylesTypesCount] = {"штрих", "точка", "пробел", "линия", "текст"};

std::uint16_t JWidth(const QJsonObject &o, const char *key)
{
    // The conversion keeps the low 16 bits: 65537 reads as 1.
    return std::uint16_t(JsonInt(o, key));
}

// A geometric pen: solid, flat ends, mitred joins.
QPen GeometricPen(int Color, double Width)
{
    // At least 1, because Qt treats a pen of width 0 as cosmetic: width 1 at scale 0.3 rounds to 0
    // and is still drawn one unit wide.
    const int w = std::clamp(RoundToInt(Width), 1, int(std::numeric_limits<std::uint16_t>::max()));
    return QPen(ColorToQColor(Color), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

} // namespace

// A rotation for a screen whose Y grows downwards, p counted counter-clockwise. With X = Y = 100,
// p = 90 degrees, u = 10 and v = 3 the result is (103, 90): ten up along the line, three to the
// right of travel.
TPoint TLineDrawContext::Place(int X, int Y, double p, double u, double v)
{
    return {X + RoundToInt(std::cos(p) * u + std::sin(p) * v), Y + RoundToInt(-std::sin(p) * u + std::cos(p) * v)};
}

// ---------------------------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------------------------

TStyleElement::~TStyleElement() = default;

// Takes an int rather than the enumeration so that the -1 KindByName gives for an unknown name can
// be passed straight in and ends in the default branch.
std::unique_ptr<TStyleElement> TStyleElement::Create(int Kind, TLineStyleLayer *_Parent)
{
    switch (Kind) {
    case lsDash:
        return std::make_unique<TDashStyleElement>(_Parent);
    case lsDot:
        return std::make_unique<TDotStyleElement>(_Parent);
    case lsSpace:
        return std::make_unique<TSpaceStyleElement>(_Parent);
    case lsLine:
        return std::make_unique<TLineStyleElement>(_Parent);
    case lsText:
        return std::make_unique<TTextStyleElement>(_Parent);
    default:
        return nullptr;
    }
}

int TStyleElement::KindByName(const QString &Name)
{
    for (int k = 0; k < LineStylesTypesCount; ++k)
        if (Name == QLatin1String(kKindNames[k]))
            return k;
    return -1;
}

QString TStyleElement::GetName() const
{
    return QString::fromUtf8(kDisplayNames[aType]);
}

int TStyleElement::OffsetX(const TLineDrawContext &Ctx, int X) const
{
    // The layer's own shift counts only when the whole style is drawn. Ctx.Layer is set by
    // DrawSegment before the first element draws.
    return X + (Ctx.WithOffset && Ctx.Layer ? Ctx.Layer->X : 0);
}

int TStyleElement::OffsetY(const TLineDrawContext &Ctx, int Y) const
{
    return Y + (Ctx.WithOffset && Ctx.Layer ? Ctx.Layer->Y : 0);
}

double TDashStyleElement::GetWidthAcross() const
{
    // The offset is doubled because the extent is taken as symmetric about the line: Y = -3 with
    // width 2 gives 8.
    return 2.0 * std::abs(Y) + std::max(1, RoundToInt(fWidth));
}

int TDashStyleElement::Draw(int _X, int _Y, TLineDrawContext &Ctx) const
{
    const double s = Ctx.Scale;
    const int c = RoundToInt(OffsetX(Ctx, X) * s), d = RoundToInt(OffsetY(Ctx, Y) * s);
    if (c < Ctx.LineLength) {
        // Angle comes from an arcsine and covers only -90 to 90 degrees, so a segment running left
        // needs the mirrored angle. For a segment from (0, 0) to (-10, 0) Angle is 0 and p is 180
        // degrees.
        const double p = Ctx.Leftward ? M_PI - Ctx.Angle : Ctx.Angle;
        const double end = c + length * s;
        // The dash is cut at what is left of the segment: with 6 pixels left, a dash from 0 to 10
        // ends at 6.
        const int e = end < Ctx.LineLength ? RoundToInt(end) : Ctx.LineLength;
        Ctx.Cnv->setPen(GeometricPen(Ctx.ColorOf(Color), fWidth * s));
        Ctx.Cnv->drawLine(TLineDrawContext::Place(_X, _Y, p, c, d).toQPoint(), TLineDrawContext::Place(_X, _Y, p, e, d).toQPoint());
    }
    // Returned even when nothing was drawn, and without the layer's X, which therefore shifts the
    // pattern but does not change its period. X = 0, length 10 and scale 1 give 9, and the next
    // element starts 9 points further on a horizontal line.
    return RoundToInt((X + length) * s - 1);
}

QJsonObject TDashStyleElement::AsJSON() const
{
    return {{"type", "Dash"}, {"l", length}, {"w", int(fWidth)}, {"x", X}, {"y", Y}, {"c", Color}};
}

void TDashStyleElement::LoadFromJSON(const QJsonObject &_Item)
{
    length = JsonInt(_Item, "l");
    fWidth = JWidth(_Item, "w");
    X = JsonInt(_Item, "x");
    Y = JsonInt(_Item, "y");
    Color = JsonInt(_Item, "c");
}

double TDotStyleElement::GetWidthAcross() const
{
    return 2.0 * std::abs(Y) + 1;
}

int TDotStyleElement::Draw(int _X, int _Y, TLineDrawContext &Ctx) const
{
    const int ox = OffsetX(Ctx, X), oy = OffsetY(Ctx, Y);
    if (ox < Ctx.LineLength) {
        // unscaled, and the direction without the right-to-left correction
        QPen pen(ColorToQColor(Ctx.ColorOf(Color)));
        // A cosmetic pen of width 0 stays one pixel wide under any transformation of the painter.
        pen.setCosmetic(true);
        pen.setWidth(0);
        Ctx.Cnv->setPen(pen);
        Ctx.Cnv->drawPoint(TLineDrawContext::Place(_X, _Y, Ctx.Angle, ox, oy).toQPoint());
    }
    // A dot uses up none of the remaining length; DrawSegment still moves on by its minimum step.
    return 0;
}

QJsonObject TDotStyleElement::AsJSON() const
{
    return {{"type", "Dot"}, {"x", X}, {"y", Y}, {"c", Color}};
}

void TDotStyleElement::LoadFromJSON(const QJsonObject &_Item)
{
    X = JsonInt(_Item, "x");
    Y = JsonInt(_Item, "y");
    Color = JsonInt(_Item, "c");
}

int TSpaceStyleElement::Draw(int, int, TLineDrawContext &Ctx) const
{
    // Draws nothing; the gap is the returned advance alone, reckoned as for a dash: length 10 at
    // scale 2 gives 19.
    return RoundToInt(length * Ctx.Scale - 1);
}

QJsonObject TSpaceStyleElement::AsJSON() const
{
    return {{"type", "Space"}, {"l", length}};
}

void TSpaceStyleElement::LoadFromJSON(const QJsonObject &_Item)
{
    length = JsonInt(_Item, "l");
}

TLineStyleElement::TLineStyleElement(TLineStyleLayer *_Parent) : TStyleElement(_Parent, lsLine)
{
    // Pix starts as two zero points, while the default angle and length describe a stroke of 10 at
    // 90 degrees.
    UpdatePix();
}

void TLineStyleElement::UpdatePix()
{
    const double a = fAngle * kDegToRad;
    Pix[0] = {0, 0};
    // The end point is in whole style units and is scaled only in Draw. Negative Y lies to the
    // left of travel, so 90 degrees and length 10 give (0, -10), which is upwards on a line
    // running right.
    Pix[1] = {RoundToInt(std::cos(-a) * fLength), RoundToInt(std::sin(-a) * fLength)};
}

void TLineStyleElement::SetAngle(double Value)
{
    fAngle = Value;
    UpdatePix();
}

void TLineStyleElement::SetLength(int Value)
{
    fLength = Value;
    UpdatePix();
}

double TLineStyleElement::GetWidthAcross() const
{
    // The distance of the stroke's tip from the line; its foot is at Y. At 90 degrees with length
    // 10 and Y = 4 the tip is 6 away on the other side, so the width is 12; with Y = 8 the foot is
    // farther out and gives 16.
    const double v = std::fabs(std::sin(fAngle * kDegToRad) * fLength - Y);
    return Y > 0 ? 2 * std::max(double(Y), v) : 2 * v;
}

int TLineStyleElement::Draw(int _X, int _Y, TLineDrawContext &Ctx) const
{
    const double s = Ctx.Scale;
    const int ox = OffsetX(Ctx, X), oy = OffsetY(Ctx, Y);
    // Only the starting offset is tested. The stroke itself is not cut and may reach past the end
    // of the segment.
    if (RoundToInt(ox * s) < Ctx.LineLength) {
        const double p = Ctx.Leftward ? M_PI - Ctx.Angle : Ctx.Angle;
        auto local = [&](const TPoint &q) {
            return TLineDrawContext::Place(_X, _Y, p, RoundToInt((q.X + ox) * s), RoundToInt((q.Y + oy) * s)).toQPoint();
        };
        Ctx.Cnv->setPen(GeometricPen(Ctx.ColorOf(Color), fWidth * s));
        Ctx.Cnv->drawLine(local(Pix[0]), local(Pix[1]));
    }
    return 0;
}

QJsonObject TLineStyleElement::AsJSON() const
{
    return {{"type", "Line"}, {"l", fLength}, {"w", int(fWidth)}, {"x", X}, {"y", Y}, {"a", fAngle}, {"c", Color}};
}

void TLineStyleElement::LoadFromJSON(const QJsonObject &_Item)
{
    fLength = JsonInt(_Item, "l");
    fWidth = JWidth(_Item, "w");
    X = JsonInt(_Item, "x");
    Y = JsonInt(_Item, "y");
    // A missing "a" reads as 0, a stroke lying along the line, and not as the default of 90.
    fAngle = _Item.value(QLatin1String("a")).toDouble();
    Color = JsonInt(_Item, "c");
    // The fields were written directly, past SetAngle and SetLength, so Pix has to be rebuilt once
    // both values are in.
    UpdatePix();
}

double TTextStyleElement::GetWidthAcross() const
{
    // The text reaches across the line from Y to Y + fSize, and the farther edge counts: size 10
    // gives 20 at Y = 0, 12 at Y = -4 and 16 at Y = -8.
    const double across = std::abs(double(fSize) + Y);
    return Y < 0 ? 2 * std::max(across, double(std::abs(Y))) : 2 * across;
}

int TTextStyleElement::Draw(int _X, int _Y, TLineDrawContext &Ctx) const
{
    const double s = Ctx.Scale;
    const int b = RoundToInt(OffsetX(Ctx, X) * s), e = RoundToInt(OffsetY(Ctx, Y) * s);
    if (b < Ctx.LineLength) {
        int points = RoundToInt(fSize * s);
        if (points == 0)
            points = 1;
        QFont font(QStringLiteral("Arial"));
        // Points become pixels at 72 points to the inch: 12 points at 96 pixels per inch make 16.
        // The lower bound is needed because QFont accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, RoundToInt(std::abs(points) * ScreenPixelsPerInch() / 72.0)));
        const double q = Ctx.Leftward ? 180 - Ctx.Angle * kRadToDeg : Ctx.Angle * kRadToDeg;
        const double p = Ctx.Leftward ? M_PI - Ctx.Angle : Ctx.Angle;
        const TPoint start = TLineDrawContext::Place(_X, _Y, p, b, e);
        QPainter &cnv = *Ctx.Cnv;
        // The font, the shift and the rotation must not leak into the elements drawn next.
        cnv.save();
        cnv.setFont(font);
        cnv.setPen(ColorToQColor(Ctx.ColorOf(Color)));
        cnv.translate(start.X, start.Y);
        // the escapement turns the text counter-clockwise on the screen
        if (RoundToInt(q * 10) != 0)
            cnv.rotate(-RoundToInt(q * 10) / 10.0);
        // drawText takes the baseline, so moving down by the ascent puts the top left corner of
        // the text at the start point.
        cnv.drawText(QPointF(0, QFontMetricsF(font).ascent()), fText);
        cnv.restore();
    }
    return 0;
}

QJsonObject TTextStyleElement::AsJSON() const
{
    return {{"type", "Text"}, {"s", fSize}, {"t", fText}, {"x", X}, {"y", Y}, {"c", Color}};
}

void TTextStyleElement::LoadFromJSON(const QJsonObject &_Item)
{
    fSize = JsonInt(_Item, "s");
    fText = _Item.value(QLatin1String("t")).toString();
    X = JsonInt(_Item, "x");
    Y = JsonInt(_Item, "y");
    Color = JsonInt(_Item, "c");
}

// ---------------------------------------------------------------------------------------------
// Layer
// ---------------------------------------------------------------------------------------------

TStyleElement *TLineStyleLayer::AddElement(int _Type)
{
    auto e = TStyleElement::Create(_Type, this);
    if (!e)
        return nullptr;
    // The layer owns the element. The returned pointer survives later additions, because the list
    // holds pointers and growing it does not move the elements.
    return Elements.emplace_back(std::move(e)).get();
}

void TLineStyleLayer::DeleteElement(int _Ind)
{
    if (_Ind >= 0 && _Ind < int(Elements.size()))
        Elements.erase(Elements.begin() + _Ind);
}

QJsonObject TLineStyleLayer::AsJSON() const
{
    QJsonArray e;
    for (const auto &el : Elements)
        e.append(el->AsJSON());
    // The layer's offsets are stored under capital "X" and "Y", the elements' under small letters.
    // JSON keys are case-sensitive, so LoadFromJSON must use the same spelling.
    return {{"line", isLine}, {"w", width}, {"X", X}, {"Y", Y}, {"c", Color}, {"e", e}};
}

void TLineStyleLayer::LoadFromJSON(const QJsonObject &_Layer)
{
    isLine = _Layer.value(QLatin1String("line")).toBool();
    width = JsonInt(_Layer, "w");
    X = JsonInt(_Layer, "X");
    Y = JsonInt(_Layer, "Y");
    Color = JsonInt(_Layer, "c");
    Elements.clear();
    for (const QJsonValue &v : _Layer.value(QLatin1String("e")).toArray()) {
        const QJsonObject item = v.toObject();
        if (TStyleElement *e = AddElement(TStyleElement::KindByName(item.value(QLatin1String("type")).toString())))
            e->LoadFromJSON(item);
    }
}

void TLineStyleLayer::DrawSolid(const TPoint &P1, const TPoint &P2, TLineDrawContext &Ctx) const
{
    const int ox = Ctx.WithOffset ? X : 0, oy = Ctx.WithOffset ? Y : 0;
    // Offsets in pixels: X moves the start (X >= 0) or the end (X < 0) along the segment, Y both
    // ends across it; turned with the segment, as a dot's offsets are.
    const TPoint a = TLineDrawContext::Place(P1.X, P1.Y, Ctx.Angle, ox >= 0 ? ox : 0, oy);
    // Example for a segment from (0, 0) to (100, 0): X = -5 and Y = 3 draw from (0, 3) to (95, 3).
    // Unlike the offsets, the pen width is scaled.
    const TPoint b = TLineDrawContext::Place(P2.X, P2.Y, Ctx.Angle, ox < 0 ? ox : 0, oy);
    Ctx.Cnv->setPen(GeometricPen(Ctx.ColorOf(Color), width * Ctx.Scale));
    Ctx.Cnv->drawLine(a.toQPoint(), b.toQPoint());
}

void TLineStyleLayer::DrawSegment(const TPoint &P1, const TPoint &P2, TLineDrawContext &Ctx) const
{
    // One context serves all layers of a DrawLine call, so the walk's state is reset here; each
    // layer then begins its pattern at P1 with its first element.
    Ctx.Layer = this;
    Ctx.LineLength = Ctx.Length;
    Ctx.pCounter = 0;
    Ctx.eCounter = 0;
    if (isLine) {
        DrawSolid(P1, P2, Ctx);
        return;
    }
    const int count = int(Elements.size());
    if (count == 0)
        return;
    // The digital line: one point per unit step along the longer axis, P1 included, P2 not.
    const qint64 dx = qint64(P2.X) - P1.X, dy = qint64(P2.Y) - P1.Y;
    // When both ends coincide n is 0 and the loop does not run, so the division by n in along is
    // never reached.
    const qint64 n = std::max(std::abs(dx), std::abs(dy));
    // Turns an advance along the line into steps along the longer axis: the cosine for flat
    // segments, the sine for steep ones. At 60 degrees an advance of 20 gives a counter of 16, so
    // the next element starts 17 steps on, about 19.6 pixels along the line.
    const double slope = std::fabs(Ctx.Angle) < kQuarterPi ? std::fabs(std::cos(Ctx.Angle)) : std::fabs(std::sin(Ctx.Angle));
    // i * d / n rounded to the nearest integer, halves upwards for either sign: n = 10, d = 4, i =
    // 3 gives 1. The product is formed in double because it could overflow 64 bits on extreme
    // coordinates.
    auto along = [n](qint64 i, qint64 d) { return qint64(std::floor((2.0 * double(i) * double(d) + double(n)) / (2.0 * double(n)))); };
    for (qint64 i = 0; i < n; ++i) {
        if (Ctx.pCounter != 0) {
            --Ctx.pCounter;
            continue;
        }
        const int x = int(P1.X + along(i, dx)), y = int(P1.Y + along(i, dy));
        const int r = Elements[size_t(Ctx.eCounter)]->Draw(x, y, Ctx);
        // LineLength is what the following elements test and cut themselves against, so it has to
        // shrink with each advance.
        Ctx.LineLength -= r;
        Ctx.pCounter = r > 1 ? RoundToInt(slope * r - 1) : r;
        // At least one point is skipped, so a layer of dots alone marks every second point. The
        // bound also catches negative advances: a negative counter would only move away from zero,
        // and nothing more would be drawn on this segment.
        if (Ctx.pCounter < 1)
            Ctx.pCounter = 1;
        Ctx.eCounter = Ctx.eCounter + 1 >= count ? 0 : Ctx.eCounter + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Style
// ---------------------------------------------------------------------------------------------

TLineStyleLayer *TLineStyle::AddLayer()
{
    return Layers.emplace_back(std::make_unique<TLineStyleLayer>()).get();
}

void TLineStyle::DeleteLayer(int _Ind)
{
    if (_Ind >= 0 && _Ind < int(Layers.size()))
        Layers.erase(Layers.begin() + _Ind);
}

void TLineStyle::LoadFromBase(TClientDataSet &_CDS)
{
    // The id is read first because the messages about unreadable layers quote it.
    Id = _CDS.FieldByName(QStringLiteral("Id")).AsInteger();
    Caption = _CDS.FieldByName(QStringLiteral("Caption")).AsString();
    if (!LoadFromJSON(_CDS.FieldByName(QStringLiteral("Layers")).AsString()))
        AddMessageLine(QStringLiteral("Стиль линии %1: описание слоев не читается, стиль загружен без слоев").arg(Id));
}

bool TLineStyle::LoadFromJSON(const QString &_Str)
{
    Clear();
    bool ok = true;
    if (!_Str.isEmpty()) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(_Str.toUtf8(), &err);
        ok = err.error == QJsonParseError::NoError && doc.isObject();
        if (ok)
            LoadFromJSONObject(doc.object());
        else
            qCWarning(lcStyles) << "line style" << Id << err.errorString();
    }
    // Runs for empty and unreadable text as well, so that Width falls back to 1 along with the
    // cleared layers.
    GetTotalWidth();
    return ok;
}

void TLineStyle::LoadFromJSONObject(const QJsonObject &o)
{
    // Clears on its own account, since ImportStyle calls this directly. An object without "l"
    // leaves the style without layers.
    Clear();
    for (const QJsonValue &v : o.value(QLatin1String("l")).toArray())
        AddLayer()->LoadFromJSON(v.toObject());
    GetTotalWidth();
}

QJsonObject TLineStyle::AsJSON() const
{
    // A style without layers becomes an empty object, which loads back as no layers.
    if (Layers.empty())
        return {};
    QJsonArray l;
    for (const auto &layer : Layers)
        l.append(layer->AsJSON());
    return {{"l", l}};
}

QString TLineStyle::AsJSONString() const
{
    return QString::fromUtf8(QJsonDocument(AsJSON()).toJson(QJsonDocument::Compact));
}

bool TLineStyle::SaveToBase()
{
    // The callback fills the row; "Layers" receives the same JSON text that LoadFromBase parses.
    return SaveStyleRow(DM->cdsDop, QStringLiteral("LineStyles"), Id, 0, NewMode, OneMode, [this](TClientDataSet &ds) {
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(Caption);
        ds.FieldByName(QStringLiteral("DopInfo")).SetAsString(QString());
        ds.FieldByName(QStringLiteral("Layers")).SetAsString(AsJSONString());
    });
}

void TLineStyle::Update()
{
    ReloadStyle(*this);
}

void TLineStyle::GetTotalWidth()
{
    // The widest part decides, not the sum, because layers lie over one another: a solid layer
    // with Y = 2 and width 3 gives 7, and a further dash of width 5 leaves it at 7.
    Width = 1;
    for (const auto &layer : Layers) {
        if (layer->isLine)
            Width = std::max(Width, 2.0 * std::abs(layer->Y) + layer->width);
        for (const auto &e : layer->Elements)
            Width = std::max(Width, e->GetWidthAcross());
    }
}

TLineDrawContext TLineStyle::PrepareToDraw(double _Scale, int _DefColor, const TPoint &P1, const TPoint &P2, bool _WithOffset,
                                           bool _FixColor) const
{
    TLineDrawContext c;
    c.DefColor = _DefColor;
    c.FixColor = _FixColor;
    c.WithOffset = _WithOffset;
    c.Scale = _Scale;
    // Subtracting in double avoids integer overflow for points far apart.
    const double dx = double(P2.X) - P1.X, dy = double(P2.Y) - P1.Y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A zero length would divide 0 by 0. From (0, 0) to (30, -40) the length is 50 and the angle
    // about 53 degrees, positive for a line going up the screen.
    c.Angle = len == 0 ? 0 : -std::asin(dy / len);
    c.Leftward = P2.X < P1.X;
    c.Length = RoundToInt(len);
    return c;
}

void TLineStyle::DrawLine(QPainter *_Cnv, double _Sc, const TPoint &P1, const TPoint &P2, int _BaseColor, bool _FixColor,
                          int _LayerInd) const
{
    if (!_Cnv)
        return;
    // Layer offsets apply only when all layers are drawn; a layer drawn alone stays on the segment
    // itself.
    TLineDrawContext ctx = PrepareToDraw(_Sc, _BaseColor, P1, P2, _LayerInd == -1, _FixColor);
    ctx.Cnv = _Cnv;
    if (_LayerInd == -1) {
        for (const auto &layer : Layers)
            layer->DrawSegment(P1, P2, ctx);
    } else if (_LayerInd >= 0 && _LayerInd < int(Layers.size())) {
        Layers[size_t(_LayerInd)]->DrawSegment(P1, P2, ctx);
    }
}

void TLineStyle::DrawPolyLine(QPainter *_Cnv, double _Sc, const TPointsArr &_Pix, int _BaseColor, bool _FixColor,
                              int _LayerInd) const
{
    if (!_Cnv)
        return;
    _Cnv->setBrush(Qt::NoBrush);
    // Written as i + 1 because size() is unsigned: size() - 1 would wrap round for an empty array.
    // Fewer than two points draw nothing.
    for (size_t i = 0; i + 1 < _Pix.size(); ++i)
        DrawLine(_Cnv, _Sc, _Pix[i], _Pix[i + 1], _BaseColor, _FixColor, _LayerInd);
}

// ---------------------------------------------------------------------------------------------
// Library
// ---------------------------------------------------------------------------------------------

QString DecodeVllText(const QByteArray &Bytes)
{
    if (Bytes.startsWith("\xFF\xFE")) {
        // An odd last byte is dropped: 7 bytes give two characters.
        const qsizetype units = (Bytes.size() - 2) / 2;
        QString s(units, Qt::Uninitialized);
        // The low byte comes first, so 22 04 becomes U+0422. The uchar casts keep bytes from 80 up
        // from being sign-extended into the other half.
        for (qsizetype i = 0; i < units; ++i)
            s[i] = QChar(ushort(uchar(Bytes[2 + 2 * i]) | (uchar(Bytes[3 + 2 * i]) << 8)));
        return s;
    }
    return QString::fromLatin1(Bytes);
}

void TLineStylesManadger::ExportStyle(int _Id, const QString &_Path)
{
    const TLineStyle *s = GetById(_Id);
    if (!s)
        return;
    const QString file = ExchangeFilePath(_Path, s->Caption, QStringLiteral(".vll"));
    QJsonObject o = s->AsJSON();
    // AsJSON leaves the caption out, because in the server's row it has a field of its own; the
    // file has to carry it for ImportStyle.
    o.insert(QStringLiteral("Cap"), s->Caption);
    WriteWholeFile(file, AsciiJson(o, false));
}

TLineStyle *TLineStylesManadger::ImportStyle(const QString &_FileName)
{
    const QJsonObject o = ParseJsonObject(DecodeVllText(ReadWholeFile(_FileName)), _FileName);
    // Id stays 0, which makes SaveToBase store a new style. Until Append takes it over, the style
    // is freed on any early exit.
    auto s = std::make_unique<TLineStyle>();
    s->Caption = o.value(QLatin1String("Cap")).toString();
    s->LoadFromJSONObject(o);
    // Only a stored style joins the library.
    if (!s->SaveToBase())
        return nullptr;
    return Append(std::move(s));
}
