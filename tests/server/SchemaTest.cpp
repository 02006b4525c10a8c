// The server's schema scripts: one number per file, and a database made by earlier scripts
// upgrades in place at the next start; the wire types of columns and the ids of new elements.
#include "ServerTestKit.h"
#include "methods/Edges.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks the SQLite schema at three levels: the script files, the SqlDb layer that runs
// statements, and a server started on a database. Tests of SqlDb open a file in a temporary
// directory; tests of the server use TestServer and reach its database through Run, Exec and
// Scalar. The upgrade tests join the two: they build an older database with SqlDb, let that object
// go, then start servers one after another on the same path and compare what the tables hold.
TEST(Schema, EveryScriptHasItsOwnNumber)
{
    const QStringList files = QDir(QStringLiteral(VELMOR_SOURCE_DIR "/server/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QMap<QString, QString> byNumber;
    static const QRegularExpression name(QStringLiteral("^(\\d{3})_\\w+\\.sql$"));
    for (const QString &f : files) {
        const QRegularExpressionMatch m = name.match(f);
        EXPECT_TRUE(m.hasMatch()) << f.toStdString() << ": expected NNN_name.sql";
        // 001_base.sql gives the key 001. A name that does not match gives an empty key, so a
        // second such name is also reported as sharing its number.
        const QString n = m.captured(1);
        EXPECT_FALSE(byNumber.contains(n)) << f.toStdString() << " and " << byNumber.value(n).toStdString() << " share " << n.toStdString();
        byNumber.insert(n, f);
    }
}

TEST(Schema, DatabaseOfTheFirstScriptUpgradesInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    {
        // The SqlDb lives in this block only, so it is gone before a server opens the same file.
        SqlDb db;
        db.Open(path);
        QFile base(QStringLiteral(":/schema/001_base.sql"));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        db.ExecScript(QString::fromUtf8(base.readAll()));
        db.Exec("INSERT INTO Roles (Id, Caption) VALUES (1, 'Роль')");
        db.Exec("INSERT INTO Users (Id, Login, IdRole, Params) VALUES (1, 'old', 1, '{\"a\":1}')");
        // The column must be missing here, or finding it after the start would prove nothing about
        // the upgrade.
        ASSERT_FALSE(db.TableFields("Users").contains("ColorsParams"));
    }
    // The first start upgrades the file; the second meets it already upgraded, so a step that
    // cannot run twice would show here.
    for (int start = 0; start < 2; ++start) {
        TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
        srv.Run([&](ServerEngine &e) {
            EXPECT_TRUE(e.Db().TableFields("Users").contains("ColorsParams"));
            EXPECT_TRUE(e.Db().TableExists("KonturViews"));
            EXPECT_EQ(e.Db().Scalar("SELECT Params FROM Users WHERE Login = 'old'").toString(), QStringLiteral("{\"a\":1}"));
            EXPECT_EQ(e.Db().Scalar("SELECT COUNT(*) FROM Users").toInt(), 1) << "an existing database is not seeded again";
        });
    }
}

// Deleting a large document frees its pages without writing them again: the log takes the few
// pages of the table, not the document once more.
TEST(Schema, ADeletedDocumentsPagesAreNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("files.db"));
    SqlDb db;
    db.Open(path);
    db.Exec(QStringLiteral("CREATE TABLE Files (Id INTEGER PRIMARY KEY, Data BLOB)"));
    const QByteArray bytes(4 * 1024 * 1024, 'x');
    db.Exec(QStringLiteral("INSERT INTO Files (Id, Data) VALUES (1, ?)"), {bytes});
    // The checkpoint moves the inserted document into the database file and cuts the log to zero
    // bytes, so the size measured below comes from the DELETE alone.
    db.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    db.Exec(QStringLiteral("DELETE FROM Files WHERE Id = 1"));
    // The limit is a tenth of 4 MiB, 419430 bytes. SQLite's secure_delete, when fully on,
    // overwrites freed content with zeros, which would send about the whole document through the
    // log.
    EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), bytes.size() / 10) << "the freed pages were written to the log";
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Files")).toInt(), 0);
}

