// Evaluation speed of the formula library against muparser: one thematic-map style formula with
// three field values that change before every evaluation; the text is compiled once.
#include "formula/Parser.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int64_t kEvaluations = 1000000;

// The field values of feature i.
inline void Fields(int64_t i, double &a, double &b, double &c)
{
    a = static_cast<double>(i % 200);
    b = 10.0 + static_cast<double>(i % 37);
    c = 0.25 * static_cast<double>(i % 11);
}

// The formula compiled by the formula library, its fields bound to host variables.
struct Library
{
    Library()
    {
        parser.AddVariable(QStringLiteral("a"), a);
        parser.AddVariable(QStringLiteral("b"), b);
        parser.AddVariable(QStringLiteral("c"), c);
        parser.StringToScript(QStringLiteral("If(a > 100, b * 0.5 + c, (b - c) / 2)"), script);
    }
    double Evaluate(int64_t i)
    {
        Fields(i, a, b, c);
        return parser.Execute(script)->Float64;
    }
    formula::TParser parser;
    double a = 0, b = 0, c = 0;
    formula::TByteDynArray script;
};

// The same formula in muparser's syntax.
struct MuLibrary
{
    MuLibrary()
    {
        parser.DefineVar("a", &a);
        parser.DefineVar("b", &b);
        parser.DefineVar("c", &c);
        parser.SetExpr("a > 100 ? b * 0.5 + c : (b - c) / 2");
    }
    double Evaluate(int64_t i)
    {
        Fields(i, a, b, c);
        return parser.Eval();
    }
    mu::Parser parser;
    double a = 0, b = 0, c = 0;
};

template <class Evaluator> void Run(benchmark::State &state)
{
    Evaluator evaluator;
    int64_t i = 0;
    double sum = 0;
    for (auto _ : state)
        sum += evaluator.Evaluate(i++);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void FormulaLibrary(benchmark::State &state) { Run<Library>(state); }
void MuParser(benchmark::State &state) { Run<MuLibrary>(state); }

} // namespace

BENCHMARK(FormulaLibrary)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(MuParser)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both give the same numbers before anything is timed.
    Library library;
    MuLibrary mu;
    for (int64_t i = 0; i < 1000; ++i) {
        if (library.Evaluate(i) != mu.Evaluate(i)) {
            std::fprintf(stderr, "bench_formula: the two parsers disagree for feature %lld\n", static_cast<long long>(i));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
