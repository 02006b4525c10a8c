/*
 * Draws, loads, saves and imports a polygon sign whose memory origin is a corner of the unturned
 * figure while its row keeps the middle point. SignCentre and SetSignCentre translate between the
 * two, and loading, saving and both imports go through them. LoadFromBase reads the point first,
 * then rebuilds and turns the figure, and only then moves the origin, because the shift depends on
 * the vertexes. Points are held in the view coordinate system and converted to the storage system
 * only on saving.
 */
#include "model/elements/Zadvizhka.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "model/ElemPersistence.h"
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemBounds.h"
#include "model/elements/ElemSupport.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

// Paint takes just the edit and black-and-white pairs from here; the ordinary colours come from
// the object's own view colours, which ResetView fills from the first two keys.
const TGroupKeys ZadKeys{cgZad, "ZadBorder", "ZadBgnd", "ZadBorderEdit", "ZadBgndEdit", "ZadBorderBW", "ZadBgndBw"};

} // namespace

TZadvizhka::TZadvizhka(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fStyle = std::make_unique<TSOPolygonStyle>(cgZad, 1);
    fObjType = obZad;
    // The vertexes exist from construction on, so an import can place a valve that was never
    // loaded from a row.
    SetDefFigure();
    CapObj = NewElemCaption(this, obZad);
}

// The vertex order makes the two triangles: up the left side, across to (w, 0), up the right side
// and back across to (0, 0). Swapping the last two points would give a plain rectangle.
void TZadvizhka::SetDefFigure()
{
    const double w = ObjTypes()[obZad].DefWidth, h = ObjTypes()[obZad].DefHeight;
    SetVertexArray(TRealPointsArr{{0, 0}, {0, h}, {w, 0}, {w, h}});
}

// The mean of the vertexes, added to the origin. For a 10 x 6 sign the mean is (5, 3), so origin
// (100, 50) gives centre (105, 53). A turn about the middle keeps that mean. Without vertexes the
// origin itself is returned.
TRealPoint TZadvizhka::SignCentre() const
{
    const TRealPointsArr &v = Figure().vertexes;
    if (v.empty())
        return fXYPoint;
    TRealPoint s;
    for (const TRealPoint &p : v)
        s.Offset(p);
    return {fXYPoint.X + s.X / double(v.size()), fXYPoint.Y + s.Y / double(v.size())};
}

// Moves the origin by the distance between the present and the wanted centre; the vertexes stay as
// they are. With a 10 x 6 sign at origin (100, 50), the centre (200, 80) means a shift of (95, 27)
// and the origin (195, 77). The caller refreshes the rectangle.
void TZadvizhka::SetSignCentre(const TRealPoint &Centre)
{
    const TRealPoint now = SignCentre();
    fXYPoint.Offset(Centre.X - now.X, Centre.Y - now.Y);
}

void TZadvizhka::GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd)
{
    TRealPoint centre;
    try {
        if (!ShapeRecordPoint(_Shape, _IsGeo, _pInd, centre))
            return;
    } catch (...) {
        // An unreadable record leaves the valve where it was.
        return;
    }
    // Reached only with a centre that was read, so a failed record changes neither the origin nor
    // the rectangle.
    SetSignCentre(centre);
    UpdateRect();
}

void TZadvizhka::GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd)
{
    try {
        const TRealPoint c = _Shape.Center(_pInd);
        SetSignCentre(_IsGeo ? FromGeoPoint(c.X, c.Y) : c);
        UpdateRect();
    } catch (...) {
        // An unreadable object leaves the valve where it was.
    }
}

void TZadvizhka::LoadXY(TClientDataSet &cdsLoadXY)
{
    TRealPoint p;
    if (!ReadPointFromField(p, cdsLoadXY))
        return;
    // Conversion is needed only when both systems are known and differ. A point that cannot be
    // converted is reported and neither stored nor added to the extent.
    if (SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id && !SystemCoord->ReprojectPoint(*ViewSystemCoord, p)) {
        BadElementOnLoad({fId, GetTypeInd(), QStringLiteral("точка не переводится в систему координат изображения")});
        return;
    }
    fXYPoint = p;
    IncludeInSchemBounds(p);
}