// A table that holds rows of an object's elements is declared for the copy of variants, with a
// column that names the element (or a row of a declared parent table).
TEST(Schema, EveryTableOfElementRowsIsDeclared)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        SqlDb &db = e.Db();
        // The two lists are compared both ways: each table found here needs a row in ElemTables,
        // and each row of ElemTables needs a table found here.
        const QStringList tables = ElementRowTables(db);
        EXPECT_TRUE(tables.contains(QStringLiteral("TkInfo")));
        EXPECT_TRUE(tables.contains(QStringLiteral("ElemSchems")));
        for (const QString &t : tables) {
            SqlQuery q(db, QStringLiteral("SELECT ElemColumn, Parent FROM ElemTables WHERE Name = ?"));
            q.BindAll({t});
            if (!q.Next()) {
                ADD_FAILURE() << t.toStdString() << " holds rows of elements: declare it in ElemTables, or a variant leaves its rows behind";
                // Without a declaration there is no row to read the column and the parent from.
                continue;
            }
            // SQLite does not tell names apart by letter case, so neither do these comparisons.
            EXPECT_TRUE(db.TableFields(t).contains(q.Value(0).toString(), Qt::CaseInsensitive)) << t.toStdString();
            // An empty Parent means the table stands by itself; a parent that is named must be in
            // the same list of tables.
            const QString parent = q.Value(1).toString();
            EXPECT_TRUE(parent.isEmpty() || tables.contains(parent, Qt::CaseInsensitive)) << t.toStdString();
        }
        // The way back: a declaration left over from a removed table, or with a misspelt name,
        // fails here.
        SqlQuery declared(db, QStringLiteral("SELECT Name FROM ElemTables"));
        while (declared.Next())
            EXPECT_TRUE(tables.contains(declared.Value(0).toString(), Qt::CaseInsensitive)) << declared.Value(0).toString().toStdString();
    });
}

