// The drainage points' cards: their depth rows beside the rows every card has.
#include "DrainCards.h"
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
        // Kind 4 occurs in more than one network, so the element's network type decides here. If
        // the join finds no row, the empty result converts to 0, and the element gets no depth
        // row.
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

// The kind picks a key, the key's level in the contour picks a read-only or an editable row, and
// both paths fill the same provider with the same four columns.
void PositionDrainDepths(MethodContext &c, int idObject, int id, int tip, int kontur)
{
    SqlDb &db = c.Db();
    const char *key = DepthKeyOf(db, idObject, id, tip);
    if (!key)
        return;
    const QString row = QStringLiteral("SELECT IdObject, Id, GlubinaIn, GlubinaOut FROM DrainGlubins WHERE IdObject = ? AND Id = ?");
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur) < int(AccLevel::Edit)) {
        // The second SELECT yields one row of empty depths only when nothing is stored, so the
        // card still has a row and reading writes nothing. The id pair is bound three times:
        // stored row, placeholder, existence test.
        c.Position(kUchastki,
                   row + QStringLiteral(" UNION ALL SELECT ?, ?, NULL, NULL WHERE NOT EXISTS "
                                        "(SELECT 1 FROM DrainGlubins WHERE IdObject = ? AND Id = ?)"),
                   {idObject, id, idObject, id, idObject, id});
        return;
    }
    // Must run before the positioning below, which grants updates but no inserts. Depths already
    // stored are kept.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainGlubins (IdObject, Id) VALUES (?, ?)"), {idObject, id});
    c.Position(kUchastki, row, {idObject, id},
               ProviderAccess::Table(QStringLiteral("DrainGlubins"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("GlubinaIn"), QStringLiteral("GlubinaOut")})
                   .NeedKey(key, kontur));
}

void SeedDemoDrainCards(SqlDb &db, int idObject)
{
    SqlQuery q(db, QStringLiteral("SELECT XMin, YMin, IdKontur, IdLayer FROM Schem WHERE IdObject = ? AND Tip = 103 AND Cod = 'СК-1'"));
    q.BindAll({idObject});
    // Without that well the node and its note are skipped, while the facility rows below are still
    // written.
    if (q.Next()) {
        ElementRowWriter::Row node;
        node.id = 12400;
        node.tip = 4;
        node.kontur = q.Value(2).toInt();
        node.layer = q.Value(3).toInt();
        node.network = 4;
        node.cod = QStringLiteral("УК-1");
        // A well at Y 500 puts the node at Y 440, with the same X.
        node.points = {TRealPoint{q.Value(0).toDouble(), q.Value(1).toDouble() - 60}};
        // The row's values are all taken by now; the read of Schem ends before the writer adds to
        // it.
        q.Reset();
        ElementRowWriter w(db, idObject);
        w.Add(node);
        db.Exec(QStringLiteral("UPDATE Schem SET Geo = 118.2 WHERE IdObject = ? AND Id = 12400"), {idObject});
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UzInfo (IdObject, Id, DopInfo) VALUES (?, 12400, 'Узел на выпуске')"), {idObject});
    }
    // Unlike the two inserts below, this overwrites the stored level on every run.
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 100 WHERE IdObject = ? AND Tip = 102"), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrClearInfo (IdObject, Id, DopInfo) SELECT IdObject, Id, 'Механическая очистка' FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainGlubins (IdObject, Id, GlubinaIn) SELECT IdObject, Id, 2.5 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 102"),
            {idObject});
}
