// The consumer and building cards as a user meets them: the water consumer's card from "Инфо"
// with its flow, pump rule and a tenant saved by Ctrl+Enter, the viewer's grey card, and the
// building card making a consumer in a network layer.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/common/ArendEditForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/map/BuildingForm.h"
#include "cards/water/PotrHydroForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Building.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// The id of one consumer, used both for its row in Schem and for its row in HVS_Source. The
// expected code "HVS_9100" below spells the number out, so the two must change together.
const int kWaterConsumer = 9100;

// Looks the card up by its exact caption, then by its class. Null comes back both when no such
// window is found and when the window is of another class, so callers check the result before
// using it.
TPotrHydroForm *HydroCard(const TScenario &S)
{
    return dynamic_cast<TPotrHydroForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Потребитель ХВС")));
}

// Started as the demo user on the electric network in "Инфо": the building of the first house,
// brought into view; none when the start or the network fails or it is not drawn.
TBuilding *OpenHouseBuilding(TScenario &S)
{
    // The order matters: && stops at the first step that fails, so the network is not chosen in a
    // program that did not start, nor "Инфо" pressed on the wrong network.
    if (!S.StartAsDemo() || !S.ChooseNetwork(QStringLiteral("Электрическая сеть")) ||
        !S.ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")))
        return nullptr;
    TBuilding *building = nullptr;
    TSchemObjectsArr *a = ObjectsManadger->Objects(obBuild);
    // A missing array skips the loop. The loop does not stop at a match, so with two buildings at
    // address 1 the later one in the array is returned.
    for (int i = 0; a && i < a->Count(); ++i)
        if (auto *b = dynamic_cast<TBuilding *>((*a)[i]); b && b->IdAddress() == 1)
            building = b;
    // The scenarios double click the building at its place on the screen, so it has to be inside
    // the window first.
    if (building)
        S.Bring(building);
    return building;
}

} // namespace

