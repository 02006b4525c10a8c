#pragma once
// The main window: an MDI frame with its ribbon and tab strip. It connects and logs in at
// creation, loads the shared libraries behind the loading window, restores the user's last
// object and contour when first shown, keeps the connection alive, obeys the server's shutdown
// order and saves the user's place when it closes.
#include "app/ribbon/RibbonState.h"
#include "geo/VLGeometry.h"
#include "schemcore/ObjTypeParams.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

class TDM;
class TClient;
class TIniFile;
class TRibbon;
class TRibbonGroup;
class TRibbonPage;
class TRibbonGallery;
struct TRibbonTabDef;
class TSchemFormBase;
class TSchemObject;
class TColorShape;
class QAction;
class QActionGroup;
class QMenu;
class QUrl;

// A side panel that collapses to its 20-pixel header; Tag keeps the expanded height meanwhile.
class TCollapsePanel : public QFrame
{
    Q_OBJECT
public:
    TCollapsePanel(const QString &name, const QString &caption, int height, QWidget *parent);
    static constexpr int CollapsedHeight = 20;
    int PanelHeight() const { return maximumHeight(); }
    void SetPanelHeight(int h) { setFixedHeight(h); }
    int Tag = 0;
    QWidget *Body;
    QToolButton *Header;
};

// An unattended login (StartOptions name and password file, no update to check) begun before
// the main window is built: the server checks the password while the window is made, and
// FormCreate finishes the login.
void BeginLoginAhead();

