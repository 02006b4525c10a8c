// The schematic window under the hand: panning with the middle button, zooming with the wheel,
// the coordinates line, and clicks on the network's elements in "Инфо".
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/ObjTypeParams.h"
#include "schemcore/VLSchemState.h"
#include <QDialog>

namespace {

using Scenario = TScenario;

// A data card standing in for the chamber's: registered with the objects manager while it
// lives, titled with the element's name.
class TStandInCard : public QDialog, public TVLPassport
{
public:
    explicit TStandInCard(QWidget *Owner) : QDialog(Owner)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        ObjectsManadger->AddPassport(this);
        ++Made;
    }
    ~TStandInCard() override
    {
        if (ObjectsManadger)
            ObjectsManadger->DelPassport(this);
    }
    void Init(TSchemObject *Element) override
    {
        fId = Element->Id();
        setWindowTitle(QStringLiteral("Камера ") + Element->Caption());
    }
    int Id() const override { return fId; }
    QWidget *Form() override { return this; }
    static inline int Made = 0;

private:
    int fId = 0;
};

TVLPassport *NewStandInCard(QWidget *Owner)
{
    return new TStandInCard(Owner);
}

} // namespace

TEST_F(Scenario, PanTheSchematicWithTheMiddleButton)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const QPoint before = ScreenOf(tk);
    Drag(QPoint(300, 200), QPoint(360, 170), Qt::MiddleButton);
    // The network follows the hand.
    EXPECT_EQ(ScreenOf(tk), before + QPoint(60, -30));
    // The picture shows it there.
    EXPECT_GT(DrawnAround(ScreenOf(tk), 3), 5);
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdInfo});
}

TEST_F(Scenario, ZoomWithTheWheelAboutTheCursor)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const QPoint at = ScreenOf(tk);
    const int scale = Schem()->Scale();
    Wheel(at, 1);
    // One step in: a smaller denominator, the point under the cursor stays where it was.
    EXPECT_LT(Schem()->Scale(), scale);
    EXPECT_LE((ScreenOf(tk) - at).manhattanLength(), 2);
    Wheel(at, -1);
    EXPECT_EQ(Schem()->Scale(), scale);
    // The coordinates line tells the scale.
    EndGesture();
    MoveTo(at + QPoint(1, 0));
    EXPECT_TRUE(Schem()->PanelText(0).contains(QStringLiteral("M1:%1").arg(scale))) << Schem()->PanelText(0).toStdString();
}

TEST_F(Scenario, TheCoordinatesLineFollowsTheCursor)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    MoveTo(ScreenOf(tk));
    const QString text = Schem()->PanelText(0);
    EXPECT_EQ(text, Schem()->CoordsText(ScreenOf(tk).x(), ScreenOf(tk).y()));
    EXPECT_TRUE(text.contains(QStringLiteral("M1:"))) << text.toStdString();
    MoveTo(ScreenOf(tk) + QPoint(40, 0));
    EXPECT_NE(Schem()->PanelText(0), text);
}

TEST_F(Scenario, RightClickOnAChamberInInfoOpensItsMenu)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    TMenuDriver menu;
    Click(ScreenOf(tk), Qt::RightButton);
    menu.Wait();
    EXPECT_TRUE(menu.Seen);
    EXPECT_FALSE(menu.Items.isEmpty());
}

TEST_F(Scenario, AClickOnAChamberInInfoOpensItsCardOnce)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(SchemState.Has(mdInfo));
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const double x = tk->Xo(), y = tk->Yo();
    TObjTypeParams &type = ObjTypes()[obTKam];
    type.PassportClass = NewStandInCard;
    TStandInCard::Made = 0;
    Click(ScreenOf(tk));
    const int afterClick = TStandInCard::Made;
    QWidget *card = WindowCaptioned(QStringLiteral("Камера ") + tk->Caption());
    // A double click brings the open card forward instead of making a second one.
    DoubleClick(ScreenOf(tk));
    const int afterDoubleClick = TStandInCard::Made;
    type.PassportClass = nullptr;
    EXPECT_EQ(afterClick, 1);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(afterDoubleClick, 1);
    EXPECT_TRUE(card->isVisible());
    // "Инфо" neither takes the chamber into edit nor moves it.
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_EQ(tk->Xo(), x);
    EXPECT_EQ(tk->Yo(), y);
    card->close();
    Idle(20);
    EXPECT_EQ(ObjectsManadger->GetPassport(tk->Id()), nullptr) << "a closed card leaves the list";
}
