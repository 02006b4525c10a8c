// The consumer cards' own rows: the system row of a consumer per network (PotrSystems), the
// drainage outlet beside the card rows, the tenants of an address (Arendators), the cadastral
// plots of an object (Kadastr 1), the device readings of the integration bus (GetDispValues), and
// the building modes of BuildingInfo these cards use.
#include "ConsumerCards.h"
#include "DataChecks.h"
#include "Edges.h"
#include "LoadSummary.h"
#include "MapCards.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "platform/core/IntegrationBus.h"
#include <QDateTime>

namespace {

// Answers requests by running SQL and placing the result in a named provider, which carries the
// list of columns a client may write back. Rights come first: a request works out which keys the
// session holds, and that decides between an editable row, a read-only one or an unsaved row of
// defaults. The anonymous-namespace handlers are reached through RegisterConsumerCardMethods,
// while the Position functions, CreateAddressConsumer and RekeySystemRows take their object and
// address from a caller. Consumers, buildings and plots share the table Schem and are told apart
// by Tip, and an address ties consumers, building rows and tenants together. The two functions at
// the end fill a database with sample rows for these queries.
const QString kSystemRows = QStringLiteral("dspPotrSystem");
const QString kBuildingRows = QStringLiteral("dspBuilding");
constexpr int kConsumerTip = 1;
constexpr int kBuildingTip = 5;

// A key and the columns of a system row it governs.
struct SystemKey
{
    // Null marks an unused slot of SystemKind::keys; WritableSystemColumns tests for it before
    // converting the text.
    const char *key;
    // Separated by bare commas: the list is split without trimming, so a space would become part
    // of a column name.
    const char *columns;
};

// The system kinds of consumers: the table the workbook import writes, the code prefix its key
// Cod carries, a condition on its rows, and the keys of its columns.
struct SystemKind
{
    // Matched by KindOf against argument 5 of PotrSystems.
    int kind;
    // Put into the SQL as text, because a table name cannot be bound as a parameter; it has to
    // stay a constant of this program.
    const char *table;
    // Cod is this prefix followed by the consumer's Id, so consumer 17 of kind 9 has 'HVS_17'.
    // RekeySystemRows relies on the same form to recognise a generated code.
    const char *prefix;
    // Appended directly after "Id = ?", so a non-empty condition starts with a space and AND. It
    // narrows the row to read in mode 0 of PotrSystems; the insert and RekeySystemRows do not use
    // it.
    const char *where;
    SystemKey keys[2];
};
// A new kind needs its table to have IdObject, Id and Cod, since the insert and the rekeying name
// them. A column left out of the key lists can be read but is not offered for writing.
const SystemKind kSystemKinds[] = {
    {9, "HVS_Source", "HVS_", " AND IdPeriod = 0",
     {{"Dat_PotrHydro_Main", "Rashod,IsGColonka"},
      {"Dat_PotrHydro_Nasos", "PNS_Napor,PNS_Sopr,PNS_Kol,PNS_Schem,PNS_IsDopNapor,PNS_DopNapor"}}},
    {10, "Drain_Source", "Drain_", "", {{"Dat_PotrDrain_Main", "Rashod"}, {nullptr, nullptr}}},
    {11, "TKO_Source", "TKO_", "", {{"Dat_PotrTKO_Main", "Rashod,KonteinersQuant,KonteinersWork,Operator"}, {nullptr, nullptr}}},
    {12, "Electro_Source", "Electro_", "",
     {{"Dat_ELECTRO_Potr", "Rashod,InWork,IsA,IsB,IsC,IsZ,P,Q,S,cosF,IP,IQ,I,Rekvizitu,Phones,DogPeredach,DogPostavka,PrinEdge,Tip,Category"},
      {nullptr, nullptr}}},
};

// Returns a reference into the static table, so the result may be kept for the whole call. The
// heat kinds are not listed here; PotrSystems hands them to HeatPotrSystems before it looks a kind
// up.
const SystemKind &KindOf(int kind)
{
    for (const SystemKind &k : kSystemKinds)
        if (k.kind == kind)
            return k;
    throw MethodError(QStringLiteral("Неизвестный вид системы потребителя: %1").arg(kind));
}

// The contour of a consumer of the object; raises when the object has no such consumer.
int ConsumerKontur(SqlDb &db, int idObject, int id)
{
    // The Tip condition makes a building or plot with the same Id count as not found, so a system
    // row is not attached to an element that is no consumer.
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, kConsumerTip});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Потребитель %1 не найден").arg(id));
    return k.toInt();
}

