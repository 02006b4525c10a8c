// The pipe books: materials and their diameter rows with the drainage particles (UchDiametrs),
// laying periods (UchZakladkaColors), planning periods (SetPeriod modes 10…13), drainage velocity
// limits (PipesVelocity) and the construction and repair price lists (Prices).
#include "PipeBooks.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// Serves the pipe reference books as methods whose mode argument picks a list, one opened row, a
// new row, a store or a delete. Lists and rows leave through c.Position; a row opened for editing
// also carries its table, its changeable columns and the key a change needs. A new row is inserted
// nearly blank, its id goes back in an argument, and the same row is then opened for the user to
// fill. Velocity limits and prices refer to diameter rows by id, so deleting a diameter or a
// material first looks for such references. The method bodies check no rights themselves: the
// per-mode rules given at registration do that.
const char *const kDiamsKey = "Spravochnik_Diams";
const char *const kChastiKey = "Spravochnik_DrainChasti";
const char *const kPeriodsKey = "Spravochnik_Periods";
const char *const kPerspKey = "Spravochnik_Perspectiva";
const char *const kVelocityKey = "Spravochnik_Velocity";
const char *const kPricesKey = "Spravochnik_Prices";
// Drainage types run from 1 to this number. Both writers of per-type data, UchDiametrs mode 21 and
// PipesVelocity mode 1, refuse a type outside the range, and the demo rows fill DrainChasti for
// all seven.
constexpr int kDrainTypes = 7;
// Laying methods run from 1 to this number. Prices checks it in mode 12, where a row may be
// created; the mode 10 list takes the number as it comes.
constexpr int kLayings = 5;

// The changeable columns, under their table names. Id is absent because it is the key the row is
// found by.
const QStringList kMaterialColumns{QStringLiteral("Cap"), QStringLiteral("ShortCap"), QStringLiteral("Sher"),
                                   QStringLiteral("MaxTemp"), QStringLiteral("A2"), QStringLiteral("KorVelocity"),
                                   QStringLiteral("Prim"), QStringLiteral("FavNets")};
// IdMater is not among them, so editing a diameter row cannot move it to another material.
const QStringList kDiamColumns{QStringLiteral("DiamU"), QStringLiteral("DiamIsol"), QStringLiteral("DiamN"), QStringLiteral("DiamV"),
                               QStringLiteral("DiamE"), QStringLiteral("Stenka"), QStringLiteral("Sechenie"), QStringLiteral("HD")};
const QStringList kPriceColumns{QStringLiteral("Cap"), QStringLiteral("IndDef"), QStringLiteral("RegKoef"), QStringLiteral("Prim")};
// Used twice in Prices mode 12, as the select list and as the changeable columns, so each entry
// must be a plain column name of PriceValues. IdPrice, IdDiam and Laying stay out, because
// together they say which price the row is.
const QStringList kPriceValueColumns{QStringLiteral("NewBuild"), QStringLiteral("KapRemP"),   QStringLiteral("TekRemP"),
                                     QStringLiteral("RekonstrP"), QStringLiteral("KapRemK"),  QStringLiteral("TekRemK"),
                                     QStringLiteral("RekonstrK"), QStringLiteral("WorkYears")};

// A diameter as the velocity and price grids show it: the inner diameter's number text.
const QString kDiamText = QStringLiteral("CAST(d.DiamV AS TEXT) AS DiamV");

// Opens one material for editing. The query shows Cap under the name Caption, and the alias leads
// a change of Caption back to the real column; without it the update list would not know that
// name. An id that matches nothing gives an empty set.
void PositionMaterial(MethodContext &c, int Id)
{
    c.Position(kSpisok,
               QStringLiteral("SELECT Id, Cap AS Caption, ShortCap, Sher, MaxTemp, A2, KorVelocity, Prim, FavNets FROM Materials WHERE Id = ?"),
               {Id},
               ProviderAccess::Table(QStringLiteral("Materials")).Update(kMaterialColumns).Alias(QStringLiteral("Caption"), QStringLiteral("Cap")).NeedKey(kDiamsKey));
}

