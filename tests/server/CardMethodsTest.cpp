// The data cards' methods on the demo network: the card rows of every kind (Passport), the name
// count (CheckName) and the needs-checking mark (Utochnenie), with what each role may change.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Exercises the card calls as a client would: a session calls a server method by name, opens the
// datasets the call filled, and edits go back through ApplyUpdates. Results are then compared with
// direct SQL on the server's own database, or with DbChecksum where a call must leave no trace.
// The fixture seeds a fresh network for each test, so a test may delete cards or rename elements
// freely. Datasets are closed before a call and opened after it, so that the rows read belong to
// that call.
struct CardMethods : ::testing::Test
{
    // The tests find their elements by codes such as ТК-1 or Котельная №1, so the network has to
    // be seeded before the body of a test runs.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Codes are looked up in object 1 at the moment of the call. A test that renames an element
    // must therefore take its Id first and keep it.
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    // Passport of an element; the three datasets opened.
    TestSession::Outcome OpenPassport(TestSession &s, int Id, int Tip)
    {
        // Chambers and nodes have their card row in dspUchInfo.
        TClientDataSet *card = Tip == 3 || Tip == 4 ? &s.dm.cdsUchInfo : &s.dm.cdsPotrInfo;
        // Both card datasets are closed, not just the one about to be used: a test walks through
        // several kinds, and rows of the previous element would otherwise stay open in the other
        // dataset.
        for (TClientDataSet *ds : {&s.dm.cdsSchema, &s.dm.cdsPotrInfo, &s.dm.cdsUchInfo, &s.dm.cdsDop})
            ds->Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("Passport"), {Id, 1, 1, Tip});
        // On a fault nothing is opened, so the caller has to check the outcome before it reads
        // rows. The card dataset that does not belong to this Tip stays closed in either case.
        if (!o.fault)
            for (TClientDataSet *ds : {&s.dm.cdsSchema, card, &s.dm.cdsDop})
                ds->Open();
        return o;
    }
};

