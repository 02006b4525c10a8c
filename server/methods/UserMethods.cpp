// The user's own row, last object and contour, access rules and tips.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

void RegisterUserMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetUserParams"), [](MethodContext &c) {
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT u.LastObject, o.Caption AS ObjCap, u.LastKontur, u.cdNumber, u.cdBlock, "
                                  "u.cdStructure, u.cdVvod, o.OPar, o.IsARMJournal "
                                  "FROM Users u LEFT JOIN Objects o ON o.Id = u.LastObject WHERE u.Id = ?"),
                   {c.Session().UserId()});
        return QVariant();
    });

    // SaveUserParams(What, var Id): 1 last object, 2 last contour.
    r.Add(QStringLiteral("SaveUserParams"), [](MethodContext &c) {
        const int what = c.Int(0);
        const QVariant id = c.Args().value(1).isNull() ? QVariant() : QVariant(c.Int(1));
        if (what == 1)
            c.Db().Exec(QStringLiteral("UPDATE Users SET LastObject = ? WHERE Id = ?"), {id, c.Session().UserId()});
        else if (what == 2)
            c.Db().Exec(QStringLiteral("UPDATE Users SET LastKontur = ? WHERE Id = ?"), {id, c.Session().UserId()});
        else
            throw MethodError(QStringLiteral("SaveUserParams: неизвестный вид параметра %1").arg(what));
        return QVariant();
    });

    // EditUser(var IdUser, Mode, Text, Flag): the user's own row in dspPotrSystem.
    r.Add(QStringLiteral("EditUser"), [](MethodContext &c) {
        const int id = c.Int(0);
        // A user reads and writes only the own row.
        if (id != c.Session().UserId())
            throw MethodError(QStringLiteral("Нет доступа к параметрам другого пользователя"));
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT Id, Login, FIO, IdRole, IdUserRes, Params, FontSettings, ColorsParams FROM Users WHERE Id = ?"),
                   {id}, QStringLiteral("Users"));
        return QVariant();
    });

    r.Add(QStringLiteral("GetMyAccRules"), [](MethodContext &c) {
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT ObjName, CheckKontur, AccessType FROM AccRules WHERE IdRole = ? ORDER BY Id"),
                   {c.Session().RoleId()});
        return QVariant();
    });

    r.Add(QStringLiteral("TipsInfo"), [](MethodContext &c) {
        c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT Id, TipInfo FROM Tips ORDER BY Id"));
        return QVariant();
    });
}
