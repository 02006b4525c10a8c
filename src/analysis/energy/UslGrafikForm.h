#pragma once
// The loads chart "График": nine bar series, one bar each, from the load texts of the conditions
// window (GrafikType 1 fact, 4 plan) or of the comparison window (2 plan of condition 1, 3 of
// condition 2).
#include <QDialog>

class QChartView;

class TUslGrafikForm : public QDialog
{
public:
    explicit TUslGrafikForm(QWidget *Parent = nullptr);

    QChartView *Chart;
    quint8 GrafikType = 1;

    // Fills the series from the window GrafikType names; nothing without that window.
    void FillGrafik();

protected:
    void showEvent(QShowEvent *Event) override;
};
