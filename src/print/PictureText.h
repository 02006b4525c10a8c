#pragma once
// The picture text of the stored templates: a picture as BMP file bytes, those bytes read as
// windows-1251 text, that text as Base64 of its UTF-8 form in lines of 76 characters. The byte
// 0x98, which windows-1251 leaves unassigned, travels as U+0098, so every byte value comes back.
#include <QImage>
#include <QString>

// Base64 (standard alphabet, "=" padding) of Input's UTF-8 bytes, CR LF after every 76 output
// characters.
QString EncodeBase64Str(const QString &Input);
// The inverse; line breaks and other white space are ignored. False (and Result empty) when the
// text is no Base64.
bool DecodeBase64Str(const QString &Input, QString &Result);

// Bytes read as windows-1251 text, 0x98 as U+0098; and back (U+0098 to 0x98).
QString AnsiBytesToText(const QByteArray &Bytes);
QByteArray TextToAnsiBytes(const QString &Text);

// The picture as picture text; an empty text for a null picture.
QString ImageToStr(const QImage &Image);
// The picture of a picture text; false (and Image null) for an empty text or one that does not
// decode to a picture.
bool StrToImage(const QString &Str, QImage &Image);
