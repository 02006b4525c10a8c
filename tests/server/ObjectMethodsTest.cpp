// Objects, variants, contours and bookmarks on the stand-in server: each mode's work, its
// refusals, and what a refusal leaves behind.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ObjectMethods : ::testing::Test
{
    explicit ObjectMethods(std::function<void(ServerConfig &)> tune = {}) : srv(std::move(tune)) {}
    void SetUp() override
    {
        // Object 2 only the administrators may open; elements in contours 1, 2 and 3 of object 1.
        Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
        Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
        Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (4, 2, 0, 'Закрытый контур')");
        Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (50, 2, 0, 0, 'Чужой слой'), "
             "(5, 1, 2, 0, 'Вложенный слой')");
        Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod) VALUES "
             "(1, 10, 2, 1, 1, 1, 'a'), (1, 11, 1, 1, 1, 1, 'b'), (1, 20, 2, 2, 2, 1, 'c'), (1, 21, 1, 2, 5, 2, 'd'), "
             "(1, 22, 3, 2, 2, 3, 'e'), (1, 30, 1, 3, 3, 1, 'f'), (2, 10, 2, 4, 50, 1, 'z')");
        admin = Admin(srv);
        viewer = Viewer(srv);
    }
    void Exec(const QString &sql, const QVariantList &params = {}) { srv.Exec(sql, params); }
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }
    TestSession::Outcome Call(TestSession &s, const char *method, const QVariantList &args)
    {
        return s.Call(QString::fromLatin1(method), args);
    }
    // The call succeeds; its result.
    QVariant Ok(TestSession &s, const char *method, const QVariantList &args)
    {
        const TestSession::Outcome o = Call(s, method, args);
        EXPECT_FALSE(o.fault) << method << ": " << o.text.toStdString();
        return o.result;
    }
    // The call is refused with a fault and the database stays as it was; the fault's text.
    QString Refused(TestSession &s, const char *method, const QVariantList &args)
    {
        const QByteArray before = DbChecksum(srv);
        const TestSession::Outcome o = Call(s, method, args);
        EXPECT_TRUE(o.fault) << method << " went through";
        EXPECT_EQ(DbChecksum(srv), before) << method << ": a refused call changed the database";
        return o.text;
    }
    // Rows a provider was positioned on, one text per row of the named fields.
    QStringList Rows(TClientDataSet &ds, const QStringList &fields)
    {
        QStringList rows;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList r;
            for (const QString &f : fields)
                r << ds.FieldByName(f).AsString();
            rows << r.join(QLatin1Char('|'));
        }
        ds.Close();
        return rows;
    }

    TestServer srv;
    std::unique_ptr<TestSession> admin, viewer;
};

struct QuotaMethods : ObjectMethods
{
    QuotaMethods() : ObjectMethods([](ServerConfig &c) { c.objectQuota = 2; }) {}
};

struct NoBaseEdit : ObjectMethods
{
    NoBaseEdit() : ObjectMethods([](ServerConfig &c) { c.baseEditAllowed = false; }) {}
};

} // namespace

TEST_F(ObjectMethods, ContoursAreCreatedWithTheirAccessScope)
{
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ds.Close();
    Ok(*admin, "Konturs", {1, 0, 2, "Квартал 5", 1, 1, 0});
    ds.Open();
    const int id = ds.FieldByName("Id").AsInteger();
    ds.Edit();
    ds.FieldByName("IdLayer").SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(Scalar("SELECT IdFrom || '|' || Caption || '|' || IdLayer FROM Konturs WHERE Id = ?", {id}).toString(),
              QStringLiteral("2|Квартал 5|5"));
    EXPECT_EQ(Scalar("SELECT group_concat(IdRole) FROM KonturRoles WHERE IdKontur = ?", {id}).toString(), QStringLiteral("1"));

    // Another object's layer is refused.
    ds.Close();
    Ok(*admin, "Konturs", {1, id, 0, "", 1, 2, 0});
    ds.Open();
    ds.Edit();
    ds.FieldByName("IdLayer").SetAsInteger(50);
    ds.Post();
    TClientDataSet::ApplyErrorReporter = nullptr;
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    ds.Close();
    EXPECT_EQ(Scalar("SELECT IdLayer FROM Konturs WHERE Id = ?", {id}).toInt(), 5);

    // Scope 2: every role of the object.
    Ok(*admin, "Konturs", {1, 0, 0, "Для всех", 1, 1, 2});
    EXPECT_EQ(Scalar("SELECT group_concat(IdRole) FROM KonturRoles kr JOIN Konturs k ON k.Id = kr.IdKontur "
                     "WHERE k.Caption = 'Для всех' ORDER BY IdRole").toString(),
              QStringLiteral("1,2"));

    // Refusals: no name, a parent of another object, a wider scope without its right, a viewer.
    EXPECT_EQ(Refused(*admin, "Konturs", {1, 0, 0, "   ", 1, 1, 0}), QStringLiteral("Не задано наименование контура!"));
    Refused(*admin, "Konturs", {1, 0, 4, "Чужой", 1, 1, 0});
    Exec("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Kont_New_Acc'");
    EXPECT_TRUE(Refused(*admin, "Konturs", {1, 0, 0, "Шире", 1, 1, 1}).startsWith(AccessDeniedPrefix));
    EXPECT_TRUE(Refused(*viewer, "Konturs", {1, 0, 0, "Свой", 2, 1, 0}).startsWith(AccessDeniedPrefix));
}

