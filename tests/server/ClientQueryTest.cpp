// Client queries on the stand-in server: the dialect translated into SQLite, the geometry
// methods against shapely, the confinement to the role's objects, read-only refusals, new
// dictionary rows, user-defined parameters in the metadata, and the element queries of every
// metadata entry run on the demo network.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "dialect/ClientQuery.h"
#include "model/MetaElements.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs client query texts against a small network made in SetUp and compares the rows, faults and
// rights with what is expected. Rows is the common path: it calls ClientQuery, opens the dataset
// and turns the result, or the fault of either step, into lines of text. The geometry results are
// checked a second time by an outside Python script, and the last tests generate their queries
// from the element metadata. The polygon helpers build the stored shapes, each ring ending on its
// first point. The expected numbers follow from the coordinates and dates in SetUp, so changing
// those means changing the tests.
QByteArray Square(double x, double y, double s)
{
    TGeometryPolygon p;
    p.AddFigure(1);
    for (const TRealPoint &q : {TRealPoint{x, y}, TRealPoint{x + s, y}, TRealPoint{x + s, y + s}, TRealPoint{x, y + s}, TRealPoint{x, y}})
        p.AddPix(q);
    return p.SaveToBytes();
}

// Two squares apart: one element of two figures.
QByteArray TwoSquares()
{
    TGeometryPolygon p;
    // Both figures are 4 by 3, starting at x = 0 and x = 20. The area of the element is 2 * 12 =
    // 24, which the dialect test expects, so both figures have to be counted.
    for (const TRealPoint &o : {TRealPoint{0, 0}, TRealPoint{20, 0}}) {
        p.AddFigure(1);
        // The starting corner is given again at the end to close the ring.
        for (const TRealPoint &q : {o, TRealPoint{o.X + 4, o.Y}, TRealPoint{o.X + 4, o.Y + 3}, TRealPoint{o.X, o.Y + 3}, o})
            p.AddPix(q);
    }
    return p.SaveToBytes();
}

struct ClientQueries : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            // Opens object 2 to role 1 alone. The administrator can read it, and the viewer's
            // queries on it must be refused or give none of its rows.
            db.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            // chambers 1-3 with periods, a pipe, a free polygon of object 1; one chamber of object 2
            const char *ins = "INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod, DateB, DateE, Shape) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
            // Without dates the chamber is valid on any day, so it appears for both dates the
            // period queries ask about.
            db.Exec(ins, {1, 1, 3, 1, 1, "ТК-1", QVariant(), QVariant(), SavePointToBytes({0, 0})});
            // Valid through 2020 only: found for 2020-01-29, left out for 2021-06-01 and for
            // today's date.
            db.Exec(ins, {1, 2, 3, 1, 1, "ТК-2", "2020-01-01T00:00:00.000", "2020-12-31T00:00:00.000", SavePointToBytes({10, 0})});
            // Starts in 2021 with an open end, the opposite of chamber 2. It lies at (2, 2),
            // inside the square of element 5 and sqrt(68), about 8.25, from chamber 2, which puts
            // it under the limit of 9 in the distance query.
            db.Exec(ins, {1, 3, 3, 2, 1, "ТК-3", "2021-01-01T00:00:00.000", QVariant(), SavePointToBytes({2, 2})});
            // Two legs of 10 give the length 20 over 3 points. The line begins inside the square
            // of element 5 and leaves it, so STCrosses must yield 1.
            db.Exec(ins, {1, 4, 2, 1, 1, "Уч-1", QVariant(), QVariant(), SavePolylineToBytes({{0, 0}, {10, 0}, {10, 10}})});
            // Covers -1 to 4 on both axes, hence area 25, perimeter 20 and 5 points with the
            // closing one. It holds chambers 1 and 3 and not chamber 2 at (10, 0).
            db.Exec(ins, {1, 5, 6, 1, 0, "Полигон", QVariant(), QVariant(), Square(-1, -1, 5)});
            db.Exec(ins, {1, 6, 6, 1, 0, "Два квадрата", QVariant(), QVariant(), TwoSquares()});
            // The same Id as chamber 1 but in object 2, so a query that lost its object would
            // return a second row.
            db.Exec(ins, {2, 1, 3, 4, 1, "Чужая ТК", QVariant(), QVariant(), SavePointToBytes({0, 0})});
            db.Exec("INSERT INTO TKTypes (Id, Caption) VALUES (5, 'Подземная'), (6, 'Надземная')");
            // The 99 of object 2 is larger than the values of object 1: a maximum of 99 instead of
            // 3 would betray a row from the closed object.
            db.Exec("INSERT INTO TkInfo (IdObject, Id, IdType, Dlina) VALUES (1, 1, 5, 2.5), (1, 2, 6, 3), (2, 1, 5, 99)");
        });
        admin = Admin(srv);
        viewer = Viewer(srv);
    }
    // Rows of a client query as text lines "a|b|...", or the fault's text after "!".
    static QStringList Rows(TestSession &s, const QString &query)
    {
        TClientDataSet &ds = s.dm.cdsDop;
        // Also clears what an earlier query left open, since after a failure during reading the
        // function returns without closing.
        ds.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("ClientQuery"), {query});
        // A fault becomes a single line beginning with "!", so the tests can treat answers and
        // refusals alike as lists of text.
        if (o.fault)
            return {QLatin1Char('!') + o.text};
        QStringList rows;
        // Some errors arise only when the rows are read, after the call itself has succeeded, for
        // example a logarithm of a negative number taken from a column. They get the same "!" form
        // as a fault of the call.
        try {
            ds.Open();
        } catch (const ETextError &e) {
            return {QStringLiteral("!") + e.Text()};
        }
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            // NULL is written out as a word, which keeps it apart from an empty text in the
            // expected rows.
            for (int i = 0; i < ds.FieldCount(); ++i)
                cells << (ds.Fields(i).IsNull() ? QStringLiteral("NULL") : ds.Fields(i).Value().toString());
            rows << cells.join(QLatin1Char('|'));
        }
        ds.Close();
        return rows;
    }
    // Declared before the two sessions, so that they are destroyed first and the server last.
    TestServer srv;
    std::unique_ptr<TestSession> admin, viewer;
};

} // namespace

