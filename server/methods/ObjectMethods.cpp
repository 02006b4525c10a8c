// Network objects and their variants, and the small per-object dictionaries.
#include "SourceCard.h"
#include "TempSched.h"
#include "Edges.h"
#include "ElemRowsCopy.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

#include <QDateTime>

#include <algorithm>

namespace {

[[noreturn]] void UnknownMode(const MethodContext &c, int mode)
{
    throw MethodError(QStringLiteral("Метод \"%1\": режим %2 не поддерживается").arg(c.Method()).arg(mode));
}

[[noreturn]] void Denied(const QString &what)
{
    throw MethodError(AccessDeniedPrefix + what);
}

// Result codes of creating an object or a variant.
constexpr int kNameTaken = -1;
constexpr int kOverQuota = -2;

struct ObjectRow
{
    bool exists = false;
    int idFrom = 0;
    bool noDelete = false;
    int createdBy = 0;
};

ObjectRow ReadObject(MethodContext &c, int id)
{
    SqlQuery q(c.Db(), QStringLiteral("SELECT IdFrom, IsNoDelete, CreatedBy FROM Objects WHERE Id = ?"));
    q.BindAll({id});
    ObjectRow r;
    if (q.Next())
        r = {true, q.Value(0).toInt(), q.Value(1).toInt() != 0, q.Value(2).toInt()};
    return r;
}

// A base object is changed only where the server allows changing base objects.
void CheckBaseEdit(MethodContext &c, const ObjectRow &o)
{
    if (o.idFrom == 0 && !c.Engine().Config().baseEditAllowed)
        Denied(QStringLiteral("изменение базовых объектов запрещено"));
}

QString ObjectCaption(MethodContext &c, int i)
{
    const QString caption = c.Str(i).trimmed();
    if (caption.isEmpty())
        throw MethodError(QStringLiteral("Не задано наименование объекта"));
    return caption;
}

// The access scope of a new object: 0 the session's role, 1 also the roles of the parent
// object, 2 every role; a wider scope than the own role needs "Dat_Obj_Acc".
int AccessScope(MethodContext &c, int i)
{
    const int scope = c.Int(i);
    if (scope < 0 || scope > 2)
        throw MethodError(QStringLiteral("Неизвестная область доступа объекта: %1").arg(scope));
    if (scope > 0 && rights::KeyLevel(c.Session(), QStringLiteral("Dat_Obj_Acc")) < 2)
        Denied(QStringLiteral("нет права \"Dat_Obj_Acc\" на изменение"));
    return scope;
}

// The coordinate system of a new object: none for 0, else one of the reference book.
QVariant SystemCoordId(MethodContext &c, int i)
{
    const int id = c.Int(i);
    if (id <= 0)
        return QVariant();
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM SysCoords WHERE Id = ?"), {id}).isValid())
        throw MethodError(QStringLiteral("Система координат %1 не найдена").arg(id));
    return id;
}

// kOverQuota when the session's user may create no more objects, kNameTaken when another
// object has the name, else 0.
int CheckNewObject(MethodContext &c, const QString &caption)
{
    const int quota = c.Engine().Config().objectQuota;
    if (quota > 0
        && c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Objects WHERE CreatedBy = ?"), {c.Session().UserId()}).toInt() >= quota)
        return kOverQuota;
    if (c.Db().Scalar(QStringLiteral("SELECT 1 FROM Objects WHERE Caption = ?"), {caption}).isValid())
        return kNameTaken;
    return 0;
}

qint64 InsertObject(MethodContext &c, int idFrom, const QString &caption, const QString &dopInfo, const QVariant &idSC,
                    bool noDelete, int scope)
{
    SqlDb &db = c.Db();
    db.Exec(QStringLiteral("INSERT INTO Objects (IdFrom, OPar, Caption, DopInfo, IdSC, IsNoDelete, CreatedBy, CreateDate) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {idFrom, idFrom, caption, dopInfo, idSC, noDelete, c.Session().UserId(), QDateTime::currentDateTime()});
    const qint64 id = db.LastInsertId();
    const int role = c.Session().RoleId();
    db.Exec(QStringLiteral("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (?, ?)"), {id, role});
    if (scope == 1 && idFrom > 0)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ObjectRoles (IdObject, IdRole) SELECT ?, IdRole FROM ObjectRoles WHERE IdObject = ?"),
                {id, idFrom});
    else if (scope == 2)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ObjectRoles (IdObject, IdRole) SELECT ?, Id FROM Roles"), {id});
    return id;
}

int NewBaseObject(MethodContext &c)
{
    if (!c.Engine().Config().baseEditAllowed)
        Denied(QStringLiteral("изменение базовых объектов запрещено"));
    const QVariant idSC = SystemCoordId(c, 2);
    const int scope = AccessScope(c, 3);
    const QString caption = ObjectCaption(c, 4);
    if (const int refusal = CheckNewObject(c, caption))
        return refusal;
    return int(c.Db().InTransaction([&] { return InsertObject(c, 0, caption, c.Str(5), idSC, c.Bool(6), scope); }));
}

int SaveObject(MethodContext &c, int id)
{
    const ObjectRow o = ReadObject(c, id);
    if (!o.exists)
        throw MethodError(QStringLiteral("Объект %1 не найден").arg(id));
    CheckBaseEdit(c, o);
    const QString caption = ObjectCaption(c, 4);
    SqlDb &db = c.Db();
    if (o.noDelete && db.Scalar(QStringLiteral("SELECT Caption FROM Objects WHERE Id = ?"), {id}).toString() != caption)
        throw MethodError(QStringLiteral("Наименование объекта с запретом редактирования в списке изменить нельзя"));
    if (db.Scalar(QStringLiteral("SELECT 1 FROM Objects WHERE Caption = ? AND Id <> ?"), {caption, id}).isValid())
        return kNameTaken;
    db.Exec(QStringLiteral("UPDATE Objects SET Caption = ?, DopInfo = ? WHERE Id = ?"), {caption, c.Str(5), id});
    return 0;
}

// -1 when the object may not be moved; a move below itself raises.
int MoveObject(MethodContext &c, int id, int idParent)
{
    const ObjectRow o = ReadObject(c, id);
    if (!o.exists)
        throw MethodError(QStringLiteral("Объект %1 не найден").arg(id));
    if (o.noDelete)
        return -1;
    CheckBaseEdit(c, o);
    SqlDb &db = c.Db();
    if (idParent > 0) {
        if (!rights::ObjectOpen(c.Session(), idParent))
            Denied(QStringLiteral("объект %1 недоступен").arg(idParent));
        if (idParent == id || db.Scalar(QStringLiteral("SELECT 1 FROM ObjectAncestors WHERE Id = ? AND Anc = ?"), {idParent, id}).isValid())
            throw MethodError(QStringLiteral("Перемещение в дочерний объект запрещено ввиду нарушения структуры дерева объектов!"));
    }
    db.Exec(QStringLiteral("UPDATE Objects SET IdFrom = ?, OPar = ? WHERE Id = ?"), {qMax(0, idParent), qMax(0, idParent), id});
    return 0;
}

// -2 the object has variants, -1 its deletion is forbidden, 1 deleted.
int DeleteObject(MethodContext &c, int id)
{
    const ObjectRow o = ReadObject(c, id);
    if (!o.exists)
        throw MethodError(QStringLiteral("Объект %1 не найден").arg(id));
    SqlDb &db = c.Db();
    if (db.Scalar(QStringLiteral("SELECT 1 FROM Objects WHERE IdFrom = ? LIMIT 1"), {id}).isValid())
        return -2;
    if (o.noDelete || (o.idFrom == 0 && !c.Engine().Config().baseEditAllowed))
        return -1;
    return db.InTransaction([&] {
        db.Exec(QStringLiteral("UPDATE Users SET LastKontur = NULL WHERE LastKontur IN (SELECT Id FROM Konturs WHERE IdObject = ?)"), {id});
        db.Exec(QStringLiteral("UPDATE Users SET LastObject = NULL WHERE LastObject = ?"), {id});
        db.Exec(QStringLiteral("DELETE FROM Objects WHERE Id = ?"), {id});
        return 1;
    });
}

// Ids of a comma-separated list; raises on a part that is no id.
QList<int> IdListOfText(const QString &text)
{
    QList<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список типов сетей: \"%1\"").arg(text));
        ids << id;
    }
    return ids;
}

