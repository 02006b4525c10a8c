// Internal schemes of elements (ElemsSchems).
#include "MethodRegistry.h"
#include "Access.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "ServerLog.h"
#include "Edges.h"
#include "ElemSchems.h"
#include "PipeCard.h"
#include "calc/core/HeatNetSolver.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <deque>

namespace {

// Operations of ElemsSchems.
enum : int { esList = 0, esNew = 1, esCaption = 2, esDelete = 3, esSchemOf = 4, esToDelete = 5, esLayers = 10, esNewLayer = 11,
             esOpenLayer = 12, esDeleteLayer = 13, esClearMarks = 20, esInCalc = 21, esLink = 31, esOwnerSections = 41, esPipeLeft = 42, esCounts = 50, esSaveElem = 101,
             esCard = 102, esDeleteElem = 103, esPipeResult = 105, esOnLine = 110 };


// Type codes whose rows have the connecting-line ends, and the elements that sit on a pipe.
bool IsLineTip(int tip)
{
    return tip == 505 || tip == 731 || tip == 831;
}

bool IsOnLineTip(int tip)
{
    return tip == 503 || tip == 506;
}

// The state columns an element's own save writes: the differential regulator's link, a text's
// display and style. The others are written by the data cards.
QStringList OwnStateColumns(int tip)
{
    if (tip == 511)
        return {QStringLiteral("LinkId"), QStringLiteral("LinkCod")};
    if (tip == 1000)
        return {QStringLiteral("ByParent"), QStringLiteral("Style")};
    return {};
}

// The right a change of a scheme needs: the key its owner kind opens with, in the owner's
// contour. A one-line scheme (no owner element) and the electric ones take "fn_Edit".
struct SchemRight
{
    const char *key;
    int kontur;
};

SchemRight RightOfSchem(SqlDb &db, int idObject, int idSchem)
{
    const QVariant elem = db.Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, idSchem});
    if (!elem.isValid())
        throw MethodError(QStringLiteral("Внутренняя схема %1 не найдена").arg(idSchem));
    if (elem.toInt() <= 0)
        return {"fn_Edit", 0};
    SqlQuery q(db, QStringLiteral("SELECT Tip, IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"));
    q.BindAll({idObject, elem.toInt()});
    if (!q.Next())
        return {"fn_Edit", 0};
    const int tip = q.Value(0).toInt(), kontur = q.Value(1).toInt();
    switch (tip) {
    case 3:
        return {"Dat_TK_Schem", kontur};
    case 71:
    case 72:
        return {"Dat_VelmorIstok", kontur};
    case 73:
        return {"Dat_PNS_Schem", kontur};
    default:
        return {"fn_Edit", kontur};
    }
}

SchemRight NeedSchemRight(MethodContext &c, int idObject, int idSchem, AccLevel level)
{
    const SchemRight r = RightOfSchem(c.Db(), idObject, idSchem);
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(r.key), r.kontur) < int(level))
        throw MethodError(AccessDeniedPrefix + (level >= AccLevel::Delete ? QStringLiteral("удаление на внутренней схеме запрещено")
                                                                          : QStringLiteral("изменение внутренней схемы запрещено")));
    return r;
}

// The element's scheme; refused for an element of another scheme.
void NeedElemOfSchem(SqlDb &db, int idObject, int idSchem, int id)
{
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? AND Id = ?"), {idObject, idSchem, id}).isValid())
        throw MethodError(QStringLiteral("Элемент %1 не найден на внутренней схеме").arg(id));
}

// Saving an element (op 101): the row made for a new one; dspSchema on the common row, dspUchastki
// on the kind row of lines and of elements on a pipe.
QVariant SaveGostElem(MethodContext &c, int idObject, int idSchem)
{
    SqlDb &db = c.Db();
    const SchemRight right = NeedSchemRight(c, idObject, idSchem, AccLevel::Edit);
    int id = c.Int(0);
    int tip = c.Int(4);
    if (id < 1) {
        if (tip <= 0)
            throw MethodError(QStringLiteral("Не задан тип элемента схемы"));
        db.InTransaction([&] {
            id = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemsSchemsContent WHERE IdObject = ?"), {idObject}).toInt();
            db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip) VALUES (?, ?, ?, ?)"), {idObject, idSchem, id, tip});
            if (IsLineTip(tip))
                db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id) VALUES (?, ?)"), {idObject, id});
            else if (IsOnLineTip(tip))
                db.Exec(QStringLiteral("INSERT INTO ElemsSchemsOnLine (IdObject, Id) VALUES (?, ?)"), {idObject, id});
        });
    } else {
        NeedElemOfSchem(db, idObject, idSchem, id);
        tip = db.Scalar(QStringLiteral("SELECT Tip FROM ElemsSchemsContent WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
        // A row of a kind table missing (rows made before the kind had one) is added.
        if (IsLineTip(tip))
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsLines (IdObject, Id) VALUES (?, ?)"), {idObject, id});
        else if (IsOnLineTip(tip))
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsOnLine (IdObject, Id) VALUES (?, ?)"), {idObject, id});
    }
    c.Set(0, id);
    c.Set(4, tip);
    const QStringList keys{QStringLiteral("IdObject"), QStringLiteral("Id")};
    c.Position(kSchema,
               QStringLiteral("SELECT IdObject, Id, Tip, Caption, Angle, MirrorH, MirrorV, IdLayer, Vid, XY FROM ElemsSchemsContent "
                              "WHERE IdObject = ? AND IdSchem = ? AND Id = ?"),
               {idObject, idSchem, id},
               ProviderAccess::Table(QStringLiteral("ElemsSchemsContent"))
                   .KeyFields(keys)
                   .Update({QStringLiteral("Caption"), QStringLiteral("Angle"), QStringLiteral("MirrorH"), QStringLiteral("MirrorV"),
                            QStringLiteral("IdLayer"), QStringLiteral("Vid"), QStringLiteral("XY")})
                   .SameObject(QStringLiteral("IdLayer"), QStringLiteral("ElemsSchemsLayers"), idObject)
                   .NeedKey(right.key, right.kontur));
    if (IsLineTip(tip))
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id, Nusel, Kusel, NuselCod, KuselCod FROM ElemsSchemsLines WHERE IdObject = ? AND Id = ?"),
                   {idObject, id},
                   ProviderAccess::Table(QStringLiteral("ElemsSchemsLines"))
                       .KeyFields(keys)
                       .Update({QStringLiteral("Nusel"), QStringLiteral("Kusel"), QStringLiteral("NuselCod"), QStringLiteral("KuselCod")})
                       .NeedKey(right.key, right.kontur));
    else if (IsOnLineTip(tip))
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id, IdPipe FROM ElemsSchemsOnLine WHERE IdObject = ? AND Id = ?"), {idObject, id},
                   ProviderAccess::Table(QStringLiteral("ElemsSchemsOnLine"))
                       .KeyFields(keys)
                       .Update({QStringLiteral("IdPipe")})
                       .NeedKey(right.key, right.kontur));
    else if (const QStringList own = OwnStateColumns(tip); !own.isEmpty()) {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (?, ?)"), {idObject, id});
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id, %1 FROM ElemsSchemsState WHERE IdObject = ? AND Id = ?").arg(own.join(u", ")),
                   {idObject, id},
                   ProviderAccess::Table(QStringLiteral("ElemsSchemsState")).KeyFields(keys).Update(own).NeedKey(right.key, right.kontur));
    } else
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id FROM ElemsSchemsContent WHERE IdObject = ? AND Id = ?"), {idObject, id});
    return id;
}

