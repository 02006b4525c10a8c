#include "HeatLossNorms.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "SectionHeatLoss.h"
#include "SectionLossRows.h"
#include "SourceTempers.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "db/StampedCache.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDataStream>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace {

constexpr int kTipKotelNorm = 71, kTipCTPNorm = 72;
// Watts in Mcal/h.
constexpr double kWattToMcalH = 0.0008598452;

int NormSource(MethodContext &c, int idIstok)
{
    const int idObject = c.SessionObject();
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (?, ?)"),
                       {idObject, idIstok, kTipKotelNorm, kTipCTPNorm})
             .isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден в текущем объекте").arg(idIstok));
    return idObject;
}

// The sources of a list text ("5,7"), each a boiler house or substation of the session's
// object; MethodError naming the first that is not.
std::vector<int> NormSources(MethodContext &c, int idObject, const QString &text)
{
    const std::vector<int> sources = ParseSourceTempersList(text);
    QJsonArray listed;
    for (int id : sources)
        listed.append(id);
    const QVariant missing = c.Db().Scalar(QStringLiteral("SELECT j.value FROM json_each(?2) j WHERE NOT EXISTS (SELECT 1 FROM Schem s "
                                                          "WHERE s.IdObject = ?1 AND s.Id = j.value AND s.Tip IN (?3, ?4)) ORDER BY j.key LIMIT 1"),
                                           {idObject, QString::fromUtf8(QJsonDocument(listed).toJson(QJsonDocument::Compact)), kTipKotelNorm, kTipCTPNorm});
    if (missing.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден в текущем объекте").arg(missing.toInt()));
    return sources;
}

// The source's sections of the layer, as a JSON array text for json_each.
QString SectionIds(const std::vector<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The selected pipes' ids of a "5,7" text; none for an empty text. False for a text that is
// not such a list.
bool ParsePipes(const QString &text, QSet<int> &ids)
{
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        ids.insert(id);
    }
    return true;
}

QVariant GetNormTempersPodPom(MethodContext &c)
{
    c.Need(2);
    const int idObject = c.SessionObject();
    SqlQuery q(c.Db(), QStringLiteral("SELECT TempPomesch, TempPodval FROM ObjectAirTemps WHERE IdObject = ?"));
    q.BindAll({idObject});
    const bool found = q.Next();
    c.Set(0, found ? q.Value(0).toDouble() : 20.0);
    c.Set(1, found ? q.Value(1).toDouble() : 5.0);
    return QVariant();
}

// Istochniki(-IdIstok, var IdNetwork): the source's network records of the layer.
// Istochniki(IdIstok, var IdNetwork) with IdIstok >= 0: the object's boiler houses and
// substations of the layer ("Id", "Caption").
QVariant Istochniki(MethodContext &c)
{
    c.Need(2);
    if (c.Int(0) >= 0) {
        c.Position(kSpisok,
                   QStringLiteral("SELECT Id, Cod AS Caption FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip IN (?, ?) ORDER BY Id"),
                   {c.SessionObject(), c.Int(1), kTipKotelNorm, kTipCTPNorm});
        return QVariant();
    }
    const int idIstok = -c.Int(0), idObject = NormSource(c, idIstok);
    c.Position(kSpisok,
               QStringLiteral("SELECT n.TipSetei, IFNULL(p.Caption, '') AS NaznCap, IFNULL(p.Base, 0) AS BaseNazn, n.KolChasov "
                              "FROM IstokNetworks n LEFT JOIN NormNetPurposes p ON p.Id = n.TipSetei "
                              "WHERE n.IdObject = ? AND n.IdIstok = ? AND n.IdNetwork = ? ORDER BY n.TipSetei"),
               {idObject, idIstok, c.Int(1)});
    return QVariant();
}

// IstochnikiList(var IdNetwork, Sources): the network records of every source of the list
// ("5,7") in the layer, as Istochniki gives each source's, with the source's id (IdIstok); the
// sources in the listed order.
QVariant IstochnikiList(MethodContext &c)
{
    c.Need(2);
    const int idObject = c.SessionObject();
    QJsonArray ids;
    for (int id : NormSources(c, idObject, c.Str(1)))
        ids.append(id);
    c.Position(kSpisok,
               QStringLiteral("SELECT n.IdIstok, n.TipSetei, IFNULL(p.Caption, '') AS NaznCap, IFNULL(p.Base, 0) AS BaseNazn, n.KolChasov "
                              "FROM json_each(?3) j JOIN IstokNetworks n ON n.IdObject = ?1 AND n.IdIstok = j.value AND n.IdNetwork = ?2 "
                              "LEFT JOIN NormNetPurposes p ON p.Id = n.TipSetei ORDER BY j.key, n.TipSetei"),
               {idObject, c.Int(0), QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
    return QVariant();
}

} // namespace

bool ParsePotrFilter(QString text, int mode, QSet<int> &prins, std::optional<QSet<int>> &potrs)
{
    text = text.trimmed();
    if (mode == 1) {
        const qsizetype i = text.indexOf(QLatin1Char('I'));
        if (!text.startsWith(QLatin1Char('P')) || i < 0 || !ParsePipes(text.mid(1, i - 1), prins) || prins.isEmpty())
            return false;
        text = text.mid(i + 1);
    } else if (mode != 0) {
        return false;
    }
    if (text.isEmpty())
        return true;
    if (!text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return false;
    QSet<int> ids;
    if (!ParsePipes(text.mid(1, text.size() - 2), ids))
        return false;
    potrs = ids;
    return true;
}

QString PotrOwnersJson(const QSet<int> &prins)
{
    QJsonArray owners;
    for (int p : prins)
        owners.append(p);
    return QString::fromUtf8(QJsonDocument(owners).toJson(QJsonDocument::Compact));
}

QString PotrVolumesSql(const QString &list)
{
    const auto part = [&list](const char *table, int perGcal) {
        return QStringLiteral("(SELECT IFNULL(SUM(COALESCE(t.Obem, %2 * IFNULL(t.Nagr, 0) / 1000.0)), 0.0) FROM %1 t WHERE t.IdObject = ?1 AND t.Id IN "
                              "(SELECT value FROM json_each(%3)) AND (?4 = 0 OR EXISTS (SELECT 1 FROM PotrInfo i WHERE i.IdObject = t.IdObject "
                              "AND i.Id = t.Id AND i.IdPrin IN (SELECT value FROM json_each(?3)))))")
            .arg(QLatin1String(table))
            .arg(perGcal)
            .arg(list);
    };
    return QStringLiteral("%1 AS ZSO, %2 AS VNV, %3 AS VVV").arg(part("ZavisimSource", 30), part("VentNVSource", 15), part("VentVVSource", 15));
}

QString SarzDrainSql(const QString &source, const QString &network, const QString &list)
{
    return QStringLiteral("(SELECT IFNULL(SUM(d.Rashod * d.KolChasov * u.Kol), 0.0) FROM SarzUstanovki u JOIN SARZ d ON d.Id = u.IdSARZ "
                          "JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.IdElem "
                          "WHERE u.IdObject = ?1 AND (s.Tip = %4 OR s.Id = %1) AND s.IdNetwork = %2 AND u.IdElem IN (SELECT value FROM json_each(%3)))")
        .arg(source, network, list)
        .arg(kTipCTPNorm);
}

namespace {

// CalcPotrObem(IdNetwork, var IdIstok, var Potrs, Mode): the water volumes of the systems of
// the consumers the source feeds in the layer (ZSO dependent heating, VNV and VVV the two
// ventilation kinds): a stored volume, else 30 m3 per Gcal/h of heating and 15 per Gcal/h of
// ventilation.
QVariant CalcPotrObem(MethodContext &c)
{
    c.Need(4);
    const int idNetwork = c.Int(0), idIstok = c.Int(1);
    const int idObject = NormSource(c, idIstok);
    QSet<int> prins;
    std::optional<QSet<int>> potrs;
    if (!ParsePotrFilter(c.Str(2), c.Int(3), prins, potrs))
        throw MethodError(QStringLiteral("Неверный фильтр потребителей"));
    QJsonArray ids;
    for (int id : SourceConsumers(c.Db(), idObject, idIstok, idNetwork))
        if (!potrs || potrs->contains(id))
            ids.append(id);
    c.Position(kDop, QStringLiteral("SELECT %1").arg(PotrVolumesSql(QStringLiteral("?2"))),
               {idObject, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), PotrOwnersJson(prins), prins.isEmpty() ? 0 : 1});
    return QVariant();
}

// GetFullPotrRashod(var IdObject, 0, var IdPotr): the consumer's full flow, t/h, of the caller's
// last calculation (0 without one), as the first field of cdsSpisok.
QVariant GetFullPotrRashod(MethodContext &c)
{
    c.Need(3);
    const int idObject = c.SessionObject(), idPotr = c.Int(2);
    if (c.Int(0) != idObject || !c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 1"), {idObject, idPotr}).isValid())
        throw MethodError(QStringLiteral("Потребитель %1 не найден в текущем объекте").arg(idPotr));
    c.Position(kSpisok,
               QStringLiteral("SELECT IFNULL((SELECT ABS(IFNULL(G, 0)) FROM RezPotr WHERE IdObject = ?1 AND IdUser = ?2 AND Id = ?3), 0.0) AS Rashod"),
               {idObject, c.Session().UserId(), idPotr});
    return QVariant();
}

} // namespace

const TLossSectionRow *TNormCallCache::Row(int idNetwork, int id) const
{
    if (const auto net = networks.find(idNetwork); net != networks.end()) {
        const auto at = net->second->at.constFind(id);
        if (at != net->second->at.constEnd())
            return &net->second->rows[size_t(*at)];
    }
    const auto row = rows.constFind(id);
    return row == rows.constEnd() ? nullptr : &*row;
}

int NormSourceLosses(SqlDb &db, int idObject, int user, int idIstok, int idNetwork, const TLossParams &p, bool withRashod,
                     const QSet<int> &selected, std::vector<TNormSectionLoss> &out, TNormCallCache *kept)
{
    TNormCallCache own;
    TNormCallCache &call = kept ? *kept : own;
    TNormTableCache &found = call.tables;
    out.clear();
    auto stored = call.hours.find({idIstok, idNetwork});
    if (stored == call.hours.end())
        stored = call.hours
                   .emplace(std::pair{idIstok, idNetwork},
                            db.Scalar(QStringLiteral("SELECT KolChasov FROM IstokNetworks WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? "
                                                     "AND KolChasov > 0 ORDER BY TipSetei LIMIT 1"),
                                      {idObject, idIstok, idNetwork}))
                   .first;
    const QVariant &hours = stored->second;
    if (!hours.isValid() || hours.isNull())
        return 1;
    if (!(p.TemperP > p.TemperO))
        return 2;
    auto walked = call.pipes.find({idIstok, idNetwork});
    if (walked == call.pipes.end()) {
        std::vector<int> pipes = SourcePipes(db, idObject, idIstok, idNetwork), missing;
        // A layer whose rows the call holds whole has every section walked in it.
        if (!call.networks.count(idNetwork))
            for (int id : pipes)
                if (!call.rows.contains(id))
                    missing.push_back(id);
        if (!missing.empty())
            for (TLossSectionRow &r : ReadLossSectionsOf(db, idObject, missing))
                call.rows.insert(r.id, std::move(r));
        walked = call.pipes.emplace(std::pair{idIstok, idNetwork}, std::move(pipes)).first;
    }
    const std::vector<int> &sourcePipes = walked->second;
    if (withRashod && !call.flows) {
        QHash<int, std::pair<double, double>> &read = call.flows.emplace();
        SqlQuery q(db, QStringLiteral("SELECT Id, IFNULL(RashodP, 0), IFNULL(RashodO, 0) FROM RezUch WHERE IdObject = ? AND IdUser = ?"));
        q.BindAll({idObject, user});
        while (q.Next())
            read.insert(q.Value(0).toInt(), {q.Value(1).toDouble(), q.Value(2).toDouble()});
    }
    static const QHash<int, std::pair<double, double>> kNoFlows;
    const QHash<int, std::pair<double, double>> &flows = call.flows ? *call.flows : kNoFlows;
    for (int id : sourcePipes) {
        const TLossSectionRow *row = call.Row(idNetwork, id);
        if (!row || (!selected.isEmpty() && !selected.contains(id)))
            continue;
        TLossSection s = row->s;
        s.line[0].tau = p.TemperP;
        s.line[1].tau = p.TemperO;
        SetSurroundings(s, *row, p, 0);
        const double t = SurroundingTemperature(s);
        for (const TLossLine &l : s.line)
            if (l.present && !(l.tau > t)) {
                out.clear();
                return 2;
            }
        const int year = row->vvod.isValid() ? row->vvod.year() : p.DefYear;
        auto &table = found[{s.laying, year, hours.toInt()}];
        if (!table.has_value()) {
            TNormTable t;
            table = s.laying > 0 && NormTable(db, s.laying, year, hours.toInt(), t) ? std::optional<TNormTable>(t)
                                                                                   : std::optional<TNormTable>(TNormTable{});
        }
        const TNormLoss norm = NormativeLoss(s, table->rows.empty() ? nullptr : &*table, false);
        TNormSectionLoss r{id, norm.code, {norm.mcal[0], norm.mcal[1]}};
        const auto f = flows.constFind(id);
        if (norm.code != 0 || (withRashod && f != flows.constEnd() && f->first == 0 && f->second == 0))
            r.q[0] = r.q[1] = 0;
        out.push_back(r);
    }
    return 0;
}

namespace {

// One pass of mode 1 over a source and layer: the losses at the parameters' temperatures (code
// and rows of NormSourceLosses). MethodError for parameters that do not parse.
struct TNormPass
{
    int code = 0;
    TLossParams p;
    std::vector<TNormSectionLoss> out;
};

TNormPass ComputeNormSourceLosses(SqlDb &db, int idObject, int user, int idIstok, int idNetwork, const QJsonObject &o,
                                  TNormCallCache *kept = nullptr)
{
    TNormPass pass;
    QString error;
    if (!ReadLossParams(o, pass.p, error))
        throw MethodError(error);
    const bool withRashod = o.value(QStringLiteral("WithRashod")).toBool();
    QSet<int> selected;
    if (!ParsePipes(o.value(QStringLiteral("Pipes")).toString(), selected))
        throw MethodError(QStringLiteral("Неверный список трубопроводов"));
    pass.code = NormSourceLosses(db, idObject, user, idIstok, idNetwork, pass.p, withRashod, selected, pass.out, kept);
    return pass;
}

// The passes of one source and layer written together under one stamp (julian day).
struct TNormWrite
{
    std::vector<const TNormPass *> passes;
    double stamp = 0;
};

// A loss as the caller's rows keep it: one that is no number as the column's default, 0.
double StoredLoss(double q)
{
    return std::isnan(q) ? 0.0 : q;
}

// The caller's own stored row of a section: its losses as the answers give them and their
// stamp; the stored losses, temperatures and code when they are numbers.
struct TOwnLoss
{
    double q[2] = {0, 0};
    double stamp = 0;
    bool numbers = false;
    double stored[4] = {0, 0, 0, 0};  // losses, then temperatures
    qint64 code = 0;
};

// Each write's rows as the caller's own, in turn; within a write a section of several passes
// keeps the last one's. One transaction, one statement. With the caller's stored rows (own,
// brought up to date) a row whose values are those stored is not written when its stored stamp
// is still at least the section's shared one (sharedStamp): every read compares the same then.
void WriteNormPasses(SqlDb &db, int idObject, int user, const std::vector<TNormWrite> &writes, QHash<int, TOwnLoss> *own = nullptr,
                     const std::function<double(int)> &sharedStamp = {})
{
    struct TRow
    {
        const TNormPass *pass;
        const TNormSectionLoss *r;
        double stamp;
    };
    std::vector<TRow> rows;
    QHash<int, size_t> at;  // a section's place among the current write's rows
    for (const TNormWrite &w : writes) {
        at.clear();
        for (const TNormPass *pass : w.passes)
            for (const TNormSectionLoss &r : pass->out) {
                const auto it = at.constFind(r.id);
                if (it != at.constEnd()) {
                    rows[*it] = {pass, &r, w.stamp};
                    continue;
                }
                at.insert(r.id, rows.size());
                rows.push_back({pass, &r, w.stamp});
            }
    }
    if (own) {
        // In the order of the writes, each against what the ones before left stored.
        size_t kept = 0;
        for (const TRow &w : rows) {
            const double values[4] = {StoredLoss(w.r->q[0]), StoredLoss(w.r->q[1]), w.pass->p.TemperP, w.pass->p.TemperO};
            TOwnLoss &o = (*own)[w.r->id];
            if (o.numbers && std::equal(values, values + 4, o.stored) && o.code == w.r->code && o.stamp >= sharedStamp(w.r->id))
                continue;
            o.numbers = true;
            std::copy(values, values + 4, o.stored);
            o.code = w.r->code;
            o.stamp = w.stamp;
            rows[kept++] = w;
        }
        rows.resize(kept);
    }
    if (rows.empty())
        return;
    // The caller's own loss rows: no network read depends on them.
    WriteBesideCaches(db, [&] {
        db.InTransaction([&] {
            // A kept row is updated in place.
            SqlQuery ins(db, QStringLiteral("INSERT INTO UchNormPoteriUser (IdObject, IdUser, Id, NormTeploPoteriP, NormTeploPoteriO, "
                                            "TempP, TempO, Code, Stamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (IdObject, IdUser, Id) DO UPDATE SET "
                                            "NormTeploPoteriP = excluded.NormTeploPoteriP, NormTeploPoteriO = excluded.NormTeploPoteriO, "
                                            "TempP = excluded.TempP, TempO = excluded.TempO, Code = excluded.Code, Stamp = excluded.Stamp"));
            for (const TRow &w : rows) {
                ins.Bind(1, idObject).Bind(2, user).Bind(3, w.r->id).Bind(4, StoredLoss(w.r->q[0])).Bind(5, StoredLoss(w.r->q[1])).Bind(6, w.pass->p.TemperP).Bind(7, w.pass->p.TemperO);
                ins.Bind(8, w.r->code).Bind(9, w.stamp);
                ins.Exec();
                ins.Reset();
            }
        });
    });
}

double JulianNow(SqlDb &db)
{
    return db.Scalar(QStringLiteral("SELECT julianday('now')")).toDouble();
}

// Mode 1 of one source and layer: the losses computed and stored as the caller's own rows; the
// code of NormSourceLosses. MethodError for parameters that do not parse.
int StoreNormSourceLosses(SqlDb &db, int idObject, int user, int idIstok, int idNetwork, const QJsonObject &params,
                          TNormCallCache *kept = nullptr)
{
    const TNormPass pass = ComputeNormSourceLosses(db, idObject, user, idIstok, idNetwork, params, kept);
    if (pass.code == 0)
        WriteNormPasses(db, idObject, user, {TNormWrite{{&pass}, JulianNow(db)}});
    return pass.code;
}

} // namespace

void CheckNormSources(MethodContext &c, const QString &list)
{
    NormSources(c, c.SessionObject(), list);
}

QVariant CalcNormSourceLosses(MethodContext &c)
{
    c.Need(6);
    const int idIstok = c.Int(1), idNetwork = c.Int(2);
    const int idObject = NormSource(c, idIstok);
    const QJsonDocument params = ClientJson(c.Str(4));
    if (!params.isObject())
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    return StoreNormSourceLosses(c.Db(), idObject, c.Session().UserId(), idIstok, idNetwork, params.object());
}

QString SectionSysVolumeSql()
{
    // Only a consumer's end has systems: the other sections skip the three look-ups.
    return QStringLiteral("(CASE WHEN ku.Tip = 1 THEN (SELECT IFNULL(SUM(v), 0.0) FROM (SELECT COALESCE(z.Obem, 30 * IFNULL(z.Nagr, 0) / 1000.0) AS v FROM ZavisimSource z "
                          "WHERE z.IdObject = s.IdObject AND z.Id = ku.Id AND ku.Tip = 1 UNION ALL SELECT COALESCE(n.Obem, 15 * IFNULL(n.Nagr, 0) / 1000.0) "
                          "FROM VentNVSource n WHERE n.IdObject = s.IdObject AND n.Id = ku.Id AND ku.Tip = 1 UNION ALL "
                          "SELECT COALESCE(w.Obem, 15 * IFNULL(w.Nagr, 0) / 1000.0) FROM VentVVSource w WHERE w.IdObject = s.IdObject AND w.Id = ku.Id "
                          "AND ku.Tip = 1)) ELSE 0.0 END)");
}

namespace {

// The values the rows give of an element at a section's end (PipeNodeFields in their order, then
// the volume of its systems), for the elements that end some section of an object; texts UTF-8.
struct TSectionEnd
{
    static constexpr int kTexts = 6;  // Cod, ShortCap, Number, Block, Structure, AbonNumber
    qint64 tip = 0;
    double sysVolume = 0;
    std::array<QByteArray, kTexts> texts;
    std::array<bool, kTexts> isNull{};
};
using TSectionEnds = QHash<qint64, TSectionEnd>;

std::atomic<qint64> gSectionEndReads{0};

TSectionEnds ReadSectionEnds(SqlDb &db, int idObject)
{
    ++gSectionEndReads;
    // The joins and values of the rows' own read, over the distinct ends of the object's sections.
    SqlQuery q(db, QStringLiteral("SELECT ku.Id, ku.Tip, ku.Cod, kust.ShortCap, kuh.Number, kuh.Block, kuh.Structure, kup.AbonNumber, %1 "
                                  "FROM (SELECT ?1 AS IdObject) s CROSS JOIN (SELECT ?1 AS IdObject, abs(Nusel) AS Kusel FROM Uchastki "
                                  "WHERE IdObject = ?1 AND Nusel <> 0 UNION SELECT ?1, abs(Kusel) FROM Uchastki WHERE IdObject = ?1 AND Kusel <> 0) u"
                                  "%2 WHERE ku.Id IS NOT NULL")
                       .arg(SectionSysVolumeSql(), PipeNodeJoin("Kusel", "ku")));
    q.BindAll({idObject});
    TSectionEnds ends;
    while (q.Next()) {
        TSectionEnd &e = ends[q.Value(0).toLongLong()];
        e.tip = q.Value(1).toLongLong();
        for (int i = 0; i < TSectionEnd::kTexts; ++i) {
            const QVariant v = q.Value(2 + i);
            e.isNull[i] = v.isNull();
            e.texts[i] = v.toString().toUtf8();
        }
        e.sysVolume = q.Value(8).toDouble();
    }
    return ends;
}

// SectionEnd(IdObject, end, k): value k of the element at a section's end (the section's Nusel or
// Kusel: 0 or NULL for none) as the rows' joins give it: 0 its id (0 when there is none), 1 type,
// 2..7 the texts, 8 the volume of its systems (0 for none). The ends are kept per object over
// their stamp, taken once per run of the statement.
void SectionEndFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    using TKept = std::shared_ptr<const TSectionEnds>;
    try {
        auto *held = static_cast<TKept *>(sqlite3_get_auxdata(ctx, 0));
        TKept kept;
        if (!held) {
            SqlDb &db = *static_cast<SqlDb *>(sqlite3_user_data(ctx));
            const int idObject = sqlite3_value_int(argv[0]);
            kept = TNetworkCache<int, TSectionEnds, NodeCardStamp>::Get(db, idObject, [&] { return ReadSectionEnds(db, idObject); });
            sqlite3_set_auxdata(ctx, 0, new TKept(kept), [](void *p) { delete static_cast<TKept *>(p); });
            held = &kept;
        }
        const int k = sqlite3_value_int(argv[2]);
        const qint64 end = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : std::abs(sqlite3_value_int64(argv[1]));
        const auto it = end == 0 ? (*held)->cend() : (*held)->constFind(end);
        if (it == (*held)->cend()) {
            if (k == 0)
                sqlite3_result_int(ctx, 0);
            else if (k == 8)
                sqlite3_result_double(ctx, 0.0);
            else
                sqlite3_result_null(ctx);
            return;
        }
        const TSectionEnd &e = it.value();
        if (k == 0)
            sqlite3_result_int64(ctx, it.key());
        else if (k == 1)
            sqlite3_result_int64(ctx, e.tip);
        else if (k == 8)
            sqlite3_result_double(ctx, e.sysVolume);
        else if (k >= 2 && k < 2 + TSectionEnd::kTexts && !e.isNull[k - 2])
            sqlite3_result_text(ctx, e.texts[k - 2].constData(), int(e.texts[k - 2].size()), SQLITE_TRANSIENT);
        else
            sqlite3_result_null(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// PipeNodeFields of the end `column` of u through SectionEnd.
QString KeptEndFields(const char *suffix, const char *column)
{
    static const char *const names[] = {"SchemID", "Tip", "Cod", "ShortCap", "Number", "Block", "Structure", "AbonNumber"};
    QStringList out;
    for (int k = 0; k < int(std::size(names)); ++k)
        out << QStringLiteral("SectionEnd(?1, u.%1, %2) AS %3%4").arg(QLatin1String(column)).arg(k).arg(QLatin1String(names[k]), QLatin1String(suffix));
    return out.join(QStringLiteral(", "));
}

} // namespace

qint64 SectionEndReads()
{
    return gSectionEndReads;
}

void RegisterLossSqlFunctions(SqlDb &db)
{
    sqlite3_create_function_v2(db.Handle(), "SectionEnd", 3, SQLITE_UTF8, &db, SectionEndFunction, nullptr, nullptr, nullptr);
}

namespace {

// The caller's rows where they are at least as new as the shared ones (n the caller's, p the
// shared row).
const QString kOwnNewer = QStringLiteral("(n.Id IS NOT NULL AND n.Stamp >= IFNULL(p.NormStamp, 0))");
// The shared values of a monthly request carry its hours; the caller's own are per hour.
const QString kSharedHours = QStringLiteral("(CASE WHEN IFNULL(p.UsedChasi, 0) <> 0 THEN IFNULL(p.ReqHours, 0) ELSE 1 END)");

// A normative loss field f: the caller's own value where it is newer, else the shared one.
QString PickNormField(const char *f)
{
    return QStringLiteral("CASE WHEN %2 THEN n.%1 ELSE IFNULL(p.%1, 0) * %3 END AS %1").arg(QLatin1String(f), kOwnNewer, kSharedHours);
}

// The joins of the fields of a section row the calculator's sums read over `sections`, a row
// source naming each section Id in the object ?1 (alias sp), joined by %2 (JOIN, or CROSS JOIN to
// keep it the outer loop); ?2 the user.
const QString kSumJoins = QStringLiteral(
    "FROM %1 %2 Schem s ON s.IdObject = ?1 AND s.Id = sp.Id "
    "LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
    "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
    "LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject AND p.Id = s.Id "
    "LEFT JOIN UchNormPoteriUser n ON n.IdObject = s.IdObject AND n.IdUser = ?2 AND n.Id = s.Id ");

// The section rows of mode 10 and 11 over `sections`, a row source naming each section Id (and
// the source IdIstok) in the object ?1; ?2 the user, ?4 the diameter kind. With no `order` the
// rows come in the order of `sections`, which stays the outer loop: nothing is sorted, so the
// first rows go out while the later ones are still read. keptEnds: the values of the sections'
// ends come from the ends kept per object (SectionEnd) rather than from their joins.
QString SourceRowsSql(const QString &sections, const QString &order, bool keptEnds = false)
{
    const QString &ownNewer = kOwnNewer, &hours = kSharedHours;
    const auto shared = [&](const char *f, const char *as, double factor) {
        return QStringLiteral("IFNULL(p.%1, 0) * %2 * %3 AS %4").arg(QLatin1String(f)).arg(factor, 0, 'g', 10).arg(hours, QLatin1String(as));
    };
    const QString request = QStringList{QStringLiteral("CASE WHEN %1 THEN 0 ELSE IFNULL(p.UsedChasi, 0) END AS UsedChasi").arg(ownNewer),
                                        QStringLiteral("1 AS KolChasov"),
                                        shared("QRasP", "TeploPoteriP", kWattToMcalH),
                                        shared("QRasO", "TeploPoteriO", kWattToMcalH),
                                        shared("NormUtechP", "NormUtechP", 1),
                                        shared("NormUtechO", "NormUtechO", 1),
                                        shared("NormUtechTP", "NormUtechTP", 1),
                                        shared("NormUtechTO", "NormUtechTO", 1),
                                        shared("SysUtech", "SysUtech", 1),
                                        shared("SysUtechT", "SysUtechT", 1)}
                                .join(QStringLiteral(", "));
    const auto pick = PickNormField;
    return QStringLiteral("SELECT sp.IdIstok AS IdIstok, s.Id, s.Cod, IFNULL(i.IdPrin, 0) AS Prin, "
                          "CASE WHEN IFNULL(u.UchType, 0) = 0 THEN 1 ELSE u.UchType END AS UchType, "
                          "IFNULL(i.ProklType, 0) AS Prokladka, IFNULL(i.IsPipeP, 1) AS IsPipeP, IFNULL(i.IsPipeO, 1) AS IsPipeO, "
                          "IFNULL(i.DiamP, 0) AS DiamP, IFNULL(i.DiamO, 0) AS DiamO, "
                          "COALESCE(u.DlinaP, NULLIF(u.Dlina, 0), 0) AS DlinaP, COALESCE(u.DlinaO, NULLIF(u.Dlina, 0), 0) AS DlinaO, "
                          "IFNULL(p.KoefNormPoteriP, 1) AS KoefNormPoteriP, IFNULL(p.KoefNormPoteriO, 1) AS KoefNormPoteriO, "
                          "IFNULL(p.P_Armatura, 0) AS P_Armatura, IFNULL(p.O_Armatura, 0) AS O_Armatura, %1, %2, "
                          "IFNULL(r.RashodP, 0) AS RashodP, IFNULL(r.RashodO, 0) AS RashodO, "
                          "%3, %4, "
                          "?4 AS IspDiam, COALESCE(CASE ?4 WHEN 1 THEN dp.DiamU WHEN 2 THEN dp.DiamN ELSE dp.DiamV END, i.DiamP, 0) AS UDiamP, "
                          "COALESCE(CASE ?4 WHEN 1 THEN do.DiamU WHEN 2 THEN do.DiamN ELSE do.DiamV END, i.DiamO, 0) AS UDiamO, "
                          "%7 AS SysVolume, u.DataVvoda AS DataVvoda, IFNULL(pr.Cap, '') AS PrinCap, "
                          "%8 "
                          "%9"
                          "LEFT JOIN RezUch r ON r.IdObject = s.IdObject AND r.IdUser = ?2 AND r.Id = s.Id "
                          "%5 %6 "
                          "LEFT JOIN Diametrs dp ON dp.Id = i.IdDiamP LEFT JOIN Diametrs do ON do.Id = i.IdDiamO "
                          "LEFT JOIN Prin pr ON pr.Id = i.IdPrin"
                          "%10")
        .arg(pick("NormTeploPoteriP"), pick("NormTeploPoteriO"),
             keptEnds ? KeptEndFields("_NU", "Nusel") : PipeNodeFields("_NU", "nu"),
             keptEnds ? KeptEndFields("_KU", "Kusel") : PipeNodeFields("_KU", "ku"),
             keptEnds ? QString() : PipeNodeJoin("Nusel", "nu"), keptEnds ? QString() : PipeNodeJoin("Kusel", "ku"),
             keptEnds ? QStringLiteral("SectionEnd(?1, u.Kusel, 8)") : SectionSysVolumeSql(), request,
             kSumJoins.arg(sections, order.isEmpty() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN")),
             order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order);
}

// The diameter kind: the fifth argument, or the third as the calculator sends it.
int IspDiamArg(MethodContext &c)
{
    return std::clamp(c.Int(4) != 0 ? c.Int(4) : c.Int(2), 0, 2);
}

} // namespace

QVariant NormSourceRows(MethodContext &c)
{
    c.Need(5);
    const int idNetwork = c.Int(0), idIstok = c.Int(1);
    const int idObject = NormSource(c, idIstok), user = c.Session().UserId();
    c.Position(kDop,
               SourceRowsSql(QStringLiteral("(SELECT DISTINCT ?5 AS IdIstok, CAST(value AS INTEGER) AS Id FROM json_each(?3)) sp"), QStringLiteral("s.Id")),
               {idObject, user, SectionIds(SourcePipes(c.Db(), idObject, idIstok, idNetwork)), IspDiamArg(c), idIstok});
    return QVariant();
}

QVariant NormSourcesRows(MethodContext &c)
{
    c.Need(5);
    const int idNetwork = c.Int(0);
    const int idObject = c.SessionObject(), user = c.Session().UserId();
    const std::vector<int> sources = NormSources(c, idObject, c.Str(1));
    // Each source's sections in id order, the sources in the listed order: the rows in the
    // order of the list, plain integers with the source above the section's id.
    QByteArray pairs = QByteArrayLiteral("[");
    for (int id : sources) {
        std::vector<int> pipes = SourcePipes(c.Db(), idObject, id, idNetwork);
        std::sort(pipes.begin(), pipes.end());
        pipes.erase(std::unique(pipes.begin(), pipes.end()), pipes.end());
        for (int pipe : pipes) {
            if (pairs.size() > 1)
                pairs += ',';
            pairs += QByteArray::number((qint64(id) << 32) | quint32(pipe));
        }
    }
    pairs += ']';
    c.Position(kDop, SourceRowsSql(QStringLiteral("(SELECT value >> 32 AS IdIstok, value & 4294967295 AS Id FROM json_each(?3)) sp"), QString(), true),
               {idObject, user, QString::fromLatin1(pairs), IspDiamArg(c)});
    return QVariant();
}

namespace {

// The fields of a section row in the answer of CalcUchTeploPoteri mode 11, in their order.
const char *const kBatchRowFields[] = {"Id", "Prin", "UchType", "Prokladka", "KoefNormPoteriP", "NormTeploPoteriP", "KoefNormPoteriO",
                                       "NormTeploPoteriO", "IsPipeP", "IsPipeO", "DiamP", "DiamO", "DlinaP", "DlinaO", "RashodP", "RashodO",
                                       "UDiamP", "UDiamO", "SysVolume", "Tip_NU", "Cod_NU", "ShortCap_NU", "Number_NU", "Block_NU",
                                       "Structure_NU", "AbonNumber_NU", "Tip_KU", "Cod_KU", "ShortCap_KU", "Number_KU", "Block_KU",
                                       "Structure_KU", "AbonNumber_KU"};
constexpr int kMaxBatchItems = 20000;

// The stored values of sections that the sums' rows read beside the computed losses, read with
// the sections' rows: the shared ones with their stamp, and the pass each section counts in.
TLossRowsExtra SumsStoredFields()
{
    const QString uchType = QStringLiteral("CASE WHEN IFNULL(u.UchType, 0) = 0 THEN 1 ELSE u.UchType END");
    TLossRowsExtra extra;
    // Then Stat mode 200's fields the section's row does not hold.
    extra.fields = QStringLiteral("s.Id, IFNULL(i.IdPrin, 0), %1, IFNULL(i.ProklType, 0), IFNULL(p.KoefNormPoteriP, 1), IFNULL(p.KoefNormPoteriO, 1), "
                                  "IFNULL(p.NormTeploPoteriP, 0) * %2, IFNULL(p.NormTeploPoteriO, 0) * %2, IFNULL(p.NormStamp, 0), %1 = 1, %1 = 2, "
                                  "CASE WHEN IFNULL(u.UchType, 0) IN (0, 1) THEN 1 ELSE 0 END, IFNULL(i.IsPipeP, 1), IFNULL(i.DiamP, 0), "
                                  "IFNULL(i.IsPipeO, 1), COALESCE(i.DiamO, i.DiamP, 0)")
                       .arg(uchType, kSharedHours);
    return extra;
}

// A value of the sums' answer as a JSON answer gave it to the client: a number, else 0; an
// integer field 0 for a number that is no int, a non-finite number 0.
double SumsNumber(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

double SumsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return double(v.toLongLong());
    case QMetaType::Double: return SumsNumber(v.toDouble());
    default: return 0.0;
    }
}

qint32 SumsInt(const QVariant &v)
{
    const double d = v.typeId() == QMetaType::Double ? v.toDouble() : double(v.toLongLong());
    const bool number = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double;
    return number && d == std::floor(d) && d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max() ? qint32(d) : 0;
}

// The stored values of one section (SumsStoredFields), as the answer gives them.
struct TSumsStored
{
    qint32 head[4] = {0, 0, 0, 0};
    double koefP = 0, koefO = 0;
    bool ofPass[2] = {false, false};
    double shared[2] = {0, 0}, sharedStamp = 0;
};

// The rows of every section of a network with their stored values and Stat's fields, in the
// same order.
struct TSumsSections
{
    TLossSectionTable table;
    std::vector<TSumsStored> stored;
    std::vector<TStatPipe> stat;
};

std::atomic<qint64> gSumsSectionReads{0};

TSumsSections ReadSumsSections(SqlDb &db, int idObject, int idNetwork)
{
    ++gSumsSectionReads;
    TSumsSections out;
    TLossRowsExtra extra = SumsStoredFields();
    extra.read = [&out](const SqlQuery &q, int f, const TLossSectionRow &row) {
        TSumsStored &r = out.stored.emplace_back();
        for (int i = 0; i < 4; ++i)
            r.head[i] = SumsInt(q.Value(f + i));
        r.koefP = SumsNumber(q.Value(f + 4));
        r.koefO = SumsNumber(q.Value(f + 5));
        r.shared[0] = SumsNumber(q.Value(f + 6)), r.shared[1] = SumsNumber(q.Value(f + 7));
        r.sharedStamp = q.Value(f + 8).toDouble();
        r.ofPass[0] = q.Value(f + 9).toInt() != 0, r.ofPass[1] = q.Value(f + 10).toInt() != 0;
        // The values as the client reads Stat's fields: integers, booleans, numbers.
        out.stat.push_back({q.Value(f + 1).toInt(), q.Value(f + 11).toInt(), q.Value(f + 12).toInt() != 0, q.Value(f + 13).toDouble(),
                            row.s.line[0].L, q.Value(f + 14).toInt() != 0, q.Value(f + 15).toDouble(), row.s.line[1].L});
    };
    out.table.rows = ReadLossSections(db, idObject, 0, idNetwork, &extra);
    out.table.at.reserve(qsizetype(out.table.rows.size()));
    for (size_t i = 0; i < out.table.rows.size(); ++i)
        out.table.at.insert(out.table.rows[i].id, int(i));
    return out;
}

// The network's rows with their stored values, kept while none of what they read has changed:
// the losses a calculation writes (the users' own rows) are not among them.
std::shared_ptr<const TSumsSections> KeptSumsSections(SqlDb &db, int idObject, int idNetwork)
{
    return TNetworkCache<std::pair<int, int>, TSumsSections, LossCardStamp>::Get(db, {idObject, idNetwork},
                                                                                 [&] { return ReadSumsSections(db, idObject, idNetwork); });
}

} // namespace

TStatPipes KeptStatPipes(SqlDb &db, int idObject, int idNetwork)
{
    const auto net = KeptSumsSections(db, idObject, idNetwork);
    return {std::shared_ptr<const TLossSectionTable>(net, &net->table), std::shared_ptr<const std::vector<TStatPipe>>(net, &net->stat)};
}

namespace {

// The caller's own stored rows in the object, by section.
QHash<int, TOwnLoss> ReadOwnLosses(SqlDb &db, int idObject, int user)
{
    QHash<int, TOwnLoss> out;
    SqlQuery q(db, QStringLiteral("SELECT Id, Stamp, NormTeploPoteriP, NormTeploPoteriO, TempP, TempO, Code FROM UchNormPoteriUser "
                                  "WHERE IdObject = ? AND IdUser = ?"));
    q.BindAll({idObject, user});
    // A number column read as a number; another value (a text) as its variant gives it.
    const auto number = [&q](int i, bool &isNumber) {
        const SqlQuery::Cell v = q.At(i);
        isNumber = v.Type() == SqlQuery::Cell::Integer || v.Type() == SqlQuery::Cell::Float;
        return v.Type() == SqlQuery::Cell::Integer ? double(v.Int64()) : v.Type() == SqlQuery::Cell::Float ? v.Double() : 0.0;
    };
    while (q.Next()) {
        const SqlQuery::Cell id = q.At(0);
        TOwnLoss &o = out[id.Type() == SqlQuery::Cell::Integer ? int(id.Int64()) : q.Value(0).toInt()];
        bool numbers = q.At(6).Type() == SqlQuery::Cell::Integer, isNumber = false;
        o.code = q.At(6).Int64();
        for (int i = 0; i < 4; ++i) {
            o.stored[i] = number(2 + i, isNumber);
            numbers = numbers && isNumber;
        }
        o.numbers = numbers;
        // The losses as the answers give them: a number that is no finite one, or no number, 0.
        for (int l = 0; l < 2; ++l)
            o.q[l] = SumsNumber(o.stored[l]);
        o.stamp = number(1, isNumber);
        if (!isNumber)
            o.stamp = q.Value(1).toDouble();
    }
    return out;
}

// What the call wrote of a section so far: its losses as stored and their stamp.
struct TNormWritten
{
    double q[2] = {0, 0};
    double stamp = 0;
};

// True, with the item's empty answer appended, when its source's losses ended before it.
bool SkipStopped(const QSet<int> &stopped, int idIstok, QJsonArray &answer)
{
    if (!stopped.contains(idIstok))
        return false;
    answer.append(QJsonObject{{QStringLiteral("Passes"), QJsonArray()}});
    return true;
}

// The items of the calculator's loss call with the sums' fields only, as mode 1 then mode 10
// give them pass after pass and item after item. Every item's sections are walked first and
// read at once in id order (their card data and their stored values); each pass's rows are
// answered from its losses and those values, and the caller's rows of every item written at the
// end in one transaction, in the order and with the stamps item after item would write them.
// The answer in binary (CalcNormSourcesLosses).
QByteArray SumsItems(SqlDb &db, int idObject, int user, const QJsonArray &items, bool stopAtCode)
{
    QByteArray bytes;
    QDataStream answer(&bytes, QIODevice::WriteOnly);
    answer.setVersion(QDataStream::Qt_6_0);
    answer << quint32(items.size());
    // Every item's sections walked first, their rows those the layer keeps; then every item's
    // passes; the reads in one read transaction, the rows written after it.
    TNormCallCache kept;
    std::map<int, std::shared_ptr<const TSumsSections>> networks;
    // The caller's own stored rows: for the sections not computed in the call, and against the
    // rows to write.
    std::optional<QHash<int, TOwnLoss>> own;
    // Every item's passes, kept for the write at the end.
    std::vector<std::vector<TNormPass>> computedAll;
    computedAll.reserve(size_t(items.size()));
    std::vector<TNormWrite> writes;
    QHash<int, TNormWritten> written;  // by the items before
    // The rows whose stored values change, against the caller's stored ones.
    const auto WriteChanged = [&] {
        if (!own)
            own = ReadOwnLosses(db, idObject, user);
        WriteNormPasses(db, idObject, user, writes, &*own, [&networks](int id) {
            for (const auto &[layer, net] : networks)
                if (const auto at = net->table.at.constFind(id); at != net->table.at.constEnd())
                    return net->stored[size_t(*at)].sharedStamp;
            return std::numeric_limits<double>::infinity();
        });
    };
    QSet<int> stopped;
    std::optional<QString> fatal;  // the failure that ends the call
    db.InReadTransaction([&] {
        for (const QJsonValue &v : items) {
            const std::pair key{v[QStringLiteral("IdIstok")].toInt(), v[QStringLiteral("IdNetwork")].toInt()};
            if (kept.pipes.count(key))
                continue;
            kept.pipes.emplace(key, SourcePipes(db, idObject, key.first, key.second));
            if (!networks.count(key.second)) {
                const auto net = KeptSumsSections(db, idObject, key.second);
                networks.emplace(key.second, net);
                kept.networks.emplace(key.second, std::shared_ptr<const TLossSectionTable>(net, &net->table));
            }
        }
        for (const QJsonValue &v : items) {
            const QJsonObject item = v.toObject();
            const int idIstok = item.value(QStringLiteral("IdIstok")).toInt(), idNetwork = item.value(QStringLiteral("IdNetwork")).toInt();
            if (stopped.contains(idIstok)) {
                answer << false << QString() << quint32(0);
                continue;
            }
            // The item's passes: code, rows of eight fields.
            QByteArray passBytes;
            QDataStream passes(&passBytes, QIODevice::WriteOnly);
            passes.setVersion(QDataStream::Qt_6_0);
            quint32 passCount = 0;
            const QJsonArray params = item.value(QStringLiteral("Params")).toArray();
            std::vector<TNormPass> &computed = computedAll.emplace_back();
            std::optional<QString> failed;
            try {
                for (qsizetype k = 0; k < params.size(); ++k) {
                    computed.push_back(ComputeNormSourceLosses(db, idObject, user, idIstok, idNetwork, params[k].toObject(), &kept));
                    if (stopAtCode && (computed.back().code == 1 || computed.back().code == 2))
                        break;
                }
            } catch (const MethodError &e) {
                failed = e.Text();
            }
            const double stamp = JulianNow(db);
            // The item's sections in id order, once each.
            std::vector<int> ids;
            QHash<int, std::pair<double, double>> fresh;
            const TSumsSections &net = *networks.at(idNetwork);
            for (size_t k = 0; k < computed.size(); ++k) {
                const TNormPass &pass = computed[k];
                ++passCount;
                passes << qint32(pass.code);
                if (stopAtCode && (pass.code == 1 || pass.code == 2)) {
                    passes << quint32(0);
                    stopped.insert(idIstok);
                    break;
                }
                if (ids.empty()) {
                    ids = kept.pipes.at({idIstok, idNetwork});
                    std::sort(ids.begin(), ids.end());
                    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                }
                for (const TNormSectionLoss &r : pass.out)
                    fresh.insert(r.id, {StoredLoss(r.q[0]), StoredLoss(r.q[1])});
                std::vector<const TSumsStored *> rows;
                std::vector<std::array<double, 2>> norms;
                for (int id : ids) {
                    const auto at = net.table.at.constFind(id);
                    if (at == net.table.at.constEnd() || !net.stored[size_t(*at)].ofPass[k])
                        continue;
                    const TSumsStored &r = net.stored[size_t(*at)];
                    std::array<double, 2> &norm = norms.emplace_back();
                    rows.push_back(&r);
                    const auto f = fresh.constFind(id);
                    if (f != fresh.constEnd()) {
                        const bool freshNewer = stamp >= r.sharedStamp;
                        for (int l = 0; l < 2; ++l)
                            norm[l] = freshNewer ? SumsNumber(l == 0 ? f->first : f->second) : r.shared[l];
                    } else if (const auto w = written.constFind(id); w != written.constEnd()) {
                        const bool ownNewer = w->stamp >= r.sharedStamp;
                        for (int l = 0; l < 2; ++l)
                            norm[l] = ownNewer ? SumsNumber(w->q[l]) : r.shared[l];
                    } else {
                        if (!own)
                            own = ReadOwnLosses(db, idObject, user);
                        const auto o = own->constFind(id);
                        const bool ownNewer = o != own->constEnd() && o->stamp >= r.sharedStamp;
                        for (int l = 0; l < 2; ++l)
                            norm[l] = ownNewer ? o->q[l] : r.shared[l];
                    }
                }
                passes << quint32(rows.size());
                for (size_t i = 0; i < rows.size(); ++i) {
                    const TSumsStored &r = *rows[i];
                    passes << r.head[0] << r.head[1] << r.head[2] << r.head[3] << r.koefP << norms[i][0] << r.koefO << norms[i][1];
                }
            }
            TNormWrite &w = writes.emplace_back();
            w.stamp = stamp;
            for (const TNormPass &pass : computed)
                w.passes.push_back(&pass);
            for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
                written.insert(it.key(), {{it->first, it->second}, stamp});
            // The calculator goes on with the next item; the period summary stops at the first.
            if (failed && !stopAtCode) {
                fatal = failed;
                return;
            }
            answer << bool(failed) << failed.value_or(QString()) << passCount;
            answer.writeRawData(passBytes.constData(), int(passBytes.size()));
        }
    });
    WriteChanged();
    if (fatal)
        throw MethodError(*fatal);
    return bytes;
}

} // namespace

qint64 LossSectionTableReads()
{
    return gSumsSectionReads;
}

QJsonValue JsonCell(const QVariant &v, bool text)
{
    if (v.isNull())
        return QJsonValue();
    if (text)
        return QJsonValue(v.toString());
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return QJsonValue(v.toLongLong());
    case QMetaType::Double: return QJsonValue(v.toDouble());
    default: return QJsonValue(v.toString());
    }
}

QVariant CalcNormSourcesLosses(MethodContext &c)
{
    c.Need(6);
    const int idObject = c.SessionObject(), user = c.Session().UserId();
    SqlDb &db = c.Db();
    QJsonParseError pe;
    const QJsonObject request = QJsonDocument::fromJson(c.Str(4).toUtf8(), &pe).object();
    const QJsonArray items = request.value(QStringLiteral("Items")).toArray();
    if (pe.error != QJsonParseError::NoError || items.size() > kMaxBatchItems)
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    const bool stopAtCode = request.value(QStringLiteral("StopAtCode")).toBool();
    // Every item names a source of the object, a layer and one or two parameter objects.
    QStringList ids;
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const QJsonArray params = item.value(QStringLiteral("Params")).toArray();
        if (!item.value(QStringLiteral("IdIstok")).isDouble() || !item.value(QStringLiteral("IdNetwork")).isDouble() || params.isEmpty() || params.size() > 2
            || std::any_of(params.begin(), params.end(), [](const QJsonValue &p) { return !p.isObject(); }))
            throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
        ids << QString::number(item.value(QStringLiteral("IdIstok")).toInt());
    }
    NormSources(c, idObject, ids.join(QLatin1Char(',')));
    // With SumsOnly the rows carry only the fields the calculator's sums read, in binary.
    if (request.value(QStringLiteral("SumsOnly")).toBool())
        return SumsItems(db, idObject, user, items, stopAtCode);
    const int width = int(std::size(kBatchRowFields));
    QStringList fields;
    for (int i = 0; i < width; ++i)
        fields << QString::fromLatin1(kBatchRowFields[i]);
    // Each pass's rows as mode 10 reads them right after the pass's write, of its mode only.
    const QString sections = QStringLiteral("(SELECT DISTINCT 0 AS IdIstok, CAST(value AS INTEGER) AS Id FROM json_each(?3)) sp");
    SqlQuery rows(db, QStringLiteral("SELECT %1 FROM (%2) WHERE UchType = ?5").arg(fields.join(QStringLiteral(", ")), SourceRowsSql(sections, QStringLiteral("s.Id"))));
    QJsonArray answer;
    QSet<int> stopped;
    TNormCallCache kept;  // the tables found, for every item; the item's sections
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const int idIstok = item.value(QStringLiteral("IdIstok")).toInt(), idNetwork = item.value(QStringLiteral("IdNetwork")).toInt();
        if (SkipStopped(stopped, idIstok, answer))
            continue;
        QJsonObject out;
        QJsonArray passes;
        const QJsonArray params = item.value(QStringLiteral("Params")).toArray();
        try {
            for (qsizetype k = 0; k < params.size(); ++k) {
                const int code = StoreNormSourceLosses(db, idObject, user, idIstok, idNetwork, params[k].toObject(), &kept);
                QJsonObject pass;
                pass[QStringLiteral("Code")] = code;
                if (stopAtCode && (code == 1 || code == 2)) {
                    passes.append(pass);
                    stopped.insert(idIstok);
                    break;
                }
                QJsonArray found;
                rows.Reset();
                rows.BindAll({idObject, user, SectionIds(SourcePipes(db, idObject, idIstok, idNetwork)), std::clamp(c.Int(2), 0, 2), int(k + 1)});
                while (rows.Next()) {
                    QJsonArray row;
                    for (int i = 0; i < width; ++i)
                        // The end nodes' captions (from Cod_NU on, but the types) always as texts.
                        row.append(JsonCell(rows.Value(i), i >= 20 && i != 26));
                    found.append(row);
                }
                pass[QStringLiteral("Rows")] = found;
                passes.append(pass);
            }
        } catch (const MethodError &e) {
            // The calculator goes on with the next item; the period summary stops at the first.
            if (!stopAtCode)
                throw;
            out[QStringLiteral("Error")] = e.Text();
        }
        kept.DropSections();
        out[QStringLiteral("Passes")] = passes;
        answer.append(out);
    }
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QVariant SarzDrainWater(MethodContext &c)
{
    c.Need(10);
    const int idNetwork = c.Int(2), idIstok = c.Int(3);
    const int idObject = NormSource(c, idIstok);
    QJsonArray ids{idIstok};
    for (const auto &[id, caption] : HeatIstokChilds(c.Db(), idObject, idIstok))
        ids.append(id);
    return c.Db()
        .Scalar(QStringLiteral("SELECT %1").arg(SarzDrainSql(QStringLiteral("?2"), QStringLiteral("?3"), QStringLiteral("?4"))),
                {idObject, idIstok, idNetwork, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))})
        .toDouble();
}

void RegisterHeatLossNormMethods(MethodRegistry &r)
{
    // Reads of the object every role that opens it makes.
    r.Add(QStringLiteral("GetNormTempersPodPom"), MethodAccess::LoggedIn(), GetNormTempersPodPom);
    r.Add(QStringLiteral("Istochniki"), MethodAccess::LoggedIn(), Istochniki);
    r.Add(QStringLiteral("IstochnikiList"), MethodAccess::LoggedIn(), IstochnikiList);
    r.Add(QStringLiteral("CalcPotrObem"), MethodAccess::LoggedIn(), CalcPotrObem);
    r.Add(QStringLiteral("GetFullPotrRashod"), MethodAccess::LoggedIn(), GetFullPotrRashod);
    // Each read inside under its own method's rule.
    r.Add(QStringLiteral("TeploPoteriIstoki"), MethodAccess::LoggedIn(), LossSourcesReads);
}

void SeedDemoHeatLossNorms(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO ObjectAirTemps (IdObject, TempPomesch, TempPodval) VALUES (?, 20, 40)"), o);
    // Every boiler house and substation of the heating layer works all year on the first purpose.
    db.Exec(QStringLiteral("INSERT INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) "
                           "SELECT s.IdObject, s.Id, 1, IFNULL((SELECT MIN(Id) FROM NormNetPurposes), 0), 8400 FROM Schem s "
                           "WHERE s.IdObject = ? AND s.Tip IN (71, 72) ORDER BY s.Id"),
            o);
    // Tables of the above-ground (two-pipe, by the temperature difference), basement and room
    // (one-pipe) layings beside the channel and channel-less ones; the channel's sums both lines.
    db.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, GodMin, GodMax, TipTemper, TipTable, TipPoteri) VALUES "
                           "(3, 'Надземная прокладка', 2, 0, 9999, 1, 1, 1), (4, 'Прокладка в подвалах', 4, 0, 9999, 0, 0, 1), "
                           "(5, 'Прокладка в помещениях', 5, 0, 9999, 0, 0, 1)"));
    db.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, PoteriP, TempO, PoteriO) VALUES "
                           "(3, 50, 50, 30, 40, 22), (3, 50, 100, 50, 80, 35), (3, 200, 50, 60, 40, 41), (3, 200, 100, 95, 80, 66), "
                           "(4, 50, 50, 14, NULL, NULL), (4, 50, 100, 25, NULL, NULL), (4, 200, 50, 29, NULL, NULL), (4, 200, 100, 49, NULL, NULL), "
                           "(5, 50, 50, 12, NULL, NULL), (5, 50, 100, 22, NULL, NULL), (5, 200, 50, 26, NULL, NULL), (5, 200, 100, 44, NULL, NULL)"));
    // A regulation device at the first substation, and one at the first boiler house.
    for (const int tip : {72, 71})
        db.Exec(QStringLiteral("INSERT INTO SarzUstanovki (IdObject, IdElem, IdSARZ, Kol) SELECT ?1, (SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = ?2), "
                               "(SELECT MIN(Id) FROM SARZ), 2 WHERE EXISTS (SELECT 1 FROM SARZ) AND EXISTS (SELECT 1 FROM Schem WHERE IdObject = ?1 AND Tip = ?2)"),
                {idObject, tip});
    // The demo's heating pipes keep their laying kinds (1 to 6, and one without); every third is
    // in use all year; fittings shares and correction coefficients by laying.
    db.Exec(QStringLiteral("WITH p AS (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) - 1 AS n FROM Schem WHERE IdObject = ?1 AND Tip = 2 AND IdNetwork = 1) "
                           "UPDATE Uchastki SET UchType = CASE WHEN (SELECT n FROM p WHERE p.Id = Uchastki.Id) % 3 = 0 THEN 1 ELSE 2 END "
                           "WHERE IdObject = ?1 AND Id IN (SELECT Id FROM p)"),
            o);
    db.Exec(QStringLiteral("UPDATE UchPoteri SET P_Armatura = 0.1 + IFNULL((SELECT ProklType FROM UchInfo i WHERE i.IdObject = UchPoteri.IdObject AND i.Id = UchPoteri.Id), 0) * 0.03, "
                           "KoefNormPoteriP = CASE (SELECT ProklType FROM UchInfo i WHERE i.IdObject = UchPoteri.IdObject AND i.Id = UchPoteri.Id) "
                           "WHEN 2 THEN 1.15 WHEN 3 THEN 0.9 ELSE 1 END, "
                           "KoefNormPoteriO = CASE (SELECT ProklType FROM UchInfo i WHERE i.IdObject = UchPoteri.IdObject AND i.Id = UchPoteri.Id) "
                           "WHEN 2 THEN 1.1 ELSE 1 END WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 2 AND IdNetwork = 1)"),
            o);
    db.Exec(QStringLiteral("UPDATE NormUchTeploPoteriList SET TipPoteri = 0 WHERE Id = 1"));
    db.Exec(QStringLiteral("UPDATE NormUchTeploPoteri SET TempO = TempP - 30, PoteriP = PoteriP * 1.8 WHERE IdTable = 1"));
}

