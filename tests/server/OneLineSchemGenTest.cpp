// The generation of one-line schemes on the stand-in server: the layout of bars, lines and
// devices checked by python3 against a walk of its own over the stored network rows (the demo
// network and a branched one, with and without a voltage class and a device symbol); the lists
// of substations and their devices; a substation and a device added with their change list and
// the device's link; the refusals; a request failing half-way leaves nothing; the substation's
// place on the newest scheme.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The Id of the branched network that SetUp inserts; 6, used beside it in the tests, is the seeded
// demo network.
constexpr int kNet = 9;

// Googletest builds a new fixture for each test, so each one starts from its own server and
// database, and rows, triggers or schemes left by one test cannot reach another. The tests drive
// the server through Gen, then check the result with direct SQL on srv, with the list dataset read
// by Cods, or with the python3 walk.
struct OneLineGen : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Declared after srv because members are built in order and destroyed in reverse: the session
    // needs a running server when it opens and must go before the server does.
    std::unique_ptr<TestSession> admin = Admin(srv);
    int symbol = 0, style1 = 0, style2 = 0;

    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // session whose parameters were not saved.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        // A branched network: source S1 feeds A; A feeds B (two lines) and, through a support,
        // C; B and C are joined; C feeds D in another voltage class; source S2 also feeds D; E
        // is reached by nothing.
        srv.Exec(QStringLiteral("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (9, 'Электрическая сеть 2', 5, 1)"));
        srv.Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 9)"));
        srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork, Cod) VALUES (1, 16250, 302, 9, 'S1'), (1, 16251, 301, 9, 'A'), "
                                "(1, 16252, 301, 9, 'B'), (1, 16253, 301, 9, 'C'), (1, 16254, 301, 9, 'D'), (1, 16255, 303, 9, 'P'), "
                                "(1, 16256, 302, 9, 'S2'), (1, 16257, 301, 9, 'E')"));
        const int lines[][4] = {{16260, 310, 16250, 16251}, {16261, 311, 16251, 16252}, {16262, 310, 16251, 16255}, {16263, 310, 16255, 16253},
                                {16264, 311, 16252, 16253}, {16265, 310, 16253, 16254}, {16266, 311, 16256, 16254}, {16267, 310, 16252, 16251}};
        for (const auto &l : lines) {
            srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork, Cod) VALUES (1, ?, ?, 9, ?)"), {l[0], l[1], QStringLiteral("Л-%1").arg(l[0])});
            srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (1, ?, ?, ?, 100)"), {l[0], l[2], l[3]});
        }
        srv.Exec(QStringLiteral("INSERT INTO UClasses (Id, U) VALUES (16290, '10'), (16291, '0.4')"));
        srv.Exec(QStringLiteral("INSERT INTO EL_AirLineInfo (IdObject, Id, IdU) VALUES (1, 16265, 16291), (1, 16267, 16290)"));
        srv.Exec(QStringLiteral("INSERT INTO EL_KabLineInfo (IdObject, Id, IdU) VALUES (1, 16261, 16290), (1, 16264, 16290)"));
        srv.Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption) VALUES (805, 'Выключатель ОС')"));
        // The server assigns the Id, so the row just inserted is found as the highest one of its
        // type.
        symbol = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM Symbols WHERE ObjType = 805")).toInt();
        srv.Exec(QStringLiteral("INSERT INTO LineStyles (Caption) VALUES ('Воздушная'), ('Кабельная')"));
        style2 = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM LineStyles")).toInt();
        // Relies on the two styles having been inserted by one statement with consecutive Ids:
        // style1 is the overhead one, passed as ALS, and style2 the cable one, passed as KLS.
        style1 = style2 - 1;
    }

    // Builds the JSON text of the request. Extra goes in just before the closing brace, so it must
    // start with a comma, as in ",\"IdTP\":16257"; left empty, it still gives a valid object.
    static QString Params(int UId, int CASymb, int ALS, int KLS, const QString &Extra = QString())
    {
        return QStringLiteral("{\"UId\":%1,\"CASymb\":%2,\"ALS\":%3,\"KLS\":%4%5}").arg(UId).arg(CASymb).arg(ALS).arg(KLS).arg(Extra);
    }
    // Op picks the action: 1 lists the substations, 2 lists the devices of substation Id, 100
    // generates a scheme, 101 adds a substation and 102 a device to Schem. The arguments are also
    // read back from the outcome: the first holds the new scheme's Id after 100, the last the
    // change list after 101 and 102.
    TestSession::Outcome Gen(int Network, int Schem, int Op, const QString &P, int Id = 0)
    {
        return admin->Call(QStringLiteral("ElectricOneLineSchem"), {Id, 1, Network, Schem, 0, Op, P});
    }
    // The python3 walk over the stored rows agrees with scheme Schem; its counts.
    QJsonObject PythonAgrees(int Network, int Schem, int UId, int CASymb, int ALS, int KLS)
    {
        // The script gets the path of the server's database and positional arguments, so their
        // order here must match the one it reads: object, network, scheme, voltage class, device
        // symbol, overhead style, cable style.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/onelinegen/one_line_layout.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(Network), QString::number(Schem), QString::number(UId), QString::number(CASymb),
                                             QString::number(ALS), QString::number(KLS)});
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // After a failure the caller gets an empty object, whose counts read as 0.
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
    // "Id", "Cod" rows of the last list.
    QStringList Cods()
    {
        QStringList r;
        TClientDataSet &ds = admin->dm.cdsDop;
        // Closing first drops the rows of an earlier list, so that Open fetches those of the
        // latest call.
        ds.Close();
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            r << ds.FieldByName(u"Cod").AsString();
        ds.Close();
        return r;
    }
    int Count(const QString &Table)
    {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Table)).toInt();
    }
};

