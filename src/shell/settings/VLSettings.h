#pragma once
// The user's personal settings: the global record ParamSet, stored per user on the server as one
// JSON text (field Params of the user's own row, members named Section_Key). The local settings
// file (or the per-user file its [IniPath] section names) is read only while that text is empty.
#include "shell/settings/CaptionHelpers.h"
#include <QDateTime>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class TIniFile;
class TClientDataSet;

struct TRaschetParams
{
    quint8 CalcIsts = 0;
    double Ras_Tochnost = 0;
    bool LetRezhim = false;
    bool MainAndPodpor = false;
    bool IsCalcRUtech = false;
    double UtechKoef = 0;
    bool OldElevMethod = false;
    double MaxNapor = 0;
    double MinSoplo = 0;
    double MinShaiba = 0;
    double TempHolZ = 0;
    double TempHolL = 0;
    double TempGVSpar_obr = 0;
    double Dol_Poter = 0;
    double Drain_Dol_Poter = 0;
    double DrainRas_Tochnost = 0;
    quint8 DrainTemper = 0;
    bool DrainSaveVisotu = false;
    bool ParentKontParams = false;
    double MaxNaporObr = 0;
    bool ZedoDiams = false;
    bool SaveSchemResults = false;
};

struct TElectroRaschetParams
{
    quint8 CalcIsts = 0;
    double Ras_Tochnost = 0;
    qint32 DefKabel = 0;
    qint32 DefProvod = 0;
};

struct TRasPoteriParams
{
    double RasTeploPoteri_Tochnost = 0;
    bool SolveNorm = false;
    bool SolveRas = false;
    bool PadTemp = false;
    bool SetTemp = false;
    qint32 UchVvod = 0;
    bool TPNullRash = false;
};

struct TViewObj
{
    bool VisZad = false;
    bool VisElem_Icons = false;
    bool VisTK_Icons = false;
    bool TkUzCap = false;
    qint32 PotrNameType = 0;
    bool UchShowNorm = false;
    bool UchShowRas = false;
    double UselMaxSize = 0;
};

struct TPrivyazkaParams
{
    bool IsActive = false;
    QPointer<QAction> Action; // the main window's snapping action
    double Delta = 0;
    bool byVertex = false;
    bool bySegCenter = false;
    bool byCenter = false;
    bool byCross = false;
    bool byNormal = false;
    bool byNear = false;
    bool byContinue = false;

    // Switches snapping on or off; off also clears the editor's current snap.
    void SetActive(bool _Value);
};

struct TTeploPoteriParams
{
    quint8 TeploPoteriType = 0;
    double KanalShirina = 0;
    double KanalVisota = 0;
    double KanalGlubina = 0;
    double KoefArm = 0;
    double Centr = 0;
    double TempVozdPomezh = 0;
    double TempVozdPodval = 0;
    double DolMasRash = 0;
    double Pokr = 0;
    double TolIz = 0;
    double KoefNorm = 0;
    qint32 DefIsol = 0;
    double TempZap = 0;
    double TempIsp = 0;
    bool NeedSys = false;
};

struct TOneLineSchemParams
{
    qint32 UClass = 0;
    qint32 CASymbol = 0;
    qint32 ALine = 0;
    qint32 KLine = 0;
};

struct TDispParams
{
    quint8 Agr = 0;
    bool InRaschet = false;
    bool NeedCall = false;
    QString IncomingPath;
    QString OutgoingPath;
    QString User;
    QString Password;
    QString LastScenariy;
};

struct TGridParams
{
    bool ShowLines = false;
    bool AutoLink = false;
    double StepX = 0;
    double StepY = 0;
    bool Visible = false;
    quint8 KolZnakov = 0;
    bool IsDegreeMesh = false;
    qint32 DegreeMeshStep = 0;
    bool IsDegreeMeshLab = false;
    qint32 DegreeMeshColor = 0;
};

struct TIstParams
{
    bool DopPanel = false;
    bool ShowNames = false;
};

struct TIstDefault
{
    QString UselName;
};

struct TIstPrintOpt
{
    bool BW = false;
    bool PrintSel = false;
    bool PrintFile = false;
    bool OnPages = false;
};

