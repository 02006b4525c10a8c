// The one-stage serial and the open hot-water system cards against the stand-in server: every
// control from the stored value to the shown text and back under both load units, the hidden
// loss shares, the back-pressure check without a supply check, the heat group's level 1 on the
// temperatures; the open card's draw-off, circulation and flow-setting rules, its elevator list,
// its network base, access and its save that stops at the first refused row.
#include "SystemCardKit.h"
#include "UserTalk.h"
#include "cards/consumer/GVSelevForm.h"
#include "cards/consumer/GVSposlForm.h"
#include "cards/consumer/InletPipeGroup.h"
#include "model/ObjectsManadger.h"
#include "refbooks/RefBooksInstall.h"
#include "shell/TempRezhim.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

// Every test starts with one consumer that already has a row for both systems, so either card can
// be opened on the same house id. The system codes matter too: the PipesIn rows are told apart by
// Cod, 'GVS1p' for the one-stage card and 'GVSel' for the open one.
struct OneStageAndOpenCards : SystemCardFixture
{
    void SetUp() override
    {
        SystemCardFixture::SetUp();
        InstallRefBooks();
        house = ElemId("Жилой дом ул. Северная, 1");
        MakeSystem("GVSPredZSOSource", "GVS1p", house);
        MakeSystem("GVSelevSource", "GVSel", house);
        // The id is read from the table, so no test relies on a fixed one. An empty spr_ElevTypes
        // would give NULL and so 0, which is the value stored for "Не указано".
        elevator = Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_ElevTypes")).toInt();
    }
    // Sql must hold exactly one placeholder, which takes the house id. Callers join several
    // columns with '/' to compare them in one go. In SQLite a NULL operand makes the whole joined
    // text NULL, hence the IFNULL around columns that may be empty.
    QString Text(const QString &Sql) { return Scalar(Sql, {house}).toString(); }
    int house = 0, elevator = 0;
};

// The texts come in index order, so a single comparison covers the number of items, their wording
// and the index that each one has.
QStringList Items(const QComboBox *Box)
{
    QStringList out;
    for (int i = 0; i < Box->count(); ++i)
        out << Box->itemText(i);
    return out;
}

} // namespace

