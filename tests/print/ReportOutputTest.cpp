// Report preview window and the page output: navigation and zoom of the preview, and the PDF,
// word-processor, HTML and printer outputs checked with independent tools.
#include "ExternalTool.h"
#include "PrintTestKit.h"
#include "platform/MessageBox.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportPreview.h"
#include "print/report/VLReportTextObject.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

namespace {

// Builds a small report, sends it down one output path and measures what comes out. The export
// tests lay the report out with Make, usually put a lambda in place of the file or print dialog so
// that the output lands in a temporary directory, and read the result back with command-line tools
// or as raw bytes. The preview test does without Make and pushes three pages of round pixel sizes.
// The dialogs and the message box are global hooks, so TearDown must put them back. Checks that
// need a missing tool are skipped.
class ReportOutput : public ::testing::Test
{
protected:
    ReportOutput() : pin(96) {}
    void SetUp() override
    {
        // Messages are collected so that a test can compare them and no box waits for a click. The
        // lambda holds a pointer to this fixture, which is why TearDown clears the hook.
        MessageHook = [this](const QString &m) { messages << m; };
        savedDialog = ExportFileDialog;
        savedPrint = PrintDialogFunc;
    }
    void TearDown() override
    {
        MessageHook = nullptr;
        // The tests' lambdas capture locals by reference; left in the hooks, they would refer to
        // dead variables in the next test.
        ExportFileDialog = savedDialog;
        PrintDialogFunc = savedPrint;
    }
    // A template of a page size with a framed client area, a title and Rows rows of 20 mm.
    void Make(TReportShablon &rs, double WidthMM, double HeightMM, int Orientation, int Rows)
    {
        // Width and height are those of the upright sheet; orientation 1 turns it, so 297 x 420
        // comes out as 420 x 297.
        rs.SetPageWidthMM(WidthMM);
        rs.SetPageHeightMM(HeightMM);
        rs.SetOrientation(Orientation);
        rs.Frame.Left = rs.Frame.Right = rs.Frame.Top = rs.Frame.Bottom = true;
        rs.Frame.Width = MMToPix(1);
        rs.Frame.Color = 0x0000FF;
        TReportBand *title = rs.CreateBand(rbtReportTitle);
        title->SetHeightMM(15);
        auto *t = static_cast<TReportTextObject *>(title->CreateObject(rbotText, {0, 0}, {MMToPix(150), MMToPix(10)}));
        t->SetText(QStringLiteral("Ведомость камер [$колстраниц]"));
        rs.SetActiveObject(nullptr);
        TReportBand *d = rs.CreateBand(rbtDetail);
        d->SetHeightMM(20);
        d->setDataSource(QStringLiteral("К"));
        auto *v = static_cast<TReportTextObject *>(d->CreateObject(rbotText, {0, 0}, {MMToPix(80), MMToPix(8)}));
        v->SetText(QStringLiteral("Камера ТК-[$строка]"));
        TReportDataSource *k = rs.AddDataSource();
        k->Name = QStringLiteral("К");
        k->AddField(QStringLiteral("Код"));
        rs.dsValues.SetCount(1);
        auto list = std::make_unique<TReportDSRows>(k);
        for (int i = 0; i < Rows; ++i)
            list->AddRow(i + 1, 1);
        rs.dsValues.SetData(0, std::move(list));
        // Pages are laid out last, from the bands and rows set above. Thirty rows take 600 mm and
        // the title 15 mm, more than two A4 sheets can hold.
        rs.BuildPages();
    }
    static std::vector<TReportPage *> Pages(const TReportShablon &rs)
    {
        std::vector<TReportPage *> p;
        for (int i = 0; i < rs.pagesCount(); ++i)
            p.push_back(rs.GetPage(i));
        return p;
    }
    // A run without a result gives an empty string, the same as a tool that printed nothing, so
    // callers look for expected text.
    static QString Tool(const QString &Program, const QStringList &Args)
    {
        const auto r = RunExternalToolFull(Program, Args);
        return r ? r->Out : QString();
    }
    static bool HaveTools() { return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(); }
    static QStringList PageSizes(const QString &Pdf)
    {
        QStringList sizes;
        // Given a page range, pdfinfo prints a numbered size line for each page, and the pattern
        // below needs that number. Pages after 99 are not listed.
        const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                              QStringLiteral("99"), Pdf});
        static const QRegularExpression re(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
        for (auto it = re.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            // A point is 1/72 inch: 595 x 842 pts is 209.9 x 297.04 mm and becomes 210x297, so
            // small rounding in the PDF does not matter.
            sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble() * 25.4 / 72)).arg(qRound(m.captured(2).toDouble() * 25.4 / 72));
        }
        return sizes;
    }

    TPinnedPpi pin;
    QStringList messages;
    QTemporaryDir dir;
    TExportFileDialog savedDialog;
    TPrintDialogFunc savedPrint;
};

