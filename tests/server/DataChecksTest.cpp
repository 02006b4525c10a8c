// The network checks of the stand-in on the demo network with faults put in: every finding set
// equals python3's recomputation from the rows sqlite3 reads, in the three kinds of scope; the
// marked elements by kind; the cadastral plot of a building, with the rights it needs.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct DataChecks : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);

    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    int KonturOf(int Id) { return srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(); }

    // An element of network Net in the contour of ТК-1, with its edge row when it has ends.
    void Add(int Id, int Tip, int Net, const char *Cod, std::optional<std::pair<int, int>> Ends = std::nullopt)
    {
        srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod) VALUES (1, ?, ?, ?, ?, ?)"),
                 {Id, Tip, KonturOf(IdOf("ТК-1")), Net, QString::fromUtf8(Cod)});
        if (Ends)
            srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, ?, ?, ?)"), {Id, Ends->first, Ends->second});
    }

    // The faults every check finds: a piece of pipe no source reaches, an unknown and an empty
    // end, a lone consumer and chamber, a pipe shut on both lines, a coupling with three sections.
    void PutFaults()
    {
        Add(15900, 3, 1, "ТК-остров-1");
        Add(15901, 3, 1, "ТК-остров-2");
        Add(15902, 2, 1, "", std::pair{15900, 15901});
        Add(15903, 2, 1, "", std::pair{15901, 987654});
        Add(15904, 2, 1, "", std::pair{15900, 0});
        Add(15905, 1, 1, "Одинокий дом");
        Add(15906, 3, 1, "ТК-одна");
        // A dead end off ТК-1.
        Add(15909, 3, 1, "ТК-тупик");
        Add(15915, 2, 1, "", std::pair{IdOf("ТК-1"), 15909});
        const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(u.Id) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                                   "WHERE u.IdObject = 1 AND s.Tip = 2 AND s.IdNetwork = 1")).toInt();
        srv.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES "
                                "(1, 15907, 0, ?1, 1, 0, 0, 1), (1, 15908, 0, ?1, 0, 1, 1, 0)"),
                 {pipe});
        Add(15910, 304, 6, "М-1");
        Add(15911, 301, 6, "ТП-остров");
        for (int i = 0; i < 3; ++i)
            Add(15912 + i, 311, 6, "", std::pair{15910, i == 0 ? 15911 : 0});
    }

    QVector<int> Server(int Net, int By, int Scope, int Mode)
    {
        TClientDataSet &ds = admin->dm.cdsSpisok;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("GetProblemElements"), {Net, By, Scope, Mode});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QVector<int> ids;
        if (o.fault)
            return ids;
        ds.Open();
        const char *idField = Mode == 42 ? "ParID" : Mode == 43 ? "Id" : "ID";
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QString::fromLatin1(idField)).AsInteger();
        ds.Close();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QVector<int> Python(int Net, int Mode, const QString &Scope)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/datachecks/problem_elements.py"), srv.DatabasePath(),
                                             QStringLiteral("1"), QString::number(Net), QString::number(Mode), Scope});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        QVector<int> ids;
        if (py)
            for (const QString &line : py->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                ids << line.toInt();
        return ids;
    }
};

