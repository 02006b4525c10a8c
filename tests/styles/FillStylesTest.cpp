// Fill styles: the opaque and the transparent paths, and the .vlf layout.
#include "ExternalTool.h"
#include "styles/FillStylesClasses.h"
#include "platform/core/TextError.h"
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);

// An 8 x 8 pattern: red at (0, 0), blue in the left half, white (the default transparent
// colour) in the right half.
QImage Pattern()
{
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, x < 4 ? kBlue : kWhite);
    img.setPixel(0, 0, kRed);
    return img;
}

QImage Paint(const TFillStyle &s, const TPointsArr &pts, int fon = 0x00FF00, QRgb background = kGrey)
{
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    s.Paint(&p, pts, fon);
    return img;
}

} // namespace

TEST(FillStyles, OpaquePatternIsAnchoredAtTheCanvasOrigin)
{
    TFillStyle s;
    s.Image = Pattern();
    const QImage img = Paint(s, {{13, 13}, {70, 13}, {70, 60}, {13, 60}});
    for (int y : {16, 24, 40})
        for (int x : {16, 24, 48}) {
            EXPECT_EQ(img.pixel(x, y), kRed) << x << "," << y;
            EXPECT_EQ(img.pixel(x + 1, y), kBlue);
            EXPECT_EQ(img.pixel(x + 5, y + 1), kWhite); // not transparent: painted white
        }
    EXPECT_EQ(img.pixel(8, 8), kGrey); // outside
    EXPECT_EQ(img.pixel(80, 30), kGrey);
}

TEST(FillStyles, TransparentPathKeepsTheCanvasUnderTransparentPixels)
{
    TFillStyle s;
    s.Image = Pattern();
    s.IsTransp = true;
    // a right triangle; its box is (10, 10) .. (90, 90), the pattern tiled from (10, 10)
    const TPointsArr tri{{10, 10}, {90, 10}, {10, 90}};
    const QImage img = Paint(s, tri);
    EXPECT_EQ(img.pixel(10, 10), kRed);   // the pattern's origin at the box corner
    EXPECT_EQ(img.pixel(18, 18), kRed);
    EXPECT_EQ(img.pixel(11, 12), kBlue);
    EXPECT_EQ(img.pixel(15, 12), kGrey);  // transparent pixel of the picture: canvas untouched
    EXPECT_EQ(img.pixel(80, 80), kGrey);  // in the box, outside the polygon
    EXPECT_EQ(img.pixel(100, 20), kGrey); // outside the box

    // with the background fill: it shows where the picture is transparent
    s.UseFon = true;
    const QImage fon = Paint(s, tri, 0x00FF00);
    EXPECT_EQ(fon.pixel(15, 12), qRgb(0, 255, 0));
    EXPECT_EQ(fon.pixel(11, 12), kBlue);
    EXPECT_EQ(fon.pixel(80, 80), kGrey);

    // another transparent colour
    s.UseFon = false;
    s.TranspColor = 0xFF0000; // blue
    const QImage other = Paint(s, tri);
    EXPECT_EQ(other.pixel(11, 12), kGrey);
    EXPECT_EQ(other.pixel(15, 12), kWhite);
}

TEST(FillStyles, BackgroundOnlyWithTransparency)
{
    const TPointsArr sq{{20, 20}, {60, 20}, {60, 60}, {20, 60}};
    TFillStyle s;
    s.Image = QImage(4, 4, QImage::Format_RGB32);
    s.Image.fill(kWhite);
    s.UseFon = true;
    // opaque: the pattern only, no background
    EXPECT_EQ(Paint(s, sq).pixel(30, 30), kWhite);
    // all of the transparent colour: the background alone, or nothing
    s.IsTransp = true;
    EXPECT_EQ(Paint(s, sq).pixel(30, 30), qRgb(0, 255, 0));
    s.UseFon = false;
    const QImage none = Paint(s, sq);
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            ASSERT_EQ(none.pixel(x, y), kGrey);
    // points on one line: nothing in the transparent path
    s.Image = Pattern();
    const QImage flat = Paint(s, {{10, 30}, {90, 30}, {50, 30}});
    EXPECT_EQ(flat.pixel(50, 30), kGrey);
    EXPECT_EQ(Paint(s, {}).pixel(50, 30), kGrey);
}

TEST(FillStyles, FarOutPolygonPaintsItsVisiblePartOnly)
{
    TFillStyle s;
    s.Image = Pattern();
    s.IsTransp = true;
    // a box of 4e6 x 4e6 pixels: only the 120 x 120 on the canvas is made
    const int o = -2000000 + 4; // a multiple of 8 away from (0, 0) plus 4
    const QImage img = Paint(s, {{o, o}, {2000000, o}, {2000000, 2000000}, {o, 2000000}});
    EXPECT_EQ(img.pixel(4, 4), kRed); // still anchored at the box corner
    EXPECT_EQ(img.pixel(5, 4), kBlue);
    EXPECT_EQ(img.pixel(9, 4), kGrey);
}

