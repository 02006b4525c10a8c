#pragma once
// The layer tree of the open object: element layers and background layers nested under a hidden
// root, and its single manager, which loads and synchronises the tree, answers the element
// model's visibility and lock questions, draws the backgrounds and keeps the layers panel in step.
#include "geo/VLGeometry.h"
#include "layers/LayerBackground.h"
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TClientDataSet;
class TSystemCoord;
class TTreeGrid;
class TTreeNode;
struct TSchemViewParams;
struct TTreeCellStyle;
struct TTreeHitInfo;

// The rows of the level below each layer, by the layer's id, read before the tree is built.
using TLayerLevels = std::map<int, std::unique_ptr<TClientDataSet>>;

class TVLLayer
{
public:
    TVLLayer(TVLLayer *_Parent, int _Tip);
    virtual ~TVLLayer();
    TVLLayer(const TVLLayer &) = delete;
    TVLLayer &operator=(const TVLLayer &) = delete;

    // A new layer of a kind for _Parent (not yet among its children); none for a kind outside 0..5.
    static std::unique_ptr<TVLLayer> Create(int _Tip, TVLLayer *_Parent);

    int Id() const { return fId; }
    int tip() const { return fTip; }
    const QString &Caption() const { return fCaption; }
    void SetCaption(const QString &v) { fCaption = v; }
    bool isVisible() const { return fIsVisible; }
    void SetVisible(bool v) { fIsVisible = v; }
    bool isLock() const { return fIsLock; }
    void SetLock(bool v) { fIsLock = v; }
    // The layer and every ancestor visible / the layer or any ancestor locked.
    bool isChainVisible() const;
    bool isChainLock() const;

    // The parent; none for the root.
    TVLLayer *Parent() const { return fParent; }
    // The parent's id; 0 at the top level and for the root.
    int ParentId() const { return fParent ? fParent->fId : 0; }
    // Moves the layer to the end of the children of the layer with that id in its tree (0: the
    // root). False, and nothing moves, when there is no such layer or it is this layer or lies
    // below it.
    bool SetParentId(int _Id);
    // Moves the layer to the end of NewParent's children; false under the same conditions.
    bool MoveTo(TVLLayer *NewParent);

    int ChildsCount() const { return int(childs.size()); }
    // The child at I; none outside the range.
    TVLLayer *Child(int I) const;
    // Position among the siblings; -1 for the root.
    int Index() const;
    TVLLayer *AddChild(std::unique_ptr<TVLLayer> Child);
    // Removes a child from the list and hands it over; none when it is not a child.
    std::unique_ptr<TVLLayer> TakeChild(TVLLayer *Child);
    void SwapChilds(int I, int J);
    void ClearChilds();
    // This layer or the first below it with that id, a parent before its children; none when none.
    TVLLayer *FindById(int _Id);
    // True when this layer is L or one of L's ancestors.
    bool Contains(const TVLLayer *L) const;
    TVLLayer *Root();

    // Reads the layer's row: Id, Caption, IsVisible, IsLocked (and what the kind adds).
    virtual void LoadFromBase(TClientDataSet &DataSet);
    // Writes Vis and Lock into the row being edited (and what the kind adds).
    virtual void SaveToBase(TClientDataSet &DataSet);
    // Nothing when hidden; else the children in order, then the layer's own background.
    virtual void Draw(const TSchemViewParams &ViewParams, int GScale);
    // What the backgrounds a Draw of this view would draw cover with opaque pixels (see
    // TLayerBackground::OpaqueCover); none when hidden.
    QRegion OpaqueCover(const TSchemViewParams &ViewParams, int GScale);
    // This layer or a shown layer under it (shown itself) fetches tiles while drawing (web tiles,
    // WMS): its drawing needs the GUI thread.
    bool FetchesWhileDrawing() const;
    virtual void Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC);
    // Opens the kind's settings dialog; nothing when the kind has none.
    virtual void Edit(QWidget *Owner);
    virtual bool CanEdit() const { return false; }
    // The background of a background kind; none for element layers.
    virtual TLayerBackground *Background() const { return nullptr; }

    // Stores the layer as a template (kinds 1 to 5), after the user's consent.
    void ToPreset();
    // Deletes the layer's cache folder RastrCashPath + "C_" + Id after the user's consent.
    void ClearCash();

protected:
    // Reads the whole level below this layer from the server, in the server's order.
    friend class TVLLayersManadger;
    // Ids met so far, each read once. The rows of a level read already (by the layer's id) are
    // taken from Read instead of asked for.
    void LoadChilds(QSet<int> &Seen, TLayerLevels &Read);

    TVLLayer *fParent;
    int fId = 0;
    int fTip;
    QString fCaption;
    bool fIsVisible = false;
    bool fIsLock = false;
    std::vector<std::unique_ptr<TVLLayer>> childs;
};

