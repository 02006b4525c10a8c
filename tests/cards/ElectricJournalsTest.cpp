// The electric journals' record dialogs, their grids and the span dialog against the stand-in
// server: one record per "Готово" (new and edited), a refused apply that keeps the dialog and
// leaves no empty record, the repair kinds, the service kind, the test kinds and pages, the span
// checks before any call, empty dates and numeric lengths in the grids.
#include "CardKit.h"
#include "TypeText.h"
#include "cards/electric/journals/EL_EditDamage.h"
#include "cards/electric/journals/EL_EditProlet.h"
#include "cards/electric/journals/EL_EditRemont.h"
#include "cards/electric/journals/EL_EditService.h"
#include "cards/electric/journals/EL_EditTest.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/journals/TestKinds.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <memory>

namespace {

class ElJournals : public CardFixture
{
protected:
    int Count(const QString &Table, const QString &Where = QStringLiteral("1"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(Table, Where)).toInt();
    }
    // Shows a dialog (its read runs) without a modal loop of its own.
    template <class D>
    void Show(D *d)
    {
        d->show();
        QCoreApplication::processEvents();
    }
    // A refusal of every change of a table's rows.
    void Refuse(const QString &Table, bool On)
    {
        if (On)
            srv.Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(Table));
        else
            srv.Exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(Table));
    }
};

// Each journal of a line: a new record starts now, "Готово" makes exactly one with the line as
// owner and hands back its id; a refused apply keeps the dialog and leaves nothing; the retry
// makes one record; the record reopens and is edited in place.
TEST_F(ElJournals, EveryDialogMakesOneRecordEditsInPlaceAndLeavesNothingWhenRefused)
{
    struct TCase
    {
        TElJournal journal;
        const char *table, *text, *field;
    };
    const TCase cases[] = {{TElJournal::Damages, "EL_LineDamages", "FounderEdit", "Founder"},
                           {TElJournal::Defects, "EL_LineDefects", "DefectEdit", "Defect"},
                           {TElJournal::Switches, "EL_LineSwitches", "InfoMemo", "Info"},
                           {TElJournal::Remonts, "EL_LineRemontRecs", "ExecutorEdit", "Executor"},
                           {TElJournal::Tests, "EL_LineTests", "PrepareEdit", "Prepare"}};
    const TElOwner line{1, -1, 0, obEL_AirLine};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table);
        const int before = Count(table);
        TUserTalk talk;
        // Refused: the dialog stays with its input, no empty record remains, Id is 0 again.
        Refuse(table, true);
        std::unique_ptr<TElRecordDialog> d(TElJournalGrid::MakeDialog(nullptr, c.journal, line, 0));
        Show(d.get());
        auto *date = d->findChild<QDateTimeEdit *>();
        ASSERT_NE(date, nullptr);
        EXPECT_LE(std::abs(date->dateTime().secsTo(QDateTime::currentDateTime())), 120);
        QWidget *text = d->Control(QLatin1String(c.text));
        ASSERT_NE(text, nullptr);
        if (auto *e = qobject_cast<QLineEdit *>(text))
            TypeText(e, QStringLiteral("Первая"));
        else
            TypeText(static_cast<QPlainTextEdit *>(text), QStringLiteral("Первая"));
        QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Id, 0);
        EXPECT_EQ(Count(table), before);
        // The retry stores one record with the line as owner.
        Refuse(table, false);
        d->btnOkClick();
        EXPECT_EQ(d->result(), 1);
        ASSERT_GT(d->Id, 0);
        EXPECT_EQ(Count(table), before + 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT IdParent || '|' || %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.field), table), {d->Id})
                      .toString(),
                  QStringLiteral("1|Первая"));
        // Reopened: the stored text, edited in place.
        std::unique_ptr<TElRecordDialog> e(TElJournalGrid::MakeDialog(nullptr, c.journal, line, d->Id));
        Show(e.get());
        QWidget *again = e->Control(QLatin1String(c.text));
        if (auto *le = qobject_cast<QLineEdit *>(again)) {
            EXPECT_EQ(le->text(), QStringLiteral("Первая"));
            le->setText(QStringLiteral("Вторая"));
        } else {
            EXPECT_EQ(static_cast<QPlainTextEdit *>(again)->toPlainText(), QStringLiteral("Первая"));
            static_cast<QPlainTextEdit *>(again)->setPlainText(QStringLiteral("Вторая"));
        }
        e->btnOkClick();
        EXPECT_EQ(e->result(), 1);
        EXPECT_EQ(e->Id, d->Id);
        EXPECT_EQ(Count(table), before + 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.field), table), {d->Id}).toString(),
                  QStringLiteral("Вторая"));
        // Esc writes nothing.
        std::unique_ptr<TElRecordDialog> f(TElJournalGrid::MakeDialog(nullptr, c.journal, line, 0));
        Show(f.get());
        QTest::keyClick(f.get(), Qt::Key_Escape);
        EXPECT_EQ(f->result(), 2);
        EXPECT_EQ(Count(table), before + 1);
    }
}

