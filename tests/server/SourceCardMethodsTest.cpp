// The heat source card's rows on the server: its card row as dspPotrSystem, the network types it
// feeds made and deleted by the roles that may, and the flag of its internal scheme.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include "methods/HeatCalc.h"
#include "ServerEngine.h"
#include <gtest/gtest.h>

namespace {

// Tests here work on one demo boiler house through admin and viewer sessions. A method call fills
// a dataset of the session, the test opens it, and edits go back through ApplyUpdates; the outcome
// is then checked by SQL on the server's own tables, so a wrong answer and a wrong write show
// separately. The fixture is constructed anew for each test, but inside a test the steps build on
// one another, and moving one changes what the later ones expect.
struct SourceCardMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Must stay declared after srv: members are initialised in declaration order, and this one
    // already queries the server. If the name matches no row the value becomes 0.
    int source = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    // Counts rows instead of asking whether one exists, so 0 means not fed, 1 means fed, and a
    // type made twice would show as 2.
    int Fed(int Network)
    {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ?"), {source, Network}).toInt();
    }
    // The rows of mode 0 as "Id:IdBase:IsPresent".
    QStringList NetworkRows(TestSession &s)
    {
        // cdsDop is shared by several methods of the session, so it is closed before the call and
        // opened after it; the rows read are then those of this call.
        s.dm.cdsDop.Close();
        // The arguments are the source, the network type, the period and the mode. Mode 0 lists
        // the types, so network and period stay 0.
        const auto o = s.Call(QStringLiteral("IstokNetworkParams"), {source, 0, 0, 0});
        // EXPECT is used because a fatal ASSERT needs a function returning void, and this one
        // returns the rows.
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList rows;
        s.dm.cdsDop.Open();
        for (s.dm.cdsDop.First(); !s.dm.cdsDop.Eof(); s.dm.cdsDop.Next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(s.dm.cdsDop.FieldByName("Id").AsInteger())
                        .arg(s.dm.cdsDop.FieldByName("IdBase").AsInteger())
                        .arg(s.dm.cdsDop.FieldByName("IsPresent").AsInteger());
        s.dm.cdsDop.Close();
        return rows;
    }
};

TEST_F(SourceCardMethods, PassportGivesTheSourceRowAsItsSystemRowWithTheDemoValues)
{
    // Everything below is asked about this Id, so the test stops here if the demo source was not
    // found.
    ASSERT_GT(source, 0);
    auto admin = Admin(srv);
    TDM &dm = admin->dm;
    ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {source, 1, 1, 71}).fault);
    dm.cdsPotrSystem.Open();
    ASSERT_EQ(dm.cdsPotrSystem.RecordCount(), 1);
    // These three values come from the seeded demo data; changing the seed means changing them
    // here too.
    EXPECT_DOUBLE_EQ(dm.cdsPotrSystem.FieldByName("SoprSP").AsFloat(), 0.0021);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("KolDom").AsInteger(), 46);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("TrubaMat").AsString(), QStringLiteral("Кирпич"));
    // A change of the row reaches IstInfo.
    dm.cdsPotrSystem.Edit();
    dm.cdsPotrSystem.FieldByName("MaxNagr").SetAsFloat(31.5);
    dm.cdsPotrSystem.Post();
    // Post only finishes the edit in the session's own copy; ApplyUpdates sends it to the server
    // and returns the number of errors. The argument -1 sets no limit on errors, so 0 means that
    // the row was accepted.
    EXPECT_EQ(dm.cdsPotrSystem.ApplyUpdates(-1), 0);
    dm.cdsPotrSystem.Close();
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 31.5);
    // The viewer's row refuses changes.
    auto viewer = Viewer(srv);
    // Reading the passport is open to the viewer, so this call must succeed; the refusal is
    // expected later, when the change is applied.
    ASSERT_FALSE(viewer->Call(QStringLiteral("Passport"), {source, 1, 1, 71}).fault);
    viewer->dm.cdsPotrSystem.Open();
    viewer->dm.cdsPotrSystem.Edit();
    viewer->dm.cdsPotrSystem.FieldByName("MaxNagr").SetAsFloat(1);
    viewer->dm.cdsPotrSystem.Post();
    EXPECT_GT(viewer->dm.cdsPotrSystem.ApplyUpdates(-1), 0);
    // The value is still the 31.5 stored by the admin above and not the 1 the viewer posted, so
    // the refusal also left the table alone.
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 31.5);
}