// The card columns of the electric cards: "Name" is the state row's "ElName" shown as Name, "Name="
// a column of that name the element classes read too.
QStringList ElCardColumns(std::initializer_list<const char *> Names)
{
    QStringList r;
    for (const char *n : Names) {
        const QString name = QString::fromLatin1(n);
        r << (name.endsWith(QLatin1Char('=')) ? name.chopped(1) : QStringLiteral("El%1 AS %1").arg(name));
    }
    return r;
}

// The columns of a heat source equipment card (type codes 601 to 624): its kind's, the make and
// the common tab's; none for another code.
QStringList SourceCardColumns(int tip)
{
    if (tip < 601 || tip > 624 || tip == 606 || tip == 612 || tip == 619)
        return {};
    QStringList own;
    switch (tip) {
    case 621:
        own = {QStringLiteral("IstTip AS Tip"), QStringLiteral("Sopr"), QStringLiteral("Rashod_R"), QStringLiteral("Power"), QStringLiteral("NomPower"),
               QStringLiteral("UseSetRashod"), QStringLiteral("SetRashod"), QStringLiteral("StanNumber"), QStringLiteral("RegNumber"),
               QStringLiteral("DataIzg")};
        break;
    case 620:
        own = {QStringLiteral("KolSek"), QStringLiteral("DiamSekNaruzh"), QStringLiteral("DlinaSek"), QStringLiteral("KolTrub"),
               QStringLiteral("KolZaglush"), QStringLiteral("DataZaglush"), QStringLiteral("MassaSek")};
        break;
    case 616:
        own = {QStringLiteral("IstTip AS Tip"), QStringLiteral("Zona2Min"), QStringLiteral("Zona1Min"), QStringLiteral("Zona1Max"),
               QStringLiteral("Zona2Max")};
        break;
    case 613:
        own = {QStringLiteral("Napor"), QStringLiteral("Volume"), QStringLiteral("Material")};
        break;
    default:
        break;
    }
    return own + QStringList{QStringLiteral("MarkaText AS Marka"), QStringLiteral("ZavNumber"), QStringLiteral("Otvet"), QStringLiteral("Data"),
                             QStringLiteral("DataRem"), QStringLiteral("DopInfo"), QStringLiteral("RemInfo")};
}

// The columns of an element's data card in its state row, by type code: the valves and air vents,
// the check valve, the orifice, the cap, the node, the text, the electric fuse, current
// transformer, metering device, router, switching device, power transformer, entry/exit point and
// one-line section, the pumping station, the heat scheme's entry/exit point, the regulators, the
// pipe; none for kinds without a card here.
QStringList CardColumns(int tip)
{
    switch (tip) {
    case 501:
    case 503:
    case 508:
        return {QStringLiteral("IsWork"), QStringLiteral("Step"), QStringLiteral("Diam"), QStringLiteral("DataSetup"),
                QStringLiteral("Prisoed"), QStringLiteral("Marka"), QStringLiteral("DopInfo")};
    case 509:
        return {QStringLiteral("Diam"), QStringLiteral("DataSetup"), QStringLiteral("Prisoed"), QStringLiteral("Marka"), QStringLiteral("DopInfo")};
    case 506:
        return {QStringLiteral("Diam"), QStringLiteral("Data"), QStringLiteral("DopInfo")};
    case 510:
        return {QStringLiteral("Date"), QStringLiteral("DopInfo")};
    case 1001:
        return {QStringLiteral("DopInfo")};
    case 1000:
        return {QStringLiteral("ByParent"), QStringLiteral("Style")};
    case 703:
    case 803:
        return {QStringLiteral("ElMarka AS Marka"), QStringLiteral("ElUnom AS Unom"), QStringLiteral("ElInom AS Inom"),
                QStringLiteral("ElDateSetup AS DateSetup"), QStringLiteral("ElPrin AS Prin"), QStringLiteral("ElPrim AS Prim")};
    case 707:
    case 807:
        return {QStringLiteral("ElMarka AS Marka"), QStringLiteral("ElIvnom AS Ivnom"), QStringLiteral("ElInnom AS Innom"),
                QStringLiteral("ElUnom AS Unom"), QStringLiteral("ElDateSetup AS DateSetup"), QStringLiteral("ElDatePoverka AS DatePoverka"),
                QStringLiteral("ElDateNextPoverka AS DateNextPoverka"), QStringLiteral("ElExecutor AS Executor"),
                QStringLiteral("ElPrin AS Prin"), QStringLiteral("ElPrim AS Prim")};
    case 708:
        return {QStringLiteral("ElTip AS Tip"), QStringLiteral("ElIsASCUE AS IsASCUE"), QStringLiteral("ElDateSetup AS DateSetup"),
                QStringLiteral("ElDatePoverka AS DatePoverka"), QStringLiteral("ElDateNextPoverka AS DateNextPoverka"),
                QStringLiteral("ElPlaceSetup AS PlaceSetup"), QStringLiteral("ElExecutor AS Executor"), QStringLiteral("ElPrin AS Prin"),
                QStringLiteral("ElPrim AS Prim")};
    case 709:
    case 809:
        return {QStringLiteral("ElTipText AS Tip"), QStringLiteral("IsSwitch"), QStringLiteral("ElPlaceText AS PlaceSetup"),
                QStringLiteral("ElDateSetup AS DateSetup"), QStringLiteral("ElPrin AS Prin"), QStringLiteral("ElExecutor AS Executor"),
                QStringLiteral("ElPrim AS Prim")};
    case 705:
    case 805:
        return ElCardColumns({"Marka", "IsSwitch=", "Tip", "Unom", "Inom", "Ur", "Idin", "Ikz", "Zavod", "ZavNumber", "YearVupusk", "DateSetup",
                              "DateDemontag", "DateRemont", "DateTest", "TipPrivod", "PeremInfo", "ZemlyaNogiInfo", "Executor", "Prin", "Prim"});
    case 701:
    case 801:
        return ElCardColumns({"Nazn", "Tip", "Number", "InventNumber", "YearVupusk", "YearSetup", "Weight", "OilWeight", "Ukz", "Ixx", "Power",
                              "Prin", "IsPBV", "PBVPos", "PBVDelta1", "PBVDelta2", "PBVDelta3", "PBVDelta4", "PBVDelta5", "ReplaceInfo", "Prim",
                              "NObmotok", "GroupUnion", "Schema1=", "Schema2=", "Schema3=", "Unom1", "Inom1", "Unom2", "Inom2", "Unom3", "Inom3"});
    case 710:
        return ElCardColumns({"P_A", "Q_A", "S_A", "cosF_A", "IP_A", "IQ_A", "I_A", "P_B", "Q_B", "S_B", "cosF_B", "IP_B", "IQ_B", "I_B",
                              "P_C", "Q_C", "S_C", "cosF_C", "IP_C", "IQ_C", "I_C", "IdPipe=", "DopInfo="});
    case 831:
        return ElCardColumns({"IdLine"});
    case 507:
        return {QStringLiteral("Napor"), QStringLiteral("Sopr"), QStringLiteral("MaxRashod"), QStringLiteral("IsDopNapor"),
                QStringLiteral("DopNapor"), QStringLiteral("DopInfo")};
    case 502:
        return {QStringLiteral("IdPipe"), QStringLiteral("Pod"), QStringLiteral("DopInfo")};
    case 504:
        return {QStringLiteral("FixNapor"), QStringLiteral("IsBefore"), QStringLiteral("IsInvert"), QStringLiteral("Diam"),
                QStringLiteral("MarkaText AS Marka"), QStringLiteral("Data"), QStringLiteral("DataRem"), QStringLiteral("DopInfo")};
    case 511:
        return {QStringLiteral("Perepad"), QStringLiteral("IsInvert"), QStringLiteral("Diam"), QStringLiteral("MarkaText AS Marka"),
                QStringLiteral("Data"), QStringLiteral("DataRem"), QStringLiteral("DopInfo")};
    case 505:
        return {QStringLiteral("Pod"), QStringLiteral("pTip"), QStringLiteral("Dlina"), QStringLiteral("Sher"), QStringLiteral("Sopr"),
                QStringLiteral("Dol"), QStringLiteral("IdDiamTab"), QStringLiteral("IdDiam"), QStringLiteral("DopInfo")};
    case 625:
        return {QStringLiteral("Napor"), QStringLiteral("MaxRashod"), QStringLiteral("MaxPodpitka"), QStringLiteral("UseFixPodpitka"),
                QStringLiteral("FixPodpitka"), QStringLiteral("DopInfo")};
    default:
        return SourceCardColumns(tip);
    }
}

