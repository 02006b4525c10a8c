/*
 * Gives the heat elements their state and keeps the elements that sit on a pipe in step with it.
 * The pipe holds no list of them: Childs searches the host's arrays each time, and moving, saving,
 * reloading and deleting run over that result. Points and regulators load a flag from the record
 * and show it as a symbol code; the linked regulator stores a target id and code instead.
 * RegisterThermalElements ties the classes to their rows.
 */
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"

std::function<void(int, int, int, int, int, int)> GostOpenValveCard;

// The comparison is exact: 1 gives "o", 0 gives "c" and anything else, such as 0.999, gives "m".
QString StepCod(double Step)
{
    if (Step == 1)
        return QStringLiteral("o");
    return Step == 0 ? QStringLiteral("c") : QStringLiteral("m");
}

void OpenValvePassport(int _Id, int _IdTK, int _IdObject, int _IdNetwork, int _TypeInd)
{
    try {
        int tk = _IdTK, obj = _IdObject, net = _IdNetwork;
        const int schem = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(tk), VarRef(obj), VarRef(net), 0, 0, 4}).toInt();
        if (!GostOpenValveCard)
            throw EAbort(QStringLiteral("Карточка запорной арматуры недоступна"));
        // The card gets the ids the caller passed, not the local copies handed to the server by
        // reference. Its argument order differs from this function's, and as all are int, the
        // compiler won't catch a swap.
        GostOpenValveCard(_Id, _IdObject, _IdNetwork, schem, _IdTK, _TypeInd);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

// --- TIstok_Line -------------------------------------------------------------------------------

TIstok_Line::TIstok_Line(TGostSchemeHost *_Parent) : TGostSchemeLine(_Parent, kobLine)
{
    fLoadMod = 58;
    fTol = ScreenPixelsPerInch() * 0.5 / 25.4;
}

int TIstok_Line::GetColor() const
{
    // The role is tested first, so a jumper or drain ignores the direction; a bypass is coloured
    // like a main pipe.
    if (fTip == 1 || fTip == 3)
        return 0;
    return fIsPod ? 0x0000FF : 0xFF0000;
}

std::vector<TGostOnLineElement *> TIstok_Line::Childs() const
{
    std::vector<TGostOnLineElement *> r;
    if (!fParent)
        return r;
    // Only these two rows are searched; elements of another row would not follow the pipe until
    // that row is added here. Elements marked deleted are skipped.
    for (TGostObjType row : {kobZad, kobShaiba})
        if (BaseElements::TSchemObjectsArr *arr = fParent->ElemsArr(row))
            for (int i = 0; i < arr->Length(); ++i)
                if (auto *e = dynamic_cast<TGostOnLineElement *>(arr->GetElement(i)); e && !e->IsDeleted() && e->Line() == this)
                    r.push_back(e);
    return r;
}

void TIstok_Line::UpdateChilds() const
{
    for (TGostOnLineElement *e : Childs())
        e->UpdatePosition();
}

void TIstok_Line::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostSchemeLine::LoadPersonalInfo(cdsGraph, cdsDop);
    // A null "Pod" means supply, while a missing field keeps the present value.
    if (TField *f = cdsDop.FindField(u"Pod"))
        fIsPod = f->IsNull() || f->AsBoolean();
    if (TField *f = cdsDop.FindField(u"pTip"))
        fTip = f->IsNull() ? 0 : f->AsInteger();
}

void TIstok_Line::SaveToBase()
{
    // Collected before the base save, so the children saved are those the pipe had when the save
    // began.
    const std::vector<TGostOnLineElement *> childs = Childs();
    TGostSchemeLine::SaveToBase();
    for (TGostOnLineElement *e : childs)
        e->SaveToBase();
}

void TIstok_Line::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    TGostSchemeLine::Offset(_dX, _dY, _OffsetDepends, _NeedUpdate);
    if (_OffsetDepends)
        UpdateChilds();
}

void TIstok_Line::OffsetVertex(int &_Ind, double _X, double _Y)
{
    TGostSchemeLine::OffsetVertex(_Ind, _X, _Y);
    UpdateChilds();
}

void TIstok_Line::Reload()
{
    TGostSchemeLine::Reload();
    for (TGostOnLineElement *e : Childs())
        e->Reload();
}

void TIstok_Line::GetHintInfo()
{
    if (!GostOpenCard)
        return;
    try {
        GostOpenCard(*this, QStringLiteral("TTKS_PipeResForm"), false);
    } catch (const EAbort &e) {
        ShowAbort(e.Text());
    }
}

