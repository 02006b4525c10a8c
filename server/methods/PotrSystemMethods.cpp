// The heat consumer's internal systems: the per-kind tables of the workbook import (kinds 0 to 8
// and 13 of PotrSystems, keyed by the kind's code prefix and the element id in Cod), the inlet
// section of each in PipesIn, the list of a consumer's systems (GetPotrSystems) and the sums of
// their design loads (CTPDat mode 3).
#include "ConsumerCards.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QStringList>

namespace {

const QString kHeatSystemRows = QStringLiteral("dspPotrSystem");
const QString kHeatInletInfo = QStringLiteral("dspUchInfo");

// A heat system kind: its table, the code prefix of Cod, the type text, the card prefix of its
// access keys and the columns of its heating, hot-water and ventilation loads (none: empty).
struct HeatSystemKind
{
    int kind;
    const char *table;
    const char *prefix;
    const char *type;
    const char *keys;
    const char *heating;
    const char *hotWater;
    const char *vent;
};
const HeatSystemKind kHeatSystemKinds[] = {
    {0, "ZavisimSource", "Zav_", "Zav", "ZSO", "Nagr", "", ""},
    {1, "NezavisimSource", "NSO_", "NSO", "NZSO", "Nagr", "", ""},
    {2, "GVSparSource", "GVSpar_", "GVSpar", "GVSpar", "", "Nagr", ""},
    {3, "GVS2StupSource", "GVS2sm_", "GVS2sm", "GVS2stup", "", "RNagr", ""},
    {4, "GVSPoslZSOSource", "GVSsp_", "GVSsp", "GVSposlZSO", "NagrO_R", "NagrGVS_R", ""},
    {5, "GVSPredZSOSource", "GVS1p_", "GVS1p", "GVSpredZSO", "NagrO", "NagrGVS", ""},
    {6, "GVSelevSource", "GVSel_", "GVSel", "GVSdros", "", "NagrGVS", ""},
    {7, "VentNVSource", "Vnv_", "Vnv", "Vnv", "", "", "Nagr"},
    {8, "VentVVSource", "Vvv_", "Vvv", "Vvv", "", "", "Nagr"},
    {13, "GVSPoslNSOSource", "GVSspNSO_", "GVSspNSO", "GVSposlNSO", "NagrO_R", "NagrGVS_R", ""},
};

const HeatSystemKind *HeatKindOf(int kind)
{
    for (const HeatSystemKind &k : kHeatSystemKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The access groups of the system cards and the columns each governs (those a kind's table
// lacks are left out; no group: the systems' own key); a row may hold for one kind only or for
// every kind but one.
struct HeatColumnGroup
{
    const char *group;
    const char *columns;
    bool inlet;
    int onlyKind = -1;
    int exceptKind = -1;
};
const HeatColumnGroup kHeatColumnGroups[] = {
    {"Teplo",
     "Nagr,Nagr_ES,Nagr_Koef,Temper,Tau1,Tau2,TeploPribor,RNagr,SNagr,TempObr,NagrGVS,TempGVS,NagrGVS_R,TempGVS_R,NagrO_R,TempO_R,"
     "NagrO,TempO,Proizv,Temp_Vh,Temp_Vih,UseCirkLine,KoefPSush,TempVoz,TipRashod,DolRashodCirk,DeltaTemp,Tsmesh,SmesType,Bak",
     false},
    {"Teplo", "NagrS_ES,NagrS_Koef,NagrO_ES,NagrO_Koef,NagrGVS_ES,NagrGVS_Koef,StepNedogrev,StepNedogrevGVS,LTempObr", false},
    // The water heaters stand outside the cards' groups: they follow the systems' own key.
    {"", "IdVodPod,IdVodPod1,IdVodPod2", false},
    {"Teplo", "ObemIspDoc,DopInfo", false, -1, 7},
    {"Drossel", "Sposob,Kol,Diam,ElevType,NumElev,Soplo,DiamKam,KolShaib,DiamShaib,KolShaib_2,DiamShaib_2,KolGVS,DiamGVS,KolBypass,DiamShBypass", false},
    {"Drossel", "LSopr,LKol,LDiam", false},
    {"Sopr", "Sopr,Sopr1,Sopr2,SoprGVS", false},
    {"Regul", "UseRegul,RegulInfo", false},
    {"DopInfo", "Visota,Data,Pred", false},
    {"DopInfo", "ObemIspDoc,DopInfo", false, 7},
    {"Uch_Hydro", "IdDiamTab,IdDiamP,IdDiamO,DlinaP,DlinaO,SherP,SherO,SoprP,SoprO,DolP,DolO", true},
    {"Uch_Zad", "IsPipeP,IsPipeO", true},
    {"Drossel", "Podpor,DiamPodpor", true},
    // The open hot-water card's elevator follows its draw-off type, not a group.
    {"", "ElevType,NumElev,Soplo,DiamKam,Tsmesh", false, 6},
};

// The contour of a consumer or substation of the object; raises when the object has none.
int HeatConsumerKontur(SqlDb &db, int idObject, int id)
{
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (1, 72)"), {idObject, id});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Потребитель %1 не найден").arg(id));
    return k.toInt();
}

// The columns of the system row (Inlet false) or of its inlet section the session may change.
QStringList HeatWritable(ServerSession &s, SqlDb &db, const HeatSystemKind &k, int kontur, bool Inlet)
{
    const QStringList fields = db.TableFields(Inlet ? QStringLiteral("PipesIn") : QString::fromLatin1(k.table));
    QStringList out;
    for (const HeatColumnGroup &g : kHeatColumnGroups) {
        if (g.inlet != Inlet || (g.onlyKind >= 0 && g.onlyKind != k.kind) || g.exceptKind == k.kind)
            continue;
        const QString key = *g.group ? QStringLiteral("Dat_Potr_%1_%2").arg(QString::fromLatin1(k.keys), QString::fromLatin1(g.group))
                                     : QStringLiteral("Dat_Potr_Systems");
        if (rights::KeyLevel(s, key, kontur) < int(AccLevel::Edit))
            continue;
        for (const QString &col : QString::fromLatin1(g.columns).split(QLatin1Char(',')))
            if (fields.contains(col, Qt::CaseInsensitive) && !out.contains(col, Qt::CaseInsensitive))
                out << col;
    }
    return out;
}

void NeedSystemsRight(ServerSession &s, int kontur)
{
    if (rights::KeyLevel(s, QStringLiteral("Dat_Potr_Systems"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять системы потребителя"));
}

// Mode 0: the system row, its inlet section and the section's diameters by IspDiam.
int PositionHeatSystem(MethodContext &c, const HeatSystemKind &k, int idObject, int id, int kontur)
{
    SqlDb &db = c.Db();
    const QString table = QString::fromLatin1(k.table);
    const QStringList rowCols = HeatWritable(c.Session(), db, k, kontur, false);
    const QStringList inletCols = HeatWritable(c.Session(), db, k, kontur, true);
    const QStringList keys{QStringLiteral("IdObject"), QStringLiteral("Id")};
    c.Position(kHeatSystemRows, QStringLiteral("SELECT * FROM %1 WHERE IdObject = ? AND Id = ?").arg(table), {idObject, id},
               rowCols.isEmpty() ? ProviderAccess::ReadOnly() : ProviderAccess::Table(table).KeyFields(keys).Update(rowCols).CheckedByMethod());
    const QString inlet = QStringLiteral("FROM PipesIn p WHERE p.IdObject = ? AND p.ParentId = ? AND p.Cod = ? AND p.Id = (SELECT MIN(Id) FROM PipesIn "
                                         "WHERE IdObject = p.IdObject AND ParentId = p.ParentId AND Cod = p.Cod)");
    const QVariantList inletArgs{idObject, id, QString::fromLatin1(k.type)};
    c.Position(kUchastki, QStringLiteral("SELECT p.* ") + inlet, inletArgs,
               inletCols.isEmpty() ? ProviderAccess::ReadOnly()
                                   : ProviderAccess::Table(QStringLiteral("PipesIn")).KeyFields(keys).Update(inletCols).CheckedByMethod());
    const int isp = c.Int(3);
    const QString diam = isp == 1 ? QStringLiteral("DiamU") : isp == 2 ? QStringLiteral("DiamN") : QStringLiteral("DiamV");
    c.Position(kHeatInletInfo,
               QStringLiteral("SELECT p.Id, IFNULL((SELECT d.%1 FROM Diametrs d WHERE d.Id = p.IdDiamP), 0) AS UDiamP, "
                              "IFNULL((SELECT d.%1 FROM Diametrs d WHERE d.Id = p.IdDiamO), 0) AS UDiamO ")
                       .arg(diam)
                   + inlet,
               inletArgs);
    return db.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = ? AND Id = ?").arg(table), {idObject, id}).isValid() ? 1 : 0;
}

// Mode 1: the system row and its inlet section, each made when missing.
int CreateHeatSystem(SqlDb &db, const HeatSystemKind &k, int idObject, int id)
{
    return db.InTransaction([&] {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id, Cod) VALUES (?, ?, ?)").arg(QString::fromLatin1(k.table)),
                {idObject, id, QString::fromLatin1(k.prefix) + QString::number(id)});
        const int made = db.Changes();
        // A row another feed made without its code takes the kind's.
        db.Exec(QStringLiteral("UPDATE %1 SET Cod = ? WHERE IdObject = ? AND Id = ? AND Cod IS NULL").arg(QString::fromLatin1(k.table)),
                {QString::fromLatin1(k.prefix) + QString::number(id), idObject, id});
        db.Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod) SELECT ?1, IFNULL((SELECT MAX(Id) FROM PipesIn WHERE IdObject = ?1), 0) + 1, "
                               "?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM PipesIn WHERE IdObject = ?1 AND ParentId = ?2 AND Cod = ?3)"),
                {idObject, id, QString::fromLatin1(k.type)});
        return made;
    });
}

