// The metering node's card and its instrument dialog against the stand-in server: the grid's
// texts and stable sorting, the calculator the book lacks, the metered consumers, the access
// levels, a refused apply, the instrument dialog's new row, make lists, partial input and a
// refused apply, and the printout.
#include "CardKit.h"
#include "LocaleRerun.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/heat/EditSchetchikPribor.h"
#include "cards/heat/SchetchikDat.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Works on one node of the demo network, "УУ-1". The tests open its card with OpenNode or build
// the instrument dialog by hand, then compare what is shown with what SQL reads from the server's
// tables.
class MeteringCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        LogCalls({{"SchetchikPribors", 3}});
        // Throws away what was logged so far, so a test starts with an empty log.
        Log();
        fNode = ElemId("УУ-1");
    }
    void TearDown() override
    {
        // A card that was closed may already be gone; its QPointer is then null and the delete
        // does nothing.
        for (QPointer<TSchetDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    TSchetDatForm *OpenNode()
    {
        TSchemObject *e = Elem(obSchetchik, QStringLiteral("УУ-1"));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow.
        EXPECT_NE(e, nullptr);
        auto *card = new TSchetDatForm(nullptr);
        // Recorded before Init, so TearDown deletes the card even if Init throws.
        fOwn << card;
        card->Init(e);
        return card;
    }
    QVariant Device(int Id, const char *Field)
    {
        // Only the Id is bound; the field name has to be part of the text. For a row that does not
        // exist the result is an empty QVariant, which the deletion test relies on.
        return Scalar(QStringLiteral("SELECT %1 FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Field)), {Id});
    }
    // The whole stored row of an instrument, as one text.
    QString DeviceRow(int Id)
    {
        // quote() writes NULL as the word NULL and puts strings in quotes. Without it one NULL
        // column would make the whole concatenation NULL, and neighbouring values could not tell
        // an empty string from nothing.
        return Scalar(QStringLiteral("SELECT quote(Tip)||quote(IsPod)||quote(Diam)||quote(Sopr)||quote(DataVvoda)||quote(DataPoverki)||"
                                     "quote(IdMarka)||quote(Otvet)||quote(Dlina)||quote(Invent)||quote(DopInfo) "
                                     "FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?"),
                      {Id})
            .toString();
    }
    // Changes the level of one access key and reloads the rules. Call it before OpenNode, so that
    // the card is opened under the new level.
    void SetMeterKey(const char *Key, int Level)
    {
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
        LoadAccRules();
    }
    int fNode = 0;

private:
    QList<QPointer<TSchetDatForm>> fOwn;
};

struct TMeterRow
{
    int id, tip;
    bool pod;
    double diam;
    const char *marka;
};

TEST_F(MeteringCard, TheGridShowsItsCellsAndSortsEachColumnStably)
{
    // The demo's own instruments are removed from the node, so the grid holds just the six rows
    // below.
    srv.Exec(QStringLiteral("DELETE FROM SchetchikPribors WHERE IdObject = 1 AND IdSchet = ?"), {fNode});
    srv.Exec(QStringLiteral("INSERT INTO spr_DatchikRashod (Id, Marka) VALUES (9001, 'ПР-2'), (9004, 'пр-1')"));
    srv.Exec(QStringLiteral("INSERT INTO spr_DatchikPresure (Id, Marka) VALUES (9002, 'ПД-1')"));
    srv.Exec(QStringLiteral("INSERT INTO spr_DatchikTemp (Id, Marka) VALUES (9003, 'ПТ-1')"));
    // Each column has equal values, to show whether ties keep their order: 901 and 904 share the
    // diameter 50, 901 and 903 the make "ПД-1". The diameters 0 and -5 are there for the empty
    // cell.
    const TMeterRow rows[] = {{901, 1, true, 50, "ПД-1"},  {902, 0, false, 0, "ПР-2"}, {903, 1, false, -5, "ПД-1"},
                              {904, 2, true, 50, "ПТ-1"},  {905, 0, true, 100, "пр-1"}, {906, 0, false, 25.5, "ПР-2"}};
    const QMap<QString, int> makes{{QStringLiteral("ПР-2"), 9001}, {QStringLiteral("пр-1"), 9004}, {QStringLiteral("ПД-1"), 9002}, {QStringLiteral("ПТ-1"), 9003}};
    for (const TMeterRow &r : rows)
        srv.Exec(QStringLiteral("INSERT INTO SchetchikPribors (IdObject, Id, IdSchet, Tip, IsPod, Diam, IdMarka) VALUES (1, ?, ?, ?, ?, ?, ?)"),
                 {r.id, fNode, r.tip, r.pod ? 1 : 0, r.diam, makes[QString::fromUtf8(r.marka)]});
    TSchetDatForm *card = OpenNode();
    TTreeGrid *grid = card->PriborsVST;
    ASSERT_EQ(grid->TopCount(), 6);
    const char *kinds[] = {"расход", "давление", "температура"};
    auto texts = [&](const TMeterRow &r) {
        // The diameter is shown only above zero: 25.5 comes out in the locale's form, while 0 and
        // -5 both give an empty cell.
        return QStringList{QString::fromUtf8(r.marka), QString::fromUtf8(kinds[r.tip]), r.pod ? QStringLiteral("подающая") : QStringLiteral("обратная"),
                           r.diam > 0 ? QLocale().toString(r.diam) : QString()};
    };
    auto shown = [&] {
        QVector<QStringList> out;
        for (int i = 0; i < grid->TopCount(); ++i) {
            QStringList row;
            for (int c = 0; c < 4; ++c)
                row << grid->Text(grid->TopNode(i), c);
            out << row;
        }
        return out;
    };
    // Starts in the order of insertion, which is also the order of Ids, and is then sorted in step
    // with the grid.
    QVector<TMeterRow> expected(std::begin(rows), std::end(rows));
    auto expectedTexts = [&] {
        QVector<QStringList> out;
        for (const TMeterRow &r : expected)
            out << texts(r);
        return out;
    };
    EXPECT_EQ(shown(), expectedTexts()) << "the server's order";
    EXPECT_EQ(grid->OnGetHint(grid->TopNode(0), 1), QStringLiteral("давление"));
    // Each column twice (ascending, then descending), equal values keeping their order.
    auto key = [](const TMeterRow &a, const TMeterRow &b, int c) {
        // Compares the values behind the cells. Makes are compared with regard to case, so "ПР-2"
        // comes before "пр-1"; ignoring case would turn the two round.
        switch (c) {
        case 0: return QString::fromUtf8(a.marka).compare(QString::fromUtf8(b.marka), Qt::CaseSensitive);
        case 1: return a.tip - b.tip;
        case 2: return int(a.pod) - int(b.pod);
        // Diameters are compared as numbers: -5, 0, 25.5, 50, 50, 100. Compared as cell texts, 100
        // would come before 25.5 and the two empty cells would be equal.
        default: return a.diam < b.diam ? -1 : a.diam > b.diam ? 1 : 0;
        }
    };
    for (int c = 0; c < 4; ++c)
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(c * 10 + int(order));
            // The grid is not reset between passes, and neither is expected: each sort starts from
            // the order the last one left, so ties carry that order on.
            grid->SortTree(c, order);
            std::stable_sort(expected.begin(), expected.end(), [&](const TMeterRow &a, const TMeterRow &b) {
                // Descending turns the comparison round and not the finished list. After the
                // second pass the Ids run 905, 904, 902, 906, 901, 903; reversing the ascending
                // list would put 906 before 902.
                return order == Qt::AscendingOrder ? key(a, b, c) < 0 : key(a, b, c) > 0;
            });
            EXPECT_EQ(shown(), expectedTexts());
        }
}

TEST_F(MeteringCard, ACalculatorTheBookLacksShowsNoneAndAnUntouchedSaveKeepsIt)
{
    srv.Exec(QStringLiteral("UPDATE SchetchikInfo SET CalcPribor = 9999 WHERE IdObject = 1 AND Id = ?"), {fNode});
    TSchetDatForm *card = OpenNode();
    // The stored 9999 has no entry in the list, so the box shows none. The save that follows must
    // not take this for a choice and overwrite the number.
    EXPECT_EQ(card->CalcsPriborCB->currentText(), QStringLiteral("Не указано"));
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcPribor FROM SchetchikInfo WHERE IdObject = 1 AND Id = ?"), {fNode}).toInt(), 9999);
    // Chosen "Не указано" by the user: stored as none.
    card->CalcsPriborCB->setCurrentIndex(1);
    // Another entry is stored first. The card already showed "Не указано", so choosing it straight
    // away would change nothing in the box and could not be told from an untouched card.
    ASSERT_TRUE(card->SaveData());
    card->CalcsPriborCB->setCurrentIndex(0);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcPribor FROM SchetchikInfo WHERE IdObject = 1 AND Id = ?"), {fNode}).toInt(), 0);
}

TEST_F(MeteringCard, TheDemoCalculatorIsShownAndARefusedApplyKeepsTheCardsInput)
{
    TSchetDatForm *card = OpenNode();
    const QString calc = Scalar(QStringLiteral("SELECT Marka FROM spr_DatchikCalcs WHERE Id = (SELECT CalcPribor FROM SchetchikInfo WHERE IdObject = 1 AND Id = ?)"), {fNode}).toString();
    // An empty make would mean that the demo node has no calculator from the book, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(calc.isEmpty());
    EXPECT_EQ(card->CalcsPriborCB->currentText(), calc);
    EXPECT_EQ(card->DBMemo2->toPlainText(), QStringLiteral("Узел учета ЦТП"));
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Узел учета"));
    card->DBMemo2->setPlainText(QStringLiteral("Новый текст"));
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_meter BEFORE UPDATE ON SchetchikInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы с записью данных по счетчику (Доп. Инфо)")});
    EXPECT_EQ(card->DBMemo2->toPlainText(), QStringLiteral("Новый текст"));
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_meter"));
    talk.Clear();
    // The same card saves without any retyping: the refused change is still pending and goes
    // through once the trigger is gone.
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM SchetchikInfo WHERE IdObject = 1 AND Id = ?"), {fNode}).toString(), QStringLiteral("Новый текст"));
}

TEST_F(MeteringCard, ConsumersAreLinkedInArrayOrderAndRefusalsAreCounted)
{
    TSchetDatForm *card = OpenNode();
    const int listed = card->PotrsLB->count();
    ASSERT_EQ(listed, 2) << "the demo's two metered consumers";
    // Nothing selected: nothing asked.
    Log();
    card->AddPotrsBtnClick();
    EXPECT_FALSE(Log().contains(QStringLiteral("SchetchikPribors 12")));
    EXPECT_TRUE(talk.Boxes.isEmpty());
    // A linked consumer (refused) and two that are not, selected in reverse order.
    TSchemObjectsArr *potrs = Man().Objects(obPotr);
    // The search below needs at least one linked consumer and two free ones.
    ASSERT_GE(potrs->Count(), 4);
    QVector<TSchemObject *> fresh;
    TSchemObject *linked = nullptr;
    for (int i = 0; i < potrs->Count(); ++i) {
        TSchemObject *p = potrs->Elements(i);
        // Whether a consumer is linked is read from the server's table, not from the card's list,
        // so the test has its own source.
        const bool isLinked = Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ? AND IdPotr = ?"),
                                     {fNode, p->Id()}).toInt() > 0;
        // Takes the first linked consumer and the first two free ones, so fresh[0] stands before
        // fresh[1] in the array.
        if (isLinked && !linked)
            linked = p;
        else if (!isLinked && fresh.size() < 2)
            fresh << p;
    }
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(fresh.size(), 2);
    // Selected back to front with the linked one in the middle. The list must still get fresh[0]
    // and then fresh[1], which shows that the array sets the order and not the selection.
    for (TSchemObject *p : {fresh[1], linked, fresh[0]})
        p->Select(false);
    card->AddPotrsBtnClick();
    // One call for each selected consumer, the refused one included: three calls give two new
    // entries and one counted refusal.
    EXPECT_EQ(Log(), QStringList(3, QStringLiteral("SchetchikPribors 12")));
    ASSERT_EQ(card->PotrsLB->count(), listed + 2);
    EXPECT_EQ(card->PotrsLB->item(listed)->text(), fresh[0]->Caption());
    EXPECT_EQ(card->PotrsLB->item(listed + 1)->text(), fresh[1]->Caption());
    // The item carries the consumer's Id beside its caption.
    EXPECT_EQ(card->PotrsLB->item(listed)->data(Qt::UserRole).toInt(), fresh[0]->Id());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не добавлено элементов: 1")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ?"), {fNode}).toInt(), listed + 2);
    // Unlinked after the user's yes; a no keeps it.
    card->PotrsLB->setCurrentRow(listed + 1);
    // The answer given to the next question. The same question is asked twice, first with a no and
    // then with a yes.
    talk.Answers = {false};
    card->DelPotrBtnClick();
    EXPECT_EQ(card->PotrsLB->count(), listed + 2);
    talk.Answers = {true};
    card->DelPotrBtnClick();
    EXPECT_EQ(talk.Questions, (QStringList{QStringLiteral("Удалить выбранную запись?"), QStringLiteral("Удалить выбранную запись?")}));
    EXPECT_EQ(card->PotrsLB->count(), listed + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ? AND IdPotr = ?"), {fNode, fresh[1]->Id()}).toInt(), 0);
    // The selection was made on the network's objects and not in the card, so it is taken off
    // here.
    for (TSchemObject *p : {fresh[1], linked, fresh[0]})
        p->Unselect(false);
}

