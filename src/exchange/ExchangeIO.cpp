/*
 * Supplies what the exchange readers and writers share: windows-1251 and other text decoding,
 * whole-file reading, number text and the replacing of a set of files as one step. For the last,
 * each TSideFileStream writes to a side file reserved in a TSideFiles set, Finish ends it, and
 * Commit then renames the whole set onto the targets. Until Commit the targets are untouched, and
 * side files left uncommitted are deleted with the set. The set keeps the error text for all its
 * streams.
 */
#include "exchange/ExchangeIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

Q_LOGGING_CATEGORY(lcExchange, "velmor.exchange")

namespace {

// Characters 0x80..0xBF of windows-1251 (0x98 is unassigned).
constexpr std::array<char16_t, 64> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// ASCII and the contiguous Cyrillic block are computed, the rest is searched for in the table. For
// example U+042F is 0x1F past U+0410 and gives 0xC0 + 0x1F = 0xDF.
char EncodeCp1251(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    // The position in the table is the byte minus 0x80. U+FFFD only marks the unassigned byte, so
    // it is kept from matching and ends as "?".
    for (size_t i = 0; i < Cp1251High.size(); ++i)
        if (Cp1251High[i] == c && c != 0xFFFD)
            return char(0x80 + i);
    return '?';
}

// Brings the many spellings of a code page to the one name the decoder is asked for. Upper-casing
// first makes the comparisons independent of case.
QByteArray NormaliseCodePage(QByteArray Name)
{
    Name = Name.trimmed().toUpper();
    if (Name.isEmpty())
        return "WINDOWS-1251";
    // The number after the slash is a language driver id: "LDID/38" gives IBM866. A number that is
    // not listed, or no number at all, falls back to windows-1251.
    if (Name.startsWith("LDID/")) {
        bool ok = false;
        const int ldid = Name.mid(5).toInt(&ok);
        switch (ok ? ldid : -1) {
        case 1: return "IBM437";
        case 2: return "IBM850";
        case 3: return "WINDOWS-1252";
        case 38:
        case 101: return "IBM866";
        case 87: // the system's ANSI code page: ours is windows-1251
        case 201: return "WINDOWS-1251";
        default: return "WINDOWS-1251";
        }
    }
    if (Name == "UTF-8" || Name == "UTF8" || Name == "65001")
        return "UTF-8";
    if (Name == "1251" || Name == "CP1251" || Name == "ANSI 1251" || Name == "WINDOWS-1251"
        || Name == "WINDOWSCYRILLIC" || Name == "NEUTRAL")
        return "WINDOWS-1251";
    if (Name == "866" || Name == "CP866" || Name == "IBM866" || Name == "OEM 866")
        return "IBM866";
    if (Name == "1252" || Name == "CP1252" || Name == "WINDOWSLATIN1")
        return "WINDOWS-1252";
    if (Name == "KOI8R" || Name == "KOI8-R")
        return "KOI8-R";
    // An unlisted name passes through, and the TTextDecoder constructor finds out whether Qt knows
    // it.
    return Name;
}

} // namespace

QByteArray ToCp1251(QStringView Text)
{
    QByteArray out;
    AppendCp1251(out, Text);
    return out;
}

void AppendCp1251(QByteArray &Out, QStringView Text)
{
    const qsizetype start = Out.size();
    // A UTF-16 unit gives at most one byte, so this room is enough; the final resize cuts off what
    // surrogate pairs did not use.
    Out.resize(start + Text.size());
    char *p = Out.data() + start;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // A lone surrogate does not enter here and becomes a "?" of its own through EncodeCp1251.
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            // One character outside the basic plane: one "?".
            ++i;
            *p++ = '?';
            continue;
        }
        *p++ = EncodeCp1251(c);
    }
    Out.resize(p - Out.data());
}

QString FromCp1251(QByteArrayView Bytes)
{
    // Each byte gives exactly one character, so the length is known beforehand and the loop fills
    // the whole uninitialised string.
    QString out(Bytes.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (const char ch : Bytes) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // taken for ASCII.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            *p++ = QChar(char16_t(b));
        else if (b >= 0xC0)
            *p++ = QChar(char16_t(0x0410 + (b - 0xC0)));
        else
            *p++ = QChar(Cp1251High[b - 0x80]);
    }
    return out;
}

// After construction fCodePage is a name that can be decoded, because an unknown one has been
// replaced by windows-1251; Decode relies on this and does not check again.
TTextDecoder::TTextDecoder(const QByteArray &CodePage) : fCodePage(NormaliseCodePage(CodePage))
{
    fCp1251 = fCodePage == "WINDOWS-1251";
    if (!fCp1251 && !QStringDecoder(fCodePage.constData()).isValid()) {
        qCWarning(lcExchange) << "unknown code page" << CodePage << "- read as windows-1251";
        fCodePage = "WINDOWS-1251";
        fCp1251 = true;
    }
}

