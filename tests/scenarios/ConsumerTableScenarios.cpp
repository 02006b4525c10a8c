// The consumers' input tables as a user meets them: "Теплоснабжение" -> "Исходные" ->
// "Потребители" -> "Зависимая система отопления" lists the consumers' dependent heating by
// address; with the load recalculation on, a contract load typed in saves the calculated load
// (contract × factor) with it, the cells show it, and the verification calculation takes it.
// With the recalculation set off in the settings a contract load is stored alone; the consumer's
// label of its heating load shows what the table stored. "Периоды элементов" lists the elements
// with their life periods: a pipe's end of period set by a double click on its cell is stored in
// its element row; the viewer sees the dates read-only.
// "Трубопроводы" -> "Тепловые потери" and "Электроснабжение" -> "Воздушные линии" edit the
// sections' laying and the lines' data in place.
#include "InputTableDriver.h"
#include "ExternalTool.h"
#include "NetCalcScenario.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "app/MainCForm.h"
#include "app/settings/ParamsForm.h"
#include "calc/ProgressForm.h"
#include "calc/RasParamsForm.h"
#include "calc/SourceDat.h"
#include "calc/SourceEdge.h"
#include "calc/SourcePeriods.h"
#include "calc/SourceProkl.h"
#include "calc/SourcePotrNew.h"
#include "calc/VLTablesGrid.h"
#include "geo/VLGeometry.h"
#include "labels/VLLabelObject.h"
#include "labels/VLLabels.h"
#include "model/ObjectsManadger.h"
#include "shell/settings/VLSettings.h"
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// The consumer table of a menu item of "Потребители" on a tab.
TSourcePotrNewForm *OpenConsumerTable(TScenario &s, const QString &tab, const QString &item)
{
    // The driver is set up before the click and waited on after it, because the menu only exists
    // once the click has opened it; Wait returns when the item has been dealt with.
    TMenuDriver menu(item);
    if (!s.ClickRibbon(tab, QStringLiteral("Потребители")))
        return nullptr;
    menu.Wait();
    TScenario::Idle(20);
    // The window is looked up by its caption, built from the same item text, so a renamed menu
    // item has to change here too. A missing window and a window of another class both come back
    // as nullptr, which the callers assert on.
    return qobject_cast<TSourcePotrNewForm *>(s.WindowCaptioned(QStringLiteral("Исходные данные - ") + item));
}

// Matches on ParId, the element's Id in Schem, and returns the first such row or nullptr. It works
// for any table built on TSourceDatForm, so the period scenarios pass a pipe's id here as well.
// The scenarios look a row up again after an edit instead of relying on the node they held before
// it.
TTreeNode *ConsumerRow(TSourceDatForm &w, int id)
{
    for (TTreeNode *n : ElementRows(w))
        if (TIshTree::Row(n)->ParId == id)
            return n;
    return nullptr;
}

// "Периоды элементов" of the heating tab, the area set to the active contour.
TSourcePeriodsForm *OpenPeriodsTable(TScenario &s)
{
    if (!s.ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Периоды элементов")))
        return nullptr;
    TScenario::Idle(20);
    auto *w = qobject_cast<TSourcePeriodsForm *>(s.WindowCaptioned(QStringLiteral("Исходные данные - Периоды жизни")));
    if (w) {
        // The click goes 6 pixels in from the left edge, on the button's indicator. Qt ignores a
        // click outside the indicator and text, and the default centre of a stretched button may
        // fall there.
        QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
        // Refresh follows the choice of area, so that the rows searched next belong to the active
        // contour, the one PipeOfActiveContour picks its pipe from.
        QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
        TScenario::Idle(10);
    }
    return w;
}

// A double click on a cell, as the mouse gives it.
void DoubleClickPeriodCell(TTreeGrid *Grid, TTreeNode *Node, int Column)
{
    // Scrolling comes first because CellRect is in viewport coordinates: for a cell out of view
    // its centre would lie outside the viewport and the clicks would miss it.
    Grid->scrollTo(Grid->IndexOf(Node, Column));
    const QPoint at = Grid->CellRect(Node, Column).center();
    // A plain click goes ahead of the double click, as with a real mouse, so the cell is already
    // the current one when the double click arrives.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
    TScenario::Idle(10);
}

// A pipe of the active contour and network.
int PipeOfActiveContour(TScenario &s)
{
    // MIN makes the choice repeatable. Over no rows it yields NULL, which toInt turns into 0, so 0
    // means that the contour has no pipe. The active contour and network come from
    // ObjectsManadger, so call this only after a login.
    return s.Server()
        .Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdKontur = ? AND IdNetwork = ?"),
                {ObjectsManadger->ActiveKontur.Id, ObjectsManadger->ActiveNetwork.Id})
        .toInt();
}

} // namespace