// The columns of a system row the session may change in the contour.
QStringList WritableSystemColumns(ServerSession &s, const SystemKind &k, int kontur)
{
    QStringList out;
    for (const SystemKey &key : k.keys)
        if (key.key && rights::KeyLevel(s, QString::fromLatin1(key.key), kontur) >= int(AccLevel::Edit))
            out << QString::fromLatin1(key.columns).split(QLatin1Char(','));
    return out;
}

// The keys of the building pages of the cards; any of them at level 2 changes the building row
// and the tenants of an address.
const char *const kBuildingKeys[] = {"Dat_PotrHydro_DopInfo", "Dat_PotrDrain_DopInfo", "Dat_PotrTKO_DopInfo", "Dat_ELECTRO_Potr",
                                     "Dat_Potr_DopInfo", "Dat_CTP_DopInfo"};

// One sufficient key is enough, and the search stops at it. The keys are asked for without a
// contour, unlike those of the system rows, because an address or a tenant is not looked up in a
// contour here.
bool MayChangeBuilding(ServerSession &s)
{
    for (const char *key : kBuildingKeys)
        if (rights::KeyLevel(s, QString::fromLatin1(key)) >= int(AccLevel::Edit))
            return true;
    return false;
}

// The raising form of MayChangeBuilding, for operations that write at once. Operations that only
// open a row use the boolean and fall back to a read-only view.
void NeedBuildingRight(ServerSession &s)
{
    if (!MayChangeBuilding(s))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять данные строения"));
}

// PotrSystems(Id, IdObject, IdKontur, var IspDiam, -1, Kind, Mode): 0 positions dspPotrSystem on
// the consumer's system row of the kind and answers the rows positioned (a role that may change
// none of its columns gets an unsaved row of defaults when there is none); 1 makes the row.
QVariant PotrSystems(MethodContext &c)
{
    c.Need(7);
    // Must come before KindOf, which raises for a kind missing from kSystemKinds.
    if (IsHeatSystemKind(c.Int(5)))
        return HeatPotrSystems(c);
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject(), id = c.Int(0);
    const SystemKind &k = KindOf(c.Int(5));
    // Raises for an unknown consumer before a mode runs, so mode 1 cannot make a system row for an
    // Id without a consumer. The contour it returns also decides which keys count.
    const int kontur = ConsumerKontur(db, idObject, id);
    const QString table = QString::fromLatin1(k.table);
    const QStringList writable = WritableSystemColumns(c.Session(), k, kontur);
    switch (c.Int(6)) {
    case 0: {
        const QString row = QStringLiteral("SELECT * FROM %1 WHERE IdObject = ? AND Id = ?%2").arg(table, QString::fromLatin1(k.where));
        // Repeats the condition of the row query, so for kind 9 a row of another IdPeriod does not
        // count as stored.
        const bool stored = db.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = ? AND Id = ?%2").arg(table, QString::fromLatin1(k.where)),
                                      {idObject, id})
                                .isValid();
        if (!stored && writable.isEmpty()) {
            // The defaults the table gives a new row, never stored.
            QStringList cols;
            for (const QString &f : db.TableFields(table)) {
                const QVariant def = db.Scalar(QStringLiteral("SELECT dflt_value FROM pragma_table_info(?) WHERE name = ?"), {table, f});
                if (f.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) == 0)
                    cols << QString::number(idObject) + QStringLiteral(" AS IdObject");
                else if (f.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0)
                    cols << QString::number(id) + QStringLiteral(" AS Id");
                else if (f.compare(QLatin1String("Cod"), Qt::CaseInsensitive) == 0)
                    cols << QStringLiteral("'%1%2' AS Cod").arg(QString::fromLatin1(k.prefix)).arg(id);
                else
                    cols << (def.isNull() ? QStringLiteral("NULL") : def.toString()) + QStringLiteral(" AS ") + f;
            }
            // The three key columns are made from integers and a constant prefix, so this
            // statement needs no parameters.
            c.Position(kSystemRows, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")));
            // Answers 1 although nothing is stored, because the provider does hold one row.
            return 1;
        }
        // The update list is exactly what the session's keys allow, and CheckedByMethod goes with
        // it because the rights were worked out above. Without writable columns the stored row is
        // opened read-only.
        const ProviderAccess access = writable.isEmpty() ? ProviderAccess::ReadOnly()
                                                         : ProviderAccess::Table(table)
                                                               .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                                                               .Update(writable)
                                                               .CheckedByMethod();
        c.Position(kSystemRows, row, {idObject, id}, access);
        // Zero is possible only for a session that may edit: the provider is then open on an empty
        // result, and mode 1 can create the row.
        return stored ? 1 : 0;
    }
    case 1:
        if (writable.isEmpty())
            throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять данные потребителя"));
        // Only the key and Cod are given, so the other columns take the table's defaults. If the
        // row is already there, the insert is ignored and the answer is 0 instead of an error.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id, Cod) VALUES (?, ?, ?)").arg(table),
                {idObject, id, QString::fromLatin1(k.prefix) + QString::number(id)});
        return db.Changes();
    default:
        // Mode 2 is registered for PotrSystems too, but for the kinds of kSystemKinds it ends
        // here.
        throw MethodError(QStringLiteral("Неизвестная операция систем потребителя: %1").arg(c.Int(6)));
    }
}

