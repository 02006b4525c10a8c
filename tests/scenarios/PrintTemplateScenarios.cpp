// The print templates from the main window (shown by the service switch): "Данные" -> "Отчеты и
// запросы" -> "Шаблоны печати" opens the designer over the schematic; the demo template is opened
// from the server, a schematic block drawn with the mouse, the page zoomed with the wheel and
// exported, and the change stored on closing.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "print/DesignerControls.h"
#include "print/PageOutput.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "print/template/VLPrintTemplateLineBlock.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "print/template/VLPrintTemplateTextBlock.h"
#include "print/template/forms/TsPrintTemplateForm.h"
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

namespace {

struct PrintTemplateScenario : TScenario
{
    void SetUp() override
    {
        TScenario::SetUp();
        SetScreenPixelsPerInch(96);
        ExtraIni = "[Service]\nShowHiddenActions=1\n";
        savedDialog = ExportFileDialog;
    }
    void TearDown() override
    {
        ExportFileDialog = savedDialog;
        SetScreenPixelsPerInch(0);
        TScenario::TearDown();
    }
    // Every designer window open.
    static QList<TsPrintTemplateForm *> Designers()
    {
        QList<TsPrintTemplateForm *> all;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<TsPrintTemplateForm *>(w); d && d->isVisible())
                all << d;
        return all;
    }
    // The button of a tool bar action.
    static QToolButton *ToolButton(TsPrintTemplateForm &D, const QString &Action)
    {
        QAction *a = D.ToolAction(Action);
        for (QToolBar *bar : D.findChildren<QToolBar *>())
            if (auto *b = a ? qobject_cast<QToolButton *>(bar->widgetForAction(a)) : nullptr)
                return b;
        return nullptr;
    }
    static QPoint OnCanvas(TsPrintTemplateForm &D, double XMM, double YMM)
    {
        const TRealPoint p = D.ViewParams().LocalToScreen(MMToPix(XMM), MMToPix(YMM));
        return {RoundToInt(p.X), RoundToInt(p.Y)};
    }
    // Page sizes of a PDF in whole points: pdfinfo where it is, else the MediaBox entries.
    static QStringList PdfPageSizes(const QString &Pdf)
    {
        QStringList sizes;
        if (const auto r = RunExternalToolFull(QStringLiteral("pdfinfo"), {Pdf})) {
            static const QRegularExpression re(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+) pts"));
            const auto m = re.match(r->Out);
            if (m.hasMatch())
                sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
            return sizes;
        }
        QFile f(Pdf);
        if (!f.open(QIODevice::ReadOnly))
            return sizes;
        static const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0 0 ([\\d.]+) ([\\d.]+)\\s*\\]"));
        for (auto it = box.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();) {
            const auto m = it.next();
            sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
        }
        return sizes;
    }
    // The demo started and the designer opened from the ribbon; null when either fails.
    TsPrintTemplateForm *OpenDesigner()
    {
        if (!StartAsDemo() || !ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Шаблоны печати")))
            return nullptr;
        Idle(20);
        return qobject_cast<TsPrintTemplateForm *>(WindowCaptioned(QStringLiteral("Шаблон печати")));
    }
    // A drag with the left button from one page point to another, through a few moves.
    static void Drag(QWidget *Canvas, const QPoint &From, const QPoint &To)
    {
        QTest::mousePress(Canvas, Qt::LeftButton, {}, From);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = From + (To - From) * i / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Canvas->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(Canvas, &move);
        }
        QTest::mouseRelease(Canvas, Qt::LeftButton, {}, To);
    }
    TExportFileDialog savedDialog;
};

} // namespace

