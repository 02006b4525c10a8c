// The cell editor of the input-data grids on a grid of its own: the control and start value per
// column kind, the key filters, the link list's "Не указано", and Enter, Escape, Up and Down.
#include "UserTalk.h"
#include "calc/IshVSTEditor.h"
#include "calc/VLTablesGrid.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A grid of two rows and seven columns, one column per value kind in the order of the kinds array,
// so the tests address a cell by that position: 1 is the float, 5 the list, 6 the link. Each
// column's delegate routes the start and the end of an edit through the one editor member, and
// edited counts the edits that EndEdit accepted.
struct IshEditor : ::testing::Test
{
    // Takes the default locale when the fixture is constructed, before SetUp replaces it, so
    // TearDown can put it back for the tests that follow.
    QLocale saved;
    TColsArr cols;
    TIshTree tree;
    std::unique_ptr<TIshVSTEditor> editor;
    QVector<TTreeNode *> rows;
    int edited = 0;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const TFType kinds[] = {TFType::tpInt, TFType::tpFloat, TFType::tpBool, TFType::tpDate, TFType::tpString, TFType::tpArrStr, TFType::tpLink};
        for (TFType k : kinds) {
            TColCapField c;
            c.SetDefault(QStringLiteral("T"));
            c.fType = k;
            c.Access = QStringLiteral("write");
            c.Field = QStringLiteral("F%1").arg(cols.size());
            cols << c;
        }
        // Display factor of the float column: a stored 2500 shows as 2500 * 0.001 = 2,5.
        cols[1].Koef = 0.001;
        cols[5].strValues = QStringList{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г")};
        SetGridColumns(tree, cols);
        tree.setSelectionBehavior(QAbstractItemView::SelectItems);
        for (int r = 0; r < 2; ++r) {
            auto row = std::make_unique<TIshNode>();
            row->ParId = row->ElemId = r + 1;
            for (int i = 0; i < cols.size(); ++i)
                row->CreateValue(i, cols[i], nullptr);
            // These casts are unchecked: the indices 1, 5 and 6 must stay in step with the kinds
            // array above.
            static_cast<TIshValue_Float &>(*row->Values[1]).Value = 2500;
            static_cast<TIshValue_ArrStr &>(*row->Values[5]).Value = 3;
            static_cast<TIshValue_Link &>(*row->Values[6]).Value = 99;
            row->UpdateAccess(cols);
            rows << tree.AddRow(nullptr, std::move(row));
        }
        for (int i = 0; i < cols.size(); ++i) {
            auto *d = new TCellEditorDelegate(&tree, i);
            // Every opened cell gets a new TIshVSTEditor, which replaces the one of the previous
            // edit; the end of the edit below relies on it being there.
            d->OnPrepareEditor = [this](TTreeNode *n, int c, TCellEditor &cell) {
                editor = std::make_unique<TIshVSTEditor>(cols);
                return editor->PrepareEdit(TIshTree::Row(n), c, cell);
            };
            d->OnEditorValue = [this](TTreeNode *, int, const TCellEditor &cell) {
                if (editor->EndEdit(cell))
                    ++edited;
            };
        }
        tree.resize(900, 300);
        tree.show();
        QApplication::setActiveWindow(&tree);
    }
    void TearDown() override { QLocale::setDefault(saved); }
    // Starts the edit of a cell and returns its control, or null if the viewport holds none of
    // type W. The deferred deletes run first because findChild could otherwise return the control
    // of an earlier edit. The result of EditNode is checked with EXPECT, as ASSERT cannot be used
    // in a function that returns a value.
    template <class W>
    W *Open(int row, int column)
    {
        // the editors closed before are gone
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tree.setCurrentIndex(tree.IndexOf(rows[row], column));
        EXPECT_TRUE(tree.EditNode(rows[row], column));
        return tree.viewport()->findChild<W *>();
    }
    TIshValue &Cell(int row, int column) { return *TIshTree::Row(rows[row])->Values[size_t(column)]; }
};

} // namespace

