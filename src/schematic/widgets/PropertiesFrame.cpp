/*
 * Shows a list of property entries as a two-column tree and keeps it in step with the object they
 * describe. FillProperties takes the entries over, BuildRows makes nodes that carry only indexes,
 * and RowOf maps a node back to its entry whenever text, colour or editability is asked for. While
 * fWriting is above zero, a new list or a clearing is parked in the fPending fields, and
 * ApplyPending carries it out later. The hooks installed at the end route calls from the rest of
 * the program to the main window's frame.
 */
#include "schematic/widgets/PropertiesFrame.h"
#include "model/SchemObjectLinks.h"
#include "platform/ColorPick.h"
#include "platform/PanelFrame.h"
#include "platform/TreeGrid.h"
#include "schematic/SchemHooks.h"
#include "schematic/widgets/PropertiesFrameEditor.h"
#include "shell/MainHooks.h"
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the frame is destroyed, which is why the hooks test it before each
// call.
QPointer<TPropsFrame> MainFrame;

const TElemProperties *GroupMembers(const TElemProperty &Entry)
{
    return Entry.aType == ptGroup ? &static_cast<const TGroupProperty &>(Entry).Members() : nullptr;
}

bool IsPoint(const TElemProperty &Entry)
{
    return Entry.aType == ptVertex || Entry.aType == ptVertexArr;
}

} // namespace

TPropsFrame::TPropsFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PropsFrame"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    PropertiesVST = new TTreeGrid(this);
    PropertiesVST->setObjectName(QStringLiteral("PropertiesVST"));
    lay->addWidget(PropertiesVST);
    TGridColumn name{QStringLiteral("Параметр"), 361};
    TGridColumn value{QStringLiteral("Значение"), 90};
    value.Editable = true;
    PropertiesVST->SetColumns({name, value});
    PropertiesVST->HeaderSorting = false;
    PropertiesVST->header()->setSectionsMovable(true);
    PropertiesVST->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    PropertiesVST->header()->setFont(QFont(QStringLiteral("Tahoma")));
    PropertiesVST->setSelectionBehavior(QAbstractItemView::SelectItems);
    PropertiesVST->setRootIsDecorated(true);
    // no selection highlight: the focused cell is only outlined by the editor
    QPalette pal = PropertiesVST->palette();
    pal.setColor(QPalette::Highlight, pal.color(QPalette::Base));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    PropertiesVST->setPalette(pal);
    fEditor = new TPropsEditorDelegate(this);
    PropertiesVST->setItemDelegateForColumn(1, fEditor);

    PropertiesVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PropertiesVST->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        const TPropRow r = RowOf(n);
        // A colour value is shown as the cell's background; CellText gives no text for it.
        if (c == 1 && r.Entry && r.Entry->aType == ptColor)
            s.Background = ColorToQColor(static_cast<TColorProperty *>(r.Entry)->Value());
    };
    PropertiesVST->OnEditing = [this](TTreeNode *n, int c) {
        const TPropRow r = RowOf(n);
        return c == 1 && r.Entry && r.Entry->isEditable;
    };
    // a click on a value cell edits it
    connect(PropertiesVST, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == 1)
            PropertiesVST->EditNode(PropertiesVST->NodeOf(i), 1);
    });
    // Both are watched because key events reach the tree itself, mouse events its viewport.
    PropertiesVST->installEventFilter(this);
    PropertiesVST->viewport()->installEventFilter(this);
}

TPropsFrame::~TPropsFrame()
{
    // The open editor goes while the entries still exist: members are destroyed after this body,
    // child widgets later still.
    fEditor->DropEdit();
}

