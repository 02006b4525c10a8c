#include "platform/CommonStyleIcons.h"
#include "platform/core/ImageFormats.h"
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QStyleOption>

namespace {

struct TCommonIcon
{
    QStyle::StandardPixmap Icon;
    const char *Theme;   // the theme's icon the style takes first; none: the pictures always
    const char *Stem;    // the pictures :/qt-project.org/styles/commonstyle/images/<stem>-<size>.png
    int Sizes[3];
};

const TCommonIcon CommonIcons[] = {
    {QStyle::SP_TitleBarMaxButton, nullptr, "titlebar-max", {16, 32, 48}},
    {QStyle::SP_TrashIcon, "user-trash", "trash", {16, 32, 128}},
    {QStyle::SP_FileIcon, "text-x-generic", "file", {16, 32, 128}},
    {QStyle::SP_FileDialogNewFolder, "folder-new", "newdirectory", {16, 32, 128}},
    {QStyle::SP_FileDialogDetailedView, "view-list-details", "viewdetailed", {16, 32, 128}},
    {QStyle::SP_ArrowUp, "go-up", "up", {16, 32, 128}},
    {QStyle::SP_ArrowDown, "go-down", "down", {16, 32, 128}},
    {QStyle::SP_ArrowRight, "go-next", "right", {16, 32, 128}},
};

// The pictures of E as one icon; null when one of them is missing.
QIcon ReadPictures(const TCommonIcon &E)
{
    QIcon icon;
    for (const int size : E.Sizes) {
        const QImage image =
            ReadImageAs(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(QLatin1String(E.Stem)).arg(size), "png");
        if (image.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QIcon CommonStyleIcon(const QStyle *Base, QStyle::StandardPixmap Icon, const QStyleOption *Option)
{
    if (!Base || Base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return {};
    if (Option ? Option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft())
        return {};
    for (const TCommonIcon &e : CommonIcons) {
        if (e.Icon != Icon)
            continue;
        if (e.Theme && QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty() &&
            !QIcon::fromTheme(QLatin1String(e.Theme)).isNull())
            return {};
        static QHash<int, QIcon> read;
        auto it = read.find(int(Icon));
        if (it == read.end())
            it = read.insert(int(Icon), ReadPictures(e));
        return *it;
    }
    return {};
}
