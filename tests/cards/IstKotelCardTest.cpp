// The heat source's card against the stand-in server: the network list's marks (the question,
// the calls, "Нет"), the buttons by the row's mark and base, the schedule window by base with the
// program's regime recomputed only for its own source, a refused save keeping the card open, the
// internal-scheme flag sent only when changed, the printout with its network band.
#include "CardKit.h"
#include "../common/UserTalk.h"
#include "cards/heat/FedNetworksGroup.h"
#include "cards/heat/IstKotel.h"
#include "cards/heat/IstOborud.h"
#include "platform/TreeGrid.h"
#include "shell/CalcLinks.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the heat source's card as a user would, through marks, edits and button clicks, then
// checks three sides: the questions and messages shown, the server calls logged, and the rows left
// in the database. Each test opens the card on the same demo source with Open, which also empties
// the call log. Two program-wide globals, CalcLinks and TempRezhim, are changed by the tests, so
// SetUp copies them and TearDown puts them back. Log() hands over the calls since the last reading
// and empties the list, so a bare Log() discards what a preparing step sent.
class IstKotelCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        fLinks = CalcLinks;
        fRezhim = TempRezhim;
        LogCalls({{"IstokNetworkParams", 3}, {"ElemsSchems", 5}, {"IstOborud", 3}});
    }
    void TearDown() override
    {
        // The card goes first, while the hooks and the server it was opened with are still in
        // place. The pointer is null when a test has already deleted the card, and deleting null
        // does nothing.
        delete fCard.data();
        CalcLinks = fLinks;
        TempRezhim = fRezhim;
        CardFixture::TearDown();
    }
    // Replaces fCard without deleting the card it held, so a test that opens a second card must
    // delete the first one before calling this again.
    TIstKotelDatForm *Open()
    {
        fCard = new TIstKotelDatForm(nullptr);
        const int id = ElemId("Котельная №1");
        fCard->Init(id, 1, 1, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), obKotel);
        // Drops the calls made by the opening itself, so that a test's first Log() holds only what
        // the test caused.
        Log();
        return fCard.data();
    }
    // Toggles a row's mark as the user does (the row selected first).
    static void Toggle(TIstKotelDatForm *Card, int Row)
    {
        QListWidgetItem *item = Card->NetworksCheckLB->item(Row);
        Card->NetworksCheckLB->setCurrentItem(item);
        // QListWidget reports the change while setCheckState is still running, so the card's
        // question, its server call and a mark put back after "Нет" are all done when Toggle
        // returns.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // Takes the network's id, not the list row: row 0 stands for network 1 and row 1 for network
    // 2. The tests expect 0 for a network that is not fed and 1 for a fed one.
    int Fed(int Network)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ?"),
                      {ElemId("Котельная №1"), Network}).toInt();
    }

    // A QPointer clears itself when the card is deleted, so a test may delete the card through its
    // own pointer without TearDown deleting it twice.
    QPointer<TIstKotelDatForm> fCard;
    TCalcLinks fLinks;
    TTempRezhim fRezhim;
};

