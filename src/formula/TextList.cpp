/*
 * Keeps lists of strings with attached object pointers behind one interface, stored in several
 * ways. TStrings builds searching, name and value access and file work on a few accessors.
 * TStringList implements them over a vector and reports text changes to hooks, through which
 * THashStringList keeps two hash tables in step. TDataList holds rows in stored order and sorts
 * row numbers on demand, so a position depends on the order last searched. TTextList adds locking
 * and text splitting, and TFastStringList adapts it to TStrings. TFlexibleList owns one such list
 * and can change its kind.
 */
#include "formula/TextList.h"

#include "formula/FileUtils.h"
#include "formula/TextBuilder.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace formula {

namespace {

// Bounds the two text fields of a TDataList row: a text of 513 characters loses its last one, one
// of 512 comes back unchanged.
QString Cut512(const QString &s)
{
    return s.size() > 512 ? s.left(512) : s;
}

// Linear searches and sorted orders share this comparison, so "Key" and "KEY" count as equal in
// both.
int CompareText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Accepts the types LookupText can turn into a search key. An invalid QVariant falls to the
// default case and is refused, which makes TDataList::IndexOf throw.
bool IsLookupValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
    case QMetaType::QChar:
    case QMetaType::Char:
    case QMetaType::Char16:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QVariant:
        return true;
    default:
        return false;
    }
}

QString LookupText(const QVariant &v)
{
    // QVariant itself would spell a bool in lower case, as "true".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Char16)
        return QString(QChar(v.value<char16_t>()));
    return v.toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int32_t Index)
{
    throw EListError(FormatText(QStringLiteral("List index out of bounds (%d)"), {Index}));
}

// A text without a separator has no name, so it gives the same empty result as "=x".
QString TStrings::ExtractName(const QString &S) const
{
    const qsizetype p = S.indexOf(NameValueSeparator());
    return p < 0 ? QString() : S.left(p);
}

void TStrings::Exchange(int32_t Index1, int32_t Index2)
{
    // The first item is saved whole, because the next two writes replace its text and object
    // before they reach the second place.
    const QString s1 = Get(Index1);
    void *o1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
}

// NewIndex counts in the list after the removal. Moving 0 to 2 in a, b, c first leaves b, c and
// then inserts at 2, giving b, c, a.
void TStrings::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    const QString s = Get(CurIndex);
    void *o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
}

int32_t TStrings::IndexOf(const QString &S) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i)
        if (CompareText(Get(i), S) == 0)
            return i;
    return -1;
}