// Both ids must match, so a diameter asked for under the wrong material comes back as an empty
// set. The casts make the four diameters real numbers even where a whole number is stored; a null
// stays null.
void PositionDiam(MethodContext &c, int Id, int IdMater)
{
    c.Position(kSpisok,
               QStringLiteral("SELECT Id, CAST(DiamU AS REAL) AS DiamU, CAST(DiamIsol AS REAL) AS DiamIsol, CAST(DiamN AS REAL) AS DiamN, "
                              "CAST(DiamV AS REAL) AS DiamV, DiamE, Stenka, Sechenie, HD FROM Diametrs WHERE Id = ? AND IdMater = ?"),
               {Id, IdMater}, ProviderAccess::Table(QStringLiteral("Diametrs")).Update(kDiamColumns).NeedKey(kDiamsKey));
}

// Looks for velocity limits, prices and UchInfo rows that name the diameter as either of a pipe's
// two records. The parameter is numbered, so one bound value serves all four comparisons. Stored
// limits count as use even if they are zero.
bool DiamInUse(SqlDb &db, int Id)
{
    return db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM PipesVelocity WHERE IdDiam = ?1) OR "
                                    "EXISTS (SELECT 1 FROM PriceValues WHERE IdDiam = ?1) OR "
                                    "EXISTS (SELECT 1 FROM UchInfo WHERE IdDiamP = ?1 OR IdDiamO = ?1)"),
                     {Id})
        .toBool();
}

// Works in two stages: first the pipes that name the material itself, then the material's diameter
// rows, each through DiamInUse. A material no pipe names is therefore still held by a price or a
// velocity limit of one of its diameters.
bool MaterialInUse(SqlDb &db, int Id)
{
    if (db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM UchInfo WHERE IdMater = ?1 OR IdDiamTabO = ?1) OR "
                                 "EXISTS (SELECT 1 FROM UchHydroInfo WHERE IdMater = ?1) OR "
                                 "EXISTS (SELECT 1 FROM UchDrainInfo WHERE IdMater = ?1)"),
                  {Id})
            .toBool())
        return true;
    SqlQuery q(db, QStringLiteral("SELECT Id FROM Diametrs WHERE IdMater = ?"));
    q.BindAll({Id});
    // The ids are gathered first, so the checks that follow start their own queries only after
    // this one has been read to its end.
    QVector<int> diams;
    while (q.Next())
        diams << q.Value(0).toInt();
    for (int d : diams)
        if (DiamInUse(db, d))
            return true;
    return false;
}

