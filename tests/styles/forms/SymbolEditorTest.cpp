// The symbol editor and the symbols reference book driven offscreen against the stand-in server:
// zoom, rulers, painting, the structure tree and pivots; reading and storing a symbol; the tiles,
// access, export and import.
#include "../StylesTestKit.h"
#include "ModalDriver.h"
#include "TreeGridDriver.h"
#include "platform/TreeGrid.h"
#include "shell/access/AccRules.h"
#include "styles/forms/ScrollFlowPanel.h"
#include "styles/forms/SymbolPreviewFrame.h"
#include "styles/forms/VLSymbolsEditor.h"
#include "styles/forms/spr_Symbols.h"
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSet>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Holds the screen resolution at a fixed value for as long as the object lives. The pixel figures
// in the tests depend on it: at 96 pixels per inch, 2.5 mm is 2.5 / 25.4 * 96 = 9.4488 pixels.
struct PinPPI
{
    explicit PinPPI(double ppi) { SetScreenPixelsPerInch(ppi); }
    ~PinPPI() { SetScreenPixelsPerInch(0); }
};

struct SymbolWindows : StylesServerTest
{
    // As a member it takes effect while the fixture is being constructed, before SetUp, and is
    // released after TearDown, so windows made in a test body already see 96.
    PinPPI ppi{96};
    // Id and ObjType have to be set before show(), because showing the window is what reads the
    // symbol. An id of 0 opens a new one. The caller owns the window, so it can still be examined
    // after close().
    std::unique_ptr<TVLSymbolEditorForm> Editor(int id = 0, int objType = 0)
    {
        auto e = std::make_unique<TVLSymbolEditorForm>();
        e->Id = id;
        e->ObjType = objType;
        e->show();
        return e;
    }
    // Hands a Windows-style message straight to the drawing area's handler, past Qt's own event
    // delivery, which lets a test use coordinates outside the widget, negative ones included.
    static void Send(TVLSymbolEditorForm &e, unsigned msg, QPoint at, unsigned keys = 0)
    {
        TMessage m = TMessage::Make(msg, keys, at.x(), at.y());
        e.SchemWindowProc(m);
    }
    // A rectangle dragged with the mouse from a to b (drawing-area pixels).
    static void DrawRect(TVLSymbolEditorForm &e, QPoint a, QPoint b)
    {
        e.NewRectBtn->trigger();
        QTest::mousePress(e.SBox, Qt::LeftButton, {}, a);
        QTest::mouseMove(e.SBox, b);
        // This second move states outright that the left button is held, so the drag does not
        // depend on the button state QTest::mouseMove reports.
        QMouseEvent move(QEvent::MouseMove, QPointF(b), e.SBox->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.SBox, &move);
        QTest::mouseRelease(e.SBox, Qt::LeftButton, {}, b);
        // Leaves drawing mode, so that later mouse input does not start another rectangle.
        e.TransformModeBtn->trigger();
    }
    // Delta is vertical and in Qt's wheel units, where 120 is one notch; a positive value means
    // the wheel turned away from the user.
    static void Wheel(QWidget *w, QPoint at, int delta, Qt::KeyboardModifiers mods = {})
    {
        QWheelEvent ev(QPointF(at), w->mapToGlobal(QPointF(at)), {}, {0, delta}, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &ev);
    }
    int SymbolId(const QString &caption) { return Scalar(QStringLiteral("SELECT Id FROM Symbols WHERE Caption = ?"), {caption}).toInt(); }
    // Flattens the whole table into one string, so comparing two digests shows a changed, added or
    // removed row. The inner query fixes the order by Id. Pic needs ifnull because in SQLite
    // joining with NULL gives NULL and group_concat skips it: a symbol without a picture would
    // drop out of the digest unnoticed.
    QByteArray SymbolsDigest()
    {
        return Scalar(QStringLiteral("SELECT group_concat(Id || '|' || ObjType || '|' || Caption || '|' || IsScale || '|' || BaseScale || '|' || "
                                     "Params || '|' || hex(ifnull(Pic, '')), ';') FROM (SELECT * FROM Symbols ORDER BY Id)"))
            .toByteArray();
    }
};

