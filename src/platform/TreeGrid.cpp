/*
 * Shows a tree of nodes in a QTreeView with typed columns, and adds sorting, editing, check boxes
 * and drag and drop inside the one grid. The grid owns the nodes under a hidden root; the model
 * keeps no copy, its indexes carry node pointers, and a node's place among its siblings is read
 * from fIndex. Structure changes therefore go through the model, which renumbers the siblings
 * before it tells the view. Text, style, images and permissions come from the owner's callbacks
 * where these are set, otherwise from the stored values and column settings. User edits arrive in
 * the model's setData, while a drop is only checked here and then handed to OnDragDrop.
 */
#include "platform/TreeGrid.h"
#include "platform/KeptItemText.h"
#include <QLineEdit>
#include "platform/GridCompare.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>

namespace {
const QString kNodeMime = QStringLiteral("application/x-velmor-tree-node");

// Text shown for a stored value when the owner supplies none. Missing values give an empty text,
// so an unset integer is not shown as 0.
QString ValueText(const QVariant &v, TGridColumnType type)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case TGridColumnType::Integer:
        return QString::number(v.toLongLong());
    // Up to 15 significant digits in the user's locale, so 0.1 shows as 0.1 and not with the
    // digits of its binary approximation.
    case TGridColumnType::Float:
        return QLocale().toString(v.toDouble(), 'g', 15);
    // A Boolean cell has no text because the model shows it as a check box.
    case TGridColumnType::Boolean:
        return {};
    case TGridColumnType::Text:
        break;
    }
    return v.toString();
}

