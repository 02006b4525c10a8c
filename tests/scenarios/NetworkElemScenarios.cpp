// The networks beside the heating one on the demo object: the waste network's building linked to
// a container site with the link tool, and a consumer cut in two along a drawn line; the sources'
// radii drawn, also those the source card has just computed; what the user sees and what the
// server then holds.
#include "ScenarioKit.h"
#include "SourceCardDrive.h"
#include "TestDM.h"
#include "cards/heat/IstokTSParams.h"
#include "app/MainCForm.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "shell/Globals.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Building.h"
#include "model/elements/Potreb.h"
#include "schemcore/VLColors.h"
#include "schemcore/VLSchemState.h"
#include "platform/ColorPick.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

struct NetworkElemScenario : TScenario
{
    // Logged in, the network chosen in the main window's network box.
    void StartOn(const QString &Network)
    {
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ChooseNetwork(Network)) << Network.toStdString();
        QComboBox *box = form->NetworksCB;
        ASSERT_EQ(box->currentText(), Network);
        ASSERT_EQ(ObjectsManadger->ActiveNetwork.Id, box->currentData().toInt());
    }
    // The waste network's building (the only consumer of network 5).
    TPotreb *WasteBuilding() const
    {
        TSchemObjectsArr *a = ObjectsManadger->Objects(obPotr);
        for (int i = 0; a && i < a->Count(); ++i)
            if ((*a)[i]->IdNetwork() == 5)
                return dynamic_cast<TPotreb *>((*a)[i]);
        return nullptr;
    }
    // A selection band over a square of 40 pixels round the element's centre.
    void BandAround(const TSchemObject *o)
    {
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
        const QPoint at = CentreOfElem(o);
        Press(at - QPoint(20, 20));
        MoveTo(at, Qt::LeftButton);
        MoveTo(at + QPoint(20, 20), Qt::LeftButton);
        Release(at + QPoint(20, 20));
        Idle(100);
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    }
    // The pixels of a colour on the ring of a radius (in km) around an element's centre, which
    // may lie outside the window.
    int OnRing(const TSchemObject *o, double km, int colour) const
    {
        const QImage img = BoxImage();
        const QPoint c = CentreOfElem(o);
        const double r = km * Schem()->View().dScale * 1000;
        const QColor want = ColorToQColor(colour);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (std::abs(std::hypot(x - c.x(), y - c.y()) - r) <= 2.5 && img.pixelColor(x, y) == want)
                    ++n;
        return n;
    }
    QVariant Stored(int Id, const char *Field)
    {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {Id});
    }
};

} // namespace