// A card column entry: the state row's column and the field the card sees ("Column AS Field").
struct GostCardColumn
{
    QString column, field;
};

GostCardColumn GostCardColumnOf(const QString &entry)
{
    const int as = entry.indexOf(QLatin1String(" AS "));
    if (as < 0)
        return {entry, entry};
    return {entry.left(as), entry.mid(as + 4)};
}

// The names of a line's end elements as "NuselCod" and "KuselCod" (empty for a free end), read only.
void PositionLineEnds(MethodContext &c, int idObject, int id)
{
    c.Position(kDop,
               QStringLiteral("SELECT l.Nusel, l.Kusel, IFNULL(n.Caption, '') AS NuselCod, IFNULL(k.Caption, '') AS KuselCod FROM ElemsSchemsLines l "
                              "LEFT JOIN ElemsSchemsContent n ON n.IdObject = l.IdObject AND n.Id = l.Nusel "
                              "LEFT JOIN ElemsSchemsContent k ON k.IdObject = l.IdObject AND k.Id = l.Kusel WHERE l.IdObject = ? AND l.Id = ?"),
               {idObject, id});
}

// The electric line a one-line section belongs to as "IdLine" and "LineCap" (-1 and empty for
// none, or a line no longer in the book), read only.
void PositionSectionLine(MethodContext &c, int idObject, int id)
{
    c.Position(kDop,
               QStringLiteral("SELECT IFNULL(l.Id, -1) AS IdLine, IFNULL(l.Caption, '') AS LineCap FROM (SELECT ? AS IdObject, ? AS Id) k "
                              "LEFT JOIN ElemsSchemsState s ON s.IdObject = k.IdObject AND s.Id = k.Id "
                              "LEFT JOIN ELines l ON l.IdObject = k.IdObject AND l.Id = s.ElIdLine"),
               {idObject, id});
}

// The sections of the main schematic that end at the scheme's owner element (op 41): each with
// its ends' caption fields, its network and the network's sign ("IdNetwork", "NetSign"), and the
// electric line it belongs to ("LineID", "LineCap"; 0 and empty for none), in id order. A
// chamber's entry/exit points choose among its heating and water pipes, a substation's among its
// line sections.
void PositionOwnerSections(MethodContext &c, int idObject, int idParent)
{
    c.Position(kDop,
               QStringLiteral("SELECT u.Id AS Id, u.Nusel AS Nusel, u.Kusel AS Kusel, IFNULL(n.cSign, '') AS NetSign, IFNULL(e.IdNetwork, 0) AS IdNetwork, "
                              "IFNULL(COALESCE(a.IdLine, k.IdLine), 0) AS LineID, IFNULL(l.Caption, '') AS LineCap, %1, %2 FROM Uchastki u "
                              "LEFT JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id LEFT JOIN NetworkTypes n ON n.Id = e.IdNetwork%3%4 "
                              "LEFT JOIN EL_AirLineInfo a ON a.IdObject = u.IdObject AND a.Id = u.Id AND a.IdLine > 0 "
                              "LEFT JOIN EL_KabLineInfo k ON k.IdObject = u.IdObject AND k.Id = u.Id AND k.IdLine > 0 "
                              "LEFT JOIN ELines l ON l.IdObject = u.IdObject AND l.Id = COALESCE(a.IdLine, k.IdLine) "
                              "WHERE u.IdObject = ? AND ? > 0 AND (ABS(IFNULL(u.Nusel, 0)) = ? OR ABS(IFNULL(u.Kusel, 0)) = ?) ORDER BY u.Id")
                   .arg(PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), PipeNodeJoin("Nusel", "nu"), PipeNodeJoin("Kusel", "ku")),
               {idObject, idParent, idParent, idParent});
}

// The data card's rows (op 102): dspSchema the common row with its name, dspUchastki the card's
// columns of the state row (made when missing for a role that may edit the scheme), for a pipe
// dspDop its end names. Changes need the scheme owner's key at Edit level in its contour.
QVariant GostCardRows(MethodContext &c, int idObject, int idSchem)
{
    SqlDb &db = c.Db();
    const int id = c.Int(0);
    const QVariant tip = db.Scalar(QStringLiteral("SELECT Tip FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? AND Id = ?"),
                                   {idObject, idSchem, id});
    const QStringList keys{QStringLiteral("IdObject"), QStringLiteral("Id")};
    if (!tip.isValid()) {
        // No such element of the scheme: both rows empty, the card tells the user.
        c.Position(kSchema, QStringLiteral("SELECT IdObject, Id, Caption FROM ElemsSchemsContent WHERE 0"), {});
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id FROM ElemsSchemsState WHERE 0"), {});
        return 0;
    }
    const SchemRight right = RightOfSchem(db, idObject, idSchem);
    const bool mayEdit = rights::KeyLevel(c.Session(), QString::fromLatin1(right.key), right.kontur) >= int(AccLevel::Edit);
    c.Position(kSchema, QStringLiteral("SELECT IdObject, Id, Tip, Caption FROM ElemsSchemsContent WHERE IdObject = ? AND Id = ?"), {idObject, id},
               ProviderAccess::Table(QStringLiteral("ElemsSchemsContent"))
                   .KeyFields(keys)
                   .Update({QStringLiteral("Caption")})
                   .NeedKey(right.key, right.kontur));
    const QStringList cols = CardColumns(tip.toInt());
    if (tip.toInt() == 831)
        PositionSectionLine(c, idObject, id);
    else if (IsLineTip(tip.toInt()))
        PositionLineEnds(c, idObject, id);
    if (mayEdit)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (?, ?)"), {idObject, id});
    const QString head = QStringLiteral("SELECT IdObject, Id") + (cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(u", "));
    if (db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsState WHERE IdObject = ? AND Id = ?"), {idObject, id}).isValid()) {
        ProviderAccess access = ProviderAccess::Table(QStringLiteral("ElemsSchemsState")).KeyFields(keys).NeedKey(right.key, right.kontur);
        QStringList columns;
        for (const QString &col : cols) {
            const GostCardColumn cc = GostCardColumnOf(col);
            columns << cc.column;
            if (cc.field != cc.column)
                access = access.Alias(cc.field, cc.column);
        }
        c.Position(kUchastki, head + QStringLiteral(" FROM ElemsSchemsState WHERE IdObject = ? AND Id = ?"), {idObject, id}, access.Update(columns));
    } else
        // A viewer of an element without a state row: the defaults, read-only.
    {
        QStringList defaults;
        for (const QString &col : cols)
            defaults << QStringLiteral("s.") + col;
        c.Position(kUchastki,
                   QStringLiteral("SELECT k.IdObject, k.Id") + (cols.isEmpty() ? QString() : QStringLiteral(", ") + defaults.join(u", ")) +
                       QStringLiteral(" FROM (SELECT ? AS IdObject, ? AS Id) AS k LEFT JOIN ElemsSchemsState s ON 0"),
                   {idObject, id});
    }
    return id;
}

