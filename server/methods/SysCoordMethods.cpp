// The coordinate-system reference book: categories, systems, delete checks and the
// re-projection of the current object.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Modes 2 and 3 both select these columns. Mode 3 also lists them, without Id, as the columns a
// client may write, so a field added here stays read-only until it is added there too.
const QString SystemFields = QStringLiteral("Id, Caption, IsVisible, Koef, Code, Proj4, UseAffine, AffineParams");

// The second argument of mode 3 arrives as text. Surrounding spaces are tolerated, so " 12 " gives
// 12, while an empty text or "1.5" is refused. Whether the category exists is checked by the
// caller.
int CategoryFromText(const QString &text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok)
        throw MethodError(QStringLiteral("Метод \"SysCoord\": категория \"%1\" должна быть целым числом").arg(text));
    return id;
}

// Answers a delete request with one row, C. Zero means the delete statements were run; a larger
// number is how many objects still use the system or category, and then nothing was deleted.
void PositionCount(MethodContext &c, qint64 count)
{
    c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT ? AS C"), {count});
}

// The current object's re-projection: the object moves into system idProj with the given transform.
void ReprojectObject(MethodContext &c, int idProj, const QString &paramsText)
{
    SqlDb &db = c.Db();
    // A number of zero or less is refused without a query; otherwise the system must exist before
    // an object is pointed at it.
    if (idProj <= 0 || db.Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Id = ?"), {idProj}).toInt() == 0)
        throw MethodError(QStringLiteral("Система координат %1 не найдена").arg(idProj));
    QJsonParseError err{};
    const QJsonDocument doc = ClientJson(paramsText, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw MethodError(QStringLiteral("Неверные параметры перепроецирования"));
    const QJsonObject o = doc.object();
    // isDouble accepts JSON numbers only, so an absent key and a quoted "1.5" are both refused,
    // and the message names the first key that fails.
    for (const char *key : {"M11", "M12", "M21", "M22", "dX", "dY", "MP"})
        if (!o.value(QLatin1String(key)).isDouble())
            throw MethodError(QStringLiteral("Параметр перепроецирования \"%1\" не задан").arg(QLatin1String(key)));
    // The object comes from the session and not from an argument. This is the first write, so a
    // request refused above leaves the object as it was.
    db.Exec(QStringLiteral("UPDATE Objects SET IdSC = ? WHERE Id = ?"), {idProj, c.SessionObject()});
}

} // namespace

// The third argument, index 2, selects both the access rule and the switch branch. A new mode
// therefore needs an entry in the PerMode list as well as a case.
void RegisterSysCoordMethods(MethodRegistry &r)
{
    // SysCoord(A, B, Mode): reading is open to every user (each object needs its system); the
    // reference book's changes need "Spravochnik_SysCoord", the re-projection "Dat_Obj_Reproject".
    const MethodAccess read = MethodAccess::LoggedIn();
    const MethodAccess edit = MethodAccess::Key("Spravochnik_SysCoord", AccLevel::Edit);
    const MethodAccess remove = MethodAccess::Key("Spravochnik_SysCoord", AccLevel::Delete);
    r.Add(QStringLiteral("SysCoord"),
          MethodRule::PerMode(2, {{1, read}, {2, read}, {3, edit}, {4, remove}, {5, read}, {10, read}, {11, read}, {12, read},
                                  {13, edit}, {14, remove}, {21, read},
                                  {30, MethodAccess::Key("Dat_Obj_Reproject", AccLevel::Edit)}}),
          [](MethodContext &c) {
        c.Need(3);
        const int mode = c.Int(2);
        SqlDb &db = c.Db();
        const QString dop = QStringLiteral("dspDop");
        switch (mode) {
        case 1:
            // Hidden systems are left out here, while mode 21 lists them too. Id breaks ties
            // between equal captions, which keeps the order stable.
            c.Position(dop, QStringLiteral("SELECT Id, Caption, Proj4, Code FROM SysCoords WHERE IdCat = ? AND IsVisible <> 0 "
                                           "ORDER BY Caption, Id"),
                       {c.Int(0)});
            break;
        case 2:
            // The single system goes to dspSpisok, unlike the other reading modes, which use
            // dspDop.
            c.Position(QStringLiteral("dspSpisok"),
                       QStringLiteral("SELECT %1, IdCat AS IdCategory FROM SysCoords WHERE Id = ?").arg(SystemFields), {c.Int(0)});
            break;
        case 3: {
            int id = c.Int(0);
            // Only a negative id creates a system; 0 is looked up as an ordinary id. Categories in
            // mode 13 differ: there 0 creates as well.
            if (id < 0) {
                const int cat = CategoryFromText(c.Str(1));
                if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Id = ?"), {cat}).toInt() == 0)
                    throw MethodError(QStringLiteral("Категория %1 не найдена").arg(cat));
                // a row opened for a save that never came is dropped before a new one is made
                db.Exec(QStringLiteral("DELETE FROM SysCoords WHERE Caption = '' AND Id NOT IN "
                                       "(SELECT IdSC FROM Objects WHERE IdSC IS NOT NULL)"));
                // The category is set here for good as far as this provider goes, since IdCat is
                // not among the columns it lets the client update. The empty caption marks the row
                // as not yet saved.
                db.Exec(QStringLiteral("INSERT INTO SysCoords (IdCat, Caption) VALUES (?, '')"), {cat});
                id = int(db.LastInsertId());
            }
            c.Position(dop, QStringLiteral("SELECT %1 FROM SysCoords WHERE Id = ?").arg(SystemFields), {id},
                       ProviderAccess::Table(QStringLiteral("SysCoords"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("IsVisible"), QStringLiteral("Koef"), QStringLiteral("Code"),
                                    QStringLiteral("Proj4"), QStringLiteral("UseAffine"), QStringLiteral("AffineParams")})
                           .NeedKey("Spravochnik_SysCoord"));
            break;
        }
        case 4: {
            const int id = c.Int(0);
            const qint64 n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Objects WHERE IdSC = ?"), {id}).toLongLong();
            // The system is deleted only when no object refers to it, so no object is left with an
            // IdSC that leads nowhere.
            if (n == 0)
                db.Exec(QStringLiteral("DELETE FROM SysCoords WHERE Id = ?"), {id});
            PositionCount(c, n);
            break;
        }
        // Looks systems up by Code among the visible ones. Several may share a code; they come in
        // Id order.
        case 5:
            c.Position(dop, QStringLiteral("SELECT Id, IdCat AS IdCategory FROM SysCoords WHERE Code = ? AND IsVisible <> 0 ORDER BY Id"),
                       {c.Int(0)});
            break;
        case 10:
            c.Position(dop, QStringLiteral("SELECT Id, Caption FROM SysCoordCats WHERE IsVisible <> 0 ORDER BY Caption, Id"));
            break;
        case 11:
            c.Position(dop, QStringLiteral("SELECT Id, Caption FROM SysCoordCats ORDER BY Caption, Id"));
            break;
        case 12:
            c.Position(dop, QStringLiteral("SELECT Caption, IsVisible FROM SysCoordCats WHERE Id = ?"), {c.Int(0)});
            break;
        case 13: {
            int id = c.Int(0);
            if (id <= 0) {
                // Drops unsaved categories, those with an empty caption and no systems. The IS NOT
                // NULL filter matters: one NULL in the list would make NOT IN true for no row, and
                // nothing would be dropped. The similar statement in mode 3 relies on the same
                // filter.
                db.Exec(QStringLiteral("DELETE FROM SysCoordCats WHERE Caption = '' AND Id NOT IN "
                                       "(SELECT IdCat FROM SysCoords WHERE IdCat IS NOT NULL)"));
                db.Exec(QStringLiteral("INSERT INTO SysCoordCats (Caption) VALUES ('')"));
                id = int(db.LastInsertId());
            }
            c.Position(dop, QStringLiteral("SELECT Id, Caption, IsVisible FROM SysCoordCats WHERE Id = ?"), {id},
                       ProviderAccess::Table(QStringLiteral("SysCoordCats"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("IsVisible")})
                           .NeedKey("Spravochnik_SysCoord"));
            break;
        }
        case 14: {
            const int id = c.Int(0);
            // Counts objects through all the systems of the category. With three systems, one of
            // them used by two objects, n is 2 and the whole category stays.
            const qint64 n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Objects o JOIN SysCoords s ON s.Id = o.IdSC "
                                                      "WHERE s.IdCat = ?"),
                                       {id}).toLongLong();
            if (n == 0) {
                // The systems go before their category, and the transaction keeps a failure
                // between the two statements from leaving a category stripped of its systems.
                db.InTransaction([&] {
                    db.Exec(QStringLiteral("DELETE FROM SysCoords WHERE IdCat = ?"), {id});
                    db.Exec(QStringLiteral("DELETE FROM SysCoordCats WHERE Id = ?"), {id});
                });
            }
            PositionCount(c, n);
            break;
        }
        case 21:
            c.Position(dop, QStringLiteral("SELECT Id, Caption, Code, IsVisible, Proj4 FROM SysCoords WHERE IdCat = ? ORDER BY Caption, Id"),
                       {c.Int(0)});
            break;
        case 30:
            ReprojectObject(c, c.Int(0), c.Str(1));
            break;
        default:
            throw MethodError(QStringLiteral("Метод \"%1\": режим %2 не поддерживается").arg(c.Method()).arg(mode));
        }
        // Rows reach the client through the positioned provider, so the method's own result is
        // empty in all modes.
        return QVariant();
    });
}
