#pragma once
// A generated page of a report: copies of the template's bands placed from the top margin down,
// each pointing at the data row it stands for; and the evaluation of report texts.
#include "print/report/VLReportBand.h"
#include <memory>
#include <vector>

class TReportShablon;
struct TSchemViewParams;

class TReportPage
{
public:
    TReportPage(TReportShablon *_ReportShablon, int _Number) : rs(_ReportShablon), fNumber(_Number) {}
    int number() const { return fNumber; }
    // Appends a copy of the band; the copy.
    TReportBand *AddBand(const TReportBand *Band);
    // Every text of the page evaluated.
    void UpdateForPrint();
    // The sheet, the client area with its frame and the bands.
    void Draw(const TSchemViewParams &_ViewParams);
    // The same without the sheet (printers).
    void Print(const TSchemViewParams &_ViewParams);

    TReportShablon *rs;
    std::vector<std::unique_ptr<TReportBand>> bands;

private:
    int fNumber;
};

// A report text with its system values ([$name]), data values ([#source.field]) and formulas
// (<...>) replaced for a band copy of a page. A value fetched from the data stays text: only
// formulas written in the template are calculated.
QString EvaluateReportText(const QString &Text, const TReportShablon *Shablon, const TReportPage *Page, const TReportBand *Band);
