// Evaluation speed of the formula library against muparser: one thematic-map style formula with
// three field values that change before every evaluation; the text is compiled once. Then the
// math library's functions beside core functions of the same shape and the std:: call, and the
// parse manager's cached answer.
#include "formula/NumberUtils.h"
#include "formula/ParseManager.h"
#include "formula/Parser.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QCoreApplication>
#include <cmath>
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

// A math parser with bound variables: x (a positive real), i (an integer) and v1 ... v8.
struct MathFixture
{
    explicit MathFixture(const char *formula)
    {
        parser.AddVariable(QStringLiteral("x"), x);
        parser.AddVariable(QStringLiteral("i"), i);
        for (int k = 0; k < 8; ++k)
            parser.AddVariable(QStringLiteral("v%1").arg(k + 1), v[k]);
        parser.StringToScript(QString::fromLatin1(formula), script);
    }
    void Set(int64_t n)
    {
        x = 1.0 + static_cast<double>(n % 1000) * 0.001;
        i = static_cast<int32_t>(n & 0xFFFF);
        for (int k = 0; k < 8; ++k)
            v[k] = x + k;
    }
    formula::TMathParser parser;
    double x = 1;
    int32_t i = 0;
    double v[8] = {};
    formula::TByteDynArray script;
};

// One formula evaluated with new variable values each time.
void Formula(benchmark::State &state, const char *formula)
{
    MathFixture f(formula);
    int64_t n = 0;
    double sum = 0;
    for (auto _ : state) {
        f.Set(n++);
        sum += formula::ConvertValue(*f.parser.Execute(f.script), formula::vtDouble).Float64;
    }
    benchmark::DoNotOptimize(sum);
}

// The same computation written in C++ on the same values, with the AVX registers' upper halves
// cleared as the math library clears them (compiling the formula hashed strings).
template <class Fn> void Reference(benchmark::State &state, Fn fn)
{
    MathFixture f("x");
    int64_t n = 0;
    double sum = 0;
    formula::ZeroUpperRegisters();
    for (auto _ : state) {
        f.Set(n++);
        benchmark::DoNotOptimize(f.x);
        benchmark::DoNotOptimize(f.v);
        sum += fn(f);
    }
    benchmark::DoNotOptimize(sum);
}

double Mean8(const MathFixture &f)
{
    long double s = 0;
    for (double e : f.v)
        s += e;
    return static_cast<double>(s / 8);
}

double Variance8(const MathFixture &f)
{
    const long double mean = Mean8(f);
    long double t = 0;
    for (double e : f.v)
        t += (e - mean) * (e - mean);
    return static_cast<double>(t / 7);
}

double Poly8(const MathFixture &f)
{
    long double r = 0;
    for (int k = 7; k >= 1; --k)
        r = r * f.v[0] + f.v[k];
    return static_cast<double>(r);
}

// The parse manager answering a repeated text whose result it keeps.
void ParseManagerCachedText(benchmark::State &state)
{
    formula::TMathParser parser;
    formula::TParseManager manager;
    manager.SetParser(&parser);
    const QString text = QStringLiteral("Sqrt 2 * 10 + Pi");
    double sum = 0;
    for (auto _ : state)
        sum += manager.AsDouble(text);
    benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(FormulaLibrary)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(MuParser)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);

// (a) A prefix function on a bound variable, beside the core prefix "not" and the std:: call.
BENCHMARK_CAPTURE(Formula, BaselineNot, "not i");
BENCHMARK_CAPTURE(Formula, Sin, "Sin x");
BENCHMARK_CAPTURE(Formula, Sqrt, "Sqrt x");
BENCHMARK_CAPTURE(Formula, Round, "Round x");
BENCHMARK_CAPTURE(Formula, Ln, "Ln x");
BENCHMARK_CAPTURE(Reference, StdSin, [](const MathFixture &f) { return std::sin(f.x); });
BENCHMARK_CAPTURE(Reference, StdSinExtended, [](const MathFixture &f) {
    return static_cast<double>(std::sin(static_cast<long double>(f.x)));
});
BENCHMARK_CAPTURE(Reference, StdSqrt, [](const MathFixture &f) { return std::sqrt(f.x); });
BENCHMARK_CAPTURE(Reference, StdRound, [](const MathFixture &f) { return std::nearbyint(f.x); });
BENCHMARK_CAPTURE(Reference, StdLn, [](const MathFixture &f) { return std::log(f.x); });

// (b) List functions of eight bound values, beside "EnsureRange" of three and "Script" of eight.
BENCHMARK_CAPTURE(Formula, BaselineEnsureRange3, "EnsureRange(x, 1, 2)");
BENCHMARK_CAPTURE(Formula, BaselineScript8, "Script(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(Formula, Mean8, "Mean(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(Formula, Variance8, "Variance(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(Formula, Poly8, "Poly(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(Reference, CppMean8, Mean8);
BENCHMARK_CAPTURE(Reference, CppVariance8, Variance8);
BENCHMARK_CAPTURE(Reference, CppPoly8, Poly8);

// (c) The parse manager's cached result of a repeated text.
BENCHMARK(ParseManagerCachedText);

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
