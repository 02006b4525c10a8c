// The map objects' cards against the stand-in server: what each card shows and its missing row,
// the access of their keys on the card and on the server, the geographic point in a local and in
// a projected system (the place checked with cs2cs) with its refused degrees and a refused place,
// the segment, road, isoline and symbol saves, and the plot's number given to the consumers inside
// it (checked with python3-shapely, whatever the windows show).
#include "CardKit.h"
#include "app/DataChecks.h"
#include "cards/common/BuildingPages.h"
#include "cards/consumer/PotrForm.h"
#include "cards/map/MapObjDat.h"
#include "cards/water/PotrHydroForm.h"
#include "geo/SystemCoordinates.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/Isoline.h"
#include "model/elements/MapObjects.h"
#include "model/elements/Potreb.h"
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <set>

namespace {

// Opens the cards of the map objects on the loaded demo schematic and compares three places after
// each action: the card's controls, the loaded element, and the row in the database. SetUp
// registers the element classes, loads the schematic and installs the cards; First and Open then
// give a test its element and a card on it. Opened cards are kept in lists of guarded pointers and
// deleted in TearDown before the base fixture is taken down. Access levels and the coordinate
// system are shared by the whole program, so they are changed through SetLevel and DemoSystem.
class MapCards : public CardFixture
{
public:
    void SetUp() override
    {
        CardFixture::SetUp();
        InstallMapObjectClasses();
        InstallIsolineClasses();
        // Loading comes after the classes are installed, because the elements are built with the
        // classes registered at that time. The tests cast the elements to those classes without a
        // check.
        Man().LoadSchem(0);
        InstallMapCards();
        LogCalls({{"Kadastr", 4}});
    }
    void TearDown() override
    {
        // Cards deleted earlier have left null pointers here, so they are skipped without harm.
        for (QPointer<TMapObjDatForm> &c : fOwn)
            delete c.data();
        for (QPointer<QWidget> &c : fCards)
            delete c.data();
        CardFixture::TearDown();
    }
    // The first loaded element of a kind (the demo symbol for symbols).
    TSchemObject *First(TObjType Kind)
    {
        TSchemObjectsArr *arr = Man().Objects(Kind);
        // A kind with no list and a kind with an empty one both give null.
        return arr && arr->Count() > 0 ? arr->Elements(0) : nullptr;
    }
    TMapObjDatForm *Open(TSchemObject *E)
    {
        // An ASSERT needs a function returning void, so the failure is recorded with EXPECT and
        // the null is returned by hand.
        EXPECT_NE(E, nullptr);
        if (!E)
            return nullptr;
        auto *card = new TMapObjDatForm(nullptr, E->ObjType());
        // The card is listed before Init, so it is still deleted in TearDown if Init throws.
        fOwn << card;
        card->Init(E);
        return card;
    }
    // A column name cannot be a bound parameter, so it is put into the text, while the id is
    // bound. Column must therefore be a name written in the test.
    QVariant Row(const QString &Column, int Id) { return Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ?").arg(Column), {Id}); }
    // The demo object's system as the view's and the storage system (the main window sets it
    // for the object), for the length of the returned guard.
    auto DemoSystem()
    {
        fUtm = std::make_unique<TSystemCoord>(3, QStringLiteral("WGS 84 / UTM zone 37N"),
                                              QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1);
        TSystemCoord *const oldView = ViewSystemCoord, *const oldStore = SystemCoord;
        ViewSystemCoord = SystemCoord = fUtm.get();
        // The guard remembers the old pointers by value and restores them when it is destroyed.
        // The caller has to keep it in a named variable; a dropped result would restore them at
        // once.
        return qScopeGuard([oldView, oldStore] {
            ViewSystemCoord = oldView;
            SystemCoord = oldStore;
        });
    }
    // Changes the rule on the server and then reloads the client's copy, so both sides judge by
    // the same level. The tests use 0 for no access, 1 for reading and 2 for editing. Cards must
    // be opened after the call to show the new level.
    void SetLevel(const char *Key, int Level)
    {
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
        LoadAccRules();
    }

private:
    QList<QPointer<TMapObjDatForm>> fOwn;

public:
    // Cards of other types, such as the consumers' forms, which fOwn cannot hold.
    QList<QPointer<QWidget>> fCards;
    // Owns the system that both global pointers refer to while the guard lives. As a member it
    // outlasts the guard, which is a local of the test.
    std::unique_ptr<TSystemCoord> fUtm;
};

} // namespace

TEST_F(MapCards, EachCardShowsItsValuesAndButtons)
{
    struct Case
    {
        TObjType kind;
        const char *caption;
        const char *control;
        bool apply, buildings;
    };
    const Case cases[] = {
        {obGeoLab, "Паспорт: Географическая точка", "GeoEdit", true, false},
        {obKadastr, "Паспорт: Кадастровый участок", "CapEdit", true, true},
        {obRoad, "Паспорт: Дорога", "StreetsCBox", false, false},
        {obDistance, "Паспорт: Измерительный отрезок", "NameEdit", false, false},
        {obSymbol, "Паспорт: Символ", "NameEdit", false, false},
        {obIsoline, "Паспорт: Изолиния", "GeoEdit", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        TSchemObject *e = First(c.kind);
        ASSERT_NE(e, nullptr);
        TMapObjDatForm *card = Open(e);
        EXPECT_EQ(card->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_NE(card->Control(QString::fromLatin1(c.control)), nullptr);
        // A button the kind does not have is never created, so its pointer is null; it is not
        // merely hidden.
        EXPECT_EQ(card->ApplyBtn != nullptr, c.apply);
        EXPECT_EQ(card->GetBuildingsBtn != nullptr, c.buildings);
        EXPECT_EQ(card->OkBtn->text(), QStringLiteral("Готово"));
    }
    // The stored values as the cards show them.
    const QLocale ru;
    // The expected text is made with the default locale too, so the decimal sign agrees with the
    // card's.
    EXPECT_EQ(Open(First(obGeoLab))->Edit(QStringLiteral("GeoEdit"))->text(), ru.toString(152.4));
    TSchemObject *road = First(obRoad);
    // A road keeps its street's id in Vid, and the card shows the name followed by the type, as in
    // "Южная ул".
    const QString street = Scalar(QStringLiteral("SELECT a.Caption || ' ' || a.TypeCaption FROM AddrObjs a JOIN Schem s ON s.Vid = a.Id "
                                                 "WHERE s.IdObject = 1 AND s.Id = ?"), {road->Id()}).toString();
    ASSERT_FALSE(street.isEmpty());
    QComboBox *streets = Open(road)->StreetsCBox();
    EXPECT_EQ(streets->currentText(), street);
    EXPECT_EQ(streets->itemText(0), QStringLiteral("Не задано"));
    EXPECT_EQ(Open(First(obSymbol))->Edit(QStringLiteral("NameEdit"))->text(), QStringLiteral("Символ 1"));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(MapCards, AMissingRowAbortsTheOpeningWithTheKindsText)
{
    // The symbol card checks its row as the others do.
    for (TObjType kind : {obGeoLab, obKadastr, obRoad, obDistance, obSymbol, obIsoline}) {
        SCOPED_TRACE(ObjTypes()[kind].Cap.toStdString());
        auto card = std::make_unique<TMapObjDatForm>(nullptr, kind);
        try {
            // No element has this id. Init has to throw EAbort; if it returns, ADD_FAILURE marks
            // the test as failed.
            card->Init(999999, 1, 0, 1, kind);
            ADD_FAILURE() << "opened";
        } catch (const EAbort &e) {
            EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные по \"%1\" (Схема)").arg(ObjTypes()[kind].Cap));
        }
    }
}

TEST_F(MapCards, KeysGreyTheValuesAndTheServerRefusesAViewersWrite)
{
    // A line edit at level 1 becomes read-only, while the street list at level 1 is switched off
    // completely. At level 0 the line edits are off as well.
    struct Case
    {
        TObjType kind;
        const char *key, *control;
        int level;
        TAccState state;
    };
    const Case cases[] = {
        {obGeoLab, "Dat_GeoLab", "LonEdit", 1, TAccState::ReadOnly}, {obGeoLab, "Dat_GeoLab", "GeoEdit", 0, TAccState::Off},
        {obIsoline, "Dat_Isoline", "GeoEdit", 1, TAccState::ReadOnly}, {obDistance, "Dat_Distance_Main", "NameEdit", 0, TAccState::Off},
        {obDistance, "Dat_Distance_Main", "NameEdit", 1, TAccState::ReadOnly}, {obRoad, "Dat_Road", "StreetsCBox", 1, TAccState::Off},
        {obRoad, "Dat_Road", "StreetsCBox", 2, TAccState::On},
        // No key of their own: everyone edits on the card.
        {obSymbol, "fn_Edit", "NameEdit", 0, TAccState::On}, {obKadastr, "fn_Edit", "CapEdit", 0, TAccState::On},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.level));
        SetLevel(c.key, c.level);
        QWidget *w = Open(First(c.kind))->Control(QString::fromLatin1(c.control));
        EXPECT_EQ(AccStateOf(w), c.state);
        if (c.state != TAccState::On)
            EXPECT_EQ(w->palette().color(QPalette::Base), QColor(235, 235, 235));
        // Back to full access, so that the next case differs from it in its own key alone.
        SetLevel(c.key, 2);
    }
    // The server keeps a symbol's name from a user who may only read the schematic.
    SetLevel("fn_Edit", 1);
    TSchemObject *symbol = First(obSymbol);
    TMapObjDatForm *card = Open(symbol);
    card->Edit(QStringLiteral("NameEdit"))->setText(QStringLiteral("Чужое"));
    // The symbol's card has no key of its own and lets the name be typed, so here the refusal
    // comes from the server. Both the row and the loaded element must keep the old name.
    card->OkBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList({QStringLiteral("Ошибка записи данных (Схема)"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_EQ(Row(QStringLiteral("Cod"), symbol->Id()).toString(), QStringLiteral("Символ 1"));
    EXPECT_EQ(symbol->Caption(), QStringLiteral("Символ 1"));
    // Likewise a road's street for a reader of "Dat_Road".
    SetLevel("fn_Edit", 2);
    SetLevel("Dat_Road", 1);
    TSchemObject *road = First(obRoad);
    // The card greys the street list at this level, so it cannot be used to try the server's own
    // check. The road's row is fetched, edited and sent through the dataset directly.
    DM->cdsSchema.Close();
    DM->AppServer(QStringLiteral("Passport"), {road->Id(), 1, 0, 61});
    DM->cdsSchema.Open();
    DM->cdsSchema.Edit();
    DM->cdsSchema.FieldByName("Vid").SetAsInteger(0);
    DM->cdsSchema.Post();
    // ApplyUpdates returns the number of rows that were not accepted, so a value above 0 means the
    // write was refused.
    EXPECT_GT(DM->cdsSchema.ApplyUpdates(-1), 0);
    DM->cdsSchema.Close();
    // The refused edit set the street to 0, so any other value shows that it did not get through.
    EXPECT_NE(Row(QStringLiteral("Vid"), road->Id()).toInt(), 0);
}

TEST_F(MapCards, APointInALocalSystemIsStoredWhereItStands)
{
    TLocalSystems local;
    TSchemObject *point = First(obGeoLab);
    // A copy of the place, taken before the card can move the point.
    const TRealPoint at = point->Position();
    TMapObjDatForm *card = Open(point);
    // The comma and the point are both accepted as decimal signs: "37,6" is stored as 37.6 and
    // "55.75" as 55.75.
    card->Edit(QStringLiteral("LonEdit"))->setText(QStringLiteral("37,6"));
    card->Edit(QStringLiteral("LatEdit"))->setText(QStringLiteral("55.75"));
    card->Edit(QStringLiteral("GeoEdit"))->setText(QStringLiteral("160,5"));
    card->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Lon || ' ' || Lat FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toString(),
              QStringLiteral("37.6 55.75"));
    EXPECT_DOUBLE_EQ(Row(QStringLiteral("Geo"), point->Id()).toDouble(), 160.5);
    EXPECT_EQ(point->Position(), at) << "a local system cannot place degrees";
    // The loaded point takes the new height together with the row, and its caption is the height
    // in the locale's form, here "160,5".
    EXPECT_DOUBLE_EQ(static_cast<TGeoLabel *>(point)->Geo(), 160.5);
    EXPECT_EQ(point->Caption(), QStringLiteral("160,5"));
    // Shown again as stored, in the locale's form.
    TMapObjDatForm *again = Open(point);
    EXPECT_EQ(again->Edit(QStringLiteral("LonEdit"))->text(), QStringLiteral("37,6"));
}

TEST_F(MapCards, APointInAProjectedSystemMovesToTheTypedDegrees)
{
    // The guard has to live to the end of the test, because the save and the reload both use the
    // projected system.
    const auto system = DemoSystem();
    const double lon = 37.5833, lat = 55.7411;
    // cs2cs reads the longitude first and answers with the easting and the northing in metres, so
    // xy[0] is compared with X and xy[1] with Y under the opposite sign.
    const auto ref = RunExternalTool(QStringLiteral("cs2cs"),
                                     {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84"),
                                      QStringLiteral("+to"), QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"), QStringLiteral("+datum=WGS84"),
                                      QStringLiteral("+units=m"), QStringLiteral("+no_defs")},
                                     QStringLiteral("%1 %2\n").arg(lon, 0, 'f', 4).arg(lat, 0, 'f', 4));
    if (!ref)
        GTEST_SKIP() << "cs2cs is not installed";
    const std::vector<double> xy = NumbersOf(*ref);
    ASSERT_GE(xy.size(), 2u);
    TSchemObject *point = First(obGeoLab);
    TMapObjDatForm *card = Open(point);
    // The same four decimals as lon and lat above, so the reference and the card convert the same
    // place.
    card->Edit(QStringLiteral("LonEdit"))->setText(QStringLiteral("37,5833"));
    card->Edit(QStringLiteral("LatEdit"))->setText(QStringLiteral("55,7411"));
    card->OkBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(point->Position().X, xy[0], 1e-3);
    EXPECT_NEAR(-point->Position().Y, xy[1], 1e-3) << "the schematic's Y grows downwards";
    // The stored rectangle holds the new place; a reload of the stored geometry puts the point there.
    EXPECT_NEAR(Scalar(QStringLiteral("SELECT (XMin + XMax) / 2.0 FROM Schem WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toDouble(), xy[0], 1);
    // The middle of the stored rectangle is compared to within 1 unit, much more loosely than the
    // 0.001 asked of the position itself.
    EXPECT_NEAR(Scalar(QStringLiteral("SELECT (YMin + YMax) / 2.0 FROM Schem WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toDouble(), -xy[1], 1);
    // The id is taken before the reload, since the loading builds the elements anew and the old
    // pointer must not be used after it.
    const int id = point->Id();
    Man().LoadSchem(0);
    TSchemObject *reloaded = Man().Objects(obGeoLab)->Find(id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NEAR(reloaded->Position().X, xy[0], 1e-3);
    EXPECT_NEAR(reloaded->Position().Y, -xy[1], 1e-3);
}

TEST_F(MapCards, BadDegreesAreRefusedBeforeAnythingIsSent)
{
    struct Case
    {
        const char *lon, *lat;
    };
    // The cases are an empty field, two decimal signs, a lone minus, and degrees out of range: a
    // latitude must lie within -90 to 90, which 95 and -91 break, and a longitude within -180 to
    // 180, which 200 breaks.
    const Case cases[] = {{"", "55,7"}, {"37,5", ""}, {"1,2,3", "55"}, {"-", "55"}, {"37,5", "95"}, {"200", "55"}, {"37,5", "-91"}};
    TSchemObject *point = First(obGeoLab);
    const TRealPoint at = point->Position();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lon) + " / " + c.lat);
        // A new card for each case starts from the stored values, so the text of the former case
        // cannot affect the result.
        TMapObjDatForm *card = Open(point);
        Log();
        talk.Clear();
        card->Edit(QStringLiteral("LonEdit"))->setText(QString::fromUtf8(c.lon));
        card->Edit(QStringLiteral("LatEdit"))->setText(QString::fromUtf8(c.lat));
        EXPECT_FALSE(card->SaveData());
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Введены недопустимые данные!")});
        EXPECT_TRUE(Log().isEmpty());
        EXPECT_EQ(point->Position(), at);
    }
}

TEST_F(MapCards, ARefusedPlaceIsToldAndThePointGoesBack)
{
    const auto system = DemoSystem();
    TSchemObject *point = First(obGeoLab);
    const TRealPoint at = point->Position();
    // The trigger refuses a change of Shape, and only for rows with Tip 50. The height is a
    // different column, so its staying at 152.4 shows that the card does not store it separately
    // from a refused place.
    srv.Exec(QStringLiteral("CREATE TRIGGER KeepPoint BEFORE UPDATE OF Shape ON Schem WHEN OLD.Tip = 50 BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    TMapObjDatForm *card = Open(point);
    card->Edit(QStringLiteral("LonEdit"))->setText(QStringLiteral("37,59"));
    card->Edit(QStringLiteral("LatEdit"))->setText(QStringLiteral("55,742"));
    card->Edit(QStringLiteral("GeoEdit"))->setText(QStringLiteral("99"));
    card->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList({QStringLiteral("Проблемы при записи!"), QStringLiteral("Ошибка сохранения!")}));
    EXPECT_NEAR(point->Position().X, at.X, 1e-6) << "the point is reloaded from what the server holds";
    EXPECT_NEAR(point->Position().Y, at.Y, 1e-6);
    EXPECT_DOUBLE_EQ(Row(QStringLiteral("Geo"), point->Id()).toDouble(), 152.4) << "the height went with the place";
    // No longitude was stored either: a missing value reads as an empty string.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Lon FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toString(), QString());
}

TEST_F(MapCards, SegmentRoadIsolineAndSymbolStoreWhatWasChanged)
{
    // The segment keeps its length as typed and refuses an apostrophe.
    auto *segment = static_cast<TDistance *>(First(obDistance));
    TMapObjDatForm *card = Open(segment);
    card->Edit(QStringLiteral("NameEdit"))->setText(QStringLiteral("12'5"));
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Недопустимый символ (апостроф) в \"Расстоянии\"!")});
    // The same card is used after the refusal, so this also shows that a corrected text can be
    // saved without opening it again.
    card->Edit(QStringLiteral("NameEdit"))->setText(QStringLiteral("250,00"));
    EXPECT_TRUE(card->SaveData());
    // The length is kept as text, so "250,00" keeps its comma and both zeros; turned into a number
    // it would lose them.
    EXPECT_EQ(Row(QStringLiteral("Cod"), segment->Id()).toString(), QStringLiteral("250,00"));
    EXPECT_EQ(segment->DistCaption(), QStringLiteral("250,00")) << "not the measured length";

    // The road: a street, then "Не задано".
    auto *road = static_cast<TRoad *>(First(obRoad));
    card = Open(road);
    QComboBox *streets = card->StreetsCBox();
    const int south = streets->findText(QStringLiteral("Южная ул"));
    // findText gives -1 for a missing text and 0 is "Не задано", so only an index above 0 is a
    // real street.
    ASSERT_GT(south, 0);
    streets->setCurrentIndex(south);
    ASSERT_TRUE(card->SaveData());
    // Vid receives the id kept in the item's data and not the index in the list.
    EXPECT_EQ(Row(QStringLiteral("Vid"), road->Id()).toInt(), streets->itemData(south).toInt());
    EXPECT_EQ(road->StreetCap(), QStringLiteral("Южная ул"));
    streets->setCurrentIndex(0);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Row(QStringLiteral("Vid"), road->Id()).toInt(), 0);
    EXPECT_EQ(road->IdStreet(), 0);
    EXPECT_TRUE(road->StreetCap().isEmpty());

    // The isoline's height; its caption stays.
    auto *isoline = static_cast<TIsoline *>(First(obIsoline));
    const QString caption = isoline->Caption();
    card = Open(isoline);
    card->Edit(QStringLiteral("GeoEdit"))->setText(QStringLiteral("147,25"));
    card->ApplyBtnClick();
    EXPECT_DOUBLE_EQ(Row(QStringLiteral("Geo"), isoline->Id()).toDouble(), 147.25);
    EXPECT_DOUBLE_EQ(isoline->Geo(), 147.25);
    // Unlike the geographic point, whose caption follows its height, the isoline keeps its caption
    // when the height changes.
    EXPECT_EQ(isoline->Caption(), caption);

    // The symbol's name; an untouched card sends nothing at all.
    TSchemObject *symbol = First(obSymbol);
    card = Open(symbol);
    card->Edit(QStringLiteral("NameEdit"))->setText(QStringLiteral("Колодец-ориентир"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Row(QStringLiteral("Cod"), symbol->Id()).toString(), QStringLiteral("Колодец-ориентир"));
    EXPECT_EQ(symbol->Caption(), QStringLiteral("Колодец-ориентир"));
    Log();
    // The same card is saved again. The name just stored is now the value to compare with, so
    // there is nothing to send.
    EXPECT_TRUE(card->SaveData());
    EXPECT_TRUE(Log().isEmpty());
    // The single message is the apostrophe refusal from the start of the test; none of the later
    // saves may add one.
    EXPECT_EQ(talk.Boxes.size(), 1) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

namespace {

// The ids of the outlines with a vertex inside the plot (on its edge counts; inside an even number
// of its rings does not), as python3-shapely finds them; none without it.
std::optional<std::set<int>> ShapelyInside(const TPolyPixObject &Plot, const TSchemObjectsArr &Outlines)
{
    QJsonArray rings, outlines;
    // The rings are taken in absolute coordinates, the same ones the outlines' vertices are given
    // in, so the script can compare them directly.
    for (const TRealPointsArr &ring : AbsoluteFigures(Plot)) {
        QJsonArray r;
        for (const TRealPoint &p : ring)
            r.append(QJsonArray{p.X, p.Y});
        rings.append(r);
    }
    for (int i = 0; i < Outlines.Count(); ++i) {
        auto *o = dynamic_cast<TPolyPixObject *>(Outlines[i]);
        // Elements that are not outlines have no vertices to test and are left out.
        if (!o)
            continue;
        QJsonArray v;
        for (const TRealPoint &p : o->GetPoints())
            v.append(QJsonArray{p.X, p.Y});
        outlines.append(QJsonObject{{QStringLiteral("id"), o->Id()}, {QStringLiteral("v"), v}});
    }
    const QByteArray input = QJsonDocument(QJsonObject{{QStringLiteral("rings"), rings}, {QStringLiteral("outlines"), outlines}}).toJson();
    // One vertex inside is enough to take an outline. A vertex covered by the outer ring alone
    // gives 1 % 2 = 1 and is inside; one that also lies in a hole gives 2 % 2 = 0 and is outside.
    // Rings of fewer than three points cannot make a Polygon and are dropped.
    const char *script = R"PY(
import json, sys
from shapely.geometry import Point, Polygon
d = json.load(sys.stdin)
rings = [Polygon(r) for r in d['rings'] if len(r) >= 3]
ids = [o['id'] for o in d['outlines'] if any(sum(r.covers(Point(x, y)) for r in rings) % 2 == 1 for x, y in o['v'])]
print(' '.join(str(i) for i in ids))
)PY";
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)}, QString::fromUtf8(input));
    // A failed start and a failed import of the library both end here, and the caller skips its
    // test instead of failing.
    if (!r || r->ExitCode != 0)
        return std::nullopt;
    std::set<int> out;
    for (const QString &t : r->Out.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(t.toInt());
    return out;
}

// A set makes the comparison independent of the order in which the outlines were found.
std::set<int> IdsOf(const std::vector<TPolyPixObject *> &Objs)
{
    std::set<int> out;
    for (const TPolyPixObject *o : Objs)
        out.insert(o->Id());
    return out;
}

} // namespace

TEST_F(MapCards, APlotsNumberGoesToTheConsumersInsideItWhateverTheWindowsShow)
{
    auto *plot = static_cast<TKadastrObj *>(First(obKadastr));
    TSchemObjectsArr &consumers = *Man().Objects(obPotr);
    const std::optional<std::set<int>> expected = ShapelyInside(*plot, consumers);
    if (!expected)
        GTEST_SKIP() << "python3-shapely is not installed";
    ASSERT_GE(expected->size(), 2u) << "the demo plot holds two consumers or more";
    // Some consumers must lie outside, or a search that returned all of them would pass as well.
    EXPECT_LT(expected->size(), size_t(consumers.Count()));
    EXPECT_EQ(IdsOf(plot->HeldOutlines(consumers)), *expected) << "with no window open";
    // The result must come from the geometry alone, so it is repeated with a window at a very
    // small and at a large scale.
    for (double scale : {0.05, 3.0}) {
        SCOPED_TRACE(scale);
        AddWindow().View.dScale = scale;
        EXPECT_EQ(IdsOf(plot->HeldOutlines(consumers)), *expected);
        Windows.clear();
    }
    // "Строения", "Да": the typed (unsaved) number reaches the building rows of those consumers.
    TMapObjDatForm *card = Open(plot);
    card->Edit(QStringLiteral("CapEdit"))->setText(QStringLiteral("69:40:0102003:77"));
    Log();
    talk.Answers = {true};
    card->GetBuildingsBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Назначить данный кадастр строениям?")});
    // One logged call for each consumer inside, including those without an address.
    EXPECT_EQ(Log().size(), int(expected->size()));
    std::set<int> numbered;
    for (int i = 0; i < consumers.Count(); ++i) {
        const int id = consumers[i]->Id();
        // A consumer reaches its building through the address, and of several buildings there the
        // one with the lowest id is read.
        const QString k = Scalar(QStringLiteral("SELECT b.Kadastr FROM Schem s JOIN BuildingInfo b ON b.IdObject = s.IdObject AND b.IdAddr = s.IdAddr "
                                                "WHERE s.IdObject = 1 AND s.Id = ? ORDER BY b.Id LIMIT 1"),
                                 {id})
                              .toString();
        if (k == QLatin1String("69:40:0102003:77"))
            numbered.insert(id);
    }
    std::set<int> addressed, addresses;
    for (int id : *expected)
        if (const int addr = Row(QStringLiteral("IdAddr"), id).toInt(); addr > 0) {
            addressed.insert(id);
            addresses.insert(addr);
        }
    EXPECT_FALSE(addressed.empty());
    // Every consumer inside with an address shows the number; one outside only when it stands at
    // such an address (the number belongs to the building).
    for (int id : addressed)
        EXPECT_TRUE(numbered.count(id)) << id;
    for (int id : numbered)
        if (!expected->count(id))
            EXPECT_TRUE(addresses.count(Row(QStringLiteral("IdAddr"), id).toInt())) << id;
    // With three consumers inside and two of them addressed, for example, one is skipped and the
    // message names 1. With none skipped there must be no message at all.
    const int skipped = int(expected->size() - addressed.size());
    EXPECT_EQ(talk.Boxes, skipped ? QStringList{QStringLiteral("Строений без адреса пропущено: %1").arg(skipped)} : QStringList{});
    EXPECT_EQ(plot->Caption(), QStringLiteral("Не задан")) << "the number is not saved by the button";
}

// The plot command of the ribbon and the plot card's "Строения" keep the same text, the plot's
// number; the water card's plot list and the heating card's edit show it, and write it back.
TEST_F(MapCards, BothPlotWritersKeepThePlotsNumberWhichTheConsumerCardsShow)
{
    // The consumers as the main window loads them (the command takes consumer buildings).
    InstallPotrebClass();
    // The fixture itself sets no class for consumers, so the guard clears it again when the test
    // ends, also after a failed ASSERT.
    const auto standIn = qScopeGuard([] { ObjTypes()[obPotr].SetElemClass(nullptr); });
    Man().LoadSchem(0);
    // Fetched after the second loading, because that loading replaced the elements.
    auto *plot = static_cast<TKadastrObj *>(First(obKadastr));
    // The number comes from KadastrInfo. A blank one is trimmed to an empty string and turned into
    // NULL, and then the plot's Cod is taken, as it is when the plot has no KadastrInfo row.
    const QString number = Scalar(QStringLiteral("SELECT IFNULL(NULLIF(TRIM(k.KadNum), ''), p.Cod) FROM Schem p LEFT JOIN KadastrInfo k "
                                                 "ON k.IdObject = p.IdObject AND k.Id = p.Id WHERE p.IdObject = 1 AND p.Id = ?"),
                                  {plot->Id()})
                               .toString();
    ASSERT_FALSE(number.isEmpty());
    const auto numbered = [&] {
        return Scalar(QStringLiteral("SELECT GROUP_CONCAT(IdAddr) FROM (SELECT DISTINCT IdAddr FROM BuildingInfo WHERE IdObject = 1 "
                                     "AND Kadastr = ? ORDER BY IdAddr)"),
                      {number})
            .toString();
    };
    // The addresses of the consumers inside, in the same form numbered gives. Two consumers at one
    // address count once, and those without an address are left out, because no building row can
    // be found for them.
    const QStringList inside = [&] {
        QSet<int> a;
        for (TPolyPixObject *c : plot->HeldOutlines(*Man().Objects(obPotr)))
            if (const int addr = Row(QStringLiteral("IdAddr"), c->Id()).toInt(); addr > 0)
                a.insert(addr);
        QList<int> sorted(a.begin(), a.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList out;
        for (int x : sorted)
            out << QString::number(x);
        return out;
    }();
    // With no addresses both sides of the comparisons below would be empty and would agree without
    // proving anything.
    ASSERT_FALSE(inside.isEmpty());
    // "Назначить кадастры": the plot by its element id on the wire, its number in the row.
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '' WHERE IdObject = 1"));
    talk.Answers = {true};
    AssignKadastrs();
    EXPECT_EQ(numbered(), inside.join(u',')) << talk.Boxes.join(u'|').toStdString();
    // "Строения" with the plot's number: the very same rows and text.
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '' WHERE IdObject = 1"));
    // The numbers were cleared just before, so the rows found below can come only from this second
    // writer.
    TMapObjDatForm *card = Open(plot);
    card->Edit(QStringLiteral("CapEdit"))->setText(number);
    talk.Answers = {true};
    card->GetBuildingsBtnClick();
    EXPECT_EQ(numbered(), inside.join(u','));

    // The readers: the water consumer of the first house and a heating consumer there.
    constexpr int kWater = 9100;
    const int addr = Row(QStringLiteral("IdAddr"), kWater).toInt();
    ASSERT_GT(addr, 0);
    // The call passes the plot's element id, and the check below finds the plot's number in the
    // row: the server makes the translation.
    DM->AppServer(QStringLiteral("BuildingInfo"), {kWater, plot->Id(), 0, 6});
    const auto stored = [&] {
        return Scalar(QStringLiteral("SELECT Kadastr FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = ? ORDER BY Id LIMIT 1"), {addr}).toString();
    };
    ASSERT_EQ(stored(), number);
    // Each call opens a new form, so it shows what is stored and not what an earlier form still
    // holds. The forms are deleted in TearDown.
    const auto openWater = [&] {
        auto *w = new TPotrHydroForm(nullptr);
        fCards << w;
        w->Init(kWater, 1, 3, Row(QStringLiteral("IdKontur"), kWater).toInt(), obPotr);
        return w;
    };
    TPotrHydroForm *water = openWater();
    EXPECT_EQ(water->Pages()->KadastrCBox->currentText(), number);
    const int heating = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 1 AND IdAddr = ?"), {addr}).toInt();
    // MIN over no rows gives NULL, which becomes 0 here, so the heating card is checked only when
    // such a consumer exists at the address.
    if (heating > 0) {
        auto *h = new TPotrForm(nullptr);
        fCards << h;
        h->Init(heating, 1, 1, Row(QStringLiteral("IdKontur"), heating).toInt(), obPotr);
        EXPECT_EQ(h->Pages()->KadastrEdit->text(), number);
    }
    // The water card writes the chosen plot's number, "Нет" as none; a text no plot has is
    // shown as no choice and kept by an untouched save.
    QComboBox *list = water->Pages()->KadastrCBox;
    list->setCurrentIndex(0);
    water->OkBtnClick();
    EXPECT_EQ(stored(), QString());
    water = openWater();
    list = water->Pages()->KadastrCBox;
    // The emptied number comes back as item 0, the "Нет" entry, and not as an unknown text, which
    // would show index -1.
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(list->findText(number));
    water->OkBtnClick();
    EXPECT_EQ(stored(), number);
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = 'участок у реки' WHERE IdObject = 1 AND IdAddr = ?"), {addr});
    water = openWater();
    EXPECT_EQ(water->Pages()->KadastrCBox->currentIndex(), -1);
    // Another field is changed, so the card has something to write to the same building, and the
    // unknown plot text has to survive that write.
    water->Pages()->YearEdit->setText(QStringLiteral("1977"));
    water->OkBtnClick();
    EXPECT_EQ(stored(), QStringLiteral("участок у реки"));
    EXPECT_TRUE(talk.Boxes.filter(QStringLiteral("Ошибка")).isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(MapCards, APlotWithNothingInsideOrNotLoadedSendsNothing)
{
    auto *plot = static_cast<TKadastrObj *>(First(obKadastr));
    TMapObjDatForm *card = Open(plot);
    Log();
    // "Нет" sends nothing.
    talk.Answers = {false};
    card->GetBuildingsBtnClick();
    EXPECT_TRUE(Log().isEmpty());
    // Moved far from every consumer: no call.
    plot->OffsetObj(100000, 100000, false);
    // The question is still asked and answered "Да"; it is the empty result of the search that
    // keeps the calls from being sent.
    talk.Answers = {true};
    card->GetBuildingsBtnClick();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // Not loaded: told, nothing sent.
    const int id = plot->Id();
    TSchemObjectsArr &plots = *Man().Objects(obKadastr);
    // The card stays open while its plot leaves the loaded list. The id was read beforehand, since
    // the element must not be used after its removal.
    plots.Del(plots.GetIndexById(id));
    talk.Answers = {true};
    card->GetBuildingsBtnClick();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Кадастровый участок не загружен на схему: строения в нём не найдены.")});
    // The server refuses a consumer it does not have and a user without the plot key.
    EXPECT_THROW(DM->AppServer(QStringLiteral("Kadastr"), {id, 0, QStringLiteral("1"), QString(), 2}), ETextError);
    SetLevel("Dat_Elems_GroupKadastr", 1);
    // A real consumer with an address is taken, so this refusal can be due only to the lowered key
    // and not to a missing consumer.
    const int consumer = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdAddr > 0")).toInt();
    EXPECT_THROW(DM->AppServer(QStringLiteral("Kadastr"), {consumer, 0, QStringLiteral("1"), QString(), 2}), ETextError);
    // The refused number "1" must not have reached the consumer's building.
    EXPECT_NE(Scalar(QStringLiteral("SELECT b.Kadastr FROM Schem s JOIN BuildingInfo b ON b.IdAddr = s.IdAddr WHERE s.Id = ?"), {consumer}).toString(),
              QStringLiteral("1"));
}
