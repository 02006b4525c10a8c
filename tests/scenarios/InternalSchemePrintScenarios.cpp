// Printing an internal scheme as a user reaches it: "Схема ТК-1" opened from the chamber's menu,
// "Печать" on the scheme window's toolbar, a printer chosen, the print scale typed, and the
// sheets written to JPG files one per sheet (ImageMagick identify reads each) and to metafiles
// (emf2svg-conv reads them).
#include "ScenarioKit.h"
#include "SchemeDrive.h"
#include "ExchangeTestKit.h"
#include "ExternalTool.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/PrintGostSchemForm.h"
#include "model/SchemObjectsArr.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// Prints a chamber's internal scheme through the real print dialog and checks the files left on
// disk. Two replaceable global functions, which supply the printer and the file name, are saved by
// the fixture, replaced by the test and put back afterwards. The toolbar button opens the dialog,
// and a modal handler works it: printer, scale, one print to JPG and one to metafiles. The sheet
// count and sheet size read in the dialog are then compared with the questions asked and the files
// written. The checks that need an external converter run last, so a machine without it still runs
// the others.
struct InternalSchemePrintScenario : TScenario
{
    void SetUp() override
    {
        TScenario::SetUp();
        fDialog = PrintSchemPrinterDialog;
        fSave = PrintSchemSaveFileName;
    }
    void TearDown() override
    {
        // The test's lambdas capture its locals by reference, and those are gone once the body has
        // returned, so the saved functions go back before anything else is torn down.
        PrintSchemPrinterDialog = fDialog;
        PrintSchemSaveFileName = fSave;
        TScenario::TearDown();
    }
    // "Схема ТК-1" opened from its chamber's menu on the schematic; none when a step fails.
    TElemSchemForm *OpenChamberScheme()
    {
        // IdElem is the id of the element that owns the scheme, not of the scheme itself, so it is
        // looked up among the chambers below.
        const int id = Server().Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
        TSchemObjectsArr *a = ObjectsManadger->Objects(obTKam);
        TSchemObject *tk = a ? a->Find(id) : nullptr;
        return tk ? OpenSchemeFromMenu(*this, tk) : nullptr;
    }
    // The tool button of the window's "Печать" on its toolbar.
    static QToolButton *PrintButton(TElemSchemForm *w)
    {
        // widgetForAction gives null for a toolbar that does not hold the action; the cast passes
        // the null on and the loop goes to the next bar.
        for (QToolBar *bar : w->findChildren<QToolBar *>())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(w->PrintBtn)))
                return b;
        return nullptr;
    }
    static void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        // The text goes in as key presses because setText does not emit textEdited; Return at the
        // end commits the value.
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }
    // A wide check box reacts only over its indicator and label, so the click lands 6 pixels from
    // the left edge and not in the centre, which may be empty.
    static void ClickBox(QCheckBox *Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }

private:
    std::function<bool(QPrinter &, QWidget *)> fDialog;
    std::function<QString(QWidget *)> fSave;
};

} // namespace