TEST_F(OneStageAndOpenCards, TheOneStageCardShowsAndStoresEveryFieldAndNeverTheLossShares)
{
    using T = TGVSpredZSOForm;
    // Each row names a column, the edit that shows it and two differing values, so a save that
    // left the first value in place is noticed. The fifth member is true only for the four load
    // columns, the ones that depend on the load unit. The last flag marks the two rows of the
    // inlet pipe, DiamPodpor and DlinaP.
    const QVector<SysEditRow<T>> rows = {
        {"NagrO", [](T &c) { return c.NagrOEdit; }, 1500, 2.5, true},
        {"NagrO_ES", [](T &c) { return c.NagrESOEdit; }, 1200, 3.25, true},
        {"NagrO_Koef", [](T &c) { return c.KoefNagrOEdit; }, 1.25, 1.5, false},
        {"TempO", [](T &c) { return c.TemperOtopEdit; }, 20, 18, false},
        {"Sopr", [](T &c) { return c.SoprOtopEdit; }, 2.5, 3.5, false},
        {"NagrGVS", [](T &c) { return c.NagrGVSEdit; }, 2500, 3, true},
        {"NagrGVS_ES", [](T &c) { return c.NagrESGVSEdit; }, 400, 0.75, true},
        {"NagrGVS_Koef", [](T &c) { return c.KoefNagrGVSEdit; }, 1.1, 0.9, false},
        {"TempGVS", [](T &c) { return c.TemperGVSEdit; }, 60, 55, false},
        {"SoprGVS", [](T &c) { return c.SoprGVS1Edit; }, 4.5, 5.5, false},
        {"StepNedogrev", [](T &c) { return c.DBEdit7; }, 5, 6, false},
        {"KolGVS", [](T &c) { return c.KolGVSEdit; }, 2, 3, false},
        {"DiamGVS", [](T &c) { return c.DiamGVSEdit; }, 4.5, 5, false},
        {"KolBypass", [](T &c) { return c.KolBypassEdit; }, 1, 2, false},
        {"DiamShBypass", [](T &c) { return c.DiamBypassEdit; }, 6, 6.5, false},
        {"Kol", [](T &c) { return c.KolShaibEdit; }, 3, 4, false},
        {"Diam", [](T &c) { return c.DiamEdit; }, 12.5, 9.5, false},
        {"NumElev", [](T &c) { return c.NumElevEdit; }, 3, 4, false},
        {"DiamKam", [](T &c) { return c.DiamKamEdit; }, 25, 28, false},
        {"Soplo", [](T &c) { return c.SoploEdit; }, 6.5, 7, false},
        // No inlet temperature question on this card: 150 is taken as typed.
        {"Tau1", [](T &c) { return c.TempPerPEd; }, 95, 150, false},
        {"ObemIspDoc", [](T &c) { return c.DBEdit1; }, 1.5, 2.5, false},
        {"DiamPodpor", [](T &c) { return c.PodporDiam; }, 10, 11, false, true},
        {"DlinaP", [](T &c) { return c.Inlet->DlinaPEdit; }, 10, 12.5, false, true},
    };
    // Connection 1 hides the elevator edits, as the end of this test shows, so 0 is stored to keep
    // them open for typing.
    Exec(QStringLiteral("UPDATE GVSPredZSOSource SET Sposob = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    // Podpor = 1 opens the back-pressure diameter, which is disabled while its box is clear. The
    // two shares get values of their own so that the read after all the saves can show they were
    // left alone.
    Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 1, DolP = 0.7, DolO = 0.6 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'GVS1p'"), {house});
    {
        // The recorder lives only for this block. Since 150 is among the typed temperatures, empty
        // lists of boxes and questions also prove that it passes without a word to the user.
        TUserTalk talk;
        SysCheckEveryEdit<T>(*this, "GVSPredZSOSource", "GVS1p", house, rows);
        EXPECT_TRUE(talk.Boxes.isEmpty() && talk.Questions.isEmpty()) << (talk.Boxes + talk.Questions).join('|').toStdString();
    }
    auto c = Open<T>(house);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: ГВС 1-ступ. посл. + ЗСО"));
    EXPECT_EQ(c->Kind(), 5);
    // These members stay null on this card, so code that works on the class's controls has to test
    // them before use.
    EXPECT_EQ(c->SoprGVS2Edit, nullptr);
    EXPECT_EQ(c->SummerGroup, nullptr);
    EXPECT_EQ(c->VodPod2CBox, nullptr);
    // The card has not been shown, so isVisible would be false for every widget and prove nothing.
    // isVisibleTo tells whether the widget would appear together with the card. The casts give the
    // list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(c->Inlet->DolLab), static_cast<QWidget *>(c->Inlet->DolPEdit), static_cast<QWidget *>(c->Inlet->DolOEdit)})
        EXPECT_FALSE(w->isVisibleTo(c.get()));
    EXPECT_EQ(Text(QStringLiteral("SELECT DolP || '/' || DolO FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'GVS1p'")), QStringLiteral("0.7/0.6"));
    // The regulator, the device, the water heater and the schedule's return temperature.
    TempRezhim.Tau2o_r = 70;
    c = Open<T>(house);
    EXPECT_EQ(c->TempPerOEd->text(), QStringLiteral("70"));
    const int heater = Scalar(QStringLiteral("SELECT MAX(Id) FROM Vodopodogrev")).toInt();
    c->UseRegCBox->setChecked(true);
    SysTypeIn(c->DBEdit2, QStringLiteral("РТ-5"));
    // The entry is looked up by the id it carries, not by its text or place. Were the heater
    // missing from the list, findData would give -1 and the comparison with the stored id would
    // fail.
    c->VodPod1CBox->setCurrentIndex(c->VodPod1CBox->findData(heater));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT UseRegul || '/' || RegulInfo || '/' || IdVodPod1 FROM GVSPredZSOSource WHERE IdObject = 1 AND Id = ?")),
              QStringLiteral("1/РТ-5/%1").arg(heater));
    // "прямое" hides the elevator and keeps its stored values; the opener reads the connection.
    c = Open<T>(house);
    // From here isVisible is used, and it can be true only once the window itself is shown.
    c->show();
    EXPECT_TRUE(c->NumElevEdit->isVisible());
    // Setting the index from code does not send Qt's activated signal, which belongs to a user's
    // choice, so the handler is called by hand. The other combo boxes in these tests are driven
    // the same way.
    c->CBox1->setCurrentIndex(1);
    c->CBox1Change();
    EXPECT_FALSE(c->NumElevEdit->isVisible());
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(c->ConnectionType(), 1);
    // The 4 is the second NumElev value of the table above: it outlives a save made while its edit
    // is hidden.
    EXPECT_EQ(Text(QStringLiteral("SELECT Sposob || '/' || NumElev FROM GVSPredZSOSource WHERE IdObject = 1 AND Id = ?")), QStringLiteral("1/4"));
}

TEST_F(OneStageAndOpenCards, TheOneStageCardRefusesOnlyAMissingBackPressureDiameter)
{
    // With the box ticked both "0" and an empty text count as missing. With it clear the same "0"
    // is saved, so the check depends on the box and not on the number alone.
    const struct
    {
        bool podpor;
        const char *diam;
        // Whether the save succeeds, and with it whether a message appears and Tau1 reaches the
        // table.
        bool saved;
    } cases[] = {{true, "0", false}, {true, "", false}, {false, "0", true}, {true, "8", true}};
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.diam) + (cs.podpor ? "+" : "-"));
        auto c = Open<TGVSpredZSOForm>(house);
        c->show();
        // A click toggles, and the box opens in the state that earlier cases left stored. It is
        // therefore clicked only when it differs from the wanted state.
        if (c->PodporCheck->isChecked() != cs.podpor)
            QTest::mouseClick(c->PodporCheck, Qt::LeftButton);
        EXPECT_EQ(c->PodporDiam->isEnabled(), cs.podpor);
        // setText also reaches a disabled edit, which the third case needs because its box is
        // clear.
        c->PodporDiam->setText(QString::fromLatin1(cs.diam));
        // The 150 serves as a marker: it is found in the table only if the save went through.
        SysTypeIn(c->TempPerPEd, QStringLiteral("150"));
        TUserTalk talk;
        EXPECT_EQ(c->SaveSystem(), cs.saved);
        EXPECT_TRUE(talk.Questions.isEmpty());
        EXPECT_EQ(talk.Boxes, cs.saved ? QStringList() : QStringList{QStringLiteral("Не задан диаметр подпорной шайбы!")});
        if (!cs.saved)
            EXPECT_EQ(c->focusWidget(), c->PodporDiam);
        // Adding 0.0 makes the value a real number, which QVariant turns into "150" without a
        // decimal part. NULL plus 0.0 stays NULL and is read as '-'.
        EXPECT_EQ(Text(QStringLiteral("SELECT IFNULL(Tau1 + 0.0, '-') FROM GVSPredZSOSource WHERE IdObject = 1 AND Id = ?")),
                  cs.saved ? QStringLiteral("150") : QStringLiteral("-"));
        // Emptied again, so that a refused case cannot find the 150 of an earlier accepted one.
        Exec(QStringLiteral("UPDATE GVSPredZSOSource SET Tau1 = NULL WHERE IdObject = 1 AND Id = ?"), {house});
    }
}

