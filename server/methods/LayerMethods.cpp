// The layer trees of the network objects and the layer templates: SchemLayers.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerLog.h"
#include "Synhro.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kRowFields = QStringLiteral("t.Id, t.IdObject, t.IdFrom, t.Tip, t.Caption, t.IsVisible, t.IsLocked, "
                                          "t.MinScale, t.MaxScale, t.Params");

// New layers of each kind are named so.
const char *const kNewCaption[] = {"Новый слой элементов", "Новый векторный слой", "Новый слой растров",
                                   "Новый слой Tile", "Новый слой WMS", "Новый слой рельефа"};

[[noreturn]] void DeniedObject(int idObject)
{
    throw MethodError(AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(idObject));
}

// The object of a layer, open to the session's role; raises for a layer that does not exist.
int LayerObject(MethodContext &c, int idLayer)
{
    const QVariant obj = c.Db().Scalar(QStringLiteral("SELECT IdObject FROM SchemLayers WHERE Id = ?"), {idLayer});
    if (!obj.isValid())
        throw MethodError(QStringLiteral("Слой %1 не найден").arg(idLayer));
    if (!rights::ObjectOpen(c.Session(), obj.toInt()))
        DeniedObject(obj.toInt());
    return obj.toInt();
}

// Changes of an object's layers need the edit level in that object.
int Edited(MethodContext &c, int idObject)
{
    const QString refusal = rights::ObjectEditRefusal(c.Session(), idObject);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
    return idObject;
}

void PositionRow(MethodContext &c, qint64 id)
{
    c.Position(kDop, QStringLiteral("SELECT %1 FROM SchemLayers t WHERE t.Id = ?").arg(kRowFields), {id});
}

// Appends a layer as the last child of idFrom and positions the reply on it.
void AddLayer(MethodContext &c, int idObject, int idFrom, int tip, const QVariant &caption, const QVariant &params,
              int minScale, int maxScale)
{
    SqlDb &db = c.Db();
    db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, Params, MinScale, MaxScale, Ord) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(Ord), -1) + 1 FROM SchemLayers "
                           "WHERE IdObject = ? AND IdFrom = ?))"),
            {idObject, idFrom, tip, caption, params, minScale, maxScale, idObject, idFrom});
    PositionRow(c, db.LastInsertId());
}

void NewLayer(MethodContext &c, int idFrom, int tip)
{
    if (tip < 0 || tip > 5)
        throw MethodError(QStringLiteral("Неизвестный вид слоя: %1").arg(tip));
    const int idObject = Edited(c, idFrom > 0 ? LayerObject(c, idFrom) : c.SessionObject());
    AddLayer(c, idObject, idFrom, tip, QString::fromUtf8(kNewCaption[tip]), QString(), 0, 0);
}

