// TeploPoteriIstoki: the heat-loss calculator's reads of every source and layer of a run in one
// call, each read's rows for all of them in one provider of its own: the session's providers
// the calculator's calls position stay as they were.
#include "HeatLossNorms.h"
#include "Access.h"
#include "Edges.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "TempSched.h"
#include "db/SqlDb.h"
#include <QDataStream>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kMaxReadItems = 20000;

// A JSON array text made by appending numbers and nested arrays.
class TJsonList
{
public:
    TJsonList &Open()
    {
        Comma();
        fText += '[';
        fFirst = true;
        return *this;
    }
    TJsonList &Close()
    {
        fText += ']';
        fFirst = false;
        return *this;
    }
    TJsonList &Add(qint64 v)
    {
        Comma();
        fText += QByteArray::number(v);
        return *this;
    }
    QString Text() const { return QString::fromLatin1(fText + ']'); }

private:
    QByteArray fText = QByteArrayLiteral("[");
    bool fFirst = true;
    void Comma()
    {
        if (!fFirst)
            fText += ',';
        fFirst = false;
    }
};

// A pipe list text ("5,7") as ids; MethodError as Stat gives it for any other text.
QSet<int> StatPipes(const QString &text)
{
    QSet<int> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        out.insert(part.trimmed().toInt(&ok));
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список трубопроводов"));
    }
    return out;
}

