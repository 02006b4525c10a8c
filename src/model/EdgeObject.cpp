/*
 * Keeps the two node numbers of an edge in step with what lies under its ends and with the edge's
 * card row on the server, cuts an edge in two at a node, and draws its width, drag outline and
 * arrows. The numbers travel through one shared card dataset, which OpenCard positions on the edge
 * and each user closes again. Splitting starts in Devide, which calls SplitAt, catches its text
 * errors and resets the editor afterwards. The end nodes being edited are globals shared by all
 * edges, so the code clears them whenever another edge or edit session takes over.
 */
#include "model/EdgeObject.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <iterator>

TEdgeLinks EdgeLinks;
TSchemObject *EdgeStartNode = nullptr;
TSchemObject *EdgeEndNode = nullptr;
int EdgeStartSign = 1;
int EdgeEndSign = 1;

namespace {

// Named apart from TSchemObject::Unselect, which a call inside a member would reach instead.
void UnselectNode(TSchemObject *Node)
{
    if (Node)
        Node->SetIsSelected(false);
}

// The row in edit: a card row not yet stored is appended.
void EditRow(TClientDataSet &ds)
{
    if (ds.IsEmpty())
        ds.Append();
    else
        ds.Edit();
}

void SetNodeField(TClientDataSet &ds, const char *Name, int Value)
{
    TField &f = ds.FieldByName(QLatin1String(Name));
    // Zero goes in as null, and FieldNode reads null back as 0, so "no node" survives the round
    // trip.
    if (Value == 0)
        f.Clear();
    else
        f.SetAsInteger(Value);
}

int FieldNode(TClientDataSet &ds, const char *Name)
{
    const TField *f = ds.FindField(QLatin1String(Name));
    return f && !f->IsNull() ? NodeNumber(f->AsString()) : 0;
}

} // namespace

int NodeNumber(const QString &Text)
{
    // toInt gives 0 for text that is not a number, so an empty or unreadable text means no node,
    // while "-15" keeps its outlet sign.
    return Text.trimmed().toInt();
}

// ---------------------------------------------------------------------------------------------
// Overrides
// ---------------------------------------------------------------------------------------------

void TEdgeObject::SetIsSelected(bool Value)
{
    if (Value != fIsSelected && (!Value || IsVisible(nullptr)))
        StoreSelected(Value, true);
}

void TEdgeObject::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    // The base class goes first, while the end nodes are still known. They are unselected only on
    // leaving edit mode, but forgotten on entering as well, so a new session never starts with the
    // nodes of the previous one.
    TPolyPixObject::SetInEdit(Value);
    if (!Value) {
        UnselectNode(EdgeStartNode);
        UnselectNode(EdgeEndNode);
    }
    EdgeStartNode = nullptr;
    EdgeEndNode = nullptr;
}

void TEdgeObject::LoadParamsFromBase(TClientDataSet &cdsGraph)
{
    Nusel = FieldNode(cdsGraph, "Nusel");
    Kusel = FieldNode(cdsGraph, "Kusel");
}

void TEdgeObject::Cancel()
{
    // Only the selection is dropped here; the pointers stay set until SetInEdit or the split code
    // clears them.
    UnselectNode(EdgeStartNode);
    UnselectNode(EdgeEndNode);
    TPolyPixObject::Cancel();
}

void TEdgeObject::ConvertPix()
{
    TPolyPixObject::ConvertPix();
    // Each number moves with its sign: ends -7 and 12 become 12 and -7, so every end keeps its
    // node and its side.
    std::swap(Nusel, Kusel);
}

void TEdgeObject::AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y)
{
    TPolyPixObject::AddVertex(Sender, Keys, X, Y);
    if (EdgeLinks.SetStatusText)
        EdgeLinks.SetStatusText(2, QStringLiteral("Длина : %1 м").arg(GetDlina(), 0, 'f', 1));
}

double TEdgeObject::GetScaleTol(double Sc) const
{
    return Sc < 1 ? TPolyPixObject::GetScaleTol(Sc) : ViewTol();
}

