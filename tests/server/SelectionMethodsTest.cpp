// Selection templates (Labels 10 to 13), saved element sets (ElemsSet), the search on the
// schematic (GetNames) and the one-line schemes (ElemsSchems 0 to 3) on the demo network: what
// each user reaches and what is stored.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs each test against its own server with the demo network and two logged-in sessions, admin
// and viewer. Tests reach the server as a client does: Column makes a call and then reads one
// field of the dataset it fills, while WriteRow makes a call, edits the first row opened and sends
// the change back. What was really stored is then checked by SQL straight on the server's
// database, past both sessions. Both helpers close the dataset before the call, so that a later
// read cannot show rows of an earlier one.
struct Selection : ::testing::Test
{
    // Declared before the sessions, since members are destroyed in reverse order: both connections
    // go before the server they use.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    std::unique_ptr<TestSession> viewer = Viewer(srv);
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on with a
        // session whose parameters were not accepted.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    }
    // The rows of cdsSpisok (or another dataset) after a call: the named column, in order.
    QStringList Column(TestSession &s, const QString &Method, const QVariantList &Args, const char *Field,
                       TClientDataSet TDM::*Ds = &TDM::cdsSpisok)
    {
        TClientDataSet &ds = s.dm.*Ds;
        ds.Close();
        const auto o = s.Call(Method, Args);
        // A fault is recorded as a failure here and an empty list returned. A test that expects an
        // empty list therefore still fails when the call faulted.
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList out;
        if (o.fault)
            return out;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QString::fromLatin1(Field)).AsString();
        ds.Close();
        return out;
    }
    // Writes a column of the one row a call opens; the apply's error count.
    int WriteRow(TestSession &s, const QString &Method, const QVariantList &Args, const QMap<QString, QVariant> &Values,
                 TClientDataSet TDM::*Ds = &TDM::cdsSpisok)
    {
        TClientDataSet &ds = s.dm.*Ds;
        ds.Close();
        EXPECT_FALSE(s.Call(Method, Args).fault);
        ds.Open();
        // With no row to edit the result is -1, which differs from 0 just as an error count does.
        // The tests that expect a refusal with EXPECT_NE accept either form.
        if (ds.Eof())
            return -1;
        ds.Edit();
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            ds.FieldByName(it.key()).SetValue(it.value());
        ds.Post();
        // The limit -1 lets the apply go through all changes however many fail, and the return
        // value counts the failures.
        const int errors = ds.ApplyUpdates(-1);
        // A refused change stays in the dataset's change log, so it is dropped here and cannot be
        // sent again with a later write.
        ds.CancelUpdates();
        ds.Close();
        return errors;
    }
};

