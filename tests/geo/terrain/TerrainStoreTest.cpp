// The stored terrain model: the packed mesh, its text form, damaged texts; heights, profiles,
// shading and drawing.
#include "TerrainTestKit.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <random>

using namespace terrain_test;

namespace {

// Scatters n points over a square with heights from 100 to 150 and builds. C++ leaves open the
// order in which call arguments are evaluated, so a seed may give different points under another
// compiler; compare with values read from the model, not with fixed coordinates.
void BuildRandom(TDelaunayTriangle &m, int n, unsigned seed, double side = 1000)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, side), h(100, 150);
    for (int i = 0; i < n; ++i)
        m.AddPoint(u(rng), u(rng), h(rng), true);
    m.DoTriangulate();
}

// Two opposite corners are enough to span the box. Both points fall on box corners, so nothing is
// inserted and the mesh stays at its two starting triangles.
void BuildSquare(TDelaunayTriangle &m, double z3 = 1)
{
    m.AddPoint(0, 0, 1, true);
    m.AddPoint(10, 10, z3, true);
    m.DoTriangulate();
}

} // namespace

TEST(TerrainStore, TwoStartingTrianglesPackAsLaidOut)
{
    TDelaunayTriangle m;
    BuildSquare(m);
    ASSERT_EQ(m.TriangleCount(), 2);
    const QByteArray P = m.PackMesh();
    // A node record is a zero byte and three 8-byte doubles, 25 bytes in all; the other operations
    // take one byte. Four nodes and four operations make 4 * 25 + 4 = 104.
    ASSERT_EQ(P.size(), 104);
    // Offset and expected byte of each record: three nodes for the first triangle, one operation,
    // the fourth node at 76, then three closing operations.
    const std::vector<std::pair<int, char>> ops = {{0, 0}, {25, 0}, {50, 0}, {75, 4}, {76, 0}, {101, 4}, {102, 4}, {103, 4}};
    for (const auto &[at, op] : ops)
        EXPECT_EQ(P[at], op) << at;
    TDelaunayTriangle back;
    ASSERT_TRUE(back.UnpackMesh(P));
    EXPECT_EQ(back.NodesCount(), 4);
    ASSERT_EQ(back.TriangleCount(), 2);
    // The second triangle must come back with its nodes in this order, which puts the diagonal
    // between Nodes[0] and Nodes[1].
    const TDTTriangle *t = back.GetTriangle(1);
    EXPECT_EQ(t->Nodes[0]->X, 10);
    EXPECT_EQ(t->Nodes[0]->Y, 0);
    EXPECT_EQ(t->Nodes[1]->X, 0);
    EXPECT_EQ(t->Nodes[1]->Y, 10);
    EXPECT_EQ(t->Nodes[2]->X, 10);
    EXPECT_EQ(t->Nodes[2]->Y, 10);
    EXPECT_EQ(Triangles(back), Triangles(m));
}

