// The symbol being edited, without a window: layers, selection and group, delete, order, copy and
// paste, grid snapping, and the drawing of figures driven by mouse and key messages.
#include "styles/VLSymbols.h"
#include "PinPPI.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// The editor as the symbol sees it: a view and a grid step.
struct FakeEditor : TSymbolEditorView
{
    // Every symbol created in these tests without an Editor of its own leaves this view unread;
    // the fixture's symbol reads it through EditorViewParams.
    TSchemViewParams View;
    double Step = 0;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    FakeEditor()
    {
        // At a scale of 1, mouse pixels equal symbol coordinates, so a click at (5, 5) lands
        // inside a rectangle from (0, 0) to (10, 10).
        View.iScale = 100;
        View.dScale = 1;
    }
    const TSchemViewParams &EditorViewParams() const override { return View; }
    double GridStep() const override { return Step; }
    void SetEditorCursor(Qt::CursorShape Shape) override { Cursor = Shape; }
};

// GoogleTest builds a new fixture for each test, so layers, selection, group and copy buffer start
// afresh. Members are built in the order written and destroyed in reverse, so the editor outlives
// the symbol that points to it.
struct EditableSymbolTest : ::testing::Test
{
    PinPPI ppi{96};
    FakeEditor editor;
    TEditableSymbol s;
    EditableSymbolTest()
    {
        s.Editor = &editor;
        s.SetMode(smTransform);
    }

    // Puts a figure straight into the symbol, without mouse messages. The symbol owns the figure;
    // the returned pointer is borrowed and dangles once the figure is deleted. No test creates a
    // layer with id 0, so the default leaves the figure off the layers under test.
    TSymbolFigure *Add(TFigureTypes kind, std::initializer_list<TRealPoint> pts, int layer = 0)
    {
        TSymbolFigure *f = s.AddFigure(TSymbolFigure::Create(kind, &s, {}, s.GetLayerById(layer)));
        // Replaces the whole vertex list, so the figure has exactly the points given, whatever
        // Create put there.
        f->Vertex().vertexes.assign(pts.begin(), pts.end());
        return f;
    }
    TSymbolFigure *Rect(double l, double t, double r, double b, int layer = 0) { return Add(ftRect, {{l, t}, {r, b}}, layer); }
    // Calls the handler directly, with no event queue, so the result can be checked as soon as
    // this returns. The keys argument holds the MK_ flags; the default 0 means no button is held,
    // as in a release or a free move.
    void Send(unsigned msg, int x, int y, unsigned keys = 0)
    {
        TMessage m = TMessage::Make(msg, keys, x, y);
        s.MessageHandler(m);
    }
    // The meaning of the code depends on the message: a virtual key for WM_KEYUP, a character for
    // CN_CHAR.
    void Key(unsigned msg, unsigned code)
    {
        TMessage m = KeyMessage(msg, code);
        s.MessageHandler(m);
    }
    std::vector<int> LayerIds() const
    {
        std::vector<int> ids;
        for (const auto &l : s.Layers())
            ids.push_back(l->Id);
        return ids;
    }
    int IndexOf(const TSymbolFigure *f) const { return s.IndexOf(f); }
};

// The first automatic id is 2, as if 1 were already taken. The pair {2, 7} and {7, 2} both give 8,
// so the greatest id counts and not the last one added.
TEST_F(EditableSymbolTest, NewLayersTakeTheGreatestIdPlusOne)
{
    struct Case
    {
        std::vector<int> existing;
        int next;
    };
    for (const Case &c : std::vector<Case>{{{}, 2}, {{2, 7}, 8}, {{7, 2}, 8}, {{1}, 2}}) {
        TEditableSymbol sym;
        for (int id : c.existing)
            sym.AddLayer(id);
        EXPECT_EQ(sym.AddLayer()->Id, c.next) << "after " << c.existing.size() << " layers";
    }
}

