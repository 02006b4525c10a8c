#pragma once
// The functions of the formula language as the text editors offer them: the name the
// calculator knows, how many arguments it takes and what it does, in the order they are listed.
#include <QString>
#include <vector>

struct TFormulaFunction
{
    const char *Name;
    int ArgCount;
    const char *Description;
};

// The sixty functions, in their listing order.
const std::vector<TFormulaFunction> &FormulaFunctions();
// What a call of the function inserts: the name alone for a function of no arguments, else the
// name followed by "(", ArgCount - 1 commas and ")".
QString FormulaFunctionCall(const TFormulaFunction &Func);