// Mode 2: -1 when the system row was not deleted, -2 when its inlet section was not, else 1.
int DeleteHeatSystem(SqlDb &db, const HeatSystemKind &k, int idObject, int id)
{
    try {
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND Id = ?").arg(QString::fromLatin1(k.table)), {idObject, id});
    } catch (const SqlError &e) {
        qCWarning(lcServer).noquote() << "system row not deleted:" << e.Text();
        return -1;
    }
    try {
        db.Exec(QStringLiteral("DELETE FROM PipesIn WHERE IdObject = ? AND ParentId = ? AND Cod = ?"), {idObject, id, QString::fromLatin1(k.type)});
    } catch (const SqlError &e) {
        qCWarning(lcServer).noquote() << "inlet section not deleted:" << e.Text();
        return -2;
    }
    return 1;
}

// GetPotrSystems(var Id, var IdObject): dspDop on the consumer's systems (Type, Kind).
QVariant GetPotrSystems(MethodContext &c)
{
    c.Need(2);
    const int idObject = c.SessionObject(), id = c.Int(0);
    QStringList parts;
    for (const HeatSystemKind &k : kHeatSystemKinds)
        parts << QStringLiteral("SELECT '%1' AS Type, %2 AS Kind FROM %3 WHERE IdObject = ?1 AND Id = ?2")
                     .arg(QString::fromLatin1(k.type))
                     .arg(k.kind)
                     .arg(QString::fromLatin1(k.table));
    c.Position(kDop, parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY Kind"), {idObject, id});
    return QVariant();
}

} // namespace

