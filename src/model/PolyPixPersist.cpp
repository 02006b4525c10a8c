// Vertices of polygon and polyline objects in the element row: read in the storage system and
// turned into figures of the view's system, written back closed and in the storage system.
#include "model/PolyPixObject.h"
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemBounds.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <cmath>

namespace {

// Points are converted only between two different systems.
bool SystemsDiffer()
{
    // With either system unset, or both carrying the same Id, points are taken over unchanged.
    return SystemCoord && ViewSystemCoord && SystemCoord->Id != ViewSystemCoord->Id;
}

bool FinitePoint(const TRealPoint &P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y);
}

} // namespace

// A field missing from the dataset leaves the current style as it is, while an id of zero or less
// clears it.
void TPolyPixObject::LoadStyles(TClientDataSet &ds)
{
    if (TField *f = ds.FindField(u"LineStyle")) {
        const int id = f->AsInteger();
        SetLineStyle(id > 0 ? LineStylesManadger.GetById(id) : nullptr);
    }
    if (TField *f = ds.FindField(u"FillStyle")) {
        const int id = f->AsInteger();
        SetFillStyle(id > 0 ? FillStylesManadger.GetById(id) : nullptr);
    }
}

void TPolyPixObject::LoadFromBase(TClientDataSet &cdsGraph)
{
    // Elements of a running load are repainted together at its end.
    const bool loading = ObjectsManadger && ObjectsManadger->IsLoadSchem;
    if (fId > 0 && !loading)
        BeginUpdate(true);
    LoadParamsFromBase(cdsGraph);
    TSchemObject::LoadFromBase(cdsGraph);
    LoadStyles(cdsGraph);
    fIsReady = true;
    // During a running load, or without a positive id, only the rectangle is recalculated here;
    // otherwise EndUpdate closes the BeginUpdate made above.
    if (fId <= 0 || loading)
        UpdateRect();
    else
        EndUpdate(true);
}

// Takes only styles and vertices from the row, plus the two colours when the element is an obLine;
// a colour field that is absent keeps its present value.
void TPolyPixObject::LoadGraphicFromBase(TClientDataSet &cdsGraph)
{
    if (fObjType == obLine) {
        if (TField *f = cdsGraph.FindField(u"Color"))
            SetColBgnd(f->AsInteger());
        if (TField *f = cdsGraph.FindField(u"ColorBorder"))
            SetColBorder(f->AsInteger());
    }
    LoadStyles(cdsGraph);
    LoadXY(cdsGraph);
    UpdateRect();
}

// Replaces all figures. They stay in absolute coordinates through conversion and the bounds
// update, and become relative to fXYPoint only in the last step.
void TPolyPixObject::LoadXY(TClientDataSet &cdsLoadXY)
{
    std::vector<TVertexArr> figures;
    if (!GetIsPolygon()) {
        TVertexArr line;
        if (ReadPolylineFromField(line, cdsLoadXY))
            figures.push_back(std::move(line));
    } else {
        TGeometryPolygon g;
        if (ReadFromField(g, cdsLoadXY)) {
            const int total = int(g.pix.size());
            for (size_t i = 0; i < g.figs.size(); ++i) {
                const int from = g.figs[i].offset;
                // A figure runs up to the next one's offset and the last up to the end of pix:
                // offsets 0 and 5 with 9 points give points 0-4 and 5-8.
                const int to = i + 1 < g.figs.size() ? g.figs[i + 1].offset : total;
                // A ring of two points or fewer is no area (and is never written).
                if (to - from > 2)
                    figures.emplace_back().vertexes.assign(g.pix.begin() + from, g.pix.begin() + to);
            }
        }
    }
    // Conversion works in place, so one failure drops every figure; otherwise converted and
    // unconverted points would be mixed in one element.
    if (SystemsDiffer())
        for (TVertexArr &f : figures)
            if (!SystemCoord->ReprojectPoints(*ViewSystemCoord, f.vertexes)) {
                BadElementOnLoad({fId, GetTypeInd(),
                                  QStringLiteral("точки не переводятся в систему координат изображения")});
                figures.clear();
                break;
            }
    for (const TVertexArr &f : figures)
        for (const TRealPoint &p : f.vertexes)
            IncludeInSchemBounds(p);
    // At least one figure, possibly empty, remains after a failed read or conversion, which keeps
    // index 0 valid for fActFig.
    fFigures = figures.empty() ? std::vector<TVertexArr>(1) : std::move(figures);
    fActFig = 0;
    // A zero origin matches the still absolute points until MakeRelativePix runs.
    fXYPoint = {};
    if (GetIsPolygon())
        RemoveClosingVertex();
    MakeRelativePix();
}

