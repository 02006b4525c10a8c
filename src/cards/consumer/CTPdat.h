#pragma once
// "Паспорт: ЦТП": the central heating substation's card. Its installed systems on the page
// "Параметры" (the consumer's scheme with the substation's options), the load summary, the
// network types it feeds, the building of its address ("Строение"), its wall material,
// dimensions, electric inputs and pumps ("Доп. свед."), its SARZ devices ("САРЗ", each row
// written at once), documents and user parameters; whether its internal scheme counts in the
// calculation; the printout with the fed networks and a band per installed system.
#include "cards/common/ElemCardForm.h"
#include "platform/ClientDataSet.h"
#include <QVector>
#include <memory>

class QGroupBox;
class TBuildingPages;
class TFedNetworksGroup;
class TLoadsSummary;
class TServerArg;
class TReportShablon;
class TSchemInCalcSwitch;
class TSystemsScheme;
class TTreeGrid;

// One row of the SARZ list.
struct TSARZNode
{
    int Id = 0;
    int IdSARZ = 0;
    QString Cap;
    int Count = 0;
    int Place = 0;   // 0 "Вход", else "Выход"
    QString Prim;
};

class TCTPForm : public TElemCardForm
{
public:
    explicit TCTPForm(QWidget *Owner);
    ~TCTPForm() override;
    // Sends ahead what the card reads first at opening the element of those ids.
    static void SendReadsAhead(const TCardIds &Ids);

    // The loads summary in the user's unit ("0" four times when its read fails).
    void UpdateLoads();
    int OtopSystem() const;
    int GVSSystem() const;
    // The materials of the book with "Не указано" first; Wanted not found (0 too): no choice.
    // Before "Доп. свед." is made, its rows are kept for the page.
    void FillMaterList(int Wanted);
    // The materials book, then the list refilled with the chosen material chosen again by id.
    void SpeedButton7Click();
    void ElemSchemBtnClick();
    // The SARZ rows from the server (SARZ mode 11); no row focused afterwards.
    void FillSARZList();
    // FillSARZList's call, to be sent ahead.
    TAheadRead SARZListRead() const;
    // The dialog for a new row (result 6 adds it, mode 30), for the focused row (mode 20) and
    // the deletion of the focused row after "Да" (mode 40); each refills the list. Nothing
    // without a focused row.
    void AddSARZBtnClick();
    void EditSARZBtnClick();
    void DelSARZBtnClick();
    // The printout as the preview would show it; none (told) when the networks cannot be read.
    std::unique_ptr<TReportShablon> Report();
    void PrintBtnClick() override;

    TSystemsScheme *Scheme;
    QLineEdit *DBEdit3;            // geodesy
    QCheckBox *NullGeoCB;
    TLoadsSummary *Summary;
    QGroupBox *SumNagrsGB;
    QLineEdit *OtopNagrEdit, *GVSNagrEdit, *VentNagrEdit, *SumNagrEdit;
    TFedNetworksGroup *Networks;
    QWidget *DopInfoTS, *SarzTS;
    QToolButton *ElemSchemBtn;
    // The page "Доп. свед.", made at its first showing (MakePage); its switch is made with the card.
    QComboBox *MaterCBox = nullptr, *PNasosCBox = nullptr, *NasosCBox = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QLineEdit *DBEdit2 = nullptr, *DBEdit4 = nullptr, *DBEdit7 = nullptr, *DBEdit8 = nullptr, *DBEdit9 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    std::unique_ptr<TSchemInCalcSwitch> SchemInRaschet;
    QCheckBox *SchemInRaschetCB;
    // The SARZ page's list and buttons, made at its first showing (MakePage).
    TTreeGrid *SarzVST = nullptr;
    QPushButton *AddSARZBtn = nullptr, *EditSARZBtn = nullptr, *DelSARZBtn = nullptr;
    QVector<TSARZNode> SarzRows;
    // The building pages, made when they were not.
    TBuildingPages *Pages() const;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void OpeningReadsAhead(QVector<TAheadRead> &Reads) override;
    bool AddressReadsAhead(QVector<TAheadRead> &Reads, int IdAddress) override;
    void ShownReadsAhead(QVector<TAheadRead> &Reads) override;
    bool CheckOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void SaveOwn() override;
    bool SaveLinked() override;
    void ApplyAccessOwn() override;
    void AddressChanged() override;
    QString ApplyTextOf(TCardData Data) const override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void MakeDopInfoPage();
    void ApplyDopInfoAccess();
    void MakeSarzPage();
    // The focused row's node; none.
    const TSARZNode *FocusedSarz() const;
    // Runs one SARZ call and refills the list; a refusal is told and the list shows what is stored.
    void SarzCall(const QVector<TServerArg> &Args);
    // The texts of the printout's bands of the installed systems, each read from its row; the
    // names of those bands in the order of the printout.
    QStringList FillSystemBands(QMap<QString, QString> &Texts);

    TBuildingPages *fPages;
    QVariant LoadedMater;
    int DopAcc = 0;
    bool fAccessApplied = false;
    // What the load read for "Доп. свед." while the page was not made: the card row and the
    // materials with the one to choose.
    TClientDataSet fKeptInfo, fKeptMater;
    int fKeptMaterWanted = 0;
};

// Registers the substation's card under "TCTPForm" and as the substation kind's card.
void InstallCTPCard();
