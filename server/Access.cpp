/*
 * Decides whether a session may run a server method and whether its role may change given rows.
 * CheckCall picks the rule of the call or of its mode, then tests login, scope and access key in
 * that order; the refusal functions answer with a text, where empty means allowed. Key levels
 * start from the role's rule and are lowered for view-only contours and base objects. Rules, open
 * objects and similar answers are kept in session.Rights(), so a repeated question runs no second
 * query. MethodRule::Validate rejects incomplete declarations by throwing, and the ProviderAccess
 * lookups turn field names into declared column names.
 */
#include "Access.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <stdexcept>

const QString AccessDeniedPrefix = QStringLiteral("Отказано в доступе: ");

namespace {

// Edit and Delete share the value 2, so both read as "изменение".
QString LevelText(AccLevel level)
{
    return level == AccLevel::Read ? QStringLiteral("чтение") : QStringLiteral("изменение");
}

// Returns the list's own spelling, not the caller's: "isvisible" finds "IsVisible" and gives
// "IsVisible". Empty means not found.
QString Find(const QStringList &list, const QString &name)
{
    for (const QString &s : list)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}

// An id argument: 0 when absent, null or not a number (such ids name nothing and pass the scope
// checks; the method itself then reports a bad argument). Read as the method reads it.
int IdArg(const QVariantList &args, int i)
{
    // Scopes without an argument carry the index -1, so CheckCall can ask for the id before it
    // looks at the scope.
    if (i < 0 || i >= args.size() || args[i].isNull())
        return 0;
    return IntArgument(args[i]).value_or(0);
}

} // namespace

// Booleans are handled first because their text is "true" or "false", which is no number. For the
// rest " 12 " gives 12, while "1.5", an empty text and null strings give none.
std::optional<int> IntArgument(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return int(v.toBool());
    bool ok = false;
    const int r = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(r) : std::nullopt;
}

QString MethodAccess::Describe() const
{
    QString s;
    switch (fScope) {
    case Scope::Undeclared: s = QStringLiteral("не объявлено"); break;
    case Scope::Public: s = QStringLiteral("до входа"); break;
    case Scope::LoggedIn: s = QStringLiteral("после входа"); break;
    // Arguments are counted from 0 in the code and from 1 in the text, so fArg 0 is shown as
    // parameter 1.
    case Scope::OwnRow: s = QStringLiteral("своя запись (параметр %1)").arg(fArg + 1); break;
    case Scope::Object: s = QStringLiteral("объект (параметр %1)").arg(fArg + 1); break;
    case Scope::Kontur: s = QStringLiteral("контур (параметр %1)").arg(fArg + 1); break;
    }
    if (!fKey.isEmpty())
        s += QStringLiteral(", право \"%1\": %2").arg(fKey, LevelText(fLevel));
    return s;
}

MethodRule MethodRule::PerMode(int modeArg, std::initializer_list<Mode> modes)
{
    return PerMode(modeArg, std::vector<Mode>(modes));
}

MethodRule MethodRule::PerMode(int modeArg, const std::vector<Mode> &modes)
{
    // fAll stays Undeclared here. A negative modeArg makes ByMode() false, so Validate then checks
    // fAll and throws.
    MethodRule r;
    r.fModeArg = modeArg;
    for (const Mode &m : modes) {
        // Without this check a second entry for the same mode would silently replace the access
        // declared first.
        if (r.fModes.count(m.mode))
            throw std::logic_error("mode declared twice: " + std::to_string(m.mode));
        r.fModes[m.mode] = m.access;
    }
    return r;
}