// ---------------------------------------------------------------------------------------------
// Topology
// ---------------------------------------------------------------------------------------------

const TSchemViewParams *TEdgeObject::LookupView()
{
    TSchemFormBase *w = ActiveSchemForm();
    return w && ObjectsManadger ? w->ViewParams() : nullptr;
}

QString TEdgeObject::NodeTextAt(int Index, TSchemObject *&Node) const
{
    // Cleared before the early return, so the caller never keeps a node from an earlier lookup.
    Node = nullptr;
    const int n = PixCount();
    const TSchemViewParams *vp = LookupView();
    if (!vp || n == 0)
        return QString();
    // Vertices are stored relative to fXYPoint, so the lookup needs the origin added back.
    const TRealPoint p = fXYPoint.Add(GetRVertex(Index < 0 ? n - 1 : Index));
    return Man().GetObjName(p, Node, fIdNetwork, *vp, false);
}

int TEdgeObject::SignedNode(const TSchemObject *Node, int Sign)
{
    if (!Node)
        return 0;
    // The sign counts only for types with two sides: id 12 with Sign -1 gives -12 there and plain
    // 12 for other types.
    return ObjTypes()[Node->ObjType()].has_Pipe ? Node->Id() * Sign : Node->Id();
}

void TEdgeObject::CheckTopology()
{
    if (!LookupView())
        return;
    try {
        TSchemObject *node = nullptr;
        // An end that is already bound goes through as text and comes back unchanged: with Nusel
        // -7, Kusel 0 and node 12 under the last vertex, -7 and 12 are saved.
        QString start = QString::number(Nusel), end = QString::number(Kusel);
        bool changed = false;
        // An unbound end takes the node found under it.
        if (Nusel == 0) {
            start = NodeTextAt(0, node);
            // An empty text and "0" both mean that nothing was found, and then nothing is written
            // to the server.
            changed = !start.isEmpty() && start != QLatin1String("0");
        }
        if (Kusel == 0) {
            end = NodeTextAt(-1, node);
            changed = changed || (!end.isEmpty() && end != QLatin1String("0"));
        }
        if (changed) {
            Nusel = NodeNumber(start);
            Kusel = NodeNumber(end);
            SaveUsels();
        }
    } catch (const std::exception &e) {
        qWarning("topology check of edge %d: %s", fId, e.what());
    }
}

void TEdgeObject::CheckUselsById(int _Id)
{
    // Without a view there is nothing to look under the ends with: the numbers stand.
    if (!LookupView())
        return;
    TSchemObject *node = nullptr;
    int start = Nusel, end = Kusel;
    bool changed = false;
    // Compared without the sign, so an end bound to either side of the node is checked.
    if (std::abs(Nusel) == _Id) {
        const QString t = NodeTextAt(0, node);
        // The text found is compared with the unsigned number. An end at -7 that still finds 7
        // keeps its outlet side; one that finds 9 becomes 9, and one that finds nothing becomes 0.
        if (t != QString::number(std::abs(Nusel))) {
            start = NodeNumber(t);
            changed = true;
        }
    }
    if (std::abs(Kusel) == _Id) {
        const QString t = NodeTextAt(-1, node);
        if (t != QString::number(std::abs(Kusel))) {
            end = NodeNumber(t);
            changed = true;
        }
    }
    // Both ends are settled first, so at most one save follows, and none when the numbers stand.
    if (changed) {
        Nusel = start;
        Kusel = end;
        SaveUsels();
    }
}

void TEdgeObject::OpenCard() const
{
    // The card is closed before the server call, so the Open below fetches the row for this edge
    // rather than keeping the previous one.
    DM->cdsUchastki.Close();
    DM->cdsUchInfo.Close();
    int id = fId, object = Man().ActiveObject.Id, network = fIdNetwork, typeInd = GetTypeInd();
    DM->AppServer(QStringLiteral("Passport"), {VarRef(id), VarRef(object), VarRef(network), VarRef(typeInd)});
    DM->cdsUchastki.Open();
}

