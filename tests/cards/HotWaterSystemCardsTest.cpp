// The parallel, the two-stage mixed and the two two-stage serial hot-water system cards against
// the stand-in server: every control from the stored value to the shown text and back under both load units,
// the load trios that follow their own contract loads, the water-heater lists, the twins'
// differences, their posting and a refused first apply, the dependent card's checks and elevator
// fields, the missing-row rule and the access levels.
#include "SystemCardKit.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "UserTalk.h"
#include "cards/consumer/GVSposlForm.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/PotrGVS2smForm.h"
#include "cards/consumer/PotrGVSparForm.h"
#include "refbooks/RefBooksInstall.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Shared ground for the hot-water card tests. SetUp runs the base fixture first, then installs the
// reference books, and only then reads the ids, so each test starts with the ids of one house, one
// school and two water heaters. The tests run the mixed card on the school and the parallel and
// serial cards on the house.
struct HotWaterCards : SystemCardFixture
{
    void SetUp() override
    {
        SystemCardFixture::SetUp();
        InstallRefBooks();
        house = ElemId("Жилой дом ул. Северная, 1");
        school = ElemId("Школа ул. Северная, 3");
        // The lowest and the highest id stand for two different heaters only while the book has at
        // least two rows. On an empty book MIN gives NULL, which toInt turns into 0; the
        // heater-list test asserts against both cases before it relies on them.
        heater = Scalar(QStringLiteral("SELECT MIN(Id) FROM Vodopodogrev")).toInt();
        heater2 = Scalar(QStringLiteral("SELECT MAX(Id) FROM Vodopodogrev")).toInt();
    }
    // A stored value of the row of Id as text.
    QString Text(const QString &Sql, int Id) { return Scalar(Sql, {Id}).toString(); }
    int house = 0, school = 0, heater = 0, heater2 = 0;
};

// The rows both serial cards share.
template <class T>
QVector<SysEditRow<T>> HwSerialRows()
{
    // Each row names a column, the edit that shows it, two values and the load flag, which is set
    // on the loads but not on their coefficients. The trailing true marks fields of the inlet,
    // such as DlinaP, which the posting test reads back from PipesIn. The lambdas use plain member
    // names, so the list compiles only for a card that has every one of these edits. The vector is
    // returned by value so that a caller can append the fields of its own card.
    return {
        {"NagrO_R", [](T &c) { return c.NagrOEdit; }, 1500, 2.5, true},
        {"NagrO_ES", [](T &c) { return c.NagrESOEdit; }, 1200, 3.25, true},
        {"NagrO_Koef", [](T &c) { return c.KoefNagrOEdit; }, 1.25, 1.5, false},
        {"TempO_R", [](T &c) { return c.TemperOtopEdit; }, 20, 18, false},
        {"Sopr", [](T &c) { return c.SoprOtopEdit; }, 2.5, 3.5, false},
        {"NagrGVS_R", [](T &c) { return c.NagrGVSEdit; }, 2500, 3, true},
        {"NagrGVS_ES", [](T &c) { return c.NagrESGVSEdit; }, 400, 0.75, true},
        {"NagrGVS_Koef", [](T &c) { return c.KoefNagrGVSEdit; }, 1.1, 0.9, false},
        {"TempGVS_R", [](T &c) { return c.TemperGVSEdit; }, 60, 55, false},
        // The edit of the second stage holds "Sopr2", that of the first "Sopr1".
        {"Sopr2", [](T &c) { return c.SoprGVS1Edit; }, 4.5, 5.5, false},
        {"Sopr1", [](T &c) { return c.SoprGVS2Edit; }, 1.5, 2.75, false},
        {"TempObr", [](T &c) { return c.Edit1; }, 30, 35, false},
        {"Kol", [](T &c) { return c.KolShaibEdit; }, 3, 4, false},
        {"Diam", [](T &c) { return c.DiamEdit; }, 12.5, 9.5, false},
        {"LSopr", [](T &c) { return c.DBEdit3; }, 1.5, 2.5, false},
        {"LTempObr", [](T &c) { return c.DBEdit4; }, 40, 42, false},
        {"LKol", [](T &c) { return c.DBEdit5; }, 2, 3, false},
        {"LDiam", [](T &c) { return c.DBEdit6; }, 6.5, 7.5, false},
        {"DlinaP", [](T &c) { return c.Inlet->DlinaPEdit; }, 10, 12.5, false, true},
        {"DolO", [](T &c) { return c.Inlet->DolOEdit; }, 0.2, 0.3, false, true},
    };
}

} // namespace

