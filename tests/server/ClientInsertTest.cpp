// Writes of the element imports through client queries: parameter rows added with bound values,
// element rows of "Schem_<N>" changed, contours closed to the role refused, and refusals that
// change nothing.
#include "ServerTestKit.h"
#include <gtest/gtest.h>

namespace {

// Sends import statements as text through ClientQuery and checks how many rows they change, what
// is stored, or the text of the refusal. SetUp fills two objects that share an element Id, sets
// one contour to view only for the administrators' role, and then opens the administrator's
// session. The tests go through Send on that session and read the stored values directly from the
// server. Each test has a server of its own, but the cases inside a test share its database and
// run in order.
struct ClientInserts : ::testing::Test
{
    void SetUp() override
    {
        // The rows are written inside the engine with plain SQL, so the rules under test do not
        // apply to the preparation itself.
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Вторая сеть', 1)");
            // Role 1 may open object 2 as well. An insert naming object 2 is therefore refused
            // because 2 is not the current object, not because it is closed to the role.
            db.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            // Elements 11, 12 of object 1 in contour 1; 13 in contour 3, which administrators only view.
            const char *ins = "INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod) VALUES (?, ?, 1, ?, 1, ?)";
            // Id 11 exists in both objects with the same Tip and Cod. A write that forgot its
            // object would show in the row of object 2, as the check expecting 1:9,2:- does for
            // Etazh.
            for (const QVariantList &r : {QVariantList{1, 11, 1, "Дом 1"}, QVariantList{1, 12, 1, "Дом 2"}, QVariantList{1, 13, 3, "Дом 3"},
                                          QVariantList{2, 11, 1, "Дом 1"}})
                db.Exec(ins, r);
            db.Exec("INSERT INTO BuildingInfo (IdObject, Id) VALUES (1, 11), (1, 12), (1, 13), (2, 11)");
            // The two parameters cover both value columns: in the cases texts for 5 go into
            // sValue, and the number for 6 goes into nValue.
            db.Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType) VALUES (5, 1, 'Материал', 0), (6, 1, 'Износ', 1)");
            // Turns on the contour check of fn_Edit for role 1; together with the ViewOnly row
            // below it closes element 13 to edits and leaves 11 and 12 open.
            db.Exec("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'");
            db.Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (3, 1, 1)");
            // Makes object 1 the last used one before the session is opened; the statements below
            // are written for it as the current object.
            db.Exec("UPDATE Users SET LastObject = 1");
        });
        admin = Admin(srv);
    }
    QString Digest()
    {
        return srv.Scalar("SELECT (SELECT group_concat(IdObject||':'||Id||':'||IdParam||':'||ifnull(sValue,'-')||':'||ifnull(nValue,'-'), ';') "
                          "FROM DopParamsValues) || '|' || (SELECT group_concat(IdObject||':'||Id||':'||Cod||':'||ifnull(DateB,'-'), ';') FROM Schem) "
                          "|| '|' || (SELECT group_concat(IdObject||':'||Id||':'||ifnull(Etazh,'-'), ';') FROM BuildingInfo)")
            .toString();
    }
    TestSession::Outcome Send(const char *sql) { return admin->Call(QStringLiteral("ClientQuery"), {QString::fromUtf8(sql)}); }
    // Declared before the session, so it is destroyed after it: members go in reverse order, and a
    // session must not outlive its server.
    TestServer srv;
    std::unique_ptr<TestSession> admin;
};

} // namespace

