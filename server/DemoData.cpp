/*
 * Fills a database with a demonstration heating network: roles, users, coordinate systems, one
 * object with its contours and layers, access rights, dictionaries and an address register. These
 * base rows are written in any case; the drawn scheme, the map backgrounds and the data of the
 * single elements follow only when the configuration asks for the demo network. Everything runs in
 * one transaction, so a failure at any step leaves no demo rows behind. The rows are tied together
 * by fixed ids, above all object 1, so the order of the steps and the numbers used in them belong
 * together.
 */
#include "DemoData.h"
#include "MethodRegistry.h"
#include "methods/SourceCard.h"
#include "methods/InputTables.h"
#include "methods/LoadSummary.h"
#include "methods/MapCards.h"
#include "methods/TempSched.h"
#include "SchemDemoData.h"
#include "methods/PipeCard.h"
#include "methods/ConsumerCards.h"
#include "methods/EquipCards.h"
#include "methods/WaterCards.h"
#include "methods/HeatLossNorms.h"
#include "methods/IstokNURs.h"
#include "methods/EnergyConds.h"
#include "methods/PipeBooks.h"
#include "methods/PumpChart.h"
#include "methods/Reliability.h"
#include "methods/SubstationCard.h"
#include "methods/TKRadius.h"
#include "ServerConfig.h"
#include "db/SqlDb.h"
#include "methods/CommunTasks.h"
#include "methods/ArmSwitch.h"
#include "methods/VirtualLosses.h"
#include "methods/SourceTempers.h"
#include "methods/SectionElems.h"
#include "methods/HeatLossRequest.h"
#include <QDateTime>
#include <QFileInfo>

