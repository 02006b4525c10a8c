#include "model/elements/Pipe.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

namespace {

TObjectsManadger &Man()
{
    Q_ASSERT(ObjectsManadger);
    return *ObjectsManadger;
}

int IdObject()
{
    return ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
}

void EditRow(TClientDataSet &ds)
{
    if (ds.IsEmpty())
        ds.Append();
    else
        ds.Edit();
}

TColor PipeMain()
{
    return GroupColor(cgPipe, QStringLiteral("PipeMain"), 0x6464FF);
}

// The opening of a valve end from its row: a line is shut when it has a valve ("Pod", "Obr")
// with opening 0; 1 when no line is shut, 0.5 when one is, 0 when both are.
double StepOf(TClientDataSet &ds, const QString &End)
{
    auto shut = [&](const char *has, const char *step) {
        const TField *h = ds.FindField(End + QLatin1String(has));
        const TField *s = ds.FindField(End + QLatin1String(step));
        return h && s && h->AsBoolean() && s->AsFloat() == 0;
    };
    const int n = int(shut("Pod", "StepP")) + int(shut("Obr", "StepO"));
    return n == 0 ? 1 : n == 1 ? 0.5 : 0;
}

std::unique_ptr<TPipeZad> ZadOf(TClientDataSet &ds, const QString &End)
{
    const int id = FieldInt(ds.FindField(End + QLatin1String("Id")));
    if (id <= 0)
        return nullptr;
    auto z = std::make_unique<TPipeZad>(id, FieldInt(ds.FindField(End + QLatin1String("IdTk"))));
    z->Step = StepOf(ds, End);
    return z;
}

// The busy cursor in every schematic window for a scope.
struct TSchemCursorScope
{
    TSchemCursorScope()
    {
        if (EdgeLinks.SetSchemWindowsCursor)
            EdgeLinks.SetSchemWindowsCursor(true);
    }
    ~TSchemCursorScope()
    {
        if (EdgeLinks.SetSchemWindowsCursor)
            EdgeLinks.SetSchemWindowsCursor(false);
    }
};

} // namespace

TPipe::TPipe(TSchemObjectsArr *Owner) : TEdgeObject(Owner)
{
    fObjType = obTruba;
    fStyle = std::make_unique<TSOPolylineStyle>(cgPipe, GetDefTol());
}

// ---------------------------------------------------------------------------------------------
// Valves
// ---------------------------------------------------------------------------------------------

void TPipe::LoadZads(TClientDataSet &cdsGraph)
{
    fZadN = ZadOf(cdsGraph, QStringLiteral("N"));
    fZadK = ZadOf(cdsGraph, QStringLiteral("K"));
}

void TPipe::ReloadPipeZads()
{
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit closing{ds};
    ds.Close();
    int id = fId, object = IdObject();
    DM->AppServer(QStringLiteral("TKarm"), {0, VarRef(id), VarRef(object), 8});
    ds.Open();
    BeginUpdate(false);
    if (ds.IsEmpty()) {
        fZadN.reset();
        fZadK.reset();
    } else {
        LoadZads(ds);
    }
    EndUpdate(false);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

TSchemObject *TPipe::NodeUnder(int Index, const TSchemViewParams &ViewParams) const
{
    TSchemObject *node = nullptr;
    Man().GetObjName(fXYPoint.Add(GetRVertex(Index)), node, fIdNetwork, ViewParams, false);
    return node;
}

void TPipe::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    TEdgeObject::DoLButtonUp(Sender, Message);
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp || !SchemState.Has(mdEdit) || SchemState.fOper == opDevideUch)
        return;
    const int n = PixCount();
    if (EdgeStartNode || EdgeEndNode) {
        TSchemObject *oldStart = EdgeStartNode;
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

void TPipe::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const TObjectsManadger &m = Man();
    if (!SchemState.Has(mdInfo) || SchemState.Has(mdSelect) || SchemState.Has(mdMarker) || m.CurrObj()) {
        TEdgeObject::DoRButtonDown(Sender, Message);
        return;
    }
    Message.Consume();
    if (m.ActiveNetwork.Id < 1)
        return;
    if (EdgeLinks.PopupPipeMenu)
        EdgeLinks.PopupPipeMenu(Sender, this, m.ActiveNetwork.Base < 2, GetTypeInd());
}

