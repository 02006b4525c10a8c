// Our DXF reader against ezdxf: drawings written by ezdxf with every entity kind we read, nested
// blocks and Cyrillic layer names (R2000 in windows-1251, R2018 in UTF-8) read with the same
// layers, entity counts per layer and extents; our own DXF writer's drawings read back; damaged
// and hostile files refused with a reason and nothing kept.
#include "ExchangeTestKit.h"
#include "exchange/DXFExport.h"
#include "geo/vector/CadDrawing.h"
#include "geo/vector/DXFReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Writes the drawing of one version and prints ezdxf's view of it: layers, entity counts per
// layer of the kinds we read (block references decomposed), extents.
const char *const FixtureScript = R"PY(
import sys, json, ezdxf
from ezdxf import bbox, disassemble
path, version = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version)
if version == "R2000":
    doc.encoding = "cp1251"
doc.layers.add("Трубопроводы", color=1)
doc.layers.add("Колодцы", color=3)
doc.layers.add("Надписи", color=5)
off = doc.layers.add("Скрытый", color=2)
off.off()
msp = doc.modelspace()
P = {"layer": "Трубопроводы"}
msp.add_line((0, 0), (100, 0), dxfattribs=P)
msp.add_lwpolyline([(0, 10, 0, 0, 0.5), (20, 10, 0, 0, 0), (20, 30, 0, 0, -1)], format="xyseb", close=True, dxfattribs=P)
msp.add_polyline2d([(30, 0), (40, 10), (50, 0)], dxfattribs=P)
msp.add_circle((60, 40), 8, dxfattribs=P)
msp.add_arc((80, 20), 5, 0, 135, dxfattribs=P)
msp.add_ellipse((30, 60), major_axis=(12, 4), ratio=0.5, dxfattribs=P)
msp.add_ellipse((60, 70), major_axis=(0, 6), ratio=0.4, start_param=0.3, end_param=2.5, dxfattribs=P)
msp.add_open_spline([(0, 40), (10, 70), (20, 35), (35, 80), (45, 45)], dxfattribs=P)
msp.add_point((5, 5), dxfattribs={"layer": "Колодцы"})
msp.add_text("Улица «Ленина»", dxfattribs={"layer": "Надписи", "insert": (10, 20), "height": 2, "rotation": 30})
msp.add_mtext("Первая\\Pвторая {\\fArial|b1;строка}", dxfattribs={"layer": "Надписи", "insert": (40, 30), "char_height": 2})
msp.add_solid([(70, 50), (90, 50), (70, 60), (90, 60)], dxfattribs={"layer": "Колодцы"})
h = msp.add_hatch(color=4, dxfattribs={"layer": "Колодцы"})
h.paths.add_polyline_path([(0, 90), (20, 90), (20, 100), (0, 100)], is_closed=True)
ep = h.paths.add_edge_path()
ep.add_line((30, 90), (40, 90))
ep.add_line((40, 90), (40, 100))
ep.add_line((40, 100), (30, 90))
inner = doc.blocks.new("КАМЕРА")
inner.add_circle((0, 0), 1.5, dxfattribs={"layer": "Колодцы"})
inner.add_line((-1.5, 0), (1.5, 0), dxfattribs={"layer": "Колодцы"})
outer = doc.blocks.new("УЗЕЛ", base_point=(1, 1))
outer.add_blockref("КАМЕРА", (6, 1), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30, "layer": "Колодцы"})
outer.add_line((1, 1), (6, 1), dxfattribs={"layer": "Трубопроводы"})
msp.add_blockref("УЗЕЛ", (120, 60), dxfattribs={"rotation": 45, "xscale": 1.5, "yscale": 1.5})
msp.add_blockref("КАМЕРА", (110, 10))
msp.add_line((0, -10), (10, -10), dxfattribs={"layer": "Скрытый"})
msp.add_xline((0, 0), (1, 1))  # not read
doc.saveas(path)
kinds = {"LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE", "SPLINE", "POINT", "TEXT", "MTEXT", "SOLID", "HATCH"}
counts = {}
for e in disassemble.recursive_decompose(msp):
    if e.dxftype() in kinds:
        counts[e.dxf.layer] = counts.get(e.dxf.layer, 0) + 1
