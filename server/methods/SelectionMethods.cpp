// Selection templates (Labels 10 to 13): the templates of a network of the session's object;
// every user reads them; a user with the edit right in the object makes new ones and changes or
// deletes the ones he made.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "Selection.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Write rule for a template row: IdObject, ObjType and IdUser are not among the updatable fields.
// It does not test the maker itself, so callers pair it with a query filtered by IdUser.
ProviderAccess OwnShablon(int object)
{
    return ProviderAccess::Table(QStringLiteral("VuborkaShablons"))
        .Update({QStringLiteral("Caption"), QStringLiteral("IdNetwork"), QStringLiteral("Params")})
        .SameObject(QStringLiteral("IdNetwork"), QStringLiteral("ObjectNetworks"), object, QStringLiteral("IdNetwork"))
        .NeedKey("fn_Edit");
}

// Refuses a change of the object's templates without the edit right there.
void NeedShablonEdit(MethodContext &c, int object)
{
    // An empty text means the change is allowed. The exception leaves the method before any
    // statement that writes.
    const QString refusal = rights::ObjectEditRefusal(c.Session(), object);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

} // namespace

QVariant SelectionShablons(MethodContext &c, int Mode)
{
    const int user = c.Session().UserId();
    const int object = c.SessionObject();
    const QString columns = QStringLiteral("SELECT Id, Caption, ObjType, IdNetwork, IdUser, Params FROM VuborkaShablons ");
    // Argument 0 changes meaning with the mode: the network for the list, the object type for a
    // new template, the template's id for the record and the deletion.
    switch (Mode) {
    case kLabelsShablonList:
        c.Position(kSpisok, columns + QStringLiteral("WHERE IdObject = ? AND IdNetwork = ? ORDER BY Caption, Id"), {object, c.Int(0)});
        break;
    case kLabelsShablonNew: {
        NeedShablonEdit(c, object);
        // Caption, IdNetwork and Params are not set here; the client fills them through the row
        // positioned below.
        c.Db().Exec(QStringLiteral("INSERT INTO VuborkaShablons (IdObject, ObjType, IdUser) VALUES (?, ?, ?)"), {object, c.Int(0), user});
        // Must be read before any other insert on this connection, or it would give that row's id.
        const qint64 id = c.Db().LastInsertId();
        c.Position(kSpisok, columns + QStringLiteral("WHERE Id = ? AND IdUser = ?"), {id, user}, OwnShablon(object));
        break;
    }
    case kLabelsShablonRecord: {
        const int id = c.Int(0);
        // Scalar gives an invalid variant when no row matches, so this is true just for a template
        // the user made in this object.
        const bool own = c.Db().Scalar(QStringLiteral("SELECT 1 FROM VuborkaShablons WHERE Id = ? AND IdUser = ? AND IdObject = ?"),
                                       {id, user, object}).isValid();
        // Failing either test is no error: the row is then positioned without write access, still
        // limited to the session's object.
        if (own && rights::ObjectEditRefusal(c.Session(), object).isEmpty())
            c.Position(kSpisok, columns + QStringLiteral("WHERE Id = ? AND IdUser = ?"), {id, user}, OwnShablon(object));
        else
            c.Position(kSpisok, columns + QStringLiteral("WHERE Id = ? AND IdObject = ?"), {id, object});
        break;
    }
    case kLabelsShablonDelete: {
        const int id = c.Int(0);
        SqlQuery row(c.Db(), QStringLiteral("SELECT IdUser, IdObject FROM VuborkaShablons WHERE Id = ?"));
        row.BindAll({id});
        // Deleting an id that does not exist ends quietly, without an error.
        if (!row.Next())
            break;
        if (row.Value(1).toInt() != object)
            throw MethodError(AccessDeniedPrefix + QStringLiteral("шаблон выборки %1 относится к другому объекту").arg(id));
        // The checks run from object to edit right to maker, so the user is told the first one
        // that fails.
        NeedShablonEdit(c, object);
        if (row.Value(0).toInt() != user)
            throw MethodError(AccessDeniedPrefix + QStringLiteral("шаблон выборки %1 создан другим пользователем").arg(id));
        // The WHERE repeats the checked maker and object, so the statement cannot touch another
        // row on its own.
        c.Db().Exec(QStringLiteral("DELETE FROM VuborkaShablons WHERE Id = ? AND IdUser = ? AND IdObject = ?"), {id, user, object});
        break;
    }
    }
    // Rows reach the client through Position, not through the return value, which is empty in all
    // modes.
    return QVariant();
}

// Fills in demo data owned by user 1: one template in network 1, one selection set and one marker
// set.
void SeedDemoSelections(SqlDb &db, int idObject)
{
    // A template of the heating pipes by their supply diameter.
    db.Exec(QStringLiteral("INSERT INTO VuborkaShablons (IdObject, IdNetwork, ObjType, IdUser, Caption, Params) VALUES (?, 1, 2, 1, ?, ?)"),
            {idObject, QStringLiteral("Трубы диаметром 100-300 мм"),
             QStringLiteral("{\"Where\":\"[Dп] ОТ 100 ДО 300\",\"Cods\":[{\"Cod\":\"Код\"},{\"Cod\":\"Dп\"},{\"Cod\":\"Длина\"}]}")});
    // The first two chambers as a selection set and, with the first symbol, as a marker set.
    QStringList sel, marks;
    // Ordering by id makes the choice repeatable. With fewer than two chambers the sets are
    // shorter, and with none their Elems array is empty.
    SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 3 ORDER BY Id LIMIT 2"));
    q.BindAll({idObject});
    while (q.Next()) {
        // Each pass adds one JSON object, such as {"Id":17,"Tip":3}; the inserts below join them
        // with commas and wrap them in an Elems array.
        sel << QStringLiteral("{\"Id\":%1,\"Tip\":3}").arg(q.Value(0).toInt());
        marks << QStringLiteral("{\"Id\":%1,\"Tip\":3,\"Symb\":1}").arg(q.Value(0).toInt());
    }
    // Shared by both sets; the second bound value, Kind, is 0 for the selection set and 1 for the
    // marker set.
    const QString insert = QStringLiteral("INSERT INTO ElemsSets (IdUser, IdObject, Kind, Caption, Prim, Elems) VALUES (1, ?, ?, ?, ?, ?)");
    db.Exec(insert, {idObject, 0, QStringLiteral("Камеры у котельной"), QStringLiteral("Демонстрационный набор"),
                     QStringLiteral("{\"Elems\":[") + sel.join(QLatin1Char(',')) + QStringLiteral("]}")});
    db.Exec(insert, {idObject, 1, QStringLiteral("Камеры к осмотру"), QString(),
                     QStringLiteral("{\"Elems\":[") + marks.join(QLatin1Char(',')) + QStringLiteral("]}")});
}
