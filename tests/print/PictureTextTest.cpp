// The picture text: Base64 lines, the windows-1251 step with every byte value, and pictures.
#include "ExternalTool.h"
#include "print/PictureText.h"
#include <gtest/gtest.h>

namespace {

// The byte at index i has the value i, so the tests can look up a code by its position, as in
// text[0xC0].
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

TEST(PictureText, Base64LinesOf76WithCrLfAndLineBreaksIgnoredOnReading)
{
    const QString text = QString(100, QChar(u'ж')) + QStringLiteral("abc"); // 203 UTF-8 bytes
    const QString enc = EncodeBase64Str(text);
    const QStringList lines = enc.split(QStringLiteral("\r\n"));
    // 203 bytes make 68 groups of four characters, 272 in all: three lines of 76 and one of 44. A
    // line break after the last line would add a fifth, empty item.
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].size(), 76);
    EXPECT_EQ(lines.join(QString()), QString::fromLatin1(text.toUtf8().toBase64()));
    QString back;
    ASSERT_TRUE(DecodeBase64Str(enc, back));
    EXPECT_EQ(back, text);
    // Plain LF breaks are accepted as well as the CRLF the encoder writes.
    ASSERT_TRUE(DecodeBase64Str(QString(enc).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(DecodeBase64Str(QStringLiteral("не base64!"), back));
    // The variable held the decoded text from the call before, so a refusal must clear it.
    EXPECT_TRUE(back.isEmpty());
}

TEST(PictureText, TextsEncodeAsCoreutilsBase64AndComeBack)
{
    // Lengths about the 57-byte line (76 characters) and the padding; Cyrillic and symbols.
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"), QString(56, QChar(u'x')),
                             QString(57, QChar(u'x')), QString(58, QChar(u'x')), QString(114, QChar(u'y')),
                             QStringLiteral("Схема ТК-1: задвижка З-1, №5 — 100 %"), QString(40, QChar(u'ё')) + QStringLiteral("\n\t\"<>")};
    // 57 bytes fill one line exactly, 58 spill four characters onto a second, and 114 fill two
    // lines with no break after them. 56 bytes also give 76 characters, the last one padding.
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto r = RunExternalToolFull(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, text);
        // Skipping leaves the test at once, so the refusal cases after the loop do not run either.
        if (!r)
            GTEST_SKIP() << "base64 is not installed";
        ASSERT_EQ(r->ExitCode, 0);
        // The tool ends its output with a newline and breaks lines with LF; the encoder has no
        // final break and uses CRLF, so the output is adapted before comparing.
        const QString theirs = r->Out.trimmed().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QString ours = EncodeBase64Str(text);
        EXPECT_EQ(ours, theirs);
        QString back;
        ASSERT_TRUE(DecodeBase64Str(ours, back));
        EXPECT_EQ(back, text);
    }
    // Not Base64: refused, the result empty.
    for (const char *bad : {"@@@@", "Zm9v!", "Zm9v$A==", "Zm-9"}) {
        // Starting from a non-empty value makes the clearing visible. The inputs include a stray
        // sign after a complete group and "-", which belongs to the URL variant of the alphabet
        // and is refused here.
        QString back = QStringLiteral("old");
        EXPECT_FALSE(DecodeBase64Str(QString::fromLatin1(bad), back)) << bad;
        EXPECT_TRUE(back.isEmpty()) << bad;
    }
}

// The mapping must be one to one over all 256 values, or binary data carried as text would be
// damaged. Code 0x98 has no windows-1251 character and maps to U+0098.
TEST(PictureText, EveryByteValueComesBackThroughTheAnsiText)
{
    const QByteArray bytes = AllBytes();
    const QString text = AnsiBytesToText(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x98], QChar(char16_t(0x98)));
    EXPECT_EQ(text[0xC0], QChar(u'А'));
    EXPECT_EQ(text[0xB9], QChar(u'№'));
    EXPECT_EQ(TextToAnsiBytes(text), bytes);
    QString decoded;
    ASSERT_TRUE(DecodeBase64Str(EncodeBase64Str(text), decoded));
    EXPECT_EQ(TextToAnsiBytes(decoded), bytes);
}

TEST(PictureText, TheChainMatchesPythonsBase64AndCp1251)
{
    const QByteArray bytes = AllBytes();
    const QString ours = EncodeBase64Str(AnsiBytesToText(bytes));
    // The same chain by python's own codecs: 0x98, which cp1251 leaves out, mapped by hand.
    const QString script = QStringLiteral(
        "import base64,sys\n"
        "data=bytes(range(256))\n"
        "text=''.join('\\x98' if b==0x98 else bytes([b]).decode('cp1251') for b in data)\n"
        "enc=base64.b64encode(text.encode('utf-8')).decode('ascii')\n"
        "sys.stdout.write('\\r\\n'.join(enc[i:i+76] for i in range(0,len(enc),76)))\n"
        "back=base64.b64decode(enc).decode('utf-8')\n"
        "raw=bytes(0x98 if c=='\\x98' else c.encode('cp1251')[0] for c in back)\n"
        "assert raw==data\n");
    const auto r = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    if (!r)
        GTEST_SKIP() << "python3 is not installed";
    // The script also decodes its own result and asserts that the bytes match, so a failed way
    // back shows up here as a non-zero exit code.
    ASSERT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    // Compared without trimming: the script writes no newline after the last line.
    EXPECT_EQ(ours, r->Out);
}

TEST(PictureText, PicturesComeBackPixelForPixel)
{
    QImage img(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            img.setPixel(x, y, qRgb(x * 36, y * 100, 0x98));
    const QString str = ImageToStr(img);
    ASSERT_FALSE(str.isEmpty());
    QImage back;
    ASSERT_TRUE(StrToImage(str, back));
    ASSERT_EQ(back.size(), img.size());
    // The mask drops the alpha byte; only the colour has to survive.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back.pixel(x, y) & 0xFFFFFF, img.pixel(x, y) & 0xFFFFFF);

    EXPECT_TRUE(ImageToStr(QImage()).isEmpty());
    // back still holds the decoded picture, so this failure must also reset it.
    EXPECT_FALSE(StrToImage(QString(), back));
    EXPECT_TRUE(back.isNull());
    // This is valid Base64, so the refusal has to come from reading the picture, not from decoding
    // the text.
    EXPECT_FALSE(StrToImage(EncodeBase64Str(QStringLiteral("не картинка")), back));
    EXPECT_TRUE(back.isNull());
}

} // namespace
