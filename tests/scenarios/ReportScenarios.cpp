// The report templates from the main window (shown by the service switch): "Данные" -> "Отчеты и
// запросы" -> "Отчеты" lists them; "Добавить" opens the designer, where a band is chosen from the
// "Полосы" menu, a text object drawn with the mouse, nudged with the keys and given its text by a
// double click.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "print/report/ReportDesignForm.h"
#include "print/report/OpenReportShablon.h"
#include "print/report/VLReportShablonsTable.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportPreview.h"
#include "print/report/VLReportTextObject.h"
#include "print/report/VLReportTextEditor.h"
#include "print/report/VLReportDataSourceEdit.h"
#include "print/report/VLReportDataSourcesFrame.h"
#include "print/DesignerControls.h"
#include "schematic/VLQueryWhere.h"
#include "model/ObjectsManadger.h"
#include "shell/Globals.h"
#include <QColorDialog>
#include <QTabBar>
#include "ExternalTool.h"
#include "TypeText.h"
#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include "platform/TreeGrid.h"
#include "print/StructureFrame.h"
#include <QTabWidget>

namespace {

struct ReportScenario : TScenario
{
    void SetUp() override
    {
        TScenario::SetUp();
        SetScreenPixelsPerInch(96);
        ExtraIni = "[Service]\nShowHiddenActions=1\n";
    }
    void TearDown() override
    {
        // Deleting one window may delete others (its dialogs): guarded pointers.
        QList<QPointer<TReportDesignForm>> designers;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TReportDesignForm *>(w))
                designers << d;
        for (const auto &d : designers)
            delete d.data();
        SetScreenPixelsPerInch(0);
        TScenario::TearDown();
    }
    static TReportDesignForm *Designer()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TReportDesignForm *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // The list of templates from the ribbon; none when the user cannot get there.
    TReportShablonsForm *List()
    {
        if (!ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Отчеты")))
            return nullptr;
        Idle(20);
        return qobject_cast<TReportShablonsForm *>(WindowCaptioned(QStringLiteral("Шаблоны отчетов")));
    }
    // The list's "Добавить": a designer with a new template.
    TReportDesignForm *NewDesigner()
    {
        TReportShablonsForm *list = List();
        if (!list)
            return nullptr;
        QTest::mouseClick(list->AddBtn, Qt::LeftButton);
        Idle(20);
        return Designer();
    }
    // The button of a tool bar action; none when no bar shows it.
    static QToolButton *ToolButton(TReportDesignForm &D, const QString &Action)
    {
        QAction *a = D.ToolAction(Action);
        for (QToolBar *bar : D.findChildren<QToolBar *>())
            if (auto *b = a ? qobject_cast<QToolButton *>(bar->widgetForAction(a)) : nullptr)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(ReportScenario, ATextObjectDrawnOnADetailBand)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Шаблон отчета"));
    TReportShablon &rs = d->Shablon();

    // "Полосы" -> "Дочерний" is always offered; with no data band chosen it says what it needs.
    auto *bandsButton = d->findChild<QToolButton *>(QStringLiteral("BandsButton"));
    ASSERT_NE(bandsButton, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Дочерний"));
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        Idle(20);
        EXPECT_TRUE(menu.Seen);
        EXPECT_TRUE(menu.Enabled.contains(QStringLiteral("Дочерний"))) << menu.Enabled.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(rs.bandsCount(), 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Дочерняя полоса добавляется к выбранной полосе данных, у которой её ещё нет.")});
    messages.clear();
    // "Полосы" -> "Данные": a detail band, selected.
    {
        TMenuDriver menu(QStringLiteral("Данные"));
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        menu.Wait();
        EXPECT_TRUE(menu.Seen);
        EXPECT_TRUE(menu.Enabled.contains(QStringLiteral("Дочерний")));
    }
    ASSERT_EQ(rs.bandsCount(), 1);
    TReportBand *band = rs.GetBand(0);
    EXPECT_EQ(rs.ActiveObject(), band);
    EXPECT_TRUE(d->ToolAction(QStringLiteral("acBandChild"))->isEnabled());
    EXPECT_EQ(d->StatusText(), QStringLiteral("Данные"));

    // The "Текст" tool, a click on the band: a text object of 25 x 5 mm at the click point.
    QTest::mouseClick(ToolButton(*d, QStringLiteral("acObjText")), Qt::LeftButton);
    ASSERT_NE(rs.ObjCreator(), nullptr);
    const TSchemViewParams &v = d->ViewParams();
    const TPoint at = v.LocalToScreen(band->Rect.Left + 40, band->Rect.Top + 30).AsPoint();
    QWidget *area = d->DrawArea();
    QTest::mouseMove(area, QPoint(at.X, at.Y));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(at.X, at.Y));
    ASSERT_EQ(band->Count(), 1);
    auto *text = dynamic_cast<TReportTextObject *>(band->GetObject(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(rs.ActiveObject(), text);
    EXPECT_NEAR(text->GetWidthMM(), 25, 0.01);
    EXPECT_NEAR(text->GetHeightMM(), 5, 0.01);
    EXPECT_EQ(d->StatusText(), QStringLiteral("Текст"));

    // Escape ends the tool; the tool button is released.
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_EQ(rs.ObjCreator(), nullptr);
    EXPECT_FALSE(d->ToolAction(QStringLiteral("acObjText"))->isChecked());

    // Shift+Right widens it by one design pixel, Right moves it.
    const double w = text->GetWidth(), left = text->Rect.Left;
    QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(text->GetWidth(), w + 1);
    QTest::keyClick(area, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(text->Rect.Left, left + 1);

    // A double click opens the text editor; the new text is drawn on the page.
    const TRect r = text->ScreenRect(v);
    ModalDriver driver([](QWidget *w) {
        auto *edit = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo"));
        edit->setPlainText(QStringLiteral("Ведомость колодцев"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("OkBtn")), Qt::LeftButton);
    });
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(r.Left + 5, r.Top + 5));
    EXPECT_EQ(driver.seen, QByteArray("TReportTextEditForm"));
    EXPECT_EQ(text->Text(), QStringLiteral("Ведомость колодцев"));

    // What the user sees: the band's strip, the object's corner marks and the text's glyphs.
    const QImage shot = area->grab().toImage();
    const TPoint strip = v.LocalToScreen(band->Rect.Right - 5, band->Rect.Top - 3).AsPoint();
    EXPECT_EQ(shot.pixel(strip.X, strip.Y) & 0xFFFFFF, 0xEEEEEEu);
    const TRect r2 = text->ScreenRect(v);
    EXPECT_EQ(shot.pixel(r2.Left, r2.Top) & 0xFFFFFF, 0x000000u);
    int dark = 0;
    for (int y = r2.Top + 1; y < r2.Bottom; ++y)
        for (int x = r2.Left + 4; x < r2.Right - 4; ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);

    // Nothing else was asked of the user and nothing failed.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// "Открыть" in the designer lists the user's and the shared templates; the chamber list is
// previewed over the demo network's chambers read from the server, paged through, and exported to
// PDF; the template is stored again under a new name.
TEST_F(ReportScenario, TheChamberListPreviewedAndExported)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablon &rs = d->Shablon();

    // "Открыть": a list of the templates by caption; the chamber list is chosen.
    QStringList offered;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *box = w->findChild<QComboBox *>(QStringLiteral("CaptionCB"));
            for (int i = 0; box && i < box->count(); ++i)
                offered << box->itemText(i);
            if (box)
                box->setCurrentText(QStringLiteral("Ведомость камер"));
            QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("OpenBtn")), Qt::LeftButton);
        });
        QTest::mouseClick(ToolButton(*d, QStringLiteral("acOpen")), Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TsOpenReportShablon"));
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Ведомость камер"), QStringLiteral("Список камер (общий)")}));
    EXPECT_EQ(rs.Caption(), QStringLiteral("Ведомость камер"));
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("CaptionEdit"))->text(), QStringLiteral("Ведомость камер"));
    ASSERT_EQ(rs.bandsCount(), 1);
    EXPECT_TRUE(rs.HasReportTitle() && rs.HasPageTitle() && rs.HasPageFooter() && rs.HasReportFooter());