TEST_F(OneStageAndOpenCards, TheOneStageCardsTemperaturesCloseAtLevelOneOfItsHeatGroup)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // The level is set before Open and each level gets a new card, so nothing is carried over
        // from the level before.
        SetLevel("GVSpredZSO", level);
        auto c = Open<TGVSpredZSOForm>(house);
        for (QLineEdit *e : {c->NagrGVSEdit, c->KolGVSEdit, c->DiamBypassEdit, c->TemperOtopEdit}) {
            EXPECT_EQ(e->isEnabled(), level >= 1);
            // Only level 1 makes the edits read-only. At level 0 they are disabled instead, with
            // the read-only flag left off.
            EXPECT_EQ(e->isReadOnly(), level == 1);
        }
        // Unlike the loads, these two are disabled at level 1, not merely read-only.
        for (QLineEdit *e : {c->TempPerPEd, c->TempPerOEd})
            EXPECT_EQ(e->isEnabled(), level == 2);
        EXPECT_EQ(c->CBox1->isEnabled(), level == 2);
        // The water heater list and the two buttons stay open at all three levels.
        for (QWidget *w : QList<QWidget *>{c->VodPod1CBox, c->VodPodBtn, c->ElevsBtn})
            EXPECT_TRUE(w->isEnabled());
    }
}

