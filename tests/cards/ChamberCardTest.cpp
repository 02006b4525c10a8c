// The chamber card against the stand-in server: the valves list (records merged with the pipe
// ends without one, texts and colours, sorting, the buttons per row kind), the save stopping at
// each refusal, the internal-scheme switch with the valve icon and its access, a stored type no
// type matches, the printout.
#include "CardKit.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/heat/HeatCardsInstall.h"
#include "cards/heat/TKZadDat.h"
#include "cards/heat/TkDat.h"
#include "cards/common/ValveSideFrame.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/Globals.h"
#include <QSlider>
#include "model/SchemObjects.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Keeps the fixture and the queries shared by the chamber tests. They work on the one chamber
// "ТК-1": Elem finds it in the loaded schematic for the card, and Tk1 finds it in the database for
// the checks.
class ChamberCard : public CardFixture
{
protected:
    // The base goes first: it loads the schematic and the rules, and LogCalls needs the server's
    // methods to be there to wrap them. The numbers are the indexes of the mode argument, so a
    // call of TKarm with 6 at index 3 is logged as "TKarm 6".
    void SetUp() override
    {
        CardFixture::SetUp();
        LogCalls({{"TKarm", 3}, {"ElemsSchems", 5}});
        Tk1 = ElemId("ТК-1");
    }
    // The cards go before the base takes down the element classes and the server under them. A
    // card the test has deleted itself has left a null QPointer, and deleting null does nothing.
    void TearDown() override
    {
        for (QPointer<TTkDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    TTkDatForm *Open()
    {
        auto *card = new TTkDatForm(nullptr);
        fOwn << card;
        card->Init(Elem(obTKam, QStringLiteral("ТК-1")));
        return card;
    }
    // Makes the server's next UPDATE of the chamber's row in Table fail, through a trigger that
    // aborts it. Reads, inserts and rows with another Id pass. The trigger stays until Allow drops
    // it, and until then the test's own updates of that row fail too.
    void Refuse(const QString &Table)
    {
        srv.Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 WHEN NEW.Id = %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                     .arg(Table)
                     .arg(Tk1));
    }
    void Allow(const QString &Table) { srv.Exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1").arg(Table)); }
    int InCalc() { return Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {Tk1}).toInt(); }
    // The column name is put into the text because SQL binds values only, not names; Field must
    // therefore be a column of TkInfo.
    QVariant TkInfo(const char *Field)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM TkInfo WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {Tk1});
    }
    int Tk1 = 0;

private:
    QList<QPointer<TTkDatForm>> fOwn;
};

// Needs no fixture: the text and the colour are worked out by static functions from the row alone.
// Columns 1 to 3 are the diameter, the opening and the work mark of the supply side, columns 4 to
// 6 the same for the return side.
TEST(ChamberValveRows, TextsAndColoursOfRecordsAndPipeEnds)
{
    // The default locale belongs to the whole process and decides the decimal sign of the texts,
    // so it is set here and put back at the end for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TArmatNode half;
    half.Id = 5;
    half.Napr = QStringLiteral("ТК-1 | ТК-2");
    half.Pod = half.Obr = true;
    half.DiamP = 200;
    half.DiamO = 150;
    half.StepP = 0.5;
    half.StepO = 1;
    half.IsWorkP = true;
    // A copy of half with both openings changed: 0 reads "закр", and 0.333 reads "33,3", a
    // percentage with one decimal. A full 1 reads "откр", as half shows in column 5.
    TArmatNode shut = half;
    shut.StepP = 0;
    shut.StepO = 0.333;
    shut.Obr = true;
    shut.IsWorkO = true;
    // Without a return side its diameter and opening are blank, though the values 150 and 0.2 are
    // still in the row. The colour does not look at the side: column 5 is still 255 for the 0.2.
    TArmatNode noReturn = half;
    noReturn.Obr = false;
    noReturn.StepO = 0.2;
    TArmatNode end;   // a pipe end without a record
    end.IdUch = 7;
    end.Napr = QStringLiteral("ТК-1 | У-1");
    const struct
    {
        const TArmatNode *row;
        int column;
        const char *text;
        int colour;
    } cases[] = {
        {&half, 0, "ТК-1 | ТК-2", 0},   {&half, 1, "200", 0},         {&half, 2, "50", 255},      {&half, 3, "+", 0},
        {&half, 4, "150", 0},           {&half, 5, "откр", 0},        {&half, 6, "", 0},          {&shut, 2, "закр", 255},
        {&shut, 5, "33,3", 255},        {&shut, 6, "+", 0},           {&noReturn, 4, "", 0},      {&noReturn, 5, "", 255},
        {&end, 0, "ТК-1 | У-1", 8421504}, {&end, 1, "", 8421504},     {&end, 2, "", 8421504},     {&end, 5, "", 8421504},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 column %2").arg(c.row->Napr).arg(c.column).toStdString());
        EXPECT_EQ(TTkDatForm::ArmatText(*c.row, c.column), QString::fromUtf8(c.text));
        EXPECT_EQ(TTkDatForm::ArmatColor(*c.row, c.column), c.colour);
    }
    // The same 0.333 under the C locale gets a point, which shows that the sign comes from the
    // locale and is not fixed in the text.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TTkDatForm::ArmatText(shut, 5), QStringLiteral("33.3"));
    QLocale::setDefault(before);
}

