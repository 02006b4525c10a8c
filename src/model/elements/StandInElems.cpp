/*
 * Supplies plain element classes for the object types that have none, so that their rows can still
 * be loaded, drawn, moved between coordinate systems and saved. StandInElemClass picks a class by
 * the type's geometry, and InstallStandInElems enters it in the type table, leaving types that
 * already have one alone. Geometry is converted from the storage system to the view system on
 * loading and back on saving. Lines and polygons keep their vertices relative to fXYPoint, so the
 * origin, the vertices and the rectangle have to change together.
 */
#include "model/elements/StandInElems.h"
#include "model/EdgeObject.h"
#include "model/ElemPersistence.h"
#include "model/FixedObject.h"
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/SchemMessage.h"
#include <QCursor>
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/RasterLines.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "styles/SchemObjectsStyle.h"
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace {

// Picks the colour group for a type's style; a type without a case here takes the general group.
ColorGroups GroupOf(TObjType t)
{
    switch (t) {
    case obBuild: return cgBuild;
    case obPotr: return cgPotr;
    case obTruba: return cgPipe;
    case obHVSTruba: return cgHVSPipe;
    case obTKam: case obUsel: return cgTKUz;
    case obKotel: return cgIstok;
    case obCTP: return cgCTP;
    case obPNS: return cgPNS;
    case obReservuar: return cgReservuar;
    case obBackKlapan: return cgBackKlapan;
    case obShaiba: return cgShaib;
    case obRegul: return cgReg;
    case obRegulDH: return cgRegDH;
    case obZad: return cgZad;
    case obPeremuchka: return cgPerem;
    case obSchetchik: return cgSchetchik;
    case obPozhGidr: return cgGidrant;
    case obDrKolodec: return cgDrKolodec;
    case obDrClear: return cgDrClear;
    case obDrSeeWell: return cgDrSeeWell;
    case obDrTruba: return cgDrPipe;
    case obTKOKonteiner: return cgTKOKonteiner;
    case obTKOKeeper: return cgTKOKeeper;
    case obTKONeutralizer: return cgTKONeutralizer;
    case obTKOUtiler: return cgTKOUtiler;
    case obTKOImport: return cgTKOImport;
    case obTKORoad: return cgTKORoad;
    case obEL_TP: return cgEL_TP;
    case obEL_IST: return cgEL_IST;
    case obEL_Opora: return cgEL_Opora;
    case obEL_Mufta: return cgEL_Mufta;
    case obEL_Truba: return cgEL_Truba;
    case obEL_ComApparat: return cgEL_KomApp;
    case obEL_VRU: return cgEL_VRU;
    case obEL_AirLine: return cgEL_AirLine;
    case obEL_KabLine: return cgEL_KabLine;
    case obLine: return cgLine;
    case obTxt: return cgText;
    case obDistance: return cgDistance;
    case obGeoLab: return cgGeoLab;
    case obIsoline: return cgIsoline;
    case obKadastr: return cgKadastr;
    case obRoad: return cgRoad;
    case obSymbol: return cgSymbol;
    default: return cgEvery;
    }
}

// Stored points (storage system) into the view system and back.
void ToView(TRealPoint &p)
{
    // Nothing is converted when either system is unset or both have the same id; the point is then
    // used as stored.
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id)
        SystemCoord->ReprojectPoint(*ViewSystemCoord, p);
}
void ToView(TRealPointsArr &pts)
{
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id)
        SystemCoord->ReprojectPoints(*ViewSystemCoord, pts);
}
void ToStorage(TRealPointsArr &pts)
{
    // The exact reverse of ToView, under the same condition. If the two differed, each load and
    // save would shift the element.
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id)
        ViewSystemCoord->ReprojectPoints(*SystemCoord, pts);
}

TRealRect ScaledRect(const TRealRect &r, int DeltaX, int DeltaY, double Sc)
{
    // The fields go in the order left, right, top, bottom. A left side of 50 at a scale of 2 with
    // an offset of 30 lands at 70.
    return {r.Left * Sc - DeltaX, r.Right * Sc - DeltaX, r.Top * Sc - DeltaY, r.Bottom * Sc - DeltaY};
}

QRegion RegionOf(const TRealRect &r)
{
    const TRect ir = r.AsRect();
    // A region with no width or height is empty, so a level line, whose rectangle has no height,
    // is given one pixel.
    return QRegion(ir.Left, ir.Top, std::max(1, ir.Right - ir.Left), std::max(1, ir.Bottom - ir.Top));
}

