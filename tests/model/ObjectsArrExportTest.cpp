// The MapInfo and shapefile exports of an object array against the stand-in server: queries of
// 50 ids, the columns and values of each field kind, rows of objects that are not loaded, the
// failure line, and the files read back by our readers and by GDAL.
#include "ExternalTool.h"
#include "ObjectModelTestKit.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "ServerEngine.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "model/MetaElements.h"
#include "schemcore/ModelMessages.h"
#include "shell/Globals.h"
#include <QTemporaryDir>

namespace {

// A point element that exports itself as a MapInfo point and a shapefile point.
class TExportPoint : public TTestShape<TSchemObject>
{
public:
    using TTestShape::TTestShape;
    TVLShapeObject *GraphToShape() const override
    {
        auto *p = new TVLShapePoint(nullptr, 1);   // the set that takes it adopts it
        // Y changes sign for the shapefile, while ExportMapInfo passes the point as it is.
        p->SetPoint(fXYPoint.X, -fXYPoint.Y, 0, 0);
        return p;
    }
    TMI_Object *ExportMapInfo(TMapInfoFile &f) override { return f.AddPoint(fXYPoint, 35, 0, 12); }
};

// Fills the server with 125 chambers, wraps its ClientQuery method to count calls, and points the
// global DM at a session of its own. Metadata is loaded from XML, and message lines are collected
// in lines so that failures can be checked.
struct ObjectsArrExport : ObjectModelFixture
{
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO TKTypes (Id, Caption) VALUES (1, 'Подземная'), (2, 'Надземная')");
            // Values are derived from the id so that a test can work out any row. The tests load
            // at most 120 chambers, which leaves rows on the server whose elements are not in the
            // array.
            for (int i = 1; i <= 125; ++i) {
                db.Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod) VALUES (1, ?, 3, ?, 0, ?)",
                        {i, 1 + i % 2, QStringLiteral("ТК-%1").arg(i)});
                db.Exec("INSERT INTO TkInfo (IdObject, Id, IdType, Dlina, KolLukov, Drenazh) VALUES (1, ?, ?, ?, ?, ?)",
                        {i, 1 + i % 2, 1.5 + i, i % 4, i % 2});
            }
            // every ClientQuery is counted
            const ServerMethod original = e.Methods().Find("ClientQuery")->method;
            // The wrapper keeps a copy of the original method and passes each call on to it, so
            // queries are still answered. It reaches the counter and the switch through static
            // functions, without capturing the fixture.
            e.Methods().Replace("ClientQuery", [original](MethodContext &c) {
                ++Calls();
                // Adds 125 to the id list in the query text, which makes the server return a row
                // the export did not ask for.
                if (ExtraRow())
                    c.Args()[0] = c.Str(0).replace("Schem.Id IN (", "Schem.Id IN (125,");
                return original(c);
            });
        });
        LogInTestDM(dm, srv.Port());
        savedDM = DM;
        DM = &dm;
        CurrObjectId = 1;
        meta.ReadUserParamsFromServer = false;
        MetaElements.ReadUserParamsFromServer = false;
        MetaElements.Load_XML();
        MetaElements.Fill();
        lines.clear();
        MessageLineHook = [this](const QString &t) { lines << t; };
        // Reset last, so queries made during the setup are not counted. Both values are static and
        // would otherwise carry over from the previous test.
        Calls() = 0;
        ExtraRow() = false;
    }
    void TearDown() override
    {
        // The hook captures this and must not outlive the fixture.
        MessageLineHook = nullptr;
        // The global must stop pointing at dm before that member is destroyed.
        DM = savedDM;
        CurrObjectId = -1;
        ObjectModelFixture::TearDown();
    }
    static int &Calls()
    {
        static int n = 0;
        return n;
    }
    static bool &ExtraRow()
    {
        static bool b = false;
        return b;
    }
    // Chambers 1..n loaded.
    TSchemObjectsArr &Chambers(int n)
    {
        // Ids start at 1 and indexes at 0, so Elements(2) is chamber 3 and Objects(6) in a file
        // read back is chamber 7.
        for (int i = 1; i <= n; ++i)
            Make<TExportPoint>(obTKam, i, i * 10, 5);
        return *ObjTypes()[obTKam].ObjectsArr;
    }

    TestServer srv;
    TDM dm;
    TDM *savedDM = nullptr;
    TMetaElementsManadger meta;
    QStringList lines;
    QTemporaryDir dir;
};

// The network passed to the exports. The tests look up the expected columns with the same 0 that
// is set as Base here.
TNetworkRec Heating()
{
    TNetworkRec n;
    n.Id = 1;
    n.Base = 0;
    return n;
}

} // namespace

