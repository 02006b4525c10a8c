/*
 * Checks TIniFile against real files: each test writes exact bytes into a temporary directory,
 * opens them through a TIniFile and compares the values or the bytes that come back. Changes are
 * made with WriteString or WriteBool, followed by UpdateFile, and the result is then read by a new
 * object or straight from disk. Each test declares its QTemporaryDir first, because the
 * directory's destructor removes the files.
 */
#include "platform/core/IniFile.h"
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Not opened in text mode, so line ends and encodings land on disk as given. The QFile flushes and
// closes as it leaves scope, before the caller can open the path. The name is fixed: a second call
// on the same directory replaces the earlier file.
QString WriteFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("VLclient.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndValuesStayRaw)
{
    QTemporaryDir dir;
    TIniFile ini(WriteFile(dir, "[connection]\nvlserverhost = srv01 \nDB_Name=\"Heat\"\n;comment\n[Update]\nDoUpdate=1\n"));
    // Spaces around the equals sign and at the line's end are dropped, while the quotes in the
    // next check belong to the value.
    EXPECT_EQ(ini.ReadString("Connection", "VLServerHost", ""), "srv01");
    EXPECT_EQ(ini.ReadString("CONNECTION", "db_name", ""), "\"Heat\"");
    EXPECT_EQ(ini.ReadInteger("Connection", "VLServerPort", 211), 211);
    EXPECT_TRUE(ini.ReadBool("update", "doupdate", false));
    EXPECT_FALSE(ini.SectionExists("FTPUpdate"));
}

TEST(IniFile, EncodingsAreDetected)
{
    QTemporaryDir dir;
    // One word in three encodings. The last is told from UTF-8 by its bytes: C2 opens a two-byte
    // sequence, but E5 cannot continue it. In the first, the mark must not hide the bracket that
    // opens the section.
    struct Case { QByteArray bytes; } cases[] = {
        {QByteArray("\xEF\xBB\xBF[A]\nK=\xD0\x92\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBC\xD0\xBE\xD1\x80\n")}, // UTF-8 with BOM
        {QByteArray("[A]\nK=\xD0\x92\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBC\xD0\xBE\xD1\x80\n")},             // UTF-8
        {QByteArray("[A]\nK=\xC2\xE5\xEB\xFC\xEC\xEE\xF0\n")},                                          // windows-1251
    };
    for (const auto &c : cases) {
        TIniFile ini(WriteFile(dir, c.bytes));
        EXPECT_EQ(ini.ReadString("a", "k", ""), QStringLiteral("Вельмор"));
    }
}

TEST(IniFile, WriteKeepsOtherValuesAndBadNumbersGiveDefaults)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "[Connection]\nVLServerPort=abc\nDB_Name=x\n");
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Connection", "VLServerPort", 211), 211);
        ini.WriteString("FTPUpdate", "host", "ftp.local");
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A new object has only the file to read from, so this shows that the untouched DB_Name and
    // the new section both reached the disk.
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("Connection", "DB_Name", ""), "x");
    EXPECT_EQ(again.ReadString("ftpupdate", "HOST", ""), "ftp.local");
}

TEST(IniFile, SectionHeaderWithTextAfterTheBracketStillOpensTheSection)
{
    QTemporaryDir dir;
    TIniFile ini(WriteFile(dir, "[Update]\nDoUpdate=0\n[Connection] ; main server\nVLServerHost=srv01\n[FTPUpdate]x\nport=2121\n"));
    EXPECT_EQ(ini.ReadString("Connection", "VLServerHost", ""), "srv01");
    // Had the header with trailing text been skipped, the host would have been counted under
    // Update, the section before it.
    EXPECT_FALSE(ini.ValueExists("Update", "VLServerHost"));
    EXPECT_EQ(ini.ReadInteger("FTPUpdate", "port", 21), 2121);
}

TEST(IniFile, Utf16FilesWithByteOrderMarkAreRead)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[Connection]\r\nVLServerHost=сервер\r\nVLServerPort=212\r\n");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Splits each UTF-16 unit into two bytes: U+0441 becomes 41 04 in little endian and 04 41 in
    // big endian. ASCII characters bring zero bytes, which the char appends keep.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    for (const QByteArray &bytes : {le, be}) {
        TIniFile ini(WriteFile(dir, bytes));
        EXPECT_EQ(ini.ReadString("Connection", "VLServerHost", ""), QStringLiteral("сервер"));
        // 212 differs from the default, so a number spoilt by a leftover carriage return would
        // show.
        EXPECT_EQ(ini.ReadInteger("Connection", "VLServerPort", 211), 212);
    }
}

TEST(IniFile, FirstOfRepeatedKeysAndSectionsWins)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "[Connection]\nVLServerHost=first\nvlserverhost=second\n"
                                        "[Update]\nDoUpdate=1\n[CONNECTION]\nVLServerHost=third\nDB_Name=heat\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Connection", "VLServerHost", ""), "first");
    EXPECT_EQ(ini.ReadString("Connection", "DB_Name", ""), "heat"); // only in the repeated section
    // The repeated section is merged into the first: each key is listed once, in its first
    // spelling and place.
    EXPECT_EQ(ini.ReadSection("Connection"), (QStringList{"VLServerHost", "DB_Name"}));
    ini.WriteString("Connection", "VLServerHost", "new");
    ASSERT_TRUE(ini.UpdateFile());
    // The write has to change the line that reading picks. Changed at the second or third
    // occurrence, the host would still read as "first".
    EXPECT_EQ(TIniFile(path).ReadString("Connection", "VLServerHost", ""), "new");
}

TEST(IniFile, WritingKeepsCommentsLayoutAndLineEnds)
{
    QTemporaryDir dir;
    struct Case { QByteArray before, after; } cases[] = {
        // comments, blank lines, lines outside sections, a value changed in place, a key added to its section
        {"; written by the administrator\nnote\n[Connection]\n; main server\nvlserverhost = srv01 \nDB_Name=x\n\n"
         "# next\n[Update]\nDoUpdate=0\n",
         "; written by the administrator\nnote\n[Connection]\n; main server\nvlserverhost = srv01 \nDB_Name=x\n"
         "LastUser=ivanov\n\n# next\n[Update]\nDoUpdate=1\n"},
        // CRLF kept, a file without a final line end, a new section after a blank line
        {"[Connection]\r\nDB_Name=x\r\n[Update]\r\nDoUpdate=0",
         "[Connection]\r\nDB_Name=x\r\nLastUser=ivanov\r\n[Update]\r\nDoUpdate=1\r\n"},
    };
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, c.before);
        TIniFile ini(path);
        ini.WriteString("Connection", "LastUser", "ivanov");
        ini.WriteBool("Update", "DoUpdate", true);
        ASSERT_TRUE(ini.UpdateFile());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compared as bytes, so the odd spacing of the vlserverhost line must survive as well.
        // LastUser goes right after the section's last key, ahead of the blank line, and true is
        // stored as 1.
        EXPECT_EQ(f.readAll(), c.after);
    }
    const QString path = WriteFile(dir, "[Connection]\nDB_Name=x\n");
    TIniFile ini(path);
    ini.WriteString("FTPUpdate", "host", "ftp.local");
    ASSERT_TRUE(ini.UpdateFile());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Connection]\nDB_Name=x\n\n[FTPUpdate]\nhost=ftp.local\n"));
}