// Each entry pairs a query in the client's dialect with the rows it must give on the network from
// SetUp. Queries that return several rows carry an ORDER BY, because the lists are compared in
// order.
TEST_F(ClientQueries, DialectFeaturesRunAgainstExpectedRows)
{
    struct R { const char *query; QStringList rows; };
    // A few results worth knowing: "+" joins two texts but adds when one side is a number, so '2'
    // + 3 is 5, and NULL on either side gives NULL. LEN leaves out trailing blanks, so 'ab  '
    // counts 2. LIKE and CHARINDEX ignore case for Cyrillic too: 'тк-[12]' finds ТК-1 and ТК-2,
    // and 'В' is found in 'абв' at 3.
    const R rows[] = {
        // DECLARE/SET as a bound value; the date cast gives the stored form
        {"DECLARE @N int\r\nSET @N=5\r\n SELECT @N AS A", {"5"}},
        {"DECLARE @D DateTime\r\nSET @D=CAST('2020-01-29' AS datetime)\r\n SELECT @D AS A", {"2020-01-29T00:00:00.000"}},
        {"DECLARE @a int = 2, @b varchar(10) = 'x'; SELECT @a * 3 AS A, @b AS B;", {"6|x"}},
        // the period filter of the element queries: exactly the elements valid on the date
        {"DECLARE @D DateTime\r\nSET @D=CAST('2020-01-29' AS datetime)\r\n SELECT Schem.Id FROM Schem_1 Schem WHERE 1=1 AND "
         "(((@D>=Schem.DateB) OR (Schem.DateB is Null)) AND ((@D<=Schem.DateE) OR (Schem.DateE is Null))) AND Schem.Tip=3 ORDER BY Schem.Id",
         {"1", "2"}},
        {"DECLARE @D DateTime SET @D=CAST('2021-06-01' AS datetime) SELECT Schem.Id FROM Schem_1 Schem WHERE "
         "((@D>=Schem.DateB) OR (Schem.DateB is Null)) AND ((@D<=Schem.DateE) OR (Schem.DateE is Null)) AND Schem.Tip=3 ORDER BY Schem.Id",
         {"1", "3"}},
        {"SELECT Id FROM Schem_1 WHERE DateB = CAST('20200101' AS datetime)", {"2"}},
        // ISNULL, text "+", NULL + text
        {"SELECT ISNULL(NULL, 'x') AS A, ISNULL('y', 'x') AS B", {"x|y"}},
        {"SELECT 'a' + 'b' AS A, 1 + 2 AS B, NULL + 'b' AS C, '2' + 3 AS D", {"ab|3|NULL|5"}},
        {"SELECT Cod + '!' AS A FROM Schem_1 WHERE Id = 1", {"ТК-1!"}},
        {"SELECT ISNULL(Cod,'') + ISNULL(','+NULLIF(Cod,''),'') AS A FROM Schem_1 WHERE Id = 2", {"ТК-2,ТК-2"}},
        // bracketed names and aliases
        {"SELECT [S].[Cod] AS [Код], S.Id [Номер] FROM [Schem_1] AS [S] WHERE [S].[Id]=1", {"ТК-1|1"}},
        // functions: LOG is natural, SQUARE and COT are there
        {"SELECT ROUND(LOG(EXP(2)), 6) AS A, LOG10(1000) AS B, SQUARE(3) AS C, ROUND(COT(1) * TAN(1), 6) AS D", {"2|3|9|1"}},
        {"SELECT CEILING(1.2) AS A, FLOOR(-1.2) AS B, ABS(-4) AS C, POWER(2, 10) AS D, SIGN(-3) AS E", {"2|-2|4|1024|-1"}},
        {"SELECT LEN('ab  ') AS A, UPPER('тк') AS B, LEFT('абв', 2) AS C, RIGHT('абв', 1) AS D, CHARINDEX('В', 'абв') AS E", {"2|ТК|аб|в|3"}},
        // TOP n
        {"SELECT TOP 2 Id FROM Schem_1 ORDER BY Id DESC", {"6", "5"}},
        {"SELECT TOP (1) Cod FROM Schem_1 WHERE Tip = 3 ORDER BY Cod", {"ТК-1"}},
        // joins, dictionary values, sub-selects, IN, BETWEEN, LIKE, CASE, aggregates
        {"SELECT Schem.Id, TKTypes.Caption AS [Тип], TkInfo.Dlina FROM Schem_1 Schem INNER JOIN TkInfo TkInfo ON Schem.ID=TkInfo.Id AND 1=TkInfo.IdObject "
         "LEFT OUTER JOIN TKTypes TKTypes ON TKTypes.Id=TkInfo.IdType ORDER BY Schem.Id",
         {"1|Подземная|2.5", "2|Надземная|3"}},
        {"SELECT COUNT(*) AS N, MAX(Id) AS M FROM Schem_1 WHERE Tip IN (3, 2) AND Id BETWEEN 1 AND 4", {"4|4"}},
        {"SELECT Id FROM Schem_1 WHERE Cod LIKE 'тк-[12]' ORDER BY Id", {"1", "2"}},
        {"SELECT Id FROM Schem_1 WHERE Cod NOT LIKE '%к%' AND Tip <> 6", {"4"}},
        {"SELECT CASE WHEN Id > 1 THEN 'b' ELSE 'a' END AS A FROM Schem_1 WHERE Id IN (SELECT Id FROM TkInfo) ORDER BY Id", {"a", "b"}},
        {"SELECT Id FROM Schem_1 S WHERE EXISTS (SELECT 1 FROM TkInfo T WHERE T.Id = S.Id AND T.IdObject = 1 AND T.Dlina > 2.6)", {"2"}},
        {"SELECT Id FROM Schem_1 WHERE Id = 1 UNION ALL SELECT TOP 1 Id FROM Schem_1 WHERE Id > 4 ORDER BY 1", {"1", "5"}},
        // Schem_<N> and SchemPolygons name the rows of their objects
        {"SELECT COUNT(*) FROM Schem_1", {"6"}},
        {"SELECT Id FROM SchemPolygons SG WHERE SG.IdObject=1 ORDER BY Id", {"5", "6"}},
        // geometry methods (note the blank before the brackets, as the client writes them)
        {"SELECT X.Shape.STArea () AS A, X.Shape.STNumPoints() AS N, X.Shape.STLength() AS L FROM SchemPolygons X WHERE X.Id = 5", {"25|5|20"}},
        {"SELECT Schem.Shape.STArea () AS A FROM SchemPolygons Schem WHERE Schem.Id = 6", {"24"}},
        {"SELECT Shape.STLength() AS L, Shape.STNumPoints() AS N FROM Schem_1 WHERE Id = 4", {"20|3"}},
        {"SELECT Id FROM Schem_1 Schem WHERE Schem.Shape.STDistance((SELECT Shape FROM Schem_1 SG WHERE SG.Id=2)) < 9 AND Tip = 3 ORDER BY Id", {"2", "3"}},
        {"SELECT Id FROM Schem_1 Schem WHERE Schem.Shape.STWithin((SELECT Shape FROM SchemPolygons SG WHERE SG.Id=5 AND SG.IdObject=1)) = 1 ORDER BY Id",
         {"1", "3", "5"}},
        {"SELECT Schem.Shape.STContains((SELECT Shape FROM Schem_1 SG WHERE SG.Id=3)) AS C FROM SchemPolygons Schem WHERE Id = 5", {"1"}},
        {"SELECT Schem.Shape.STCrosses((SELECT Shape FROM SchemPolygons SG WHERE SG.Id=5)) AS C FROM Schem_1 Schem WHERE Id = 4", {"1"}},
        {"SELECT (SELECT Shape FROM Schem_1 WHERE Id = 1).STDistance((SELECT Shape FROM Schem_1 WHERE Id = 2)) AS D", {"10"}},
        // comments and the N'' form
        {"SELECT /* a */ N'т' AS A -- b\n", {"т"}},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.query);
        // Compares number, order and content of the rows at once. A fault shows up as one line
        // with "!", so its text appears in the failure message.
        EXPECT_EQ(Rows(*admin, QString::fromUtf8(r.query)), r.rows);
    }
}

