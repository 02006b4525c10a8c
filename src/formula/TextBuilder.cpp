/*
 * Collects text in a growable UTF-16 buffer and adds free helpers for searching, splitting,
 * comparing and trimming strings and for name=value list items. The builder keeps the position of
 * its last character in FIndex, where a negative value makes Size() find the end by scanning back
 * over zeros. Appending and inserting first secure capacity, then copy, then move FIndex; deleting
 * zeroes the freed tail so that a later scan cannot find old characters. Bad capacities and
 * factors throw, while out-of-range positions are reported through return values.
 */
#include "formula/TextBuilder.h"

#include "formula/TextList.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace formula {

namespace {

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundFactor(double x)
{
    return static_cast<int32_t>(std::nearbyint(x));
}

} // namespace

TTextBuilder::TTextBuilder() : TTextBuilder(1024) {}

TTextBuilder::TTextBuilder(int32_t ACapacity)
{
    if (ACapacity < 0)
        Error(QStringLiteral("Invalid capacity: %d"), {ACapacity});
    FCharArray.assign(ACapacity, 0);
}

TTextBuilder::TTextBuilder(const QString &AText) : TTextBuilder(1024)
{
    Append(AText);
}

void TTextBuilder::Error(const QString &Format, const QVariantList &Args)
{
    throw ETextBuilderError(FormatText(Format, Args));
}

// Caches the scan result in FIndex although the method is const. An all-zero buffer leaves FIndex
// at -1, so an empty builder scans its whole capacity on each call.
int32_t TTextBuilder::Size() const
{
    if (FIndex < 0) {
        int32_t i = Capacity() - 1;
        while (i >= 0 && FCharArray[i] == 0)
            --i;
        FIndex = i;
    }
    return FIndex + 1;
}

void TTextBuilder::IncreaseCapacity(int32_t Count)
{
    const int32_t needed = Count + Size();
    // Grows beyond the need to make repeated appends cheap: 1000 characters plus 100 more need
    // 1100, and a factor of 1.5 reserves 1650.
    if (Capacity() < needed)
        SetCapacity(std::max(needed, RoundFactor(needed * FIncreaseFactor)));
}

void TTextBuilder::SetCapacity(int32_t Value)
{
    if (Value < 0)
        Error(QStringLiteral("Invalid capacity: %d"), {Value});
    // Taken before the resize, since Size() may have to scan characters that shrinking cuts off.
    const int32_t size = Size();
    FCharArray.resize(Value, 0);
    if (size > Value)
        FIndex = Value - 1;
    if (FIndex >= Value)
        FIndex = Value - 1;
}

void TTextBuilder::SetDecreaseFactor(double Value)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected as well.
    if (!(Value >= 0 && Value <= 1))
        Error(QStringLiteral("Invalid decrease factor: %g"), {Value});
    FDecreaseFactor = Value;
}

void TTextBuilder::SetIncreaseFactor(double Value)
{
    if (!(Value >= 1))
        Error(QStringLiteral("Invalid increase factor: %g"), {Value});
    FIncreaseFactor = Value;
}

// Data must not point into this builder's own buffer, because growing may move the buffer before
// the copy.
void TTextBuilder::Append(const QChar *Data, int32_t Count)
{
    if (Count <= 0)
        return;
    IncreaseCapacity(Count);
    const int32_t size = Size();
    std::memcpy(FCharArray.data() + size, Data, static_cast<size_t>(Count) * sizeof(char16_t));
    FIndex = size - 1 + Count;
}

void TTextBuilder::Append(const QString &Text)
{
    Append(Text.constData(), static_cast<int32_t>(Text.size()));
}

// The delimiter depends only on what is already stored: appending an empty text to "a" with ","
// gives "a,", while the first text never gets one.
void TTextBuilder::Append(const QString &Text, const QString &Delimiter)
{
    if (Size() > 0)
        Append(Delimiter);
    Append(Text);
}