// Builds the absolute points of figure Ind in the storage system. On false, Pts may be half
// processed and must not be written.
bool TPolyPixObject::StoragePoints(int Ind, bool Close, TRealPointsArr &Pts) const
{
    Pts = fFigures[size_t(Ind)].vertexes;
    for (TRealPoint &p : Pts) {
        p.Offset(fXYPoint);
        if (!FinitePoint(p))
            return false;
        IncludeInSchemBounds(p);
    }
    // Closing comes before conversion, so the repeated point is converted from the same values as
    // the first. A triangle (0,0), (4,0), (4,3) gets a fourth point (0,0); a ring already closed
    // gets none.
    if (Close && !Pts.empty() && (Pts.back().X != Pts.front().X || Pts.back().Y != Pts.front().Y))
        Pts.push_back(Pts.front());
    if (!SystemsDiffer())
        return true;
    if (!ViewSystemCoord->ReprojectPoints(*SystemCoord, Pts))
        return false;
    // Conversion can report success and still give an infinite or NaN coordinate, so the results
    // are tested again.
    for (const TRealPoint &p : Pts)
        if (!FinitePoint(p))
            return false;
    return true;
}

// A polyline writes its active figure only, a polygon all its rings; one ring that fails stops the
// whole write.
bool TPolyPixObject::WriteFigures(TClientDataSet &DS) const
{
    if (!GetIsPolygon()) {
        TRealPointsArr pts;
        return StoragePoints(fActFig, false, pts) && SavePolylineToField(pts, DS);
    }
    // Rings of two vertices or fewer are left out.
    TGeometryPolygon g;
    for (int i = 0; i < FiguresCount(); ++i) {
        // Counted before closing: two vertices would become three points and pass the length test
        // in LoadXY.
        if (fFigures[size_t(i)].Count() <= 2)
            continue;
        TRealPointsArr ring;
        if (!StoragePoints(i, true, ring))
            return false;
        g.AddFigure(0);
        g.pix.insert(g.pix.end(), ring.begin(), ring.end());
    }
    return SaveToField(g, DS);
}

// The rectangle goes first, and if it fails the vertices are not attempted. The user is told here;
// the caller has to cancel the edit.
bool TPolyPixObject::SaveXY(TClientDataSet &cdsSaveXY)
{
    bool ok = false;
    try {
        ok = SaveRect(cdsSaveXY) && WriteFigures(cdsSaveXY);
    } catch (const std::exception &) {
        // A dataset that refuses the values (not in edit): the same failure.
    }
    if (!ok)
        ShowMessage(CoordinatesNotSavedText());
    return ok;
}

void TPolyPixObject::SavePixArr()
{
    TClientDataSet &ds = DM->cdsSchema;
    ds.Close();
    int id = fId;
    int idObject = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
    int idNetwork = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    int idKontur = fIdKontur;
    int typeInd = GetTypeInd();
    DM->AppServer(QStringLiteral("DoQuery"), {VarRef(id), VarRef(idObject), VarRef(idNetwork), VarRef(idKontur), VarRef(typeInd), 1});
    TCloseOnExit closer{ds};
    ds.Open();
    ds.Edit();
    // Cancel discards the half-filled row before the exception leaves, so nothing of it is posted.
    if (!SaveXY(ds)) {
        ds.Cancel();
        throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(TypeParams().Cap));
    }
    ds.Post();
    // With -1 the number of errors does not stop the update; a failure here is only shown, and the
    // method returns normally.
    if (ds.ApplyUpdates(-1) > 0)
        ShowMessage(QStringLiteral("Проблемы при записи!"));
}