TEST_F(SymbolWindows, TheGridStepIsTwoAndAHalfMillimetres)
{
    auto e = Editor();
    struct Case
    {
        int scale;
        double pixels;
    };
    for (const Case &c : std::vector<Case>{{100, 9.4488}, {1000, 94.488}}) {
        e->SetScaleAt(c.scale, {10, 10});
        EXPECT_EQ(e->Scale(), c.scale);
        EXPECT_NEAR(e->GRID_STEP * e->ViewParams.dScale, c.pixels, 1e-3);
        // Grid lines lie on whole steps of the symbol.
        const QImage img = e->PaintedImage();
        // d is the distance between grid lines on screen, and first is the first line's x. The
        // symbol's zero lies at screen x = -DeltaX, so lines stand at k * d - DeltaX. With DeltaX
        // = -100 and d = 9.4488 the quotient is -10.583, its fraction -0.583, and first comes to
        // about 5.51, which is the line for k = -10.
        const double d = e->GRID_STEP * e->ViewParams.dScale;
        const double first = -std::fmod(e->ViewParams.DeltaX / d, 1.0) * d;
        // A row between two horizontal lines.
        const int y = RoundToInt(-std::fmod(e->ViewParams.DeltaY / d, 1.0) * d + d / 2);
        int onLine = 0;
        for (double x = first; RoundToInt(x) < img.width(); x += d)
            onLine += img.pixel(RoundToInt(x), y) == qRgb(128, 128, 128);
        // One line fewer than the width holds is accepted, which leaves room for rounding at the
        // image edge.
        EXPECT_GE(onLine, int(img.width() / d) - 1) << c.scale;
        // Halfway between two lines the picture must be white; without this check an area filled
        // with the line colour would pass the count above.
        EXPECT_EQ(img.pixel(RoundToInt(first + d / 2), y), qRgb(255, 255, 255)) << c.scale;
    }
}

// A plain notch changes the scale by 100 and stops at 100 and 1000, which the last two cases try
// from the limits themselves.
TEST_F(SymbolWindows, TheWheelKeepsThePointUnderTheCursor)
{
    auto e = Editor();
    struct Case
    {
        int from;
        int delta;
        int to;
        QPoint at;
    };
    for (const Case &c : std::vector<Case>{{100, 120, 200, {37, 51}},
                                           {200, 120, 300, {300, 20}},
                                           {500, -120, 400, {3, 250}},
                                           {900, 120, 1000, {150, 150}},
                                           {1000, 120, 1000, {80, 80}},
                                           {100, -120, 100, {80, 80}}}) {
        e->SetScaleAt(c.from, c.at);
        // The symbol point under the cursor is remembered before the zoom and turned back into
        // pixels afterwards. It may land at most one pixel from the cursor on either axis.
        const TRealPoint before = e->ViewParams.ScreenToLocal(TPoint{c.at.x(), c.at.y()});
        Wheel(e->SBox, c.at, c.delta);
        EXPECT_EQ(e->Scale(), c.to) << c.from;
        EXPECT_EQ(e->ScaleCB->currentText(), QStringLiteral("%1%").arg(c.to));
        const TRealPoint s = e->ViewParams.LocalToScreen(before);
        EXPECT_LE(std::fabs(s.X - c.at.x()), 1.0) << c.from;
        EXPECT_LE(std::fabs(s.Y - c.at.y()), 1.0) << c.from;
    }
    // The offsets are taken before the two out-of-range scales and compared only at the end, so
    // those calls must leave the view where it was as well as leave the scale at the 100 set by
    // the loop's last case.
    const int dx = e->ViewParams.DeltaX, dy = e->ViewParams.DeltaY;
    e->SetScale(1100);
    e->SetScale(0);
    EXPECT_EQ(e->Scale(), 100);
    // With Shift the wheel scrolls sideways and with Ctrl up and down, 25 pixels a notch, instead
    // of zooming. A notch away from the user lowers the offset, a notch towards the user raises
    // it.
    Wheel(e->SBox, {5, 5}, 120, Qt::ShiftModifier);
    Wheel(e->SBox, {5, 5}, -120, Qt::ControlModifier);
    EXPECT_EQ(e->ViewParams.DeltaX, dx - 25);
    EXPECT_EQ(e->ViewParams.DeltaY, dy + 25);
}

