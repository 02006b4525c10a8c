/*
 * Sends the pages of a TPageOutput to files or a printer by calling its Draw function once per
 * page with a view that carries the painter and the scale. PDF and printer output draw straight
 * onto the device at its resolution, while the word-processor and HTML writers go through
 * PagePicture, a bitmap at scale 1. Files are written through QSaveFile and appear under their
 * final name only after Commit, so an exception on the way leaves the target as it was.
 * ExportPages and the print functions ask the replaceable dialog functions first and stop when
 * these are cancelled.
 */
#include "print/PageOutput.h"
#include "geo/VLGeometry.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/SchemViewParams.h"
#include "shell/dialogs/WaitForm.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QUrl>
#include <cmath>

namespace {

// Scales document pixels, which are screen pixels, to the device: at 96 pixels per inch on screen
// and 600 on the device dScale is 6.25 and iScale, the same in percent, 625. The view keeps a
// pointer to the painter and must not outlive it.
TSchemViewParams DeviceView(QPainter &P, double Dpi)
{
    TSchemViewParams v;
    v.Cnv = &P;
    v.dScale = Dpi / ScreenPixelsPerInch();
    v.iScale = RoundToInt(v.dScale * 100);
    return v;
}

// The page size is given with the short side first and the orientation turns it: a sheet of 297 x
// 210 mm becomes 210 x 297 in landscape. A square sheet counts as portrait.
QPageLayout SheetLayout(const TPageOutput &Out)
{
    const double w = PixToMM(Out.Width), h = PixToMM(Out.Height);
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A word processor takes sheet sides strictly between 7.38 and 558.7 mm.
double SheetW(const TPageOutput &Out)
{
    return Out.SheetWidth > 0 ? Out.SheetWidth : Out.Width;
}

double SheetH(const TPageOutput &Out)
{
    return Out.SheetHeight > 0 ? Out.SheetHeight : Out.Height;
}

void CheckWordSheet(const TPageOutput &Out)
{
    auto fits = [](double mm) { return mm > 7.38 && mm < 558.7; };
    if (!fits(PixToMM(SheetW(Out))) || !fits(PixToMM(SheetH(Out))))
        throw ETextError(QStringLiteral("Ошибка! Слишком большой формат листа"));
}

// QSaveFile remembers a failed write and then refuses to commit, so the writers need not check
// each write; a full disk is reported here.
void Commit(QSaveFile &F)
{
    if (!F.commit())
        throw ETextError(QStringLiteral("Не удалось записать файл «%1»").arg(QDir::toNativeSeparators(F.fileName())));
}

QString DialogFilter(TExportKind Kind)
{
    switch (Kind) {
    case TExportKind::Pdf: return QStringLiteral("PDF file (*.pdf)");
    case TExportKind::Word: return QStringLiteral("DOC file (*.doc)");
    case TExportKind::Html: return QStringLiteral("HTML file (*.html)");
    }
    return {};
}

} // namespace

// Sizes are rounded and kept at 1 pixel or more, since an image without area could not be painted.
// The fill is needed because a new QImage holds undefined pixels. Without a Draw function the page
// stays white.
QImage PagePicture(const TPageOutput &Out, int I)
{
    QImage img(std::max(1, RoundToInt(Out.Width)), std::max(1, RoundToInt(Out.Height)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams v;
    v.Cnv = &p;
    v.iScale = 100;
    v.dScale = 1;
    if (Out.Draw)
        Out.Draw(I, v);
    return img;
}

void WritePdf(const QString &File, const TPageOutput &Out)
{
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly))
        throw ETextError(QStringLiteral("Не удалось создать файл «%1»").arg(QDir::toNativeSeparators(File)));
    {
        // The block ends the writer's life before Commit, so that everything it has to write is in
        // the file by then. Resolution and page layout are set before the painter begins, as that
        // opens the first page.
        QPdfWriter w(&f);
        constexpr int dpi = 600;
        w.setResolution(dpi);
        w.setTitle(File);
        w.setCreator(QStringLiteral("Вельмор"));
        w.setPageLayout(SheetLayout(Out));
        QPainter p;
        if (!p.begin(&w))
            throw ETextError(QStringLiteral("Не удалось создать файл «%1»").arg(QDir::toNativeSeparators(File)));
        for (int i = 0; i < Out.Count; ++i) {
            // Page one is already open after begin(); a newPage() there would put an empty sheet
            // in front.
            if (i > 0)
                w.newPage();
            p.save();
            Out.Draw(i, DeviceView(p, dpi));
            p.restore();
        }
        p.end();
    }
    Commit(f);
}

void WriteWordDocument(const QString &File, const TPageOutput &Out)
{
    // Also guarantees that the picture height below stays positive: the shortest side let through,
    // just over 7.38 mm, is about 418 twips, more than the 400 taken off.
    CheckWordSheet(Out);
    const double wmm = PixToMM(SheetW(Out)), hmm = PixToMM(SheetH(Out));
    // Twips: 1440 per inch.
    const int tw = RoundToInt(wmm / 25.4 * 1440), th = RoundToInt(hmm / 25.4 * 1440);
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly))
        throw ETextError(QStringLiteral("Не удалось создать файл «%1»").arg(QDir::toNativeSeparators(File)));
    auto put = [&](const QByteArray &b) { f.write(b); };
    put("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n");
    // Each arg() call replaces every occurrence of the lowest marker, so the width and height fill
    // both the document's and the section's settings; the last call fills %3 and %4, empty for a
    // portrait sheet.
    put(QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0%3\\sectd\\pgwsxn%1\\pghsxn%2\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0%4\n")
            .arg(tw).arg(th)
            .arg(wmm > hmm ? QStringLiteral("\\landscape") : QString(), wmm > hmm ? QStringLiteral("\\lndscpsxn") : QString())
            .toLatin1());
    // Each picture a little short of the sheet (its aspect kept), so that its line fits the page;
    // a page break before every page but the first.
    const int gh = th - 400, gw = RoundToInt(double(tw) * gh / th);
    for (int i = 0; i < Out.Count; ++i) {
        if (i > 0)
            put("\\par\n");
        const QImage img = PagePicture(Out, i);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // The picture's own size is in pixels, its goal size in twips; the latter decides how
        // large it appears. The 1-point font (\fs2 counts half points) keeps the text line from
        // adding height of its own.
        put(QStringLiteral("\\pard\\plain%1\\sl0\\sa0\\sb0\\fs2{\\pict\\pngblip\\picw%2\\pich%3\\picwgoal%4\\pichgoal%5\n")
                .arg(i > 0 ? QStringLiteral("\\pagebb") : QString())
                .arg(img.width()).arg(img.height()).arg(gw).arg(gh).toLatin1());
        const QByteArray hex = png.toHex();
        // Breaks the hex digits into lines of 128, that is 64 bytes of the PNG; mid() shortens the
        // last one.
        for (qsizetype k = 0; k < hex.size(); k += 128) {
            put(hex.mid(k, 128));
            put("\n");
        }
        put("}");
    }
    put("}\n");
    Commit(f);
}

