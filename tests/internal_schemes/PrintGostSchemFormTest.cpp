// The print window of an internal scheme over "Схема ТК-1": sheets, first sheets and status text for
// several extents, print scales and printer resolutions recomputed by python3; origin moves and
// the arrow-key repeat; the boxes refusing text that is no whole number and print scales outside
// 5..500; page file names; sheets to JPG (identify), to EMF (emf2svg-conv) and to a PDF printer
// (pdftotext); the whole area in one picture and its size limit; the printer's name label; the
// paint modes; the wheel.
#include "ExchangeTestKit.h"
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/PrintGostSchemForm.h"
#include "model/elements/ElemSupport.h"
#include "schematic/OneLineSchems.h"
#include "shell/settings/VLSettings.h"
#include "styles/VLSymbols.h"
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

namespace {

// A printer as the setup dialog leaves it: a PDF file, its resolution, its sheet and margins.
struct TPdfPrinter
{
    // Tests fill these values before calling Form, because the replaced setup dialog reads them at
    // the moment the button is clicked.
    int Dpi = 150;
    QSizeF PageMm{210, 297};
    double MarginMm = 5;
    // Empty means out.pdf in the test's temporary directory.
    QString File;
};

// Fixture for the print window. It replaces the printer dialog and the save dialog with functions
// that answer from Pdf and Chosen, opens "Схема ТК-1" on demand and builds the print window over
// that scheme's manager. The print settings, the picture size limit and both dialog functions are
// globals, so they are saved in SetUp and put back in TearDown.
class PrintGostWindow : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        SymbolsManadger.Load();
        InstallElemSchemWindows();
        // The current values are taken before anything below changes them; TearDown writes exactly
        // these back.
        fOpt = ParamSet.PrintOpt;
        fMaxBytes = MaxPageImageBytes;
        fDialog = PrintSchemPrinterDialog;
        fSave = PrintSchemSaveFileName;
        // A known start for the print tests: colour, to the printer, format 0 (EMF) and no
        // separate sheets, whatever the settings held before.
        ParamSet.PrintOpt.BW = false;
        ParamSet.PrintOpt.PrintFile = false;
        ParamSet.PrintOpt.FileFormat = 0;
        ParamSet.PrintOpt.OnPages = false;
        // Sets up the printer from Pdf without showing a dialog. Pdf is read on each call, so a
        // changed Pdf takes effect only after the printer is chosen again. Returning true stands
        // for the user's OK.
        PrintSchemPrinterDialog = [this](QPrinter &p, QWidget *) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(Pdf.File.isEmpty() ? dir.filePath(QStringLiteral("out.pdf")) : Pdf.File);
            p.setResolution(Pdf.Dpi);
            p.setPageSize(QPageSize(Pdf.PageMm, QPageSize::Millimeter, QStringLiteral("лист")));
            p.setPageMargins(QMarginsF(Pdf.MarginMm, Pdf.MarginMm, Pdf.MarginMm, Pdf.MarginMm), QPageLayout::Millimeter);
            return true;
        };
        // An empty Chosen plays the cancelled save dialog.
        PrintSchemSaveFileName = [this](QWidget *) { return Chosen; };
    }
    void TearDown() override
    {
        // The print window works on the scheme window's manager, so it must go before the scheme
        // windows are deleted below.
        f.reset();
        // The windows are collected first and held by QPointer: if deleting one also destroys
        // another, its entry turns null and the later delete does nothing.
        QList<QPointer<TElemSchemForm>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TElemSchemForm *>(w))
                open << s;
        for (const QPointer<TElemSchemForm> &s : open)
            delete s.data();
        ElemWindowLinks.NewElemSchem = nullptr;
        ElemWindowLinks.FocusElemSchem = nullptr;
        ElemWindowLinks.ShowInElemSchem = nullptr;
        OneLineSchemLinks = TOneLineSchemLinks{};
        ParamSet.PrintOpt = fOpt;
        MaxPageImageBytes = fMaxBytes;
        PrintSchemPrinterDialog = fDialog;
        PrintSchemSaveFileName = fSave;
        GostSchemeServer::TearDown();
    }
    TElemSchemForm *Scheme()
    {
        // The window is opened once per test and reused, so a selection or a view set through it
        // is still there when Form builds the next print window. It is deleted in TearDown with
        // the other open scheme windows.
        if (!fScheme) {
            const int id = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
            fScheme = ElemWindowLinks.NewElemSchem(TElemSchemKind::stKamera, 2, QStringLiteral("Схема ТК-1"), id, false);
        }
        return fScheme;
    }
    // The print window over the scheme, shown, its printer chosen through the setup dialog
    // unless told otherwise.
    TPrintGostSchemeForm *Form(bool ChoosePrinter = true)
    {
        // The earlier print window is destroyed before the new one is built, so pointers returned
        // by a previous Form call are invalid from here on.
        f.reset();
        if (!Scheme())
            return nullptr;
        // The window gets no parent, so the unique_ptr is its only owner.
        f = std::make_unique<TPrintGostSchemeForm>(nullptr, fScheme->Manadger());
        f->resize(800, 600);
        f->show();
        QApplication::processEvents();
        // The click goes through the replaced dialog, so the window takes its resolution and sheet
        // from the current Pdf.
        if (ChoosePrinter)
            QTest::mouseClick(f->ChoosePrinterBtn, Qt::LeftButton);
        return f.get();
    }
    // Types into a box as the user does: the old text selected and replaced, Enter at the end.
    static void TypeInto(QLineEdit *Edit, const QString &Text, bool Enter = true)
    {
        Edit->setFocus();
        Edit->selectAll();
        // Backspace removes the whole selection, so the typed text starts in an empty box.
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
        if (Enter)
            QTest::keyClick(Edit, Qt::Key_Return);
    }
    // Pastes a text into a box over the old one and presses Enter.
    static void Paste(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        // setText puts the text in without key events, so letters that would not pass as
        // keystrokes still reach the check made on Enter.
        Edit->setText(Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }
    // Clicks 6 pixels from the left edge, where the check mark is. The centre of a wide check box
    // can lie beyond its caption, and a click there changes nothing.
    static void ClickBox(QCheckBox *Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }
    // A print scale at which the scheme takes at least Sheets sheets.
    static void ScaleForSheets(TPrintGostSchemeForm *F, int Sheets)
    {
        // Tries 100, 150, 200 and so on up to 500 % and stops as soon as the grid is large enough.
        // If 500 % is not enough it simply ends, so callers check the number of sheets themselves.
        // The product also counts sheets before the first column and row, which may not be
        // printed.
        for (int percent = 100; percent <= 500 && F->Grid.ColCount * F->Grid.RowCount < Sheets; percent += 50)
            TypeInto(F->PrnScaleEdit, QString::number(percent));
    }
    static QString Identify(const QString &File)
    {
        // Gives the format and size as one text, such as "JPEG 394 315", or an empty text when the
        // tool gives no output.
        const auto out = RunExternalTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), File}, QString());
        return out ? out->trimmed() : QString();
    }

    TPdfPrinter Pdf;
    QTemporaryDir dir;
    QString Chosen;
    std::unique_ptr<TPrintGostSchemeForm> f;

