// Printing the schematic: "Схема" -> "Печать схемы" opens the print window over the demo
// network; its pages go to a PDF printer (checked with pdfinfo, pdftotext and pdftoppm) or to
// picture files (ImageMagick identify, the metafile's header, emf2svg-conv); the window's boxes,
// wheel, arrow keys and contour buttons.
#include "ScenarioKit.h"
#include "ExchangeTestKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "schematic/PrintSchem.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtEndian>
#include <cmath>

namespace {

using Scenario = TScenario;

// A tool's output; empty when it failed.
QString RunTool(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString &File)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {File});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString PdfPageText(const QString &File, int Page)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"),
                                             QString::number(Page), File, QStringLiteral("-")});
}

// Types a value into a box as the user does: the old text selected and replaced.
void TypeIntoEdit(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, Text);
}

// The print options a user sets in the settings dialog, the others off.
void PrintOptions(bool File, int Format, bool OnPages, bool Kontur)
{
    TPrintOpt &po = ParamSet.PrintOpt;
    po.BW = false;
    po.PrintSel = false;
    po.Podl = false;
    po.PrintFile = File;
    po.FileFormat = Format;
    po.OnPages = OnPages;
    po.PrintCurrentKontur = Kontur;
    po.IsKontCap = Kontur;
    if (!po.KontFont)
        po.KontFont = std::make_shared<TKontFont>();
    *po.KontFont = TKontFont{QStringLiteral("DejaVu Sans"), 10, 0};
}

// Opens the print window from the ribbon and drives it.
bool DrivePrintWindow(Scenario &s, const std::function<void(TPrintSchemForm *)> &Drive)
{
    bool seen = false;
    ModalDriver driver([&](QWidget *w) {
        auto *f = qobject_cast<TPrintSchemForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        seen = true;
        Drive(f);
        f->close();
    });
    driver.guard.start(120000);
    if (!s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Печать схемы")))
        return false;
    return seen && !driver.timedOut;
}

// A page size through "Задать" that lays the printed area on Cols x Rows pages.
void PagesOf(TPrintSchemForm *f, int Cols, int Rows)
{
    const int w = int(std::ceil(f->MaxX * f->PSRatio / (Cols - 0.5)));
    const int h = int(std::ceil(f->MaxY * f->PSRatio / (Rows - 0.5)));
    f->WidthListEdit->setText(QString::number(w));
    f->HeightListEdit->setText(QString::number(h));
    QTest::mouseClick(f->SetListSizeCBox, Qt::LeftButton, {}, QPoint(6, f->SetListSizeCBox->height() / 2));
}

} // namespace