// No MakeSystem call comes first, so the school's GVS2StupSource row must already be in the test
// base. The serial and parallel cards, in contrast, have their rows made for the house before they
// open.
TEST_F(HotWaterCards, TheMixedCardShowsAndStoresEveryFieldInEitherUnit)
{
    using T = TPotrGVS2smForm;
    // The card has two complete load trios, the RNagr one and the SNagr one, and both need rows
    // here, because each has its own contract load and coefficient edit. SherO belongs to the
    // inlet and so carries the trailing flag.
    const QVector<SysEditRow<T>> rows = {
        {"RNagr", [](T &c) { return c.NagrDBEdit; }, 1500, 2.5, true},
        {"Nagr_ES", [](T &c) { return c.NagrESDBEdit; }, 1200, 3.25, true},
        {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
        {"SNagr", [](T &c) { return c.SNagrDBEdit; }, 3000, 4.5, true},
        {"NagrS_ES", [](T &c) { return c.SNagrESDBEdit; }, 2800, 4.25, true},
        {"NagrS_Koef", [](T &c) { return c.KoefNagrSEdit; }, 1.05, 1.2, false},
        {"Temper", [](T &c) { return c.TemperDBEdit; }, 60, 55, false},
        {"Sopr", [](T &c) { return c.SoprDBEdit; }, 2.5, 3.5, false},
        {"TempObr", [](T &c) { return c.TempObrDBEdit; }, 30, 32, false},
        {"StepNedogrev", [](T &c) { return c.DBEdit3; }, 5, 7.5, false},
        {"Kol", [](T &c) { return c.KolShaibDBEdit; }, 3, 4, false},
        {"Diam", [](T &c) { return c.DiamDBEdit; }, 12.5, 9.5, false},
        {"SherO", [](T &c) { return c.Inlet->SherOEdit; }, 0.5, 0.25, false, true},
    };
    SysCheckEveryEdit<T>(*this, "GVS2StupSource", "GVS2sm", school, rows);
    auto c = Open<T>(school);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: ГВС 2-ступенчатая смешанная"));
    EXPECT_EQ(c->ApplyBtn->toolTip(), QStringLiteral("Записать изменения и закрыть форму"));
    // The regulator.
    c->UseRegCBox->setChecked(true);
    // The regulator's check box and text do not fit the numeric row table, so they are set and
    // read back by hand. In SQL, joining with || gives NULL if either column is NULL, so a column
    // left unwritten fails the comparison too.
    SysTypeIn(c->DBEdit2, QStringLiteral("РТ-3"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT UseRegul || '/' || RegulInfo FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), school), QStringLiteral("1/РТ-3"));
}

TEST_F(HotWaterCards, TheMixedCardsTwoLoadPairsFollowTheirOwnContractLoads)
{
    // The setting is changed before a card is opened, and the second half opens a new card after
    // switching it off. The test therefore holds whether a card reads the setting at opening or at
    // each recalculation.
    ParamSet.Tables.AutoCalcNagr = true;
    auto c = Open<TPotrGVS2smForm>(school);
    SysTypeIn(c->NagrESDBEdit, QStringLiteral("1,5"));
    SysTypeIn(c->KoefNagrEdit, QStringLiteral("1,2"));
    // 1.5 × 1.2 = 1.8 goes to the first trio alone. The combined load must stay empty, which shows
    // that typing in one trio does not recalculate the other.
    EXPECT_EQ(c->NagrDBEdit->text(), SysText(1.8));
    EXPECT_EQ(c->SNagrDBEdit->text(), QString());
    SysTypeIn(c->SNagrESDBEdit, QStringLiteral("2"));
    SysTypeIn(c->KoefNagrSEdit, QStringLiteral("1,5"));
    // 2 × 1.5 = 3 in the combined trio, while the first result stays at 1.8.
    EXPECT_EQ(c->SNagrDBEdit->text(), SysText(3));
    EXPECT_EQ(c->NagrDBEdit->text(), SysText(1.8));
    // A text that is no number gives "0" in its own pair only (the key filter lets no letter
    // in: an empty text is what the user can leave).
    SysTypeIn(c->KoefNagrSEdit, QString());
    EXPECT_EQ(c->SNagrDBEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(c->NagrDBEdit->text(), SysText(1.8));
    // setText goes round the key filter and counts as no user edit, so the recalculation is called
    // directly afterwards. This reaches the branch for unreadable text that typed keys cannot.
    c->KoefNagrEdit->setText(QStringLiteral("abc"));
    c->NagrUpdate();
    EXPECT_EQ(c->NagrDBEdit->text(), QStringLiteral("0"));
    // The "0" left by the emptied coefficient must not stick: the contract load still reads 2, so
    // a coefficient of 2 gives 2 × 2 = 4.
    c->KoefNagrSEdit->setText(QStringLiteral("2"));
    c->SNagrUpdate();
    EXPECT_EQ(c->SNagrDBEdit->text(), SysText(4));
    // Without the setting nothing follows.
    ParamSet.Tables.AutoCalcNagr = false;
    auto off = Open<TPotrGVS2smForm>(school);
    // The shown loads are remembered before typing because what matters is that they do not
    // change, whatever the row held.
    const QString design = off->NagrDBEdit->text(), combined = off->SNagrDBEdit->text();
    SysTypeIn(off->SNagrESDBEdit, QStringLiteral("5"));
    SysTypeIn(off->NagrESDBEdit, QStringLiteral("5"));
    EXPECT_EQ(off->SNagrDBEdit->text(), combined);
    EXPECT_EQ(off->NagrDBEdit->text(), design);
}

TEST_F(HotWaterCards, WaterHeaterListsShowNoChoiceForZeroKeepUnknownIdsAndRefillAfterTheBook)
{
    ASSERT_GT(heater, 0);
    ASSERT_NE(heater, heater2);
    const QString read = QStringLiteral("SELECT IdVodPod1 || '/' || IdVodPod2 FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?");
    // 0 and 999 are the two stored values that match no heater in the list. The id 999 must stay
    // absent from the book for the second case to mean anything.
    Exec(QStringLiteral("UPDATE GVS2StupSource SET IdVodPod1 = 0, IdVodPod2 = 999 WHERE IdObject = 1 AND Id = ?"), {school});
    auto c = Open<TPotrGVS2smForm>(school);
    // "Не задано" first in both lists, then the book's rows; 0 and an unknown id show no choice.
    EXPECT_EQ(c->VodPod1CBox->itemText(0), QStringLiteral("Не задано"));
    // The first check ties the two lists to each other and the next ties one of them to the book,
    // so together they fix the length of both: one "Не задано" entry plus one per heater.
    EXPECT_EQ(c->VodPod1CBox->count(), c->VodPod2CBox->count());
    EXPECT_EQ(c->VodPod1CBox->count(), 1 + Scalar(QStringLiteral("SELECT COUNT(*) FROM Vodopodogrev")).toInt());
    EXPECT_EQ(c->VodPod1CBox->currentIndex(), -1);
    EXPECT_EQ(c->VodPod2CBox->currentIndex(), -1);
    // The edit is made in an unrelated field so that the save has a change to write. Lists without
    // a choice must then leave their columns alone: writing 0 for index -1 would turn 999 into 0
    // and lose the stored id.
    SysTypeIn(c->TemperDBEdit, QStringLiteral("58"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(read, school), QStringLiteral("0/999"));
    // "Не задано" saves 0; a heater its id.
    c->VodPod2CBox->setCurrentIndex(0);
    // The entry is looked up by id, since its position depends on the book. findData gives -1 for
    // an id that is not there, which would clear the choice instead of setting it.
    c->VodPod1CBox->setCurrentIndex(c->VodPod1CBox->findData(heater2));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(read, school), QStringLiteral("%1/0").arg(heater2));
    // The book's button: the choices kept over the refill, a heater added to the book offered.
    c->VodPod2CBox->setCurrentIndex(c->VodPod2CBox->findData(heater));
    // The driver has to exist before the click, because a modal window holds up the click until it
    // is closed. The handler adds the heater while the book is open, so the card can learn of it
    // only by refilling its lists afterwards.
    ModalDriver driver([&](QWidget *w) {
        Exec(QStringLiteral("INSERT INTO Vodopodogrev (Caption) VALUES ('Новый подогреватель')"));
        w->close();
    });
    QTest::mouseClick(c->VodPodBtn, Qt::LeftButton);
    EXPECT_FALSE(driver.seen.isEmpty());
    EXPECT_GE(c->VodPod1CBox->findText(QStringLiteral("Новый подогреватель")), 0);
    EXPECT_GE(c->VodPod2CBox->findText(QStringLiteral("Новый подогреватель")), 0);
    // The ids are compared rather than the indexes, because a refill may move an entry to another
    // position.
    EXPECT_EQ(c->VodPod1CBox->currentData().toInt(), heater2);
    EXPECT_EQ(c->VodPod2CBox->currentData().toInt(), heater);
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(read, school), QStringLiteral("%1/%2").arg(heater2).arg(heater));
}

