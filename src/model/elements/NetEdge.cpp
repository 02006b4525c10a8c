/*
 * Runs an edge between two nodes of a network through editing, splitting, saving, painting and
 * export. On mouse release the nodes under its first and last vertices are looked up and kept with
 * a sign; saving turns them into the signed numbers Nusel and Kusel, writes the element row first
 * and the card row after it, then tells the server about ends that changed. The two end valves,
 * fZadN and fZadK, mirror server rows: they are reloaded after a split and dropped when their node
 * is no longer an end. Painting picks one colour from the edge's state and draws the valves after
 * the line.
 */
#include "model/elements/NetEdge.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

// Gives 0 while there is no manager, so callers need no null check before a server call.
int CurrentObjectId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
}

// The group in Keys serves twice: it selects the style here, and PenColor and MainColor look their
// colours up under it.
TNetEdge::TNetEdge(TSchemObjectsArr *Owner, TObjType Type, const TEdgeKeys &Keys) : TEdgeObject(Owner), fKeys(Keys)
{
    fObjType = Type;
    fStyle = std::make_unique<TSOPolylineStyle>(Keys.Group, 3);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

TSchemObject *TNetEdge::NodeUnder(int Index, const TSchemViewParams &ViewParams) const
{
    // Vertices are stored relative to the origin, so fXYPoint is added before the search, which is
    // made in the edge's own network. The result stays null unless GetObjName sets it.
    TSchemObject *node = nullptr;
    Man().GetObjName(fXYPoint.Add(GetRVertex(Index)), node, fIdNetwork, ViewParams, false);
    return node;
}

void TNetEdge::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    TEdgeObject::DoLButtonUp(Sender, Message);
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp || !SchemState.Has(mdEdit) || SchemState.fOper == opDevideUch)
        return;
    const int n = PixCount();
    if (EdgeStartNode || EdgeEndNode) {
        TSchemObject *oldStart = EdgeStartNode;
        // Null when there are fewer than two vertices or when both ends were on one node, so that
        // node is deselected through oldStart alone. The comparison below then treats whatever
        // node is at the far end as new and asks about it again.
        TSchemObject *oldEnd = n >= 2 && EdgeEndNode != oldStart ? EdgeEndNode : nullptr;
        if (n >= 1)
            EdgeStartNode = NodeUnder(0, *vp);
        if (n >= 2)
            EdgeEndNode = NodeUnder(n - 1, *vp);
        if (EdgeStartNode != oldStart) {
            if (oldStart)
                oldStart->SetIsSelected(false);
            AskUselInOut(Sender, EdgeStartNode, EdgeStartSign, 0);
        }
        if (EdgeEndNode != oldEnd) {
            if (oldEnd)
                oldEnd->SetIsSelected(false);
            AskUselInOut(Sender, EdgeEndNode, EdgeEndSign, n - 1);
        }
    } else {
        // Neither end was on a node before, so both signs go back to 1 before AskUselInOut gets
        // them.
        EdgeStartSign = 1;
        EdgeEndSign = 1;
        if (n >= 1)
            EdgeStartNode = NodeUnder(0, *vp);
        if (n >= 2)
            EdgeEndNode = NodeUnder(n - 1, *vp);
        AskUselInOut(Sender, EdgeStartNode, EdgeStartSign, 0);
        AskUselInOut(Sender, EdgeEndNode, EdgeEndSign, n - 1);
    }
}

void TNetEdge::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const TObjectsManadger &m = Man();
    // The pipe menu belongs to plain info mode; with selecting, marking or a current object the
    // base class handles the click.
    if (!SchemState.Has(mdInfo) || SchemState.Has(mdSelect) || SchemState.Has(mdMarker) || m.CurrObj()) {
        TEdgeObject::DoRButtonDown(Sender, Message);
        return;
    }
    // Consumed before the network check, so a click with no active network opens nothing and is
    // still used up.
    Message.Consume();
    if (m.ActiveNetwork.Id < 1)
        return;
    if (EdgeLinks.PopupPipeMenu)
        EdgeLinks.PopupPipeMenu(Sender, this, PipeMenu());
}