TEST_F(ObjectsArrExport, MapInfoColumnsValuesAndQueriesOfFiftyIds)
{
    TSchemObjectsArr &a = Chambers(120);
    const QString path = dir.filePath("tk.mif");
    ExtraRow() = true;   // the server answers a row of element 125, which is not loaded
    ASSERT_TRUE(a.ExportToMapInfo(path, 0, Heating(), 0, true));
    // 120 ids go out as 50 + 50 + 20, hence three queries.
    EXPECT_EQ(Calls(), 3);
    EXPECT_TRUE(lines.isEmpty());

    TMapInfoFile back(nullptr, QStringLiteral(","));
    ASSERT_TRUE(back.Read(path)) << back.ErrorText().toStdString();
    // Still 120: the surplus row for element 125 neither adds an object nor makes the export fail.
    ASSERT_EQ(back.ObjectsCount(), 120);
    // columns: Id, then one per field of the kind in field order, typed by kind
    const TMetaElement *tk = MetaElements.GetElement(3, 0);
    // The order matters beyond the comparison: a position in this list also serves as the column
    // index when values are looked up below.
    QStringList expected{"Id integer"};
    for (const TMetaField &f : tk->GetFields(0))
        expected << f.ExpCod + QLatin1Char(' ')
                        + (f.aType == tpInt ? QStringLiteral("integer") : f.aType == tpFloat ? QStringLiteral("float") : QStringLiteral("char (%1)").arg(f.Size));
    QStringList got;
    for (const TMI_Column &c : back.Columns)
        got << c.name + QLatin1Char(' ') + c.tip;
    EXPECT_EQ(got, expected);
    // values of element 7: text, directory text, float, integer, boolean, dates
    const TMI_Object &o = *back.Objects(6);
    // Finds the column by its name in expected. The space in the pattern ends the name, so "Type"
    // cannot match a longer name that begins with it.
    const auto value = [&](const char *col) { return o.data.value(expected.indexOf(QRegularExpression(QStringLiteral("^%1 .*").arg(col)))); };
    EXPECT_EQ(value("Id"), "7");
    EXPECT_EQ(value("Name"), "ТК-7");
    // For i = 7 the setup stored type 1 + 7 % 2 = 2, length 1.5 + 7 = 8.5, hatches 7 % 4 = 3 and
    // drainage 7 % 2 = 1. Type 2 is written as its directory text.
    EXPECT_EQ(value("Type"), "Надземная");
    EXPECT_EQ(value("Length"), "8.5");
    EXPECT_EQ(value("Hatches"), "3");
    EXPECT_EQ(value("Drainage"), "1");
    // The setup inserts no dates, and a missing value is written as empty text.
    EXPECT_EQ(value("DateB"), "");

    // directory ids instead of texts
    ASSERT_TRUE(a.ExportToMapInfo(path, 0, Heating(), 0, false));
    TMapInfoFile ids(nullptr, QStringLiteral(","));
    ASSERT_TRUE(ids.Read(path));
    // The same element now carries the stored IdType, 2, in place of the text.
    EXPECT_EQ(ids.Objects(6)->data.value(expected.indexOf(QRegularExpression("^Type .*"))), "2");

    // The tool is optional: without it the result is empty and the test only logs that the check
    // was skipped.
    if (const auto r = RunExternalToolFull(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), path})) {
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
        EXPECT_TRUE(r->Out.contains("Feature Count: 120")) << r->Out.toStdString();
    } else {
        GTEST_LOG_(INFO) << "ogrinfo is absent: the GDAL cross-check is skipped";
    }
}