void TEdgeObject::SaveUsels()
{
    TClientDataSet &ds = DM->cdsUchastki;
    // Declared before OpenCard, so its destructor also runs when opening or posting throws.
    TCloseOnExit closing{ds};
    OpenCard();
    EditRow(ds);
    SetNodeField(ds, "Nusel", Nusel);
    SetNodeField(ds, "Kusel", Kusel);
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(TypeParams().Cap));
}

void TEdgeObject::SaveTopology()
{
    // An edge without a positive id has no stored row to write to.
    if (fId <= 0)
        return;
    SavePixArr();
    SaveUsels();
}

void ShowNetworkFromServer(const std::function<void(TObjectsManadger &m)> &Position)
{
    TObjectsManadger &m = Man();
    if (m.ActiveNetwork.Id < 1) {
        ShowMessage(QStringLiteral("Не выбран активный слой сетей!"));
        return;
    }
    TWaitScope wait;
    m.CancelObjSelection();
    TClientDataSet &ds = DM->cdsLoadSchem;
    TCloseOnExit closing{ds};
    ds.Close();
    // Has to run between Close and Open: it tells the server what to list, and Open then fetches
    // that list.
    Position(m);
    ds.Open();
    m.ShowElemsFromDataSet(ds);
}

void ShowNetFromNode(int EdgeId, int Node)
{
    ShowNetworkFromServer([&](TObjectsManadger &m) {
        int id = EdgeId, node = Node, object = m.ActiveObject.Id, network = m.ActiveNetwork.Id;
        DM->AppServer(QStringLiteral("GetNetFromPipe"), {VarRef(id), VarRef(node), VarRef(object), VarRef(network)});
    });
}

void TEdgeObject::GetNetwork(bool _IsBegin)
{
    // The server gets the bare node id; which side the edge sits on is dropped.
    ShowNetFromNode(fId, std::abs(_IsBegin ? Nusel : Kusel));
}

void TEdgeObject::AskUselInOut(TSchemFormBase *Window, TSchemObject *Node, int &Sign, int VertexIndex) const
{
    if (!Node)
        return;
    Node->SetIsSelected(true);
    if (!ObjTypes()[Node->ObjType()].has_Pipe) {
        Sign = 1;
        return;
    }
    // Stays 0 when there is no view or no menu is linked, and only tag 2 gives -1, so both cases
    // end as inlet.
    int tag = 0;
    const TSchemViewParams *vp = Window ? Window->ViewParams() : nullptr;
    if (vp && EdgeLinks.AskInOut) {
        // The vertex goes from plan to window to desktop coordinates, because the menu is placed
        // on the whole screen.
        const TRealPoint s = vp->LocalToScreen(fXYPoint.Add(GetRVertex(VertexIndex)));
        const QPoint global = Window->DrawArea()->mapToGlobal(QPoint(RoundToInt(s.X), RoundToInt(s.Y)));
        tag = EdgeLinks.AskInOut(Window, TPoint{global.x(), global.y()});
    }
    Sign = tag == 2 ? -1 : 1;
}

bool IsEdgeType(TObjType t)
{
    return std::find(std::begin(EdgeTypes), std::end(EdgeTypes), t) != std::end(EdgeTypes);
}

void CheckEdgesUselsById(int Id)
{
    if (!ObjectsManadger)
        return;
    for (TObjType t : EdgeTypes) {
        const TSchemObjectsArr *arr = ObjectsManadger->Objects(t);
        if (!arr)
            continue;
        // The cast skips elements that are not edges. CheckUselsById is virtual, so an edge class
        // can add its own handling.
        for (int i = 0; i < arr->Count(); ++i)
            if (auto *edge = dynamic_cast<TEdgeObject *>(arr->Elements(i)))
                edge->CheckUselsById(Id);
    }
}

