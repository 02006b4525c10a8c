/*
 * Gives electric scheme elements their symbol codes from the loaded data, selects a set of
 * elements the server names, and registers the makers by element type. The load overrides run the
 * base load first and then add codes from the second dataset. SelectDispArea works on a scheme
 * already loaded: it turns the type and id pairs of the answer into objects of the host.
 */
#include "internal_schemes/elements/ElectricOneLineElems.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

namespace {

constexpr double kLineTolMM = 0.5;

} // namespace

TEl_Line::TEl_Line(TGostSchemeHost *_Parent, TGostObjType _Row) : TGostSchemeLine(_Parent, _Row)
{
    // 25.4 mm to the inch: at 96 pixels per inch the half millimetre makes about 1.9 pixels.
    fTol = ScreenPixelsPerInch() * kLineTolMM / 25.4;
}

QString TEl_Line::NormalizeEndCod(const QString &Cod)
{
    // Just the bare digits gain the letter, 1 becoming 1o; a code that already has it passes
    // unchanged, so a second call does no harm.
    if (Cod == u"1" || Cod == u"2" || Cod == u"3")
        return Cod + QLatin1Char('o');
    return Cod;
}

TElectro_TransformatorU::TElectro_TransformatorU(TGostSchemeHost *_Parent, TGostObjType _Row) : TGostElement(_Parent, _Row)
{
    fLoadMod = 52;
}

void TElectro_TransformatorU::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    static const char *const prefixes[] = {"tr", "zv", "zi"};
    for (int w = 1; w <= 3; ++w) {
        TField *f = cdsDop.FindField(QStringLiteral("Schema%1").arg(w));
        const int v = f && !f->IsNull() ? f->AsInteger() : 0;
        fSchema[w - 1] = v;
        // The value chooses the prefix, w the suffix: Schema2 = 3 adds zi2. Absent, null or other
        // values add none, though fSchema keeps the number read.
        if (v >= 1 && v <= 3)
            AddSymbolCod(QLatin1String(prefixes[v - 1]) + QString::number(w));
    }
}

TGostSwitchElement::TGostSwitchElement(TGostSchemeHost *_Parent, TGostObjType _Row, int _LoadMod) : TGostElement(_Parent, _Row)
{
    fLoadMod = _LoadMod;
}

void TGostSwitchElement::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    // A null counts as on; without the column the member keeps its earlier value.
    if (TField *f = cdsDop.FindField(u"IsSwitch"))
        fIsSwitch = f->IsNull() || f->AsBoolean();
    AddSymbolCod(fIsSwitch ? QStringLiteral("On") : QStringLiteral("Off"));
}

void SelectDispArea(TGostElement &Elem, int Op)
{
    TGostSchemeHost *host = Elem.Parent();
    if (!host)
        return;
    TGostSelectionGroup *sel = host->SelectionGroup();
    try {
        TWaitScope wait;
        // Cleared before the request, so a failed one leaves nothing selected from earlier.
        if (sel)
            sel->Clear();
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        int id = Elem.Id(), tip = Elem.TypeInd();
        DM->AppServer(QStringLiteral("ElectricOneLineSchem"),
                      {VarRef(id), host->IdObject(), host->IdOwner(), host->IdSchem(), VarRef(tip), Op, QString()});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const TGostObjType row = GetGostObjType(ds.FieldByName(u"Tip").AsInteger());
            // Types that are unknown or have no array in the host are passed over, as are ids not
            // found.
            BaseElements::TSchemObjectsArr *arr = row == gobNil ? nullptr : host->ElemsArr(row);
            if (TGostSchemeObject *o = arr ? arr->Find(ds.FieldByName(u"Id").AsInteger(), true) : nullptr; o && sel)
                sel->AddRef(o);
        }
        ds.Close();
    } catch (const ETextError &e) {
        DM->cdsSpisok.Close();
        ShowMessage(e.Text());
    }
    host->Repaint();
}

void RegisterElectricOneLineElems()
{
    // Both type families are registered side by side; eobPoint has no eobol counterpart here.
    SetGostElemClass(eobLine, GostMakerOf<TEl_Line>());
    SetGostElemClass(eobolLine, GostMakerOf<TElectroOL_Line>());
    SetGostElemClass(eobPoint, GostMakerOf<TEl_PointObj>());
    SetGostElemClass(eobTransformU, GostMakerOf<TElectro_TransformatorU>());
    SetGostElemClass(eobolTransformU, GostMakerOf<TElectroOL_TransformatorU>());
    SetGostElemClass(eobComutator, GostMakerOf<TElectro_Comutator>());
    SetGostElemClass(eobolComutator, GostMakerOf<TElectroOL_Comutator>());
    SetGostElemClass(eobMarshrutizator, GostMakerOf<TElectro_Marshrutizator>());
    SetGostElemClass(eobolMarshrutizator, GostMakerOf<TElectroOL_Marshrutizator>());
    SetGostElemClass(eobShina, GostMakerOf<TElectro_Shina>());
    SetGostElemClass(eobolShina, GostMakerOf<TElectroOL_Shina>());
}
