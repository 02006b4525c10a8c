/*
 * Parses a save batch of source temperatures against one fixed grammar and replays it as its own
 * prepared statements, so the client's text is never run as SQL. The reader walks the tokens with
 * a single cursor, and the first mismatch refuses the whole text. The run function parses
 * everything first, then checks the right, the object, the period, the sources and each row, and
 * only then opens the transaction that deletes and inserts. Nothing is written unless every check
 * has passed.
 */
#include "dialect/ClientTempersBatch.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/SqlTokens.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

using clientsql::Refuse;
using clientsql::Tok;
using clientsql::Token;

namespace {

// The values of one INSERT; temps holds the last five columns of kColumns in their order there.
struct TTempersRow
{
    int istok = 0, object = 0, network = 0, hours = 0, month = 0, year = 0;
    double temps[5] = {};
};

// Reads the batch token by token; every mismatch refuses it.
class TTempersBatchReader
{
public:
    TTempersBatchReader(const QString &text) : fText(text), fTok(clientsql::Tokenize(text)) {}

    // Takes the word w or refuses. The comparison uses the token's upper-case form, so w has to be
    // passed in upper case, while the client may write it in any case.
    void Word(const char *w)
    {
        const Token &t = fTok[fAt];
        if (t.kind != Tok::Word || t.upper != QLatin1String(w))
            Bad();
        ++fAt;
    }
    bool IsWord(const char *w) const { return fTok[fAt].kind == Tok::Word && fTok[fAt].upper == QLatin1String(w); }
    void Op(const char *op)
    {
        const Token &t = fTok[fAt];
        if (t.kind != Tok::Op || t.text != QLatin1String(op))
            Bad();
        ++fAt;
    }
    bool IsOp(const char *op) const { return fTok[fAt].kind == Tok::Op && fTok[fAt].text == QLatin1String(op); }
    // Reads a whole number from 0 to 0x7fffffff, so the cast to int loses nothing. A minus sign is
    // a token of its own and is refused here, as is a fraction such as 1.5.
    int Whole()
    {
        const Token &t = fTok[fAt];
        bool ok = false;
        const qlonglong v = t.text.toLongLong(&ok);
        if (t.kind != Tok::Number || !ok || v > 0x7fffffff)
            Bad();
        ++fAt;
        return int(v);
    }
    // Reads a finite number from -1000000 to 1000000. The optional minus is taken first as a
    // separate token, then the sign is applied to the result.
    double Real()
    {
        const bool minus = IsOp("-");
        if (minus)
            ++fAt;
        const Token &t = fTok[fAt];
        bool ok = false;
        const double v = t.text.toDouble(&ok);
        if (t.kind != Tok::Number || !ok || !std::isfinite(v) || std::fabs(v) > 1e6)
            Bad();
        ++fAt;
        return minus ? -v : v;
    }
    // Reads a bracketed list of at least one number; "()" is refused because the first Whole()
    // finds no number.
    QVector<int> List()
    {
        Op("(");
        QVector<int> out{Whole()};
        while (IsOp(",")) {
            ++fAt;
            out << Whole();
        }
        Op(")");
        return out;
    }
    // A statement begins here: a CR stands between it and the previous token.
    void StatementStart()
    {
        // Looks back one token, so at least one must have been taken before this is called.
        const Token &prev = fTok[fAt - 1];
        const qsizetype from = prev.pos + prev.text.size();
        if (!fText.mid(from, fTok[fAt].pos - from).contains(QLatin1Char('\r')))
            Bad();
    }
    bool AtEnd() const { return fTok[fAt].kind == Tok::End; }
    // Reports the 1-based position of the current token. The callers advance only after their
    // checks, so this is the token that did not fit.
    [[noreturn]] void Bad() const
    {
        Refuse(QStringLiteral("Запрос на сохранение температур не принят: неверная запись в позиции %1").arg(fTok[fAt].pos + 1));
    }

private:
    // Held by reference: the text must outlive the reader.
    const QString &fText;
    QVector<Token> fTok;
    // The helpers step only over a word, operator or number they have matched, so the cursor never
    // passes the End token.
    qsizetype fAt = 0;
};

// Turns a set of ids into JSON array text, e.g. "[5,7]", so that a list of any length binds as one
// parameter for json_each.
QString TempersIdsJson(const QSet<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

} // namespace

bool IsTempersBatch(const QString &text)
{
    try {
        const Token t = clientsql::FirstToken(text);
        return t.kind == Tok::Word && t.upper == QLatin1String("BEGIN");
    } catch (const MethodError &) {
        // A text whose first token cannot be read counts as no batch instead of raising.
        return false;
    }
}

int RunTempersBatch(MethodContext &c, const QString &text)
{
    TTempersBatchReader r(text);
    r.Word("BEGIN");
    r.Word("TRANSACTION");
    r.StatementStart();
    r.Word("DELETE");
    r.Word("FROM");
    r.Word("ISTOKTEMPERS");
    r.Word("WHERE");
    r.Word("IDOBJECT");
    r.Op("=");
    const int object = r.Whole();
    r.Word("AND");
    r.Word("IDNETWORK");
    r.Word("IN");
    const QVector<int> networkList = r.List();
    r.Word("AND");
    r.Word("MONTH");
    r.Op("=");
    const int month = r.Whole();
    r.Word("AND");
    r.Word("YEAR");
    r.Op("=");
    const int year = r.Whole();
    r.Word("AND");
    r.Word("IDISTOK");
    r.Word("IN");
    const QVector<int> sourceList = r.List();
    const QSet<int> networks(networkList.begin(), networkList.end()), sources(sourceList.begin(), sourceList.end());
    // The client's columns must come in exactly this order; the values below are read by position.
    static const char *const kColumns[] = {"IDISTOK", "IDOBJECT", "IDNETWORK", "KOLCHASOV", "MONTH", "YEAR",
                                           "TEMPP", "TEMPO", "TEMPVOZ", "TEMPGRUNT", "TEMPHV"};
    QVector<TTempersRow> rows;
    // With no INSERT the batch only deletes. A text that ends without COMMIT is refused by the
    // INSERT check, so the loop cannot run on.
    while (!r.IsWord("COMMIT")) {
        r.StatementStart();
        r.Word("INSERT");
        r.Word("INTO");
        r.Word("ISTOKTEMPERS");
        r.Op("(");
        for (size_t i = 0; i < std::size(kColumns); ++i) {
            if (i)
                r.Op(",");
            r.Word(kColumns[i]);
        }
        r.Op(")");
        r.Word("VALUES");
        r.Op("(");
        TTempersRow row;
        // Same order as the first six names of kColumns; change both together.
        int *whole[] = {&row.istok, &row.object, &row.network, &row.hours, &row.month, &row.year};
        for (int *w : whole) {
            *w = r.Whole();
            r.Op(",");
        }
        for (int i = 0; i < 5; ++i) {
            if (i)
                r.Op(",");
            row.temps[i] = r.Real();
        }
        r.Op(")");
        rows << row;
    }
    r.StatementStart();
    r.Word("COMMIT");
    r.Word("TRANSACTION");
    if (!r.AtEnd())
        r.Bad();

    if (rights::KeyLevel(c.Session(), QStringLiteral("TempRezhim")) < 2)
        Refuse(AccessDeniedPrefix + QStringLiteral("нет права на изменение температур источников"));
    if (object != c.SessionObject())
        Refuse(QStringLiteral("Температуры сохраняются только в открытом объекте"));
    if (month < 1 || month > 12 || year < 1900 || year > 2200)
        Refuse(QStringLiteral("Неверный месяц или год: %1.%2").arg(month).arg(year));
    SqlDb &db = c.Db();
    const int known = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = ? AND Tip IN (71, 72) AND Id IN (SELECT value FROM json_each(?))"),
                                {object, TempersIdsJson(sources)})
                          .toInt();
    // Sets drop repeats, so a list (5, 5, 7) gives two ids and needs a count of two.
    if (known != sources.size())
        Refuse(QStringLiteral("В списке есть идентификаторы, не являющиеся источниками объекта"));
    for (const TTempersRow &row : rows) {
        // Keeps each inserted row inside what the DELETE covers, so saving the same batch again
        // replaces its rows.
        if (row.object != object || row.month != month || row.year != year || !networks.contains(row.network) || !sources.contains(row.istok))
            Refuse(QStringLiteral("Строка источника %1 не относится к удаляемым данным").arg(row.istok));
        if (row.hours < 0 || row.hours > 744)
            Refuse(QStringLiteral("Неверное количество часов источника %1: %2").arg(row.istok).arg(row.hours));
    }
    return db.InTransaction([&] {
        db.Exec(QStringLiteral("DELETE FROM IstokTempers WHERE IdObject = ? AND Month = ? AND Year = ? AND IdNetwork IN (SELECT value FROM json_each(?)) "
                               "AND IdIstok IN (SELECT value FROM json_each(?))"),
                {object, month, year, TempersIdsJson(networks), TempersIdsJson(sources)});
        // Read before the inserts, as each later statement replaces the count. Three rows deleted
        // and two inserted return 5.
        int changed = db.Changes();
        SqlQuery ins(db, QStringLiteral("INSERT INTO IstokTempers (IdObject, IdIstok, IdNetwork, Year, Month, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const TTempersRow &row : rows) {
            ins.Reset();
            // The order follows this INSERT, with year before month, unlike the client's column
            // list.
            ins.BindAll({object, row.istok, row.network, year, month, row.hours, row.temps[0], row.temps[1], row.temps[2], row.temps[3], row.temps[4]});
            ins.Exec();
            changed += db.Changes();
        }
        return changed;
    });
}
