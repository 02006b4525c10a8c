// Splitting and saving heating pipes against the stand-in server: the calls in their order, the
// stored rows of both pieces, the shared lengths (drawn lengths cross-checked with shapely),
// valves following their chambers, declined and failed splits; node numbers, heat-loss
// defaults, nodes told a pipe left them and valves deleted by a save.
#include "EdgeServerKit.h"
#include "ExternalTool.h"

namespace {

// Each test starts from one L-shaped pipe between two chambers, with a valve at either end, stored
// on the server and loaded into the manager.
class PipeSplit : public EdgeServerFixture
{
protected:
    void SetUp() override
    {
        EdgeServerFixture::SetUp();
        // The rows are added in the order they refer to each other: the pipe needs the numbers of
        // both chambers, and a valve needs its chamber and its pipe.
        A = AddPoint(3, 100, 100);
        B = AddPoint(3, 200, 300);
        // A pipe A -> B of 300 m drawn, an L: (100,100) (200,100) (200,300).
        P = AddPipe({{100, 100}, {200, 100}, {200, 300}}, A, B, 120, 90);
        ValveA = AddValve(A, P);
        // The 0 and 1 leave this valve half open, which shows later as Step 0.5 and makes it easy
        // to recognise on the new piece.
        ValveB = AddValve(B, P, 0, 1);
        Man().LoadSchem(0);
        // Reading the log also empties it, so the calls made by loading do not show up in a test's
        // expected list.
        Log();
    }
    // The split as the window sends it: edit mode, the split operation, a node type chosen.
    void Split(TObjType Type, TPoint Click)
    {
        SchemState.fMode = TSchemModeSet{mdEdit};
        SchemState.SetOper(opDevideUch);
        Man().SetCurrObjType(Type);
        // Edit mode is switched on before Devide, as it would be for a user who is editing the
        // pipe.
        Pipe(P)->SetInEdit(true);
        Pipe(P)->Devide(Window, Click, Type, -1);
    }
    // The pipe made by the split: the newest pipe row.
    int NewPipe() { return Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt(); }
    // The greatest Id stands for the newest row, so this names the split's node only when asked
    // straight after a split.
    int NewNode(int Tip) { return Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {Tip}).toInt(); }
    // The same end state is expected after success, refusal, a miss and a server failure: edit
    // mode stays on, while the operation and the chosen type are dropped.
    void ExpectEditorReset()
    {
        EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
        EXPECT_EQ(SchemState.fOper, opNil);
        EXPECT_EQ(Man().CurrObjType(), obNil);
    }
    int A = 0, B = 0, P = 0, ValveA = 0, ValveB = 0;
};

// Length of a polyline by shapely, or -1 without it.
double ShapelyLength(const TRealPointsArr &Pts)
{
    // Coordinates are written with 17 significant digits, enough to carry a double through text
    // without change.
    QStringList coords;
    for (const TRealPoint &p : Pts)
        coords << QStringLiteral("(%1,%2)").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17);
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"), QStringLiteral("from shapely.geometry import LineString; print(LineString([%1]).length)")
                                                                  .arg(coords.join(QLatin1Char(',')))});
    // A missing shapely makes the script exit with an error, so this covers both a tool that did
    // not start and an import that failed. The caller recognises it by the negative length.
    if (!r || r->ExitCode != 0)
        return -1;
    return r->Out.trimmed().toDouble();
}