private:
    TElemSchemForm *fScheme = nullptr;
    TPrintOpt fOpt;
    // The picture size limit in force before the test; one test lowers it to provoke the refusal.
    qint64 fMaxBytes = 0;
    std::function<bool(QPrinter &, QWidget *)> fDialog;
    std::function<QString(QWidget *)> fSave;
};

// The sheets of one window state recomputed from the window's formulas: per input line
// "left top right bottom x0 y0 x0new y0new dpi screen prnscale pagew pageh" (the cover rectangle,
// the origin before and after a move, the printer's and the screen's resolutions, the print scale,
// the printer's page in pixels) the output line "ratio firstcol cols firstrow rows|status".
const char *kSheets = R"PY(
import sys, math
for line in sys.stdin.read().split("\n"):
    if not line.strip():
        continue
    l, t, r, b, x0, y0, x1, y1, dpi, scr, prn, pw, ph = [float(v) for v in line.split()]
    minx, maxx = round(l - x0), round(r - x0)
    miny, maxy = round(t - y0), round(b - y0)
    # the origin typed into the position boxes: the extents shifted by the rounded difference
    minx += round(x0 - x1); maxx += round(x0 - x1)
    miny += round(y0 - y1); maxy += round(y0 - y1)
    ratio = dpi / scr * prn / 100
    w, h = pw - 200, ph - 200
    cols, rows = math.trunc(maxx * ratio / w) + 1, math.trunc(maxy * ratio / h) + 1
    fc, fr = math.trunc(minx * ratio / w) + 1, math.trunc(miny * ratio / h) + 1
    print("%.6f %d %d %d %d|Ширина: %d; Высота: %d; Всего: %d" % (ratio, fc, cols, fr, rows, cols, rows, cols * rows))
)PY";

} // namespace

