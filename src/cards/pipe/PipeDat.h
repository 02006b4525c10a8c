#pragma once
// "Паспорт: Трубопровод": the data card of a heating pipe section, its two lines with their
// materials, diameters, lengths and local resistances, its owner and dates, the heat-loss page
// with the laying and the insulation, the accidents list and the local-resistance calculator.
#include "cards/common/ElemCardForm.h"
#include <QString>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QStackedWidget;
class TEdgeCardNodes;
class TMaterDiamLists;
class TReportShablon;

// The laying values as loaded (field texts).
struct TProklData
{
    int ProklIndex = 0;
    QString Veter, Glubina, Visota, Rasstoyanie, Shirina;
};

// An insulation type of the lists.
struct TIsolType
{
    int Id = 0;
    double Koef = 0;
    int K325 = 0;
};

class TPipeDatForm : public TElemCardForm
{
public:
    explicit TPipeDatForm(QWidget *Owner);

    // The heat-loss request's JSON text, members in their order, numbers with a point.
    static QString LossRequestJson(int PipeId);
    // The message of a heat-loss calculation's result code; empty for a code with none.
    static QString LossCodeText(int Code);

    void IsPodCBClick();
    void IsObrCBClick();
    void RecalcDlinaItemClick();
    void DamBtnClick();
    // The street picked from the address book in street mode.
    void StreetBtnClick();
    void ProkladkaCBChange();
    void RaschetTPBtnClick();
    void EditIsolPBtnClick();
    // The calculator of a line (0 supply, 1 return), as a double click on its resistance edit.
    void OpenSKMSCalc(int Line);
    void FillIsolTypes(int IdP, int IdO);
    void PrintBtnClick() override;
    // The printout "Паспортные данные трубопровода" with the card's texts.
    std::unique_ptr<TReportShablon> Report();

    TEdgeCardNodes *Nodes;
    TMaterDiamLists *MaterDiams;
    QCheckBox *IsPodCB, *IsObrCB, *TransitCB, *FormulaCBox;
    QWidget *PodPanel, *ObrPanel, *TeploPoteriTS;
    QComboBox *TipMaterPCB, *TipMaterOCB, *DiamPCBox, *DiamOCBox;
    QLabel *TipDiamsLab, *DiamDopParamLab;
    QMenu *DiamPopMenu, *DlinaMenu;
    QLineEdit *DlinaPDBEdit, *DlinaODBEdit, *SherPEdit, *SherOEdit, *DBEdit8, *DBEdit9, *DBEdit23, *DBEdit24, *DBEdit13;
    QComboBox *RasCBox, *DrenCBox, *PrinCBox, *OtvetCBox, *UchTypeCBox;
    QLineEdit *StreetsCBox, *DBEdit16, *DBEdit17;
    QPlainTextEdit *DBMemo1;
    QComboBox *P_IsolTypeCBox, *O_IsolTypeCBox, *ProkladkaCB;
    QToolButton *EditIsolPBtn, *StreetBtn;
    QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit15, *DBEdit5, *DBEdit20, *DBEdit12, *DBEdit18;
    QLineEdit *PodTempEdit, *ObrTempEdit;
    QLineEdit *PoteriPK, *PoteriOK, *PoteriK, *PoteriPW, *PoteriOW, *PoteriW;
    QLineEdit *NormPoteriPEdit, *NormPoteriOEdit, *NormPoteriKP, *NormPoteriKO, *NormEdit, *NormKEdit;
    QPushButton *RaschetTPBtn, *DamBtn;
    QStackedWidget *ProkladkaPC;
    QLineEdit *VisotaEdit, *KGlubinaEdit, *ShirinaEdit, *GlubinaEdit, *RastEdit, *TempTonEdit, *TempPomEdit;
    QString SKMS[2];

protected:
    void LoadOwn() override;
    bool CheckOwn() override;
    bool WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit) override;
    void SaveOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowProklData();
    void ShowTeploPoteri();
    // The six calculated and six normative edits from the losses, Mcal/h.
    void ShowLosses(double QP, double QO, double NP, double NO);
    // The laying edits of a type with their fields.
    QVector<std::pair<QLineEdit *, const char *>> ProklEdits(int Index) const;
    void FillList(QComboBox *Box, const QString &Method, const QVariantList &Args, const char *CapField, const QVariant &Selected);

    TProklData ProklData;
    QString LoadedSKMS[2];
    int LoadedMater[2] = {0, 0};
    int LoadedDiam[2] = {-1, -1};
    QVariant LoadedIsol[2];
    int LoadedIsolIndex[2] = {-1, -1};
    QVariant LoadedPrin, LoadedOtvet;
    int DiamP_old = 0, DiamO_old = 0;
    double DlinaP_old = 0, DlinaO_old = 0;
    bool DlinaZero = false, DiamZero = false;
    // What the save step stored, for the steps after it.
    bool NeedProkladka = false;
};

// Registers the pipe card as the heating pipe kind's card ("TPipeDatForm").
void InstallPipeCard();
