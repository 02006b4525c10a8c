/*
 * Gives string lists one interface with two quite different stores behind it. TStringList keeps
 * its items in a vector and reports changes through protected hooks, which THashStringList uses to
 * keep its two lookup tables in step. TFastStringList forwards its calls to a TTextList, which
 * holds the name and value parts of an item as a row of a TDataList. A lookup there can select
 * another index and so renumber the rows, which means that an index into a fast list should not be
 * kept across lookups or changes. TFlexibleList owns one TStrings object and is where the kind of
 * list is chosen.
 */
#pragma once
// String lists of the formula library: the abstract string list, the plain and the hashed list,
// the indexed row store behind the fast list, and the flexible list that switches between them.
#include "formula/Exception.h"
#include "formula/NotifyManager.h"
#include "formula/Thread.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <vector>

namespace formula {

FORMULA_ERROR_CLASS(EDataListError, Exception)

// The string-list interface: items with attached object pointers, name=value access, lookups
// by text and by name (ignoring letter case) and update brackets.
class TStrings
{
public:
    // TFlexibleList deletes its list through a TStrings pointer, so the destructor has to be
    // virtual for the members of the derived list to be released.
    virtual ~TStrings() = default;

    // The pure virtual methods are the primitives a new kind of list has to supply; the others
    // come with a default that a list may override.
    virtual int32_t Count() const = 0;
    virtual QString Get(int32_t Index) const = 0;
    virtual void Put(int32_t Index, const QString &S) = 0;
    virtual void *GetObject(int32_t Index) const = 0;
    virtual void PutObject(int32_t Index, void *AObject) = 0;
    // Goes through AddObject with a null object, so a list that overrides AddObject alone handles
    // both calls. Insert relies on InsertObject in the same way.
    virtual int32_t Add(const QString &S) { return AddObject(S, nullptr); }
    virtual int32_t AddObject(const QString &S, void *AObject) = 0;
    virtual void Insert(int32_t Index, const QString &S) { InsertObject(Index, S, nullptr); }
    virtual void InsertObject(int32_t Index, const QString &S, void *AObject) = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int32_t Index1, int32_t Index2);
    virtual void Move(int32_t CurIndex, int32_t NewIndex);
    virtual int32_t IndexOf(const QString &S) const;
    virtual int32_t IndexOfName(const QString &Name) const;
    virtual int32_t IndexOfObject(const void *AObject) const;
    virtual QString GetName(int32_t Index) const;
    virtual QString GetValue(const QString &Name) const;
    virtual void SetValue(const QString &Name, const QString &Value);
    virtual QString GetValueFromIndex(int32_t Index) const;
    virtual void SetValueFromIndex(int32_t Index, const QString &Value);
    virtual QString GetText() const;
    virtual void SetText(const QString &Text);
    // Brackets nest by counting: after two BeginUpdate calls it takes two EndUpdate calls to bring
    // the count back to 0.
    virtual void BeginUpdate() { ++fUpdateCount; }
    virtual void EndUpdate()
    {
        // A surplus EndUpdate is ignored. If the count went to -1, the next BeginUpdate would
        // bring it to 0 and look like no bracket at all.
        if (fUpdateCount > 0)
            --fUpdateCount;
    }
    // Virtual because TFastStringList takes the count from its row table and leaves fUpdateCount
    // alone; ask this method for the state of a list of unknown kind.
    virtual int32_t UpdateCount() const { return fUpdateCount; }
    virtual void AddStrings(const TStrings &Strings);
    virtual void Assign(const TStrings &Source);
    virtual bool LoadFromFile(const QString &FileName);
    virtual bool SaveToFile(const QString &FileName) const;

    // The separator accessors are virtual because TFastStringList keeps these settings in its
    // TTextList. Code that handles any TStrings has to go through them, as the fields below do not
    // describe a fast list.
    virtual QChar Delimiter() const { return fDelimiter; }
    virtual void SetDelimiter(QChar Value) { fDelimiter = Value; }
    virtual QString LineBreak() const { return fLineBreak; }
    virtual void SetLineBreak(const QString &Value) { fLineBreak = Value; }
    virtual QChar NameValueSeparator() const { return fNameValueSeparator; }
    virtual void SetNameValueSeparator(QChar Value) { fNameValueSeparator = Value; }

