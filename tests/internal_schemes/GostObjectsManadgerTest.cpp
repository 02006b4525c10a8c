// The objects manager of a loaded scheme against the stand-in: the loaders per kind (packets in
// order, the packet line, empty schemes, bad rows, a failing packet, the loading window), the
// arrays compact afterwards; the mouse and key state machine as tables; creation refused on
// hidden and locked layers; deletion of the selection; change lists; crossings by the index; the
// link mode's band and the links it stores.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "model/ObjectsManadger.h"
#include "platform/core/TextError.h"
#include "styles/VLSymbols.h"
#include <QPainter>
#include <limits>

namespace {

// The window as the manager sees it: mode, operation and view as plain fields, what it was asked.
class TFakeSchemeWindow : public TGostSchemeWindow
{
public:
    // The clip takes in every point the tests press: the farthest, 190 mm, is about 718 pixels at
    // scale 1.
    TFakeSchemeWindow() { View.ClipR = {0, 0, 2000, 2000}; }
    TGostFormMode Mode() const override { return M; }
    TGostOperation Oper() const override { return O; }
    // The new value is what Oper() returns from then on, so the manager sees its own change at
    // once. Tests assign O directly, which keeps their settings out of Opers.
    void SetOper(TGostOperation Value) override
    {
        O = Value;
        Opers.push_back(Value);
    }
    TSchemViewParams &SchemView() override { return View; }
    int NewLineType() const override { return 505; }
    int NewShinaType() const override { return 750; }
    // The rectangles keep the order of the calls; the link band test relies on this when it takes
    // the first one after a mouse move as the band's area.
    void InvalidateSchemRect(const TRect &R) override { Invalidated.push_back(R); }
    void RepaintSchem() override { ++Repaints; }
    void UpdateCursor(Qt::CursorShape Shape) override { Cursor = Shape; }
    void PushPopup(TGostSchemeObject *Obj, TGostObjType Row) override { Popups.push_back(Obj); }
    void FillPropsFrame() override { ++Fills; }
    void UpdatePropsFrame() override {}
    // Keeps the whole sequence and not just the last state, so a test can check that a load turned
    // painting off and then on again, even when it ended with an exception.
    void SetSchemPainting(bool On) override { Painting.push_back(On); }

    TGostFormMode M = gmdEdit;
    TGostOperation O = ooMove;
    TSchemViewParams View;
    std::vector<TGostOperation> Opers;
    std::vector<TGostSchemeObject *> Popups;
    std::vector<TRect> Invalidated;
    std::vector<bool> Painting;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    int Repaints = 0;
    int Fills = 0;
};

// A loader that records the packets it asks for and may ask for others.
template <class Base>
class TRecordingLoader : public Base
{
public:
    TRecordingLoader(int Id, TGostSchemeWindow *W) : Base(Id, 1, 1, W, 2) {}
    // An empty Codes leaves the base's own packets and order in force. A test that wants others
    // has to fill Codes before Open.
    QVector<int> PacketCodes() const override { return Codes.isEmpty() ? Base::PacketCodes() : Codes; }
    QVector<int> Asked;
    QVector<int> Codes;

protected:
    // The code is noted before the base runs, so a packet that throws is still in Asked; the
    // failing packet test expects 77 there.
    void OpenPacket(int Code) override
    {
        Asked << Code;
        Base::OpenPacket(Code);
    }
};

// The loading window's lines as a load shows them.
struct TLogoLines
{
    // Hooks this object into the global loading window links. The lambdas hold its address, so it
    // must stay in place for as long as the links are set. Open true plays a window already on
    // screen: Acquire then reports Created as false, and the loader is expected not to release it.
    explicit TLogoLines(bool Open)
    {
        LoadingWindowLinks.Acquire = [this, Open](bool &Created) {
            Created = !Open;
            ++Acquired;
            return true;
        };
        LoadingWindowLinks.Release = [this] { ++Released; };
        LoadingWindowLinks.SetStage = [this](const QString &t) { Stages << t; };
        LoadingWindowLinks.SetPercent = [this](const QString &t) { Percents << t; };
        LoadingWindowLinks.SetPacket = [this](const QString &t) { Packets << t; };
    }
    // Puts default links back, as the lambdas would otherwise point to a destroyed object and the
    // next test's load would call them.
    ~TLogoLines() { LoadingWindowLinks = TLoadingWindowLinks{}; }
    int Acquired = 0, Released = 0;
    QStringList Stages, Percents, Packets;
};

// Turns millimetres into pixels at 96 to the inch, so 25.4 mm gives 96 and 150 mm about 566.9.
double Px(double mm)
{
    return mm * 96 / 25.4;
}

// Tests load a scheme from the fixture's database into a manager, send it window messages, and
// then look at three places: the manager's objects, what the fake window recorded, and the rows in
// the database. The window is a member, so it outlives the managers that the test bodies hold as
// locals.
class GostManadger : public GostSchemeServer
{
protected:
    // The scheme is found by its caption, so the tests do not depend on the id it has in the demo
    // data.
    int TkSchem() { return Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt(); }
    // The chamber scheme loaded into a manager over the fake window.
    std::unique_ptr<TTKObjectsManadger> LoadTk()
    {
        SymbolsManadger.Load();
        auto m = std::make_unique<TTKObjectsManadger>(TkSchem(), 1, 1, &win, 2);
        m->Open();
        return m;
    }
    // A message at a scheme point (millimetres) at the view's scale 1 and offsets 0.
    static TMessage At(unsigned Msg, double xmm, double ymm, unsigned Keys = 0)
    {
        // The position is rounded to whole pixels as in a real mouse message: 75 mm is 283.46 and
        // becomes 283, 60 mm is 226.77 and becomes 227.
        return TMessage::Make(Msg, Keys, RoundToInt(Px(xmm)), RoundToInt(Px(ymm)));
    }
    // Taking the message by value gives the handler a named, modifiable copy, so a temporary from
    // At can be passed straight in.
    void Send(TGostObjectsManadger &m, TMessage Msg) { m.MessageHandler(Msg); }
    TFakeSchemeWindow win;
};

} // namespace

