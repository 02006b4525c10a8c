#pragma once
// The window "Внутренняя схема" of one internal scheme: the drawing box over the paint buffer of
// the schematic windows, the mode buttons, the layers box, the editor panel with the creation
// buttons, the grid, the zoom box and the coordinates on the status bar, the element menu. Its
// objects manager (of the scheme's kind) does the element-level work of every mouse and key
// message; the window keeps the view (zoom, wheel, screen moves) and the modes.
#include "internal_schemes/model/GostObjectsManadger.h"
#include "schematic/VLBaseSchem.h"
#include <QPointer>
#include <memory>

class QAction;
class TButtonedComboBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TPropsFrame;

// Read-only view or full editing.
enum TFormMode : std::uint8_t { fdView, fdFull };

class TElemSchemForm : public TVLBaseSchemForm, public TGostSchemeWindow
{
    Q_OBJECT
public:
    // The window of scheme _Id titled _Cap, owned by the element _IdParent (0 for a one-line
    // scheme of city networks), of kind _Type. Loads the scheme; raises what the load raises.
    TElemSchemForm(QWidget *AOwner, int _Id, const QString &_Cap, int _IdParent, TSchemTypes _Type);
    ~TElemSchemForm() override;

    // The open window of the owner element in the object; none. An owner of 0 finds an open
    // one-line scheme window of the object.
    static TElemSchemForm *FindOpen(int IdParent, int IdObject);
    // The open window of scheme IdSchem of the object; none.
    static TElemSchemForm *FindOpenSchem(int IdSchem, int IdObject);

    int SchemId() const { return fId; }
    int IdParent() const { return fIdParent; }
    int IdObject() const { return fIdObject; }
    TSchemTypes Kind() const { return fKind; }
    TGostObjectsManadger *Manadger() const { return SchemeObjectsManadger.get(); }

    TFormMode FormMode() const { return fFormMode; }
    // The viewer's window: info mode, no mode buttons, no grid, no rulers.
    void SetFormMode(TFormMode Value);
    void SetMode(TGostFormMode NewMode);
    bool IsShowGrid() const { return fIsShowGrid; }
    // Centres the view on an element (its id and type code) and blinks it; -1 when it is not on
    // the scheme.
    int ShowObject(int _Id, int _Type) override;
    // Centres the view on the cover rectangle (offsets 0 for an empty scheme).
    void CentreOnCover();
    // The zoom box's text as a zoom (about the box's centre); nothing for a text that is no
    // number in MIN_SCALE..MAX_SCALE.
    void ScaleCBChange(const QString &Text);
    // Snaps a point to the grid (screen pixels with _IsGlobal, else scheme units).
    void AlignToGrid(double &_X, double &_Y, bool _IsGlobal) const;

    // TGostSchemeWindow
    TGostFormMode Mode() const override { return fCurrMode; }
    TGostOperation Oper() const override { return fCurrOper; }
    void SetOper(TGostOperation Value) override;
    TSchemViewParams &SchemView() override { return fViewParams; }
    int NewLineType() const override;
    int NewShinaType() const override;
    void InvalidateSchemRect(const TRect &R) override { InvalidateScreenRect(R); }
    void RepaintSchem() override { Repaint(); }
    void UpdateCursor(Qt::CursorShape Shape) override;
    void PushPopup(TGostSchemeObject *Obj, TGostObjType Row) override;
    void FillPropsFrame() override;
    void UpdatePropsFrame() override;
    void SetSchemPainting(bool On) override;
    bool ReadOnly() const override { return fFormMode == fdView; }

    // TVLBaseSchemForm
    QWidget *DrawArea() override;
    void CalcViewScale(int Scale) override;
    void SetScale(int Value) override;
    void DrawContent(const TSchemViewParams &ViewParams, QPainter &_Cnv, const TRect &_ClipR, double _ClipAngle) override;
    void Repaint() override;