// Arendators(Id, IdAddress, Mode): 1 the tenants of the address (dspDop), 2 one tenant's row to
// change, 3 a new tenant of the address and its row, 4 deletes tenant Id.
QVariant Arendators(MethodContext &c)
{
    c.Need(3);
    SqlDb &db = c.Db();
    const int id = c.Int(0), addr = c.Int(1);
    const QString columns = QStringLiteral("Id, IdAddr, Cap, Dogovor, Dogovor_Data, Otvet, Phone, RashodHVS, Nagr_Otop, Nagr_Gvs, "
                                           "Nagr_Vent, DopInfo");
    // IdAddr is selected but missing from this list, so editing a tenant cannot move it to another
    // address. The same access serves modes 2 and 3.
    const ProviderAccess edit = ProviderAccess::Table(QStringLiteral("Arendators"))
                                    .Update({QStringLiteral("Cap"), QStringLiteral("Dogovor"), QStringLiteral("Dogovor_Data"),
                                             QStringLiteral("Otvet"), QStringLiteral("Phone"), QStringLiteral("RashodHVS"),
                                             QStringLiteral("Nagr_Otop"), QStringLiteral("Nagr_Gvs"), QStringLiteral("Nagr_Vent"),
                                             QStringLiteral("DopInfo")})
                                    .CheckedByMethod();
    switch (c.Int(2)) {
    case 1:
        // The list is opened without write access; a change goes through mode 2 or 3, which
        // position a single row.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM Arendators WHERE IdAddr = ? ORDER BY Id").arg(columns), {addr});
        return QVariant();
    case 2:
        // A session without a building right still gets the row, only read-only, so viewing does
        // not raise.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM Arendators WHERE Id = ?").arg(columns), {id},
                   MayChangeBuilding(c.Session()) ? edit : ProviderAccess::ReadOnly());
        return QVariant();
    case 3: {
        NeedBuildingRight(c.Session());
        // Zero or less stands for "no address", as in the building queries below; a tenant stored
        // under it would belong to no building.
        if (addr <= 0)
            throw MethodError(QStringLiteral("Не указан адрес строения"));
        db.Exec(QStringLiteral("INSERT INTO Arendators (IdAddr) VALUES (?)"), {addr});
        // Read straight after the insert, since another insert on this connection would replace
        // the value. The new Id then selects the row to edit and is returned to the caller.
        const int made = int(db.LastInsertId());
        c.Position(kDop, QStringLiteral("SELECT %1 FROM Arendators WHERE Id = ?").arg(columns), {made}, edit);
        return made;
    }
    case 4:
        NeedBuildingRight(c.Session());
        db.Exec(QStringLiteral("DELETE FROM Arendators WHERE Id = ?"), {id});
        // The answer is 1 for a deleted tenant and 0 when the Id did not exist, which is not
        // treated as an error.
        return db.Changes();
    default:
        throw MethodError(QStringLiteral("Неизвестная операция арендаторов: %1").arg(c.Int(2)));
    }
}

// Kadastr(0, IdObject, '', '', 1): the cadastral plots of the object (Id, Number) into dspDop.
QVariant Kadastr(MethodContext &c)
{
    c.Need(5);
    // The left join keeps plots that have no KadastrInfo row. The object is the session's; the
    // IdObject argument is not read here.
    c.Position(kDop,
               QStringLiteral("SELECT p.Id, %1 AS Number FROM Schem p LEFT JOIN KadastrInfo k "
                              "ON k.IdObject = p.IdObject AND k.Id = p.Id WHERE p.IdObject = ? AND p.Tip = 60 ORDER BY Number, p.Id")
                   .arg(PlotNumberSql()),
               {c.SessionObject()});
    return QVariant();
}

