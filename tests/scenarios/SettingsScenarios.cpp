// The settings dialog as the user reaches it: ribbon "Помощь" -> "Настройки", the page tree
// clicked, fields typed, "Сохранить" and "Готово" pressed; what the dialog shows and what the
// server stored.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "app/settings/ParamsForm.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/GetProjectForm.h"
#include "platform/Ribbon.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <iostream>

namespace {

using Scenario = TScenario;

// The settings of user 1 as the server holds them now. Empty or malformed JSON gives an empty
// object, and a missing key then reads as 0 or false, so an expected false also holds for a key
// that was not stored.
QJsonObject StoredSettings(TestServer &srv)
{
    return QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
}

// Clicks the node of a page in the dialog's tree.
void ClickPage(TParamsForm *f, int page)
{
    // A failed ASSERT here leaves only this helper; the calling scenario goes on with whatever
    // page is current.
    TTreeNode *n = f->PagesTreeView->FindById(page);
    ASSERT_NE(n, nullptr);
    // The click goes to the viewport at the centre of this rectangle, so a node without a drawn
    // cell could not be hit and ends the helper first.
    const QRect r = f->PagesTreeView->CellRect(n, 0);
    ASSERT_FALSE(r.isEmpty()) << page;
    QTest::mouseClick(f->PagesTreeView->viewport(), Qt::LeftButton, {}, r.center());
}

// Selects a field's text and types over it.
void TypeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // This is what blanks the field when the text is empty: keyClicks then sends no keys at all.
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

} // namespace

TEST_F(Scenario, TheSettingsDialogFromTheRibbonStoresWhatTheUserSet)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The callback fills these by reference and the checks come after the dialog has closed. The
    // starting values fail the checks if the callback never ran: -1 is neither page 0 nor page 10.
    QStringList boxes;
    bool stayedOpen = false, firstTry = false;
    int shownFirst = -1, printPage = -1;
    // The driver must exist before the ribbon click, because the modal dialog holds that click
    // until the callback has closed it.
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Настройки"));
        shownFirst = f->CurrentPage();
        // A blank step: the dialog names the page and stays open.
        TypeInto(f->edStepX, QString());
        QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
        // Copied before the clear below, so the list holds just what the blank step produced.
        boxes = messages;
        stayedOpen = f->isVisible();
        messages.clear();
        // Letters do not go into a number field; the decimal mark does.
        TypeInto(f->edStepX, QStringLiteral("1x2") + QLocale().decimalPoint() + QStringLiteral("5"));
        // "Печать": the selected elements.
        ClickPage(f, 10);
        printPage = f->CurrentPage();
        QRadioButton *selected = f->rgPrintArea->Button(1);
        // The click lands 6 pixels from the left edge, on the round mark. A radio button stretched
        // by its layout does not react over its whole width, so its centre could miss.
        QTest::mouseClick(selected, Qt::LeftButton, {}, QPoint(6, selected->height() / 2));
        // "Расчет" -> "Водоотведение": the drainage temperature, first out of its range.
        ClickPage(f, 3);
        TypeInto(f->edDrainTemper, QStringLiteral("300"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        // True means that the first "Готово" was refused and the dialog is still up.
        firstTry = f->isVisible();
        TypeInto(f->edDrainTemper, QStringLiteral("21"));
        // With 21 in the field this press is accepted and closes the dialog, which lets the ribbon
        // click return.
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(drive.seen, QByteArray("TParamsForm"));
    EXPECT_EQ(shownFirst, 0);
    EXPECT_EQ(printPage, 10);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверно заданы параметры следующих вкладок:\rРабочее поле")});
    EXPECT_TRUE(firstTry) << "a drainage temperature of 300 keeps the dialog open";
    // The keys 1, x, 2, decimal mark, 5 leave 12.5, as the x is refused. The mark comes from the
    // current locale, so the typed text suits a comma as well as a point.
    EXPECT_EQ(ParamSet.Grid.StepX, 12.5);
    const QJsonObject p = StoredSettings(Server());
    EXPECT_EQ(p.value(QStringLiteral("Grid_StepX")).toDouble(), 12.5);
    // The one radio choice is stored as separate flags: the second button sets this one, and the
    // next must stay off.
    EXPECT_EQ(p.value(QStringLiteral("Print_PrintSel")).toBool(), true);
    EXPECT_EQ(p.value(QStringLiteral("Print_CurrentKontur")).toBool(), false);
    EXPECT_EQ(p.value(QStringLiteral("DrainRaschet_Temper")).toInt(), 21);
}

TEST_F(Scenario, PutTheSettingsWindowOnTopFromTheWindowsPage)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Taken before the dialog opens, so the scenario checks a toggle and works from either
    // starting state.
    const bool onTop = ParamSet.WindMonitors.stParams;
    QStringList hints;
    QString shown;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        ClickPage(f, 9);
        TTreeGrid *grid = f->WndGrid;
        // The row "Настройки", its column "Поверх всех окон" double-clicked.
        TTreeNode *row = grid->TopNode(5);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(grid->Text(row, 0), QStringLiteral("Настройки"));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(row, 2).center());
        shown = grid->Text(row, 2);
        // Each cell tells its text as its hint.
        for (int col = 0; col < 3; ++col)
            hints << grid->model()->index(5, col).data(Qt::ToolTipRole).toString();
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
    // Off before gives "+" after the double-click; on before gives an empty cell.
    EXPECT_EQ(shown, onTop ? QString() : QStringLiteral("+"));
    // The hints were read after the double-click, so the third is the new mark, not the old one.
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Настройки"), QString::number(ParamSet.WindMonitors.Params), shown}));
    EXPECT_EQ(ParamSet.WindMonitors.stParams, !onTop);
    EXPECT_EQ(StoredSettings(Server()).value(QStringLiteral("WindMonitors_stParams")).toBool(), !onTop);
}

