// The settings dialog as the user reaches it: ribbon "Помощь" -> "Настройки", the page tree
// clicked, fields typed, "Готово" pressed; what the dialog shows and what the server stored.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "app/settings/ParamsForm.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/GetProjectForm.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// Reads the settings straight from user 1's row in the server's database, so the expectations see
// what was stored and not what the dialog holds. Text that is no JSON object gives an empty
// object.
QJsonObject StoredParams(TestServer &srv)
{
    return QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
}

// Clicks the node of a page in the dialog's tree.
void ClickPage(TParamsForm *f, int page)
{
    TTreeNode *n = f->PagesTreeView->FindById(page);
    // A failed ASSERT leaves only this helper, and the calling scenario goes on with whichever
    // page is open.
    ASSERT_NE(n, nullptr);
    const QRect r = f->PagesTreeView->CellRect(n, 0);
    QTest::mouseClick(f->PagesTreeView->viewport(), Qt::LeftButton, {}, r.center());
}

// Selects a field's text and types over it.
void TypeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    // Ctrl+A and Delete empty the field through real key events, as a user would. With an empty
    // text keyClicks then sends nothing, so the field stays blank.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

} // namespace

TEST_F(Scenario, TheSettingsDialogFromTheRibbonStoresWhatTheUserSet)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QStringList boxes;
    bool firstTry = false, stayedOpen = false;
    // Declared before the ribbon click that opens the dialog. The lambda works the dialog and
    // leaves its findings in boxes, stayedOpen and firstTry, which are checked after the click.
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Настройки"));
        EXPECT_EQ(f->CurrentPage(), 0);
        // A blank step: the dialog names the page and stays open.
        TypeInto(f->edStepX, QString());
        QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
        // The messages are copied before the list is cleared, so boxes holds only what the blank
        // step produced.
        boxes = messages;
        stayedOpen = f->isVisible();
        messages.clear();
        TypeInto(f->edStepX, QStringLiteral("12,5"));
        // "Печать": the selected elements.
        ClickPage(f, 10);
        EXPECT_EQ(f->CurrentPage(), 10);
        QTest::mouseClick(f->rgPrintArea->Button(1), Qt::LeftButton);
        // "Расчет" -> "Водоотведение": the drainage temperature.
        ClickPage(f, 3);
        TypeInto(f->edDrainTemper, QStringLiteral("300"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        // 300 has to come first: the dialog must still be open for 21 to be typed and accepted by
        // the second press.
        firstTry = f->isVisible();
        TypeInto(f->edDrainTemper, QStringLiteral("21"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(drive.seen, QByteArray("TParamsForm"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверно заданы параметры следующих вкладок:\rРабочее поле")});
    EXPECT_TRUE(firstTry) << "a drainage temperature of 300 keeps the dialog open";
    const QJsonObject p = StoredParams(Server());
    // Typed with a decimal comma as "12,5", stored as the number 12.5.
    EXPECT_EQ(p.value(QStringLiteral("Grid_StepX")).toDouble(), 12.5);
    EXPECT_EQ(p.value(QStringLiteral("Print_PrintSel")).toBool(), true);
    EXPECT_EQ(p.value(QStringLiteral("Print_CurrentKontur")).toBool(), false);
    EXPECT_EQ(p.value(QStringLiteral("DrainRaschet_Temper")).toInt(), 21);
}

TEST_F(Scenario, AnotherDisplayedSystemReprojectsTheLoadedElements)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *o = FirstOf(obTKam);
    ASSERT_NE(o, nullptr);
    // Centre, id and projection string are taken before the dialog runs, because accepting it
    // changes ViewSystemCoord and moves the loaded elements.
    const TRealPoint before = o->GetCenter();
    const int oldId = ViewSystemCoord->Id;
    const QString oldProj = ViewSystemCoord->ProjSTR;
    bool nested = false;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->btnProj->isVisible());
        // The inner driver must exist before btnProj is clicked, since that click opens the
        // chooser on top of the settings dialog.
        ModalDriver chooser([&](QWidget *c) {
            auto *g = qobject_cast<TGetProjectForm *>(c);
            ASSERT_NE(g, nullptr);
            nested = true;
            g->cbCategory->setCurrentIndex(g->cbCategory->findText(QStringLiteral("Общероссийские")));
            g->cbProj->setCurrentIndex(g->cbProj->findText(QStringLiteral("Pulkovo 1942 / Gauss-Kruger zone 7")));
            QTest::mouseClick(g->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->btnProj, Qt::LeftButton);
        EXPECT_EQ(f->edProj->text(), QStringLiteral("Pulkovo 1942 / Gauss-Kruger zone 7"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_TRUE(nested);
    EXPECT_NE(ViewSystemCoord->Id, oldId);
    EXPECT_EQ(ViewSystemCoord->Id, 4);
    const TRealPoint after = o->GetCenter();
    // cs2cs gets each word of the two projection strings as an argument of its own, with "+to"
    // between source and target. Y changes sign on the way in and again in the comparison: a
    // centre with Y = -100 is sent as 100 and checked against -after.Y.
    const auto cs2cs = RunExternalToolFull(QStringLiteral("cs2cs"),
                                           QStringList{QStringLiteral("-f"), QStringLiteral("%.6f")} + oldProj.split(u' ', Qt::SkipEmptyParts)
                                               + QStringList{QStringLiteral("+to")} + ViewSystemCoord->ProjSTR.split(u' ', Qt::SkipEmptyParts),
                                           QStringLiteral("%1 %2\n").arg(before.X, 0, 'f', 6).arg(-before.Y, 0, 'f', 6));
    if (!cs2cs) {
        std::cout << "cs2cs is not installed: the re-projection is not cross-checked\n";
        // Without the tool, the scenario only asks that X moved by more than one unit.
        EXPECT_GT(std::abs(after.X - before.X), 1.0);
        return;
    }
    const std::vector<double> v = NumbersOf(cs2cs->Out);
    // Stops here on short output, since v[0] and v[1] are read next.
    ASSERT_GE(v.size(), 2u) << cs2cs->Out.toStdString();
    EXPECT_NEAR(after.X, v[0], 0.01);
    EXPECT_NEAR(-after.Y, v[1], 0.01);
}
