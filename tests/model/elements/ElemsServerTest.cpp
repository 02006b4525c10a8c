// The element classes against the stand-in server: the demo network's elements load into their
// classes and draw; the chamber's internal scheme opened and deleted; the valve saved, turned,
// imported and loaded again; the cadastral plot's row; the geographic point's longitude and
// latitude against cs2cs.
#include "../PolyTestKit.h"
#include "../SchemServerKit.h"
#include "ExternalTool.h"
#include "MethodRegistry.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/PointElems.h"
#include "model/elements/TKam.h"
#include "model/elements/Zadvizhka.h"
#include "platform/ClientDataSet.h"
#include "shell/access/AccRules.h"
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// Runs element classes through a full trip to a test server and back: an object is made or loaded,
// saved, and the result is checked both by direct SQL and by reading the row into the object
// again. SetUp registers the classes and replaces the caption and window hooks, which are globals,
// so TearDown has to put them back. Messages and questions to the user are collected in talk,
// where the tests also place the answers. Where possible the expected values come from outside
// tools such as shapely, cs2cs and sqlite3, not from the code under test.
class ElemsServer : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        // Both globals are copied before a test changes them; TearDown restores them from these
        // copies.
        fWindows = ElemWindowLinks;
        fRules = AccRules;
        InstallPointElems();
        ElemWindowLinks.AddCaption = [](TSchemObject *, TSOTextStyle *) { return new TTestCaption; };
        // Pairs with AddCaption above: captions made there with new are deleted here.
        SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) { delete Parent->CapObj; };
        Man().ActiveKontur.Id = 1;
    }
    void TearDown() override
    {
        // The classes are unregistered while the base fixture is still up, so this loop has to
        // come before its TearDown.
        for (TObjType t : {obTKam, obUsel, obZad, obRegul, obShaiba, obPeremuchka, obPozhGidr, obSchetchik, obDrKolodec,
                           obDrSeeWell, obEL_Opora, obEL_Mufta, obEL_VRU, obEL_ComApparat, obBackKlapan, obRegulDH,
                           obSymbol, obGeoLab, obKadastr})
            ObjTypes()[t].SetElemClass(nullptr);
        ElemWindowLinks = fWindows;
        AccRules = fRules;
        SchemServerFixture::TearDown();
    }
    template <class T>
    T *Find(TObjType Type, const QString &Cod)
    {
        const int id = Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {Cod}).toInt();
        // The cast yields null when the object is missing or belongs to another class, so a test
        // that asserts on the result checks the class as well.
        return dynamic_cast<T *>(Man().Objects(Type)->Find(id));
    }
    // A new valve of contour 1 in network 1 with its sign's centre there.
    TZadvizhka *NewValve(const TRealPoint &Centre)
    {
        // The unchecked cast relies on SetUp having registered the valve class for this type.
        auto *z = static_cast<TZadvizhka *>(Man().Objects(obZad)->Add(-1));
        z->SetIdKontur(1);
        z->SetIdLayer(1);
        z->SetIdNetwork(1);
        z->SetSignCentre(Centre);
        // Follows the placing of the sign, so that the rectangle matches the final position.
        z->UpdateRect();
        z->SetIsReady(true);
        return z;
    }
    // A new cadastral plot of contour 1 with its vertices about Origin.
    TKadastrObj *NewPlot(const TRealPoint &Origin, const TRealPointsArr &Vertices)
    {
        // As with the valve, the cast needs the registered class. No network is set here, and the
        // plot's row is later expected to hold network 0.
        auto *k = static_cast<TKadastrObj *>(Man().Objects(obKadastr)->Add(-1));
        k->SetIdKontur(1);
        k->SetIdLayer(1);
        k->SetPosition(Origin);
        k->SetVertexArray(Vertices);
        k->UpdateRect();
        k->SetIsReady(true);
        return k;
    }
    // The element's row read again into it (DoQuery mode 1).
    void Reload(TSchemObject *o)
    {
        int id = o->Id();
        DoQuery(id, 1, o->IdKontur(), o->GetTypeInd(), dqRow);
        TClientDataSet &ds = DM->cdsSchema;
        ds.Open();
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with its
        // own checks.
        ASSERT_FALSE(ds.IsEmpty());
        // The row is read into the same object, not a fresh one, so anything added to old state
        // instead of replacing it would show up.
        o->LoadFromBase(ds);
        ds.Close();
    }

