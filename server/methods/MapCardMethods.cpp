// The map objects' cards on the server: the plot number given to a consumer (Kadastr 2), the
// cards' access keys and a demo symbol. Their element rows come through Passport (CardMethods).
#include "MapCards.h"
#include "Access.h"
#include "DataChecks.h"
#include "MethodRegistry.h"
#include "SchemDemoData.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

constexpr int kPlotConsumerTip = 1, kSymbolTip = 53, kGeoLabTip = 50;
// Longer numbers are no cadastral numbers.
constexpr int kMaxPlotNumber = 100;

} // namespace

QVariant GivePlotNumber(MethodContext &c)
{
    c.Need(5);
    SqlDb &db = c.Db();
    const int object = c.SessionObject(), id = c.Int(0);
    const QString number = c.Str(2);
    if (number.size() > kMaxPlotNumber)
        throw MethodError(QStringLiteral("Слишком длинный номер кадастрового участка"));
    SqlQuery q(db, QStringLiteral("SELECT IFNULL(IdKontur, 0), IFNULL(IdAddr, 0), IFNULL(IdNetwork, 0) FROM Schem "
                                  "WHERE IdObject = ? AND Id = ? AND Tip = ?"));
    q.BindAll({object, id, kPlotConsumerTip});
    if (!q.Next())
        throw MethodError(QStringLiteral("Потребитель %1 не найден").arg(id));
    const int kontur = q.Value(0).toInt(), addr = q.Value(1).toInt(), network = q.Value(2).toInt();
    q.Reset();
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_Elems_GroupKadastr"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права назначать кадастры строениям"));
    c.Set(1, network);
    if (addr <= 0)
        return 0;
    WriteAddressPlot(db, object, addr, number);
    return 1;
}

void SeedMapCardKeys(SqlDb &db)
{
    for (const char *key : {"Dat_GeoLab", "Dat_Isoline", "Dat_Distance_Main", "Dat_Road"})
        db.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) SELECT r, ?1, 0, CASE r WHEN 1 THEN 2 ELSE 1 END "
                               "FROM (SELECT 1 AS r UNION ALL SELECT 2) WHERE NOT EXISTS (SELECT 1 FROM AccRules WHERE IdRole = r AND ObjName = ?1)"),
                {QString::fromLatin1(key)});
}

void SeedDemoMapCards(SqlDb &db, int idObject)
{
    SqlQuery q(db, QStringLiteral("SELECT (XMin + XMax) / 2.0, (YMin + YMax) / 2.0, IdKontur, IdLayer FROM Schem "
                                  "WHERE IdObject = ? AND Tip = ? ORDER BY Id LIMIT 1"));
    q.BindAll({idObject, kGeoLabTip});
    if (!q.Next())
        return;
    ElementRowWriter::Row row;
    row.id = 16000;
    row.tip = kSymbolTip;
    row.kontur = q.Value(2).toInt();
    row.layer = q.Value(3).toInt();
    row.cod = QStringLiteral("Символ 1");
    row.geometry = ElementRowWriter::Point;
    // Eighty metres east of the point.
    row.points << TRealPoint{q.Value(0).toDouble() + 80, q.Value(1).toDouble()};
    q.Reset();
    ElementRowWriter(db, idObject).Add(row);
}
