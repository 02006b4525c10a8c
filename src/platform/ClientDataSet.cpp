#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/SocketConnection.h"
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
    FilterExpr(const QString &text, const TClientDataSet &ds) : fText(text), fDs(ds)
    {
        Tokenize();
        fRoot = ParseOr();
        if (fPos != fTokens.size())
            Fail();
    }
    bool Eval(const Row &row) const { return EvalNode(fRoot, row).toBool(); }

private:
    struct Token { enum Kind { Ident, Number, Text, Op, LParen, RParen } kind; QString text; };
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
                fTokens.push_back({Token::Ident, s.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (QStringLiteral("=<>").contains(c)) {
                QString op = c;
                if (i + 1 < s.size() && (s.mid(i, 2) == QLatin1String("<>") || s.mid(i, 2) == QLatin1String("<=") || s.mid(i, 2) == QLatin1String(">=")))
                    op = s.mid(i, 2);
                fTokens.push_back({Token::Op, op});
                i += op.size();
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < s.size() && s[i + 1].isDigit())) {
                int j = i + 1;
                while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')))
                    ++j;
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
            const auto it = fDs.fFieldIndex.constFind(t.text.toLower());
            if (it == fDs.fFieldIndex.constEnd())
                throw EDatabaseError(QStringLiteral("Поле \"%1\" не найдено").arg(t.text));
            return Add({QStringLiteral("field"), it.value(), {}});
        }
        default: Fail();
        }
    }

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

    QVariant EvalNode(int i, const Row &row) const
    {
        const Node &n = fNodes[i];
        if (n.op == QLatin1String("const")) return n.value;
        if (n.op == QLatin1String("field")) return DateTimeCell(row.value(n.field));
        if (n.op == QLatin1String("and")) return EvalNode(n.left, row).toBool() && EvalNode(n.right, row).toBool();
        if (n.op == QLatin1String("or")) return EvalNode(n.left, row).toBool() || EvalNode(n.right, row).toBool();
        if (n.op == QLatin1String("not")) return !EvalNode(n.left, row).toBool();
        if (n.op == QLatin1String("null")) return EvalNode(n.left, row).isNull();
        if (n.op == QLatin1String("notnull")) return !EvalNode(n.left, row).isNull();
        const QVariant a = EvalNode(n.left, row), b = EvalNode(n.right, row);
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

QVariant TField::Value() const
{
    if (fDataSet->fState == TDataSetState::dsEdit || fDataSet->fState == TDataSetState::dsInsert)
        return fDataSet->fBuffer.value(fIndex);
    const Row *r = fDataSet->CurrentRow();
    if (!r)
        return QVariant();
    return fDef.type == FieldType::DateTime ? DateTimeCell(r->value(fIndex)) : r->value(fIndex);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int r = v.toString().trimmed().toInt(&ok);
        if (!ok && !v.toString().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("\"%1\" не является целым числом (поле %2)").arg(v.toString(), FieldName()));
        return r;
    }
    return v.typeId() == QMetaType::Double ? int(qRound(v.toDouble())) : v.toInt();
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const double d = s.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("\"%1\" не является числом (поле %2)").arg(v.toString(), FieldName()));
        return d;
    }
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return v.toBool();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    default: return v.toString();
    }
}

QDateTime TField::AsDateTime() const { return Value().toDateTime(); }
QByteArray TField::AsBytes() const { return Value().toByteArray(); }

