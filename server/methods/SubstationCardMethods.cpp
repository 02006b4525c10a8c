// The SARZ list of a substation card and the demo substation's card data.
#include "SubstationCard.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Keeps the SARZ rows of a substation and fills the demo substation's card. A change or deletion
// starts from a row id, finds the element that owns it, then that element's contour, and tests the
// key there; an addition starts from the element itself. Values are checked after the right and
// before the write, and every refusal is thrown as a MethodError, so a refused call leaves the
// table as it was. The demo part writes directly to the database and expects the schematic and the
// reference books to be filled already.
enum : int { szList = 11, szChange = 20, szAdd = 30, szDelete = 40 };
const char *const kSubstationDopKey = "Dat_CTP_DopInfo";

// The substation's contour; refused when the object has no such substation.
int SubstationKontur(SqlDb &db, int idObject, int id)
{
    // Tip = 72 is part of the search, so an id of another kind of element in the same object is
    // refused as not found.
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 72"), {idObject, id});
    if (!k.isValid())
        throw MethodError(QStringLiteral("ЦТП %1 не найден").arg(id));
    return k.toInt();
}

// The right is judged in the contour stored for the element, not in one sent by the client, so a
// role may edit in one contour and be refused in another.
void NeedSarzRight(MethodContext &c, int idObject, int elem)
{
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kSubstationDopKey), SubstationKontur(c.Db(), idObject, elem)) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять САРЗ ЦТП"));
}

// The row's values checked: a type of the book, the place 0 or 1, a count of 0 or more.
QVariantList SarzValues(MethodContext &c, int type)
{
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM SARZ WHERE Id = ?"), {type}).isValid())
        throw MethodError(QStringLiteral("Не указано САРЗ!"));
    const int place = c.Int(3), count = c.Int(8);
    if (place != 0 && place != 1)
        throw MethodError(QStringLiteral("Не выбрано место установки!"));
    if (count < 0)
        throw MethodError(QStringLiteral("Некорректные данные!"));
    // The order type, count, place, note is shared with the INSERT and the UPDATE in
    // SubstationSarzMode, which name IdSARZ, Kol, Mesto, Prim in the same order. Change all three
    // together.
    return {type, count, place, c.Str(7)};
}

// The element a stored row belongs to; refused when the object has no such row.
int SarzRowElem(SqlDb &db, int idObject, int row)
{
    // The object is part of the search, so a row id from another object is refused too.
    const QVariant e = db.Scalar(QStringLiteral("SELECT IdElem FROM SarzUstanovki WHERE IdObject = ? AND Id = ?"), {idObject, row});
    if (!e.isValid())
        throw MethodError(QStringLiteral("Запись САРЗ %1 не найдена").arg(row));
    return e.toInt();
}

} // namespace