void MethodRule::Validate(const QString &method) const
{
    auto check = [&](const MethodAccess &a) {
        if (a.GetScope() == MethodAccess::Scope::Undeclared)
            throw std::logic_error("server method registered without an access rule: " + method.toStdString());
        // With no argument index IdArg would give 0, and the Object and Kontur scopes let 0 pass,
        // so such a rule would check nothing.
        if ((a.GetScope() == MethodAccess::Scope::OwnRow || a.GetScope() == MethodAccess::Scope::Object
             || a.GetScope() == MethodAccess::Scope::Kontur) && a.Arg() < 0)
            throw std::logic_error("access rule of " + method.toStdString() + " names no argument");
        // CheckCall returns for Public before it reaches the key, so a key declared here would
        // never be tested.
        if (a.GetScope() == MethodAccess::Scope::Public && !a.NeededKey().isEmpty())
            throw std::logic_error("public method with an access key: " + method.toStdString());
    };
    if (!ByMode()) {
        check(fAll);
        return;
    }
    if (fModes.empty())
        throw std::logic_error("server method declared per mode without modes: " + method.toStdString());
    for (const auto &[mode, a] : fModes)
        check(a);
}

QString ProviderAccess::UpdatableColumn(const QString &name) const { return Find(fUpdatable, Column(name)); }

// Updatable columns may be set in new rows too, so they are searched first and the insert-only
// ones after them. Aliases are resolved in both searches.
QString ProviderAccess::InsertableColumn(const QString &name) const
{
    QString c = Find(fUpdatable, Column(name));
    return c.isEmpty() ? Find(fInsertExtra, Column(name)) : c;
}

