#pragma once
// Colouring of the schematic (view modes): the modes, the sets of the active ones per element
// group, the server call that gives a mode its rows, the colour classes of dictionary-coloured
// modes and the re-application of every active mode.
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <QVector>
#include <bitset>
#include <functional>
#include <initializer_list>

class TClientDataSet;
class TSchemObject;

enum TViewsTypes : int {
    vtNil,
    // consumers
    pNil, pKoefOtop, pKoefZSO, pKoefNSO, pKoefGVSpar, pKoefGVS2stup, pKoefGVSPoslZSO, pKoefGVSPoslNSO, pKoefGVSdros,
    pKoefVentNV, pKoefVentVV, pKoefGVSPred, pKoefHVS, pKoefDrain, pPerepZSO, pNagrZSO, pNagrNSO, pNagrGVSpar,
    pNagrGVS2Stup, pNagrGVSPoslZSO, pNagrGVSPoslNSO, pNagrGVSdros, pNagrGVSotkr, pNagrVentNV, pNagrVentVV,
    pNagrGVSPred, pNagrHVS, pNagrDrain, pUrovenObr, pPrin, pTeploZSO, pDisp, pNazn, pNagr, pKoef, pNadezh,
    pUrovenDrain,
    // buildings
    bNil, bPrin, bNazn,
    // pipes
    uNil, uHydroPoteri, uDiam, uPrin, uProkladka, uStream, uPeriods, uClosed, uVelocity, uBalTypes, uHighway,
    // valves, regulators, pumping stations, chambers
    zNil, zInf, rNil, rInf, pnNil, pnNasNap, tkNil, tkRadius,
    // sources and substations
    iNil, iDisp, iBalTypes, iRadius,
    // drain wells, waste facilities, electric lines
    drkNil, drkRashod, tkoNil, tkoBalance, elNil, elUClass
};
constexpr int ViewsTypesCount = int(elUClass) + 1; // 70

// A set of modes, iterated in ordinal order.
class TViewsTypesSet
{
public:
    TViewsTypesSet() = default;
    TViewsTypesSet(std::initializer_list<TViewsTypes> items)
    {
        for (TViewsTypes t : items)
            fBits.set(t);
    }
    bool Contains(TViewsTypes t) const { return fBits.test(t); }
    bool IsEmpty() const { return fBits.none(); }
    void Include(TViewsTypes t) { fBits.set(t); }
    void Exclude(TViewsTypes t) { fBits.reset(t); }
    QVector<TViewsTypes> Members() const;
    bool operator==(const TViewsTypesSet &o) const { return fBits == o.fBits; }

private:
    std::bitset<ViewsTypesCount> fBits;
};

// The active modes of each element group; start values set once when the program starts.
extern TViewsTypesSet BuildModes, PotrModes, UchModes, ZadModes, RegModes, PNSModes, TKModes, IstModes, DrKolodecModes,
    TKOModes, ELModes;
// A disregulation coefficient within 1 +- KoefTolerance counts as 1.
extern double KoefTolerance;
// Gives the sets and KoefTolerance their start values.
void InitViewModeSets();

// The set takes the new value; the legends of every former member close first.
void SetViewModes(TViewsTypesSet &Set, const TViewsTypesSet &NewSet);
// The members leave the set; their legends close.
void ExcludeViewModes(TViewsTypesSet &Set, const TViewsTypesSet &Removed);
// The members join the set; no legend closes.
void IncludeViewModes(TViewsTypesSet &Set, const TViewsTypesSet &Added);

// The source-selection code of the server call: 3 over the whole object, else the user's choice
// of sources for calculations.
int GetViewIstokKind();
// The source ids of the server call: "" over the whole object of a heating or water network;
// else the active source's id, or the selected boilers' then substations' ids joined by ",".
void GetViewIstokIds(QString &Ids);

struct TDictionaryColor
{
    int Id = 0;
    QString Cap;
    int Color = 0;
};

// The colour classes a dictionary-coloured mode collects from its rows.
struct TDictionaryColors
{
    QVector<TDictionaryColor> colors;
    void Init() { colors.clear(); }
    // Nothing for an id of 0 or below or one already present: the first caption and colour win.
    void Add(int _Id, const QString &_Cap, int _Color);
    int Count() const { return int(colors.size()); }
    // By caption, code unit by code unit.
    void SortByCap();
};

