// The switching device, power transformer, entry/exit point and one-line section cards against
// the stand-in: every field loaded from its seeded column and stored back, the fixed lists by
// their codes (in, out of range, the empty connection group), the symbol after a save, the
// journals of the link target with their columns, sorting and deletion (asked, refused, kept),
// the point's directions and the section's line picked, cleared and kept across hiding.
#include "ElectricCardFields.h"
#include "GostServerFixture.h"
#include "ModalDriver.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/journals/ElRecordDialog.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "internal_schemes/cards/EL_Commutator_Passport.h"
#include "internal_schemes/cards/EL_Line_Passport.h"
#include "internal_schemes/cards/EL_Point_Passport.h"
#include "internal_schemes/cards/EL_TransfU_Passport.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooksInstall.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <memory>
#include <mutex>

namespace {

// Shared ground for the card tests: it finds the demo substation and its schemes once per test,
// opens cards on them and reads the stored columns back past the cards, straight from the
// database.
class ElectricJournalCards : public GostSchemeServer
{
protected:
    // The base set-up comes first because the lookups below already query the server. They go by
    // caption, so the tests do not depend on the schemes' ids, and TpId needs the TpSchem found
    // just before it.
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        InstallRefBooks();
        TpSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
        TpId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {TpSchem}).toInt();
        OneLine = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Однолинейная схема сети'")).toInt();
    }

public:
    // Opens a card on element Id as its user would find it. Without Schem the element lies in the
    // substation's scheme, with the substation as its node; a given Schem is used with node 0. So
    // Open(11, 705) passes TpSchem and TpId, while Open(9314, 831, OneLine) passes OneLine and 0.
    // The caller owns the card, and its controls die with it.
    template <class Card>
    std::unique_ptr<Card> Open(int Id, int Tip, int Schem = 0)
    {
        auto f = std::make_unique<Card>(nullptr, nullptr, false);
        f->Init(Id, 1, 1, Schem ? Schem : TpSchem, Schem ? 0 : TpId, Tip);
        return f;
    }
    // The column name is pasted into the statement, since SQL cannot bind one; the id is bound. A
    // missing row or a null column both come back as a value without content.
    QVariant State(int Id, const QString &Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(Column), {Id});
    }
    // A list backed by a reference table stores the row's id, so expected values are looked up by
    // caption. MIN settles the choice if a caption occurs twice; an unknown caption gives 0.
    int BookId(const char *Table, const char *Cap)
    {
        return Scalar(QStringLiteral("SELECT MIN(Id) FROM %1 WHERE Caption = ?").arg(QLatin1String(Table)), {QString::fromUtf8(Cap)}).toInt();
    }
    // Reads one column from top to bottom as the grid shows it now, so the result reflects sorting
    // as well as content. Only top-level rows are read.
    static QStringList Column(const TElJournalGrid *G, int C)
    {
        QStringList r;
        for (int i = 0; i < G->Grid->TopCount(); ++i)
            r << G->Grid->Text(G->Grid->TopNode(i), C);
        return r;
    }
    static QStringList Captions(const TElJournalGrid *G)
    {
        QStringList r;
        for (int c = 0; c < G->Grid->ColumnCount(); ++c)
            r << G->Grid->model()->headerData(c, Qt::Horizontal).toString();
        return r;
    }

    // Zero until SetUp has run; a lookup that finds nothing leaves zero as well.
    int TpSchem = 0, TpId = 0, OneLine = 0;
    TGostClassesInstalled classes;
};

// One field: the control, what it shows from the demo row, what is typed (a list: the item's
// text), and the stored column afterwards ("" for null).
struct JField
{
    // Belongs to the card, so a row of this table is usable only while its card is open.
    QWidget *control;
    QString shown, typed;
    // For a list this is the code or the reference table's id, not the text typed: choosing
    // "зигзаг" is expected to store "3".
    QString column, stored;
};

// Writes a number as the default locale does, with its decimal mark and digit grouping, so the
// expected text holds under whichever locale the tests run. The stored value is compared without
// it, in plain form with a point.
QString L(double V)
{
    return QLocale().toString(V, 'g', 15);
}

// A damage record added through the grid's "Добавить" with its founder typed and "Готово".
void AddDamage(TElJournalGrid *Grid, const QString &Founder)
{
    // The driver has to exist before the button is clicked, because the click itself opens the
    // window it must answer. A window of another kind is closed, so that the click can return and
    // the test fail where it would otherwise hang.
    ModalDriver d([Founder](QWidget *w) {
        auto *dialog = dynamic_cast<TElRecordDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        if (auto *e = qobject_cast<QLineEdit *>(dialog->Control(QStringLiteral("FounderEdit"))))
            e->setText(Founder);
        dialog->btnOk->click();
    });
    Grid->AddBtn->click();
    // Without this check, a button that opens nothing would pass unnoticed here.
    EXPECT_FALSE(d.seen.isEmpty());
}