    // Controls, by the names the window's design gives them.
    QWidget *SBox = nullptr;
    QComboBox *ScaleCB = nullptr;
    TButtonedComboBox *LayersCB = nullptr;
    QAction *LayerSB = nullptr;
    QLabel *CoordLabel = nullptr;
    QToolBar *Mods_TB = nullptr;
    QAction *Mode_EditBtn = nullptr;
    QAction *Mode_InfoBtn = nullptr;
    QAction *Mode_SelectBtn = nullptr;
    QAction *Mode_LinkBtn = nullptr;
    QAction *ShowGridBtn = nullptr;
    QAction *ShowIntersectsBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *PrintShablonBtn = nullptr;
    QAction *GetSwitchesAreasBtn = nullptr;
    QWidget *ElementsPanel = nullptr;
    QToolButton *TextBtn = nullptr;
    QToolButton *ELineBtn = nullptr;
    QToolButton *FigureBtn = nullptr;
    QToolButton *ShinaBtn = nullptr;
    TPropsFrame *PropsFrame = nullptr;
    QToolButton *UseAlignToGridBtn = nullptr;
    QToolButton *CreateWithCapBtn = nullptr;
    QMenu *ElemsPopupMenu = nullptr;
    // The select mode's menu: "Копировать", "Вырезать", "Вставить", "Удалить".
    QMenu *CopyPastPopupMenu = nullptr;
    QAction *CopyMenuItem = nullptr, *CutMenuItem = nullptr, *PastMenuItem = nullptr, *DeleteSelectedMenuItem = nullptr;
    // The selection into the common copy buffer (cut: the sources go at the paste).
    void CopyObjects(bool _IsCut);
    // The copy buffer pasted at the point of the last right click in the select mode.
    void PastObjects();
    // The element the menu was opened for; none after it closed.
    TGostSchemeObject *PopupObj() const { return fPopupObj; }
    // Items of the element menu, by their design names.
    QAction *Item_Passport = nullptr, *Item_Result = nullptr, *Item_DispArea = nullptr, *Item_RotateLeft = nullptr,
            *Item_RotateRight = nullptr, *Item_MirrorH = nullptr, *Item_MirrorV = nullptr, *Item_Delete = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool CanRenderOnWorker() const override { return false; }

private:
    void BuildLayout();
    bool SchemWindowProc(QEvent *Event);
    void PaintMessage(QPaintEvent *Event);
    void KeyDown(QKeyEvent *Event);
    void KeyUp(QKeyEvent *Event);
    void MouseMove(QMouseEvent *Event);
    void MouseButton(QMouseEvent *Event, bool Press);
    bool Wheel(QWheelEvent *Event);
    void StartMoveScreen(int X, int Y);
    void EndMoveScreen();
    void DrawGrid(QPainter &Cnv, const TSchemViewParams &V) const;
    void FillLayersCombo();
    void LayersCBChange(int Index);
    void LayersCBButtonPressed(int ItemIndex, int ButtonIndex);

public:
    // The layers editor, modal; the layers box filled again after it.
    void LayerSBClick();

private:
    void UpdateEditEnabled();
    void CreationButtonClick(QToolButton *Btn, TGostOperation Oper);
    void SendElemMessage(unsigned Msg, unsigned WParam, bool AsCurrent);
    void ShowCoordinates(int X, int Y);

    int fId;
    int fIdParent;
    int fIdObject;
    TSchemTypes fKind;
    int fXposOld = 0;
    int fYposOld = 0;
    bool fIsShowGrid = true;
    TFormMode fFormMode = fdFull;
    TGostFormMode fCurrMode = gmdInfo;
    TGostOperation fCurrOper = ooNil;
    TGostFormMode fOldMode = gmdInfo;
    bool fShown = false;
    Qt::KeyboardModifiers fSelectMods;
    TGostSchemeObject *fPopupObj = nullptr;
    std::unique_ptr<TGostObjectsManadger> SchemeObjectsManadger;
};

// Fills the seams through which elements, lists and the message panel open internal-scheme
// windows.
void InstallElemSchemWindows();
