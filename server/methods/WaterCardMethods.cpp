// The water and drainage cards' rows beside the rows every card has.
#include "Cards.h"
#include "WaterCards.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "SchemDemoData.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// The key that guards the depths of a kind; none for a kind without them.
const char *DepthKeyOf(SqlDb &db, int idObject, int id, int tip)
{
    switch (tip) {
    case 101:
        return "Dat_DrKolodec_Tehn";
    case 103:
        return "Dat_DrSeeWell_Tehn";
    case 102:
        return "Dat_DrainClear_Params";
    case 4: {
        const int base = db.Scalar(QStringLiteral("SELECT t.IdBase FROM Schem s JOIN NetworkTypes t ON t.Id = s.IdNetwork "
                                                  "WHERE s.IdObject = ? AND s.Id = ?"),
                                   {idObject, id})
                             .toInt();
        return base == 3 ? "Dat_TK_Params" : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

void PositionWaterCardRows(MethodContext &c, int idObject, int id, int tip, int kontur)
{
    if (tip == 74) {
        PositionCardRow(c, QStringLiteral("ReservHydro"), QStringLiteral("dspPotrSystem"), idObject, id, kontur, "Dat_ReservClear_Main");
        return;
    }
    if (const char *key = DepthKeyOf(c.Db(), idObject, id, tip))
        PositionCardRow(c, QStringLiteral("DrainGlubins"), kUchastki, idObject, id, kontur, key);
}

void SeedDemoWaterCards(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ReservNapor (IdObject, Id, InWork, UseNaporP, NaporP, UseFixRashod, FixRashod) "
                           "SELECT IdObject, Id, 1, 1, 32.5, 0, 120 FROM Schem WHERE IdObject = ? AND Tip = 74"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ReservHydro (IdObject, Id, VisotaVoda, ProizvSkvazh, OutDiam, OutVisota, NasosMarka, "
                           "NasosKol, NasosSposob, NasosMotor, DopInfo) SELECT IdObject, Id, 4.5, 90, 0.3, 1.2, 'Д320-50', 2, 0, 75, "
                           "'Два насоса, один резервный' FROM Schem WHERE IdObject = ? AND Tip = 74"),
            {idObject});
    SqlQuery q(db, QStringLiteral("SELECT XMin, YMin, IdKontur, IdLayer FROM Schem WHERE IdObject = ? AND Tip = 103 AND Cod = 'СК-1'"));
    q.BindAll({idObject});
    if (q.Next()) {
        ElementRowWriter::Row node;
        node.id = 12400;
        node.tip = 4;
        node.kontur = q.Value(2).toInt();
        node.layer = q.Value(3).toInt();
        node.network = 4;
        node.cod = QStringLiteral("УК-1");
        node.points = {TRealPoint{q.Value(0).toDouble(), q.Value(1).toDouble() - 60}};
        q.Reset();
        ElementRowWriter w(db, idObject);
        w.Add(node);
        db.Exec(QStringLiteral("UPDATE Schem SET Geo = 118.2 WHERE IdObject = ? AND Id = 12400"), {idObject});
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UzInfo (IdObject, Id, DopInfo) VALUES (?, 12400, 'Узел на выпуске')"), {idObject});
    }
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 100 WHERE IdObject = ? AND Tip = 102"), {idObject});
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 120 WHERE IdObject = ? AND Tip IN (101, 103)"), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrClearInfo (IdObject, Id, DopInfo) SELECT IdObject, Id, 'Механическая очистка' FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainGlubins (IdObject, Id, GlubinaIn) SELECT IdObject, Id, 2.5 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
}