TEST_F(GostManadger, TheChamberLoaderAsksForItsPacketsInOrderAndLeavesCompactArrays)
{
    // Must be set up before Open to catch its lines. Ten packets give eleven packet lines, an
    // empty one and then one as each packet starts. The number shown moves on after a packet that
    // counts: 58 and 51 both show 1, 52 shows 2, 53 shows 3, and from 54 on it stays at 4.
    TLogoLines logo(false);
    TRecordingLoader<TTKObjectsManadger> m(TkSchem(), &win);
    m.Open();
    EXPECT_EQ(m.Asked, (QVector<int>{58, 51, 52, 53, 54, 55, 56, 57, 59, 60}));
    EXPECT_EQ(m.BadRows(), 0) << talk.Lines.join(u'|').toStdString();
    // 58 gives no rows here: the packet line advances only after 51, 52 and 53.
    EXPECT_EQ(logo.Packets, (QStringList{QString(), "Пакет: 1", "Пакет: 1", "Пакет: 2", "Пакет: 3", "Пакет: 4", "Пакет: 4",
                                         "Пакет: 4", "Пакет: 4", "Пакет: 4", "Пакет: 4"}));
    EXPECT_EQ(logo.Stages, (QStringList{"Загрузка - Подготовка данных...", "Загрузка - элементы схемы: "}));
    EXPECT_EQ(logo.Acquired, 1);
    EXPECT_EQ(logo.Released, 1) << "a window made for the load is released";
    EXPECT_EQ(win.Painting, (std::vector<bool>{false, true}));
    // Every array compact, every loaded row found by its id.
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {TkSchem()}).toInt();
    int objects = 0;
    for (const auto &a : m.Arrays())
        for (int i = 0; i < a->Length(); ++i) {
            TGostSchemeObject *o = a->GetElement(i);
            ASSERT_NE(o, nullptr) << "no empty slot in " << int(a->ObjType());
            // Finding the very same object also rules out two loaded objects sharing an id, since
            // Find could return just one of them. Together with the row count below, this shows
            // that no row was lost or loaded twice.
            EXPECT_EQ(a->Find(o->Id()), o);
            ++objects;
        }
    EXPECT_EQ(objects, rows);
    // The crossing pipe is crossed twice, by the index as by every pair.
    auto *cross = dynamic_cast<TGostSchemeLine *>(m.ElemsArr(kobLine)->Find(9600));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->Intersects().Count(), 2);
}

// No packet brings rows here, so the number in the packet line stays at 1 for all five, and having
// nothing to read in one packet does not stop the loader from asking for the next.
TEST_F(GostManadger, AnEmptySchemeAsksForEveryPacketAndAnOpenLoadingWindowStaysOpen)
{
    srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 9601, 0, 'Пустая')"));
    TLogoLines logo(true);
    TRecordingLoader<TElectroObjectsManadger> m(9601, &win);
    m.Open();
    EXPECT_EQ(m.Asked, (QVector<int>{51, 52, 53, 54, 60}));
    EXPECT_EQ(logo.Packets.mid(1), QStringList(5, QStringLiteral("Пакет: 1")));
    EXPECT_EQ(logo.Released, 0) << "the loading window already open stays open";
    // With no objects the cover rectangle keeps the starting values of a minimum and maximum
    // search, plus infinity on the left and minus infinity on the right. Code that uses the
    // rectangle has to expect this inverted form.
    const TRealRect r = m.GetCoverRect();
    EXPECT_EQ(r.Left, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.Right, -std::numeric_limits<double>::infinity());
}

TEST_F(GostManadger, BadRowsAreReportedRowsOfIdZeroSkippedAndTheLoadGoesOn)
{
    const int tk = TkSchem();
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, XY) VALUES (1, ?, 9602, 504, 'Битый', X'0102')"), {tk});
    // This row has the same Tip and the same two-byte XY as 9602, so its id of 0 is what keeps it
    // out of the report and out of BadRows.
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, XY) VALUES (1, ?, 0, 504, 'Нулевой', X'0102')"), {tk});
    const int boiler = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема котельной №1'")).toInt();
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, XY) VALUES (1, ?, 9603, 621, 'Битый', X'01')"), {boiler});
    // The two kinds word their message differently, one with the negation joined and one with it
    // apart, so each case carries its exact line. The filter below uses the part common to both to
    // count the reports.
    struct
    {
        TSchemTypes kind;
        int schem;
        QString line;
    } cases[] = {{stKamera, tk, QStringLiteral("Некорректный элемент на загрузке: 9602")},
                 {stIstok, boiler, QStringLiteral("Не корректный элемент на загрузке: 9603")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        talk.Clear();
        auto m = NewGostObjectsManadger(c.kind, c.schem, 1, 1, &win, 2);
        m->Open();
        EXPECT_TRUE(talk.Lines.contains(c.line)) << talk.Lines.join(u'|').toStdString();
        EXPECT_EQ(talk.Lines.filter(QStringLiteral("на загрузке")).size(), 1) << "the row of id 0 is skipped silently";
        EXPECT_EQ(static_cast<TGostSchemLoader *>(m.get())->BadRows(), 1);
        // A rejected row must not leave an empty slot behind: code that walks the arrays after a
        // load uses the elements without a null check.
        for (const auto &a : m->Arrays())
            for (int i = 0; i < a->Length(); ++i)
                ASSERT_NE(a->GetElement(i), nullptr);
    }
}

