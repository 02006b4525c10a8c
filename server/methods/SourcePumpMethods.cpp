// The pump group of a heat source with what it works against: GetIstokInfo mode 4.
#include "SourceCard.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

const QStringList kPumpFields{QStringLiteral("Napor"), QStringLiteral("Nominal"), QStringLiteral("Sopr"),
                              QStringLiteral("Marki"), QStringLiteral("Kol"),     QStringLiteral("Schem")};

// The pipes of the network at the source with the caller's results: the head at the source's end
// of each line and the flow leaving it (parameters ?1 object, ?2 source, ?3 network, ?4 user).
const char *const kResultHeads =
    "SELECT MAX(CASE WHEN u.Nusel = ?2 THEN r.HPN ELSE r.HPK END), MAX(CASE WHEN u.Nusel = ?2 THEN r.HON ELSE r.HOK END), "
    "SUM(ABS(IFNULL(r.RashodP, 0))), COUNT(*) FROM RezUch r JOIN Uchastki u ON u.IdObject = r.IdObject AND u.Id = r.Id "
    "JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
    "WHERE r.IdObject = ?1 AND r.IdUser = ?4 AND e.Tip = 2 AND e.IdNetwork = ?3 AND (u.Nusel = ?2 OR u.Kusel = ?2) "
    "AND (r.HPN IS NOT NULL OR r.HPK IS NOT NULL)";

// The source's fixed heads and flow of the period in force today (the current setting when no
// dated period holds the day).
const char *const kFixedHeads =
    "SELECT NaporP, NaporO, CASE WHEN IFNULL(UseFixRashod, 0) <> 0 THEN FixRashod ELSE MaxRashod END FROM IstokNapor "
    "WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3 AND (IdPeriod = 0 OR (DateB IS NOT NULL AND substr(DateB, 1, 10) <= date('now') "
    "AND (DateE IS NULL OR substr(DateE, 1, 10) >= date('now')))) ORDER BY IdPeriod <> 0 DESC, DateB DESC LIMIT 1";

} // namespace

QVariant SourcePumpGroupInfo(MethodContext &c)
{
    const int idObject = c.SessionObject(), idIstok = c.Int(0), idNetwork = c.Int(2);
    SqlDb &db = c.Db();
    const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 71"), {idObject, idIstok});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    const QVariantList keys{idObject, idIstok, idNetwork};
    c.Position(kDop, QStringLiteral("SELECT s.Geo, i.SoprSP FROM Schem s LEFT JOIN IstInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                    "WHERE s.IdObject = ? AND s.Id = ?"),
               {idObject, idIstok});
    // The heads from the caller's last results, else the fixed ones.
    QVariant naporP, naporO, rashodP;
    {
        SqlQuery q(db, QString::fromLatin1(kResultHeads));
        q.BindAll({idObject, idIstok, idNetwork, c.Session().UserId()});
        if (q.Next() && q.Value(3).toInt() > 0) {
            naporP = q.Value(0);
            naporO = q.Value(1);
            rashodP = q.Value(2);
        }
    }
    if (naporP.isNull() || !naporP.isValid()) {
        SqlQuery q(db, QString::fromLatin1(kFixedHeads));
        q.BindAll(keys);
        if (q.Next()) {
            naporP = q.Value(0);
            naporO = q.Value(1);
            rashodP = q.Value(2);
        }
    }
    c.Position(QStringLiteral("dspUchInfo"), QStringLiteral("SELECT ? AS NaporP, ? AS NaporO, ? AS RashodP"), {naporP, naporO, rashodP});
    // The group's record, made for a session that may change it.
    const bool may = rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Nas"), kontur.toInt()) >= int(AccLevel::Edit);
    if (may)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstNasos (IdObject, IdIstok, IdNetwork) VALUES (?, ?, ?)"), keys);
    const QString sql = QStringLiteral("SELECT IdObject, IdIstok, IdNetwork, %1 FROM IstNasos WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?")
                            .arg(kPumpFields.join(QStringLiteral(", ")));
    if (!may) {
        c.Position(kPotrInfo, sql, keys);
        return QVariant();
    }
    c.Position(kPotrInfo, sql, keys,
               ProviderAccess::Table(QStringLiteral("IstNasos"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")})
                   .Update(kPumpFields)
                   .NeedKey("Kot_Dat_Nas", kontur.toInt()));
    return QVariant();
}

void SeedDemoSourcePumpGroup(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstNasos (IdObject, IdIstok, IdNetwork, Napor, Nominal, Sopr, Marki, Kol, Schem) "
                           "SELECT IdObject, Id, 1, 54, 315, 0.00012, 'Д 320-50', 2, 0 FROM Schem WHERE IdObject = ? AND Tip = 71 "
                           "AND Cod = 'Котельная №1'"),
            {idObject});
}
