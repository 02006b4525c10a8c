// The address register on the stand-in server: its reads, the address parameters of houses and
// streets, the refused deletions, the rights of a reader, and the import's upsert batches through
// the write gate of ClientQuery.
#include "ServerTestKit.h"
#include "ServerConfig.h"
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh server with the demo network, one administrator session and one viewer
// session. A call positions the dspDop provider of its session, and cdsDop then opens on whatever
// was positioned last, so the call has to come before Open. Rows and Addr flatten that result to
// text, which lets most checks compare strings. Writes take one of three ways: a mode of the
// Addresses call itself, an edit sent by ApplyUpdates, or a ClientQuery batch. Where nothing may
// change, DbChecksum is compared before and after.
struct Addresses : ::testing::Test
{
    // Must stay above the sessions: members are initialised in order of declaration and destroyed
    // in reverse, so the server exists before the logins and outlives both sessions.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    std::unique_ptr<TestSession> viewer = Viewer(srv);

    // The rows dspDop was positioned on, each as its fields joined by "|".
    QStringList Rows(TestSession &s, const QString &method, const QVariantList &args)
    {
        // A fault comes back as a single row starting with "!", so a refusal can be compared like
        // data and can't be mistaken for an empty list.
        const TestSession::Outcome o = s.Call(method, args);
        if (o.fault)
            return {QLatin1Char('!') + o.text};
        TClientDataSet &ds = s.dm.cdsDop;
        // Closed first so that Open fetches the rows of the call just made, whatever an earlier
        // step left open.
        ds.Close();
        ds.Open();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList f;
            for (int i = 0; i < ds.FieldCount(); ++i)
                f << ds.Fields(i).AsString();
            // An empty field still gets its separator: "1|1|||170001" is five fields, the third
            // and fourth of them empty.
            out << f.join(QLatin1Char('|'));
        }
        ds.Close();
        return out;
    }
    QStringList Addr(TestSession &s, int id, int mode) { return Rows(s, QStringLiteral("Addresses"), {id, mode}); }
};

TEST_F(Addresses, ReadsOfTheDemoTown)
{
    struct R { int id, mode; QStringList rows; };
    // Mode 4 starts from a house and mode 5 from a street: house 1 stands on street 3, and the
    // answer names its city 2 and region 1 as well. House 99 does not exist and gives all zeros,
    // not a fault.
    const R rows[] = {
        {0, 1, {"1|Велморская|обл"}},
        {1, 2, {"2|4|Велмор|г"}},
        {2, 2, {"3|7|Северная|ул", "4|7|Южная|ул"}},
        {3, 3, {"1|1|||170001", "2|3|||170001"}},
        {1, 4, {R"({"Area":0,"City":2,"Region":1,"Street":3,"Village":0})"}},
        {4, 5, {R"({"Area":0,"City":2,"Region":1,"Street":4,"Village":0})"}},
        {99, 4, {R"({"Area":0,"City":0,"Region":0,"Street":0,"Village":0})"}},
        {3, 6, {"2|||Южная|Южная"}},
        {0, 7, {"3|Северная|ул", "4|Южная|ул", "5|улица Заводская|ул"}},
        {3, 12, {"3|2|7|Северная|Северная|ул|"}},
        {2, 22, {"2|3|3|||170001|"}},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(testing::Message() << "Addresses(" << r.id << ", " << r.mode << ")");
        // Joining the rows with newlines checks their number and order along with their text.
        EXPECT_EQ(Addr(*admin, r.id, r.mode).join('\n').toStdString(), r.rows.join('\n').toStdString());
    }
}