// Checks and retypes the fields one after another, saves once, then compares each column with the
// database. The single save shows that the fields do not disturb one another. Mismatches are
// reported without stopping, so one run names each wrong column. Talk must be empty on entry,
// since a message left from before would count as a failed save.
void CheckFields(ElectricJournalCards &T, TGostBasePassportForm &F, int Id, const QList<JField> &Fields, TUserTalk &Talk)
{
    for (const JField &c : Fields) {
        EXPECT_EQ(ShownOf(c.control), c.shown) << c.column.toStdString() << ": " << ShownOf(c.control).toStdString();
        TypeInto(c.control, c.typed);
    }
    F.ApplyBtnClick();
    EXPECT_TRUE(Talk.Boxes.isEmpty()) << Talk.Boxes.join(u'|').toStdString();
    for (const JField &c : Fields)
        EXPECT_EQ(StoredText(T.State(Id, c.column)), c.stored) << c.column.toStdString();
}

} // namespace

// Each card lives in its own block, so the first is closed before the second opens. Both tables
// describe the demo rows: if the seed data changes, the "shown" texts change with it.
TEST_F(ElectricJournalCards, TheSwitchingDeviceAndTransformerCardsShowAndStoreEveryColumn)
{
    {
        auto f = Open<TEl_Commutator_PasspForm>(11, 705);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Коммутационный аппарат"));
        QStringList tabs;
        for (int i = 0; i < f->PageControl->count(); ++i)
            tabs << f->PageControl->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Главная", "Доп. инфо", "РЗиА", "Повреждения"}));
        EXPECT_EQ(f->NameEdit->text(), QStringLiteral("QF-1"));
        // Some rows carry a rule. An empty date shows as "..", and a cleared field is stored as
        // null, not as 0 or an empty date. The day 13.04.2016 is stored as 2016-04-13. Numbers
        // shown through L() may be typed without grouping: "20000" is stored as 20000.
        CheckFields(*this, *f, 11,
                    {{f->DBEdit1, "ВВ/TEL-10", "ВВ/TEL-10М", "ElMarka", "ВВ/TEL-10М"},
                     {f->IsSwitchCB, "1", "0", "IsSwitch", "0"},
                     {f->Types->Box, "Вакуумный выключатель", "Разъединитель", "ElTip", QString::number(BookId("ELG_ComAppTypes_Spr", "Разъединитель"))},
                     {f->DBEdit3, "10", "6", "ElUnom", "6"},
                     {f->DBEdit2, "630", "1000", "ElInom", "1000"},
                     {f->DBEdit9, L(10.5), L(6.3), "ElUr", "6.3"},
                     {f->DBEdit5, L(32000), "", "ElIdin", ""},
                     {f->DBEdit10, L(12500), "20000", "ElIkz", "20000"},
                     {f->DBEdit11, "Таврида Электрик", "Электрощит", "ElZavod", "Электрощит"},
                     {f->DBEdit12, "15420", "A-1", "ElZavNumber", "A-1"},
                     {f->DBEdit13, "2015", "2016", "ElYearVupusk", "2016"},
                     {f->DBEdit4, "12.04.2016", "13.04.2016", "ElDateSetup", "2016-04-13"},
                     {f->DBEdit6, "..", "01.01.2030", "ElDateDemontag", "2030-01-01"},
                     {f->DBEdit7, "01.08.2023", "", "ElDateRemont", ""},
                     {f->DBEdit14, "02.08.2023", "03.08.2023", "ElDateTest", "2023-08-03"},
                     {f->Privods->Box, "Пружинный", "Ручной", "ElTipPrivod", QString::number(BookId("ELG_ComPrivods_Spr", "Ручной"))},
                     {f->DBMemo2, "Не перемещался", "Перенесен", "ElPeremInfo", "Перенесен"},
                     {f->DBMemo3, "ЗН-1 на стороне линии", "", "ElZemlyaNogiInfo", ""},
                     {f->DBEdit8, "Сидоров П. П.", "Петров", "ElExecutor", "Петров"},
                     {f->Prin->Box, "", "ООО «Велмортеплосеть»", "ElPrin",
                      QString::number(Scalar(QStringLiteral("SELECT MIN(Id) FROM Prin WHERE Cap = 'ООО «Велмортеплосеть»'")).toInt())},
                     {f->DBMemo1, "Ячейка №3", "Ячейка №4", "ElPrim", "Ячейка №4"}},
                    talk);
    }
    {
        auto f = Open<TEl_TransfU_PasspForm>(10, 701);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Трансформатор напряжения"));
        EXPECT_EQ(f->PageControl->count(), 5);
        // The lists without a reference table store fixed codes. For the windings' schemes
        // "звезда" is 2 and "зигзаг" is 3; the tap position "5" is stored as 5, although its index
        // is 4; the empty connection group is an item of its own with code 13, not null.
        CheckFields(*this, *f, 10,
                    {{f->NaznCBox, "силовой трансформатор", "трансформатор напряжения", "ElNazn", "1"},
                     {f->Tip->Box, "НАМИ-10", "ЗНОЛ-10", "ElTip", QString::number(BookId("EL_TransfTypes", "ЗНОЛ-10"))},
                     {f->DBEdit1, "1", "2", "ElNumber", "2"},
                     {f->DBEdit9, "ИН-00412", "ИН-1", "ElInventNumber", "ИН-1"},
                     {f->DBEdit7, "1998", "1997", "ElYearVupusk", "1997"},
                     {f->DBEdit10, "1999", "", "ElYearSetup", ""},
                     {f->DBEdit11, "2650", "2700", "ElWeight", "2700"},
                     {f->DBEdit12, "610", "600", "ElOilWeight", "600"},
                     {f->DBEdit14, L(4.5), L(5.5), "ElUkz", "5.5"},
                     {f->DBEdit15, L(2.8), "3", "ElIxx", "3"},
                     {f->DBEdit13, "400", "630", "ElPower", "630"},
                     {f->DBCheckBox1, "1", "0", "ElIsPBV", "0"},
                     {f->PBVPlaceCBox, "3", "5", "ElPBVPos", "5"},
                     {f->PBVDelta[0], "5", "4", "ElPBVDelta1", "4"},
                     {f->PBVDelta[3], L(-2.5), L(-2), "ElPBVDelta4", "-2"},
                     {f->DBMemo2, "", "Из ТП-2", "ElReplaceInfo", "Из ТП-2"},
                     {f->DBMemo1, "ТМ-400/10", "", "ElPrim", ""},
                     {f->KolObmotokCBox, "2", "3", "ElNObmotok", "3"},
                     {f->UnionGroupCBox, "11", "", "ElGroupUnion", "13"},
                     {f->SchemaCBox[0], "треугольник", "зигзаг", "Schema1", "3"},
                     {f->SchemaCBox[1], "звезда", "звезда", "Schema2", "2"},
                     {f->SchemaCBox[2], "не задано", "звезда", "Schema3", "2"},
                     {f->UnomEdit[1], L(0.4), L(0.69), "ElUnom2", "0.69"},
                     {f->InomEdit[2], "", "10", "ElInom3", "10"}},
                    talk);
    }
}

