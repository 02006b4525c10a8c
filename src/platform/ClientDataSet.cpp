/*
 * Keeps records fetched from a provider in a local store, shows them through a cursor over a
 * filtered view, and logs edits until they are sent back. A record is known by its number in the
 * store, which never shifts: deleting only marks it gone and takes it out of the view, so the
 * change log can refer to records by number. Packets flow from RemoteServer through TakeReply()
 * and AddRows() into the store and the view; edits flow from the field buffer through Post() into
 * the store and the log, and ApplyUpdates() sends the log. The dataset may be closed while a
 * server call waits, so code after such a call compares the generation number before it touches
 * any records.
 */
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/SocketConnection.h"
#include <atomic>
#include <QLocale>
#include <utility>

using namespace vlproto;

std::function<void(const TClientDataSet &, int, const QStringList &)> TClientDataSet::ApplyErrorReporter;

// ---------------------------------------------------------------- filter expressions

// Grammar: or-expr := and-expr {OR and-expr}; and-expr := unary {AND unary};
// unary := NOT unary | '(' or-expr ')' | operand op operand | operand IS [NOT] NULL.
class TClientDataSet::FilterExpr
{
public:
    // Compiles the text once into nodes and throws EDatabaseError on bad syntax or an unknown
    // field. Tokens left after a complete expression are an error too: "a = 1 b" fails here.
    FilterExpr(const QString &text, const TClientDataSet &ds) : fText(text), fDs(ds)
    {
        Tokenize();
        fRoot = ParseOr();
        if (fPos != fTokens.size())
            Fail();
    }
    bool Eval(qsizetype record) const { return EvalNode(fRoot, record).toBool(); }

private:
    struct Token { enum Kind { Ident, Number, Text, Op, LParen, RParen } kind; QString text; };
    // Nodes refer to each other by index into fNodes, not by pointer, because the vector may move
    // its elements while the parser still adds to it.
    struct Node { QString op; int field = -1; QVariant value; int left = -1, right = -1; };

    [[noreturn]] void Fail() const
    {
        throw EDatabaseError(QStringLiteral("Ошибка в условии фильтра: %1").arg(fText));
    }

    void Tokenize()
    {
        const QString &s = fText;
        int i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) { ++i; continue; }
            if (c == QLatin1Char('\'')) {
                QString v;
                ++i;
                for (;;) {
                    if (i >= s.size())
                        Fail();
                    if (s[i] == QLatin1Char('\'')) {
                        // A doubled quote inside a text stands for one quote: 'it''s' gives it's.
                        // A text that is never closed fails above.
                        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); i += 2; continue; }
                        ++i;
                        break;
                    }
                    v += s[i++];
                }
                fTokens.push_back({Token::Text, v});
            } else if (c == QLatin1Char('(')) { fTokens.push_back({Token::LParen, c}); ++i; }
            else if (c == QLatin1Char(')')) { fTokens.push_back({Token::RParen, c}); ++i; }
            else if (c == QLatin1Char('[')) {
                const int end = s.indexOf(QLatin1Char(']'), i);
                if (end < 0)
                    Fail();
                // Brackets allow names with spaces or other signs: [Order No] becomes the
                // identifier Order No.
                fTokens.push_back({Token::Ident, s.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (QStringLiteral("=<>").contains(c)) {
                QString op = c;
                // Two-character operators are tried first; otherwise "<=5" would split into "<"
                // and "=" and fail to parse.
                if (i + 1 < s.size() && (s.mid(i, 2) == QLatin1String("<>") || s.mid(i, 2) == QLatin1String("<=") || s.mid(i, 2) == QLatin1String(">=")))
                    op = s.mid(i, 2);
                fTokens.push_back({Token::Op, op});
                i += op.size();
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < s.size() && s[i + 1].isDigit())) {
                int j = i + 1;
                while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')))
                    ++j;
                // The scan is loose: "1.2.3" becomes one token, and ParseOperand() rejects it when
                // the conversion fails.
                fTokens.push_back({Token::Number, s.mid(i, j - i)});
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                    ++j;
                fTokens.push_back({Token::Ident, s.mid(i, j - i)});
                i = j;
            } else {
                Fail();
            }
        }
    }

    bool IsWord(const char *w) const
    {
        return fPos < fTokens.size() && fTokens[fPos].kind == Token::Ident && fTokens[fPos].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    int Add(Node n) { fNodes.push_back(std::move(n)); return int(fNodes.size()) - 1; }

    int ParseOr()
    {
        int left = ParseAnd();
        while (IsWord("or")) {
            ++fPos;
            // The old left side becomes the left child, so chains group from the left. AND is
            // parsed one level deeper and binds tighter: "a=1 or b=2 and c=3" means a=1 or (b=2
            // and c=3).
            left = Add({QStringLiteral("or"), -1, {}, left, ParseAnd()});
        }
        return left;
    }

    int ParseAnd()
    {
        int left = ParseUnary();
        while (IsWord("and")) {
            ++fPos;
            left = Add({QStringLiteral("and"), -1, {}, left, ParseUnary()});
        }
        return left;
    }

    int ParseUnary()
    {
        if (IsWord("not")) {
            ++fPos;
            // NOT takes just the next unary expression: "not a=1 and b=2" means (not a=1) and b=2.
            return Add({QStringLiteral("not"), -1, {}, ParseUnary(), -1});
        }
        if (fPos < fTokens.size() && fTokens[fPos].kind == Token::LParen) {
            ++fPos;
            const int n = ParseOr();
            if (fPos >= fTokens.size() || fTokens[fPos].kind != Token::RParen)
                Fail();
            ++fPos;
            return n;
        }
        const int left = ParseOperand();
        if (IsWord("is")) {
            ++fPos;
            bool negate = false;
            if (IsWord("not")) { negate = true; ++fPos; }
            if (!IsWord("null"))
                Fail();
            ++fPos;
            return Add({negate ? QStringLiteral("notnull") : QStringLiteral("null"), -1, {}, left, -1});
        }
        // A lone operand is no condition: a field or a constant must be followed by a comparison
        // or by IS.
        if (fPos >= fTokens.size() || fTokens[fPos].kind != Token::Op)
            Fail();
        const QString op = fTokens[fPos++].text;
        return Add({op, -1, {}, left, ParseOperand()});
    }

    int ParseOperand()
    {
        if (fPos >= fTokens.size())
            Fail();
        const Token t = fTokens[fPos++];
        switch (t.kind) {
        case Token::Text: return Add({QStringLiteral("const"), -1, t.text});
        case Token::Number: {
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                Fail();
            return Add({QStringLiteral("const"), -1, d});
        }
        case Token::Ident: {
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return Add({QStringLiteral("const"), -1, QVariant()});
            // The name is resolved to a column number at compile time, so SetFields() must have
            // run before the filter is built.
            const int field = fDs.FieldIndexOf(t.text);
            if (field < 0)
                throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено").arg(t.text));
            return Add({QStringLiteral("field"), field, {}});
        }
        default: Fail();
        }
    }

    // Two values that convert to numbers compare as numbers; if either is a date-time both compare
    // as date-times; everything else compares as case-sensitive text. A number against a quoted
    // text therefore compares as text, where "10" sorts before "9".
    static int Compare(const QVariant &a, const QVariant &b)
    {
        const bool an = a.typeId() != QMetaType::QString && a.canConvert<double>();
        const bool bn = b.typeId() != QMetaType::QString && b.canConvert<double>();
        if (an && bn) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return a.toString().compare(b.toString());
    }

    QVariant EvalNode(int i, qsizetype row) const
    {
        const Node &n = fNodes[i];
        if (n.op == QLatin1String("const")) return n.value;
        if (n.op == QLatin1String("field")) return fDs.fStore.Value(row, n.field);
        if (n.op == QLatin1String("and")) return EvalNode(n.left, row).toBool() && EvalNode(n.right, row).toBool();
        if (n.op == QLatin1String("or")) return EvalNode(n.left, row).toBool() || EvalNode(n.right, row).toBool();
        if (n.op == QLatin1String("not")) return !EvalNode(n.left, row).toBool();
        if (n.op == QLatin1String("null")) return EvalNode(n.left, row).isNull();
        if (n.op == QLatin1String("notnull")) return !EvalNode(n.left, row).isNull();
        const QVariant a = EvalNode(n.left, row), b = EvalNode(n.right, row);
        // Nulls do not propagate as in SQL: "=" is true for two nulls, "<>" is true when exactly
        // one side is null, and the ordering operators are false. This is what makes "field =
        // null" work like "field is null".
        if (a.isNull() || b.isNull())
            return n.op == QLatin1String("=") ? (a.isNull() && b.isNull()) : (n.op == QLatin1String("<>") && a.isNull() != b.isNull());
        const int c = Compare(a, b);
        if (n.op == QLatin1String("=")) return c == 0;
        if (n.op == QLatin1String("<>")) return c != 0;
        if (n.op == QLatin1String("<")) return c < 0;
        if (n.op == QLatin1String(">")) return c > 0;
        if (n.op == QLatin1String("<=")) return c <= 0;
        return c >= 0;
    }

    QString fText;
    const TClientDataSet &fDs;
    std::vector<Token> fTokens;
    std::vector<Node> fNodes;
    size_t fPos = 0;
    int fRoot = -1;
};

