// What the temperature schedule window gives out, as a user asks for it from "Расчет" ->
// "Температурный график": the table and the actual points written as workbooks and read back by
// python3-openpyxl, the chart copied as a bitmap and as a metafile (read by emf2svg-conv), and
// the printout saved as PDF from the preview and read by pdftotext.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "calc/RezhimForm.h"
#include "platform/TreeGrid.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using TempScheduleOutput = TScenario;

// The sheet's rows read by openpyxl; empty without it.
QJsonArray SheetRows(const QString &File)
{
    // The script is passed with -c, so the workbook's path arrives as sys.argv[1]. Only the active
    // sheet is read, and default=str turns values that JSON cannot hold, such as dates, into text.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import sys, json, openpyxl\n"
                                                                              "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                                              "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()], default=str))\n"),
                                         File});
    // A tool that does not start and a script that ends with an error, for instance on a failed
    // import, both give the empty array.
    return py && py->ExitCode == 0 ? QJsonDocument::fromJson(py->Out.toUtf8()).array() : QJsonArray();
}

} // namespace

// The schedule window is modal, so everything done in it happens inside the driver's function.
// Results are copied into the locals declared before the driver and checked once the window is
// closed.
TEST_F(TempScheduleOutput, TheTableExportsTheChartCopiesAndThePrintoutReadBack)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    const QString tableFile = dir.filePath(QStringLiteral("table.xlsx")), factFile = dir.filePath(QStringLiteral("fact.xlsx"));
    const QString pdf = dir.filePath(QStringLiteral("График.pdf")), emfFile = dir.filePath(QStringLiteral("chart.emf"));
    QStringList table, fact;
    QImage bitmap;
    QByteArray emf, svg;
    bool previewSeen = false;
    ModalDriver drive([&](QWidget *w) {
        auto *f = dynamic_cast<TRezhimForm *>(w);
        if (!f)
            return;
        // The table may be filled some time after the window opens. On a timeout the macro returns
        // from this function, not from the test.
        QTRY_VERIFY_WITH_TIMEOUT(f->TempsVST->TopCount() > 0, 10000);
        for (int i = 0; i < f->TempsVST->TopCount(); ++i)
            table << f->TempsVST->Text(f->TempsVST->TopNode(i), 0) + QLatin1Char('|') + f->TempsVST->Text(f->TempsVST->TopNode(i), 1);
        // One column is enough here, because the list is later used for the number of points.
        for (int i = 0; i < f->FactChartVST->TopCount(); ++i)
            fact << f->FactChartVST->Text(f->FactChartVST->TopNode(i), 0);
        // The file question is a replaceable global function. The old one is put back after both
        // exports, since the replacements refer to locals of this test and must not outlive it.
        const auto ask = AskExcelFileName;
        AskExcelFileName = [&](QWidget *, const QString &) { return tableFile; };
        QTest::mouseClick(f->ExcelBtn, Qt::LeftButton);
        AskExcelFileName = [&](QWidget *, const QString &) { return factFile; };
        QTest::mouseClick(f->ExportFactChartBtn, Qt::LeftButton);
        AskExcelFileName = ask;
        f->CopyBitmap();
        // The image is taken at once, because CopyMetafile puts new content on the same clipboard.
        bitmap = QApplication::clipboard()->image();
        f->CopyMetafile();
        // With no clipboard data both arrays stay empty, and the check on emf after the window
        // closes reports it.
        if (const QMimeData *m = QApplication::clipboard()->mimeData()) {
            emf = m->data(QStringLiteral("image/x-emf"));
            svg = m->data(QStringLiteral("image/svg+xml"));
        }
        const TExportFileDialog savedDialog = ExportFileDialog;
        ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
        {
            // The preview is modal too, so its driver is in place before PrintBtn is clicked. It
            // presses the PDF button and closes the preview, which lets the click return.
            TModalOf<TReportPreviewForm> preview([&](TReportPreviewForm *p) {
                previewSeen = true;
                auto *bar = p->findChild<QToolBar *>();
                QTest::mouseClick(bar->widgetForAction(p->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
                p->close();
            });
            QTest::mouseClick(f->PrintBtn, Qt::LeftButton);
        }
        ExportFileDialog = savedDialog;
        f->close();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Температурный график")));
    // Waits until the driver has met a window and no modal one is left; before that the locals may
    // still be empty.
    QTRY_VERIFY_WITH_TIMEOUT(!drive.seen.isEmpty() && !QApplication::activeModalWidget(), 30000);
    ASSERT_FALSE(table.isEmpty());

    // the clipboard: a bitmap of the chart, a metafile that emf2svg-conv reads, SVG beside it
    EXPECT_FALSE(bitmap.isNull());
    EXPECT_GT(bitmap.width(), 100);
    ASSERT_FALSE(emf.isEmpty());
    EXPECT_TRUE(svg.contains("<svg"));
    // The converter is optional: without it the metafile is checked just for being present.
    if (QFile::exists(QStringLiteral("/usr/bin/emf2svg-conv"))) {
        QFile out(emfFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(emf);
        // Closing writes the buffered bytes out before the other program opens the file.
        out.close();
        const QString svgFile = dir.filePath(QStringLiteral("chart.svg"));
        const auto conv = RunExternalToolFull(QStringLiteral("/usr/bin/emf2svg-conv"), {QStringLiteral("-i"), emfFile, QStringLiteral("-o"), svgFile});
        ASSERT_TRUE(conv && conv->ExitCode == 0) << (conv ? conv->Err.toStdString() : "");
        QFile converted(svgFile);
        ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
        const QByteArray text = converted.readAll();
        EXPECT_TRUE(text.contains("<svg"));
        // Counting drawn elements tells a real chart from a valid but empty picture.
        EXPECT_GT(text.count("<path") + text.count("<polyline") + text.count("<line") + text.count("<polygon"), 10);
    }

    // the printout through the preview's PDF
    EXPECT_TRUE(previewSeen);
    ASSERT_TRUE(QFile::exists(pdf));
    // The "-" sends the text to standard output. If the tool is missing or fails, the text checks
    // are passed over, while the PDF's existence has already been asserted.
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}); text && text->ExitCode == 0) {
        EXPECT_TRUE(text->Out.contains(QStringLiteral("Температурный режим"))) << text->Out.toStdString();
        // the table's first outdoor temperature is printed
        EXPECT_TRUE(text->Out.contains(table.first().section(QLatin1Char('|'), 0, 0))) << text->Out.toStdString();
    }

    // both workbooks read back
    ASSERT_TRUE(QFile::exists(tableFile));
    ASSERT_TRUE(QFile::exists(factFile));
    const QJsonArray rows = SheetRows(tableFile);
    if (rows.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // The sheet has one heading row above the data, so table[0] is compared with rows[1].
    ASSERT_EQ(rows.size(), table.size() + 1);
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Наруж. воздуха"));
    EXPECT_EQ(rows[0].toArray()[1].toString(), QStringLiteral("В подающ. магистр."));
    for (int i = 0; i < table.size(); ++i) {
        const QJsonArray r = rows[i + 1].toArray();
        EXPECT_NEAR(r[0].toDouble(), table[i].section(QLatin1Char('|'), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 1e-9) << i;
        EXPECT_NEAR(r[1].toDouble(), table[i].section(QLatin1Char('|'), 1, 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 1e-9) << i;
    }
    const QJsonArray factRows = SheetRows(factFile);
    // Here too a heading row comes before the points.
    ASSERT_EQ(factRows.size(), fact.size() + 1);
    EXPECT_EQ(factRows[0].toArray()[3].toString(), QStringLiteral("В обратной магистрали"));
}
