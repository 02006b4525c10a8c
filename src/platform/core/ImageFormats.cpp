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
    const char *format = Bytes.startsWith("\x89PNG\r\n\x1a\n") ? "png" : Bytes.startsWith("BM") ? "bmp" : nullptr;
    if (format) {
        QBuffer buffer;
        buffer.setData(Bytes);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        QImage img = reader.read();
        if (!img.isNull())
            return img;
    }
    return QImage::fromData(Bytes);
}