// GetDispValues(1, Ident, var Agregat, var DateText): the readings of the identifier at the hour
// "dd-MM-yyyy hh" (the latest before it, else the earliest) into dspSpisok. A bus the settings
// mark off fails as unreachable; an identifier it does not know is a fault of the bus.
QVariant GetDispValues(MethodContext &c)
{
    c.Need(4);
    // Tested before the identifier, so a disabled bus gives the unreachable message whatever was
    // asked.
    if (!c.Engine().Config().integrationBus)
        throw MethodError(BusUnreachablePrefix() + QStringLiteral(": нет ответа от веб-сервиса"));
    const QString ident = c.Str(1).trimmed();
    SqlDb &db = c.Db();
    // Also guarantees that the choice of a moment below finds at least one reading.
    if (ident.isEmpty() || !db.Scalar(QStringLiteral("SELECT 1 FROM DispValues WHERE Ident = ?"), {ident}).isValid())
        throw MethodError(QStringLiteral("Шина: идентификатор \"%1\" не найден").arg(ident.left(40)));
    const QDateTime at = QDateTime::fromString(c.Str(3).trimmed(), QStringLiteral("dd-MM-yyyy hh"));
    // Moments are compared as text, which works because year, month, day and hour stand in that
    // order with leading zeros. A date that does not parse becomes "9999", which sorts after
    // ordinary moments, so the latest reading is chosen.
    const QString moment = at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd hh:00")) : QStringLiteral("9999");
    // Sorts readings at or before the wanted hour first, latest on top; for later ones the CASE is
    // NULL, so plain Moment puts the earliest first. With readings at 08:00 and 09:00, asking for
    // 12 gives 09:00, and asking for 07 gives 08:00.
    const QString pick = QStringLiteral("SELECT Moment FROM DispValues WHERE Ident = ?1 ORDER BY (Moment <= ?2) DESC, "
                                        "CASE WHEN Moment <= ?2 THEN Moment END DESC, Moment LIMIT 1");
    const QString chosen = db.Scalar(pick, {ident, moment}).toString();
    c.Set(2, db.Scalar(QStringLiteral("SELECT Agregat FROM DispValues WHERE Ident = ? AND Moment = ?"), {ident, chosen}).toInt());
    c.Position(kSpisok,
               QStringLiteral("SELECT p_Otop_pod, p_Otop_obr, p_GVS_pod, p_GVS_obr, t_Otop_pod, t_Otop_obr, t_GVS_pod, t_GVS_obr, "
                              "g_Otop_pod, g_GVS_pod FROM DispValues WHERE Ident = ? AND Moment = ?"),
               {ident, chosen});
    return QVariant();
}

} // namespace

// Leaves kUchastki untouched when the consumer's network is not of base 3. Otherwise the provider
// holds one depth row: stored and editable, or for a reader possibly made up. Opening it with edit
// rights writes to the database.
void PositionConsumerOutlet(MethodContext &c, int idObject, int id, int kontur)
{
    SqlDb &db = c.Db();
    const int network = db.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
    const int base = db.Scalar(QStringLiteral("SELECT IdBase FROM NetworkTypes WHERE Id = ?"), {network}).toInt();
    if (network <= 0 || base != 3)
        return;
    const QString row = QStringLiteral("SELECT IdObject, Id, Glubina AS GlubinaIn FROM Drain_Source WHERE IdObject = ? AND Id = ?");
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_PotrDrain_Main"), kontur) < int(AccLevel::Edit)) {
        // The second half adds a row with an empty depth only when no stored one exists, so a
        // reader gets a row without an insert. The six parameters are three pairs of object and
        // Id, in the order of the question marks.
        c.Position(kUchastki,
                   row + QStringLiteral(" UNION ALL SELECT ?, ?, NULL WHERE NOT EXISTS (SELECT 1 FROM Drain_Source WHERE IdObject = ? AND Id = ?)"),
                   {idObject, id, idObject, id, idObject, id});
        return;
    }
    // An update needs a stored row, so one is made before positioning; an existing row is left as
    // it is.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO Drain_Source (IdObject, Id, Cod) VALUES (?, ?, ?)"), {idObject, id, QStringLiteral("Drain_%1").arg(id)});
    // The card sees the column as GlubinaIn, and the alias leads a change back to Glubina, the
    // only column open to writing.
    c.Position(kUchastki, row, {idObject, id},
               ProviderAccess::Table(QStringLiteral("Drain_Source"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("Glubina")})
                   .Alias(QStringLiteral("GlubinaIn"), QStringLiteral("Glubina"))
                   .CheckedByMethod());
}

// Expects the rows to carry the new Id already and corrects only Cod. Moving consumer 17 to 42
// turns 'HVS_17' into 'HVS_42', while a code that differs from the generated form stays, because
// the old text is part of the condition.
void RekeySystemRows(SqlDb &db, int idObject, int from, int id)
{
    for (const SystemKind &k : kSystemKinds) {
        const QString prefix = QString::fromLatin1(k.prefix);
        db.Exec(QStringLiteral("UPDATE %1 SET Cod = ? WHERE IdObject = ? AND Id = ? AND Cod = ?").arg(QString::fromLatin1(k.table)),
                {prefix + QString::number(id), idObject, id, prefix + QString::number(from)});
    }
    RekeyHeatSystemRows(db, idObject, from, id);
}

