// The own-needs norm documents of a heat source (GetIstokInfo) and their demo data.
#include "IstokNURs.h"
#include "SourceCard.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Values of the last argument of GetIstokInfo; kPumpGroup is answered by SourcePumpGroupInfo and
// the others work on IstokNUR.
enum : int { kPumpGroup = 4, nurList = 20, nurNew = 22, nurRead = 23, nurDelete = 25 };

// The fields of a document its editor writes.
const char *const kNURFields = "Caption,Year,Temp,GeoPlace,IsPodogrSV,IsOhlVupar,IsBakVzruh,I_Vipar,I_IshVoda,I_par,I_pitvoda,"
                               "TW_BefBak,TW_AftBak,K_HVO,DutiePercent,HBN_PersonalCount,HBN_DushCount,HBN_Kdush,HBN_Alfa,HBN_Tgv,"
                               "DopInfo,Data";

// The contour of a heat source of the object; refused when there is none.
int NURSourceKontur(MethodContext &c, int idObject, int idIstok)
{
    // Besides giving the contour for the rights checks, this proves that the id is a source with
    // Tip 71 in the object, so GetIstokInfo calls it before acting on any document mode.
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 71"), {idObject, idIstok});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    return k.toInt();
}

// Tests the edit key for the contour of one source. The access rule registered for the writing
// modes names the same key but no contour, so this narrower test has to be made once the source is
// known.
bool MayEditNURs(MethodContext &c, int kontur)
{
    return rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Tehn"), kontur) >= int(AccLevel::Edit);
}