// Walks one element of each storage pattern through Passport: chambers and a boiler house with
// tables of their own, a kind that falls back to the common table, a node, and finally an Id that
// does not exist.
TEST_F(CardMethods, PassportGivesTheElementRowItsKindsCardRowAndItsSourceAndContour)
{
    auto admin = Admin(srv);
    const int tk3 = IdOf("ТК-3"), source = IdOf("Котельная №1");
    // The network of the boiler house as a determination stored it (and a second source after it).
    srv.Exec(QStringLiteral("INSERT INTO IstokGraph (IdObject, IdIstok, IdNetwork, IdElem) VALUES (1, ?, 1, ?), (1, ?, 1, ?)"),
             {source, tk3, source + 100000, tk3});
    // With its row gone, ТК-3 shows whether the administrator's Passport makes the card again; the
    // count in the table must be back to 1 after the call.
    srv.Exec(QStringLiteral("DELETE FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk3});
    // ТК-3 is the one case with rows in IstokGraph from this test, hence the one with a source.
    // For the other two the source fields must read as 0 and empty text.
    struct Case
    {
        const char *cod;
        int tip;
        const char *table;      // the kind's card table
        bool fed;               // a source is known
    } cases[] = {{"ТК-3", 3, "TkInfo", true}, {"ТК-1", 3, "TkInfo", false}, {"Котельная №1", 71, "IstInfo", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cod);
        const int id = IdOf(c.cod);
        const auto o = OpenPassport(*admin, id, c.tip);
        // Stops here on a fault, because OpenPassport has then opened none of the datasets checked
        // below.
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        TDM &dm = admin->dm;
        ASSERT_EQ(dm.cdsSchema.RecordCount(), 1);
        EXPECT_EQ(dm.cdsSchema.FieldByName("Cod").AsString(), QString::fromUtf8(c.cod));
        // A chamber's row comes in dspUchInfo.
        TClientDataSet &card = c.tip == 3 ? dm.cdsUchInfo : dm.cdsPotrInfo;
        // Opened a second time so that the row is fetched again after Passport has finished, and
        // must still be exactly one.
        card.Close();
        card.Open();
        ASSERT_EQ(card.RecordCount(), 1);
        // The missing card row was made.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.table)), {id}).toInt(), 1);
        ASSERT_EQ(dm.cdsDop.RecordCount(), 1);
        // ТК-3 has two stored sources, the boiler house and one with an Id higher by 100000. The
        // card has to name the boiler house, and still give a single row.
        EXPECT_EQ(dm.cdsDop.FieldByName("SourceId").AsInteger(), c.fed ? source : 0);
        EXPECT_EQ(dm.cdsDop.FieldByName("SourceTip").AsInteger(), c.fed ? 71 : 0);
        EXPECT_EQ(dm.cdsDop.FieldByName("SourceCap").AsString(), c.fed ? QStringLiteral("Котельная №1") : QString());
        // The contour is read from the element's own row instead of being written into the case
        // table, so the check holds whatever contour the seeded network uses.
        const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
        EXPECT_EQ(dm.cdsDop.FieldByName("KonturId").AsInteger(), kontur);
        EXPECT_EQ(dm.cdsDop.FieldByName("KonturCap").AsString(),
                  srv.Scalar(QStringLiteral("SELECT Caption FROM Konturs WHERE Id = ?"), {kontur}).toString());
    }
    // An element kind without a table of its own keeps its row in the common one.
    const int plot = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 60")).toInt();
    // MIN over no rows is NULL, which toInt turns into 0. This stops the test when the network has
    // no element of Tip 60, before Passport is called with a meaningless Id.
    ASSERT_GT(plot, 0);
    // Tip 60 is neither 3 nor 4, so OpenPassport opens cdsPotrInfo for it.
    ASSERT_FALSE(OpenPassport(*admin, plot, 60).fault);
    EXPECT_EQ(admin->dm.cdsPotrInfo.RecordCount(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemCommonInfo WHERE IdObject = 1 AND Id = ?"), {plot}).toInt(), 1);
    // A node's row is its own table's, in dspUchInfo.
    const int node = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 4")).toInt();
    ASSERT_FALSE(OpenPassport(*admin, node, 4).fault);
    admin->dm.cdsUchInfo.Close();
    admin->dm.cdsUchInfo.Open();
    EXPECT_EQ(admin->dm.cdsUchInfo.RecordCount(), 1);
    admin->dm.cdsUchInfo.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UzInfo WHERE IdObject = 1 AND Id = ?"), {node}).toInt(), 1);
    // An element the object lacks: no rows, nothing made.
    const QByteArray before = DbChecksum(srv);
    // An unknown Id is not a fault for Passport: the call succeeds and the datasets come back
    // empty. Utochnenie differs here, as it faults when asked to mark the same Id.
    ASSERT_FALSE(OpenPassport(*admin, 987654, 3).fault);
    EXPECT_EQ(admin->dm.cdsSchema.RecordCount(), 0);
    admin->dm.cdsUchInfo.Close();
    admin->dm.cdsUchInfo.Open();
    EXPECT_EQ(admin->dm.cdsUchInfo.RecordCount(), 0);
    // Guards against a card row being made for an element that does not exist, which the empty
    // datasets alone would not show.
    EXPECT_EQ(DbChecksum(srv), before);
}

// The counterpart of the administrator's case: the same missing card must be shown to the viewer
// without being created.
TEST_F(CardMethods, TheViewerReadsTheCardRowsAndChangesNothing)
{
    auto viewer = Viewer(srv);
    const int tk2 = IdOf("ТК-2");
    srv.Exec(QStringLiteral("DELETE FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk2});
    // Taken after the DELETE, which is the test's own change; taken earlier, the comparison below
    // would fail for that reason alone.
    const QByteArray before = DbChecksum(srv);
    ASSERT_FALSE(OpenPassport(*viewer, tk2, 3).fault);
    viewer->dm.cdsUchInfo.Close();
    viewer->dm.cdsUchInfo.Open();
    // An empty card row, stored nowhere.
    ASSERT_EQ(viewer->dm.cdsUchInfo.RecordCount(), 1);
    EXPECT_EQ(viewer->dm.cdsUchInfo.FieldByName("Id").AsInteger(), tk2);
    EXPECT_EQ(DbChecksum(srv), before);
    // Its edits are refused row by row.
    viewer->dm.cdsSchema.Edit();
    viewer->dm.cdsSchema.FieldByName("Cod").SetAsString(QStringLiteral("ТК-2а"));
    viewer->dm.cdsSchema.Post();
    // Edit and Post change just the client's copy; ApplyUpdates sends it and returns the number of
    // rows refused. With -1 there is no limit on errors, so a refusal is counted instead of ending
    // the run.
    EXPECT_EQ(viewer->dm.cdsSchema.ApplyUpdates(-1), 1);
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(CardMethods, TheElementRowTakesNameAndDatesAndANullDate)
{
    auto admin = Admin(srv);
    // The Id is kept because the first edit renames the element to ТК-2а, after which a search for
    // ТК-2 would miss it.
    const int tk2 = IdOf("ТК-2");
    ASSERT_FALSE(OpenPassport(*admin, tk2, 3).fault);
    TClientDataSet &ds = admin->dm.cdsSchema;
    ds.Edit();
    ds.FieldByName("Cod").SetAsString(QStringLiteral("ТК-2а"));
    ds.FieldByName("DateB").SetAsDateTime(QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
    // Clear makes the field NULL, which is not the same as an empty text or a zero date. The check
    // on DateE below asks SQLite for IS NULL, which yields 1 when it is so.
    ds.FieldByName("DateE").Clear();
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0) << ds.LastApplyErrors().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2}).toString(), QStringLiteral("ТК-2а"));
    // Compares the beginning, because the stored text carries a time after the date.
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2}).toString().startsWith(QStringLiteral("2020-03-01")));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT DateE IS NULL FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2}).toInt(), 1);
    // A chamber's own columns of the element row come and are changed with it; a valve has none.
    ASSERT_FALSE(OpenPassport(*admin, tk2, 3).fault);
    // FindField returns null for a missing column, so a lacking one is reported by name and the
    // loop goes on to the others.
    for (const char *column : {"REG_Count", "PNS_Count", "InCalc"})
        EXPECT_NE(ds.FindField(column), nullptr) << column;
    ds.Edit();
    ds.FieldByName("InCalc").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0) << ds.LastApplyErrors().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2}).toInt(), 1);
    // Tip 10 reopens the same dataset with a valve's row. The chamber columns must be gone from
    // it, so the set of fields is built anew for the kind of element.
    ASSERT_FALSE(OpenPassport(*admin, IdOf("З-1"), 10).fault);
    EXPECT_EQ(ds.FindField("InCalc"), nullptr);
}

