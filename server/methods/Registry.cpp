/*
 * Keeps the server methods in a table keyed by the lower-cased name and fills that table from the
 * method groups. RegisterAllMethods hands one registry to each group in turn, and the groups put
 * their methods in through Add, which refuses a rule that fails validation, an empty body or a
 * name already taken. Replace swaps the body, and on request the rule, of a name that must already
 * be there, so it can only follow Add. Entries gives a sorted view for callers that list the
 * methods.
 */
#include "MethodRegistry.h"
#include "methods/ArmSwitch.h"
#include "methods/ConsumerCards.h"
#include "methods/EnergyConds.h"
#include "methods/EquipCards.h"
#include "methods/HeatLossNorms.h"
#include "methods/IstokBalance.h"
#include "methods/HeatLossRequest.h"
#include "methods/IstokNURs.h"
#include "methods/InputTables.h"
#include "methods/PipeBooks.h"
#include "methods/PumpChart.h"
#include "methods/Reliability.h"
#include "methods/SourceCard.h"
#include "methods/SourceRadius.h"
#include "methods/TKRadius.h"
#include "methods/TempSched.h"
#include "methods/VirtualLosses.h"
#include "methods/NormLossBook.h"
#include <algorithm>
#include <stdexcept>

void MethodRegistry::Add(const QString &name, const MethodRule &rule, ServerMethod method)
{
    // The checks come before the insert, so a refused method leaves the table as it was.
    rule.Validate(name);
    if (!method)
        throw std::logic_error("server method without a body: " + name.toStdString());
    // The lower-cased key makes names differing only in case one method; the entry keeps the
    // spelling given here.
    if (fMethods.contains(name.toLower()))
        throw std::logic_error("server method registered twice: " + name.toStdString());
    fMethods.insert(name.toLower(), Entry{name, rule, std::move(method)});
}

void MethodRegistry::Replace(const QString &name, ServerMethod method)
{
    auto it = fMethods.find(name.toLower());
    if (it == fMethods.end())
        throw std::logic_error("no server method to replace: " + name.toStdString());
    // Only the body changes: the rule and the spelling from Add stay in force.
    it->method = std::move(method);
}

void MethodRegistry::Replace(const QString &name, const MethodRule &rule, ServerMethod method)
{
    Replace(name, std::move(method));
    // The call above has thrown if the name is unknown, so this lookup finds its entry and needs
    // no check.
    fMethods.find(name.toLower())->rule = rule;
}

QList<const MethodRegistry::Entry *> MethodRegistry::Entries() const
{
    // The pointers lead into the table itself, so use the list before methods are added.
    QList<const Entry *> out;
    for (const Entry &e : fMethods)
        out << &e;
    std::sort(out.begin(), out.end(), [](const Entry *a, const Entry *b) { return a->name.toLower() < b->name.toLower(); });
    return out;
}

void RegisterAllMethods(MethodRegistry &r, bool testHooks)
{
    RegisterSessionMethods(r);
    RegisterUserMethods(r);
    RegisterObjectMethods(r);
    RegisterKonturMethods(r);
    RegisterHotPointMethods(r);
    RegisterSysCoordMethods(r);
    RegisterSettingsMethods(r);
    RegisterLayerMethods(r);
    RegisterStyleMethods(r);
    RegisterSynhroMethods(r);
    RegisterMetaMethods(r);
    RegisterSchemMethods(r);
    RegisterGroupSaveMethods(r);
    RegisterElemSchemMethods(r);
    RegisterStatMethods(r);
    RegisterDataCheckMethods(r);
    RegisterAddressMethods(r);
    RegisterReportMethods(r);
    RegisterPrintShablonMethods(r);
    RegisterAreaMethods(r);
    RegisterElemsSetMethods(r);
    RegisterSearchMethods(r);
    RegisterTextMethods(r);
    RegisterGroupOpsMethods(r);
    RegisterThemeMapMethods(r);
    RegisterMarvostMethods(r);
    RegisterCardMethods(r);
    RegisterSourceCardMethods(r);
    RegisterIstokNURMethods(r);
    RegisterEnergyCondMethods(r);
    RegisterConsumerCardMethods(r);
    RegisterRefBookMethods(r);
    RegisterNormBookMethods(r);
    RegisterCalcMethods(r);
    RegisterElectricBookMethods(r);
    RegisterElectricJournalMethods(r);
    RegisterElectricRelayMethods(r);
    RegisterSubstationTUMethods(r);
    RegisterWasteBookMethods(r);
    RegisterMastersMethods(r);
    RegisterCommunTaskMethods(r);
    RegisterArmSwitchMethods(r);
    RegisterSourceDatMethods(r);
    RegisterPipeCardMethods(r);
    RegisterHeatLossNormMethods(r);
    RegisterHeatLossRequestMethods(r);
    RegisterPipeBookMethods(r);
    RegisterMeteringMethods(r);
    RegisterPumpChartMethods(r);
    RegisterTKRadiusMethods(r);
    RegisterSourceRadiusMethods(r);
    RegisterIstokBalanceMethods(r);
    RegisterVirtualLossMethods(r);
    RegisterNormLossBookMethods(r);
    RegisterFlowDirectionMethods(r);
    RegisterTempSchedMethods(r);
    RegisterReliabilityMethods(r);
    RegisterDispValuesMethods(r);
    // The test methods come last, when the names of all other groups are taken, and only if the
    // caller asks for them.
    if (testHooks)
        RegisterTestMethods(r);
}