// Expects the tables to exist and the fixed ids used here to be free. The Seed functions receive
// the same db between Begin and Commit, so what they write through it is kept or dropped together
// with the rest. An error is passed on to the caller after the rollback.
void SeedDemoData(SqlDb &db, const ServerConfig &config)
{
    // Stands outside the try block, so that a transaction that failed to start is not rolled back.
    db.Begin();
    try {
        // The access rules below refer to these ids: role 1 receives rules with AccessType 2, role
        // 2 rules with AccessType 1.
        db.Exec(QStringLiteral("INSERT INTO Roles (Id, Caption) VALUES (1, 'Администраторы'), (2, 'Только просмотр')"));
        // LastObject and LastKontur name object 1 and contour 1, which are inserted further down
        // in the same transaction. The two other users are added only if their logins differ from
        // those before them, ignoring case: with Demo and demo configured for the first two, user
        // 2 is not created. An empty second login is skipped as well.
        db.Exec(QStringLiteral("INSERT INTO Users (Id, Login, FIO, IdRole, LastObject, LastKontur) VALUES (1, ?, 'Демонстрационный пользователь', 1, 1, 1)"),
                {config.demoUser});
        // The second demo user reads the demo network and changes nothing shared.
        if (config.viewerUser.compare(config.demoUser, Qt::CaseInsensitive) != 0)
            db.Exec(QStringLiteral("INSERT INTO Users (Id, Login, FIO, IdRole, LastObject, LastKontur) VALUES (2, ?, 'Пользователь только для просмотра', 2, 1, 1)"),
                    {config.viewerUser});
        // A second administrator, so that two clients may edit the demo network at once.
        if (!config.secondUser.isEmpty() && config.secondUser.compare(config.demoUser, Qt::CaseInsensitive) != 0
            && config.secondUser.compare(config.viewerUser, Qt::CaseInsensitive) != 0)
            db.Exec(QStringLiteral("INSERT INTO Users (Id, Login, FIO, IdRole, LastObject, LastKontur) VALUES (3, ?, 'Второй демонстрационный пользователь', 1, 1, 1)"),
                    {config.secondUser});
        // IdCat in the next statement refers to these two categories.
        db.Exec(QStringLiteral("INSERT INTO SysCoordCats (Id, Caption) VALUES (1, 'Местные системы координат'), (2, 'Общероссийские')"));
        // Code holds the EPSG number where the system has one here, as 3857, 32637 and 28407, and
        // 0 for both systems of category 1. Ids 1 and 3 matter beyond this table, since the object
        // below takes one of them as its coordinate system.
        db.Exec(QStringLiteral("INSERT INTO SysCoords (Id, IdCat, Caption, Koef, Proj4, Code) VALUES "
                               "(1, 1, 'МСК-50 зона 2', 1, '+proj=tmerc +lat_0=0 +lon_0=38.48333333333 +k=1 +x_0=2250000 +y_0=-5412900.566 +ellps=krass +towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs', 0),"
                               "(2, 2, 'WGS 84 / Pseudo-Mercator', 1, '+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs', 3857),"
                               "(3, 2, 'WGS 84 / UTM zone 37N', 1, '+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs', 32637),"
                               "(4, 2, 'Pulkovo 1942 / Gauss-Kruger zone 7', 1, '+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs', 28407),"
                               "(5, 1, 'Условная (план в метрах)', 1, '', 0)"));
        // This name is not in the fullAccess list below, so its rule is written separately. As
        // with the other reference books, role 2 gets no rule for it.
        db.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (1, 'Spravochnik_SysCoord', 0, 2)"));
        // With the demo network the object uses coordinate system 3, the UTM zone, and without it
        // system 1, the local one. The first placeholder is IdSC and the second CreateDate;
        // CreatedBy is user 1 from above.
        db.Exec(QStringLiteral("INSERT INTO Objects (Id, IdFrom, Caption, DopInfo, IdSC, CreatedBy, CreateDate) VALUES "
                               "(1, 0, 'Тепловые сети г. Велмор', 'Демонстрационная сеть', ?, 1, ?)"),
                {config.seedDemoNetwork ? 3 : 1, QDateTime::currentDateTime()});
        // Links the object to both roles, so the view-only users are tied to it as well as the
        // administrators.
        db.Exec(QStringLiteral("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (1, 1), (1, 2)"));
        // One element layer per contour, and a raster background kept hidden until it gets its pictures.
        db.Exec(QStringLiteral("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES "
                               "(1, 1, 0, 0, 'Котельная №1', 1, '{\"minS\":0,\"maxS\":0}', 0), "
                               "(2, 1, 0, 0, 'Микрорайон Северный', 1, '{\"minS\":0,\"maxS\":0}', 1), "
                               "(3, 1, 0, 0, 'Микрорайон Южный', 1, '{\"minS\":0,\"maxS\":0}', 2), "
                               "(4, 1, 0, 2, 'Растровая подложка', 0, '{\"Rastrs\":[]}', 3)"));
        // Contours 2 and 3 have contour 1, the boiler house, as their parent. IdLayer points to
        // layers 1 to 3 inserted just above, one for each contour; layer 4 with the raster
        // background belongs to none.
        db.Exec(QStringLiteral("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES "
                               "(1, 1, 0, 'Котельная №1', 1), (2, 1, 1, 'Микрорайон Северный', 2), (3, 1, 1, 'Микрорайон Южный', 3)"));
        // No ids are given here, as nothing else in this function refers to a tip.
        db.Exec(QStringLiteral("INSERT INTO Tips (TipInfo) VALUES "
                               "('Двойной щелчок по элементу схемы открывает его паспорт.'),"
                               "('Колесо мыши меняет масштаб схемы, нажатое колесо сдвигает её.'),"
                               "('Закладки сохраняют вид схемы, к которому нужно часто возвращаться.')"));
        db.Exec(QStringLiteral("INSERT INTO TKO_Types (Caption, Color) VALUES ('Смешанные отходы', 8421504), ('Пластик', 65535), ('Бумага', 16711680)"));
        // The demo role may use every function of the main window.
        static const char *const fullAccess[] = {
            "fn_Edit", "fn_ArmJournal", "fn_ArmJournal_Del", "Dat_Obj_Reproject", "Dat_Elems_GroupStream", "Dat_Elems_GroupKadastr",
            "Dat_Elems_GroupRed", "Dat_Export_AutoCad", "Dat_Export_Shape", "Dat_Export_MapInfo", "SvPotrNagr",
            "ImpSysParams", "Spravochnik_Elevators", "Spravochnik_Prin", "Spravochnik_Nazn", "Spravochnik_Otvet",
            "Spravochnik_Armat", "Spravochnik_Schet", "Spravochnik_DatchikCalcs", "Spravochnik_DatchikTemper",
            "Spravochnik_DatchikRashod", "Spravochnik_DatchikPresure", "Spravochnik_Vodopodogrev", "Spravochnik_Toplivo", "Spravochnik_Isolation",
            "Spravochnik_Networks",
            "Spravochnik_NormTempTepl", "Spravochnik_NormTeplPoteri", "Spravochnik_Diams", "Spravochnik_TeploPribor",
            "Spravochnik_Plotnost", "Spravochnik_DrainChasti", "Spravochnik_Velocity", "Spravochnik_SARZ",
            "Spravochnik_Periods", "Spravochnik_Prices", "Spravochnik_DopParams", "Spravochnik_LineStyles",
            "Spravochnik_FillStyles", "Spravochnik_LayerPresets", "Spravochnik_Labels", "Spravochnik_ThemeMaps", "Spravochnik_Symbols",
            "Spravochnik_Perspectiva", "Spravochnik_DispOrgs", "Spravochnik_ArmSwitchesReasons",
            "Spravochnik_TKO_Types", "Spravochnik_TKTypes", "Spravochnik_Muftu", "Spravochnik_Kabeli", "Spravochnik_TKO_Konteiners", "Spravochnik_TKO_Operators", "Spravochnik_UClasses",
            "Spravochnik_TP_Remonts", "Spravochnik_ELine_Remonts", "Spravochnik_ElectroPotr", "Spravochnik_Provoda",
            "Spravochnik_Kabeli", "Spravochnik_Trubu", "Spravochnik_Muftu", "Spravochnik_ELLines",
            "Spravochnik_ELPribor_Place", "Spravochnik_ELPribor_Method", "Spravochnik_ELPribor", "Spravochnik_Masters",
            "Spravochnik_ComAppTypes", "Spravochnik_ComPrivods", "Spravochnik_Transformators",
            "Dat_Obj_Edit", "Dat_Obj_New", "Dat_Obj_Del", "Dat_Obj_Versions", "Dat_Obj_Acc", "Dat_Kont_Edit",
            "Dat_Kont_New", "Dat_Kont_New_Acc", "Dat_Kont_Del", "Dat_UsersParams", "TempRezhim", "Dat_TK_Schem",
            "Dat_TK_Schem_Delete", "Dat_VelmorIstok", "Dat_PNS_Schem", "Dat_Addresses", "Dat_Passp_Utoch", "Dat_Images", "Dat_Uch_UselName",
            "Dat_Uch_Avar", "Dat_Uch_HydroParams", "Dat_Uch_DopInfo", "Uch_Dat_Reg", "Dat_Uch_Zad", "Dat_Uch_SKMS",
            "Dat_Zad_Cap", "Dat_Zad_DopInfo", "Dat_Zad_Techn", "Dat_Reg_Cap", "Dat_Reg_Napor", "Dat_Reg_DopInfo",
            "Dat_Shaiba_Cap", "Dat_Shaiba_DopInfo", "Dat_Shaiba_Techn", "Dat_TK_Cap", "Dat_TK_DopInfo", "Dat_TK_Params", "Dat_TK_Armat",
            "Dat_Elems_GroupMove", "Dat_Elems_GroupScale", "Dat_Elems_GroupToKontur", "Dat_Elems_GroupToNetwork",
            "Dat_Elems_GroupStyle", "Dat_Elems_GroupDelete", "Dat_Elems_GroupBuffer", "Dat_Uch_Prokl",
            // the input-data tables of point elements
            "Dat_TK_Datas", "Dat_Perem_Gidr", "Dat_Schetchik_Tehn", "Dat_HydroKolodec_Main", "Dat_HydroKolodec_Armat", "Dat_RegDH_Params",
            "Dat_RegDH_DopInfo", "Dat_PNS_Tehn", "Dat_DrKolodec_Tehn", "Dat_DrSeeWell_Tehn", "Dat_CTP_Napor",
            "Dat_Uch_DrainParams",
            // the heat source card
            "Kot_Dat_Tehn", "Kot_Dat_DopInfo", "Kot_Dat_Nas", "Kot_Dat_Kotlu", "Kot_Dat_Ras",
            // the electric input-data tables
            "Dat_ELECTRO_TP", "Dat_ELECTRO_Opora", "Dat_ELECTRO_Mufta", "Dat_ELECTRO_KabTruba", "Dat_ELECTRO_ComApp", "Dat_ELECTRO_VRU",
            "Dat_ELECTRO_Istok", "Dat_ELECTRO_Potr",
            // the consumer and building cards
            "Dat_PotrHydro_Caption", "Dat_PotrHydro_Main", "Dat_PotrHydro_Nasos", "Dat_PotrHydro_DopInfo", "Dat_PotrDrain_Caption",
            "Dat_PotrDrain_Main", "Dat_PotrDrain_DopInfo", "Dat_Potr_Caption", "Dat_Potr_DopInfo",
            // the drainage treatment facility's, the wells' and the reservoir's cards
            "Dat_DrainClear_Cap", "Dat_DrainClear_DopInfo", "Dat_DrainClear_Params", "Dat_ReservClear_Main",
            "Dat_DrKolodec_Cap", "Dat_DrKolodec_DopInfo", "Dat_DrSeeWell_Cap", "Dat_DrSeeWell_DopInfo",
            // the electric journals of substations
            "Dat_ELECTRO_TP",
            // the jumper, differential-pressure regulator, check valve and metering node cards
            "Dat_Perem_Cap", "Dat_Perem_DopInfo", "Dat_RegDH_Cap", "Dat_BackKlapan_Main", "Dat_Schetchik_Cap", "Dat_Schetchik_DopInfo",
            // the pumping station card
            "Dat_PNS_Cap", "Dat_PNS_DopInfo",
            // the substation card
            "Dat_CTP_Cap", "Dat_CTP_DopInfo",
            // the elements' life periods, the line sections' tables
            "Dat_Pasports", "Dat_ELECTRO_AirLine", "Dat_ELECTRO_KabLine",
            // the waste cards
            "Dat_PotrTKO_Main", "Dat_TKO_Konteiner_Cap", "Dat_TKO_Konteiner_Main", "Dat_TKO_Konteiner_DopInfo", "Dat_TKO_Import_Cap",
            "Dat_TKO_Import_Main", "Dat_TKO_Import_DopInfo", "Dat_TKO_Keeper_Main", "Dat_TKO_Neutralizer_Main", "Dat_TKO_Utiler_Main",
            "Dat_TKO_Keeper_Cap", "Dat_TKO_Keeper_DopInfo", "Dat_TKO_Neutralizer_Cap", "Dat_TKO_Neutralizer_DopInfo", "Dat_TKO_Utiler_Cap",
            "Dat_TKO_Utiler_DopInfo"};
        // Each name in the list gives the administrators a rule with AccessType 2 and, unless it
        // is a reference book, the view-only role one with AccessType 1. So Dat_Kont_Edit yields
        // two rows and Spravochnik_Diams just one. A name added to the list is thereby granted to
        // the view-only role too, unless it starts with Spravochnik_.
        for (const char *key : fullAccess) {
            // The names are plain ASCII, so the Latin-1 conversion loses nothing.
            const QString name = QString::fromLatin1(key);
            db.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (1, ?, 0, 2)"), {name});
            // The read-only role reads what the administrators change and has no reference books.
            if (!name.startsWith(QLatin1String("Spravochnik_")))
                db.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (2, ?, 0, 1)"), {name});
        }
        // This call and the next run with or without the demo network, so they cannot count on the
        // scheme elements, which are seeded later and only on request.
        SeedHeatConsumerKeys(db);
        SeedMapCardKeys(db);
        // Belongs to object 1; its own id is left to the table.
        db.Exec(QStringLiteral("INSERT INTO TeploKoef (IdObject, Caption) VALUES (1, 'Основной набор коэффициентов')"));
        // The ids are fixed because the next statements use them, and so do the subscriber numbers
        // further down, which are given only to consumers with IdNetwork 1. IdBase numbers the
        // three kinds 0, 1 and 2.
        db.Exec(QStringLiteral("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES "
                               "(1, 'Тепловая сеть (отопление)', 0, 1), (2, 'Тепловая сеть (ГВС)', 1, 1), "
                               "(3, 'Водопроводная сеть', 2, 1)"));
        // The object gets all three network types.
        db.Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 1), (1, 2), (1, 3)"));
        // The temperatures are set by id in the rows inserted above. An UPDATE that finds no row
        // changes nothing and raises no error, so changing an id up there without changing it here
        // would silently leave the temperatures unset.
        db.Exec(QStringLiteral("UPDATE NetworkTypes SET PTemp = 95, OTemp = 70, TempVoz = -3.1, TempHV = 5, TempGrunt = 4.5 WHERE Id = 1"));
        db.Exec(QStringLiteral("UPDATE NetworkTypes SET PTemp = 60, OTemp = 40, TempVoz = 18, TempHV = 5, TempGrunt = 4.5 WHERE Id = 2"));
        // The water network has the same value, 8, in PTemp and OTemp, unlike the two heating
        // networks with 95 and 70, and 60 and 40.
        db.Exec(QStringLiteral("UPDATE NetworkTypes SET PTemp = 8, OTemp = 8, TempVoz = 18, TempHV = 5, TempGrunt = 4.5 WHERE Id = 3"));
        db.Exec(QStringLiteral("INSERT INTO Isolations (Id, Cap, Koef, K_325, Prim) VALUES "
                               "(1, 'Минеральная вата', 0.045, 1, ''), (2, 'Пенополиуретан', 0.033, 0, 'ППУ'), "
                               "(3, 'Пенополимерминерал', 0.05, 0, 'ППМ')"));
        // Runs in both modes too, so it must manage without the demo scheme.
        SeedStyleDemoData(db);
        // The address register of the demo town; the object's default address is the town.
        db.Exec(QStringLiteral("INSERT INTO AddrObjs (Id, ParentId, Level, Caption, ShortCap, TypeCaption) VALUES "
                               "(1, 0, 1, 'Велморская', 'Велморская', 'обл'), (2, 1, 4, 'Велмор', 'Велмор', 'г'), "
                               "(3, 2, 7, 'Северная', 'Северная', 'ул'), (4, 2, 7, 'Южная', 'Южная', 'ул')"));
        // ParentId names the street in the register above: 3 is Северная and 4 is Южная. House ids
        // 1, 2 and 3 are used again where the demo buildings receive their addresses: there the
        // CASE maps the two buildings on Северная to 1 and 2, and its ELSE 3 can only mean Южная,
        // 2, since the WHERE clause admits just these three codes.
        db.Exec(QStringLiteral("INSERT INTO Houses (Id, ParentId, Number, PostalCode) VALUES "
                               "(1, 3, '1', '170001'), (2, 3, '3', '170001'), (3, 4, '2', '170002')"));
        // Region 1 and City 2 are the ids of the region and the town in AddrObjs. Area and Village
        // are 0, as the register has no row at those levels.
        db.Exec(QStringLiteral("UPDATE Objects SET AddrParams = '{\"Region\":1,\"Area\":0,\"City\":2,\"Village\":0}' WHERE Id = 1"));
        // The same flag chose the coordinate system of the object above, so the scheme and its
        // system go together. Without it the object keeps its contours, layers and rights but gets
        // none of the element data below. The two web layers added in this block continue the Ord
        // sequence of the first four layers, 0 to 3, with 4 and 5.
        if (config.seedDemoNetwork) {
            // Comes first in the block, because later statements pick their elements from Schem by
            // object, type and code. With no matching elements they would insert nothing and
            // report no error.
            SeedSchemDemoData(db);
            // Passes on the folder of the database file as an absolute path, without the file
            // name; a relative databasePath is resolved against the current directory.
            SeedDemoRasters(db, QFileInfo(config.databasePath).absolutePath());
            // A web map background from the tile stand-in on this computer
            // (scripts/tile-stand-in.py --port 8765), stored hidden: nothing asks a network until
            // a user shows it.
            db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES "
                                   "(1, 0, 3, 'Web-подложка (локальный сервер)', 0, ?, 4)"),
                    {QStringLiteral("{\"TilePath\":\"http://127.0.0.1:8765/tiles/ok/\",\"TileShablon\":\"<z>/<x>/<y>\","
                                    "\"TileNeedExt\":true,\"TileExt\":0,\"TileZMin\":0,\"TileZMax\":19,\"TileProj\":2,"
                                    "\"TileLatOrient\":0}")});
            // The same stand-in's WMS service, layer "a", hidden as well.
            db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES "
                                   "(1, 0, 4, 'WMS-подложка (локальный сервер)', 0, ?, 5)"),
                    {QStringLiteral("{\"IsTransp\":false,\"TransColor\":16777215,\"Version\":\"1.3.0\","
                                    "\"Url\":\"http://127.0.0.1:8765/wms\",\"Format\":0,\"Size\":256,\"Proj\":2,"
                                    "\"UseLayers\":[{\"Name\":\"a\",\"Style\":\"\"}]}")});
            SeedDemoRelief(db);
            // The demo buildings stand at their houses.
            // (their card rows may be there already, made by the colouring data)
            db.Exec(QStringLiteral("INSERT INTO BuildingInfo (IdObject, Id, IdAddr) SELECT IdObject, Id, "
                                   "CASE Cod WHEN 'ул. Северная, 1' THEN 1 WHEN 'ул. Северная, 3' THEN 2 ELSE 3 END "
                                   "FROM Schem WHERE IdObject = 1 AND Tip = 5 AND Cod IN ('ул. Северная, 1', 'ул. Северная, 3', 'ул. Южная, 2') "
                                   "ON CONFLICT (IdObject, Id) DO UPDATE SET IdAddr = excluded.IdAddr"));
            // What the workbook imports update: subscriber numbers 1001.. of the heating consumers
            // with their dependent heating systems, the data rows of the boiler house, substation
            // and chambers, and the dictionaries their references name.
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO VvodInfo (IdObject, Id, AbonNumber) SELECT IdObject, Id, "
                                   "CAST(1000 + (SELECT COUNT(*) FROM Schem p WHERE p.IdObject = 1 AND p.Tip = 1 AND p.IdNetwork = 1 AND p.Id <= Schem.Id) AS TEXT) "
                                   "FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 1"));
            // Takes its elements from VvodInfo, so it must follow the statement above that fills
            // that table. There a consumer's number is 1000 plus the count of heating consumers
            // with an id up to its own: ids 12, 15 and 20 would get 1001, 1002 and 1003. OR IGNORE
            // keeps rows that exist already.
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id) SELECT IdObject, Id FROM VvodInfo WHERE IdObject = 1"));
            // Gives a code only to rows that have none, so codes set earlier survive. The id makes
            // it distinct within the object: element 12 gets Zav_12.
            db.Exec(QStringLiteral("UPDATE ZavisimSource SET Cod = 'Zav_' || Id WHERE IdObject = 1 AND Cod IS NULL"));
            // This and the next two statements make sure that each element of Tip 71, 72 and 3 has
            // a row in IstokInfo, CTPInfo and TkInfo. Only the key columns are given; the others
            // take the table's defaults, and rows already present stay untouched. From here on the
            // calls below can rely on these rows.
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = 1 AND Tip = 71"));
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO CTPInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = 1 AND Tip = 72"));
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO TkInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = 1 AND Tip = 3"));
            // A plain INSERT with ids left to the table, unlike the OR IGNORE statements above, so
            // it does not look for captions already present.
            db.Exec(QStringLiteral("INSERT INTO spr_ElevTypes (Caption) VALUES ('ЭВ-1'), ('ЭВ-2')"));
            // From here on the work is left to the Seed functions. Those called with 1 receive the
            // id of the demo object; the others are given no object at all. Each call can find the
            // rows written before it, so a new one that builds on another's data has to stand
            // after it.
            SeedDemoRefBooks(db);
            SeedDemoNormBooks(db, 1);
            SeedDemoCalcInput(db, 1);
            SeedDemoSourceCard(db, 1);
            SeedDemoSourcePumpGroup(db, 1);
            SeedDemoIstokNURs(db, 1);
            SeedDemoElectricBooks(db);
            SeedDemoElectricLines(db, 1);
            SeedDemoSectionElems(db, 1);
            SeedDemoWasteBooks(db);
            SeedDemoMasters(db);
            SeedDemoInputTables(db, 1);
            SeedDemoPipeCards(db, 1);
            SeedDemoConsumerCards(db, 1);
            SeedDemoWaterCards(db, 1);
            SeedDemoPumpStations(db, 1);
            SeedDemoDamage(db, 1);
            SeedDemoArmSwitchJournal(db, 1);
            SeedDemoHeatConsumers(db, 1);
            SeedDemoPipeTables(db, 1);
            SeedDemoConsumerAndLineTables(db, 1);
            SeedDemoHeatLossNorms(db, 1);
            SeedDemoSubstationCard(db, 1);
            SeedDemoVirtualLosses(db, 1);
            SeedDemoSourceTempers(db, 1);
            SeedDemoHeatLossRequest(db, 1);
            SeedDemoPipeBooks(db);
            // Like the book calls around it, this one takes no object number, although it runs
            // only together with the demo network.
            SeedGostDemoData(db);
            SeedDemoElectricTables(db, 1);
            SeedDemoElectricRelay(db, 1);
            SeedDemoEquipCards(db, 1);
            SeedDemoElectricCards(db, 1);
            SeedDemoElectricSubscriber(db, 1);
            SeedDemoSubstationTU(db, 1);
            SeedDemoWasteCards(db, 1);
            SeedDemoLoadSummaries(db, 1);
            SeedDemoEnergyConds(db, 1);
            SeedDemoTKRadius(db, 1);
            SeedDemoTempSchedule(db, 1);
            SeedDemoReliability(db, 1);
            SeedDemoMapCards(db, 1);
        }
        // Inside the try block on purpose: a commit that fails is rolled back like any other
        // error.
        db.Commit();
    } catch (...) {
        // Catches every kind of exception, not just database errors, so that the transaction is
        // never left open. The bare throw then hands the same exception on to the caller, who
        // learns that no demo data was stored.
        db.Rollback();
        throw;
    }
}