TEST(TerrainStore, MeshesRoundTripThroughText)
{
    // A case holds a function rather than a list of points, because some meshes need contours as
    // well.
    struct TCase
    {
        std::string name;
        std::function<void(TDelaunayTriangle &)> build;
    };
    const std::vector<TCase> cases = {
        {"random", [](TDelaunayTriangle &m) { BuildRandom(m, 2000, 1); }},
        {"gridded",
         [](TDelaunayTriangle &m) {
             for (int i = 0; i < 20; ++i)
                 for (int j = 0; j < 20; ++j)
                     m.AddPoint(i * 3.0, j * 3.0, i * j, true);
             m.DoTriangulate();
         }},
        {"constraints",
         [](TDelaunayTriangle &m) {
             std::mt19937 rng(4);
             std::uniform_real_distribution<double> u(0, 500);
             for (int i = 0; i < 300; ++i)
                 m.AddPoint(u(rng), u(rng), 1, true);
             TRealPointsArr wave;
             for (int k = 0; k <= 50; ++k)
                 wave.push_back({k * 10.0, 250 + 100 * std::sin(k / 5.0)});
             m.AddContour(wave, 5);
             // The diagonal starts below the wave and ends above it, so the two constraints cross
             // and the stored mesh also holds nodes that were not in the input.
             m.AddContour({{0, 0}, {500, 500}}, 7);
             m.DoTriangulate();
         }},
        {"split edges",
         [](TDelaunayTriangle &m) {
             m.AddPoint(0, 0, 1, true);
             m.AddPoint(100, 100, 2, true);
             // These points lie exactly on x + y = 100, the edge shared by the two starting
             // triangles, so each of them falls on an edge.
             for (int k = 1; k < 20; ++k)
                 m.AddPoint(k * 5.0, 100 - k * 5.0, k, true);
             // A row just above y = 50. At k = 10 it passes 0.0004 from the node (50, 50) of the
             // previous loop.
             for (int k = 1; k < 20; ++k)
                 m.AddPoint(k * 5.0, 50.0004, k, true);
             m.DoTriangulate();
         }},
    };
    for (const TCase &c : cases) {
        TDelaunayTriangle m;
        c.build(m);
        // Starts at -1 so that the check for 0 also proves that PackMesh wrote the count.
        int missing = -1;
        const QByteArray P = m.PackMesh(&missing);
        EXPECT_EQ(missing, 0) << c.name;
        QString error;
        const QString text = m.ParamsText(&error);
        ASSERT_FALSE(text.isEmpty()) << c.name << error.toStdString();
        TDelaunayTriangle back;
        ASSERT_TRUE(back.LoadParams(text, &error)) << c.name << error.toStdString();
        EXPECT_EQ(back.TriangleCount(), m.TriangleCount()) << c.name;
        EXPECT_EQ(Triangles(back), Triangles(m)) << c.name;
        // mutual links after unpacking (orientation may differ)
        for (int i = 0; i < back.TriangleCount(); ++i)
            for (int e = 0; e < 3; ++e)
                if (const TDTTriangle *nb = back.GetTriangle(i)->Triangles[e]) {
                    const TDTTriangle *t = back.GetTriangle(i);
                    // Edge e lies opposite node e, so its ends are nodes 1 and 2 for e = 0, 0 and
                    // 2 for e = 1, 0 and 1 for e = 2. GetOpposite finds the neighbour's corner
                    // facing that edge, and the link stored under the same index must lead back to
                    // t.
                    const int k = nb->GetOpposite(t->Nodes[e == 0 ? 1 : 0], t->Nodes[e == 2 ? 1 : 2]);
                    ASSERT_GE(k, 0) << c.name;
                    EXPECT_EQ(nb->Triangles[k], t) << c.name;
                }
        // every node once
        std::set<const TDTNode *> used;
        // The expected count comes from the triangles and not from NodesCount, since input that
        // was left out stays in the model's list but never reaches the packed mesh.
        for (int i = 0; i < m.TriangleCount(); ++i)
            used.insert(std::begin(m.GetTriangle(i)->Nodes), std::end(m.GetTriangle(i)->Nodes));
        EXPECT_EQ(back.NodesCount(), int(used.size())) << c.name;
    }
}

TEST(TerrainStore, EveryByteValueSurvivesTheText)
{
    // Bytes pass through characters of a code page and UTF-8 before Base64, so a single badly
    // mapped value would damage coordinates. Trying all 256 covers the values above 127, and 0x98,
    // which Windows-1251 leaves undefined.
    QByteArray P;
    for (int b = 0; b < 256; ++b)
        P.append(char(b));
    const QString text = TDelaunayTriangle::EncodeData(P);
    QByteArray back;
    ASSERT_TRUE(TDelaunayTriangle::DecodeData(text, back));
    EXPECT_EQ(back, P);
    // line breaks after every 76 characters
    for (const QString &line : text.split(QStringLiteral("\r\n")).mid(0, text.count(QStringLiteral("\r\n"))))
        EXPECT_EQ(line.size(), 76);
    // joined lines read the same
    QString joined = text;
    // The breaks are layout only; a text that lost them must decode to the same bytes.
    joined.remove(QStringLiteral("\r\n"));
    ASSERT_TRUE(TDelaunayTriangle::DecodeData(joined, back));
    EXPECT_EQ(back, P);
}

