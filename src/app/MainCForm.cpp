/*
 * Runs the client's main window: it builds the layout, actions and ribbon, logs in, restores the
 * last object and hosts the schematic windows as MDI children behind a tab strip. The constructor
 * makes the widgets and publishes callbacks in shared service structures; FormCreate then reads
 * the settings, connects and loads the user's data, and the first showEvent runs FormShow for the
 * object itself. Commands go through a handler table and through flags kept apart for access
 * rights and program state. A keep-alive timer watches the connection, and closing saves the
 * settings and tells the server.
 */
#include "app/MainCForm.h"
#include "calc/ProgressForm.h"
#include "schematic/Msg.h"
#include <QKeyEvent>
#include <cstring>
#include "platform/core/StartupTrace.h"
#include "shell/Globals.h"
#include "shell/HelpTitles.h"
#include "app/LoginForm.h"
#include "app/ProgramIcon.h"
#include "shell/settings/MainWindowState.h"
#include "app/ribbon/ActionIcons.h"
#include "app/LogoForm.h"
#include "shell/MainHooks.h"
#include "platform/RibbonGallery.h"
#include "shell/SchemFormBase.h"
#include "model/EdgeObject.h"
#include "schematic/SchemEdgeMenus.h"
#include "schematic/SchemElemLinks.h"
#include "schematic/Schem.h"
#include "schemcore/VLSchemState.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/AboutForm.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/TipsForm.h"
#include "shell/dialogs/WaitForm.h"
#include "app/ribbon/MainActions.h"
#include "app/ribbon/TableActions.h"
#include "app/ribbon/RibbonState.h"
#include "app/settings/ParamsForm.h"
#include "shell/server/Client.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SysCoordLoader.h"
#include "shell/settings/VLFonts.h"
#include "shell/settings/VLSettings.h"
#include "shell/update/FTPUpdate.h"
#include "shell/update/FolderUpdate.h"
#include "geo/forms/SCTransformForm.h"
#include "schematic/SelectSymbol.h"
#include "styles/forms/spr_Symbols.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/SystemCoordinatesForm.h"
#include "model/Konturs.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "platform/Ribbon.h"
#include "platform/core/IniFile.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <optional>
#include <QMouseEvent>
#include <QStatusBar>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMain, "velmor.main", QtWarningMsg)

TMainCForm *MainCForm = nullptr;

// Kept as a replaceable function. Both ways of opening help go through it and show a message when
// it returns false.
std::function<bool(const QString &)> TMainCForm::OpenDocument = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

namespace {

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

// The server's address and the database from [Connection]; fault: the text of the first wrong
// or missing one.
struct TConnectionSettings
{
    QString host;
    int port = 211;
    QString dbName;
    QString fault;
};

// Reads host, port and database in that order and stops at the first wrong one, so a caller must
// look at fault before it uses the other fields. With no host, for example, port is still 211 and
// dbName is empty.
TConnectionSettings ReadConnectionSettings(const TIniFile &ini)
{
    TConnectionSettings c;
    const QString section = QStringLiteral("Connection");
    c.host = ini.ReadString(section, QStringLiteral("VLServerHost"), QString()).trimmed();
    if (c.host.isEmpty()) {
        c.fault = QStringLiteral("Не указан параметр ServerHost.\nПриложение будет закрыто.");
        return c;
    }
    // A port that is no port is named, not replaced by a default; a missing one is 211.
    const QString portText = ini.ReadString(section, QStringLiteral("VLServerPort"), QString()).trimmed();
    // "0", "70000" and "21x" all end in the message below: the first two are out of range and the
    // last is not a number. Blanks around a valid number were trimmed above and do no harm.
    if (!portText.isEmpty()) {
        bool ok = false;
        c.port = portText.toInt(&ok);
        if (!ok || c.port < 1 || c.port > 65535) {
            c.fault = QStringLiteral("Неверное значение параметра VLServerPort: \"%1\" (ожидается целое число от 1 до 65535).\n"
                                     "Приложение будет закрыто.").arg(portText);
            return c;
        }
    }
    c.dbName = ini.ReadString(section, QStringLiteral("DB_Name"), QString());
    // The name is tested without its blanks but kept as it was written, so blanks around a real
    // name reach the server.
    if (c.dbName.trimmed().isEmpty())
        c.fault = QStringLiteral("Не указан параметр DB_Name\nПриложение будет закрыто!");
    return c;
}

// The first line of the password file, trimmed.
bool ReadPasswordFile(const QString &path, QString &password)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Trimming removes the line end, and with it any blanks at either end of the password. An
    // empty file gives an empty password and still counts as read.
    password = QString::fromUtf8(f.readLine()).trimmed();
    return true;
}

// Set by BeginLoginAhead, taken by FormCreate.
bool LoginAhead = false;

const QString ExitQuestion = QStringLiteral("Выйти из \"Вельмор\"?");
const QString NotConnectedText = QStringLiteral("Соединение с сервером не установлено. Производится закрытие \"Вельмор\"");
const QString NotFound = QStringLiteral("НЕ НАЙДЕН");

// How an access level from GetAccType becomes the state of an action. Two of the rules demand
// exactly level 2, the third accepts every level but 0.
enum class TAccRule
{
    VisibleWhen2,
    EnabledWhen2,
    EnabledNot0
};

// One row binds an access key to an action name and a rule. ApplyAccessRules walks the rows and
// writes only the access layer, so a row can never undo a state restriction.
struct TAccAction
{
    const char *Key;
    const char *Action;
    TAccRule Rule;
};

// Actions whose visibility or enabled state follows the user's access rules.
const TAccAction AccActions[] = {
    {"Dat_Obj_Reproject", "acReprojectObject", TAccRule::VisibleWhen2},
    {"Dat_Elems_GroupStream", "acStreamByRashod", TAccRule::VisibleWhen2},
    {"Dat_Elems_GroupKadastr", "acSetKadastrs", TAccRule::VisibleWhen2},
    {"Dat_Export_AutoCad", "acExport_AutoCad", TAccRule::VisibleWhen2},
    {"Dat_Export_Shape", "acExport_Shape", TAccRule::VisibleWhen2},
    {"Dat_Export_MapInfo", "acExport_MapInfo", TAccRule::VisibleWhen2},
    {"Spravochnik_Elevators", "acElevators", TAccRule::EnabledNot0},
    {"Spravochnik_Prin", "acEditPrin", TAccRule::EnabledNot0},
    {"Spravochnik_Nazn", "acEditNazn", TAccRule::EnabledNot0},
    {"Spravochnik_Otvet", "acEditOtvet", TAccRule::EnabledNot0},
    {"Spravochnik_Armat", "acEditArmatur", TAccRule::EnabledNot0},
    {"Spravochnik_Vodopodogrev", "acEditVodopodogrev", TAccRule::EnabledNot0},
    {"Spravochnik_Toplivo", "acEditToplivo", TAccRule::EnabledNot0},
    {"Spravochnik_Isolation", "acEditIsols", TAccRule::EnabledNot0},
    {"Spravochnik_NormTempTepl", "acNormTemps", TAccRule::EnabledNot0},
    {"Spravochnik_NormTeplPoteri", "acNormPoteri", TAccRule::EnabledNot0},
    {"Spravochnik_Diams", "acDiamSprav", TAccRule::EnabledNot0},
    {"Spravochnik_TeploPribor", "acTeploPriborSprav", TAccRule::EnabledNot0},
    {"Spravochnik_Plotnost", "AcPlotnost", TAccRule::EnabledNot0},
    {"Spravochnik_DrainChasti", "acDrainChasti", TAccRule::EnabledNot0},
    {"Spravochnik_Velocity", "acVelocity", TAccRule::EnabledNot0},
    {"Spravochnik_SARZ", "acSARZ", TAccRule::EnabledNot0},
    {"Spravochnik_Periods", "acEditPeriods", TAccRule::EnabledNot0},
    {"Spravochnik_Prices", "acPrices", TAccRule::EnabledNot0},
    {"Spravochnik_DopParams", "acDopParams", TAccRule::EnabledWhen2},
    {"Spravochnik_LineStyles", "acLineStyles", TAccRule::EnabledWhen2},
    {"Spravochnik_FillStyles", "acFillStyles", TAccRule::EnabledWhen2},
    {"Spravochnik_Labels", "acLabelsParams", TAccRule::EnabledWhen2},
    {"Spravochnik_ThemeMaps", "acThemeMaps", TAccRule::EnabledWhen2},
    {"Spravochnik_Symbols", "acSymbolsParams", TAccRule::EnabledWhen2},
    {"Spravochnik_Perspectiva", "acPerspectivaPeriods", TAccRule::EnabledWhen2},
    {"Spravochnik_DispOrgs", "acDispOrgs", TAccRule::EnabledNot0},
    {"Spravochnik_ArmSwitchesReasons", "acArmSwitchReasons", TAccRule::EnabledNot0},
    {"fn_ArmJournal", "acArmSwitchJournal", TAccRule::EnabledNot0},
    {"Spravochnik_SysCoord", "acSystemCoordinates", TAccRule::EnabledNot0},
    {"Dat_Addresses", "acAddresses", TAccRule::EnabledNot0},
    {"Spravochnik_TKO_Types", "acTKO_Spavochnik", TAccRule::EnabledNot0},
    {"Spravochnik_TKO_Konteiners", "acTKO_KonteinerSpavochnik", TAccRule::EnabledNot0},
    {"Spravochnik_TKO_Operators", "acTKO_OperatorsSpavochnik", TAccRule::EnabledNot0},
    {"Spravochnik_UClasses", "acElectroUClasses", TAccRule::EnabledNot0},
    {"Spravochnik_TP_Remonts", "acELectro_TP_Remonts", TAccRule::EnabledNot0},
    {"Spravochnik_ELine_Remonts", "acELectro_ELine_Remonts", TAccRule::EnabledNot0},
    {"Spravochnik_ElectroPotr", "acElectroPotrTypes", TAccRule::EnabledNot0},
    {"Spravochnik_Provoda", "acElectroProvoda", TAccRule::EnabledNot0},
    {"Spravochnik_Kabeli", "acElectroKabeli", TAccRule::EnabledNot0},
    {"Spravochnik_Trubu", "acElectroTrubu", TAccRule::EnabledNot0},
    {"Spravochnik_Muftu", "acElectroMuftu", TAccRule::EnabledNot0},
    {"Spravochnik_ELLines", "acElectroAirLines", TAccRule::EnabledNot0},
    {"Spravochnik_ELPribor_Place", "acELectroPriborPlaces", TAccRule::EnabledNot0},
    {"Spravochnik_ELPribor_Method", "acELectroPriborMethods", TAccRule::EnabledNot0},
    {"Spravochnik_ELPribor", "acElectroPriborsUchet", TAccRule::EnabledNot0},
    {"Spravochnik_Masters", "acZOZU_Masters", TAccRule::EnabledNot0},
    {"fn_Edit", "acEditObjMode", TAccRule::EnabledWhen2},
    {"Dat_Elems_GroupRed", "acObjActions", TAccRule::EnabledWhen2},
    {"SvPotrNagr", "Action2", TAccRule::EnabledWhen2},
    {"ImpSysParams", "acImpSystemsParams", TAccRule::EnabledWhen2},
};

// Hidden at creation; only the service switch [Service] ShowHiddenActions=1 shows them again.
const char *const HiddenAtCreate[] = {"acImportExcel", "acPrintPresets", "acImportShape",
                                      "acImportMapInfo", "acEditorNewRegulDH", "acShaibsRes", "acReports"};
// Disabled at first show (the window state enables some of them later).
const char *const DisabledAtShow[] = {"acCTPDisp",
                                      "acShowDispPotr", "acShowDispIstok", "acHighwaysView", "acPotrDisp"};
// These make sense only with a child window open; UpdateWindowActions switches them together by
// whether the MDI area has any.
const char *const WindowActions[] = {"WindowTileHorizontal1", "WindowTileVertical1", "WindowCascade1",
                                     "WindowArrange1", "WindowClose1", "acCloseAll"};
// Zero-based position of the editor page on the ribbon. The access rules and the switch between
// the viewing and editing modes address the page by this number, so it must follow the order of
// MainRibbonTabs().
constexpr int EditorTab = 1;

// Deletes the window at once instead of waiting for the event loop. Deleting null does nothing, so
// the function may be called when no loading window is open.
void ReleaseLogoForm()
{
    delete LogoForm.data();
    LogoForm = nullptr;
}

// The first schematic window is drawn once the first show has loaded what it shows (the loading
// window stands in front meanwhile), not once more for every step that lets events run; drawing
// resumes before anything asks the user.
class TDrawAfterLoad
{
public:
    // Only a window whose updates are still on is taken. With two holds on one window the inner
    // one therefore changes nothing, and drawing resumes when the outer one ends.
    explicit TDrawAfterLoad(QWidget *Window) : fWindow(Window), fHeld(Window->updatesEnabled())
    {
        if (fHeld)
            fWindow->setUpdatesEnabled(false);
    }
    ~TDrawAfterLoad()
    {
        // The guarded pointer turns null if the window was deleted during the load, and there is
        // then nothing to switch on again.
        if (fHeld && fWindow)
            fWindow->setUpdatesEnabled(true);
    }
    TDrawAfterLoad(const TDrawAfterLoad &) = delete;
    TDrawAfterLoad &operator=(const TDrawAfterLoad &) = delete;

private:
    QPointer<QWidget> fWindow;
    bool fHeld;
};

} // namespace

