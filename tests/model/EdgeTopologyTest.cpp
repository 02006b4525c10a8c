// Edge ends and their nodes against the stand-in server: the inlet/outlet question, the
// topology checks, writing the node numbers, reversing an edge, the network behind an end.
#include "EdgeServerKit.h"

namespace {

// The fixture puts four nodes into object 1: three chambers in a row, 200 apart, and a valve off
// that row. At this point they are rows on the server, so each test adds its pipes and then calls
// LoadSchem before it looks up an object in memory.
class EdgeTopology : public EdgeServerFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because AddPoint writes through the server connection and the
        // window and method log are set up there.
        EdgeServerFixture::SetUp();
        A = AddPoint(3, 100, 100);
        B = AddPoint(3, 300, 100);
        C = AddPoint(3, 500, 100);
        // The valve is the node with both inlet and outlet. An edge joined to its outlet carries
        // the number negated, so -V in the tests below means the outlet of V.
        V = AddPoint(10, 100, 400);
    }
    int A = 0, B = 0, C = 0, V = 0;
};

// Runs the question for one node at a time, with the menu replaced by a function that returns a
// fixed tag and records where it was asked. The chamber row has tag 2, which would mean the
// outlet, yet expects sign 1: the answer must not count where there is nothing to choose.
TEST_F(EdgeTopology, TheInletOutletAnswerGivesTheSignOnlyForNodesWithBoth)
{
    const int p = AddPipe({{100, 100}, {100, 400}}, 0, 0);
    Man().LoadSchem(0);
    TPipe *pipe = Pipe(p);
    ASSERT_NE(pipe, nullptr);
    QList<TPoint> asked;
    struct Case
    {
        const char *what;
        TObjType type;
        int id;
        int tag;
        int sign;
        bool asks;
    } cases[] = {
        {"chamber, no question", obTKam, A, 2, 1, false},
        {"valve, menu closed", obZad, V, 0, 1, true},
        {"valve, inlet", obZad, V, 1, 1, true},
        {"valve, outlet", obZad, V, 2, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int tag = c.tag;
        asked.clear();
        EdgeLinks.AskInOut = [&](TSchemFormBase *, const TPoint &at) {
            asked << at;
            return tag;
        };
        TSchemObject *node = Node(c.type, c.id);
        ASSERT_NE(node, nullptr);
        node->SetIsSelected(false);
        // 5 is neither of the possible signs, so a call that fails to set the sign shows up in
        // each row.
        int sign = 5;
        pipe->AskUselInOut(Window, node, sign, 1);
        EXPECT_EQ(sign, c.sign);
        EXPECT_TRUE(node->IsSelected());
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
    }
    // At the vertex's screen point; no node, nothing asked.
    Window->View.DeltaX = 10;
    // The pipe's vertex 1 is (100, 400). With the view shifted by 10 it falls on 100 - 10 = 90
    // across and 400 down in the window, and mapToGlobal turns that into the screen point expected
    // for the menu.
    int sign = 7;
    pipe->AskUselInOut(Window, Node(obZad, V), sign, 1);
    const QPoint expected = Window->mapToGlobal(QPoint(90, 400));
    EXPECT_EQ(asked.last().X, expected.x());
    EXPECT_EQ(asked.last().Y, expected.y());
    asked.clear();
    // Set again because the call before has overwritten it. Without a node the 7 has to survive.
    sign = 7;
    pipe->AskUselInOut(Window, nullptr, sign, 0);
    EXPECT_EQ(sign, 7);
    EXPECT_TRUE(asked.isEmpty());
}

// Follows one edit from mouse release to stored row: the release finds the nodes under both ends
// and keeps them with their signs in the shared EdgeStartNode, EdgeEndNode and EdgeStartSign, and
// the save writes sign times number to the card row. Here the start gives -1 * V and the end plain
// B.
TEST_F(EdgeTopology, ReleasingTheMouseOnAnEditedPipePicksItsEndNodesAndTheSaveStoresThemSigned)
{
    const int p = AddPipe({{100, 400}, {300, 100}}, 0, 0);
    Man().LoadSchem(0);
    TPipe *pipe = Pipe(p);
    int asks = 0;
    // The answer is the outlet for whoever asks, and the counter shows how often the user would
    // have seen the menu.
    EdgeLinks.AskInOut = [&asks](TSchemFormBase *, const TPoint &) {
        ++asks;
        return 2;
    };
    SchemState.fMode = TSchemModeSet{mdEdit};
    SchemState.SetOper(opNil);
    pipe->SetInEdit(true);
    TMessage up = TMessage::Make(WM_LBUTTONUP, 0, 300, 100);
    pipe->DoLButtonUp(Window, up);
    EXPECT_EQ(EdgeStartNode, Node(obZad, V));
    EXPECT_EQ(EdgeEndNode, Node(obTKam, B));
    EXPECT_EQ(EdgeStartSign, -1);
    EXPECT_EQ(asks, 1) << "only the valve has an inlet and an outlet";
    // A second release with the same nodes asks nothing.
    pipe->DoLButtonUp(Window, up);
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(pipe->SaveToBase(true));
    EXPECT_EQ(Card(p, "Nusel").toInt(), -V);
    EXPECT_EQ(Card(p, "Kusel").toInt(), B);
    EXPECT_FALSE(Node(obZad, V)->IsSelected());
    // Not while splitting.
    pipe->SetInEdit(true);
    SchemState.SetOper(opDevideUch);
    pipe->DoLButtonUp(Window, up);
    EXPECT_EQ(EdgeStartNode, nullptr);
}

// Picking the end nodes also selects them, so each way out of the edit has to undo that. Both ways
// run on the same pipe, with a new edit and a new release for each.
TEST_F(EdgeTopology, LeavingOrCancellingTheEditUnselectsTheEndNodes)
{
    const int p = AddPipe({{100, 400}, {300, 100}}, 0, 0);
    Man().LoadSchem(0);
    TPipe *pipe = Pipe(p);
    ASSERT_NE(pipe, nullptr);
    EdgeLinks.AskInOut = [](TSchemFormBase *, const TPoint &) { return 2; };
    SchemState.fMode = TSchemModeSet{mdEdit};
    SchemState.SetOper(opNil);
    TMessage up = TMessage::Make(WM_LBUTTONUP, 0, 300, 100);
    const std::function<void()> leave[] = {[&] { pipe->SetInEdit(false); }, [&] { pipe->Cancel(); }};
    for (const auto &how : leave) {
        pipe->SetInEdit(true);
        pipe->DoLButtonUp(Window, up);
        ASSERT_TRUE(Node(obZad, V)->IsSelected());
        ASSERT_TRUE(Node(obTKam, B)->IsSelected());
        how();
        EXPECT_FALSE(Node(obZad, V)->IsSelected());
        EXPECT_FALSE(Node(obTKam, B)->IsSelected());
    }
}

// CheckTopology fills in ends whose number is 0 and leaves the others, even 999 and 998, which
// belong to no node here. CheckEdgesUselsById looks again at the ends bound to the given node,
// matching -V as well as V. Each result is checked in memory, in the card row and in the element
// row.
TEST_F(EdgeTopology, ChecksRebindOnlyTheEndsTheyAreAbout)
{
    struct Case
    {
        const char *what;
        int nusel, kusel;          // stored
        int op;                    // 0 CheckTopology, else CheckUselsById(that node)
        bool moveV;                // the valve moved away from its place first
        int expN, expK;            // in memory and stored
    };
    // The pipe runs from A (100,100) to B (300,100) unless the start is at the valve.
    const Case cases[] = {
        {"bound ends kept though another node lies under them", 999, 998, 0, false, 999, 998},
        {"both unbound ends found", 0, 0, 0, false, A, B},
        {"one unbound end found, the bound one kept", -V, 0, 0, false, -V, B},
        {"an outlet compared by absolute value stays", -V, B, V, false, -V, B},
        {"a node found anew at an outlet end stored positive", -V, B, V, true, C, B},
        {"an end bound to another node untouched", A, B, C, false, A, B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A start stored as -V has to lie at the valve, so the absolute value decides where the
        // pipe begins.
        const bool atValve = std::abs(c.nusel) == V;
        const int p = AddPipe({atValve ? TRealPoint{100, 400} : TRealPoint{100, 100}, {300, 100}}, c.nusel, c.kusel);
        Man().LoadSchem(0);
        TPipe *pipe = Pipe(p);
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->Nusel, c.nusel);
        // The start was stored as -V. The node now found there is a chamber, which has no outlet,
        // so the minus must go and the end becomes plain C.
        if (c.moveV) {
            // The valve leaves; chamber C now lies under the pipe's start.
            Node(obZad, V)->SetPosition({900, 900});
            Node(obZad, V)->UpdateRect();
            Node(obTKam, C)->SetPosition({100, 400});
            Node(obTKam, C)->UpdateRect();
        }
        if (c.op == 0)
            pipe->CheckTopology();
        else
            CheckEdgesUselsById(c.op);
        EXPECT_EQ(pipe->Nusel, c.expN);
        EXPECT_EQ(pipe->Kusel, c.expK);
        EXPECT_EQ(Card(p, "Nusel").toInt(), c.expN);
        EXPECT_EQ(Card(p, "Kusel").toInt(), c.expK);
        // The element row follows the card row.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Nusel FROM Schem WHERE IdObject = 1 AND Id = ?"), {p}).toInt(), c.expN);
        if (c.moveV) {
            Node(obZad, V)->SetPosition({100, 400});
            Node(obTKam, C)->SetPosition({500, 100});
        }
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();

    // Without an open window nothing can be looked up under the ends: the numbers stand.
    const int p = AddPipe({{700, 700}, {800, 700}}, A, 0);
    Man().LoadSchem(0);
    Windows.clear();
    Window = nullptr;
    // The pipe starts at (700, 700), far from A at (100, 100), so the A expected below can only be
    // the stored number left alone.
    Pipe(p)->CheckTopology();
    CheckEdgesUselsById(A);
    EXPECT_EQ(Pipe(p)->Nusel, A);
    EXPECT_EQ(Card(p, "Nusel").toInt(), A);
}

// In memory 0 stands for no node, while the database column holds NULL. Reversing the vertices
// makes the start the end, so the two numbers must change places with them.
TEST_F(EdgeTopology, NodeNumbersAreWrittenWithNullForNoneAndSwappedWithTheVertexOrder)
{
    const int p = AddPipe({{100, 100}, {300, 100}}, A, B);
    Man().LoadSchem(0);
    TPipe *pipe = Pipe(p);
    pipe->Nusel = 0;
    pipe->SaveUsels();
    EXPECT_TRUE(Card(p, "Nusel").isNull());
    EXPECT_EQ(Card(p, "Kusel").toInt(), B);
    pipe->Nusel = 5;
    pipe->Kusel = 9;
    pipe->ConvertPix();
    EXPECT_EQ(pipe->Nusel, 9);
    EXPECT_EQ(pipe->Kusel, 5);
    // A refused row is reported with the type's caption.
    srv.Exec(QStringLiteral("CREATE TRIGGER NoNodes BEFORE UPDATE ON Uchastki BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The trigger aborts each update of the card table, so the save fails on the server and has to
    // be told to the user.
    pipe->SaveUsels();
    EXPECT_EQ(talk.Boxes, QStringList{"Проблемы при сохранении объекта \"Трубопровод\""});
}

// The three chambers form a chain A - p1 - B - p2 - C. Seen from p2, true takes the side of its
// start, which is A, p1 and B, and false the side of its end, which is C. The pipe asked about
// stays unselected.
TEST_F(EdgeTopology, TheNetworkBehindAnEndIsSelectedAndNeedsAnActiveNetwork)
{
    const int p1 = AddPipe({{100, 100}, {300, 100}}, A, B);
    const int p2 = AddPipe({{300, 100}, {500, 100}}, B, C);
    Man().LoadSchem(0);
    // Drops what was logged so far, so that the next Log() holds the call made by GetNetwork
    // alone.
    Log();
    Pipe(p2)->GetNetwork(true);
    EXPECT_EQ(Log(), QStringList{"GetNetFromPipe"});
    for (auto [type, id] : {std::pair{obTKam, A}, std::pair{obTKam, B}, std::pair{obTruba, p1}})
        EXPECT_TRUE(Node(type, id)->IsSelected()) << id;
    EXPECT_FALSE(Pipe(p2)->IsSelected());
    EXPECT_FALSE(Node(obTKam, C)->IsSelected());
    Pipe(p2)->GetNetwork(false);
    EXPECT_TRUE(Node(obTKam, C)->IsSelected());
    // The second request replaces the selection of the first instead of adding to it.
    EXPECT_FALSE(Node(obTKam, A)->IsSelected());
    EXPECT_FALSE(Pipe(p1)->IsSelected());

    Log();
    // With no active network the request stops at the message, before the server is called.
    Man().ActiveNetwork.Id = 0;
    Pipe(p2)->GetNetwork(true);
    EXPECT_EQ(talk.Boxes, QStringList{"Не выбран активный слой сетей!"});
    EXPECT_TRUE(Log().isEmpty());
}

} // namespace