// ---------------------------------------------------------------------------------------------
// Valves
// ---------------------------------------------------------------------------------------------

void TNetEdge::ReloadZads()
{
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit closing{ds};
    // The data set is shared, so it is closed before the server call and opened after it; the
    // guard closes it again on every way out.
    ds.Close();
    int id = fId, object = CurrentObjectId();
    DM->AppServer(QStringLiteral("TKarm"), {0, VarRef(id), VarRef(object), 8});
    ds.Open();
    BeginUpdate(false);
    // No rows means the edge has no valves, so both are dropped instead of keeping the old ones.
    if (ds.IsEmpty()) {
        fZadN.reset();
        fZadK.reset();
    } else {
        LoadZadsFrom(ds);
    }
    EndUpdate(false);
}

void TNetEdge::DropValvesOffEnds()
{
    for (std::unique_ptr<TPipeZad> *z : {&fZadN, &fZadK}) {
        if (!*z)
            continue;
        // Node numbers carry a sign, so only absolute values are compared: a valve at node 15
        // stays when Nusel is -15, and goes when the ends are 7 and -9. The server is told first,
        // while the valve still exists to supply its numbers.
        const int tk = std::abs((*z)->IdTK);
        if (tk == std::abs(Nusel) || tk == std::abs(Kusel))
            continue;
        int idTK = (*z)->IdTK, id = (*z)->Id, object = CurrentObjectId();
        DM->AppServer(QStringLiteral("TKarm"), {VarRef(idTK), VarRef(id), VarRef(object), 5});
        BeginUpdate(false);
        z->reset();
        EndUpdate(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Split
// ---------------------------------------------------------------------------------------------

void TNetEdge::Devide(TSchemFormBase *Sender, const TPoint &Click, TObjType lTip, int _IdDev)
{
    // An edge that does not split only leaves the split operation.
    TEdgeObject::Devide(Splits() ? Sender : nullptr, Click, lTip, _IdDev);
}

void TNetEdge::PrepareSplitSave()
{
    // The valve at the far end stays on the server: it goes over to the new piece below.
    BeginUpdate(false);
    // With fZadK empty, DropValvesOffEnds passes over it during the save and sends no server call
    // for a valve whose node has stopped being an end of this piece.
    fZadK.reset();
    EndUpdate(false);
}

// Sends the server the pairs of node and piece after a split, then rereads the valves of both
// pieces. For edge 10 from node 1 to node 2, split at node 3 with new piece 11, the first three
// calls carry 2 with 10, 1 with 11 and 3 with 11.
void TNetEdge::AfterSplit(TEdgeObject &NewEdge, int OldNusel, int OldKusel, int NodeId)
{
    int object = CurrentObjectId();
    int oldKusel = OldKusel, oldNusel = OldNusel, id = fId, newId = NewEdge.Id();
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(oldKusel), VarRef(id), VarRef(object), 7});
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(oldNusel), newId, VarRef(object), 7});
    DM->AppServer(QStringLiteral("TKarm"), {NodeId, newId, CurrentObjectId(), 7});
    int zero = 0;
    // The first call received this variable through VarRef, so it is set afresh from the parameter
    // before it is passed again.
    oldKusel = OldKusel;
    DM->AppServer(QStringLiteral("KameraSchem"), {VarRef(id), VarRef(object), zero, VarRef(oldKusel), newId, 30});
    // Must follow all the calls above, because it reads the state they leave on the server.
    ReloadZads();
    if (auto *p = dynamic_cast<TNetEdge *>(&NewEdge))
        p->ReloadZads();
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