// A header button of fixed height over a body that takes the remaining space. Because the header
// is exactly CollapsedHeight high, setting the panel to that height leaves just the strip to click
// on; ShowCollapsible hides the body to match.
TCollapsePanel::TCollapsePanel(const QString &name, const QString &caption, int height, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    Header = new QToolButton(this);
    Header->setText(caption);
    Header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Header->setAutoRaise(true);
    Header->setFixedHeight(CollapsedHeight);
    Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(Header);
    Body = new QWidget(this);
    Body->setObjectName(name + QStringLiteral("Body"));
    v->addWidget(Body, 1);
    SetPanelHeight(height);
}

// The order of the calls matters. CreateActions refreshes the window commands from the MDI area
// made by BuildLayout, and BuildRibbon takes its buttons and menus from the finished actions.
// MainCForm is set only after that, so code that reaches the window through it finds the widgets
// and actions in place.
TMainCForm::TMainCForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainCForm"));
    setWindowTitle(QStringLiteral("Вельмор - Клиент"));
    // Every window of the program without an icon of its own shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
    UseProgramIconTheme();
    setWindowIcon(ProgramIcon());
    BuildLayout();
    StartupMark("layout built");
    CreateActions();
    StartupMark("actions created");
    InstallEdgeMenus();
    InstallElemLinkTool();
    InstallTKOMenus();
    StartupMark("menus installed");
    EdgeLinks.SetSchemWindowsCursor = [](bool Busy) { SetSchemWindowsCursor(Busy); };
    BuildRibbon();
    StartupMark("ribbon built");
    // Starting values in milliseconds; no timer runs yet. Connect starts PingTimer, possibly with
    // another interval, and the server's shutdown callback starts ShutDownTimer.
    PingTimer.setInterval(40000);
    ShutDownTimer.setInterval(1000);
    UpdateSchemTimer.setInterval(3000);
    connect(&PingTimer, &QTimer::timeout, this, &TMainCForm::PingTimerTimer);
    connect(&ShutDownTimer, &QTimer::timeout, this, &TMainCForm::ShutDownTimerTimer);
    connect(&UpdateSchemTimer, &QTimer::timeout, this, &TMainCForm::UpdateSchemTimerTimer);
    PlaceOnScreen(false);
    MainCForm = this;
    // These two hold this window directly, so the destructor has to reset them. The callbacks that
    // go through MainCForm instead find null after the window is gone and then do nothing or
    // return null.
    SchemWindows.All = [this] { return SchemForms(); };
    SchemWindows.Active = [this] { return GetActiveSchemForm(); };
    // The main window owns the data cards and shows the properties of the element in edit.
    SchemObjectLinks.MainWindow = [] { return static_cast<QWidget *>(MainCForm); };
    SchemObjectLinks.ShowPropertiesPanel = [](bool Visible) {
        if (MainCForm)
            MainCForm->ShowPropertiesPanel(Visible);
    };
    MainServices.Action = [](const QString &name) -> QAction * { return MainCForm ? MainCForm->Action(name) : nullptr; };
    MainServices.LabelsGallery = []() -> TRibbonGallery * { return MainCForm ? MainCForm->LabelsGallery : nullptr; };
    MainServices.OpenMDIForm = [](const QString &name, const std::function<QWidget *(QWidget *)> &create) -> QWidget * {
        return MainCForm ? MainCForm->OpenMDIForm(name, create) : nullptr;
    };
    // The state of the window lives with the objects manager.
    if (!ObjectsManadger)
        CreateObjectsManadger();
    // The services below let code elsewhere reach the window without knowing its class. Each looks
    // MainCForm up at the time of the call, so none of them keeps a pointer that could outlive the
    // window.
    MainServices.SetActiveKontur = [](int id, const QString &caption, bool doLoad) {
        if (MainCForm)
            MainCForm->SetActiveKontur(id, caption, doLoad);
    };
    MainServices.SetActiveIstok = [](TSchemObject *istok, int type) {
        if (MainCForm)
            MainCForm->SetActiveIstok(istok, TObjType(type));
    };
    MainServices.ApplyAccessRules = [] {
        if (MainCForm)
            MainCForm->ApplyAccessRules();
    };
    MainServices.FillTKOTypes = [](int Owner) {
        if (MainCForm)
            MainCForm->FillTKOTypes(Owner);
    };
    MainServices.UpdateKoefTeplo = [] {
        if (MainCForm)
            MainCForm->UpdateKoefTeplo(MainCForm->TeploKoefCB->currentData().toInt());
    };
}

TMainCForm::~TMainCForm()
{
    // Child windows are destroyed after this body: their signals must not reach this window.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(MdiArea, nullptr, this, nullptr);
    disconnect(FormsTabSet, nullptr, this, nullptr);
    for (QWidget *w : fTabForms)
        disconnect(w, nullptr, this, nullptr);
    fTabForms.clear();
    // Only the window that the global pointer names clears the shared links. Destroying some other
    // instance leaves the links of the current one working.
    if (MainCForm == this) {
        MainCForm = nullptr;
        SchemWindows = {};
        LoadingWindowLinks = {};
        SchemObjectLinks.MainWindow = nullptr;
        SchemObjectLinks.ShowPropertiesPanel = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout, actions and ribbon.

void TMainCForm::BuildLayout()
{
    // From top to bottom the centre holds the extra functions panel, the tab row and a horizontal
    // splitter. The left side of that splitter is itself a vertical one, with the MDI area over
    // the message panel; the right side stacks properties, bookmarks, navigation and layers.
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    DopFuncsPanel = new QWidget(central);
    DopFuncsPanel->setObjectName(QStringLiteral("DopFuncsPanel"));
    v->addWidget(DopFuncsPanel);

    auto *tabRow = new QWidget(central);
    tabRow->setObjectName(QStringLiteral("FormsTabRow"));
    tabRow->setAttribute(Qt::WA_StyledBackground, true);
    tabRow->setStyleSheet(QStringLiteral("#FormsTabRow { background: rgb(83,83,83); }"
                                         "QTabBar { font-family: Tahoma; font-size: 13px; }"
                                         "QTabBar::tab { color: #f0f0f0; background: rgb(83,83,83); padding: 3px 10px; }"
                                         "QTabBar::tab:selected { background: #e8e8e8; color: #202020; }"
                                         "QToolButton { color: #f0f0f0; border: none; padding: 0 6px; }"));
    tabRow->setFixedHeight(25);
    auto *h = new QHBoxLayout(tabRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    FormsTabSet = new QTabBar(tabRow);
    FormsTabSet->setObjectName(QStringLiteral("FormsTabSet"));
    FormsTabSet->setDrawBase(false);
    FormsTabSet->setExpanding(false);
    FormsTabSet->setFocusPolicy(Qt::NoFocus);
    h->addWidget(FormsTabSet);
    h->addStretch(1);
    auto button = [&](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = new QToolButton(tabRow);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        h->addWidget(b);
    };
    button(MinimizeMDIBtn, "MinimizeMDIBtn", QStringLiteral("_"), QStringLiteral("Свернуть текущее окно"));
    button(MaximizeMDIBtn, "MaximizeMDIBtn", QStringLiteral("□"), QStringLiteral("Развернуть текущее окно"));
    button(CloseMDIBtn, "CloseMDIBtn", QStringLiteral("×"), QStringLiteral("Закрыть текущее окно"));
    button(ViewFuncPanelBtn, "ViewFuncPanelBtn", QStringLiteral("▸"), QStringLiteral("Отображать справа панель служебных окон программы"));
    connect(MinimizeMDIBtn, &QToolButton::clicked, this, &TMainCForm::MinimizeMDIBtnClick);
    connect(MaximizeMDIBtn, &QToolButton::clicked, this, &TMainCForm::MaximizeMDIBtnClick);
    connect(CloseMDIBtn, &QToolButton::clicked, this, &TMainCForm::CloseMDIBtnClick);
    connect(ViewFuncPanelBtn, &QToolButton::clicked, this, &TMainCForm::ViewFuncPanelBtnClick);
    connect(FormsTabSet, &QTabBar::currentChanged, this, &TMainCForm::FormsTabSetChange);
    v->addWidget(tabRow);

    RightPanelSplitter = new QSplitter(Qt::Horizontal, central);
    RightPanelSplitter->setObjectName(QStringLiteral("RightPanelSplitter"));
    HSplitter = new QSplitter(Qt::Vertical, RightPanelSplitter);
    HSplitter->setObjectName(QStringLiteral("HSplitter"));
    MdiArea = new QMdiArea(HSplitter);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setViewMode(QMdiArea::SubWindowView);
    MdiArea->setBackground(QColor(128, 128, 128));
    // The work area shrinks with the window on a small screen (its children scroll), rather than
    // holding the window wider than the screen.
    MdiArea->setMinimumSize(160, 120);
    LogsPanel = new QWidget(HSplitter);
    LogsPanel->setObjectName(QStringLiteral("LogsPanel"));
    LogsPanel->setMinimumHeight(60);
    HSplitter->setStretchFactor(0, 1);
    HSplitter->setSizes({600, 110});

    FuncWindowsPanel = new QWidget(RightPanelSplitter);
    FuncWindowsPanel->setObjectName(QStringLiteral("FuncWindowsPanel"));
    FuncWindowsPanel->setMinimumWidth(200);
    auto *fv = new QVBoxLayout(FuncWindowsPanel);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(2);
    PropertiesPanel = new TCollapsePanel(QStringLiteral("PropertiesPanel"), QStringLiteral("Свойства"), 120, FuncWindowsPanel);
    BookMarksPanel = new TCollapsePanel(QStringLiteral("BookMarksPanel"), QStringLiteral("Закладки"), 120, FuncWindowsPanel);
    // The click decides by the measured height and not by a flag of its own: a panel no higher
    // than its header strip is opened, a higher one is collapsed. Code that changes the panel by
    // other ways therefore cannot get out of step with the button.
    connect(PropertiesPanel->Header, &QToolButton::clicked, this,
            [this] { ShowPropertiesPanel(PropertiesPanel->PanelHeight() <= TCollapsePanel::CollapsedHeight); });
    connect(BookMarksPanel->Header, &QToolButton::clicked, this,
            [this] { ShowBookmarksPanel(BookMarksPanel->PanelHeight() <= TCollapsePanel::CollapsedHeight); });
    NavigationPanel = new QWidget(FuncWindowsPanel);
    NavigationPanel->setObjectName(QStringLiteral("NavigationPanel"));
    NavigationPanel->setMinimumHeight(120);
    LayersPanel = new QWidget(FuncWindowsPanel);
    LayersPanel->setObjectName(QStringLiteral("LayersPanel"));
    // filled by the layers panel at first show (its own header strip "Слои")
    new QVBoxLayout(LayersPanel);
    LayersPanel->layout()->setContentsMargins(0, 0, 0, 0);
    fv->addWidget(PropertiesPanel);
    fv->addWidget(BookMarksPanel);
    fv->addWidget(NavigationPanel);
    fv->addWidget(LayersPanel, 1);
    RightPanelSplitter->setStretchFactor(0, 1);
    RightPanelSplitter->setSizes({1040, 240});
    v->addWidget(RightPanelSplitter, 1);
    setCentralWidget(central);

    // The signal also comes with null when no child window is active any more. The tab is then
    // left alone and only the window commands are refreshed.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *s) {
        if (s && s->widget())
            ActiveForm(s->widget());
        UpdateWindowActions();
    });
    // Activating a registered free window selects its tab.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // TabIndexOf knows only windows registered by AddForm, so focus moving into a dialog
        // without a tab changes nothing.
        if (now && now->window() != this && TabIndexOf(now->window()) >= 0)
            ActiveForm(now->window());
    });

    // Ribbon controls.
    PeriodCB = new QCheckBox(QStringLiteral("Период"), this);
    PeriodCB->setObjectName(QStringLiteral("PeriodCB"));
    PeriodDTP = new QDateEdit(QDate::currentDate(), this);
    PeriodDTP->setObjectName(QStringLiteral("PeriodDTP"));
    PeriodDTP->setCalendarPopup(true);
    KonturEdit = new QLineEdit(this);
    KonturEdit->setObjectName(QStringLiteral("KonturEdit"));
    KonturEdit->setReadOnly(true);
    KonturEdit->setMinimumWidth(150);
    NetworksCB = new QComboBox(this);
    NetworksCB->setObjectName(QStringLiteral("NetworksCB"));
    NetworksCB->setMinimumWidth(150);
    TKO_TypesCB = new QComboBox(this);
    TKO_TypesCB->setObjectName(QStringLiteral("TKO_TypesCB"));
    TKO_TypesCB->setMinimumWidth(160);
    connect(TKO_TypesCB, &QComboBox::currentIndexChanged, this, [this](int i) { TKO_TypesCBChange(i); });
    // Choosing the active type again reaches the handler too, which leaves it as it is.
    connect(TKO_TypesCB, &QComboBox::activated, this, [this](int i) { TKO_TypesCBChange(i); });
    TemperEdit = new QLineEdit(QStringLiteral("0"), this);
    TemperEdit->setObjectName(QStringLiteral("TemperEdit"));
    TemperEdit->setToolTip(QStringLiteral("Температура наружного воздуха"));
    TemperEdit->setMaximumWidth(70);
    // The damage procedure reads the typed outdoor temperature.
    EdgeLinks.OutdoorTemperatureText = [edit = QPointer<QLineEdit>(TemperEdit)] { return edit ? edit->text() : QString(); };
    TeploKoefCB = new QComboBox(this);
    TeploKoefCB->setObjectName(QStringLiteral("TeploKoefCB"));
    TeploKoefCB->setMinimumWidth(160);
    HelpMenu = new QMenu(this);
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    LabelsGallery = new TRibbonGallery(this);
    LabelsGallery->setObjectName(QStringLiteral("LabelsGallery"));
    ThemeMapsList = new QMenu(this);
    ThemeMapsList->setObjectName(QStringLiteral("ThemeMapsList"));

    // The box is read-only and serves as a button: eventFilter turns a left click on it into
    // KonturEditClick.
    KonturEdit->installEventFilter(this);
    // The activated signal reports only a choice made by the user, so filling the list from code
    // does not run the handler.
    connect(NetworksCB, &QComboBox::activated, this, [this] { RunShowingErrors([this] { NetworksCBChange(); }); });
    // Unlike activated, dateChanged and toggled are also sent when code writes a new value.
    // ApplySettings raises fWritingPeriod around such a write.
    connect(PeriodDTP, &QDateEdit::dateChanged, this, [this] { RunShowingErrors([this] { PeriodDTPChange(); }); });
    connect(PeriodCB, &QCheckBox::toggled, this, [this] { RunShowingErrors([this] { PeriodDTPChange(); }); });
}

