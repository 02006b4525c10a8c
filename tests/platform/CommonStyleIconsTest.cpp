// The common style's standard icons of its own pictures, as the application's style gives them:
// the same icon as Fusion's (sizes, and pixels in every mode, state and drawn size) with no icon
// theme, with the program's theme, with a theme that has the icon (the theme's then) and in a
// right-to-left layout; their pictures read ahead on a pool thread, without loading an
// image-format plugin.
#include "platform/CommonStyleIcons.h"
#include "platform/PaintCacheStyle.h"
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace {

const QStyle::StandardPixmap OwnPictureIcons[] = {
    QStyle::SP_TitleBarMaxButton, QStyle::SP_TrashIcon, QStyle::SP_FileIcon, QStyle::SP_FileDialogNewFolder,
    QStyle::SP_FileDialogDetailedView, QStyle::SP_ArrowUp, QStyle::SP_ArrowDown, QStyle::SP_ArrowRight};

void ExpectSameIcon(const QIcon &Got, const QIcon &Want)
{
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " state " << state);
            EXPECT_EQ(Got.availableSizes(mode, state), Want.availableSizes(mode, state));
            for (const int size : {8, 16, 20, 24, 32, 48, 64, 128, 200}) {
                SCOPED_TRACE(size);
                EXPECT_EQ(Got.actualSize(QSize(size, size), mode, state), Want.actualSize(QSize(size, size), mode, state));
                EXPECT_TRUE(Got.pixmap(size, mode, state).toImage() == Want.pixmap(size, mode, state).toImage());
            }
        }
}

// Every icon of the table from the application's style over Fusion and from Fusion itself.
void ExpectFusionIcons(const QStyleOption *Option)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TPaintCacheStyle own(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon : OwnPictureIcons) {
        SCOPED_TRACE(int(icon));
        ExpectSameIcon(own.standardIcon(icon, Option), fusion->standardIcon(icon, Option));
    }
}

bool ImagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

struct TThemeKept
{
    QString Name = QIcon::themeName();
    QStringList Paths = QIcon::themeSearchPaths();
    ~TThemeKept()
    {
        QIcon::setThemeSearchPaths(Paths);
        QIcon::setThemeName(Name);
    }
};

} // namespace

TEST(CommonStyleIcons, ReadAheadAndMadeWithoutLoadingAnImagePlugin)
{
    if (ImagePluginLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the image-format plugins";
    // the icons of this process come of the pictures read ahead from here on: the tests after
    // this one compare them
    ReadCommonStyleIconsAhead();
    const TThemeKept kept;
    QIcon::setThemeName(QString());
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon : OwnPictureIcons) {
        SCOPED_TRACE(int(icon));
        const QIcon got = CommonStyleIcon(fusion.get(), icon, nullptr);
        ASSERT_FALSE(got.isNull());
        EXPECT_FALSE(got.pixmap(16).isNull());
    }
    EXPECT_FALSE(ImagePluginLoaded());
}

TEST(CommonStyleIcons, TheSameIconsAsFusionWithAndWithoutAnIconTheme)
{
    const TThemeKept kept;
    for (const QString &theme : {QString(), QStringLiteral("Adwaita"), QStringLiteral("hicolor")}) {
        SCOPED_TRACE(theme.toStdString());
        QIcon::setThemeName(theme);
        ExpectFusionIcons(nullptr);
        QStyleOption rtl;
        rtl.direction = Qt::RightToLeft;
        ExpectFusionIcons(&rtl);
    }
}

TEST(CommonStyleIcons, AnIconOfTheThemeIsLeftToTheStyle)
{
    const TThemeKept kept;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Probe/16x16/actions")));
    QFile index(dir.filePath(QStringLiteral("Probe/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Probe\nDirectories=16x16/actions\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    for (const char *name : {"user-trash", "go-up", "text-x-generic"})
        ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("Probe/16x16/actions/%1.png").arg(QLatin1String(name))), "PNG"));
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("Probe"));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_TRUE(CommonStyleIcon(fusion.get(), QStyle::SP_TrashIcon, nullptr).isNull());
    EXPECT_FALSE(CommonStyleIcon(fusion.get(), QStyle::SP_ArrowDown, nullptr).isNull());
    ExpectFusionIcons(nullptr);
    TPaintCacheStyle own(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_EQ(own.standardIcon(QStyle::SP_TrashIcon).pixmap(16).toImage().pixel(8, 8), qRgb(255, 0, 0));
}

TEST(CommonStyleIcons, OtherStylesAndIconsAreLeftToTheirStyle)
{
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    if (windows)
        EXPECT_TRUE(CommonStyleIcon(windows.get(), QStyle::SP_TrashIcon, nullptr).isNull());
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_TRUE(CommonStyleIcon(fusion.get(), QStyle::SP_TitleBarCloseButton, nullptr).isNull());
    EXPECT_TRUE(CommonStyleIcon(fusion.get(), QStyle::SP_DialogSaveButton, nullptr).isNull());
    EXPECT_TRUE(CommonStyleIcon(nullptr, QStyle::SP_TrashIcon, nullptr).isNull());
}