// (id, parent id) of every row of a query.
QList<std::pair<int, int>> IdPairs(SqlDb &db, const QString &sql, const QVariantList &params = {})
{
    SqlQuery q(db, sql);
    q.BindAll(params);
    QList<std::pair<int, int>> rows;
    while (q.Next())
        rows.append({q.Value(0).toInt(), q.Value(1).toInt()});
    return rows;
}

// Copies contours, their layers, their role access, the networks and the elements of the
// source object into the new one, with every row the elements have in other tables. Mode 0 the whole
// object, 1 one contour, 2 that contour with the contours below it, 3 and 4 the elements
// `elements` with the contours they lie in (and the ancestors of those). Ids of contours and
// layers are new (old to new in vl_copy_map, kind 1 contours, 2 layers); element ids stay.
void CopyObjectContents(SqlDb &db, int idSource, qint64 idNew, int copyMode, int idKontur, const QList<int> &networks,
                        const QVector<int> &elements = {})
{
    db.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vl_copy_map (Kind INTEGER NOT NULL, OldId INTEGER NOT NULL, "
                           "NewId INTEGER NOT NULL, PRIMARY KEY (Kind, OldId))"));
    db.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vl_copy_layers (Id INTEGER PRIMARY KEY)"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_map"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_layers"));
    ClearCopyElems(db);
    for (const int id : elements)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_elems (Id) VALUES (?)"), {id});

    // The contours copied.
    QString kontWhere = QStringLiteral("k.IdObject = ?");
    QVariantList kontParams = {idSource};
    if (copyMode == 1) {
        kontWhere = QStringLiteral("k.Id = ?");
        kontParams = {idKontur};
    } else if (copyMode == 2) {
        kontWhere = QStringLiteral("(k.Id = ? OR k.Id IN (SELECT Id FROM KonturAncestors WHERE Anc = ?))");
        kontParams = {idKontur, idKontur};
    } else if (copyMode > 2) {
        const QString used = QStringLiteral("SELECT s.IdKontur FROM Schem s JOIN vl_copy_elems e ON e.Id = s.Id WHERE s.IdObject = ?");
        kontWhere = QStringLiteral("(k.Id IN (%1) OR k.Id IN (SELECT Anc FROM KonturAncestors WHERE Id IN (%1)))").arg(used);
        kontParams = {idSource, idSource};
    }
    // The elements copied, by contour for modes 1 and 2.
    if (copyMode == 1 || copyMode == 2)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_elems (Id) SELECT s.Id FROM Schem s JOIN Konturs k ON k.Id = s.IdKontur "
                               "WHERE s.IdObject = ? AND %1").arg(kontWhere),
                QVariantList{idSource} + kontParams);
    // Layers: every layer of the object for a whole copy, else those the contours and their
    // elements use, with their ancestors so that the tree holds.
    if (copyMode == 0) {
        db.Exec(QStringLiteral("INSERT INTO vl_copy_layers SELECT Id FROM SchemLayers WHERE IdObject = ?"), {idSource});
    } else {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_layers SELECT k.IdLayer FROM Konturs k WHERE %1 AND k.IdLayer > 0")
                    .arg(kontWhere), kontParams);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_layers SELECT s.IdLayer FROM Schem s JOIN vl_copy_elems e ON e.Id = s.Id "
                               "WHERE s.IdObject = ? AND s.IdLayer > 0"),
                {idSource});
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_layers SELECT a.Anc FROM SchemLayerAncestors a "
                               "JOIN vl_copy_layers c ON c.Id = a.Id"));
        db.Exec(QStringLiteral("DELETE FROM vl_copy_layers WHERE Id NOT IN (SELECT Id FROM SchemLayers WHERE IdObject = ?)"), {idSource});
    }
    // Parents before children: by depth in the tree.
    const auto layers = IdPairs(db, QStringLiteral("SELECT l.Id, l.IdFrom FROM SchemLayers l JOIN vl_copy_layers c ON c.Id = l.Id "
                                                   "ORDER BY (SELECT COUNT(*) FROM SchemLayerAncestors a WHERE a.Id = l.Id), l.Ord, l.Id"));
    for (const auto &[id, idFrom] : layers) {
        db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, IsLocked, MinScale, MaxScale, "
                               "Params, Ord) SELECT ?, COALESCE((SELECT NewId FROM vl_copy_map WHERE Kind = 2 AND OldId = ?), 0), "
                               "Tip, Caption, IsVisible, IsLocked, MinScale, MaxScale, Params, Ord FROM SchemLayers WHERE Id = ?"),
                {idNew, idFrom, id});
        db.Exec(QStringLiteral("INSERT INTO vl_copy_map (Kind, OldId, NewId) VALUES (2, ?, ?)"), {id, db.LastInsertId()});
    }
    const auto konturs = IdPairs(db,
                                 QStringLiteral("SELECT k.Id, k.IdFrom FROM Konturs k WHERE %1 "
                                                "ORDER BY (SELECT COUNT(*) FROM KonturAncestors a WHERE a.Id = k.Id), k.Id").arg(kontWhere),
                                 kontParams);
    for (const auto &[id, idFrom] : konturs) {
        db.Exec(QStringLiteral("INSERT INTO Konturs (IdObject, IdFrom, Caption, IdLayer) SELECT ?, "
                               "COALESCE((SELECT NewId FROM vl_copy_map WHERE Kind = 1 AND OldId = ?), 0), Caption, "
                               "COALESCE((SELECT NewId FROM vl_copy_map WHERE Kind = 2 AND OldId = IdLayer), 0) "
                               "FROM Konturs WHERE Id = ?"),
                {idNew, idFrom, id});
        const qint64 newId = db.LastInsertId();
        db.Exec(QStringLiteral("INSERT INTO vl_copy_map (Kind, OldId, NewId) VALUES (1, ?, ?)"), {id, newId});
        db.Exec(QStringLiteral("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) SELECT ?, IdRole, ViewOnly "
                               "FROM KonturRoles WHERE IdKontur = ?"),
                {newId, id});
    }
    for (const int network : networks)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ObjectNetworks (IdObject, IdNetwork) "
                               "SELECT ?, IdNetwork FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"),
                {idNew, idSource, network});
    // A network's own schemes (one-line schemes, of no element) go with the network.
    if (copyMode != 0)
        for (const int network : networks)
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO vl_copy_elems (Id) SELECT IdElem FROM ElemSchems "
                                   "WHERE IdObject = ? AND IdNetwork = ? AND IdElem <= 0"),
                    {idSource, network});

    // The elements: every column as it is, the object, contour and layer mapped, the change
    // stamp new. Column names come from the schema.
    QString insertCols, selectCols;
    for (const QString &col : db.TableFields(QStringLiteral("Schem"))) {
        if (QStringList{"IdObject", "IdKontur", "IdLayer", "WhenUpdated"}.contains(col, Qt::CaseInsensitive))
            continue;
        insertCols += QStringLiteral("\"%1\", ").arg(col);
        selectCols += QStringLiteral("s.\"%1\", ").arg(col);
    }
    const QString rowsWhere = copyMode == 0 ? QStringLiteral("s.IdObject = ?")
                                            : QStringLiteral("s.IdObject = ? AND s.Id IN (SELECT Id FROM vl_copy_elems)");
    db.Exec(QStringLiteral("INSERT INTO Schem (%1IdObject, IdKontur, IdLayer) SELECT %2?, "
                           "COALESCE(km.NewId, 0), COALESCE(lm.NewId, 0) FROM Schem s "
                           "LEFT JOIN vl_copy_map km ON km.Kind = 1 AND km.OldId = s.IdKontur "
                           "LEFT JOIN vl_copy_map lm ON lm.Kind = 2 AND lm.OldId = s.IdLayer WHERE %3")
                .arg(insertCols, selectCols, rowsWhere),
            {idNew, idSource});
    // Every kind of rows: the variant keeps its elements' ids, so their results stay theirs.
    CopyElementRows(db, ElemRowsCopy{idSource, idNew, copyMode == 0, false, {}});
    db.Exec(QStringLiteral("DELETE FROM vl_copy_map"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_layers"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_elems"));
}