// Mouse messages carry coordinates as 16-bit halves, so a negative one must be read as signed: -40
// taken as unsigned would be 65496 and the view would leap.
TEST_F(SymbolWindows, PanningPastTheLeftAndTopEdgesMovesOnSmoothly)
{
    auto e = Editor();
    const int dx = e->ViewParams.DeltaX, dy = e->ViewParams.DeltaY;
    Send(*e, WM_MBUTTONDOWN, {10, 10}, MK_MBUTTON);
    // The first move repeats the starting point and shifts nothing; the other five shift 10 pixels
    // each. The cursor goes from 10 to -40, so both offsets grow by 50.
    for (int x = 10, y = 10; x >= -40; x -= 10, y -= 10)
        Send(*e, WM_MOUSEMOVE, {x, y}, MK_MBUTTON);
    Send(*e, WM_MBUTTONUP, {-40, -40});
    EXPECT_EQ(e->ViewParams.DeltaX, dx + 50);
    EXPECT_EQ(e->ViewParams.DeltaY, dy + 50);
    // A rectangle dragged out past the left edge ends there, not 65536 pixels away.
    e->UseAlignToGridBtn->setChecked(false);
    e->NewRectBtn->trigger();
    Send(*e, WM_LBUTTONDOWN, {20, 20}, MK_LBUTTON);
    Send(*e, WM_MOUSEMOVE, {-15, 30}, MK_LBUTTON);
    Send(*e, WM_LBUTTONUP, {-15, 30});
    ASSERT_EQ(e->EditSymbol()->Figures().size(), 1u);
    // At scale 100 a symbol coordinate is the screen coordinate plus the offset. The pan above
    // left DeltaX at dx + 50, so the corner belongs at dx + 35. Alignment to the grid is off
    // because it would pull the corner to a whole step.
    EXPECT_DOUBLE_EQ(e->EditSymbol()->Figures()[0]->Vertex().vertex(1).X, e->ViewParams.DeltaX - 15);
}

TEST_F(SymbolWindows, RulerLabelsStandWhereTheyHaveRoom)
{
    auto e = Editor();
    for (int scale : {100, 300, 1000}) {
        e->SetScaleAt(scale, {0, 0});
        // grab() paints the ruler at once, so the labels are read after a paint at the scale just
        // set.
        e->HorzBox->grab();
        const auto labels = e->HorzLabels();
        ASSERT_GE(labels.size(), 2) << scale;
        // The widths are measured in 7-point Arial; neighbouring labels must be further apart than
        // the text's width plus 3 pixels.
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(7);
        const QFontMetrics fm(f);
        for (int i = 1; i < labels.size(); ++i)
            EXPECT_GT(labels[i].Pos - labels[i - 1].Pos, fm.horizontalAdvance(labels[i].Text) + 3) << scale;
        // Values are multiples of 2.5 mm.
        const double v = QLocale().toDouble(labels[0].Text);
        // The text is parsed with the default locale, so the ruler has to write its decimal
        // separator the same way. The sign is dropped because labels before the symbol's zero are
        // negative.
        EXPECT_NEAR(std::fmod(std::fabs(v), 2.5), 0, 1e-9) << labels[0].Text.toStdString();
    }
}