TEST_F(ObjectMethods, ContourNamesContentsDeletionAndMoves)
{
    TestSession::Outcome o = Call(*admin, "Konturs", {1, 2, 0, "", 0, 42, 0});
    EXPECT_EQ(o.args.value(3).toString(), QStringLiteral("Котельная №1 / Микрорайон Северный"));
    o = Call(*admin, "Konturs", {1, 3, 0, "", 0, 4, 0});
    EXPECT_EQ(o.args.value(3).toString(), QStringLiteral("Микрорайон Южный"));

    // 1: elements, 2: nested contours; deletion answers the same and deletes nothing.
    Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (7, 1, 3, 'Пустой')");
    struct Case { int kontur; int contents; };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{7, 0}}) {
        EXPECT_EQ(Ok(*admin, "Konturs", {1, c.kontur, 0, "", 0, 15, 0}).toInt(), c.contents) << c.kontur;
    }
    Exec("DELETE FROM Schem WHERE IdKontur = 3");
    EXPECT_EQ(Ok(*admin, "Konturs", {1, 3, 0, "", 0, 15, 0}).toInt(), 2);
    const QByteArray before = DbChecksum(srv);
    EXPECT_EQ(Ok(*admin, "Konturs", {1, 3, 0, "", 0, 3, 0}).toInt(), 2);
    EXPECT_EQ(DbChecksum(srv), before);
    Exec("UPDATE Users SET LastKontur = 7 WHERE Id = 2");
    EXPECT_EQ(Ok(*admin, "Konturs", {1, 7, 0, "", 0, 3, 0}).toInt(), 0);
    EXPECT_FALSE(Scalar("SELECT 1 FROM Konturs WHERE Id = 7").isValid());
    EXPECT_TRUE(Scalar("SELECT LastKontur FROM Users WHERE Id = 2").isNull());

    // Moves: never under itself or below itself, never into another object.
    EXPECT_EQ(Refused(*admin, "Konturs", {1, 1, 2, "", 0, 6, 0}),
              QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"));
    Refused(*admin, "Konturs", {1, 1, 1, "", 0, 6, 0});
    Refused(*admin, "Konturs", {1, 3, 4, "", 0, 6, 0});
    Ok(*admin, "Konturs", {1, 3, 2, "", 0, 6, 0});
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Konturs WHERE Id = 3").toInt(), 2);
    Ok(*admin, "Konturs", {1, 3, 0, "", 0, 6, 0});
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Konturs WHERE Id = 3").toInt(), 0);
    // The database refuses a cycle written by any path.
    srv.Run([](ServerEngine &e) { EXPECT_THROW(e.Db().Exec("UPDATE Konturs SET IdFrom = 2 WHERE Id = 1"), SqlError); });

    // The list: every contour with its layer, parents' ids ascending.
    TClientDataSet &ds = admin->dm.cdsPotrSystem;
    ds.Close();
    Ok(*admin, "Konturs", {1, 0, 0, "", 1, 0, 1});
    EXPECT_EQ(Rows(ds, {"Id", "IdFrom", "IdLayer"}), (QStringList{"1|0|1", "3|0|3", "2|1|2"}));
    // The viewer cannot delete, move or read a closed object's contour.
    EXPECT_TRUE(Refused(*viewer, "Konturs", {1, 3, 0, "", 0, 3, 0}).startsWith(AccessDeniedPrefix));
    EXPECT_TRUE(Refused(*viewer, "Konturs", {1, 3, 1, "", 0, 6, 0}).startsWith(AccessDeniedPrefix));
    EXPECT_TRUE(Refused(*viewer, "Konturs", {2, 4, 0, "", 0, 42, 0}).startsWith(AccessDeniedPrefix));
}

TEST_F(ObjectMethods, ObjectsAreCreatedListedSavedAndMoved)
{
    const int id = Ok(*admin, "DB_Objects", {0, 0, 3, 0, "  Новая сеть ", "Примечание", true, 1}).toInt();
    ASSERT_GT(id, 2);
    EXPECT_EQ(Scalar("SELECT Caption || '|' || IdFrom || '|' || IdSC || '|' || IsNoDelete || '|' || CreatedBy FROM Objects WHERE Id = ?",
                     {id}).toString(),
              QStringLiteral("Новая сеть|0|3|1|1"));
    EXPECT_EQ(Ok(*admin, "DB_Objects", {0, 0, 3, 0, "Новая сеть", "", false, 1}).toInt(), -1) << "the name is taken";
    Refused(*admin, "DB_Objects", {0, 0, 999, 0, "Без системы", "", false, 1});
    EXPECT_TRUE(Refused(*viewer, "DB_Objects", {0, 0, 3, 0, "Чужая", "", false, 1}).startsWith(AccessDeniedPrefix));

    // The list: only objects open to the role, parents' ids ascending.
    TClientDataSet &ds = viewer->dm.cdsPotrSystem;
    ds.Close();
    Ok(*viewer, "DB_Objects", {0, 0, 0, 0, 0, "1", -1, 10});
    const QString sc = Scalar("SELECT Caption FROM SysCoords WHERE Id = 1").toString();
    EXPECT_EQ(Rows(ds, {"Id", "IdFrom", "Caption", "SCCap", "Atribut"}),
              QStringList{QStringLiteral("1|0|Тепловые сети г. Велмор|%1|0").arg(sc)});
    TClientDataSet &ads = admin->dm.cdsPotrSystem;
    ads.Close();
    Ok(*admin, "DB_Objects", {0, 0, 0, 0, 0, "1", -1, 10});
    EXPECT_EQ(Rows(ads, {"Id"}).size(), 3);

    // Saving: the name unless another object has it; a name kept by the no-delete mark.
    EXPECT_EQ(Ok(*admin, "DB_Objects", {2, 0, 1, -1, "Тепловые сети г. Велмор", "x", false, 4}).toInt(), -1);
    EXPECT_EQ(Ok(*admin, "DB_Objects", {2, 0, 1, -1, "Открытая сеть", "Новое примечание", false, 4}).toInt(), 0);
    EXPECT_EQ(Scalar("SELECT Caption || '|' || DopInfo FROM Objects WHERE Id = 2").toString(), QStringLiteral("Открытая сеть|Новое примечание"));
    Refused(*admin, "DB_Objects", {id, 0, 3, -1, "Другое имя", "", true, 4});
    EXPECT_EQ(Ok(*admin, "DB_Objects", {id, 0, 3, -1, "Новая сеть", "Другое примечание", true, 4}).toInt(), 0);

    // Moves: the no-delete mark refuses with -1; never below itself.
    EXPECT_EQ(Ok(*admin, "DB_Objects", {id, 1, 0, 0, 0, 0, -1, 14}).toInt(), -1);
    EXPECT_EQ(Ok(*admin, "DB_Objects", {2, 1, 0, 0, 0, 0, -1, 14}).toInt(), 0);
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Objects WHERE Id = 2").toInt(), 1);
    EXPECT_EQ(Refused(*admin, "DB_Objects", {1, 2, 0, 0, 0, 0, -1, 14}),
              QStringLiteral("Перемещение в дочерний объект запрещено ввиду нарушения структуры дерева объектов!"));
    Refused(*admin, "DB_Objects", {1, 1, 0, 0, 0, 0, -1, 14});
    EXPECT_EQ(Ok(*admin, "DB_Objects", {2, 0, 0, 0, 0, 0, -1, 14}).toInt(), 0);
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Objects WHERE Id = 2").toInt(), 0);

    // Address parameters through mode 5.
    TClientDataSet &dop = admin->dm.cdsDop;
    dop.Close();
    Ok(*admin, "DB_Objects", {id, 0, 0, 0, 0, 0, -1, 5});
    dop.Open();
    dop.Edit();
    dop.FieldByName("AddrParams").SetAsString(QStringLiteral("{\"Город\":\"Велмор\"}"));
    dop.Post();
    EXPECT_EQ(dop.ApplyUpdates(-1), 0);
    dop.Close();
    EXPECT_EQ(Scalar("SELECT AddrParams FROM Objects WHERE Id = ?", {id}).toString(), QStringLiteral("{\"Город\":\"Велмор\"}"));
}