TEST_F(Scenario, PrintTheSchematicOnPagesToAPdfPrinter)
{
    if (!HasTool("pdfinfo") || !HasTool("pdftotext") || !HasTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils is not installed";
    // a contour name no element caption carries
    Server().Exec(QStringLiteral("UPDATE Konturs SET Caption = 'Листы печати' WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    PrintOptions(false, 0, false, true);
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("схема.pdf"));
    PrintSchemPrinterDialog = [&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setResolution(150);
        // a low sheet, so that the contour takes more than one row of pages
        p.setPageSize(QPageSize(QSizeF(210, 80), QPageSize::Millimeter, QStringLiteral("полоса")));
        p.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        return true;
    };
    int expected = 0, rows = 0, cols = 0;
    QString heading;
    TPageGrid grid;
    QPoint probe;
    int probePage = 0;
    int firstColPages = -1;
    // a chamber of the printed contour
    const TSchemObject *tk = nullptr;
    const TSchemObjectsArr *kams = ObjectsManadger->Objects(obTKam);
    for (int i = 0; kams && i < kams->Count() && !tk; ++i)
        if (kams->Elements(i) && kams->Elements(i)->IdKontur() == 1)
            tk = kams->Elements(i);
    ASSERT_NE(tk, nullptr);
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Вельмор - Схема - Печать"));
        EXPECT_TRUE(f->KonturGroup->isVisible());
        heading = f->Kontur_Name;
        QTest::mouseClick(f->SetPrinterBtn, Qt::LeftButton);
        EXPECT_EQ(f->PrinterRes, 150);
        // a print scale at which the contour takes a few pages in two rows or more
        for (int percent : {100, 200, 400, 800, 1600}) {
            TypeIntoEdit(f->PrnScaleEdit, QString::number(percent));
            if (f->Grid.RowCount >= 2 || f->Grid.ColCount * f->Grid.RowCount > 30)
                break;
        }
        grid = f->Grid;
        cols = grid.ColCount - grid.FirstCol + 1;
        rows = grid.RowCount - grid.FirstRow + 1;
        expected = cols * rows;
        EXPECT_EQ(f->PagesLabel->text(), QStringLiteral("Ширина: %1; Высота: %2; Всего: %3")
                                             .arg(grid.ColCount).arg(grid.RowCount).arg(grid.ColCount * grid.RowCount));
        // where the chamber falls: its page in print order and its pixel on that page
        const double px = (tk->Xo() - f->X) * f->PSRatio, py = (tk->Yo() - f->Y) * f->PSRatio;
        const int c = int(px / f->PageWidth) + 1, r = int(py / f->PageHeight) + 1;
        probePage = (r - grid.FirstRow) * cols + (c - grid.FirstCol) + 1;
        const QPoint margin = f->Printer.pageLayout().paintRectPixels(f->PrinterRes).topLeft();
        probe = QPoint(int(px) - (c - 1) * f->PageWidth + margin.x(), int(py) - (r - 1) * f->PageHeight + margin.y());
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);

        // "Один лист": the page of row 1, column 1 alone
        pdf = dir.filePath(QStringLiteral("лист.pdf"));
        f->Printer.setOutputFileName(pdf);
        QTest::mouseClick(f->OneListCBox, Qt::LeftButton, {}, QPoint(6, f->OneListCBox->height() / 2));
        EXPECT_TRUE(f->RowCBox->isEnabled());
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
        QTest::mouseClick(f->OneListCBox, Qt::LeftButton, {}, QPoint(6, f->OneListCBox->height() / 2));

        // the origin moved left past a page width: the elements start in column 2
        TypeIntoEdit(f->XEdit, QString::number(qRound(f->X) - int(f->PageWidth / f->PSRatio) - 5));
        EXPECT_EQ(f->Grid.FirstCol, 2);
        EXPECT_EQ(f->PagesLabel->text(), f->PagesText());
        firstColPages = (f->Grid.ColCount - 1) * (f->Grid.RowCount - f->Grid.FirstRow + 1);
        pdf = dir.filePath(QStringLiteral("сдвиг.pdf"));
        f->Printer.setOutputFileName(pdf);
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
    })) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_GE(rows, 2);
    const QString all = dir.filePath(QStringLiteral("схема.pdf"));
    EXPECT_EQ(PdfPages(all), expected);
    EXPECT_EQ(questions.value(0), QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(expected));
    // page labels on every page; the contour's name on the pages of row 1 only
    ASSERT_FALSE(heading.isEmpty());
    for (int r = grid.FirstRow, n = 1; r <= grid.RowCount; ++r)
        for (int c = grid.FirstCol; c <= grid.ColCount; ++c, ++n) {
            SCOPED_TRACE(testing::Message() << "page " << n);
            const QString text = PdfPageText(all, n);
            EXPECT_TRUE(text.contains(QStringLiteral("%1, %2").arg(r).arg(c))) << text.toStdString();
            if (r > 1 || c == 1) {
                EXPECT_EQ(text.contains(heading), r == 1) << text.toStdString();
            }
        }
    // the chamber is drawn where the view puts it
    const QString png = dir.filePath(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QString::number(probePage),
                                     QStringLiteral("-l"), QString::number(probePage), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), all, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (page.rect().contains(probe + QPoint(dx, dy)) && qGray(page.pixel(probe + QPoint(dx, dy))) < 200)
                ++dark;
    EXPECT_GT(dark, 0) << "at " << probe.x() << "," << probe.y();

    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("лист.pdf"))), 1);
    EXPECT_TRUE(PdfPageText(dir.filePath(QStringLiteral("лист.pdf")), 1).contains(QStringLiteral("1, 1")));
    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("сдвиг.pdf"))), firstColPages);
    PrintSchemPrinterDialog = nullptr;
}