TEST_F(SourceCardMethods, TheNetworkListIsMadeAndDeletedOnlyByARoleThatMayEdit)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // The demo boiler house feeds the heating type only; every type of the object is listed with
    // its base.
    EXPECT_EQ(NetworkRows(*admin), (QStringList{QStringLiteral("1:0:1"), QStringLiteral("2:1:0"), QStringLiteral("3:2:0"), QStringLiteral("4:3:0"),
                                                QStringLiteral("5:4:0"), QStringLiteral("6:5:0")}));
    // The role limits changes and not reading: both sessions get the same list.
    EXPECT_EQ(NetworkRows(*viewer), NetworkRows(*admin));
    // The cases run in order on one database, each starting from what the one before left. For
    // type 2 the count goes 0 after the viewer's refused make, 1 after the admin's, still 1 after
    // making it again, 1 after the viewer's refused delete and 0 after the admin's.
    struct Case
    {
        const char *who;
        // Mode 1 makes the type for the source and mode 3 deletes it.
        int network, mode;
        bool refused;
        int fedAfter;
    } cases[] = {
        {"viewer", 2, 1, true, 0},  {"admin", 2, 1, false, 1}, {"admin", 2, 1, false, 1},   // made once
        {"viewer", 2, 3, true, 1},  {"admin", 2, 3, false, 0}, {"admin", 99, 1, true, 0},   // a type the object lacks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + std::to_string(c.network) + " " + std::to_string(c.mode));
        TestSession &s = QLatin1String(c.who) == QLatin1String("admin") ? *admin : *viewer;
        const auto o = s.Call(QStringLiteral("IstokNetworkParams"), {source, c.network, 0, c.mode});
        EXPECT_EQ(o.fault, c.refused) << o.text.toStdString();
        // A refusal must carry a text, so that the user is told something.
        if (c.refused)
            EXPECT_FALSE(o.text.isEmpty());
        // The table is counted after refused calls too, which catches a call that reports a fault
        // but has already written.
        EXPECT_EQ(Fed(c.network), c.fedAfter);
    }
    // An element that is no source is refused.
    const int tk = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    // Type 1 is one the object has and the source feeds, so the fault comes from the element and
    // not from the network type.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokNetworkParams"), {tk, 1, 0, 1}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ?"), {tk}).toInt(), 0);
}

TEST_F(SourceCardMethods, TheInternalSchemeFlagIsReadByAllAndStoredByAnEditor)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // Mode 21 returns the flag as the result of the call. Mode 20, used below, stores the fifth
    // argument, 1 or 0.
    auto flag = [&](TestSession &s) { return s.Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 0, 21}).result.toInt(); };
    EXPECT_EQ(flag(*admin), 0);
    EXPECT_TRUE(viewer->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 1, 20}).fault);
    // Still 0 after the viewer tried to store 1, so the refused call wrote nothing.
    EXPECT_EQ(flag(*viewer), 0);
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 1, 20}).fault);
    // The admin stored the flag and the viewer's session reads it, so it is kept with the source
    // and not with the session.
    EXPECT_EQ(flag(*viewer), 1);
    // The flag is cleared as well as set: a mode 20 that ignored its argument and stored 1 would
    // fail the check after this.
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 0, 20}).fault);
    EXPECT_EQ(flag(*admin), 0);
}

