#pragma once
// The save batch of the actual monthly source temperatures as the client sends it through
// ClientQuery: "BEGIN TRANSACTION", one DELETE of the month's rows of the listed network types
// and sources, any number of INSERT of one row each, "COMMIT TRANSACTION", the statements
// separated by CR. Every value is a number and is bound; every row stays within the DELETE's
// object (the session's), month, year, network types and sources (the object's). Needs
// "TempRezhim" at full level. Anything else is refused unchanged.
#include <QString>

class MethodContext;

// True when the text starts as the batch does ("BEGIN").
bool IsTempersBatch(const QString &text);
// Runs the batch in one transaction; the rows deleted and inserted. Raises MethodError.
int RunTempersBatch(MethodContext &c, const QString &text);
