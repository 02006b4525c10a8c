#include "SectionLossRows.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

double NumberOrZero(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

} // namespace

namespace {

std::vector<TLossSectionRow> LossSectionRows(SqlDb &db, const QString &where, const QVariantList &params)
{
    // Outer diameter of the chosen diameter record, else the section's own diameter; a line's
    // length, else the section's.
    SqlQuery q(db, QStringLiteral(
                       "SELECT s.Id, s.IdNetwork, IFNULL(i.ProklType, 0), IFNULL(i.IsPipeP, 1), IFNULL(i.IsPipeO, 1), "
                       "COALESCE(u.DlinaP, NULLIF(u.Dlina, 0), i.Dlina, 0), COALESCE(u.DlinaO, NULLIF(u.Dlina, 0), i.Dlina, 0), "
                       "COALESCE(dsp.DiamN, i.DiamP), dsp.DiamU, COALESCE(dso.DiamN, i.DiamO, i.DiamP), dso.DiamU, "
                       "p.P_Armatura, p.O_Armatura, p.P_Stepen, p.O_Stepen, p.P_TolIzol, p.O_TolIzol, ip.Koef, io.Koef, "
                       "u.Veter, u.Glubina, u.Visota, u.Rasstoyanie, u.Shirina, u.DataVvoda, IFNULL(u.UchType, 0), nt.TempGrunt, "
                       "IFNULL(i.IdPrin, 0), i.DiamP, i.DiamO "
                       "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                       "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                       "LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject AND p.Id = s.Id "
                       "LEFT JOIN Diametrs dsp ON dsp.Id = i.IdDiamP LEFT JOIN Diametrs dso ON dso.Id = i.IdDiamO "
                       "LEFT JOIN Isolations ip ON ip.Id = p.P_TipIzol LEFT JOIN Isolations io ON io.Id = p.O_TipIzol "
                       "LEFT JOIN NetworkTypes nt ON nt.Id = s.IdNetwork "
                       "WHERE s.IdObject = ?1 AND s.Tip = 2 AND %1 ORDER BY s.Id").arg(where));
    q.BindAll(params);
    std::vector<TLossSectionRow> out;
    while (q.Next()) {
        TLossSectionRow r;
        r.id = q.Value(0).toInt();
        r.idNetwork = q.Value(1).toInt();
        TLossSection &s = r.s;
        s.laying = q.Value(2).toInt();
        for (int l = 0; l < 2; ++l) {
            TLossLine &ln = s.line[l];
            ln.present = q.Value(3 + l).toInt() != 0;
            ln.L = q.Value(5 + l).toDouble();
            ln.dn = NumberOrZero(q.Value(7 + 2 * l)) / 1000;
            // The nominal diameter of the record, else the section's own diameter.
            const QVariant du = q.Value(8 + 2 * l);
            ln.diamU = du.isNull() ? NumberOrZero(q.Value(28 + l)) : du.toDouble();
            ln.beta = NumberOrZero(q.Value(11 + l));
            ln.s = std::clamp(q.Value(13 + l).isNull() ? 1.0 : q.Value(13 + l).toDouble(), 0.0, 1.0);
            ln.delta = NumberOrZero(q.Value(15 + l)) / 1000;
            ln.lambdaIz = NumberOrZero(q.Value(17 + l));
        }
        r.veter = q.Value(19);
        s.depth = NumberOrZero(q.Value(20));
        s.height = NumberOrZero(q.Value(21));
        s.distance = NumberOrZero(q.Value(22));
        s.width = NumberOrZero(q.Value(23));
        const QVariant vvod = q.Value(24);
        if (!vvod.isNull())
            r.vvod = vvod.toDateTime().date();
        r.uchType = q.Value(25).toInt();
        r.grunt = q.Value(26);
        r.prin = q.Value(27).toInt();
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<TLossSectionRow> ReadLossSections(SqlDb &db, int idObject, int id, int idNetwork)
{
    return LossSectionRows(db, QStringLiteral("(?2 = 0 OR s.Id = ?2) AND (?2 <> 0 OR s.IdNetwork = ?3)"), {idObject, id, idNetwork});
}

std::vector<TLossSectionRow> ReadLossSectionsOf(SqlDb &db, int idObject, const std::vector<int> &ids)
{
    QJsonArray list;
    for (int id : ids)
        list.append(id);
    return LossSectionRows(db, QStringLiteral("s.Id IN (SELECT value FROM json_each(?2))"),
                           {idObject, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
}

void SetSurroundings(TLossSection &s, const TLossSectionRow &r, const TLossParams &p, double lambdaG)
{
    s.tGround = p.UsredTempGrunt != 0 ? p.UsredTempGrunt : NumberOrZero(r.grunt);
    s.lambdaGround = lambdaG > 0 ? lambdaG : kDefaultGroundLambda;
    if (s.laying == lyAir)
        s.tAir = p.UsredTempVozduh != 0 ? p.UsredTempVozduh : p.CurrTemp;
    else if (s.laying == lyBasement)
        s.tAir = r.veter.isNull() ? p.TempPodval : r.veter.toDouble();
    else if (s.laying == lyRoom)
        s.tAir = r.veter.isNull() ? p.TempPomesch : r.veter.toDouble();
}
