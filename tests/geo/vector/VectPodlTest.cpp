// The vector background drawn by pixel probes: the scale rule on both sides of its threshold,
// the placement and the angle, the drawing layers' visibility from the settings, SVG and HP-GL
// drawings, and the files that cannot be shown with their message-panel lines.
#include "ExchangeTestKit.h"
#include "geo/vector/VectorPodl.h"
#include "schemcore/SchemViewParams.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace {

// Red strip (0..100, 0..20) on "Полоса", blue square (80..100, 80..100) on "Угол", green square
// (0..20, 80..100) on "Скрытый", which is off; stated extents 0..100; windows-1251 names.
const char *const Drawing =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1251\n"
    "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n100\n20\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\n\xcf\xee\xeb\xee\xf1\xe0\n70\n0\n62\n1\n"
    "0\nLAYER\n2\n\xd3\xe3\xee\xeb\n70\n0\n62\n5\n"
    "0\nLAYER\n2\n\xd1\xea\xf0\xfb\xf2\xfb\xe9\n70\n0\n62\n-3\n"
    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nSOLID\n8\n\xcf\xee\xeb\xee\xf1\xe0\n10\n0\n20\n0\n11\n100\n21\n0\n12\n0\n22\n20\n13\n100\n23\n20\n"
    "0\nSOLID\n8\n\xd3\xe3\xee\xeb\n10\n80\n20\n80\n11\n100\n21\n80\n12\n80\n22\n100\n13\n100\n23\n100\n"
    "0\nSOLID\n8\n\xd1\xea\xf0\xfb\xf2\xfb\xe9\n10\n0\n20\n80\n11\n20\n21\n80\n12\n0\n22\n100\n13\n20\n23\n100\n"
    "0\nENDSEC\n0\nEOF\n";

constexpr QRgb White = 0xFFFFFFFF;
const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), Green = qRgb(0, 255, 0);

class VectPodlFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TUserTalk talk;
    TVectPodl podl;

    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString p = dir.filePath(Name);
        WriteBytes(p, Data);
        return p;
    }
    // The view: dScale 1, world (0, 0) at screen (200, 200).
    QImage Render(int W = 700, int H = 700)
    {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(White);
        QPainter p(&img);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = 1;
        vp.DeltaX = -200;
        vp.DeltaY = -200;
        vp.ClipR = TRect{0, 0, W, H};
        podl.Draw(vp, 1);
        return img;
    }
    static bool Near(const QImage &Img, int X, int Y, QRgb C)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Img.valid(X + dx, Y + dy) && Img.pixel(X + dx, Y + dy) == C)
                    return true;
        return false;
    }
    static QRect Drawn(const QImage &Img)
    {
        QRect r;
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                if (Img.pixel(x, y) != White)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    int LayerNamed(const QString &Name)
    {
        std::vector<TLayers> l;
        podl.GetLayers(l);
        for (const TLayers &x : l)
            if (x.Name == Name)
                return x.Layer;
        return -1;
    }
};

} // namespace