// --- Preview ---------------------------------------------------------------------------------------

TEST_F(ReportOutput, PreviewGoesToPagesAndZoomsWithinItsBounds)
{
    TReportShablon rs;
    rs.PageHeight = 1000;
    rs.PageWidth = 500;
    for (int i = 1; i <= 3; ++i)
        rs.pages.push_back(std::make_unique<TReportPage>(&rs, i));
    TReportPreviewForm f(&rs);
    f.resize(800, 600);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The largest offset is 3045 less the window height. It has to stay above 2045, or the jump to
    // page 3 below would be cut short.
    ASSERT_LT(f.ScrollBox()->height(), 1000);
    EXPECT_EQ(f.NPage(), 1);
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("PagesLabel"))->text(), QStringLiteral("из 3"));
    struct Step
    {
        const char *action;
        int page, deltaY;
    };
    // Page n starts at 15 + (n - 1) * 1015, a 1000-pixel page and a 15-pixel gap: 15, 1030, 2045.
    // The steps run on from each other, and the second PrevPageBtn finds page 1 already shown and
    // stays there.
    const Step steps[] = {
        {"LastPageBtn", 3, 2045}, {"PrevPageBtn", 2, 1030}, {"FirstPageBtn", 1, 15}, {"PrevPageBtn", 1, 15}, {"NextPageBtn", 2, 1030},
    };
    for (const Step &s : steps) {
        f.Action(QString::fromLatin1(s.action))->trigger();
        EXPECT_EQ(f.NPage(), s.page) << s.action;
        EXPECT_EQ(f.ViewParams.DeltaY, s.deltaY) << s.action;
        EXPECT_EQ(f.PageEdit()->text(), QString::number(s.page));
    }
    // A page typed past the end is the last one.
    f.PageEdit()->setText(QStringLiteral("9"));
    QTest::keyClick(f.PageEdit(), Qt::Key_Return);
    EXPECT_EQ(f.NPage(), 3);

    // The page narrower than the window stays at offset 0; the stack holds the offset below.
    f.ViewParams.DeltaX = 120;
    f.ViewParams.DeltaY = -40;
    f.UpdateView();
    EXPECT_EQ(f.ViewParams.DeltaX, 0);
    EXPECT_EQ(f.ViewParams.DeltaY, 0);
    f.ViewParams.DeltaY = 100000;
    f.UpdateView();
    // Three pages with their gaps make 3 * 1015 = 3045 pixels, so the view stops at the bottom of
    // the stack.
    EXPECT_EQ(f.ViewParams.DeltaY, 3045 - f.ScrollBox()->height());

    // The wheel moves by 5 mm by the sign of its delta, fine deltas too.
    for (int delta : {-60, -120, 30, 120}) {
        f.ViewParams.DeltaY = 500;
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.ScrollBox(), &e);
        // 5 mm is 18.9 pixels at 96 dpi: 518.9 rounds to 519 and 481.1 to 481, whatever the size
        // of the delta.
        EXPECT_EQ(f.ViewParams.DeltaY, delta < 0 ? 519 : 481) << delta;
    }

    // Zoom buttons: down from 25 gives 5, and 5 stays.
    f.SetZoom(25);
    EXPECT_EQ(f.Scale(), 25);
    for (int want : {5, 5}) {
        f.Action(QStringLiteral("DownScaleBtn"))->trigger();
        EXPECT_EQ(f.Scale(), want);
    }
    f.Action(QStringLiteral("UpScaleBtn"))->trigger();
    // A button step is 25, so 5 + 25 = 30; going down, 25 - 25 = 0 was raised to the limit of 5.
    EXPECT_EQ(f.Scale(), 30);
    EXPECT_EQ(f.ScaleBox()->currentText(), QStringLiteral("30"));
    f.SetZoom(0);
    EXPECT_EQ(f.Scale(), 5);
}

// --- Exports ---------------------------------------------------------------------------------------