// The caption keeps 20 characters and the hint 32. A name of exactly 20 characters stays whole;
// the 24-character name gets three dots in the caption but fits the hint; the longest one is cut
// in both, and the hint gets no dots. An empty name gives two empty texts.
TEST(PrintGostSchem, PrinterNameLabelCutsLongNames)
{
    const struct
    {
        QString name, caption, hint;
    } rows[] = {
        {QStringLiteral("HP LaserJet"), QStringLiteral("HP LaserJet"), QStringLiteral("HP LaserJet")},
        {QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890")},
        {QStringLiteral("Принтер отдела сетей 2-й"), QStringLiteral("Принтер отдела сетей..."), QStringLiteral("Принтер отдела сетей 2-й")},
        {QStringLiteral("Kyocera ECOSYS M2040dn (этаж 3, кабинет 301)"), QStringLiteral("Kyocera ECOSYS M2040..."),
         QStringLiteral("Kyocera ECOSYS M2040dn (этаж 3, ")},
        {QString(), QString(), QString()},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        const TPrinterNameLabel l = PrinterNameLabel(r.name);
        EXPECT_EQ(l.Caption, r.caption);
        EXPECT_EQ(l.Hint, r.hint);
    }
    EXPECT_EQ(PrinterNameLabel(QString(25, QLatin1Char('x'))).Caption, QString(20, QLatin1Char('x')) + QStringLiteral("..."));
}

// The extension chosen by the user is replaced by the one of the output kind, and a number above 0
// is put before it. Only the last extension of the file name goes, so a.b.emf keeps a.b, and a dot
// in a directory name such as п.d is left alone. Number 0 means a single file without a number.
TEST(PrintGostSchem, PageFileNamesWithAndWithoutSheetNumbers)
{
    const struct
    {
        const char *chosen;
        TPrintOutKind kind;
        int number;
        const char *file;
    } rows[] = {
        {"/tmp/п/схема.jpg", TPrintOutKind::Jpeg, 3, "/tmp/п/схема_3.jpg"},
        {"/tmp/п/схема.jpg", TPrintOutKind::Jpeg, 0, "/tmp/п/схема.jpg"},
        {"/tmp/п/схема", TPrintOutKind::Emf, 1, "/tmp/п/схема_1.EMF"},
        {"/tmp/п/a.b.emf", TPrintOutKind::Emf, 0, "/tmp/п/a.b.EMF"},
        {"/tmp/п/лист.png", TPrintOutKind::Bmp, 12, "/tmp/п/лист_12.bmp"},
        {"/tmp/п.d/лист", TPrintOutKind::Bmp, 0, "/tmp/п.d/лист.bmp"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.chosen);
        EXPECT_EQ(PrintPageFileName(QString::fromUtf8(r.chosen), r.kind, r.number), QString::fromUtf8(r.file));
    }
    // The same indexes are used for the format box in the tests below: 0 EMF, 1 BMP, 2 JPEG.
    EXPECT_EQ(PrintFileKind(0), TPrintOutKind::Emf);
    EXPECT_EQ(PrintFileKind(1), TPrintOutKind::Bmp);
    EXPECT_EQ(PrintFileKind(2), TPrintOutKind::Jpeg);
}

// Each row puts the window into one state and writes two lines: the input for the Python script
// and what the window shows. The script runs once at the end, and its output must equal the
// window's lines character for character.
TEST_F(PrintGostWindow, SheetsAndStatusForExtentsScalesAndResolutionsAsPythonComputesThem)
{
    const struct
    {
        const char *name;
        int dpi;
        QSizeF pageMm;
        double marginMm;
        int prnScale;
        bool oneElement; // the cover of one selected element
        int moveX, moveY; // origin typed into the position boxes, relative to the start
    } rows[] = {
        {"A4 at 150 dpi", 150, {210, 297}, 5, 100, false, 0, 0},
        {"A4 at 300 dpi, 250 %", 300, {210, 297}, 10, 250, false, 0, 0},
        {"small sheet at 600 dpi, 500 %", 600, {100, 80}, 0, 500, false, 0, 0},
        {"5 % on one sheet", 72, {210, 297}, 5, 5, false, 0, 0},
        {"one element", 300, {100, 80}, 5, 300, true, 0, 0},
        {"origin moved left and up", 600, {100, 80}, 0, 300, false, -150, -60},
        {"origin moved into the scheme", 300, {60, 50}, 0, 400, false, 40, 25},
    };
    QStringList input, seen;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(Scheme(), nullptr);
        TGostObjectsManadger *m = Scheme()->Manadger();
        // The scheme window is shared by all rows, so the selection made for "one element" would
        // otherwise still narrow the cover in the rows after it.
        m->ClearSelection();
        if (r.oneElement) {
            // Measured while nothing is selected, so it is the whole scheme; the cover read again
            // further down is that of the selection.
            const TRealRect all = m->GetCoverRect();
            // The rectangle spans the left third at full height, widened by one unit at the left,
            // top and bottom so that elements on the edge are inside. A scheme from 0 to 300 would
            // be searched from -1 to 100.
            m->MakeObjSelection({int(all.Left) - 1, int(all.Top) - 1}, {int(all.Left + (all.Right - all.Left) / 3), int(all.Bottom) + 1}, {});
            ASSERT_GT(m->SelectionCount(), 0);
        }
        // Must precede Form, which chooses the printer and so passes these values on.
        Pdf = TPdfPrinter{r.dpi, r.pageMm, r.marginMm, {}};
        TPrintGostSchemeForm *w = Form();
        ASSERT_NE(w, nullptr);
        TypeInto(w->PrnScaleEdit, QString::number(r.prnScale));
        ASSERT_EQ(w->PrnScale(), r.prnScale);
        const TRealRect c = m->GetCoverRect();
        // The origin before the move. The script needs both origins, because the window shifts its
        // extents by the rounded difference instead of measuring them anew.
        const float x0 = w->X0, y0 = w->Y0;
        // The box holds whole numbers, so the move starts from the rounded origin. A row with 0
        // leaves the box untouched and the origin unrounded.
        if (r.moveX != 0)
            Paste(w->XEdit, QString::number(qRound(x0) + r.moveX));
        if (r.moveY != 0)
            Paste(w->YEdit, QString::number(qRound(y0) + r.moveY));
        // The printable area in pixels, margins taken off. A4 at 150 dpi with 5 mm margins is 200
        // mm wide, about 1181 pixels; the script takes 200 off that, leaving about 981 per sheet.
        const QSize page = w->Printer.pageLayout().paintRectPixels(r.dpi).size();
        // 17 digits carry a double and 9 digits a float without loss, so the script rounds the
        // same values as the window does.
        input << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                     .arg(c.Left, 0, 'g', 17).arg(c.Top, 0, 'g', 17).arg(c.Right, 0, 'g', 17).arg(c.Bottom, 0, 'g', 17)
                     .arg(double(x0), 0, 'g', 9).arg(double(y0), 0, 'g', 9).arg(double(w->X0), 0, 'g', 9).arg(double(w->Y0), 0, 'g', 9)
                     .arg(r.dpi).arg(96).arg(r.prnScale).arg(page.width()).arg(page.height());
        // The ratio combines both resolutions and the print scale: 300 dpi at 250 % gives 300 / 96
        // * 2.5 = 7.8125, printed with six decimals as the script does.
        seen << QStringLiteral("%1 %2 %3 %4 %5|%6").arg(w->PSRatio, 0, 'f', 6).arg(w->Grid.FirstCol).arg(w->Grid.ColCount)
                    .arg(w->Grid.FirstRow).arg(w->Grid.RowCount).arg(w->PagesLabel->text());
        EXPECT_EQ(w->PagesLabel->text(), w->PagesText());
        // The boxes count from sheet 1, not from the first sheet with content, so their length is
        // the number of the last column or row.
        EXPECT_EQ(w->ColCBox->count(), w->Grid.ColCount);
        EXPECT_EQ(w->RowCBox->count(), w->Grid.RowCount);
        // labels print with the printer-to-screen ratio
        EXPECT_DOUBLE_EQ(ParamSet.PrintOpt.PrintPerScreen, r.dpi / 96.0);
    }
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kSheets)}, input.join(QLatin1Char('\n')));
    // Without Python the window's own checks above have still run for every row; only the
    // comparison is skipped.
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), out->trimmed().toStdString()) << input.join(QLatin1Char('\n')).toStdString();
    // the table covers one sheet, several sheets and a first sheet past the first column and row
    EXPECT_TRUE(seen.join(QLatin1Char('\n')).contains(QStringLiteral("|Ширина: 1; Высота: 1; Всего: 1")));
}

