// The demo rows of the small electric cards: the power source's voltages, the poles' material,
// earthing and notes, notes of the coupling, duct and input distribution device.
#include "MethodRegistry.h"
#include "db/SqlDb.h"

void SeedDemoElectricCards(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_ISTInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 302"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE EL_ISTInfo SET UA = 10.5, UR = 10, DopInfo = 'Питание от ПС 110/10 кВ' WHERE IdObject = ?"), {idObject});
    db.Exec(QStringLiteral("UPDATE EL_OporaInfo SET Material = (SELECT MIN(Id) FROM spr_Materials), HasSpusk = 1, Lon = 37.5928, Lat = 55.7436, "
                           "DopInfo = 'Железобетонная стойка СВ-95' WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE EL_MuftaInfo SET Place = 'Котлован у опоры Оп-2', ReasonSetup = 'Соединение строительных длин', "
                           "DopInfo = 'Соединительная муфта' WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE EL_TrubaInfo SET DopInfo = 'Прокладка под проезжей частью' WHERE IdObject = ?"), {idObject});
    db.Exec(QStringLiteral("UPDATE EL_VRUInfo SET DopInfo = 'Двухсекционное' WHERE IdObject = ?"), {idObject});
}
