/*
 * Describes a template as a one-page output and sends it to a picture, a file or the printer.
 * TemplatePageOutput is the common source: it packs the sizes and a drawing callback that the
 * exporters and PrintSheet pass on. The callback starts from the designer's view settings and
 * takes the surface, scale, offset and clip from the target.
 */
#include "print/template/VLPrintTemplateOutput.h"
#include "geo/VLGeometry.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/PageOutput.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include <QDir>
#include <QSaveFile>

namespace {

// The designer's view (paint mode kept) without its window: nothing grey around the sheet.
TSchemViewParams DesignerView(const TPrintShablon &S)
{
    TSchemViewParams v;
    if (S.Designer())
        v = S.Designer()->ViewParams();
    v.Parent = nullptr;
    v.Cnv = nullptr;
    v.DeltaX = v.DeltaY = 0;
    v.dScale = 1;
    v.iScale = 100;
    return v;
}

} // namespace

TPageOutput TemplatePageOutput(TPrintShablon &S)
{
    TPageOutput out;
    out.Count = 1;
    out.Width = S.GetWidth();
    out.Height = S.GetHeight();
    out.SheetWidth = MMToPix(S.SizeFieldXMM());
    out.SheetHeight = MMToPix(S.SizeFieldYMM());
    out.HtmlPictureByName = true;
    const TSchemViewParams base = DesignerView(S);
    // The template is captured by reference and the view by value: S must outlive the returned
    // output, while later zooming in the designer does not affect it.
    out.Draw = [&S, base](int, const TSchemViewParams &View) {
        TSchemViewParams v = base;
        v.Cnv = View.Cnv;
        v.dScale = View.dScale;
        v.iScale = View.iScale;
        v.DeltaX = View.DeltaX;
        v.DeltaY = View.DeltaY;
        v.ClipR = View.ClipR;
        S.draw(v, true);
    };
    return out;
}

QImage GetPageBitmap(TPrintShablon &S)
{
    return PagePicture(TemplatePageOutput(S), 0);
}

void ExportToPng(TPrintShablon &S, const QString &FilePath)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile f(FilePath);
    if (!f.open(QIODevice::WriteOnly) || !GetPageBitmap(S).save(&f, "PNG") || !f.commit())
        throw ETextError(QStringLiteral("Не удалось записать файл «%1»").arg(QDir::toNativeSeparators(FilePath)));
}

bool ExportToHtml(TPrintShablon &S)
{
    return ExportPages(TExportKind::Html, TemplatePageOutput(S));
}

bool ExportToPDF(TPrintShablon &S)
{
    return ExportPages(TExportKind::Pdf, TemplatePageOutput(S));
}

bool ExportToWord(TPrintShablon &S)
{
    return ExportPages(TExportKind::Word, TemplatePageOutput(S));
}

TSchemViewParams PrintView(const TSchemViewParams &Base, int Dpi, int OffsetX, int OffsetY, int PageW, int PageH)
{
    TSchemViewParams v = Base;
    v.Parent = nullptr;
    // At 96 screen pixels per inch, 600 dpi gives a scale of 6.25 and a zoom of 625. A Dpi of zero
    // or less counts as 600.
    v.dScale = double(Dpi > 0 ? Dpi : 600) / ScreenPixelsPerInch();
    v.iScale = RoundToInt(v.dScale * 100);
    v.DeltaX = OffsetX;
    v.DeltaY = OffsetY;
    v.ClipR = TRect{0, 0, PageW, PageH};
    return v;
}

bool PrintSheet(TPrintShablon &S, const std::function<void(const TSchemViewParams &)> &Printed)
{
    const TPageOutput out = TemplatePageOutput(S);
    const TSchemViewParams base = DesignerView(S);
    // Assigned only when PrintSheetPage returns, so an error that cuts it short leaves false as
    // the result.
    bool done = false;
    RunShowingErrors([&] {
        done = PrintSheetPage(out, S.Caption(), S.Orientation() == 1, [&](int Dpi, int OX, int OY, int W, int H) {
            TSchemViewParams v = PrintView(base, Dpi, OX, OY, W, H);
            if (Printed)
                Printed(v);
            return v;
        });
    });
    return done;
}