private:
    TElemWindowLinks fWindows;
    QVector<TAccRules> fRules;
};

TEST_F(ElemsServer, DemoPointElementsLoadIntoTheirClassesAndDraw)
{
    Man().LoadSchem(0);
    // Loading must not have told the user anything; if it did, the collected lines are printed.
    EXPECT_TRUE(talk.Lines.isEmpty()) << talk.Lines.join(QLatin1Char('\n')).toStdString();
    struct Case
    {
        TObjType type;
        const char *cod;
    } cases[] = {{obTKam, "ТК-1"}, {obTKam, "ТК-5"}, {obUsel, "У-1"},  {obZad, "З-1"},     {obRegul, "РД-1"},
                 {obShaiba, "Ш-1"}, {obPeremuchka, "П-1"}, {obSchetchik, "УУ-1"},
                 {obBackKlapan, "ОК-1"}, {obRegulDH, "РП-1"}, {obGeoLab, "Репер 1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cod);
        TSchemObject *o = Find<TSchemObject>(c.type, QString::fromUtf8(c.cod));
        // Stops the case before the null pointer is used.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Caption(), QString::fromUtf8(c.cod));
        // Drawn at scale 2 in a picture centred on the element.
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TSchemViewParams v;
        v.Cnv = &painter;
        v.dScale = 2;
        v.ClipR = {0, 0, 200, 200};
        // Puts the element at pixel 100 of 200: with Xo = 1000 the scaled value is 2000 and the
        // shift 1900, which leaves 100.
        v.DeltaX = RoundToInt(o->Xo() * 2) - 100;
        v.DeltaY = RoundToInt(o->Yo() * 2) - 100;
        o->Paint(v);
        // The painter is finished before the pixels of its image are read.
        painter.end();
        int drawn = 0;
        // Counts non-white pixels in the middle 40 x 40 square, 1600 in total. More than 10 shows
        // that a sign was drawn, without fixing its exact look.
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x)
                drawn += img.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(drawn, 10);
    }
    // ТК-1 holds a pumping station and takes part in the calculation: two icons; ТК-5 none.
    EXPECT_EQ(Find<TTKam>(obTKam, QStringLiteral("ТК-1"))->PicsCount(), 2);
    EXPECT_EQ(Find<TTKam>(obTKam, QStringLiteral("ТК-5"))->PicsCount(), 0);
    // The chamber is loaded with network 0, unlike the elements which the tests here create in
    // network 1.
    EXPECT_EQ(Find<TTKam>(obTKam, QStringLiteral("ТК-1"))->IdNetwork(), 0);
    EXPECT_DOUBLE_EQ(Find<TGeoLabel>(obGeoLab, QStringLiteral("Репер 1"))->Geo(), 152.4);
    // The plot without a designation reads "Не задан".
    ASSERT_EQ(Man().Objects(obKadastr)->Count(), 1);
    EXPECT_EQ(Man().Objects(obKadastr)->Elements(0)->Caption(), QStringLiteral("Не задан"));
}

