// Writing and reading back a shapefile set and a MapInfo pair of 100,000 five-vertex polylines
// with ten attributes. GDAL is not linked: its time for the same files is taken with ogr2ogr
// (set EXCHANGE_BENCH_DIR to keep the files in that folder).
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int kLines = 100000;

struct TRow
{
    TRealPointsArr Points;
    QVariant Values[10];
};

const std::vector<TRow> &Rows()
{
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> r(kLines);
        std::mt19937 rnd(42);
        std::uniform_real_distribution<double> pos(0, 50000), step(-40, 40);
        const QString streets[] = {QStringLiteral("ул. Ленина"), QStringLiteral("пр-т Мира"), QStringLiteral("ул. Садовая, 5")};
        for (int i = 0; i < kLines; ++i) {
            double x = pos(rnd), y = -pos(rnd);
            for (int k = 0; k < 5; ++k) {
                r[size_t(i)].Points.push_back({x, y});
                x += step(rnd);
                y += step(rnd);
            }
            QVariant *v = r[size_t(i)].Values;
            v[0] = i + 1;
            v[1] = QStringLiteral("Участок %1").arg(i);
            v[2] = 50 + (i % 20) * 25;
            v[3] = step(rnd) * 10;
            v[4] = 1950 + i % 70;
            v[5] = streets[i % 3];
            v[6] = step(rnd);
            v[7] = i % 7;
            v[8] = QStringLiteral("Т%1").arg(i % 100);
            v[9] = pos(rnd) / 1000;
        }
        return r;
    }();
    return rows;
}

// Column kinds of the ten attributes: 1 integer, 0 text, 2 float.
constexpr int kTips[10] = {1, 0, 1, 2, 1, 0, 2, 1, 0, 2};
const char *const kNames[10] = {"ID", "NAME", "DIAM", "LEN", "YEAR", "STREET", "HEAT", "KIND", "CODE", "AREA"};

QString Folder()
{
    static QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("EXCHANGE_BENCH_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return tmp.path();
}

void FillShape(TVLShape &S, const QString &Base)
{
    S.CreateNew(Base, 3);
    for (int c = 0; c < 10; ++c)
        S.AddField({QString::fromLatin1(kNames[c]), kTips[c], 30});
    for (const TRow &r : Rows()) {
        auto line = std::make_unique<TVLShapePartsObject>(nullptr, 3);
        TVLShapeCoordPointsArr part;
        for (const TRealPoint &p : r.Points)
            part.push_back({p.X, -p.Y, 0, 0});
        line->AddPart(part);
        line->DBValues.assign(std::begin(r.Values), std::end(r.Values));
        S.AddObject(std::move(line));
    }
}

void FillMif(TMapInfoFile &F)
{
    for (int c = 0; c < 10; ++c)
        F.AddColumn(QString::fromLatin1(kNames[c]), kTips[c] == 0 ? QStringLiteral("char (30)") : kTips[c] == 1 ? QStringLiteral("integer") : QStringLiteral("float"));
    for (const TRow &r : Rows()) {
        TMI_Object *o = F.AddPolyline(r.Points, 1, 255);
        for (const QVariant &v : r.Values)
            o->AddData(v.toString());
    }
}

void ShapeWrite(benchmark::State &state)
{
    const QString base = Folder() + QStringLiteral("/lines");
    Rows();
    for (auto _ : state) {
        TVLShape s;
        FillShape(s, base);
        if (!s.Save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ShapeWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void ShapeRead(benchmark::State &state)
{
    const QString base = Folder() + QStringLiteral("/lines");
    {
        TVLShape s;
        FillShape(s, base);
        s.Save();
    }
    for (auto _ : state) {
        TVLShape s;
        if (!s.LoadFromFile(base) || s.ObjectsCount() != kLines)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ShapeRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void MifWrite(benchmark::State &state)
{
    const QString base = Folder() + QStringLiteral("/lines");
    Rows();
    for (auto _ : state) {
        TMapInfoFile f(nullptr, QStringLiteral(","));
        FillMif(f);
        if (!f.Save(base))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(MifWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void MifRead(benchmark::State &state)
{
    const QString base = Folder() + QStringLiteral("/lines");
    {
        TMapInfoFile f(nullptr, QStringLiteral(","));
        FillMif(f);
        f.Save(base);
    }
    for (auto _ : state) {
        TMapInfoFile f(nullptr, QStringLiteral(","));
        if (!f.Read(base + QStringLiteral(".mif")) || f.ObjectsCount() != kLines)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(MifRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Reading a 100,000-entity DXF drawing (polylines, circles, lines and texts on 20 layers, written
// by our writer) with our reader; goal: under one second.
#include "exchange/DXFExport.h"
#include "geo/vector/CadDrawing.h"
#include "geo/vector/DXFReader.h"

namespace {

constexpr int kDxfEntities = 100000;

const QByteArray &BigDrawing()
{
    static const QByteArray bytes = [] {
        TsgDXFExport w;
        std::mt19937 rnd(7);
        std::uniform_real_distribution<double> pos(0, 50000), step(-40, 40);
        for (int i = 0; i < kDxfEntities; ++i) {
            if (i % 5000 == 0) {
                auto l = std::make_unique<TsgExpDXFLayer>(QStringLiteral("Слой %1").arg(i / 5000));
                l->SetColor(int(rnd() & 0xFFFFFF));
                w.SetCurrentLayer(std::move(l));
            }
            TdxfExportData d;
            const double x = pos(rnd), y = pos(rnd);
            switch (i % 10) {
            case 0: d.Point = {x, y, 0}; d.Radius = 3; w.AddCircle(d); break;
            case 1: d.Point = {x, y, 0}; d.Text = QStringLiteral("ТК-%1").arg(i); d.FHeight = 2; w.AddText(d); break;
            case 2: d.Point1 = {x, y, 0}; d.Point2 = {x + step(rnd), y + step(rnd), 0}; w.AddLine(d); break;
            default: {
                std::vector<TFPoint> pts{{x, y, 0}};
                for (int k = 0; k < 4; ++k)
                    pts.push_back({pts.back().X + step(rnd), pts.back().Y + step(rnd), 0});
                d.Points.push_back(pts);
                w.AddPolyLine(d);
            }
            }
        }
        return w.SaveToBytes();
    }();
    return bytes;
}

void DxfRead(benchmark::State &state)
{
    const QByteArray &bytes = BigDrawing();
    for (auto _ : state) {
        TCadDrawing d;
        QString error;
        if (!ReadDXF(bytes, d, error) || d.Entities.size() != size_t(kDxfEntities))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(d.Entities.data());
    }
    state.SetItemsProcessed(state.iterations() * kDxfEntities);
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(DxfRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
