#pragma once
// The input-data tables: typed cells (`TIshValue` and its seven kinds), the column record
// `TColCapField` with its column set `TColsArr`, the grid row `TIshNode`, the table-type names
// and the save of one cell into a dataset record. The grid routines are in VLTablesGrid.h, the
// column sets of the table types in VLTablesCatalogue.h.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TClientDataSet;
class TField;
struct TIshNode;

enum class TFType { tpInt, tpFloat, tpBool, tpDate, tpString, tpArrStr, tpLink };
enum TSubType { stpInt, stpFloat, stpString };

struct TColCapField;
class TIshValue;
using TColsArr = QVector<TColCapField>;

// Runs after a new cell value is written into the dataset record (in edit state); true asks for
// the cells named in the column's Binds to be read again from the record.
using TFieldUpdateProcedure = std::function<bool(TClientDataSet &DataSet, const TIshValue &Value)>;
// The SQL text (rows Id, Caption) of a link cell's choice list for a row.
using TFieldGetLinkQueryFunction = std::function<QString(const TIshNode &Node, const TColsArr &Cols)>;

// What a cell sorts by: its number, or its text (a string's value, a link's caption sorted by
// the link's sub-kind). Text points into the cell or into the kept records it was read from.
struct TIshSortKey
{
    TFType Type = TFType::tpString;
    TSubType SubType = stpString;
    double Num = 0;
    const QString *Text = nullptr;
};
// Sort order of two keys of one column: negative, 0 or positive.
int CompareIshSortKeys(const TIshSortKey &A, const TIshSortKey &B);

// One cell of an input-data grid. Its text is CapValue; its right to be edited Access (0 none,
// 1 read only, 2 editable).
class TIshValue
{
public:
    explicit TIshValue(TIshNode *Owner, TFType Type) : vType(Type), OwnerNode(Owner) {}
    virtual ~TIshValue() = default;
    TIshValue(const TIshValue &) = delete;
    TIshValue &operator=(const TIshValue &) = delete;

    // A new cell of the same kind and owner holding this one's value and caption.
    std::unique_ptr<TIshValue> Clone() const;
    // A new empty cell of a kind.
    static std::unique_ptr<TIshValue> Create(TFType Type, TIshNode *Owner);

    // Value and caption from the field cColAttrs.Field of the dataset's current record; raises
    // the dataset's error when the field (or a link's caption field) is missing.
    void UpdateCellFromDB(TClientDataSet &cdsValue, const TColCapField &cColAttrs);
    // The same from fields looked up once (Cap: a link's caption field).
    virtual void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) = 0;
    // The value reset (the caption kept).
    virtual void SetDefValue() = 0;
    // The value written into a field (stored units, a link's id).
    virtual void Save(TField &Field) const = 0;
    // Takes the editor's value text and its caption. Raises ETextError (the caption and the
    // value as before) when the text is not a value of the kind.
    virtual void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap);
    // Sums of numeric cells; other kinds change nothing.
    virtual void IncValue(const TIshValue &Val, const TColCapField &cColAttrs) {}
    virtual void DecValue(const TIshValue &Val, const TColCapField &cColAttrs) {}
    // A sum over many cells: AddValue adds a value leaving the caption as it is, ShowValue then
    // makes the caption of the sum once (IncValue is the two together).
    virtual void AddValue(const TIshValue &Val) {}
    virtual void ShowValue(const TColCapField &cColAttrs) {}
    virtual void CopyValue(const TIshValue &Val) { CapValue = Val.CapValue; }
    // Sort order against a cell of the same kind and column: negative, 0 or positive. A link
    // whose caption is no number under a numeric sub-kind counts as 0.
    int Compare(const TIshValue &Val) const { return CompareIshSortKeys(SortKey(), Val.SortKey()); }
    virtual TIshSortKey SortKey() const = 0;
    virtual bool IsEqual(const TIshValue &Val) const = 0;
    // The value as text for queries (ids and indexes, stored units, point-free general format).
    virtual QString ValueAsString() const = 0;

    TFType vType;
    TIshNode *OwnerNode;
    QString CapValue;
    quint8 Access = 0;
};

class TIshValue_Int : public TIshValue
{
public:
    explicit TIshValue_Int(TIshNode *Owner) : TIshValue(Owner, TFType::tpInt) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value = 0; }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void IncValue(const TIshValue &Val, const TColCapField &cColAttrs) override;
    void DecValue(const TIshValue &Val, const TColCapField &cColAttrs) override;
    void AddValue(const TIshValue &Val) override;
    void ShowValue(const TColCapField &cColAttrs) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override { return QString::number(Value); }
    qint32 Value = 0;
};

