/*
 * Converts numbers to text and back, and builds small pieces of text such as times, SQL literals
 * and heating-system labels. Number output is first made with a point and then switched to the
 * locale's separator, while parsing accepts a point or a comma whatever the locale is. Input that
 * cannot be parsed yields the caller's default, and an unknown system name or code yields an empty
 * string.
 */
#include "shell/settings/TextHelpers.h"
#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QChar GetDecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QChar(u'.') : sep.front();
}

QString FixDecimalSeparator(const QString &S, bool RemoveMinus)
{
    QString r = S;
    if (RemoveMinus) {
        const qsizetype minus = r.indexOf(u'-');
        if (minus >= 0)
            r.remove(minus, 1);
    }
    const QChar sep = GetDecimalSeparator();
    const QChar other = sep == u',' ? QChar(u'.') : QChar(u',');
    // Only the first foreign separator is replaced: under a comma locale "1.5" becomes "1,5", and
    // a second point would stay.
    const qsizetype at = r.indexOf(other);
    if (at >= 0)
        r[at] = sep;
    return r;
}

QString FloatToPointStr(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (Value == 0)
        return QStringLiteral("0");

    // Fifteen significant digits and the decimal exponent, rounding done by to_chars.
    char buf[40];
    // One digit before the point and 14 after it make the fifteen. 1234.5 becomes
    // "1.23450000000000e+03", which leaves digits "12345" and exponent 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    const char *e = std::find(buf, res.ptr, 'e');
    int exp10 = 0;
    // from_chars takes a minus but no plus, so the plus is stepped over.
    std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exp10);
    std::string digits;
    digits.reserve(15);
    for (const char *p = buf; p != e; ++p)
        if (*p != '.')
            digits.push_back(*p);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = int(digits.size());

    std::string out;
    if (Value < 0)
        out.push_back('-');
    // Exponent form starts at 1E15 and below 0.00001: the value 0.00001 is still written out,
    // while 0.000001 becomes "1E-6".
    if (exp10 >= 15 || exp10 < -5) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exp10));
    } else if (exp10 >= 0) {
        // Too few digits to reach the units place are padded with zeros: 1200 has digits "12" and
        // exponent 3, so two zeros follow. Otherwise the point goes after exp10 + 1 digits.
        if (n <= exp10 + 1) {
            out.append(digits);
            out.append(size_t(exp10 + 1 - n), '0');
        } else {
            out.append(digits, 0, size_t(exp10 + 1));
            out.push_back('.');
            out.append(digits, size_t(exp10 + 1));
        }
    } else {
        out.append("0.");
        out.append(size_t(-exp10 - 1), '0');
        out.append(digits);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString FloatToLocaleStr(double Value)
{
    return FloatToPointStr(Value).replace(u'.', GetDecimalSeparator());
}

double StrToFloatAnySep(QStringView S, double Default)
{
    const QStringView t = S.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto digit = [&](qsizetype k) { return k < n && t[k].unicode() >= u'0' && t[k].unicode() <= u'9'; };
    QVarLengthArray<char, 64> buf;
    // The sign is copied only when it is a minus, since from_chars rejects a leading plus.
    if (i < n && (t[i] == u'-' || t[i] == u'+')) {
        if (t[i] == u'-')
            buf.append('-');
        ++i;
    }
    int digits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        if (digit(i)) {
            buf.append(char(t[i].unicode()));
            ++digits;
        } else if ((t[i] == u'.' || t[i] == u',') && !separator) {
            separator = true;
            buf.append('.');
        } else {
            break;
        }
    }
    // A sign or separator alone is no number, but "5," and ",5" are accepted.
    if (digits == 0)
        return Default;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        buf.append('e');
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+')) {
            if (t[i] == u'-')
                buf.append('-');
            ++i;
        }
        if (!digit(i))
            return Default;
        for (; digit(i); ++i)
            buf.append(char(t[i].unicode()));
    }
    // Anything left over refuses the whole text, so "1,234.5" gives Default: its second separator
    // ended the loop.
    if (i != n)
        return Default;
    const char *end = buf.data() + buf.size();
    double v = 0;
    const auto res = std::from_chars(buf.data(), end, v, std::chars_format::general);
    // A value outside the range of double, such as "1e999", also ends in Default.
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v))
        return Default;
    return v;
}