QVariant DeleteGostElem(MethodContext &c, int idObject, int idSchem)
{
    SqlDb &db = c.Db();
    NeedSchemRight(c, idObject, idSchem, AccLevel::Delete);
    const int id = c.Int(0);
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? AND Id = ?"), {idObject, idSchem, id}).isValid())
        return 0;
    db.InTransaction([&] {
        for (const char *t : {"ElemsSchemsLines", "ElemsSchemsOnLine", "ElemsSchemsInfo", "ElemsSchemsState", "ElemsSchemsContent"})
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND Id = ?").arg(QLatin1String(t)), {idObject, id});
    });
    return 1;
}

QVariant GostLayers(MethodContext &c, int op, int idObject, int idSchem)
{
    SqlDb &db = c.Db();
    const int id = c.Int(0);
    switch (op) {
    case esLayers:
        c.Position(kDop, QStringLiteral("SELECT Id, Caption FROM ElemsSchemsLayers WHERE IdObject = ? AND IdSchem = ? ORDER BY Id"), {idObject, idSchem});
        return QVariant();
    case esNewLayer: {
        NeedSchemRight(c, idObject, idSchem, AccLevel::Edit);
        int next = 0;
        db.InTransaction([&] {
            next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemsSchemsLayers WHERE IdObject = ?"), {idObject}).toInt();
            db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id) VALUES (?, ?, ?)"), {idObject, idSchem, next});
        });
        return next;
    }
    case esOpenLayer: {
        const SchemRight right = RightOfSchem(db, idObject, idSchem);
        const QString sql = QStringLiteral("SELECT IdObject, Id, Caption FROM ElemsSchemsLayers WHERE IdObject = ? AND IdSchem = ? AND Id = ?");
        if (rights::KeyLevel(c.Session(), QString::fromLatin1(right.key), right.kontur) >= int(AccLevel::Edit))
            c.Position(kDop, sql, {idObject, idSchem, id},
                       ProviderAccess::Table(QStringLiteral("ElemsSchemsLayers"))
                           .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                           .Update({QStringLiteral("Caption")})
                           .NeedKey(right.key, right.kontur));
        else
            c.Position(kDop, sql, {idObject, idSchem, id});
        return QVariant();
    }
    case esDeleteLayer: {
        NeedSchemRight(c, idObject, idSchem, AccLevel::Delete);
        if (id <= 0)
            return 0;
        if (db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? AND IdLayer = ? LIMIT 1"), {idObject, idSchem, id})
                .isValid())
            return 1;
        db.Exec(QStringLiteral("DELETE FROM ElemsSchemsLayers WHERE IdObject = ? AND IdSchem = ? AND Id = ?"), {idObject, idSchem, id});
        return 0;
    }
    default:
        return QVariant();
    }
}

int ObjectArg(MethodContext &c, int i)
{
    const int id = c.Int(i);
    if (id <= 0)
        throw MethodError(QStringLiteral("Не выбран объект сети"));
    return id;
}

// The contour of an element of the object; an unknown element is refused.
int ElementKontur(SqlDb &db, int idObject, int id)
{
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
    return k.toInt();
}

// Changing an element's scheme needs full access to "Dat_TK_Schem_Delete" in its contour.
void NeedDeleteRight(MethodContext &c, int kontur)
{
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_TK_Schem_Delete"), kontur) < int(AccLevel::Delete))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("удаление внутренних схем запрещено"));
}


// The scheme's own graph: elements and lines are nodes, a line joins the elements its ends are
// bound to (a bus bar is an element like any other, so everything bound to it is joined).
struct SchemGraph
{
    QHash<int, int> tip;
    QSet<int> off; // switching devices and routers switched off
    QHash<int, QVector<int>> next;
};

bool IsSwitchTip(int tip)
{
    return tip == 705 || tip == 805 || tip == 709 || tip == 809;
}

SchemGraph ReadSchemGraph(SqlDb &db, int idObject, int idSchem)
{
    SchemGraph g;
    SqlQuery q(db, QStringLiteral("SELECT e.Id, e.Tip, IFNULL(s.IsSwitch, 1), IFNULL(l.Nusel, 0), IFNULL(l.Kusel, 0) FROM ElemsSchemsContent e "
                                  "LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
                                  "LEFT JOIN ElemsSchemsLines l ON l.IdObject = e.IdObject AND l.Id = e.Id "
                                  "WHERE e.IdObject = ? AND e.IdSchem = ? ORDER BY e.Id"));
    q.BindAll({idObject, idSchem});
    std::vector<std::array<int, 3>> lines;
    while (q.Next()) {
        const int id = q.Value(0).toInt(), tip = q.Value(1).toInt();
        g.tip.insert(id, tip);
        if (IsSwitchTip(tip) && !q.Value(2).toBool())
            g.off.insert(id);
        if (IsLineTip(tip))
            lines.push_back({id, q.Value(3).toInt(), q.Value(4).toInt()});
    }
    for (const auto &[line, a, b] : lines)
        for (int end : {a, b})
            if (end != line && g.tip.contains(end)) {
                g.next[line].push_back(end);
                g.next[end].push_back(line);
            }
    return g;
}

// Breadth-first from the feeding points; an open device (switched off, or the one given) is
// reached but not passed.
QSet<int> FedFrom(const SchemGraph &g, const QVector<int> &from, int opened)
{
    QSet<int> seen;
    std::deque<int> queue;
    for (int s : from)
        if (g.tip.contains(s) && !seen.contains(s)) {
            seen.insert(s);
            queue.push_back(s);
        }
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        if (g.off.contains(n) || n == opened)
            continue;
        for (int m : g.next.value(n))
            if (!seen.contains(m)) {
                seen.insert(m);
                queue.push_back(m);
            }
    }
    return seen;
}

} // namespace

