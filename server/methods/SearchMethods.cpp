// Search on the schematic: GetNames(IdNetwork, Area, TypeInd, SearchType, Text, ''), the elements
// of one type by name (LIKE), by id or by house (the element's address link), in one contour,
// in a contour with its nested ones (a negative area) or in the whole object (0), among the
// contours open to the session.
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

enum { byName, byId, byAddress };

QVariant GetNames(MethodContext &c)
{
    c.Need(5);
    const int network = c.Int(0);
    const int area = c.Int(1);
    const int type = c.Int(2);
    const int searchType = c.Int(3);
    const QString text = c.Str(4);
    const int object = c.SessionObject();
    QString where = QStringLiteral("s.IdObject = ? AND s.Tip = ? AND (s.IdNetwork = ? OR COALESCE(s.IdNetwork, 0) = 0)");
    QVariantList params{object, type, network};
    switch (searchType) {
    case byName:
        where += QStringLiteral(" AND s.Cod LIKE ?");
        params << text;
        break;
    case byId:
    case byAddress: {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok) {
            where += QStringLiteral(" AND 0");
            break;
        }
        where += searchType == byId ? QStringLiteral(" AND s.Id = ?") : QStringLiteral(" AND s.IdAddr = ?");
        params << v;
        break;
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный вид поиска: %1").arg(searchType));
    }
    // The contours searched: one, a subtree, or all; only those open to the session.
    QList<int> konturs;
    if (area > 0) {
        konturs << area;
    } else if (area < 0) {
        SqlQuery q(c.Db(), QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT Id FROM Konturs WHERE Id = ? AND IdObject = ? "
                                          "UNION SELECT k.Id FROM Konturs k JOIN sub ON k.IdFrom = sub.Id WHERE k.IdObject = ?) SELECT Id FROM sub"));
        q.BindAll({-area, object, object});
        while (q.Next())
            konturs << q.Value(0).toInt();
    } else {
        SqlQuery q(c.Db(), QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = ?"));
        q.BindAll({object});
        while (q.Next())
            konturs << q.Value(0).toInt();
    }
    QStringList open;
    for (int k : konturs)
        if (rights::KonturOpen(c.Session(), k))
            open << QString::number(k);
    QString inKonturs = open.isEmpty() ? QStringLiteral("0") : QStringLiteral("s.IdKontur IN (") + open.join(QLatin1Char(',')) + QLatin1Char(')');
    if (area == 0 && c.Session().Engine().Config().allKontursAccess)
        inKonturs = QStringLiteral("(") + inKonturs + QStringLiteral(" OR COALESCE(s.IdKontur, 0) = 0)");
    c.Position(QStringLiteral("dspPotrInfo"),
               QStringLiteral("SELECT s.Id, s.Tip, COALESCE(s.Cod, '') AS Caption, COALESCE(s.IdKontur, 0) AS IdKontur, "
                              "COALESCE(k.Caption, '') AS KonturCap FROM Schem s LEFT JOIN Konturs k ON k.Id = s.IdKontur WHERE ")
                   + where + QStringLiteral(" AND ") + inKonturs + QStringLiteral(" ORDER BY s.Cod, s.Id LIMIT 10000"),
               params);
    return QVariant();
}

} // namespace

void RegisterSearchMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetNames"), MethodAccess::LoggedIn(), GetNames);
}