// A pipe's own row comes in cdsUchastki, a dataset OpenPassport does not handle, so the close,
// call and open sequence is written out here.
TEST_F(CardMethods, EdgePassportGivesTheElementRowAndTheSourceRowToo)
{
    auto admin = Admin(srv);
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    ASSERT_GT(pipe, 0);
    for (TClientDataSet *ds : {&admin->dm.cdsSchema, &admin->dm.cdsUchastki, &admin->dm.cdsDop})
        ds->Close();
    const auto o = admin->Call(QStringLiteral("Passport"), {pipe, 1, 1, 2});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    admin->dm.cdsSchema.Open();
    admin->dm.cdsUchastki.Open();
    admin->dm.cdsDop.Open();
    EXPECT_EQ(admin->dm.cdsSchema.RecordCount(), 1);
    EXPECT_EQ(admin->dm.cdsUchastki.RecordCount(), 1);
    ASSERT_EQ(admin->dm.cdsDop.RecordCount(), 1);
    EXPECT_GT(admin->dm.cdsDop.FieldByName("KonturId").AsInteger(), 0);
}

TEST_F(CardMethods, CheckNameCountsTheNamesOfOneTypeAndNetwork)
{
    auto admin = Admin(srv);
    const int tk2 = IdOf("ТК-2");
    // Gives two chambers the name ТК-1, so that the count has a case above 1.
    srv.Exec(QStringLiteral("UPDATE Schem SET Cod = 'ТК-1' WHERE IdObject = 1 AND Id = ?"), {tk2});
    // Each case after the second alters one filter or the name: another network, another Tip, an
    // absent name, and a name holding a quote and SQL words. The last must be compared as plain
    // text; read as a condition it would match many rows.
    struct Case
    {
        const char *name;
        int network, tip;
    } cases[] = {{"ТК-1", 1, 3}, {"ТК-3", 1, 3}, {"ТК-3", 2, 3}, {"ТК-3", 1, 4}, {"ТК-9", 1, 3}, {"ТК-3' OR 1=1 --", 1, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = admin->Call(QStringLiteral("CheckName"), {QString::fromUtf8(c.name), c.network, c.tip, 1});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        // The expected number comes from a query with the same three filters and bound values, so
        // the cases need no counts of their own.
        EXPECT_EQ(o.result.toInt(),
                  srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Cod = ? AND IdNetwork = ? AND Tip = ?"),
                             {QString::fromUtf8(c.name), c.network, c.tip})
                      .toInt());
    }
    // A fixed number besides the computed ones: ТК-1 itself and the renamed ТК-2 make 2.
    EXPECT_EQ(admin->Call(QStringLiteral("CheckName"), {QStringLiteral("ТК-1"), 1, 3, 1}).result.toInt(), 2);
}