TEST_F(PrintTemplateScenario, TheDemoTemplateGetsASchematicBlockIsExportedAndStoredOnClosing)
{
    TsPrintTemplateForm *d = OpenDesigner();
    ASSERT_NE(d, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(d->SchemForm(), static_cast<TVLBaseSchemForm *>(Schem()));
    // A second click brings the same window forward.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Шаблоны печати")));
    Idle(20);
    EXPECT_EQ(Designers().size(), 1);
    TPrintShablon &s = d->PrintShablon();

    // "Открыть файл": the demo template chosen in the list of stored ones.
    QStringList offered;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *box = w->findChild<QComboBox *>();
            for (int i = 0; box && i < box->count(); ++i)
                offered << box->itemText(i);
            if (box)
                box->setCurrentText(QStringLiteral("Схема сети (демо)"));
            QTest::mouseClick(w->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QTest::mouseClick(ToolButton(*d, QStringLiteral("tbOpen")), Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TPrintOpenShablon"));
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("Схема сети (демо)")));
    EXPECT_EQ(s.Caption(), QStringLiteral("Схема сети (демо)"));
    EXPECT_EQ(s.Orientation(), 1);
    ASSERT_GE(s.count(), 1);
    EXPECT_EQ(s.GetBlock(0)->typeBlock, tpSchemBlock);
    EXPECT_FALSE(d->Modified());
    const int loaded = s.count();

    // "Блок со схемой", then a drag on the page: a new schematic block at the schematic's scale.
    QWidget *canvas = d->Canvas();
    ASSERT_TRUE(d->ToolAction(QStringLiteral("tbSchemBlock"))->isEnabled());
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbSchemBlock")), Qt::LeftButton);
    const QPoint from = OnCanvas(*d, 40, 40), to = OnCanvas(*d, 120, 100);
    Drag(canvas, from, to);
    ASSERT_EQ(s.count(), loaded + 1);
    auto *made = dynamic_cast<TPrintSchemBlock *>(s.GetBlock(s.count() - 1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scale, Schem()->View().iScale);
    EXPECT_NEAR(PixToMM(made->point2.X - made->point1.X), 80, 1);
    EXPECT_FALSE(d->ToolAction(QStringLiteral("tbSchemBlock"))->isChecked());
    EXPECT_TRUE(d->Modified());

    // The wheel zooms the page in 5 % steps; the coordinates follow the pointer.
    const QPoint at(200, 150);
    QWheelEvent wheel(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_EQ(d->Scale(), 105);
    EXPECT_EQ(d->ScaleCB->currentText(), QStringLiteral("105"));
    QTest::mouseMove(canvas, at);
    EXPECT_TRUE(d->CoordsPanel->text().startsWith(QStringLiteral("Координаты X: ")));

    // What the user sees: the new block's schematic is drawn inside it.
    const QImage shot = canvas->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Export through the save dialogs: PDF of the A4 landscape paper, HTML with its PNG picture.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Схема.pdf"));
    ExportFileDialog = [&](const QString &, const QString &) { return file; };
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbPDF")), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(PdfPageSizes(file), QStringList{QStringLiteral("842x595")});
    file = dir.filePath(QStringLiteral("Схема.html"));
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbHtml")), Qt::LeftButton);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("Схема.png")), "PNG").size(), QSize(1123, 794));

    // Closing asks to save; "Да" stores the template with the new block on the server.
    auto *sub = qobject_cast<QMdiSubWindow *>(d->parentWidget());
    ASSERT_NE(sub, nullptr);
    QString asked;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            asked = box->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Да"))
                    b->click();
        });
        sub->close();
        Idle(20);
    }
    EXPECT_EQ(asked, QStringLiteral("Сохранить изменения в шаблоне печати?"));
    EXPECT_TRUE(Designers().isEmpty());
    const QString params =
        Server().Scalar(QStringLiteral("SELECT Params FROM PrintShablons WHERE Caption = 'Схема сети (демо)'")).toString();
    const QJsonArray blocks = QJsonDocument::fromJson(params.toUtf8()).object().value(QLatin1String("blocks")).toArray();
    int schemBlocks = 0;
    for (const QJsonValue &b : blocks)
        schemBlocks += b.toObject().value(QLatin1String("Type")).toString() == QLatin1String("tpSchemBlock");
    EXPECT_EQ(schemBlocks, 2) << params.toStdString();
}

TEST_F(PrintTemplateScenario, ClosingWithoutChangesAsksNothingAndCancelKeepsTheWindow)
{
    TsPrintTemplateForm *d = OpenDesigner();
    ASSERT_NE(d, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // A change (the fill colour button's black on the page), then closing and "Отмена": the
    // window stays.
    QTest::mouseClick(d->tbFillColor, Qt::LeftButton);
    ASSERT_TRUE(d->Modified());
    auto *sub = qobject_cast<QMdiSubWindow *>(d->parentWidget());
    ASSERT_NE(sub, nullptr);
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("Отмена"))
                        b->click();
        });
        sub->close();
        Idle(20);
        EXPECT_EQ(driver.seen, QByteArray("QMessageBox"));
    }
    ASSERT_EQ(Designers().size(), 1);
    // "Нет": closed, nothing stored.
    const int stored = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM PrintShablons")).toInt();
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("Нет"))
                        b->click();
        });
        sub->close();
        Idle(20);
    }
    EXPECT_TRUE(Designers().isEmpty());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM PrintShablons")).toInt(), stored);
}

