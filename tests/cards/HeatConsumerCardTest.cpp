// The heat consumer's card on the demo network: the loads summary, the address and its pages,
// the systems scheme's transitions with their questions and server calls, the open hot-water
// pictures, refused deletes, and the system cards' machinery with the dependent heating card.
#include "CardKit.h"
#include "ModalDriver.h"
#include "UserTalk.h"
#include "ExternalTool.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/consumer/ZavisimForm.h"
#include "shell/AddressLinks.h"
#include "shell/Globals.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Fixture for the card tests. The demo network's consumers are found by their scheme names and not
// by fixed ids, opened cards are remembered for deletion, and the global settings that tests
// change are put back in TearDown, so one test can't colour the next.
struct HeatConsumerCard : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        InstallHeatConsumerCards();
        house = ElemId("Жилой дом ул. Северная, 1");
        school = ElemId("Школа ул. Северная, 3");
        garden = ElemId("Детский сад ул. Южная, 2");
        // The log is later read as text entries such as "PotrSystems 1", so a test can prove that
        // a call was not made as well as that it was.
        LogCalls({{"PotrSystems", 6}, {"GetPotrSystems", -1}, {"CTPDat", 3}});
    }
    // Cards are deleted first, while the server and the settings they were opened with still
    // stand. Only then are the globals reset and the base fixture taken down.
    void TearDown() override
    {
        // Some tests delete their cards themselves. The QPointer is null by then, and deleting
        // null does nothing.
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        ParamSet.Tables = TTables();
        IsBaseObject = true;
        // A test's pick can capture that test's local variables by reference, so it must not
        // survive the test.
        AddressLinks.Pick = nullptr;
        CardFixture::TearDown();
    }
    // Opens a card as the scheme would for an element of object 1, with the contour id read from
    // the element's own row. The card has no parent, so the fixture owns it through fOpen.
    TPotrForm *Open(int Id)
    {
        auto *card = new TPotrForm(nullptr);
        fOpen << card;
        card->Init(Id, 1, 1, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(), obPotr);
        return card;
    }
    QVariant Stored(const QString &Sql, const QVariantList &Params = {}) { return Scalar(Sql, Params); }
    void Exec(const QString &Sql, const QVariantList &Params = {}) { srv.Exec(Sql, Params); }
    // Counts the rows a system table holds under the consumer's Id: 1 means the system is stored,
    // 0 that it is not. The table name is put into the text because SQL can bind values but not
    // table names.
    int Rows(const char *Table, int Id)
    {
        return Stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Table)), {Id}).toInt();
    }
    int house = 0, school = 0, garden = 0;
    QList<QPointer<QWidget>> fOpen;
};

// Formats a number with the default locale and 15 significant digits, for comparing with the text
// of an edit. The decimal sign follows the locale, so expected texts are built here instead of
// being written out.
QString Num(double V)
{
    return QLocale().toString(V, 'g', 15);
}

} // namespace

// The expected loads come from a separate script reading the same database, so the card's
// arithmetic is not checked against itself.
TEST_F(HeatConsumerCard, TheLoadsSummaryShowsTheStoredLoadsInEitherUnitAndZerosWhenItsReadFails)
{
    // Gives the house a ventilation load. All three loads must differ from zero, or a field
    // wrongly showing "0" would still match.
    Exec(QStringLiteral("UPDATE VentNVSource SET Nagr = 45 WHERE IdObject = 1 AND Id = ?"), {house});
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/consumer/consumer_loads.py"), srv.DatabasePath(), QStringLiteral("1"),
                                         QString::number(house)});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 is not installed");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    const double otop = r["Otop"].toDouble(), gvs = r["GVS"].toDouble(), vent = r["Vent"].toDouble();
    // One product checks the three loads together: if any of them is zero, the product is zero and
    // the test stops.
    ASSERT_GT(otop * gvs * vent, 0);
    for (const auto &[unit, caption, k] : {std::tuple{0, "МКал/ч", 1.0}, std::tuple{1, "ГКал/ч", 0.001}}) {
        SCOPED_TRACE(caption);
        // The unit is set before the card opens, because caption and figures are compared straight
        // after Init. With unit 1 a load of 45 is expected as 0.045.
        ParamSet.Tables.EdIzm = quint8(unit);
        TPotrForm *card = Open(house);
        EXPECT_EQ(card->SumNagrsGB->title(), QStringLiteral("Нагрузки, ") + QString::fromUtf8(caption));
        EXPECT_EQ(card->OtopNagrEdit->text(), Num(otop * k));
        EXPECT_EQ(card->GVSNagrEdit->text(), Num(gvs * k));
        EXPECT_EQ(card->VentNagrEdit->text(), Num(vent * k));
        // The expected total is added first and scaled afterwards. The texts carry 15 digits, so a
        // card that summed figures already rounded for display could differ here.
        EXPECT_EQ(card->SumNagrEdit->text(), Num((otop + gvs + vent) * k));
        delete card;
    }
    // A failing read: "0" four times, nothing told.
    srv.Run([](ServerEngine &e) {
        // From here on CTPDat throws, and zeros in all four edits show that the summary depends on
        // this call.
        e.Methods().Replace(QStringLiteral("CTPDat"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("нет")); });
    });
    TUserTalk talk;
    TPotrForm *card = Open(house);
    for (QLineEdit *e : {card->OtopNagrEdit, card->GVSNagrEdit, card->VentNagrEdit, card->SumNagrEdit})
        EXPECT_EQ(e->text(), QStringLiteral("0"));
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

