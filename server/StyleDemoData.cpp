// Demo symbols (chamber, node, valve and a general one), line styles and fill styles.
#include "DemoData.h"
#include "db/SqlDb.h"
#include <QBuffer>
#include <QImage>

namespace {

// A picture as the bytes of a BMP file.
QByteArray Bmp(const QImage &img)
{
    // The buffer writes straight into bytes, so what save() encodes is what is returned. BMP keeps
    // each colour exact, which a fill with a transparent colour needs.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// Thin diagonal hatching on white (white is its transparent colour).
QImage Hatch()
{
    // The line runs from (0, 7) to (7, 0), corner to corner, so tiles laid side by side join it
    // into unbroken diagonals.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int i = 0; i < 8; ++i)
        img.setPixel(i, 7 - i, qRgb(0, 0, 160));
    return img;
}

// Red bricks with grey joints.
QImage Bricks()
{
    // Two courses of bricks, each three rows high with a joint row under it (rows 3 and 7), so the
    // tile repeats downwards without a seam.
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(qRgb(178, 64, 48));
    for (int x = 0; x < 16; ++x) {
        img.setPixel(x, 3, qRgb(200, 200, 200));
        img.setPixel(x, 7, qRgb(200, 200, 200));
    }
    // The upright joint stands at x = 0 in the upper course and at x = 8 in the lower one, half a
    // tile on, which staggers the bricks.
    for (int y = 0; y < 3; ++y)
        img.setPixel(0, y, qRgb(200, 200, 200));
    for (int y = 4; y < 7; ++y)
        img.setPixel(8, y, qRgb(200, 200, 200));
    return img;
}

} // namespace

// Plain inserts without a look at what the tables hold. A statement that fails throws, and the
// rows before it stay unless the caller has a transaction open.
void SeedStyleDemoData(SqlDb &db)
{
    // Symbols in millimetres: a chamber (3), a node (4), a valve (10) and a north arrow (general).
    const struct
    {
        int type;
        const char *caption;
        // JSON in local coordinates about (0, 0). In every element vCount equals the number of
        // points in V, so the two change together. The valve's closed state is the left wedge
        // drawn again on layer 1, filled with 0 instead of 16777215.
        const char *params;
    } symbols[] = {
        {3, "Тепловая камера",
         R"({"Xo":0,"Yo":0,"Pivots":[{"X":0,"Y":0,"Cod":""}],"elems":[)"
         R"({"Type":0,"Cod":"","Caption":"Корпус","Layer":0,"pCol":0,"pWidth":0.3,"vCount":2,"V":[{"x":-2,"y":-2},{"x":2,"y":2}],"bCol":16777215,"Fill":true},)"
         R"({"Type":2,"Cod":"","Caption":"","Layer":0,"pCol":0,"pWidth":0.2,"vCount":2,"V":[{"x":-2,"y":-2},{"x":2,"y":2}]},)"
         R"({"Type":2,"Cod":"","Caption":"","Layer":0,"pCol":0,"pWidth":0.2,"vCount":2,"V":[{"x":-2,"y":2},{"x":2,"y":-2}]}]})"},
        {4, "Узел",
         R"({"Xo":0,"Yo":0,"elems":[{"Type":1,"Cod":"","Caption":"","Layer":0,"pCol":0,"pWidth":0.2,"vCount":2,)"
         R"("V":[{"x":-1,"y":-1},{"x":1,"y":1}],"bCol":0,"Fill":true}]})"},
        {10, "Задвижка",
         R"({"Xo":0,"Yo":0,"Pivots":[{"X":-2,"Y":0,"Cod":"in"},{"X":2,"Y":0,"Cod":"out"}],"Layers":[{"Id":1,"Cap":"Закрыта","Cod":"closed","Vis":true}],"elems":[)"
         R"({"Type":3,"Cod":"","Caption":"Левый клин","Layer":0,"pCol":0,"pWidth":0.2,"vCount":3,"V":[{"x":-2,"y":-1.2},{"x":0,"y":0},{"x":-2,"y":1.2}],"bCol":16777215,"Close":true,"Fill":true},)"
         R"({"Type":3,"Cod":"","Caption":"Правый клин","Layer":0,"pCol":0,"pWidth":0.2,"vCount":3,"V":[{"x":2,"y":-1.2},{"x":0,"y":0},{"x":2,"y":1.2}],"bCol":16777215,"Close":true,"Fill":true},)"
         R"({"Type":3,"Cod":"","Caption":"Закрыта","Layer":1,"pCol":0,"pWidth":0.2,"vCount":3,"V":[{"x":-2,"y":-1.2},{"x":0,"y":0},{"x":-2,"y":1.2}],"bCol":0,"Close":true,"Fill":true}]})"},
        {0, "Север",
         R"({"Xo":0,"Yo":0,"elems":[)"
         R"({"Type":3,"Cod":"","Caption":"Стрелка","Layer":0,"pCol":0,"pWidth":0.2,"vCount":3,"V":[{"x":-1.5,"y":2},{"x":0,"y":-3},{"x":1.5,"y":2}],"bCol":0,"Close":true,"Fill":true},)"
         R"({"Type":5,"Cod":"","Caption":"","Layer":0,"pCol":0,"pWidth":0.2,"vCount":2,"V":[{"x":-1,"y":2.5},{"x":1,"y":5}],"Text":"С","Font":"Arial","Height":10,"Bold":true,"Italic":false,"Underline":false}]})"},
    };
    // The captions and JSON are UTF-8 char literals, hence fromUtf8 before they are bound as text.
    for (const auto &s : symbols)
        db.Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption, IsScale, BaseScale, Params) VALUES (?, ?, 0, 0, ?)"),
                {s.type, QString::fromUtf8(s.caption), QString::fromUtf8(s.params)});

    const struct
    {
        const char *caption;
        const char *info;
        // JSON list "l" of layers, each with its elements "e" in order: the first style is a dash
        // of 10 and a space of 5, a pattern 15 long. The last style puts a plain line and a spaced
        // letter in separate layers.
        const char *layers;
    } lines[] = {
        {"Пунктир", "Штрих 10, пробел 5",
         R"({"l":[{"line":false,"w":1,"X":0,"Y":0,"c":-1,"e":[{"type":"Dash","l":10,"w":1,"x":0,"y":0,"c":-1},{"type":"Space","l":5}]}]})"},
        {"Штрихпунктир", "Штрих, точка",
         R"({"l":[{"line":false,"w":1,"X":0,"Y":0,"c":-1,"e":[{"type":"Dash","l":12,"w":1,"x":0,"y":0,"c":-1},{"type":"Space","l":3},)"
         R"({"type":"Dot","x":0,"y":0,"c":-1},{"type":"Space","l":3}]}]})"},
        {"Теплотрасса", "Линия с буквой Т",
         R"({"l":[{"line":true,"w":1,"X":0,"Y":0,"c":-1,"e":[]},)"
         R"({"line":false,"w":1,"X":0,"Y":0,"c":-1,"e":[{"type":"Space","l":30},{"type":"Text","s":8,"t":"Т","x":0,"y":-6,"c":-1}]}]})"},
    };
    for (const auto &l : lines)
        db.Exec(QStringLiteral("INSERT INTO LineStyles (Caption, DopInfo, Layers) VALUES (?, ?, ?)"),
                {QString::fromUtf8(l.caption), QString::fromUtf8(l.info), QString::fromUtf8(l.layers)});

    // 16777215 is 0xFFFFFF, the white that Hatch() fills its background with: the two must stay
    // equal for the background to count as transparent.
    db.Exec(QStringLiteral("INSERT INTO FillStyles (Caption, IsTransparent, TranspColor, UseFon, Pic) VALUES (?, 1, 16777215, 1, ?)"),
            {QStringLiteral("Штриховка"), Bmp(Hatch())});
    // Opaque: with IsTransparent 0 the bricks cover the whole tile.
    db.Exec(QStringLiteral("INSERT INTO FillStyles (Caption, IsTransparent, TranspColor, UseFon, Pic) VALUES (?, 0, 16777215, 0, ?)"),
            {QStringLiteral("Кирпич"), Bmp(Bricks())});
}