// ---------------------------------------------------------------------------------------------
// Split
// ---------------------------------------------------------------------------------------------

int TEdgeObject::HitSegment(const TSchemViewParams &vp, const TPoint &Click, int From) const
{
    const double sc = vp.dScale;
    // The click relative to the origin's screen position, in pixels.
    const QPointF rel(Click.X - RoundToInt(fXYPoint.X * sc - vp.DeltaX), Click.Y - RoundToInt(fXYPoint.Y * sc - vp.DeltaY));
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1, RoundToInt(Tol())));
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(1);
    // Segment k runs from vertex k - 1 to vertex k, so k starts at 1 or above; this also leaves 0
    // free to mean "no hit".
    for (int k = std::max(1, From); k < PixCount(); ++k) {
        const TRealPoint a = GetRVertex(k - 1), b = GetRVertex(k);
        QPainterPath seg(QPointF(RoundToInt(a.X * sc), RoundToInt(a.Y * sc)));
        seg.lineTo(QPointF(RoundToInt(b.X * sc), RoundToInt(b.Y * sc)));
        QPainterPath area = stroker.createStroke(seg);
        // A stroked outline can overlap itself, and the odd-even rule would leave holes there
        // where a click would miss.
        area.setFillRule(Qt::WindingFill);
        if (area.contains(rel))
            return k;
    }
    return 0;
}

