#pragma once
// The editor ribbon: which of the editor page's groups ("Операции", "Типы элементов" and the 18
// panels), buttons and actions are shown, enabled and pressed for the element being edited or
// the type chosen for creation; the save, cancel and leaving of an element's editing; the ribbon's
// styles given to a new element. Controls are found by name through EditorControls; a name the
// main window lacks is skipped.
#include "geo/VLGeometry.h"
#include "schemcore/ObjTypeParams.h"
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QAbstractButton;
class QAction;
class QWidget;
class TSchemObject;

enum TEditorPanelType : std::uint8_t {
    eptGroup, eptVertex, eptConfig, eptRotate, eptCaption, eptOthodu, eptHVS, eptDrain, eptElectro,
    eptGeographic, eptUsels, eptRoad, eptIsoline, eptPipes, eptIstoks, eptLines, eptText, eptSave
};

// How the editor finds the main window's controls: a widget by its name (a group by its "*_RG"
// name, a button, a field) and an action by its name; none for a name the window lacks.
struct TEditorControls
{
    std::function<QWidget *(const QString &Name)> Widget;
    std::function<QAction *(const QString &Name)> Action;
};
extern TEditorControls EditorControls;

struct TEditorPanel
{
    TEditorPanelType tip = eptGroup;
    int index = 0;
    QPointer<QWidget> rGroup;

    void Init(TEditorPanelType _tip, QWidget *_Group, int _Index);
    // Refreshes the panel's controls and actions (some panels show or hide others).
    void Show();
    // Refreshes the values of the element shown on the panel.
    void Update();
};

class TEditorManager
{
public:
    // Binds the groups and buttons and builds the 18 panels, all hidden. Done on the first use
    // after Unbind (that makes the editor's ribbon page).
    void Init();
    // A new main window: binds to its controls on the next use.
    void Unbind() { fBound = false; }
    // Enters the editor.
    bool Show();
    // Leaves the editor; refused (with a message) while "Фиксация" is shown.
    bool Close();
    void Save();
    void Cancel();
    void UpdateStatus(bool _Reset);
    // An operation button: the element in edit (or the next one) takes that edit mode.
    void OperButton(TObjMode Mode);

    QWidget *GetPanel(TEditorPanelType _Tip);
    void ShowPanel(TEditorPanelType _Tip);
    void ShowPanelByIndex(int _Index);
    void HidePanel(TEditorPanelType _Tip);
    void HidePanelByIndex(int _Index);
    void HideAllPanels();
    void UpdatePanel(TEditorPanelType _Tip);
    void FillGroupList();
    // The ribbon's styles given to a new element.
    void SetNewElement(TSchemObject *_Obj);

    // The panel of that type or number (the first that matches); none.
    TEditorPanel *PanelOf(TEditorPanelType _Tip);
    TEditorPanel *PanelByIndex(int _Index);
    // Whether a panel's group is shown.
    static bool GroupShown(const QWidget *G);

    QPointer<QWidget> opersPanel, typesPanel;
    std::array<TEditorPanel, 18> panels;
    QPointer<QAbstractButton> opTransformBtn, opVertexBtn, opRotateBtn, opDevideBtn, opSetLinkBtn, opDeleleBtn;

private:
    void Bind()
    {
        if (!fBound)
            Init();
    }
    bool fBound = false;
};

extern TEditorManager EditorManager;

class QLineEdit;
// A program's own write into a ribbon field: its tag is 0 meanwhile, so that its change handler,
// which acts only while the tag is 1, leaves the element alone.
void WriteEditorField(QLineEdit *Edit, const QString &Text);

// The number a ribbon field holds, or the default when it is unreadable, 0 or negative.
double FieldNumber(const QString &Text, double Default);

// Fills the editor seams of the schematic window, the objects and the main window.
void InstallEditorManager();