void TField::SetValue(const QVariant &v)
{
    TClientDataSet *ds = fDataSet;
    if (ds->fState != TDataSetState::dsEdit && ds->fState != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не в режиме редактирования").arg(ds->Name));
    ds->fBuffer[fIndex] = CoerceToField(v, fDef.type);
    ds->fBufferChanged[fIndex] = true;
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

void TClientDataSet::SetFields(const QVector<FieldDef> &defs)
{
    fDefs = defs;
    fFields.clear();
    fFieldIndex.clear();
    for (int i = 0; i < defs.size(); ++i) {
        fFields.push_back(std::make_unique<TField>(this, i, defs[i]));
        fFieldIndex.insert(defs[i].name.toLower(), i);
    }
}

void TClientDataSet::AddRows(QVector<Row> &&rows)
{
    fRecords.reserve(fRecords.size() + rows.size());
    for (Row &r : rows) {
        Record rec;
        rec.values = std::move(r);
        fRecords.push_back(std::move(rec));
        if (!fFiltered || Matches(fRecords.back()))
            fView.push_back(int(fRecords.size()) - 1);
    }
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    if (!RemoteServer)
        throw EDatabaseError(QStringLiteral("Набор данных %1 не связан с сервером").arg(Name));
    CheckNotBusy();
    const int count = PacketRecords > 0 ? PacketRecords : -1;
    PacketMsg p = Exchange([&] { return RemoteServer->GetRecords(ProviderName, count, true); });
    fRecords.clear();
    fDeleted.clear();
    fView.clear();
    SetFields(p.fields);
    BuildFilterExpr();
    fState = TDataSetState::dsBrowse;
    fFromProvider = true;
    fEof = p.eof;
    AddRows(std::move(p.rows));
    Prefetch();
    First();
    if (AfterOpen)
        AfterOpen(*this);
}

void TClientDataSet::CreateDataSet(const QVector<FieldDef> &fields, const QVector<Row> &rows)
{
    Close();
    SetFields(fields);
    BuildFilterExpr();
    fState = TDataSetState::dsBrowse;
    fFromProvider = false;
    fEof = true;
    QVector<Row> copy = rows;
    for (Row &r : copy)
        r.resize(fields.size());
    AddRows(std::move(copy));
    First();
}

// While the rows of one packet are taken in, the server already reads the next one.
void TClientDataSet::Prefetch()
{
    fPrefetchId = 0;
    if (!fEof && fFromProvider && PacketRecords > 0 && RemoteServer)
        fPrefetchId = RemoteServer->RequestRecords(ProviderName, PacketRecords, false);
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    if (fPrefetchId && RemoteServer)
        RemoteServer->Abandon(fPrefetchId);
    fPrefetchId = 0;
    ++fGeneration;
    fState = TDataSetState::dsInactive;
    fRecords.clear();
    fDeleted.clear();
    fView.clear();
    fCur = -1;
    fEofFlag = fBofFlag = true;
    fFilterExpr.reset();
    if (AfterClose)
        AfterClose(*this);
}

int TClientDataSet::GetNextPacket()
{
    CheckActive();
    if (fEof || !fFromProvider)
        return 0;
    CheckNotBusy();
    const quint32 pending = fPrefetchId;
    fPrefetchId = 0;
    const quint32 generation = fGeneration;
    PacketMsg p = Exchange([&] {
        return pending ? RemoteServer->WaitPacket(pending)
                       : RemoteServer->GetRecords(ProviderName, PacketRecords > 0 ? PacketRecords : -1, false);
    });
    if (generation != fGeneration)
        return 0; // closed while waiting: the packet belongs to no one
    fEof = p.eof;
    Prefetch();
    const int n = p.rows.size();
    const bool wasEmpty = fView.empty();
    AddRows(std::move(p.rows));
    if (wasEmpty && !fView.empty())
        ToFirst();
    return n;
}

bool TClientDataSet::FetchMoreIfNeeded()
{
    if (!FetchOnDemand || fEof || !fFromProvider)
        return false;
    const size_t before = fView.size();
    while (!fEof && fView.size() == before)
        GetNextPacket();
    return fView.size() > before;
}

TField *TClientDataSet::FindField(const QString &name)
{
    const auto it = fFieldIndex.constFind(name.toLower());
    return it == fFieldIndex.constEnd() ? nullptr : fFields[it.value()].get();
}

TField &TClientDataSet::FieldByName(const QString &name)
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: поле \"%2\" не найдено").arg(Name, name));
    return *f;
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &d : fDefs)
        names << d.name;
    return names;
}

const Row *TClientDataSet::CurrentRow() const
{
    if (fCur < 0 || fCur >= int(fView.size()))
        return nullptr;
    return &fRecords[fView[fCur]].values;
}

void TClientDataSet::SetCursor(int viewIndex)
{
    fCur = fView.empty() ? -1 : qBound(0, viewIndex, int(fView.size()) - 1);
}

void TClientDataSet::First()
{
    CheckBrowseMode();
    ToFirst();
}

void TClientDataSet::ToFirst()
{
    SetCursor(0);
    fBofFlag = true;
    fEofFlag = fView.empty();
}

void TClientDataSet::Next()
{
    CheckBrowse();
    if (fView.empty()) {
        fEofFlag = true;
        return;
    }
    if (fCur + 1 >= int(fView.size()) && !FetchMoreIfNeeded()) {
        fEofFlag = true;
        return;
    }
    ++fCur;
    fBofFlag = false;
}