// The JSON text of a store: an object; empty text or "{}" gives an empty one. Anything else is
// refused whole.
QJsonObject StoredJson(const QString &Text)
{
    if (Text.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(Text.toUtf8(), &e);
    // The object check is needed beside the parse error: a text such as [1] parses without an
    // error and is refused here because its top level is an array.
    if (e.error != QJsonParseError::NoError || !d.isObject())
        throw MethodError(QStringLiteral("Некорректный текст значений"));
    return d.object();
}

// An absent member means no rows, so the caller stores nothing. A member that is present but not
// an array, JSON null included, is refused.
QJsonArray Rows(const QJsonObject &O, const char *Member)
{
    const QJsonValue v = O.value(QLatin1String(Member));
    if (v.isUndefined())
        return QJsonArray();
    if (!v.isArray())
        throw MethodError(QStringLiteral("Некорректный текст значений"));
    return v.toArray();
}

// Takes whole numbers only: 12 and 12.0 pass, while 12.5, "12" in quotes and a missing member are
// refused rather than read as 0.
int IntMember(const QJsonObject &O, const char *Member)
{
    const QJsonValue v = O.value(QLatin1String(Member));
    const double d = v.toDouble(NAN);
    // The range test has to come before the cast, since converting a double that does not fit into
    // int is undefined. The bound is symmetric, so -2147483648 is refused too.
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        throw MethodError(QStringLiteral("Некорректный текст значений"));
    return int(d);
}

// Like IntMember, but a fraction is allowed. A missing limit stops the call instead of silently
// becoming 0.
double NumberMember(const QJsonObject &O, const char *Member)
{
    const QJsonValue v = O.value(QLatin1String(Member));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw MethodError(QStringLiteral("Некорректный текст значений"));
    return v.toDouble();
}

// UchDiametrs(Id, IdTab, Text1, Text2, 0 x 7, Mode).
QVariant UchDiametrs(MethodContext &c)
{
    c.Need(12);
    SqlDb &db = c.Db();
    // For the diameter modes 11, 13, 14 and 15 idTab is the owning material and id the diameter
    // row; the material modes use id alone.
    const int id = c.Int(0), idTab = c.Int(1);
    switch (c.Int(11)) {
    case 1:
        c.Position(kSpisok, QStringLiteral("SELECT Id, Cap AS Caption, ShortCap, FavNets, Sher, MaxTemp, A2, KorVelocity, Prim "
                                           "FROM Materials ORDER BY Id"));
        return QVariant();
    case 2: PositionMaterial(c, id); return QVariant();
    case 3: {
        const int newId = db.InTransaction([&] {
            db.Exec(QStringLiteral("INSERT INTO Materials (Cap) VALUES ('')"));
            return int(db.LastInsertId());
        });
        // The id goes back both in the first argument and as the result. The row is opened after
        // the insert's transaction has ended, so it shows what the table filled in for the columns
        // not named in the insert.
        c.Set(0, newId);
        PositionMaterial(c, newId);
        return newId;
    }
    case 5:
        // In use while a pipe names it or one of its rows is in use: 1, nothing deleted.
        return db.InTransaction([&] {
            // The check and the two deletes share one transaction, so the answer about use still
            // holds when the rows go.
            if (MaterialInUse(db, id))
                return 1;
            // The diameter rows go before their material, so at no step does a row point at a
            // material already deleted. An id that does not exist deletes nothing and still gives
            // 0.
            db.Exec(QStringLiteral("DELETE FROM Diametrs WHERE IdMater = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM Materials WHERE Id = ?"), {id});
            return 0;
        });
    case 11:
        // SechenieF is the entered area if it is above zero, else the area of a circle of the
        // inner diameter: millimetres in, square metres out. For DiamV 100 that is 3.14159 * 100 *
        // 100 / 4000000, about 0.00785. A null Sechenie also takes the computed branch. The raw
        // column is returned beside it, so an entered area can be told from a computed one.
        c.Position(kSpisok, QStringLiteral("SELECT Id, DiamU, DiamIsol, DiamN, DiamV, DiamE, Stenka, "
                                           "CASE WHEN Sechenie > 0 THEN Sechenie ELSE 3.141592653589793 * DiamV * DiamV / 4000000.0 END "
                                           "AS SechenieF, Sechenie, HD FROM Diametrs WHERE IdMater = ? ORDER BY DiamV, Id"),
                   {idTab});
        return QVariant();
    case 13: {
        const int newId = db.InTransaction([&] {
            // A diameter row is bound to its material at creation and cannot be moved later, so
            // the material has to exist now.
            if (!db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Materials WHERE Id = ?)"), {idTab}).toBool())
                throw MethodError(QStringLiteral("Материал %1 не найден").arg(idTab));
            db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater) VALUES (?)"), {idTab});
            return int(db.LastInsertId());
        });
        c.Set(0, newId);
        PositionDiam(c, newId, idTab);
        return newId;
    }
    case 14: PositionDiam(c, id, idTab); return QVariant();
    case 15:
        return db.InTransaction([&] {
            if (DiamInUse(db, id))
                return 1;
            // The material id guards the delete: a diameter of another material is left alone, and
            // the result is 0 in that case as well.
            db.Exec(QStringLiteral("DELETE FROM Diametrs WHERE Id = ? AND IdMater = ?"), {id, idTab});
            return 0;
        });
    case 20:
        c.Position(kSpisok, QStringLiteral("SELECT Id, Value FROM DrainChasti ORDER BY Id"));
        return QVariant();
    case 21: {
        // The text is read whole before the transaction opens, so a malformed one is refused
        // without touching the database.
        const QJsonArray rows = Rows(StoredJson(c.Str(2)), "Elems");
        db.InTransaction([&] {
            for (const QJsonValue &v : rows) {
                const QJsonObject r = v.toObject();
                // An array entry that is not an object turns into an empty object and is refused
                // here, as its Id is missing.
                const int type = IntMember(r, "Id"), value = IntMember(r, "Value");
                if (type < 1 || type > kDrainTypes)
                    throw MethodError(QStringLiteral("Неизвестный тип канализации: %1").arg(type));
                // Adds the type's row or overwrites its value; this depends on Id being unique in
                // the table. If the list names a type twice, the later entry wins.
                db.Exec(QStringLiteral("INSERT INTO DrainChasti (Id, Value) VALUES (?1, ?2) ON CONFLICT (Id) DO UPDATE SET Value = ?2"),
                        {type, value});
            }
        });
        return QVariant();
    }
    }
    throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(c.Int(11)));
}