// One list, 51, 77, 52, is given to both kinds, with 77 as the packet that fails. The chamber's
// Open returns normally after reporting an incomplete scheme and keeps the objects of 51; the
// thermal kind lets ETextError out of Open. In neither case is 52 asked for.
TEST_F(GostManadger, TheChamberStopsAtAFailingPacketWhileTheOtherKindsEndWithTheError)
{
    TRecordingLoader<TTKObjectsManadger> tk(TkSchem(), &win);
    tk.Codes = {51, 77, 52};
    tk.Open();
    EXPECT_EQ(tk.Asked, (QVector<int>{51, 77})) << "no packet after the failing one";
    EXPECT_GT(tk.ElemsArr(kobRegul)->Length(), 0) << "what was read stays";
    EXPECT_EQ(tk.ElemsArr(kobLine)->Length(), 0);
    EXPECT_EQ(talk.Lines.filter(QStringLiteral("Схема загружена не полностью")).size(), 1);
    const int boiler = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема котельной №1'")).toInt();
    TRecordingLoader<TThermalObjectsManadger> ist(boiler, &win);
    ist.Codes = {51, 77, 52};
    EXPECT_THROW(ist.Open(), ETextError);
    EXPECT_EQ(ist.Asked, (QVector<int>{51, 77}));
    // Checked after the load that threw, where the statement that turns painting on again could
    // most easily be skipped.
    EXPECT_EQ(win.Painting.back(), true) << "painting comes back after a failed load";
}

// Each row sends one press and one release at the same point and checks the current object, the
// hit object and the group mode in between. The points are places in the demo scheme: element 6 at
// 75, 60, node 5 at 60, 45, and nothing at 150, 150.
TEST_F(GostManadger, PressesPerModeAndOperation)
{
    auto m = LoadTk();
    TGostSchemeObject *regul = m->ElemsArr(kobRegul)->Find(6);
    TGostSchemeObject *node = m->ElemsArr(gobNode)->Find(5);
    ASSERT_TRUE(regul && node);
    struct
    {
        const char *name;
        TGostFormMode mode;
        TGostOperation oper;
        double x, y; // millimetres
        bool selectRegul;
        TGostSchemeObject *curr;
        TGostSchemeObject *hit;
        TSelectionGroupMode group;
    } rows[] = {
        {"edit: an element becomes current", gmdEdit, ooMove, 75, 60, false, regul, regul, gmNil},
        {"edit: a selected element starts a group drag", gmdEdit, ooMove, 75, 60, true, nullptr, regul, gmMove},
        {"edit: empty space clears the current object", gmdEdit, ooMove, 150, 150, false, nullptr, nullptr, gmNil},
        {"info: nothing becomes current", gmdInfo, ooNil, 75, 60, false, nullptr, nullptr, gmNil},
        {"link: the element is the hit object", gmdSetLink, ooNil, 60, 45, false, nullptr, node, gmNil},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // One manager serves all the rows, so the current object and the selection left by the row
        // before have to go first; a regulator still selected would turn a plain press into a
        // group drag.
        m->EndEdit();
        m->ClearSelection();
        win.M = r.mode;
        win.O = r.oper;
        if (r.selectRegul)
            m->SelectionGroup()->AddRef(regul);
        Send(*m, At(WM_LBUTTONDOWN, r.x, r.y, MK_LBUTTON));
        EXPECT_EQ(m->CurrObj(), r.curr);
        EXPECT_EQ(m->HitObj(), r.hit);
        EXPECT_EQ(m->SelectionGroup()->Mode(), r.group);
        Send(*m, At(WM_LBUTTONUP, r.x, r.y));
        EXPECT_EQ(m->SelectionGroup()->Mode(), gmNil) << "the release ends a group drag";
    }
}

