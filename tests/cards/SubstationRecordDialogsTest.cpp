// The substation's record dialogs against the stand-in server: the grids of connection points and
// stages as JSON texts (read back by python3's json: untouched grids, decimals with comma and
// point, a non-number power, the last row deleted, stored texts without the array key, empty or
// no object; keys and types; letters kept in text cells and refused in power cells), the family
// rule of a refused apply (the dialog stays, the new record is gone, Id back to 0, the retry makes
// one record), the voltage class of a condition (the first for a new one, a vanished one kept
// until another is chosen).
#include "CardKit.h"
#include "ExternalTool.h"
#include "TypeText.h"
#include "UserTalk.h"
#include "cards/electric/journals/EL_EditDopTU.h"
#include "cards/electric/journals/EL_EditTU.h"
#include "cards/electric/journals/EL_EditZPrisoed.h"
#include "cards/electric/journals/ElJsonGrid.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <memory>
#include <optional>

namespace {

// The JSON text as python3 reads it: per object its keys in order with the value's kind and
// value ("str", or "num" for a number that is no Boolean), keys sorted; none without python3.
std::optional<QString> PyTable(const QString &Json, const QString &Key)
{
    const QString script = QStringLiteral(
        "import json,sys\n"
        "d=json.loads(sys.stdin.read())\n"
        "rows=[[[k,'num' if isinstance(v,(int,float)) and not isinstance(v,bool) else type(v).__name__,v] for k,v in sorted(o.items())] for o in d[sys.argv[1]]]\n"
        "print(json.dumps([sorted(d.keys()),rows],ensure_ascii=False))");
    const auto r = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), script, Key}, Json);
    if (!r)
        return std::nullopt;
    return r->Out.trimmed() + r->Err.trimmed();
}

// A cell typed into as the user does: its editor opened, the text typed, Enter.
void TypeCell(QTableWidget *G, int Row, int Column, const QString &Text)
{
    if (!G->item(Row, Column))
        G->setItem(Row, Column, new QTableWidgetItem);
    G->setCurrentCell(Row, Column);
    G->editItem(G->item(Row, Column));
    auto *e = qobject_cast<QLineEdit *>(G->indexWidget(G->currentIndex()));
    ASSERT_NE(e, nullptr);
    e->clear();
    TypeText(e, Text);
    QTest::keyClick(e, Qt::Key_Return);
    // The editor's data is committed by a queued call.
    QCoreApplication::processEvents();
}

class SubstationDialogs : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        tp = ElemId("ТП-1");
    }
    int Count(const char *Table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1").arg(QLatin1String(Table))).toInt(); }
    template <class D>
    std::unique_ptr<D> Open(int Id, int IdTab = 0)
    {
        auto d = std::make_unique<D>(nullptr);
        d->IdParent = tp;
        d->Id = Id;
        d->IdTab = IdTab;
        d->show();
        QCoreApplication::processEvents();
        return d;
    }
    int tp = 0;
};