// Heat sources: boiler houses and central substations.
const QString kIstokTips = QStringLiteral("71, 72");

// The elements of a variant by source: the source and what its network's edges reach from it;
// mode 3 stops at other sources (the edges to them are taken), mode 4 goes on through them.
QVector<int> IstokElements(MethodContext &c, int idSource, int copyMode, int idIstok)
{
    SqlDb &db = c.Db();
    SqlQuery q(db, QStringLiteral("SELECT IdNetwork, IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (%1)").arg(kIstokTips));
    q.BindAll({idSource, idIstok});
    if (idIstok <= 0 || !q.Next())
        throw MethodError(QStringLiteral("Источник варианта не найден в объекте"));
    const int network = q.Value(0).toInt(), kontur = q.Value(1).toInt();
    if (kontur > 0 && !rights::KonturOpen(c.Session(), kontur))
        Denied(QStringLiteral("контур %1 недоступен").arg(kontur));
    QSet<int> stop;
    if (copyMode == 3) {
        SqlQuery sources(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Id <> ? AND Tip IN (%1)").arg(kIstokTips));
        sources.BindAll({idSource, idIstok});
        while (sources.Next())
            stop.insert(sources.Value(0).toInt());
    }
    return NetFromNode(db, idSource, network, idIstok, 0, stop);
}

// MakeNewObjectByKontur(Id, Caption, Access, DopInfo, CopyMode, var IdKontur, NoDelete, 0, IdSC,
// var Networks) with CopyMode 0-2, MakeNewObjectByIstok(..., CopyMode, IdIstok, ...) with 3-4:
// the new variant's id, kNameTaken or kOverQuota. Nothing is made on a refusal.
int MakeVariant(MethodContext &c, bool byIstok)
{
    c.Need(10);
    const int idSource = c.Int(0);
    const QString caption = ObjectCaption(c, 1);
    const int scope = AccessScope(c, 2);
    const int copyMode = c.Int(4);
    const int idPart = c.Int(5);
    const QVariant idSC = SystemCoordId(c, 8);
    const QList<int> networks = IdListOfText(c.Str(9));
    if (byIstok ? copyMode < 3 || copyMode > 4 : copyMode < 0 || copyMode > 2)
        throw MethodError(QStringLiteral("Неизвестный способ копирования: %1").arg(copyMode));
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Objects WHERE Id = ?"), {idSource}).isValid())
        throw MethodError(QStringLiteral("Объект %1 не найден").arg(idSource));
    QVector<int> elements;
    if (byIstok) {
        elements = IstokElements(c, idSource, copyMode, idPart);
    } else if (copyMode > 0) {
        if (idPart <= 0 || c.Db().Scalar(QStringLiteral("SELECT IdObject FROM Konturs WHERE Id = ?"), {idPart}).toInt() != idSource)
            throw MethodError(QStringLiteral("Контур варианта не найден в объекте"));
        if (!rights::KonturOpen(c.Session(), idPart))
            Denied(QStringLiteral("контур %1 недоступен").arg(idPart));
    }
    if (const int refusal = CheckNewObject(c, caption))
        return refusal;
    SqlDb &db = c.Db();
    return int(db.InTransaction([&] {
        const qint64 id = InsertObject(c, idSource, caption, c.Str(3), idSC, c.Bool(6), scope);
        db.Exec(QStringLiteral("UPDATE Objects SET AddrParams = (SELECT AddrParams FROM Objects WHERE Id = ?), "
                               "IsARMJournal = (SELECT IsARMJournal FROM Objects WHERE Id = ?) WHERE Id = ?"),
                {idSource, idSource, id});
        CopyObjectContents(db, idSource, id, copyMode, idPart, networks, elements);
        return id;
    }));
}

} // namespace