    // Name part of an item text: before the separator; empty when there is none.
    QString ExtractName(const QString &S) const;

protected:
    // Being noreturn, it lets a caller end a branch with it and leave out a dummy return value; an
    // implementation must therefore not return normally.
    [[noreturn]] static void IndexError(int32_t Index);

private:
    int32_t fUpdateCount = 0;
    // TTextList starts from other values, ";" between items and CR LF as line break; the name
    // separator "=" is the same in both.
    QChar fDelimiter = u',';
    QString fLineBreak = QStringLiteral("\n");
    QChar fNameValueSeparator = u'=';
};

// The plain string list: unsorted, duplicates allowed, lookups ignore letter case.
class TStringList : public TStrings
{
public:
    int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
    QString Get(int32_t Index) const override;
    void Put(int32_t Index, const QString &S) override;
    void *GetObject(int32_t Index) const override;
    void PutObject(int32_t Index, void *AObject) override;
    int32_t AddObject(const QString &S, void *AObject) override;
    void InsertObject(int32_t Index, const QString &S, void *AObject) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    void Exchange(int32_t Index1, int32_t Index2) override;

protected:
    // Called after each change of the items, with the index concerned (and the text it had).
    virtual void Appended(int32_t) {}
    virtual void Inserted(int32_t) {}
    // The slot already holds the new text at this point, so the old text is passed along: a
    // derived list needs it to find what it had stored under it.
    virtual void Replaced(int32_t, const QString &) {}
    virtual void Deleted(int32_t, const QString &) {}
    virtual void Exchanged(int32_t, int32_t) {}
    virtual void Cleared() {}
    void CheckIndex(int32_t Index) const;

    // O is a plain pointer: dropping a TItem does not free the object it points to.
    struct TItem
    {
        QString S;
        void *O = nullptr;
    };
    std::vector<TItem> fItems;
};

// String list with hash tables of its items and of their names (letter case ignored), kept up to
// date item by item: a change costs one hash update, plus a pass over the indexes when an item
// is inserted or deleted before the end. Lookups only read, so threads may look up at once.
class THashStringList : public TStringList
{
public:
    int32_t IndexOf(const QString &S) const override;
    int32_t IndexOfName(const QString &Name) const override;
    // Entries of fNames depend on where a text is split, so a new separator makes them stale: the
    // name in "a=b:c" is "a" with '=' but "a=b" with ':'.
    void SetNameValueSeparator(QChar Value) override;

protected:
    void Appended(int32_t Index) override;
    void Inserted(int32_t Index) override;
    void Replaced(int32_t Index, const QString &Old) override;
    void Deleted(int32_t Index, const QString &Old) override;
    void Exchanged(int32_t Index1, int32_t Index2) override;
    void Cleared() override;

private:
    using TTable = std::unordered_multimap<size_t, int32_t>;
    void Enter(int32_t Index);
    // The text is an argument because the item at Index may already be replaced or gone, and the
    // hash must be that of the text the entry was made for.
    void Leave(int32_t Index, const QString &Text);
    // Entries hold item positions, so a change before the end puts the later ones off by one: once
    // index 2 of a list with indexes 0 to 4 is deleted, entries 3 and 4 have to read 2 and 3.
    void Shift(int32_t From, int32_t Delta);
    // The tables are keyed by a hash value and not by the text, and equal hashes do not prove
    // equal texts, so a candidate has to be compared with the item itself. Names tells name parts
    // from whole texts.
    int32_t Find(const TTable &Table, const QString &Key, bool Names) const;

    // A multimap, because the list allows duplicates and different texts can share a hash. To
    // remove one entry, the item index is needed as well as the hash.
    TTable fValues;
    TTable fNames;
};

// The four values match the four slots of fOrders and fOrderValid; a fifth index would need both
// arrays enlarged.
enum TIndexType : uint8_t { itAText, itBText, itATextBText, itBData };

// In-memory table of rows (AText, BText, AData, BData) with four indexes. Row numbers follow
// the current order: that of the index the last lookup selected, or the natural order inside an
// update bracket.
class TDataList
{
public:
    TDataList();

    bool Add(const QString &Text);
    bool Add(const QString &Text, void *Object);
    bool Add(const QString &Text, const QByteArray &Bytes);
    bool Add(const QString &Name, const QString &Value, void *Object, const QByteArray &Bytes);
    void Put(int32_t Index, const QString &Text);
    void Put(int32_t Index, const QString &Text, void *Object);
    void Put(int32_t Index, const QString &Text, const QByteArray &Bytes);
    void Put(int32_t Index, const QString &Name, const QString &Value, void *Object, const QByteArray &Bytes);
    // Appends a row without a name check; returns its row number in the current order.
    int32_t Append(const QString &Name, const QString &Value, void *Object);
    void Remove(int32_t Index);
    QByteArray FindData(TIndexType IndexType, const QVariantList &Values);
    int32_t IndexOf(TIndexType IndexType, const QVariantList &Values);
    void Clear();
    void Apply() {}
    void BeginUpdate();
    void EndUpdate();
    bool LoadFromFile(const QString &FileName);
    bool SaveToFile(const QString &FileName) const;

