#pragma once
// A print template leaving the program: the page picture (the format's paper at one document unit
// a pixel, no grid), PNG, PDF (the format's paper, drawn as vectors), the word-processor document
// (a page of the sheet's size holding the page picture), HTML with the page picture beside it, and
// the printer (one sheet at the printer's resolution from the paper's corner).
#include "schemcore/SchemViewParams.h"
#include <QImage>
#include <QString>
#include <functional>

class TPrintShablon;
struct TPageOutput;

// The one page of a template: the format's paper, drawn without the grid; the word processor's
// page is the sheet.
TPageOutput TemplatePageOutput(TPrintShablon &S);
// The page picture.
QImage GetPageBitmap(TPrintShablon &S);
// The page picture as a PNG file; raises ETextError with a Russian text.
void ExportToPng(TPrintShablon &S, const QString &FilePath);
// Each asks for a file name and writes the file; false when cancelled or failed (shown).
bool ExportToHtml(TPrintShablon &S);
bool ExportToPDF(TPrintShablon &S);
bool ExportToWord(TPrintShablon &S);

// The printer's view of the page: Dpi / screen pixels per inch printer dots per document unit, the
// zoom percentage agreeing with it, the sheet's corner moved by the printable area's offset onto
// the paper's corner.
TSchemViewParams PrintView(const TSchemViewParams &Base, int Dpi, int OffsetX, int OffsetY, int PageW, int PageH);
// The print dialog, then the sheet; false when cancelled or failed (shown). The view used is
// handed to Printed when given.
bool PrintSheet(TPrintShablon &S, const std::function<void(const TSchemViewParams &)> &Printed = {});
