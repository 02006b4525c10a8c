#pragma once
// The building outline: linked to an address of the register, it keeps the networks in which
// that address has a consumer and hides itself while one of them is active; its modal card, and
// the consumers (heirs) a new building gets in every network.
#include "model/SchemObjectLinks.h"
#include "model/elements/AreaElem.h"
#include <QVector>
#include <utility>

// The building's data card as the building sees it: shown modally, it answers with the chosen
// address, the consumers it created (id, network) and the validity dates.
class TBuildingCard : public TVLPassport
{
public:
    // True when closed with OK.
    virtual bool ExecModal() = 0;
    virtual int IdAddress() const = 0;
    virtual QVector<std::pair<int, int>> NewPotrs() const = 0;
    virtual TDate DateB() const = 0;
    virtual TDate DateE() const = 0;
};

class TBuilding : public TAreaElem
{
public:
    explicit TBuilding(TSchemObjectsArr *Owner);

    // "IdAddr" and the caption of the row's address parts.
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // The card "TBuildingForm", modal; on OK the address, the consumers it made and the dates.
    void GetInfo() override;
    // The element save; a new building asks "Создать наследников во всех типах сетей?" (under
    // the setting) and gets its consumers in every network; the consumers of the building reload.
    bool SaveToBase(bool DoVertex) override;
    // Hidden while the active network is one of its networks.
    bool IsVisible(const TSchemViewParams *_ViewParams) const override;
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
    bool SmallAsPoint() const override { return true; }

    // Appends a network (not when Check and already there); the index of the entry, or of the one
    // already there.
    int SetNetwork(int IdNet, bool Check);
    bool HasNetwork(int IdNet) const;
    void ClearNetworks() { fInNetworks.clear(); }
    const QVector<int> &Networks() const { return fInNetworks; }
    int IdAddress() const { return fIdAddr; }
    // A new address: its caption; then in every case the networks reloaded.
    void SetIdAddress(int Value);
    // The caption of the address (register, mode 6); empty without one.
    void UpdateAddressCaption();
    // The networks in which the address has a consumer (BuildingInfo 9).
    void LoadNetworks();

protected:
    // In the navigation view the outline takes the fill colour.
    void PaintOutline(const TSchemViewParams &ViewParams) override;

private:
    // A consumer of that id in that network, added, or reloaded when it is loaded already.
    void AddOrReloadPotr(int Id, int IdNetwork);

    int fIdAddr = 0;
    QVector<int> fInNetworks;
};

void InstallBuildingClass();
