// A print template leaving the program: the page picture's size, PDF, HTML, the word-processor
// document and the printer, each checked with independent tools where they exist.
#include "ExternalTool.h"
#include "PrintTemplateTestKit.h"
#include "RecordingSchemWindow.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/PageOutput.h"
#include "print/template/VLPrintTemplateOutput.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A schematic window whose content is a solid red rectangle over the clip.
class TRedSchemWindow : public TRecordingSchemWindow
{
public:
    void DrawContent(const TSchemViewParams &V, QPainter &P, const TRect &ClipR, double Angle) override
    {
        // The recording base runs first, so the red window still logs the view, clip and angle of
        // each draw.
        TRecordingSchemWindow::DrawContent(V, P, ClipR, Angle);
        // QRect built from two points includes both corners, while the clip ends before Right and
        // Bottom. Hence the minus one: a clip from 0 to 10 fills pixels 0 to 9.
        P.fillRect(QRect(QPoint(ClipR.Left, ClipR.Top), QPoint(ClipR.Right - 1, ClipR.Bottom - 1)), Qt::red);
    }
};

class TTemplateSchemDesigner : public TRecordingDesigner
{
public:
    // Null until SetUp points Window at the fixture's red window. The designer only borrows the
    // pointer.
    TVLBaseSchemForm *SchemForm() const override { return Window; }
    TVLBaseSchemForm *Window = nullptr;
};

