/*
 * Shows the element tree with buttons to move and delete, and passes the user's choices to the
 * designer through callbacks. eElem owns the elements, while tree nodes hold bare pointers to them
 * and aNode points back, so nodes must go before their elements and aNode is renewed at each
 * rebuild. A move asks its callback first, then reorders the element list, rebuilds the tree and
 * selects the element again. fSilent is raised while the panel itself changes the tree or
 * selection, which keeps SelectionChanged from reporting those changes as the user's.
 */
#include "print/StructureFrame.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton *MakeButton(QWidget *Parent, const char *Name, QStyle::StandardPixmap Glyph, const char *Hint)
{
    // The object name is plain ASCII, while the hint holds Cyrillic and must be read as UTF-8.
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoRaise(true);
    b->setFixedSize(29, 29);
    b->setIcon(Parent->style()->standardIcon(Glyph));
    b->setToolTip(QString::fromUtf8(Hint));
    return b;
}

// The list an element lives in: the top level or its parent element's children.
TStructElems &SiblingsOf(TStructElems &Top, TTreeNode *Node)
{
    // A top-level node has no parent, so its list is Top. The result is a reference because
    // MoveFocused reorders the list in place.
    TTreeNode *p = Node->Parent();
    return p ? p->DataAs<TStructElem>()->Elems : Top;
}
} // namespace

TStructFrame::TStructFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("StructFrame"));
    resize(451, 304);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    StructureVST = new TTreeGrid(this);
    StructureVST->setObjectName(QStringLiteral("StructureVST"));
    StructureVST->SetColumns({{QStringLiteral("Элемент"), 205}});
    StructureVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StructureVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StructureVST->setDragEnabled(false);
    StructureVST->setAcceptDrops(false);
    StructureVST->setDragDropMode(QAbstractItemView::NoDragDrop);
    StructureVST->HeaderSorting = false;
    StructureVST->header()->setStretchLastSection(true);
    StructureVST->OnGetText = [](TTreeNode *n, int) { return n->DataAs<TStructElem>()->Caption; };
    StructureVST->installEventFilter(this);
    connect(StructureVST->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    layout->addWidget(StructureVST, 1);

    BtnsPanel = new QWidget(this);
    BtnsPanel->setFixedHeight(31);
    auto *bar = new QHBoxLayout(BtnsPanel);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(1);
    UpElemBtn = MakeButton(BtnsPanel, "UpElemBtn", QStyle::SP_ArrowUp, "Переместить выбранный элемент на одну позицию вверх");
    DownElemBtn = MakeButton(BtnsPanel, "DownElemBtn", QStyle::SP_ArrowDown, "Переместить выбранный элемент на одну позицию вниз");
    FirstElemBtn = MakeButton(BtnsPanel, "FirstElemBtn", QStyle::SP_MediaSkipBackward, "Переместить выбранный элемент в начало списка");
    LastElemBtn = MakeButton(BtnsPanel, "LastElemBtn", QStyle::SP_MediaSkipForward, "Переместить выбранный элемент в конец списка");
    DeleteBtn = MakeButton(BtnsPanel, "DeleteBtn", QStyle::SP_TrashIcon, "Удалить выбранные в списке элементы");
    for (QToolButton *b : {UpElemBtn, DownElemBtn, FirstElemBtn, LastElemBtn})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(DeleteBtn);
    layout->addWidget(BtnsPanel);
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(UpElemBtn, &QToolButton::clicked, this, [this] { UpElemBtnClick(); });
    connect(DownElemBtn, &QToolButton::clicked, this, [this] { DownElemBtnClick(); });
    connect(FirstElemBtn, &QToolButton::clicked, this, [this] { FirstElemBtnClick(); });
    connect(LastElemBtn, &QToolButton::clicked, this, [this] { LastElemBtnClick(); });
}

TStructFrame::~TStructFrame()
{
    // The nodes point at the elements: they go first.
    fSilent = true;
    // Members are destroyed after this body but before QWidget deletes its child widgets, so
    // without this call the tree would outlive the elements its nodes point at.
    StructureVST->Clear();
}

void TStructFrame::ClearStructure()
{
    fSilent = true;
    StructureVST->BeginUpdate();
    StructureVST->Clear();
    StructureVST->EndUpdate();
    fSilent = false;
    // The elements are freed only now, when no node refers to them.
    eElem.clear();
}

void TStructFrame::FillNode(TStructElem &Elem, TTreeNode *Node)
{
    // Node and element are linked both ways: the node's data leads to the element for captions and
    // callbacks, and aNode leads back for selecting by object. Children are added in list order,
    // which MoveFocused relies on.
    TTreeNode *n = StructureVST->AddChild(Node, 0, &Elem);
    Elem.aNode = n;
    for (auto &child : Elem.Elems)
        FillNode(*child, n);
}

void TStructFrame::FillStructure(TStructElems Elems)
{
    // The old nodes must be gone before the assignment below frees the old elements.
    ClearStructure();
    eElem = std::move(Elems);
    ShowElems();
}

void TStructFrame::ShowElems()
{
    // Rebuilds the nodes from eElem and leaves the elements alone, so it also serves after a
    // reorder. The flag is a plain bool and not a counter: it is false on return even if the
    // caller had raised it.
    fSilent = true;
    StructureVST->BeginUpdate();
    StructureVST->Clear();
    for (auto &e : eElem)
        FillNode(*e, nullptr);
    StructureVST->EndUpdate();
    StructureVST->expandAll();
    fSilent = false;
}

