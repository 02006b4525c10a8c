// Saved element sets: ElemsSet(Id, Text, Mode), the selection sets (modes 0 to 3) and the marker
// sets (10 to 13) of the session's user in the session's object. Nobody reaches another user's
// sets.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Splits one mode number into a set kind (the tens) and an operation (the units), then lists,
// adds, opens or deletes rows of ElemsSets. User and object come from the session, not from the
// arguments. Registration builds its modes from the same two parts, so both must change together.
enum { elsList, elsNew, elsRecord, elsDelete };

QVariant ElemsSet(MethodContext &c)
{
    c.Need(3);
    const int mode = c.Int(2);
    // Mode 12 gives kind 1 and operation 2, elsRecord; mode 2 is the same operation on kind 0.
    const int kind = mode / 10;
    const int user = c.Session().UserId();
    const int object = c.SessionObject();
    const QString one = QStringLiteral("SELECT Id, Caption, Prim, Elems FROM ElemsSets WHERE Id = ? AND IdUser = ? AND IdObject = ? AND Kind = ?");
    const ProviderAccess write = ProviderAccess::Table(QStringLiteral("ElemsSets"))
                                     .Update({QStringLiteral("Caption"), QStringLiteral("Prim"), QStringLiteral("Elems")})
                                     .CheckedByMethod();   // the user's own sets
    switch (mode % 10) {
    case elsList:
        c.Position(kSpisok, QStringLiteral("SELECT Id, Caption, Prim FROM ElemsSets WHERE IdUser = ? AND IdObject = ? AND Kind = ? ORDER BY Id"),
                   {user, object, kind});
        break;
    case elsNew: {
        // Only the owner keys are stored here; the caller fills Caption, Prim and Elems through
        // the writable row positioned next.
        c.Db().Exec(QStringLiteral("INSERT INTO ElemsSets (IdUser, IdObject, Kind) VALUES (?, ?, ?)"), {user, object, kind});
        c.Position(kSpisok, one, {c.Db().LastInsertId(), user, object, kind}, write);
        break;
    }
    case elsRecord:
        c.Position(kSpisok, one, {c.Int(0), user, object, kind}, write);
        break;
    case elsDelete:
        // An id of another user, object or kind matches no row, so nothing is deleted and no error
        // is raised.
        c.Db().Exec(QStringLiteral("DELETE FROM ElemsSets WHERE Id = ? AND IdUser = ? AND IdObject = ? AND Kind = ?"), {c.Int(0), user, object, kind});
        break;
    }
    return QVariant();
}

} // namespace

void RegisterElemsSetMethods(MethodRegistry &r)
{
    std::vector<MethodRule::Mode> modes;
    for (int kind : {0, 10})
        for (int op : {elsList, elsNew, elsRecord, elsDelete})
            modes.push_back({kind + op, MethodAccess::LoggedIn()});
    r.Add(QStringLiteral("ElemsSet"), MethodRule::PerMode(2, modes), ElemsSet);
}
