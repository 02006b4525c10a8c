// The valve switching journal (ArmSwitchJournal) and the valve positions the switching window
// reads and writes: the pipe-end valves of a chamber (TKarm 10) and the valves of its internal
// scheme (KameraSchem 31/32).
#include "ArmSwitch.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace {

// Catalogue codes of the internal-scheme valves: on a pipe and standing alone.
const char *const kArmSchemValveTips = "503, 508";

// The event's columns as the journal shows them; ?1 is the object.
QString ArmJournalRowsSql()
{
    // InSchem decides where the valve's name and diameter come from: ElemsSchemsContent and
    // ElemsSchemsInfo when set, otherwise the supply or return columns of Zadvizhki by IsPod. The
    // outer joins keep an event whose valve, chamber, reason or user row is gone. A pipe-end valve
    // 12 without a name shows as "З-12", while a scheme valve without one stays empty.
    return QStringLiteral(
        "SELECT j.Id, j.IdArm, j.IdTK, j.IdObject, IFNULL(tk.Cod, '') AS TKCap, "
        "CASE WHEN j.InSchem THEN IFNULL(e.Caption, '') WHEN j.IsPod THEN COALESCE(NULLIF(z.CapP, ''), 'З-' || j.IdArm) "
        "ELSE COALESCE(NULLIF(z.CapO, ''), 'З-' || j.IdArm) END AS ArmCap, j.IsPod, "
        "IFNULL(CASE WHEN j.InSchem THEN ei.Diam WHEN j.IsPod THEN z.DiamP ELSE z.DiamO END, 0) AS Diam, "
        "IFNULL(j.IdReason, 0) AS IdReason, IFNULL(r.Caption, '') AS ReasonCap, j.aDate, j.OldSost, j.NewSost, j.IdUser, "
        "COALESCE(NULLIF(u.FIO, ''), u.Login, '') AS FIOUser, j.FIOFact, j.DateFact "
        "FROM ArmSwitchJournal j LEFT JOIN Schem tk ON tk.IdObject = j.IdObject AND tk.Id = j.IdTK "
        "LEFT JOIN Zadvizhki z ON j.InSchem = 0 AND z.IdObject = j.IdObject AND z.Id = j.IdArm "
        "LEFT JOIN ElemsSchemsContent e ON j.InSchem <> 0 AND e.IdObject = j.IdObject AND e.Id = j.IdArm "
        "LEFT JOIN ElemsSchemsInfo ei ON j.InSchem <> 0 AND ei.IdObject = j.IdObject AND ei.Id = j.IdArm "
        "LEFT JOIN ArmSwitchReasons r ON r.Id = j.IdReason LEFT JOIN Users u ON u.Id = j.IdUser WHERE j.IdObject = ?1");
}