bool TNetEdge::SaveToBase(bool DoVertex)
{
    // Taken before the save, since a new edge has a positive fId once its row is stored. The old
    // node numbers are likewise kept before they are overwritten.
    const bool isNew = fId <= 0;
    const int oldNusel = Nusel, oldKusel = Kusel;
    const QString cap = TypeParams().Cap;
    const QString problems = QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(cap);
    const bool busy = bool(EdgeLinks.SetSchemWindowsCursor);
    if (busy)
        EdgeLinks.SetSchemWindowsCursor(true);
    // Puts the cursor back in its destructor, so it is restored on a normal return and when an
    // exception such as the EAbort below leaves the method.
    struct TCursorBack
    {
        bool on;
        ~TCursorBack()
        {
            if (on && EdgeLinks.SetSchemWindowsCursor)
                EdgeLinks.SetSchemWindowsCursor(false);
        }
    } back{busy};
    DM->cdsUchastki.Close();
    // The new node numbers wait in n and k and reach the fields only after the row is stored, so a
    // refused save leaves Nusel and Kusel as they were. Without DoVertex they are not used.
    int n = Nusel, k = Kusel;
    TSchemObject *startNode = nullptr, *endNode = nullptr;
    return SaveElementRow(
        DoVertex,
        [&](TClientDataSet &ds) {
            if (!SaveXY(ds))
                throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(cap));
            if (TField *f = ds.FindField(u"LineStyle"))
                f->SetAsInteger(LineStyle() ? LineStyle()->Id : 0);
            // The nodes under the ends while the edge is still edited.
            startNode = EdgeStartNode;
            endNode = EdgeEndNode;
            if (DoVertex) {
                n = SignedNode(EdgeStartNode, EdgeStartSign);
                k = SignedNode(EdgeEndNode, EdgeEndSign);
            }
        },
        [&] {
            for (TSchemObject *node : {startNode, endNode})
                if (node)
                    node->SetIsSelected(false);
            // A row the server refused has no card rows to go with it.
            if (fId <= 0)
                return;
            if (DoVertex) {
                Nusel = n;
                Kusel = k;
            }
            if (DoVertex || NodesOnEverySave()) {
                TClientDataSet &uch = DM->cdsUchastki;
                TCloseOnExit closing{uch};
                uch.Open();
                // The edge has one card row: it is added the first time and edited afterwards.
                if (uch.IsEmpty())
                    uch.Append();
                else
                    uch.Edit();
                for (auto [name, v] : {std::pair{u"Nusel", Nusel}, std::pair{u"Kusel", Kusel}}) {
                    // 0 stands for an end without a node and is stored as an empty field, not as
                    // the number 0.
                    if (v == 0)
                        uch.FieldByName(name).Clear();
                    else
                        uch.FieldByName(name).SetAsInteger(v);
                }
                WriteCard(uch);
                uch.Post();
                ApplyUpdatesOrShow(uch, problems);
            }
            AfterCardSaved(isNew, DoVertex);
            // A node this edge no longer ends at is told so.
            for (auto [oldNode, now] : {std::pair{oldNusel, Nusel}, std::pair{oldKusel, Kusel}})
                if (oldNode != 0 && oldNode != now) {
                    int node = std::abs(oldNode), object = CurrentObjectId();
                    DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(node), VarRef(object), fIdNetwork, fId, 0, 42});
                }
            // Has to come after Nusel and Kusel got their new values, because the valves are
            // checked against them.
            DropValvesOffEnds();
        });
}

// ---------------------------------------------------------------------------------------------
// Drawing and export
// ---------------------------------------------------------------------------------------------

bool TNetEdge::InKontur() const
{
    // With all contours shown, every edge counts as inside, whatever its own contour.
    return (ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs;
}

// The first matching state wins, so the order matters: an edited edge keeps its edit colour even
// in black and white, and a selected edge in a black and white mode shows no selection colour. The
// contour is looked at only for an edge within the period.
TColor TNetEdge::PenColor(const TSchemViewParams &ViewParams) const
{
    if (fInEdit)
        return GroupColor(fKeys.Group, QLatin1String(fKeys.Edit), 0);
    if (ViewParams.PaintMode == opmScreenBW || ViewParams.PaintMode == opmPrintBW)
        return GroupColor(fKeys.Group, QLatin1String(fKeys.BW), 0);
    if (IsShowSelection(ViewParams.PaintMode))
        return GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0);
    if (InPeriod())
        return InKontur() ? ViewColBorder() : GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0);
    return GroupColor(cgEvery, QStringLiteral("NoPeriod"), 0);
}

