// MapInfo interchange pairs: the text we write, what we read back, damaged input, and GDAL as
// the independent reader and writer.
#include "ExchangeTestKit.h"
#include "exchange/ExchangeIO.h"
#include "exchange/VLMapInfo.h"
#include "geo/SystemCoordinates.h"

#include <QDir>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Gives the MIF part decoded, with its CR LF line ends kept, which is why the tests split on both
// characters. The MID part is handed out as raw bytes, and just when the caller asks for it.
QString MifText(const TMapInfoFile &F, QByteArray *Mid = nullptr)
{
    QByteArray mif, mid;
    F.SaveToBytes(mif, mid);
    if (Mid)
        *Mid = mid;
    return FromCp1251(mif);
}

// Reads a pair given as UTF-8 texts (stored as windows-1251 with CR LF).
bool ReadTexts(TMapInfoFile &F, const QString &Mif, const QString &Mid)
{
    QString mif = Mif, mid = Mid;
    // Each LF gains a CR, so the texts passed in must use bare LF. A backslash followed by the
    // letter n inside a quoted text is not a line break and stays as it is.
    mif.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    mid.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return F.ReadFromBytes(ToCp1251(mif), ToCp1251(mid));
}

const char *const Header = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                           "CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nColumns 2\n  Id Integer\n  Name Char(20)\nData\n\n";

} // namespace

// Y is stored pointing down and written with its sign turned, so -20 becomes 20. The expected
// lines are checked by position, so a clause added or lost anywhere shifts all the checks after
// it.
TEST(VLMapInfoWrite, ObjectsAndClausesAreWrittenAsTheFormatLaysThemOut)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    f.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    f.AddColumn(QStringLiteral("Name"), QStringLiteral("char (20)"));
    f.AddPoint({10.5, -20}, 35, 255, 12)->AddData(QStringLiteral("1"));
    f.AddPolyline({{0, 0}, {10, -10}}, 2, 100);
    // A fill colour of -1 means no fill and is written as BRUSH (1,0).
    f.AddPolygon({{{0, 0}, {10, 0}, {10, -10}}}, 1, 5, -1);
    // A real fill colour uses pattern 2 and appears twice, in decimal: 0xABCDEF is 11259375.
    f.AddRectangle({1, -1}, {2, -2}, 1, 0, 0xABCDEF);
    // Bold counts 1, italic 2 and underline 4, so bold with underline gives the style 5 in the
    // FONT clause. Quotes inside the text are doubled.
    f.AddText(QStringLiteral("Надпись \"A\""), {1, -1}, {5, -3}, QStringLiteral("Arial"), true, false, true, 7, 30);
    const QString mif = MifText(f);
    const QStringList lines = mif.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Version 300", "Charset \"WindowsCyrillic\"", "Delimiter \",\""}));
    // The bounds cover all objects: 10.5 and 20 both come from the point, the rest lie nearer to
    // the origin.
    EXPECT_EQ(lines[3], QStringLiteral("CoordSys NonEarth Units \"m\" Bounds (0, 0) (10.5, 20)"));
    EXPECT_EQ(lines.mid(4, 6), (QStringList{"COLUMNS 2", "Id integer", "Name char (20)", "", "DATA", ""}));
    EXPECT_EQ(lines.mid(10, 2), (QStringList{"POINT 10.5 20", "Symbol (35,255,12)"}));
    EXPECT_EQ(lines.mid(12, 4), (QStringList{"PLINE 2", "0 0", "10 10", "PEN (2.0,2,100)"}));
    EXPECT_EQ(lines.mid(16, 7), (QStringList{"REGION 1", "3", "0 0", "10 0", "10 10", "PEN (1.0,2,5)", "BRUSH (1,0)"}));
    EXPECT_EQ(lines.mid(23, 3), (QStringList{"RECT 1 1 2 2", "PEN (1.0,2,0)", "BRUSH (2,11259375,11259375)"}));
    EXPECT_EQ(lines.mid(26, 4), (QStringList{"TEXT \"Надпись \"\"A\"\"\"", "1 1 5 3", "FONT (\"Arial\",5,0,7)", "Angle 30"}));
}