TEST_F(ObjectMethods, DeletionRefusalsAndWhatADeletionTakesAlong)
{
    Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption, IsNoDelete) VALUES (6, 1, 1, 'Вариант', 0), (7, 1, 1, 'Запрещенный', 1)");
    Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (6, 1), (7, 1)");
    Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (8, 6, 0, 'Контур варианта')");
    Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (6, 1, 1, 8)");
    Exec("INSERT INTO HotPoints (IdObject, Caption) VALUES (6, 'Закладка')");
    Exec("UPDATE Users SET LastObject = 6, LastKontur = 8 WHERE Id = 2");
    const QByteArray before = DbChecksum(srv);
    EXPECT_EQ(Ok(*admin, "DeleteObject", {1}).toInt(), -2);
    EXPECT_EQ(Ok(*admin, "DeleteObject", {7}).toInt(), -1);
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_TRUE(Refused(*viewer, "DeleteObject", {6}).startsWith(AccessDeniedPrefix));
    EXPECT_EQ(Ok(*admin, "DeleteObject", {6}).toInt(), 1);
    for (const char *table : {"Objects WHERE Id = 6", "ObjectRoles WHERE IdObject = 6", "Konturs WHERE IdObject = 6",
                              "Schem WHERE IdObject = 6", "HotPoints WHERE IdObject = 6"})
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt(), 0) << table;
    EXPECT_TRUE(Scalar("SELECT LastObject FROM Users WHERE Id = 2").isNull());
    EXPECT_TRUE(Scalar("SELECT LastKontur FROM Users WHERE Id = 2").isNull());
}

TEST_F(NoBaseEdit, BaseObjectsStayAsTheyAreWhereTheServerForbidsIt)
{
    Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption) VALUES (6, 1, 1, 'Вариант')");
    Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (6, 1)");
    EXPECT_TRUE(Refused(*admin, "DB_Objects", {0, 0, 1, 0, "Новая", "", false, 1}).startsWith(AccessDeniedPrefix));
    EXPECT_TRUE(Refused(*admin, "DB_Objects", {2, 0, 1, -1, "Другая", "", false, 4}).startsWith(AccessDeniedPrefix));
    EXPECT_EQ(Ok(*admin, "DeleteObject", {2}).toInt(), -1);
    // Variants stay editable.
    EXPECT_EQ(Ok(*admin, "DB_Objects", {6, 0, 1, -1, "Вариант 1", "", false, 4}).toInt(), 0);
}