// Shows the building row with the lowest Id at the address. An editor without a stored row gets
// one inserted first; a reader gets a made-up row, and an address of zero or less gives no row at
// all.
void PositionBuildingRow(MethodContext &c, int idObject, int addr)
{
    SqlDb &db = c.Db();
    const QString columns = QStringLiteral("IdObject, Id, IdAddr, Nazn, God, Volume AS Obem, Area, DateVkl, Dogovor, KolChel, IdPrin AS Prin, "
                                           "Kadastr, DopInfo, KoefAkum, Ident");
    // The final "? > 0" keeps rows with IdAddr 0 from being taken for a common building of all
    // elements without an address.
    const QString row = QStringLiteral("SELECT %1 FROM BuildingInfo WHERE IdObject = ? AND Id = (SELECT MIN(Id) FROM BuildingInfo "
                                       "WHERE IdObject = ? AND IdAddr = ?) AND ? > 0")
                            .arg(columns);
    const QVariantList params{idObject, idObject, addr, addr};
    // For an address of zero or less this is false without a query, so the constant SELECT below
    // runs and its WHERE leaves the provider empty but with its columns.
    const bool stored = addr > 0 && db.Scalar(QStringLiteral("SELECT 1 FROM BuildingInfo WHERE IdObject = ? AND IdAddr = ?"), {idObject, addr}).isValid();
    if (!MayChangeBuilding(c.Session()) || addr <= 0) {
        // An unsaved empty row of the address for a reader.
        c.Position(kBuildingRows,
                   stored ? row
                          : QStringLiteral("SELECT ? AS IdObject, 0 AS Id, ? AS IdAddr, 0 AS Nazn, NULL AS God, NULL AS Obem, NULL AS Area, "
                                           "NULL AS DateVkl, '' AS Dogovor, NULL AS KolChel, 0 AS Prin, '' AS Kadastr, '' AS DopInfo, "
                                           "NULL AS KoefAkum, '' AS Ident WHERE ? > 0"),
                   stored ? params : QVariantList{idObject, addr, addr});
        return;
    }
    if (!stored) {
        // The building element of the address keys the row; an address without one gets a key
        // no element has.
        const QVariant building = db.Scalar(QStringLiteral("SELECT MIN(s.Id) FROM Schem s WHERE s.IdObject = ? AND s.Tip = ? AND s.IdAddr = ? "
                                                           "AND NOT EXISTS (SELECT 1 FROM BuildingInfo b WHERE b.IdObject = s.IdObject AND b.Id = s.Id)"),
                                            {idObject, kBuildingTip, addr});
        // Negating the address gives a key that differs per address and cannot meet a positive
        // element Id: address 12 gets -12. This also happens when the buildings of the address
        // already have rows stored under another address.
        const int key = building.isNull() ? -addr : building.toInt();
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO BuildingInfo (IdObject, Id, IdAddr) VALUES (?, ?, ?)"), {idObject, key, addr});
    }
    // Reads the row back by address, so it does not matter which key was used. Ident and IdAddr
    // are shown but not in the update list; Obem and Prin are display names that the aliases lead
    // back to Volume and IdPrin.
    c.Position(kBuildingRows, row, params,
               ProviderAccess::Table(QStringLiteral("BuildingInfo"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("Nazn"), QStringLiteral("God"), QStringLiteral("Volume"), QStringLiteral("Area"),
                            QStringLiteral("DateVkl"), QStringLiteral("Dogovor"), QStringLiteral("KolChel"), QStringLiteral("IdPrin"),
                            QStringLiteral("Kadastr"), QStringLiteral("DopInfo"), QStringLiteral("KoefAkum")})
                   .Alias(QStringLiteral("Obem"), QStringLiteral("Volume"))
                   .Alias(QStringLiteral("Prin"), QStringLiteral("IdPrin"))
                   .CheckedByMethod());
}

// Lists the object's networks with the number of consumers each has at the address. Counting in a
// subquery keeps networks with no consumer in the list with 0, and an address of zero or less
// makes the counts 0.
void PositionAddressLayers(MethodContext &c, int idObject, int addr)
{
    c.Position(kBuildingRows,
               QStringLiteral("SELECT n.IdNetwork AS Id, t.Caption, (SELECT COUNT(*) FROM Schem p WHERE p.IdObject = n.IdObject AND p.Tip = ? "
                              "AND p.IdNetwork = n.IdNetwork AND p.IdAddr = ? AND ? > 0) AS cCount FROM ObjectNetworks n JOIN NetworkTypes t "
                              "ON t.Id = n.IdNetwork WHERE n.IdObject = ? ORDER BY n.IdNetwork"),
               {kConsumerTip, addr, addr, idObject});
}

