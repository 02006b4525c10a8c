#pragma once
// Entry points through which the main window reaches subsystems that register themselves at
// start-up (object model, schematic windows, labels, thematic maps, styles, calculation). An
// empty entry does nothing; each is called at its fixed place in the start-up, close or
// command order.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

class QAction;
class QWidget;
class QComboBox;
class QCheckBox;
class QDateEdit;
class TClientDataSet;
class TSchemObject;
class TRibbonGallery;

struct TMainHooks
{
    using Proc = std::function<void()>;

    // Loading window, step "Загрузка - Стили линий и символов", in this order.
    Proc LoadLineStyles;
    Proc LoadSymbols;
    Proc LoadFillStyles;
    // Step "Загрузка - Настройки пользователя...": element metadata (Load_XML, then Fill),
    // default element parameters.
    Proc LoadMetaElements;
    Proc LoadDefElemsParams;
    // Message panel: bound into the panel at the bottom of the main window and initialised.
    std::function<void(QWidget *LogsPanel)> InitMsgForm;
    // Applying the settings: label parameters; thematic maps; property inspector into its panel;
    // editor manager; navigation panel.
    // Caption of the markers manager's active symbol; empty when none.
    std::function<QString()> ActiveMarkerSymbolCaption;
    // Shows the active period in the period picker (date and check box).
    std::function<void(QCheckBox *Active, QDateEdit *Date)> SetPeriodPicker;
    Proc LabelsLoadParams;
    Proc ThemeMapsLoad;
    std::function<void(QWidget *PropertiesPanel)> InitPropsFrame;
    Proc InitEditorManager;
    std::function<void(QWidget *NavigationPanel)> LayoutNavigation;

    // First show.
    // Creates a schematic window owned by the main window (an MDI child); none when unavailable.
    std::function<QWidget *(QWidget *Owner)> CreateSchemForm;
    Proc ResetEditorState;
    std::function<void(QWidget *LayersPanel)> LoadLayers;
    std::function<void(QWidget *BookMarksPanel)> LoadHotPoints;
    // Binds and fills the network-type selector and selects the active network.
    std::function<void(QComboBox *NetworksCB)> FillNetworks;
    // Loaded-contour record: reset (top contour -1), and its child list emptied.
    Proc ResetLoadedKonturs;
    Proc ClearLoadedKontChilds;
    // Dynamic loading of the active contour's part of the schematic (the contours module).
    Proc LoadKonturSchem;
    std::function<void(int FromKont)> LoadSchem;       // whole schematic with 0
    // The objects window, shown modally over Owner; its modal result (7 is "No").
    std::function<int(QWidget *Owner)> ShowObjectsForm;
    Proc LoadBGND;
    Proc LoadActiveLabels;
    Proc CreateSearchForms;
    Proc InitNavigation;
    // The active waste type chosen in the waste-type selector.
    std::function<void(int Id, const QString &Caption, int Color)> SetActiveTKO;

    // Main window state.
    // The schematic informer's lines: object (with its base or variant mark) and contour.
    std::function<void(const QString &Text)> SetInformerObject;
    std::function<void(const QString &Text)> SetInformerKontur;
    // Re-applies the active view modes (labels and colouring) after a contour or object switch;
    // reads the saved view modes of the restored source (ParamSet.SetLoadRegims).
    Proc UpdateViewModes;
    Proc LoadViewModes;
    // Label-set and thematic-map galleries rebuilt for another network (each filler adds its own).
    std::vector<Proc> RebuildGalleries;

    // Close.
    Proc SaveActiveLabels;
    Proc ClearSchem;
    // Layer manager, shared caption font, background search window.
    Proc FreeSchemResources;

    // Element cards of an internal-scheme window: hidden when its tab is left, shown again when
    // it is selected (other windows ignore it).
    std::function<void(QWidget *Form, bool Visible)> ShowFormCards;

    // Editor tab: may the editor be left (its panels close); entering shows its panels.
    std::function<bool()> EditorClose;
    Proc EditorShow;

    // Outdoor temperature: the global temperature schedule's outdoor temperature, the active
    // network kind (-1 none) and source, and the schedule computed from a source row.
    std::function<void(double Tn)> SetOutdoorTemperature;
    std::function<int()> ActiveNetworkBase;
    std::function<int()> ActiveIstokId;
    std::function<void(TClientDataSet &Row, double Temp, bool IsInfo)> CalcTempRezhim;

    // Command handlers of subsystems, by action name (`acEditPrin` ...). An action without one
    // stays disabled.
    QHash<QString, Proc> Actions;