// The Mercator system with code 3857 gets an Earth projection. A system with another code, one
// without any, and no system at all are written as plain metres.
TEST(VLMapInfoWrite, CoordSysLineFollowsTheSystem)
{
    TSystemCoord merc(2, QStringLiteral("Pseudo-Mercator"), QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"), 3857, 1);
    TSystemCoord utm(3, QStringLiteral("UTM 37N"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1);
    TSystemCoord local(5, QStringLiteral("Условная"), QString(), 0, 1);
    struct
    {
        TSystemCoord *SC;
        const char *Start;
    } rows[] = {{&merc, "CoordSys Earth Projection 10, 157, \"m\", 0.000000 Bounds ("},
                {&utm, "CoordSys NonEarth Units \"m\" Bounds ("},
                {&local, "CoordSys NonEarth Units \"m\" Bounds ("},
                {nullptr, "CoordSys NonEarth Units \"m\" Bounds ("}};
    for (const auto &r : rows) {
        TMapInfoFile f(r.SC, QStringLiteral(","));
        f.AddPoint({1, -2}, 35, 0, 12);
        // Index 3 is the CoordSys line, after the version, charset and delimiter. The start alone
        // is compared because the bounds follow from the point.
        EXPECT_TRUE(MifText(f).split(QStringLiteral("\r\n"))[3].startsWith(QString::fromUtf8(r.Start))) << r.Start;
    }
}

TEST(VLMapInfoWrite, MidQuotesTextColumnsAndKeepsRowsAligned)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    f.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    f.AddColumn(QStringLiteral("Name"), QStringLiteral("char (40)"));
    f.AddColumn(QStringLiteral("Val"), QStringLiteral("float"));
    TMI_Object *a = f.AddPoint({0, 0}, 35, 0, 12);
    a->AddData(QStringLiteral("1"));
    a->AddData(QStringLiteral("ТК-5, \"Северная\""));
    a->AddData(QStringLiteral("1.5"));
    f.AddPoint({1, 1}, 35, 0, 12); // no values: an empty row keeps the next one in place
    TMI_Object *c = f.AddPoint({2, 2}, 35, 0, 12);
    // Two values are missing. The text column is filled up with empty quotes and the number column
    // with nothing, so the row still has both delimiters.
    c->AddData(QStringLiteral("3"));
    QByteArray mid;
    MifText(f, &mid);
    // Quotes surround values of text columns even when these are empty, and a quote inside a value
    // is doubled. The comma in the name is therefore not read as a delimiter.
    EXPECT_EQ(FromCp1251(mid), QStringLiteral("1,\"ТК-5, \"\"Северная\"\"\",1.5\r\n,\"\",\r\n3,\"\",\r\n"));
}

TEST(VLMapInfoRead, WhatWeWriteReadsBack)
{
    QTemporaryDir dir;
    // The folder's name has dots while the file's name has none, so a search for the extension
    // over the whole path would cut it in the wrong place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("папка.с.точкой")));
    const QString name = dir.filePath(QStringLiteral("папка.с.точкой/экспорт"));
    TMapInfoFile f(nullptr, QStringLiteral(","));
    f.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    f.AddColumn(QStringLiteral("Name"), QStringLiteral("char (40)"));
    TMI_Object *p = f.AddPoint({10.5, -20}, 35, 255, 12);
    p->AddData(QStringLiteral("1"));
    p->AddData(QStringLiteral("Котельная, \"Центр\""));
    TMI_Polyline *two = f.AddPolyline({{0, 0}, {10, -10}}, 2, 100);
    // Written straight into the vertexes, past the builder, so this section does not widen the
    // bounds.
    two->vertexes.push_back({{20, -20}, {30, -30}, {40, -40}});
    two->AddData(QStringLiteral("2"));
    two->AddData(QStringLiteral("ABC"));
    // The second ring lies inside the first; both must come back as parts of one polygon.
    f.AddPolygon({{{0, 0}, {10, 0}, {10, -10}, {0, -10}}, {{2, -2}, {4, -2}, {4, -4}}}, 1, 5, 0xFF00)->AddData(QStringLiteral("3"));
    f.AddText(QStringLiteral("Надпись"), {1, -1}, {5, -3}, QStringLiteral("Times New Roman"), false, true, false, 7, 45)
        ->AddData(QStringLiteral("4"));
    ASSERT_TRUE(f.Save(name)) << f.ErrorText().toStdString();
    EXPECT_TRUE(QFile::exists(name + ".mif"));
    EXPECT_TRUE(QFile::exists(name + ".mid"));

    TMapInfoFile r(nullptr, QStringLiteral(","));
    ASSERT_TRUE(r.Read(name + ".mif")) << r.ErrorText().toStdString();
    ASSERT_EQ(r.ObjectsCount(), 4);
    ASSERT_EQ(r.FieldsCount(), 2);
    EXPECT_EQ(r.GetField(1).name, QStringLiteral("Name"));
    EXPECT_EQ(r.GetField(1).tip, QStringLiteral("char (40)"));
    auto *pt = dynamic_cast<TMI_Point *>(r.GetObject(0));
    ASSERT_TRUE(pt);
    // The sign of Y is turned on writing and turned back on reading, so the stored point is the
    // same again.
    EXPECT_EQ(pt->pos, (TRealPoint{10.5, -20}));
    EXPECT_EQ(pt->symbol.color, 255);
    // Column names are matched without regard to case, and a name that isn't there gives an empty
    // string.
    EXPECT_EQ(pt->GetValueByCod(QStringLiteral("NAME")), QStringLiteral("Котельная, \"Центр\""));
    EXPECT_EQ(pt->GetValueByCod(QStringLiteral("id")), QStringLiteral("1"));
    EXPECT_EQ(pt->GetValueByCod(QStringLiteral("other")), QString());
    auto *pl = dynamic_cast<TMI_Polyline *>(r.GetObject(1));
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->PartsCount(), 2);
    EXPECT_EQ(pl->vertexes[1], (TRealPointsArr{{20, -20}, {30, -30}, {40, -40}}));
    EXPECT_EQ(pl->pen.width, 2);
    EXPECT_EQ(pl->pen.color, 100);
    auto *rg = dynamic_cast<TMI_Polygon *>(r.GetObject(2));
    ASSERT_TRUE(rg);
    EXPECT_EQ(rg->PartsCount(), 2);
    EXPECT_EQ(rg->brush.color, 0xFF00);
    auto *tx = dynamic_cast<TMI_Text *>(r.GetObject(3));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->text, QStringLiteral("Надпись"));
    EXPECT_EQ(tx->font.name, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(tx->font.isItalic);
    EXPECT_EQ(tx->angle, 45);
    EXPECT_EQ(tx->pos2, (TRealPoint{5, -3}));
    // bounds of the header: the builders' points (the second section was added by hand)
    EXPECT_EQ(r.MinX, 0);
    // The added section reaches x = 40, yet the maximum is 10.5: the reader takes the bounds
    // written in the header and doesn't work them out again.
    EXPECT_EQ(r.MaxX, 10.5);
    EXPECT_EQ(r.MinY, -20);
    EXPECT_EQ(r.MaxY, 0);
    EXPECT_FALSE(r.IsGeografic()) << "the file says NonEarth";
}