TEST_F(GostManadger, AGroupDragWithTheGridMovesByWholeStepsAndSmallMovesAddUp)
{
    auto m = LoadTk();
    TGostElement *regul = dynamic_cast<TGostElement *>(m->ElemsArr(kobRegul)->Find(6));
    ASSERT_NE(regul, nullptr);
    // The expected values need a step above 10 and not above 20. Three moves of 3 make 9, short of
    // a step. Two moves of 10 do nothing at first and then one step at 20, which works only if the
    // unused part of a move is kept for the next. A single move of 25 gives as many whole steps as
    // fit.
    const double step = TGostObjectsManadger::GridStepUnits();
    struct
    {
        bool grid;
        std::vector<int> moves; // pixels right, one mouse move each
        double expected;       // pixels the element moved
    } rows[] = {{false, {3, 3, 3}, 9}, {true, {3, 3, 3}, 0}, {true, {10, 10}, step}, {true, {25}, 0 + std::trunc(25 / step) * step}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.grid);
        m->ClearSelection();
        win.M = gmdEdit;
        win.O = ooMove;
        m->SetUseAlignToGrid(r.grid);
        // The element has to be selected before the press, since a press on an unselected one
        // makes it current instead of starting a group drag.
        m->SelectionGroup()->AddRef(regul);
        const TRealPoint at = regul->Position();
        TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, RoundToInt(at.X), RoundToInt(at.Y));
        m->MessageHandler(down);
        // Distances are measured from here and not from the position before the press, otherwise
        // the snap would be counted as part of the drag.
        const TRealPoint was = regul->Position(); // the press snaps the element to the grid first
        ASSERT_EQ(m->SelectionGroup()->Mode(), gmMove);
        int x = RoundToInt(was.X);
        for (int d : r.moves) {
            x += d;
            TMessage mv = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, x, RoundToInt(was.Y));
            m->MessageHandler(mv);
        }
        TMessage up = TMessage::Make(WM_LBUTTONUP, 0, x, RoundToInt(was.Y));
        m->MessageHandler(up);
        EXPECT_NEAR(regul->Position().X - was.X, r.expected, 1e-6);
    }
}

// A new line has to end on a pivot of another element. Both bad endings remove the unfinished line
// on release, leave the line count as it was, and show no message box.
TEST_F(GostManadger, ALineEndedOffAPivotOrOnItsStartElementIsDropped)
{
    auto m = LoadTk();
    win.M = gmdEdit;
    TGostElement *inlet = dynamic_cast<TGostElement *>(m->ElemsArr(kobPoint)->Find(4));
    ASSERT_NE(inlet, nullptr);
    const TRealPoint start = inlet->GetPivot(0);
    const int lines = m->ElemsArr(kobLine)->Length();
    struct
    {
        const char *name;
        TRealPoint end;
    } rows[] = {{"off a pivot", {Px(150), Px(150)}}, {"on its own start element", inlet->GetPivot(1)}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Set again on each pass, because the manager can change the operation through SetOper
        // while it handles the messages.
        win.O = ooNewLine;
        TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, RoundToInt(start.X), RoundToInt(start.Y));
        m->MessageHandler(down);
        // Makes sure that a line really was begun; without this, a press that did nothing would
        // also satisfy the checks after the release.
        ASSERT_NE(dynamic_cast<TGostSchemeLine *>(m->CurrObj()), nullptr) << "a line starts at the pivot";
        TMessage mv = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, RoundToInt(r.end.X), RoundToInt(r.end.Y));
        m->MessageHandler(mv);
        TMessage up = TMessage::Make(WM_LBUTTONUP, 0, RoundToInt(r.end.X), RoundToInt(r.end.Y));
        m->MessageHandler(up);
        EXPECT_EQ(m->CurrObj(), nullptr);
        EXPECT_EQ(m->ElemsArr(kobLine)->Length(), lines);
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

// The release of the right button alone is sent, without a press, and this is enough to open the
// menu. The point is the same in all five modes, so the mode by itself decides between one menu
// and none.
TEST_F(GostManadger, RightClicksOpenTheElementMenuOnlyInTheInfoAndEditModes)
{
    auto m = LoadTk();
    TGostSchemeObject *regul = m->ElemsArr(kobRegul)->Find(6);
    const struct
    {
        TGostFormMode mode;
        size_t popups;
    } rows[] = {{gmdInfo, 1}, {gmdEdit, 1}, {gmdDelete, 0}, {gmdSetLink, 0}, {gmdSelect, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.mode));
        win.Popups.clear();
        win.M = r.mode;
        Send(*m, At(WM_RBUTTONUP, 75, 60));
        ASSERT_EQ(win.Popups.size(), r.popups);
        if (r.popups)
            EXPECT_EQ(win.Popups[0], regul);
    }
    win.Popups.clear();
    win.M = gmdInfo;
    Send(*m, At(WM_RBUTTONUP, 150, 150));
    EXPECT_TRUE(win.Popups.empty()) << "empty space opens nothing";
}

