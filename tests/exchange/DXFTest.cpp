// The DXF writer: drawings that ezdxf audits clean and GDAL reads, with the layers, line types,
// colours and entities as written.
#include "ExchangeTestKit.h"
#include "exchange/DXFExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// ezdxf's view of a drawing: audit errors and fixes, layers with colours, line types, entity
// counts per layer and the texts.
const char *const AuditScript = R"PY(
import sys, json, ezdxf
from ezdxf.lldxf.encoding import decode_dxf_unicode
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
counts = {}
for e in msp:
    key = e.dxf.layer + "|" + e.dxftype()
    counts[key] = counts.get(key, 0) + 1
print(json.dumps({
    "version": doc.dxfversion,
    "encoding": doc.encoding,
    "errors": [str(e.message) for e in auditor.errors],
    "fixes": [str(e.message) for e in auditor.fixes],
    "layers": [[l.dxf.name, l.dxf.color] for l in doc.layers],
    "ltypes": [[l.dxf.name, len(l.pattern_tags.tags) if hasattr(l, "pattern_tags") else 0] for l in doc.linetypes],
    "counts": counts,
    "texts": [[decode_dxf_unicode(t.dxf.text), t.dxf.layer, round(t.dxf.rotation, 6), round(t.dxf.height, 6)] for t in msp.query("TEXT")],
    "closed": [p.closed for p in msp.query("LWPOLYLINE")],
    "thickness": [l.dxf.thickness for l in msp.query("LINE")],
}, ensure_ascii=False))
)PY";

// Runs the audit script on a saved drawing and returns its report. On failure it records a test
// failure and returns an empty object; the caller goes on, and its later lookups then see zeros
// and empty arrays.
QJsonObject Ezdxf(const QString &File)
{
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(AuditScript), File});
    if (!r || r->ExitCode != 0) {
        ADD_FAILURE() << "ezdxf failed: " << (r ? r->Err.toStdString() : std::string("not started"));
        return {};
    }
    return QJsonDocument::fromJson(r->Out.toUtf8()).object();
}

// A polyline or a hatch boundary of a single contour: Points is a list of contours, and the whole
// point list goes in as its first element. Bit 1 of Flags marks the contour as closed.
TdxfExportData Poly(std::initializer_list<TFPoint> Pts, int Color, bool Closed = false)
{
    TdxfExportData d;
    d.Points.push_back(Pts);
    d.Color = Color;
    d.Flags = Closed ? 1 : 0;
    return d;
}

// A drawing with every line type, Cyrillic layers, polylines, hatches, lines, circles and texts.
void FillDrawing(TsgDXFExport &D, TAutoCADVersion V)
{
    D.SetAutoCADVer(V);
    // In a pattern a positive number is a dash, a negative one a gap and 0 a dot. The styles used
    // by the entities below refer to these names, so the types are registered first.
    D.AddLType(QStringLiteral("_SOLID"), {5, 0});
    D.AddLType(QStringLiteral("_DASH"), {5, -2});
    D.AddLType(QStringLiteral("_DOT"), {2, -2});
    D.AddLType(QStringLiteral("_DASHDOT"), {5, -2, 2, -2});
    D.AddLType(QStringLiteral("_DASHDOTDOT"), {5, -2, 2, -2, 2, -2});
    D.AddLType(QStringLiteral("ACADISO06W100"), {24, -3, 0, -3, 0, -3, 0, -3});
    D.SetLayerByString(QStringLiteral("0"));

    // Makes a layer current and hands its ownership to the drawing; entities added afterwards land
    // on it until the next call.
    auto layer = [&D](const char *Name, int Color) {
        auto l = std::make_unique<TsgExpDXFLayer>(QString::fromUtf8(Name));
        l->SetColor(Color);
        D.SetCurrentLayer(std::move(l));
    };
    // Colours hold red in the low byte, so 0x0000FF is red and is expected back as index 1.
    layer("Трубопроводы", 0x0000FF);
    TdxfExportData pipe = Poly({{0, 0, 0}, {100, 0, 0}, {100, 50, 0}}, 0x0000FF);
    pipe.GlobalWidth = 0.5;
    pipe.Style = QStringLiteral("_DASHDOT");
    D.AddPolyLine(pipe);
    D.AddPolyLine(Poly({{0, 10, 0}, {50, 10, 0}}, 0));
    D.AddPolyLine(Poly({{0, 0, 0}}, 0)); // one vertex: left out

    // The slash isn't allowed in a DXF layer name; the audit test looks for this layer with an
    // underscore in its place.
    layer("Здания/сооружения", 0x00FF00);
    TdxfExportData fill = Poly({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}, 0x00FF00);
    D.AddHatch(fill);
    D.AddPolyLine(Poly({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}, {10, 10, 0}}, 0, true));
    // The second form of a hatch: no contour, only a centre and a radius. The same data then draws
    // the circle, once it has a line style.
    TdxfExportData round;
    round.Point = {50, 50, 0};
    round.Radius = 2.5;
    round.Color = 0xFF0000;
    D.AddHatch(round);
    round.Style = QStringLiteral("_SOLID");
    D.AddCircle(round);

    layer("Камеры", 0x808080);
    TdxfExportData line;
    line.Point1 = {0, 0, 0};
    line.Point2 = {5, 5, 0};
    // A style that was never registered. The audit must still come out clean, so the writer may
    // not leave a reference to an undefined line type.
    line.Style = QStringLiteral("нет такого");
    line.Thickness = 0.1;
    D.AddLine(line);
    TdxfExportData text;
    text.Point = {5, 5, 0};
    // Covers three things at once: Cyrillic, a line break that is expected back as a space, and a
    // character outside windows-1251.
    text.Text = QStringLiteral("ТК-1 «Северная»\nвторая строка ☺");
    text.FHeight = 2.5;
    text.Rotation = 30;
    D.AddText(text);
    text.Rotation = -90;
    text.Text = QStringLiteral("Узел №2");
    D.AddText(text);
}

} // namespace