TEST_F(EditableSymbolTest, DeletingALayerTakesItsFiguresAndMovesTheLastLayerIntoItsPlace)
{
    for (int i = 0; i < 3; ++i)
        s.AddLayer();
    // The ids asserted here are the ones the rest of the test uses by number.
    ASSERT_EQ(LayerIds(), (std::vector<int>{2, 3, 4}));
    TSymbolFigure *keep = Rect(0, 0, 5, 5, 3);
    Rect(0, 0, 6, 6, 2);
    TSymbolFigure *free = Rect(0, 0, 7, 7);
    Rect(0, 0, 8, 8, 2);
    // The active layer is the one about to be deleted, so the symbol must reset it to null rather
    // than keep a pointer to a destroyed layer.
    s.SetActiveLayer(s.GetLayerById(2));
    s.DeleteLayer(2);
    // The last layer, 4, fills the slot of layer 2, giving {4, 3}; layer order is therefore not
    // kept by a deletion. Figures do keep theirs, as the next checks show.
    EXPECT_EQ(LayerIds(), (std::vector<int>{4, 3}));
    ASSERT_EQ(s.Figures().size(), 2u);
    EXPECT_EQ(s.Figures()[0].get(), keep);
    EXPECT_EQ(s.Figures()[1].get(), free);
    EXPECT_EQ(s.ActiveLayer(), nullptr);
    // An unknown id changes nothing.
    s.DeleteLayer(99);
    EXPECT_EQ(LayerIds(), (std::vector<int>{4, 3}));
}

TEST_F(EditableSymbolTest, SelectByLayerSelectsOneVisibleFigureAndGroupsSeveral)
{
    s.AddLayer();
    TSymbolLayer *hidden = s.AddLayer();
    // This layer has id 3, and its one figure must be neither selected nor grouped.
    hidden->IsVisible = false;
    TSymbolFigure *a = Rect(0, 0, 5, 5, 2);
    TSymbolFigure *b = Rect(10, 0, 15, 5, 2);
    TSymbolFigure *c = Rect(20, 0, 25, 5);
    Rect(30, 0, 35, 5, 3);
    struct Case
    {
        int layer;
        TSymbolFigure *selected;
        int group;
    };
    // The cases run on the same symbol and their order matters: layer 0 selects c, and layer 2
    // must then drop that selection while it groups a and b.
    for (const Case &k : std::vector<Case>{{3, nullptr, 0}, {0, c, 0}, {2, nullptr, 2}}) {
        s.SelectByLayer(k.layer);
        EXPECT_EQ(s.Selected(), k.selected) << "layer " << k.layer;
        EXPECT_EQ(s.Group().Count(), k.group) << "layer " << k.layer;
    }
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
}

TEST_F(EditableSymbolTest, CtrlClicksBuildAGroupAndLeaveIt)
{
    TSymbolFigure *a = Rect(0, 0, 10, 10);
    TSymbolFigure *b = Rect(20, 0, 30, 10);
    Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    Send(WM_LBUTTONUP, 5, 5);
    ASSERT_EQ(s.Selected(), a);
    ASSERT_TRUE(a->IsEdit());
    // Ctrl+click on a second figure: both in the group, no selection.
    Send(WM_LBUTTONDOWN, 25, 5, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(s.Selected(), nullptr);
    EXPECT_FALSE(a->IsEdit());
    // The figure selected before comes first in the group, the clicked one after it.
    ASSERT_EQ(s.Group().Count(), 2);
    EXPECT_EQ(s.Group().Get(0), a);
    EXPECT_EQ(s.Group().Get(1), b);
    // Ctrl+click on a member of two: the other one is selected, the group is empty.
    Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON | MK_CONTROL);
    EXPECT_TRUE(s.Group().isEmpty());
    EXPECT_EQ(s.Selected(), b);
    EXPECT_FALSE(a->IsSelected());
}

