#pragma once
// Pipe materials and their diameter rows ("Диаметры труб"): the materials above, the diameter
// rows of the focused material below (their grid's Tag: that material, 0 none). One MDI window.
// Editing buttons only at full access of "Spravochnik_Diams"; refresh and sorting always.
#include <QDialog>

class QGroupBox;
class QPushButton;
class TTreeGrid;
class TTreeNode;

class TDiamSpravForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDiamSpravForm(QWidget *Owner);

    TTreeGrid *MaterialsVST;
    QPushButton *AddTypeBtn, *EditTypeBtn, *DeleteTypeBtn, *RefreshTypesBtn;
    QGroupBox *ParamsGBox; // "Параметры трубопроводов"
    TTreeGrid *ValuesVST;
    QPushButton *AddParamBtn, *EditParamBtn, *DeleteParamBtn, *ParamsRefreshSB;
    bool Acc = false; // full access
    int ValuesTag = 0; // the material whose rows ValuesVST shows; 0 none

    void FormShow();
    void FillMaterials();
    void FillValues();
    void MaterialsFocusChanged(TTreeNode *Node);
    void ValuesFocusChanged(TTreeNode *Node);
    void AddTypeBtnClick();
    void EditTypeBtnClick();
    void DeleteTypeBtnClick();
    void AddParamBtnClick();
    void EditParamBtnClick();
    void DeleteParamBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};