// The rows of a source and layer from json_each over [[IdIstok, IdNetwork], ...]: Item its key.
const QString kItems = QStringLiteral("(SELECT key AS Item, json_extract(value, '$[0]') AS IdIstok, json_extract(value, '$[1]') AS IdNetwork "
                                      "FROM json_each(?2)) j");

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
    // Each read under its own method's rule, which depends on its mode only.
    const int first = sources.isEmpty() ? 0 : sources.first().toInt(), firstLayer = networks.isEmpty() ? 0 : networks.first().toInt();
    const std::pair<const char *, QVariantList> reads[] = {
        {"Istochniki", {-first, firstLayer}},
        {"IstokNetworkParams", {first, firstLayer, 0, 50}},
        {"CalcPotrObem", {firstLayer, first, potrs.toString(), potrMode.toInt()}},
        {"Stat", {firstLayer, first, 0, pipes.toString(), 200}},
        {"SARZ", {0, 0, firstLayer, first, QString(), 0, 0, QString(), 0, 50}},
    };
    for (const auto &[method, args] : reads) {
        const MethodRegistry::Entry *entry = c.Engine().Methods().Find(QString::fromLatin1(method));
        if (!entry)
            throw MethodError(QStringLiteral("Метод \"%1\" не найден на сервере").arg(QString::fromLatin1(method)));
        const QString refused = rights::CheckCall(c.Session(), entry->name, entry->rule, args);
        if (!refused.isEmpty())
            throw MethodError(refused);
    }
    QSet<int> prins;
    std::optional<QSet<int>> potrFilter;
    if (!ParsePotrFilter(potrs.toString(), potrMode.toInt(), prins, potrFilter))
        throw MethodError(QStringLiteral("Неверный фильтр потребителей"));
    const QSet<int> only = StatPipes(pipes.toString());
    const int idObject = c.SessionObject();
    SqlDb &db = c.Db();
    // Per item (sources outer, layers inner): the source and layer, the consumers it feeds, its
    // pipes, the substations it feeds; the schedules read by themselves in a dated period.
    TJsonList items, consumers, sarz;
    std::vector<qint32> own;
    std::vector<std::vector<int>> part;
    QHash<int, std::vector<int>> childs;  // by source: itself and the substations it feeds
    // Every item's reads in one read transaction.
    db.InReadTransaction([&] {
        int item = 0;
        for (const QJsonValue &s : sources)
            for (const QJsonValue &n : networks) {
                const int ist = s.toInt(), layer = n.toInt();
                items.Open().Add(ist).Add(layer).Close();
                if (TempSchedulePeriodInForce(c, idObject, ist, layer) > 0)
                    own.push_back(item);
                consumers.Open();
                for (int id : SourceConsumers(db, idObject, ist, layer))
                    if (!potrFilter || potrFilter->contains(id))
                        consumers.Add(id);
                consumers.Close();
                QVector<int> pipeIds = SourcePartIds(db, idObject, layer, ist);
                std::sort(pipeIds.begin(), pipeIds.end());
                pipeIds.erase(std::unique(pipeIds.begin(), pipeIds.end()), pipeIds.end());
                std::vector<int> &pipesOf = part.emplace_back();
                for (int id : pipeIds)
                    if (only.isEmpty() || only.contains(id))
                        pipesOf.push_back(id);
                auto fed = childs.find(ist);
                if (fed == childs.end()) {
                    std::vector<int> list{ist};
                    for (const auto &[id, caption] : HeatIstokChilds(db, idObject, ist))
                        list.push_back(id);
                    fed = childs.insert(ist, list);
                }
                sarz.Open().Add(ist).Add(layer).Open();
                for (int id : *fed)
                    sarz.Add(id);
                sarz.Close().Close();
                ++item;
            }
    });
    const QString list = items.Text();
    c.Position(QStringLiteral("dspTPIstochniki"),
               QStringLiteral("SELECT j.Item AS Item, n.TipSetei, IFNULL(p.Caption, '') AS NaznCap, IFNULL(p.Base, 0) AS BaseNazn, n.KolChasov FROM %1 "
                              "JOIN IstokNetworks n ON n.IdObject = ?1 AND n.IdIstok = j.IdIstok AND n.IdNetwork = j.IdNetwork "
                              "LEFT JOIN NormNetPurposes p ON p.Id = n.TipSetei ORDER BY j.Item, n.TipSetei")
                   .arg(kItems),
               {idObject, list});
    c.Position(QStringLiteral("dspTPGrafik"),
               QStringLiteral("SELECT j.Item AS Item, t.* FROM %1 JOIN IstokParams t ON t.IdObject = ?1 AND t.IdIstok = j.IdIstok "
                              "AND t.IdNetwork = j.IdNetwork ORDER BY j.Item")
                   .arg(kItems),
               {idObject, list});
    c.Position(QStringLiteral("dspTPObem"), QStringLiteral("SELECT j.key AS Item, %1 FROM json_each(?2) j ORDER BY j.key").arg(PotrVolumesSql(QStringLiteral("j.value"))),
               {idObject, consumers.Text(), PotrOwnersJson(prins), prins.isEmpty() ? 0 : 1});
    // Each item's pipes from the sections kept per network, in id order; none in a layer the
    // role may not read.
    QByteArray bytes;
    QDataStream answer(&bytes, QIODevice::WriteOnly);
    answer.setVersion(QDataStream::Qt_6_0);
    answer << quint32(own.size());
    for (qint32 k : own)
        answer << k;
    answer << quint32(part.size());
    std::map<int, std::optional<TStatPipes>> kept;  // by layer; none when it is closed
    for (size_t k = 0; k < part.size(); ++k) {
        const int layer = networks[qsizetype(k % size_t(networks.size()))].toInt();
        auto net = kept.find(layer);
        if (net == kept.end()) {
            const bool open = db.Scalar(QStringLiteral("SELECT 1 FROM (SELECT ?1 AS IdObject, ?2 AS IdNetwork) s WHERE %1").arg(StatOpenSql(c)), {idObject, layer})
                                  .isValid();
            net = kept.emplace(layer, open ? std::optional(KeptStatPipes(db, idObject, layer)) : std::nullopt).first;
        }
        std::vector<const TStatPipe *> rows;
        if (net->second)
            for (int id : part[k])
                if (const TStatPipe *r = net->second->Find(id))
                    rows.push_back(r);
        answer << quint32(rows.size());
        for (const TStatPipe *r : rows)
            answer << r->prin << r->allYear << r->isPipeP << r->diamP << r->dlinaP << r->isPipeO << r->diamO << r->dlinaO;
    }
    c.Position(QStringLiteral("dspTPSarz"),
               QStringLiteral("SELECT j.key AS Item, %1 AS Value FROM json_each(?2) j ORDER BY j.key")
                   .arg(SarzDrainSql(QStringLiteral("json_extract(j.value, '$[0]')"), QStringLiteral("json_extract(j.value, '$[1]')"),
                                     QStringLiteral("json_extract(j.value, '$[2]')"))),
               {idObject, sarz.Text()});
    return bytes;
}