QVariant SubstationSarzMode(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const int idObject = c.Int(2);
    switch (Mode) {
    case szList:
        // The left join keeps a row whose type is no longer in the book; its caption is then
        // empty.
        c.Position(kSpisok,
                   QStringLiteral("SELECT u.Id, u.IdSARZ, IFNULL(d.Caption, '') AS Caption, u.Kol, u.Prim, u.Mesto FROM SarzUstanovki u "
                                  "LEFT JOIN SARZ d ON d.Id = u.IdSARZ WHERE u.IdObject = ? AND u.IdElem = ? ORDER BY u.Id"),
                   {idObject, c.Int(1)});
        return QVariant();
    case szAdd: {
        const int elem = c.Int(1);
        NeedSarzRight(c, idObject, elem);
        const QVariantList v = SarzValues(c, c.Int(0));
        // Six placeholders: object and element, then the four checked values. Element 5 with type
        // 3, count 2, place 0 binds object, 5, 3, 2, 0, note.
        db.Exec(QStringLiteral("INSERT INTO SarzUstanovki (IdObject, IdElem, IdSARZ, Kol, Mesto, Prim) VALUES (?, ?, ?, ?, ?, ?)"),
                QVariantList{idObject, elem} + v);
        return QVariant(int(db.LastInsertId()));
    }
    case szChange: {
        const int row = c.Int(0);
        // The element is taken from the stored row because argument 1 holds the new type in this
        // mode.
        NeedSarzRight(c, idObject, SarzRowElem(db, idObject, row));
        const QVariantList v = SarzValues(c, c.Int(1));
        // The checked values come first, as the SET placeholders precede those of WHERE. IdElem is
        // not set, so a row stays with the substation whose right was tested.
        db.Exec(QStringLiteral("UPDATE SarzUstanovki SET IdSARZ = ?, Kol = ?, Mesto = ?, Prim = ? WHERE IdObject = ? AND Id = ?"),
                v + QVariantList{idObject, row});
        return QVariant(db.Changes());
    }
    case szDelete: {
        const int row = c.Int(0);
        NeedSarzRight(c, idObject, SarzRowElem(db, idObject, row));
        db.Exec(QStringLiteral("DELETE FROM SarzUstanovki WHERE IdObject = ? AND Id = ?"), {idObject, row});
        return QVariant(db.Changes());
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим САРЗ: %1").arg(Mode));
    }
}

// Run it once per object, after the schematic is seeded: the plain inserts into Houses, PipesIn
// and SarzUstanovki add new rows on each run.
void SeedDemoSubstationCard(SqlDb &db, int idObject)
{
    // MIN over no rows gives NULL, which becomes 0, so the test below also covers a missing
    // substation.
    const int ctp = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 72 AND Cod = 'ЦТП-1'"), {idObject}).toInt();
    if (ctp <= 0)
        return;
    // Its house on ул. Южная with the building row of the address.
    db.Exec(QStringLiteral("INSERT INTO Houses (ParentId, Number, PostalCode) VALUES (4, '10', '170002')"));
    const int house = int(db.LastInsertId());
    db.Exec(QStringLiteral("UPDATE Schem SET IdAddr = ? WHERE IdObject = ? AND Id = ?"), {house, idObject, ctp});
    // The building's id is the negated house id: house 57 gives building -57 with IdAddr 57, apart
    // from the positive ids.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO BuildingInfo (IdObject, Id, IdAddr, Nazn, God, Volume, Area, DopInfo) "
                           "VALUES (?, ?, ?, (SELECT MIN(Id) FROM spr_Nazn), 1982, 1450, 260, 'Отдельно стоящее здание ЦТП')"),
            {idObject, -house, house});
    // The insert makes sure the row exists and the update then sets its values, so a row already
    // there gets them too.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO CTPInfo (IdObject, Id) VALUES (?, ?)"), {idObject, ctp});
    db.Exec(QStringLiteral("UPDATE CTPInfo SET Dlina = 18, Shirina = 12, Visota = 6.5, Material = (SELECT MIN(Id) FROM KamMaterials), "
                           "PNasos = 2, Nasos = 1, KolE = 2, KolEwork = 1, IsZeroGeo = 0, Info = 'Два ввода электроснабжения' "
                           "WHERE IdObject = ? AND Id = ?"),
            {idObject, ctp});
    // A dependent heating system and a parallel hot-water system, each with its inlet.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO ZavisimSource (IdObject, Id, Cod, Sposob, Temper, Tau1, Tau2) VALUES (?1, ?2, 'Zav_' || ?2, 1, 20, 95, 70)"),
            {idObject, ctp});
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO GVSparSource (IdObject, Id, Cod, Temper, Sopr) VALUES (?1, ?2, 'GVSpar_' || ?2, 60, 2)"),
            {idObject, ctp});
    const int mater = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Materials")).toInt();
    const int diam = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Diametrs WHERE IdMater = ?"), {mater}).toInt();
    // The next id is computed anew in each pass, so the second inlet counts the first: with a
    // maximum of 40 they become 41 and 42. An empty book leaves -1 as material or diameter.
    for (const char *cod : {"Zav", "GVSpar"})
        db.Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod, IdDiamTab, IdDiamP, IdDiamO, DlinaP, DlinaO, SherP, SherO) "
                               "SELECT ?1, IFNULL((SELECT MAX(Id) FROM PipesIn WHERE IdObject = ?1), 0) + 1, ?2, ?3, ?4, ?5, ?5, 20, 20, 0.5, 0.5"),
                {idObject, ctp, QString::fromLatin1(cod), mater > 0 ? mater : -1, diam > 0 ? diam : -1});
    // Two SARZ rows: the one the heat losses seeded at the inlet, a second type at the outlet.
    db.Exec(QStringLiteral("UPDATE SarzUstanovki SET Mesto = 0, Prim = 'Регулятор отопления' WHERE IdObject = ? AND IdElem = ?"), {idObject, ctp});
    // The type is found by caption, so nothing is added when the book has no such entry.
    db.Exec(QStringLiteral("INSERT INTO SarzUstanovki (IdObject, IdElem, IdSARZ, Kol, Mesto, Prim) SELECT ?1, ?2, Id, 1, 1, 'На выходе ГВС' "
                           "FROM SARZ WHERE Caption = 'САРЗ ЦТП-1'"),
            {idObject, ctp});
    // It feeds the heating network: heads set, flow fixed.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) VALUES (?, ?, 1)"), {idObject, ctp});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB) VALUES (?, ?, 1, 0, '1900-01-01')"),
            {idObject, ctp});
    // Both inserts above may be ignored for existing rows, so the heads and the flow are set by an
    // update on the full key, period 0 included.
    db.Exec(QStringLiteral("UPDATE IstokNapor SET NaporP = 40, NaporO = 20, UseNaporP = 1, UseNaporO = 0, UseFixRashod = 1, FixRashod = 85, "
                           "MaxRashod = 120 WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 0"),
            {idObject, ctp});
}