bool IsSourceType(TObjType t)
{
    return t == obKotel || t == obCTP || t == obReservuar || t == obDrClear || t == obTKOKeeper
           || t == obTKONeutralizer || t == obTKOUtiler || t == obEL_IST;
}

// In "Инфо" (no band, no markers, nothing in edit) a right press on a source, a pumping station
// or a substation opens its menu; false when the element has none then.
bool PopupOwnMenu(TSchemObject *Elem, TSchemFormBase *Sender, TMessage &Message)
{
    const TObjType t = Elem->ObjType();
    // The source menu is the fallback for every remaining type; the test below lets only real
    // source types get that far.
    const auto &menu = t == obPNS ? ElemWindowLinks.PopupPNSMenu
                       : t == obEL_TP ? ElemWindowLinks.PopupTPMenu
                                      : ElemWindowLinks.PopupIstokMenu;
    const TSchemModeSet &mode = SchemState.fMode;
    // A menu nobody has set also counts as none, and the caller then goes on with its usual
    // right-press handling.
    if (!(t == obPNS || t == obEL_TP || IsSourceType(t)) || !menu || !mode.Contains(mdInfo) || mode.Contains(mdSelect)
        || mode.Contains(mdMarker) || (ObjectsManadger && ObjectsManadger->CurrObj()))
        return false;
    // The message is marked as handled before the menu opens, so it is not processed again. The
    // menu appears at the cursor, not at the message's coordinates.
    Message.Result = 1;
    Message.Msg = 0;
    const QPoint at = QCursor::pos();
    menu(Sender, Elem, TPoint{at.x(), at.y()});
    return true;
}

// What every stand-in class answers alike.
template <class Base>
class TStandIn : public Base
{
public:
    // The type comes from the owning array. It is set here, in the base, because the derived
    // constructors choose their style by it.
    explicit TStandIn(TSchemObjectsArr *Owner) : Base(Owner) { this->fObjType = Owner ? Owner->ObjType : obNil; }

    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override { return ScaledRect(this->fRect, DeltaX, DeltaY, Sc); }
    // Shape, DXF and MapInfo exchange is answered with null or no action, so these elements take
    // no part in it.
    TVLShapeObject *GraphToShape() const override { return nullptr; }
    void GraphFromShape(const TVLShapeObject &, bool, int) override {}
    void GraphFromMapInfo(const TMI_Object &, bool, int) override {}
    void ExportDXF(TsgDXFExport &, const TDXFExportParams &, int, bool) override {}
    TMI_Object *ExportMapInfo(TMapInfoFile &) override { return nullptr; }
    int MidleX() const override { return RoundToInt((this->fRect.Left + this->fRect.Right) / 2); }
    int MidleY() const override { return RoundToInt((this->fRect.Top + this->fRect.Bottom) / 2); }
    QRegion GetRegion(double _sc, double _DX, double _DY) const override
    {
        // The offsets are cut to whole pixels, not rounded: 10.9 becomes 10.
        return RegionOf(ScaledRect(this->fRect, int(_DX), int(_DY), _sc));
    }
    void LoadGraphicFromBase(TClientDataSet &cdsGraph) override
    {
        // LoadXY is virtual, so this bracket serves the point and the figure classes alike.
        this->BeginUpdate(true);
        this->LoadXY(cdsGraph);
        this->EndUpdate(true);
    }
};

// Elements placed at one point: the point read, re-projected and written.
template <class Base>
class TStandInAt : public TStandIn<Base>
{
public:
    using TStandIn<Base>::TStandIn;

    void LoadXY(TClientDataSet &cdsLoadXY) override
    {
        TRealPoint p;
        // A failed read keeps the previous position and rectangle.
        if (!ReadPointFromField(p, cdsLoadXY))
            return;
        ToView(p);
        this->fXYPoint = p;
        // The rectangle depends on the point and must follow each change of it.
        this->UpdateRect();
    }
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) override
    {
        _SrcSC.ReprojectPoint(_DestSC, this->fXYPoint);
        this->UpdateRect();
    }

protected:
    // The save of the row: the point and the rectangle, then the class's own columns.
    bool SavePointRow(bool DoVertex, const std::function<void(TClientDataSet &, const TElemFields &)> &Own)
    {
        // Own is captured by reference, so it is valid only while this call lasts. It runs last:
        // if the rectangle cannot be written, the exception leaves before the class's own columns
        // are set.
        return this->SaveElementRow(DoVertex, [this, &Own](TClientDataSet &ds) {
            SavePointToField(this->GetIshProjPoint(), ds);
            if (!this->SaveRect(ds))
                throw EAbort(CoordinatesNotSavedText());
            Own(ds, TElemFields::Of(ds));
        });
    }
};

