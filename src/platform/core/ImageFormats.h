#pragma once
// Pictures read without waking every image-format plugin. A read that lets Qt guess the format
// loads each installed plugin (and the libraries behind it) to ask whether it can read; the
// program's own pictures name their format, and the plugins are loaded once, off the GUI
// thread, for the reads that do guess (the style's pictures, pictures stored in the database).
#include <QImage>
#include <QString>

// The picture in FileName read as Format (lower case, e.g. "png") only; null when it is not one.
QImage ReadImageAs(const QString &FileName, const char *Format);

// Loads the image-format plugins on a pool thread, so that the first read that guesses its
// format finds them loaded.
void PreloadImageFormats();