// Follows the stored address id through its states: 0 for none, 2 after a pick, -1 after removal.
// The building pages must appear and vanish with it while the card stays open.
TEST_F(HeatConsumerCard, TheAddressHidesOrShowsThePagesAndItsRemovalIsStored)
{
    TUserTalk talk;
    int picks = 0;
    // Replaces the address dialog, which would otherwise block the test. It only sets the id and
    // leaves the text argument as it came, so the street shown afterwards is not supplied by the
    // pick.
    AddressLinks.Pick = [&picks](QWidget *, int, int &Item, QString &) {
        ++picks;
        Item = 2;
        return true;
    };
    Exec(QStringLiteral("UPDATE Schem SET IdAddr = 0 WHERE IdObject = 1 AND Id = ?"), {garden});
    TPotrForm *card = Open(garden);
    QTabWidget *tabs = card->PageControl;
    EXPECT_EQ(card->AddressEdit->text(), QStringLiteral("Не указан"));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(card->Pages()->BuildTS)));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(card->Pages()->ArendTS)));
    // The card is never shown, so no widget has real keyboard focus. focusWidget() still tells
    // which child was given focus within the card.
    EXPECT_EQ(card->focusWidget(), card->AddressEdit);
    // A click in the empty address opens the pick.
    QTest::mouseClick(card->AddressEdit, Qt::LeftButton);
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(card->AddressEdit->text().contains(QStringLiteral("Северная")));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(card->Pages()->BuildTS)));
    EXPECT_TRUE(tabs->isTabEnabled(tabs->indexOf(card->Pages()->BuildTS)) && card->Pages()->Editable());
    // Enter in it opens it too; a linked address is not opened by a click.
    QTest::mouseClick(card->AddressEdit, Qt::LeftButton);
    // The count stays at 1: the same click that opened the pick on an empty address must do
    // nothing now that one is linked.
    EXPECT_EQ(picks, 1);
    QTest::keyClick(card->AddressEdit, Qt::Key_Return);
    EXPECT_EQ(picks, 2);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Stored(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {garden}).toInt(), 2);
    // Removed and saved: -1, the pages hidden.
    card->DelAddressSB->click();
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(card->Pages()->BuildTS)));
    ASSERT_TRUE(card->SaveData());
    // Removal stores -1, not the 0 the test started from, so code reading IdAddr has to take both
    // as no address.
    EXPECT_EQ(Stored(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {garden}).toInt(), -1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();

    // In a variant the pages are shown but take no changes.
    IsBaseObject = false;
    TPotrForm *variant = Open(school);
    EXPECT_TRUE(variant->PageControl->isTabVisible(variant->PageControl->indexOf(variant->Pages()->BuildTS)));
    EXPECT_FALSE(variant->Pages()->Editable());
    EXPECT_FALSE(variant->Pages()->NaznCBox->isEnabled());
}

// Opening a card must be a pure read. A load that filled the lists and let their change handlers
// run could create systems nobody asked for.
TEST_F(HeatConsumerCard, TheFirstLoadShowsTheStoredSystemsAndCreatesNothing)
{
    // Drops what was logged before, so that the next reading holds only the calls of this card's
    // opening.
    Log();
    TPotrForm *card = Open(house);
    const QStringList calls = Log();
    EXPECT_FALSE(calls.contains(QStringLiteral("PotrSystems 1"))) << calls.join(QLatin1Char(',')).toStdString();
    // Each entry is "kind:mode". Mode 0 reads, 1 creates and 2 deletes, so a first load may hold
    // mode 0 only. Kind 0 is the house's dependent heating, 2 its parallel hot water and 7 its НВ
    // ventilation.
    EXPECT_EQ(card->Scheme->ServerCalls(), (QStringList{"0:0", "2:0", "7:0"}));
    EXPECT_EQ(card->OtopSystem(), 1);
    EXPECT_EQ(card->GVSSystem(), 1);
    EXPECT_TRUE(card->Scheme->VentNVCB->isChecked());
    EXPECT_FALSE(card->Scheme->VentVVCB->isChecked());
    EXPECT_TRUE(card->Scheme->ImVent_Vv->isVisibleTo(card->Scheme));
    // The elevator connection's picture, the inlet section's figures.
    EXPECT_EQ(card->Scheme->Podogr_Otop->property("Picture").toString(), QStringLiteral("PotrElev"));
    const TSystemsScheme::TSystemPanel &zav = card->Scheme->Panel(0);
    EXPECT_EQ(zav.DlinP->text(), Num(12));
    // The inlet section stores only an id into Diametrs, so the expected figure is the DiamV of
    // the row it points to. Cod 'Zav' picks the section belonging to dependent heating among the
    // consumer's sections.
    EXPECT_EQ(zav.DiamP->text(), Num(Stored(QStringLiteral("SELECT d.DiamV FROM PipesIn p JOIN Diametrs d ON d.Id = p.IdDiamP WHERE p.IdObject = 1 "
                                                           "AND p.ParentId = ? AND p.Cod = 'Zav'"),
                                           {house})
                                        .toDouble()));
}

