#pragma once
// Number texts in the application locale.
class QString;

// A number in the application locale's general form of fifteen significant digits without digit
// grouping ("1234,5", "1E-05"), as QLocale::toString(Value, 'g', 15) with OmitGroupSeparator
// alone writes it; the plain decimal forms are made without the locale's conversion.
QString LocaleFloatText(double Value);
