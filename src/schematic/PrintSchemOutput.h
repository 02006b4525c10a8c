#pragma once
// The output of one printed page, shared by the print windows: what a page goes to, the names of
// page files, the page's frame and number, the page picture (checked against the allowed size
// before it is allocated) and the metafile's reference rectangle.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;
class QPrinter;

// What a page goes to.
enum class TPrintOutKind { Paper, Emf, Bmp, Jpeg };

// The file kind of the print setting's format index: 0 EMF, 2 JPG, anything else BMP.
TPrintOutKind PrintFileKind(int FileFormat);

// The file of page Number beside the chosen name: the chosen name without its extension, "_" and
// the number (Number 0: the one file of a run), then ".EMF", ".bmp" or ".jpg".
QString PrintPageFileName(const QString &Chosen, TPrintOutKind Kind, int Number);

// The page's dotted black frame (0, 0)-(Width, Height) and its "r, c" number at (1, 1) on white.
void PrintPageMarks(QPainter &Cnv, int Width, int Height, int r, int c, const QFont &Font);

// The 5-point "Arial" of the page numbers on paper and in pictures.
QFont PrintPageMarksFont();
// The page numbers' font of a metafile page: its pixel height the printer's page height in
// millimetres x 1200 / its height in pixels at Dpi; 50 when the printer gives no page.
QFont PrintEmfMarksFont(const QPrinter &Printer, int Dpi);

// The metafile's reference rectangle in 0.01 mm: the printer's physical page (A4 when it gives
// none) times Cols by Rows pages.
QSize PrintEmfFrame(const QPrinter &Printer, int Cols, int Rows);

// A white page picture of Width x Height pixels at Dpi; a null picture when its bytes exceed
// MaxPageImageBytes (nothing is allocated then) or the allocation failed.
QImage NewPagePicture(qint64 Width, qint64 Height, int Dpi);
// Saves a page picture: BMP, or JPEG at quality 100; false when it could not be written.
bool SavePagePicture(const QImage &Picture, const QString &FileName, TPrintOutKind Kind);

// The messages of a page file that could not be made.
QString PrintFileErrorText();
QString PrintFileTooLargeText();
