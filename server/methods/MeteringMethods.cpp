// SchetchikPribors(a, b, IdObject, Mode): the instruments of a metering node and the consumers
// and substations it meters. Modes: 0 the node's instruments (b the node); 2 a new instrument of
// node b, 3 one instrument a (its row changed through the provider), 4 deletes instrument a;
// 10 the node's metered elements (a the node); 12 links element b to node a (1 when linked, 0
// when refused), 14 unlinks it. Changes need "Dat_Schetchik_Tehn" at Edit level in the node's
// contour.
#include "EquipCards.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <cmath>

namespace {

// The makes' book of each kind of instrument (Tip 0 flow, 1 pressure, 2 temperature).
const char *const kMeterMakeBooks[] = {"spr_DatchikRashod", "spr_DatchikPresure", "spr_DatchikTemp"};
const char *const kMeterTehnKey = "Dat_Schetchik_Tehn";
enum : int { mList = 0, mNew = 2, mOne = 3, mDelete = 4, mPotrs = 10, mLink = 12, mUnlink = 14 };
constexpr int kMeterNodeTip = 14;

int MeterObjectArg(MethodContext &c)
{
    const int id = c.Int(2);
    return id > 0 ? id : c.SessionObject();
}

// The contour of a metering node of the object; refused when the object has no such node.
int MeterNodeKontur(MethodContext &c, int idObject, int node)
{
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                     {idObject, node, kMeterNodeTip});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Узел учета %1 не найден").arg(node));
    return k.toInt();
}

void NeedTehnEdit(MethodContext &c, int kontur)
{
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kMeterTehnKey), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять приборы узла учета"));
}

// The node of an instrument of the object; refused when there is none.
int MeterDeviceNode(MethodContext &c, int idObject, int device)
{
    const QVariant n = c.Db().Scalar(QStringLiteral("SELECT IdSchet FROM SchetchikPribors WHERE IdObject = ? AND Id = ?"), {idObject, device});
    if (!n.isValid())
        throw MethodError(QStringLiteral("Прибор учета %1 не найден").arg(device));
    return n.toInt();
}

const QStringList &MeterDeviceColumns()
{
    static const QStringList columns{QStringLiteral("Tip"),       QStringLiteral("Otvet"),       QStringLiteral("IdMarka"),
                                     QStringLiteral("IsPod"),     QStringLiteral("Diam"),        QStringLiteral("Dlina"),
                                     QStringLiteral("DataVvoda"), QStringLiteral("DataPoverki"), QStringLiteral("Invent"),
                                     QStringLiteral("DopInfo"),   QStringLiteral("Sopr")};
    return columns;
}

QString MeterDeviceSelect()
{
    return QStringLiteral("SELECT IdObject, Id, IdSchet, %1 FROM SchetchikPribors WHERE IdObject = ? AND IdSchet = ? AND Id = ?")
        .arg(MeterDeviceColumns().join(QStringLiteral(", ")));
}

void MeterList(MethodContext &c, int idObject, int node)
{
    c.Position(kDop,
               QStringLiteral("SELECT p.Id, COALESCE(CASE p.Tip WHEN 0 THEN (SELECT Marka FROM %1 WHERE Id = p.IdMarka) "
                              "WHEN 1 THEN (SELECT Marka FROM %2 WHERE Id = p.IdMarka) "
                              "WHEN 2 THEN (SELECT Marka FROM %3 WHERE Id = p.IdMarka) END, '') AS MarkaCap, "
                              "COALESCE(p.Tip, 0) AS Tip, COALESCE(p.IsPod, 0) AS IsPod, COALESCE(p.Diam, 0) AS Diam "
                              "FROM SchetchikPribors p WHERE p.IdObject = ? AND p.IdSchet = ? ORDER BY p.Id")
                   .arg(QString::fromLatin1(kMeterMakeBooks[0]), QString::fromLatin1(kMeterMakeBooks[1]), QString::fromLatin1(kMeterMakeBooks[2])),
               {idObject, node});
}