// The colour index is the nearest palette entry rather than an exact match.
TEST(DXFWriter, ColoursAndNames)
{
    // Arguments are 0xBBGGRR: 0x00FFFF is red plus green, so yellow (2), and 0xFF0000 is blue (5).
    EXPECT_EQ(TsgDXFExport::ColorToACI(0x0000FF), 1);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0x00FFFF), 2);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0xFF0000), 5);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0xFFFFFF), 7);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0x808080), 8);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0), 250) << "0 is the near-black 0x1E1E1E, a dark grey";
    EXPECT_EQ(TsgDXFExport::ColorToACI(0x1E1E1E), 250);
    EXPECT_EQ(TsgDXFExport::ColorToACI(0xC0C0C0), 9);
    // Here red is 0x26 against 0x13 for green and blue; a plain match by brightness could have
    // ended in a grey.
    EXPECT_EQ(TsgDXFExport::ColorToACI(0x131326), 19) << "a dark red stays red";
    // Outer spaces are trimmed and both forbidden characters replaced; a name with nothing in it
    // falls back to the default layer "0".
    EXPECT_EQ(TsgDXFExport::ValidName(QStringLiteral(" a/b:c ")), QStringLiteral("a_b_c"));
    EXPECT_EQ(TsgDXFExport::ValidName(QString()), QStringLiteral("0"));
}

// Layer names are compared without regard to case, in Cyrillic too. The second layer object is
// dropped and the first spelling stays current.
TEST(DXFWriter, LayersOfOneNameAreOne)
{
    TsgDXFExport d;
    auto a = std::make_unique<TsgExpDXFLayer>(QStringLiteral("Сеть"));
    a->SetColor(1);
    d.SetCurrentLayer(std::move(a));
    d.AddPolyLine(Poly({{0, 0, 0}, {1, 1, 0}}, 0));
    auto b = std::make_unique<TsgExpDXFLayer>(QStringLiteral("сеть"));
    b->SetColor(2);
    d.SetCurrentLayer(std::move(b));
    EXPECT_EQ(d.LayersCount(), 2) << "\"0\" and one more";
    EXPECT_EQ(d.CurrentLayer(), QStringLiteral("Сеть"));
    // Choosing the existing layer again must not lose or repeat the polyline already drawn.
    EXPECT_EQ(d.EntitiesCount(), 1);
}

// Checks the raw bytes, since a reader that decodes the text would hide a wrong code page.
TEST(DXFWriter, TextIsWindows1251)
{
    TsgDXFExport d;
    TdxfExportData t;
    t.Text = QStringLiteral("Тепло ☺");
    t.FHeight = 1;
    d.AddText(t);
    const QByteArray bytes = d.SaveToBytes();
    EXPECT_TRUE(bytes.contains("ANSI_1251"));
    // The five bytes are "Тепло" in windows-1251; the smiley has no place in that code page and is
    // written as its code point, U+263A.
    EXPECT_TRUE(bytes.contains("\xD2\xE5\xEF\xEB\xEE \\U+263A")) << "windows-1251 bytes and the escape";
}

