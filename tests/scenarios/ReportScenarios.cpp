// The report templates from the main window (shown by the service switch): "Данные" -> "Отчеты и
// запросы" -> "Отчеты" lists them; "Добавить" opens the designer, where a band is chosen from the
// "Полосы" menu, a text object drawn with the mouse, nudged with the keys and given its text by a
// double click.
#include "ScenarioKit.h"
#include "print/report/ReportDesignForm.h"
#include "print/report/OpenReportShablon.h"
#include "print/report/VLReportShablonsTable.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportPreview.h"
#include "print/report/VLReportTextObject.h"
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
    static QToolButton *ToolButton(TReportDesignForm &D, const QString &Action)
    {
        return qobject_cast<QToolButton *>(D.findChild<QToolBar *>()->widgetForAction(D.ToolAction(Action)));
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

    // "Полосы" -> "Данные": a detail band, selected; the child band is offered now.
    auto *bandsButton = d->findChild<QToolButton *>(QStringLiteral("BandsButton"));
    ASSERT_NE(bandsButton, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Данные"));
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        Idle(20);
        EXPECT_TRUE(menu.Seen);
        EXPECT_TRUE(menu.Items.contains(QStringLiteral("Дочерний"))) << menu.Items.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(menu.Enabled.contains(QStringLiteral("Дочерний")));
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

    // A double click opens the text box; the new text is drawn on the page.
    const TRect r = text->ScreenRect(v);
    ModalDriver driver([](QWidget *w) {
        auto *edit = w->findChild<QPlainTextEdit *>();
        edit->setPlainText(QStringLiteral("Ведомость колодцев"));
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(r.Left + 5, r.Top + 5));
    EXPECT_EQ(driver.seen, QByteArray("QInputDialog"));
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

    // Nothing was asked of the user and nothing failed.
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
TTreeNode *RowCaptioned(TReportShablonsForm &L, const QString &Caption)
{
    for (TTreeNode *n : L.ShablonsVST->Nodes())
        if (L.ShablonsVST->Text(n, 0) == Caption)
            return n;
    return nullptr;
}
void ClickNode(TTreeGrid *Grid, TTreeNode *Node)
{
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Node, 0).center());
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
    TTreeNode *row = RowCaptioned(*list, shared);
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
        Idle(20);
        EXPECT_TRUE(menu.Enabled.contains(title));
    }
    EXPECT_TRUE(d->Shablon().HasReportTitle());
    {
        TMenuDriver menu;
        QTest::mouseClick(bandsButton, Qt::LeftButton);
        Idle(20);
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
    EXPECT_NE(RowCaptioned(*list, QStringLiteral("Новый отчет")), nullptr);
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
    TTreeNode *row = RowCaptioned(*list, QStringLiteral("Ведомость камер"));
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
