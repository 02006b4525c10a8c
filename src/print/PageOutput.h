#pragma once
// The one page output of reports and print templates: pages drawn through a view onto a PDF
// writer (as vectors, texts stay text), a word-processor document (RTF with one page picture per
// page), an HTML page with a PNG picture per page, and the printer. The dialogs are functions
// that tests replace.
#include <QImage>
#include <QString>
#include <functional>

struct TSchemViewParams;
class QPrinter;

struct TPageOutput
{
    int Count = 0;
    // Page size in document pixels (screen pixels at the screen's pixels per inch).
    double Width = 0, Height = 0;
    // Draws page I (from 0) on View.Cnv; View maps document pixels to the device.
    std::function<void(int I, const TSchemViewParams &View)> Draw;
    // The word processor's page when it differs from the page (the picture keeps Width x Height).
    double SheetWidth = 0, SheetHeight = 0;
    // A single page's HTML picture is named after the page, <name>.png (else <name>_<n>.png).
    bool HtmlPictureByName = false;
};

// Page I at natural size on white.
QImage PagePicture(const TPageOutput &Out, int I);

// Each raises ETextError with a Russian text; the file is written whole or not at all.
void WritePdf(const QString &File, const TPageOutput &Out);
// Refuses a sheet side outside 7.38..558.7 mm with "Ошибка! Слишком большой формат листа".
void WriteWordDocument(const QString &File, const TPageOutput &Out);
// The page and beside it <name>_<n>.png for page n.
void WriteHtmlPages(const QString &File, const TPageOutput &Out);

// The save dialog: file name "Новый файл", the filter and default extension; empty on cancel.
using TExportFileDialog = std::function<QString(const QString &Filter, const QString &DefaultExt)>;
extern TExportFileDialog ExportFileDialog;

enum class TExportKind { Pdf, Word, Html };
// The dialog, then the file under the wait window; false when cancelled or failed (the failure
// was shown).
bool ExportPages(TExportKind Kind, const TPageOutput &Out);

// The print dialog on a printer set up for the pages (page range 1..Count): true to print.
using TPrintDialogFunc = std::function<bool(QPrinter &Printer, int PageCount)>;
extern TPrintDialogFunc PrintDialogFunc;
// The print dialog, then the pages chosen (all without a range), each drawn from the sheet's
// edge at the printer's resolution (600 dots per inch when it tells none).
void PrintPages(const TPageOutput &Out, const QString &JobTitle, bool Landscape);
// The printer of a single sheet: the dialog, then the sheet drawn from the paper's corner through
// the view made by MakeView(dots per inch, the printable area's offset from the paper's corner in
// dots, the printable area's size in dots); false when cancelled or the printer could not start.
using TSheetViewMaker = std::function<TSchemViewParams(int Dpi, int OffsetX, int OffsetY, int PageW, int PageH)>;
bool PrintSheetPage(const TPageOutput &Out, const QString &JobTitle, bool Landscape, const TSheetViewMaker &MakeView);