// {"layers": [{"Id", "Cap", "Vis", "Lock", "Order"}, ...]}: captions, visibility, lock and order of
// one object's layers. Layers deleted meanwhile are passed over.
void StoreTree(MethodContext &c, const QString &text)
{
    const QJsonDocument doc = ClientJson(text);
    const QJsonValue list = doc.object().value(QStringLiteral("layers"));
    if (!doc.isObject() || !list.isArray())
        throw MethodError(QStringLiteral("Неверное описание дерева слоев"));
    struct Entry
    {
        int id, order;
        QString caption;
        bool vis, lock;
    };
    QVector<Entry> entries;
    for (const QJsonValue &v : list.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("Id")), cap = o.value(QStringLiteral("Cap")), vis = o.value(QStringLiteral("Vis")),
                         lock = o.value(QStringLiteral("Lock")), order = o.value(QStringLiteral("Order"));
        if (!v.isObject() || !id.isDouble() || !cap.isString() || !vis.isBool() || !lock.isBool() || !order.isDouble())
            throw MethodError(QStringLiteral("Неверное описание дерева слоев"));
        entries.append({id.toInt(), order.toInt(), cap.toString(), vis.toBool(), lock.toBool()});
    }
    SqlDb &db = c.Db();
    int idObject = 0;
    for (const Entry &e : entries) {
        const QVariant obj = db.Scalar(QStringLiteral("SELECT IdObject FROM SchemLayers WHERE Id = ?"), {e.id});
        if (!obj.isValid())
            continue;
        if (idObject == 0)
            idObject = obj.toInt();
        else if (obj.toInt() != idObject)
            throw MethodError(QStringLiteral("Дерево слоев содержит слои разных объектов"));
    }
    if (idObject == 0)
        return;
    if (!rights::ObjectOpen(c.Session(), idObject))
        DeniedObject(idObject);
    Edited(c, idObject);
    db.Begin();
    try {
        for (const Entry &e : entries)
            db.Exec(QStringLiteral("UPDATE SchemLayers SET Caption = ?, IsVisible = ?, IsLocked = ?, Ord = ? "
                                   "WHERE Id = ? AND IdObject = ? AND (Caption IS NOT ? OR IsVisible IS NOT ? "
                                   "OR IsLocked IS NOT ? OR Ord IS NOT ?)"),
                    {e.caption, e.vis, e.lock, e.order, e.id, idObject, e.caption, e.vis, e.lock, e.order});
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// Result of deleting: 0 deleted (or gone already), 2 the layer still holds elements, 10 the
// database failed.
int DeleteLayer(MethodContext &c, int idLayer)
{
    SqlDb &db = c.Db();
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM SchemLayers WHERE Id = ?"), {idLayer}).isValid())
        return 0;
    const int idObject = Edited(c, LayerObject(c, idLayer));
    if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemLayers WHERE IdFrom = ?"), {idLayer}).toInt() > 0)
        throw MethodError(QStringLiteral("Невозможно удалить слой, у которого есть вложенность!"));
    try {
        if (db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND IdLayer = ? LIMIT 1"), {idObject, idLayer}).isValid())
            return 2;
        db.Exec(QStringLiteral("DELETE FROM SchemLayers WHERE Id = ?"), {idLayer});
    } catch (const SqlError &e) {
        qCWarning(lcServer) << "deleting layer" << idLayer << "failed:" << e.Text();
        return 10;
    }
    return 0;
}

// "(" integers separated by commas ")" and nothing else.
QVector<qint64> ElementIds(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\((\\d{1,18})(,\\d{1,18})*\\)$"));
    if (!form.match(text).hasMatch())
        throw MethodError(QStringLiteral("Неверный список элементов: ожидаются целые числа через запятую в скобках"));
    QVector<qint64> ids;
    for (const QString &part : text.mid(1, text.size() - 2).split(QLatin1Char(',')))
        ids << part.toLongLong();
    return ids;
}

// Moves elements (of the kinds of the mode) of the layer's object into an element layer; every
// element moved lies in a contour the role may edit.
void MoveElements(MethodContext &c, int idLayer, const QString &text)
{
    const QVector<qint64> ids = ElementIds(text);
    const int idObject = Edited(c, LayerObject(c, idLayer));
    SqlDb &db = c.Db();
    if (db.Scalar(QStringLiteral("SELECT Tip FROM SchemLayers WHERE Id = ?"), {idLayer}).toInt() != 0)
        throw MethodError(QStringLiteral("Слой %1 не является слоем элементов").arg(idLayer));
    constexpr int kChunk = 500;
    auto chunk = [&](int from, QVariantList params) {
        const int n = qMin(kChunk, int(ids.size()) - from);
        for (int i = 0; i < n; ++i)
            params << ids[from + i];
        return std::make_pair(QStringLiteral("?,").repeated(n).chopped(1), params);
    };
    for (int from = 0; from < ids.size(); from += kChunk) {
        const auto [marks, params] = chunk(from, {idObject});
        SqlQuery q(db, QStringLiteral("SELECT DISTINCT IdKontur FROM Schem WHERE IdObject = ? AND Id IN (%1)").arg(marks));
        q.BindAll(params);
        while (q.Next()) {
            const QString refusal = rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), idObject, q.Value(0).toInt());
            if (!refusal.isEmpty())
                throw MethodError(refusal);
        }
    }
    db.Begin();
    try {
        for (int from = 0; from < ids.size(); from += kChunk) {
            const auto [marks, params] = chunk(from, {idLayer, idObject});
            db.Exec(QStringLiteral("UPDATE Schem SET IdLayer = ? WHERE IdObject = ? AND Id IN (%1)").arg(marks), params);
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void StorePreset(MethodContext &c, int idLayer)
{
    LayerObject(c, idLayer);
    const int tip = c.Db().Scalar(QStringLiteral("SELECT Tip FROM SchemLayers WHERE Id = ?"), {idLayer}).toInt();
    if (tip < 1 || tip > 5)
        throw MethodError(QStringLiteral("Шаблон создается только из слоя подложки"));
    c.Db().Exec(QStringLiteral("INSERT INTO LayerPresets (Tip, Caption, Params, MinScale, MaxScale) "
                               "SELECT Tip, Caption, Params, MinScale, MaxScale FROM SchemLayers WHERE Id = ?"),
                {idLayer});
}

// A template made a top-level layer of the session's object.
void LayerFromPreset(MethodContext &c, int idPreset)
{
    SqlQuery q(c.Db(), QStringLiteral("SELECT Tip, Caption, Params, MinScale, MaxScale FROM LayerPresets WHERE Id = ?"));
    q.Bind(1, idPreset);
    if (!q.Next())
        throw MethodError(QStringLiteral("Шаблон слоя %1 не найден").arg(idPreset));
    const int tip = q.Value(0).toInt();
    const QVariant caption = q.Value(1), params = q.Value(2);
    const int minScale = q.Value(3).toInt(), maxScale = q.Value(4).toInt();
    q.Reset();
    AddLayer(c, Edited(c, c.SessionObject()), 0, tip, caption, params, minScale, maxScale);
}

} // namespace

// The object's layers changed since a moment, a parent before its children.
void SynhroLayers(MethodContext &c, const QString &since)
{
    c.Position(QStringLiteral("dspSynhro"),
               QStringLiteral("SELECT %1 FROM SchemLayers t WHERE t.IdObject = ? AND t.WhenUpdated >= ? AND %2 "
                              "ORDER BY (SELECT COUNT(*) FROM SchemLayerAncestors a WHERE a.Id = t.Id), t.WhenUpdated, t.Id")
                   .arg(kRowFields, c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
               {c.Int(1), since});
}

void RegisterLayerMethods(MethodRegistry &r)
{
    // SchemLayers(A, B, Text, Mode). Every mode checks that the role may open the object it
    // touches: the object named (mode 10), the object of the layer named, or, for a new
    // top-level layer, the user's current object; the modes that change layers need the edit
    // level in that object, moving elements besides the edit right in their contours, storing a
    // template the reference book's key. Mode 0 is read at start-up before the object's access
    // test and gives no rows for an object the role cannot open.
    const MethodAccess in = MethodAccess::LoggedIn();
    const MethodAccess edit = MethodAccess::Key("fn_Edit", AccLevel::Edit);
    r.Add(QStringLiteral("SchemLayers"),
          MethodRule::PerMode(3, {{0, in}, {1, edit}, {3, edit}, {4, edit}, {5, edit}, {10, MethodAccess::Object(0)}, {12, edit},
                                  {13, edit}, {14, edit}, {20, in},
                                  {21, MethodAccess::Key("Spravochnik_LayerPresets", AccLevel::Edit)}, {22, edit}}),
          [](MethodContext &c) {
        c.Need(4);
        const int a = c.Int(0), b = c.Int(1), mode = c.Int(3);
        switch (mode) {
        case 0:
            c.Position(kDop,
                       QStringLiteral("SELECT %1 FROM SchemLayers t WHERE t.IdObject = ? AND t.IdFrom = ? AND %2 "
                                      "ORDER BY t.Ord, t.Id")
                           .arg(kRowFields, c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
                       {b, a});
            break;
        case 1:
            NewLayer(c, a, b);
            break;
        case 3:
            Edited(c, LayerObject(c, a));
            c.Position(kDop,
                       QStringLiteral("SELECT %1, t.IsVisible AS Vis, t.IsLocked AS Lock FROM SchemLayers t WHERE t.Id = ? AND %2")
                           .arg(kRowFields, c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
                       {a},
                       ProviderAccess::Table(QStringLiteral("SchemLayers"))
                           .Update({QStringLiteral("Caption"), QStringLiteral("IdFrom"), QStringLiteral("IsVisible"),
                                    QStringLiteral("IsLocked"), QStringLiteral("MinScale"), QStringLiteral("MaxScale"),
                                    QStringLiteral("Params")})
                           .Alias(QStringLiteral("Vis"), QStringLiteral("IsVisible"))
                           .Alias(QStringLiteral("Lock"), QStringLiteral("IsLocked"))
                           .CheckedByMethod());   // Edited: the layer's object is open for editing
            break;
        case 4:
            StoreTree(c, c.Str(2));
            break;
        case 5:
            return QVariant(DeleteLayer(c, a));
        case 10:
            c.Position(kDop, QStringLiteral("SELECT Id, Caption FROM SchemLayers WHERE IdObject = ? AND Tip = 0 ORDER BY Ord, Id"), {a});
            break;
        case 12:
        case 13:
        case 14:
            MoveElements(c, a, c.Str(2));
            break;
        case 20:
            c.Position(kDop, QStringLiteral("SELECT Id, Caption FROM LayerPresets ORDER BY Caption, Id"));
            break;
        case 21:
            StorePreset(c, a);
            break;
        case 22:
            LayerFromPreset(c, a);
            break;
        }
        return QVariant();
    });
}