struct TTables
{
    qint32 ZObem = 0;
    qint32 ZTeplPoteri = 0;
    qint32 ZDiamSoplo = 0;
    qint32 ZDiamShaiba = 0;
    quint8 EdIzm = 0;
    bool RecDiams = false;
    bool MatsNetsFiltr = false;
    qint32 NaporType = 0;
    qint32 IspDiam = 0;
    qint32 TipTrubu = 0;
    bool AbsRashod = false;
    bool AutoCalcNagr = false;
    qint32 PipeTipDrain = 0;
    qint32 DiamDopParam = 0;
    qint32 DopDiam = 0;
    qint32 LastStreet = 0;
    quint8 MaxKolShaib = 0;
};

// The heat-load units of TTables::EdIzm (loads are stored in Mcal/h): the unit's name and the
// factor from stored to shown values; an empty name and 0 for any other setting.
QString EdIzmCaps(int EdIzm);
double EdIzmKoefs(int EdIzm);
// The laying types 1..5 of a pipe section ("Канальная" ...); empty outside.
QString ProkladkaNames(int Prokladka);

struct TExportOpt
{
    bool IsId = false;
};

struct TBgnd
{
    bool Vector = false;
    bool Schema = false;
    bool Road = false;
    bool Potr = false;
    bool Uch = false;
    bool TK = false;
    bool Green = false;
    bool Whater = false;
};

// Font of the contour name on prints: name, size in points, colour.
struct TKontFont
{
    QString Name;
    qint32 Size = 0;
    qint32 Color = 0;
};

struct TPrintOpt
{
    bool BW = false;
    bool PrintCurrentKontur = false;
    bool PrintSel = false;
    bool PrintFile = false;
    qint32 FileFormat = 0;
    bool OnPages = false;
    bool Podl = false;
    bool KontLevels = false;
    std::shared_ptr<TKontFont> KontFont; // created by the first load
    bool IsKontCap = false;
    double PrintPerScreen = 0;
};

struct TPezometr
{
    quint8 PezoType = 0;
    bool ShowTable = false;
    bool Dlina = false;
    bool Diametr = false;
    bool Rashod = false;
    bool GidrPoteri = false;
    bool UdGidrPoteri = false;
    bool Napor = false;
    bool NaporI = false;
    bool HD = false;
};

struct TDefParams
{
    double dScale = 0;
    bool CapBgnd = false;
};

struct TEnergy
{
    double KPDIst = 0;
    double KPDNas = 0;
    double OtopSez = 0;
    double PriceTop = 0;
    double PriceEnergy = 0;
};

struct TWindMonitors
{
    qint32 Ish = 0, Res = 0, Poteri = 0, Otchetu = 0, Energy = 0, Params = 0, PezoGraf = 0, TempGraf = 0,
           Print = 0, KontObj = 0;
    bool stIsh = false, stRes = false, stPoteri = false, stOtchetu = false, stEnergy = false, stParams = false,
         stPezoGraf = false, stTempGraf = false, stPrint = false, stKontObj = false;
    bool SearchSavePos = false;
    bool ObjActionsSavePos = false;
    QPoint SearchPos;
    QPoint ObjActionsPos;
};

struct TPropertiesEditor
{
    quint8 CoordsMetric = 0;
};

