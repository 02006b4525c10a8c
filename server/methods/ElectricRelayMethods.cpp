// The relay protection records of switching devices: ReleZazhita (IdRec, IdParent, IdObject,
// IdSchem, Mode): 0 the list of the device's records, 1 a new record positioned for writing,
// 2 one record (writable when the device may be changed), 3 deletes one. Reads need the object
// open; changes need "Dat_ELECTRO_ComApp" at Edit level in the device's contour (an element of an
// internal scheme: in contour 0).
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

const QString kRelayKey = QStringLiteral("Dat_ELECTRO_ComApp");
const QString kRelayTable = QStringLiteral("EL_ReleZazhita");
const QStringList kRelayFields = {QStringLiteral("Tip"),       QStringLiteral("UstavkaI"), QStringLiteral("UstavkaT"),
                                  QStringLiteral("DateSetup"), QStringLiteral("DateTO"),   QStringLiteral("Prin"),
                                  QStringLiteral("Prim")};

int RelayObject(MethodContext &c)
{
    const int named = c.Int(2);
    const int object = named > 0 ? named : c.SessionObject();
    if (object <= 0 || !rights::ObjectOpen(c.Session(), object))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("объект недоступен"));
    return object;
}

// Empty when the session may change the device's records; else the refusal.
QString RelayEditRefusal(MethodContext &c, int object, int idParent, int idSchem)
{
    if (idSchem == 0) {
        const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {object, idParent});
        // The right first: a role that may not change tells nothing of what exists.
        if (rights::KeyLevel(c.Session(), kRelayKey, k.isValid() ? k.toInt() : 0) < 2)
            return AccessDeniedPrefix + QStringLiteral("нет права на изменение коммутационного аппарата");
        if (!k.isValid())
            return QStringLiteral("Элемент не найден");
        return QString();
    }
    if (idSchem < 0 || rights::KeyLevel(c.Session(), kRelayKey, 0) < 2)
        return AccessDeniedPrefix + QStringLiteral("нет права на изменение коммутационного аппарата");
    return QString();
}

void PositionRelayRecord(MethodContext &c, int object, int id, int idParent, int idSchem, bool writable)
{
    // A writable record is the device's own; a read takes the record by id.
    QString sql = QStringLiteral("SELECT IdObject, Id, %1 FROM EL_ReleZazhita WHERE IdObject = ? AND Id = ?").arg(kRelayFields.join(QStringLiteral(", ")));
    QVariantList params{object, id};
    if (writable) {
        sql += QStringLiteral(" AND IdParent = ? AND IdSchem = ?");
        params << idParent << idSchem;
    }
    c.Position(kSpisok, sql, params,
               writable ? ProviderAccess::Table(kRelayTable)
                              .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                              .Update(kRelayFields)
                              .CheckedByMethod()
                        : ProviderAccess::ReadOnly());
}

QVariant ReleZazhita(MethodContext &c)
{
    const int id = c.Int(0), idParent = c.Int(1), idSchem = c.Int(3), mode = c.Int(4);
    const int object = RelayObject(c);
    SqlDb &db = c.Db();
    switch (mode) {
    case 0:
        c.Position(kSpisok,
                   QStringLiteral("SELECT Id, Tip, UstavkaI, UstavkaT FROM EL_ReleZazhita WHERE IdObject = ? AND IdParent = ? AND IdSchem = ? "
                                  "ORDER BY Id"),
                   {object, idParent, idSchem});
        return QVariant();
    case 1: {
        const QString refusal = RelayEditRefusal(c, object, idParent, idSchem);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        const int newId = db.InTransaction([&] {
            const int n = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM EL_ReleZazhita WHERE IdObject = ?"), {object}).toInt();
            db.Exec(QStringLiteral("INSERT INTO EL_ReleZazhita (IdObject, Id, IdParent, IdSchem) VALUES (?, ?, ?, ?)"), {object, n, idParent, idSchem});
            return n;
        });
        PositionRelayRecord(c, object, newId, idParent, idSchem, true);
        return newId;
    }
    case 2:
        PositionRelayRecord(c, object, id, idParent, idSchem, RelayEditRefusal(c, object, idParent, idSchem).isEmpty());
        return QVariant();
    case 3: {
        const QString refusal = RelayEditRefusal(c, object, idParent, idSchem);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        db.Exec(QStringLiteral("DELETE FROM EL_ReleZazhita WHERE IdObject = ? AND Id = ? AND IdParent = ? AND IdSchem = ?"),
                {object, id, idParent, idSchem});
        return db.Changes();
    }
    }
    throw MethodError(QStringLiteral("Неизвестный режим записей РЗиА: %1").arg(mode));
}

} // namespace

void RegisterElectricRelayMethods(MethodRegistry &r)
{
    // Reads need the object open; changes are checked against the device in the body.
    r.Add(QStringLiteral("ReleZazhita"),
          MethodRule::PerMode(4, {{0, MethodAccess::Object(2)}, {1, MethodAccess::Object(2)}, {2, MethodAccess::Object(2)},
                                  {3, MethodAccess::Object(2)}}),
          ReleZazhita);
}

void SeedDemoElectricRelay(SqlDb &db, int idObject)
{
    // QS-1: its further fields and two relay protection records.
    db.Exec(QStringLiteral("UPDATE EL_ComAppInfo SET PeremInfo = 'Перенесен с опоры Оп-3 в 2018 г.', ZemlyaNogiInfo = 'Есть, с ручным приводом', "
                           "Prim = 'Осмотр раз в год' WHERE IdObject = ? AND Id = 9211"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_ReleZazhita (IdObject, Id, IdParent, IdSchem, Tip, UstavkaI, UstavkaT, DateSetup, DateTO, Prin, Prim) "
                           "SELECT ?1, 1, 9211, 0, 'МТЗ', 600, 0.5, '2013-03-01T00:00:00.000', '2023-09-14T00:00:00.000', 0, 'Первая ступень' "
                           "WHERE EXISTS (SELECT 1 FROM Schem WHERE IdObject = ?1 AND Id = 9211) UNION ALL "
                           "SELECT ?1, 2, 9211, 0, 'ТО', 1500, 0.05, '2013-03-01T00:00:00.000', '2023-09-14T00:00:00.000', 0, '' "
                           "WHERE EXISTS (SELECT 1 FROM Schem WHERE IdObject = ?1 AND Id = 9211)"),
            {idObject});
}
