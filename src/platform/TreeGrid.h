#pragma once
// The tree grid: a tree of nodes shown in typed columns over QTreeView. Every node carries an
// integer Id and a pointer of its owner's choosing. Texts, pictures and colours come from the
// stored cell values or from the owner's handlers; cells are edited in place where the owner
// allows it; a node may be dragged onto another or onto empty space where the owner accepts the
// drop; a click on a column header sorts every level with the grid-column comparators.
#include <QColor>
#include <QIcon>
#include <QTreeView>
#include <QVariant>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class TTreeGridModel;
class TTreeGridDelegate;

enum class TGridColumnType { Text, Integer, Float, Boolean };

struct TGridColumn
{
    QString Caption;
    int Width = 100;
    TGridColumnType Type = TGridColumnType::Text;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool Editable = false; // in-place editing unless OnEditing says otherwise
};

class TTreeNode
{
public:
    int Id = 0;
    void *Data = nullptr; // not owned
    // A check box in the first column, toggled by the user.
    bool Checkable = false;
    bool Checked = false;
    template <class T>
    T *DataAs() const { return static_cast<T *>(Data); }

    // The parent node; none for a top-level node.
    TTreeNode *Parent() const;
    int ChildCount() const { return int(fChildren.size()); }
    // The child at I; none outside 0..ChildCount()-1.
    TTreeNode *Child(int I) const;
    // Position among the siblings, from 0.
    int Index() const { return fIndex; }
    // Nesting depth: 0 for a top-level node.
    int Level() const;
    // Whether this node is Ancestor or lies below it.
    bool IsInBranchOf(const TTreeNode *Ancestor) const;
    // The stored value of a cell; an invalid value when none was stored.
    QVariant Value(int Column) const;

private:
    friend class TTreeGrid;
    friend class TTreeGridModel;
    TTreeNode *fParent = nullptr; // the grid's hidden root for a top-level node
    int fIndex = 0;
    std::vector<std::unique_ptr<TTreeNode>> fChildren;
    QVector<QVariant> fValues;
};

// How a cell is drawn; an invalid colour keeps the grid's own.
struct TTreeCellStyle
{
    QColor TextColor;
    bool Bold = false;
    QColor Background;
    bool Underline = false;
    QString FontName; // empty: the grid's
    int FontSize = 0; // points; 0: the grid's
};

// What lies under a point of the grid's viewport.
struct TTreeHitInfo
{
    TTreeNode *Node = nullptr; // none over empty space
    int Column = -1;
    bool OnImage = false;      // on the cell's picture
};

class TTreeGrid : public QTreeView
{
    Q_OBJECT
public:
    explicit TTreeGrid(QWidget *parent = nullptr);
    ~TTreeGrid() override;
    TTreeGrid(const TTreeGrid &) = delete;
    TTreeGrid &operator=(const TTreeGrid &) = delete;

    void SetColumns(const QVector<TGridColumn> &Columns);
    int ColumnCount() const { return int(fColumns.size()); }
    const TGridColumn &Column(int I) const { return fColumns.at(I); }

    // Nodes. A node is owned by the grid; deleting it deletes its children.
    // Appends a node under Parent (at the top level when none).
    TTreeNode *AddChild(TTreeNode *Parent, int Id = 0, void *Data = nullptr);
    void DeleteNode(TTreeNode *Node);
    void Clear();
    int TopCount() const;
    // The top-level node at I; none outside the range.
    TTreeNode *TopNode(int I) const;
    // Every node, a parent before its children, siblings in order.
    QVector<TTreeNode *> Nodes() const;
    // The first node with that Id in the same order; none when no node has it.
    TTreeNode *FindById(int Id) const;
    // Moves Node to the end of Target's children (to the end of the top level when Target is
    // none). False, and nothing moves, when Target is Node or lies below it.
    bool MoveTo(TTreeNode *Node, TTreeNode *Target);
    void SetValue(TTreeNode *Node, int Column, const QVariant &Value);
    // The text a cell shows: OnGetText's, else the stored value's.
    QString Text(TTreeNode *Node, int Column) const;

    // Groups changes so that the grid repaints once, at the closing EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // Repaints one node, or every node with none.
    void InvalidateNode(TTreeNode *Node = nullptr);

    // Focus and selection. The focused node becomes the only selected one.
    TTreeNode *FocusedNode() const;
    void SetFocusedNode(TTreeNode *Node);
    QVector<TTreeNode *> SelectedNodes() const;
    bool IsExpanded(TTreeNode *Node) const;
    void SetExpanded(TTreeNode *Node, bool Expanded);

    // Starts in-place editing of a cell; false when the cell may not be edited.
    bool EditNode(TTreeNode *Node, int Column);
    // Starts editing as typing over a cell does: the editor opens holding Text alone.
    bool EditNodeWithText(TTreeNode *Node, int Column, const QString &Text);
    TTreeHitInfo HitTest(const QPoint &ViewportPos) const;
    // Where a cell and its picture are, in viewport coordinates; empty when not shown.
    QRect CellRect(TTreeNode *Node, int Column) const;
    QRect ImageRect(TTreeNode *Node, int Column) const;