TEST_F(IshEditor, ControlsStartWithTheCellsValues)
{
    auto *f = Open<QLineEdit>(0, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("2,5"));
    QTest::keyClick(f, Qt::Key_Escape);
    QCoreApplication::processEvents();
    auto *list = Open<QComboBox>(0, 5);
    ASSERT_NE(list, nullptr);
    // The stored 3 is the index of the last of the four texts.
    EXPECT_EQ(list->currentIndex(), 3);
    QTest::keyClick(list, Qt::Key_Escape);
    QCoreApplication::processEvents();
    auto *link = Open<QComboBox>(0, 6);
    ASSERT_NE(link, nullptr);
    // The stored 99 has no entry here, so the list holds just the "not set" text, and Enter on it
    // writes 0 over the 99.
    EXPECT_EQ(link->count(), 1);
    EXPECT_EQ(link->currentText(), QStringLiteral("Не указано"));
    QTest::keyClick(link, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<TIshValue_Link &>(Cell(0, 6)).Value, 0);
    auto *check = Open<QCheckBox>(0, 2);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("Да/Нет"));
    // Space ticks the box and Return ends the edit, which leaves "+" as the cell's text.
    QTest::keyClick(check, Qt::Key_Space);
    QTest::keyClick(check, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(0, 2).CapValue, QStringLiteral("+"));
    EXPECT_NE(Open<QDateEdit>(0, 3), nullptr);
}

TEST_F(IshEditor, KeyFiltersAndTheEndOfAnEdit)
{
    struct Row
    {
        int column;
        const char *typed;
        const char *shown;
    };
    // The filter works key by key: letters are dropped and a dot becomes the Russian decimal
    // comma, but a minus is let through anywhere, so "12-3" can stand in the box though it is no
    // number.
    const Row typing[] = {{0, "1a2-x3", "12-3"}, {1, "1.5x", "1,5"}, {1, "7,25", "7,25"}};
    for (const Row &r : typing) {
        SCOPED_TRACE(r.typed);
        auto *e = Open<QLineEdit>(0, r.column);
        ASSERT_NE(e, nullptr);
        // The typed keys must replace the start value, or the shown text would include it.
        e->selectAll();
        QTest::keyClicks(e, QString::fromUtf8(r.typed));
        EXPECT_EQ(e->text(), QString::fromUtf8(r.shown));
        QTest::keyClick(e, Qt::Key_Escape);
    QCoreApplication::processEvents();
    }
    // Escape leaves the cell and reports no edit
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(static_cast<TIshValue_Float &>(Cell(0, 1)).Value, 2500);
    // Enter hands the value over (display factor undone) and reports the edit
    auto *e = Open<QLineEdit>(0, 1);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("3"));
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited, 1);
    // The typed 3 is divided by the factor: 3 / 0.001 = 3000.
    EXPECT_EQ(static_cast<TIshValue_Float &>(Cell(0, 1)).Value, 3000);
    // a text that is no number: said, the cell as it was, no edit reported
    {
        TUserTalk talk;
        e = Open<QLineEdit>(0, 0);
        e->selectAll();
        // A lone minus passes the key filter and fails at the end of the edit, with one message
        // box and the count still at 1.
        QTest::keyClicks(e, QStringLiteral("-"));
        QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
        EXPECT_EQ(talk.Boxes.size(), 1);
        EXPECT_EQ(edited, 1);
    }
    // Down in a text box ends the edit and moves to the next row
    e = Open<QLineEdit>(0, 4);
    QTest::keyClicks(e, QStringLiteral("Ab"));
    QTest::keyClick(e, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited, 2);
    EXPECT_FALSE(tree.Editing());
    // The edit began in the first row, so the focus must now be on the second.
    EXPECT_EQ(tree.FocusedNode(), rows[1]);
    EXPECT_EQ(Cell(0, 4).ValueAsString(), QStringLiteral("Ab"));
    // Down in an open list moves inside the list
    auto *list = Open<QComboBox>(1, 5);
    ASSERT_NE(list, nullptr);
    list->showPopup();
    // The key goes to the popup's own view. The cell holds 3, the last entry, so Up has room to
    // move, and the edit must stay open.
    QTest::keyClick(list->view(), Qt::Key_Up);
    EXPECT_TRUE(tree.Editing());
    list->hidePopup();
    QTest::keyClick(list, Qt::Key_Escape);
    QCoreApplication::processEvents();
}