// The order matters: the point, the figure, the turn, then the origin. Outside a schematic load,
// an object that already has an id is updated between BeginUpdate and EndUpdate; otherwise only
// its rectangle is recalculated.
void TZadvizhka::LoadFromBase(TClientDataSet &cdsGraph)
{
    const bool repaint = fId > 0 && !(ObjectsManadger && ObjectsManadger->IsLoadSchem);
    if (repaint)
        BeginUpdate(true);
    const TElemFields &f = TElemFields::Of(cdsGraph);
    LoadXY(cdsGraph);
    // For now fXYPoint holds the stored centre, not the origin; SetSignCentre below puts that
    // right once the figure is final.
    const TRealPoint centre = fXYPoint;
    // The figure is rebuilt on every load: a second load does not turn it twice.
    SetDefFigure();
    SetId(FieldInt(f.Id));
    SetzBuf(FieldInt(f.zBuf));
    fIdKontur = FieldInt(f.IdKontur);
    fIdLayer = FieldInt(f.IdLayer);
    fIdNetwork = std::max(0, FieldInt(f.IdNetwork));
    fAngle = FieldFloat(f.Vid);
    // The turn is about the middle of the default figure, with the sign reversed: a stored 90
    // turns by -π/2 radians. A value that is not finite becomes 0, so it is not written back on
    // saving.
    if (std::isfinite(fAngle) && fAngle != 0) {
        const double w = ObjTypes()[obZad].DefWidth, h = ObjTypes()[obZad].DefHeight;
        fFigures[size_t(fActFig)].Rotate(w / 2, h / 2, -fAngle * M_PI / 180);
    } else {
        fAngle = 0;
    }
    fDateB = FieldDate(f.DateB);
    fDateE = FieldDate(f.DateE);
    if (CapObj)
        CapObj->LoadFromBase(cdsGraph, FieldText(f.Cod));
    SetSignCentre(centre);
    RowRead();
    fIsReady = true;
    if (repaint)
        EndUpdate(true);
    else
        UpdateRect();
}

// Works on a copy of the centre, so the conversion to the storage system leaves the object alone.
// The extent takes the point before the conversion, in view coordinates. The chain stops at the
// first failing step, and an exception derived from std::exception counts as a failure too.
bool TZadvizhka::SaveXY(TClientDataSet &cdsSaveXY)
{
    bool ok = false;
    try {
        TRealPoint p = SignCentre();
        IncludeInSchemBounds(p);
        ok = SaveRect(cdsSaveXY)
             && (!SystemCoord || !ViewSystemCoord || SystemCoord->Id == ViewSystemCoord->Id || ViewSystemCoord->ReprojectPoint(*SystemCoord, p))
             && SavePointToField(p, cdsSaveXY);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        ShowMessage(CoordinatesNotSavedText());
    return ok;
}

bool TZadvizhka::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [this](TClientDataSet &ds) {
        // SaveXY has already told the user, and the exception leaves the callback before the angle
        // is written.
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи координат объекта Задвижка!"));
        // The angle is kept: the loader turns the sign by it.
        if (TField *vid = TElemFields::Of(ds).Vid)
            vid->SetAsFloat(fAngle);
    });
}

void TZadvizhka::GetInfo()
{
    OpenElemCard(*this, ObjectsManadger && ObjectsManadger->ActiveNetwork.Base == nbWater ? QStringLiteral("TZadHydroDatForm")
                                                                                          : QStringLiteral("TZadDatForm"));
}

void TZadvizhka::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    if (QPainter *c = _ViewParams.Cnv) {
        const TSchemViewParams &vp = _ViewParams;
        TColorPair colors;
        // The first matching case wins: black-and-white modes override editing, editing overrides
        // selection, and selection overrides the contour colours. A valve outside the active
        // contour is greyed unless all contours are shown.
        if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
            colors = ZadKeys.BW();
        else if (fInEdit)
            colors = ZadKeys.Edit();
        else if (IsShowSelection(vp.PaintMode))
            colors = {GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000), GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0xF0CAA6)};
        else if ((ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs)
            colors = {ViewColBorder(), ViewColBgnd()};
        else
            colors = {GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696),
                      GroupColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), 0xD2D2D2)};
        QPolygon poly;
        // Origin and vertex are added before scaling and rounded once: X 100 + 5 at scale 2 with
        // DeltaX 50 gives pixel 160.
        for (const TRealPoint &v : Figure().vertexes)
            poly << QPoint(RoundToInt((fXYPoint.X + v.X) * vp.dScale - vp.DeltaX), RoundToInt((fXYPoint.Y + v.Y) * vp.dScale - vp.DeltaY));
        c->save();
        SetFigurePen(*c, fXorPaint, colors);
        c->drawPolygon(poly);
        c->restore();
    }
    TPolyPixObject::Paint(_ViewParams);
}

// The valve's colours are set after the base reset, so that it cannot replace them.
void TZadvizhka::ResetView()
{
    TPolyPixObject::ResetView();
    SetColBorder(KeyColor(cgZad, "ZadBorder"));
    SetColBgnd(KeyColor(cgZad, "ZadBgnd"));
}

bool TZadvizhka::HitTest(double X, double Y, double _Sc) const
{
    // The kept rectangle serves scale 1; at another scale it is worked out anew without a shift,
    // so X and Y must be in that same scale.
    const TRealRect r = _Sc == 1 ? fRect : GetScreenRect(0, 0, _Sc);
    return X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom;
}