TEST_F(EditableSymbolTest, DragOfTheGroupMovesEveryMember)
{
    TSymbolFigure *a = Rect(0, 0, 10, 10);
    TSymbolFigure *b = Rect(20, 0, 30, 10);
    s.Group().Add(a);
    s.Group().Add(b);
    Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    // The pointer goes from (5, 5) to (8, 9), a shift of (3, 4): the left edge of a goes from 0 to
    // 3 and the bottom of b from 10 to 14. The press hits only a, yet b moves too.
    Send(WM_MOUSEMOVE, 8, 9, MK_LBUTTON);
    EXPECT_DOUBLE_EQ(a->Vertex().vertex(0).X, 3);
    EXPECT_DOUBLE_EQ(b->Vertex().vertex(1).Y, 14);
    EXPECT_DOUBLE_EQ(s.Group().FrameRect.Left, a->GetRect().Left);
}

TEST_F(EditableSymbolTest, DeleteInTheTransformModeRemovesTheSelectionOrTheGroup)
{
    TSymbolFigure *a = Rect(0, 0, 10, 10);
    Rect(20, 0, 30, 10);
    Rect(40, 0, 50, 10);
    s.SetSelected(a);
    // Deletion is driven by the key's release, so no WM_KEYDOWN is sent.
    Key(WM_KEYUP, VK_DELETE);
    EXPECT_EQ(s.Figures().size(), 2u);
    EXPECT_EQ(s.Selected(), nullptr);
    Rect(60, 0, 70, 10);
    // Two figures survive the first deletion and one was added, so the group holds three. Adding
    // to the group leaves the figure list alone, which keeps this loop valid.
    for (const auto &f : s.Figures())
        s.Group().Add(f.get());
    Key(WM_KEYUP, VK_DELETE);
    EXPECT_TRUE(s.Figures().empty());
    // The group must be emptied along with the figures, as it refers to figures the symbol has
    // just destroyed.
    EXPECT_TRUE(s.Group().isEmpty());
}

TEST_F(EditableSymbolTest, DeleteInTheVertexModeRemovesOnlyAPolygonsVertex)
{
    TSymbolFigure *poly = Add(ftPolygon, {{0, 0}, {50, 0}, {50, 50}});
    TSymbolFigure *rect = Rect(100, 100, 120, 120);
    s.SetMode(smVertex);
    struct Case
    {
        QPoint at;
        TSymbolFigure *figure;
        int vertices;
    };
    // Each press is one pixel off a vertex in both directions and must still pick it. The polygon
    // goes from three vertices to two; the rectangle keeps both of its corners.
    for (const Case &c : std::vector<Case>{{{51, 1}, poly, 2}, {{119, 121}, rect, 2}}) {
        Send(WM_LBUTTONDOWN, c.at.x(), c.at.y(), MK_LBUTTON);
        ASSERT_EQ(s.CurrVertex().Figure, c.figure);
        Key(WM_KEYUP, VK_DELETE);
        EXPECT_EQ(c.figure->Vertex().Count(), c.vertices);
    }
    // With (50, 0) gone, the former third vertex (50, 50) has moved down to index 1.
    EXPECT_DOUBLE_EQ(poly->Vertex().vertex(1).Y, 50);
    EXPECT_DOUBLE_EQ(rect->Vertex().vertex(1).X, 120);
}