// Spacing, letter case and clause order differ here from our own output. Clauses the importer has
// no use for, such as Center, Justify and Smooth, must be passed over without upsetting the object
// that follows.
TEST(VLMapInfoRead, ClausesAsOtherWritersPutThem)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    ASSERT_TRUE(ReadTexts(f,
                          QString::fromUtf8(Header)
                              + "Region  1\n  4\n0 0\n0 10\n10 10\n0 0\n    Pen (1,2,0)\n    Brush (1,0,16777215)\n    Center 3 3\n"
                                "Text\n    \"Многострочная\\nнадпись\"\n    1 2 3 4\n    Font (\"Arial\",5,0,255)\n    Justify Center\n"
                                "Point 5 5\n    Symbol (\"pin.bmp\",255,24,0)\n"
                                "Text \"X\"\n 0 0 1 1\n    Font (\"Arial\",257,0,0)\n"
                                "MultiPoint 3\n1 1\n2 2 3 3\n    Symbol (35,0,12)\n"
                                "Pline Multiple 2\n 2\n0 0\n1 1\n 2\n2 2\n3 3\n    Pen (1,2,0)\n    Smooth\n"
                                "Collection 2\n  Region 1\n  3\n0 0\n1 0\n1 1\n    Brush (2,255,0)\n  Pline 2\n5 5\n6 6\n    Pen (3,2,99)\n",
                          "1,\"a\"\n2,\"b\"\n3,\"c\"\n4,\"d\"\n5,\"e\"\n6,\"f\"\n7,\"g\"\n"))
        << f.ErrorText().toStdString();
    ASSERT_EQ(f.ObjectsCount(), 7);
    // Pattern 1 is "no fill", so the white colour given with it is ignored and -1 stored.
    EXPECT_EQ(dynamic_cast<TMI_Polygon *>(f.GetObject(0))->brush.color, -1);
    auto *t = dynamic_cast<TMI_Text *>(f.GetObject(1));
    // The two characters backslash and n in the file stand for a line break in the text.
    EXPECT_EQ(t->text, QStringLiteral("Многострочная\nнадпись"));
    // Style 5 is 1 + 4, bold and underline.
    EXPECT_TRUE(t->font.isBold);
    EXPECT_FALSE(t->font.isItalic);
    EXPECT_TRUE(t->font.isUnderline);
    // A symbol made from a picture begins with a file name, which moves the colour to the second
    // place and the size to the third.
    EXPECT_EQ(dynamic_cast<TMI_Point *>(f.GetObject(2))->symbol.size, 24);
    auto *t2 = dynamic_cast<TMI_Text *>(f.GetObject(3));
    EXPECT_FALSE(t2->font.isBold || t2->font.isItalic || t2->font.isUnderline) << "style 257";
    // The third point shares a line with the second, so coordinates are read number by number, not
    // line by line.
    EXPECT_EQ(f.GetObject(4)->PartsCount(), 3);
    EXPECT_EQ(f.GetObject(4)->Center(2), (TRealPoint{3, -3}));
    // Both sections of the multiple polyline belong to one object and so use one MID row.
    EXPECT_EQ(f.GetObject(5)->PartsCount(), 2);
    auto *c = dynamic_cast<TMI_Collection *>(f.GetObject(6));
    ASSERT_EQ(c->PartsCount(), 2);
    EXPECT_EQ(dynamic_cast<TMI_Polygon *>(c->objects[0].get())->brush.color, 255);
    EXPECT_EQ(dynamic_cast<TMI_Polyline *>(c->objects[1].get())->pen.color, 99) << "the clause after the last member";
    // The middle between (5, 5) and (6, 6) of the file, with Y turned.
    EXPECT_EQ(c->Center(1), (TRealPoint{5.5, -5.5}));
    // The collection takes a single row, the seventh; its members take none.
    EXPECT_EQ(f.GetObject(6)->GetValueByCod(QStringLiteral("name")), QStringLiteral("g"));
}