TEST_F(ElemsServer, ChamberSchemeOpenedAndDeletedOnlyWhenThereIsOne)
{
    Man().LoadSchem(0);
    auto *tk1 = Find<TTKam>(obTKam, QStringLiteral("ТК-1"));
    auto *tk2 = Find<TTKam>(obTKam, QStringLiteral("ТК-2"));
    ASSERT_TRUE(tk1 && tk2);
    QStringList opened;
    // Stands in for the window maker: it records the arguments as one line and returns null, which
    // the caller has to take as a window that could not be made.
    ElemWindowLinks.NewElemSchem = [&](TElemSchemKind Kind, int IdParent, const QString &Cap, int SchemId,
                                       bool ViewOnly) -> TElemSchemForm * {
        EXPECT_EQ(Kind, TElemSchemKind::stKamera);
        opened << QStringLiteral("%1 %2 %3 %4").arg(IdParent).arg(Cap).arg(SchemId).arg(ViewOnly);
        return nullptr;
    };
    // Access level 1 must reach the maker as view-only, the trailing 1 in the recorded line; level
    // 2 below turns it into 0.
    AccRules = {{QStringLiteral("dat_tk_schem"), 1, false}};
    // ТК-2 has no scheme, so the call has to end before the maker is reached; the empty list
    // proves it.
    EXPECT_EQ(tk2->OpenSchem(), nullptr);
    EXPECT_TRUE(opened.isEmpty());
    tk1->OpenSchem();
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1 ТК-1 1 1").arg(tk1->Id())});
    // Full access opens it for editing; without a caption object the scheme's own caption.
    AccRules = {{QStringLiteral("dat_tk_schem"), 2, false}};
    delete tk1->CapObj;
    // The pointer is cleared together with the delete, since the element and the DeleteCaption
    // hook would otherwise use freed memory.
    tk1->CapObj = nullptr;
    opened.clear();
    tk1->OpenSchem();
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1 Схема ТК-1 1 0").arg(tk1->Id())});
    // A window that could not be made is told, not passed over in silence.
    EXPECT_EQ(talk.Boxes, QStringList(2, QStringLiteral("Окно внутренней схемы не открыто: окно не было создано.")));
    talk.Boxes.clear();

    // No scheme: no question, nothing deleted.
    tk2->DeleteSchem();
    EXPECT_TRUE(talk.Questions.isEmpty());
    // Declined: nothing sent.
    talk.Answers = {false};
    tk1->DeleteSchem();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление внутренней схемы элемента! Продолжить?")});
    // The chamber ТК-1 has Id 2 in the demo data, hence the literal here and in the later queries.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemSchems WHERE IdElem = 2")).toInt(), 1);
    EXPECT_EQ(tk1->PicsCount(), 2);
    // Confirmed: the scheme goes, then the element's marks, and the icons empty.
    talk.Answers = {true};
    tk1->DeleteSchem();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemSchems WHERE IdElem = 2")).toInt(), 0);
    // The three marks are added up so that one query covers them: with no negative values, a sum
    // of 0 means each of them is 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PNS_Count + InCalc + REG_Count FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk1->Id()}).toInt(), 0);
    EXPECT_EQ(tk1->PicsCount(), 0);
    EXPECT_EQ(tk1->OpenSchem(), nullptr);
}

TEST_F(ElemsServer, SchemeDeletionRefusedWithoutTheRight)
{
    // Changes the rule in the server's own database, so the refusal below does not depend on the
    // client's AccRules.
    srv.Run([](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE ObjName = 'Dat_TK_Schem_Delete'"));
    });
    // A direct call of the deleting operations is refused on the server.
    int schem = 1, object = 1, network = 1;
    // Goes straight to the server call, past DeleteSchem and its question, so the client cannot be
    // what stops it.
    EXPECT_ANY_THROW(DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(schem), VarRef(object), VarRef(network), 0, 0, 3}));
    // The exception alone would not show that nothing was written; the row has to be there still.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemSchems WHERE IdElem = 2")).toInt(), 1);
    int elem = 2;
    EXPECT_ANY_THROW(DM->AppServer(QStringLiteral("ElemsSchems"), {elem, VarRef(object), network, elem, 0, 20}));
    // Same check for the second call: the chamber's mark keeps its value 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PNS_Count FROM Schem WHERE IdObject = 1 AND Id = 2")).toInt(), 1);
}