// Pictures are written and committed first and the HTML file last, so the page is put in place
// only when each picture it names exists.
void WriteHtmlPages(const QString &File, const TPageOutput &Out)
{
    const QFileInfo info(File);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    QByteArray html;
    const char *const crlf = "\r\n";
    for (const char *line : {"<!DOCTYPE html>", "<html>", "<header>", "</header>", "<body>"})
        html += QByteArray(line) + crlf;
    for (int i = 0; i < Out.Count; ++i) {
        // The plain name is used for a single page alone, as several pages would overwrite one
        // another. For "plan.v2.html" with two pages the pictures are "plan.v2_1.png" and
        // "plan.v2_2.png".
        const QString name = Out.HtmlPictureByName && Out.Count == 1 ? base + QStringLiteral(".png")
                                                                     : QStringLiteral("%1_%2.png").arg(base).arg(i + 1);
        QSaveFile pic(dir.filePath(name));
        if (!pic.open(QIODevice::WriteOnly) || !PagePicture(Out, i).save(&pic, "PNG"))
            throw ETextError(QStringLiteral("Не удалось записать файл «%1»").arg(QDir::toNativeSeparators(dir.filePath(name))));
        Commit(pic);
        // Percent-encoding keeps spaces, quotes, "#" and Cyrillic letters in a file name from
        // breaking the link: "my plan_1.png" becomes "my%20plan_1.png".
        html += "<p><img src=\"" + QUrl::toPercentEncoding(name) + "\">" + crlf;
    }
    html += QByteArray("</body>") + crlf + "</html>" + crlf;
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly))
        throw ETextError(QStringLiteral("Не удалось создать файл «%1»").arg(QDir::toNativeSeparators(File)));
    f.write(html);
    Commit(f);
}