TEST_F(Scenario, AnotherDisplayedSystemReprojectsTheLoadedElements)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *o = FirstOf(obTKam);
    ASSERT_NE(o, nullptr);
    // Copied now, because the same object is read again after the dialog and its coordinates must
    // have changed in place.
    const TRealPoint before{o->Xo(), o->Yo()};
    ASSERT_NE(ViewSystemCoord, nullptr);
    const int oldId = ViewSystemCoord->Id;
    const QString oldProj = ViewSystemCoord->ProjSTR;
    const QString target = QStringLiteral("Pulkovo 1942 / Gauss-Kruger zone 7");
    bool chooser = false;
    QString chosen;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->btnProj->isVisible());
        // The chooser reads the systems from the server before it comes up.
        QTimer choose;
        // The click on btnProj does not return while the chooser is open, so a timer running
        // inside the chooser's event loop has to operate it. It must be started before that click.
        choose.setInterval(5);
        QObject::connect(&choose, &QTimer::timeout, [&] {
            auto *g = qobject_cast<TGetProjectForm *>(QApplication::activeModalWidget());
            // Until the chooser is up, the active modal window is another one or none; the tick
            // does nothing and the next one looks again.
            if (!g || !g->isVisible())
                return;
            // Stopped before the chooser is touched, so no later tick repeats the choice.
            choose.stop();
            chooser = true;
            g->cbCategory->setCurrentIndex(g->cbCategory->findText(QStringLiteral("Общероссийские")));
            // A name that is not in the list gives index -1, which clears the selection; the check
            // of the chosen text then fails.
            g->cbProj->setCurrentIndex(g->cbProj->findText(target));
            QTest::mouseClick(g->btnOk, Qt::LeftButton);
        });
        choose.start();
        QTest::mouseClick(f->btnProj, Qt::LeftButton);
        chosen = f->edProj->text();
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_TRUE(chooser);
    EXPECT_EQ(chosen, target);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(ViewSystemCoord->Id, oldId);
    EXPECT_EQ(ViewSystemCoord->Id, 4);
    // The chamber is where PROJ's own tool puts its old place in the new system. The program
    // projects through longitude and latitude without datum shifts, as the classic PROJ interface
    // did: the shifts are left out of the tool's definitions too.
    const TRealPoint after{o->Xo(), o->Yo()};
    // Splits a definition into one argument per parameter: "+proj=tmerc +towgs84=1,2,3 +units=m"
    // becomes "+proj=tmerc" and "+units=m".
    auto plain = [](const QString &def) {
        QStringList out;
        for (const QString &p : def.split(u' ', Qt::SkipEmptyParts))
            if (!p.startsWith(QLatin1String("+towgs84=")) && !p.startsWith(QLatin1String("+nadgrids=")))
                out << p;
        return out;
    };
    // Y changes sign on the way in and again in the comparison, since the program's Y runs
    // opposite to the tool's northing: a Y of -6000000 is sent as 6000000.
    const auto cs2cs = RunExternalToolFull(QStringLiteral("cs2cs"),
                                           QStringList{QStringLiteral("-f"), QStringLiteral("%.6f")} + plain(oldProj)
                                               + QStringList{QStringLiteral("+to")} + plain(ViewSystemCoord->ProjSTR),
                                           QStringLiteral("%1 %2\n").arg(before.X, 0, 'f', 6).arg(-before.Y, 0, 'f', 6));
    // Without a usable result from the tool, the scenario only asks that X moved by more than 1
    // and ends there.
    if (!cs2cs || cs2cs->ExitCode != 0) {
        std::cout << "cs2cs is not installed: the re-projection is not cross-checked\n";
        EXPECT_GT(std::abs(after.X - before.X), 1.0);
        return;
    }
    const std::vector<double> v = NumbersOf(cs2cs->Out);
    // Guards the two reads below; the tool may print a height as a third number, which is not
    // used.
    ASSERT_GE(v.size(), 2u) << cs2cs->Out.toStdString();
    EXPECT_NEAR(after.X, v[0], 0.01);
    EXPECT_NEAR(-after.Y, v[1], 0.01);
}

TEST_F(Scenario, TheApplicationMenuOpensTheSettings)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *app = form->MainMenuRibbon->ApplicationButton();
    ASSERT_TRUE(app->isVisible());
    EXPECT_EQ(app->text(), QStringLiteral("Прошлые объекты"));
    QString caption;
    ModalDriver drive([&](QWidget *w) {
        // Taken before the type check, so the title is known even if another window came up.
        caption = w->windowTitle();
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    });
    // Created before the click, so it is already waiting when the menu pops up. Its results are
    // read only after Wait.
    TMenuDriver menu(QStringLiteral("Настройки"));
    QTest::mouseClick(app, Qt::LeftButton);
    menu.Wait();
    EXPECT_TRUE(menu.Seen);
    EXPECT_TRUE(menu.Enabled.contains(QStringLiteral("Настройки"))) << menu.Items.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(drive.seen, QByteArray("TParamsForm"));
    EXPECT_EQ(caption, QStringLiteral("Настройки"));
    EXPECT_FALSE(drive.timedOut);
}
