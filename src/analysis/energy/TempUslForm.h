#pragma once
// The dialog "Температурный режим текущего условия" and the drawing of a condition's temperature
// regime that the comparison window shares.
#include "analysis/energy/EnergyUsl.h"
#include <QDialog>

class QChart;
class QChartView;

// A chart with the three line series of the regime in their order (supply at the source,
// entering the heating systems, return), a value axis on the left and a category axis below.
QChartView *NewUslTempChart(QWidget *Parent);
// Draws the regime of condition Node (EnergyCond mode 2 into cdsSpisok, left open) into the
// chart: a message and nothing drawn when the condition has no design outdoor temperature or it
// rounds to 0.
void DrawUslTempGraph(PUslNode Node, QChart *Chart);

class TTempUslForm : public QDialog
{
public:
    explicit TTempUslForm(QWidget *Parent = nullptr);

    QChartView *GChart;
    PUslNode actUsl = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
};
