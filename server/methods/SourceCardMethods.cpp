// The network list and the equipment of the heat source card, and its demo data.
#include "SourceCard.h"
#include "SourceRadius.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <iterator>

namespace {

// Values of the caller's mode argument, so they cannot be renumbered here alone. SourceNetworkMode
// answers false for the numbers in the gaps, such as 4 or 6.
enum : int { snList = 0, snCreate = 1, snScheme = 2, snDelete = 3, snPrint = 5, snPeriod = 7, snPeriods = 10, snNewPeriod = 11, snPeriodDates = 12, snDelPeriod = 13 };

// The fields of a head-and-flow period the source's user may change.
const char *const kHeadPeriodFields = "NaporP,NaporO,InWork,TipSetei,UseNaporP,UseNaporO,UseFixRashod,FixRashod,MaxRashod,UseFixPodpitka,"
                                      "FixPodpitka,MaxPodpitka,SetupQ,RaspQ,Nugdu,KPDist,KPDnas,KolChasov,PriceToplivo,PriceEnergy";

// The equipment kinds: table and columns besides the keys, by mode base / 10.
struct OborKind
{
    // Table and column names are pasted into the SQL text, since names cannot be bound as
    // parameters. They come from the constant list below, never from the request.
    const char *table;
    // Separated by commas without spaces: PositionOborRow splits the text at the commas and uses
    // the pieces as field names, so a space would become part of a name.
    const char *columns;
};
// The position in this array is the kind number taken from the mode, so a new kind goes at the
// end; inserting one earlier would shift the modes of those after it.
const OborKind kOborKinds[] = {
    {"IstOborKotel", "ZavNum,Marka,StanNum,Tip,RegNum,IdToplivo,ForsTip,ProduvType,DataIzg,DataNVO,DataGI,RDo12_O,RDo12_N,RPosle12_O,"
                     "RPosle12_N,Q5,Proizv,DataRem,RemInfo"},
    {"IstOborRoom", "Name,WithPerson,Temp,Vol"},
    {"IstOborBak", "Name,q,F,Tg"},
    {"IstOborTankStor", "Name,Tip,IdToplivo,F,V,K"},
    {"IstOborMazProv", "Name,Prokladka,L,D,q"},
};
// The last digit of the mode. obDelete has to stay the largest, because IstOborud refuses any
// operation above it.
enum : int { obList = 0, obRead = 1, obNew = 2, obDelete = 3 };

// Whether the session may change the head-and-flow periods of a source of that contour.
bool MayEditSourceHeads(MethodContext &c, int kontur)
{
    // Either key is enough, and levels are compared as numbers, so a level above Edit passes too.
    return rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Ras"), kontur) >= int(AccLevel::Edit)
           || rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) >= int(AccLevel::Edit);
}