// Pivots and stages as tables: what the grid stores for each input, read back by python3.
TEST_F(SubstationDialogs, GridsAreStoredAsJsonTables)
{
    TElJsonGrid pivots(nullptr, QStringLiteral("Pivots"), {{"Наименование", "Name", 130}, {"Макс. мощность", "Power", 118, true}}, QString(), QString());
    struct TCase
    {
        const char *name;
        const char *stored;                         // read first (null: the new grid)
        std::function<void(TElJsonGrid &)> input;   // then done by the user
        const char *table;                          // python3's reading of the text saved
    };
    const QString empty = QStringLiteral("[[\"Pivots\"], [[[\"Name\", \"str\", \"\"], [\"Power\", \"num\", 0]]]]");
    const TCase cases[] = {
        {"untouched", nullptr, nullptr, "[[\"Pivots\"], [[[\"Name\", \"str\", \"\"], [\"Power\", \"num\", 0]]]]"},
        {"comma", nullptr, [](TElJsonGrid &g) { TypeCell(g.Grid, 0, 0, QStringLiteral("Ввод 1")); TypeCell(g.Grid, 0, 1, QStringLiteral("2,75")); },
         "[[\"Pivots\"], [[[\"Name\", \"str\", \"Ввод 1\"], [\"Power\", \"num\", 2.75]]]]"},
        {"point", nullptr, [](TElJsonGrid &g) { TypeCell(g.Grid, 0, 1, QStringLiteral("0.5")); },
         "[[\"Pivots\"], [[[\"Name\", \"str\", \"\"], [\"Power\", \"num\", 0.5]]]]"},
        {"no number", nullptr, [](TElJsonGrid &g) { g.Grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("много"))); }, nullptr},
        {"last row deleted", "{\"Pivots\":[{\"Name\":\"A\",\"Power\":1},{\"Name\":\"B\",\"Power\":2}]}",
         [](TElJsonGrid &g) {
             g.Grid->setCurrentCell(1, 0);
             g.DelBtn->click();
             g.DelBtn->click();
         },
         nullptr},
        {"two rows kept", "{\"Pivots\":[{\"Name\":\"A\",\"Power\":1.5},{\"Name\":\"B\"}]}", nullptr,
         "[[\"Pivots\"], [[[\"Name\", \"str\", \"A\"], [\"Power\", \"num\", 1.5]], [[\"Name\", \"str\", \"B\"], [\"Power\", \"num\", 0]]]]"},
        {"added row", "{\"Pivots\":[{\"Name\":\"A\",\"Power\":1}]}", [](TElJsonGrid &g) { g.AddBtn->click(); },
         "[[\"Pivots\"], [[[\"Name\", \"str\", \"A\"], [\"Power\", \"num\", 1]], [[\"Name\", \"str\", \"\"], [\"Power\", \"num\", 0]]]]"},
        {"no array key", "{\"Points\":[{\"Name\":\"A\",\"Power\":1}]}", nullptr, nullptr},
        {"empty text", "", nullptr, nullptr},
        {"no object", "[1,2]", nullptr, nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        pivots.FromJson(c.stored ? QString::fromUtf8(c.stored) : QString());
        if (c.input)
            c.input(pivots);
        const auto table = PyTable(pivots.ToJson(), QStringLiteral("Pivots"));
        if (!table)
            GTEST_SKIP() << "python3 is not installed";
        EXPECT_EQ((*table).toStdString(), (c.table ? QString::fromUtf8(c.table) : empty).toStdString()) << pivots.ToJson().toStdString();
        EXPECT_GE(pivots.Grid->rowCount(), 1);
    }
    // Letters stay in a name and never reach a power cell; "." becomes the locale's separator.
    TypeCell(pivots.Grid, 0, 0, QStringLiteral("Ввод A.1"));
    TypeCell(pivots.Grid, 0, 1, QStringLiteral("1x.5"));
    EXPECT_EQ(pivots.Cell(0, 0).toStdString(), "Ввод A.1");
    EXPECT_EQ(pivots.Cell(0, 1).toStdString(), (QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("5")).toStdString());
}

// A stored request's stages: every key with its kind, text cells with letters and dots, power as
// a number; saved again by the dialog as typed.
TEST_F(SubstationDialogs, StagesKeepTheirKeysAndTextCells)
{
    auto d = Open<TEl_EditZPrisoedForm>(15515);
    EXPECT_EQ(d->StagesGrid->Cell(0, 1), QStringLiteral("03.2024"));
    EXPECT_EQ(d->StagesGrid->Cell(0, 3), QStringLiteral("15"));
    TypeCell(d->StagesGrid->Grid, 0, 0, QStringLiteral("Этап 1а"));
    TypeCell(d->StagesGrid->Grid, 0, 2, QStringLiteral("01.09.2024"));
    TypeCell(d->StagesGrid->Grid, 0, 3, QStringLiteral("12,5"));
    d->btnOkClick();
    EXPECT_EQ(d->result(), 1);
    const QString stored = Scalar(QStringLiteral("SELECT Stages FROM EL_ZPrisoed WHERE IdObject = 1 AND Id = 15515")).toString();
    const auto table = PyTable(stored, QStringLiteral("Stages"));
    if (!table)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ((*table).toStdString(), "[[\"Stages\"], [[[\"Category\", \"str\", \"третья\"], [\"Power\", \"num\", 12.5], "
                                      "[\"SrProekt\", \"str\", \"03.2024\"], [\"SrVvod\", \"str\", \"01.09.2024\"], [\"Stage\", \"str\", \"Этап 1а\"]]]]");
    // The other fields stay as they were.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DeclarerFIO || '|' || N1Power FROM EL_ZPrisoed WHERE IdObject = 1 AND Id = 15515")).toString(),
              QStringLiteral("Петрова А.В.|0,015"));
}

