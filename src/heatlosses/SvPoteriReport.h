#pragma once
// The printed report of the heat-loss summary table: A4 landscape, the title with the hours and
// the unit, the column captions on every page, a line per source (and "Итого"), per network type
// and per pipe section as three nested bands fed from the grid, "ИТОГО:" with the overall totals
// of the "Итого" row, and the program and page number at the foot.
#include <memory>

class TReportShablon;
class TSvPoteriForm;

// The filled report; its sources read the form's grid, so it lives no longer than the form.
std::unique_ptr<TReportShablon> SvPoteriReport(const TSvPoteriForm &Form);