// The typed value of an edited text; an invalid value when the text does not fit the type.
QVariant ParseValue(const QString &text, TGridColumnType type)
{
    bool ok = false;
    const QString t = text.trimmed();
    switch (type) {
    case TGridColumnType::Integer: {
        const qlonglong v = QLocale().toLongLong(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case TGridColumnType::Float: {
        double v = QLocale().toDouble(t, &ok);
        // The user's locale is asked first, so a text valid in both notations is read the locale's
        // way. The C locale is the fallback: with a decimal comma in the locale, 2.75 fails the
        // first reading and is then read as 2.75.
        if (!ok)
            v = QLocale::c().toDouble(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case TGridColumnType::Boolean:
        return QVariant();
    case TGridColumnType::Text:
        break;
    }
    // Text columns keep the text as typed, outer spaces included; an empty text is still a valid
    // value, so a cell can be emptied.
    return text;
}
} // namespace

// The hidden root is the one attached node without an fParent, so a child of the root gets null
// here. Callers climbing with Parent() stop at a top node and never meet the root.
TTreeNode *TTreeNode::Parent() const
{
    return fParent && fParent->fParent ? fParent : nullptr;
}

TTreeNode *TTreeNode::Child(int I) const
{
    return I >= 0 && I < ChildCount() ? fChildren[size_t(I)].get() : nullptr;
}

// Values are stored only up to the highest column set so far, so a column beyond that reads as an
// invalid value.
QVariant TTreeNode::Value(int Column) const
{
    return Column >= 0 && Column < fValues.size() ? fValues.at(Column) : QVariant();
}

// ---------------------------------------------------------------------------------------------

class TTreeGridModel : public QAbstractItemModel
{
public:
    explicit TTreeGridModel(TTreeGrid &grid) : QAbstractItemModel(&grid), fGrid(grid) {}

    // An invalid index stands for the hidden root, which lets the model's methods treat top rows
    // like any other children. TTreeGrid::NodeOf filters such indexes out before nodes reach the
    // owner.
    TTreeNode *Node(const QModelIndex &i) const
    {
        return i.isValid() ? static_cast<TTreeNode *>(i.internalPointer()) : &fGrid.fRoot;
    }
    // The inverse of Node: null and the root give an invalid index. The row is taken from fIndex,
    // so the result is right only while the siblings are numbered in order.
    QModelIndex IndexOf(TTreeNode *n, int column) const
    {
        return !n || n == &fGrid.fRoot ? QModelIndex() : createIndex(n->fIndex, column, n);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        TTreeNode *p = Node(parent);
        if (row < 0 || row >= p->ChildCount() || column < 0 || column >= columnCount({}))
            return {};
        // The node pointer stored in the index stays good when siblings are added, since the
        // vector moves the owning pointers and not the nodes.
        return createIndex(row, column, p->fChildren[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        return IndexOf(Node(child)->fParent, 0);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // Children hang under column 0 only, matching parent(), which gives indexes of column 0.
        if (parent.column() > 0)
            return 0;
        return Node(parent)->ChildCount();
    }
    // At least one column is reported even before SetColumns, so a column number from an index may
    // have no TGridColumn. That is why the methods here compare with ColumnCount() before calling
    // Column().
    int columnCount(const QModelIndex &) const override { return qMax(1, fGrid.ColumnCount()); }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < fGrid.ColumnCount())
            return fGrid.Column(section).Caption;
        return {};
    }

    // Answers one role of a cell. Display and edit share one text, so an editor opens with what
    // the cell shows, including a text from OnGetText.
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid())
            return {};
        TTreeNode *n = Node(i);
        const int c = i.column();
        const TGridColumnType type = c < fGrid.ColumnCount() ? fGrid.Column(c).Type : TGridColumnType::Text;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return fGrid.Text(n, c);
        case Qt::DecorationRole:
            if (fGrid.OnGetImage) {
                const QIcon icon = fGrid.OnGetImage(n, c);
                if (!icon.isNull())
                    return icon;
            }
            return {};
        case Qt::CheckStateRole:
            // The node's own check box takes column 0 before a Boolean value there does, in the
            // same order as in setData.
            if (c == 0 && n->Checkable)
                return n->Checked ? Qt::Checked : Qt::Unchecked;
            // With OnGetText set, a Boolean column shows the owner's text and no box.
            if (type == TGridColumnType::Boolean && !fGrid.OnGetText)
                return n->Value(c).toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (c < fGrid.ColumnCount())
                return QVariant::fromValue(fGrid.Column(c).Alignment);
            return {};
        case Qt::ForegroundRole:
        case Qt::FontRole:
        case Qt::BackgroundRole: {
            if (!fGrid.OnGetCellStyle)
                return {};
            TTreeCellStyle s;
            fGrid.OnGetCellStyle(n, c, s);
            return StyleData(s, role);
        }
        case Qt::ToolTipRole:
            if (fGrid.OnGetHint) {
                const QString hint = fGrid.OnGetHint(n, c);
                if (!hint.isEmpty())
                    return hint;
            }
            return {};
        case Qt::UserRole:
            return n->Id;
        default:
            return {};
        }
    }

    // The roles a delegate asks for at once, the owner's style asked once for the cell. A text
    // colour that is the enabled grid's own (active and inactive, solid) is left out: setting it
    // would paint the same, at the cost of a palette copied for every cell.
    void multiData(const QModelIndex &i, QModelRoleDataSpan roles) const override
    {
        // Filled at the first style role of the span and reused for the others, so OnGetCellStyle
        // runs at most once per call, and not at all when no style role is asked for.
        std::optional<TTreeCellStyle> style;
        for (QModelRoleData &r : roles) {
            const int role = r.role();
            if (i.isValid() && fGrid.OnGetCellStyle && (role == Qt::ForegroundRole || role == Qt::FontRole || role == Qt::BackgroundRole)) {
                if (!style) {
                    style.emplace();
                    fGrid.OnGetCellStyle(Node(i), i.column(), *style);
                }
                if (role == Qt::ForegroundRole && IsGridTextColor(style->TextColor))
                    r.clearData();
                else
                    r.setData(StyleData(*style, role));
            } else {
                r.setData(data(i, role));
            }
        }
    }
    // True when painting without the colour would look the same. Both groups must match, since the
    // view may be active or inactive when painted; a disabled grid never matches because its text
    // comes from another palette group.
    bool IsGridTextColor(const QColor &c) const
    {
        if (!c.isValid() || !fGrid.isEnabled())
            return false;
        const QPalette &p = fGrid.palette();
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            const QBrush &b = p.brush(g, QPalette::Text);
            if (b.style() != Qt::SolidPattern || b.color() != c)
                return false;
        }
        return true;
    }

    // A style's text colour, background or font; invalid where the style keeps the grid's.
    QVariant StyleData(const TTreeCellStyle &s, int role) const
    {
        if (role == Qt::ForegroundRole)
            return s.TextColor.isValid() ? QVariant(s.TextColor) : QVariant();
        if (role == Qt::BackgroundRole)
            return s.Background.isValid() ? QVariant(s.Background) : QVariant();
        // With no font setting the cell gets no font of its own and follows the grid's.
        if (!s.Bold && !s.Underline && s.FontName.isEmpty() && s.FontSize <= 0)
            return {};
        // The grid's font is the base, but bold and underline are both set from the style: in a
        // bold grid, a style with just Underline gives underlined text that is not bold.
        QFont f = fGrid.font();
        f.setBold(s.Bold);
        f.setUnderline(s.Underline);
        if (!s.FontName.isEmpty())
            f.setFamily(s.FontName);
        if (s.FontSize > 0)
            f.setPointSize(s.FontSize);
        return f;
    }

    // Column setting first, then the owner's veto. The flags method calls this too, so OnEditing
    // may be asked whenever the view wants a cell's flags, not just when an editor is about to
    // open.
    bool CanEdit(TTreeNode *n, int c) const
    {
        if (c >= fGrid.ColumnCount() || !fGrid.Column(c).Editable)
            return false;
        return !fGrid.OnEditing || fGrid.OnEditing(n, c);
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        // The empty area, an invalid index, can also take a drop; the drop's target node is then
        // null.
        Qt::ItemFlags f = Qt::ItemIsDropEnabled;
        if (!i.isValid())
            return f;
        TTreeNode *n = Node(i);
        f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (fGrid.OnDragDrop && (!fGrid.OnDragAllowed || fGrid.OnDragAllowed(n)))
            f |= Qt::ItemIsDragEnabled;
        const int c = i.column();
        if (c == 0 && n->Checkable)
            f |= Qt::ItemIsUserCheckable;
        // A Boolean cell is changed by its check box and is never marked editable, so no line
        // editor opens on it.
        if (CanEdit(n, c))
            f |= fGrid.Column(c).Type == TGridColumnType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return f;
    }

    // Takes what the user did in the view: a click on a check box or the text of a closed editor.
    // False leaves the node as it was, and then neither OnChecked nor OnEdited is called.
    bool setData(const QModelIndex &i, const QVariant &value, int role) override
    {
        if (!i.isValid())
            return false;
        TTreeNode *n = Node(i);
        const int c = i.column();
        if (role == Qt::CheckStateRole && c == 0 && n->Checkable) {
            // The node's check box needs no editable column and reports through OnChecked, not
            // OnEdited.
            n->Checked = value.toInt() == Qt::Checked;
            emit dataChanged(i, i);
            if (fGrid.OnChecked)
                fGrid.OnChecked(n);
            return true;
        }
        if (!CanEdit(n, c))
            return false;
        const TGridColumnType type = fGrid.Column(c).Type;
        if (role == Qt::CheckStateRole && type == TGridColumnType::Boolean) {
            fGrid.SetValue(n, c, value.toInt() == Qt::Checked);
        } else if (role == Qt::EditRole) {
            const QString text = value.toString();
            // With OnNewText the owner gets the raw text and stores it as it likes; nothing is
            // parsed or written to the node here.
            if (fGrid.OnNewText) {
                fGrid.OnNewText(n, c, text);
            } else {
                const QVariant v = ParseValue(text, type);
                // A text that does not fit the column's type, such as an empty one in an Integer
                // column, is dropped and the old value stays.
                if (!v.isValid())
                    return false;
                fGrid.SetValue(n, c, v);
            }
        } else {
            return false;
        }
        emit dataChanged(IndexOf(n, 0), IndexOf(n, columnCount({}) - 1));
        if (fGrid.OnEdited)
            fGrid.OnEdited(n, c);
        return true;
    }

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {kNodeMime}; }

    // Structure changes with the view told.
    void Insert(TTreeNode *parent, std::unique_ptr<TTreeNode> n, int row)
    {
        // Row must lie in 0 .. ChildCount(). The parent's index is made before the change, and the
        // siblings are renumbered before endInsertRows, because the view may ask for indexes as
        // soon as it is told.
        beginInsertRows(IndexOf(parent, 0), row, row);
        n->fParent = parent;
        parent->fChildren.insert(parent->fChildren.begin() + row, std::move(n));
        Renumber(parent, row);
        endInsertRows();
    }
    // Detaches a node with its whole branch and hands over the ownership; the caller decides
    // whether it lives on. DeleteNode lets the result go, which destroys the branch after the view
    // has been told.
    std::unique_ptr<TTreeNode> Take(TTreeNode *n)
    {
        TTreeNode *parent = n->fParent;
        const int row = n->fIndex;
        beginRemoveRows(IndexOf(parent, 0), row, row);
        std::unique_ptr<TTreeNode> owned = std::move(parent->fChildren[size_t(row)]);
        parent->fChildren.erase(parent->fChildren.begin() + row);
        Renumber(parent, row);
        endRemoveRows();
        return owned;
    }
    // Makes a node the last child of the target, keeping the node's address and its branch. The
    // target must not lie in that branch, which MoveTo checks beforehand.
    void Move(TTreeNode *n, TTreeNode *target)
    {
        TTreeNode *from = n->fParent;
        const int row = n->fIndex;
        const int to = target->ChildCount();
        // Already the last child: Qt refuses a move of a row to the place right behind itself, so
        // nothing may be announced.
        if (from == target && row == to - 1)
            return;
        // The destination is counted before the removal: moving row 0 of three within one parent
        // announces 3, although the node ends at index 2.
        beginMoveRows(IndexOf(from, 0), row, row, IndexOf(target, 0), to);
        std::unique_ptr<TTreeNode> owned = std::move(from->fChildren[size_t(row)]);
        from->fChildren.erase(from->fChildren.begin() + row);
        owned->fParent = target;
        target->fChildren.push_back(std::move(owned));
        Renumber(from, row);
        // Renumbered from 0 because the target may be the old parent; otherwise this just gives
        // the new last child its index.
        Renumber(target, 0);
        endMoveRows();
    }
    void RemoveAll()
    {
        Reset([this] { fGrid.fRoot.fChildren.clear(); });
    }
    // For changes too broad to announce row by row. The view drops its selection, current cell and
    // expanded state.
    void Reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // The whole row is reported, since the owner's texts and styles in other columns may depend on
    // the changed value.
    void ValueChanged(TTreeNode *n) { emit dataChanged(IndexOf(n, 0), IndexOf(n, columnCount({}) - 1)); }
    void AllChanged()
    {
        // Covers the top rows; the deeper ones are repainted by the viewport update in
        // InvalidateNode.
        if (fGrid.fRoot.ChildCount() > 0)
            emit dataChanged(index(0, 0, {}), index(fGrid.fRoot.ChildCount() - 1, columnCount({}) - 1, {}));
    }

    // Reorders every level without losing selection, focus or expanded nodes: the view's
    // persistent indexes are noted as node and column, and after the sort new ones are built from
    // the new fIndex values.
    void Sort(int column, Qt::SortOrder order)
    {
        emit layoutAboutToBeChanged();
        // Must be read before the sort, while the indexes still hold the old rows.
        const QModelIndexList before = persistentIndexList();
        QVector<QPair<TTreeNode *, int>> kept;
        kept.reserve(before.size());
        for (const QModelIndex &i : before)
            kept.append({Node(i), i.column()});
        SortLevel(&fGrid.fRoot, column, order);
        QModelIndexList after;
        after.reserve(kept.size());
        for (const auto &k : kept)
            after.append(IndexOf(k.first, k.second));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

private:
    static void Renumber(TTreeNode *parent, int from)
    {
        for (int i = from; i < parent->ChildCount(); ++i)
            parent->fChildren[size_t(i)]->fIndex = i;
    }
    void SortLevel(TTreeNode *parent, int column, Qt::SortOrder order)
    {
        auto less = [&](const std::unique_ptr<TTreeNode> &a, const std::unique_ptr<TTreeNode> &b) {
            // both directions are asked so that a comparator without equality still orders strictly
            const int ab = fGrid.CompareNodes(a.get(), b.get(), column);
            const int ba = fGrid.CompareNodes(b.get(), a.get(), column);
            // If a comparator answers -1 both ways for two equal nodes, neither counts as less, so
            // they are equal to the sort. Without the second question each would come before the
            // other, which std::stable_sort does not allow.
            return order == Qt::AscendingOrder ? ab < 0 && ba > 0 : ab > 0 && ba < 0;
        };
        // Stable, so nodes equal in this column keep their order from an earlier sort by another
        // column.
        std::stable_sort(parent->fChildren.begin(), parent->fChildren.end(), less);
        Renumber(parent, 0);
        for (auto &c : parent->fChildren)
            SortLevel(c.get(), column, order);
    }

    TTreeGrid &fGrid;
};