TEST_F(IstKotelCard, AMarkAsksAndMakesOrDeletesTheRecordAndNoKeepsItAsItWas)
{
    TIstKotelDatForm *card = Open();
    ASSERT_EQ(card->NetworksCheckLB->count(), 6);
    EXPECT_EQ(card->Networks->NetsBases, (QVector<int>{0, 1, 2, 3, 4, 5}));
    TUserTalk talk;
    // The cases form a chain on one row, each starting from the state the former left: unmarked
    // and refused, created by mode 1, deletion refused, deleted by mode 3. Changing their order
    // changes which question is asked.
    struct Case
    {
        int row;
        bool answer;
        const char *question;
        QStringList calls;
        Qt::CheckState after;
        int fed;
    } cases[] = {
        {1, false, "Создать запись по данному источнику для выбранного типа сетей?", {}, Qt::Unchecked, 0},
        {1, true, "Создать запись по данному источнику для выбранного типа сетей?", {QStringLiteral("IstokNetworkParams 1")}, Qt::Checked, 1},
        {1, false, "Удалить запись по данному источнику для выбранного типа сетей?", {}, Qt::Checked, 1},
        {1, true, "Удалить запись по данному источнику для выбранного типа сетей?", {QStringLiteral("IstokNetworkParams 3")}, Qt::Unchecked, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.answer ? " yes" : " no"));
        talk.Clear();
        talk.Answers = {c.answer};
        Toggle(card, c.row);
        // The whole list is compared, so exactly one question is allowed. After "Нет" the card
        // sets the mark back itself, and that change must not ask a second time.
        EXPECT_EQ(talk.Questions, QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(Log(), c.calls);
        EXPECT_EQ(card->NetworksCheckLB->item(c.row)->checkState(), c.after);
        // Network 2 is the one behind row 1, which all the cases use. A case on another row would
        // need its own network id here.
        EXPECT_EQ(Fed(2), c.fed);
        EXPECT_EQ(card->EditNetworkBtn->isEnabled(), c.after == Qt::Checked);
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(IstKotelCard, TheScheduleButtonOpensTheWindowOfTheRowsBaseAndRecomputesOnlyItsOwnSourcesRegime)
{
    QStringList opened;
    // The hooks stand in for the real windows and note which one was asked for, with the source
    // and network. They refer to the local list, which is why they must not outlive the test;
    // TearDown restores the former hooks.
    CalcLinks.OpenTempGraph = [&](int Ist, int, int Net) { opened << QStringLiteral("graph %1 %2").arg(Ist).arg(Net); };
    CalcLinks.OpenGVSTemp = [&](int Ist, int, int Net) { opened << QStringLiteral("gvs %1 %2").arg(Ist).arg(Net); };
    const int source = ElemId("Котельная №1");
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    // Every type fed.
    Toggle(card, 1);
    Toggle(card, 2);
    Log();
    // Row 0 opens the schedule window and row 1 the "gvs" one, while row 2 opens none although its
    // button works. Row 0 appears twice: with the regime belonging to this source it is
    // recomputed, with the regime of source + 1 it is left alone.
    struct Case
    {
        int row;
        int regimeSource;      // TempRezhim.IdIstok before the click
        QString opened;
        bool recomputed;
    } cases[] = {
        {0, source, QStringLiteral("graph %1 1").arg(source), true},
        {0, source + 1, QStringLiteral("graph %1 1").arg(source), false},
        {1, source, QStringLiteral("gvs %1 2").arg(source), false},
        {2, source, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        opened.clear();
        // Each case starts from a fresh regime, so that nothing recomputed by the former case is
        // carried over. IdIstok is the value that decides whether the click recomputes.
        TempRezhim = TTempRezhim();
        TempRezhim.IdIstok = c.regimeSource;
        TempRezhim.Tn = -10;
        card->NetworksCheckLB->setCurrentRow(c.row);
        ASSERT_TRUE(card->TempGrafBtn->isEnabled());
        card->TempGrafBtn->click();
        // An empty text in the case means no window, so it becomes an empty list; a list holding
        // one empty string would not be equal to it.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        // Mode 9 is read for every base; the regime's own read (mode 50) only for this source.
        QStringList calls{QStringLiteral("IstokNetworkParams 9")};
        if (c.recomputed)
            calls << QStringLiteral("IstokNetworkParams 50");
        EXPECT_EQ(Log(), calls);
        EXPECT_EQ(TempRezhim.IdIstok, c.regimeSource);
    }
    // Without the schedule window the base 0 row's button waits for it.
    CalcLinks.OpenTempGraph = nullptr;
    // The loop ended on row 2, so choosing row 0 is a real change of row and makes the card look
    // at the missing hook. Choosing the row that is already current would signal nothing.
    card->NetworksCheckLB->setCurrentRow(0);
    EXPECT_FALSE(card->TempGrafBtn->isEnabled());
    EXPECT_TRUE(card->TempGrafBtn->toolTip().contains(QStringLiteral("(станет доступно с модулем расчетов)")));
}

TEST_F(IstKotelCard, ARefusedSaveKeepsTheCardOpenAndTheFlagIsSentOnlyWhenChanged)
{
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    const int source = ElemId("Котельная №1");
    // Nothing changed: nothing sent.
    ASSERT_TRUE(card->SaveData());
    EXPECT_FALSE(Log().contains(QStringLiteral("ElemsSchems 20")));
    // A refused card row: told with its table, the save fails and the input stays.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_ist BEFORE UPDATE ON IstInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // DBEdit13 edits MaxNagr of IstInfo, which is the table the trigger refuses to update.
    card->DBEdit13->setText(QStringLiteral("77"));
    EXPECT_FALSE(card->SaveData());
    EXPECT_TRUE(talk.Boxes.join(QLatin1Char('|')).contains(QStringLiteral("Проблемы с записью данных в таблицу \"Котельная - Инфо\"")))
        << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->DBEdit13->text(), QStringLiteral("77"));
    // With the trigger gone the refused 77 is still waiting in the edit. The next successful save
    // writes it together with the flag and the owner, and the MaxNagr check below relies on that.
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_ist"));
    // The flag and the owner: sent once when changed.
    card->SchemInRaschetCB->setChecked(true);
    card->PrinCBox->setCurrentIndex(1);
    // The owner is stored by the id kept in the item's data, not by its place in the list, so that
    // id is what IdPrin is compared with.
    const int prin = card->PrinCBox->currentData().toInt();
    talk.Clear();
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("ElemsSchems 20")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 77);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdPrin FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toInt(), prin);
    // After a successful save the sent flag becomes the value to compare with. A second save
    // without a change must therefore not send mode 20 again.
    ASSERT_TRUE(card->SaveData());
    EXPECT_FALSE(Log().contains(QStringLiteral("ElemsSchems 20")));
    // A refused flag is told and fails the save; the box keeps the user's choice.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_incalc BEFORE UPDATE OF InCalc ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger guards the InCalc column alone, so this failure comes from the flag and not from
    // the card's other data.
    card->SchemInRaschetCB->setChecked(false);
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_FALSE(talk.Boxes.isEmpty());
    EXPECT_FALSE(card->SchemInRaschetCB->isChecked());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toInt(), 1);
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_incalc"));
    // The refused flag still counts as changed, so the repeated save sends it: the stored 1
    // becomes 0 without the user touching the box again.
    EXPECT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toInt(), 0);
}

