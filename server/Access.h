#pragma once
// Who may call a server method (or one mode of it) and who may change a provider's rows.
// Every method is registered with a MethodRule; every provider that takes deltas is positioned
// with a ProviderAccess. The checks run before the method body and in ApplyUpdates.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

class ServerSession;

// Levels of an access-right key: 0 none, 1 read only, 2 full. Deleting needs full access.
enum class AccLevel : int { Read = 1, Edit = 2, Delete = 2 };

// Every refusal of the access checks starts with this text.
extern const QString AccessDeniedPrefix;

class MethodAccess
{
public:
    enum class Scope { Undeclared, Public, LoggedIn, OwnRow, Object, Kontur };

    // Before Login: only Login, SetCallback and IamLive.
    static MethodAccess Public() { return MethodAccess(Scope::Public); }
    // Any session that completed Login with code 1.
    static MethodAccess LoggedIn() { return MethodAccess(Scope::LoggedIn); }
    // Argument userArg (0-based) must be the session's own user id.
    static MethodAccess OwnRow(int userArg) { return MethodAccess(Scope::OwnRow, userArg); }
    // The role must have access to the object in argument objectArg (as DB_Objects mode 9 tells).
    // An id of 0 or less, or null, names no object and passes.
    // The call makes that object the one the session works in (MethodContext::SessionObject).
    static MethodAccess Object(int objectArg) { return MethodAccess(Scope::Object, objectArg); }
    // As Object, for calls about other objects than the one the session works in (the objects
    // window's reads and changes of the object tree): the session's object stays.
    static MethodAccess OtherObject(int objectArg)
    {
        MethodAccess a(Scope::Object, objectArg);
        a.fOpens = false;
        return a;
    }
    // The contour in argument konturArg must belong to an object open to the role and, without
    // access to all contours, be one of the role's contours. 0 or less, or null, passes.
    static MethodAccess Kontur(int konturArg) { return MethodAccess(Scope::Kontur, konturArg); }
    // The role's rule for the key must give at least this level.
    static MethodAccess Key(const char *key, AccLevel level) { return LoggedIn().AndKey(key, level); }
    // The scope above and, besides, the key at this level (inside the contour for Kontur scopes).
    MethodAccess AndKey(const char *key, AccLevel level) const
    {
        MethodAccess a = *this;
        a.fKey = QString::fromLatin1(key);
        a.fLevel = level;
        return a;
    }

    Scope GetScope() const { return fScope; }
    int Arg() const { return fArg; }
    bool OpensObject() const { return fOpens; }
    const QString &NeededKey() const { return fKey; }
    AccLevel Level() const { return fLevel; }
    QString Describe() const;

    MethodAccess() = default;

private:
    explicit MethodAccess(Scope s, int arg = -1) : fScope(s), fArg(arg) {}
    Scope fScope = Scope::Undeclared;
    int fArg = -1;
    QString fKey;
    AccLevel fLevel = AccLevel::Read;
    bool fOpens = true;
};

// One MethodAccess for the whole method, or one per mode (the mode read from argument modeArg).
// A mode without a declaration is refused.
class MethodRule
{
public:
    MethodRule(const MethodAccess &all) : fAll(all) {}
    struct Mode { int mode; MethodAccess access; };
    static MethodRule PerMode(int modeArg, std::initializer_list<Mode> modes);
    // The same from a table built elsewhere (a method whose modes are the rows of a table).
    static MethodRule PerMode(int modeArg, const std::vector<Mode> &modes);

    bool ByMode() const { return fModeArg >= 0; }
    int ModeArg() const { return fModeArg; }
    const MethodAccess &All() const { return fAll; }
    const std::map<int, MethodAccess> &Modes() const { return fModes; }
    // Throws std::logic_error when something is left undeclared.
    void Validate(const QString &method) const;

private:
    MethodRule() = default;
    MethodAccess fAll;
    int fModeArg = -1;
    std::map<int, MethodAccess> fModes;
};

// What ApplyUpdates may do to the rows of a provider. The row scope is the positioned query
// itself: a delta row is applied only when its key lies inside that query (with its parameters),
// and an inserted row must fall inside it too.
class ProviderAccess
{
public:
    // Deltas are refused.
    static ProviderAccess ReadOnly() { return ProviderAccess(); }
    // Deltas go to this table (a name of the schema, never from the client).
    static ProviderAccess Table(const QString &table)
    {
        ProviderAccess p;
        p.fTable = table;
        return p;
    }
    // Fields that identify a row of the table (default "Id").
    ProviderAccess KeyFields(const QStringList &fields) const { auto p = *this; p.fKeyFields = fields; return p; }
    // Columns an update may change.
    ProviderAccess Update(const QStringList &columns) const { auto p = *this; p.fUpdatable = columns; return p; }
    // Inserts are taken; they may set the updatable columns and these.
    ProviderAccess Insert(const QStringList &extraColumns = {}) const { auto p = *this; p.fInserts = true; p.fInsertExtra = extraColumns; return p; }
    ProviderAccess Delete() const { auto p = *this; p.fDeletes = true; return p; }
    // A field of the query that stands for a column of the table (as "Vis" for "IsVisible"): it
    // may be set wherever the column may.
    ProviderAccess Alias(const QString &field, const QString &column) const { auto p = *this; p.fAliases[field.toLower()] = column; return p; }
    // Changes need this access key at Edit level (deletes at Delete level), inside the contour
    // when one is given.
    ProviderAccess NeedKey(const char *key, int kontur = 0) const { auto p = *this; p.fKey = QString::fromLatin1(key); p.fKontur = kontur; return p; }
    // A column the server writes itself into every inserted and updated row, whatever the delta
    // says (the keys of a new row, who changed it): the client's value of it is ignored.
    ProviderAccess Fixed(const QString &column, const QVariant &value) const { auto p = *this; p.fFixed.emplace_back(column, value); return p; }
    // Changes need no access key of their own: the method positions this provider only where
    // its rule and its body found that the session may change these rows (the user's own rows,
    // an object or contour checked for editing). A provider that takes changes declares this or
    // NeedKey; Position refuses one that declares neither.
    ProviderAccess CheckedByMethod() const { auto p = *this; p.fCheckedByMethod = true; return p; }
    // Read-only, or the rule of who may change its rows declared.
    bool DeclaresWriters() const { return IsReadOnly() || !fKey.isEmpty() || fCheckedByMethod; }
    // A change stamp: the server writes the moment of the apply (UTC text with milliseconds)
    // into every inserted and updated row; the client's value of it is ignored.
    ProviderAccess Stamp(const QString &column) const { auto p = *this; p.fStamp = column; return p; }
    const QString &StampColumn() const { return fStamp; }

