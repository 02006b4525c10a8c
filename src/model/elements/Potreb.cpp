/*
 * Keeps a consumer polygon in step with its server row, its address and its link, and draws and
 * cuts it. Loading takes the address id, the caption and the link from one row; saving writes back
 * the coordinates, the link and the styles. A change of address goes through the PotrebLinks
 * hooks, and InstallPotrebClass has to run before addresses can be read. A cut starts at the mouse
 * release, splits the ring in CutRing, has the server copy the row, and saves the copy before the
 * original is touched.
 */
#include "model/elements/Potreb.h"
#include "model/ElemPersistence.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/CaptionHelpers.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

// Shared by all consumers. Callers test a hook before using it, since calling an empty
// std::function throws.
TPotrebLinks PotrebLinks;

namespace {

TColor Potr(const char *Key)
{
    return GroupColor(cgPotr, QLatin1String(Key), 0);
}

TColor Every(const char *Key)
{
    return GroupColor(cgEvery, QLatin1String(Key), 0);
}

bool Near(const TRealPoint &a, const TRealPoint &b)
{
    // The tolerance is applied to each axis on its own, not to the distance.
    return std::abs(a.X - b.X) < 1e-5 && std::abs(a.Y - b.Y) < 1e-5;
}

// The first pair of neighbours that agree loses one point; then a last point agreeing with the
// first goes.
void Tidy(TRealPointsArr &P)
{
    for (size_t i = 1; i < P.size(); ++i)
        if (Near(P[i - 1], P[i])) {
            P.erase(P.begin() + qsizetype(i));
            break;
        }
    // Piece A arrives with the ring's closing point, equal to its first; dropping it leaves the
    // figure unclosed, as CutRing received it. The size test keeps a lone point from being
    // compared with itself.
    if (P.size() > 1 && Near(P.front(), P.back()))
        P.pop_back();
}

void ReloadBuildings(int IdAddr)
{
    // An id of 0 means no address, so there are no buildings to reload.
    if (IdAddr > 0 && PotrebLinks.LoadBuildingNetworks)
        PotrebLinks.LoadBuildingNetworks(IdAddr);
}

} // namespace

// Intersects each edge with A-B, remembers the first and the last crossing in ring order and
// assembles the two pieces from the vertices on either side of them.
bool CutRing(const TRealPointsArr &Figure, const TRealPoint &A, const TRealPoint &B, TRealPointsArr &PieceA, TRealPointsArr &PieceB)
{
    // Cleared before the figure is read, so Figure must not be the same array as either piece. On
    // failure both pieces are left empty.
    PieceA.clear();
    PieceB.clear();
    if (Figure.empty())
        return false;
    TRealPointsArr ring = Figure;
    // Repeating the first vertex turns the closing edge into an ordinary one for the loop.
    ring.push_back(Figure.front());
    int j1 = -1, j2 = -1;
    TRealPoint c1, c2;
    for (size_t j = 1; j < ring.size(); ++j) {
        const TRealPoint K = ring[j - 1], R = ring[j];
        const double d = (K.X - R.X) * (B.Y - A.Y) - (K.Y - R.Y) * (B.X - A.X);
        // d is the cross product of the edge and the cut line. Near zero they are parallel, or the
        // edge has no length, and the divisions below would blow up.
        if (std::abs(d) < 1e-6)
            continue;
        // t is the position of the crossing along the edge, u the position along A-B. Both must
        // lie within 0 to 1, so a line that ends inside the figure does not count as reaching the
        // far side.
        const double t = ((K.X - A.X) * (B.Y - A.Y) - (K.Y - A.Y) * (B.X - A.X)) / d;
        const double u = ((K.X - R.X) * (K.Y - A.Y) - (K.Y - R.Y) * (K.X - A.X)) / d;
        if (t < 0 || t > 1 || u < 0 || u > 1)
            continue;
        const TRealPoint c{K.X + t * (R.X - K.X), K.Y + t * (R.Y - K.Y)};
        // A line through a vertex crosses both its edges there: once is enough.
        if ((j1 >= 0 && Near(c, c1)) || (j2 >= 0 && Near(c, c2)))
            continue;
        if (j1 < 0) {
            j1 = int(j);
            c1 = c;
        } else {
            // Each later crossing replaces the previous one, so on a concave figure the second
            // point ends up as the last crossing and those in between are passed over.
            j2 = int(j);
            c2 = c;
        }
    }
    if (j1 < 0 || j2 < 0)
        return false;
    const int last = int(ring.size()) - 1;
    // Index j1 is the end vertex of the crossed edge, so the vertices before it belong to piece A.
    // For the square (0,0), (10,0), (10,10), (0,10) cut at x = 5, j1 is 1 and j2 is 3: A becomes
    // (0,0), (5,0), (5,10), (0,10) and B becomes (5,0), (10,0), (10,10), (5,10).
    PieceA.assign(ring.begin(), ring.begin() + j1);
    PieceA.push_back(c1);
    PieceA.push_back(c2);
    PieceA.insert(PieceA.end(), ring.begin() + j2, ring.begin() + last + 1);
    PieceB.push_back(c1);
    PieceB.insert(PieceB.end(), ring.begin() + j1, ring.begin() + j2);
    PieceB.push_back(c2);
    Tidy(PieceA);
    Tidy(PieceB);
    return true;
}