TEST_F(PipeSplit, SplittingAtAChamberAndAtAValveStoresBothPiecesInTheServersOrder)
{
    struct Case
    {
        const char *what;
        TObjType type;
        int tip;
        TPoint click;
        // Measured along the L: (150, 100) is 50 from the start, and (200, 250) is 100 + 150 =
        // 250.
        double firstDrawn;   // drawn length of the old piece
        // True for the valve and false for the chamber. It decides whether the new piece stores
        // -node or node as its start.
        bool signedStart;    // the new piece starts at the node's outlet
    } cases[] = {
        {"a chamber on the first segment", obTKam, 3, {150, 100}, 50, false},
        {"a valve on the second segment", obZad, 10, {200, 250}, 250, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second round needs the original pipe again, so its ends, lengths, valves and shape
        // are put back. The pieces made in the first round stay, which is why the pipes are
        // counted afresh below.
        srv.Exec(QStringLiteral("UPDATE Uchastki SET Nusel = ?, Kusel = ?, DlinaP = 120, DlinaO = 90 WHERE IdObject = 1 AND Id = ?"), {A, B, P});
        srv.Exec(QStringLiteral("UPDATE Zadvizhki SET IdPipe = ? WHERE IdObject = 1 AND Id IN (?, ?)"), {P, ValveA, ValveB});
        srv.Exec(QStringLiteral("UPDATE Schem SET Shape = ? WHERE IdObject = 1 AND Id = ?"),
                 {SavePolylineToBytes({{100, 100}, {200, 100}, {200, 300}}), P});
        Man().LoadSchem(0);
        Log();
        const int pipes = Man().Objects(obTruba)->Count();
        Split(c.type, c.click);
        EXPECT_EQ(talk.Questions.takeLast(), QStringLiteral("Добавить \"%1\" с разделением. Продолжить?").arg(ObjTypes()[c.type].Cap));
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
        const int node = NewNode(c.tip), np = NewPipe();
        ASSERT_NE(np, P);
        // The whole sequence is compared, so an extra, missing or swapped call fails. Both kinds
        // of node expect the same list, with a single CopyElement for the new pipe row.
        EXPECT_EQ(Log(), (QStringList{"DoQuery 4", "Passport", "CopyElement", "DoQuery 4", "DoQuery 4", "Passport", "Passport", "TKarm 7",
                                      "TKarm 7", "TKarm 7", "KameraSchem 30", "TKarm 8", "TKarm 8"}));
        // The node at the click; two pieces meeting exactly there.
        TRealPoint at;
        ReadPointFromBytes(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {node}).toByteArray(), at);
        EXPECT_EQ(at.X, c.click.X);
        EXPECT_EQ(at.Y, c.click.Y);
        // Read back from the database and not from memory. For the chamber the old piece runs from
        // (100, 100) to (150, 100), and the new one goes on through the corner to (200, 300).
        const TRealPointsArr first = StoredLine(P), second = StoredLine(np);
        ASSERT_GE(first.size(), 2u);
        ASSERT_GE(second.size(), 2u);
        EXPECT_EQ(first.back().X, c.click.X);
        EXPECT_EQ(first.back().Y, c.click.Y);
        EXPECT_EQ(second.front().X, c.click.X);
        EXPECT_EQ(second.front().Y, c.click.Y);
        EXPECT_EQ(second.back().X, 200);
        EXPECT_EQ(second.back().Y, 300);
        // Node numbers of both pieces, the outlet side negative.
        EXPECT_EQ(Card(P, "Nusel").toInt(), A);
        EXPECT_EQ(Card(P, "Kusel").toInt(), node);
        EXPECT_EQ(Card(np, "Nusel").toInt(), c.signedStart ? -node : node);
        EXPECT_EQ(Card(np, "Kusel").toInt(), B);
        // The loaded objects must hold the same numbers as the stored rows, sign included, without
        // another LoadSchem.
        EXPECT_EQ(Pipe(P)->Kusel, node);
        ASSERT_NE(Pipe(np), nullptr);
        EXPECT_EQ(Pipe(np)->Nusel, c.signedStart ? -node : node);
        EXPECT_EQ(Man().Objects(obTruba)->Count(), pipes + 1);
        // The stored lengths shared in the drawn ratio, the longer piece taking the larger share.
        const double total = 300, r = c.firstDrawn / total;
        const double big = std::max(r, 1 - r), small = std::min(r, 1 - r);
        const bool firstLonger = c.firstDrawn >= total - c.firstDrawn;
        // For the chamber r = 50 / 300, so the old piece gets 120 / 6 = 20 and the new one 100.
        // For the valve r = 250 / 300 and the shares change places: 100 and 20.
        EXPECT_NEAR(Card(P, "DlinaP").toDouble(), 120 * (firstLonger ? big : small), 1e-9);
        EXPECT_NEAR(Card(np, "DlinaP").toDouble(), 120 * (firstLonger ? small : big), 1e-9);
        // For the return length the sum is what counts: whatever the shares are, the 90 must not
        // grow or shrink.
        EXPECT_NEAR(Card(P, "DlinaO").toDouble() + Card(np, "DlinaO").toDouble(), 90, 1e-9);
        // The lengths are computed outside the program from the stored points, so an error in its
        // own length routine cannot confirm itself.
        const double l1 = ShapelyLength(first), l2 = ShapelyLength(second);
        if (l1 < 0) {
            std::cout << "python3-shapely is not installed: drawn lengths not cross-checked\n";
        } else {
            EXPECT_NEAR(l1, c.firstDrawn, 1e-9);
            EXPECT_NEAR(l2, total - c.firstDrawn, 1e-9);
            EXPECT_NEAR(Pipe(P)->GetDlina(), l1, 1e-6);
        }
        // The valve at the old far end is on the new piece, the one at the start stays.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT IdPipe FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {ValveB}).toInt(), np);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT IdPipe FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {ValveA}).toInt(), P);
        ASSERT_NE(Pipe(np)->ZadK(), nullptr);
        EXPECT_EQ(Pipe(np)->ZadK()->Id, ValveB);
        // The opening has to follow the valve to the new pipe, not just its Id.
        EXPECT_EQ(Pipe(np)->ZadK()->Step, 0.5);
        ASSERT_NE(Pipe(P)->ZadN(), nullptr);
        EXPECT_EQ(Pipe(P)->ZadK(), nullptr);
        ExpectEditorReset();
    }
}

