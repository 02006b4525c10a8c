#pragma once
// "Паспорт: Строение" of a building outline: modal; the building data, tenants and contacts of
// its address, the network layers in which a consumer has the address (a tick makes one, an
// untick deletes them), the device readings of the integration bus and the documents. Its save
// leaves the element alone: on "Готово" the building takes the address, the period and the
// consumers made here.
#include "cards/common/ElemCardForm.h"
#include "model/elements/Building.h"

class QDateTimeEdit;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class TBuildingPages;
class TReportShablon;

class TBuildingForm : public TElemCardForm, public TBuildingCard
{
public:
    explicit TBuildingForm(QWidget *Owner);

    void Init(TSchemObject *_Element) override { TElemCardForm::Init(_Element); }
    using TVLPassportForm::Init;
    int Id() const override { return fId; }
    QWidget *Form() override { return this; }
    bool ExecModal() override;
    int IdAddress() const override { return TElemCardForm::IdAddress(); }
    QVector<std::pair<int, int>> NewPotrs() const override { return fNewPotrs; }
    TDate DateB() const override;
    TDate DateE() const override;

    void OkBtnClick() override;
    void CancelBtnClick() override;
    void PrintBtnClick() override;
    std::unique_ptr<TReportShablon> Report();

    // The layers with their consumers of the address (BuildingInfo 3).
    void LoadInNetworks();
    // A layer ticked or unticked by the user: asked, then a consumer made or the layer's
    // consumers of the address deleted (one not loaded on the server only).
    void InNetworksLBClickCheck(QListWidgetItem *Item);
    // The readings of the identifier at the picker's hour.
    void RefreshDispSBClick();

    TBuildingPages *Pages;
    QGroupBox *InNetworksGB;
    QListWidget *InNetworksLB;
    QWidget *PriborsTS;
    QLineEdit *IdentDBEdit;
    QDateTimeEdit *DispDatePic;
    QToolButton *RefreshDispSB;
    // The readings' edits in the order of their fields (p_Otop_pod ... g_GVS_pod).
    QVector<QLineEdit *> DispEdits;
    int Agregat = 0;

protected:
    void AddressChanged() override;
    void ApplyAccessOwn() override;
    bool CheckOwn() override;
    bool SaveLinked() override;

private:
    QVector<std::pair<int, int>> fNewPotrs;
    bool fFilling = false;
};

void InstallBuildingCard();