// One pass through the card: opening it makes the system row, the fields are filled by key and
// mouse, a tenant is added in a modal dialog, and Ctrl+Enter saves. The stored values are read
// back from the server after the card has closed.
TEST_F(Scenario, FillAWaterConsumersCardAddATenantAndSaveWithCtrlEnter)
{
    // Written before the program starts, so that the element is loaded with a start date. The
    // later steps need one: they check that DateB() is above 0 and then empty it.
    Server().Exec(QStringLiteral("UPDATE Schem SET DateB = '2019-04-01T00:00:00.000' WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Selects Gcal/h for the heating loads. The tenant's caption, and the 2,25 that is stored as
    // 2250, both depend on this setting, so it is made before the card opens.
    ParamSet.Tables.EdIzm = 1;
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    // Remembered before the card is opened, to be compared after the save: a field that the user
    // did not touch must not be rewritten.
    const QVariant owner = Server().Scalar(QStringLiteral("SELECT IdPrin FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 1"));
    TSchemObject *potr = ObjectsManadger->Objects(obPotr)->Find(kWaterConsumer);
    ASSERT_NE(potr, nullptr);
    Bring(potr);
    // The demo consumer has no system row yet: its card makes one.
    EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT 1 FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).isValid());
    DoubleClick(CentreOfElem(potr));
    Idle(50);
    TPotrHydroForm *card = HydroCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Nothing has been saved yet, so the row comes from opening the card. Its code is the prefix
    // "HVS_" and the consumer's id.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Cod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).toString(),
              QStringLiteral("HVS_9100"));
    EXPECT_EQ(card->AbonEdit->text(), QStringLiteral("В-101"));
    EXPECT_TRUE(card->AddressEdit->text().contains(QStringLiteral("Северная")));
    // The building pages of the address.
    QTabWidget *tabs = card->PageControl;
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(card->Pages()->BuildTS)));
    EXPECT_EQ(card->Pages()->KadastrCBox->itemText(0), QStringLiteral("Нет"));

    // Flow typed with a point, the incoming head's box ticked: the pump rule turns the edits.
    card->DBEdit1->setFocus();
    card->DBEdit1->selectAll();
    QTest::keyClicks(card->DBEdit1, QStringLiteral("1.5"));
    // The expected text follows the locale: where the decimal sign is a comma, the typed "1.5"
    // must already read "1,5" in the edit.
    EXPECT_EQ(card->DBEdit1->text(), QLocale().toString(1.5));
    EXPECT_FALSE(card->DBEdit13->isEnabled());
    // DBEdit13 was checked as disabled just before, so its change comes from this click. The same
    // tick turns DBEdit8 and SchemCBox off, and is stored as PNS_IsDopNapor = 1.
    QTest::mouseClick(card->DBCheckBox2, Qt::LeftButton);
    EXPECT_TRUE(card->DBEdit13->isEnabled());
    EXPECT_FALSE(card->DBEdit8->isEnabled());
    EXPECT_FALSE(card->SchemCBox->isEnabled());

    // A tenant with a heating load in Gcal/h.
    tabs->setCurrentWidget(card->Pages()->ArendTS);
    EXPECT_TRUE(card->Pages()->ArendVST->Column(1).Caption.contains(QStringLiteral("ГКал/ч")));
    {
        bool seen = false;
        // Set up before the click on AddSB, because the dialog is modal and has to be filled in
        // and closed while that click is still being handled. A window of another class is closed
        // at once, so that it does not hold up the run, and seen stays false.
        ModalDriver driver([&seen](QWidget *w) {
            auto *d = dynamic_cast<TArendEditForm *>(w);
            if (!d) {
                w->close();
                return;
            }
            seen = true;
            d->CapEdit->setFocus();
            TypeText(d->CapEdit, QStringLiteral("Кафе «Уют»"));
            d->NagrOtopEdit->setFocus();
            // The load is typed in Gcal/h but stored a thousand times larger: 2,25 becomes 2250 in
            // Nagr_Otop, which is checked after the save.
            QTest::keyClicks(d->NagrOtopEdit, QStringLiteral("2,25"));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->Pages()->AddSB, Qt::LeftButton);
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(card->Pages()->ArendVST->TopCount(), 3);

    // The start date emptied: null on the server, 0 in the element.
    EXPECT_GT(potr->DateB(), 0);
    // Back from the tenants' page, since a widget on a hidden page cannot take the focus.
    tabs->setCurrentWidget(card->MainPage);
    card->DateBEdit->setFocus();
    card->DateBEdit->selectAll();
    QTest::keyClick(card->DateBEdit, Qt::Key_Delete);

    // A second double click brings the same card forward.
    DoubleClick(CentreOfElem(potr));
    Idle(20);
    // A second card for the same consumer would make this 2.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 1);

    // Sent to a field inside the card and not to the card itself, so the shortcut has to work
    // while the user is typing. The count of 0 below shows that it also closes the card.
    QTest::keyClick(card->VvodDopInfoDBMemo, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Rashod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).toDouble(), 1.5);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT PNS_IsDopNapor FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Nagr_Otop FROM Arendators WHERE Cap = 'Кафе «Уют»'")).toDouble(), 2250);
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).isNull());
    EXPECT_EQ(potr->DateB(), 0);
    // The untouched owner stays as stored.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdPrin FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 1")), owner);
    ParamSet.Tables.EdIzm = 0;
}