// UchZakladkaColors(var Id, var GodMin, var GodMax, Color, var Mode): 1 the list, 2 a changed
// entry and 3 a new one stored (true) unless its years share one with another entry (false),
// 4 a delete.
QVariant UchZakladkaColors(MethodContext &c)
{
    c.Need(5);
    SqlDb &db = c.Db();
    const int id = c.Int(0), mode = c.Int(4);
    if (mode == 1) {
        c.Position(kDop, QStringLiteral("SELECT Id, GodMin, GodMax, Color FROM UchPeriods ORDER BY GodMin, Id"));
        return QVariant();
    }
    // Gives true whether or not a period with this id was there.
    if (mode == 4) {
        db.Exec(QStringLiteral("DELETE FROM UchPeriods WHERE Id = ?"), {id});
        return true;
    }
    // Keeps the low 24 bits of the colour and drops whatever stands above them: 0xFF102030 is
    // stored as 0x102030.
    const int from = c.Int(1), to = c.Int(2), colour = c.Int(3) & 0xFFFFFF;
    // Equal years are allowed and make a period of one year.
    if (to < from)
        throw MethodError(QStringLiteral("Год конца периода не должен быть меньше года начала!"));
    return db.InTransaction([&]() -> bool {
        // Two periods share a year when one starts no later than the other ends, and the reverse;
        // hence the end year is bound before the start year. With 1990 to 1999 stored, 1999 to
        // 2005 clashes because 1999 >= 1999, while 2000 to 2005 does not. A changed entry leaves
        // itself out by its id, or it would clash with its own old years; a new one passes 0.
        if (db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM UchPeriods WHERE Id <> ? AND GodMin <= ? AND GodMax >= ?)"),
                      {mode == 2 ? id : 0, to, from})
                .toBool())
            return false;
        if (mode == 2) {
            db.Exec(QStringLiteral("UPDATE UchPeriods SET GodMin = ?, GodMax = ?, Color = ? WHERE Id = ?"), {from, to, colour, id});
            // SQLite counts a matched row even if its values stay the same, so saving an unchanged
            // period is not mistaken for a missing one.
            if (db.Changes() == 0)
                throw MethodError(QStringLiteral("Период не найден"));
            return true;
        }
        db.Exec(QStringLiteral("INSERT INTO UchPeriods (GodMin, GodMax, Color) VALUES (?, ?, ?)"), {from, to, colour});
        // The new id goes into the first argument because the result is already used for stored or
        // clashing. On a clash the argument keeps what the caller sent.
        c.Set(0, int(db.LastInsertId()));
        return true;
    });
}