bool IsHeatSystemKind(int kind)
{
    return HeatKindOf(kind) != nullptr;
}

QVariant HeatPotrSystems(MethodContext &c)
{
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject(), id = c.Int(0);
    const HeatSystemKind &k = *HeatKindOf(c.Int(5));
    const int kontur = HeatConsumerKontur(db, idObject, id);
    switch (c.Int(6)) {
    case 0: return PositionHeatSystem(c, k, idObject, id, kontur);
    case 1: NeedSystemsRight(c.Session(), kontur); return CreateHeatSystem(db, k, idObject, id);
    case 2: NeedSystemsRight(c.Session(), kontur); return DeleteHeatSystem(db, k, idObject, id);
    default: throw MethodError(QStringLiteral("Неизвестная операция систем потребителя: %1").arg(c.Int(6)));
    }
}

void PositionConsumerLoads(MethodContext &c)
{
    const int idObject = c.SessionObject(), id = c.Int(2);
    QStringList sums[3];
    for (const HeatSystemKind &k : kHeatSystemKinds) {
        const char *cols[3] = {k.heating, k.hotWater, k.vent};
        for (int i = 0; i < 3; ++i)
            if (*cols[i])
                sums[i] << QStringLiteral("IFNULL((SELECT %1 FROM %2 WHERE IdObject = ?1 AND Id = ?2), 0)")
                               .arg(QString::fromLatin1(cols[i]), QString::fromLatin1(k.table));
    }
    c.Position(kDop,
               QStringLiteral("SELECT %1 AS Otop, %2 AS GVS, %3 AS Vent")
                   .arg(sums[0].join(QStringLiteral(" + ")), sums[1].join(QStringLiteral(" + ")), sums[2].join(QStringLiteral(" + "))),
               {idObject, id});
}