// The pointer refers into fFixed and lasts only as long as this object and its list stay
// unchanged. If a column was fixed twice, the first value is returned.
const QVariant *ProviderAccess::FixedValue(const QString &column) const
{
    const QString c = Column(column);
    for (const auto &[name, value] : fFixed)
        if (name.compare(c, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

QString ProviderAccess::Column(const QString &field) const
{
    // Alias() stores its fields in lower case, so the lookup must lower the name as well. A field
    // without an alias is returned as it came.
    const auto it = fAliases.find(field.toLower());
    return it == fAliases.end() ? field : it->second;
}

namespace rights {

namespace {

// The rights that keep full access on a base object where base objects are not edited.
bool KeepsLevelOnBaseObject(const QString &key)
{
    for (const char *k : {"Dat_Obj_Versions", "Dat_Obj_Edit", "Dat_Obj_Del"})
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The object whose rights apply: the contour's, else the one the session works in (its stored
// last object before any object-scoped call); 0 for none.
// A value read once per request: the pair of `key` in `known`, else read() kept there.
template <typename V, typename Read>
V Remembered(std::vector<std::pair<int, V>> &known, int key, Read read)
{
    for (const auto &[k, v] : known)
        if (k == key)
            return v;
    // The result is returned by value, since a later emplace_back may move the stored pairs. A 0
    // or false is remembered like any other answer.
    const V v = read();
    known.emplace_back(key, v);
    return v;
}

// The contour's object; 0 for a contour that does not exist.
int KonturObject(ServerSession &session, int kontur)
{
    return Remembered(session.Rights().konturObjects, kontur, [&] {
        return session.Db().Scalar(QStringLiteral("SELECT IdObject FROM Konturs WHERE Id = ?"), {kontur}).toInt();
    });
}

// The order matters: a given contour decides alone, even when it yields 0, then the session's open
// object, then the user's stored LastObject.
int RightsObject(ServerSession &session, int kontur)
{
    SqlDb &db = session.Db();
    if (kontur > 0)
        return KonturObject(session, kontur);
    if (session.OpenObject() > 0)
        return session.OpenObject();
    return db.Scalar(QStringLiteral("SELECT LastObject FROM Users WHERE Id = ?"), {session.UserId()}).toInt();
}

} // namespace

namespace {

// The role's rule of a key (level 0 without one).
ServerSession::RequestRights::Rule RuleOf(ServerSession &session, const QString &key)
{
    auto &rules = session.Rights().rules;
    // Keys are compared without case here, as the query's COLLATE NOCASE does, so two spellings of
    // a key share one entry.
    for (const auto &r : rules)
        if (r.key.compare(key, Qt::CaseInsensitive) == 0)
            return r;
    ServerSession::RequestRights::Rule r{key, 0, false};
    // When a role has several rows for a key, the highest AccessType wins: 1 and 2 give 2. The
    // value is then held to 0..2, and a key without a row keeps level 0.
    SqlQuery q(session.Db(), QStringLiteral("SELECT AccessType, CheckKontur FROM AccRules WHERE IdRole = ? AND ObjName = ? COLLATE NOCASE "
                                            "ORDER BY AccessType DESC LIMIT 1"));
    q.BindAll({session.RoleId(), key});
    if (q.Next()) {
        r.level = qBound(0, q.Value(0).toInt(), 2);
        r.checkKontur = q.Value(1).toInt() != 0;
    }
    rules.push_back(r);
    return r;
}

// Starts from the role's rule and can only lower it from 2 to 1. An object of 0 means that
// RightsObject has to find it.
int LevelIn(ServerSession &session, const QString &key, int kontur, int object)
{
    SqlDb &db = session.Db();
    const ServerSession::RequestRights::Rule rule = RuleOf(session, key);
    int level = rule.level;
    // The cheap conditions stand first, so the contour is looked up only for a full right whose
    // rule is restricted by contours. A row with ViewOnly set leaves level 1: reading passes,
    // editing, which needs 2, does not.
    if (level == 2 && kontur > 0 && rule.checkKontur && Remembered(session.Rights().viewOnlyKonturs, kontur, [&] {
            return db.Scalar(QStringLiteral("SELECT 1 FROM KonturRoles WHERE IdKontur = ? AND IdRole = ? AND ViewOnly <> 0"),
                             {kontur, session.RoleId()})
                .isValid();
        }))
        level = 1;
    // Without base editing a base object is read-only to every right but the object rights.
    if (level == 2 && !session.Engine().Config().baseEditAllowed && !KeepsLevelOnBaseObject(key)) {
        if (object <= 0)
            object = RightsObject(session, kontur);
        // IdFrom = 0 marks a base object. When no object was found, the level stays as it is.
        if (object > 0 && Remembered(session.Rights().baseObjects, object, [&] {
                return db.Scalar(QStringLiteral("SELECT 1 FROM Objects WHERE Id = ? AND IdFrom = 0"), {object}).isValid();
            }))
            level = 1;
    }
    return level;
}

} // namespace

int KeyLevel(ServerSession &session, const QString &key, int kontur)
{
    return LevelIn(session, key, kontur, 0);
}

QString ObjectEditRefusal(ServerSession &session, int idObject, const QString &key)
{
    if (!ObjectOpen(session, idObject))
        return AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(idObject);
    // Judged on idObject itself rather than on the session's object. No contour is passed, so
    // contour limits play no part here; KonturEditRefusal tests those.
    if (LevelIn(session, key, 0, idObject) < int(AccLevel::Edit))
        return AccessDeniedPrefix + QStringLiteral("объект %1 закрыт на редактирование").arg(idObject);
    return {};
}

QString ObjectRefRefusal(ServerSession &session, const ProviderAccess::ObjectRef &ref, const QVariant &value)
{
    // Null is let through before IntArgument, which would give none for a null text and turn "no
    // reference" into a refusal.
    if (value.isNull())
        return {};
    const std::optional<int> id = IntArgument(value);
    if (!id)
        return QStringLiteral("Поле \"%1\" должно содержать номер записи").arg(ref.column);
    if (*id == 0)
        return {};
    // Names come from the declaration, never from the client.
    if (!session.Db().Scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = ? AND IdObject = ?").arg(ref.refTable, ref.refColumn),
                             {*id, ref.idObject}).isValid())
        return QStringLiteral("Поле \"%1\": запись %2 не принадлежит объекту %3").arg(ref.column).arg(*id).arg(ref.idObject);
    return {};
}

QString KonturEditRefusal(ServerSession &session, const QString &key, int idObject, int kontur)
{
    if (kontur <= 0)
        return {};
    // Membership is tested even when no key is given. Once it holds, the base-object rule inside
    // KeyLevel is judged on this same idObject.
    if (!session.Db().Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE Id = ? AND IdObject = ?"), {kontur, idObject}).isValid())
        return QStringLiteral("Контур %1 не принадлежит объекту %2").arg(kontur).arg(idObject);
    if (!key.isEmpty() && KeyLevel(session, key, kontur) < int(AccLevel::Edit))
        return AccessDeniedPrefix + QStringLiteral("контур %1 закрыт на редактирование").arg(kontur);
    return {};
}

bool ObjectOpen(ServerSession &session, int objectId)
{
    return Remembered(session.Rights().openObjects, objectId, [&] {
        return session.Db().Scalar(QStringLiteral("SELECT 1 FROM ObjectRoles WHERE IdObject = ? AND IdRole = ?"), {objectId, session.RoleId()})
            .isValid();
    });
}

bool KonturOpen(ServerSession &session, int konturId)
{
    SqlDb &db = session.Db();
    // 0 stands for a contour that does not exist, and it is refused.
    const int object = KonturObject(session, konturId);
    if (object == 0 || !ObjectOpen(session, object))
        return false;
    // Access to all contours skips only the contour's own role row; the object must be open to the
    // role either way.
    if (session.Engine().Config().allKontursAccess)
        return true;
    return db.Scalar(QStringLiteral("SELECT 1 FROM KonturRoles WHERE IdKontur = ? AND IdRole = ?"), {konturId, session.RoleId()}).isValid();
}

QString CheckCall(ServerSession &session, const QString &method, const MethodRule &rule, const QVariantList &args)
{
    const MethodAccess *a = &rule.All();
    int mode = 0;
    if (rule.ByMode()) {
        // Checked before the argument is read. With the mode in argument 2 and two arguments
        // passed, the text says 3 expected, 2 given.
        if (rule.ModeArg() >= args.size())
            return QStringLiteral("Метод \"%1\": ожидается параметров: %2, передано: %3").arg(method).arg(rule.ModeArg() + 1).arg(args.size());
        const std::optional<int> m = IntArgument(args[rule.ModeArg()]);
        if (!m)
            return QStringLiteral("Метод \"%1\": параметр %2 должен быть целым числом").arg(method).arg(rule.ModeArg() + 1);
        mode = *m;
        auto it = rule.Modes().find(mode);
        if (it == rule.Modes().end())
            return QStringLiteral("Метод \"%1\": режим %2 не поддерживается").arg(method).arg(mode);
        a = &it->second;
    }
    using Scope = MethodAccess::Scope;
    if (a->GetScope() == Scope::Public)
        return {};
    if (!session.LoggedIn())
        return AccessDeniedPrefix + QStringLiteral("вход в систему не выполнен, метод \"%1\" недоступен").arg(method);
    const int id = IdArg(args, a->Arg());
    switch (a->GetScope()) {
    case Scope::OwnRow:
        // A missing or unreadable argument counts as 0 and is compared like any id, whereas the
        // object and contour scopes let 0 pass.
        if (IdArg(args, a->Arg()) != session.UserId())
            return AccessDeniedPrefix + QStringLiteral("данные другого пользователя недоступны");
        break;
    case Scope::Object:
        if (id > 0 && !ObjectOpen(session, id))
            return AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(id);
        // Must come before the key check below: KeyLevel judges the base-object rule on the
        // session's open object, which should already be the one this call names.
        if (id > 0 && a->OpensObject())
            session.SetOpenObject(id);
        break;
    case Scope::Kontur:
        if (id > 0 && !KonturOpen(session, id))
            return AccessDeniedPrefix + QStringLiteral("контур %1 недоступен").arg(id);
        break;
    default:
        break;
    }
    if (!a->NeededKey().isEmpty()) {
        // Only in the Kontur scope is id a contour. In the others it is an object or user id, and
        // KeyLevel would take it for a contour number.
        const int kontur = a->GetScope() == Scope::Kontur ? id : 0;
        if (KeyLevel(session, a->NeededKey(), kontur) < int(a->Level()))
            return AccessDeniedPrefix + QStringLiteral("нет права \"%1\" на %2").arg(a->NeededKey(), LevelText(a->Level()));
    }
    return {};
}

} // namespace rights