TEST_F(SymbolWindows, PaintingShowsTheGridTheCentreAndTheGroupFrame)
{
    auto e = Editor();
    TEditableSymbol &s = *e->EditSymbol();
    // Screen position of the symbol's zero point, where the red cross is expected; its arms are
    // probed 6 pixels to the right, up and left.
    const QPoint c(-e->ViewParams.DeltaX, -e->ViewParams.DeltaY);
    TSymbolFigure *a = s.AddFigure(TSymbolFigure::Create(ftLine, &s, {30, 30}, nullptr));
    a->Vertex().SetVertex(1, 60, 30);
    TSymbolFigure *b = s.AddFigure(TSymbolFigure::Create(ftLine, &s, {30, 60}, nullptr));
    b->Vertex().SetVertex(1, 60, 90);
    // Both lines must be in the group for the frame to enclose them together: they span 30 to 60
    // across and 30 to 90 down.
    s.Group().Add(a);
    s.Group().Add(b);
    const QImage img = e->PaintedImage();
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_EQ(img.pixel(c + QPoint(6, 0)), red);
    EXPECT_EQ(img.pixel(c + QPoint(0, -6)), red);
    EXPECT_EQ(img.pixel(c + QPoint(-6, 0)), red);
    // The dashed frame around both lines: blue dashes with gaps along its left side.
    const TRealRect r = e->ViewParams.LocalToScreen(s.Group().FrameRect);
    const int left = int(std::floor(r.Left));
    int dashes = 0, gaps = 0;
    // Walks down the frame's left side, skipping 4 pixels at either end to keep clear of the
    // corners. A solid line would yield no gaps and a missing one no dashes.
    for (int y = int(std::floor(r.Top)) + 4; y < int(std::ceil(r.Bottom)) - 4; ++y)
        (img.pixel(left, y) == blue ? dashes : gaps) += 1;
    EXPECT_GT(dashes, 3);
    EXPECT_GT(gaps, 3);
}

TEST_F(SymbolWindows, DraggingAFigureNodeOntoEmptySpaceTakesItOffItsLayer)
{
    auto e = Editor();
    TEditableSymbol &s = *e->EditSymbol();
    e->AddLayerBtn->click();
    ASSERT_EQ(s.Layers().size(), 1u);
    // The layer just added answers to Id 2. The figure goes straight into the symbol, past the
    // window, which is why the tree has to be refilled by hand before it shows the figure under
    // its layer.
    TSymbolFigure *f = s.AddFigure(TSymbolFigure::Create(ftRect, &s, {0, 0}, s.GetLayerById(2)));
    f->Vertex().SetVertex(1, 10, 10);
    e->FillStructureTree();
    TTreeGrid &tree = *e->StructureVST;
    ASSERT_EQ(tree.TopCount(), 1);
    TTreeNode *layer = tree.TopNode(0);
    ASSERT_EQ(layer->ChildCount(), 1);
    ASSERT_TRUE(DragOnGrid(tree, layer->Child(0), EmptySpace(tree), true));
    // IdLayer 0 means the figure is on no layer. It then stands at the top level beside the
    // emptied layer, which makes two top nodes.
    EXPECT_EQ(f->IdLayer(), 0);
    EXPECT_EQ(tree.TopCount(), 2);
}

TEST_F(SymbolWindows, TheLastPivotCannotBeDeleted)
{
    auto e = Editor();
    TEditableSymbol &s = *e->EditSymbol();
    ASSERT_EQ(s.PivotsCount(), 1);
    // Row 0 of the grid is the heading, so pivot i is on row i + 1 and one pivot makes two rows.
    e->PivotsGrid->setCurrentCell(1, 0);
    e->DelPivotBtn->click();
    EXPECT_EQ(s.PivotsCount(), 1);
    e->AddPivotBtn->click();
    EXPECT_EQ(e->PivotsGrid->rowCount(), 3);
    e->PivotsGrid->setCurrentCell(2, 0);
    e->DelPivotBtn->click();
    EXPECT_EQ(s.PivotsCount(), 1);
    EXPECT_EQ(e->PivotsGrid->rowCount(), 2);
}