TEST_F(ElectricJournalCards, TransformerListsKeepCodesTheyLackAndTheSymbolFollowsTheWindings)
{
    // The first three numbers are written to the row, the last three are the expected indices. Tap
    // position and windings count from 1: codes 5 and 3 select items 4 and 2. The connection group
    // counts from 0, so 12 selects item 12 and 13 the empty item. Codes outside a list, such as 0
    // or 6 for the tap and 14 for the group, select nothing: -1.
    const struct
    {
        int pbv, windings, group;
        int pbvIndex, windingsIndex, groupIndex;
    } cases[] = {{1, 1, 0, 0, 0, 0}, {5, 3, 12, 4, 2, 12}, {0, 4, 13, -1, -1, 13}, {6, 0, 14, -1, -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pbv);
        // Written straight to the database, as the card's own lists could not produce the codes
        // outside their range. A new card is opened for each case to load them.
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ElPBVPos = ?, ElNObmotok = ?, ElGroupUnion = ? WHERE IdObject = 1 AND Id = 10"),
                 {c.pbv, c.windings, c.group});
        auto f = Open<TEl_TransfU_PasspForm>(10, 701);
        EXPECT_EQ(f->PBVPlaceCBox->currentIndex(), c.pbvIndex);
        EXPECT_EQ(f->KolObmotokCBox->currentIndex(), c.windingsIndex);
        EXPECT_EQ(f->UnionGroupCBox->currentIndex(), c.groupIndex);
        // Only the number is edited. A save that wrote the lists' indices in place of their codes
        // would turn tap code 6 into something else, and the checks below would see it.
        f->DBEdit1->setText(QStringLiteral("7"));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_EQ(State(10, QStringLiteral("ElPBVPos")).toInt(), c.pbv) << "an untouched list keeps its code";
        EXPECT_EQ(State(10, QStringLiteral("ElNObmotok")).toInt(), c.windings);
        EXPECT_EQ(State(10, QStringLiteral("ElGroupUnion")).toInt(), c.group);
    }
    EXPECT_EQ(QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", ""}).size(), 14);
    // The windings' codes on the element after a save; a refused save leaves them.
    TRecordingSchemeHost host(stElectric, TpSchem);
    // Here the card works on an element object, not on bare ids, so the test can watch the
    // symbol's codes change on t itself.
    auto *t = ReadBack<TElectro_TransformatorU>(host, eobTransformU, 10);
    // A code joins the winding's scheme with its number: delta on the first gives "tr1", star on
    // the second "zv2". The third is not set and adds nothing.
    EXPECT_EQ(t->SymbolCods(), (QStringList{"tr1", "zv2"}));
    auto f = std::make_unique<TEl_TransfU_PasspForm>(nullptr, nullptr, false);
    f->Init(t);
    // Item 2 is the star and item 0 "не задано", so the third winding gains "zv3" and the first
    // loses "tr1". The codes move only with a successful save.
    f->SchemaCBox[2]->setCurrentIndex(2);
    f->SchemaCBox[0]->setCurrentIndex(0);
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(t->SymbolCods(), (QStringList{"zv2", "zv3"}));
    EXPECT_EQ(t->Schema(3), 2);
    // Makes the database itself reject any update of a state row, which lets the card go through
    // its ordinary save path up to the refusal.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->SchemaCBox[1]->setCurrentIndex(3);
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{"Ошибка записи данных", "Ошибка сохранения"}));
    // The zigzag chosen for the second winding never reached the database, so the element still
    // carries the star, "zv2".
    EXPECT_EQ(t->SymbolCods(), (QStringList{"zv2", "zv3"}));
    // A whole number that is none: named, nothing sent, the input kept.
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_state"));
    // Messages pile up in talk; the two from the refused save would spoil the count below.
    talk.Clear();
    f->DBEdit11->setText(QStringLiteral("12x"));
    f->ApplyBtnClick();
    // Has to stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(talk.Boxes.size(), 2);
    EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("Полный вес, кг"))) << talk.Boxes[0].toStdString();
    EXPECT_EQ(f->DBEdit11->text(), QStringLiteral("12x"));
}