TEST_F(ReportOutput, PdfPagesHaveTheTemplatesSizeAndItsTexts)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case
    {
        const char *name;
        double w, h;
        int orientation;
        QString size;
    };
    const Case cases[] = {
        {"A4", 210, 297, 0, "210x297"},
        {"A3 landscape", 297, 420, 1, "420x297"},
        {"A5", 148, 210, 0, "148x210"},
    };
    for (const Case &c : cases) {
        TReportShablon rs;
        Make(rs, c.w, c.h, c.orientation, 30);
        ASSERT_GE(rs.pagesCount(), 2) << c.name;
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ExportFileDialog = [&](const QString &Filter, const QString &Ext) {
            EXPECT_EQ(Filter, QStringLiteral("PDF file (*.pdf)"));
            EXPECT_EQ(Ext, QStringLiteral("pdf"));
            return file;
        };
        rs.ExportToPDF();
        const QStringList sizes = PageSizes(file);
        EXPECT_EQ(sizes.size(), rs.pagesCount()) << c.name;
        EXPECT_EQ(sizes.value(0), c.size) << c.name;
        // Outside the list value returns an empty string, so a failed export ends in a failed
        // comparison and not in a crash.
        EXPECT_EQ(sizes.value(sizes.size() - 1), c.size) << c.name;
        const QString text = Tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Ведомость камер %1").arg(rs.pagesCount()))) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("Камера ТК-7"))) << c.name;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReportOutput, ThePdfFrameIsDrawnAtTheMargins)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    TReportShablon rs;
    Make(rs, 210, 297, 0, 3);
    const QString file = dir.filePath(QStringLiteral("frame.pdf"));
    WritePdf(file, {rs.pagesCount(), rs.PageWidth, rs.PageHeight, [&](int I, const TSchemViewParams &V) { rs.GetPage(I)->Print(V); }});
    // At 96 dpi an image pixel equals a layout pixel, so MMToPix gives image coordinates directly.
    // Three rows fit on one page, and the picture is named p-1.png.
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), file, dir.filePath(QStringLiteral("p"))});
    QImage img(dir.filePath(QStringLiteral("p-1.png")));
    ASSERT_FALSE(img.isNull());
    // Frame colour 0x0000FF is red; the left side runs at 10 mm.
    const int x = qRound(MMToPix(10)), y = img.height() / 2;
    int red = 0;
    // The margin is at 37.8 pixels, rounded to 38. The 1 mm line is under 4 pixels wide, so its
    // neighbours are tried too and one red pixel is enough.
    for (int dx = -2; dx <= 2; ++dx) {
        const QColor c = img.pixelColor(x + dx, y);
        red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
    EXPECT_GT(red, 0);
    // The rows end about 85 mm from the top, well above the middle of the sheet, so the centre
    // shows that the frame is an outline without a fill.
    const QColor inside = img.pixelColor(img.width() / 2, y);
    EXPECT_EQ(inside, QColor(Qt::white));
}

// The bytes are checked first and need no tools. The conversion follows where LibreOffice is
// installed, so a skip comes after the RTF checks have run.
TEST_F(ReportOutput, TheWordDocumentHasThePageSizeAndOnePicturePerPage)
{
    TReportShablon rs;
    Make(rs, 297, 420, 1, 15);
    // 15 rows and the title need 315 mm on a sheet 297 mm high, hence two pages.
    ASSERT_EQ(rs.pagesCount(), 2);
    const QString file = dir.filePath(QStringLiteral("Отчет.doc"));
    ExportFileDialog = [&](const QString &, const QString &Ext) {
        EXPECT_EQ(Ext, QStringLiteral("doc"));
        return file;
    };
    rs.ExportToWord();
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_EQ(rtf.count("\\pngblip"), rs.pagesCount());
    // The page break stands before each page except the first, so two pages have one.
    EXPECT_EQ(rtf.count("\\pagebb"), rs.pagesCount() - 1);
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() || !HaveTools())
        GTEST_SKIP() << "LibreOffice or poppler-utils are not installed";
    const QString out = dir.filePath(QStringLiteral("lo"));
    // A profile inside the temporary directory keeps this run apart from the user's settings and
    // from a LibreOffice that is already open.
    RunExternalToolFull(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") +
                                                        QString::fromLatin1(QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toEncoded()),
                                                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                                    QStringLiteral("--outdir"), out, file},
                        QString(), ExternalToolTimeoutMs);
    const QString pdf = out + QStringLiteral("/Отчет.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const QStringList sizes = PageSizes(pdf);
    EXPECT_EQ(sizes.size(), rs.pagesCount());
    EXPECT_EQ(sizes.value(0), QStringLiteral("420x297"));
    const QString images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Each row of the pdfimages list begins with its page number, so the pattern asks for at least
    // one image on every page.
    for (int p = 1; p <= rs.pagesCount(); ++p)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n) +%1 +\\d+ image").arg(p)).match(images).hasMatch()) << p << images.toStdString();
}