class PrintTemplateOutput : public ::testing::Test
{
protected:
    // The hooks are globals shared by all tests in the program, so the two dialog functions are
    // saved here and put back in TearDown. A test may then replace them freely without restoring
    // them itself.
    void SetUp() override
    {
        MessageHook = [this](const QString &m) { messages << m; };
        savedDialog = ExportFileDialog;
        savedPrint = PrintDialogFunc;
        window.BASE_SCALE = 1694;
        D.Window = &window;
    }
    void TearDown() override
    {
        // The hook captured this fixture. Left in place, it would write to a destroyed list the
        // next time a message is shown.
        MessageHook = nullptr;
        ExportFileDialog = savedDialog;
        PrintDialogFunc = savedPrint;
    }
    // A template of a format and orientation with a framed printable area and one schematic block.
    std::unique_ptr<TPrintShablon> Make(int Format, int Orientation)
    {
        auto s = std::make_unique<TPrintShablon>(&D);
        s->SetFormat(Format);
        s->SetOrientation(Orientation);
        s->fFrame.Left = s->fFrame.Right = s->fFrame.Top = s->fFrame.Bottom = true;
        s->fFrame.Width = MMToPix(1);
        s->fFrame.LineType = 0; // solid, where a new template's frame is dotted
        // The block spans 30 to 60 mm across and 30 to 50 mm down. Tests that look for red sample
        // its centre at 45, 40 mm, so moving the block means moving those sample points too.
        s->createBlock(tpSchemBlock, {MMToPix(30), MMToPix(30)}, {MMToPix(60), MMToPix(50)}, false);
        s->SetactiveBlock(nullptr);
        return s;
    }
    static QString Tool(const QString &Program, const QStringList &Args)
    {
        // A tool that gives no result yields an empty string, so the caller's comparison fails
        // with a readable message instead of dereferencing nothing.
        const auto r = RunExternalToolFull(Program, Args);
        return r ? r->Out : QString();
    }
    static bool Have(const char *Program) { return !QStandardPaths::findExecutable(QString::fromLatin1(Program)).isEmpty(); }
    // Page sizes of a PDF in whole points.
    static QStringList PageSizes(const QString &Pdf)
    {
        QStringList sizes;
        // With a page range given, pdfinfo prints a numbered size line for each page in it, which
        // is the form the expression below matches. The range stops at page 9, so later pages
        // would not be listed.
        const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9"), Pdf});
        static const QRegularExpression re(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
        for (auto it = re.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            // One entry per page, so comparing with a one-element list checks the page count as
            // well as the size. A4's 595.28 x 841.89 points become 595x842.
            sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
        }
        return sizes;
    }
    // The first page of a PDF as a picture at a resolution.
    QImage Render(const QString &Pdf, int Dpi)
    {
        const QString base = dir.filePath(QStringLiteral("render"));
        // The singlefile option keeps the page number out of the output name, which makes the path
        // read below predictable. Each call writes to the same picture name.
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"), QStringLiteral("-f"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), Pdf, base});
        return QImage(base + QStringLiteral(".png"));
    }

    // Holds the conversion between millimetres and pixels at 96 for the fixture's lifetime,
    // whatever the real screen is. A pin made inside a test overrides it, since both write the
    // same global setting.
    TPinnedPpi pin{96};
    QStringList messages;
    QTemporaryDir dir;
    TExportFileDialog savedDialog;
    TPrintDialogFunc savedPrint;
    TTemplateSchemDesigner D;
    TRedSchemWindow window;
};

TEST_F(PrintTemplateOutput, PagePictureHasTheFormatsPaperAtTheScreensResolution)
{
    struct TCase
    {
        int Format, Orientation, WidthMM, HeightMM;
    };
    // Orientation 1 swaps the sides: format 3 is 210 x 297 mm upright and 297 x 210 mm turned. At
    // 96 pixels per inch 210 mm is 793.7 and rounds to 794; at 120 it is 992.1 and rounds to 992.
    const TCase cases[] = {{0, 0, 594, 841}, {1, 1, 594, 420}, {2, 0, 297, 420}, {3, 0, 210, 297},
                           {3, 1, 297, 210}, {4, 0, 148, 210}, {5, 0, 105, 148}, {5, 1, 148, 105}};
    for (const double ppi : {96.0, 120.0}) {
        TPinnedPpi p(ppi);
        for (const TCase &c : cases) {
            TPrintShablon s;
            s.SetFormat(c.Format);
            s.SetOrientation(c.Orientation);
            const QImage img = GetPageBitmap(s);
            EXPECT_EQ(img.size(), QSize(RoundToInt(c.WidthMM * ppi / 25.4), RoundToInt(c.HeightMM * ppi / 25.4)))
                << "ppi " << ppi << " format " << c.Format << " orientation " << c.Orientation;
        }
    }
    // A template nobody has configured is already an upright A4 sheet; the next test relies on
    // this too.
    TPrintShablon a4;
    EXPECT_EQ(GetPageBitmap(a4).size(), QSize(794, 1123));
}

TEST_F(PrintTemplateOutput, ASheetUnlikeItsFormatGoesAsTheFormatsPictureOnAPageOfTheSheet)
{
    TPrintShablon s;
    s.SetSizeFieldXMM(150);
    s.SetSizeFieldYMM(100);
    // The picture follows the format, not the sheet fields: still A4's pixels after the sheet
    // became 150 x 100 mm. The document's page below follows the sheet fields instead.
    EXPECT_EQ(GetPageBitmap(s).size(), QSize(794, 1123));
    const QString file = dir.filePath(QStringLiteral("sheet.doc"));
    // Stands in for the save dialog: it checks what the export asks for and returns the path a
    // user would have picked.
    ExportFileDialog = [&](const QString &Filter, const QString &Ext) {
        EXPECT_EQ(Filter, QStringLiteral("DOC file (*.doc)"));
        EXPECT_EQ(Ext, QStringLiteral("doc"));
        return file;
    };
    ASSERT_TRUE(ExportToWord(s));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected page numbers come from 1440 twips to the inch: 150 / 25.4 * 1440 is 8503.9,
    // hence 8504, and 100 mm gives 5669.3, hence 5669.
    const QByteArray rtf = f.readAll();
    // 150 x 100 mm in twips, no margins, the picture embedded as PNG of the format's pixels.
    EXPECT_TRUE(rtf.contains("\\paperw8504\\paperh5669\\margl0\\margr0\\margt0\\margb0")) << rtf.left(300).toStdString();
    EXPECT_TRUE(rtf.contains("\\pngblip\\picw794\\pich1123"));
    EXPECT_EQ(rtf.count("\\pngblip"), 1);
}

TEST_F(PrintTemplateOutput, PdfPageIsTheTemplatesPaperWithFrameAndSchematicDrawn)
{
    if (!Have("pdfinfo") || !Have("pdftoppm"))
        GTEST_SKIP() << "poppler-utils are not installed";
    struct TCase
    {
        int Format, Orientation;
        const char *Size;
    };
    // A4 portrait, A3 landscape, A6 (its own paper, not A5).
    const TCase cases[] = {{3, 0, "595x842"}, {2, 1, "1191x842"}, {5, 0, "297x420"}};
    // Points are 72 to the inch, so A4's 210 mm is 595.3. The A6 width is expected as 297,
    // although 105 mm comes to 297.6, so these sizes cannot all be derived by rounding
    // millimetres.
    for (const TCase &c : cases) {
        auto s = Make(c.Format, c.Orientation);
        // The name holds Cyrillic letters and spaces on purpose: the export, the stored title and
        // the external tools must all cope with it.
        const QString file = dir.filePath(QStringLiteral("лист %1 %2.pdf").arg(c.Format).arg(c.Orientation));
        ExportFileDialog = [&](const QString &Filter, const QString &Ext) {
            EXPECT_EQ(Filter, QStringLiteral("PDF file (*.pdf)"));
            EXPECT_EQ(Ext, QStringLiteral("pdf"));
            return file;
        };
        ASSERT_TRUE(ExportToPDF(*s)) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(PageSizes(file), QStringList{QString::fromLatin1(c.Size)}) << c.Format;
        // pdfinfo prints the stored document information, so finding the full path in its output
        // shows that the export wrote it there.
        EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {file}).contains(file)) << "title";
        // At 96 dpi one document unit is one pixel: the frame on the margin, the block's schematic.
        const QImage img = Render(file, 96);
        ASSERT_FALSE(img.isNull());
        // 5 mm is 18.9 pixels, so the search covers columns 16 to 22. One dark pixel is enough,
        // because the renderer may shift or soften the line's edge.
        const int m = RoundToInt(MMToPix(5));
        const int mid = img.height() / 2;
        bool frame = false;
        for (int x = m - 3; x <= m + 3; ++x)
            frame = frame || qGray(img.pixel(x, mid)) < 80;
        EXPECT_TRUE(frame) << "frame at the left margin, format " << c.Format;
        // Limits rather than exact colours allow for the renderer's smoothing. Green is the
        // telling channel: white paper also has a high red value, but only the filled block has
        // almost no green.
        const QColor inBlock = img.pixelColor(RoundToInt(MMToPix(45)), RoundToInt(MMToPix(40)));
        EXPECT_GT(inBlock.red(), 200);
        EXPECT_LT(inBlock.green(), 60);
        // 80 mm lies clear of the block in both directions and still fits on the narrowest page
        // tried, the 105 mm wide A6.
        const QColor outside = img.pixelColor(RoundToInt(MMToPix(80)), RoundToInt(MMToPix(80)));
        EXPECT_GT(outside.green(), 200) << "white beside the block";
    }
}