TEST_F(ChamberCard, TheValvesListMergesRecordsWithPipeEndsSortsAndEnablesByRowKind)
{
    // One record gone, another half open.
    const int gone = Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {Tk1}).toInt();
    // Takes the record from one pipe end, so that the list has an end to show without one.
    srv.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {gone});
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = 0.5, DiamP = 300 WHERE IdObject = 1 AND IdTK = ?"), {Tk1});
    const int records = Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {Tk1}).toInt();
    TTkDatForm *card = Open();
    TTreeGrid *grid = card->ArmatVST;
    // The end that lost its record still has a row. With two records left, for example, the list
    // has three rows.
    ASSERT_EQ(grid->TopCount(), records + 1);
    int greyRows = 0;
    for (TTreeNode *n : grid->Nodes()) {
        const TArmatNode &r = *n->DataAs<TArmatNode>();
        if (r.Id == 0) {
            ++greyRows;
            EXPECT_EQ(grid->Text(n, 2), QString());
            EXPECT_EQ(TTkDatForm::ArmatColor(r, 0), 8421504);
        } else {
            EXPECT_EQ(grid->Text(n, 2), QStringLiteral("50"));
            EXPECT_EQ(grid->Text(n, 1), QStringLiteral("300"));
        }
        EXPECT_TRUE(r.Napr.contains(QStringLiteral(" | "))) << r.Napr.toStdString();
        EXPECT_TRUE(r.Napr.contains(QStringLiteral("ТК-1"))) << r.Napr.toStdString();
    }
    EXPECT_EQ(greyRows, 1);
    // Each column twice: descending first, then ascending.
    for (int column = 0; column < 7; ++column) {
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            SCOPED_TRACE(column);
            // The header's signal is emitted directly, as a click would do, so the card need not
            // be shown. The first click on a new column sorts descending, the second turns the
            // order round.
            emit grid->header()->sectionClicked(column);
            EXPECT_EQ(grid->SortDirection(), order);
            for (int i = 1; i < grid->TopCount(); ++i) {
                // The values are compared, not the shown texts, since words such as "откр" have no
                // numeric order. Equal neighbours are allowed: the update above gave all the
                // records the same supply opening and diameter.
                const QVariant a = grid->TopNode(i - 1)->Value(column), b = grid->TopNode(i)->Value(column);
                const bool ordered = column == 0 ? (order == Qt::AscendingOrder ? a.toString() <= b.toString() : a.toString() >= b.toString())
                                                 : (order == Qt::AscendingOrder ? a.toDouble() <= b.toDouble() : a.toDouble() >= b.toDouble());
                EXPECT_TRUE(ordered) << i;
            }
        }
    }
    // The buttons by row kind.
    for (TTreeNode *n : grid->Nodes()) {
        // The buttons follow the focused row, so each row is focused in turn: a row without a
        // record can only get a new one, a row with a record can only be edited or deleted.
        grid->SetFocusedNode(n);
        const bool record = n->DataAs<TArmatNode>()->Id > 0;
        EXPECT_EQ(card->NewBtn->isEnabled(), !record);
        EXPECT_EQ(card->EditBtn->isEnabled(), record);
        EXPECT_EQ(card->DelBtn->isEnabled(), record);
    }
    // A deletion refused by the user keeps the record; confirmed, it goes and its end turns grey.
    TTreeNode *first = nullptr;
    for (TTreeNode *n : grid->Nodes())
        if (!first && n->DataAs<TArmatNode>()->Id > 0)
            first = n;
    ASSERT_NE(first, nullptr);
    const int id = first->DataAs<TArmatNode>()->Id;
    grid->SetFocusedNode(first);
    // The answer waits here for the question that DelBtnClick asks; false means the user says no.
    talk.Answers = {false};
    card->DelBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Продолжить удаление запорной арматуры?")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    EXPECT_FALSE(card->NeedUpdateZads);
    talk.Answers = {true};
    card->DelBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // The count does not change, because the row of the deleted record is replaced by one for its
    // bare pipe end: two records and one grey row become one record and two grey rows.
    EXPECT_EQ(grid->TopCount(), records + 1);
    EXPECT_TRUE(card->NeedUpdateZads);
}