ext = bbox.extents(e for e in msp if e.dxftype() not in ("XLINE", "TEXT", "MTEXT"))
print(json.dumps({"layers": [l.dxf.name for l in doc.layers], "off": [l.dxf.name for l in doc.layers if l.is_off()],
                  "counts": counts, "ext": [ext.extmin.x, ext.extmin.y, ext.extmax.x, ext.extmax.y]}, ensure_ascii=False))
)PY";

// With -c, Python puts the path in sys.argv[1] and the version in sys.argv[2]. The script saves
// the drawing at the path and prints one JSON object, which becomes the result.
QJsonObject WriteFixture(const QString &Path, const char *Version)
{
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(FixtureScript), Path,
                                                                           QString::fromLatin1(Version)});
    // An empty optional means the tool did not start, so its error text is read only when there is
    // a result. A function that returns a value cannot use ASSERT macros, so the failure is
    // recorded here and the empty object lets the caller stop.
    if (!r || r->ExitCode != 0) {
        ADD_FAILURE() << "ezdxf failed: " << (r ? r->Err.toStdString() : std::string("not started"));
        return {};
    }
    return QJsonDocument::fromJson(r->Out.toUtf8()).object();
}

// The index found is also the one used by CountsPerLayer() and by an entity's Layer. Names are
// compared exactly, case included; -1 means no such layer.
int LayerByName(const TCadDrawing &D, const QString &Name)
{
    for (size_t i = 0; i < D.Layers.size(); ++i)
        if (D.Layers[i].Name == Name)
            return int(i);
    return -1;
}

// DXF text alternates a group code line with a value line, so the strings must come in pairs:
// leaving one out shifts the meaning of everything after it. The bytes are appended unchanged,
// which lets a case hold windows-1251 or UTF-8 text as escapes.
QByteArray Dxf(std::initializer_list<const char *> Groups)
{
    QByteArray out;
    for (const char *g : Groups)
        out.append(g).append('\n');
    return out;
}

// A drawing of one block B holding N lines, inserted with the given array.
QByteArray BlockDrawing(int Lines, const char *Cols, const char *Rows)
{
    // Expanding the reference gives Lines x Cols x Rows entities, so the caller sets the size of
    // the result while the file itself grows only with Lines.
    QByteArray d = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n";
    for (int i = 0; i < Lines; ++i)
        d += "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
    // In an INSERT, groups 70 and 71 are the column and row counts, 44 and 45 the column and row
    // spacing.
    d += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n0\n20\n0\n70\n";
    d += QByteArray(Cols) + "\n71\n" + Rows + "\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n";
    return d;
}

} // namespace

