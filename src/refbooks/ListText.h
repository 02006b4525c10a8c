#pragma once
// The list-text rule of the stored phone, fax and e-mail lists: lines joined by ";", a line with
// a blank or control character, a double quote or ";" written between double quotes with inner
// quotes doubled; one empty line is written as two double quotes, no line as an empty text.
#include <QString>
#include <QStringList>

QString ListTextFromLines(const QStringList &Lines);
// The lines of a stored text: blanks and control characters before an entry are skipped; a
// quoted entry runs to its closing quote; any other entry ends at ";" or at a blank or control
// character; a ";" at the very end adds a last empty line.
QStringList LinesFromListText(const QString &Text);
