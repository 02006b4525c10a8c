// The structure panel of the designers: deleting and moving the chosen parts through the
// designer's callbacks, the tree mirroring accepted moves, and the selection from the page.
#include "print/StructureFrame.h"
#include "platform/TreeGrid.h"
#include "../common/UserTalk.h"
#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace {

// Objects of a document: two bands, the first with three objects.
struct TDoc
{
    // The addresses serve as the identity of the document's parts. The tests do not look at the
    // values.
    int band1 = 0, band2 = 0, obj[3] = {};
    int stranger = 0; // no element stands for it
};

// Builds the tree from the leaves up, because a band takes over its finished list of children by
// move. The elements keep pointers into d, so d must outlive them.
TStructElems MakeElems(TDoc &d)
{
    TStructElems kids;
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<TStructElem>();
        e->Init(QStringLiteral("Объект %1").arg(i + 1), 0, &d.obj[i]);
        kids.push_back(std::move(e));
    }
    TStructElems top;
    auto b1 = std::make_unique<TStructElem>();
    b1->Init(QStringLiteral("Данные"), 4, &d.band1, std::move(kids));
    auto b2 = std::make_unique<TStructElem>();
    b2->Init(QStringLiteral("Подвал"), 3, &d.band2);
    top.push_back(std::move(b1));
    top.push_back(std::move(b2));
    return top;
}

// The frame with every callback counted.
struct StructureFrameTest : ::testing::Test
{
    // The structure is filled before the callbacks are attached, so nothing done while filling can
    // enter the lists and counters.
    void SetUp() override
    {
        f.FillStructure(MakeElems(doc));
        f.SetActiveBlock = [this](void *o) { active.push_back(o); };
        f.SetGroup = [this](TObjectsArr objs) { groups.push_back(objs); };
        f.DeleteBlock = [this] { ++deleteOne; return true; };
        f.DeleteBlocks = [this] { ++deleteMany; return true; };
        // The four moves share one counter and accept by default. A test that needs a refusal
        // replaces a single callback.
        f.UpElem = [this] { ++asked; return true; };
        f.DownElem = f.FirstElem = f.LastElem = f.UpElem;
    }
    // Searches the subtree of each top element and returns the tree node linked to the match, or
    // null if no element stands for the object.
    TTreeNode *NodeOf(void *obj)
    {
        for (auto &e : f.eElem)
            if (TStructElem *x = e->FindElemByObj(obj))
                return static_cast<TTreeNode *>(x->aNode);
        return nullptr;
    }
    // Adds a row to the selection and leaves the rest selected, like a click with Ctrl. The object
    // must have a node.
    void SelectAlso(void *obj)
    {
        f.StructureVST->selectionModel()->select(f.StructureVST->IndexOf(NodeOf(obj)),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Lists one level only; children of the listed elements are not included.
    QStringList Captions(const TStructElems &list)
    {
        QStringList out;
        for (const auto &e : list)
            out << e->Caption;
        return out;
    }

    // Declared before the frame, so the addresses the elements hold stay valid until the frame is
    // gone.
    TDoc doc;
    TStructFrame f;
    TUserTalk talk;
    std::vector<void *> active;
    std::vector<TObjectsArr> groups;
    int deleteOne = 0, deleteMany = 0, asked = 0;
};

TEST_F(StructureFrameTest, EveryNodeExpandedAndSelectionFromThePageCallsNothingBack)
{
    // Leaves are skipped, since being expanded means something only for a node with children.
    for (TTreeNode *n : f.StructureVST->Nodes())
        if (n->ChildCount() > 0)
            EXPECT_TRUE(f.StructureVST->IsExpanded(n));
    f.SelectNode(&doc.obj[1]);
    EXPECT_EQ(f.StructureVST->FocusedNode(), NodeOf(&doc.obj[1]));
    EXPECT_EQ(f.StructureVST->SelectedNodes().size(), 1);
    // A stranger's list: the others selected, the focus stays.
    f.SelectNodes({&doc.obj[0], &doc.obj[2], &doc.stranger});
    EXPECT_EQ(f.StructureVST->SelectedNodes().size(), 2);
    EXPECT_EQ(f.StructureVST->FocusedNode(), NodeOf(&doc.obj[1]));
    // The focus follows the last object of the list. Here that is band2, which has a node; above
    // it was the stranger, so the focus stayed on the second object.
    f.SelectNodes({&doc.obj[0], &doc.band2});
    EXPECT_EQ(f.StructureVST->FocusedNode(), NodeOf(&doc.band2));
    // The page already knows what it selected. Reporting it back would make the two sides call
    // each other.
    EXPECT_TRUE(active.empty());
    EXPECT_TRUE(groups.empty());
    // An object without an element selects nothing.
    f.SelectNode(&doc.stranger);
    EXPECT_TRUE(f.StructureVST->SelectedNodes().isEmpty());
}

TEST_F(StructureFrameTest, SelectionInTheTreeMakesTheActiveObjectOrTheGroup)
{
    f.StructureVST->SetFocusedNode(NodeOf(&doc.obj[2]));
    // The last report is what counts, so the test allows more than one call for a single change of
    // focus.
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active.back(), &doc.obj[2]);
    // With a second row selected the frame reports a group and not an active object. The first
    // object was added last but stands first in the group.
    SelectAlso(&doc.obj[0]);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (TObjectsArr{&doc.obj[0], &doc.obj[2]})); // tree order
}