TEST_F(HotWaterCards, TheSerialCardsShowAndStoreEveryFieldInEitherUnit)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    MakeSystem("GVSPoslNSOSource", "GVSspNSO", house);
    {
        using T = TPotrGVSspForm;
        QVector<SysEditRow<T>> rows = HwSerialRows<T>();
        // These fields exist on the ЗСО card only or sit in a different edit on its twin.
        // StepNedogrev is the trap: here it is in DBEdit7, while on the НСО card DBEdit7 holds
        // StepNedogrevGVS and StepNedogrev is in Edit2.
        rows += {{"StepNedogrev", [](T &c) { return c.DBEdit7; }, 5, 6, false},
                 {"NumElev", [](T &c) { return c.NumElevEdit; }, 3, 4, false},
                 {"DiamKam", [](T &c) { return c.DiamKamEdit; }, 25, 28, false},
                 {"Soplo", [](T &c) { return c.SoploEdit; }, 6.5, 7, false},
                 {"Tau1", [](T &c) { return c.TempPerPEd; }, 95, 100, false},
                 {"ObemIspDoc", [](T &c) { return c.DBEdit1; }, 1.5, 2.5, false},
                 {"DiamPodpor", [](T &c) { return c.PodporDiam; }, 10, 11, false, true}};
        // Connection 0 keeps the elevator edits visible, and the Podpor tick set in the next
        // statement enables the back-pressure diameter. Without both, some of the rows above would
        // name edits that are hidden or disabled.
        Exec(QStringLiteral("UPDATE GVSPoslZSOSource SET Sposob = 0 WHERE IdObject = 1 AND Id = ?"), {house});
        Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 1 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'GVSsp'"), {house});
        SysCheckEveryEdit<T>(*this, "GVSPoslZSOSource", "GVSsp", house, rows);
    }
    {
        using T = TGVSspNSOForm;
        QVector<SysEditRow<T>> rows = HwSerialRows<T>();
        rows += {{"StepNedogrevGVS", [](T &c) { return c.DBEdit7; }, 5, 6, false},
                 {"StepNedogrev", [](T &c) { return c.Edit2; }, 3, 4, false},
                 {"Tau1", [](T &c) { return c.TempPEdit; }, 95, 90, false},
                 {"Tau2", [](T &c) { return c.TempOEdit; }, 70, 65, false}};
        SysCheckEveryEdit<T>(*this, "GVSPoslNSOSource", "GVSspNSO", house, rows);
    }
    // Each stage's edit stands beside the label of its own stage.
    auto z = Open<TPotrGVSspForm>(house);
    // Finds the grid cell of the edit and reads the label in column 0 of the same row. It needs
    // the edit's parent to have a QGridLayout with a QLabel in that column.
    const auto labelBeside = [](QLineEdit *Edit) {
        auto *grid = qobject_cast<QGridLayout *>(Edit->parentWidget()->layout());
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(Edit), &row, &col, &rs, &cs);
        return qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget())->text();
    };
    // The edit names run against the stages: SoprGVS1Edit is labelled as the second stage and is
    // bound to Sopr2, SoprGVS2Edit as the first and is bound to Sopr1. Swapping only the labels or
    // only the columns would show one stage's loss under the other's name.
    EXPECT_EQ(labelBeside(z->SoprGVS1Edit), QStringLiteral("Расчетные потери напора во 2-й ступени, м"));
    EXPECT_EQ(labelBeside(z->SoprGVS2Edit), QStringLiteral("Расчетные потери напора в 1-й ступени, м"));
}