void RekeyHeatSystemRows(SqlDb &db, int idObject, int from, int id)
{
    for (const HeatSystemKind &k : kHeatSystemKinds) {
        const QString prefix = QString::fromLatin1(k.prefix);
        db.Exec(QStringLiteral("UPDATE %1 SET Cod = ? WHERE IdObject = ? AND Id = ? AND Cod = ?").arg(QString::fromLatin1(k.table)),
                {prefix + QString::number(id), idObject, id, prefix + QString::number(from)});
    }
}

void RegisterPotrSystemMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetPotrSystems"), MethodAccess::Object(1), GetPotrSystems);
}

void SeedHeatConsumerKeys(SqlDb &db)
{
    // The systems keys at 2 for the administrators, 1 for the viewer.
    QStringList keys{QStringLiteral("Dat_Potr_Systems"), QStringLiteral("Dat_Potr_VvodInfo"), QStringLiteral("Dat_Potr_NZSO_NDrossel"),
                     QStringLiteral("Dat_Potr_GVSdros_Rashod")};
    for (const char *picture : {"ZSO", "NZSO", "GVSpar", "GVSdros", "GVSposlZSO", "GVSposlNSO", "GVS2stup", "GVSpredZSO", "Vvv", "Vnv"})
        keys << QStringLiteral("Dat_Potr_") + QString::fromLatin1(picture);
    for (const HeatSystemKind &k : kHeatSystemKinds)
        for (const char *group : {"Teplo", "Drossel", "Sopr", "DopInfo", "Uch_Hydro", "Uch_Zad", "Regul"})
            keys << QStringLiteral("Dat_Potr_%1_%2").arg(QString::fromLatin1(k.keys), QString::fromLatin1(group));
    for (const QString &key : keys)
        db.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) SELECT r, ?1, 0, CASE r WHEN 1 THEN 2 ELSE 1 END "
                               "FROM (SELECT 1 AS r UNION ALL SELECT 2) WHERE NOT EXISTS (SELECT 1 FROM AccRules WHERE IdRole = r AND ObjName = ?1)"),
                {key});
}

TDemoHeatConsumers DemoHeatConsumers(SqlDb &db, int idObject)
{
    const auto consumer = [&](const char *cod) {
        return db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 1 AND Cod = ?"), {idObject, QString::fromUtf8(cod)}).toInt();
    };
    TDemoHeatConsumers d{consumer("Жилой дом ул. Северная, 1"), consumer("Школа ул. Северная, 3"), consumer("Детский сад ул. Южная, 2")};
    return d.house > 0 && d.school > 0 && d.garden > 0 ? d : TDemoHeatConsumers{};
}