TEST_F(PipeSplit, DecliningAsksAboutTheNextHitSegmentAndAClickOffThePipeOnlyResets)
{
    // The corner lies on both segments: declined on the first, taken on the second.
    talk.Answers = {false, true};
    Split(obTKam, {200, 100});
    EXPECT_EQ(talk.Questions.size(), 2);
    const int np = NewPipe();
    ASSERT_NE(np, P);
    // The new piece is the whole second segment, from the corner at y = 100 down to 300, which
    // shows that the second question was the one accepted.
    EXPECT_EQ(StoredLine(np).front().Y, 100);
    EXPECT_EQ(StoredLine(np).back().Y, 300);

    // Declined everywhere: restored, nothing made.
    talk.Questions.clear();
    talk.Answers = {false, false};
    const int pipes = Man().Objects(obTruba)->Count();
    // Counts all rows of Schem, so a leftover node would be noticed as well as a leftover pipe.
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem")).toInt();
    Log();
    Split(obTKam, {120, 100});
    // (120, 100) lies on the first segment alone, so one question is asked and the second prepared
    // answer is not needed.
    EXPECT_EQ(talk.Questions.size(), 1);
    EXPECT_EQ(Man().Objects(obTruba)->Count(), pipes);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem")).toInt(), rows);
    EXPECT_EQ(Pipe(P)->PixCount(), 3);
    ExpectEditorReset();

    // Off the pipe: no question, no call.
    talk.Questions.clear();
    Log();
    Split(obTKam, {400, 400});
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_TRUE(Log().isEmpty());
    ExpectEditorReset();
}

