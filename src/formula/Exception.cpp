/*
 * Keeps an error's message as both QString and UTF-8, and expands percent patterns from a list of
 * variants in a single left-to-right pass.
 */
#include "formula/Exception.h"

namespace formula {

Exception::Exception(const QString &message) : fMessage(message), fUtf8(message.toUtf8()) {}

QString FormatText(const QString &pattern, const QVariantList &args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    int next = 0;
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (pattern.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int j = i + 1;
        int index = -1;
        int digitsEnd = j;
        while (digitsEnd < n && pattern.at(digitsEnd).isDigit())
            ++digitsEnd;
        // Digits count as an index only before a colon: in "%1:s" index becomes 1 and j moves on
        // to the s.
        if (digitsEnd > j && digitsEnd < n && pattern.at(digitsEnd) == u':') {
            index = pattern.mid(j, digitsEnd - j).toInt();
            j = digitsEnd + 1;
        }
        if (j >= n) {
            out += pattern.mid(i);
            break;
        }
        const QChar spec = pattern.at(j).toLower();
        if (spec != u's' && spec != u'd' && spec != u'u' && spec != u'g' && spec != u'x') {
            // For an unknown letter just the percent sign is emitted; the loop then copies what
            // follows as ordinary text.
            out += c;
            continue;
        }
        if (index < 0)
            index = next;
        // An index also moves the sequence: after %0:s a plain %s takes argument 1. A missing
        // argument gives an empty string or 0.
        next = index + 1;
        const QVariant arg = index < args.size() ? args.at(index) : QVariant();
        if (spec == u'd' || spec == u'u')
            out += QString::number(arg.toLongLong());
        else if (spec == u'g')
            out += QString::number(arg.toDouble(), 'g', 15);
        else if (spec == u'x')
            out += QString::number(arg.toULongLong(), 16).toUpper();
        else
            out += arg.toString();
        i = j;
    }
    return out;
}

} // namespace formula