    // "Предварительный просмотр": the rows are the chambers the server holds.
    const int chambers = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN TkInfo t ON t.IdObject = s.IdObject AND "
                                                        "t.Id = s.Id WHERE s.IdObject = 1 AND s.Tip = 3")).toInt();
    ASSERT_GT(chambers, 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Ведомость.pdf"));
    const TExportFileDialog savedDialog = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    QStringList seen;
    int shownPages = 0;
    QImage shot;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *f = qobject_cast<TReportPreviewForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            shownPages = rs.pagesCount();
            // What the rows say on the page the user sees.
            for (const auto &b : rs.GetPage(0)->bands)
                for (const auto &o : b->objects)
                    if (auto *t = dynamic_cast<TReportTextObject *>(o.get()))
                        seen << t->Text();
            seen << f->findChild<QLabel *>(QStringLiteral("PagesLabel"))->text();
            shot = f->ScrollBox()->grab().toImage();
            // The PDF button of the tool bar.
            auto *bar = f->findChild<QToolBar *>();
            QTest::mouseClick(bar->widgetForAction(f->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
            f->close();
        });
        QTest::mouseClick(ToolButton(*d, QStringLiteral("acPreview")), Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm"));
        EXPECT_FALSE(driver.timedOut);
    }
    ExportFileDialog = savedDialog;
    EXPECT_EQ(shownPages, 1);
    EXPECT_TRUE(seen.contains(QStringLiteral("ТК-1"))) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Страница 1 из 1")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Всего страниц отчета: 1")));
    EXPECT_TRUE(seen.contains(QString::number(chambers))) << "the row number of the last chamber";
    EXPECT_TRUE(seen.contains(QStringLiteral("из 1")));
    // Silver around the page, white paper inside it.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shot.pixelColor(40, 40), QColor(Qt::white));
    // Pages and values are freed with the window.
    EXPECT_EQ(rs.pagesCount(), 0);
    EXPECT_EQ(rs.dsValues.Count(), 0);
    ASSERT_TRUE(QFile::exists(pdf));
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
        EXPECT_TRUE(text->Out.contains(QStringLiteral("ТК-1"))) << text->Out.toStdString();

    // A new name, "Сохранить": the server keeps it as this user's template.
    auto *caption = d->findChild<QLineEdit *>(QStringLiteral("CaptionEdit"));
    caption->selectAll();
    TypeText(caption, QStringLiteral("Камеры сети"));
    QTest::mouseClick(ToolButton(*d, QStringLiteral("acSave")), Qt::LeftButton);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption || '/' || IdUser FROM ReportShablons WHERE Id = ?"), {rs.fId}).toString(),
              QStringLiteral("Камеры сети/1"));
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT Params FROM ReportShablons WHERE Id = ?"), {rs.fId}).toString()
                    .contains(QStringLiteral("[#Камеры.Код]")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

namespace {
// The list's row of a caption; none when not listed.
TTreeNode *ShablonRowCaptioned(TReportShablonsForm &L, const QString &Caption)
{
    for (TTreeNode *n : L.ShablonsVST->Nodes())
        if (L.ShablonsVST->Text(n, 0) == Caption)
            return n;
    return nullptr;
}
QStringList ListCaptions(TReportShablonsForm &L)
{
    QStringList out;
    for (int i = 0; i < L.ShablonsVST->TopCount(); ++i)
        out << L.ShablonsVST->Text(L.ShablonsVST->TopNode(i), 0);
    return out;
}
} // namespace

// Without the service switch the command is not on the ribbon.
TEST_F(ReportScenario, TheReportsCommandNeedsTheServiceSwitch)
{
    ExtraIni.clear();
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Отчеты")));
    EXPECT_EQ(WindowCaptioned(QStringLiteral("Шаблоны отчетов")), nullptr);
}

// The second demo user's shared template: previewed, but neither edited nor deleted from the list;
// the header sorts by the shared mark both ways.
TEST_F(ReportScenario, AnotherUsersTemplateIsOnlyPreviewed)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportShablonsForm *list = List();
    ASSERT_NE(list, nullptr);
    const QString shared = QStringLiteral("Список камер (общий)");
    EXPECT_EQ(ListCaptions(*list), (QStringList{QStringLiteral("Ведомость камер"), shared}));
    TTreeNode *row = ShablonRowCaptioned(*list, shared);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list->ShablonsVST->Text(row, 1), QStringLiteral("*"));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ReportShablons");
    const int before = Server().Scalar(count).toInt();

    ClickNode(list->ShablonsVST, row);
    QTest::mouseClick(list->EditBtn, Qt::LeftButton);
    QTest::keyClick(list->ShablonsVST, Qt::Key_Return);
    QTest::mouseClick(list->DelBtn, Qt::LeftButton);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Нельзя редактировать шаблон, созданный другим пользователем!"),
                                     QStringLiteral("Нельзя редактировать шаблон, созданный другим пользователем!"),
                                     QStringLiteral("Нельзя удалить шаблон, созданный другим пользователем!")}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Designer(), nullptr);
    EXPECT_EQ(Server().Scalar(count).toInt(), before);

    // "Просмотр" shows it.
    {
        ModalDriver driver([](QWidget *w) { w->close(); });
        QTest::mouseClick(list->PreviewBtn, Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm"));
    }

    // "Глобальная" clicked twice: the shared one first, then last.
    QHeaderView *header = list->ShablonsVST->header();
    const QPoint at(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(ListCaptions(*list).first(), shared);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(ListCaptions(*list).last(), shared);
}

// The read-only viewer opens the designer from the list and presses "Сохранить": the server
// refuses the new template, the viewer reads why, and nothing is stored.
TEST_F(ReportScenario, TheViewerCannotStoreATemplate)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    const QString count = QStringLiteral("SELECT COUNT(*) || '/' || IFNULL(MAX(Id), 0) FROM ReportShablons");
    const QString before = Server().Scalar(count).toString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    auto *caption = d->findChild<QLineEdit *>(QStringLiteral("CaptionEdit"));
    ASSERT_NE(caption, nullptr);
    caption->selectAll();
    TypeText(caption, QStringLiteral("Мой отчет"));
    messages.clear();
    QTest::mouseClick(ToolButton(*d, QStringLiteral("acSave")), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Отказано в доступе"))) << messages[0].toStdString();
    EXPECT_EQ(Server().Scalar(count).toString(), before);
    EXPECT_EQ(d->Shablon().fId, 0);
}

// "Добавить": a new template at 100 % with its properties shown; the band menu offers a single
// band while it is absent; the combo zooms to 200 % about the view's centre, a wheel notch scrolls
// 5 mm; closing asks to save, and the list shows the stored template on return.
TEST_F(ReportScenario, ATemplateAddedInTheDesignerIsListedOnReturn)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablonsForm *list = qobject_cast<TReportShablonsForm *>(WindowCaptioned(QStringLiteral("Шаблоны отчетов")));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEnabled()) << "the list waits for the designer";
    EXPECT_EQ(d->Zoom(), 100);
    EXPECT_EQ(d->ScaleCB->currentText(), QStringLiteral("100"));
    EXPECT_EQ(d->FramesPC->tabText(d->FramesPC->currentIndex()), QStringLiteral("Свойства"));
    EXPECT_EQ(d->FramesPC->tabText(1), QStringLiteral("Данные"));
    EXPECT_EQ(d->FramesPC->tabText(2), QStringLiteral("Структура"));

    auto *bandsButton = d->findChild<QToolButton *>(QStringLiteral("BandsButton"));
    const QString title = QStringLiteral("Верхний колонтитул отчета");
    {
        TMenuDriver menu(title);
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        menu.Wait();
        EXPECT_TRUE(menu.Enabled.contains(title));
    }
    EXPECT_TRUE(d->Shablon().HasReportTitle());
    {
        TMenuDriver menu;
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        menu.Wait();
        EXPECT_TRUE(menu.Items.contains(title));
        EXPECT_FALSE(menu.Enabled.contains(title));
        EXPECT_TRUE(menu.Enabled.contains(QStringLiteral("Данные")));
    }

    // Zoom 200 through the combo: the vertical centre stays on the same page point.
    QScrollArea *box = d->ScrollBox();
    QScrollBar *vbar = box->verticalScrollBar();
    const double half = box->viewport()->height() / 2.0;
    const double centreBefore = (vbar->value() + half) / 1.0;
    d->ScaleCB->lineEdit()->selectAll();
    QTest::keyClicks(d->ScaleCB->lineEdit(), QStringLiteral("200"));
    QTest::keyClick(d->ScaleCB->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d->Zoom(), 200);
    EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
    const double gap = 20;
    EXPECT_NEAR((vbar->value() + half - gap) / 2.0, centreBefore - gap, 1.0);
    // A notch towards the user: 5 mm down; a notch away: back.
    const int v0 = vbar->value();
    const QPoint mid = box->viewport()->rect().center();
    QWheelEvent down(mid, box->viewport()->mapToGlobal(mid), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(d->DrawArea(), &down);
    EXPECT_EQ(vbar->value(), v0 + 19); // round(96 * 5 / 25.4)
    QWheelEvent up(mid, box->viewport()->mapToGlobal(mid), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(d->DrawArea(), &up);
    EXPECT_EQ(vbar->value(), v0);

    // The name, then the window closed: "Да" stores it as this user's.
    auto *caption = d->findChild<QLineEdit *>(QStringLiteral("CaptionEdit"));
    TypeText(caption, QStringLiteral("Новый отчет"));
    QStringList asked;
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *mb = qobject_cast<QMessageBox *>(w)) {
                asked << mb->text();
                for (QAbstractButton *b : mb->buttons())
                    if (b->text() == QStringLiteral("Да"))
                        b->click();
            }
        });
        d->close();
        Idle(50);
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("Сохранить изменения в шаблоне отчета?")});
    EXPECT_EQ(Designer(), nullptr);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdUser FROM ReportShablons WHERE Caption = ?"), {QStringLiteral("Новый отчет")}).toInt(), 1);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_NE(ShablonRowCaptioned(*list, QStringLiteral("Новый отчет")), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The user's own template opened with Enter; the "Структура" tab lists its bands, a click on a
