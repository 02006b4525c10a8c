/*
 * Connects the main window's reference-book actions to the books themselves, driven by one table.
 * InstallRefBooks registers the books first and wires the actions second, because the wiring
 * passes over a row whose book is not registered at that moment. A wired action opens its book
 * over the window active at the click and, once the book has closed, runs the follow-up step given
 * in its row.
 */
#include "refbooks/RefBooksInstall.h"
#include "platform/MessageBox.h"
#include "refbooks/NormTempTeplOkr.h"
#include "refbooks/NormsHVSForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"
#include <QApplication>

namespace {
// The action strings go unchanged into the keys of MainHooks.Actions and the book strings into the
// registry lookup, so uneven spellings such as AcPlotnost or acELectroPriborPlaces have to stay as
// they are. A row with two values gets After 0 from the struct's default; only acEditTeploKoefs
// (2) and acTKO_Spavochnik (1) ask for a step.
const TRefBookAction kActions[] = {
    {"acEditOtvet", "TOtvetForm"},
    {"acEditPrin", "TPrinForm"},
    {"acEditNazn", "TNaznForm"},
    {"acEditArmatur", "TArmForm"},
    {"acEditIsols", "TIsolForm"},
    {"acEditMaterials", "TMatForm"},
    {"acDispOrgs", "TDispOrgsForm"},
    {"acArmSwitchReasons", "TArmSwitchReasonsForm"},
    {"acSchets", "TSchetForm"},
    {"ac_spr_DatchikRashod", "Tspr_DatchikRashodForm"},
    {"ac_spr_DatchikPresure", "Tspr_DatchikPresureForm"},
    {"ac_spr_DatchikTemp", "Tspr_DatchikTempForm"},
    {"ac_spr_DatchikCalc", "Tspr_DatchikCalcsForm"},
    {"acNetWorkTypes", "TNetWorkTypesForm"},
    {"acTKTypes", "TTKtypesForm"},
    {"acEditVodopodogrev", "Tspr_VodopodogrevForm"},
    {"acEditToplivo", "Tspr_ToplivoForm"},
    {"acEditPeriods", "TPeriodSetForm"},
    {"acPerspectivaPeriods", "TPeriodsForm"},
    {"acEditTeploKoefs", "TPeriodForm", 2},
    {"acNormTemps", "TNormTempNosOkrForm"},
    {"acTeploPriborSprav", "TTeploPribForm"},
    {"acSARZ", "TSARZForm"},
    {"AcPlotnost", "TPlotnostForm"},
    {"acElevators", "TElevatorsForm"},
    {"acDrainChasti", "TDrainChastiForm"},
    {"acVelocity", "TVelocityForm"},
    {"acPrices", "TPrisesListsForm"},
    {"acElectroUClasses", "TElectricUClassesForm"},
    {"acElectroPotrTypes", "TElectricPotrTypesForm"},
    {"acELectroPriborMethods", "TElectricPriborMethodsForm"},
    {"acElectroPriborsUchet", "TsElectricPriborsForm"},
    {"acELectroPriborPlaces", "TElectricPriborPlacesForm"},
    {"acElectroProvoda", "TElectricProvodaForm"},
    {"acElectroKabeli", "TElectricKabeliForm"},
    {"acElectroTrubu", "TElectricTrubuForm"},
    {"acElectroMuftu", "TElectricMuftuForm"},
    {"acELectro_TP_Remonts", "TEL_TP_RemontsForm"},
    {"acELectro_ELine_Remonts", "TEL_ELine_RemontsForm"},
    {"acTKO_KonteinerSpavochnik", "TTKOKonteinerTypesForm"},
    {"acTKO_OperatorsSpavochnik", "TTKO_OperatorsForm"},
    {"acTKO_Spavochnik", "TTKOTypesForm", 1},
    {"acZOZU_Masters", "TMastersForm"},
    {"acDiamSprav", "TDiamSpravForm"},
    {"acNormsHVS", "TNormsHVSForm"},
    {"acNormsDrain", "TNormsDrainForm"},
    {"acSrMounthTemps", "TTempsIstsForm"},
    {"acNormPoteri", "TPoteriForm"},
};

// The "ZEZI" reference-book items: clicked, they do nothing.
const char *const kInertActions[] = {"acZOZUFilials", "acZOZULayingTypes", "acZOZUArmClass", "acZOZUArmWorkType",
                                     "acZOZUArmConstrType", "acBalanceTypes", "acBalanceTypesEst", "acDispParams",
                                     "acZOZUArmNazn"};

// The step runs inside RunShowingErrors because the caller is a destructor, and an exception
// leaving a destructor ends the program.
void RunAfter(int After)
{
    RunShowingErrors([After] {
        switch (After) {
        case 1: CallHook(MainServices.FillTKOTypes, 0); break;
        case 2: CallHook(MainServices.UpdateKoefTeplo); break;
        default: break;
        }
    });
}
} // namespace

// The pointer leads to a static table that lives as long as the program, so the caller must not
// free it. There is no closing row; Count is the only bound.
const TRefBookAction *RefBookActions(int &Count)
{
    Count = int(std::size(kActions));
    return kActions;
}

// Can be repeated: assigning to an existing key replaces its handler, so a second call adds the
// newly registered books without doubling the others.
void WireRefBookActions()
{
    for (const TRefBookAction &a : kActions) {
        const QString book = QString::fromLatin1(a.Book);
        // The skipped action keeps whatever handler it already had.
        if (!RefBookRegistered(book))
            continue;
        const int after = a.After;
        MainHooks.Actions[QString::fromLatin1(a.Action)] = [book, after] {
            // The destructor runs when the handler is left, by return or by exception, so the step
            // follows ShowRefBook either way. For acEditTeploKoefs after is 2, and UpdateKoefTeplo
            // is called even if the book failed to open.
            struct TAfter
            {
                int after;
                ~TAfter() { RunAfter(after); }
            } then{after};
            ShowRefBook(book, QApplication::activeWindow());
        };
    }
    // These keys get an empty handler, not a missing entry.
    for (const char *name : kInertActions)
        MainHooks.Actions[QString::fromLatin1(name)] = [] {};
}

void RegisterRefBooks()
{
    RegisterOtvetBook();
    RegisterArmPrinMatBooks();
    RegisterNaznIsolBooks();
    RegisterDispOrgsReasonsBooks();
    RegisterMeterBooks();
    RegisterNetworkTkBooks();
    RegisterHeaterFuelBooks();
    RegisterTeploKoefBook();
    RegisterTeploPribBook();
    RegisterSarzPlotnostElevBooks();
    RegisterNormsHVSBooks();
    RegisterNormTempBook();
    RegisterElectricBooks();
    RegisterWasteBooks();
    RegisterMastersBook();
    RegisterDiamSpravBook();
    RegisterPeriodBooks();
    RegisterDrainBooks();
    RegisterPriceBooks();
}

void InstallRefBooks()
{
    RegisterRefBooks();
    WireRefBookActions();
}