TPotreb::TPotreb(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fObjType = obPotr;
    fStyle = std::make_unique<TSOPolygonStyle>(cgPotr, 1);
    CapObj = NewElemCaption(this, obPotr);
    // A placeholder until a row is loaded or an address is set.
    SetCaption(QStringLiteral("Потреб."));
}

TPotreb::~TPotreb() = default;

QString TPotreb::ConstructCaption(const QString &StreetCap, const QString &ShortCap, const QString &Number, const QString &Block,
                                  const QString &Structure, const QString &AbonNumber, const QString &Cod)
{
    // A local set of parameters, so the change made for type 3 does not reach the settings.
    TCaptionParams p;
    p.PotrNameType = ParamSet.ViewObj.PotrNameType;
    p.CaptionDeviders = ParamSet.CaptionDeviders;
    const QString abon = AbonNumber.trimmed();
    QString r;
    switch (p.PotrNameType) {
    case 0:
    case 1:
        r = MakeAddressCaption(StreetCap.trimmed(), ShortCap.trimmed(), Number.trimmed(), Block.trimmed(), Structure.trimmed(), QString(),
                               abon, p);
        break;
    case 2: r = abon; break;
    case 3:
        // Type 3 is the ordinary address caption with the street left out: the formatter is given
        // type 0 and empty street parts.
        p.PotrNameType = 0;
        r = MakeAddressCaption(QString(), QString(), Number.trimmed(), Block.trimmed(), Structure.trimmed(), QString(), abon, p);
        break;
    default: break;
    }
    const QString cod = Cod.trimmed();
    // The code goes last under every naming type. With no separator set, "12" and "3" give "12,3";
    // with nothing before it the code stands alone.
    if (!cod.isEmpty()) {
        if (r.isEmpty())
            r = cod;
        else
            r += (p.CaptionDeviders.Vvod.isEmpty() ? QStringLiteral(",") : p.CaptionDeviders.Vvod) + cod;
    }
    return r;
}

void TPotreb::LoadParamsFromBase(TClientDataSet &cdsGraph)
{
    TPolyPixObject::LoadParamsFromBase(cdsGraph);
    // A missing column and a null value both read as an empty string.
    auto text = [&](const char16_t *name) {
        const TField *f = cdsGraph.FindField(name);
        return f && !f->IsNull() ? f->AsString() : QString();
    };
    fIdAddr = FieldInt(cdsGraph.FindField(u"IdAddr"));
    const QString caption = ConstructCaption(text(u"Cap"), text(u"ShortCap"), text(u"Number"), text(u"Block"), text(u"Structure"),
                                             text(u"AbonNumber"), text(u"Cod"));
    if (CapObj)
        CapObj->LoadFromBase(cdsGraph, caption);
    // A row without a link clears it: a link removed elsewhere does not come back.
    const int vid = FieldInt(cdsGraph.FindField(u"Vid"));
    if (vid > 0) {
        fLink = std::make_unique<TLinkObject>();
        fLink->SetLinkById(vid, FieldInt(cdsGraph.FindField(u"LTip")));
    } else {
        fLink.reset();
    }
}

