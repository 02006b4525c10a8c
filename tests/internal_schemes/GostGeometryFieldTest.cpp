// The geometry field "XY" of internal-scheme rows: every layout written and read back, its bytes
// decoded independently by python3's struct, millimetres at 0.01 with halves to even, values
// read at another resolution, and short or odd values that must not be read past their end.
#include "ExternalTool.h"
#include "PinPPI.h"
#include "internal_schemes/model/GostGeometryField.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// python3 decodes the value with struct and prints it as JSON; empty when python3 is absent.
std::optional<QJsonObject> Decode(const QByteArray &Value, const char *Layout)
{
    const QString script = QStringLiteral(R"(
import json, struct, sys
b = bytes.fromhex(sys.stdin.read().strip())
kind = sys.argv[1]
out = {"len": len(b)}
def node(at):
    i, p = struct.unpack_from('<ii', b, at)
    n = b[at + 8]
    return {"id": i, "pivot": p, "n": n, "cod": b[at + 9:at + 9 + n].decode('cp1251')}
def vertices(at):
    return [list(struct.unpack_from('<dd', b, o)) for o in range(at, len(b) - 15, 16)]
if kind == 'point':
    out["v"] = vertices(0)[:1]
elif kind == 'line':
    out["n"] = node(0); out["k"] = node(14); out["v"] = vertices(28)
elif kind == 'figure':
    bc, fc, w, uf, cl = struct.unpack_from('<iidBB', b, 0)
    out.update(border=bc, fill=fc, width=w, usefill=uf, closed=cl, reserved=list(struct.unpack_from('<5i', b, 18)), v=vertices(38))
else:
    out["v"] = vertices(0)
print(json.dumps(out))
)");
    const auto r = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, QString::fromLatin1(Layout)},
                                   QString::fromLatin1(Value.toHex()));
    if (!r)
        return std::nullopt;
    return QJsonDocument::fromJson(r->toUtf8()).object();
}

void ExpectVertices(const QJsonObject &o, const std::vector<std::pair<double, double>> &mm)
{
    const QJsonArray v = o.value(QStringLiteral("v")).toArray();
    ASSERT_EQ(v.size(), qsizetype(mm.size()));
    for (size_t i = 0; i < mm.size(); ++i) {
        EXPECT_EQ(v[qsizetype(i)].toArray()[0].toDouble(), mm[i].first) << i;
        EXPECT_EQ(v[qsizetype(i)].toArray()[1].toDouble(), mm[i].second) << i;
    }
}

} // namespace

TEST(GostGeometryField, EachLayoutAsPythonReadsIt)
{
    PinPPI ppi(96);
    // 3.7795 units at 96 PPI are 1.00 mm; 0.125 mm lies halfway and goes to 0.12.
    const double halfway = 0.125 * 96 / 25.4;
    // Element: one point.
    const QByteArray point = WritePointXY({3.7795, halfway});
    EXPECT_EQ(point.size(), 16);
    // Line: bound start (code cut to five characters, Cyrillic in windows-1251), free end.
    TBindNode n, k;
    n.SetBind(17, 2, QStringLiteral("Вход1Т"));
    EXPECT_EQ(n.Cod, QStringLiteral("Вход1"));
    const QByteArray line = WriteLineXY(n, k, {{37.795, 0}, {75.59, 18.8975}});
    EXPECT_EQ(line.size(), 60);
    // Figure: attributes and reserved words.
    const TFigureAttrs attrs{0x0000FF, 0x00FF00, 0.5, true, false};
    EXPECT_EQ(WriteFigureXY(attrs, {}).size(), 38);
    const QByteArray figure = WriteFigureXY(attrs, {{3.7795, 7.559}});
    // Bus bar: vertices only; none stores an empty value.
    EXPECT_TRUE(WriteBusXY({}).isEmpty());
    const QByteArray bus = WriteBusXY({{0, 0}, {3.7795, 0}});

    const auto p = Decode(point, "point");
    if (!p)
        GTEST_SKIP() << "python3 is absent";
    ExpectVertices(*p, {{1.0, 0.12}});
    const QJsonObject l = *Decode(line, "line");
    EXPECT_EQ(l.value(QStringLiteral("len")).toInt(), 60);
    EXPECT_EQ(l.value(QStringLiteral("n")).toObject().value(QStringLiteral("id")).toInt(), 17);
    EXPECT_EQ(l.value(QStringLiteral("n")).toObject().value(QStringLiteral("pivot")).toInt(), 2);
    EXPECT_EQ(l.value(QStringLiteral("n")).toObject().value(QStringLiteral("cod")).toString(), QStringLiteral("Вход1"));
    EXPECT_EQ(l.value(QStringLiteral("k")).toObject(), (QJsonObject{{QStringLiteral("id"), 0}, {QStringLiteral("pivot"), -1},
                                                                    {QStringLiteral("n"), 0}, {QStringLiteral("cod"), QString()}}));
    ExpectVertices(l, {{10.0, 0.0}, {20.0, 5.0}});
    const QJsonObject f = *Decode(figure, "figure");
    EXPECT_EQ(f.value(QStringLiteral("border")).toInt(), 0xFF);
    EXPECT_EQ(f.value(QStringLiteral("fill")).toInt(), 0xFF00);
    EXPECT_EQ(f.value(QStringLiteral("width")).toDouble(), 0.5);
    EXPECT_EQ(f.value(QStringLiteral("usefill")).toInt(), 1);
    EXPECT_EQ(f.value(QStringLiteral("closed")).toInt(), 0);
    EXPECT_EQ(f.value(QStringLiteral("reserved")).toArray(), (QJsonArray{0, 0, 0, 0, 0}));
    ExpectVertices(f, {{1.0, 2.0}});
    ExpectVertices(*Decode(bus, "bus"), {{0.0, 0.0}, {1.0, 0.0}});
}

