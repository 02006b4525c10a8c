#pragma once
// The heat source's data card: its own data on the pages "Параметры", "Оборудование" and
// "Доп. информация", the network types it feeds (TFedNetworksGroup) and whether its internal
// scheme takes part in the calculation.
#include "cards/common/ElemCardForm.h"
#include <QVector>
#include <memory>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class TFedNetworksGroup;
class TSchemInCalcSwitch;
class TReportShablon;
class TTreeGrid;

class TIstKotelDatForm : public TElemCardForm
{
public:
    explicit TIstKotelDatForm(QWidget *Owner);

    // The selected fed network's heat-supply-scheme figures and supply radii.
    void SchemTSParamsBtnClick();
    // The printout: the card's texts, the fed networks ("Нет" for unused values) and the user's
    // parameters; none when the networks cannot be read (told).
    std::unique_ptr<TReportShablon> Report();
    void PrintBtnClick() override;
    // The selected fed network's pump group.
    void NasosGroupBtnClick();
    // The element's internal scheme (when the element is loaded).
    void ElemSchemBtnClick();
    // The source's own-needs norms (MainHooks.ShowIstokNURs; the button is hidden while empty).
    void NURBtnClick();
    void PrinBtnClick();
    void OtvetBtnClick();
    // The owner and chief lists with "Не указано" first; Wanted not found (0 too): no choice.
    void FillPrinList(int Wanted);
    void FillOtvetList(int Wanted);
    // The equipment of a kind (index into IstOborKinds()): the grid refilled from the server;
    // "Новый" and "Редактировать" (a focused row) open the kind's dialog and refill after OK;
    // "Удалить" (a focused row) asks first. The page "Оборудование" refills all five when shown.
    void FillOborud(int Kind);
    void OborudTSShow();
    void NewOborClick(int Kind);
    void EditOborClick(int Kind);
    void DelOborClick(int Kind);

    QLineEdit *DBEdit1, *DBEdit29, *DBEdit30, *DBEdit2, *DBEdit15, *DBEdit16, *DBEdit17, *DBEdit18, *DBEdit13, *DBEdit11;
    QLineEdit *DBEdit28, *DBEdit19, *DBEdit24, *DBEdit25, *DBEdit26, *DBEdit27;
    // The network types it feeds (the group's list and buttons, named here as well).
    TFedNetworksGroup *Networks;
    QGroupBox *NetworksGB;
    QListWidget *NetworksCheckLB;
    QPushButton *EditNetworkBtn, *NasosGroupBtn, *TempGrafBtn, *SchemTSParamsBtn;
    QWidget *OborudTS;
    TSchemInCalcSwitch *SchemInRaschet;
    QCheckBox *SchemInRaschetCB;   // the switch's box
    QTabWidget *OborudPC;
    QVector<TTreeGrid *> OborGrids;      // by kind
    QVector<QWidget *> OborPanels;       // the buttons under each grid
    QToolButton *ElemSchemBtn, *NURBtn;
    QLineEdit *DBEdit39, *DBEdit40, *DBEdit41, *DBEdit42, *DBEdit43, *DBEdit44;
    QWidget *DopInfoTS;
    QLineEdit *DBEdit33, *DBEdit34, *DBEdit31, *DBEdit32, *DBEdit20, *DBEdit21, *DBEdit23, *DBEdit10;
    QComboBox *DeaerCBox, *OtvetCBox, *PrinCBox;
    QToolButton *OtvetBtn, *PrinBtn;
    QPlainTextEdit *DBMemo1, *DBMemo2, *DBMemo3;

protected:
    void LoadOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void SaveOwn() override;
    bool SaveLinked() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;

private:
    // The fed networks' printed rows (IstokNetworkParams 5).
    QList<QStringList> PrintNetworks();
    // The kind's dialog for the row Id (0: a new one); the grids refilled after its OK.
    void OpenOborDialog(int Kind, int Id);
    QVariant LoadedPrin, LoadedOtvet;
};
