// Bookmarks of the network objects: HotPoints.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

const QString kFields = QStringLiteral("t.Id, t.IdObject, t.Caption, t.dX, t.dY, t.Scale, t.IdKontur");

// Changing a bookmark needs the edit level in its object.
void NeedEdit(MethodContext &c, int idObject)
{
    const QString refusal = rights::ObjectEditRefusal(c.Session(), idObject);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

// The object of a bookmark, checked for editing; 0 for a bookmark that does not exist.
int EditedBookmarkObject(MethodContext &c, int id)
{
    const QVariant obj = c.Db().Scalar(QStringLiteral("SELECT IdObject FROM HotPoints WHERE Id = ?"), {id});
    if (!obj.isValid())
        return 0;
    NeedEdit(c, obj.toInt());
    return obj.toInt();
}

} // namespace

void RegisterHotPointMethods(MethodRegistry &r)
{
    // HotPoints(Id, Mode): 0 the bookmarks of object Id; 1 a new bookmark of the object the
    // session works in; 2 bookmark Id to rename; 3 delete bookmark Id. Rows of an object the role
    // cannot open are neither read nor changed (the start-up reads the last object's bookmarks
    // before it tests that object's access); changes need the edit level in the bookmark's object.
    const MethodAccess edit = MethodAccess::Key("fn_Edit", AccLevel::Edit);
    r.Add(QStringLiteral("HotPoints"),
          MethodRule::PerMode(1, {{0, MethodAccess::LoggedIn()}, {1, edit}, {2, edit}, {3, edit}}),
          [](MethodContext &c) {
        c.Need(2);
        const int id = c.Int(0);
        const QString open = c.ObjectOpenSql(QStringLiteral("t.IdObject"));
        switch (c.Int(1)) {
        case 0:
            c.Position(kDop, QStringLiteral("SELECT %1 FROM HotPoints t WHERE t.IdObject = ? AND %2 ORDER BY t.Id").arg(kFields, open),
                       {id});
            break;
        case 1: {
            SqlDb &db = c.Db();
            const int idObject = c.SessionObject();
            NeedEdit(c, idObject);
            const int number = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM HotPoints WHERE IdObject = ?"), {idObject}).toInt() + 1;
            db.Exec(QStringLiteral("INSERT INTO HotPoints (IdObject, Caption) VALUES (?, ?)"),
                    {idObject, QStringLiteral("Закладка %1").arg(number)});
            c.Position(kDop, QStringLiteral("SELECT %1 FROM HotPoints t WHERE t.Id = ? AND %2").arg(kFields, open), {db.LastInsertId()},
                       ProviderAccess::Table(QStringLiteral("HotPoints"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("dX"), QStringLiteral("dY"), QStringLiteral("Scale"),
                                    QStringLiteral("IdKontur")})
                           .CheckedByMethod());   // NeedEdit above
            break;
        }
        case 2:
            EditedBookmarkObject(c, id);
            c.Position(kDop, QStringLiteral("SELECT %1 FROM HotPoints t WHERE t.Id = ? AND %2").arg(kFields, open), {id},
                       ProviderAccess::Table(QStringLiteral("HotPoints")).Update({QStringLiteral("Caption")}).CheckedByMethod());
            break;
        case 3:
            EditedBookmarkObject(c, id);
            c.Db().Exec(QStringLiteral("DELETE FROM HotPoints AS t WHERE t.Id = ? AND %1").arg(open), {id});
            break;
        }
        return QVariant();
    });
}