// The key acts on the most specific target: a grabbed vertex first, then the current object,
// otherwise nothing. Of the three, deleting the current object is the one that asks; the single
// question counted at the end covers the whole test.
TEST_F(GostManadger, TheDeleteKeyDeletesAFigureVertexTheCurrentObjectOrNothing)
{
    auto m = LoadTk();
    win.M = gmdEdit;
    win.O = ooMove;
    // nothing current: nothing happens
    TMessage del = KeyMessage(WM_KEYUP, VK_DELETE);
    m->MessageHandler(del);
    EXPECT_TRUE(talk.Questions.isEmpty());
    // a figure of three vertices with one grabbed: that vertex goes
    win.O = ooNewFigure;
    Send(*m, At(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON));
    auto *fig = dynamic_cast<TGostSchemFigure *>(m->CurrObj());
    ASSERT_NE(fig, nullptr);
    win.O = ooAddPivot;
    Send(*m, At(WM_LBUTTONDOWN, 120, 100, MK_LBUTTON));
    Send(*m, At(WM_LBUTTONDOWN, 120, 120, MK_LBUTTON));
    // The press that creates the figure supplies its first vertex and the two ooAddPivot presses
    // one each, which makes three. The last one added is the active one, index 2.
    ASSERT_EQ(fig->VertexCount(), 3);
    EXPECT_EQ(m->ActiveFigureVertex(), 2);
    del = KeyMessage(WM_KEYUP, VK_DELETE);
    m->MessageHandler(del);
    EXPECT_EQ(fig->VertexCount(), 2);
    EXPECT_EQ(m->CurrObj(), fig);
    // an element current: it is deleted after the question
    win.O = ooMove;
    // Lets go of the vertex, so that the next Delete is meant for the current object and not for a
    // point of the figure.
    m->SetActiveFigureVertex(-1);
    Send(*m, At(WM_LBUTTONDOWN, 75, 60, MK_LBUTTON));
    Send(*m, At(WM_LBUTTONUP, 75, 60));
    ASSERT_EQ(m->CurrObj(), m->ElemsArr(kobRegul)->Find(6));
    del = KeyMessage(WM_KEYUP, VK_DELETE);
    m->MessageHandler(del);
    EXPECT_EQ(talk.Questions.size(), 1);
    EXPECT_EQ(m->CurrObj(), nullptr);
    EXPECT_EQ(m->ElemsArr(kobRegul)->Find(6), nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 6")).toInt(), 0);
}

// Each refusal returns false, shows its own message and creates nothing. The layer's state is put
// back between the checks, so the second refusal can come from the lock alone and the valve below
// meets a usable layer.
TEST_F(GostManadger, CreationIsRefusedOnAHiddenOrLockedLayerAndWithoutALayer)
{
    auto m = LoadTk();
    const int before = m->ElemsArr(kobRegul)->Length();
    TGostLayer *l = m->LayerManager()->Current();
    ASSERT_NE(l, nullptr);
    l->SetVisible(false);
    EXPECT_FALSE(m->CreateNewElem({Px(120), Px(120)}, 504, 0, 0));
    l->SetVisible(true);
    l->SetLock(true);
    EXPECT_FALSE(m->CreateNewElem({Px(120), Px(120)}, 504, 0, 0));
    l->SetLock(false);
    EXPECT_EQ(talk.Boxes, (QStringList{"Слой скрыт! Создание элемента невозможно.", "Слой заблокирован! Создание элемента невозможно."}));
    EXPECT_EQ(m->ElemsArr(kobRegul)->Length(), before);
    // a valve where no pipe lies: nothing, and still success
    const int valves = m->ElemsArr(kobZad)->Length();
    // True here means that creation was not refused, not that an object exists. A caller that
    // needs the new object cannot go by the result alone.
    EXPECT_TRUE(m->CreateNewElem({Px(150), Px(150)}, 503, 0, 0));
    EXPECT_EQ(m->ElemsArr(kobZad)->Length(), valves);
    // a scheme without layers refuses with its message
    srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 9604, 0, 'Без слоев')"));
    TTKObjectsManadger bare(9604, 1, 1, &win, 0);
    bare.Open();
    // Drops what was said before and during Open, so the comparison below sees the refusal's
    // message and nothing else.
    talk.Clear();
    EXPECT_FALSE(bare.CreateNewElem({Px(10), Px(10)}, 504, 0, 0));
    EXPECT_EQ(talk.Boxes, QStringList{"На схеме нет слоя! Создание элемента невозможно."});
}

TEST_F(GostManadger, ANewElementGetsItsCaptionAndTheTextOperationPlacesAFreeText)
{
    auto m = LoadTk();
    BaseElements::TSchemObjectsArr *texts = m->ElemsArr(gobText);
    ASSERT_NE(texts, nullptr);
    const int loaded = texts->Length();
    auto stored = [this] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ? AND Tip = 1000"), {TkSchem()}).toInt();
    };
    const int before = stored();
    // Equal counts in memory and in the database give both a common start; the additions checked
    // below are measured from it.
    ASSERT_EQ(loaded, before) << "the demo's texts come in their packet";
    // with captions on, a new regulator gets its caption, stored with the regulator as owner
    win.M = gmdEdit;
    m->SetCreateElemsWithCap(true);
    ASSERT_TRUE(m->CreateNewElem({Px(150), Px(150)}, 504, 0, 0));
    TGostSchemeObject *regul = m->CurrObj();
    ASSERT_NE(regul, nullptr);
    EXPECT_EQ(regul->ObjType(), kobRegul) << "the element stays the current object";
    ASSERT_EQ(texts->Length(), loaded + 1);
    auto *cap = dynamic_cast<TGostSchemeText *>(texts->GetElement(loaded));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->Owner(), regul);
    EXPECT_GT(cap->Id(), 0);
    // The caption's row keeps its owner's id in the Vid column, so the link between the two is
    // stored and does not live in memory alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {cap->Id()}).toInt(), regul->Id());
    // its style made personal: the window's inspector is filled again
    const int fills = win.Fills;
    cap->SetSelfStyle(true);
    EXPECT_EQ(win.Fills, fills + 1);
    // with captions off, none
    m->EndEdit();
    m->SetCreateElemsWithCap(false);
    ASSERT_TRUE(m->CreateNewElem({Px(170), Px(150)}, 504, 0, 0));
    EXPECT_EQ(texts->Length(), loaded + 1);
    // the text operation: a click on empty space places a free text, current and stored
    m->EndEdit();
    win.O = ooNewText;
    Send(*m, At(WM_LBUTTONDOWN, 190, 190, MK_LBUTTON));
    auto *free = dynamic_cast<TGostSchemeText *>(m->CurrObj());
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->Owner(), nullptr);
    EXPECT_EQ(texts->Length(), loaded + 2);
    // Two rows more than at the start: the first regulator's caption and the free text. The
    // regulator made with captions off added none.
    EXPECT_EQ(stored(), before + 2);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

