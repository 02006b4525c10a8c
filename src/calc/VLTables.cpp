/*
 * Holds, converts, sorts and saves the typed cells of table rows. A cell pairs a stored value with
 * the caption shown for it: ReadField fills both from a dataset field, FromString takes them from
 * an editor, and Save writes the value back. A row filled from kept records has no cells at first;
 * its sums and sort keys are read straight from the records, and the first direct use of a cell
 * makes the whole row's cells. All rows of one kept set share a single dataset cursor, so a read
 * must first move it to its own record.
 */
#include "calc/VLTables.h"
#include "platform/ClientDataSet.h"
#include "platform/FloatText.h"
#include "platform/core/TextError.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Only the sign is returned, so a difference is never computed and cannot overflow. A NaN on
// either side compares as equal.
int Sign3(double a, double b) { return a > b ? 1 : a < b ? -1 : 0; }

// Only the Latin letters a-z folded to capitals.
QChar FoldLatin(QChar c)
{
    // Small Latin letters lie 32 above their capitals. Cyrillic letters pass unchanged, so their
    // case still counts in comparisons.
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : c;
}

// The first differing character decides by its code. When one text begins the other, the longer
// one sorts later: "ab" against "ABC" finds no difference in two characters and returns 0 - 1 =
// -1.
int CompareFoldedLatin(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(FoldLatin(a.at(i)).unicode()) - int(FoldLatin(b.at(i)).unicode());
        if (d != 0)
            return d;
    }
    return int(a.size() - n) - int(b.size() - n);
}

int ToInt(const QString &s)
{
    bool ok = false;
    const int v = QLocale().toInt(s.trimmed(), &ok);
    if (ok)
        return v;
    // A text the locale refuses gets a second chance in the plain C form. Blank text fails both
    // readings and raises.
    const int c = s.trimmed().toInt(&ok);
    if (!ok)
        throw ETextError(QStringLiteral("\"%1\" - неверное целое число").arg(s));
    return c;
}

double ToFloat(const QString &s)
{
    bool ok = false;
    const double v = QLocale().toDouble(s.trimmed(), &ok);
    // The reader can accept texts for infinity and NaN, so a successful reading is not enough;
    // such values are refused here before they reach a cell.
    if (!ok || !std::isfinite(v))
        throw ETextError(QStringLiteral("\"%1\" - неверное число").arg(s));
    return v;
}

// A caption as a number for sorting: blank 0, a text that is no number 0.
double CaptionNumber(const QString &s, bool integer)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // The integer reading refuses a caption with a fractional part, which then counts as 0 and
    // sorts with the blanks.
    const double v = integer ? double(QLocale().toInt(t, &ok)) : QLocale().toDouble(t, &ok);
    return ok ? v : 0;
}

// Fifteen significant digits, so that a value divided by a display factor keeps its decimal form.
double Round15(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v;
    // Writing and reading back in the same C form drops the binary tail: 0.3 / 0.1 gives
    // 2.9999999999999996, which becomes 3.
    return QString::number(v, 'g', 15).toDouble();
}

QString DateCaption(double serial)
{
    // Serial 0 means no date and shows as blank. A time of midnight is left out of the caption,
    // and a serial that makes no valid date shows as its number.
    if (serial == 0)
        return QString();
    const QDateTime dt = SerialToDateTime(serial);
    if (!dt.isValid())
        return QString::number(serial);
    const QLocale loc;
    if (dt.time() == QTime(0, 0))
        return loc.toString(dt.date(), QLocale::ShortFormat);
    return loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(dt.time(), QStringLiteral("HH:mm:ss"));
}

// Tries the date-only forms first, the locale's short form before the fixed one, and gives such a
// date the time 00:00. Only a text that fits neither is read as date with time. Blank text fits
// nothing and raises, so it does not clear a date.
double ParseDate(const QString &s)
{
    const QLocale loc;
    const QString t = s.trimmed();
    QDate d = loc.toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid())
        return DateTimeToSerial(QDateTime(d, QTime(0, 0)));
    QDateTime dt = loc.toDateTime(t, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!dt.isValid())
        throw ETextError(QStringLiteral("\"%1\" - неверная дата").arg(s));
    return DateTimeToSerial(dt);
}