TEST_F(Addresses, ANewElementAndHouseAreAppliedUnderTheirParent)
{
    // A district under the region: the new row lists nowhere until the apply gives it its level.
    ASSERT_FALSE(admin->Call("Addresses", {1, 11}).fault);
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Open();
    // Kept now because the dataset is closed before the expected row is built from this id.
    const int id = ds.FieldByName("Id").AsInteger();
    EXPECT_EQ(Addr(*viewer, 1, 2), QStringList{"2|4|Велмор|г"});
    ds.Edit();
    ds.FieldByName("ParentId").SetAsInteger(2);   // the server keeps the parent it was asked for
    ds.FieldByName("Level").SetAsInteger(3);
    ds.FieldByName("Caption").SetAsString("Д'Артаньяновский");
    ds.FieldByName("TypeCaption").SetAsString("р-н");
    ds.Post();
    QStringList errors;
    // The reporter is static and holds a reference to the local list, so it has to be cleared
    // before the test ends. The check in between is an EXPECT, which does not leave the test
    // early.
    TClientDataSet::ApplyErrorReporter = [&errors](const TClientDataSet &, int, const QStringList &e) { errors << e; };
    EXPECT_EQ(ds.ApplyUpdates(-1), 0) << errors.join('\n').toStdString();
    TClientDataSet::ApplyErrorReporter = nullptr;
    ds.Close();
    // The row is listed under region 1 although ParentId 2 was sent, and the apostrophe in its
    // caption arrives intact.
    EXPECT_EQ(Addr(*viewer, 1, 2), (QStringList{"2|4|Велмор|г", QString::number(id) + "|3|Д'Артаньяновский|р-н"}));
    // A house on a street.
    admin->Call("Addresses", {4, 21});
    ds.Open();
    ds.Edit();
    ds.FieldByName("Number").SetAsString("7");
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    // The client never set ParentId; the 4 comes from the call that opened the new house.
    EXPECT_EQ(srv.Scalar("SELECT ParentId FROM Houses WHERE Number = '7'").toInt(), 4);
}

TEST_F(Addresses, DeletionsOfWhatSomethingDependsOnAreRefused)
{
    // Street 10 has no houses and no building stands at house 10, so the last two cases below can
    // succeed.
    srv.Exec("INSERT INTO AddrObjs (Id, ParentId, Level, Caption) VALUES (10, 2, 7, 'Пустая')");
    srv.Exec("INSERT INTO Houses (Id, ParentId, Number) VALUES (10, 4, '9')");
    // The answer is one field: "1" for a refused deletion, "0" for one carried out. The count then
    // confirms that the table agrees with the answer.
    struct R { int id, mode; QString refused; int left; const char *count; };
    const R rows[] = {
        {1, 13, "1", 1, "SELECT COUNT(*) FROM AddrObjs WHERE Id = 1"},      // has a child
        {3, 13, "1", 1, "SELECT COUNT(*) FROM AddrObjs WHERE Id = 3"},      // has houses
        {1, 23, "1", 1, "SELECT COUNT(*) FROM Houses WHERE Id = 1"},        // a building stands at it
        {10, 23, "0", 0, "SELECT COUNT(*) FROM Houses WHERE Id = 10"},
        {10, 13, "0", 0, "SELECT COUNT(*) FROM AddrObjs WHERE Id = 10"},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.count);
        EXPECT_EQ(Addr(*admin, r.id, r.mode), QStringList{r.refused});
        EXPECT_EQ(srv.Scalar(r.count).toInt(), r.left);
    }
}

TEST_F(Addresses, AReaderChangesNothing)
{
    EXPECT_EQ(Addr(*viewer, 0, 7).size(), 3) << "a reader reads";
    const QByteArray before = DbChecksum(srv);
    for (const int mode : {11, 12, 13, 21, 22, 23}) {
        SCOPED_TRACE(mode);
        // value(0) gives an empty string for an empty list, so an answer without rows fails the
        // check instead of being indexed out of range.
        EXPECT_TRUE(Addr(*viewer, 1, mode).value(0).startsWith("!Отказано в доступе"));
    }
    // The text has the shape the gate accepts from an administrator, so the error must speak of
    // access and not of a rejected query.
    const TestSession::Outcome o = viewer->Call("ClientQuery", {QStringLiteral(
        "IF (SELECT COUNT(*) FROM Houses WHERE FIAS_Id='h')=0\r\nBEGIN\r\nINSERT Houses (ParentId,FIAS_Id,Number,Block,Structure,PostalCode) "
        "VALUES((SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id='a'),'h','1','','','')\r\nEND ELSE\r\nBEGIN\r\nUPDATE Houses SET "
        "ParentId=(SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id='a'),Number='1',Block='',Structure='',PostalCode=''\r\nWHERE FIAS_Id='h'\r\nEND")});
    EXPECT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith("Отказано в доступе")) << o.text.toStdString();
    EXPECT_EQ(DbChecksum(srv), before);
}

