// The consumer and building cards on the demo network: the system row made on first opening,
// the missing-row and refusal texts, the building pages' untouched lists, contacts and tenants,
// the load unit, the depth coupling and the building card's readings.
#include "CardKit.h"
#include "ModalDriver.h"
#include "ExternalTool.h"
#include "ReportPdfText.h"
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include <QCheckBox>
#include <QTemporaryDir>
#include "cards/common/ArendEditForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/DepthCoupling.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/PassImagesFrame.h"
#include "cards/drainage/PotrDrainForm.h"
#include "cards/map/BuildingForm.h"
#include "cards/water/PotrHydroForm.h"
#include "refbooks/RefBooksInstall.h"
#include "SchemDemoData.h"
#include "StyleSwap.h"
#include "methods/ConsumerCards.h"
#include <QToolButton>
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QLocale>
#include "platform/TreeGrid.h"

namespace {

// Ids of the demo network's water and drainage consumers. The tests open the first with network 3
// and the second with network 4.
const int kWater = 9100, kDrain = 9101;

// Remembers each card a test opens, so a test may delete a card, let it close itself or simply
// leave it. Whatever is still alive is destroyed in TearDown.
struct ConsumerCards : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        // The number beside a method is not the mode that gets logged: PotrSystems is listed with
        // 6 and read back as "PotrSystems 0" or "PotrSystems 1".
        LogCalls({{"PotrSystems", 6}, {"DispOrgs", 2}, {"Arendators", 2}});
    }
    void TearDown() override
    {
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        // The load unit is a global setting that one test switches. Without this reset the tests
        // after it would show tenants' loads in the wrong unit.
        ParamSet.Tables.EdIzm = 0;
        CardFixture::TearDown();
    }
    template <class Card>
    Card *Open(int Id, int Network)
    {
        auto *card = new Card(nullptr);
        // The card is remembered before Init, since Init may throw. A refused card is then still
        // deleted at the end.
        fOpen << card;
        card->Init(Id, 1, Network, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(), obPotr);
        return card;
    }
    // The text an opening refuses with; empty when the card opened.
    template <class Card>
    QString Refusal(int Id, int Network)
    {
        // EAbort is how an opening is refused, and its text is what the user would read. Other
        // exceptions pass through and fail the test.
        try {
            Open<Card>(Id, Network);
        } catch (const EAbort &e) {
            return e.Text();
        }
        return QString();
    }
    QVariant Stored(const QString &Sql, const QVariantList &Params = {}) { return Scalar(Sql, Params); }
    QList<QPointer<QWidget>> fOpen;
};

// The first opening asks for the system row with mode 0, finds none, makes it with mode 1 and
// reads it with mode 0 again. Later openings, and a drainage consumer whose row exists already,
// need just the one mode 0 call.
TEST_F(ConsumerCards, TheSystemRowIsMadeOnFirstOpeningOnly)
{
    Log();
    delete Open<TPotrHydroForm>(kWater, 3);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), (QStringList{"PotrSystems 0", "PotrSystems 1", "PotrSystems 0"}));
    // The code of the new row is built from the element's Id: 9100 gives HVS_9100.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Cod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWater}).toString(), QStringLiteral("HVS_9100"));
    delete Open<TPotrDrainForm>(kDrain, 4);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), QStringList{"PotrSystems 0"});
    // The drainage row gone: Passport makes it again for the outlet, so mode 0 finds it.
    srv.Exec(QStringLiteral("DELETE FROM Drain_Source WHERE IdObject = 1 AND Id = ?"), {kDrain});
    delete Open<TPotrDrainForm>(kDrain, 4);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), QStringList{"PotrSystems 0"});
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Drain_Source WHERE IdObject = 1 AND Id = ?"), {kDrain}).toInt(), 1);
    Open<TPotrHydroForm>(kWater, 3);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), QStringList{"PotrSystems 0"});
}

// Goes through three kinds of failure in turn: an opening refused for a missing row, a save
// refused by the database, and a save stopped by a field's text before anything is written.
TEST_F(ConsumerCards, MissingRowsAtOpeningAndRefusedAppliesKeepTheCard)
{
    // A missing element row, and a card row the server does not prepare.
    EXPECT_EQ(Refusal<TPotrHydroForm>(99999, 3), QStringLiteral("Данные по схеме Паспорт: Потребитель ХВС не найдены!"));
    srv.Run([](ServerEngine &e) {
        // The original method is copied out before it is replaced, so the replacement can still
        // call it.
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [body](MethodContext &c) {
            const QVariant r = body(c);
            // The real method runs first and then its dspPotrInfo result is swapped for an empty
            // one, for the drainage consumer alone. That is why the water card still opens two
            // lines below.
            if (c.Int(0) == 9101)
                c.Position(QStringLiteral("dspPotrInfo"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id WHERE 0"));
            return r;
        });
    });
    EXPECT_EQ(Refusal<TPotrDrainForm>(kDrain, 4), QStringLiteral("Данные по потребителю Паспорт: Строение не найдены!"));
    EXPECT_EQ(Refusal<TPotrHydroForm>(kWater, 3), QString());

    // The card row refused: told, the system row still written, the save failed, the input kept.
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    // The trigger makes the database itself reject the card row, while the tables of the water
    // system stay writable.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefusePotrInfo BEFORE UPDATE ON PotrInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    card->VvodDopInfoDBMemo->setPlainText(QStringLiteral("Новая заметка"));
    card->DBEdit1->setText(QLocale().toString(3.25));
    talk.Clear();
    card->OkBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{"Проблемы с записью данных по потребителю (Доп. Инфо)", "Ошибка сохранения"}));
    EXPECT_FALSE(fOpen.last().isNull());
    EXPECT_EQ(card->VvodDopInfoDBMemo->toPlainText(), QStringLiteral("Новая заметка"));
    // The save is not all or nothing: the flow of 3.25 has reached its own table although the card
    // row was refused.
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT Rashod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWater}).toDouble(), 3.25);
    // With the trigger gone, the failure that follows can come only from the text typed into the
    // field.
    srv.Exec(QStringLiteral("DROP TRIGGER RefusePotrInfo"));

    // A text the field cannot take: named, nothing applied.
    card->DBEdit1->setText(QStringLiteral("-"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{"Значение \"-\" поля \"Расход, т/ч\" не является числом."});
    // The memo still holds the new note, yet the stored one is unchanged, so the fields are
    // checked before the first write.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?"), {kWater}).toString(), QStringLiteral("Ввод в подвале"));
}

