#pragma once
// The window "Сводная таблица по тепловым потерям на участках": the normative heat losses of a
// heat-loss calculation broken down to every pipe section, loss kind and period, with totals per
// layer, source and overall. It reads the calculator of the heat-loss window that opened it,
// asks the server for the sections' hourly losses and computes the period values itself.
#include "heatlosses/TPSvRaschet.h"
#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;
struct TCaptionParams;

class TSvPeriodsPoteriForm : public QDialog
{
    Q_OBJECT
public:
    // A row of the tree: 0 source or the closing total, 3 layer, 1 pipe section, 2 section,
    // filling or testing losses, 4 losses with the normative leak.
    struct TItemNode
    {
        int Id = 0;
        quint8 nType = 0;
        QString CapN, CapK, Diam;
        double DiamP = 0, DiamO = 0, DlinaP = 0, DlinaO = 0;
        double Dlina = 0;  // -1 on loss rows
        QString TipPoter, TipProkladki;
        double SysObem = 0;
        QVector<double> Values;  // Mcal per calculator period, the annual column last

        // The water volume of a pipe row, m3.
        double GetObem() const;
    };

    explicit TSvPeriodsPoteriForm(QWidget *parent);
    ~TSvPeriodsPoteriForm() override;

    TTPSvCalculator *TPCalculator = nullptr;  // the opener's
    QVector<int> PotArId;

    TTreeGrid *PoteriVST;
    QCheckBox *KanalCBox, *VozdCBox, *ZemlyaCBox, *PodCBox, *PomCBox;
    QCheckBox *NullsCBox, *RashCB, *WithUtechCB;
    QToolButton *ShowSelBtn;
    QPushButton *RefreshBtn, *ShowBtn, *ExcelBtn;

    // Adds one column per calculator period and fills the tree; once, after creation.
    void Prepare();
    // Rebuilds every row; errors go to the application's error handler, the rows built so far stay.
    void RefreshTable();
    void ShowBtnClick();
    void ExcelBtnClick();
    QString CellText(TTreeNode *Node, int Column) const;

private:
    std::vector<std::unique_ptr<TItemNode>> fItems;

    void BuildRows(const QString &unit, double esel, double &totalLength);
    // The parameter object of a pass (1 annual, 2 heating season) of a layer.
    QString PassParams(const TTPNetworkParams &net, int pass) const;
    // One pass over the sections of a layer (rows, as the pass left them): 1 those in use all year, 2 the
    // heating-season ones.
    void AddPass(int pass, const QVector<TTPSvUchRow> &rows, const TTPIstItemRec &ist, const TTPNetworkParams &net, TTreeNode *layerNode, const QString &unit, double esel,
                 const TCaptionParams &captions, QVector<double> &layerTotals, double &totalLength);
    TItemNode *NewItem(int Id, quint8 nType, const QString &CapN);
    // The consumers' summed flow of the selection mode; false when the refresh stops.
    bool SelectionFlow(double &esel);
};
