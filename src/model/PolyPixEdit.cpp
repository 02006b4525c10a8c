// Interactive editing of polygon and polyline objects: drawing vertex by vertex, with the pen or as
// a rectangle; moving, inserting and deleting vertices; moving, turning and scaling the element or
// its active figure through the edit frame; object modes, the active figure, group edit, and the
// geometry clipboard.
#include "model/PolyPixObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "platform/MessageBox.h"
#include "schemcore/EditFrame.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include <QWidget>
#include <cmath>

// One clipboard serves every polygon and polyline object, so geometry copied from one can be
// pasted into another.
TObjClipBoard ObjClipBoard;

namespace {

bool InEditMode()
{
    return SchemState.fMode.Contains(mdEdit);
}

// Each axis is compared separately, so 10 and 10.000001 count as equal. The callers use this to
// recognise edges of no length before they divide by a length or pick an edge.
bool Same(const TRealPoint &A, const TRealPoint &B)
{
    return std::abs(A.X - B.X) <= 1e-5 && std::abs(A.Y - B.Y) <= 1e-5;
}

// Key states of the vertex-adding operations: plain 0, Shift 1, Ctrl 2; -1 for any other.
int AddKeys(unsigned Keys)
{
    // The whole mask is compared, not single bits: Ctrl and Shift held together match no case,
    // give -1, and AddVertex then ignores the click.
    switch (Keys) {
    case MK_LBUTTON: return 0;
    case MK_LBUTTON | MK_SHIFT: return 1;
    case MK_LBUTTON | MK_CONTROL: return 2;
    default: return -1;
    }
}

const TSchemViewParams *ViewOf(TSchemFormBase *Sender)
{
    return Sender ? Sender->ViewParams() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The edit frame
// ---------------------------------------------------------------------------------------------

TEditFrame *TPolyPixObject::OwnFrame() const
{
    // EditFrame is one global shared by all elements. Comparing its Element with this object keeps
    // one element from adjusting or freeing a frame that belongs to another.
    return EditFrame && EditFrame->Callbacks().Element == this ? EditFrame.get() : nullptr;
}

void TPolyPixObject::FreeFrame()
{
    if (OwnFrame())
        EditFrame.reset();
}

void TPolyPixObject::MakeFrame()
{
    // A frame is rebuilt for the current mode rather than switched. In modes other than move and
    // rotate the element is left without one, and DoMouseMove then does the dragging itself.
    FreeFrame();
    const TObjMode mode = Man().CurrObjMode();
    if (mode != omMove && mode != omRotate)
        return;
    // The callbacks hold a plain pointer to this object, so the frame must be freed before the
    // object is destroyed.
    TEditFrameCallbacks c;
    c.Element = this;
    c.OnGetElemRect = [this] { return GetEditRect(); };
    c.OnHitTestElem = [this](double X, double Y, double Sc) { return HitTest(X, Y, Sc); };
    c.OnElemTransform = [this](const TSchemViewParams &vp, const TTransformData &d) { return Transform(vp, d); };
    c.OnBeginUpdate = [this](bool r) { BeginUpdate(r); };
    c.OnEndUpdate = [this](bool r) { EndUpdate(r); };
    const TSchemFormBase *w = ActiveSchemForm();
    const TSchemViewParams *vp = w ? w->ViewParams() : nullptr;
    EditFrame = CreateEditFrame(vp ? *vp : TSchemViewParams(), mode == omMove ? opTranslate : opRotate, std::move(c));
}

// ---------------------------------------------------------------------------------------------
// Drawing by clicks
// ---------------------------------------------------------------------------------------------

TRealPoint TPolyPixObject::ClickPoint(TSchemFormBase *Sender, double X, double Y) const
{
    // The result is relative to fXYPoint, as all vertices are. A snapped position wins over the
    // mouse in edit mode. Otherwise, with X 300, DeltaX 100 and scale 2, the drawing coordinate is
    // 200, and an origin at 150 gives a vertex X of 50.
    TRealPoint p;
    const TSchemViewParams *vp = ViewOf(Sender);
    if (SchemState.Privyazka.tip != TPrivyazkaType::ptNil && InEditMode())
        p = SchemState.Privyazka.Pos;
    else if (vp)
        p = {(X + vp->DeltaX) / vp->dScale, (Y + vp->DeltaY) / vp->dScale};
    return p.Sub(fXYPoint);
}

void TPolyPixObject::CheckOrigin()
{
    const TRealPoint f = fFigures[size_t(fActFig)].First();
    if (f.X != 0 && f.Y != 0)
        ResetOrigin(true);
}

// Common ending of the click operations. The caller must already have called BeginUpdate(true),
// because the matching EndUpdate is here; that is why early returns come before the update is
// opened.
void TPolyPixObject::EndClick()
{
    CheckOrigin();
    fIsReady = false;
    EndUpdate(true);
}

void TPolyPixObject::AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y)
{
    const int keys = AddKeys(Keys);
    if (keys < 0)
        return;
    // The operation picks the handler. Only the two end insertions use the key state; the edge and
    // rectangle handlers place the point in the same way for all three.
    switch (SchemState.fOper) {
    case opAddPointE: AddVertexToEnd(Sender, unsigned(keys), X, Y); break;
    case opAddPointB: AddVertexToBegin(Sender, unsigned(keys), X, Y); break;
    case opAddPointEdge: AddVertexInEdge(Sender, 0, X, Y); break;
    case opGeomRect: AddVertexForRect(Sender, X, Y); break;
    default: break;
    }
}

void TPolyPixObject::AddVertexToEnd(TSchemFormBase *Sender, unsigned Keys, double X, double Y)
{
    // A click on an existing vertex adds nothing, which avoids a second vertex on the same spot.
    if (InVertex(Sender, X, Y) >= 0)
        return;
    BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    v.push_back(ClickPoint(Sender, X, Y));
    if (v.size() > 1) {
        // The reference is taken after push_back, which may reallocate the array. Shift copies the
        // neighbour's Y for a horizontal segment and Ctrl copies its X for a vertical one: after
        // (10, 20), a Shift click at (50, 27) gives (50, 20).
        const TRealPoint &prev = v[v.size() - 2];
        if (Keys == 1)
            v.back().Y = prev.Y;
        else if (Keys == 2)
            v.back().X = prev.X;
    }
    EndClick();
}

void TPolyPixObject::AddVertexToBegin(TSchemFormBase *Sender, unsigned Keys, double X, double Y)
{
    if (InVertex(Sender, X, Y) >= 0)
        return;
    BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    // Inserting at the front shifts all indexes by one, so the neighbour that Shift or Ctrl aligns
    // with is now v[1].
    v.insert(v.begin(), ClickPoint(Sender, X, Y));
    if (v.size() > 1) {
        if (Keys == 1)
            v.front().Y = v[1].Y;
        else if (Keys == 2)
            v.front().X = v[1].X;
    }
    EndClick();
}

void TPolyPixObject::AddVertexInEdge(TSchemFormBase *Sender, unsigned, double X, double Y)
{
    if (InVertex(Sender, X, Y) >= 0)
        return;
    BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    const TRealPoint p = ClickPoint(Sender, X, Y);
    const int n = int(v.size());
    if (n <= 1) {
        v.push_back(p);
    } else {
        // The first edge, then the closing edge of a polygon, then the others; a later edge wins
        // only when strictly nearer.
        int best = 0;
        // Edge k runs from vertex k to vertex k + 1. The search starts with edge 0, which needs
        // the two vertices checked above, and keeps it on a tie.
        double dist = DistanceToSegment(v[0], v[1], p);
        auto tryEdge = [&](int k, const TRealPoint &A, const TRealPoint &B) {
            const double d = DistanceToSegment(A, B, p);
            if (d < dist) {
                dist = d;
                best = k;
            }
        };
        // A polygon whose last vertex repeats the first has no separate closing edge, so none is
        // tried. With two vertices the closing edge would be edge 0 again.
        if (GetIsPolygon() && n > 2 && !Same(v.back(), v.front()))
            tryEdge(n - 1, v.back(), v.front());
        for (int i = 1; i <= n - 2; ++i)
            tryEdge(i, v[size_t(i)], v[size_t(i) + 1]);
        // The point goes between the ends of the chosen edge. For four vertices the closing edge
        // is 3, so the insertion position is 4, the end of the array.
        v.insert(v.begin() + best + 1, p);
    }
    EndClick();
}

void TPolyPixObject::AddVertexForRect(TSchemFormBase *Sender, double X, double Y)
{
    BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    // The first click stores the same point twice: the second copy is the free end that
    // UpdateGeomRect moves with the mouse.
    if (v.empty()) {
        const TRealPoint p = ClickPoint(Sender, X, Y);
        v = {p, p};
    } else if (v.size() == 2) {
        // The second click fixes side AB and turns it into the flat rectangle A, B, B, A, which
        // the mouse then opens. While A and B still coincide the click changes nothing, as there
        // is no side to build on.
        if (!Same(v[0], v[1]))
            v = {v[0], v[1], v[1], v[0]};
    } else {
        // The third click finishes the rectangle.
        SchemState.SetOper(opNil);
        // SetObjMode opens and closes its own update inside the one already open here, so the
        // update calls are nested.
        SetObjMode(omMove);
    }
    EndClick();
}

// Mouse-move half of the rectangle drawing. With two vertices it drags the end of the first side;
// with more it keeps that side and recomputes the opposite one. P is in drawing coordinates.
void TPolyPixObject::UpdateGeomRect(const TRealPoint &P)
{
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    if (v.size() < 2)
        return;
    BeginUpdate(true);
    const TRealPoint p = P.Sub(fXYPoint);
    if (v.size() == 2) {
        v[1] = p;
    } else {
        // A and B are copied, not referenced, because the resize below may move the array's
        // storage.
        const TRealPoint a = v[0];
        const TRealPoint b = v[1];
        const double dx = b.X - a.X;
        const double dy = b.Y - a.Y;
        // F: the foot of the perpendicular from P to the line AB.
        TRealPoint f = a;
        // Coinciding points would make the divisor zero, so A itself serves as the foot.
        if (!Same(a, b)) {
            // For A (0, 0), B (10, 0) and P (4, 3) the foot is (4, 0) and the shift d is (0, 3),
            // so the new corners are (10, 3) and (0, 3). On a vertical side the foot takes its Y
            // from P, which avoids dividing by dx.
            f.X = (dy * dy * a.X + dx * dx * p.X + dx * dy * (p.Y - a.Y)) / (dx * dx + dy * dy);
            f.Y = std::abs(dx) <= 1e-5 ? p.Y : a.Y + dy * (f.X - a.X) / dx;
        }
        const TRealPoint d = p.Sub(f);
        v.resize(4);
        v[2] = b.Add(d);
        v[3] = a.Add(d);
    }
    CheckOrigin();
    EndUpdate(true);
}

void TPolyPixObject::AddPenVertex(const TRealPoint &P)
{
    BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    // The first pen point becomes the object's origin, with the vertex at (0, 0); later points are
    // stored relative to it.
    if (v.empty()) {
        fXYPoint = P;
        v = {{0, 0}};
    } else {
        const TRealPoint p = P.Sub(fXYPoint);
        TRealPoint &last = v.back();
        const double ax = std::abs(last.X - p.X);
        const double ay = std::abs(last.Y - p.Y);
        // Points within 5 drawing units on both axes are skipped. If one axis differs by less than
        // 2, the last vertex is moved along the other instead of adding one: last (20, 0) and new
        // (21, 8) give (20, 8). A lone first vertex is never moved, so it stays on the origin.
        if (ax > 5 || ay > 5) {
            if (ax < 2 && v.size() > 1)
                last.Y = p.Y;
            else if (ay < 2 && v.size() > 1)
                last.X = p.X;
            else
                v.push_back(p);
        }
    }
    EndUpdate(true);
}

// ---------------------------------------------------------------------------------------------
// Vertices
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::SetVertexXY(int Index, const TRealPoint &Point, bool NeedUpdate, bool SetX, bool SetY)
{
    if (NeedUpdate)
        BeginUpdate(true);
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    // Point is in drawing coordinates and is made relative here. An index out of range changes no
    // vertex, yet the update below still runs.
    if (Index >= 0 && Index < int(v.size())) {
        if (SetX)
            v[size_t(Index)].X = Point.X - fXYPoint.X;
        if (SetY)
            v[size_t(Index)].Y = Point.Y - fXYPoint.Y;
    }
    // Without NeedUpdate only the bounding rectangle is refreshed; the caller is then responsible
    // for the surrounding update.
    if (NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TPolyPixObject::UpdateVertexPos(int Ind)
{
    // Does nothing unless a snap is active in edit mode, so the vertex otherwise stays where the
    // drag left it.
    if (SchemState.Privyazka.tip == TPrivyazkaType::ptNil || !InEditMode())
        return;
    BeginUpdate(true);
    fFigures[size_t(fActFig)].SetVertex(Ind, SchemState.Privyazka.Pos.Sub(fXYPoint));
    CheckOrigin();
    EndUpdate(true);
}

// Opens no update of its own, so the caller has to bracket it, as DoLButtonDown does. The limit of
// two vertices here is lower than the polygon's three, which DoLButtonDown checks beforehand.
void TPolyPixObject::DeleteVertex(int Index)
{
    TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    if (v.size() <= 2) {
        ShowMessage(QStringLiteral("Объект должен состоять как минимум из 2-х точек!"));
        return;
    }
    if (Index >= 0 && Index < int(v.size()))
        v.erase(v.begin() + Index);
    // Indexes after the erased vertex have shifted, so a kept current vertex would point at a
    // different one.
    Man().SetCurrVertex(-1);
}

void TPolyPixObject::OffsetFigure(int Index, double dX, double dY)
{
    // Moves the vertices of one figure and leaves fXYPoint alone, so the other figures stay in
    // place. An index out of range is ignored.
    if (Index >= 0 && Index < FiguresCount())
        fFigures[size_t(Index)].Offset(dX, dY);
}

void TPolyPixObject::OffsetVertex(int Index, double dX, double dY)
{
    fFigures[size_t(fActFig)].OffsetVertex(Index, dX, dY);
}

void TPolyPixObject::ConvertPix()
{
    // The order turns; the geometry, the other figures and the caption stay where they are.
    fFigures[size_t(fActFig)].Reverse();
    // The former last vertex is now the first, so the origin has to be checked again.
    CheckOrigin();
}

// ---------------------------------------------------------------------------------------------
// Moving, turning, scaling
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::OffsetObj(double X, double Y, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    // Vertices are relative to this point, so moving it carries all figures along without touching
    // them. The frame is adjusted afterwards to fit the new place.
    fXYPoint.Offset(X, Y);
    if (TEditFrame *f = OwnFrame())
        f->Adjust();
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TPolyPixObject::TurnFigures(double Fi, const TRealPoint &Pivot, bool All)
{
    // The pivot arrives in drawing coordinates and is made relative to match the vertices. Fi is
    // in radians.
    const TRealPoint c = Pivot.Sub(fXYPoint);
    for (int i = 0; i < FiguresCount(); ++i)
        if (All || i == fActFig)
            fFigures[size_t(i)].Rotate(c.X, c.Y, Fi);
}

TRealPoint TPolyPixObject::TurnPivot() const
{
    return GetIsPolygon() ? CenterMass(-1) : GetCenterLine();
}

// Adds to the current angle and turns the active figure, or all figures in group edit. The frame's
// own pivot is used when there is one.
void TPolyPixObject::Rotate(double _Angle)
{
    BeginUpdate(true);
    const double old = fAngle;
    double a = fAngle + _Angle;
    // One turn is taken off beyond 360 in either direction: 350 + 20 is stored as 10. The figures
    // then turn by 350 - 10 = 340 degrees, which equals -20, so the wrap does not disturb the
    // geometry.
    if (a > 360)
        a -= 360;
    else if (a < -360)
        a += 360;
    fAngle = a;
    const TEditFrame *frame = OwnFrame();
    TurnFigures((old - a) * M_PI / 180, frame ? frame->OporPoint() : TurnPivot(), fIsGroupEdit);
    if (SchemObjectLinks.UpdateRotatePanel)
        SchemObjectLinks.UpdateRotatePanel();
    // The frame can be fitted only after the vertices have turned.
    if (TEditFrame *f = OwnFrame())
        f->Adjust();
    EndUpdate(true);
}

// Sets an absolute angle and, unlike Rotate, turns all figures whatever the group edit state, with
// the pivot computed from the geometry instead of taken from the frame.
void TPolyPixObject::SetAngle(double Value)
{
    BeginUpdate(true);
    const double old = fAngle;
    TSchemObject::SetAngle(Value);
    // The difference uses fAngle as stored by the base class, not Value, so the geometry follows
    // the angle actually kept.
    TurnFigures((old - fAngle) * M_PI / 180, TurnPivot(), true);
    EndUpdate(true);
}

void TPolyPixObject::ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    if (fObjType == obZad) {
        // A valve keeps its size: only its place follows the scaling.
        TSchemObject::ScaleObjLeftPoint(sX, sY, LeftPoint, false);
        // Half of the size change that scaling would have caused is added to the origin: corners
        // 10 apart with sX 2 shift it by 5. This reads vertices 0, 1 and 2, so the active figure
        // must have at least three.
        const TVertexArr &f = fFigures[size_t(fActFig)];
        fXYPoint.X += -0.5 * (1 - sX) * (f.X(2) - f.X(0));
        fXYPoint.Y += -0.5 * (1 - sY) * (f.Y(1) - f.Y(0));
    } else {
        for (int i = 0; i < FiguresCount(); ++i) {
            if (!fIsGroupEdit && i != fActFig)
                continue;
            for (TRealPoint &v : fFigures[size_t(i)].vertexes) {
                // The vertex is taken to drawing coordinates, scaled about LeftPoint and made
                // relative again. With origin 100, vertex 20, LeftPoint 110 and sX 2 the result is
                // 30, so the point moves from 120 to 130 while the origin stays.
                v.X = LeftPoint.X + sX * (fXYPoint.X + v.X - LeftPoint.X) - fXYPoint.X;
                v.Y = LeftPoint.Y + sY * (fXYPoint.Y + v.Y - LeftPoint.Y) - fXYPoint.Y;
            }
        }
    }
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

// Called by the edit frame through OnElemTransform. Moving and scaling open no update here, while
// Rotate opens its own.
bool TPolyPixObject::Transform(const TSchemViewParams &ViewParams, const TTransformData &Data)
{
    const double sc = ViewParams.dScale;
    switch (Data.Operation) {
    case opTranslate:
        // Frame offsets are in screen pixels, so 30 pixels at scale 2 move the geometry by 15.
        // Group edit shifts the origin and thus everything; otherwise only the active figure's
        // vertices move.
        if (fIsGroupEdit)
            OffsetObj(Data.DX / sc, Data.DY / sc, false);
        else
            OffsetFigure(fActFig, Data.DX / sc, Data.DY / sc);
        break;
    case opScale:
        ScaleObjLeftPoint(Data.KX, Data.KY, Data.Center, false);
        break;
    case opRotate:
        Rotate(Data.Angle);
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Geometry clipboard
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::CopyObject()
{
    ObjClipBoard.ObjType = Man().CurrObjType();
    // A full copy, so later edits of this object do not reach the clipboard. The origin is not
    // stored, and pasted figures therefore appear relative to the receiving object's own origin.
    ObjClipBoard.Pix = fFigures;
    if (CapObj) {
        ObjClipBoard.xCap = CapObj->xCap();
        ObjClipBoard.yCap = CapObj->yCap();
    }
}

void TPolyPixObject::PastObject()
{
    BeginUpdate(true);
    // An empty clipboard still leaves one empty figure, because the editing code indexes the
    // active figure without checking that any exists.
    fFigures = ObjClipBoard.Pix.empty() ? std::vector<TVertexArr>(1) : ObjClipBoard.Pix;
    // The new set may have fewer figures than before, so the active index is brought into range
    // before it is used again.
    ClampActiveFigure();
    if (CapObj)
        CapObj->UpdatePos(true, {ObjClipBoard.xCap, ObjClipBoard.yCap});
    EndUpdate(true);
}

// ---------------------------------------------------------------------------------------------
// Edit state, object modes, figures
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    // Changes of edit state pass false to the update calls and changes of geometry pass true; both
    // calls of a pair must get the same flag.
    BeginUpdate(false);
    TSchemObject::SetInEdit(Value);
    // A polygon starts in move mode and gets a frame below. A polyline starts in vertex mode, for
    // which MakeFrame builds none. Leaving the edit restores group edit.
    if (Value)
        Man().SetCurrObjMode(GetIsPolygon() ? omMove : omVertex);
    else
        SetIsGroupEdit(true);
    Man().SetCurrVertex(-1);
    FreeFrame();
    if (Value) {
        ClearPicsPlace(ActiveSchemForm());
        MakeFrame();
    }
    EndUpdate(false);
}

void TPolyPixObject::SetObjMode(TObjMode Value)
{
    if (Value == Man().CurrObjMode())
        return;
    BeginUpdate(false);
    // The mode must be stored before MakeFrame runs, since MakeFrame reads it back from the
    // manager to choose the operation.
    Man().SetCurrObjMode(Value);
    Man().SetCurrVertex(-1);
    FreeFrame();
    // The rotation panel counts every rotation from 0.
    if (Value == omRotate)
        fAngle = 0;
    MakeFrame();
    EndUpdate(false);
}

void TPolyPixObject::SetActiveFigure(int Value)
{
    BeginUpdate(false);
    const int was = fActFig;
    fActFig = Value;
    // The value is clamped before the comparison, so a request out of range that ends at the old
    // figure sends no notice to the owner.
    ClampActiveFigure();
    if (fActFig != was && Owner())
        Owner()->FiguresChanged();
    if (fInEdit)
        MakeFrame();
    EndUpdate(false);
}

void TPolyPixObject::SetIsGroupEdit(bool Value)
{
    if (Value == fIsGroupEdit)
        return;
    BeginUpdate(false);
    fIsGroupEdit = Value;
    // The frame is rebuilt so that it starts afresh with the new scope of editing.
    if (fInEdit)
        MakeFrame();
    EndUpdate(false);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::DoLButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const int cv = Man().CurrVertex();
    if (cv != -1 && SchemState.fOper == opDelPoint) {
        const int n = PixCount();
        // A polygon must keep three vertices, so deletion needs at least four; a polyline keeps
        // two and needs three. A refused deletion returns before the base handler and the frame
        // see the press.
        if (GetIsPolygon() && n < 4) {
            ShowMessage(QStringLiteral("Объект должен содержать не менее 3-х точек!"));
            return;
        }
        if (!GetIsPolygon() && n <= 2) {
            ShowMessage(QStringLiteral("Объект должен содержать не менее 2-х точек!"));
            return;
        }
        BeginUpdate(true);
        DeleteVertex(cv);
        EndUpdate(true);
    }
    TSchemObject::DoLButtonDown(Sender, Message);
    if (TEditFrame *f = OwnFrame())
        f->DoLButtonDown(Message);
}

void TPolyPixObject::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    // On release the frame goes before the base handler, the reverse of the order on press.
    if (TEditFrame *f = OwnFrame())
        f->DoLButtonUp(Message);
    TSchemObject::DoLButtonUp(Sender, Message);
}

void TPolyPixObject::DoMouseMove(TSchemFormBase *Sender, TMessage &Message)
{
    if (!InEditMode())
        return;
    const TSchemViewParams *vp = ViewOf(Sender);
    const TPoint m{Message.X(), Message.Y()};
    // A repeated position is dropped, so the steps below always have a real movement to work with.
    if (!vp || m == Sender->CurrMovePoint)
        return;
    const TRealPoint w = vp->ScreenToLocal(m);
    const TPoint last = Sender->CurrMovePoint;
    const double dX = m.X - last.X;
    const double dY = m.Y - last.Y;
    const TObjMode mode = Man().CurrObjMode();
    const int cv = Man().CurrVertex();
    TEditFrame *frame = OwnFrame();
    // A drag of the element, or of its grabbed vertex, along the axes allowed.
    auto drag = [&](bool X, bool Y) {
        // A grabbed vertex is put at the mouse position itself, while the whole element is moved
        // by the step since the last point: 10 pixels at scale 2 give 5 drawing units.
        fXorPaint = true;
        if (cv < 0)
            OffsetObj(X ? dX / vp->dScale : 0, Y ? dY / vp->dScale : 0, true);
        else
            SetVertexXY(cv, w, true, X, Y);
    };
    switch (Message.WParam) {
    case 0:
        // With no button held, the frame handles the move if there is one. Otherwise the cursor
        // shows whether a vertex is under the mouse, and a rectangle being drawn follows it.
        if (frame) {
            frame->DoMouseMove(Sender, Message);
        } else {
            if (IsVisibleVertex() && Sender->DrawArea())
                Sender->DrawArea()->setCursor(InVertex(Sender, m.X, m.Y) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
            if (mode == omGeomRect)
                UpdateGeomRect(w);
        }
        return;
    case MK_LBUTTON:
        if (frame) {
            frame->DoMouseMove(Sender, Message);
            return;
        }
        if (SchemState.fOper == opPenVertext) {
            fXorPaint = true;
            // Without a current vertex the pen adds points along the drag; with one, that vertex
            // is dragged instead.
            if (cv < 0)
                AddPenVertex(w);
            else
                SetVertexXY(cv, w, true);
        } else if (mode == omRotate) {
            // Turning without a frame follows vertical movement: 20 pixels give 20 degrees here,
            // 10 with Ctrl and 2 with Shift.
            SetAngle(fAngle + dY);
            if (SchemObjectLinks.UpdateRotatePanel)
                SchemObjectLinks.UpdateRotatePanel();
        } else if (mode == omDevide) {
            if (Man().CurrObjType() == obPotr && SchemObjectLinks.DrawDevideLine) {
                SchemObjectLinks.DrawDevideLine(Sender, Sender->StartMovePoint, last);
                SchemObjectLinks.DrawDevideLine(Sender, Sender->StartMovePoint, m);
            }
        } else if (mode == omMove || mode == omVertex) {
            drag(true, true);
        }
        break;
    case MK_RBUTTON:
        // The right button drags only the caption, and only in move mode; the figures stay where
        // they are.
        if (mode == omMove && CapObj)
            CapObj->DoMouseMove(m.X, m.Y, Sender->CurrMovePoint, vp->dScale);
        return;
    case MK_LBUTTON | MK_SHIFT:
        if (frame) {
            frame->DoMouseMove(Sender, Message);
            return;
        }
        if (mode == omRotate)
            SetAngle(fAngle + dY / 10);
        else if (mode == omMove || mode == omVertex)
            // Along a continuation snap the move is free, else horizontal.
            drag(true, SchemState.Privyazka.tip == TPrivyazkaType::ptContinue);
        break;
    case MK_LBUTTON | MK_CONTROL:
        if (frame) {
            frame->DoMouseMove(Sender, Message);
            return;
        }
        if (mode == omRotate)
            SetAngle(fAngle + dY / 2);
        else if (mode == omMove || mode == omVertex)
            drag(false, true);
        break;
    default:
        return;
    }
    // The next step is measured from here. Only the drags handled in this method reach this line;
    // moves passed to the frame, caption drags and moves without a button return earlier.
    Sender->CurrMovePoint = m;
}
