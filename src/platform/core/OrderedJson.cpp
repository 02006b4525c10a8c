/*
 * Builds a JSON tree as a list of items in insertion order and writes it out as text. Each item
 * holds either a plain QJsonValue or a nested ordered tree; AppendText walks the list into one
 * shared string, recursing into nested trees and passing plain values to ValueText. Arrays and
 * objects inside a QJsonValue are first rebuilt as temporary trees, so both kinds go through the
 * same writer. Keys are not checked for duplicates: adding one twice writes it twice.
 */
#include "platform/core/OrderedJson.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <cmath>

TOrderedJson TOrderedJson::Object()
{
    return TOrderedJson(false);
}

TOrderedJson TOrderedJson::Array()
{
    return TOrderedJson(true);
}

TOrderedJson &TOrderedJson::Add(const QString &key, const QJsonValue &value)
{
    fItems.push_back({fIsArray ? QString() : key, value, nullptr});
    return *this;
}

TOrderedJson &TOrderedJson::Add(const QString &key, const TOrderedJson &nested)
{
    // The nested tree is copied as it is now; members added to the original afterwards do not
    // appear here.
    fItems.push_back({fIsArray ? QString() : key, QJsonValue(), std::make_shared<TOrderedJson>(nested)});
    return *this;
}

TOrderedJson &TOrderedJson::Append(const QJsonValue &value)
{
    return Add(QString(), value);
}

TOrderedJson &TOrderedJson::Append(const TOrderedJson &nested)
{
    return Add(QString(), nested);
}

QString TOrderedJson::ToText() const
{
    QString out;
    AppendText(out);
    return out;
}

void TOrderedJson::AppendText(QString &out) const
{
    out += fIsArray ? QLatin1Char('[') : QLatin1Char('{');
    bool first = true;
    for (const TItem &item : fItems) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        if (!fIsArray) {
            out += StringText(item.Key);
            out += QLatin1Char(':');
        }
        if (item.Nested)
            item.Nested->AppendText(out);
        else
            out += ValueText(item.Value);
    }
    out += fIsArray ? QLatin1Char(']') : QLatin1Char('}');
}

QString TOrderedJson::StringText(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(ch.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString TOrderedJson::NumberText(double d)
{
    if (!std::isfinite(d))
        return QStringLiteral("null");
    // Below 2^53 the cast to qint64 is exact, so 3.0 gives 3. Larger whole numbers take the line
    // below and may come out with an exponent, as 1e300 gives 1e+300.
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString TOrderedJson::ValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // A value held as a 64-bit integer is written from that integer: through a double,
        // 9007199254740993 would end in 2.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return QString::number(value.toInteger());
        return NumberText(value.toDouble());
    case QJsonValue::String: return StringText(value.toString());
    case QJsonValue::Array: {
        TOrderedJson a = Array();
        for (const QJsonValue &v : value.toArray())
            a.Append(v);
        return a.ToText();
    }
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        TOrderedJson j = Object();
        for (auto it = o.begin(); it != o.end(); ++it)
            j.Add(it.key(), it.value());
        return j.ToText();
    }
    // Null and undefined values both end here.
    default: return QStringLiteral("null");
    }
}