template <class T>
const T &Same(const TIshValue &v)
{
    // The cast is not checked. Both cells must be of the same kind, as two cells of one column
    // are; another kind would be undefined behaviour.
    return static_cast<const T &>(v);
}

} // namespace

QString IshFloatToStr(double Value) { return LocaleFloatText(Value); }

QString IshValueText(const QString &Text)
{
    QString s = Text.trimmed();
    for (QChar &c : s)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return s;
}

std::unique_ptr<TIshValue> TIshValue::Create(TFType Type, TIshNode *Owner)
{
    switch (Type) {
    case TFType::tpInt: return std::make_unique<TIshValue_Int>(Owner);
    case TFType::tpFloat: return std::make_unique<TIshValue_Float>(Owner);
    case TFType::tpBool: return std::make_unique<TIshValue_Bool>(Owner);
    case TFType::tpDate: return std::make_unique<TIshValue_Date>(Owner);
    case TFType::tpString: return std::make_unique<TIshValue_String>(Owner);
    case TFType::tpArrStr: return std::make_unique<TIshValue_ArrStr>(Owner);
    case TFType::tpLink: return std::make_unique<TIshValue_Link>(Owner);
    }
    // Reached only by a value outside the enumeration; the caller still gets a usable cell, never
    // null.
    return std::make_unique<TIshValue_String>(Owner);
}

std::unique_ptr<TIshValue> TIshValue::Clone() const
{
    auto c = Create(vType, OwnerNode);
    c->CopyValue(*this);
    // CopyValue carries only the caption and the value. The right to edit and a link's sub-kind
    // have to be copied here, or the clone would be uneditable and would sort its caption as plain
    // text.
    c->Access = Access;
    if (vType == TFType::tpLink)
        static_cast<TIshValue_Link &>(*c).SubType = static_cast<const TIshValue_Link &>(*this).SubType;
    return c;
}

void TIshValue::UpdateCellFromDB(TClientDataSet &cdsValue, const TColCapField &cColAttrs)
{
    TField &f = cdsValue.FieldByName(cColAttrs.Field);
    // Only a link needs a second field for its caption. For the other kinds FieldCap may stay
    // empty, since it is not looked up.
    const TField *cap = vType == TFType::tpLink ? &cdsValue.FieldByName(cColAttrs.FieldCap) : nullptr;
    ReadField(f, cap, cColAttrs);
}

void TIshValue::FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap)
{
    // The base part stores the caption alone. The derived kinds parse their value before calling
    // it, so a text that raises leaves both value and caption as they were.
    CapValue = Cap;
}

// --- integer ----------------------------------------------------------------------------------

void TIshValue_Int::ReadField(const TField &F, const TField *, const TColCapField &)
{
    Value = F.AsInteger();
    // Koef is not applied to integer cells; the caption is the stored number itself.
    CapValue = QString::number(Value);
}

void TIshValue_Int::Save(TField &Field) const { Field.SetAsInteger(Value); }

void TIshValue_Int::FromString(const QString &StrValue, const TColCapField &cColAttrs, const QString &Cap)
{
    Value = ToInt(StrValue);
    TIshValue::FromString(StrValue, cColAttrs, Cap);
}

void TIshValue_Int::IncValue(const TIshValue &Val, const TColCapField &c)
{
    AddValue(Val);
    ShowValue(c);
}

// Leaves the caption out of date on purpose: a long sum formats its text once, through ShowValue,
// after the last addition.
void TIshValue_Int::AddValue(const TIshValue &Val) { Value += Same<TIshValue_Int>(Val).Value; }
void TIshValue_Int::ShowValue(const TColCapField &) { CapValue = QString::number(Value); }

void TIshValue_Int::DecValue(const TIshValue &Val, const TColCapField &)
{
    Value -= Same<TIshValue_Int>(Val).Value;
    CapValue = QString::number(Value);
}

void TIshValue_Int::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_Int>(Val).Value;
}

TIshSortKey TIshValue_Int::SortKey() const { return {vType, stpString, double(Value), nullptr}; }
bool TIshValue_Int::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_Int>(Val).Value; }

// --- floating ---------------------------------------------------------------------------------

