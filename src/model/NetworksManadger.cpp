/*
 * Keeps the list of networks and mirrors it in an optional combo box whose item data is the
 * network id. Clear seeds both with the id 0 entry, FillNetworks appends the server's rows, and
 * SetActive copies the chosen record into ObjectsManadger and passes its caption to the hook. Add
 * changes only the list and UpdateInList only the box, so a new network needs both calls. Init
 * must come before FillNetworks for the box to be filled.
 */
#include "model/NetworksManadger.h"
#include "model/ObjectsManadger.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>

TNetworksManadger NetworksManadger;
std::function<void(const QString &)> SetInformerNetworkHook;

TNetworkRec AllNetworksEntry()
{
    return {0, -1, QStringLiteral("Все типы сетей"), true};
}

void TNetworksManadger::Init(QComboBox *_ComboBox)
{
    ListComboBox = _ComboBox;
}

void TNetworksManadger::Clear()
{
    networks = {AllNetworksEntry()};
    if (ListComboBox) {
        ListComboBox->clear();
        ListComboBox->addItem(networks.first().Caption, 0);
    }
}

void TNetworksManadger::FillNetworks(int _Id)
{
    Clear();
    TClientDataSet &ds = DM->cdsDop;
    DM->AppServerThenOpen(QStringLiteral("NetWorkTypes"), {0, 0}, {&ds});
    ds.First();
    while (!ds.Eof()) {
        TNetworkRec r;
        r.Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        r.Caption = ds.FieldByName(QStringLiteral("Caption")).AsString();
        r.Base = ds.FieldByName(QStringLiteral("IdBase")).AsInteger();
        r.InGlobal = ds.FieldByName(QStringLiteral("InGlobal")).AsBoolean();
        networks.append(r);
        if (ListComboBox)
            ListComboBox->addItem(r.Caption, r.Id);
        ds.Next();
    }
    ds.Close();
    SetActive(_Id, true);
}

TNetworkRec *TNetworksManadger::Get(int _Id)
{
    for (TNetworkRec &r : networks)
        if (r.Id == _Id)
            return &r;
    return nullptr;
}

// The pointer leads into networks, so a later Add, Del or refill can invalidate it.
TNetworkRec *TNetworksManadger::Add(int _Id)
{
    if (TNetworkRec *r = Get(_Id))
        return r;
    TNetworkRec r;
    r.Id = _Id;
    r.Base = 0;
    r.InGlobal = false;
    networks.append(r);
    return &networks.last();
}

void TNetworksManadger::Del(int _Id)
{
    // The pseudo-entry always stays first.
    for (int i = 1; i < networks.size(); ++i)
        if (networks[i].Id == _Id) {
            networks.remove(i);
            break;
        }
    if (ListComboBox && _Id != 0) {
        const QSignalBlocker block(ListComboBox.data());
        const int i = ListComboBox->findData(_Id);
        if (i >= 0)
            ListComboBox->removeItem(i);
    }
    // ActiveNetwork is a copy and still carries a deleted id: after Del(5) with 5 active, Get(5)
    // finds nothing and SetActive falls back to entry 0.
    SetActive(ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0, true);
}

void TNetworksManadger::UpdateInList(int _Id, const QString &_Caption)
{
    if (!ListComboBox)
        return;
    const QSignalBlocker block(ListComboBox.data());
    const int i = ListComboBox->findData(_Id);
    if (i >= 0)
        ListComboBox->setItemText(i, _Caption);
    else
        ListComboBox->addItem(_Caption, _Id);
}

void TNetworksManadger::SetActive(int _Id, bool _UpdateCB)
{
    const TNetworkRec *r = Get(_Id);
    if (!r) {
        // Needs a non-empty list, which Clear ensures. The box is then updated even if the caller
        // declined, so that it shows the fallback.
        r = &networks.first();
        _UpdateCB = true;
    }
    if (ObjectsManadger)
        ObjectsManadger->ActiveNetwork = *r;
    if (SetInformerNetworkHook)
        SetInformerNetworkHook(r->Caption);
    if (!_UpdateCB || !ListComboBox)
        return;
    const int i = ListComboBox->findData(r->Id);
    if (i < 0)
        return;
    ListComboBox->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for user choices, so its handlers
    // are notified by hand.
    emit ListComboBox->activated(i);
}