// Paints cells without a focus rectangle; a cell whose owner gives a background keeps it even
// when selected.
class TTreeGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The place of the cell's icon as the style lays it out, or an empty rectangle when the cell
    // has none. ImageRect and HitTest rest on it.
    QRect DecorationRect(const QStyleOptionViewItem &base, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt = base;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasDecoration))
            return {};
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, w);
    }

    // The owner's row height replaces the default when it is above 0; the width stays. The cast
    // needs the delegate's parent to be the grid, as the TTreeGrid constructor makes it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const auto *grid = static_cast<const TTreeGrid *>(parent());
        if (grid->OnGetRowHeight)
            if (TTreeNode *n = grid->NodeOf(index))
                if (const int h = grid->OnGetRowHeight(n); h > 0)
                    s.setHeight(h);
        return s;
    }

    // Drawing goes through fKept with the option fully prepared, in place of the base class's
    // paint. The member is mutable because paint is const.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        fKept.Paint(painter, opt);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // the model's background told apart from none by the brush it leaves (the roles are
        // asked once, not again for the background)
        option->backgroundBrush = QBrush();
        QStyledItemDelegate::initStyleOption(option, index);
        // The two state changes come after the base call and apply to the style option of every
        // cell, for painting as well as for DecorationRect.
        option->state &= ~QStyle::State_HasFocus;
        if (option->backgroundBrush.style() != Qt::NoBrush)
            option->state &= ~QStyle::State_Selected;
    }