TEST_F(EditableSymbolTest, PastePutsTheCentreAtTheClickOnTheActiveLayerAndKeepsTheBuffer)
{
    TSymbolLayer *layer = s.AddLayer();
    TSymbolFigure *line = Add(ftLine, {{0, 0}, {10, 0}});
    s.SetSelected(line);
    s.Copy();
    // With the selection cleared, whatever is selected after the paste was put there by the paste.
    s.SetSelected(nullptr);
    s.SetActiveLayer(layer);
    // The second round works only if pasting leaves the buffer filled. The original line plus two
    // pasted copies make the three figures counted below.
    for (int round = 0; round < 2; ++round) {
        s.Paste({50, 50});
        TSymbolFigure *pasted = s.Selected();
        ASSERT_NE(pasted, nullptr);
        EXPECT_NE(pasted, line);
        // The original has no layer from this test, so the layer of the copy comes from the active
        // layer and not from its source.
        EXPECT_EQ(pasted->Layer(), layer);
        EXPECT_NEAR(pasted->Center().X, 50, 1e-9);
        EXPECT_NEAR(pasted->Center().Y, 50, 1e-9);
    }
    EXPECT_EQ(s.Figures().size(), 3u);
    EXPECT_EQ(s.CopyElems().size(), 1u);

    // Several: a group centred at the click.
    s.SetSelected(nullptr);
    s.Group().Add(s.Figures()[0].get());
    s.Group().Add(Rect(20, 20, 30, 40));
    s.Copy();
    ASSERT_EQ(s.CopyElems().size(), 2u);
    s.Paste({100, 200});
    EXPECT_EQ(s.Selected(), nullptr);
    ASSERT_EQ(s.Group().Count(), 2);
    EXPECT_NEAR(s.Group().Center().X, 100, 1e-9);
    EXPECT_NEAR(s.Group().Center().Y, 200, 1e-9);
    EXPECT_EQ(s.Group().Get(0)->Layer(), layer);
    // Three figures, the added rectangle and two pasted copies make six.
    EXPECT_EQ(s.Figures().size(), 6u);
}

TEST_F(EditableSymbolTest, OrderMovesStopAtBothEnds)
{
    using Op = void (TEditableSymbol::*)();
    struct Case
    {
        const char *name;
        Op op;
        int from;
        int to;
    };
    // Down and first lead towards index 0, up and last towards the end of the list. A move at its
    // own end leaves the index as it was.
    for (const Case &c : std::vector<Case>{{"MoveDown", &TEditableSymbol::MoveDown, 0, 0},
                                           {"MoveDown", &TEditableSymbol::MoveDown, 2, 1},
                                           {"MoveUp", &TEditableSymbol::MoveUp, 3, 3},
                                           {"MoveUp", &TEditableSymbol::MoveUp, 1, 2},
                                           {"MoveToFirst", &TEditableSymbol::MoveToFirst, 2, 0},
                                           {"MoveToFirst", &TEditableSymbol::MoveToFirst, 0, 0},
                                           {"MoveToLast", &TEditableSymbol::MoveToLast, 1, 3},
                                           {"MoveToLast", &TEditableSymbol::MoveToLast, 3, 3}}) {
        TEditableSymbol sym;
        std::vector<TSymbolFigure *> f;
        for (int i = 0; i < 4; ++i)
            f.push_back(sym.AddFigure(TSymbolFigure::Create(ftLine, &sym, {double(i), 0}, nullptr)));
        sym.SetSelected(f[size_t(c.from)]);
        (sym.*c.op)();
        EXPECT_EQ(sym.IndexOf(f[size_t(c.from)]), c.to) << c.name << " from " << c.from;
        // The others keep their relative order.
        std::vector<TSymbolFigure *> rest;
        for (const auto &x : sym.Figures())
            if (x.get() != f[size_t(c.from)])
                rest.push_back(x.get());
        // Comparing the rest catches a plain swap: taking index 1 to the end must give 0, 2, 3, 1,
        // whereas swapping it with the last would give 0, 3, 2, 1.
        std::vector<TSymbolFigure *> want = f;
        want.erase(want.begin() + c.from);
        EXPECT_EQ(rest, want) << c.name << " from " << c.from;
    }
    TEditableSymbol none;
    none.MoveUp(); // nothing selected, nothing happens
}

