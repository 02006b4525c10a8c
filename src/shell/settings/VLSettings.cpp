/*
 * Loads and saves the user's program parameters, held as one JSON object in the Params field of
 * the user's row. A table of keys ties each stored name to a field of ParamSet, ParamExtras or a
 * global, with its kind, default and flags; loading and the bulk saves walk that table instead of
 * naming fields. Writers go through UpdateUserJSON, which reads the stored object, changes some
 * members and posts it back. When the row holds no text, LoadParamSet takes the values from an INI
 * file and then saves them to the row. The caption functions at the end pass the current
 * parameters to overloads that take them explicitly.
 */
#include "shell/settings/VLSettings.h"
#include "shell/settings/ParamSave.h"
#include "shell/settings/MainWindowState.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/IniFile.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QLoggingCategory>
#include <QtDebug>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

Q_LOGGING_CATEGORY(lcSettings, "velmor.settings")

TParamSet ParamSet;
TParamExtras ParamExtras;
bool MainWindowMaximized = true;
QString RastrCashPath;
TSettingsLinks SettingsLinks;
std::function<void(const QString &)> SettingsMessageHook;

// Without a hook the text goes to the Qt warning log, so messages raised before the hook is
// installed still appear somewhere.
void SettingsMessage(const QString &text)
{
    if (SettingsMessageHook)
        SettingsMessageHook(text);
    else
        qWarning().noquote() << text;
}

// The flag, the snap state and the menu action are brought into line here. The snap is cleared
// only when switching off, and both the link and the action may be absent. LoadParamSet calls this
// with the value it has just loaded, so it has to work when the flag does not change.
void TPrivyazkaParams::SetActive(bool _Value)
{
    IsActive = _Value;
    if (!_Value && SettingsLinks.ClearSnap)
        SettingsLinks.ClearSnap();
    if (Action)
        Action->setChecked(_Value);
}