// Points: a dot at the position.
class TStandInPoint : public TStandInAt<TFixedObject>
{
public:
    // The base constructor has already set fObjType, so the colour group can be found from it.
    explicit TStandInPoint(TSchemObjectsArr *Owner) : TStandInAt(Owner) { fStyle = std::make_unique<TSOFixedStyle>(GroupOf(fObjType)); }

    TRealRect CalcFrameRect() const override { return {LX(), RX(), TY(), BY()}; }
    void PaintDefFigure(const TSchemViewParams &vp, const TRect &R) override
    {
        if (!vp.Cnv)
            return;
        vp.Cnv->setPen(Qt::NoPen);
        vp.Cnv->setBrush(FigureBrush(this->ViewColBorder()));
        const QRectF r(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
        // The radius never falls below 1.5 pixels: a box 4 wide gives 2, a box 1 wide gives 1.5.
        vp.Cnv->drawEllipse(r.center(), std::max(1.5, r.width() / 2), std::max(1.5, r.height() / 2));
    }
    void Paint(const TSchemViewParams &vp) override
    {
        if (!vp.Cnv || !fCanPaint)
            return;
        const TRealPoint c = vp.LocalToScreen(fXYPoint);
        // A fixed box of 4 pixels round the position, so the dot keeps its size at any scale.
        const TRect r{RoundToInt(c.X) - 2, RoundToInt(c.Y) - 2, RoundToInt(c.X) + 2, RoundToInt(c.Y) + 2};
        const QPen pen = vp.Cnv->pen();
        const QBrush brush = vp.Cnv->brush();
        PaintDefFigure(vp, r);
        vp.Cnv->setPen(pen);
        vp.Cnv->setBrush(brush);
        // Goes straight to TSchemObject, past the painting of TFixedObject, which would otherwise
        // run on top of the dot.
        TSchemObject::Paint(vp);
    }
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override
    {
        if (!PopupOwnMenu(this, Sender, Message))
            TStandInAt::DoRButtonDown(Sender, Message);
    }
};

// Free texts: a dot at the anchor; the text is the row's "Cod".
class TStandInText : public TStandInAt<TTextObject>
{
public:
    using TStandInAt::TStandInAt;

    // Two world units to each side of the anchor, whatever the length of the text.
    TRealRect CalcFrameRect() const override { return {fXYPoint.X - 2, fXYPoint.X + 2, fXYPoint.Y - 2, fXYPoint.Y + 2}; }
    void SetCaption(const QString &Value) override { fCaption = Value; }
    void LoadFromBase(TClientDataSet &cdsGraph) override
    {
        // Bypasses the loading of TTextObject; the caption is then taken from the row, and
        // SaveToBase writes it back to the same column.
        TSchemObject::LoadFromBase(cdsGraph);
        fCaption = FieldText(TElemFields::Of(cdsGraph).Cod);
    }
    bool SaveToBase(bool DoVertex) override
    {
        return SavePointRow(DoVertex, [this](TClientDataSet &, const TElemFields &f) {
            if (f.Cod)
                f.Cod->SetAsString(fCaption);
        });
    }
    void Paint(const TSchemViewParams &vp) override
    {
        if (!vp.Cnv || !fCanPaint)
            return;
        const TRealPoint c = vp.LocalToScreen(fXYPoint);
        PaintAsPoint(vp, c.AsPoint(), ViewColBorder());
        TSchemObject::Paint(vp);
    }
};

// Lines and polygons: the figures of the stored geometry relative to the first point.
template <class Base>
class TStandInPoly : public TStandIn<Base>
{
public:
    explicit TStandInPoly(TSchemObjectsArr *Owner) : TStandIn<Base>(Owner)
    {
        // Settled once from the type table; it decides the style here and later the form of
        // loading, saving and drawing.
        fPolygon = ObjTypes()[this->fObjType].GeomType == gPolygon;
        if (fPolygon)
            this->fStyle = std::make_unique<TSOPolygonStyle>(GroupOf(this->fObjType), 1);
        else
            this->fStyle = std::make_unique<TSOPolylineStyle>(GroupOf(this->fObjType), 1);
    }