void TIshValue_Float::ReadField(const TField &F, const TField *, const TColCapField &c)
{
    Value = F.AsFloat();
    // Value stays in stored units and only the caption is in display units: 0.05 with Koef 1000
    // shows as 50.
    CapValue = IshFloatToStr(Value * c.Koef);
}

void TIshValue_Float::Save(TField &Field) const { Field.SetAsFloat(Value); }

void TIshValue_Float::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    double v = ToFloat(StrValue);
    // The typed number is in display units, so it is divided back: "50" with Koef 1000 stores
    // 0.05. A factor of 0 skips the division.
    if (c.Koef != 1.0 && c.Koef != 0)
        v = Round15(v / c.Koef);
    // The limits are compared after the division, so they are in stored units. With Koef 1000 and
    // MaxValue 2, typing 3000 gives 3, which is held to 2 and shown as 2000.
    if (c.IsMin && c.MinValue > v)
        v = c.MinValue;
    else if (c.IsMax && v > c.MaxValue)
        v = c.MaxValue;
    Value = v;
    TIshValue::FromString(StrValue, c, Cap);
    // Replaces the caption just set from Cap, because the limits or the rounding may have changed
    // the number that was typed.
    CapValue = IshFloatToStr(Value * c.Koef);
}

void TIshValue_Float::IncValue(const TIshValue &Val, const TColCapField &c)
{
    AddValue(Val);
    ShowValue(c);
}

void TIshValue_Float::AddValue(const TIshValue &Val) { Value += Same<TIshValue_Float>(Val).Value; }
void TIshValue_Float::ShowValue(const TColCapField &c) { CapValue = IshFloatToStr(Value * c.Koef); }

void TIshValue_Float::DecValue(const TIshValue &Val, const TColCapField &c)
{
    Value -= Same<TIshValue_Float>(Val).Value;
    CapValue = IshFloatToStr(Value * c.Koef);
}

void TIshValue_Float::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_Float>(Val).Value;
}

TIshSortKey TIshValue_Float::SortKey() const { return {vType, stpString, Value, nullptr}; }
// The comparison is exact, with no tolerance, so two values with the same caption can still differ
// in digits the caption does not show.
bool TIshValue_Float::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_Float>(Val).Value; }
QString TIshValue_Float::ValueAsString() const { return IshFloatToStr(Value); }

// --- yes/no -----------------------------------------------------------------------------------

void TIshValue_Bool::ReadField(const TField &F, const TField *, const TColCapField &)
{
    Value = F.AsBoolean();
    CapValue = Value ? QStringLiteral("+") : QString();
}

void TIshValue_Bool::Save(TField &Field) const { Field.SetAsBoolean(Value); }

void TIshValue_Bool::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    // Only the exact text "+" means true, the same mark ReadField shows. Any other text, blank
    // included, gives false and does not raise.
    Value = StrValue == QLatin1String("+");
    TIshValue::FromString(StrValue, c, Cap);
}

void TIshValue_Bool::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_Bool>(Val).Value;
}

TIshSortKey TIshValue_Bool::SortKey() const { return {vType, stpString, Value ? 1.0 : 0.0, nullptr}; }
bool TIshValue_Bool::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_Bool>(Val).Value; }

// --- date -------------------------------------------------------------------------------------

void TIshValue_Date::ReadField(const TField &F, const TField *, const TColCapField &)
{
    // A null field becomes serial 0, and Save turns 0 back into null, so an empty date survives
    // reading and writing.
    Value = F.IsNull() ? 0 : DateTimeToSerial(F.AsDateTime());
    CapValue = DateCaption(Value);
}

void TIshValue_Date::Save(TField &Field) const
{
    if (Value == 0)
        Field.Clear();
    else
        Field.SetAsDateTime(SerialToDateTime(Value));
}

void TIshValue_Date::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    Value = ParseDate(StrValue);
    TIshValue::FromString(StrValue, c, Cap);
}

void TIshValue_Date::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_Date>(Val).Value;
}

TIshSortKey TIshValue_Date::SortKey() const { return {vType, stpString, Value, nullptr}; }
bool TIshValue_Date::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_Date>(Val).Value; }
QString TIshValue_Date::ValueAsString() const { return IshFloatToStr(Value); }