TEST_F(CardMethods, TheMarkIsReadMadeNotedAndRemovedByThoseWhoMay)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int tk3 = IdOf("ТК-3"), tk1 = IdOf("ТК-1");
    // Reads the mark with mode 10 and returns the number of rows, 1 for a marked element and 0 for
    // an unmarked one. The dataset stays open, so the caller can look at the note or edit it.
    auto read = [&](TestSession &s, int id) {
        s.dm.cdsDop.Close();
        const auto o = s.Call(QStringLiteral("Utochnenie"), {id, 1, 0, 0, 10});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        s.dm.cdsDop.Open();
        return s.dm.cdsDop.RecordCount();
    };
    // The demo marks ТК-3; everyone reads it.
    EXPECT_EQ(read(*viewer, tk3), 1);
    EXPECT_FALSE(viewer->dm.cdsDop.FieldByName("CheckInfo").AsString().isEmpty());
    EXPECT_EQ(read(*admin, tk1), 0);
    // The viewer may neither mark nor unmark, nor change the note.
    const QByteArray before = DbChecksum(srv);
    // Modes 11 and 12 make and remove the mark. Both are tried on the unmarked ТК-1, so the viewer
    // is refused for the right alone, before it matters whether there is anything to remove.
    for (int mode : {11, 12}) {
        const auto o = viewer->Call(QStringLiteral("Utochnenie"), {tk1, 1, 0, 0, mode});
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    }
    // Loads the row of ТК-3 again, since the edit below needs an existing mark to work on.
    read(*viewer, tk3);
    viewer->dm.cdsDop.Edit();
    viewer->dm.cdsDop.FieldByName("CheckInfo").SetAsString(QStringLiteral("чужая заметка"));
    viewer->dm.cdsDop.Post();
    EXPECT_EQ(viewer->dm.cdsDop.ApplyUpdates(-1), 1);
    EXPECT_EQ(DbChecksum(srv), before);
    // The administrator marks ТК-1 with a note, then removes the mark.
    admin->dm.cdsDop.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("Utochnenie"), {tk1, 1, 0, 0, 11}).fault);
    // Making the mark also delivers its row, so the note can be written straight away without a
    // separate read in mode 10.
    admin->dm.cdsDop.Open();
    ASSERT_EQ(admin->dm.cdsDop.RecordCount(), 1);
    admin->dm.cdsDop.Edit();
    admin->dm.cdsDop.FieldByName("CheckInfo").SetAsString(QStringLiteral("Проверить люк"));
    admin->dm.cdsDop.Post();
    EXPECT_EQ(admin->dm.cdsDop.ApplyUpdates(-1), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {tk1}).toString(),
              QStringLiteral("Проверить люк"));
    // The result of a removal is the number 1 here, and the table must hold no row for ТК-1
    // afterwards.
    EXPECT_EQ(admin->Call(QStringLiteral("Utochnenie"), {tk1, 1, 0, 0, 12}).result.toInt(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {tk1}).toInt(), 0);
    // An element the object lacks.
    EXPECT_TRUE(admin->Call(QStringLiteral("Utochnenie"), {987654, 1, 0, 0, 11}).fault);
}

} // namespace