// node selects the band on the page, the delete button asks about the band and "Нет" keeps it;
// closing without changes asks nothing.
TEST_F(ReportScenario, TheStructureTabSelectsTheBands)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportShablonsForm *list = List();
    ASSERT_NE(list, nullptr);
    TTreeNode *row = ShablonRowCaptioned(*list, QStringLiteral("Ведомость камер"));
    ASSERT_NE(row, nullptr);
    ClickNode(list->ShablonsVST, row);
    QTest::keyClick(list->ShablonsVST, Qt::Key_Return);
    Idle(20);
    TReportDesignForm *d = Designer();
    ASSERT_NE(d, nullptr);
    TReportShablon &rs = d->Shablon();
    EXPECT_EQ(rs.Caption(), QStringLiteral("Ведомость камер"));
    ASSERT_EQ(rs.bandsCount(), 1);

    d->FramesPC->setCurrentWidget(d->StructFrame);
    TTreeGrid *tree = d->StructFrame->StructureVST;
    EXPECT_EQ(tree->TopCount(), 5);
    TReportBand *detail = rs.GetBand(0);
    // The tree is built anew after every deletion: its node is looked up each time.
    auto nodeOf = [tree](void *obj) -> TTreeNode * {
        for (TTreeNode *n : tree->Nodes())
            if (n->DataAs<TStructElem>()->Obj == obj)
                return n;
        return nullptr;
    };
    TTreeNode *node = nodeOf(detail);
    ASSERT_NE(node, nullptr);
    EXPECT_GT(node->ChildCount(), 0);
    EXPECT_TRUE(tree->IsExpanded(node));
    ClickNode(tree, node);
    EXPECT_EQ(rs.ActiveObject(), detail);

    answer = false;
    QTest::mouseClick(d->StructFrame->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей полосы. Продолжить?")});
    EXPECT_EQ(rs.bandsCount(), 1);

    // A child object chosen in the tree becomes the page's active object.
    node = nodeOf(detail);
    ASSERT_NE(node, nullptr);
    ASSERT_GT(node->ChildCount(), 0);
    ClickNode(tree, node->Child(0));
    EXPECT_EQ(rs.ActiveObject(), detail->GetObject(0));

    d->close();
    Idle(20);
    EXPECT_EQ(Designer(), nullptr);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

namespace {
// "Загрузить шаблон отчета" with the chamber list chosen.
void OpenChamberList(TReportDesignForm &D)
{
    ModalDriver driver([](QWidget *w) {
        if (auto *box = w->findChild<QComboBox *>(QStringLiteral("CaptionCB")))
            box->setCurrentText(QStringLiteral("Ведомость камер"));
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("OpenBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(ReportScenario::ToolButton(D, QStringLiteral("acOpen")), Qt::LeftButton);
}
// The node of a tree grid showing a text in its first column; none.
TTreeNode *NodeShowing(TTreeGrid *Grid, const QString &Text)
{
    for (TTreeNode *n : Grid->Nodes())
        if (Grid->Text(n, 0) == Text)
            return n;
    return nullptr;
}
QStringList TopTexts(TTreeGrid *Grid)
{
    QStringList out;
    for (int i = 0; i < Grid->TopCount(); ++i)
        out << Grid->Text(Grid->TopNode(i), 0);
    return out;
}
QPoint CentreOf(const TReportObject *O, const TSchemViewParams &V)
{
    const TRect r = O->ScreenRect(V);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}
} // namespace

// A double click on a text of the chamber list opens "Редактор текста": a double click on an entry
// puts its placeholder at the caret (a function of two arguments, of none, of one, a standard
// value, a field of the band's data source); "Отмена" keeps the text. A text of a band without a
// data source is offered no fields.
TEST_F(ReportScenario, TheTextEditorInsertsValuesFunctionsAndFields)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    OpenChamberList(*d);
    TReportShablon &rs = d->Shablon();
    ASSERT_EQ(rs.bandsCount(), 1);
    auto *code = dynamic_cast<TReportTextObject *>(rs.GetBand(0)->GetObject(1));
    ASSERT_NE(code, nullptr);
    const QString before = code->Text();
    QTest::mouseClick(d->DrawArea(), Qt::LeftButton, {}, CentreOf(code, d->ViewParams()));
    ASSERT_EQ(rs.ActiveObject(), code);

    QStringList headings;
    QString typed;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *f = qobject_cast<TReportTextEditForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            headings = TopTexts(f->ParamsVST);
            f->Memo->clear();
            for (const QString &entry : {QStringLiteral("Возвести в любую степень"), QStringLiteral("Pi"), QStringLiteral("Факториал"),
                                         QStringLiteral("наименование текущего дня недели")})
                if (TTreeNode *n = NodeShowing(f->ParamsVST, entry))
                    DoubleClickNode(f->ParamsVST, n);
            if (TTreeNode *source = f->ParamsVST->TopNode(2))
                DoubleClickNode(f->ParamsVST, source->Child(0));
            // A heading inserts nothing.
            DoubleClickNode(f->ParamsVST, f->ParamsVST->TopNode(0));
            typed = f->Memo->toPlainText();
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseDClick(d->DrawArea(), Qt::LeftButton, {}, CentreOf(code, d->ViewParams()));
        EXPECT_EQ(driver.seen, QByteArray("TReportTextEditForm"));
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Стандартные"), QStringLiteral("Функции"), QStringLiteral("Камеры")}));
    EXPECT_EQ(typed, QStringLiteral("Power(,)Pi!()[$деньимя][#Камеры.Код]"));
    EXPECT_EQ(code->Text(), before);

    // The report title has no data source: no field heading.
    auto *title = dynamic_cast<TReportTextObject *>(rs.reportTitleBand->GetObject(0));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(d->DrawArea(), Qt::LeftButton, {}, CentreOf(title, d->ViewParams()));
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *f = qobject_cast<TReportTextEditForm *>(w))
                headings = TopTexts(f->ParamsVST);
            w->close();
        });
        QTest::mouseDClick(d->DrawArea(), Qt::LeftButton, {}, CentreOf(title, d->ViewParams()));
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Стандартные"), QStringLiteral("Функции")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// "Данные": a new data source made in "Источник данных" (the first network kind and type offered,
// "Контуры" with the active contour checked, the two refusals), a dependent source under it, the
// stored upper-case code found again, only enabled contours kept, the source deleted with its
// dependent; the server stores the template's source.
TEST_F(ReportScenario, DataSourcesMadeAndEditedOnTheDataTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablon &rs = d->Shablon();
    QTabBar *tabs = d->FramesPC->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    TReportDataSourcesFrame *frame = d->ReportDataSourcesFrame;
    ASSERT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->AddChildBtn->isEnabled());
    const int active = ObjectsManadger->ActiveKontur.Id;
    ASSERT_GT(active, 0);

    struct TSeen
    {
        QString kind, type;
        int fields = 0, area = -1;
        bool activeChecked = false;
        QStringList refusals;
        int keptType = 0;
        QString condition;
    } seen;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *f = qobject_cast<TReportDSEditForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            seen.kind = f->BaseLayerCB->currentText();
            seen.type = f->ObjTypesCB->currentText();
            seen.fields = int(f->AllFieldsVST->Nodes().size());
            seen.area = f->AreaType();
            TTreeNode *k = f->KontursVST->FindById(active);
            seen.activeChecked = k && k->Checked;
            messages.clear();
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
            TypeText(f->NameEdit, QStringLiteral("   "));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
            f->NameEdit->clear();
            TypeText(f->NameEdit, QStringLiteral("Камеры сети"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
            seen.refusals = messages;
            // The chambers; another network kind keeps them.
            const int chamber = f->ObjTypesCB->findData(3);
            f->ObjTypesCB->setCurrentIndex(chamber);
            emit f->ObjTypesCB->activated(chamber);
            f->BaseLayerCB->setCurrentIndex(1);
            emit f->BaseLayerCB->activated(1);
            seen.keptType = f->ObjTypesCB->currentData().toInt();
            f->BaseLayerCB->setCurrentIndex(0);
            emit f->BaseLayerCB->activated(0);
            // A double click on "Код" checks it and writes it into the condition.
            for (TTreeNode *n : f->AllFieldsVST->Nodes())
                if (f->AllFieldsVST->Text(n, 1) == QStringLiteral("Код")) {
                    DoubleClickNode(f->AllFieldsVST, n);
                    break;
                }
            seen.condition = f->QueryWhereFrame->Query();
            f->QueryWhereFrame->SetQuery({});
            // "Вложенные" on the top contour checks the branch.
            f->MainPC->setCurrentIndex(1);
            TTreeNode *top = f->KontursVST->TopNode(0);
            QTest::mouseClick(f->KontursVST->viewport(), Qt::LeftButton, {}, f->KontursVST->CellRect(top, 0).center());
            QTest::mouseClick(f->ChildsBtn, Qt::LeftButton);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->AddBtn, Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TReportDSEditForm"));
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_EQ(seen.kind, QStringLiteral("Центральное отопление"));
    EXPECT_FALSE(seen.type.isEmpty());
    EXPECT_GT(seen.fields, 0);
    EXPECT_EQ(seen.area, 1) << "Контуры";
    EXPECT_TRUE(seen.activeChecked);
    EXPECT_EQ(seen.refusals, (QStringList{QStringLiteral("Не задано наименование!"), QStringLiteral("Не задано наименование!"),
                                          QStringLiteral("Не отмечены поля!")}));
    EXPECT_EQ(seen.keptType, 3) << "the chamber stays chosen in another network kind";
    EXPECT_EQ(seen.condition, QStringLiteral("[Код]"));
    ASSERT_EQ(rs.dsCount(), 1);
    TReportDataSource *ds = rs.GetDataSource(0);
    EXPECT_EQ(ds->Name, QStringLiteral("Камеры сети"));
    EXPECT_EQ(ds->ObjType, 3);
    EXPECT_EQ(ds->Fields(), QStringList{QStringLiteral("Код")});
    QStringList konturs = ds->Konturs.split(QLatin1Char(','));
    konturs.sort();
    EXPECT_EQ(konturs, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(TopTexts(frame->DataSourcesVST), QStringList{QStringLiteral("Камеры сети")});

    // A dependent source under the focused one; a dependent takes none of its own.
    TTreeNode *topNode = frame->DataSourcesVST->TopNode(0);
    QTest::mouseClick(frame->DataSourcesVST->viewport(), Qt::LeftButton, {}, frame->DataSourcesVST->CellRect(topNode, 0).center());
    ASSERT_TRUE(frame->AddChildBtn->isEnabled());
    {
        ModalDriver driver([&](QWidget *w) {
            auto *f = qobject_cast<TReportDSEditForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            TypeText(f->NameEdit, QStringLiteral("Зависимые"));
            for (TTreeNode *n : f->AllFieldsVST->Nodes())
                if (n->Checkable) {
                    f->AllFieldsVST->SetChecked(n, true);
                    break;
                }
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->AddChildBtn, Qt::LeftButton);
    }
    ASSERT_EQ(ds->ChildsCount(), 1);
    ASSERT_EQ(topNode->ChildCount(), 1);
    EXPECT_EQ(frame->DataSourcesVST->Text(topNode->Child(0), 0), QStringLiteral("Зависимые"));
    EXPECT_EQ(frame->DataSourcesVST->FocusedNode(), topNode->Child(0));
    EXPECT_FALSE(frame->AddChildBtn->isEnabled());

    // Stored in upper case, found again; a contour the role may not open is dropped at the OK.
    ds->SetField(0, QStringLiteral("КОД"));
    Server().Exec(QStringLiteral("INSERT OR IGNORE INTO KonturRoles (IdKontur, IdRole) VALUES (1, 1), (2, 1)"));
    Server().Exec(QStringLiteral("DELETE FROM KonturRoles WHERE IdKontur = 3"));
    const bool allKonturs = AllKontursAccess;
    AllKontursAccess = false;
    bool codeChecked = false;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *f = qobject_cast<TReportDSEditForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            for (TTreeNode *n : f->AllFieldsVST->Nodes())
                if (f->AllFieldsVST->Text(n, 1) == QStringLiteral("Код"))
                    codeChecked = n->Checked;
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->DataSourcesVST->viewport(), Qt::LeftButton, {}, frame->DataSourcesVST->CellRect(topNode, 0).center());
        QTest::mouseClick(frame->EditBtn, Qt::LeftButton);
    }
    AllKontursAccess = allKonturs;
    EXPECT_TRUE(codeChecked);
    EXPECT_EQ(ds->Fields(), QStringList{QStringLiteral("Код")});
    konturs = ds->Konturs.split(QLatin1Char(','));
    konturs.sort();
    EXPECT_EQ(konturs, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // Stored with the template.
    TypeText(d->findChild<QLineEdit *>(QStringLiteral("CaptionEdit")), QStringLiteral("Источники"));
    QTest::mouseClick(ToolButton(*d, QStringLiteral("acSave")), Qt::LeftButton);
    const QString params = Server().Scalar(QStringLiteral("SELECT Params FROM ReportShablons WHERE Id = ?"), {rs.fId}).toString();
    EXPECT_TRUE(params.contains(QStringLiteral("Камеры сети")) && params.contains(QStringLiteral("Зависимые"))) << params.toStdString();

    // Deleted after the question: the dependent goes with it.
    questions.clear();
    QTest::mouseClick(frame->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить выбранный источник данных?")});
    EXPECT_EQ(rs.dsCount(), 0);
    EXPECT_EQ(frame->DataSourcesVST->TopCount(), 0);

    // A contour that is its own parent is listed once; "Отмена" adds nothing.
    Server().Exec(QStringLiteral("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (0, 1, 0, 'Петля')"));
    int loops = -1;
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *f = qobject_cast<TReportDSEditForm *>(w)) {
                loops = 0;
                for (TTreeNode *n : f->KontursVST->Nodes())
                    loops += f->KontursVST->Text(n, 0) == QStringLiteral("Петля");
                QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
            } else
                w->close();
        });
        QTest::mouseClick(frame->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(rs.dsCount(), 0);
}

// Three texts on a data band grouped with Shift and a click, nudged together, copied from the
// object menu and pasted into a second band from its menu (selected there as a group); one text
// copied with Ctrl+C and pasted with Ctrl+V over the first band becomes the active object.
TEST_F(ReportScenario, ObjectsGroupedCopiedAndPastedIntoAnotherBand)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablon &rs = d->Shablon();
    auto *bandsButton = d->findChild<QToolButton *>(QStringLiteral("BandsButton"));
    for (int i = 0; i < 2; ++i) {
        TMenuDriver menu(QStringLiteral("Данные"));
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        menu.Wait();
    }
    ASSERT_EQ(rs.bandsCount(), 2);
    TReportBand *first = rs.GetBand(0), *second = rs.GetBand(1);
    const TSchemViewParams &v = d->ViewParams();
    QWidget *area = d->DrawArea();
    auto screen = [&](TReportBand *b, double x, double y) {
        const TPoint p = v.LocalToScreen(b->Rect.Left + x, b->Rect.Top + y).AsPoint();
        return QPoint(p.X, p.Y);
    };
    rs.DoActiveObject(first);
    QTest::mouseClick(ToolButton(*d, QStringLiteral("acObjText")), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(area, Qt::LeftButton, {}, screen(first, 10 + 120 * i, 10));
    QTest::keyClick(area, Qt::Key_Escape);
    ASSERT_EQ(first->Count(), 3);
    TReportObject *t[3] = {first->GetObject(0), first->GetObject(1), first->GetObject(2)};
    EXPECT_EQ(rs.ActiveObject(), t[2]);

    // Shift and a click: the active text and the clicked one make a group, then the third joins.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, CentreOf(t[0], v));
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, CentreOf(t[1], v));
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_EQ(rs.Group.Count(), 3);
    EXPECT_EQ(d->StructFrame->StructureVST->SelectedNodes().size(), 3);
    // The arrows move every member.
    const double lefts[3] = {t[0]->Rect.Left, t[1]->Rect.Left, t[2]->Rect.Left};
    QTest::keyClick(area, Qt::Key_Right);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(t[i]->Rect.Left, lefts[i] + 1);

    // "Копировать" from the object menu, "Вставить" from the menu over the second band.
    {
        TMenuDriver menu(QStringLiteral("Копировать"));
        QTest::mouseClick(area, Qt::RightButton, {}, CentreOf(t[1], v));
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Вперёд"), QStringLiteral("Назад"), QStringLiteral("В конец"),
                                           QStringLiteral("В начало"), QStringLiteral("Копировать"), QStringLiteral("Вставить")}));
        EXPECT_FALSE(menu.Enabled.contains(QStringLiteral("Вперёд"))) << "no moves for a group";
    }
    {
        TMenuDriver menu(QStringLiteral("Вставить"));
        QTest::mouseClick(area, Qt::RightButton, {}, screen(second, 300, 15));
        menu.Wait();
        EXPECT_TRUE(menu.Enabled.contains(QStringLiteral("Вставить")));
    }
    ASSERT_EQ(second->Count(), 3);
    EXPECT_EQ(rs.Group.Count(), 3);
    EXPECT_EQ(rs.Group.Objects.front()->band, second);
    // In the group's order (the text active at the first Shift click first), each at its place.
    EXPECT_NEAR(second->GetObject(0)->Rect.Left, t[2]->Rect.Left, 0.1);
    EXPECT_NEAR(second->GetObject(1)->Rect.Left, t[0]->Rect.Left, 0.1);

    // A plain click makes one text active; Ctrl+C, the pointer over the first band, Ctrl+V.
    QTest::mouseClick(area, Qt::LeftButton, {}, CentreOf(t[0], v));
    EXPECT_EQ(rs.ActiveObject(), t[0]);
    EXPECT_EQ(rs.Group.Count(), 0);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QTest::mouseMove(area, screen(first, 300, 20));
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(first->Count(), 4);
    EXPECT_EQ(rs.ActiveObject(), first->GetObject(3));
    // A press on empty paper clears the selection and shows the template's properties.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_EQ(d->StatusText(), QStringLiteral("Шаблон отчета"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The frame bar on the chamber list: a side chosen from the frame button's menu becomes the
