// The area elements' own methods: the row of a free line or polygon (EditLinePolygon), the
// consumers of a building and the networks of its address (BuildingInfo), the place of an
// electric substation on the one-line scheme (ElectricOneLineSchem).
#include "MethodRegistry.h"
#include "Access.h"
#include "ProviderNames.h"
#include "ElemSchems.h"
#include "OneLineSchemGen.h"
#include "ConsumerCards.h"
#include "ServerSession.h"
#include "DataChecks.h"
#include "Edges.h"
#include "SourceTempers.h"
#include "db/SqlDb.h"

namespace {

const QString kBuilding = QStringLiteral("dspBuilding");
constexpr int kLineTip = 6;
constexpr int kPotrTip = 1;
constexpr int kBuildTip = 5;

// EditLinePolygon(var Id, var IdNetwork, Mode): 1 positions dspSchema on the free line of the
// session's object (a new row for an id of 0 or less, its id given back); 2 deletes it.
QVariant EditLinePolygon(MethodContext &c)
{
    c.Need(3);
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject();
    int id = c.Int(0);
    switch (c.Int(2)) {
    case 1: {
        const bool stored = id > 0 && db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                                {idObject, id, kLineTip})
                                          .isValid();
        ProviderAccess access = ElementRowAccess(c, idObject, stored ? StoredKontur(db, idObject, id) : 0);
        if (!stored) {
            if (id > 0)
                throw MethodError(QStringLiteral("Линия %1 не найдена").arg(id));
            // A new id only for a role that may add the line: a refused call hands out none.
            if (const QString refusal = rights::ObjectEditRefusal(c.Session(), idObject); !refusal.isEmpty())
                throw MethodError(refusal);
            id = NextElementId(db, idObject);
            c.Set(0, id);
            // The row written must be of the session's object: the scope of the query refuses
            // another "IdObject".
            access = access.Insert({QStringLiteral("IdObject")})
                         .Fixed(QStringLiteral("Id"), id)
                         .Fixed(QStringLiteral("Tip"), kLineTip);
        }
        c.Position(kSchema, QStringLiteral("SELECT * FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                   {idObject, id, kLineTip}, access);
        return QVariant();
    }
    case 2: {
        const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                          {idObject, id, kLineTip});
        if (!kontur.isValid())
            return 0;
        if (kontur.toInt() > 0 && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur.toInt()) < int(AccLevel::Delete))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 закрыт на редактирование").arg(kontur.toInt()));
        db.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, kLineTip});
        return db.Changes();
    }
    default:
        throw MethodError(QStringLiteral("Неизвестная операция линий: %1").arg(c.Int(2)));
    }
}

// The address of a building of the object; 0 without one.
int BuildingAddress(SqlDb &db, int idObject, int id)
{
    return db.Scalar(QStringLiteral("SELECT IdAddr FROM BuildingInfo WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
}

// Mode 5: a consumer in every network of the object that has none at the building's address,
// with the building's outline, contour and layer; the rows (Id, IdNetwork) made.
void CreateHeirs(MethodContext &c, int idObject, int building)
{
    SqlDb &db = c.Db();
    const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                      {idObject, building, kBuildTip});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Строение %1 не найдено").arg(building));
    CheckEditKontur(c, idObject, kontur.toInt());
    const int addr = BuildingAddress(db, idObject, building);
    QVector<int> networks;
    {
        SqlQuery q(db, QStringLiteral("SELECT n.IdNetwork FROM ObjectNetworks n WHERE n.IdObject = ? AND (? <= 0 OR NOT EXISTS ("
                                      "SELECT 1 FROM Schem p WHERE p.IdObject = n.IdObject AND p.Tip = ? AND p.IdNetwork = n.IdNetwork "
                                      "AND p.IdAddr = ?)) ORDER BY n.IdNetwork"));
        q.Bind(1, idObject);
        q.Bind(2, addr);
        q.Bind(3, kPotrTip);
        q.Bind(4, addr);
        while (q.Next())
            networks << q.Value(0).toInt();
    }
    QVariantList made;
    for (int network : networks) {
        const int id = NextElementId(db, idObject);
        db.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Shape, XMin, XMax, YMin, YMax, "
                               "IdAddr, WhoUpdated) SELECT IdObject, ?, ?, IdKontur, IdLayer, ?, Shape, XMin, XMax, YMin, YMax, ?, ? "
                               "FROM Schem WHERE IdObject = ? AND Id = ?"),
                {id, kPotrTip, network, addr, c.Session().UserId(), idObject, building});
        made << id;
    }
    QString ids = QStringLiteral("0");
    for (const QVariant &id : made)
        ids += QLatin1Char(',') + QString::number(id.toInt());
    c.Position(kBuilding, QStringLiteral("SELECT Id, IdNetwork FROM Schem WHERE IdObject = ? AND Tip = ? AND Id IN (%1) ORDER BY Id").arg(ids),
               {idObject, kPotrTip});
}