TEST_F(OneStageAndOpenCards, TheOpenCardShowsAndStoresEveryFieldInEitherUnit)
{
    using T = TGVSelevForm;
    // Laid out as for the one-stage card, with the load unit flag on NagrGVS and Nagr_ES. The last
    // two rows belong to the inlet pipe.
    const QVector<SysEditRow<T>> rows = {
        {"NagrGVS", [](T &c) { return c.NagrDBEdit; }, 1500, 2.5, true},
        {"Nagr_ES", [](T &c) { return c.NagrESDBEdit; }, 1200, 3.25, true},
        {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
        {"TempGVS", [](T &c) { return c.TempGVSEdit; }, 60, 55, false},
        {"KoefPSush", [](T &c) { return c.KoefPSEdit; }, 0.2, 0.3, false},
        {"TempVoz", [](T &c) { return c.TempVozEdit; }, 20, 18, false},
        {"Sopr", [](T &c) { return c.SoprEdit; }, 2.5, 3.5, false},
        {"DolRashodCirk", [](T &c) { return c.DolRashodEdit; }, 0.1, 0.15, false},
        {"KolShaib", [](T &c) { return c.KolShaibDBEdit; }, 1, 2, false},
        {"DiamShaib", [](T &c) { return c.DiamDBEdit; }, 5, 5.5, false},
        {"KolShaib_2", [](T &c) { return c.KolShaib2Edit; }, 3, 4, false},
        {"DiamShaib_2", [](T &c) { return c.DiamShaib2Edit; }, 7, 7.5, false},
        {"NumElev", [](T &c) { return c.NumElevEdit; }, 2, 3, false},
        {"Soplo", [](T &c) { return c.SoploEdit; }, 6.5, 7, false},
        {"DiamKam", [](T &c) { return c.KamEdit; }, 25, 28, false},
        {"Tsmesh", [](T &c) { return c.TempSmeshEdit; }, 70, 75, false},
        {"SherP", [](T &c) { return c.Inlet->SherPEdit; }, 0.5, 0.25, false, true},
        {"DolO", [](T &c) { return c.Inlet->DolOEdit; }, 0.2, 0.3, false, true},
    };
    // This state opens the edits that rules would otherwise close: SmesType 3 the elevator group,
    // UseCirkLine 1 the circulation panel and TipRashod 0 the share edit.
    Exec(QStringLiteral("UPDATE GVSelevSource SET SmesType = 3, UseCirkLine = 1, TipRashod = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    SysCheckEveryEdit<T>(*this, "GVSelevSource", "GVSel", house, rows);
    auto c = Open<T>(house);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: ГВС - открытая"));
    EXPECT_EQ(c->Kind(), 6);
    // The draw-off index and the circulation flag come back as stored above, so the saves made for
    // the other fields did not disturb them.
    EXPECT_EQ(c->DrawOffIndex(), 3);
    EXPECT_TRUE(c->Circulation());
}

TEST_F(OneStageAndOpenCards, TheOpenCardsDrawOffCirculationAndFlowRules)
{
    auto c = Open<TGVSelevForm>(house);
    // The order matters as much as the words, since the index is what goes into SmesType: "Под" at
    // index 1 is stored as 1 further down.
    c->show();
    // A heating network of base 0: four draw-off types; "Под + Обр" stored.
    EXPECT_EQ(Items(c->RegTypeCBox), (QStringList{"Под + Обр", "Под", "Обр", "Элеватор"}));
    EXPECT_EQ(c->RegTypeCBox->currentIndex(), 0);
    EXPECT_FALSE(c->ElevGBox->isEnabled());
    EXPECT_FALSE(c->HasCircCB->isChecked());
    EXPECT_FALSE(c->CirkPanel->isEnabled());
    // "Элеватор" ticks and locks the circulation and opens the panel; "Под" unlocks it, ticked.
    c->RegTypeCBox->setCurrentIndex(3);
    c->RegTypeCBoxChange();
    EXPECT_TRUE(c->ElevGBox->isEnabled());
    EXPECT_TRUE(c->HasCircCB->isChecked());
    EXPECT_FALSE(c->HasCircCB->isEnabled());
    EXPECT_TRUE(c->CirkPanel->isEnabled());
    c->RegTypeCBox->setCurrentIndex(1);
    c->RegTypeCBoxChange();
    EXPECT_FALSE(c->ElevGBox->isEnabled());
    EXPECT_TRUE(c->HasCircCB->isEnabled());
    EXPECT_TRUE(c->HasCircCB->isChecked());
    // Clearing the circulation closes the panel; its values are still saved as they stand.
    c->HasCircCB->click();
    EXPECT_FALSE(c->CirkPanel->isEnabled());
    // The edit lies in the closed panel, so its text is set directly. The decimal comma is turned
    // into a point on the way to the table, where 0.4 is read.
    c->KoefPSEdit->setText(QStringLiteral("0,4"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT SmesType || '/' || IFNULL(UseCirkLine, 0) || '/' || KoefPSush FROM GVSelevSource WHERE IdObject = 1 AND Id = ?")),
              QStringLiteral("1/0/0.4"));
    EXPECT_EQ(c->DrawOffIndex(), 1);
    EXPECT_FALSE(c->Circulation());
    // The flow-setting way: 0 the share, 1 the drop, anything else neither.
    const struct
    {
        int stored;
        bool share, drop;
    } ways[] = {{0, true, false}, {1, false, true}, {5, false, false}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.stored);
        // The save above left UseCirkLine at 0. It is put back to 1 so that the three cases differ
        // by TipRashod alone.
        Exec(QStringLiteral("UPDATE GVSelevSource SET TipRashod = ?, UseCirkLine = 1 WHERE IdObject = 1 AND Id = ?"), {w.stored, house});
        c = Open<TGVSelevForm>(house);
        EXPECT_EQ(c->DolRashodEdit->isEnabled(), w.share);
        EXPECT_EQ(c->DolRashodLab->isEnabled(), w.share);
        EXPECT_EQ(c->DeltaTempEdit->isEnabled(), w.drop);
    }
    // The card is still the one opened with the stored 5, where neither edit was open. Choosing
    // index 1 opens the drop, and the save replaces the 5 with 1.
    c->TipRashodCBox->setCurrentIndex(1);
    c->TipRashodCBoxChange();
    EXPECT_TRUE(c->DeltaTempEdit->isEnabled());
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT TipRashod FROM GVSelevSource WHERE IdObject = 1 AND Id = ?")), QStringLiteral("1"));
}

TEST_F(OneStageAndOpenCards, TheOpenCardsElevatorListNetworkBaseAndAccess)
{
    // Stored 0: no type chosen, and none written back; "Не указано" writes 0; a book's type its id.
    Exec(QStringLiteral("UPDATE GVSelevSource SET ElevType = 0, SmesType = 3 WHERE IdObject = 1 AND Id = ?"), {house});
    auto c = Open<TGVSelevForm>(house);
    EXPECT_EQ(c->ElevatorsCB->itemText(0), QStringLiteral("Отсутствует"));
    EXPECT_EQ(c->ElevatorsCB->itemText(1), QStringLiteral("Не указано"));
    EXPECT_EQ(c->ElevatorsCB->currentIndex(), -1);
    // Found by id, because the list starts with two entries that are not in the book, so positions
    // do not match the table.
    c->ElevatorsCB->setCurrentIndex(c->ElevatorsCB->findData(elevator));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT ElevType FROM GVSelevSource WHERE IdObject = 1 AND Id = ?")), QString::number(elevator));
    c = Open<TGVSelevForm>(house);
    EXPECT_EQ(c->ElevatorsCB->currentData().toInt(), elevator);
    c->ElevatorsCB->setCurrentIndex(1);
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT ElevType FROM GVSelevSource WHERE IdObject = 1 AND Id = ?")), QStringLiteral("0"));
    // Another network base: three types, a stored elevator shows none and stays stored.
    Man().ActiveNetwork.Base = 1;
    c = Open<TGVSelevForm>(house);
    // The base is put back as soon as the card is open. The card built its list while opening and
    // still has three types afterwards.
    Man().ActiveNetwork.Base = nbHeating;
    EXPECT_EQ(c->RegTypeCBox->count(), 3);
    EXPECT_EQ(c->RegTypeCBox->currentIndex(), -1);
    EXPECT_FALSE(c->ElevGBox->isEnabled());
    // The typed 58 proves that the row was written, so the 3 beside it was really kept by a save.
    // Joined inside SQLite, a real number keeps its decimal part and reads "58.0".
    SysTypeIn(c->TempGVSEdit, QStringLiteral("58"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT SmesType || '/' || TempGVS FROM GVSelevSource WHERE IdObject = 1 AND Id = ?")), QStringLiteral("3/58.0"));
    // Level 1 of the heat group: the circulation box closed whatever the draw-off type.
    Exec(QStringLiteral("UPDATE GVSelevSource SET SmesType = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetLevel("GVSdros", level);
        c = Open<TGVSelevForm>(house);
        // The open card takes its level from the key "GVSdros", while the one-stage card takes it
        // from "GVSpredZSO".
        EXPECT_EQ(c->MainAcc, level);
        EXPECT_EQ(c->HasCircCB->isEnabled(), level == 2);
        EXPECT_EQ(c->RegTypeCBox->isEnabled(), level == 2);
        EXPECT_EQ(c->TempGVSEdit->isReadOnly(), level == 1);
        EXPECT_EQ(c->KolShaib2Edit->isEnabled(), level >= 1);
        EXPECT_EQ(c->TipRashodCBox->isEnabled(), level == 2);
    }
}

TEST_F(OneStageAndOpenCards, TheOpenCardStopsAtARefusedSystemRowAndLeavesTheInletAsItWas)
{
    auto c = Open<TGVSelevForm>(house);
    // One text shows both rows at once, the system's temperature before the slash and the inlet's
    // length after it, with '-' for a value that was never stored.
    const QString read = QStringLiteral("SELECT IFNULL(s.TempGVS, '-') || '/' || IFNULL(p.DlinaP, '-') FROM GVSelevSource s JOIN PipesIn p ON p.IdObject = 1 "
                                        "AND p.ParentId = s.Id AND p.Cod = 'GVSel' WHERE s.IdObject = 1 AND s.Id = ?");
    // RAISE(ABORT) makes SQLite undo the statement and report an error, so the server refuses any
    // update of this table until the trigger is dropped.
    Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON GVSelevSource BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    SysTypeIn(c->TempGVSEdit, QStringLiteral("62"));
    SysTypeIn(c->Inlet->DlinaPEdit, QStringLiteral("9"));
    {
        TUserTalk talk;
        EXPECT_FALSE(c->SaveSystem());
        ASSERT_FALSE(talk.Boxes.isEmpty());
        EXPECT_TRUE(talk.Boxes.first().startsWith(QStringLiteral("Проблемы с записью данных ГВС-дроссель откр."))) << talk.Boxes.join('|').toStdString();
    }
    // The inlet has no trigger at this point, yet its 9 was not stored: the system row goes first
    // and its refusal ends the save.
    EXPECT_EQ(Text(read), QStringLiteral("-/-"));
    Exec(QStringLiteral("DROP TRIGGER Refuse"));
    Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON PipesIn BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        TUserTalk talk;
        // The same card is saved again with nothing retyped, so the 62 and the 9 must have
        // survived the first refusal.
        EXPECT_FALSE(c->SaveSystem());
        ASSERT_FALSE(talk.Boxes.isEmpty());
        // The text for the system row is the beginning of this one, so the part in brackets is
        // what shows that the inlet was refused.
        EXPECT_TRUE(talk.Boxes.first().startsWith(QStringLiteral("Проблемы с записью данных ГВС-дроссель откр. (подводящий участок)")));
    }
    // The system row written before the refusal stays written: a failure at the inlet does not
    // take the 62 back.
    EXPECT_EQ(Text(read), QStringLiteral("62.0/-"));
    Exec(QStringLiteral("DROP TRIGGER Refuse"));
}
