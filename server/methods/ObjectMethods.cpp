// Network objects, contours and the small per-object dictionaries.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

[[noreturn]] void UnknownMode(const MethodContext &c, int mode)
{
    throw MethodError(QStringLiteral("Метод \"%1\": режим %2 не поддерживается").arg(c.Method()).arg(mode));
}

} // namespace

void RegisterObjectMethods(MethodRegistry &r)
{
    // DB_Objects(var Id, IdTo, IdSC, Access, Caption, DopInfo, Flag, Mode)
    // Mode 9 is the access test itself. Mode 3 is read at start-up before that test (the
    // object's coordinate system): an object the role cannot open gives no row.
    r.Add(QStringLiteral("DB_Objects"),
          MethodRule::PerMode(7, {{3, MethodAccess::LoggedIn()}, {9, MethodAccess::LoggedIn()}}), [](MethodContext &c) {
        c.Need(8);
        const int id = c.Int(0);
        const int mode = c.Int(7);
        switch (mode) {
        case 3:
            // Reading an object's system is how the client opens it.
            if (id > 0 && rights::ObjectOpen(c.Session(), id))
                c.Session().SetOpenObject(id);
            c.Position(QStringLiteral("dspDop"),
                       QStringLiteral("SELECT o.Id, o.IdFrom, o.Caption, o.DopInfo, o.OPar, o.IsARMJournal, o.AddrParams, "
                                      "o.CreateDate, u.FIO AS FIOUser, s.Id AS IdSC, s.Caption AS SCCap, s.Koef AS SCKoef, "
                                      "s.Proj4 AS SCProj, s.Code AS SCCode, s.UseAffine AS SCUseAffine, s.AffineParams AS SCAffineParams "
                                      "FROM Objects o LEFT JOIN SysCoords s ON s.Id = o.IdSC LEFT JOIN Users u ON u.Id = o.CreatedBy "
                                      "WHERE o.Id = ? AND %1").arg(c.ObjectOpenSql(QStringLiteral("o.Id"))),
                       {id});
            break;
        case 9:
            // Access is decided by the session's own role, whatever role text the client sends.
            c.Position(QStringLiteral("dspPotrSystem"),
                       QStringLiteral("SELECT o.Id, o.Caption FROM Objects o JOIN ObjectRoles r ON r.IdObject = o.Id "
                                      "WHERE o.Id = ? AND r.IdRole = ?"),
                       {id, c.Session().RoleId()});
            break;
        default:
            UnknownMode(c, mode);
        }
        return QVariant();
    });

    // Konturs(var IdObject, IdKontur, 0, var Text, var IdRole, Mode, Flag)
    // Mode 2 may rename a contour and change its layer (right "Dat_Kont_Edit" in that contour).
    r.Add(QStringLiteral("Konturs"),
          MethodRule::PerMode(5, {{0, MethodAccess::Object(0)}, {2, MethodAccess::Kontur(1)}, {50, MethodAccess::Object(0)}}),
          [](MethodContext &c) {
        c.Need(7);
        const int idObject = c.Int(0);
        const int idKontur = c.Int(1);
        const int mode = c.Int(5);
        const int role = c.Session().RoleId();
        switch (mode) {
        case 0:
            if (c.Int(6) == 0 && idKontur > 0)
                c.Position(QStringLiteral("dspPotrSystem"),
                           QStringLiteral("SELECT k.Id, k.Caption, CASE WHEN kr.IdRole IS NULL THEN -k.Id ELSE k.Id END AS IdKon, k.IdFrom "
                                          "FROM Konturs k LEFT JOIN KonturRoles kr ON kr.IdKontur = k.Id AND kr.IdRole = ? "
                                          "WHERE k.IdObject = ? AND k.Id = ?"),
                           {role, idObject, idKontur});
            else
                c.Position(QStringLiteral("dspPotrSystem"),
                           QStringLiteral("SELECT k.Id, k.Caption, CASE WHEN kr.IdRole IS NULL THEN -k.Id ELSE k.Id END AS IdKon, k.IdFrom "
                                          "FROM Konturs k LEFT JOIN KonturRoles kr ON kr.IdKontur = k.Id AND kr.IdRole = ? "
                                          "WHERE k.IdObject = ? ORDER BY k.IdFrom, k.Id"),
                           {role, idObject});
            break;
        case 2:
            c.Position(QStringLiteral("dspSpisok"),
                       QStringLiteral("SELECT Id, IdObject, IdFrom, Caption, IdLayer FROM Konturs WHERE Id = ?"),
                       {idKontur},
                       ProviderAccess::Table(QStringLiteral("Konturs"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("IdLayer")})
                           .NeedKey("Dat_Kont_Edit", idKontur));
            break;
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
            UnknownMode(c, mode);
        }
        return QVariant();
    });

    // Read at start-up before the object's access test: no rows for an object the role cannot open.
    r.Add(QStringLiteral("TeploKoef"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Position(QStringLiteral("dspSpisok"),
                   QStringLiteral("SELECT t.Id, t.Caption FROM TeploKoef t WHERE t.IdObject = ? AND %1 ORDER BY t.Id")
                       .arg(c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
                   {c.Int(0)});
        return QVariant();
    });

    // The temperature schedule of a source and network; its changes need "TempRezhim".
    r.Add(QStringLiteral("IstokNetworkParams"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(4);
        c.Position(QStringLiteral("dspDop"),
                   QStringLiteral("SELECT * FROM IstokNetworkParams WHERE IdIstok = ? AND IdNetwork = ?"),
                   {c.Int(0), c.Int(1)},
                   ProviderAccess::Table(QStringLiteral("IstokNetworkParams"))
                       .KeyFields({QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")})
                       .Update({QStringLiteral("Tnvoz"), QStringLiteral("Tnvoz_ns"), QStringLiteral("T1"), QStringLiteral("T2")})
                       .NeedKey("TempRezhim"));
        return QVariant();
    });

    r.Add(QStringLiteral("TKO_Types"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT Id, Caption, Color FROM TKO_Types ORDER BY Id"), {},
                   ProviderAccess::Table(QStringLiteral("TKO_Types"))
                       .Update({QStringLiteral("Caption"), QStringLiteral("Color")})
                       .Insert()
                       .Delete()
                       .NeedKey("Spravochnik_TKO_Types"));
        return QVariant();
    });
}