void TPotreb::SetLink(TLinkObject *Value)
{
    // Resetting to the pointer already held would delete the object and keep a dangling pointer. A
    // null Value drops the link.
    if (Value != fLink.get())
        fLink.reset(Value);
}

QString TPotreb::CardForm(int Base)
{
    switch (Base) {
    case nbWater: return QStringLiteral("TPotrHydroForm");
    case nbDrainage: return QStringLiteral("TPotrDrainForm");
    case nbWaste: return QStringLiteral("TPotrTKOForm");
    case nbElectric: return QStringLiteral("TPotrElectroForm");
    // Heating and any unlisted kind share this card.
    default: return QStringLiteral("TPotrForm");
    }
}

QString TPotreb::ResultForm(int Base)
{
    switch (Base) {
    // An empty name means there is no result window; GetResult then opens nothing.
    case nbWaste:
    case nbElectric: return QString();
    case nbDrainage: return QStringLiteral("TPotrDrainHintForm");
    default: return QStringLiteral("TPotrHintForm");
    }
}

void TPotreb::GetInfo()
{
    OpenElemCard(*this, CardForm(ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : nbHeating));
}

void TPotreb::GetResult()
{
    const QString form = ResultForm(ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : nbHeating);
    if (!form.isEmpty())
        ShowElemResult(*this, form);
}

// Sets the new id first, rebuilds the caption from the register, then reloads the buildings of the
// old address and, if it differs, of the new one. An unchanged address is thus reloaded once.
void TPotreb::UpdateAddress(int _NewAddr, const QString &_AbonNumber, const QString &_Cod)
{
    const int old = fIdAddr;
    fIdAddr = _NewAddr;
    // Without the hook the address parts are empty and the caption has only the number and the
    // code to draw on.
    const TAddressParts a = PotrebLinks.ReadAddress ? PotrebLinks.ReadAddress(_NewAddr) : TAddressParts{};
    SetCaption(ConstructCaption(a.StreetCap, a.ShortCap, a.Number, a.Block, a.Structure, _AbonNumber, _Cod));
    ReloadBuildings(old);
    if (_NewAddr != old)
        ReloadBuildings(_NewAddr);
}

bool TPotreb::DeleteObj(bool NeedConfirm)
{
    const bool deleted = TPolyPixObject::DeleteObj(NeedConfirm);
    // The address is read after the base deletion, so the object must still exist when that call
    // returns. If nothing was deleted, nothing reloads.
    if (deleted)
        ReloadBuildings(fIdAddr);
    return deleted;
}

