// The contours of the network objects: Konturs.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QSet>
#include <QVector>

namespace {

// Serves the one method Konturs, whose argument 5 picks an operation on the contour tree: list,
// create, edit, delete, move, or walk. The tree lives in Konturs.IdFrom (0 for a root), and
// KonturRoles says which roles a contour is open to. The rule table in RegisterKonturMethods
// states the access for each mode, and the lambda under it dispatches to the helpers. These test
// what the table does not name, such as the parent a contour goes into. Results leave as a
// positioned data set, in argument 3, or as the return value.
[[noreturn]] void UnknownKonturMode(const MethodContext &c, int mode)
{
    throw MethodError(QStringLiteral("Метод \"%1\": режим %2 не поддерживается").arg(c.Method()).arg(mode));
}

// The object of a contour; raises for a contour that does not exist.
int KonturObject(MethodContext &c, int idKontur)
{
    const QVariant obj = c.Db().Scalar(QStringLiteral("SELECT IdObject FROM Konturs WHERE Id = ?"), {idKontur});
    if (!obj.isValid())
        throw MethodError(QStringLiteral("Контур %1 не найден").arg(idKontur));
    return obj.toInt();
}

// Whether contour `inner` is `outer` or lies below it.
bool WithinKontur(MethodContext &c, int inner, int outer)
{
    // A contour counts as within itself, so MoveKontur also refuses to hang a contour under
    // itself.
    return inner == outer
        || c.Db().Scalar(QStringLiteral("SELECT 1 FROM KonturAncestors WHERE Id = ? AND Anc = ?"), {inner, outer}).isValid();
}

// 1: the contour holds elements; 2: it holds nested contours; 0: it may be deleted.
int KonturContents(MethodContext &c, int idKontur)
{
    SqlDb &db = c.Db();
    // Raises for a contour that does not exist, so a result of 0 is given only for a real, empty
    // one.
    const int idObject = KonturObject(c, idKontur);
    // Elements are looked for first: a contour with both elements and nested contours reports 1.
    if (db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND IdKontur = ? LIMIT 1"), {idObject, idKontur}).isValid())
        return 1;
    if (db.Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE IdFrom = ? LIMIT 1"), {idKontur}).isValid())
        return 2;
    return 0;
}

// The roles a new contour is open to: the session's own role; for scope 1 also the roles of
// the enclosing contour (of the object for a root contour); for scope 2 every role of the object.
void GrantKontur(MethodContext &c, int idObject, int idKontur, int idParent, int scope)
{
    SqlDb &db = c.Db();
    const int role = c.Session().RoleId();
    // The session's role goes in first, with full access. The inserts below use OR IGNORE so that
    // this row stays, even where the enclosing contour lists the same role as view-only.
    db.Exec(QStringLiteral("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (?, ?, 0)"), {idKontur, role});
    // Scope 1 under a parent copies that parent's roles together with their ViewOnly marks. Scope
    // 1 for a root contour has no parent to copy from, so it takes the second branch, as scope 2
    // does, and opens the contour to the object's roles without the view-only mark.
    if (scope == 1 && idParent > 0)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO KonturRoles (IdKontur, IdRole, ViewOnly) "
                               "SELECT ?, IdRole, ViewOnly FROM KonturRoles WHERE IdKontur = ?"),
                {idKontur, idParent});
    else if (scope > 0)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO KonturRoles (IdKontur, IdRole, ViewOnly) "
                               "SELECT ?, IdRole, 0 FROM ObjectRoles WHERE IdObject = ?"),
                {idKontur, idObject});
}