// Without base editing a base object's contents are read-only for every right but the object
// rights themselves: its elements, contours and reference books as much as the object row. The
// object is the contour's for calls about a contour, else the one the session works in.
TEST_F(NoBaseEdit, ABaseObjectIsReadOnlyToEveryOtherRight)
{
    Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption) VALUES (6, 1, 1, 'Вариант')");
    Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (6, 1)");
    Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (7, 1, 0, 'Пустой'), (8, 6, 0, 'Контур варианта'), "
         "(9, 6, 0, 'Пустой контур варианта')");
    Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (6, 10, 3, 8)");
    const QString point = QStringLiteral("{\"Elems\":[{\"Id\":10,\"Tip\":3,\"Xo\":1,\"Yo\":2,\"Xmin\":1,\"Ymin\":2,"
                                         "\"Xmax\":1,\"Ymax\":2,\"IsFixed\":true,\"g_type\":0,\"bCol\":-1,\"bgCol\":-1,"
                                         "\"LS\":0,\"FS\":0,\"SS\":0}]}");
    struct Case { const char *what; const char *method; QVariantList base; QVariantList variant; };
    const Case cases[] = {
        {"element group save", "SaveElements", {point, 0}, {point, 0}},
        {"new contour", "Konturs", {1, 0, 0, "Новый", 1, 1, 0}, {6, 0, 0, "Новый", 1, 1, 0}},
        {"contour moved", "Konturs", {1, 7, 3, "", 1, 6, 0}, {6, 9, 8, "", 1, 6, 0}},
        {"contour deleted", "Konturs", {1, 7, 0, "", 1, 3, 0}, {6, 9, 0, "", 1, 3, 0}},
        {"reference book row", "SysCoord", {1, 0, 13}, {1, 0, 13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // the session works in the base object (the demo user's last object)
        Ok(*admin, "SaveUserParams", {1, 1});
        EXPECT_TRUE(Refused(*admin, c.method, c.base).startsWith(AccessDeniedPrefix));
        // in a variant the same work goes through
        Ok(*admin, "SaveUserParams", {1, 6});
        Ok(*admin, c.method, c.variant);
    }
}

TEST_F(ObjectMethods, AVariantOfAContourCopiesExactlyItsRows)
{
    const QVariantList args = {1, "Вариант Северный", 0, "По контуру", 1, 2, false, 0, 1, "1,3,77"};
    const int id = Ok(*admin, "MakeNewObjectByKontur", args).toInt();
    ASSERT_GT(id, 2);
    EXPECT_EQ(Scalar("SELECT IdFrom || '|' || OPar || '|' || Caption || '|' || IdSC FROM Objects WHERE Id = ?", {id}).toString(),
              QStringLiteral("1|1|Вариант Северный|1"));
    EXPECT_EQ(Scalar("SELECT group_concat(IdRole) FROM ObjectRoles WHERE IdObject = ?", {id}).toString(), QStringLiteral("1"));
    EXPECT_EQ(Scalar("SELECT group_concat(IdNetwork) FROM (SELECT IdNetwork FROM ObjectNetworks WHERE IdObject = ? ORDER BY 1)", {id})
                  .toString(),
              QStringLiteral("1,3"))
        << "networks the source has, as listed";
    // One root contour, its layer and the nested layer its elements use, with their tree.
    EXPECT_EQ(Scalar("SELECT COUNT(*) || '|' || MAX(IdFrom) || '|' || MAX(Caption) FROM Konturs WHERE IdObject = ?", {id}).toString(),
              QStringLiteral("1|0|Микрорайон Северный"));
    EXPECT_EQ(Scalar("SELECT group_concat(Caption, ',') FROM (SELECT Caption FROM SchemLayers WHERE IdObject = ? ORDER BY Id)", {id})
                  .toString(),
              QStringLiteral("Микрорайон Северный,Вложенный слой"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SchemLayers c JOIN SchemLayers p ON p.Id = c.IdFrom "
                     "WHERE c.IdObject = ? AND p.IdObject = ?", {id, id}).toInt(), 1);

    // The rows themselves, read by the sqlite3 tool from the server's file: those of contour 2,
    // nothing else, in the new contour and layers.
    const QString sql = QStringLiteral(
        "SELECT s.Id, s.Tip, s.Cod, s.IdNetwork, k.Caption, l.Caption FROM Schem s JOIN Konturs k ON k.Id = s.IdKontur "
        "JOIN SchemLayers l ON l.Id = s.IdLayer WHERE s.IdObject = %1 ORDER BY s.Id;");
    const auto copied = RunExternalTool(QStringLiteral("sqlite3"), {srv.DatabasePath(), sql.arg(id)}, QString());
    const auto source = RunExternalTool(QStringLiteral("sqlite3"),
                                        {srv.DatabasePath(), sql.arg(1).replace(QStringLiteral("ORDER BY"), QStringLiteral("AND s.IdKontur = 2 ORDER BY"))},
                                        QString());
    if (!copied || !source)
        GTEST_SKIP() << "sqlite3 is not installed";
    EXPECT_EQ(*copied, *source);
    EXPECT_EQ(copied->split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"20|2|c|1|Микрорайон Северный|Микрорайон Северный", "21|1|d|2|Микрорайон Северный|Вложенный слой",
                           "22|3|e|3|Микрорайон Северный|Микрорайон Северный"}));
}

TEST_F(ObjectMethods, VariantsOfASubtreeAndOfTheWholeObject)
{
    const int sub = Ok(*admin, "MakeNewObjectByKontur", {1, "С вложенными", 0, "", 2, 1, false, 0, 1, "1"}).toInt();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Schem WHERE IdObject = ?", {sub}).toInt(), 6);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Konturs c JOIN Konturs p ON p.Id = c.IdFrom WHERE c.IdObject = ? AND p.IdObject = ?",
                     {sub, sub}).toInt(),
              2)
        << "the nested contours keep their parent";
    const int whole = Ok(*admin, "MakeNewObjectByKontur", {1, "Весь объект", 2, "", 0, 0, true, 0, 1, ""}).toInt();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Schem WHERE IdObject = ?", {whole}).toInt(), 6);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SchemLayers WHERE IdObject = ?", {whole}).toInt(), 5);
    EXPECT_EQ(Scalar("SELECT group_concat(IdRole) FROM (SELECT IdRole FROM ObjectRoles WHERE IdObject = ? ORDER BY 1)", {whole}).toString(),
              QStringLiteral("1,2"));
    EXPECT_EQ(Scalar("SELECT IsNoDelete FROM Objects WHERE Id = ?", {whole}).toInt(), 1);
    // Contour layers point into the new object only.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Konturs k JOIN SchemLayers l ON l.Id = k.IdLayer WHERE k.IdObject = ? AND l.IdObject <> ?",
                     {whole, whole}).toInt(),
              0);

    // Refusals: a taken name, a contour of another object, a source object closed to the role.
    EXPECT_EQ(Ok(*admin, "MakeNewObjectByKontur", {1, "Весь объект", 0, "", 0, 0, false, 0, 1, ""}).toInt(), -1);
    Refused(*admin, "MakeNewObjectByKontur", {1, "Чужой контур", 0, "", 1, 4, false, 0, 1, ""});
    Refused(*admin, "MakeNewObjectByKontur", {1, "Плохие сети", 0, "", 1, 2, false, 0, 1, "1,x"});
    EXPECT_TRUE(Refused(*viewer, "MakeNewObjectByKontur", {2, "Закрытый", 0, "", 0, 0, false, 0, 1, ""}).startsWith(AccessDeniedPrefix));
}