// Covers refusals at different stages: a text that is not one SELECT, tables and functions outside
// the permitted ones, malformed literals and names, and errors that appear only while rows are
// computed.
TEST_F(ClientQueries, RefusedTextsChangeNothing)
{
    struct R { const char *query; const char *error; };
    // The expected texts tell which check must catch the query. An UPDATE at the start is taken as
    // an import statement and fails for its missing WHERE, while one after DECLARE and SET fails
    // because a SELECT has to follow.
    const R rows[] = {
        {"SELECT 1; DELETE FROM Schem", "Запрос клиента должен быть одним оператором SELECT"},
        {"SELECT 1 SELECT 2", "Запрос клиента должен быть одним оператором SELECT"},
        {"DELETE FROM Schem_1", "Запрос клиента должен быть одним оператором SELECT"},
        {"INSERT INTO spr_Nazn (Cap) VALUES ('x')", "Таблица \"spr_Nazn\" недоступна для изменения"},
        {"UPDATE Schem_1 SET Cod = 'x'", "Ожидается WHERE в запросе на изменение данных"},
        {"DROP TABLE Schem", "Запрос клиента должен быть одним оператором SELECT"},
        {"ATTACH DATABASE 'x.db' AS x", "Запрос клиента должен быть одним оператором SELECT"},
        {"PRAGMA writable_schema=1", "Запрос клиента должен быть одним оператором SELECT"},
        {"DECLARE @a int; SET @a = 1; UPDATE Schem SET Cod = ''", "Запрос клиента должен быть одним оператором SELECT"},
        {"SELECT Id FROM Schem_1; ATTACH 'x' AS y", "Запрос клиента должен быть одним оператором SELECT"},
        {"SELECT * FROM Users", "Таблица \"Users\" недоступна"},
        {"SELECT * FROM sqlite_master", "Таблица \"sqlite_master\" недоступна"},
        {"SELECT * FROM AccRules", "Таблица \"AccRules\" недоступна"},
        {"SELECT randomblob(1000000000)", "Функция randomblob не поддерживается"},
        {"SELECT load_extension('x')", "Функция load_extension не поддерживается"},
        {"SELECT Id FROM Schem_1 WHERE #IdKontur#", "В запросе остались незамещённые параметры"},
        {"SELECT 'abc", "В запросе не закрыта строка"},
        {"SELECT @x", "Переменная @x не объявлена"},
        {"SELECT Nothing FROM Schem_1", "В запросе неизвестное поле"},
        {"SELECT CAST('2020-13-45' AS datetime)", "Неверная дата в запросе"},
        {"SELECT Shape.STBuffer(1) FROM Schem_1", "Неизвестный метод геометрии"},
        {"", "Запрос клиента должен быть одним оператором SELECT"},
        // failures of the dialect's functions while the rows are read keep their own texts
        {"SELECT LOG(Id - 10) AS A FROM Schem_1", "Недопустимое значение аргумента логарифма"},
        {"SELECT Cod + 1 AS A FROM Schem_1", "Ошибка преобразования текста в число при сложении"},
        {"SELECT CAST(Cod AS datetime) AS A FROM Schem_1", "Ошибка преобразования текста в дату"},
    };
    // Values past the longest a query may build (a text of 10^7 characters is built, twice
    // that or ten times is not), and LIKE patterns longer than SQL Server takes.
    const auto tenTo = [](int n) {
        // Starts with ten characters, and each REPLACE turns every x into ten, so tenTo(n) builds
        // 10^n characters from a short query: tenTo(7) gives 10^7 and tenTo(8) gives 10^8.
        QString t = QStringLiteral("'xxxxxxxxxx'");
        for (int i = 1; i < n; ++i)
            t = QStringLiteral("REPLACE(%1, 'x', 'xxxxxxxxxx')").arg(t);
        return t;
    };
    // The limit is approached by three ways of building text: REPLACE alone up to 10^8, then
    // CONCAT and "+" doubling a permitted 10^7. The LIKE pattern has 8001 characters, one more
    // than is taken.
    const std::pair<QString, const char *> large[] = {
        {QStringLiteral("SELECT LEN(%1) AS N").arg(tenTo(8)), "Слишком большое значение"},
        {QStringLiteral("SELECT LEN(CONCAT(%1, %1)) AS N").arg(tenTo(7)), "Слишком большое значение"},
        {QStringLiteral("SELECT LEN(%1 + %1) AS N").arg(tenTo(7)), "Слишком большое значение"},
        {QStringLiteral("SELECT Id FROM Schem_1 WHERE Cod LIKE '%1'").arg(QString(8001, QLatin1Char('x'))), "Шаблон LIKE длиннее 8000 знаков"},
    };
    const QByteArray before = DbChecksum(srv);
    for (const R &r : rows) {
        SCOPED_TRACE(r.query);
        const QStringList out = Rows(*admin, QString::fromUtf8(r.query));
        // A refusal is exactly one line; stopping here also keeps out[0] below from reading an
        // empty list.
        ASSERT_EQ(out.size(), 1);
        // Checks the beginning only, as a message may go on with details such as the name of the
        // field.
        EXPECT_TRUE(out[0].startsWith(QLatin1Char('!') + QString::fromUtf8(r.error))) << out[0].toStdString();
    }
    for (const auto &[query, error] : large) {
        // Shortened because these texts can run to thousands of characters.
        SCOPED_TRACE(query.left(80).toStdString());
        const QStringList out = Rows(*admin, query);
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(out[0].startsWith(QLatin1Char('!') + QString::fromUtf8(error))) << out[0].left(200).toStdString();
    }
    // One comparison after both tables: had any of the refused texts changed the database, the
    // checksum would differ from the one taken before the first.
    EXPECT_EQ(DbChecksum(srv), before);
}

