#pragma once
// "Схема теплоснабжения": per source the total material characteristic and load of its network,
// the average and largest actual radius, the specific length, the theoretical and actual load
// moments and the configuration coefficient.
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QPushButton;
class TTreeGrid;
class TTreeNode;
struct TIstoksChoice;

class TSchemaTeplosnabForm : public QWidget
{
public:
    struct TItogNode
    {
        int Id = 0;
        QString Cap;
        double SumMH = 0;   // m2
        double SumNagr = 0; // Gcal
        double UdSumMH = 0;
        double Radius = 0;  // km
        double FRadius = 0; // km
        double TMoment = 0;
        double FMoment = 0;
        double L = 0;       // km
        double UdL = 0;
        double Koef = 0;
    };
    // One load row of a source: its distance from the source, km, its load and its actual radius.
    struct TLoadRow
    {
        double D = 0, Nagr = 0, Rf = 0;
    };

    explicit TSchemaTeplosnabForm(QWidget *Owner);
    ~TSchemaTeplosnabForm() override;
    TSchemaTeplosnabForm(const TSchemaTeplosnabForm &) = delete;
    TSchemaTeplosnabForm &operator=(const TSchemaTeplosnabForm &) = delete;

    // The figures of a source from the server's totals (SumMH, SumNagr, FRadius), its network
    // length, m, and its load rows; every quotient with a zero divisor is 0.
    static void FillFigures(TItogNode &Node, double LengthM, const QVector<TLoadRow> &Loads);

    // "Обновить": the sources of "Источники"; a source whose figures fail is left out.
    void RefreshBtnClick();
    // "Показать на схеме текущий элемент": the source as a boiler house, else as a substation.
    void ShowBtnClick();
    void ExcelBtnClick();

    static TItogNode *Row(const TTreeNode *Node);
    QString CellText(TTreeNode *Node, int Column) const;

    TTreeGrid *IstokVST;
    QPushButton *RefreshBtn, *ShowBtn, *ExcelBtn;
    std::unique_ptr<TIstoksChoice> Istoks;
    // The distance in metres between two points measured in the displayed coordinate system
    // (plane when there is none).
    static double Distance(double X1, double Y1, double X2, double Y2);

private:
    void BuildControls();
    void LoadRows();

    std::vector<std::unique_ptr<TItogNode>> fRows;
};