// --- text -------------------------------------------------------------------------------------

void TIshValue_String::ReadField(const TField &F, const TField *, const TColCapField &)
{
    Value = F.AsString();
    CapValue = Value;
}

void TIshValue_String::Save(TField &Field) const { Field.SetAsString(Value); }

// Takes the value from Cap and not from StrValue, in which the editor's text already has its Latin
// capitals made small. There is nothing to parse, so this kind does not raise.
void TIshValue_String::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    // The stored text keeps its letters' case; only the blanks around it go.
    Value = Cap.trimmed();
    TIshValue::FromString(StrValue, c, Cap);
}

void TIshValue_String::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_String>(Val).Value;
}

// The key points at this cell's own text and is valid only while the cell lives and its value is
// unchanged.
TIshSortKey TIshValue_String::SortKey() const { return {vType, stpString, 0, &Value}; }
// Uses the same folding as the sort order, so "dn50" and "DN50" are equal here and also sort as
// equal.
bool TIshValue_String::IsEqual(const TIshValue &Val) const { return CompareFoldedLatin(Value, Same<TIshValue_String>(Val).Value) == 0; }

// --- list -------------------------------------------------------------------------------------

void TIshValue_ArrStr::ReadField(const TField &F, const TField *, const TColCapField &c)
{
    Value = F.AsInteger();
    // an index the list does not have shows the stored number
    CapValue = Value >= 0 && Value < c.strValues.size() ? c.strValues.at(Value) : QString::number(Value);
}

void TIshValue_ArrStr::Save(TField &Field) const { Field.SetAsInteger(Value); }

void TIshValue_ArrStr::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    // Stores the index as typed and shows Cap; the list in strValues is not consulted here.
    Value = ToInt(StrValue);
    TIshValue::FromString(StrValue, c, Cap);
}

void TIshValue_ArrStr::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_ArrStr>(Val).Value;
}

// Sorts by the index, that is in the order of the column's list and not alphabetically by caption.
TIshSortKey TIshValue_ArrStr::SortKey() const { return {vType, stpString, double(Value), nullptr}; }
bool TIshValue_ArrStr::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_ArrStr>(Val).Value; }

// --- link -------------------------------------------------------------------------------------

void TIshValue_Link::ReadField(const TField &F, const TField *Cap, const TColCapField &c)
{
    Value = F.AsInteger();
    CapValue = Cap ? Cap->AsString() : QString();
    // The sub-kind belongs to the column, but the cell keeps its own copy because SortKey is given
    // no column.
    SubType = c.fSubType;
}

void TIshValue_Link::Save(TField &Field) const { Field.SetAsInteger(Value); }

void TIshValue_Link::FromString(const QString &StrValue, const TColCapField &c, const QString &Cap)
{
    Value = ToInt(StrValue);
    TIshValue::FromString(StrValue, c, Cap);
}

void TIshValue_Link::CopyValue(const TIshValue &Val)
{
    TIshValue::CopyValue(Val);
    Value = Same<TIshValue_Link>(Val).Value;
}

TIshSortKey TIshValue_Link::SortKey() const { return {vType, SubType, 0, &CapValue}; }

// The kind and sub-kind of A alone choose the rule, so both keys must come from the same column. A
// missing text counts as empty.
int CompareIshSortKeys(const TIshSortKey &A, const TIshSortKey &B)
{
    static const QString none;
    const QString &a = A.Text ? *A.Text : none, &b = B.Text ? *B.Text : none;
    switch (A.Type) {
    case TFType::tpString: return CompareFoldedLatin(a, b);
    case TFType::tpLink:
        // a link sorts by its caption as its sub-kind reads it
        switch (A.SubType) {
        // The sub-kind changes the order: "100" sorts after "80" as a number, but before it as
        // text, where "1" comes before "8".
        case stpInt: return Sign3(CaptionNumber(a, true), CaptionNumber(b, true));
        case stpFloat: return Sign3(CaptionNumber(a, false), CaptionNumber(b, false));
        case stpString: {
            // Link captions are compared with case, unlike string cells, which fold Latin letters.
            const int c = a.compare(b, Qt::CaseSensitive);
            return c > 0 ? 1 : c < 0 ? -1 : 0;
        }
        }
        return 0;
    default: return Sign3(A.Num, B.Num);
    }
}