TEST(FillStyles, ExchangeFileLayout)
{
    TFillStyle s;
    s.Caption = QStringLiteral("Сет");
    s.IsTransp = true;
    s.TranspColor = 0x00ABCDEF;
    s.UseFon = false;
    s.Image = Pattern();
    const QByteArray b = s.ToBytes();
    ASSERT_GT(b.size(), 16);
    EXPECT_EQ(b.left(4), QByteArray("\x03\x00\x00\x00", 4));
    EXPECT_EQ(b.mid(4, 6), QByteArray("\x21\x04\x35\x04\x42\x04", 6)); // UTF-16LE
    EXPECT_EQ(b.at(10), 1);
    EXPECT_EQ(b.mid(11, 4), QByteArray("\xEF\xCD\xAB\x00", 4));
    EXPECT_EQ(b.at(15), 0);
    EXPECT_EQ(b.mid(16, 2), QByteArray("BM")); // the picture from byte 16

    TFillStyle empty;
    const QByteArray e = empty.ToBytes();
    EXPECT_EQ(e.left(4), QByteArray(4, '\0'));
    EXPECT_EQ(e.at(4), 0);                                   // not transparent
    EXPECT_EQ(e.mid(5, 4), QByteArray("\xFF\xFF\xFF\x00", 4)); // white
    EXPECT_EQ(e.at(9), 0);

    TFillStyle r;
    r.Id = 77;
    ASSERT_TRUE(r.FromBytes(b));
    EXPECT_EQ(r.Id, 77);
    EXPECT_EQ(r.Caption, s.Caption);
    EXPECT_TRUE(r.IsTransp);
    EXPECT_EQ(r.TranspColor, 0x00ABCDEF);
    EXPECT_FALSE(r.UseFon);
    EXPECT_EQ(r.Image.convertToFormat(QImage::Format_RGB32), s.Image);
    EXPECT_EQ(r.ToBytes(), b);
}

TEST(FillStyles, EveryDamagedFileIsRefused)
{
    TFillStyle s;
    s.Caption = QStringLiteral("Кирпич");
    s.Image = Pattern();
    const QByteArray b = s.ToBytes();
    for (qsizetype n = 0; n < b.size(); ++n) {
        TFillStyle r;
        r.Caption = QStringLiteral("прежний");
        ASSERT_FALSE(r.FromBytes(b.left(n))) << "prefix of " << n << " bytes";
        ASSERT_EQ(r.Caption, QStringLiteral("прежний"));
    }
    QByteArray negative = b;
    negative[3] = char(0x80);
    EXPECT_FALSE(TFillStyle().FromBytes(negative));
    QByteArray past = b;
    past[2] = char(0x7F);
    EXPECT_FALSE(TFillStyle().FromBytes(past));
    QByteArray tail = b + QByteArray("x");
    EXPECT_FALSE(TFillStyle().FromBytes(tail)); // not one whole picture
    QByteArray notBmp = b;
    notBmp[10 + 2 * 6] = 'X'; // the picture's signature
    EXPECT_FALSE(TFillStyle().FromBytes(notBmp));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.vlf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.left(b.size() - 1));
    f.close();
    TFillStyle r;
    try {
        r.FromFile(file);
        FAIL() << "a truncated file was read";
    } catch (const ETextError &e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("bad.vlf"))) << e.Text().toStdString();
    }
}

TEST(FillStyles, LayoutCheckedByPythonStruct)
{
    QTemporaryDir dir;
    TFillStyle s;
    s.Caption = QStringLiteral("Песок 2");
    s.IsTransp = false;
    s.TranspColor = 0x123456;
    s.UseFon = true;
    s.Image = Pattern();
    const QString file = dir.filePath(QStringLiteral("p.vlf"));
    s.ToFile(file);
    const QString script = QStringLiteral(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
n, = struct.unpack_from('<i', d, 0)
cap = d[4:4 + 2 * n].decode('utf-16-le')
t, col, fon = struct.unpack_from('<BiB', d, 4 + 2 * n)
pic = d[10 + 2 * n:]
size, = struct.unpack_from('<I', pic, 2)
w, h = struct.unpack_from('<ii', pic, 18)
print(n, cap.encode('unicode_escape').decode(), t, col, fon, pic[:2].decode(), size == len(pic), w, abs(h))
)");
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, file}, QString());
    if (!out)
        GTEST_SKIP() << "python3 is not installed: the .vlf layout is not cross-checked";
    EXPECT_EQ(out->trimmed(), QStringLiteral("7 \\u041f\\u0435\\u0441\\u043e\\u043a 2 0 1193046 1 BM True 8 8"));
}