// button's action; the line type list; the frame colour picked with the right button is applied
// again by a left click on another text while the button shows that text's colour; stored.
TEST_F(ReportScenario, FrameLineAndColourControlsApplyToTheSelectedText)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TReportDesignForm *d = NewDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    OpenChamberList(*d);
    TReportShablon &rs = d->Shablon();
    TReportObject *title = rs.reportTitleBand->GetObject(0), *date = rs.reportTitleBand->GetObject(1);
    QWidget *area = d->DrawArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, CentreOf(title, d->ViewParams()));
    ASSERT_EQ(rs.ActiveObject(), title);

    {
        TMenuDriver menu(QStringLiteral("Левая граница"));
        QTest::mouseClick(d->tbFrame, Qt::LeftButton, {}, QPoint(d->tbFrame->width() - 4, d->tbFrame->height() / 2));
        menu.Wait();
        EXPECT_EQ(menu.Items.size(), 6);
    }
    EXPECT_TRUE(title->IsFrameLeft());
    EXPECT_FALSE(title->IsFrameRight());
    EXPECT_EQ(d->tbFrame->defaultAction()->objectName(), QStringLiteral("acLeftFrame"));

    // The line type: two steps down the list.
    d->cbLineType->setFocus();
    QTest::keyClick(d->cbLineType, Qt::Key_Down);
    QTest::keyClick(d->cbLineType, Qt::Key_Down);
    EXPECT_EQ(title->FrameLineType(), 2);

    // Red from the colour dialog.
    {
        ModalDriver driver([](QWidget *w) {
            if (auto *dlg = qobject_cast<QColorDialog *>(w)) {
                dlg->setCurrentColor(Qt::red);
                dlg->accept();
            } else
                w->close();
        });
        QTest::mouseClick(d->tbFrameColor, Qt::RightButton);
        EXPECT_EQ(driver.seen, QByteArray("QColorDialog"));
    }
    EXPECT_EQ(title->FrameColor(), 255);

    // The date text: the button shows its black frame, a left click gives it red and the side.
    QTest::mouseClick(area, Qt::LeftButton, {}, CentreOf(date, d->ViewParams()));
    ASSERT_EQ(rs.ActiveObject(), date);
    EXPECT_EQ(d->tbFrameColor->ShownColor(), date->FrameColor());
    EXPECT_EQ(d->tbFrameColor->Color(), 255);
    QTest::mouseClick(d->tbFrameColor, Qt::LeftButton);
    QTest::mouseClick(d->tbFrame, Qt::LeftButton, {}, QPoint(4, d->tbFrame->height() / 2));
    EXPECT_EQ(date->FrameColor(), 255);
    EXPECT_TRUE(date->IsFrameLeft());

    QTest::mouseClick(ToolButton(*d, QStringLiteral("acSave")), Qt::LeftButton);
    const QString params = Server().Scalar(QStringLiteral("SELECT Params FROM ReportShablons WHERE Id = ?"), {rs.fId}).toString();
    EXPECT_TRUE(params.contains(QStringLiteral("\"color\":255"))) << params.left(400).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}