int32_t TStrings::IndexOfName(const QString &Name) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const QString s = Get(i);
        const qsizetype p = s.indexOf(NameValueSeparator());
        // An item without a separator never matches, even for an empty Name; "=x" does match an
        // empty one.
        if (p >= 0 && QStringView(s).left(p).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int32_t TStrings::IndexOfObject(const void *AObject) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

QString TStrings::GetName(int32_t Index) const
{
    return ExtractName(Get(Index));
}

// A missing name and a name with an empty value both give an empty string; use IndexOfName to tell
// them apart.
QString TStrings::GetValue(const QString &Name) const
{
    const int32_t i = IndexOfName(Name);
    return i < 0 ? QString() : GetValueFromIndex(i);
}

// Setting an empty value removes the item. Otherwise a missing name first gets a blank item, which
// Put then fills, so new and existing names share one path.
void TStrings::SetValue(const QString &Name, const QString &Value)
{
    int32_t i = IndexOfName(Name);
    if (!Value.isEmpty()) {
        if (i < 0)
            i = Add(QString());
        Put(i, Name + NameValueSeparator() + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

QString TStrings::GetValueFromIndex(int32_t Index) const
{
    // Lets a failed search result of -1 be passed in directly.
    if (Index < 0)
        return QString();
    const QString s = Get(Index);
    const qsizetype p = s.indexOf(NameValueSeparator());
    return p < 0 ? QString() : s.mid(p + 1);
}

// A negative Index adds a new item whose name is empty, such as "=x". For an existing item GetName
// is read before Put replaces the text it comes from.
void TStrings::SetValueFromIndex(int32_t Index, const QString &Value)
{
    if (!Value.isEmpty()) {
        if (Index < 0)
            Index = Add(QString());
        Put(Index, GetName(Index) + NameValueSeparator() + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

QString TStrings::GetText() const
{
    QString out;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        out += Get(i);
        // The break follows the last item too; SetText does not turn that closing break into an
        // extra item.
        out += LineBreak();
    }
    return out;
}

// Splits at CR, LF or CRLF, whatever LineBreak is set to. "a\r\n\nb" gives a, an empty item and b.
void TStrings::SetText(const QString &Text)
{
    BeginUpdate();
    Clear();
    const int n = Text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c == u'\r' || c == u'\n') {
            Add(Text.mid(start, i - start));
            // Steps over the LF of a CRLF pair, which would otherwise count as a second break and
            // add an empty item.
            if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only text after the last break is left over here, so "a\n" yields one item and an empty text
    // yields none.
    if (start < n)
        Add(Text.mid(start));
    EndUpdate();
}

void TStrings::AddStrings(const TStrings &Strings)
{
    BeginUpdate();
    // The count is read once, so adding a list to itself doubles it instead of running on without
    // end.
    const int32_t n = Strings.Count();
    for (int32_t i = 0; i < n; ++i)
        AddObject(Strings.Get(i), Strings.GetObject(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings &Source)
{
    // Clearing below would empty the source if both were the same list.
    if (&Source == this)
        return;
    BeginUpdate();
    Clear();
    // The separators go first, so that a list which indexes names on entry already splits the new
    // items at the right character.
    SetDelimiter(Source.Delimiter());
    SetNameValueSeparator(Source.NameValueSeparator());
    AddStrings(Source);
    EndUpdate();
}

// Replaces the content with the decoded file. A UTF-8 mark settles the encoding; without it UTF-8
// is tried first and a single-byte encoding is the fallback. If the file can't be opened, the list
// stays as it was.
bool TStrings::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Stateless makes a sequence cut off at the end of the data count as an error, instead of
        // being held back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // This codec may be absent from a Qt build, in which case Latin-1 still maps each byte
            // to some character.
            QStringDecoder cp1251("windows-1251");
            text = cp1251.isValid() ? cp1251.decode(bytes) : QString::fromLatin1(bytes);
        }
    }
    SetText(text);
    return true;
}

bool TStrings::SaveToFile(const QString &FileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, which also
    // fails after an earlier write error, so the old file survives a failed save.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(GetText().toUtf8());
    return f.commit();
}

// ---------------------------------------------------------------------------------------------
// TStringList

void TStringList::CheckIndex(int32_t Index) const
{
    // IndexError throws, so the callers can use the index right after this check.
    if (Index < 0 || Index >= Count())
        IndexError(Index);
}

QString TStringList::Get(int32_t Index) const
{
    CheckIndex(Index);
    return fItems[Index].S;
}

void TStringList::Put(int32_t Index, const QString &S)
{
    CheckIndex(Index);
    // The new text is in place before the hook runs, so the old one is passed along: a derived
    // index needs it to find the entry to drop.
    const QString old = std::exchange(fItems[Index].S, S);
    Replaced(Index, old);
}

void *TStringList::GetObject(int32_t Index) const
{
    CheckIndex(Index);
    return fItems[Index].O;
}

void TStringList::PutObject(int32_t Index, void *AObject)
{
    CheckIndex(Index);
    fItems[Index].O = AObject;
}

int32_t TStringList::AddObject(const QString &S, void *AObject)
{
    fItems.push_back({S, AObject});
    const int32_t index = Count() - 1;
    Appended(index);
    return index;
}

void TStringList::InsertObject(int32_t Index, const QString &S, void *AObject)
{
    // Index may equal Count(), which inserts at the end; the other accessors reject that value.
    if (Index < 0 || Index > Count())
        IndexError(Index);
    fItems.insert(fItems.begin() + Index, TItem{S, AObject});
    Inserted(Index);
}

void TStringList::Delete(int32_t Index)
{
    CheckIndex(Index);
    // The text is taken out before the erase, as the Deleted hook still needs it when the item is
    // gone.
    const QString old = std::move(fItems[Index].S);
    fItems.erase(fItems.begin() + Index);
    Deleted(Index, old);
}

void TStringList::Clear()
{
    fItems.clear();
    Cleared();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(fItems[Index1], fItems[Index2]);
    // The hook runs after the swap, so it sees each text already in its new place.
    Exchanged(Index1, Index2);
}

// ---------------------------------------------------------------------------------------------
// THashStringList

namespace {

// A hash of the text with letter case folded, without building the folded copy.
size_t FoldedHash(QStringView Text)
{
    uint64_t h = 1469598103934665603ull;
    for (QChar c : Text) {
        char16_t u = c.unicode();
        // ASCII letters are folded by arithmetic, 'A' (65) becoming 'a' (97), which spares the
        // Unicode lookup. "Ab" and "AB" must hash alike, since Find compares without case.
        if (u < 0x80)
            u = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
        else
            u = c.toCaseFolded().unicode();
        h = (h ^ u) * 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

} // namespace

// Looks up the hash, then compares the real text, because different texts can share a hash. Among
// duplicates the lowest index wins, as in the linear search of TStrings.
int32_t THashStringList::Find(const TTable &Table, const QString &Key, bool Names) const
{
    int32_t found = -1;
    const auto range = Table.equal_range(FoldedHash(Key));
    for (auto it = range.first; it != range.second; ++it) {
        const int32_t i = it->second;
        // Entries of one hash come in no order of index, so the whole range is walked, and those
        // that can't improve the result skip the comparison.
        if (found >= 0 && i > found)
            continue;
        const QString &s = fItems[i].S;
        // An entry of fNames exists only for an item with a separator, so indexOf finds one here
        // as long as the table was built with the current separator.
        const QStringView text = Names ? QStringView(s).left(s.indexOf(NameValueSeparator())) : QStringView(s);
        if (text.compare(Key, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

int32_t THashStringList::IndexOf(const QString &S) const
{
    return Find(fValues, S, false);
}

int32_t THashStringList::IndexOfName(const QString &Name) const
{
    return Find(fNames, Name, true);
}

// Records an item under its whole text and, if it has a separator, under its name: "key=1" goes
// into fValues as "key=1" and into fNames as "key".
void THashStringList::Enter(int32_t Index)
{
    const QString &s = fItems[Index].S;
    fValues.emplace(FoldedHash(s), Index);
    const qsizetype p = s.indexOf(NameValueSeparator());
    if (p >= 0)
        fNames.emplace(FoldedHash(QStringView(s).left(p)), Index);
}

// Undoes Enter for one index. Text must be the text that was entered, and the separator must be
// unchanged since then, or the hashes lead to the wrong place and a stale entry stays.
void THashStringList::Leave(int32_t Index, const QString &Text)
{
    const auto erase = [Index](TTable &table, size_t hash) {
        const auto range = table.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            // Duplicate texts share a hash, so the index picks out the right entry. There is at
            // most one per table, and the loop must stop after the erase because the iterator is
            // no longer valid.
            if (it->second == Index) {
                table.erase(it);
                return;
            }
        }
    };
    erase(fValues, FoldedHash(Text));
    const qsizetype p = Text.indexOf(NameValueSeparator());
    if (p >= 0)
        erase(fNames, FoldedHash(QStringView(Text).left(p)));
}

// Renumbers entries without rehashing, as the texts themselves do not change. It walks both tables
// in full, so inserting or deleting away from the end costs time in proportion to the list.
void THashStringList::Shift(int32_t From, int32_t Delta)
{
    for (TTable *table : {&fValues, &fNames})
        for (auto &entry : *table)
            if (entry.second >= From)
                entry.second += Delta;
}

void THashStringList::Appended(int32_t Index)
{
    Enter(Index);
}

void THashStringList::Inserted(int32_t Index)
{
    // The item is already in fItems. Later entries move up before the new one is entered, or it
    // would be shifted along with them; an insert at the end has none to move.
    if (Index + 1 < Count())
        Shift(Index, 1);
    Enter(Index);
}

void THashStringList::Replaced(int32_t Index, const QString &Old)
{
    Leave(Index, Old);
    Enter(Index);
}

void THashStringList::Deleted(int32_t Index, const QString &Old)
{
    // The entry goes before the shift, or its follower would take the same number and could be
    // erased in its place. Deleting 2 of five items then turns 3 and 4 into 2 and 3.
    Leave(Index, Old);
    if (Index < Count())
        Shift(Index + 1, -1);
}

void THashStringList::Exchanged(int32_t Index1, int32_t Index2)
{
    if (Index1 == Index2)
        return;
    // The texts have changed places: their entries follow.
    Leave(Index1, fItems[Index2].S);
    Leave(Index2, fItems[Index1].S);
    Enter(Index1);
    Enter(Index2);
}

void THashStringList::Cleared()
{
    fValues.clear();
    fNames.clear();
}

void THashStringList::SetNameValueSeparator(QChar Value)
{
    TStringList::SetNameValueSeparator(Value);
    // Only the names depend on the separator; fValues hashes whole texts and stays valid.
    fNames.clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const QString &s = fItems[i].S;
        const qsizetype p = s.indexOf(Value);
        if (p >= 0)
            fNames.emplace(FoldedHash(QStringView(s).left(p)), i);
    }
}

// ---------------------------------------------------------------------------------------------
// TDataList

TDataList::TDataList() = default;

QString TDataList::IndexName(TIndexType IndexType)
{
    switch (IndexType) {
    case itAText: return QStringLiteral("ATextIndex");
    case itBText: return QStringLiteral("BTextIndex");
    case itATextBText: return QStringLiteral("ATextBTextIndex");
    case itBData: return QStringLiteral("BDataIndex");
    }
    return QStringLiteral("DEFAULT_ORDER");
}

// These names also appear in the error IndexOf throws for an unusable search value.
QString TDataList::IndexFields(TIndexType IndexType)
{
    switch (IndexType) {
    case itAText: return QStringLiteral("AText");
    case itBText: return QStringLiteral("BText");
    case itATextBText: return QStringLiteral("AText;BText");
    case itBData: return QStringLiteral("BData");
    }
    return QString();
}

// Marks the sorted orders as stale; Order rebuilds one when it is next needed. Call this after a
// change to the row count or to AText, BText or BData.
void TDataList::Changed()
{
    for (bool &valid : fOrderValid)
        valid = false;
}

int TDataList::CompareRows(TIndexType IndexType, int32_t A, int32_t B) const
{
    const TRow &a = fRows[A];
    const TRow &b = fRows[B];
    switch (IndexType) {
    case itAText: return CompareText(a.AText, b.AText);
    case itBText: return CompareText(a.BText, b.BText);
    case itATextBText: {
        const int c = CompareText(a.AText, b.AText);
        return c != 0 ? c : CompareText(a.BText, b.BText);
    }
    case itBData: return a.BData < b.BData ? -1 : (a.BData > b.BData ? 1 : 0);
    }
    return 0;
}

// Must rank rows exactly as CompareRows does, or the binary search in IndexOf misses. A key part
// that was not supplied counts as an empty string.
int TDataList::CompareKey(TIndexType IndexType, int32_t Row, const QStringList &Key, quintptr Data) const
{
    const TRow &r = fRows[Row];
    switch (IndexType) {
    case itAText: return CompareText(r.AText, Key.value(0));
    case itBText: return CompareText(r.BText, Key.value(0));
    case itATextBText: {
        const int c = CompareText(r.AText, Key.value(0));
        return c != 0 ? c : CompareText(r.BText, Key.value(1));
    }
    case itBData: return r.BData < Data ? -1 : (r.BData > Data ? 1 : 0);
    }
    return 0;
}

// Returns the row numbers sorted by the chosen key, sorting only if a change has made them stale.
// The rows themselves stay put: for names b, A, c the order is 1, 0, 2.
const std::vector<int32_t> &TDataList::Order(TIndexType IndexType) const
{
    std::vector<int32_t> &order = fOrders[IndexType];
    if (!fOrderValid[IndexType]) {
        order.resize(fRows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int32_t>(i);
        // Stability keeps rows with equal keys in stored order, so a binary search lands on the
        // lowest row number among duplicates.
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return CompareRows(IndexType, a, b) < 0; });
        fOrderValid[IndexType] = true;
    }
    return order;
}

// Turns a position as callers see it into a row number in fRows. With no current order the two are
// the same. It throws on a bad position.
int32_t TDataList::RowOf(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EDataListError(FormatText(QStringLiteral("List index out of bounds (%d)"), {Index}));
    if (fCurrentIndex < 0)
        return Index;
    return Order(static_cast<TIndexType>(fCurrentIndex))[Index];
}

// The reverse of RowOf, done by a linear search through the current order.
int32_t TDataList::NumberOf(int32_t Row) const
{
    if (fCurrentIndex < 0)
        return Row;
    const auto &order = Order(static_cast<TIndexType>(fCurrentIndex));
    const auto it = std::find(order.begin(), order.end(), Row);
    return it == order.end() ? -1 : static_cast<int32_t>(it - order.begin());
}

// Returns the position of the first match, or -1. Outside an update the search also makes
// IndexType the current order, so a position obtained earlier may mean another row afterwards.
int32_t TDataList::IndexOf(TIndexType IndexType, const QVariantList &Values)
{
    if (IndexType > itBData)
        return -1;
    // Checked before the test for an empty list, so an unusable value throws even when there is
    // nothing to search.
    for (const QVariant &v : Values)
        if (!IsLookupValue(v))
            throw EDataListError(
                FormatText(QStringLiteral("Invalid value for field \"%s\""), {IndexFields(IndexType)}));
    if (fRows.empty())
        return -1;
    QStringList key;
    quintptr data = 0;
    for (const QVariant &v : Values)
        key << LookupText(v);
    // An address arrives as decimal text, the form TTextList::IndexOfObject passes, and is turned
    // back into a number here.
    if (IndexType == itBData)
        data = static_cast<quintptr>(key.value(0).toULongLong());
    int32_t row = -1;
    int32_t number = -1;
    if (FUpdateCount == 0) {
        fCurrentIndex = IndexType;
        const auto &order = Order(IndexType);
        // The 0 is only a filler for the algorithm's value argument; the comparison uses the
        // captured key.
        const auto it = std::lower_bound(order.begin(), order.end(), 0, [&](int32_t r, int) {
            return CompareKey(IndexType, r, key, data) < 0;
        });
        if (it != order.end() && CompareKey(IndexType, *it, key, data) == 0) {
            row = *it;
            number = static_cast<int32_t>(it - order.begin());
        }
    } else {
        // During an update rows are scanned in stored order, which spares a new sort after each
        // change and leaves the current order alone.
        for (int32_t i = 0; i < Count(); ++i) {
            if (CompareKey(IndexType, i, key, data) == 0) {
                row = i;
                number = NumberOf(i);
                break;
            }
        }
    }
    if (row >= 0)
        fRecNo = number;
    return number;
}

QByteArray TDataList::FindData(TIndexType IndexType, const QVariantList &Values)
{
    const int32_t i = IndexOf(IndexType, Values);
    // IndexOf returns a position, not a row number, so RowOf must translate it under the order the
    // search has just set.
    return i < 0 ? QByteArray() : fRows[RowOf(i)].AData;
}

TDataList::TRow TDataList::MakeRow(const QString &Name, const QString &Value, void *Object,
                                   const QByteArray &Bytes) const
{
    TRow row;
    row.AText = Cut512(Name);
    row.BText = Cut512(Value);
    row.AData = Bytes;
    // The pointer is kept as a number, so that it can be sorted and compared like any other key.
    row.BData = reinterpret_cast<quintptr>(Object);
    return row;
}

// Adds a row without looking for duplicates or at FMaxCount, unlike Add. The returned position
// depends on the current order, so with a sorted order in force each call sorts again.
int32_t TDataList::Append(const QString &Name, const QString &Value, void *Object)
{
    fRows.push_back(MakeRow(Name, Value, Object, QByteArray()));
    Changed();
    const int32_t number = NumberOf(Count() - 1);
    fRecNo = number;
    return number;
}

bool TDataList::Add(const QString &Name, const QString &Value, void *Object, const QByteArray &Bytes)
{
    // Names are unique here, compared without case. Outside an update this search also switches
    // the current order to AText.
    if (IndexOf(itAText, {Name}) >= 0)
        return false;
    if (Count() < FMaxCount) {
        fRows.push_back(MakeRow(Name, Value, Object, Bytes));
    } else {
        // Full: the rows are overwritten in turn.
        if (FIndex >= Count())
            FIndex = 0;
        fRows[FIndex] = MakeRow(Name, Value, Object, Bytes);
        // With three rows the overwritten row runs 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
        FIndex = (FIndex + 1) % std::max(Count(), 1);
    }
    Changed();
    return true;
}

bool TDataList::Add(const QString &Text)
{
    // A null pointer converts to void * directly but to QByteArray only through a constructor, so
    // this picks the object overload.
    return Add(Text, nullptr);
}

bool TDataList::Add(const QString &Text, void *Object)
{
    // Only the first sign splits: "a=b=c" gives the name a and the value b=c. Without one the
    // whole text is the name.
    const qsizetype p = Text.indexOf(u'=');
    return Add(p < 0 ? Text : Text.left(p), p < 0 ? QString() : Text.mid(p + 1), Object, QByteArray());
}

bool TDataList::Add(const QString &Text, const QByteArray &Bytes)
{
    const qsizetype p = Text.indexOf(u'=');
    return Add(p < 0 ? Text : Text.left(p), p < 0 ? QString() : Text.mid(p + 1), nullptr, Bytes);
}

// The row keeps its place in fRows, but a new name, value or object can move its position in a
// sorted order.
void TDataList::Put(int32_t Index, const QString &Name, const QString &Value, void *Object,
                    const QByteArray &Bytes)
{
    const int32_t row = RowOf(Index);
    fRows[row] = MakeRow(Name, Value, Object, Bytes);
    Changed();
}

void TDataList::Put(int32_t Index, const QString &Text, void *Object, const QByteArray &Bytes)
{
    const qsizetype p = Text.indexOf(u'=');
    Put(Index, p < 0 ? Text : Text.left(p), p < 0 ? QString() : Text.mid(p + 1), Object, Bytes);
}

void TDataList::Put(int32_t Index, const QString &Text)
{
    const TRow &row = fRows[RowOf(Index)];
    // The data passed here is a reference into the row being replaced. This works because MakeRow
    // copies it into a new row before the old one is overwritten.
    Put(Index, Text, reinterpret_cast<void *>(row.BData), row.AData);
}

void TDataList::Put(int32_t Index, const QString &Text, void *Object)
{
    Put(Index, Text, Object, fRows[RowOf(Index)].AData);
}

void TDataList::Put(int32_t Index, const QString &Text, const QByteArray &Bytes)
{
    Put(Index, Text, reinterpret_cast<void *>(fRows[RowOf(Index)].BData), Bytes);
}

void TDataList::Remove(int32_t Index)
{
    const int32_t row = RowOf(Index);
    fRows.erase(fRows.begin() + row);
    // Later rows have moved down by one, so the row numbers in the sorted orders no longer fit.
    Changed();
}

void TDataList::Clear()
{
    fRows.clear();
    fRecNo = -1;
    FIndex = 0;
    Changed();
}

// Only the outermost call drops to stored order, in which positions equal row numbers and appended
// rows do not shift earlier ones.
void TDataList::BeginUpdate()
{
    if (++FUpdateCount == 1)
        fCurrentIndex = -1;
}

// Surplus calls are ignored. The former order is not restored; the next IndexOf outside an update
// sets one again.
void TDataList::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
}

QString TDataList::AItem(int32_t Index) const { return fRows[RowOf(Index)].AText; }
QString TDataList::BItem(int32_t Index) const { return fRows[RowOf(Index)].BText; }
QByteArray TDataList::AItemData(int32_t Index) const { return fRows[RowOf(Index)].AData; }
void *TDataList::BItemData(int32_t Index) const
{
    return reinterpret_cast<void *>(fRows[RowOf(Index)].BData);
}

void TDataList::SetAItem(int32_t Index, const QString &Value)
{
    fRows[RowOf(Index)].AText = Cut512(Value);
    Changed();
}

void TDataList::SetBItem(int32_t Index, const QString &Value)
{
    fRows[RowOf(Index)].BText = Cut512(Value);
    Changed();
}

void TDataList::SetAItemData(int32_t Index, const QByteArray &Value)
{
    // No order sorts by AData, so the existing ones stay valid.
    fRows[RowOf(Index)].AData = Value;
}

void TDataList::SetBItemData(int32_t Index, void *Value)
{
    fRows[RowOf(Index)].BData = reinterpret_cast<quintptr>(Value);
    Changed();
}

// Writes a tag, the row count and then AText, BText and AData of each row. BData is left out, as
// an address means nothing in another run.
bool TDataList::SaveToFile(const QString &FileName) const
{
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    // The fixed stream version keeps the layout the same under later Qt releases; LoadFromFile
    // must use the same one.
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray("VLDATALIST1") << static_cast<qint32>(fRows.size());
    for (const TRow &row : fRows)
        out << row.AText << row.BText << row.AData;
    // If the stream failed, commit is skipped and QSaveFile discards its temporary file.
    return out.status() == QDataStream::Ok && f.commit();
}

bool TDataList::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray tag;
    qint32 count = 0;
    in >> tag >> count;
    if (tag != "VLDATALIST1" || count < 0 || in.status() != QDataStream::Ok)
        return false;
    // Rows are collected apart and moved in only when all were read, so a truncated file leaves
    // the present list untouched.
    std::vector<TRow> rows;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TRow row;
        in >> row.AText >> row.BText >> row.AData;
        row.AText = Cut512(row.AText);
        row.BText = Cut512(row.BText);
        rows.push_back(std::move(row));
    }
    if (in.status() != QDataStream::Ok)
        return false;
    fRows = std::move(rows);
    fRecNo = -1;
    Changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TTextList

TTextList::TTextList() = default;

// With "::" as delimiter, "a::b" is found at 1, so the name is "a" and the value starts at 1 + 2.
// Without a delimiter the whole text becomes the name.
void TTextList::SplitItem(const QString &Text, QString &Name, QString &Value) const
{
    const qsizetype p = FTextDelimiter.isEmpty() ? -1 : Text.indexOf(FTextDelimiter);
    if (p < 0) {
        Name = Text;
        Value.clear();
    } else {
        Name = Text.left(p);
        Value = Text.mid(p + FTextDelimiter.size());
    }
}

// An empty value drops the delimiter, so "a=" comes back as "a".
QString TTextList::JoinItem(const QString &Name, const QString &Value) const
{
    return Value.isEmpty() ? Name : Name + FTextDelimiter + Value;
}

int32_t TTextList::Add(const QString &Text)
{
    return Add(Text, nullptr);
}

// Adds one row for each line, all with the same Object. The result is where the first line stood
// when added; under a sorted order, later lines may push it on.
int32_t TTextList::Add(const QString &Text, void *Object)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    const QStringList lines = FLineBreak.isEmpty() ? QStringList{Text} : Text.split(FLineBreak);
    int32_t first = -1;
    for (const QString &line : lines) {
        QString name, value;
        SplitItem(line, name, value);
        const int32_t number = FList.Append(name, value, Object);
        if (first < 0)
            first = number;
    }
    return first;
}

void TTextList::Add(TTextList &List)
{
    if (&List == this)
        return;
    // The inner Add locks FLock again on the same thread, so the lock must be recursive.
    std::lock_guard<TCriticalSection> guard(FLock);
    const int32_t n = List.Count();
    // Items travel as joined text, so each is split again by this list's own delimiter and line
    // break.
    for (int32_t i = 0; i < n; ++i)
        Add(List.Item(i), List.Data(i));
}

void TTextList::Put(int32_t Index, const QString &Text)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    QString name, value;
    SplitItem(Text, name, value);
    // The object and data are read back from the same position, so replacing the text keeps both.
    FList.Put(Index, name, value, FList.BItemData(Index), FList.AItemData(Index));
}

void TTextList::Put(int32_t Index, const QString &Text, void *Object)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    QString name, value;
    SplitItem(Text, name, value);
    FList.Put(Index, name, value, Object, FList.AItemData(Index));
}

void TTextList::Clear()
{
    std::lock_guard<TCriticalSection> guard(FLock);
    FList.Clear();
}

void TTextList::Delete(int32_t Index)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    FList.Remove(Index);
}

// A composite search splits Text just as Add does, so a whole item can be looked up. Objects are
// not searched here; IndexOfObject does that.
int32_t TTextList::IndexOf(const QString &Text, TIndexType IndexType)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    switch (IndexType) {
    case itAText:
    case itBText: return FList.IndexOf(IndexType, {Text});
    case itATextBText: {
        QString name, value;
        SplitItem(Text, name, value);
        return FList.IndexOf(itATextBText, {name, value});
    }
    default: return -1;
    }
}

int32_t TTextList::IndexOfObject(const void *Object)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    return FList.IndexOf(itBData, {QString::number(reinterpret_cast<quintptr>(Object))});
}