TEST_F(HotWaterCards, TheSerialTwinsDifferAsTheirTableSays)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    MakeSystem("GVSPoslNSOSource", "GVSspNSO", house);
    auto z = Open<TPotrGVSspForm>(house);
    auto n = Open<TGVSspNSOForm>(house);
    // The card pointers are borrowed from z and n, which are given new cards further down, so this
    // table may be used only in the loop that follows it. The two flags say which controls a twin
    // has.
    const struct
    {
        TGVSposlForm *card;
        const char *title, *outlet;
        bool connection, secondCircuit;
    } twins[] = {
        {z.get(), "Паспорт: ГВС 2-ступ. последовательная + ЗСО", "Температура греющего теплоносителя на выходе из подогревателя,  °С", true, false},
        {n.get(), "Паспорт: ГВС 2-ступ. последовательная + НСО", "Температура на выходе из подогревателя,  °С", false, true},
    };
    for (const auto &t : twins) {
        SCOPED_TRACE(t.title);
        EXPECT_EQ(t.card->windowTitle(), QString::fromUtf8(t.title));
        EXPECT_EQ(t.card->Dependent(), t.connection);
        // Controls a twin lacks are null members, not hidden widgets, so shared code has to test
        // the pointer before it touches them.
        EXPECT_EQ(t.card->CBox1 != nullptr, t.connection);
        EXPECT_EQ(t.card->PodporCheck != nullptr, t.connection);
        EXPECT_EQ(t.card->TempPerOEd != nullptr, t.connection);
        EXPECT_EQ(t.card->TempGroup != nullptr, t.secondCircuit);
        EXPECT_EQ(t.card->BakCB != nullptr, t.secondCircuit);
        EXPECT_EQ(t.card->Edit2 != nullptr, t.secondCircuit);
        EXPECT_FALSE(t.card->findChildren<QLabel *>().isEmpty());
        bool outlet = false;
        // The label must match whole, including the double space before the degree sign, so even a
        // change of spacing in the caption fails here.
        for (QLabel *l : t.card->findChildren<QLabel *>())
            outlet = outlet || l->text() == QString::fromUtf8(t.outlet);
        EXPECT_TRUE(outlet);
    }
    // The schedule's return temperature read-only on the dependent card.
    TempRezhim.Tau2o_r = 70;
    // The card is opened again so that it picks up the schedule value set just above; the card
    // opened earlier was filled before that.
    z = Open<TPotrGVSspForm>(house);
    EXPECT_EQ(z->TempPerOEd->text(), QStringLiteral("70"));
    EXPECT_TRUE(z->TempPerOEd->isReadOnly());
    // The tank: a stored 2 shows "Потребитель"; one the list cannot show is kept untouched.
    Exec(QStringLiteral("UPDATE GVSPoslNSOSource SET Bak = 2 WHERE IdObject = 1 AND Id = ?"), {house});
    n = Open<TGVSspNSOForm>(house);
    EXPECT_EQ(n->BakCB->currentText(), QStringLiteral("Потребитель"));
    Exec(QStringLiteral("UPDATE GVSPoslNSOSource SET Bak = 9 WHERE IdObject = 1 AND Id = ?"), {house});
    n = Open<TGVSspNSOForm>(house);
    EXPECT_EQ(n->BakCB->currentIndex(), -1);
    // A change in another field makes the save write the row while the tank list has no choice.
    // The expected 9/57.0 shows that the new temperature arrived and the tank code survived.
    SysTypeIn(n->TemperGVSEdit, QStringLiteral("57"));
    ASSERT_TRUE(n->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT Bak || '/' || TempGVS_R FROM GVSPoslNSOSource WHERE IdObject = 1 AND Id = ?"), house), QStringLiteral("9/57.0"));
}