// Arguments: 0 the object, 2 the parent (0 or less for a root), 3 the caption, 6 the scope. The
// checks all come before the transaction, so a refused call writes nothing.
void NewKontur(MethodContext &c)
{
    const int idObject = c.Int(0);
    const int idParent = c.Int(2);
    const QString caption = c.Str(3).trimmed();
    const int scope = c.Int(6);
    if (idObject <= 0)
        throw MethodError(QStringLiteral("Объект нового контура не задан"));
    if (caption.isEmpty())
        throw MethodError(QStringLiteral("Не задано наименование контура!"));
    if (scope < 0 || scope > 2)
        throw MethodError(QStringLiteral("Неизвестная область доступа контура: %1").arg(scope));
    // Scope 0 opens the contour to the creator's role alone and needs no further key; the wider
    // scopes hand it to other roles.
    if (scope > 0 && rights::KeyLevel(c.Session(), QStringLiteral("Dat_Kont_New_Acc")) < 2)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права \"Dat_Kont_New_Acc\" на изменение"));
    if (idParent > 0) {
        // Parent and child must share an object, because the tree is read one object at a time
        // (see NeighbourKontur).
        if (KonturObject(c, idParent) != idObject)
            throw MethodError(QStringLiteral("Родительский контур принадлежит другому объекту"));
        if (!rights::KonturOpen(c.Session(), idParent))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 недоступен").arg(idParent));
    }
    SqlDb &db = c.Db();
    // The contour and its role rows are stored together: a contour left without role rows would be
    // closed even to the role that made it.
    const qint64 id = db.InTransaction([&] {
        // A negative parent is stored as 0, so root contours made here look the same.
        db.Exec(QStringLiteral("INSERT INTO Konturs (IdObject, IdFrom, Caption) VALUES (?, ?, ?)"),
                {idObject, qMax(0, idParent), caption});
        // Read before GrantKontur runs, since its inserts into KonturRoles would change the last
        // id.
        const qint64 newId = db.LastInsertId();
        GrantKontur(c, idObject, int(newId), idParent, scope);
        return newId;
    });
    // The new record is handed back for editing, but only in its caption and layer. IdFrom is
    // shown and not writable, so a change of parent goes through MoveKontur and its checks.
    c.Position(kSpisok, QStringLiteral("SELECT Id, IdObject, IdFrom, Caption, IdLayer FROM Konturs WHERE Id = ?"), {id},
               ProviderAccess::Table(QStringLiteral("Konturs"))
                   .Update({QStringLiteral("Caption"), QStringLiteral("IdLayer")})
                   .NeedKey("Dat_Kont_New"));
}

// 0 deleted; 1 or 2 (see KonturContents) refused, nothing changed.
int DeleteKontur(MethodContext &c, int idKontur)
{
    // A contour in use is reported by its code, not by an error, and the caller gets that code as
    // the result of mode 3.
    const int contents = KonturContents(c, idKontur);
    if (contents != 0)
        return contents;
    SqlDb &db = c.Db();
    db.InTransaction([&] {
        // Users who last worked in this contour are released first, so that no LastKontur points
        // to a deleted row.
        db.Exec(QStringLiteral("UPDATE Users SET LastKontur = NULL WHERE LastKontur = ?"), {idKontur});
        db.Exec(QStringLiteral("DELETE FROM Konturs WHERE Id = ?"), {idKontur});
    });
    return 0;
}