namespace {
const QString kParamsField = QStringLiteral("Params");
const QString kParamsFail = QStringLiteral("Ошибка при записи настроек пользователя!");
constexpr int kDefaultScale = 1694;

// Maps a key's kind to the C++ type of its field. Get and Set cast an untyped pointer according to
// the kind, so VL_KEY uses this mapping to reject a mismatched table row at compile time. A new
// kind needs an entry here and a case in each switch over Kind.
template <TParamKind K> struct KindType;
template <> struct KindType<TParamKind::Bool> { using type = bool; };
template <> struct KindType<TParamKind::Byte> { using type = quint8; };
template <> struct KindType<TParamKind::Int> { using type = qint32; };
template <> struct KindType<TParamKind::Float> { using type = double; };
template <> struct KindType<TParamKind::Str> { using type = QString; };
template <> struct KindType<TParamKind::Date> { using type = QDateTime; };

// Creates the font on first use, so the three Print_Kont... keys can take the address of its
// members in whatever order they are reached. The initial values equal the defaults in the key
// table.
TKontFont &KontFontOf(TParamSet &p)
{
    if (!p.PrintOpt.KontFont)
        p.PrintOpt.KontFont = std::make_shared<TKontFont>(TKontFont{QStringLiteral("Arial"), 10, 0});
    return *p.PrintOpt.KontFont;
}

// Shorthand for the flag column. SaveParamSet writes the LS keys, SaveWorkSpaceParams the LW keys,
// and both write the LSW keys. A key marked L is read with the others but left out of both bulk
// saves.
enum : quint8 { L = pfLoad, LS = pfLoad | pfSave, LW = pfLoad | pfWork, LSW = pfLoad | pfSave | pfWork };

// Builds one table row. The captureless lambda returns the address of the field inside whichever
// records it is given, so the table itself holds no pointers into ParamSet. The field argument is
// an expression over p and e, or a global such as MainWindowMaximized that uses neither, hence the
// two void casts. The static_assert ties the declared kind to the real type of the field.
#define VL_KEY(sec, key, kind, flags, field, num, str)                                                       \
    TParamKey{sec, key, TParamKind::kind, flags,                                                             \
              [](TParamSet &p, TParamExtras &e) -> void * {                                                  \
                  (void)p;                                                                                   \
                  (void)e;                                                                                   \
                  auto &f = field;                                                                           \
                  static_assert(std::is_same_v<std::remove_cvref_t<decltype(f)>, KindType<TParamKind::kind>::type>); \
                  return &f;                                                                                 \
              },                                                                                             \
              num, str}
// Numeric defaults share one double slot, so a bool default is stored as 1.0 or 0.0 and turned
// back by TParamKey::Default.
#define KB(sec, key, flags, field, def) VL_KEY(sec, key, Bool, flags, field, (def) ? 1.0 : 0.0, nullptr)
#define KU(sec, key, flags, field, def) VL_KEY(sec, key, Byte, flags, field, def, nullptr)
#define KI(sec, key, flags, field, def) VL_KEY(sec, key, Int, flags, field, def, nullptr)
#define KF(sec, key, flags, field, def) VL_KEY(sec, key, Float, flags, field, def, nullptr)
// A null def is not the same as "": TParamKey::Default answers null with a folder path.
#define KS(sec, key, flags, field, def) VL_KEY(sec, key, Str, flags, field, 0, def)
#define KD(sec, key, flags, field) VL_KEY(sec, key, Date, flags, field, 0, nullptr)

// The section and key texts are the stored names, both in the JSON members and in the INI file.
// Changing one makes values already saved unreachable, and the default is used instead. Sections
// do not always follow the record groups: several RasPoteri fields, for instance, are stored under
// Raschet. A default takes effect when the value is absent or cannot be read as the key's kind.
std::vector<TParamKey> BuildParamKeys()
{
    return {
        // Raschet
        KU("Raschet", "CalcIsts", LS, p.Raschet.CalcIsts, 0),
        KF("Raschet", "Tochnost", LS, p.Raschet.Ras_Tochnost, 0.001),
        KB("Raschet", "LetRezhim", LS, p.Raschet.LetRezhim, false),
        KB("Raschet", "MainAndPodpor", LS, p.Raschet.MainAndPodpor, false),
        KB("Raschet", "IsCalcRUtech", LS, p.Raschet.IsCalcRUtech, false),
        KF("Raschet", "UtechKoef", LS, p.Raschet.UtechKoef, 0.0025),
        KB("Raschet", "OldElevMethod", LS, p.Raschet.OldElevMethod, false),
        KF("Raschet", "MaxNapor", LS, p.Raschet.MaxNapor, 25),
        KF("Raschet", "MinSoplo", LS, p.Raschet.MinSoplo, 3),
        KF("Raschet", "MinShaiba", LS, p.Raschet.MinShaiba, 3),
        KF("Raschet", "TempHolZ", LS, p.Raschet.TempHolZ, 5),
        KF("Raschet", "TempHolL", LS, p.Raschet.TempHolL, 15),
        KF("Raschet", "TempObrGVSpar", LS, p.Raschet.TempGVSpar_obr, 30),
        KF("Raschet", "DolPoter", LS, p.Raschet.Dol_Poter, 20),
        KF("DrainRaschet", "DolPoter", LS, p.Raschet.Drain_Dol_Poter, 20),
        KF("DrainRaschet", "Tochnost", LS, p.Raschet.DrainRas_Tochnost, 0.001),
        KU("DrainRaschet", "Temper", LS, p.Raschet.DrainTemper, 15),
        KB("DrainRaschet", "SaveVisotu", LS, p.Raschet.DrainSaveVisotu, true),
        KB("Raschet", "ParentKontParams", LS, p.Raschet.ParentKontParams, false),
        KF("Raschet", "MaxNaporObr", LS, p.Raschet.MaxNaporObr, 60),
        KB("Raschet", "ZedoDiams", LS, p.Raschet.ZedoDiams, false),
        KB("Raschet", "SaveSchemResults", LS, p.Raschet.SaveSchemResults, false),
        // ElectroRaschet
        KU("ElectroRaschet", "CalcIsts", LS, p.ElectroRaschet.CalcIsts, 0),
        KF("ElectroRaschet", "Tochnost", LS, p.ElectroRaschet.Ras_Tochnost, 0.001),
        KI("ElectroRaschet", "DefKabel", LS, p.ElectroRaschet.DefKabel, 0),
        KI("ElectroRaschet", "DefProvod", LS, p.ElectroRaschet.DefProvod, 0),
        // RasPoteri
        KF("Raschet", "TeploPoteriTochnost", LS, p.RasPoteri.RasTeploPoteri_Tochnost, 5),
        KB("Raschet", "SolveNorm", LS, p.RasPoteri.SolveNorm, false),
        KB("Raschet", "SolveRas", LS, p.RasPoteri.SolveRas, false),
        KB("Raschet", "PadTemp", LS, p.RasPoteri.PadTemp, false),
        KB("Raschet", "SetTemp", LS, p.RasPoteri.SetTemp, false),
        KI("DefParams", "UchVvodDate", LS, p.RasPoteri.UchVvod, 1980),
        KB("Raschet", "TPNullRash", LS, p.RasPoteri.TPNullRash, false),
        // ViewObj
        KB("ViewParams", "VisZad", LW, p.ViewObj.VisZad, true),
        KB("ViewParams", "VisElemPics", LW, p.ViewObj.VisElem_Icons, true),
        KB("ViewParams", "VisTKPics", LW, p.ViewObj.VisTK_Icons, true),
        KI("ViewParams", "PotrName", LS, p.ViewObj.PotrNameType, 0),
        KB("Elements", "UchShowNorm", LS, p.ViewObj.UchShowNorm, true),
        KB("Elements", "UchShowRas", LS, p.ViewObj.UchShowRas, true),
        KF("ViewParams", "UselMaxSize", LS, p.ViewObj.UselMaxSize, 10),
        // Privyazka
        KB("Privyazka", "Active", LS, p.Privyazka.IsActive, false),
        KF("Privyazka", "Delta", LS, p.Privyazka.Delta, 3),
        KB("Privyazka", "byVertext", LS, p.Privyazka.byVertex, true),
        KB("Privyazka", "bySegCenter", LS, p.Privyazka.bySegCenter, true),
        KB("Privyazka", "byCenter", LS, p.Privyazka.byCenter, true),
        KB("Privyazka", "byCross", LS, p.Privyazka.byCross, true),
        KB("Privyazka", "byNormal", LS, p.Privyazka.byNormal, true),
        KB("Privyazka", "byNear", LS, p.Privyazka.byNear, true),
        KB("Privyazka", "byContinue", LS, p.Privyazka.byContinue, true),
        // TeploPoteri
        KU("TeploPoteri", "UseType", LS, p.TeploPoteri.TeploPoteriType, 0),
        KF("TeploPoteri", "KanalShirina", LS, p.TeploPoteri.KanalShirina, 2.5),
        KF("TeploPoteri", "KanalVisota", LS, p.TeploPoteri.KanalVisota, 1),
        KF("TeploPoteri", "KanalGlubina", LS, p.TeploPoteri.KanalGlubina, 1.5),
        KF("TeploPoteri", "PoteriArm", LS, p.TeploPoteri.KoefArm, 0.2),
        KF("TeploPoteri", "Cent", LS, p.TeploPoteri.Centr, 1),
        KF("TeploPoteri", "TempVozdPomezh", LS, p.TeploPoteri.TempVozdPomezh, 20),
        KF("TeploPoteri", "TempVozdPodval", LS, p.TeploPoteri.TempVozdPodval, 40),
        KF("TeploPoteri", "DolMasRash", LS, p.TeploPoteri.DolMasRash, 0.5),
        KF("TeploPoteri", "Pokr", LS, p.TeploPoteri.Pokr, 1),
        KF("TeploPoteri", "TolIz", LS, p.TeploPoteri.TolIz, 40),
        KF("TeploPoteri", "KoefNorm", LS, p.TeploPoteri.KoefNorm, 1),
        KI("TeploPoteri", "DefIsol", LS, p.TeploPoteri.DefIsol, -1),
        KF("TeploPoteri", "TempZap", LS, p.TeploPoteri.TempZap, 45),
        KF("TeploPoteri", "TempIsp", LS, p.TeploPoteri.TempIsp, 45),
        KB("TeploPoteri", "NeedSys", LS, p.TeploPoteri.NeedSys, false),
        // OneLineSchemParams
        KI("OneLineSchem", "UClass", LS, p.OneLineSchemParams.UClass, 0),
        KI("OneLineSchem", "CASymbol", LS, p.OneLineSchemParams.CASymbol, 0),
        KI("OneLineSchem", "ALine", LS, p.OneLineSchemParams.ALine, 0),
        KI("OneLineSchem", "KLine", LS, p.OneLineSchemParams.KLine, 0),
        // Disp
        KU("Disp", "Agr", LS, p.Disp.Agr, 1),
        KB("Raschet", "DispOrRasch", LS, p.Disp.InRaschet, false),
        KB("Disp", "NeedCall", LS, p.Disp.NeedCall, false),
        KS("Disp", "IncomingPath", LS, p.Disp.IncomingPath, ""),
        KS("Disp", "OutgoingPath", LS, p.Disp.OutgoingPath, ""),
        KS("Disp", "User", LS, p.Disp.User, ""),
        KS("Disp", "Password", LS, p.Disp.Password, ""),
        KS("Disp", "LastScenariy", LSW, p.Disp.LastScenariy, ""),
        // Grid
        KB("Grid", "Lines", LS, p.Grid.ShowLines, false),
        KF("Grid", "StepX", LS, p.Grid.StepX, 10),
        KF("Grid", "StepY", LS, p.Grid.StepY, 10),
        KB("Grid", "Visible", LS, p.Grid.Visible, false),
        KU("Grid", "KolZnak", LS, p.Grid.KolZnakov, 0),
        KB("DegreeMesh", "Visible", LS, p.Grid.IsDegreeMesh, true),
        KI("DegreeMesh", "Step", LS, p.Grid.DegreeMeshStep, 5),
        KB("DegreeMesh", "Labs", LS, p.Grid.IsDegreeMeshLab, true),
        KI("DegreeMesh", "Color", LS, p.Grid.DegreeMeshColor, 0),
        // Tables
        KI("Tables", "ZObem", LS, p.Tables.ZObem, 3),
        KI("Tables", "ZTeplPoteri", LS, p.Tables.ZTeplPoteri, 6),
        KI("Tables", "DiamSoplo", LS, p.Tables.ZDiamSoplo, 2),
        KI("Tables", "DiamShaiba", LS, p.Tables.ZDiamShaiba, 2),
        KU("Tables", "EdIzm", LS, p.Tables.EdIzm, 0),
        KB("Tables", "RecDiams", LS, p.Tables.RecDiams, false),
        KB("Tables", "MatsNetsFiltr", LS, p.Tables.MatsNetsFiltr, false),
        KI("Tables", "NaporType", LS, p.Tables.NaporType, 0),
        KI("Tables", "IspDiam", LS, p.Tables.IspDiam, 0),
        KI("Tables", "TipTrubu", LW, p.Tables.TipTrubu, -1),
        KB("Tables", "ABSRashod", LS, p.Tables.AbsRashod, false),
        KB("Tables", "AutoCalcNagr", LS, p.Tables.AutoCalcNagr, false),
        KI("Tables", "DiamDopParam", LS, p.Tables.DiamDopParam, 0),
        KI("Tables", "DopDiam", LS, p.Tables.DopDiam, 0),
        // ExpOpt
        KB("ExpImp", "IsId", LS, p.ExpOpt.IsId, false),
        // Bgnd: loaded from Vector_Visible only, saved under both names
        KB("Bgnd", "Vector", pfSave, p.Bgnd.Vector, false),
        KB("Vector", "Visible", LS, p.Bgnd.Vector, false),
        KB("Bgnd", "Schema", LS, p.Bgnd.Schema, true),
        KB("Bgnd", "Road", LS, p.Bgnd.Road, true),
        KB("Bgnd", "Potr", LS, p.Bgnd.Potr, true),
        KB("Bgnd", "Uch", LS, p.Bgnd.Uch, true),
        KB("Bgnd", "TK", LS, p.Bgnd.TK, true),
        KB("Bgnd", "Green", LS, p.Bgnd.Green, true),
        KB("Bgnd", "Whater", LS, p.Bgnd.Whater, true),
        // PrintOpt
        KB("Print", "BW", LS, p.PrintOpt.BW, true),
        KB("Print", "CurrentKontur", LS, p.PrintOpt.PrintCurrentKontur, false),
        KB("Print", "PrintSel", LS, p.PrintOpt.PrintSel, false),
        KB("Print", "PrintFile", LS, p.PrintOpt.PrintFile, false),
        KI("Print", "FileFormat", LS, p.PrintOpt.FileFormat, 0),
        KB("Print", "OnPages", LS, p.PrintOpt.OnPages, true),
        KB("Print", "Podl", LS, p.PrintOpt.Podl, false),
        KB("Print", "KontLevels", LS, p.PrintOpt.KontLevels, false),
        KS("Print", "KontFName", LS, KontFontOf(p).Name, "Arial"),
        KI("Print", "KontFSize", LS, KontFontOf(p).Size, 10),
        KI("Print", "KontFColor", LS, KontFontOf(p).Color, 0),
        KB("Print", "IsKontCap", LS, p.PrintOpt.IsKontCap, false),
        // Pezometr
        KU("Pezometr", "PezoType", LS, p.Pezometr.PezoType, 1),
        KB("Pezometr", "ShowTable", LS, p.Pezometr.ShowTable, true),
        KB("Pezometr", "Dlina", LS, p.Pezometr.Dlina, true),
        KB("Pezometr", "Diametr", LS, p.Pezometr.Diametr, true),
        KB("Pezometr", "Rashod", LS, p.Pezometr.Rashod, true),
        KB("Pezometr", "GidrPoteri", LS, p.Pezometr.GidrPoteri, true),
        KB("Pezometr", "UdGidrPoteri", LS, p.Pezometr.UdGidrPoteri, true),
        KB("Pezometr", "Napor", LS, p.Pezometr.Napor, false),
        KB("Pezometr", "NaporI", LS, p.Pezometr.NaporI, false),
        KB("Pezometr", "HD", LS, p.Pezometr.HD, true),
        // DefParams: CapBgnd is read twice, the later default (false) wins
        KF("DefParams", "ScaleDelta", LS, p.DefParams.dScale, 2),
        KB("DefParams", "CapBgnd", LS, p.DefParams.CapBgnd, false),
        // Energy
        KF("Energy", "KPDIst", LS, p.Energy.KPDIst, 0),
        KF("Energy", "KPDNas", LS, p.Energy.KPDNas, 0),
        KF("Energy", "OtopSez", LS, p.Energy.OtopSez, 0),
        KF("Energy", "PriceTop", LS, p.Energy.PriceTop, 0),
        KF("Energy", "PriceEnergy", LS, p.Energy.PriceEnergy, 0),
        // WindMonitors
        KI("WindMonitors", "Ish", LS, p.WindMonitors.Ish, 0),
        KI("WindMonitors", "Res", LS, p.WindMonitors.Res, 0),
        KI("WindMonitors", "Poteri", LS, p.WindMonitors.Poteri, 0),
        KI("WindMonitors", "Otchetu", LS, p.WindMonitors.Otchetu, 0),
        KI("WindMonitors", "Energy", LS, p.WindMonitors.Energy, 0),
        KI("WindMonitors", "Params", LS, p.WindMonitors.Params, 0),
        KI("WindMonitors", "PezoGraf", LS, p.WindMonitors.PezoGraf, 0),
        KI("WindMonitors", "TempGraf", LS, p.WindMonitors.TempGraf, 0),
        KI("WindMonitors", "Print", LS, p.WindMonitors.Print, 0),
        KI("WindMonitors", "KontObj", LS, p.WindMonitors.KontObj, 0),
        KB("WindMonitors", "stIsh", LS, p.WindMonitors.stIsh, false),
        KB("WindMonitors", "stRes", LS, p.WindMonitors.stRes, false),
        KB("WindMonitors", "stPoteri", LS, p.WindMonitors.stPoteri, false),
        KB("WindMonitors", "stOtchetu", LS, p.WindMonitors.stOtchetu, false),
        KB("WindMonitors", "stEnergy", LS, p.WindMonitors.stEnergy, false),
        KB("WindMonitors", "stParams", LS, p.WindMonitors.stParams, false),
        KB("WindMonitors", "stPezoGraf", LS, p.WindMonitors.stPezoGraf, false),
        KB("WindMonitors", "stTempGraf", LS, p.WindMonitors.stTempGraf, false),
        KB("WindMonitors", "stPrint", LS, p.WindMonitors.stPrint, false),
        KB("WindMonitors", "stKontObj", LS, p.WindMonitors.stKontObj, false),
        KB("SearchForm", "SavePos", LS, p.WindMonitors.SearchSavePos, true),
        KB("ObjActionsForm", "SavePos", LS, p.WindMonitors.ObjActionsSavePos, true),
        KI("SearchForm", "Left", LS, p.WindMonitors.SearchPos.rx(), 0),
        KI("SearchForm", "Top", LS, p.WindMonitors.SearchPos.ry(), 0),
        KI("ObjActionsForm", "Left", LS, p.WindMonitors.ObjActionsPos.rx(), 0),
        KI("ObjActionsForm", "Top", LS, p.WindMonitors.ObjActionsPos.ry(), 0),
        // PropertiesEditor
        KU("PropertiesForm", "CoordMetric", LS, p.PropertiesEditor.CoordsMetric, 0),
        // single fields
        KB("View", "ShowFuncPanel", LS, p.ShowFuncPanel, true),
        KB("View", "ShowSelection", LS, p.ShowSelection, true),
        KB("Windows", "Bookmarks", LS, p.BookmarksPanel, true),
        KB("View", "SetLoadRegims", LS, p.SetLoadRegims, false),
        KB("View", "SetActiveLabels", LS, p.SetActiveLabels, false),
        KB("View", "ObjectViewMode", LS, p.ObjectViewMode, false),
        KB("View", "ShowLegends", LS, p.ShowLegends, true),
        KF("SchemView", "UpPot0", LS, p.UdPot0, 5),
        KF("SchemView", "UpPot1", LS, p.UdPot1, 8),
        KF("SchemView", "UpPot2", LS, p.UdPot2, 25),
        KB("Editor", "FillUchDlina", LS, p.FillUchDlina, false),
        KB("Elements", "CheckNames", LS, p.CheckNames, false),
        KB("Elements", "SafeDelete", LS, p.SafeDelete, true),
        KB("Editor", "AutoActiveIstok", LS, p.AutoActiveIstok, false),
        KB("View", "ViewAllKontur", LS, p.ViewAllKonturs, false),
        KB("View", "AutoCaptionsPosition", LS, p.AutoCaptionsPosition, false),
        KB("View", "AutoLabelsPosition", LS, p.AutoLabelsPosition, false),
        KB("View", "ShowElemStyles", LS, p.ShowElemStyles, true),
        KB("View", "ViewAllPeriods", LSW, p.ViewAllPeriods, false),
        KB("View", "KonturAutoPos", LS, p.KonturAutoPos, true),
        KB("Editor", "AutoUsels", LS, p.AutoUsels, true),
        KB("Editor", "ShowUselsLabels", LS, p.ShowUselsLabels, false),
        KB("Editor", "IsNewPassport", LS, p.IsNewPassport, true),
        KB("Editor", "IsDevideEdges", LS, p.IsDevideEdges, false),
        KI("Elements", "SynhroTime", LS, p.SynhroTime, 0),
        KB("Editor", "DoChilds", LS, p.DoChilds, true),
        KB("Editor", "DelChilds", LS, p.DelChilds, true),
        KB("Editor", "ChangeLayer", LS, p.ChangeLayer, true),
        KB("Elements", "IgnoreBuildNoAddress", LS, p.IgnoreBuildNoAddress, false),
        KF("ViewParams", "ZadDelta", LS, p.ZadDelta, 5),
        KU("Elements", "ProblemElementsBy", LS, p.ProblemElementsBy, 0),
        KI("Elements", "LastSearch", LW, p.LastSearched, 0),
        // further values outside TParamSet
        KB("View", "Informer", LS, e.Informer, true),
        KI("Elements", "Marker", LW, e.Marker, 13),
        KI("WorkSpace", "LastNetwork", LW, e.LastNetwork, 0),
        KI("WorkSpace", "LastIstok", LW, e.LastIstok, 0),
        KI("WorkSpace", "LastIstokTip", LW, e.LastIstokTip, 0),
        KD("Period", "Date", LW, e.PeriodDate),
        KB("Period", "Active", LW, e.PeriodActive, false),
        KB("MessagesWindow", "Active", LW, e.MessagesWindowActive, true),
        KB("MainWindow", "Maximized", LW, MainWindowMaximized, true),
        KS("Rastr", "CashPath", L, e.RastrCash, nullptr),
    };
}
#undef KB
#undef KU
#undef KI
#undef KF
#undef KS
#undef KD
#undef VL_KEY

// Raschet and Tochnost give "Raschet_Tochnost". The readers and writers of single members all
// build the name here, so they agree on it.
QString MemberName(const QString &Section, const QString &Key) { return Section + u'_' + Key; }

// A present, non-null member.
std::optional<QJsonValue> Member(const QJsonObject &o, const QString &Section, const QString &Key)
{
    const auto it = o.constFind(MemberName(Section, Key));
    if (it == o.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

std::optional<double> JsonNumber(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// Date of the INI file in the system date format (ISO also accepted).
QDateTime IniReadDateTime(const TIniFile &ini, const QString &Section, const QString &Key, const QDateTime &Default)
{
    const QString s = ini.ReadString(Section, Key, QString()).trimmed();
    if (s.isEmpty())
        return Default;
    const QLocale loc;
    // In each format a full date with time is tried before a bare date, which then means midnight.
    // Trying the bare date first would gain nothing, as it cannot match a text that also carries a
    // time.
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime dt = loc.toDateTime(s, f);
        if (dt.isValid())
            return dt;
        const QDate d = loc.toDate(s, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // Fixed day-first patterns catch texts that do not fit the formats of the current locale, for
    // example when the regional settings differ from those the file was written under.
    for (const char *f : {"dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "dd.MM.yyyy"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
    return iso.isValid() ? iso : Default;
}

// Reads one key from the INI file when ini is given, otherwise from the JSON object. Either way
// the key's own default stands in for a missing value. The result has the type that TParamKey::Set
// expects for the kind.
QVariant ReadKey(const TParamKey &k, const QJsonObject &o, const TIniFile *ini)
{
    const QString sec = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
    const QVariant def = k.Default();
    switch (k.Kind) {
    case TParamKind::Bool:
        return ini ? ini->ReadBool(sec, key, def.toBool()) : ReadParamBool(o, sec, key, def.toBool());
    case TParamKind::Byte:
    case TParamKind::Int: {
        // The value is read as 64 bits and checked against the range of the field before it is
        // narrowed. A stored DrainRaschet_Temper of 300 therefore gives the default 15, where the
        // cast to quint8 in Set would have made it 44.
        const qint64 v = ini ? ini->ReadInteger(sec, key, def.toInt()) : ReadParamInt(o, sec, key, def.toInt());
        const bool byte = k.Kind == TParamKind::Byte;
        const qint64 lo = byte ? 0 : std::numeric_limits<qint32>::min();
        const qint64 hi = byte ? 255 : std::numeric_limits<qint32>::max();
        return v < lo || v > hi ? def : QVariant(qint32(v));
    }
    case TParamKind::Float:
        return ini ? ini->ReadFloat(sec, key, def.toDouble()) : ReadParamFloat(o, sec, key, def.toDouble());
    case TParamKind::Str:
        return ini ? ini->ReadString(sec, key, def.toString()) : ReadParamStr(o, sec, key, def.toString());
    case TParamKind::Date:
        return ini ? IniReadDateTime(*ini, sec, key, def.toDateTime()) : ReadParamDateTime(o, sec, key, def.toDateTime());
    }
    return def;
}

// The counterpart of ReadKey for the JSON side. Bytes are stored as plain integers and dates as
// serial day numbers, which ReadParamDateTime turns back. A float that is not finite removes the
// member instead of writing it.
void PutKey(const TParamKey &k, QJsonObject &o, const QVariant &v)
{
    const QString sec = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
    switch (k.Kind) {
    case TParamKind::Bool: PutParamBool(o, sec, key, v.toBool()); break;
    case TParamKind::Byte:
    case TParamKind::Int: PutParamInt(o, sec, key, v.toLongLong()); break;
    case TParamKind::Float: PutParamFloat(o, sec, key, v.toDouble()); break;
    case TParamKind::Str: PutParamStr(o, sec, key, v.toString()); break;
    case TParamKind::Date: PutParamFloat(o, sec, key, DateTimeToSerial(v.toDateTime())); break;
    }
}

// Expects the user's row to have been opened by OpenUserRow. A missing row or field gives an empty
// text, which ParseUserJSON reports as Empty, so LoadParamSet treats it like a user with nothing
// saved.
QString UserFieldText(const QString &FieldName)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    if (ds.IsEmpty())
        return QString();
    TField *f = ds.FindField(FieldName);
    return f ? f->AsString() : QString();
}

// Members of the keys with the flag put from the record.
void PutKeys(QJsonObject &o, quint8 flag, bool withMarker)
{
    for (const TParamKey &k : ParamKeys()) {
        if (!(k.Flags & flag))
            continue;
        // The marker key is recognised by the address of its field, not by its name. When it is
        // skipped, the object keeps the marker stored earlier, because UpdateUserJSON starts from
        // the stored members.
        if (!withMarker && k.Target(ParamSet, ParamExtras) == &ParamExtras.Marker)
            continue;
        PutKey(k, o, k.Get(ParamSet, ParamExtras));
    }
}
} // namespace

QString TParamKey::Name() const { return MemberName(QString::fromLatin1(Section), QString::fromLatin1(Key)); }

// Computed on each call and not kept in the table, because two defaults depend on the running
// program: the current date and the application folder.
QVariant TParamKey::Default() const
{
    switch (Kind) {
    case TParamKind::Bool: return NumDefault != 0;
    case TParamKind::Byte:
    case TParamKind::Int: return qint32(NumDefault);
    case TParamKind::Float: return NumDefault;
    case TParamKind::Str:
        if (StrDefault)
            return QString::fromUtf8(StrDefault);
        // Reached when a text key has no default of its own, as with Rastr_CashPath.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RastrCash"));
    case TParamKind::Date: return QDateTime(QDate::currentDate(), QTime(0, 0));
    }
    return QVariant();
}

// A byte is widened to qint32, so Byte and Int keys travel as the same variant type here, in
// Default and in ReadKey.
QVariant TParamKey::Get(TParamSet &p, TParamExtras &e) const
{
    void *t = Target(p, e);
    switch (Kind) {
    case TParamKind::Bool: return *static_cast<bool *>(t);
    case TParamKind::Byte: return qint32(*static_cast<quint8 *>(t));
    case TParamKind::Int: return *static_cast<qint32 *>(t);
    case TParamKind::Float: return *static_cast<double *>(t);
    case TParamKind::Str: return *static_cast<QString *>(t);
    case TParamKind::Date: return *static_cast<QDateTime *>(t);
    }
    return QVariant();
}

// The casts rely on the static_assert in VL_KEY, which guarantees that the pointer leads to a
// field of the kind's type. Narrowing to quint8 is unchecked here; ReadKey has already limited the
// value to 0..255.
void TParamKey::Set(TParamSet &p, TParamExtras &e, const QVariant &v) const
{
    void *t = Target(p, e);
    switch (Kind) {
    case TParamKind::Bool: *static_cast<bool *>(t) = v.toBool(); break;
    case TParamKind::Byte: *static_cast<quint8 *>(t) = quint8(v.toInt()); break;
    case TParamKind::Int: *static_cast<qint32 *>(t) = v.toInt(); break;
    case TParamKind::Float: *static_cast<double *>(t) = v.toDouble(); break;
    case TParamKind::Str: *static_cast<QString *>(t) = v.toString(); break;
    case TParamKind::Date: *static_cast<QDateTime *>(t) = v.toDateTime(); break;
    }
}

// The table is built on the first call and lives until the program ends, so references to its keys
// stay valid.
const std::vector<TParamKey> &ParamKeys()
{
    static const std::vector<TParamKey> keys = BuildParamKeys();
    return keys;
}

// Testing DM first makes this callable before the data module exists.
bool SettingsConnected() { return DM && DM->SConnection1.Connected(); }

// A path given at start takes precedence over VLclient.ini beside the program.
QString ClientIniPath()
{
    return StartOptions.iniPath.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VLclient.ini"))
                                          : StartOptions.iniPath;
}

std::unique_ptr<TIniFile> OpenClientIni() { return std::make_unique<TIniFile>(ClientIniPath()); }

namespace {
// Day 0 of the serial dates, the same zero day that Delphi and OLE Automation dates use.
const QDate kSerialZero(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
} // namespace

// Whole days since the zero day plus the elapsed part of the day: 06:00 two days after it gives
// 2.25. Before the zero day the time still counts forward from midnight, so 06:00 on the day
// before gives -1 + 0.25 = -0.75, where the OLE convention has -1.25. SerialToDateTime reverses
// exactly this form. An invalid date gives 0, the same number as midnight of the zero day.
double DateTimeToSerial(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const qint64 days = kSerialZero.daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime SerialToDateTime(double serial)
{
    // Refuses NaN and infinities, and limits the value to about 8200 years either side of the zero
    // day, so the conversions to integers below cannot overflow.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return QDateTime();
    // floor, not truncation, keeps the remainder within 0..1 for negative serials too: -0.75
    // splits into day -1 and 0.25, which is 06:00.
    const double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * kMsecsPerDay));
    qint64 d = qint64(days);
    // Rounding can reach a full day. A fraction of 0.999999999999 gives 86400000 ms, which is not
    // a valid QTime, so it becomes midnight of the next day.
    if (ms >= qint64(kMsecsPerDay)) {
        ms -= qint64(kMsecsPerDay);
        ++d;
    }
    return QDateTime(kSerialZero.addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Takes a JSON bool first, then the words true and false in any letter case, then anything
// JsonNumber can read, where nonzero means true. So "TRUE", 1 and "1" are all true, while "yes"
// gives the default.
bool ReadParamBool(const QJsonObject &o, const QString &Section, const QString &Key, bool Default)
{
    const auto v = Member(o, Section, Key);
    if (!v)
        return Default;
    if (v->isBool())
        return v->toBool();
    if (v->isString()) {
        const QString s = v->toString().trimmed().toLower();
        if (s == u"true")
            return true;
        if (s == u"false")
            return false;
    }
    const auto n = JsonNumber(*v);
    return n ? *n != 0 : Default;
}

qint64 ReadParamInt(const QJsonObject &o, const QString &Section, const QString &Key, qint64 Default)
{
    const auto v = Member(o, Section, Key);
    if (!v)
        return Default;
    const auto n = JsonNumber(*v);
    // The limit lies just under 2^53, up to which a double holds whole numbers exactly; it also
    // keeps the cast to qint64 in range.
    if (!n || std::fabs(*n) > 9.0e15)
        return Default;
    // Fractions are rounded, with halves going to even under the default rounding mode: 2.5 gives
    // 2 and 3.5 gives 4.
    return qint64(std::nearbyint(*n));
}

double ReadParamFloat(const QJsonObject &o, const QString &Section, const QString &Key, double Default)
{
    const auto v = Member(o, Section, Key);
    if (!v)
        return Default;
    return JsonNumber(*v).value_or(Default);
}

// Scalars of other types are turned into text, so a password or user name stored as the number 123
// is still read as "123". Arrays and objects give the default.
QString ReadParamStr(const QJsonObject &o, const QString &Section, const QString &Key, const QString &Default)
{
    const auto v = Member(o, Section, Key);
    if (!v)
        return Default;
    if (v->isString())
        return v->toString();
    if (v->isDouble())
        return FloatToPointStr(v->toDouble());
    if (v->isBool())
        return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return Default;
}

// An ISO text is tried first. A number, or a text holding one, is then taken as a serial date, the
// form PutKey writes. A serial outside the accepted range produces an invalid date and so ends in
// the default.
QDateTime ReadParamDateTime(const QJsonObject &o, const QString &Section, const QString &Key, const QDateTime &Default)
{
    const auto v = Member(o, Section, Key);
    if (!v)
        return Default;
    if (v->isString()) {
        const QDateTime iso = QDateTime::fromString(v->toString(), Qt::ISODate);
        if (iso.isValid())
            return iso;
    }
    const auto n = JsonNumber(*v);
    const QDateTime dt = n ? SerialToDateTime(*n) : QDateTime();
    return dt.isValid() ? dt : Default;
}

// Out-of-range values give the default instead of being cut to the low bits.
int GetParamInt(const QJsonObject &o, const QString &Section, const QString &Key, int Default)
{
    const qint64 v = ReadParamInt(o, Section, Key, Default);
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? Default : int(v);
}

void PutParamBool(QJsonObject &o, const QString &Section, const QString &Key, bool Value)
{
    o.insert(MemberName(Section, Key), Value);
}

void PutParamInt(QJsonObject &o, const QString &Section, const QString &Key, qint64 Value)
{
    o.insert(MemberName(Section, Key), Value);
}

void PutParamFloat(QJsonObject &o, const QString &Section, const QString &Key, double Value)
{
    // JSON has no infinities: such a value is left out and reads back as the default.
    if (std::isfinite(Value))
        o.insert(MemberName(Section, Key), Value);
    else
        o.remove(MemberName(Section, Key));
}

void PutParamStr(QJsonObject &o, const QString &Section, const QString &Key, const QString &Value)
{
    o.insert(MemberName(Section, Key), Value);
}

// Leaves cdsPotrSystem open on the row of the current user, and the caller has to close it. The id
// is passed through a local copy because VarRef takes a variable, and CurrUserId itself should not
// be the one handed to the server call.
void OpenUserRow()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    int id = CurrUserId;
    DM->AppServerThenOpen(QStringLiteral("EditUser"), {VarRef(id), 0, QString(), 0}, {&ds});
}

// Returns an empty object unless the text was read, so callers that need to tell the cases apart
// must pass State. Blank text is a normal case and raises no message. LoadParamSet relies on the
// difference: Empty leads to the INI file, whereas Unreadable leads to the defaults.
QJsonObject ParseUserJSON(const QString &Text, const QString &FieldName, TUserJSONState *State)
{
    // Sets the optional state and returns the object in one step, so no exit can leave State
    // unset.
    auto result = [State](TUserJSONState st, QJsonObject o = {}) {
        if (State)
            *State = st;
        return o;
    };
    if (Text.trimmed().isEmpty())
        return result(TUserJSONState::Empty);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcSettings) << "user settings" << FieldName << "are not a JSON object:"
                              << (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("another JSON value"));
        SettingsMessage(QStringLiteral("Сохраненные настройки пользователя (%1) не прочитаны: текст не является объектом JSON. "
                                       "Взяты значения по умолчанию.")
                            .arg(FieldName));
        return result(TUserJSONState::Unreadable);
    }
    return result(TUserJSONState::Read, doc.object());
}

// All the JSON writers end here. The steps are to open the row, parse the field, let Change edit
// the object, then post the text and send the update. Without a connection it returns false with
// no message and without calling Change; a missing row or field shows FailMessage.
bool UpdateUserJSON(const QString &FieldName, const std::function<void(QJsonObject &)> &Change,
                    const QString &FailMessage, bool Replace)
{
    if (!SettingsConnected())
        return false;
    TClientDataSet &ds = DM->cdsPotrSystem;
    OpenUserRow();
    // Closes the shared dataset on every return below, including the refused update.
    TCloseOnExit guard{ds};
    TField *field = ds.IsEmpty() ? nullptr : ds.FindField(FieldName);
    if (!field) {
        ShowMessage(FailMessage);
        return false;
    }
    // Starting from the stored object preserves members the caller does not touch; View_Scale, for
    // example, survives SaveParamSet. With Replace the old members are dropped.
    QJsonObject o = Replace ? QJsonObject() : ParseUserJSON(field->AsString(), FieldName);
    // Change runs while the user's row is open, so it must not call anything that reopens or
    // closes cdsPotrSystem, such as another save.
    Change(o);
    ds.Edit();
    field->SetAsString(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    ds.Post();
    // A refused update is reported once, with this writer's own message.
    return ApplyUpdatesOrShow(ds, FailMessage);
}

// Fills the records first and only then informs the rest of the program through SettingsLinks, so
// the callbacks see a complete set of parameters. DM must already exist, since there is no
// connection check here.
void LoadParamSet()
{
    OpenUserRow();
    QString text;
    {
        // The guard's block ends before parsing, so the dataset is closed by the time SaveParamSet
        // may open it again below.
        TCloseOnExit guard{DM->cdsPotrSystem};
        text = UserFieldText(kParamsField);
    }
    TUserJSONState state{};
    const QJsonObject o = ParseUserJSON(text, kParamsField, &state);
    std::unique_ptr<TIniFile> ini;
    // Only a row without text falls back to the INI file. From here on a non-null ini also tells
    // ReadKey which source to use and marks that the values must be saved.
    if (state == TUserJSONState::Empty) {
        ini = OpenClientIni();
        // The local INI file may point to a folder with one file per user: for user 7 and the path
        // D:/cfg the settings come from D:/cfg/VLclient7.ini.
        if (ini->ReadBool(QStringLiteral("IniPath"), QStringLiteral("OnServer"), false)) {
            QString path = ini->ReadString(QStringLiteral("IniPath"), QStringLiteral("Path"), QString());
            if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\'))
                path += u'/'; // a folder written without its closing separator
            ini = std::make_unique<TIniFile>(path + QStringLiteral("VLclient") + QString::number(CurrUserId) + QStringLiteral(".ini"));
        }
    }
    // Keys without pfLoad are passed over. This matters for Bgnd_Vector, which shares its field
    // with Vector_Visible: loading it as well would overwrite the value just read or be
    // overwritten by it, depending on the table order.
    for (const TParamKey &k : ParamKeys())
        if (k.Flags & pfLoad)
            k.Set(ParamSet, ParamExtras, ReadKey(k, o, ini.get()));
    KontFontOf(ParamSet);

    // The loop wrote IsActive directly into the field; going through SetActive also updates the
    // action and clears the snap when it is off.
    ParamSet.Privyazka.SetActive(ParamSet.Privyazka.IsActive);
    // Lets SaveWorkSpaceParams write the marker again.
    ParamExtras.MarkerActive = true;
    if (SettingsLinks.SetActiveMarker)
        SettingsLinks.SetActiveMarker(ParamExtras.Marker);
    if (SettingsLinks.SetActiveIstok)
        SettingsLinks.SetActiveIstok(ParamExtras.LastNetwork, ParamExtras.LastIstok, ParamExtras.LastIstokTip);
    if (SettingsLinks.LoadPeriod)
        SettingsLinks.LoadPeriod(ParamExtras.PeriodActive, ParamExtras.PeriodDate);
    if (SettingsLinks.SetMessagesWindowChecked)
        SettingsLinks.SetMessagesWindowChecked(ParamExtras.MessagesWindowActive);
    // The global always ends with a separator, so a file name can be appended to it directly.
    // ParamExtras.RastrCash keeps the text as it was read.
    RastrCashPath = ParamExtras.RastrCash;
    if (!RastrCashPath.endsWith(u'/') && !RastrCashPath.endsWith(u'\\'))
        RastrCashPath += u'/';

    // The INI object is released before the save. Once the row holds text, later loads no longer
    // look at the INI file; if the save fails, the row stays empty and the next load imports
    // again.
    if (ini) {
        ini.reset();
        SaveParamSet();
    }
}

// Writes the current values of the pfSave keys over the stored object. The marker argument has no
// effect here, because the marker key does not carry pfSave.
bool SaveParamSet()
{
    return UpdateUserJSON(kParamsField, [](QJsonObject &o) { PutKeys(o, pfSave, true); }, kParamsFail);
}

// Saves the state of the working session, as opposed to the options of SaveParamSet. The
// connection is tested before CollectWorkSpace so that nothing is collected for a save that cannot
// happen. Collecting must come before the update, as PutKeys reads the values from ParamExtras.
bool SaveWorkSpaceParams()
{
    if (!SettingsConnected())
        return false;
    if (SettingsLinks.CollectWorkSpace)
        SettingsLinks.CollectWorkSpace(ParamExtras);
    return UpdateUserJSON(kParamsField, [](QJsonObject &o) { PutKeys(o, pfWork, ParamExtras.MarkerActive); }, kParamsFail);
}

// Changes one stored member and nothing in memory. If the key is also in the table with pfSave,
// the next SaveParamSet writes the value from ParamSet over it, so the caller should keep that
// field in step.
bool SaveParamInt(const QString &Section, const QString &Key, qint64 Value)
{
    return UpdateUserJSON(kParamsField, [&](QJsonObject &o) { PutParamInt(o, Section, Key, Value); }, kParamsFail);
}

// Rastr_CashPath is load-only in the table, so the bulk saves do not overwrite this value.
// RastrCashPath in memory is left as it is and picks up the new path at the next LoadParamSet.
bool SaveRastrCashPath(const QString &Path)
{
    return UpdateUserJSON(
        kParamsField, [&Path](QJsonObject &o) { PutParamStr(o, QStringLiteral("Rastr"), QStringLiteral("CashPath"), Path); },
        kParamsFail);
}

// The three values go out in one update, so a stored scale cannot be paired with offsets from
// another view. They have no row in the key table, which is why LoadParamSet and SaveParamSet pass
// them by.
bool SaveSchemView(int iScale, int DeltaX, int DeltaY)
{
    return UpdateUserJSON(
        kParamsField,
        [&](QJsonObject &o) {
            const QString view = QStringLiteral("View");
            PutParamInt(o, view, QStringLiteral("Scale"), iScale);
            PutParamInt(o, view, QStringLiteral("X"), DeltaX);
            PutParamInt(o, view, QStringLiteral("Y"), DeltaY);
        },
        kParamsFail);
}

// Each value falls back on its own: a stored object with only View_X gives that offset together
// with the default scale and a Y of 0. A missing or unreadable text gives all three defaults.
void LoadSchemView(int &iScale, int &DeltaX, int &DeltaY)
{
    OpenUserRow();
    QString text;
    {
        TCloseOnExit guard{DM->cdsPotrSystem};
        text = UserFieldText(kParamsField);
    }
    const QJsonObject o = ParseUserJSON(text, kParamsField);
    const QString view = QStringLiteral("View");
    iScale = GetParamInt(o, view, QStringLiteral("Scale"), kDefaultScale);
    DeltaX = GetParamInt(o, view, QStringLiteral("X"), 0);
    DeltaY = GetParamInt(o, view, QStringLiteral("Y"), 0);
}

// Takes a copy of the caption options at the time of the call, so a later change in ParamSet
// affects only captions made afterwards. Without the PotrTypeInd link, PotrTip keeps the initial
// value of TCaptionParams.
TCaptionParams CaptionParamsFromParamSet()
{
    TCaptionParams p;
    p.PotrNameType = ParamSet.ViewObj.PotrNameType;
    p.CaptionDeviders = ParamSet.CaptionDeviders;
    p.Usel_VhodVihod_Names = ParamSet.Usel_VhodVihod_Names;
    if (SettingsLinks.PotrTypeInd)
        p.PotrTip = SettingsLinks.PotrTypeInd();
    return p;
}

QString EdIzmCaps(int EdIzm)
{
    return EdIzm == 0 ? QStringLiteral("МКал/ч") : EdIzm == 1 ? QStringLiteral("ГКал/ч") : QString();
}

// Goes with the unit names of EdIzmCaps: 2500 МКал/ч times 0.001 is 2.5 ГКал/ч. An unknown unit
// gives 0 here and an empty name there, so the index has to be 0 or 1 for a usable result.
double EdIzmKoefs(int EdIzm)
{
    return EdIzm == 0 ? 1.0 : EdIzm == 1 ? 0.001 : 0.0;
}

QString ProkladkaNames(int Prokladka)
{
    static const char *const kNames[] = {"Канальная", "Воздушная", "Бесканальная", "В подвале", "В помещении"};
    // The codes start at 1 while the array starts at 0, so code 1 gives "Канальная" and code 5 "В
    // помещении". The range test also protects the array access.
    return Prokladka >= 1 && Prokladka <= 5 ? QString::fromUtf8(kNames[Prokladka - 1]) : QString();
}

// Adds the current caption options and forwards to the overload that takes them as a parameter,
// which keeps that overload independent of ParamSet.
QString MakeAddressCaption(const QString &StreetCap, const QString &ShortCap, const QString &House,
                           const QString &Block, const QString &Structure, const QString &Vvod,
                           const QString &Default)
{
    return MakeAddressCaption(StreetCap, ShortCap, House, Block, Structure, Vvod, Default, CaptionParamsFromParamSet());
}

namespace {
// The getter holds a reference to the dataset, so it must not outlive it, and it reads whichever
// row is current when it is called. An absent field gives nullopt, which keeps it distinct from a
// field that is present, whatever its value.
TFieldGetter CurrentRowOf(TClientDataSet &ds)
{
    return [&ds](const QString &name) -> std::optional<QVariant> {
        TField *f = ds.FindField(name);
        if (!f)
            return std::nullopt;
        return f->Value();
    };
}
} // namespace

// Like the two functions below, adapts a dataset row to the overload working on a field getter.
// The caption is built from the current row, and the dataset is not moved here.
void GetNuselCaption(TClientDataSet &DataSet, QString &Caption)
{
    GetNuselCaption(CurrentRowOf(DataSet), Caption, CaptionParamsFromParamSet());
}

void GetKuselCaption(TClientDataSet &DataSet, QString &Caption)
{
    GetKuselCaption(CurrentRowOf(DataSet), Caption, CaptionParamsFromParamSet());
}

void GetUchCaption(TClientDataSet &DataSet, QString &Caption)
{
    GetUchCaption(CurrentRowOf(DataSet), Caption, CaptionParamsFromParamSet());
}