    // Makers of the table windows the main window's table commands open, by class name
    // (`TSourceDatForm` ...): Create builds the window owned by Owner; Fill, for a window just
    // created, sets its table type and owner element type and fills it (empty: nothing to fill).
    // A command whose class has no maker stays greyed with the hint of the module bringing it.
    struct TWindowMaker
    {
        std::function<QWidget *(QWidget *Owner)> Create;
        std::function<void(QWidget *Form, int TableType, int ParentType)> Fill;
    };
    QHash<QString, TWindowMaker> WindowMakers;

    // The marker symbol dialog ("Выберите символ") over Owner, preset to a symbol id (0 none):
    // the chosen symbol's id, 0 when cancelled. Filled by the symbol dialogs.
    std::function<int(QWidget *Owner, int SymbolId)> SelectMarkerSymbol;
    // The damage dialogs: a record of a pipe section's accidents (UchDam, positioned in
    // cdsPotrSystem) edited modally; Full picks the full damage card by base, else the short
    // dialog; true when the user stored it. Empty until the damage analysis installs it.
    std::function<bool(QWidget *Owner, bool Full, int Base, int Id, int IdPipe, const QString &Caption)> EditDamage;

    // Colouring of the schematic (view modes), by action name: the mode actions, the switch-off
    // actions of the groups (`acPotrNil` ...) with `acViewNil`, `acSaveRegims`, and "ViewBuildNazn"
    // (the buildings' purpose, which `acViewNazn` runs without a network). Filled by the
    // colouring module with its routine and the routine's server (group, mode). The main window
    // keeps the check marks and repaints; a mode without a routine says so.
    struct TViewRoutine
    {
        Proc Run;
        int Group = 0;
        int Mode = 0;
    };
    QHash<QString, TViewRoutine> ViewModes;

    // A table printed as a landscape report in the print preview: its title, the columns'
    // captions and the cell texts of each row; the first column FirstWidth screen pixels wide.
    // Filled by the print module.
    struct TTableReport
    {
        QString Title;
        QStringList Captions;
        QList<QStringList> Rows;
        int FirstWidth = 200;
        double BottomMargin = 10;  // mm
    };
    std::function<void(const TTableReport &Table)> PrintTable;
    // The own-needs norms of a heat source ("НУР источника"), modal; the source card shows its
    // button "НУР" only while this is filled.
    std::function<void(int IdIstok, int IdObject)> ShowIstokNURs;
    // The piezometric graph of the marked route: the drainage profile window "Профиль" when
    // IsDrain, else the piezometer window "Пьезометр", over the route points (the first point's
    // id its start node, the last one's the graph's end). Empty until that module comes:
    // "Пьезометр" then stays greyed with its hint.
    std::function<void(bool IsDrain, const QVector<TSchemObject *> &RoutePoints)> ShowPezo;
};

extern TMainHooks MainHooks;

// What the main window offers the subsystems, filled when it is created; an empty entry does
// nothing.
struct TMainServices
{
    // Repaints every schematic window.
    std::function<void()> UpdateSchemWindows;
    // The main window's action of that name (`acMoveScreen`); none for an unknown name.
    std::function<QAction *(const QString &Name)> Action;
    // Makes a contour the active one (an id below 1: none); with DoLoad and another contour than
    // before, loads its part of the schematic in the dynamic loading mode. Raises what the server
    // raises, after the wait window is closed.
    std::function<void(int Id, const QString &Caption, bool DoLoad)> SetActiveKontur;
    // Makes an element the active source (none: no source); a failure leaves no source.
    std::function<void(TSchemObject *Istok, int aType)> SetActiveIstok;
    // Applies the access rules just loaded (LoadAccRules) to the actions.
    std::function<void()> ApplyAccessRules;
    // The main window's single-instance opener: the window made by Create under Name, or none
    // when one of that name exists (it is brought forward).
    std::function<QWidget *(const QString &Name, const std::function<QWidget *(QWidget *Owner)> &Create)> OpenMDIForm;
    // Refills the waste-type selector and selects the type Owner (below 1: the selected one's
    // type), "Все типы" when it is gone; the selected record becomes the active waste type.
    std::function<void(int Owner)> FillTKOTypes;
    // Refills the coefficient sets ("Тепл. коэф.") keeping the selected set, else "Не учитывать".
    std::function<void()> UpdateKoefTeplo;
    // The ribbon gallery of label sets ("Вид" -> "Метки"); none without a main window.
    std::function<TRibbonGallery *()> LabelsGallery;
    // The id of the selected coefficient set ("Тепл. коэф."); empty without a main window.
    std::function<int()> TeploKoefID;
};

extern TMainServices MainServices;

// Runs a hook when it is set.
template <class F, class... A>
inline void CallHook(const F &f, A &&...a)
{
    if (f)
        f(std::forward<A>(a)...);
}

// Runs every hook of a list.
inline void CallHooks(const std::vector<std::function<void()>> &List)
{
    for (const auto &f : List)
        CallHook(f);
}