TEST_F(EditableSymbolTest, NewPointsSnapToTheGridOnlyWhenAsked)
{
    editor.Step = 5;
    // Pixels (74, 126) divided by 10 are (7.4, 12.6). With a step of 5 the nearest grid point is
    // (5, 15), since 7.4 / 5 is 1.48 and 12.6 / 5 is 2.52.
    editor.View.dScale = 10;
    struct Case
    {
        bool align;
        TRealPoint start;
    };
    for (const Case &c : std::vector<Case>{{true, {5, 15}}, {false, {7.4, 12.6}}}) {
        TEditableSymbol sym;
        sym.Editor = &editor;
        sym.UseAlignToGrid = c.align;
        sym.SetMode(smNewLine);
        TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 74, 126);
        sym.MessageHandler(down);
        ASSERT_EQ(sym.Figures().size(), 1u);
        EXPECT_NEAR(sym.Figures()[0]->Vertex().vertex(0).X, c.start.X, 1e-9);
        EXPECT_NEAR(sym.Figures()[0]->Vertex().vertex(0).Y, c.start.Y, 1e-9);
    }
}

TEST_F(EditableSymbolTest, ARectangleDragThatEndsWhereItStartedLeavesNothing)
{
    s.SetMode(smNewRect);
    Send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 10, 10, MK_LBUTTON);
    Send(WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(s.Figures().empty());
    EXPECT_EQ(s.Selected(), nullptr);
    // The mode is not set again: the discarded drag leaves the symbol ready to draw the next
    // rectangle.
    Send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 30, 20, MK_LBUTTON);
    Send(WM_LBUTTONUP, 30, 20);
    ASSERT_EQ(s.Figures().size(), 1u);
    EXPECT_DOUBLE_EQ(s.Figures()[0]->Vertex().vertex(1).X, 30);
    EXPECT_EQ(s.Selected(), nullptr);
}

TEST_F(EditableSymbolTest, APolygonDropsItsPointerVertexWhenTheModeChanges)
{
    s.SetMode(smNewPolygon);
    Send(WM_LBUTTONDOWN, 0, 0, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 40, 0);
    Send(WM_LBUTTONDOWN, 40, 0, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 40, 40);
    Send(WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 77, 77);
    ASSERT_EQ(s.Figures().size(), 1u);
    // Three presses fixed three vertices; the fourth follows the pointer and stands at (77, 77)
    // until the mode changes.
    EXPECT_EQ(s.Figures()[0]->Vertex().Count(), 4);
    s.SetMode(smTransform);
    const TVertexArr &v = s.Figures()[0]->Vertex();
    ASSERT_EQ(v.Count(), 3);
    EXPECT_DOUBLE_EQ(v.vertex(2).X, 40);
    EXPECT_DOUBLE_EQ(v.vertex(2).Y, 40);
}

TEST_F(EditableSymbolTest, AChordNeedsThreePresses)
{
    s.SetMode(smNewChord);
    Send(WM_LBUTTONDOWN, 0, 0, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 40, 0);
    Send(WM_LBUTTONDOWN, 40, 0, MK_LBUTTON);
    ASSERT_EQ(s.Figures().size(), 1u);
    auto *chord = static_cast<TSymbolFigureChord *>(s.Figures()[0].get());
    EXPECT_EQ(s.Selected(), chord);
    // Two presses already give three vertices, the third being the one that follows the pointer
    // until the last press.
    EXPECT_EQ(chord->Vertex().Count(), 3);
    Send(WM_MOUSEMOVE, 20, -20);
    // The points (0, 0), (40, 0) and (20, -20) lie on a circle with centre (20, 0) and radius 20,
    // so its box is 40 wide.
    EXPECT_NEAR(chord->ChordRect().Right - chord->ChordRect().Left, 40, 1e-9);
    Send(WM_LBUTTONDOWN, 20, -20, MK_LBUTTON);
    EXPECT_EQ(s.Selected(), nullptr);
    EXPECT_EQ(chord->Vertex().Count(), 3);
    EXPECT_EQ(s.Figures().size(), 1u);
}