class TMainCForm : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int mrNo = 7;

    explicit TMainCForm(QWidget *parent = nullptr);
    ~TMainCForm() override;

    // Window events. FormCreate raises EStopProgram when the program must end before the window
    // is shown; FormShow returns false when the program ends during the first show.
    void FormCreate();
    bool FormShow();
    // The program was told to end (objects window left with "No").
    bool Terminated() const { return fTerminated; }
    bool FormCloseQuery();

    void PingTimerTimer();
    // The connection broke (keep-alive failed or the socket closed): one message, no more pings.
    void ConnectionLost();
    void ShutDownTimerTimer();
    void UpdateSchemTimerTimer();

    // Actions by name (`acEditPrin`); none for an unknown name.
    QAction *Action(const QString &name) const;
    QList<QAction *> Actions() const { return fActions.values(); }
    // Who decides about an action: the access rules of the user or the state of the window
    // (object, contour, network, open windows). An action is visible when both show it, and
    // enabled when both allow it and a handler is wired; neither overrides the other.
    enum class TActionLayer { Access, State };
    void SetActionEnabled(TActionLayer Layer, const QString &name, bool enabled);
    void SetActionVisible(TActionLayer Layer, const QString &name, bool visible);
    // What the layer says; true for a name without an action.
    bool ActionEnabledBy(TActionLayer Layer, const QString &name) const;
    bool ActionVisibleBy(TActionLayer Layer, const QString &name) const;
    // A ribbon tab by index, the same way.
    void SetTabVisible(TActionLayer Layer, int index, bool visible);
    // Connects a command handler; the action is enabled from then on when it is allowed.
    void WireAction(const QString &name, std::function<void()> handler);
    bool ActionWired(const QString &name) const;
    // Shows or hides the tabs, groups and actions, enables or disables them, and sets the hints
    // that follow the active contour, source, network and network kind (RibbonState).
    void UpdateRibbonState();

    // Window services.
    void AddForm(QWidget *form, const QString &caption);
    void UpdateForm(QWidget *form, const QString &caption);
    int TabIndexOf(const QWidget *form) const;
    QWidget *TabForm(int index) const;
    void ActiveForm(QWidget *form);
    void CloseForm(QWidget *form);
    // Single-instance opener: the window when it was created now, else none (the existing one is
    // brought forward). A factory result that is not a top-level window becomes an MDI child.
    QWidget *OpenMDIForm(const QString &name, const std::function<QWidget *(QWidget *owner)> &create);
    template <class T>
    T *OpenMDIForm(const QString &name)
    {
        return static_cast<T *>(OpenMDIForm(name, [](QWidget *owner) -> QWidget * { return new T(owner); }));
    }
    TSchemFormBase *GetActiveSchemForm() const;
    QList<TSchemFormBase *> SchemForms() const;
    void UpdateSchemWindows();
    void ShowPropertiesPanel(bool visible);
    void ShowBookmarksPanel(bool visible);
    void ViewFuncPanelBtnClick();
    void CloseMDIBtnClick();
    void MaximizeMDIBtnClick();
    void MinimizeMDIBtnClick();
    void FormsTabSetChange(int index);
    bool MainMenuRibbonTabChange(int newIndex, int oldIndex);

    // Command handlers of this window.
    void acCloseAllExecute();
    void WindowArrange1Execute();
    void acMsgFormExecute();
    void acBookmarksExecute();
    void acHelpShowExecute();
    void acNewWindowExecute();
    void acInfoObjModeExecute();
    void acEditObjModeExecute();
    // Drag scrolling on: the mode set is kept and becomes [mdMoveScreen], selection and the
    // ruler are disabled, every drawing box gets the four-arrow cursor; off: all of it restored.
    void acMoveScreenExecute();
    void acSystemCoordinatesExecute();
    void acReprojectObjectExecute();
    void Action5Execute();

    // Main window state: object, contour, network, source, period and waste type; the state
    // itself lives with the objects manager.
    // Makes a contour active (an id below 1: none): its caption, the informer, the layer of new
    // elements, the ribbon; with DoLoad and another contour than before, its part of the schematic
    // (dynamic loading), the centring on its first source and the automatic source. Server
    // failures reach the caller after the wait window is closed.
    void SetActiveKontur(int id, const QString &caption, bool DoLoad);
    // Makes an element the active source (none: no source) and reads its parameters; a failure
    // leaves no source.
    void SetActiveIstok(TSchemObject *Istok, TObjType aType);
    // The active source's design outdoor temperature for the active network into TemperEdit and
    // the temperature schedule; failures become one message-panel line.
    void UpdateIstokParams();
    // Refills the heat-consumption coefficient list; selects the item with that id (positive),
    // else the first ("Не учитывать").
    void UpdateKoefTeplo(int IdToSelect);
    // Refills the waste-type selector; Owner below 1 keeps the selected type (MainServices).
    void FillTKOTypes(int Owner);
    // The selector's change: another type than the active one becomes active, the ribbon state
    // follows and the schematic windows are repainted; the active one again does nothing.
    void TKO_TypesCBChange(int index);
    // The source of the stored settings looked up among the loaded elements (first show).
    void RestoreActiveIstok();
    // Handlers of the state's controls.
    void NetworksCBChange();
    void PeriodDTPChange();
    void KonturEditClick();
    void acSelectObjectExecute();
    // The informer's object and contour lines, as last set.
    QString InformerObject;
    QString InformerKontur;

    // The outdoor-temperature field loses focus: parse and compute the schedule.
    bool TemperEditExit();
    // Calculation commands (MainCFormCalc.cpp): the requests by the active network's kind, the
    // schedule window, the design-temperature toggle.
    void WireCalcActions();
    // The table commands: each opens its window through its class's maker (`WindowMakers`);
    // one without a maker keeps the module's hint and stays greyed.
    void WireTableActions();
    // Opens (or brings forward) the window of a table command for the active network's base;
    // nothing for a base the command does not serve or a class without a maker.
    void OpenTableWindow(const QString &Action);
    void acDoRaschetExecute(int Mode);
    void acTempRezhimExecute();
    void acSetCalcTemperExecute();

    // Widgets.
    QMdiArea *MdiArea;
    TRibbon *MainMenuRibbon;
    QTabBar *FormsTabSet;
    QWidget *FuncWindowsPanel;
    QSplitter *RightPanelSplitter;
    QSplitter *HSplitter;
    QWidget *LogsPanel;
    QWidget *DopFuncsPanel;
    TCollapsePanel *PropertiesPanel;
    TCollapsePanel *BookMarksPanel;
    QWidget *NavigationPanel;
    QWidget *LayersPanel;
    QToolButton *CloseMDIBtn;
    QToolButton *MaximizeMDIBtn;
    QToolButton *MinimizeMDIBtn;
    QToolButton *ViewFuncPanelBtn;
    QCheckBox *PeriodCB;
    QDateEdit *PeriodDTP;
    QLineEdit *KonturEdit;
    QComboBox *NetworksCB;
    QComboBox *TKO_TypesCB;
    QLineEdit *TemperEdit;
    QComboBox *TeploKoefCB;
    QMenu *HelpMenu;
    TRibbonGallery *LabelsGallery;
    QMenu *ThemeMapsList;   // filled at start-up; its button takes it when the page is made

    QTimer PingTimer;
    QTimer ShutDownTimer;
    QTimer UpdateSchemTimer;
    int ShutDownTimerTag = 0;
    int UpdateSchemTimerTag = 0;
    std::unique_ptr<TClient> fClient;
    int idUpdateSchems = 0;
    QString HelpFile;

    // Opens a document with the desktop's program; tests replace it.
    static std::function<bool(const QString &path)> OpenDocument;

    // --- Editor tab (MainCFormEditor.cpp) --------------------------------------------------
    // The group "Типы элементов" (`EditorTypes_RG`); its `Tag` is the pending area type.
    QWidget *EditorTypesGroup() const;
    int PendingAreaType() const;
    void SetPendingAreaType(int Value);
    // Element-type button with its tag 1 to 11.
    void EditorTypeButtonClick(int Tag);
    void NewElementExecute(const QString &Name);
    void NewOutlineExecute(bool Rect);
    void edAngleEditChange();
    void edCapEditChange();
    void edFontNameEditDblClick();
    void ColorShapeMouseDown(TColorShape *Shape, Qt::MouseButton Button);
    QLineEdit *edAngleEdit = nullptr;
    QLineEdit *edXCapEdit = nullptr;
    QLineEdit *edYCapEdit = nullptr;
    QLineEdit *edLineWidthEdit = nullptr;
    QLineEdit *edRoadWidthEdit = nullptr;
    QLineEdit *edTextSizeEdit = nullptr;
    QLineEdit *edIsolineWidthEdit = nullptr;
    QLineEdit *edFontNameEdit = nullptr;
    QComboBox *edFiguresCB = nullptr;
    QComboBox *edTypeLineCB = nullptr;
    TColorShape *edLineColorShape = nullptr;
    TColorShape *edRoadColorShape = nullptr;
    TColorShape *edTextColorShape = nullptr;
    TColorShape *edIsolineColorShape = nullptr;
    // The colour and font dialogs; tests replace them.
    static std::function<bool(int &Color, QWidget *Parent)> PickColor;
    static std::function<bool(QString &Family, QWidget *Parent)> PickFont;

    // --- Schematic tab modes, markers, parent contour (MainCFormModes.cpp) ---------------
    // An element is being edited: the refusal shown, true.
    bool RefuseWhileEditing();
    void acSelElemsExecute();
    void acMarkerElemsExecute();
    void acMeasureLineExecute();
    void acUnselectExecute();
    void acObjActionsExecute();
    void acSetMarkerSymbolExecute();
    void acGoToParentExecute();
    // Enables "Редактор" and shows its tab when the role has full editing rights.
    void ReEnableEditor();

    // --- Route and piezometer actions of "Расчет" (MainCFormRoute.cpp) ------------------
    void acPezoWayExecute();
    // The route of mode 2 (Mode 3: along the return pipe) drawn; ClearFirst hides the last one.
    void acShowMarshrutExecute(int Mode, bool ClearFirst);
    void acSelectPathElemsExecute();
    void acClearPathExecute();
    void acGetProfileExecute();
    void acPezoByPointsExecute();
    void WireRouteActions();
    // The terrain profile along world points; tests replace it.
    static std::function<void(const TRealPointsArr &Points)> ShowProfile;

    // --- View tab (MainCFormView.cpp) ----------------------------------------------------
    // Runs the colouring routine of an action from MainHooks.ViewModes; false (with a message)
    // when none is installed.
    bool RunViewRoutine(const QString &Name);
    void ViewModeExecute(const QString &Name);
    void ViewNilExecute(const QString &Name);
    void WireViewActions();

    // --- Service panel and commands (MainCFormService.cpp) -------------------------------
    void BuildDopFuncsPanel();
    void WireServiceActions();
    // Topology analysis of the active network's pipes.
    void SpeedButton1Click();
    void SynhroButtonClick();
    void testGraphBtnClick();
    // Pipe lengths measured on the schematic where none is stored; the message panel counts
    // those written and names those refused.
    void LengthByGeoBtnClick();
    // Chambers and nodes on the boundary of the active source's network graph, into the
    // message panel.
    void GraphAnalysisBtnClick();
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *LengthByGeoBtn = nullptr;
    QToolButton *GraphAnalysisBtn = nullptr;
    QToolButton *GetEdgeElementButton = nullptr;
    QToolButton *SynhroButton = nullptr;
    QToolButton *testGraphBtn = nullptr;
    // The service-desk page from the local settings ([Service] DeskUrl); empty: none.
    QString DeskUrl;
    // Opens a web page in the desktop's browser; tests replace it.
    static std::function<bool(const QUrl &Url)> OpenUrl;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Connect(const QString &host, int port);
    // The window's first place: its normal size fitting the screen it opens on, then maximised
    // when the user left it so (settings "MainWindow_Maximized").
    void PlaceOnScreen(bool maximized);
    // The status bar's server line: the server, database and user, or that the connection is lost.
    QString ServerLabelText(bool connected) const;
    void CreateActions();
    void BuildRibbon();
    // A page's groups, buttons and controls, made when the page is first needed.
    void MakeRibbonPage(TRibbonPage &Page, const TRibbonTabDef &Tab);
    // A control of the window on a ribbon group: placed when the group's page is made.
    void PlaceOnRibbon(const char *Tab, const char *Group, QWidget *Control, const QString &Label = QString(), bool NewColumn = false);
    void BuildEditorControls();
    void WireEditorActions();
    void WireModeActions();
    void BuildLayout();
    void FillHelpMenu();
    void LoadingStep(const QString &text);
    void RunLoadingSteps();
    void ApplySettings();
    void ShowFuncWindowsPanel();
    void SaveActiveSchemView();