TEST_F(OneLineGen, TheLayoutAgreesWithAnIndependentWalk)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    struct Case
    {
        const char *name;
        int network, uid;
        bool device, styles;
        int bars, lines;
    };
    // For the branched network four bars are A, B, C and D, since E is reached by nothing. Four
    // lines equal the distinct joined pairs A-B, A-C, B-C and C-D, the double A-B link counting
    // once. With class 16291 only C-D remains, while the four bars stay.
    const Case cases[] = {
        {"demo network, nothing chosen", 6, 0, false, false, 2, 1},
        {"demo network, device and styles", 6, 0, true, true, 2, 1},
        {"branched network", kNet, 0, true, true, 4, 4},
        {"branched network, one voltage class", kNet, 16291, false, true, 4, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int casymb = k.device ? symbol : 0, als = k.styles ? style1 : 0, kls = k.styles ? style2 : 0;
        // Scheme 0 goes with operation 100, which creates the scheme and returns its Id.
        const auto o = Gen(k.network, 0, 100, Params(k.uid, casymb, als, kls));
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        const int schem = o.result.toInt();
        ASSERT_GT(schem, 0);
        EXPECT_EQ(o.args.value(0).toInt(), schem);
        // A generated scheme carries its own negated Id in IdElem, whereas a substation's own
        // scheme carries the substation's Id there. The comparison is done in SQL, so a missing
        // row reads as 0 and fails like a wrong value.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdElem = -Id AND IdNetwork = ? FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {k.network, schem}).toInt(), 1);
        const QJsonObject counts = PythonAgrees(k.network, schem, k.uid, casymb, als, kls);
        EXPECT_EQ(counts["bars"].toInt(), k.bars);
        EXPECT_EQ(counts["lines"].toInt(), k.lines);
        // A chosen symbol puts one device on each drawn line; without one there are none.
        EXPECT_EQ(counts["devices"].toInt(), k.device ? k.lines : 0);
    }
    // The demo's substations: ТП-1 in the first column, ТП-2 (fed through it) in the second,
    // joined by the cable.
    const QVariant tp2 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-2'"));
    // Pins the Id that the other tests pass as the literal 16200 for ТП-2.
    EXPECT_EQ(tp2.toInt(), 16200);
}

