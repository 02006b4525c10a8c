/*
 * Writes string lists as one ";"-separated text and reads such text back. The writer quotes an
 * entry that the reader could otherwise split or cut, so lists written here come back unchanged;
 * the reader also accepts looser text, such as entries parted by blanks alone.
 */
#include "refbooks/ListText.h"

namespace {
bool NeedsQuotes(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() <= 32 || c == u'"' || c == u';')
            return true;
    return false;
}
} // namespace

QString ListTextFromLines(const QStringList &Lines)
{
    // Joining one empty line would give an empty text, which reads back as no line at all; the
    // quotes keep the two apart.
    if (Lines.size() == 1 && Lines[0].isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    for (const QString &l : Lines)
        out << (NeedsQuotes(l) ? u'"' + QString(l).replace(u'"', QStringLiteral("\"\"")) + u'"' : l);
    return out.join(u';');
}

QStringList LinesFromListText(const QString &Text)
{
    QStringList out;
    const int n = int(Text.size());
    int i = 0;
    while (i < n) {
        while (i < n && Text[i].unicode() <= 32)
            ++i;
        if (i >= n)
            break;
        QString entry;
        if (Text[i] == u'"') {
            ++i;
            while (i < n) {
                if (Text[i] == u'"') {
                    // A doubled quote stands for one and does not end the entry.
                    if (i + 1 < n && Text[i + 1] == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += Text[i++];
            }
            while (i < n && Text[i] != u';')
                ++i; // what follows the closing quote up to the separator
        } else {
            while (i < n && Text[i] != u';' && Text[i].unicode() > 32)
                entry += Text[i++];
        }
        out << entry;
        while (i < n && Text[i].unicode() <= 32)
            ++i;
        // "a;" gives "a" and an empty line here; in "a;;b" the next round yields the empty middle
        // entry.
        if (i < n && Text[i] == u';') {
            ++i;
            if (i == n)
                out << QString();
        }
    }
    return out;
}
