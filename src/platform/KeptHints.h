#pragma once
// Size hints kept for the process by a key of everything a kind of widget measures them from
// (TKeptSizeComboBox, TKeptSizeLabel).
#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

struct TKeptHints
{
    QSize Hint, Minimum;   // invalid until measured
};

class TKeptHintsStore
{
public:
    // Max: the keys kept at most; beyond it they are all dropped.
    explicit TKeptHintsStore(qsizetype Max) : fMax(Max) {}

    // The hints kept under Key; new ones (none measured) for a new key.
    TKeptHints &At(const QString &Key);

    // Hints measured and hints taken from the kept ones; for tests.
    int Measured = 0, Reused = 0;

private:
    qsizetype fMax;
    QHash<QString, TKeptHints> fKept;
};

// The font's key (QFont::key); the last font's is kept for the thread, as the parts of one window
// mostly share their font.
const QString &LastFontKey(const QFont &Font);