TEST_F(Selection, TemplatesAreReadByAllAndChangedByTheirOwner)
{
    const QMap<QString, QVariant> row{{"Caption", "Трубы"}, {"IdNetwork", 1}, {"Params", R"({"Where":"[L п]>1","Cods":[{"Cod":"Код"}]})"}};
    EXPECT_EQ(WriteRow(*admin, "Labels", {2, "", 11}, row), 0);
    const int id = srv.Scalar("SELECT Id FROM VuborkaShablons WHERE Caption = 'Трубы'").toInt();
    ASSERT_GT(id, 0);
    // The edited row set none of these three columns. ObjType 2 is the first argument of the
    // Labels 11 call; the user and the object are filled in on the way to the table.
    EXPECT_EQ(srv.Scalar("SELECT ObjType || ',' || IdUser || ',' || IdObject FROM VuborkaShablons WHERE Id = ?", {id}).toString(), "2,1,1");
    // Both users list it for network 1, nobody for network 2.
    EXPECT_TRUE(Column(*viewer, "Labels", {1, "", 10}, "Caption").contains("Трубы"));
    EXPECT_FALSE(Column(*admin, "Labels", {2, "", 10}, "Caption").contains("Трубы"));
    // The viewer reads it but neither changes nor deletes it.
    EXPECT_EQ(Column(*viewer, "Labels", {id, "", 12}, "Params").value(0), row["Params"].toString());
    EXPECT_NE(WriteRow(*viewer, "Labels", {id, "", 12}, {{"Caption", "Чужое"}}), 0);
    const TestSession::Outcome refused = viewer->Call("Labels", {id, "", 13});
    EXPECT_TRUE(refused.fault);
    // The prefix tells a refusal of rights from a fault of another kind, such as a bad argument.
    EXPECT_TRUE(refused.text.startsWith(AccessDeniedPrefix)) << refused.text.toStdString();
    // One look at the table covers both attempts of the viewer: the row still exists and has its
    // old caption.
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM VuborkaShablons WHERE Id = ?", {id}).toString(), "Трубы");
    // A network of another object is refused.
    EXPECT_NE(WriteRow(*admin, "Labels", {id, "", 12}, {{"IdNetwork", 77}}), 0);
    // The same owner and call succeed with another column, so the refusal just before was due to
    // network 77.
    EXPECT_EQ(WriteRow(*admin, "Labels", {id, "", 12}, {{"Caption", "Трубы 2"}}), 0);
    EXPECT_FALSE(admin->Call("Labels", {id, "", 13}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM VuborkaShablons WHERE Id = ?", {id}).toInt(), 0);
}

TEST_F(Selection, ElementSetsBelongToTheirUserAndKind)
{
    struct R { int mode; const char *elems; };
    // Modes of the two kinds differ by 10: 0 to 3 for selections, 10 to 13 for markers. Each set
    // is captioned with its mode, and contains() compares whole strings, so "1" is not found in
    // "11".
    for (const R &r : {R{1, R"({"Elems":[{"Id":5,"Tip":3}]})"}, R{11, R"({"Elems":[{"Id":5,"Tip":3,"Symb":1}]})"}})
        EXPECT_EQ(WriteRow(*admin, "ElemsSet", {0, "", r.mode}, {{"Elems", r.elems}, {"Caption", QString::number(r.mode)}}), 0);
    // Each kind lists its own sets (the demo ones first), the newest last.
    const QStringList selections = Column(*admin, "ElemsSet", {0, "", 0}, "Caption"), markers = Column(*admin, "ElemsSet", {0, "", 10}, "Caption");
    // On an empty list value(-1) gives an empty string, so the check fails without reading out of
    // range.
    EXPECT_EQ(selections.value(selections.size() - 1), "1");
    EXPECT_FALSE(selections.contains("11"));
    EXPECT_EQ(markers.value(markers.size() - 1), "11");
    EXPECT_FALSE(markers.contains("1"));
    EXPECT_TRUE(Column(*viewer, "ElemsSet", {0, "", 0}, "Caption").isEmpty());
    const int id = srv.Scalar("SELECT Id FROM ElemsSets WHERE Caption = '1'").toInt();
    // Another user, or the other kind, reaches nothing of it.
    EXPECT_TRUE(Column(*viewer, "ElemsSet", {id, "", 2}, "Elems").isEmpty());
    EXPECT_TRUE(Column(*admin, "ElemsSet", {id, "", 12}, "Elems").isEmpty());
    // Unlike Labels 13, deleting a set out of reach raises no fault, so only the row count below
    // shows that nothing was removed.
    EXPECT_FALSE(viewer->Call("ElemsSet", {id, "", 3}).fault);
    EXPECT_FALSE(admin->Call("ElemsSet", {id, "", 13}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM ElemsSets WHERE Id = ?", {id}).toInt(), 1);
    EXPECT_EQ(Column(*admin, "ElemsSet", {id, "", 2}, "Elems"), QStringList{R"({"Elems":[{"Id":5,"Tip":3}]})"});
    EXPECT_FALSE(admin->Call("ElemsSet", {id, "", 3}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM ElemsSets WHERE Id = ?", {id}).toInt(), 0);
}

TEST_F(Selection, NamesAreFoundByNameIdHouseAndArea)
{
    srv.Run([](ServerEngine &e) {
        // Contour 13 lies in 12 and 12 in 1, which gives the area cases two levels of nesting.
        e.Db().Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (12, 1, 1, 'Вложенный'), (13, 1, 12, 'Вложенный 2')");
        e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod, IdAddr) VALUES "
                    "(1, 9001, 3, 12, 1, 1, 'ТК-ab1', 0), (1, 9002, 3, 13, 1, 1, 'ab', 0), (1, 9003, 3, 1, 1, 1, 'xab', 0), "
                    "(1, 9004, 3, 1, 1, 2, 'ab другой сети', 0), (1, 9005, 3, 1, 1, 1, 'дом', 4242)");
    });
    // Area 0 searches everywhere, a positive area just that contour, a negative one the contour
    // with all nested in it: -12 finds 9001 in contour 12 and 9002 in 13, but not 9003 in contour
    // 1. Type 0 matches the name, 1 the id, 2 the address.
    struct R { int area, type; const char *text; const char *found; };
    // Without percent signs the name must match whole. An id text that is not a plain number finds
    // nothing, and an empty address must not count as 0, which four of the inserted rows hold. Row
    // 9004 of network 2 appears in no result.
    const R rows[] = {
        {0, 0, "%ab%", "ab,xab,ТК-ab1"},
        {0, 0, "ab", "ab"},
        {1, 0, "%ab%", "xab"},
        {12, 0, "%ab%", "ТК-ab1"},
        {-12, 0, "%ab%", "ab,ТК-ab1"},
        {-1, 0, "%ab%", "ab,xab,ТК-ab1"},
        {0, 1, "9003", "xab"},
        {0, 1, "9003 OR 1=1", ""},
        {0, 2, "4242", "дом"},
        {0, 2, "", ""},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(std::string(r.text) + " in " + std::to_string(r.area));
        const QStringList found = Column(*admin, "GetNames", {1, r.area, 3, r.type, QString::fromUtf8(r.text), ""}, "Caption", &TDM::cdsPotrInfo);
        QStringList ours;
        // Names of the demo network's own elements are left out, so the expected lists need only
        // the rows inserted above.
        for (const QString &f : found)
            if (f.contains("ab") || f == "дом")
                ours << f;
        ours.sort();
        // Skipping empty parts turns "" into an empty list instead of a list with one empty name.
        // Both sides are sorted, as the order of the reply is not tested.
        QStringList expected = QString::fromUtf8(r.found).split(',', Qt::SkipEmptyParts);
        expected.sort();
        EXPECT_EQ(ours, expected);
    }
}

TEST_F(Selection, OneLineSchemesAreListedNamedAndDeleted)
{
    // The new id comes back in the first argument, sent as 0. After a fault args is empty, the id
    // reads as 0 and the next assertion ends the test.
    const QVariant id = admin->Call("ElemsSchems", {0, 1, 1, 0, 0, 1}).args.value(0);
    ASSERT_GT(id.toInt(), 0);
    // The new row is named; a leading blank is kept.
    EXPECT_EQ(WriteRow(*admin, "ElemsSchems", {id, 1, 1, 0, 0, 2}, {{"Caption", " Схема 1"}}, &TDM::cdsDop), 0);
    EXPECT_EQ(Column(*admin, "ElemsSchems", {0, 1, 1, 0, 0, 0}, "Caption", &TDM::cdsDop), QStringList{" Схема 1"});
    EXPECT_TRUE(Column(*admin, "ElemsSchems", {0, 1, 2, 0, 0, 0}, "Caption", &TDM::cdsDop).isEmpty());
    // Read without a network the row is not written.
    EXPECT_NE(WriteRow(*admin, "ElemsSchems", {id, 1, 0, 0, 0, 2}, {{"Caption", "x"}}, &TDM::cdsDop), 0);
    // A network of another object takes no new scheme.
    EXPECT_TRUE(admin->Call("ElemsSchems", {0, 1, 77, 0, 0, 1}).fault);
    // Deleting, unlike writing, works with network 0; the list of network 1 is then empty again.
    EXPECT_FALSE(admin->Call("ElemsSchems", {id, 1, 0, 0, 0, 3}).fault);
    EXPECT_TRUE(Column(*admin, "ElemsSchems", {0, 1, 1, 0, 0, 0}, "Caption", &TDM::cdsDop).isEmpty());
}

TEST_F(Selection, ElementQueriesTakeTheObjectOfTheSessionAndASourceAsANumber)
{
    const int boiler = srv.Scalar("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'").toInt();
    ASSERT_GT(boiler, 0);
    // The #Id# and #IdObject# marks are sent as they stand, for the server to fill in.
    const QString query = "SELECT Schem.Id FROM Schem_1 Schem WHERE #Id# AND Schem.Id IN (SELECT SG.Id FROM Schem_#IdObject# SG)";
    const auto request = [&](const QJsonValue &Istok) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"Istok", Istok}, {"Network", 1}, {"Query", query}}).toJson(QJsonDocument::Compact));
    };
    const QStringList asText = Column(*admin, "Labels", {0, request(QString::number(boiler)), 6}, "Id", &TDM::cdsLoadSchem);
    // Needed for the comparison below, since two empty lists would also be equal.
    EXPECT_FALSE(asText.isEmpty());
    EXPECT_EQ(Column(*admin, "Labels", {0, request(boiler), 6}, "Id", &TDM::cdsLoadSchem), asText);
    // Neither a fraction nor a word passes for a source.
    for (const QJsonValue &bad : {QJsonValue(1.5), QJsonValue("1;DROP TABLE Schem")}) {
        // Column would report the expected fault as a failure, so the dataset is closed by hand
        // and the call made directly.
        admin->dm.cdsLoadSchem.Close();
        EXPECT_TRUE(admin->Call("Labels", {0, request(bad), 6}).fault);
    }
}

} // namespace
