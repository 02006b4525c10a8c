/*
 * Checks the text comparison rule on its own, then a search bar joined to a small tree grid. The
 * tree tests build a fresh TreeHost, set the bar's text and options directly, call its handlers or
 * send keys, and read the outcome as the Id of the focused node. A step searches onward from the
 * focused node, so within a test each expectation depends on the steps before it.
 */
#include "platform/TreeGrid.h"
#include "schematic/widgets/SearchVST.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include "TypeText.h"
#include <gtest/gtest.h>

namespace {

TEST(SearchBars, ComparisonRule)
{
    struct Case
    {
        // T is the text sought and C the cell. Part of a cell is enough unless Whole is set, so
        // "ТК-1" is found in "ТК-10" only without it. Empty text matches nothing in partial mode
        // and only an empty cell in whole mode.
        const char *T, *C;
        bool CaseSensitive, Whole, Match;
    } cases[] = {
        {"котельная", "Котельная №1", false, false, true},
        {"котельная", "Котельная №1", true, false, false},
        {"Котельная", "Котельная №1", true, false, true},
        {"Котельная", "Котельная №1", true, true, false},
        {"котельная №1", "Котельная №1", false, true, true},
        {"ТК-1", "ТК-10", false, true, false},
        {"ТК-1", "ТК-10", false, false, true},
        {"", "ТК-10", false, false, false},
        {"", "", false, true, true},
        {"", "x", false, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchTextMatches(QString::fromUtf8(c.T), QString::fromUtf8(c.C), c.CaseSensitive, c.Whole), c.Match)
            << c.T << " in " << c.C << " case " << c.CaseSensitive << " whole " << c.Whole;
}

// A host with a tree of two groups (the second collapsed) and the bar under it.
struct TreeHost
{
    QWidget host;
    TTreeGrid *tree = new TTreeGrid(&host);
    TSearchVSTFrame *bar = new TSearchVSTFrame(&host);
    // Creation order: nodes[i] has Id i + 1, so nodes[3] is the collapsed group with Id 4.
    QVector<TTreeNode *> nodes;
    TreeHost()
    {
        auto *v = new QVBoxLayout(&host);
        v->addWidget(tree);
        v->addWidget(bar);
        // The blank second caption and the hidden third column are there for the column list: the
        // first is offered by its index, the second is left out.
        tree->SetColumns({{QStringLiteral("Наименование")}, {QStringLiteral(" ")}, {QStringLiteral("Скрытая")}, {QStringLiteral("Код")}});
        tree->setColumnHidden(2, true);
        auto add = [&](TTreeNode *parent, const char *name, const char *code) {
            // Ids start at 1, which leaves 0 free for Focused() to report that no node has focus.
            TTreeNode *n = tree->AddChild(parent, int(nodes.size()) + 1);
            tree->SetValue(n, 0, QString::fromUtf8(name));
            tree->SetValue(n, 3, QString::fromUtf8(code));
            nodes << n;
            return n;
        };
        TTreeNode *a = add(nullptr, "Котельная", "K1");
        add(a, "ТК-1", "T1");
        add(a, "ТК-10", "T10");
        TTreeNode *b = add(nullptr, "ЦТП", "C1");
        add(b, "ТК-2", "T2");
        tree->SetExpanded(a, true);
        tree->SetExpanded(b, false);
        bar->SetParTree(tree);
        bar->InstallShortcut(&host);
        host.resize(400, 300);
        host.show();
        host.activateWindow();
        // Key presses and focus checks need an active window. A gtest ASSERT cannot be used in a
        // constructor, so a failure here is recorded but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        tree->SetFocusedNode(nullptr);
    }
    int Focused() const { return tree->FocusedNode() ? tree->FocusedNode()->Id : 0; }
};

TEST(SearchBars, TreeColumnsOfferedByCaptionOrIndex)
{
    TreeHost h;
    ASSERT_EQ(h.bar->ColumnCBox->count(), 3);
    EXPECT_EQ(h.bar->ColumnCBox->itemText(0), QStringLiteral("Наименование"));
    EXPECT_EQ(h.bar->ColumnCBox->itemText(1), QStringLiteral("1"));
    EXPECT_EQ(h.bar->ColumnCBox->itemText(2), QStringLiteral("Код"));
    // The item data carries the real tree column. Position 2 in the list stands for column 3,
    // because the hidden column takes no position.
    EXPECT_EQ(h.bar->ColumnCBox->itemData(2).toInt(), 3);
    EXPECT_EQ(h.bar->ColumnCBox->currentIndex(), 0);
    EXPECT_EQ(h.bar->height(), 28);
    EXPECT_FALSE(h.bar->CloseSBtn->isVisibleTo(h.bar));
}

TEST(SearchBars, TreeStepsDownUpAndHomeWithoutWrapping)
{
    TreeHost h;
    // Lower case on purpose: with both boxes unchecked it matches "ТК-1", "ТК-10" and "ТК-2", Ids
    // 2, 3 and 5.
    h.bar->SearchEdit->setText(QStringLiteral("тк-"));
    // Nothing focused: down starts at the first node.
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 2);
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 3);
    // The match in the collapsed branch is found, focused and shown.
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 5);
    EXPECT_TRUE(h.tree->IsExpanded(h.nodes[3]));
    EXPECT_EQ(h.tree->SelectedNodes(), QVector<TTreeNode *>{h.nodes[4]});
    // No wrap at the end.
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 5);
    h.bar->SearchUpBtnClick();
    EXPECT_EQ(h.Focused(), 3);
    // Home goes to the first node although "Котельная" does not match the text; searching up from
    // there finds nothing and leaves the focus.
    h.bar->HomeBtnClick();
    EXPECT_EQ(h.Focused(), 1);
    h.bar->SearchUpBtnClick();
    EXPECT_EQ(h.Focused(), 1);
    // Whole cells, case-sensitive, another column.
    h.bar->WholeCB->setChecked(true);
    h.bar->SearchEdit->setText(QStringLiteral("ТК-1"));
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 2);
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 2);
    // List position 2 is the code column. With case respected "c1" finds nothing and the focus
    // stays on 2, while "C1" equals the code of node 4.
    h.bar->ColumnCBox->setCurrentIndex(2);
    h.bar->SensetiveCB->setChecked(true);
    h.bar->SearchEdit->setText(QStringLiteral("c1"));
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 2);
    h.bar->SearchEdit->setText(QStringLiteral("C1"));
    h.bar->SearchDownBtnClick();
    EXPECT_EQ(h.Focused(), 4);
}

TEST(SearchBars, NothingFocusedUpStartsAtTheLastNode)
{
    TreeHost h;
    h.bar->SearchEdit->setText(QStringLiteral("ТК"));
    // The starting node is itself tested: the last one, "ТК-2", matches and is taken at once.
    h.bar->SearchUpBtnClick();
    EXPECT_EQ(h.Focused(), 5);
}

TEST(SearchBars, KeysEnterEscapeAndCtrlH)
{
    TreeHost h;
    TypeText(h.bar->SearchEdit, QStringLiteral("цтп"));
    QTest::keyClick(h.bar->SearchEdit, Qt::Key_Return);
    EXPECT_EQ(h.Focused(), 4);
    QTest::keyClick(h.bar->SearchEdit, Qt::Key_Escape);
    EXPECT_FALSE(h.bar->isVisible());
    // Focus moves out of the bar first, so the shortcut is shown to work from the tree and to
    // bring the focus back to the edit.
    h.tree->setFocus();
    QTest::keyClick(h.tree, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(h.bar->isVisible());
    EXPECT_TRUE(h.bar->SearchEdit->hasFocus() || QApplication::focusWidget() == h.bar->SearchEdit);
}

} // namespace