TExportFileDialog ExportFileDialog = [](const QString &Filter, const QString &DefaultExt) {
    QFileDialog d(QApplication::activeWindow(), QString(), QString(), Filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the name typed has no extension.
    d.setDefaultSuffix(DefaultExt);
    d.selectFile(QStringLiteral("Новый файл"));
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
};

bool ExportPages(TExportKind Kind, const TPageOutput &Out)
{
    const QString ext = Kind == TExportKind::Pdf ? QStringLiteral("pdf") : Kind == TExportKind::Word ? QStringLiteral("doc") : QStringLiteral("html");
    const QString file = ExportFileDialog(DialogFilter(Kind), ext);
    if (file.isEmpty())
        return false;
    return RunShowingErrors([&] {
        // WriteWordDocument checks this again; doing it here refuses an unsuitable sheet before
        // the wait window opens.
        if (Kind == TExportKind::Word)
            CheckWordSheet(Out);
        // Lives inside the lambda, so an exception closes the wait window before it leaves for
        // RunShowingErrors.
        TWaitScope wait;
        switch (Kind) {
        case TExportKind::Pdf: WritePdf(file, Out); break;
        case TExportKind::Word: WriteWordDocument(file, Out); break;
        case TExportKind::Html: WriteHtmlPages(file, Out); break;
        }
    });
}

TPrintDialogFunc PrintDialogFunc = [](QPrinter &Printer, int PageCount) {
    QPrintDialog d(&Printer, QApplication::activeWindow());
    d.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The upper limit is at least 1, which keeps the range valid for an output without pages.
    d.setMinMax(1, std::max(1, PageCount));
    d.setFromTo(1, std::max(1, PageCount));
    return d.exec() == QDialog::Accepted;
};

void PrintPages(const TPageOutput &Out, const QString &JobTitle, bool Landscape)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    QPageLayout layout = SheetLayout(Out);
    // The caller's choice replaces the orientation derived from the sides; the page size itself
    // stays short side first, so either choice fits it.
    layout.setOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageLayout(layout);
    if (!PrintDialogFunc(printer, Out.Count))
        return;
    printer.setDocName(JobTitle);
    // Read after the dialog, where the user may have picked another printer or quality.
    const int dpi = printer.resolution() > 0 ? printer.resolution() : 600;
    // Page numbers are 1-based and inclusive here. With 5 pages, a chosen range of 4 to 9 prints 4
    // and 5, while 7 to 9 leaves from above to.
    int from = 1, to = Out.Count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(Out.Count, printer.toPage() > 0 ? printer.toPage() : Out.Count);
    }
    QPainter p;
    // The range is tested first, so an empty one never starts a print job.
    if (from > to || !p.begin(&printer))
        return;
    for (int n = from; n <= to; ++n) {
        if (n > from)
            printer.newPage();
        p.save();
        // Draw counts pages from 0.
        Out.Draw(n - 1, DeviceView(p, dpi));
        p.restore();
    }
    p.end();
}

bool PrintSheetPage(const TPageOutput &Out, const QString &JobTitle, bool Landscape, const TSheetViewMaker &MakeView)
{
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = SheetLayout(Out);
    layout.setOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageLayout(layout);
    if (!PrintDialogFunc(printer, 1))
        return false;
    printer.setDocName(JobTitle);
    // Set again because the dialog may have changed it.
    printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The painter starts at the printable area; the view moves the sheet back by its offset.
    printer.setFullPage(false);
    const int dpi = printer.resolution() > 0 ? printer.resolution() : 600;
    // Both rectangles depend on the printer, orientation and full-page mode, so they are read once
    // these are settled. Their difference is the unprintable margin: 5 mm at 600 dots per inch
    // gives an offset of 118.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    QPainter p;
    // A painter that cannot start raises an error, so false from this function means a cancelled
    // dialog.
    if (!p.begin(&printer))
        throw ETextError(QStringLiteral("Не удалось начать печать на принтере «%1»").arg(printer.printerName()));
    TSchemViewParams v = MakeView(dpi, page.left() - paper.left(), page.top() - paper.top(), page.width(), page.height());
    // MakeView is not given the painter, so the view gets it here, before drawing.
    v.Cnv = &p;
    Out.Draw(0, v);
    p.end();
    return true;
}
