// Connection lifecycle: callback registration, login, keep-alive, shutdown.
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"

void RegisterSessionMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("SetCallback"), MethodAccess::Public(), [](MethodContext &c) {
        c.Need(1);
        c.Session().SetCallbackRegistered(!c.Args()[0].isNull());
        return QVariant();
    });

    // Login(DB_Name var, '0', '0', var IdUser, var IdRole, var AllKonturs, var DynamicLoad,
    //       var BaseEdit, var PingInterval, 10, 1) -> 1 | -1 | -2 | -10
    r.Add(QStringLiteral("Login"), MethodAccess::Public(), [](MethodContext &c) -> QVariant {
        c.Need(11);
        ServerSession &s = c.Session();
        const ServerConfig &cfg = c.Engine().Config();
        if (!s.Authenticated())
            return -1;
        if (c.Int(9) != cfg.clientVersion)
            return -10;
        // A second session of the same user is refused; the slot is taken at once, whatever
        // runs on the other workers.
        if (!c.Engine().ClaimLogin(&s))
            return -2;
        s.SetLoggedIn(true);
        c.Set(3, s.UserId());
        c.Set(4, s.RoleId());
        c.Set(5, cfg.allKontursAccess);
        c.Set(6, cfg.dynamicLoad);
        c.Set(7, cfg.baseEditAllowed);
        c.Set(8, cfg.pingInterval);
        return 1;
    });

    r.Add(QStringLiteral("IamLive"), MethodAccess::Public(), [](MethodContext &) { return QVariant(1); });

    r.Add(QStringLiteral("ShutDownClient"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Session().SetLoggedIn(false);
        return QVariant();
    });

    r.Add(QStringLiteral("ResetFD"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Session().CountResetFD();
        return QVariant();
    });
}