public:
    // The access rules just loaded onto the actions and the editor tab.
    void ApplyAccessRules();

private:
    void HideAndDisableActions();
    void UpdateWindowActions();
    void UpdateActionEnabled(QAction *a);
    void ApplyActionFlags(QAction *a);
    // Sets (clear false) or clears a bit of TActionFlag for the action and applies the result.
    void SetActionFlag(const QString &name, int bit, bool clear);
    // The group of a made page; a page not made yet takes the state when it is made.
    TRibbonGroup *RibbonGroup(const QString &name) const;
    TRibbonStateInput RibbonStateInput() const;
    void ApplyRibbonGroupRules(const TRibbonStateInput &State);
    void RemoveFormTab(QWidget *form);
    void AddMDIChild(QWidget *form);
    void TileWindows(Qt::Orientation o);
    void EndProgram();
    // The waste type of the selector's item becomes the active one.
    void SetActiveTKO(int index);
    // The first element of the active contour among these types (in this order); none when none.
    TSchemObject *FirstInKontur(std::initializer_list<TObjType> types, TObjType &type) const;
    // The program writes the period picker: its change handler does nothing meanwhile.
    bool fWritingPeriod = false;
    bool fShown = false;
    bool fPingFailed = false;
    bool fClosing = false;
    bool fTerminated = false;
    bool fModeSwitch = false;
    QHash<QString, std::function<void()>> fHandlers;
    QHash<QString, QAction *> fActions;
    // What each layer says of an action: bits of TActionFlag.
    QHash<QString, int> fActionFlags;
    // Tabs a layer hides: bit 0 access, bit 1 state.
    QHash<int, int> fTabHidden;
    // The state the ribbon was last set to, for the pages made later.
    std::optional<TRibbonStateInput> fRibbonState;
    // Controls waiting for their page to be made.
    struct TRibbonControl
    {
        QString Tab, Group;
        QWidget *Control;
        QString Label;
        bool NewColumn;
    };
    QList<TRibbonControl> fRibbonControls;
    QHash<int, QActionGroup *> fActionGroups;
    QHash<int, QList<QAction *>> fActionGroupMembers;
    QList<QWidget *> fTabForms;
    QPointer<QWidget> fSelectedTabForm;
};

extern TMainCForm *MainCForm;

// The drawing area of every schematic window gets the cursor when busy, else the default one.
void SetSchemWindowsCursor(bool busy, const QCursor &cursor = QCursor(Qt::WaitCursor));