// Returns the new Id, or 0 when a condition fails; a refused right does not raise here, so the
// caller has to test the result. The building supplies contour, layer and outline, while address
// and network come from the arguments.
int CreateAddressConsumer(MethodContext &c, int idObject, int building, int network, int addr)
{
    SqlDb &db = c.Db();
    const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                      {idObject, building, kBuildingTip});
    if (!kontur.isValid() || addr <= 0)
        return 0;
    // The right is checked in the building's contour because the new consumer is placed in that
    // same contour. An empty text means no refusal.
    if (!rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), idObject, kontur.toInt()).isEmpty())
        return 0;
    // Keeps out a network the object does not have; such a consumer would be missing from
    // PositionAddressLayers, which starts from ObjectNetworks.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
        return 0;
    // Taken directly before the insert, so no other element is added between choosing the Id and
    // using it.
    const int id = NextElementId(db, idObject);
    db.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Shape, XMin, XMax, YMin, YMax, "
                           "IdAddr, WhoUpdated) SELECT IdObject, ?, ?, IdKontur, IdLayer, ?, Shape, XMin, XMax, YMin, YMax, ?, ? "
                           "FROM Schem WHERE IdObject = ? AND Id = ?"),
            {id, kConsumerTip, network, addr, c.Session().UserId(), idObject, building});
    return id;
}

// Gives the Ids behind one count of PositionAddressLayers; the conditions of the two queries must
// stay alike for the count to match the list.
void PositionAddressConsumers(MethodContext &c, int idObject, int addr, int network)
{
    c.Position(kBuildingRows,
               QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = ? AND IdAddr = ? AND IdNetwork = ? AND ? > 0 ORDER BY Id"),
               {idObject, kConsumerTip, addr, network, addr});
}

void RegisterConsumerCardMethods(MethodRegistry &r)
{
    // The first number given to PerMode is the index of the mode argument and has to agree with
    // the index the handler reads, such as 6 for PotrSystems and 2 for Arendators.
    const MethodAccess object = MethodAccess::Object(1);
    const MethodAccess logged = MethodAccess::LoggedIn();
    // Mode 1 needs one of the kind's keys in the consumer's contour, checked by the method.
    r.Add(QStringLiteral("PotrSystems"), MethodRule::PerMode(6, {{0, object}, {1, object}, {2, object}}), PotrSystems);
    // Writes need a building key at level 2, checked by the method.
    r.Add(QStringLiteral("Arendators"), MethodRule::PerMode(2, {{1, logged}, {2, logged}, {3, logged}, {4, logged}}), Arendators);
    RegisterPotrSystemMethods(r);
    // Modes 6 to 11: the load summary by plots, of the session's object. Mode 2 (a plot's number
    // to a consumer) checks the plot key in the consumer's contour itself.
    r.Add(QStringLiteral("Kadastr"),
          MethodRule::PerMode(4, {{1, object}, {2, logged}, {6, logged}, {7, logged}, {8, logged}, {9, logged}, {10, logged}, {11, logged}}),
          [](MethodContext &c) { return c.Int(4) == 1 ? Kadastr(c) : c.Int(4) == 2 ? GivePlotNumber(c) : KadastrSummaryMode(c); });
    r.Add(QStringLiteral("GetDispValues"), MethodRule::PerMode(0, {{1, logged}}), GetDispValues);
}