bool TEdgeObject::SplitAt(TSchemFormBase *Sender, const TSchemViewParams &vp, const TPoint &Click, TObjType lTip, int _IdDev,
                          TSchemObject *&Created)
{
    TObjectsManadger &m = Man();
    const QString cap = TypeParams().Cap;
    // W is the click in plan coordinates, P the same point relative to the edge's origin, as
    // vertices are stored. The cut uses P, the new edge's position uses W.
    const TRealPoint W = vp.ScreenToLocal(Click);
    const TRealPoint P = W.Sub(fXYPoint);
    const int oldNusel = Nusel, oldKusel = Kusel;
    Q_UNUSED(Sender);

    // The segment under the click that the user accepts.
    TRealPointsArr tail;
    double ratio = 0;
    bool accepted = false;
    // Where segments overlap under the click, the user is asked about each in turn: a refusal
    // discards the trial cut and the search goes on after k. With a given node the first hit is
    // taken without a question.
    for (int k = HitSegment(vp, Click, 1); k > 0 && !accepted; k = HitSegment(vp, Click, k + 1)) {
        SchemState.SetOper(opNil);
        const double l0 = GetDlina();
        // A copy, because SetVertexArray below replaces the figure. For vertices A, B, C, D and k
        // = 2 the head becomes A, B, P and the tail P, C, D.
        const TRealPointsArr v = Figure().vertexes;
        tail.assign(1, P);
        tail.insert(tail.end(), v.begin() + k, v.end());
        TRealPointsArr head(v.begin(), v.begin() + k);
        head.push_back(P);
        SetVertexArray(head);
        // The first piece's part of the drawn length; an edge of zero length gives 0 instead of a
        // division by zero.
        ratio = l0 > 0 ? GetDlina() / l0 : 0;
        accepted = _IdDev > 0
                   || ShowRequest(QStringLiteral("Добавить \"%1\" с разделением. Продолжить?").arg(ObjTypes()[lTip].Cap));
        if (!accepted)
            Cancel();
    }
    if (!accepted)
        return false;

    // The node put in.
    int nodeId = _IdDev;
    if (_IdDev <= 0) {
        TSchemObjectsArr *nodes = m.Objects(lTip);
        if (!nodes)
            throw EAbort(QStringLiteral("Не выбран тип элемента для вставки"));
        TSchemObject *node = nodes->Add(-1);
        // Handed out at once, so Devide can remove the node if a later step throws before it has
        // an id.
        Created = node;
        node->SetCaption(ObjTypes()[lTip].DefCap);
        node->SetPosition(fXYPoint.Add(P));
        node->SetIdLayer(fIdLayer);
        node->SetIdKontur(fIdKontur);
        node->SetIdNetwork(fIdNetwork);
        m.SetCurrObj(node);
        const bool saved = node->SaveToBase(false);
        node->UpdateRect();
        // Devide shows no message for a text error whose text is empty.
        if (!saved || node->Id() <= 0)
            throw EAbort(QString());
        nodeId = node->Id();
    }
    m.SetCurrObjType(obNil);

    // The stored lengths shared in the ratio of the drawn pieces.
    const QStringList lengthFields = SplitLengthFields();
    QVector<double> first, second;
    int rowKusel = 0;
    {
        TCloseOnExit closing{DM->cdsUchastki};
        OpenCard();
        for (const QString &f : lengthFields) {
            const double total = DM->cdsUchastki.IsEmpty() ? 0 : DM->cdsUchastki.FieldByName(f).AsFloat();
            first << total * ratio;
            // Taken as the remainder, so the shares add up to the stored total: 80 at ratio 0.25
            // gives 20 and 60.
            second << total - first.last();
        }
        rowKusel = FieldNode(DM->cdsUchastki, "Kusel");
        DM->cdsUchInfo.Close();
    }

    // The copy: from the new node to the old end.
    const bool inOut = ObjTypes()[lTip].has_Pipe;
    int base = m.ActiveNetwork.Base;
    QString options = QStringLiteral("BaseOld=%1, BaseNew=%1").arg(base);
    // For a node with two sides the old piece ends at the inlet and the copy starts at the outlet:
    // node 40 gives Kusel 40 on the old piece and Nusel -40 on the copy.
    options += inOut ? QStringLiteral(", Nusel=-%1").arg(nodeId) : QStringLiteral(", Nusel=%1").arg(nodeId);
    options += QStringLiteral(", Kusel=%1").arg(rowKusel);
    const int signedNode = inOut ? -nodeId : nodeId;
    TEdgeObject *copy = nullptr;
    {
        TClientDataSet &ds = DM->cdsSchema;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->cdsUchastki.Close();
        int id = fId, object = m.ActiveObject.Id, netOld = fIdNetwork, netNew = fIdNetwork, kontur = fIdKontur;
        DM->AppServer(QStringLiteral("CopyElement"), {VarRef(id), VarRef(object), VarRef(netOld), VarRef(netNew), VarRef(kontur),
                                                      options, GetTypeInd()});
        ds.Open();
        copy = dynamic_cast<TEdgeObject *>(Owner()->Add(-1));
        if (!copy)
            return true;
        copy->SetIdNetwork(fIdNetwork);
        copy->LoadFromBase(ds);
    }
    const bool early = SavesFirstPieceFirst();
    if (early) {
        // The shortened piece is stored before the copy takes its place.
        EdgeStartNode = nullptr;
        EdgeEndNode = nullptr;
        m.SetCurrObj(this);
        PrepareSplitSave();
        SaveToBase(false);
    }
    try {
        // The copy's origin is the split point, so its vertices are shifted by P to stay in place.
        // With origin (100, 100), P (30, 0) and an end vertex (50, 0), the copy sits at (130, 100)
        // with end vertex (20, 0), and the end is still at (150, 100).
        copy->SetPosition(W);
        copy->SetActiveFigure(fActFig);
        TRealPointsArr moved = tail;
        for (TRealPoint &p : moved)
            p = p.Sub(P);
        copy->SetVertexArray(moved);
        copy->SaveToBase(false);
        copy->UpdateRect();
        copy->PaintAllWindows(nullptr);
    } catch (...) {
        // The copy as the server has it.
        if (copy->Id() > 0)
            copy->Cancel();
        else
            Owner()->Del(copy);
        throw;
    }

    // The old piece ends at the node.
    m.SetCurrObj(nullptr);
    UpdateRect();
    // When the first piece was saved early, that save ran before this line; writeShares then puts
    // the new end into the row.
    Kusel = nodeId;
    if (!early) {
        EdgeStartNode = nullptr;
        EdgeEndNode = nullptr;
        m.SetCurrObj(this);
        PrepareSplitSave();
        SaveToBase(false);
    }

    // The longer piece takes the larger share.
    const double l1 = GetDlina(), l2 = copy->GetDlina();
    // The shares are matched to the pieces by drawn length. With shares 20 and 60 and drawn
    // lengths 25 and 75, this edge gets 20 and the copy 60. Runs after both pieces are saved,
    // since it writes to their card rows.
    auto writeShares = [&](TEdgeObject &e, bool longer, bool own) {
        TClientDataSet &ds = DM->cdsUchastki;
        TCloseOnExit closing{ds};
        e.OpenCard();
        DM->cdsUchInfo.Close();
        EditRow(ds);
        if (own)
            ds.FieldByName(u"Kusel").SetAsInteger(nodeId);
        for (int i = 0; i < lengthFields.size(); ++i)
            ds.FieldByName(lengthFields[i]).SetAsFloat(longer ? std::max(first[i], second[i]) : std::min(first[i], second[i]));
        ds.Post();
        ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(cap));
    };
    writeShares(*this, l1 >= l2, true);
    writeShares(*copy, l2 >= l1, false);

    // Gets the end numbers remembered at the start, because Kusel has been overwritten by now.
    AfterSplit(*copy, oldNusel, oldKusel, signedNode);
    return true;
}

