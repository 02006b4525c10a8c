/*
 * Declares a text buffer that keeps its characters in one array, together with free functions that
 * take text apart, compare it and edit name and value items. The buffer's reserve is the array's
 * own length, so reading the capacity needs no separate counter. The two item functions take a
 * string list by reference, while the other helpers work on plain QString arguments.
 */
#pragma once
// Growable text buffer and the text helpers of the formula library.
#include "formula/Exception.h"
#include "formula/MemoryUtils.h"

#include <QString>

namespace formula {

// The list type is used here only by reference, so this declaration is enough and its header need
// not be included.
class TStrings;

FORMULA_ERROR_CLASS(ETextBuilderError, Exception)

class TTextBuilder
{
public:
    TTextBuilder();
    explicit TTextBuilder(int32_t ACapacity);
    explicit TTextBuilder(const QString &AText);

    void Append(const QChar *Data, int32_t Count);
    void Append(const QString &Text);
    void Append(const QString &Text, const QString &Delimiter);
    bool Insert(const QChar *Data, int32_t Count, int32_t Index);
    bool Insert(const QString &Text, int32_t Index);
    bool Delete(int32_t Index, int32_t Count);
    void Clear();
    void IncreaseCapacity(int32_t Count);

    int32_t Capacity() const { return static_cast<int32_t>(FCharArray.size()); }
    void SetCapacity(int32_t Value);
    // Points into FCharArray itself, so a call that resizes the array can leave the pointer
    // dangling; fetch it again after such a call.
    const char16_t *Data() const { return FCharArray.data(); }
    double DecreaseFactor() const { return FDecreaseFactor; }
    void SetDecreaseFactor(double Value);
    double IncreaseFactor() const { return FIncreaseFactor; }
    void SetIncreaseFactor(double Value);
    int32_t Size() const;
    QString Text() const;

private:
    [[noreturn]] static void Error(const QString &Format, const QVariantList &Args);

    double FDecreaseFactor = 1.0;
    // Being mutable, this can be written even by const methods, so constness alone does not make
    // shared reading from several threads possible without a lock.
    mutable int32_t FIndex = -1;
    double FIncreaseFactor = 2.0;
    TCharDynArray FCharArray;
};

int32_t PosFrom(const QString &SubText, const QString &Text, int32_t Offset);
int32_t CountOccurrences(const QString &Text, const QString &SubText);
QString ExtractPart(const QString &Text, const QString &Delimiter, int32_t N);
QString GetNamePart(const QString &Text, const QString &Delimiter, int32_t N);
bool SplitText(const QString &Text, const QString &Delimiter, TStringDynArray &Parts, int32_t MaxCount = 0);
QString GetItemValue(const TStrings &Strings, int32_t Index);
void SetItemValue(TStrings &Strings, int32_t Index, const QString &Value);
bool SameTextLen(const QString &A, const QString &B, int32_t Len);
bool SameTextLocale(const QString &A, const QString &B);
bool HasSubText(const QString &Text, const QString &SubText);
bool CutText(QString &Text, int32_t Count, bool FromEnd = false, bool Trim = false);
bool RemovePrefix(QString &Text, const QString &Prefix, bool Trim = false);
QString NewGUIDText();

// Case-insensitive equality of A with Len characters of B from Offset (0-based).
bool SameTextAt(const QString &A, const QString &B, int32_t Offset);

} // namespace formula