TEST_F(PrintGostWindow, OriginMovesShiftTheExtentsAndTheArrowRepeatStartsSlowAtEveryPress)
{
    Pdf.Dpi = 300;
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->XEdit->text(), QString::number(qRound(w->X0)));
    EXPECT_EQ(w->MinX, 0) << "the origin starts at the cover's corner";
    // The extents before any move; all later expectations are counted from these.
    const int minX = w->MinX, maxX = w->MaxX, minY = w->MinY, maxY = w->MaxY;
    Paste(w->XEdit, QString::number(qRound(w->X0) + 10));
    // The extents are relative to the origin, so they move against it: 10 more in X takes the left
    // extent from 0 to -10.
    EXPECT_EQ(w->MinX, minX - 10);
    EXPECT_EQ(w->MaxX, maxX - 10);
    Paste(w->YEdit, QString::number(qRound(w->Y0) - 7));
    EXPECT_EQ(w->MinY, minY + 7);
    EXPECT_EQ(w->MaxY, maxY + 7);

    // Left adds the step to X once per tick; past 20 ticks the tick is 20 ms
    const int x = w->XEdit->text().toInt();
    QTest::keyPress(w->XEdit, Qt::Key_Left);
    EXPECT_TRUE(w->BtnTimer->isActive());
    // The slow rate at the start of a press. Only later ticks shorten it.
    EXPECT_EQ(w->BtnTimer->interval(), 50);
    // The ticks are called directly, so their number does not depend on timing. The 21st is the
    // first past 20 and switches the interval to 20 ms.
    for (int i = 0; i < 21; ++i)
        w->BtnTimerTimer();
    EXPECT_EQ(w->XEdit->text().toInt(), x + 21);
    EXPECT_EQ(qRound(w->X0), x + 21);
    EXPECT_EQ(w->BtnTimer->interval(), 20);
    QTest::keyRelease(w->XEdit, Qt::Key_Left);
    EXPECT_FALSE(w->BtnTimer->isActive());
    // the next press starts slow again; Right with Shift subtracts 10
    QTest::keyPress(w->XEdit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->BtnTimer->interval(), 50);
    // The tick count must start again at each press; otherwise the count left by the 21 ticks
    // above would make this press fast at once.
    EXPECT_EQ(w->Arrows.Count, 0);
    w->BtnTimerTimer();
    // 21 steps up from before, then one step of 10 down: x + 21 - 10 = x + 11.
    EXPECT_EQ(w->XEdit->text().toInt(), x + 11);
    QTest::keyRelease(w->XEdit, Qt::Key_Right, Qt::ShiftModifier);
    // Up adds to Y, Down subtracts
    const int y = w->YEdit->text().toInt();
    QTest::keyPress(w->YEdit, Qt::Key_Up);
    w->BtnTimerTimer();
    QTest::keyRelease(w->YEdit, Qt::Key_Up);
    QTest::keyPress(w->YEdit, Qt::Key_Down, Qt::ShiftModifier);
    w->BtnTimerTimer();
    w->BtnTimerTimer();
    QTest::keyRelease(w->YEdit, Qt::Key_Down, Qt::ShiftModifier);
    // One step of 1 up and two steps of 10 down leave y - 19.
    EXPECT_EQ(w->YEdit->text().toInt(), y + 1 - 20);
    // The extent goes the other way: the earlier shift of 7 plus 19 gives minY + 26.
    EXPECT_EQ(w->MinY, minY + 7 - (1 - 20));
    // closing resets the origin
    w->close();
    EXPECT_EQ(w->X0, 0);
    EXPECT_EQ(w->Y0, 0);
}

