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

TEST(ImageFormats, StoredBytesGiveWhatTheGuessingReadGives)
{
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    picture.setPixel(5, 3, qRgb(255, 255, 0));
    auto bytesOf = [&picture](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format)) << format;
        return bytes;
    };
    // Named by their signature (BMP, PNG), left to the guess (PPM), begun like a BMP but none,
    // and no picture at all.
    const QByteArray cases[] = {bytesOf("BMP"), bytesOf("PNG"), bytesOf("PPM"), QByteArray("BM") + bytesOf("PPM"),
                                QByteArray("no picture")};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(8).toHex().toStdString());
        const QImage guessed = QImage::fromData(bytes);
        const QImage got = ReadImageData(bytes);
        EXPECT_EQ(got.isNull(), guessed.isNull());
        EXPECT_TRUE(got == guessed);
    }
    EXPECT_TRUE(ReadImageData(bytesOf("BMP")) == picture);
}
