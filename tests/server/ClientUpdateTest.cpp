// Parameter updates through client queries: the writable tables and columns, values bound
// (sub-selects of dictionaries included), the rows of the session's object only, the edit right,
// and refusals that change nothing.
#include "ServerTestKit.h"
#include <gtest/gtest.h>

namespace {

// Two objects hold rows with the same ids, and an administrator session on object 1 sends UPDATE
// texts through ClientQuery. Accepted texts are judged by the returned row count and a query on
// the stored rows, refused ones by the message and an unchanged Digest. Both checks read through
// srv, not through the session, so a row of object 2 changed by mistake would show.
struct ClientUpdates : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Вторая сеть', 1)");
            db.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            // Ids 11 and 1 and their codes repeat in object 2, so an update that lost the object
            // filter would change two rows where the cases expect one.
            const char *ins = "INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod) VALUES (?, ?, ?, 1, 1, ?)";
            for (const QVariantList &r : {QVariantList{1, 11, 1, "Дом 1"}, QVariantList{1, 12, 1, "Дом 2"}, QVariantList{2, 11, 1, "Дом 1"},
                                          QVariantList{1, 1, 3, "ТК-1"}, QVariantList{2, 1, 3, "ТК-1"}})
                db.Exec(ins, r);
            db.Exec("INSERT INTO VvodInfo (IdObject, Id, AbonNumber) VALUES (1, 11, '1001'), (1, 12, '1002'), (2, 11, '1001')");
            // The part after the four characters of Zav_ repeats the row's id: SubString(Cod,5,60)
            // of Zav_12 gives 12, which is how the cases match this table with VvodInfo.
            db.Exec("INSERT INTO ZavisimSource (IdObject, Id, Cod) VALUES (1, 11, 'Zav_11'), (1, 12, 'Zav_12'), (2, 11, 'Zav_11')");
            db.Exec("INSERT INTO TkInfo (IdObject, Id) VALUES (1, 1), (2, 1)");
            db.Exec("INSERT INTO spr_ElevTypes (Id, Caption) VALUES (4, 'ЭВ-1'), (5, 'ЭВ-2')");
            // Stored in Prin but looked up by the TkInfo case through spr_Organizations, which has
            // to yield this id 9.
            db.Exec("INSERT INTO Prin (Id, ShortCap, Cap) VALUES (9, 'ООО Тепло', 'ООО Тепло')");
            // No WHERE, so it covers the administrator and also the reader that the refusal test
            // logs in later; it has to come before either session is opened.
            db.Exec("UPDATE Users SET LastObject = 1");
        });
        admin = Admin(srv);
    }
    // Everything the updates may touch, as one text.
    QString Digest()
    {
        // Each ifnull keeps a row with an unset column in the text, because joining NULL with ||
        // gives NULL and group_concat skips it. An empty table would turn the whole digest into
        // NULL, so each of the four tables needs at least one seeded row for the comparison to
        // mean anything.
        return srv.Scalar("SELECT (SELECT group_concat(IdObject||':'||Id||':'||ifnull(Etazh,'-')||':'||ifnull(Visota,'-'), ';') FROM VvodInfo) || '|' || "
                          "(SELECT group_concat(IdObject||':'||Id||':'||ifnull(Nagr,'-')||':'||ifnull(Temper,'-')||':'||ifnull(ElevType,'-'), ';') FROM ZavisimSource) || '|' || "
                          "(SELECT group_concat(IdObject||':'||Id||':'||Tip||':'||ifnull(Geo,'-'), ';') FROM Schem) || '|' || "
                          "(SELECT group_concat(IdObject||':'||Id||':'||ifnull(Prin,'-')||':'||ifnull(Dlina,'-'), ';') FROM TkInfo)")
            .toString();
    }
    // Declared before admin, so the session is destroyed first, while its server still exists.
    TestServer srv;
    std::unique_ptr<TestSession> admin;
};

} // namespace