TEST_F(ElemsServer, ValveSavedTurnedAndLoadedTwiceKeepsItsPlaceAndAngle)
{
    TZadvizhka *z = NewValve({1000, 2000});
    z->Rotate(90);
    // Points of the turned sign, taken before the save, serve as the reference for both reloads.
    const TRealPointsArr turned = z->GetPoints();
    ASSERT_TRUE(z->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    // A positive id shows that the save gave the new element its number; the queries below need
    // it.
    ASSERT_GT(z->Id(), 0);
    // For a valve the Vid column holds the angle in degrees.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {z->Id()}).toInt(), 90);
    // Loaded twice without being made again: the same sign, not turned twice.
    for (int pass = 0; pass < 2; ++pass) {
        // One reload would not be enough: if loading turned points that are already turned, the
        // second pass would give 180 degrees instead of 90.
        SCOPED_TRACE(pass);
        Reload(z);
        EXPECT_NEAR(z->SignCentre().X, 1000, 1e-9);
        EXPECT_NEAR(z->SignCentre().Y, 2000, 1e-9);
        EXPECT_DOUBLE_EQ(z->StoredAngle(), 90);
        const TRealPointsArr now = z->GetPoints();
        // The sizes must agree before the loop indexes both arrays.
        ASSERT_EQ(now.size(), turned.size());
        for (size_t i = 0; i < turned.size(); ++i) {
            EXPECT_NEAR(now[i].X, turned[i].X, 1e-9);
            EXPECT_NEAR(now[i].Y, turned[i].Y, 1e-9);
        }
    }
    // The sign of size W x H turned a quarter about its centre: the vertex (0, 0) went to (W, 0)
    // relative to the unturned corner, as the rotation of the points gives.
    const double w = ObjTypes()[obZad].DefWidth, h = ObjTypes()[obZad].DefHeight;
    TRealPoint v0 = TRealPoint{0, 0};
    // The expected place is computed by rotation, because a quarter turn about the centre carries
    // corner to corner only when the width equals the height.
    v0.Rotate(w / 2, h / 2, -M_PI / 2);
    // The vertices are relative to Xo and Yo. Centre minus Xo minus half the width is the unturned
    // corner in that frame, so the difference is the vertex's offset from this corner.
    EXPECT_NEAR(z->Figure().vertexes[0].X - (z->SignCentre().X - z->Xo() - w / 2), v0.X, 1e-9);
    EXPECT_NEAR(z->Figure().vertexes[0].Y - (z->SignCentre().Y - z->Yo() - h / 2), v0.Y, 1e-9);
}

TEST_F(ElemsServer, ValveImportedFromShapefileRecordsComesBackAtTheSamePoint)
{
    // Asks for the interpreter first; when it is absent, the && skips the attempt to import the
    // module.
    const bool shapely = QFile::exists(QStringLiteral("/usr/bin/python3"))
                         && RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import shapely")})->ExitCode == 0;
    struct Case
    {
        const char *name;
        int kind;
        TVLShapeCoordPointsArr pts;
        TRealPoint expected; // filled from shapely when present
    };
    std::vector<Case> cases = {
        {"point", 1, {{1500.5, -2500.25}}, {1500.5, 2500.25}},
        {"open line", 3, {{0, 0}, {10, 0}, {10, -10}, {40, -25}}, {}},
        {"closed line", 3, {{0, 0}, {10, 0}, {10, -10}, {0, 0}}, {}},
        {"ring", 5, {{100, -100}, {160, -100}, {160, -130}, {100, -130}, {100, -100}}, {}},
    };
    if (shapely) {
        QString script = QStringLiteral("from shapely.geometry import LineString, LinearRing\n");
        for (const Case &c : cases) {
            // The point has its expected value in the table already; that leaves three cases for
            // the script.
            if (c.kind == 1)
                continue;
            QStringList pts;
            for (const TVLShapeCoordPoint &p : c.pts)
                pts << QStringLiteral("(%1,%2)").arg(p.X, 0, 'g', 17).arg(-p.Y, 0, 'g', 17);
            // An open chain is closed by its last segment: the ring's centroid.
            const bool closed = c.pts.front() == c.pts.back();
            script += QStringLiteral("g = %1([%2]).centroid\nprint(repr(g.x), repr(g.y))\n")
                          .arg(closed ? QStringLiteral("LineString") : QStringLiteral("LinearRing"), pts.join(QLatin1Char(',')));
        }
        const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
        const QStringList lines = r->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One output line per non-point case; a different number would pair centres with the wrong
        // cases.
        ASSERT_EQ(lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QStringList v = lines[i].split(QLatin1Char(' '));
            // The point is case 0 and was skipped, so output line i belongs to case i + 1.
            cases[size_t(i) + 1].expected = {v[0].toDouble(), v[1].toDouble()};
        }
    } else {
        std::cout << "python3-shapely is not installed: the centres are checked against their own values only\n";
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The valve starts at the origin in each case, so a matching centre must come from the
        // imported record.
        TZadvizhka *z = NewValve({0, 0});
        std::unique_ptr<TVLShapeObject> rec;
        if (c.kind == 1) {
            auto p = std::make_unique<TVLShapePoint>(nullptr, 1);
            p->SetPoint(c.pts[0].X, c.pts[0].Y);
            rec = std::move(p);
        } else {
            auto p = std::make_unique<TVLShapePartsObject>(nullptr, c.kind);
            p->AddPart(c.pts);
            rec = std::move(p);
        }
        z->GraphFromShape(*rec, false, 0);
        const TRealPoint imported = z->SignCentre();
        // Without shapely the three line and ring cases hold no real expected value, so just the
        // point is compared.
        if (shapely || c.kind == 1) {
            EXPECT_NEAR(imported.X, c.expected.X, 1e-9);
            EXPECT_NEAR(imported.Y, c.expected.Y, 1e-9);
        }
        ASSERT_TRUE(z->SaveToBase(false));
        Reload(z);
        // The valve must come back where the import put it. The tolerance is wider than above, as
        // the coordinates have been through the database.
        EXPECT_NEAR(z->SignCentre().X, imported.X, 1e-6);
        EXPECT_NEAR(z->SignCentre().Y, imported.Y, 1e-6);
    }
}

TEST_F(ElemsServer, CadastralPlotRowKeepsColourAndWidth)
{
    TKadastrObj *k = NewPlot({500, 600}, {{0, 0}, {50, 0}, {50, 40}, {0, 40}});
    k->SetColBorder(0x3366CC);
    k->SetTol(3.5);
    k->SetCaption(QStringLiteral("50:01:0001:77"));
    ASSERT_TRUE(k->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    const QVariantList row = {k->Id()};
    // The border colour is written to two columns, Color and ColorBorder, and both must hold it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Color FROM Schem WHERE IdObject = 1 AND Id = ?"), row).toInt(), 0x3366CC);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ColorBorder FROM Schem WHERE IdObject = 1 AND Id = ?"), row).toInt(), 0x3366CC);
    // A plot keeps its border width in the Angle column.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT Angle FROM Schem WHERE IdObject = 1 AND Id = ?"), row).toDouble(), 3.5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), row).toInt(), 0);
    // Colour and width are spoiled on purpose, so that the values found after the reload can only
    // have come from the row.
    k->SetColBorder(0);
    k->SetTol(1);
    Reload(k);
    EXPECT_EQ(k->ColBorder(), 0x3366CC);
    EXPECT_DOUBLE_EQ(k->Tol(), 3.5);
    EXPECT_EQ(k->PixCount(), 4);
}

TEST_F(ElemsServer, GeographicPointLongitudeAndLatitudeOnlyInAProjectedSystem)
{
    const int id = 5000;
    srv.Run([&](ServerEngine &e) {
        // The row is inserted directly and the object below gets the same id, which lets
        // AfterSaveToBase run on its own without a full save.
        e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer) VALUES (1, ?, 50, 1, 1)"), {id});
    });
    auto *g = static_cast<TGeoLabel *>(Man().Objects(obGeoLab)->Add(-1));
    g->SetId(id);
    g->SetIdKontur(1);
    // In the drawing Y grows downwards, so a northing of 6178901.234 m is stored with a minus.
    const TRealPoint at{412345.678, -6178901.234};
    g->SetPosition(at);
    TSystemCoord *oldView = ViewSystemCoord;
    TSystemCoord local(5, QStringLiteral("Условная"), QString(), 0, 1.0);
    TSystemCoord utm(3, QStringLiteral("WGS 84 / UTM zone 37N"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1.0);
    // The destructor restores the global even when an ASSERT leaves the test early. It is declared
    // after the two local systems, so it runs before they are destroyed and the global never
    // points at a dead one.
    struct Restore
    {
        TSystemCoord *old;
        ~Restore() { ViewSystemCoord = old; }
    } restore{oldView};

    ViewSystemCoord = &local;
    g->AfterSaveToBase();
    // With the first system active the call must write no row at all.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT COUNT(*) FROM GeoLabelsInfo")).toInt());

    ViewSystemCoord = &utm;
    g->AfterSaveToBase();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    const QString lon = Scalar(QStringLiteral("SELECT Lon FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    const QString lat = Scalar(QStringLiteral("SELECT Lat FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    // Counts the characters after the decimal point: the value is stored as text with eight
    // decimals.
    EXPECT_EQ(lon.section(QLatin1Char('.'), 1).size(), 8);
    const auto cs2cs = RunExternalToolFull(QStringLiteral("cs2cs"),
                                           {QStringLiteral("-f"), QStringLiteral("%.10f"), QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"),
                                            QStringLiteral("+datum=WGS84"), QStringLiteral("+units=m"), QStringLiteral("+no_defs"), QStringLiteral("+to"),
                                            QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84")},
                                           QStringLiteral("%1 %2\n").arg(at.X, 0, 'f', 6).arg(-at.Y, 0, 'f', 6));
    if (!cs2cs) {
        std::cout << "cs2cs is not installed: longitude and latitude are not cross-checked\n";
    } else {
        const QStringList v = cs2cs->Out.simplified().split(QLatin1Char(' '));
        ASSERT_GE(v.size(), 2) << cs2cs->Out.toStdString();
        // Rounding to eight decimals accounts for at most 5e-9 degrees, well inside this limit,
        // which is about a centimetre on the ground.
        EXPECT_NEAR(lon.toDouble(), v[0].toDouble(), 1e-7);
        EXPECT_NEAR(lat.toDouble(), v[1].toDouble(), 1e-7);
    }

    // A refused apply: the view-only role may not write them.
    srv.Run([](ServerEngine &e) { e.Db().Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE ObjName = 'fn_Edit'")); });
    // The point moves 100 m east, which changes the longitude by more than 0.001 degrees, so a
    // write that got through would be seen in the last check.
    g->SetPosition({at.X + 100, at.Y});
    // Drops earlier messages, so that the comparison below sees those of this call alone.
    talk.Clear();
    g->AfterSaveToBase();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы при сохранении Долготы/Широты элемента \"Географическая точка\"")});
    // The stored longitude must still be the one read before the move.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Lon FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {id}).toString(), lon);
}

TEST_F(ElemsServer, NodeMadeInAWasteZoneSavesItsZone)
{
    Man().ActiveNetwork = {1, nbWaste, QStringLiteral("ТКО"), true};
    // Zone 7 is the value to look for in the saved row; the node itself is never given it, so the
    // save must take it from the active zone.
    Man().ActiveTKO = {7, QStringLiteral("Зона 7"), 0};
    auto *u = static_cast<TUsel *>(Man().Objects(obUsel)->Add(-1));
    u->SetIdKontur(1);
    u->SetIdLayer(1);
    u->SetIdNetwork(1);
    u->SetPosition({300, 400});
    u->SetIsReady(true);
    ASSERT_TRUE(u->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    // For a node in a waste network Vid holds the zone, whereas the valve uses the same column for
    // its angle.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {u->Id()}).toInt(), 7);
}

TEST_F(ElemsServer, GeographicPointSaveWritesItsLongitudeAndLatitude)
{
    TSystemCoord utm(3, QStringLiteral("WGS 84 / UTM zone 37N"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1.0);
    // Restores both globals on any way out. As it is declared after utm, it runs before utm is
    // destroyed.
    struct Restore
    {
        TSystemCoord *view, *store;
        ~Restore()
        {
            ViewSystemCoord = view;
            SystemCoord = store;
        }
    } restore{ViewSystemCoord, SystemCoord};
    // View and storage use the same system, so the coordinates given to the object are also those
    // of the saved row.
    ViewSystemCoord = SystemCoord = &utm;
    auto *g = static_cast<TGeoLabel *>(Man().Objects(obGeoLab)->Add(-1));
    g->SetIdKontur(1);
    g->SetIdLayer(1);
    g->SetPosition({412345.678, -6178901.234});
    g->SetIsReady(true);
    // The full save is called here, not AfterSaveToBase, to show that saving leads to the
    // longitude and latitude being written.
    ASSERT_TRUE(g->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    // The expected texts come from the same system object, given Y with the drawing's sign; the
    // formatted strings must then match exactly.
    const RLatLon ll = utm.ToLatLon(412345.678, -6178901.234);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Lon FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {g->Id()}).toString(),
              QString::asprintf("%.8f", ll.lon));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Lat FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = ?"), {g->Id()}).toString(),
              QString::asprintf("%.8f", ll.lat));
}

} // namespace

// The rectangle of a saved element row is four integers, each side of the element's rectangle
// rounded to the nearest integer, a half to the even one: through the point element base (a
// chamber), the valve's own save and the polygon base (a cadastral plot), read back by sqlite3.
TEST_F(ElemsServer, SavedRectanglesAreIntegersRoundedHalfToEven)
{
    auto *tk = Man().Objects(obTKam)->Add(-1);
    tk->SetIdKontur(1);
    tk->SetIdLayer(1);
    tk->SetIdNetwork(1);
    tk->SetPosition({1000, 2001});
    TZadvizhka *valve = NewValve({1100, 2101});
    // The origin ends in .5 and the vertices are whole numbers, so the sides fall on halves: 501.5
    // and 551.5 across, 602.5 and 643.5 down.
    TKadastrObj *plot = NewPlot({501.5, 602.5}, {{0, 0}, {50, 0}, {50, 41}, {0, 41}});
    for (TSchemObject *o : std::initializer_list<TSchemObject *>{tk, valve, plot}) {
        SCOPED_TRACE(o->GetTypeInd());
        const TRealRect r = o->FrameRect();
        // Rules for rounding to nearest differ only on exact halves. If a default size changed and
        // a side were no longer a half, the test would prove nothing, so it stops here.
        for (double side : {r.Left, r.Right, r.Top, r.Bottom})
            ASSERT_EQ(std::fabs(side - std::floor(side)), 0.5) << "every side a half: " << side;
        ASSERT_TRUE(o->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
        // Reading typeof along with the values catches a side stored as 502.0, which would compare
        // equal as a number but is not an integer in the file.
        const auto stored = RunExternalTool(QStringLiteral("sqlite3"),
                                            {srv.DatabasePath(), QStringLiteral("SELECT typeof(XMin), typeof(XMax), typeof(YMin), typeof(YMax), "
                                                                                "XMin, XMax, YMin, YMax FROM Schem WHERE IdObject = 1 AND Id = %1;")
                                                                     .arg(o->Id())},
                                            QString());
        if (!stored)
            GTEST_SKIP() << "sqlite3 is not installed";
        const QString expected = QStringLiteral("integer|integer|integer|integer|%1|%2|%3|%4")
                                     .arg(qint64(RoundHalfEven(r.Left)))
                                     .arg(qint64(RoundHalfEven(r.Right)))
                                     .arg(qint64(RoundHalfEven(r.Top)))
                                     .arg(qint64(RoundHalfEven(r.Bottom)));
        EXPECT_EQ(stored->trimmed(), expected);
    }
    // The halves went both ways.
    EXPECT_EQ(RoundHalfEven(plot->FrameRect().Left), 502);
    EXPECT_EQ(RoundHalfEven(plot->FrameRect().Top), 602);
}