void MoveKontur(MethodContext &c, int idKontur, int idParent)
{
    // The rule of mode 6 covers the contour being moved (argument 1); the target is argument 2 and
    // is checked here. With a target of 0 or less the contour becomes a root, which cannot close a
    // loop, so these checks are passed over.
    if (idParent > 0) {
        if (KonturObject(c, idParent) != KonturObject(c, idKontur))
            throw MethodError(QStringLiteral("Контур нельзя перенести в контур другого объекта"));
        if (!rights::KonturOpen(c.Session(), idParent))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 недоступен").arg(idParent));
        // The target must not lie below the contour moved, or the branch would hang on itself.
        // With 5 below 3, moving 3 into 5 asks whether 5 is within 3 and is refused, while moving
        // 5 into 3 passes.
        if (WithinKontur(c, idParent, idKontur))
            throw MethodError(QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"));
    }
    c.Db().Exec(QStringLiteral("UPDATE Konturs SET IdFrom = ? WHERE Id = ?"), {qMax(0, idParent), idKontur});
}

// The captions from the root down to the contour, joined by " / ".
QString KonturPath(MethodContext &c, int idKontur)
{
    // Climbs from the contour (Depth 0) by IdFrom, and the descending sort then puts the root
    // first. For 7 in 3 in 1 the depths are 0, 1 and 2, giving the captions of 1, 3, 7. The limit
    // of 1000 ends the climb even if the parents form a loop.
    SqlQuery q(c.Db(), QStringLiteral("WITH RECURSIVE p(Id, IdFrom, Caption, Depth) AS ("
                                      "SELECT Id, IdFrom, Caption, 0 FROM Konturs WHERE Id = ? "
                                      "UNION ALL SELECT k.Id, k.IdFrom, k.Caption, p.Depth + 1 FROM Konturs k "
                                      "JOIN p ON k.Id = p.IdFrom WHERE p.Depth < 1000) "
                                      "SELECT Caption FROM p ORDER BY Depth DESC"));
    q.BindAll({idKontur});
    QStringList parts;
    while (q.Next())
        parts << q.Value(0).toString();
    // An existing contour yields at least its own row, so an empty list means the id is unknown.
    if (parts.isEmpty())
        throw MethodError(QStringLiteral("Контур %1 не найден").arg(idKontur));
    return parts.join(QStringLiteral(" / "));
}

// The contour before (Mode 31) or after (32) IdKontur in the object's contour tree order (each
// contour followed by those below it, siblings by Id), skipping the contours the role may not
// open; 0 when there is none or IdKontur is not a contour of the object.
int NeighbourKontur(MethodContext &c, int idObject, int idKontur, int mode)
{
    SqlQuery q(c.Db(), QStringLiteral("SELECT Id, IdFrom FROM Konturs WHERE IdObject = ? ORDER BY Id"));
    q.BindAll({idObject});
    QHash<int, QVector<int>> children;
    QSet<int> ids;
    QVector<QPair<int, int>> rows;
    while (q.Next()) {
        rows.append({q.Value(0).toInt(), q.Value(1).toInt()});
        ids.insert(rows.last().first);
    }
    QVector<int> roots;
    // A contour is a root when its parent is not among the object's contours (0 included) or is
    // the contour itself. Rows keep their order by Id, so the children of each parent do too.
    for (const auto &[id, from] : rows)
        (ids.contains(from) && from != id ? children[from] : roots).append(id);
    QVector<int> order;
    QSet<int> seen;
    // The stack gives back its last entry first, so roots and children are pushed in reverse. With
    // roots 1 and 4, and 2 and 3 below 1, the stack holds 4, 1; taking 1 pushes 3, 2, and the
    // order comes out as 1, 2, 3, 4.
    QVector<int> stack(roots.rbegin(), roots.rend());
    while (!stack.isEmpty()) {
        const int id = stack.takeLast();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        order.append(id);
        // value() gives an empty list for a contour without children and adds nothing to the hash.
        const QVector<int> &kids = children.value(id);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.append(*it);
    }
    const int at = int(order.indexOf(idKontur));
    if (at < 0)
        return 0;
    const int step = mode == 32 ? 1 : -1;
    // Access is tested here and not in the query, so that a closed contour still keeps its place
    // in the tree and open contours below it are reached in the right order.
    for (int i = at + step; i >= 0 && i < order.size(); i += step)
        if (rights::KonturOpen(c.Session(), order[i]))
            return order[i];
    return 0;
}

} // namespace