TEST(DXFReader, ReadsWhatEzdxfWrote)
{
    // Without the Python library there is nothing to compare against, so the test is skipped
    // instead of failing on such a machine.
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    for (const char *version : {"R2000", "R2018"}) {
        SCOPED_TRACE(version);
        const QString path = dir.filePath(QString::fromLatin1(version) + QStringLiteral(".dxf"));
        const QJsonObject ez = WriteFixture(path, version);
        // Stops here if the script failed; otherwise the loops over its JSON would run zero times
        // and check nothing.
        ASSERT_FALSE(ez.isEmpty());
        TCadDrawing d;
        QString error;
        ASSERT_TRUE(ReadDXF(ReadBytes(path), d, error)) << error.toStdString();

        // every layer of the table, by its Cyrillic name, in the table's order
        QStringList names;
        for (const TCadLayer &l : d.Layers)
            names << l.Name;
        QStringList ezNames;
        for (const QJsonValue v : ez.value(QStringLiteral("layers")).toArray())
            ezNames << v.toString();
        // Each name ezdxf lists must be present; further layers from the reader are accepted.
        for (const QString &n : ezNames)
            EXPECT_TRUE(names.contains(n)) << n.toStdString() << " among " << names.join(QLatin1Char(',')).toStdString();
        for (const QJsonValue v : ez.value(QStringLiteral("off")).toArray())
            EXPECT_FALSE(d.Layers[size_t(LayerByName(d, v.toString()))].Visible) << v.toString().toStdString();
        EXPECT_TRUE(d.Layers[size_t(LayerByName(d, QStringLiteral("Трубопроводы")))].Visible);
        EXPECT_EQ(d.Layers[size_t(LayerByName(d, QStringLiteral("Трубопроводы")))].Color, 0x0000FF); // colour 1, red

        // entities per layer, block references expanded
        const std::vector<int> counts = d.CountsPerLayer();
        // For example, Колодцы has a point, a solid and a hatch drawn directly, plus a circle and
        // a line from each of the two places КАМЕРА ends up, one of them inside УЗЕЛ: 3 + 2 x 2 =
        // 7. The hatch counts as one entity although it has two paths.
        const QJsonObject ezCounts = ez.value(QStringLiteral("counts")).toObject();
        for (auto it = ezCounts.begin(); it != ezCounts.end(); ++it) {
            const int i = LayerByName(d, it.key());
            ASSERT_GE(i, 0) << it.key().toStdString();
            EXPECT_EQ(counts[size_t(i)], it.value().toInt()) << it.key().toStdString();
        }
        // The loop above visits just the layers ezdxf counted something on. Comparing the totals
        // also catches entities the reader put on some other layer, or the XLINE if it were read.
        int total = 0;
        for (int c : counts)
            total += c;
        int ezTotal = 0;
        for (const QJsonValue v : ezCounts)
            ezTotal += v.toInt();
        EXPECT_EQ(total, ezTotal);

        // the header states no extents: the vertices give them, within the curves' flattening
        const QJsonArray ext = ez.value(QStringLiteral("ext")).toArray();
        // The lowest point, y = -10, belongs to the line on the layer that is switched off, so
        // hidden layers must count towards the extents. The script leaves texts out of its box,
        // which does no harm because both insertion points lie inside the other geometry.
        const TCadRect e = d.Extents();
        EXPECT_NEAR(e.Left, ext[0].toDouble(), 0.05);
        EXPECT_NEAR(e.Bottom, ext[1].toDouble(), 0.05);
        EXPECT_NEAR(e.Right, ext[2].toDouble(), 0.05);
        EXPECT_NEAR(e.Top, ext[3].toDouble(), 0.05);

        // texts in the file's encoding, MTEXT as plain text
        QStringList texts;
        for (const TCadEntity &x : d.Entities)
            if (x.Kind == TCadKind::Text)
                texts << x.Text;
        EXPECT_TRUE(texts.contains(QStringLiteral("Улица «Ленина»"))) << texts.join(QLatin1Char('|')).toStdString();
        // In the MTEXT source, \P is a line break, and of the braced run with its font code just
        // the text remains.
        EXPECT_TRUE(texts.contains(QStringLiteral("Первая\nвторая строка"))) << texts.join(QLatin1Char('|')).toStdString();
    }
}