QString TTextList::AText(int32_t Index)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    return FList.AItem(Index);
}

// The search makes AText the current order, so reading a value by name can change what a position
// held by the caller refers to.
QString TTextList::BText(const QString &Name)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    const int32_t i = FList.IndexOf(itAText, {Name});
    return i < 0 ? QString() : FList.BItem(i);
}

// An empty Value is stored like any other, where TStrings::SetValue would delete the item. The
// position found is used at once, under the same lock and order.
void TTextList::SetBText(const QString &Name, const QString &Value)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    const int32_t i = FList.IndexOf(itAText, {Name});
    if (i < 0)
        FList.Append(Name, Value, nullptr);
    else
        FList.SetBItem(i, Value);
}

QString TTextList::BTextFromIndex(int32_t Index)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    return FList.BItem(Index);
}

void TTextList::SetBTextFromIndex(int32_t Index, const QString &Value)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    FList.SetBItem(Index, Value);
}

void *TTextList::Data(int32_t Index)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    return FList.BItemData(Index);
}

void TTextList::SetData(int32_t Index, void *Object)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    FList.SetBItemData(Index, Object);
}

QString TTextList::Item(int32_t Index)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    return JoinItem(FList.AItem(Index), FList.BItem(Index));
}

QString TTextList::GetText()
{
    std::lock_guard<TCriticalSection> guard(FLock);
    TTextBuilder builder;
    const int32_t n = FList.Count();
    for (int32_t i = 0; i < n; ++i) {
        // The break goes between items and not after the last, because Add would turn a closing
        // break into one more row.
        if (i > 0)
            builder.Append(FLineBreak);
        builder.Append(JoinItem(FList.AItem(i), FList.BItem(i)));
    }
    return builder.Text();
}