// A database made when the element rectangle was REAL: at the next start its columns are INTEGER,
// the values rounded (halves to even), everything else of the rows kept, change stamps included.
TEST(Schema, ElementRectanglesOfAnOlderDatabaseBecomeIntegers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    QStringList stamps;
    {
        SqlDb db;
        db.Open(path);
        QDir schema(QStringLiteral(":/schema"));
        // Sorting by name runs the scripts in the order of their numbers, since each name starts
        // with three digits.
        for (const QString &f : schema.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(schema.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(file.readAll());
            // The older form is made by editing the script's text: "XMin INTEGER," becomes "XMin
            // REAL,", and so on for the four sides.
            if (f.startsWith(QLatin1String("040_"))) {
                for (const char *side : {"XMin", "XMax", "YMin", "YMax"})
                    text.replace(QStringLiteral("%1 INTEGER,").arg(QLatin1String(side)), QStringLiteral("%1 REAL,").arg(QLatin1String(side)));
            }
            db.ExecScript(text);
        }
        // The replacement says nothing when it finds no match, for example after a change of
        // spacing in the script. This check stops the test then, as it would otherwise start from
        // INTEGER columns.
        ASSERT_EQ(db.Scalar("SELECT group_concat(type) FROM pragma_table_info('Schem') WHERE name IN ('XMin', 'XMax', 'YMin', 'YMax')").toString(),
                  QStringLiteral("REAL,REAL,REAL,REAL"));
        db.Exec("INSERT INTO Objects (Id, Caption) VALUES (1, 'Старая сеть')");
        // The first row holds halves on both sides of zero: to even, 2.5 gives 2 and 3.5 gives 4,
        // where rounding away from zero would give 3 for 2.5. The second has a value just under a
        // half and the two halves next to zero, the third has no rectangle.
        db.Exec("INSERT INTO Schem (IdObject, Id, Tip, Cod, XMin, XMax, YMin, YMax) VALUES "
                "(1, 1, 3, 'ТК-1', 2.5, 3.5, -2.5, -3.5), (1, 2, 2, '', 1234.4999, -0.5, 0.5, 7), (1, 3, 5, 'Дом', NULL, NULL, NULL, NULL)");
        // The stamps are read before the upgrade, as the expected rows below must carry the same
        // ones.
        SqlQuery q(db, QStringLiteral("SELECT WhenUpdated FROM Schem ORDER BY Id"));
        while (q.Next())
            stamps << q.Value(0).toString();
    }
    // stamps[0] to stamps[2] are used below, so there must be exactly three.
    ASSERT_EQ(stamps.size(), 3);
    // One line of text per row. The typeof beside each coordinate is needed because a REAL 2.0 can
    // print as 2 as well.
    const auto rows = [](SqlDb &db) {
        QStringList out;
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip, Cod, WhenUpdated, XMin, typeof(XMin), XMax, typeof(XMax), YMin, typeof(YMin), "
                                      "YMax, typeof(YMax) FROM Schem ORDER BY Id"));
        while (q.Next()) {
            QStringList r;
            for (int i = 0; i < q.ColumnCount(); ++i)
                r << q.Value(i).toString();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    };
    // A NULL prints as empty text with the type null, so the third row shows that a missing
    // rectangle is not turned into zeros.
    const QStringList upgraded{QStringLiteral("1|3|ТК-1|%1|2|integer|4|integer|-2|integer|-4|integer").arg(stamps[0]),
                               QStringLiteral("2|2||%1|1234|integer|0|integer|0|integer|7|integer").arg(stamps[1]),
                               QStringLiteral("3|5|Дом|%1||null||null||null||null").arg(stamps[2])};
    // A database made from nothing serves as the pattern: the upgraded table must have the same
    // columns, none lost or left over.
    QStringList freshColumns;
    {
        TestServer fresh;
        fresh.Run([&](ServerEngine &e) { freshColumns = e.Db().TableFields(QStringLiteral("Schem")); });
    }
    // Both lists are sorted because an upgraded table may hold its columns in another order.
    freshColumns.sort();
    for (int start = 0; start < 2; ++start) {
        TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
        srv.Run([&](ServerEngine &e) {
            SqlDb &db = e.Db();
            EXPECT_EQ(db.Scalar("SELECT group_concat(type) FROM pragma_table_info('Schem') WHERE name IN ('XMin', 'XMax', 'YMin', 'YMax')").toString(),
                      QStringLiteral("INTEGER,INTEGER,INTEGER,INTEGER"));
            EXPECT_EQ(rows(db), upgraded);
            QStringList columns = db.TableFields(QStringLiteral("Schem"));
            columns.sort();
            EXPECT_EQ(columns, freshColumns);
        });
    }
    // The change stamps are kept up again.
    TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
    // The statement does not set WhenUpdated itself. In SQLite a dropped table takes its triggers
    // with it, so an upgrade that replaces the table must also bring back what keeps the stamps.
    srv.Exec("UPDATE Schem SET Cod = 'ТК-1а' WHERE Id = 1");
    EXPECT_NE(srv.Scalar("SELECT WhenUpdated FROM Schem WHERE Id = 1").toString(), stamps[0]);
}