// A small heating network in object 1: source 100 feeds chambers 101 and 102 and over pipe 112
// substation 103, which feeds chamber 104; source 200 has its own branch; pipe 120 of another
// network leaves chamber 101. Negative node numbers are outlet sides.
TEST_F(ObjectMethods, AVariantOfASourceCopiesWhatItsNetworkReaches)
{
    Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod) VALUES "
         "(1, 100, 71, 1, 1, 1, 'Котельная'), (1, 101, 3, 2, 2, 1, ''), (1, 102, 3, 2, 2, 1, ''), (1, 103, 72, 2, 2, 1, 'ЦТП'), "
         "(1, 104, 3, 2, 2, 1, ''), (1, 105, 3, 2, 2, 2, ''), (1, 200, 71, 1, 1, 1, 'Другая'), (1, 201, 3, 1, 1, 1, ''), "
         "(1, 110, 2, 1, 1, 1, ''), (1, 111, 2, 2, 2, 1, ''), (1, 112, 2, 2, 2, 1, ''), (1, 113, 2, 2, 2, 1, ''), "
         "(1, 120, 2, 2, 2, 2, ''), (1, 210, 2, 1, 1, 1, '')");
    Exec("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (1, 110, 100, 101, 10), (1, 111, -101, 102, 11), "
         "(1, 112, 102, 103, 12), (1, 113, -103, 104, 13), (1, 120, 101, 105, 20), (1, 210, 200, 201, 21)");
    Exec("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe) VALUES (1, 1, 101, 110), (1, 2, 201, 210)");
    const auto ids = [&](int object) {
        return Scalar("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = ? ORDER BY Id)", {object}).toString();
    };

    const int own = Ok(*admin, "MakeNewObjectByIstok", {1, "Котельная", 0, "", 3, 100, false, 0, 1, "1"}).toInt();
    ASSERT_GT(own, 2);
    EXPECT_EQ(ids(own), QStringLiteral("100,101,102,110,111,112")) << "up to the substation it feeds, not into it";
    EXPECT_EQ(Scalar("SELECT Nusel || '|' || Kusel FROM Schem WHERE IdObject = ? AND Id = 111", {own}).toString(), QStringLiteral("-101|102"));
    EXPECT_EQ(Scalar("SELECT group_concat(Id) FROM Uchastki WHERE IdObject = ?", {own}).toString(), QStringLiteral("110,111,112"));
    EXPECT_EQ(Scalar("SELECT group_concat(Id) FROM Zadvizhki WHERE IdObject = ?", {own}).toString(), QStringLiteral("1"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Schem s LEFT JOIN Konturs k ON k.Id = s.IdKontur AND k.IdObject = s.IdObject "
                     "WHERE s.IdObject = ? AND k.Id IS NULL", {own}).toInt(),
              0)
        << "every element in a contour of the variant";
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Objects WHERE Id = ?", {own}).toInt(), 1);

    const int fed = Ok(*admin, "MakeNewObjectByIstok", {1, "С питаемыми", 0, "", 4, 100, false, 0, 1, "1"}).toInt();
    EXPECT_EQ(ids(fed), QStringLiteral("100,101,102,103,104,110,111,112,113"));
    EXPECT_EQ(ids(Ok(*admin, "MakeNewObjectByIstok", {1, "Другая", 0, "", 3, 200, false, 0, 1, "1"}).toInt()),
              QStringLiteral("200,201,210"));

    // Refusals change nothing: not a source, no such element, a mode of the contour method, a
    // mode that does not exist, a source of an object closed to the role.
    for (const QVariantList &args : {QVariantList{1, "Камера", 0, "", 3, 101, false, 0, 1, "1"},
                                     QVariantList{1, "Нет", 0, "", 3, 999, false, 0, 1, "1"},
                                     QVariantList{1, "Контур", 0, "", 1, 100, false, 0, 1, "1"},
                                     QVariantList{1, "Пятый", 0, "", 5, 100, false, 0, 1, "1"},
                                     QVariantList{1, "Плохие сети", 0, "", 3, 100, false, 0, 1, "1,x"}})
        EXPECT_FALSE(Refused(*admin, "MakeNewObjectByIstok", args).isEmpty());
    EXPECT_TRUE(Refused(*viewer, "MakeNewObjectByIstok", {2, "Закрытый", 0, "", 3, 100, false, 0, 1, "1"}).startsWith(AccessDeniedPrefix));
}

TEST_F(ObjectMethods, AFailedCopyLeavesNoHalfMadeVariant)
{
    Exec("CREATE TRIGGER FailCopy BEFORE INSERT ON Schem WHEN NEW.Id = 21 AND NEW.IdObject <> 1 "
         "BEGIN SELECT RAISE(ABORT, 'сбой записи'); END");
    const QString text = Refused(*admin, "MakeNewObjectByKontur", {1, "Неудачный", 0, "", 1, 2, false, 0, 1, "1"});
    EXPECT_FALSE(text.contains(QStringLiteral("сбой записи"))) << "database texts stay in the log";
    EXPECT_FALSE(Scalar("SELECT 1 FROM Objects WHERE Caption = 'Неудачный'").isValid());
    Exec("DROP TRIGGER FailCopy");
    EXPECT_GT(Ok(*admin, "MakeNewObjectByKontur", {1, "Неудачный", 0, "", 1, 2, false, 0, 1, "1"}).toInt(), 0);
}

TEST_F(QuotaMethods, TheObjectQuotaAnswersMinusTwo)
{
    EXPECT_GT(Ok(*admin, "DB_Objects", {0, 0, 1, 0, "Первая", "", false, 1}).toInt(), 0);
    // The demo object and the first new one are the user's own: the quota of two is reached.
    EXPECT_EQ(Ok(*admin, "DB_Objects", {0, 0, 1, 0, "Вторая", "", false, 1}).toInt(), -2);
    EXPECT_EQ(Ok(*admin, "MakeNewObjectByKontur", {1, "Вариант", 0, "", 1, 2, false, 0, 1, ""}).toInt(), -2);
}

