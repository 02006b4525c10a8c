#pragma once
// The structure panel of the designers: the document's parts as a tree of `TStructElem`, the tree's
// selection kept in step with the page, and buttons that delete the chosen parts or move one part
// within its list. The designer binds the callbacks; the panel mirrors the moves it accepted.
#include "print/StructElem.h"
#include <QWidget>
#include <functional>

class TTreeGrid;
class TTreeNode;
class QToolButton;

// True when the designer did what was asked.
using TGetStructureValueFunc = std::function<bool()>;
template <class T>
using TSetStructureValueFunc = std::function<void(T)>;

class TStructFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TStructFrame(QWidget *Parent = nullptr);
    ~TStructFrame() override;

    // Shows a new tree, every node expanded; the panel takes the elements over.
    void FillStructure(TStructElems Elems);
    // Empties the tree and frees the elements.
    void ClearStructure();
    // Selects and focuses the node of Obj without calling the designer back; nothing selected
    // when Obj has no node.
    void SelectNode(void *Obj);
    // Selects the nodes of the objects that have one; the last object's node is focused, the focus
    // stays where it was when the last one has none.
    void SelectNodes(const TObjectsArr &Objects);

    // The buttons' and the Delete key's work.
    void DeleteBtnClick();
    void UpElemBtnClick();
    void DownElemBtnClick();
    void FirstElemBtnClick();
    void LastElemBtnClick();

    TTreeGrid *StructureVST = nullptr;
    QWidget *BtnsPanel = nullptr;
    QToolButton *DeleteBtn = nullptr, *UpElemBtn = nullptr, *DownElemBtn = nullptr, *FirstElemBtn = nullptr,
                *LastElemBtn = nullptr;
    TStructElems eElem;

    TSetStructureValueFunc<TObjectsArr> SetGroup;
    TSetStructureValueFunc<void *> SetActiveBlock;
    TGetStructureValueFunc DeleteBlocks, DeleteBlock;
    TGetStructureValueFunc UpElem, DownElem, FirstElem, LastElem;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    enum class TMove { Up, Down, First, Last };
    void MoveFocused(TMove How, const TGetStructureValueFunc &Ask);
    void FillNode(TStructElem &Elem, TTreeNode *Node);
    // The tree built anew from the element lists, every node expanded.
    void ShowElems();
    void SelectionChanged();
    TStructElem *FindElem(const void *Obj) const;
    // Focuses a node without the selection handler running.
    void FocusSilently(TTreeNode *Node);
    bool fSilent = false;
};