// Opens one planning period for editing; PlanningPeriods uses it both for a new row and for an
// existing one.
void PositionPersp(MethodContext &c, int Id)
{
    c.Position(kDop, QStringLiteral("SELECT Id, Cap, DateB, DateE FROM PerspPeriods WHERE Id = ?"), {Id},
               ProviderAccess::Table(QStringLiteral("PerspPeriods"))
                   .Update({QStringLiteral("Cap"), QStringLiteral("DateB"), QStringLiteral("DateE")})
                   .NeedKey(kPerspKey));
}

// PipesVelocity(var IdMater, var IdType, var Text, Mode): 0 the limits of every diameter row of
// the material for the type, 1 the limits of the text stored.
QVariant PipesVelocity(MethodContext &c)
{
    c.Need(4);
    SqlDb &db = c.Db();
    const int material = c.Int(0), type = c.Int(1);
    if (c.Int(3) == 0) {
        // The type is compared inside the join, not in WHERE, so a diameter without stored limits
        // stays in the list with 0 and 0. The placeholders follow the text order: type, then
        // material. Sorting names d.DiamV because the output column DiamV is text, which would put
        // 100 before 51.
        c.Position(kSpisok, QStringLiteral("SELECT d.Id, d.Id AS IdDiam, %1, IFNULL(v.VelocityMin, 0) AS VelocityMin, "
                                           "IFNULL(v.VelocityMax, 0) AS VelocityMax FROM Diametrs d LEFT JOIN PipesVelocity v "
                                           "ON v.IdDiam = d.Id AND v.IdType = ? WHERE d.IdMater = ? ORDER BY d.DiamV, d.Id")
                                .arg(kDiamText),
                   {type, material});
        return QVariant();
    }
    // Checked for storing only; the list above simply shows zeros for a type that has no limits.
    if (type < 1 || type > kDrainTypes)
        throw MethodError(QStringLiteral("Неизвестный тип канализации: %1").arg(type));
    const QJsonArray rows = Rows(StoredJson(c.Str(2)), "Diams");
    db.InTransaction([&] {
        for (const QJsonValue &v : rows) {
            const QJsonObject r = v.toObject();
            // Id is the diameter row's id, as the mode 0 list gives it, not the id of a stored
            // limit.
            const int diam = IntMember(r, "Id");
            const double vmin = NumberMember(r, "VMin"), vmax = NumberMember(r, "VMax");
            // Keeps a grid loaded for one material from writing limits to the diameters of
            // another.
            if (!db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Diametrs WHERE Id = ? AND IdMater = ?)"), {diam, material}).toBool())
                throw MethodError(QStringLiteral("Диаметр %1 не относится к материалу %2").arg(diam).arg(material));
            // One row is kept for a pair of diameter and type, so a repeated save overwrites the
            // limits. The conflict clause needs a unique index on that pair.
            db.Exec(QStringLiteral("INSERT INTO PipesVelocity (IdDiam, IdType, VelocityMin, VelocityMax) VALUES (?1, ?2, ?3, ?4) "
                                   "ON CONFLICT (IdDiam, IdType) DO UPDATE SET VelocityMin = ?3, VelocityMax = ?4"),
                    {diam, type, vmin, vmax});
        }
    });
    return QVariant();
}

void PositionPrice(MethodContext &c, int Id)
{
    c.Position(kDop, QStringLiteral("SELECT Id, Cap, IndDef, RegKoef, Prim FROM PriceLists WHERE Id = ?"), {Id},
               ProviderAccess::Table(QStringLiteral("PriceLists")).Update(kPriceColumns).NeedKey(kPricesKey));
}