bool TTextBuilder::Insert(const QChar *Data, int32_t Count, int32_t Index)
{
    const int32_t size = Size();
    if (Index < 0 || Index > size)
        return false;
    if (Count <= 0)
        return true;
    IncreaseCapacity(Count);
    char16_t *p = FCharArray.data();
    // The ranges can overlap, hence memmove. Inserting "XY" at 1 into "abcd" shifts three
    // characters to position 3 and gives "aXYbcd", with FIndex 4 - 1 + 2 = 5.
    std::memmove(p + Index + Count, p + Index, static_cast<size_t>(size - Index) * sizeof(char16_t));
    std::memcpy(p + Index, Data, static_cast<size_t>(Count) * sizeof(char16_t));
    FIndex = size - 1 + Count;
    return true;
}

bool TTextBuilder::Insert(const QString &Text, int32_t Index)
{
    return Insert(Text.constData(), static_cast<int32_t>(Text.size()), Index);
}

bool TTextBuilder::Delete(int32_t Index, int32_t Count)
{
    const int32_t size = Size();
    if (Index < 0 || Index >= size || Count <= 0)
        return false;
    Count = std::min(Count, size - Index);
    char16_t *p = FCharArray.data();
    std::memmove(p + Index, p + Index + Count, static_cast<size_t>(size - Index - Count) * sizeof(char16_t));
    // Deleting 2 at index 1 from "abcdef" first leaves "adefef"; zeroing the last two gives
    // "adef". Without this, a scan after deleting everything would find the leftovers.
    std::memset(p + size - Count, 0, static_cast<size_t>(Count) * sizeof(char16_t));
    FIndex = size - 1 - Count;
    return true;
}

// Also shrinks the buffer: with a factor of 0.5, 1024 becomes 512, and repeated calls go down to
// 0.
void TTextBuilder::Clear()
{
    const int32_t capacity = RoundFactor(Capacity() * FDecreaseFactor);
    FCharArray.assign(std::max(capacity, 0), 0);
    FIndex = -1;
}

QString TTextBuilder::Text() const
{
    const int32_t size = Size();
    if (size <= 0)
        return QString();
    return QString(reinterpret_cast<const QChar *>(FCharArray.data()), size);
}

// Offset and result count from 1, and 0 means not found: "b" in "abcb" from 3 gives 4.
int32_t PosFrom(const QString &SubText, const QString &Text, int32_t Offset)
{
    if (SubText.isEmpty() || Offset < 1)
        return 0;
    const qsizetype i = Text.indexOf(SubText, Offset - 1);
    return i < 0 ? 0 : static_cast<int32_t>(i) + 1;
}

int32_t CountOccurrences(const QString &Text, const QString &SubText)
{
    if (SubText.isEmpty())
        return 0;
    int32_t count = 0;
    qsizetype from = 0;
    // Steps past each whole match, so overlaps are not counted: "aa" occurs twice in "aaaa".
    while ((from = Text.indexOf(SubText, from)) >= 0) {
        ++count;
        from += SubText.size();
    }
    return count;
}

QString ExtractPart(const QString &Text, const QString &Delimiter, int32_t N)
{
    if (Delimiter.isEmpty() || N < 0 || !Text.contains(Delimiter))
        return QString();
    const QStringList parts = Text.split(Delimiter);
    return N < parts.size() ? parts.at(N) : QString();
}

// Differs from ExtractPart in one case: part 0 of a text without the delimiter is the whole text,
// not an empty string.
QString GetNamePart(const QString &Text, const QString &Delimiter, int32_t N)
{
    if (N == 0 && (Delimiter.isEmpty() || !Text.contains(Delimiter)))
        return Text;
    return ExtractPart(Text, Delimiter, N);
}

bool SplitText(const QString &Text, const QString &Delimiter, TStringDynArray &Parts, int32_t MaxCount)
{
    // The limit counts entries already in Parts. With one entry present and MaxCount 3, "a,b,c"
    // adds only "a" and "b"; zero or less means no limit.
    const auto full = [&] { return MaxCount > 0 && static_cast<int32_t>(Parts.size()) >= MaxCount; };
    if (full())
        return false;
    if (Delimiter.isEmpty()) {
        Parts.push_back(Text);
        return true;
    }
    for (const QString &part : Text.split(Delimiter)) {
        if (full())
            break;
        Parts.push_back(part);
    }
    return true;
}