// NONE makes no object but still uses up its MID row. The second object must therefore carry "c"
// from row 3 and not "b".
TEST(VLMapInfoRead, NoneObjectsKeepTheirRows)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    ASSERT_TRUE(ReadTexts(f, QString::fromUtf8(Header) + "Point 1 1\nNONE\nPoint 2 2\n", "1,\"a\"\n2,\"b\"\n3,\"c\"\n"))
        << f.ErrorText().toStdString();
    ASSERT_EQ(f.ObjectsCount(), 2);
    EXPECT_EQ(f.GetObject(1)->GetValueByCod(QStringLiteral("Name")), QStringLiteral("c"));
}

// The file's own statement wins; bounds are a guess only when it says nothing, and no guess is
// made while the object's system is local.
TEST(VLMapInfoRead, GeographicWhenTheFileSaysSoElseByItsBounds)
{
    // In these cases the local system has the code 0 and the other one 3857. The local one blocks
    // the guess by bounds, but not a statement in the file itself.
    TSystemCoord local(1, QStringLiteral("Местная"), QString(), 0, 1), mercator(2, QStringLiteral("Меркатор"), QString(), 3857, 1);
    const struct
    {
        const char *coordSys;   // none: no CoordSys line
        TSystemCoord *sc;
        const char *point;
        bool geo;
    } cases[] = {
        {"CoordSys Earth Projection 1, 104", nullptr, "37.5 55.7", true},
        {"CoordSys Earth Projection 1, 104", &local, "37.5 55.7", true},
        {"CoordSys Earth Projection 1, 104", nullptr, "5000 7000", true},
        {"CoordSys Earth Projection 8, 104, \"m\", 39, 0, 1, 500000, 0", nullptr, "37.5 55.7", false},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)", nullptr, "37.5 55.7", false},
        {nullptr, nullptr, "37.5 55.7", true},
        {nullptr, &mercator, "37.5 55.7", true},
        {nullptr, &local, "37.5 55.7", false},
        {nullptr, nullptr, "5000 7000", false},
    };
    // The point (37.5, 55.7) fits into degrees and (5000, 7000) does not. With Projection 1 even
    // the large values count as geographic, while Projection 8 in metres stays flat although its
    // point looks like degrees.
    for (const auto &c : cases) {
        TMapInfoFile f(c.sc, QStringLiteral(","));
        QString mif = QStringLiteral("Version 300\nCharset \"WindowsCyrillic\"\n");
        // Leaving the line out altogether is the case in which the bounds decide.
        if (c.coordSys)
            mif += QString::fromUtf8(c.coordSys) + QLatin1Char('\n');
        mif += QStringLiteral("Columns 1\n  Id Integer\nData\n\nPoint ") + QString::fromUtf8(c.point) + QLatin1Char('\n');
        ASSERT_TRUE(ReadTexts(f, mif, "1\n")) << f.ErrorText().toStdString();
        EXPECT_EQ(f.IsGeografic(), c.geo) << (c.coordSys ? c.coordSys : "-") << " " << c.point << " " << (c.sc ? c.sc->EPSG : -1);
    }
}

TEST(VLMapInfoRead, CoordSysWithoutBoundsTakesThemFromTheData)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    ASSERT_TRUE(ReadTexts(f,
                          "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nCoordSys Earth Projection 1, 104\n"
                          "Columns 1\n  Id Integer\nData\n\nPoint 37.5 55.7\nPoint 38 56\n",
                          "1\n2\n"))
        << f.ErrorText().toStdString();
    EXPECT_EQ(f.MinX, 37.5);
    EXPECT_EQ(f.MaxX, 38);
    // Turning the sign swaps the ends: 56, the largest Y in the file, becomes the minimum -56, and
    // 55.7 the maximum -55.7.
    EXPECT_EQ(f.MinY, -56);
    EXPECT_EQ(f.MaxY, -55.7);
    EXPECT_TRUE(f.IsGeografic());
    TMapInfoFile g(nullptr, QStringLiteral(","));
    ASSERT_TRUE(ReadTexts(g, QString::fromUtf8(Header) + "Point 1 1\n", "1,\"a\"\n"));
    // The single point at (1, 1) would give 1, so 100 shows that given bounds are preferred to the
    // data.
    EXPECT_EQ(g.MaxX, 100) << "bounds of the header";
    EXPECT_FALSE(g.IsGeografic());
}

