// The property inspector and element captions: an element taken into edit shows its properties
// in the main window's "Свойства" panel, a value changed there in place moves or turns it and
// Enter stores it; captions are drawn beside their elements and dragged with the right button.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/MapObjects.h"
#include "platform/TreeGrid.h"
#include "schematic/VLCaptionObject.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schemcore/VLSchemState.h"
#include "styles/SchemObjectsStyle.h"
#include <QLineEdit>

namespace {

// Drives the schematic editor with simulated clicks, drags and key presses, then compares what the
// live object, the inspector rows and the Schem table say about the same element. Each test calls
// EnterEditor first, draws an element or clicks an existing one to make it ObjectsManadger's
// current object, changes or checks it, and ends with focus on the schematic box and Enter, which
// stores it. The helpers find inspector rows by their shown text and type into cells in place, so
// renaming a row in the panel breaks the lookups here. The messages list gathers what the user was
// told; its text is added to failure output, and the saving tests expect it empty or holding
// exactly the one refusal.
struct InspectorScenario : TScenario
{
    void EnterEditor()
    {
        // The order matters: the program must be running before the ribbon can be clicked, and
        // mdEdit shows that the click really switched the mode. A failed ASSERT leaves this helper
        // but not the test that called it.
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
        ASSERT_TRUE(SchemState.Has(mdEdit));
    }
    TPropsFrame *Frame() { return MainPropsFrame(); }
    // Dereferences the frame without a check, so the main window must already be up; call it after
    // EnterEditor.
    TTreeGrid &Tree() { return *Frame()->PropertiesVST; }
    // The row of that name, a point's name with its unit after a comma (under a parent row when
    // given); none when not shown.
    TTreeNode *Row(const QString &Name, TTreeNode *Under = nullptr)
    {
        for (TTreeNode *n : Tree().Nodes()) {
            const QString shown = Frame()->CellText(n, 0);
            // The comma keeps similar names apart: "X1" finds a row shown as "X1, м" but not one
            // shown as "X10". A name given with its unit, such as "Длина, м", matches by equality.
            // Under is compared with the direct parent, so deeper descendants don't count, and the
            // first match in node order wins.
            if ((shown == Name || shown.startsWith(Name + QLatin1Char(','))) && (!Under || n->Parent() == Under))
                return n;
        }
        return nullptr;
    }
    QString Value(TTreeNode *n) { return Frame()->CellText(n, 1); }
    // Reads the cell with the default locale, as it is shown to the user. Text that is not a
    // number gives 0, so a comparison with an expected value near 0 would not reveal a bad cell.
    double Number(TTreeNode *n) { return QLocale().toDouble(Value(n)); }
    // The user scrolls to the row, clicks its value cell, types the text over it and presses
    // Enter.
    void TypeInto(TTreeNode *n, const QString &Text)
    {
        // The cell must be scrolled into view first, because the click below goes to a position
        // inside the viewport.
        Tree().scrollTo(Tree().IndexOf(n, 1));
        const QPoint at = Tree().CellRect(n, 1).center();
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, at);
        Idle(10);
        // The in-place editor is the widget set on the value cell's index; it is looked up after
        // Idle has let the click be handled.
        auto *edit = qobject_cast<QLineEdit *>(Tree().indexWidget(Tree().IndexOf(n, 1)));
        ASSERT_NE(edit, nullptr) << "a click on the value cell opens its editor";
        // Selecting everything makes the typed text replace the old value instead of being
        // inserted into it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, Text);
        // This Enter goes to the cell editor and applies the value to the element; storing it
        // takes another Enter on the schematic.
        QTest::keyClick(edit, Qt::Key_Return);
        Idle(10);
    }
    // The rows shown, as "name=value" lines.
    QStringList Shown()
    {
        // Serves mostly as failure output, but the chamber test also searches it for an exact
        // "name=value" line, so the format matters.
        QStringList out;
        for (TTreeNode *n : Tree().Nodes())
            out << Frame()->CellText(n, 0) + QLatin1Char('=') + Value(n);
        return out;
    }
};

} // namespace

