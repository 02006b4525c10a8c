// The electric subscriber's rows beside a consumer's card rows: its metering point and its
// supply line's caption; the demo subscriber.
#include "ConsumerCards.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "SchemDemoData.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Gives an electric subscriber's card its datasets and seeds one demo subscriber that fills such a
// card. The card path first checks through the element's network type that it is electric, then
// picks a read-only or an editable query by the role's level on the key below. The seeding path
// places the shop relative to an existing substation and then writes its detail rows under the
// same object and fixed id, so the tables join on that pair.
const char *const kSubscriberKey = "Dat_ELECTRO_Potr";
constexpr int kElectricBase = 5;
constexpr int kDemoSubscriber = 12900;

// The columns of the metering point the card reads, with the card's names.
const QString kMeteringColumns = QStringLiteral("IdObject, Id, Number, IsASCUE, DateProduce, DateSetup, DateLastPoverka, DateNextPoverka, "
                                                "Executor, DopInfo, Prin, IdPribor AS Pribor, IdPlace, IdPriborMethod AS IdMethod");

// An element that is missing, or whose network has no type row, yields an invalid value; toInt()
// turns that into 0, which is not the electric base, so the answer is false.
bool InElectricNetwork(SqlDb &db, int idObject, int id)
{
    return db.Scalar(QStringLiteral("SELECT t.IdBase FROM Schem s JOIN NetworkTypes t ON t.Id = s.IdNetwork WHERE s.IdObject = ? AND s.Id = ?"),
                     {idObject, id})
               .toInt() == kElectricBase;
}

} // namespace

// Positions nothing at all for an element outside the electric networks. For an electric one,
// kontur decides which contour's right is tested, and the caption row is positioned whichever
// branch ran.
void PositionElectricSubscriberRows(MethodContext &c, int idObject, int id, int kontur)
{
    SqlDb &db = c.Db();
    if (!InElectricNetwork(db, idObject, id))
        return;
    const QString row = QStringLiteral("SELECT %1 FROM PotrElectroInfo WHERE IdObject = ? AND Id = ?").arg(kMeteringColumns);
    // The two halves of the union exclude each other, so a reader gets one row either way. The
    // second half must list as many values as kMeteringColumns has columns, 14, in the same order.
    // The six bindings are three pairs: the stored row, the ids shown in the substitute row, and
    // the existence test.
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kSubscriberKey), kontur) < int(AccLevel::Edit)) {
        // A reader gets the stored row or one of nulls, and changes nothing.
        c.Position(kUchastki,
                   row + QStringLiteral(" UNION ALL SELECT ?, ?, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
                                        "WHERE NOT EXISTS (SELECT 1 FROM PotrElectroInfo WHERE IdObject = ? AND Id = ?)"),
                   {idObject, id, idObject, id, idObject, id});
    } else {
        // The provider below updates by key, so the row has to exist before the card opens; IGNORE
        // leaves a stored one untouched.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO PotrElectroInfo (IdObject, Id) VALUES (?, ?)"), {idObject, id});
        // The query shows IdPribor and IdPriborMethod under other names, so the aliases lead the
        // card's fields back to the real columns. A column added to the card must also be listed
        // in Update to be saved.
        c.Position(kUchastki, row, {idObject, id},
                   ProviderAccess::Table(QStringLiteral("PotrElectroInfo"))
                       .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                       .Update({QStringLiteral("Number"), QStringLiteral("IsASCUE"), QStringLiteral("DateProduce"), QStringLiteral("DateSetup"),
                                QStringLiteral("DateLastPoverka"), QStringLiteral("DateNextPoverka"), QStringLiteral("Executor"),
                                QStringLiteral("DopInfo"), QStringLiteral("Prin"), QStringLiteral("IdPribor"), QStringLiteral("IdPlace"),
                                QStringLiteral("IdPriborMethod")})
                       .Alias(QStringLiteral("Pribor"), QStringLiteral("IdPribor"))
                       .Alias(QStringLiteral("IdMethod"), QStringLiteral("IdPriborMethod"))
                       .NeedKey(kSubscriberKey, kontur));
    }
    // The supply line's caption: none until lines name their subscribers.
    c.Position(QStringLiteral("dspUchInfo"), QStringLiteral("SELECT ? AS IdObject, ? AS Id, '' AS LineCap"), {idObject, id});
}

