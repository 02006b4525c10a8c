#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/VLColors.h"
#include "geo/SystemCoordinates.h"
#include "exchange/ExportAutoCad.h"
#include "shell/MainHooks.h"
#include "styles/VLSymbols.h"
#include "schematic/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include <QDateTime>
#include <QWidget>

TObjectsManadger *ObjectsManadger = nullptr;

TObjectsManadger::TObjectsManadger()
{
    ActiveNetwork = AllNetworksEntry();
    ActivePeriod.aDate = DateTimeToSerial(QDateTime::currentDateTime());
}

TObjectsManadger::~TObjectsManadger()
{
    MarkersManadger.Clear();
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->Clear();
}

TObjTypeParams &TObjectsManadger::GetObjsArray(int Index) const
{
    return ObjTypes().GetObjsArray(Index);
}

TSchemObjectsArr *TObjectsManadger::Objects(TObjType Type) const
{
    return GetObjsArray(Type).ObjectsArr.get();
}

void TObjectsManadger::SetCurrObj(TSchemObject *Value)
{
    fCurrObj = Value;
    FillProperties();
}

void TObjectsManadger::FillProperties()
{
    if (fCurrObj && fCurrObjType != obNil && SchemState.fMode.Contains(mdEdit)) {
        if (SchemObjectLinks.FillProperties)
            SchemObjectLinks.FillProperties(fCurrObj->GetProperties());
        if (SchemObjectLinks.UpdateEditorStatus)
            SchemObjectLinks.UpdateEditorStatus(false);
    } else if (SchemObjectLinks.ClearProperties) {
        SchemObjectLinks.ClearProperties();
    }
}

void TObjectsManadger::SetCurrVertex(int Value)
{
    fCurrVertex = Value;
    if (TSchemFormBase *f = ActiveSchemForm()) {
        if (Value == -1)
            f->DrawArea()->unsetCursor();
        else
            f->DrawArea()->setCursor(Qt::CrossCursor);
    }
}

void TObjectsManadger::AddPassport(TVLPassport *_Form)
{
    fPassports.append(_Form);
}

void TObjectsManadger::DelPassport(TVLPassport *_Form)
{
    for (int i = fPassports.size() - 1; i >= 0; --i)
        if (fPassports[i] == _Form) {
            fPassports[i] = fPassports.last();
            fPassports.removeLast();
        }
}

TVLPassport *TObjectsManadger::GetPassport(int _Id) const
{
    for (TVLPassport *p : fPassports)
        if (p->Id() == _Id)
            return p;
    return nullptr;
}

bool TObjectsManadger::FocusPassport(int _Id)
{
    TVLPassport *p = GetPassport(_Id);
    if (!p)
        return false;
    QWidget *w = p->Form();
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
    return true;
}

void TObjectsManadger::ClearPassports()
{
    // Closing a card removes it from the list.
    const QVector<TVLPassport *> cards = fPassports;
    for (TVLPassport *p : cards)
        if (fPassports.contains(p))
            p->Form()->close();
    fPassports.clear();
}

void TObjectsManadger::ClearOperObj()
{
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->ClearOper();
}

void TObjectsManadger::FillOperObj()
{
    ClearOperObj();
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->FillOpers();
}

void TObjectsManadger::ForgetObject(TSchemObject *Obj)
{
    if (fCurrObj == Obj)
        SetCurrObj(nullptr);
    MarkersManadger.DropElem(Obj);
}

void CreateObjectsManadger()
{
    if (ObjectsManadger)
        return;
    ObjectsManadger = new TObjectsManadger();
    ActiveNetworkBaseHook = [] { return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : nbNone; };
    UpdateElemsColorsHook = [](TObjType t, TColor border, TColor fill) {
        if (ObjectsManadger)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                a->UpdateColors(border, fill);
    };
    SystemCoordServices.ReprojectSteps.Elements = [](const TSystemCoord &OldSC, TSystemCoord &NewSC) {
        if (!ObjectsManadger)
            return;
        for (int t = 0; t < TObjectsManadger::Count(); ++t)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)))
                a->Reproject(OldSC, NewSC);
    };
}

void InstallObjectModel()
{
    CreateObjectsManadger();
    MainHooks.FillNetworks = [](QComboBox *NetworksCB) {
        NetworksManadger.Init(NetworksCB);
        NetworksManadger.FillNetworks(ObjectsManadger->ActiveNetwork.Id);
    };
    MainHooks.ActiveMarkerSymbolCaption = [] {
        const TSymbol *s = ObjectsManadger ? ObjectsManadger->MarkersManadger.ActiveSymbol : nullptr;
        return s ? s->Caption() : QString();
    };
    SettingsLinks.SetActiveMarker = [](int MarkerId) {
        if (ObjectsManadger)
            ObjectsManadger->MarkersManadger.SetActive(MarkerId);
    };
    ExportDXFLinks.ActiveNetworkId = [] { return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0; };
    ExportDXFLinks.ObjectsArrExportDXF = [](TObjType Type, TsgDXFExport &DXF, const TDXFExportParams &Params, int Clr,
                                            bool isFill) {
        if (TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(Type) : nullptr)
            a->ExportDXF(DXF, Params, Clr, isFill);
    };
}

void FreeObjectsManadger()
{
    delete ObjectsManadger;
    ObjectsManadger = nullptr;
    ActiveNetworkBaseHook = nullptr;
    UpdateElemsColorsHook = nullptr;
    SystemCoordServices.ReprojectSteps.Elements = nullptr;
    MainHooks.FillNetworks = nullptr;
    MainHooks.ActiveMarkerSymbolCaption = nullptr;
    SettingsLinks.SetActiveMarker = nullptr;
    ExportDXFLinks.ActiveNetworkId = nullptr;
    ExportDXFLinks.ObjectsArrExportDXF = nullptr;
    NetworksManadger.Init(nullptr);
}