TEST(GostGeometryField, ReadBackIsStableAndScalesWithTheResolution)
{
    TBindNode n, k, n2, k2;
    n.SetBind(5, 0, QStringLiteral("p"));
    k.SetBind(9, 1, QString());
    const TRealPointsArr pix{{1.234567, 2.5}, {100.0001, -3.3333}, {0.01, 0.02}};
    TRealPointsArr once, twice, atOther;
    QByteArray first;
    {
        PinPPI ppi(96);
        first = WriteLineXY(n, k, pix);
        ASSERT_TRUE(ReadLineXY(first, n2, k2, once));
        EXPECT_EQ(n2, n);
        EXPECT_EQ(k2, k);
        // A second save of what was read stores the same bytes: the quantisation is stable.
        EXPECT_EQ(WriteLineXY(n2, k2, once), first);
        ASSERT_TRUE(ReadLineXY(WriteLineXY(n2, k2, once), n2, k2, twice));
        EXPECT_EQ(twice.size(), pix.size());
        for (size_t i = 0; i < pix.size(); ++i) {
            EXPECT_NEAR(once[i].X, pix[i].X, 0.005 * 96 / 25.4 + 1e-12);
            EXPECT_EQ(twice[i].X, once[i].X);
            EXPECT_EQ(twice[i].Y, once[i].Y);
        }
    }
    {
        // Opened on a display of 120 PPI: the same millimetres, 1.25 times the units.
        PinPPI ppi(120);
        ASSERT_TRUE(ReadLineXY(first, n2, k2, atOther));
        for (size_t i = 0; i < pix.size(); ++i) {
            EXPECT_NEAR(atOther[i].X, once[i].X * 1.25, 1e-9);
            EXPECT_NEAR(atOther[i].Y, once[i].Y * 1.25, 1e-9);
        }
    }
}

TEST(GostGeometryField, ShortAndOddValuesAreNeverReadPastTheirEnd)
{
    PinPPI ppi(96);
    const QByteArray point = WritePointXY({37.795, 75.59});
    TBindNode n, k;
    n.SetBind(3, 1, QStringLiteral("a"));
    const QByteArray line = WriteLineXY(n, k, {{0, 0}, {37.795, 0}});
    const QByteArray figure = WriteFigureXY({}, {{37.795, 0}});
    struct
    {
        const char *Name;
        QByteArray Value;
        char Layout; // p point, l line, f figure, b bus
        bool Ok;
        int Vertices; // read (lines, figures, bus bars)
    } const cases[] = {
        {"empty point", {}, 'p', false, 0},
        {"point cut to 15 bytes", point.left(15), 'p', false, 0},
        {"point with a tail", point + QByteArray(5, '\x7f'), 'p', true, 1},
        {"line without its end node", line.left(20), 'l', false, 0},
        {"line of bind nodes only", line.left(28), 'l', true, 0},
        {"line cut inside its last vertex", line.left(59), 'l', true, 1},
        {"line with a short tail", line + QByteArray(7, '\x01'), 'l', true, 2},
        {"figure cut inside its attributes", figure.left(37), 'f', false, 0},
        {"figure cut inside its vertex", figure.left(40), 'f', true, 0},
        {"bus bar of 40 bytes", WriteBusXY({{0, 0}, {1, 1}}) + QByteArray(8, '\0'), 'b', true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The value sits in a larger buffer whose bytes after it would be read by an overrun.
        QByteArray buffer = c.Value + QByteArray(64, '\x55');
        const QByteArrayView v(buffer.constData(), c.Value.size());
        TRealPoint p{-7, -7};
        TBindNode a, b;
        a.SetBind(99, 9, QStringLiteral("keep"));
        TRealPointsArr pix{{-1, -1}};
        TFigureAttrs fa;
        fa.BorderColor = 42;
        bool ok = false;
        switch (c.Layout) {
        case 'p':
            ok = ReadPointXY(v, p);
            if (!ok)
                EXPECT_EQ(p, (TRealPoint{-7, -7})) << "nothing is taken from a short value";
            else
                EXPECT_NEAR(p.X, 37.795, 0.02);
            break;
        case 'l':
            ok = ReadLineXY(v, a, b, pix);
            if (!ok)
                EXPECT_EQ(a.Id, 99);
            break;
        case 'f':
            ok = ReadFigureXY(v, fa, pix);
            if (!ok)
                EXPECT_EQ(fa.BorderColor, 42);
            break;
        default:
            ok = ReadBusXY(v, pix);
        }
        EXPECT_EQ(ok, c.Ok);
        if (ok && c.Layout != 'p')
            EXPECT_EQ(int(pix.size()), c.Vertices);
    }
}
