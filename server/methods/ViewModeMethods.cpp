// The view modes of the schematic that select elements: group 7, the elements of the network fed
// from a source or a waste facility.
#include "Edges.h"
#include "MethodRegistry.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// SchemViewMode(7, var TypeInd, var IdNetwork, WasteType, IdText): "Tip", "Id" of the element
// and of every edge and node reached from it over the network's edges (with a waste type above
// 0 only along that type's routes), of the session's object.
QVariant NetOfSource(MethodContext &c)
{
    c.Need(5);
    bool ok = false;
    const int start = c.Str(4).trimmed().toInt(&ok);
    if (!ok)
        throw MethodError(QStringLiteral("Неверный номер элемента: \"%1\"").arg(c.Str(4).left(40)));
    const int idObject = c.SessionObject();
    const int tip = c.Int(1);
    QVector<int> ids;
    if (c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, start, tip}).isValid())
        ids = NetFromNode(c.Db(), idObject, c.Int(2), start, 0, {}, c.Int(3));
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    c.Position(QStringLiteral("dspLoadSchem"),
               QStringLiteral("SELECT Tip, Id FROM Schem WHERE IdObject = ? AND Id IN (SELECT value FROM json_each(?)) ORDER BY Id"),
               {idObject, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))});
    return QVariant();
}

} // namespace

void RegisterViewModeMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("SchemViewMode"), MethodRule::PerMode(0, {{7, MethodAccess::LoggedIn()}}), NetOfSource);
}
