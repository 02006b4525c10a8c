#pragma once
// Pictures read without waking every image-format plugin. A read that lets Qt guess the format
// loads each installed plugin (and the libraries behind it) to ask whether it can read; at
// start-up that load also waits for the libraries opened meanwhile on other threads. The
// program's own pictures name their format.
#include <QByteArray>
#include <QImage>
#include <QString>

// The picture in FileName read as Format (lower case, e.g. "png") only; null when it is not one.
QImage ReadImageAs(const QString &FileName, const char *Format);
// A picture stored as bytes: BMP and PNG (by their signature) are read as such, without the
// guess; any other is left to it. Null when the bytes are no picture.
QImage ReadImageData(const QByteArray &Bytes);