// A change list names objects by Tip and Id, and the manager then reads them from the database or
// deletes them. The list is checked before it is applied: broken JSON, an Elems that is not an
// array and a Tip that is not a number each give false and one message box.
TEST_F(GostManadger, ApplyElemsChangesReadsNewAndFoundDeletesAndRefusesMalformedLists)
{
    auto m = LoadTk();
    // a row the server has that the manager has not yet
    const int tk = TkSchem();
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY) VALUES (1, ?, 9605, 504, 'Новый', 2, ?)"),
             {tk, QByteArray(16, '\0')});
    // Changes the row behind the manager's back: the loaded element 6 keeps its old caption until
    // the list makes the manager read it again.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET Caption = 'РД-2' WHERE IdObject = 1 AND Id = 6"));
    const int pipes = m->ElemsArr(kobLine)->Length();
    // malformed lists change nothing
    for (const char *bad : {"{", "{\"Elems\": 5}", "{\"Elems\": [{\"Tip\": \"x\", \"Id\": 6}]}"}) {
        SCOPED_TRACE(bad);
        talk.Clear();
        EXPECT_FALSE(m->ApplyElemsChanges(QString::fromUtf8(bad)));
        EXPECT_EQ(talk.Boxes.size(), 1);
    }
    EXPECT_EQ(m->ElemsArr(kobRegul)->Find(9605), nullptr);
    // Four cases in one list: 9605 is new and gets created, 6 is already loaded and is read again,
    // 2 is deleted, and 777777 is unknown, which is passed over without failing the call. An entry
    // with no Del counts as not deleted.
    ASSERT_TRUE(m->ApplyElemsChanges(QStringLiteral(R"({"Elems": [{"Tip": 504, "Id": 9605, "Del": false}, {"Tip": 504, "Id": 6},
        {"Tip": 505, "Id": 2, "Del": true}, {"Tip": 505, "Id": 777777, "Del": true}]})")));
    ASSERT_NE(m->ElemsArr(kobRegul)->Find(9605), nullptr);
    EXPECT_EQ(dynamic_cast<TGostElement *>(m->ElemsArr(kobRegul)->Find(6))->Caption(), QStringLiteral("РД-2"));
    EXPECT_EQ(m->ElemsArr(kobLine)->Find(2), nullptr);
    // One pipe fewer, for element 2; the unknown id takes nothing away.
    EXPECT_EQ(m->ElemsArr(kobLine)->Length(), pipes - 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 2")).toInt(), 0);
}