TEST_F(SourceCardMethods, TheViewerReadsTheEquipmentAndChangesNothing)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // Counted over the whole table before any call and compared at the end, so a boiler made for
    // any element or object would be noticed.
    const int boilers = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstOborKotel")).toInt();
    // The mode of IstOborud is a base for the kind of equipment plus an operation: 0 lists, 1
    // reads one row, 2 and 3 change. For base 20 the list is mode 20, one row is 21, and the
    // viewer is refused 22 and 23.
    const std::pair<int, const char *> kinds[] = {{0, "IstOborKotel"}, {10, "IstOborRoom"}, {20, "IstOborBak"}, {30, "IstOborTankStor"}, {40, "IstOborMazProv"}};
    for (const auto &[base, table] : kinds) {
        SCOPED_TRACE(base);
        viewer->dm.cdsSpisok.Close();
        ASSERT_FALSE(viewer->Call(QStringLiteral("IstOborud"), {1, source, 0, base}).fault);
        viewer->dm.cdsSpisok.Open();
        EXPECT_EQ(viewer->dm.cdsSpisok.RecordCount(),
                  srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND IdIstok = ?").arg(QLatin1String(table)), {source}).toInt());
        // Without this an empty kind would pass the comparison above as 0 equal to 0, and there
        // would be no row to edit below.
        EXPECT_GE(viewer->dm.cdsSpisok.RecordCount(), 1);
        viewer->dm.cdsSpisok.Close();
        for (int op : {2, 3}) {
            const auto o = viewer->Call(QStringLiteral("IstOborud"), {1, source, 1, base + op});
            EXPECT_TRUE(o.fault);
            // The start of the text is checked so that the fault is the refusal of access and not
            // some other error, such as an unknown mode.
            EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toStdString();
        }
        // The row read by the viewer refuses its changes.
        ASSERT_FALSE(viewer->Call(QStringLiteral("IstOborud"), {1, source, 1, base + 1}).fault);
        TClientDataSet &row = viewer->dm.cdsSpisok;
        row.Open();
        ASSERT_EQ(row.RecordCount(), 1);
        row.Edit();
        // The boiler kind is edited through ZavNum and the other kinds through Name.
        row.FieldByName(base == 0 ? "ZavNum" : "Name").SetAsString(QStringLiteral("x"));
        row.Post();
        EXPECT_GT(row.ApplyUpdates(-1), 0);
        row.Close();
    }
    // Unknown modes, another element's equipment made: refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, source, 0, 50}).fault);
    // Both bad modes lie just outside the known ones: 50 follows the last base, 40, by one step,
    // and 4 follows the operations 0 to 3 of base 0.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, source, 0, 4}).fault);
    const int tk = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, tk, 0, 2}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstOborKotel")).toInt(), boilers);
}

} // namespace