// A top node's Id is the index in eProperties, a child's Id the index within that entry. Child 3
// under top node 2 gives eProperties[2] with SubInd 3; a top row has SubInd -1. An index outside
// the list gives an empty row.
TPropRow TPropsFrame::RowOf(TTreeNode *Node) const
{
    if (!Node)
        return {};
    TTreeNode *parent = Node->Parent();
    const int index = parent ? parent->Id : Node->Id;
    if (index < 0 || index >= int(eProperties.size()))
        return {};
    TPropRow r;
    r.Top = r.Entry = eProperties[size_t(index)].get();
    r.SubInd = parent ? Node->Id : -1;
    if (r.SubInd >= 0) {
        // A group's child row stands for a member entry of its own; a coordinate row keeps the top
        // entry and is told apart by SubInd.
        if (const TElemProperties *members = GroupMembers(*r.Top))
            r.Entry = r.SubInd < int(members->size()) ? (*members)[size_t(r.SubInd)].get() : nullptr;
    }
    return r;
}

QString TPropsFrame::CellText(TTreeNode *Node, int Column) const
{
    const TPropRow r = RowOf(Node);
    if (!r.Entry)
        return QString();
    if (Column == 0) {
        // Coordinates alternate: SubInd 0 is X1, 1 is Y1, and 3 is Y2 (3 % 2 = 1, 3 / 2 + 1 = 2).
        if (r.SubInd >= 0 && IsPoint(*r.Top))
            return (r.SubInd % 2 == 0 ? QStringLiteral("X") : QStringLiteral("Y")) + QString::number(r.SubInd / 2 + 1);
        return r.Entry->Name;
    }
    if (Column != 1 || r.Entry->aType == ptColor || (r.SubInd < 0 && r.Top->aType == ptGroup))
        return QString();
    // A group member is asked for its whole value, hence -1; a coordinate passes its SubInd to the
    // top entry.
    if (r.Entry != r.Top)
        return r.Entry->ToString(-1);
    return r.Top->ToString(r.SubInd);
}

void TPropsFrame::AddChildRows(TTreeNode *Node, TElemProperty &Entry)
{
    int rows = 0;
    if (const TElemProperties *members = GroupMembers(Entry)) {
        // Refreshed before the members are counted. Only one level of rows is made, so a group
        // inside a group gets none below it.
        Entry.Update();
        rows = int(members->size());
    } else if (Entry.aType == ptVertex) {
        rows = 2;
    } else if (Entry.aType == ptVertexArr) {
        Entry.Update();
        // Two rows for each vertex: three vertices give rows 0 to 5.
        rows = 2 * static_cast<TVertexArrProperty &>(Entry).VertexCount();
    }
    for (int i = 0; i < rows; ++i)
        PropertiesVST->AddChild(Node, i);
}

void TPropsFrame::BuildRows()
{
    PropertiesVST->BeginUpdate();
    try {
        PropertiesVST->Clear();
        for (size_t i = 0; i < eProperties.size(); ++i)
            AddChildRows(PropertiesVST->AddChild(nullptr, int(i)), *eProperties[i]);
    } catch (...) {
        // BeginUpdate must be matched on the error path too, or the tree would stay in its update
        // state.
        PropertiesVST->EndUpdate();
        throw;
    }
    PropertiesVST->EndUpdate();
}

void TPropsFrame::FillProperties(TElemProperties &&Props, const void *Owner)
{
    if (fWriting > 0) {
        // an entry is writing its value: the new entries wait until it is done
        fPending = true;
        // Replacing eProperties now would destroy the entry whose write is still running. A later
        // call overwrites what is parked here, so the last one wins.
        fPendingProps = std::move(Props);
        fPendingOwner = Owner;
        return;
    }
    // An open edit belongs to the old entries, so it is committed before they are destroyed.
    fEditor->CommitEdit();
    if (fPending)
        return; // the commit handed over newer entries
    ClearProperties();
    eProperties = std::move(Props);
    fOwner = Owner;
    BuildRows();
    UpdateValues();
}

void TPropsFrame::ClearProperties()
{
    if (fWriting > 0) {
        fPending = true;
        // An empty list together with a null owner is how a parked clearing is recorded;
        // ApplyPending recognises it by that pair.
        fPendingProps.clear();
        fPendingOwner = nullptr;
        return;
    }
    // The editor and the rows refer to the entries, so both go before the entries do.
    fEditor->DropEdit();
    PropertiesVST->Clear();
    eProperties.clear();
    fOwner = nullptr;
}

