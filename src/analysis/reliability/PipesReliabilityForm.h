#pragma once
// "Надежность - Трубопроводы": the failure rates, restoration times and state probabilities of
// both lines of every pipe of the chosen sources.
#include "analysis/reliability/ReliabilityResultBase.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QCheckBox;

// One row: a source heading or a pipe's supply (aType 0) or return (1) line.
struct TPipeNode
{
    int Id = 0;
    bool isIstok = false;
    QString NCap, KCap;
    unsigned char aType = 0;
    double Dlina = 0, Diam = 0;
    int WorkYears = 0;
    double IntOtkaz = 0, PotokOtkaz = 0, ZTime = 0, IntVost = 0, VerSost = 0;
};

// The restoration rate, 1/h: 1 / ZTime for a line that fails at all; 0 when it never fails or
// its restoration time is 0.
double PipeIntVost(double PotokOtkaz, double ZTime);

class TPipesReliabilityForm : public TReliabilityResultBase
{
    Q_OBJECT
public:
    explicit TPipesReliabilityForm(QWidget *Owner);
    ~TPipesReliabilityForm() override;

    // The text of a cell as the grid shows it.
    static QString CellText(const TPipeNode &N, int Column);
    static QStringList ColumnCaptions();

    QCheckBox *OnlyPodCB;

protected:
    int AddRows(TClientDataSet &Ds, TTreeNode *Parent) override;
    TTreeNode *AddSourceRow(int Id, const QString &Caption) override;
    void ClearRows() override;
    bool FocusedElement(int &Id, int &ObjType) const override;

private:
    const TPipeNode *RowOf(TTreeNode *Node) const;
    std::vector<std::unique_ptr<TPipeNode>> fRows;
};