// The save writes in a fixed order: the name in Schem, the data in TkInfo, then the calculation
// switch. Each pass refuses one of the first two steps and checks that the earlier step is stored
// and the later ones are not.
TEST_F(ChamberCard, ASaveStopsAtEachRefusalAndTheIconFollowsTheStoredSwitch)
{
    TSchemObject *tk = Elem(obTKam, QStringLiteral("ТК-1"));
    ASSERT_EQ(InCalc(), 1);
    // nameStored tells how far the save got: a refusal at TkInfo comes after the name was written,
    // so the new name stays in the database.
    const struct
    {
        const char *table;
        const char *text;
        bool nameStored;
    } refusals[] = {{"Schem", "Внимание! Не удалось изменить наименование ТК!", false},
                    {"TkInfo", "Внимание! Не удалось произвести запись данных ТК!", true}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.table);
        TTkDatForm *card = Open();
        ASSERT_TRUE(card->SchemInRaschet->Box->isChecked());
        // The typed name carries the table's name, such as "ТК-1TkInfo", so it differs from the
        // stored one and in each pass.
        card->NameEdit->setText(QStringLiteral("ТК-1") + QString::fromLatin1(r.table));
        card->DBEdit2->setText(QStringLiteral("4"));
        card->SchemInRaschet->Box->setChecked(false);
        // Set only after the card has loaded and been filled in, so that just the save meets the
        // refusal.
        Refuse(QString::fromLatin1(r.table));
        talk.Clear();
        // Empties the log, so that the check below sees only the calls of this save.
        Log();
        EXPECT_FALSE(card->SaveData());
        // Must come before the stored name is put back below: with the trigger on Schem still
        // there, that update would be refused as well.
        Allow(QString::fromLatin1(r.table));
        // Exactly one message: a save that went on after the refusal could add a second one.
        EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(r.text)});
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {Tk1}).toString() == card->NameEdit->text(), r.nameStored);
        EXPECT_NE(TkInfo("Dlina").toDouble(), 4.0);
        EXPECT_EQ(InCalc(), 1) << "the switch is not written after a refusal";
        EXPECT_FALSE(Log().contains(QStringLiteral("ElemsSchems 20")));
        EXPECT_GT(tk->PicsCount(), 0);
        // After the TkInfo pass the changed name is in the database; the old one is put back for
        // the openings that follow.
        srv.Exec(QStringLiteral("UPDATE Schem SET Cod = 'ТК-1' WHERE IdObject = 1 AND Id = ?"), {Tk1});
        delete card;
    }
    // Let through: the rows, then the switch; the icon goes; no valve was touched, no reload.
    TTkDatForm *card = Open();
    card->DBEdit2->setText(QStringLiteral("4"));
    card->SchemInRaschet->Box->setChecked(false);
    const int pics = tk->PicsCount();
    Log();
    talk.Clear();
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TkInfo("Dlina").toDouble(), 4.0);
    EXPECT_EQ(InCalc(), 0);
    // Exactly one picture goes, the valve icon; the element's other pictures stay.
    EXPECT_EQ(tk->PicsCount(), pics - 1);
    QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("ElemsSchems 20")));
    EXPECT_FALSE(log.contains(QStringLiteral("TKarm 6")));
    // On again after a valve action: the icon back and the pipes' valves reloaded.
    card->SchemInRaschet->Box->setChecked(true);
    card->NeedUpdateZads = true;
    ASSERT_TRUE(card->SaveData());
    // The box is back where it was when the card was loaded, and still the switch is written. The
    // card must therefore compare with the last saved state, not with the loaded one.
    EXPECT_EQ(InCalc(), 1);
    EXPECT_EQ(tk->PicsCount(), pics);
    log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("TKarm 6")));
    // Unchanged: the switch is not written again.
    ASSERT_TRUE(card->SaveData());
    EXPECT_FALSE(Log().contains(QStringLiteral("ElemsSchems 20")));
}

