// Virtual networks of the heat losses: VirtualTeploPoteri(record id, group id, IdObject, mode)
// lists, reads, creates and deletes the groups (modes 0 to 3) and their pipes (10 to 13) of an
// object. A group or pipe that stored loss results name is in use: its delete answers 1 and
// changes nothing.
#include "VirtualLosses.h"
#include "MethodRegistry.h"
#include "Access.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// These names serve twice: they are joined into the SELECT of modes 1 and 2 and passed to Update
// as the columns the client may write. A column added here becomes both readable and editable.
// IdObject is left out because it comes from Fixed, never from the client's list.
const QStringList &VirtualGroupColumns()
{
    static const QStringList c{QStringLiteral("Caption"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("TipSeti"),
                               QStringLiteral("Hours"),   QStringLiteral("TempG"),   QStringLiteral("TempHV"),    QStringLiteral("KGrunt"),
                               QStringLiteral("TempPom"), QStringLiteral("TempTon"), QStringLiteral("DopInfo")};
    return c;
}

// Used like the group columns, for modes 11 and 12. IdGroup is absent on purpose: the pipe's group
// is set from the checked argument.
const QStringList &VirtualPipeColumns()
{
    static const QStringList c{QStringLiteral("NuselCap"), QStringLiteral("KuselCap"), QStringLiteral("Prokladka"), QStringLiteral("UchType"),
                               QStringLiteral("Year"),     QStringLiteral("DiamP"),    QStringLiteral("DlinaP"),    QStringLiteral("KoefNormPoteriP"),
                               QStringLiteral("DiamO"),    QStringLiteral("DlinaO"),   QStringLiteral("KoefNormPoteriO"), QStringLiteral("IsolP"),
                               QStringLiteral("IsolO")};
    return c;
}

// The object of the call: its argument, else the session's.
int VirtualLossObject(MethodContext &c)
{
    // Zero or a negative argument selects the session's object, so queries must use this result
    // and not the raw argument. With argument 0 and session object 7, everything below runs for 7.
    const int object = c.Int(2);
    return object > 0 ? object : c.SessionObject();
}

// The group of the object, or a Russian refusal.
void VirtualGroupMustExist(MethodContext &c, int object, int group)
{
    // Scalar gives an invalid value when no row matches, so isValid is the existence test. Both
    // ids are needed: a group of another object must count as not found.
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM VirtualTPGroups WHERE IdObject = ? AND Id = ?"), {object, group}).isValid())
        throw MethodError(QStringLiteral("Группа виртуальных трубопроводов не найдена"));
}

QVariant VirtualTeploPoteri(MethodContext &c)
{
    c.Need(4);
    // The id names a group in modes 2 and 3 and a pipe in modes 12 and 13. The group argument
    // matters only in modes 10 to 13.
    const int id = c.Int(0), group = c.Int(1), mode = c.Int(3);
    const int object = VirtualLossObject(c);
    // Every mode except the two lists must pass this before the switch, so no case below repeats
    // it. It tests the resolved object, which covers calls that fell back to the session's. An
    // empty refusal means editing is allowed.
    if (mode != 0 && mode != 10)
        if (const QString refusal = rights::ObjectEditRefusal(c.Session(), object); !refusal.isEmpty())
            throw MethodError(refusal);
    SqlDb &db = c.Db();
    const QString groupFields = QStringLiteral("Id, ") + VirtualGroupColumns().join(QStringLiteral(", "));
    const QString pipeFields = QStringLiteral("Id, ") + VirtualPipeColumns().join(QStringLiteral(", "));
    // Shared by modes 1 and 2; mode 1 adds Insert to it.
    const ProviderAccess groupAccess = ProviderAccess::Table(QStringLiteral("VirtualTPGroups"))
                                           .Update(VirtualGroupColumns())
                                           .Fixed(QStringLiteral("IdObject"), object)
                                           .NeedKey("fn_Edit");
    switch (mode) {
    case 0:
        // The left joins keep a group whose source or network has no match, and COALESCE turns the
        // missing caption into an empty string. The source is matched by object as well as by id.
        c.Position(kDop,
                   QStringLiteral("SELECT g.Id, g.Caption, COALESCE(s.Cod, '') AS IstokCap, COALESCE(n.Caption, '') AS NetworkCap, g.TipSeti, "
                                  "g.Hours, g.TempG, g.TempHV, g.DopInfo FROM VirtualTPGroups g "
                                  "LEFT JOIN Schem s ON s.IdObject = g.IdObject AND s.Id = g.IdIstok "
                                  "LEFT JOIN NetworkTypes n ON n.Id = g.IdNetwork WHERE g.IdObject = ? ORDER BY g.Id"),
                   {object});
        return QVariant();
    case 1: {
        // No row yet: the client appends one; the new row is the one with a higher id.
        const int last = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM VirtualTPGroups")).toInt();
        // The maximum is taken over the whole table, not over the object, so that it lies below
        // the next id. If the highest id is 14100, the query asks for ids above 14100 and opens
        // empty; a row stored as 14101 then fits it. An empty table gives 0.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM VirtualTPGroups WHERE IdObject = ? AND Id > ?").arg(groupFields), {object, last},
                   groupAccess.Insert());
        return QVariant();
    }
    case 2:
        // A group of another object gives an empty result here, not a refusal.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM VirtualTPGroups WHERE IdObject = ? AND Id = ?").arg(groupFields), {object, id},
                   groupAccess);
        return QVariant();
    case 3:
        if (db.Scalar(QStringLiteral("SELECT 1 FROM VirtualTPResults WHERE IdObject = ? AND IdGroup = ?"), {object, id}).isValid())
            return 1;
        // Reached only when no stored result names the group. An id that matches nothing deletes
        // nothing and still answers 0.
        db.Exec(QStringLiteral("DELETE FROM VirtualTPGroups WHERE IdObject = ? AND Id = ?"), {object, id});
        return 0;
    case 10:
        // Pipes are tied to an object only through their group, hence the join that checks
        // IdObject; a foreign group yields an empty list. Isolations is joined twice because the
        // two pipes of a section, P and O, each have their own insulation id.
        c.Position(kDop,
                   QStringLiteral("SELECT p.Id, p.NuselCap, p.KuselCap, p.DiamP, p.DiamO, p.DlinaP, p.DlinaO, p.Year, p.Prokladka, p.UchType, "
                                  "COALESCE(ip.Cap, '') AS IsolCapP, COALESCE(io.Cap, '') AS IsolCapO, p.KoefNormPoteriP, p.KoefNormPoteriO "
                                  "FROM VirtualTPPipes p JOIN VirtualTPGroups g ON g.Id = p.IdGroup "
                                  "LEFT JOIN Isolations ip ON ip.Id = p.IsolP LEFT JOIN Isolations io ON io.Id = p.IsolO "
                                  "WHERE g.IdObject = ? AND p.IdGroup = ? ORDER BY p.Id"),
                   {object, group});
        return QVariant();
    case 11:
    case 12: {
        // The pipe queries below filter by IdGroup alone, so this check is what ties them to the
        // object. Without it a group id of another object would open that object's pipes.
        VirtualGroupMustExist(c, object, group);
        ProviderAccess access = ProviderAccess::Table(QStringLiteral("VirtualTPPipes"))
                                    .Update(VirtualPipeColumns())
                                    .Fixed(QStringLiteral("IdGroup"), group)
                                    .NeedKey("fn_Edit");
        if (mode == 11) {
            // Same technique as for a new group: the highest id of all pipes, so the query starts
            // empty and matches only later rows.
            const int last = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM VirtualTPPipes")).toInt();
            c.Position(kDop, QStringLiteral("SELECT %1 FROM VirtualTPPipes WHERE IdGroup = ? AND Id > ?").arg(pipeFields), {group, last},
                       access.Insert());
        } else {
            c.Position(kDop, QStringLiteral("SELECT %1 FROM VirtualTPPipes WHERE IdGroup = ? AND Id = ?").arg(pipeFields), {group, id}, access);
        }
        return QVariant();
    }
    case 13:
        // Needed before the DELETE, which knows the group but not the object.
        VirtualGroupMustExist(c, object, group);
        if (db.Scalar(QStringLiteral("SELECT 1 FROM VirtualTPResults WHERE IdObject = ? AND IdPipe = ?"), {object, id}).isValid())
            return 1;
        // Both ids must match, so a pipe of another group stays, and the answer is still 0.
        db.Exec(QStringLiteral("DELETE FROM VirtualTPPipes WHERE IdGroup = ? AND Id = ?"), {group, id});
        return 0;
    default:
        throw MethodError(QStringLiteral("Неизвестный режим: %1").arg(mode));
    }
}

} // namespace