private:
    mutable TKeptItemTexts fKept;
};

// ---------------------------------------------------------------------------------------------

TTreeGrid::TTreeGrid(QWidget *parent) : QTreeView(parent)
{
    // Made first, since setModel, the delegate and the methods below all use it. The grid is its
    // QObject parent and deletes it.
    fModel = new TTreeGridModel(*this);
    fDelegate = new TTreeGridDelegate(this);
    setModel(fModel);
    setItemDelegate(fDelegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // a click on a selected node does not edit: a double click there has its own meaning
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!HeaderSorting)
            return;
        const auto reversed = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
        // A first click on a column uses FirstSortOrder, and each further click on the same one
        // turns the order round.
        const Qt::SortOrder order = column == fSortColumn ? reversed(fSortOrder) : FirstSortOrder;
        SortTree(column, order);
    });
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to an earlier one would not follow.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (OnFocusChanged)
            OnFocusChanged(NodeOf(current));
    });
}

TTreeGrid::~TTreeGrid()
{
    // the view lets go of the model's indexes before the nodes go
    setModel(nullptr);
}

// Replaces the columns but keeps the nodes and their values, which are stored by column number and
// so show under whatever column now has that number.
void TTreeGrid::SetColumns(const QVector<TGridColumn> &Columns)
{
    fModel->Reset([&] { fColumns = Columns; });
    header()->setStretchLastSection(false);
    // After the reset, when the header has sections for the new columns.
    for (int i = 0; i < fColumns.size(); ++i)
        header()->resizeSection(i, fColumns[i].Width);
    // Forgets the sorted column, so the next header click starts with FirstSortOrder.
    fSortColumn = -1;
}