// The head-and-flow periods of a source and network (arguments IdIstok, IdNetwork, IdPeriod):
// 10 lists them into dspDop (the current one first, then by begin date); 7 positions one
// record, the current one made first when the source feeds the network (none when it does not);
// 11 makes a dated period and positions it for its dates; 12 positions a dated period's dates;
// 13 deletes a dated period. Changes need "Kot_Dat_Ras" or "fn_Edit" in the source's contour;
// without them the records are read only.
QVariant SourceHeadPeriodMode(MethodContext &c, int idObject, int mode)
{
    const int idIstok = c.Int(0), network = c.Int(1), period = c.Int(2);
    SqlDb &db = c.Db();
    // Throws for an unknown source, so none of the modes below runs without a real one.
    const int kontur = SourceKontur(c, idObject, idIstok);
    const bool editor = MayEditSourceHeads(c, kontur);
    // The order matches the three placeholders of `where`, and also ?1 to ?3 in the copying
    // statement further down. Later parameters are appended after these.
    const QVariantList keys{idObject, idIstok, network};
    const QString where = QStringLiteral("IdObject = ? AND IdIstok = ? AND IdNetwork = ?");
    // The record (its values, or its dates only), changeable by an editor.
    const auto position = [&](int id, bool datesOnly) {
        const QString fields = QString::fromLatin1(kHeadPeriodFields);
        // The four key columns are selected in both forms because the write rule below names them
        // as KeyFields. DateB and DateE are also read in both, but can be changed just in the
        // dates-only form.
        const QString sql = QStringLiteral("SELECT IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE%1 FROM IstokNapor WHERE %2 AND IdPeriod = ?")
                                .arg(datesOnly ? QString() : QStringLiteral(", ") + fields, where);
        // Without the right the same row is positioned with no write rule, so it can be viewed but
        // not changed.
        if (!editor) {
            c.Position(kDop, sql, keys + QVariantList{id});
            return;
        }
        // The key was already tested into `editor`, which is why the rule ends with
        // CheckedByMethod instead of naming a key.
        c.Position(kDop, sql, keys + QVariantList{id},
                   ProviderAccess::Table(QStringLiteral("IstokNapor"))
                       .KeyFields({QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("IdPeriod")})
                       .Update(datesOnly ? QStringList{QStringLiteral("DateB"), QStringLiteral("DateE")} : fields.split(QLatin1Char(',')))
                       .CheckedByMethod());
    };
    const auto mustEdit = [&] {
        if (!editor)
            throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять напоры и расходы источника"));
    };
    const auto dated = [&] {
        // Period 0, the current setting, is refused here together with missing periods, so it can
        // be neither dated nor deleted through modes 12 and 13.
        if (period < 1 || !db.Scalar(QStringLiteral("SELECT 1 FROM IstokNapor WHERE %1 AND IdPeriod = ?").arg(where), keys + QVariantList{period}).isValid())
            throw MethodError(QStringLiteral("Период %1 не найден").arg(period));
    };
    // A period whose dates its maker never set is no period.
    const QString orphans = QStringLiteral("DELETE FROM IstokNapor WHERE %1 AND IdPeriod > 0 AND DateB IS NULL").arg(where);
    switch (mode) {
    case snPeriods:
        // The expression IdPeriod <> 0 is 0 for the current record and 1 for the others, which
        // puts the current one first whatever its date. Periods still without a begin date are
        // left out.
        c.Position(kDop,
                   QStringLiteral("SELECT IdPeriod, DateB, DateE FROM IstokNapor WHERE %1 AND (IdPeriod = 0 OR DateB IS NOT NULL) "
                                  "ORDER BY IdPeriod <> 0, DateB, IdPeriod").arg(where),
                   keys);
        return QVariant();
    case snPeriod:
        // A record in IstokParams is what marks the source as feeding the network. OR IGNORE
        // leaves an existing current record and its values as they are.
        if (period == 0
            && db.Scalar(QStringLiteral("SELECT 1 FROM IstokParams WHERE %1").arg(where), keys).isValid())
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB) VALUES (?, ?, ?, 0, '1900-01-01')"), keys);
        // A period that does not exist gives an empty result, not an error.
        position(period, false);
        return QVariant();
    case snNewPeriod: {
        mustEdit();
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM IstokParams WHERE %1").arg(where), keys).isValid())
            throw MethodError(QStringLiteral("Источник не питает этот тип сетей"));
        // Undated leftovers are removed before the number is chosen. With periods 0, 1 and an
        // undated 2, the 2 is deleted and the new period becomes 2 again.
        db.Exec(orphans, keys);
        // With no records at all COALESCE gives 0 and the result is 1, so number 0 stays reserved
        // for the current setting.
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(IdPeriod), 0) + 1 FROM IstokNapor WHERE %1").arg(where), keys).toInt();
        // The null DateB marks the period as unfinished: mode 10 hides it until a date is stored,
        // and the next new period for this source and network deletes it if none was.
        db.Exec(QStringLiteral("INSERT INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB) VALUES (?, ?, ?, ?, NULL)"), keys + QVariantList{next});
        // The new period starts from the values of the current one.
        const QString fields = QString::fromLatin1(kHeadPeriodFields);
        // The same field list stands on both sides, so values pair up by position. The EXISTS test
        // matters when there is no current record: the inner SELECT would then give no row and set
        // all these fields to null.
        db.Exec(QStringLiteral("UPDATE IstokNapor SET (%1) = (SELECT %1 FROM IstokNapor c WHERE c.IdObject = ?1 AND c.IdIstok = ?2 "
                               "AND c.IdNetwork = ?3 AND c.IdPeriod = 0) WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3 AND IdPeriod = ?4 "
                               "AND EXISTS (SELECT 1 FROM IstokNapor c WHERE c.IdObject = ?1 AND c.IdIstok = ?2 AND c.IdNetwork = ?3 AND c.IdPeriod = 0)")
                    .arg(fields),
                keys + QVariantList{next});
        // Just the dates are opened for change; the copied values are edited later through mode 7.
        position(next, true);
        return next;
    }
    case snPeriodDates:
        // The right is tested before the period is looked up, so a user without it gets the
        // refusal whether or not the period exists.
        mustEdit();
        dated();
        position(period, true);
        return QVariant();
    default:
        // SourceNetworkMode passes five modes and the other four have their own case, so this
        // branch is the deletion. A mode added there without a case here would delete the period.
        mustEdit();
        dated();
        db.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE %1 AND IdPeriod = ?").arg(where), keys + QVariantList{period});
        return db.Changes();
    }
}