// Works on top of existing demo data: it needs a building at address 1 and a consumer of network
// 1, and does nothing without them.
void SeedDemoConsumerCards(SqlDb &db, int idObject)
{
    // A water and a drainage consumer at the first house, drawn with the outline of its building;
    // the water one has no system row yet (its card makes one).
    const QVariant building = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = ? AND IdAddr = 1"),
                                        {idObject, kBuildingTip});
    // Drawn where the heating consumer of that house stands.
    const QVariant shapeOf = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = ? AND IdNetwork = 1"),
                                       {idObject, kConsumerTip});
    if (building.isNull() || shapeOf.isNull())
        return;
    const struct
    {
        int id, network;
        const char *cod;
    } consumers[] = {{9100, 3, "Ввод ХВС"}, {9101, 4, "Выпуск К-1"}};
    // Contour, layer and geometry are copied from the consumer shapeOf, and the address is set to
    // 1. Elements that already exist under these Ids are kept.
    for (const auto &p : consumers)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod, Geo, Shape, XMin, XMax, "
                               "YMin, YMax, IdAddr) SELECT IdObject, ?, ?, IdKontur, IdLayer, ?, ?, 120.5, Shape, XMin, XMax, YMin, YMax, 1 "
                               "FROM Schem WHERE IdObject = ? AND Id = ?"),
                {p.id, kConsumerTip, p.network, QString::fromUtf8(p.cod), idObject, shapeOf});
    // Replacing a row discards its old columns, so the UPDATE that copies IdPrin and IdNazn has to
    // come after this statement.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO PotrInfo (IdObject, Id, AbonNumber, Etazh, Visota, DopInfo) VALUES "
                           "(?1, 9100, 'В-101', 5, 15, 'Ввод в подвале'), (?1, 9101, 'К-101', 5, 15, '')"),
            {idObject});
    // The colouring data of the house's consumers, as the heating one has them.
    db.Exec(QStringLiteral("UPDATE PotrInfo SET IdPrin = (SELECT IdPrin FROM PotrInfo WHERE IdObject = ?1 AND Id = ?2), "
                           "IdNazn = (SELECT IdNazn FROM PotrInfo WHERE IdObject = ?1 AND Id = ?2) WHERE IdObject = ?1 AND Id IN (9100, 9101)"),
            {idObject, shapeOf});
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO Drain_Source (IdObject, Id, Cod, Rashod, Glubina) VALUES (?, 9101, 'Drain_9101', 1.2, 2.5)"),
            {idObject});
    // An update only, so the building's BuildingInfo row must exist beforehand. Ident matches the
    // readings inserted at the end, which lets GetDispValues find them.
    db.Exec(QStringLiteral("UPDATE BuildingInfo SET God = 1975, Volume = 12000, Area = 3500, DateVkl = '1976-01-15 00:00:00', "
                           "Dogovor = 'Д-17', KolChel = 120, Kadastr = '', DopInfo = 'Пятиэтажный дом', KoefAkum = 0.5, "
                           "Ident = 'MUID-17' WHERE IdObject = ? AND Id = ?"),
            {idObject, building});
    db.Exec(QStringLiteral("INSERT INTO Arendators (IdAddr, Cap, Dogovor, Dogovor_Data, Otvet, Phone, RashodHVS, Nagr_Otop, Nagr_Gvs, "
                           "Nagr_Vent) VALUES (1, 'Магазин «Север»', 'А-1', '2020-03-01 00:00:00', 'Козлов К. К.', '8 (4822) 10-20-30', "
                           "0.4, 1500, 300, 120), (1, 'Аптека', 'А-2', '2021-06-15 00:00:00', 'Белова Н. Н.', '', 0.1, 250, 50, 0)"));
    // MIN over an empty table still yields one row holding NULL; HAVING drops it, so nothing is
    // inserted when there are no DispOrgs.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DispOrgAddresses (IdDispOrg, IdAddress) SELECT MIN(Id), 1 FROM DispOrgs HAVING MIN(Id) IS NOT NULL"));
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO DispValues (Ident, Moment, Agregat, p_Otop_pod, p_Otop_obr, p_GVS_pod, p_GVS_obr, t_Otop_pod, "
                           "t_Otop_obr, t_GVS_pod, t_GVS_obr, g_Otop_pod, g_GVS_pod) VALUES "
                           "('MUID-17', '2024-01-10 08:00', 1, 62.5, 38, 55, 41, 92.3, 68.1, 60, 44.5, 12.75, 3.2), "
                           "('MUID-17', '2024-01-10 09:00', 1, 63, 38.5, 55.5, 41, 93, 68.5, 60.5, 45, 12.9, 3.1)"));
}

