#pragma once
// What the exchange files of symbols and styles share: file names made from captions, whole-or-
// nothing writes, a 7-bit JSON writer and the strict JSON reader.
#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcStyles)

// Folder/<caption><Ext>: characters that file names may not hold ("/", "\", control characters,
// < > : " | ? *) become "_". Raises ETextError when nothing usable is left ("", ".", "..").
QString ExchangeFilePath(const QString &Folder, const QString &Caption, const QString &Ext);

// Writes the whole file or nothing (an existing file is replaced only by a complete one);
// raises ETextError naming the file.
void WriteWholeFile(const QString &FileName, const QByteArray &Data);
// The file's bytes; raises ETextError naming the file when it cannot be read.
QByteArray ReadWholeFile(const QString &FileName);

// Compact JSON as 7-bit text: inside strings every character below 32 or above 127 is a \u
// escape with lower-case hex digits, except \b \t \n \f \r; the quotation mark and the backslash
// are escaped, and the solidus too (\/) when EscapeSolidus is set.
QByteArray AsciiJson(const QJsonObject &o, bool EscapeSolidus);

// An integer member of a stored object: a number rounded (halves to even), 0 when missing or not
// a number.
int JsonInt(const QJsonObject &o, const char *key);

// Strict JSON that must be an object; raises ETextError naming the file otherwise.
QJsonObject ParseJsonObject(const QByteArray &Utf8, const QString &FileName);
QJsonObject ParseJsonObject(const QString &Text, const QString &FileName);