// ---------------------------------------------------------------- fields

const RowChunk *TField::Stored(qsizetype &row) const
{
    const TClientDataSet *ds = fDataSet;
    // While a record is edited or inserted the buffer holds the current values, so there is no
    // stored cell to read and the caller falls back to Value(). On success row is the position
    // inside the returned chunk, not the record number.
    if (ds->fState != TDataSetState::dsBrowse)
        return nullptr;
    const qsizetype record = ds->CurrentRecord();
    return record < 0 ? nullptr : ds->fStore.Find(record, row);
}

// Reads the edit buffer while editing or inserting, else the store. With no current record the
// result is an invalid variant, which the typed reads turn into 0, false or empty.
QVariant TField::Value() const
{
    if (fDataSet->fState == TDataSetState::dsEdit || fDataSet->fState == TDataSetState::dsInsert)
        return fDataSet->fBuffer.value(fIndex);
    qsizetype row;
    const RowChunk *c = Stored(row);
    return c ? c->Value(row, fIndex) : QVariant();
}

bool TField::IsNull() const
{
    qsizetype row;
    if (const RowChunk *c = Stored(row))
        return c->IsNull(row, fIndex);
    return Value().isNull();
}

// The typed reads take a stored value of their own type straight from its column (a null cell
// holds 0 there, as a null reads); other types and the edit buffer go through the variant.
int TField::AsInteger() const
{
    qsizetype row;
    if (fDef.type == FieldType::Integer)
        if (const RowChunk *c = Stored(row))
            return c->Int32(row, fIndex);
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int r = v.toString().trimmed().toInt(&ok);
        // Blank text reads as 0; only text that is there and is not an integer throws.
        if (!ok && !v.toString().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("\"%1\" не является целым числом (поле %2)").arg(v.toString(), FieldName()));
        return r;
    }
    // A fractional value is rounded, not cut: 2.6 gives 3.
    return v.typeId() == QMetaType::Double ? int(qRound(v.toDouble())) : v.toInt();
}

qint64 TField::AsLargeInt() const
{
    qsizetype row;
    if (fDef.type == FieldType::LargeInt || fDef.type == FieldType::Integer)
        if (const RowChunk *c = Stored(row))
            return fDef.type == FieldType::LargeInt ? c->Int64(row, fIndex) : c->Int32(row, fIndex);
    const QVariant v = Value();
    return v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong();
}

