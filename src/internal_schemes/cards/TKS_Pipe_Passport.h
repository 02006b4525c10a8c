#pragma once
// The pipe card "Трубопровод" of chamber and source schemes: end names, direction and role,
// material and diameter of the pipe book (materials by the network filter, diameters in the kind
// and extension the settings choose, the label's menu switching the kind), length, roughness,
// local resistance and local-loss share. The end-swap button takes effect at the next stored save
// (the line reversed); the material of a stored save is remembered for the next new pipe.
#include "internal_schemes/cards/BasePassports.h"
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;
class TGostPodChoice;
class TMaterDiamLists;

class TTKS_PipeForm : public TGostBasePassportForm
{
public:
    TTKS_PipeForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    ~TTKS_PipeForm() override;

    // Swaps the two end texts; the line is reversed at the next stored save (twice: not at all).
    void ChangeUselNamesBtnClick();
    // The diameters of the chosen material, in the settings' kind.
    void TipMaterCBChange();
    // The diameter list in kind 0 inner, 1 nominal, 2 outer, keeping the chosen record.
    void SetDiamKind(int Kind);

    QLineEdit *NuselEdit, *KuselEdit;
    QToolButton *ChangeUselNamesBtn;
    QRadioButton *PodRB, *ObrRB;    // "подающий", "обратный"
    QComboBox *TypeCB;              // "основной", "перемычка", "байпасс", "дренаж"
    QComboBox *TipMaterCB;          // "Тип (материал)"
    QComboBox *DiamCBox;            // "Диаметр, мм "
    QLabel *TipDiamsLab, *DiamDopParamLab;
    QMenu *DiamKindMenu;            // "Внутренний", "Условный", "Наружный"
    QLineEdit *DBEdit4;             // "Длина, м"
    QLineEdit *DBEdit6;             // "Шерох., мм"
    QLineEdit *DBEdit8;             // "СКМС"
    QLineEdit *DBEdit23;            // "Доля потерь"
    TMaterDiamLists *Lists;
    bool NeedReverse = false;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    void SavedOwn() override;
    void UpdateElement() override;

private:
    std::unique_ptr<TGostPodChoice> Pod;
};
