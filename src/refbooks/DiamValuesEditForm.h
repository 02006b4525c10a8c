#pragma once
// A diameter row of a pipe material: nominal bore, outer diameter over the insulation, outer,
// inner and equivalent diameters, wall thickness, clear cross-section and H/D. Id 0: a new row
// of the material IdTab.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TDiamValuesEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TDiamValuesEditForm(QWidget *Owner);

    QLineEdit *DiamUEdit, *DiamIsolEdit, *DiamNEdit, *DiamVEdit, *DiamEEdit, *TolStenkaEdit, *AreaEdit, *HDEdit;
    int Id = 0;    // the stored row's id after a save
    int IdTab = 0; // its material

    void FormShow() override;
    void btnOkClick() override;
    void LoadData();
    // Checks and stores; false (with the message shown) when refused.
    bool SaveData();
};