TEST_F(ChamberCard, ReadOnlySchemeRightsHideTheSwitchAndWriteNothingForIt)
{
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE ObjName = 'Dat_TK_Schem'"));
    // The base has already loaded the rules, so the changed row takes effect only when they are
    // read again, and before the card is opened.
    LoadAccRules();
    TTkDatForm *card = Open();
    // The card is never shown, so isVisible would be false for every control; isHidden is true
    // only for one that was hidden on purpose.
    EXPECT_TRUE(card->SchemInRaschet->Box->isHidden());
    EXPECT_FALSE(card->ArmatPanel->isHidden());
    // Code can still change a hidden box. The save must go by the access right and leave the
    // switch alone, whatever the box says.
    card->SchemInRaschet->Box->setChecked(false);
    card->DBEdit2->setText(QStringLiteral("5"));
    Log();
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TkInfo("Dlina").toDouble(), 5.0);
    EXPECT_EQ(InCalc(), 1);
    EXPECT_FALSE(Log().contains(QStringLiteral("ElemsSchems 20")));
}

TEST_F(ChamberCard, AStoredTypeNoTypeMatchesShowsNoneAndStaysStored)
{
    srv.Exec(QStringLiteral("UPDATE TkInfo SET IdType = 999, Prin = 0 WHERE IdObject = 1 AND Id = ?"), {Tk1});
    TTkDatForm *card = Open();
    EXPECT_EQ(card->TypeCBox->currentIndex(), -1);
    // A filled list proves that the index of -1 comes from the unknown type 999 and not from an
    // empty list.
    ASSERT_GT(card->TypeCBox->count(), 0);
    EXPECT_EQ(card->PrinCBox->currentText(), QStringLiteral("Не указано"));
    card->DBEdit3->setText(QStringLiteral("2"));
    ASSERT_TRUE(card->SaveData());
    // With no item chosen the box has no type to give, so a save that wrote it anyway would lose
    // the 999.
    EXPECT_EQ(TkInfo("IdType").toInt(), 999);
    EXPECT_EQ(TkInfo("Prin").toInt(), 0);
    // A type chosen is stored.
    card->TypeCBox->setCurrentIndex(0);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(TkInfo("IdType").toInt(), card->TypeCBox->itemData(0).toInt());
}

