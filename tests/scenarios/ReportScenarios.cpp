// The report designer from the main window: "Данные" -> "Отчеты и запросы" -> "Отчеты", a band
// chosen from the "Полосы" menu, a text object drawn with the mouse, nudged with the keys and
// given its text by a double click.
#include "ScenarioKit.h"
#include "print/report/ReportDesignForm.h"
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

namespace {

struct ReportScenario : TScenario
{
    void SetUp() override
    {
        TScenario::SetUp();
        SetScreenPixelsPerInch(96);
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
    static QToolButton *ToolButton(TReportDesignForm &D, const QString &Action)
    {
        return qobject_cast<QToolButton *>(D.findChild<QToolBar *>()->widgetForAction(D.ToolAction(Action)));
    }
};

} // namespace

TEST_F(ReportScenario, ATextObjectDrawnOnADetailBand)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Отчеты")));
    TReportDesignForm *d = Designer();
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
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Отчеты")));
    TReportDesignForm *d = Designer();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablon &rs = d->Shablon();

    // "Открыть": a list of the templates by caption; the chamber list is chosen.
    QStringList offered;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *box = w->findChild<QComboBox *>();
            for (int i = 0; box && i < box->count(); ++i)
                offered << box->itemText(i);
            if (box)
                box->setCurrentText(QStringLiteral("Ведомость камер"));
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(ToolButton(*d, QStringLiteral("acOpen")), Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("QInputDialog"));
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