TEST_F(VectPodlFixture, ScaleRuleAndPlacement)
{
    const QString file = Write(QStringLiteral("план.dxf"), Drawing);
    struct Case
    {
        const char *settings;
        double factor; // drawn size per drawing unit
        int left, top; // the drawing's top-left corner on the screen
    } cases[] = {
        {R"({"Scale":100})", 1, 200, 100},
        {R"({"Scale":1})", 1, 200, 100},
        {R"({"Scale":400})", 4, 200, 100},
        {R"({"Scale":4})", 4, 200, 100},
        {R"({"Scale":5})", 0.05, 200, 100},
        {R"({"Scale":4.99})", 4.99, 200, 100},
        {R"({"Scale":50})", 0.5, 200, 100},
        {R"({"Scale":100,"X":30,"Y":-20})", 1, 230, 80},
        {R"({"Scale":200,"X":-100,"Y":150})", 2, 100, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        podl.XOffSet = podl.YOffSet = 0;
        ASSERT_TRUE(podl.LoadParams(QString::fromLatin1(c.settings).replace(QLatin1String("{"), QStringLiteral("{\"Path\":\"%1\",").arg(file))));
        ASSERT_NE(podl.Img(), nullptr);
        const QImage img = Render();
        const QRect r = Drawn(img);
        const int size = int(std::lround(100 * c.factor));
        EXPECT_NEAR(r.left(), c.left, 1);
        EXPECT_NEAR(r.top(), c.top, 1);
        EXPECT_NEAR(r.width(), size, 1);
        EXPECT_NEAR(r.height(), size, 1);
        if (c.factor >= 0.5) {
            // drawing (x, y) at (left + x f, top + (100 - y) f)
            auto at = [&](double x, double y) { return QPoint(int(c.left + x * c.factor), int(c.top + (100 - y) * c.factor)); };
            EXPECT_EQ(img.pixel(at(50, 10)), Red);
            EXPECT_EQ(img.pixel(at(90, 90)), Blue);
            EXPECT_EQ(img.pixel(at(10, 90)), White) << "the layer that is off";
            EXPECT_EQ(img.pixel(at(50, 50)), White);
        }
    }
    EXPECT_TRUE(talk.Lines.isEmpty()) << talk.Lines.join(QLatin1Char('|')).toStdString();
}

TEST_F(VectPodlFixture, AngleAppliesAtDrawingTime)
{
    const QString a = Write(QStringLiteral("a.dxf"), Drawing), b = Write(QStringLiteral("b.dxf"), Drawing);
    ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1","Scale":100})").arg(a)));
    const QImage straight = Render();
    // a quarter turn about the drawing's origin: the strip stands on the left, the blue square
    // at the top left
    podl.SetAngle(90);
    QImage img = Render();
    EXPECT_EQ(img.pixel(190, 150), Red);
    EXPECT_EQ(img.pixel(110, 110), Blue);
    EXPECT_EQ(img.pixel(150, 150), White);
    // turning back and forth leaves nothing behind
    for (double ang : {45.0, 33.3, 271.0, 0.0})
        podl.SetAngle(ang);
    EXPECT_EQ(Render(), straight);
    // a new file shows at the stored angle
    ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1","Ang":90})").arg(a)));
    podl.SetPath(b);
    ASSERT_NE(podl.Img(), nullptr);
    img = Render();
    EXPECT_EQ(img.pixel(190, 150), Red);
    EXPECT_EQ(img.pixel(110, 110), Blue);
    double l = 0, t = 0;
    ASSERT_TRUE(podl.GetLeftConer(l, t));
    EXPECT_NEAR(l, -100, 1e-9);
    EXPECT_NEAR(t, 100, 1e-9);
}

TEST_F(VectPodlFixture, DrawingLayersFromTheSettings)
{
    const QString file = Write(QStringLiteral("a.dxf"), Drawing);
    ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1"})").arg(file)));
    const int hidden = LayerNamed(QStringLiteral("Скрытый")), strip = LayerNamed(QStringLiteral("Полоса"));
    ASSERT_GE(hidden, 0);
    ASSERT_GE(strip, 0);
    // drawing (10, 90) is the hidden green square; (50, 10) the red strip
    EXPECT_EQ(Render().pixel(210, 110), White);
    struct Case
    {
        QString layers; // the "Layers" member, or empty for none
        QRgb green, red;
    } cases[] = {
        {QStringLiteral(R"(,"Layers":[{"Ind":%1,"Vis":true},{"Ind":%2,"Vis":false}])").arg(hidden).arg(strip), Green, White},
        {QString(), White, Red}, // no "Layers": as the file has them
        {QStringLiteral(R"(,"Layers":[{"Ind":99,"Vis":true},{"Ind":-1,"Vis":false},{"Ind":%1,"Vis":true}])").arg(hidden), Green, Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layers.toStdString());
        ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1"%2})").arg(file, c.layers)));
        const QImage img = Render();
        EXPECT_EQ(img.pixel(210, 110), c.green);
        EXPECT_EQ(img.pixel(250, 190), c.red);
    }
    // the settings store every layer's visibility in the drawing's order (the last case showed
    // the hidden layer)
    podl.SetLayerVisible(strip, false);
    const QJsonObject o = QJsonDocument::fromJson(podl.ParamsJSON().toUtf8()).object();
    const QJsonArray layers = o.value(QStringLiteral("Layers")).toArray();
    ASSERT_EQ(layers.size(), 4); // "0" and the three of the table
    for (int i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].toObject().value(QStringLiteral("Ind")).toInt(), i);
        EXPECT_EQ(layers[i].toObject().value(QStringLiteral("Vis")).toBool(), i != strip) << i;
    }
    EXPECT_EQ(o.value(QStringLiteral("Path")).toString(), file);
}