TEST_F(ObjectMethods, BookmarksOfTheSessionsObject)
{
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Close();
    Ok(*admin, "HotPoints", {0, 1});
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    const int id = ds.FieldByName("Id").AsInteger();
    EXPECT_EQ(ds.FieldByName("Caption").AsString(), QStringLiteral("Закладка 1"));
    ds.Edit();
    ds.FieldByName("dX").SetAsInteger(-120);
    ds.FieldByName("dY").SetAsInteger(340);
    ds.FieldByName("Scale").SetAsInteger(2000);
    ds.FieldByName("IdKontur").SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    Ok(*admin, "HotPoints", {1, 0});
    EXPECT_EQ(Rows(ds, {"Id", "Caption", "dX", "dY", "Scale", "IdKontur"}),
              QStringList{QStringLiteral("%1|Закладка 1|-120|340|2000|2").arg(id)});
    // A contour of another object is refused.
    Ok(*admin, "HotPoints", {id, 2});
    ds.Open();
    ds.Edit();
    ds.FieldByName("Caption").SetAsString(QStringLiteral("Котельная"));
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(Scalar("SELECT Caption FROM HotPoints WHERE Id = ?", {id}).toString(), QStringLiteral("Котельная"));
    Exec("UPDATE HotPoints SET IdKontur = 0 WHERE Id = ?", {id});
    srv.Run([&](ServerEngine &e) { EXPECT_THROW(e.Db().Exec("UPDATE HotPoints SET IdKontur = 4 WHERE Id = ?", {id}), SqlError); });

    // A bookmark of an object closed to the role is neither read nor deleted.
    Exec("INSERT INTO HotPoints (Id, IdObject, Caption) VALUES (90, 2, 'Закрытая')");
    TClientDataSet &vds = viewer->dm.cdsDop;
    vds.Close();
    Ok(*viewer, "HotPoints", {2, 0});
    EXPECT_TRUE(Rows(vds, {"Id"}).isEmpty());
    EXPECT_TRUE(Refused(*viewer, "HotPoints", {90, 3}).startsWith(AccessDeniedPrefix));
    EXPECT_TRUE(Scalar("SELECT 1 FROM HotPoints WHERE Id = 90").isValid());
    Ok(*admin, "HotPoints", {id, 3});
    EXPECT_FALSE(Scalar("SELECT 1 FROM HotPoints WHERE Id = ?", {id}).isValid());
}

TEST_F(ObjectMethods, CallsAboutOtherObjectsLeaveTheSessionsObject)
{
    // The session works in object 1 (the stored last object); the objects window reads, edits
    // and deletes others.
    Ok(*admin, "DB_Objects", {2, 0, 0, 0, 0, 0, -1, 3});
    Ok(*admin, "DB_Objects", {2, 0, 1, -1, "Закрытая сеть", "", false, 4});
    Ok(*admin, "DB_Objects", {2, 0, 0, 0, 0, 0, -1, 14});
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Close();
    Ok(*admin, "HotPoints", {0, 1});
    ds.Close();
    EXPECT_EQ(Scalar("SELECT IdObject FROM HotPoints").toInt(), 1);
    // Opening an object moves the session there.
    Ok(*admin, "SaveUserParams", {1, 2});
    Ok(*admin, "HotPoints", {0, 1});
    ds.Close();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM HotPoints WHERE IdObject = 2").toInt(), 1);
}

namespace {

// A table of the schema with rows of elements, as ElemTables declares it.
struct ElemTable
{
    QString name, column, parent;
};

// The tables with rows of elements, a parent before the tables below it.
QList<ElemTable> ElementTables(SqlDb &db)
{
    QList<ElemTable> tables;
    for (const QString &name : ElementRowTables(db)) {
        SqlQuery q(db, QStringLiteral("SELECT ElemColumn, Parent FROM ElemTables WHERE Name = ?"));
        q.BindAll({name});
        if (!q.Next()) {
            ADD_FAILURE() << name.toStdString() << " holds rows of elements and is not declared in ElemTables";
            continue;
        }
        tables.append({name, q.Value(0).toString(), q.Value(1).toString()});
    }
    const auto depth = [&](const ElemTable &t) {
        int d = 0;
        for (QString p = t.parent; !p.isEmpty() && d < 10; ++d) {
            const auto up = std::find_if(tables.cbegin(), tables.cend(), [&](const ElemTable &u) { return u.name == p; });
            p = up == tables.cend() ? QString() : up->parent;
        }
        return d;
    };
    std::stable_sort(tables.begin(), tables.end(), [&](const ElemTable &a, const ElemTable &b) { return depth(a) < depth(b); });
    return tables;
}

const ElemTable &Parent(const QList<ElemTable> &tables, const ElemTable &t)
{
    return *std::find_if(tables.cbegin(), tables.cend(), [&](const ElemTable &u) { return u.name == t.parent; });
}

// The condition on a table's rows that keeps those of one element of one object.
QString OfElement(const QList<ElemTable> &tables, const ElemTable &t, int object, int element)
{
    if (t.parent.isEmpty())
        return QStringLiteral("\"%1\" = %2").arg(t.column).arg(element);
    const ElemTable &p = Parent(tables, t);
    return QStringLiteral("\"%1\" IN (SELECT Id FROM \"%2\" WHERE IdObject = %3 AND %4)")
        .arg(t.column, p.name, QString::number(object), OfElement(tables, p, object, element));
}

// A table's own integer key, which a copy renumbers; empty when it has none.
QString OwnKey(SqlDb &db, const QString &table)
{
    SqlQuery q(db, QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk = 1 AND upper(type) = 'INTEGER' "
                                  "AND (SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1"));
    q.BindAll({table});
    return q.Next() ? q.Value(0).toString() : QString();
}

