// Writing and reading back a shapefile set and a MapInfo pair of 100,000 five-vertex polylines
// with ten attributes. GDAL is not linked: its time for the same files is taken with ogr2ogr
// (set EXCHANGE_BENCH_DIR to keep the files in that folder).
// The element import of a 100,000-point shapefile (one update and one user-parameter template)
// into the stand-in server through the import run, beside the same saves and client queries
// issued directly.
#include "BenchServer.h"
#include "TestDM.h"
#include "exchange/DXFExport.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "exchange/forms/ImportRun.h"
#include "geo/vector/CadDrawing.h"
#include "geo/vector/DXFReader.h"
#include "model/ElemDefaults.h"
#include "model/MetaElements.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/PointElems.h"
#include "model/elements/StandInElems.h"
#include "shell/Globals.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <map>
#include <random>

namespace {

constexpr int kLines = 100000;

// One generated line with its attributes. The position in Values is the column number in kTips and
// kNames.
struct TRow
{
    TRealPointsArr Points;
    QVariant Values[10];
};

const std::vector<TRow> &Rows()
{
    // Built at the first call and kept to the end of the run. The fixed seed gives the same rows
    // every time, so files and times can be compared between runs.
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> r(kLines);
        std::mt19937 rnd(42);
        std::uniform_real_distribution<double> pos(0, 50000), step(-40, 40);
        const QString streets[] = {QStringLiteral("ул. Ленина"), QStringLiteral("пр-т Мира"), QStringLiteral("ул. Садовая, 5")};
        for (int i = 0; i < kLines; ++i) {
            // Y starts negative, in the program's own direction. FillShape turns the sign when
            // writing, while FillMif passes the points on as they are.
            double x = pos(rnd), y = -pos(rnd);
            // A random walk: each vertex lies at most 40 units from the previous one along each
            // axis, so the lines stay short within a 50,000-unit field.
            for (int k = 0; k < 5; ++k) {
                r[size_t(i)].Points.push_back({x, y});
                x += step(rnd);
                y += step(rnd);
            }
            QVariant *v = r[size_t(i)].Values;
            v[0] = i + 1;
            v[1] = QStringLiteral("Участок %1").arg(i);
            v[2] = 50 + (i % 20) * 25;
            // Twenty values from 50 to 525 in steps of 25: i = 19 gives 50 + 19 * 25 = 525.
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
// Runs parallel to kTips and TRow::Values, so a change in the order of one must be made in all
// three. The names stay within the ten characters that a DBF column name can hold.
const char *const kNames[10] = {"ID", "NAME", "DIAM", "LEN", "YEAR", "STREET", "HEAT", "KIND", "CODE", "AREA"};

QString Folder()
{
    // Static, so the folder outlives every benchmark that uses its path and is removed with its
    // files at exit. A folder named by the variable is created if needed and left in place.
    static QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("EXCHANGE_BENCH_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return tmp.path();
}

// Fields are added before objects, because each object's DBValues are matched to them by position
// alone.
void FillShape(TVLShape &S, const QString &Base)
{
    S.CreateNew(Base, 3);
    for (int c = 0; c < 10; ++c)
        S.AddField({QString::fromLatin1(kNames[c]), kTips[c], 30});
    for (const TRow &r : Rows()) {
        auto line = std::make_unique<TVLShapePartsObject>(nullptr, 3);
        TVLShapeCoordPointsArr part;
        // Turns the sign of Y back, so a stored -1200 goes into the file as 1200.
        for (const TRealPoint &p : r.Points)
            part.push_back({p.X, -p.Y, 0, 0});
        line->AddPart(part);
        line->DBValues.assign(std::begin(r.Values), std::end(r.Values));
        // Ownership passes to S here, so line is empty afterwards and must be filled before this
        // point.
        S.AddObject(std::move(line));
    }
}

void FillMif(TMapInfoFile &F)
{
    for (int c = 0; c < 10; ++c)
        F.AddColumn(QString::fromLatin1(kNames[c]), kTips[c] == 0 ? QStringLiteral("char (30)") : kTips[c] == 1 ? QStringLiteral("integer") : QStringLiteral("float"));
    for (const TRow &r : Rows()) {
        TMI_Object *o = F.AddPolyline(r.Points, 1, 255);
        // Values go in as text, one per column and in column order, so a skipped value would shift
        // the rest of the row.
        for (const QVariant &v : r.Values)
            o->AddData(v.toString());
    }
}

void ShapeWrite(benchmark::State &state)
{
    const QString base = Folder() + QStringLiteral("/lines");
    // Generates the rows before the loop; otherwise the first pass would pay for them. Filling the
    // set is still timed together with saving it.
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
        // The benchmark writes its own input, so it also works when run alone through a filter.
        // The block ends the writer's life before reading starts.
        TVLShape s;
        FillShape(s, base);
        s.Save();
    }
    for (auto _ : state) {
        TVLShape s;
        // The object count is checked too, so a read that stops early is reported as an error and
        // not as a good time.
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
        // Save takes the bare base name, while Read wants the name with its .mif extension.
        if (!f.Read(base + QStringLiteral(".mif")) || f.ObjectsCount() != kLines)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(MifRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Must not exceed kLines, because Points takes each point from the row of the same index.
constexpr int kPoints = 100000;

// The server with a user parameter of chambers, the client logged in, the chambers' classes and
// fields ready; the imported elements removed on both sides.
void ImportReady()
{
    // The one-time part: server, login, element classes and metadata. It runs in the first
    // initialisation of this static, so later calls go straight to the clean-up below.
    static bool ready = [] {
        TestServer *srv = BenchServer([](ServerEngine &e) {
            // Id 71 is the key that ties the parts together: ChamberFields looks for it, and the
            // direct baseline writes its values under it.
            e.Db().Exec(QStringLiteral("INSERT INTO DopParams (Id, ObjType, Cap, aType) VALUES (71, 3, 'Инвентарный номер', 0)"));
        });
        ConnectTestDM(*srv);
        CreateObjectsManadger();
        InstallPointElems();
        InstallStandInElems();
        CurrUserId = 1;
        CurrObjectId = 1;
        ObjectsManadger->ActiveObject.Id = 1;
        ObjectsManadger->ActiveNetwork.Base = nbHeating;
        MetaElements.Load_XML();
        MetaElements.Fill();
        return true;
    }();
    (void)ready;
    ObjectsManadger->ClearSchem();
    // The server already exists by now, so no set-up is passed. Values and elements are both
    // deleted, so the 100,000-point run does not meet what the 10,000-point run stored.
    BenchServer({})->Run([](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("DELETE FROM DopParamsValues"));
        e.Db().Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = 1"));
    });
}

// A point set of the first Count rows (at most kPoints), made once per count.
const TVLShape &Points(int Count)
{
    static std::map<int, std::unique_ptr<TVLShape>> shapes;
    // Looking up a new count creates an empty pointer, which marks a set not built yet. Entries of
    // a std::map do not move, so sets returned earlier stay valid when another count is added.
    std::unique_ptr<TVLShape> &s = shapes[Count];
    if (!s) {
        s = std::make_unique<TVLShape>();
        s->CreateNew(QStringLiteral("points"), 1);
        s->AddField({QStringLiteral("NAME"), 0, 20});
        for (int i = 0; i < Count; ++i) {
            auto p = std::make_unique<TVLShapePoint>(nullptr, 1);
            // Only the first vertex of each line is used, so the points are spread over the same
            // field as the lines.
            p->SetPoint(Rows()[size_t(i)].Points[0].X, Rows()[size_t(i)].Points[0].Y);
            p->DBValues = {QStringLiteral("ТК-%1").arg(i)};
            s->AddObject(std::move(p));
        }
    }
    return *s;
}

TFieldNodes ChamberFields()
{
    // Starts from the full field list of chambers and gives a value to two kinds of field only:
    // Cod in a table whose name begins with Schem, and parameter 71. The quotes belong to the
    // value, since it ends up as SQL text.
    TFieldNodes f = ImportFieldsOf(ObjTypes()[obTKam].TypeInd, nbHeating);
    for (imp::TFieldNode &n : f)
        if ((n.MetaField->FieldCap == QLatin1String("Cod") && n.MetaField->TableName().startsWith(QLatin1String("Schem"))) || n.MetaField->Id == 71)
            n.Value = QStringLiteral("'[#NAME]'");
    return f;
}

void ImportPointsByTheRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    const TVLShape &shape = Points(count);
    int gap = 0, ok = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImportReady();
        const TFieldNodes fields = ChamberFields();
        TImportCalls calls = ServerImportCalls();
        int last = 0;
        calls.Progress = [&](int Done, int) {
            // Keeps the largest step between two progress reports: reports at 100, 250 and 300
            // give 150. A large value means that a user would see the progress stand still for
            // long.
            gap = std::max(gap, Done - last);
            last = Done;
        };
        state.ResumeTiming();
        // Counts the returned lines that carry the success mark, so failed statements show up as a
        // lower counter. The temporary source lives until the whole expression ends, that is,
        // through the entire import.
        ok = int(RunImport(*ShapeImportSource(shape), obTKam, fields, 1, calls).filter(QStringLiteral("[успешно]")).size());
    }
    state.counters["statements_ok"] = ok;
    state.counters["largest_progress_gap"] = gap;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ImportPointsByTheRun)->Unit(benchmark::kSecond)->Iterations(1)->Arg(10000)->Arg(kPoints);

// The baseline: the same elements made and saved and the same statements sent, written directly.
void ImportPointsDirectly(benchmark::State &state)
{
    const int count = int(state.range(0));
    const TVLShape &shape = Points(count);
    for (auto _ : state) {
        state.PauseTiming();
        ImportReady();
        TSchemObjectsArr *arr = ObjTypes()[obTKam].ObjectsArr.get();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            // One extra round trip per thousand elements, at i = 0, 1000, 2000 and so on: ten
            // calls for 10,000 points.
            if (i % 1000 == 0)
                DM->AppServer(QStringLiteral("IamLive"));
            const TVLShapeObject &rec = *shape.GetObject(i);
            TSchemObject *o = arr->Add(-1);
            ApplyTypeDefaults(*o);
            o->GraphFromShape(rec, false, 0);
            // The element is saved before the two statements below, because the UPDATE finds its
            // row by id and would change nothing if the row were not there yet.
            o->SaveToBase(true);
            arr->InsertInTree(o);
            const QString id = QString::number(o->Id()), name = rec.GetValueByCod(QStringLiteral("NAME"));
            // The name goes into the SQL text between plain quotes, which works because the
            // generated names (ТК-0, ТК-1 and so on) contain none.
            DM->AppServer(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE Schem_1 SET Cod='%1' WHERE Id=%2").arg(name, id)});
            DM->AppServer(QStringLiteral("ClientQuery"),
                          {QStringLiteral("INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(%1,1,71,'%2')\r\n").arg(id, name)});
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ImportPointsDirectly)->Unit(benchmark::kSecond)->Iterations(1)->Arg(10000)->Arg(kPoints);

} // namespace

// Reading a 100,000-entity DXF drawing (polylines, circles, lines and texts on 20 layers, written
// by our writer) with our reader; goal: under one second.
namespace {

constexpr int kDxfEntities = 100000;

const QByteArray &BigDrawing()
{
    // Written once, in memory, with a fixed seed, so every pass and every run reads the same
    // drawing.
    static const QByteArray bytes = [] {
        TsgDXFExport w;
        std::mt19937 rnd(7);
        std::uniform_real_distribution<double> pos(0, 50000), step(-40, 40);
        for (int i = 0; i < kDxfEntities; ++i) {
            // A new layer starts every 5,000 entities, which makes 20. Since i = 0 qualifies, a
            // layer is set before the first entity is added.
            if (i % 5000 == 0) {
                auto l = std::make_unique<TsgExpDXFLayer>(QStringLiteral("Слой %1").arg(i / 5000));
                l->SetColor(int(rnd() & 0xFFFFFF));
                w.SetCurrentLayer(std::move(l));
            }
            TdxfExportData d;
            const double x = pos(rnd), y = pos(rnd);
            // Of every ten entities one is a circle, one a text, one a line and seven are
            // polylines, which makes 70,000 polylines of five vertices each.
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
    // Fetched before the loop, so generating and writing the drawing is not timed.
    const QByteArray &bytes = BigDrawing();
    for (auto _ : state) {
        TCadDrawing d;
        QString error;
        // The reader must return exactly as many entities as were written, so a drawing read in
        // part fails the benchmark.
        if (!ReadDXF(bytes, d, error) || d.Entities.size() != size_t(kDxfEntities))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(d.Entities.data());
    }
    state.SetItemsProcessed(state.iterations() * kDxfEntities);
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(DxfRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