void TEdgeObject::Devide(TSchemFormBase *Sender, const TPoint &Click, TObjType lTip, int _IdDev)
{
    TObjectsManadger &m = Man();
    m.SetCurrObjType(obNil);
    TSchemObject *created = nullptr;
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    // An edge not yet stored has nothing to split on the server.
    if (vp && fId > 0 && PixCount() >= 2) {
        try {
            SplitAt(Sender, *vp, Click, lTip, _IdDev, created);
        } catch (const ETextError &e) {
            if (!e.Text().isEmpty())
                ShowMessage(e.Text());
            // The edge as the server has it.
            EdgeStartNode = nullptr;
            EdgeEndNode = nullptr;
            Cancel();
            // A node already stored stays. The pointer is reset after the deletion, so the card
            // call at the end cannot reach a deleted object.
            if (created && created->Id() <= 0) {
                created->Owner()->Del(created);
                created = nullptr;
            }
        }
    }
    // Reached after a split, a refusal and a caught text error alike, so the editor returns to
    // edit mode each time.
    m.SetCurrObj(nullptr);
    SchemState.InitOpers(mdEdit, true);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(true);
    // Only a node made by this call opens its card; with a given _IdDev created stays null.
    if (ParamSet.IsNewPassport && created)
        created->GetInfo();
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

TPointsArr TEdgeObject::ScreenVertices(const TSchemViewParams &ViewParams) const
{
    TPointsArr out;
    for (const TRealPoint &v : Figure().vertexes) {
        const TRealPoint s = ViewParams.LocalToScreen(fXYPoint.Add(v));
        out.push_back({RoundToInt(s.X), RoundToInt(s.Y)});
    }
    return out;
}

int TEdgeObject::GetPenWidth(const TSchemViewParams &ViewParams) const
{
    double w = ViewTol();
    // An edge on a route keeps its full width at any scale. Otherwise a width of 4 shrinks to 2 at
    // scale 0.5; the print widths apply only from scale 1 up, and the type's default print width
    // only without a drawing style of its own.
    if (!fIsPath) {
        if (ViewParams.dScale < 1) {
            w = ViewTol() * ViewParams.dScale;
        } else if (ViewParams.PaintMode == opmPrint || ViewParams.PaintMode == opmPrintBW) {
            const int def = TypeParams().DefPrintWidth;
            w = (def > 0 && !fDrawingStyle ? double(def) : ViewTol()) * ParamSet.PrintOpt.PrintPerScreen;
        }
    }
    // Capped before rounding, so a huge width cannot overflow the int; an infinite or undefined
    // width becomes 1.
    const int r = std::isfinite(w) ? RoundToInt(std::min(w, 255.0)) : 1;
    return std::clamp(r, 1, 255);
}

void TEdgeObject::PaintXor(const TSchemViewParams &ViewParams, int Width) const
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    const TPointsArr pts = ScreenVertices(ViewParams);
    QPolygon poly;
    for (const TPoint &p : pts)
        poly << QPoint(p.X, p.Y);
    c.save();
    // With XOR, drawing the same outline a second time restores the pixels under it, so a drag can
    // erase its last position without a repaint.
    c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor yellow = ColorToQColor(0x00FFFF);
    c.setPen(QPen(yellow, Width));
    c.setBrush(yellow);
    c.drawPolyline(poly);
    c.restore();
}