TEST_F(IstKotelCard, EveryEquipmentKindIsListedReadMadeAndDeletedThroughItsModes)
{
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    const int source = ElemId("Котельная №1");
    // The tables stand in the order of IstOborKinds() and are picked by the same index, so a kind
    // added or moved there needs the same change here.
    const QString tables[] = {QStringLiteral("IstOborKotel"), QStringLiteral("IstOborRoom"), QStringLiteral("IstOborBak"),
                              QStringLiteral("IstOborTankStor"), QStringLiteral("IstOborMazProv")};
    for (int kind = 0; kind < IstOborKinds().size(); ++kind) {
        const TIstOborKind &k = IstOborKinds()[kind];
        SCOPED_TRACE(k.Caption.toStdString());
        // Each kind owns a run of modes counted from its Base: +0 lists, +1 reads and writes one
        // piece, +2 makes a new one, +3 deletes. A kind with Base 10, say, would delete through
        // mode 13.
        auto mode = [&](int Op) { return QStringList{QStringLiteral("IstOborud %1").arg(k.Base + Op)}; };
        card->FillOborud(kind);
        EXPECT_EQ(Log(), mode(0));
        const int demo = Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND IdIstok = ?").arg(tables[kind]), {source}).toInt();
        ASSERT_GE(demo, 1);
        ASSERT_EQ(card->OborGrids[kind]->TopCount(), demo) << "the demo's pieces";
        // A new one: made by the server at "Готово".
        TIstOborudForm made(card, k);
        // Id is left unset, which makes this a new piece. Showing the form then reads nothing, and
        // the id given by the server is found in Id after "Готово".
        made.IdIstok = source;
        made.IdObject = 1;
        made.FormShow();
        EXPECT_TRUE(Log().isEmpty());
        // The cast is not checked at run time, so the first field of every kind has to be a line
        // edit that accepts "7".
        static_cast<QLineEdit *>(made.Controls.value(k.Fields[0].Field))->setText(QStringLiteral("7"));
        made.OkBtnClick();
        EXPECT_EQ(made.result(), QDialog::Accepted);
        EXPECT_EQ(Log(), mode(2));
        ASSERT_GT(made.Id, 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ? AND IdIstok = ?").arg(k.Fields[0].Field, tables[kind]),
                         {made.Id, source}).toString(),
                  QStringLiteral("7"));
        // Read and written again by its id.
        TIstOborudForm edited(card, k);
        edited.Id = made.Id;
        edited.IdIstok = source;
        edited.IdObject = 1;
        edited.FormShow();
        EXPECT_EQ(static_cast<QLineEdit *>(edited.Controls.value(k.Fields[0].Field))->text(), QStringLiteral("7"));
        edited.OkBtnClick();
        EXPECT_EQ(Log(), mode(1) + mode(1));
        // Deleted after the question; "Нет" touches nothing.
        card->FillOborud(kind);
        // The piece was made by a form of its own, so the grid had to be filled again before
        // FindById could find it. The call of that filling is dropped here.
        Log();
        TTreeGrid *grid = card->OborGrids[kind];
        // DelOborClick works on the focused row, so the focus decides which piece is deleted.
        grid->SetFocusedNode(grid->FindById(made.Id));
        talk.Answers = {false};
        card->DelOborClick(kind);
        EXPECT_TRUE(Log().isEmpty());
        talk.Answers = {true};
        card->DelOborClick(kind);
        EXPECT_EQ(Log(), mode(3) + mode(0));
        EXPECT_EQ(grid->TopCount(), demo);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND Id = ?").arg(tables[kind]), {made.Id}).toInt(), 0);
    }
    // Two questions for each of the five kinds: one answered "Нет", one "Да".
    EXPECT_EQ(talk.Questions.size(), 10);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(IstKotelCard, ABoilerWithoutATypeStoresMinusOneAndShowsAnEmptyCell)
{
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    TIstOborudForm made(card, IstOborKinds()[0]);
    made.IdIstok = ElemId("Котельная №1");
    made.IdObject = 1;
    made.FormShow();
    made.OkBtnClick();
    ASSERT_EQ(made.result(), QDialog::Accepted);
    // In SQLite joining with NULL gives NULL, so the expected text also proves that all four
    // columns were filled: the two types with -1, the blow-down type and the fuel with 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || ' ' || ForsTip || ' ' || ProduvType || ' ' || IdToplivo FROM IstOborKotel WHERE IdObject = 1 AND Id = ?"),
                     {made.Id}).toString(),
              QStringLiteral("-1 -1 0 0"));
    card->FillOborud(0);
    TTreeGrid *grid = card->OborGrids[0];
    TTreeNode *row = grid->FindById(made.Id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(grid->Text(row, 2), QString());
    // The demo boiler's type in the same column shows that the empty cell above comes from the -1
    // and not from a column that shows nothing.
    EXPECT_EQ(grid->Text(grid->FindById(1), 2), QStringLiteral("водогрейный"));
}