// BuildingInfo(var Id, A, B, Mode): 1 the building row of address Id, 3 the network layers with
// the consumers of address Id, 4 a consumer of address B in layer A made with the outline of
// building Id (its id, 0 refused), 7 the consumers of address Id in layer A, 5 the consumers made
// for a new building Id (dspBuilding), 8 the consumers of building Id (dspDop), 9 the networks in
// which the address Id has a consumer (dspBuilding).
QVariant BuildingInfo(MethodContext &c)
{
    c.Need(4);
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject();
    const int id = c.Int(0);
    const QString consumers = QStringLiteral("SELECT Id, IdNetwork FROM Schem WHERE IdObject = ? AND Tip = ? AND IdAddr = ? AND ? > 0 "
                                             "ORDER BY Id");
    switch (c.Int(3)) {
    case 1:
        PositionBuildingRow(c, idObject, id);
        break;
    case 3:
        PositionAddressLayers(c, idObject, id);
        break;
    case 4:
        return CreateAddressConsumer(c, idObject, id, c.Int(1), c.Int(2));
    case 7:
        PositionAddressConsumers(c, idObject, id, c.Int(1));
        break;
    case 5:
        CreateHeirs(c, idObject, id);
        break;
    case 6:
        SetBuildingKadastr(c);
        break;
    case 8: {
        const int addr = BuildingAddress(db, idObject, id);
        c.Position(kDop, consumers, {idObject, kPotrTip, addr, addr});
        break;
    }
    case 9:
        c.Position(kBuilding,
                   QStringLiteral("SELECT DISTINCT IdNetwork FROM Schem WHERE IdObject = ? AND Tip = ? AND IdAddr = ? AND ? > 0 "
                                  "ORDER BY IdNetwork"),
                   {idObject, kPotrTip, id, id});
        break;
    default:
        throw MethodError(QStringLiteral("Неизвестная операция строений: %1").arg(c.Int(3)));
    }
    return QVariant();
}

// ElectricOneLineSchem(var Id, var IdObject, 0, 0, 0, 202, ''): the one-line scheme holding the
// substation and the bus bar standing for it ("IdSchem", "CapSchem", "Id", "Tip"), the newest
// scheme where several hold it; no row where none does.
QVariant ElectricOneLineSchem(MethodContext &c)
{
    c.Need(7);
    if (c.Int(5) != 202)
        throw MethodError(QStringLiteral("Неизвестная операция однолинейной схемы: %1").arg(c.Int(5)));
    c.Position(kDop, QStringLiteral("SELECT e.IdSchem, s.Caption AS CapSchem, e.Id, e.Tip FROM ElemsSchemsContent e "
                                    "JOIN ElemsSchemsState st ON st.IdObject = e.IdObject AND st.Id = e.Id "
                                    "JOIN ElemSchems s ON s.IdObject = e.IdObject AND s.Id = e.IdSchem AND s.IdElem <= 0 "
                                    "WHERE e.IdObject = ? AND e.Tip = 850 AND st.LinkId = ? AND ? > 0 ORDER BY e.IdSchem DESC, e.Id LIMIT 1"),
               {c.Int(1), c.Int(0), c.Int(0)});
    return QVariant();
}