TStructElem *TStructFrame::FindElem(const void *Obj) const
{
    for (const auto &e : eElem)
        if (TStructElem *found = e->FindElemByObj(Obj))
            return found;
    return nullptr;
}

void TStructFrame::FocusSilently(TTreeNode *Node)
{
    fSilent = true;
    // Without a Clear flag the row is added to the selection, so the group that SelectNodes has
    // just built stays selected.
    StructureVST->selectionModel()->setCurrentIndex(StructureVST->IndexOf(Node, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    StructureVST->scrollTo(StructureVST->IndexOf(Node, 0));
    fSilent = false;
}

void TStructFrame::SelectNode(void *Obj)
{
    fSilent = true;
    // The old selection goes first because FocusSilently only adds. An object with no element
    // leaves nothing selected.
    StructureVST->selectionModel()->clearSelection();
    fSilent = false;
    if (TStructElem *e = FindElem(Obj))
        FocusSilently(static_cast<TTreeNode *>(e->aNode));
}

void TStructFrame::SelectNodes(const TObjectsArr &Objects)
{
    fSilent = true;
    QItemSelectionModel *sm = StructureVST->selectionModel();
    sm->clearSelection();
    for (void *o : Objects)
        if (TStructElem *e = FindElem(o))
            sm->select(StructureVST->IndexOf(static_cast<TTreeNode *>(e->aNode), 0),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fSilent = false;
    // The last object of the group also gets the focus. This comes after the loop because
    // FocusSilently lowers fSilent when it ends.
    if (!Objects.empty())
        if (TStructElem *e = FindElem(Objects.back()))
            FocusSilently(static_cast<TTreeNode *>(e->aNode));
}

void TStructFrame::SelectionChanged()
{
    if (fSilent)
        return;
    TTreeNode *focused = StructureVST->FocusedNode();
    if (!focused)
        return;
    const QVector<TTreeNode *> selected = StructureVST->SelectedNodes();
    // With fewer than two rows selected, the focused element is reported, not the selection.
    if (selected.size() < 2) {
        if (SetActiveBlock)
            SetActiveBlock(focused->DataAs<TStructElem>()->Obj);
        return;
    }
    // The selected nodes' objects in tree order.
    TObjectsArr objs;
    for (TTreeNode *n : StructureVST->Nodes())
        if (selected.contains(n))
            objs.push_back(n->DataAs<TStructElem>()->Obj);
    if (SetGroup)
        SetGroup(objs);
}

void TStructFrame::DeleteBtnClick()
{
    // A single deletion goes straight to its callback, while two or more rows are confirmed here
    // first. The panel removes no nodes itself; the tree changes when it is next filled or
    // cleared.
    if (!StructureVST->FocusedNode())
        return;
    if (StructureVST->SelectedNodes().size() < 2) {
        if (DeleteBlock)
            DeleteBlock();
        return;
    }
    if (ShowRequest(QStringLiteral("Удаление текущих блоков. Продолжить?")) && DeleteBlocks)
        DeleteBlocks();
}

void TStructFrame::MoveFocused(TMove How, const TGetStructureValueFunc &Ask)
{
    if (StructureVST->SelectedNodes().size() != 1)
        return;
    // The designer decides before anything changes here; a missing callback counts as a refusal.
    if (!Ask || !Ask())
        return;
    // Read after Ask, so a callback that refills the panel leaves no stale node in use.
    TTreeNode *n = StructureVST->FocusedNode();
    if (!n)
        return;
    TStructElems &list = SiblingsOf(eElem, n);
    // The node's index serves as the position in the list, as FillNode adds nodes in list order.
    // In a list of three, index 2 cannot go Down or Last (2 + 1 >= 3), and index 0 cannot go Up or
    // First. Those cases return early and spare the rebuild.
    const int i = n->Index();
    const int count = int(list.size());
    switch (How) {
    case TMove::Up:
        if (i < 1)
            return;
        StructUp(list, i);
        break;
    case TMove::Down:
        if (i + 1 >= count)
            return;
        StructDown(list, i);
        break;
    case TMove::First:
        if (i == 0)
            return;
        StructFirst(list, i);
        break;
    case TMove::Last:
        if (i + 1 >= count)
            return;
        StructLast(list, i);
        break;
    }
    // The tree shows the element lists again, the moved element focused.
    void *obj = n->DataAs<TStructElem>()->Obj;
    // This deletes the node n points to, which is why obj was fetched beforehand. SelectNode then
    // finds the new node through the renewed aNode.
    ShowElems();
    SelectNode(obj);
}

// Each button pairs a move with its own callback, so the designer knows which move it is asked to
// accept.
void TStructFrame::UpElemBtnClick() { MoveFocused(TMove::Up, UpElem); }
void TStructFrame::DownElemBtnClick() { MoveFocused(TMove::Down, DownElem); }
void TStructFrame::FirstElemBtnClick() { MoveFocused(TMove::First, FirstElem); }
void TStructFrame::LastElemBtnClick() { MoveFocused(TMove::Last, LastElem); }

bool TStructFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == StructureVST && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        DeleteBtnClick();
        // Returning true stops the key here, so the tree does not handle Delete as well.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