TEST(DXFReader, ReadsOurOwnDrawingsBack)
{
    // The same drawing is written in two format versions, each by a fresh exporter, so no layers
    // or entities carry over between the rounds.
    for (const TAutoCADVersion v : {acR14, acR2000}) {
        TsgDXFExport w;
        w.SetAutoCADVer(v);
        // The exporter takes ownership of the layer, and whatever is added afterwards belongs to
        // it until the next call. The order of the calls below therefore decides the counts per
        // layer: the polyline on the first layer, the hatch, circle and text on the second.
        auto layer = [&w](const char *Name, int Color) {
            auto l = std::make_unique<TsgExpDXFLayer>(QString::fromUtf8(Name));
            l->SetColor(Color);
            w.SetCurrentLayer(std::move(l));
        };
        layer("Трубопроводы", 0x0000FF);
        TdxfExportData pipe;
        pipe.Points.push_back({{0, 0, 0}, {100, 0, 0}, {100, -50, 0}});
        w.AddPolyLine(pipe);
        layer("Здания", 0x00FF00);
        TdxfExportData fill;
        fill.Points.push_back({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}});
        w.AddHatch(fill);
        TdxfExportData circle;
        circle.Point = {50, 50, 0};
        circle.Radius = 5;
        w.AddCircle(circle);
        TdxfExportData text;
        text.Point = {5, 5, 0};
        text.Text = QStringLiteral("ТК-1 «Северная»");
        text.FHeight = 2.5;
        w.AddText(text);

        TCadDrawing d;
        QString error;
        ASSERT_TRUE(ReadDXF(w.SaveToBytes(), d, error)) << error.toStdString();
        const int pipes = LayerByName(d, QStringLiteral("Трубопроводы")), houses = LayerByName(d, QStringLiteral("Здания"));
        ASSERT_GE(pipes, 0);
        ASSERT_GE(houses, 0);
        // Colours keep red in the lowest byte, so 0x0000FF is red; the green of the second layer
        // reads the same in either byte order.
        EXPECT_EQ(d.Layers[size_t(pipes)].Color, 0x0000FF);
        EXPECT_EQ(d.Layers[size_t(houses)].Color, 0x00FF00);
        const std::vector<int> n = d.CountsPerLayer();
        EXPECT_EQ(n[size_t(pipes)], 1);
        EXPECT_EQ(n[size_t(houses)], 3);
        const TCadRect e = d.Bounds();
        // The polyline gives left 0, right 100 and bottom -50. The top is the circle's, centre 50
        // plus radius 5, and has a slightly wider tolerance because that point is computed from
        // the curve.
        EXPECT_NEAR(e.Left, 0, 1e-9);
        EXPECT_NEAR(e.Right, 100, 1e-9);
        EXPECT_NEAR(e.Bottom, -50, 1e-9);
        EXPECT_NEAR(e.Top, 55, 1e-6);
        bool found = false;
        // The text matches only if writer and reader agree on the encoding of the Cyrillic letters
        // and the quotes.
        for (const TCadEntity &x : d.Entities)
            found = found || (x.Kind == TCadKind::Text && x.Text == QStringLiteral("ТК-1 «Северная»"));
        EXPECT_TRUE(found);
    }
}