TEST_F(PrintGostWindow, BoxesRefuseWhatIsNoWholeNumberAndKeepTheValueInEffect)
{
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    // Values other than the initial 100 are set first, so a box that fell back to its default
    // instead of the value in effect would be noticed.
    TypeInto(w->PrnScaleEdit, QStringLiteral("150"));
    TypeInto(w->ScrScaleEdit, QStringLiteral("80"));
    ASSERT_EQ(w->PrnScale(), 150);
    ASSERT_EQ(w->Scale(), 80);
    const float x0 = w->X0, y0 = w->Y0;
    // A copy, since the window's own grid would change along with a wrongly accepted value.
    const TPageGrid grid = w->Grid;
    const struct
    {
        QLineEdit *box;
        const char *text;
        const char *message; // empty: quietly kept
    } rows[] = {
        {w->ScrScaleEdit, "8o", "Некорректное значение масштаба отображения!"},
        {w->ScrScaleEdit, "1,5", "Некорректное значение масштаба отображения!"},
        {w->PrnScaleEdit, "12x", "Некорректное значение масштаба печати!"},
        {w->PrnScaleEdit, "2.5", "Некорректное значение масштаба печати!"},
        {w->XEdit, "1e3", "Некорректное значение смещения по Х координате!"},
        {w->YEdit, "y", "Некорректное значение смещения по Y координате!"},
        // print scales outside 5..500, zero among them, are refused at the end of the input
        {w->PrnScaleEdit, "0", "Некорректное значение масштаба печати!"},
        {w->PrnScaleEdit, "4", "Некорректное значение масштаба печати!"},
        {w->PrnScaleEdit, "501", "Некорректное значение масштаба печати!"},
        {w->PrnScaleEdit, "-20", "Некорректное значение масштаба печати!"},
        // a preview zoom outside 5..500 is ignored
        {w->ScrScaleEdit, "501", ""},
        {w->ScrScaleEdit, "0", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // Each row must see only its own message, or none for a value that is quietly ignored.
        talk.Clear();
        // Pasted rather than typed, so that the text arrives whole, letters, commas and signs
        // included, and is judged on Enter.
        Paste(r.box, QString::fromUtf8(r.text));
        EXPECT_EQ(talk.Boxes.join(QLatin1Char('|')), QString::fromUtf8(r.message));
        EXPECT_EQ(w->PrnScale(), 150);
        EXPECT_EQ(w->Scale(), 80);
        EXPECT_EQ(w->X0, x0);
        EXPECT_EQ(w->Y0, y0);
        EXPECT_EQ(w->Grid.ColCount, grid.ColCount);
        EXPECT_EQ(w->Grid.RowCount, grid.RowCount);
        // Picks the text expected in the box just edited: the scale set above, or the origin
        // rounded to a whole number.
        const QString shown = r.box == w->PrnScaleEdit ? QStringLiteral("150") : r.box == w->ScrScaleEdit ? QStringLiteral("80")
                              : r.box == w->XEdit ? QString::number(qRound(x0)) : QString::number(qRound(y0));
        EXPECT_EQ(r.box->text(), shown) << "the box shows the value in effect again";
    }
    // the limits themselves are taken
    talk.Clear();
    TypeInto(w->PrnScaleEdit, QStringLiteral("5"));
    EXPECT_EQ(w->PrnScale(), 5);
    TypeInto(w->PrnScaleEdit, QStringLiteral("500"));
    EXPECT_EQ(w->PrnScale(), 500);
    // The up-down control has to follow a typed scale, or its next step would start from an old
    // value.
    EXPECT_EQ(w->PrnScaleUpDown->value(), 500);
    TypeInto(w->ScrScaleEdit, QStringLiteral("5"));
    EXPECT_EQ(w->Scale(), 5);
    // dScale is the zoom as a fraction: 5 % is 0.05, the number also shown in the title.
    EXPECT_DOUBLE_EQ(w->dScale(), 0.05);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Схема -> Масштаб отображения 1 : 0.05"));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(PrintGostWindow, TheWheelZoomsThePreviewAndWithShiftChangesThePrintScale)
{
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    auto wheel = [w](int steps, Qt::KeyboardModifiers m) {
        QWidget *vp = w->SBox->viewport();
        const QPoint at(40, 40);
        // A wheel notch is 120 units in Qt, so steps of 1 and -1 are one notch up and one down.
        // The event goes to the viewport, the widget that receives the mouse in a scroll area.
        QWheelEvent e(QPointF(at), QPointF(vp->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    wheel(1, Qt::NoModifier);
    // One notch changes the zoom from 100 to 105; with Shift the same step of 5 goes to the print
    // scale, and with Ctrl neither value moves.
    EXPECT_EQ(w->Scale(), 105);
    EXPECT_EQ(w->PrnScale(), 100);
    wheel(-1, Qt::ShiftModifier);
    EXPECT_EQ(w->Scale(), 105);
    EXPECT_EQ(w->PrnScale(), 95);
    wheel(1, Qt::ControlModifier);
    EXPECT_EQ(w->Scale(), 105);
    EXPECT_EQ(w->PrnScale(), 95);
}

TEST_F(PrintGostWindow, WithoutAChosenPrinterPaperIsRefusedAndFilesAreWritten)
{
    // The printer is deliberately not chosen, which leaves the window in its state just after
    // opening.
    TPrintGostSchemeForm *w = Form(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Label6->text(), QStringLiteral("Не выбран"));
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не выбран принтер для печати!")});
    // The printer is checked before the user is asked to confirm, so there is a message but no
    // question.
    EXPECT_TRUE(talk.Questions.isEmpty());
    // to a file no printer is needed: the check box writes the setting
    ClickBox(w->PrintFileCB);
    EXPECT_TRUE(ParamSet.PrintOpt.PrintFile);
    EXPECT_TRUE(w->FilePrintFormatCB->isEnabled());
    w->FilePrintFormatCB->setCurrentIndex(1);
    Chosen = dir.filePath(QStringLiteral("вся.bmp"));
    talk.Clear();
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // With separate sheets off the picture gets exactly the chosen name, without a sheet number.
    EXPECT_TRUE(QFile::exists(Chosen));
    // a cancelled save dialog writes nothing
    Chosen.clear();
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    // The one file is the picture written before; the directory is new for each test, so nothing
    // else is counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PrintGostWindow, SheetsGoToJpgFilesAndTheWholeAreaToOnePictureWithinTheAllowedSize)
{
    // A small sheet at low resolution: 100 by 80 mm is about 394 by 315 pixels, so after the 200
    // pixels are taken off little room is left and a moderate scale already needs several sheets.
    Pdf = TPdfPrinter{100, {100, 80}, 0, {}};
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    ScaleForSheets(w, 2);
    const TPageGrid g = w->Grid;
    // ColCount and RowCount are the numbers of the last column and row, and printing starts at the
    // first ones. Columns 2 to 3 and rows 1 to 2 make 2 * 2 = 4 sheets.
    const int sheets = (g.ColCount - g.FirstCol + 1) * (g.RowCount - g.FirstRow + 1);
    ASSERT_GE(sheets, 2);
    ClickBox(w->PrintFileCB);
    w->FilePrintFormatCB->setCurrentIndex(2);
    ClickBox(w->PagesPrintCB);
    EXPECT_TRUE(ParamSet.PrintOpt.OnPages);
    Chosen = dir.filePath(QStringLiteral("лист.jpg"));
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(sheets)});
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->PrintPB->value(), 0) << "the progress returns to 0";
    const bool identify = HasTool("identify");
    for (int n = 1; n <= sheets; ++n) {
        const QString file = dir.filePath(QStringLiteral("лист_%1.jpg").arg(n));
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        const QImage img(file);
        // PageW and PageH are the part of the sheet holding the scheme; the picture adds the 200
        // pixels that were taken off the printable area.
        EXPECT_EQ(img.size(), QSize(w->PageW + 200, w->PageH + 200));
        if (identify)
            EXPECT_EQ(Identify(file), QStringLiteral("JPEG %1 %2").arg(w->PageW + 200).arg(w->PageH + 200));
    }
    // The numbering runs from 1 without a sheet too many.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("лист_%1.jpg").arg(sheets + 1))));

    // a refused question prints nothing
    talk.Answers = {false};
    Chosen = dir.filePath(QStringLiteral("нет.jpg"));
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("нет_1.jpg"))));

    // the whole area in one picture: from the first sheet to the last
    ClickBox(w->PagesPrintCB);
    talk.Clear();
    Chosen = dir.filePath(QStringLiteral("вся.jpg"));
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Questions.isEmpty());
    // The 200 pixels are added once for the whole picture, not for each sheet: two columns of 194
    // pixels make 2 * 194 + 200 = 588.
    const QSize whole((g.ColCount - g.FirstCol + 1) * w->PageW + 200, (g.RowCount - g.FirstRow + 1) * w->PageH + 200);
    EXPECT_EQ(QImage(Chosen).size(), whole);
    if (identify)
        EXPECT_EQ(Identify(Chosen), QStringLiteral("JPEG %1 %2").arg(whole.width()).arg(whole.height()));
    // Printing everything as one picture must leave PageW as it was; the first sheet's file,
    // written earlier, serves as the measure.
    EXPECT_EQ(w->PageW, QImage(dir.filePath(QStringLiteral("лист_1.jpg"))).width() - 200) << "the sheet size is restored";

    // over the allowed size: refused before anything is allocated, no file
    MaxPageImageBytes = qint64(whole.width()) * whole.height() * 4 - 1;
    Chosen = dir.filePath(QStringLiteral("велика.jpg"));
    talk.Clear();
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    // The limit was set one byte below width * height * 4, the size of the picture at four bytes
    // per pixel, so this is the smallest excess that must be refused.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка создания файла! Размер файла слишком велик - не хватает памяти!")});
    EXPECT_FALSE(QFile::exists(Chosen));
}