// Links are equal by id. Two rows with the same caption but different ids sort as equal and still
// differ here.
bool TIshValue_Link::IsEqual(const TIshValue &Val) const { return Value == Same<TIshValue_Link>(Val).Value; }

// --- columns and rows -------------------------------------------------------------------------

void TColCapField::SetDefault(const QString &_table)
{
    // The assignment of a fresh record would empty the list, so it is set aside and put back
    // afterwards.
    const QStringList keep = strValues;
    *this = TColCapField();
    strValues = keep;
    Table = _table;
}

QString TColCapField::GetFieldForQuery() const
{
    // QJsonObject sorts its keys, so the text is written in the given order by hand
    const auto str = [](const QString &s) { return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1); };
    // The helper puts a text into a one-element array and cuts off the brackets, which leaves a
    // quoted and escaped JSON string. All five texts go into a single arg call, so a "%1" inside a
    // name is not taken for a place to fill.
    QString t = QStringLiteral("{\"Table\":%1,\"IdField\":%2,\"Field\":%3,\"WhereId\":%4,\"IsParentId\":%5")
                    .arg(str(Table), str(IdField), str(Field), str(WhereId.isEmpty() ? IdField : WhereId),
                         IsParentId ? QStringLiteral("true") : QStringLiteral("false"));
    // Binds A and B add ,"Binds":[{"Field":"A"},{"Field":"B"}]; without binds the key is left out
    // altogether.
    if (!Binds.isEmpty()) {
        QStringList b;
        for (const QString &n : Binds)
            b << QStringLiteral("{\"Field\":%1}").arg(str(n));
        t += QStringLiteral(",\"Binds\":[%1]").arg(b.join(QLatin1Char(',')));
    }
    return t + QLatin1Char('}');
}

// --- cells made on first use -------------------------------------------------------------------

size_t TIshCells::size() const { return fKept ? size_t(fKept->Cols.size()) : fCells.size(); }

void TIshCells::resize(size_t Count) { Made().resize(Count); }

void TIshCells::clear()
{
    // A waiting row simply lets go of its record without making cells. The kept records are not
    // owned here and are not freed.
    fKept = nullptr;
    fCells.clear();
}

void TIshCells::push_back(Cell C) { Made().push_back(std::move(C)); }

// Any cells made before are dropped. Both pointers are borrowed: Rows and Owner must stay alive,
// at the same address, until the cells are made or cleared.
void TIshCells::Keep(TIshKeptRows *Rows, qint32 Record, TIshNode *Owner)
{
    fCells.clear();
    fKept = Rows;
    fRecord = Record;
    fOwner = Owner;
}

// Every direct use of a cell passes through here, reading a const row included, which is why the
// members it changes are mutable. The step is one way: once made, the cells no longer follow the
// record.
std::vector<TIshCells::Cell> &TIshCells::Made() const
{
    if (fKept) {
        TIshKeptRows *rows = fKept;
        // Cleared before the cells are made, so that a use of the row's cells during the making
        // finds fCells and does not start it again.
        fKept = nullptr;
        rows->MakeCells(*fOwner, fRecord, fCells);
    }
    return fCells;
}

bool TIshCells::SortKey(size_t Col, TIshSortKey &Key) const
{
    if (fKept)
        return fKept->SortKey(fRecord, int(Col), Key);
    // A column beyond the row and an empty place are both reported as having no key; Key is then
    // left untouched.
    if (Col >= fCells.size() || !fCells[Col])
        return false;
    Key = fCells[Col]->SortKey();
    return true;
}

void TIshCells::AddTo(size_t Col, TIshValue &Sum) const
{
    // A waiting row checks the kind of the sum itself. For a made cell AddValue casts without a
    // check, so Sum must be of the column's kind.
    if (fKept)
        fKept->AddTo(fRecord, int(Col), Sum);
    else if (Col < fCells.size() && fCells[Col])
        Sum.AddValue(*fCells[Col]);
}