QString TTextDecoder::Decode(QByteArrayView Bytes) const
{
    if (fCp1251)
        return FromCp1251(Bytes);
    // A new stateless decoder for each call carries nothing over to the next, so a multi-byte
    // character must lie entirely within Bytes.
    QStringDecoder dec(fCodePage.constData(), QStringDecoder::Flag::Stateless);
    return dec.decode(Bytes);
}

// Each false return sets Error to a text for the user, while the system's own reason goes to the
// log.
bool ReadWholeFile(const QString &FileName, QByteArray &Data, QString &Error, qint64 MaxBytes)
{
    QFile f(FileName);
    if (!f.exists()) {
        Error = QStringLiteral("Файл «%1» не найден.").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcExchange) << "cannot open" << FileName << f.errorString();
        Error = QStringLiteral("Не удалось открыть файл «%1».").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    // Checked before reading, so an oversized file is never loaded; a file of exactly MaxBytes is
    // accepted.
    if (f.size() > MaxBytes) {
        Error = QStringLiteral("Файл «%1» слишком велик.").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    Data = f.readAll();
    // readAll() cannot report a failure itself, so the error state is asked for afterwards. Data
    // may then hold just a part of the file.
    if (f.error() != QFileDevice::NoError) {
        qCWarning(lcExchange) << "cannot read" << FileName << f.errorString();
        Error = QStringLiteral("Не удалось прочитать файл «%1».").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    return true;
}

// Commit clears Side after success, so this deletes only what was not committed.
TSideFiles::~TSideFiles()
{
    for (const TEntry &e : fFiles)
        if (!e.Side.isEmpty())
            QFile::remove(e.Side);
}

QString TSideFiles::Reserve(const QString &Target)
{
    const QFileInfo info(Target);
    // The side file lies in the target's own folder, so that the later rename stays on one volume.
    // The random part keeps two runs with the same target apart: "a.dbf" may become
    // ".a.dbf.1b2c3d4e.part".
    const QString side = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QLatin1Char('.')
                         + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
    // An entry is recorded before its file exists. Commit expects every recorded side file to be
    // there and fails the whole set otherwise.
    fFiles.push_back({Target, side});
    return side;
}

bool TSideFiles::Add(const QString &Target, QByteArrayView Data)
{
    TSideFileStream out(*this, Target);
    if (!out.Ok())
        return false;
    // The bytes are borrowed, not copied; that is enough because Finish writes them out before Add
    // returns.
    out.Buffer() = QByteArray::fromRawData(Data.data(), Data.size());
    return out.Finish();
}

TSideFileStream::TSideFileStream(TSideFiles &Files, const QString &Target)
    : fFiles(Files), fTarget(Target), fFile(std::make_unique<QFile>(Files.Reserve(Target)))
{
    // QFile's own buffering is off since fBuffer already collects the output. The stream reports
    // to its set, so the set must outlive it.
    if (!fFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCWarning(lcExchange) << "cannot create" << fFile->fileName() << fFile->errorString();
        Fail(QStringLiteral("Не удалось создать файл «%1»."));
    }
}

// Does not write the buffer: whatever was not passed on by WriteOut or Finish is lost.
TSideFileStream::~TSideFileStream() = default;

void TSideFileStream::Fail(const QString &Text)
{
    // Text carries a %1 that receives the target's name, so the user sees the chosen file and not
    // the side file.
    fOk = false;
    // The first failure of the set is the one told.
    if (fFiles.fError.isEmpty())
        fFiles.fError = Text.arg(QDir::toNativeSeparators(fTarget));
}

bool TSideFileStream::WriteOut()
{
    // A short write counts as a failure. After one, further writes are skipped but the buffer is
    // still emptied, so a caller that goes on does not pile up memory.
    if (fOk && !fBuffer.isEmpty() && fFile->write(fBuffer.constData(), fBuffer.size()) != fBuffer.size()) {
        qCWarning(lcExchange) << "cannot write" << fFile->fileName() << fFile->errorString();
        Fail(QStringLiteral("Не удалось записать файл «%1»."));
    }
    // The room stays for the next records.
    fBuffer.resize(0);
    return fOk;
}

bool TSideFileStream::Finish()
{
    if (!WriteOut())
        return false;
    // Closed before Commit, as an open file cannot be renamed on Windows.
    fFile->close();
    // Some write errors show only on closing, so the state is checked once more.
    if (fFile->error() != QFileDevice::NoError) {
        qCWarning(lcExchange) << "cannot close" << fFile->fileName() << fFile->errorString();
        Fail(QStringLiteral("Не удалось записать файл «%1»."));
    }
    return fOk;
}

// Call it after Finish has succeeded on every stream. It runs in three steps: old targets aside,
// side files into place, old files deleted.
bool TSideFiles::Commit()
{
    // Earlier files step aside first, so that a failure can put every one of them back.
    std::vector<QString> backups(fFiles.size());
    // The placed count tells how many new files already stand at their targets. They go first,
    // since QFile::rename does not overwrite. If the second of three renames fails, placed is 1:
    // file 0 is removed, then all the old files return.
    auto rollback = [&](size_t placed) {
        for (size_t i = 0; i < placed; ++i)
            QFile::remove(fFiles[i].Target);
        for (size_t i = 0; i < fFiles.size(); ++i)
            if (!backups[i].isEmpty())
                QFile::rename(backups[i], fFiles[i].Target);
    };
    for (size_t i = 0; i < fFiles.size(); ++i) {
        const QString &target = fFiles[i].Target;
        if (!QFileInfo::exists(target))
            continue;
        // Built on the side name, so the backup is as unique as that and stays in the same folder.
        const QString backup = fFiles[i].Side + QStringLiteral(".old");
        if (!QFile::rename(target, backup)) {
            qCWarning(lcExchange) << "cannot move aside" << target;
            fError = QStringLiteral("Не удалось заменить файл «%1».").arg(QDir::toNativeSeparators(target));
            // No new file is in place yet, so only the targets moved so far are put back.
            rollback(0);
            return false;
        }
        backups[i] = backup;
    }
    for (size_t i = 0; i < fFiles.size(); ++i) {
        if (!QFile::rename(fFiles[i].Side, fFiles[i].Target)) {
            qCWarning(lcExchange) << "cannot rename" << fFiles[i].Side << "to" << fFiles[i].Target;
            fError = QStringLiteral("Не удалось записать файл «%1».").arg(QDir::toNativeSeparators(fFiles[i].Target));
            rollback(i);
            return false;
        }
    }
    for (size_t i = 0; i < fFiles.size(); ++i) {
        // Done only when the whole set is in place, because from here on there is no way back. An
        // old file that cannot be deleted does not turn the result into a failure.
        fFiles[i].Side.clear();
        if (!backups[i].isEmpty())
            QFile::remove(backups[i]);
    }
    return true;
}

QString PathWithoutExtension(const QString &FileName)
{
    // The last dot counts only behind the last separator of either kind: "data.v2/plan" is
    // returned whole, "data.v2/plan.dxf" loses ".dxf". Without a separator slash is -1.
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? FileName.left(dot) : FileName;
}

QString FileInFolder(const QString &Folder, const QString &Name)
{
    QString safe;
    safe.reserve(Name.size());
    // Separators are replaced too, so "a/b:c" becomes "a_b_c" and a name cannot add a folder
    // level.
    for (QChar c : Name)
        safe += c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c) ? QChar(u'_') : c;
    // Windows drops dots and blanks at the end of a name, and ".." would mean the parent folder. "
    // plan. " becomes "plan", while ".." is left empty and ends as "_".
    qsizetype from = 0, to = safe.size();
    while (from < to && (safe[from] == QLatin1Char('.') || safe[from].isSpace()))
        ++from;
    while (to > from && (safe[to - 1] == QLatin1Char('.') || safe[to - 1].isSpace()))
        --to;
    safe = safe.mid(from, to - from);
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return QDir(Folder).filePath(safe);
}

namespace {

// "%.15g" of a value of 1e-4 <= |V| < 1e15 from whole-number arithmetic: the value's binary
// mantissa times a power of ten, shifted with rounding half to even, gives the 15 digits exactly
// as the general formatting rounds them. Null for other values.
char *Fixed15(char *Out, double V)
{
    const double a = std::fabs(V);
    // Written as a negation so that NaN is refused as well. The range also excludes subnormal
    // numbers, so the hidden leading bit added below is really there.
    if (!(a >= 1e-4 && a < 1e15))
        return nullptr;
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    // For 0.5 the exponent field is 1022, so shift is 53 and the mantissa 2^52: 2^52 / 2^53 = 0.5.
    const int shift = 1075 - int(bits >> 52); // a = mantissa / 2^shift, shift in 3..66 here
    static constexpr std::uint64_t kPow10[19] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000,
                                                 100000000000000, 1000000000000000, 10000000000000000,
                                                 100000000000000000, 1000000000000000000};
    constexpr std::uint64_t kLow = 100000000000000, kHigh = 1000000000000000; // 10^14, 10^15
    // The logarithm is only an estimate and may be one off near a power of ten; the loop corrects
    // it.
    int exp10 = int(std::floor(std::log10(a)));
    std::uint64_t digits = 0;
    for (int tries = 0;; ++tries) {
        const int k = 14 - exp10;
        // A negative k means the value has reached 1e15 by rounding; such a number is written with
        // an exponent and is left to to_chars.
        if (k < 0 || k > 18 || tries == 3)
            return nullptr;
        // Below 2^53 times at most 10^18, the product stays under 2^113 and fits 128 bits. For 0.5
        // exp10 is -1 and k 15, so n comes out as 5 * 10^14, which has the 15 digits wanted.
        const unsigned __int128 p = static_cast<unsigned __int128>(mantissa) * kPow10[k];
        std::uint64_t n = std::uint64_t(p >> shift);
        const unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1)))
            ++n;
        // With the power corrected, n is computed again from the exact product; dividing the
        // rounded n would round twice.
        if (n >= kHigh)
            ++exp10;
        else if (n < kLow)
            --exp10;
        else {
            digits = n;
            break;
        }
    }
    if (exp10 < -4 || exp10 > 14)
        return nullptr;
    char d[15];
    for (int i = 14; i >= 0; --i) {
        d[i] = char('0' + digits % 10);
        digits /= 10;
    }
    int count = 15;
    // Trailing zeros are dropped as "%g" does, but one digit always stays.
    while (count > 1 && d[count - 1] == '0')
        --count;
    char *p = Out;
    if (V < 0)
        *p++ = '-';
    if (exp10 >= 0) {
        const int whole = exp10 + 1;
        // Zeros dropped above are put back before the point: 1500 has the digits 15 and whole 4,
        // giving "1500".
        for (int i = 0; i < whole; ++i)
            *p++ = i < count ? d[i] : '0';
        if (count > whole) {
            *p++ = '.';
            for (int i = whole; i < count; ++i)
                *p++ = d[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        // For 0.00025 exp10 is -4, so three zeros come before the digits 25.
        for (int i = 1; i < -exp10; ++i)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = d[i];
    }
    return p;
}

} // namespace

