/*
 * Expands an import template in two passes: column values go in first, and only if the text then
 * holds a "<" does the calculator work through it.
 */
#include "exchange/ImportText.h"
#include "formula/Calculator.h"

namespace {

QString InsertColumns(const QString &Template, const TImportValueGetter &Getter)
{
    QString out;
    out.reserve(Template.size());
    qsizetype p = 0;
    while (p < Template.size()) {
        const QChar c = Template[p];
        // An unclosed "[" leaves close at -1, so it is copied like ordinary text, as is a "["
        // without "#" after it.
        const qsizetype close = c == u'[' ? Template.indexOf(u']', p + 1) : -1;
        if (close < 0 || p + 1 >= Template.size() || Template[p + 1] != u'#') {
            out += c;
            ++p;
            continue;
        }
        QString value = Getter ? Getter(Template.mid(p + 2, close - p - 2)) : QString();
        out += value.replace(u'\'', QStringLiteral("''"));
        p = close + 1;
    }
    return out;
}

} // namespace

QString ExpandImportText(const QString &Template, const TImportValueGetter &Getter)
{
    const QString columns = InsertColumns(Template, Getter);
    if (!columns.contains(u'<'))
        return columns;
    return formula::CalculateTextParts(formula::Calculator(), columns, formula::tpText);
}