// Prices(var IdPrice, var IdMater, var IdDiam, var Laying, Mode): 0 the lists, 1 a new list, 2
// one list, 3 a delete with its rows, 10 the rows of a material and laying method (every
// diameter row of the material, stored or not), 12 one such row opened for writing.
QVariant Prices(MethodContext &c)
{
    c.Need(5);
    SqlDb &db = c.Db();
    const int id = c.Int(0);
    switch (c.Int(4)) {
    case 0: c.Position(kDop, QStringLiteral("SELECT Id, Cap, IndDef, RegKoef, Prim FROM PriceLists ORDER BY Cap, Id")); return QVariant();
    case 1: {
        const int newId = db.InTransaction([&] {
            db.Exec(QStringLiteral("INSERT INTO PriceLists (Cap) VALUES ('')"));
            return int(db.LastInsertId());
        });
        c.Set(0, newId);
        PositionPrice(c, newId);
        return newId;
    }
    case 2: PositionPrice(c, id); return QVariant();
    case 3:
        db.InTransaction([&] {
            // The prices go before the list they belong to, so none is left without its list. An
            // unknown id deletes nothing and raises no error.
            db.Exec(QStringLiteral("DELETE FROM PriceValues WHERE IdPrice = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM PriceLists WHERE Id = ?"), {id});
        });
        return QVariant();
    case 10:
        // The list and laying conditions sit in the join, so diameters without a price still
        // appear: amounts as 0, WorkYears as 20. The values are bound in the order of the text:
        // price list, laying, material.
        c.Position(kDop, QStringLiteral("SELECT d.Id, d.Id AS IdDiam, %1, IFNULL(p.NewBuild, 0) AS NewBuild, IFNULL(p.KapRemP, 0) AS KapRemP, "
                                        "IFNULL(p.TekRemP, 0) AS TekRemP, IFNULL(p.RekonstrP, 0) AS RekonstrP, "
                                        "IFNULL(p.KapRemK, 0) AS KapRemK, IFNULL(p.TekRemK, 0) AS TekRemK, "
                                        "IFNULL(p.RekonstrK, 0) AS RekonstrK, IFNULL(p.WorkYears, 20) AS WorkYears "
                                        "FROM Diametrs d LEFT JOIN PriceValues p ON p.IdDiam = d.Id AND p.IdPrice = ? AND p.Laying = ? "
                                        "WHERE d.IdMater = ? ORDER BY d.DiamV, d.Id")
                             .arg(kDiamText),
                   {id, c.Int(3), c.Int(1)});
        return QVariant();
    case 12: {
        const int material = c.Int(1), diam = c.Int(2), laying = c.Int(3);
        const int row = db.InTransaction([&] {
            // List, diameter and laying are checked before anything is written, because the insert
            // below would otherwise leave a price row for a combination that does not exist.
            if (!db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM PriceLists WHERE Id = ?)"), {id}).toBool())
                throw MethodError(QStringLiteral("Справочник стоимостей %1 не найден").arg(id));
            if (!db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Diametrs WHERE Id = ? AND IdMater = ?)"), {diam, material}).toBool())
                throw MethodError(QStringLiteral("Диаметр %1 не относится к материалу %2").arg(diam).arg(material));
            if (laying < 1 || laying > kLayings)
                throw MethodError(QStringLiteral("Неизвестный способ прокладки: %1").arg(laying));
            // Opening a price creates its row on first use; later openings find the existing row
            // and keep its amounts. This relies on a unique key over list, diameter and laying.
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO PriceValues (IdPrice, IdDiam, Laying) VALUES (?, ?, ?)"), {id, diam, laying});
            // The id is looked up, not taken from LastInsertId, since an ignored insert adds no
            // row and that value would belong to some earlier one.
            return db.Scalar(QStringLiteral("SELECT Id FROM PriceValues WHERE IdPrice = ? AND IdDiam = ? AND Laying = ?"), {id, diam, laying}).toInt();
        });
        // Id is now the id of the price row itself, whereas the mode 10 list carries the
        // diameter's id under the same name.
        c.Position(kDop, QStringLiteral("SELECT Id, %1 FROM PriceValues WHERE Id = ?").arg(kPriceValueColumns.join(QStringLiteral(", "))), {row},
                   ProviderAccess::Table(QStringLiteral("PriceValues")).Update(kPriceValueColumns).NeedKey(kPricesKey));
        return QVariant();
    }
    }
    throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(c.Int(4)));
}
} // namespace

