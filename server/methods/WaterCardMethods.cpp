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
    // The returned key is also the yes or no answer: null tells PositionWaterCardRows that the
    // element has no depth row, so a new kind with depths needs a case here.
    switch (tip) {
    case 101:
        return "Dat_DrKolodec_Tehn";
    case 103:
        return "Dat_DrSeeWell_Tehn";
    case 102:
        return "Dat_DrainClear_Params";
    // Tip 4 alone does not decide, because a node can stand in different networks. The test is on
    // the IdBase of the node's network and not on IdNetwork itself, so every network type built on
    // base 3 counts, whatever its own id.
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
    // Handled before the depth lookup and with a fixed key, because DepthKeyOf has no case for 74
    // and would give null.
    if (tip == 74) {
        PositionCardRow(c, QStringLiteral("ReservHydro"), QStringLiteral("dspPotrSystem"), idObject, id, kontur, "Dat_ReservClear_Main");
        return;
    }
    // A null key skips the call, so other kinds get no dataset from here. Only tip 4 costs a
    // query.
    if (const char *key = DepthKeyOf(c.Db(), idObject, id, tip))
        PositionCardRow(c, QStringLiteral("DrainGlubins"), kUchastki, idObject, id, kontur, key);
}

void SeedDemoWaterCards(SqlDb &db, int idObject)
{
    // One row is made for each element of tip 74, and none when the object has no such element. OR
    // IGNORE skips a row that would break a unique key instead of replacing it.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ReservNapor (IdObject, Id, InWork, UseNaporP, NaporP, UseFixRashod, FixRashod) "
                           "SELECT IdObject, Id, 1, 1, 32.5, 0, 120 FROM Schem WHERE IdObject = ? AND Tip = 74"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ReservHydro (IdObject, Id, VisotaVoda, ProizvSkvazh, OutDiam, OutVisota, NasosMarka, "
                           "NasosKol, NasosSposob, NasosMotor, DopInfo) SELECT IdObject, Id, 4.5, 90, 0.3, 1.2, 'Д320-50', 2, 0, 75, "
                           "'Два насоса, один резервный' FROM Schem WHERE IdObject = ? AND Tip = 74"),
            {idObject});
    // The well СК-1 lends the new node its place, contour and layer. Without that well the node
    // and its note are not made, but the statements after the block still run.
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
        // The node keeps the well's x and lies 60 lower in y: a well at (500, 300) puts it at
        // (500, 240).
        node.points = {TRealPoint{q.Value(0).toDouble(), q.Value(1).toDouble() - 60}};
        // All four columns are read by now, and the query is reset before the writer starts
        // changing Schem, the table it reads.
        q.Reset();
        ElementRowWriter w(db, idObject);
        w.Add(node);
        // The row filled above carries no ground level, so it is set here. This must follow Add,
        // since an UPDATE changes nothing while the row does not exist.
        db.Exec(QStringLiteral("UPDATE Schem SET Geo = 118.2 WHERE IdObject = ? AND Id = 12400"), {idObject});
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UzInfo (IdObject, Id, DopInfo) VALUES (?, 12400, 'Узел на выпуске')"), {idObject});
    }
    // Unlike the OR IGNORE inserts, these updates set Geo again on each run, for all elements of
    // the named tips. Node 12400 has tip 4 and keeps its 118.2.
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 100 WHERE IdObject = ? AND Tip = 102"), {idObject});
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 120 WHERE IdObject = ? AND Tip IN (101, 103)"), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrClearInfo (IdObject, Id, DopInfo) SELECT IdObject, Id, 'Механическая очистка' FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainGlubins (IdObject, Id, GlubinaIn) SELECT IdObject, Id, 2.5 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
    SeedDemoWaterEquipment(db, idObject);
}

