// Report templates (ReportShablons) and the rows of report data sources (Labels mode 6): an
// element query composed by the client, its placeholders for elements, sources and contours
// filled here from checked integers, then run as a client query.
#include "Edges.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "Selection.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "dialect/SqlTokens.h"
#include <QJsonDocument>
#include <QSet>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Values of the Op argument of ReportShablons. The switch there and the access rules in
// RegisterReportMethods both use them, so a new operation has to be entered in both places.
enum { rpList = 1, rpNew = 2, rpRecord = 3, rpDelete = 5 };
// The Mode of Labels that runs ElementQuery. RegisterReportMethods tests it before it hands the
// remaining modes on.
constexpr int kElementQuery = 6;

// The right to share a template with every user (and to change a shared one).
const QString kShareReportsKey = QStringLiteral("Dat_Obj_Acc");

// Levels are compared as numbers, so a session holding a higher level under the key also passes a
// check for a lower one.
bool HasReportRight(MethodContext &c, const QString &key, AccLevel level)
{
    return rights::KeyLevel(c.Session(), key) >= int(level);
}

// Why the session may not change template id ("" when it may): only its maker with the edit
// right changes it, a shared one only with the right to share.
QString ReportChangeRefusal(MethodContext &c, int id)
{
    // One read gives both the owner and the shared flag. The checks below run from the existence
    // of the row to the rights, and the first one that fails supplies the text the user sees.
    SqlQuery row(c.Db(), QStringLiteral("SELECT IdUser, IsGlobal FROM ReportShablons WHERE Id = ?"));
    row.BindAll({id});
    if (!row.Next())
        return QStringLiteral("Шаблон отчета %1 не найден").arg(id);
    // Ownership comes before any right: even a user who may share templates is refused a template
    // made by somebody else.
    if (row.Value(0).toInt() != c.Session().UserId())
        return AccessDeniedPrefix + QStringLiteral("шаблон отчета %1 создан другим пользователем").arg(id);
    if (!HasReportRight(c, QStringLiteral("fn_Edit"), AccLevel::Edit))
        return AccessDeniedPrefix + QStringLiteral("нет права на изменение шаблонов отчетов");
    // A shared template needs both rights, since the edit right was already required above. Any
    // IsGlobal other than 0 counts as shared.
    if (row.Value(1).toInt() != 0 && !HasReportRight(c, kShareReportsKey, AccLevel::Edit))
        return AccessDeniedPrefix + QStringLiteral("общий шаблон отчета %1 изменяет только администратор").arg(id);
    return {};
}

// One template of the user's own, to be saved: "IsGlobal" changes only with the right to share.
void PositionOwnReport(MethodContext &c, qint64 id)
{
    // The columns a save may write. IsGlobal is read in every case but joins this list only with
    // the right to share, so other users see the flag without being able to change it.
    QStringList columns{QStringLiteral("Caption"), QStringLiteral("Params")};
    if (HasReportRight(c, kShareReportsKey, AccLevel::Edit))
        columns << QStringLiteral("IsGlobal");
    // The owner is part of the WHERE, so another user's id gives no row here, whatever the caller
    // checked before.
    c.Position(kDop, QStringLiteral("SELECT Id, Caption, IsGlobal, Params FROM ReportShablons WHERE Id = ? AND IdUser = ?"),
               {id, c.Session().UserId()}, ProviderAccess::Table(QStringLiteral("ReportShablons")).Update(columns).NeedKey("fn_Edit"));
}

