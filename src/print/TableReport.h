#pragma once
// A table of texts as a report: A4 landscape (or portrait), the title with the printing date, a header of the
// columns' captions on every page, one framed line per row and the program and page number at
// the foot.
#include "shell/MainHooks.h"

class TReportShablon;

// Lays the table out in the template (which it clears first), on a landscape or portrait page.
// Subtitle: a line under the title; none when empty.
void BuildTableReport(TReportShablon &rs, const TMainHooks::TTableReport &Table, bool Portrait = false, const QString &Subtitle = QString());
// Builds the report and shows it in the print preview.
void PreviewTableReport(const TMainHooks::TTableReport &Table);
void PreviewOrientedTableReport(const TMainHooks::TTableReport &Table, bool Portrait);
// A landscape table with a line under its title.
void PreviewSubtitledTableReport(const TMainHooks::TTableReport &Table, const QString &Subtitle);
