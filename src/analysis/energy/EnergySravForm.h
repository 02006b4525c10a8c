#pragma once
// The window "Сравнительный анализ": two energy-efficiency conditions side by side (head, flow
// and use of supplied heat charts, loads, their temperature regimes) and what the change from
// condition 1 to condition 2 saves, in kind and in money.
#include "analysis/energy/EnergyUsl.h"
#include <QDialog>
#include <array>
#include <memory>

class QChartView;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TReportShablon;

class TEnergySravForm : public QDialog
{
public:
    explicit TEnergySravForm(QWidget *Parent = nullptr);
    ~TEnergySravForm() override;
    TEnergySravForm(const TEnergySravForm &) = delete;
    TEnergySravForm &operator=(const TEnergySravForm &) = delete;

    PUslNode firstNode = nullptr;
    PUslNode secondNode = nullptr;

    QChartView *PerepadChart, *Chart1, *Chart21;
    QTabWidget *PageControl;
    QChartView *GChart1, *GChart2;
    // "Разница": per row (UslLoadKinds index, 10 the total) the two actual loads and the difference.
    std::array<QLineEdit *, kUslKinds + 1> U1Ed{}, U2Ed{}, DEd{};
    // "Условия 1" and "Условия 2": per row the actual, planned load and their ratio.
    std::array<std::array<QLineEdit *, kUslKinds + 1>, 2> FactEd{}, PlanEd{}, RatioEd{};
    // The five parameters of each condition: efficiency, pump efficiency, hours, heat and
    // electricity prices.
    std::array<std::array<QLineEdit *, 5>, 2> ParamEd{};
    QToolButton *ShowGraph1Btn, *ShowGraph2Btn;
    QLineEdit *dQt, *TopEdit, *EnerE, *TopD, *EnerD, *SumEdit;
    QPushButton *SpeedButton5, *RefreshSB;
    // The working fields of the last computation.
    TUslSrav Srav;

    // Reads both conditions and computes; a condition without its parameters keeps the window.
    void CalcSrav();
    // The comparison's printout filled from the window.
    std::unique_ptr<TReportShablon> SravReport();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // The condition's row (EnergyCond mode 2) as the computation's input.
    TUslSravInput ReadInput(const TUslNode &N);
};

// The open comparison window, while it is shown.
extern TEnergySravForm *EnergySravForm;