struct TParamSet
{
    TRaschetParams Raschet;
    TElectroRaschetParams ElectroRaschet;
    TRasPoteriParams RasPoteri;
    TViewObj ViewObj;
    TPrivyazkaParams Privyazka;
    TTeploPoteriParams TeploPoteri;
    TOneLineSchemParams OneLineSchemParams;
    TDispParams Disp;
    TGridParams Grid;
    TGridParams IstGrid;
    TIstParams IstParams;
    TIstDefault IstDefault;
    TIstPrintOpt IstPrintOpt;
    TTables Tables;
    TExportOpt ExpOpt;
    TBgnd Bgnd;
    TPrintOpt PrintOpt;
    TPezometr Pezometr;
    TDefParams DefParams;
    TEnergy Energy;
    TWindMonitors WindMonitors;
    TCaptionDeviders CaptionDeviders;
    TPropertiesEditor PropertiesEditor;
    bool ShowFuncPanel = false;
    bool ShowSelection = false;
    bool BookmarksPanel = false;
    bool SetLoadRegims = false;
    bool SetActiveLabels = false;
    bool ObjectViewMode = false;
    bool ShowLegends = false;
    bool AutoChangeNames = false;
    double UdPot0 = 0, UdPot1 = 0, UdPot2 = 0;
    bool FillUchDlina = false;
    bool CheckNames = false;
    bool SafeDelete = false;
    bool AutoActiveIstok = false;
    bool ViewAllKonturs = false;
    bool AutoCaptionsPosition = false;
    bool AutoLabelsPosition = false;
    bool ShowElemStyles = false;
    bool ViewAllPeriods = false;
    TUsel_VhodVihod_Names Usel_VhodVihod_Names;
    bool KonturAutoPos = false;
    bool SelCurrKont = false;
    bool AutoUsels = false;
    bool ShowUselsLabels = false;
    bool IsNewPassport = false;
    bool IsDevideEdges = false;
    qint32 SynhroTime = 0;
    bool DoChilds = false;
    bool DelChilds = false;
    bool ChangeLayer = false;
    bool IgnoreBuildNoAddress = false;
    double ZadDelta = 0;
    quint8 ProblemElementsBy = 0;
    qint32 LastSearched = 0;
};

extern TParamSet ParamSet;

// Values kept in the same JSON text outside TParamSet; their owners (objects manager, marker
// manager, main window, raster cache) take them through TSettingsLinks.
struct TParamExtras
{
    bool Informer = true;             // View_Informer
    qint32 Marker = 0;                // Elements_Marker: id of the active marker symbol
    bool MarkerActive = false;        // a marker symbol is active: Marker is written by the workspace
    qint32 LastNetwork = 0;           // WorkSpace_LastNetwork
    qint32 LastIstok = 0;             // WorkSpace_LastIstok
    qint32 LastIstokTip = 0;          // WorkSpace_LastIstokTip: server type code
    QDateTime PeriodDate;             // Period_Date
    bool PeriodActive = false;        // Period_Active
    bool MessagesWindowActive = true; // MessagesWindow_Active
    QString RastrCash;                // Rastr_CashPath as stored
};

extern TParamExtras ParamExtras;
// Root folder of the raster tile cache, with a trailing separator.
extern QString RastrCashPath;

// Seams to the modules that own what the settings steer; each may stay unset.
struct TSettingsLinks
{
    // After loading, in this order.
    std::function<void(int MarkerId)> SetActiveMarker;
    // The active network and source; IstokTip is the server type code (the owner maps it to an
    // element type, none found giving obNil).
    std::function<void(int NetworkId, int IstokId, int IstokTip)> SetActiveIstok;
    std::function<void(bool Active, const QDateTime &Date)> LoadPeriod;
    std::function<void(bool Checked)> SetMessagesWindowChecked;
    // Before the workspace is written: the owners put their current state into ParamExtras.
    std::function<void(TParamExtras &)> CollectWorkSpace;
    // Snapping switched off: the editor's current snap becomes none.
    std::function<void()> ClearSnap;
    // Server type code of consumers, for the node captions; unset gives 1.
    std::function<int()> PotrTypeInd;
};

extern TSettingsLinks SettingsLinks;

// Line for the message panel; until it is wired, a warning in the log.
extern std::function<void(const QString &)> SettingsMessageHook;
void SettingsMessage(const QString &text);

// Kinds of stored values and who stores them.
enum class TParamKind : quint8 { Bool, Byte, Int, Float, Str, Date };
enum TParamFlag : quint8 {
    pfLoad = 1, // read by LoadParamSet
    pfSave = 2, // written by SaveParamSet
    pfWork = 4, // written by SaveWorkSpaceParams
};

// One stored key: member name Section_Key, its target in ParamSet or ParamExtras, its default.
struct TParamKey
{
    const char *Section;
    const char *Key;
    TParamKind Kind;
    quint8 Flags;
    void *(*Target)(TParamSet &, TParamExtras &);
    double NumDefault;
    const char *StrDefault;