TEST(VLMapInfoRead, CentresForTheImporter)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    TMI_Polygon *sq = f.AddPolygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1, 0, 0);
    EXPECT_EQ(sq->Center(0), (TRealPoint{5, 5}));
    // A part that doesn't exist gives the origin instead of an error.
    EXPECT_EQ(sq->Center(1), (TRealPoint{0, 0}));
    EXPECT_EQ(sq->PointsToPolygon(-1).size(), 1u);
    TMI_Polygon *dot = f.AddPolygon({{{7, 7}, {7, 7}, {7, 7}}}, 1, 0, 0);
    EXPECT_EQ(dot->Center(0), (TRealPoint{7, 7})) << "a ring without length is its point";
    TMI_Polyline *l = f.AddPolyline({{0, 0}, {3, 0}, {3, 4}}, 1, 0);
    // The centre of a polyline is halfway along its length. The legs are 3 and 4 long, half of 7
    // is 3.5, so the place is 0.5 up the second leg.
    EXPECT_EQ(l->Center(0), (TRealPoint{3, 0.5}));
    TMI_Polyline *g = f.AddPolyline({{37.1, 55.1}, {37.2, 55.1}}, 1, 0);
    EXPECT_NEAR(g->Center(0).X, 37.15, 1e-12) << "geographic positions are not rounded";
    TMI_Point *p = f.AddPoint({5, 5}, 35, 0, 12);
    // A point becomes a square reaching 3 units to each side of it, from 5 - 3 = 2 to 5 + 3 = 8.
    EXPECT_EQ(p->PointsToPolygon(0), (TRealPointsArrArr{{{2, 2}, {8, 2}, {8, 8}, {2, 8}}}));
    TMI_Line *ln = f.AddLine({0, 0}, {4, 2}, 1, 0);
    EXPECT_EQ(ln->Center(0), (TRealPoint{2, 1}));
    EXPECT_EQ(ln->PointsToPolygon(0), (TRealPointsArrArr{{{0, 0}, {4, 2}}}));
    EXPECT_EQ(ColorToMIColor(0x0000FF), 0xFF0000);
    // The first and the last byte change places and the middle one stays, so applying the function
    // twice gives the colour back.
    EXPECT_EQ(ColorToMIColor(0x123456), 0x563412);
    // Bounds take in a first point at the origin.
    TMapInfoFile b(nullptr, QStringLiteral(","));
    b.AddPoint({0, 0}, 35, 0, 12);
    b.AddPoint({10, 10}, 35, 0, 12);
    // A zero minimum must not be taken for "no bounds yet", or the second point would replace it
    // with 10.
    EXPECT_EQ(b.MinX, 0);
    EXPECT_EQ(b.MaxX, 10);
}

namespace {

struct TBadMif
{
    // Also used as the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char *Name;
    const char *Mif; // after the header
    const char *Mid;
    // A part of the expected message is enough, since the test looks for it inside ErrorText.
    const char *Message;
};

const TBadMif BadMifs[] = {
    {"UnknownKeyword", "Point 1 1\nSphere 1 2 3\n", "1,\"a\"\n", "Строка 11 файла MIF: неизвестное ключевое слово «sphere»"},
    {"MissingNumber", "Point 1\nPoint 2 2\n", "1,\"a\"\n2,\"b\"\n", "Строка 11 файла MIF: ожидалось число, а записано «Point»"},
    {"UnreadableNumber", "Point 1 x2\n", "1,\"a\"\n", "Строка 10 файла MIF: ожидалось число, а записано «x2»"},
    {"BrushWithoutColour", "Region 1\n3\n0 0\n1 1\n1 0\nBrush (2)\n", "1,\"a\"\n", "Строка 15 файла MIF: в описании заливки не хватает чисел"},
    {"PenWithText", "Pline 2\n0 0\n1 1\nPen (1,2,red)\n", "1,\"a\"\n", "в описании пера вместо числа записано «red»"},
    {"ListCutShort", "Pline 3\n0 0\n1 1\n", "1,\"a\"\n", "Файл MIF обрывается"},
    {"AbsurdCount", "Pline 99999999999\n0 0\n", "1,\"a\"\n", "неверное число элементов"},
    {"NegativeCount", "Region -2\n", "1,\"a\"\n", "неверное число элементов"},
    {"BrokenQuote", "Point 1 1\n", "1,\"abc\n", "Строка 1 файла MID: не закрыта кавычка"},
    {"FewerRows", "Point 1 1\nPoint 2 2\n", "1,\"a\"\n", "В файле MID 1 строк, а в файле MIF 2 объектов"},
    {"TextWithoutQuotes", "Text abc\n1 2 3 4\n", "1,\"a\"\n", "текст надписи должен быть в кавычках"},
};

// Empty on purpose: TEST_P needs a class that carries the parameter type.
class VLMapInfoBad : public ::testing::TestWithParam<TBadMif>
{
};

} // namespace

