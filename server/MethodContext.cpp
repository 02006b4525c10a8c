/*
 * Gives server methods checked access to their positional arguments and to the session they run
 * in. Readers first check that the argument is present, then convert it; a failure leaves as a
 * MethodError naming the method. Set writes into the caller's own argument list and flags the
 * position, which Changed reports. The rest positions providers, parses client JSON under a depth
 * limit and settles the session's current object.
 */
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"

ServerEngine &MethodContext::Engine() { return fSession.Engine(); }
SqlDb &MethodContext::Db() { return fSession.Db(); }

void MethodContext::Need(int count) const
{
    if (fArgs.size() < count)
        throw MethodError(QStringLiteral("Метод \"%1\": ожидается параметров: %2, передано: %3").arg(fMethod).arg(count).arg(fArgs.size()));
}

namespace {
[[noreturn]] void BadArg(const QString &method, int i, const char *kind)
{
    throw MethodError(QStringLiteral("Метод \"%1\": параметр %2 должен быть %3").arg(method).arg(i + 1).arg(QString::fromUtf8(kind)));
}
} // namespace

int MethodContext::Int(int i) const
{
    Need(i + 1);
    const std::optional<int> r = IntArgument(fArgs[i]);
    if (!r)
        BadArg(fMethod, i, "целым числом");
    return *r;
}

qint64 MethodContext::Int64(int i) const
{
    Need(i + 1);
    bool ok = false;
    // Converting through text accepts numbers sent as strings, such as " 42 "; "4.5", empty text
    // and values beyond 64 bits clear ok and raise.
    const qint64 r = fArgs[i].toString().trimmed().toLongLong(&ok);
    if (!ok)
        BadArg(fMethod, i, "целым числом");
    return r;
}

double MethodContext::Float(int i) const
{
    Need(i + 1);
    bool ok = false;
    const double r = fArgs[i].toString().trimmed().toDouble(&ok);
    if (!ok)
        BadArg(fMethod, i, "числом");
    return r;
}

bool MethodContext::Bool(int i) const
{
    Need(i + 1);
    const QVariant &v = fArgs[i];
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Text is false only when blank, "0" or "false" in any letter case; "no" or "00" counts as
        // true.
        return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("false"));
    }
    return v.toBool();
}

QString MethodContext::Str(int i) const
{
    Need(i + 1);
    return fArgs[i].toString();
}

void MethodContext::Set(int i, const QVariant &v)
{
    Need(i + 1);
    fArgs[i] = v;
    if (fChanged.size() < fArgs.size())
        fChanged.resize(fArgs.size());
    fChanged[i] = true;
}

QVector<bool> MethodContext::Changed() const
{
    // fChanged stays empty until the first Set; resizing the copy fills the missing flags with
    // false, one per argument.
    QVector<bool> out = fChanged;
    out.resize(fArgs.size());
    return out;
}

QJsonDocument ClientJson(const QString &text, QJsonParseError *error)
{
    // Brackets outside strings, counted in one pass: the parser is not asked to go deeper.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            // Steps over the escaped character, so the quote in \" does not end the string and
            // brackets after it stay uncounted.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            // The 64th nested bracket passes, the 65th raises; closing ones lower the count, so
            // siblings as in [[],[]] reach only depth 2.
            if (++depth > kMaxJsonDepth)
                throw MethodError(QStringLiteral("Описание в запросе вложено глубже %1 уровней").arg(kMaxJsonDepth));
        } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
            --depth;
        }
    }
    return QJsonDocument::fromJson(text.toUtf8(), error);
}

void MethodContext::Position(const QString &provider, const QString &sql, const QVariantList &params,
                             const ProviderAccess &access, int timeLimitMs)
{
    // A programming fault, not the client's: the provider would take changes from anyone.
    if (!access.DeclaresWriters())
        throw std::logic_error(QStringLiteral("provider %1 of %2 takes changes without an access rule").arg(provider, fMethod).toStdString());
    // The rule check above runs first, so a refused call leaves the provider as it was. Reset
    // drops the old cursor and fields before the new query goes in; no cursor is opened here.
    Provider &p = fSession.GetProvider(provider);
    p.Reset();
    p.sql = sql;
    p.params = params;
    p.access = access;
    p.timeLimitMs = timeLimitMs;
}

QString MethodContext::ObjectOpenSql(const QString &objectIdExpr) const
{
    // The role id is the server's own integer, not client input.
    return QStringLiteral("EXISTS (SELECT 1 FROM ObjectRoles vl_or WHERE vl_or.IdObject = %1 AND vl_or.IdRole = %2)")
        .arg(objectIdExpr)
        .arg(fSession.RoleId());
}

int MethodContext::SessionObject()
{
    int id = fSession.OpenObject();
    if (id <= 0) {
        // Fallback for a session with no open object; a NULL becomes 0 and raises below. The id
        // found is not stored in the session here.
        const QVariant obj = Db().Scalar(QStringLiteral("SELECT LastObject FROM Users WHERE Id = ?"), {fSession.UserId()});
        id = obj.isNull() ? 0 : obj.toInt();
    }
    if (id <= 0)
        throw MethodError(QStringLiteral("Текущий объект не выбран"));
    // The stored object id may predate a change of the role's rights.
    if (!rights::ObjectOpen(fSession, id))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(id));
    return id;
}

void MethodContext::Callback(int operation, const QVariantList &args)
{
    fSession.SendCallback(operation, args);
}