// The filter's key by key, every value bound; a key of the wrong type is refused.
void AddArmJournalFilter(const QJsonObject &f, QString &where, QVariantList &params)
{
    const auto need = [](bool ok, const QString &key) {
        if (!ok)
            throw MethodError(QStringLiteral("Неверное значение фильтра журнала: %1").arg(key));
    };
    // An absent flag counts as off; a 1 or "true" in place of a JSON boolean is refused.
    const auto flag = [&](const char *key) {
        const QJsonValue v = f.value(QLatin1String(key));
        need(v.isUndefined() || v.isBool(), QLatin1String(key));
        return v.toBool(false);
    };
    // Unlike the flags and texts, a number has no default: an absent key is refused too, so
    // callers first check that the filter asks for it.
    const auto number = [&](const char *key) {
        const QJsonValue v = f.value(QLatin1String(key));
        need(v.isDouble() && std::isfinite(v.toDouble()), QLatin1String(key));
        return v.toDouble();
    };
    const auto text = [&](const char *key) {
        const QJsonValue v = f.value(QLatin1String(key));
        need(v.isUndefined() || v.isString(), QLatin1String(key));
        return v.toString().trimmed();
    };
    // Adds one end of a date range. Only the column name, a literal from the calls below, enters
    // the SQL text; the date itself is bound. The condition and its value are appended together,
    // because the placeholders are matched to params by order.
    const auto bound = [&](const char *on, const char *value, const char *column, bool upper, bool onlyGiven) {
        if (!flag(on))
            return;
        // Bounds are whole days, and the upper one is moved to the next midnight so that the last
        // day counts in full: a "To" of 45601.7 becomes aDate < 45602, which keeps an event at
        // 45601.375.
        const double d = std::floor(number(value));
        where += QStringLiteral(" AND %1 %2 ?").arg(QLatin1String(column), upper ? QStringLiteral("<") : QStringLiteral(">="));
        params << (upper ? d + 1 : d);
        // A DateFact of 0 means no actual date was given. Without this condition such events would
        // pass every upper bound.
        if (onlyGiven)
            where += QStringLiteral(" AND %1 > 0").arg(QLatin1String(column));
    };
    bound("From", "DFrom", "aDate", false, false);
    bound("To", "DTo", "aDate", true, false);
    bound("FromF", "DFromF", "DateFact", false, true);
    bound("ToF", "DToF", "DateFact", true, true);
    // A reason of 0 or less sets no condition, but the key, once present, must hold a number. The
    // comparison is with the outer IdReason, where a missing reason already reads as 0.
    if (f.contains(QLatin1String("Reason"))) {
        const double reason = number("Reason");
        if (reason > 0) {
            where += QStringLiteral(" AND IdReason = ?");
            params << qint64(reason);
        }
    }
    // Texts: case-insensitive parts of what the journal shows.
    const auto part = [&](const char *key, const QString &shown) {
        // A blank text sets no condition. instr looks for the text literally, so % and _ are not
        // wildcards as they would be in LIKE.
        QString t = text(key);
        if (t.isEmpty())
            return;
        // printf writes a decimal point, so a typed "12,5" has to become "12.5" to be found. Names
        // keep their commas.
        if (shown.contains(QLatin1String("printf")))
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        where += QStringLiteral(" AND instr(vl_lower(%1), vl_lower(?)) > 0").arg(shown);
        params << t;
    };
    part("FIOF", QStringLiteral("FIOFact"));
    part("FIOP", QStringLiteral("FIOUser"));
    part("TKCap", QStringLiteral("TKCap"));
    part("ZadCap", QStringLiteral("ArmCap"));
    // The branch, company, line kind, main and source of a row are not kept: every row has them
    // empty, so a given text or a line kind other than "не указан" leaves none.
    for (const char *key : {"Predpr", "Filial", "Magistral", "Istok"})
        part(key, QStringLiteral("''"));
    // A row has no line kind to compare with, so a positive one becomes the constant false
    // condition "AND 0", and 0 or less leaves the rows alone.
    if (f.contains(QLatin1String("TipSeti"))) {
        const double tip = number("TipSeti");
        if (tip > 0)
            where += QStringLiteral(" AND 0");
    }
    // Numbers are matched as parts of their printed form, not by value: "50" finds the diameters
    // 50, 150 and 500.
    part("Diam", QStringLiteral("printf('%g', Diam)"));
    // Openings are stored as fractions and searched as percentages with two decimals: 0.29 is
    // compared as "29.00", so both "29" and "29,00" find it.
    part("OldSost", QStringLiteral("printf('%.2f', OldSost * 100)"));
    part("NewSost", QStringLiteral("printf('%.2f', NewSost * 100)"));
}