void SeedDemoWaterEquipment(SqlDb &db, int idObject)
{
    SqlQuery q(db, QStringLiteral("SELECT XMin, YMin, IdKontur, IdLayer FROM Schem WHERE IdObject = ? AND Tip = 15 AND Cod = 'ВК-2'"));
    q.BindAll({idObject});
    // All the equipment is placed relative to ВК-2, so without that well nothing below runs, the
    // id sequence update included.
    if (!q.Next())
        return;
    const double x = q.Value(0).toDouble(), y = q.Value(1).toDouble();
    const int kontur = q.Value(2).toInt(), layer = q.Value(3).toInt();
    q.Reset();
    ElementRowWriter w(db, idObject);
    // Fills in what the five elements share: the contour and layer of ВК-2 and network 3. Ids are
    // fixed numbers because the SQL below names them literally.
    auto add = [&](int id, int tip, ElementRowWriter::Geometry g, const char *cod, QVector<TRealPoint> pts) {
        ElementRowWriter::Row r;
        r.id = id;
        r.tip = tip;
        r.kontur = kontur;
        r.layer = layer;
        r.network = 3;
        r.cod = QString::fromUtf8(cod);
        r.geometry = g;
        r.points = pts;
        w.Add(r);
    };
    // Two regulators and a valve west of ВК-2; a pipe from ВК-2 to a fourth well east of it,
    // the one pipe end at ВК-2 without a valve.
    add(13100, 11, ElementRowWriter::Point, "РВ-1", {TRealPoint{x - 150, y}});
    add(13101, 11, ElementRowWriter::Point, "РВ-2", {TRealPoint{x - 100, y}});
    add(13102, 10, ElementRowWriter::Point, "З-В1", {TRealPoint{x - 50, y}});
    add(13104, 15, ElementRowWriter::Point, "ВК-4", {TRealPoint{x + 150, y + 40}});
    // The line repeats the exact points of ВК-2 and ВК-4, so it meets both wells on the drawing.
    // The link between them is stored separately, in Uchastki.
    add(13103, 22, ElementRowWriter::Line, "", {TRealPoint{x, y}, TRealPoint{x + 150, y + 40}});
    const QVariantList o{idObject};
    // The start node is looked up by its code because the id of ВК-2 is not fixed, while the end
    // is 13104. The length 155 fits the drawing: the square root of 150² + 40² is about 155.2. One
    // bound value serves every ?1.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina, DlinaP, DlinaO, UchType) "
                           "SELECT ?1, 13103, Id, 13104, 155, 155, 155, 0 FROM Schem WHERE IdObject = ?1 AND Tip = 15 AND Cod = 'ВК-2'"),
            o);
    // OR REPLACE drops an older row together with its IdPrin, so the owner has to be filled in
    // after this insert.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO UchHydroInfo (IdObject, Id, Dlina, Diam) VALUES (?, 13103, 155, 100)"), o);
    // The owner of the other water pipes.
    db.Exec(QStringLiteral("UPDATE UchHydroInfo SET IdPrin = (SELECT i.IdPrin FROM UchHydroInfo i WHERE i.IdObject = ?1 AND i.Id <> 13103 "
                           "AND i.IdPrin IS NOT NULL ORDER BY i.Id LIMIT 1) WHERE IdObject = ?1 AND Id = 13103"),
            o);
    // Only the point elements are listed; pipe 13103 gets no ground level.
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 148.5 WHERE IdObject = ? AND Id IN (13100, 13101, 13102, 13104)"), o);
    db.Exec(QStringLiteral("UPDATE Schem SET Vid = 2 WHERE IdObject = ? AND Tip = 15 AND Cod = 'ВК-2'"), o);
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO RegulInfo (IdObject, Id, FixNaporP, IsBeforeP, DiamP, MarkaP, DopInfoP) VALUES "
                           "(?1, 13100, 25, 1, 100, 'РД-100', 'Регулятор на вводе'), (?1, 13101, NULL, 0, 80, '', '')"),
            o);
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO ZadInfo (IdObject, Id, InfoZad, Pod, StepP, DiamP, MarkaP, PrisoedP) VALUES "
                           "(?, 13102, 0, 1, 1, 150, 1, 1)"),
            o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO WellsSource (IdObject, Id, MinNapor, Rashod, Mode) VALUES (?, 13104, 10, 36, 0)"), o);
    // This is an update only: it changes nothing if ВК-2 has no WellsSource row yet.
    db.Exec(QStringLiteral("UPDATE WellsSource SET VerhKrishki = 150.2, VerhTrubi = 148.1, Prin = 1, DopInfo = 'Колодец с гидрантом' "
                           "WHERE IdObject = ? AND Id IN (SELECT Id FROM Schem WHERE IdObject = WellsSource.IdObject AND Cod = 'ВК-2')"),
            o);
    // MAX with two arguments picks the larger, so the sequence is never lowered: 5000 becomes
    // 13104, while 20000 stays. Ids given out after LastId then cannot meet the fixed ones used
    // above.
    db.Exec(QStringLiteral("UPDATE SchemIdSeq SET LastId = MAX(LastId, 13104) WHERE IdObject = ?"), o);
}