// Rows go back through the positioned data set and a new id through argument 0; the return value
// stays empty for every operation. An operation outside the switch does nothing.
QVariant ReportShablons(MethodContext &c)
{
    c.Need(2);
    const int user = c.Session().UserId();
    switch (c.Int(1)) {
    // The brackets around the OR matter: AND binds tighter in SQL, and without them the FormName
    // test would apply to the shared templates only.
    case rpList:
        // The printouts of the data cards (FormName set) are not in the report list.
        c.Position(kDop, QStringLiteral("SELECT Id, Caption, IdUser, IsGlobal FROM ReportShablons WHERE (IdUser = ? OR IsGlobal <> 0) "
                                        "AND FormName = '' ORDER BY Caption, Id"),
                   {user});
        break;
    case rpNew: {
        // Only the owner is given, the other columns take the defaults of the table. The client
        // fills them by saving the row positioned below.
        c.Db().Exec(QStringLiteral("INSERT INTO ReportShablons (IdUser) VALUES (?)"), {user});
        // Read straight after the INSERT, because another insert on this connection would replace
        // the value.
        const qint64 id = c.Db().LastInsertId();
        c.Set(0, id);
        PositionOwnReport(c, id);
        break;
    }
    case rpRecord: {
        // The own and the shared templates are read; a save goes through where a change may.
        const int id = c.Int(0);
        // The refusal serves only as a yes or no here and its text is dropped. For example, user 1
        // opening a shared template of user 3 gets a refusal, so the row is positioned without
        // update columns. A template that is neither own nor shared gives an empty set, not an
        // error.
        if (ReportChangeRefusal(c, id).isEmpty())
            PositionOwnReport(c, id);
        else
            c.Position(kDop, QStringLiteral("SELECT Id, Caption, IsGlobal, Params FROM ReportShablons WHERE Id = ? AND (IdUser = ? OR IsGlobal <> 0)"),
                       {id, user});
        break;
    }
    case rpDelete: {
        const int id = c.Int(0);
        // Deleting a template that is already gone succeeds quietly. Without this test
        // ReportChangeRefusal would answer that it was not found and the request would fail.
        if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM ReportShablons WHERE Id = ?"), {id}).isValid())
            break;
        // The method's access rule has asked for the delete level already; this adds the owner and
        // the right over shared templates.
        const QString refusal = ReportChangeRefusal(c, id);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        c.Db().Exec(QStringLiteral("DELETE FROM ReportShablons WHERE Id = ? AND IdUser = ?"), {id, user});
        break;
    }
    }
    return QVariant();
}

// "1,2,3" into integers; anything else refuses the request.
QList<qint64> IdListOfKey(const QJsonValue &v, const char *key)
{
    // A bare JSON number is taken as a list of one: 12 gives {12}. A fraction such as 12.5 differs
    // from its whole part 12, falls through to the string test and is refused.
    if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        return {qint64(v.toDouble())};
    if (!v.isString())
        throw MethodError(QStringLiteral("Запрос отчета: \"%1\" должен быть строкой").arg(QLatin1String(key)));
    QList<qint64> ids;
    // Empty parts are skipped, so "1,,2" gives 1 and 2, and an empty string gives an empty list
    // without an error. Repeated numbers are kept.
    for (const QString &part : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Запрос отчета: в \"%1\" допустимы только целые числа через запятую").arg(QLatin1String(key)));
        ids << id;
    }
    return ids;
}

