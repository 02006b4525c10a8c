#pragma once
// Named server methods with positional arguments; by-reference outputs are the arguments
// the method overwrites.
#include "Access.h"
#include "platform/core/TextError.h"
#include <QHash>
#include <QJsonDocument>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

class ServerSession;
class ServerEngine;
class SqlDb;

// A failure reported to the client as a fault with this text.
class MethodError : public ETextError
{
public:
    using ETextError::ETextError;
};

class MethodContext
{
public:
    MethodContext(ServerSession &session, const QString &method, QVariantList &args)
        : fSession(session), fMethod(method), fArgs(args) {}

    ServerSession &Session() { return fSession; }
    ServerEngine &Engine();
    SqlDb &Db();
    const QString &Method() const { return fMethod; }
    QVariantList &Args() { return fArgs; }
    int ArgCount() const { return int(fArgs.size()); }

    // Argument i (0-based) in the wanted kind; a missing or unconvertible argument raises.
    int Int(int i) const;
    qint64 Int64(int i) const;
    double Float(int i) const;
    bool Bool(int i) const;
    QString Str(int i) const;
    // Overwrites argument i (a by-reference output); only such arguments go back to the client.
    void Set(int i, const QVariant &v);
    // One flag per argument: whether Set overwrote it.
    QVector<bool> Changed() const;
    void Need(int count) const;

    // Positions a provider of this session on a query. Without a ProviderAccess the provider is
    // read-only; with one, ApplyUpdates follows it (the query is the row scope).
    // A time limit bounds the work of each read of the provider (client-composed queries).
    void Position(const QString &provider, const QString &sql, const QVariantList &params = {},
                  const ProviderAccess &access = ProviderAccess::ReadOnly(), int timeLimitMs = 0);
    // An SQL condition true when the session's role may open the object whose id is the SQL
    // expression objectIdExpr (the rule of DB_Objects mode 9), for reads that give no rows
    // rather than a fault for such an object. Qualify the expression with its table's alias
    // ("t.IdObject"): a bare column name would resolve inside the condition's own subquery.
    QString ObjectOpenSql(const QString &objectIdExpr) const;
    // The object the session works in: the one its last call under the access rule Object
    // named (SaveUserParams 1 when the client opens an object), else the user's stored last
    // object; raises when there is none or the role may not open it.
    int SessionObject();
    // Sends a callback operation to this session's client (when it registered its callback).
    void Callback(int operation, const QVariantList &args);

private:
    ServerSession &fSession;
    QString fMethod;
    QVariantList &fArgs;
    QVector<bool> fChanged;
};

// A client's JSON text as a document (QJsonDocument::fromJson); raises MethodError with a Russian
// text when it nests deeper than kMaxJsonDepth arrays and objects, before it is parsed.
constexpr int kMaxJsonDepth = 64;
QJsonDocument ClientJson(const QString &text, QJsonParseError *error = nullptr);

using ServerMethod = std::function<QVariant(MethodContext &)>;

// Every method is registered with its access rule (Access.h); registering one without a rule,
// or a name twice, throws std::logic_error when the server is built, before it listens.
class MethodRegistry
{
public:
    struct Entry
    {
        QString name;
        MethodRule rule;
        ServerMethod method;
    };

    void Add(const QString &name, const MethodRule &rule, ServerMethod method);
    // Gives a registered method another body under the same rule (tests stand in failures).
    void Replace(const QString &name, ServerMethod method);
    // The same under another rule (a test's stand-in of modes the method lacks).
    void Replace(const QString &name, const MethodRule &rule, ServerMethod method);
    const Entry *Find(const QString &name) const
    {
        auto it = fMethods.constFind(name.toLower());
        return it == fMethods.constEnd() ? nullptr : &it.value();
    }
    bool Contains(const QString &name) const { return Find(name) != nullptr; }
    // Every registered method, in name order.
    QList<const Entry *> Entries() const;

private:
    QHash<QString, Entry> fMethods;
};

