#pragma once
// Writes through client queries: only the statement forms listed in ClientWrite.cpp, each with
// the access key it needs, every value a literal that is bound as a parameter, all statements of
// one text in one transaction. Anything else is refused with a Russian text and changes nothing.
#include <QString>

class MethodContext;

// True when the text starts as one of the write forms does; every other text is a read.
bool IsClientWrite(const QString &text);

// Runs a write; the number of rows it inserted or changed. Raises MethodError.
int RunClientWrite(MethodContext &c, const QString &text);