// Cases without IdObject in their WHERE show that the server adds the limit itself: Id=11 fits a
// row in both objects, yet one row changes. Naming IdObject=2 explicitly reaches nothing and
// returns 0.
TEST_F(ClientUpdates, UpdatesChangeTheSelectedRowsOfTheSessionsObject)
{
    // The order matters, as the cases share one database. ElevType of row 12 first becomes 5
    // through the dictionary; the next case finds no caption and must overwrite that 5 with NULL,
    // still counting one changed row. Run alone, it would see NULL either way.
    const struct
    {
        const char *sql;
        // Rows the call has to report; -1 marks a text that must be refused, and check and value
        // are then null and must not be read.
        int changed;
        const char *check;   // a query on the stored rows
        const char *value;
    } cases[] = {
        {"UPDATE VvodInfo SET Etazh=5 WHERE IdObject=1 AND [ID] IN (SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=1 AND AbonNumber='1001')", 1,
         "SELECT group_concat(IdObject||':'||ifnull(Etazh,'-')) FROM VvodInfo WHERE Id = 11", "1:5,2:-"},
        {"UPDATE VvodInfo SET Etazh=7 WHERE IdObject=1 AND [ID] IN ('12')", 1, "SELECT Etazh FROM VvodInfo WHERE IdObject = 1 AND Id = 12", "7"},
        {"UPDATE VvodInfo SET Etazh=9 WHERE IdObject=2 AND [ID] IN ('11')", 0, "SELECT ifnull(Etazh,'-') FROM VvodInfo WHERE IdObject = 2", "-"},
        {"UPDATE VvodInfo SET Etazh=3 WHERE IdObject=1 AND [ID] IN (SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=1 AND AbonNumber='9999')", 0,
         "SELECT group_concat(Etazh) FROM VvodInfo WHERE Etazh = 3", ""},
        {"UPDATE ZavisimSource SET Nagr=0.25,ElevType=(SELECT TOP 1 El.[ID] FROM spr_ElevTypes El WHERE El.Caption='ЭВ-2') "
         "WHERE IdObject=1 AND SubString(ZavisimSource.COD,5,60) IN (SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=1 AND AbonNumber='1002')",
         1, "SELECT Nagr||'/'||ElevType FROM ZavisimSource WHERE IdObject = 1 AND Id = 12", "0.25/5"},
        {"UPDATE ZavisimSource SET ElevType=(SELECT TOP 1 El.[ID] FROM spr_ElevTypes El WHERE El.Caption='нет такого') WHERE IdObject=1 AND "
         "SubString(ZavisimSource.COD,5,60) IN ('12')",
         1, "SELECT ifnull(ElevType,'NULL') FROM ZavisimSource WHERE IdObject = 1 AND Id = 12", "NULL"},
        {"UPDATE ZavisimSource SET Nagr=1.5 ,Temper=NULL  WHERE SUBSTRING(Cod,5,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber='1001')", 1,
         "SELECT group_concat(IdObject||':'||ifnull(Nagr,'-')) FROM ZavisimSource WHERE Id = 11", "1:1.5,2:-"},
        {"UPDATE ZavisimSource SET Temper=-3 WHERE Id=11", 1, "SELECT Temper FROM ZavisimSource WHERE IdObject = 1 AND Id = 11", "-3"},
        {"UPDATE Schem SET Geo=152.4 WHERE IdObject=1 AND TIP=1 AND [ID] IN ('11')", 1, "SELECT group_concat(ifnull(Geo,'-')) FROM Schem WHERE Id = 11",
         "152.4,-"},
        {"UPDATE TkInfo SET Prin=(SELECT TOP 1 Org.[ID] FROM spr_Organizations Org WHERE Cap='ООО Тепло'),Dlina=2 WHERE IdObject=1 AND [Id] IN "
         "(SELECT S.[Id] FROM Schem S WHERE IdObject=1 AND Tip = 3 AND COD='ТК-1')",
         1, "SELECT group_concat(IdObject||':'||ifnull(Prin,'-')||':'||ifnull(Dlina,'-')) FROM TkInfo", "1:9:2.0,2:-:-"},
        {"UPDATE VvodInfo SET Visota=1; UPDATE VvodInfo SET Visota=2 WHERE IdObject=1 AND [ID] IN ('11')", -1, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const TestSession::Outcome o = admin->Call(QStringLiteral("ClientQuery"), {QString::fromUtf8(c.sql)});
        // The refused text opens with an UPDATE that has no WHERE, so the valid statement after it
        // does not save it.
        if (c.changed < 0) {
            EXPECT_TRUE(o.fault) << c.sql;
            continue;
        }
        ASSERT_FALSE(o.fault) << c.sql << ": " << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), c.changed) << c.sql;
        // A query that finds nothing gives NULL, which reads as an empty string and so equals the
        // "" expected when no row has Etazh 3.
        EXPECT_EQ(srv.Scalar(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.value)) << c.sql;
    }
}