// Appends a node under Parent, or at the top for null. The tree owns it; the returned pointer
// stays good through moves and sorts until the node or a branch holding it is deleted, or the tree
// is cleared.
TTreeNode *TTreeGrid::AddChild(TTreeNode *Parent, int Id, void *Data)
{
    TTreeNode *p = Parent ? Parent : &fRoot;
    auto n = std::make_unique<TTreeNode>();
    n->Id = Id;
    n->Data = Data;
    TTreeNode *raw = n.get();
    fModel->Insert(p, std::move(n), p->ChildCount());
    return raw;
}

void TTreeGrid::DeleteNode(TTreeNode *Node)
{
    if (!Node || Node == &fRoot)
        return;
    // A node can be deleted while its drag is still running, so fDragNode is cleared when the
    // dragged node is Node itself or lies below it.
    for (TTreeNode *d = fDragNode; d; d = d->Parent())
        if (d == Node)
            fDragNode = nullptr;
    fModel->Take(Node);
}

void TTreeGrid::Clear()
{
    fDragNode = nullptr;
    fModel->RemoveAll();
}

int TTreeGrid::TopCount() const
{
    return fRoot.ChildCount();
}

TTreeNode *TTreeGrid::TopNode(int I) const
{
    return fRoot.Child(I);
}