TEST_F(PrintGostWindow, SheetsGoToMetafilesThatEmf2svgReads)
{
    Pdf = TPdfPrinter{150, {100, 80}, 0, {}};
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    ClickBox(w->PrintFileCB);
    EXPECT_EQ(w->FilePrintFormatCB->currentText(), QStringLiteral("EMF"));
    ClickBox(w->PagesPrintCB);
    Chosen = dir.filePath(QStringLiteral("схема.emf"));
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // The chosen name ends in .emf, but the sheet file takes the number and the extension of the
    // output kind.
    const QString emf = dir.filePath(QStringLiteral("схема_1.EMF"));
    QFile file(emf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature stands at byte 40 of an EMF header, so the first 44 bytes are just enough to
    // check it.
    const QByteArray head = file.read(44);
    ASSERT_EQ(head.size(), 44);
    EXPECT_EQ(head.mid(40, 4), QByteArray(" EMF")) << "the metafile's signature";
    // The skip comes after the signature check, so the file itself is tested even without the
    // converter.
    if (!HasTool("emf2svg-conv"))
        GTEST_SKIP() << "emf2svg is not installed";
    const QString svg = dir.filePath(QStringLiteral("схема.svg"));
    const auto r = RunExternalToolFull(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), emf, QStringLiteral("-o"), svg});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(s.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("<svg")));
    // The converter may draw the lines as different SVG elements, so one of the three kinds is
    // enough to show that the sheet is not blank.
    EXPECT_TRUE(text.contains(QLatin1String("<path")) || text.contains(QLatin1String("<polyline")) || text.contains(QLatin1String("<line")));
}

