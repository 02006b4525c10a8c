/*
 * Picks a reader by file extension and paints the resulting drawing, whose layers can be hidden,
 * into a painter. ReadVectDrawing loads the bytes and hands them to ReadVectDrawingBytes, which
 * builds a TCadVectDrawing for DXF and HP-GL or a TSvgVectDrawing for SVG. Draw in the base class
 * folds a source rectangle, an angle and a destination into one matrix, and the derived Paint
 * draws through it. Both classes remember the visibility found in the file, so ResetLayers can
 * undo later switching. For SVG a switch only marks the picture stale, and the next Paint rebuilds
 * the renderer.
 */
#include "geo/vector/VectDrawing.h"
#include "exchange/ExchangeIO.h"
#include "geo/vector/DXFReader.h"
#include "geo/vector/HPGLReader.h"
#include "platform/ColorPick.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// 1 GiB. Applied only when ReadVectDrawing reads from disk; ReadVectDrawingBytes takes data of any
// length.
constexpr qint64 MaxDrawingBytes = qint64(1) << 30;

// White lines on the white schematic would vanish: AutoCAD's colour 7 is drawn black.
QColor InkOf(int Color)
{
    return Color == 0xFFFFFF ? QColor(Qt::black) : ColorToQColor(Color);
}

bool Finite(const QPointF &P) { return std::isfinite(P.x()) && std::isfinite(P.y()); }

} // namespace

TVectDrawing::~TVectDrawing() = default;

// Turns the four corners and takes the smallest box around them. A box 4 wide and 2 high with its
// lower left corner at the origin, turned by 90 degrees, gives x from -2 to 0 and y from 0 to 4.
TCadRect TVectDrawing::Extents(double Angle) const
{
    const TCadRect e = Extents();
    // An empty rectangle must leave here: its sides are the wrong way round, and the min and max
    // below would sort them into a real box.
    if (e.IsEmpty() || Angle == 0)
        return e;
    const double a = Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double l = INFINITY, r = -INFINITY, b = INFINITY, t = -INFINITY;
    for (const TCadPoint p : {TCadPoint{e.Left, e.Top}, TCadPoint{e.Right, e.Top}, TCadPoint{e.Right, e.Bottom}, TCadPoint{e.Left, e.Bottom}}) {
        const double x = p.X * c - p.Y * s, y = p.X * s + p.Y * c;
        l = std::min(l, x);
        r = std::max(r, x);
        b = std::min(b, y);
        t = std::max(t, y);
    }
    return TCadRect{l, t, r, b};
}