TEST_F(Scenario, SaveThePrintedPagesAsPictureFiles)
{
    Server().Exec(QStringLiteral("UPDATE Konturs SET Caption = 'Листы печати' WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    QString chosen;
    PrintSchemSaveFileName = [&](QWidget *) { return chosen; };
    PrintSchemPrinterDialog = [&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(100);
        return true;
    };
    const bool identify = HasTool("identify");

    // bitmaps page by page, named in print order, each of the page size
    PrintOptions(true, 1, true, false);
    chosen = dir.filePath(QStringLiteral("лист.png"));
    QSize pageSize;
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *f) {
        EXPECT_TRUE(f->ListSizeGroup->isEnabled());
        QTest::mouseClick(f->SetPrinterBtn, Qt::LeftButton);
        PagesOf(f, 3, 2);
        EXPECT_EQ(f->Grid.ColCount, 3);
        EXPECT_EQ(f->Grid.RowCount, 2);
        pageSize = QSize(f->PageWidth, f->PageHeight);
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
        // a folder that does not exist: every page fails, the run goes on
        chosen = dir.filePath(QStringLiteral("нет/лист.bmp"));
        messages.clear();
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList(6, QStringLiteral("Ошибка создания файла!")));
        // JPEG pages
        ParamSet.PrintOpt.FileFormat = 2;
        chosen = dir.filePath(QStringLiteral("фото"));
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
    })) << messages.join(QLatin1Char('|')).toStdString();
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const QString bmp = dir.filePath(QStringLiteral("лист_%1.bmp").arg(n));
        ASSERT_TRUE(QFile::exists(bmp));
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("фото_%1.jpg").arg(n))));
        if (identify) {
            EXPECT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), bmp}),
                      QStringLiteral("%1 %2").arg(pageSize.width()).arg(pageSize.height()));
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("лист_7.bmp"))));

    // the whole area as one metafile: as many physical pages as hold elements
    PrintOptions(true, 0, false, true);
    chosen = dir.filePath(QStringLiteral("вся.emf"));
    QSizeF pageMM;
    QString heading;
    int cols = 0, rows = 0;
    bool cornerPage = false;
    messages.clear();
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *f) {
        QTest::mouseClick(f->SetPrinterBtn, Qt::LeftButton);
        PagesOf(f, 3, 2);
        ASSERT_EQ(f->Grid.ColCount * f->Grid.RowCount, 6);
        // the file holds the pages that hold elements
        cols = f->Grid.ColCount - f->Grid.FirstCol + 1;
        rows = f->Grid.RowCount - f->Grid.FirstRow + 1;
        cornerPage = f->Grid.FirstCol == 1 && f->Grid.FirstRow == 1;
        pageMM = f->Printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        heading = f->Kontur_Name;
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
        // a whole-area bitmap beyond what may be allocated
        ParamSet.PrintOpt.FileFormat = 1;
        const qint64 limit = MaxPageImageBytes;
        MaxPageImageBytes = 1000;
        QTest::mouseClick(f->StartPrintBtn, Qt::LeftButton);
        MaxPageImageBytes = limit;
    })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка создания файла! Размер файла слишком велик - не хватает памяти!")});
    QFile emf(dir.filePath(QStringLiteral("вся.EMF")));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    const QByteArray head = emf.read(40);
    ASSERT_EQ(head.size(), 40);
    auto at = [&](int o) { return qFromLittleEndian<qint32>(head.constData() + o); };
    EXPECT_EQ(at(0), 1); // EMR_HEADER
    EXPECT_GE(cols * rows, 2);
    EXPECT_NEAR(at(32) - at(24), cols * pageMM.width() * 100, 3);
    EXPECT_NEAR(at(36) - at(28), rows * pageMM.height() * 100, 3);
    emf.close();
    if (!HasTool("emf2svg-conv"))
        GTEST_SKIP() << "emf2svg is not installed";
    const QString svg = dir.filePath(QStringLiteral("вся.svg"));
    RunTool(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), emf.fileName(), QStringLiteral("-o"), svg});
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(s.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("<path")) || text.contains(QLatin1String("<polyline")));
    // the contour's heading stands on the area's corner page
    if (cornerPage)
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
    PrintSchemSaveFileName = nullptr;
    PrintSchemPrinterDialog = nullptr;
}

