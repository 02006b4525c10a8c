/*
 * Reads pipe sections from the database into TLossSectionRow values and later sets the
 * temperatures around them. Both public readers hand a WHERE fragment and its parameters to
 * LossSectionRows, which runs one joined query, unpacks the columns by fixed index and passes the
 * caller's extra columns to a callback. The Cell helpers take typed cells straight from the
 * statement and fall back to QVariant for the rest. Rows come back without surroundings, so
 * SetSurroundings has to run on a section before its tGround, tAir and lambdaGround are used.
 */
#include "SectionLossRows.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <climits>

namespace {

double NumberOrZero(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

// A column's number as its QVariant gives it (0 for null), read without one where the column
// holds a number.
double CellNumber(const SqlQuery &q, int i)
{
    const SqlQuery::Cell c = q.At(i);
    switch (c.Type()) {
    case SqlQuery::Cell::Null: return 0.0;
    case SqlQuery::Cell::Integer: return double(c.Int64());
    case SqlQuery::Cell::Float: return c.Double();
    default: return q.Value(i).toDouble();
    }
}

int CellInt(const SqlQuery &q, int i)
{
    const SqlQuery::Cell c = q.At(i);
    // An integer outside int's range, such as 3000000000, is not cut by the cast but goes through
    // the variant's own conversion.
    if (c.Type() == SqlQuery::Cell::Integer && c.Int64() >= INT_MIN && c.Int64() <= INT_MAX)
        return int(c.Int64());
    return q.Value(i).toInt();
}

bool CellIsNull(const SqlQuery &q, int i)
{
    return q.At(i).Type() == SqlQuery::Cell::Null;
}

// The n digits of a date text at i as a number, -1 when they are not all digits.
int DateDigits(QByteArrayView t, qsizetype i, qsizetype n)
{
    int v = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        // There is no bounds check here, so the caller must have tested the length first. -1
        // cannot be mistaken for a result, since digits alone never give a negative number.
        if (t[k] < '0' || t[k] > '9')
            return -1;
        v = v * 10 + (t[k] - '0');
    }
    return v;
}

// The date of a stored date and time as QVariant's toDateTime reads it: the stored forms
// "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss.zzz" directly, any other through the variant.
QDate CellDate(const SqlQuery &q, int i)
{
    const SqlQuery::Cell c = q.At(i);
    if (c.Type() == SqlQuery::Cell::Text) {
        const QByteArrayView t = c.Utf8();
        // The size is tested before any character is indexed, so a short or empty text never
        // reaches t[4] or t[10].
        if ((t.size() == 10 || (t.size() == 23 && t[10] == 'T' && t[13] == ':' && t[16] == ':' && t[19] == '.')) && t[4] == '-' && t[7] == '-') {
            const int y = DateDigits(t, 0, 4), m = DateDigits(t, 5, 2), d = DateDigits(t, 8, 2);
            const bool dateOnly = t.size() == 10;
            const int h = dateOnly ? 0 : DateDigits(t, 11, 2), mi = dateOnly ? 0 : DateDigits(t, 14, 2);
            const int sec = dateOnly ? 0 : DateDigits(t, 17, 2), ms = dateOnly ? 0 : DateDigits(t, 20, 3);
            // ms needs no upper bound: three digits give 999 at most.
            const bool timeOk = h >= 0 && h < 24 && mi >= 0 && mi < 60 && sec >= 0 && sec < 60 && ms >= 0;
            // A well-formed text with an impossible date, such as 2023-02-30, is not returned here
            // and falls through to the variant.
            if (y > 0 && m >= 0 && d >= 0 && timeOk && QDate::isValid(y, m, d))
                return QDate(y, m, d);
        }
    }
    return q.Value(i).toDateTime().date();
}

} // namespace