// One registration function per area of methods (server/methods/*.cpp).
void RegisterSessionMethods(MethodRegistry &r);
void RegisterUserMethods(MethodRegistry &r);
void RegisterObjectMethods(MethodRegistry &r);
void RegisterKonturMethods(MethodRegistry &r);
void RegisterHotPointMethods(MethodRegistry &r);
void RegisterSysCoordMethods(MethodRegistry &r);
void RegisterSettingsMethods(MethodRegistry &r);
void RegisterLayerMethods(MethodRegistry &r);
void RegisterStyleMethods(MethodRegistry &r);
void RegisterSynhroMethods(MethodRegistry &r);
void RegisterMetaMethods(MethodRegistry &r);
void RegisterSchemMethods(MethodRegistry &r);
void RegisterGroupSaveMethods(MethodRegistry &r);
void RegisterElemSchemMethods(MethodRegistry &r);
void RegisterStatMethods(MethodRegistry &r);
// GetProblemElements (methods/DataCheckMethods.cpp).
void RegisterDataCheckMethods(MethodRegistry &r);
void RegisterAddressMethods(MethodRegistry &r);
void RegisterReportMethods(MethodRegistry &r);
void RegisterAreaMethods(MethodRegistry &r);
void RegisterElemsSetMethods(MethodRegistry &r);
void RegisterSearchMethods(MethodRegistry &r);
void RegisterTextMethods(MethodRegistry &r);
void RegisterGroupOpsMethods(MethodRegistry &r);
void RegisterThemeMapMethods(MethodRegistry &r);
void RegisterPrintShablonMethods(MethodRegistry &r);
void RegisterMarvostMethods(MethodRegistry &r);
// Passport, CheckName, Utochnenie and the rest of the data cards (methods/Cards.h).
void RegisterCardMethods(MethodRegistry &r);
void RegisterRefBookMethods(MethodRegistry &r);
// The demo rows of the reference books (persons, organisations, purposes, valve types, materials,
// notification contacts, switching reasons).
void SeedDemoRefBooks(SqlDb &db);
// Normative temperatures, regulation devices, water density, elevator types, hourly profiles.
void RegisterNormBookMethods(MethodRegistry &r);
// Their demo rows; the hourly profiles of the object idObject.
void SeedDemoNormBooks(SqlDb &db, int idObject);
void RegisterCalcMethods(MethodRegistry &r);
// The electric, waste and masters books (methods/ElectricBookMethods.cpp, WasteBookMethods.cpp,
// MastersMethods.cpp) and their demo rows.
void RegisterElectricBookMethods(MethodRegistry &r);
void RegisterWasteBookMethods(MethodRegistry &r);
void RegisterMastersMethods(MethodRegistry &r);
void SeedDemoElectricBooks(SqlDb &db);
// The card rows of the demo power source, poles, coupling, duct and input distribution device.
void SeedDemoElectricCards(SqlDb &db, int idObject);
void SeedDemoWasteBooks(SqlDb &db);
// The waste cards' demo: an export point 13900 beside ИП-1, the container sites' rows and placed
// containers, the waste classes of the producer and of ИП-1.
void SeedDemoWasteCards(SqlDb &db, int idObject);
// A consumer of a waste network: dspUchastki on the container site it takes its waste to (Id,
// Cod; no row when it names none), read-only. Nothing for other consumers.
void PositionWasteProducerSite(MethodContext &c, int idObject, int id);
void SeedDemoMasters(SqlDb &db);
// The electric journals and lines (methods/ElectricJournalMethods.cpp) and their demo rows.
void RegisterElectricJournalMethods(MethodRegistry &r);
void SeedDemoElectricLines(SqlDb &db, int object);
// The relay protection records of switching devices (methods/ElectricRelayMethods.cpp), demo rows.
void RegisterElectricRelayMethods(MethodRegistry &r);
void SeedDemoElectricRelay(SqlDb &db, int idObject);
// The technical conditions and connection requests of substations (methods/SubstationTUMethods.cpp),
// the demo substation's records.
void RegisterSubstationTUMethods(MethodRegistry &r);
void SeedDemoSubstationTU(SqlDb &db, int idObject);
void RegisterCommunTaskMethods(MethodRegistry &r);
void RegisterPipeCardMethods(MethodRegistry &r);
void RegisterFlowDirectionMethods(MethodRegistry &r);
void RegisterDispValuesMethods(MethodRegistry &r);
// The input of the network calculations on the demo network: pipe ends, open valves, schedules,
// heads, roughness, insulation, consumer loads.
void SeedDemoCalcInput(SqlDb &db, int idObject);
// The demo report templates (a chamber list of the demo user, a shared one of the second).
void SeedDemoReports(SqlDb &db, int idObject);
// The demo selection template, selection set and marker set of the object.
void SeedDemoSelections(SqlDb &db, int idObject);
// The demo print template (the network round the point CentreX, CentreY, metres) and stored block.
void SeedDemoPrintShablons(SqlDb &db, double CentreX, double CentreY);
// Pipe diameters and consumer systems of the demo network, for the statistics.
void SeedDemoStat(SqlDb &db, int idObject);
// Owners, purposes, periods, voltage classes, balance statuses, valve states and the other data
// that the colouring modes show on the demo network.
void SeedDemoViewModes(SqlDb &db, int idObject);
// The card rows that the demo label sets show (pipes, consumers) and the two global sets.
void SeedLabelCards(SqlDb &db, int idObject);
void SeedDemoLabels(SqlDb &db, int idObject);
void SeedDemoThemeMaps(SqlDb &db);
void RegisterTestMethods(MethodRegistry &r);
void RegisterAllMethods(MethodRegistry &r, bool testHooks);