// The columns are copied, so later changes to the caller's set do not shift the fields or kinds of
// rows still waiting. The dataset starts empty and is filled through DataSet().
TIshKeptRows::TIshKeptRows(const TColsArr &Cols) : Cols(Cols), fDataSet(std::make_unique<TClientDataSet>()) {}

// Defined here and not in the header because destroying the dataset needs its full type, which the
// header only declares.
TIshKeptRows::~TIshKeptRows() = default;

// Must run before any cell or key is read. Both lists need one entry for each column, null where
// there is no field, because ReadCell indexes them without a check.
void TIshKeptRows::SetFields(std::vector<TField *> ValueFields, std::vector<TField *> CapFields)
{
    fValues = std::move(ValueFields);
    fCaps = std::move(CapFields);
}

void TIshKeptRows::Seek(qint32 Record)
{
    // Rows are read in any order through one cursor. Staying put when the record is already
    // current saves a move for each further column.
    if (fDataSet->RecNo() != Record)
        fDataSet->SetRecNo(Record);
}

void TIshKeptRows::MakeCells(TIshNode &Row, qint32 Record, std::vector<std::unique_ptr<TIshValue>> &Cells)
{
    Seek(Record);
    Cells.clear();
    Cells.resize(size_t(Cols.size()));
    for (int i = 0; i < Cols.size(); ++i) {
        Cells[size_t(i)] = TIshValue::Create(Cols[i].fType, &Row);
        ReadCell(*Cells[size_t(i)], Record, i);
    }
    // The rights are looked up by the row's contour, so IdKontur must be set before the cells are
    // first used. A contour without an entry leaves Access at 0.
    if (const auto levels = Access.find(Row.IdKontur); levels != Access.end())
        for (size_t i = 0; i < Cells.size() && i < levels->second.size(); ++i)
            Cells[i]->Access = levels->second[i];
}

void TIshKeptRows::AddTo(qint32 Record, int Col, TIshValue &Sum)
{
    const TField *f = size_t(Col) < fValues.size() ? fValues[size_t(Col)] : nullptr;
    // A column without a field, or a sum of another kind, adds nothing; the check also makes the
    // casts below valid.
    if (!f || Cols[Col].fType != Sum.vType)
        return;
    Seek(Record);
    // the value a made cell would hold (ReadField), added as AddValue adds it
    if (Sum.vType == TFType::tpInt)
        static_cast<TIshValue_Int &>(Sum).Value += f->AsInteger();
    else if (Sum.vType == TFType::tpFloat)
        static_cast<TIshValue_Float &>(Sum).Value += f->AsFloat();
}

// Reads from wherever the cursor stands, so the caller must Seek first; Record itself serves only
// to find the window's own texts.
void TIshKeptRows::ReadCell(TIshValue &Cell, qint32 Record, int Col) const
{
    if (fValues[size_t(Col)]) {
        Cell.ReadField(*fValues[size_t(Col)], fCaps[size_t(Col)], Cols[Col]);
    } else if (Cols[Col].fType == TFType::tpString) {
        // Own texts lie record after record, one for each own column. With OwnCols 3 and 7, column
        // 7 of record 2 is at (2 - 1) * 2 + 1 = 3. A column not listed, or a text not yet added,
        // gives an empty string.
        const auto at = std::find(OwnCols.cbegin(), OwnCols.cend(), Col);
        const size_t own = size_t(Record - 1) * OwnCols.size() + size_t(at - OwnCols.cbegin());
        auto &s = static_cast<TIshValue_String &>(Cell);
        s.Value = at != OwnCols.cend() && own < size_t(OwnTexts.size()) ? OwnTexts[qsizetype(own)] : QString();
        s.CapValue = s.Value;
    }
}

