// The water network's equipment cards against the stand-in server: the valve's save rule and
// state list, the regulator's fill in the regulator mode, the well's valve card (opening edit and
// track bar, switching events, a record made for a pipe end), the well card's type rule, its
// valves list (texts, colours, sorting, buttons, deletion) and the access of every card's keys.
#include "CardKit.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/water/HydroKolodecForm.h"
#include "cards/water/RegulHydroDat.h"
#include "cards/water/TKHydroZadDat.h"
#include "cards/water/ZadHydroDat.h"
#include "model/elements/NetEdge.h"
#include "platform/TreeGrid.h"
#include "schemcore/VLColors.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/Globals.h"
#include "viewmodes/ViewModes.h"
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QHeaderView>
#include <QSlider>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Opens the water network's regulator, valve and well cards, changes their controls and compares
// the database, the scheme's elements and the messages with what is expected. Open makes a card on
// a scheme element and leaves it to the fixture, while Valve makes the card of a valve inside the
// well ВК-2 and hands it to the caller. SetLevel changes one access key and must come before the
// card is opened. The tests also set global state, namely the view modes, the journal flag and the
// switching event handler, which TearDown puts back.
class WaterEquip : public CardFixture
{
public:
    void SetUp() override
    {
        CardFixture::SetUp();
        Man().ActiveNetwork.Id = 3;
        Man().ActiveNetwork.Base = nbWater;
        // Comes after the network is chosen, since the scheme is loaded for the active network.
        Man().LoadSchem(0);
        Well = ElemId("ВК-2");
    }
    void TearDown() override
    {
        // Several tests delete their card themselves; its QPointer is then null and the delete
        // here does nothing.
        for (QPointer<TElemCardForm> &c : fOwn)
            delete c.data();
        // The handler set by a test refers to that test's local lists, so it must not outlive the
        // test.
        ArmSwitchEvent = nullptr;
        IsARMJournal = false;
        RegModes = {rNil};
        CardFixture::TearDown();
    }
    // Makes a new card on the element found by type and caption. The fixture owns it, but a test
    // may delete it earlier to open the next one on changed data.
    template <class T>
    T *Open(TObjType Kind, const char *Caption)
    {
        TSchemObject *e = Elem(Kind, QString::fromUtf8(Caption));
        EXPECT_NE(e, nullptr) << Caption;
        auto *card = new T(nullptr);
        // Kept before Init runs, so a throw there does not leave the card without an owner.
        fOwn << card;
        card->Init(e);
        return card;
    }
    // Makes the card of one valve in the well. It is opened either by the record's Id or, with Id
    // 0, by the pipe whose end has no record yet. The ids must be set before LoadData, which finds
    // the record by them.
    std::unique_ptr<TTKHydroZadDatForm> Valve(int Id, int Pipe = 0)
    {
        auto card = std::make_unique<TTKHydroZadDatForm>(nullptr);
        card->Id = Id;
        card->IdPipe = Pipe;
        card->IdTK = Well;
        card->IdObject = 1;
        card->LoadData();
        return card;
    }
    QVariant Stored(const char *Table, int Id, const char *Field)
    {
        // Table and field names cannot be bound as SQL parameters, so they are put into the text;
        // the id is bound.
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field), QLatin1String(Table)), {Id});
    }
    // The smallest id makes the choice the same in every run. For a well without valves MIN gives
    // NULL, which becomes 0.
    int FirstValve() { return Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {Well}).toInt(); }
    // Sets a key's level whether or not the role has a row for it: the update covers an existing
    // row, the insert runs only if there is none. The rules are then loaded again, so cards opened
    // afterwards see the level.
    void SetLevel(const char *Key, int Level)
    {
        const QString k = QString::fromLatin1(Key);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, k});
        srv.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) SELECT 1, ?, 0, ? "
                                "WHERE NOT EXISTS (SELECT 1 FROM AccRules WHERE IdRole = 1 AND ObjName = ?)"),
                 {k, Level, k});
        LoadAccRules();
    }
    // The id of ВК-2, looked up in SetUp and used by Valve, FirstValve and the tests.
    int Well = 0;

private:
    QList<QPointer<TElemCardForm>> fOwn;
};