QVariant GostSchemArea(MethodContext &c)
{
    c.Need(7);
    SqlDb &db = c.Db();
    const int idObject = ObjectArg(c, 1);
    const int idSchem = c.Int(3);
    const int id = c.Int(0);
    const int op = c.Int(5);
    const SchemGraph g = ReadSchemGraph(db, idObject, idSchem);
    // Feeding points: the entry/exit points, and on a one-line scheme the bus bars linked to the
    // substations the network's source feeds.
    auto feeds = [&] {
        QVector<int> r;
        SqlQuery q(db, QStringLiteral("SELECT e.Id FROM ElemsSchemsContent e LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
                                      "WHERE e.IdObject = ? AND e.IdSchem = ? AND (e.Tip = 710 OR (e.Tip = 850 AND IFNULL(s.LinkId, 0) > 0))"));
        q.BindAll({idObject, idSchem});
        while (q.Next())
            r.push_back(q.Value(0).toInt());
        return r;
    };
    QSet<int> area;
    if (op == 200) {
        // the scheme's cut-off zones: every element no feeding point reaches through closed devices
        const QSet<int> fed = FedFrom(g, feeds(), 0);
        for (auto it = g.tip.cbegin(); it != g.tip.cend(); ++it)
            if (!fed.contains(it.key()))
                area.insert(it.key());
    } else {
        if (!g.tip.contains(id))
            throw MethodError(QStringLiteral("Элемент %1 не найден на внутренней схеме").arg(id));
        const int tip = g.tip.value(id);
        if (op == 203) {
            if (tip != 710)
                throw MethodError(QStringLiteral("Зона питания строится от точки входа/выхода"));
            area = FedFrom(g, {id}, 0);
        } else {
            if (!IsSwitchTip(tip))
                throw MethodError(QStringLiteral("Зона отключения строится от коммутационного аппарата"));
            const QVector<int> from = feeds();
            area = FedFrom(g, from, 0) - FedFrom(g, from, id);
            area.remove(id);
        }
    }
    QList<int> ids(area.begin(), area.end());
    std::sort(ids.begin(), ids.end());
    QStringList list;
    for (int i : ids)
        list << QString::number(i);
    c.Position(QStringLiteral("dspSpisok"),
               QStringLiteral("SELECT Id, Tip FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? AND Id IN (%1) ORDER BY Id")
                   .arg(list.isEmpty() ? QStringLiteral("0") : list.join(u',')),
               {idObject, idSchem});
    return QVariant();
}

namespace {

// ElemsSchems(var Id, var IdObject, var IdNetwork, Param4, Param5, Operation)
// Whether the element is a heat source or a substation of the object.
bool IsSourceTip(SqlDb &db, int idObject, int id)
{
    return db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {idObject, id}).isValid();
}

// A source's flag whether its internal scheme takes part in the calculation: "Kot_Dat_Kotlu" or
// "fn_Edit" at Edit level in its contour; a substation's "Dat_CTP_DopInfo".
int StoreSourceInCalc(MethodContext &c, int idObject, int id, int kontur, bool on)
{
    const bool substation = c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 72"), {idObject, id}).isValid();
    if (substation ? rights::KeyLevel(c.Session(), QStringLiteral("Dat_CTP_DopInfo"), kontur) < int(AccLevel::Edit)
                   : rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Kotlu"), kontur) < int(AccLevel::Edit)
                         && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять расчетные параметры источника"));
    c.Db().Exec(QStringLiteral("UPDATE Schem SET InCalc = ? WHERE IdObject = ? AND Id = ?"), {on ? 1 : 0, idObject, id});
    return 1;
}

// The nearest entry/exit point of the scheme bound to a network pipe, walking breadth first from
// element id over the scheme's lines and elements (neighbours in id order); 0 when none.
int NearestBoundPoint(SqlDb &db, int idObject, int idSchem, int id, int &NetworkPipe)
{
    QHash<int, int> bound;
    {
        SqlQuery q(db, QStringLiteral("SELECT e.Id, s.IdPipe FROM ElemsSchemsContent e JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
                                      "WHERE e.IdObject = ? AND e.IdSchem = ? AND e.Tip = 502 AND s.IdPipe > 0"));
        q.BindAll({idObject, idSchem});
        while (q.Next())
            bound.insert(q.Value(0).toInt(), q.Value(1).toInt());
    }
    if (bound.isEmpty())
        return 0;
    const SchemGraph g = ReadSchemGraph(db, idObject, idSchem);
    QSet<int> seen{id};
    std::deque<int> queue{id};
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        if (const auto it = bound.constFind(n); it != bound.constEnd()) {
            NetworkPipe = *it;
            return n;
        }
        QVector<int> next = g.next.value(n);
        std::sort(next.begin(), next.end());
        for (int m : next)
            if (!seen.contains(m)) {
                seen.insert(m);
                queue.push_back(m);
            }
    }
    return 0;
}

// A pipe's calculation result (op 105), one row in dspSchema: its end names, diameters, length,
// the chamber's elevation "Geo"; from the nearest entry/exit point bound to a network pipe, that
// pipe's stored result of the session's user on the line of this pipe's direction gives the flow,
// the head at the chamber ("NaporN") and the temperature; the pipe's own loss is Darcy–Weisbach
// over its length, roughness, inner diameter and local-loss share, water of 975 kg/m3 at that
// temperature (70 °C without one), and "NaporK" the start head less it. What is not known is null.
QVariant GostPipeResult(MethodContext &c, int idObject, int idSchem)
{
    SqlDb &db = c.Db();
    const int id = c.Int(0);
    const QString row = QStringLiteral(
        "SELECT ? AS NuselCod, ? AS KuselCod, ? AS DiamV, ? AS DiamU, ? AS DiamN, ? AS Dlina, ? AS Poteri, ? AS NaporN, ? AS NaporK, "
        "? AS Geo, ? AS Rashod, ? AS TempN, ? AS TempK");
    SqlQuery q(db, QStringLiteral(
        "SELECT IFNULL(n.Caption, ''), IFNULL(k.Caption, ''), d.DiamV, d.DiamU, d.DiamN, IFNULL(s.Dlina, 0), IFNULL(s.Sher, 0), IFNULL(s.Dol, 0), "
        "IFNULL(s.Pod, 1), sc.IdElem, o.Geo FROM ElemsSchemsContent e JOIN ElemSchems sc ON sc.IdObject = e.IdObject AND sc.Id = e.IdSchem "
        "LEFT JOIN ElemsSchemsLines l ON l.IdObject = e.IdObject AND l.Id = e.Id "
        "LEFT JOIN ElemsSchemsContent n ON n.IdObject = l.IdObject AND n.Id = l.Nusel "
        "LEFT JOIN ElemsSchemsContent k ON k.IdObject = l.IdObject AND k.Id = l.Kusel "
        "LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id LEFT JOIN Diametrs d ON d.Id = s.IdDiam "
        "LEFT JOIN Schem o ON o.IdObject = e.IdObject AND o.Id = sc.IdElem WHERE e.IdObject = ? AND e.IdSchem = ? AND e.Id = ? AND e.Tip = 505"));
    q.BindAll({idObject, idSchem, id});
    if (!q.Next()) {
        c.Position(kSchema, row + QStringLiteral(" WHERE 0"), QVariantList(13));
        return 0;
    }
    const QVariant diamV = q.Value(2);
    const double length = q.Value(5).toDouble(), sher = q.Value(6).toDouble(), dol = q.Value(7).toDouble();
    const bool pod = q.Value(8).toBool();
    const int owner = q.Value(9).toInt();
    QVariantList values{q.Value(0), q.Value(1), diamV, q.Value(3), q.Value(4), length, QVariant(), QVariant(), QVariant(), q.Value(10),
                        QVariant(), QVariant(), QVariant()};
    int networkPipe = 0;
    if (NearestBoundPoint(db, idObject, idSchem, id, networkPipe) > 0 && owner > 0) {
        const QString line = pod ? QStringLiteral("P") : QStringLiteral("O");
        SqlQuery r(db, QStringLiteral("SELECT ABS(IFNULL(u.Nusel, 0)) = ?, ABS(IFNULL(u.Kusel, 0)) = ?, z.Rashod%1, z.H%1N, z.H%1K, z.Tau%1N, z.Tau%1K "
                                      "FROM Uchastki u LEFT JOIN RezUch z ON z.IdObject = u.IdObject AND z.Id = u.Id AND z.IdUser = ? "
                                      "WHERE u.IdObject = ? AND u.Id = ?").arg(line));
        r.BindAll({owner, owner, c.Session().UserId(), idObject, networkPipe});
        // A network pipe that does not end at the chamber gives nothing.
        if (r.Next() && (r.Value(0).toBool() || r.Value(1).toBool())) {
            const bool atStart = r.Value(0).toBool();
            const QVariant flow = r.Value(2), head = r.Value(atStart ? 3 : 4), temp = r.Value(atStart ? 5 : 6);
            values[10] = flow;
            values[11] = temp;
            values[12] = temp;
            values[7] = head;
            if (!flow.isNull() && diamV.toDouble() > 0) {
                heatcalc::TPipe p;
                p.length = length;
                p.diam = diamV.toDouble() / 1000;
                p.rough = sher / 1000;
                p.localShare = dol / 100;
                const double loss = heatcalc::DarcyHeadLoss(flow.toDouble(), p, heatcalc::Viscosity(temp.isNull() ? 70.0 : temp.toDouble()), 975);
                values[6] = loss;
                if (!head.isNull())
                    values[8] = head.toDouble() - loss;
            }
        }
    }
    c.Position(kSchema, row, values);
    return id;
}

