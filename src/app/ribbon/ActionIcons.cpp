/*
 * Chooses a picture for each command in two stages: the icon theme is tried first, and a drawn
 * letter tile stands in when it has nothing. The theme is asked at the moment ActionIcon is
 * called, so UseProgramIconTheme has to run before the first icons are made. A tile costs almost
 * nothing to create, because its engine holds just the letter until a picture, a size or a
 * painting is requested. The drawn pictures then stay in that engine for later requests.
 */
#include "app/ribbon/ActionIcons.h"
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

// Command -> freedesktop icon names, the first one the theme has is taken.
const QHash<QString, QStringList> &ThemeNames()
{
    // Built at the first call and constant afterwards, so iterators taken from separate calls
    // belong to the same hash and can be compared. Names stand in order of preference. Two
    // commands may share one, as acSynhroSchem and acUpdate_Privyazki do.
    static const QHash<QString, QStringList> names = {
        {"acShowSchem", {"view-reveal-symbolic", "view-visible"}},
        {"acBookmarks", {"user-bookmarks-symbolic", "bookmark-new-symbolic"}},
        {"acGoToParent", {"go-up-symbolic", "go-up"}},
        {"acSelectObject", {"folder-open-symbolic", "document-open-symbolic"}},
        {"acSearch", {"edit-find-symbolic", "edit-find"}},
        {"acSynhroSchem", {"view-refresh-symbolic", "view-refresh"}},
        {"acSelElems", {"edit-select-symbolic", "edit-select-all-symbolic"}},
        {"acUnselect", {"edit-clear-symbolic", "edit-clear"}},
        {"acMoveScreen", {"find-location-symbolic", "transform-move"}},
        {"acInfoObjMode", {"dialog-information-symbolic", "help-about-symbolic"}},
        {"acEditObjMode", {"document-edit-symbolic", "accessories-text-editor"}},
        {"acPrivyazka", {"insert-link-symbolic"}},
        {"acUpdate_Privyazki", {"view-refresh-symbolic"}},
        {"acMsgForm", {"mail-message-new-symbolic", "dialog-information-symbolic"}},
        {"acReports", {"x-office-document-symbolic", "document-print-symbolic"}},
        {"acPrintPresets", {"document-page-setup-symbolic", "document-print-symbolic"}},
        {"acExport_AutoCad", {"document-save-as-symbolic", "document-save-as"}},
        {"acExport_Shape", {"document-save-as-symbolic", "document-save-as"}},
        {"acExport_MapInfo", {"document-save-as-symbolic", "document-save-as"}},
        {"acImportExcel", {"document-open-symbolic", "document-open"}},
        {"acImportShape", {"document-open-symbolic", "document-open"}},
        {"acImportMapInfo", {"document-open-symbolic", "document-open"}},
        {"acNewWindow", {"window-new-symbolic", "window-new"}},
        {"acCloseAll", {"window-close-symbolic", "window-close"}},
        {"acHelpShow", {"help-browser-symbolic", "help-contents-symbolic", "help-browser"}},
        {"acParams", {"preferences-system-symbolic", "emblem-system-symbolic", "preferences-system"}},
        {"acSystemCoordinates", {"find-location-symbolic", "mark-location-symbolic"}},
        {"acAddresses", {"mail-send-symbolic", "go-home-symbolic"}},
        {"acLineStyles", {"format-text-strikethrough-symbolic"}},
        {"acFillStyles", {"color-select-symbolic", "applications-graphics-symbolic"}},
        {"acSymbolsParams", {"insert-object-symbolic", "font-select-symbolic"}},
        {"acThemeMaps", {"color-select-symbolic"}},
        {"acDesk", {"help-faq-symbolic", "help-browser-symbolic"}},
    };
    return names;
}

} // namespace

void UseProgramIconTheme()
{
    // "hicolor" is the fallback theme of the freedesktop standard, so it counts here as no theme
    // chosen. Any other name is kept.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

namespace {

// The tile drawn at 16 and 32 pixels.
QIcon DrawLetterIcon(const QString &letter)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 110, 160));
        // The half-pixel inset keeps the antialiased edge inside the pixmap; the corner radius
        // grows with the size, 3.2 at 16 pixels and 6.4 at 32.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont f = p.font();
        f.setBold(true);
        // Integer division: 10 pixels for the 16-pixel tile, 21 for the 32-pixel one.
        f.setPixelSize(size * 2 / 3);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Draws the tile when a picture of it is first asked for: most commands' buttons are on pages
// and in menus not yet shown, and drawing every letter costs the start-up its fonts.
class TLetterIconEngine : public QIconEngine
{
public:
    explicit TLetterIconEngine(const QString &letter) : fLetter(letter) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return Drawn().pixmap(size, mode, state); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return Drawn().availableSizes(mode, state); }
    // The copy takes the pictures along if they are already drawn; otherwise it draws its own when
    // asked.
    QIconEngine *clone() const override { return new TLetterIconEngine(*this); }
    QString key() const override { return QStringLiteral("VelmorLetterIcon"); }
    // Answered without Drawn(), so a test for an empty icon does not set off the drawing.
    bool isNull() override { return false; }

private:
    const QIcon &Drawn()
    {
        // fDrawn is null only until the first request, since DrawLetterIcon always adds two
        // pixmaps.
        if (fDrawn.isNull())
            fDrawn = DrawLetterIcon(fLetter);
        return fDrawn;
    }
    QString fLetter;
    QIcon fDrawn;
};

} // namespace

QIcon LetterIcon(const QString &caption)
{
    // Leading quotes, spaces and signs are skipped: "(3d)" gives "3". A caption with no letter or
    // digit leaves this empty, and the tile is drawn blank.
    QString letter;
    for (const QChar c : caption)
        if (c.isLetterOrNumber()) {
            letter = c.toUpper();
            break;
        }
    // The icon takes ownership of the engine.
    return QIcon(new TLetterIconEngine(letter));
}

QIcon ActionIcon(const QString &name, const QString &caption)
{
    const auto it = ThemeNames().constFind(name);
    if (it != ThemeNames().constEnd())
        for (const QString &n : *it)
            if (QIcon::hasThemeIcon(n))
                return QIcon::fromTheme(n);
    // Reached both by commands missing from the table and by those whose listed names the theme
    // lacks.
    return LetterIcon(caption);
}
