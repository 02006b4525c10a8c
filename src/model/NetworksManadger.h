#pragma once
// The networks of the open object ("Коммуникационные сети"), each of a base kind, with the
// network combo box of the main window; one of them (or the pseudo-entry of all networks) is
// active and copied into the objects manager's ActiveNetwork.
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class QComboBox;

struct TNetworkRec
{
    int Id = 0;      // 0: the pseudo-entry of all network types
    int Base = -1;   // network kind: -1 none, 0 and 1 heating, 2 water, 3 drainage, 4 waste, 5 electric
    QString Caption;
    bool InGlobal = true; // shown in the combined view
};
using PNetworkRec = TNetworkRec *;

// The first entry of every list.
TNetworkRec AllNetworksEntry();

// Shows the active network in the schematic informer ("Сеть: " and the caption); set by the
// schematic window.
extern std::function<void(const QString &Caption)> SetInformerNetworkHook;

struct TNetworksManadger
{
    QPointer<QComboBox> ListComboBox;
    QVector<TNetworkRec> networks{AllNetworksEntry()};

    // Binds the combo box (none unbinds).
    void Init(QComboBox *_ComboBox);
    // The pseudo-entry alone; a bound combo box holds only "Все типы сетей" (id 0).
    void Clear();
    // Reloads the object's networks from the server (NetWorkTypes), then SetActive(_Id, true).
    void FillNetworks(int _Id);
    // The entry with that id; none when absent. Valid until the list changes.
    TNetworkRec *Get(int _Id);
    // The entry with that id, appended (other fields empty) when absent.
    TNetworkRec *Add(int _Id);
    // Removes the entry and its combo item (never the pseudo-entry), then makes the active network active again (the
    // pseudo-entry when it was this one).
    void Del(int _Id);
    // Renames the combo item of that id or appends one; the selection and the list stay.
    void UpdateInList(int _Id, const QString &_Caption);
    // Copies the entry (the pseudo-entry when absent) into ActiveNetwork and shows it; with
    // _UpdateCB, or when it was absent, selects it in the bound combo box and runs the box's
    // change handler.
    void SetActive(int _Id, bool _UpdateCB);
};

extern TNetworksManadger NetworksManadger;
