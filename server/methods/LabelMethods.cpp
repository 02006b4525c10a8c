// Label sets (Labels modes 0 to 3, of internal schemes 30 to 32) and the element rows of a label
// query (modes 5 and 35): every user reads their own and the global sets; only the user who made
// a set changes or deletes it.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "Selection.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "dialect/SqlTokens.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Lists, creates, opens and deletes the label sets kept in Labels, and runs the query that selects
// a label's elements. LabelSets dispatches on the mode; ListSets, NewSet and PositionSet share
// this select and take IsGost to keep schematic sets (0) apart from internal-scheme ones (1). The
// session's user decides what is visible and what is editable. The text ends in a blank because
// each caller appends its own WHERE. The second half seeds demo cards, scheme elements and three
// global sets.
const QString kSetColumns = QStringLiteral(
    "SELECT l.Id, l.Caption, l.ObjType, l.IdNetwork, COALESCE(n.IdBase, -1) AS BaseNetwork, COALESCE(n.Caption, '') AS CapNetwork, "
    "l.IdUser, l.IsGlobal, l.Query, l.Params, l.Pic FROM Labels l LEFT JOIN NetworkTypes n ON n.Id = l.IdNetwork ");

ProviderAccess OwnSet()
{
    // The columns an owner may write. IdUser and IsGost are left out, so editing can neither hand
    // a set to another user nor turn it into the other kind.
    return ProviderAccess::Table(QStringLiteral("Labels"))
        .Update({QStringLiteral("Caption"), QStringLiteral("ObjType"), QStringLiteral("IdNetwork"), QStringLiteral("IsGlobal"),
                 QStringLiteral("Query"), QStringLiteral("Params"), QStringLiteral("Pic")})
        .NeedKey("Spravochnik_Labels");
}

// An internal-scheme set has neither network nor condition.
ProviderAccess OwnGostSet()
{
    return ProviderAccess::Table(QStringLiteral("Labels"))
        .Update({QStringLiteral("Caption"), QStringLiteral("ObjType"), QStringLiteral("IsGlobal"), QStringLiteral("Params"), QStringLiteral("Pic")})
        .NeedKey("Spravochnik_Labels");
}

// Positions one set of that kind (0 schematic, 1 internal scheme): editable for its owner,
// read-only when global, nothing else.
void PositionSet(MethodContext &c, int Id, int IsGost, const ProviderAccess &Own)
{
    const int user = c.Session().UserId();
    const QString one = QStringLiteral("WHERE l.Id = ? AND l.IsGost = ? ");
    // The kind is part of the test, so an id of the other kind is not taken for the user's own
    // set.
    const bool own = c.Db().Scalar(QStringLiteral("SELECT 1 FROM Labels WHERE Id = ? AND IsGost = ? AND IdUser = ?"), {Id, IsGost, user}).isValid();
    // The owner gets the set with write access. For anyone else the query returns the row only if
    // it is global, and a private set of another user gives an empty data set, not an error.
    if (own)
        c.Position(kSpisok, kSetColumns + one + QStringLiteral("AND l.IdUser = ?"), {Id, IsGost, user}, Own);
    else
        c.Position(kSpisok, kSetColumns + one + QStringLiteral("AND l.IsGlobal <> 0"), {Id, IsGost});
}

void NewSet(MethodContext &c, int IsGost, const ProviderAccess &Own)
{
    // Only owner and kind are stored; the remaining columns keep the table's defaults until the
    // client edits the record.
    c.Db().Exec(QStringLiteral("INSERT INTO Labels (IdUser, IsGost) VALUES (?, ?)"), {c.Session().UserId(), IsGost});
    const qint64 id = c.Db().LastInsertId();
    c.Set(0, id);
    // The row now belongs to the session's user, so PositionSet takes its owner branch and the new
    // set comes back editable.
    PositionSet(c, int(id), IsGost, Own);
}

void ListSets(MethodContext &c, int IsGost)
{
    // The brackets around the OR matter: AND binds tighter, and without them global sets of the
    // other kind would be listed as well.
    c.Position(kSpisok, kSetColumns + QStringLiteral("WHERE l.IsGost = ? AND (l.IdUser = ? OR l.IsGlobal <> 0) ORDER BY l.ObjType, l.Caption, l.Id"),
               {IsGost, c.Session().UserId()});
}

} // namespace

// The text of a label query with its placeholders filled from checked values, run as a client query.
void LabelElements(MethodContext &c)
{
    QString q = c.Str(1);
    // Measured before the placeholders are filled, so the limit applies to the text as the client
    // sent it.
    clientsql::CheckTextSize(q);
    const QString konturTag = QStringLiteral("#IdKontur#");
    // The object comes from the session, not from an argument of the call.
    ReplaceTag(q, QStringLiteral("#IdObject#"), QString::number(c.SessionObject()));
    // Argument 0 is read as a contour only when the text has this placeholder; a query without it
    // needs no contour.
    if (q.contains(konturTag, Qt::CaseInsensitive))
        ReplaceTag(q, konturTag, ElementKonturCondition(c, c.Int(0)));
    // Becomes a condition that no row meets.
    ReplaceTag(q, QStringLiteral("#Id#"), QStringLiteral("1=0"));
    // Translation comes after the placeholders are filled, so that it works on the complete query
    // text.
    const TClientQuery t = TranslateClientQuery(c, q);
    // The rows are read-only, and the query runs under the time limit configured for client
    // queries.
    c.Position(kLoadSchem, t.sql, t.params, ProviderAccess::ReadOnly(), c.Engine().Config().clientQueryTimeoutMs);
}