    // Sorting by a column; a header click sorts by its column (first in FirstSortOrder), again
    // reverses the order.
    bool HeaderSorting = true;
    Qt::SortOrder FirstSortOrder = Qt::AscendingOrder;
    void SortTree(int Column, Qt::SortOrder Order);
    int SortColumn() const { return fSortColumn; } // -1 while unsorted
    Qt::SortOrder SortDirection() const { return fSortOrder; }

    // Colour of the selected cells.
    void SetSelectionColor(const QColor &Color);

    // Handlers, each optional.
    std::function<QString(TTreeNode *, int Column)> OnGetText;
    std::function<QIcon(TTreeNode *, int Column)> OnGetImage;
    std::function<void(TTreeNode *, int Column, TTreeCellStyle &)> OnGetCellStyle;
    // The hint of a cell; none without a handler.
    std::function<QString(TTreeNode *, int Column)> OnGetHint;
    // A row's own height in pixels (0: the style's); rows of their own heights also need
    // setUniformRowHeights(false).
    std::function<int(TTreeNode *)> OnGetRowHeight;
    // May the cell be edited (asked only for editable columns).
    std::function<bool(TTreeNode *, int Column)> OnEditing;
    // The edited text; without a handler it is stored as the cell's typed value.
    std::function<void(TTreeNode *, int Column, const QString &Text)> OnNewText;
    std::function<void(TTreeNode *, int Column)> OnEdited;
    // A double click; without a handler a double click expands or collapses.
    std::function<void(const TTreeHitInfo &)> OnDblClick;
    std::function<void(TTreeNode *)> OnFocusChanged;
    // The user toggled a node's check box.
    std::function<void(TTreeNode *)> OnChecked;
    // Sets a node's check box and repaints it.
    void SetChecked(TTreeNode *Node, bool Checked);
    // Dragging: may a node be dragged; may Source be dropped on Target (none: empty space);
    // the drop itself. Without OnDragDrop nothing can be dragged.
    std::function<bool(TTreeNode *)> OnDragAllowed;
    std::function<bool(TTreeNode *Source, TTreeNode *Target)> OnDragOver;
    std::function<void(TTreeNode *Source, TTreeNode *Target)> OnDragDrop;
    // Sort order of two nodes by a column (-1, 0, 1); without it the column's type decides.
    std::function<int(TTreeNode *, TTreeNode *, int Column)> OnCompareNodes;

    // The node being dragged; none when no drag is under way.
    TTreeNode *DragNode() const { return fDragNode; }
    // The node a drag's data carries when it comes from this grid; none otherwise.
    TTreeNode *DraggedNodeOf(const QMimeData *Data) const;
    // Drag data carrying Node, as a drag started from this grid has it.
    QMimeData *DragData(TTreeNode *Node) const;

    QModelIndex IndexOf(TTreeNode *Node, int Column = 0) const;
    TTreeNode *NodeOf(const QModelIndex &Index) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TTreeGridModel;
    int CompareNodes(TTreeNode *A, TTreeNode *B, int Column) const;
    bool AcceptsDrop(const QMimeData *Data, const QPoint &Pos, TTreeNode **Source, TTreeNode **Target) const;

    QVector<TGridColumn> fColumns;
    TTreeNode fRoot;
    TTreeGridModel *fModel;
    TTreeGridDelegate *fDelegate;
    TTreeNode *fDragNode = nullptr;
    int fUpdateCount = 0;
    int fSortColumn = -1;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
};

// Builds a tree from rows that name their parent (members Id and IdFrom): the rows IsRoot picks
// are the top level, in row order; below each row come the rows whose IdFrom is its Id, in row
// order, depth first. A row is added once (a second row of the same Id, or a cycle, is passed
// over); rows whose parent is not reached are left out. Added(row, node) follows each addition.
template <class Row, class IsRootF, class AddedF>
void FillTreeByParent(TTreeGrid &Grid, const QVector<Row> &Rows, IsRootF IsRoot, AddedF Added)
{
    QVector<const Row *> byParent;
    byParent.reserve(Rows.size());
    for (const Row &r : Rows)
        byParent << &r;
    std::stable_sort(byParent.begin(), byParent.end(), [](const Row *a, const Row *b) { return a->IdFrom < b->IdFrom; });
    QSet<int> added;
    std::function<void(TTreeNode *, const Row &)> add = [&](TTreeNode *parent, const Row &r) {
        if (added.contains(r.Id))
            return;
        added.insert(r.Id);
        TTreeNode *node = Grid.AddChild(parent, r.Id);
        Added(r, node);
        auto it = std::lower_bound(byParent.cbegin(), byParent.cend(), r.Id, [](const Row *x, int id) { return x->IdFrom < id; });
        for (; it != byParent.cend() && (*it)->IdFrom == r.Id; ++it)
            add(node, **it);
    };
    for (const Row &r : Rows)
        if (IsRoot(r))
            add(nullptr, r);
}