QString GetItemValue(const TStrings &Strings, int32_t Index)
{
    if (Index < 0 || Index >= Strings.Count())
        return QString();
    const QString item = Strings.Get(Index);
    const qsizetype eq = item.indexOf(u'=');
    if (eq < 0)
        return QString();
    const qsizetype second = item.indexOf(u'=', eq + 1);
    // The value ends at a second equals sign: "k=a=b" yields "a".
    return second < 0 ? item.mid(eq + 1) : item.mid(eq + 1, second - eq - 1);
}

// An empty value deletes the item, and a negative index adds a new one with an empty name.
// Otherwise the name up to the first equals sign is kept and all after it replaced.
void SetItemValue(TStrings &Strings, int32_t Index, const QString &Value)
{
    if (Value.isEmpty()) {
        if (Index >= 0 && Index < Strings.Count())
            Strings.Delete(Index);
        return;
    }
    if (Index < 0)
        Index = Strings.Add(QString());
    if (Index >= Strings.Count())
        return;
    const QString item = Strings.Get(Index);
    const qsizetype eq = item.indexOf(u'=');
    const QString name = eq < 0 ? item : item.left(eq);
    Strings.Put(Index, name + u'=' + Value);
}

bool SameTextLen(const QString &A, const QString &B, int32_t Len)
{
    if (Len < 0 || A.size() < Len || B.size() < Len)
        return false;
    return QStringView(A).left(Len).compare(QStringView(B).left(Len), Qt::CaseInsensitive) == 0;
}

bool SameTextLocale(const QString &A, const QString &B)
{
    return A.size() == B.size() && SameTextLen(A, B, static_cast<int32_t>(A.size()));
}

bool SameTextAt(const QString &A, const QString &B, int32_t Offset)
{
    const qsizetype n = A.size();
    if (Offset < 0 || Offset + n > B.size())
        return false;
    const QChar *a = A.constData();
    const QChar *b = B.constData() + Offset;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x < 0x80 && y < 0x80) {
            // Latin letters differing in case only; any other ASCII difference is a mismatch.
            const char16_t lx = x | 0x20;
            // Setting bit 0x20 maps K to k, but also @ to the backtick, so the result must be
            // checked to be a letter.
            if (lx == (y | 0x20) && lx >= u'a' && lx <= u'z')
                continue;
            return false;
        }
        // Beyond ASCII, Qt's case-insensitive comparison decides the whole remainder at once.
        return QStringView(b + i, n - i).compare(QStringView(a + i, n - i), Qt::CaseInsensitive) == 0;
    }
    return true;
}

bool HasSubText(const QString &Text, const QString &SubText)
{
    return Text.contains(SubText, Qt::CaseSensitive);
}

// Trim strips spaces only on the side that was cut; a Count longer than the text leaves it
// untouched and returns false.
bool CutText(QString &Text, int32_t Count, bool FromEnd, bool Trim)
{
    if (Count < 0 || Text.size() < Count)
        return false;
    if (FromEnd) {
        Text.chop(Count);
        if (Trim) {
            qsizetype e = Text.size();
            while (e > 0 && Text.at(e - 1).isSpace())
                --e;
            Text.truncate(e);
        }
    } else {
        Text.remove(0, Count);
        if (Trim) {
            qsizetype b = 0;
            while (b < Text.size() && Text.at(b).isSpace())
                ++b;
            Text.remove(0, b);
        }
    }
    return true;
}

// The prefix matches regardless of case. An empty prefix succeeds too, and Trim then still strips
// leading spaces.
bool RemovePrefix(QString &Text, const QString &Prefix, bool Trim)
{
    if (!SameTextLen(Text, Prefix, static_cast<int32_t>(Prefix.size())))
        return false;
    return CutText(Text, static_cast<int32_t>(Prefix.size()), false, Trim);
}

QString NewGUIDText()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return QString();
    return id.toString(QUuid::WithBraces).toUpper();
}

} // namespace formula