double TField::AsFloat() const
{
    qsizetype row;
    if (fDef.type == FieldType::Float)
        if (const RowChunk *c = Stored(row))
            return c->Float(row, fIndex);
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        // Both separators are accepted, so "1,5" and "1.5" both give 1.5. Only the copy is
        // changed; the error message shows the text as it was.
        const double d = s.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("\"%1\" не является числом (поле %2)").arg(v.toString(), FieldName()));
        return d;
    }
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    qsizetype row;
    if (fDef.type == FieldType::Boolean)
        if (const RowChunk *c = Stored(row))
            return c->Bool(row, fIndex);
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Any other text, including an empty one, reads as false.
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return v.toBool();
}

QString TField::AsString() const
{
    qsizetype row;
    const QLocale &locale = fDataSet->fLocale;
    if (const RowChunk *c = Stored(row)) {
        if (fDef.type == FieldType::String)
            return c->Text(row, fIndex);
        if (c->IsNull(row, fIndex))
            return QString();
        switch (fDef.type) {
        case FieldType::Integer: return QString::number(c->Int32(row, fIndex));
        case FieldType::LargeInt: return QString::number(c->Int64(row, fIndex));
        // 15 significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the locale's
        // decimal separator.
        case FieldType::Float: return locale.toString(c->Float(row, fIndex), 'g', 15);
        case FieldType::DateTime: return locale.toString(FromWallMs(c->Int64(row, fIndex)), QLocale::ShortFormat);
        // Types without a case here are converted through the variant below.
        default: break;
        }
    }
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::Double: return locale.toString(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return locale.toString(v.toDateTime(), QLocale::ShortFormat);
    default: return v.toString();
    }
}

QDateTime TField::AsDateTime() const
{
    qsizetype row;
    if (fDef.type == FieldType::DateTime)
        if (const RowChunk *c = Stored(row))
            return c->IsNull(row, fIndex) ? QDateTime() : FromWallMs(c->Int64(row, fIndex));
    return Value().toDateTime();
}

bool TField::AsWallMs(qint64 &Ms) const
{
    qsizetype row;
    if (fDef.type == FieldType::DateTime)
        if (const RowChunk *c = Stored(row)) {
            // A null cell holds 0 in its column, which would pass for a real moment; false lets
            // the caller tell the two apart.
            if (c->IsNull(row, fIndex))
                return false;
            Ms = c->Int64(row, fIndex);
            return true;
        }
    return vlproto::ToWallMs(Value(), Ms);
}

QByteArray TField::AsBytes() const
{
    qsizetype row;
    if (fDef.type == FieldType::Blob)
        if (const RowChunk *c = Stored(row))
            return c->Bytes(row, fIndex);
    return Value().toByteArray();
}