TEST_F(HotWaterCards, TheSerialCardsPostBothRowsThenApplyAndARefusedFirstApplyStops)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    MakeSystem("GVSPoslNSOSource", "GVSspNSO", house);
    // From here on calls to PotrSystems are logged. The check in the loop expects exactly two
    // entries, one from opening the card and one from saving it, so the log is read once
    // beforehand to drop what came earlier.
    LogCalls({{"PotrSystems", 6}});
    const struct
    {
        const char *table, *type;
        // Each row opens its own card type but hands it over as the common base, which lets one
        // loop body drive both twins. Deleting through the base pointer works because QObject has
        // a virtual destructor.
        std::function<std::unique_ptr<TGVSposlForm>(HotWaterCards &)> open;
        const char *systemText, *inletText;
    } cards[] = {
        {"GVSPoslZSOSource", "GVSsp", [](HotWaterCards &F) -> std::unique_ptr<TGVSposlForm> { return F.Open<TPotrGVSspForm>(F.house); },
         "Проблемы с записью данных ГВС-посл. + ЗСО.", "Проблемы с записью данных ГВС-посл. + ЗСО (подв. участок)"},
        {"GVSPoslNSOSource", "GVSspNSO", [](HotWaterCards &F) -> std::unique_ptr<TGVSposlForm> { return F.Open<TGVSspNSOForm>(F.house); },
         "Проблемы с записью данных ГВС-посл. + НСО.", "Проблемы с записью данных ГВС-посл. + НСО (подв. участок)"},
    };
    for (const auto &cd : cards) {
        SCOPED_TRACE(cd.table);
        const QString table = QString::fromLatin1(cd.table);
        // Reads one field from each of the two rows a save writes, so one text shows which of them
        // changed. PipesIn is matched by Cod as well as ParentId, since the parent id alone does
        // not tell which system type an inlet row belongs to.
        const QString read = QStringLiteral("SELECT IFNULL(s.TempGVS_R, '-') || '/' || IFNULL(p.DlinaP, '-') FROM %1 s JOIN PipesIn p ON p.IdObject = 1 AND p.ParentId = s.Id "
                                            "AND p.Cod = '%2' WHERE s.IdObject = 1 AND s.Id = ?")
                                 .arg(table, QString::fromLatin1(cd.type));
        // Three datasets positioned once per load and once per save, both rows applied.
        Log();
        auto c = cd.open(*this);
        SysTypeIn(c->TemperGVSEdit, QStringLiteral("61"));
        SysTypeIn(c->Inlet->DlinaPEdit, QStringLiteral("8"));
        {
            // Each save gets its own TUserTalk in its own scope, so the messages checked belong to
            // that save alone.
            TUserTalk talk;
            ASSERT_TRUE(c->SaveSystem());
            EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join('|').toStdString();
        }
        const int kind = c->Kind();
        EXPECT_EQ(Log(), (QStringList{QStringLiteral("PotrSystems 0"), QStringLiteral("PotrSystems 0")}));
        EXPECT_EQ(Text(read, house), QStringLiteral("61.0/8.0"));
        EXPECT_FALSE(DM->cdsUchInfo.Active());
        EXPECT_TRUE(kind == 4 || kind == 13);
        // A refused system row: told by its text, the inlet row left as it was, the save failed.
        Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
        SysTypeIn(c->TemperGVSEdit, QStringLiteral("62"));
        // Both fields get new values although only the system row is refused. If the inlet were
        // still posted after that refusal, the text read back would be 61.0/9.0 instead of
        // 61.0/8.0.
        SysTypeIn(c->Inlet->DlinaPEdit, QStringLiteral("9"));
        {
            TUserTalk talk;
            EXPECT_FALSE(c->SaveSystem());
            ASSERT_FALSE(talk.Boxes.isEmpty());
            // Only the start of the message is fixed, so more text may follow it. The loop below
            // makes sure the database's own wording, here "refused", does not reach the user in
            // any box.
            EXPECT_TRUE(talk.Boxes.first().startsWith(QString::fromUtf8(cd.systemText))) << talk.Boxes.join('|').toStdString();
            for (const QString &b : talk.Boxes)
                EXPECT_FALSE(b.contains(QStringLiteral("refused"))) << b.toStdString();
        }
        EXPECT_EQ(Text(read, house), QStringLiteral("61.0/8.0"));
        // The trigger has to go before the next one is created under the same name, and before the
        // retry, which must get past the system row this time.
        Exec(QStringLiteral("DROP TRIGGER Refuse"));
        // A refused inlet row: its own text after the system row was written.
        Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON PipesIn BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        {
            TUserTalk talk;
            // Nothing is typed again: the card still holds 62 and 9 from the refused save, so a
            // second attempt must post them.
            EXPECT_FALSE(c->SaveSystem());
            ASSERT_FALSE(talk.Boxes.isEmpty());
            EXPECT_TRUE(talk.Boxes.first().startsWith(QString::fromUtf8(cd.inletText))) << talk.Boxes.join('|').toStdString();
        }
        // The two rows are not saved as one unit. The system row keeps its 62 although the inlet
        // was refused and stays at 8, and the save as a whole still reports failure.
        EXPECT_EQ(Text(read, house), QStringLiteral("62.0/8.0"));
        Exec(QStringLiteral("DROP TRIGGER Refuse"));
    }
}

TEST_F(HotWaterCards, TheSerialCardsTakeTheMissingRowRuleAndNeverInsert)
{
    // The rows of both tables are added up, so an insert into either one shows, whichever card
    // made it.
    const auto count = [&] { return Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM GVSPoslZSOSource) + (SELECT COUNT(*) FROM GVSPoslNSOSource)")).toInt(); };
    const int before = count();
    for (int kind : {4, 13}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TGVSposlForm> c;
        // No MakeSystem call is made here, so the house has no serial row to find. The cards are
        // therefore built and assigned by hand, and Execute must return Rejected by itself, as
        // nothing here would close a window.
        if (kind == 4)
            c = std::make_unique<TPotrGVSspForm>(nullptr);
        else
            c = std::make_unique<TGVSspNSOForm>(nullptr);
        c->Assign(house, 1, 1, obPotr, 1);
        TUserTalk talk;
        EXPECT_EQ(c->Execute(), int(QDialog::Rejected));
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Данные по системе не найдены!")});
        // Typing into a card that found no row must not turn the save into an insert: it fails,
        // and the row count stays the same.
        SysTypeIn(c->TemperGVSEdit, QStringLiteral("60"));
        EXPECT_FALSE(c->SaveSystem());
    }
    EXPECT_EQ(count(), before);
}