class TIshValue_Float : public TIshValue
{
public:
    explicit TIshValue_Float(TIshNode *Owner) : TIshValue(Owner, TFType::tpFloat) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value = 0; }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void IncValue(const TIshValue &Val, const TColCapField &cColAttrs) override;
    void DecValue(const TIshValue &Val, const TColCapField &cColAttrs) override;
    void AddValue(const TIshValue &Val) override;
    void ShowValue(const TColCapField &cColAttrs) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override;
    double Value = 0;
};

class TIshValue_Bool : public TIshValue
{
public:
    explicit TIshValue_Bool(TIshNode *Owner) : TIshValue(Owner, TFType::tpBool) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value = false; }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override { return Value ? QStringLiteral("1") : QStringLiteral("0"); }
    bool Value = false;
};

// Date and time as a day serial (days since 30 December 1899; 0 none).
class TIshValue_Date : public TIshValue
{
public:
    explicit TIshValue_Date(TIshNode *Owner) : TIshValue(Owner, TFType::tpDate) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value = 0; }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override;
    double Value = 0;
};

class TIshValue_String : public TIshValue
{
public:
    explicit TIshValue_String(TIshNode *Owner) : TIshValue(Owner, TFType::tpString) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value.clear(); }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override { return Value; }
    QString Value;
};

// An index into the column's strValues.
class TIshValue_ArrStr : public TIshValue
{
public:
    explicit TIshValue_ArrStr(TIshNode *Owner) : TIshValue(Owner, TFType::tpArrStr) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override { Value = 0; }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override { return QString::number(Value); }
    qint32 Value = 0;
};

// The id of a referenced row; the caption sorts by SubType.
class TIshValue_Link : public TIshValue
{
public:
    explicit TIshValue_Link(TIshNode *Owner) : TIshValue(Owner, TFType::tpLink) {}
    void ReadField(const TField &F, const TField *Cap, const TColCapField &cColAttrs) override;
    void SetDefValue() override
    {
        Value = 0;
        SubType = stpString;
    }
    void Save(TField &Field) const override;
    void FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap) override;
    void CopyValue(const TIshValue &Val) override;
    TIshSortKey SortKey() const override;
    bool IsEqual(const TIshValue &Val) const override;
    QString ValueAsString() const override { return QString::number(Value); }
    qint32 Value = 0;
    TSubType SubType = stpString;
};

// One column of an input-data table type.
struct TColCapField
{
    QString ColCap;
    QString Field;
    QString FieldCap;
    QString Access = QStringLiteral("read");
    bool GlobalReplace = true;
    bool IsSumm = false;
    TFType fType = TFType::tpFloat;
    TSubType fSubType = stpString;
    QStringList strValues;
    QStringList Binds;
    TFieldUpdateProcedure AfterUpdateTrigger;
    TFieldGetLinkQueryFunction GetLinkQuery;
    double Koef = 1.0;
    bool IsMax = false;
    double MaxValue = 0;
    bool IsMin = false;
    double MinValue = 0;
    QString Table;
    QString IdField = QStringLiteral("Id");
    QString WhereId;
    bool IsParentId = false;
    bool isVisible = true;
    bool inParent = false;
    qint32 ColWidth = 70;

    // The defaults of a new column stored in _table (strValues kept).
    void SetDefault(const QString &_table);
    void AddBinds(const QStringList &_Names) { Binds += _Names; }
    // The field description sent with a save: compact JSON {"Table", "IdField", "Field",
    // "WhereId" (IdField when empty), "IsParentId", "Binds" (only when there are binds)}.
    QString GetFieldForQuery() const;
};

class TIshKeptRows;

// The cells of a row, one per column. A row filled from kept records (Keep) makes its cells from
// its record when they are first used; until then its sums and sort order are read from the
// record without making them.
class TIshCells
{
public:
    using Cell = std::unique_ptr<TIshValue>;
    TIshCells() = default;
    TIshCells(const TIshCells &) = delete;
    TIshCells &operator=(const TIshCells &) = delete;

    size_t size() const;
    bool empty() const { return size() == 0; }
    void resize(size_t Count);
    void clear();
    void push_back(Cell C);
    Cell &operator[](size_t I) { return Made()[I]; }
    const Cell &operator[](size_t I) const { return Made()[I]; }
    Cell &at(size_t I) { return Made().at(I); }
    const Cell &at(size_t I) const { return Made().at(I); }
    Cell &front() { return Made().front(); }
    Cell &back() { return Made().back(); }
    auto begin() { return Made().begin(); }
    auto end() { return Made().end(); }
    auto begin() const { return Made().cbegin(); }
    auto end() const { return Made().cend(); }