// Changes only the edit buffer, converted to the field's type, and needs a prior Edit() or
// Insert(). The store sees the value when Post() runs, and Cancel() drops it.
void TField::SetValue(const QVariant &v)
{
    TClientDataSet *ds = fDataSet;
    if (ds->fState != TDataSetState::dsEdit && ds->fState != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не в режиме редактирования").arg(ds->Name));
    ds->fBuffer[fIndex] = CoerceToField(v, fDef.type);
    // Marked even when the new value equals the old one; Post() copies just the marked fields.
    ds->fBufferChanged[fIndex] = true;
}

// ---------------------------------------------------------------- view

void TClientDataSet::View::SetAll(qsizetype count)
{
    // In this mode the view holds no list: view index and record number are the same, and only the
    // count is kept.
    fAll = true;
    fCount = count;
    fBase = 0;
    fList.clear();
}

void TClientDataSet::View::SetList()
{
    // In this mode fList holds the record numbers shown, and fBase is the view index of its first
    // element.
    fAll = false;
    fCount = 0;
    fBase = 0;
    fList.clear();
}

void TClientDataSet::View::Add(qsizetype record)
{
    if (fAll)
        ++fCount;
    else
        fList.push_back(record);
}

void TClientDataSet::View::AddAll(qsizetype first, qsizetype count)
{
    if (fAll) {
        fCount += count;
        return;
    }
    for (qsizetype i = 0; i < count; ++i)
        fList.push_back(first + i);
}

void TClientDataSet::View::Erase(qsizetype i)
{
    if (fAll) {
        // Removing one record breaks the rule that index equals record number, so the list is
        // written out first. Of 4 records, erasing index 1 leaves 0, 2, 3.
        fList.resize(size_t(fCount));
        for (qsizetype r = 0; r < fCount; ++r)
            fList[size_t(r)] = r;
        fAll = false;
        fCount = 0;
    }
    fList.erase(fList.begin() + (i - fBase));
}

void TClientDataSet::View::DropBefore(qsizetype i)
{
    // Erasing the front moves the rest of the list, so it waits until at least 4096 entries, and
    // at least half of the list, lie behind the cursor. With 10000 entries, index 4999 drops
    // nothing; index 5000 drops 5000 and makes fBase 5000. View indexes stay valid throughout.
    const qsizetype drop = i - fBase;
    if (fAll || drop < 4096 || drop * 2 < qsizetype(fList.size()))
        return;
    fList.erase(fList.begin(), fList.begin() + drop);
    fBase = i;
}

// ---------------------------------------------------------------- dataset

TClientDataSet::TClientDataSet(const QString &name) : Name(name) {}
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CheckActive() const
{
    if (fState == TDataSetState::dsInactive)
        throw EDatabaseError(QStringLiteral("Набор данных %1 закрыт").arg(Name));
}

// A record being edited or inserted is posted before the cursor moves.
void TClientDataSet::CheckBrowseMode()
{
    CheckActive();
    if (fState != TDataSetState::dsBrowse)
        Post();
}

void TClientDataSet::CheckNotBusy() const
{
    if (fBusy)
        throw EDatabaseError(QStringLiteral("Набор данных %1 ждёт ответа сервера").arg(Name));
}

void TClientDataSet::CheckBrowse() const
{
    CheckActive();
    if (fState != TDataSetState::dsBrowse)
        throw EDatabaseError(QStringLiteral("Набор данных %1 в режиме редактирования").arg(Name));
}

// The cursor has left the first record, or records behind it are gone.
bool TClientDataSet::Passed() const
{
    // Forward-only reading uses this to tell whether going back to the start would still find
    // every record.
    return fCur > 0 || fStore.FirstKept() > 0;
}

void TClientDataSet::CheckNotBack(const char *what) const
{
    if (fForwardOnly)
        throw EDatabaseError(QStringLiteral("Набор данных %1 читается только вперёд: %2").arg(Name, QString::fromUtf8(what)));
}

void TClientDataSet::CheckEditable() const
{
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных %1 только для чтения").arg(Name));
    CheckNotBack("изменение записей невозможно");
}

// Field lookup: the hash takes the ASCII letters of a name folded to lower case and skips the
// rest, so a name hashes alike in any encoding and case; candidates are then compared in full.
namespace {
unsigned CodeUnit(char c) { return uchar(c); }
unsigned CodeUnit(QChar c) { return c.unicode(); }

size_t FoldedHash(QAnyStringView name)
{
    size_t h = 14695981039346656037ull;
    name.visit([&h](auto s) {
        for (auto ch : s) {
            const unsigned c = CodeUnit(ch);
            if (c < 0x80)
                h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
        }
    });
    return h;
}
} // namespace

void TClientDataSet::SetFields(const QVector<FieldDef> &defs)
{
    fDefs = defs;
    fFields.clear();
    // The table size is a power of two and at least twice the field count, so masking replaces a
    // division and a free slot is always left to end a probe. Five fields get 16 slots.
    size_t nSlots = 8;
    while (nSlots < size_t(defs.size()) * 2)
        nSlots *= 2;
    fFieldSlots.assign(nSlots, 0);
    for (int i = 0; i < defs.size(); ++i) {
        fFields.push_back(std::make_unique<TField>(this, i, defs[i]));
        // The lookup works on the half-built table because fDefs is already set and free slots
        // hold 0.
        if (FieldIndexOf(defs[i].name) >= 0)
            continue; // the first of two equal names wins
        size_t k = FoldedHash(defs[i].name) & (nSlots - 1);
        while (fFieldSlots[k])
            k = (k + 1) & (nSlots - 1);
        // Stored as index + 1, since 0 marks a free slot.
        fFieldSlots[k] = i + 1;
    }
    fLocale = QLocale();
}

int TClientDataSet::FieldIndexOf(QAnyStringView name) const
{
    if (fFieldSlots.empty())
        return -1;
    const size_t mask = fFieldSlots.size() - 1;
    for (size_t k = FoldedHash(name) & mask; fFieldSlots[k]; k = (k + 1) & mask) {
        const int i = fFieldSlots[k] - 1;
        if (QAnyStringView::compare(fDefs[i].name, name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TClientDataSet::Matches(qsizetype record) const
{
    return !fFilterExpr || fFilterExpr->Eval(record);
}

void TClientDataSet::AddRows(RowChunk &&rows)
{
    // New records are numbered on from the store's current size; the number must be taken before
    // the chunk is added.
    const qsizetype first = fStore.Size(), n = rows.Size();
    fStore.AddChunk(std::move(rows), !fForwardOnly);
    if (!fFilterExpr) {
        fView.AddAll(first, n);
        return;
    }
    for (qsizetype r = first; r < first + n; ++r)
        if (Matches(r))
            fView.Add(r);
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    OpenAsked(AskOpen());
}

quint32 TClientDataSet::AskOpen()
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Набор данных %1 уже открыт").arg(Name));
    if (!RemoteServer)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не связан с сервером").arg(Name));
    CheckNotBusy();
    // Sends the request without waiting for its reply, so a caller may ask for several datasets
    // first and then pass each id to OpenAsked(). A PacketRecords of 0 or less is sent as -1.
    return RemoteServer->RequestRecords(ProviderName, PacketRecords > 0 ? PacketRecords : -1, true);
}

void TClientDataSet::OpenAsked(quint32 id)
{
    if (Active() || fBusy) {
        // The request is already under way, so its reply has to be given up before the refusal is
        // thrown.
        Abandon(id);
        throw EDatabaseError(Active() ? QStringLiteral("Набор данных %1 уже открыт").arg(Name)
                                      : QStringLiteral("Набор данных %1 ждёт ответа сервера").arg(Name));
    }
    fPacketsAsked = 1;
    // Fixed for as long as the dataset is open: later changes of UniDirectional do not affect
    // records already being read. TakeReply() depends on it, so it is set first.
    fForwardOnly = UniDirectional;
    TakeReply(id, true);
    if (AfterOpen)
        AfterOpen(*this);
}

void TClientDataSet::Abandon(quint32 id)
{
    if (RemoteServer && id)
        RemoteServer->Abandon(id);
}

void TClientDataSet::AbandonPending()
{
    for (const quint32 id : fPending)
        Abandon(id);
    fPending.clear();
}

// Takes in the reply to `id`: every frame of it, or while reading forward only the next frame
// (the rest is taken as the cursor gets there). Opening, the first frame opens the dataset.
// Returns the rows taken in.
int TClientDataSet::TakeReply(quint32 id, bool opening)
{
    // Close() changes the generation, and that is how the code below notices that the dataset it
    // waited for is gone.
    const quint32 generation = fGeneration;
    PacketMsg head;
    std::vector<RowChunk> chunks;
    // The next packet is asked for as soon as this one is here, before its rows are read; a long
    // read keeps kPacketsAhead under way, so that the server need not wait for each request.
    auto arrived = [&](bool eof, bool more) {
        // Nothing is asked ahead while this reply has frames to come, at the end of the data, when
        // packets are unlimited, or after a close.
        if (more || eof || PacketRecords <= 0 || generation != fGeneration)
            return;
        const size_t ahead = fPacketsAsked >= kLongRead ? kPacketsAhead : 1;
        // Tops the queue up to the wanted depth: one request at first, kPacketsAhead once
        // kLongRead packets have been asked for.
        while (fPending.size() < ahead) {
            ++fPacketsAsked;
            fPending.push_back(RemoteServer->RequestRecords(ProviderName, PacketRecords, false));
        }
    };
    // Kept rows are gathered frame by frame into a few large chunks: a frame is read straight
    // into the last one while it has room for twice the largest frame so far, else into memory
    // freed by the frame before and then gathered.
    qsizetype frameRows = 0;
    Exchange([&] {
        do {
            RowChunk *last = chunks.empty() ? nullptr : &chunks.back();
            if (!fForwardOnly && last && last->Capacity() - last->Size() >= 2 * frameRows) {
                const qsizetype before = last->Size();
                RemoteServer->ReadPacket(id, head, *last, arrived);
                frameRows = std::max(frameRows, last->Size() - before);
                // Goes to the loop's condition, so a frame read straight into the last chunk still
                // checks whether more follow.
                continue;
            }
            RowChunk rows;
            RemoteServer->ReadPacket(id, head, rows, arrived);
            frameRows = std::max(frameRows, rows.Size());
            GatherRows(chunks, std::move(rows), !fForwardOnly);
        } while (head.more && !fForwardOnly);
    });
    if (generation != fGeneration) {
        // Closed while waiting: the rows belong to no one.
        if (head.more)
            RemoteServer->Abandon(id);
        return 0;
    }
    if (head.more)
        fPending.push_front(id); // read forward only: the rest of this reply comes as the cursor gets there
    else if (head.eof)
        AbandonPending(); // asked past the end
    if (opening) {
        fStore.Reset(head.fields);
        fChanges.clear();
        fDeleted.clear();
        fGone.clear();
        fGoneCount = 0;
        // The order matters: the filter looks its fields up in the table SetFields() builds, and
        // the view's mode depends on whether there is a filter.
        SetFields(head.fields);
        BuildFilterExpr();
        if (fFilterExpr)
            fView.SetList();
        else
            fView.SetAll(0);
        fState = TDataSetState::dsBrowse;
        fFromProvider = true;
    }
    fEof = head.eof;
    const qsizetype before = fView.Size();
    int n = 0;
    for (RowChunk &c : chunks) {
        n += int(c.Size());
        AddRows(std::move(c));
    }
    // Rows that arrive in an empty view need a cursor; otherwise it would stay at -1 beside
    // existing records.
    if (opening || (before == 0 && fView.Size() > 0))
        ToFirst();
    return n;
}

void TClientDataSet::CreateDataSet(const QVector<FieldDef> &fields, const QVector<Row> &rows)
{
    // Closes first, so an open dataset loses its records and its change log and fires AfterClose.
    Close();
    fForwardOnly = false;
    fStore.Reset(fields);
    SetFields(fields);
    BuildFilterExpr();
    if (fFilterExpr)
        fView.SetList();
    else
        fView.SetAll(0);
    fState = TDataSetState::dsBrowse;
    // Local rows have no provider: GetNextPacket() then returns 0 and ApplyUpdates() throws.
    fFromProvider = false;
    fEof = true;
    RowChunk chunk(fields);
    chunk.Reserve(rows.size());
    for (const Row &r : rows)
        chunk.Append(r);
    AddRows(std::move(chunk));
    First();
}

bool TClientDataSet::RecordsMovable() const
{
    // The store can change hands only when it is complete and shown unfiltered and unchanged: the
    // receiver shows records 0 to n-1 and gets neither log nor gone marks.
    return fState == TDataSetState::dsBrowse && fEof && fPending.empty() && !fForwardOnly && !fFiltered && !fFilterExpr && fChanges.empty()
           && fDeleted.empty() && fGoneCount == 0 && fStore.FirstKept() == 0 && fView.Size() == fStore.Size() && fBusy == 0;
}

void TClientDataSet::MoveRecordsTo(TClientDataSet &Into)
{
    if (&Into == this || !RecordsMovable())
        throw EDatabaseError(QStringLiteral("Записи набора данных не могут быть переданы."));
    // Creates the receiver with the same fields and no rows; its empty store is then replaced by
    // this one.
    Into.CreateDataSet(fDefs);
    Into.fLocale = fLocale;
    Into.fStore = std::move(fStore);
    Into.fView.SetAll(Into.fStore.Size());
    Into.First();
    // Gives the moved-from store a defined state again before Close() works on it.
    fStore.Reset(fDefs);
    Close();
}

quint32 TClientDataSet::NewGeneration()
{
    // One counter serves all datasets and is atomic, so two calls get different numbers even from
    // different threads.
    static std::atomic<quint32> last{0};
    return ++last;
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    AbandonPending();
    // Tells a TakeReply() or ApplyUpdates() still waiting further up the stack that its records
    // are gone.
    fGeneration = NewGeneration();
    fState = TDataSetState::dsInactive;
    fStore.Reset({});
    fView.SetAll(0);
    fChanges.clear();
    fDeleted.clear();
    fGone.clear();
    fGoneCount = 0;
    fCur = -1;
    fEofFlag = fBofFlag = true;
    // The compiled filter holds column numbers of the fields just closed. Its text and the on/off
    // flag stay and are compiled again at the next opening.
    fFilterExpr.reset();
    if (AfterClose)
        AfterClose(*this);
}

int TClientDataSet::GetNextPacket()
{
    CheckActive();
    // Both are tested because an outstanding reply may still hold rows.
    if ((fEof && fPending.empty()) || !fFromProvider)
        return 0;
    CheckNotBusy();
    quint32 id;
    if (fPending.empty()) {
        ++fPacketsAsked;
        id = RemoteServer->RequestRecords(ProviderName, PacketRecords > 0 ? PacketRecords : -1, false);
    } else {
        // Replies are taken in the order they were asked for, which keeps the records in the
        // provider's order.
        id = fPending.front();
        fPending.pop_front();
    }
    return TakeReply(id, false);
}

bool TClientDataSet::FetchMoreIfNeeded()
{
    if (!FetchOnDemand || !fFromProvider)
        return false;
    const qsizetype before = fView.Size();
    // One packet may not be enough: with a filter all its rows can be rejected, so packets are
    // fetched until the view grows, the data ends or the dataset is closed.
    while ((!fEof || !fPending.empty()) && fView.Size() == before && Active())
        GetNextPacket();
    return fView.Size() > before;
}

TField *TClientDataSet::FindField(QAnyStringView name)
{
    const int i = FieldIndexOf(name);
    return i < 0 ? nullptr : fFields[size_t(i)].get();
}

TField &TClientDataSet::FieldByName(QAnyStringView name)
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: поле \"%2\" не найдено").arg(Name, name.toString()));
    return *f;
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &d : fDefs)
        names << d.name;
    return names;
}