bool TPotreb::SaveToBase(bool DoVertex)
{
    const QString cap = TypeParams().Cap;
    return SaveElementRow(DoVertex, [&](TClientDataSet &ds) {
        // Failed coordinates leave by exception before the link and style columns are set.
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи координат объекта \"%1\"!").arg(cap));
        // 0 stands for no link, which is how LoadParamsFromBase reads it. Columns absent from the
        // dataset are skipped.
        if (TField *f = ds.FindField(u"Vid"))
            f->SetAsInteger(fLink ? fLink->Id() : 0);
        if (TField *f = ds.FindField(u"LTip"))
            f->SetAsInteger(fLink ? fLink->Type() : 0);
        if (TField *f = ds.FindField(u"LineStyle"))
            f->SetAsInteger(LineStyle() ? LineStyle()->Id : 0);
        if (TField *f = ds.FindField(u"FillStyle"))
            f->SetAsInteger(FillStyle() ? FillStyle()->Id : 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

TColorPair TPotreb::StateColors(TObjPaintMode PaintMode) const
{
    if (fXorPaint)
        return {0x00FFFF, 0x00FFFF};
    TColorPair c;
    // The first matching state wins: black and white, editing, selection, foreign contour, then
    // period. A selected consumer outside the active contour therefore shows the selection
    // colours.
    if (PaintMode == opmScreenBW || PaintMode == opmPrintBW)
        c = {Potr("PotrBorderBW"), Potr("PotrBgndBW")};
    else if (fInEdit)
        c = {Potr("PotrBorderEdit"), Potr("PotrBgndEdit")};
    else if (IsShowSelection(PaintMode))
        c = {Every("EverySelBorder"), Every("EverySelBgnd")};
    else if (!((ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs))
        c = {Every("EveryOutKontBorder"), Every("EveryOutKontBgnd")};
    else if (InPeriod())
        c = {ViewColBorder(), ViewColBgnd()};
    else
        c = {Every("NoPeriod"), Every("NoPeriod")};
    // In navigation the outline merges with the fill; XOR colours have already returned above.
    if (PaintMode == opmNavigation)
        c.Border = c.Fill;
    return c;
}

void TPotreb::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    const TSchemViewParams vp = _ViewParams;
    if (vp.Cnv) {
        QPainter &cnv = *vp.Cnv;
        try {
            if (FigurePixCount(0) > 1) {
                const TColorPair c = StateColors(vp.PaintMode);
                const TRealRect r = vp.LocalToScreen(fRect);
                // Rounded outwards so that the pixel box covers the whole figure: 10.2 to 13.1
                // becomes 10 to 14, a width of 4, and is still drawn in full.
                const int l = int(std::floor(r.Left)), t = int(std::floor(r.Top));
                const int w = int(std::ceil(r.Right)) - l, h = int(std::ceil(r.Bottom)) - t;
                // One side over 3 pixels is enough for the real figure; anything smaller becomes a
                // dot in the border colour.
                if (w > 3 || h > 3) {
                    cnv.save();
                    SetFigurePen(cnv, fXorPaint, c, std::max(1, RoundToInt(ViewTol())));
                    PaintFigures(vp, false, false);
                    cnv.restore();
                } else {
                    PaintAsPoint(vp, TPoint{l, t}, c.Border);
                }
            }
            // The dotted line to the linked element.
            const TSchemObject *linked = vp.PaintMode != opmNavigation && !fInEdit && fLink ? fLink->Elem() : nullptr;
            if (linked) {
                const TRealPoint a = vp.LocalToScreen(CenterMass(-1)), b = vp.LocalToScreen(linked->CenterMass(-1));
                cnv.save();
                // Set explicitly so that the line is drawn normally whatever mode the painter was
                // in; restore puts the old mode back.
                cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
                cnv.setPen(QPen(Qt::black, 1, Qt::DotLine));
                cnv.setBrush(Qt::white);
                cnv.drawLine(RoundToInt(a.X), RoundToInt(a.Y), RoundToInt(b.X), RoundToInt(b.Y));
                cnv.restore();
            }
        } catch (const std::exception &e) {
            // An error in one element is logged and signalled here instead of leaving the paint
            // call, and the base painting below still runs.
            qWarning("painting consumer %d: %s", fId, e.what());
            QApplication::beep();
        }
    }
    TPolyPixObject::Paint(vp);
}

void TPotreb::ResetView()
{
    TPolyPixObject::ResetView();
    SetColBorder(Potr("PotrBorder"));
    SetColBgnd(Potr("PotrBgnd"));
}

// ---------------------------------------------------------------------------------------------
// Cutting
// ---------------------------------------------------------------------------------------------

void TPotreb::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    if (!SchemState.Has(mdEdit) || !ObjectsManadger || !ObjectsManadger->CurrObj())
        return;
    // Only the cut mode is handled here; any other release belongs to the polygon base.
    if (ObjectsManadger->CurrObjMode() != omDevide) {
        TPolyPixObject::DoLButtonUp(Sender, Message);
        return;
    }
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp)
        return;
    if (SchemObjectLinks.DrawDevideLine)
        SchemObjectLinks.DrawDevideLine(Sender, Sender->StartMovePoint, Sender->CurrMovePoint);
    // World points of the drawn line, exact (the scroll offset is not rounded).
    auto world = [&](const TPoint &p) { return TRealPoint{(p.X + vp->DeltaX) / vp->dScale, (p.Y + vp->DeltaY) / vp->dScale}; };
    // Undoes the screen transform: pixel 300 with an offset of 100 and a scale of 2 is world 200.
    Devide(world(Sender->StartMovePoint), world(Sender->CurrMovePoint));
}

