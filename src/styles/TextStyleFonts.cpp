#include "styles/TextStyleFonts.h"
#include "styles/SchemObjectsStyle.h"
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <vector>

namespace {

struct TKey
{
    QString Name;
    int Px;
    int Dpi; // 0: measured without a device
    bool Bold, Italic, Underline;
    bool operator==(const TKey &) const = default;
};

struct TEntry
{
    TKey Key;
    TStyleFont Value;
};

constexpr size_t kMost = 64;

} // namespace

const TStyleFont &StyleFont(const TSOTextStyle &S, int Px, QPainter *Cnv)
{
    thread_local std::vector<TEntry> fonts = [] {
        std::vector<TEntry> v;
        v.reserve(kMost);
        return v;
    }();
    const int dpi = Cnv ? (Cnv->device() ? Cnv->device()->logicalDpiY() : -1) : 0;
    const TKey key{S.Name, Px, dpi, S.IsBold, S.IsItalic, S.IsUnderline};
    for (const TEntry &e : fonts)
        if (e.Key == key)
            return e.Value;
    // A full list starts again (the references given out end at the next call anyway).
    if (fonts.size() >= kMost)
        fonts.clear();
    TEntry e{key, {}};
    e.Value.Font = TextStyleFont(S, Px);
    e.Value.Font.setStrikeOut(false);
    if (Cnv) {
        // measured as the painter holds it (resolved against its device's font)
        Cnv->setFont(e.Value.Font);
        e.Value.Ascent = QFontMetricsF(Cnv->font()).ascent();
    } else {
        e.Value.Ascent = QFontMetricsF(e.Value.Font).ascent();
    }
    fonts.push_back(std::move(e));
    return fonts.back().Value;
}