void RegisterObjectMethods(MethodRegistry &r)
{
    // DB_Objects(var Id, IdTo, IdSC, Access, Caption, DopInfo, Flag, Mode)
    // Mode 9 is the access test itself. Mode 3 is read at start-up before that test (the
    // object's coordinate system): an object the role cannot open gives no row.
    r.Add(QStringLiteral("DB_Objects"),
          MethodRule::PerMode(7, {{1, MethodAccess::Key("Dat_Obj_New", AccLevel::Edit)},
                                  {3, MethodAccess::LoggedIn()},
                                  {4, MethodAccess::OtherObject(0).AndKey("Dat_Obj_Edit", AccLevel::Edit)},
                                  {5, MethodAccess::OtherObject(0)},
                                  {9, MethodAccess::LoggedIn()},
                                  {10, MethodAccess::LoggedIn()},
                                  {14, MethodAccess::OtherObject(0).AndKey("Dat_Obj_Edit", AccLevel::Edit)}}),
          [](MethodContext &c) {
        c.Need(8);
        const int id = c.Int(0);
        const int mode = c.Int(7);
        switch (mode) {
        case 1:
            return QVariant(NewBaseObject(c));
        case 3:
            c.Position(QStringLiteral("dspDop"),
                       QStringLiteral("SELECT o.Id, o.IdFrom, o.Caption, o.DopInfo, o.OPar, o.IsARMJournal, o.IsNoDelete, o.Atribut, "
                                      "o.AddrParams, o.CreateDate, u.FIO AS FIOUser, s.Id AS IdSC, s.Caption AS SCCap, s.Koef AS SCKoef, "
                                      "s.Proj4 AS SCProj, s.Code AS SCCode, s.UseAffine AS SCUseAffine, s.AffineParams AS SCAffineParams "
                                      "FROM Objects o LEFT JOIN SysCoords s ON s.Id = o.IdSC LEFT JOIN Users u ON u.Id = o.CreatedBy "
                                      "WHERE o.Id = ? AND %1").arg(c.ObjectOpenSql(QStringLiteral("o.Id"))),
                       {id});
            break;
        case 4:
            return QVariant(SaveObject(c, id));
        case 5: {
            // The creator of an object writes these as part of creating it; others need the edit right.
            const ObjectRow o = ReadObject(c, id);
            QStringList columns{QStringLiteral("AddrParams")};
            if (rights::KeyLevel(c.Session(), QStringLiteral("fn_ArmJournal")) >= 2)
                columns << QStringLiteral("IsARMJournal");
            ProviderAccess access = ProviderAccess::Table(QStringLiteral("Objects")).Update(columns);
            access = o.createdBy == c.Session().UserId() ? access.CheckedByMethod() : access.NeedKey("Dat_Obj_Edit");
            c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT Id, AddrParams, IsARMJournal FROM Objects WHERE Id = ?"), {id},
                       access);
            break;
        }
        case 9:
            // Access is decided by the session's own role, whatever role text the client sends.
            c.Position(QStringLiteral("dspPotrSystem"),
                       QStringLiteral("SELECT o.Id, o.Caption FROM Objects o JOIN ObjectRoles r ON r.IdObject = o.Id "
                                      "WHERE o.Id = ? AND r.IdRole = ?"),
                       {id, c.Session().RoleId()});
            break;
        case 10:
            c.Position(QStringLiteral("dspPotrSystem"),
                       QStringLiteral("SELECT o.Id, o.IdFrom, o.IsARMJournal, o.Caption, o.Atribut, o.IdSC, "
                                      "COALESCE(s.Caption, '') AS SCCap FROM Objects o "
                                      "JOIN ObjectRoles r ON r.IdObject = o.Id AND r.IdRole = ? "
                                      "LEFT JOIN SysCoords s ON s.Id = o.IdSC ORDER BY o.IdFrom, o.Id"),
                       {c.Session().RoleId()});
            break;
        case 14:
            return QVariant(MoveObject(c, id, c.Int(1)));
        default:
            UnknownMode(c, mode);
        }
        return QVariant();
    });

    // DeleteObject(Id): -2 the object has variants, -1 its deletion is forbidden, 1 deleted.
    r.Add(QStringLiteral("DeleteObject"), MethodAccess::OtherObject(0).AndKey("Dat_Obj_Del", AccLevel::Delete),
          [](MethodContext &c) { return QVariant(DeleteObject(c, c.Int(0))); });

    r.Add(QStringLiteral("MakeNewObjectByKontur"), MethodAccess::OtherObject(0).AndKey("Dat_Obj_Versions", AccLevel::Edit),
          [](MethodContext &c) { return QVariant(MakeVariant(c, false)); });
    r.Add(QStringLiteral("MakeNewObjectByIstok"), MethodAccess::OtherObject(0).AndKey("Dat_Obj_Versions", AccLevel::Edit),
          [](MethodContext &c) { return QVariant(MakeVariant(c, true)); });

    // IstokNetworkParams(IdIstok, IdNetwork, 0, Mode): one method of many modes, a table of them.
    // 50: the temperature schedule of a source and network of the session's object (its changes
    // need "TempRezhim").
    r.Add(QStringLiteral("IstokNetworkParams"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(4);
        using TMode = std::function<QVariant(MethodContext &, int idObject)>;
        // The schedule row of the source and network into a provider; updatable in dspDop.
        const auto schedule = [](const char *provider, bool updatable) {
            return [provider, updatable](MethodContext &c, int idObject) {
                ProviderAccess access = ProviderAccess::Table(QStringLiteral("IstokParams"))
                                            .KeyFields({QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")});
                if (updatable)
                    access = std::move(access)
                                 .Update({QStringLiteral("Tnvoz"), QStringLiteral("Tnvoz_ns"), QStringLiteral("T1"), QStringLiteral("T2"),
                                          QStringLiteral("Tnvoz_vs"), QStringLiteral("Tvvoz"), QStringLiteral("Tvod_p"), QStringLiteral("Tvod_o"),
                                          QStringLiteral("Tvod_vhod"), QStringLiteral("Tvod_ns"), QStringLiteral("Tvod_vs"),
                                          QStringLiteral("UseTfact"), QStringLiteral("Tfact"), QStringLiteral("Tnfact"), QStringLiteral("Temps")})
                                 .NeedKey("TempRezhim");
                const QString row = QStringLiteral("SELECT * FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?");
                // A read-only row is positioned without a table to change.
                if (updatable)
                    c.Position(QString::fromLatin1(provider), row, {idObject, c.Int(0), c.Int(1)}, std::move(access));
                else
                    c.Position(QString::fromLatin1(provider), row, {idObject, c.Int(0), c.Int(1)});
                return QVariant();
            };
        };
        // 50: the schedule of the calculations.
        static const QHash<int, TMode> modes{{50, schedule("dspDop", true)}};
        // 15: the schedule of the source feeding pipe section argument 0, read only.
        const int mode = c.Int(3);
        QVariant source;
        if (SourceNetworkMode(c, mode, source) || TempScheduleMode(c, mode, source))
            return source;
        // 50 in a dated period of the schedule window: that period's row.
        if (mode == 50) {
            const int idObject = c.SessionObject();
            if (const int period = TempSchedulePeriodInForce(c, idObject, c.Int(0), c.Int(1)); period > 0) {
                PositionTempSchedulePeriod(c, period);
                return QVariant();
            }
        }
        if (mode == 15) {
            PositionPipeSchedule(c);
            return QVariant();
        }
        const auto it = modes.constFind(mode);
        if (it == modes.constEnd())
            UnknownMode(c, mode);
        return (*it)(c, c.SessionObject());
    });

}
