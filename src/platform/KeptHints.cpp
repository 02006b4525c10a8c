/*
 * Looks up size hints by key and remembers the last font's key per thread.
 */
#include "platform/KeptHints.h"

TKeptHints &TKeptHintsStore::At(const QString &Key)
{
    auto it = fKept.find(Key);
    if (it != fKept.end())
        return *it;
    // A new key can empty the store, so no reference from an earlier call may be used afterwards.
    if (fKept.size() >= fMax)
        fKept.clear();
    return *fKept.insert(Key, {});
}

const QString &LastFontKey(const QFont &Font)
{
    struct TLast
    {
        QFont Font;
        QString Key;
        bool Set = false;
    };
    thread_local TLast last;
    if (!last.Set || !(last.Font == Font) || last.Font.resolveMask() != Font.resolveMask()) {
        last.Font = Font;
        last.Key = Font.key();
        last.Set = true;
    }
    return last.Key;
}