// The expected rows are the demo journals of device 11 and transformer 10. The damages first
// appear in the order the list delivers them, which is not by date: 2021, 2019, 2024.
TEST_F(ElectricJournalCards, JournalsShowTheirColumnsAndSortByHeaderClicks)
{
    auto c = Open<TEl_Commutator_PasspForm>(11, 705);
    EXPECT_EQ(Captions(c->RZVST), (QStringList{"Тип", "Уставка по току, A", "Уставка по времени, сек"}));
    EXPECT_EQ(Column(c->RZVST, 0), (QStringList{"МТЗ", "ТО"}));
    EXPECT_EQ(Column(c->RZVST, 1), (QStringList{"400", L(2500)})) << Column(c->RZVST, 1).join(u'|').toStdString();
    EXPECT_EQ(Column(c->RZVST, 2), (QStringList{L(0.5), L(0.05)}));
    EXPECT_EQ(Captions(c->DamagesVST), (QStringList{"Дата/время обнаружения", "Дата/время устранения", "Кто обнаружил", "Кто устранил"}));
    EXPECT_EQ(Column(c->DamagesVST, 0), (QStringList{"03.11.2021 07:40", "14.02.2019 22:05", "21.06.2024 13:15"}));
    // One direction for the header: descending first, every click flips it, whichever column.
    const struct
    {
        int column;
        QStringList founders;
    } clicks[] = {{0, {"Автоматика", "Диспетчер Орлов", "Обходчик Белов"}},
                  {0, {"Обходчик Белов", "Диспетчер Орлов", "Автоматика"}},
                  {2, {"Обходчик Белов", "Диспетчер Орлов", "Автоматика"}},
                  {2, {"Автоматика", "Диспетчер Орлов", "Обходчик Белов"}}};
    // The clicks sort down, up, down, up, although the column changes in between. The third click
    // leaves the same order as the second, so it proves little alone; the fourth shows that the
    // founders' column is now sorted, and upwards.
    for (const auto &k : clicks) {
        emit c->DamagesVST->Grid->header()->sectionClicked(k.column);
        EXPECT_EQ(Column(c->DamagesVST, 2), k.founders) << k.column;
    }
    auto t = Open<TEl_TransfU_PasspForm>(10, 701);
    EXPECT_EQ(Captions(t->ServiceVST), (QStringList{"Дата", "Вид", "Провел"}));
    // The service journal writes its dates year first, the defects journal day first. Both forms
    // are fixed here.
    EXPECT_EQ(Column(t->ServiceVST, 0), (QStringList{"2019.03.01", "2022.09.15"}));
    EXPECT_EQ(Column(t->ServiceVST, 1), (QStringList{"Техническое обслуживание", "Текущий и средний"}));
    EXPECT_EQ(Captions(t->DefectsVST), (QStringList{"Дефект", "Дата обнаружения", "Дата устранения", "Исполнил"}));
    EXPECT_EQ(Column(t->DefectsVST, 1), (QStringList{"01.03.2019", "12.05.2023"}));
    // The second defect is still open: an empty closing date is shown as an empty cell.
    EXPECT_EQ(Column(t->DefectsVST, 2), (QStringList{"10.04.2019", ""}));
    EXPECT_EQ(Column(t->DamagesVST, 3), (QStringList{"Бригада №2"}));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

// Compares three things after each click: the question asked, the rows in the grid and the records
// in the table. The grid may lose a row only together with its record.
TEST_F(ElectricJournalCards, DeletionAsksItsQuestionAndRemovesOnlyWhatTheServerDeleted)
{
    auto c = Open<TEl_Commutator_PasspForm>(11, 705);
    // Counts past the grid, so a row that vanished from the screen but not from the table would
    // show.
    const auto count = [&](const char *Table, int Parent) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND IdParent = ?").arg(QLatin1String(Table)), {Parent}).toInt();
    };
    // Damages: nothing asked without a row; a refusal told and the row kept; "Да" removes it.
    c->DamagesVST->DelBtn->click();
    // The damages journal checks for a selected row before it asks, unlike the relay protection
    // journal further down.
    EXPECT_TRUE(talk.Questions.isEmpty());
    c->DamagesVST->Grid->SetFocusedNode(c->DamagesVST->Grid->TopNode(0));
    // With no answer queued, the question is taken as confirmed, so the deletion goes to the
    // server and fails there. The card must tell the refusal and keep its three rows.
    srv.Exec(QStringLiteral("CREATE TRIGGER keep_damage BEFORE DELETE ON EL_Damages BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    c->DamagesVST->DelBtn->click();
    EXPECT_EQ(talk.Questions, QStringList{"Удалить выбранную запись?"});
    EXPECT_EQ(talk.Boxes.size(), 1);
    EXPECT_EQ(c->DamagesVST->Grid->TopCount(), 3);
    EXPECT_EQ(count("EL_Damages", 11), 3);
    srv.Exec(QStringLiteral("DROP TRIGGER keep_damage"));
    talk.Clear();
    // One queued answer serves one question: the first click below gets "no" and changes nothing,
    // the second finds the queue empty and gets the default "yes".
    talk.Answers = {false};
    c->DamagesVST->DelBtn->click();
    EXPECT_EQ(c->DamagesVST->Grid->TopCount(), 3);
    c->DamagesVST->DelBtn->click();
    EXPECT_EQ(c->DamagesVST->Grid->TopCount(), 2);
    EXPECT_EQ(count("EL_Damages", 11), 2);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // Relay protection: asked first, nothing done without a row; with one it goes and the list is read again.
    talk.Clear();
    c->RZVST->DelBtn->click();
    // This journal asks even when no row is selected, and the confirmed question then deletes
    // nothing: both records are still there.
    EXPECT_EQ(talk.Questions, QStringList{"Удаление текущей записи. Продолжить?"});
    EXPECT_EQ(count("EL_ReleZazhita", 11), 2);
    // The second row is "ТО", which is why "МТЗ" is the one left.
    c->RZVST->Grid->SetFocusedNode(c->RZVST->Grid->TopNode(1));
    c->RZVST->DelBtn->click();
    EXPECT_EQ(Column(c->RZVST, 0), QStringList{"МТЗ"});
    EXPECT_EQ(count("EL_ReleZazhita", 11), 1);
    // Service: the same question; "Нет" keeps the record.
    auto t = Open<TEl_TransfU_PasspForm>(10, 701);
    talk.Clear();
    talk.Answers = {false};
    t->ServiceVST->Grid->SetFocusedNode(t->ServiceVST->Grid->TopNode(0));
    t->ServiceVST->DelBtn->click();
    EXPECT_EQ(talk.Questions, QStringList{"Удаление текущей записи. Продолжить?"});
    EXPECT_EQ(t->ServiceVST->Grid->TopCount(), 2);
    t->ServiceVST->DelBtn->click();
    EXPECT_EQ(t->ServiceVST->Grid->TopCount(), 1);
    // Exactly one of the two records is gone: the refused click must not have deleted anything
    // earlier.
    EXPECT_EQ(count("EL_Servise", 10), 1);
}

// The transformer card reads three journals when it opens. Two of them fail with the same text,
// which must appear in one message, and the third must still fill its grid.
TEST_F(ElectricJournalCards, AFailingListKeepsItsGridAndIsToldOnce)
{
    // The methods are replaced before the card is opened, since opening it is what calls them.
    srv.Run([](ServerEngine &e) {
        for (const char *m : {"EL_Passp_Damages", "EL_Passp_Defects"})
            e.Methods().Replace(QLatin1String(m), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Журнал недоступен")); });
    });
    auto t = Open<TEl_TransfU_PasspForm>(10, 701);
    EXPECT_EQ(talk.Boxes, QStringList{"Журнал недоступен"});
    EXPECT_EQ(t->ServiceVST->Grid->TopCount(), 2);
    EXPECT_EQ(t->DefectsVST->Grid->TopCount(), 0);
    EXPECT_EQ(t->DamagesVST->Grid->TopCount(), 0);
}

// The grid must follow the editor's outcome: a closed dialog adds no row, an accepted one adds
// exactly one.
TEST_F(ElectricJournalCards, AnAddedRecordIsShownOnlyWhenItsEditorStoredIt)
{
    auto c = Open<TEl_Commutator_PasspForm>(11, 705);
    {
        // The inner block ends this driver before AddDamage sets up its own; otherwise the first
        // one could close the dialog that the second should fill in.
        ModalDriver d([](QWidget *w) { w->close(); });
        c->DamagesVST->AddBtn->click();
        EXPECT_FALSE(d.seen.isEmpty());
    }
    EXPECT_EQ(c->DamagesVST->Grid->TopCount(), 3) << "cancelled";
    AddDamage(c->DamagesVST, QStringLiteral("Новый обходчик"));
    EXPECT_EQ(c->DamagesVST->Grid->TopCount(), 4);
    // The new record carries the parent device and its scheme as well as the typed text; both come
    // from the card, not from the dialog's user.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdSchem FROM EL_Damages WHERE IdObject = 1 AND Founder = 'Новый обходчик' AND IdParent = 11")).toInt(), TpSchem);
}

// A one-line device standing for the substation's device (the link of its state row) shows that
// device's journals; what is added or deleted through it is the substation device's record.
TEST_F(ElectricJournalCards, AOneLineDeviceLinkedToTheSubstationsDeviceSharesItsJournals)
{
    constexpr int kOneLineDevice = 9311, kDevice = 11;
    const auto records = [&](int Parent) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_Damages WHERE IdObject = 1 AND IdParent = ?"), {Parent}).toInt();
    };
    // Unlinked, the one-line device keeps journals of its own, empty in the demo.
    auto own = Open<TEl_Commutator_PasspForm>(kOneLineDevice, 805, OneLine);
    EXPECT_EQ(own->LinkId, kOneLineDevice);
    EXPECT_EQ(own->DamagesVST->Grid->TopCount(), 0);
    EXPECT_EQ(own->RZVST->Grid->TopCount(), 0);

    // The link is read when a card opens, so the cards to compare are opened after this update.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET LinkId = ? WHERE IdObject = 1 AND Id = ?"), {kDevice, kOneLineDevice});
    auto linked = Open<TEl_Commutator_PasspForm>(kOneLineDevice, 805, OneLine);
    auto device = Open<TEl_Commutator_PasspForm>(kDevice, 705);
    EXPECT_EQ(linked->LinkId, kDevice);
    // The scheme comes from the target too. The card itself was opened in the one-line scheme, and
    // a record stored with that scheme would not belong to the substation's device.
    EXPECT_EQ(linked->LinkIdSchem, TpSchem);
    EXPECT_EQ(Column(linked->DamagesVST, 2), Column(device->DamagesVST, 2));
    EXPECT_EQ(linked->DamagesVST->Grid->TopCount(), 3);
    EXPECT_EQ(Column(linked->RZVST, 0), Column(device->RZVST, 0));
    EXPECT_EQ(linked->RZVST->Grid->TopCount(), 2);

    // Added through the one-line card: the substation device's record, in its scheme.
    AddDamage(linked->DamagesVST, QStringLiteral("Обходчик линии"));
    EXPECT_EQ(linked->DamagesVST->Grid->TopCount(), 4);
    // Parent and scheme are joined into one text, so a single comparison covers both.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdParent || ':' || IdSchem FROM EL_Damages WHERE IdObject = 1 AND Founder = 'Обходчик линии'")).toString(),
              QStringLiteral("%1:%2").arg(kDevice).arg(TpSchem));
    EXPECT_EQ(records(kOneLineDevice), 0);
    // A newly opened card reads the journal from the server; the one opened before the addition
    // would still show three rows.
    EXPECT_EQ(Open<TEl_Commutator_PasspForm>(kDevice, 705)->DamagesVST->Grid->TopCount(), 4) << "the substation's card shows it";

    // Deleted through the one-line card: gone from the substation device's journal.
    TTreeGrid *grid = linked->DamagesVST->Grid;
    // The new row is found by its founder, since its place in the grid is not something the test
    // should rely on.
    for (int i = 0; i < grid->TopCount(); ++i)
        if (grid->Text(grid->TopNode(i), 2) == QStringLiteral("Обходчик линии"))
            grid->SetFocusedNode(grid->TopNode(i));
    talk.Clear();
    linked->DamagesVST->DelBtn->click();
    EXPECT_EQ(talk.Questions, QStringList{"Удалить выбранную запись?"});
    // Four rows after the addition, three after this deletion, in the grid as well as in the
    // table: the demo's own records survive.
    EXPECT_EQ(grid->TopCount(), 3);
    EXPECT_EQ(records(kDevice), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_Damages WHERE IdObject = 1 AND Founder = 'Обходчик линии'")).toInt(), 0);
    EXPECT_EQ(Open<TEl_Commutator_PasspForm>(kDevice, 705)->DamagesVST->Grid->TopCount(), 3);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(ElectricJournalCards, TheLineSectionsLineIsPickedClearedAndKeptAcrossHiding)
{
    const int line = Scalar(QStringLiteral("SELECT MIN(Id) FROM ELines WHERE IdObject = 1")).toInt();
    // An empty table would give 0 here, and the picking below would then have nothing to pick.
    ASSERT_GT(line, 0);
    const QString cap = Scalar(QStringLiteral("SELECT Caption FROM ELines WHERE IdObject = 1 AND Id = ?"), {line}).toString();
    auto f = Open<TEl_Line_PasspForm>(9314, 831, OneLine);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Участок электролинии"));
    // A section without a line reports -1, not 0; the same value is stored once a line is cleared.
    EXPECT_EQ(f->LineId(), -1);
    EXPECT_TRUE(f->LineEdit->text().isEmpty());
    {
        // Plays the user in the line directory: it moves to the wanted record and takes it. Any
        // other window is closed, so that the pick fails visibly and does not block the run.
        ModalDriver d([line](QWidget *w) {
            auto *book = dynamic_cast<TElectricLinesSprForm *>(w);
            if (!book) {
                w->close();
                return;
            }
            book->SetIdRec(line);
            book->GetBtnClick();
        });
        f->GetLineBtnClick();
        EXPECT_FALSE(d.seen.isEmpty());
    }
    EXPECT_EQ(f->LineId(), line);
    EXPECT_EQ(f->LineEdit->text(), cap);
    // The picked line is not saved yet. If showing the card again reloaded it from the database,
    // the choice would be lost at this point.
    f->show();
    f->hide();
    f->show();
    EXPECT_EQ(f->LineEdit->text(), cap) << "kept across hiding";
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(State(9314, QStringLiteral("ElIdLine")).toInt(), line);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9314")).toString(), QStringLiteral("Кабель 10 кВ"));
    auto again = Open<TEl_Line_PasspForm>(9314, 831, OneLine);
    EXPECT_EQ(again->LineEdit->text(), cap);
    // Clearing empties the field at once, but the database keeps the line until the save that
    // follows.
    again->DelLineSB->click();
    EXPECT_TRUE(again->LineEdit->text().isEmpty());
    again->ApplyBtnClick();
    EXPECT_EQ(State(9314, QStringLiteral("ElIdLine")).toInt(), -1);
}

TEST_F(ElectricJournalCards, TheEntryPointListsItsDirectionsAndStoresTheChosenOne)
{
    // Finds a node by its code; a code missing from the demo gives 0, and the section would then
    // end at no node.
    const auto node = [&](const char *Cod) {
        return Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt();
    };
    const int line = Scalar(QStringLiteral("SELECT MIN(Id) FROM ELines WHERE IdObject = 1")).toInt();
    ASSERT_GT(line, 0);
    const QString lineCap = Scalar(QStringLiteral("SELECT Caption FROM ELines WHERE IdObject = 1 AND Id = ?"), {line}).toString();
    // Three sections at the substation: from it without a line, to it without a line, on a line.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 15410, ?1, ?2), (1, 15411, ?3, ?1), (1, 15412, ?1, ?4)"),
             {TpId, node("Оп-1"), node("М-1"), node("Оп-2")});
    // With this row section 15412 is listed by its line's caption, not by "Оп-2", the node at its
    // far end.
    srv.Exec(QStringLiteral("INSERT INTO EL_AirLineInfo (IdObject, Id, IdLine) VALUES (1, 15412, ?)"), {line});
    // Opened after the inserts, because the list of directions is filled while the card opens.
    auto f = Open<TEl_Point_Passport>(9300, 710);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Точка входа/выхода"));
    QStringList items;
    for (int i = 0; i < f->LinesCB->count(); ++i)
        items << f->LinesCB->itemText(i);
    // The sections in id order after "Не задано" (the demo's own sections at the substation
    // before and after them).
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.first(), QStringLiteral("Не задано"));
    // The block is located by its first text, as the demo sections before it would shift a fixed
    // index. The three items are then compared in the order of their section ids.
    const qsizetype at = items.indexOf(QStringLiteral("Оп-1"));
    ASSERT_GE(at, 1) << items.join(u'|').toStdString();
    EXPECT_EQ(items.mid(at, 3), (QStringList{"Оп-1", "М-1", lineCap})) << items.join(u'|').toStdString();
    EXPECT_EQ(f->LinesCB->currentIndex(), 0);
    const int m1 = f->LinesCB->findText(QStringLiteral("М-1"));
    f->LinesCB->setCurrentIndex(m1);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice. The
    // card copies the direction into the name on that signal, so the test sends it itself.
    emit f->LinesCB->activated(m1);
    EXPECT_EQ(f->NameEdit->text(), QStringLiteral("М-1"));
    // The first index is the phase and the second the quantity: [0][0] is stored in ElP_A, [2][6]
    // in ElI_C. The values are kept as typed text, so "12,5" keeps its comma and "около 40" is
    // accepted.
    f->PhaseEdits[0][0]->setText(QStringLiteral("12,5"));
    f->PhaseEdits[2][6]->setText(QStringLiteral("около 40"));
    f->DopInfoMemo->setPlainText(QStringLiteral("Ввод от РП"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // What is stored is the id of the section, 15411, not that of the node whose code the list
    // shows.
    EXPECT_EQ(State(9300, QStringLiteral("IdPipe")).toInt(), 15411);
    EXPECT_EQ(State(9300, QStringLiteral("ElP_A")).toString(), QStringLiteral("12,5"));
    EXPECT_EQ(State(9300, QStringLiteral("ElI_C")).toString(), QStringLiteral("около 40"));
    EXPECT_EQ(State(9300, QStringLiteral("DopInfo")).toString(), QStringLiteral("Ввод от РП"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9300")).toString(), QStringLiteral("М-1"));
    // Reopened on the stored section; "Не задано" copied into the name and stored as 0.
    auto g = Open<TEl_Point_Passport>(9300, 710);
    EXPECT_EQ(g->LinesCB->currentText(), QStringLiteral("М-1"));
    EXPECT_EQ(g->PhaseEdits[0][0]->text(), QStringLiteral("12,5"));
    // "Не задано" is an ordinary item: it overwrites the name like any other direction, and its
    // stored section is 0, not null.
    g->LinesCB->setCurrentIndex(0);
    emit g->LinesCB->activated(0);
    EXPECT_EQ(g->NameEdit->text(), QStringLiteral("Не задано"));
    g->ApplyBtnClick();
    EXPECT_EQ(State(9300, QStringLiteral("IdPipe")).toInt(), 0);
    // The point's own apostrophe text.
    g->NameEdit->setText(QStringLiteral("Ввод'"));
    g->ApplyBtnClick();
    // An apostrophe in the name stops the save: the first message gives the reason, the second
    // reports that nothing was saved.
    EXPECT_EQ(talk.Boxes, (QStringList{"Недопустимый символ (апостроф) в наименовании!", "Ошибка сохранения"}));
}

TEST_F(ElectricJournalCards, JournalListsAskForTheLinkTargetInEachMethodsArgumentOrder)
{
    // The replaced methods run inside the server and can outlive this function's variables, so the
    // list and its mutex are shared and each method holds its own reference.
    auto calls = std::make_shared<QStringList>();
    auto guard = std::make_shared<std::mutex>();
    srv.Run([calls, guard](ServerEngine &e) {
        // The queries end in WHERE 0: they deliver the columns a journal expects but no rows, so
        // the cards open normally with empty grids.
        const struct
        {
            const char *method, *provider, *row;
        } lists[] = {{"ReleZazhita", "dspSpisok", "SELECT 0 AS Id, '' AS Tip, 0.0 AS UstavkaI, 0.0 AS UstavkaT WHERE 0"},
                     {"EL_Passp_Damages", "dspSpisok", "SELECT 0 AS Id, '' AS Date, '' AS DateEnd, '' AS Founder, '' AS Executor WHERE 0"},
                     {"EL_Passp_Defects", "dspSpisok", "SELECT 0 AS Id, '' AS Defect, '' AS DateOpen, '' AS DateClose, '' AS Executor WHERE 0"},
                     {"EL_Passp_Servise", "dspDop", "SELECT 0 AS Id, '' AS Date, 0 AS Vid, '' AS Executor WHERE 0"}};
        for (const auto &l : lists)
            e.Methods().Replace(QLatin1String(l.method), [calls, guard, l](MethodContext &c) -> QVariant {
                QStringList args;
                for (int i = 0; i < c.ArgCount(); ++i)
                    args << QString::number(c.Int(i));
                {
                    // The calls may arrive on another thread than the test's, so each append is
                    // guarded; the test takes the same lock before it reads the list.
                    std::lock_guard<std::mutex> lock(*guard);
                    *calls << QStringLiteral("%1(%2)").arg(QLatin1String(l.method), args.join(u','));
                }
                c.Position(QLatin1String(l.provider), QLatin1String(l.row));
                return QVariant();
            });
    });
    // Each card is destroyed at the end of its line; opening it has already made the calls to be
    // compared.
    Open<TEl_Commutator_PasspForm>(11, 705);
    Open<TEl_TransfU_PasspForm>(10, 701);
    const QString s = QString::number(TpSchem);
    std::lock_guard<std::mutex> lock(*guard);
    // ReleZazhita takes the 1 before the scheme id, the other three take it after. Mixing them up
    // would ask for another scheme's journal without any error, so the full argument lists are
    // compared, and with them the order in which each card loads its journals.
    EXPECT_EQ(*calls, (QStringList{"ReleZazhita(0,11,1," + s + ",0)", "EL_Passp_Damages(0,11," + s + ",1,0)",
                                   "EL_Passp_Servise(0,10," + s + ",1,0)", "EL_Passp_Defects(0,10," + s + ",1,0)",
                                   "EL_Passp_Damages(0,10," + s + ",1,0)"}));
}
