#pragma once
// "Подводящий трубопровод": the inlet section of a consumer's system as every system card shows
// it: one material for both pipes, the supply and return diameters (entries of the material's
// diameter book, shaped by the user's settings), lengths, roughness, local resistance sums and
// shares, and whether each pipe is on.
#include "platform/RowRunTabs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TMaterDiamLists;

class TInletPipeGroup : public TRowRunGroupBox
{
public:
    explicit TInletPipeGroup(QWidget *Parent);

    // Fills the materials and chooses Id (below 1: the user's default material; "Не задано" of id
    // -1 when the list lacks it).
    void FillMaterials(int Id);
    // Fills both diameter lists of a material and chooses the two entries ("0" of id -1 when the
    // list lacks one).
    void FillDiams(int MaterId, int IdP, int IdO);
    // The chosen material changed: both diameter lists show "0".
    void TipMaterCBChange();
    int MaterialId() const;
    // A card without the loss shares: neither shown nor written.
    void HideLossShares();
    TMaterDiamLists *Lists() const { return fLists; }
    // The network base whose materials are offered.
    int NetBase = 0;

    QComboBox *TipMaterCB, *DiamPCBox, *DiamOCBox;
    QLineEdit *DlinaPEdit, *DlinaOEdit, *SherPEdit, *SherOEdit, *SkmsPEdit, *SkmsOEdit, *DolPEdit, *DolOEdit;
    QCheckBox *IsPodCB, *IsObrCB;
    QLabel *TipDiamsLab, *DiamDopParamLab, *DolLab;

private:
    TMaterDiamLists *fLists;
};