// The counterpart of the scenario above: the same consumer is opened by a user who may only read,
// and opening must leave no trace on the server.
TEST_F(Scenario, TheViewerSeesTheWaterConsumersCardGreyAndReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    TSchemObject *potr = ObjectsManadger->Objects(obPotr)->Find(kWaterConsumer);
    ASSERT_NE(potr, nullptr);
    Bring(potr);
    // No ribbon command comes first here: for the viewer the double click alone opens the card.
    DoubleClick(CentreOfElem(potr));
    Idle(50);
    TPotrHydroForm *card = HydroCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // No system row is made for a reader.
    EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT 1 FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).isValid());
    // An edit may refuse input in either way, read-only or disabled; both pass.
    for (QLineEdit *e : {card->AbonEdit, card->NameEdit, card->DBEdit1, card->GeoDBEdit, card->DBEdit6, card->DBEdit7})
        EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
    // Boxes and buttons have to be disabled outright. The list mixes the card's own controls with
    // those of the building pages, because both parts must follow the user's rights.
    for (QWidget *w : QList<QWidget *>{card->DBCheckBox2, card->IsGColonkaCB, card->SchemCBox, card->AddressBtn, card->Pages()->NaznCBox,
                                       card->Pages()->PrinCBox, card->Pages()->AddSB, card->Pages()->DelSb, card->NeedCheckCB})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->toolTip().toStdString();
    // One edit of the card and one of the building pages stand for the grey background of each
    // part.
    EXPECT_EQ(card->DBEdit1->palette().color(QPalette::Base), QColor(235, 235, 235));
    EXPECT_EQ(card->Pages()->YearEdit->palette().color(QPalette::Base), QColor(235, 235, 235));
    // The button still has to work for a reader: it closes the card, and with nothing to save no
    // message may appear.
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Opens the building's card twice. The first time a layer is ticked and the card accepted, so the
// new consumer appears in the schematic; the second time the card is cancelled, and the new
// consumer exists on the server alone.
TEST_F(Scenario, TickALayerOnTheBuildingCardAndItsNewConsumerIsDrawn)
{
    TBuilding *building = OpenHouseBuilding(*this);
    ASSERT_TRUE(building) << messages.join(QLatin1Char('|')).toStdString();
    // Carries the new consumer's id out of the modal card. It stays 0 if none was made, and the
    // check after the block then ends the scenario.
    int made = 0;
    {
        // The modal card: the waste layer ticked, "Да", "Готово".
        bool seen = false;
        ModalDriver driver([&](QWidget *w) {
            auto *card = dynamic_cast<TBuildingForm *>(w);
            if (!card) {
                w->close();
                return;
            }
            seen = true;
            EXPECT_TRUE(card->AddressEdit->text().contains(QStringLiteral("Северная")));
            EXPECT_EQ(card->IdentDBEdit->text(), QStringLiteral("MUID-17"));
            QListWidgetItem *waste = nullptr;
            // The layers are found by their text, so their order in the list does not matter. The
            // water layer must already be ticked, the waste layer not yet.
            for (int i = 0; i < card->InNetworksLB->count(); ++i) {
                QListWidgetItem *item = card->InNetworksLB->item(i);
                if (item->text() == QStringLiteral("Водопроводная сеть"))
                    EXPECT_EQ(item->checkState(), Qt::Checked);
                if (item->text() == QStringLiteral("Сеть сбора ТКО"))
                    waste = item;
            }
            ASSERT_TRUE(waste);
            EXPECT_EQ(waste->checkState(), Qt::Unchecked);
            // Set before the click, because ticking the layer asks its question straight away and
            // the reply is taken from here.
            answer = true;
            const QRect r = card->InNetworksLB->visualItemRect(waste);
            // Aims 8 pixels inside the item's left edge, where the check box is drawn; a click on
            // the text would not tick it. The box's place depends on the style, so the state is
            // set directly below if the click missed.
            QTest::mouseClick(card->InNetworksLB->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
            if (waste->checkState() != Qt::Checked)
                waste->setCheckState(Qt::Checked);
            // The consumer is made when the layer is ticked, before "Готово": it is already listed
            // here, with its id as the first of the pair.
            EXPECT_EQ(card->NewPotrs().size(), 1);
            if (!card->NewPotrs().isEmpty())
                made = card->NewPotrs().first().first;
            QTest::mouseClick(card->OkBtn, Qt::LeftButton);
        });
        DoubleClick(CentreOfElem(building));
        // Waits on the driver's own list of windows, not on the local flag of the same name, which
        // also stays false when a wrong window came up.
        Until([&] { return !driver.seen.isEmpty(); });
        EXPECT_TRUE(seen);
    }
    Idle(50);
    ASSERT_GT(made, 0) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(questions.contains(QStringLiteral("Создать потребитель с текущим адресом в выбранном слое сетей?")));
    // The row must match the id, the type and the address at once, and lie in network 5. With no
    // such row the value converts to 0 and the check fails.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ? AND Tip = 1 AND IdAddr = 1"), {made}).toInt(), 5);
    // Drawn without a reload: the consumer is in the schematic's array of its network.
    TSchemObject *p = ObjectsManadger->Objects(obPotr)->Find(made);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->IdNetwork(), 5);
    // The building already on the schematic has to learn of its new network too, without being
    // loaded again.
    EXPECT_TRUE(building->HasNetwork(5));

    // Again: unticking the water layer answered "Нет" keeps it; the electric layer ticked, then
    // "Отмена": the server holds the consumer, the schematic shows it only after a reload.
    int second = 0;
    {
        bool seen = false;
        ModalDriver driver([&](QWidget *w) {
            auto *card = dynamic_cast<TBuildingForm *>(w);
            if (!card) {
                w->close();
                return;
            }
            seen = true;
            for (int i = 0; i < card->InNetworksLB->count(); ++i) {
                QListWidgetItem *item = card->InNetworksLB->item(i);
                if (item->text() == QStringLiteral("Водопроводная сеть")) {
                    // The reply is set for each layer just before its state changes, so the two
                    // questions get different answers in whichever order the layers are listed.
                    answer = false;
                    item->setCheckState(Qt::Unchecked);
                    // The refusal is handled inside setCheckState, so the tick is back by the time
                    // the call returns.
                    EXPECT_EQ(item->checkState(), Qt::Checked);
                }
                if (item->text() == QStringLiteral("Электрическая сеть")) {
                    answer = true;
                    item->setCheckState(Qt::Checked);
                }
            }
            // The card was opened anew, so the list does not hold the consumer made the first
            // time: the id taken here proves to be in network 6, not 5.
            if (!card->NewPotrs().isEmpty())
                second = card->NewPotrs().first().first;
            QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
        });
        DoubleClick(CentreOfElem(building));
        Until([&] { return !driver.seen.isEmpty(); });
        EXPECT_TRUE(seen);
    }
    Idle(50);
    ASSERT_GT(second, 0);
    // Cancelling does not take the consumer back: its row was stored when the layer was ticked.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ? AND Tip = 1"), {second}).toInt(), 6);
    EXPECT_EQ(ObjectsManadger->Objects(obPotr)->Find(second), nullptr);
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = 1 AND Id = ?"), {kWaterConsumer}).isValid());
}

