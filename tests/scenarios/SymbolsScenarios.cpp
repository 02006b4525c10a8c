// The symbols reference book as the user reaches it: ribbon "Справочники" -> "Символы", a type
// chosen in the list, "новый" or a double click on a tile opening the symbol editor, figures drawn
// with the mouse and keys, the editor closed with "Да"; what the book shows and what the server
// stored.
#include "ScenarioKit.h"
#include "styles/VLSymbols.h"
#include "styles/forms/SymbolPreviewFrame.h"
#include "styles/forms/VLSymbolsEditor.h"
#include "styles/forms/spr_Symbols.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace {

using Scenario = TScenario;

// Gives null when the ribbon click fails, and also when no window with this caption is a
// TSymbolsForm, so a test has to check the result before using the book.
TSymbolsForm *OpenBook(Scenario &s)
{
    if (!s.ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Символы")))
        return nullptr;
    s.Idle(50);
    return qobject_cast<TSymbolsForm *>(s.WindowCaptioned(QStringLiteral("Символы")));
}

// The caption has to match exactly one row. The assertion leaves just this helper, so after a
// failure the calling test goes on to its own check of the tiles. The click is sent to the
// viewport because visualItemRect is measured in viewport coordinates.
void ClickType(TSymbolsForm *book, const QString &caption)
{
    const auto items = book->TypesListBox->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(book->TypesListBox->viewport(), Qt::LeftButton, {}, book->TypesListBox->visualItemRect(items[0]).center());
}

// Clicks the tool button that shows the action instead of triggering the action, so the test takes
// the same way as the mouse. An action is also associated with its tool bar, which the cast
// filters out.
void ClickTool(QAction *a)
{
    for (QObject *w : a->associatedObjects())
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    // Reached when no associated object is a tool button; the failure is recorded, but the caller
    // carries on.
    ADD_FAILURE() << "no button for " << a->objectName().toStdString();
}

// A drag on the drawing area with the left button.
void DragOn(QWidget *area, QPoint from, QPoint to)
{
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    // Four moves cover the way in equal parts: a drag by (60, 40) passes offsets (15, 10), (30,
    // 20), (45, 30) and (60, 40), so the last move is already at the release point.
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        // The event is built by hand to report the left button as held, while its own button is
        // NoButton, as Qt expects of a move.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), area->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
}

// A missing row, text that is not JSON or an object without "elems" gives an empty array, so the
// size checks in the tests fail cleanly.
QJsonArray StoredFigures(TestServer &srv, int id)
{
    const QString params = srv.Scalar(QStringLiteral("SELECT Params FROM Symbols WHERE Id = ?"), {id}).toString();
    return QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("elems")).toArray();
}

} // namespace

TEST_F(Scenario, DrawANewSymbolInTheSymbolsBookFromTheReferenceTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSymbolsForm *book = OpenBook(*this);
    ASSERT_NE(book, nullptr);
    ClickType(book, QStringLiteral("Общие"));
    ASSERT_EQ(book->Tiles().size(), 1);
    EXPECT_EQ(book->Tiles()[0]->CapLabel->text(), QStringLiteral("Север"));

    bool drawn = false;
    // The driver has to exist before AddBtn is clicked: the editor is modal, and the code after
    // the click relies on it being closed again.
    ModalDriver drive([&](QWidget *w) {
        auto *e = qobject_cast<TVLSymbolEditorForm *>(w);
        if (!e) {
            w->close();
            return;
        }
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Редактор символов"));
        e->CaptionEdit->setFocus();
        QTest::keyClicks(e->CaptionEdit, QStringLiteral("Well 1"));
        // The figures are placed relative to the middle of the drawing area. The drag below makes
        // a rectangle 60 by 40 pixels around it, and the text goes 30 pixels below the middle,
        // outside the rectangle.
        const QPoint c(e->SBox->width() / 2, e->SBox->height() / 2);
        ClickTool(e->NewRectBtn);
        DragOn(e->SBox, c - QPoint(30, 20), c + QPoint(30, 20));
        ClickTool(e->NewTextBtn);
        QTest::mouseClick(e->SBox, Qt::LeftButton, {}, c + QPoint(-20, 30));
        QTest::keyClicks(e->SBox, QStringLiteral("K."));
        // Leaves the text tool, so that the next click picks a figure instead of placing another
        // text.
        ClickTool(e->TransformModeBtn);
        // The rectangle picked and moved one unit right with the arrow key.
        QTest::mouseClick(e->SBox, Qt::LeftButton, {}, c - QPoint(20, 0));
        QTest::keyClick(e->SBox, Qt::Key_Right);
        // Read before closing, since the editor must not be used after the modal call ends; the
        // flag carries the result out.
        drawn = e->EditSymbol()->Figures().size() == 2;
        e->close();
    });
    QTest::mouseClick(book->AddBtn, Qt::LeftButton);
    EXPECT_EQ(drive.seen, QByteArray("TVLSymbolEditorForm"));
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(questions.contains(QStringLiteral("Сохранить изменения?")));

    // toInt gives 0 when no row is found, so the check for an id above 0 also proves that the
    // record was stored.
    const int id = Server().Scalar(QStringLiteral("SELECT Id FROM Symbols WHERE Caption = 'Well 1' AND ObjType = 0")).toInt();
    ASSERT_GT(id, 0) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(book->Tiles().size(), 2);
    EXPECT_EQ(book->Tiles().last()->Id, id);
    EXPECT_EQ(book->Tiles().last()->CapLabel->text(), QStringLiteral("Well 1"));
    const QJsonArray figures = StoredFigures(Server(), id);
    ASSERT_EQ(figures.size(), 2);
    EXPECT_EQ(figures[0].toObject().value(QStringLiteral("Type")).toInt(), int(ftRect));
    EXPECT_EQ(figures[1].toObject().value(QStringLiteral("Type")).toInt(), int(ftText));
    // Two characters were typed but three are expected: the new text already holds "A" when typing
    // starts, and "K." goes after it.
    EXPECT_EQ(figures[1].toObject().value(QStringLiteral("Text")).toString(), QStringLiteral("AK."));
    // The rectangle went one unit right of where it was drawn on the grid.
    const double left = figures[0].toObject().value(QStringLiteral("V")).toArray()[0].toObject().value(QStringLiteral("x")).toDouble();
    // The left edge was drawn 30 pixels left of the middle and is expected at -7.5; the arrow key
    // adds the length of one pixel.
    EXPECT_NEAR(left, -7.5 + PixToMM(1), 0.011);
    ASSERT_NE(SymbolsManadger.GetById(id), nullptr);
}

