// The print run of the print window and the output of one page: the printer (a PDF printer
// alike), metafiles, bitmaps and JPEG images.
#include "schematic/PrintSchem.h"
#include "schematic/PrintSchemOutput.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "schematic/EmfDevice.h"
#include "schematic/VLBaseSchem.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <cmath>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcPrintSchem, "velmor.printschem")

} // namespace

// The index comes from the saved print options, so an unknown number must still yield a kind: 1,
// and any value outside 0 to 2, ends in the BMP default.
TPrintOutKind PrintFileKind(int FileFormat)
{
    switch (FileFormat) {
    case 0: return TPrintOutKind::Emf;
    case 2: return TPrintOutKind::Jpeg;
    default: return TPrintOutKind::Bmp;
    }
}

QString PrintPageFileName(const QString &Chosen, TPrintOutKind Kind, int Number)
{
    const QFileInfo fi(Chosen);
    QString stem = fi.fileName();
    // Only the last dot counts, and a dot at position 0 starts the name instead of an extension:
    // "plan.v2.bmp" leaves "plan.v2", so its page 3 becomes "plan.v2_3.bmp", while ".plan" keeps
    // its whole name.
    if (const int dot = stem.lastIndexOf(QLatin1Char('.')); dot > 0)
        stem.truncate(dot);
    const char *ext = Kind == TPrintOutKind::Emf ? ".EMF" : Kind == TPrintOutKind::Jpeg ? ".jpg" : ".bmp";
    if (Number > 0)
        stem += QStringLiteral("_%1").arg(Number);
    return fi.dir().filePath(stem + QString::fromLatin1(ext));
}

void PrintPageMarks(QPainter &Cnv, int Width, int Height, int r, int c, const QFont &Font)
{
    Cnv.save();
    Cnv.setPen(QPen(Qt::black, 1, Qt::DotLine));
    Cnv.setBrush(Qt::NoBrush);
    Cnv.drawRect(QRect(0, 0, Width, Height));
    Cnv.setFont(Font);
    Cnv.setPen(Qt::black);
    Cnv.setBackgroundMode(Qt::OpaqueMode);
    Cnv.setBackground(Qt::white);
    // drawText places the baseline, so the ascent is added to bring the top of the text to y = 1;
    // measuring for the painter's own device gives the ascent at that device's resolution.
    Cnv.drawText(QPoint(1, 1 + QFontMetrics(Font, Cnv.device()).ascent()), QStringLiteral("%1, %2").arg(r).arg(c));
    Cnv.restore();
}

QFont PrintPageMarksFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(5);
    return f;
}

QFont PrintEmfMarksFont(const QPrinter &Printer, int Dpi)
{
    QFont f(QStringLiteral("Arial"));
    const double vmm = Printer.pageLayout().fullRect(QPageLayout::Millimeter).height();
    const int vpx = Printer.pageLayout().fullRectPixels(Dpi).height();
    // An A4 page at 600 dpi is 297 mm and about 7016 pixels high: 297 x 1200 / 7016 rounds to 51.
    // The lower limit of 1 is there because setPixelSize accepts no 0.
    f.setPixelSize(vmm > 0 && vpx > 0 ? std::max(1, int(std::lround(vmm * 1200 / vpx))) : 50);
    return f;
}

QSize PrintEmfFrame(const QPrinter &Printer, int Cols, int Rows)
{
    const QSizeF mm = Printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const QSizeF page = mm.isEmpty() ? QPageSize(QPageSize::A4).size(QPageSize::Millimeter) : mm;
    // One page is rounded first and multiplied afterwards, so the frame stays an exact multiple of
    // a page: A4 in 2 columns and 3 rows gives 42000 x 89100.
    return {int(std::lround(page.width() * 100)) * std::max(1, Cols), int(std::lround(page.height() * 100)) * std::max(1, Rows)};
}