// Each case is a complete small file whose first entity is a TEXT, because the loop compares the
// text of the front entity.
TEST(DXFReader, HeaderExtentsAndCodePage)
{
    struct Case
    {
        const char *name;
        // The last case pads its group codes with spaces and ends its lines with CR LF; neither
        // may get into the values, while the space inside "A b" must stay.
        QByteArray data;
        // From AC1021 on the text is UTF-8 whatever code page the header names, so the second case
        // states ANSI_1252 and still expects Cyrillic. There \U+2116 becomes № and %%c becomes Ø.
        QString text;
        // Given as left, top, right, bottom: the stated corners (-5, -6) and (50, 60) are written
        // {-5, 60, 50, -6}. Stated extents win over the geometry, which in that case is a single
        // text at (1, 2).
        TCadRect ext;
    } cases[] = {
        {"cp1251 before AC1021",
         Dxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "9", "$DWGCODEPAGE", "3", "ANSI_1251", "9", "$EXTMIN", "10",
              "-5", "20", "-6", "9", "$EXTMAX", "10", "50", "20", "60", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "TEXT", "8",
              "0", "10", "1", "20", "2", "40", "1", "1", "\xcf\xf0\xe8\xe2\xe5\xf2", "0", "ENDSEC", "0", "EOF"}),
         QStringLiteral("Привет"), {-5, 60, 50, -6}},
        {"UTF-8 from AC1021, escapes, no stated extents",
         Dxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1032", "9", "$DWGCODEPAGE", "3", "ANSI_1252", "0", "ENDSEC", "0",
              "SECTION", "2", "ENTITIES", "0", "TEXT", "8", "0", "10", "1", "20", "2", "40", "1", "1", "\xd0\x9f\xd1\x80\xd0\xb8 \\U+2116%%c",
              "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "3", "21", "4", "0", "ENDSEC", "0", "EOF"}),
         QStringLiteral("При №Ø"), {0, 4, 3, 0}},
        {"CRLF line ends, R12 without a header",
         QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nTEXT\r\n  8\r\n0\r\n 10\r\n1.5\r\n 20\r\n2\r\n 40\r\n1\r\n  1\r\nA b\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"),
         QStringLiteral("A b"), {1.5, 2, 1.5, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCadDrawing d;
        QString error;
        ASSERT_TRUE(ReadDXF(c.data, d, error)) << error.toStdString();
        // Must stop the test here, since front() of an empty vector is undefined.
        ASSERT_FALSE(d.Entities.empty());
        EXPECT_EQ(d.Entities.front().Text, c.text);
        const TCadRect e = d.Extents();
        // No curve is flattened in these files, so the values must match to rounding. Where the
        // only entity is a text, the extents shrink to its insertion point, (1.5, 2) in the last
        // case.
        EXPECT_DOUBLE_EQ(e.Left, c.ext.Left);
        EXPECT_DOUBLE_EQ(e.Top, c.ext.Top);
        EXPECT_DOUBLE_EQ(e.Right, c.ext.Right);
        EXPECT_DOUBLE_EQ(e.Bottom, c.ext.Bottom);
    }
}

// The block is defined as "b" and referenced as "B", so the test also requires block names to
// match regardless of case.
TEST(DXFReader, BlockReferencesArePlacedScaledAndTurned)
{
    // block base (1, 0); a line from the base to (2, 0); inserted at (10, 10), scale 2, 90 degrees,
    // as a 2 x 1 array with column spacing 5 (along the turned X axis)
    const QByteArray data = Dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "b", "10", "1", "20", "0", "0", "LINE", "8", "0",
                                 "62", "0", "10", "1", "20", "0", "11", "2", "21", "0", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2",
                                 "ENTITIES", "0", "INSERT", "8", "Inserts", "62", "1", "2", "B", "10", "10", "20", "10", "41", "2", "42",
                                 "2", "50", "90", "70", "2", "44", "5", "0", "ENDSEC", "0", "EOF"});
    TCadDrawing d;
    QString error;
    ASSERT_TRUE(ReadDXF(data, d, error)) << error.toStdString();
    // One line in the block times two columns; the row count, group 71, is left out and counts as
    // one.
    ASSERT_EQ(d.Entities.size(), 2u);
    const TCadEntity &a = d.Entities[0], &b = d.Entities[1];
    EXPECT_EQ(d.Layers[size_t(a.Layer)].Name, QStringLiteral("Inserts")); // layer 0 takes the reference's
    EXPECT_EQ(a.Color, 0x0000FF);                                            // by block: the reference's red
    EXPECT_NEAR(a.Parts[0][0].X, 10, 1e-9);
    EXPECT_NEAR(a.Parts[0][0].Y, 10, 1e-9);
    // The line's end (2, 0) less the base (1, 0) is (1, 0), scaled to (2, 0), turned to (0, 2) and
    // moved to (10, 12). Leaving the base out would give (10, 14).
    EXPECT_NEAR(a.Parts[0][1].X, 10, 1e-9);
    EXPECT_NEAR(a.Parts[0][1].Y, 12, 1e-9);
    // The column spacing turns with the reference but is not scaled: the second copy starts 5
    // above the first, at y = 15, not 10 above.
    EXPECT_NEAR(b.Parts[0][0].X, 10, 1e-9);
    EXPECT_NEAR(b.Parts[0][0].Y, 15, 1e-9);
}

