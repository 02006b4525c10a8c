// The chamber's supply radii as a user meets them from "Инфо": the page "Радиусы" of ТК-1, a
// record added in its dialog, "Радиус" giving the value python3 computes from the stored rows,
// "График" drawing the record's table; the viewer sees the page without its changing buttons.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/heat/EditTKRadius.h"
#include "cards/heat/RadiusGraph.h"
#include "cards/heat/TkDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// Opens the card of ТК-1 and clicks its "Радиусы" tab. It gives null when the chamber or its card
// is missing, but a missing page is not reported, so the tests check that the list is visible
// before using it.
TTkDatForm *OpenTk1Radii(TScenario &S)
{
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obTKam);
    TSchemObject *tk = nullptr;
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QStringLiteral("ТК-1"))
            tk = (*arr)[i];
    if (!tk)
        return nullptr;
    S.Click(S.ScreenOf(tk));
    auto *card = dynamic_cast<TTkDatForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Камера")));
    if (!card)
        return nullptr;
    QTabBar *bar = card->PageControl->tabBar();
    // A hidden tab keeps its index and text but has no place on the bar to click, so it is passed
    // over.
    for (int i = 0; i < card->PageControl->count(); ++i)
        if (card->PageControl->tabText(i) == QStringLiteral("Радиусы") && card->PageControl->isTabVisible(i))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    return card;
}

// Clicks the row whose record has this Id, wherever it stands in the list. When there is none
// nothing is clicked and the focus stays, so the calculation below checks the focused record's Id
// first.
void ClickRadiusRow(TTreeGrid *Grid, int Id)
{
    for (int i = 0; i < Grid->TopCount(); ++i)
        if (Grid->TopNode(i)->DataAs<TRadiusNode>()->Id == Id)
            QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Grid->TopNode(i), 0).center());
}

} // namespace

TEST_F(Scenario, AChamberRadiusRecordIsAddedComputedAsPythonDoesAndDrawn)
{
    // Checked before the program is started, so a machine without python3 reports the test as
    // skipped instead of failed.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TTkDatForm *card = OpenTk1Radii(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(card->RadiusesVST->isVisible());
    // The demo gives this chamber one record, with Id 1; the dialog below must make it two.
    ASSERT_EQ(card->RadiusesVST->TopCount(), 1);
    // "Добавить": a steel pipe of 2 mm/m for 1.2 Gcal/h.
    {
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TEditTKRadiusForm *>(w);
            if (!d) {
                w->close();
                return;
            }
            // Selects the field's text before typing, so the new value replaces whatever the
            // dialog has filled in.
            const auto retype = [](QLineEdit *e, const QString &t) {
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, t);
            };
            retype(d->YearEdit, QStringLiteral("2030"));
            retype(d->NagrEdit, QStringLiteral("1,2"));
            retype(d->DopTPEdit, QStringLiteral("5"));
            retype(d->DopGPEdit, QStringLiteral("2"));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->NewRadiusBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(card->RadiusesVST->TopCount(), 2);
    // The record just added is taken to have the largest Id.
    const int made = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM TKRadius WHERE IdObject = 1")).toInt();
    // The three values are joined into one text, so their form shows too: the load typed as "1,2"
    // is stored as 1.2, and the typed 2 comes back as 2.0, a real number.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT aYear || ' ' || Q || ' ' || DopuskGP FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {made}).toString(),
              QStringLiteral("2030 1.2 2.0"));
    // "Радиус" on each record: the stored radius and table equal python3's, the list shows it.
    for (const int id : {1, made}) {
        // Adds the record's Id to the message of any check that fails in this pass of the loop.
        SCOPED_TRACE(id);
        ClickRadiusRow(card->RadiusesVST, id);
        ASSERT_NE(card->FocusedRadius(), nullptr);
        // "Радиус" works on the focused record, so a click that missed would compute one record
        // while the script computes another.
        ASSERT_EQ(card->FocusedRadius()->Id, id);
        QTest::mouseClick(card->CalcRadiusesBtn, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        // The script gets the path of the same database the program works with, then the object's
        // number and the record's Id, and prints its answer as JSON.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/radii/tk_radius.py"),
                                                                                 Server().DatabasePath(), QStringLiteral("1"), QString::number(id)});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        const double R = Server().Scalar(QStringLiteral("SELECT R FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
        // The tolerance is relative for large radii and absolute below 1: for R = 2000 it is
        // 0.000002, for R = 0.5 it is 1e-9.
        EXPECT_NEAR(R, want.value(QStringLiteral("R")).toDouble(), 1e-9 * std::max(1.0, R));
        ASSERT_NE(card->FocusedRadius(), nullptr);
        // The list shows the radius with up to 15 significant digits in the locale's form, so the
        // expected text is built in the same way from the stored number.
        EXPECT_EQ(card->RadiusesVST->Text(card->RadiusesVST->FocusedNode(), 10), QLocale().toString(R, 'g', 15));
        // The record keeps its table as JSON text. Only the number of rows in "Diams" is compared
        // here, not the rows themselves.
        const QJsonArray got = QJsonDocument::fromJson(card->FocusedRadius()->DiamsR.toUtf8()).object().value(QStringLiteral("Diams")).toArray();
        EXPECT_EQ(got.size(), want.value(QStringLiteral("Diams")).toArray().size());
    }
    EXPECT_GT(Server().Scalar(QStringLiteral("SELECT R FROM TKRadius WHERE IdObject = 1 AND Id = 1")).toDouble(), 0) << "the demo's load fits";
    // "График" of the demo's record: one point per distinct radius of its table.
    ClickRadiusRow(card->RadiusesVST, 1);
    const QJsonArray table = QJsonDocument::fromJson(card->FocusedRadius()->DiamsR.toUtf8()).object().value(QStringLiteral("Diams")).toArray();
    // The set drops repeated radii, as the graph is expected to do: V values of 100, 100 and 250
    // would leave two points.
    QSet<double> radii;
    for (const QJsonValue &v : table)
        radii.insert(v.toObject().value(QStringLiteral("V")).toDouble());
    // The -1 stays if no graph window comes up, and then both checks below fail.
    int points = -1;
    {
        // The points are counted while the window is still open. Whatever window came up is then
        // closed, so the click on RadiusGraphBtn can return.
        ModalDriver driver([&](QWidget *w) {
            if (auto *g = dynamic_cast<TRadiusGraphForm *>(w))
                points = int(g->Series1->count());
            w->close();
        });
        QTest::mouseClick(card->RadiusGraphBtn, Qt::LeftButton);
    }
    EXPECT_GT(points, 2);
    EXPECT_EQ(points, radii.size());
    card->close();
}

// The viewer reaches the same page and record, and only the button that reads is left enabled.
TEST_F(Scenario, TheViewerSeesTheChamberRadiiWithoutChangingThem)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TTkDatForm *card = OpenTk1Radii(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(card->RadiusesVST->isVisible());
    ASSERT_EQ(card->RadiusesVST->TopCount(), 1);
    // With the record focused, the disabled buttons show the viewer's rights and not the lack of a
    // chosen row.
    ClickRadiusRow(card->RadiusesVST, 1);
    EXPECT_FALSE(card->NewRadiusBtn->isEnabled());
    EXPECT_FALSE(card->EditRadiusBtn->isEnabled());
    EXPECT_FALSE(card->DelRadiusBtn->isEnabled());
    EXPECT_FALSE(card->CalcRadiusesBtn->isEnabled());
    // The graph only draws the table already stored with the record, so it stays open to the
    // viewer.
    EXPECT_TRUE(card->RadiusGraphBtn->isEnabled());
    card->close();
}
