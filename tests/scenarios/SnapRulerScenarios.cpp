// Snapping and the measuring ruler in the real window: "Привязка" on the editor page makes the
// cursor show a marker at a chamber it passes; "Линейка" on the schematic page opens the ruler,
// whose points snap onto the chambers clicked beside and whose length the window shows.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "schematic/MeasureLineUnit.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/VLSettings.h"
#include <QLineEdit>
#include <QToolButton>

namespace {

struct SnapRulerScenario : TScenario
{
    // Pixels of the snap colour around a point of the drawing box.
    int SnapPixelsAround(QPoint at) const
    {
        const QImage img = BoxImage();
        int n = 0;
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy) {
                const QPoint p = at + QPoint(dx, dy);
                n += img.rect().contains(p) && (img.pixel(p) & 0xFFFFFF) == 0x00FF00;
            }
        return n;
    }
    // Two chambers some way apart on the screen.
    std::pair<TSchemObject *, TSchemObject *> TwoChambers() const
    {
        TSchemObjectsArr *a = ObjectsManadger->Objects(obTKam);
        TSchemObject *first = nullptr;
        for (int i = 0; a && i < a->Count(); ++i) {
            TSchemObject *o = a->Elements(i);
            if (!o)
                continue;
            const QPoint p = ScreenOf(o);
            if (!Box()->rect().adjusted(20, 20, -20, -20).contains(p))
                continue;
            if (!first)
                first = o;
            else if ((ScreenOf(first) - p).manhattanLength() > 60)
                return {first, o};
        }
        return {nullptr, nullptr};
    }
};

} // namespace

TEST_F(SnapRulerScenario, TheRulerSnapsOntoChambersAndShowsItsLength)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    // Snapping on from the editor page.
    ASSERT_FALSE(ParamSet.Privyazka.IsActive);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Привязка")));
    ASSERT_TRUE(ParamSet.Privyazka.IsActive);
    auto [a, b] = TwoChambers();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const QPoint pa = ScreenOf(a), pb = ScreenOf(b);
    // The cursor on the chamber's pixel: the vertex marker is drawn round it.
    MoveTo(pa);
    EXPECT_EQ(SchemState.Privyazka.tip, TPrivyazkaType::ptVertex);
    EXPECT_GT(SnapPixelsAround(pa), 10);
    // Far from everything: the marker goes.
    MoveTo(QPoint(Box()->width() - 10, 10));
    Idle(20);
    EXPECT_EQ(SnapPixelsAround(pa), 0);

    // The ruler from the schematic page; its add toggle.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Линейка")));
    ASSERT_TRUE(SchemState.Has(mdMeasureLine));
    TMeasureLineForm *form = MeasureLine().Form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Линейка"));
    QTest::mouseClick(form->MLAddPointEBtn, Qt::LeftButton);
    // Clicks on the two chambers' pixels (a metre or two off their points at this scale): each
    // point is released onto its chamber.
    for (QPoint p : {pa, pb}) {
        MoveTo(p);
        Press(p);
        Release(p);
    }
    ASSERT_EQ(MeasureLine().Count(), 2);
    EXPECT_NEAR(MeasureLine().Vertex(0).X, a->Xo(), 1e-6);
    EXPECT_NEAR(MeasureLine().Vertex(0).Y, a->Yo(), 1e-6);
    EXPECT_NEAR(MeasureLine().Vertex(1).X, b->Xo(), 1e-6);
    EXPECT_NEAR(MeasureLine().Vertex(1).Y, b->Yo(), 1e-6);
    const double length = MeasureLine().mLength();
    EXPECT_GT(length, 1);
    EXPECT_EQ(form->LengthLab->text(), QString::number(length, 'f', 2));
    // The ruler is drawn: its grey line half way between them.
    Idle(50);
    const QImage img = BoxImage();
    const QPoint mid = (pa + pb) / 2;
    int grey = 0;
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy)
            grey += (img.pixel(mid + QPoint(dx, dy)) & 0xFFFFFF) == 0x808080;
    EXPECT_GT(grey, 0);
    // "Удалить все точки линейки" and the ruler switched off.
    QTest::mouseClick(form->MLDelAllVertextBtn, Qt::LeftButton);
    EXPECT_EQ(MeasureLine().Count(), 0);
    EXPECT_EQ(form->LengthLab->text(), QStringLiteral("0.00"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Линейка")));
    EXPECT_FALSE(SchemState.Has(mdMeasureLine));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SnapRulerScenario, SnappingOffLeavesNoMarker)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Привязка")));
    auto [a, b] = TwoChambers();
    ASSERT_NE(a, nullptr);
    const QPoint pa = ScreenOf(a);
    MoveTo(pa);
    EXPECT_GT(SnapPixelsAround(pa), 10);
    // Clicked again: the marker is gone at once and stays gone.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Привязка")));
    EXPECT_FALSE(ParamSet.Privyazka.IsActive);
    Idle(50);
    EXPECT_EQ(SchemState.Privyazka.tip, TPrivyazkaType::ptNil);
    EXPECT_EQ(SnapPixelsAround(pa), 0);
    MoveTo(pa + QPoint(1, 0));
    MoveTo(pa);
    EXPECT_EQ(SnapPixelsAround(pa), 0);
}
