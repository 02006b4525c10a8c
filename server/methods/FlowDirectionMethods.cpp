// ResultsDat: the caller's stored flows of the pipes of a source's network, by which the client
// turns the pipes drawn against their flow.
#include "Edges.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QVector>

namespace {

// ResultsDat(0, IdObject, IdNetwork, IdIstok, IspDiam, ResultSet) into dspLoadSchem: rows Id and
// the flow of the session user's results, RashodP for heating (1200: the pipes the source
// feeds), Rashod for water supply (1210) and drainage (1220: the pipes of the network), in id
// order. IspDiam does not change the rows.
QVariant ResultsDat(MethodContext &c)
{
    c.Need(6);
    const int idObject = c.SessionObject(), idNetwork = c.Int(2), idIstok = c.Int(3), set = c.Int(5);
    if (c.Int(1) != idObject)
        throw MethodError(QStringLiteral("Объект %1 не открыт в текущем сеансе").arg(c.Int(1)));
    const int user = c.Session().UserId();
    if (set == 1200) {
        const std::vector<int> pipes = idIstok > 0 ? SourcePipes(c.Db(), idObject, idIstok, idNetwork) : std::vector<int>{};
        c.Position(kLoadSchem,
                   QStringLiteral("SELECT r.Id, IFNULL(r.RashodP, 0) AS RashodP FROM json_each(?1) j JOIN RezUch r ON r.IdObject = ?2 "
                                  "AND r.IdUser = ?3 AND r.Id = j.value JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.Id "
                                  "AND s.IdNetwork = ?4 ORDER BY r.Id"),
                   {IdsJson(QVector<int>(pipes.begin(), pipes.end())), idObject, user, idNetwork});
        return QVariant();
    }
    const bool water = set == 1210;
    c.Position(kLoadSchem,
               QStringLiteral("SELECT r.Id, IFNULL(r.Rashod, 0) AS Rashod FROM %1 r JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.Id "
                              "AND s.IdNetwork = ?3 AND s.Tip = ?4 WHERE r.IdObject = ?1 AND r.IdUser = ?2 ORDER BY r.Id")
                   .arg(water ? QStringLiteral("RezUchHydro") : QStringLiteral("RezUchDrain")),
               {idObject, user, idNetwork, water ? 22 : 23});
    return QVariant();
}

} // namespace

void RegisterFlowDirectionMethods(MethodRegistry &r)
{
    // The caller's own results in the session's object: every role that opens it reads them.
    const MethodAccess own = MethodAccess::LoggedIn();
    r.Add(QStringLiteral("ResultsDat"), MethodRule::PerMode(5, {{1200, own}, {1210, own}, {1220, own}}), ResultsDat);
}