// A new instrument: an empty answer whose one inserted row becomes the node's next instrument.
void MeterNew(MethodContext &c, int idObject, int node)
{
    const int kontur = MeterNodeKontur(c, idObject, node);
    NeedTehnEdit(c, kontur);
    const int id = c.Db().Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM SchetchikPribors WHERE IdObject = ?"), {idObject}).toInt();
    c.Position(kDop, MeterDeviceSelect(), {idObject, node, id},
               ProviderAccess::Table(QStringLiteral("SchetchikPribors"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(MeterDeviceColumns())
                   .Insert()
                   .Fixed(QStringLiteral("IdObject"), idObject)
                   .Fixed(QStringLiteral("Id"), id)
                   .Fixed(QStringLiteral("IdSchet"), node)
                   .NeedKey(kMeterTehnKey, kontur));
}

// One instrument: read by anyone who sees the object, changed with the key in the node's contour.
void MeterOne(MethodContext &c, int idObject, int device)
{
    const int node = MeterDeviceNode(c, idObject, device);
    const int kontur = MeterNodeKontur(c, idObject, node);
    c.Position(kDop, MeterDeviceSelect(), {idObject, node, device},
               ProviderAccess::Table(QStringLiteral("SchetchikPribors"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(MeterDeviceColumns())
                   .NeedKey(kMeterTehnKey, kontur));
}

int MeterDelete(MethodContext &c, int idObject, int device)
{
    NeedTehnEdit(c, MeterNodeKontur(c, idObject, MeterDeviceNode(c, idObject, device)));
    c.Db().Exec(QStringLiteral("DELETE FROM SchetchikPribors WHERE IdObject = ? AND Id = ?"), {idObject, device});
    return c.Db().Changes();
}

void MeteredList(MethodContext &c, int idObject, int node)
{
    c.Position(kDop,
               QStringLiteral("SELECT l.IdPotr, CASE s.Tip WHEN 1 THEN 1 ELSE 2 END AS pTip, COALESCE(s.Cod, '') AS Cod, "
                              "COALESCE(a.ShortCap, '') AS ShortCap, COALESCE(a.Caption, '') AS StreetCap, "
                              "COALESCE(h.Number, '') AS Number, COALESCE(h.Block, '') AS Block, COALESCE(h.Structure, '') AS Structure, "
                              "COALESCE(pi.AbonNumber, '') AS AbonNumber "
                              "FROM SchetchikPotrs l JOIN Schem s ON s.IdObject = l.IdObject AND s.Id = l.IdPotr "
                              "LEFT JOIN PotrInfo pi ON pi.IdObject = s.IdObject AND pi.Id = s.Id "
                              "LEFT JOIN Houses h ON h.Id = s.IdAddr LEFT JOIN AddrObjs a ON a.Id = h.ParentId "
                              "WHERE l.IdObject = ? AND l.IdSchet = ? ORDER BY l.rowid"),
               {idObject, node});
}

// Links a consumer or substation of the object not yet linked to the node: 1, else 0.
int MeteredLink(MethodContext &c, int idObject, int node, int elem)
{
    NeedTehnEdit(c, MeterNodeKontur(c, idObject, node));
    SqlDb &db = c.Db();
    const bool fits = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (1, 72)"), {idObject, elem})
                          .toInt() > 0;
    if (!fits)
        return 0;
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO SchetchikPotrs (IdObject, IdSchet, IdPotr) VALUES (?, ?, ?)"), {idObject, node, elem});
    return db.Changes() > 0 ? 1 : 0;
}

int MeteredUnlink(MethodContext &c, int idObject, int node, int elem)
{
    NeedTehnEdit(c, MeterNodeKontur(c, idObject, node));
    c.Db().Exec(QStringLiteral("DELETE FROM SchetchikPotrs WHERE IdObject = ? AND IdSchet = ? AND IdPotr = ?"), {idObject, node, elem});
    return c.Db().Changes();
}

QVariant SchetchikPribors(MethodContext &c)
{
    c.Need(4);
    const int idObject = MeterObjectArg(c);
    const int a = c.Int(0), b = c.Int(1);
    switch (c.Int(3)) {
    case mList:
        MeterList(c, idObject, b);
        return QVariant();
    case mNew:
        MeterNew(c, idObject, b);
        return QVariant();
    case mOne:
        MeterOne(c, idObject, a);
        return QVariant();
    case mDelete:
        return MeterDelete(c, idObject, a);
    case mPotrs:
        MeteredList(c, idObject, a);
        return QVariant();
    case mLink:
        return MeteredLink(c, idObject, a, b);
    default:
        return MeteredUnlink(c, idObject, a, b);
    }
}

} // namespace

void RegisterMeteringMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::Object(2);
    // The body checks the key again inside the node's contour.
    const MethodAccess write = read.AndKey(kMeterTehnKey, AccLevel::Edit);
    r.Add(QStringLiteral("SchetchikPribors"),
          MethodRule::PerMode(3, {{mList, read}, {mNew, write}, {mOne, read}, {mDelete, write}, {mPotrs, read}, {mLink, write}, {mUnlink, write}}),
          SchetchikPribors);
}

void SeedDemoEquipCards(SqlDb &db, int idObject)
{
    auto elem = [&](int Tip, const char *Cod) {
        return db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = ? AND Cod = ?"), {idObject, Tip, QString::fromUtf8(Cod)});
    };
    // П-1 closed and regulating, РП-1 on the return, ОК-1 with a material of the book.
    const struct
    {
        int tip;
        const char *cod, *table, *values;
    } rows[] = {{13, "П-1", "PeremTable",
                 "InWork = 1, IsRegul = 1, Rashod = 12.5, Sher = 0.5, SKMS = 1.5, DopInfo = 'Перемычка между подающей и обратной'"},
                {17, "РП-1", "RegulDHInfo", "Place = 1, Perepad = COALESCE(Perepad, 15), Marka = 'РД-50', Data = '2019-06-01T00:00:00.000'"},
                {16, "ОК-1", "BackKlapanInfo",
                 "Diam = 100, Place = 0, Tip = 0, Vid = 0, Marka = 'КОП-100', Material = (SELECT MIN(Id) FROM KamMaterials)"}};
    for (const auto &r : rows) {
        const QVariant id = elem(r.tip, r.cod);
        const QString table = QString::fromLatin1(r.table);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) VALUES (?, ?)").arg(table), {idObject, id});
        db.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE IdObject = ? AND Id = ?").arg(table, QString::fromUtf8(r.values)), {idObject, id});
    }
    // УУ-1 with a calculator, its instruments of the three kinds with makes, two metered consumers.
    const QVariant node = elem(14, "УУ-1");
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO SchetchikInfo (IdObject, Id) VALUES (?, ?)"), {idObject, node});
    db.Exec(QStringLiteral("UPDATE SchetchikInfo SET CalcPribor = (SELECT MIN(Id) FROM spr_DatchikCalcs), DopInfo = 'Узел учета ЦТП' "
                           "WHERE IdObject = ? AND Id = ?"),
            {idObject, node});
    if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPribors WHERE IdObject = ? AND IdSchet = ? AND Tip = 2"), {idObject, node}).toInt() == 0)
        db.Exec(QStringLiteral("INSERT INTO SchetchikPribors (IdObject, Id, IdSchet, Tip, IsPod, Diam, Sopr) "
                               "SELECT ?1, COALESCE(MAX(Id), 0) + 1, ?2, 2, 1, 0, 0 FROM SchetchikPribors WHERE IdObject = ?1"),
                {idObject, node});
    for (int kind = 0; kind < 3; ++kind)
        db.Exec(QStringLiteral("UPDATE SchetchikPribors SET IdMarka = (SELECT MIN(Id) FROM %1), Dlina = 0.5 WHERE IdObject = ? AND IdSchet = ? AND Tip = ?")
                    .arg(QString::fromLatin1(kMeterMakeBooks[kind])),
                {idObject, node, kind});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO SchetchikPotrs (IdObject, IdSchet, IdPotr) "
                           "SELECT ?1, ?2, Id FROM (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 1 ORDER BY Id LIMIT 2)"),
            {idObject, node});
}