// Mode 1: the event JSON checked and stored for the session's object; the event's id.
int StoreArmSwitchEvent(MethodContext &c, int id, const QString &json)
{
    // All checks come before the single write, and a failed one throws. The caller runs this in a
    // transaction, so the valve and reason looked up here belong to the same unit of work as the
    // row written.
    SqlDb &db = c.Db();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw MethodError(QStringLiteral("Событие переключения не разобрано: %1").arg(err.errorString()));
    const QJsonObject e = doc.object();
    // Every number read through this is mandatory: an absent key is refused rather than taken as
    // 0, which for Reason and DateFact has a meaning of its own.
    const auto num = [&](const char *key) {
        const QJsonValue v = e.value(QLatin1String(key));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            throw MethodError(QStringLiteral("В событии переключения нет числа %1").arg(QLatin1String(key)));
        return v.toDouble();
    };
    const int object = c.SessionObject();
    const int arm = int(num("IdArm")), tk = int(num("IdTK")), reason = int(num("Reason"));
    // The event names its own object, but the row is written under the session's. A mismatch is
    // refused so that an event prepared for one object can't land in the journal of another.
    if (int(num("IdObject")) != object)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("событие относится к другому объекту"));
    // A missing or non-boolean value falls back to the default: a pipe-end valve on the supply
    // line.
    const bool inSchem = e.value(QLatin1String("InSchem")).toBool(false), isPod = e.value(QLatin1String("IsPod")).toBool(true);
    const double oldSost = num("Old"), newSost = num("New"), dateFact = num("DateFact");
    // Openings are fractions here, though the message speaks of percent: 29% must arrive as 0.29,
    // and 29 is refused.
    if (oldSost < 0 || oldSost > 1 || newSost < 0 || newSost > 1)
        throw MethodError(QStringLiteral("Степень открытия должна быть от 0 до 100%"));
    // 0 is accepted and stands for an event without an actual date, which the journal's DateFact
    // filters leave out.
    if (dateFact < 0)
        throw MethodError(QStringLiteral("Неверная дата фактического переключения"));
    // The valve must belong to the named chamber: through the scheme whose IdElem is the chamber
    // for an internal valve, through IdTK for a pipe-end one. The catalogue codes are put into the
    // text because an IN list can't be bound as one value.
    const bool known = inSchem ? db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject "
                                                          "AND s.Id = e.IdSchem WHERE e.IdObject = ? AND e.Id = ? AND s.IdElem = ? AND e.Tip IN (%1)")
                                                .arg(QLatin1String(kArmSchemValveTips)),
                                            {object, arm, tk})
                                     .isValid()
                               : db.Scalar(QStringLiteral("SELECT 1 FROM Zadvizhki WHERE IdObject = ? AND Id = ? AND IdTK = ?"), {object, arm, tk}).isValid();
    if (!known)
        throw MethodError(QStringLiteral("Запорная арматура %1 в камере %2 не найдена").arg(arm).arg(tk));
    if (reason != 0 && !db.Scalar(QStringLiteral("SELECT 1 FROM ArmSwitchReasons WHERE Id = ?"), {reason}).isValid())
        throw MethodError(QStringLiteral("Причина переключения %1 не найдена").arg(reason));
    // No reason is stored as NULL, not 0; the reading queries turn it back into 0.
    const QVariant why = reason > 0 ? QVariant(reason) : QVariant();
    // UPDATE and INSERT share this list, so its order must match the column order in both
    // statements. A new field has to be added in all three places. The event's JSON is also kept
    // whole, in Params.
    const QVariantList values{arm, tk, why, dateFact, oldSost, newSost, inSchem ? 1 : 0, isPod ? 1 : 0,
                              e.value(QLatin1String("Info")).toString(), e.value(QLatin1String("FIOFact")).toString(), json};
    // An edit leaves aDate and IdUser alone, so the entry keeps its original time and dispatcher.
    if (id > 0) {
        QVariantList p = values;
        p << object << id;
        db.Exec(QStringLiteral("UPDATE ArmSwitchJournal SET IdArm = ?, IdTK = ?, IdReason = ?, DateFact = ?, OldSost = ?, NewSost = ?, "
                               "InSchem = ?, IsPod = ?, DopInfo = ?, FIOFact = ?, Params = ? WHERE IdObject = ? AND Id = ?"),
                p);
        // SQLite counts a matched row even when its values stay the same, so saving an unchanged
        // event passes. Zero means that the id is absent or belongs to another object.
        if (db.Changes() != 1)
            throw MethodError(QStringLiteral("Запись журнала %1 не найдена").arg(id));
        return id;
    }
    // The dispatcher's time is the server's, the user the session's.
    QVariantList p{object, c.Session().UserId()};
    p << values;
    // aDate has no placeholder, as SQL computes it between the user and the valve. Subtracting
    // 2415018.5 turns a Julian day into days since 1899-12-30: midnight of 2024-11-05 is
    // 2460619.5, which gives 45601.
    db.Exec(QStringLiteral("INSERT INTO ArmSwitchJournal (IdObject, IdUser, aDate, IdArm, IdTK, IdReason, DateFact, OldSost, NewSost, InSchem, "
                           "IsPod, DopInfo, FIOFact, Params) VALUES (?, ?, julianday('now', 'localtime') - 2415018.5, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            p);
    // Must directly follow the INSERT on the same connection: another insert in between would
    // change the id returned.
    return db.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

// ArmSwitchJournal(var Id, Text, Mode): 0 the events by the filter JSON Text, 1 stores the
// event JSON Text (a new one for Id 0; the id back in Id), 2 one event, 3 deletes one (0 done).
QVariant ArmSwitchJournal(MethodContext &c)
{
    c.Need(3);
    const int object = c.SessionObject();
    const int id = c.Int(0);
    switch (c.Int(2)) {
    case 0: {
        QString where;
        // The object comes first because the row query reads it as ?1; SQLite numbers the filter's
        // plain ? marks from 2 on, in the order they were appended.
        QVariantList params{object};
        const QString text = c.Str(1).trimmed();
        if (!text.isEmpty()) {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                throw MethodError(QStringLiteral("Фильтр журнала не разобран: %1").arg(err.errorString()));
            AddArmJournalFilter(doc.object(), where, params);
        }
        // The row query is wrapped so that the filter can use its computed columns, such as ArmCap
        // and FIOUser, by name. "WHERE 1" lets every condition start with AND, and a blank filter
        // then lists all the object's events.
        c.Position(QStringLiteral("dspDop"),
                   QStringLiteral("SELECT * FROM (") + ArmJournalRowsSql() + QStringLiteral(") WHERE 1") +
                       where + QStringLiteral(" ORDER BY aDate, Id"),
                   params);
        return QVariant();
    }
    case 1: {
        const int stored = c.Db().InTransaction([&] { return StoreArmSwitchEvent(c, id, c.Str(1)); });
        // Id is handed back after the transaction has returned, so a refused event leaves the
        // caller's value as it was.
        c.Set(0, stored);
        return stored;
    }
    case 2:
        c.Position(QStringLiteral("dspDop"),
                   QStringLiteral("SELECT Id, IdArm, IdTK, IdObject, IFNULL(IdReason, 0) AS IdReason, DateFact, OldSost, NewSost, InSchem, IsPod, "
                                  "DopInfo, FIOFact FROM ArmSwitchJournal WHERE IdObject = ? AND Id = ?"),
                   {object, id});
        return QVariant();
    case 3:
        c.Db().Exec(QStringLiteral("DELETE FROM ArmSwitchJournal WHERE IdObject = ? AND Id = ?"), {object, id});
        // The result is a status, not a row count: 0 for deleted, 1 when this object has no such
        // event.
        return c.Db().Changes() == 1 ? 0 : 1;
    default:
        return QVariant();
    }
}

} // namespace

// Gives one row per valve with both its supply and return ends. The sign of idTK is ignored: -57
// reads chamber 57.
void PositionChamberValveEnds(MethodContext &c, int idObject, int idTK)
{
    c.Position(QStringLiteral("dspSpisok"),
               QStringLiteral("SELECT Id, Pod, COALESCE(NULLIF(CapP, ''), 'З-' || Id) AS CapP, StepP, Obr, "
                              "COALESCE(NULLIF(CapO, ''), 'З-' || Id) AS CapO, StepO FROM Zadvizhki WHERE IdObject = ? AND IdTK = ? ORDER BY Id"),
               {idObject, std::abs(idTK)});
}

// Takes the object from argument 1, not from the session. A mode other than 31 is handled as 32,
// so the caller has to pass on only these two.
QVariant ChamberSchemValves(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int idObject = c.Int(1), idTK = std::abs(c.Int(3));
    // Shared by the three queries below. Its first two placeholders are the object and the
    // chamber, so conditions appended to it bind their values after those. The state is
    // outer-joined to keep valves that have no state row yet.
    const QString valves = QStringLiteral("FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject AND s.Id = e.IdSchem "
                                          "LEFT JOIN ElemsSchemsState vs ON vs.IdObject = e.IdObject AND vs.Id = e.Id "
                                          "WHERE e.IdObject = ? AND s.IdElem = ? AND e.Tip IN (%1)")
                               .arg(QLatin1String(kArmSchemValveTips));
    // A valve without a state row, or with an empty Step, is listed as fully open (1).
    if (c.Int(5) == 31) {
        c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT e.Id, e.Caption, IFNULL(vs.Step, 1) AS Step ") + valves + QStringLiteral(" ORDER BY e.Id"),
                   {idObject, idTK});
        return QVariant();
    }
    // 32: the valve's opening for editing, its state row made for a role that may change it.
    const int id = c.Int(0);
    // The right is judged in the chamber's contour; a chamber that isn't found gives contour 0.
    const int kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idTK}).toInt();
    const bool may = rights::KeyLevel(c.Session(), QStringLiteral("Dat_Zad_Techn"), kontur) >= int(AccLevel::Edit);
    // Editing needs an existing row, so a missing one is made first, and OR IGNORE leaves a
    // present one with its opening. Without the right, or for a valve outside this chamber,
    // nothing is written.
    if (may && db.Scalar(QStringLiteral("SELECT 1 ") + valves + QStringLiteral(" AND e.Id = ?"), {idObject, idTK, id}).isValid())
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (?, ?)"), {idObject, id});
    // EXISTS repeats the chamber check, so an id from elsewhere gives no row even if it has a
    // state. Its placeholders follow those of st, hence the object is bound twice. Only Step can
    // be updated, under the same key and contour as checked above.
    c.Position(QStringLiteral("dspDop"),
               QStringLiteral("SELECT st.IdObject, st.Id, st.Step FROM ElemsSchemsState st WHERE st.IdObject = ? AND st.Id = ? AND EXISTS "
                              "(SELECT 1 ") + valves + QStringLiteral(" AND e.Id = st.Id)"),
               {idObject, id, idObject, idTK},
               ProviderAccess::Table(QStringLiteral("ElemsSchemsState"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("Step")})
                   .NeedKey("Dat_Zad_Techn", kontur));
    return QVariant();
}