TEST_F(EditableSymbolTest, ATextTakesTypedCharactersAndBackspace)
{
    s.SetMode(smNewText);
    Send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    auto *text = dynamic_cast<TSymbolFigureText *>(s.Selected());
    ASSERT_NE(text, nullptr);
    // Measured while the text still holds its initial "A", to show later that the box grows with
    // typing.
    const double width = text->Vertex().vertex(1).X - 10;
    // A range loop over a string literal also visits its terminating zero, which the test inside
    // skips.
    for (char16_t c : u"bc")
        if (c)
            Key(CN_CHAR, c);
    Key(CN_CHAR, VK_BACK);
    EXPECT_EQ(text->Text(), QStringLiteral("Ab"));
    EXPECT_GT(text->Vertex().vertex(1).X - 10, width);
}

// The character codes of . % & ' ( equal VK_DELETE, VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN (46 and
// 37 to 40). Sent as CN_CHAR they must be typed, neither deleting the figure nor moving it.
TEST_F(EditableSymbolTest, CharactersThatShareCodesWithArrowsAndDeleteAreTypedIntoAText)
{
    TSymbolFigure *t = Add(ftText, {{10, 10}, {20, 20}});
    static_cast<TSymbolFigureText *>(t)->SetText(QString());
    s.SetSelected(t);
    for (char16_t c : u".%&'(")
        if (c)
            Key(CN_CHAR, c);
    ASSERT_EQ(s.Figures().size(), 1u);
    EXPECT_EQ(static_cast<TSymbolFigureText *>(t)->Text(), QStringLiteral(".%&'("));
    EXPECT_DOUBLE_EQ(t->Vertex().vertex(0).X, 10);
}

TEST_F(EditableSymbolTest, ArrowKeysMoveTheSelectedFigureAndTheVertexTableFollows)
{
    QTableWidget grid(2, 2);
    s.VertexGrid = &grid;
    TSymbolFigure *r = Rect(0, 0, 96, 48);
    s.SetSelected(r);
    ASSERT_TRUE(grid.isEnabled());
    // Vertices start at row 1, so a rectangle with two of them needs three rows.
    ASSERT_EQ(grid.rowCount(), 3);
    struct Case
    {
        unsigned key;
        double x0, y0;
    };
    // The steps of one unit add up from case to case and return the figure to its start.
    for (const Case &c : std::vector<Case>{{VK_RIGHT, 1, 0}, {VK_DOWN, 1, 1}, {VK_LEFT, 0, 1}, {VK_UP, 0, 0}}) {
        Key(WM_KEYUP, c.key);
        EXPECT_DOUBLE_EQ(r->Vertex().vertex(0).X, c.x0);
        EXPECT_DOUBLE_EQ(r->Vertex().vertex(0).Y, c.y0);
        // The cell shows millimetres with two decimals in the default locale's format, so the
        // expected text is built the same way instead of being written out.
        EXPECT_EQ(grid.item(1, 0)->text(), QLocale().toString(PixToMM(c.x0), 'f', 2));
    }
    Key(WM_KEYUP, VK_RIGHT);
    EXPECT_EQ(grid.item(2, 0)->text(), QLocale().toString(PixToMM(97), 'f', 2));
    s.SetSelected(nullptr);
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_EQ(grid.rowCount(), 2);
    // The table is local and dies before the fixture's symbol, so the borrowed pointer is cleared
    // first.
    s.VertexGrid = nullptr;
}

TEST_F(EditableSymbolTest, PivotCodesOutsideTheCodePageAreRefused)
{
    s.AddPivot(5, 5);
    EXPECT_TRUE(s.EditPivot(1, 1, 2, QStringLiteral("Вход-12")));
    // Only the first five characters of the code are kept.
    EXPECT_EQ(s.GetPivotCod(1), QStringLiteral("Вход-"));
    EXPECT_FALSE(s.EditPivot(1, 7, 7, QStringLiteral("日本")));
    EXPECT_EQ(s.GetPivotCod(1), QStringLiteral("Вход-"));
    // A refused code rejects the whole edit: X stays 1 and does not become 7.
    EXPECT_DOUBLE_EQ(s.GetPivot(1).X, 1);
    // Index 5 is past the last pivot, so nothing is removed.
    s.DeletePivot(5);
    EXPECT_EQ(s.PivotsCount(), 2);
}

} // namespace