TEST_F(ClientInserts, ImportStatementsStoreBoundValues)
{
    // The order matters, since the cases share one database. The second check expects
    // 11:-:12.5,12::- and would see a further row if the third case, which stores a NULL for
    // element 12, ran before it. In the first text the doubled quote stands for one quote, so the
    // words after it belong to the stored value.
    const struct
    {
        const char *sql;
        // Rows changed by the whole text, not by its last statement: two inserts sent together
        // give 2. An update that finds no element gives 0 and no fault.
        int changed;
        const char *check;
        const char *value;
    } cases[] = {
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(11,1,5,'Сталь''); DROP TABLE Schem; --')\r\n", 1,
         "SELECT sValue FROM DopParamsValues WHERE Id = 11 AND IdParam = 5", "Сталь'); DROP TABLE Schem; --"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,nValue) VALUES(11,1,6,12.5)\r\nINSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,5,'')\r\n",
         2, "SELECT group_concat(Id||':'||ifnull(sValue,'-')||':'||ifnull(nValue,'-')) FROM DopParamsValues WHERE Id = 12 OR IdParam = 6", "11:-:12.5,12::-"},
        {"INSERT INTO DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,6,NULL)", 1,
         "SELECT count(*) FROM DopParamsValues WHERE Id = 12 AND IdParam = 6 AND sValue IS NULL", "1"},
        {"UPDATE Schem_1 SET Cod='Дом ''А''',DateB='2020-01-01' WHERE Id=12", 1, "SELECT Cod||'/'||DateB FROM Schem WHERE IdObject = 1 AND Id = 12",
         "Дом 'А'/2020-01-01"},
        {"UPDATE BuildingInfo SET Etazh=9 WHERE Id=11 AND IdObject=1", 1, "SELECT group_concat(IdObject||':'||ifnull(Etazh,'-')) FROM BuildingInfo WHERE Id = 11",
         "1:9,2:-"},
        {"UPDATE BuildingInfo SET Etazh=null WHERE Id=11 AND IdObject=1", 1, "SELECT ifnull(Etazh,'null') FROM BuildingInfo WHERE IdObject = 1 AND Id = 11", "null"},
        {"UPDATE Schem_1 SET Cod='x' WHERE Id=99", 0, "SELECT count(*) FROM Schem WHERE Cod = 'x'", "0"},
    };
    for (const auto &c : cases) {
        const TestSession::Outcome o = Send(c.sql);
        ASSERT_FALSE(o.fault) << c.sql << ": " << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), c.changed) << c.sql;
        EXPECT_EQ(srv.Scalar(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.value)) << c.sql;
    }
}

TEST_F(ClientInserts, RefusedWritesChangeNothing)
{
    // One bad part refuses the whole text. IN (12,13) fails over element 13 although 12 is open,
    // and a valid insert for 12 falls with the one for the missing 77. Others break the fixed
    // shape of an import: a wrong column order, an expression or sub-select as a value, a negative
    // Id, a table or field outside the permitted ones.
    const struct
    {
        const char *sql;
        const char *refusal;
    } cases[] = {
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(13,1,5,'x')", "контур 3 закрыт на редактирование"},
        {"UPDATE Schem_1 SET Cod='x' WHERE Id=13", "контур 3 закрыт на редактирование"},
        {"UPDATE BuildingInfo SET Etazh=2 WHERE Id IN (12,13)", "контур 3 закрыт на редактирование"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,5,'a')\r\nINSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(77,1,5,'b')",
         "Элемент 77 не найден в объекте 1"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,99,'a')", "Параметр 99 не найден"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(11,2,5,'a')", "только в таблицу параметров текущего объекта"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,5,(SELECT Login FROM Users))", "только числом, текстом или NULL"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(12,1,5,'a'||'b')", "Ожидается \")\""},
        {"INSERT DopParamsValues(IdObject,Id,IdParam,sValue) VALUES(1,12,5,'a')", "Ожидается поле ID"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,IdParam) VALUES(12,1,5,6)", "Поле \"IdParam\" таблицы \"DopParamsValues\" недоступно"},
        {"INSERT Users(Id,IdObject,IdParam,Login) VALUES(12,1,5,'a')", "Таблица \"Users\" недоступна для изменения"},
        {"INSERT Schem_1(Id,IdObject,IdParam,Cod) VALUES(12,1,5,'a')", "только в таблицу параметров"},
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(-12,1,5,'a')", "Ожидается целое число"},
        {"UPDATE Schem_1 SET Tip=3 WHERE Id=12", "Поле \"Tip\" таблицы \"Schem_1\" недоступно"},
        {"UPDATE Schem_5 SET Cod='x' WHERE Id=12", "объект 5 недоступен"},
        {"UPDATE Schem_1 SET Cod='y' WHERE Id=12; DELETE FROM Schem", "Ожидается UPDATE"},
        // the second statement fails: the first one is undone with it
        {"INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(11,1,5,'a')\r\nINSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(11,1,5,'b')",
         "уже записано"},
    };
    const QString before = Digest();
    for (const auto &c : cases) {
        const TestSession::Outcome o = Send(c.sql);
        ASSERT_TRUE(o.fault) << c.sql;
        // A search inside the message, so the expected text may be just the part that tells the
        // reason.
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(c.refusal))) << c.sql << ": " << o.text.toStdString();
        EXPECT_EQ(Digest(), before) << c.sql;
    }
    // The same kind of insert that the administrator's session can make in the first test; here
    // the refusal has to come from the viewer's missing right, which the access prefix shows.
    auto viewer = Viewer(srv);
    const TestSession::Outcome o = viewer->Call(QStringLiteral("ClientQuery"), {QStringLiteral("INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(11,1,5,'a')")});
    ASSERT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    EXPECT_EQ(Digest(), before);
}