TEST_F(DataChecks, EveryCheckFindsWhatPythonFindsInEachScope)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    PutFaults();
    const int source = IdOf("Котельная №1"), kontur = KonturOf(IdOf("ТК-1"));
    struct Scope
    {
        int by, id;
        QString py;
    } scopes[] = {{0, 0, QStringLiteral("all")},
                  {0, kontur, QStringLiteral("kontur:%1").arg(kontur)},
                  {0, -kontur, QStringLiteral("kontur:%1").arg(kontur)},
                  {1, source, QStringLiteral("source:%1").arg(source)}};
    struct Check
    {
        int net, mode;
        bool found; // the faults put in show in the whole network
    } checks[] = {{1, 2, true}, {1, 22, true}, {1, 1, true}, {1, 8, true}, {1, 3, true}, {1, 202, false}, {6, 40, true}, {6, 42, true}};
    for (const Scope &s : scopes)
        for (const Check &c : checks) {
            SCOPED_TRACE(QStringLiteral("mode %1, %2").arg(c.mode).arg(s.py).toStdString());
            const QVector<int> got = Server(c.net, s.by, s.id, c.mode);
            EXPECT_EQ(got, Python(c.net, c.mode, s.py));
            if (s.id == 0 && c.found)
                EXPECT_FALSE(got.isEmpty());
        }
    // The dead ends of the boiler house's network; the island's chambers are not in it.
    const QVector<int> ends = Server(1, 1, source, 202);
    EXPECT_TRUE(ends.contains(15909));
    EXPECT_FALSE(ends.contains(15900));
    EXPECT_TRUE(Server(1, 0, 0, 8).contains(15902));
    const QVector<int> badEnds = Server(1, 0, 0, 2);
    EXPECT_TRUE(badEnds.contains(15903) && badEnds.contains(15904) && !badEnds.contains(15902));
    // A substation no one-line scheme shows, and internal-scheme checks with no findings yet.
    EXPECT_TRUE(Server(6, 0, 0, 43).contains(15911));
    EXPECT_TRUE(Server(1, 0, 0, 30).isEmpty());
    EXPECT_TRUE(admin->Call(QStringLiteral("GetProblemElements"), {1, 0, 0, 77}).fault);
}

TEST_F(DataChecks, PipeRowsCarryTheirEndCaptionsAndAnotherObjectsRowsStayOut)
{
    PutFaults();
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ds.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("GetProblemElements"), {1, 0, 0, 2}).fault);
    ds.Open();
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 15903));
    EXPECT_EQ(ds.FieldByName(u"Cod_NU").AsString(), QStringLiteral("ТК-остров-2"));
    EXPECT_EQ(ds.FieldByName(u"SchemID_KU").AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName(u"Kusel").AsInteger(), 987654);
    ds.Close();
    // Rows of another object never come, whatever the network id says.
    srv.Exec(QStringLiteral("INSERT INTO Objects (Id, Caption) VALUES (77, 'Чужой')"));
    srv.Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (77, 1)"));
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork, Cod) VALUES (77, 5, 1, 1, 'Чужой дом')"));
    EXPECT_FALSE(Server(1, 0, 0, 1).contains(5));
}

TEST_F(DataChecks, MarkedElementsComeByKindWithTheirNotes)
{
    const int tk3 = IdOf("ТК-3");
    const int consumer = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 1")).toInt();
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1")).toInt();
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO PassUtoch (IdObject, Id, CheckInfo) VALUES (1, ?, 'Проверить адрес'), (1, ?, 'Проверить диаметр')"),
             {consumer, pipe});
    TClientDataSet &ds = admin->dm.cdsDop;
    struct Case
    {
        int mode, id;
        const char *idField, *note;
    } cases[] = {{1, consumer, "ID", "Проверить адрес"}, {2, pipe, "Id", "Проверить диаметр"}, {3, tk3, "Id", "Уточнить тип камеры на месте"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ds.Close();
        const auto o = admin->Call(QStringLiteral("Utochnenie"), {0, 1, 1, 0, c.mode});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.idField)).AsInteger(), c.id);
        EXPECT_EQ(ds.FieldByName(u"CheckInfo").AsString(), QString::fromUtf8(c.note));
    }
    ds.Close();
    // Only the session's object is read.
    EXPECT_TRUE(admin->Call(QStringLiteral("Utochnenie"), {0, 2, 1, 0, 3}).fault);
}