// Each case brings the school to a starting pair of systems, makes one change and compares
// questions, calls, shown codes and stored rows. The rule behind the table is that some hot-water
// systems bring their own heating: choosing 3 or 5 drops a separate heating system, and adding
// heating drops 3 or 6. A "no" must leave everything as it was, without one call.
TEST_F(HeatConsumerCard, HeatingAndHotWaterChangesAskAndCallAsTheTableSays)
{
    // Starting state (heating code, hot-water code), the change, the answers, then the questions,
    // the PotrSystems calls "kind:mode" and the codes shown.
    const struct
    {
        // Heating code 0 is none, 1 dependent and 2 independent. Hot-water codes are not the
        // server kinds: codes 1, 2, 3, 4, 5 and 6 appear in the calls as kinds 2, 3, 4, 6, 5 and
        // 13.
        int otop, gvs;
        bool heatingChange;
        int to;
        QList<bool> answers;
        // Old systems are deleted before the new one is created and read back. Going from heating
        // 1 and hot water 1 to hot water 5 asks twice, hot water first, then calls 2:2, 0:2, 5:1
        // and 5:0.
        QStringList questions, calls;
        int otopAfter, gvsAfter;
    } cases[] = {
        {0, 0, true, 1, {}, {}, {"0:1", "0:0"}, 1, 0},
        {1, 0, true, 0, {true}, {"Данные по системе ЗСО будут утеряны"}, {"0:2"}, 0, 0},
        {1, 0, true, 0, {false}, {"Данные по системе ЗСО будут утеряны"}, {}, 1, 0},
        {2, 0, true, 0, {true}, {"Данные по Независимой СО будут утеряны"}, {"1:2"}, 0, 0},
        {1, 0, true, 2, {true}, {"Данные по ЗСО будут утеряны"}, {"0:2", "1:1", "1:0"}, 2, 0},
        {1, 0, true, 2, {false}, {"Данные по ЗСО будут утеряны"}, {}, 1, 0},
        {2, 0, true, 1, {true}, {"Данные по Независимой СО будут утеряны"}, {"1:2", "0:1", "0:0"}, 1, 0},
        {0, 3, true, 1, {true}, {"Данные по системе ГВС будут утеряны"}, {"4:2", "0:1", "0:0"}, 1, 0},
        {0, 3, true, 1, {false}, {"Данные по системе ГВС будут утеряны"}, {}, 0, 3},
        {0, 6, true, 2, {true}, {"Данные по системе ГВС будут утеряны"}, {"13:2", "1:1", "1:0"}, 2, 0},
        {0, 1, true, 1, {}, {}, {"0:1", "0:0"}, 1, 1},
        {1, 0, false, 1, {}, {}, {"2:1", "2:0"}, 1, 1},
        {1, 0, false, 4, {}, {}, {"6:1", "6:0"}, 1, 4},
        {1, 0, false, 3, {true}, {"Данные по системе СО будут утеряны! Продолжить?"}, {"0:2", "4:1", "4:0"}, 0, 3},
        {1, 0, false, 3, {false}, {"Данные по системе СО будут утеряны! Продолжить?"}, {}, 1, 0},
        {1, 1, false, 5, {true, true}, {"Данные по системе ГВС будут утеряны. Продолжить?", "Данные по системе СО будут утеряны! Продолжить?"},
         {"2:2", "0:2", "5:1", "5:0"}, 0, 5},
        {0, 2, false, 0, {true}, {"Данные по системе ГВС будут утеряны. Продолжить?"}, {"3:2"}, 0, 0},
        {0, 2, false, 0, {false}, {"Данные по системе ГВС будут утеряны. Продолжить?"}, {}, 0, 2},
        {0, 3, false, 6, {true}, {"Данные по системе ГВС будут утеряны. Продолжить?"}, {"4:2", "13:1", "13:0"}, 0, 6},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n++);
        // The school's systems as the case starts.
        for (const char *t : {"ZavisimSource", "NezavisimSource", "GVSparSource", "GVS2StupSource", "GVSPoslZSOSource", "GVSPredZSOSource",
                              "GVSelevSource", "VentNVSource", "VentVVSource", "GVSPoslNSOSource"})
            Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(t)), {school});
        // Inlet sections belong to the consumer through ParentId, not Id, so they need their own
        // delete. Leftovers would give the next case sections of systems it does not have.
        Exec(QStringLiteral("DELETE FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {school});
        TPotrForm *card = Open(school);
        TSystemsScheme *s = card->Scheme;
        // The starting systems are made through the scheme itself, so their rows and sections
        // exist on the server just as after a user's choice. The starting pairs are ones that can
        // stand together, so nothing has to be answered yet.
        if (c.otop) {
            s->SetOtopSystem(c.otop);
            s->OtopCBoxChange(true);
        }
        if (c.gvs) {
            // The hot-water list is driven in the order a user causes it: open the list, choose,
            // report the change. The heating list needs only the last two.
            s->GVSCBoxDropDown();
            s->SetGVSSystem(c.gvs);
            s->GVSCBoxChange();
        }
        // Opening the card and building the start state have already made calls. Cutting the list
        // at this count leaves those of the tested change.
        const int before = s->ServerCalls().size();
        TUserTalk talk;
        talk.Answers = c.answers;
        if (c.heatingChange) {
            s->SetOtopSystem(c.to);
            s->OtopCBoxChange(true);
        } else {
            s->GVSCBoxDropDown();
            s->SetGVSSystem(c.to);
            s->GVSCBoxChange();
        }
        EXPECT_EQ(talk.Questions, c.questions);
        EXPECT_EQ(s->ServerCalls().mid(before), c.calls);
        EXPECT_EQ(s->OtopSystem(), c.otopAfter);
        EXPECT_EQ(s->GVSSystem(), c.gvsAfter);
        EXPECT_EQ(s->Shown(0), c.otopAfter == 1);
        EXPECT_EQ(s->Shown(1), c.otopAfter == 2);
        // The stored rows are checked besides the panels, because a scheme that only redrew itself
        // would pass the checks on codes and visibility.
        EXPECT_EQ(Rows("ZavisimSource", school), c.otopAfter == 1 ? 1 : 0);
        EXPECT_EQ(Rows("NezavisimSource", school), c.otopAfter == 2 ? 1 : 0);
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        // The next case deletes the school's rows, so this card must not be left open over them.
        delete card;
    }
}