    QString AItem(int32_t Index) const;
    void SetAItem(int32_t Index, const QString &Value);
    QString BItem(int32_t Index) const;
    void SetBItem(int32_t Index, const QString &Value);
    QByteArray AItemData(int32_t Index) const;
    void SetAItemData(int32_t Index, const QByteArray &Value);
    void *BItemData(int32_t Index) const;
    void SetBItemData(int32_t Index, void *Value);
    static constexpr int32_t ATextSize() { return 512; }
    static constexpr int32_t BTextSize() { return 512; }
    int32_t Count() const { return static_cast<int32_t>(fRows.size()); }
    int32_t MaxCount() const { return FMaxCount; }
    void SetMaxCount(int32_t Value) { FMaxCount = Value; }
    int32_t RecNo() const { return fRecNo; }
    int32_t UpdateCount() const { return FUpdateCount; }

    static QString IndexName(TIndexType IndexType);
    static QString IndexFields(TIndexType IndexType);

private:
    // BData keeps the object pointer as an integer of pointer width, so that rows can be ordered
    // and searched by address. The row does not own the object.
    struct TRow
    {
        QString AText;
        QString BText;
        QByteArray AData;
        quintptr BData = 0;
    };

    // Translates a row number of the current order into a position in fRows, and NumberOf goes the
    // other way. With the order {2, 0, 1}, number 0 is position 2, and position 0 has number 1.
    int32_t RowOf(int32_t Index) const;
    int32_t NumberOf(int32_t Row) const;
    // Const although it may have to rebuild a stale order, which the mutable caches permit.
    // Reading can therefore write, so threads that share a table need a lock even for const calls.
    const std::vector<int32_t> &Order(TIndexType IndexType) const;
    int CompareRows(TIndexType IndexType, int32_t A, int32_t B) const;
    int CompareKey(TIndexType IndexType, int32_t Row, const QStringList &Key, quintptr Data) const;
    void Changed();
    void Put(int32_t Index, const QString &Text, void *Object, const QByteArray &Bytes);
    TRow MakeRow(const QString &Name, const QString &Value, void *Object, const QByteArray &Bytes) const;

    std::vector<TRow> fRows;
    mutable std::vector<int32_t> fOrders[4];
    // An order holds positions in fRows, so one that stays marked valid after rows were added,
    // removed or given a new key would lead to wrong rows.
    mutable bool fOrderValid[4] = {false, false, false, false};
    int fCurrentIndex = -1; // -1: the natural order
    int32_t fRecNo = -1;
    int32_t FUpdateCount = 0;
    int32_t FMaxCount = 1000;
    int32_t FIndex = 0;
};

// Splits item texts into name and value parts and keeps them as rows of a TDataList.
class TTextList
{
public:
    TTextList();

    int32_t Add(const QString &Text);
    int32_t Add(const QString &Text, void *Object);
    void Add(TTextList &List);
    void Put(int32_t Index, const QString &Text);
    void Put(int32_t Index, const QString &Text, void *Object);
    void Clear();
    void Delete(int32_t Index);
    // Not const, since a lookup can change the current order of FList. A number found through
    // itAText may stand for another row once a lookup through itBData has followed.
    int32_t IndexOf(const QString &Text, TIndexType IndexType);
    int32_t IndexOfObject(const void *Object);

    QString AText(int32_t Index);
    QString BText(const QString &Name);
    void SetBText(const QString &Name, const QString &Value);
    QString BTextFromIndex(int32_t Index);
    void SetBTextFromIndex(int32_t Index, const QString &Value);
    void *Data(int32_t Index);
    void SetData(int32_t Index, void *Object);
    QString Item(int32_t Index);
    void SetItem(int32_t Index, const QString &Text) { Put(Index, Text); }
    int32_t Count() const { return FList.Count(); }
    QString Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString &Value) { FDelimiter = Value; }
    QString TextDelimiter() const { return FTextDelimiter; }
    // Stored rows are not split again: they keep the name and value parts they got under the
    // earlier delimiter.
    void SetTextDelimiter(const QString &Value) { FTextDelimiter = Value; }
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString &Value) { FLineBreak = Value; }
    QString GetText();
    void SetText(const QString &Text);
    // Hands out the table itself, so calls made through the reference do not pass through FLock.
    TDataList &DataList() { return FList; }

    void SplitItem(const QString &Text, QString &Name, QString &Value) const;