QImage NewPagePicture(qint64 Width, qint64 Height, int Dpi)
{
    const qint64 bytes = PageImageBytes(Width, Height);
    if (bytes < 0 || bytes > MaxPageImageBytes)
        return {};
    QImage img(int(Width), int(Height), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    // QImage leaves new pixels uninitialised, so the white paper has to be filled in.
    img.fill(Qt::white);
    // QImage keeps its resolution per metre: 600 dpi gives 23622. It must be set before a painter
    // opens on the picture, because fonts sized in points take their pixel size from it.
    const int dpm = int(std::lround(Dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

bool SavePagePicture(const QImage &Picture, const QString &FileName, TPrintOutKind Kind)
{
    return Picture.save(FileName, Kind == TPrintOutKind::Jpeg ? "JPG" : "BMP", Kind == TPrintOutKind::Jpeg ? 100 : -1);
}

QString PrintFileErrorText()
{
    return QStringLiteral("Ошибка создания файла!");
}

QString PrintFileTooLargeText()
{
    return QStringLiteral("Ошибка создания файла! Размер файла слишком велик - не хватает памяти!");
}

std::function<QString(QWidget *Parent)> PrintSchemSaveFileName = [](QWidget *Parent) {
    return QFileDialog::getSaveFileName(Parent);
};

// Takes one of three routes: the whole area as a single file, the one sheet chosen in the boxes,
// or, once the user agrees, the sheets from FirstRow and FirstCol on. The test for the first route
// matches wholeFile in PrintPage; the two must change together.
void TPrintSchemForm::StartPrintBtnClick()
{
    const TPrintOpt &po = ParamSet.PrintOpt;
    PrintPB->setMaximum(std::max(1, Grid.ColCount * Grid.RowCount));
    PrintPB->setValue(0);
    PageNumber = 1;
    QString chosen;
    if (po.PrintFile) {
        chosen = PrintSchemSaveFileName(this);
        if (chosen.isEmpty())
            return;
    }
    const TOutKind kind = po.PrintFile ? PrintFileKind(po.FileFormat) : TOutKind::Paper;
    const int savedW = PageWidth, savedH = PageHeight;
    const int cols = Grid.ColCount - Grid.FirstCol + 1, rows = Grid.RowCount - Grid.FirstRow + 1;
    if (po.PrintFile && !OneListCBox->isChecked() && !po.OnPages) {
        TWaitScope wait;
        // Multiplied in 64 bits and tested before the result goes back into int; 3 columns of 4960
        // pixels give 14880.
        const qint64 w = qint64(PageWidth) * cols, h = qint64(PageHeight) * rows;
        if (w > INT_MAX || h > INT_MAX) {
            ShowMessage(PrintFileTooLargeText());
            return;
        }
        // PrintPage takes its output size from these fields, so they hold the whole area during
        // the call and are put back after it; otherwise the next run would take the whole area for
        // one sheet.
        PageWidth = int(w);
        PageHeight = int(h);
        PrintPage(Grid.FirstCol, Grid.FirstRow, kind, PrintPageFileName(chosen, kind, 0), nullptr);
        PageWidth = savedW;
        PageHeight = savedH;
        return;
    }
    QPainter paper;
    // For files this painter stays inactive and PrintPage opens its own, which is why isActive is
    // tested before end.
    auto beginPaper = [&] {
        if (kind != TOutKind::Paper)
            return true;
        if (paper.begin(&Printer))
            return true;
        ShowMessage(QStringLiteral("Ошибка печати: принтер недоступен!"));
        return false;
    };
    if (OneListCBox->isChecked()) {
        TWaitScope wait;
        if (!beginPaper())
            return;
        // Text that is no number converts to 0 and falls back to 1.
        const int c = ColCBox->currentText().toInt(), r = RowCBox->currentText().toInt();
        PrintPage(c > 0 ? c : 1, r > 0 ? r : 1, kind, PrintPageFileName(chosen, kind, po.OnPages ? 1 : 0), &paper);
        if (paper.isActive())
            paper.end();
        return;
    }
    PrintPB->setVisible(true);
    if (!ShowRequest(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(cols * rows))) {
        PrintPB->setVisible(false);
        return;
    }
    {
        TWaitScope wait;
        if (beginPaper()) {
            bool first = true;
            // Rows are the outer loop, and PageNumber counts the sheets put out, not their grid
            // position: with columns 2..3 and rows 1..2, column 2 of row 2 is file "_3".
            for (int r = Grid.FirstRow; r <= Grid.RowCount; ++r)
                for (int c = Grid.FirstCol; c <= Grid.ColCount; ++c) {
                    PrintPB->setValue(PrintPB->value() + 1);
                    // begin has already opened the first page, so newPage belongs only between
                    // sheets; before the first it would eject a blank one.
                    if (kind == TOutKind::Paper && !first)
                        Printer.newPage();
                    first = false;
                    PrintPage(c, r, kind, PrintPageFileName(chosen, kind, PageNumber), &paper);
                    SBar1->update();
                    // Lets the progress bar repaint between pages while clicks and keys wait, so
                    // the user cannot start a second run over the same Printer and PageNumber.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    ++PageNumber;
                }
            if (paper.isActive())
                paper.end();
        }
    }
    SBar1->clearMessage();
    PrintPB->setVisible(false);
}

// Chooses the painter, draws the schematic under a clip, adds marks or a frame, then saves if the
// target is a file. Paper uses the caller's painter, which stays open for the following sheets, so
// changes to its state are wrapped in save and restore.
bool TPrintSchemForm::PrintPage(int c, int r, TOutKind Kind, const QString &FileName, QPainter *PaperCnv)
{
    const TPrintOpt &po = ParamSet.PrintOpt;
    const bool wholeFile = Kind != TOutKind::Paper && !po.OnPages && !OneListCBox->isChecked();
    // The single page's size (the saved one while a whole-area file is written).
    const int W = wholeFile ? PageWidth / std::max(1, Grid.ColCount - Grid.FirstCol + 1) : PageWidth;
    // The multiplied size divides back without a remainder: 14880 / 3 = 4960.
    const int H = wholeFile ? PageHeight / std::max(1, Grid.RowCount - Grid.FirstRow + 1) : PageHeight;

    QImage img;
    std::unique_ptr<TEmfDevice> emf;
    // Declared after the picture and the metafile so that it is destroyed before them on an early
    // return; a painter must not outlive its device.
    QPainter own;
    QPainter *cnv = PaperCnv;
    if (Kind == TOutKind::Bmp || Kind == TOutKind::Jpeg) {
        img = NewPagePicture(PageWidth, PageHeight, PrinterRes);
        if (img.isNull()) {
            ShowMessage(PrintFileTooLargeText());
            return false;
        }
        own.begin(&img);
        cnv = &own;
    } else if (Kind == TOutKind::Emf) {
        // the reference rectangle: the printer's physical page, times the pages of a whole-area file
        const QSize ref = PrintEmfFrame(Printer, wholeFile ? Grid.ColCount - Grid.FirstCol + 1 : 1,
                                        wholeFile ? Grid.RowCount - Grid.FirstRow + 1 : 1);
        emf = std::make_unique<TEmfDevice>(FileName, QSize(PageWidth, PageHeight), ref, PrinterRes, QStringLiteral("Velmor"));
        if (!emf->IsValid() || !own.begin(emf.get())) {
            qCWarning(lcPrintSchem) << "metafile not created:" << FileName;
            HideWait();
            ShowMessage(PrintFileErrorText());
            return false;
        }
        // Drawn before the schematic, because this filled rectangle would cover anything already
        // there.
        own.setPen(QPen(Qt::black, 1));
        own.setBrush(Qt::white);
        own.drawRect(QRect(0, 0, PageWidth, PageHeight));
        cnv = &own;
    }
    // Only paper depends on the caller's painter, so only paper can stop here.
    if (!cnv)
        return false;

    const TRect clip{0, 0, PageWidth, PageHeight};
    // The offset steps by single sheets, even in a whole-area file: column 2 with W 4960, X 10 and
    // PSRatio 2 starts at 4960 + 20 = 4980.
    TSchemViewParams vp = ViewFor(PSRatio, int(std::lround((c - 1) * double(W) + X * PSRatio)),
                                  int(std::lround((r - 1) * double(H) + Y * PSRatio)), clip, PaperMode);
    vp.Cnv = cnv;
    // A larger print scale gives a smaller number here: 200 percent halves BASE_SCALE, 50 percent
    // doubles it.
    const int layersScale = int(std::lround(fSchem->BASE_SCALE / (fPrnScale / 100.0)));
    vp.iScale = layersScale;
    cnv->save();
    cnv->setClipRect(QRect(0, 0, PageWidth, PageHeight));
    PaintContent(vp, layersScale);
    // On separate pages, each sheet of row 1 draws the same heading moved left by the sheets
    // before it, so a long one runs on across the edge: with PSRatio 2 and width 4960, column 2
    // starts it at 20 - 4960 = -4940.
    if (po.PrintCurrentKontur && po.IsKontCap && r == 1)
        PaintHeading(*cnv, PSRatio, int(std::lround(10 * PSRatio)) - (c - 1) * PageWidth, int(std::lround(10 * PSRatio)), true);
    cnv->restore();

    const int tol = RamkaTol();
    const QPen framePen(ColorToQColor(RamkaColor), std::max(1, int(std::lround(tol * PSRatio))), Qt::SolidLine);
    const QFont small = PrintPageMarksFont();
    if (Kind == TOutKind::Paper) {
        PrintPageMarks(*cnv, PageWidth, PageHeight, r, c, small);
        if (tol > 0) {
            cnv->save();
            cnv->setPen(framePen);
            // The frame surrounds the grid, not the sheet, so a sheet draws only the sides lying
            // on the outer edge: in a grid of 3 columns and 2 rows, column 2 of row 2 gets just
            // the bottom line.
            if (r == 1)
                cnv->drawLine(0, 0, PageWidth, 0);
            if (r == Grid.RowCount)
                cnv->drawLine(0, PageHeight, PageWidth, PageHeight);
            if (c == 1)
                cnv->drawLine(0, 0, 0, PageHeight);
            if (c == Grid.ColCount)
                cnv->drawLine(PageWidth, 0, PageWidth, PageHeight);
            cnv->restore();
        }
        return true;
    }
    // Page files carry marks and no coloured frame; a file made without OnPages gets the frame
    // around its whole picture instead.
    if (po.OnPages) {
        if (Kind == TOutKind::Emf) {
            PrintPageMarks(*cnv, PageWidth, PageHeight, r, c, PrintEmfMarksFont(Printer, PrinterRes));
        } else {
            PrintPageMarks(*cnv, PageWidth, PageHeight, r, c, small);
        }
    } else if (tol > 0) {
        cnv->save();
        cnv->setPen(framePen);
        cnv->setBrush(Qt::NoBrush);
        cnv->drawRect(QRect(0, 0, PageWidth, PageHeight));
        cnv->restore();
    }
    // Painting must be finished before the metafile is closed or the picture is saved.
    own.end();

    bool saved = true;
    if (Kind == TOutKind::Emf)
        saved = emf->Close();
    else
        saved = SavePagePicture(img, FileName, Kind);
    if (!saved) {
        qCWarning(lcPrintSchem) << "page not written:" << FileName;
        ShowMessage(PrintFileErrorText());
        return false;
    }
    return true;
}