// A check box has already changed when its handler runs, so a "no" has to tick it again. That
// second change must not be taken for a user's wish to create the system.
TEST_F(HeatConsumerCard, ARefusedVentilationClearingIsUndoneWithoutAServerCall)
{
    TPotrForm *card = Open(house);
    TSystemsScheme *s = card->Scheme;
    const int before = s->ServerCalls().size();
    TUserTalk talk;
    talk.Answers = {false};
    // The click goes to x = 6, onto the box itself. The default is the widget's middle, which can
    // lie beyond the box and its text, where a check box does not react.
    QTest::mouseClick(s->VentNVCB, Qt::LeftButton, {}, QPoint(6, s->VentNVCB->height() / 2));
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Данные по системе вент. НВ будут утеряны! Продолжить?")});
    EXPECT_TRUE(s->VentNVCB->isChecked());
    EXPECT_EQ(s->VentNVTag, 0);
    // The unchanged count shows that neither the refused clearing nor the tick put back reached
    // the server.
    EXPECT_EQ(s->ServerCalls().size(), before);
    EXPECT_EQ(Rows("VentNVSource", house), 1);
    // Ticking ВВ hides the connector; clearing it with "Да" deletes it.
    talk.Answers = {true};
    QTest::mouseClick(s->VentVVCB, Qt::LeftButton, {}, QPoint(6, s->VentVVCB->height() / 2));
    // Ticking creates the row at once, without waiting for the card to be saved.
    EXPECT_EQ(Rows("VentVVSource", house), 1);
    EXPECT_FALSE(s->ImVent_Vv->isVisibleTo(s));
    QTest::mouseClick(s->VentVVCB, Qt::LeftButton, {}, QPoint(6, s->VentVVCB->height() / 2));
    EXPECT_EQ(Rows("VentVVSource", house), 0);
    EXPECT_TRUE(s->ImVent_Vv->isVisibleTo(s));
}

TEST_F(HeatConsumerCard, TheListsIgnoreKeysAndAnotherNetworkBaseOffersOpenHotWaterOnly)
{
    TPotrForm *card = Open(school);
    TSystemsScheme *s = card->Scheme;
    const int otop = s->OtopSystem(), gvs = s->GVSSystem();
    s->OtopCBox->setFocus();
    // A plain combo box moves to the next item on this key. Here that would change or delete a
    // system by a stray key press.
    QTest::keyClick(s->OtopCBox, Qt::Key_Down);
    QTest::keyClick(s->GVSCBox, Qt::Key_Down);
    EXPECT_EQ(s->OtopSystem(), otop);
    EXPECT_EQ(s->GVSSystem(), gvs);
    QStringList items;
    for (int i = 0; i < s->GVSCBox->count(); ++i)
        items << s->GVSCBox->itemText(i);
    // The position in the list is not the system's code: "открытая" stands last, at position 6,
    // but has code 4, while position 4 has code 6. Code that needs a system must go through
    // GVSSystem and SetGVSSystem, not the combo's index.
    EXPECT_EQ(items, (QStringList{"не установлена", "парал. включения", "2-х ступ. смешаная", "2-х ступ. послед. + ЗСО", "2-х ступ. послед. + HСО",
                                  "1-ступ. предвключ-ая + ЗСО", "открытая"}));
    EXPECT_TRUE(s->OtopCBox->isEnabled());
    // The network base is changed before the second card is opened, so that its lists are filled
    // for that base.
    Man().ActiveNetwork.Base = 1;
    TPotrForm *other = Open(school);
    EXPECT_EQ(other->Scheme->GVSCBox->count(), 2);
    EXPECT_EQ(other->Scheme->GVSCBox->itemText(1), QStringLiteral("открытая"));
    EXPECT_FALSE(other->Scheme->OtopCBox->isEnabled());
    EXPECT_TRUE(other->Scheme->GVSCBox->isEnabled());
    // The fixture's TearDown does not reset the network base, so the test does it itself.
    Man().ActiveNetwork.Base = nbHeating;
}