TEST_F(Scenario, ThePrintWindowsBoxesWheelArrowsAndContours)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // nothing selected while only the selection is printed
    PrintOptions(false, 0, false, false);
    ParamSet.PrintOpt.PrintSel = true;
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *) {}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет ни одного выделенного объекта!")});
    messages.clear();
    // one chamber selected: it alone is printed, the area's corner 40 units above it
    TSchemObjectsArr *kams = ObjectsManadger->Objects(obTKam);
    ASSERT_NE(kams, nullptr);
    const TSchemObject *tk = FirstOf(obTKam);
    kams->SelectById(tk->Id());
    int opers = 0;
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *f) {
        ObjectsManadger->ForEachArray([&](TSchemObjectsArr &a) { opers += a.OperLength(); });
        EXPECT_LE(f->X, tk->Xo());
        EXPECT_LE(f->Y, tk->Yo() - 40 + 0.01);
        EXPECT_GE(f->Y, tk->Yo() - 40 - 50);
        EXPECT_EQ(f->PagesLabel->text(), QStringLiteral("Ширина: 1; Высота: 1; Всего: 1"));
    }));
    EXPECT_EQ(opers, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    kams->UnSelect(-1);

    PrintOptions(false, 0, false, true);
    ParamSet.DefParams.dScale = 2;
    QList<int> visited;
    QStringList said;
    ASSERT_TRUE(DrivePrintWindow(*this, [&](TPrintSchemForm *f) {
        // the four boxes refuse what is not a number; the value stays
        const int prn = f->PrnScale();
        const float x = f->X;
        const struct
        {
            QLineEdit *box;
            const char *text;
            const char *message;
        } bad[] = {{f->XEdit, "1x", "Некорректное значение смещения по Х координате!"},
                   {f->YEdit, "y2", "Некорректное значение смещения по Y координате!"},
                   {f->ScrScaleEdit, "5e", "Некорректное значение масштаба отображения!"},
                   {f->PrnScaleEdit, "abc", "Некорректное значение масштаба печати!"},
                   {f->PrnScaleEdit, "0", "Некорректное значение масштаба печати!"}};
        for (const auto &b : bad) {
            messages.clear();
            b.box->setText(QString::fromUtf8(b.text));
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(b.message)});
        }
        EXPECT_EQ(f->PrnScale(), prn);
        EXPECT_EQ(f->X, x);
        // the preview scale within the window's limits only
        TypeIntoEdit(f->ScrScaleEdit, QStringLiteral("5000"));
        EXPECT_EQ(f->Scale(), 5000);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Схема -> Масштаб отображения 1: 5000"));
        f->ScrScaleEdit->setText(QStringLiteral("0"));
        EXPECT_EQ(f->Scale(), 5000);
        // the wheel: down doubles the scale; with Shift it takes 5 off the print scale
        QWidget *vp = f->SBox->viewport();
        const QPoint mid = vp->rect().center();
        QWheelEvent down(mid, vp->mapToGlobal(mid), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &down);
        EXPECT_EQ(f->Scale(), 10000);
        QWheelEvent shiftDown(mid, vp->mapToGlobal(mid), {}, {0, -120}, Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &shiftDown);
        EXPECT_EQ(f->PrnScale(), 95);
        EXPECT_EQ(f->PrnScaleEdit->text(), QStringLiteral("95"));

        // holding Left in the X box: a step per 50 ms tick, every 20 ms after 20 ticks
        const int x0 = qRound(f->X);
        QTest::keyPress(f->XEdit, Qt::Key_Left);
        EXPECT_TRUE(f->BtnTimer->isActive());
        EXPECT_EQ(f->BtnTimer->interval(), 50);
        for (int i = 0; i < 20; ++i)
            f->BtnTimerTimer();
        EXPECT_EQ(f->BtnTimer->interval(), 50);
        f->BtnTimerTimer();
        EXPECT_EQ(f->BtnTimer->interval(), 20);
        EXPECT_EQ(qRound(f->X), x0 + 21);
        QTest::keyRelease(f->XEdit, Qt::Key_Left);
        EXPECT_FALSE(f->BtnTimer->isActive());
        EXPECT_EQ(f->Arrows.Count, 0);
        QTest::keyPress(f->YEdit, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(f->BtnTimer->interval(), 50);
        const int y0 = qRound(f->Y);
        f->BtnTimerTimer();
        EXPECT_EQ(qRound(f->Y), y0 - 10);
        QTest::keyRelease(f->YEdit, Qt::Key_Down, Qt::ShiftModifier);

        // contour buttons: the next ones in the tree, then the last; back to the first
        messages.clear();
        visited << f->CurrKontur;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(f->NextKonturSB, Qt::LeftButton);
            visited << f->CurrKontur;
        }
        said << messages;
        messages.clear();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(f->PredKonturSB, Qt::LeftButton);
            visited << f->CurrKontur;
        }
        said << messages;
    })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(visited, (QList<int>{1, 2, 3, 3, 2, 1, 1}));
    EXPECT_EQ(said, (QStringList{QStringLiteral("Текущий контур является последним!"), QStringLiteral("Текущий контур является начальным!")}));
    // the operation set is emptied when the window closes
    bool anyOper = false;
    ObjectsManadger->ForEachArray([&](TSchemObjectsArr &a) { anyOper = anyOper || a.OperLength() > 0; });
    EXPECT_FALSE(anyOper);
}
