#include "platform/CommonStyleIcons.h"
#include "platform/core/ImageFormats.h"
#include "platform/core/PoolTask.h"
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QStyleOption>
#include <array>
#include <future>
#include <iterator>
#include <memory>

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

constexpr size_t kIcons = std::size(CommonIcons);
using TPictures = std::array<QImage, 3>;

// The pictures of E, smallest first (any thread).
TPictures ReadPictures(const TCommonIcon &E)
{
    TPictures pictures;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(QLatin1String(E.Stem)).arg(E.Sizes[i]);
        pictures[i] = ReadImageAs(file, "png");
    }
    return pictures;
}

// The picture in the format a raster pixmap of the screen's 32-bit formats keeps (premultiplied
// with alpha, RGB32 without): the pixmap made of it takes its bytes as they are (any thread).
QImage PixmapReady(const QImage &Picture)
{
    if (Picture.isNull() || Picture.depth() == 1)
        return Picture;
    return Picture.convertToFormat(Picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Whether pixmaps are kept in those formats (GUI thread).
bool PixmapsKeep32Bits()
{
    QImage translucent(1, 1, QImage::Format_ARGB32);
    translucent.fill(qRgba(10, 20, 30, 40));
    QImage opaque(1, 1, QImage::Format_ARGB32);
    opaque.fill(qRgba(10, 20, 30, 255));
    return QPixmap::fromImage(translucent).toImage().format() == QImage::Format_ARGB32_Premultiplied &&
           QPixmap::fromImage(opaque).toImage().format() == QImage::Format_RGB32;
}

// The pictures of every icon, read on a pool thread (GUI thread only).
std::shared_future<std::array<TPictures, kIcons>> &Ahead()
{
    static std::shared_future<std::array<TPictures, kIcons>> ahead;
    return ahead;
}

// The pictures as one icon; null when one of them is missing.
QIcon IconOf(const TPictures &Pictures)
{
    QIcon icon;
    for (const QImage &image : Pictures) {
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
            it = read.insert(int(Icon), IconOf(Ahead().valid() ? Ahead().get()[size_t(&e - CommonIcons)] : ReadPictures(e)));
        return *it;
    }
    return {};
}

void ReadCommonStyleIconsAhead()
{
    if (Ahead().valid())
        return;
    // converted there too where the pixmaps would convert them on the GUI thread
    Ahead() = StartOnPool([convert = PixmapsKeep32Bits()] {
        std::array<TPictures, kIcons> all;
        for (size_t i = 0; i < kIcons; ++i) {
            all[i] = ReadPictures(CommonIcons[i]);
            if (convert)
                for (QImage &picture : all[i])
                    picture = PixmapReady(picture);
        }
        return all;
    }).share();
}