private:
    QString JoinItem(const QString &Name, const QString &Value) const;

    TDataList FList;
    // A recursive mutex, so a method that holds it can call another method of the list that takes
    // it too.
    TCriticalSection FLock;
    QString FDelimiter = QStringLiteral(";");
    QString FTextDelimiter = QStringLiteral("=");
    QString FLineBreak = QStringLiteral("\r\n");
};

// String list stored in a TTextList: Insert appends, Exchange and Move do nothing.
class TFastStringList : public TStrings
{
public:
    TFastStringList();

    int32_t Count() const override { return FList->Count(); }
    // A unique_ptr does not pass its constness on to the object, which is why const methods here
    // can call the non-const lookups of TTextList. Const does not mean that the row order stays as
    // it was.
    QString Get(int32_t Index) const override { return FList->Item(Index); }
    void Put(int32_t Index, const QString &S) override { FList->Put(Index, S); }
    void *GetObject(int32_t Index) const override { return FList->Data(Index); }
    void PutObject(int32_t Index, void *AObject) override { FList->SetData(Index, AObject); }
    int32_t Add(const QString &S) override { return FList->Add(S); }
    int32_t AddObject(const QString &S, void *AObject) override { return FList->Add(S, AObject); }
    // The position is dropped, so afterwards the item need not be found at the index the caller
    // asked for.
    void Insert(int32_t, const QString &S) override { Add(S); }
    void InsertObject(int32_t, const QString &S, void *AObject) override { AddObject(S, AObject); }
    void AddStrings(const TStrings &Strings) override;
    void Assign(const TStrings &Source) override;
    void Clear() override { FList->Clear(); }
    void Delete(int32_t Index) override { FList->Delete(Index); }
    void Exchange(int32_t, int32_t) override {}
    void Move(int32_t, int32_t) override {}
    QString GetName(int32_t Index) const override { return FList->AText(Index); }
    QString GetValue(const QString &Name) const override { return FList->BText(Name); }
    void SetValue(const QString &Name, const QString &Value) override { FList->SetBText(Name, Value); }
    QString GetValueFromIndex(int32_t Index) const override { return FList->BTextFromIndex(Index); }
    void SetValueFromIndex(int32_t Index, const QString &Value) override
    {
        FList->SetBTextFromIndex(Index, Value);
    }
    // Matches on name and value together, while IndexOfName searches by the name part alone; the
    // two use different indexes and so can leave different row orders behind.
    int32_t IndexOf(const QString &S) const override { return FList->IndexOf(S, itATextBText); }
    int32_t IndexOfName(const QString &Name) const override { return FList->IndexOf(Name, itAText); }
    int32_t IndexOfObject(const void *AObject) const override { return FList->IndexOfObject(AObject); }
    QString GetText() const override { return FList->GetText(); }
    void SetText(const QString &Text) override { FList->SetText(Text); }
    void BeginUpdate() override;
    void EndUpdate() override;
    int32_t UpdateCount() const override { return FList->DataList().UpdateCount(); }
    bool LoadFromFile(const QString &FileName) override;
    bool SaveToFile(const QString &FileName) const override;
    QString LineBreak() const override { return FList->LineBreak(); }
    void SetLineBreak(const QString &Value) override { FList->SetLineBreak(Value); }
    QChar NameValueSeparator() const override;
    void SetNameValueSeparator(QChar Value) override { FList->SetTextDelimiter(QString(Value)); }
    QChar Delimiter() const override;
    void SetDelimiter(QChar Value) override { FList->SetDelimiter(QString(Value)); }

    TTextList &TextList() const { return *FList; }

private:
    std::unique_ptr<TTextList> FList;
};

enum TListType : uint8_t { ltList, ltFast, ltHash };

// Owns one string list and lets its owner choose the implementation at any time.
class TFlexibleList : public TComponent
{
public:
    explicit TFlexibleList(QObject *AOwner = nullptr);
    ~TFlexibleList() override;

    // The reference is good only while this object stays in FList. A change of list type needs an
    // object of another class, so fetch the list again after SetListType.
    TStrings &List() const { return *FList; }
    void SetList(const TStrings &Value);
    TListType ListType() const { return FListType; }
    void SetListType(TListType Value);
    void AssignTo(QObject *Dest) const;

private:
    std::unique_ptr<TStrings> FList;
    // Has to name the class of the object in FList, so the two must change together.
    TListType FListType = ltHash;
};

} // namespace formula
