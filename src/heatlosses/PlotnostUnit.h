#pragma once
// The water density table of the heat-loss calculator: density by temperature from the server's
// reference book of water densities.
#include <QVector>

struct TPlotnost_DB_Rec
{
    double Temper = 0;    // water temperature, C
    double Plotnost = 0;  // density, kg/m3
};

class TPlotnost_DB_Table
{
public:
    QVector<TPlotnost_DB_Rec> records;  // ascending by temperature

    // Replaces the rows by the server's (PlotnostVoda mode 1); raises the server's error.
    void Load();
    // Replaces the rows, sorted by temperature.
    void SetRecords(QVector<TPlotnost_DB_Rec> rows);
    // Density at T: a row within 0.01, else linear between the rows around T, else the nearest
    // end row. 0 for an empty table or when a density used is 0 (no density available).
    double GetByTemp(double T) const;
};