// IstokTempers(var IdNetwork, var Ids, 0, 0, 4): the supply radii ("Id", "RadiusG", "RadiusQ")
// of the listed sources (ids separated by commas) in the network. Modes 1 and 3: the actual
// monthly temperatures (SourceTempers.h).
QVariant IstokTempers(MethodContext &c)
{
    c.Need(5);
    if (c.Int(4) == 1 || c.Int(4) == 3) {
        c.Int(4) == 1 ? ReadSourceTempers(c) : FillSourceTempers(c);
        return QVariant();
    }
    if (c.Int(4) != 4)
        throw MethodError(QStringLiteral("Неизвестная операция источников: %1").arg(c.Int(4)));
    QStringList ids;
    for (const QString &part : c.Str(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список источников: \"%1\"").arg(part.left(40)));
        ids << QString::number(id);
    }
    if (ids.isEmpty())
        ids << QStringLiteral("0");
    c.Position(QStringLiteral("dspSpisok"),
               QStringLiteral("SELECT Id, RadiusG, RadiusQ FROM IstokRadius WHERE IdObject = ? AND IdNetwork = ? AND Id IN (%1) ORDER BY Id")
                   .arg(ids.join(QLatin1Char(','))),
               {c.SessionObject(), c.Int(0)});
    return QVariant();
}

} // namespace

void RegisterAreaMethods(MethodRegistry &r)
{
    const MethodAccess object = MethodAccess::LoggedIn();
    r.Add(QStringLiteral("EditLinePolygon"),
          MethodRule::PerMode(2, {{1, object}, {2, object.AndKey("fn_Edit", AccLevel::Edit)}}), EditLinePolygon);
    r.Add(QStringLiteral("BuildingInfo"),
          MethodRule::PerMode(3, {{1, object}, {3, object}, {4, object}, {5, object.AndKey("fn_Edit", AccLevel::Edit)}, {6, object.AndKey("Dat_Elems_GroupKadastr", AccLevel::Edit)}, {7, object},
                                 {8, object}, {9, object}}),
          BuildingInfo);
    r.Add(QStringLiteral("IstokTempers"), MethodRule::PerMode(4, {{1, object}, {3, object.AndKey("TempRezhim", AccLevel::Edit)}, {4, object}}),
          IstokTempers);
    // Mode 202, the scheme's cut-off zones (200), the areas of a scheme's devices (201, 203), and with a packet code the rows of a one-line scheme.
    std::vector<MethodRule::Mode> oneLine{{202, MethodAccess::Object(1)}, {200, MethodAccess::Object(1)}, {201, MethodAccess::Object(1)}, {203, MethodAccess::Object(1)}};
    // Generation: the lists open to readers, a new scheme with the schemes' key, an addition with
    // the key one-line schemes are changed with.
    oneLine.push_back({olgListTP, MethodAccess::Object(1)});
    oneLine.push_back({olgListCA, MethodAccess::Object(1)});
    oneLine.push_back({olgNewSchem, MethodAccess::Object(1).AndKey("Dat_TK_Schem", AccLevel::Edit)});
    oneLine.push_back({olgAddTP, MethodAccess::Object(1).AndKey("fn_Edit", AccLevel::Edit)});
    oneLine.push_back({olgAddCA, MethodAccess::Object(1).AndKey("fn_Edit", AccLevel::Edit)});
    for (int p : kGostPacketCodes)
        oneLine.push_back({p, MethodAccess::Object(1)});
    r.Add(QStringLiteral("ElectricOneLineSchem"), MethodRule::PerMode(5, oneLine),
          [](MethodContext &c) {
              const int op = c.Int(5);
              if (op == olgListTP || op == olgListCA || op == olgNewSchem || op == olgAddTP || op == olgAddCA)
                  return OneLineSchemGeneration(c);
              return op == 202 ? ElectricOneLineSchem(c) : op == 200 || op == 201 || op == 203 ? GostSchemArea(c) : ReadGostSchemRows(c);
          });
}