// Each dialog: a refused apply keeps it open with Id 0 and no record left; the retry makes one
// record of the substation with what was typed; result 1.
TEST_F(SubstationDialogs, ARefusedApplyLeavesNothingAndTheRetryMakesOneRecord)
{
    struct TCase
    {
        const char *table;
        std::function<TElTURecordDialog *()> make;
        const char *edit, *field, *owner;
    };
    const TCase cases[] = {
        {"EL_TU", [] { return new TEl_EditTUForm(nullptr); }, "DeclarerEdit", "Declarer", "IdParent"},
        {"EL_DopTU", [] { return new TEl_EditDopTUForm(nullptr); }, "ExecutorEdit", "Executor", "IdTab"},
        {"EL_ZPrisoed", [] { return new TEl_EditZPrisoedForm(nullptr); }, "DeclarerFIOEdit", "DeclarerFIO", "IdParent"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table);
        const int before = Count(c.table);
        std::unique_ptr<TElTURecordDialog> d(c.make());
        d->IdParent = tp;
        d->IdTab = 15510;
        d->show();
        QCoreApplication::processEvents();
        TypeText(static_cast<QLineEdit *>(d->Control(QLatin1String(c.edit))), QStringLiteral("Новый"));
        srv.Exec(QStringLiteral("CREATE TRIGGER refuse_tu BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
        TUserTalk talk;
        d->btnOkClick();
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Id, 0);
        EXPECT_EQ(Count(c.table), before);
        srv.Exec(QStringLiteral("DROP TRIGGER refuse_tu"));
        d->btnOkClick();
        EXPECT_EQ(d->result(), 1);
        ASSERT_GT(d->Id, 0);
        EXPECT_EQ(Count(c.table), before + 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 || '|' || %2 FROM %3 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.field), QLatin1String(c.owner), table),
                         {d->Id})
                      .toString(),
                  QStringLiteral("Новый|%1").arg(QLatin1String(c.owner) == QLatin1String("IdTab") ? 15510 : tp));
    }
}

// A new condition starts on the first class and category "первая"; a stored class that is gone
// shows none and stays stored by a save that does not choose one; a chosen class is stored.
TEST_F(SubstationDialogs, TheVoltageClassOfACondition)
{
    auto n = Open<TEl_EditTUForm>(0);
    ASSERT_GT(n->ClassesCB->count(), 0);
    EXPECT_EQ(n->ClassesCB->currentIndex(), 0);
    EXPECT_EQ(static_cast<QComboBox *>(n->Control(QStringLiteral("CategoryCB")))->currentText(), QStringLiteral("первая"));
    srv.Exec(QStringLiteral("UPDATE EL_TU SET UClass = 987 WHERE IdObject = 1 AND Id = 15510"));
    auto d = Open<TEl_EditTUForm>(15510);
    EXPECT_EQ(d->ClassesCB->currentIndex(), -1);
    EXPECT_EQ(d->PivotsGrid->Cell(0, 0), QStringLiteral("РУ-0,4 кВ"));
    static_cast<QLineEdit *>(d->Control(QStringLiteral("ExecutorEdit")))->setText(QStringLiteral("Кузнецов К.К."));
    d->btnOkClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UClass || '|' || Executor || '|' || Pivots FROM EL_TU WHERE IdObject = 1 AND Id = 15510")).toString(),
              QStringLiteral("987|Кузнецов К.К.|{\"Pivots\":[{\"Name\":\"РУ-0,4 кВ\",\"Power\":0.15}]}"));
    auto e = Open<TEl_EditTUForm>(15510);
    e->ClassesCB->setCurrentIndex(e->ClassesCB->count() - 1);
    const int chosen = e->ClassesCB->currentData().toInt();
    e->btnOkClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UClass FROM EL_TU WHERE IdObject = 1 AND Id = 15510")).toInt(), chosen);
}

} // namespace