// Takes the argument list of SetPeriod: the period id at index 2, the mode at index 5. It checks
// no rights itself, so whoever registers the method has to apply PlanningPeriodRules for these
// modes.
QVariant PlanningPeriods(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int id = c.Int(2);
    switch (c.Int(5)) {
    case 10: c.Position(kDop, QStringLiteral("SELECT Id, Cap, DateB, DateE FROM PerspPeriods ORDER BY DateB, Id")); return QVariant();
    case 11: {
        // The new period starts and ends at the beginning of today, so neither date is null when
        // the row opens. The text has the same layout as the demo dates, which also lets ORDER BY
        // DateB sort it correctly as text.
        const QString today = QDate::currentDate().startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const int newId = db.InTransaction([&] {
            db.Exec(QStringLiteral("INSERT INTO PerspPeriods (Cap, DateB, DateE) VALUES ('', ?1, ?1)"), {today});
            return int(db.LastInsertId());
        });
        c.Set(2, newId);
        PositionPersp(c, newId);
        return newId;
    }
    case 12: PositionPersp(c, id); return QVariant();
    case 13: db.Exec(QStringLiteral("DELETE FROM PerspPeriods WHERE Id = ?"), {id}); return QVariant();
    }
    throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(c.Int(5)));
}

// Mode 12 is open to a logged-in user although it opens a changeable row, because the row carries
// the planning key itself and a change is held to that.
std::vector<MethodRule::Mode> PlanningPeriodRules()
{
    return {{10, MethodAccess::LoggedIn()},
            {12, MethodAccess::LoggedIn()},
            {11, MethodAccess::Key(kPerspKey, AccLevel::Edit)},
            {13, MethodAccess::Key(kPerspKey, AccLevel::Delete)}};
}

// The number given to PerMode is the index of the mode argument and must agree with the c.Int call
// that the method switches on: 11, 4, 3 and 4 here.
void RegisterPipeBookMethods(MethodRegistry &r)
{
    const MethodAccess any = MethodAccess::LoggedIn();
    const MethodAccess diamEdit = MethodAccess::Key(kDiamsKey, AccLevel::Edit), diamDelete = MethodAccess::Key(kDiamsKey, AccLevel::Delete);
    r.Add(QStringLiteral("UchDiametrs"),
          MethodRule::PerMode(11, {{1, any}, {2, any}, {11, any}, {14, any}, {20, any}, {3, diamEdit}, {13, diamEdit},
                                   {5, diamDelete}, {15, diamDelete}, {21, MethodAccess::Key(kChastiKey, AccLevel::Edit)}}),
          UchDiametrs);
    r.Add(QStringLiteral("UchZakladkaColors"),
          MethodRule::PerMode(4, {{1, any}, {2, MethodAccess::Key(kPeriodsKey, AccLevel::Edit)}, {3, MethodAccess::Key(kPeriodsKey, AccLevel::Edit)},
                                  {4, MethodAccess::Key(kPeriodsKey, AccLevel::Delete)}}),
          UchZakladkaColors);
    r.Add(QStringLiteral("PipesVelocity"), MethodRule::PerMode(3, {{0, any}, {1, MethodAccess::Key(kVelocityKey, AccLevel::Edit)}}), PipesVelocity);
    const MethodAccess priceEdit = MethodAccess::Key(kPricesKey, AccLevel::Edit);
    // Mode 12 asks for the edit right already on opening, since it may insert a price row; mode 2
    // only reads, and its row carries the key for later changes.
    r.Add(QStringLiteral("Prices"),
          MethodRule::PerMode(4, {{0, any}, {2, any}, {10, any}, {1, priceEdit}, {12, priceEdit},
                                  {3, MethodAccess::Key(kPricesKey, AccLevel::Delete)}}),
          Prices);
}

