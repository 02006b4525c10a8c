// The tree grid: nodes with ids, typed columns and their editing, pictures and hit tests, drag
// and drop through the owner's acceptance, header sorting with the grid-column comparators.
#include "TreeGridDriver.h"
#include "platform/CellEditors.h"
#include "platform/KeptItemText.h"
#include "platform/TreeGrid.h"
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// A plain coloured picture for the image cases. One solid colour is enough, since the tests check
// where a picture lies and that two paintings agree, not what it shows.
QIcon Square(const QColor &c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

// A shown grid: caption (text), count (integer), weight (float), flag (boolean).
struct Grid : ::testing::Test
{
    TTreeGrid g;
    void SetUp() override
    {
        // The last value of a column says whether it may be edited: the flag column refuses edits,
        // the other three take them. The widths add up to 340 in a grid 420 wide, so the columns
        // all fit without scrolling sideways.
        g.SetColumns({{QStringLiteral("Наименование"), 160, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true},
                      {QStringLiteral("Кол."), 60, TGridColumnType::Integer, Qt::AlignRight | Qt::AlignVCenter, true},
                      {QStringLiteral("Вес"), 80, TGridColumnType::Float, Qt::AlignRight | Qt::AlignVCenter, true},
                      {QStringLiteral("Флаг"), 40, TGridColumnType::Boolean, Qt::AlignCenter, false}});
        g.resize(420, 300);
        g.show();
        // The tests ask for cell rectangles, send mouse events and render the grid, so it has to
        // be on the screen and laid out before any of them starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    }
    // Appends a node under the parent, or at the top level when the parent is null, and fills its
    // four columns in the order SetUp declared them. The count goes in as an int and the weight as
    // a double, so sorting and display work on typed values, not on texts.
    TTreeNode *Add(TTreeNode *parent, int id, const QString &cap, int count, double weight, bool flag)
    {
        TTreeNode *n = g.AddChild(parent, id);
        g.SetValue(n, 0, cap);
        g.SetValue(n, 1, count);
        g.SetValue(n, 2, weight);
        g.SetValue(n, 3, flag);
        return n;
    }
    // Reads the ids of one level only, in its present order: the children of the given node, or
    // the top nodes for null. The move and sort tests compare whole levels this way.
    QVector<int> Ids(TTreeNode *parent = nullptr) const
    {
        QVector<int> ids;
        const int n = parent ? parent->ChildCount() : g.TopCount();
        for (int i = 0; i < n; ++i)
            ids << (parent ? parent->Child(i) : g.TopNode(i))->Id;
        return ids;
    }
    // Cell styles varied by node id and column: backgrounds, text colours (the grid's own black
    // among them), bold, underlined and larger cells; Calls counts the grid's questions.
    void VaryStyles(int *Calls = nullptr)
    {
        // The conditions on k overlap on purpose, so styles also meet in one cell: k = 9 gives a
        // background with black text, k = 5 gives red text alone, k = 7 is only bold. The counter
        // is captured as a pointer, so the caller sees every question and may reset it between
        // cells.
        g.OnGetCellStyle = [Calls](TTreeNode *n, int col, TTreeCellStyle &s) {
            if (Calls)
                ++*Calls;
            const int k = n->Id + col;
            if (k % 3 == 0)
                s.Background = QColor(230, 216, 189);
            if (k % 4 == 1)
                s.TextColor = k % 8 == 1 ? QColor(Qt::black) : QColor(200, 0, 0);
            s.Bold = k % 5 == 2;
            s.Underline = k % 7 == 3;
            if (k % 11 == 4)
                s.FontSize = 12;
        };
    }
    bool Drag(TTreeNode *source, const QPoint &at, bool drop, const TTreeGrid *from = nullptr)
    {
        // With drop false the drag only hovers and the result tells whether the grid would accept
        // it; with true it is also let go there.
        return DragOnGrid(g, source, at, drop, from);
    }
};

} // namespace

// Builds a chain 1 > 2 > 3 beside a top node 4 and moves parts of it. A move lands at the end of
// the new level and takes the whole branch along, while the node pointers stay valid, so a, b and
// c are used throughout.
TEST_F(Grid, NodesCarryIdsAndMoveOnlyOutsideTheirOwnBranch)
{
    int payload = 7;
    TTreeNode *a = Add(nullptr, 1, QStringLiteral("А"), 1, 1, false);
    TTreeNode *b = Add(a, 2, QStringLiteral("Б"), 2, 2, false);
    TTreeNode *c = Add(b, 3, QStringLiteral("В"), 3, 3, false);
    // The node is handed a pointer to the payload and DataAs gives that pointer back, so the int
    // has to outlive its use here.
    TTreeNode *d = g.AddChild(nullptr, 4, &payload);
    EXPECT_EQ(*d->DataAs<int>(), 7);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(g.FindById(3), c);
    EXPECT_EQ(g.FindById(99), nullptr);
    QVector<int> order;
    for (TTreeNode *n : g.Nodes())
        order << n->Id;
    EXPECT_EQ(order, (QVector<int>{1, 2, 3, 4}));

    EXPECT_FALSE(g.MoveTo(a, c));   // into its own branch
    EXPECT_FALSE(g.MoveTo(a, a));
    // Moved to the top level, node 3 goes behind 1 and 4, which gives the order 1, 4, 3 and the
    // index 2.
    EXPECT_TRUE(g.MoveTo(c, nullptr));
    EXPECT_EQ(Ids(), (QVector<int>{1, 4, 3}));
    EXPECT_EQ(c->Index(), 2);
    EXPECT_TRUE(g.MoveTo(a, d));
    EXPECT_EQ(Ids(), (QVector<int>{4, 3}));
    EXPECT_EQ(Ids(d), QVector<int>{1});
    // Node 2 was not moved itself. Its model index must still find node 1 as its parent after that
    // one went under node 4.
    EXPECT_EQ(g.IndexOf(b).parent(), g.IndexOf(a));

    g.SetFocusedNode(b);
    EXPECT_EQ(g.FocusedNode(), b);
    EXPECT_EQ(g.SelectedNodes(), QVector<TTreeNode *>{b});
    // The focus sits on node 2, inside the deleted branch, so it has to be cleared along with the
    // node; otherwise FocusedNode would return a pointer to a deleted node.
    g.DeleteNode(a);   // takes b with it
    EXPECT_EQ(g.FindById(2), nullptr);
    EXPECT_EQ(g.FocusedNode(), nullptr);
    g.Clear();
    EXPECT_EQ(g.TopCount(), 0);
}

// Covers both directions: the text a stored value is shown as, and the value a typed text becomes.
// Edits go through the model's setData, the way an editor commits them, and a text that does not
// fit the column's type is refused.
TEST_F(Grid, TypedColumnsShowAndParseTheirValues)
{
    TTreeNode *n = Add(nullptr, 1, QStringLiteral("Узел"), 12, 2.5, true);
    EXPECT_EQ(g.Text(n, 1), QStringLiteral("12"));
    EXPECT_EQ(g.Text(n, 2), QStringLiteral("2,5"));   // the application locale
    EXPECT_EQ(g.IndexOf(n, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(g.IndexOf(n, 1).data(Qt::UserRole).toInt(), 1);

    struct Case
    {
        int column;
        const char *text;
        // A float is accepted with either a comma or a point, while an integer column refuses
        // "4,2" instead of cutting it to 4.
        QVariant stored;   // invalid: refused, the old value stays
    } cases[] = {
        {1, "42", qlonglong(42)},
        {1, "4,2", {}},
        {1, "сорок", {}},
        {2, "3,75", 3.75},
        {2, "3.75", 3.75},
        {2, "x", {}},
        {0, "Новое имя", QStringLiteral("Новое имя")},
    };
    QAbstractItemModel *m = g.model();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Read anew for each case because the cases build on one another: after "42" is stored,
        // the refused "4,2" must leave 42 there, not the 12 the node began with.
        const QVariant before = n->Value(c.column);
        const bool ok = m->setData(g.IndexOf(n, c.column), QString::fromUtf8(c.text), Qt::EditRole);
        EXPECT_EQ(ok, c.stored.isValid());
        EXPECT_EQ(n->Value(c.column), c.stored.isValid() ? c.stored : before);
    }
    // a column that is not editable takes nothing
    EXPECT_FALSE(m->setData(g.IndexOf(n, 3), Qt::Unchecked, Qt::CheckStateRole));
    // The refused call asked for Unchecked, so a flag that is still true shows that nothing was
    // written.
    EXPECT_TRUE(n->Value(3).toBool());
}

// The owner decides through OnEditing which cell may be edited. An accepted edit then reports the
// new text first and its end second; a cancelled one reports neither.
TEST_F(Grid, InPlaceEditingGoesThroughTheOwnersHandlers)
{
    TTreeNode *a = Add(nullptr, 1, QStringLiteral("Первый"), 1, 1, false);
    TTreeNode *b = Add(nullptr, 2, QStringLiteral("Второй"), 2, 2, false);
    QStringList seen;
    // Allows the caption of the first node only. Both refusals below therefore come from this
    // handler, since columns 0 and 1 are editable by their own settings.
    g.OnEditing = [&](TTreeNode *n, int col) { return n == a && col == 0; };
    g.OnNewText = [&](TTreeNode *n, int col, const QString &t) { seen << QStringLiteral("new %1/%2 %3").arg(n->Id).arg(col).arg(t); };
    g.OnEdited = [&](TTreeNode *n, int col) { seen << QStringLiteral("edited %1/%2").arg(n->Id).arg(col); };
    EXPECT_FALSE(g.EditNode(b, 0));
    EXPECT_FALSE(g.EditNode(a, 1));
    ASSERT_TRUE(g.EditNode(a, 0));
    // Qt puts an in-place editor into the view's viewport as a child widget, which is how the test
    // gets hold of it.
    auto *editor = g.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Первый"));
    editor->setText(QStringLiteral("Переименован"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor commits from a queued call
    EXPECT_EQ(seen, (QStringList{QStringLiteral("new 1/0 Переименован"), QStringLiteral("edited 1/0")}));
    // Esc drops the edit
    seen.clear();
    ASSERT_TRUE(g.EditNode(a, 0));
    // The view disposes of an editor once it closes, so the pointer from the first edit must not
    // be used again and the new editor is looked up.
    editor = g.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Не то"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty());
}

// The owner's handlers supply the pictures and styles, and the same picture rectangle then decides
// whether a double click counts as on the image or beside it.
TEST_F(Grid, PicturesStylesAndDoubleClicksByCell)
{
    TTreeNode *a = Add(nullptr, 1, QStringLiteral("Со значком"), 1, 1, false);
    TTreeNode *b = Add(nullptr, 2, QStringLiteral("Жирный"), 2, 2, false);
    g.OnGetImage = [&](TTreeNode *n, int col) { return n == a && col == 0 ? Square(Qt::red) : QIcon(); };
    g.OnGetCellStyle = [&](TTreeNode *n, int col, TTreeCellStyle &s) {
        if (n == b) {
            s.Bold = true;
            s.TextColor = QColor(128, 128, 128);
        }
        if (col == 0)
            s.Background = Qt::white;
    };
    // The handlers were set after the nodes had been added, so the grid is told that its cells
    // changed before rectangles and roles are read.
    g.InvalidateNode();
    const QRect img = g.ImageRect(a, 0);
    ASSERT_FALSE(img.isEmpty());
    EXPECT_TRUE(g.CellRect(a, 0).contains(img));
    EXPECT_TRUE(g.ImageRect(b, 0).isEmpty());
    EXPECT_TRUE(g.ImageRect(a, 1).isEmpty());
    EXPECT_TRUE(g.IndexOf(b, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(g.IndexOf(b, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // The style handler leaves this cell's font alone, so the role must stay empty and the view's
    // own font applies.
    EXPECT_FALSE(g.IndexOf(a, 1).data(Qt::FontRole).isValid());
    EXPECT_EQ(g.IndexOf(a, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    QVector<TTreeHitInfo> hits;
    g.OnDblClick = [&](const TTreeHitInfo &h) { hits << h; };
    const QRect cellA1 = g.CellRect(a, 1);
    // Four places are hit in turn: the picture, the same cell to the right of it, the next column,
    // and the empty space near the bottom of the viewport. The last one also reaches the handler,
    // but with a null node, so an owner has to check Node before using it.
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, img.center());
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, QPoint(img.right() + 30, img.center().y()));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellA1.center());
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, QPoint(5, g.viewport()->height() - 5));
    ASSERT_EQ(hits.size(), 4);
    EXPECT_TRUE(hits[0].Node == a && hits[0].Column == 0 && hits[0].OnImage);
    EXPECT_TRUE(hits[1].Node == a && hits[1].Column == 0 && !hits[1].OnImage);
    EXPECT_TRUE(hits[2].Node == a && hits[2].Column == 1 && !hits[2].OnImage);
    EXPECT_EQ(hits[3].Node, nullptr);
    EXPECT_EQ(g.FocusedNode(), a);
}

// The delegate as it asked each cell's background once more and took every text colour: focus
// never drawn, a cell with a background of its own never drawn selected.
class TBackgroundAskingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the roles the model gives together. That set leaves
        // out a text colour equal to the grid's own, so the next lines ask for the colour
        // separately and apply it in every case.
        QStyledItemDelegate::initStyleOption(option, index);
        if (const QVariant text = index.data(Qt::ForegroundRole); text.isValid())
            option->palette.setBrush(QPalette::Text, text.value<QColor>());
        option->state &= ~QStyle::State_HasFocus;
        if (index.data(Qt::BackgroundRole).isValid())
            option->state &= ~QStyle::State_Selected;
    }
};

// Checks two things about the model's combined answer: it agrees with the roles asked singly, at
// the price of one style question a cell, and a picture painted from it equals one painted by the
// delegate that asks more.
TEST_F(Grid, StyledCellsAnswerEveryRoleAtOnceAsOneByOneAndPaintAsBefore)
{
    QVector<TTreeNode *> nodes;
    // Every fourth node is a top node and the next three are its children: i = 5 goes under
    // nodes[4]. An id is the index plus one, which matters when working out the style of a cell.
    for (int i = 0; i < 12; ++i)
        nodes << Add(i % 4 ? nodes[i / 4 * 4] : nullptr, i + 1, QStringLiteral("Узел %1").arg(i), i * 3, i / 3.0, i % 2);
    nodes[5]->Checkable = true;
    nodes[5]->Checked = true;
    nodes[6]->Checkable = true;
    int styleCalls = 0;
    VaryStyles(&styleCalls);
    // Rows of a collapsed branch are not painted, so without this the pixel comparison would see
    // the three top nodes only.
    for (TTreeNode *n : nodes)
        g.SetExpanded(n, true);
    g.SetFocusedNode(nodes[4]);
    const int roles[] = {Qt::FontRole, Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole, Qt::DecorationRole, Qt::DisplayRole, Qt::BackgroundRole, Qt::ToolTipRole};
    for (TTreeNode *n : nodes)
        for (int col = 0; col < g.ColumnCount(); ++col) {
            const QModelIndex i = g.IndexOf(n, col);
            std::vector<QModelRoleData> at;
            for (int r : roles)
                at.emplace_back(r);
            // The single i.data calls further down may ask for the style too, so the count starts
            // again for each cell, right before the combined question.
            styleCalls = 0;
            g.model()->multiData(i, at);
            EXPECT_EQ(styleCalls, 1);
            for (const QModelRoleData &d : at) {
                // a text colour that is the grid's own is left out of the painting
                const bool gridsOwn = d.role() == Qt::ForegroundRole && i.data(d.role()) == QVariant(g.palette().color(QPalette::Text));
                EXPECT_EQ(d.data(), gridsOwn ? QVariant() : i.data(d.role())) << n->Id << ' ' << col << " role " << d.role();
            }
        }

    QImage now(g.viewport()->size(), QImage::Format_ARGB32_Premultiplied), before(now.size(), now.format());
    g.viewport()->render(&now);
    // Kept so that it can be put back: a view does not own a delegate set on it, and the one below
    // lives on the stack and must not stay set after the test.
    QAbstractItemDelegate *own = g.itemDelegate();
    TBackgroundAskingDelegate asking;
    g.setItemDelegate(&asking);
    g.viewport()->render(&before);
    g.setItemDelegate(own);
    EXPECT_TRUE(now == before);
    // a disabled grid takes every text colour
    g.setEnabled(false);
    // By the rule in VaryStyles nodes[7] has id 8, so in column 1 k is 9 and the text black;
    // nodes[3] has id 4, so k is 5 and the text red. Black is the interesting one: the enabled
    // grid leaves it out as its own colour, the disabled grid must give it.
    for (const QModelIndex &i : {g.IndexOf(nodes[7], 1), g.IndexOf(nodes[3], 1)}) { // black, red
        std::vector<QModelRoleData> text{QModelRoleData(Qt::ForegroundRole)};
        g.model()->multiData(i, text);
        EXPECT_EQ(text[0].data(), i.data(Qt::ForegroundRole));
    }
    g.viewport()->render(&now);
    g.setItemDelegate(&asking);
    g.viewport()->render(&before);
    g.setItemDelegate(own);
    g.setEnabled(true);
    EXPECT_TRUE(now == before);
}

// The drag-over handler has the last word on a target. The drop handler here only records what it
// is told and moves nothing, so the two points taken at the start stay right through all the
// drags.
TEST_F(Grid, DropsFollowTheOwnersAcceptance)
{
    TTreeNode *a = Add(nullptr, 1, QStringLiteral("А"), 1, 1, false);
    TTreeNode *b = Add(a, 2, QStringLiteral("Б"), 2, 2, false);
    TTreeNode *c = Add(nullptr, 3, QStringLiteral("В"), 3, 3, false);
    g.SetExpanded(a, true);
    QStringList drops;
    QVector<QPair<int, int>> asked; // source, target (0: empty space)
    g.OnDragOver = [&](TTreeNode *s, TTreeNode *t) {
        asked.append({s->Id, t ? t->Id : 0});
        // Climbs from the target to the top level and refuses if it meets the source, which rules
        // out the node itself as well as anything below it. Over empty space the target is null,
        // the loop does not run and the drop is allowed.
        for (TTreeNode *p = t; p; p = p->Parent())
            if (p == s)
                return false;
        return true;
    };
    g.OnDragDrop = [&](TTreeNode *s, TTreeNode *t) { drops << QStringLiteral("%1->%2").arg(s->Id).arg(t ? t->Id : 0); };
    // Node 2 has a rectangle only while its parent is expanded, so these points are taken after
    // SetExpanded.
    const QPoint onB = g.CellRect(b, 0).center(), onC = g.CellRect(c, 0).center();
    const QPoint empty = EmptySpace(g);

    EXPECT_FALSE(Drag(a, onB, false));   // onto its own child
    EXPECT_TRUE(Drag(b, onC, false));
    EXPECT_FALSE(Drag(a, onB, true));
    EXPECT_TRUE(Drag(b, onC, true));
    EXPECT_TRUE(Drag(c, empty, true));
    EXPECT_EQ(asked.first(), qMakePair(1, 2));
    // The refused drop of 1 on 2 leaves no entry, although it was let go there. The 0 in the
    // second entry stands for the null target of empty space.
    EXPECT_EQ(drops, (QStringList{QStringLiteral("2->3"), QStringLiteral("3->0")}));

    // a drag from another grid, or of a node gone meanwhile, is refused without asking
    TTreeGrid other;
    TTreeNode *foreign = other.AddChild(nullptr, 9);
    asked.clear();
    EXPECT_FALSE(Drag(foreign, onC, true, &other));
    // The drag data is made while the node still exists and outlives it, as when a node is deleted
    // during a drag. Looking the node up must then give null and not the old pointer.
    std::unique_ptr<QMimeData> stale(g.DragData(b));
    g.DeleteNode(b);
    EXPECT_EQ(g.DraggedNodeOf(stale.get()), nullptr);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(drops.size(), 2);

    // without a drop handler nothing may be dragged
    g.OnDragDrop = nullptr;
    // The drag flag of an item depends on OnDragDrop being set, so clearing the handler also stops
    // a drag from starting.
    EXPECT_FALSE(g.model()->flags(g.IndexOf(c)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(Drag(c, onC, true));
}

// Clicks one header after another without restoring the order, so each expected row starts from
// the result of the click before. A new column starts ascending, and a second click on the same
// one reverses it.
TEST_F(Grid, HeaderClicksSortEveryLevelByTheColumnsType)
{
    const double nan = std::nan("");
    TTreeNode *p = Add(nullptr, 1, QStringLiteral("б"), 10, 2.5, true);
    Add(nullptr, 2, QStringLiteral("Б"), 2, nan, false);
    Add(nullptr, 3, QStringLiteral("а"), 1, -1, true);
    Add(p, 11, QStringLiteral("я"), 3, 0, false);
    Add(p, 12, QStringLiteral("ю"), 30, 0, false);
    TTreeNode *focus = g.FindById(3);
    g.SetFocusedNode(focus);

    auto click = [&](int col) { QTest::mouseClick(g.header()->viewport(), Qt::LeftButton, {}, QPoint(g.header()->sectionViewportPosition(col) + 5, 5)); };
    // As texts the counts would come out as 1, 10, 2, that is ids 3, 1, 2; the expected 3, 2, 1
    // proves they are compared as numbers.
    click(1);   // numbers, not texts: 1, 2, 10
    EXPECT_EQ(Ids(), (QVector<int>{3, 2, 1}));
    EXPECT_EQ(Ids(p), (QVector<int>{11, 12}));
    EXPECT_EQ(g.SortColumn(), 1);
    click(1);   // again: reversed
    EXPECT_EQ(g.SortDirection(), Qt::DescendingOrder);
    EXPECT_EQ(Ids(), (QVector<int>{1, 2, 3}));
    EXPECT_EQ(Ids(p), (QVector<int>{12, 11}));
    click(2);   // NaN first
    EXPECT_EQ(Ids(), (QVector<int>{2, 3, 1}));
    // Capital Б has a lower code than а, and а than б, hence 2, 3, 1. Among the children ю comes
    // before я, which puts 12 first.
    click(0);   // code units: capitals first
    EXPECT_EQ(Ids(), (QVector<int>{2, 3, 1}));
    EXPECT_EQ(Ids(p), (QVector<int>{12, 11}));
    // Only node 2 is false. Nodes 3 and 1 are both true and stay in the order the caption sort
    // left them, which works only with a stable sort.
    click(3);   // false before true, ties keep their order
    EXPECT_EQ(Ids(), (QVector<int>{2, 3, 1}));
    EXPECT_EQ(g.FocusedNode(), focus);   // the focus follows its node
    EXPECT_EQ(g.currentIndex().row(), focus->Index());

    // The owner's comparator takes the place of the column's own. It answers 1 when the second id
    // is larger, so an ascending sort puts the larger ids first: 3, 2, 1.
    g.OnCompareNodes = [](TTreeNode *a, TTreeNode *b, int) { return b->Id - a->Id > 0 ? 1 : (b->Id == a->Id ? 0 : -1); };
    click(0);
    EXPECT_EQ(Ids(), (QVector<int>{3, 2, 1}));
    g.HeaderSorting = false;
    click(1);
    EXPECT_EQ(Ids(), (QVector<int>{3, 2, 1}));
}

// The cells painted from kept text layouts are the style's own pixels: the grid's delegate and a
// column editor's against the style painting every cell's text itself, at a wide and a narrow
// column width (texts elided), selected, checked, styled, sorted, disabled, and painted twice
// (the second time from the kept layouts).
TEST_F(Grid, CellsPaintedFromKeptTextsAreTheStylesPixelsAtEveryWidth)
{
    QVector<TTreeNode *> nodes;
    // Nodes 0, 5 and 10 are top nodes and the rest their children. Every third caption is short
    // and the others long, and the counts reach eight digits, so the narrow widths cut some texts
    // and leave others whole.
    for (int i = 0; i < 14; ++i)
        nodes << Add(i % 5 ? nodes[i / 5 * 5] : nullptr, i + 1, i % 3 ? QStringLiteral("Тепловая камера ТК-%1 (узел)").arg(i) : QStringLiteral("ТК-%1").arg(i),
                     i * 1234567, i / 7.0 - 1, i % 2);
    nodes[6]->Checkable = true;
    nodes[6]->Checked = true;
    nodes[7]->Checkable = true;
    VaryStyles();
    for (TTreeNode *n : nodes)
        g.SetExpanded(n, true);
    g.SortTree(2, Qt::DescendingOrder);
    g.SetFocusedNode(nodes[8]);
    g.setFocus();
    QAbstractItemDelegate *own = g.itemDelegate();
    TBackgroundAskingDelegate asking;
    QStyledItemDelegate stock;
    TCellEditorDelegate editing(&g, 1);
    // A delegate set for a column goes before the grid's own, so column 1 is cleared first to let
    // the grid's delegate paint it too.
    g.setItemDelegateForColumn(1, nullptr);
    const auto paint = [&](QImage &into) {
        // A fresh white image each time keeps leftovers of the painting before out of the
        // comparison. The whole grid is rendered, header included.
        into = QImage(g.size(), QImage::Format_ARGB32_Premultiplied);
        into.fill(Qt::white);
        g.render(&into);
    };
    for (const QVector<int> &widths : {QVector<int>{160, 60, 80, 40}, QVector<int>{70, 34, 30, 18}})
        for (const bool enabled : {true, false}) {
            SCOPED_TRACE(testing::Message() << widths[0] << (enabled ? " enabled" : " disabled"));
            for (int c = 0; c < widths.size(); ++c)
                g.header()->resizeSection(c, widths[c]);
            g.setEnabled(enabled);
            QImage first, second, before;
            // the grid's delegate, then a column editor on the numbers
            g.setItemDelegate(own);
            paint(first);
            paint(second);
            g.setItemDelegate(&asking);
            paint(before);
            EXPECT_TRUE(first == before);
            EXPECT_TRUE(second == before);
            // From here the other columns use the stock delegate on both sides, so a difference
            // can come only from the column editor in column 1.
            g.setItemDelegate(&stock);
            g.setItemDelegateForColumn(1, &editing);
            paint(first);
            paint(second);
            g.setItemDelegateForColumn(1, &stock);
            paint(before);
            EXPECT_TRUE(first == before);
            EXPECT_TRUE(second == before);
            // Takes the editor's delegate off again before the next pass, whose first half needs
            // column 1 painted by the grid's delegate. After the last pass it also leaves no
            // pointer to a local object in the grid.
            g.setItemDelegateForColumn(1, nullptr);
        }
    g.setItemDelegate(own);
    g.setEnabled(true);
}

// Cells one by one: the kept path against the style for texts that fit, that are elided in each
// mode, centred and right-aligned, with a check mark, a picture and a selection; one layout is
// kept per text and place, and cells it cannot match (several lines, wrapping, editing, focus)
// are left to the style.
TEST(KeptItemTexts, EachCellAsTheStylePaintsIt)
{
    // Never shown; it only lends its style, font and palette to the options and its size to the
    // images.
    QWidget host;
    host.resize(300, 40);
    QStyle *style = host.style();
    const QIcon icon = Square(QColor(0, 120, 0));
    struct Case
    {
        QString text;
        int width;
        Qt::Alignment align;
        Qt::TextElideMode elide;
        bool check, picture, selected, bold;
        QStyle::State extra;
        bool kept; // whether the cell's text is looked up among the kept ones
    } cases[] = {
        {QStringLiteral("ТК-12"), 120, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, false, false, false, false, {}, true},
        {QStringLiteral("Тепловая камера на углу улиц"), 90, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, false, false, false, false, {}, true},
        {QStringLiteral("Тепловая камера на углу улиц"), 90, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle, false, false, true, false, {}, true},
        {QStringLiteral("Тепловая камера на углу улиц"), 90, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideLeft, true, false, false, true, {}, true},
        {QStringLiteral("1 234,5"), 50, Qt::AlignRight | Qt::AlignVCenter, Qt::ElideRight, false, false, true, false, {}, true},
        {QStringLiteral("123456789012"), 30, Qt::AlignRight | Qt::AlignVCenter, Qt::ElideRight, false, true, false, false, {}, true},
        {QStringLiteral("Да"), 40, Qt::AlignCenter, Qt::ElideRight, true, true, true, true, {}, true},
        {QStringLiteral("две\u2028строки"), 120, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, false, false, false, false, {}, true},
        {QStringLiteral("ТК-12"), 120, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, false, false, true, false, QStyle::State_HasFocus, false},
        {QStringLiteral("ТК-12"), 120, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, false, false, false, false, QStyle::State_Editing, false},
    };
    // Shared by all the cases, so that Count can be followed from one to the next. The three cases
    // with the same text and width differ in elision and state, and each adds an entry of its own.
    TKeptItemTexts kept;
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.width));
        QStyleOptionViewItem o;
        o.initFrom(&host);
        o.widget = &host;
        o.rect = QRect(3, 2, c.width, 22);
        o.text = c.text;
        o.features = QStyleOptionViewItem::HasDisplay;
        o.displayAlignment = c.align;
        o.textElideMode = c.elide;
        o.font.setBold(c.bold);
        // The metrics are taken again after the weight is set; those from initFrom belong to the
        // widget's regular font and would measure bold text too narrow for eliding.
        o.fontMetrics = QFontMetrics(o.font);
        if (c.check) {
            o.features |= QStyleOptionViewItem::HasCheckIndicator;
            o.checkState = Qt::Checked;
        }
        if (c.picture) {
            o.features |= QStyleOptionViewItem::HasDecoration;
            o.icon = icon;
            o.decorationSize = QSize(16, 16);
        }
        o.state |= QStyle::State_Enabled | QStyle::State_Active | c.extra;
        if (c.selected)
            o.state |= QStyle::State_Selected;
        // The first round has to make the layout and the second finds it kept; both must match the
        // style's painting, and the second must not raise the count.
        for (int round = 0; round < 2; ++round) {
            QImage want(host.size(), QImage::Format_ARGB32_Premultiplied), got(want.size(), want.format());
            want.fill(Qt::white);
            got.fill(Qt::white);
            {
                // The painter lives in a block of its own so that it has finished with the image
                // before the two are compared.
                QPainter p(&want);
                style->drawControl(QStyle::CE_ItemViewItem, &o, &p, &host);
            }
            {
                QPainter p(&got);
                // Works on a copy, so whatever painting does to the option, the style's painting
                // in the second round starts from the same one.
                QStyleOptionViewItem copy = o;
                kept.Paint(&p, copy);
            }
            EXPECT_TRUE(got == want) << "round " << round;
        }
        // each text looked at once, whatever the rounds; a focused or edited cell never
        made += c.kept ? 1 : 0;
        EXPECT_EQ(kept.Count(), made);
    }
    kept.Clear();
    EXPECT_EQ(kept.Count(), 0);
    // the kept texts stay bounded: past the bound they are dropped and made again
    QStyleOptionViewItem o;
    o.initFrom(&host);
    o.widget = &host;
    o.rect = QRect(0, 0, 120, 22);
    o.features = QStyleOptionViewItem::HasDisplay;
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    int most = 0;
    // Each of the 2500 texts is new. The count climbs to 2000 at i = 1999, the next text empties
    // the store and becomes its first entry, and the remaining ones bring it to 2500 - 2000 = 500.
    for (int i = 0; i < 2500; ++i) {
        o.text = QStringLiteral("ТК-%1").arg(i);
        kept.Paint(&p, o);
        most = std::max(most, kept.Count());
    }
    EXPECT_EQ(most, 2000);
    EXPECT_EQ(kept.Count(), 500);
}