TEST_F(OneLineGen, ListsOfSubstationsAndTheirDevices)
{
    // The list holds the nodes of Tip 301 alone: the sources S1 and S2 and the node P are left
    // out. E is in it although no line reaches it, so listing does not depend on the walk that
    // lays out a scheme.
    ASSERT_FALSE(Gen(kNet, 0, 1, QString()).fault);
    EXPECT_EQ(Cods(), (QStringList{"A", "B", "C", "D", "E"}));
    // ТП-1's own scheme holds the breakers QF-1 and QF-2.
    const int tp1 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-1'")).toInt();
    ASSERT_FALSE(Gen(6, 0, 2, QString(), tp1).fault);
    EXPECT_EQ(Cods(), (QStringList{"QF-1", "QF-2"}));
    // A substation without a scheme of its own gives an empty list, not a fault.
    ASSERT_FALSE(Gen(6, 0, 2, QString(), 16200).fault);
    EXPECT_TRUE(Cods().isEmpty()) << "ТП-2 has no scheme";
}

TEST_F(OneLineGen, ASubstationAndADeviceAreAddedWithTheirChangeList)
{
    const auto made = Gen(kNet, 0, 100, Params(0, 0, 0, 0));
    ASSERT_FALSE(made.fault) << made.text.toStdString();
    const int schem = made.result.toInt();
    // E is on no scheme yet; placed at (200, 150) mm.
    const auto tp = Gen(kNet, schem, 101, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16257,\"TPX\":200,\"TPY\":150")));
    // The change list comes back in the argument that carried the request, so args 6 is JSON in
    // both directions.
    ASSERT_FALSE(tp.fault) << tp.text.toStdString();
    const QJsonArray elems = QJsonDocument::fromJson(tp.args.value(6).toString().toUtf8()).object()["Elems"].toArray();
    // One substation makes two elements, and the bar, Tip 850, comes first; the checks below take
    // its Id from that position.
    ASSERT_EQ(elems.size(), 2);
    EXPECT_EQ(elems[0].toObject()["Tip"].toInt(), 850);
    EXPECT_EQ(elems[1].toObject()["Tip"].toInt(), 1000);
    const int bar = elems[0].toObject()["Id"].toInt();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdSchem = ? AND Caption = 'E' FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {schem, bar}).toInt(), 1);
    // LinkId is what ties the drawn bar to the network's substation. The last test finds a bar by
    // the same column.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT LinkId FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?"), {bar}).toInt(), 16257);
    // Comparing the stored bytes through hex() makes the check exact, with no rounding tolerance.
    // SQLite's hex() writes capital letters, so the expected text must as well.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT hex(XY) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {bar}).toString(),
              QStringLiteral("00000000000069400000000000C0624000000000008071400000000000C06240"));
    // Twice: refused, nothing more stored.
    const int rows = Count(QStringLiteral("ElemsSchemsContent"));
    // The coordinates differ from the first call's, which shows that the refusal goes by the
    // substation and not by its place.
    const auto again = Gen(kNet, schem, 101, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16257,\"TPX\":0,\"TPY\":0")));
    EXPECT_TRUE(again.fault);
    EXPECT_EQ(again.text, QStringLiteral("ТП \"E\" уже есть на схеме"));
    EXPECT_EQ(Count(QStringLiteral("ElemsSchemsContent")), rows);

    // The breaker QF-2 of ТП-1's own scheme onto the demo network's scheme.
    const auto demo = Gen(6, 0, 100, Params(0, 0, 0, 0));
    ASSERT_FALSE(demo.fault);
    const int tp1 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-1'")).toInt();
    // The breaker is looked up through the scheme whose IdElem is ТП-1, so that an element with
    // the same caption on another scheme is not taken instead.
    const int qf2 = srv.Scalar(QStringLiteral("SELECT e.Id FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject AND s.Id = e.IdSchem "
                                              "WHERE e.IdObject = 1 AND s.IdElem = ? AND e.Caption = 'QF-2'"),
                               {tp1})
                        .toInt();
    const int own = srv.Scalar(QStringLiteral("SELECT IdSchem FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {qf2}).toInt();
    // IdCA is the Id of an element on the substation's own scheme, not of a Schem row. The new
    // element on the demo scheme is a separate row that points back to it.
    const auto ca = Gen(6, demo.result.toInt(), 102,
                        Params(0, symbol, 0, 0, QStringLiteral(",\"IdTP\":%1,\"IdCA\":%2,\"TPX\":40,\"TPY\":90").arg(tp1).arg(qf2)));
    ASSERT_FALSE(ca.fault) << ca.text.toStdString();
    const QJsonArray dev = QJsonDocument::fromJson(ca.args.value(6).toString().toUtf8()).object()["Elems"].toArray();
    ASSERT_EQ(dev.size(), 1);
    EXPECT_EQ(dev[0].toObject()["Tip"].toInt(), 805);
    const int device = dev[0].toObject()["Id"].toInt();
    // Caption and Vid are checked in one query. SQL concatenation with NULL gives NULL, so either
    // value missing fails the comparison too.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption || ':' || Vid FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {device}).toString(),
              QStringLiteral("QF-2:%1").arg(symbol));
    // The card of the device reads the link to QF-2 of the substation's scheme.
    int id = device, object = 1, network = 6, sch = demo.result.toInt(), tip = 805;
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {id, object, network, sch, tip, 31}).fault);
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Close();
    ds.Open();
    ASSERT_FALSE(ds.IsEmpty());
    EXPECT_EQ(ds.FieldByName(u"LinkId").AsInteger(), qf2);
    // The link names the scheme as well as the element: own is ТП-1's scheme, not the demo scheme
    // on which the device now stands.
    EXPECT_EQ(ds.FieldByName(u"LinkIdSchem").AsInteger(), own);
    ds.Close();
}