// Needs both ТП-1 and Оп-1 in network 6 of the object; the inner join gives no row without either,
// and then nothing is seeded.
void SeedDemoElectricSubscriber(SqlDb &db, int idObject)
{
    // Beside the substation ТП-1, 120 m to the north of it.
    SqlQuery tp(db, QStringLiteral("SELECT (t.XMin + t.XMax) / 2, (t.YMin + t.YMax) / 2, t.IdKontur, t.IdLayer, o.YMin FROM Schem t "
                                   "JOIN Schem o ON o.IdObject = t.IdObject AND o.Cod = 'Оп-1' AND o.IdNetwork = 6 "
                                   "WHERE t.IdObject = ? AND t.Cod = 'ТП-1' AND t.IdNetwork = 6"));
    tp.BindAll({idObject});
    if (!tp.Next())
        return;
    const double cx = tp.Value(0).toDouble(), cy = tp.Value(1).toDouble();
    // A sign, not a distance: it picks the side of the substation on which Оп-1 lies. With cy =
    // 1000, an Оп-1 starting at 1050 gives 1 and y = 1120; one starting at 900 gives -1 and y =
    // 880.
    const double north = tp.Value(4).toDouble() >= cy ? 1 : -1;
    ElementRowWriter::Row r;
    r.id = kDemoSubscriber;
    r.tip = 1;
    r.kontur = tp.Value(2).toInt();
    r.layer = tp.Value(3).toInt();
    r.network = 6;
    r.cod = QStringLiteral("Магазин");
    r.geometry = ElementRowWriter::Polygon;
    const double y = cy + north * 120;
    // A rectangle 40 wide and 30 high around (cx, y); the fifth point repeats the first to close
    // the ring.
    r.points = {TRealPoint{cx - 20, y - 15}, TRealPoint{cx + 20, y - 15}, TRealPoint{cx + 20, y + 15}, TRealPoint{cx - 20, y + 15},
                TRealPoint{cx - 20, y - 15}};
    tp.Reset();
    ElementRowWriter w(db, idObject);
    w.Add(r);
    // Matches nothing until the element's row is in Schem, so it follows Add.
    db.Exec(QStringLiteral("UPDATE Schem SET IdAddr = 2 WHERE IdObject = ? AND Id = ?"), {idObject, kDemoSubscriber});
    // The owner and purpose of the colouring modes as the other shops have them.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PotrInfo (IdObject, Id, AbonNumber, Etazh, Visota, DopInfo, IdPrin, IdNazn) VALUES (?1, ?2, "
                           "'5001', 2, 7.5, 'Ввод кабелем от ТП-1', (SELECT i.IdPrin FROM PotrInfo i JOIN Schem s ON s.IdObject = i.IdObject "
                           "AND s.Id = i.Id WHERE i.IdObject = ?1 AND s.Cod NOT LIKE 'Жилой%' AND i.IdPrin IS NOT NULL ORDER BY i.Id LIMIT 1), "
                           "(SELECT Id FROM spr_Nazn WHERE Cap = 'Жилой дом' ORDER BY Id DESC LIMIT 1))"),
            {idObject, kDemoSubscriber});
    // The numbered parameters let ?2 serve twice, as the id and inside the code, giving
    // 'Electro_12900'. The loads agree with each other: P 15 and Q 5 make S 15.8 and cosF 0.95,
    // and IP 22.7 with IQ 7.6 makes I 24. Keep them consistent when changing one.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO Electro_Source (IdObject, Id, Cod, InWork, IsA, IsB, IsC, IsZ, P, Q, S, cosF, IP, IQ, I, "
                           "Rekvizitu, Phones, DogPeredach, DogPostavka, PrinEdge, Tip, Category) VALUES (?1, ?2, 'Electro_' || ?2, 1, 1, 0, 1, 0, "
                           "15, 5, 15.8, 0.95, 22.7, 7.6, 24, 'ООО «Продукты»', '+7 (4852) 30-11-22', 'Договор № 12-П от 01.02.2020', "
                           "'Договор № 845 от 15.02.2020', 'Наконечники кабеля в ВРУ', (SELECT MIN(Id) FROM PotrElectroTypes), 2)"),
            {idObject, kDemoSubscriber});
    // REPLACE, unlike the IGNORE above, overwrites a metering row already stored for this id, so
    // seeding again restores these values. Each MIN(Id) gives null when its reference table is
    // empty.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO PotrElectroInfo (IdObject, Id, IdPribor, IdPlace, IdPriborMethod, Number, IsASCUE, DateProduce, "
                           "DateSetup, DateLastPoverka, DateNextPoverka, Executor, DopInfo, Prin) VALUES (?, ?, (SELECT MIN(Id) FROM EL_Pribors), "
                           "(SELECT MIN(Id) FROM EL_PriborPlaces), (SELECT MIN(Id) FROM EL_PriborMethods), 'МЕ-001234', 1, "
                           "'2019-06-10T00:00:00.000', '2020-02-20T00:00:00.000', '2023-02-20T00:00:00.000', NULL, 'Бригада №1', "
                           "'Пломба № 5521', (SELECT MIN(Id) FROM Prin))"),
            {idObject, kDemoSubscriber});
}