void SeedDemoHeatConsumers(SqlDb &db, int idObject)
{
    const TDemoHeatConsumers demo = DemoHeatConsumers(db, idObject);
    const int house = demo.house, school = demo.school, garden = demo.garden;
    if (house <= 0)
        return;
    // The card rows of the three; the school stands at its house of the register.
    db.Exec(QStringLiteral("UPDATE Schem SET IdAddr = 2 WHERE IdObject = ? AND Id = ? AND IFNULL(IdAddr, 0) <= 0"), {idObject, school});
    db.Exec(QStringLiteral("INSERT INTO PotrInfo (IdObject, Id) SELECT ?1, Id FROM Schem WHERE IdObject = ?1 AND Id IN (?2, ?3, ?4) "
                           "AND NOT EXISTS (SELECT 1 FROM PotrInfo p WHERE p.IdObject = ?1 AND p.Id = Schem.Id)"),
            {idObject, house, school, garden});
    db.Exec(QStringLiteral("UPDATE PotrInfo SET Etazh = CASE Id WHEN ?2 THEN 5 WHEN ?3 THEN 3 ELSE 2 END, "
                           "DopInfo = CASE Id WHEN ?2 THEN 'Элеваторный узел в подвале' ELSE IFNULL(DopInfo, '') END WHERE IdObject = ?1 AND Id IN (?2, ?3, ?4)"),
            {idObject, house, school, garden});
    // Materials with diameters and a device for the lists.
    db.Exec(QStringLiteral("INSERT INTO Materials (Cap, ShortCap) SELECT 'Сталь электросварная', 'Ст.эл.' WHERE NOT EXISTS (SELECT 1 FROM Materials)"));
    const int mater = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Materials")).toInt();
    db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU, DiamN, Stenka) SELECT ?1, v, u, n, s FROM (SELECT 69 AS v, 65 AS u, 76 AS n, 3.5 AS s "
                           "UNION ALL SELECT 82, 80, 89, 3.5 UNION ALL SELECT 100, 100, 108, 4) WHERE NOT EXISTS (SELECT 1 FROM Diametrs WHERE IdMater = ?1)"),
            {mater});
    db.Exec(QStringLiteral("INSERT INTO TeploPribor (Cap) SELECT 'Радиатор МС-140' WHERE NOT EXISTS (SELECT 1 FROM TeploPribor)"));
    const int diam = db.Scalar(QStringLiteral("SELECT Id FROM Diametrs WHERE IdMater = ? ORDER BY (DiamU = 80) DESC, Id LIMIT 1"), {mater}).toInt();
    const int elev = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_ElevTypes")).toInt();
    // The house: dependent heating through an elevator, parallel hot water and ventilation НВ;
    // the kindergarten adds parallel hot water to the heating the calculation input gives the
    // three consumers.
    db.Exec(QStringLiteral("DELETE FROM PipesIn WHERE IdObject = ? AND ParentId IN (?, ?, ?)"), {idObject, house, school, garden});
    db.Exec(QStringLiteral("UPDATE ZavisimSource SET Sposob = 0, ElevType = ?, NumElev = 3, Nagr_ES = 340, Nagr_Koef = 1.03, "
                           "Temper = 20, Tau1 = 95, Tau2 = 70 WHERE IdObject = ? AND Id = ?"),
            {elev > 0 ? QVariant(elev) : QVariant(), idObject, house});
    // (Their loads are left to the user and their resistances are those of the consumers' heating:
    // the calculation input stays as the demo's results have it.)
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO VentNVSource (IdObject, Id, Cod, Temper, Sopr) VALUES (?1, ?2, 'Vnv_' || ?2, 16, 3)"),
            {idObject, house});
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO GVSparSource (IdObject, Id, Cod, Temper, Sopr) VALUES (?1, ?2, 'GVSpar_' || ?2, 55, 2)"),
            {idObject, garden});
    // The kindergarten's ventilation ВВ: the air temperatures before and after its heater.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO VentVVSource (IdObject, Id, Cod, Temp_Vh, Temp_Vih, Sopr) VALUES (?1, ?2, 'Vvv_' || ?2, -25, 18, NULL)"),
            {idObject, garden});
    // The school's two-stage mixed hot water: its temperatures and first water heater.
    const int heater = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Vodopodogrev")).toInt();
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO GVS2StupSource (IdObject, Id, Cod, Temper, TempObr, IdVodPod1) VALUES (?1, ?2, 'GVS2sm_' || ?2, 60, 30, ?3)"),
            {idObject, school, heater > 0 ? heater : 0});
    const struct
    {
        int parent;
        const char *cod;
        double length;
    } inlets[] = {{house, "Zav", 12},  {house, "Vnv", 8}, {house, "GVSpar", 12}, {garden, "Zav", 15}, {garden, "GVSpar", 15}, {garden, "Vvv", 6},
                  {school, "Zav", 10}, {school, "GVS2sm", 10}};
    for (const auto &in : inlets)
        db.Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod, IdDiamTab, IdDiamP, IdDiamO, DlinaP, DlinaO, SherP, SherO) "
                               "SELECT ?1, IFNULL((SELECT MAX(Id) FROM PipesIn WHERE IdObject = ?1), 0) + 1, ?2, ?3, ?4, ?5, ?5, ?6, ?6, 0.5, 0.5"),
                {idObject, in.parent, QString::fromLatin1(in.cod), mater, diam > 0 ? diam : -1, in.length});
}