// Whether network pipe pipe has an end at node.
bool PipeEndsAt(SqlDb &db, int idObject, int pipe, int node)
{
    return db.Scalar(QStringLiteral("SELECT 1 FROM Uchastki WHERE IdObject = ? AND Id = ? AND (ABS(IFNULL(Nusel, 0)) = ? OR ABS(IFNULL(Kusel, 0)) = ?)"),
                     {idObject, pipe, node, node})
        .isValid();
}

// Rebinds the entry/exit points of node's internal schemes entered through network pipe from to
// pipe to (0: unbound); the number of points changed.
int RebindSchemPoints(SqlDb &db, int idObject, int node, int from, int to)
{
    if (node <= 0 || from <= 0)
        return 0;
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IdPipe = ? WHERE IdObject = ? AND IdPipe = ? AND Id IN (SELECT e.Id FROM ElemsSchemsContent e "
                           "JOIN ElemSchems sc ON sc.IdObject = e.IdObject AND sc.Id = e.IdSchem WHERE e.IdObject = ? AND e.Tip = 502 AND sc.IdElem = ?)"),
            {to, idObject, from, idObject, node});
    return db.Scalar(QStringLiteral("SELECT changes()")).toInt();
}

// A pipe no longer ending at node (op 42): the node's entry/exit points bound to it lose the binding.
int UnbindPointsOfPipe(SqlDb &db, int idObject, int node, int pipe)
{
    if (PipeEndsAt(db, idObject, pipe, node))
        return 0;
    return RebindSchemPoints(db, idObject, node, pipe, 0);
}

QVariant ElemsSchems(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int idObject = ObjectArg(c, 1);
    const int id = c.Int(0);
    switch (c.Int(5)) {
    case esList:
        // The schemes of a network (one-line schemes, and element schemes given to it).
        c.Position(kDop,
                   QStringLiteral("SELECT Id, IdFrom, CASE WHEN IdElem > 0 THEN IdElem ELSE 0 END AS IdParent, Caption "
                                  "FROM ElemSchems WHERE IdObject = ? AND IdNetwork = ? ORDER BY IdFrom, Id"),
                   {idObject, c.Int(2)});
        return QVariant();
    case esNew: {
        const int network = c.Int(2);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
            throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(network));
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemSchems WHERE IdObject = ?"), {idObject}).toInt();
        db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork) VALUES (?, ?, ?, ?)"), {idObject, next, -next, network});
        c.Set(0, next);
        c.Position(kDop, QStringLiteral("SELECT IdObject, Id, Caption FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, next},
                   ProviderAccess::Table(QStringLiteral("ElemSchems")).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                       .Fixed(QStringLiteral("IdObject"), idObject).Update({QStringLiteral("Caption")}).NeedKey("Dat_TK_Schem"));
        return QVariant();
    }
    case esSchemOf:
    case esToDelete: {
        const QVariant s = db.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = ? AND IdElem = ?"), {idObject, id});
        return s.isValid() ? s.toInt() : 0;
    }
    case esCaption: {
        const QString row = QStringLiteral("SELECT IdObject, Id, IdElem, Caption FROM ElemSchems WHERE IdObject = ? AND Id = ?");
        // With a network the name of a one-line scheme is saved, where the role may edit schemes.
        const bool oneLine = db.Scalar(QStringLiteral("SELECT 1 FROM ElemSchems WHERE IdObject = ? AND Id = ? AND IdElem <= 0"), {idObject, id}).isValid();
        if (c.Int(2) > 0 && oneLine && rights::KeyLevel(c.Session(), QStringLiteral("Dat_TK_Schem"), 0) >= int(AccLevel::Edit))
            c.Position(kDop, row, {idObject, id},
                       ProviderAccess::Table(QStringLiteral("ElemSchems")).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                           .Fixed(QStringLiteral("IdObject"), idObject).Update({QStringLiteral("Caption")}).NeedKey("Dat_TK_Schem"));
        else
            c.Position(kDop, row, {idObject, id});
        return QVariant();
    }
    case esDelete: {
        const QVariant elem = db.Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, id});
        if (!elem.isValid())
            return 0;
        NeedDeleteRight(c, elem.toInt() > 0 ? ElementKontur(db, idObject, elem.toInt()) : 0);
        db.Begin();
        try {
            db.Exec(QStringLiteral("DELETE FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ?"), {idObject, id});
            db.Exec(QStringLiteral("DELETE FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, id});
            db.Commit();
        } catch (...) {
            db.Rollback();
            throw;
        }
        return 1;
    }
    case esInCalc:
        // Whether the element's internal scheme takes part in the calculation.
        return db.Scalar(QStringLiteral("SELECT IFNULL(InCalc, 0) > 0 FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
    case esClearMarks: {
        const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id});
        if (!kontur.isValid())
            return 0;
        if (IsSourceTip(db, idObject, id))
            return StoreSourceInCalc(c, idObject, id, kontur.toInt(), c.Int(4) != 0);
        // 1: the internal scheme counts in calculations; 0: the marks go as with the scheme.
        if (c.Int(4) == 1) {
            // A pumping station's switch is its own key's; a chamber's the schemes' key.
            const bool station = db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 73"), {idObject, id}).isValid();
            const QString key = station ? QStringLiteral("Dat_PNS_Schem") : QStringLiteral("Dat_TK_Schem");
            if (rights::KeyLevel(c.Session(), key, kontur.toInt()) < int(AccLevel::Edit))
                throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять учет внутренней схемы в расчете"));
            db.Exec(QStringLiteral("UPDATE Schem SET InCalc = 1 WHERE IdObject = ? AND Id = ?"), {idObject, id});
            return 1;
        }
        NeedDeleteRight(c, kontur.toInt());
        db.Exec(QStringLiteral("UPDATE Schem SET REG_Count = 0, PNS_Count = 0, InCalc = 0 WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return 1;
    }
    case esPipeLeft:
        return UnbindPointsOfPipe(db, idObject, id, c.Int(3));
    case esLayers:
    case esNewLayer:
    case esOpenLayer:
    case esDeleteLayer:
        return GostLayers(c, c.Int(5), idObject, c.Int(3));
    case esSaveElem:
        return SaveGostElem(c, idObject, c.Int(3));
    case esCard:
        return GostCardRows(c, idObject, c.Int(3));
    case esOwnerSections:
        PositionOwnerSections(c, idObject, id);
        return QVariant();
    case esPipeResult:
        return GostPipeResult(c, idObject, c.Int(3));
    case esLink:
        // A one-line switching device placed from a substation's own scheme names that device;
        // other elements have no row and their card falls back to the element itself.
        c.Position(kDop, QStringLiteral("SELECT l.Id AS LinkId, l.IdSchem AS LinkIdSchem FROM ElemsSchemsContent e "
                                        "JOIN ElemsSchemsState st ON st.IdObject = e.IdObject AND st.Id = e.Id "
                                        "JOIN ElemsSchemsContent l ON l.IdObject = e.IdObject AND l.Id = st.LinkId AND l.IdSchem <> e.IdSchem "
                                        "WHERE e.IdObject = ? AND e.Id = ? AND e.Tip = 805"),
                   {idObject, id});
        return QVariant();
    case esDeleteElem:
        return DeleteGostElem(c, idObject, c.Int(3));
    case esOnLine:
        // The binding itself is stored by the element's own save.
        NeedSchemRight(c, idObject, c.Int(3), AccLevel::Edit);
        NeedElemOfSchem(db, idObject, c.Int(3), id);
        qCInfo(lcServer) << "element" << id << "placed on a pipe of scheme" << c.Int(3);
        return 0;
    case esCounts:
        c.Position(kLoadSchem, QStringLiteral("SELECT Tip, COUNT(*) AS Cnt FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ? GROUP BY Tip ORDER BY Tip"),
                   {idObject, c.Int(3)});
        return QVariant();
    default:
        throw MethodError(QStringLiteral("Неизвестная операция внутренних схем: %1").arg(c.Int(5)));
    }
}

} // namespace