void TClientDataSet::Prior()
{
    CheckBrowse();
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
        while (!fEof && fFromProvider)
            GetNextPacket();
    SetCursor(int(fView.size()) - 1);
    fEofFlag = true;
    fBofFlag = fView.empty();
}

void TClientDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    SetCursor(recNo - 1);
    fEofFlag = fBofFlag = fView.empty();
}

bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowse();
    QVector<int> idx;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        idx << FieldByName(name.trimmed()).Index();
    QVariantList values = idx.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != idx.size())
        throw EDatabaseError(QStringLiteral("Число значений поиска не совпадает с числом полей"));
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](const Row &row) {
        for (int k = 0; k < idx.size(); ++k) {
            const QVariant &have = row.value(idx[k]);
            const QVariant &want = values[k];
            if (have.isNull() || want.isNull()) {
                if (have.isNull() != want.isNull())
                    return false;
                continue;
            }
            const FieldType t = fDefs[idx[k]].type;
            if (t == FieldType::String) {
                const QString h = have.toString(), w = want.toString();
                if (options.partialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                    return false;
            } else if (t == FieldType::Float) {
                if (have.toDouble() != want.toDouble())
                    return false;
            } else if (t == FieldType::DateTime) {
                if (DateTimeCell(have).toDateTime() != want.toDateTime())
                    return false;
            } else if (CoerceToField(want, t) != have) {
                return false;
            }
        }
        return true;
    };
    for (size_t i = 0;; ++i) {
        if (i >= fView.size() && !FetchMoreIfNeeded())
            return false;
        if (matches(fRecords[fView[i]].values)) {
            SetCursor(int(i));
            fEofFlag = fBofFlag = false;
            return true;
        }
    }
}

bool TClientDataSet::Matches(const Record &r) const
{
    return !fFilterExpr || fFilterExpr->Eval(r.values);
}

void TClientDataSet::RebuildView()
{
    fView.clear();
    for (size_t i = 0; i < fRecords.size(); ++i)
        if (!fFiltered || Matches(fRecords[i]))
            fView.push_back(int(i));
}

void TClientDataSet::BuildFilterExpr()
{
    fFilterExpr.reset();
    if (fFiltered && !fFilter.trimmed().isEmpty())
        fFilterExpr = std::make_unique<FilterExpr>(fFilter, *this);
}

void TClientDataSet::SetFilter(const QString &expr)
{
    if (fFiltered && Active())
        CheckBrowseMode();
    fFilter = expr;
    if (fFiltered && Active()) {
        BuildFilterExpr();
        RebuildView();
        ToFirst();
    }
}

void TClientDataSet::SetFiltered(bool v)
{
    if (Active())
        CheckBrowseMode();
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
    if (fState != TDataSetState::dsBrowse)
        return;
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных %1 только для чтения").arg(Name));
    const Row *r = CurrentRow();
    if (!r)
        throw EDatabaseError(QStringLiteral("Набор данных %1 пуст: нечего изменять").arg(Name));
    fBuffer = *r;
    for (int i = 0; i < fDefs.size(); ++i)
        if (fDefs[i].type == FieldType::DateTime)
            fBuffer[i] = DateTimeCell(fBuffer[i]);
    fBufferChanged = QVector<bool>(fDefs.size(), false);
    fState = TDataSetState::dsEdit;
}

void TClientDataSet::Insert()
{
    CheckBrowse();
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных %1 только для чтения").arg(Name));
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
        Record &rec = fRecords[fView[fCur]];
        if (rec.status == Record::Unchanged) {
            rec.original = rec.values;
            rec.changed = QVector<bool>(fDefs.size(), false);
            rec.status = Record::Modified;
        }
        for (int i = 0; i < fDefs.size(); ++i)
            if (fBufferChanged[i]) {
                rec.values[i] = fBuffer[i];
                rec.changed[i] = true;
            }
    } else if (fState == TDataSetState::dsInsert) {
        Record rec;
        rec.values = fBuffer;
        rec.changed = fBufferChanged;
        rec.status = Record::Inserted;
        fRecords.push_back(std::move(rec));
        fView.push_back(int(fRecords.size()) - 1);
        fCur = int(fView.size()) - 1;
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
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных %1 только для чтения").arg(Name));
    if (fCur < 0)
        throw EDatabaseError(QStringLiteral("Набор данных %1 пуст: нечего удалять").arg(Name));
    const int recIndex = fView[fCur];
    Record rec = std::move(fRecords[recIndex]);
    if (rec.status != Record::Inserted) {
        if (rec.status == Record::Unchanged)
            rec.original = rec.values;
        fDeleted.push_back(std::move(rec));
    }
    fRecords.erase(fRecords.begin() + recIndex);
    // Only this record leaves the view: records edited out of the filter stay until it is applied again.
    fView.erase(fView.begin() + fCur);
    for (int &v : fView)
        if (v > recIndex)
            --v;
    SetCursor(fCur);
    fEofFlag = fView.empty();
    fBofFlag = fBofFlag || fView.empty();
}