QString ObjUpsert(const QString &id, const QString &parent, const QString &level, const QString &name)
{
    // The four-string arg substitutes in one pass, so a percent sign inside a value is not
    // expanded again. Values go in unescaped: callers double their own quotes, and the refused
    // cases use this to bend the statement.
    return QStringLiteral("IF (SELECT COUNT(*) FROM AddrObjs WHERE FIAS_Id='%1')=0\r\nBEGIN\r\n"
                          "INSERT AddrObjs (ParentId,Level,Caption,ShortCap,TypeCaption,FIAS_ID) VALUES((SELECT TOP 1 Id FROM AddrObjs "
                          "WHERE FIAS_Id='%2'),%3,'%4','%4','ул','%1')\r\nEND ELSE\r\nBEGIN\r\n"
                          "UPDATE AddrObjs SET ParentId=(SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id='%2'),Level=%3,Caption='%4',"
                          "ShortCap='%4',TypeCaption='ул'\r\nWHERE FIAS_Id='%1'\r\nEND")
        .arg(id, parent, level, name);
}

TEST_F(Addresses, TheWriteGateTakesOnlyTheImportsUpserts)
{
    // Two records: a street under an unknown parent gets no parent (0); the second run updates.
    const QString batch = ObjUpsert("g-1", "", "1", "Край") + "\r\n" + ObjUpsert("g-2", "g-1", "7", "Д''Артаньяна");
    TestSession::Outcome o = admin->Call("ClientQuery", {batch});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(o.result.toInt(), 2);
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM AddrObjs WHERE FIAS_ID = 'g-2'").toString(), "Д'Артаньяна");
    EXPECT_EQ(srv.Scalar("SELECT ParentId FROM AddrObjs WHERE FIAS_ID = 'g-1'").toInt(), 0);
    EXPECT_EQ(srv.Scalar("SELECT p.FIAS_ID FROM AddrObjs c JOIN AddrObjs p ON p.Id = c.ParentId WHERE c.FIAS_ID = 'g-2'").toString(), "g-1");
    const int rows = srv.Scalar("SELECT COUNT(*) FROM AddrObjs").toInt();
    o = admin->Call("ClientQuery", {batch});
    ASSERT_FALSE(o.fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM AddrObjs").toInt(), rows) << "a second run inserts nothing";

    // Everything else is refused whole: the first record of a refused batch stays out.
    const QByteArray before = DbChecksum(srv);
    struct R { QString text; const char *error; };
    // Each text breaks the accepted form in its own way: a trailing statement, a quote that ends
    // the literal, a level that is no integer, another table, or an UPDATE aimed at g-4 while the
    // INSERT adds g-3. An empty identifier has its own message.
    const R refused[] = {
        {ObjUpsert("g-3", "", "1", "X") + "\r\nDELETE FROM AddrObjs", "Запрос на изменение данных не принят"},
        {ObjUpsert("g-3", "", "1', Caption = 'x", "X"), "Запрос на изменение данных не принят"},
        {ObjUpsert("g-3", "", "1.5", "X"), "Запрос на изменение данных не принят"},
        {ObjUpsert("g-3", "", "1", "X").replace("AddrObjs", "Users"), "Запрос на изменение данных не принят"},
        {ObjUpsert("g-3", "", "1", "X").replace("WHERE FIAS_Id='g-3'\r\nEND", "WHERE FIAS_Id='g-4'\r\nEND"), "Запрос на изменение данных не принят"},
        {ObjUpsert("g-3", "", "1", "X") + "\r\n" + ObjUpsert("", "", "1", "X"), "Пустой идентификатор ФИАС"},
        {"IF 1=1 BEGIN DELETE FROM AddrObjs END", "Запрос на изменение данных не принят"},
    };
    for (const R &r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        o = admin->Call("ClientQuery", {r.text});
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(QString::fromUtf8(r.error))) << o.text.toStdString();
    }
    // The first and sixth texts open with a valid g-3 record, so running records one by one would
    // leave that row behind and alter the checksum.
    EXPECT_EQ(DbChecksum(srv), before);
}

} // namespace