// Reads the stored text with a decoder that shares no code with the model, so an error made the
// same way in both EncodeData and DecodeData would still show.
TEST(TerrainStore, NodeBytesAndTextCheckedByPython)
{
    // coordinates whose bytes cover every value
    TDelaunayTriangle m;
    std::vector<double> v;
    for (int k = 0; k < 32; ++k) {
        std::uint64_t bits = 0;
        // Byte b of number k is k * 8 + b, so k = 2 gives 10 11 12 13 14 15 16 in hex from the
        // lowest byte up.
        for (int b = 0; b < 7; ++b)
            bits |= std::uint64_t((k * 8 + b) & 0xFF) << (8 * b);
        // With 0x40 on top the values lie between 2 and 131072 and grow with k. The points
        // therefore climb in X and Y together, the first and the last landing on box corners.
        bits |= std::uint64_t(0x40) << 56; // a finite positive number
        double d;
        std::memcpy(&d, &bits, 8);
        v.push_back(d);
    }
    m.AddPoint(v[0], v[1], v[2], true);
    for (size_t k = 3; k + 2 < v.size(); k += 3)
        m.AddPoint(v[k], v[k + 1], v[k + 2], true);
    m.DoTriangulate();
    QString error;
    const QString params = m.ParamsText(&error);
    ASSERT_FALSE(params.isEmpty()) << error.toStdString();
    const QByteArray P = m.PackMesh();

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("params.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(params.toUtf8());
    f.close();
    // The script undoes the storage step by step: JSON, Base64 without line breaks, UTF-8, then
    // one byte per character, where ASCII and U+0098 keep their code and the rest go through
    // cp1251. It then cuts the bytes into records and prints the total length, followed by one
    // line per record.
    const QString script = QStringLiteral(
        "import base64, json, struct, sys\n"
        "o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "raw = base64.b64decode(o['Data'].replace('\\r\\n', ''), validate=True)\n"
        "text = raw.decode('utf-8')\n"
        "b = bytes(ord(c) if ord(c) < 128 or c == '\\x98' else c.encode('cp1251')[0] for c in text)\n"
        "out = []\n"
        "i = 0\n"
        "while i < len(b):\n"
        "    if b[i] == 0:\n"
        "        out.append('%r %r %r' % struct.unpack('<ddd', b[i + 1:i + 25])); i += 25\n"
        "    else:\n"
        "        out.append('op%d' % b[i]); i += 1\n"
        "print(len(b)); print('\\n'.join(out))\n");
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, f.fileName()});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // No output means the script stopped early; its error text then goes into the failure message.
    ASSERT_FALSE(lines.isEmpty()) << py.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0].toLongLong(), P.size());
    // the records as the packer wrote them
    QStringList expected;
    for (qsizetype i = 0; i < P.size();) {
        if (P[i] == 0) {
            TDTNode n;
            // ReadFromStream starts after the operation byte and moves pos itself; the loop keeps
            // its own position and steps over the whole record of 25.
            qsizetype pos = i + 1;
            ASSERT_TRUE(n.ReadFromStream(P, pos));
            expected << QStringLiteral("%1 %2 %3").arg(n.X, 0, 'r', 17).arg(n.Y, 0, 'r', 17).arg(n.Z, 0, 'r', 17);
            i += 25;
        } else {
            expected << QStringLiteral("op%1").arg(int(P[i]));
            ++i;
        }
    }
    // The sizes must agree before the loop pairs the lines. The script's first line is the length,
    // which is why record k is compared with line k + 1.
    ASSERT_EQ(lines.size() - 1, expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        if (expected[k].startsWith(QLatin1String("op"))) {
            EXPECT_EQ(lines[k + 1], expected[k]);
            continue;
        }
        const QStringList a = lines[k + 1].split(QLatin1Char(' ')), b = expected[k].split(QLatin1Char(' '));
        // Python and Qt may write the same double differently, so the numbers are compared and not
        // their text.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a[c].toDouble(), b[c].toDouble()) << k;
    }
}