// The refresh of the readings is run against a server without the bus. What the user sees is
// collected inside the modal card and checked after it has closed.
TEST_F(Scenario, WithTheBusSwitchedOffTheBuildingCardsReadingsSayTheServiceCannotBeReached)
{
    // Has to come before OpenHouseBuilding, which starts the program against the server configured
    // here.
    Tune = [](ServerConfig &c) { c.integrationBus = false; };
    TBuilding *building = OpenHouseBuilding(*this);
    ASSERT_TRUE(building) << messages.join(QLatin1Char('|')).toStdString();
    bool seen = false;
    QStringList told;
    bool waitShown = true;
    QStringList after;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *card = dynamic_cast<TBuildingForm *>(w);
            if (!card) {
                w->close();
                return;
            }
            seen = true;
            QTabWidget *tabs = card->PageControl;
            ASSERT_TRUE(tabs->isTabVisible(tabs->indexOf(card->PriborsTS)));
            tabs->setCurrentWidget(card->PriborsTS);
            // Marks where the refresh begins, so that told holds the messages it caused and none
            // from before.
            const int before = messages.size();
            QTest::mouseClick(card->RefreshDispSB, Qt::LeftButton);
            told = messages.mid(before);
            // Read straight after the click, with no waiting in between: by then the refresh must
            // have failed, told the user and put the wait window away. A wait window that was not
            // created counts as hidden.
            waitShown = WaitForm && WaitForm->isVisible();
            for (QLineEdit *e : card->DispEdits)
                after << e->text();
            QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
        });
        DoubleClick(CentreOfElem(building));
        Until([&] { return !driver.seen.isEmpty(); });
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(told, QStringList{QStringLiteral("Не удается подключиться к Веб Сервису")});
    EXPECT_FALSE(waitShown) << "the wait window is closed before the message";
    // The expected list is as long as the one collected, so the check fits any number of readings:
    // each text must be empty.
    EXPECT_EQ(after, QStringList(after.size(), QString())) << "the readings keep their earlier (empty) values";
}