qsizetype TClientDataSet::CurrentRecord() const
{
    return fCur < 0 || fCur >= fView.Size() ? -1 : fView.At(fCur);
}

// Clamps the index to the view and gives -1 for an empty one. It leaves the begin and end flags
// alone; callers set them afterwards.
void TClientDataSet::SetCursor(qsizetype viewIndex)
{
    fCur = fView.Size() == 0 ? -1 : qBound<qsizetype>(0, viewIndex, fView.Size() - 1);
    Moved();
}

// Reading forward only, the packets behind the cursor go.
void TClientDataSet::Moved()
{
    if (!fForwardOnly || fCur < 0)
        return;
    // The view is asked for the record number first; only then may its entries before the cursor
    // go.
    fStore.ReleaseBefore(fView.At(fCur));
    fView.DropBefore(fCur);
}

void TClientDataSet::First()
{
    // Posts a pending edit, whereas Next(), Prior() and Last() refuse to run during one.
    CheckBrowseMode();
    if (Passed())
        CheckNotBack("к первой записи вернуться нельзя");
    ToFirst();
}

void TClientDataSet::ToFirst()
{
    SetCursor(0);
    fBofFlag = true;
    fEofFlag = fView.Size() == 0;
}

void TClientDataSet::Next()
{
    CheckBrowse();
    if (fView.Size() == 0) {
        fEofFlag = true;
        return;
    }
    // At the last loaded record more rows are fetched first. When none come the cursor stays on
    // that record and only the end flag is set, which is what ends a reading loop.
    if (fCur + 1 >= fView.Size() && !FetchMoreIfNeeded()) {
        fEofFlag = true;
        return;
    }
    SetCursor(fCur + 1);
    fBofFlag = false;
}