void TPipe::GetResult()
{
    if (EdgeLinks.ShowPipeResult)
        EdgeLinks.ShowPipeResult(fId);
}

void TPipe::SetDamage()
{
    const QString text = EdgeLinks.OutdoorTemperatureText ? EdgeLinks.OutdoorTemperatureText().trimmed() : QString();
    double temperature = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        temperature = QLocale().toDouble(text, &ok);
        if (!ok)
            temperature = text.toDouble(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("\"%1\" не является температурой наружного воздуха").arg(text));
            return;
        }
    }
    const TObjectsManadger &m = Man();
    if (EdgeLinks.DoCommunTask && EdgeLinks.DoCommunTask(fId, m.ActiveIstok.Id, m.ActiveNetwork.Id, temperature))
        Marker(nullptr, true, true);
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

bool TPipe::SaveToBase(bool DoVertex)
{
    const bool isNew = fId <= 0;
    const int oldNusel = Nusel, oldKusel = Kusel;
    const QString cap = TypeParams().Cap;
    const QString problems = QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(cap);
    TSchemCursorScope cursor;
    try {
        DM->cdsUchastki.Close();
        DM->cdsPotrInfo.Close();
        int n = Nusel, k = Kusel;
        TSchemObject *startNode = nullptr, *endNode = nullptr;
        return SaveElementRow(
            DoVertex,
            [&](TClientDataSet &ds) {
                if (!SaveXY(ds))
                    throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(cap));
                if (TField *f = ds.FindField(u"LineStyle"))
                    f->SetAsInteger(LineStyle() ? LineStyle()->Id : 0);
                // The nodes under the ends while the pipe is still edited.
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
                    TClientDataSet &uch = DM->cdsUchastki;
                    {
                        TCloseOnExit closing{uch};
                        uch.Open();
                        EditRow(uch);
                        for (auto [name, v] : {std::pair{u"Nusel", Nusel}, std::pair{u"Kusel", Kusel}}) {
                            if (v == 0)
                                uch.FieldByName(name).Clear();
                            else
                                uch.FieldByName(name).SetAsInteger(v);
                        }
                        uch.Post();
                        ApplyUpdatesOrShow(uch, problems);
                    }
                    if (isNew) {
                        TClientDataSet &pot = DM->cdsPotrInfo;
                        TCloseOnExit closing{pot};
                        pot.Open();
                        EditRow(pot);
                        const TTeploPoteriParams &t = ParamSet.TeploPoteri;
                        for (const char *f : {"P_Stepen", "O_Stepen"})
                            pot.FieldByName(QLatin1String(f)).SetAsFloat(t.Pokr);
                        for (const char *f : {"P_Armatura", "O_Armatura"})
                            pot.FieldByName(QLatin1String(f)).SetAsFloat(t.KoefArm);
                        for (const char *f : {"P_TolIzol", "O_TolIzol"})
                            pot.FieldByName(QLatin1String(f)).SetAsFloat(t.TolIz);
                        for (const char *f : {"P_TipIzol", "O_TipIzol"})
                            pot.FieldByName(QLatin1String(f)).SetAsInteger(t.DefIsol);
                        for (const char *f : {"KoefNormPoteriP", "KoefNormPoteriO"})
                            pot.FieldByName(QLatin1String(f)).SetAsFloat(t.KoefNorm);
                        pot.Post();
                        ApplyUpdatesOrShow(pot, problems);
                    }
                }
                // A node this pipe no longer ends at is told so.
                for (auto [oldNode, now] : {std::pair{oldNusel, Nusel}, std::pair{oldKusel, Kusel}})
                    if (oldNode != 0 && oldNode != now) {
                        int node = std::abs(oldNode), object = IdObject();
                        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(node), VarRef(object), fIdNetwork, fId, 0, 42});
                    }
                // A valve whose chamber is at neither end goes.
                for (std::unique_ptr<TPipeZad> *z : {&fZadN, &fZadK}) {
                    if (!*z)
                        continue;
                    const int tk = std::abs((*z)->IdTK);
                    if (tk == std::abs(Nusel) || tk == std::abs(Kusel))
                        continue;
                    int idTK = (*z)->IdTK, id = (*z)->Id, object = IdObject();
                    DM->AppServer(QStringLiteral("TKarm"), {VarRef(idTK), VarRef(id), VarRef(object), 5});
                    BeginUpdate(false);
                    z->reset();
                    EndUpdate(false);
                }
            });
    } catch (const EAbort &e) {
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Split
// ---------------------------------------------------------------------------------------------

void TPipe::PrepareSplitSave()
{
    // The valve at the far end stays on the server: it goes over to the new piece below.
    BeginUpdate(false);
    fZadK.reset();
    EndUpdate(false);
}

void TPipe::AfterSplit(TEdgeObject &NewEdge, int OldNusel, int OldKusel, int NodeId)
{
    int object = IdObject();
    int oldKusel = OldKusel, oldNusel = OldNusel, id = fId, newId = NewEdge.Id();
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(oldKusel), VarRef(id), VarRef(object), 7});
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(oldNusel), newId, VarRef(object), 7});
    DM->AppServer(QStringLiteral("TKarm"), {NodeId, newId, IdObject(), 7});
    int zero = 0;
    oldKusel = OldKusel;
    DM->AppServer(QStringLiteral("KameraSchem"), {VarRef(id), VarRef(object), zero, VarRef(oldKusel), newId, 30});
    ReloadPipeZads();
    if (auto *p = dynamic_cast<TPipe *>(&NewEdge))
        p->ReloadPipeZads();
}