// Adds or removes the record that makes a source feed a network, and returns how many such records
// changed: 1, or 0 when there was nothing to do.
int ChangeSourceNetwork(MethodContext &c, int idObject, bool create)
{
    const int idIstok = c.Int(0), network = c.Int(1);
    const int kontur = SourceKontur(c, idObject, idIstok);
    // A substation's networks follow its additional data's key.
    const bool substation = c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 72"), {idObject, idIstok}).isValid();
    // A substation needs its one key. For a heat source either of two keys will do, so it is
    // refused only when both are below Edit.
    if (substation ? rights::KeyLevel(c.Session(), QStringLiteral("Dat_CTP_DopInfo"), kontur) < int(AccLevel::Edit)
                   : rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Tehn"), kontur) < int(AccLevel::Edit)
                         && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять сети источника"));
    SqlDb &db = c.Db();
    // The network must belong to the object, otherwise a record could be made that the card's
    // list, built from ObjectNetworks, would never show.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
        throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(network));
    if (create) {
        // When the record is already there the insert is ignored and Changes gives 0.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) VALUES (?, ?, ?)"), {idObject, idIstok, network});
        return db.Changes();
    }
    db.Exec(QStringLiteral("DELETE FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"), {idObject, idIstok, network});
    // Saved before the next DELETE, after which Changes would count the removed head-and-flow
    // records instead.
    const int changed = db.Changes();
    // The source's heads and flows of that network go with it.
    db.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"), {idObject, idIstok, network});
    return changed;
}

// The equipment row of a kind, changeable with the equipment key in the source's contour.
void PositionOborRow(MethodContext &c, const OborKind &k, int idObject, int idIstok, int id, int kontur)
{
    const QString table = QString::fromLatin1(k.table), columns = QString::fromLatin1(k.columns);
    // The row is found by source as well as by id, so an id belonging to another source gives an
    // empty result. The write key is IdObject and Id alone, because ids are numbered per object.
    c.Position(kSpisok,
               QStringLiteral("SELECT IdObject, Id, IdIstok, %1 FROM %2 WHERE IdObject = ? AND IdIstok = ? AND Id = ?").arg(columns, table),
               {idObject, idIstok, id},
               ProviderAccess::Table(table)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(columns.split(QLatin1Char(',')))
                   .NeedKey("Kot_Dat_Kotlu", kontur));
}

QVariant IstOborud(MethodContext &c)
{
    c.Need(4);
    const int idObject = c.Int(0), idIstok = c.Int(1), id = c.Int(2), mode = c.Int(3);
    // Mode 23, for example, splits into kind 2 and operation 3: delete a row of IstOborBak.
    const int kind = mode / 10, op = mode % 10;
    // The sign has to be tested by itself: -5 / 10 is 0 and -5 % 10 is -5, which would pass both
    // other tests. Mode 50 is refused because the kinds end at 4.
    if (mode < 0 || kind >= int(std::size(kOborKinds)) || op > obDelete)
        throw MethodError(QStringLiteral("Неизвестный режим оборудования источника: %1").arg(mode));
    const OborKind &k = kOborKinds[kind];
    const QString table = QString::fromLatin1(k.table);
    SqlDb &db = c.Db();
    // The list is answered before the source is looked up, so an unknown source gives an empty
    // list, while the other operations throw for it.
    if (op == obList) {
        c.Position(kSpisok,
                   QStringLiteral("SELECT Id, %1 FROM %2 WHERE IdObject = ? AND IdIstok = ? ORDER BY Id").arg(QString::fromLatin1(k.columns), table),
                   {idObject, idIstok});
        return QVariant();
    }
    // Accepts Tip 71 alone, unlike SourceKontur, which also takes 72; a substation is therefore
    // reported as not found here.
    const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 71"), {idObject, idIstok});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    // Reading passes without the key, since the write rule on the positioned row asks for it when
    // a change comes. New and delete act at once and must be tested here.
    if (op != obRead && rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Kotlu"), kontur.toInt()) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять оборудование источника"));
    switch (op) {
    case obRead:
        PositionOborRow(c, k, idObject, idIstok, id, kontur.toInt());
        return QVariant();
    case obNew: {
        // Ids run through the whole object within one table, not per source: if one source holds
        // row 1 and another row 2, the next is 3 for either.
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM %1 WHERE IdObject = ?").arg(table), {idObject}).toInt();
        db.Exec(QStringLiteral("INSERT INTO %1 (IdObject, Id, IdIstok) VALUES (?, ?, ?)").arg(table), {idObject, next, idIstok});
        PositionOborRow(c, k, idObject, idIstok, next, kontur.toInt());
        // The client gets the new id as the result and the row itself, ready for editing, in the
        // dataset.
        return next;
    }
    default:
        // A missing id, or one that belongs to another source, deletes nothing and returns 0.
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND IdIstok = ? AND Id = ?").arg(table), {idObject, idIstok, id});
        return db.Changes();
    }
}

} // namespace