void TClientDataSet::Prior()
{
    CheckBrowse();
    CheckNotBack("переход к предыдущей записи невозможен");
    if (fCur <= 0) {
        fBofFlag = true;
        return;
    }
    --fCur;
    fEofFlag = false;
}

void TClientDataSet::Last()
{
    CheckBrowse();
    if (FetchOnDemand)
        while ((!fEof || !fPending.empty()) && fFromProvider && Active()) {
            GetNextPacket();
            if (fForwardOnly && fView.Size() > 0)
                SetCursor(fView.Size() - 1);
        }
    SetCursor(fView.Size() - 1);
    fEofFlag = true;
    fBofFlag = fView.Size() == 0;
}

void TClientDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    if (recNo - 1 < fCur)
        CheckNotBack("переход к прочитанным записям невозможен");
    // recNo counts from 1: record 5 is view index 4. Nothing is fetched; a number past the loaded
    // records lands on the last of them.
    SetCursor(recNo - 1);
    fEofFlag = fBofFlag = fView.Size() == 0;
}

// Searches from the first record in view order, fetching packets as needed. If nothing matches it
// returns false and leaves the cursor where it was. Field names are separated by ";", and with
// several fields keyValues must be a list of the same length.
bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowse();
    if (Passed())
        CheckNotBack("поиск среди прочитанных записей невозможен");
    QVector<int> idx;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        idx << FieldByName(name.trimmed()).Index();
    const QVariantList values = idx.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != idx.size())
        throw EDatabaseError(QStringLiteral("Число значений поиска не совпадает с числом полей"));
    // Keys of other types compare in their field's type.
    QVariantList coerced;
    // Used for types without a comparison of their own below: a key given as the text "5" then
    // equals an integer 5.
    for (int k = 0; k < idx.size(); ++k)
        coerced << CoerceToField(values[k], fDefs[idx[k]].type);
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](qsizetype record) {
        for (int k = 0; k < idx.size(); ++k) {
            const QVariant have = fStore.Value(record, idx[k]);
            const QVariant &want = values[k];
            if (have.isNull() || want.isNull()) {
                // A null key finds only null cells, and a null cell matches no other key.
                if (have.isNull() != want.isNull())
                    return false;
                continue;
            }
            const FieldType t = fDefs[idx[k]].type;
            if (t == FieldType::String) {
                const QString h = have.toString(), w = want.toString();
                // With partialKey the cell has to begin with the key: "ab" finds "abc".
                if (options.partialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                    return false;
            } else if (t == FieldType::Float) {
                if (have.toDouble() != want.toDouble())
                    return false;
            } else if (t == FieldType::DateTime) {
                if (have.toDateTime() != want.toDateTime())
                    return false;
            } else if (coerced[k] != have) {
                return false;
            }
        }
        return true;
    };
    for (qsizetype i = 0;; ++i) {
        if (i >= fView.Size() && !FetchMoreIfNeeded())
            return false;
        if (!Active())
            return false;
        if (matches(fView.At(i))) {
            SetCursor(i);
            fEofFlag = fBofFlag = false;
            return true;
        }
    }
}