TEST_F(PrintGostWindow, SheetsGoToThePdfPrinterWithTheirNumbers)
{
    if (!HasTool("pdftotext") || !HasTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils is not installed";
    // The file is named here because the Poppler tools below read it by this path.
    Pdf = TPdfPrinter{150, {100, 80}, 5, dir.filePath(QStringLiteral("схема.pdf"))};
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Label6->text(), QStringLiteral("PDF"));
    EXPECT_EQ(w->Label6->property("Tag").toInt(), 0);
    EXPECT_EQ(w->PrinterRes, 150);
    ScaleForSheets(w, 3);
    const TPageGrid g = w->Grid;
    const int sheets = (g.ColCount - g.FirstCol + 1) * (g.RowCount - g.FirstRow + 1);
    // With at least three sheets the question, the page count and the order of the pages are
    // tested on a real series.
    ASSERT_GE(sheets, 3);
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(sheets)});
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const auto info = RunExternalTool(QStringLiteral("pdfinfo"), {Pdf.File}, QString());
    ASSERT_TRUE(info);
    // The line end in the pattern keeps a count of 3 from matching the start of 30.
    EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(sheets)))) << info->toStdString();
    int n = 1;
    // Pages follow row by row, with the columns inside a row. With two columns starting at 1, the
    // third page carries "2, 1".
    for (int r = g.FirstRow; r <= g.RowCount; ++r)
        for (int c = g.FirstCol; c <= g.ColCount; ++c, ++n) {
            SCOPED_TRACE(n);
            // The same number as first and last page limits the text to that sheet, so a number
            // printed on the wrong page is not accepted.
            const auto text = RunExternalTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                                                            QString::number(n), Pdf.File, QStringLiteral("-")},
                                              QString());
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->contains(QStringLiteral("%1, %2").arg(r).arg(c))) << text->toStdString();
        }
    // "Один лист ": the chosen sheet alone, no question
    ClickBox(w->OneListCBox);
    EXPECT_TRUE(w->ColCBox->isEnabled());
    // The last column is chosen while the row stays at the first entry, hence the "1, " before the
    // column number expected below.
    w->ColCBox->setCurrentIndex(w->ColCBox->count() - 1);
    Pdf.File = dir.filePath(QStringLiteral("лист.pdf"));
    // The printer is already set up and its dialog does not run again, so changing Pdf.File alone
    // would not reach it. The new name also keeps the first PDF from being overwritten.
    w->Printer.setOutputFileName(Pdf.File);
    talk.Clear();
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Questions.isEmpty());
    const auto one = RunExternalTool(QStringLiteral("pdftotext"), {Pdf.File, QStringLiteral("-")}, QString());
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->contains(QStringLiteral("1, %1").arg(g.ColCount))) << one->toStdString();
}

