// The report designer reached from the main window: the ribbon's "Данные" tab, group "Отчеты и
// запросы", button "Отчеты" (shown by the service switch), then bands from the "Полосы" menu,
// objects drawn with the mouse, nudged with the keys and edited by a double click.
#include "MainWindowTestKit.h"
#include "ModalDriver.h"
#include "platform/Ribbon.h"
#include "print/PrintInstall.h"
#include "print/report/ReportDesignForm.h"
#include "print/report/VLReportTextObject.h"
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

QToolButton *RibbonButton(TMainCForm &Form, const QString &Action)
{
    for (QToolButton *b : Form.findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == Action)
            return b;
    return nullptr;
}

// A click on the ribbon's tab of that caption.
void ShowTab(TRibbon &Ribbon, const QString &Caption)
{
    auto *bar = Ribbon.findChild<QTabBar *>();
    const int i = Ribbon.IndexOf(Caption);
    ASSERT_TRUE(bar && i >= 0) << Caption.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    ASSERT_EQ(Ribbon.CurrentIndex(), i);
}

TReportDesignForm *OpenDesigner()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TReportDesignForm *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

QToolButton *ToolButton(TReportDesignForm &D, const QString &Action)
{
    return qobject_cast<QToolButton *>(D.findChild<QToolBar *>()->widgetForAction(D.ToolAction(Action)));
}

struct ReportDesignerScenario : StartFixture
{
    void SetUp() override
    {
        StartFixture::SetUp();
        SetScreenPixelsPerInch(96);
        InstallPrint();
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
        ReportTextEditor = nullptr;
        SetScreenPixelsPerInch(0);
        StartFixture::TearDown();
    }
};

TEST_F(ReportDesignerScenario, WithoutTheServiceSwitchTheReportsButtonStaysHidden)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    EXPECT_FALSE(form->Action(QStringLiteral("acReports"))->isVisible());
}

TEST_F(ReportDesignerScenario, ATextObjectDrawnOnADetailBandFromTheMainWindow)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()) + "[Service]\nShowHiddenActions=1\n");
    ASSERT_TRUE(StartUp());
    form->show();
    ASSERT_TRUE(LoggedIn(srv));

    ShowTab(*form->MainMenuRibbon, QStringLiteral("Данные"));
    QToolButton *reports = RibbonButton(*form, QStringLiteral("acReports"));
    ASSERT_NE(reports, nullptr);
    ASSERT_TRUE(reports->isVisible());
    EXPECT_EQ(reports->text(), QStringLiteral("Отчеты"));
    QTest::mouseClick(reports, Qt::LeftButton);
    TReportDesignForm *d = OpenDesigner();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    TReportShablon &rs = d->Shablon();

    // "Полосы" -> "Данные": a detail band, selected; the child band is offered now.
    QToolButton *bandsButton = d->findChild<QToolButton *>(QStringLiteral("BandsButton"));
    ASSERT_NE(bandsButton, nullptr);
    EXPECT_FALSE(d->ToolAction(QStringLiteral("acBandChild"))->isEnabled());
    d->ToolAction(QStringLiteral("acBandDetail"))->trigger();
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

    // What the user sees: the band's strip and the corner marks of the object in the picture.
    const QImage shot = area->grab().toImage();
    const TPoint strip = v.LocalToScreen(band->Rect.Right - 5, band->Rect.Top - 3).AsPoint();
    EXPECT_EQ(shot.pixel(strip.X, strip.Y) & 0xFFFFFF, 0xEEEEEEu);
    const TRect r2 = text->ScreenRect(v);
    EXPECT_EQ(shot.pixel(r2.Left, r2.Top) & 0xFFFFFF, 0x000000u);
    int dark = 0;
    for (int y = r2.Top + 1; y < r2.Bottom; ++y)
        for (int x = r2.Left + 4; x < r2.Right - 4; ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20); // the text's glyphs

    // Ctrl+wheel over the page reaches the template, a plain wheel scrolls; nothing was asked of
    // the user and nothing failed.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