// Follows one typed number all the way: cell, ZavisimSource row, the cells that depend on it, the
// calculation, and last a recount by a separate script that reads the same database.
TEST_F(Scenario, AContractLoadTypedInTheDependentHeatingTableIsWhatTheCalculationTakes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Both settings are written before the window is opened, since a window keeps the columns it
    // was built with. With EdIzm at 0 the load caption reads МКал/ч and a typed 400 is stored as
    // 400.
    ParamSet.Tables.AutoCalcNagr = true;
    ParamSet.Tables.EdIzm = 0;
    TSourcePotrNewForm *w = OpenConsumerTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Зависимая система отопления"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // the window starts with the part of the network the active source feeds
    EXPECT_TRUE(w->AreaIstok->isChecked());
    // The id is read from the database by the consumer's code and is then used both to find the
    // row and to query what was stored.
    const int house = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Cod = 'Жилой дом ул. Северная, 1'")).toInt();
    TTreeNode *row = ConsumerRow(*w, house);
    ASSERT_NE(row, nullptr);
    // the row is named by the consumer's address
    EXPECT_TRUE(w->IshVST->Text(row, 0).contains(QStringLiteral("Северная"))) << w->IshVST->Text(row, 0).toStdString();
    const int es = ColumnOf(*w, "Nagr_ES"), load = ColumnOf(*w, "Nagr"), koef = ColumnOf(*w, "Nagr_Koef");
    ASSERT_GE(es, 0);
    EXPECT_EQ(w->ColArray[es].ColCap, QStringLiteral("Договорная тепловая нагрузка, МКал/ч"));
    // The factor is read before the edit and must be positive, otherwise the expected load would
    // be 0 whatever was typed. With a factor of 0.9, for example, typing 400 must store 360.
    const double factor = Server().Scalar(QStringLiteral("SELECT Nagr_Koef FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble();
    ASSERT_GT(factor, 0);
    // Temper is a witness: it belongs to the same row but was not edited, so a write that touches
    // more than the loads shows up as a change here.
    const QVariant tempBefore = Server().Scalar(QStringLiteral("SELECT Temper FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house});

    // The number is typed as the current locale writes it, and the cell texts are parsed back
    // through the same locale below.
    ASSERT_TRUE(TypeIntoCell(*w, row, es, QLocale().toString(400)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const double stored = Server().Scalar(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble();
    EXPECT_NEAR(stored, 400 * factor, 1e-9);
    // The typed value must come back exactly; the calculated load above is a product of doubles
    // and therefore gets a small tolerance.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Nagr_ES FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble(), 400);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Temper FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}), tempBefore);
    // the calculated load and the factor cells show what was stored
    row = ConsumerRow(*w, house);
    ASSERT_NE(row, nullptr);
    // The tolerance is wider than for the stored value because the load has passed through its
    // cell text, which may carry fewer digits.
    EXPECT_NEAR(QLocale().toDouble(w->IshVST->Text(row, load)), 400 * factor, 1e-6) << w->IshVST->Text(row, load).toStdString();
    EXPECT_NEAR(QLocale().toDouble(w->IshVST->Text(row, koef)), factor, 1e-9);

    // "Расчет" -> "Поверочный" at -10: the consumers' flows follow the loads now stored
    TMainCForm &f = *form;
    SelectTab(QStringLiteral("Расчет"));
    f.TemperEdit->setFocus();
    // The old temperature is selected first so that the keys replace it instead of adding to it;
    // Return then commits the field.
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QLocale().toString(-10));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    // The parameters dialog is modal and holds up the ribbon click until it is closed, so the
    // driver that presses its button must exist before that click. Any other dialog is left
    // unanswered by this handler.
    ModalDriver drive([&](QWidget *d) {
        if (auto *p = qobject_cast<TRasParamsForm *>(d))
            QTest::mouseClick(p->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    // Both conditions are needed: the progress window must be gone and the panel must report the
    // end for this boiler house. The wait gives up after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressForm && PanelTexts().contains(QStringLiteral("Окончание расчета: Котельная №1")), 20000);
    // The skip stands this late because only the recount needs Python; the checks of the table and
    // of the calculation's end have already run by now.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const int boiler = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    // The last argument repeats the temperature typed into TemperEdit above. Change the two
    // together, or the script recounts for other conditions than the program calculated.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/heat_check.py"), Server().DatabasePath(), QStringLiteral("1"),
                                         QString::number(boiler), QStringLiteral("1"), QString::number(user), QStringLiteral("-10")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // The count also guards the next check: output that is not JSON gives an empty object, in
    // which G reads as 0 and would pass, while the consumers would read as 0 and fail.
    EXPECT_EQ(r["consumers"].toInt(), 3) << py->Out.toStdString();
    EXPECT_LT(r["G"].toDouble(), 2e-3) << py->Out.toStdString();
    // ParamSet does not belong to the window under test, so the flag is set back for whatever runs
    // next in the same process.
    ParamSet.Tables.AutoCalcNagr = false;
}

namespace {

// "Помощь" -> "Настройки", page "Таблицы и паспорта": the box "Производить пересчет нагрузки от
// договорной" set as given, then "Готово".
void SetLoadRecalculation(TScenario &s, bool on)
{
    // The settings window is modal, so everything done in it happens inside this handler while
    // ClickRibbon below is still waiting.
    ModalDriver drive([&](QWidget *d) {
        auto *f = qobject_cast<TParamsForm *>(d);
        // A failed ASSERT leaves only the function it stands in. Here that is the handler, and for
        // the ones below it is this helper; the scenario itself goes on, which is why it checks
        // ParamSet after each call.
        ASSERT_NE(f, nullptr);
        TTreeNode *page = f->PagesTreeView->FindById(15);
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(f->PagesTreeView->viewport(), Qt::LeftButton, {}, f->PagesTreeView->CellRect(page, 0).center());
        // The page is found in the tree by id 15, and the same number must be reported as the
        // current page; this proves that the click landed before the box on that page is used.
        ASSERT_EQ(f->CurrentPage(), 15);
        // A click toggles the box, so it is given only when the state differs from the wanted one.
        // Asked for "on" with the box already on, an unconditional click would switch it off.
        if (f->cbAutoCalcNagr->isChecked() != on)
            QTest::mouseClick(f->cbAutoCalcNagr, Qt::LeftButton, {}, QPoint(6, f->cbAutoCalcNagr->height() / 2));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
}

} // namespace

// The setting decides whether a contract load typed in moves the calculated load (a window built
// before the change keeps its columns); the consumer's label of the dependent heating load shows
// what the table stored.
TEST_F(Scenario, TheRecalculationSettingDecidesWhatATypedContractLoadStoresAndTheLabelShowsIt)
{
    // The single field of the label. Its format "0" is why the label's text is compared at the end
    // with the load rounded to a whole number.
    const QJsonObject field{{"Type", 1},     {"Cod", "Qот"},      {"Caption", "Нагрузка отопления, МКал/ч"}, {"ToPriv", false}, {"Pref", ""},
                            {"Post", ""},    {"Koef", 1.0},       {"Format", "0"}, {"Formula", ""}, {"Color", 0}, {"Font", "Arial"},
                            {"FontSize", 12}};
    // Fields holds just the one field above, so the load is the first entry in the Values of a
    // label element.
    const QJsonObject params{{"Pivot", 4},     {"IsScale", false},  {"BaseScale", 2300}, {"MinLength", 0}, {"ByPath", false},
                             {"IsPivotLine", false}, {"IsFloor", true}, {"LeftFrame", true}, {"RightFrame", true}, {"TopFrame", true},
                             {"BottomFrame", true}, {"LinesColor", 0}, {"IsFill", false}, {"FillColor", 0xFFFFFF}, {"TextAlign", 1},
                             {"Fields", QJsonArray{field}}};
    const QString caption = QStringLiteral("Потребители: нагрузка отопления");
    // The set is inserted before the login, so it is there whenever the application reads its
    // label sets. Its caption serves three times: in this row, as the menu item to choose and as
    // the key to find the loaded set.
    Server().Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES (?, 1, 1, 1, 0, ?)"),
                  {caption, QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
    const int house = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Cod = 'Жилой дом ул. Северная, 1'")).toInt();
    // Reads the database anew on each call, so the same expression gives the value before and
    // after an edit. A column name cannot be a bound parameter, so it is put into the text; the
    // callers pass literals only.
    const auto stored = [&](const char *column) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM ZavisimSource WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(column)), {house}).toDouble();
    };
    const double factor = stored("Nagr_Koef"), before = stored("Nagr");
    ASSERT_GT(factor, 0);
    // Without this the "off" case would prove nothing: if the load already equalled 400 × factor,
    // a recalculated value could not be told from an untouched one.
    ASSERT_NE(before, 400 * factor);

    // off: the contract load alone is stored
    SetLoadRecalculation(*this, false);
    EXPECT_FALSE(ParamSet.Tables.AutoCalcNagr);
    // The window is opened after the setting has changed, because the columns it is built with
    // decide what a typed contract load stores.
    TSourcePotrNewForm *w = OpenConsumerTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Зависимая система отопления"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int es = ColumnOf(*w, "Nagr_ES"), load = ColumnOf(*w, "Nagr");
    ASSERT_GE(es, 0);
    TTreeNode *row = ConsumerRow(*w, house);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(TypeIntoCell(*w, row, es, QLocale().toString(400)));
    EXPECT_DOUBLE_EQ(stored("Nagr_ES"), 400);
    // The contract load has moved to 400 while the calculated load is still the one read at the
    // start.
    EXPECT_DOUBLE_EQ(stored("Nagr"), before);
    row = ConsumerRow(*w, house);
    EXPECT_NEAR(QLocale().toDouble(w->IshVST->Text(row, load)), before, 1e-6);

    // on: the open window keeps the column set it was built with; opened again, the calculated
    // load follows the contract load and the cells show it
    SetLoadRecalculation(*this, true);
    EXPECT_TRUE(ParamSet.Tables.AutoCalcNagr);
    row = ConsumerRow(*w, house);
    // The setting is on by now, but this window was built while it was off: 300 is stored as the
    // contract load and the calculated load stays put. The scenario types 400, 300 and 320 so that
    // no check can pass on the value of an earlier step.
    ASSERT_TRUE(TypeIntoCell(*w, row, es, QLocale().toString(300)));
    EXPECT_DOUBLE_EQ(stored("Nagr_ES"), 300);
    EXPECT_DOUBLE_EQ(stored("Nagr"), before);
    w->close();
    // The event loop gets time to finish the close, so that the lookup by caption in
    // OpenConsumerTable finds the new window and not the old one.
    Idle(20);
    w = OpenConsumerTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Зависимая система отопления"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    row = ConsumerRow(*w, house);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(TypeIntoCell(*w, row, es, QLocale().toString(320)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(stored("Nagr_ES"), 320);
    // Kept for the label check, which compares with the number in the table and not with a product
    // worked out again here.
    const double nagr = stored("Nagr");
    EXPECT_NEAR(nagr, 320 * factor, 1e-9);
    row = ConsumerRow(*w, house);
    EXPECT_NEAR(QLocale().toDouble(w->IshVST->Text(row, load)), nagr, 1e-6);

    // "Вид" -> "Метки": the house's label shows the stored load
    TMenuDriver menu(caption);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Метки"), QStringLiteral("Метки")));
    menu.Wait();
    Idle(100);
    // Stays null when there is no labels manager or no set with the caption; the assertion after
    // the loop covers both, and also a set that was loaded but not switched on.
    TCommonLabelSet *set = nullptr;
    if (TLabelsManadger *m = MainLabelsManadger())
        for (const auto &l : m->LabelsSets)
            if (l->Caption == caption)
                set = l.get();
    ASSERT_TRUE(set && set->IsActive());
    // FindById gives an index into Elems, negative when the house has no label, so the sign is
    // checked before the cast to size_t.
    const int i = set->FindById(house);
    ASSERT_GE(i, 0);
    ASSERT_FALSE(set->Elems[size_t(i)]->Values.empty());
    EXPECT_EQ(set->Elems[size_t(i)]->Values.at(0).text, LabelFloatText(RoundHalfEven(nagr)));
    ParamSet.Tables.AutoCalcNagr = false;
}

// Changes one date through the cell's own editor and checks both that it reached the pipe's row in
// Schem and that the neighbouring begin date did not move.
TEST_F(Scenario, APipesEndOfPeriodIsStoredInItsElementRow)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourcePeriodsForm *w = OpenPeriodsTable(*this);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->PrintBtn->isVisible());
    EXPECT_EQ(w->CollapseMenu->actions().size(), 2);
    const int pipe = PipeOfActiveContour(*this);
    // Zero would mean that the active contour has no pipe, and the row lookup would then fail for
    // a reason unrelated to the table.
    ASSERT_GT(pipe, 0);
    TTreeNode *row = ConsumerRow(*w, pipe);
    ASSERT_NE(row, nullptr);
    // a pipe is named by its ends, its kind is the registry's caption
    EXPECT_TRUE(w->IshVST->Text(row, 0).contains(QStringLiteral(" | "))) << w->IshVST->Text(row, 0).toStdString();
    EXPECT_FALSE(w->IshVST->Text(row, 1).isEmpty());
    const int end = ColumnOf(*w, "DateE");
    ASSERT_GE(end, 0);
    const QVariant beginBefore = Server().Scalar(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe});
    DoubleClickPeriodCell(w->IshVST, row, end);
    // An item view creates a cell's editor as a child of its viewport, so finding a QDateEdit
    // there shows that the double click opened one.
    auto *d = w->IshVST->viewport()->findChild<QDateEdit *>();
    ASSERT_NE(d, nullptr) << "a double click edits the cell";
    d->setFocus();
    // The whole date is selected before typing; otherwise the keys would go into just the section
    // the cursor stands in, such as the day.
    QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d, QStringLiteral("31.12.2040"));
    QTest::keyClick(d, Qt::Key_Return);
    Idle(10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Only the first ten characters are compared, so the check holds whether or not a time follows
    // the date: "2040-12-31 00:00:00" is cut to "2040-12-31".
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT substr(DateE, 1, 10) FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toString(),
              QStringLiteral("2040-12-31"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}), beginBefore);
}

// Repeats the double click of the previous scenario under the viewer's login, where the same cell
// must open no editor.
TEST_F(Scenario, TheViewerSeesTheLifePeriodsReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSourcePeriodsForm *w = OpenPeriodsTable(*this);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int pipe = PipeOfActiveContour(*this);
    TTreeNode *row = ConsumerRow(*w, pipe);
    ASSERT_NE(row, nullptr);
    const int end = ColumnOf(*w, "DateE");
    ASSERT_GE(end, 0);
    // The column has to be visible, or the missing editor below could be explained by a hidden
    // cell instead of by the viewer's rights.
    EXPECT_FALSE(w->IshVST->isColumnHidden(end));
    EXPECT_EQ(TIshTree::Row(row)->Values[size_t(end)]->Access, 1);
    DoubleClickPeriodCell(w->IshVST, row, end);
    EXPECT_EQ(w->IshVST->viewport()->findChild<QDateEdit *>(), nullptr);
}

TEST_F(Scenario, TheLayingTableEditsACellOnADoubleClick)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMenuDriver menu(QStringLiteral("Тепловые потери"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Трубопроводы"), QStringLiteral("Исходные")));
    menu.Wait();
    Idle(20);
    // Found by object name, not by caption, since only the beginning of this window's caption is
    // checked below. On failure the assertion prints the menu items the driver saw.
    auto *w = form->findChild<TSourceProklForm *>(QStringLiteral("SourceProklForm_100"));
    ASSERT_NE(w, nullptr) << menu.Items.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Исходные данные - Прокладка"))) << w->windowTitle().toStdString();
    const int pipe = PipeOfActiveContour(*this);
    TTreeNode *row = nullptr;
    for (TTreeNode *n : ElementRows(*w))
        if (TIshTree::Row(n)->ParId == pipe)
            row = n;
    ASSERT_NE(row, nullptr);
    const int col = ColumnOf(*w, "P_TolIzol");
    ASSERT_GE(col, 0);
    DoubleClickPeriodCell(w->IshVST, row, col);
    auto *e = w->IshVST->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(e, nullptr) << "a double click edits the cell";
    e->selectAll();
    // The number is typed with the locale's formatting into the selected text, so it replaces the
    // old value; Return then commits the cell.
    TypeText(e, QLocale().toString(55));
    QTest::keyClick(e, Qt::Key_Return);
    Idle(10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT P_TolIzol FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble(), 55);
    // the write named the group row (the contour) and the section
    const QStringList call = LastInputCall(*this, "SourceDat", 2);
    ASSERT_GE(call.size(), 4);
    EXPECT_EQ(call[2], QString::number(ObjectsManadger->ActiveKontur.Id));
    EXPECT_EQ(call[3], QString::number(pipe));
}

TEST_F(Scenario, TheOverheadLinesTableShowsTheLinesSections)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The electrical network is chosen first, since the lines, the active contour and the tab used
    // next are those of that network.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Воздушные линии")));
    Idle(20);
    // The name ends in 310, the same number that picks the lines by Tip in the query below.
    auto *w = form->findChild<TSourceEdgeForm *>(QStringLiteral("SourceEdgeForm_310"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Воздушные электролинии"));
    QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    const int line = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 310 AND IdKontur = ?"),
                                     {ObjectsManadger->ActiveKontur.Id})
                         .toInt();
    // MIN over no rows reads as 0. A contour without lines says nothing about the table, so the
    // scenario is skipped instead of failed.
    if (line <= 0)
        GTEST_SKIP() << "the active contour has no overhead line";
    TTreeNode *row = nullptr;
    for (TTreeNode *n : ElementRows(*w))
        if (TIshTree::Row(n)->ParId == line)
            row = n;
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(w->IshVST->Text(row, 0).isEmpty());
    // The row must carry a text in IdLine as well as a name, so a section listed without its line
    // data does not pass.
    EXPECT_FALSE(w->IshVST->Text(row, ColumnOf(*w, "IdLine")).isEmpty());
}
