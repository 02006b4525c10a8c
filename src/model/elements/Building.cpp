/*
 * Implements the building element: its address and caption, the list of networks it is in, its
 * card, and its link with the consumers (obPotr objects) on the schematic. Changing the address id
 * renews the caption and reloads the networks, and a building is hidden while the active network
 * is in that list. Saving the building or accepting its card can add or reload consumers through
 * AddOrReloadPotr. InstallBuildingClass registers the class and the hooks through which other code
 * reaches buildings.
 */
#include "model/elements/Building.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Potreb.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <QWidget>
#include <memory>

namespace {

const TGroupKeys BuildKeys{cgBuild, "BuildBorder", "BuildBgnd", "BuildBorderEdit", "BuildBgndEdit", "BuildBorderBW", "BuildBgndBW"};
constexpr TColor Yellow = 0x00FFFF;

QString Trimmed(TClientDataSet &ds, const char16_t *Name)
{
    const TField *f = ds.FindField(Name);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// BuildingInfo(var Id, 0, 0, Mode) into a dataset; the rows' (Id, IdNetwork) pairs.
QVector<std::pair<int, int>> BuildingRows(TClientDataSet &ds, int Id, int Mode, bool ByRef)
{
    QVector<std::pair<int, int>> rows;
    TCloseOnExit closing{ds};
    ds.Close();
    // The server call gets a local copy by reference, so the caller's Id stays as it was. The rows
    // are copied out before returning, which lets callers make other server calls while they loop.
    int id = Id;
    DM->AppServer(QStringLiteral("BuildingInfo"), {ByRef ? VarRef(id) : QVariant(id), 0, 0, Mode});
    ds.Open();
    const TField *fid = ds.FindField(u"Id");
    const TField *net = ds.FindField(u"IdNetwork");
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({fid ? fid->AsInteger() : 0, net ? net->AsInteger() : 0});
    return rows;
}

} // namespace

TBuilding::TBuilding(TSchemObjectsArr *Owner)
    : TAreaElem(Owner, obBuild, BuildKeys,
                QStringLiteral("Ошибка при записи координат объекта \"%1\"!").arg(ObjTypes()[obBuild].Cap))
{
    fIdNetwork = 0;
    SetCaption(QStringLiteral("Строение"));
}

void TBuilding::LoadParamsFromBase(TClientDataSet &cdsGraph)
{
    const TField *addr = cdsGraph.FindField(u"IdAddr");
    fIdAddr = addr && !addr->IsNull() ? addr->AsInteger() : 0;
    const QString caption = fIdAddr > 0 ? MakeAddressCaption(Trimmed(cdsGraph, u"Cap"), Trimmed(cdsGraph, u"ShortCap"),
                                                             Trimmed(cdsGraph, u"Number"), Trimmed(cdsGraph, u"Block"),
                                                             Trimmed(cdsGraph, u"Structure"), QString(), QString())
                                        : QString();
    if (CapObj)
        CapObj->LoadFromBase(cdsGraph, caption);
}

// Gives the position of IdNet in the list. With networks 3 and 5, SetNetwork(5, true) gives 1,
// while SetNetwork(5, false) appends a third entry and gives 2.
int TBuilding::SetNetwork(int IdNet, bool Check)
{
    if (Check) {
        const qsizetype i = fInNetworks.indexOf(IdNet);
        if (i >= 0)
            return int(i);
    }
    fInNetworks.push_back(IdNet);
    return int(fInNetworks.size()) - 1;
}

bool TBuilding::HasNetwork(int IdNet) const
{
    return fInNetworks.contains(IdNet);
}

// The networks are reloaded even when the address stays the same, so changes on the server are
// picked up; the caption is renewed only on a change.
void TBuilding::SetIdAddress(int Value)
{
    if (Value != fIdAddr) {
        fIdAddr = Value;
        UpdateAddressCaption();
    }
    LoadNetworks();
}

void TBuilding::UpdateAddressCaption()
{
    QString caption;
    if (fIdAddr > 0 && PotrebLinks.ReadAddress) {
        const TAddressParts a = PotrebLinks.ReadAddress(fIdAddr);
        caption = MakeAddressCaption(a.StreetCap.trimmed(), a.ShortCap.trimmed(), a.Number.trimmed(), a.Block.trimmed(),
                                     a.Structure.trimmed(), QString(), QString());
    }
    SetCaption(caption);
}

void TBuilding::LoadNetworks()
{
    // Cleared before the address test, so a building without an address ends up in no network. The
    // check in SetNetwork keeps one entry per network when rows repeat it.
    ClearNetworks();
    if (fIdAddr <= 0)
        return;
    for (const auto &[id, net] : BuildingRows(DM->cdsBuilding, fIdAddr, 9, true))
        SetNetwork(net, true);
}

bool TBuilding::IsVisible(const TSchemViewParams *_ViewParams) const
{
    // With networks 3 and 5 the building is hidden while 5 is active and follows the base rule
    // while 7 is. An active network id of 0 hides nothing here.
    if (ObjectsManadger && ObjectsManadger->ActiveNetwork.Id > 0 && HasNetwork(ObjectsManadger->ActiveNetwork.Id))
        return false;
    return TAreaElem::IsVisible(_ViewParams);
}

TColorPair TBuilding::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    // XOR painting overrides every state, black and white included.
    Xor = fXorPaint;
    if (Xor)
        return {Yellow, Yellow};
    return AreaStateColors(*this, fKeys, PaintMode);
}