TEST_F(ReportOutput, AnOversizedSheetIsRefusedForTheWordProcessor)
{
    TReportShablon rs;
    Make(rs, 600, 297, 0, 1);
    const QString file = dir.filePath(QStringLiteral("big.doc"));
    ExportFileDialog = [&](const QString &, const QString &) { return file; };
    rs.ExportToWord();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка! Слишком большой формат листа")});
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ReportOutput, HtmlHasSevenFixedLinesAndAPngPerPage)
{
    TReportShablon rs;
    Make(rs, 210, 297, 0, 30);
    const int n = rs.pagesCount();
    ASSERT_GE(n, 2);
    const QString file = dir.filePath(QStringLiteral("мой отчет.html"));
    ExportFileDialog = [&](const QString &Filter, const QString &) {
        EXPECT_EQ(Filter, QStringLiteral("HTML file (*.html)"));
        return file;
    };
    rs.ExportToHtml();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    const QList<QByteArray> lines = text.split('\n');
    // Seven fixed lines and one picture line per page, each ended by CR LF; three pages would make
    // 10.
    EXPECT_EQ(text.count("\r\n"), 7 + n);
    EXPECT_EQ(lines.value(0), "<!DOCTYPE html>\r");
    // Five fixed lines come first, so index 5 is the first picture. The link holds the name as
    // percent-encoded UTF-8, with %20 for the space, while the file on disk keeps the readable
    // name.
    EXPECT_EQ(lines.value(5), "<p><img src=\"%D0%BC%D0%BE%D0%B9%20%D0%BE%D1%82%D1%87%D0%B5%D1%82_1.png\">\r");
    for (int i = 1; i <= n; ++i) {
        const QString pic = dir.filePath(QStringLiteral("мой отчет_%1.png").arg(i));
        ASSERT_TRUE(QFile::exists(pic)) << i;
        const QString kind = Tool(QStringLiteral("file"), {QStringLiteral("-b"), pic});
        // Without the file utility the output is empty and the size is not checked. A4 at 96 dpi
        // is 793.7 x 1122.5 pixels, so 794 x 1123 is expected.
        if (!kind.isEmpty())
            EXPECT_TRUE(kind.startsWith(QStringLiteral("PNG image data, %1 x %2").arg(qRound(rs.PageWidth)).arg(qRound(rs.PageHeight))))
                << kind.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Picture1.png"))));
}

TEST_F(ReportOutput, CancelledDialogsWriteNothing)
{
    TReportShablon rs;
    Make(rs, 210, 297, 0, 3);
    ExportFileDialog = [](const QString &, const QString &) { return QString(); };
    rs.ExportToPDF();
    rs.ExportToWord();
    rs.ExportToHtml();
    int printed = 0;
    // Returning false means cancel. The counter proves that the dialog was reached, which the
    // absence of files alone would not.
    PrintDialogFunc = [&](QPrinter &, int) {
        ++printed;
        return false;
    };
    rs.Print();
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportOutput, PrintingPrintsOnlyTheChosenPages)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    TReportShablon rs;
    // 40 rows and the title need 815 mm, so sheets of 297 mm give at least three pages and the
    // range 2 to 3 exists.
    Make(rs, 210, 297, 0, 40);
    ASSERT_GE(rs.pagesCount(), 3);
    rs.SetCaption(QStringLiteral("Камеры"));
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    QString job;
    PrintDialogFunc = [&](QPrinter &P, int Count) {
        EXPECT_EQ(Count, rs.pagesCount());
        P.setOutputFormat(QPrinter::PdfFormat);
        P.setOutputFileName(file);
        // The lambda sets the printer up as a dialog would. Pages are counted from 1, so 2 to 3
        // leaves out the title page.
        P.setPrintRange(QPrinter::PageRange);
        P.setFromTo(2, 3);
        return true;
    };
    rs.Print();
    EXPECT_EQ(PageSizes(file), (QStringList{QStringLiteral("210x297"), QStringLiteral("210x297")}));
    const QString text = Tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_FALSE(text.contains(QStringLiteral("Ведомость"))) << "page 1 holds the title";
    EXPECT_TRUE(text.contains(QStringLiteral("Камера ТК-")));
    const QString title = Tool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(title.contains(QStringLiteral("\"Вельмор\" отчет - Камеры"))) << title.toStdString();
}

} // namespace