// Builds a whole condition, not just a list: column Schem.Id with 3 and 7 gives "Schem.Id IN
// (3,7)". The ids go into the text itself, which works because they are integers and can add
// nothing but digits and a sign.
QString InList(const QString &column, const QList<qint64> &ids)
{
    // An empty list has to select nothing. Leaving the condition out would select every element
    // instead.
    if (ids.isEmpty())
        return QStringLiteral("1=0");
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return column + QStringLiteral(" IN (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

// Gives a condition on Schem.IdKontur covering the contours open to the session: those from Top
// downwards when Top is above 0, otherwise all of the session's object. The query that receives it
// must know the table as Schem.
QString ElementKonturCondition(MethodContext &c, int Top)
{
    const int object = c.SessionObject();
    QList<qint64> konturs;
    // UNION drops contours already found, so the recursion ends even if the IdFrom links form a
    // loop. The first SELECT tests the object too, so a Top belonging to another object yields no
    // contours at all.
    SqlQuery k(c.Db(), Top > 0 ? QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT Id FROM Konturs WHERE Id = ? AND IdObject = ? "
                                                "UNION SELECT k.Id FROM Konturs k JOIN sub ON k.IdFrom = sub.Id) "
                                                "SELECT Id FROM sub ORDER BY Id")
                               : QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = ? ORDER BY Id"));
    // The two statements have different parameters, and positions count from 1: contour then
    // object for the subtree, the object alone otherwise.
    if (Top > 0) {
        k.Bind(1, Top);
        k.Bind(2, object);
    } else {
        k.Bind(1, object);
    }
    // Each contour is judged by itself. A closed parent does not remove an open child from the
    // list, nor does an open parent bring in a closed child.
    while (k.Next())
        if (rights::KonturOpen(c.Session(), k.Value(0).toInt()))
            konturs << k.Value(0).toLongLong();
    // With no open contour this is "1=0". When the addition below applies, the result is "(1=0 OR
    // COALESCE(Schem.IdKontur, 0) = 0)"; its outer brackets keep the OR from spreading into the
    // client's text around the placeholder.
    QString cond = InList(QStringLiteral("Schem.IdKontur"), konturs);
    // Elements outside every contour belong to the whole object.
    if (Top <= 0 && c.Session().Engine().Config().allKontursAccess)
        cond = QStringLiteral("(") + cond + QStringLiteral(" OR COALESCE(Schem.IdKontur, 0) = 0)");
    return cond;
}

// Labels(0, Request, 6): the request {"Ids"|"Istok", "Network", "Query"} read strictly.
QVariant ElementQuery(MethodContext &c)
{
    c.Need(3);
    // The size is checked before parsing, so an oversized request is turned away before any work
    // is spent on it.
    clientsql::CheckTextSize(c.Str(1));
    QJsonParseError err;
    const QJsonDocument doc = ClientJson(c.Str(1), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw MethodError(QStringLiteral("Запрос отчета не разобран"));
    const QJsonObject req = doc.object();
    // A key outside this list refuses the request, so a misspelt "Ids" is reported instead of
    // silently giving an empty report.
    static const QStringList known{QStringLiteral("Ids"), QStringLiteral("Istok"), QStringLiteral("Network"), QStringLiteral("Query")};
    for (const QString &k : req.keys())
        if (!known.contains(k))
            throw MethodError(QStringLiteral("Запрос отчета: неизвестный ключ \"%1\"").arg(k));
    const QJsonValue query = req.value(QLatin1String("Query"));
    if (!query.isString())
        throw MethodError(QStringLiteral("Запрос отчета: нет текста запроса"));
    // "Network" may be absent and then counts as 0 below. When present it must be a whole number:
    // 2 passes, 2.5 or "2" is refused.
    const QJsonValue network = req.value(QLatin1String("Network"));
    if (!network.isUndefined() && !(network.isDouble() && network.toDouble() == double(qint64(network.toDouble()))))
        throw MethodError(QStringLiteral("Запрос отчета: \"Network\" должен быть целым числом"));
    const int object = c.SessionObject();
    QString q = query.toString();

    // Element references of a condition name the session's object.
    ReplaceTag(q, QStringLiteral("#IdObject#"), QString::number(object));
    const QString idTag = QStringLiteral("#Id#"), konturTag = QStringLiteral("#IdKontur#");
    // The ids are worked out only if the placeholder occurs, which spares queries without it the
    // walk through the network.
    if (q.contains(idTag, Qt::CaseInsensitive)) {
        // "Ids" takes precedence over "Istok". With neither key the list stays empty and the
        // placeholder becomes "1=0", so the query finds no elements by it.
        QList<qint64> ids;
        if (req.contains(QLatin1String("Ids"))) {
            ids = IdListOfKey(req.value(QLatin1String("Ids")), "Ids");
        } else if (req.contains(QLatin1String("Istok"))) {
            const int net = network.toInt();
            // A source already reached adds nothing: what it reaches is in the list.
            QSet<qint64> reached;
            // For "5,9", if the walk from 5 returns 9, then 9 is passed over and the network is
            // not walked a second time.
            for (qint64 source : IdListOfKey(req.value(QLatin1String("Istok")), "Istok")) {
                if (reached.contains(source))
                    continue;
                // The source must be an element of the session's object in the given network. One
                // that is not is skipped without an error and adds no ids.
                const bool isSource = c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND IdNetwork = ?"),
                                                    {object, source, net}).isValid();
                if (isSource)
                    for (int id : NetFromNode(c.Db(), object, net, int(source), 0))
                        if (!reached.contains(id)) {
                            // The set answers the repeat tests quickly, while the list keeps the
                            // ids in the order they were found, each once.
                            reached.insert(id);
                            ids << id;
                        }
            }
        }
        // The placeholder stands for a complete condition: "WHERE #Id#" becomes "WHERE Schem.Id IN
        // (5,9)".
        ReplaceTag(q, idTag, InList(QStringLiteral("Schem.Id"), ids));
    }
    if (q.contains(konturTag, Qt::CaseInsensitive))
        ReplaceTag(q, konturTag, ElementKonturCondition(c, 0));
    // Translation comes after all placeholders are filled, so it works on the final text and not
    // on tags that are no SQL.
    const TClientQuery t = TranslateClientQuery(c, q);
    // The rows are positioned read-only and under the configured time limit for client queries,
    // since the client composes the text and its cost is not known beforehand.
    c.Position(kLoadSchem, t.sql, t.params, ProviderAccess::ReadOnly(), c.Engine().Config().clientQueryTimeoutMs);
    return QVariant();
}

namespace {

// --- Demo templates ---------------------------------------------------------------------------

QJsonObject ReportFrame(bool On)
{
    return QJsonObject{{"color", 0}, {"linetype", 0}, {"width", 0.2}, {"left", On}, {"right", On}, {"top", On}, {"bottom", On}};
}

// A text object (mm, relative to its band).
QJsonObject ReportText(double Left, double Top, double Width, double Height, const QString &Text, int Size = 10, bool Bold = false,
                 bool Framed = false, int Horizontally = 0)
{
    // Right and Bottom are derived from the position and size, and all of them are stored: Left 50
    // with Width 30 gives Right 80. Change the sizes through the parameters so that the values
    // stay in agreement.
    return QJsonObject{{"type", 0},
                       {"cap", QString()},
                       {"Left", Left},
                       {"Top", Top},
                       {"Right", Left + Width},
                       {"Bottom", Top + Height},
                       {"Height", Height},
                       {"Width", Width},
                       {"IsFill", false},
                       {"FillColor", 0xFFFFFF},
                       {"Frame", ReportFrame(Framed)},
                       {"Text", Text},
                       {"FontName", "Arial"},
                       {"FontColor", 0},
                       {"FontHeight", Size},
                       {"IsAutoHeight", false},
                       {"IsBold", Bold},
                       {"IsItalic", false},
                       {"IsUnderline", false},
                       {"Vertically", 1},
                       {"Horizontally", Horizontally},
                       {"IsWordWrap", false}};
}

// The band spans 10 to 200, which is the 210 page of Shablon less its margins of 10, so objects
// inside have a width of 190 to fill. Ds names the data source of a detail band and is empty for
// the others.
QJsonObject Band(int Type, double Height, const QJsonArray &Objects, const QString &Ds = QString())
{
    return QJsonObject{{"type", Type},       {"cap", QString()},   {"Left", 10},         {"Top", 0},
                       {"Right", 200},       {"Bottom", Height},   {"Height", Height},   {"Width", 190},
                       {"IsFill", false},    {"FillColor", 0xFFFFFF}, {"Frame", ReportFrame(false)}, {"ds", Ds},
                       {"objects", Objects}, {"newPage", false}};
}

QString Shablon(const QJsonObject &Bands, const QJsonArray &Detail, const QJsonArray &Sources)
{
    QJsonObject o{{"color", 0xFFFFFF}, {"frame", ReportFrame(false)}, {"LeftMargin", 10}, {"RightMargin", 10}, {"TopMargin", 10},
                  {"BottomMargin", 10}, {"Orientation", 0}, {"PageWidth", 210}, {"PageHeight", 297}};
    // The single bands become fields of the template itself, beside the page settings. Inserting
    // replaces an equal key, so "bands" and "ds", written afterwards, win over the same names in
    // Bands.
    for (auto it = Bands.begin(); it != Bands.end(); ++it)
        o.insert(it.key(), it.value());
    o.insert(QLatin1String("bands"), Detail);
    o.insert(QLatin1String("ds"), Sources);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Needs the chambers of the object in Schem first, as the card rows are computed from their ids:
// Id 4 gets length 2.0 + 1 * 0.5 = 2.5, width 1.5, one hatch and no drainage. Existing cards are
// kept, but the templates are plain inserts, so a second call would add them again.
void SeedDemoReports(SqlDb &db, int idObject)
{
    // Card rows of the demo chambers, so that their element query finds them.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO TkInfo (IdObject, Id, Dlina, Shirina, Visota, KolLukov, Drenazh) "
                           "SELECT IdObject, Id, 2.0 + (Id % 3) * 0.5, 1.5 + (Id % 2) * 0.5, 1.8, 1 + Id % 2, Id % 2 "
                           "FROM Schem WHERE IdObject = ? AND Tip = 3"),
            {idObject});
    // The source name must match the Ds of the detail bands and the prefix in placeholders such as
    // [#Камеры.Код]; the part after the dot is one of the names in "Fields".
    const QJsonArray chambers{QJsonObject{{"Name", "Камеры"}, {"Obj", 3}, {"Net", 0}, {"Area", 0},
                                          {"Fields", "Код#Длина#Ширина#Люков#Дрен"}, {"Konturs", ""}, {"Where", ""}}};
    // The widths add up to 190, the full width of a band. The three arrays run in parallel, so a
    // new column needs an entry in each and a higher loop count.
    const double cols[] = {10, 50, 30, 30, 30, 40};
    const char *const captions[] = {"№", "Камера", "Длина, м", "Ширина, м", "Люков", "Дренаж"};
    const char *const values[] = {"[$строка]", "[#Камеры.Код]", "[#Камеры.Длина]", "[#Камеры.Ширина]", "[#Камеры.Люков]", "[#Камеры.Дрен]"};
    QJsonArray head, row;
    double x = 0;
    // Heading and value share x and width, which keeps the columns aligned; x takes the values 0,
    // 10, 60, 90, 120 and 150.
    for (int i = 0; i < 6; ++i) {
        head.append(ReportText(x, 0, cols[i], 8, QString::fromUtf8(captions[i]), 10, true, true, 1));
        row.append(ReportText(x, 0, cols[i], 6, QString::fromUtf8(values[i]), 10, false, true, 1));
        x += cols[i];
    }
    const QJsonObject singles{
        {"reportTitleBand", Band(0, 20, {ReportText(0, 2, 190, 8, "Ведомость камер объекта «[$объект]»", 14, true, false, 1),
                                         ReportText(0, 12, 190, 6, "Дата: [$дата]", 10, false, false, 1)})},
        {"pageTitleBand", Band(2, 8, head)},
        {"pageFooterBand", Band(3, 8, {ReportText(0, 1, 190, 6, "Страница [$страница] из [$колстраниц]", 9, false, false, 2)})},
        {"reportFooterBand", Band(1, 10, {ReportText(0, 2, 190, 6, "Всего страниц отчета: <[$колстраниц]>", 10, true)})}};
    db.Exec(QStringLiteral("INSERT INTO ReportShablons (Caption, IsGlobal, IdUser, Params) VALUES (?, 0, 1, ?)"),
            {QStringLiteral("Ведомость камер"), Shablon(singles, {Band(4, 6, row, QStringLiteral("Камеры"))}, chambers)});
    // A template the second demo user shares with everybody.
    const QJsonObject shared{{"reportTitleBand", Band(0, 15, {ReportText(0, 2, 190, 8, "Камеры объекта «[$объект]»", 12, true)})}};
    // Owner 3 with IsGlobal 1: other users find this template in their list and can open it, but
    // ReportChangeRefusal stops them from changing it.
    db.Exec(QStringLiteral("INSERT INTO ReportShablons (Caption, IsGlobal, IdUser, Params) VALUES (?, 1, 3, ?)"),
            {QStringLiteral("Список камер (общий)"),
             Shablon(shared, {Band(4, 6, {ReportText(0, 0, 60, 6, "[$строка]. [#Камеры.Код]", 10, false, true)}, QStringLiteral("Камеры"))}, chambers)});
}

// The first argument of PerMode is the index of the argument holding the mode, 1 for
// ReportShablons and 2 for Labels. It must stay the same index the handlers read, or the rights of
// one mode would be checked while another runs.
void RegisterReportMethods(MethodRegistry &r)
{
    // ReportShablons(Id, Op): 1 the user's own and the global templates, 2 a new template of the
    // user (its id comes back), 3 one template (changed only by its owner), 5 deletes the
    // user's own template.
    r.Add(QStringLiteral("ReportShablons"),
          MethodRule::PerMode(1, {{rpList, MethodAccess::LoggedIn()},
                                  {rpNew, MethodAccess::Key("fn_Edit", AccLevel::Edit)},
                                  {rpRecord, MethodAccess::LoggedIn()},
                                  {rpDelete, MethodAccess::Key("fn_Edit", AccLevel::Delete)}}),
          ReportShablons);
    // Labels(Id, Request, Mode): modes 0 to 5 and 30 to 35 the label sets of the schematic and of
    // the internal schemes (LabelMethods.cpp); mode 6 the rows of an element query (report data sources and
    // the selection window); 10 to 13 the selection templates of a network of the session's
    // object (list, new, one, delete).
    r.Add(QStringLiteral("Labels"),
          MethodRule::PerMode(2, {{kLabelSetList, MethodAccess::LoggedIn()},
                                  {kLabelSetNew, MethodAccess::LoggedIn().AndKey("Spravochnik_Labels", AccLevel::Edit)},
                                  {kLabelSetRecord, MethodAccess::LoggedIn()},
                                  {kLabelSetDelete, MethodAccess::LoggedIn().AndKey("Spravochnik_Labels", AccLevel::Edit)},
                                  {kLabelSetElements, MethodAccess::LoggedIn()},
                                  {kElementQuery, MethodAccess::LoggedIn()},
                                  {kLabelsShablonList, MethodAccess::LoggedIn()},
                                  {kLabelsShablonNew, MethodAccess::Key("fn_Edit", AccLevel::Edit)},
                                  {kLabelsShablonRecord, MethodAccess::LoggedIn()},
                                  {kLabelsShablonDelete, MethodAccess::Key("fn_Edit", AccLevel::Delete)},
                                  {kGostLabelList, MethodAccess::LoggedIn()},
                                  {kGostLabelNew, MethodAccess::LoggedIn().AndKey("Spravochnik_Labels", AccLevel::Edit)},
                                  {kGostLabelRecord, MethodAccess::LoggedIn()},
                                  {kGostLabelElements, MethodAccess::LoggedIn()}}),
          [](MethodContext &c) {
              c.Need(3);
              const int mode = c.Int(2);
              if (mode == kElementQuery)
                  return ElementQuery(c);
              // The template modes are tested as a range, so their codes must stay together with
              // no label mode between them. Everything outside the range, apart from the element
              // query, goes to LabelSets.
              if (mode >= kLabelsShablonList && mode <= kLabelsShablonDelete)
                  return SelectionShablons(c, mode);
              return LabelSets(c, mode);
          });
}