void TPotreb::Devide(const TRealPoint &P1, const TRealPoint &P2)
{
    // A refusal returns before the clean-up at the end, so the element stays in edit and in the
    // cut mode.
    if (!ShowRequest(QStringLiteral("Деление элемента. Продолжить?")))
        return;
    TObjectsManadger &m = *ObjectsManadger;
    SetIsSelected(false);
    // The vertices are stored relative to fXYPoint, so the cut line is moved to the same origin.
    const TRealPoint A = P1.Sub(fXYPoint), B = P2.Sub(fXYPoint);
    TRealPointsArr pieceA, pieceB;
    if (!CutRing(Figure().vertexes, A, B, pieceA, pieceB)) {
        ShowMessage(QStringLiteral("Ошибка при резке элемента!"));
    } else {
        // Piece B goes to another element and is made absolute first; MakeRelativePix then gives
        // the copy its own origin. Piece A stays relative because this element keeps its origin.
        for (TRealPoint &p : pieceB)
            p = p.Add(fXYPoint);
        TPotreb *copy = nullptr;
        bool done = false;
        try {
            TClientDataSet &ds = DM->cdsSchema;
            {
                // The inner block closes the dataset before the saves below begin.
                TCloseOnExit closing{ds};
                ds.Close();
                const int base = m.ActiveNetwork.Base;
                // Locals are handed to the server by reference, so whatever it writes into them
                // leaves the members unchanged.
                int object = m.ActiveObject.Id, netOld = fIdNetwork, netNew = fIdNetwork, kontur = fIdKontur, tip = GetTypeInd();
                const QString options = QStringLiteral("withSystems=1, BaseOld=%1, BaseNew=%1").arg(base);
                DM->AppServer(QStringLiteral("CopyElement"),
                              {fId, VarRef(object), VarRef(netOld), VarRef(netNew), VarRef(kontur), options, VarRef(tip)});
                ds.Open();
                copy = dynamic_cast<TPotreb *>(Owner()->Add(-1));
                if (!copy)
                    throw EAbort(QString());
                copy->LoadFromBase(ds);
            }
            m.SetCurrObj(copy);
            copy->SetVertexArray(pieceB);
            copy->MakeRelativePix();
            copy->EndUpdate(true);
            // The original's shape changes only after the copy is saved; a failure here leaves its
            // vertices as they were.
            const bool copySaved = copy->SaveToBase(false);
            copy->UpdateRect();
            copy->PaintAllWindows(nullptr);
            if (copySaved) {
                m.SetCurrObj(this);
                BeginUpdate(true);
                SetVertexArray(pieceA);
                EndUpdate(true);
                done = SaveToBase(false);
            }
        } catch (const ETextError &e) {
            // An abort with an empty text ends the cut without a message.
            if (!e.Text().isEmpty())
                ShowMessage(e.Text());
        }
        if (!done) {
            // One operation: the copy goes and the consumer is as the server has it.
            if (copy) {
                // Only a copy with a positive id has a row to delete; one added as -1 and never
                // loaded is just removed from the owner.
                if (copy->Id() > 0)
                    copy->DeleteObj(false);
                Owner()->Del(copy);
            }
            Cancel();
        }
    }
    // Success and failure both end here: nothing is current, editing is off and the editing
    // operations are set up anew.
    m.SetCurrObj(nullptr);
    SetInEdit(false);
    SchemState.InitOpers(mdEdit, true);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(true);
    CheckEdgesUselsById(fId);
}

void InstallPotrebClass()
{
    // Reads the address through the auxiliary dataset, closed first so that an earlier result is
    // not reused and closed again on every way out. No row gives empty parts.
    PotrebLinks.ReadAddress = [](int IdAddr) {
        TAddressParts a;
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        int id = IdAddr;
        DM->AppServer(QStringLiteral("Addresses"), {VarRef(id), 6});
        ds.Open();
        if (ds.IsEmpty())
            return a;
        auto text = [&](const char16_t *name) {
            const TField *f = ds.FindField(name);
            return f && !f->IsNull() ? f->AsString() : QString();
        };
        a = {text(u"StreetCap"), text(u"ShortCap"), text(u"Number"), text(u"Block"), text(u"Structure")};
        return a;
    };
    ObjTypes()[obPotr].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TPotreb(Owner); });
}