TEST_P(VLMapInfoBad, IsRefusedWithItsMessage)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    EXPECT_FALSE(ReadTexts(f, QString::fromUtf8(Header) + QString::fromUtf8(GetParam().Mif), QString::fromUtf8(GetParam().Mid)));
    EXPECT_TRUE(f.ErrorText().contains(QString::fromUtf8(GetParam().Message))) << f.ErrorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, VLMapInfoBad, ::testing::ValuesIn(BadMifs),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(VLMapInfoRead, MissingFilesAreNamed)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("пара"));
    TMapInfoFile f(nullptr, QStringLiteral(","));
    // Neither file exists, and the MIF file is the one named because it is looked for first.
    EXPECT_FALSE(f.Read(name + ".mif"));
    EXPECT_TRUE(f.ErrorText().contains(QStringLiteral("пара.mif»"))) << f.ErrorText().toStdString();
    WriteBytes(name + ".mif", "Version 300\r\nColumns 0\r\nData\r\n");
    // The name without an extension works as well: the MIF file just written is found, so the
    // complaint moves on to the MID file.
    EXPECT_FALSE(f.Read(name));
    EXPECT_TRUE(f.ErrorText().contains(QStringLiteral("пара.mid»"))) << f.ErrorText().toStdString();
    // A failed save leaves no file behind.
    TMapInfoFile w(nullptr, QStringLiteral(","));
    w.AddPoint({0, 0}, 35, 0, 12);
    EXPECT_FALSE(w.Save(dir.filePath(QStringLiteral("нет/пара"))));
    EXPECT_FALSE(w.ErrorText().isEmpty());
}

// A pair of many chunks' size written to files holds the bytes of the one made in memory, values
// with delimiters, quotes and line breaks included; a failed save names the file.
TEST(VLMapInfoWrite, SavedFilesHoldTheBytesMadeInMemory)
{
    // With ";" as the delimiter, the values "a;b" and "1;5" below contain it themselves.
    TMapInfoFile f(nullptr, QStringLiteral(";"));
    f.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    f.AddColumn(QStringLiteral("Name"), QStringLiteral("char (40)"));
    f.AddColumn(QStringLiteral("Note"), QStringLiteral("float"));
    // Cycled by i % 5: a plain name, one with the delimiter, one with quotes, one with a line
    // break and an empty one.
    const QString names[] = {QStringLiteral("ул. Ленина"), QStringLiteral("a;b"), QStringLiteral("\"в кавычках\""),
                             QStringLiteral("две\r\nстроки"), QString()};
    for (int i = 0; i < 30000; ++i) {
        TRealPointsArr pts;
        for (int k = 0; k < 5; ++k)
            pts.push_back({i * 1.37 + k / 3.0, -i * 0.71 - k * 1e-5});
        TMI_Object *o = f.AddPolyline(pts, 1, i);
        o->AddData(QString::number(i));
        o->AddData(names[i % 5]);
        o->AddData(i % 7 ? QStringLiteral("1;5") : QStringLiteral("2.5"));
    }
    QByteArray mif, mid;
    f.SaveToBytes(mif, mid);
    // Makes sure the text passes 3 MiB; a small one might fit into one chunk and leave the joins
    // between chunks untested.
    ASSERT_GT(mif.size(), 3 << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(f.Save(dir.filePath(QStringLiteral("пара")))) << f.ErrorText().toStdString();
    // Compared inside EXPECT_TRUE, so a difference doesn't print megabytes of bytes.
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("пара.mif"))) == mif);
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("пара.mid"))) == mid);
    // Exactly the pair is left in the folder, with no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_FALSE(f.Save(dir.filePath(QStringLiteral("нет/пара"))));
    EXPECT_TRUE(f.ErrorText().contains(QStringLiteral("пара.mif»"))) << f.ErrorText().toStdString();
}

