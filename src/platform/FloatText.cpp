#include "platform/FloatText.h"

#include <QLocale>
#include <QString>
#include <charconv>
#include <cmath>

namespace {
// The default locale's characters a plain decimal form needs, looked up again when the default
// locale changes; Plain is false where the locale writes digits other than 0-9, or a separator
// or minus sign of more than one character.
struct TDecimalChars
{
    QLocale Locale;
    QChar Point, Minus;
    bool Plain = false;
};

const TDecimalChars &DecimalChars()
{
    thread_local TDecimalChars chars;
    thread_local bool known = false;
    const QLocale now;
    if (!known || !(now == chars.Locale)) {
        const QString point = now.decimalPoint(), minus = now.negativeSign();
        chars.Locale = now;
        chars.Plain = point.size() == 1 && minus.size() == 1 && now.zeroDigit() == QLatin1String("0");
        chars.Point = chars.Plain ? point.at(0) : QChar();
        chars.Minus = chars.Plain ? minus.at(0) : QChar();
        known = true;
    }
    return chars;
}

QString LocaleConversion(double Value)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(Value, 'g', 15);
}
} // namespace

QString LocaleFloatText(double Value)
{
    const TDecimalChars &chars = DecimalChars();
    if (!chars.Plain || !std::isfinite(Value))
        return LocaleConversion(Value);
    // to_chars rounds a tie at the sixteenth digit to even where the locale's conversion rounds
    // it away from zero: such values (their 17-digit form ends in "50") take the locale's way.
    char sci[40];
    std::to_chars(sci, sci + sizeof sci, std::fabs(Value), std::chars_format::scientific, 16);
    if (sci[16] == '5' && sci[17] == '0')
        return LocaleConversion(Value);
    char buf[40];
    const char *end = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15).ptr;
    const int n = int(end - buf);
    if (n == 2 && buf[0] == '-' && buf[1] == '0')
        return QStringLiteral("0");
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    for (int i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == 'e')
            return LocaleConversion(Value); // the exponent form is the locale's own
        o[i] = c == '.' ? chars.Point : c == '-' ? chars.Minus : QChar(char16_t(c));
    }
    return out;
}