void TTextList::SetText(const QString &Text)
{
    std::lock_guard<TCriticalSection> guard(FLock);
    FList.Clear();
    // Add takes the lock again; holding it here keeps other threads from seeing the list empty in
    // between.
    Add(Text);
}

// ---------------------------------------------------------------------------------------------
// TFastStringList

TFastStringList::TFastStringList() : FList(std::make_unique<TTextList>()) {}

void TFastStringList::AddStrings(const TStrings &Strings)
{
    const int32_t n = Strings.Count();
    for (int32_t i = 0; i < n; ++i)
        AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TFastStringList::Assign(const TStrings &Source)
{
    if (&Source == this)
        return;
    Clear();
    SetDelimiter(Source.Delimiter());
    AddStrings(Source);
}

void TFastStringList::BeginUpdate()
{
    TStrings::BeginUpdate();
    // The data list must enter its update too, so that positions follow stored order while items
    // are added.
    FList->DataList().BeginUpdate();
}

void TFastStringList::EndUpdate()
{
    TStrings::EndUpdate();
    FList->DataList().EndUpdate();
}

QChar TFastStringList::NameValueSeparator() const
{
    const QString d = FList->TextDelimiter();
    // The list below allows a longer delimiter, but this interface has room for one character, so
    // only the first is reported.
    return d.isEmpty() ? QChar(u'=') : d.at(0);
}

QChar TFastStringList::Delimiter() const
{
    const QString d = FList->Delimiter();
    return d.isEmpty() ? QChar(u';') : d.at(0);
}

bool TFastStringList::LoadFromFile(const QString &FileName)
{
    // Lines are passed to Add one at a time, so they join the items already held.
    return ReadTextFile(FileName, [this](const QString &line) { Add(line); });
}

bool TFastStringList::SaveToFile(const QString &FileName) const
{
    QStringList lines;
    const int32_t n = Count();
    lines.reserve(n);
    for (int32_t i = 0; i < n; ++i)
        lines.append(Get(i));
    return WriteTextFile(FileName, lines);
}

// ---------------------------------------------------------------------------------------------
// TFlexibleList

TFlexibleList::TFlexibleList(QObject *AOwner) : TComponent(AOwner), FList(std::make_unique<THashStringList>()) {}

TFlexibleList::~TFlexibleList()
{
    // Runs while FList still exists, since members are destroyed only after this body.
    BeginDestroy();
}

void TFlexibleList::SetList(const TStrings &Value)
{
    if (&Value == FList.get())
        return;
    FList->Assign(Value);
}

// Builds a list of the wanted kind, copies texts and objects into it and only then swaps it in, so
// an exception while copying leaves the old list in place.
void TFlexibleList::SetListType(TListType Value)
{
    if (FList && FListType == Value)
        return;
    std::unique_ptr<TStrings> list;
    switch (Value) {
    case ltFast: list = std::make_unique<TFastStringList>(); break;
    case ltHash: list = std::make_unique<THashStringList>(); break;
    default: list = std::make_unique<TStringList>(); break;
    }
    if (FList)
        list->AddStrings(*FList);
    // After the swap the local pointer owns the old list and frees it on return, so references to
    // that list must not be kept.
    FList.swap(list);
    FListType = Value;
}

void TFlexibleList::AssignTo(QObject *Dest) const
{
    auto *target = dynamic_cast<TFlexibleList *>(Dest);
    if (!target)
        AssignError(QStringLiteral("TFlexibleList"), Dest);
    // Clearing the target would otherwise wipe the very items about to be copied.
    if (target == this)
        return;
    target->FList->Clear();
    target->FList->AddStrings(*FList);
    // Changing the kind last carries the new items over into the new list; a target already of
    // that kind keeps its list object.
    target->SetListType(FListType);
}

} // namespace formula