// Every node, each parent before its children and siblings in their present order, whether
// expanded or not.
QVector<TTreeNode *> TTreeGrid::Nodes() const
{
    QVector<TTreeNode *> out;
    std::function<void(const TTreeNode *)> walk = [&](const TTreeNode *p) {
        for (const auto &c : p->fChildren) {
            out.append(c.get());
            walk(c.get());
        }
    };
    walk(&fRoot);
    return out;
}

// Depth first in the same order as Nodes(); with duplicate ids the first one met is returned, and
// null when there is none.
TTreeNode *TTreeGrid::FindById(int Id) const
{
    std::function<TTreeNode *(const TTreeNode *)> find = [&](const TTreeNode *p) -> TTreeNode * {
        for (const auto &c : p->fChildren) {
            if (c->Id == Id)
                return c.get();
            if (TTreeNode *n = find(c.get()))
                return n;
        }
        return nullptr;
    };
    return find(&fRoot);
}

// 0 for a top node, 1 for its children and so on; the hidden root is not counted.
int TTreeNode::Level() const
{
    int level = 0;
    for (const TTreeNode *p = Parent(); p; p = p->Parent())
        ++level;
    return level;
}

// A node counts as being in its own branch; a null Ancestor gives false.
bool TTreeNode::IsInBranchOf(const TTreeNode *Ancestor) const
{
    for (const TTreeNode *p = this; p; p = p->Parent())
        if (p == Ancestor)
            return true;
    return false;
}

bool TTreeGrid::MoveTo(TTreeNode *Node, TTreeNode *Target)
{
    if (!Node || Node == &fRoot)
        return false;
    // Putting a node under itself or a descendant would cut the branch off from the root and make
    // it own itself.
    if (Target && Target->IsInBranchOf(Node))
        return false;
    fModel->Move(Node, Target ? Target : &fRoot);
    return true;
}

void TTreeGrid::SetValue(TTreeNode *Node, int Column, const QVariant &Value)
{
    if (!Node || Column < 0)
        return;
    // The gap is filled with invalid values: setting column 3 of a node with one value makes four,
    // with columns 1 and 2 still unset.
    if (Node->fValues.size() <= Column)
        Node->fValues.resize(Column + 1);
    Node->fValues[Column] = Value;
    fModel->ValueChanged(Node);
}

// The one source of a cell's text for display, editing and sorting by text. OnGetText replaces the
// stored value entirely, even when it returns an empty text.
QString TTreeGrid::Text(TTreeNode *Node, int Column) const
{
    if (!Node)
        return {};
    if (OnGetText)
        return OnGetText(Node, Column);
    const TGridColumnType type = Column < ColumnCount() ? fColumns[Column].Type : TGridColumnType::Text;
    return ValueText(Node->Value(Column), type);
}

// Unlike a click by the user, a change from code does not call OnChecked.
void TTreeGrid::SetChecked(TTreeNode *Node, bool Checked)
{
    if (!Node || Node->Checked == Checked)
        return;
    Node->Checked = Checked;
    InvalidateNode(Node);
}

