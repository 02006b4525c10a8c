/*
 * Converts pictures to text for storage and back. ImageToStr saves the image as BMP into memory,
 * maps each byte to one character and encodes the result; StrToImage undoes these steps in reverse
 * order. The two directions must change together, since either one reads what the other wrote.
 */
#include "print/PictureText.h"
#include "exchange/ExchangeIO.h"
#include <QBuffer>

QString EncodeBase64Str(const QString &Input)
{
    const QByteArray b64 = Input.toUtf8().toBase64();
    QString out;
    // Two extra characters per line break: 200 Base64 characters break after 76 and 152, so 204
    // are reserved.
    out.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        // The break goes before each later line, so the text never ends in CR LF.
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QLatin1String(b64.mid(i, 76));
    }
    return out;
}

bool DecodeBase64Str(const QString &Input, QString &Result)
{
    Result.clear();
    QByteArray packed;
    packed.reserve(Input.size());
    for (const QChar c : Input) {
        if (c.isSpace())
            continue;
        // Checked before the narrowing to char, which would turn U+0141 into 0x41, a valid "A".
        if (c.unicode() > 0x7F)
            return false;
        packed += char(c.unicode());
    }
    const auto decoded = QByteArray::fromBase64Encoding(packed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    Result = QString::fromUtf8(*decoded);
    return true;
}

QString AnsiBytesToText(const QByteArray &Bytes)
{
    QString text = FromCp1251(Bytes); // one character per byte
    for (qsizetype i = 0; i < Bytes.size(); ++i)
        if (static_cast<unsigned char>(Bytes[i]) == 0x98)
            text[i] = QChar(char16_t(0x98));
    return text;
}

QByteArray TextToAnsiBytes(const QString &Text)
{
    QByteArray out;
    out.reserve(Text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(QChar(char16_t(0x98)), from);
        // A length of -1 takes the rest of the text after the last U+0098.
        out += ToCp1251(QStringView(Text).mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            return out;
        out += char(0x98);
        from = at + 1;
    }
}

QString ImageToStr(const QImage &Image)
{
    if (Image.isNull())
        return QString();
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    if (!Image.save(&buf, "BMP"))
        return QString();
    return EncodeBase64Str(AnsiBytesToText(bmp));
}

bool StrToImage(const QString &Str, QImage &Image)
{
    Image = QImage();
    QString text;
    if (Str.trimmed().isEmpty() || !DecodeBase64Str(Str, text))
        return false;
    return Image.loadFromData(TextToAnsiBytes(text), "BMP") && !Image.isNull();
}
