#pragma once
// Polygon and polyline element classes of the tests (a plain polygon, a plain line, a free line
// that may be either, a cadastral-like outline), a local coordinate system of factor 1 as the
// view's and storage system, and a fixture over the object model's with them.
#include "ObjectModelTestKit.h"
#include "geo/SystemCoordinates.h"
#include "platform/ColorPick.h"
#include "styles/SchemObjectsStyle.h"
#include "ExternalTool.h"
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

// Draws as an element class does: pen of the border colour and the view width, brush of the fill
// colour, the figures, then the base painting.
template <bool Polygon>
class TPlainPoly : public TPolyPixObject
{
public:
    explicit TPlainPoly(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
    {
        fObjType = Owner ? Owner->ObjType : obNil;
        if (Polygon)
            fStyle = std::make_unique<TSOPolygonStyle>(cgBuild, 1);
        else
            fStyle = std::make_unique<TSOPolylineStyle>(cgPipe, 1);
        SetColBorder(0x000000);
        SetColBgnd(Polygon ? 0x00FFFF : 0x000000);
    }
    bool GetIsPolygon() const override { return Polygon; }

    // The figures (relative to Origin), the rectangle recomputed; ready.
    void Set(const TRealPoint &Origin, const std::vector<TRealPointsArr> &Figures)
    {
        fXYPoint = Origin;
        SetVertexArray(Figures);
        UpdateRect();
        fIsReady = true;
    }
    void SetInEditFlag(bool Value) { fInEdit = Value; }
    void SetXorPaintFlag(bool Value) { fXorPaint = Value; }
    void SetSelectedFlag(bool Value) { fIsSelected = Value; }
    using TPolyPixObject::LineRec;

    bool PlainLine = false;
    bool FixColor = false;

    void Paint(const TSchemViewParams &vp) override
    {
        if (vp.Cnv) {
            vp.Cnv->setPen(FigurePen(ViewColBorder(), ViewTol()));
            vp.Cnv->setBrush(ColorToQColor(ViewColBgnd()));
            PaintFigures(vp, PlainLine, FixColor);
        }
        TPolyPixObject::Paint(vp);
    }
};
using TPlainPolygon = TPlainPoly<true>;
using TPlainLine = TPlainPoly<false>;

// A free line: a line or, once told so, a polygon.
class TFreeLine : public TPlainPoly<false>
{
public:
    using TPlainPoly::TPlainPoly;
    bool GetIsPolygon() const override { return fPolygon; }
    void SetIsPolygon(bool Value) override { fPolygon = Value; }

private:
    bool fPolygon = false;
};

// A cadastral plot's outline: a polygon whose inside is no hit, its width in world units.
class TCadastralOutline : public TPlainPoly<true>
{
public:
    explicit TCadastralOutline(TSchemObjectsArr *Owner) : TPlainPoly(Owner) { SetScaleLine(true); }
    double GetScaleTol(double Sc) const override { return ViewScaleLine() && !ViewLineStyle() ? ViewTol() * Sc : TPlainPoly::GetScaleTol(Sc); }
};

// A caption that keeps what it is told (the captions manager is not here).
class TTestCaption : public TCaptionObject
{
public:
    QString GetCaption() const override { return Text; }
    void SetCaption(const QString &Value) override { Text = Value; }
    bool Visible() const override { return IsVisible; }
    double xCap() const override { return Pos.X; }
    double yCap() const override { return Pos.Y; }
    double Angle() const override { return Turn; }
    void UpdatePos(bool, const TRealPoint &P) override { Pos = P; }
    TRealRect GetRect(const TSchemViewParams &) const override { return {}; }
    void DoMouseMove(int, int, TPoint &, double) override {}
    void AddProperties(TElemProperties &) override {}

    QString Text;
    bool IsVisible = true;
    TRealPoint Pos;
    double Turn = 0;
};

// Installs one local system of factor 1 as both the view's and the storage system (or two with
// different ids when asked) and puts the old ones back.
class TLocalSystems
{
public:
    TLocalSystems()
        : fView(std::make_unique<TSystemCoord>(1, QStringLiteral("Местная"), QString(), 0, 1.0)),
          fOldView(ViewSystemCoord), fOldStore(SystemCoord)
    {
        ViewSystemCoord = fView.get();
        SystemCoord = fView.get();
    }
    ~TLocalSystems()
    {
        ViewSystemCoord = fOldView;
        SystemCoord = fOldStore;
    }
    TLocalSystems(const TLocalSystems &) = delete;
    TLocalSystems &operator=(const TLocalSystems &) = delete;

    // The storage system becomes another one.
    void SetStorage(TSystemCoord *SC) { SystemCoord = SC ? SC : fView.get(); }
    TSystemCoord &View() { return *fView; }

private:
    std::unique_ptr<TSystemCoord> fView;
    TSystemCoord *fOldView;
    TSystemCoord *fOldStore;
};

// Rings of a "Shape" field as python's struct reads the bytes: "x,y;x,y|..." per line.
inline QString DecodeWithPython(const QByteArray &Blob)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shape.bin"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(Blob);
    f.close();
    const char *script = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
srid, ver, props = struct.unpack_from('<iBB', d, 0)
pos = 6
if props & 0x10:
    n = 2
else:
    n, = struct.unpack_from('<i', d, pos); pos += 4
pts = [struct.unpack_from('<dd', d, pos + 16 * i) for i in range(n)]
pos += 16 * n
nf, = struct.unpack_from('<i', d, pos); pos += 4
figs = [struct.unpack_from('<Bi', d, pos + 5 * i) for i in range(nf)]
pos += 5 * nf
ns, = struct.unpack_from('<i', d, pos); pos += 4
shapes = [struct.unpack_from('<iiB', d, pos + 9 * i) for i in range(ns)]
assert pos + 9 * ns == len(d)
offs = [o for _, o in figs] + [n]
rings = [';'.join('%g,%g' % pts[j] for j in range(offs[i], offs[i + 1])) for i in range(nf)]
print(props, ' '.join(str(t) for t, _ in figs), ' '.join('%d/%d/%d' % s for s in shapes))
print('|'.join(rings))
)PY";
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    return r && r->ExitCode == 0 ? r->Out.trimmed() : QStringLiteral("python failed: ") + (r ? r->Err : QString());
}

// python3 at its system place (the cross-checks use the system's packages).
inline bool HasPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3"));
}

// Absolute figures of an object.
inline std::vector<TRealPointsArr> AbsoluteFigures(const TPolyPixObject &O)
{
    std::vector<TRealPointsArr> out;
    for (int i = 0; i < O.FiguresCount(); ++i) {
        TRealPointsArr f = O.Figure(i).vertexes;
        for (TRealPoint &p : f)
            p.Offset(O.Position());
        out.push_back(f);
    }
    return out;
}

class PolyFixture : public ObjectModelFixture
{
protected:
    template <class T = TPlainPolygon>
    T *MakePoly(TObjType Type, const TRealPoint &Origin, const std::vector<TRealPointsArr> &Figures, int Id = 1)
    {
        T *o = static_cast<T *>(Use<T>(Type).Add(-1));
        o->SetId(Id);
        o->Set(Origin, Figures);
        return o;
    }

    TLocalSystems Systems;
};