// Checks two forms of confinement: a table named for a closed object is refused outright, while a
// table shared by all objects is read with the foreign rows left out.
TEST_F(ClientQueries, RowsStayInsideTheObjectsOfTheRole)
{
    // the viewer's role may open object 1 only
    EXPECT_TRUE(Rows(*viewer, "SELECT Id FROM Schem_2").value(0).startsWith("!Отказано в доступе: объект 2 недоступен"));
    EXPECT_EQ(Rows(*admin, "SELECT Cod FROM Schem_2"), QStringList{"Чужая ТК"});
    // data-card tables give the rows of open objects only, dictionaries all rows
    EXPECT_EQ(Rows(*viewer, "SELECT IdObject, Id FROM TkInfo ORDER BY IdObject, Id"), (QStringList{"1|1", "1|2"}));
    // Role 1 may open both objects, so the administrator counts 2 rows of object 1 and 1 of object
    // 2.
    EXPECT_EQ(Rows(*admin, "SELECT COUNT(*) FROM TkInfo"), QStringList{"3"});
    // TKTypes has no object to filter by, so the viewer sees both of its rows.
    EXPECT_EQ(Rows(*viewer, "SELECT COUNT(*) FROM TKTypes"), QStringList{"2"});
    // also through a sub-select
    EXPECT_EQ(Rows(*viewer, "SELECT (SELECT MAX(Dlina) FROM TkInfo) AS M"), QStringList{"3"});
}