bool TIshKeptRows::SortKey(qint32 Record, int Col, TIshSortKey &Key)
{
    if (Col < 0 || Col >= Cols.size() || Record < 1 || Record > fDataSet->RecordCount())
        return false;
    // A sort asks for keys of one column many times. The first request reads the whole column,
    // later ones only look up, and a request for another column replaces the store.
    if (fKeyCol != Col) {
        // every record's key of the column, read in record order through one cell as a made
        // cell reads it
        fKeyCol = Col;
        fKeyNums.clear();
        fKeyTexts.clear();
        const size_t count = size_t(fDataSet->RecordCount());
        const std::unique_ptr<TIshValue> cell = TIshValue::Create(Cols[Col].fType, nullptr);
        // The key of the still empty cell tells whether this kind sorts by text or by number,
        // which decides the list to fill.
        fKeyOf = cell->SortKey();
        const bool text = fKeyOf.Text != nullptr;
        // The pointer leads into the temporary cell, so it must not stay in the stored pattern.
        fKeyOf.Text = nullptr;
        fKeyIsText = text;
        if (text)
            fKeyTexts.reserve(count);
        else
            fKeyNums.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const qint32 record = qint32(i + 1);
            Seek(record);
            ReadCell(*cell, record, Col);
            const TIshSortKey k = cell->SortKey();
            // A link learns its sub-kind only when it is read, so the pattern takes it from the
            // records and not from the empty cell.
            fKeyOf.SubType = k.SubType;
            if (text)
                fKeyTexts.push_back(*k.Text);
            else
                fKeyNums.push_back(k.Num);
        }
    }
    Key = fKeyOf;
    // The text is pointed at, not copied. Reading keys of another column clears the list and ends
    // the life of such pointers.
    if (fKeyIsText)
        Key.Text = &fKeyTexts[size_t(Record - 1)];
    else
        Key.Num = fKeyNums[size_t(Record - 1)];
    return true;
}

void TIshNode::CreateStrValue(int _Ind, const QString &_Value)
{
    // The row grows to reach the index, leaving empty places in between; a waiting row makes its
    // cells first. _Ind must not be negative, as the cast would turn it into a huge size.
    if (size_t(_Ind) >= Values.size())
        Values.resize(size_t(_Ind) + 1);
    auto v = std::make_unique<TIshValue_String>(this);
    v->Value = _Value;
    v->CapValue = _Value;
    Values[size_t(_Ind)] = std::move(v);
}

void TIshNode::CreateValue(int _Ind, const TColCapField &cColAttrs, TClientDataSet *cdsValue)
{
    if (size_t(_Ind) >= Values.size())
        Values.resize(size_t(_Ind) + 1);
    Values[size_t(_Ind)] = TIshValue::Create(cColAttrs.fType, this);
    // Without a dataset the cell keeps the empty value of its kind and a blank caption.
    if (cdsValue)
        Values[size_t(_Ind)]->UpdateCellFromDB(*cdsValue, cColAttrs);
}

QString TIshNode::GetValueByName(const TColsArr &_Arr, const QString &_Name) const
{
    const QString name = IshValueText(_Name);
    // A matching column whose cell is missing is passed over and the search goes on. Columns
    // beyond the row's cells are not looked at.
    for (int i = 0; i < _Arr.size() && size_t(i) < Values.size(); ++i)
        if (IshValueText(_Arr[i].Field) == name && Values[size_t(i)])
            return Values[size_t(i)]->ValueAsString();
    return QString();
}

void TIshNode::UpdateAccess(const TColsArr &_CArr)
{
    // The rights depend on IdKontur, so this has to be run again when the row's contour changes.
    // On a waiting row it makes the cells and replaces the rights they were given.
    for (int i = 0; i < _CArr.size() && size_t(i) < Values.size(); ++i)
        if (Values[size_t(i)])
            Values[size_t(i)]->Access = _CArr[i].Access == QLatin1String("write") ? 2 : quint8(GetAccType(_CArr[i].Access, IdKontur));
}