namespace {

std::vector<TLossSectionRow> LossSectionRows(SqlDb &db, const QString &where, QVariantList params, const TLossRowsExtra *extra = nullptr)
{
    // Count of the columns in the SELECT below, indexes 0 to 29. A column added to the list must
    // raise it, or the extra reader starts at the wrong column.
    constexpr int kOwnFields = 30;
    // Outer diameter of the chosen diameter record, else the section's own diameter; a line's
    // length, else the section's.
    SqlQuery q(db, QStringLiteral(
                       "SELECT s.Id, s.IdNetwork, IFNULL(i.ProklType, 0), IFNULL(i.IsPipeP, 1), IFNULL(i.IsPipeO, 1), "
                       "COALESCE(u.DlinaP, NULLIF(u.Dlina, 0), i.Dlina, 0), COALESCE(u.DlinaO, NULLIF(u.Dlina, 0), i.Dlina, 0), "
                       "COALESCE(dsp.DiamN, i.DiamP), dsp.DiamU, COALESCE(dso.DiamN, i.DiamO, i.DiamP), dso.DiamU, "
                       "p.P_Armatura, p.O_Armatura, p.P_Stepen, p.O_Stepen, p.P_TolIzol, p.O_TolIzol, ip.Koef, io.Koef, "
                       "u.Veter, u.Glubina, u.Visota, u.Rasstoyanie, u.Shirina, u.DataVvoda, IFNULL(u.UchType, 0), nt.TempGrunt, "
                       "IFNULL(i.IdPrin, 0), i.DiamP, i.DiamO%2 "
                       "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                       "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                       "LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject AND p.Id = s.Id "
                       "LEFT JOIN Diametrs dsp ON dsp.Id = i.IdDiamP LEFT JOIN Diametrs dso ON dso.Id = i.IdDiamO "
                       "LEFT JOIN Isolations ip ON ip.Id = p.P_TipIzol LEFT JOIN Isolations io ON io.Id = p.O_TipIzol "
                       "LEFT JOIN NetworkTypes nt ON nt.Id = s.IdNetwork %3"
                       "WHERE s.IdObject = ?1 AND s.Tip = 2 AND %1 ORDER BY s.Id")
                       .arg(where, extra ? QStringLiteral(", ") + extra->fields : QString(), extra ? extra->joins + QLatin1Char(' ') : QString()));
    // The extra parameters go after the read's own, which keeps ?1, ?2 and ?3 of the WHERE
    // fragments where they are.
    if (extra)
        params << extra->params;
    q.BindAll(params);
    std::vector<TLossSectionRow> out;
    while (q.Next()) {
        TLossSectionRow r;
        r.id = CellInt(q, 0);
        r.idNetwork = CellInt(q, 1);
        TLossSection &s = r.s;
        s.laying = CellInt(q, 2);
        // l = 0 takes the P columns and l = 1 the O columns. Most pairs are adjacent (5 and 6),
        // but each DiamN is followed by its DiamU, so diameters step by two: 7 and 9, 8 and 10.
        for (int l = 0; l < 2; ++l) {
            TLossLine &ln = s.line[l];
            ln.present = CellInt(q, 3 + l) != 0;
            ln.L = CellNumber(q, 5 + l);
            ln.dn = CellNumber(q, 7 + 2 * l) / 1000;
            // The nominal diameter of the record, else the section's own diameter.
            ln.diamU = CellNumber(q, CellIsNull(q, 8 + 2 * l) ? 28 + l : 8 + 2 * l);
            ln.beta = CellNumber(q, 11 + l);
            // Null is tested first because CellNumber would turn it into 0, while a missing value
            // has to count as 1. Stored values are then held within 0 to 1, so 1.4 becomes 1.
            ln.s = std::clamp(CellIsNull(q, 13 + l) ? 1.0 : CellNumber(q, 13 + l), 0.0, 1.0);
            ln.delta = CellNumber(q, 15 + l) / 1000;
            ln.lambdaIz = CellNumber(q, 17 + l);
        }
        // The variant is left null when the column is null, so SetSurroundings can tell a missing
        // temperature from a stored 0.
        if (!CellIsNull(q, 19))
            r.veter = q.Value(19);
        s.depth = CellNumber(q, 20);
        s.height = CellNumber(q, 21);
        s.distance = CellNumber(q, 22);
        s.width = CellNumber(q, 23);
        if (!CellIsNull(q, 24))
            r.vvod = CellDate(q, 24);
        r.uchType = CellInt(q, 25);
        if (!CellIsNull(q, 26))
            r.grunt = q.Value(26);
        r.prin = CellInt(q, 27);
        // Called once per row in id order, after the row's own fields are filled and before it is
        // moved into the result.
        if (extra)
            extra->read(q, kOwnFields, r);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<TLossSectionRow> ReadLossSections(SqlDb &db, int idObject, int id, int idNetwork, const TLossRowsExtra *extra)
{
    // One statement serves both uses. With id 5 the first part keeps s.Id = 5 and the second is
    // true; with id 0 the first is true and the second compares the network.
    return LossSectionRows(db, QStringLiteral("(?2 = 0 OR s.Id = ?2) AND (?2 <> 0 OR s.IdNetwork = ?3)"), {idObject, id, idNetwork}, extra);
}

std::vector<TLossSectionRow> ReadLossSectionsOf(SqlDb &db, int idObject, const std::vector<int> &ids, const TLossRowsExtra *extra)
{
    QJsonArray list;
    for (int id : ids)
        list.append(id);
    // The ids travel as one JSON text such as [3,7], so the SQL stays the same for any count. An
    // empty list gives no rows, a repeated id gives one row, and the order is by id, not by the
    // list.
    return LossSectionRows(db, QStringLiteral("s.Id IN (SELECT value FROM json_each(?2))"),
                           {idObject, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}, extra);
}

void SetSurroundings(TLossSection &s, const TLossSectionRow &r, const TLossParams &p, double lambdaG)
{
    s.tGround = p.UsredTempGrunt != 0 ? p.UsredTempGrunt : NumberOrZero(r.grunt);
    s.lambdaGround = lambdaG > 0 ? lambdaG : kDefaultGroundLambda;
    // Any other laying leaves tAir as it was.
    if (s.laying == lyAir)
        s.tAir = p.UsredTempVozduh != 0 ? p.UsredTempVozduh : p.CurrTemp;
    else if (s.laying == lyBasement)
        s.tAir = r.veter.isNull() ? p.TempPodval : r.veter.toDouble();
    else if (s.laying == lyRoom)
        s.tAir = r.veter.isNull() ? p.TempPomesch : r.veter.toDouble();
}
