#include "platform/core/ImageFormats.h"
#include <QImageReader>

QImage ReadImageAs(const QString &FileName, const char *Format)
{
    QImageReader reader(FileName, Format);
    // Without the guess, a format Qt reads itself (PNG, BMP...) asks no plugin.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