class TVLElemsLayer : public TVLLayer
{
public:
    explicit TVLElemsLayer(TVLLayer *_Parent);
    int MinScale = 0; // scale denominators; 0 = no limit
    int MaxScale = 0;
    void LoadFromBase(TClientDataSet &DataSet) override;
    void SaveToBase(TClientDataSet &DataSet) override;
    void Edit(QWidget *Owner) override;
    bool CanEdit() const override { return true; }
};

// A layer that owns a background object and delegates to it.
class TVLBgndLayer : public TVLLayer
{
public:
    TVLBgndLayer(TVLLayer *_Parent, int _Tip);
    ~TVLBgndLayer() override;
    // The background is made anew from every row read.
    void LoadFromBase(TClientDataSet &DataSet) override;
    void Draw(const TSchemViewParams &ViewParams, int GScale) override;
    void Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC) override;
    void Edit(QWidget *Owner) override;
    bool CanEdit() const override;
    TLayerBackground *Background() const override { return fBackground.get(); }

protected:
    std::unique_ptr<TLayerBackground> NewBackground() const;
    // Whether Reproject passes on to the background.
    virtual bool ReprojectsBackground() const { return true; }
    // Whether a row read again reloads the same background object (windows may hold it).
    virtual bool KeepsBackground() const { return false; }
    std::unique_ptr<TLayerBackground> fBackground;
};

class TVLVectBgndLayer : public TVLBgndLayer
{
public:
    explicit TVLVectBgndLayer(TVLLayer *_Parent) : TVLBgndLayer(_Parent, ltVectBgnd) {}

protected:
    bool ReprojectsBackground() const override { return false; }
    bool KeepsBackground() const override { return true; }
};

class TVLRastrBgndLayer : public TVLBgndLayer
{
public:
    explicit TVLRastrBgndLayer(TVLLayer *_Parent) : TVLBgndLayer(_Parent, ltRastrBgnd) {}

protected:
    bool KeepsBackground() const override { return true; }
};

class TVLTileLayer : public TVLBgndLayer
{
public:
    explicit TVLTileLayer(TVLLayer *_Parent) : TVLBgndLayer(_Parent, ltTile) {}
};

class TVLWMSLayer : public TVLBgndLayer
{
public:
    explicit TVLWMSLayer(TVLLayer *_Parent) : TVLBgndLayer(_Parent, ltWMS) {}
};

// The terrain layer: its model exists from the start and reads each row anew.
class TVLReliefLayer : public TVLBgndLayer
{
public:
    explicit TVLReliefLayer(TVLLayer *_Parent);
    void LoadFromBase(TClientDataSet &DataSet) override;
    // The terrain height at a world point; 0 outside the model or without one.
    double GetZ(double _X, double _Y) const { return Background() ? Background()->GetZ(_X, _Y) : 0; }
    // The terrain profile along the polyline (world points) in the window "Профиль", modal;
    // nothing without a terrain model.
    void CreateProfile(const TRealPointsArr &_Points) const;
};

class TVLLayersManadger
{
public:
    // Binds the layers panel's tree and its pictures of shown and hidden layers (picture 0 the
    // lock mark, then one per kind, see LayerPicture); each may be none (no panel).
    TVLLayersManadger(TTreeGrid *_Tree, const QVector<QIcon> *_ActImL, const QVector<QIcon> *_DisImL);
    ~TVLLayersManadger();
    TVLLayersManadger(const TVLLayersManadger &) = delete;
    TVLLayersManadger &operator=(const TVLLayersManadger &) = delete;

