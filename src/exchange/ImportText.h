#pragma once
// Import templates: literal text with "[#column]" taking the value of a column of the record and
// "<expression>" the calculator's text of a formula.
#include <QString>
#include <functional>

// The value of a named column of the current record; empty for a column the record lacks.
using TImportValueGetter = std::function<QString(const QString &Column)>;

// The template expanded in two passes: every "[#name]" (a "[" followed by "#" with a later "]")
// becomes Getter's value of the column, apostrophes doubled so that the value stays one SQL
// literal; then every "<...>" with a later ">" becomes the calculator's text of it, "!ОШИБКА"
// when it cannot be evaluated. Any other "[" or "<" is literal. Values are expanded by the second
// pass too. Needs the main thread (the calculator).
QString ExpandImportText(const QString &Template, const TImportValueGetter &Getter);
