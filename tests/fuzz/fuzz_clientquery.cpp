// Feeds arbitrary text to the server's client-query translation, as ClientQuery sends it or, with
// the placeholders of an element query (Labels mode 6) filled, as a report data source does; what
// it accepts is prepared by SQLite with the server's functions. Any refusal is a Russian
// MethodError; nothing may crash, hang or leak.
#include "MethodRegistry.h"
#include "dialect/ClientQuery.h"
#include <QRegularExpression>
#include <sqlite3.h>
#include <cstdlib>

namespace {

sqlite3 *Db()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        sqlite3_exec(d, "CREATE TABLE Elems (IdObject INTEGER, Id INTEGER, Tip INTEGER, IdKontur INTEGER, Cod TEXT, Shape BLOB)",
                     nullptr, nullptr, nullptr);
        RegisterClientSqlFunctions(d);
        return d;
    }();
    return db;
}

// The placeholders an element query may hold, filled as the server fills them.
QString FillElementQuery(QString q)
{
    static const QRegularExpression objectTag(QStringLiteral("#IdObject#"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression idTag(QStringLiteral("#Id#"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression konturTag(QStringLiteral("#IdKontur#"), QRegularExpression::CaseInsensitiveOption);
    q.replace(objectTag, QStringLiteral("1"));
    q.replace(idTag, QStringLiteral("Schem.Id IN (1,2,3)"));
    q.replace(konturTag, QStringLiteral("Schem.IdKontur IN (1)"));
    return q;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool elementQuery = data[0] & 1;
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (elementQuery)
        text = FillElementQuery(text);
    // Every table stands for the same readable rows, as the session's resolver gives them.
    const TTableResolver resolver = [](const QString &table) -> QString {
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            throw MethodError(QStringLiteral("Таблица \"%1\" недоступна").arg(table));
        return QStringLiteral("Elems");
    };
    TClientQuery t;
    try {
        t = TranslateTsql(text, resolver);
    } catch (const MethodError &e) {
        if (e.Text().isEmpty())
            std::abort();   // every refusal says why
        return 0;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = t.sql.toUtf8();
    if (sqlite3_prepare_v2(Db(), sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st) {
        for (int i = 0; i < t.params.size() && i < sqlite3_bind_parameter_count(st); ++i)
            sqlite3_bind_text(st, i + 1, t.params[i].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        // The table is empty: a step runs the plan without rows.
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return 0;
}