// Kept statements and field lists follow the schema, and a statement in use is never handed out
// twice.
TEST(Schema, KeptStatementsFollowTheSchema)
{
    QTemporaryDir dir;
    SqlDb db;
    db.Open(dir.filePath(QStringLiteral("kept.db")));
    db.Exec(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, A TEXT)"));
    EXPECT_EQ(db.TableFields(QStringLiteral("T")), QStringList({"Id", "A"}));
    // U is asked for before it exists, so an empty list kept from this call would be caught once
    // the table is made.
    EXPECT_TRUE(db.TableFields(QStringLiteral("U")).isEmpty());
    db.Exec(QStringLiteral("INSERT INTO T (Id, A) VALUES (?, ?)"), {1, QStringLiteral("x")});
    db.Exec(QStringLiteral("INSERT INTO T (Id, A) VALUES (?, ?)"), {2, QStringLiteral("y")});

    db.ExecScript(QStringLiteral("ALTER TABLE T ADD COLUMN B INTEGER; CREATE TABLE U (Id INTEGER)"));
    // The lower-case name must find the same table, and the list must include the column just
    // added.
    EXPECT_EQ(db.TableFields(QStringLiteral("t")), QStringList({"Id", "A", "B"}));
    EXPECT_EQ(db.TableFields(QStringLiteral("U")), QStringList({"Id"}));

    // The same text nested in itself: the inner query runs a statement of its own.
    const QString sql = QStringLiteral("SELECT Id FROM T WHERE Id >= ? ORDER BY Id");
    QList<int> pairs;
    // Both queries use one text while the outer is still between rows. If they shared a statement,
    // binding and stepping the inner one would move the outer one too.
    SqlQuery outer(db, sql);
    outer.Bind(1, 1);
    while (outer.Next()) {
        SqlQuery inner(db, sql);
        inner.Bind(1, outer.Value(0));
        while (inner.Next())
            pairs << outer.Value(0).toInt() * 10 + inner.Value(0).toInt();
    }
    // Outer 1 meets inner 1 and 2, giving 11 and 12; outer 2 meets only 2, giving 22.
    EXPECT_EQ(pairs, QList<int>({11, 12, 22}));
    // A statement given back comes again reset, without its old bindings.
    EXPECT_EQ(db.Scalar(sql, {2}).toInt(), 2);
    EXPECT_FALSE(db.Scalar(QStringLiteral("SELECT ? IS NULL")).toInt() == 0);
    // Both rows were inserted before column B was added, so both hold NULL in it.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE B IS NULL")).toInt(), 2);
    // SQLite refuses to drop a table that a running SELECT still reads, so this comes after both
    // loops have run to their end.
    db.Exec(QStringLiteral("DROP TABLE T"));
    // This text has run before, and a statement kept for it must fail now instead of answering for
    // the dropped table.
    EXPECT_THROW(db.Scalar(sql, {1}), SqlError);
}

// A column's wire type follows its declared type, letters in any case; a column without one
// takes the type of its value.
TEST(Schema, ColumnsAreTypedByTheirDeclaredType)
{
    QTemporaryDir dir;
    SqlDb db;
    db.Open(dir.filePath(QStringLiteral("types.db")));
    using vlproto::FieldType;
    // The near misses matter most: BIGINT must not end as Integer though it contains INT, BITS is
    // not BIT, and POINT is Integer, as in SQLite's own rule that a type containing INT has
    // integer affinity.
    const struct
    {
        const char *decl;
        FieldType type;
    } cases[] = {
        {"BIGINT", FieldType::LargeInt},   {"bigint", FieldType::LargeInt},      {"INTEGER", FieldType::Integer},
        {"int", FieldType::Integer},       {"SmallInt", FieldType::Integer},     {"BOOLEAN", FieldType::Boolean},
        {"bit", FieldType::Boolean},       {"BITS", FieldType::String},          {"REAL", FieldType::Float},
        {"float", FieldType::Float},       {"Double precision", FieldType::Float}, {"NUMERIC(10,2)", FieldType::Float},
        {"DATETIME", FieldType::DateTime}, {"timestamp", FieldType::DateTime},  {"BLOB", FieldType::Blob},
        {"image", FieldType::Blob},        {"VARBINARY", FieldType::Blob},      {"Geometry", FieldType::Blob},
        {"TEXT", FieldType::String},       {"varchar(40)", FieldType::String},  {"POINT", FieldType::Integer},
    };
    QStringList columns;
    for (size_t i = 0; i < std::size(cases); ++i)
        columns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(cases[i].decl));
    // The column without a type comes last, so its index equals the number of cases.
    columns << QStringLiteral("bare");
    db.Exec(QStringLiteral("CREATE TABLE Typed (%1)").arg(columns.join(QLatin1Char(','))));
    // The other columns stay NULL, so their types can come only from the declarations. 3000000000
    // is above 2147483647, the largest 32-bit integer, hence LargeInt for the bare column.
    db.Exec(QStringLiteral("INSERT INTO Typed (bare) VALUES (3000000000)"));
    SqlQuery q(db, QStringLiteral("SELECT * FROM Typed"));
    ASSERT_TRUE(q.Next());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(int(q.ColumnType(int(i))), int(cases[i].type)) << cases[i].decl;
    EXPECT_EQ(int(q.ColumnType(int(std::size(cases)))), int(FieldType::LargeInt));
}