TEST_F(SymbolWindows, APivotCodeOutsideTheCodePageIsRefusedWithAMessage)
{
    TUserTalk talk;
    auto e = Editor();
    // Setting the cell's text stands for typing into it. Column 0 is X in millimetres: surrounding
    // spaces and a decimal comma are accepted, and the symbol keeps the value in pixels.
    e->PivotsGrid->item(1, 0)->setText(QStringLiteral(" 2,5 "));
    EXPECT_NEAR(e->EditSymbol()->GetPivot(0).X, MMToPix(2.5), 1e-9);
    e->PivotsGrid->item(1, 2)->setText(QStringLiteral("Ω∞"));
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("Код точки привязки")));
    // A refused code must reach neither the symbol nor the grid: the cell goes back to the empty
    // code it had.
    EXPECT_EQ(e->EditSymbol()->GetPivotCod(0), QString());
    EXPECT_EQ(e->PivotsGrid->item(1, 2)->text(), QString());
}

TEST_F(SymbolWindows, NoAtClosingLeavesTheServerUntouched)
{
    TUserTalk talk;
    // Queues a No for the question asked on closing. The talk object is declared before the editor
    // and so outlives it.
    talk.Answers = {false};
    const QByteArray before = SymbolsDigest();
    auto e = Editor(SymbolId(QStringLiteral("Север")));
    ASSERT_EQ(e->EditSymbol()->Figures().size(), 2u);
    DrawRect(*e, {10, 10}, {60, 40});
    ASSERT_EQ(e->EditSymbol()->Figures().size(), 3u);
    e->close();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Сохранить изменения?")});
    EXPECT_EQ(e->result(), QDialog::Rejected);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(SymbolsDigest(), before);
}

TEST_F(SymbolWindows, YesStoresTheSymbolAndItsPreview)
{
    TUserTalk talk;
    const int id = SymbolId(QStringLiteral("Север"));
    auto e = Editor(id);
    e->CaptionEdit->setText(QStringLiteral("Север новый"));
    e->IsScaleCB->setChecked(true);
    e->BaseScaleEdit->setText(QStringLiteral("500"));
    DrawRect(*e, {10, 10}, {60, 40});
    // Taken before close(), as the description the database is then expected to hold.
    const QJsonObject want = e->EditSymbol()->ToJSONObject();
    e->close();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(' ').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM Symbols WHERE Id = ?"), {id}).toString(), QStringLiteral("Север новый"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsScale FROM Symbols WHERE Id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BaseScale FROM Symbols WHERE Id = ?"), {id}).toInt(), 500);
    // The stored description read by an independent JSON reader, figure by figure.
    const QString params = Scalar(QStringLiteral("SELECT Params FROM Symbols WHERE Id = ?"), {id}).toString();
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import json,sys; d=json.load(sys.stdin); "
                                                   "print(json.dumps([[e['Type'], e['vCount'], e['V']] for e in d['elems']], sort_keys=True))")});
    // Without python3 the test ends here, so the picture checks further down are skipped too; the
    // column checks above have already run.
    if (!py.waitForStarted())
        GTEST_SKIP() << "python3 is not available";
    py.write(params.toUtf8());
    // json.load reads to the end of its input, so the script would go on waiting if the channel
    // stayed open.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished());
    const QJsonArray figures = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    const QJsonArray elems = want.value(QStringLiteral("elems")).toArray();
    ASSERT_EQ(figures.size(), elems.size());
    // Two figures came with the symbol and one was drawn; the new rectangle is stored last.
    ASSERT_EQ(figures.size(), 3);
    for (int i = 0; i < figures.size(); ++i) {
        const QJsonArray f = figures[i].toArray();
        EXPECT_EQ(f[0].toInt(), elems[i].toObject().value(QStringLiteral("Type")).toInt()) << i;
        EXPECT_EQ(f[2].toArray(), elems[i].toObject().value(QStringLiteral("V")).toArray()) << i;
    }
    EXPECT_EQ(figures[2].toArray()[0].toInt(), int(ftRect));
    const QByteArray pic = Scalar(QStringLiteral("SELECT Pic FROM Symbols WHERE Id = ?"), {id}).toByteArray();
    // The preview is stored as a BMP file, whose first two bytes are BM, and measures 50 by 50
    // pixels.
    ASSERT_TRUE(pic.startsWith("BM"));
    QImage img;
    ASSERT_TRUE(img.loadFromData(pic, "BMP"));
    EXPECT_EQ(img.size(), QSize(50, 50));
}

