// Switching the colouring of a group off, and the saved sets of the user's settings row.
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "schemcore/ModelMessages.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ViewModes.h"
#include <QJsonObject>

namespace {

// Switches the colouring of element groups off and keeps part of the mode sets in the user's
// settings row. One table ties an action name to the element types to reset, the mode set and the
// legends to remove; switching off works from it, for one group or for all in turn. Saving and
// loading share a second table, so both sides agree on what a stored number means. The mode sets
// are globals, so a change to them is followed by IncludeViewModes or UpdateViewModes.
struct TGroupOff
{
    const char *Action;
    std::initializer_list<TObjType> Types;
    TViewsTypesSet *Set;
    TViewsTypes Nil;
    std::initializer_list<TObjType> LegendTypes;
};

// Reset types and legend types are listed apart because they can differ: acTKONil resets three
// element types but removes the legends of obTKOKeeper alone.
const TGroupOff kGroups[] = {
    {"acBuildNil", {obBuild}, &BuildModes, bNil, {obBuild}},
    {"acPotrNil", {obPotr}, &PotrModes, pNil, {obPotr}},
    {"acUchNil", {obTruba, obHVSTruba, obDrTruba}, &UchModes, uNil, {obTruba, obHVSTruba, obDrTruba}},
    {"acPNSNil", {obPNS}, &PNSModes, pnNil, {obPNS}},
    {"acZadNil", {obZad}, &ZadModes, zNil, {obZad}},
    {"acRegNil", {obRegul}, &RegModes, rNil, {obRegul}},
    {"acIstokNil", {obCTP}, &IstModes, iNil, {obKotel}},
    {"acDrKolodecNil", {obDrKolodec}, &DrKolodecModes, drkNil, {obDrKolodec}},
    {"acTKONil", {obTKOKeeper, obTKONeutralizer, obTKOUtiler}, &TKOModes, tkoNil, {obTKOKeeper}},
    {"acELineNil", {obEL_AirLine, obEL_KabLine}, &ELModes, elNil, {obEL_AirLine}},
};

} // namespace

// Leaves the group's set holding its Nil member, not empty. An action name missing from the table
// changes nothing and returns false.
bool SwitchViewGroupOff(const QString &Action)
{
    for (const TGroupOff &g : kGroups) {
        if (Action != QLatin1String(g.Action))
            continue;
        ForEachElement(g.Types, false, [](TSchemObject &o) { o.ResetView(); });
        *g.Set = {g.Nil};
        IncludeViewModes(*g.Set, {}); // the model's copy follows
        RepaintViewModes();
        for (TObjType t : g.LegendTypes)
            Legends.DeleteAll(t);
        return true;
    }
    return false;
}

void SwitchAllViewModesOff()
{
    for (const TGroupOff &g : kGroups)
        SwitchViewGroupOff(QLatin1String(g.Action));
    if (ViewModeLinks.ThemeMapsDeactiveAll)
        ViewModeLinks.ThemeMapsDeactiveAll();
    Legends.DeleteAll(obNil);
}

// ---------------------------------------------------------------------------------------------
// Saving and loading
// ---------------------------------------------------------------------------------------------

const QVector<TSavedViewModes> &SavedViewModeTables()
{
    // A mode is saved as its position in its list: for "Uch" the text "2,5" means uDiam and
    // uStream. Inserting or reordering entries would change the meaning of rows already saved, so
    // a new mode belongs at the end.
    static const QVector<TSavedViewModes> t = {
        {"Potrebit", &PotrModes,
         {pNil, pKoefOtop, pKoefZSO, pKoefNSO, pKoefGVSpar, pKoefGVS2stup, pKoefGVSPoslZSO, pKoefGVSPoslNSO, pKoefGVSdros,
          pKoefVentNV, pKoefVentVV, pKoefGVSPred, pKoefHVS, pKoefDrain, pPerepZSO, pNagrZSO, pNagrNSO, pNagrGVSpar,
          pNagrGVS2Stup, pNagrGVSPoslZSO, pNagrGVSPoslNSO, pNagrGVSdros, pNagrGVSotkr, pNagrVentNV, pNagrVentVV,
          pNagrGVSPred, pNagrDrain, pNagrHVS, pUrovenObr, pUrovenDrain, pPrin, pTeploZSO, pDisp, pNazn, pNadezh}},
        {"Uch", &UchModes, {uNil, uHydroPoteri, uDiam, uPrin, uProkladka, uStream, uPeriods, uClosed, uBalTypes, uHighway}},
        {"Zad", &ZadModes, {zNil, zInf}},
        {"Reg", &RegModes, {rNil, rInf}},
        {"PNS", &PNSModes, {pnNil, pnNasNap}},
    };
    return t;
}

void SaveViewModes()
{
    UpdateUserJSON(
        QStringLiteral("Params"),
        [](QJsonObject &o) {
            for (const TSavedViewModes &t : SavedViewModeTables()) {
                // Modes without a position in the list are left out. An empty set gives an empty
                // text, which loading turns into code 0.
                QStringList codes;
                for (int code = 0; code < t.Codes.size(); ++code)
                    if (t.Set->Contains(t.Codes[code]))
                        codes << QString::number(code);
                o.insert(QLatin1String(t.Key), codes.join(QLatin1Char(',')));
            }
        },
        QStringLiteral("Не удалось сохранить набор режимов отображения"));
}

void LoadViewModes()
{
    // Emptied first because the loop below only adds; when the settings text is empty, these sets
    // stay empty.
    for (const TSavedViewModes &t : SavedViewModeTables())
        *t.Set = {};
    OpenUserRow();
    const QString text = DM->cdsPotrSystem.FieldByName("Params").AsString();
    DM->cdsPotrSystem.Close();
    if (!text.isEmpty()) {
        const QJsonObject o = ParseUserJSON(text, QStringLiteral("Params"));
        for (const TSavedViewModes &t : SavedViewModeTables()) {
            QString value = o.value(QLatin1String(t.Key)).toString();
            if (value.isEmpty())
                value = QStringLiteral("0");
            for (const QString &piece : value.split(QLatin1Char(','))) {
                bool ok = false;
                // toInt gives 0 on failure, so without the ok test a garbled piece would pass for
                // code 0, the group's Nil mode. For "PNS", "1,7" sets pnNasNap and reports 7, as
                // that list has two entries.
                const int code = piece.trimmed().toInt(&ok);
                if (!ok || code < 0 || code >= t.Codes.size()) {
                    AddMessageLine(QStringLiteral("Режимы отображения: код \"%1\" ключа \"%2\" не распознан и пропущен")
                                       .arg(piece.left(20), QLatin1String(t.Key)));
                    continue;
                }
                t.Set->Include(t.Codes[code]);
            }
        }
    }
    IncludeViewModes(PotrModes, {}); // the model's copy follows
    UpdateViewModes();
}
