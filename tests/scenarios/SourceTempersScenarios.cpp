// The actual monthly source temperatures as the user reaches them: "Тепловые потери" →
// "Справочники" → "Фактические среднемесячные температуры" shows the demo boiler house's stored
// month; "7,5" typed over the air temperature under a comma locale is saved as 7.5; the schedule
// fill shows what the server stored; hours beyond the month fail to save at closing and the
// window stays with the typed value; a copy down the network is saved on closing; with
// "Выделенные на схеме" and nothing selected the grid is empty and nothing is saved.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "heatlosses/TempIstoks.h"
#include "platform/TreeGrid.h"
#include "shell/settings/TextHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// The locale the user's system has while it lives.
struct TLocaleScope
{
    explicit TLocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~TLocaleScope() { QLocale::setDefault(fWas); }
    QLocale fWas = QLocale();
};

// Types Text over a cell as the user does: the cell clicked, the keys typed, Enter.
void TypeIntoCell(TTreeGrid *Grid, TTreeNode *Node, int Column, const QString &Text)
{
    Grid->scrollTo(Grid->IndexOf(Node, Column));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Node, Column).center());
    QTest::keyClicks(Grid, Text.left(1));
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : Grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, Text.mid(1));
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor from the event loop.
    EXPECT_TRUE(TScenario::Until([&] { return !open || !open->isVisible(); }));
}

// The source row of that id under the first network row; none when absent.
TTreeNode *TempersSourceRow(TTreeGrid *Grid, int Id)
{
    TTreeNode *net = Grid->TopNode(0);
    for (int i = 0; net && i < net->ChildCount(); ++i)
        if (net->Child(i)->Id == Id)
            return net->Child(i);
    return nullptr;
}

} // namespace

TEST_F(Scenario, SourceTempersAreEditedCopiedFilledAndSaved)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TLocaleScope russian{QLocale(QLocale::Russian, QLocale::Russia)};
    ASSERT_EQ(GetDecimalSeparator(), QLatin1Char(','));
    const int year = QDate::currentDate().year(), month = QDate::currentDate().month();
    const int boiler = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    const int sources = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1 AND Tip IN (71, 72)")).toInt();
    ASSERT_GE(sources, 2);
    const auto stored = [&](int istok, const char *field) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM IstokTempers WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND Year = ? AND Month = ?")
                                   .arg(QLatin1String(field)),
                               {istok, year, month});
    };
    bool stayed = false, closed = false;
    QString typedHours;
    {
        TModalOf<TTempsIstsForm> dialog([&](TTempsIstsForm *w) {
            TTreeGrid *g = w->TempsVST;
            ASSERT_TRUE(Until([&] { return g->TopCount() == 1 && g->TopNode(0)->ChildCount() == sources; }));
            EXPECT_EQ(w->YearCB->currentText(), QString::number(year));
            EXPECT_EQ(w->YearCB->itemText(0), QStringLiteral("2005"));
            EXPECT_EQ(w->YearCB->itemText(w->YearCB->count() - 1), QString::number(year + 5));
            EXPECT_EQ(w->MonthCB->currentIndex(), month - 1);
            TTreeNode *row = TempersSourceRow(g, boiler);
            ASSERT_NE(row, nullptr);
            ASSERT_EQ(row->Parent(), g->TopNode(0));
            EXPECT_EQ(g->Text(row, 2), QStringLiteral("720"));
            EXPECT_EQ(g->Text(row, 3), QStringLiteral("85,5"));
            EXPECT_EQ(g->Text(row, 5), QStringLiteral("-3,5"));
            EXPECT_EQ(g->Text(g->TopNode(0), 2), QString());

            // "7,5" typed over the air temperature and saved.
            TypeIntoCell(g, row, 5, QStringLiteral("7,5"));
            EXPECT_EQ(g->Text(row, 5), QStringLiteral("7,5"));
            QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            EXPECT_EQ(stored(boiler, "TempVoz").toDouble(), 7.5);
            EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokTempers WHERE IdObject = 1 AND Year = ? AND Month = ?"), {year, month}).toInt(),
                      sources);

            // The schedule fill: the grid shows what the server stored for the row.
            ClickNode(g, TempersSourceRow(g, boiler));
            QTest::mouseClick(w->CalcBtn, Qt::LeftButton);
            row = TempersSourceRow(g, boiler);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(g->Text(row, 3), FloatToLocaleStr(stored(boiler, "TempP").toDouble()));
            EXPECT_EQ(g->Text(row, 4), FloatToLocaleStr(stored(boiler, "TempO").toDouble()));
            EXPECT_NE(stored(boiler, "TempP").toDouble(), 85.5);

            // Hours beyond the month: the save at closing fails and the window stays with them.
            TypeIntoCell(g, row, 2, QStringLiteral("800"));
            messages.clear();
            questions.clear();
            answer = true;
            QTest::keyClick(g, Qt::Key_Escape);
            EXPECT_EQ(questions, QStringList{QStringLiteral("Сохранить внесенные изменения?")});
            EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение не произведено! Проверьте правильность введенных данных!")});
            stayed = w->isVisible();
            typedHours = g->Text(row, 2);
            EXPECT_EQ(stored(boiler, "KolChasov").toInt(), 720);

            // A copy down the network, saved on closing.
            TypeIntoCell(g, row, 2, QStringLiteral("700"));
            ClickNode(g, row);
            questions.clear();
            messages.clear();
            QTest::mouseClick(w->CopyBtn, Qt::LeftButton);
            EXPECT_EQ(questions, QStringList{QStringLiteral("Скопировать параметры выбранной записи во все записи таблицы текущего слоя сетей?")});
            for (int i = 0; i < g->TopNode(0)->ChildCount(); ++i) {
                EXPECT_EQ(g->Text(g->TopNode(0)->Child(i), 2), QStringLiteral("700"));
                EXPECT_EQ(g->Text(g->TopNode(0)->Child(i), 5), QStringLiteral("7,5"));
            }
            QTest::keyClick(g, Qt::Key_Escape);
            closed = !w->isVisible();
        });
        ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Фактические среднемесячные температуры"));
        ASSERT_TRUE(dialog.seen);
        EXPECT_FALSE(dialog.timedOut);
    }
    EXPECT_TRUE(stayed);
    EXPECT_EQ(typedHours, QStringLiteral("800"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokTempers WHERE IdObject = 1 AND Year = ? AND Month = ? AND IdNetwork = 1 "
                                             "AND KolChasov = 700 AND TempVoz = 7.5"),
                              {year, month})
                  .toInt(),
              sources);

    // "Выделенные на схеме" with nothing selected: an empty grid, nothing to save.
    messages.clear();
    bool empty = false;
    {
        TModalOf<TTempsIstsForm> dialog([&](TTempsIstsForm *w) {
            QTest::mouseClick(w->SelectedCB, Qt::LeftButton);
            QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
            empty = w->TempsVST->TopCount() == 0;
            QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
            w->close();
        });
        ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Фактические среднемесячные температуры"));
        ASSERT_TRUE(dialog.seen);
    }
    EXPECT_TRUE(empty);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Отсутствуют данные! Сохранение не произведено!")});
}
