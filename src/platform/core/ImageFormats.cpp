#include "platform/core/ImageFormats.h"
#include <QBuffer>
#include <QImageReader>

QImage ReadImageAs(const QString &FileName, const char *Format)
{
    QImageReader reader(FileName, Format);
    // Without the guess, a format Qt reads itself (PNG, BMP...) asks no plugin.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage ReadImageData(const QByteArray &Bytes)
{
    const char *format = Bytes.startsWith("BM") ? "bmp" : Bytes.startsWith("\x89PNG\r\n\x1a\n") ? "png" : nullptr;
    if (!format)
        return QImage::fromData(Bytes);
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    // Bytes that only begin like one are left to the guess, as before.
    return image.isNull() ? QImage::fromData(Bytes) : image;
}