    QString Name() const; // Section_Key
    QVariant Default() const;
    QVariant Get(TParamSet &p, TParamExtras &e) const;
    void Set(TParamSet &p, TParamExtras &e, const QVariant &v) const;
};

// Every key of Params except the three of the schematic view, in reading order.
const std::vector<TParamKey> &ParamKeys();

// The connection of the data module is open.
bool SettingsConnected();
// Settings file beside the program (or the one given on the command line).
QString ClientIniPath();
std::unique_ptr<TIniFile> OpenClientIni();

// Date serial of stored texts: days since 30 December 1899, fraction = time of day.
double DateTimeToSerial(const QDateTime &dt);
QDateTime SerialToDateTime(double serial);

// Readers of one value of the JSON text (member Section_Key) with the default when absent or
// of a kind that does not convert.
bool ReadParamBool(const QJsonObject &o, const QString &Section, const QString &Key, bool Default);
qint64 ReadParamInt(const QJsonObject &o, const QString &Section, const QString &Key, qint64 Default);
double ReadParamFloat(const QJsonObject &o, const QString &Section, const QString &Key, double Default);
QString ReadParamStr(const QJsonObject &o, const QString &Section, const QString &Key, const QString &Default);
QDateTime ReadParamDateTime(const QJsonObject &o, const QString &Section, const QString &Key, const QDateTime &Default);
int GetParamInt(const QJsonObject &o, const QString &Section, const QString &Key, int Default);
void PutParamBool(QJsonObject &o, const QString &Section, const QString &Key, bool Value);
void PutParamInt(QJsonObject &o, const QString &Section, const QString &Key, qint64 Value);
void PutParamFloat(QJsonObject &o, const QString &Section, const QString &Key, double Value);
void PutParamStr(QJsonObject &o, const QString &Section, const QString &Key, const QString &Value);

// The user's own row (EditUser) in cdsPotrSystem. Text of a JSON field of the row parsed as an
// object; an empty text gives an empty object; a text that is not a JSON object gives an empty
// object and a message line.
enum class TUserJSONState { Empty, Read, Unreadable };
void OpenUserRow();
QJsonObject ParseUserJSON(const QString &Text, const QString &FieldName, TUserJSONState *State = nullptr);
// Reads the field's object, lets Change alter it (from an empty object when Replace), writes it
// back and applies the update. False, with FailMessage shown, when the update fails; false
// without a message when the connection is down.
bool UpdateUserJSON(const QString &FieldName, const std::function<void(QJsonObject &)> &Change,
                    const QString &FailMessage, bool Replace = false);

// Loads ParamSet (and ParamExtras) and applies the values with an effect beyond the assignment.
void LoadParamSet();
// Writers of the user's row; false when nothing was written or the server refused the update.
bool SaveParamSet();
bool SaveWorkSpaceParams();
bool SaveRastrCashPath(const QString &Path);
bool SaveSchemView(int iScale, int DeltaX, int DeltaY);
void LoadSchemView(int &iScale, int &DeltaX, int &DeltaY);

// The same for a view record with iScale, DeltaX and DeltaY.
template <class TView> bool SaveSchemView(const TView &ViewParams)
{
    return SaveSchemView(ViewParams.iScale, ViewParams.DeltaX, ViewParams.DeltaY);
}
template <class TView> void LoadSchemView(TView &ViewParams)
{
    int s = 0, x = 0, y = 0;
    LoadSchemView(s, x, y);
    ViewParams.iScale = s;
    ViewParams.DeltaX = x;
    ViewParams.DeltaY = y;
}

// Caption builders with the settings taken from ParamSet.
TCaptionParams CaptionParamsFromParamSet();
QString MakeAddressCaption(const QString &StreetCap, const QString &ShortCap, const QString &House,
                           const QString &Block, const QString &Structure, const QString &Vvod,
                           const QString &Default);
void GetNuselCaption(TClientDataSet &DataSet, QString &Caption);
void GetKuselCaption(TClientDataSet &DataSet, QString &Caption);
void GetUchCaption(TClientDataSet &DataSet, QString &Caption);
