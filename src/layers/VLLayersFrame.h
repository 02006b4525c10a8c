#pragma once
// The layers panel of the main window: the layer tree of the open object with the buttons and
// menus that create, reorder, delete, edit, rename, store as a template and clear the cache of
// layers. The tree's own events are handled by the layer manager, which keeps one node per layer;
// the buttons act through it.
#include <QFrame>
#include <QIcon>
#include <QVector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TTreeGrid;
class TVLLayer;

class TLayersFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TLayersFrame(QWidget *parent = nullptr);

    TTreeGrid *GetTree() const { return LayersVST; }

    QLabel *HeaderLabel;
    QWidget *LayerBtnsPanel;
    QToolButton *UpLayerBtn;
    QToolButton *DownLayerBtn;
    QToolButton *DelLayerBtn;
    QToolButton *NewLayerBtn;
    QToolButton *EditFileBtn;
    QToolButton *NewSubLayerBtn;
    TTreeGrid *LayersVST;

    // The menu of new layers; NewLayerMenuTag is the id of the parent the new layer goes under.
    QMenu *NewLayerPopMenu;
    int NewLayerMenuTag = 0;
    QAction *NewElemsLayerItem;
    QAction *NewVectLayerItem;
    QAction *NewRastrLayerItem;
    QAction *NewTileLayerItem;
    QAction *NewWMSLayerItem;
    QAction *NewReliefLayerItem;
    QAction *NewLayerFromPresetItem;

    // The tree's context menu.
    QMenu *LayersPopMenu;
    QAction *RenameItem;
    QAction *ToShablonItem;
    QAction *ClearCashItem;

    // Pictures of shown and hidden layers, the same index in both: 0 the lock mark, 1 tiles,
    // 2 WMS, 3 vector file, 4 rasters, 5 relief, 6 elements.
    QVector<QIcon> LayersIL;
    QVector<QIcon> LayersDisIL;

    void NewLayerBtnClick();
    void NewSubLayerBtnClick();
    // Before the menu of new layers opens: tiles and WMS only for a system that is not local.
    void NewLayerPopMenuPopup();
    void NewKindItemClick(int Tip);
    void NewLayerFromPresetItemClick();
    void EditFileBtnClick();
    void UpLayerBtnClick();
    void DownLayerBtnClick();
    void DelLayerBtnClick();
    void RenameItemClick();
    void ToShablonItemClick();
    void ClearCashItemClick();
    // The edit button follows the focused layer: enabled when its kind has a settings dialog.
    void UpdateButtons();
    // The role may change the object's layers (full access to "fn_Edit", as the server asks).
    static bool LayersEditable();

private:
    TVLLayer *Focused() const;
};
