#pragma once
// The contours window "Контура": the tree of the open object's contours with their layers;
// new, nested, edit, delete, moves by dragging and to the root, and choosing the active contour.
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVector>

class QAction;
class QLabel;
class QMenu;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

// One contour of the tree.
struct TKonturNode
{
    int Id = 0;
    int IdFrom = 0;         // 0 for a root contour
    bool IsEnabled = false; // the user may work in it
    QString Caption;
    int Layer = 0;          // element layer; 0 or less: none
};

// One element layer of the object, for showing layer names.
struct TkLayer
{
    int Id = 0;
    QString Caption;
};

class TKontursForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKontursForm(QWidget *parent = nullptr);
    ~TKontursForm() override;

    bool fDoSelectKontur = true;
    int fSelectedKontur = -1;
    QString fKonturCaption;
    int fMaxFontSize = -1;
    QVector<TkLayer> kLayers;
    // The focused contour's id.
    int Tag = 0;
    // 10: the window was opened for picking a contour; choosing leaves the active contour.
    int KontursVSTTag = 0;

    TTreeGrid *KontursVST;
    // The search bar over the tree (Ctrl+H shows it again).
    TSearchVSTFrame *SearchFrame;
    QLabel *StatusBar;
    QAction *acSelect;
    QAction *acNewKon;
    QAction *acNewSubKon;
    QAction *acEditKon;
    QAction *acDelKon;
    QAction *acPrint;
    QMenu *PopupMenu;
    QAction *ToRootItem;
    QAction *ExpandAllItem;
    QAction *CollapseAllItem;

    void FormShow();
    // Reads the contours again and rebuilds the tree (the active contour's node focused).
    void LoadTree();
    void acSelectExecute();
    void acNewKonExecute();
    void acNewSubKonExecute();
    void acEditKonExecute();
    void acDelKonExecute();
    // "Печать": the report "Структура контуров" over the tree, previewed.
    void acPrintExecute();
    void ToRootItemClick();
    // The contour of a node; none for none.
    const TKonturNode *NodeData(const TTreeNode *Node) const;
    // The focused node's caption; empty when none.
    QString GetFocuseName() const;
    QString LayerCaption(int Layer) const;
    int ContourCount() const { return int(fNodes.size()); }

    // The tree's events.
    void KontursVSTFocusChanged(TTreeNode *Node);
    bool KontursVSTDragAllowed(TTreeNode *Node) const;
    void KontursVSTDragDrop(TTreeNode *Source, TTreeNode *Target);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs the contour card for a new contour under IdFrom and adds its node.
    void NewKontur(int IdFrom);
    // Stores a move of the node's contour under Target (none: the root) and moves the node.
    void MoveKontur(TTreeNode *Node, TTreeNode *Target);
    void UpdateCount();
    bool fShown = false;
    QHash<int, TKonturNode> fNodes;
};
