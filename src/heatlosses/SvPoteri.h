#pragma once
// The window "Сводная таблица по тепловым потерям на трубопроводах": the stored heat-loss results
// of every pipe section of one or more heat sources (the server's UchProkladka rows), filtered by
// laying, ownership, zero losses and the schematic's selection, multiplied by the hours factor,
// grouped as source, network type and section with their totals and the overall "Итого", shown
// in the chosen heat unit, sorted by any column, exported to a workbook and printed. One such
// window at a time, opened by the main window's "Трубопроводы" and after a loss request.
#include "heatlosses/TPSvBackend.h"
#include "shell/MainHooks.h"
#include <QDate>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;
class TWorkbook;

class TSvPoteriForm : public QWidget
{
    Q_OBJECT
public:
    enum TNodeType : quint8 { ntIst, ntNet, ntPipe };
    // The 18 summed values, in the order of the source and network totals.
    enum TSum { sDlina, sVolP, sVolO, sNormPotP, sNormPotO, sPWKoef, sOWKoef, sSumWKOef, sPRas, sORas, sSumPot, sUtechP, sUtechO, sPotUtechP,
                sPotUtechO, sSysVol, sSysUtech, sSysPotUtech, kSumCount };
    using TSums = std::array<double, kSumCount>;

    // A row of the grid: a source (or the overall "Итого"), a network type or a pipe section.
    struct TPoteriNode
    {
        int Id = 0;
        quint8 ProcType = 0;
        TNodeType NodeType = ntIst;
        QString CapN, CapK;
        QDate DateVvod;
        QString kPrin;
        int kPrinId = -1;
        double kDiamP = 0, kDiamO = 0, kKoefP = 0, kKoefO = 0;
        TSums k{};  // kDlina ... kSysPotUtech

        void Init();
    };
    // A network type of a source, or of the list walked (only Id, Base and Cap there).
    struct TNetworkRec
    {
        int Id = 0;
        QString Cap;
        int Base = 0, IdTipSetei = 0, BaseNazn = 0, KolChasov = 0, Tip = 0;
        TSums T{};
    };
    struct TIst
    {
        int Id = 0;
        QString Cap;
        QVector<TNetworkRec> Networks;
        TSums T{};

        void Init();
    };

    // The backend stays the caller's; none: the program's.
    explicit TSvPoteriForm(QWidget *Owner, TTPSvBackend *Backend = nullptr);
    ~TSvPoteriForm() override;

    TTreeGrid *PotUchVST;
    QPushButton *RefreshBtn, *ShowBtn, *ExcelBtn, *PrintBtn;
    QToolButton *ShowSelBtn;
    QRadioButton *IstActiveRB, *IstDependsRB, *IstSelectRB;  // IstoksRG "Источники"
    QCheckBox *KanalCBox, *VozdCBox, *ZemlyaCBox, *PomCBox, *PodCBox;
    QCheckBox *NullsCBox, *KolChasovCB;
    QLineEdit *KolChasovEdit;
    QComboBox *PrinCB;
    QListWidget *PrinsListBox;
    QPushButton *AddPrinBtn, *DelPrinBtn;
    QMenu *PopupMenu;

    int KoefHour = 1;
    QString Izmerenie, UtechIzm;  // the unit labels of the heat groups and of the leak group
    bool UsedChasi = false;
    QString DiamHeader;
    QVector<TIst> SvIsts;
    QVector<TNetworkRec> SvNetworkTypes;

    void LoadNetworkTypes();
    // The ownership combo from the organisations, the first selected.
    void FillPrins();
    // Rebuilds the rows by the filters; on an error the grid keeps what was built and the error
    // goes on to the caller.
    void RefreshGrid();
    void AddPrinBtnClick();
    void DelPrinBtnClick();
    void ShowBtnClick();
    void ExcelBtnClick();
    // The banded report (SvPoteriReport) in the print preview; with no rows a message.
    void PrintBtnClick();
    // A header click: the sort direction flips and the whole tree is sorted by that column.
    void SortByColumn(int Column);
    // The export: A1 the source choice, A2 the hours, row 3 the headers, a row per grid row.
    void FillWorkbook(TWorkbook &Book) const;
    QStringList ExportHeaders() const;

    QString CellText(TTreeNode *Node, int Column) const;
    // The value a numeric column shows before the unit's factor (the sum for composite columns).
    static double CellValue(const TPoteriNode &d, int Column);
    const TPoteriNode *NodeData(TTreeNode *Node) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TTPSvBackend> fOwnBackend;
    TTPSvBackend *fBackend;
    std::vector<std::unique_ptr<TPoteriNode>> fNodes;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;

    TPoteriNode *NewNode(int Id, TNodeType Type, const QString &CapN);
    void SetHeaders();
    QString A1Text() const;
};

// Registers the window's maker for the table command "Трубопроводы".
void InstallSvPoteri();