// ---------------------------------------------------------------------------------------------
// Drawing and export
// ---------------------------------------------------------------------------------------------

bool TPipe::InKontur() const
{
    return (ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs;
}

TColor TPipe::PenColor(const TSchemViewParams &ViewParams) const
{
    if (fInEdit)
        return GroupColor(cgPipe, QStringLiteral("PipeEdit"), 0);
    if (ViewParams.PaintMode == opmScreenBW || ViewParams.PaintMode == opmPrintBW)
        return GroupColor(cgPipe, QStringLiteral("PipeBW"), 0);
    if (IsShowSelection(ViewParams.PaintMode))
        return GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0);
    if (InPeriod())
        return InKontur() ? ViewColBorder() : GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0);
    return GroupColor(cgEvery, QStringLiteral("NoPeriod"), 0);
}

void TPipe::Paint(const TSchemViewParams &_ViewParams)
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
                const int l = int(std::floor(r.Left)), t = int(std::floor(r.Top));
                const int w = int(std::ceil(r.Right)) - l, h = int(std::ceil(r.Bottom)) - t;
                if (w <= 3 && h <= 3) {
                    PaintAsPoint(vp, TPoint{l, t}, color);
                } else {
                    cnv.save();
                    cnv.setPen(FigurePen(color, width));
                    cnv.setBrush(Qt::NoBrush);
                    const bool plain = (EdgeLinks.PipeColouringOn && EdgeLinks.PipeColouringOn()) || fIsPath;
                    PaintFigures(vp, plain, color != PipeMain());
                    cnv.setPen(QPen(ColorToQColor(color), width));
                    PaintThreadOrientation(vp, ThreadOrientation);
                    cnv.restore();
                    if (InPeriod() && ParamSet.ViewObj.VisZad && vp.dScale > 0.6) {
                        const TPointsArr pts = ScreenVertices(vp);
                        const int n = int(pts.size());
                        const bool kontur = InKontur();
                        if (fZadN && n >= 2)
                            fZadN->Paint(vp, pts[0], pts[1], kontur);
                        if (fZadK && n >= 2)
                            fZadK->Paint(vp, pts[size_t(n - 1)], pts[size_t(n - 2)], kontur);
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        qWarning("painting pipe %d: %s", fId, e.what());
        QApplication::beep();
    }
    TEdgeObject::Paint(vp);
}

void TPipe::ResetView()
{
    TEdgeObject::ResetView();
    SetColBgnd(PipeMain());
    SetLineType(0);
}

void TPipe::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    TdxfExportData d;
    const int c = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    d.Color = c == 0 ? 0x1E1E1E : c;
    d.GlobalWidth = ViewTol() / 10;
    for (const TRealPoint &p : GetPoints())
        AddDXFPoint(d, ExportParams, p.X, p.Y);
    vDXF.AddPolyLine(d);
    FreeDXFPoints(d);
}

void InstallPipeClass()
{
    ObjTypes()[obTruba].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TPipe(Owner); });
    ElemLoadHooks.LoadZads[obTruba] = [](TSchemObject *Pipe, TClientDataSet &Row) {
        if (auto *p = dynamic_cast<TPipe *>(Pipe))
            p->LoadZads(Row);
    };
}