TEST_F(StructureFrameTest, DeleteAsksOnlyForSeveral)
{
    // Each case gives the number of selected objects, the answers to be given, the expected calls
    // of DeleteBlock and DeleteBlocks, and the number of questions.
    struct Case { int selected; QList<bool> answers; int one, many; int questions; };
    const Case cases[] = {
        {1, {}, 1, 0, 0},
        {2, {false}, 0, 0, 1},
        {2, {true}, 0, 1, 1},
    };
    for (const Case &c : cases) {
        // The fixture lives through the whole loop, so counters and recorded questions must be
        // reset for each case.
        deleteOne = deleteMany = 0;
        talk.Clear();
        talk.Answers = c.answers;
        f.SelectNode(&doc.obj[0]);
        if (c.selected == 2)
            SelectAlso(&doc.obj[1]);
        f.DeleteBtnClick();
        EXPECT_EQ(deleteOne, c.one);
        EXPECT_EQ(deleteMany, c.many);
        // Stops the test on a wrong count, so that Questions[0] below is not read from an empty
        // list.
        ASSERT_EQ(talk.Questions.size(), c.questions);
        if (c.questions)
            EXPECT_EQ(talk.Questions[0], QStringLiteral("Удаление текущих блоков. Продолжить?"));
    }
}

// A button first asks the designer's callback and changes the tree after a true result. The steps
// build on one another: each starts from the order the previous one left.
TEST_F(StructureFrameTest, MovesAskTheDesignerAndMirrorWhatItAccepted)
{
    const QStringList start = {QStringLiteral("Объект 1"), QStringLiteral("Объект 2"), QStringLiteral("Объект 3")};
    // Two nodes chosen: no button asks.
    f.SelectNode(&doc.obj[0]);
    SelectAlso(&doc.obj[1]);
    f.UpElemBtnClick();
    f.LastElemBtnClick();
    EXPECT_EQ(asked, 0);
    // "Up" on the first: asked, nothing moves.
    f.SelectNode(&doc.obj[0]);
    f.UpElemBtnClick();
    // The designer is asked even though there is no place above. The frame itself must then leave
    // the order alone.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Captions(f.eElem[0]->Elems), start);
    // A nested element to the end of its band, whatever the top level holds.
    f.LastElemBtnClick();
    // The first object goes from place 0 to place 2. The band has three children and the top level
    // two, so taking the count from the wrong level would give another place.
    EXPECT_EQ(Captions(f.eElem[0]->Elems),
              (QStringList{QStringLiteral("Объект 2"), QStringLiteral("Объект 3"), QStringLiteral("Объект 1")}));
    TTreeNode *band = f.StructureVST->TopNode(0);
    // The elements and the tree nodes are two separate structures, so the move is checked in both.
    EXPECT_EQ(f.StructureVST->Text(band->Child(2), 0), QStringLiteral("Объект 1"));
    // The focus travels with the moved node, which is why the next button acts on the same object
    // without a new selection.
    EXPECT_EQ(f.StructureVST->FocusedNode(), band->Child(2));
    // A refused move changes nothing.
    f.FirstElem = [this] { ++asked; return false; };
    f.FirstElemBtnClick();
    EXPECT_EQ(f.StructureVST->Text(band->Child(2), 0), QStringLiteral("Объект 1"));
    // Down and first on the top level.
    f.SelectNode(&doc.band1);
    f.DownElemBtnClick();
    EXPECT_EQ(Captions(f.eElem), (QStringList{QStringLiteral("Подвал"), QStringLiteral("Данные")}));
    EXPECT_EQ(f.StructureVST->Text(f.StructureVST->TopNode(0), 0), QStringLiteral("Подвал"));
    EXPECT_TRUE(active.empty()) << "moves never call the designer's selection back";
}

} // namespace
