// Synhro: what other sessions changed since this session's previous call of the same kind (the
// first call: since the login). One method for every kind; a kind joins by a row of kKinds.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "Synhro.h"
#include <vector>

namespace {

struct SynhroKind
{
    int kind;
    MethodAccess access;
    SynhroKindRows rows;
};

// The client's connection test ("Тест граф"): answered with no rows.
void SynhroNothing(MethodContext &, const QString &) {}

// 0 elements, 1 layers, 2 symbols, 3 line styles, 4 fill styles, 1000 the connection test.
const SynhroKind kKinds[] = {
    {0, MethodAccess::Object(1), SynhroElements},
    {1, MethodAccess::Object(1), SynhroLayers},
    {2, MethodAccess::LoggedIn(), SynhroSymbols},
    {3, MethodAccess::LoggedIn(), SynhroLineStyles},
    {4, MethodAccess::LoggedIn(), SynhroFillStyles},
    {1000, MethodAccess::LoggedIn(), SynhroNothing},
};

MethodRule KindsRule()
{
    std::vector<MethodRule::Mode> modes;
    for (const SynhroKind &k : kKinds)
        modes.push_back({k.kind, k.access});
    return MethodRule::PerMode(3, modes);
}

} // namespace

void RegisterSynhroMethods(MethodRegistry &r)
{
    // Synhro(Kontur, var IdObject, Since, Kind); the result is the server's clock taken before
    // the rows are read, the moment from which the next call of the kind asks.
    r.Add(QStringLiteral("Synhro"), KindsRule(), [](MethodContext &c) -> QVariant {
        c.Need(4);
        const int kind = c.Int(3);
        QString now;
        for (const SynhroKind &k : kKinds)
            if (k.kind == kind) {
                // The mark is taken before the rows are read: a change made meanwhile comes again
                // next time rather than never.
                now = ServerTimeMark();
                k.rows(c, c.Session().SynhroMark(kind));
                c.Session().SetSynhroMark(kind, now);
                break;
            }
        return QVariant(now);
    });
}