// The same drawing goes through both format versions, and ezdxf must find nothing to report or
// repair in either.
TEST(DXFWriter, EzdxfAuditsEveryVersionClean)
{
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    for (TAutoCADVersion v : {acR14, acR2000}) {
        SCOPED_TRACE(v == acR14 ? "R14" : "R2000");
        TsgDXFExport d;
        FillDrawing(d, v);
        // The version number in the name keeps the two files apart, and the Cyrillic letters
        // exercise saving under a non-Latin path.
        const QString file = dir.filePath(QStringLiteral("чертёж%1.dxf").arg(int(v)));
        ASSERT_TRUE(d.SaveToFile(file)) << d.ErrorText().toStdString();
        const QJsonObject r = Ezdxf(file);
        EXPECT_EQ(r[QStringLiteral("errors")].toArray().size(), 0) << QJsonDocument(r).toJson().toStdString();
        EXPECT_EQ(r[QStringLiteral("fixes")].toArray().size(), 0) << QJsonDocument(r).toJson().toStdString();
        EXPECT_EQ(r[QStringLiteral("encoding")].toString(), QStringLiteral("cp1251"));
        QStringList layers;
        // Each layer is flattened to "name:colour", so one lookup checks both parts together.
        for (const QJsonValue &l : r[QStringLiteral("layers")].toArray())
            layers << l.toArray()[0].toString() + QLatin1Char(':') + QString::number(l.toArray()[1].toInt());
        EXPECT_TRUE(layers.contains(QStringLiteral("Трубопроводы:1"))) << layers.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(layers.contains(QStringLiteral("Здания_сооружения:3")));
        EXPECT_TRUE(layers.contains(QStringLiteral("Камеры:8")));
        EXPECT_TRUE(layers.contains(QStringLiteral("0:7")));
        QStringList ltypes;
        for (const QJsonValue &l : r[QStringLiteral("ltypes")].toArray())
            ltypes << l.toArray()[0].toString();
        for (const char *n : {"_SOLID", "_DASH", "_DOT", "_DASHDOT", "_DASHDOTDOT", "ACADISO06W100"})
            EXPECT_TRUE(ltypes.contains(QString::fromLatin1(n))) << n;
        const QJsonObject counts = r[QStringLiteral("counts")].toObject();
        // Three polylines were added to this layer, but the one with a single vertex is not
        // written.
        EXPECT_EQ(counts[QStringLiteral("Трубопроводы|LWPOLYLINE")].toInt(), 2);
        EXPECT_EQ(counts[QStringLiteral("Здания_сооружения|HATCH")].toInt(), 2);
        EXPECT_EQ(counts[QStringLiteral("Здания_сооружения|LWPOLYLINE")].toInt(), 1);
        EXPECT_EQ(counts[QStringLiteral("Здания_сооружения|CIRCLE")].toInt(), 1);
        EXPECT_EQ(counts[QStringLiteral("Камеры|LINE")].toInt(), 1);
        EXPECT_EQ(r[QStringLiteral("thickness")].toArray().first().toDouble(), 0.1);
        EXPECT_EQ(counts[QStringLiteral("Камеры|TEXT")].toInt(), 2);
        const QJsonArray texts = r[QStringLiteral("texts")].toArray();
        // An assertion rather than an expectation, because the lines below index both texts.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0].toArray()[0].toString(), QStringLiteral("ТК-1 «Северная» вторая строка ☺"));
        EXPECT_EQ(texts[0].toArray()[2].toDouble(), 30);
        // The negative angle is kept as given and not turned into 270.
        EXPECT_EQ(texts[1].toArray()[2].toDouble(), -90);
        EXPECT_EQ(texts[0].toArray()[3].toDouble(), 2.5);
    }
}

// A second reader, GDAL, checks the R2000 form independently of ezdxf.
TEST(DXFWriter, OgrinfoReadsTheDrawing)
{
    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    QTemporaryDir dir;
    TsgDXFExport d;
    FillDrawing(d, acR2000);
    const QString file = dir.filePath(QStringLiteral("схема.dxf"));
    ASSERT_TRUE(d.SaveToFile(file));
    const QString info = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-so"), file});
    // Nine features: three polylines, two hatches, a circle, a line and two texts. The -so switch
    // limits this run to a summary, so the attributes need the second run without it.
    EXPECT_TRUE(info.contains(QStringLiteral("Feature Count: 9"))) << info.toStdString();
    const QString all = Gdal("ogrinfo", {QStringLiteral("-al"), file});
    EXPECT_TRUE(all.contains(QStringLiteral("Layer (String) = Трубопроводы"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Узел №2")));
}