// Makes an action for each definition first and attaches the handlers afterwards, because
// WireAction ignores a name that has no action yet. An action that never gets a handler stays
// disabled, see UpdateActionEnabled.
void TMainCForm::CreateActions()
{
    for (const TActionDef &d : MainActionDefs()) {
        auto *a = new QAction(QString::fromUtf8(d.Caption), this);
        const QString name = QString::fromLatin1(d.Name);
        const QString hint = QString::fromUtf8(d.Hint);
        a->setObjectName(name);
        a->setStatusTip(hint);
        a->setToolTip(TRibbon::ScreenTip(a->text(), hint));
        a->setProperty("Category", QString::fromUtf8(d.Category));
        a->setIcon(ActionIcon(name, a->text()));
        if (*d.Shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setProperty("GroupIndex", d.GroupIndex);
        a->setProperty("AutoCheck", d.AutoCheck);
        // The Checked value of a definition counts only when one of these three marks makes the
        // action checkable.
        if (d.AutoCheck || d.GroupIndex || d.Toggle) {
            a->setCheckable(true);
            a->setChecked(d.Checked);
        }
        if (d.GroupIndex == 1) {
            // the mode pair: one of the two is always checked
            QActionGroup *&g = fActionGroups[d.GroupIndex];
            if (!g) {
                g = new QActionGroup(this);
                g->setExclusive(true);
            }
            g->addAction(a);
        } else if (d.GroupIndex) {
            // a group of which one at most is checked: checking one unchecks the others
            fActionGroupMembers[d.GroupIndex] << a;
            connect(a, &QAction::toggled, this, [this, a, gi = d.GroupIndex](bool on) {
                // Unchecking the others sends toggled again with false, which ends here, so the
                // group cannot call itself in a circle. Since toggled is used and not triggered, a
                // check set from code clears the group as well.
                if (!on)
                    return;
                for (QAction *o : std::as_const(fActionGroupMembers[gi]))
                    if (o != a)
                        o->setChecked(false);
            });
        }
        // An action without automatic checking keeps its check mark through a click; its
        // handler sets it.
        const bool keepCheck = a->isCheckable() && !d.AutoCheck && d.GroupIndex != 1;
        connect(a, &QAction::triggered, this, [this, name, a, keepCheck](bool checked) {
            if (keepCheck) {
                // Qt has already flipped the mark, so checked holds the new state and its inverse
                // the old one. A click on a checked action arrives with false and is put back to
                // true before the handler runs; the handler thus sees the state from before the
                // click.
                const QSignalBlocker block(a);
                a->setChecked(!checked);
            }
            // The handler is looked up at each click, so one that is wired or replaced later takes
            // effect without a new connection.
            const auto it = fHandlers.constFind(name);
            if (it != fHandlers.constEnd() && *it)
                (*it)();
        });
        addAction(a); // shortcuts work while the main window is active
        fActions.insert(name, a);
        UpdateActionEnabled(a);
    }
    WireAction(QStringLiteral("acCloseAll"), [this] { acCloseAllExecute(); });
    WireAction(QStringLiteral("WindowArrange1"), [this] { WindowArrange1Execute(); });
    WireAction(QStringLiteral("WindowCascade1"), [this] { MdiArea->cascadeSubWindows(); });
    WireAction(QStringLiteral("WindowTileHorizontal1"), [this] { TileWindows(Qt::Vertical); });
    WireAction(QStringLiteral("WindowTileVertical1"), [this] { TileWindows(Qt::Horizontal); });
    WireAction(QStringLiteral("WindowClose1"), [this] {
        if (QMdiSubWindow *s = MdiArea->activeSubWindow())
            CloseForm(s->widget());
    });
    WireAction(QStringLiteral("acMsgForm"), [this] { acMsgFormExecute(); });
    WireCalcActions();
    WireTableActions();
    WireAction(QStringLiteral("acBookmarks"), [this] { acBookmarksExecute(); });
    WireAction(QStringLiteral("acHelpShow"), [this] { acHelpShowExecute(); });
    WireAction(QStringLiteral("acInfoObjMode"), [this] { acInfoObjModeExecute(); });
    WireAction(QStringLiteral("acEditObjMode"), [this] { acEditObjModeExecute(); });
    WireAction(QStringLiteral("acMoveScreen"), [this] { acMoveScreenExecute(); });
    WireAction(QStringLiteral("acSystemCoordinates"), [this] { acSystemCoordinatesExecute(); });
    WireAction(QStringLiteral("acReprojectObject"), [this] { acReprojectObjectExecute(); });
    WireAction(QStringLiteral("Action5"), [this] { Action5Execute(); });
    WireAction(QStringLiteral("acSelectObject"), [this] { RunShowingErrors([this] { acSelectObjectExecute(); }); });
    WireAction(QStringLiteral("acParams"), [this] { RunShowingErrors([this] { acParamsExecute(this); }); });
    // Without the hook no handler is stored, and the command stays disabled instead of doing
    // nothing when chosen. The hook must be set before this window is constructed.
    if (MainHooks.CreateSchemForm)
        WireAction(QStringLiteral("acNewWindow"), [this] { acNewWindowExecute(); });
    WireAction(QStringLiteral("acSymbolsParams"), [this] {
        RunShowingErrors([this] {
            OpenMDIForm(QStringLiteral("SymbolsForm"), [](QWidget *owner) -> QWidget * { return new TSymbolsForm(owner, stmGis); });
        });
    });
    TSelectSymbolForm::ShowSymbolsForm = [](QWidget *Owner) { TSymbolsForm::ShowModal(Owner, stmGis); };
    WireEditorActions();
    WireViewActions();
    WireServiceActions();
    // Handlers registered from outside come after the window's own, and inserting a name again
    // replaces its handler, so an entry here overrides one wired above. The table is read just
    // once, which is why it has to be filled before the constructor runs.
    for (auto it = MainHooks.Actions.cbegin(); it != MainHooks.Actions.cend(); ++it)
        WireAction(it.key(), it.value());
    WireModeActions();
    UpdateWindowActions();
}

void TMainCForm::BuildRibbon()
{
    MainMenuRibbon = new TRibbon(this);
    setMenuWidget(MainMenuRibbon);
    // Only the page in sight is made at start-up; the actions stand for the others' buttons
    // (keys, menus and look-ups work without them) until a page is shown or asked for.
    for (const TRibbonTabDef &t : MainRibbonTabs()) {
        TRibbonPage *page = MainMenuRibbon->AddTab(QString::fromUtf8(t.Caption), QString::fromLatin1(t.KeyTip));
        // The maker keeps a reference to the definition and may run much later, so the list behind
        // MainRibbonTabs() has to live as long as the ribbon does.
        page->SetMaker([this, &t](TRibbonPage &p) { MakeRibbonPage(p, t); });
    }
    // drop-downs nested in drop-downs carry their list as the action's menu
    for (const TRibbonSubMenuDef &m : RibbonSubMenus()) {
        QAction *a = Action(QString::fromLatin1(m.Action));
        if (!a)
            continue;
        auto *menu = new QMenu(this);
        // A name without an action is passed over, and the menu then simply has one entry less.
        for (const QString &n : QString::fromLatin1(m.Items).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (QAction *x = Action(n))
                menu->addAction(x);
        a->setMenu(menu);
    }
    // Both go into one column of a group without a caption. The page may not be made yet;
    // PlaceOnRibbon then keeps the controls until it is.
    PlaceOnRibbon("Схема", "#view", PeriodCB);
    PlaceOnRibbon("Схема", "#view", PeriodDTP);
    PlaceOnRibbon("Схема", "#kontur", KonturEdit, QStringLiteral("Контур"), true);
    PlaceOnRibbon("Схема", "#kontur", NetworksCB, QStringLiteral("Сеть"));
    PlaceOnRibbon("Расчет", "#temper", TemperEdit, QStringLiteral("Температура воздуха"));
    PlaceOnRibbon("Расчет", "#temper", TeploKoefCB, QStringLiteral("Тепл. коэф."));
    BuildEditorControls();
    PlaceOnRibbon("Отходы", "Отображение", TKO_TypesCB, QStringLiteral("Тип"));
    auto *appMenu = new QMenu(this);
    appMenu->addAction(Action(QStringLiteral("acParams")));
    // Commands kept off the ribbon: the practical questions and the service desk.
    appMenu->addAction(Action(QStringLiteral("acQuestShow")));
    appMenu->addAction(Action(QStringLiteral("acDesk")));
    MainMenuRibbon->SetApplicationMenu(QStringLiteral("Прошлые объекты"), appMenu);
    MainMenuRibbon->OnTabChange = [this](int n, int o) { return MainMenuRibbonTabChange(n, o); };
}

// Puts a control into a group of a page. A page that is already made takes it at once; otherwise
// the control becomes a child of the page and waits in fRibbonControls until MakeRibbonPage places
// it. An unknown page leaves the control where it was.
void TMainCForm::PlaceOnRibbon(const char *Tab, const char *Group, QWidget *Control, const QString &Label, bool NewColumn)
{
    const QString tab = QString::fromUtf8(Tab);
    TRibbonPage *page = MainMenuRibbon->Page(MainMenuRibbon->IndexOf(tab));
    if (!page)
        return;
    if (!page->Made()) {
        // hidden with its page meanwhile
        Control->setParent(page);
        fRibbonControls.append({tab, QString::fromUtf8(Group), Control, Label, NewColumn});
        return;
    }
    if (TRibbonGroup *g = page->Group(QString::fromUtf8(Group))) {
        if (NewColumn)
            g->NewColumn();
        g->AddControl(Control, Label);
    }
}

// Fills a page when it is first needed: the groups, then the buttons, then the waiting controls,
// and at the end the state rules. The groups have to come first, since everything else is added by
// looking up its group.
void TMainCForm::MakeRibbonPage(TRibbonPage &Page, const TRibbonTabDef &Tab)
{
    for (const char *g : Tab.Groups) {
        const QString key = QString::fromUtf8(g);
        // A key that begins with "#" gives a group without a caption. In other keys the part
        // before "#" is the caption, and what follows only tells groups apart: "#view" shows no
        // text, and a key such as "A#2" would show "A".
        Page.AddGroup(key.startsWith(QLatin1Char('#')) ? QString() : key.section(QLatin1Char('#'), 0, 0), key);
    }
    for (const TRibbonItemDef &it : MainRibbonItems()) {
        // The texts are compared, not the pointers, because equal literals in different tables
        // need not share an address.
        if (std::strcmp(it.Tab, Tab.Caption) != 0)
            continue;
        TRibbonGroup *g = Page.MadeGroup(QString::fromUtf8(it.Group));
        QAction *a = Action(QString::fromLatin1(it.Action));
        if (!g || !a)
            continue;
        switch (it.Kind) {
        case TRibbonItemKind::Large: g->AddLargeButton(a); break;
        case TRibbonItemKind::Small: g->AddSmallButton(a); break;
        case TRibbonItemKind::Picture: g->AddSmallButton(a)->setToolButtonStyle(Qt::ToolButtonIconOnly); break;
        case TRibbonItemKind::DropDown:
        case TRibbonItemKind::Split: {
            QList<QAction *> items;
            for (const QString &n : QString::fromLatin1(it.Items).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (n == QLatin1String("-")) { // a separator in the list
                    items << new QAction(this);
                    items.last()->setSeparator(true);
                } else if (QAction *x = Action(n)) {
                    items << x;
                }
            QToolButton *b = g->AddDropDown(a, items, it.Kind == TRibbonItemKind::Split && items.isEmpty(),
                                            it.Kind == TRibbonItemKind::Split);
            // Three drop-downs show lists that are filled while the program runs, so their own
            // menus take the place of the one built from the item names. Help is filled by
            // FillHelpMenu.
            if (a->objectName() == QLatin1String("acHelpShow"))
                b->setMenu(HelpMenu);
            if (a->objectName() == QLatin1String("acLabels"))
                b->setMenu(LabelsGallery);
            if (a->objectName() == QLatin1String("acThemeMaps"))
                b->setMenu(ThemeMapsList);
            break;
        }
        }
    }
    const QString caption = QString::fromUtf8(Tab.Caption);
    for (const TRibbonControl &c : std::as_const(fRibbonControls))
        if (c.Tab == caption)
            if (TRibbonGroup *g = Page.MadeGroup(c.Group)) {
                if (c.NewColumn)
                    g->NewColumn();
                g->AddControl(c.Control, c.Label);
            }
    // The entries of this page are used up. Leaving them in the list would keep pointers that are
    // of no further use, as a page is filled once.
    fRibbonControls.removeIf([&caption](const TRibbonControl &c) { return c.Tab == caption; });
    if (caption == QStringLiteral("Редактор")) {
        // `EditorTypes_RG`: found by its caption, its object name is its key on the page
        SetPendingAreaType(0);
        // The editor panels come up hidden; the editor manager shows those of the element in edit.
        for (TRibbonGroup *g : Page.Groups())
            if (!QStringList{QStringLiteral("Опции"), QStringLiteral("Операции"), QStringLiteral("Типы элементов")}.contains(g->Caption()))
                g->SetShown(false);
    }
    // A page made after the last UpdateRibbonState has missed its group rules, so the remembered
    // state is applied to it now. Before the first update there is no state and the groups stay as
    // made.
    if (fRibbonState)
        ApplyRibbonGroupRules(*fRibbonState);
}

// Returns null for an unknown name. Many callers pass a fixed name and use the result unchecked,
// so renaming or dropping an action definition means searching for its name in the code.
QAction *TMainCForm::Action(const QString &name) const
{
    return fActions.value(name);
}

namespace {
// Each reason against an action has a bit of its own, so lifting one leaves the others. With both
// access and state against it an action holds 1 | 2 = 3; when the state allows it again 1 remains,
// and it is still disabled.
enum TActionFlag
{
    AccessDisabled = 1,
    StateDisabled = 2,
    AccessHidden = 4,
    StateHidden = 8
};

int LayerBit(TMainCForm::TActionLayer Layer, TActionFlag access, TActionFlag state)
{
    return Layer == TMainCForm::TActionLayer::Access ? access : state;
}
} // namespace

// An action is enabled when neither layer forbids it and a handler is stored. The handler test
// also keeps commands without any function grey, whatever the rules say.
void TMainCForm::UpdateActionEnabled(QAction *a)
{
    const int f = fActionFlags.value(a->objectName());
    a->setEnabled(!(f & (AccessDisabled | StateDisabled)) && fHandlers.contains(a->objectName()));
}

void TMainCForm::ApplyActionFlags(QAction *a)
{
    UpdateActionEnabled(a);
    a->setVisible(!(fActionFlags.value(a->objectName()) & (AccessHidden | StateHidden)));
}

// The argument clear carries the wanted state, enabled or visible: true takes the restriction
// away, false sets it. Names without an action return early and leave no entry in the flag table.
void TMainCForm::SetActionFlag(const QString &name, int bit, bool clear)
{
    QAction *a = Action(name);
    if (!a)
        return;
    int &f = fActionFlags[name];
    f = clear ? f & ~bit : f | bit;
    ApplyActionFlags(a);
}

void TMainCForm::SetActionEnabled(TActionLayer Layer, const QString &name, bool enabled)
{
    SetActionFlag(name, LayerBit(Layer, AccessDisabled, StateDisabled), enabled);
}

void TMainCForm::SetActionVisible(TActionLayer Layer, const QString &name, bool visible)
{
    SetActionFlag(name, LayerBit(Layer, AccessHidden, StateHidden), visible);
}

// Asks one layer alone. True does not mean the action can be used, because the other layer or a
// lacking handler may still keep it disabled.
bool TMainCForm::ActionEnabledBy(TActionLayer Layer, const QString &name) const
{
    return !(fActionFlags.value(name) & LayerBit(Layer, AccessDisabled, StateDisabled));
}

bool TMainCForm::ActionVisibleBy(TActionLayer Layer, const QString &name) const
{
    return !(fActionFlags.value(name) & LayerBit(Layer, AccessHidden, StateHidden));
}

// The page appears only when neither layer hides it. If access hides the editor the value is 1; a
// state rule that wants to show it clears bit 2, the value stays 1 and the page stays hidden.
void TMainCForm::SetTabVisible(TActionLayer Layer, int index, bool visible)
{
    int &f = fTabHidden[index];
    const int bit = Layer == TActionLayer::Access ? 1 : 2;
    f = visible ? f & ~bit : f | bit;
    MainMenuRibbon->SetTabVisible(index, f == 0);
}

// Finds a group through the table of names. The result is null for an unknown name or an absent
// page, so callers test it before use.
TRibbonGroup *TMainCForm::RibbonGroup(const QString &name) const
{
    for (const TRibbonGroupName &g : RibbonGroupNames()) {
        if (name != QLatin1String(g.Name))
            continue;
        const TRibbonPage *p = MainMenuRibbon->Page(MainMenuRibbon->IndexOf(QString::fromUtf8(g.Tab)));
        return p ? p->MadeGroup(QString::fromUtf8(g.Key)) : nullptr;
    }
    return nullptr;
}

// Gathers what the ribbon rules may ask about. An id of 0 or less counts as nothing chosen, which
// covers the -1 that FormShow writes for no contour.
TRibbonStateInput TMainCForm::RibbonStateInput() const
{
    TRibbonStateInput s;
    s.C = ObjectsManadger->ActiveKontur.Id > 0;
    s.S = ObjectsManadger->ActiveIstok.Id > 0;
    s.N = ObjectsManadger->ActiveNetwork.Id > 0;
    s.B = ObjectsManadger->ActiveNetwork.Base;
    s.TKO = ObjectsManadger->ActiveTKO.Id > 0;
    s.LocalSC = SystemCoord->IsLocal();
    return s;
}

// Group rules act on the groups directly and use no access or state flags, so where two rules set
// the same property of a group the later one in the table wins. Both UpdateRibbonState and
// MakeRibbonPage come here.
void TMainCForm::ApplyRibbonGroupRules(const TRibbonStateInput &State)
{
    for (const TRibbonStateRule &r : RibbonStateRules()) {
        if (r.Target != TRibbonTarget::Group)
            continue;
        const bool on = r.When(State);
        for (const QString &name : QString::fromUtf8(r.Names).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (TRibbonGroup *g = RibbonGroup(name)) {
                if (r.Prop == TRibbonProp::Visible)
                    g->SetShown(on);
                else
                    g->setEnabled(on);
            }
    }
}

// To be called after a change of the active contour, source, network or coordinate system, since
// nothing here watches them. Tabs and actions are changed in the state layer only, so the user's
// access restrictions survive every call.
void TMainCForm::UpdateRibbonState()
{
    const TRibbonStateInput state = RibbonStateInput();
    // Remembered for pages that are made later; MakeRibbonPage applies it to their groups.
    fRibbonState = state;
    ApplyRibbonGroupRules(state);
    for (const TRibbonStateRule &r : RibbonStateRules()) {
        const bool on = r.When(state);
        const bool visible = r.Prop == TRibbonProp::Visible;
        for (const QString &name : QString::fromUtf8(r.Names).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            switch (r.Target) {
            case TRibbonTarget::Tab: {
                const int i = MainMenuRibbon->IndexOf(name);
                // For tabs only visibility rules have an effect, and a caption that is not on the
                // ribbon gives a negative index and is skipped.
                if (i >= 0 && visible)
                    SetTabVisible(TActionLayer::State, i, on);
                break;
            }
            // Groups were dealt with by ApplyRibbonGroupRules above.
            case TRibbonTarget::Group:
                break;
            case TRibbonTarget::Action:
                if (visible)
                    SetActionVisible(TActionLayer::State, name, on);
                else
                    SetActionEnabled(TActionLayer::State, name, on);
                break;
            }
        }
    }
    QSet<QString> hinted;
    for (const TRibbonHintRule &h : RibbonHintRules()) {
        const QString name = QString::fromLatin1(h.Action);
        QAction *a = Action(name);
        // The first rule that holds for an action decides its hint, and later ones are skipped, so
        // the order of the table is the order of priority. When no rule holds, the action keeps
        // the hint it had.
        if (!a || hinted.contains(name) || !h.When(state))
            continue;
        hinted.insert(name);
        // a command of a module to come keeps saying which module brings it
        const QString later = a->property("LaterModule").toString();
        a->setStatusTip(QString::fromUtf8(h.Hint)
                        + (later.isEmpty() || ActionWired(name) ? QString() : QStringLiteral(" (станет доступно с модулем ") + later + QLatin1Char(')')));
        a->setToolTip(TRibbon::ScreenTip(a->text(), a->statusTip()));
    }
}

// Stores or replaces the handler of an action and enables it if no flag forbids that. An unknown
// name or an empty function is ignored without a message.
void TMainCForm::WireAction(const QString &name, std::function<void()> handler)
{
    QAction *a = Action(name);
    if (!a || !handler)
        return;
    fHandlers.insert(name, std::move(handler));
    UpdateActionEnabled(a);
}

bool TMainCForm::ActionWired(const QString &name) const
{
    return fHandlers.contains(name);
}

// ---------------------------------------------------------------------------------------------
// Creation.

void BeginLoginAhead()
{
    // Only a login that needs nobody (name and password file given) and that no update check
    // may stop; FormCreate reads the same settings and reports what is wrong with them.
    if (DM || StartOptions.user.isEmpty() || StartOptions.passwordFile.isEmpty())
        return;
    // Each early return from here on is silent and leaves LoginAhead false, so FormCreate makes
    // the connection in the ordinary way.
    const TIniFile ini(ClientIniPath());
    TFTPUpdate ftpUpdate;
    ftpUpdate.Init(ini);
    if (FolderUpdateWanted(ini) || ftpUpdate.Wanted())
        return;
    const TConnectionSettings conn = ReadConnectionSettings(ini);
    QString password;
    if (!conn.fault.isEmpty() || !ReadPasswordFile(StartOptions.passwordFile, password))
        return;
    // FormCreate takes over this same object. Host, port and credentials have to be in place
    // before BeginLogin, which starts the exchange.
    DM = new TDM();
    DM->SConnection1.Host = conn.host;
    DM->SConnection1.Port = conn.port;
    DM->SConnection1.SetCredentials(StartOptions.user, password);
    password.fill(QLatin1Char(' '));
    // the values FormCreate's Login sends: no user yet, the other outputs as they start
    DM->BeginLogin(conn.dbName, 0, CurrRoleId, AllKontursAccess, DynamicLoad, BaseEditAllowed, PingInterval);
    // Set last, so FormCreate skips the credentials only when a login has really been started.
    LoginAhead = true;
}

// The part of the start before the window is shown: updates, settings, login, the links for other
// units and the user's data. It ends the start by throwing EStopProgram with an exit code, 0 after
// an update stop or a cancelled login and another value for wrong settings, no connection or a
// refused login. The caller has to catch it.
void TMainCForm::FormCreate()
{
    DopFuncsPanel->hide();
    for (const char *n : HiddenAtCreate)
        SetActionVisible(TActionLayer::State, QString::fromLatin1(n), false);

    {
        TIniFile ini(ClientIniPath());
        // The service switch shows the commands hidden at creation again.
        if (ini.ReadBool(QStringLiteral("Service"), QStringLiteral("ShowHiddenActions"), false)) {
            for (const char *n : HiddenAtCreate)
                SetActionVisible(TActionLayer::State, QString::fromLatin1(n), true);
            DopFuncsPanel->show();
        }
        // Without an address in the settings the service desk command stays hidden. FormShow
        // repeats the test later in the start.
        DeskUrl = ini.ReadString(QStringLiteral("Service"), QStringLiteral("DeskUrl"), QString()).trimmed();
        SetActionVisible(TActionLayer::State, QStringLiteral("acDesk"), !DeskUrl.isEmpty());
        // Self-update from a folder, then from FTP; either may replace the program and stop it.
        TUpdateEnv updateEnv = TUpdateEnv::Default();
        updateEnv.ShowMessage = [](const QString &t) { ShowMessage(t); };
        updateEnv.ShowWait = [] { ShowWait(); };
        updateEnv.HideWait = [] { HideWait(); };
        // The sizes come as 64-bit numbers and the wait window takes an int, so they are clamped
        // and not cut: 3000000000 becomes 2147483647, and nothing falls below -1.
        updateEnv.SetWaitProgressMax = [](qint64 m) { SetWaitProgressMax(int(qBound(qint64(-1), m, qint64(INT_MAX)))); };
        updateEnv.SetWaitProgress = [](qint64 p) { SetWaitProgress(int(qBound(qint64(-1), p, qint64(INT_MAX)))); };
        if (DoFolderUpdate(ini, updateEnv) == TUpdateResult::Stop)
            throw EStopProgram{0};
        TFTPUpdate ftpUpdate(updateEnv);
        ftpUpdate.Init(ini);
        if (ftpUpdate.CheckUpdate() == TUpdateResult::Stop)
            throw EStopProgram{0};
        CurrUserId = 0;
        IdUserRes = 0;
        const TConnectionSettings conn = ReadConnectionSettings(ini);
        DB_Name = conn.dbName;
        if (!conn.fault.isEmpty()) {
            ShowMessage(conn.fault);
            throw EStopProgram{ExitBadSettings};
        }
        const QString &host = conn.host;
        const int port = conn.port;
        // The login begun while the window was built goes on (BeginLoginAhead).
        const bool ahead = std::exchange(LoginAhead, false) && DM;
        // The flag has been taken and reset in one step, so a login begun early is used once.
        // Otherwise a new data module is made here, before the callbacks are bound to its
        // connection.
        if (!ahead)
            DM = new TDM();
        DM->SConnection1.Port = port;
        ClearServerMsgs();
        // The callback interface is built into the client: the callback object always exists.
        fClient = std::make_unique<TClient>();
        fClient->Hooks.ShowMessage = [](const QString &t) { ShowMessage(t); };
        // The tag becomes the countdown that ShutDownTimerTimer lowers once a second. With start
        // false the number is only stored and no timer is started here.
        fClient->Hooks.ShutDown = [this](int tag, bool start) {
            ShutDownTimerTag = tag;
            if (start)
                ShutDownTimer.start();
        };
        BindCalcProgress(*fClient, this);
        // An id of 0 means that the message belongs to no element, so it gets no link object.
        // Before the message panel exists the text is dropped.
        fClient->Hooks.AddMsg = [](const QString &msg, int id, int objType) {
            if (MsgForm)
                MsgForm->AddMsg(msg, lmtText, true, id != 0 ? new TMsgGlobObj(id, objType) : nullptr);
        };
        // Installed before Connect switches the callbacks on, so one that arrives during the login
        // already finds its handler.
        DM->SConnection1.SetCallbackHandler([this](const vlproto::CallbackMsg &m) { return fClient->Execute(m); });

        // Credentials: from the command line for unattended runs, else asked; the name may be remembered.
        if (!ahead) {
            // A name from the command line wins over the remembered one. In the dialog the
            // remembered name is only a suggestion that the user can change.
            QString user = StartOptions.user.isEmpty() ? ini.ReadString(QStringLiteral("Connection"), QStringLiteral("LastUser"), QString()) : StartOptions.user;
            QString password;
            if (!StartOptions.passwordFile.isEmpty()) {
                // A given password file replaces the dialog altogether. If it cannot be read the
                // start ends with an error code and nobody is asked, so an unattended run does not
                // hang on a dialog.
                if (!ReadPasswordFile(StartOptions.passwordFile, password)) {
                    ShowMessage(QStringLiteral("Не удалось прочитать файл пароля %1").arg(StartOptions.passwordFile));
                    throw EStopProgram{ExitBadSettings};
                }
            } else if (!TLoginForm::Execute(user, password)) {
                throw EStopProgram{0};
            }
            // Only a name the user entered is remembered, never one from the command line, and the
            // file is written only when the name differs from the stored one.
            if (StartOptions.user.isEmpty() && user != ini.ReadString(QStringLiteral("Connection"), QStringLiteral("LastUser"), QString())) {
                ini.WriteString(QStringLiteral("Connection"), QStringLiteral("LastUser"), user);
                ini.UpdateFile();
            }
            DM->SConnection1.SetCredentials(user, password);
            password.fill(QLatin1Char(' '));
        }
        StartupMark("settings read, update checked");
        // Needed in both cases: after an early login it carries on with the exchange already
        // begun, otherwise it opens the connection and logs in from the beginning.
        Connect(host, port);
        StartupMark("logged in");
    }
    FillHelpMenu();
    CallHook(MainHooks.InitMsgForm, LogsPanel);
    SettingsMessageHook = [](const QString &text) { AddMessageLine(text); };
    // What the settings and the coordinate systems steer in this window.
    SettingsLinks.SetMessagesWindowChecked = [](bool checked) {
        if (MainCForm)
            MainCForm->Action(QStringLiteral("acMsgForm"))->setChecked(checked);
    };
    MainServices.UpdateSchemWindows = [] {
        if (MainCForm)
            MainCForm->UpdateSchemWindows();
    };
    SystemCoordServices.UpdateSchemWindows = MainServices.UpdateSchemWindows;
    // The loading window of the schematic loads: the start-up one while it is open, else one
    // made for the load.
    LoadingWindowLinks.Acquire = [this](bool &Created) {
        // Created is true only when no loading window was open, so a caller can tell whether the
        // window was made for its load. During the start-up it gets the existing one.
        Created = !LogoForm;
        if (Created) {
            LogoForm = new TLogoForm(this);
            LogoForm->show();
        }
        return true;
    };
    LoadingWindowLinks.Release = [] { ReleaseLogoForm(); };
    // The changed line alone is painted (the window's own picture and buttons stay), at once no
    // oftener than the loading window allows.
    auto label = [](QLabel *TLogoForm::*which) {
        // A pointer to the member is kept, not the label itself, so each text goes to the loading
        // window that exists at that moment. Windows come and go between loads; with none open the
        // text is dropped.
        return [which](const QString &text) {
            if (LogoForm)
                LogoForm->SetLine(LogoForm->*which, text);
        };
    };
    LoadingWindowLinks.SetStage = label(&TLogoForm::Label1);
    LoadingWindowLinks.SetPercent = [](const QString &text) {
        if (LogoForm)
            LogoForm->ShowPercent(text);
    };
    LoadingWindowLinks.SetPacket = label(&TLogoForm::PacketLab);
    // Opens the gate in UpdateSchemWindows, which repaints nothing while this value is 0.
    idUpdateSchems = 1;
    LogoForm = new TLogoForm(this);
    LogoForm->show();
    // The loading window tells the user to wait: the start-up's steps open no wait window.
    WaitCover = LogoForm.data();
    StartupMark("loading window shown");
    // Has to run before ApplySettings, which copies the settings read here onto the actions and
    // panels.
    RunLoadingSteps();
    ApplySettings();
    StartupMark("settings applied");
    PlaceOnScreen(MainWindowMaximized);
    // Watched only from here on, so focus changes during the steps above cannot start the
    // temperature computation.
    TemperEdit->installEventFilter(this);
}

// Called twice: by the constructor for a first placement, and by FormCreate once it is known
// whether the user left the window maximised. The normal geometry is set in both cases, so there
// is a sensible size to return to from the maximised state.
void TMainCForm::PlaceOnScreen(bool maximized)
{
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr)
        return;
    // The normal size fits the screen's work area with its frame (a tenth left around it) and is
    // centred in it.
    const QRect area = scr->availableGeometry();
    // A work area of 1920 x 1040 gives the full 1280 x 800, since nine tenths of it are larger. On
    // 1024 x 728 the result is 921 x 655.
    const QSize size(qMin(1280, area.width() * 9 / 10), qMin(800, area.height() * 9 / 10));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
    // Maximised: the work area at once, also where no window manager maximises.
    if (maximized) {
        setGeometry(area);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

// Opens the connection and logs in; both failures show a message and throw EStopProgram with their
// own exit code. After a normal return the keep-alive is running, the loss of the socket is
// watched and the status bar names the server.
void TMainCForm::Connect(const QString &host, int port)
{
    DM->SConnection1.Host = host;
    DM->SConnection1.Port = port;
    try {
        DM->SConnection1.Open();
        StartupMark("connected");
    } catch (const EConnectionError &e) {
        qCWarning(lcMain).noquote() << "connection to" << host << port << "failed:" << e.Text();
        ShowMessage(QStringLiteral("Не удалось установить соединение с сервером!"));
        throw EStopProgram{ExitNoConnection};
    }
    DM->SetCallback(true);
    // Login fills the user id, the role, the access switches and the keep-alive interval through
    // its arguments. Only the three codes tested below stop the start; any other value goes on.
    const int code = DM->Login(DB_Name, CurrUserId, CurrRoleId, AllKontursAccess, DynamicLoad, BaseEditAllowed, PingInterval);
    QString text;
    if (code == -10)
        text = QStringLiteral("Версия клиентской части \"Вельмор\" не соответсвует серверной - необходимо обновление!");
    else if (code == -2)
        text = QStringLiteral("Внимание! Пользователь с таким именем уже подключен. Введите другие имя и пароль или нажмите кнопку \"Отмена\"");
    else if (code == -1)
        text = QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля.");
    if (!text.isEmpty()) {
        ShowMessage(text);
        DM->SConnection1.Close();
        throw EStopProgram{ExitLoginRefused};
    }
    // The socket's loss is noticed at once, not at the next keep-alive. Only from here: the
    // server closes a refused login's connection, which is no loss to report.
    connect(&DM->SConnection1, &TSocketConnection::ConnectionLost, this, [this] { ConnectionLost(); });
    // An interval of 0 or less would make the timer fire without a pause or not work at all, so 40
    // seconds are used instead.
    PingTimer.setInterval(PingInterval > 0 ? PingInterval : 40000);
    PingTimer.start();
    // A permanent label: hints of the actions use the message area of the status bar.
    auto *server = new QLabel(ServerLabelText(true), statusBar());
    server->setObjectName(QStringLiteral("ServerLabel"));
    statusBar()->addPermanentWidget(server);
}

// The database and the user are filled in by one call. With separate calls a database name that
// contains "%4" would be taken for the place of the user name.
QString TMainCForm::ServerLabelText(bool connected) const
{
    const QString where = QStringLiteral("%1:%2   База: %3   Пользователь: %4")
                              .arg(DM->SConnection1.Host).arg(DM->SConnection1.Port).arg(DB_Name, DM->SConnection1.UserName());
    return (connected ? QStringLiteral("Сервер: ") : QStringLiteral("Нет связи с сервером: ")) + where;
}

// Builds one menu entry for each help title; each opens the document of the same name in the Help
// folder beside the program. The first title also gives HelpFile, which the help command itself
// opens.
void TMainCForm::FillHelpMenu()
{
    const QStringList &titles = HelpTitles();
    const QString folder = QDir(ProgramDir()).filePath(QStringLiteral("Help"));
    HelpFile = QDir(folder).filePath(titles.value(0) + QStringLiteral(".pdf"));
    // The old entries go first, so a second call does not double the list.
    HelpMenu->clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto *a = HelpMenu->addAction(titles[i]);
        a->setObjectName(QStringLiteral("acHelp%1").arg(i));
        a->setStatusTip(titles[i]);
        a->setProperty("Category", QStringLiteral("Справка"));
        a->setProperty("Tag", i);
        const QString path = QDir(folder).filePath(titles[i] + QStringLiteral(".pdf"));
        // The path is copied into the handler and tested at the click, so a document added or
        // removed while the program runs is noticed.
        connect(a, &QAction::triggered, this, [path] {
            if (!QFileInfo::exists(path) || !OpenDocument(path))
                ShowMessage(QStringLiteral("Не удалось открыть документ справки:\n%1").arg(path));
        });
    }
}

void TMainCForm::LoadingStep(const QString &text)
{
    if (LogoForm)
        LogoForm->Step(text);
}

// Loads what does not depend on the open object: styles, symbols, element metadata and the user's
// settings. Only the caption fonts are guarded here; an exception thrown by another step leaves
// FormCreate.
void TMainCForm::RunLoadingSteps()
{
    LoadingStep(QStringLiteral("Загрузка - Стили линий и символов"));
    CallHook(MainHooks.LoadLineStyles);
    CallHook(MainHooks.LoadSymbols);
    CallHook(MainHooks.LoadFillStyles);
    StartupMark("styles loaded");

    LoadingStep(QStringLiteral("Загрузка - Настройки пользователя..."));
    QCoreApplication::processEvents();
    CallHook(MainHooks.LoadMetaElements);
    StartupMark("element metadata loaded");
    // The caption fonts, this step, the new elements' parameters and the user settings read the
    // user's row in turn: the four reads leave at once.
    const TAheadRead userRow{QStringLiteral("EditUser"), {CurrUserId, 0, QString(), 0}, {&DM->cdsPotrSystem}};
    // The list must hold one request for each later reader of the row, the call below among them.
    // Adding or removing such a reader means changing the number of entries.
    DM->SendAhead({userRow, userRow, userRow, userRow});
    // The start goes on without the caption fonts if they cannot be read.
    try {
        LoadElemFonts();
    } catch (const std::exception &) {
    }
    StartupMark("caption fonts loaded");
    TClientDataSet &ds = DM->cdsPotrSystem;
    DM->AppServerThenOpen(QStringLiteral("EditUser"), {CurrUserId, 0, QString(), 0}, {&ds});
    // The settings may belong to another user's row. For user 7 a stored value of 3 gives 3, while
    // 0 or an absent row gives 7, the user's own id.
    const int res = ds.RecordCount() > 0 ? ds.FieldByName(QStringLiteral("IdUserRes")).AsInteger() : 0;
    IdUserRes = res != 0 ? res : CurrUserId;
    ds.Close();
    ParamSet.Privyazka.Action = Action(QStringLiteral("acPrivyazka"));
    StartupMark("user row read");
    CallHook(MainHooks.LoadDefElemsParams);
    StartupMark("default element parameters loaded");
    FillColorsTable();
    LoadParamSet();
    StartupMark("user settings loaded");
}

void TMainCForm::ApplySettings()
{
    // Setting a check from code does not send triggered, so no command handler runs here. Whatever
    // a handler would do to a panel has to be done by a call of its own, as with
    // ShowBookmarksPanel below.
    auto check = [this](const char *name, bool on) { Action(QString::fromLatin1(name))->setChecked(on); };
    // The message panel follows the check of its action.
    LogsPanel->setVisible(Action(QStringLiteral("acMsgForm"))->isChecked());
    ShowFuncWindowsPanel();
    check("acShowSchem", ParamSet.Bgnd.Schema);
    check("acShowOwnBgnd", ParamSet.Bgnd.Vector);
    check("acShowCapsOwnBgnd", ParamSet.DefParams.CapBgnd);
    if (MainHooks.ActiveMarkerSymbolCaption) {
        const QString cap = MainHooks.ActiveMarkerSymbolCaption();
        if (!cap.isEmpty())
            Action(QStringLiteral("acSetMarkerSymbol"))->setText(QStringLiteral("Текущий символ - ") + cap);
    }
    ParamSet.SelCurrKont = false;
    // Writing the picker sends the same signals as a change by the user, and these lead to
    // PeriodDTPChange. The flag marks the write as the program's own.
    fWritingPeriod = true;
    CallHook(MainHooks.SetPeriodPicker, PeriodCB, PeriodDTP);
    fWritingPeriod = false;
    // A window placed on a monitor this machine does not have goes to the first one.
    const int monitors = int(QGuiApplication::screens().size());
    TWindMonitors &m = ParamSet.WindMonitors;
    // With two monitors the numbers 0 and 1 are kept and a stored 2 becomes 0. With one monitor
    // everything ends at 0.
    for (qint32 *n : {&m.Ish, &m.Res, &m.Poteri, &m.Otchetu, &m.Energy, &m.Params, &m.PezoGraf, &m.TempGraf, &m.Print, &m.KontObj})
        if (*n < 0 || *n > monitors - 1)
            *n = 0;
    // Unlike setChecked, trigger runs the wired handler as a click would.
    Action(QStringLiteral("acUpdate_Privyazki"))->trigger();
    LoadColorsParams();
    // The values from here to the number of washers are fixed at every start, after the settings
    // were loaded, and replace whatever was loaded for them. One of them, TkUzCap, is shown on its
    // action below.
    ParamSet.Usel_VhodVihod_Names = {QStringLiteral("[вх]"), QStringLiteral("[вых]")};
    ParamSet.ViewObj.TkUzCap = true;
    ParamSet.AutoChangeNames = true;
    ParamSet.Tables.MaxKolShaib = 2;
    check("acViewTKZads", ParamSet.ViewObj.VisZad);
    check("acViewElemPics", ParamSet.ViewObj.VisElem_Icons);
    check("acViewTKPics", ParamSet.ViewObj.VisTK_Icons);
    check("acViewTkUzCap", ParamSet.ViewObj.TkUzCap);
    check("acViewPerspective", ParamSet.ViewAllPeriods);
    check("acShowSelection", ParamSet.ShowSelection);
    check("acEditorDevidePipe", ParamSet.IsDevideEdges);
    check("acEditorNeedPassport", ParamSet.IsNewPassport);
    check("acBookmarks", ParamSet.BookmarksPanel);
    ShowBookmarksPanel(ParamSet.BookmarksPanel);
    QAction *calc = Action(QStringLiteral("acSetCalcTemper"));
    calc->setProperty("Tag", 0);
    calc->setProperty("ImageIndex", 34);
    calc->setStatusTip(QStringLiteral("Температура воздуха в точке излома (для нижней срезки)"));
    calc->setToolTip(TRibbon::ScreenTip(calc->text(), calc->statusTip()));
    StartupMark("settings checked on actions");
    CallHook(MainHooks.LabelsLoadParams);
    StartupMark("label parameters loaded");
    CallHook(MainHooks.ThemeMapsLoad);
    StartupMark("thematic maps loaded");
    CallHook(MainHooks.InitPropsFrame, PropertiesPanel->Body);
    StartupMark("properties panel made");
    CallHook(MainHooks.InitEditorManager);
    StartupMark("editor manager made");
    ShowPropertiesPanel(false);
    CallHook(MainHooks.LayoutNavigation, NavigationPanel);
}

// ---------------------------------------------------------------------------------------------
// First show.

bool TMainCForm::FormShow()
{
    // Set before anything is loaded: the steps let events run, and a second show event in the
    // meantime must not start another load. The method returns false only when the user's choice
    // ends the program.
    fShown = true;
    // The window is drawn with its schematic once the loads are done, not also in the loads' event
    // processing before them.
    std::optional<TDrawAfterLoad> window(std::in_place, this);
    // Holds the schematic window, while the other one holds the main window. Both are reset before
    // the user is asked anything and once the load is done; if a step throws, their destructors
    // let the drawing go on.
    std::optional<TDrawAfterLoad> draw;
    LoadingStep(QStringLiteral("Загрузка - Настройки пользователя..."));
    // The values for "no object" come first, so a user without stored parameters starts with -1
    // and not with leftovers.
    CurrObjectId = -1;
    ObjectsManadger->ActiveObject = TActiveKonturRec{};
    ObjectsManadger->ActiveKontur.Id = -1;
    IsBaseObject = true;
    IsARMJournal = false;
    TClientDataSet &ds = DM->cdsPotrSystem;
    DM->AppServerThenOpen(QStringLiteral("GetUserParams"), {0}, {&ds});
    if (ds.RecordCount() > 0) {
        const TField &last = ds.FieldByName(QStringLiteral("LastObject"));
        CurrObjectId = last.IsNull() ? -1 : last.AsInteger();
        ObjectsManadger->ActiveObject.Id = CurrObjectId;
        ObjectsManadger->ActiveObject.Caption = ds.FieldByName(QStringLiteral("ObjCap")).AsString();
        const TField &kont = ds.FieldByName(QStringLiteral("LastKontur"));
        ObjectsManadger->ActiveKontur.Id = kont.IsNull() ? -1 : kont.AsInteger();
        TCaptionDeviders &d = ParamSet.CaptionDeviders;
        d.House = ds.FieldByName(QStringLiteral("cdNumber")).AsString();
        d.Block = ds.FieldByName(QStringLiteral("cdBlock")).AsString();
        d.Structure = ds.FieldByName(QStringLiteral("cdStructure")).AsString();
        d.Vvod = ds.FieldByName(QStringLiteral("cdVvod")).AsString();
        IsBaseObject = ds.FieldByName(QStringLiteral("OPar")).AsInteger() == 0;
        IsARMJournal = ds.FieldByName(QStringLiteral("IsARMJournal")).AsBoolean();
    }
    ds.Close();
    StartupMark("user parameters read");
    SystemCoord->SetByObject(CurrObjectId);
    StartupMark("coordinate system set");

    LoadingStep(QStringLiteral("Загрузка - Права доступа к функциям программы..."));
    // The rules must be loaded before ApplyAccessRules asks for their levels. The order of the two
    // calls after it does not matter, as one writes the access layer and the other the state
    // layer.
    LoadAccRules();
    ApplyAccessRules();
    HideAndDisableActions();
    StartupMark("access rules applied");

    if (MainHooks.CreateSchemForm) {
        if (QWidget *w = MainHooks.CreateSchemForm(this)) {
            draw.emplace(w);
            // The window has to be an MDI child before it gets its tab. AddForm selects the tab at
            // once, and a form without an MDI frame would be shown and raised there as a free
            // window.
            AddMDIChild(w);
            AddForm(w, w->windowTitle());
        }
    }
    CallHook(MainHooks.ResetEditorState);
    StartupMark("schematic window made");

    LoadingStep(QStringLiteral("Загрузка - Слои..."));
    // The shown window lays out its ribbon before the loads fill its boxes: a box sized to its
    // contents keeps the width of its first show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    {
        // layers on the same coordinate system take one read of it
        const TSysCoordReadOnce sysCoords;
        CallHook(MainHooks.LoadLayers, LayersPanel);
    }
    StartupMark("layers loaded");
    LoadingStep(QStringLiteral("Загрузка - Закладки..."));
    CallHook(MainHooks.LoadHotPoints, BookMarksPanel->Body);
    StartupMark("bookmarks loaded");
    LoadingStep(QStringLiteral("Загрузка - Типы сетей..."));
    CallHook(MainHooks.FillNetworks, NetworksCB);
    CallHook(MainHooks.ResetLoadedKonturs);
    StartupMark("networks loaded");

    LoadingStep(QStringLiteral("Загрузка - Элементы схемы..."));
    UpdateKoefTeplo(0);
    // The query serves only to see whether a row comes back. No row means that the object of the
    // last session is not open to this user's role any more.
    DM->AppServerThenOpen(QStringLiteral("DB_Objects"), {CurrObjectId, 0, 0, 0, QString(), QString::number(CurrRoleId), true, 9}, {&ds});
    const bool accessible = ds.RecordCount() > 0;
    ds.Close();
    StartupMark("object access checked");
    if (accessible) {
        CallHook(MainHooks.ClearLoadedKontChilds);
        // With dynamic loading only the contour of the last session is fetched, and nothing at all
        // when there was none. Without it the whole schematic is loaded.
        if (ObjectsManadger->ActiveKontur.Id > 0 && DynamicLoad)
            CallHook(MainHooks.LoadKonturSchem);
        else if (!DynamicLoad)
            CallHook(MainHooks.LoadSchem, 0);
    } else {
        CurrObjectId = -1;
        ObjectsManadger->ActiveObject = TActiveKonturRec{};
        // The stay-on-top loading window would cover the message and the objects window.
        if (LogoForm)
            LogoForm->hide();
        draw.reset();
        window.reset();
        ShowMessage(QStringLiteral("На прошлый объект был закрыт доступ! Пожалуйста, выберите новый!"));
        // Without an objects window the program goes on with no object.
        const int result = MainHooks.ShowObjectsForm ? MainHooks.ShowObjectsForm(this) : 0;
        // Only the answer mrNo ends the program. With any other result the remaining steps go on,
        // and the loading window comes back to cover them.
        if (result == mrNo) {
            EndProgram();
            return false;
        }
        if (LogoForm)
            LogoForm->show();
    }

    StartupMark("schematic loaded");
    FillTKOTypes(0);
    StartupMark("waste types loaded");
    // Read only now, since the objects window above may have brought another active contour than
    // the stored one.
    const int lastKontur = ObjectsManadger->ActiveKontur.Id;
    if (lastKontur < 1) {
        SetActiveKontur(-1, NotFound, false);
    } else {
        ds.Close();
        KontursCall(0, 0, 0, 1);
        ds.Open();
        ds.SetFilter(QStringLiteral("Id=%1").arg(lastKontur));
        ds.SetFiltered(true);
        // Three outcomes: a contour that is not in the list is dropped; one that is listed is
        // restored if the user may use all contours or its IdKon is not negative; otherwise it is
        // dropped as well. Dropped means id -1 with the caption for "not found".
        if (ds.RecordCount() == 0)
            SetActiveKontur(-1, NotFound, false);
        else if (AllKontursAccess || ds.FieldByName(QStringLiteral("IdKon")).AsInteger() >= 0)
            SetActiveKontur(lastKontur, ds.FieldByName(QStringLiteral("Caption")).AsString(), false);
        else
            SetActiveKontur(-1, NotFound, false);
        // The dataset is shared by many reads. With the filter left on, the next reader would see
        // only rows with this contour's id.
        ds.SetFiltered(false);
        ds.SetFilter(QString());
        ds.Close();
    }

    StartupMark("contour set");
    LoadingStep(QStringLiteral("Загрузка - Элементы подложки..."));
    // The background is not essential: if it fails to load, the start goes on with the schematic
    // alone. The same holds for the contour views below.
    try {
        CallHook(MainHooks.LoadBGND);
    } catch (const std::exception &) {
    }
    StartupMark("background loaded");
    LoadingStep(QStringLiteral("Загрузка - Настройки шрифтов..."));
    try {
        LoadKonturViews();
    } catch (const std::exception &) {
    }
    if (ParamSet.SetActiveLabels) {
        LoadingStep(QStringLiteral("Загрузка - метки..."));
        CallHook(MainHooks.LoadActiveLabels);
    }
    StartupMark("contour views loaded");
    CallHook(MainHooks.CreateSearchForms);
    StartupMark("search windows made");
    SetActionVisible(TActionLayer::State, QStringLiteral("acDesk"), !DeskUrl.isEmpty());
    // read while the loading window stands in front, which tells the user to wait; shown once it
    // has gone
    const TReadTips tips = ReadTips(TWaitHooks{ShowWait, HideWait});
    // Everything that may open a window of its own comes after these three lines. The stay-on-top
    // loading window would otherwise cover it, and the main window behind it would not be drawn.
    draw.reset();
    window.reset();
    ReleaseLogoForm();
    RestoreActiveIstok();
    StartupMark("active source restored");
    ShowTips(tips, this);
    CallHook(MainHooks.InitNavigation);
    UpdateWindowActions();
    // Shown by the window system right after: its first paint, at its final size, comes then.
    MapBackingStoreAhead(this);
    StartupMark("first show done");
    return true;
}

// Can be run again at any time through MainServices. Each rule sets its action both ways, so a
// level that has risen enables commands just as one that has fallen takes them away.
void TMainCForm::ApplyAccessRules()
{
    // The topology analysis writes pipes: full editors only.
    for (QToolButton *b : {SpeedButton1, LengthByGeoBtn})
        if (b)
            b->setVisible(GetAccType(QStringLiteral("fn_Edit")) == 2);
    for (const TAccAction &r : AccActions) {
        // At level 1, for instance, the reference books under EnabledNot0 can be opened, while
        // actions that require level 2 are hidden or disabled according to their rule.
        const int level = GetAccType(QString::fromLatin1(r.Key));
        const QString name = QString::fromLatin1(r.Action);
        switch (r.Rule) {
        case TAccRule::VisibleWhen2: SetActionVisible(TActionLayer::Access, name, level == 2); break;
        case TAccRule::EnabledWhen2: SetActionEnabled(TActionLayer::Access, name, level == 2); break;
        case TAccRule::EnabledNot0: SetActionEnabled(TActionLayer::Access, name, level != 0); break;
        }
    }
    SetTabVisible(TActionLayer::Access, EditorTab, GetAccType(QStringLiteral("fn_Edit")) == 2);
}

void TMainCForm::HideAndDisableActions()
{
    for (const char *n : DisabledAtShow)
        SetActionEnabled(TActionLayer::State, QString::fromLatin1(n), false);
    SetActionVisible(TActionLayer::State, QStringLiteral("acSetMuids"), false);
}

// Tells the server that the client is leaving and stops the program. A failure of that call is
// ignored, as the connection is closed next in either case. Since quit only asks the event loop to
// end, control returns from here, and FormShow has to leave by itself.
void TMainCForm::EndProgram()
{
    try {
        DM->AppServer(QStringLiteral("ShutDownClient"));
    } catch (const std::exception &) {
    }
    DM->SConnection1.Close();
    PingTimer.stop();
    ReleaseLogoForm();
    fTerminated = true;
    QCoreApplication::quit();
}

// The first show starts the load of the object. Later ones, for example after minimising, pass
// both branches because fShown is set by then.
void TMainCForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!fShown && DM && !DM->SConnection1.Connected()) {
        // The connection was lost while loading: nothing to restore, and the stay-on-top loading
        // window must not stay over everything (the keep-alive reports the loss).
        ReleaseLogoForm();
    } else if (!fShown && DM) {
        try {
            FormShow();
        } catch (const std::exception &e) {
            // Shown like any unhandled failure of an event; the window stays usable.
            ReleaseLogoForm();
            ShowMessage(ErrorTextOf(e));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Timers.

void TMainCForm::PingTimerTimer()
{
    // Any failure of the keep-alive call counts as a lost connection.
    try {
        DM->AppServer(QStringLiteral("IamLive"));
    } catch (const std::exception &) {
        ConnectionLost();
    }
}

// Reached from the socket's own signal and from a failed keep-alive, often from both for the same
// loss. The keep-alive stops in any case, while fPingFailed lets the message appear once.
void TMainCForm::ConnectionLost()
{
    PingTimer.stop();
    // Once, and not for a connection this window closes itself.
    if (fPingFailed || fClosing || fTerminated)
        return;
    fPingFailed = true;
    // The status bar no longer names a live server.
    if (auto *server = statusBar()->findChild<QLabel *>(QStringLiteral("ServerLabel"))) {
        server->setText(ServerLabelText(false));
        server->setStyleSheet(QStringLiteral("color: #c00000;"));
    }
    ShowMessage(QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Вельмор\"."));
}

// Runs once a second. From a tag of 3 the title shows 2, 1 and 0, and at 0 the timer stops and the
// window closes. The connection is already closed by then, so FormCloseQuery shows its notice and
// does not ask whether to exit.
void TMainCForm::ShutDownTimerTimer()
{
    --ShutDownTimerTag;
    if (ShutDownTimerTag >= 0)
        setWindowTitle(QStringLiteral("Вельмор - ВНИМАНИЕ! До автоматического завершения работы осталось: %1").arg(ShutDownTimerTag));
    if (ShutDownTimerTag <= 0) {
        ShutDownTimer.stop();
        try {
            DM->AppServer(QStringLiteral("ShutDownClient"));
        } catch (const std::exception &) {
        }
        DM->SConnection1.Close();
        close();
    }
}

void TMainCForm::UpdateSchemTimerTimer()
{
    ++UpdateSchemTimerTag;
}

// ---------------------------------------------------------------------------------------------
// Close.

bool TMainCForm::FormCloseQuery()
{
    // This special value closes the window at once, with no question, no saving and no call to the
    // server.
    if (ShutDownTimerTag == -1000)
        return true;
    // Without a connection nothing can be saved on the server, so the user is only told and the
    // window may close.
    if (!DM || !DM->SConnection1.Connected()) {
        ShowMessage(NotConnectedText);
        return true;
    }
    if (!ShowRequest(ExitQuestion, true, true))
        return false;
    // Used after a complete save and after a failed one. An error of the call is ignored because
    // the connection is closed right after it.
    auto disconnectServer = [] {
        try {
            DM->AppServer(QStringLiteral("ShutDownClient"));
        } catch (const std::exception &) {
        }
        DM->SConnection1.Close();
    };
    try {
        ClearServerMsgs();
        ShowWait();
        UpdateSchemTimer.stop();
        UpdateSchemTimerTag = 0;
        try {
            // The first number says what is being saved: 1 the active object, 2 the active
            // contour.
            DM->AppServer(QStringLiteral("SaveUserParams"), {1, CurrObjectId});
            DM->AppServer(QStringLiteral("SaveUserParams"), {2, ObjectsManadger->ActiveKontur.Id});
            SaveParamSet();
            SaveActiveSchemView();
            CallHook(MainHooks.SaveActiveLabels);
            // isHidden asks about the panel's own state. isVisible would also be false when the
            // main window itself is not shown, and the panel would be stored as switched off.
            ParamExtras.MessagesWindowActive = !LogsPanel->isHidden();
            MainWindowMaximized = isMaximized();
            SaveWorkSpaceParams();
        } catch (const std::exception &) {
            // The window closes at once; the server is still told that the user left.
            CloseWait();
            disconnectServer();
            return true;
        }
        // The schematic is released only after the saving, because the view and the active labels
        // are taken from the open windows.
        CallHook(MainHooks.ClearSchem);
        CallHook(MainHooks.FreeSchemResources);
        HideWait();
        CloseWait();
        disconnectServer();
    } catch (const std::exception &) {
        CloseWait();
    }
    PingTimer.stop();
    return true;
}

void TMainCForm::SaveActiveSchemView()
{
    if (TSchemFormBase *f = GetActiveSchemForm())
        if (const TSchemViewParams *v = f->ViewParams())
            SaveSchemView(*v);
}

void TMainCForm::closeEvent(QCloseEvent *event)
{
    // Once agreed, the close is not asked about again: a further close event is accepted at once,
    // and ConnectionLost keeps silent because of the same flag.
    if (fClosing || FormCloseQuery()) {
        fClosing = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------------------------
// Outdoor temperature.

bool TMainCForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only when the focus moves on inside this window: another window opening over it (the wait
    // window of a command, a message) must not start the computation in the middle of other work.
    if (watched == KonturEdit && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A failure is shown inside RunShowingErrors. The event is then used up and does not reach
        // the edit.
        RunShowingErrors([this] { KonturEditClick(); });
        return true;
    }
    if (watched == edFontNameEdit && event->type() == QEvent::MouseButtonDblClick) {
        RunShowingErrors([this] { edFontNameEditDblClick(); });
        return true;
    }
    if (watched == TemperEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Enter keys, the main one and that of the number pad, take over the temperature
        // while the cursor stays in the field.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TemperEditExit();
            return true;
        }
    }
    // The focus event is not used up here: it goes on to the edit, which still has to handle the
    // loss of focus itself.
    if (watched == TemperEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            TemperEditExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Takes over the typed outdoor temperature and, with a network chosen, computes its temperature
// regime anew. The result is false for text that is no number and for any failure on the way; all
// of them end in the same message and bring the cursor back to the field.
bool TMainCForm::TemperEditExit()
{
    bool ok = false;
    // The number is read by the program's default locale, which also decides the decimal sign:
    // under a Russian one "12,5" is a number.
    const double tn = QLocale().toDouble(TemperEdit->text().trimmed(), &ok);
    try {
        if (!ok)
            throw std::runtime_error("bad number");
        CallHook(MainHooks.SetOutdoorTemperature, tn);
        if (ObjectsManadger->ActiveNetwork.Base >= 0) {
            TClientDataSet &ds = DM->cdsDop;
            ds.Close();
            DM->AppServer(QStringLiteral("IstokNetworkParams"),
                          {ObjectsManadger->ActiveIstok.Id, ObjectsManadger->ActiveNetwork.Id, 0, 50});
            ds.Open();
            try {
                // The dataset is closed on both ways out. An error is passed on after that, so it
                // still ends in the message below.
                CallHook(MainHooks.CalcTempRezhim, ds, tn, true);
            } catch (...) {
                ds.Close();
                throw;
            }
            ds.Close();
        }
        return true;
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Некорректное значение текущей температуры окружающего воздуха"));
        // This may run inside the focus-out event, while Qt is still moving the focus, so the
        // field takes it back only when the event loop is reached again. With TemperEdit as the
        // context the call is dropped if the field is gone by then.
        QTimer::singleShot(0, TemperEdit, [this] { TemperEdit->setFocus(); });
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Windows and the tab strip.

int TMainCForm::TabIndexOf(const QWidget *form) const
{
    // The list fTabForms and the tab strip run side by side: index i means the same window in
    // both. AddForm and RemoveFormTab must always change the two together.
    return form ? int(fTabForms.indexOf(const_cast<QWidget *>(form))) : -1;
}

QWidget *TMainCForm::TabForm(int index) const
{
    // An index out of range, such as -1 for an empty strip, gives null.
    return fTabForms.value(index);
}

// A child of the MDI area has its frame as parent. Null therefore means a free window, which is
// shown and closed by itself.
static QMdiSubWindow *SubWindowOf(const QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

// Gives a window its tab and selects it. A window that already has one is left alone, and a blank
// caption is replaced by the window's title.
void TMainCForm::AddForm(QWidget *form, const QString &caption)
{
    if (!form || TabIndexOf(form) >= 0)
        return;
    const QString text = caption.trimmed().isEmpty() ? form->windowTitle() : caption.trimmed();
    fTabForms.append(form);
    // Covers windows that are deleted without going through CloseForm, whose tab would otherwise
    // stay behind with a dead pointer.
    connect(form, &QObject::destroyed, this, [this, form] { RemoveFormTab(form); });
    {
        // The first tab added to an empty strip becomes the current one by itself and would run
        // the change handler too early.
        QSignalBlocker block(FormsTabSet);
        FormsTabSet->addTab(text);
    }
    FormsTabSet->setCurrentIndex(FormsTabSet->count() - 1);
    // For the first tab setCurrentIndex changes nothing and sends no signal, so the handler is
    // called directly. For later tabs it runs a second time and ends in the same selection.
    FormsTabSetChange(FormsTabSet->count() - 1);
    FormsTabSet->update();
}

void TMainCForm::UpdateForm(QWidget *form, const QString &caption)
{
    const int i = TabIndexOf(form);
    if (i >= 0)
        FormsTabSet->setTabText(i, caption.trimmed().isEmpty() ? form->windowTitle() : caption);
}

// Comes from CloseForm and from the destroyed signal of a window. Whichever is second finds no
// entry and returns.
void TMainCForm::RemoveFormTab(QWidget *form)
{
    const int i = int(fTabForms.indexOf(form));
    if (i < 0)
        return;
    disconnect(form, &QObject::destroyed, this, nullptr);
    // The list has to shrink before the strip. removeTab may select another tab and send its index
    // at once: with A, B and C, removing the current B selects index 1, which must already mean C
    // in the list.
    fTabForms.removeAt(i);
    FormsTabSet->removeTab(i);
    FormsTabSet->update();
    UpdateWindowActions();
}

// Moves only the mark on the strip, to follow a window that is active already. The signal is
// blocked because FormsTabSetChange would activate the window once more. Null stands for the
// active schematic window, and a window without a tab changes nothing.
void TMainCForm::ActiveForm(QWidget *form)
{
    if (!form)
        form = GetActiveSchemForm();
    const int i = TabIndexOf(form);
    if (i < 0)
        return;
    if (FormsTabSet->currentIndex() != i) {
        QSignalBlocker block(FormsTabSet);
        FormsTabSet->setCurrentIndex(i);
    }
    FormsTabSet->update();
}

void TMainCForm::CloseForm(QWidget *form)
{
    if (!form)
        return;
    // The tab goes only when the window agrees to close (it may ask about unsaved changes and stay).
    QMdiSubWindow *s = SubWindowOf(form);
    // An MDI child is closed through its frame, so that the frame goes with it. Deletion on close
    // is deferred to the event loop, which leaves the pointer valid for the call below.
    if (s ? s->close() : form->close())
        RemoveFormTab(form);
}

// Brings the window of the selected tab to the front and swaps the data cards shown: those of the
// window left are hidden first, those of the new one appear last. An index of -1, after the last
// tab has gone, only hides.
void TMainCForm::FormsTabSetChange(int index)
{
    // A window that was closed in the meantime is no longer in the list, and its cards are not
    // asked for.
    if (fSelectedTabForm && TabIndexOf(fSelectedTabForm) >= 0)
        CallHook(MainHooks.ShowFormCards, fSelectedTabForm.data(), false);
    fSelectedTabForm = nullptr;
    if (index < 0)
        return;
    QWidget *form = TabForm(index);
    if (!form)
        return;
    fSelectedTabForm = form;
    if (QMdiSubWindow *s = SubWindowOf(form)) {
        // Activating the frame calls ActiveForm, which finds this tab already selected, so the
        // strip and the MDI area do not drive each other in a circle.
        if (MdiArea->activeSubWindow() != s)
            MdiArea->setActiveSubWindow(s);
    } else {
        form->show();
        form->raise();
        form->activateWindow();
    }
    CallHook(MainHooks.ShowFormCards, form, true);
}

void TMainCForm::AddMDIChild(QWidget *form)
{
    // Read before the new window is added, because adding one can change which window is active.
    QMdiSubWindow *prev = MdiArea->activeSubWindow();
    // The first window fills the frame; later ones take the state of the active one.
    const Qt::WindowStates state = prev ? prev->windowState() : Qt::WindowStates(Qt::WindowMaximized);
    // Both the form and its frame are deleted on closing, and the form's destroyed signal then
    // clears the tab if it still has one.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *s = MdiArea->addSubWindow(form);
    s->setAttribute(Qt::WA_DeleteOnClose);
    if (state & Qt::WindowMaximized)
        s->showMaximized();
    else if (state & Qt::WindowMinimized)
        s->showMinimized();
    else
        s->showNormal();
    MdiArea->setActiveSubWindow(s);
    UpdateWindowActions();
}

// Keeps one window per name. If it is already open, as an MDI child or as a free window, it is
// brought to the front and the result is null. A pointer comes back only for a window just made,
// so a caller can use it to set up a new window but not to find an old one.
QWidget *TMainCForm::OpenMDIForm(const QString &name, const std::function<QWidget *(QWidget *owner)> &create)
{
    for (QMdiSubWindow *s : MdiArea->subWindowList()) {
        if (s->widget() && s->widget()->objectName() == name) {
            if (s->isMinimized())
                s->showNormal();
            MdiArea->setActiveSubWindow(s);
            return nullptr;
        }
    }
    // Only direct children that are windows count; a control of the same name deeper in the layout
    // is no match.
    for (QWidget *w : findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly)) {
        if (w->isWindow()) {
            w->show();
            w->raise();
            w->activateWindow();
            return nullptr;
        }
    }
    QWidget *w = create ? create(this) : nullptr;
    if (!w)
        return nullptr;
    // The name is what the two searches above go by, so it is set here whatever name the creator
    // gave.
    w->setObjectName(name);
    // The creator decides the kind: a widget with window flags stays a free window without a tab,
    // any other becomes an MDI child with one.
    if (w->isWindow()) {
        w->show();
    } else {
        if (auto *f = qobject_cast<TSchemForm *>(w))
            f->SetPanelText(3, QStringLiteral("Активный источник: ") + ObjectsManadger->ActiveIstok.Caption);
        AddMDIChild(w);
        AddForm(w, w->windowTitle());
    }
    return w;
}

QList<TSchemFormBase *> TMainCForm::SchemForms() const
{
    QList<TSchemFormBase *> out;
    for (QMdiSubWindow *s : MdiArea->subWindowList())
        if (auto *f = qobject_cast<TSchemFormBase *>(s->widget()))
            out << f;
    return out;
}

// The active child may be a table or another kind of window. The first schematic window in the
// list then stands in, and null comes back only when none is open.
TSchemFormBase *TMainCForm::GetActiveSchemForm() const
{
    if (QMdiSubWindow *s = MdiArea->activeSubWindow())
        if (auto *f = qobject_cast<TSchemFormBase *>(s->widget()))
            return f;
    const QList<TSchemFormBase *> all = SchemForms();
    return all.isEmpty() ? nullptr : all.first();
}

void TMainCForm::UpdateSchemWindows()
{
    if (!idUpdateSchems)
        return;
    for (TSchemFormBase *f : SchemForms())
        f->Repaint();
}

// Sets or removes the cursor on the drawing area of every schematic window. Removing it does not
// bring back a cursor set earlier; the area then follows its parent again.
void SetSchemWindowsCursor(bool busy, const QCursor &cursor)
{
    if (!MainCForm)
        return;
    for (TSchemFormBase *f : MainCForm->SchemForms()) {
        if (busy)
            f->DrawArea()->setCursor(cursor);
        else
            f->DrawArea()->unsetCursor();
    }
}

// Tag keeps the open height while the panel is collapsed. A panel 120 high stores 120 on closing
// and gets it back on opening. A second close finds it collapsed and does not overwrite Tag, and a
// collapsed panel with no stored height stays collapsed.
static void ShowCollapsible(TCollapsePanel *p, bool visible)
{
    if (visible) {
        if (p->PanelHeight() <= TCollapsePanel::CollapsedHeight && p->Tag > TCollapsePanel::CollapsedHeight)
            p->SetPanelHeight(p->Tag);
    } else if (p->PanelHeight() > TCollapsePanel::CollapsedHeight) {
        p->Tag = p->PanelHeight();
        p->SetPanelHeight(TCollapsePanel::CollapsedHeight);
    }
    p->Body->setVisible(p->PanelHeight() > TCollapsePanel::CollapsedHeight);
}

void TMainCForm::ShowPropertiesPanel(bool visible)
{
    ShowCollapsible(PropertiesPanel, visible);
}

void TMainCForm::ShowBookmarksPanel(bool visible)
{
    ShowCollapsible(BookMarksPanel, visible);
}

void TMainCForm::ViewFuncPanelBtnClick()
{
    // The setting itself is the state. ApplySettings draws the panel from it with the same method,
    // so button and start-up always agree.
    ParamSet.ShowFuncPanel = !ParamSet.ShowFuncPanel;
    ShowFuncWindowsPanel();
}

void TMainCForm::ShowFuncWindowsPanel()
{
    FuncWindowsPanel->setVisible(ParamSet.ShowFuncPanel);
    ViewFuncPanelBtn->setText(ParamSet.ShowFuncPanel ? QStringLiteral("▸") : QStringLiteral("◂"));
}

void TMainCForm::CloseMDIBtnClick()
{
    CloseForm(TabForm(FormsTabSet->currentIndex()));
}

void TMainCForm::MaximizeMDIBtnClick()
{
    if (QMdiSubWindow *s = MdiArea->activeSubWindow()) {
        // One button for both ways: a maximised or minimised window returns to its normal size,
        // and a normal one is maximised.
        if (s->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            s->showNormal();
        else
            s->showMaximized();
    }
}

void TMainCForm::MinimizeMDIBtnClick()
{
    if (QMdiSubWindow *s = MdiArea->activeSubWindow())
        s->showMinimized();
}

void TMainCForm::UpdateWindowActions()
{
    // Goes through the state layer, so it cannot enable a command that the access rules forbid.
    const bool any = !MdiArea->subWindowList().isEmpty();
    for (const char *n : WindowActions)
        SetActionEnabled(TActionLayer::State, QString::fromLatin1(n), any);
}

void TMainCForm::acCloseAllExecute()
{
    // The list is a copy, walked from the newest window to the oldest, so closing does not disturb
    // the loop. A window that refuses to close stays, and the others are still asked.
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (int i = subs.size() - 1; i >= 0; --i)
        CloseForm(subs[i]->widget());
}

void TMainCForm::WindowArrange1Execute()
{
    // Minimised windows line up along the bottom edge.
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
    // In an area 600 high, two minimised windows of 160 x 30 go to (0, 570) and (160, 570). There
    // is no second row, so many of them run on to the right.
    int x = 0;
    const int bottom = MdiArea->viewport()->height();
    for (QMdiSubWindow *s : subs) {
        if (!s->isMinimized())
            continue;
        s->move(x, bottom - s->height());
        x += s->width();
    }
}

// The argument is the direction in which the windows are stacked, not their shape: the horizontal
// tile command passes Qt::Vertical and gets full-width strips one above another. Minimised windows
// are left out and keep their state.
void TMainCForm::TileWindows(Qt::Orientation o)
{
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *s : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!s->isMinimized())
            subs << s;
    if (subs.isEmpty())
        return;
    const QRect r = MdiArea->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *s = subs[i];
        s->showNormal();
        // Three windows in a height of 1000 start at 0, 333 and 666 and are 333 high. Each start
        // is computed from the whole height, so rounding does not add up from window to window; a
        // pixel or so can stay free at the end.
        if (o == Qt::Vertical)
            s->setGeometry(0, r.height() * i / n, r.width(), r.height() / n);
        else
            s->setGeometry(r.width() * i / n, 0, r.width() / n, r.height());
    }
}

// ---------------------------------------------------------------------------------------------
// Ribbon.

bool TMainCForm::MainMenuRibbonTabChange(int newIndex, int oldIndex)
{
    bool allow = true;
    // Leaving the editor page asks EditorClose, and false keeps the page where it is. If it
    // agrees, the viewing mode is switched on too; fModeSwitch tells acInfoObjModeExecute neither
    // to ask again nor to change the page itself.
    if (oldIndex == EditorTab && newIndex != EditorTab) {
        allow = MainHooks.EditorClose ? MainHooks.EditorClose() : true;
        if (allow && !Action(QStringLiteral("acInfoObjMode"))->isChecked() && !fModeSwitch) {
            fModeSwitch = true;
            acInfoObjModeExecute();
            fModeSwitch = false;
        }
    } else if (newIndex == EditorTab) {
        CallHook(MainHooks.EditorShow);
    }
    return allow;
}

// Switches to the viewing mode, from its command or from a change of the ribbon page. When the
// editor refuses to close, the mark goes back to the editing command, which unchecks this one
// because the two form an exclusive group.
void TMainCForm::acInfoObjModeExecute()
{
    QAction *info = Action(QStringLiteral("acInfoObjMode"));
    if (!fModeSwitch && MainHooks.EditorClose && !MainHooks.EditorClose()) {
        Action(QStringLiteral("acEditObjMode"))->setChecked(true);
        return;
    }
    info->setChecked(true);
    SchemState.SetMode(TSchemModeSet{mdInfo});
    // Called from its command while the editor page is open, the mode also leaves that page. The
    // change of page comes back to MainMenuRibbonTabChange, and the flag keeps that from starting
    // the switch a second time.
    if (!fModeSwitch && MainMenuRibbon->CurrentIndex() == EditorTab) {
        fModeSwitch = true;
        MainMenuRibbon->SetCurrentIndex(0);
        fModeSwitch = false;
    }
}

void TMainCForm::acEditObjModeExecute()
{
    // The mark is set here as well, so the commands show the right mode even when the method is
    // not reached by a click. The mode is set before the page, so EditorShow finds it already in
    // force.
    Action(QStringLiteral("acEditObjMode"))->setChecked(true);
    SchemState.SetMode(TSchemModeSet{mdEdit});
    MainMenuRibbon->SetCurrentIndex(EditorTab);
}

void TMainCForm::acMoveScreenExecute()
{
    QAction *selElems = Action(QStringLiteral("acSelElems"));
    if (Action(QStringLiteral("acMoveScreen"))->isChecked()) {
        // The mode in use is put aside and comes back when the command is switched off. Selecting
        // and measuring are disabled meanwhile.
        SchemState.fMode_Old = SchemState.fMode;
        SchemState.SetMode(TSchemModeSet{mdMoveScreen});
        SetActionEnabled(TActionLayer::State, QStringLiteral("acSelElems"), false);
        SetActionEnabled(TActionLayer::State, QStringLiteral("acMeasureLine"), false);
        SetSchemWindowsCursor(true, QCursor(Qt::SizeAllCursor));
    } else {
        SetSchemWindowsCursor(false);
        SchemState.SetMode(SchemState.fMode_Old);
        SetActionEnabled(TActionLayer::State, QStringLiteral("acSelElems"), true);
        // The mark follows the restored mode: it is set again if the user was selecting before
        // moving the screen.
        if (selElems)
            selElems->setChecked(SchemState.Has(mdSelect));
        SetActionEnabled(TActionLayer::State, QStringLiteral("acMeasureLine"), true);
    }
}

void TMainCForm::acMsgFormExecute()
{
    const bool on = Action(QStringLiteral("acMsgForm"))->isChecked();
    LogsPanel->setVisible(on);
}

void TMainCForm::acBookmarksExecute()
{
    ParamSet.BookmarksPanel = Action(QStringLiteral("acBookmarks"))->isChecked();
    ShowBookmarksPanel(ParamSet.BookmarksPanel);
}

void TMainCForm::acSystemCoordinatesExecute()
{
    TSystemCoordinatesForm f(this);
    f.exec();
}

void TMainCForm::acReprojectObjectExecute()
{
    OpenMDIForm<TSCTransformForm>(QStringLiteral("SCTransformForm"));
}

void TMainCForm::Action5Execute()
{
    TAboutForm::Execute(this);
}

void TMainCForm::acHelpShowExecute()
{
    // The tests run from left to right, so a document is opened only when a path is set and the
    // file exists.
    if (HelpFile.isEmpty() || !QFileInfo::exists(HelpFile) || !OpenDocument(HelpFile))
        ShowMessage(QStringLiteral("Не удалось открыть документ справки:\n%1").arg(HelpFile));
}

void TMainCForm::acNewWindowExecute()
{
    if (!MainHooks.CreateSchemForm)
        return;
    // Taken before the new window is added, because that one becomes the active window. If there
    // is no other schematic window, the new one keeps its own starting view.
    TSchemForm *prev = qobject_cast<TSchemForm *>(GetActiveSchemForm());
    if (QWidget *w = MainHooks.CreateSchemForm(this)) {
        // the new window shows the place of the active one
        if (auto *f = qobject_cast<TSchemForm *>(w); f && prev) {
            f->View().iScale = prev->Scale();
            f->View().DeltaX = prev->View().DeltaX;
            f->View().DeltaY = prev->View().DeltaY;
            f->CalcViewScale(prev->Scale());
        }
        AddMDIChild(w);
        AddForm(w, w->windowTitle());
    }
}