TEST_F(ChamberCard, ThePrintoutShowsTheFieldsAndTheValveRecords)
{
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = 0.5 WHERE IdObject = 1 AND IdTK = ?"), {Tk1});
    TTkDatForm *card = Open();
    // Typed but not saved by the test: the printout has to take the value from the card's field.
    card->DBEdit2->setText(QStringLiteral("7,5"));
    std::unique_ptr<TReportShablon> rs = card->Report();
    ASSERT_NE(rs, nullptr);
    QTemporaryDir dir;
    const std::optional<QString> text = PdfText(*rs, dir.filePath(QStringLiteral("tk.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные камеры")));
    EXPECT_TRUE(text->contains(QStringLiteral("7,5")));
    EXPECT_TRUE(text->contains(QStringLiteral("50")));
    // Looks for the part of the first row's name before the bar: "ТК-1 | У-1" gives "ТК-1".
    EXPECT_TRUE(text->contains(card->ArmatVST->Text(card->ArmatVST->TopNode(0), 0).section(QLatin1Char('|'), 0, 0).trimmed()));
}

} // namespace

namespace {

// Adds the card of a single valve record to the chamber fixture, and clears the two journal
// globals that its tests change.
class ChamberValveCard : public ChamberCard
{
protected:
    void TearDown() override
    {
        // The handler a test installs refers to that test's local lists, which are gone by now, so
        // it must not outlive the test.
        ArmSwitchEvent = nullptr;
        IsARMJournal = false;
        ChamberCard::TearDown();
    }
    // The card of record Id (a new one on Pipe when Id is 0), loaded.
    std::unique_ptr<TTKZadDatForm> Valve(int Id, int Pipe = 0)
    {
        // The keys are set before LoadData, which goes by them. With Id 0 it makes the record on
        // the server at once and puts its number into Id; for a pipe that does not end at the
        // chamber it throws.
        auto card = std::make_unique<TTKZadDatForm>(nullptr);
        card->Id = Id;
        card->IdPipe = Pipe;
        card->IdTK = Tk1;
        card->IdObject = 1;
        card->LoadData();
        return card;
    }
    QVariant Stored(int Id, const char *Field)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM Zadvizhki WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {Id});
    }
    int Record() { return Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {Tk1}).toInt(); }
};