// The updates need materials 101 to 103 and their diameters to be there already; run earlier they
// would match nothing and raise no error.
void SeedDemoPipeBooks(SqlDb &db)
{
    // The pipe cards' materials with their properties; ceramics for drainage.
    db.Exec(QStringLiteral("UPDATE Materials SET ShortCap = 'Ст', MaxTemp = 150, A2 = 0.5, KorVelocity = 0.1, Prim = 'Электросварные трубы' WHERE Id = 101"));
    db.Exec(QStringLiteral("UPDATE Materials SET ShortCap = 'ПЭ', MaxTemp = 40, A2 = 0.02, Prim = 'Напорные трубы ПЭ 100' WHERE Id = 102"));
    db.Exec(QStringLiteral("UPDATE Materials SET ShortCap = 'Чуг', FavNets = '#3#', MaxTemp = 40, A2 = 1, KorVelocity = 0.05 WHERE Id = 103"));
    db.Exec(QStringLiteral("INSERT INTO Materials (Id, Cap, ShortCap, FavNets, Sher, MaxTemp, A2, Prim) VALUES "
                           "(104, 'Керамика', 'Кер', '#3#', 1.35, 40, 1.2, 'Безнапорные трубы')"));
    db.Exec(QStringLiteral("UPDATE Diametrs SET DiamE = DiamV, HD = 0.8 WHERE IdMater IN (101, 102, 103)"));
    // The outer diameter is the inner one plus two walls: 150 + 2 * 16 = 182 and 200 + 2 * 20 =
    // 240. The material id is the one fixed in the insert above.
    db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU, DiamN, Stenka, DiamIsol, DiamE, HD) VALUES "
                           "(104, 150, 150, 182, 16, 0, 150, 0.8), "
                           "(104, 200, 200, 240, 20, 0, 200, 0.8)"));
    db.Exec(QStringLiteral("INSERT INTO DrainChasti (Id, Value) VALUES (1, 250), (2, 400), (3, 300), (4, 20), (5, 350), (6, 500), (7, 60)"));
    // Gives the cast iron and ceramic diameters limits for types 1 and 2, one row for each pair,
    // so it has to follow the ceramic rows' insert.
    db.Exec(QStringLiteral("INSERT INTO PipesVelocity (IdDiam, IdType, VelocityMin, VelocityMax) "
                           "SELECT Id, 1, 0.7, 4 FROM Diametrs WHERE IdMater IN (103, 104) "
                           "UNION ALL SELECT Id, 2, 0.6, 7 FROM Diametrs WHERE IdMater IN (103, 104)"));
    db.Exec(QStringLiteral("INSERT INTO PerspPeriods (Cap, DateB, DateE) VALUES "
                           "('Первая очередь', '2025-01-01T00:00:00.000', '2029-12-31T00:00:00.000'), "
                           "('Расчетный срок', '2030-01-01T00:00:00.000', '2040-12-31T00:00:00.000')"));
    db.Exec(QStringLiteral("INSERT INTO PriceLists (Id, Cap, IndDef, RegKoef, Prim) VALUES "
                           "(1, 'Укрупненные нормативы 2024', 10, 1.2, 'НЦС 81-02-13-2024')"));
    // Prices of laying method 1 for the steel diameters, worked out from the outer diameter. For
    // DiamN 108 a new build costs 108 * 60 + 1000 = 7480 and KapRemP is 108 * 40 = 4320. IdPrice 1
    // is the list inserted just before.
    db.Exec(QStringLiteral("INSERT INTO PriceValues (IdPrice, IdDiam, Laying, NewBuild, KapRemP, TekRemP, RekonstrP, KapRemK, TekRemK, "
                           "RekonstrK, WorkYears) SELECT 1, Id, 1, DiamN * 60 + 1000, DiamN * 40, DiamN * 10.5, DiamN * 55, 0.6, 0.15, 0.9, 25 "
                           "FROM Diametrs WHERE IdMater = 101"));
}