// A new element id passes both the object's counter and the largest id stored there; the next
// one follows it.
TEST(Schema, NewElementIdsPassTheCounterAndTheLargestStoredId)
{
    TestServer srv;
    const struct
    {
        // With 5 and 7 stored, a counter of 20 gives 21 and a counter of 3 gives 8. Negative ids
        // do not pull the start below 1: -4 alone gives 1, not -3.
        std::vector<int> stored;
        int counter; // -1: the object has none yet
        int expected;
    } cases[] = {
        {{}, -1, 1}, {{5, 7}, -1, 8}, {{5, 7}, 20, 21}, {{5, 7}, 3, 8}, {{-4}, -1, 1}, {{-4}, 0, 1},
    };
    int object = 100;
    for (const auto &c : cases) {
        // Each case gets an object of its own, from 101 up, so no counter or stored id carries
        // over.
        ++object;
        srv.Exec(QStringLiteral("INSERT INTO Objects (Id, IdFrom, Caption) VALUES (?, 0, 'Объект')"), {object});
        for (int id : c.stored)
            srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip) VALUES (?, ?, 3)"), {object, id});
        if (c.counter >= 0)
            srv.Exec(QStringLiteral("INSERT INTO SchemIdSeq (IdObject, LastId) VALUES (?, ?)"), {object, c.counter});
        int first = 0, second = 0;
        // The second call finds the counter as the first one left it, although no element was
        // stored between them.
        srv.Run([&](ServerEngine &e) {
            first = NextElementId(e.Db(), object);
            second = NextElementId(e.Db(), object);
        });
        EXPECT_EQ(first, c.expected) << "object " << object;
        EXPECT_EQ(second, c.expected + 1) << "object " << object;
        // The counter holds the last id given out: for 5, 7 and a counter of 20 the ids are 21 and
        // 22, and LastId ends at 22. Where the object had no counter, the row must have been made
        // by the calls.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT LastId FROM SchemIdSeq WHERE IdObject = ?"), {object}).toInt(), c.expected + 1);
    }
}

TEST(Schema, EveryChangeOfTheNetworksElementsGivesTheNetworkANewStamp)
{
    TestServer srv;
    const auto stamp = [&srv] { return srv.Scalar(QStringLiteral("SELECT Stamp FROM NetworkStamp WHERE Id = 1")).toLongLong(); };
    // No trigger of one script may take the name of another's.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE '%NetworkStamp%' "
                                        "AND tbl_name = 'Schem'")).toInt(),
              3);
    // The order matters: the first statement makes element 900001, the ones between work on it and
    // the last deletes it. Moving the rectangle gives no new stamp, nor does setting Tip to the 4
    // it already has.
    struct Case
    {
        const char *sql;
        bool changes;
    } cases[] = {
        {"INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod) VALUES (1, 900001, 3, 1, 1, 'ТК-900')", true},
        {"UPDATE Schem SET Tip = 4 WHERE IdObject = 1 AND Id = 900001", true},
        {"UPDATE Schem SET Cod = 'ТК-901' WHERE IdObject = 1 AND Id = 900001", true},
        {"UPDATE Schem SET IdNetwork = 2 WHERE IdObject = 1 AND Id = 900001", true},
        {"UPDATE Schem SET XMin = 10, XMax = 20 WHERE IdObject = 1 AND Id = 900001", false},
        {"UPDATE Schem SET Tip = 4 WHERE IdObject = 1 AND Id = 900001", false},
        {"INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 900001, 1, 2)", true},
        {"DELETE FROM Schem WHERE IdObject = 1 AND Id = 900001", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const qint64 before = stamp();
        srv.Exec(QString::fromUtf8(c.sql));
        // Only a difference is asked for, so the test does not rely on how the next stamp is
        // formed.
        EXPECT_EQ(stamp() != before, c.changes);
    }
}