// Typed percentages are stored as a degree from 0 to 1: "7" gives 0.07, "150" is cut to 1, and an
// empty text gives 0. A side marked as not installed stores 0 whatever was typed, here "80".
TEST_F(ChamberValveCard, TypedOpeningsAndInstalledSidesGiveTheStoredDegree)
{
    const int id = Record();
    const struct
    {
        const char *typed;
        bool installed;
        double stored;
    } cases[] = {{"150", true, 1.0}, {"50", true, 0.5}, {"", true, 0.0}, {"7", true, 0.07}, {"80", false, 0.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each pass starts from the same row, since the pass before has stored its own degree and
        // perhaps an uninstalled side.
        srv.Exec(QStringLiteral("UPDATE Zadvizhki SET Pod = 1, StepP = 0.333 WHERE IdObject = 1 AND Id = ?"), {id});
        auto card = Valve(id);
        // The field shows whole percent, so 0.333 reads 33.
        EXPECT_EQ(card->Pod.StepEdit->text(), QStringLiteral("33"));
        card->Pod.StepEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(card->Pod.StepTB->value(), TTKZadDatForm::PositionOf(QString::fromUtf8(c.typed)));
        card->Pod.Frame->SetupCheck->setChecked(c.installed);
        talk.Clear();
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_NEAR(Stored(id, "StepP").toDouble(), c.stored, 1e-12);
        EXPECT_DOUBLE_EQ(Stored(id, "StepO").toDouble(), 1.0) << "the return side untouched";
    }
    // An untouched 0.333 stays 0.333.
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET Pod = 1, StepP = 0.333 WHERE IdObject = 1 AND Id = ?"), {id});
    auto card = Valve(id);
    card->Pod.NameEdit->setText(QStringLiteral("З-7"));
    ASSERT_TRUE(card->SaveData());
    // The save must not take the degree back from the shown 33, which would turn 0.333 into 0.33
    // when only the name was changed.
    EXPECT_DOUBLE_EQ(Stored(id, "StepP").toDouble(), 0.333);
    EXPECT_EQ(Stored(id, "CapP").toString(), QStringLiteral("З-7"));
}

TEST_F(ChamberValveCard, TheJournalAsksOneEventPerChangedSideAndRefusesWithoutIt)
{
    const int id = Record();
    QList<TArmSwitchEvent> asked;
    QList<bool> answers;
    // Stands for the journal's dialog: it keeps each event and gives the next prepared answer, or
    // yes when none is left.
    auto recording = [&](const TArmSwitchEvent &E) {
        asked << E;
        return answers.isEmpty() ? true : answers.takeFirst();
    };
    // Off: both changed, no dialog.
    auto card = Valve(id);
    card->Pod.StepEdit->setText(QStringLiteral("40"));
    card->Obr.StepEdit->setText(QStringLiteral("60"));
    ArmSwitchEvent = recording;
    ASSERT_TRUE(card->SaveData());
    EXPECT_TRUE(asked.isEmpty());
    // On: one event per changed side, with its positions.
    IsARMJournal = true;
    // A new card reads the stored 0.4 and 0.6, so its old positions are 40 and 60. Only the return
    // side is then changed, which gives one event, from 60 to 20.
    card = Valve(id);
    card->Obr.StepEdit->setText(QStringLiteral("20"));
    ASSERT_TRUE(card->SaveData());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].IsPod, 0);
    EXPECT_EQ(asked[0].OldSost, 60);
    EXPECT_EQ(asked[0].NewSost, 20);
    EXPECT_EQ(asked[0].IdArm, id);
    EXPECT_FALSE(asked[0].InSchem);
    // Refused by the user: nothing stored.
    asked.clear();
    card->Pod.StepEdit->setText(QStringLiteral("10"));
    // The supply side would go from 40 to 10; the no must stop the save before anything is
    // written.
    answers = {false};
    EXPECT_FALSE(card->SaveData());
    EXPECT_DOUBLE_EQ(Stored(id, "StepP").toDouble(), 0.4);
    // Confirmed and then refused by the server: told, and asked again on the next save.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_valve BEFORE UPDATE ON Zadvizhki BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The prepared no has been used up, so the event is now confirmed and the failure comes from
    // the server alone.
    asked.clear();
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(asked.size(), 1);
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].endsWith(QStringLiteral("Событие переключения записано, данные задвижки не сохранены")));
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Ошибка записи данных объекта\n")));
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_valve"));
    asked.clear();
    // The supply side still counts as moving from 40 to 10, so it is asked again. The return side
    // is not: its 20 was saved earlier and is now its old position.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(asked.size(), 1) << "the old position was not advanced by the failed save";
    EXPECT_DOUBLE_EQ(Stored(id, "StepP").toDouble(), 0.1);
    // Without the journal's dialog a changed opening is refused, never stored without its event.
    ArmSwitchEvent = nullptr;
    card->Pod.StepEdit->setText(QStringLiteral("90"));
    talk.Clear();
    // IsARMJournal is still true here, so a changed position needs an event, and with no handler
    // nobody can confirm one.
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes.size(), 1);
    EXPECT_DOUBLE_EQ(Stored(id, "StepP").toDouble(), 0.1);
}

TEST_F(ChamberValveCard, ACancelledNewCardLeavesNoRecord)
{
    // The pipe is read first, because the next statement deletes the record that names it. With
    // that record gone the pipe end is free for a new one.
    const int pipe = Scalar(QStringLiteral("SELECT IdPipe FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {Record()}).toInt();
    srv.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ? AND IdPipe = ?"), {Tk1, pipe});
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1")).toInt();
    {
        auto card = Valve(0, pipe);
        EXPECT_GT(card->Id, 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1")).toInt(), before + 1);
        // The record was made when the card was loaded, so leaving without a save has to delete it
        // again.
        card->CancelBtnClick();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1")).toInt(), before);
    // Saved, then left: kept.
    auto card = Valve(0, pipe);
    ASSERT_TRUE(card->SaveData());
    // After a successful save the record is no longer provisional, and the same button leaves it
    // in place.
    card->CancelBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1")).toInt(), before + 1);
    // A pipe that does not end at the chamber makes nothing.
    EXPECT_THROW(Valve(0, 987654), std::exception);
}

} // namespace
