#pragma once
// The text pdftotext reads from a report's PDF export; none without the tool.
#include "ExternalTool.h"
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include <optional>

inline std::optional<QString> ReportPdfText(TReportShablon &Rs, const QString &Pdf)
{
    const TExportFileDialog saved = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return Pdf; };
    Rs.FillDataSources();
    Rs.BuildPages();
    Rs.ExportToPDF();
    ExportFileDialog = saved;
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}))
        return text->Out;
    return std::nullopt;
}