// Goes through the combinations of the information flag, the installed check and the state list,
// and reads back the diameter and the state that each one stores.
TEST_F(WaterEquip, TheValveStoresItsDiameterAndStateByInformationInstallationAndChoice)
{
    const int id = ElemId("З-В1");
    // With information on, the stored 150 and 1 stay whatever else is chosen. Otherwise an
    // installed valve stores the index of its state, and one not installed stores 1500 and 0 for
    // either state.
    const struct
    {
        bool info, installed;
        int state;
        double diam, step;
    } cases[] = {
        {false, true, 0, 150, 0},  {false, true, 1, 150, 1}, {false, false, 0, 1500, 0}, {false, false, 1, 1500, 0},
        {true, true, 0, 150, 1},   {true, false, 0, 150, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("info %1 installed %2 state %3").arg(c.info).arg(c.installed).arg(c.state).toStdString());
        // Puts the row back before each case, as an earlier one may have left 1500 or 0 in it.
        srv.Exec(QStringLiteral("UPDATE ZadInfo SET InfoZad = 0, Pod = 1, StepP = 1, DiamP = 150 WHERE IdObject = 1 AND Id = ?"), {id});
        auto *card = Open<TZadHydroDatForm>(obZad, "З-В1");
        EXPECT_EQ(card->Side->StateCBox->currentText(), QStringLiteral("закр")) << "a stored 1 loads closed";
        card->InfoZadCBox->setChecked(c.info);
        card->Side->SetupCheck->setChecked(c.installed);
        card->Side->StateCBox->setCurrentIndex(c.state);
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_DOUBLE_EQ(Stored("ZadInfo", id, "DiamP").toDouble(), c.diam);
        EXPECT_DOUBLE_EQ(Stored("ZadInfo", id, "StepP").toDouble(), c.step);
        // Deleted at once, so that the next case opens a new card on the row just put back.
        delete card;
    }
    // The other direction of the same rule: a stored 0 must load as open, as 1 loaded as closed
    // above. In the well's valve table the values mean the reverse, 1 being open.
    srv.Exec(QStringLiteral("UPDATE ZadInfo SET StepP = 0 WHERE IdObject = 1 AND Id = ?"), {id});
    auto *card = Open<TZadHydroDatForm>(obZad, "З-В1");
    EXPECT_EQ(card->Side->StateCBox->currentText(), QStringLiteral("откр"));
    EXPECT_EQ(card->Side->MarkaCBox->itemText(0), QStringLiteral("Не задано"));
    EXPECT_EQ(card->Side->MatLab->text(), QStringLiteral("Задвижка 30с41нж"));
}

// Saves the regulator with several heads, with the regulator mode off and on, and looks at the
// colours of the scheme's element rather than of the card.
TEST_F(WaterEquip, TheRegulatorsFillFollowsTheModeAndTheHeadText)
{
    // Fills the colour table before KeyColor is asked for the expected colours.
    FillColorsTable();
    TSchemObject *reg = Elem(obRegul, QStringLiteral("РВ-1"));
    ASSERT_NE(reg, nullptr);
    // With the mode off the colours stay as they were whatever the head. With it on, an empty head
    // and "0" both give RegInfo, and 12 gives RegBgnd.
    const struct
    {
        bool mode;
        const char *head;
        const char *fill;   // none: untouched
    } cases[] = {{false, "", nullptr}, {false, "12", nullptr}, {true, "", "RegInfo"}, {true, "0", "RegInfo"}, {true, "12", "RegBgnd"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head);
        RegModes = c.mode ? TViewsTypesSet{rInf} : TViewsTypesSet{rNil};
        // A colour set by hand before each save, so that an untouched element can be told from one
        // painted by this save or by the case before.
        reg->SetColBorder(RGBColor(1, 2, 3));
        reg->SetColBgnd(RGBColor(1, 2, 3));
        auto *card = Open<TRegulHydroDatForm>(obRegul, "РВ-1");
        card->DBEdit3->setText(QString::fromUtf8(c.head));
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        // The border depends on the mode alone; the head text decides only the background.
        EXPECT_EQ(reg->ColBorder(), c.fill ? KeyColor(cgReg, "RegBorder") : RGBColor(1, 2, 3));
        EXPECT_EQ(reg->ColBgnd(), c.fill ? KeyColor(cgReg, c.fill) : RGBColor(1, 2, 3));
        delete card;
    }
    // The last case typed 12, so the head was stored as well as used for the fill.
    EXPECT_DOUBLE_EQ(Stored("RegulInfo", reg->Id(), "FixNaporP").toDouble(), 12);
}

