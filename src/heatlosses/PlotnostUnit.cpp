/*
 * Fetches water densities from the server and interpolates them by temperature. Load reads the
 * rows through the shared DM->cdsSpisok data set and hands them to SetRecords, which sorts them.
 * GetByTemp relies on that ascending order.
 */
#include "PlotnostUnit.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <algorithm>
#include <cmath>

void TPlotnost_DB_Table::Load()
{
    // Cleared before the server call, so after a failed load the table is empty and GetByTemp
    // returns 0.
    records.clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("PlotnostVoda"), {0, 0, 0, 1});
    ds.Open();
    QVector<TPlotnost_DB_Rec> rows;
    rows.reserve(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName("Temper").AsFloat(), ds.FieldByName("Plotnost").AsFloat()});
    ds.Close();
    SetRecords(std::move(rows));
}

void TPlotnost_DB_Table::SetRecords(QVector<TPlotnost_DB_Rec> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const TPlotnost_DB_Rec &a, const TPlotnost_DB_Rec &b) { return a.Temper < b.Temper; });
    records = std::move(rows);
}

double TPlotnost_DB_Table::GetByTemp(double T) const
{
    if (records.isEmpty() || !std::isfinite(T))
        return 0;
    const TPlotnost_DB_Rec *lo = &records.front(), *hi = lo;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TPlotnost_DB_Rec &r = records[i];
        if (std::fabs(r.Temper - T) < 0.01) {
            lo = hi = &r;
            break;
        }
        if (i == 0 && T < r.Temper)
            break;  // below the table: its first row
        if (i + 1 == records.size()) {
            lo = hi = &r;
            break;
        }
        if (r.Temper < T && T < records[i + 1].Temper) {
            lo = &r;
            hi = &records[i + 1];
            break;
        }
    }
    if (lo->Plotnost == 0 || hi->Plotnost == 0)
        return 0;
    if (lo == hi || lo->Plotnost == hi->Plotnost)
        return lo->Plotnost;
    // The strict bounds of the search keep the divisor above 0. Rows 10: 999 and 20: 997 give 999
    // + 0.5 * (-2) = 998 at T = 15.
    return lo->Plotnost + (T - lo->Temper) / (hi->Temper - lo->Temper) * (hi->Plotnost - lo->Plotnost);
}
