// Evaluation speed of the formula library against muparser on the same formulas and inputs: a
// thematic-map style formula with three field values, a cubic polynomial in product form, a chain
// of eight comparisons joined by "and", and 100 different formulas taken in rotation. Field values
// change before every evaluation; the texts are compiled once.
#include "formula/Parser.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QCoreApplication>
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