// Checks the link between the opening's edit and its track bar both ways, without saving.
TEST_F(WaterEquip, TheWellValveCardKeepsItsOpeningEditAndTrackBarInStep)
{
    auto card = Valve(FirstValve());
    EXPECT_EQ(card->POPageControl->count(), 1);
    EXPECT_EQ(card->POPageControl->tabText(0), QStringLiteral("Параметры"));
    EXPECT_EQ(card->Pod.StepTB->pageStep(), 1);
    EXPECT_EQ(card->Pod.StepTB->tickInterval(), 5);
    // The bar ends at 100, so "300" stands at 100; an empty text and one that is no number stand
    // at 0; "37" is taken as it is.
    const struct
    {
        const char *typed;
        int position;
    } cases[] = {{"300", 100}, {"", 0}, {"abc", 0}, {"37", 37}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        card->Pod.StepEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(card->Pod.StepTB->value(), c.position);
    }
    // Moving the bar must write the text too, so whichever control was used last, both show the
    // same opening.
    card->Pod.StepTB->setValue(64);
    EXPECT_EQ(card->Pod.StepEdit->text(), QStringLiteral("64"));
    EXPECT_TRUE(card->NaprEdit->text().contains(QStringLiteral("ВК-2"))) << card->NaprEdit->text().toStdString();
}

// Takes one card through a save without the journal, a cancelled event, a refused write, a
// successful retry and a record deleted under it. The steps build on each other: the 0.4 stored by
// the first is the old opening of all the events that follow.
TEST_F(WaterEquip, AChangedOpeningAsksForItsEventAndAFailedWriteAsksAgain)
{
    const int id = FirstValve();
    QList<TArmSwitchEvent> asked;
    QList<bool> answers;
    // Notes each event and answers it from the list, or with true once the list is empty, so a
    // test names only the answers that differ from consent.
    ArmSwitchEvent = [&](const TArmSwitchEvent &E) {
        asked << E;
        return answers.isEmpty() ? true : answers.takeFirst();
    };
    // Journal off: no dialog.
    auto card = Valve(id);
    card->Pod.StepEdit->setText(QStringLiteral("40"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_TRUE(asked.isEmpty());
    // The card works in percent and the table in fractions, so 40 is stored as 0.4.
    EXPECT_DOUBLE_EQ(Stored("Zadvizhki", id, "StepP").toDouble(), 0.4);
    // On and cancelled: nothing written, "Ошибка сохранения" by the button.
    IsARMJournal = true;
    card->Pod.StepEdit->setText(QStringLiteral("10"));
    // A single refusal: it is used up by this press, and the later saves get the default consent.
    answers = {false};
    talk.Clear();
    // Pressed through the button, because "Ошибка сохранения" is expected here from the button's
    // path, while the later part calls SaveData directly.
    card->ApplyBtnClick();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения")});
    EXPECT_DOUBLE_EQ(Stored("Zadvizhki", id, "StepP").toDouble(), 0.4);
    // OK, then a refused write: told; the retry asks again.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_valve BEFORE UPDATE ON Zadvizhki BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    asked.clear();
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    ASSERT_EQ(asked.size(), 1);
    // The old value is the last one stored, 40, although the edit has shown 10 since the cancelled
    // attempt.
    EXPECT_EQ(asked[0].OldSost, 40);
    EXPECT_EQ(asked[0].NewSost, 10);
    ASSERT_FALSE(talk.Boxes.isEmpty());
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Ошибка записи данных объекта \n"))) << talk.Boxes[0].toStdString();
    // From here updates go through again, so the retry below meets only the switching event.
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_valve"));
    asked.clear();
    ASSERT_TRUE(card->SaveData());
    // Had the card taken 10 as its old opening after the failure, the retry would see no change
    // and write it without an event.
    ASSERT_EQ(asked.size(), 1) << "the old opening stayed after the failed write";
    EXPECT_EQ(asked[0].OldSost, 40);
    EXPECT_DOUBLE_EQ(Stored("Zadvizhki", id, "StepP").toDouble(), 0.1);
    // A record gone under the card: told, the card stays.
    srv.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id});
    // Changes the name and not the opening, so the save fails on the missing record without a
    // switching event coming into it.
    card->Pod.NameEdit->setText(QStringLiteral("З-х"));
    talk.Clear();
    card->OkBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Не удалось найти данные по объекту Задвижка"), QStringLiteral("Ошибка сохранения")}));
}