// Measures each shape and compares each pair in the server's dialect, then lets shapely compute
// the same from WKT. The script counts the differences, and the test passes when there are none.
TEST_F(ClientQueries, GeometryAgreesWithShapely)
{
    // Shapes as blobs here and as WKT for shapely; each polygon figure a polygon of its own.
    struct S { const char *wkt; QByteArray blob; };
    // The two forms of an entry must describe the same coordinates, because the script matches
    // them by position; a change in one form has to be made in the other.
    const S shapes[] = {
        {"POINT (0 0)", SavePointToBytes({0, 0})},
        {"POINT (3 1)", SavePointToBytes({3, 1})},
        {"LINESTRING (0 0, 10 0, 10 10)", SavePolylineToBytes({{0, 0}, {10, 0}, {10, 10}})},
        {"LINESTRING (-5 2, 15 2)", SavePolylineToBytes({{-5, 2}, {15, 2}})},
        {"POLYGON ((-1 -1, 4 -1, 4 4, -1 4, -1 -1))", Square(-1, -1, 5)},
        {"MULTIPOLYGON (((0 0, 4 0, 4 3, 0 3, 0 0)), ((20 0, 24 0, 24 3, 20 3, 20 0)))", TwoSquares()},
    };
    const int n = int(std::size(shapes));
    // Stored under Ids from 100 on, clear of the elements 1 to 6 made in SetUp, so that shape i is
    // element 100 + i in the queries below.
    srv.Run([&](ServerEngine &e) {
        for (int i = 0; i < n; ++i)
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, Shape) VALUES (1, ?, 52, ?)", {100 + i, shapes[i].blob});
    });
    QJsonArray ours;
    for (int i = 0; i < n; ++i) {
        const QStringList m = Rows(*admin, QStringLiteral("SELECT Shape.STArea() AS A, Shape.STLength() AS L FROM Schem_1 WHERE Id = %1").arg(100 + i));
        ASSERT_EQ(m.size(), 1) << m.value(0).toStdString();
        // Runs over ordered pairs, 6 * 6 = 36 with each shape against itself, because STContains
        // and STWithin give different answers when the two sides are exchanged.
        for (int j = 0; j < n; ++j) {
            const QStringList r = Rows(*admin, QStringLiteral(
                "SELECT A.Shape.STDistance(B.Shape), A.Shape.STContains(B.Shape), A.Shape.STCrosses(B.Shape), A.Shape.STWithin(B.Shape) "
                "FROM Schem_1 A, Schem_1 B WHERE A.Id = %1 AND B.Id = %2").arg(100 + i).arg(100 + j));
            ASSERT_EQ(r.size(), 1) << r.value(0).toStdString();
            // The measures and the relations stay in the joined form that Rows returns,
            // "area|length" and "distance|contains|crosses|within"; the script splits them at the
            // bars in this order.
            ours.append(QJsonArray{i, j, m[0], r[0]});
        }
    }
    QJsonArray wkts;
    for (const S &s : shapes)
        wkts.append(QString::fromLatin1(s.wkt));
    // Numbers may differ by up to 1e-9 for rounding, while the relations are 0 or 1 and so must
    // agree exactly. Each difference is printed with both tuples before the final count, which the
    // test looks for at the end of the output.
    const QString script = QStringLiteral(
        "import sys, json\n"
        "from shapely import wkt\n"
        "d = json.load(sys.stdin)\n"
        "g = [wkt.loads(t) for t in d['wkt']]\n"
        "bad = 0\n"
        "for i, j, m, r in d['ours']:\n"
        "    a, l = map(float, m.split('|'))\n"
        "    dist, c, x, w = r.split('|')\n"
        "    exp = (g[i].area, g[i].length, g[i].distance(g[j]), int(g[i].contains(g[j])), int(g[i].crosses(g[j])), int(g[i].within(g[j])))\n"
        "    got = (a, l, float(dist), int(c), int(x), int(w))\n"
        "    if any(abs(p - q) > 1e-9 for p, q in zip(exp, got)):\n"
        "        bad += 1; print(i, j, exp, got)\n"
        "print('bad', bad)\n");
    // The script goes on the command line and the data through standard input, which json.load
    // reads.
    const auto res = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script},
                                         QString::fromUtf8(QJsonDocument(QJsonObject{{"wkt", wkts}, {"ours", ours}}).toJson()));
    // Without a result, or with a Python message about an absent module, the test is skipped and
    // not failed, so a machine lacking shapely can still run the rest.
    if (!res || res->Err.contains("No module named"))
        GTEST_SKIP() << "python3-shapely is absent: the geometry cross-check is skipped";
    // A script that breaks off for another reason prints no final count, so it fails here and its
    // error output is shown.
    EXPECT_TRUE(res->Out.trimmed().endsWith("bad 0")) << res->Out.toStdString() << res->Err.toStdString();
}

