// Evaluation speed of the formula library against muparser on the same formulas and inputs: a
// thematic-map style formula with three field values, a cubic polynomial in product form, a chain
// of eight comparisons joined by "and", and 100 different formulas taken in rotation. Field values
// change before every evaluation; the texts are compiled once. Then the math library's functions
// beside core functions of the same shape and the std:: call, and the parse manager's cached answer.
#include "formula/Calculator.h"
#include "formula/NumberUtils.h"
#include "formula/ParseManager.h"
#include "formula/Parser.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kEvaluations = 1000000;

struct Fields
{
    double a = 0, b = 0, c = 0, x = 0, d = 0;

    // The field values of feature i.
    void Set(int64_t i)
    {
        a = static_cast<double>(i % 200);
        b = 10.0 + static_cast<double>(i % 37);
        c = 0.25 * static_cast<double>(i % 11);
        x = 0.5 + 0.125 * static_cast<double>(i % 13);
        d = 3.0 - static_cast<double>(i % 5);
    }
};

// One formula in both syntaxes.
struct Formula
{
    QString library;
    std::string mu;
};

// The formulas compiled by the formula library, the fields bound to host variables.
struct Library
{
    explicit Library(const std::vector<Formula> &formulas)
    {
        parser.AddVariable(QStringLiteral("a"), f.a);
        parser.AddVariable(QStringLiteral("b"), f.b);
        parser.AddVariable(QStringLiteral("c"), f.c);
        parser.AddVariable(QStringLiteral("x"), f.x);
        parser.AddVariable(QStringLiteral("d"), f.d);
        for (const Formula &formula : formulas) {
            scripts.emplace_back();
            parser.StringToScript(formula.library, scripts.back());
        }
    }
    double Evaluate(int64_t i)
    {
        f.Set(i);
        formula::TByteDynArray &script = scripts.size() == 1 ? scripts[0] : scripts[i % scripts.size()];
        return formula::RealOf(*parser.Execute(script));
    }
    formula::TParser parser;
    Fields f;
    std::vector<formula::TByteDynArray> scripts;
};

// The same formulas in muparser, one parser each.
struct MuLibrary
{
    explicit MuLibrary(const std::vector<Formula> &formulas)
    {
        for (const Formula &formula : formulas) {
            auto p = std::make_unique<mu::Parser>();
            p->DefineVar("a", &f.a);
            p->DefineVar("b", &f.b);
            p->DefineVar("c", &f.c);
            p->DefineVar("x", &f.x);
            p->DefineVar("d", &f.d);
            p->SetExpr(formula.mu);
            parsers.push_back(std::move(p));
        }
    }
    double Evaluate(int64_t i)
    {
        f.Set(i);
        mu::Parser &p = parsers.size() == 1 ? *parsers[0] : *parsers[i % parsers.size()];
        return p.Eval();
    }
    Fields f;
    std::vector<std::unique_ptr<mu::Parser>> parsers;
};

std::vector<Formula> IfFormula()
{
    return {{QStringLiteral("If(a > 100, b * 0.5 + c, (b - c) / 2)"), "a > 100 ? b * 0.5 + c : (b - c) / 2"}};
}

std::vector<Formula> Polynomial()
{
    return {{QStringLiteral("a * x * x * x + b * x * x + c * x + d"), "a * x * x * x + b * x * x + c * x + d"}};
}

// Truth values differ (-1 and 1), so the check compares their truth only.
std::vector<Formula> Comparisons()
{
    return {{QStringLiteral("(a > 10) and (b < 40) and (c <> 1) and (x >= 0.75) and (a <= 180) and (d > (-1)) and "
                            "(b >= 12) and (c < 2.5)"),
             "(a > 10) && (b < 40) && (c != 1) && (x >= 0.75) && (a <= 180) && (d > -1) && (b >= 12) && (c < 2.5)"}};
}