// Keeps apart two states of the owners' list. Index 0 is the chosen "Не указано" and stores 0;
// index -1 means the stored owner is not in the list, and saving must leave that value alone. So
// 999 survives an untouched save and becomes 0 only when the user picks the first item.
TEST_F(ConsumerCards, UntouchedListsWriteNothingAndAChosenNoneStoresZero)
{
    const QString prin = QStringLiteral("SELECT IdPrin FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 1");
    struct Case
    {
        int stored;          // the owner as stored
        int shownIndex;      // -1: nothing chosen
        bool chooseNone;     // the user chooses "Не указано"
        int after;
        bool book = false;   // the owners' book opened and closed first
    } cases[] = {{0, 0, false, 0}, {999, -1, false, 999}, {999, -1, false, 999, true}, {999, -1, true, 0}};
    // The reference books have to be registered before the button beside the list can open the
    // owners' book.
    RegisterRefBooks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        srv.Exec(QStringLiteral("UPDATE BuildingInfo SET IdPrin = ? WHERE IdObject = 1 AND IdAddr = 1"), {c.stored});
        auto *card = Open<TPotrDrainForm>(kDrain, 4);
        QComboBox *list = card->Pages()->PrinCBox;
        EXPECT_EQ(list->currentIndex(), c.shownIndex);
        if (c.shownIndex == 0)
            EXPECT_EQ(list->currentText(), QStringLiteral("Не указано"));
        // Opening the book and leaving it without a choice must not select anything; a list that
        // jumped to its first item would turn 999 into 0 at the save.
        if (c.book) {
            ModalDriver driver([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
            QTest::mouseClick(card->Pages()->PrinBtn, Qt::LeftButton);
            EXPECT_FALSE(driver.timedOut);
            EXPECT_EQ(list->currentIndex(), c.shownIndex);
        }
        if (c.chooseNone)
            list->setCurrentIndex(0);
        talk.Clear();
        EXPECT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Stored(prin).toInt(), c.after);
        // The next case changes the stored owner, so it needs a newly opened card to read it.
        delete card;
    }
}

// Uses the contacts and tenants of address 1, the address of the demo's drainage consumer. The
// tenants' table is reloaded after each change made behind the card's back.
TEST_F(ConsumerCards, AContactPickedTwiceIsLinkedOnceAndTenantsFollowTheLoadUnit)
{
    auto *card = Open<TPotrDrainForm>(kDrain, 4);
    TBuildingPages *pages = card->Pages();
    // Picks a contact not linked to the address yet; otherwise even the first pick would be a
    // repeat and nothing would be added.
    const int contact =
        Stored(QStringLiteral("SELECT MAX(Id) FROM DispOrgs WHERE Id NOT IN (SELECT IdDispOrg FROM DispOrgAddresses WHERE IdAddress = 1)")).toInt();
    ASSERT_GT(contact, 0);
    const int listed = pages->ContactsLB->count();
    Log();
    pages->AddContactToList(contact, QStringLiteral("Второй контакт"));
    // The repeat must be caught before the server is asked: one DispOrgs call, one new line in the
    // list and one link row for the two picks.
    pages->AddContactToList(contact, QStringLiteral("Второй контакт"));
    EXPECT_EQ(Log().filter(QStringLiteral("DispOrgs")), QStringList{"DispOrgs 11"});
    EXPECT_EQ(pages->ContactsLB->count(), listed + 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = 1"), {contact}).toInt(), 1);

    // The stored 1500 Mcal/h of the demo's shop in each unit.
    const struct
    {
        // Loads are stored in the smaller unit. The same 1500 is shown unchanged for unit 0 and
        // divided by 1000, as 1.5, for unit 1.
        int edIzm;
        const char *shown;
        const char *unit;
    } units[] = {{0, "1500", "МКал/ч"}, {1, "1,5", "ГКал/ч"}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.edIzm);
        ParamSet.Tables.EdIzm = u.edIzm;
        pages->LoadArendators();
        TTreeGrid *grid = pages->ArendVST;
        ASSERT_EQ(grid->TopCount(), 2);
        // The expected text is read and written again through the current locale, so that it has
        // the same number format as the grid.
        EXPECT_EQ(grid->Text(grid->TopNode(0), 1), QLocale().toString(QLocale().toDouble(QString::fromUtf8(u.shown))));
        EXPECT_EQ(grid->Column(1).Caption, QStringLiteral("Тепловая нагрузка, %1 (Отоп.)").arg(QString::fromUtf8(u.unit)));
        // Column 4 shows 0.4 under both units, so the conversion does not touch it.
        EXPECT_EQ(grid->Text(grid->TopNode(0), 4), QLocale().toString(0.4));
    }

    // A new tenant's dialog cancelled: no row, no call.
    const int before = Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators")).toInt();
    {
        ModalDriver driver([](QWidget *w) { w->close(); });
        pages->AddSBClick();
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators")).toInt(), before);
    EXPECT_TRUE(Log().filter(QStringLiteral("Arendators 3")).isEmpty());

    // No tenants: nothing printed, the user told.
    srv.Exec(QStringLiteral("DELETE FROM Arendators"));
    // Reloaded after the deletion so that the table is empty when the print is requested. The
    // print then returns null, which a caller has to be ready for.
    pages->LoadArendators();
    talk.Clear();
    EXPECT_EQ(pages->ArendReport(), nullptr);
    EXPECT_EQ(talk.Boxes, QStringList{"Нет данных в таблице!"});
}

// A control's state: disabled, enabled but read-only, editable.
enum : int { Off, ReadOnly, On };
// Being disabled outweighs being read-only, so it is tested first. Buttons, lists, check boxes and
// pages have no read-only state here and count as On whenever they are enabled.
int ControlState(QWidget *W)
{
    if (!W->isEnabled())
        return Off;
    if (auto *e = qobject_cast<QLineEdit *>(W))
        return e->isReadOnly() ? ReadOnly : On;
    if (auto *m = qobject_cast<QPlainTextEdit *>(W))
        return m->isReadOnly() ? ReadOnly : On;
    return On;
}

// The colour the control shows inside its frame (bottom right, away from the text).
QColor ShownBackground(QWidget *W)
{
    const QImage image = W->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() - 6);
}