// Opens a pipe end that has no valve record, and shows that loading already gives the card one,
// which the save then fills in.
TEST_F(WaterEquip, APipeEndWithoutARecordLoadsThroughItsPipeAndIsSavedAsThatRecord)
{
    auto card = Valve(0, 13103);
    // The card was given Id 0, so a positive Id means that LoadData has put in the id of the
    // pipe's record.
    ASSERT_GT(card->Id, 0);
    EXPECT_EQ(Stored("Zadvizhki", card->Id, "IdPipe").toInt(), 13103);
    card->Pod.NameEdit->setText(QStringLiteral("З-новая"));
    card->Pod.StepEdit->setText(QStringLiteral("30"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Stored("Zadvizhki", card->Id, "CapP").toString(), QStringLiteral("З-новая"));
    EXPECT_DOUBLE_EQ(Stored("Zadvizhki", card->Id, "StepP").toDouble(), 0.3);
    // Exactly one row for the pipe: the save updated the record known since loading and did not
    // insert a second.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdPipe = 13103")).toInt(), 1);
}

// Shows that the technical key is checked both in the card and behind it: at level 1 a changed
// name is stored, but a changed opening or a new record is refused.
TEST_F(WaterEquip, TheWellsValveKeysRuleItsValveRecords)
{
    const int id = FirstValve();
    // Technical level 1: the name is written, the opening refused by the server too.
    SetLevel("Dat_Zad_Techn", 1);
    auto card = Valve(id);
    // The card shows level 1 by closing the track bar.
    EXPECT_FALSE(card->Pod.StepTB->isEnabled());
    card->Pod.NameEdit->setText(QStringLiteral("З-имя"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Stored("Zadvizhki", id, "CapP").toString(), QStringLiteral("З-имя"));
    // setText works on a closed edit as well, so the changed opening is really sent, and the
    // refusal must come from the server. The stored 1.0 proves that nothing was written.
    card->Pod.StepEdit->setText(QStringLiteral("20"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_DOUBLE_EQ(Stored("Zadvizhki", id, "StepP").toDouble(), 1.0);
    // Loading a pipe end without a record has to make one, so the refusal comes up as early as
    // LoadData.
    EXPECT_THROW(Valve(0, 13103), std::exception) << "no new record without the technical key";
    SetLevel("Dat_Zad_Techn", 2);
}

// Checks the type list twice over: which types show the flow panel, and that no save goes through
// until a type is chosen.
TEST_F(WaterEquip, TheWellsTypeShowsHeadAndFlowAndMustBeChosen)
{
    auto *card = Open<THydroKolodecForm>(obPozhGidr, "ВК-2");
    // isVisible is true only if the parents are shown as well, so the card must be on screen for
    // the panel to be checked.
    card->show();
    for (int type = 0; type < 4; ++type) {
        card->TypeCBox->setCurrentIndex(type);
        // Called directly, to stand for the user's click in the type list.
        card->TypeCBoxClick();
        EXPECT_EQ(card->RashodPanel->isVisible(), type == 2 || type == 3) << type;
    }
    card->TypeCBox->setCurrentIndex(0);
    // A text that must not reach the table: the save is refused for the missing type, and the
    // stored remark is then read back unchanged.
    card->DBMemo3->setPlainText(QStringLiteral("не сохранится"));
    talk.Clear();
    card->OkBtnClick();
    // The first message gives the reason, the second comes from the button because the save
    // failed.
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Не указан тип!!"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_EQ(Stored("WellsSource", Well, "DopInfo").toString(), QStringLiteral("Колодец с гидрантом"));
    card->TypeCBox->setCurrentIndex(1);
    card->DBEdit2->setText(QStringLiteral("151"));
    ASSERT_TRUE(card->SaveData());
    // The chosen index itself is stored as the element's Vid.
    EXPECT_EQ(Stored("Schem", Well, "Vid").toInt(), 1);
    EXPECT_DOUBLE_EQ(Stored("WellsSource", Well, "VerhKrishki").toDouble(), 151);
    EXPECT_DOUBLE_EQ(Stored("WellsSource", Well, "VerhTrubi").toDouble(), 148.1) << "untouched";
    EXPECT_EQ(card->PrinCBox->currentText(), QStringLiteral("МУП \"Теплосеть\""));
    EXPECT_EQ(card->MatCBox->currentText(), QStringLiteral("Не указано")) << "no material stored";
}

// Checks the texts and colours on nodes made by hand, then the sorting on a card opened for the
// real well.
TEST_F(WaterEquip, TheWellsValveRowsTextsColoursAndSorting)
{
    // An opening of 1 reads "откр", 0 reads "закр" and 0.5 reads "50", as a percentage. Without
    // Pod the diameter and state texts are empty, but the state's colour still follows the
    // opening. The row of id 0, a pipe end without a record, has one colour in all its columns.
    const struct
    {
        int id;
        bool pod;
        double step;
        const char *diam, *state;
        int stateColour, firstColour;
    } rows[] = {
        {5, true, 1, "150", "откр", 0, 0},       {5, true, 0, "150", "закр", 255, 0}, {5, true, 0.5, "150", "50", 255, 0},
        {5, false, 0.5, "", "", 255, 0},          {0, false, 1, "", "", 8421504, 8421504},
    };
    for (const auto &r : rows) {
        TArmatNode n;
        n.Id = r.id;
        n.Pod = r.pod;
        n.StepP = r.step;
        n.DiamP = 150;
        n.Napr = QStringLiteral("A | B");
        EXPECT_EQ(TTkDatForm::ArmatText(n, 1), QString::fromUtf8(r.diam));
        EXPECT_EQ(TTkDatForm::ArmatText(n, 2), QString::fromUtf8(r.state));
        EXPECT_EQ(TTkDatForm::ArmatColor(n, 2), r.stateColour);
        EXPECT_EQ(TTkDatForm::ArmatColor(n, 0), r.firstColour);
        EXPECT_EQ(TTkDatForm::ArmatColor(n, 1), r.firstColour);
    }
    // Gives one valve an opening and a diameter of its own, so that sorting by these columns has
    // something to put in order.
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = 0.5, DiamP = 200 WHERE IdObject = 1 AND Id = ?"), {FirstValve()});
    auto *card = Open<THydroKolodecForm>(obPozhGidr, "ВК-2");
    TTreeGrid *grid = card->ArmatVST;
    ASSERT_EQ(grid->TopCount(), 3);
    // Descending first, then ascending; the state column by the opening the other way round.
    for (int column = 0; column < 3; ++column)
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            SCOPED_TRACE(column);
            // The header's signal is emitted directly, so no mouse position is needed. Each column
            // gets two clicks, and as the direction turns with every click, it is descending again
            // when the next column begins.
            emit grid->header()->sectionClicked(column);
            EXPECT_EQ(grid->SortDirection(), order);
            // Compares neighbours only, which is enough for the whole list, and accepts equal
            // values in either order. In the state column descending puts 0.5 above 1.
            for (int i = 1; i < grid->TopCount(); ++i) {
                const TArmatNode &a = *grid->TopNode(i - 1)->DataAs<TArmatNode>(), &b = *grid->TopNode(i)->DataAs<TArmatNode>();
                const bool desc = order == Qt::DescendingOrder;
                bool ordered = true;
                if (column == 0)
                    ordered = desc ? a.Napr >= b.Napr : a.Napr <= b.Napr;
                else if (column == 1)
                    ordered = desc ? a.DiamP >= b.DiamP : a.DiamP <= b.DiamP;
                else
                    ordered = desc ? a.StepP <= b.StepP : a.StepP >= b.StepP;
                EXPECT_TRUE(ordered) << i;
            }
        }
}

// Focuses every row of the valve list and checks the buttons and the pipe marked on the scheme,
// then deletes one valve, first refusing and then agreeing.
TEST_F(WaterEquip, TheWellsValveButtonsActOnTheirRowsAndADeletionIsStoredAtOnce)
{
    auto *card = Open<THydroKolodecForm>(obPozhGidr, "ВК-2");
    TTreeGrid *grid = card->ArmatVST;
    TTreeNode *valve = nullptr;
    for (TTreeNode *n : grid->Nodes()) {
        grid->SetFocusedNode(n);
        // A row with Id 0 is a pipe end without a valve: it can only be given one, while a real
        // record can be edited or deleted.
        const bool record = n->DataAs<TArmatNode>()->Id > 0;
        EXPECT_EQ(card->NewZBtn->isEnabled(), !record);
        EXPECT_EQ(card->EditZBtn->isEnabled(), record);
        EXPECT_EQ(card->DelZBtn->isEnabled(), record);
        // Going through all pipes shows both that the focused row's pipe is selected and that the
        // one of the row before no longer is.
        TSchemObjectsArr *pipes = Man().Objects(obHVSTruba);
        for (int i = 0; i < pipes->Count(); ++i)
            EXPECT_EQ((*pipes)[i]->IsSelected(), (*pipes)[i]->Id() == n->DataAs<TArmatNode>()->IdUch);
        if (record && !valve)
            valve = n;
    }
    ASSERT_NE(valve, nullptr);
    // Read before the deletion, since the node may not be used once its row has gone.
    const int id = valve->DataAs<TArmatNode>()->Id;
    grid->SetFocusedNode(valve);
    talk.Answers = {false};
    card->DelZBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Продолжить удаление запорной арматуры?")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    talk.Answers = {true};
    card->DelZBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_TRUE(card->NeedUpdateZads);
    // The card's cancel comes after the deletion was stored and does not bring the record back.
    card->CancelBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0) << "kept after Отмена";
}

// For each row, sets its key to 0, 1 and 2 in turn, opens a fresh card and compares the state of
// one control with the table. Text fields are read-only at level 1; lists and buttons are off
// there.
TEST_F(WaterEquip, EveryKeyOfTheWaterCardsAtEachLevel)
{
    constexpr TAccState Off = TAccState::Off, ReadOnly = TAccState::ReadOnly, On = TAccState::On;
    using Get = std::function<QWidget *(WaterEquip &)>;
    const struct
    {
        const char *key;
        // Opens the card when called and not when the table is built, so that the card is made
        // under the level just set. It returns null if the control's page is hidden.
        Get get;
        // Indexed by the access level, so the order is 0, 1, 2.
        TAccState levels[3];
    } table[] = {
        {"Dat_Reg_Cap", [](WaterEquip &t) -> QWidget * { return t.Open<TRegulHydroDatForm>(obRegul, "РВ-1")->NameEdit; }, {Off, ReadOnly, On}},
        {"Dat_Reg_Napor", [](WaterEquip &t) -> QWidget * { return t.Open<TRegulHydroDatForm>(obRegul, "РВ-1")->DBEdit3; }, {Off, ReadOnly, On}},
        {"Dat_Reg_DopInfo", [](WaterEquip &t) -> QWidget * { return t.Open<TRegulHydroDatForm>(obRegul, "РВ-1")->DiamEdit; }, {Off, ReadOnly, On}},
        {"Dat_Zad_Cap", [](WaterEquip &t) -> QWidget * { return t.Open<TZadHydroDatForm>(obZad, "З-В1")->NameEdit; }, {Off, ReadOnly, On}},
        {"Dat_Zad_Techn", [](WaterEquip &t) -> QWidget * { return t.Open<TZadHydroDatForm>(obZad, "З-В1")->Side->StateCBox; }, {Off, Off, On}},
        {"Dat_Zad_Techn", [](WaterEquip &t) -> QWidget * { return t.Open<TZadHydroDatForm>(obZad, "З-В1")->Side->DiamEdit; }, {Off, ReadOnly, On}},
        {"Dat_Zad_DopInfo", [](WaterEquip &t) -> QWidget * { return t.Open<TZadHydroDatForm>(obZad, "З-В1")->Side->InfoMemo; }, {Off, ReadOnly, On}},
        {"Dat_HydroKolodec_Main", [](WaterEquip &t) -> QWidget * { return t.Open<THydroKolodecForm>(obPozhGidr, "ВК-2")->DBEdit4; }, {Off, ReadOnly, On}},
        {"Dat_HydroKolodec_Main", [](WaterEquip &t) -> QWidget * { return t.Open<THydroKolodecForm>(obPozhGidr, "ВК-2")->TypeCBox; }, {Off, Off, On}},
        {"Dat_HydroKolodec_Main", [](WaterEquip &t) -> QWidget * { return t.Open<THydroKolodecForm>(obPozhGidr, "ВК-2")->PrinBtn; }, {Off, Off, On}},
        {"Dat_HydroKolodec_Armat", [](WaterEquip &t) -> QWidget * {
             // EditZBtn is enabled only on a row with a record, so such a row is focused first;
             // otherwise the button would be off at level 2 as well.
             auto *c = t.Open<THydroKolodecForm>(obPozhGidr, "ВК-2");
             for (TTreeNode *n : c->ArmatVST->Nodes())
                 if (n->DataAs<TArmatNode>()->Id > 0)
                     c->ArmatVST->SetFocusedNode(n);
             return c->PageControl->isTabVisible(c->PageControl->indexOf(c->ZaporTS)) ? c->EditZBtn : nullptr;
         }, {Off, Off, On}},
    };
    const QColor grey(235, 235, 235);
    for (const auto &row : table)
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(row.key)).arg(level).toStdString());
            SetLevel(row.key, level);
            QWidget *w = row.get(*this);
            if (!w) {
                // Only the valve list's entry can return null, and the page may be hidden at level
                // 0 but not at 1 or 2.
                EXPECT_EQ(level, 0) << "the valves page hidden at level 0 only";
            } else {
                EXPECT_TRUE(AccStateOf(w) == row.levels[level]);
                // The fill is checked for line edits only: grey at levels 0 and 1, another colour
                // at level 2.
                if (qobject_cast<QLineEdit *>(w) && row.levels[0] == Off)
                    EXPECT_EQ(w->palette().color(QPalette::Base) == grey, level < 2);
            }
            // Gives the key back its full level, so that the next row is limited by its own key
            // alone.
            SetLevel(row.key, 2);
        }
}

