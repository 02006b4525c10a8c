#pragma once
// Conversions between numbers and texts, SQL quoting, grid-column comparators and
// the suffixes naming consumer systems in column captions. Pure functions of their
// arguments and of the application locale (QLocale default).
#include "platform/GridCompare.h" // the grid-column comparators, shared with the tree grid
#include <QChar>
#include <QString>
#include <QStringView>

// Decimal separator of the application locale.
QChar GetDecimalSeparator();

// Copy of S; with RemoveMinus the first "-" is deleted; then the first occurrence of the
// other separator ("." when the locale's is ",", else ",") becomes the locale's separator.
QString FixDecimalSeparator(const QString &S, bool RemoveMinus);

// Shortest general text of Value (up to 15 significant digits) with a point as the
// separator, for numbers inside texts sent to the server: 1.5, -0.25, 1E20, 1.5E-7.
QString FloatToPointStr(double Value);

// FloatToPointStr with the locale's separator, for numbers shown to the user: "0,4" in Russian.
QString FloatToLocaleStr(double Value);

// S trimmed, read strictly as an optional sign, digits with at most one "." or "," among them and
// an optional exponent ("1,5e3"); Default for anything else ("1 000", "12 руб", "1.2.3") and
// for a number out of range.
double StrToFloatAnySep(QStringView S, double Default);

// Value with that many decimals ("%.Nf") and the locale's separator, no group separators.
QString FixedWithSeparator(double v, int decimals);

// "%.2f+j%.2f" (or "-j" with the magnitude of a negative Im) with the locale's separator.
QString ComplexToStr(double Re, double Im);

// Hours as "HH:MM" (minutes rounded half to even, a full 60 carried into the hours);
// empty for Hours <= 0 or a value that is not a finite number.
QString HoursToHHMM(double Hours);

// S as an SQL string literal: enclosed in apostrophes, apostrophes inside doubled.
QString QuoteSQLText(QStringView S);

// Suffix naming the consumer system of a column: by the part of the field name before
// its first "_" (case-sensitive), or by the whole code in lower case; empty when unknown.
QString GetSystemCapByField(QStringView FieldName);
QString GetSystemCapByCode(QStringView Code);
