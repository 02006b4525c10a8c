#pragma once
// Compiled evaluation of scripts. A script that a parser executes again and again, with its tables
// unchanged, is turned once into a flat register program: binary64 numbers stay unboxed, the
// built-in operators, comparisons, "If", numbers, variables and nested scripts run without the
// byte walk, and every other call of the script runs through the interpreter's own call path on
// the original bytes. The program writes the same result slots as the interpreter, delivers
// queued notifications at the same points and keeps the same call depths, so the outcome of an
// execution does not depend on which of the two ran it. Programs are kept per thread.
#include "formula/ParseTypes.h"

#include <cstdint>

namespace formula {

class TParser;

// Deepest nesting of function calls and scripts one evaluation accepts.
constexpr int32_t MaxEvaluationDepth = 4000;

// Nesting of the evaluation running on this thread (0 outside any evaluation).
extern thread_local constinit int32_t tEvaluationDepth;
inline int32_t &EvaluationDepth()
{
    return tEvaluationDepth;
}

// What the programs of the calling thread did.
struct TFastPathStatistics
{
    uint64_t Compiled = 0; // programs made
    uint64_t Refused = 0;  // scripts found to hold something a program does not cover
    uint64_t Runs = 0;     // executions by a program
    uint64_t Restarts = 0; // runs handed back to the interpreter because the tables changed meanwhile
};

class TFastPath
{
public:
    // Executes AScript for Parser when the fast path applies: by its program, or by the interpreter
    // while the script is being counted or cannot be compiled. False: the caller interprets it.
    static bool Execute(TParser &Parser, uint8_t *AScript);

    // Statistics of the calling thread.
    static TFastPathStatistics Statistics();

    // Entries of each thread's program cache (rounded up to whole sets); default 512. A thread
    // takes a new size at its next execution and starts with an empty cache.
    static void SetCacheSize(int32_t Entries);
    static int32_t CacheSize();

    // Executions of a script before it is compiled.
    static constexpr int32_t CompileAfter = 3;

    // Declares the code of a host method free of effects on its parser (it changes no table, no
    // variable and calls no formula), so that scripts calling it may be compiled; such calls keep
    // running through the interpreter. The core built-ins are known without this.
    static void RegisterPureMethod(TParameterlessMethod Code);
    static void RegisterPureMethod(TSingleParameterMethod Code);
    static void RegisterPureMethod(TDoubleParameterMethod Code);
    static void RegisterPureMethod(TParameterArrayMethod Code);

    class TCompiler;
    class TRunner;
};

} // namespace formula