// 100 formulas of four shapes with their own constants.
std::vector<Formula> Rotation()
{
    std::vector<Formula> formulas;
    for (int i = 0; i < 100; ++i) {
        const QString k1 = QString::number(1 + i % 17), k2 = QString::number(0.5 * (i % 9)),
                      k3 = QString::number(1.25 + i % 5);
        const std::string m1 = k1.toStdString(), m2 = k2.toStdString(), m3 = k3.toStdString();
        switch (i % 4) {
        case 0:
            formulas.push_back({QStringLiteral("a * %1 + b - %2").arg(k1, k2), "a * " + m1 + " + b - " + m2});
            break;
        case 1:
            formulas.push_back({QStringLiteral("If(a > %1, b - %2, c * %3)").arg(k1, k2, k3),
                                "a > " + m1 + " ? b - " + m2 + " : c * " + m3});
            break;
        case 2:
            formulas.push_back({QStringLiteral("(a + %1) * (b - %2) / (c + %3)").arg(k1, k2, k3),
                                "(a + " + m1 + ") * (b - " + m2 + ") / (c + " + m3 + ")"});
            break;
        default:
            formulas.push_back({QStringLiteral("a * x * x + %1 * x - %2 + d").arg(k1, k2),
                                "a * x * x + " + m1 + " * x - " + m2 + " + d"});
            break;
        }
    }
    return formulas;
}

template <class Evaluator, std::vector<Formula> (*Formulas)()> void Run(benchmark::State &state)
{
    Evaluator evaluator(Formulas());
    int64_t i = 0;
    double sum = 0;
    for (auto _ : state)
        sum += evaluator.Evaluate(i++);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// Both give the same numbers (for truth values: the same truth) before anything is timed.
bool Agree(const char *name, std::vector<Formula> (*formulas)(), bool truthOnly)
{
    Library library(formulas());
    MuLibrary mu(formulas());
    for (int64_t i = 0; i < 2000; ++i) {
        const double one = library.Evaluate(i), two = mu.Evaluate(i);
        if (truthOnly ? (one != 0) != (two != 0) : one != two) {
            std::fprintf(stderr, "bench_formula: %s: the two parsers disagree for feature %lld: %g and %g\n", name,
                         static_cast<long long>(i), one, two);
            return false;
        }
    }
    return true;
}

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
void MathFormula(benchmark::State &state, const char *formula)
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

// Label-style texts that differ only in a number.
QString LabelText(int64_t n)
{
    return QStringLiteral("If(x > %1, x*2, 0)").arg(300 + n % 60000);
}

// Compiles a new label text at every step.
void CompileLabels(benchmark::State &state, formula::TParser &parser)
{
    formula::TByteDynArray script;
    int64_t n = 0;
    for (auto _ : state)
        parser.StringToScript(LabelText(n++), script);
    benchmark::DoNotOptimize(script);
}

// Compiling distinct label texts through the calculator's parser, its caches full.
void CompileThroughFullCaches(benchmark::State &state)
{
    formula::TCalculator calculator;
    formula::TMathParser &parser = *calculator.Parser();
    double x = 1;
    parser.AddVariable(QStringLiteral("x"), x);
    formula::TByteDynArray script;
    for (int i = 0; i < 2000; ++i) // more distinct texts than the lite cache holds
        parser.StringToScript(QStringLiteral("x * %1 + %2").arg(i).arg(i * 7), script);
    CompileLabels(state, parser);
}

// The same without caches, and the template that the hard cache computes, for scale.
void CompileWithoutCaches(benchmark::State &state)
{
    formula::TMathParser parser;
    double x = 1;
    parser.AddVariable(QStringLiteral("x"), x);
    parser.SetCached(false);
    CompileLabels(state, parser);
}

void NumberTemplate(benchmark::State &state)
{
    formula::TMathParser parser;
    parser.Prepare();
    int64_t n = 0;
    for (auto _ : state) {
        formula::TValueArray values;
        benchmark::DoNotOptimize(formula::MakeNumberTemplate(
            LabelText(n++), QStringLiteral("?"), values, *parser.FData(),
            [&](const QString &w) { return parser.FindType(w) != nullptr; }));
    }
}

// The calculator answering 1,000 such texts in turn (more than its parse manager keeps).
void CalculatorRotation(benchmark::State &state)
{
    formula::TCalculator calculator;
    double x = 1;
    calculator.Parser()->AddVariable(QStringLiteral("x"), x);
    std::vector<QString> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(LabelText(i * 37));
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        x = static_cast<double>(i % 997);
        sum += calculator.AsDouble(texts[i++ % texts.size()]);
    }
    benchmark::DoNotOptimize(sum);
}