    // The cells will be made from record Record (1-based) of Rows for Owner when first used.
    void Keep(TIshKeptRows *Rows, qint32 Record, TIshNode *Owner);
    // Whether the cells are made (else they wait in their record).
    bool IsMade() const { return !fKept; }
    // The sort key of column Col: the made cell's, else read from the kept records (valid until
    // the next reading of another column); false for a missing cell.
    bool SortKey(size_t Col, TIshSortKey &Key) const;
    // Sum.AddValue of the numeric cell of column Col without making the cells.
    void AddTo(size_t Col, TIshValue &Sum) const;

private:
    std::vector<Cell> &Made() const;
    mutable std::vector<Cell> fCells;
    mutable TIshKeptRows *fKept = nullptr;
    qint32 fRecord = 0;
    TIshNode *fOwner = nullptr;
};

using TValuesArr = TIshCells;

// One grid row: an element row, a group row (contour or source) or the totals row.
struct TIshNode
{
    qint32 ParId = 0;
    qint32 ElemId = 0;
    bool isSel = false;
    bool isKont = false;
    qint32 IdKontur = 0;
    qint32 Tip = 0;
    TValuesArr Values;

    // Cell _Ind becomes a string cell holding _Value.
    void CreateStrValue(int _Ind, const QString &_Value);
    // Cell _Ind becomes a new cell of the column's kind, read from the dataset's current record
    // when one is given (raises when the column's field is missing).
    void CreateValue(int _Ind, const TColCapField &cColAttrs, TClientDataSet *cdsValue);
    // ValueAsString of the first column whose Field matches _Name (Latin letters in any case);
    // empty when none does.
    QString GetValueByName(const TColsArr &_Arr, const QString &_Name) const;
    // Every cell's Access: 2 for "write", else GetAccType(key, IdKontur).
    void UpdateAccess(const TColsArr &_CArr);
};

// The records of one read that rows keep to make their cells from when first used: the
// dataset's records taken over (MoveRecordsTo), the columns as they were at the fill, the texts
// the window made for its own columns, and the cells' rights by contour.
class TIshKeptRows
{
public:
    explicit TIshKeptRows(const TColsArr &Cols);
    ~TIshKeptRows();
    TIshKeptRows(const TIshKeptRows &) = delete;
    TIshKeptRows &operator=(const TIshKeptRows &) = delete;

    TClientDataSet &DataSet() { return *fDataSet; }
    // The fields of each column (none for a column the window makes) and the links' captions,
    // looked up after the records are taken over.
    void SetFields(std::vector<TField *> ValueFields, std::vector<TField *> CapFields);
    // Columns without a field whose text the window makes: their texts are added record by
    // record, in record order.
    std::vector<int> OwnCols;
    QVector<QString> OwnTexts;
    std::unordered_map<qint32, std::vector<quint8>> Access;
    const TColsArr Cols;

    // The row's cells as they are made from a record (the window's own texts as strings).
    void MakeCells(TIshNode &Row, qint32 Record, std::vector<std::unique_ptr<TIshValue>> &Cells);
    void AddTo(qint32 Record, int Col, TIshValue &Sum);
    bool SortKey(qint32 Record, int Col, TIshSortKey &Key);

private:
    void Seek(qint32 Record);
    // One cell of Col made from the current record.
    void ReadCell(TIshValue &Cell, qint32 Record, int Col) const;
    std::unique_ptr<TClientDataSet> fDataSet;
    std::vector<TField *> fValues, fCaps;
    // The sort keys of the column compared last, one a record, read in one pass: numbers or texts.
    int fKeyCol = -1;
    TIshSortKey fKeyOf;
    bool fKeyIsText = false;
    std::vector<double> fKeyNums;
    std::vector<QString> fKeyTexts;
};

// The name of a table type after "Исходные данные - "; empty for an unknown code.
QString GetTableCaption(int TableType);
// Index of the first column whose Field is Name (case counts); -1 when none.
int FindColumnByField(const QString &Name, const TColsArr &Cols);
// Writes a cell into the dataset record (in edit state), runs the column's after-update routine
// and, when it asks, reads the bound cells of the row again.
void SaveCellValue(TClientDataSet &DataSet, const TIshValue &Value, const TColsArr &Cols, int Col, TValuesArr &RowValues);
// After a stored save of column Col: the cells of its binds take the record's values; a bound link
// whose id changed shows no caption (the record carries none).
void RefreshBoundCells(TClientDataSet &DataSet, const TColsArr &Cols, int Col, TValuesArr &RowValues);
// Trimmed, Latin capitals A-Z made small (every other character as it is): the text the editor
// hands to FromString.
QString IshValueText(const QString &Text);
// Number text of the program: the locale's separator, up to 15 significant digits.
QString IshFloatToStr(double Value);
