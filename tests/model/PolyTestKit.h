#pragma once
// Polygon and polyline element classes of the tests (a plain polygon, a plain line, a free line
// that may be either, a cadastral-like outline), a local coordinate system of factor 1 as the
// view's and storage system, and a fixture over the object model's with them.
#include "ObjectModelTestKit.h"
#include "geo/SystemCoordinates.h"
#include "platform/ColorPick.h"
#include "styles/SchemObjectsStyle.h"
#include <QPainter>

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