// The third argument of IstokNetworkParams is the period, 0 being the current setting. Mode 10
// lists the periods, 7 reads one record, 11 makes a period, 12 dates it and 13 deletes it. The
// test starts with periods 0 and 1, adds 2, dates it, deletes it, and at last removes the network
// type with all its records.
TEST_F(SourceCardMethods, HeadPeriodsAreListedMadeDatedAndDeletedByAnEditorOnly)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // The periods as "IdPeriod:DateB:DateE", the current one first.
    auto periods = [&](TestSession &s, int Network) {
        s.dm.cdsDop.Close();
        const auto o = s.Call(QStringLiteral("IstokNetworkParams"), {source, Network, 0, 10});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList rows;
        s.dm.cdsDop.Open();
        for (s.dm.cdsDop.First(); !s.dm.cdsDop.Eof(); s.dm.cdsDop.Next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(s.dm.cdsDop.FieldByName("IdPeriod").AsInteger())
                        .arg(s.dm.cdsDop.FieldByName("DateB").AsString(), s.dm.cdsDop.FieldByName("DateE").AsString());
        s.dm.cdsDop.Close();
        return rows;
    };
    EXPECT_EQ(periods(*viewer, 1), (QStringList{QStringLiteral("0:1900-01-01:"), QStringLiteral("1:2024-10-01:2025-04-30")}));
    // A network the source does not feed has no record, and no period can be made for it.
    viewer->dm.cdsDop.Close();
    // Reading a type that is not fed is no fault but gives an empty dataset, while making a period
    // for it is a fault. A caller has to check for the empty record itself.
    ASSERT_FALSE(viewer->Call(QStringLiteral("IstokNetworkParams"), {source, 2, 0, 7}).fault);
    viewer->dm.cdsDop.Open();
    EXPECT_EQ(viewer->dm.cdsDop.RecordCount(), 0);
    viewer->dm.cdsDop.Close();
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 2, 0, 11}).fault);
    // The viewer reads a record and cannot change it, nor make, date or delete a period.
    ASSERT_FALSE(viewer->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 1, 7}).fault);
    viewer->dm.cdsDop.Open();
    EXPECT_DOUBLE_EQ(viewer->dm.cdsDop.FieldByName("FixRashod").AsFloat(), 390);
    viewer->dm.cdsDop.Edit();
    viewer->dm.cdsDop.FieldByName("NaporP").SetAsFloat(70);
    viewer->dm.cdsDop.Post();
    EXPECT_GT(viewer->dm.cdsDop.ApplyUpdates(-1), 0);
    viewer->dm.cdsDop.Close();
    // Period 1 exists and has dates, so the role is what makes these three calls fail.
    for (int mode : {11, 12, 13})
        EXPECT_TRUE(viewer->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 1, mode}).fault) << mode;
    // The editor makes a period from the current values and dates it.
    admin->dm.cdsDop.Close();
    const auto made = admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 11});
    ASSERT_FALSE(made.fault) << made.text.toStdString();
    // The result is the Id of the new period, the next after 0 and 1.
    EXPECT_EQ(made.result.toInt(), 2);
    // Until dated it is no period of the list.
    EXPECT_EQ(periods(*viewer, 1).size(), 2);
    admin->dm.cdsDop.Close();
    // Making a period again before the first is dated gives the same period 2 and not a 3, so an
    // abandoned dialog leaves at most one undated record. The call also puts that record in
    // cdsDop, ready to be dated.
    ASSERT_FALSE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 11}).fault);
    admin->dm.cdsDop.Open();
    ASSERT_EQ(admin->dm.cdsDop.FieldByName("IdPeriod").AsInteger(), 2) << "an undated period is made again";
    admin->dm.cdsDop.Edit();
    admin->dm.cdsDop.FieldByName("DateB").SetAsString(QStringLiteral("2027-01-01"));
    admin->dm.cdsDop.FieldByName("DateE").SetAsString(QStringLiteral("2027-03-31"));
    admin->dm.cdsDop.Post();
    EXPECT_EQ(admin->dm.cdsDop.ApplyUpdates(-1), 0);
    admin->dm.cdsDop.Close();
    EXPECT_EQ(periods(*admin, 1).last(), QStringLiteral("2:2027-01-01:2027-03-31"));
    // Two columns are joined into one text and compared between period 2 and period 0, which shows
    // that the new period was copied from the current setting.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT KPDist || ' ' || KolChasov FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 "
                                        "AND IdPeriod = 2"),
                         {source}).toString(),
              srv.Scalar(QStringLiteral("SELECT KPDist || ' ' || KolChasov FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 "
                                        "AND IdPeriod = 0"),
                         {source}).toString());
    // The current setting cannot be dated or deleted; a dated one can.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 12}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 13}).fault);
    // Here the period argument is 2, the one dated above. After its deletion the list is back to
    // the two it began with.
    EXPECT_EQ(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 2, 13}).result.toInt(), 1);
    EXPECT_EQ(periods(*admin, 1).size(), 2);
    // Deleting the fed network deletes its heads and flows.
    ASSERT_FALSE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 3}).fault);
    // The query names no period, so the current setting and the dated period 1 must both be gone.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source}).toInt(), 0);
}

TEST_F(SourceCardMethods, TheCalculationTakesTheHeadsOfThePeriodHoldingToday)
{
    // A dated period around today wins over the current setting; one that ended does not.
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET NaporP = 61, NaporO = 31 WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 0"), {source});
    // The dates are counted from today, so the outcome does not depend on the day the test runs.
    // This period began ten days ago and ended yesterday.
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET DateB = date('now', '-10 days'), DateE = date('now', '-1 day') WHERE IdObject = 1 AND IdIstok = ? "
                            "AND IdNetwork = 1 AND IdPeriod = 1"),
             {source});
    // Calls the calculation's own reader inside the server and returns the first value of the
    // pair, the supply head. When nothing is found it gives 0, which matches neither expected
    // value.
    auto heads = [&] {
        double supply = 0;
        srv.Run([&](ServerEngine &e) {
            if (const auto h = ReadIstokHeads(e.Db(), 1, source, 1))
                supply = h->first;
        });
        return supply;
    };
    // Period 1 is over, so the supply head is the 61 just written to period 0.
    EXPECT_DOUBLE_EQ(heads(), 61);
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET DateE = date('now', '+1 day') WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 1"),
             {source});
    // Only the end date was moved, to tomorrow. The 58 is the supply head period 1 already had,
    // which the updates above left untouched.
    EXPECT_DOUBLE_EQ(heads(), 58);
}

