#pragma once
// Parameter updates of client queries: "UPDATE <table> SET <column>=<value>, ... WHERE <condition>"
// on a table that ClientTables lists with writable columns. A value is a literal (a number, a
// text, NULL) or a parenthesised client select whose first value is taken (none: NULL); the
// condition is a client-dialect condition on the table. The rows changed are those the condition
// selects among the rows of the session's object, which the role must be able to edit with the
// table's access key; every value is bound, never written into SQL. "Schem_<N>" names the element
// rows of object N (their name, dates and geodesy writable). Imports add parameter values with
// "INSERT <table>(Id,IdObject,IdParam,<column>) VALUES(<id>,<object>,<parameter>,<literal>)" on a
// writable table, for an element of the session's object. Rows of elements in a contour the role
// may not edit are refused.
#include <QString>

class MethodContext;

// True when the text starts with UPDATE or INSERT.
bool IsClientUpdate(const QString &text);

// Runs the updates of a text (one or more, separated by ";") in one transaction; the number of
// rows they changed. Raises MethodError with a Russian text for anything else.
int RunClientUpdate(MethodContext &c, const QString &text);