TEST_F(IstKotelCard, AnUnknownFuelShowsNoChoiceAndAnUntouchedSaveKeepsIt)
{
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    srv.Exec(QStringLiteral("UPDATE IstOborTankStor SET IdToplivo = 999 WHERE IdObject = 1 AND Id = 1"));
    TIstOborudForm tank(card, IstOborKinds()[3]);
    tank.Id = 1;
    tank.IdIstok = ElemId("Котельная №1");
    tank.IdObject = 1;
    tank.FormShow();
    auto *fuel = static_cast<QComboBox *>(tank.Controls.value(QStringLiteral("IdToplivo")));
    // Index -1 differs from index 0, "Не задано". Falling back to item 0 would make an untouched
    // save replace the stored 999 with no fuel.
    EXPECT_EQ(fuel->currentIndex(), -1);
    EXPECT_EQ(fuel->itemText(0), QStringLiteral("Не задано"));
    tank.OkBtnClick();
    EXPECT_EQ(tank.result(), QDialog::Accepted);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdToplivo FROM IstOborTankStor WHERE IdObject = 1 AND Id = 1")).toInt(), 999);
}

TEST_F(IstKotelCard, ANumberEditWithoutANumberIsNamedAndNothingIsWritten)
{
    TIstKotelDatForm *card = Open();
    TUserTalk talk;
    TIstOborudForm room(card, IstOborKinds()[1]);
    room.Id = 1;
    room.IdIstok = ElemId("Котельная №1");
    room.IdObject = 1;
    room.FormShow();
    Log();
    auto *temp = static_cast<QLineEdit *>(room.Controls.value(QStringLiteral("Temp")));
    auto *name = static_cast<QLineEdit *>(room.Controls.value(QStringLiteral("Name")));
    EXPECT_EQ(temp->text(), QStringLiteral("16"));
    // A good value is changed along with the bad one, so the check of the stored row shows that
    // one bad field holds back the whole form.
    name->setText(QStringLiteral("Новое имя"));
    temp->setText(QStringLiteral("1,2,3"));
    room.OkBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Некорректное значение поля \"Требуемая температура в помещении, °С\"!")});
    EXPECT_NE(room.result(), QDialog::Accepted);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(temp->text(), QStringLiteral("1,2,3"));
    // The stored temperature is a real number, so SQLite writes it as 16.0 where the form showed
    // 16.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name || ' ' || Temp FROM IstOborRoom WHERE IdObject = 1 AND Id = 1")).toString(),
              QStringLiteral("Котельный зал 16.0"));
}

} // namespace