QVariant MoveSchemPointsToPiece(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int idObject = ObjectArg(c, 1);
    const int pipe = c.Int(0), node = std::abs(c.Int(3)), piece = c.Int(4);
    // Only a real split: the new piece ends at the far node and the old pipe no longer does.
    if (piece <= 0 || !PipeEndsAt(db, idObject, piece, node) || PipeEndsAt(db, idObject, pipe, node))
        return 0;
    const int moved = RebindSchemPoints(db, idObject, node, pipe, piece);
    qCInfo(lcServer) << moved << "entry points of node" << node << "moved from pipe" << pipe << "to" << piece;
    return moved;
}

void RemapGostSchemRefs(SqlDb &db, qint64 Target)
{
    // The new key of an old one of a table, 0 when that row was not copied.
    auto mapped = [](const char *tab, const char *col) {
        return QStringLiteral("CASE WHEN %2 > 0 THEN IFNULL((SELECT NewKey FROM vl_copy_keys WHERE Tab = '%1' AND OldKey = %2), 0) "
                              "ELSE %2 END")
            .arg(QLatin1String(tab), QLatin1String(col));
    };
    const QString copied = QStringLiteral(" WHERE IdObject = ? AND Id IN (SELECT NewKey FROM vl_copy_keys WHERE Tab = 'ElemsSchemsContent')");
    db.Exec(QStringLiteral("UPDATE ElemsSchemsLines SET Nusel = %1, Kusel = %2").arg(mapped("ElemsSchemsContent", "Nusel"), mapped("ElemsSchemsContent", "Kusel")) + copied,
            {Target});
    db.Exec(QStringLiteral("UPDATE ElemsSchemsOnLine SET IdPipe = %1").arg(mapped("ElemsSchemsContent", "IdPipe")) + copied, {Target});
    // The link of a differential regulator names an element of its scheme.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET LinkId = %1").arg(mapped("ElemsSchemsContent", "LinkId")) + copied +
                QStringLiteral(" AND Id IN (SELECT Id FROM ElemsSchemsContent WHERE IdObject = ? AND Tip = 511)"),
            {Target, Target});
    db.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET IdLayer = %1, Vid = CASE WHEN Tip = 1000 THEN %2 ELSE Vid END")
                    .arg(mapped("ElemsSchemsLayers", "IdLayer"), mapped("ElemsSchemsContent", "Vid")) + copied,
            {Target});
    // The ends inside a line's geometry: int32 ids at bytes 0 and 14.
    QHash<qint64, qint64> keys;
    {
        SqlQuery q(db, QStringLiteral("SELECT OldKey, NewKey FROM vl_copy_keys WHERE Tab = 'ElemsSchemsContent'"));
        while (q.Next())
            keys.insert(q.Value(0).toLongLong(), q.Value(1).toLongLong());
    }
    QList<std::pair<qint64, QByteArray>> lines;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, XY FROM ElemsSchemsContent") + copied + QStringLiteral(" AND Tip IN (505, 731, 831)"));
        q.BindAll({Target});
        while (q.Next())
            lines.append({q.Value(0).toLongLong(), q.Value(1).toByteArray()});
    }
    for (auto &[id, xy] : lines) {
        if (xy.size() < 28)
            continue;
        for (const int off : {0, 14}) {
            const qint32 old = qFromLittleEndian<qint32>(xy.constData() + off);
            const qint32 now = old > 0 ? qint32(keys.value(old, 0)) : old;
            qToLittleEndian<qint32>(now, xy.data() + off);
        }
        db.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET XY = ? WHERE IdObject = ? AND Id = ?"), {xy, Target, id});
    }
}

QString GostElemRowQuery()
{
    return QStringLiteral(
        "SELECT e.Id, e.Tip, e.Caption, e.Angle, e.MirrorH, e.MirrorV, e.IdLayer, e.Vid, e.XY, "
        "IFNULL(l.Nusel, 0) AS Nusel, IFNULL(l.Kusel, 0) AS Kusel, IFNULL(l.NuselCod, '') AS NuselCod, IFNULL(l.KuselCod, '') AS KuselCod, "
        "IFNULL(o.IdPipe, 0) AS IdPipe, IFNULL(s.Pod, 1) AS Pod, IFNULL(s.pTip, 0) AS pTip, IFNULL(s.Step, 1) AS Step, "
        "IFNULL(s.IsBefore, 0) AS IsBefore, IFNULL(s.LinkId, 0) AS LinkId, IFNULL(s.LinkCod, '') AS LinkCod, "
        "IFNULL(s.Schema1, 0) AS Schema1, IFNULL(s.Schema2, 0) AS Schema2, IFNULL(s.Schema3, 0) AS Schema3, "
        "IFNULL(s.IsSwitch, 1) AS IsSwitch, IFNULL(s.ByParent, 1) AS ByParent, IFNULL(s.Style, '') AS Style, "
        "CASE WHEN e.Tip = 1000 THEN IFNULL((SELECT w.Tip FROM ElemsSchemsContent w WHERE w.IdObject = e.IdObject AND w.Id = e.Vid), 0) "
        "ELSE 0 END AS OwnerTip FROM ElemsSchemsContent e "
        "LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
        "LEFT JOIN ElemsSchemsLines l ON l.IdObject = e.IdObject AND l.Id = e.Id "
        "LEFT JOIN ElemsSchemsOnLine o ON o.IdObject = e.IdObject AND o.Id = e.Id WHERE e.IdObject = ? AND e.IdSchem = ?");
}