void RegisterKonturMethods(MethodRegistry &r)
{
    // Konturs(var IdObject, IdKontur, IdTo, var Text, var IdRole, Mode, Extra). The role is the
    // session's own, whatever the client passes.
    const MethodAccess inKontur = MethodAccess::Kontur(1);
    // The mode is argument 5. Modes that act on one contour are checked by argument 1, the others
    // by the object in argument 0. Modes 31 and 32 need only the object, as NeighbourKontur passes
    // over closed contours itself. A new mode needs both an entry here and a case below.
    r.Add(QStringLiteral("Konturs"),
          MethodRule::PerMode(5, {{0, MethodAccess::Object(0)},
                                  {1, MethodAccess::Object(0).AndKey("Dat_Kont_New", AccLevel::Edit)},
                                  {2, inKontur},
                                  {3, inKontur.AndKey("Dat_Kont_Del", AccLevel::Delete)},
                                  {4, inKontur},
                                  {5, MethodAccess::Object(0)},
                                  {6, inKontur.AndKey("Dat_Kont_Edit", AccLevel::Edit)},
                                  {15, inKontur},
                                  {31, MethodAccess::Object(0)},
                                  {32, MethodAccess::Object(0)},
                                  {42, inKontur},
                                  {50, MethodAccess::Object(0)}}),
          [](MethodContext &c) {
        c.Need(7);
        const int idObject = c.Int(0);
        const int idKontur = c.Int(1);
        const int mode = c.Int(5);
        const int role = c.Session().RoleId();
        switch (mode) {
        case 0:
            // Contours closed to the role are listed too, which keeps the tree whole, but with a
            // negative IdKon: contour 12 without a role row gives -12. For this the role is
            // matched in the join and not in WHERE, which would drop those rows. One contour is
            // returned when Extra is 0 and IdKontur is given, otherwise the whole object.
            if (c.Int(6) == 0 && idKontur > 0)
                c.Position(QStringLiteral("dspPotrSystem"),
                           QStringLiteral("SELECT k.Id, k.Caption, CASE WHEN kr.IdRole IS NULL THEN -k.Id ELSE k.Id END AS IdKon, "
                                          "k.IdFrom, k.IdLayer "
                                          "FROM Konturs k LEFT JOIN KonturRoles kr ON kr.IdKontur = k.Id AND kr.IdRole = ? "
                                          "WHERE k.IdObject = ? AND k.Id = ?"),
                           {role, idObject, idKontur});
            else
                c.Position(QStringLiteral("dspPotrSystem"),
                           QStringLiteral("SELECT k.Id, k.Caption, CASE WHEN kr.IdRole IS NULL THEN -k.Id ELSE k.Id END AS IdKon, "
                                          "k.IdFrom, k.IdLayer "
                                          "FROM Konturs k LEFT JOIN KonturRoles kr ON kr.IdKontur = k.Id AND kr.IdRole = ? "
                                          "WHERE k.IdObject = ? ORDER BY k.IdFrom, k.Id"),
                           {role, idObject});
            break;
        case 1:
            NewKontur(c);
            break;
        case 2:
            c.Position(kSpisok, QStringLiteral("SELECT Id, IdObject, IdFrom, Caption, IdLayer FROM Konturs WHERE Id = ?"),
                       {idKontur},
                       ProviderAccess::Table(QStringLiteral("Konturs"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("IdLayer")})
                           .NeedKey("Dat_Kont_Edit", idKontur));
            break;
        case 3:
            return QVariant(DeleteKontur(c, idKontur));
        case 4:
            c.Set(3, c.Db().Scalar(QStringLiteral("SELECT Caption FROM Konturs WHERE Id = ?"), {idKontur}).toString());
            break;
        case 5:
            // the contours directly below IdTo
            c.Position(QStringLiteral("dspPotrSystem"),
                       QStringLiteral("SELECT Id, Caption FROM Konturs WHERE IdObject = ? AND IdFrom = ? ORDER BY Id"),
                       {idObject, c.Int(2)});
            break;
        case 6:
            MoveKontur(c, idKontur, c.Int(2));
            break;
        case 15:
            // The same test deletion makes, so a client can ask beforehand without changing
            // anything.
            return QVariant(KonturContents(c, idKontur));
        case 31:
        case 32:
            return QVariant(NeighbourKontur(c, idObject, idKontur, mode));
        case 42:
            c.Set(3, KonturPath(c, idKontur));
            break;
        // The contours the role may only view, as ids joined by commas in argument 3, such as
        // "3,8"; an empty string when there are none.
        case 50: {
            SqlQuery q(c.Db(), QStringLiteral("SELECT k.Id FROM Konturs k JOIN KonturRoles kr ON kr.IdKontur = k.Id "
                                              "WHERE kr.IdRole = ? AND kr.ViewOnly <> 0 AND k.IdObject = ? ORDER BY k.Id"));
            q.BindAll({role, idObject});
            QStringList ids;
            while (q.Next())
                ids << q.Value(0).toString();
            c.Set(3, ids.join(QLatin1Char(',')));
            break;
        }
        default:
            UnknownKonturMode(c, mode);
        }
        return QVariant();
    });
}