TEST(TerrainStore, RawLineBreaksAndEmptyModel)
{
    TDelaunayTriangle m;
    BuildRandom(m, 100, 9);
    const QString params = m.ParamsText();
    const QString data = QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("Data")).toString();
    // Makes sure the model is large enough for a line break; without one the variants below would
    // test nothing.
    ASSERT_TRUE(data.contains(QStringLiteral("\r\n")));
    // the stored form of the other client: raw CR LF inside the string, slashes escaped
    QString raw = params;
    // In the written text a break is the four characters \r\n. Turning them into real control
    // characters gives a string that strict JSON forbids but LoadParams has to accept.
    raw.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n")).replace(QStringLiteral("/"), QStringLiteral("\\/"));
    TDelaunayTriangle a, b;
    ASSERT_TRUE(a.LoadParams(raw));
    EXPECT_EQ(Triangles(a), Triangles(m));
    QString joined = params;
    joined.remove(QStringLiteral("\\r\\n"));
    ASSERT_TRUE(b.LoadParams(joined));
    EXPECT_EQ(Triangles(b), Triangles(m));
    // written by a JSON writer, indented, with the first letter of "Data" as a \u escape
    QString pretty = QString::fromUtf8(QJsonDocument::fromJson(params.toUtf8()).toJson(QJsonDocument::Indented));
    // The searched text is 9 characters long, so at points to the first character of the value. If
    // it isn't found, -1 + 9 = 8 fails the check below.
    const qsizetype at = pretty.indexOf(QStringLiteral("\"Data\": \"")) + 9;
    ASSERT_GT(at, 9);
    pretty.replace(at, 1, QStringLiteral("\\u%1").arg(int(pretty[at].unicode()), 4, 16, QLatin1Char('0')));
    TDelaunayTriangle c;
    ASSERT_TRUE(c.LoadParams(pretty));
    EXPECT_EQ(Triangles(c), Triangles(m));

    TDelaunayTriangle empty;
    // A model that was never built still writes valid text. Loading it succeeds with no triangles,
    // and heights are then 0 everywhere asked, without a walk through the mesh.
    const QString e = empty.ParamsText();
    EXPECT_EQ(QJsonDocument::fromJson(e.toUtf8()).object().value(QStringLiteral("Data")).toString(), QString());
    TDelaunayTriangle back;
    ASSERT_TRUE(back.LoadParams(e));
    EXPECT_EQ(back.TriangleCount(), 0);
    EXPECT_EQ(back.GetZ(0, 0), 0);
    EXPECT_EQ(back.GetZ(5, 5), 0);
}

