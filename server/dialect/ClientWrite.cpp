#include "dialect/ClientWrite.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/SqlTokens.h"
#include "dialect/ClientUpdate.h"
#include "dialect/ClientTempersBatch.h"
#include "ServerLog.h"
#include <memory>

using clientsql::Refuse;
using clientsql::Tok;
using clientsql::Token;

namespace {

// The values one statement of a form carries: _Sk a text literal, _Nk a whole number; the same
// placeholder written twice must carry the same value.
using Values = QVector<QVariant>;

// The run of one matched statement: its rows inserted or changed.
class TFormRun
{
public:
    virtual ~TFormRun() = default;
    virtual int Run(const Values &v) = 0;
};

struct TWriteForm
{
    const char *pattern;   // the statement, placeholders _S1.._S9 and _N1.._N9
    const char *key;       // the access key needed at full level
    const char *caption;   // what the refusal names
    std::unique_ptr<TFormRun> (*make)(SqlDb &db);
};

// First Id of an address element with that identifier; 0 (no parent) for an empty or unknown one.
class TParentLookup
{
public:
    explicit TParentLookup(SqlDb &db) : fQuery(db, QStringLiteral("SELECT Id FROM AddrObjs WHERE FIAS_ID = ? ORDER BY Id LIMIT 1")) {}
    int operator()(const QString &fias)
    {
        if (fias.isEmpty())
            return 0;
        fQuery.Reset();
        fQuery.BindAll({fias});
        return fQuery.Next() ? fQuery.Value(0).toInt() : 0;
    }

private:
    SqlQuery fQuery;
};

// An upsert by identifier: the update when a row has it, else the insert.
class TUpsert : public TFormRun
{
public:
    TUpsert(SqlDb &db, const QString &table, const QString &insert, const QString &update)
        : fDb(db), fParent(db), fExists(db, QStringLiteral("SELECT 1 FROM %1 WHERE FIAS_ID = ? LIMIT 1").arg(table)),
          fInsert(db, insert), fUpdate(db, update)
    {
    }

protected:
    // values: the own identifier first, then the parent's identifier, then the columns.
    int Upsert(const QString &fias, const QString &parentFias, QVariantList columns)
    {
        if (fias.trimmed().isEmpty())
            Refuse(QStringLiteral("Пустой идентификатор ФИАС записи"));
        columns.prepend(fParent(parentFias));
        fExists.Reset();
        fExists.BindAll({fias});
        const bool exists = fExists.Next();
        SqlQuery &q = exists ? fUpdate : fInsert;
        columns.append(fias);
        q.Reset();
        q.BindAll(columns);
        q.Exec();
        return fDb.Changes();
    }

private:
    SqlDb &fDb;
    TParentLookup fParent;
    SqlQuery fExists;
    SqlQuery fInsert;
    SqlQuery fUpdate;
};

class TAddrObjUpsert : public TUpsert
{
public:
    explicit TAddrObjUpsert(SqlDb &db)
        : TUpsert(db, QStringLiteral("AddrObjs"),
                  QStringLiteral("INSERT INTO AddrObjs (ParentId, Level, Caption, ShortCap, TypeCaption, FIAS_ID) VALUES (?, ?, ?, ?, ?, ?)"),
                  QStringLiteral("UPDATE AddrObjs SET ParentId = ?, Level = ?, Caption = ?, ShortCap = ?, TypeCaption = ? WHERE FIAS_ID = ?"))
    {
    }
    // _S1 own identifier, _S2 parent's, _N3 level, _S4 name (twice), _S5 name again, _S6 type word.
    int Run(const Values &v) override { return Upsert(v[1].toString(), v[2].toString(), {v[3], v[4], v[5], v[6]}); }
};

class THouseUpsert : public TUpsert
{
public:
    explicit THouseUpsert(SqlDb &db)
        : TUpsert(db, QStringLiteral("Houses"),
                  QStringLiteral("INSERT INTO Houses (ParentId, Number, Block, Structure, PostalCode, FIAS_ID) VALUES (?, ?, ?, ?, ?, ?)"),
                  QStringLiteral("UPDATE Houses SET ParentId = ?, Number = ?, Block = ?, Structure = ?, PostalCode = ? WHERE FIAS_ID = ?"))
    {
    }
    // _S1 own identifier, _S2 the street's, _S3.._S6 number, block, structure, postal code.
    int Run(const Values &v) override { return Upsert(v[1].toString(), v[2].toString(), {v[3], v[4], v[5], v[6]}); }
};

// The forms a write may take. A form joins by its line here.
const TWriteForm kForms[] = {
    {"IF (SELECT COUNT(*) FROM AddrObjs WHERE FIAS_Id=_S1)=0 BEGIN "
     "INSERT AddrObjs (ParentId,Level,Caption,ShortCap,TypeCaption,FIAS_ID) "
     "VALUES((SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id=_S2),_N3,_S4,_S5,_S6,_S1) END ELSE BEGIN "
     "UPDATE AddrObjs SET ParentId=(SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id=_S2),Level=_N3,Caption=_S4,ShortCap=_S5,"
     "TypeCaption=_S6 WHERE FIAS_Id=_S1 END",
     "Dat_Addresses", "адресного справочника", [](SqlDb &db) -> std::unique_ptr<TFormRun> { return std::make_unique<TAddrObjUpsert>(db); }},
    {"IF (SELECT COUNT(*) FROM Houses WHERE FIAS_Id=_S1)=0 BEGIN "
     "INSERT Houses (ParentId,FIAS_Id,Number,Block,Structure,PostalCode) "
     "VALUES((SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id=_S2),_S1,_S3,_S4,_S5,_S6) END ELSE BEGIN "
     "UPDATE Houses SET ParentId=(SELECT TOP 1 Id FROM AddrObjs WHERE FIAS_Id=_S2),Number=_S3,Block=_S4,Structure=_S5,"
     "PostalCode=_S6 WHERE FIAS_Id=_S1 END",
     "Dat_Addresses", "адресного справочника", [](SqlDb &db) -> std::unique_ptr<TFormRun> { return std::make_unique<THouseUpsert>(db); }},
};

// A placeholder word of a pattern: its kind ('S' or 'N') and number; 0 for any other token.
int Placeholder(const Token &t, QChar *kind)
{
    if (t.kind != Tok::Word || t.text.size() != 3 || t.text[0] != QLatin1Char('_'))
        return 0;
    const QChar k = t.text[1];
    if ((k != QLatin1Char('S') && k != QLatin1Char('N')) || !t.text[2].isDigit())
        return 0;
    *kind = k;
    return t.text[2].digitValue();
}

struct TCompiledForm
{
    const TWriteForm *form;
    QVector<Token> tokens;   // without the closing End
};

const QVector<TCompiledForm> &Forms()
{
    static const QVector<TCompiledForm> forms = [] {
        QVector<TCompiledForm> out;
        for (const TWriteForm &f : kForms) {
            QVector<Token> t = clientsql::Tokenize(QString::fromLatin1(f.pattern));
            t.removeLast();
            out.append({&f, t});
        }
        return out;
    }();
    return forms;
}

bool SameWord(const Token &a, const Token &b)
{
    return a.kind == b.kind && (a.kind == Tok::Word ? a.upper == b.upper : a.text == b.text);
}

// Matches a form at position at; on success the values and the position after it.
bool Match(const TCompiledForm &f, const QVector<Token> &text, qsizetype &at, Values &v)
{
    v = Values(10);
    qsizetype i = at;
    for (const Token &p : f.tokens) {
        const Token &t = text[i];
        QChar kind;
        if (const int n = Placeholder(p, &kind)) {
            QVariant value;
            if (kind == QLatin1Char('S')) {
                if (t.kind != Tok::String)
                    return false;
                value = t.text;
            } else {
                bool ok = false;
                const qlonglong number = t.text.toLongLong(&ok);
                if (t.kind != Tok::Number || !ok || number < 0 || number > 0x7fffffff)
                    return false;
                value = int(number);
            }
            if (v[n].isValid() && v[n] != value)
                return false;
            v[n] = value;
        } else if (!SameWord(p, t)) {
            return false;
        }
        ++i;
    }
    at = i;
    return true;
}

} // namespace

