// Pictures read as their named format only.
#include "platform/core/ImageFormats.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImageFormats, AFileIsReadAsTheNamedFormatOrNotAtAll)
{
    QTemporaryDir dir;
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    picture.setPixel(4, 2, qRgba(255, 0, 0, 255));
    const QString png = dir.filePath(QStringLiteral("a.png")), bmp = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    // a BMP under a .png name: the guessing read takes it, the named read refuses it
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    struct TCase
    {
        QString file;
        const char *format;
        bool read;
    };
    const TCase cases[] = {{png, "png", true}, {bmp, "png", false}, {bmp, "bmp", true}, {dir.filePath(QStringLiteral("none.png")), "png", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " as " + c.format);
        const QImage got = ReadImageAs(c.file, c.format);
        ASSERT_EQ(!got.isNull(), c.read);
        if (c.read)
            EXPECT_TRUE(got == QImage(c.file)); // the same pixels and format as the guessing read
    }
}

// Stored pictures: PNG and BMP data read by their signature give what the guessing read gives,
// pixels and format; other formats, data that only looks like one and no picture at all as well.
TEST(ImageFormats, StoredBytesReadAsTheGuessingReadTakesThem)
{
    QImage picture(7, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    picture.setPixel(6, 3, qRgba(255, 0, 0, 255));
    auto saved = [&](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format)) << format;
        return bytes;
    };
    const QImage mono = picture.convertToFormat(QImage::Format_Mono);
    QByteArray monoBmp;
    {
        QBuffer buffer(&monoBmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(mono.save(&buffer, "BMP"));
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool read;
    } cases[] = {
        {"png", saved("PNG"), true},
        {"bmp", saved("BMP"), true},
        {"monochrome bmp", monoBmp, true},
        {"ppm", saved("PPM"), true},
        {"xpm", saved("XPM"), true},
        {"png signature, broken body", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'), false},
        {"bm and text", QByteArray("BM is no picture"), false},
        {"text", QByteArray("no picture at all"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage got = ReadImageData(c.bytes), guessed = QImage::fromData(c.bytes);
        EXPECT_EQ(!got.isNull(), c.read);
        EXPECT_EQ(got.format(), guessed.format());
        EXPECT_TRUE(got == guessed);
    }
}