TEST_F(InternalSchemePrintScenario, TheChamberSchemeIsPrintedToJpgSheetsAndToMetafiles)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenChamberScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *print = PrintButton(w);
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->isEnabled());
    EXPECT_EQ(print->toolTip(), QStringLiteral("Печать схемы"));

    QTemporaryDir dir;
    // the printer the user picks in the setup dialog: a PDF printer at 100 dpi on a small sheet
    PrintSchemPrinterDialog = [&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath(QStringLiteral("схема.pdf")));
        p.setResolution(100);
        // 100 x 80 mm at 100 dpi is about 394 x 315 dots, small enough for an enlarged scheme to
        // spread over several sheets.
        p.setPageSize(QPageSize(QSizeF(100, 80), QPageSize::Millimeter, QStringLiteral("лист")));
        p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return true;
    };
    QString chosen = dir.filePath(QStringLiteral("ТК-1.jpg"));
    // The name is captured by reference, so changing the variable between the two prints changes
    // the answer given to the second one.
    PrintSchemSaveFileName = [&](QWidget *) { return chosen; };
    int sheets = 0;
    QSize sheet;
    bool shown = false;
    TModalOf<TPrintGostSchemeForm> drive([&](TPrintGostSchemeForm *f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Печать - элементы схемы"));
        QTest::mouseClick(f->ChoosePrinterBtn, Qt::LeftButton);
        EXPECT_EQ(f->Label6->text(), QStringLiteral("PDF"));
        // a print scale at which the scheme takes several sheets
        for (int percent = 150; percent <= 500 && f->Grid.ColCount * f->Grid.RowCount < 2; percent += 50)
            TypeInto(f->PrnScaleEdit, QString::number(percent));
        // The loop above stops at the first scale giving two cells, or after 500. ColCount and
        // RowCount serve here as last indices: columns 1 to 2 and rows 1 to 1 give 2 * 1 = 2
        // sheets.
        sheets = (f->Grid.ColCount - f->Grid.FirstCol + 1) * (f->Grid.RowCount - f->Grid.FirstRow + 1);
        // Kept for the identify check below: each JPG must measure PageW + 200 by PageH + 200
        // pixels.
        sheet = QSize(f->PageW + 200, f->PageH + 200);
        EXPECT_EQ(f->PagesLabel->text(), f->PagesText());
        // to JPG files, one per sheet
        ClickBox(f->PrintFileCB);
        f->FilePrintFormatCB->setFocus();
        QTest::keyClick(f->FilePrintFormatCB, Qt::Key_End);
        EXPECT_EQ(f->FilePrintFormatCB->currentText(), QStringLiteral("JPG"));
        // Clicked only when off, since a click on a box already checked would clear it.
        if (!f->PagesPrintCB->isChecked())
            ClickBox(f->PagesPrintCB);
        QTest::mouseClick(f->PrintBtn, Qt::LeftButton);
        // then to metafiles
        f->FilePrintFormatCB->setFocus();
        // Home picks the first format of the list, which is why FileFormat is expected to be 0 at
        // the end.
        QTest::keyClick(f->FilePrintFormatCB, Qt::Key_Home);
        chosen = dir.filePath(QStringLiteral("ТК-1.emf"));
        QTest::mouseClick(f->PrintBtn, Qt::LeftButton);
        f->close();
    });
    // Five minutes, as both prints run inside this one dialog.
    drive.guard.start(300000);
    QTest::mouseClick(print, Qt::LeftButton);
    // Both conditions are needed: before the dialog opens no modal window is active, and while it
    // is open the handler has already been seen.
    Until([&] { return drive.seen && !QApplication::activeModalWidget(); });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(drive.timedOut);
    ASSERT_GE(sheets, 2);
    // The question names the sheet count and comes once per print, hence two.
    EXPECT_EQ(questions.count(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(sheets)), 2) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // the user's settings took what the boxes say
    EXPECT_TRUE(ParamSet.PrintOpt.PrintFile);
    EXPECT_TRUE(ParamSet.PrintOpt.OnPages);
    EXPECT_EQ(ParamSet.PrintOpt.FileFormat, 0);

    const bool identify = HasTool("identify");
    for (int n = 1; n <= sheets; ++n) {
        // The sheet number goes in before the extension: ТК-1.jpg becomes ТК-1_1.jpg, ТК-1_2.jpg
        // and so on.
        const QString jpg = dir.filePath(QStringLiteral("ТК-1_%1.jpg").arg(n));
        SCOPED_TRACE(jpg.toStdString());
        ASSERT_TRUE(QFile::exists(jpg));
        if (identify) {
            const auto out = RunExternalTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), jpg}, QString());
            ASSERT_TRUE(out);
            EXPECT_EQ(out->trimmed(), QStringLiteral("JPEG %1 %2").arg(sheet.width()).arg(sheet.height()));
        }
        // The name was chosen with ".emf" but the files are looked for with ".EMF", which matters
        // on a file system that tells case apart.
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ТК-1_%1.EMF").arg(n))));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ТК-1_%1.jpg").arg(sheets + 1))));
    // The skip leaves the body here, so just the metafile conversion is lost; a failure recorded
    // above still fails the test.
    if (!HasTool("emf2svg-conv"))
        GTEST_SKIP() << "emf2svg is not installed";
    for (int n = 1; n <= sheets; ++n) {
        const QString svg = dir.filePath(QStringLiteral("ТК-1_%1.svg").arg(n));
        const auto r = RunExternalToolFull(QStringLiteral("emf2svg-conv"),
                                           {QStringLiteral("-i"), dir.filePath(QStringLiteral("ТК-1_%1.EMF").arg(n)), QStringLiteral("-o"), svg});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
        QFile s(svg);
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        EXPECT_TRUE(s.readAll().contains("<svg"));
    }
}