TEST_F(PrintTemplateOutput, HtmlIsTheEightLinesAndAPngNamedAfterThePage)
{
    auto s = Make(3, 0);
    const QString first = dir.filePath(QStringLiteral("мой лист.html"));
    // The lambda captures this variable by reference, so assigning a new path later redirects the
    // same dialog function.
    QString file = first;
    ExportFileDialog = [&](const QString &Filter, const QString &Ext) {
        EXPECT_EQ(Filter, QStringLiteral("HTML file (*.html)"));
        EXPECT_EQ(Ext, QStringLiteral("html"));
        return file;
    };
    ASSERT_TRUE(ExportToHtml(*s));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    const QList<QByteArray> lines = html.split('\n');
    // Eight lines ending in CR LF split at the LF into eight pieces that keep their CR, plus an
    // empty ninth after the last LF.
    ASSERT_EQ(lines.size(), 9) << html.toStdString();
    // The picture's name is written into the link as percent-encoded UTF-8, with the space as %20,
    // while the file on disk keeps its plain name.
    const char *const want[] = {"<!DOCTYPE html>\r", "<html>\r", "<header>\r", "</header>\r", "<body>\r",
                                "<p><img src=\"%D0%BC%D0%BE%D0%B9%20%D0%BB%D0%B8%D1%81%D1%82.png\">\r", "</body>\r", "</html>\r"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[i], QByteArray(want[i])) << i;
    const QString pic = dir.filePath(QStringLiteral("мой лист.png"));
    if (Have("file"))
        EXPECT_TRUE(Tool(QStringLiteral("file"), {pic}).contains(QStringLiteral("PNG image data, 794 x 1123")));
    EXPECT_EQ(QImage(pic, "PNG").size(), QSize(794, 1123));
    // Just the page and its picture: the export leaves no working file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A second export under another name leaves the first picture.
    const QDateTime firstTime = QFileInfo(pic).lastModified();
    file = dir.filePath(QStringLiteral("второй.html"));
    // Turning the sheet makes the second picture 1123 x 794, so an overwritten first picture would
    // show by its size as well as by its time.
    s->SetOrientation(1);
    ASSERT_TRUE(ExportToHtml(*s));
    EXPECT_EQ(QImage(pic, "PNG").size(), QSize(794, 1123));
    EXPECT_EQ(QFileInfo(pic).lastModified(), firstTime);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("второй.png")), "PNG").size(), QSize(1123, 794));
}