TEST_F(SourceCardMethods, ThePumpGroupComesWithTheHeadsOfTheLastResultsOrTheFixedOnesAndOnlyItsEditorChangesIt)
{
    auto admin = Admin(srv);
    TDM &dm = admin->dm;
    // "NaporP NaporO RashodP Kol Schem" as GetIstokInfo 4 gives them; the current heads only.
    srv.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdPeriod <> 0"), {source});
    // With UseFixRashod at 0 the flow expected below is MaxRashod, 420.
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET NaporP = 60, NaporO = 30, UseFixRashod = 0, MaxRashod = 420 WHERE IdObject = 1 AND IdIstok = ? "
                            "AND IdNetwork = 1"),
             {source});
    const auto read = [&](TestSession &s) {
        // One call fills three datasets: the source row in cdsDop, the heads and flow in
        // cdsUchInfo, and the pump group in cdsPotrInfo. All three are closed before it, and they
        // stay open afterwards so that the tests can edit the pump row.
        for (TClientDataSet *ds : {&s.dm.cdsDop, &s.dm.cdsUchInfo, &s.dm.cdsPotrInfo})
            ds->Close();
        const auto o = s.Call(QStringLiteral("GetIstokInfo"), {source, 0, 1, 1, 4});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        for (TClientDataSet *ds : {&s.dm.cdsDop, &s.dm.cdsUchInfo, &s.dm.cdsPotrInfo})
            ds->Open();
        // An empty dataset gives a dash, so a missing record shows up in the compared text.
        const auto f = [](TClientDataSet &ds, const char *Name) { return ds.IsEmpty() ? QStringLiteral("-") : ds.FieldByName(Name).AsString(); };
        EXPECT_DOUBLE_EQ(s.dm.cdsDop.FieldByName("SoprSP").AsFloat(), 0.0021);
        return QStringList{f(s.dm.cdsUchInfo, "NaporP"), f(s.dm.cdsUchInfo, "NaporO"), f(s.dm.cdsUchInfo, "RashodP"), f(s.dm.cdsPotrInfo, "Kol"),
                           f(s.dm.cdsPotrInfo, "Schem")}
            .join(QLatin1Char(' '));
    };
    // No results of this user at the source: the fixed heads and the greatest flow of today.
    srv.Exec(QStringLiteral("DELETE FROM RezUch WHERE IdObject = 1"));
    EXPECT_EQ(read(*admin), QStringLiteral("60 30 420 2 0"));
    // With results: the heads at the source's end of its pipes and the flow leaving it.
    const QString atSource = QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id WHERE u.IdObject = 1 "
                                            "AND e.Tip = 2 AND e.IdNetwork = 1 AND (u.Nusel = %1 OR u.Kusel = %1)").arg(source);
    const int pipes = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(atSource)).toInt();
    // With no pipe at the source there would be no results to insert, and the check below would
    // not exercise them.
    ASSERT_GT(pipes, 0);
    // Both ends of a pipe get the same heads, so it does not matter which end lies at the source.
    // The flow is stored as -40 and expected as 40 for each pipe: two pipes would give 80.
    srv.Exec(QStringLiteral("INSERT INTO RezUch (IdObject, IdUser, Id, HPN, HPK, HON, HOK, RashodP) SELECT 1, 1, Id, 61, 61, 29, 29, -40 FROM (%1)").arg(atSource));
    EXPECT_EQ(read(*admin), QStringLiteral("61 29 %1 2 0").arg(40 * pipes));
    // The editor's change reaches IstNasos; the viewer's is refused.
    dm.cdsPotrInfo.Edit();
    dm.cdsPotrInfo.FieldByName("Kol").SetAsInteger(3);
    dm.cdsPotrInfo.Post();
    EXPECT_EQ(dm.cdsPotrInfo.ApplyUpdates(-1), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Kol FROM IstNasos WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source}).toInt(), 3);
    auto viewer = Viewer(srv);
    // The results were stored for user 1, so the viewer still gets the fixed heads and the 420,
    // while the 3 pumps saved by the admin are seen by both.
    EXPECT_EQ(read(*viewer), QStringLiteral("60 30 420 3 0"));
    viewer->dm.cdsPotrInfo.Edit();
    viewer->dm.cdsPotrInfo.FieldByName("Kol").SetAsInteger(9);
    viewer->dm.cdsPotrInfo.Post();
    EXPECT_GT(viewer->dm.cdsPotrInfo.ApplyUpdates(-1), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Kol FROM IstNasos WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source}).toInt(), 3);
    // A source the object lacks.
    EXPECT_TRUE(admin->Call(QStringLiteral("GetIstokInfo"), {999999, 0, 1, 1, 4}).fault);
}