TEST_F(HotWaterCards, TheDependentSerialCardChecksItsOrificeAndSupplyTemperature)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    // Each case gives the orifice tick, its diameter, the supply temperature, the queued answers,
    // whether the save succeeds and what the user is told. An empty or zero diameter is refused
    // only while the box is ticked. For the supply, empty and 0 pass, a negative value is refused,
    // 105 passes silently, and 106 or 107 asks first, the answer deciding.
    const struct
    {
        bool podpor;
        const char *diam, *supply;
        QList<bool> answers;
        bool saved;
        const char *told;   // the box, or the question, or none
    } cases[] = {
        {true, "0", "", {}, false, "Не задан диаметр подпорной шайбы!"},
        {true, "", "", {}, false, "Не задан диаметр подпорной шайбы!"},
        {false, "0", "", {}, true, nullptr},
        {true, "12", "", {}, true, nullptr},
        {false, "", "0", {}, true, nullptr},
        {false, "", "-5", {}, false, "Некорректное значение температуры на входе в систему (под.)!"},
        {false, "", "105", {}, true, nullptr},
        {false, "", "106", {true}, true, "Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого здания. Продолжить?"},
        {false, "", "107", {false}, false, "Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого здания. Продолжить?"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.diam) + "|" + cs.supply);
        // Clears what an earlier case may have saved. Without it, the 106 accepted in one case
        // would still be in the row when the next case, refused at 107, expects to find nothing
        // there.
        Exec(QStringLiteral("UPDATE GVSPoslZSOSource SET Tau1 = NULL WHERE IdObject = 1 AND Id = ?"), {house});
        auto c = Open<TPotrGVSspForm>(house);
        c->show();
        // The tick is not reset between cases, and a successful save can carry it over, so the box
        // is clicked only when it differs from what the case needs. An unconditional click could
        // untick it.
        if (c->PodporCheck->isChecked() != cs.podpor)
            QTest::mouseClick(c->PodporCheck, Qt::LeftButton);
        EXPECT_EQ(c->PodporDiam->isEnabled(), cs.podpor);
        c->PodporDiam->setText(QString::fromLatin1(cs.diam));
        // A negative supply cannot be typed past the digits filter; it may stand there all the same.
        c->TempPerPEd->setText(QString::fromLatin1(cs.supply));
        TUserTalk talk;
        talk.Answers = cs.answers;
        EXPECT_EQ(c->SaveSystem(), cs.saved);
        const QStringList told = talk.Boxes + talk.Questions;
        EXPECT_EQ(told, cs.told ? QStringList{QString::fromUtf8(cs.told)} : QStringList());
        // The tick alone tells which edit must have the focus, because the refused cases with the
        // box ticked all fail on the diameter and those without it all fail on the supply. A case
        // that breaks both rules would need its own expectation.
        if (!cs.saved)
            EXPECT_EQ(c->focusWidget(), cs.podpor ? static_cast<QWidget *>(c->PodporDiam) : c->TempPerPEd);
        const QString supply = Text(QStringLiteral("SELECT IFNULL(Tau1, '-') FROM GVSPoslZSOSource WHERE IdObject = 1 AND Id = ?"), house);
        // "-" stands for NULL: it is expected after a refused save and also after a successful one
        // with an empty supply, which must not be stored as 0.
        EXPECT_EQ(supply, cs.saved && *cs.supply ? QString::fromLatin1(cs.supply) : QStringLiteral("-"));
    }
}

TEST_F(HotWaterCards, TheDependentSerialCardKeepsHiddenElevatorFieldsAndUnshowableConnections)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    const QString read = QStringLiteral("SELECT Sposob || '/' || NumElev || '/' || Soplo || '/' || DiamKam FROM GVSPoslZSOSource WHERE IdObject = 1 AND Id = ?");
    Exec(QStringLiteral("UPDATE GVSPoslZSOSource SET Sposob = 0, NumElev = 3, Soplo = 6.5, DiamKam = 25 WHERE IdObject = 1 AND Id = ?"), {house});
    auto c = Open<TPotrGVSspForm>(house);
    c->show();
    // isVisible is true only when the parents are shown too, so the card is really shown before
    // this check and the later ones like it.
    for (QWidget *w : c->ElevControls)
        EXPECT_TRUE(w->isVisible());
    c->CBox1->setCurrentIndex(1);
    // Setting the index from code is not a user's choice in the list, so the handler is called
    // explicitly to bring the elevator controls into line.
    c->CBox1Change();
    for (QWidget *w : c->ElevControls)
        EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(c->SaveSystem());
    // Only the connection changes, from 0 to 1. The elevator number, nozzle and chamber diameter
    // are hidden by now but must be saved as they were, so that switching back loses nothing.
    EXPECT_EQ(Text(read, house), QStringLiteral("1/3/6.5/25.0"));
    EXPECT_EQ(c->ConnectionType(), 1);
    // Stored direct: opened with the elevator hidden; an unknown type: none chosen, shown, kept.
    c = Open<TPotrGVSspForm>(house);
    c->show();
    EXPECT_FALSE(c->NumElevEdit->isVisible());
    Exec(QStringLiteral("UPDATE GVSPoslZSOSource SET Sposob = 5 WHERE IdObject = 1 AND Id = ?"), {house});
    c = Open<TPotrGVSspForm>(house);
    c->show();
    EXPECT_EQ(c->CBox1->currentIndex(), -1);
    EXPECT_TRUE(c->NumElevEdit->isVisible());
    SysTypeIn(c->SoploEdit, QStringLiteral("7"));
    ASSERT_TRUE(c->SaveSystem());
    // Of the four values only the nozzle moves, from 6.5 to 7. The connection stays 5 in the row
    // even though the card itself reports -1, since ConnectionType follows the list and not the
    // stored code.
    EXPECT_EQ(Text(read, house), QStringLiteral("5/3/7.0/25.0"));
    EXPECT_EQ(c->ConnectionType(), -1);
}