void RegisterArmSwitchMethods(MethodRegistry &r)
{
    // The 2 is the index of the Mode argument that ArmSwitchJournal switches on, so the two must
    // change together. Deleting has a key of its own: the right to edit events doesn't include it.
    r.Add(QStringLiteral("ArmSwitchJournal"),
          MethodRule::PerMode(2, {{0, MethodAccess::Key("fn_ArmJournal", AccLevel::Read)},
                                  {1, MethodAccess::Key("fn_ArmJournal", AccLevel::Edit)},
                                  {2, MethodAccess::Key("fn_ArmJournal", AccLevel::Read)},
                                  {3, MethodAccess::Key("fn_ArmJournal_Del", AccLevel::Delete)}}),
          ArmSwitchJournal);
}

// Does nothing unless the object has a chamber coded ТК-2 with at least one valve. Nothing here
// looks for earlier events, so call it once per object.
void SeedDemoArmSwitchJournal(SqlDb &db, int idObject)
{
    const int tk2 = db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Cod = 'ТК-2'"), {idObject}).toInt();
    // MIN over no rows gives NULL, read as 0, which the check below catches. A reason of 0 is no
    // obstacle: the events are then stored without one.
    const int valve = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = ? AND IdTK = ?"), {idObject, tk2}).toInt();
    const int reason = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM ArmSwitchReasons")).toInt();
    if (tk2 <= 0 || valve <= 0)
        return;
    // Both lines of one valve of ТК-2: the supply closed and opened again with its actual date,
    // the return half closed without one (day numbers of 2024-11-05 and 2024-11-06).
    db.Exec(QStringLiteral("INSERT INTO ArmSwitchJournal (IdObject, IdArm, IdTK, IdUser, aDate, DateFact, OldSost, NewSost, InSchem, IsPod, "
                           "IdReason, DopInfo, FIOFact) VALUES "
                           "(?1, ?2, ?3, 1, 45601.375, 45601.4166666667, 1, 0, 0, 1, ?4, 'Замена сальника', 'Смирнов И. В.'), "
                           "(?1, ?2, ?3, 1, 45602.5, 45602.5208333333, 0, 1, 0, 1, ?4, '', 'Смирнов И. В.'), "
                           "(?1, ?2, ?3, 1, 45602.625, 0, 1, 0.29, 0, 0, NULL, 'Регулировка', '')"),
            {idObject, valve, tk2, reason > 0 ? QVariant(reason) : QVariant()});
}