TEST_F(PipeSplit, RefusedRowsOfBothPiecesAreReportedAndAServerFailureLeavesNoHalfSplit)
{
    // The trigger lets other updates through and stops those that really change DlinaP. IS NOT is
    // used because in SQLite it also compares NULL, where <> would give no result.
    srv.Exec(QStringLiteral("CREATE TRIGGER NoShares BEFORE UPDATE OF DlinaP ON Uchastki WHEN NEW.DlinaP IS NOT OLD.DlinaP "
                            "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    Split(obTKam, {150, 100});
    // One message per piece: a refusal for the first must not keep the second from being saved and
    // reported.
    EXPECT_EQ(talk.Boxes, (QStringList{"Проблемы при сохранении объекта \"Трубопровод\"", "Проблемы при сохранении объекта \"Трубопровод\""}));
    talk.Clear();

    // The copy fails on the server: its message, the pipe as stored, no new piece.
    const int p2 = AddPipe({{1000, 1000}, {1200, 1000}}, 0, 0, 10, 10);
    // The pipe was added to the database directly, so it has to be loaded before it can be split.
    Man().LoadSchem(0);
    // Split works on P, so P is pointed at the new straight pipe.
    P = p2;
    srv.Run([](ServerEngine &e) {
        // The return type is written out because a lambda that does nothing but throw would be
        // deduced as void.
        e.Methods().Replace(QStringLiteral("CopyElement"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Копирование запрещено")); });
    });
    const int pipes = Man().Objects(obTruba)->Count();
    Split(obTKam, {1100, 1000});
    EXPECT_EQ(talk.Boxes, QStringList{"Копирование запрещено"});
    EXPECT_EQ(Man().Objects(obTruba)->Count(), pipes);
    EXPECT_EQ(Pipe(p2)->PixCount(), 2);
    // Vertices are relative to the pipe's position: 1200 - 1000 = 200. Together with the count of
    // 2 this shows that the click point at 1100 was taken out again.
    EXPECT_EQ(Pipe(p2)->GetRVertex(1).X, 200);
    EXPECT_EQ(Pipe(p2)->Kusel, 0);
    EXPECT_FALSE(Pipe(p2)->InEdit());
    ExpectEditorReset();
}

TEST_F(PipeSplit, SavingWritesNodesDefaultsForNewPipesTellsLeftNodesAndDropsStrayValves)
{
    // Five settings, each written to a supply and a return column, which gives the ten values of
    // the expected text in pairs.
    ParamSet.TeploPoteri.Pokr = 1.5;
    ParamSet.TeploPoteri.KoefArm = 1.2;
    ParamSet.TeploPoteri.TolIz = 0.05;
    ParamSet.TeploPoteri.DefIsol = 3;
    ParamSet.TeploPoteri.KoefNorm = 1.1;
    // Joining with || gives NULL as soon as one column is NULL, so a partly filled or absent row
    // can never equal the expected text.
    auto defaults = [this](int Id) {
        return Scalar(QStringLiteral("SELECT P_Stepen || ' ' || O_Stepen || ' ' || P_Armatura || ' ' || O_Armatura || ' ' || P_TolIzol || ' ' "
                                     "|| O_TolIzol || ' ' || P_TipIzol || ' ' || O_TipIzol || ' ' || KoefNormPoteriP || ' ' || KoefNormPoteriO "
                                     "FROM UchPoteri WHERE IdObject = 1 AND Id = ?"),
                      {Id})
            .toString();
    };
    const QString expected = QStringLiteral("1.5 1.5 1.2 1.2 0.05 0.05 3 3 1.1 1.1");
    struct Case
    {
        const char *what;
        bool isNew, doVertex;
        // Defaults belong to a new pipe saved with its vertices. An existing pipe must not get
        // them, since they would overwrite values already entered.
        bool defaults;
    } cases[] = {{"new, with vertices", true, true, true}, {"new, without", true, false, false}, {"existing, with vertices", false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPipe *pipe = c.isNew ? static_cast<TPipe *>(Man().Objects(obTruba)->Add(-1)) : Pipe(P);
        if (c.isNew) {
            pipe->SetIdKontur(1);
            pipe->SetIdLayer(1);
            pipe->SetIdNetwork(1);
            pipe->SetPosition({100, 100});
            pipe->SetVertexArray(TRealPointsArr{{0, 0}, {100, 200}});
        }
        pipe->SetInEdit(true);
        // The two end nodes are handed to the save through these variables. They are set again in
        // every round because the save clears them, as the check at the end of the loop shows for
        // the start node.
        EdgeStartNode = Node(obTKam, A);
        EdgeEndNode = Node(obTKam, B);
        EXPECT_TRUE(pipe->SaveToBase(c.doVertex));
        ASSERT_GT(pipe->Id(), 0);
        EXPECT_EQ(defaults(pipe->Id()) == expected, c.defaults) << defaults(pipe->Id()).toStdString();
        if (c.doVertex) {
            EXPECT_EQ(Card(pipe->Id(), "Nusel").toInt(), A);
            EXPECT_EQ(Card(pipe->Id(), "Kusel").toInt(), B);
        }
        EXPECT_EQ(EdgeStartNode, nullptr);
    }

    // The end leaves B: B is told, the end is stored empty, B's valve goes.
    Log();
    // The valve at B must be there before the save, or its absence afterwards would mean nothing.
    ASSERT_NE(Pipe(P)->ZadK(), nullptr);
    Pipe(P)->SetInEdit(true);
    EdgeStartNode = Node(obTKam, A);
    // A null end node stands for an end that hangs free.
    EdgeEndNode = nullptr;
    EXPECT_TRUE(Pipe(P)->SaveToBase(true));
    EXPECT_EQ(Log(), (QStringList{"DoQuery 4", "ElemsSchems 42", "TKarm 5"}));
    // An end without a node is NULL in the stored row but 0 in the loaded pipe.
    EXPECT_TRUE(Card(P, "Kusel").isNull());
    EXPECT_EQ(Pipe(P)->Kusel, 0);
    EXPECT_EQ(Pipe(P)->ZadK(), nullptr);
    ASSERT_NE(Pipe(P)->ZadN(), nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {ValveB}).toInt(), 0);
    // A's valve stays: deletion is limited to the end that lost its node.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {ValveA}).toInt(), 1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PipeSplit, TheDemoNetworkLoadsItsPipesWithTheirEndValves)
{
    // The expected number comes straight from the tables. The limit of 5000 is repeated in the
    // loop below, so both counts cover the same pipes.
    const int valves = Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki z JOIN Schem s ON s.IdObject = 1 AND s.Id = z.IdPipe "
                                             "WHERE z.IdObject = 1 AND s.Id < 5000 AND s.Tip = 2")).toInt();
    // Guards against an empty demo network, with which the comparison of counts would pass without
    // testing anything.
    ASSERT_GT(valves, 3);
    // One line of one valve shut, so that a partly open valve is among them.
    srv.Exec(QStringLiteral("UPDATE Zadvizhki SET Obr = 1, StepO = 0 WHERE IdObject = 1 AND Id = "
                            "(SELECT MIN(z.Id) FROM Zadvizhki z JOIN Schem s ON s.IdObject = 1 AND s.Id = z.IdPipe "
                            "WHERE z.IdObject = 1 AND s.Id < 5000 AND s.Tip = 2)"));
    Man().LoadSchem(0);
    int loaded = 0, partly = 0;
    TSchemObjectsArr &pipes = *Man().Objects(obTruba);
    for (int i = 0; i < pipes.Count(); ++i)
        if (auto *p = dynamic_cast<TPipe *>(pipes[i]); p && p->Id() < 5000)
            for (const TPipeZad *z : {p->ZadN(), p->ZadK()})
                if (z) {
                    ++loaded;
                    partly += z->Step < 1;
                    // A node number is negative on an outlet side, so the sign is dropped before
                    // it is compared with the valve's own node.
                    EXPECT_TRUE(z->IdTK == std::abs(p->Nusel) || z->IdTK == std::abs(p->Kusel));
                }
    // Equal totals mean that no stored valve was lost on the way to a pipe end and none was loaded
    // twice.
    EXPECT_EQ(loaded, valves);
    EXPECT_GT(partly, 0);
}

} // namespace
