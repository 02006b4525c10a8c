// The edit frame in the real window: a building clicked in the editor shows its dotted frame with
// grips; dragging its body moves it, dragging a grip stretches it; Enter stores what the user
// sees, Escape puts it back.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/EditFrame.h"
#include "schemcore/VLSchemState.h"
#include "schematic/VLEditFrame.h"

namespace {

struct TStoredRect
{
    double XMin, XMax, YMin, YMax;
};

TStoredRect Stored(TestServer &srv, int id)
{
    auto v = [&](const char *col) {
        return srv.Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE Id = ?").arg(QLatin1String(col)), {id}).toDouble();
    };
    return {v("XMin"), v("XMax"), v("YMin"), v("YMax")};
}

struct EditFrameScenario : TScenario
{
    TPolyPixObject *building = nullptr;
    int id = 0;

    void EnterEditor()
    {
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
        ASSERT_TRUE(SchemState.Has(mdEdit));
        building = dynamic_cast<TPolyPixObject *>(FirstOf(obBuild));
        ASSERT_NE(building, nullptr);
        id = building->Id();
    }
    TRealRect Rect() const { return building->GetEditRect(); }
    // A point of the building off the consumer that stands in its middle.
    QPoint Inside() const
    {
        const TRealRect r = Rect();
        return ScreenOf(r.Left + r.Width() * 0.12, (r.Top + r.Bottom) / 2);
    }
    // The corner of the frame at the larger world X and Y, on the screen, and the grip's middle.
    QPoint GripOf(double x, double y) const
    {
        const QPoint c = ScreenOf(x, y);
        const QPoint o = ScreenOf((Rect().Left + Rect().Right) / 2, (Rect().Top + Rect().Bottom) / 2);
        return c + QPoint(c.x() > o.x() ? 3 : -3, c.y() > o.y() ? 3 : -3);
    }
    bool Black(QPoint p) const { return (BoxImage().pixel(p) & 0xFFFFFF) == 0; }
    void TakeIntoEdit()
    {
        Click(Inside());
        ASSERT_EQ(ObjectsManadger->CurrObj(), building) << "a click takes the building into edit";
        ASSERT_NE(dynamic_cast<TVLEditFrame *>(EditFrame.get()), nullptr) << "the drawn frame is made";
    }
};

} // namespace

TEST_F(EditFrameScenario, TheFrameIsDrawnAndADragOfItsBodyIsStored)
{
    EnterEditor();
    const TStoredRect before = Stored(Server(), id);
    TakeIntoEdit();
    const TRealRect r = Rect();
    // Every corner shows its black grip.
    for (QPoint g : {GripOf(r.Left, r.Top), GripOf(r.Right, r.Top), GripOf(r.Left, r.Bottom), GripOf(r.Right, r.Bottom)})
        EXPECT_TRUE(Black(g)) << g.x() << "," << g.y();
    const double sc = Schem()->View().dScale;
    const QPoint at = Inside();
    Drag(at, at + QPoint(40, 0));
    EXPECT_NEAR(Rect().Left - r.Left, 40 / sc, 1e-6);
    EXPECT_NEAR(Rect().Top, r.Top, 1e-6);
    // The grips came along.
    const QPoint moved = GripOf(Rect().Right, Rect().Bottom);
    EXPECT_TRUE(Black(moved));
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr) << "Enter ends the edit";
    EXPECT_EQ(EditFrame, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const TStoredRect after = Stored(Server(), id);
    EXPECT_NEAR((after.XMin + after.XMax) - (before.XMin + before.XMax), 2 * 40 / sc, 2);
    EXPECT_NEAR((after.YMin + after.YMax), (before.YMin + before.YMax), 2);
    EXPECT_NEAR(after.XMax - after.XMin, before.XMax - before.XMin, 1.5);
    // The frame is gone from the picture.
    EXPECT_FALSE(Black(moved));
}

