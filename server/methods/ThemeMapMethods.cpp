// Thematic maps (ThemeMaps modes 0 to 3) and the data rows of a map (modes 5 and 6): every user
// reads their own and the global maps; only the user who made a map changes or deletes it.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "Selection.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Keeps thematic maps as rows of ThemeMaps, whose Params column holds the drawing style as JSON
// text. ThemeMaps dispatches on the mode in its third argument: the map modes position or change
// rows under the session user's id, and the element modes pass the whole call on to LabelElements
// or ElementQuery. Key rights are set per mode at registration, while ownership is tested in the
// SQL of the handler, so a change to access has to consider both places. The JSON helpers at the
// end build the demo maps.
enum { kList = 0, kNew = 1, kRecord = 2, kDelete = 3, kRowsByKontur = 5, kRowsBySource = 6 };

// Ends with a blank so that a WHERE clause can be appended directly.
const QString kColumns =
    QStringLiteral("SELECT Id, Caption, NetBase, ObjType, Tip, Query, Params, IdUser, IsGlobal FROM ThemeMaps ");

// Tip and IdUser are not among the updatable columns, so a save can change neither the kind of a
// map nor its owner.
ProviderAccess OwnMap()
{
    return ProviderAccess::Table(QStringLiteral("ThemeMaps"))
        .Update({QStringLiteral("Caption"), QStringLiteral("NetBase"), QStringLiteral("ObjType"), QStringLiteral("IsGlobal"),
                 QStringLiteral("Query"), QStringLiteral("Params")})
        .NeedKey("Spravochnik_ThemeMaps");
}

QVariant ThemeMaps(MethodContext &c)
{
    c.Need(3);
    const int mode = c.Int(2);
    const int user = c.Session().UserId();
    switch (mode) {
    case kList:
        // A map whose IsGlobal is NULL fails the second test and is listed for its owner alone.
        c.Position(kSpisok, kColumns + QStringLiteral("WHERE IdUser = ? OR IsGlobal <> 0 ORDER BY ObjType, Caption, Id"), {user});
        break;
    case kNew: {
        const int tip = c.Int(0);
        if (tip < 0 || tip > 3)
            throw MethodError(QStringLiteral("Неизвестный вид тематической карты"));
        // The row exists from this moment, holding just its kind and owner; the client fills in
        // the rest by saving the row positioned below.
        c.Db().Exec(QStringLiteral("INSERT INTO ThemeMaps (Tip, IdUser) VALUES (?, ?)"), {tip, user});
        // Has to be read straight after the INSERT, before another insert replaces it.
        const qint64 id = c.Db().LastInsertId();
        c.Position(kSpisok, kColumns + QStringLiteral("WHERE Id = ? AND IdUser = ?"), {id, user}, OwnMap());
        break;
    }
    case kRecord: {
        const int id = c.Int(0);
        // Decides between an updatable row and a read-only one. A map that is neither the user's
        // own nor global gives an empty set, not an error.
        const bool own = c.Db().Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps WHERE Id = ? AND IdUser = ?"), {id, user}).isValid();
        if (own)
            c.Position(kSpisok, kColumns + QStringLiteral("WHERE Id = ? AND IdUser = ?"), {id, user}, OwnMap());
        else
            c.Position(kSpisok, kColumns + QStringLiteral("WHERE Id = ? AND IsGlobal <> 0"), {id});
        break;
    }
    case kDelete: {
        // An unknown id raises no error: the owner comes back invalid and the DELETE then matches
        // nothing.
        const QVariant owner = c.Db().Scalar(QStringLiteral("SELECT IdUser FROM ThemeMaps WHERE Id = ?"), {c.Int(0)});
        if (owner.isValid() && owner.toInt() != user)
            throw MethodError(QStringLiteral("Удалить тематическую карту может только пользователь, создавший ее"));
        c.Db().Exec(QStringLiteral("DELETE FROM ThemeMaps WHERE Id = ? AND IdUser = ?"), {c.Int(0), user});
        break;
    }
    case kRowsByKontur:
        LabelElements(c);
        break;
    case kRowsBySource:
        ElementQuery(c);
        break;
    default:
        throw MethodError(QStringLiteral("Неизвестный режим тематических карт"));
    }
    return QVariant();
}

// One colour serves both line and fill. Blue is in the high byte and red in the low one, so
// 0xC00000 is blue and 0x0000FF is red.
QJsonObject Range(double v, int pen, double width, const char *cap = "")
{
    return QJsonObject{{"cap", QString::fromUtf8(cap)}, {"v", v}, {"symbol", 0}, {"symbolKoef", 1.0}, {"sColPen", pen},
                       {"sWidth", width}, {"sScaleLine", false}, {"sLine", 0}, {"sColBrush", pen}, {"sFill", 0}};
}