TEST_F(VectPodlFixture, SvgLayersAreTheTopLevelGroups)
{
    const QString file = Write(QStringLiteral("план.svg"), R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">
  <g id="red"><rect x="0" y="0" width="100" height="100" fill="#ff0000"/></g>
  <g id="blue"><rect x="100" y="0" width="100" height="100" fill="#0000ff"/></g>
</svg>)");
    ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1"})").arg(file)));
    ASSERT_NE(podl.Img(), nullptr);
    std::vector<TLayers> l;
    podl.GetLayers(l);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].Name, QStringLiteral("red"));
    EXPECT_EQ(l[1].Name, QStringLiteral("blue"));
    // a picture point (x, y) shows at the schematic point (x, y)
    QImage img = Render();
    EXPECT_EQ(img.pixel(250, 250), Red);
    EXPECT_EQ(img.pixel(350, 250), Blue);
    EXPECT_EQ(img.pixel(450, 250), White);
    EXPECT_EQ(img.pixel(250, 150), White);
    podl.SetLayerVisible(1, false);
    img = Render();
    EXPECT_EQ(img.pixel(250, 250), Red);
    EXPECT_EQ(img.pixel(350, 250), White);
}

TEST_F(VectPodlFixture, HpglPensAreLayers)
{
    // pen 1: a 100 mm square; pen 2: a circle of 10 mm about (50, 50) mm
    const QString file = Write(QStringLiteral("plot.plt"), "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;SP2;PU2000 2000;CI400;PU;PR400,0;LBtext\x03;SP0;");
    ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1"})").arg(file)));
    ASSERT_NE(podl.Img(), nullptr);
    std::vector<TLayers> l;
    podl.GetLayers(l);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].Name, QStringLiteral("1"));
    EXPECT_EQ(l[1].Name, QStringLiteral("2"));
    // drawing (x, y) mm at (200 + x, 100 + (100 - y))
    QImage img = Render();
    EXPECT_TRUE(Near(img, 250, 200, qRgb(0, 0, 0)));
    EXPECT_TRUE(Near(img, 300, 150, qRgb(0, 0, 0)));
    EXPECT_TRUE(Near(img, 260, 150, Red));
    EXPECT_TRUE(Near(img, 250, 140, Red));
    EXPECT_EQ(img.pixel(250, 150), White);
    podl.SetLayerVisible(1, false);
    img = Render();
    EXPECT_FALSE(Near(img, 260, 150, Red));
}

TEST_F(VectPodlFixture, FilesThatCannotBeShown)
{
    struct Case
    {
        const char *name;
        QByteArray data; // none: the file is not written
        const char *line; // the message-panel line before the path, or none
    } cases[] = {
        {"missing.dxf", QByteArray(), "Ошибка загрузки файла векторной подложки: "},
        {"binary.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(64, '\0'), "Ошибка загрузки файла векторной подложки: "},
        {"damaged.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "Ошибка загрузки файла векторной подложки: "},
        {"damaged.svg", "<svg><g id='a'>", "Ошибка загрузки файла векторной подложки: "},
        {"empty.plt", "hello", "Ошибка загрузки файла векторной подложки: "},
        {"plan.dwg", "AC1027", "Формат файла не поддерживается: "},
        {"plan.CGM", "BEGMF", "Формат файла не поддерживается: "},
        {"notes.txt", "0\nSECTION\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        talk.Clear();
        const QString path = c.data.isNull() ? dir.filePath(QString::fromLatin1(c.name)) : Write(QString::fromLatin1(c.name), c.data);
        ASSERT_TRUE(podl.LoadParams(QStringLiteral(R"({"Path":"%1"})").arg(path)));
        EXPECT_EQ(podl.Img(), nullptr);
        if (c.line)
            EXPECT_EQ(talk.Lines, QStringList{QString::fromUtf8(c.line) + path});
        else
            EXPECT_TRUE(talk.Lines.isEmpty());
        EXPECT_TRUE(Drawn(Render(300, 300)).isEmpty());
        podl.SetPath(QString());
    }
    // settings that are not JSON
    talk.Clear();
    EXPECT_FALSE(podl.LoadParams(QStringLiteral("{\"Path\":")));
    EXPECT_EQ(talk.Lines, QStringList{QStringLiteral("Ошибка загрузки векторного файла!")});
}