TEST_F(PrintGostWindow, BlackAndWhitePrintsNoColourWhereColourPrintsSomeAndNothingOutsideTheScheme)
{
    ASSERT_NE(Scheme(), nullptr);
    // the scheme window looks far away: what is printed does not depend on its view (the pipe
    // crossings' bridges among it)
    Scheme()->SchemView().DeltaX = 3000;
    Scheme()->SchemView().DeltaY = -5000;
    // Prints the whole scheme to one BMP in the given mode and returns how many pixels are not
    // grey. The settings are written before Form, so the new window opens with them, and the paint
    // modes are checked before printing.
    auto colouredPixels = [this](bool Bw) {
        ParamSet.PrintOpt.BW = Bw;
        ParamSet.PrintOpt.PrintFile = true;
        ParamSet.PrintOpt.OnPages = false;
        ParamSet.PrintOpt.FileFormat = 1;
        Pdf = TPdfPrinter{150, {210, 297}, 5, {}};
        TPrintGostSchemeForm *w = Form();
        EXPECT_EQ(w->PrintMode, Bw ? opmPrintBW : opmPrint);
        EXPECT_EQ(w->PreviewMode, Bw ? opmScreenBW : opmScreen);
        Chosen = dir.filePath(Bw ? QStringLiteral("чб.bmp") : QStringLiteral("цвет.bmp"));
        QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
        // One fixed format for both files, so their pixels compare alike whatever depth they were
        // saved with.
        const QImage img = QImage(Chosen).convertToFormat(QImage::Format_RGB32);
        // the scheme's extent on the picture, a few pixels of text and line width around it
        const QRect scheme(QPoint(qRound(w->MinX * w->PSRatio) - 8, qRound(w->MinY * w->PSRatio) - 8),
                           QPoint(qRound(w->MaxX * w->PSRatio) + 8, qRound(w->MaxY * w->PSRatio) + 8));
        int coloured = 0, drawn = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                drawn += p != qRgb(255, 255, 255);
                // Anything drawn beyond the scheme's extent counts here. At 150 dpi and 100 % the
                // ratio is 1.5625, so an extent ending at 400 ends at pixel 625, and drawing is
                // accepted up to 8 pixels further.
                outside += p != qRgb(255, 255, 255) && !scheme.contains(x, y);
                // A pixel is grey when its three channels are equal; any difference counts as
                // colour.
                coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            }
        EXPECT_GT(drawn, 100) << "the scheme is drawn";
        EXPECT_EQ(outside, 0);
        return coloured;
    };
    // The colour run is the counterpart: it shows that the scheme does have colours, without which
    // the zero for black and white would prove nothing.
    EXPECT_EQ(colouredPixels(true), 0);
    EXPECT_GT(colouredPixels(false), 0);
}

TEST_F(PrintGostWindow, ThePreviewPaintsTheSheetGridOverTheWorkArea)
{
    Pdf = TPdfPrinter{100, {90, 80}, 0, {}};
    TPrintGostSchemeForm *w = Form();
    ASSERT_NE(w, nullptr);
    ScaleForSheets(w, 4);
    // Without a second column there is no inner border to look for.
    ASSERT_GE(w->Grid.ColCount, 2);
    TypeInto(w->ScrScaleEdit, QStringLiteral("60"));
    // Scrolled to the corner, so that a position in the grabbed picture equals a position in the
    // preview.
    w->SBox->horizontalScrollBar()->setValue(0);
    w->SBox->verticalScrollBar()->setValue(0);
    const QImage img = w->SBox->viewport()->grab().toImage();
    // the border between columns 1 and 2: red dots; the frame's left edge: black
    const int x = qRound(w->dScale() * w->PageW / w->PSRatio);
    int red = 0;
    // Looks down the border within the first row of sheets, or as far as the viewport shows it.
    // Sheet pixels become preview pixels by dividing by the print ratio and applying the zoom:
    // with PageH 115 and a ratio of 2.0833, 55.2 * 0.6 gives 33 rows.
    for (int y = 0; y < std::min(img.height(), qRound(w->dScale() * w->PageH / w->PSRatio)); ++y)
        red += img.pixelColor(x, y) == QColor(255, 0, 0);
    // The border is dotted, so only part of the rows is red; a handful is enough to tell it from a
    // stray pixel.
    EXPECT_GT(red, 5);
    EXPECT_EQ(img.pixelColor(0, 5), QColor(Qt::black));
}