    bool IsReadOnly() const { return fTable.isEmpty(); }
    const QString &UpdateTable() const { return fTable; }
    const QStringList &Keys() const { return fKeyFields; }
    const QStringList &Updatable() const { return fUpdatable; }
    bool Inserts() const { return fInserts; }
    bool Deletes() const { return fDeletes; }
    const QStringList &InsertExtra() const { return fInsertExtra; }
    const QString &NeededKey() const { return fKey; }
    int KonturId() const { return fKontur; }
    // The column that holds a row's contour in object idObject: a value a delta writes into it
    // must be a contour of that object (0: none) where the access key gives Edit level.
    ProviderAccess KonturColumn(const QString &column, int idObject) const { auto p = *this; p.fKonturColumn = column; p.fKonturObject = idObject; return p; }
    const QString &KonturColumnName() const { return fKonturColumn; }
    int KonturObject() const { return fKonturObject; }
    // A column that names a row of another table: a value a delta writes into it (0 or null: none)
    // must be a row of refTable whose refColumn is that value and whose IdObject is idObject.
    struct ObjectRef { QString column, refTable, refColumn; int idObject; };
    ProviderAccess SameObject(const QString &column, const QString &refTable, int idObject,
                              const QString &refColumn = QStringLiteral("Id")) const
    {
        auto p = *this;
        p.fObjectRefs.push_back({column, refTable, refColumn, idObject});
        return p;
    }
    const std::vector<ObjectRef> &ObjectRefs() const { return fObjectRefs; }
    const std::vector<std::pair<QString, QVariant>> &FixedColumns() const { return fFixed; }
    // The value the server writes into that column, or none.
    const QVariant *FixedValue(const QString &column) const;
    // Declared spelling of a column the delta may set in this kind of row, or empty.
    QString UpdatableColumn(const QString &name) const;
    QString InsertableColumn(const QString &name) const;

private:
    ProviderAccess() = default;
    // The table column a field of the query stands for.
    QString Column(const QString &field) const;
    QString fTable;
    QStringList fKeyFields{QStringLiteral("Id")};
    QStringList fUpdatable;
    QStringList fInsertExtra;
    bool fInserts = false;
    bool fDeletes = false;
    bool fCheckedByMethod = false;
    QString fKey;
    int fKontur = 0;
    std::map<QString, QString> fAliases; // lower-case field -> column
    std::vector<std::pair<QString, QVariant>> fFixed;
    QString fStamp;
    QString fKonturColumn;
    int fKonturObject = 0;
    std::vector<ObjectRef> fObjectRefs;
};

// An integer argument as every method reads it (MethodContext::Int, the scope checks): a
// boolean is 0 or 1, anything else its text as a number; none for what is no integer.
std::optional<int> IntArgument(const QVariant &v);

// The checks themselves, against the session's role in the database.
namespace rights {
// Empty when the call may run; else the refusal text (starting with AccessDeniedPrefix when the
// session lacks the right; a missing or undeclared mode is refused with the method's own text).
QString CheckCall(ServerSession &session, const QString &method, const MethodRule &rule, const QVariantList &args);
// The level 0, 1 or 2 the session's role has for the key, lowered to 1 inside a view-only
// contour when the rule is restricted by contours, and on a base object (the contour's, else the
// session's) where base objects are not edited, for every key but the object rights
// "Dat_Obj_Versions", "Dat_Obj_Edit" and "Dat_Obj_Del".
int KeyLevel(ServerSession &session, const QString &key, int kontur = 0);
// Empty when the role may change rows of object idObject: the object is open to it and the key
// gives Edit level there (the base-object rule judged on that object); else the refusal.
QString ObjectEditRefusal(ServerSession &session, int idObject, const QString &key = QStringLiteral("fn_Edit"));
// Empty when value (0 or null: none) names a row of ref.refTable in ref.idObject; else the refusal.
QString ObjectRefRefusal(ServerSession &session, const ProviderAccess::ObjectRef &ref, const QVariant &value);
// Empty when the role may put rows of object idObject into the contour (0: none): it is one of
// that object's contours and the key (when given) has Edit level inside it; else the refusal.
QString KonturEditRefusal(ServerSession &session, const QString &key, int idObject, int kontur);
bool ObjectOpen(ServerSession &session, int objectId);
bool KonturOpen(ServerSession &session, int konturId);
} // namespace rights