bool IsClientWrite(const QString &text)
{
    if (IsClientUpdate(text) || IsTempersBatch(text))
        return true;
    Token first;
    try {
        first = clientsql::FirstToken(text);
    } catch (const MethodError &) {
        return false;   // the read path tells what is wrong
    }
    for (const TCompiledForm &f : Forms())
        if (SameWord(f.tokens.first(), first))
            return true;
    return false;
}

int RunClientWrite(MethodContext &c, const QString &text)
{
    if (IsClientUpdate(text))
        return RunClientUpdate(c, text);
    if (IsTempersBatch(text))
        return RunTempersBatch(c, text);
    const QVector<Token> tokens = clientsql::Tokenize(text);
    struct Step
    {
        int form;
        Values values;
    };
    QVector<Step> steps;
    qsizetype at = 0;
    while (tokens[at].kind != Tok::End) {
        if (tokens[at].kind == Tok::Op && tokens[at].text == QLatin1String(";")) {
            ++at;
            continue;
        }
        const QVector<TCompiledForm> &forms = Forms();
        int found = -1;
        Values v;
        for (int f = 0; f < forms.size() && found < 0; ++f)
            if (Match(forms[f], tokens, at, v))
                found = f;
        if (found < 0)
            Refuse(QStringLiteral("Запрос на изменение данных не принят: такая форма записи не разрешена (инструкция %1)")
                       .arg(steps.size() + 1));
        steps.append({found, v});
    }
    if (steps.isEmpty())
        Refuse(QStringLiteral("Пустой запрос на изменение данных"));
    // Every form used needs its key at full level.
    QSet<int> used;
    for (const Step &s : steps)
        used.insert(s.form);
    for (int f : used) {
        const TWriteForm &form = *Forms()[f].form;
        if (rights::KeyLevel(c.Session(), QString::fromLatin1(form.key)) < 2)
            Refuse(AccessDeniedPrefix + QStringLiteral("нет права на изменение %1").arg(QString::fromUtf8(form.caption)));
    }
    // Checked before anything is written: every form's own identifier (_S1) is given.
    for (const Step &s : steps)
        if (s.values.value(1).toString().trimmed().isEmpty())
            Refuse(QStringLiteral("Пустой идентификатор ФИАС записи"));
    // Written in batches: another user's save waits for one batch at most.
    SqlDb &db = c.Db();
    std::vector<std::unique_ptr<TFormRun>> runs(std::size(kForms));
    TBatchedWrite batch(db);
    int changed = 0;
    try {
        for (const Step &s : steps) {
            batch.Step();
            auto &run = runs[size_t(s.form)];
            if (!run)
                run = Forms()[s.form].form->make(db);
            changed += run->Run(s.values);
        }
        batch.Finish();
    } catch (const SqlError &e) {
        runs.clear();
        if (batch.Committed() == 0)
            throw;
        qCWarning(lcServer).noquote() << "client write failed:" << e.Text();
        Refuse(QStringLiteral("Запрос на изменение данных выполнен не весь: записано инструкций %1 из %2, остальные не записаны (%3)")
                   .arg(batch.Committed()).arg(steps.size()).arg(DbErrorText(e)));
    }
    return changed;
}