TEST_F(PrintTemplateOutput, PngIsRealPngData)
{
    auto s = Make(5, 1);
    // The misleading extension shows that the data is PNG whatever the file is called.
    const QString file = dir.filePath(QStringLiteral("page.bmp"));
    ExportToPng(*s, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG\r\n\x1a\n"));
    // Called directly, the function reports a missing folder by throwing, not by a message or a
    // return value.
    EXPECT_THROW(ExportToPng(*s, dir.filePath(QStringLiteral("нет/такой/папки.png"))), ETextError);
}

TEST_F(PrintTemplateOutput, TheWordProcessorTakesSheetsStrictlyInsideItsBounds)
{
    struct TCase
    {
        int WidthMM, HeightMM;
        bool Written;
    };
    // Both sides obey the same limits: 8 and 558 mm are accepted, 7 and 559 refused. A side that
    // is too small gets the same message as one that is too large.
    const TCase cases[] = {{8, 100, true}, {7, 100, false}, {558, 100, true}, {559, 100, false}, {100, 7, false}, {100, 558, true}};
    for (const TCase &c : cases) {
        // The hook only appends, so without clearing, a refusal in one case would be counted in
        // the next.
        messages.clear();
        TPrintShablon s;
        s.SetSizeFieldXMM(c.WidthMM);
        s.SetSizeFieldYMM(c.HeightMM);
        // A name of its own for each size keeps a file written by an earlier case from satisfying
        // the existence check.
        const QString file = dir.filePath(QStringLiteral("w%1x%2.doc").arg(c.WidthMM).arg(c.HeightMM));
        ExportFileDialog = [&](const QString &, const QString &) { return file; };
        EXPECT_EQ(ExportToWord(s), c.Written) << c.WidthMM << "x" << c.HeightMM;
        EXPECT_EQ(QFile::exists(file), c.Written) << c.WidthMM << "x" << c.HeightMM;
        EXPECT_EQ(messages, c.Written ? QStringList() : QStringList{QStringLiteral("Ошибка! Слишком большой формат листа")});
    }
    // No temporary picture anywhere beside the document.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.png")}, QDir::Files).isEmpty());
}

TEST_F(PrintTemplateOutput, LibreOfficeReadsTheDocumentAsOnePictureOnTheSheet)
{
    if (!Have("soffice") || !Have("pdfinfo") || !Have("pdfimages"))
        GTEST_SKIP() << "LibreOffice or poppler-utils are not installed";
    auto s = Make(3, 0);
    // The sheet differs from A4's 210 x 297 mm so that the converted page size reveals which of
    // the two the document carries.
    s->SetSizeFieldXMM(200);
    s->SetSizeFieldYMM(280);
    const QString file = dir.filePath(QStringLiteral("Лист.doc"));
    ExportFileDialog = [&](const QString &, const QString &) { return file; };
    ASSERT_TRUE(ExportToWord(*s));
    const QString out = dir.filePath(QStringLiteral("lo"));
    // A private profile inside the temporary folder keeps the conversion apart from the user's
    // settings and from an office already running. The outcome is judged by whether the PDF
    // appears.
    RunExternalToolFull(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=") + QString::fromLatin1(QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toEncoded()),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out, file},
                        QString(), ExternalToolTimeoutMs);
    const QString pdf = out + QStringLiteral("/Лист.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    // 200 x 280 mm in points.
    EXPECT_EQ(PageSizes(pdf), QStringList{QStringLiteral("567x794")});
    // pdfimages lists each embedded image on its own row, and a transparency mask would take a row
    // too, so three lines also mean the picture came through without one.
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 3) << images.join(QLatin1Char('\n')).toStdString();  // two header lines, one picture
}

TEST_F(PrintTemplateOutput, ThePrintViewsFactorAndZoomFollowThePrintersResolution)
{
    struct TCase
    {
        int Dpi;
        double Ppi, Factor;
        int Zoom;
    };
    // The factor is printer dots per screen pixel: 600 / 96 is 6.25. A resolution of 0 gives the
    // same result as 600. The zoom is the factor in whole percent, where 312.5 becomes 312.
    const TCase cases[] = {{600, 96, 6.25, 625}, {300, 96, 3.125, 312}, {0, 96, 6.25, 625}, {600, 120, 5, 500}};
    for (const TCase &c : cases) {
        TPinnedPpi p(c.Ppi);
        const TSchemViewParams v = PrintView(TSchemViewParams{}, c.Dpi, 40, 30, 2000, 3000);
        EXPECT_DOUBLE_EQ(v.dScale, c.Factor) << c.Dpi;
        EXPECT_EQ(v.iScale, c.Zoom) << c.Dpi;
        EXPECT_EQ(v.DeltaX, 40);
        EXPECT_EQ(v.DeltaY, 30);
        EXPECT_EQ(v.ClipR, (TRect{0, 0, 2000, 3000}));
    }
}

TEST_F(PrintTemplateOutput, APdfPrinterGetsTheSheetFromThePapersCornerAndACancelWritesNothing)
{
    if (!Have("pdftoppm"))
        GTEST_SKIP() << "poppler-utils are not installed";
    auto s = Make(3, 1);
    s->fFrame = TBlockFrame{};
    const QString file = dir.filePath(QStringLiteral("printer.pdf"));
    // Plays the user who accepts the dialog: it sets the printer up and returns true. The 10 mm
    // margins matter, because painting starts at the printable area and not at the paper's corner.
    PrintDialogFunc = [&](QPrinter &Printer, int) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(file);
        Printer.setResolution(300);
        Printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        return true;
    };
    TSchemViewParams used;
    // The callback receives the view the sheet is drawn with, which is how the test sees the scale
    // and offsets.
    ASSERT_TRUE(PrintSheet(*s, [&](const TSchemViewParams &V) { used = V; })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(used.dScale, 300 / 96.0);
    EXPECT_EQ(used.iScale, 312);
    // The printable area begins 10 mm in: the view moves the sheet back by as many dots.
    EXPECT_NEAR(used.DeltaX, 10 / 25.4 * 300, 2);
    EXPECT_NEAR(used.DeltaY, 10 / 25.4 * 300, 2);
    EXPECT_EQ(PageSizes(file), QStringList{QStringLiteral("842x595")});
    // The sheet's border (2 pixels black) lies on the paper's edge; the block where it belongs.
    const QImage img = Render(file, 300);
    ASSERT_FALSE(img.isNull());
    EXPECT_LT(qGray(img.pixel(0, img.height() / 2)), 128);
    // Column 118 is where the printable area begins. A sheet not moved back would have its border
    // here instead of in column 0.
    EXPECT_GT(qGray(img.pixel(RoundToInt(10 / 25.4 * 300), img.height() / 2)), 200);
    const QColor inBlock = img.pixelColor(RoundToInt(45 / 25.4 * 300), RoundToInt(40 / 25.4 * 300));
    EXPECT_GT(inBlock.red(), 200);
    EXPECT_LT(inBlock.green(), 60);

    const QString cancelled = dir.filePath(QStringLiteral("cancelled.pdf"));
    // The file name is set before refusing, so a print that went ahead despite the false would
    // leave the file behind.
    PrintDialogFunc = [&](QPrinter &Printer, int) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(cancelled);
        return false;
    };
    EXPECT_FALSE(PrintSheet(*s));
    EXPECT_FALSE(QFile::exists(cancelled));
}

} // namespace