void TClientDataSet::RebuildView()
{
    const qsizetype first = fStore.FirstKept(), n = fStore.Size();
    // Index equals record number only if nothing is filtered, deleted or released; then no list is
    // needed.
    if (!fFilterExpr && fGoneCount == 0 && first == 0) {
        fView.SetAll(n);
        return;
    }
    fView.SetList();
    // fGone grows only as far as the highest record marked, so records past its end count as
    // present.
    for (qsizetype r = first; r < n; ++r)
        if ((size_t(r) >= fGone.size() || !fGone[size_t(r)]) && Matches(r))
            fView.Add(r);
}

void TClientDataSet::BuildFilterExpr()
{
    fFilterExpr.reset();
    if (fFiltered && !fFilter.trimmed().isEmpty())
        fFilterExpr = std::make_unique<FilterExpr>(fFilter, *this);
}

void TClientDataSet::SetFilter(const QString &expr)
{
    if (fFiltered && Active()) {
        CheckBrowseMode();
        // Checked before the text is replaced, so a refused change leaves the old filter in force.
        // Records already released could not be tested against a new one.
        if (Passed())
            CheckNotBack("фильтр можно изменить только до чтения");
    }
    fFilter = expr;
    if (fFiltered && Active()) {
        // While filtering is off or the dataset is closed the text is just kept; it is compiled
        // when either changes.
        BuildFilterExpr();
        RebuildView();
        ToFirst();
    }
}

void TClientDataSet::SetFiltered(bool v)
{
    if (Active()) {
        CheckBrowseMode();
        if (Passed())
            CheckNotBack("фильтр можно изменить только до чтения");
    }
    fFiltered = v;
    if (!Active())
        return;
    BuildFilterExpr();
    RebuildView();
    ToFirst();
}

void TClientDataSet::Edit()
{
    CheckActive();
    // A second Edit() while editing or inserting keeps the buffer and the values already set.
    if (fState != TDataSetState::dsBrowse)
        return;
    CheckEditable();
    const qsizetype record = CurrentRecord();
    if (record < 0)
        throw EDatabaseError(QStringLiteral("Набор данных %1 пуст: нечего изменять").arg(Name));
    // The buffer is a working copy. The store stays untouched until Post(), so Cancel() needs to
    // reset only the state.
    fBuffer = fStore.GetRow(record);
    fBufferChanged = QVector<bool>(fDefs.size(), false);
    fState = TDataSetState::dsEdit;
}

void TClientDataSet::Insert()
{
    CheckBrowse();
    CheckEditable();
    // A new row starts with empty values and gets no record number yet; until Post() the cursor
    // stays on the old record.
    fBuffer = Row(fDefs.size());
    fBufferChanged = QVector<bool>(fDefs.size(), false);
    fState = TDataSetState::dsInsert;
}

void TClientDataSet::Post()
{
    CheckActive();
    if (fState != TDataSetState::dsBrowse)
        CheckNotBusy();
    if (fState == TDataSetState::dsEdit) {
        const qsizetype record = CurrentRecord();
        auto it = fChanges.find(record);
        // The original is saved before the store is overwritten, and only by the first edit since
        // the log was cleared. If a field goes 1, 2, 3 over two edits, the log still holds 1, the
        // value the provider knows. Editing an inserted record keeps it an insert.
        if (it == fChanges.end())
            it = fChanges.emplace(record, Change{Status::Modified, fStore.GetRow(record), QVector<bool>(fDefs.size(), false)}).first;
        for (int i = 0; i < fDefs.size(); ++i)
            if (fBufferChanged[i]) {
                fStore.Set(record, i, fBuffer[i]);
                it->second.changed[i] = true;
            }
    } else if (fState == TDataSetState::dsInsert) {
        const qsizetype record = fStore.Append(fBuffer);
        fChanges[record] = Change{Status::Inserted, Row(), fBufferChanged};
        // A posted insert goes to the end of the view without a filter test, so the user does not
        // lose sight of it.
        fView.Add(record);
        fCur = fView.Size() - 1;
    }
    fState = TDataSetState::dsBrowse;
    fEofFlag = fBofFlag = false;
}

void TClientDataSet::Cancel()
{
    if (fState == TDataSetState::dsEdit || fState == TDataSetState::dsInsert)
        fState = TDataSetState::dsBrowse;
}

void TClientDataSet::Delete()
{
    CheckBrowse();
    CheckNotBusy();
    CheckEditable();
    if (fCur < 0)
        throw EDatabaseError(QStringLiteral("Набор данных %1 пуст: нечего удалять").arg(Name));
    const qsizetype record = fView.At(fCur);
    const auto it = fChanges.find(record);
    // An untouched record is logged as it stands, an edited one with its original values. One
    // inserted here leaves no trace in the log, because the server never had it.
    if (it == fChanges.end())
        fDeleted.push_back({record, fStore.GetRow(record)});
    else if (it->second.status == Status::Modified)
        fDeleted.push_back({record, std::move(it->second.original)});
    if (it != fChanges.end())
        fChanges.erase(it);
    if (fGone.size() <= size_t(record))
        fGone.resize(size_t(record) + 1);
    fGone[size_t(record)] = true;
    ++fGoneCount;
    // Only this record leaves the view: records edited out of the filter stay until it is applied again.
    fView.Erase(fCur);
    // The record after the deleted one moves into its place. If the last was deleted the cursor
    // steps back: of 3 records, deleting index 2 leaves it on index 1.
    SetCursor(fCur);
    fEofFlag = fView.Size() == 0;
    fBofFlag = fBofFlag || fView.Size() == 0;
}