TEST_F(OneLineGen, RefusalsStoreNothing)
{
    const auto made = Gen(kNet, 0, 100, Params(0, 0, 0, 0));
    ASSERT_FALSE(made.fault);
    const int schem = made.result.toInt();
    // The counts are taken after one successful generation, which the cases for operations 101 and
    // 102 need as their target.
    const int rows = Count(QStringLiteral("ElemsSchemsContent")), schems = Count(QStringLiteral("ElemSchems"));
    struct Case
    {
        int network, schem, op;
        QString params, message;
    };
    // Each case breaks one thing and keeps what comes before it valid. 1.5 is a number but not a
    // whole one, 16250 is in network 9 but is a source and not a substation, and 16257 is a real
    // substation, so the refusal there is about scheme 1.
    const Case cases[] = {
        {kNet, 0, 100, QStringLiteral("не JSON"), QStringLiteral("Неверные параметры создания схемы")},
        {kNet, 0, 100, QStringLiteral("{\"UId\":1.5}"), QStringLiteral("Неверный параметр создания схемы \"UId\"")},
        {kNet, 0, 100, Params(0, 999999, 0, 0), QStringLiteral("Символ коммутационного аппарата 999999 не найден")},
        {kNet, 0, 100, Params(0, 0, 999999, 0), QStringLiteral("Стиль линии 999999 не найден")},
        {77, 0, 100, Params(0, 0, 0, 0), QStringLiteral("Сеть 77 не найдена в объекте")},
        {kNet, schem, 101, Params(0, 0, 0, 0), QStringLiteral("Не задана ТП")},
        {kNet, schem, 101, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16250")), QStringLiteral("ТП 16250 не найдена в сети")},
        {kNet, 1, 101, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16257")), QStringLiteral("Однолинейная схема 1 не найдена")},
        {kNet, schem, 102, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16251")), QStringLiteral("Не задан коммутационный аппарат")},
        {kNet, schem, 102, Params(0, 0, 0, 0, QStringLiteral(",\"IdTP\":16251,\"IdCA\":5")),
         QStringLiteral("Коммутационный аппарат 5 не найден на схеме ТП \"A\"")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.params.toStdString());
        const auto o = Gen(k.network, k.schem, k.op, k.params);
        EXPECT_TRUE(o.fault);
        // The whole message is compared, so a change of wording on the server must be repeated in
        // the table above.
        EXPECT_EQ(o.text, k.message);
    }
    // Checked once after the loop: a row stored by any of the refused calls would show here,
    // though not which call stored it.
    EXPECT_EQ(Count(QStringLiteral("ElemsSchemsContent")), rows);
    EXPECT_EQ(Count(QStringLiteral("ElemSchems")), schems);
    // A viewer may list but not generate.
    auto viewer = Viewer(srv);
    EXPECT_FALSE(viewer->Call(QStringLiteral("ElectricOneLineSchem"), {0, 1, kNet, 0, 0, 1, QString()}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("ElectricOneLineSchem"), {0, 1, kNet, 0, 0, 100, Params(0, 0, 0, 0)}).fault);
    EXPECT_EQ(Count(QStringLiteral("ElemSchems")), schems);
}

TEST_F(OneLineGen, AGenerationFailingHalfWayLeavesNothing)
{
    // The lines cannot be written: the bars made before them go too.
    srv.Exec(QStringLiteral("CREATE TRIGGER NoOneLineLines BEFORE INSERT ON ElemsSchemsContent WHEN NEW.Tip = 831 "
                            "BEGIN SELECT RAISE(ABORT, 'lines refused'); END"));
    // Four tables are counted, because a leftover layer or state row would not show in the counts
    // of schemes and elements.
    const int rows = Count(QStringLiteral("ElemsSchemsContent")), schems = Count(QStringLiteral("ElemSchems")),
              layers = Count(QStringLiteral("ElemsSchemsLayers")), states = Count(QStringLiteral("ElemsSchemsState"));
    EXPECT_TRUE(Gen(kNet, 0, 100, Params(0, 0, 0, 0)).fault);
    EXPECT_EQ(Count(QStringLiteral("ElemsSchemsContent")), rows);
    EXPECT_EQ(Count(QStringLiteral("ElemSchems")), schems);
    EXPECT_EQ(Count(QStringLiteral("ElemsSchemsLayers")), layers);
    EXPECT_EQ(Count(QStringLiteral("ElemsSchemsState")), states);
}

TEST_F(OneLineGen, TheSubstationIsShownOnTheNewestSchemeHoldingIt)
{
    // Asks operation 202 where a substation is drawn and returns "scheme element Tip" as one
    // string, or an empty one when there is no row. Network and scheme are passed as 0, so the
    // substation's Id is all the server has to go by.
    const auto place = [&](int Tp) {
        int id = Tp, object = 1;
        EXPECT_FALSE(admin->Call(QStringLiteral("ElectricOneLineSchem"), {id, object, 0, 0, 0, 202, QString()}).fault);
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        ds.Open();
        const QString r = ds.IsEmpty() ? QString()
                                       : QStringLiteral("%1 %2 %3").arg(ds.FieldByName(u"IdSchem").AsInteger()).arg(ds.FieldByName(u"Id").AsInteger())
                                             .arg(ds.FieldByName(u"Tip").AsInteger());
        ds.Close();
        return r;
    };
    EXPECT_EQ(place(16200), QString()) << "ТП-2 is on no scheme";
    const auto made = Gen(6, 0, 100, Params(0, 0, 0, 0));
    ASSERT_FALSE(made.fault);
    const int schem = made.result.toInt();
    // The expected bar is found by SQL alone, through the LinkId of its state row, so the answer
    // of operation 202 is not checked against itself.
    const int bar = srv.Scalar(QStringLiteral("SELECT e.Id FROM ElemsSchemsContent e JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
                                              "WHERE e.IdObject = 1 AND e.IdSchem = ? AND e.Tip = 850 AND s.LinkId = 16200"),
                               {schem})
                        .toInt();
    EXPECT_EQ(place(16200), QStringLiteral("%1 %2 850").arg(schem).arg(bar));
    // Substation 0 gives an empty answer without a fault; place itself expects the call to
    // succeed.
    EXPECT_EQ(place(0), QString());
}

} // namespace