// Calls may be nested: the first switches painting off, and the EndUpdate matching it switches it
// on again and refreshes. With two calls open, the first EndUpdate only lowers the count from 2 to
// 1.
void TTreeGrid::BeginUpdate()
{
    if (fUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TTreeGrid::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count cannot go below zero.
    if (fUpdateCount == 0 || --fUpdateCount > 0)
        return;
    setUpdatesEnabled(true);
    InvalidateNode();
}

void TTreeGrid::InvalidateNode(TTreeNode *Node)
{
    if (Node)
        fModel->ValueChanged(Node);
    else
        fModel->AllChanged();
    viewport()->update();
}

QModelIndex TTreeGrid::IndexOf(TTreeNode *Node, int Column) const
{
    return fModel->IndexOf(Node, Column);
}

TTreeNode *TTreeGrid::NodeOf(const QModelIndex &Index) const
{
    // Without the validity check the model would return the hidden root for an empty index; an
    // index of another model would carry a foreign pointer.
    return Index.isValid() && Index.model() == fModel ? fModel->Node(Index) : nullptr;
}

TTreeNode *TTreeGrid::FocusedNode() const
{
    return NodeOf(currentIndex());
}

void TTreeGrid::SetFocusedNode(TTreeNode *Node)
{
    if (!Node) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex i = IndexOf(Node, 0);
    // The parents are expanded first, because a row inside a collapsed branch cannot be scrolled
    // to.
    for (TTreeNode *p = Node->Parent(); p; p = p->Parent())
        expand(IndexOf(p, 0));
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QVector<TTreeNode *> TTreeGrid::SelectedNodes() const
{
    QVector<TTreeNode *> out;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        out.append(NodeOf(i));
    return out;
}

bool TTreeGrid::IsExpanded(TTreeNode *Node) const
{
    return Node && isExpanded(IndexOf(Node, 0));
}

void TTreeGrid::SetExpanded(TTreeNode *Node, bool Expanded)
{
    if (Node)
        setExpanded(IndexOf(Node, 0), Expanded);
}

// True only when an editor is really open afterwards. An editable Boolean cell passes CanEdit but
// gives false, since its flags allow a check box and no editor.
bool TTreeGrid::EditNode(TTreeNode *Node, int Column)
{
    if (!Node || !fModel->CanEdit(Node, Column))
        return false;
    const QModelIndex i = IndexOf(Node, Column);
    scrollTo(i);
    edit(i);
    return state() == QAbstractItemView::EditingState;
}

bool TTreeGrid::EditNodeWithText(TTreeNode *Node, int Column, const QString &Text)
{
    if (!EditNode(Node, Column))
        return false;
    // Editors closed before are deleted later: the shown one is the new one.
    for (QLineEdit *e : viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            e->setText(Text);
    return true;
}

QRect TTreeGrid::CellRect(TTreeNode *Node, int Column) const
{
    return Node ? visualRect(IndexOf(Node, Column)) : QRect();
}

QRect TTreeGrid::ImageRect(TTreeNode *Node, int Column) const
{
    const QRect cell = CellRect(Node, Column);
    // A cell that is not laid out, for instance in a collapsed branch, has no image area.
    if (cell.isEmpty())
        return {};
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    // The style places the icon inside this rectangle, so the result is in viewport coordinates
    // like the cell itself.
    opt.rect = cell;
    return fDelegate->DecorationRect(opt, IndexOf(Node, Column));
}

// Outside the rows the default result is returned, with no node filled in.
TTreeHitInfo TTreeGrid::HitTest(const QPoint &ViewportPos) const
{
    TTreeHitInfo h;
    const QModelIndex i = indexAt(ViewportPos);
    if (!i.isValid())
        return h;
    h.Node = NodeOf(i);
    h.Column = i.column();
    h.OnImage = ImageRect(h.Node, h.Column).contains(ViewportPos);
    return h;
}

// The owner's comparison goes first. Otherwise typed columns compare the stored values, whatever
// OnGetText shows, while text columns compare the shown text.
int TTreeGrid::CompareNodes(TTreeNode *A, TTreeNode *B, int Column) const
{
    if (OnCompareNodes)
        return OnCompareNodes(A, B, Column);
    const TGridColumnType type = Column < ColumnCount() ? fColumns[Column].Type : TGridColumnType::Text;
    const QVariant a = A->Value(Column), b = B->Value(Column);
    switch (type) {
    case TGridColumnType::Integer:
        return CompareIntValues(a.toInt(), b.toInt());
    case TGridColumnType::Float:
        // A missing value is passed as NaN, so the comparison can tell it from a stored 0.
        return CompareFloatValues(a.isValid() ? a.toDouble() : qQNaN(), b.isValid() ? b.toDouble() : qQNaN());
    case TGridColumnType::Boolean:
        return CompareBoolValues(a.toBool(), b.toBool());
    case TGridColumnType::Text:
        break;
    }
    return CompareStrValues(Text(A, Column), Text(B, Column));
}

// Sorts the present nodes once, at all levels. Nodes added or moved later go to the end of their
// parent until this is called again.
void TTreeGrid::SortTree(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= ColumnCount())
        return;
    fSortColumn = Column;
    fSortOrder = Order;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(Column, Order);
    fModel->Sort(Column, Order);
}

void TTreeGrid::SetSelectionColor(const QColor &Color)
{
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, Color);
        // Selected text keeps its normal colour, so only the background shows the selection.
        p.setColor(g, QPalette::HighlightedText, p.color(g, QPalette::Text));
    }
    setPalette(p);
}

void TTreeGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // With a handler set the base class is not called, so a double click neither expands nor
    // collapses the node.
    if (!OnDblClick) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    const TTreeHitInfo h = HitTest(event->position().toPoint());
    // The node gets the focus before the handler runs. A double click on the empty area also
    // reaches the handler, with no node.
    if (h.Node)
        SetFocusedNode(h.Node);
    OnDblClick(h);
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Dragging: the drag's data names this grid and the node, so a drop from elsewhere is refused.

QMimeData *TTreeGrid::DragData(TTreeNode *Node) const
{
    auto *m = new QMimeData;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The addresses serve as plain numbers to compare with later; DraggedNodeOf never follows
    // them.
    s << quint64(quintptr(this)) << quint64(quintptr(Node));
    m->setData(kNodeMime, bytes);
    return m;
}

TTreeNode *TTreeGrid::DraggedNodeOf(const QMimeData *Data) const
{
    if (!Data || !Data->hasFormat(kNodeMime))
        return nullptr;
    const QByteArray bytes = Data->data(kNodeMime);
    QDataStream s(bytes);
    quint64 grid = 0, node = 0;
    s >> grid >> node;
    // Data too short to hold both numbers fails the status check; a drag from another grid fails
    // the comparison.
    if (s.status() != QDataStream::Ok || grid != quint64(quintptr(this)))
        return nullptr;
    // only a node that still belongs to this grid
    for (TTreeNode *n : Nodes())
        if (quint64(quintptr(n)) == node)
            return n;
    return nullptr;
}

// Replaces the base class's drag, which would remove the selected rows after a move. Here the
// nodes stay as they are unless OnDragDrop changes them.
void TTreeGrid::startDrag(Qt::DropActions)
{
    TTreeNode *n = FocusedNode();
    if (!n || !OnDragDrop || (OnDragAllowed && !OnDragAllowed(n)))
        return;
    fDragNode = n;
    auto *drag = new QDrag(this);
    drag->setMimeData(DragData(n));
    // Returns when the drag has ended; events are handled meanwhile, so the tree may change during
    // it.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    fDragNode = nullptr;
}

// Source and Target are filled in even when the answer is false. A null Target means the empty
// area, and OnDragOver has to decide about that too.
bool TTreeGrid::AcceptsDrop(const QMimeData *Data, const QPoint &Pos, TTreeNode **Source, TTreeNode **Target) const
{
    *Source = DraggedNodeOf(Data);
    *Target = NodeOf(indexAt(Pos));
    if (!*Source || !OnDragDrop)
        return false;
    return !OnDragOver || OnDragOver(*Source, *Target);
}

void TTreeGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the origin is checked on entering; whether the place under the mouse is suitable is
    // decided at each move.
    if (DraggedNodeOf(event->mimeData())) {
        QTreeView::dragEnterEvent(event);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TTreeGrid::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class goes first for its scrolling and drop indicator; it also accepts or ignores
    // the event by its own rules, which the lines below override.
    QTreeView::dragMoveEvent(event);
    TTreeNode *source = nullptr, *target = nullptr;
    if (AcceptsDrop(event->mimeData(), event->position().toPoint(), &source, &target)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TTreeGrid::dropEvent(QDropEvent *event)
{
    TTreeNode *source = nullptr, *target = nullptr;
    const bool ok = AcceptsDrop(event->mimeData(), event->position().toPoint(), &source, &target);
    // The base class's dropEvent is not called, so its clean-up is done here: scrolling stops, the
    // dragging state ends and the indicator is painted away, for a refused drop too.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!ok) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // AcceptsDrop has made sure that the handler is set and source is not null. Any move of the
    // node is up to the handler, for example through MoveTo.
    OnDragDrop(source, target);
}