TEST_F(SymbolWindows, AFailedSaveKeepsTheEditorOpenWithItsEdits)
{
    TUserTalk talk;
    const QByteArray before = SymbolsDigest();
    auto e = Editor(SymbolId(QStringLiteral("Узел")));
    DrawRect(*e, {10, 10}, {60, 40});
    // An empty and a blank base scale are both refused. The record of messages is cleared on each
    // pass so that exactly one box is counted per attempt, and the drawn figure must still be
    // there next to the original one.
    for (const QString &bad : {QString(), QStringLiteral("   ")}) {
        e->BaseScaleEdit->setText(bad);
        talk.Clear();
        e->close();
        EXPECT_TRUE(e->isVisible());
        ASSERT_EQ(talk.Boxes.size(), 1);
        EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("Масштаб 1:1")));
        EXPECT_EQ(e->EditSymbol()->Figures().size(), 2u);
    }
    EXPECT_EQ(SymbolsDigest(), before);
    // With a valid scale the same window saves and closes, so the refused attempts have not left
    // it stuck.
    e->BaseScaleEdit->setText(QStringLiteral("1800"));
    talk.Clear();
    e->close();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->result(), QDialog::Accepted);
}

TEST_F(SymbolWindows, ARefusedStoreIsShownOnceAndKeepsTheEditorOpen)
{
    // A second session under the viewer's account; As runs the block through it, while both
    // digests are read outside the block by the fixture's own session.
    auto viewer = std::make_unique<TDM>();
    LogInTestDM(*viewer, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    const QByteArray before = SymbolsDigest();
    As(*viewer, [&] {
        TUserTalk talk;
        auto e = Editor(SymbolId(QStringLiteral("Узел")));
        DrawRect(*e, {10, 10}, {60, 40});
        e->close();
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(talk.Boxes.size(), 1) << talk.Boxes.join('|').toStdString();
        EXPECT_EQ(e->EditSymbol()->Figures().size(), 2u);
        // The first close tried to save and was refused. Answering No this time is the way out of
        // a window that cannot store its symbol.
        talk.Answers = {false};
        e->close();
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(SymbolsDigest(), before);
}

TEST_F(SymbolWindows, UnreadableParamsAreReportedAndStayStored)
{
    TUserTalk talk;
    const int id = SymbolId(QStringLiteral("Узел"));
    Exec(QStringLiteral("UPDATE Symbols SET Params = 'не JSON' WHERE Id = ?"), {id});
    // Taken after the text was spoilt, since it is the unreadable text that must survive. The
    // window opens with no figures, and saving that empty symbol would overwrite it.
    const QByteArray before = SymbolsDigest();
    talk.Answers = {false};
    auto e = Editor(id);
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("не читается")));
    EXPECT_TRUE(e->EditSymbol()->Figures().empty());
    e->close();
    EXPECT_EQ(SymbolsDigest(), before);
}

// ---------------------------------------------------------------------------------------------
// The reference book
// ---------------------------------------------------------------------------------------------

struct SymbolsBook : SymbolWindows
{
    void SetUp() override
    {
        // The base SetUp comes first because loading the library needs the server it prepares.
        SymbolWindows::SetUp();
        SymbolsManadger.Load();
    }
    std::unique_ptr<TSymbolsForm> Open()
    {
        auto f = std::make_unique<TSymbolsForm>(nullptr, stmGis);
        // The unique_ptr owns the form; if closing deleted it as well, it would be destroyed
        // twice.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        return f;
    }
    // Selecting the item does not stand for a click, so the handler is called directly. A failed
    // ASSERT leaves only this helper, and the test that called it carries on.
    static void ChooseType(TSymbolsForm &f, const QString &caption)
    {
        const auto items = f.TypesListBox->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        f.TypesListBox->setCurrentItem(items[0]);
        f.TypesListBoxClick();
    }
    static QStringList Captions(const TSymbolsForm &f)
    {
        QStringList c;
        for (TSymbolFrame *t : f.Tiles())
            c << t->CapLabel->text();
        return c;
    }
};

TEST_F(SymbolsBook, TypesArePointTypesAndTheGeneralOnesLast)
{
    auto f = Open();
    ASSERT_GE(f->TypesListBox->count(), 2);
    QListWidgetItem *last = f->TypesListBox->item(f->TypesListBox->count() - 1);
    EXPECT_EQ(last->text(), QStringLiteral("Общие"));
    EXPECT_EQ(last->data(Qt::UserRole).toInt(), 0);
    // Stops one short of the end, since the last entry is the general one with code 0. The codes
    // before it must belong to types with point geometry.
    for (int i = 0; i + 1 < f->TypesListBox->count(); ++i) {
        const int code = f->TypesListBox->item(i)->data(Qt::UserRole).toInt();
        EXPECT_EQ(ObjTypes().GetObjsArray(GetObjTypeByTypeInd(code)).GeomType, gPoint) << code;
    }
    ChooseType(*f, QStringLiteral("Общие"));
    EXPECT_EQ(Captions(*f), QStringList{QStringLiteral("Север")});
    EXPECT_EQ(f->Tiles()[0]->Picture().size(), QSize(50, 50));
    // Opened in this mode the book offers the general symbols alone.
    TSymbolsForm internal(nullptr, stmKamera);
    internal.show();
    ASSERT_EQ(internal.TypesListBox->count(), 1);
    EXPECT_EQ(internal.TypesListBox->item(0)->text(), QStringLiteral("Общие"));
}

TEST_F(SymbolsBook, ANewSymbolBecomesTheLastTileAndJoinsTheLibrary)
{
    TUserTalk talk;
    auto f = Open();
    ChooseType(*f, QStringLiteral("Общие"));
    const int before = Count(QStringLiteral("Symbols"));
    // The driver has to exist before the click, because click() does not return until the modal
    // editor is closed. Another window appearing instead is closed at once, so the test fails on
    // the name check rather than hanging.
    ModalDriver drive([](QWidget *w) {
        auto *e = qobject_cast<TVLSymbolEditorForm *>(w);
        if (!e) {
            w->close();
            return;
        }
        e->CaptionEdit->setText(QStringLiteral("Колодец"));
        DrawRect(*e, {10, 10}, {50, 50});
        e->close();
    });
    f->AddBtn->click();
    EXPECT_EQ(drive.seen, QByteArray("TVLSymbolEditorForm"));
    EXPECT_EQ(Count(QStringLiteral("Symbols")), before + 1);
    EXPECT_EQ(Captions(*f), (QStringList{QStringLiteral("Север"), QStringLiteral("Колодец")}));
    const int id = SymbolId(QStringLiteral("Колодец"));
    EXPECT_EQ(f->Tiles().last()->Id, id);
    // The new symbol takes the type chosen in the list, here 0 for the general ones.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ObjType FROM Symbols WHERE Id = ?"), {id}).toInt(), 0);
    // The test does not reload the library after adding, so finding the symbol there shows that
    // the book put it in itself.
    ASSERT_NE(SymbolsManadger.GetById(id), nullptr);
    EXPECT_EQ(SymbolsManadger.GetById(id)->Figures().size(), 1u);
}

TEST_F(SymbolsBook, AViewerSeesOnlyExportAndImportAndADeletionRefusedKeepsTheTile)
{
    auto viewer = std::make_unique<TDM>();
    LogInTestDM(*viewer, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    As(*viewer, [this] {
        LoadAccRules();
        TUserTalk talk;
        auto f = Open();
        EXPECT_FALSE(f->AddBtn->isVisible());
        EXPECT_FALSE(f->EditBtn->isVisible());
        EXPECT_FALSE(f->DelBtn->isVisible());
        EXPECT_TRUE(f->ExportBtn->isVisible());
        EXPECT_TRUE(f->ImportBtn->isVisible());
        ChooseType(*f, QStringLiteral("Общие"));
        ASSERT_EQ(f->Tiles().size(), 1);
        f->Tiles()[0]->PreviewImageClick();
        // The button is hidden from this user, so its handler is called directly to reach the
        // refusal: one message, the tile still in place and the four demo symbols still in the
        // table.
        f->DelBtnClick();
        EXPECT_EQ(f->Tiles().size(), 1);
        EXPECT_EQ(talk.Boxes.size(), 1);
        EXPECT_EQ(Count(QStringLiteral("Symbols")), 4);
        // The rules are shared by the whole program and would otherwise carry the viewer's
        // restrictions into later tests.
        AccRules.clear();
    });
}

TEST_F(SymbolsBook, TilesFlowIntoRowsByTheWidth)
{
    for (int i = 0; i < 5; ++i)
        Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption, Params) VALUES (0, ?, '')"), {QStringLiteral("Символ %1").arg(i)});
    auto f = Open();
    ChooseType(*f, QStringLiteral("Общие"));
    ASSERT_EQ(f->Tiles().size(), 6);
    // Counts rows as the number of different y positions among the tiles.
    auto rows = [&f] {
        QSet<int> ys;
        for (TSymbolFrame *t : f->Tiles())
            ys.insert(t->y());
        return ys.size();
    };
    // The difference between the panel and its viewport is added so that the viewport itself comes
    // out at exactly 500 pixels. Four tiles fit there, so the fifth, index 4, opens the second row
    // at y = 118.
    f->SymbolsFlowPanel->resize(500 + (f->SymbolsFlowPanel->width() - f->SymbolsFlowPanel->viewport()->width()), 300);
    QApplication::processEvents();
    EXPECT_EQ(f->SymbolsFlowPanel->viewport()->width(), 500);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(f->Tiles()[4]->pos(), QPoint(0, 118));
    f->SymbolsFlowPanel->resize(800, 300);
    QApplication::processEvents();
    EXPECT_EQ(rows(), 1);
}

TEST_F(SymbolsBook, ExportAndImportGoThroughFiles)
{
    TUserTalk talk;
    QTemporaryDir dir;
    auto f = Open();
    ChooseType(*f, QStringLiteral("Общие"));
    bool asked = false;
    // Replaces the folder dialog and notes whether it was asked for: with no tile ticked, export
    // must neither ask nor write a file.
    f->ChooseFolder = [&] {
        asked = true;
        return dir.path();
    };
    f->ExportBtn->click();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    f->Tiles()[0]->IsCheckCB->setChecked(true);
    f->ExportBtn->click();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{QStringLiteral("Север.vls")});
    QFile bad(dir.filePath(QStringLiteral("bad.vls")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<не json>");
    // Closing writes the buffered text to disk before the import opens the file.
    bad.close();
    const int before = Count(QStringLiteral("Symbols"));
    // The readable file comes first and the broken one second. The first is still imported, as a
    // second symbol with the same caption under the chosen type, and the other produces a single
    // message naming the file.
    f->ChooseFiles = [&] { return QStringList{dir.filePath(QStringLiteral("Север.vls")), bad.fileName()}; };
    f->ImportBtn->click();
    EXPECT_EQ(Count(QStringLiteral("Symbols")), before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Symbols WHERE Caption = 'Север' AND ObjType = 0")).toInt(), 2);
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("bad.vls")));
}

} // namespace