void TPropsFrame::Forget(const void *Owner)
{
    if (!Owner || (Owner != fOwner && !(fPending && Owner == fPendingOwner)))
        return;
    // the thing goes: nothing of it may be called any more, not even a pending write
    const int writing = fWriting;
    // With the counter at zero ClearProperties acts at once instead of parking the clearing. The
    // old count is put back afterwards for the write that is still under way.
    fWriting = 0;
    fPending = false;
    fPendingProps.clear();
    if (Owner == fOwner)
        ClearProperties();
    fWriting = writing;
}

void TPropsFrame::ApplyPending()
{
    if (!fPending || fWriting > 0)
        return;
    // Must be reset before FillProperties, which returns early when it finds the flag set and
    // would lose these entries.
    fPending = false;
    TElemProperties props = std::move(fPendingProps);
    fPendingProps.clear();
    // An empty list with an owner still goes through FillProperties, so that the owner is
    // recorded.
    if (props.empty() && !fPendingOwner)
        ClearProperties();
    else
        FillProperties(std::move(props), fPendingOwner);
}

void TPropsFrame::UpdateValues()
{
    PropertiesVST->BeginUpdate();
    for (size_t i = 0; i < eProperties.size(); ++i) {
        TElemProperty &e = *eProperties[i];
        // Only a vertex array has its rows rebuilt here, since its vertex count may have changed;
        // other entries just reread their values.
        if (e.aType != ptVertexArr) {
            e.Update();
            continue;
        }
        TTreeNode *node = nullptr;
        for (int k = 0; k < PropertiesVST->TopCount() && !node; ++k)
            if (PropertiesVST->TopNode(k)->Id == int(i))
                node = PropertiesVST->TopNode(k);
        if (!node)
            continue;
        // Remembered because the child rows are deleted and made anew, and the user's expanded
        // branch should stay open.
        const bool expanded = PropertiesVST->IsExpanded(node);
        while (node->ChildCount() > 0)
            PropertiesVST->DeleteNode(node->Child(node->ChildCount() - 1));
        // This also calls Update on the array, so the new rows follow the current count.
        AddChildRows(node, e);
        PropertiesVST->SetExpanded(node, expanded);
    }
    PropertiesVST->EndUpdate();
    // Cells hold no text of their own; a repaint fetches it again through CellText.
    PropertiesVST->InvalidateNode();
}

void TPropsFrame::CopyFocusedCell()
{
    TTreeNode *node = PropertiesVST->FocusedNode();
    const int column = PropertiesVST->currentIndex().column();
    if (!node || column < 0)
        return;
    QClipboard *cb = QApplication::clipboard();
    cb->clear();
    cb->setText(CellText(node, column));
}

bool TPropsFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == PropertiesVST && Event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        // Native key codes are compared as well, because key() follows the keyboard layout and may
        // give another letter for the same key.
        if ((ke->modifiers() & Qt::ControlModifier) && (ke->key() == Qt::Key_C || ke->nativeVirtualKey() == 67 || ke->nativeVirtualKey() == 209))
            CopyFocusedCell();
    } else if (Watched == PropertiesVST->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton)
            CopyFocusedCell();
    }
    // Copying does not consume the event, so the tree still handles it.
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// The main window's inspector
// ---------------------------------------------------------------------------------------------

TPropsFrame *MainPropsFrame()
{
    return MainFrame.data();
}

void InstallPropsFrame()
{
    // Until this hook has run MainFrame is null, and the other hooks do nothing.
    MainHooks.InitPropsFrame = [](QWidget *Panel) { MainFrame = PanelFrame<TPropsFrame>(Panel); };
    SchemObjectLinks.FillProperties = [](TElemProperties &&Props, const void *Owner) {
        if (MainFrame)
            MainFrame->FillProperties(std::move(Props), Owner);
    };
    SchemObjectLinks.ClearProperties = [] {
        if (MainFrame)
            MainFrame->ClearProperties();
    };
    SchemObjectLinks.ForgetProperties = [](const void *Owner) {
        if (MainFrame)
            MainFrame->Forget(Owner);
    };
    SchemHooks.UpdatePropValues = [] {
        if (MainFrame)
            MainFrame->UpdateValues();
    };
}