// Pairs consumers, buildings and plots by their position in Id order, not by where they lie.
// Consumers beyond the number of buildings get an address only, and surplus buildings are left
// unchanged.
void GenerateConsumerAddresses(SqlDb &db, int idObject)
{
    // Ids of the object's elements of a type, in id order.
    const auto ids = [&db, idObject](int tip) {
        QVector<int> out;
        SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = ? ORDER BY Id"));
        q.BindAll({idObject, tip});
        while (q.Next())
            out << q.Value(0).toInt();
        return out;
    };
    const QVector<int> consumers = ids(kConsumerTip), buildings = ids(kBuildingTip), plots = ids(60);
    // Without a level 4 entry this is 0, and the streets are then stored with ParentId 0.
    const int town = db.Scalar(QStringLiteral("SELECT IFNULL(MIN(Id), 0) FROM AddrObjs WHERE Level = 4")).toInt();
    // One transaction holds the whole generation: a failure leaves no half-addressed object, and
    // SQLite does not have to commit after each of the many statements.
    db.Begin();
    try {
        // Forty streets of the town, a house per consumer along them.
        QVector<int> streets;
        SqlQuery street(db, QStringLiteral("INSERT INTO AddrObjs (ParentId, Level, Caption, ShortCap, TypeCaption) VALUES (?, 7, ?, ?, 'ул')"));
        for (int s = 1; s <= 40; ++s) {
            const QString name = QStringLiteral("Генераторная %1-я").arg(s);
            // The prepared statement is reused, so it is reset before new values are bound; the
            // same order is kept for the queries below.
            street.Reset();
            street.BindAll({town, name, name});
            street.Exec();
            streets << int(db.LastInsertId());
        }
        // Plot 123 gets '69:40:0000123' and area 400 + 123 % 900 = 523; areas run from 400 to 1299
        // for positive Ids.
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO KadastrInfo (IdObject, Id, KadNum, Area) SELECT IdObject, Id, "
                               "'69:40:' || printf('%07d', Id), 400 + Id % 900 FROM Schem WHERE IdObject = ? AND Tip = 60"),
                {idObject});
        SqlQuery house(db, QStringLiteral("INSERT INTO Houses (ParentId, Number, PostalCode) VALUES (?, ?, '170100')"));
        SqlQuery address(db, QStringLiteral("UPDATE Schem SET IdAddr = ? WHERE IdObject = ? AND Id = ?"));
        SqlQuery row(db, QStringLiteral("INSERT OR REPLACE INTO BuildingInfo (IdObject, Id, IdAddr, God, Volume, Area, KolChel, Dogovor, "
                                        "Kadastr, DopInfo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '')"));
        SqlQuery tenant(db, QStringLiteral("INSERT INTO Arendators (IdAddr, Cap, Dogovor, Otvet, RashodHVS, Nagr_Otop, Nagr_Gvs, Nagr_Vent) "
                                           "VALUES (?, ?, ?, '', ?, ?, ?, 0)"));
        for (int k = 0; k < consumers.size(); ++k) {
            house.Reset();
            // Consumers go round the streets, and the house number rises after each round. For k =
            // 85 the street index is 85 % 40 = 5 and the number 85 / 40 + 1 = 3, so no street gets
            // the same number twice.
            house.BindAll({streets[k % streets.size()], QString::number(k / streets.size() + 1)});
            house.Exec();
            // Has to be read before the building and tenant inserts change the last Id; the Id of
            // the house serves as the address.
            const int addr = int(db.LastInsertId());
            address.Reset();
            address.BindAll({addr, idObject, consumers[k]});
            address.Exec();
            // The building beside it, on a plot of the object.
            if (k < buildings.size()) {
                // Gives the building the same address as the consumer, which is how
                // PositionBuildingRow finds it.
                address.Reset();
                address.BindAll({addr, idObject, buildings[k]});
                address.Exec();
                // The plot's number, its cadastral number given above.
                const QVariant plot = plots.isEmpty() ? QVariant() : QVariant(QStringLiteral("69:40:%1").arg(plots[k % plots.size()], 7, 10, QLatin1Char('0')));
                // The plot number above is padded to seven digits to equal the KadNum written
                // earlier; plots repeat when there are fewer than buildings, and without plots the
                // value is NULL.
                row.Reset();
                // The remainders vary the values within fixed ranges. For k = 85 they give year
                // 1965, volume 2000 + 35 * 100 = 5500, area 600 + 5 * 25 = 725 and 95 residents.
                row.BindAll({idObject, buildings[k], addr, 1950 + k % 70, 2000.0 + k % 50 * 100, 600.0 + k % 40 * 25, 10 + k % 90,
                             QStringLiteral("Д-%1").arg(k + 1), plot});
                row.Exec();
            }
            // Every third house lets to one or two tenants.
            for (int t = 0; k % 3 == 0 && t < 1 + k % 2; ++t) {
                // The loop condition decides the count: k = 0 gives one tenant, k = 3 two and k =
                // 1 none. The second tenant of k = 3 has RashodHVS 0.2, Nagr_Otop 53 and Nagr_Gvs
                // 20.
                tenant.Reset();
                tenant.BindAll({addr, QStringLiteral("Арендатор %1-%2").arg(k + 1).arg(t + 1), QStringLiteral("А-%1-%2").arg(k + 1).arg(t + 1),
                                0.1 * (1 + t), 50.0 + k % 200, 10.0 * (1 + t)});
                tenant.Exec();
            }
        }
        db.Commit();
    } catch (...) {
        // Leaving the try block has already destroyed the prepared queries when this runs. The
        // exception is passed on so that the caller learns nothing was stored.
        db.Rollback();
        throw;
    }
}
