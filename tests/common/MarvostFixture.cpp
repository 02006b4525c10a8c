/*
 * Turns rows held in memory into three SQLite databases that tests can import from. Sample fills
 * the row vectors and packs their coordinates with MvXyb; Write then replaces each database file
 * in the folder and inserts the vectors in order, pointing one SqlDb object at one file after
 * another. Nothing here checks that ids, levels and blobs agree, so a test can put in faulty rows
 * on purpose.
 */
#include "MarvostFixture.h"
#include "db/SqlDb.h"
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>

// Each value, not each point, takes 4 bytes: {10, 0} becomes 10000 and 0, 8 bytes in all. An odd
// count is packed as it stands. A value must stay within about ±2147483 units, or its thousandths
// do not fit 32 bits.
QByteArray MvXyb(const std::vector<double> &Values)
{
    QByteArray b(qsizetype(Values.size() * 4), '\0');
    // Rounded, not cut off: a product that lands just under a whole number would otherwise lose a
    // thousandth.
    for (size_t i = 0; i < Values.size(); ++i)
        qToLittleEndian<qint32>(qint32(std::lround(Values[i] * 1000)), b.data() + 4 * i);
    return b;
}

namespace {
// The old file goes first because the CREATE TABLE statements have no IF NOT EXISTS and would fail
// in a folder written before.
void Fresh(SqlDb &db, const QString &path)
{
    QFile::remove(path);
    db.Open(path);
}
} // namespace

void TMarvostFixture::Write(const QString &Dir) const
{
    QDir().mkpath(Dir);
    SqlDb db;
    Fresh(db, QDir(Dir).filePath(QStringLiteral("MV_NEW_base.sqlite")));
    db.Exec(QStringLiteral("CREATE TABLE STREETS (ID INTEGER PRIMARY KEY, NAME TEXT, SOCR TEXT);"
                           "CREATE TABLE HOUSES (ID INTEGER PRIMARY KEY, ID_STREET INTEGER, NUM TEXT, KORP TEXT);"));
    // The inserts here and below name no columns, so the values bind by position and must follow
    // the order of the CREATE TABLE.
    for (const TMvStreet &s : Streets)
        db.Exec(QStringLiteral("INSERT INTO STREETS VALUES (?, ?, ?)"), {s.Id, s.Name, s.Socr});
    for (const TMvHouse &h : Houses)
        db.Exec(QStringLiteral("INSERT INTO HOUSES VALUES (?, ?, ?, ?)"), {h.Id, h.Street, h.Num, h.Korp});
    Fresh(db, QDir(Dir).filePath(QStringLiteral("MV_NEW_cn.sqlite")));
    db.Exec(QStringLiteral("CREATE TABLE LAYERS (NUM INTEGER PRIMARY KEY, NAME TEXT);"));
    for (const TMvLayer &l : Layers)
        db.Exec(QStringLiteral("INSERT INTO LAYERS VALUES (?, ?)"), {l.Num, l.Name});
    Fresh(db, QDir(Dir).filePath(QStringLiteral("MV_NEW_Twn.sqlite")));
    db.Exec(QStringLiteral("CREATE TABLE GRAPH (NUM INTEGER PRIMARY KEY, DLEVEL INTEGER, CLOSE INTEGER, ICOLOUR INTEGER, "
                           "ICOLBOUM INTEGER, WIDTH REAL, USEORDER INTEGER, XYB BLOB);"
                           "CREATE TABLE TEXTS (NUM INTEGER PRIMARY KEY, NAME TEXT, XCENTER REAL, YCENTER REAL, DLEVEL INTEGER, "
                           "ICOLTEXT INTEGER, XYB BLOB);"));
    for (const TMvGraph &g : Graph)
        db.Exec(QStringLiteral("INSERT INTO GRAPH VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {g.Num, g.Level, g.Close, g.Colour, g.ColBorder, g.Width, g.UseOrder, g.Xyb});
    for (const TMvText &t : Texts)
        db.Exec(QStringLiteral("INSERT INTO TEXTS VALUES (?, ?, ?, ?, ?, ?, ?)"), {t.Num, t.Name, t.X, t.Y, t.Level, t.Colour, t.Xyb});
    // one journal file, not WAL side files, for a folder that is copied around
    db.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db.Close();
}

// Rows refer to each other by plain numbers: houses 10 and 11 stand on street 1, house 12 on
// street 2; the lines use levels 1 and 2 and the texts level 7, all present in Layers.
TMarvostFixture TMarvostFixture::Sample()
{
    TMarvostFixture f;
    f.Streets = {{1, QStringLiteral("Ленина"), QStringLiteral("ул")}, {2, QStringLiteral("Садовая"), QStringLiteral("пер")}};
    f.Houses = {{10, 1, QStringLiteral("1"), QString()}, {11, 1, QStringLiteral("3"), QStringLiteral("2")}, {12, 2, QStringLiteral("5а"), QString()}};
    f.Layers = {{1, QStringLiteral("Кварталы")}, {2, QStringLiteral("Дороги")}, {7, QStringLiteral("Надписи улиц")}};
    f.Graph = {
        // a closed square of 5 vertices: a polygon
        {1, 1, 1, 0x00FF00, 0x0000FF, 0.5, 3, MvXyb({0, 0, 100, 0, 100, 100, 0, 100, 0, 0})},
        // a closed outline of 3 vertices (a degenerate triangle with its closing point): skipped
        {2, 1, 1, 0, 0, 1, 4, MvXyb({0, 0, 50, 50, 0, 0})},
        // an open line of 2 vertices: imported
        {3, 2, 0, 0, 0xFF0000, 2, 5, MvXyb({10, 10, 200, 10})},
        // CLOSE 1 with differing ends: an open line
        {4, 2, 1, 0, 0x808080, 1, 6, MvXyb({0, 200, 100, 250, 200, 200, 300, 260})},
        // one vertex: skipped
        {5, 2, 0, 0, 0, 1, 7, MvXyb({5, 5})},
        // a blob that is not a whole number of pairs: skipped with a message line
        {6, 2, 0, 0, 0, 1, 8, MvXyb({1, 2, 3})},
    };
    // The names 45, 90 and -45 give the angle of their own blob: (0, 0) to (10, 10) rises 10 over
    // 10, so 45 degrees. The first text runs flat.
    f.Texts = {
        {1, QStringLiteral("ул. Ленина"), 50, 50, 7, 0x0000FF, MvXyb({0, 0, 10, 0})},
        {2, QStringLiteral("45"), 60, 60, 7, 0, MvXyb({0, 0, 10, 10})},
        {3, QStringLiteral("90"), 70, 70, 7, 0, MvXyb({0, 0, 0, 10})},
        {4, QStringLiteral("-45"), 80, 80, 7, 0, MvXyb({0, 0, 10, -10})},
    };
    return f;
}
