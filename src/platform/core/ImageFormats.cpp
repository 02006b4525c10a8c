#include "platform/core/ImageFormats.h"
#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

QImage ReadImageAs(const QString &FileName, const char *Format)
{
    QImageReader reader(FileName, Format);
    // Without the guess, a format Qt reads itself (PNG, BMP...) asks no plugin.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void PreloadImageFormats()
{
    QThreadPool::globalInstance()->start([] {
        // Bytes no format claims: every plugin is loaded and asked in turn.
        QByteArray bytes("\0\0\0\0velmor\0\0\0\0", 14);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        (void)reader.canRead();
    });
}