// A platform colour number of red, green and blue.
constexpr int RGBColor(int r, int g, int b)
{
    return b * 65536 + g * 256 + r;
}

// --- The run of a mode --------------------------------------------------------------------------

// What a mode asks the server for: SchemViewMode(Group, Mode, Network, IstokKind, IstokIds).
struct TViewModeQuery
{
    int Group = 0;
    int Mode = 0;
    int Network = 0;
    int IstokKind = 0;
    QString IstokIds;
};
// The query of a group and mode with the active network and the source selection.
TViewModeQuery ViewModeQuery(int Group, int Mode);

// Calls every element of the types (of the active network only, when asked).
void ForEachElement(std::initializer_list<TObjType> Types, bool ActiveNetworkOnly,
                    const std::function<void(TSchemObject &)> &Do);
// The loaded element of the row: its type by the row's "Tip" when Tip is given, else Type; none
// when it is not loaded or, with ActiveNetworkOnly, in another network.
TSchemObject *RowElement(TObjType Type, int Id, int Tip, bool ActiveNetworkOnly);

// The run shared by every mode: wait window, the neutral look (Neutral), SchemViewMode into
// cdsSpisok, each row in order to Row with a progress step, then the wait window and the dataset
// closed and the schematic windows repainted. On a failure the same closing is done and the error
// goes on; colours already written stay.
// After, when given, runs once the rows are done, before the closing.
void RunViewModeQuery(const TViewModeQuery &Query, const std::function<void()> &Neutral,
                      const std::function<void(TClientDataSet &)> &Row, const std::function<void()> &After = nullptr);
// The closing part alone, for modes that call the server themselves: Body runs between the
// wait window and the repaint; on a failure the wait window and the dataset close, the windows
// repaint and the error goes on.
void RunViewModeBody(TClientDataSet &DataSet, const std::function<void()> &Body);

// Every row again from the first, a progress step each (the progress from 0).
void EachViewModeRow(TClientDataSet &DataSet, const std::function<void()> &Do);
// Closes cdsSpisok, calls SchemViewMode, opens cdsSpisok and sets the progress maximum to its rows.
void OpenViewModeRows(const TViewModeQuery &Query);

// Repaints the schematic windows unless a re-application holds the repaints.
void RepaintViewModes();

// --- Registry and re-application ----------------------------------------------------------------

// The routine of a mode, run by the re-application; a mode without one is skipped.
void RegisterViewModeRoutine(TViewsTypes Mode, std::function<void()> Routine);
bool HasViewModeRoutine(TViewsTypes Mode);
// The action a mode checks when it is re-applied (empty: none).
void RegisterViewModeAction(TViewsTypes Mode, const QString &Action);

// Re-applies every active mode in the fixed order with the repaints held and repaints once at the
// end, also when a mode fails (the error goes on).
void UpdateViewModes();
// After a calculation: the consumer and pipe sets take the given values (none: kept), then every
// active mode is re-applied.
void ReapplyViewModes(const TViewsTypesSet *NewPotrModes, const TViewsTypesSet *NewUchModes);

// The thematic maps' part of the colouring; unset entries do nothing.
struct TViewModeLinks
{
    // Re-applies the active thematic maps (last step of the re-application).
    std::function<void()> ThemeMapsUpdateViews;
    // Switches every thematic map off.
    std::function<void()> ThemeMapsDeactiveAll;
};
extern TViewModeLinks ViewModeLinks;

// --- Switching off, saving, loading -------------------------------------------------------------

// The switch-off of a group by its action name (`acPotrNil` ...): every element of its types,
// whatever its network, gets its normal look, the set its "Nil" value, its legends close. False
// for an unknown name.
bool SwitchViewGroupOff(const QString &Action);
// Every group off in the fixed order, then the thematic maps and every legend.
void SwitchAllViewModesOff();

// The five saved sets under their keys of the user's settings row.
void SaveViewModes();
// Reads them back (a bad piece or a code outside its table is skipped with a message line) and
// re-applies the modes.
void LoadViewModes();
// The code tables of the saved keys, in key order ("Potrebit", "Uch", "Zad", "Reg", "PNS").
struct TSavedViewModes
{
    const char *Key;
    TViewsTypesSet *Set;
    QVector<TViewsTypes> Codes;
};
const QVector<TSavedViewModes> &SavedViewModeTables();

// Fills the main window's routine table, the start-up hooks and the radius displays' test.
void InstallViewModes();