QString FixedWithSeparator(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    const QChar sep = GetDecimalSeparator();
    if (sep != u'.')
        s.replace(u'.', sep);
    return s;
}

QString ComplexToStr(double Re, double Im)
{
    const bool negIm = Im < 0;
    // The sign stands before the j, so the imaginary part is printed by magnitude: 1.5 and -2 give
    // "1.50-j2.00" under a point locale.
    return FixedWithSeparator(Re, 2) + (negIm ? QStringLiteral("-j") : QStringLiteral("+j"))
           + FixedWithSeparator(std::fabs(Im), 2);
}

QString HoursToHHMM(double Hours)
{
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(Hours > 0) || !std::isfinite(Hours))
        return {};
    double hours = std::trunc(Hours);
    double minutes = std::nearbyint((Hours - hours) * 60.0);
    // Rounding can reach a full hour: 1.999 gives 59.94 minutes, which round to 60 and carry to
    // "02:00". Hours do not wrap at 24, so 25.5 gives "25:30".
    if (minutes >= 60) {
        hours += 1;
        minutes -= 60;
    }
    auto twoDigits = [](double v) {
        QString s = QString::number(v, 'f', 0);
        return v < 10 ? QStringLiteral("0") + s : s;
    };
    return twoDigits(hours) + u':' + twoDigits(minutes);
}

QString QuoteSQLText(QStringView S)
{
    QString r;
    r.reserve(S.size() + 2);
    r.append(u'\'');
    for (QChar c : S) {
        r.append(c);
        // A quote inside the text is doubled so that it does not end the literal: O'Neil becomes
        // 'O''Neil'.
        if (c == u'\'')
            r.append(c);
    }
    r.append(u'\'');
    return r;
}

namespace {
struct SystemCap
{
    QStringView field; // prefix of a field name, empty when the code alone is known
    QStringView code;
    QStringView byField, byCode;
};

constexpr SystemCap kSystemCaps[] = {
    {u"Zav", u"zav", u" (зав.с.о.)", u" (ЗСО)"},
    {u"", u"nso", u"", u" (НСО)"},
    {u"GVSpar", u"gvspar", u" (ГВС п/в)", u" (ГВС п/в)"},
    {u"GVSot", u"gvsot", u" (ГВС отк)", u" (ГВС отк)"},
    {u"GVS2sm", u"gvs2sm", u" (ГВС 2см)", u" (ГВС 2см)"},
    {u"GVSel", u"gvsel", u" (ГВС дроссель/откр)", u" (ГВС открытая)"},
    {u"GVS2sp", u"gvs2sp", u" (ГВС 2-ст. посл.+ЗСО)", u" (ГВС 2-ст. посл.+ЗСО)"},
    {u"Vnv", u"vnv", u" (Вент. НВ)", u" (Вент. НВ)"},
    {u"Vvv", u"vvv", u" (Вент. ВВ)", u" (Вент. ВВ)"},
    {u"GVS1p", u"gvs1p", u" (ГВС пред.)", u" (ГВС пред.)"},
};
}

QString GetSystemCapByField(QStringView FieldName)
{
    const qsizetype us = FieldName.indexOf(u'_');
    const QStringView prefix = us >= 0 ? FieldName.left(us) : FieldName;
    // An empty prefix would match the row whose field is empty, so it leaves before the search.
    if (prefix.isEmpty())
        return {};
    for (const SystemCap &c : kSystemCaps)
        if (c.field == prefix)
            return c.byField.toString();
    return {};
}

QString GetSystemCapByCode(QStringView Code)
{
    // Codes match in any letter case because the table holds them in lower case, whereas field
    // prefixes above must match exactly.
    const QString lower = Code.toString().toLower();
    for (const SystemCap &c : kSystemCaps)
        if (c.code == lower)
            return c.byCode.toString();
    return {};
}