TEST_F(HotWaterCards, AccessOfTheThreeCardsByLevelWithTheListsOutsideEveryGroup)
{
    MakeSystem("GVSPoslZSOSource", "GVSsp", house);
    MakeSystem("GVSPoslNSOSource", "GVSspNSO", house);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // The levels are set before the cards are opened, and all three cards are opened anew for
        // each level, so none carries over the state of the level before.
        for (const char *prefix : {"GVS2stup", "GVSposlZSO", "GVSposlNSO"})
            SetLevel(prefix, level);
        auto m = Open<TPotrGVS2smForm>(school);
        auto z = Open<TPotrGVSspForm>(house);
        auto n = Open<TGVSspNSOForm>(house);
        // These cards are not shown, so they are given a size by hand before their edits are
        // checked for the grey painting.
        for (TSystemCardForm *c : {static_cast<TSystemCardForm *>(m.get()), static_cast<TSystemCardForm *>(z.get()), static_cast<TSystemCardForm *>(n.get())})
            c->resize(1000, 700);
        const QList<QLineEdit *> edits{m->NagrDBEdit, m->SNagrESDBEdit, m->DBEdit3, m->KolShaibDBEdit, m->SoprDBEdit, z->NagrOEdit, z->Edit1,
                                       z->TempPerPEd, z->NumElevEdit, z->SoprGVS1Edit, n->TempPEdit, n->Edit2, n->KolShaibDBEdit, n->DBEdit3,
                                       n->SoprGVS2Edit, n->DBEdit4};
        for (QLineEdit *e : edits) {
            SCOPED_TRACE(e->text().toStdString());
            // The three checks together tell the levels apart: at 0 an edit is disabled but not
            // read-only, at 1 enabled but read-only, at 2 open for typing. Grey goes with both 0
            // and 1.
            EXPECT_EQ(e->isEnabled(), level >= 1);
            EXPECT_EQ(e->isReadOnly(), level == 1);
            EXPECT_EQ(SysPaintedGrey(e), level < 2);
        }
        // Lists, check boxes and buttons have no read-only state to fall back on, so level 1
        // disables them just as level 0 does.
        for (QWidget *w : QList<QWidget *>{z->CBox1, z->ElevatorsCB, z->PodporCheck, z->TeploPribCB, n->BakCB, n->TeploPribBtn, m->Inlet->TipMaterCB,
                                           n->Inlet->IsPodCB})
            EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
        // The water heaters, their book and the elevators' book belong to no group.
        for (QWidget *w : QList<QWidget *>{m->VodPod1CBox, m->VodPod2CBox, m->VodPodBtn, z->VodPod1CBox, z->VodPodBtn, z->ElevsBtn, n->VodPod2CBox, n->VodPodBtn})
            EXPECT_TRUE(w->isEnabled());
        // The summer regime: on the dependent card a whole below level 2 of its orifices' key.
        EXPECT_EQ(z->SummerGroup->isEnabled(), level == 2);
        // The twins differ here: the НСО card's summer group stays enabled even at level 0, and
        // access acts on the edits inside it instead.
        EXPECT_TRUE(n->SummerGroup->isEnabled());
        for (TSystemCardForm *c : {static_cast<TSystemCardForm *>(m.get()), static_cast<TSystemCardForm *>(z.get())}) {
            // isVisibleTo asks whether the box would appear if the card were shown. Plain
            // isVisible would be false at every level, as the cards stay unshown here.
            EXPECT_EQ(c->UseRegCBox->isVisibleTo(c), level > 0);
            EXPECT_EQ(c->DBEdit2->isReadOnly(), level < 2);
        }
        EXPECT_TRUE(z->ApplyBtn->isEnabled() && z->OkBtn->isEnabled());
    }
    // Level 0 of the orifices' key keeps the back-pressure diameter off with its box ticked.
    SetLevel("GVSposlZSO", 2);
    // All rules of the card are first raised to 2 and then this one alone is lowered, so any
    // effect comes from the orifices' key. The rules have to be loaded again before the card
    // opens, or the table change would not reach it.
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 0 WHERE IdRole = 1 AND ObjName = 'Dat_Potr_GVSposlZSO_Drossel'"));
    LoadAccRules();
    Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 1 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'GVSsp'"), {house});
    auto z = Open<TPotrGVSspForm>(house);
    EXPECT_TRUE(z->PodporCheck->isChecked());
    // The orifice test shows that a tick normally enables the diameter; here the access level has
    // to win over the tick.
    EXPECT_FALSE(z->PodporDiam->isEnabled());
    // Level 1 of the НСО card's orifices: its summer group usable but for the guarded edits.
    SetLevel("GVSposlNSO", 2);
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Potr_GVSposlNSO_Drossel'"));
    LoadAccRules();
    auto n = Open<TGVSspNSOForm>(house);
    EXPECT_TRUE(n->SummerGroup->isEnabled());
    // Two neighbours in the same group part ways: DBEdit4, the return temperature LTempObr, stays
    // open for typing, while DBEdit3, the loss LSopr, follows the orifices' key and is read-only.
    EXPECT_FALSE(n->DBEdit4->isReadOnly());
    EXPECT_TRUE(n->DBEdit3->isReadOnly());
}