TEST_F(EditFrameScenario, AGripStretchesTheBuildingAndEscapePutsItBack)
{
    EnterEditor();
    const TStoredRect before = Stored(Server(), id);
    TakeIntoEdit();
    const TRealRect r = Rect();
    const double sc = Schem()->View().dScale;
    // The grip at the larger X, its own Y centred: only the width follows.
    const QPoint east = ScreenOf(r.Right, (r.Top + r.Bottom) / 2) + QPoint(3, 0);
    Drag(east, east + QPoint(30, 17));
    EXPECT_NEAR(Rect().Right - r.Right, 30 / sc, 0.5 / sc);
    EXPECT_NEAR(Rect().Left, r.Left, 1e-6);
    EXPECT_NEAR(Rect().Top, r.Top, 1e-6);
    EXPECT_NEAR(Rect().Bottom, r.Bottom, 1e-6);
    Key(Qt::Key_Escape);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    const TStoredRect after = Stored(Server(), id);
    EXPECT_DOUBLE_EQ(after.XMax, before.XMax);
    auto *again = dynamic_cast<TPolyPixObject *>(ObjectsManadger->Objects(obBuild)->Find(id));
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->GetEditRect().Right, r.Right, 1e-6);
}

TEST_F(EditFrameScenario, ADragAwayFromTheFrameLeavesTheBuilding)
{
    EnterEditor();
    TakeIntoEdit();
    const TRealRect r = Rect();
    // A point of the window 50 pixels or more off the frame.
    const QPoint lt = ScreenOf(r.Left, r.Top), rb = ScreenOf(r.Right, r.Bottom);
    const QRect frame = QRect(lt, rb).normalized().adjusted(-50, -50, 50, 50);
    QPoint far(-1, -1);
    for (int y = 20; y < Box()->height() - 40 && far.x() < 0; y += 20)
        for (int x = 20; x < Box()->width() - 40 && far.x() < 0; x += 20)
            if (!frame.contains(x, y) && !frame.contains(x + 30, y + 20))
                far = QPoint(x, y);
    ASSERT_GE(far.x(), 0);
    Drag(far, far + QPoint(30, 20));
    EXPECT_NEAR(Rect().Left, r.Left, 1e-9);
    EXPECT_NEAR(Rect().Top, r.Top, 1e-9);
    EXPECT_NEAR(Rect().Right, r.Right, 1e-9);
    Key(Qt::Key_Escape);
}

TEST_F(EditFrameScenario, TheRotateButtonTurnsTheBuildingAboutItsPivot)
{
    EnterEditor();
    const TStoredRect before = Stored(Server(), id);
    TakeIntoEdit();
    const TRealRect r = Rect();
    // "Операции" -> "Вращение": the frame turns into the rotate frame with its red pivot.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Вращение")));
    auto *frame = dynamic_cast<TVLEditFrame *>(EditFrame.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Mode(), opRotate);
    Idle(20);
    const QPoint pivot = ScreenOf(frame->OporPoint().X, frame->OporPoint().Y);
    EXPECT_EQ(BoxImage().pixel(pivot + QPoint(1, 1)) & 0xFFFFFF, 0xFF0000u);
    // A vertical drag away from the frame turns the building by a degree a pixel.
    const QPoint lt = ScreenOf(r.Left, r.Top), rb = ScreenOf(r.Right, r.Bottom);
    const QRect area = QRect(lt, rb).normalized().adjusted(-30, -30, 30, 30);
    const QPoint from(area.right() + 20 < Box()->width() - 10 ? area.right() + 20 : area.left() - 20, Box()->height() / 2 - 20);
    Drag(from, from + QPoint(0, 40));
    const TRealRect turned = Rect();
    EXPECT_GT(std::fabs(turned.Width() - r.Width()), 1e-3) << "the outline's extent changes as it turns";
    // About its middle: the extent's middle stays within a centimetre (the outline is not quite
    // a rectangle in the projection).
    EXPECT_NEAR(turned.Center().X, r.Center().X, 0.01);
    EXPECT_NEAR(turned.Center().Y, r.Center().Y, 0.01);
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const TStoredRect after = Stored(Server(), id);
    EXPECT_GT(std::fabs((after.XMax - after.XMin) - (before.XMax - before.XMin)), 1);
}