void RegisterSourceCardMethods(MethodRegistry &r)
{
    // The access rule names argument 0, the same one IstOborud reads as the object. Keep the two
    // in step if the arguments change.
    r.Add(QStringLiteral("IstOborud"), MethodAccess::Object(0), IstOborud);
}

// Result is written just for a mode handled here; with false it is left untouched and the caller
// can go on with its other modes.
bool SourceNetworkMode(MethodContext &c, int mode, QVariant &Result)
{
    const int idObject = c.SessionObject();
    switch (mode) {
    case snList:
        // Lists the networks of the object, not just those fed, and works out IsPresent by looking
        // for the IstokParams record that modes 1 and 3 make and delete.
        c.Position(kDop,
                   QStringLiteral("SELECT t.Id, t.Caption, t.IdBase, CASE WHEN EXISTS (SELECT 1 FROM IstokParams p WHERE p.IdObject = ?1 "
                                  "AND p.IdIstok = ?2 AND p.IdNetwork = t.Id) THEN 1 ELSE 0 END AS IsPresent "
                                  "FROM NetworkTypes t JOIN ObjectNetworks n ON n.IdNetwork = t.Id AND n.IdObject = ?1 ORDER BY t.Id"),
                   {idObject, c.Int(0)});
        Result = QVariant();
        return true;
    case snCreate:
    case snDelete:
        Result = ChangeSourceNetwork(c, idObject, mode == snCreate);
        return true;
    // The condition IdPeriod = 0 belongs to the LEFT JOIN and not to the WHERE: a fed network
    // without a current record is still printed, with flags 0 and empty figures.
    case snPrint:
        // The fed networks with their schedule's temperatures and the current heads and flows.
        c.Position(kDop,
                   QStringLiteral("SELECT t.Id AS IdNetwork, t.Caption AS CapNetwork, p.Tvod_p, p.Tvod_o, IFNULL(n.UseNaporP, 0) AS UseNaporP, "
                                  "n.NaporP, IFNULL(n.UseNaporO, 0) AS UseNaporO, n.NaporO, IFNULL(n.UseFixRashod, 0) AS UseFixRashod, "
                                  "n.FixRashod, n.MaxRashod, IFNULL(n.UseFixPodpitka, 0) AS UseFixPodpitka, n.FixPodpitka, n.MaxPodpitka, "
                                  "IFNULL((SELECT c.Caption FROM NormNetPurposes c WHERE c.Id = n.TipSetei), '') AS TipSeteiCap "
                                  "FROM IstokParams p JOIN NetworkTypes t ON t.Id = p.IdNetwork "
                                  "LEFT JOIN IstokNapor n ON n.IdObject = p.IdObject AND n.IdIstok = p.IdIstok AND n.IdNetwork = p.IdNetwork "
                                  "AND n.IdPeriod = 0 WHERE p.IdObject = ? AND p.IdIstok = ? ORDER BY t.Id"),
                   {idObject, c.Int(0)});
        Result = QVariant();
        return true;
    case snScheme:
        Result = SourceSchemeParams(c, idObject);
        return true;
    case snPeriod:
    case snPeriods:
    case snNewPeriod:
    case snPeriodDates:
    case snDelPeriod:
        Result = SourceHeadPeriodMode(c, idObject, mode);
        return true;
    default:
        return false;
    }
}

int SourceKontur(MethodContext &c, int idObject, int idIstok)
{
    // Tip 71 is a heat source and 72 a substation. Any other element with this id counts as not
    // found.
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"),
                                     {idObject, idIstok});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    return k.toInt();
}