std::vector<QPolygon> TEdgeObject::ThreadArrows(const TSchemViewParams &ViewParams, int Orientation) const
{
    // Corners in pixels around the arrow's position, before rotation: the tip lies at x = 8 for
    // the first shape and at x = -8 for the second.
    static const double kAlong[3][2] = {{-8, -5}, {8, 0}, {-8, 5}};
    static const double kAgainst[3][2] = {{8, -5}, {-8, 0}, {8, 5}};
    const auto &shape = Orientation == 1 ? kAlong : kAgainst;
    std::vector<QPolygon> out;
    for (int i = 1; i < PixCount(); ++i) {
        const TRealPoint a = GetRVertex(i - 1), b = GetRVertex(i);
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double L = std::hypot(dx, dy);
        // Written as a negation so that a length that is not a number is skipped too.
        if (!(L > 15))
            continue;
        const double ang = std::atan2(dy, dx);
        const long rl = RoundToInt(L);
        // A length of 100 gives 1, raised to 2: one arrow in the middle. A length of 330 gives 4
        // with a rest of 10, so 3: arrows at 110 and 220. Since k runs from 1 to S - 1, no arrow
        // sits on a vertex.
        const long S = std::max(rl / 80 - (rl % 80 < 15 ? 1 : 0), 2L);
        for (long k = 1; k < S; ++k) {
            const TRealPoint at = ViewParams.LocalToScreen(fXYPoint.X + a.X + k * dx / S, fXYPoint.Y + a.Y + k * dy / S);
            QPolygon tri;
            for (const auto &corner : shape) {
                // Only the position is scaled by the view; the corners are turned in screen
                // pixels, so arrows keep their size at every zoom.
                const double x = corner[0] * std::cos(ang) - corner[1] * std::sin(ang);
                const double y = corner[0] * std::sin(ang) + corner[1] * std::cos(ang);
                tri << QPoint(RoundToInt(at.X + x), RoundToInt(at.Y + y));
            }
            out.push_back(tri);
        }
    }
    return out;
}

void TEdgeObject::PaintThreadOrientation(const TSchemViewParams &ViewParams, int Orientation) const
{
    if (!ViewParams.Cnv || Orientation == 0 || fInEdit || !EdgeLinks.FlowDirectionShown || !EdgeLinks.FlowDirectionShown())
        return;
    QPainter &c = *ViewParams.Cnv;
    c.save();
    // The arrows take the colour of the pen already set on the canvas, for outline and fill, so
    // the caller must set it first.
    QPen pen = c.pen();
    pen.setWidth(1);
    c.setPen(pen);
    c.setBrush(pen.color());
    for (const QPolygon &tri : ThreadArrows(ViewParams, Orientation))
        c.drawPolygon(tri);
    c.restore();
}

void TEdgeObject::SetIsPath(bool Value)
{
    fIsPath = Value;
    if (Value) {
        // Doubled from the default, not from the current value, so marking the same edge twice
        // does not widen it further.
        SetTol(2.0 * GetDefTol());
        SetColBgnd(GroupColor(cgEvery, QStringLiteral("Path"), 0));
    } else {
        ResetView();
    }
}