TEST_F(GostManadger, AFailedDeletionOfTheSelectionIsReportedAndTheRestStaysSelected)
{
    auto m = LoadTk();
    TGostSchemeObject *regul = m->ElemsArr(kobRegul)->Find(6);
    TGostSchemeObject *node = m->ElemsArr(gobNode)->Find(5);
    // The order matters: the regulator is selected first, so its failure comes before the node's
    // turn. The node staying selected and stored then shows that the deletion stops at the first
    // error.
    m->SelectionGroup()->AddRef(regul);
    m->SelectionGroup()->AddRef(node);
    // the database refuses to delete the regulator's row
    srv.Exec(QStringLiteral("CREATE TRIGGER KeepRegul BEFORE DELETE ON ElemsSchemsContent WHEN OLD.Id = 6 BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    m->DeleteSelected();
    EXPECT_EQ(talk.Questions, QStringList{"Удаление выделенных элементов. Продолжить?"});
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Ошибка удаления элемента 6: "))) << talk.Boxes[0].toStdString();
    EXPECT_EQ(m->SelectionGroup()->Length(), 2) << "the failed one and the rest stay selected";
    EXPECT_EQ(m->ElemsArr(kobRegul)->Find(6), regul);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id IN (5, 6)")).toInt(), 2);
}

TEST_F(GostManadger, CrossingsThroughTheIndexEqualThoseOfEveryPair)
{
    auto m = LoadTk();
    BaseElements::TSchemObjectsArr *lines = m->ElemsArr(kobLine);
    // a lattice of pipes, ten across and ten down, some with an elbow
    for (int i = 0; i < 10; ++i) {
        // The pipes across lie at heights 0 to 360 and run from 0 to 500; those down stand at 7 to
        // 322 and run from -20 to 420. Each pair therefore meets well inside both pipes, which
        // makes 100 crossings. The elbows at 500 lie beyond the last pipe down.
        static_cast<TGostSchemeLine *>(lines->Add(-1))->SetPoints({{0, 40.0 * i}, {500, 40.0 * i}, {500, 40.0 * i + 13}});
        static_cast<TGostSchemeLine *>(lines->Add(-1))->SetPoints({{35.0 * i + 7, -20}, {35.0 * i + 7, 420}});
    }
    auto crossings = [&] {
        std::vector<std::vector<std::tuple<int, int, double, double>>> r;
        for (int i = 0; i < lines->Length(); ++i) {
            r.emplace_back();
            for (const TIntersectPoint &p : static_cast<TGostSchemeLine *>(lines->GetElement(i))->Intersects().points)
                r.back().emplace_back(p.edge, p.l, p.point.X, p.point.Y);
        }
        return r;
    };
    m->CalcIntersectsAllPairs();
    // A copy taken before the second calculation, which fills the same lists in the lines again.
    // Edge, position and coordinates are compared exactly, and so is the order of the points
    // within each line.
    const auto pairs = crossings();
    m->CalcIntersects();
    EXPECT_EQ(crossings(), pairs);
    size_t total = 0;
    for (const auto &l : pairs)
        total += l.size();
    // Keeps the comparison from passing on two empty results; the lattice alone has 100 crossing
    // pairs.
    EXPECT_GT(total, 90u);
}

// ShowSwitchAreas leaves its answer in the selection, so the test reads ids from there. Two known
// elements are checked directly, then the whole set is compared with an independent walk of the
// same rows.
TEST_F(GostManadger, TheSubstationsCutOffZonesAreSelected)
{
    const int substation = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
    ASSERT_GT(substation, 0);
    SymbolsManadger.Load();
    TElectroObjectsManadger m(substation, 1, 1, &win, 0);
    m.Open();
    m.ShowSwitchAreas();
    QStringList got;
    for (int i = 0; i < m.SelectionGroup()->Length(); ++i)
        got << QString::number(m.SelectionGroup()->GetElement(i)->Id());
    // Sorted as numbers to match the script's output. Sorted as text, 9300 would come before 950.
    std::sort(got.begin(), got.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    EXPECT_TRUE(got.contains(QStringLiteral("9305"))) << "the meter behind the open breaker QF-2: " << got.join(u' ').toStdString();
    EXPECT_FALSE(got.contains(QStringLiteral("9300"))) << "the entry point feeds itself";
    // python3 walks the same graph: everything no entry point reaches through closed devices.
    const QString rows = srv.Scalar(QStringLiteral(
        "SELECT group_concat(e.Id || ' ' || e.Tip || ' ' || IFNULL(s.IsSwitch, 1) || ' ' || IFNULL(l.Nusel, 0) || ' ' || IFNULL(l.Kusel, 0) || ' ' || IFNULL(s.LinkId, 0), char(10)) "
        "FROM ElemsSchemsContent e LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
        "LEFT JOIN ElemsSchemsLines l ON l.IdObject = e.IdObject AND l.Id = e.Id WHERE e.IdObject = 1 AND e.IdSchem = ?"), {substation}).toString();
    // The script reads one row per line: id, Tip, switch state, the two ends and the link id.
    // Lines are nodes of the graph, joined to the elements at their ends. An open device is itself
    // reached but passes nothing on, so what lies behind it stays unreached unless another way
    // leads there. A device without a stored state counts as closed.
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
rows = [list(map(int, s.split())) for s in sys.stdin.read().split('\n') if s.strip()]
tips = {r[0]: r[1] for r in rows}
shut = {r[0] for r in rows if r[1] in (705, 805, 709, 809) and not r[2]}
near = {i: set() for i in tips}
for i, t, sw, n, k, lk in rows:
    if t in (505, 731, 831):
        for e in (n, k):
            if e in tips and e != i:
                near[i].add(e); near[e].add(i)
todo = [i for i in tips if tips[i] == 710 or (tips[i] == 850 and [r for r in rows if r[0] == i][0][5] > 0)]
reached = set(todo)
while todo:
    x = todo.pop()
    if x in shut:
        continue
    for y in near[x] - reached:
        reached.add(y); todo.append(y)
print(' '.join(str(i) for i in sorted(set(tips) - reached)))
)")},
                                     rows);
    // When the tool gives no result the comparison is left out, and the two direct checks above
    // are what remains.
    if (out)
        EXPECT_EQ(got.join(u' '), out->trimmed());
}

// The cases share one manager and one stored link, so their order counts: the first four must
// leave the demo's link alone, and only then do the later ones overwrite it. The source, element
// 9323, lies at 75, 80.
TEST_F(GostManadger, TheLinkModeLinksTheSourceToTheElementOrPivotUnderTheRelease)
{
    TGostClassesInstalled classes;
    auto m = LoadTk();
    win.M = gmdSetLink;
    auto *inlet = dynamic_cast<TGostElement *>(m->ElemsArr(kobPoint)->Find(4));
    ASSERT_NE(inlet, nullptr);
    ASSERT_GE(inlet->PivotsCount(), 1);
    const TRealPoint pivot = inlet->GetPivot(0);
    // Millimetres per pixel, the inverse of Px: pivots are given in pixels, while the table and At
    // work in millimetres.
    const double mm = 25.4 / 96;
    // Joins the linked id and the pivot code with a colon. A link to an element as a whole has an
    // empty code, as in 4 followed by a bare colon.
    auto stored = [this] {
        return Scalar(QStringLiteral("SELECT LinkId || ':' || LinkCod FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9323")).toString();
    };
    const struct
    {
        const char *name;
        TRealPoint press, release; // millimetres
        bool band;
        QString link; // stored afterwards ("6:in" the demo's)
    } cases[] = {
        {"press on empty space", {5, 40}, {15, 20}, false, QStringLiteral("6:in")},
        {"press on a text", {21, 100}, {15, 20}, false, QStringLiteral("6:in")},
        {"press on a line", {42, 60}, {15, 20}, false, QStringLiteral("6:in")},
        {"release on empty space", {75, 80}, {5, 40}, true, QStringLiteral("6:in")},
        {"release on the source", {75, 80}, {75, 80}, true, QStringLiteral("9323:")},
        {"release on an element", {75, 80}, {15, 20}, true, QStringLiteral("4:")},
        {"release on a pivot", {75, 80}, {pivot.X * mm, pivot.Y * mm}, true, QStringLiteral("4:") + inlet->PivotCod(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Send(*m, At(WM_MOUSEMOVE, c.press.X, c.press.Y));
        Send(*m, At(WM_LBUTTONDOWN, c.press.X, c.press.Y, MK_LBUTTON));
        // The band exists from the press on, and a press on empty space, a text or a line makes
        // none. The release then has no source to link, which is why those cases store nothing.
        EXPECT_EQ(m->ElemsLinker() != nullptr, c.band);
        Send(*m, At(WM_MOUSEMOVE, c.release.X, c.release.Y, MK_LBUTTON));
        Send(*m, At(WM_LBUTTONUP, c.release.X, c.release.Y));
        EXPECT_EQ(m->ElemsLinker(), nullptr) << "the band is gone after the release";
        EXPECT_EQ(stored(), c.link);
    }
    auto *regul = dynamic_cast<TIstok_RegulDHObj *>(m->ElemsArr(kobRegulDH)->Find(9323));
    ASSERT_NE(regul, nullptr);
    // The object in memory must agree with the row written last, not just the database.
    EXPECT_EQ(regul->LinkId(), 4);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(GostManadger, TheLinkBandRepaintsTheUnionOfItsOldAndNewAreasAlikeForMirroredDrags)
{
    auto m = LoadTk();
    win.M = gmdSetLink;
    TGostSchemeObject *regul = m->ElemsArr(kobRegul)->Find(6), *inlet = m->ElemsArr(kobPoint)->Find(4);
    ASSERT_TRUE(regul && inlet);
    // Takes scheme points in pixels, unlike At, which takes millimetres. It makes a mouse move;
    // the press and the release below reuse it and replace Msg.
    auto screen = [](const TRealPoint &p) { return TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, RoundToInt(p.X), RoundToInt(p.Y)); };
    // From one element to the other and back the other way: the last move's area.
    auto drag = [&](TGostSchemeObject *from, TGostSchemeObject *to) {
        TMessage down = screen(from->Midle());
        down.Msg = WM_LBUTTONDOWN;
        Send(*m, down);
        TGostElemsLinker *band = m->ElemsLinker();
        EXPECT_NE(band, nullptr);
        // A plain return is needed because the lambda gives back a rectangle, and the ASSERT
        // macros of googletest work only in functions returning void.
        if (!band)
            return TRect{};
        EXPECT_EQ(band->Object(), from);
        // The stop halfway gives the band an old pointer position, so the second move has two
        // areas to join. Its own repaint requests are cleared before that move.
        const TRealPoint half{(from->Midle().X + to->Midle().X) / 2, (from->Midle().Y + to->Midle().Y) / 2};
        Send(*m, screen(half));
        win.Invalidated.clear();
        Send(*m, screen(to->Midle()));
        EXPECT_GE(win.Invalidated.size(), 1u);
        // first the band's area: the union of the band at the old and at the new pointer, 2 pixels wider
        const TRect a = band->BandRect({double(RoundToInt(half.X)), double(RoundToInt(half.Y))}), b = band->BandRect(band->Pos());
        const TRect got = win.Invalidated.empty() ? TRect{} : win.Invalidated.front();
        EXPECT_EQ(got, (TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)}));
        // The halfway point lies between the two ends, so the left edge follows from the ends
        // alone, less the margin of 2 pixels.
        EXPECT_EQ(got.Left, std::min(RoundToInt(from->Midle().X), RoundToInt(to->Midle().X)) - 2);
        // the band is painted dotted grey
        QImage img(500, 500, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // Draws through a copy of the view, so the window's own view does not keep a pointer
            // to a painter that ends with this block.
            TSchemViewParams v = win.View;
            v.Cnv = &p;
            band->Draw(v);
        }
        int grey = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                grey += QColor(img.pixel(x, y)) == QColor(0x80, 0x80, 0x80);
        EXPECT_GT(grey, 20);
        // This is 5, 40 in millimetres, empty space in the demo scheme, so the release stores no
        // link and the second drag starts from the same data.
        TMessage up = screen({5 / (25.4 / 96), 40 / (25.4 / 96)});
        up.Msg = WM_LBUTTONUP;
        Send(*m, up);
        EXPECT_EQ(m->ElemsLinker(), nullptr);
        return got;
    };
    // C++ does not fix which of the two drags runs first. Either order works, as each one begins
    // with its own press and ends with the band gone.
    EXPECT_EQ(drag(regul, inlet), drag(inlet, regul)) << "right to left and bottom to top as the mirrored drag";
}