// Prints the regulator, the well and the valve to PDF files and searches their text for what the
// cards show.
TEST_F(WaterEquip, TheRegulatorAndValvePrintoutsShowWhatTheCardsShow)
{
    QTemporaryDir dir;
    // Kept to be put back later, because every printout below replaces the global file dialog with
    // one that returns its own path.
    const TExportFileDialog saved = ExportFileDialog;
    // Prints one card and returns the text of the PDF, or nothing if pdftotext cannot be run. The
    // data must be filled before the pages are built, and the pages built before the export.
    auto print = [&](TPipeEquipCard *Card, const QString &Name) -> std::optional<QString> {
        const QString pdf = dir.filePath(Name + QStringLiteral(".pdf"));
        ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
        std::unique_ptr<TReportShablon> rs = Card->Report();
        EXPECT_TRUE(rs->FillDataSources());
        rs->BuildPages();
        rs->ExportToPDF();
        // Checked before the text is extracted, so the export itself is tested even without
        // pdftotext.
        EXPECT_TRUE(QFile::exists(pdf));
        if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
            return text->Out;
        return std::nullopt;
    };
    auto *reg = Open<TRegulHydroDatForm>(obRegul, "РВ-1");
    const auto regText = print(reg, QStringLiteral("reg"));
    auto *well = Open<THydroKolodecForm>(obPozhGidr, "ВК-2");
    // Typed but not saved: finding "147,5" in the printout shows that it takes the values from the
    // card's fields and not from the table.
    well->DBEdit3->setText(QStringLiteral("147,5"));
    const QString wellPdf = dir.filePath(QStringLiteral("well.pdf"));
    ExportFileDialog = [&](const QString &, const QString &) { return wellPdf; };
    {
        std::unique_ptr<TReportShablon> rs = well->Report();
        ASSERT_TRUE(rs->FillDataSources());
        rs->BuildPages();
        rs->ExportToPDF();
    }
    const auto wellText = RunExternalToolFull(QStringLiteral("pdftotext"), {wellPdf, QStringLiteral("-")});
    auto *zad = Open<TZadHydroDatForm>(obZad, "З-В1");
    const auto zadText = print(zad, QStringLiteral("zad"));
    // Put back before the skip below, which leaves the function at once.
    ExportFileDialog = saved;
    if (!regText || !zadText)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char *t : {"Паспортные данные регулятора", "РВ-1", "Напор абсолютный, м", "РД-100", "Регулятор на вводе"})
        EXPECT_TRUE(regText->contains(QString::fromUtf8(t))) << t << regText->toStdString();
    for (const char *t : {"Паспортные данные запорная арматура", "З-В1", "закр", "Задвижка 30с41нж", "фланц.", "150"})
        EXPECT_TRUE(zadText->contains(QString::fromUtf8(t))) << t << zadText->toStdString();
    // The other two texts exist at this point, so the tool is installed and a missing text here is
    // a failure.
    ASSERT_TRUE(wellText.has_value());
    for (const char *t : {"Паспортные данные", "ВК-2", "С пож. гидрантом", "147,5", "МУП \"Теплосеть\"", "включен", "Колодец с гидрантом"})
        EXPECT_TRUE(wellText->Out.contains(QString::fromUtf8(t))) << t << wellText->Out.toStdString();
}

} // namespace