TEST(TerrainStore, DamagedDataIsReported)
{
    TDelaunayTriangle m;
    BuildRandom(m, 50, 2);
    const QByteArray P = m.PackMesh();
    struct TCase
    {
        // minTriangles is a lower bound on what must survive from the part before the damage.
        const char *name;
        QString data;
        int minTriangles;
    };
    // the start of the last node record
    qsizetype lastNode = 0;
    // Steps from record to record, 25 bytes for a node and 1 for anything else. Looking for zero
    // bytes directly would also hit those inside the doubles.
    for (qsizetype i = 0; i < P.size(); i += P[i] == 0 ? 25 : 1)
        if (P[i] == 0)
            lastNode = i;
    // The first 75 bytes are three whole nodes, so the first triangle is complete before the
    // operations that can't be carried out.
    QByteArray badOps = P.left(75);
    badOps.append(char(3)).append(char(3)).append(char(2)).append(char(2));
    // The cut at lastNode + 10 ends inside the last node, with whole triangles before it. The cut
    // at 30 keeps one node and 5 bytes of the second, too little for a triangle.
    const std::vector<TCase> cases = {
        {"bad Base64", QStringLiteral("@@@@"), 0},
        {"cut record", TDelaunayTriangle::EncodeData(P.left(lastNode + 10)), 1},
        {"cut first node", TDelaunayTriangle::EncodeData(P.left(30)), 0},
        {"missing border positions", TDelaunayTriangle::EncodeData(badOps), 1},
    };
    for (const TCase &c : cases) {
        // The line breaks from EncodeData go into the string as they are, a form that LoadParams
        // reads, so the failures come from the damage alone.
        const QString text = QStringLiteral("{\"EdgeWidth\":1,\"Data\":\"%1\"}").arg(c.data);
        TDelaunayTriangle back;
        QString error;
        // A false result doesn't mean an empty model: what was decoded before the damage is kept,
        // and the caller gets a message on a single line.
        EXPECT_FALSE(back.LoadParams(text, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Данные рельефа повреждены"))) << c.name << " " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
        EXPECT_GE(back.TriangleCount(), c.minTriangles) << c.name;
        back.GetZ(10, 10); // what decoded stays usable
    }
}

TEST(TerrainStore, IncompleteMeshIsRefused)
{
    TDelaunayTriangle m;
    BuildSquare(m);
    // a broken link hides the second triangle from the walk
    m.GetTriangle(0)->Triangles[0] = nullptr;
    m.GetTriangle(1)->Triangles[0] = nullptr;
    QString error;
    EXPECT_TRUE(m.ParamsText(&error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Модель рельефа не сохранена: в упакованную сетку не вошло треугольников: 1."));
}

TEST(TerrainStore, HeightAtPoint)
{
    // A pyramid: the border is at height 10, also at the two corners that were not given, and the
    // peak at 60 is in the middle.
    TDelaunayTriangle m;
    m.AddPoint(0, 0, 10, true);
    m.AddPoint(100, 100, 10, true);
    m.AddPoint(50, 50, 60, true);
    m.DoTriangulate();
    // The border itself counts as outside and gives 0, though the surface just within it stands at
    // 10.
    EXPECT_EQ(m.GetZ(0, 50), 0);     // on the border
    EXPECT_EQ(m.GetZ(100, 50), 0);
    EXPECT_EQ(m.GetZ(-5, 50), 0);    // outside
    EXPECT_DOUBLE_EQ(m.GetZ(50, 50), 60); // on a node
    const double z = m.GetZ(1e-6, 50);    // just inside: the border triangle's plane
    EXPECT_NEAR(z, 10, 1e-3);
    // Halfway from the border to the peak: 10 + 50 * 25 / 50 = 35.
    EXPECT_NEAR(m.GetZ(25, 50), 35, 1e-9);
}

TEST(TerrainStore, ProfileAlongPolyline)
{
    TDelaunayTriangle m;
    BuildRandom(m, 300, 8);
    const TRealPointsArr line = {{100, 120}, {900, 850}};
    const TRealPointsZArr p = m.GetProfile(line);
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front().X, 100);
    EXPECT_EQ(p.back().X, 900);
    EXPECT_DOUBLE_EQ(p.front().Z, m.GetZ(100, 120));
    // The two ends are the line's own vertices, so only the crossings between them are checked.
    // The line runs by (800, 730), and the cross product with that direction is 0 for a point on
    // it.
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        // along the line, in order, and the same height on both sides of the crossed edge
        EXPECT_NEAR((p[i].X - 100) * 730 - (p[i].Y - 120) * 800, 0, 1e-6);
        // Equal X is allowed, because a crossing at a node may be reported more than once.
        EXPECT_GE(p[i].X, p[i - 1].X);
        // At a crossed edge FindTriangle may return the triangle on either side; the height has to
        // fit both.
        const TDTTriangle *a = m.FindTriangle(p[i].X, p[i].Y);
        ASSERT_TRUE(a);
        EXPECT_NEAR(p[i].Z, a->GetZ(p[i].X, p[i].Y), 1e-6);
    }
    // through a node: progress all the same
    TDelaunayTriangle g;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            g.AddPoint(i * 10.0, j * 10.0, i + j, true);
    g.DoTriangulate();
    // This line runs through the nodes (10, 10) to (90, 90), where it meets several edges at a
    // single point and the walk could stall. The surface is (X + Y) / 10, so the end at (95, 95)
    // has height 19.
    const TRealPointsZArr d = g.GetProfile({{5, 5}, {95, 95}});
    ASSERT_GE(d.size(), 3u);
    for (size_t i = 1; i < d.size(); ++i)
        EXPECT_GE(d[i].X, d[i - 1].X);
    EXPECT_NEAR(d.back().Z, 19, 1e-9);
    // vertices outside keep 0 and their segment has no crossings
    const TRealPointsZArr o = g.GetProfile({{-50, -50}, {-10, -20}, {50, 50}});
    EXPECT_EQ(o[0].Z, 0);
    EXPECT_EQ(o[1].Z, 0);
    EXPECT_EQ(o.size(), 3u);
    EXPECT_EQ(g.GetProfile({}).size(), 0u);
    EXPECT_EQ(g.GetProfile({{50, 50}}).size(), 1u);
}

TEST(TerrainStore, FlatSurfaceShadesGrey)
{
    TDelaunayTriangle m;
    BuildRandom(m, 50, 3);
    // Levelling the nodes after the build makes every triangle horizontal, so they must all shade
    // alike whatever their shape.
    for (int i = 0; i < m.NodesCount(); ++i)
        m.GetNode(i)->Z = 20;
    m.SetIsLight(true);
    // The factor is compared as the 8-bit grey it becomes, the same 147 that the drawing test
    // reads from a shaded pixel.
    for (int i = 0; i < m.TriangleCount(); ++i)
        EXPECT_EQ(std::lround(255 * m.GetTriangle(i)->LightKoef()), 147);
}

TEST(TerrainStore, DrawingByPixelProbes)
{
    TDelaunayTriangle m;
    m.AddPoint(0, 0, 1, true);
    m.AddPoint(100, 100, 1, true);
    m.DoTriangulate();
    const QRect clip(0, 0, 200, 200);
    // Each call paints on a fresh white image at scale 1, so a probe shows only the current
    // settings. The settings themselves stay in the model from one call to the next.
    auto paint = [&](double dx, double dy) {
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        m.Draw(p, 1.0, dx, dy, clip);
        return img;
    };
    // fill in light grey, edges black, the diagonal black
    m.SetEdgeWidth(1);
    QImage img = paint(0, 0);
    // The probes are chosen by place: (30, 60) is inside a triangle and clear of the lines, (50,
    // 0) on the outer edge, (50, 50) on the diagonal, and (150, 150) outside the model.
    EXPECT_EQ(img.pixelColor(30, 60), QColor(192, 192, 192));
    EXPECT_EQ(img.pixelColor(50, 0), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::white));
    // no fill
    m.IsFill = false;
    EXPECT_EQ(paint(0, 0).pixelColor(30, 60), QColor(Qt::white));
    // shading overrides the fill
    m.SetIsLight(true);
    // The fill is still switched off here, so the grey can only come from the shading.
    EXPECT_EQ(paint(0, 0).pixelColor(30, 60), QColor(147, 147, 147));
    // constraint lines
    m.SetIsLight(false);
    // The fill was turned off above and has to be restored, as the last probe of the diagonal
    // expects its colour.
    m.IsFill = true;
    // The diagonal is edge 0 of both triangles and each keeps its own flag, so both are set. Red
    // must then win over the black edge at the same pixel.
    m.GetTriangle(0)->FixEdges[0] = true;
    m.GetTriangle(1)->FixEdges[0] = true;
    m.IsShowFixEdges = true;
    EXPECT_EQ(paint(0, 0).pixelColor(50, 50), QColor(255, 0, 0));
    // no pen: no edges and no constraint lines
    m.SetEdgeWidth(0);
    img = paint(0, 0);
    // With the lines gone, the pixel on the diagonal shows the fill beneath, although
    // IsShowFixEdges is still on.
    EXPECT_EQ(img.pixelColor(50, 50), QColor(192, 192, 192));
    // a view beside the model draws nothing
    EXPECT_EQ(paint(500, 500).pixelColor(10, 10), QColor(Qt::white));
}
