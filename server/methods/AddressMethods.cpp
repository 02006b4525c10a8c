// The address register: address elements (region down to street) in AddrObjs and the houses of
// the streets in Houses, read by every logged-in user and changed at full access to
// "Dat_Addresses".
#include "MethodRegistry.h"
#include "db/SqlDb.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const char *const kAddrKey = "Dat_Addresses";

QString ElementRow()
{
    return QStringLiteral("SELECT Id, ParentId, Level, Caption, ShortCap, TypeCaption, FIAS_ID FROM AddrObjs WHERE Id = ?");
}
QString HouseRow()
{
    return QStringLiteral("SELECT Id, ParentId, Number, Block, Structure, PostalCode, FIAS_ID FROM Houses WHERE Id = ?");
}

ProviderAccess ElementEdit()
{
    return ProviderAccess::Table(QStringLiteral("AddrObjs"))
        .Update({QStringLiteral("Caption"), QStringLiteral("ShortCap"), QStringLiteral("TypeCaption"), QStringLiteral("FIAS_ID")})
        .NeedKey(kAddrKey);
}
ProviderAccess HouseEdit()
{
    return ProviderAccess::Table(QStringLiteral("Houses"))
        .Update({QStringLiteral("Number"), QStringLiteral("Block"), QStringLiteral("Structure"), QStringLiteral("PostalCode"),
                 QStringLiteral("FIAS_ID")})
        .NeedKey(kAddrKey);
}

// The member of the address parameters text that an element of this level fills; empty for a
// level the text does not carry.
QString ParamOfLevel(int level)
{
    switch (level) {
    case 1:
        return QStringLiteral("Region");
    case 3:
        return QStringLiteral("Area");
    case 4:
        return QStringLiteral("City");
    case 6:
    case 65:
        return QStringLiteral("Village");
    case 7:
        return QStringLiteral("Street");
    default:
        return {};
    }
}

// The address parameters of an element and its ancestors: each level's member set once, by the
// nearest element of that level. The walk stops at a missing parent or a cycle.
QString AddrParamsFrom(SqlDb &db, int idElement)
{
    QJsonObject o{{QStringLiteral("Region"), 0}, {QStringLiteral("Area"), 0}, {QStringLiteral("City"), 0},
                  {QStringLiteral("Village"), 0}, {QStringLiteral("Street"), 0}};
    QSet<int> seen;
    SqlQuery q(db, QStringLiteral("SELECT ParentId, Level FROM AddrObjs WHERE Id = ?"));
    int id = idElement;
    while (id > 0 && !seen.contains(id)) {
        seen.insert(id);
        q.Reset();
        q.BindAll({id});
        if (!q.Next())
            break;
        const QString member = ParamOfLevel(q.Value(1).toInt());
        if (!member.isEmpty() && o.value(member).toInt() == 0)
            o.insert(member, id);
        id = q.Value(0).toInt();
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// One row with the address parameters text.
void PositionParams(MethodContext &c, const QString &params)
{
    c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT ? AS AddrParams"), {params});
}

// One row whose first field is 1 when the deletion was refused, else 0.
void PositionRefusal(MethodContext &c, bool refused)
{
    c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT ? AS Refused"), {refused ? 1 : 0});
}

bool HouseInUse(SqlDb &db, int idHouse)
{
    return db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM BuildingInfo WHERE IdAddr = ?)"), {idHouse}).toInt() != 0;
}

bool ElementInUse(SqlDb &db, int idElement)
{
    return db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM AddrObjs WHERE ParentId = ?) "
                                    "OR EXISTS (SELECT 1 FROM Houses WHERE ParentId = ?)"),
                     {idElement, idElement})
               .toInt()
        != 0;
}

} // namespace

void RegisterAddressMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::LoggedIn();
    const MethodAccess edit = MethodAccess::Key(kAddrKey, AccLevel::Edit);
    const MethodAccess remove = MethodAccess::Key(kAddrKey, AccLevel::Delete);
    // Addresses(Id, Mode): reads 1-7, an element 11 (new under Id), 12, 13 (delete), a house 21
    // (new on street Id), 22, 23 (delete).
    r.Add(QStringLiteral("Addresses"),
          MethodRule::PerMode(1, {{1, read}, {2, read}, {3, read}, {4, read}, {5, read}, {6, read}, {7, read},
                                  {11, edit}, {12, edit}, {13, remove}, {21, edit}, {22, edit}, {23, remove}}),
          [](MethodContext &c) {
              c.Need(2);
              const int id = c.Int(0);
              SqlDb &db = c.Db();
              const QString dsp = QStringLiteral("dspDop");
              switch (c.Int(1)) {
              case 1:
                  c.Position(dsp, QStringLiteral("SELECT Id, Caption, TypeCaption FROM AddrObjs WHERE Level = 1 ORDER BY Caption, Id"));
                  break;
              case 2:
                  c.Position(dsp, QStringLiteral("SELECT Id AS ID, Level, Caption, TypeCaption FROM AddrObjs "
                                                 "WHERE ParentId = ? AND Id <> ParentId ORDER BY Caption, Id"),
                             {id});
                  break;
              case 3:
                  c.Position(dsp, QStringLiteral("SELECT Id, Number, Block, Structure, PostalCode FROM Houses WHERE ParentId = ? ORDER BY Id"),
                             {id});
                  break;
              case 4: {
                  const QVariant street = db.Scalar(QStringLiteral("SELECT ParentId FROM Houses WHERE Id = ?"), {id});
                  PositionParams(c, AddrParamsFrom(db, street.isNull() ? 0 : street.toInt()));
                  break;
              }
              case 5:
                  PositionParams(c, AddrParamsFrom(db, id));
                  break;
              case 6:
                  c.Position(dsp, QStringLiteral("SELECT h.Number, h.Block, h.Structure, a.ShortCap, a.Caption AS StreetCap "
                                                 "FROM Houses h LEFT JOIN AddrObjs a ON a.Id = h.ParentId WHERE h.Id = ?"),
                             {id});
                  break;
              case 7:
                  c.Position(dsp, QStringLiteral("SELECT Id, Caption, TypeCaption FROM AddrObjs WHERE Level = 7 ORDER BY Caption, Id"));
                  break;
              case 11:
                  // The row is made now without parent and level, so that no list shows it until
                  // the client's apply gives it both; the parent is the server's, whatever the
                  // delta says.
                  db.Exec(QStringLiteral("INSERT INTO AddrObjs (ParentId, Level) VALUES (0, 0)"));
                  c.Position(dsp, ElementRow(), {int(db.LastInsertId())},
                             ElementEdit()
                                 .Update({QStringLiteral("Level"), QStringLiteral("Caption"), QStringLiteral("ShortCap"),
                                          QStringLiteral("TypeCaption"), QStringLiteral("FIAS_ID")})
                                 .Fixed(QStringLiteral("ParentId"), std::max(id, 0)));
                  break;
              case 12:
                  c.Position(dsp, ElementRow(), {id}, ElementEdit());
                  break;
              case 13: {
                  const bool refused = ElementInUse(db, id);
                  if (!refused)
                      db.Exec(QStringLiteral("DELETE FROM AddrObjs WHERE Id = ?"), {id});
                  PositionRefusal(c, refused);
                  break;
              }
              case 21:
                  // Without a street until the apply, as a new element above.
                  db.Exec(QStringLiteral("INSERT INTO Houses (ParentId) VALUES (0)"));
                  c.Position(dsp, HouseRow(), {int(db.LastInsertId())}, HouseEdit().Fixed(QStringLiteral("ParentId"), std::max(id, 0)));
                  break;
              case 22:
                  c.Position(dsp, HouseRow(), {id}, HouseEdit());
                  break;
              case 23: {
                  const bool refused = HouseInUse(db, id);
                  if (!refused)
                      db.Exec(QStringLiteral("DELETE FROM Houses WHERE Id = ?"), {id});
                  PositionRefusal(c, refused);
                  break;
              }
              }
              return QVariant();
          });
}