// Deletes one valve of a chamber and checks that its pipe moves from the list of valves to the
// list of pipe ends without one, and that both lists together name the chamber's heating pipes
// exactly.
TEST_F(CardMethods, AChambersValvesComeWithThePipeEndsThatHaveNone)
{
    auto admin = Admin(srv);
    const int tk1 = IdOf("ТК-1");
    const int gone = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {tk1}).toInt();
    // Read before the deletion: once the valve row is gone, nothing in the table tells which pipe
    // it belonged to.
    const int gonePipe = srv.Scalar(QStringLiteral("SELECT IdPipe FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {gone}).toInt();
    ASSERT_GT(gone, 0);
    // Gives the remaining valves known values, so the loop can expect the same in each row. 0.5 is
    // exact in binary, which allows a plain equality check on a float.
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = 0.5, CapP = 'Задвижка 1' WHERE IdObject = 1 AND IdTK = ? AND Id <> ?"), {tk1, gone});
    // The viewer may not delete it; the editor may.
    auto viewer = Viewer(srv);
    // With the last argument 5 the call deletes the valve, with 0 it lists the chamber's valves.
    // The viewer tries first, while the valve is still there to be lost.
    EXPECT_TRUE(viewer->Call(QStringLiteral("TKarm"), {tk1, gone, 1, 5}).fault);
    ASSERT_FALSE(admin->Call(QStringLiteral("TKarm"), {tk1, gone, 1, 5}).fault);
    ASSERT_FALSE(admin->Call(QStringLiteral("TKarm"), {tk1, 1, 1, 0}).fault);
    TClientDataSet &records = admin->dm.cdsSpisok, &ends = admin->dm.cdsDop;
    records.Open();
    ends.Open();
    QSet<int> pipes;
    const int stored = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {tk1}).toInt();
    EXPECT_EQ(records.RecordCount(), stored);
    for (records.First(); !records.Eof(); records.Next()) {
        EXPECT_EQ(records.FieldByName("StepP").AsFloat(), 0.5);
        EXPECT_EQ(records.FieldByName("CapP").AsString(), QStringLiteral("Задвижка 1"));
        // Fails only if both end codes are empty; one empty code is accepted.
        EXPECT_FALSE(records.FieldByName("Cod_NU").AsString().isEmpty() && records.FieldByName("Cod_KU").AsString().isEmpty());
        pipes << records.FieldByName("IdUch").AsInteger();
    }
    ASSERT_EQ(ends.RecordCount(), 1) << "the pipe end whose valve went";
    EXPECT_EQ(ends.FieldByName("IdUch").AsInteger(), gonePipe);
    pipes << gonePipe;
    // Every heating pipe ending at the chamber, and no other.
    const QStringList all = srv.Scalar(QStringLiteral("SELECT group_concat(u.Id) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject "
                                                      "AND s.Id = u.Id AND s.Tip = 2 WHERE u.IdObject = 1 AND (abs(u.Nusel) = ? OR abs(u.Kusel) = ?)"),
                                       {tk1, tk1})
                                .toString()
                                .split(QLatin1Char(','));
    // Equal sizes together with the loop below prove the two sets equal: no pipe is missing and
    // none is extra. The query compares Nusel and Kusel by absolute value, so a negative end
    // number still counts as this chamber.
    EXPECT_EQ(pipes.size(), all.size());
    for (const QString &p : all)
        EXPECT_TRUE(pipes.contains(p.toInt())) << p.toStdString();
}

TEST_F(CardMethods, TheInternalSchemeSwitchIsReadAndStoredWithItsRight)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int tk1 = IdOf("ТК-1");
    // Mode 21 reads the switch through the server method, while inCalc looks at the column itself,
    // so a change has to show on both ways.
    auto switched = [&](TestSession &s) { return s.Call(QStringLiteral("ElemsSchems"), {tk1, 1, 1, tk1, 0, 21}).result.toInt(); };
    auto inCalc = [&] { return srv.Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk1}).toInt(); };
    EXPECT_EQ(switched(*viewer), 1) << "the demo's switch is on";
    // Off: the marks go as with the scheme; on again: only the switch.
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {tk1, 1, 1, tk1, 0, 20}).fault);
    EXPECT_EQ(inCalc(), 0);
    EXPECT_EQ(switched(*admin), 0);
    // The viewer tries to turn the switch on while it is off, so a write that got through would
    // change InCalc from 0 to 1.
    EXPECT_TRUE(viewer->Call(QStringLiteral("ElemsSchems"), {tk1, 1, 1, tk1, 1, 20}).fault);
    EXPECT_EQ(inCalc(), 0);
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {tk1, 1, 1, tk1, 1, 20}).fault);
    EXPECT_EQ(inCalc(), 1);
    EXPECT_EQ(switched(*viewer), 1);
}