namespace {

// ElemsSchemsCopy(IdSchemFrom, IdObjectFrom, IdSchemTo, IdObjectTo, Id, TypeInd): the element's
// common row and every row of the tables below it copied into the target scheme under a new id,
// one statement per table in one transaction; references keep the source's ids (the client binds
// them among its copies). dspSchema holds the copy's joined row, dspUchastki its kind row.
QVariant CopyGostElem(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int fromSchem = c.Int(0), fromObject = ObjectArg(c, 1), toSchem = c.Int(2), toObject = ObjectArg(c, 3), id = c.Int(4);
    if (!rights::ObjectOpen(c.Session(), toObject))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(toObject));
    NeedSchemRight(c, toObject, toSchem, AccLevel::Edit);
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {fromObject, fromSchem}).isValid())
        throw MethodError(QStringLiteral("Внутренняя схема %1 не найдена").arg(fromSchem));
    NeedElemOfSchem(db, fromObject, fromSchem, id);
    const int tip = db.Scalar(QStringLiteral("SELECT Tip FROM ElemsSchemsContent WHERE IdObject = ? AND Id = ?"), {fromObject, id}).toInt();
    if (c.Int(5) != tip)
        throw MethodError(QStringLiteral("Тип элемента %1 не совпадает с типом на схеме").arg(id));
    // The tables below the common row, each with its columns besides the object and the id.
    QList<std::pair<QString, QStringList>> kinds;
    {
        SqlQuery q(db, QStringLiteral("SELECT e.Name FROM ElemTables e JOIN sqlite_master m ON m.type = 'table' AND m.name = e.Name COLLATE NOCASE "
                                      "WHERE e.Parent = 'ElemsSchemsContent' COLLATE NOCASE AND e.ElemColumn = 'Id' ORDER BY e.Name"));
        while (q.Next())
            kinds.append({q.Value(0).toString(), {}});
    }
    auto columnsOf = [&db](const QString &table) {
        QStringList cols;
        SqlQuery q(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE lower(name) NOT IN ('idobject', 'idschem', 'id') ORDER BY cid"));
        q.BindAll({table});
        while (q.Next())
            cols << QStringLiteral("\"%1\"").arg(q.Value(0).toString());
        return cols;
    };
    for (auto &[table, cols] : kinds)
        cols = columnsOf(table);
    const QStringList common = columnsOf(QStringLiteral("ElemsSchemsContent"));
    const int newId = db.InTransaction([&] {
        const int made = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemsSchemsContent WHERE IdObject = ?"), {toObject}).toInt();
        const QString list = common.join(u", ");
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, %1) SELECT ?, ?, ?, %1 FROM ElemsSchemsContent "
                               "WHERE IdObject = ? AND Id = ?").arg(list),
                {toObject, toSchem, made, fromObject, id});
        for (const auto &[table, cols] : kinds) {
            const QString own = cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(u", ");
            db.Exec(QStringLiteral("INSERT INTO \"%1\" (IdObject, Id%2) SELECT ?, ?%2 FROM \"%1\" WHERE IdObject = ? AND Id = ?").arg(table, own),
                    {toObject, made, fromObject, id});
        }
        return made;
    });
    c.Position(kSchema, GostElemRowQuery() + QStringLiteral(" AND e.Id = ?"), {toObject, toSchem, newId});
    if (IsLineTip(tip))
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id, Nusel, Kusel, NuselCod, KuselCod FROM ElemsSchemsLines WHERE IdObject = ? AND Id = ?"),
                   {toObject, newId});
    else if (IsOnLineTip(tip))
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id, IdPipe FROM ElemsSchemsOnLine WHERE IdObject = ? AND Id = ?"), {toObject, newId});
    else
        c.Position(kUchastki, QStringLiteral("SELECT IdObject, Id FROM ElemsSchemsContent WHERE IdObject = ? AND Id = ?"), {toObject, newId});
    qCInfo(lcServer) << "element" << id << "of scheme" << fromSchem << "copied as" << newId << "into scheme" << toSchem;
    return newId;
}

} // namespace

QVariant ReadGostSchemRows(MethodContext &c)
{
    c.Need(6);
    const int idObject = ObjectArg(c, 1);
    const int id = c.Int(0);
    const int idSchem = c.Int(3);
    const int packet = c.Int(5);
    const QString cols = GostElemRowQuery();
    if (id > 0) {
        c.Position(kLoadSchem, cols + QStringLiteral(" AND e.Id = ?"), {idObject, idSchem, id});
        return QVariant();
    }
    QString which;
    switch (packet) {
    case 51:
        which = QStringLiteral(" AND l.Id IS NULL AND o.Id IS NULL AND e.Tip <> 1000");
        break;
    case 60:
        which = QStringLiteral(" AND e.Tip = 1000");
        break;
    case 52:
        which = QStringLiteral(" AND l.Id IS NOT NULL");
        break;
    case 53:
        which = QStringLiteral(" AND o.Id IS NOT NULL");
        break;
    default:
        which = QStringLiteral(" AND 0");
        break;
    }
    c.Position(kLoadSchem, cols + which + QStringLiteral(" ORDER BY e.Id"), {idObject, idSchem});
    return QVariant();
}

void RegisterElemSchemMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::Object(1);
    r.Add(QStringLiteral("ElemsSchems"),
          MethodRule::PerMode(5, {{esList, read},
                                  {esNew, read.AndKey("Dat_TK_Schem", AccLevel::Edit)},
                                  {esCaption, read},
                                  {esDelete, read.AndKey("Dat_TK_Schem", AccLevel::Read)},
                                  {esSchemOf, read},
                                  {esToDelete, read},
                                  {esClearMarks, read.AndKey("Dat_TK_Schem", AccLevel::Read)},
                                  {esInCalc, read},
                                  {esPipeLeft, read.AndKey("fn_Edit", AccLevel::Edit)},
                                  // Layers and elements: the key of the scheme's owner kind, checked by the body.
                                  {esLayers, read},
                                  {esNewLayer, read},
                                  {esOpenLayer, read},
                                  {esDeleteLayer, read},
                                  {esCounts, read},
                                  {esSaveElem, read},
                                  // The card's rows: changes with the key of the scheme's owner kind, on the provider.
                                  {esCard, read},
                                  {esLink, read},
                                  {esOwnerSections, read},
                                  {esPipeResult, read},
                                  {esDeleteElem, read},
                                  {esOnLine, read}}),
          ElemsSchems);
    std::vector<MethodRule::Mode> modes;
    for (int p : kGostPacketCodes)
        modes.push_back({p, read});
    // The source object open to the role; the target's object and scheme key checked by the body.
    r.Add(QStringLiteral("ElemsSchemsCopy"), MethodAccess::OtherObject(1), CopyGostElem);
    r.Add(QStringLiteral("IstokSchem"), MethodRule::PerMode(5, modes), ReadGostSchemRows);
    r.Add(QStringLiteral("ElectricSchem"), MethodRule::PerMode(5, modes), ReadGostSchemRows);
}