QString GetTableCaption(int TableType)
{
    // Several codes share a caption, such as 200 to 202, or 173 and 507, so a caption cannot be
    // turned back into its code.
    switch (TableType) {
    case 0: return QStringLiteral("Независимая система отопления");
    case 1: return QStringLiteral("Зависимая система отопления");
    case 2: return QStringLiteral("ГВС параллельная");
    case 3: return QStringLiteral("ГВС 2-ступ. смешанная");
    case 4: return QStringLiteral("ГВС открытая");
    case 5: return QStringLiteral("ГВС 2-ступ. послед. + ЗСО");
    case 7: return QStringLiteral("Вентиляция НВ");
    case 8: return QStringLiteral("Вентиляция ВВ");
    case 9: return QStringLiteral("ГВС 1-ступ. пред. + ЗСО");
    case 10: return QStringLiteral("ГВС 2-ступ. послед. + НСО");
    case 12: return QStringLiteral("Потребители - ХВС");
    case 13: return QStringLiteral("Потребители");
    case 100: return QStringLiteral("Прокладка");
    case 103: return QStringLiteral("Камеры");
    case 104: return QStringLiteral("Узлы");
    case 110: return QStringLiteral("Запорная арматура");
    case 111: return QStringLiteral("Регуляторы давления");
    case 112: return QStringLiteral("Магистральные шайбы");
    case 113: return QStringLiteral("Перемычки");
    case 114: return QStringLiteral("Приборы учета");
    case 115: return QStringLiteral("Пожарные гидранты");
    case 117: return QStringLiteral("Регуляторы перепада давления");
    case 173: return QStringLiteral("ПНС");
    case 200:
    case 201:
    case 202: return QStringLiteral("Трубопроводы");
    case 300: return QStringLiteral("Водоотведение");
    case 301: return QStringLiteral("Трансформаторные подстанции");
    case 303: return QStringLiteral("Опоры");
    case 304: return QStringLiteral("Кабельные муфты");
    case 305: return QStringLiteral("Кабельные трубы");
    case 306: return QStringLiteral("Коммутационные аппараты");
    case 307: return QStringLiteral("ВРУ");
    case 310: return QStringLiteral("Воздушные электролинии");
    case 311: return QStringLiteral("Кабельные электролинии");
    case 503: return QStringLiteral("Арматура");
    case 504: return QStringLiteral("Регуляторы");
    case 506: return QStringLiteral("Шайбы");
    case 507: return QStringLiteral("ПНС");
    case 700: return QStringLiteral("Источники");
    case 1000: return QStringLiteral("Строения");
    case 1101: return QStringLiteral("Перепадные колодцы");
    case 1103: return QStringLiteral("Смотровые колодцы");
    default: return QString();
    }
}

int FindColumnByField(const QString &Name, const TColsArr &Cols)
{
    for (int i = 0; i < Cols.size(); ++i)
        if (Cols[i].Field == Name)
            return i;
    return -1;
}

void SaveCellValue(TClientDataSet &DataSet, const TIshValue &Value, const TColsArr &Cols, int Col, TValuesArr &RowValues)
{
    const TColCapField &c = Cols[Col];
    Value.Save(DataSet.FieldByName(c.Field));
    // The value is written first, so the column's routine sees the new record. Without a routine,
    // or when it returns false, the bound cells keep what they show.
    if (!c.AfterUpdateTrigger || !c.AfterUpdateTrigger(DataSet, Value))
        return;
    // Bound names without a column or a made cell in this row are skipped, but a column whose
    // field the dataset lacks raises.
    for (const QString &name : c.Binds) {
        const int k = FindColumnByField(name, Cols);
        if (k >= 0 && size_t(k) < RowValues.size() && RowValues[size_t(k)])
            RowValues[size_t(k)]->UpdateCellFromDB(DataSet, Cols[k]);
    }
}

void RefreshBoundCells(TClientDataSet &DataSet, const TColsArr &Cols, int Col, TValuesArr &RowValues)
{
    for (const QString &name : Cols[Col].Binds) {
        const int k = FindColumnByField(name, Cols);
        // FindField is used here so that a bound field absent from the record is skipped, where
        // SaveCellValue would raise.
        TField *f = DataSet.FindField(name);
        if (k < 0 || size_t(k) >= RowValues.size() || !RowValues[size_t(k)] || !f)
            continue;
        TIshValue &cell = *RowValues[size_t(k)];
        // Links are handled apart because ReadField without a caption field would blank the
        // caption even when the id has not changed.
        if (cell.vType != TFType::tpLink) {
            cell.ReadField(*f, nullptr, Cols[k]);
            continue;
        }
        auto &link = static_cast<TIshValue_Link &>(cell);
        const qint32 stored = f->AsInteger();
        // An unchanged id keeps its caption. If the link held 5 and the record now has 7, the
        // value becomes 7 and the old caption, which described 5, is removed.
        if (stored != link.Value) {
            link.Value = stored;
            link.CapValue.clear();
        }
    }
}