void TIstok_Line::DeleteChilds()
{
    // Childs returns its own vector, so deleting elements cannot disturb the loop even if the
    // host's arrays change.
    for (TGostOnLineElement *e : Childs())
        e->DeleteObj(false);
}

// --- point, regulators ---------------------------------------------------------------------------

TIstok_PointObj::TIstok_PointObj(TGostSchemeHost *_Parent) : TGostElement(_Parent, kobPoint)
{
    fLoadMod = 57;
    AddSymbolCod(QStringLiteral("p"));
}

void TIstok_PointObj::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    if (TField *f = cdsDop.FindField(u"Pod"))
        fIsPod = f->IsNull() || f->AsBoolean();
    AddSymbolCod(fIsPod ? QStringLiteral("p") : QStringLiteral("o"));
}

void TIstok_PointObj::SetIsPod(bool Value)
{
    fIsPod = Value;
    // Old codes are cleared first; otherwise "p" and "o" would stand side by side.
    ClearSymbolCods();
    AddSymbolCod(fIsPod ? QStringLiteral("p") : QStringLiteral("o"));
}

TIstok_RegulObj::TIstok_RegulObj(TGostSchemeHost *_Parent) : TGostElement(_Parent, kobRegul)
{
    fLoadMod = 56;
    AddSymbolCod(QStringLiteral("a"));
}

void TIstok_RegulObj::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    // Unlike "Pod" above, a null here means false, so the regulator shows "a".
    if (TField *f = cdsDop.FindField(u"IsBefore"))
        fIsBefore = !f->IsNull() && f->AsBoolean();
    AddSymbolCod(fIsBefore ? QStringLiteral("b") : QStringLiteral("a"));
}

void TIstok_RegulObj::SetIsBefore(bool Value)
{
    fIsBefore = Value;
    ClearSymbolCods();
    AddSymbolCod(fIsBefore ? QStringLiteral("b") : QStringLiteral("a"));
}

TIstok_RegulDHObj::TIstok_RegulDHObj(TGostSchemeHost *_Parent) : TGostElement(_Parent, kobRegulDH)
{
    fLoadMod = 59;
}

void TIstok_RegulDHObj::SetLink(TGostSchemeObject *_Obj, const QString &_Cod)
{
    // A null object unlinks the regulator: the id becomes 0 and the code empty, whatever _Cod
    // holds.
    fLinkId = _Obj ? _Obj->Id() : 0;
    fLinkCod = _Obj ? _Cod : QString();
    SaveToBase();
}

void TIstok_RegulDHObj::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    if (TField *f = cdsDop.FindField(u"LinkId"))
        fLinkId = f->IsNull() ? 0 : f->AsInteger();
    if (TField *f = cdsDop.FindField(u"LinkCod"))
        fLinkCod = f->AsString();
}

void TIstok_RegulDHObj::SavePersonalInfo(TClientDataSet &cdsGraph)
{
    cdsGraph.Open();
    // Nothing is written when there is no row or no "LinkId" field; the dataset is closed on this
    // path too.
    if (cdsGraph.IsEmpty() || !cdsGraph.FindField(u"LinkId")) {
        cdsGraph.Close();
        return;
    }
    cdsGraph.Edit();
    cdsGraph.FieldByName(u"LinkId").SetAsInteger(fLinkId);
    cdsGraph.FieldByName(u"LinkCod").SetAsString(fLinkCod);
    cdsGraph.Post();
    ApplyUpdatesOrShow(cdsGraph, CapText("Проблемы при сохранении объекта \"%1\""));
    cdsGraph.Close();
}

// --- registration --------------------------------------------------------------------------------

void RegisterThermalElements()
{
    // Each row must be the one the class's constructor passes to its base, since Childs finds
    // valves and orifices by row.
    SetGostElemClass(kobLine, GostMakerOf<TIstok_Line>());
    SetGostElemClass(kobPoint, GostMakerOf<TIstok_PointObj>());
    SetGostElemClass(kobVozduh, GostMakerOf<TIstok_VozduhObj>());
    SetGostElemClass(kobZad, GostMakerOf<TIstok_ZadObj>());
    SetGostElemClass(kobDevZad, GostMakerOf<TIstok_DevZadObj>());
    SetGostElemClass(kobRegul, GostMakerOf<TIstok_RegulObj>());
    SetGostElemClass(kobRegulDH, GostMakerOf<TIstok_RegulDHObj>());
    SetGostElemClass(kobShaiba, GostMakerOf<TIstok_ShaibaObj>());
}