TEST_F(NetworkElemScenario, TheLinkToolLinksTheWasteBuildingToAnotherSiteAndUnlinksIt)
{
    StartOn(QStringLiteral("Сеть сбора ТКО"));
    TPotreb *building = WasteBuilding();
    TSchemObject *kp1 = ByCaption(obTKOKonteiner, QStringLiteral("КП-1"));
    TSchemObject *kp2 = ByCaption(obTKOKonteiner, QStringLiteral("КП-2"));
    ASSERT_TRUE(building && kp1 && kp2);
    // The demo building is linked to КП-1 and named by its address.
    ASSERT_TRUE(building->GetLink());
    EXPECT_EQ(building->GetLink()->Elem(), kp1);
    EXPECT_TRUE(building->Caption().startsWith(QStringLiteral("ул. Заводская")) && building->Caption().endsWith(u'5'))
        << building->Caption().toStdString();

    Bring(building);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Взаимосвязь"), QStringLiteral("Операции")));
    ASSERT_EQ(SchemState.fMode, TSchemModeSet{mdSetLink});

    const QPoint from = CentreOfElem(building), to = ScreenOf(kp2);
    Drag(from, to);
    EXPECT_EQ(building->GetLink() ? building->GetLink()->Elem() : nullptr, kp2);
    EXPECT_EQ(Stored(building->Id(), "Vid").toInt(), kp2->Id());
    EXPECT_EQ(Stored(building->Id(), "LTip").toInt(), 201);
    Idle(50);
    // The dotted line now runs to КП-2: drawn half way between the building and the site.
    EXPECT_GT(DrawnAround((from + to) / 2, 2), 0);

    // Released on empty ground the link goes.
    Drag(from, from + QPoint(0, 60));
    EXPECT_EQ(building->GetLink() ? building->GetLink()->Elem() : nullptr, nullptr);
    EXPECT_EQ(Stored(building->Id(), "Vid").toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(NetworkElemScenario, TheCutModeCutsTheWasteBuildingInTwoAlongTheDrawnLine)
{
    StartOn(QStringLiteral("Сеть сбора ТКО"));
    TPotreb *building = WasteBuilding();
    ASSERT_TRUE(building);
    const int id = building->Id();
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    Bring(building);
    const QPoint centre = CentreOfElem(building);

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    Click(centre);
    ASSERT_EQ(ObjectsManadger->CurrObj(), building) << "a click takes the building into edit";
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Деление"), QStringLiteral("Операции")));
    ASSERT_EQ(ObjectsManadger->CurrObjMode(), omDevide);
    // A vertical line through the middle, from above the building to below it.
    Drag(centre + QPoint(0, -40), centre + QPoint(0, 40));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Деление элемента. Продолжить?")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt(), before + 1);
    const int copy = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    ASSERT_NE(copy, id);
    // Each piece holds one side of the line; together they cover the building.
    const double cut = (centre.x() + Schem()->View().DeltaX) / Schem()->View().dScale;
    EXPECT_NEAR(Stored(id, "XMax").toDouble(), cut, 1.0);
    EXPECT_NEAR(Stored(copy, "XMin").toDouble(), cut, 1.0);
    // The copy keeps the address and the link.
    EXPECT_EQ(Stored(copy, "IdAddr"), Stored(id, "IdAddr"));
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
}

TEST_F(NetworkElemScenario, TheSubstationsMenuOnTheElectricNetworkAndTheBuildingHiddenWhileItsNetworkIsActive)
{
    StartOn(QStringLiteral("Электрическая сеть"));
    TSchemObject *tp = ByCaption(obEL_TP, QStringLiteral("ТП-1"));
    ASSERT_TRUE(tp);
    Bring(tp);
    {
        TMenuDriver menu(QStringLiteral("Показать на ОС"));
        Click(CentreOfElem(tp), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
        EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Открыть схему"), QStringLiteral("Показать на ОС")}));
    }
    Idle(50);
    // ТП-1 stands on the demo's one-line scheme: its window opens, nothing fails; closed again.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(qobject_cast<TElemSchemForm *>(WindowCaptioned(QStringLiteral("Однолинейная схема сети"))), nullptr);
    for (int i = 0; !Schem() && i < form->FormsTabSet->count(); ++i) {
        form->FormsTabSet->setCurrentIndex(i);
        Idle(20);
    }
    ASSERT_NE(Schem(), nullptr);

    // The house at ул. Южная, 2 has a heating consumer: its building shows on the electric
    // network and hides on the heating one, where the consumer stands for it.
    TSchemObject *building = nullptr;
    TSchemObjectsArr *a = ObjectsManadger->Objects(obBuild);
    for (int i = 0; a && i < a->Count(); ++i)
        if (auto *b = dynamic_cast<TBuilding *>((*a)[i]); b && b->IdAddress() == 3)
            building = b;
    ASSERT_TRUE(building);
    Bring(building);
    const QPoint corner = ScreenOf(building->CalcFrameRect().Right, building->CalcFrameRect().Bottom) - QPoint(3, 3);
    Idle(50);
    EXPECT_GT(DrawnAround(corner, 2), 0);
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    Idle(50);
    EXPECT_FALSE(building->IsVisible(nullptr));
}

TEST_F(NetworkElemScenario, TheBoilerHousesMenuShowsItsNetworkAndOpensItsScheme)
{
    StartOn(QStringLiteral("Тепловая сеть (отопление)"));
    TSchemObject *kotel = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    TSchemObject *tk1 = ByCaption(obTKam, QStringLiteral("ТК-1"));
    ASSERT_TRUE(kotel && tk1);
    EXPECT_EQ(kotel->PicsCount(), 1);
    Bring(kotel);
    {
        TMenuDriver menu(QStringLiteral("Сеть источника"));
        Click(CentreOfElem(kotel), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
        EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Активировать"), QStringLiteral("Результаты расчета"),
                                           QStringLiteral("Напоры/расходы"), QStringLiteral("Сеть источника"),
                                           QStringLiteral("Определить сеть"), QStringLiteral("Определить сеть выделенных"),
                                           QStringLiteral("Определить сеть с зависимыми"), QStringLiteral("Открыть схему")}));
    }
    Idle(100);
    // The network the boiler house feeds is selected.
    EXPECT_TRUE(tk1->IsSelected());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    {
        TMenuDriver menu(QStringLiteral("Открыть схему"));
        Click(CentreOfElem(kotel), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    // The boiler house's scheme opens in its window.
    EXPECT_TRUE(Until([&] { return TElemSchemForm::FindOpen(kotel->Id(), CurrObjectId) != nullptr; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    if (TElemSchemForm *w = TElemSchemForm::FindOpen(kotel->Id(), CurrObjectId))
        EXPECT_EQ(w->Kind(), stIstok);
}

TEST_F(NetworkElemScenario, TheSourcesRadiiAreDrawnAroundTheSelectedBoilerHouse)
{
    StartOn(QStringLiteral("Тепловая сеть (отопление)"));
    TSchemObject *kotel = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    ASSERT_NE(kotel, nullptr);
    Bring(kotel);
    auto onRing = [&](double km, int colour) { return OnRing(kotel, km, colour); };
    const int g = GroupColor(cgIstok, 6), q = GroupColor(cgIstok, 7);
    const int gBefore = onRing(0.5, g), qBefore = onRing(0.3, q);
    // Without a selected source the user is told so.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    Idle(100);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет выделенных источников!")});
    if (RibbonButton(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников"))->defaultAction()->isChecked())
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    messages.clear();
    // The boiler house selected by a band, then the radii: the stored 0.5 and 0.3 km circles.
    BandAround(kotel);
    ASSERT_TRUE(kotel->IsSelected());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    Idle(100);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(onRing(0.5, g), gBefore + 100);
    EXPECT_GT(onRing(0.3, q), qBefore + 100);
    // Off again: the circles go.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    Idle(100);
    EXPECT_LE(onRing(0.5, g), gBefore + 5);
}

TEST_F(NetworkElemScenario, TheSourcesRadiiSkipEmptyValuesAndReachIntoTheViewFromOutside)
{
    // Every stored water-supply radius is 0: only the heat radius (0.5 km) is drawn.
    Server().Exec(QStringLiteral("UPDATE IstokRadius SET RadiusQ = 0 WHERE IdObject = 1"));
    StartOn(QStringLiteral("Тепловая сеть (отопление)"));
    TSchemObject *kotel = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    ASSERT_NE(kotel, nullptr);
    Bring(kotel);
    BandAround(kotel);
    ASSERT_TRUE(kotel->IsSelected());
    const int g = GroupColor(cgIstok, 6), q = GroupColor(cgIstok, 7);
    // The ring's pixels with the radii on, then off (the radii are switched on again after).
    struct TRing
    {
        int on, off;
    };
    auto ring = [&](double km, int colour) {
        TRing out{OnRing(kotel, km, colour), 0};
        EXPECT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
        Idle(50);
        out.off = OnRing(kotel, km, colour);
        EXPECT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
        Idle(50);
        return out;
    };
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    Idle(100);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const TRing heat = ring(0.5, g), water = ring(0.3, q);
    EXPECT_GT(heat.on, heat.off + 100);
    EXPECT_LE(water.on, water.off + 5);

    // The user pans the boiler house out of the window to the left: the heat circle still reaches
    // in while its centre lies less than a radius outside, and is gone beyond.
    const double r = 0.5 * Schem()->View().dScale * 1000;
    ASSERT_GT(r, 20);
    auto panCentreTo = [&](int x) {
        const QPoint mid = Box()->rect().center();
        for (int step = 0; step < 40 && std::abs(CentreOfElem(kotel).x() - x) > 3; ++step) {
            const int dx = std::clamp(x - CentreOfElem(kotel).x(), -150, 150);
            Drag(mid - QPoint(dx / 2, 0), mid + QPoint(dx - dx / 2, 0), Qt::MiddleButton);
        }
        Idle(50);
    };
    struct Row
    {
        double centreX; // in radii, relative to the window's left edge
        bool drawn;
    } rows[] = {{-0.5, true}, {-1.3, false}};
    for (const Row &row : rows) {
        panCentreTo(int(std::lround(row.centreX * r)));
        ASSERT_LT(CentreOfElem(kotel).x(), 0);
        const TRing seen = ring(0.5, g);
        if (row.drawn)
            EXPECT_GT(seen.on, seen.off + 20) << row.centreX;
        else
            EXPECT_LE(seen.on, seen.off + 2) << row.centreX;
    }
}

TEST_F(NetworkElemScenario, TheRadiiTheSourceCardComputedAreDrawnAroundTheBoilerHouse)
{
    StartOn(QStringLiteral("Тепловая сеть (отопление)"));
    TSchemObject *kotel = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    ASSERT_NE(kotel, nullptr);
    // The source's network determined and the caller's last results there beforehand.
    {
        TDM other;
        LogInTestDM(other, Server().Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
        other.AppServer(QStringLiteral("UpdateGraph"), {QString::number(kotel->Id()), 1, 0, 0.0});
    }
    Server().Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr_ES = 400 + Id WHERE IdObject = 1"));
    Server().Exec(QStringLiteral("UPDATE RezUch SET dH = 0.35 + Id / 200.0 WHERE IdObject = 1 AND IdUser = 1"));
    Server().Exec(QStringLiteral("UPDATE RezPotr SET Qot = 0.3 + Id / 100.0 WHERE IdObject = 1 AND IdUser = 1"));
    Bring(kotel);
    // "Схема ТС" of the card: computed once to learn the mean loss and distance, then with the
    // allowed loss that makes a 0.4 km hydraulic radius, and kept by "Готово".
    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickFedRow(card->NetworksCheckLB));
    double rG = 0, rQ = 0;
    {
        TModalOf<TIstokTSForm> driver([&](TIstokTSForm *d) {
            const auto compute = [d](const QString &Dopust) {
                QLineEdit *e = d->Edit("DopustGP");
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, Dopust);
                QTest::mouseClick(d->GenerateSB, Qt::LeftButton);
            };
            compute(QStringLiteral("1"));
            const double iAvg = QLocale().toDouble(d->UdSrGidrPoteriEdit->text()), dMax = QLocale().toDouble(d->MaxVectorEdit->text());
            compute(QLocale().toString(0.4 * iAvg / dMax, 'g', 15));
            rG = QLocale().toDouble(d->Edit("RadiusG")->text());
            rQ = QLocale().toDouble(d->Edit("RadiusQ")->text());
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(card->SchemTSParamsBtn, Qt::LeftButton);
        ASSERT_TRUE(driver.seen);
    }
    card->close();
    Idle(50);
    EXPECT_NEAR(rG, 0.4, 1e-9);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int g = GroupColor(cgIstok, 6);
    const int before = OnRing(kotel, rG, g);
    BandAround(kotel);
    ASSERT_TRUE(kotel->IsSelected());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы источников")));
    Idle(100);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The new hydraulic circle, 0.4 km round the boiler house.
    EXPECT_GT(OnRing(kotel, rG, g), before + 100);
    EXPECT_GT(rQ, 0);
}
