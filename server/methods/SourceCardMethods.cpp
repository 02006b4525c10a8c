// The network list of the heat source card and its demo data.
#include "SourceCard.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

enum : int { snList = 0, snCreate = 1, snDelete = 3 };

// The contour of a source (heat source or substation) of the object; refused when there is none.
int SourceKontur(MethodContext &c, int idObject, int idIstok)
{
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"),
                                     {idObject, idIstok});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    return k.toInt();
}

int ChangeSourceNetwork(MethodContext &c, int idObject, bool create)
{
    const int idIstok = c.Int(0), network = c.Int(1);
    const int kontur = SourceKontur(c, idObject, idIstok);
    if (rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Tehn"), kontur) < int(AccLevel::Edit)
        && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять сети источника"));
    SqlDb &db = c.Db();
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
        throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(network));
    if (create)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) VALUES (?, ?, ?)"), {idObject, idIstok, network});
    else
        db.Exec(QStringLiteral("DELETE FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"), {idObject, idIstok, network});
    return db.Changes();
}

} // namespace

bool SourceNetworkMode(MethodContext &c, int mode, QVariant &Result)
{
    const int idObject = c.SessionObject();
    switch (mode) {
    case snList:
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
    default:
        return false;
    }
}

void SeedDemoSourceCard(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 71"), {idObject});
    db.Exec(QStringLiteral("UPDATE IstInfo SET RashodLeto = 42.5, RashodZima = 118, SoprSP = 0.0021, TechUsl = 3.2, Poteri = 1.15, Nuzhda = 0.4, "
                           "Reserv = 2.6, MaxNagr = 24, NagrPotr = 17.8, KolDom = 46, PplGVS = 5120, TrubVsego = 8350, TrubMagistr = 3120, "
                           "TrubKvart = 4110, TrubGVS = 1120, GasDavl = 0.3, GasDiam = 150, PodTip = 'Химводоочистка', PodProizv = 12, "
                           "Deaer = 2, PodpitLeto = 1.8, PodpitZima = 3.5, Truba = 45, TrubaMat = 'Кирпич', Square = 6400, "
                           "Phone = '8 (800) 100-20-30', DopInfo = 'Три водогрейных котла' "
                           "WHERE IdObject = ? AND Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 71 AND Cod = 'Котельная №1')"),
            {idObject, idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) "
                           "SELECT IdObject, Id, 1 FROM Schem WHERE IdObject = ? AND Tip = 71 AND Cod = 'Котельная №1'"),
            {idObject});
}
