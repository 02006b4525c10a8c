// Network types: the list with its pseudo-entry, the combo box, the active network, and the
// stand-in server's rows for the object the session works in.
#include "ObjectModelTestKit.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include <QComboBox>
#include <QSignalSpy>

namespace {

// Runs the global NetworksManadger against a test server and a combo box owned by the fixture.
// SetUp logs DM in to srv, hands the box to the manager and records the captions sent to the
// informer hook. FillNetworks then loads the list, fills the box and picks the active network,
// which the tests read back through Items(), Man().ActiveNetwork and informer. The manager, DM and
// the hook are globals, so TearDown has to detach them while combo, srv and informer still exist.
class NetworksTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it saves the global network list before the tests change it, and
        // creates the objects manager that Man() dereferences.
        ObjectModelFixture::SetUp();
        ConnectTestDM(srv);
        NetworksManadger.Init(&combo);
        informer.clear();
        SetInformerNetworkHook = [this](const QString &c) { informer = c; };
    }
    void TearDown() override
    {
        // The hook captures this and the manager holds the address of combo, so both are let go
        // before the fixture's members are destroyed.
        SetInformerNetworkHook = nullptr;
        NetworksManadger.Init(nullptr);
        // The session is closed while srv is still alive; as a member, srv is destroyed after
        // TearDown.
        delete DM;
        DM = nullptr;
        ObjectModelFixture::TearDown();
    }
    // Renders each row as "id:caption", so one comparison covers ids, texts and order together.
    QStringList Items() const
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << QStringLiteral("%1:%2").arg(combo.itemData(i).toInt()).arg(combo.itemText(i));
        return out;
    }

    TestServer srv;
    QComboBox combo;
    QString informer;
};

} // namespace

TEST_F(NetworksTest, FillsFromTheServerAndActivates)
{
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the single signal
    // counted below shows that FillNetworks raised it on purpose.
    QSignalSpy chosen(&combo, &QComboBox::activated);
    NetworksManadger.FillNetworks(2);
    EXPECT_EQ(Items(), (QStringList{QStringLiteral("0:Все типы сетей"), QStringLiteral("1:Тепловая сеть (отопление)"),
                                    QStringLiteral("2:Тепловая сеть (ГВС)"), QStringLiteral("3:Водопроводная сеть")}));
    // Three types from the server plus the pseudo-entry with Id 0. The ASSERT stops the test
    // before index 3 is read.
    ASSERT_EQ(NetworksManadger.networks.size(), 4);
    const TNetworkRec &water = NetworksManadger.networks[3];
    EXPECT_EQ(water.Base, 2);
    EXPECT_TRUE(water.InGlobal);
    EXPECT_EQ(Man().ActiveNetwork.Id, 2);
    EXPECT_EQ(Man().ActiveNetwork.Base, 1);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(chosen.count(), 1) << "the window reacts as to a choice";
    EXPECT_EQ(informer, QStringLiteral("Тепловая сеть (ГВС)"));
    EXPECT_EQ(ActiveNetworkBase(), 1) << "the registry sees the active base";
}

TEST_F(NetworksTest, UnknownIdsFallBackToAllNetworks)
{
    NetworksManadger.FillNetworks(3);
    // Attached after the fill, so the signal raised by the fill itself is not counted.
    QSignalSpy chosen(&combo, &QComboBox::activated);
    NetworksManadger.SetActive(1, false);
    EXPECT_EQ(Man().ActiveNetwork.Id, 1);
    EXPECT_EQ(combo.currentIndex(), 3) << "the box is left alone";
    EXPECT_EQ(chosen.count(), 0);
    // No entry has Id 77, so the pseudo-entry with Base -1 takes over. Here the box moves and
    // signals although the second argument is false, unlike the call for the known id 1.
    NetworksManadger.SetActive(77, false);
    EXPECT_EQ(Man().ActiveNetwork.Id, 0);
    EXPECT_EQ(Man().ActiveNetwork.Base, -1);
    EXPECT_EQ(combo.currentIndex(), 0) << "selected even without being asked";
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(informer, QStringLiteral("Все типы сетей"));
}

