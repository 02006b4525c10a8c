// Group operations on listed elements of the session's object: moving them into a contour or a
// network, and buffer zones around them stored as free polygons. Each call runs in one
// transaction; every listed element must be one the role may edit.
#include "Edges.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "model/blob/GeomSQL.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kFreeLineTip = 6;

constexpr int mmKontur = 0, mmNetwork = 1, mmTexts = 2, mmBuffer = 3, mmLines = 4;

// "(n,m,...)": the ids as integers; anything else is refused.
QVector<int> ParseIdList(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')')))
        throw MethodError(QStringLiteral("Неверный список элементов: \"%1\"").arg(t.left(40)));
    QVector<int> ids;
    const QString inner = t.mid(1, t.size() - 2);
    if (inner.trimmed().isEmpty())
        return ids;
    for (const QString &part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список элементов: \"%1\"").arg(part.trimmed().left(40)));
        ids << id;
    }
    return ids;
}

struct TListed
{
    int Id = 0;
    int Tip = 0;
    int Kontur = 0;
    QByteArray Shape;
};

// The listed elements of the object, each in a contour the role may edit; which kinds the mode
// takes is checked too. An unknown element or a refused contour refuses the whole call.
QVector<TListed> ListedElements(MethodContext &c, int idObject, const QVector<int> &ids, int mode)
{
    QVector<TListed> out;
    SqlQuery q(c.Db(), QStringLiteral("SELECT Id, Tip, IdKontur, Shape FROM Schem WHERE IdObject = ? AND Id = ?"));
    for (int id : ids) {
        q.Reset();
        q.BindAll({idObject, id});
        if (!q.Next())
            throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
        TListed e{id, q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toByteArray()};
        const bool kindOk = mode == mmLines    ? e.Tip == kFreeLineTip
                            : mode == mmTexts  ? e.Tip == kTextTip
                            : mode == mmNetwork ? e.Tip != kFreeLineTip && e.Tip != kTextTip
                                                : true;
        if (!kindOk)
            throw MethodError(QStringLiteral("Элемент %1 не переносится этой операцией").arg(id));
        const QString refusal = rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), idObject, e.Kontur);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        out << e;
    }
    return out;
}

// The buffer zone of one element as a free polygon row; false when the zone is empty.
bool InsertZone(MethodContext &c, int idObject, const TListed &e, double radius, int colour, int layer, QVector<int> &made)
{
    const std::vector<TRealPointsArr> rings = BufferRings(e.Shape, radius);
    if (rings.empty())
        return false;
    TGeometryPolygon g;
    double l = HUGE_VAL, r = -HUGE_VAL, t = HUGE_VAL, b = -HUGE_VAL;
    for (const TRealPointsArr &ring : rings) {
        g.AddFigure(0);
        for (const TRealPoint &p : ring) {
            g.AddPix(p);
            l = std::min(l, p.X);
            r = std::max(r, p.X);
            t = std::min(t, p.Y);
            b = std::max(b, p.Y);
        }
    }
    SqlDb &db = c.Db();
    const int id = TakeElementId(db, idObject);
    db.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, zBuf, IdKontur, IdLayer, IdNetwork, Shape, XMin, XMax, YMin, YMax, "
                           "WhoUpdated, Color, ColorBorder) VALUES (?, ?, ?, "
                           "(SELECT IFNULL(MAX(zBuf), 0) + 1 FROM Schem WHERE IdObject = ? AND Tip = ?), ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {idObject, id, kFreeLineTip, idObject, kFreeLineTip, e.Kontur, layer, g.SaveToBytes(), int(std::floor(l)), int(std::ceil(r)),
             int(std::floor(t)), int(std::ceil(b)), c.Session().UserId(), colour, colour});
    made << id;
    return true;
}

// MoveSchemElems(a, b, Target, Ids, Mode): mode 0 moves the elements into contour Target; 1, 4
// and 2 into network Target (network elements, free lines and polygons, texts); 3 makes buffer
// zones of radius a and colour b in layer Target, positioning dspDop on the new polygons.
QVariant MoveSchemElems(MethodContext &c)
{
    c.Need(5);
    const int mode = c.Int(4);
    const int target = c.Int(2);
    const QVector<int> ids = ParseIdList(c.Str(3));
    const int idObject = c.SessionObject();
    SqlDb &db = c.Db();
    if (mode == mmKontur) {
        if (target <= 0)
            throw MethodError(QStringLiteral("Контур для переноса не задан"));
        const QString refusal = rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), idObject, target);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
    } else if (mode == mmNetwork || mode == mmTexts || mode == mmLines) {
        if (mode == mmNetwork && target <= 0)
            throw MethodError(QStringLiteral("Тип сети для переноса не задан"));
        if (target != 0
            && !db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, target}).isValid())
            throw MethodError(QStringLiteral("Сеть %1 не принадлежит объекту %2").arg(target).arg(idObject));
    }
    double radius = 0;
    int colour = 0;
    if (mode == mmBuffer) {
        bool ok = false;
        radius = c.Args().value(0).toDouble(&ok);
        if (!ok || !std::isfinite(radius) || radius <= 0)
            throw MethodError(QStringLiteral("Радиус буферной зоны должен быть больше нуля"));
        colour = c.Int(1);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM SchemLayers WHERE Id = ? AND IdObject = ? AND Tip = 0"), {target, idObject}).isValid())
            throw MethodError(QStringLiteral("Слой %1 не найден среди слоёв элементов объекта").arg(target));
    }
    const QVector<TListed> listed = ListedElements(c, idObject, ids, mode);
    QVector<int> made;
    db.InTransaction([&] {
        const QString inList = QStringLiteral("IdObject = ? AND Id IN (SELECT value FROM json_each(?))");
        switch (mode) {
        case mmKontur:
            db.Exec(QStringLiteral("UPDATE Schem SET IdKontur = ?, WhoUpdated = ? WHERE ") + inList,
                    {target, c.Session().UserId(), idObject, IdsJson(ids)});
            break;
        case mmNetwork:
        case mmTexts:
        case mmLines:
            db.Exec(QStringLiteral("UPDATE Schem SET IdNetwork = ?, WhoUpdated = ? WHERE ") + inList,
                    {target, c.Session().UserId(), idObject, IdsJson(ids)});
            break;
        case mmBuffer:
            for (const TListed &e : listed)
                InsertZone(c, idObject, e, radius, colour, target, made);
            break;
        }
    });
    if (mode == mmBuffer)
        c.Position(QStringLiteral("dspDop"), ElementRowsSql(QStringLiteral("s.Id IN (SELECT value FROM json_each(?))")),
                   {idObject, IdsJson(made)});
    return made.size();
}

} // namespace

void RegisterGroupOpsMethods(MethodRegistry &r)
{
    const auto key = [](const char *k) { return MethodAccess::Key(k, AccLevel::Edit); };
    r.Add(QStringLiteral("MoveSchemElems"),
          MethodRule::PerMode(4, {{mmKontur, key("Dat_Elems_GroupToKontur")},
                                  {mmNetwork, key("Dat_Elems_GroupToNetwork")},
                                  {mmTexts, key("Dat_Elems_GroupToNetwork")},
                                  {mmBuffer, key("Dat_Elems_GroupBuffer")},
                                  {mmLines, key("Dat_Elems_GroupToNetwork")}}),
          MoveSchemElems);
}