// The picture number is computed from draw-off type, circulation and heating, and is also remapped
// when only heating changes. The test holds both ways together, then follows one number through a
// real card.
TEST_F(HeatConsumerCard, TheOpenHotWaterPictureFollowsDrawOffCirculationAndHeating)
{
    // Draw-off type × circulation → number without and with heating.
    const struct
    {
        // Type 3 ignores circulation and gives 11 or 12, and an unknown type such as 7 gives 0.
        // Type 2 with circulation gives 43 without heating and 5 with it.
        int type;
        bool circ;
        int without, with;
    } table[] = {{3, false, 11, 12}, {3, true, 11, 12}, {0, true, 41, 2}, {1, true, 42, 6}, {2, true, 43, 5},
                 {0, false, 1, 0},   {1, false, 7, 8},  {2, false, 10, 9}, {7, true, 0, 0}};
    for (const auto &t : table) {
        EXPECT_EQ(TSystemsScheme::GvsOpenPicture(t.type, t.circ, false), t.without) << t.type << t.circ;
        EXPECT_EQ(TSystemsScheme::GvsOpenPicture(t.type, t.circ, true), t.with) << t.type << t.circ;
        // A heating change maps one onto the other, except the type-3 pair and 0 of an unknown type.
        if (t.type >= 0 && t.type <= 2) {
            // The remap knows only the old number and the new heating state, so for types 0 to 2
            // it has to be reversible: 41 becomes 2 when heating is added, and 2 becomes 41 when
            // it goes.
            EXPECT_EQ(TSystemsScheme::GvsOpenRemap(t.without, true), t.with);
            EXPECT_EQ(TSystemsScheme::GvsOpenRemap(t.with, false), t.without);
        }
    }
    EXPECT_EQ(TSystemsScheme::GvsOpenRemap(12, false), 11);
    EXPECT_EQ(TSystemsScheme::GvsOpenRemap(11, true), 12);
    // 3 and 4 are not results of the table above, yet the remap has to take them: 3 becomes 2 when
    // heating goes, and 4 stays 4 when it is added.
    EXPECT_EQ(TSystemsScheme::GvsOpenRemap(3, false), 2);
    EXPECT_EQ(TSystemsScheme::GvsOpenRemap(4, true), 4);
    // Numbers 41 to 43 differ only for the remap and share image 4, while 9 is its own image. The
    // number and the image therefore have to be kept apart, as Image20Tag and the "Image" property
    // do.
    for (int n : {41, 42, 43})
        EXPECT_EQ(TSystemsScheme::GvsOpenImage(n), 4);
    EXPECT_EQ(TSystemsScheme::GvsOpenImage(9), 9);

    // On the card: "Обр" with circulation and no heating is 43, dependent heating makes it 5.
    Exec(QStringLiteral("DELETE FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {school});
    Exec(QStringLiteral("DELETE FROM NezavisimSource WHERE IdObject = 1 AND Id = ?"), {school});
    Exec(QStringLiteral("DELETE FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), {school});
    // ?1 stands twice, so the one bound id fills both Id and the code text. Type 2 with
    // circulation should give picture 43, and 60 differs from the starting temperature of a new
    // system, so an overwrite on opening would show.
    Exec(QStringLiteral("INSERT INTO GVSelevSource (IdObject, Id, Cod, SmesType, UseCirkLine, TempGVS) VALUES (1, ?1, 'GVSel_' || ?1, 2, 1, 60)"), {school});
    TPotrForm *card = Open(school);
    TSystemsScheme *s = card->Scheme;
    EXPECT_EQ(s->GVSSystem(), 4);
    EXPECT_EQ(s->Image20Tag, 43);
    EXPECT_EQ(s->Image20->property("Image").toInt(), 4);
    // An existing open system keeps its temperature.
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT TempGVS FROM GVSelevSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble(), 60);
    // Open hot water may stand beside dependent heating, so only the picture changes, from 43 to
    // 5, and the system is kept.
    s->SetOtopSystem(1);
    s->OtopCBoxChange(true);
    EXPECT_EQ(s->Image20Tag, 5);
    // A new one starts at 55.
    TUserTalk talk;
    s->GVSCBoxDropDown();
    s->SetGVSSystem(0);
    s->GVSCBoxChange();
    // The row has to be gone before the system is chosen again. Otherwise the 55 expected below
    // could not be told from an update of the old row.
    EXPECT_EQ(Rows("GVSelevSource", school), 0);
    s->GVSCBoxDropDown();
    s->SetGVSSystem(4);
    s->GVSCBoxChange();
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT TempGVS FROM GVSelevSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble(), 55);
}

// Triggers make the database refuse one delete at a time, first of the system's row, then of its
// inlet section. The two failures have different messages, and afterwards the scheme must match
// the tables and not the user's choice.
TEST_F(HeatConsumerCard, ARefusedDeleteIsToldByKindAndTheSchemeShowsWhatTheServerHolds)
{
    TPotrForm *card = Open(house);
    TSystemsScheme *s = card->Scheme;
    const struct
    {
        const char *trigger;
        const char *text;
    } cases[] = {{"CREATE TRIGGER KeepRow BEFORE DELETE ON ZavisimSource BEGIN SELECT RAISE(ABORT, 'kept'); END", "Ошибка удаления потребителя ЗСО"},
                 {"CREATE TRIGGER KeepRow BEFORE DELETE ON PipesIn BEGIN SELECT RAISE(ABORT, 'kept'); END",
                  "Ошибка удаления потребителя ЗСО (подводящий участок)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Exec(QString::fromUtf8(c.trigger));
        TUserTalk talk;
        s->SetOtopSystem(0);
        s->OtopCBoxChange(true);
        // Dropped before the checks, because the next case creates a trigger of the same name.
        Exec(QStringLiteral("DROP TRIGGER KeepRow"));
        EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(c.text)});
        // What the server still holds is shown again.
        const bool held = Rows("ZavisimSource", house) == 1;
        EXPECT_EQ(s->OtopSystem(), held ? 1 : 0);
        EXPECT_EQ(s->Shown(0), held);
        // Reloading after the failure must not lose the systems that were not touched.
        EXPECT_TRUE(s->VentNVCB->isChecked());
        EXPECT_EQ(s->GVSSystem(), 1);
    }
}

TEST_F(HeatConsumerCard, AMissingSystemRowIsToldAndItsCardNotShown)
{
    TPotrForm *card = Open(house);
    // The row goes while the card is open, so the scheme still shows a system the server no longer
    // has.
    Exec(QStringLiteral("DELETE FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house});
    TUserTalk talk;
    // If a system card did open, it would wait for input and hang the test. The driver closes it
    // and remembers it, so the mistake shows as a failed check instead.
    ModalDriver driver([](QWidget *w) { w->close(); });
    card->Scheme->OpenSystemCard(0);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Данные по системе не найдены!")});
    EXPECT_TRUE(driver.seen.isEmpty());
}

TEST_F(HeatConsumerCard, DiameterItemsFollowTheSettingsAndAMaterialChangeResetsThem)
{
    const int mater = Stored(QStringLiteral("SELECT IdDiamTab FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house}).toInt();
    const int diam = Stored(QStringLiteral("SELECT IdDiamP FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house}).toInt();
    ASSERT_GT(diam, 0);
    // The order matters: positions 0 to 2 are the values the IspDiam and DopDiam settings select
    // by number, and position 3 is the wall thickness.
    const QVariantList d = {Stored(QStringLiteral("SELECT DiamV FROM Diametrs WHERE Id = ?"), {diam}), Stored(QStringLiteral("SELECT DiamU FROM Diametrs WHERE Id = ?"), {diam}),
                            Stored(QStringLiteral("SELECT DiamN FROM Diametrs WHERE Id = ?"), {diam}), Stored(QStringLiteral("SELECT Stenka FROM Diametrs WHERE Id = ?"), {diam})};
    const auto v = [&](int i) { return d[i].toString(); };
    // IspDiam × DiamDopParam × DopDiam → the item and the two labels.
    const struct
    {
        // isp picks the leading diameter and its capital letter. dop 0 adds the wall after " x ",
        // 1 adds the diameter picked by dopDiam after " / ", and 2 adds nothing. So 2, 1, 1 gives
        // DiamN / DiamU with the labels "Н" and "у", while the second label is "c" whenever no
        // second diameter is shown.
        int isp, dop, dopDiam;
        QString item, tip, mark;
    } cases[] = {
        {0, 0, 0, v(0) + " x " + QLocale().toString(d[3].toDouble(), 'g', 6), "В", "c"},
        {1, 1, 0, v(1) + " / " + v(0), "У", "в"},
        {2, 1, 0, v(2) + " / " + v(0), "Н", "в"},
        {2, 1, 1, v(2) + " / " + v(1), "Н", "у"},
        {0, 1, 2, v(0) + " / " + v(2), "В", "н"},
        {1, 2, 0, v(1), "У", "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        // The settings are changed before the form exists, since the item texts are built from
        // them while it loads.
        ParamSet.Tables.IspDiam = c.isp;
        ParamSet.Tables.DiamDopParam = c.dop;
        ParamSet.Tables.DopDiam = c.dopDiam;
        TZavisimForm z(nullptr);
        z.Assign(house, 1, 1, obPotr, 1);
        z.ApplyAccessRules();
        ASSERT_TRUE(z.LoadSystem());
        EXPECT_EQ(z.Inlet->TipMaterCB->currentData().toInt(), mater);
        EXPECT_EQ(z.Inlet->DiamPCBox->currentText(), c.item);
        EXPECT_EQ(z.Inlet->TipDiamsLab->text(), c.tip);
        EXPECT_EQ(z.Inlet->DiamDopParamLab->text(), c.mark);
        // Every list starts with "0" for no diameter, which is what a material change falls back
        // to.
        EXPECT_EQ(z.Inlet->DiamPCBox->itemText(0), QStringLiteral("0"));
    }
    // A stored material of none takes the user's default; a change resets both diameters.
    Exec(QStringLiteral("UPDATE PipesIn SET IdDiamTab = -1 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house});
    // The default is set to the material the section had before, so the stored diameter still
    // belongs to it and must be found again.
    ParamSet.Tables.TipTrubu = mater;
    TZavisimForm z(nullptr);
    z.Assign(house, 1, 1, obPotr, 1);
    ASSERT_TRUE(z.LoadSystem());
    EXPECT_EQ(z.Inlet->TipMaterCB->currentData().toInt(), mater);
    EXPECT_EQ(z.Inlet->DiamPCBox->currentData().toInt(), diam);
    z.Inlet->TipMaterCB->setCurrentIndex(0);
    // The handler is called directly after the index is set in code. Diameters belong to one
    // material, so keeping the old choice would leave an id the new list does not have.
    z.Inlet->TipMaterCBChange();
    EXPECT_EQ(z.Inlet->DiamPCBox->currentText(), QStringLiteral("0"));
    EXPECT_EQ(z.Inlet->DiamOCBox->currentText(), QStringLiteral("0"));
}

// Loads are stored in one unit and shown in the user's: with unit 1 the form divides by 1000 on
// loading and multiplies by 1000 on saving.
TEST_F(HeatConsumerCard, TheDesignLoadFollowsContractLoadTimesCoefficientAndLoadsTravelInTheUsersUnit)
{
    ParamSet.Tables.AutoCalcNagr = true;
    ParamSet.Tables.EdIzm = 1;
    // The stored load of 1500 deliberately disagrees with 1200 × 1. Showing 1.5 after loading, not
    // 1.2, proves that opening the form does not recalculate.
    Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr = 1500, Nagr_ES = 1200, Nagr_Koef = 1 WHERE IdObject = 1 AND Id = ?"), {house});
    TZavisimForm z(nullptr);
    z.Assign(house, 1, 1, obPotr, 1);
    z.ApplyAccessRules();
    ASSERT_TRUE(z.LoadSystem());
    EXPECT_EQ(z.NagrDBEdit->text(), Num(1.5));
    const QLabel *label = nullptr;
    for (QLabel *l : z.findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("Нагрузка, ")))
            label = l;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Нагрузка, ГКал/ч"));
    z.KoefNagrEdit->setFocus();
    z.KoefNagrEdit->selectAll();
    // Real key presses are sent because the recalculation must follow typing. The selected "1" is
    // replaced by 2, so 1200 × 2 = 2400, shown as 2.4.
    QTest::keyClicks(z.KoefNagrEdit, QStringLiteral("2"));
    EXPECT_EQ(z.NagrDBEdit->text(), Num(2.4));
    z.KoefNagrEdit->setText(QStringLiteral("abc"));
    // Text set in code is followed by an explicit recalculation. An unreadable coefficient gives a
    // load of 0 instead of keeping the old result.
    z.NagrUpdate();
    EXPECT_EQ(z.NagrDBEdit->text(), QStringLiteral("0"));
    // A load entered by hand must survive the save although the coefficient would give 1.2. It is
    // stored as 2 × 1000 = 2000.
    z.NagrDBEdit->setText(QStringLiteral("2"));
    z.KoefNagrEdit->setText(QStringLiteral("1"));
    ASSERT_TRUE(z.SaveSystem());
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble(), 2000);
    // Without the setting the design load stays.
    ParamSet.Tables.AutoCalcNagr = false;
    TZavisimForm manual(nullptr);
    manual.Assign(house, 1, 1, obPotr, 1);
    ASSERT_TRUE(manual.LoadSystem());
    QTest::keyClicks(manual.KoefNagrEdit, QStringLiteral("5"));
    EXPECT_EQ(manual.NagrDBEdit->text(), Num(2));
}

TEST_F(HeatConsumerCard, TheAccessGroupsGreyAndLockTheirControlsByLevel)
{
    const QColor grey(235, 235, 235);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // The pattern sets every access key of the dependent heating card at once, so the groups
        // can be checked together at one level.
        Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName LIKE 'Dat_Potr_ZSO_%'"), {level});
        // The rules are held in memory, so the change in the table counts only after this reload,
        // which has to come before the form applies them.
        LoadAccRules();
        TZavisimForm z(nullptr);
        z.Assign(house, 1, 1, obPotr, 1);
        z.ApplyAccessRules();
        ASSERT_TRUE(z.LoadSystem());
        // Edits of the groups: none at 0, read-only at 1, editable at 2.
        for (QLineEdit *e : {z.NagrDBEdit, z.TemperDBEdit, z.KolShaibDBEdit, z.SoprDBEdit, z.Inlet->DlinaPEdit}) {
            // The section length is the exception: at level 0 it stays enabled but read-only,
            // where the other edits are disabled.
            EXPECT_EQ(e->isEnabled(), level >= 1 || e == z.Inlet->DlinaPEdit) << e->objectName().toStdString();
            EXPECT_EQ(e->isReadOnly(), level == 1 || (level == 0 && e == z.Inlet->DlinaPEdit));
            EXPECT_EQ(e->palette().color(QPalette::Base) == grey, level < 2);
        }
        for (QWidget *w : QList<QWidget *>{z.CBox1, z.TeploPribCB, z.Inlet->TipMaterCB, z.Inlet->IsPodCB})
            EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
        // The regulator: hidden at 0, read-only at 1.
        EXPECT_EQ(z.UseRegCBox->isVisibleTo(&z), level > 0);
        EXPECT_EQ(z.UseRegCBox->isEnabled(), level == 2);
        EXPECT_EQ(z.DBEdit2->isReadOnly(), level < 2);
    }
}

// A refused save must leave no trace: the checks run before any PotrSystems call, and the stored
// row stays as it was.
TEST_F(HeatConsumerCard, TheDependentCardsChecksRefuseBeforeAnythingIsFetched)
{
    // Back-pressure diameter and supply temperature: texts, the answer, then the message or
    // question and whether it was saved.
    const struct
    {
        // The diameter counts only with the back-pressure box ticked, where empty and "0" are both
        // refused. For the supply temperature empty and "0" pass, a negative value is refused
        // outright, 105 is still accepted and 106 needs a "yes".
        bool podpor;
        const char *diam, *supply;
        QList<bool> answers;
        const char *message, *question;
        bool saved;
    } cases[] = {
        {true, "", "95", {}, "Не задан диаметр подпорной шайбы!", nullptr, false},
        {true, "0", "95", {}, "Не задан диаметр подпорной шайбы!", nullptr, false},
        {true, "12", "95", {}, nullptr, nullptr, true},
        {false, "", "", {}, nullptr, nullptr, true},
        {false, "", "0", {}, nullptr, nullptr, true},
        {false, "", "-5", {}, "Некорректное значение температуры на входе в систему (под.)!", nullptr, false},
        {false, "", "105", {}, nullptr, nullptr, true},
        {false, "", "106", {true}, nullptr, "Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого здания. Продолжить?", true},
        {false, "", "106", {false}, nullptr, "Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого здания. Продолжить?", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.diam) + "/" + c.supply);
        // Kol starts at 0 and the form is given 3, so the stored value later tells whether the
        // save went through.
        Exec(QStringLiteral("UPDATE ZavisimSource SET Tau1 = 1, Kol = 0 WHERE IdObject = 1 AND Id = ?"), {house});
        TZavisimForm z(nullptr);
        z.Assign(house, 1, 1, obPotr, 1);
        z.ApplyAccessRules();
        ASSERT_TRUE(z.LoadSystem());
        z.PodporCheck->setChecked(c.podpor);
        // Setting a check box in code does not count as a click, so the click handler is called by
        // hand to bring the form into the ticked state.
        z.PodporCheckClick();
        z.PodporDiam->setText(QString::fromLatin1(c.diam));
        z.TempPerPEd->setText(QString::fromLatin1(c.supply));
        z.KolShaibDBEdit->setText(QStringLiteral("3"));
        // Loading the system has made calls of its own. They are dropped here so that the log
        // afterwards holds only those of the save.
        Log();
        TUserTalk talk;
        talk.Answers = c.answers;
        EXPECT_EQ(z.SaveSystem(), c.saved);
        EXPECT_EQ(talk.Boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(talk.Questions, c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList());
        EXPECT_EQ(Stored(QStringLiteral("SELECT Kol FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toInt(), c.saved ? 3 : 0);
        if (!c.saved)
            EXPECT_TRUE(Log().filter(QStringLiteral("PotrSystems")).isEmpty());
    }
}

TEST_F(HeatConsumerCard, AStoredReturnOfZeroShowsTheScheduleAndHiddenElevatorFieldsAreStillSaved)
{
    // The schedule's return temperature is set to a value that can't be mistaken for the stored 0.
    TempRezhim.Tau2o_r = 70;
    Exec(QStringLiteral("UPDATE ZavisimSource SET Tau2 = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    TZavisimForm z(nullptr);
    z.Assign(house, 1, 1, obPotr, 1);
    z.ApplyAccessRules();
    ASSERT_TRUE(z.LoadSystem());
    EXPECT_EQ(z.TempPerOEd->text(), Num(70));
    EXPECT_TRUE(z.NumElevEdit->isVisibleTo(&z));
    // "прямое" hides the elevator fields; what was typed in them is stored.
    z.NumElevEdit->setText(QStringLiteral("7"));
    z.CBox1->setCurrentIndex(1);
    z.CBox1Change();
    EXPECT_FALSE(z.NumElevEdit->isVisibleTo(&z));
    ASSERT_TRUE(z.SaveSystem());
    // The hidden edit's 7 is stored together with connection type 1, so switching the type back
    // later does not lose the elevator number.
    EXPECT_EQ(Stored(QStringLiteral("SELECT NumElev || '/' || Sposob FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toString(),
              QStringLiteral("7/1"));
    EXPECT_EQ(z.ConnectionType(), 1);
    // The untouched return temperature stays stored as it was.
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT Tau2 FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble(), 0);
    // The schedule is global and not among the things TearDown resets.
    TempRezhim.Tau2o_r = 0;
}

// Building data belong to the address and not to the consumer: both cards read and write the one
// row for object and address, so a change made in one card shows in the other when that is opened
// later.
TEST_F(HeatConsumerCard, TwoConsumersAtOneAddressShareTheBuildingRowAndARefusedApplyIsTold)
{
    // The kindergarten stands at the school's address too.
    Exec(QStringLiteral("UPDATE Schem SET IdAddr = 2 WHERE IdObject = 1 AND Id = ?"), {garden});
    TPotrForm *school1 = Open(school);
    TBuildingPages *pages = school1->Pages();
    ASSERT_TRUE(pages->Shown());
    ASSERT_TRUE(pages->KoefAkumEdit);
    pages->KoefAkumEdit->setText(Num(0.75));
    pages->YearEdit->setText(QStringLiteral("1968"));
    ASSERT_TRUE(school1->SaveData());
    // Opened only after the first card's save, since the pages take their values from the table
    // when the card loads.
    TPotrForm *garden1 = Open(garden);
    EXPECT_EQ(garden1->Pages()->KoefAkumEdit->text(), Num(0.75));
    EXPECT_EQ(garden1->Pages()->YearEdit->text(), QStringLiteral("1968"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 2")).toInt(), 1);
    // The last save wins; a refused one is told and fails the save, the input kept.
    garden1->Pages()->YearEdit->setText(QStringLiteral("1970"));
    Exec(QStringLiteral("CREATE TRIGGER KeepBuilding BEFORE UPDATE ON BuildingInfo BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    {
        TUserTalk talk;
        EXPECT_FALSE(garden1->SaveData());
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы с записью данных по потребителю (Общая)!")});
    }
    // The text must survive the failure, because the retry below saves it without entering it
    // again.
    EXPECT_EQ(garden1->Pages()->YearEdit->text(), QStringLiteral("1970"));
    Exec(QStringLiteral("DROP TRIGGER KeepBuilding"));
    ASSERT_TRUE(garden1->SaveData());
    EXPECT_EQ(Stored(QStringLiteral("SELECT God FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 2")).toInt(), 1970);
    // Contacts: linked and unlinked at once.
    const int contact = Stored(QStringLiteral("SELECT MIN(Id) FROM DispOrgs")).toInt();
    ASSERT_GT(contact, 0);
    garden1->Pages()->AddContactToList(contact, QStringLiteral("Диспетчер"));
    // Scalar gives an invalid value when no row is found, so isValid() is the test for the link.
    // No SaveData comes before it: contacts do not wait for the card's save.
    EXPECT_TRUE(Stored(QStringLiteral("SELECT 1 FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = 2"), {contact}).isValid());
    // The contact just added is the last in the list. Selecting it makes the delete hit this link
    // and not one the address had before.
    garden1->Pages()->ContactsLB->setCurrentRow(garden1->Pages()->ContactsLB->count() - 1);
    TUserTalk talk;
    garden1->Pages()->DelContactBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удалить контакт из списка?")});
    EXPECT_FALSE(Stored(QStringLiteral("SELECT 1 FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = 2"), {contact}).isValid());
}
