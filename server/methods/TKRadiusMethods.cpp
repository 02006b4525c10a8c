// The supply radius records of heat chambers: their list, editing, deletion, the sources that can
// feed a chamber, and the radius computation over the material's diameters and the normative
// loss tables.
#include "TKRadius.h"
#include "Access.h"
#include "Edges.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "SectionHeatLoss.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <numbers>

namespace {

// In m/s2. The hydraulic formulas below work in metres and seconds, and convert from mm and t/h on
// the way.
constexpr double kGravity = 9.81;
// The operating hours a normative table is chosen by when the source's network record has none.
constexpr int kRadiusDefaultHours = 8400;

// Values of the last argument of TKRadiuses. Clients send the numbers, so they must not be
// renumbered.
enum : int { trList = 0, trNew = 1, trEdit = 2, trDelete = 3, trSources = 4, trCompute = 5, trCircles = 6, trSummary = 7 };

// Names of the table's own columns that a client may write. R and DiamsR are absent because
// ComputeRecord fills them, and the keys, chamber and network are absent because trNew fixes them
// on insert.
const QStringList kRadiusEditable{QStringLiteral("IdIstok"),  QStringLiteral("IdPrice"),  QStringLiteral("aYear"),
                                  QStringLiteral("Q"),        QStringLiteral("IdMater"),  QStringLiteral("ProklType"),
                                  QStringLiteral("DopuskTP"), QStringLiteral("DopuskGP"), QStringLiteral("IdPeriod"),
                                  QStringLiteral("Color")};

// Used for both a new and an existing record, bound as object, chamber, id. With an id not yet
// taken it returns no row, which gives trNew its empty answer. IdMater is shown as IdMaterial,
// hence the alias in RadiusRowAccess.
const char *const kRadiusRowSql =
    "SELECT IdObject, Id, IdTK, IdNetwork, IdIstok, IdPrice, aYear, Q, IdMater AS IdMaterial, ProklType, DopuskTP, DopuskGP, IdPeriod, R, "
    "Color, DiamsR FROM TKRadius WHERE IdObject = ? AND IdTK = ? AND Id = ?";

// The friction factor of a rough pipe: 1/sqrt(lambda) = 2 lg(d/k) + 1.14; 0 when there is none.
double RadiusLambda(double dMm, double kMm)
{
    // Keeps a zero or negative size out of the division and the logarithm.
    if (dMm <= 0 || kMm <= 0)
        return 0;
    // For d = 200 mm and k = 0.5 mm, lg 400 = 2.602, s = 6.344 and lambda = 0.0248.
    const double s = 2 * std::log10(dMm / kMm) + 1.14;
    // The sign is tested before squaring, which would hide it. s falls to zero or below once the
    // roughness is about 3.7 times the diameter.
    return s > 0 ? 1 / (s * s) : 0;
}

// Takes millimetres and returns square metres: 200 mm gives 0.0314.
double PipeArea(double dMm)
{
    const double d = dMm / 1000;
    return std::numbers::pi * d * d / 4;
}

// The chamber (Tip 3) of the object and its contour; refused when there is none.
int RadiusChamberKontur(MethodContext &c, int idObject, int idTK)
{
    // The element must be a chamber of this very object before its contour is read, because the
    // rights check that follows depends on that contour.
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 3"), {idObject, idTK}).isValid())
        throw MethodError(QStringLiteral("Камера %1 не найдена").arg(idTK));
    return StoredKontur(c.Db(), idObject, idTK);
}

// Either key at Edit level in the contour is enough; the change is refused only when both fall
// short.
void NeedRadiusEdit(MethodContext &c, int kontur)
{
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_TK_Params"), kontur) < int(AccLevel::Edit)
        && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять радиусы камеры"));
}

// The chamber of a record; refused when the object has no such record.
int RecordChamber(MethodContext &c, int idObject, int id)
{
    // An invalid result means there is no such record. The modes that take a record id get the
    // chamber from here and not from the client's argument.
    const QVariant tk = c.Db().Scalar(QStringLiteral("SELECT IdTK FROM TKRadius WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (!tk.isValid())
        throw MethodError(QStringLiteral("Запись по радиусу %1 не найдена").arg(id));
    return tk.toInt();
}

// Shared by trNew and trEdit. CheckedByMethod leaves the rights to the method, so a caller must
// pass NeedRadiusEdit before it positions a provider with this access. The source a client writes
// is tied to elements of the same object.
ProviderAccess RadiusRowAccess(int idObject)
{
    return ProviderAccess::Table(QStringLiteral("TKRadius"))
        .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
        .Update(kRadiusEditable)
        .Alias(QStringLiteral("IdMaterial"), QStringLiteral("IdMater"))
        .SameObject(QStringLiteral("IdIstok"), QStringLiteral("Schem"), idObject)
        .CheckedByMethod();
}

// The left joins keep a record whose network, source, price list, material or period group is not
// found; its caption is then empty. A network of 0 or less lists the records of all networks.
void ListRadiuses(MethodContext &c, int idObject, int idTK, int idNetwork)
{
    c.Position(kDop,
               QStringLiteral("SELECT r.Id, r.IdNetwork, IFNULL(n.Caption, '') AS NetworkCap, r.IdIstok, IFNULL(s.Cod, '') AS IstokCap, "
                              "r.IdPrice, IFNULL(p.Cap, '') AS PriceCap, r.aYear, r.Q, r.IdMater AS IdMaterial, IFNULL(m.Cap, '') AS MaterialCap, "
                              "r.ProklType, r.DopuskTP, r.DopuskGP, r.IdPeriod, IFNULL(g.Caption, '') AS PeriodCap, r.R, r.Color, r.DiamsR "
                              "FROM TKRadius r LEFT JOIN NetworkTypes n ON n.Id = r.IdNetwork "
                              "LEFT JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.IdIstok "
                              "LEFT JOIN PriceLists p ON p.Id = r.IdPrice LEFT JOIN Materials m ON m.Id = r.IdMater "
                              "LEFT JOIN NormPeriodGroups g ON g.Id = r.IdPeriod "
                              "WHERE r.IdObject = ?1 AND r.IdTK = ?2 AND (?3 <= 0 OR r.IdNetwork = ?3) ORDER BY r.aYear, r.Id"),
               {idObject, idTK, idNetwork});
}

// When IstokGraph has rows for this chamber and network, only the sources they name are listed;
// when it has none, NOT EXISTS lets through all the network's sources. Unlike the lists of
// records, a network of 0 does not mean any network here.
void ListFeedingSources(MethodContext &c, int idObject, int idTK, int idNetwork)
{
    c.Position(kDop,
               QStringLiteral("SELECT s.Id, s.Cod FROM Schem s WHERE s.IdObject = ?1 AND s.Tip IN (71, 72) AND s.IdNetwork = ?3 AND "
                              "(s.Id IN (SELECT g.IdIstok FROM IstokGraph g WHERE g.IdObject = ?1 AND g.IdNetwork = ?3 AND g.IdElem = ?2) "
                              "OR NOT EXISTS (SELECT 1 FROM IstokGraph g WHERE g.IdObject = ?1 AND g.IdNetwork = ?3 AND g.IdElem = ?2)) "
                              "ORDER BY s.Cod, s.Id"),
               {idObject, idTK, idNetwork});
}

// The records of the years YearFrom to YearTo for a source in a network (any network for one of 0
// or less): the circles of the schematic, or the summary table's rows.
void ListYearRadiuses(MethodContext &c, int idObject, bool Summary)
{
    // Only the column list differs between the two modes; filter and order are common. Both ends
    // of the year range are included.
    const QString fields = Summary ? QStringLiteral("r.Id, r.IdTK, IFNULL(t.Cod, '') AS Cap, IFNULL(p.Cap, '') AS PriceCap, r.aYear, r.Q, "
                                                    "IFNULL(m.Cap, '') AS MaterialCap, r.ProklType, r.DopuskTP, r.DopuskGP, r.R")
                                   : QStringLiteral("r.IdTK, r.R, r.Color");
    c.Position(kDop,
               QStringLiteral("SELECT %1 FROM TKRadius r LEFT JOIN Schem t ON t.IdObject = r.IdObject AND t.Id = r.IdTK "
                              "LEFT JOIN PriceLists p ON p.Id = r.IdPrice LEFT JOIN Materials m ON m.Id = r.IdMater "
                              "WHERE r.IdObject = ?1 AND r.aYear BETWEEN ?2 AND ?3 AND (?4 <= 0 OR r.IdNetwork = ?4) AND r.IdIstok = ?5 "
                              "ORDER BY r.IdTK, r.aYear, r.Id")
                   .arg(fields),
               {idObject, c.Int(0), c.Int(1), c.Int(2), c.Int(3)});
}

// The record's inputs read from the database and its radius stored.
void ComputeRecord(SqlDb &db, int idObject, int id)
{
    // Values are read below by position, so a column added in the middle shifts the later indices.
    // The period means are subqueries because joining regimes and periods would multiply the
    // record's row; over an empty group they give NULL.
    SqlQuery rec(db, QStringLiteral("SELECT r.IdNetwork, r.IdIstok, r.aYear, r.Q, r.IdMater, r.ProklType, r.DopuskTP, r.DopuskGP, r.IdPeriod, "
                                    "(SELECT AVG(x.Temp_Pod) FROM NormRegimes x JOIN NormPeriods p ON p.Id = x.IdPeriod WHERE p.IdGroup = r.IdPeriod), "
                                    "(SELECT AVG(x.Temp_Obr) FROM NormRegimes x JOIN NormPeriods p ON p.Id = x.IdPeriod WHERE p.IdGroup = r.IdPeriod), "
                                    "(SELECT AVG(p.Temp_Grunt) FROM NormPeriods p WHERE p.IdGroup = r.IdPeriod), "
                                    "(SELECT AVG(p.Temp_Voz) FROM NormPeriods p WHERE p.IdGroup = r.IdPeriod), "
                                    "n.PTemp, n.OTemp, IFNULL(m.Sher, 0) "
                                    "FROM TKRadius r LEFT JOIN NetworkTypes n ON n.Id = r.IdNetwork LEFT JOIN Materials m ON m.Id = r.IdMater "
                                    "WHERE r.IdObject = ? AND r.Id = ?"));
    rec.BindAll({idObject, id});
    if (!rec.Next())
        throw MethodError(QStringLiteral("Запись по радиусу %1 не найдена").arg(id));
    const int network = rec.Value(0).toInt(), istok = rec.Value(1).toInt(), year = rec.Value(2).toInt(), material = rec.Value(4).toInt();
    const int laying = rec.Value(5).toInt();
    TRadiusInput in;
    in.Q = rec.Value(3).toDouble();
    in.dopuskTP = rec.Value(6).toDouble();
    in.dopuskGP = rec.Value(7).toDouble();
    // The period group's mean temperatures, else the network type's.
    const bool periodTemps = !rec.Value(9).isNull() && !rec.Value(10).isNull() && rec.Value(9).toDouble() > rec.Value(10).toDouble();
    // Supply and return always come from the same origin. Period means of 80 and 60 are used; if
    // either is NULL, or the supply is not the hotter, both fall back to the network type's
    // values.
    in.tau1 = periodTemps ? rec.Value(9).toDouble() : rec.Value(13).toDouble();
    in.tau2 = periodTemps ? rec.Value(10).toDouble() : rec.Value(14).toDouble();
    // A material without a positive roughness gets 0.5 mm, since zero would leave no friction
    // factor.
    in.k = rec.Value(15).toDouble() > 0 ? rec.Value(15).toDouble() : 0.5;
    const double tGround = rec.Value(11).toDouble(), tVoz = rec.Value(12).toDouble();

    // Only a positive number of hours counts; otherwise the default is used to pick the normative
    // table.
    const QVariant h = db.Scalar(QStringLiteral("SELECT KolChasov FROM IstokNetworks WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? AND KolChasov > 0"),
                                 {idObject, istok, network});
    const int hours = h.isValid() ? h.toInt() : kRadiusDefaultHours;
    TNormTable table;
    // The laying type is tested first, so the table is looked up only for types in this range.
    // Without a table the diameters are still collected, but without a valid q, and the radius
    // comes out as 0.
    const bool hasTable = laying >= lyChannel && laying <= lyRoom && NormTable(db, laying, year, hours, table);
    TLossSection s;
    s.laying = laying;
    s.tGround = tGround;
    // The air temperature depends on the laying: the period's mean outdoors, the object's own
    // basement or room value indoors, and 0 if the object has no such row. For other types it is
    // not set here.
    if (laying == lyAir)
        s.tAir = tVoz;
    else if (laying == lyBasement || laying == lyRoom) {
        SqlQuery air(db, QStringLiteral("SELECT TempPodval, TempPomesch FROM ObjectAirTemps WHERE IdObject = ?"));
        air.BindAll({idObject});
        s.tAir = air.Next() ? air.Value(laying == lyBasement ? 0 : 1).toDouble() : 0;
    }
    for (int l = 0; l < 2; ++l) {
        s.line[l].present = true;
        s.line[l].L = 1;
        s.line[l].tau = l == 0 ? in.tau1 : in.tau2;
    }
    // The ascending order is required: ComputeTKRadius takes the first diameter that fits as the
    // smallest.
    SqlQuery d(db, QStringLiteral("SELECT DiamV, DiamU FROM Diametrs WHERE IdMater = ? AND DiamV > 0 ORDER BY DiamV, Id"));
    d.BindAll({material});
    while (d.Next()) {
        TRadiusDiam rd;
        rd.diamV = d.Value(0).toDouble();
        rd.diamU = d.Value(1).toDouble();
        s.line[0].diamU = s.line[1].diamU = rd.diamU;
        if (hasTable) {
            const TNormLoss norm = NormativeLoss(s, &table);
            rd.qValid = norm.code == 0;
            rd.q = (norm.mcal[0] + norm.mcal[1]) * 1000;   // Mcal/h over one metre: kcal/(m h)
        }
        // Added even when q is not valid, because the hydraulic choice of a diameter does not need
        // q.
        in.diams.push_back(rd);
    }
    const TRadiusResult out = ComputeTKRadius(in);
    // The radius and its table are stored by one statement, so they always come from the same
    // computation.
    db.Exec(QStringLiteral("UPDATE TKRadius SET R = ?, DiamsR = ? WHERE IdObject = ? AND Id = ?"), {out.R, out.diamsR, idObject, id});
}

// Registration only asks for a login, so each changing mode must call NeedRadiusEdit before it
// writes or hands out a writable row. Modes 0, 4, 6 and 7 only read.
QVariant TKRadiuses(MethodContext &c)
{
    c.Need(5);
    const int idObject = c.SessionObject();
    // In modes 6 and 7 the first two arguments are years and the next two are network and source,
    // so these names do not fit them; ListYearRadiuses reads the arguments itself.
    const int id = c.Int(0), idTK = c.Int(1), idNetwork = c.Int(2), mode = c.Int(4);
    SqlDb &db = c.Db();
    switch (mode) {
    case trList:
        ListRadiuses(c, idObject, idTK, idNetwork);
        return QVariant();
    case trSources:
        ListFeedingSources(c, idObject, idTK, idNetwork);
        return QVariant();
    case trCircles:
    case trSummary:
        ListYearRadiuses(c, idObject, mode == trSummary);
        return QVariant();
    case trNew: {
        NeedRadiusEdit(c, RadiusChamberKontur(c, idObject, idTK));
        // The network is fixed into the new record and cannot be edited later, so it must belong
        // to the object from the start.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, idNetwork}).isValid())
            throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(idNetwork));
        // Ids are numbered within the object: the first record gets 1, and after a highest id of 7
        // comes 8.
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM TKRadius WHERE IdObject = ?"), {idObject}).toInt();
        // Nothing is inserted yet. The client's inserted row creates the record, and the Fixed
        // values tie it to the chamber, network and id checked here.
        c.Position(kDop, QString::fromLatin1(kRadiusRowSql), {idObject, idTK, next},
                   RadiusRowAccess(idObject)
                       .Insert()
                       .Fixed(QStringLiteral("IdObject"), idObject)
                       .Fixed(QStringLiteral("Id"), next)
                       .Fixed(QStringLiteral("IdTK"), idTK)
                       .Fixed(QStringLiteral("IdNetwork"), idNetwork));
        return next;
    }
    case trEdit: {
        // The chamber is taken from the stored record, so the rights are checked in the contour
        // the record really belongs to, whatever idTK was sent.
        const int tk = RecordChamber(c, idObject, id);
        NeedRadiusEdit(c, RadiusChamberKontur(c, idObject, tk));
        c.Position(kDop, QString::fromLatin1(kRadiusRowSql), {idObject, tk, id}, RadiusRowAccess(idObject));
        return QVariant();
    }
    case trDelete: {
        const int tk = RecordChamber(c, idObject, id);
        NeedRadiusEdit(c, RadiusChamberKontur(c, idObject, tk));
        db.Exec(QStringLiteral("DELETE FROM TKRadius WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return db.Changes();
    }
    case trCompute: {
        const int tk = RecordChamber(c, idObject, id);
        NeedRadiusEdit(c, RadiusChamberKontur(c, idObject, tk));
        // Reading the inputs and storing the result share one transaction, so the radius matches
        // the inputs it was computed from.
        db.InTransaction([&] { ComputeRecord(db, idObject, id); });
        return db.Scalar(QStringLiteral("SELECT R FROM TKRadius WHERE IdObject = ? AND Id = ?"), {idObject, id});
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим радиусов камеры: %1").arg(mode));
    }
}

} // namespace

double RadiusPipeLoss(double G, double dMm, double kMm)
{
    const double lambda = RadiusLambda(dMm, kMm);
    // Negative, because 0 is a genuine loss at zero flow; ComputeTKRadius accepts only losses of 0
    // or more.
    if (lambda <= 0)
        return -1;
    // Taking a tonne of water as one cubic metre, 100 t/h in a 200 mm pipe flows at 0.884 m/s.
    const double v = G / (3600 * PipeArea(dMm));
    // Darcy's formula, with the head lost per metre turned into millimetres. The same pipe with k
    // = 0.5 mm gives about 4.95 mm/m.
    return lambda / (dMm / 1000) * v * v / (2 * kGravity) * 1000;
}

TRadiusResult ComputeTKRadius(const TRadiusInput &In)
{
    TRadiusResult out;
    const double dt = In.tau1 - In.tau2;
    QJsonArray diams;
    // The allowed share of the load, in kcal/h, divided by the loss per metre gives metres, then
    // km. With 5 %, Q = 2.5 and q = 100 it is 125000 / 100 = 1250 m, or 1.25 km. It divides by q,
    // so callers check that q is positive first.
    auto radiusOf = [&](double Q, double q) { return In.dopuskTP / 100 * Q * 1e6 / q / 1000; };
    // Without a temperature drop or an allowed hydraulic loss there is no flow to compute: R stays
    // 0 and the table is empty.
    if (dt > 0 && In.dopuskGP > 0) {
        // One kcal heats a kilogram of water by one degree, so 2.5 Gcal/h with a drop of 25
        // degrees needs 100 t/h.
        const double G = In.Q * 1000 / dt;
        for (size_t i = 0; i < In.diams.size(); ++i) {
            const TRadiusDiam &d = In.diams[i];
            const double lambda = RadiusLambda(d.diamV, In.k);
            if (lambda <= 0)
                continue;
            // Set once, by the first and therefore smallest diameter that fits. At 100 t/h and 5
            // mm/m allowed, 200 mm passes with 4.95.
            if (out.chosen < 0 && G > 0) {
                const double loss = RadiusPipeLoss(G, d.diamV, In.k);
                if (loss >= 0 && loss <= In.dopuskGP)
                    out.chosen = int(i);
            }
            // This comes after the choice on purpose: a diameter without a valid q can still be
            // chosen, and only its row in the table is left out.
            if (!d.qValid || d.q <= 0)
                continue;
            // The flow at which this diameter's loss equals the allowed one, and its load.
            const double vMax = std::sqrt(In.dopuskGP / 1000 * 2 * kGravity * (d.diamV / 1000) / lambda);
            // The inverse of RadiusPipeLoss. For 200 mm, k = 0.5 and 5 mm/m allowed, vMax is 0.889
            // m/s and gMax about 100.5 t/h, which at a drop of 25 degrees carries 2.51 Gcal/h.
            const double gMax = vMax * 3600 * PipeArea(d.diamV);
            const double qd = gMax * dt / 1000;
            // V holds the radius in km and R the load in Gcal/h. Skipped diameters leave no gap,
            // so positions here need not match the indices of In.diams.
            diams.append(QJsonObject{{QStringLiteral("V"), radiusOf(qd, d.q)}, {QStringLiteral("R"), qd}});
        }
    }
    if (out.chosen >= 0) {
        const TRadiusDiam &d = In.diams[size_t(out.chosen)];
        // A chosen diameter without a usable q gives 0; the search does not move on to a larger
        // one.
        out.R = d.qValid && d.q > 0 && In.Q > 0 ? radiusOf(In.Q, d.q) : 0;
    }
    // The Diams key is written even when the array is empty, so a reader can count on finding it.
    out.diamsR = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Diams"), diams}}).toJson(QJsonDocument::Compact));
    return out;
}

void RegisterTKRadiusMethods(MethodRegistry &r)
{
    // The changing modes check the chamber's contour in their bodies.
    const MethodAccess any = MethodAccess::LoggedIn();
    r.Add(QStringLiteral("TKRadiuses"),
          MethodRule::PerMode(4, {{trList, any}, {trSources, any}, {trNew, any}, {trEdit, any}, {trCompute, any}, {trDelete, any},
                                 {trCircles, any}, {trSummary, any}}),
          TKRadiuses);
}

// The rows are inserted by selecting the chamber by its code, so an object without that chamber
// gets none, and OR IGNORE skips a row whose key is already taken.
void SeedDemoTKRadius(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO TKRadius (IdObject, Id, IdTK, IdNetwork, IdIstok, IdPrice, aYear, Q, IdMater, ProklType, "
                           "DopuskTP, DopuskGP, IdPeriod, Color) "
                           "SELECT ?1, 1, t.Id, 1, (SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1'), "
                           "(SELECT MIN(Id) FROM PriceLists), 2025, 2.5, 101, 1, 5, 5, (SELECT MIN(Id) FROM NormPeriodGroups), 65408 "
                           "FROM Schem t WHERE t.IdObject = ?1 AND t.Tip = 3 AND t.Cod = 'ТК-1'"),
            {idObject});
    // Records of two chambers for the years 2020 to 2025, their loads growing, with their radii.
    const char *const chambers[] = {"ТК-2", "ТК-3"};
    // One colour for each year from 2020 to 2025, indexed by year - 2020. Widening the years below
    // means extending this array too.
    const int colors[] = {0xFF0000, 0xFF8000, 0xC0C000, 0x00A000, 0x0080FF, 0x8000FF};
    // The id advances even when a row is not inserted, so each chamber and year keeps its number:
    // ТК-2 has 15200 to 15205 and ТК-3 has 15206 to 15211.
    int id = 15200;
    for (int k = 0; k < 2; ++k)
        for (int year = 2020; year <= 2025; ++year, ++id) {
            // The load grows by 0.1 a year from 1.2 for ТК-2 and 0.8 for ТК-3, so ТК-2 has 1.5 in
            // 2023. Rounding to hundredths removes the tails of binary fractions.
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO TKRadius (IdObject, Id, IdTK, IdNetwork, IdIstok, IdPrice, aYear, Q, IdMater, ProklType, "
                                   "DopuskTP, DopuskGP, IdPeriod, Color) "
                                   "SELECT ?1, ?2, t.Id, 1, (SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1'), "
                                   "(SELECT MIN(Id) FROM PriceLists), ?3, ?4, 101, ?5, 5, 5, (SELECT MIN(Id) FROM NormPeriodGroups), ?6 "
                                   "FROM Schem t WHERE t.IdObject = ?1 AND t.Tip = 3 AND t.Cod = ?7"),
                    {idObject, id, year, std::round(((k == 0 ? 1.2 : 0.8) + 0.1 * (year - 2020)) * 100) / 100, k == 0 ? 1 : 3, colors[year - 2020], QString::fromUtf8(chambers[k])});
            // Only a row inserted just now is computed. A record already there keeps its stored
            // radius, and for an absent chamber ComputeRecord would throw.
            if (db.Changes() > 0)
                ComputeRecord(db, idObject, id);
        }
}