void TVectDrawing::Draw(QPainter &Cnv, const TCadRect &Source, const QRectF &Dest, double Angle)
{
    const double w = Source.Right - Source.Left, h = Source.Top - Source.Bottom;
    // Written as a negated comparison so that NaN sizes are refused as well as zero and negative
    // ones; the divisions below rely on it.
    if (!(w > 0) || !(h > 0) || Dest.isEmpty())
        return;
    const double kx = Dest.width() / w, ky = Dest.height() / h;
    const double a = Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    // The same counter-clockwise turn as in Extents(Angle), so a Source cut from those extents
    // fits the turned drawing.
    const QTransform turn(c, s, -s, c, 0, 0);
    // Maps Source.Left to Dest.left and Source.Top to Dest.top, with Y flipped. With Source.Top
    // 50, ky 2 and Dest.top 10, y = 50 lands on 10 and y = 30 on 50.
    const QTransform place(kx, 0, 0, -ky, Dest.left() - Source.Left * kx, Dest.top() + Source.Top * ky);
    Cnv.save();
    // a pixel more on every side: lines along the extents stay whole
    Cnv.setClipRect(Dest.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    Paint(Cnv, turn * place);
    Cnv.restore();
}

// ---------------------------------------------------------------------------------------------

TCadVectDrawing::TCadVectDrawing(TCadDrawing Drawing) : fDrawing(std::move(Drawing))
{
    // Taken before anyone can switch a layer. Layers is never resized afterwards, so ResetLayers
    // can use one index for both lists.
    for (const TCadLayer &l : fDrawing.Layers)
        fFileVisible.push_back(l.Visible);
    // Computed once, as the entities don't change after loading; hiding layers therefore doesn't
    // shrink the extents.
    fExtents = fDrawing.Extents();
}

TCadLayer TCadVectDrawing::Layer(int I) const
{
    return I >= 0 && I < LayersCount() ? fDrawing.Layers[size_t(I)] : TCadLayer{};
}

void TCadVectDrawing::SetLayerVisible(int I, bool Visible)
{
    if (I >= 0 && I < LayersCount())
        fDrawing.Layers[size_t(I)].Visible = Visible;
}

void TCadVectDrawing::ResetLayers()
{
    for (size_t i = 0; i < fFileVisible.size(); ++i)
        fDrawing.Layers[i].Visible = fFileVisible[i];
}

void TCadVectDrawing::Paint(QPainter &Cnv, const QTransform &Xf)
{
    // Mean scale of the matrix, the root of its area factor: 2 across and 2 down give a
    // determinant of -4 and a scale of 2. Text height needs it, since text is not mapped point by
    // point.
    const double scale = std::sqrt(std::fabs(Xf.determinant()));
    // A null rectangle stands for a painter without clipping and turns the culling of polylines
    // off.
    const QRectF clip = Cnv.hasClipping() ? Cnv.clipBoundingRect() : QRectF();
    const double turn = std::atan2(Xf.m12(), Xf.m11()) * 180 / M_PI;
    QPen pen(Qt::black);
    // Points are mapped by hand through Xf, and a cosmetic pen keeps lines one pixel wide even if
    // the painter has a transform of its own.
    pen.setCosmetic(true);
    pen.setWidth(0);
    Cnv.setBrush(Qt::NoBrush);
    QPolygonF poly;
    for (const TCadEntity &e : fDrawing.Entities) {
        // An entity pointing at no existing layer has neither visibility nor a fallback colour, so
        // it is not drawn.
        if (e.Layer < 0 || size_t(e.Layer) >= fDrawing.Layers.size())
            continue;
        const TCadLayer &l = fDrawing.Layers[size_t(e.Layer)];
        if (!l.Visible)
            continue;
        // A negative entity colour means the colour of its layer.
        const QColor ink = InkOf(e.Color >= 0 ? e.Color : l.Color);
        switch (e.Kind) {
        case TCadKind::Polyline: {
            const TCadPoints &pts = e.Parts.front();
            // The buffer is shared by the whole loop, which saves an allocation for each polyline.
            poly.resize(qsizetype(pts.size()));
            for (size_t i = 0; i < pts.size(); ++i)
                poly[qsizetype(i)] = Xf.map(QPointF(pts[i].X, pts[i].Y));
            // The extra pixel matters for horizontal and vertical lines: their bounding box has no
            // area, and intersects() would report no hit for it.
            if (!clip.isNull() && !poly.boundingRect().adjusted(-1, -1, 1, 1).intersects(clip))
                continue;
            pen.setColor(ink);
            Cnv.setPen(pen);
            if (e.Closed)
                Cnv.drawPolygon(poly);
            else
                Cnv.drawPolyline(poly);
            break;
        }
        case TCadKind::Fill: {
            QPainterPath path;
            // Rings of one fill are combined odd-even, so a ring inside another cuts a hole and a
            // third one inside that is filled again.
            path.setFillRule(Qt::OddEvenFill);
            for (const TCadPoints &ring : e.Parts) {
                QPolygonF r;
                for (const TCadPoint &p : ring)
                    r << Xf.map(QPointF(p.X, p.Y));
                r << r.front();
                path.addPolygon(r);
            }
            Cnv.fillPath(path, ink);
            break;
        }
        case TCadKind::Point: {
            const QPointF p = Xf.map(QPointF(e.Parts.front().front().X, e.Parts.front().front().Y));
            pen.setColor(ink);
            Cnv.setPen(pen);
            Cnv.drawPoint(p);
            break;
        }
        case TCadKind::Text: {
            const double px = e.Height * scale;
            // Text too small to read or absurdly large is skipped. A height of 5 units at scale
            // 0.3 is 1.5 pixels and is left out.
            if (px < 2 || px > 4000 || e.Text.isEmpty())
                continue;
            const QPointF p = Xf.map(QPointF(e.Parts.front().front().X, e.Parts.front().front().Y));
            if (!Finite(p))
                continue;
            QFont f = Cnv.font();
            f.setPixelSize(std::max(1, int(std::lround(px))));
            Cnv.save();
            Cnv.setFont(f);
            Cnv.setPen(ink);
            Cnv.translate(p);
            Cnv.rotate(-(e.Angle + turn));
            const QStringList lines = e.Text.split(QLatin1Char('\n'));
            // The entity's point is the baseline of the first line; the next ones follow at 1.4
            // text heights, so 10 pixel text has baselines at 0, 14 and 28 in the rotated frame.
            for (int i = 0; i < lines.size(); ++i)
                Cnv.drawText(QPointF(0, i * px * 1.4), lines[i]);
            Cnv.restore();
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct TSvgVectDrawing::TImpl
{
    // The parsed picture, kept for the object's life because layer switching edits it and feeds it
    // to Renderer again.
    QDomDocument Doc;
    struct TGroupLayer
    {
        // A handle to the node inside Doc, not a copy: an attribute set here shows up when Doc is
        // serialised.
        QDomElement Elem;
        TCadLayer Layer;
        bool FileVisible = true;
    };
    std::vector<TGroupLayer> Groups;
    QSvgRenderer Renderer;
    QRectF ViewBox;
    // True while Renderer may lag behind the visibility in Groups; Paint then calls Render first.
    bool Dirty = false;

    void Render()
    {
        for (TGroupLayer &g : Groups) {
            if (g.Layer.Visible)
                g.Elem.removeAttribute(QStringLiteral("display"));
            else
                g.Elem.setAttribute(QStringLiteral("display"), QStringLiteral("none"));
        }
        // An indent of -1 adds no white space, which could otherwise change text content in the
        // picture.
        Renderer.load(Doc.toByteArray(-1));
        Dirty = false;
    }
};

TSvgVectDrawing::~TSvgVectDrawing() = default;

bool TSvgVectDrawing::Load(const QByteArray &Data, QString &ErrorText)
{
    d = std::make_unique<TImpl>();
    // The XML is parsed twice, once into Doc for the layers and once by the renderer; both must
    // accept it, and the root must be svg.
    if (!d->Doc.setContent(Data) || d->Doc.documentElement().tagName() != QLatin1String("svg") || !d->Renderer.load(Data) ||
        !d->Renderer.isValid()) {
        ErrorText = QStringLiteral("Файл не является рисунком SVG.");
        // Back to the state before loading: without d the object reports no layers and empty
        // extents and paints nothing.
        d.reset();
        return false;
    }
    for (QDomElement g = d->Doc.documentElement().firstChildElement(QStringLiteral("g")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("g"))) {
        const QString id = g.attribute(QStringLiteral("id"));
        // Such a group is still drawn with the picture; it just can't be switched.
        if (id.isEmpty())
            continue;
        TImpl::TGroupLayer l;
        l.Elem = g;
        const QString label = g.attributeNS(QStringLiteral("http://www.inkscape.org/namespaces/inkscape"), QStringLiteral("label"));
        l.Layer.Name = label.isEmpty() ? id : label;
        l.Layer.Color = 0;
        l.FileVisible = g.attribute(QStringLiteral("display")) != QLatin1String("none") &&
                        !g.attribute(QStringLiteral("style")).contains(QLatin1String("display:none"));
        l.Layer.Visible = l.FileVisible;
        d->Groups.push_back(l);
    }
    // Defines the drawing units. A picture without a usable view box takes its default size,
    // starting at the origin.
    d->ViewBox = d->Renderer.viewBoxF();
    if (d->ViewBox.isEmpty())
        d->ViewBox = QRectF(QPointF(0, 0), QSizeF(d->Renderer.defaultSize()));
    d->Dirty = true;
    return true;
}

int TSvgVectDrawing::LayersCount() const { return d ? int(d->Groups.size()) : 0; }

TCadLayer TSvgVectDrawing::Layer(int I) const
{
    return I >= 0 && I < LayersCount() ? d->Groups[size_t(I)].Layer : TCadLayer{};
}

void TSvgVectDrawing::SetLayerVisible(int I, bool Visible)
{
    // An unchanged value doesn't set Dirty, so ResetLayers on an untouched picture costs no new
    // parsing.
    if (I < 0 || I >= LayersCount() || d->Groups[size_t(I)].Layer.Visible == Visible)
        return;
    d->Groups[size_t(I)].Layer.Visible = Visible;
    d->Dirty = true;
}

void TSvgVectDrawing::ResetLayers()
{
    for (int i = 0; i < LayersCount(); ++i)
        SetLayerVisible(i, d->Groups[size_t(i)].FileVisible);
}

TCadRect TSvgVectDrawing::Extents() const
{
    // Right lies left of Left and Top below Bottom, which marks the rectangle as empty.
    if (!d || d->ViewBox.isEmpty())
        return TCadRect{0, -1, -1, 0};
    const QRectF &v = d->ViewBox;
    // Negated because picture Y runs downwards: a view box from 0,0 to 100,50 gives Top 0 and
    // Bottom -50.
    return TCadRect{v.left(), -v.top(), v.right(), -v.bottom()};
}

void TSvgVectDrawing::Paint(QPainter &Cnv, const QTransform &Xf)
{
    if (!d)
        return;
    // Left until painting, so switching ten layers in a row costs one reload.
    if (d->Dirty)
        d->Render();
    Cnv.save();
    // picture Y runs downwards, drawing Y upwards
    Cnv.setTransform(QTransform(1, 0, 0, -1, 0, 0) * Xf, true);
    // The target equals the view box, so one picture unit stays one drawing unit and the painter's
    // matrix does all the scaling.
    d->Renderer.render(&Cnv, d->ViewBox);
    Cnv.restore();
}

// ---------------------------------------------------------------------------------------------

bool IsUnsupportedDrawingKind(const QString &Path)
{
    // Lets a caller name the format as unsupported; ReadVectDrawing itself just gives Known false
    // for these.
    const QString ext = QFileInfo(Path).suffix().toLower();
    return ext == QLatin1String("dwg") || ext == QLatin1String("cgm");
}

namespace {

enum class TDrawingKind { None, Dxf, Svg, Hpgl };

TDrawingKind DrawingKindOf(QString Ext)
{
    static const QStringList hpgl = {QStringLiteral("plt"), QStringLiteral("hgl"), QStringLiteral("rtl"), QStringLiteral("hg"),
                                     QStringLiteral("plo"), QStringLiteral("hp"), QStringLiteral("hp1"), QStringLiteral("hp2"),
                                     QStringLiteral("hpg"), QStringLiteral("hpgl"), QStringLiteral("hpgl2"), QStringLiteral("gl2"),
                                     QStringLiteral("prn"), QStringLiteral("spl")};
    // Case and a leading dot are removed before comparing, so "DXF", ".dxf" and "dxf" are the same
    // kind.
    Ext = Ext.toLower();
    if (Ext.startsWith(QLatin1Char('.')))
        Ext.remove(0, 1);
    if (Ext == QLatin1String("dxf"))
        return TDrawingKind::Dxf;
    if (Ext == QLatin1String("svg"))
        return TDrawingKind::Svg;
    return hpgl.contains(Ext) ? TDrawingKind::Hpgl : TDrawingKind::None;
}

} // namespace

std::unique_ptr<TVectDrawing> ReadVectDrawing(const QString &Path, bool &Known, QString &ErrorText)
{
    const QString ext = QFileInfo(Path).suffix();
    // Decided from the name alone, so a file of an unknown kind is not opened and ErrorText stays
    // as it was.
    Known = DrawingKindOf(ext) != TDrawingKind::None;
    if (!Known)
        return nullptr;
    QByteArray data;
    if (!ReadWholeFile(Path, data, ErrorText, MaxDrawingBytes))
        return nullptr;
    return ReadVectDrawingBytes(data, ext, Known, ErrorText);
}

std::unique_ptr<TVectDrawing> ReadVectDrawingBytes(const QByteArray &Data, const QString &Ext, bool &Known, QString &ErrorText)
{
    const TDrawingKind kind = DrawingKindOf(Ext);
    Known = kind != TDrawingKind::None;
    if (!Known)
        return nullptr;
    if (kind == TDrawingKind::Svg) {
        auto s = std::make_unique<TSvgVectDrawing>();
        if (!s->Load(Data, ErrorText))
            return nullptr;
        return s;
    }
    TCadDrawing d;
    // On failure the reader has filled ErrorText, while Known stays true, which tells a bad file
    // from an unknown kind.
    if (!(kind == TDrawingKind::Dxf ? ReadDXF(Data, d, ErrorText) : ReadHPGL(Data, d, ErrorText)))
        return nullptr;
    return std::make_unique<TCadVectDrawing>(std::move(d));
}
