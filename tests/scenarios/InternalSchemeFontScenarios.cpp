// The caption font of an internal-scheme element type as the user sets it: ribbon "Помощь" ->
// "Настройки", page "Элементы" -> "Отображение", the category "Элементы схем - Тепловые камеры", the row
// "Трубопроводы", the size typed and "Готово" pressed; what the server stored, and what the
// dialog shows at the next start of the program.
#include "ScenarioKit.h"
#include "app/settings/ParamsForm.h"
#include "platform/TreeGrid.h"
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using Scenario = TScenario;

const QString kCategory = QStringLiteral("Элементы схем - Тепловые камеры");

// Clicks the row of the pipes under the chambers' category (opened by a double click) and
// returns the dialog's font size field afterwards; none when a row is missing.
QLineEdit *ChoosePipes(TParamsForm *f)
{
    // "Элементы" opened, its page "Отображение" clicked.
    TTreeGrid *pages = f->PagesTreeView;
    TTreeNode *group = pages->FindById(13), *page = pages->FindById(14);
    if (!group || !page || !TScenario::Until([&] { return !pages->CellRect(group, 0).isEmpty(); }))
        return nullptr;
    if (pages->CellRect(page, 0).isEmpty())
        TScenario::DoubleClickOn(pages->viewport(), pages->CellRect(group, 0).center());
    if (!TScenario::Until([&] { return !pages->CellRect(page, 0).isEmpty(); }))
        return nullptr;
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->CellRect(page, 0).center());
    if (!TScenario::Until([&] { return f->CurrentPage() == 14; }))
        return nullptr;
    TTreeGrid *g = f->ElemsList;
    TTreeNode *cat = nullptr;
    for (int i = 0; i < g->TopCount(); ++i)
        if (g->Text(g->TopNode(i), 0) == kCategory)
            cat = g->TopNode(i);
    // The long list of the schematic's elements is closed first, so that the category shows.
    const auto shown = [g](TTreeNode *n) { return g->viewport()->rect().contains(g->CellRect(n, 0).center()); };
    if (!cat || !TScenario::Until([&] { return shown(g->TopNode(0)); }))
        return nullptr;
    if (!shown(cat))
        TScenario::DoubleClickOn(g->viewport(), g->CellRect(g->TopNode(0), 0).center());
    if (!TScenario::Until([&] { return shown(cat); }))
        return nullptr;
    TScenario::DoubleClickOn(g->viewport(), g->CellRect(cat, 0).center());
    TTreeNode *pipes = nullptr;
    for (int i = 0; i < cat->ChildCount(); ++i)
        if (g->Text(cat->Child(i), 0) == QStringLiteral("Трубопроводы"))
            pipes = cat->Child(i);
    if (!pipes || !TScenario::Until([&] { return shown(pipes); }))
        return nullptr;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(pipes, 0).center());
    if (!TScenario::Until([&] { return g->FocusedNode() == pipes; }))
        return nullptr;
    return f->edElemFontSize;
}

QString StoredPipeFont(TestServer &srv)
{
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                          QStringLiteral("import sqlite3,json,sys\n"
                                                         "r=sqlite3.connect(sys.argv[1]).execute('SELECT FontSettings FROM Users WHERE Id=1').fetchone()\n"
                                                         "f=json.loads(r[0]).get('Font_es_GPipe')\n"
                                                         "print(f['sHeight'] if f else 'none')"),
                                          srv.DatabasePath()});
    if (!py.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

} // namespace

// The next start of the program, run by the scenario below in a process of its own: the dialog
// shows the stored size of the pipes' caption font.
TEST_F(Scenario, DISABLED_ThePipesCaptionFontIsShownAtTheNextStart)
{
    ExternalPort = ExternalServerPort();
    if (ExternalPort <= 0)
        GTEST_SKIP() << "run by ThePipesCaptionFontIsStoredAndReadAtTheNextStart";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QString shown = QStringLiteral("none");
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        if (QLineEdit *size = ChoosePipes(f))
            shown = size->text();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_EQ(shown, QStringLiteral("17"));
}

TEST_F(Scenario, ThePipesCaptionFontIsStoredAndReadAtTheNextStart)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QString before;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        QLineEdit *size = ChoosePipes(f);
        ASSERT_NE(size, nullptr) << "the chambers' category lists the pipes";
        before = size->text();
        size->setFocus();
        QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(size, QStringLiteral("17"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(before, QStringLiteral("12"));
    EXPECT_EQ(StoredPipeFont(Server()), QStringLiteral("17"));
    // The program ends; the next start is another process.
    form.reset();
    FreeClientGlobals();
    ASSERT_TRUE(Until([this] {
        bool in = true;
        Server().Run([&in](ServerEngine &e) { in = e.IsLoggedIn(1); });
        return !in;
    }));
    ASSERT_EQ(RunInOtherProcess(QStringLiteral("Scenario.DISABLED_ThePipesCaptionFontIsShownAtTheNextStart")), 0);
}