// The rows of one element of an object in a table, every column but the object and the own key;
// without keys also without the primary key's columns and the element's column (what a copy of
// the element must hold as its source does).
QStringList RowsOf(SqlDb &db, const QList<ElemTable> &tables, const ElemTable &t, int object, int element, bool keys = true)
{
    QStringList left{OwnKey(db, t.name)};
    if (!keys) {
        SqlQuery pk(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0"));
        pk.BindAll({t.name});
        while (pk.Next())
            left << pk.Value(0).toString();
        left << t.column;
        // The ids a scheme's rows hold of each other follow their new keys.
        static const QMap<QString, QStringList> refs{{QStringLiteral("ElemsSchemsLines"), {QStringLiteral("Nusel"), QStringLiteral("Kusel")}},
                                                     {QStringLiteral("ElemsSchemsOnLine"), {QStringLiteral("IdPipe")}},
                                                     {QStringLiteral("ElemsSchemsState"), {QStringLiteral("LinkId")}},
                                                     {QStringLiteral("ElemsSchemsContent"), {QStringLiteral("IdLayer"), QStringLiteral("Vid"), QStringLiteral("XY")}},
                                                     {QStringLiteral("Avarii"), {QStringLiteral("IdDam")}}};
        left << refs.value(t.name);
    }
    QStringList cols;
    for (const QString &c : db.TableFields(t.name))
        if (c.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) != 0 && !left.contains(c, Qt::CaseInsensitive))
            cols << QStringLiteral("quote(\"%1\")").arg(c);
    if (cols.isEmpty())
        cols << QStringLiteral("'row'");
    SqlQuery q(db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE IdObject = %3 AND %4")
                       .arg(cols.join(QStringLiteral(" || '|' || ")), t.name, QString::number(object), OfElement(tables, t, object, element)));
    QStringList rows;
    while (q.Next())
        rows << q.Value(0).toString();
    rows.sort();
    return rows;
}

// Columns whose checks bound them, with a value inside the bounds.
const QMap<QString, QVariant> kBoundedColumnValues{{QStringLiteral("Month"), 5},
                                                   {QStringLiteral("Year"), 2024},
                                                   {QStringLiteral("KolChasov"), 100},
                                                   {QStringLiteral("Mesto"), 1}};

// One row in every table for every element of the object (and for every row of a parent table),
// each column given a value of its type; references to other tables name their first row.
void FillElementRows(SqlDb &db, const QList<ElemTable> &tables, int object)
{
    int counter = 1000;
    for (const ElemTable &t : tables) {
        QVariantList owners;
        SqlQuery o(db, t.parent.isEmpty() ? QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ?")
                                          : QStringLiteral("SELECT Id FROM \"%1\" WHERE IdObject = ?").arg(t.parent));
        o.BindAll({object});
        while (o.Next())
            owners << o.Value(0);
        QMap<QString, QString> references;
        SqlQuery fk(db, QStringLiteral("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)"));
        fk.BindAll({t.name});
        while (fk.Next())
            references.insert(fk.Value(0).toString(), QStringLiteral("SELECT MIN(\"%1\") FROM \"%2\"").arg(fk.Value(2).toString(), fk.Value(1).toString()));
        const QString key = OwnKey(db, t.name);
        for (const QVariant &owner : owners) {
            QStringList cols;
            QVariantList values;
            SqlQuery info(db, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?)"));
            info.BindAll({t.name});
            while (info.Next()) {
                const QString col = info.Value(0).toString(), type = info.Value(1).toString();
                if (col == key)
                    continue;
                cols << QStringLiteral("\"%1\"").arg(col);
                ++counter;
                if (col.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) == 0)
                    values << object;
                else if (col == t.column)
                    values << owner;
                else if (const QVariant v = kBoundedColumnValues.value(col); v.isValid())
                    values << v;
                else if (references.contains(col))
                    values << db.Scalar(references.value(col));
                else if (type == QLatin1String("REAL"))
                    values << counter + 0.25;
                else if (type == QLatin1String("TEXT"))
                    values << QStringLiteral("т%1").arg(counter);
                else if (type == QLatin1String("BLOB"))
                    values << QByteArray::number(counter);
                else if (type == QLatin1String("DATETIME"))
                    values << QStringLiteral("2024-05-06 07:08:%1").arg(counter % 60, 2, 10, QLatin1Char('0'));
                else
                    values << counter;
            }
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)")
                        .arg(t.name, cols.join(QStringLiteral(", ")), QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                    values);
        }
    }
}

// A user parameter of chambers, then one row in every table for every element of the demo object.
void FillDemoElementRows(TestServer &srv)
{
    srv.Run([](ServerEngine &e) {
        SqlDb &db = e.Db();
        db.Exec(QStringLiteral("INSERT INTO DopParams (ObjType, Cap) VALUES (3, 'Глубина')"));
        db.InTransaction([&] { FillElementRows(db, ElementTables(db), 1); });
    });
}

} // namespace