int TClientDataSet::ChangeCount() const
{
    int n = int(fDeleted.size());
    for (const Record &r : fRecords)
        n += r.status != Record::Unchanged;
    return n;
}

void TClientDataSet::CancelUpdates()
{
    CheckBrowse();
    CheckNotBusy();
    std::vector<Record> kept;
    for (Record &r : fRecords) {
        if (r.status == Record::Inserted)
            continue;
        if (r.status == Record::Modified)
            r.values = r.original;
        r.status = Record::Unchanged;
        kept.push_back(std::move(r));
    }
    for (Record &r : fDeleted) {
        r.values = r.original;
        r.status = Record::Unchanged;
        kept.push_back(std::move(r));
    }
    fRecords = std::move(kept);
    fDeleted.clear();
    RebuildView();
    First();
}

void TClientDataSet::MergeChangeLog()
{
    CheckNotBusy();
    for (Record &r : fRecords) {
        r.status = Record::Unchanged;
        r.original.clear();
        r.changed.clear();
    }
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
    std::vector<Record *> sources;
    for (Record &r : fDeleted) {
        msg.rows.append({DeltaKind::Delete, r.original, Row(), {}});
        sources.push_back(&r);
    }
    for (Record &r : fRecords) {
        if (r.status == Record::Modified)
            msg.rows.append({DeltaKind::Modify, r.original, r.values, r.changed});
        else if (r.status == Record::Inserted)
            msg.rows.append({DeltaKind::Insert, Row(fDefs.size()), r.values, r.changed});
        else
            continue;
        sources.push_back(&r);
    }
    fLastErrors.clear();
    if (msg.rows.isEmpty())
        return 0;
    const quint32 generation = fGeneration;
    const ApplyResultMsg result = Exchange([&] { return RemoteServer->ApplyUpdates(msg); });
    QVector<bool> failed(msg.rows.size(), false);
    for (const ApplyError &e : result.errors) {
        if (e.row >= 0 && e.row < failed.size())
            failed[e.row] = true;
        fLastErrors << e.text;
    }
    const bool rolledBack = maxErrors >= 0 && result.errorCount > maxErrors;
    // Closed while waiting: the records the log was taken from are gone.
    if (!rolledBack && generation == fGeneration) {
        // Rows the server took leave the change log; failed rows stay in it.
        const TField *idField = FindField(QStringLiteral("Id"));
        std::vector<Record> stillDeleted;
        for (int i = 0; i < msg.rows.size(); ++i) {
            Record *r = sources[i];
            if (msg.rows[i].kind == DeltaKind::Delete) {
                if (failed[i])
                    stillDeleted.push_back(std::move(*r));
                continue;
            }
            if (failed[i])
                continue;
            if (msg.rows[i].kind == DeltaKind::Insert && idField && r->values[idField->Index()].isNull()
                && i < result.insertedIds.size() && result.insertedIds[i] != 0)
                r->values[idField->Index()] = CoerceToField(result.insertedIds[i], idField->DataType());
            r->status = Record::Unchanged;
            r->original.clear();
            r->changed.clear();
        }
        fDeleted = std::move(stillDeleted);
    }
    if (result.errorCount > 0 && ApplyErrorReporter)
        ApplyErrorReporter(*this, result.errorCount, fLastErrors);
    return result.errorCount;
}

bool ApplyUpdatesOrShow(TClientDataSet &ds, const QString &FailMessage)
{
    int errors = 0;
    {
        auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, nullptr);
        struct Restore
        {
            decltype(saved) &s;
            ~Restore() { TClientDataSet::ApplyErrorReporter = std::move(s); }
        } restore{saved};
        errors = ds.ApplyUpdates(-1);
    }
    if (errors > 0) {
        ShowMessage(FailMessage);
        return false;
    }
    return true;
}