// Data travels back through the positioned set and, for a new set, its id in argument 0; the
// return value is empty in every mode. A mode without a case here does nothing.
QVariant LabelSets(MethodContext &c, int Mode)
{
    const int user = c.Session().UserId();
    switch (Mode) {
    case kLabelSetList:
        ListSets(c, 0);
        break;
    case kLabelSetNew:
        NewSet(c, 0, OwnSet());
        break;
    case kLabelSetRecord:
        PositionSet(c, c.Int(0), 0, OwnSet());
        break;
    case kGostLabelList:
        ListSets(c, 1);
        break;
    case kGostLabelNew:
        NewSet(c, 1, OwnGostSet());
        break;
    case kGostLabelRecord:
        PositionSet(c, c.Int(0), 1, OwnGostSet());
        break;
    case kGostLabelElements:
        LabelElements(c);
        break;
    case kLabelSetDelete: {
        // Someone else's set raises an error. A set that is already gone gives no owner, and the
        // delete below then simply matches no row. The kind is not asked, so this mode removes
        // sets of both kinds.
        const QVariant owner = c.Db().Scalar(QStringLiteral("SELECT IdUser FROM Labels WHERE Id = ?"), {c.Int(0)});
        if (owner.isValid() && owner.toInt() != user)
            throw MethodError(QStringLiteral("Удалить метку может только пользователь, создавший ее"));
        // The owner is repeated in the condition, so the statement by itself cannot remove another
        // user's set.
        c.Db().Exec(QStringLiteral("DELETE FROM Labels WHERE Id = ? AND IdUser = ?"), {c.Int(0), user});
        break;
    }
    case kLabelSetElements:
        LabelElements(c);
        break;
    }
    return QVariant();
}

// --- Demo --------------------------------------------------------------------------------------

namespace {

QJsonObject LabelField(int type, const char *cod, const char *caption)
{
    // Writes the full set of keys with neutral values. Callers then change single keys by
    // insert(), which replaces the value of a key already present.
    return QJsonObject{{"Type", type}, {"Cod", QString::fromUtf8(cod)}, {"Caption", QString::fromUtf8(caption)}, {"ToPriv", false},
                       {"Pref", ""},   {"Post", ""},  {"Koef", 1.0},   {"Format", ""},  {"Formula", ""},
                       {"Color", 0},   {"Font", "Arial"}, {"FontSize", 12}};
}

QString Params(const QJsonArray &fields, int lines, int fill)
{
    // The look shared by the demo sets; only the fields and the two colours differ. The result is
    // the JSON text stored in Labels.Params.
    const QJsonObject o{{"Pivot", 4},          {"IsScale", false},  {"BaseScale", 2300}, {"MinLength", 0},  {"ByPath", false},
                        {"IsPivotLine", false}, {"IsFloor", true},   {"LeftFrame", true}, {"RightFrame", true}, {"TopFrame", true},
                        {"BottomFrame", true}, {"LinesColor", lines}, {"IsFill", true},   {"FillColor", fill}, {"TextAlign", 1},
                        {"Fields", fields}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

void SeedLabelCards(SqlDb &db, int idObject)
{
    // Lengths, laying type and year of the heating pipes beside the diameters; consumers' loads.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 2"),
            {idObject});
    // COALESCE fills only what is empty, so values already entered survive and a second run
    // changes nothing. The figures follow from the id: pipe 10 gets a length of 20 + 3 * 15.5 =
    // 66.5, laying type 2 and year 1980.
    db.Exec(QStringLiteral("UPDATE UchInfo SET Dlina = COALESCE(Dlina, 20 + (Id % 7) * 15.5), ProklType = COALESCE(ProklType, Id % 4), "
                           "God = COALESCE(God, 1970 + Id % 50), DiamP = COALESCE(DiamP, 159), DiamO = COALESCE(DiamO, 159) WHERE IdObject = ?"),
            {idObject});
    // Gives each consumer (Tip 1) a card row where it has none; existing cards stay as they are.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PotrInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 1"),
            {idObject});
    // contract loads (0.15 to 1.03 Gcal/h) on the heating system of a consumer that has none
    for (const char *table : {"ZavisimSource", "NezavisimSource"})
        db.Exec(QStringLiteral("UPDATE %1 SET Nagr_ES = 150 + (Id % 9) * 110 WHERE IdObject = ? AND Nagr_ES IS NULL AND NOT EXISTS "
                               "(SELECT 1 FROM ConsumerContractLoad c WHERE c.IdObject = %1.IdObject AND c.Id = %1.Id AND c.Qdog IS NOT NULL)")
                    .arg(QLatin1String(table)),
                {idObject});
}

// Pipes and a valve inside the scheme "Схема ТК-1" with their diameters, when the object has it.
void SeedSchemElements(SqlDb &db, int idObject)
{
    // The scheme is found by its caption within the object; without it there is nothing to attach
    // the elements to, and the function returns quietly.
    const QVariant schem = db.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = ? AND Caption = 'Схема ТК-1'"), {idObject});
    if (!schem.isValid())
        return;
    struct TRow
    {
        int id, tip;
        const char *caption;
        double diam;
    };
    const TRow rows[] = {{1, 505, "Подающий Т1", 219}, {2, 505, "Обратный Т2", 219}, {3, 503, "Задвижка З-1", 200}};
    for (const TRow &r : rows) {
        // Rows already present are kept, so the seeding can be repeated.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption) VALUES (?, ?, ?, ?, ?)"),
                {idObject, schem, r.id, r.tip, QString::fromUtf8(r.caption)});
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsInfo (IdObject, Id, Diam, State) VALUES (?, ?, ?, 0)"), {idObject, r.id, r.diam});
    }
}