TEST_F(ObjectsArrExport, AreasAndTheFailureLine)
{
    TSchemObjectsArr &a = Chambers(10);
    // Marks chambers 3 and 5 in memory only. The server's rows hold contours 1 and 2, so finding
    // two objects below shows that the area is taken from the loaded elements.
    a.Elements(2)->SetIdKontur(5);
    a.Elements(4)->SetIdKontur(5);
    const QString path = dir.filePath("k.mif");
    ASSERT_TRUE(a.ExportToMapInfo(path, 1, Heating(), 5, true));
    TMapInfoFile k(nullptr, QStringLiteral(","));
    ASSERT_TRUE(k.Read(path));
    EXPECT_EQ(k.ObjectsCount(), 2);
    // nothing in the area: the file with its columns and no objects, and no query
    Calls() = 0;
    // No element is selected in this mode, so there are no ids to ask for. The export still
    // succeeds and overwrites the earlier file.
    ASSERT_TRUE(a.ExportToMapInfo(path, 2, Heating(), 0, true));
    EXPECT_EQ(Calls(), 0);
    TMapInfoFile none(nullptr, QStringLiteral(","));
    ASSERT_TRUE(none.Read(path));
    EXPECT_EQ(none.ObjectsCount(), 0);
    EXPECT_GT(none.FieldsCount(), 1);
    // a type without metadata for the kind
    TSchemObjectsArr &valves = Use<TExportPoint>(obZad);
    // Each of the two failing exports returns false and adds one message line; the successful ones
    // above added none.
    EXPECT_FALSE(valves.ExportToMapInfo(dir.filePath("z.mif"), 0, Heating(), 0, true));
    EXPECT_FALSE(valves.ExportToShape(dir.filePath("z.shp"), 0, Heating(), 0));
    EXPECT_EQ(lines, (QStringList{"Экспорт элементов типа \"Задвижка\" с ошибкой", "Экспорт элементов типа \"Задвижка\" с ошибкой"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("z.mif")));
}

TEST_F(ObjectsArrExport, ShapefileColumnsAndValues)
{
    TSchemObjectsArr &a = Chambers(60);
    const QString path = dir.filePath("tk");
    ASSERT_TRUE(a.ExportToShape(path, 0, Heating(), 0));
    // 60 ids make one query of 50 and one of 10.
    EXPECT_EQ(Calls(), 2);
    TVLShape back;
    ASSERT_TRUE(back.LoadFromFile(path)) << back.ErrorText().toStdString();
    ASSERT_EQ(back.ObjectsCount(), 60);
    const TMetaElement *tk = MetaElements.GetElement(3, 0);
    QStringList expected{"ID 1"};
    // Names are cut to 10 characters, the limit for a field name in a DBF table. Field types are 1
    // for integer, 2 for float and 0 for the rest.
    for (const TMetaField &f : tk->GetFields(0))
        expected << f.ExpCod.left(10) + QLatin1Char(' ') + QString::number(f.aType == tpInt ? 1 : f.aType == tpFloat ? 2 : 0);
    QStringList got;
    for (int i = 0; i < back.FieldsCount(); ++i)
        got << back.Fields(i).Name + QLatin1Char(' ') + QString::number(back.Fields(i).Tip);
    EXPECT_EQ(got, expected);
    const auto &rec = *back.Objects(6);
    // Looks the column up by its name as cut above, so a name longer than 10 characters has to be
    // given in its short form.
    const auto value = [&](const char *col) { return rec.DBValues.at(std::size_t(expected.indexOf(QRegularExpression(QStringLiteral("^%1 .*").arg(col))))); };
    EXPECT_EQ(value("ID").toInt(), 7);
    EXPECT_EQ(value("Name").toString(), "ТК-7");
    EXPECT_EQ(value("Type").toString(), "Надземная");
    EXPECT_DOUBLE_EQ(value("Length").toDouble(), 8.5);
    EXPECT_EQ(value("Hatches").toInt(), 3);
    if (const auto r = RunExternalToolFull(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), path + ".shp"})) {
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
        EXPECT_TRUE(r->Out.contains("Feature Count: 60")) << r->Out.toStdString();
    } else {
        GTEST_LOG_(INFO) << "ogrinfo is absent: the GDAL cross-check is skipped";
    }
}

TEST_F(ObjectsArrExport, AFormulaFieldGetsNoColumn)
{
    // Ids from 201 up stay clear of the 125 chambers that SetUp has already put into Schem.
    for (int i = 201; i <= 203; ++i)
        Make<TExportPoint>(obTruba, i);
    srv.Exec("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork) VALUES (1, 201, 2, 0), (1, 202, 2, 0), (1, 203, 2, 0)");
    srv.Exec("INSERT INTO UchInfo (IdObject, Id, Dlina) VALUES (1, 201, 10), (1, 202, 20), (1, 203, 30)");
    TSchemObjectsArr &a = *ObjTypes()[obTruba].ObjectsArr;
    ASSERT_TRUE(a.ExportToMapInfo(dir.filePath("p.mif"), 0, Heating(), 0, true));
    ASSERT_TRUE(a.ExportToShape(dir.filePath("p"), 0, Heating(), 0));
    TMapInfoFile mi(nullptr, QStringLiteral(","));
    ASSERT_TRUE(mi.Read(dir.filePath("p.mif")));
    TVLShape shp;
    ASSERT_TRUE(shp.LoadFromFile(dir.filePath("p")));
    // Counted over the element's own field list; the ASSERT makes sure there is a formula to leave
    // out, since otherwise the checks below would prove nothing.
    const int formulas = int(std::count_if(MetaElements.GetElement(2, 0)->Fields.begin(), MetaElements.GetElement(2, 0)->Fields.end(),
                                           [](const TMetaField &f) { return f.aType == tpFormula; }));
    ASSERT_EQ(formulas, 1);
    // One column per field plus the id column, less the single formula field.
    EXPECT_EQ(mi.FieldsCount(), int(MetaElements.GetElement(2, 0)->GetFields(0).size()) + 1 - formulas);
    EXPECT_EQ(shp.FieldsCount(), mi.FieldsCount());
    // The count alone would not tell which field was dropped, so the names are checked too.
    for (const TMI_Column &c : mi.Columns)
        EXPECT_NE(c.name, "Formula");
}
