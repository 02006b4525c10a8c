// The candidates of the line section cards: the poles touching each overhead section and the
// couplings touching each cable section of the stand-in server's generated network of 100,000
// elements, with a pole at every vertex of an overhead section and a coupling at both ends of a
// cable section. The array's search (the exact index over the section's box, dropping entries
// and index nodes that meet no segment's box, then the exact test of an entry's box against each
// segment it meets) beside its floor, the index search of the section's box alone (also through
// the exact index), the search before (the section's whole box, then the exact test against the
// whole section) and the baseline, the exact test of every element of the array. Counters:
// sections, found candidates, segments a section, microseconds a card.
#include "BenchGenerated.h"
#include "BenchMain.h"
#include "db/SqlDb.h"
#include "geo/ExactBoxIndex.h"
#include "model/PolyPixObject.h"
#include "model/blob/GeomSQL.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCount = 100000;

struct TSections
{
    std::unique_ptr<TestServer> Srv;
    // Each section with the array of the elements it offers.
    std::vector<std::pair<TSchemObject *, TSchemObjectsArr *>> Cards;
};

TSections &Net()
{
    static TSections n = [] {
        TSections s;
        s.Srv = std::make_unique<TestServer>();
        s.Srv->Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            GenerateElements(db, 1, kCount);
            // Poles stand at the vertices of overhead sections, couplings at the ends of cable ones.
            struct TLine
            {
                int tip;
                TRealPointsArr pts;
            };
            std::vector<TLine> lines;
            SqlQuery q(db, QStringLiteral("SELECT Tip, Shape FROM Schem WHERE IdObject = 1 AND Tip IN (310, 311) ORDER BY Id"));
            while (q.Next()) {
                TLine l{q.Value(0).toInt(), {}};
                if (ReadPolylineFromBytes(q.Value(1).toByteArray(), l.pts) && !l.pts.empty())
                    lines.push_back(std::move(l));
            }
            int id = db.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
            db.Begin();
            {
                ElementRowWriter w(db, 1);
                for (const TLine &l : lines) {
                    const bool air = l.tip == 310;
                    TRealPointsArr at = air ? l.pts : TRealPointsArr{l.pts.front(), l.pts.back()};
                    for (const TRealPoint &p : at) {
                        ElementRowWriter::Row r;
                        r.id = ++id;
                        r.tip = air ? 303 : 304;
                        r.cod = QStringLiteral("%1-%2").arg(air ? QStringLiteral("Оп") : QStringLiteral("М")).arg(id);
                        r.geometry = ElementRowWriter::Point;
                        r.points << p;
                        w.Add(r);
                    }
                }
            }
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (1, ?)"), {id});
            db.Commit();
        });
        ConnectTestDM(*s.Srv);
        LoadGeneratedNetwork(s.Srv, kCount);
        for (const auto &[section, offered] : {std::pair{obEL_AirLine, obEL_Opora}, std::pair{obEL_KabLine, obEL_Mufta}}) {
            TSchemObjectsArr *a = ObjectsManadger->Objects(section), *o = ObjectsManadger->Objects(offered);
            for (int i = 0; a && o && i < a->Count(); ++i)
                s.Cards.push_back({a->Elements(i), o});
        }
        return s;
    }();
    return n;
}

void Report(benchmark::State &state, qint64 found)
{
    const double cards = double(Net().Cards.size());
    state.counters["sections"] = cards;
    qint64 segments = 0;
    for (const auto &c : Net().Cards)
        if (const auto *line = dynamic_cast<const TPolyPixObject *>(c.first))
            for (int f = 0; f < line->FiguresCount(); ++f)
                segments += std::max<qint64>(qint64(line->Figure(f).vertexes.size()) - 1, 1);
    state.counters["segments_a_card"] = double(segments) / cards;
    state.counters["found"] = double(found);
    state.counters["us_a_card"] = benchmark::Counter(cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
}

// The section's box widened by a unit, as the array's search widens it.
TRealRect Widened(const TSchemObject &section)
{
    const TRealRect &r = section.FrameRect();
    return {std::min(r.Left, r.Right) - 1, std::max(r.Left, r.Right) + 1, std::min(r.Top, r.Bottom) - 1, std::max(r.Top, r.Bottom) + 1};
}

// The elements whose index boxes meet the widened box, into near.
void BoxSearch(const TSchemObject &section, const TSchemObjectsArr &arr, TArrOfTSchemObject &near)
{
    near.clear();
    arr.FindObjectsInArea(Widened(section), near);
}

// The card's candidates: the array's search.
void BM_SectionCandidates(benchmark::State &state)
{
    TSections &n = Net();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto &[section, arr] : n.Cards) {
            const QString ids = arr->Intersect(section);
            found += ids.isEmpty() ? 0 : ids.count(QLatin1Char(',')) + 1;
        }
    }
    Report(state, found);
}
BENCHMARK(BM_SectionCandidates)->Unit(benchmark::kMicrosecond);

// Floor: the index search of the section's box alone.
void BM_SectionBoxSearchFloor(benchmark::State &state)
{
    TSections &n = Net();
    qint64 found = 0;
    TArrOfTSchemObject near;
    for (auto _ : state) {
        found = 0;
        for (const auto &[section, arr] : n.Cards) {
            BoxSearch(*section, *arr, near);
            found += qint64(near.size());
        }
    }
    Report(state, found);
}
BENCHMARK(BM_SectionBoxSearchFloor)->Unit(benchmark::kMicrosecond);

// The same search through the exact index the array's search walks: whether the floor would
// gain from its layout.
void BM_SectionExactBoxSearch(benchmark::State &state)
{
    TSections &n = Net();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto &[section, arr] : n.Cards)
            arr->ExactIndex().ForEachInArea(MakeMBR(Widened(*section)), [&found](const TExactBoxEntry &, const TMBR &) { ++found; });
    }
    Report(state, found);
}
BENCHMARK(BM_SectionExactBoxSearch)->Unit(benchmark::kMicrosecond);

// The search before: the index search of the section's whole box, then the exact test of each
// element it gives against the whole section.
void BM_SectionCandidatesWholeBox(benchmark::State &state)
{
    TSections &n = Net();
    qint64 found = 0;
    TArrOfTSchemObject near;
    for (auto _ : state) {
        found = 0;
        for (const auto &[section, arr] : n.Cards) {
            BoxSearch(*section, *arr, near);
            for (const TSchemObject *o : near)
                found += o && o->Intersect(section) ? 1 : 0;
        }
    }
    Report(state, found);
}
BENCHMARK(BM_SectionCandidatesWholeBox)->Unit(benchmark::kMicrosecond);

// Baseline: the exact test of every element of the array.
void BM_SectionCandidatesWholeArray(benchmark::State &state)
{
    TSections &n = Net();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto &[section, arr] : n.Cards) {
            QString out;
            for (int i = 0; i < arr->Count(); ++i)
                if (TSchemObject *o = arr->Elements(i); o && o->Intersect(section))
                    out += QLatin1Char(',') + QString::number(o->Id());
            found += out.count(QLatin1Char(','));
        }
    }
    Report(state, found);
}
BENCHMARK(BM_SectionCandidatesWholeArray)->Unit(benchmark::kMicrosecond);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