// The digest is taken once and compared after each case, so a partly applied text fails at the
// case that caused it. In the text with two updates the first is acceptable alone and the refusal
// comes from Cod in the second; row 12 must still keep its old Etazh.
TEST_F(ClientUpdates, RefusedUpdatesChangeNothing)
{
    // Some cases sit close to accepted ones. In "Id=11) OR (1=1" the brackets are equal in number
    // but in the wrong order, so counting them would not be enough. In '5'||'6' the value ends
    // after '5', which is why the message asks for WHERE.
    const struct
    {
        const char *sql;
        // A part of the message is enough, since the check uses contains; it still ties each case
        // to its own reason for refusal.
        const char *refusal;
    } cases[] = {
        {"UPDATE Schem SET Tip=5 WHERE IdObject=1", "Поле \"Tip\" таблицы \"Schem\" недоступно для изменения"},
        {"UPDATE Users SET Login='x' WHERE Id=1", "Таблица \"Users\" недоступна для изменения"},
        {"UPDATE spr_ElevTypes SET Caption='x' WHERE Id=4", "Таблица \"spr_ElevTypes\" недоступна для изменения"},
        {"UPDATE VvodInfo SET IdObject=2 WHERE Id=11", "Поле \"IdObject\" таблицы \"VvodInfo\" недоступно для изменения"},
        {"UPDATE VvodInfo SET Etazh=5 WHERE Id=11; DROP TABLE Schem", "Ожидается UPDATE"},
        {"UPDATE VvodInfo SET Etazh=5 WHERE Id=12; UPDATE Schem SET Cod='x' WHERE Id=11", "Поле \"Cod\""},
        {"UPDATE VvodInfo SET Etazh=(DELETE FROM Schem) WHERE Id=11", "Значение поля может быть только"},
        {"UPDATE VvodInfo SET Etazh='5'||'6' WHERE Id=11", "Ожидается WHERE"},
        {"UPDATE VvodInfo SET Etazh=5", "Ожидается WHERE"},
        {"UPDATE VvodInfo SET Etazh=5 WHERE Id=11) OR (1=1", "Непарные скобки"},
        {"UPDATE VvodInfo SET Etazh=5 WHERE Id IN (SELECT Id FROM Users)", "Таблица \"Users\" недоступна"},
        {"UPDATE VvodInfo SET Etazh=(SELECT Login FROM Users) WHERE Id=11", "Таблица \"Users\" недоступна"},
        {"UPDATE VvodInfo SET Etazh=5 WHERE", "Пустое условие"},
    };
    const QString before = Digest();
    for (const auto &c : cases) {
        const TestSession::Outcome o = admin->Call(QStringLiteral("ClientQuery"), {QString::fromUtf8(c.sql)});
        ASSERT_TRUE(o.fault) << c.sql;
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(c.refusal))) << c.sql << ": " << o.text.toStdString();
        EXPECT_EQ(Digest(), before) << c.sql;
    }
    // A reader may not write.
    auto viewer = Viewer(srv);
    // The same change is open to the administrator, so the refusal can only come from the missing
    // right; the prefix tells it apart from the syntax and table messages above.
    const TestSession::Outcome o = viewer->Call(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE VvodInfo SET Etazh=5 WHERE Id=11")});
    ASSERT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    EXPECT_EQ(Digest(), before);
}