// Service: result 6; a kind of -1 or 5 opens without a choice and an untouched save keeps it.
TEST_F(ElJournals, ServiceKindOutsideTheListIsKeptByAnUntouchedSave)
{
    for (int vid : {-1, 5}) {
        SCOPED_TRACE(vid);
        srv.Exec(QStringLiteral("UPDATE EL_LineServise SET Vid = ? WHERE IdObject = 1 AND Id = 1"), {vid});
        TEl_EditServiceForm d(nullptr);
        d.Id = 1;
        d.IdParent = 1;
        d.IdSchem = -1;
        Show(&d);
        auto *cb = static_cast<QComboBox *>(d.Control(QStringLiteral("VidCB")));
        EXPECT_EQ(cb->currentIndex(), -1);
        static_cast<QLineEdit *>(d.Control(QStringLiteral("ExecutorEdit")))->setText(QStringLiteral("Петров"));
        d.btnOkClick();
        EXPECT_EQ(d.result(), 6);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid || '|' || Executor FROM EL_LineServise WHERE IdObject = 1 AND Id = 1")).toString(),
                  QStringLiteral("%1|Петров").arg(vid));
    }
}

// Repairs: a type change refills with "не задано", the same type does not; a stored kind no
// longer listed opens "не задано" and an untouched save keeps it.
TEST_F(ElJournals, RepairKindsFollowTheTypeAndAnUnlistedKindIsKept)
{
    TEl_EditRemontELineForm d(nullptr);
    d.IdParent = 1;
    Show(&d);
    const int fills = d.Fills();
    EXPECT_EQ(d.VidCB->itemText(0), QStringLiteral("не задано"));
    EXPECT_EQ(d.VidCB->count(), 2); // "Замена опоры"
    d.VidCB->setCurrentIndex(1);
    QTest::mouseClick(d.RepairRB, Qt::LeftButton, {}, QPoint(6, d.RepairRB->height() / 2));
    EXPECT_EQ(d.Fills(), fills);
    EXPECT_EQ(d.VidCB->currentIndex(), 1);
    QTest::mouseClick(d.ToRB, Qt::LeftButton, {}, QPoint(6, d.ToRB->height() / 2));
    EXPECT_EQ(d.Fills(), fills + 1);
    EXPECT_EQ(d.VidCB->currentIndex(), 0);
    EXPECT_EQ(d.VidCB->itemText(1), QStringLiteral("Расчистка трассы ВЛ"));

    srv.Exec(QStringLiteral("UPDATE EL_LineRemontRecs SET Vid = 999 WHERE IdObject = 1 AND Id = 1"));
    TEl_EditRemontELineForm e(nullptr);
    e.IdParent = 1;
    e.Id = 1;
    Show(&e);
    EXPECT_EQ(e.VidCB->currentIndex(), 0);
    static_cast<QLineEdit *>(e.Control(QStringLiteral("ExecutorEdit")))->setText(QStringLiteral("Сидоров"));
    e.btnOkClick();
    EXPECT_EQ(e.result(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid || '|' || Executor FROM EL_LineRemontRecs WHERE IdObject = 1 AND Id = 1")).toString(),
              QStringLiteral("999|Сидоров"));
}

// Tests: the kinds of a substation and of a line in table order; a stored record opens on its
// kind with the list disabled; a page switch drops what was typed on the page left; codes 7 to 9
// store no measurements; a measurements refusal keeps the dialog and the retry edits the record.
TEST_F(ElJournals, TestKindsPagesAndTheTwoApplies)
{
    const auto codes = [](TEl_EditTestForm &d) {
        QList<int> out;
        for (int i = 0; i < d.TipCB->count(); ++i)
            out << TestKinds().at(d.TipCB->itemData(i).toInt()).Code;
        return out;
    };
    TEl_EditTestForm tp(nullptr);
    tp.SetObjType(obEL_TP);
    EXPECT_EQ(codes(tp), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    TEl_EditTestForm d(nullptr);
    d.SetObjType(obEL_AirLine);
    EXPECT_EQ(codes(d), (QList<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(TestKindCaption(15), QStringLiteral("Замер петли \"фаза-нуль\""));
    for (int unknown : {7, 8, 9, -1, 16})
        EXPECT_EQ(TestKindCaption(unknown), QString());

    d.IdParent = 1;
    d.IdSchem = -1;
    Show(&d);
    EXPECT_EQ(d.Tip(), 10);
    EXPECT_EQ(d.ParamsPC->currentWidget()->objectName(), QStringLiteral("SoprZemlyaZeroTS"));
    d.Measure(QStringLiteral("SoprZemlyaZeroOporaEdit"))->setText(QStringLiteral("Оп-9"));
    d.TipCB->setCurrentIndex(1);
    EXPECT_EQ(d.Tip(), 11);
    EXPECT_EQ(d.ParamsPC->currentWidget()->objectName(), QStringLiteral("SoprZemlyaElemsTS"));
    d.Measure(QStringLiteral("SoprZemlyaElemsSoprEdit"))->setText(QStringLiteral("4,2"));
    TUserTalk talk;
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_measure BEFORE UPDATE OF Sopr ON EL_LineTests BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    d.btnOkClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
    EXPECT_TRUE(d.isVisible());
    const int id = d.Id;
    ASSERT_GT(id, 0);
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_measure"));
    d.btnOkClick();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.Id, id);
    EXPECT_EQ(Count(QStringLiteral("EL_LineTests"), QStringLiteral("IdParent = 1")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || '|' || IFNULL(Opora, '') || '|' || Sopr FROM EL_LineTests WHERE IdObject = 1 AND Id = ?"), {id})
                  .toString(),
              QStringLiteral("11||4,2"));

    TEl_EditTestForm stored(nullptr);
    stored.SetObjType(obEL_AirLine);
    stored.Id = id;
    stored.IdParent = 1;
    stored.IdSchem = -1;
    Show(&stored);
    EXPECT_EQ(stored.Tip(), 11);
    EXPECT_FALSE(stored.TipCB->isEnabled());
    EXPECT_EQ(stored.Measure(QStringLiteral("SoprZemlyaElemsSoprEdit"))->text(), QStringLiteral("4,2"));

    // A stored kind without a page: the common fields only.
    srv.Exec(QStringLiteral("UPDATE EL_LineTests SET Tip = 8, Sopr = NULL WHERE IdObject = 1 AND Id = ?"), {id});
    TEl_EditTestForm eight(nullptr);
    eight.SetObjType(obEL_AirLine);
    eight.Id = id;
    eight.IdParent = 1;
    eight.IdSchem = -1;
    Show(&eight);
    EXPECT_EQ(eight.Tip(), 8);
    eight.Measure(QStringLiteral("SoprZemlyaElemsSoprEdit"))->setText(QStringLiteral("7"));
    static_cast<QLineEdit *>(eight.Control(QStringLiteral("ExecutorEdit")))->setText(QStringLiteral("Лаборатория 2"));
    eight.btnOkClick();
    EXPECT_EQ(eight.result(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || '|' || Executor || '|' || IFNULL(Sopr, 'нет') FROM EL_LineTests WHERE IdObject = 1 AND Id = ?"), {id})
                  .toString(),
              QStringLiteral("8|Лаборатория 2|нет"));
}

// Spans: poles and length are checked before any server call.
TEST_F(ElJournals, SpanPolesAndLengthAreCheckedBeforeAnyCall)
{
    const int section = Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    LogCalls({{"ElectroLines", 3}});
    TEl_EditProletForm d(nullptr);
    d.IdParent = section;
    Show(&d);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("ElectroLines 5")});
    ASSERT_EQ(d.OporaNCB->count(), 2);
    TUserTalk talk;
    d.btnOkClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Не заданы опоры!"), QStringLiteral("Ошибка сохранения")}));
    d.OporaNCB->setCurrentIndex(0);
    d.OporaKCB->setCurrentIndex(1);
    talk.Clear();
    d.DlinaEdit->setText(QStringLiteral("-"));
    d.btnOkClick();
    EXPECT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("EL_Prolets")), 2);
    d.DlinaEdit->setText(QString());
    d.btnOkClick();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Dlina FROM EL_Prolets WHERE IdObject = 1 AND Id = ?"), {d.Id}).toDouble(), 0.0);
    EXPECT_EQ(Count(QStringLiteral("EL_Prolets")), 3);
}

// The grids: an empty date shows an empty cell; "Удалить" asks and takes the row away without a
// reload; lengths sort as numbers.
TEST_F(ElJournals, GridsShowEmptyDatesDeleteWithoutReloadAndSortLengthsAsNumbers)
{
    TElJournalGrid g(nullptr, TElJournal::Defects, {1, -1, 0, obEL_AirLine});
    g.Load();
    ASSERT_EQ(g.Grid->TopCount(), 1);
    EXPECT_EQ(g.Grid->Text(g.Grid->TopNode(0), 1), QStringLiteral("10.04.2024"));
    EXPECT_EQ(g.Grid->Text(g.Grid->TopNode(0), 2), QString());
    LogCalls({{"EL_Passp_Defects", 4}});
    g.Grid->SetFocusedNode(g.Grid->TopNode(0));
    TUserTalk talk;
    talk.Answers = {false};
    g.DelBtnClick();
    EXPECT_EQ(g.Grid->TopCount(), 1);
    g.DelBtnClick();
    EXPECT_EQ(talk.Questions, (QStringList{QStringLiteral("Удалить выбранную запись?"), QStringLiteral("Удалить выбранную запись?")}));
    EXPECT_EQ(g.Grid->TopCount(), 0);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("EL_Passp_Defects 3")});
    EXPECT_EQ(Count(QStringLiteral("EL_LineDefects")), 0);

    TTreeGrid grid;
    TElRowsGrid rows(&grid, {{"Длина, м", "Dlina", TElColKind::Number, 90}}, QColor(Qt::white));
    TClientDataSet set{QStringLiteral("t")};
    set.CreateDataSet({{QStringLiteral("Id"), vlproto::FieldType::Integer}, {QStringLiteral("Dlina"), vlproto::FieldType::Float}},
                      {});
    for (auto [id, len] : {std::pair{1, 10.0}, {2, 9.0}, {3, 100.5}}) {
        set.Insert();
        set.FieldByName("Id").SetAsInteger(id);
        set.FieldByName("Dlina").SetAsFloat(len);
        set.Post();
    }
    rows.Fill(set);
    grid.SortTree(0, Qt::AscendingOrder);
    QStringList order;
    for (int i = 0; i < grid.TopCount(); ++i)
        order << grid.Text(grid.TopNode(i), 0);
    EXPECT_EQ(order, (QStringList{QStringLiteral("9"), QStringLiteral("10"), QLocale().toString(100.5)}));
}

} // namespace