TEST_F(DataChecks, APlotGoesIntoTheBuildingRowOfTheConsumersAddressAtTheRightLevel)
{
    const int plot = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 60")).toInt();
    ASSERT_GT(plot, 0);
    const int consumer = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IFNULL(IdAddr, 0) > 0")).toInt();
    const int addr = srv.Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {consumer}).toInt();
    const auto kadastr = [&] {
        return srv.Scalar(QStringLiteral("SELECT Kadastr FROM BuildingInfo WHERE IdObject = 1 AND Id = (SELECT MIN(Id) FROM BuildingInfo "
                                         "WHERE IdObject = 1 AND IdAddr = ?)"),
                          {addr});
    };
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '' WHERE IdObject = 1 AND IdAddr = ?"), {addr});
    // The viewer may not; an unknown plot and a consumer without an address are refused.
    auto viewer = Viewer(srv);
    EXPECT_TRUE(viewer->Call(QStringLiteral("BuildingInfo"), {consumer, plot, 0, 6}).fault);
    EXPECT_EQ(kadastr().toString(), QString());
    EXPECT_TRUE(admin->Call(QStringLiteral("BuildingInfo"), {consumer, 987654, 0, 6}).fault);
    Add(15920, 1, 1, "Без адреса");
    EXPECT_TRUE(admin->Call(QStringLiteral("BuildingInfo"), {15920, plot, 0, 6}).fault);
    const auto o = admin->Call(QStringLiteral("BuildingInfo"), {consumer, plot, 0, 6});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // The plot's number is kept, as the plot card's "Строения" keeps it.
    const QString number = srv.Scalar(QStringLiteral("SELECT IFNULL(NULLIF(TRIM(k.KadNum), ''), p.Cod) FROM Schem p LEFT JOIN KadastrInfo k "
                                                     "ON k.IdObject = p.IdObject AND k.Id = p.Id WHERE p.IdObject = 1 AND p.Id = ?"),
                                      {plot})
                               .toString();
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(kadastr().toString(), number);
}

} // namespace

TEST(BuildingPlotUpgrade, RowsNamingAPlotByItsIdTakeItsNumberOnce)
{
    SqlDb db;
    db.Open(QStringLiteral(":memory:"));
    db.Exec(QStringLiteral("CREATE TABLE SchemaSteps (Name TEXT PRIMARY KEY);"
                           "CREATE TABLE Schem (IdObject INTEGER, Id INTEGER, Tip INTEGER, Cod TEXT);"
                           "INSERT INTO Schem VALUES (1, 7, 60, 'Участок 7'), (1, 8, 60, 'Участок 8'), (1, 9, 1, 'Дом'), (2, 7, 60, 'Чужой');"
                           "CREATE TABLE KadastrInfo (IdObject INTEGER, Id INTEGER, KadNum TEXT, Area REAL);"
                           "INSERT INTO KadastrInfo VALUES (1, 7, '66:41:0102003:15', 0), (1, 8, ' ', 0);"
                           "CREATE TABLE BuildingInfo (IdObject INTEGER, Id INTEGER, Kadastr TEXT);"));
    // (object, stored, kept): a plot's id by its cadastral number, else its name; an id of no
    // plot of the object, a number and free text stay.
    const struct
    {
        int object;
        const char *stored, *kept;
    } rows[] = {{1, "7", "66:41:0102003:15"}, {1, " 8 ", "Участок 8"}, {1, "9", "9"},         {2, "8", "8"},
                {2, "7", "Чужой"},            {1, "7a", "7a"},           {1, "", ""},           {1, "66:41:1", "66:41:1"}};
    int id = 0;
    for (const auto &r : rows)
        db.Exec(QStringLiteral("INSERT INTO BuildingInfo VALUES (?, ?, ?)"), {r.object, ++id, QString::fromUtf8(r.stored)});
    QFile f(QStringLiteral(":/schema/730_building_plot_number.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    db.ExecScript(script);
    // A second run (a later script changed) keeps what the users wrote since: a plot's name
    // that happens to be an id stays text.
    db.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '8' WHERE Id = 1"));
    db.ExecScript(script);
    id = 0;
    for (const auto &r : rows) {
        ++id;
        const QString expected = id == 1 ? QStringLiteral("8") : QString::fromUtf8(r.kept);
        EXPECT_EQ(db.Scalar(QStringLiteral("SELECT Kadastr FROM BuildingInfo WHERE Id = ?"), {id}).toString(), expected) << r.stored;
    }
}