// The calculator answering one repeated text.
void CalculatorRepeated(benchmark::State &state)
{
    formula::TCalculator calculator;
    const QString text = QStringLiteral("If(Pi > 3, Sqrt 2 * 10, 0)");
    double sum = 0;
    for (auto _ : state)
        sum += calculator.AsDouble(text);
    benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(Run<Library, IfFormula>)->Name("If/FormulaLibrary")->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(Run<MuLibrary, IfFormula>)->Name("If/MuParser")->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(Run<Library, Polynomial>)
    ->Name("Polynomial/FormulaLibrary")
    ->Iterations(kEvaluations)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(Run<MuLibrary, Polynomial>)->Name("Polynomial/MuParser")->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(Run<Library, Comparisons>)
    ->Name("Comparisons/FormulaLibrary")
    ->Iterations(kEvaluations)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(Run<MuLibrary, Comparisons>)
    ->Name("Comparisons/MuParser")
    ->Iterations(kEvaluations)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(Run<Library, Rotation>)->Name("Rotation/FormulaLibrary")->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(Run<MuLibrary, Rotation>)->Name("Rotation/MuParser")->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);

// (a) A prefix function on a bound variable, beside the core prefix "not" and the std:: call.
BENCHMARK_CAPTURE(MathFormula, BaselineNot, "not i");
BENCHMARK_CAPTURE(MathFormula, Sin, "Sin x");
BENCHMARK_CAPTURE(MathFormula, Sqrt, "Sqrt x");
BENCHMARK_CAPTURE(MathFormula, Round, "Round x");
BENCHMARK_CAPTURE(MathFormula, Ln, "Ln x");
BENCHMARK_CAPTURE(Reference, StdSin, [](const MathFixture &f) { return std::sin(f.x); });
BENCHMARK_CAPTURE(Reference, StdSinExtended, [](const MathFixture &f) {
    return static_cast<double>(std::sin(static_cast<long double>(f.x)));
});
BENCHMARK_CAPTURE(Reference, StdSqrt, [](const MathFixture &f) { return std::sqrt(f.x); });
BENCHMARK_CAPTURE(Reference, StdRound, [](const MathFixture &f) { return std::nearbyint(f.x); });
BENCHMARK_CAPTURE(Reference, StdLn, [](const MathFixture &f) { return std::log(f.x); });

// (b) List functions of eight bound values, beside "EnsureRange" of three and "Script" of eight.
BENCHMARK_CAPTURE(MathFormula, BaselineEnsureRange3, "EnsureRange(x, 1, 2)");
BENCHMARK_CAPTURE(MathFormula, BaselineScript8, "Script(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(MathFormula, Mean8, "Mean(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(MathFormula, Variance8, "Variance(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(MathFormula, Poly8, "Poly(v1, v2, v3, v4, v5, v6, v7, v8)");
BENCHMARK_CAPTURE(Reference, CppMean8, Mean8);
BENCHMARK_CAPTURE(Reference, CppVariance8, Variance8);
BENCHMARK_CAPTURE(Reference, CppPoly8, Poly8);

// (c) The parse manager's cached result of a repeated text.
BENCHMARK(ParseManagerCachedText);

// Compiling label texts through the caches; the calculator's answers.
BENCHMARK(CompileThroughFullCaches)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompileWithoutCaches)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(CalculatorRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(CalculatorRepeated);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!Agree("If", IfFormula, false) || !Agree("Polynomial", Polynomial, false) ||
        !Agree("Comparisons", Comparisons, true) || !Agree("Rotation", Rotation, false))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