    // Reloads the whole tree of the open object (CurrObjectId); none without an object.
    void Load();
    // Applies the layers other users changed since the last synchronisation.
    void Synhro();
    void Draw(const TSchemViewParams &_ViewParams, int _GScale);
    // The part of the view the shown backgrounds cover with opaque pixels: the view need not
    // clear it before Draw.
    QRegion OpaqueCover(const TSchemViewParams &_ViewParams, int _GScale);
    // A shown layer fetches tiles while drawing: the schematic renders on the GUI thread.
    bool FetchesWhileDrawing() const;
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC);

    // The root for 0, else the first layer with that id, a parent before its children; none when none.
    TVLLayer *GetLayerById(int _Id) const;
    // True for an id without a layer; else the chain's visibility, and for an element layer
    // with a view also its scale limits.
    bool IsElemLayerVisible(int _Id, const TSchemViewParams *_ViewParams) const;
    // True for an id without a layer or of another kind than elements; else not chain-locked.
    bool IsElemLayerNotLock(int _Id) const;

    void NewLayer(int _IdFrom, int _Tip);
    void NewLayerFromPreset(int _IdFrom);
    void DeleteLayer(TVLLayer *_Layer);
    void UpLayer(TVLLayer *_Layer);
    void DownLayer(TVLLayer *_Layer);
    // Moves a layer to the end of NewParent's children (the root with none) and stores its row;
    // false when the move is refused (NewParent within the layer's branch).
    bool MoveLayer(TVLLayer *_Layer, TVLLayer *_NewParent);
    // Moves the selected elements into the active element layer.
    void SetElemsLayer();

    TVLLayer *ActiveLayer() const { return fActive; }
    void SetActiveLayer(TVLLayer *Value);
    // The active layer's id; -1 when none.
    int ActiveLayerId() const { return fActive ? fActive->Id() : -1; }
    // Make the layer with that id active directly; an id without a layer changes nothing.
    void SetActiveLayerId(int Value);
    int ActiveElemsLayerId() const { return fActiveElemsLayerId; }
    void SetActiveElemsLayerId(int Value);
    // The first relief layer of the tree; none when none.
    TVLReliefLayer *ReliefLayer() const { return fReliefLayer; }
    TVLLayer *RootLayer() const { return fRootLayer.get(); }

    // {"layers": [{"Id", "Cap", "Vis", "Lock", "Order"}, ...]} for every layer but the root,
    // a parent before its children; compact, non-ASCII characters as they are.
    QString TreeJSON() const;
    // Stores caption, visibility, lock and order of every layer.
    void StoreTree();

    // Rebuilds the panel's tree focused on FocusId (below 1: the focused layer's).
    void FillTree(int FocusId = -1);
    // The layer of the panel's focused node; none when none.
    TVLLayer *FocusedLayer() const;
    TTreeGrid *Tree() const;

    // Handlers of the panel tree's events.
    QString TreeGetText(TTreeNode *Node, int Column) const;
    QIcon TreeGetImage(TTreeNode *Node, int Column) const;
    void TreeGetCellStyle(TTreeNode *Node, int Column, TTreeCellStyle &Style) const;
    void TreeDblClick(const TTreeHitInfo &Hit);
    bool TreeEditing(TTreeNode *Node, int Column) const;
    void TreeNewText(TTreeNode *Node, int Column, const QString &Text);
    void TreeEdited(TTreeNode *Node, int Column);
    bool TreeDragOver(TTreeNode *Source, TTreeNode *Target) const;
    void TreeDragDrop(TTreeNode *Source, TTreeNode *Target);

    // Picture index of a kind in the panel's picture lists; 0 is the lock mark.
    static int LayerPicture(int Tip);

private:
    void RecalcActiveElemsLayerId();
    void RecalcReliefLayer();
    void Repaint() const;
    // Rebuilds the panel's tree focused exactly on FocusId (none below 1).
    void RebuildTree(int FocusId);
    // Stores a layer's caption and parent in its row (SchemLayers mode 3).
    void StoreParent(TVLLayer *Layer);
    void AddNodes(TTreeNode *ParentNode, TVLLayer *Layer);
    // A new child of Parent from the current row of DataSet; none for an unknown kind.
    TVLLayer *AppendFromRow(TVLLayer *Parent, TClientDataSet &DataSet);
    // Whether moving Layer under the layer with that id would make it its own ancestor.
    bool WouldLoop(TVLLayer *Layer, int NewParentId) const;

    TVLLayer *fActive = nullptr;
    std::unique_ptr<TVLLayer> fRootLayer;
    // The panel's tree: it may go before the manager (a window closed, another opened).
    QPointer<TTreeGrid> tree;
    const QVector<QIcon> *ActImL;
    const QVector<QIcon> *DisImL;
    int fActiveElemsLayerId = 0;
    TVLReliefLayer *fReliefLayer = nullptr;
};

// The layer's row opened in cdsDop (SchemLayers mode 3); raises when the server has none.
TClientDataSet &OpenLayerRow(int Id);
// Stores the settings text into the layer's "Params"; false, with FailMessage shown, when the
// server refuses it (nothing changed then); raises like OpenLayerRow.
bool StoreLayerParams(int Id, const QString &Params, const QString &FailMessage);

// The manager of the open object's layers while the main window lives; none before.
extern TVLLayersManadger *LayersManadger;

// The main window's overview panel, refreshed after a visibility or lock change.
extern std::function<void(bool NeedRepaint)> UpdateNavigationHook;