// The document's row; writable for an editor of the source's contour.
void PositionNUR(MethodContext &c, int idObject, int idIstok, int id, int kontur)
{
    // The same field list builds the SELECT and the set of updatable fields below, so a column
    // added to kNURFields becomes readable and writable together.
    const QString sql = QStringLiteral("SELECT IdObject, Id, IdIstok, %1 FROM IstokNUR WHERE IdObject = ? AND IdIstok = ? AND Id = ?")
                            .arg(QString::fromLatin1(kNURFields));
    // A reader gets the same row and columns, but without the update description that is passed
    // for an editor.
    if (!MayEditNURs(c, kontur)) {
        c.Position(kDop, sql, {idObject, idIstok, id});
        return;
    }
    // IdObject and Id are enough to identify the row because documents are numbered through the
    // whole object, not per source. The key and contour are passed on with the update description
    // as well.
    c.Position(kDop, sql, {idObject, idIstok, id},
               ProviderAccess::Table(QStringLiteral("IstokNUR"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(QString::fromLatin1(kNURFields).split(QLatin1Char(',')))
                   .NeedKey("Kot_Dat_Tehn", kontur));
}

// Arguments: 0 the document, 1 the source, 2 the object, 4 the mode. The source is looked up
// first, then the mode decides: list and read position a result set, new adds a document and
// positions on it, delete returns the number of rows removed.
QVariant GetIstokInfo(MethodContext &c)
{
    c.Need(5);
    // The pump group request leaves before the arguments are read in this method's own layout.
    if (c.Int(4) == kPumpGroup)
        return SourcePumpGroupInfo(c);
    const int id = c.Int(0), idIstok = c.Int(1), mode = c.Int(4);
    // An object id of 0 or less stands for the object the session works in.
    const int idObject = c.Int(2) > 0 ? c.Int(2) : c.SessionObject();
    SqlDb &db = c.Db();
    const int kontur = NURSourceKontur(c, idObject, idIstok);
    // The modes that change data call this before their first statement, so a refusal leaves the
    // table as it was.
    const auto mustEdit = [&] {
        if (!MayEditNURs(c, kontur))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять нормы расхода на собственные нужды источника"));
    };
    switch (mode) {
    case nurList:
        c.Position(kDop, QStringLiteral("SELECT Id, Caption, Year, DopInfo FROM IstokNUR WHERE IdObject = ? AND IdIstok = ? ORDER BY Caption, Id"),
                   {idObject, idIstok});
        return QVariant();
    case nurNew: {
        mustEdit();
        // Numbers run per object across all its sources and start at 1. Deleting the document with
        // the highest number frees it: after 3 is removed from 1, 2, 3, the next new one is 3
        // again.
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM IstokNUR WHERE IdObject = ?"), {idObject}).toInt();
        // Just the keys are inserted; the remaining fields are left to the editor, who writes them
        // through the row positioned below.
        db.Exec(QStringLiteral("INSERT INTO IstokNUR (IdObject, Id, IdIstok) VALUES (?, ?, ?)"), {idObject, next, idIstok});
        // The caller gets the new number both in argument 0 and as the result.
        c.Set(0, next);
        PositionNUR(c, idObject, idIstok, next, kontur);
        return next;
    }
    case nurRead:
        // Without this test a missing document would show as an empty result set and not as an
        // error.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM IstokNUR WHERE IdObject = ? AND IdIstok = ? AND Id = ?"), {idObject, idIstok, id}).isValid())
            throw MethodError(QStringLiteral("Документ НУР %1 не найден").arg(id));
        PositionNUR(c, idObject, idIstok, id, kontur);
        return QVariant();
    // Of the registered modes only nurDelete reaches this branch. A mode added to the table needs
    // its own case above, or it would delete the document.
    default:
        mustEdit();
        db.Exec(QStringLiteral("DELETE FROM IstokNUR WHERE IdObject = ? AND IdIstok = ? AND Id = ?"), {idObject, idIstok, id});
        // 0 tells the caller that this source had no such document.
        return db.Changes();
    }
}

} // namespace

void RegisterIstokNURMethods(MethodRegistry &r)
{
    const MethodAccess reader = MethodAccess::Object(2);
    // Adds the edit key to the object check of the reading modes; mustEdit repeats the key test
    // for the source's contour.
    const MethodAccess writer = MethodAccess::Object(2).AndKey("Kot_Dat_Tehn", AccLevel::Edit);
    r.Add(QStringLiteral("GetIstokInfo"),
          MethodRule::PerMode(4, {{kPumpGroup, MethodAccess::Object(1)}, {nurList, reader}, {nurNew, writer}, {nurRead, reader}, {nurDelete, writer}}), GetIstokInfo);
}

// Adds demo equipment and one norm document to the demo boiler house. The document refers to
// boilers 1 to 3, pipelines 1 and 2 and tanks 1 and 2, while the equipment inserted here starts at
// 2, so the ids in the inserts and in the JSON text must be changed together.
void SeedDemoIstokNURs(SqlDb &db, int idObject)
{
    // A subquery spliced into the statements below; it reuses ?1, so the object is bound once per
    // statement. It yields NULL when the object has no such boiler house.
    const QString source = QStringLiteral("(SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1')");
    const QVariantList obj{idObject};
    // A steam boiler on coal and a hot-water boiler on gas beside the card's boiler on fuel oil.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborKotel (IdObject, Id, IdIstok, ZavNum, Marka, StanNum, Tip, RegNum, IdToplivo, ForsTip, "
                           "ProduvType, DataIzg, RDo12_O, RDo12_N, RPosle12_O, RPosle12_N, Q5, Proizv) VALUES "
                           "(?1, 2, %1, '5120', 'ДКВР-6,5-13', '2', 2, 'Р-105', (SELECT MIN(Id) FROM Toplivo WHERE Tip = 1), 0, 2, '2004', "
                           "0.9, 0.7, 2.1, 1.8, 1.9, 4.2), "
                           "(?1, 3, %1, '8812', 'КВ-ГМ-4', '3', 1, 'Р-106', (SELECT MIN(Id) FROM Toplivo WHERE Tip = 2), 1, 1, '2011', "
                           "0.6, 0.5, 1.4, 1.2, 1.2, 3.4)").arg(source),
            obj);
    // Fills in the readings of boiler 1, which must already exist for this to have an effect. The
    // NULL test keeps values already entered and makes a second run change nothing.
    db.Exec(QStringLiteral("UPDATE IstOborKotel SET RDo12_N = 0.6, RPosle12_O = 1.7, RPosle12_N = 1.5 WHERE IdObject = ?1 AND Id = 1 "
                           "AND RDo12_N IS NULL"), obj);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborBak (IdObject, Id, IdIstok, Name, q, F, Tg) "
                           "VALUES (?1, 2, %1, 'Бак запаса воды', 48, 75, 45)").arg(source), obj);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborMazProv (IdObject, Id, IdIstok, Name, Prokladka, L, D, q) "
                           "VALUES (?1, 2, %1, 'Мазутопровод на эстакаде', 3, 240, 108, 35)").arg(source), obj);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborRoom (IdObject, Id, IdIstok, Name, WithPerson, Temp, Vol) "
                           "VALUES (?1, 2, %1, 'Склад угля', 0, 5, 12000)").arg(source), obj);
    // One document of the last year: January and March heating, March without heating.
    const QString data = QStringLiteral(
        R"({"periods":[)"
        R"({"month":1,"IsOtop":true,"Temp":-12.5,"Thv":5,"Hours":744,"G_HVO":3.2,"G_Deaer":2.5,"R_HVO":700,"R_Deaer":720,)"
        R"("Kotels":[{"Id":1,"B":410,"NRastopG":2,"NRastopH":1,"NHours":700,"G_ki":6,"Mp":400,"Bm":380,"Q":2900},)"
        R"({"Id":2,"B":650,"NRastopG":1,"NRastopH":1,"NHours":690,"G_ki":5.5,"Mp":0,"Bm":0,"Q":2600},)"
        R"({"Id":3,"B":240,"NRastopG":3,"NRastopH":0,"NHours":710,"G_ki":3,"Mp":0,"Bm":0,"Q":1900}],)"
        R"("MazProvs":[{"Id":1,"R":744},{"Id":2,"R":744}],"Baks":[{"Id":1,"Kol":2,"Rb":744},{"Id":2,"Kol":1,"Rb":600}],)"
        R"("TankStors":[{"Id":1,"M":320,"R":744}],"TankDelivs":[{"Id":1,"Tn":-5,"M":180}]},)"
        R"({"month":3,"IsOtop":true,"Temp":-3,"Thv":5,"Hours":500,"G_HVO":2.8,"G_Deaer":2.2,"R_HVO":480,"R_Deaer":500,)"
        R"("Kotels":[{"Id":1,"B":300,"NRastopG":1,"NRastopH":0,"NHours":480,"G_ki":5,"Mp":290,"Bm":270,"Q":2000},)"
        R"({"Id":2,"B":400,"NRastopG":1,"NRastopH":0,"NHours":470,"G_ki":5,"Mp":0,"Bm":0,"Q":1700},)"
        R"({"Id":3,"B":150,"NRastopG":1,"NRastopH":1,"NHours":500,"G_ki":2.5,"Mp":0,"Bm":0,"Q":1200}],)"
        R"("MazProvs":[{"Id":1,"R":500},{"Id":2,"R":500}],"Baks":[{"Id":1,"Kol":2,"Rb":500},{"Id":2,"Kol":1,"Rb":400}],)"
        R"("TankStors":[{"Id":1,"M":250,"R":500}],"TankDelivs":[{"Id":1,"Tn":0,"M":120}]},)"
        R"({"month":3,"IsOtop":false,"Temp":2,"Thv":7,"Hours":244,"G_HVO":1.5,"G_Deaer":1.2,"R_HVO":240,"R_Deaer":244,)"
        R"("Kotels":[{"Id":1,"B":90,"NRastopG":0,"NRastopH":1,"NHours":240,"G_ki":4,"Mp":85,"Bm":80,"Q":600},)"
        R"({"Id":2,"B":120,"NRastopG":1,"NRastopH":0,"NHours":230,"G_ki":4,"Mp":0,"Bm":0,"Q":500},)"
        R"({"Id":3,"B":50,"NRastopG":0,"NRastopH":0,"NHours":244,"G_ki":2,"Mp":0,"Bm":0,"Q":400}],)"
        R"("MazProvs":[{"Id":1,"R":244},{"Id":2,"R":244}],"Baks":[{"Id":1,"Kol":2,"Rb":244},{"Id":2,"Kol":1,"Rb":200}],)"
        R"("TankStors":[{"Id":1,"M":100,"R":244}],"TankDelivs":[{"Id":1,"Tn":4,"M":60}]}],)"
        R"("kotels":[{"Id":1},{"Id":2},{"Id":3}],"mazProvods":[{"Id":1},{"Id":2}],"baks":[{"Id":1},{"Id":2}],"tankStorages":[{"Id":1}],)"
        R"("tankDeliveries":[{"Id":1,"Name":"Цистерна мазута","IdToplivo":%1,"K":0.9}]})");
    // Goes into the %1 left in the JSON for the fuel of the tank delivery; with no fuel of Tip 0
    // the id becomes 0. In that JSON March stands twice, 500 hours with heating and 244 without,
    // together the 744 hours of the month.
    const int mazut = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Toplivo WHERE Tip = 0")).toInt();
    // INSERT from SELECT is used so that the WHERE can skip the document when the boiler house is
    // not found. OR IGNORE leaves an existing document 1 as it is, with any edits made to it. The
    // JSON is bound as ?2, so its quotes need no escaping in the SQL.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNUR (IdObject, Id, IdIstok, Caption, Year, Temp, GeoPlace, IsPodogrSV, IsOhlVupar, "
                           "IsBakVzruh, I_Vipar, I_IshVoda, I_par, I_pitvoda, TW_BefBak, TW_AftBak, K_HVO, DutiePercent, HBN_PersonalCount, "
                           "HBN_DushCount, HBN_Kdush, HBN_Alfa, HBN_Tgv, DopInfo, Data) "
                           "SELECT ?1, 1, %1, 'НУР котельной на 2025 год', 2025, -26, 1, 1, 0, 1, 640, 10, 660, 104, 5, 25, 0.2, 1.5, 24, "
                           "4, 0.5, 0.06, 55, 'Утверждено главным инженером', ?2 WHERE %1 IS NOT NULL").arg(source),
            {idObject, data.arg(mazut)});
}