void TBuilding::PaintOutline(const TSchemViewParams &ViewParams)
{
    if (ViewParams.PaintMode != opmNavigation) {
        TAreaElem::PaintOutline(ViewParams);
        return;
    }
    // Navigation painting gives the outline the fill colour and skips the small-element dot of the
    // base.
    bool xorPen = false;
    TColorPair c = AreaColors(ViewParams.PaintMode, xorPen);
    c.Border = c.Fill;
    QPainter &p = *ViewParams.Cnv;
    p.save();
    SetFigurePen(p, xorPen, c, std::max(1, RoundToInt(ViewTol())));
    PaintFigures(ViewParams, false, false);
    p.restore();
}

void TBuilding::AddOrReloadPotr(int Id, int IdNetwork)
{
    TSchemObjectsArr *potrs = ObjectsManadger ? ObjectsManadger->Objects(obPotr) : nullptr;
    if (!potrs || Id <= 0)
        return;
    // A synchronisation may have brought the consumer first: it is reloaded, not doubled.
    if (TSchemObject *known = potrs->Find(Id)) {
        known->Cancel();
        return;
    }
    // The object is added with id -1 and gets its real id and network before Cancel, the same call
    // that reloads a known consumer above, so that the load finds them set.
    TSchemObject *p = potrs->Add(-1);
    p->SetId(Id);
    p->SetIdNetwork(IdNetwork);
    p->Cancel();
}

void TBuilding::GetInfo()
{
    if (ObjectsManadger && ObjectsManadger->FocusPassport(fId))
        return;
    if (!ElemWindowLinks.NewCard) {
        ShowMessage(QStringLiteral("Карточка строения недоступна."));
        return;
    }
    auto *card = dynamic_cast<TBuildingCard *>(
        ElemWindowLinks.NewCard(QStringLiteral("TBuildingForm"), SchemObjectLinks.MainWindow ? SchemObjectLinks.MainWindow() : nullptr));
    if (!card)
        return;
    // The form is deleted on every way out from here, also after an exception; card belongs to the
    // same form and must not be used later.
    std::unique_ptr<QWidget> form(card->Form());
    try {
        card->Init(this);
        if (!card->ExecModal())
            return;
        BeginUpdate(true);
        SetIdAddress(card->IdAddress());
        if (fIdAddr > 0)
            for (const auto &[id, net] : card->NewPotrs())
                AddOrReloadPotr(id, net);
        fDateB = card->DateB();
        fDateE = card->DateE();
        EndUpdate(false);
    } catch (const EAbort &e) {
        // An abort with empty text ends the operation without a message.
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
    }
    DM->cdsPotrInfo.Close();
}

bool TBuilding::SaveToBase(bool DoVertex)
{
    // Taken before the save, because saving a new element replaces its negative id with the one
    // the server gave.
    const bool wasNew = fId < 0;
    fIdNetwork = 0;
    const bool result = SaveElementRow(
        DoVertex,
        [&](TClientDataSet &ds) { WriteAreaRow(ds); },
        [&] {
            // The question stands last, so the user is asked only for a new building that did get
            // an id, and only with DoChilds on.
            if (!wasNew || fId <= 0 || !ParamSet.DoChilds || !ShowRequest(QStringLiteral("Создать наследников во всех типах сетей?")))
                return;
            for (const auto &[id, net] : BuildingRows(DM->cdsBuilding, fId, 5, true))
                AddOrReloadPotr(id, net);
        });
    // The consumers of the building show its new shape and address.
    if (fIdNetwork == 0 && fId > 0) {
        TSchemObjectsArr *potrs = ObjectsManadger ? ObjectsManadger->Objects(obPotr) : nullptr;
        // Only consumers already loaded are reloaded; the others are passed over.
        for (const auto &[id, net] : BuildingRows(DM->cdsDop, fId, 8, false))
            if (TSchemObject *p = potrs ? potrs->Find(id) : nullptr)
                p->Cancel();
    }
    return result;
}

namespace {
TSchemObject *MakeBuilding(TSchemObjectsArr *Owner)
{
    return new TBuilding(Owner);
}
} // namespace

void InstallBuildingClass()
{
    if (ObjTypes()[obBuild].ElemClass != &MakeBuilding)
        ObjTypes()[obBuild].SetElemClass(&MakeBuilding);
    ElemLoadHooks.SetBuildingNetwork = [](TSchemObject *Building, int IdNetwork) {
        if (auto *b = dynamic_cast<TBuilding *>(Building))
            b->SetNetwork(IdNetwork, false);
    };
    PotrebLinks.LoadBuildingNetworks = [](int IdAddr) {
        TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(obBuild) : nullptr;
        // Several buildings can share an address, so the loop does not stop at the first match.
        for (int i = 0; a && i < a->Count(); ++i)
            if (auto *b = dynamic_cast<TBuilding *>(a->Elements(i)); b && b->IdAddress() == IdAddr) {
                b->BeginUpdate(false);
                b->LoadNetworks();
                b->EndUpdate(false);
            }
    };
}