TEST_F(InspectorScenario, DrawAMeasuringSegmentTypeItsLengthAndStoreIt)
{
    EnterEditor();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Пространственные элементы"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Измерительный отрезок"), QStringLiteral("Пространственные")));
    ASSERT_EQ(ObjectsManadger->CurrObjType(), obDistance);
    const QPoint a = Box()->rect().center() - QPoint(220, 140);
    Click(a);
    Click(a + QPoint(120, 0));
    // a third click replaces the second end
    Click(a + QPoint(80, 0));
    auto *segment = dynamic_cast<TDistance *>(ObjectsManadger->CurrObj());
    ASSERT_NE(segment, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Still two points after three clicks: a measuring segment does not grow the way a road does.
    ASSERT_EQ(segment->PixCount(), 2);
    TTreeNode *length = Row(QStringLiteral("Длина, м"));
    ASSERT_NE(length, nullptr) << Shown().join(QLatin1Char('|')).toStdString();
    const double drawn = segment->GetDlina();
    ASSERT_GT(drawn, 0);
    EXPECT_NEAR(Number(length), drawn, 0.01);
    // dScale is pixels per world unit. At a dScale of 2 the last click, 80 pixels from the first,
    // gives 40 units; had the third click been ignored, the second at 120 pixels would give 60.
    EXPECT_NEAR(drawn, 80 / Schem()->View().dScale, 0.5) << "the line runs to the last click";

    TypeInto(length, QStringLiteral("0"));
    EXPECT_NEAR(segment->GetDlina(), drawn, 1e-6) << "a length of 0 changes nothing";
    TypeInto(length, QStringLiteral("-5"));
    EXPECT_NEAR(segment->GetDlina(), drawn, 1e-6) << "nor does a negative one";
    // Picks a length clearly different from the drawn one that two decimals write exactly: 40.3
    // drawn gives round(80.6) + 0.25 = 81.25.
    const double wanted = std::round(drawn * 2) + 0.25;
    TypeInto(length, QLocale().toString(wanted, 'f', 2));
    EXPECT_NEAR(segment->GetDlina(), wanted, 0.01);
    // The locale's text may group the digits while the caption does not, so the separators are
    // removed before comparing: "1,234.25" is expected as "1234.25".
    EXPECT_EQ(segment->DistCaption(), QLocale().toString(wanted, 'f', 2).replace(QLocale().groupSeparator(), QString()))
        << "the caption shows the typed length";
    // All the clicks share one Y, so the segment is level and its caption has no turn.
    EXPECT_EQ(segment->CaptionAngle(), 0);

    // Typing took place in the properties panel, so the focus is moved to the schematic before the
    // Enter that ends the edit.
    Box()->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The id is read after storing, and the check below requires a positive one for the queries.
    // The segment is no longer current but is still used through the pointer taken earlier.
    const int id = segment->Id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 52);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString(), segment->DistCaption());
    // The X extent equals the length just because the segment is level; a slanted one would need
    // the Y extent as well.
    const double width = Server().Scalar(QStringLiteral("SELECT XMax - XMin FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    EXPECT_NEAR(width, wanted, 1.5) << "the stored extent is the typed length";
}

TEST_F(InspectorScenario, DrawARoadAndStoreIt)
{
    EnterEditor();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Пространственные элементы"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Дорога"), QStringLiteral("Пространственные")));
    ASSERT_EQ(ObjectsManadger->CurrObjType(), obRoad);
    const QPoint a = Box()->rect().center() + QPoint(-260, 150);
    Click(a);
    Click(a + QPoint(90, 0));
    Click(a + QPoint(180, 30));
    // The pointer is kept because CurrObj becomes null once the road is stored, and the id is read
    // after that.
    TSchemObject *road = ObjectsManadger->CurrObj();
    ASSERT_NE(road, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(road->ObjType(), obRoad);
    EXPECT_NE(Row(QStringLiteral("Толщина, пикс")), nullptr) << Shown().join(QLatin1Char('|')).toStdString();
    Box()->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int id = road->Id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 61);
    const double width = Server().Scalar(QStringLiteral("SELECT XMax - XMin FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    // The clicks span 180 pixels in X and the check asks for 175, leaving 5 pixels of slack: at a
    // dScale of 2 that is 90 units drawn against 87.5 required.
    EXPECT_GE(width, 175 / Schem()->View().dScale) << "the stored extent spans the clicked vertices";
}

TEST_F(InspectorScenario, SelectAChamberChangeItsPositionInTheInspectorAndStoreIt)
{
    EnterEditor();
    TSchemObject *zad = FirstOf(obTKam);
    ASSERT_NE(zad, nullptr);
    const int id = zad->Id();
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Tree().TopCount(), 0) << "nothing is shown before an element is taken into edit";
    Click(ScreenOf(zad));
    ASSERT_EQ(ObjectsManadger->CurrObj(), zad);
    EXPECT_TRUE(Frame()->isVisible()) << "the properties panel opens";
    const QStringList rows = Shown();
    EXPECT_TRUE(rows.contains(QStringLiteral("Идентификатор=%1").arg(id))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(Row(QStringLiteral("Надпись - угол")), nullptr) << rows.join(QLatin1Char('|')).toStdString();
    TTreeNode *vertex = Row(QStringLiteral("Вершина"));
    ASSERT_NE(vertex, nullptr) << rows.join(QLatin1Char('|')).toStdString();
    // The parent is needed because the caption offset has an X1 row of its own; without it Row
    // would return whichever comes first.
    TTreeNode *x = Row(QStringLiteral("X1"), vertex);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(Number(x), zad->Xo(), 1e-6);

    // the chamber is moved 60 world units to the east by typing its X
    const double oldX = zad->Xo();
    // Taken before the move, since ScreenOf follows the element.
    const QPoint oldAt = ScreenOf(zad);
    // Counts what is already drawn at the target spot, so that the later check proves something
    // was added there. With a dScale of 2 the spot lies 120 pixels to the right.
    const int before = DrawnAround(oldAt + QPoint(int(60 * Schem()->View().dScale), 0), 2);
    // QString::number writes a decimal point whatever the locale, so this also relies on the cell
    // accepting a point.
    TypeInto(x, QString::number(oldX + 60, 'f', 3));
    EXPECT_NEAR(zad->Xo(), oldX + 60, 1e-3);
    EXPECT_EQ(ObjectsManadger->CurrObj(), zad) << "the edit goes on";
    // Gives the window time to repaint before its pixels are counted.
    Idle(50);
    EXPECT_GT(DrawnAround(ScreenOf(zad), 2), before) << "the window repaints the chamber at its new place";
    // Enter on the schematic stores it
    Box()->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The middle of the stored extent stands for the chamber's centre, hence the tolerance of a
    // whole unit.
    const double stored = Server().Scalar(QStringLiteral("SELECT (XMin + XMax) / 2 FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    EXPECT_NEAR(stored, oldX + 60, 1);
    EXPECT_EQ(Tree().TopCount(), 0) << "the inspector empties when the edit ends";
}

TEST_F(InspectorScenario, TurnAValvesCaptionInTheInspectorAndDragItWithTheRightButton)
{
    EnterEditor();
    TSchemObject *zad = FirstOf(obZad);
    ASSERT_NE(zad, nullptr);
    ASSERT_NE(zad->CapObj, nullptr) << "valves carry captions";
    const int id = zad->Id();
    auto *cap = static_cast<TVLCaptionObject *>(zad->CapObj);
    EXPECT_TRUE(cap->GetCaption().startsWith(QStringLiteral("З-"))) << cap->GetCaption().toStdString();
    // zoom in on the valve until its caption is drawn
    for (int i = 0; i < 10 && Schem()->View().fontScale * cap->Style()->Height < 8; ++i)
        Wheel(ScreenOf(zad), 1);
    // Finishes the wheel zooming before the caption's rectangle is taken from the view.
    EndGesture();
    // The rectangle is in screen pixels for the current view, so it has to be taken again after
    // the caption is turned or moved.
    TRealRect r = cap->GetRect(Schem()->View());
    QPoint capAt = QPoint(int(r.Left + r.Right) / 2, int(r.Top + r.Bottom) / 2);
    EXPECT_GT(DrawnAround(capAt, 4), 0) << "the caption is drawn";

    Click(ScreenOf(zad));
    ASSERT_EQ(ObjectsManadger->CurrObj(), zad);
    TTreeNode *angle = Row(QStringLiteral("Надпись - угол"));
    ASSERT_NE(angle, nullptr);
    // Sets a known angle, which is checked on the object now and in the CapAng column after
    // storing.
    TypeInto(angle, QStringLiteral("0"));
    EXPECT_EQ(cap->IntAngle(), 0);
    // the caption is dragged with the right button, the element stays
    const double x = zad->Xo(), cx = cap->xCap();
    r = cap->GetRect(Schem()->View());
    capAt = QPoint(int(r.Left + r.Right) / 2, int(r.Top + r.Bottom) / 2);
    // The drag begins on the valve, not on its caption, and the caption shifts by the pointer's
    // travel: 40 pixels at a dScale of 2 are 20 world units, give or take 1.
    Drag(ScreenOf(zad), ScreenOf(zad) + QPoint(40, 0), Qt::RightButton);
    EXPECT_DOUBLE_EQ(zad->Xo(), x);
    EXPECT_NEAR(cap->xCap() - cx, 40 / Schem()->View().dScale, 2 / Schem()->View().dScale);
    Idle(50);
    r = cap->GetRect(Schem()->View());
    EXPECT_GT(DrawnAround(QPoint(int(r.Left + r.Right) / 2, int(r.Top + r.Bottom) / 2), 4), 0) << "drawn at its new place";
    // the inspector follows the drag
    TTreeNode *pos = Row(QStringLiteral("Надпись - смещение"));
    ASSERT_NE(pos, nullptr);
    // The row, the object and the Xcap column are all expected to hold the same number, so the
    // drag must reach the panel before anything is stored.
    EXPECT_NEAR(Number(Row(QStringLiteral("X1"), pos)), cap->xCap(), 1e-6);
    Box()->setFocus();
    Key(Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT CapAng FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT Xcap FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), cap->xCap(), 1e-6);
}

TEST_F(InspectorScenario, ARefusedCaptionSaveIsToldOnce)
{
    EnterEditor();
    TSchemObject *zad = FirstOf(obZad);
    ASSERT_NE(zad, nullptr);
    const int id = zad->Id();
    // Read before the trigger and the drag, as the value that must survive the refused save.
    const double stored = Server().Scalar(QStringLiteral("SELECT Xcap FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    // The trigger makes SQLite abort any update that sets Xcap, while updates of other columns
    // alone still pass. This fails the caption save without disturbing the rest.
    Server().Exec(QStringLiteral("CREATE TRIGGER NoCaptionMoves BEFORE UPDATE OF Xcap ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Click(ScreenOf(zad));
    ASSERT_EQ(ObjectsManadger->CurrObj(), zad);
    // Moves the caption so that there is a changed position to save.
    Drag(ScreenOf(zad), ScreenOf(zad) + QPoint(30, 0), Qt::RightButton);
    Box()->setFocus();
    Key(Qt::Key_Return);
    // Comparing the whole list catches a repeated message as well as an unexpected extra one.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Проблемы при сохранении параметров надписи объекта!")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Xcap FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), stored);
}
