// TeploPoteriIstoki: the heat-loss calculator's reads of every source and layer of a run in one
// call. Each read is the method the calculator calls one by one, run under that method's own
// access rule, and its rows are read from the provider it positioned; the session's providers
// are left as they were.
#include "HeatLossNorms.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "SourceTempers.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <sqlite3.h>
#include <utility>

namespace {

constexpr int kMaxReadItems = 20000;

// Runs method with args under its rule; {"Value": result} for a method that answers a value,
// {"Fields": [...], "Rows": [[...]]} with the rows it positioned provider on, {"Error": text}
// when it fails or is refused.
QJsonObject Read(MethodContext &c, const QString &method, QVariantList args, const QString &provider)
{
    const MethodRegistry::Entry *entry = c.Engine().Methods().Find(method);
    QJsonObject out;
    if (!entry) {
        out[QStringLiteral("Error")] = QStringLiteral("Метод \"%1\" не найден на сервере").arg(method);
        return out;
    }
    ServerSession &session = c.Session();
    // The session's own provider waits aside while the read positions it, and comes back
    // whatever the read gives.
    struct TAside
    {
        ServerSession &session;
        const QString &name;
        Provider kept;
        ~TAside() { session.GetProvider(name) = std::move(kept); }
    } aside{session, provider, std::move(session.GetProvider(provider))};
    session.GetProvider(provider) = Provider();
    try {
        const QString refused = rights::CheckCall(session, entry->name, entry->rule, args);
        if (!refused.isEmpty())
            throw MethodError(refused);
        MethodContext sub(session, entry->name, args);
        const QVariant value = entry->method(sub);
        const Provider &p = session.GetProvider(provider);
        if (p.sql.isEmpty()) {
            out[QStringLiteral("Value")] = JsonCell(value);
        } else {
            SqlQuery q(c.Db(), p.sql);
            q.BindAll(p.params);
            QJsonArray fields, rows;
            for (int i = 0; i < q.ColumnCount(); ++i)
                fields.append(q.ColumnName(i));
            while (q.Next()) {
                QJsonArray row;
                for (int i = 0; i < q.ColumnCount(); ++i)
                    row.append(JsonCell(q.Value(i)));
                rows.append(row);
            }
            out[QStringLiteral("Fields")] = fields;
            out[QStringLiteral("Rows")] = rows;
        }
    } catch (const MethodError &e) {
        out = {{QStringLiteral("Error"), e.Text()}};
    } catch (const SqlError &e) {
        // Past the call's time limit the whole call fails; the client then reads one by one.
        if (e.Code() == SQLITE_INTERRUPT)
            throw;
        out = {{QStringLiteral("Error"), DbErrorText(e)}};
    }
    return out;
}

} // namespace

QVariant LossSourcesReads(MethodContext &c)
{
    c.Need(1);
    QJsonParseError pe;
    const QJsonObject request = ClientJson(c.Str(0), &pe).object();
    const QJsonValue potrs = request.value(QStringLiteral("Potrs")), pipes = request.value(QStringLiteral("Pipes"));
    const QJsonValue potrMode = request.value(QStringLiteral("PotrMode"));
    const QJsonArray sources = request.value(QStringLiteral("Sources")).toArray(), networks = request.value(QStringLiteral("Networks")).toArray();
    const auto ints = [](const QJsonArray &a) {
        return std::all_of(a.begin(), a.end(), [](const QJsonValue &v) { return v.isDouble() && v.toDouble() == double(v.toInt()); });
    };
    if (pe.error != QJsonParseError::NoError || !potrs.isString() || !pipes.isString() || !potrMode.isDouble() || !ints(sources) || !ints(networks)
        || qint64(sources.size()) * networks.size() > kMaxReadItems)
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    // Every listed source a boiler house or substation of the session's object.
    QStringList ids;
    for (const QJsonValue &v : sources)
        ids << QString::number(v.toInt());
    if (!ids.isEmpty())
        CheckNormSources(c, ids.join(QLatin1Char(',')));
    QJsonArray answer;
    for (const QJsonValue &s : sources)
        for (const QJsonValue &n : networks) {
            const int ist = s.toInt(), layer = n.toInt();
            answer.append(QJsonObject{
                {QStringLiteral("Istochniki"), Read(c, QStringLiteral("Istochniki"), {-ist, layer}, kSpisok)},
                {QStringLiteral("IstokNetworkParams"), Read(c, QStringLiteral("IstokNetworkParams"), {ist, layer, 0, 50}, kDop)},
                {QStringLiteral("CalcPotrObem"), Read(c, QStringLiteral("CalcPotrObem"), {layer, ist, potrs.toString(), potrMode.toInt()}, kDop)},
                {QStringLiteral("Stat"), Read(c, QStringLiteral("Stat"), {layer, ist, 0, pipes.toString(), 200}, kDop)},
                {QStringLiteral("SARZ"), Read(c, QStringLiteral("SARZ"), {0, 0, layer, ist, QString(), 0, 0, QString(), 0, 50}, kDop)},
            });
        }
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}