void SeedGeneratedHeatLossCards(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    const QString pipes = QStringLiteral("(SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 2 AND IdNetwork = 1)");
    db.InTransaction([&] {
        db.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = 1 + Id % 5 WHERE IdObject = ?1 AND Id IN %1").arg(pipes), o);
        db.Exec(QStringLiteral("UPDATE Uchastki SET UchType = CASE WHEN Id % 3 = 0 THEN 1 ELSE 2 END, "
                               "DataVvoda = printf('%04d-06-01T00:00:00.000', 1960 + Id % 60) WHERE IdObject = ?1 AND Id IN %1")
                    .arg(pipes),
                o);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchPoteri (IdObject, Id) SELECT ?1, Id FROM %1").arg(pipes), o);
        db.Exec(QStringLiteral("UPDATE UchPoteri SET P_Armatura = 0.1 + (Id % 4) * 0.05, O_Armatura = 0.1 + (Id % 4) * 0.05, "
                               "KoefNormPoteriP = 1 + (Id % 3) * 0.05, KoefNormPoteriO = 1 + (Id % 2) * 0.05 WHERE IdObject = ?1 AND Id IN %1")
                    .arg(pipes),
                o);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) "
                               "SELECT s.IdObject, s.Id, 1, IFNULL((SELECT MIN(Id) FROM NormNetPurposes), 0), 8400 FROM Schem s "
                               "WHERE s.IdObject = ?1 AND s.Tip IN (71, 72)"),
                o);
    });
}