int TClientDataSet::ChangeCount() const
{
    return int(fDeleted.size() + fChanges.size());
}

void TClientDataSet::CancelUpdates()
{
    CheckBrowse();
    CheckNotBusy();
    for (auto &[record, change] : fChanges) {
        if (change.status == Status::Inserted) {
            // An inserted record is only marked gone, not removed, so the numbers of the other
            // records do not change.
            if (fGone.size() <= size_t(record))
                fGone.resize(size_t(record) + 1);
            fGone[size_t(record)] = true;
            ++fGoneCount;
            continue;
        }
        for (int i = 0; i < fDefs.size(); ++i)
            if (change.changed[i])
                fStore.Set(record, i, change.original[i]);
    }
    for (Deleted &d : fDeleted) {
        // All fields are restored, not only changed ones, because the record may have been edited
        // before it was deleted. Its gone mark exists already, since Delete() made room for it.
        for (int i = 0; i < fDefs.size(); ++i)
            fStore.Set(d.record, i, d.original[i]);
        fGone[size_t(d.record)] = false;
        --fGoneCount;
    }
    fChanges.clear();
    fDeleted.clear();
    RebuildView();
    First();
}

// Forgets the log and keeps the data: edited values and inserted rows stay and deleted rows stay
// gone, but none of it can be sent or cancelled any more.
void TClientDataSet::MergeChangeLog()
{
    CheckNotBusy();
    fChanges.clear();
    fDeleted.clear();
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckNotBusy();
    if (fState != TDataSetState::dsBrowse)
        Post();
    if (!RemoteServer || !fFromProvider)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не связан с провайдером").arg(Name));
    ApplyUpdatesMsg msg;
    msg.provider = ProviderName;
    msg.maxErrors = maxErrors;
    msg.fields = fDefs;
    // Deletes go first, then the changes in the log's order. The server's errors name rows by this
    // position, so changed records the store number of each row after the deletes.
    for (const Deleted &d : fDeleted)
        msg.rows.append({DeltaKind::Delete, d.original, Row(), {}});
    std::vector<qsizetype> changed;
    for (const auto &[record, change] : fChanges) {
        if (change.status == Status::Modified)
            msg.rows.append({DeltaKind::Modify, change.original, fStore.GetRow(record), change.changed});
        else
            msg.rows.append({DeltaKind::Insert, Row(fDefs.size()), fStore.GetRow(record), change.changed});
        changed.push_back(record);
    }
    fLastErrors.clear();
    if (msg.rows.isEmpty())
        return 0;
    // Remembered before the wait, to be compared once the reply is here.
    const quint32 generation = fGeneration;
    const ApplyResultMsg result = Exchange([&] { return RemoteServer->ApplyUpdates(msg); });
    QVector<bool> failed(msg.rows.size(), false);
    for (const ApplyError &e : result.errors) {
        if (e.row >= 0 && e.row < failed.size())
            failed[e.row] = true;
        fLastErrors << e.text;
    }
    // A negative maxErrors sets no limit. With 0, a single error means nothing was taken, and the
    // whole log stays for another try.
    const bool rolledBack = maxErrors >= 0 && result.errorCount > maxErrors;
    // Closed while waiting: the records the log was taken from are gone.
    if (!rolledBack && generation == fGeneration) {
        // Rows the server took leave the change log; failed rows stay in it.
        const int deletes = int(fDeleted.size());
        std::vector<Deleted> stillDeleted;
        for (int i = 0; i < deletes; ++i)
            if (failed[i])
                stillDeleted.push_back(std::move(fDeleted[size_t(i)]));
        fDeleted = std::move(stillDeleted);
        const int idField = FieldIndexOf(u"Id");
        for (int i = deletes; i < msg.rows.size(); ++i) {
            if (failed[i])
                continue;
            // Turns a message row back into its record: with 2 deletes, row 3 is changed[1].
            const qsizetype record = changed[size_t(i - deletes)];
            // An inserted record without an Id takes the one the server assigned, so that later
            // edits of it can be matched; an Id set by the user is kept.
            if (msg.rows[i].kind == DeltaKind::Insert && idField >= 0 && fStore.Value(record, idField).isNull()
                && i < result.insertedIds.size() && result.insertedIds[i] != 0)
                fStore.Set(record, idField, result.insertedIds[i]);
            fChanges.erase(record);
        }
    }
    if (result.errorCount > 0 && ApplyErrorReporter)
        ApplyErrorReporter(*this, result.errorCount, fLastErrors);
    return result.errorCount;
}

// Edits the current record in one go and sends it. The whole change log is sent, so earlier unsent
// edits go along. A failed row keeps its new values in the store and its place in the log.
bool WriteFieldsOrShow(TClientDataSet &ds, const QMap<QString, QVariant> &Values, const QString &FailMessage)
{
    ds.Edit();
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        ds.FieldByName(it.key()).SetValue(it.value());
    ds.Post();
    return ApplyUpdatesOrShow(ds, FailMessage);
}

bool ApplyUpdatesOrShow(TClientDataSet &ds, const QString &FailMessage)
{
    int errors = 0;
    {
        // The general reporter is switched off for this call so that the user sees FailMessage
        // instead of its report.
        auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, nullptr);
        struct Restore
        {
            decltype(saved) &s;
            // Restored in a destructor, so the reporter comes back even when ApplyUpdates()
            // throws.
            ~Restore() { TClientDataSet::ApplyErrorReporter = std::move(s); }
        } restore{saved};
        // With -1 there is no error limit: the rows the server accepts are kept even if others
        // fail.
        errors = ds.ApplyUpdates(-1);
    }
    if (errors > 0) {
        if (!FailMessage.isEmpty())
            ShowMessage(FailMessage);
        return false;
    }
    return true;
}