TEST_F(IstKotelCard, TheOwnNeedsButtonIsThereOnlyWithItsWindowAndOpensItForTheSource)
{
    // The fixture restores CalcLinks and TempRezhim but not MainHooks, so this test keeps the hook
    // itself and puts it back on its last line.
    const auto kept = MainHooks.ShowIstokNURs;
    MainHooks.ShowIstokNURs = nullptr;
    TIstKotelDatForm *card = Open();
    // A child widget counts as visible only when its window is shown, so without this the first
    // check would pass for the wrong reason.
    card->show();
    EXPECT_FALSE(card->NURBtn->isVisible());
    delete card;
    QStringList opened;
    MainHooks.ShowIstokNURs = [&opened](int IdIstok, int IdObject) { opened << QStringLiteral("%1 %2").arg(IdIstok).arg(IdObject); };
    card = Open();
    card->show();
    ASSERT_TRUE(card->NURBtn->isVisible());
    QTest::mouseClick(card->NURBtn, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1 1").arg(ElemId("Котельная №1"))});
    MainHooks.ShowIstokNURs = kept;
}

TEST_F(IstKotelCard, ThePrintoutShowsTheCardAndTheFedNetworksWithNetForUnusedValues)
{
    const int source = ElemId("Котельная №1");
    // Pressure UseNaporO and the fixed flow are switched off, and the printout shows "Нет" for
    // unused values; the fixed make-up is switched on with 7.5.
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET UseNaporP = 1, UseNaporO = 0, UseFixRashod = 0, UseFixPodpitka = 1, FixPodpitka = 7.5 "
                            "WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 0"),
             {source});
    srv.Exec(QStringLiteral("UPDATE IstokParams SET Tvod_p = 130, Tvod_o = 70 WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source});
    TIstKotelDatForm *card = Open();
    auto rs = card->Report();
    ASSERT_TRUE(rs);
    QStringList bands;
    for (const auto &band : rs->bands)
        bands << band->GetCaption();
    EXPECT_EQ(bands, (QStringList{"Header1", "MasterData2", "DopInfoChild", "Header2", "MasterData1"}));
    QTemporaryDir dir;
    // When PdfText returns no text the checks of the content are skipped, and only the report's
    // existence and its bands are tested.
    if (const auto text = PdfText(*rs, dir.filePath(QStringLiteral("source.pdf")))) {
        for (const char *shown : {"Паспортные данные источника теплоснабжения", "Котельная №1", "Характеристики по сетям", "130/70", "Нет",
                                  "Химводоочистка", "атмосферный", "Кирпич", "Три водогрейных котла"})
            EXPECT_TRUE(text->contains(QString::fromUtf8(shown))) << shown << "\n" << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("60")));
    }
    // A source feeding no network: the band stays empty.
    srv.Exec(QStringLiteral("DELETE FROM IstokParams WHERE IdObject = 1 AND IdIstok = ?"), {source});
    // Open would overwrite the pointer and leave the first card alive. The local card pointer is
    // invalid from here until the next line.
    delete fCard.data();
    card = Open();
    rs = card->Report();
    ASSERT_TRUE(rs);
    if (const auto text = PdfText(*rs, dir.filePath(QStringLiteral("none.pdf")))) {
        EXPECT_TRUE(text->contains(QStringLiteral("Характеристики по сетям")));
        EXPECT_FALSE(text->contains(QStringLiteral("130/70")));
    }
    // A failed networks read: its message and no printout.
    srv.Run([](ServerEngine &e) {
        // The replacement fails in every mode. The card is already open, so the message can come
        // only from the reading that Report does itself.
        e.Methods().Replace(QStringLiteral("IstokNetworkParams"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("нет")); });
    });
    TUserTalk talk;
    EXPECT_FALSE(card->Report());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось получить данные по напорным характеристикам!")});
}