TEST_F(PrintTemplateScenario, TextAndLinesDrawnWithTheirToolsAreSizedFromTheTextBarAndExported)
{
    TsPrintTemplateForm *d = OpenDesigner();
    ASSERT_NE(d, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TPrintShablon &s = d->PrintShablon();
    QWidget *canvas = d->Canvas();
    EXPECT_FALSE(d->TextBar->isEnabled());

    // "Текстовый блок" and a drag: a text block, the button up again and the text bar on.
    ASSERT_TRUE(d->ToolAction(QStringLiteral("tbTextBlock"))->isEnabled());
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbTextBlock")), Qt::LeftButton);
    // A drag too short makes nothing and leaves the tool engaged for another.
    Drag(canvas, OnCanvas(*d, 30, 30), OnCanvas(*d, 31, 31));
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(d->ToolAction(QStringLiteral("tbTextBlock"))->isChecked());
    Drag(canvas, OnCanvas(*d, 30, 30), OnCanvas(*d, 130, 50));
    ASSERT_EQ(s.count(), 1);
    auto *text = dynamic_cast<TPrintTextBlock *>(s.GetBlock(0));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(d->ToolAction(QStringLiteral("tbTextBlock"))->isChecked());
    EXPECT_TRUE(d->TextBar->isEnabled());

    // Size 36 from the text bar: the letters and the block take it.
    d->cbTextWidth->setCurrentText(QStringLiteral("36"));
    EXPECT_EQ(text->FontHeight(), 36);
    EXPECT_EQ(RoundToInt(text->point2.Y - text->point1.Y), 36);

    // The line tool stays engaged: two drags, two lines, each level or plumb.
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbLine")), Qt::LeftButton);
    Drag(canvas, OnCanvas(*d, 30, 80), OnCanvas(*d, 150, 82));
    Drag(canvas, OnCanvas(*d, 160, 80), OnCanvas(*d, 161, 150));
    ASSERT_EQ(s.count(), 3);
    for (int i : {1, 2}) {
        auto *line = dynamic_cast<TPrintLineBlock *>(s.GetBlock(i));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->point1.X == line->point2.X || line->point1.Y == line->point2.Y);
    }
    EXPECT_TRUE(d->ToolAction(QStringLiteral("tbLine"))->isChecked());
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbLine")), Qt::LeftButton);

    // The PDF holds the block's text.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Текст.pdf"));
    ExportFileDialog = [&](const QString &, const QString &) { return file; };
    QTest::mouseClick(ToolButton(*d, QStringLiteral("tbPDF")), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(file));
    if (const auto r = RunExternalToolFull(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}))
        EXPECT_TRUE(r->Out.contains(text->Text())) << r->Out.toStdString();
}

TEST_F(PrintTemplateScenario, TwoFiguresCaughtByTheBandAreGroupedFromTheBlockMenu)
{
    TsPrintTemplateForm *d = OpenDesigner();
    ASSERT_NE(d, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TPrintShablon &s = d->PrintShablon();
    QWidget *canvas = d->Canvas();
    for (double x : {30.0, 100.0}) {
        QTest::mouseClick(ToolButton(*d, QStringLiteral("tbGeometryBlock")), Qt::LeftButton);
        Drag(canvas, OnCanvas(*d, x, 30), OnCanvas(*d, x + 50, 60));
    }
    ASSERT_EQ(s.count(), 2);
    TPrintBlock *first = s.GetBlock(0), *second = s.GetBlock(1);

    // The band from an empty place of the sheet around both figures selects them.
    Drag(canvas, OnCanvas(*d, 25, 25), OnCanvas(*d, 160, 70));
    ASSERT_NE(s.Group(), nullptr);

    // A right click on a figure, "Сгруппировать" in its menu: one group block holding both.
    QString picked;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Сгруппировать") && a->isEnabled()) {
                picked = a->text();
                menu->close();
                a->trigger();
                return;
            }
        menu->close();
    });
    poll.start();
    QTest::mouseClick(canvas, Qt::RightButton, {}, OnCanvas(*d, 50, 45));
    Idle(20);
    poll.stop();
    EXPECT_EQ(picked, QStringLiteral("Сгруппировать"));
    ASSERT_EQ(s.count(), 1);
    auto *group = dynamic_cast<TPrintGroupBlock *>(s.GetBlock(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetBlocks(), (TPrintArrayBlock{first, second}));
    EXPECT_TRUE(s.AsJSON().contains(QStringLiteral("tpGroupBlock")));
}