// Out must have room for 32 characters. The text gets no terminating zero; the returned pointer
// marks its end. NaN and infinities are written as 0.
char *WriteNumber(char *Out, double Value)
{
    if (!std::isfinite(Value) || Value == 0) {
        *Out = '0'; // no "-0"
        return Out + 1;
    }
    if (char *end = Fixed15(Out, Value))
        return end;
    return std::to_chars(Out, Out + 32, Value, std::chars_format::general, 15).ptr;
}

void AppendNumber(QByteArray &Out, double Value, int Precision)
{
    if (Precision == 15) {
        // The usual precision is written straight into Out: 32 bytes are added, then the size is
        // cut back to the end WriteNumber returns.
        const qsizetype at = Out.size();
        Out.resize(at + 32);
        Out.resize(WriteNumber(Out.data() + at, Value) - Out.constData());
        return;
    }
    if (!std::isfinite(Value))
        Value = 0;
    // Negative zero compares equal to 0, so the assignment replaces it with the positive one.
    if (Value == 0)
        Value = 0; // no "-0"
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, Precision);
    Out.append(buf, r.ptr - buf);
}

void AppendShortestNumber(QByteArray &Out, double Value)
{
    if (!std::isfinite(Value))
        Value = 0;
    if (Value == 0)
        Value = 0;
    char buf[40];
    // Without a precision to_chars gives the shortest text that reads back as the same double: 0.1
    // stays "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr - buf);
}

// Reads a number at the start of Text and lets anything follow it, so a caller that needs the
// whole text to be a number must compare Used with its size.
bool ParseNumber(QByteArrayView Text, double &Value, qsizetype *Used)
{
    const char *b = Text.data();
    const char *e = b + Text.size();
    const char *p = b;
    while (p < e && (*p == ' ' || *p == '\t'))
        ++p;
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand.
    if (p < e && *p == '+')
        ++p;
    if (p == e)
        return false;
    const auto r = std::from_chars(p, e, Value);
    // Value may already be overwritten when false is returned, for example by "inf", so it must
    // not be used then.
    if (r.ec != std::errc() || !std::isfinite(Value))
        return false;
    // Counted from the start of Text, with the skipped characters: " +12.5 m" gives 6.
    if (Used)
        *Used = r.ptr - b;
    return true;
}
