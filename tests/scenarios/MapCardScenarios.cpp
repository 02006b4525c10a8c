// The map objects' cards as a user meets them: a click in "Инфо" on a geographic point, plot,
// road, symbol, isoline or measuring segment opens its card whichever network is open; the plot's
// "Строения" gives the typed number to the consumers inside it; the point card moves its point to
// the typed degrees of the projected view system; a road set to "Не задано" keeps no street.
#include "CardDrive.h"
#include "cards/map/MapObjDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/MapObjects.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <set>

namespace {

using Scenario = TScenario;

// Where the user clicks an element: a point's centre, the middle of a line's or an outline's
// first side.
QPoint ClickPlaceOf(TScenario &S, const TSchemObject *E)
{
    if (const auto *poly = dynamic_cast<const TPolyPixObject *>(E)) {
        const TRealPointsArr v = poly->GetPoints();
        const TRealPoint p{(v[0].X + v[1].X) / 2, (v[0].Y + v[1].Y) / 2};
        const TRealPoint s = S.Schem()->View().LocalToScreen(p.X, p.Y);
        return QPoint(qRound(s.X), qRound(s.Y));
    }
    return S.CentreOfElem(E);
}

// The card of a map object opened by the user's double click in "Инфо"; none when no card of
// that caption came up.
TMapObjDatForm *OpenByDoubleClick(TScenario &S, TSchemObject *E, const QString &Caption)
{
    S.Bring(E);
    S.DoubleClick(ClickPlaceOf(S, E));
    TScenario::Idle(50);
    return dynamic_cast<TMapObjDatForm *>(S.WindowCaptioned(Caption));
}

} // namespace

TEST_F(Scenario, EveryMapObjectOpensItsCardWhicheverNetworkIsOpen)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const std::pair<TObjType, const char *> kinds[] = {
        {obGeoLab, "Паспорт: Географическая точка"}, {obKadastr, "Паспорт: Кадастровый участок"}, {obRoad, "Паспорт: Дорога"},
        {obSymbol, "Паспорт: Символ"}, {obIsoline, "Паспорт: Изолиния"}, {obDistance, "Паспорт: Измерительный отрезок"}};
    for (const char *network : {"Тепловая сеть (отопление)", "Сеть сбора ТКО"}) {
        SCOPED_TRACE(network);
        ASSERT_TRUE(ChooseNetwork(QString::fromUtf8(network)));
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
        for (const auto &[kind, caption] : kinds) {
            SCOPED_TRACE(caption);
            TMapObjDatForm *card = OpenByDoubleClick(*this, FirstOf(kind), QString::fromUtf8(caption));
            ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(card->Member.Kind, kind);
            QTest::keyClick(card, Qt::Key_Escape);
            Idle(30);
            EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, APlotsBuildingsButtonNumbersTheConsumersInsideIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    auto *plot = static_cast<TKadastrObj *>(FirstOf(obKadastr));
    TMapObjDatForm *card = OpenByDoubleClick(*this, plot, QStringLiteral("Паспорт: Кадастровый участок"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TypeOverWithMouse(card->Edit(QStringLiteral("CapEdit")), QStringLiteral("69:40:0102003:15"));
    // What the user's plot holds, by the outlines as loaded (the unit tests check this against
    // shapely); the server's rows must follow it exactly.
    std::set<int> inside, addresses;
    for (TPolyPixObject *c : plot->HeldOutlines(*ObjectsManadger->Objects(obPotr))) {
        inside.insert(c->Id());
        addresses.insert(Server().Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {c->Id()}).toInt());
    }
    addresses.erase(0);
    ASSERT_GE(inside.size(), 2u);
    questions.clear();
    answer = true;
    QTest::mouseClick(card->GetBuildingsBtn, Qt::LeftButton);
    EXPECT_EQ(questions.value(0), QStringLiteral("Назначить данный кадастр строениям?"));
    Idle(50);
    // sqlite3: the consumers whose building row carries the number are those at the addresses of
    // the consumers inside, and no other.
    std::set<int> numbered;
    const QString listed = Server()
                               .Scalar(QStringLiteral("SELECT GROUP_CONCAT(IdAddr) FROM (SELECT DISTINCT s.IdAddr FROM Schem s JOIN BuildingInfo b "
                                                      "ON b.IdObject = s.IdObject AND b.IdAddr = s.IdAddr WHERE s.IdObject = 1 AND s.Tip = 1 "
                                                      "AND b.Kadastr = '69:40:0102003:15')"))
                               .toString();
    for (const QString &a : listed.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbered.insert(a.toInt());
    EXPECT_EQ(numbered, addresses);
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
}

TEST_F(Scenario, APointCardMovesThePointToTheTypedDegrees)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *point = FirstOf(obGeoLab);
    TMapObjDatForm *card = OpenByDoubleClick(*this, point, QStringLiteral("Паспорт: Географическая точка"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const auto ref = RunExternalTool(QStringLiteral("cs2cs"),
                                     {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84"),
                                      QStringLiteral("+to"), QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"), QStringLiteral("+datum=WGS84"),
                                      QStringLiteral("+units=m"), QStringLiteral("+no_defs")},
                                     QStringLiteral("37.5790 55.7415\n"));
    if (!ref)
        GTEST_SKIP() << "cs2cs is not installed";
    const std::vector<double> xy = NumbersOf(*ref);
    ASSERT_GE(xy.size(), 2u);
    // Typed with a point in one and a comma in the other: the key filter takes both.
    TypeOverWithMouse(card->Edit(QStringLiteral("LonEdit")), QStringLiteral("37.5790"));
    TypeOverWithMouse(card->Edit(QStringLiteral("LatEdit")), QStringLiteral("55,7415"));
    QTest::keyClick(card->Edit(QStringLiteral("LatEdit")), Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_NEAR(point->Position().X, xy[0], 1e-3);
    EXPECT_NEAR(point->Position().Y, -xy[1], 1e-3);
    const QString stored = Server().Scalar(QStringLiteral("SELECT Lon || ' ' || Lat FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"),
                                           {point->Id()}).toString();
    EXPECT_EQ(stored, QStringLiteral("37.579 55.7415"));
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT (XMin + XMax) / 2.0 FROM Schem WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toDouble(),
                xy[0], 1);
    // Drawn at its new place.
    Bring(point);
    EXPECT_GT(DrawnAround(CentreOfElem(point), 4), 0);
}

TEST_F(Scenario, ARoadSetToNoStreetKeepsNone)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    auto *road = static_cast<TRoad *>(FirstOf(obRoad));
    ASSERT_FALSE(road->StreetCap().isEmpty());
    TMapObjDatForm *card = OpenByDoubleClick(*this, road, QStringLiteral("Паспорт: Дорога"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseWithMouse(card->StreetsCBox(), QStringLiteral("Не задано")));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {road->Id()}).toInt(), 0);
    EXPECT_TRUE(road->StreetCap().isEmpty());
    EXPECT_EQ(road->IdStreet(), 0);
}