TEST(DXFReader, RefusesDamagedAndHostileFiles)
{
    QByteArray deep = "0\nSECTION\n2\nBLOCKS\n";
    // B0 inserts B1 and so on down to B39, which names a B40 that has no block. That is forty
    // levels without a cycle and without any growth in number, unlike the two drawings built
    // below.
    for (int i = 0; i < 40; ++i)
        deep += "0\nBLOCK\n2\nB" + QByteArray::number(i) + "\n0\nINSERT\n2\nB" + QByteArray::number(i + 1) + "\n0\nENDBLK\n";
    deep += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB0\n0\nENDSEC\n0\nEOF\n";
    // A inserts B and B inserts A, so neither block refers to itself directly; the loop shows only
    // when references are followed through more than one block.
    const QByteArray cycle = Dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "A", "0", "INSERT", "2", "B", "0", "ENDBLK", "0",
                                  "BLOCK", "2", "B", "0", "LINE", "0", "INSERT", "2", "A", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION",
                                  "2", "ENTITIES", "0", "INSERT", "2", "A", "0", "ENDSEC", "0", "EOF"});
    // each level ten references of the one below: 10^9 lines from a few hundred bytes
    QByteArray bomb = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nL0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n";
    // Block Li stands for 10^i lines. The nesting is just ten blocks deep, far less than the chain
    // above, so it is the total number of expanded entities that has to be limited here.
    for (int i = 1; i <= 9; ++i) {
        bomb += "0\nBLOCK\n2\nL" + QByteArray::number(i) + "\n";
        for (int k = 0; k < 10; ++k)
            bomb += "0\nINSERT\n2\nL" + QByteArray::number(i - 1) + "\n";
        bomb += "0\nENDBLK\n";
    }
    bomb += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nL9\n0\nENDSEC\n0\nEOF\n";
    // The array case asks for 100 x 32767 x 32767 lines, about 1.07 x 10^11. That is more than a
    // 32-bit integer holds, so a count kept in one could wrap to a value that looks acceptable.
    struct Case
    {
        const char *name;
        // The binary signature is given with its length, 22, because it ends in a zero byte at
        // which a plain C string would stop.
        QByteArray data;
    } cases[] = {
        {"binary DXF", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(100, '\1')},
        {"empty", QByteArray()},
        {"not a drawing", "hello\nworld\n"},
        {"a code that is not a number", "0\nSECTION\n2\nENTITIES\nxx\nLINE\n0\nENDSEC\n0\nEOF\n"},
        {"cut after a code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n"},
        {"cut inside a section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n1\n"},
        {"a block inserting itself through another", cycle},
        {"nesting beyond the limit", deep},
        {"an array of absurd size", BlockDrawing(100, "32767", "32767")},
        {"references multiplying beyond the limit", bomb},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCadDrawing d;
        QString error;
        // A refusal has to do three things together: return false, give a reason and leave the
        // drawing empty. The emptiness matters most for the cut files, where part of the content
        // has been met before the damage shows.
        EXPECT_FALSE(ReadDXF(c.data, d, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(d.Entities.empty());
        EXPECT_TRUE(d.Layers.empty());
    }
    // an array within the limits is read whole
    TCadDrawing d;
    QString error;
    // The counterpart to the refusals: 2 lines x 30 columns x 20 rows must give all 1200 entities,
    // so a limit set too low fails here.
    ASSERT_TRUE(ReadDXF(BlockDrawing(2, "30", "20"), d, error)) << error.toStdString();
    EXPECT_EQ(d.Entities.size(), 2u * 30 * 20);
}
