// The element metadata's server side: user-defined parameters of the element types, client
// queries in the client's SQL dialect, and new dictionary rows from the imports.
#include "MethodRegistry.h"
#include "Cards.h"
#include "ServerEngine.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "dialect/ClientWrite.h"
#include "dialect/SqlTokens.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kUserParamsKey = "Dat_UsersParams";

QString DopParamsRow() { return QStringLiteral("SELECT Id, Cap, aType, OrderNum, ListValues FROM DopParams WHERE Id = ?"); }

ProviderAccess DopParamsEdit()
{
    return ProviderAccess::Table(QStringLiteral("DopParams"))
        .Update({QStringLiteral("Cap"), QStringLiteral("aType"), QStringLiteral("OrderNum"), QStringLiteral("ListValues")})
        .NeedKey(kUserParamsKey);
}

// TableQuery(Table, {"Table","Field","Value"}, 1): a new row of a dictionary; its id.
QVariant NewDictionaryRow(MethodContext &c)
{
    const QString table = c.Str(0);
    const QJsonObject o = ClientJson(c.Str(1)).object();
    const QString field = o.value(QStringLiteral("Field")).toString();
    const QJsonValue value = o.value(QStringLiteral("Value"));
    if (o.value(QStringLiteral("Table")).toString().compare(table, Qt::CaseInsensitive) != 0 || field.isEmpty() || !value.isString())
        throw MethodError(QStringLiteral("Неверное описание новой записи справочника"));
    SqlDb &db = c.Db();
    SqlQuery q(db, QStringLiteral("SELECT Name, AccKey FROM ClientTables WHERE Name = ? AND Kind = 1 AND AccKey <> ''"));
    q.Bind(1, table);
    if (!q.Next())
        throw MethodError(QStringLiteral("Таблица \"%1\" не является справочником").arg(table));
    const QString name = q.Value(0).toString();
    if (rights::KeyLevel(c.Session(), q.Value(1).toString()) < 2)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на изменение справочника \"%1\"").arg(name));
    QString column;
    for (const QString &f : db.TableFields(name))
        if (f.compare(field, Qt::CaseInsensitive) == 0 && f.compare(QLatin1String("Id"), Qt::CaseInsensitive) != 0)
            column = f;
    if (column.isEmpty())
        throw MethodError(QStringLiteral("В справочнике \"%1\" нет поля \"%2\"").arg(name, field));
    // Both names are the schema's own spelling, checked above.
    db.Exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(name, column), {value.toString()});
    return int(db.LastInsertId());
}

} // namespace

void RegisterMetaMethods(MethodRegistry &r)
{
    // DopParams(Id or type code, object, 0, Mode): 0 the definitions of a type into dspDop,
    // 1 a new definition of a type, 2 one definition, 3 deletes one (with its values); 4 and 5
    // an element's values (methods/Cards.h); 6 the definitions of every type with their type
    // (ObjType), a type's in the order of mode 0.
    r.Add(QStringLiteral("DopParams"),
          MethodRule::PerMode(3, {{0, MethodAccess::Object(1)},
                                  {1, MethodAccess::Object(1).AndKey(kUserParamsKey, AccLevel::Edit)},
                                  {2, MethodAccess::Object(1)},
                                  {3, MethodAccess::Object(1).AndKey(kUserParamsKey, AccLevel::Delete)},
                                  {4, MethodAccess::Object(1)},
                                  {5, MethodAccess::Object(1).AndKey(kUserParamsKey, AccLevel::Edit)},
                                  {6, MethodAccess::Object(1)}}),
          [](MethodContext &c) {
              c.Need(4);
              switch (c.Int(3)) {
              case 0:
                  c.Position(QStringLiteral("dspDop"),
                             QStringLiteral("SELECT Id, Cap, aType, OrderNum, ListValues FROM DopParams WHERE ObjType = ? ORDER BY OrderNum, Id"),
                             {c.Int(0)});
                  break;
              case 1:
                  c.Db().Exec(QStringLiteral("INSERT INTO DopParams (ObjType) VALUES (?)"), {c.Int(0)});
                  c.Position(QStringLiteral("dspDop"), DopParamsRow(), {int(c.Db().LastInsertId())}, DopParamsEdit());
                  break;
              case 2:
                  c.Position(QStringLiteral("dspDop"), DopParamsRow(), {c.Int(0)}, DopParamsEdit());
                  break;
              case 3:
                  c.Db().Exec(QStringLiteral("DELETE FROM DopParams WHERE Id = ?"), {c.Int(0)});
                  break;
              case 4:
                  PositionElemDopParams(c);
                  break;
              case 5:
                  return QVariant(StoreElemDopParams(c));
              case 6:
                  c.Position(QStringLiteral("dspDop"),
                             QStringLiteral("SELECT Id, Cap, aType, OrderNum, ListValues, ObjType FROM DopParams ORDER BY ObjType, OrderNum, Id"), {});
                  break;
              }
              return QVariant();
          });

    // ClientQuery(Text): positions dspDop on the rows of a read-only query in the client's
    // dialect, confined to the objects open to the session's role. A write (ClientWrite.h) runs
    // only in a form the gate knows, with that form's access key, and answers the rows changed.
    r.Add(QStringLiteral("ClientQuery"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(1);
        // Measured before anything reads it.
        clientsql::CheckTextSize(c.Str(0));
        if (IsClientWrite(c.Str(0)))
            return QVariant(RunClientWrite(c, c.Str(0)));
        const TClientQuery q = TranslateClientQuery(c, c.Str(0));
        c.Position(QStringLiteral("dspDop"), q.sql, q.params, ProviderAccess::ReadOnly(), c.Engine().Config().clientQueryTimeoutMs);
        return QVariant();
    });

    // TableQuery(Table, Json, Mode): 1 adds a dictionary row and answers its id.
    r.Add(QStringLiteral("TableQuery"), MethodRule::PerMode(2, {{1, MethodAccess::LoggedIn()}}), [](MethodContext &c) {
        c.Need(3);
        return NewDictionaryRow(c);
    });
}