TEST_F(Scenario, EditASymbolFromItsTileAndPasteACopyOfAFigure)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSymbolsForm *book = OpenBook(*this);
    ASSERT_NE(book, nullptr);
    ClickType(book, QStringLiteral("Общие"));
    ASSERT_EQ(book->Tiles().size(), 1);
    TSymbolFrame *tile = book->Tiles()[0];
    // Kept for the database and manager checks that follow the editing.
    const int id = tile->Id;

    ModalDriver drive([&](QWidget *w) {
        auto *e = qobject_cast<TVLSymbolEditorForm *>(w);
        if (!e) {
            w->close();
            return;
        }
        EXPECT_EQ(e->CaptionEdit->text(), QStringLiteral("Север"));
        // The arrow of the symbol is picked in the tree, copied and pasted with the pop-up menu.
        TEditableSymbol &s = *e->EditSymbol();
        const TRealPoint arrow = s.Figures()[0]->Center();
        // The centre is in the symbol's own units, so it is converted to the editor's screen
        // coordinates and rounded to whole pixels for the mouse.
        const TRealPoint at = e->ViewParams.LocalToScreen(arrow);
        QTest::mouseClick(e->SBox, Qt::LeftButton, {}, QPoint(RoundToInt(at.X), RoundToInt(at.Y)));
        EXPECT_EQ(s.Selected(), s.Figures()[0].get());
        {
            // The menu driver is set up before the right click that opens the menu, and Wait comes
            // before its results are used. The block ends its life before the driver for
            // "Вставить" is created.
            TMenuDriver menu(QStringLiteral("Копировать"));
            QTest::mouseClick(e->SBox, Qt::RightButton, {}, QPoint(RoundToInt(at.X), RoundToInt(at.Y)));
            menu.Wait();
        }
        {
            TMenuDriver menu(QStringLiteral("Вставить"));
            QTest::mouseClick(e->SBox, Qt::RightButton, {}, QPoint(20, 20));
            menu.Wait();
            EXPECT_TRUE(menu.Items.contains(QStringLiteral("Последний")));
        }
        // The stored symbol has two figures, and the pasted copy makes three.
        EXPECT_EQ(s.Figures().size(), 3u);
        e->close();
    });
    QTest::mouseDClick(tile->PaintBox, Qt::LeftButton);
    EXPECT_EQ(drive.seen, QByteArray("TVLSymbolEditorForm"));
    EXPECT_EQ(StoredFigures(Server(), id).size(), 3);
    ASSERT_NE(SymbolsManadger.GetById(id), nullptr);
    // The count is checked in the database and again in the manager's copy in memory, since saving
    // has to update both.
    EXPECT_EQ(SymbolsManadger.GetById(id)->Figures().size(), 3u);
    // The tile shows the stored preview again.
    EXPECT_EQ(tile->Picture().size(), QSize(50, 50));
}