TEST_F(NetworksTest, DeletingTheActiveNetwork)
{
    NetworksManadger.FillNetworks(3);
    // Network 3 is active, so removing 2 takes away its entry and its row without touching the
    // selection.
    NetworksManadger.Del(2);
    EXPECT_EQ(Man().ActiveNetwork.Id, 3) << "another one stays active";
    EXPECT_EQ(NetworksManadger.Get(2), nullptr);
    EXPECT_EQ(combo.count(), 3);
    NetworksManadger.Del(3);
    EXPECT_EQ(Man().ActiveNetwork.Id, 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Все типы сетей"));
    // Only ids 0 and 1 are left by now, and deleting 0 must change nothing.
    NetworksManadger.Del(0);
    EXPECT_EQ(NetworksManadger.networks.size(), 2) << "the pseudo-entry stays";
    EXPECT_EQ(NetworksManadger.networks[0].Id, 0);
}

TEST_F(NetworksTest, EditorsUpdateTheListAndTheBox)
{
    NetworksManadger.FillNetworks(1);
    NetworksManadger.UpdateInList(1, QStringLiteral("Отопление, северный район"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Отопление, северный район"));
    EXPECT_EQ(NetworksManadger.Get(1)->Caption, QStringLiteral("Тепловая сеть (отопление)")) << "the list entry stays";
    // The box has no row for 9, so one is appended at index 4, after the four existing rows.
    NetworksManadger.UpdateInList(9, QStringLiteral("Электросеть"));
    EXPECT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.itemText(4), QStringLiteral("Электросеть"));
    EXPECT_EQ(combo.currentIndex(), 1) << "the selection stays";
    // The new entry has an empty caption although the box already shows a text for 9: the list and
    // the box are updated separately.
    TNetworkRec *added = NetworksManadger.Add(9);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Id, 9);
    EXPECT_TRUE(added->Caption.isEmpty());
    EXPECT_EQ(NetworksManadger.Add(9), added) << "present entries are returned";
    NetworksManadger.Clear();
    EXPECT_EQ(Items(), QStringList{QStringLiteral("0:Все типы сетей")});
    EXPECT_EQ(NetworksManadger.networks.size(), 1);
}

TEST_F(NetworksTest, TheSessionsObjectDecidesTheRows)
{
    // Object 2 gets roles but no row in ObjectNetworks, and object 3 gets network type 4 alone, so
    // the filled list tells which object the session works in.
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Сеть без коммуникаций', 1), "
                    "(3, 0, 'Закрытая сеть', 1)");
        e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1), (2, 2), (3, 1)");
        e.Db().Exec("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (4, 'Электросеть', 5, 0)");
        e.Db().Exec("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (3, 4)");
    });
    // Opening object 2 (the objects window stores it as the last object): a network-less object.
    // Reading another object's details does not open it.
    DM->AppServer(QStringLiteral("SaveUserParams"), {1, 2});
    DM->AppServer(QStringLiteral("DB_Objects"), {3, 0, 0, 0, 0, 0, -1, 3});
    NetworksManadger.FillNetworks(1);
    EXPECT_EQ(Items(), QStringList{QStringLiteral("0:Все типы сетей")});
    EXPECT_EQ(Man().ActiveNetwork.Id, 0);
    // An object-scoped call names object 3.
    DM->AppServer(QStringLiteral("Konturs"), {3, 0, 0, QString(), 0, 0, 0});
    // The pseudo-entry and type 4 make two entries. Base 5 and the false InGlobal come from the
    // row inserted above.
    NetworksManadger.FillNetworks(4);
    ASSERT_EQ(NetworksManadger.networks.size(), 2);
    EXPECT_FALSE(NetworksManadger.networks[1].InGlobal);
    EXPECT_EQ(Man().ActiveNetwork.Base, 5);
}

TEST_F(NetworksTest, RefusedCallsDoNotMoveTheSession)
{
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (3, 0, 'Закрытая сеть', 1)");
        // Object 3 is given role 1 alone; the Viewer login used below is refused its contours.
        e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (3, 1)");
        e.Db().Exec("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (4, 'Электросеть', 5, 0)");
        e.Db().Exec("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (3, 4)");
    });
    // Replaces the session opened by SetUp with one of another user. TearDown deletes whichever
    // session DM points to.
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    // The same call moved the session to object 3 in the previous test; here it throws, so the
    // session must stay where it was.
    EXPECT_THROW(DM->AppServer(QStringLiteral("Konturs"), {3, 0, 0, QString(), 0, 0, 0}), std::exception);
    DM->AppServer(QStringLiteral("DB_Objects"), {3, 0, 0, 0, 0, 0, -1, 3});
    NetworksManadger.FillNetworks(4);
    EXPECT_EQ(NetworksManadger.networks.size(), 4) << "still the demo object's networks";
    EXPECT_EQ(NetworksManadger.Get(4), nullptr);
}