// Variants of the demo object, whole, by contour and by heat source, hold every row their
// elements have in the source, table by table, and no other.
TEST(ObjectVariants, EveryElementKeepsItsRowsInEveryTable)
{
    TestServer srv([](ServerConfig &c) { c.seedDemoNetwork = true; });
    FillDemoElementRows(srv);
    const auto admin = Admin(srv);
    const struct
    {
        const char *method;
        int mode, part;
        const char *caption;
    } variants[] = {{"MakeNewObjectByKontur", 0, 0, "Весь объект"},
                    {"MakeNewObjectByKontur", 1, 2, "Северный"},
                    {"MakeNewObjectByKontur", 2, 1, "Котельная с микрорайонами"},
                    {"MakeNewObjectByIstok", 3, 1, "От котельной"}};
    for (const auto &v : variants) {
        SCOPED_TRACE(v.caption);
        const TestSession::Outcome o = admin->Call(QString::fromLatin1(v.method), {1, QString::fromUtf8(v.caption), 0, "", v.mode, v.part, false, 0, 1, "1,2,3"});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        const int id = o.result.toInt();
        ASSERT_GT(id, 1);
        srv.Run([&](ServerEngine &e) {
            SqlDb &db = e.Db();
            QList<int> copied;
            SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? ORDER BY Id"));
            q.BindAll({id});
            while (q.Next())
                copied << q.Value(0).toInt();
            ASSERT_FALSE(copied.isEmpty());
            // A network's own schemes (of no element) go with the network: their rows as well.
            SqlQuery own(db, QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = ? AND IdElem <= 0 ORDER BY IdElem"));
            own.BindAll({id});
            while (own.Next())
                copied << own.Value(0).toInt();
            // The building row of an address (its id the address's, negated) goes with the variant that holds it.
            SqlQuery houses(db, QStringLiteral("SELECT Id FROM BuildingInfo WHERE IdObject = ? AND Id < 0 ORDER BY Id"));
            houses.BindAll({id});
            while (houses.Next())
                copied << houses.Value(0).toInt();
            const QList<ElemTable> tables = ElementTables(db);
            for (const ElemTable &t : tables) {
                int rows = 0;
                for (const int element : copied) {
                    const QStringList source = RowsOf(db, tables, t, 1, element);
                    EXPECT_EQ(RowsOf(db, tables, t, id, element), source) << t.name.toStdString() << " of element " << element;
                    rows += int(source.size());
                }
                EXPECT_GT(rows, 0) << t.name.toStdString() << ": nothing to compare";
                EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE IdObject = ?").arg(t.name), {id}).toInt(), rows)
                    << t.name.toStdString() << " has rows of elements the variant does not hold";
            }
        });
    }
}

namespace {

// Every row of every table of the schema as text: a digest of the database.
QStringList EveryRow(SqlDb &db)
{
    QStringList out;
    SqlQuery tables(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (tables.Next())
        names << tables.Value(0).toString();
    for (const QString &t : names) {
        SqlQuery rows(db, QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        while (rows.Next()) {
            QStringList cells{t};
            for (int i = 0; i < rows.ColumnCount(); ++i)
                cells << rows.Value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
    }
    out.sort();
    return out;
}

} // namespace

// A pasted element holds, in every table of its own data the schema declares, the rows its
// source holds (but the keys); a consumer's heat-consumption systems come only with "WithSystems";
// results, the source graph, identifiers given outside stay with the source.
TEST(ElementCopy, TheCopyHoldsEveryRowOfItsSourceButTheKeys)
{
    TestServer srv([](ServerConfig &c) { c.seedDemoNetwork = true; });
    FillDemoElementRows(srv);
    const auto admin = Admin(srv);
    const struct
    {
        int tip;
        const char *what;
    } kinds[] = {{3, "камера"}, {1, "потребитель"}, {5, "строение"}, {10, "задвижка"}, {2, "трубопровод"}, {71, "котельная"}};
    for (const auto &k : kinds)
        for (const bool systems : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (systems ? " с системами" : " без систем"));
            const int source = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {k.tip}).toInt();
            ASSERT_GT(source, 0);
            const QString options = QStringLiteral("BaseNew=0, withLabels=1") + (systems ? QStringLiteral(", WithSystems=1") : QString());
            const TestSession::Outcome o = admin->Call(QStringLiteral("CopyElement"), {source, 1, 1, 1, 1, options, k.tip});
            ASSERT_FALSE(o.fault) << o.text.toStdString();
            const int copy = o.result.toInt();
            ASSERT_GT(copy, source);
            srv.Run([&](ServerEngine &e) {
                SqlDb &db = e.Db();
                const QList<ElemTable> tables = ElementTables(db);
                int compared = 0;
                for (const ElemTable &t : tables) {
                    const QString kind = db.Scalar(QStringLiteral("SELECT Kind FROM ElemTables WHERE Name = ?"), {t.name}).toString();
                    if (kind == QLatin1String("valves"))
                        continue; // they follow the copy's end nodes
                    QStringList rows = RowsOf(db, tables, t, 1, source, false);
                    const bool copied = kind.isEmpty() || (systems && kind == QLatin1String("systems"));
                    // A system row's code names its element: the copy's.
                    if (systems && kind == QLatin1String("systems"))
                        for (QString &r : rows)
                            r.replace(QStringLiteral("_%1'").arg(source), QStringLiteral("_%1'").arg(copy));
                    EXPECT_EQ(RowsOf(db, tables, t, 1, copy, false), copied ? rows : QStringList()) << t.name.toStdString();
                    compared += copied && !rows.isEmpty();
                }
                EXPECT_GT(compared, 10);
                // A damage's accident row names the damage of its own pipe: the copy's, the copy's.
                const QString ofDamage = QStringLiteral("SELECT COUNT(*) FROM Avarii a WHERE a.IdObject = 1 AND a.IdUch = ? AND EXISTS "
                                                        "(SELECT 1 FROM UchDam d WHERE d.IdObject = 1 AND d.Id = a.IdDam AND d.IdPipe = a.IdUch)");
                EXPECT_EQ(db.Scalar(ofDamage, {copy}).toInt(), db.Scalar(ofDamage, {source}).toInt());
            });
        }
}

// A copy that fails on the way (here a card row the schema refuses) leaves nothing behind.
TEST(ElementCopy, AFailedCopyLeavesNothingBehind)
{
    TestServer srv([](ServerConfig &c) { c.seedDemoNetwork = true; });
    srv.Run([](ServerEngine &e) {
        SqlDb &db = e.Db();
        db.InTransaction([&] { FillElementRows(db, ElementTables(db), 1); });
        db.Exec(QStringLiteral("CREATE TRIGGER vl_refuse BEFORE INSERT ON TkInfo WHEN NEW.Id > 5000 "
                               "BEGIN SELECT RAISE(ABORT, 'отказ'); END"));
    });
    const int chamber = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    srv.Exec(QStringLiteral("UPDATE SchemIdSeq SET LastId = 5000 WHERE IdObject = 1"));
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO SchemIdSeq (IdObject, LastId) VALUES (1, 5000)"));
    QStringList before;
    srv.Run([&](ServerEngine &e) { before = EveryRow(e.Db()); });
    const auto admin = Admin(srv);
    const TestSession::Outcome o = admin->Call(QStringLiteral("CopyElement"), {chamber, 1, 1, 1, 1, QStringLiteral("BaseNew=0, withLabels=1, WithSystems=1"), 3});
    EXPECT_TRUE(o.fault);
    srv.Run([&](ServerEngine &e) { EXPECT_EQ(EveryRow(e.Db()), before); });
}
