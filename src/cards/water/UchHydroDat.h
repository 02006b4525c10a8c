#pragma once
// "Паспорт: Трубопровод" of a water or a drainage pipe section and "Паспорт: Трасса" of a waste
// route: one card over a table of kinds. The section's end nodes with their exchange; the water
// and drainage cards add the material and diameter, length, roughness, local resistances, state,
// street, owner, responsible person and dates (the drainage card its purpose, the water card the
// accidents list and the length from the drawing); the route keeps its length and a note.
#include "cards/common/ElemCardForm.h"
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class TEdgeCardNodes;
class TMaterDiamLists;
class TReportShablon;
struct TNodeCaptionRule;

// What one kind of the card is.
struct TUchNetKind
{
    TObjType Type;
    const char *FormName;       // the card window's registered name
    const char *Caption;        // the window caption
    int NetCode;                // the network code of the material filter (0: no materials)
    const char *NoneMater;      // the first material item (none: no such item)
    const char *NoneOwner;      // the first owner item
    const char *ParamsKey;      // the key of the hydraulic (route: length) controls
    bool Damages;               // "Аварии" and "Со схемы"
    bool Purposes;              // the drainage purpose list
    const TNodeCaptionRule &(*Rule)();
};
// The kinds: water pipe, drainage pipe, waste route.
const TUchNetKind &WaterPipeKind();
const TUchNetKind &DrainPipeKind();
const TUchNetKind &WasteRouteKind();

// A drainage purpose: id, caption and colour (TColor).
struct TDrainUchType
{
    int Id;
    const char *Caption;
    unsigned Color;
};
extern const TDrainUchType DrainUchTypes[7];

class TUchHydroDatForm : public TElemCardForm
{
public:
    TUchHydroDatForm(QWidget *Owner, const TUchNetKind &Kind);

    const TUchNetKind &Kind;
    void RecalcDlinaItemClick();
    void DamageBtnClick();
    void StreetBtnClick();
    void InWorkCBoxChange();
    void TipMaterCBChange();
    void PrintBtnClick() override;
    // Saves and closes; a save the server failed ends with "Ошибка сохранения", the card open.
    void OkBtnClick() override;
    // The printout with the card's texts.
    std::unique_ptr<TReportShablon> Report();
    // The purpose list filled and the purpose selected (0 or below: the last saved one).
    void FillDrainPurposes(int UchType);

    TEdgeCardNodes *Nodes;
    TMaterDiamLists *MaterDiams = nullptr;
    QComboBox *TipMaterCB = nullptr, *DiamPCBox = nullptr, *InWorkCBox = nullptr, *TypeCBox = nullptr;
    QComboBox *PrinCBox = nullptr, *OtvetCBox = nullptr;
    QLabel *TipDiamsLab = nullptr, *DiamDopParamLab = nullptr;
    QMenu *DiamPopMenu = nullptr, *UpdateDlinaPopMenu = nullptr;
    QLineEdit *DBEdit4, *SherEdit = nullptr, *DBEdit8 = nullptr, *DBEdit23 = nullptr;
    QLineEdit *StreetsCBox = nullptr, *DBEdit16 = nullptr, *DBEdit17 = nullptr;
    QToolButton *StreetBtn = nullptr, *PrinsBtn = nullptr, *OtvetsBtn = nullptr;
    QPlainTextEdit *DBMemo1;
    QPushButton *DamageBtn = nullptr;
    bool DlinaZero = false;

protected:
    void LoadOwn() override;
    bool WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit) override;
    void SaveOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    QString NotFoundOwn(TCardData Data, bool Saving) const override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Pipe() const { return Kind.NetCode != 0; }
    void FillOwner(QComboBox *Box, int Wanted);

    int LoadedMater = -1, LoadedDiam = -1, LoadedStreet = 0, LoadedPurpose = 0;
    QVariant LoadedPrin, LoadedOtvet;
};

// Registers the three cards and makes them the cards of their kinds.
void InstallNetPipeCards();
