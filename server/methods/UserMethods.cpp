// The user's own row, last object and contour, access rules and tips.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

void RegisterUserMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetUserParams"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT u.LastObject, o.Caption AS ObjCap, u.LastKontur, u.cdNumber, u.cdBlock, "
                                  "u.cdStructure, u.cdVvod, o.OPar, o.IsARMJournal "
                                  "FROM Users u LEFT JOIN Objects o ON o.Id = u.LastObject WHERE u.Id = ?"),
                   {c.Session().UserId()});
        return QVariant();
    });

    // SaveUserParams(What, var Id): 1 last object, 2 last contour; only an object or contour the
    // user may open is stored (0 or less: none).
    r.Add(QStringLiteral("SaveUserParams"),
          MethodRule::PerMode(0, {{1, MethodAccess::Object(1)}, {2, MethodAccess::Kontur(1)}}), [](MethodContext &c) {
              const int what = c.Int(0);
              const QVariant id = c.Args().value(1).isNull() ? QVariant() : QVariant(c.Int(1));
              c.Db().Exec(what == 1 ? QStringLiteral("UPDATE Users SET LastObject = ? WHERE Id = ?")
                                    : QStringLiteral("UPDATE Users SET LastKontur = ? WHERE Id = ?"),
                          {id, c.Session().UserId()});
              return QVariant();
          });

    // EditUser(var IdUser, Mode, Text, Flag): the user's own row in dspPotrSystem. The settings
    // texts may be changed; the role, login, results user and password never through it.
    r.Add(QStringLiteral("EditUser"), MethodAccess::OwnRow(0), [](MethodContext &c) {
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT Id, Login, FIO, IdRole, IdUserRes, Params, FontSettings, ColorsParams, DefCaps FROM Users WHERE Id = ?"),
                   {c.Session().UserId()},
                   ProviderAccess::Table(QStringLiteral("Users"))
                       .Update({QStringLiteral("Params"), QStringLiteral("FontSettings"), QStringLiteral("ColorsParams"),
                                QStringLiteral("DefCaps")})
                       .CheckedByMethod());   // the user's own row
        return QVariant();
    });

    r.Add(QStringLiteral("GetMyAccRules"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Position(QStringLiteral("dspPotrSystem"),
                   QStringLiteral("SELECT ObjName, CheckKontur, AccessType FROM AccRules WHERE IdRole = ? ORDER BY Id"),
                   {c.Session().RoleId()});
        return QVariant();
    });

    r.Add(QStringLiteral("TipsInfo"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT Id, TipInfo FROM Tips ORDER BY Id"));
        return QVariant();
    });
}