// Number text of 15 digits as the general formatting gives it, for values where the digits are
// worked out from the binary value (ties rounded to even, carries into the next power of ten,
// the bounds of the plain layout) and the rest.
TEST(ExchangeNumbers, FifteenDigitsAsTheGeneralFormattingGivesThem)
{
    // The reference: the standard library's general format with 15 significant digits, plain
    // between 1e-4 and 1e15 and with an exponent outside.
    auto general = [](double V) {
        char buf[40];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 15).ptr);
    };
    auto ours = [](double V) {
        char buf[32];
        // WriteNumber returns the end of the text and the string is built from that range, so no
        // terminating zero is needed.
        return std::string(buf, WriteNumber(buf, V));
    };
    // 12345.00048828125 lies exactly between two 15-digit values and goes to the even one, ...812;
    // 12345.00146484375 goes up to ...438. 999999999999999.5 rounds into the next power of ten and
    // so changes to the exponent layout.
    const double table[] = {1, -1, 0.5, 10, 100, 1e14, 1e15, 9.99999999999999e14, 999999999999999.4, 999999999999999.5,
                            1e-4, 9.99999999999999e-5, 0.000099999999999999995, 0.00012345678901234567, 0.1, 0.3,
                            12345.00048828125, 12345.00146484375, 2.5, 1234567.8901234567, -49999.123456789012,
                            4503599627370495.5, 123456789012345.6, 0.9999999999999999, 9.9999999999999995, 1e-5,
                            1e300, 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308};
    for (const double v : table)
        EXPECT_EQ(ours(v), general(v)) << v;
    EXPECT_EQ(ours(0), "0");
    // Negative zero, NaN and infinity are written as a plain 0. The reference would give other
    // texts for them, so they are checked apart from the table.
    EXPECT_EQ(ours(-0.0), "0");
    EXPECT_EQ(ours(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(ours(-std::numeric_limits<double>::infinity()), "0");
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> mantissa(1, 10);
    // Reaches past both ends of the plain layout, 1e-4 and 1e15, so both layouts and the change
    // between them are met.
    std::uniform_int_distribution<int> exponent(-7, 17);
    std::uniform_int_distribution<std::uint64_t> bits;
    int wrong = 0;
    // Stops after five differences; a general fault would otherwise print a great many lines.
    for (int i = 0; i < 300000 && wrong < 5; ++i) {
        // Any scale, and whole bit patterns (values with few significant bits tie more often).
        double v = mantissa(rng) * std::pow(10.0, exponent(rng)) * (i % 2 ? 1 : -1);
        if (i % 3 == 0)
            v = std::ldexp(double(bits(rng) >> 40), exponent(rng) - 10);
        if (ours(v) != general(v))
            ADD_FAILURE() << ++wrong << ": " << ours(v) << " instead of " << general(v);
    }
}

// ---------------------------------------------------------------------------------------------
// GDAL

TEST(VLMapInfoGdal, WhatWeWriteReadsInOgrinfo)
{
    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("сеть"));
    TMapInfoFile f(nullptr, QStringLiteral(","));
    f.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    f.AddColumn(QStringLiteral("Name"), QStringLiteral("char (40)"));
    f.AddColumn(QStringLiteral("Len"), QStringLiteral("float"));
    auto row = [](TMI_Object *o, const char *id, const char *nm, const char *len) {
        o->AddData(QString::fromUtf8(id));
        o->AddData(QString::fromUtf8(nm));
        o->AddData(QString::fromUtf8(len));
    };
    // The program keeps red in the low byte, so 0x0000FF is red. It is swapped for the file, and
    // ogrinfo reports #ff0000.
    row(f.AddPoint({1000.5, -2000}, 35, ColorToMIColor(0x0000FF), 12), "1", "Котельная, \"Центр\"", "0");
    row(f.AddPolyline({{1000, -2000}, {1100, -2050}, {1200, -2000}}, 2, ColorToMIColor(0xFF0000)), "2", "Труба", "12.5");
    row(f.AddPolygon({{{1000, -1900}, {1100, -1900}, {1100, -1800}, {1000, -1800}}, {{1020, -1880}, {1040, -1880}, {1040, -1860}}},
                     1, 0, ColorToMIColor(0x00FF00)),
        "3", "Здание", "");
    ASSERT_TRUE(f.Save(name));

    const QString info = Gdal("ogrinfo", {QStringLiteral("-al"), name + ".mif"});
    EXPECT_TRUE(info.contains(QStringLiteral("Feature Count: 3"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("[\"Nonearth\""))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Id: Integer")));
    EXPECT_TRUE(info.contains(QStringLiteral("Name: String (40.0)")));
    EXPECT_TRUE(info.contains(QStringLiteral("Len: Real")));
    EXPECT_TRUE(info.contains(QStringLiteral("Name (String) = Котельная, \"Центр\"")));
    EXPECT_TRUE(info.contains(QStringLiteral("Len (Real) = 12.5")));
    EXPECT_TRUE(info.contains(QStringLiteral("POINT (1000.5 2000.0)")));
    EXPECT_TRUE(info.contains(QStringLiteral("LINESTRING (1000 2000,1100 2050,1200 2000)")));
    // The rings were given without repeating their first point; GDAL closes them when it reads, so
    // the first point appears again at the end.
    EXPECT_TRUE(info.contains(QStringLiteral("POLYGON ((1000 1900,1100 1900,1100 1800,1000 1800,1000 1900),"
                                             "(1020 1880,1040 1880,1040 1860,1020 1880))")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("SYMBOL(a:0,c:#ff0000,s:12pt,id:\"mapinfo-sym-35"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("PEN(w:2px,c:#0000ff")));
    EXPECT_TRUE(info.contains(QStringLiteral("BRUSH(fc:#00ff00")));

    TSystemCoord merc(2, QStringLiteral("Pseudo-Mercator"), QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"), 3857, 1);
    TMapInfoFile m(&merc, QStringLiteral(","));
    m.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    m.AddPoint({4187000, -7509000}, 35, 0, 12)->AddData(QStringLiteral("1"));
    ASSERT_TRUE(m.Save(dir.filePath(QStringLiteral("merc"))));
    const QString mi = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-so"), dir.filePath(QStringLiteral("merc.mif"))});
    // GDAL may give the projection under either name, so both are accepted.
    EXPECT_TRUE(mi.contains(QStringLiteral("Pseudo-Mercator")) || mi.contains(QStringLiteral("Popular Visualisation")))
        << mi.toStdString();
}

TEST(VLMapInfoGdal, PairsWrittenByGdalReadThroughOurs)
{
    if (!HasTool("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("mix.csv"));
    // The fifth row has no geometry and stands before the last one, to see whether the rows after
    // it stay with their objects.
    WriteBytes(csv, "WKT,name,num\n"
                    "\"POINT (37.5 55.7)\",\"Текст, с запятой\",1\n"
                    "\"LINESTRING (37 55,38 56,39 55.5)\",\"Кавычка \"\"внутри\"\"\",2\n"
                    "\"POLYGON ((37 55,37 56,38 56,38 55,37 55),(37.2 55.2,37.4 55.2,37.4 55.4,37.2 55.2))\",Дом,3\n"
                    "\"MULTILINESTRING ((37 55,37.1 55.1),(37.2 55.2,37.3 55.3))\",Две,4\n"
                    "\"\",Пусто,5\n"
                    "\"POINT (38 56)\",Последняя,6\n");
    const QString mif = dir.filePath(QStringLiteral("mix.mif"));
    // The reference system makes GDAL write a geographic CoordSys, and the encoding has to be
    // windows-1251 because the reader decodes the pair as that. The WKT column is dropped, which
    // leaves the two fields checked below.
    Gdal("ogr2ogr", {QStringLiteral("-f"), QStringLiteral("MapInfo File"), mif, csv, QStringLiteral("-dsco"), QStringLiteral("FORMAT=MIF"),
                     QStringLiteral("-a_srs"), QStringLiteral("EPSG:4326"), QStringLiteral("-oo"), QStringLiteral("GEOM_POSSIBLE_NAMES=WKT"),
                     QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO"), QStringLiteral("-lco"), QStringLiteral("ENCODING=CP1251")});
    TMapInfoFile f(nullptr, QStringLiteral(","));
    ASSERT_TRUE(f.Read(mif)) << f.ErrorText().toStdString();
    ASSERT_EQ(f.ObjectsCount(), 5) << "the feature without geometry makes no object";
    ASSERT_EQ(f.FieldsCount(), 2);
    EXPECT_TRUE(f.IsGeografic());
    EXPECT_EQ(f.GetObject(0)->tip, miPoint);
    EXPECT_EQ(f.GetObject(0)->Center(0), (TRealPoint{37.5, -55.7}));
    EXPECT_EQ(f.GetObject(0)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Текст, с запятой"));
    EXPECT_EQ(f.GetObject(1)->tip, miPolyline);
    EXPECT_EQ(f.GetObject(1)->GetValueByCod(QStringLiteral("NAME")), QStringLiteral("Кавычка \"внутри\""));
    EXPECT_EQ(f.GetObject(2)->tip, miPolygon);
    // The outer ring and the hole; the two lines of the next object are counted as parts in the
    // same way.
    EXPECT_EQ(f.GetObject(2)->PartsCount(), 2);
    EXPECT_EQ(f.GetObject(3)->PartsCount(), 2);
    // The fifth object must carry the sixth row: the row without geometry is skipped together with
    // its values.
    EXPECT_EQ(f.GetObject(4)->GetValueByCod(QStringLiteral("name")), QStringLiteral("Последняя"));
    EXPECT_EQ(f.GetObject(4)->GetValueByCod(QStringLiteral("num")), QStringLiteral("6"));
}