TEST_F(ClientQueries, NewDictionaryRowsOnlyIntoDictionariesWithTheRight)
{
    // Builds the description through QJsonDocument, so quotes in a value are escaped properly and
    // reach the server as part of the value.
    const auto json = [](const char *table, const char *field, const QJsonValue &v) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"Table", table}, {"Field", field}, {"Value", v}}).toJson(QJsonDocument::Compact));
    };
    // The value contains a quote and SQL words and must be stored unchanged as the caption. The
    // result of the call is the Id of the new row, which the next check uses to read it back.
    const TestSession::Outcome ok = admin->Call("TableQuery", {"TKTypes", json("TKTypes", "Caption", "Полупроходная'); DROP TABLE Schem; --"), 1});
    ASSERT_FALSE(ok.fault) << ok.text.toStdString();
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM TKTypes WHERE Id = ?", {ok.result}).toString(), "Полупроходная'); DROP TABLE Schem; --");
    // Taken after the one permitted insert, so that the checksum covers the refused calls alone.
    const QByteArray before = DbChecksum(srv);
    struct R { TestSession *s; QString table; QString text; const char *error; };
    // Beyond the missing right and tables that are not dictionaries, two rules are easy to miss:
    // Id cannot be set by the caller although the column exists, and the table named inside the
    // description must be the same as the one in the call.
    const R refused[] = {
        {viewer.get(), "TKTypes", json("TKTypes", "Caption", "x"), "Отказано в доступе"},
        {admin.get(), "TkInfo", json("TkInfo", "Dlina", "1"), "Таблица \"TkInfo\" не является справочником"},
        {admin.get(), "Users", json("Users", "Login", "x"), "Таблица \"Users\" не является справочником"},
        {admin.get(), "TKTypes", json("TKTypes", "Nothing", "x"), "В справочнике \"TKTypes\" нет поля"},
        {admin.get(), "TKTypes", json("TKTypes", "Id", "7"), "В справочнике \"TKTypes\" нет поля"},
        {admin.get(), "TKTypes", json("spr_Nazn", "Cap", "x"), "Неверное описание новой записи"},
        {admin.get(), "TKTypes", "не JSON", "Неверное описание новой записи"},
    };
    for (const R &r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        const TestSession::Outcome o = r.s->Call("TableQuery", {r.table, r.text, 1});
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(r.error))) << o.text.toStdString();
    }
    // The description is a valid one; what makes the call fault is the last argument, 0 where the
    // accepted call had 1.
    EXPECT_TRUE(admin->Call("TableQuery", {"TKTypes", json("TKTypes", "Caption", "x"), 0}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
}

// The metadata through the real server: user-defined parameters become joins and fields, and
// every entry's query over all its fields runs on the demo network.
struct MetaOnServer : ClientQueries
{
    void SetUp() override
    {
        // Must come first, since it creates the administrator's session whose data module is used
        // next.
        ClientQueries::SetUp();
        savedDM = DM;
        // The global DM now leads to the administrator's session, so code that works through it
        // talks to this test's server. The previous value is kept for TearDown.
        DM = &admin->dm;
        CurrObjectId = 1;
    }
    void TearDown() override
    {
        // Put back before the fixture is destroyed; the session owns the data module, and DM would
        // otherwise point to an object that no longer exists.
        DM = savedDM;
        CurrObjectId = -1;
    }
    TDM *savedDM = nullptr;
};

// Follows user parameters from their rows in DopParams to metadata fields, into a generated query
// and its rows, and then through the removal of one and the addition of another.
TEST_F(MetaOnServer, UserParametersBecomeJoinsAndFields)
{
    // Parameters 7 and 8 belong to element type 3 and 9 to type 2, so 9 must not appear among the
    // fields of type 3. In ListValues each value stands between bars with # between them; a #
    // inside a value, as in 'плитка #2', must not split it.
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType, OrderNum, ListValues) VALUES "
                    "(7, 3, 'Покрытие', 4, 1, '|асфальт|#|плитка #2|'), (8, 3, 'Примечание', 0, 2, ''), (9, 2, 'Чужой', 1, 1, '')");
        e.Db().Exec("INSERT INTO DopParamsValues (IdObject, Id, IdParam, sValue, nValue) VALUES (1, 1, 7, NULL, 1), (1, 1, 8, 'сухо', NULL)");
    });
    // The parameters are inserted before Fill, which is what makes them available as fields of
    // this manager.
    TMetaElementsManadger m;
    m.Load_XML();
    m.Fill();
    // This pointer is used again after UpdateUserParams, so the update has to change the element
    // in place and not replace it.
    const TMetaElement *tk = m.GetElement(3, 0);
    const TMetaField p7 = m.GetField(3, 0, QStringLiteral("ПП_7"));
    EXPECT_EQ(p7.Group, gtUser);
    EXPECT_EQ(p7.aType, tpArrStr);
    EXPECT_EQ(p7.StrValues, (QStringList{"асфальт", "плитка #2"}));
    EXPECT_EQ(p7.ExpCod, "P_7");
    EXPECT_EQ(p7.TableAlies, "DPV_7");
    // The column depends on the kind of parameter: a text one reads sValue, while the list
    // parameter 7 is stored as a number in nValue.
    EXPECT_EQ(m.GetField(3, 0, QStringLiteral("ПП_8")).FieldCap, "sValue");
    EXPECT_EQ(m.GetField(3, 0, QStringLiteral("ПП_8")).Size, 250);
    // gtNil is the group of a field that was not found.
    EXPECT_EQ(m.GetField(3, 0, QStringLiteral("ПП_9")).Group, gtNil);
    // Each parameter has its own join to DopParamsValues, under an alias made from its Id. The
    // condition on IdParam keeps that join to one parameter, so several can stand side by side in
    // one row.
    EXPECT_EQ(tk->FindTable(QStringLiteral("DPV_7"))->ConnectCond, "DPV_7.Id=Schem.Id AND DPV_7.IdObject=#IdObject# AND DPV_7.IdParam=7");
    QString q;
    tk->GenQuery({QStringLiteral("Код"), QStringLiteral("ПП_7"), QStringLiteral("ПП_8")}, true, q, true);
    // element 2 lies outside today's period
    q.replace("#Id#", "Schem.Id IN (1,2,3)", Qt::CaseInsensitive).replace("#IdObject#", "1", Qt::CaseInsensitive);
    // Element 3 has no parameter values and still appears with NULLs, so the join must not drop
    // elements. Element 1 shows 1 for the list parameter, the stored number and not its caption.
    EXPECT_EQ(Rows(*admin, q), (QStringList{"1|ТК-1|1|сухо", "3|ТК-3|NULL|NULL"}));

    // a parameter added and one deleted: the user fields follow, the document's stay in order
    const int xmlFields = int(std::count_if(tk->Fields.begin(), tk->Fields.end(), [](const TMetaField &f) { return f.Group != gtUser; }));
    srv.Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType, OrderNum) VALUES (10, 3, 'Новый', 2, 5)");
    // Removes parameter 7 on the server; its stored values must go with it, as the last check of
    // the test shows.
    ASSERT_FALSE(admin->Call("DopParams", {7, 1, 0, 3}).fault);
    // Until this call the manager still holds the fields from Fill; neither the new row nor the
    // removal reaches it by itself.
    m.UpdateUserParams(3);
    EXPECT_EQ(m.GetField(3, 0, QStringLiteral("ПП_7")).Group, gtNil);
    EXPECT_EQ(tk->FindTable(QStringLiteral("DPV_7")), nullptr);
    // Parameter 10 has the OrderNum 5 against 2 for parameter 8, so it comes last.
    EXPECT_EQ(tk->Fields.back().Alies, "ПП_10");
    EXPECT_EQ(tk->Fields.back().aType, tpDate);
    // The first xmlFields entries must be free of user fields, which means that the update appends
    // them and does not mix them in.
    for (int i = 0; i < xmlFields; ++i)
        EXPECT_NE(tk->Fields[i].Group, gtUser);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM DopParamsValues WHERE IdParam = 7").toInt(), 0);
}

