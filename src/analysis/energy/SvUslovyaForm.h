#pragma once
// The window "Сводная таблица по условиям": the energy-efficiency conditions of the active
// network (EnergyCond mode 3 with the area and user filters), the parameters of the focused one,
// new, edit, delete, print, its temperature regime and load charts, and the choice of two
// conditions for the comparison. The main window's "Энергоэффективность" (acUslovya) opens it.
#include "analysis/energy/EnergyUsl.h"
#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TReportShablon;
class TTreeGrid;
class TTreeNode;

class TSvUslovyaForm : public QDialog
{
public:
    explicit TSvUslovyaForm(QWidget *Parent = nullptr);
    ~TSvUslovyaForm() override;
    TSvUslovyaForm(const TSvUslovyaForm &) = delete;
    TSvUslovyaForm &operator=(const TSvUslovyaForm &) = delete;

    TTreeGrid *UslVST;
    QToolButton *RefreshSB, *NewSB, *EditSB, *DelSB;
    QPushButton *PrintBtn;
    QGroupBox *AreaRG, *UserRG;
    QButtonGroup *AreaButtons, *UserButtons;
    QToolButton *FirstUslSB, *SecondUslSB, *CompareUslBtn;
    QLineEdit *KPDIstEd, *KPDNasEd, *KolHoursEd, *TopPriceEd, *EnergyPriceEd;
    QToolButton *TempRezhimBtn, *FactGraphBtn, *PlanGraphBtn;
    QLineEdit *RasTempPEd, *RasTempOEd, *FaktTempEd, *RabPerepEd, *UstRashEd;
    QLabel *TFactLab1;
    // Per load kind (UslLoadKinds order): fact, plan and coefficient fields.
    std::array<QLineEdit *, kUslKinds> FactEd{}, PlanEd{}, KoefEd{};
    QLineEdit *SummFEd, *SummPEd, *SummKoef;
    // The comparison slots 1 and 2 (index 0 unused); none after a reload.
    std::array<PUslNode, 3> actNodes{};

    // Reloads the list with the filters of the radio groups.
    void LoadUslList();
    // The template of the focused condition's printout filled from the window's texts.
    std::unique_ptr<TReportShablon> UslReport();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void UslVSTFocusChanged(TTreeNode *Node);
    void ShowUsl(const TUslNode &N);
    void ClearParams();
    void SetButtons(bool HasRows);
    void NewSBClick();
    void EditSBClick();
    void DelSBClick();
    void PrintBtnClick();
    void FirstUslSBClick(int Tag);
    void CompareUslBtnClick();
    void TempRezhimBtnClick();
    void GraphBtnClick(int GrafikType);
    // Opens condition Id in cdsSpisok for the condition dialog and saves what it changed.
    void EditUsl(int Id, int Access, const QString &Prim, const QString &Cap);
    std::vector<std::unique_ptr<TUslNode>> fNodes;
};

// The open conditions window, while it is shown.
extern TSvUslovyaForm *SvUslovyaForm;

// Fills MainHooks.Actions["acUslovya"].
void InstallEnergyUslovya();