QJsonObject ThemeField(int type, const char *cod, const char *caption, int color, const QJsonArray &ranges = {})
{
    QJsonObject f{{"Type", type},   {"Cod", QString::fromUtf8(cod)}, {"Caption", QString::fromUtf8(caption)},
                  {"ShowValue", false}, {"Pref", ""}, {"Post", ""}, {"Koef", 1.0}, {"Format", ""}, {"Formula", ""},
                  {"Color", color}, {"FontColor", 0}, {"Font", "Arial"}, {"FontSize", 12}, {"IsScaled", false}};
    // The key is left out when there are no ranges, as for the bar and pie fields below.
    if (!ranges.isEmpty())
        f.insert(QLatin1String("Ranges"), ranges);
    return f;
}

QString ThemeText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Argument 2 picks the access rule here and the branch in the handler, so a new mode needs an
// entry in both.
void RegisterThemeMapMethods(MethodRegistry &r)
{
    // ThemeMaps(A, Text, Mode): 0 the user's own and the global maps, 1 a new map of kind A,
    // 2 one map (changed only by its owner), 3 deletes the user's own map; 5 and 6 the element
    // rows of a map's query by contours (A the top contour) or by a source request in Text.
    r.Add(QStringLiteral("ThemeMaps"),
          MethodRule::PerMode(2, {{kList, MethodAccess::LoggedIn()},
                                  {kNew, MethodAccess::LoggedIn().AndKey("Spravochnik_ThemeMaps", AccLevel::Edit)},
                                  {kRecord, MethodAccess::LoggedIn()},
                                  {kDelete, MethodAccess::LoggedIn().AndKey("Spravochnik_ThemeMaps", AccLevel::Edit)},
                                  {kRowsByKontur, MethodAccess::LoggedIn()},
                                  {kRowsBySource, MethodAccess::LoggedIn()}}),
          ThemeMaps);
}

void SeedDemoThemeMaps(SqlDb &db)
{
    // A single existing map, whoever made it, stops the seeding, so a repeated call adds no
    // duplicates.
    if (db.Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps LIMIT 1")).isValid())
        return;
    // Heating pipes by supply diameter: up to 100 mm green, to 200 mm blue, above red.
    const QJsonArray diam{Range(100, 0x00A000, 2, "до 100 мм"), Range(200, 0xC00000, 3, "100-200 мм"),
                          Range(2000, 0x0000FF, 4, "более 200 мм")};
    // The ranges above go in ascending order of their upper bound: a 150 mm pipe is over 100 and
    // falls under 200, so it is blue. The grey line and fill set below belong to the map itself,
    // not to a range.
    QJsonObject style{{"Fields", QJsonArray{ThemeField(1, "Dп", "Диаметр подающего, мм", 0, diam)}}, {"UseDefStyle", true}};
    style.insert(QLatin1String("sColPen"), 0xA0A0A0);
    style.insert(QLatin1String("sWidth"), 1.0);
    style.insert(QLatin1String("sScaleLine"), false);
    style.insert(QLatin1String("sLine"), 0);
    style.insert(QLatin1String("sColBrush"), 0xA0A0A0);
    style.insert(QLatin1String("sFill"), 0);
    // The demo maps belong to user 1 and are global, so other users can read but not change them.
    // The open parameters are caption, ObjType, Tip and Params, in that order.
    const QString insert = QStringLiteral("INSERT INTO ThemeMaps (Caption, NetBase, ObjType, Tip, Params, IdUser, IsGlobal) VALUES (?, 0, ?, ?, ?, 1, 1)");
    db.Exec(insert, {QStringLiteral("Трубопроводы по диаметру"), 2, 0, ThemeText(style)});
    // Consumers: contract load as a bar chart.
    const QJsonObject bars{{"Fields", QJsonArray{ThemeField(1, "Qдог", "Нагрузка договорная, Гкал/ч", 0x0080FF)}},
                           {"orient", 0}, {"barH", 40}, {"barW", 10}};
    // The JSON keys differ with Tip: line style for 0 above, bar sizes for 2 here, and radius and
    // outline for the pie of 3 below.
    db.Exec(insert, {QStringLiteral("Потребители: нагрузка"), 1, 2, ThemeText(bars)});
    // Heating pipes by length: a pie of length and supply diameter.
    const QJsonObject pie{{"Fields", QJsonArray{ThemeField(1, "Длина", "Длина, м", 0x00C0C0), ThemeField(1, "Dп", "Диаметр подающего, мм", 0xC000C0)}},
                          {"isPercent", true}, {"radius", 12}, {"pColor", 0}, {"pWidth", 1}};
    db.Exec(insert, {QStringLiteral("Трубопроводы: длина и диаметр"), 2, 3, ThemeText(pie)});
}