TEST_F(MetaOnServer, EveryEntryQueriesAllItsFieldsOnTheDemoNetwork)
{
    TMetaElementsManadger m;
    m.Load_XML();
    m.Fill();
    int runs = 0;
    for (const auto &e : m.Elements) {
        // Both flags of GenQuery are tried in each combination, four queries for an entry, as
        // either may change the joins and columns of the text.
        for (bool sprav : {false, true})
            for (bool withId : {false, true}) {
                QString q;
                e->GenQuery(e->GetFieldsCods(e->BaseNet), sprav, q, withId);
                // The placeholders have to be filled before sending, as the server refuses a text
                // in which one is left. Both # signs belong to the searched name, so replacing
                // #Id# does not touch #IdObject# or #IdKontur#.
                q.replace("#Id#", "Schem.Id IN (1,2,3)", Qt::CaseInsensitive).replace("#IdObject#", "1", Qt::CaseInsensitive)
                    .replace("#IdNetwork#", "1", Qt::CaseInsensitive).replace("#IdUserRes#", "1", Qt::CaseInsensitive)
                    .replace("#IdKontur#", "Schem.IdKontur IN (1,2,3)", Qt::CaseInsensitive).replace("#IdSchem#", "1", Qt::CaseInsensitive);
                const QStringList rows = Rows(*admin, q);
                // An empty result is accepted, since value(0) then gives an empty text; what fails
                // is a line beginning with "!". The entry's caption and the whole query are
                // printed to find the bad field or join.
                EXPECT_FALSE(rows.value(0).startsWith(QLatin1Char('!'))) << e->Cap.toStdString() << ": " << rows.value(0).toStdString() << "\n" << q.toStdString();
                ++runs;
            }
    }
    // 84 entries with four queries each make 336 runs. The fixed number fails when entries are
    // lost on loading, and has to be changed when the metadata gains or loses one.
    EXPECT_EQ(runs, 84 * 4);
}