void SeedDemoSourceCard(SqlDb &db, int idObject)
{
    // The card rows are made first because the next statement is an UPDATE and would change
    // nothing without them. OR IGNORE keeps those already there.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 71"), {idObject});
    // MIN(Id) picks one source should several carry the name. If none does, the subquery is null,
    // the comparison matches nothing and no row changes.
    db.Exec(QStringLiteral("UPDATE IstInfo SET RashodLeto = 42.5, RashodZima = 118, SoprSP = 0.0021, TechUsl = 3.2, Poteri = 1.15, Nuzhda = 0.4, "
                           "Reserv = 2.6, MaxNagr = 24, NagrPotr = 17.8, KolDom = 46, PplGVS = 5120, TrubVsego = 8350, TrubMagistr = 3120, "
                           "TrubKvart = 4110, TrubGVS = 1120, GasDavl = 0.3, GasDiam = 150, PodTip = 'Химводоочистка', PodProizv = 12, "
                           "Deaer = 2, PodpitLeto = 1.8, PodpitZima = 3.5, Truba = 45, TrubaMat = 'Кирпич', Square = 6400, "
                           "Phone = '8 (800) 100-20-30', DopInfo = 'Три водогрейных котла' "
                           "WHERE IdObject = ? AND Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 71 AND Cod = 'Котельная №1')"),
            {idObject, idObject});
    // One piece of every equipment kind.
    const QString source = QStringLiteral("(SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1')");
    // The source subquery uses ?1, the same number as the statement around it, so the object is
    // bound once for both.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborKotel (IdObject, Id, IdIstok, ZavNum, Marka, StanNum, Tip, RegNum, IdToplivo, ForsTip, "
                           "ProduvType, DataIzg, RDo12_O, Q5, Proizv, DataRem) VALUES (?1, 1, %1, '7731', 'КВ-ГМ-10', '1', 1, 'Р-104', "
                           "(SELECT MIN(Id) FROM Toplivo), 1, 0, '1998', 0.8, 1.5, 8.6, '2019')").arg(source), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborRoom (IdObject, Id, IdIstok, Name, WithPerson, Temp, Vol) "
                           "VALUES (?1, 1, %1, 'Котельный зал', 1, 16, 2400)").arg(source), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborBak (IdObject, Id, IdIstok, Name, q, F, Tg) "
                           "VALUES (?1, 1, %1, 'Бак-аккумулятор', 56, 120, 60)").arg(source), {idObject});
    // The fuel is the lowest id in Toplivo, so the demo does not depend on a fixed fuel id.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborTankStor (IdObject, Id, IdIstok, Name, Tip, IdToplivo, F, V, K) "
                           "VALUES (?1, 1, %1, 'Резервуар мазута', 1, (SELECT MIN(Id) FROM Toplivo), 210, 400, 1.2)").arg(source), {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstOborMazProv (IdObject, Id, IdIstok, Name, Prokladka, L, D, q) "
                           "VALUES (?1, 1, %1, 'Мазутопровод к котлам', 1, 85, 89, 0.045)").arg(source), {idObject});
    // Makes the source feed network 1. Modes 7 and 11 look for this record before they make a
    // current or a dated period.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) "
                           "SELECT IdObject, Id, 1 FROM Schem WHERE IdObject = ? AND Tip = 71 AND Cod = 'Котельная №1'"),
            {idObject});
    // Its heads and flows: the current setting and last season's period.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, NaporP, NaporO) "
                           "VALUES (?1, %1, 1, 0, '1900-01-01', 60, 30)").arg(source), {idObject});
    // A separate UPDATE, so these figures are set again even when the insert above was ignored;
    // NaporP and NaporO of an existing record stay as they were.
    db.Exec(QStringLiteral("UPDATE IstokNapor SET TipSetei = (SELECT MIN(Id) FROM NormNetPurposes), MaxRashod = 420, MaxPodpitka = 12, "
                           "SetupQ = 30, RaspQ = 27.5, Nugdu = 0.6, KPDist = 0.91, KPDnas = 0.78, KolChasov = 5160, PriceToplivo = 1850, "
                           "PriceEnergy = 6.4 WHERE IdObject = ?1 AND IdIstok = %1 AND IdNetwork = 1 AND IdPeriod = 0").arg(source), {idObject});
    // Period 1 has its begin date from the start, so mode 10 lists it and the removal of undated
    // periods passes it by. Its flow is fixed at 390, below the greatest flow of 420.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, NaporP, NaporO, UseFixRashod, "
                           "FixRashod, MaxRashod, MaxPodpitka, SetupQ, RaspQ, Nugdu, KPDist, KPDnas, KolChasov, PriceToplivo, PriceEnergy) "
                           "VALUES (?1, %1, 1, 1, '2024-10-01', '2025-04-30', 58, 28, 1, 390, 420, 10, 30, 27.5, 0.6, 0.89, 0.75, 5040, 1720, 5.9)")
                .arg(source),
            {idObject});
}