// Each row names a control, the access key that governs it and the state expected at levels 0, 1
// and 2. One key is changed at a time and put back to 2 afterwards, so a wrong state points to
// that key. Edits usually turn read-only at level 1, while buttons and lists stay disabled until
// level 2.
TEST_F(ConsumerCards, EveryKeyGroupOfTheWaterDrainageAndBuildingCardsAtEachLevel)
{
    using Get = std::function<QWidget *(QWidget *)>;
    // These wrappers hide the three card classes behind one function type so that a single table
    // can hold them all. The cast is unchecked: a row's card value and its wrapper must name the
    // same card.
    auto hydro = [](auto F) { return Get([F](QWidget *c) -> QWidget * { return F(static_cast<TPotrHydroForm *>(c)); }); };
    auto drain = [](auto F) { return Get([F](QWidget *c) -> QWidget * { return F(static_cast<TPotrDrainForm *>(c)); }); };
    auto build = [](auto F) { return Get([F](QWidget *c) -> QWidget * { return F(static_cast<TBuildingForm *>(c)); }); };
    enum Card { Hydro, Drain, Build };
    const struct
    {
        Card card;
        const char *key, *control;
        Get get;
        // Indexed by the access level itself: {Off, ReadOnly, On} reads as disabled at 0,
        // read-only at 1 and editable at 2.
        int levels[3];
        bool probe;   // grey below level 2, the window colour at 2
    } table[] = {
        {Hydro, "Dat_PotrHydro_Caption", "NameEdit", hydro([](auto *c) { return c->NameEdit; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_Caption", "AbonEdit", hydro([](auto *c) { return c->AbonEdit; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_Caption", "AddressBtn", hydro([](auto *c) { return c->AddressBtn; }), {Off, Off, On}, false},
        {Hydro, "Dat_PotrHydro_Main", "DBEdit1", hydro([](auto *c) { return c->DBEdit1; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_Main", "VvodDopInfoDBMemo", hydro([](auto *c) { return c->VvodDopInfoDBMemo; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_Main", "IsGColonkaCB", hydro([](auto *c) { return c->IsGColonkaCB; }), {Off, Off, On}, false},
        {Hydro, "Dat_PotrHydro_Nasos", "DBEdit6", hydro([](auto *c) { return c->DBEdit6; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_Nasos", "DBEdit8", hydro([](auto *c) { return c->DBEdit8; }), {Off, ReadOnly, On}, true},
        // The pump rule holds at level 2: without the head box the head edit stays off.
        {Hydro, "Dat_PotrHydro_Nasos", "DBEdit13", hydro([](auto *c) { return c->DBEdit13; }), {Off, ReadOnly, Off}, false},
        {Hydro, "Dat_PotrHydro_Nasos", "SchemCBox", hydro([](auto *c) { return c->SchemCBox; }), {Off, Off, On}, false},
        {Hydro, "Dat_PotrHydro_Nasos", "DBCheckBox2", hydro([](auto *c) { return c->DBCheckBox2; }), {Off, Off, On}, false},
        {Hydro, "Dat_PotrHydro_DopInfo", "YearEdit", hydro([](auto *c) { return c->Pages()->YearEdit; }), {Off, ReadOnly, On}, true},
        {Hydro, "Dat_PotrHydro_DopInfo", "PrinCBox", hydro([](auto *c) { return c->Pages()->PrinCBox; }), {Off, Off, On}, false},
        {Hydro, "Dat_PotrHydro_DopInfo", "AddSB", hydro([](auto *c) { return c->Pages()->AddSB; }), {Off, Off, On}, false},
        {Drain, "Dat_PotrDrain_Caption", "NameEdit", drain([](auto *c) { return c->NameEdit; }), {Off, ReadOnly, On}, true},
        {Drain, "Dat_PotrDrain_Main", "GlubinaEdit", drain([](auto *c) { return c->GlubinaEdit; }), {Off, ReadOnly, On}, true},
        {Drain, "Dat_PotrDrain_Main", "GlubinaAbsEdit", drain([](auto *c) { return c->GlubinaAbsEdit; }), {Off, ReadOnly, On}, true},
        {Drain, "Dat_PotrDrain_Main", "DBEdit1", drain([](auto *c) { return c->DBEdit1; }), {Off, ReadOnly, On}, true},
        {Drain, "Dat_PotrDrain_DopInfo", "KadastrEdit", drain([](auto *c) { return c->Pages()->KadastrEdit; }), {Off, ReadOnly, On}, true},
        {Drain, "Dat_PotrDrain_DopInfo", "ContactsBtn", drain([](auto *c) { return c->Pages()->ContactsBtn; }), {Off, Off, On}, false},
        {Build, "Dat_Potr_Caption", "AddressBtn", build([](auto *c) { return c->AddressBtn; }), {Off, Off, On}, false},
        {Build, "Dat_Potr_Caption", "DelAddressSB", build([](auto *c) { return c->DelAddressSB; }), {Off, Off, On}, false},
        {Build, "Dat_Potr_Caption", "AddressEdit", build([](auto *c) { return c->AddressEdit; }), {Off, Off, ReadOnly}, false},
        {Build, "Dat_Potr_DopInfo", "KoefAkumEdit", build([](auto *c) { return c->Pages->KoefAkumEdit; }), {Off, ReadOnly, On}, true},
        {Build, "Dat_Potr_DopInfo", "AddSB", build([](auto *c) { return c->Pages->AddSB; }), {Off, Off, On}, false},
        {Build, "Dat_Potr_DopInfo", "PriborsTS", build([](auto *c) { return c->PriborsTS; }), {Off, Off, On}, false},
    };
    const int building = Stored(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 5 AND IdAddr = 1")).toInt();
    const QColor grey(235, 235, 235);
    for (const auto &row : table)
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(QLatin1String(row.key), QLatin1String(row.control)).arg(level).toStdString());
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {level, QString::fromLatin1(row.key)});
            // Cards are opened after this reload so that they take the level just written.
            LoadAccRules();
            QWidget *card = nullptr;
            if (row.card == Hydro)
                card = Open<TPotrHydroForm>(kWater, 3);
            else if (row.card == Drain)
                card = Open<TPotrDrainForm>(kDrain, 4);
            else {
                auto *b = new TBuildingForm(nullptr);
                fOpen << b;
                b->Init(building, 1, 0, Stored(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {building}).toInt(), obBuild);
                card = b;
            }
            card->show();
            QWidget *w = row.get(card);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(ControlState(w), row.levels[level]);
            if (row.probe) {
                // The control's page brought forward.
                QTabWidget *tabs = static_cast<TElemCardForm *>(card)->PageControl;
                // A control on a hidden tab page would not show its real colours, so its parents
                // are climbed until one turns out to be a page of the tab widget, and that page is
                // brought forward. A control outside the tabs changes nothing here.
                for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
                    if (tabs->indexOf(p) >= 0)
                        tabs->setCurrentWidget(p);
                if (level < 2)
                    EXPECT_EQ(ShownBackground(w), grey);
                else
                    EXPECT_NE(ShownBackground(w), grey);
            }
            delete card;
            // Puts full access back in the database only. The next round loads it together with
            // its own change.
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = ?"), {QString::fromLatin1(row.key)});
        }
    // The last round left its restored level unloaded, so the rules are read once more before the
    // next part.
    LoadAccRules();

    // The needs-checking key at level 1: the stored mark shown, not to be changed.
    srv.Exec(QStringLiteral("INSERT INTO PassUtoch (IdObject, Id, CheckInfo) VALUES (1, ?, 'Сверить абонента')"), {kWater});
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Passp_Utoch'"));
    LoadAccRules();
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    EXPECT_TRUE(card->NeedCheckCB->isChecked());
    EXPECT_FALSE(card->NeedCheckCB->isEnabled());
    EXPECT_TRUE(card->CheckInfoMemo()->isReadOnly()) << "the note stays readable, not editable";
    EXPECT_EQ(card->CheckInfoMemo()->toPlainText(), QStringLiteral("Сверить абонента"));
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_Passp_Utoch'"));
    LoadAccRules();
}

// Each case types a different note, numbered from 1 to 3, so a saved text cannot be confused with
// one left by an earlier case. Ctrl+Enter is the only key of the three that writes to the
// database.
TEST_F(ConsumerCards, CtrlEnterFromTheMemoSavesPlainEnterDoesNotAndEscClosesWithoutAQuestion)
{
    const QString memo = QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?");
    const struct
    {
        const char *what;
        int key;
        Qt::KeyboardModifiers mods;
        bool saved, closed;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, false, false},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, true, true},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, false, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *card = Open<TPotrHydroForm>(kWater, 3);
        card->show();
        // Read anew for each case, because the Ctrl+Enter case changes the stored note and the Esc
        // case has to find that newer one.
        const QString before = Stored(memo, {kWater}).toString();
        const QString typed = QStringLiteral("Заметка %1").arg(++n);
        card->VvodDopInfoDBMemo->setFocus();
        card->VvodDopInfoDBMemo->setPlainText(typed);
        // With the cursor at the end, a plain Enter adds its line break after the text, which is
        // what the last check expects.
        card->VvodDopInfoDBMemo->moveCursor(QTextCursor::End);
        QPointer<QWidget> alive = card;
        talk.Clear();
        QTest::keyClick(card->VvodDopInfoDBMemo, Qt::Key(c.key), c.mods);
        // A card that closes itself is destroyed by a deferred delete, which would otherwise wait
        // for an event loop. After this line the raw card pointer may be used only where the card
        // was to stay open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alive.isNull(), c.closed);
        EXPECT_EQ(Stored(memo, {kWater}).toString(), c.saved ? typed : before);
        EXPECT_TRUE(talk.Questions.isEmpty()) << talk.Questions.join(QLatin1Char('|')).toStdString();
        if (!c.closed)
            EXPECT_EQ(card->VvodDopInfoDBMemo->toPlainText(), typed + QLatin1Char('\n')) << "Enter stays in the memo";
        delete alive.data();
    }
}

// Clearing a masked date has to store NULL and not a zero date or an empty text.
TEST_F(ConsumerCards, AnEmptiedDateMaskStoresNull)
{
    srv.Exec(QStringLiteral("UPDATE Schem SET DateB = '2019-04-01T00:00:00.000' WHERE IdObject = 1 AND Id = ?"), {kDrain});
    auto *card = Open<TPotrDrainForm>(kDrain, 4);
    EXPECT_EQ(card->DateBEdit->text(), QStringLiteral("01.04.2019"));
    card->DateBEdit->clear();
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Stored(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {kDrain}).isNull());
    // The display text still carries the mask's own characters, unlike the plain text. An empty
    // mask must count as 0 days even so.
    EXPECT_EQ(CardDateToDays(card->DateBEdit->displayText()), 0);
}

// The pump count and the head change are both filled in, so what gets printed depends on the head
// box alone: ticked prints the head, unticked prints the number of pumps.
TEST_F(ConsumerCards, TheWaterConsumersPrintFollowsTheHeadBoxAndTheTenantsPrintTheirList)
{
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    card->DBEdit8->setText(QStringLiteral("2"));
    card->DBEdit13->setText(QLocale().toString(4.5));
    QTemporaryDir dir;
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head);
        card->DBCheckBox2->setChecked(head);
        auto text = PdfText(*card->Report(), dir.filePath(head ? QStringLiteral("h.pdf") : QStringLiteral("n.pdf")));
        // No text comes back when the external tool is absent. The test is then skipped instead of
        // failing on a machine without it.
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные потребителя")));
        EXPECT_TRUE(text->contains(QStringLiteral("В-101"))) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("Изменение приходящего напора, м")), head) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("Количество насосов")), !head) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Пятиэтажный дом"))) << text->toStdString();
    }
    // The tenants have a report of their own, built from the card's pages. Null would mean that
    // there was nothing to print.
    auto report = card->Pages()->ArendReport();
    ASSERT_NE(report, nullptr);
    auto text = PdfText(*report, dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Список арендаторов")));
    EXPECT_TRUE(text->contains(QStringLiteral("Магазин «Север»"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Аптека"))) << text->toStdString();
}

// The contract number is changed in the form and never saved, so finding Д-42 and not Д-17 shows
// that the print takes its values from the controls.
TEST_F(ConsumerCards, TheBuildingCardPrintsItsAddressAndBuildingDataButNotItsTenants)
{
    const int building = Stored(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 5 AND IdAddr = 1")).toInt();
    auto *card = new TBuildingForm(nullptr);
    fOpen << card;
    card->Init(building, 1, 0, Stored(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {building}).toInt(), obBuild);
    // What the user typed, not what is stored, is printed.
    card->Pages->DogNumberEdit->setText(QStringLiteral("Д-42"));
    QTemporaryDir dir;
    auto text = PdfText(*card->Report(), dir.filePath(QStringLiteral("b.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Text taken from a PDF breaks lines and pads columns, so runs of white space are reduced to
    // single spaces before the phrases are searched.
    const QString flat = text->simplified();
    for (const QString &shown : {QStringLiteral("Паспортные данные строения"), QStringLiteral("Общие сведения"), QStringLiteral("Северная"),
                                 QStringLiteral("1975"), QStringLiteral("Д-42"), QStringLiteral("Пятиэтажный дом"), QStringLiteral("Год постройки"),
                                 QStringLiteral("Кадастровый участок"), card->Pages->PrinCBox->currentText()})
        EXPECT_TRUE(flat.contains(shown)) << shown.toStdString() << " in " << flat.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("Д-17"))) << "the stored contract is not printed";
    EXPECT_FALSE(flat.contains(QStringLiteral("Аптека"))) << "the tenants have their own print";
}

// Checks the generated data with queries that count violations, so the expected result is mostly
// zero, and then opens one generated consumer to see the same data in its card.
TEST_F(ConsumerCards, GeneratedConsumersStandAtHousesWithPlotsAndTenantsAndTheirCardsShowThem)
{
    srv.Run([](ServerEngine &e) {
        // The elements come first, because the address step works on the consumers that they
        // contain.
        GenerateElements(e.Db(), 1, 3000);
        GenerateConsumerAddresses(e.Db(), 1);
    });
    // Every consumer at a house of its own on a street of the register.
    EXPECT_GT(Stored(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt(), 100);
    // Counts consumers whose address is not a house placed directly under a level 7 address
    // object.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Schem s WHERE IdObject = 1 AND Tip = 1 AND NOT EXISTS (SELECT 1 FROM Houses h "
                                    "JOIN AddrObjs a ON a.Id = h.ParentId AND a.Level = 7 WHERE h.Id = s.IdAddr)"))
                  .toInt(),
              0);
    // The difference between all consumers and their distinct addresses is zero only when no two
    // share a house and none lacks an address.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT IdAddr) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt(), 0);
    // Each house's building row names a plot of the object, which has its number.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Schem s WHERE IdObject = 1 AND Tip = 1 AND NOT EXISTS (SELECT 1 FROM BuildingInfo b "
                                    "JOIN Schem p ON p.IdObject = b.IdObject AND p.Tip = 60 "
                                    "JOIN KadastrInfo k ON k.IdObject = p.IdObject AND k.Id = p.Id AND k.KadNum = b.Kadastr "
                                    "WHERE b.IdObject = 1 AND b.IdAddr = s.IdAddr)"))
                  .toInt(),
              0);
    // Tenants at every third house.
    const int houses = Stored(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    // Adding 2 before the integer division rounds up: 7 houses give 9 / 3 = 3, the first, fourth
    // and seventh.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(DISTINCT a.IdAddr) FROM Arendators a JOIN Schem s ON s.IdAddr = a.IdAddr AND s.IdObject = 1 "
                                    "AND s.Tip = 1"))
                  .toInt(),
              (houses + 2) / 3);

    // The card of such a consumer shows them.
    const int id = Stored(QStringLiteral("SELECT MIN(s.Id) FROM Schem s JOIN Arendators a ON a.IdAddr = s.IdAddr WHERE s.IdObject = 1 AND s.Tip = 1"))
                       .toInt();
    const int addr = Stored(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
    auto *card = Open<TPotrHydroForm>(id, 3);
    EXPECT_TRUE(card->AddressEdit->text().contains(QStringLiteral("Генераторная"))) << card->AddressEdit->text().toStdString();
    EXPECT_EQ(card->Pages()->ArendVST->TopCount(), Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators WHERE IdAddr = ?"), {addr}).toInt());
    EXPECT_TRUE(card->Pages()->KadastrCBox->currentText().startsWith(QStringLiteral("69:40:"))) << card->Pages()->KadastrCBox->currentText().toStdString();
    EXPECT_EQ(card->Pages()->YearEdit->text(),
              Stored(QStringLiteral("SELECT God FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = ?"), {addr}).toString());
}

// The mark is the ground level less the depth, so the start is 120.5 - 2.5 = 118. A typed depth of
// 3 moves the mark to 117.5, and a typed mark of 117 moves the depth to 3.5. The counters then
// show that the two fields do not keep rewriting each other.
TEST(DepthCoupling, MarkAndDepthFollowEachOtherWithoutLoops)
{
    const QLocale l;
    const struct
    {
        const char *what;
        // Decides how an emptied ground is treated. When true it becomes 0 and the mark is 0 - 2.5
        // = -2.5; when false it stays empty and the mark is 0.
        bool emptyZero;
        int edit;           // 0 ground, 1 depth, 2 mark
        const char *typed;
        double ground, depth, mark;   // the texts expected as numbers (NaN: empty)
    } cases[] = {
        {"depth typed", true, 1, "3", 120.5, 3, 117.5},
        {"mark typed", true, 2, "117", 120.5, 3.5, 117},
        {"ground emptied", true, 0, "", 0, 2.5, -2.5},
        {"ground emptied, kept empty", false, 0, "", NAN, 2.5, 0},
        {"mark begun with a minus", true, 2, "-", 120.5, 0, 120.5},
        {"letters in the depth", true, 1, "abc", 120.5, NAN, 0},
        {"mark emptied", true, 2, "", 120.5, 120.5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit ground, depth, mark;
        ground.setText(l.toString(120.5));
        depth.setText(l.toString(2.5));
        TDepthCoupling coupling(&ground, &depth, &mark, TDepthCouplingVariant{c.emptyZero, true}, nullptr);
        coupling.Attach();
        EXPECT_EQ(mark.text(), l.toString(118.0));
        // Attach has already worked out the first mark, so the counters are cleared to count only
        // what the edit below sets off.
        coupling.DepthRuns = coupling.MarkRuns = coupling.MaxNesting = 0;
        QLineEdit *edits[] = {&ground, &depth, &mark};
        edits[c.edit]->setText(QString::fromUtf8(c.typed));
        // An empty field gives NaN, which equals no number, so a field that was emptied by mistake
        // fails the comparison instead of passing for 0.
        auto number = [&l](const QLineEdit &e) { return e.text().isEmpty() ? NAN : l.toDouble(e.text()); };
        if (std::isnan(c.ground))
            EXPECT_TRUE(ground.text().isEmpty());
        else
            EXPECT_DOUBLE_EQ(number(ground), c.ground);
        // NaN stands here for a depth that is not a number. The typed letters must stay in the
        // field as they are, while the mark falls to 0.
        if (std::isnan(c.depth))
            EXPECT_EQ(depth.text(), QString::fromUtf8(c.typed));
        else
            EXPECT_DOUBLE_EQ(number(depth), c.depth);
        EXPECT_DOUBLE_EQ(number(mark), c.mark);
        // One run of each rule the edit asks for, never one inside itself.
        EXPECT_LE(coupling.MaxNesting, 2);
        // Typing a mark runs the mark rule once. It rewrites the depth, whose own rule runs once
        // and sets the mark without starting the mark rule again. Editing the ground or the depth
        // runs the depth rule alone.
        EXPECT_EQ(coupling.MarkRuns, c.edit == 2 ? 1 : 0);
        EXPECT_EQ(coupling.DepthRuns, 1);
    }
}

// Covers the parts of the building card that depend on others: readings fetched by the building's
// identifier, and the list of network layers, where ticking creates a consumer and unticking
// deletes it.
TEST_F(ConsumerCards, TheBuildingCardsReadingsAndItsRefusedLayer)
{
    const int building = Stored(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 5 AND IdAddr = 1")).toInt();
    auto *card = new TBuildingForm(nullptr);
    fOpen << card;
    card->Init(building, 1, 0, Stored(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {building}).toInt(), obBuild);
    EXPECT_EQ(card->IdentDBEdit->text(), QStringLiteral("MUID-17"));
    card->DispDatePic->setDateTime(QDateTime(QDate(2024, 1, 10), QTime(8, 30)));
    // An empty identifier and "0" both count as missing and are reported as such, while an unknown
    // one brings the request's own error. The valid one comes last, because its readings are
    // checked after the loop.
    const struct
    {
        const char *ident;
        const char *message;   // empty: the readings shown
    } cases[] = {{"", "Отсутствует идентификатор (MUID)"},
                 {"0", "Отсутствует идентификатор (MUID)"},
                 {"MUID-404", "Ошибка выполнения запроса на интеграционной шине"},
                 {"MUID-17", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ident);
        card->IdentDBEdit->setText(QString::fromUtf8(c.ident));
        talk.Clear();
        card->RefreshDispSBClick();
        EXPECT_EQ(talk.Boxes, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    // The hour 08:30 reads the 08:00 row.
    EXPECT_DOUBLE_EQ(QString(card->DispEdits[0]->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 62.5);
    EXPECT_EQ(card->Agregat, 1);

    // A layer the server refuses (the building has no address there): unticked again, told.
    srv.Run([](ServerEngine &e) {
        // Only the call with 4 as its argument 3 is made to fail, by returning 0. The other uses
        // of the method still reach the original.
        ServerMethod body = e.Methods().Find(QStringLiteral("BuildingInfo"))->method;
        e.Methods().Replace(QStringLiteral("BuildingInfo"), [body](MethodContext &c) { return c.Int(3) == 4 ? QVariant(0) : body(c); });
    });
    QListWidgetItem *item = card->InNetworksLB->item(card->InNetworksLB->count() - 1);
    ASSERT_EQ(item->checkState(), Qt::Unchecked);
    talk.Clear();
    // The first answer agrees to create the consumer. The second closes the failure notice, which
    // is also put as a question.
    talk.Answers = {true, true};
    item->setCheckState(Qt::Checked);
    // The list has to undo the user's tick itself, so that a layer without a consumer does not
    // look like one that has it.
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    EXPECT_EQ(talk.Questions, (QStringList{"Создать потребитель с текущим адресом в выбранном слое сетей?",
                                           "Ошибка создания потребителя в выбранном слое сетей?"}));
    EXPECT_TRUE(card->NewPotrs().isEmpty());

    // The water layer unticked while its consumer is not loaded here: deleted on the server only.
    if (TSchemObjectsArr *potrs = Man().Objects(obPotr))
        if (TSchemObject *loaded = potrs->Find(kWater))
            potrs->Del(loaded);
    QListWidgetItem *water = nullptr;
    for (int i = 0; i < card->InNetworksLB->count(); ++i)
        if (card->InNetworksLB->item(i)->text() == QStringLiteral("Водопроводная сеть"))
            water = card->InNetworksLB->item(i);
    ASSERT_TRUE(water);
    ASSERT_EQ(water->checkState(), Qt::Checked);
    talk.Clear();
    // A single answer is enough: deleting asks once, and success brings no further message.
    talk.Answers = {true};
    water->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Stored(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = 1 AND Id = ?"), {kWater}).isValid());
    EXPECT_EQ(water->checkState(), Qt::Unchecked);
}

} // namespace

namespace {
// The pages a card makes at their first showing, found by their object names.
QWidget *CardPage(TElemCardForm *Card, const char *Name)
{
    // Searches at any depth below the tab widget and gives null for an unknown name. The page
    // widget can be found before its contents are made.
    return Card->PageControl->findChild<QWidget *>(QString::fromLatin1(Name));
}
} // namespace

// Saves the same change with no page shown, with the building page shown and with every page made.
// The first case is the reference: the others must make the same server calls and leave the same
// database contents, so a page that was never made may neither lose nor rewrite data.
TEST_F(ConsumerCards, APageNeverShownSavesWhatACardWithEveryPageMadeSaves)
{
    LogCalls({{"BuildingInfo", 3}});
    const QString flow = QStringLiteral("SELECT Rashod FROM HVS_Source WHERE IdObject = 1 AND Id = ?");
    // The first opening adds the system row to the database. Doing it beforehand keeps that change
    // out of the checksums.
    delete Open<TPotrHydroForm>(kWater, 3);   // the system row made once
    const QVariant storedFlow = Stored(flow, {kWater});
    struct Case
    {
        const char *shown;   // the pages made before the save
        bool all;
    } cases[] = {{"", false}, {"BuildTS", false}, {"", true}};
    QStringList firstCalls;
    QByteArray firstDigest;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        SCOPED_TRACE(c.all);
        const QByteArray before = DbChecksum(srv);
        auto *card = Open<TPotrHydroForm>(kWater, 3);
        ASSERT_TRUE(card->PageControl->isTabVisible(card->PageControl->indexOf(CardPage(card, "BuildTS"))));
        if (*c.shown)
            card->PageControl->setCurrentWidget(CardPage(card, c.shown));
        if (c.all)
            card->MakeAllPages();
        // Drops the calls made by opening the card and making its pages, which differ between the
        // cases, so that only the calls of the save are compared.
        Log();
        card->DBEdit1->setText(QStringLiteral("2,5"));
        talk.Clear();
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        const QStringList calls = Log();
        const QByteArray after = DbChecksum(srv);
        EXPECT_NE(after, before);
        if (firstCalls.isEmpty()) {
            firstCalls = calls;
            firstDigest = after;
        } else {
            EXPECT_EQ(calls, firstCalls);
            EXPECT_EQ(after, firstDigest);
        }
        delete card;
        srv.Exec(QStringLiteral("UPDATE HVS_Source SET Rashod = ? WHERE IdObject = 1 AND Id = ?"), {storedFlow, kWater});
        // Putting the flow back must restore the original checksum, which proves that the save
        // changed nothing but that one value.
        EXPECT_EQ(DbChecksum(srv), before);
    }
}

// A page's data is requested when the page is first shown and kept after that. The log is emptied
// by each reading, so every stage sees only its own calls.
TEST_F(ConsumerCards, ALazyPageIsReadAtItsFirstShowingAndShowsTheStoredValues)
{
    LogCalls({{"BuildingInfo", 3}});
    const int addr = Stored(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {kWater}).toInt();
    ASSERT_GE(addr, 1);
    // Written before the card opens, so the year found on the page must have come from the
    // database.
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET God = 1977 WHERE IdObject = 1 AND IdAddr = ?"), {addr});
    Log();
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    const QStringList opening = Log();
    for (const char *read : {"BuildingInfo 1", "Arendators 1", "DispOrgs 10", "Images 10", "DopParams 4"})
        EXPECT_FALSE(opening.contains(QString::fromLatin1(read))) << read;
    QWidget *build = CardPage(card, "BuildTS");
    // Until it is shown the page is an empty widget: it has its tab but no edits yet.
    EXPECT_TRUE(build->findChildren<QLineEdit *>().isEmpty());
    card->PageControl->setCurrentWidget(build);
    const QStringList shown = Log();
    for (const char *read : {"BuildingInfo 1", "Arendators 1", "DispOrgs 10"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(read))) << read;
    EXPECT_EQ(card->Pages()->YearEdit->text(), QStringLiteral("1977"));
    EXPECT_EQ(card->Pages()->ArendVST->TopCount(), Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators WHERE IdAddr = ?"), {addr}).toInt());
    // Shown again: nothing read again.
    card->PageControl->setCurrentWidget(card->MainPage);
    card->PageControl->setCurrentWidget(build);
    EXPECT_EQ(Log(), QStringList());
    // The user parameters and the documents at theirs.
    card->PageControl->setCurrentWidget(card->ElemDopParamsFrame1);
    card->PageControl->setCurrentWidget(card->PassImagesFrame1);
    // The whole list is compared, so neither page may make an extra call, and the user parameters
    // must be read before the documents, in the order the pages were shown.
    EXPECT_EQ(Log(), (QStringList{"DopParams 4", "Images 10", "Images 0"}));
    EXPECT_EQ(card->ElemDopParamsFrame1->ParamsVST->TopCount(),
              Stored(QStringLiteral("SELECT COUNT(*) FROM DopParams WHERE ObjType = 1")).toInt());
}

// Draws each visible page under the plain style and under the one that keeps drawn parts, and
// requires the same pixels from both. The states build on one another and are not undone, so their
// order matters: Grey stays in force for Disabled, which comes last.
TEST_F(ConsumerCards, EveryPageOfTheConsumerCardsShowsThePlainStylesPixelsFromTheKeptParts)
{
    // Every page of the water and drainage consumers' cards as loaded (editable, read-only and
    // grey fields), with the focus in an edit, with every field grey and read-only, and disabled.
    for (const bool water : {true, false}) {
        SCOPED_TRACE(water ? "water" : "drainage");
        TPotrCardForm *card = water ? static_cast<TPotrCardForm *>(Open<TPotrHydroForm>(kWater, 3))
                                    : static_cast<TPotrCardForm *>(Open<TPotrDrainForm>(kDrain, 4));
        card->show();
        card->MakeAllPages();
        enum State { Loaded, Focused, Grey, Disabled };
        for (const State state : {Loaded, Focused, Grey, Disabled}) {
            SCOPED_TRACE(int(state));
            if (state == Focused) {
                // Focus reaches an edit only in an active window and after the pending events are
                // handled; the check below confirms it before any pictures are compared.
                card->activateWindow();
                card->PageControl->setCurrentWidget(card->MainPage);
                card->NameEdit->setFocus();
                QApplication::processEvents();
                EXPECT_TRUE(card->NameEdit->hasFocus());
            }
            if (state == Grey) {
                QList<QWidget *> all;
                for (QWidget *w : card->findChildren<QWidget *>())
                    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w))
                        all << w;
                // Level 1 is applied to the edits, memos and lists of all pages at once, whatever
                // state the card itself gave them.
                TElemCardForm::SetAccess(all, 1);
            }
            if (state == Disabled)
                card->setEnabled(false);
            for (int page = 0; page < card->PageControl->count(); ++page) {
                if (!card->PageControl->isTabVisible(page))
                    continue;
                SCOPED_TRACE(card->PageControl->tabText(page).toStdString());
                card->PageControl->setCurrentIndex(page);
                const TStyleGrabs grabs = GrabUnderBothStyles(*card);
                EXPECT_EQ(grabs.Kept, grabs.Plain);
                // The second picture is compared too, so that parts reused after the first drawing
                // are covered as well as those drawn afresh.
                EXPECT_EQ(grabs.KeptAgain, grabs.Plain);
                // Without some use of the kept parts the two styles would match trivially and the
                // comparison would prove nothing.
                EXPECT_GT(grabs.KeptDraws, 0);
            }
        }
    }
}
