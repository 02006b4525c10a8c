// Network types of the objects.
#include "MethodRegistry.h"
#include "ServerSession.h"

void RegisterNetworkMethods(MethodRegistry &r)
{
    // NetWorkTypes(0, Mode): mode 0 lists the networks of the object the session works in
    // (MethodContext::SessionObject); the call names no object of its own. Without such an
    // object, or one the role may not open, the list is empty.
    r.Add(QStringLiteral("NetWorkTypes"), MethodRule::PerMode(1, {{0, MethodAccess::LoggedIn()}}), [](MethodContext &c) {
        c.Need(2);
        int object = 0;
        try {
            object = c.SessionObject();
        } catch (const MethodError &) {
        }
        c.Position(QStringLiteral("dspDop"),
                   QStringLiteral("SELECT n.Id, n.Caption, n.IdBase, n.InGlobal FROM NetworkTypes n "
                                  "JOIN ObjectNetworks o ON o.IdNetwork = n.Id WHERE o.IdObject = ? AND %1 ORDER BY n.Id")
                       .arg(c.ObjectOpenSql(QStringLiteral("o.IdObject"))),
                   {object});
        return QVariant();
    });
}