bool TNetEdge::PipeColouringLine() const
{
    return (EdgeLinks.PipeColouringOn && EdgeLinks.PipeColouringOn()) || fIsPath;
}

TColor TNetEdge::MainColor() const
{
    return GroupColor(fKeys.Group, QLatin1String(fKeys.Main), 0);
}

void TNetEdge::PaintValves(const TSchemViewParams &ViewParams)
{
    Q_UNUSED(ViewParams);
}

void TNetEdge::PaintEndValves(const TSchemViewParams &vp)
{
    // Valves are left out at a scale of 0.6 and below.
    if (!InPeriod() || !ParamSet.ViewObj.VisZad || vp.dScale <= 0.6)
        return;
    const TPointsArr pts = ScreenVertices(vp);
    const int n = int(pts.size());
    const bool kontur = InKontur();
    // Each valve gets its end vertex and then the neighbouring one, so the direction runs from the
    // end into the edge: with four vertices that is 0 and 1 at the start, 3 and 2 at the far end.
    if (fZadN && n >= 2)
        fZadN->Paint(vp, pts[0], pts[1], kontur);
    if (fZadK && n >= 2)
        fZadK->Paint(vp, pts[size_t(n - 1)], pts[size_t(n - 2)], kontur);
}

void TNetEdge::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    const TSchemViewParams vp = _ViewParams;
    try {
        if (vp.Cnv && FigurePixCount(0) >= 2) {
            QPainter &cnv = *vp.Cnv;
            const int width = GetPenWidth(vp);
            if (fXorPaint) {
                PaintXor(vp, width);
            } else {
                const TColor color = PenColor(vp);
                const TRealRect r = vp.LocalToScreen(fRect);
                // The box is rounded outwards to whole pixels. From 10.2 to 12.7 it runs from 10
                // to 13, a width of 3, and an edge no larger than that both ways is painted as a
                // point.
                const int l = int(std::floor(r.Left)), t = int(std::floor(r.Top));
                const int w = int(std::ceil(r.Right)) - l, h = int(std::ceil(r.Bottom)) - t;
                if (w <= 3 && h <= 3) {
                    PaintAsPoint(vp, TPoint{l, t}, color);
                } else {
                    // Pen, brush and composition mode change only up to the restore, so
                    // PaintValves starts with the painter as it was.
                    cnv.save();
                    if (PenModeCopy())
                        cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    cnv.setPen(FigurePen(color, width));
                    cnv.setBrush(Qt::NoBrush);
                    PaintFigures(vp, PlainLine(), FixColor(color));
                    if (DrawsFlow()) {
                        // The flow marks get a solid pen of the same colour and width in place of
                        // the figure's pen.
                        cnv.setPen(QPen(ColorToQColor(color), width));
                        PaintThreadOrientation(vp, ThreadOrientation);
                    }
                    cnv.restore();
                    PaintValves(vp);
                }
            }
        }
    } catch (const std::exception &e) {
        // An error in one edge is logged and ends here, so the rest of the drawing goes on; the
        // base class still paints afterwards.
        qWarning("painting edge %d: %s", fId, e.what());
        QApplication::beep();
    }
    TEdgeObject::Paint(vp);
}

void TNetEdge::ResetView()
{
    // The base class resets first, so the values set below are the ones that remain.
    TEdgeObject::ResetView();
    SetColBgnd(MainColor());
    SetLineType(0);
    ThreadOrientation = 0;
}

void TNetEdge::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    TdxfExportData d;
    const int c = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    // A colour of 0, from the layer or from the edge, is written as the dark grey 0x1E1E1E; other
    // colours pass unchanged.
    d.Color = c == 0 ? 0x1E1E1E : c;
    d.GlobalWidth = ViewTol() / 10;
    for (const TRealPoint &p : GetPoints())
        AddDXFPoint(d, ExportParams, p.X, p.Y);
    vDXF.AddPolyLine(d);
    // The points are freed only after AddPolyLine has used them.
    FreeDXFPoints(d);
}