TEST_F(HotWaterCards, TheParallelCardShowsAndStoresEveryFieldInEitherUnit)
{
    MakeSystem("GVSparSource", "GVSpar", house);
    using T = TPotrGVSparForm;
    // One load trio here instead of the mixed card's two, and the return temperature sits in
    // OutletEdit rather than TempObrDBEdit. The DlinaO row takes in the inlet.
    const QVector<SysEditRow<T>> rows = {
        {"Nagr", [](T &c) { return c.NagrDBEdit; }, 1500, 2.5, true},
        {"Nagr_ES", [](T &c) { return c.NagrESDBEdit; }, 1200, 3.25, true},
        {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
        {"Temper", [](T &c) { return c.TemperDBEdit; }, 60, 55, false},
        {"Sopr", [](T &c) { return c.SoprDBEdit; }, 2.5, 3.5, false},
        {"TempObr", [](T &c) { return c.OutletEdit; }, 30, 32, false},
        {"StepNedogrev", [](T &c) { return c.DBEdit3; }, 5, 7.5, false},
        {"Kol", [](T &c) { return c.KolShaibDBEdit; }, 3, 4, false},
        {"Diam", [](T &c) { return c.DiamDBEdit; }, 12.5, 9.5, false},
        {"DlinaO", [](T &c) { return c.Inlet->DlinaOEdit; }, 12, 14.5, false, true},
    };
    SysCheckEveryEdit<T>(*this, "GVSparSource", "GVSpar", house, rows);
    auto c = Open<T>(house);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: ГВС - параллельная"));
    // A stored heater of 0: no choice, kept; a chosen one stored; the regulator.
    EXPECT_EQ(c->VodPodCBox->currentIndex(), -1);
    EXPECT_EQ(c->VodPodCBox->itemText(0), QStringLiteral("Не задано"));
    c->VodPodCBox->setCurrentIndex(c->VodPodCBox->findData(heater));
    c->UseRegCBox->setChecked(true);
    SysTypeIn(c->DBEdit2, QStringLiteral("РТ-5"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Text(QStringLiteral("SELECT IdVodPod || '/' || UseRegul || '/' || RegulInfo FROM GVSparSource WHERE IdObject = 1 AND Id = ?"), house),
              QStringLiteral("%1/1/РТ-5").arg(heater));
    // Its trio follows the contract load: 0.8 × 1.25 = 1; a cleared coefficient gives "0".
    ParamSet.Tables.AutoCalcNagr = true;
    // A new card is opened after the setting is switched on, since the one used above was opened
    // before the change.
    c = Open<T>(house);
    SysTypeIn(c->NagrESDBEdit, QStringLiteral("0,8"));
    SysTypeIn(c->KoefNagrEdit, QStringLiteral("1,25"));
    EXPECT_EQ(c->NagrDBEdit->text(), QStringLiteral("1"));
    SysTypeIn(c->KoefNagrEdit, QString());
    EXPECT_EQ(c->NagrDBEdit->text(), QStringLiteral("0"));
}

TEST_F(HotWaterCards, TheParallelCardsHeatGroupAtLevelOneLeavesTheWaterHeaterToChooseAndSave)
{
    MakeSystem("GVSparSource", "GVSpar", house);
    // Only the heat rule drops to level 1. The pressure-loss edit checked further down belongs to
    // another group and must stay open for typing.
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Potr_GVSpar_Teplo'"));
    LoadAccRules();
    auto c = Open<TPotrGVSparForm>(house);
    c->resize(700, 500);
    for (QLineEdit *e : {c->NagrDBEdit, c->NagrESDBEdit, c->KoefNagrEdit, c->TemperDBEdit, c->OutletEdit, c->DBEdit3}) {
        EXPECT_TRUE(e->isEnabled());
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_TRUE(SysPaintedGrey(e));
    }
    EXPECT_FALSE(c->SoprDBEdit->isReadOnly());
    EXPECT_TRUE(c->VodPodCBox->isEnabled());
    EXPECT_TRUE(c->VodPodBtn->isEnabled());
    // The heater list stands among read-only heat edits but is not guarded by their key. The
    // choice must therefore reach the row, and the save must go through without a message even
    // though those edits are closed.
    c->VodPodCBox->setCurrentIndex(c->VodPodCBox->findData(heater2));
    TUserTalk talk;
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join('|').toStdString();
    EXPECT_EQ(Text(QStringLiteral("SELECT IdVodPod FROM GVSparSource WHERE IdObject = 1 AND Id = ?"), house), QString::number(heater2));
}