void RegisterVirtualLossMethods(MethodRegistry &r)
{
    // The 2 is the position of the object argument, the same one VirtualLossObject reads; the 3 in
    // PerMode is likewise the position of the mode. Reordering the arguments means changing all of
    // them together.
    const MethodAccess read = MethodAccess::Object(2);
    const MethodAccess change = MethodAccess::Object(2).AndKey("fn_Edit", AccLevel::Edit);
    // This table goes with the switch in VirtualTeploPoteri: a new mode needs a case there and an
    // entry here. A new mode that only reads also has to be exempted from the edit check there.
    r.Add(QStringLiteral("VirtualTeploPoteri"),
          MethodRule::PerMode(3, {{0, read}, {1, change}, {2, change}, {3, change}, {10, read}, {11, change}, {12, change}, {13, change}}),
          VirtualTeploPoteri);
}

void SeedDemoVirtualLosses(SqlDb &db, int idObject)
{
    // The source is the object's lowest element of Tip 71, or -1 when there is none, so the scheme
    // must be seeded first for the group to get a real source. The object is bound twice, for the
    // row and for the subquery.
    db.Exec(QStringLiteral("INSERT INTO VirtualTPGroups (Id, IdObject, Caption, IdIstok, IdNetwork, TipSeti, Hours, TempG, KGrunt, TempHV, "
                           "TempPom, TempTon, DopInfo) SELECT 14100, ?, 'Квартальные сети', COALESCE((SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 71), -1), 1, 1, "
                           "8424, 5, 1.74, 8, 18, 10, 'Не нанесены на схему'"),
            {idObject, idObject});
    // Both rows point to group 14100 inserted above. They form a chain: the first runs from 12 to
    // 14 and the second from 14 to 15.
    db.Exec(QStringLiteral("INSERT INTO VirtualTPPipes (Id, IdGroup, NuselCap, KuselCap, Prokladka, UchType, Year, DiamP, DiamO, DlinaP, DlinaO, "
                           "KoefNormPoteriP, KoefNormPoteriO, IsolP, IsolO) VALUES "
                           "(14101, 14100, '12', '14', 1, 2, 1985, 150, 150, 120.5, 120.5, 1.1, 1.1, 0, 0), "
                           "(14102, 14100, '14', '15', 3, 1, 2004, 80, 80, 45, 45, 1, 1, 0, 0)"));
}