TEST_F(MeteringCard, TheTechnicalKeysLevelsHideTheButtonsAndTheConsumersPage)
{
    // What each level must give: 0 hides the page and the buttons, 1 shows the page without the
    // buttons, 2 shows both. At level 1 the edit is read-only, but the combo box is off.
    struct Case
    {
        int level;
        bool potrsPage, buttons;
        TAccState geo, calc;
    } cases[] = {{0, false, false, TAccState::Off, TAccState::Off},
                 {1, true, false, TAccState::ReadOnly, TAccState::Off},
                 {2, true, true, TAccState::On, TAccState::On}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        SetMeterKey("Dat_Schetchik_Tehn", c.level);
        TSchetDatForm *card = OpenNode();
        EXPECT_EQ(card->PageControl->isTabVisible(card->PageControl->indexOf(card->PotrsTS)), c.potrsPage);
        // isHidden tells whether the panel itself was hidden. isVisible would also be false for a
        // panel whose card is not on the screen.
        EXPECT_EQ(!card->PriborsBtnsPanel->isHidden(), c.buttons);
        EXPECT_EQ(!card->PotrsBtnsPanel->isHidden(), c.buttons);
        EXPECT_EQ(AccStateOf(card->GeoEdit), c.geo);
        EXPECT_EQ(AccStateOf(card->CalcsPriborCB), c.calc);
        card->close();
        // Deferred deletions wait for the event loop, which does not run here. Sending them now
        // lets a card that deletes itself on closing go before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MeteringCard, ADeletedInstrumentStaysDeletedAfterCancel)
{
    TSchetDatForm *card = OpenNode();
    const int before = card->PriborsVST->TopCount();
    ASSERT_GT(before, 0);
    TTreeNode *first = card->PriborsVST->TopNode(0);
    // Read while the node is still there, for the check after the deletion.
    const int id = first->Id;
    // Nothing focused: nothing asked.
    card->DelPriborBtnClick();
    EXPECT_TRUE(talk.Questions.isEmpty());
    card->PriborsVST->SetFocusedNode(first);
    talk.Answers = {true};
    card->DelPriborBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удалить выбранную запись?")});
    EXPECT_EQ(card->PriborsVST->TopCount(), before - 1);
    card->CancelBtnClick();
    // The row is gone from the table although the card was cancelled: the deletion does not wait
    // for the card's save.
    EXPECT_EQ(Device(id, "Id"), QVariant());
}

TEST_F(MeteringCard, ANewInstrumentSavedWithoutInputStoresTheDefaults)
{
    // The highest Id before the save. The new row is then found as the new highest one.
    const int before = Scalar(QStringLiteral("SELECT MAX(Id) FROM SchetchikPribors WHERE IdObject = 1")).toInt();
    // No Id is given, only the node and the object, and LoadPribor then prepares a new instrument.
    TEditPriborForm d(nullptr);
    d.IdParent = fNode;
    d.IdObject = 1;
    d.LoadPribor();
    EXPECT_TRUE(d.TypeCB->isEnabled());
    EXPECT_EQ(d.MarkaCB->currentText(), QStringLiteral("Не указано"));
    EXPECT_EQ(d.OtvetCBox->currentText(), QStringLiteral("Не указано"));
    ASSERT_TRUE(d.SavePribor()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const int id = Scalar(QStringLiteral("SELECT MAX(Id) FROM SchetchikPribors WHERE IdObject = 1")).toInt();
    ASSERT_GT(id, before);
    EXPECT_EQ(Device(id, "IdSchet").toInt(), fNode);
    // Read in the order of DeviceRow: Tip 0, IsPod 1, Diam 0.0, Sopr 0.0, both dates NULL, IdMarka
    // 0, Otvet 0, Dlina 0.0, then Invent and DopInfo as two empty strings, each written ''.
    EXPECT_EQ(DeviceRow(id), QStringLiteral("010.00.0NULLNULL000.0''''")) << DeviceRow(id).toStdString();
}

TEST_F(MeteringCard, TheMakeListFollowsTheKindAndAStoredKindIsFixed)
{
    TEditPriborForm d(nullptr);
    d.IdParent = fNode;
    d.IdObject = 1;
    d.LoadPribor();
    const struct
    {
        // Kind 0 comes last because a new instrument already starts with it; in this order each
        // pass changes the kind.
        int kind;
        const char *book;
    } kinds[] = {{1, "spr_DatchikPresure"}, {2, "spr_DatchikTemp"}, {0, "spr_DatchikRashod"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        d.TypeCB->setCurrentIndex(k.kind);
        d.TypeCBChange();
        QStringList items;
        for (int i = 0; i < d.MarkaCB->count(); ++i)
            items << d.MarkaCB->itemText(i);
        QStringList expected{QStringLiteral("Не указано")};
        const int n = Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(k.book))).toInt();
        // Scalar gives one value, so the book is read row by row with a growing offset. Sorting by
        // Marka and then Id keeps equal makes in a fixed order from query to query.
        for (int i = 0; i < n; ++i)
            expected << Scalar(QStringLiteral("SELECT Marka FROM %1 ORDER BY Marka, Id LIMIT 1 OFFSET ?").arg(QString::fromLatin1(k.book)), {i}).toString();
        EXPECT_EQ(items, expected);
        // A new kind also puts the choice back to "Не указано", since a make from one book means
        // nothing in another.
        EXPECT_EQ(d.MarkaCB->currentIndex(), 0);
    }
    // A stored pressure transducer: its kind fixed, its make chosen.
    const int stored = Scalar(QStringLiteral("SELECT Id FROM SchetchikPribors WHERE IdObject = 1 AND IdSchet = ? AND Tip = 1"), {fNode}).toInt();
    ASSERT_GT(stored, 0);
    TEditPriborForm e(nullptr);
    // With an Id set, LoadPribor loads the stored instrument instead of starting a new one.
    e.Id = stored;
    e.IdParent = fNode;
    e.IdObject = 1;
    e.LoadPribor();
    EXPECT_FALSE(e.TypeCB->isEnabled());
    EXPECT_EQ(e.TypeCB->currentIndex(), 1);
    // The entry's data holds the make's Id, so the choice is checked by Id and not by a name that
    // might occur twice.
    EXPECT_EQ(e.MarkaCB->currentData().toInt(), Device(stored, "IdMarka").toInt());
    EXPECT_EQ(e.DlinaEdit->text(), QLocale().toString(0.5));
}

TEST_F(MeteringCard, PartialInputIsToldAndARefusedApplyLeavesTheRow)
{
    const int stored = Scalar(QStringLiteral("SELECT Id FROM SchetchikPribors WHERE IdObject = 1 AND IdSchet = ? AND Tip = 0"), {fNode}).toInt();
    ASSERT_GT(stored, 0);
    const QString before = DeviceRow(stored);
    TEditPriborForm d(nullptr);
    d.Id = stored;
    d.IdParent = fNode;
    d.IdObject = 1;
    d.LoadPribor();
    // A valid change that stays in the dialog through all the refusals below. It must neither be
    // lost nor reach the table before the last save.
    d.InventEdit->setText(QStringLiteral("ИНВ-7"));
    const struct
    {
        // An unfinished date, a day that does not exist and a text that is no number.
        QLineEdit *edit;
        QString text;
        const char *label;
    } bad[] = {{d.SetupDateEdit, QStringLiteral("12.0"), "Дата установки"},
               {d.PoverkaDateEdit, QStringLiteral("31.02.2020"), "Дата поверки"},
               {d.DiamEdit, QStringLiteral("1,2,3"), "Диаметр, мм"}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b.label);
        const QString was = b.edit->text();
        b.edit->setText(b.text);
        // Read back from the edit, which may have altered the text as it was set; the later check
        // compares with what it really held.
        const QString typed = b.edit->text();
        talk.Clear();
        EXPECT_FALSE(d.SavePribor());
        d.OkBtnClick();
        // Two equal boxes, one from SavePribor and one from the button. Bad input is told by the
        // field's own text alone, without the general "Ошибка сохранения".
        EXPECT_EQ(talk.Boxes, QStringList(2, QStringLiteral("Некорректное значение поля \"%1\"!").arg(QString::fromUtf8(b.label))));
        EXPECT_EQ(b.edit->text(), typed) << "the input kept";
        EXPECT_EQ(d.InventEdit->text(), QStringLiteral("ИНВ-7"));
        EXPECT_EQ(DeviceRow(stored), before) << "nothing written";
        // Put back, so the next case has only its own bad field.
        b.edit->setText(was);
    }
    // A refused apply: told, the dialog open; "Отмена" leaves the row as it was.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_pribor BEFORE UPDATE ON SchetchikPribors BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    talk.Clear();
    d.OkBtnClick();
    EXPECT_TRUE(talk.Boxes.contains(QStringLiteral("Ошибка сохранения")));
    // The result is still 0, so the refused save did not finish the dialog; after "Отмена" it is
    // 7.
    EXPECT_EQ(d.result(), 0);
    d.CancelBtnClick();
    EXPECT_EQ(d.result(), 7);
    EXPECT_EQ(DeviceRow(stored), before);
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_pribor"));
    // Stored at last: only the number and the resistance change.
    ASSERT_TRUE(d.SavePribor());
    EXPECT_EQ(Device(stored, "Invent").toString(), QStringLiteral("ИНВ-7"));
    EXPECT_EQ(Device(stored, "IdMarka"), Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_DatchikRashod")));
}

TEST_F(MeteringCard, ThePrintoutReachesAPdf)
{
    QTemporaryDir dir;
    // The file dialog is a replaceable global; the old one is kept to be put back after the
    // export.
    const TExportFileDialog saved = ExportFileDialog;
    TSchetDatForm *card = OpenNode();
    // Set in the card and not saved: the printout is expected to show this number all the same.
    card->GeoEdit->setText(QLocale().toString(123.5));
    const QString pdf = dir.filePath(QStringLiteral("meter.pdf"));
    // Answers with a fixed path, so the export runs without a user.
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    std::unique_ptr<TReportShablon> rs = card->Report();
    ASSERT_TRUE(rs->FillDataSources());
    rs->BuildPages();
    rs->ExportToPDF();
    // Put back before the next assertion can leave the test, because the replacement refers to the
    // local pdf.
    ExportFileDialog = saved;
    ASSERT_TRUE(QFile::exists(pdf));
    // Without pdftotext the result is empty and only the existence of the file is checked. The "-"
    // sends the text to standard output.
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})) {
        for (const QString &s : {QStringLiteral("Паспортные данные счетчика"), QStringLiteral("УУ-1"), QStringLiteral("Распечатано:"),
                                 QStringLiteral("Узел учета ЦТП"), QLocale().toString(123.5)})
            EXPECT_TRUE(text->Out.contains(s)) << s.toStdString() << "\n" << text->Out.toStdString();
    }
}

} // namespace

// The same tests under the C locale (a point for the decimal separator).
TEST(MeteringCardLocale, SameTestsUnderTheCLocale)
{
    // The colon separates two patterns. The dot in "MeteringCard.*" keeps the suite
    // MeteringCardLocale out, so the rerun does not start itself again.
    RerunTestsUnderLocale(QStringLiteral("MeteringCard.*:MeterResistance.*"), QStringLiteral("C"), 300);
}