void SeedDemoLabels(SqlDb &db, int idObject)
{
    // Cards and scheme elements are topped up on every call, before the test below, because they
    // fill gaps only.
    SeedLabelCards(db, idObject);
    SeedSchemElements(db, idObject);
    // The test covers the whole table, not this object: once any set exists, no demo sets are
    // added, and seeding a second object does not duplicate them.
    if (db.Scalar(QStringLiteral("SELECT 1 FROM Labels LIMIT 1")).isValid())
        return;
    // Pipes: supply diameter and length on one line.
    QJsonObject d = LabelField(1, "Dп", "Диаметр подающего, мм");
    d.insert(QLatin1String("Pref"), QStringLiteral("Ø"));
    d.insert(QLatin1String("Format"), QStringLiteral("0"));
    QJsonObject l = LabelField(1, "Длина", "Длина, м");
    // Puts the length on the same line as the diameter before it; the blank at the start of the
    // prefix separates the two.
    l.insert(QLatin1String("ToPriv"), true);
    l.insert(QLatin1String("Pref"), QStringLiteral(" L="));
    l.insert(QLatin1String("Post"), QStringLiteral(" м"));
    l.insert(QLatin1String("Format"), QStringLiteral("1"));
    // The set belongs to user 1 and is global, so other users can read it but not change it. Its
    // ObjType 2 is the Tip of the pipes given cards above.
    db.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES (?, 2, 1, 1, 1, ?)"),
            {QStringLiteral("Трубопроводы: диаметр и длина"), Params({d, l}, 0x804000, 0xF0FFFF)});
    // Consumers: the contract load in kW by a formula, coloured by ranges.
    QJsonObject f = LabelField(7, "Формула", "Формула");
    // One Gcal/h is 1163 kW, so a load of 0.5 Gcal/h is shown as about 582 kW.
    f.insert(QLatin1String("Formula"), QStringLiteral("[Qдог]*1163"));
    f.insert(QLatin1String("Format"), QStringLiteral("0"));
    f.insert(QLatin1String("Post"), QStringLiteral(" кВт"));
    // The ranges meet at 500 kW, about 0.43 Gcal/h: a load of 0.15 gives 174 kW and falls in the
    // first, 0.5 in the second. The bound of 1e9 leaves the upper range open in practice.
    f.insert(QLatin1String("Ranges"), QJsonArray{QJsonObject{{"min", 0}, {"max", 500}, {"Color", 0x008000}, {"Font", "Arial"}, {"FontSize", 12}},
                                                 QJsonObject{{"min", 500}, {"max", 1e9}, {"Color", 0x0000FF}, {"Font", "Arial"}, {"FontSize", 12}}});
    db.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES (?, 1, 1, 1, 1, ?)"),
            {QStringLiteral("Потребители: нагрузка"), Params({LabelField(4, "Код", "Наименование"), f}, 0x404040, 0xFFFFFF)});
    // Pipes of the internal schemes: name, then the diameter on the same line.
    QJsonObject gd = LabelField(1, "Диам", "Диаметр, мм");
    gd.insert(QLatin1String("ToPriv"), true);
    gd.insert(QLatin1String("Pref"), QStringLiteral(" Ø"));
    gd.insert(QLatin1String("Format"), QStringLiteral("0"));
    // IsGost 1 makes this an internal-scheme set, listed by the kGostLabelList mode. ObjType 505
    // is the Tip of the pipes added by SeedSchemElements, and -1 stands for no network.
    db.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, IsGost, Params) VALUES (?, 505, -1, 1, 1, 1, ?)"),
            {QStringLiteral("Трубопроводы схемы: наименование и диаметр"), Params({LabelField(4, "Код", "Наименование"), gd}, 0x000080, 0xFFFFFF)});
}