    bool GetIsPolygon() const override { return fPolygon; }
    double GetScaleTol(double) const override { return 1; }
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override
    {
        if (!PopupOwnMenu(this, Sender, Message))
            Base::DoRButtonDown(Sender, Message);
    }
    // The polyline base's: the vertex marks and the edit frame's grips are inside.
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override { return Base::GetScreenRect(DeltaX, DeltaY, Sc); }
    void AddVertex(TSchemFormBase *Sender, unsigned, double X, double Y) override
    {
        const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
        if (!vp)
            return;
        TRealPoint p = vp->ScreenToLocal(X, Y);
        // An active snap overrides the mouse position, so the vertex lands exactly on the snapped
        // point.
        if (SchemState.Privyazka.tip != TPrivyazkaType::ptNil)
            p = SchemState.Privyazka.Pos;
        this->BeginUpdate(true);
        TRealPointsArr v = this->Figure().vertexes;
        // An empty figure first receives its origin as a vertex. With the origin at (100, 100), a
        // click at (130, 120) gives (0, 0) and (30, 20).
        if (v.empty())
            v.push_back({0, 0});
        v.push_back(p.Sub(this->fXYPoint));
        this->SetVertexArray(v);
        this->EndUpdate(true);
    }
    void UpdateVertexPos(int Ind) override
    {
        // Without a snap the vertex stays where it is.
        if (SchemState.Privyazka.tip == TPrivyazkaType::ptNil)
            return;
        this->BeginUpdate(true);
        this->UpdateVertex(Ind, SchemState.Privyazka.Pos.Sub(this->fXYPoint));
        this->EndUpdate(true);
    }
    TRealRect CalcFrameRect() const override
    {
        // The vertices' extent: a figure moved alone leaves the origin off the figures.
        const TRealPoint &o = this->fXYPoint;
        // With no vertices at all the result is an empty rectangle at the origin.
        TRealRect r{o.X, o.X, o.Y, o.Y};
        bool first = true;
        for (int f = 0; f < this->FiguresCount(); ++f)
            for (const TRealPoint &v : this->Figure(f).vertexes) {
                // The first vertex replaces the starting rectangle instead of widening it: with
                // the origin at 0 and vertices from 50 to 80 the left side is 50, not 0.
                if (first) {
                    r = {o.X + v.X, o.X + v.X, o.Y + v.Y, o.Y + v.Y};
                    first = false;
                }
                r.Left = std::min(r.Left, o.X + v.X);
                r.Right = std::max(r.Right, o.X + v.X);
                r.Top = std::min(r.Top, o.Y + v.Y);
                r.Bottom = std::max(r.Bottom, o.Y + v.Y);
            }
        return r;
    }
    void LoadXY(TClientDataSet &cdsLoadXY) override
    {
        std::vector<TRealPointsArr> figures;
        if (fPolygon) {
            TGeometryPolygon g;
            if (!ReadFromField(g, cdsLoadXY))
                return;
            for (size_t i = 0; i < g.figs.size(); ++i) {
                const size_t from = size_t(g.figs[i].offset);
                // A figure runs up to the offset of the next one, the last to the end of the
                // points. Offsets 0 and 4 over nine points give points 0 to 3 and 4 to 8.
                const size_t to = i + 1 < g.figs.size() ? size_t(g.figs[i + 1].offset) : g.pix.size();
                // An offset that steps backwards gives an empty figure instead of a reversed
                // range.
                figures.emplace_back(g.pix.begin() + qsizetype(from), g.pix.begin() + qsizetype(std::max(from, to)));
            }
        } else {
            TVertexArr line;
            if (!ReadPolylineFromField(line, cdsLoadXY))
                return;
            figures.push_back(std::move(line.vertexes));
        }
        TRealPoint origin;
        bool first = true;
        for (TRealPointsArr &f : figures) {
            // Converted while still absolute; the origin is then the first point of the first
            // figure that has any, already in the view system.
            ToView(f);
            if (first && !f.empty()) {
                origin = f.front();
                first = false;
            }
        }
        for (TRealPointsArr &f : figures)
            for (TRealPoint &p : f)
                p = p.Sub(origin);
        // The origin is set before the rectangle is recomputed, since CalcFrameRect adds it to
        // each vertex.
        this->fXYPoint = origin;
        this->SetVertexArray(figures);
        this->UpdateRect();
    }
    bool SaveToBase(bool DoVertex) override
    {
        return this->SaveElementRow(DoVertex, [this](TClientDataSet &ds) {
            if (fPolygon) {
                TGeometryPolygon g;
                for (int f = 0; f < this->FiguresCount(); ++f) {
                    // Absolute returns a copy, so converting it for storage leaves the displayed
                    // figure untouched.
                    TRealPointsArr pts = Absolute(f);
                    ToStorage(pts);
                    g.AddFigure(kFigureRing);
                    for (const TRealPoint &p : pts)
                        g.AddPix(p);
                }
                SaveToField(g, ds);
            } else {
                // A line row holds one polyline, the active figure; LoadXY likewise builds a
                // single figure from it.
                TRealPointsArr pts = Absolute(this->ActiveFigure());
                ToStorage(pts);
                SavePolylineToField(pts, ds);
            }
            if (!this->SaveRect(ds))
                throw EAbort(CoordinatesNotSavedText());
        });
    }
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) override
    {
        // A projection is not a plain shift, so offsets cannot be converted by themselves: the
        // vertices are made absolute, converted, and then taken relative to the converted origin.
        std::vector<TRealPointsArr> figures;
        for (int f = 0; f < this->FiguresCount(); ++f) {
            figures.push_back(Absolute(f));
            _SrcSC.ReprojectPoints(_DestSC, figures.back());
        }
        TRealPoint origin = this->fXYPoint;
        _SrcSC.ReprojectPoint(_DestSC, origin);
        for (TRealPointsArr &f : figures)
            for (TRealPoint &p : f)
                p = p.Sub(origin);
        this->fXYPoint = origin;
        this->SetVertexArray(figures);
        this->UpdateRect();
    }
    void Paint(const TSchemViewParams &vp) override
    {
        if (!vp.Cnv || !this->fCanPaint)
            return;
        QPainter &c = *vp.Cnv;
        const TRealRect sr = ScaledRect(this->fRect, vp.DeltaX, vp.DeltaY, vp.dScale);
        // Both sides must be under 2 pixels, so a long level line is still drawn as a line. The
        // early return also skips the vertex marks and the edit frame.
        if (sr.Right - sr.Left < 2 && sr.Bottom - sr.Top < 2) {
            PaintAsPoint(vp, TPoint{RoundToInt(sr.Left), RoundToInt(sr.Top)}, this->ViewColBorder());
            return;
        }
        // Only the pen and brush change: put back by hand, cheaper than the painter's save.
        const QPen pen = c.pen();
        const QBrush brush = c.brush();
        c.setPen(FigurePen(this->ViewColBorder(), 1));
        // Without a brush polygons appear as outlines only.
        c.setBrush(Qt::NoBrush);
        const double sc = vp.dScale;
        // The origin is taken to the screen once and each vertex is only scaled and added: origin
        // 100, scale 2 and offset 50 give 150, and a vertex at 10 gives 170.
        const double ox = this->fXYPoint.X * sc - vp.DeltaX, oy = this->fXYPoint.Y * sc - vp.DeltaY;
        // Up to 64 points need no heap memory, and the buffer is reused from figure to figure.
        QVarLengthArray<QPointF, 64> poly;
        for (int f = 0; f < this->FiguresCount(); ++f) {
            const TRealPointsArr &v = this->Figure(f).vertexes;
            // A single vertex makes no line, so the figure is skipped.
            if (v.size() < 2)
                continue;
            poly.clear();
            for (const TRealPoint &p : v)
                poly.append(QPointF(ox + p.X * sc, oy + p.Y * sc));
            if (fPolygon)
                PaintPolygon(c, poly.constData(), int(poly.size()));
            else
                PaintPolyline(c, poly.constData(), int(poly.size()));
        }
        // Put back before the base paints, so that it starts with the caller's pen and brush.
        c.setPen(pen);
        c.setBrush(brush);
        // The base draws the vertices and the edit frame of an element in edit.
        Base::Paint(vp);
    }

protected:
    static constexpr std::uint8_t kFigureRing = 2;
    TRealPointsArr Absolute(int f) const
    {
        TRealPointsArr pts = this->Figure(f).vertexes;
        for (TRealPoint &p : pts)
            p.Offset(this->fXYPoint);
        return pts;
    }
    bool fPolygon = false;
};

using TStandInEdge = TStandInPoly<TEdgeObject>;

} // namespace

TElemClass StandInElemClass(TObjType Type)
{
    const TObjTypeParams &p = ObjTypes()[Type];
    switch (p.GeomType) {
    case gPoint: return &MakeElem<TStandInPoint>;
    case gText: return &MakeElem<TStandInText>;
    case gPolygon: return &MakeElem<TStandInPoly<TPolyPixObject>>;
    // Polylines that are edges of the network graph are built on TEdgeObject, other lines on the
    // polygon base; fPolygon keeps those drawn and saved as open lines.
    case gPolyline: return p.GraphType == grEdge ? &MakeElem<TStandInEdge> : &MakeElem<TStandInPoly<TPolyPixObject>>;
    default: return nullptr;
    }
}

void InstallStandInElems()
{
    for (int t = 1; t < ObjTypesCount; ++t) {
        TObjTypeParams &p = ObjTypes()[TObjType(t)];
        if (!p.ElemClass)
            if (TElemClass c = StandInElemClass(TObjType(t)))
                p.SetElemClass(c);
    }
}
