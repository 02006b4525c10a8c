// The element import against the stand-in server: statement texts of each group kind, elements
// made per record or per part, result lines, keep-alive calls, values stored bound, refused
// statements, MIF parts and parameter set files.
#include "SchemServerKit.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "exchange/forms/ImportRun.h"
#include "exchange/forms/ImportShapeForm.h"
#include "model/MetaElements.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ImportRun : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        // These rows must exist before the metadata is read below. They become the import fields
        // ПП_41 of buildings (ObjType 5) and ПП_42 of pipes (ObjType 2), which the tests name
        // through CodOfUser.
        srv.Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType) VALUES (41, 5, 'Материал стен', 0), (42, 2, 'Изоляция', 0)");
        Man().ActiveKontur.Id = 1;
        MetaElements.ReadUserParamsFromServer = true;
        MetaElements.Load_XML();
        MetaElements.Fill();
        calls.Query = [](const QString &Sql) { return DM->AppServer(QStringLiteral("ClientQuery"), {Sql}).toInt(); };
        calls.Live = [this] { ++lives; };
        // Stands in for a directory lookup: "Жилое" has the id 42, and every other text gives 0.
        calls.Dictionary = [](const TMetaField &, const QString &Text) { return Text == QStringLiteral("Жилое") ? 42 : 0; };
        // Keeps the number of records done at each report; the second argument is ignored.
        calls.Progress = [this](int Done, int) { progress << Done; };
    }
    // The field list of a type with templates by code.
    TFieldNodes FieldsOf(TObjType Type, const QMap<QString, QString> &Templates)
    {
        // Takes the complete import field list of the type in its metadata order, then fills in
        // templates by code. A code missing from the map gets an empty string, which makes no
        // statement, so a test names just the fields it wants written.
        TFieldNodes f = ImportFieldsOf(ObjTypes()[Type].TypeInd, nbHeating);
        for (imp::TFieldNode &n : f)
            n.Value = Templates.value(n.MetaField->GetCod());
        return f;
    }
    // Records of two parts each, with the column NAME.
    void Polylines(TVLShape &Shape, const QStringList &Names)
    {
        // The single column must be declared before records are added, since DBValues holds one
        // value per column in the same order.
        Shape.CreateNew(QStringLiteral("lines"), 3);
        Shape.AddField({QStringLiteral("NAME"), 0, 20});
        for (int i = 0; i < Names.size(); ++i) {
            auto rec = std::make_unique<TVLShapePartsObject>(&Shape, 3);
            // Record i is shifted by i along X and has two parallel lines, at Y 0 and Y 5. The
            // record is built whole and then moved into the shape, which owns it from there on.
            rec->AddPart({{0.0 + i, 0}, {10.0 + i, 0}});
            rec->AddPart({{0.0 + i, 5}, {10.0 + i, 5}});
            rec->DBValues = {Names[i]};
            Shape.AddObject(std::move(rec));
        }
    }
    // Counts the elements of one type in object 1. The tests call it before and after an import
    // and compare the difference, so rows the fixture already holds do not matter.
    int Before(int Tip) { return srv.Scalar("SELECT count(*) FROM Schem WHERE IdObject = 1 AND Tip = ?", {Tip}).toInt(); }

    TImportCalls calls;
    int lives = 0;
    QList<int> progress;
};

QString CodOfUser(int Id) { return QStringLiteral("ПП_%1").arg(Id); }

} // namespace

TEST_F(ImportRun, EachGroupKindMakesItsStatement)
{
    const QMap<QString, QString> record{{"FLOORS", "5"}, {"KIND", "Жилое"}, {"EMPTY", ""}, {"WALL", "O'Brien"}, {"DATE", "2020-01-01"}};
    const TImportValueGetter getter = [&](const QString &c) { return record.value(c); };
    // Each row gives one template and the exact statement it must make. [#FLOORS] is replaced by 5
    // from the record; [#KIND] reads "Жилое", which the directory callback turns into 42; an empty
    // value becomes null even with blanks around the template. Quotes belong to the template, and
    // an apostrophe inside them is doubled, so O'Brien is written as O''Brien. A user parameter
    // makes an INSERT instead of an UPDATE.
    const struct
    {
        const char *cod;
        const char *value;
        const char *text;
    } cases[] = {
        {"Этажн", "[#FLOORS]", "UPDATE BuildingInfo SET Etazh=5 WHERE Id=77 AND IdObject=1"},
        {"Назн", "[#KIND]", "UPDATE BuildingInfo SET Nazn=42 WHERE Id=77 AND IdObject=1"},
        {"Назн", " [#EMPTY] ", "UPDATE BuildingInfo SET Nazn=null WHERE Id=77 AND IdObject=1"},
        {"ПДатаН", "'[#DATE]'", "UPDATE Schem_1 SET DateB='2020-01-01' WHERE Id=77"},
        {"ПП_41", "'[#WALL]'", "INSERT DopParamsValues(Id,IdObject,IdParam,sValue) VALUES(77,1,41,'O''Brien')\r\n"},
    };
    for (const auto &c : cases) {
        const TFieldNodes fields = FieldsOf(obBuild, {{QString::fromUtf8(c.cod), QString::fromUtf8(c.value)}});
        const TQueryTables groups = MakeQueryGroups(fields);
        ASSERT_EQ(groups.size(), 1u) << c.cod;
        EXPECT_EQ(ImportQueryText(groups[0], fields, 77, 1, getter, calls.Dictionary), QString::fromUtf8(c.text)) << c.cod;
    }
    // Blank templates make no group; one table's fields share one update, in field order.
    EXPECT_TRUE(MakeQueryGroups(FieldsOf(obBuild, {{"Этажн", "  "}})).empty());
    // Etazh comes before God in the update because FieldsOf keeps the metadata order; the order of
    // the templates in the map plays no part. The user parameter lives in another table and
    // therefore forms a second group, an insert.
    const TFieldNodes two = FieldsOf(obBuild, {{"ГодП", "1970"}, {"Этажн", "[#FLOORS]"}, {CodOfUser(41), "'a'"}});
    const TQueryTables groups = MakeQueryGroups(two);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ImportQueryText(groups[0], two, 7, 1, getter, calls.Dictionary), "UPDATE BuildingInfo SET Etazh=5,God=1970 WHERE Id=7 AND IdObject=1");
    EXPECT_TRUE(groups[1].IsInsert);
}

TEST_F(ImportRun, PartsMakeElementsOfALineTypeAndOneOfAPolygonType)
{
    TVLShape shape;
    Polylines(shape, {"a", "b'c", "d"});
    const int pipes = Before(2), buildings = Before(5);
    // Three records of two parts make six pipes. Each pipe has one statement, so there are six
    // result lines, and the number in a line is the record's index, which repeats for both parts.
    const QStringList asLines = RunImport(*ShapeImportSource(shape), obTruba, FieldsOf(obTruba, {{CodOfUser(42), "'[#NAME]'"}}), 1, calls);
    EXPECT_EQ(asLines, (QStringList{"[успешно] 0", "[успешно] 0", "[успешно] 1", "[успешно] 1", "[успешно] 2", "[успешно] 2"}));
    EXPECT_EQ(Before(2) - pipes, 6);
    // A building takes the whole record, so three records make three elements. The two templates
    // go to different tables, which gives 3 × 2 = 6 result lines.
    const QStringList asPolygons =
        RunImport(*ShapeImportSource(shape), obBuild, FieldsOf(obBuild, {{CodOfUser(41), "'[#NAME]'"}, {"ПДатаН", "'2021-03-04'"}}), 1, calls);
    EXPECT_EQ(asPolygons.size(), 6);
    EXPECT_EQ(Before(5) - buildings, 3);
    // the values landed as they were read, the apostrophe included
    EXPECT_EQ(srv.Scalar("SELECT group_concat(sValue, '|') FROM (SELECT sValue FROM DopParamsValues WHERE IdParam = 41 ORDER BY Id)").toString(), "a|b'c|d");
    // The join proves that the parameter rows carry the ids of pipes that were really created, one
    // row for each of the six.
    EXPECT_EQ(srv.Scalar("SELECT count(*) FROM DopParamsValues v JOIN Schem s ON s.IdObject = v.IdObject AND s.Id = v.Id "
                         "WHERE v.IdParam = 42 AND s.Tip = 2")
                  .toInt(),
              6);
    EXPECT_EQ(srv.Scalar("SELECT count(*) FROM Schem WHERE Tip = 5 AND DateB LIKE '2021-03-04%'").toInt(), 3);
    // Two imports of three records each: a run calls Live once even when it is far below a
    // thousand records.
    EXPECT_EQ(lives, 2);
}

TEST_F(ImportRun, ARefusedStatementIsReportedAndTheImportGoesOn)
{
    TVLShape shape;
    // The template for ГодП below has no quotes, so the text is placed in the statement as it
    // stands. 1970 is a valid number there, while the second name is not.
    Polylines(shape, {"1970", "1); DROP TABLE Schem; --"});
    // a value that is no literal: the server refuses the second record's statement
    const QStringList lines = RunImport(*ShapeImportSource(shape), obBuild, FieldsOf(obBuild, {{"ГодП", "[#NAME]"}, {CodOfUser(41), "'x'"}}), 1, calls);
    // Each record makes a building update and a parameter insert, in that order. The first update
    // finds no row, the second is refused, and both inserts still succeed. Note that the "not
    // found" line has no blank before the index.
    EXPECT_EQ(lines, (QStringList{"[не найден]0", "[успешно] 0", "[не удачно] 1", "[успешно] 1"}));
    EXPECT_EQ(srv.Scalar("SELECT count(*) FROM DopParamsValues WHERE IdParam = 41").toInt(), 2);
    EXPECT_GT(srv.Scalar("SELECT count(*) FROM Schem").toInt(), 0);
}

TEST_F(ImportRun, KeepAliveEveryThousandRecordsAndProgressWithIt)
{
    TVLShape shape;
    shape.CreateNew(QStringLiteral("points"), 1);
    for (int i = 0; i < 2500; ++i) {
        auto p = std::make_unique<TVLShapePoint>(&shape, 1);
        p->SetPoint(i, -i);
        shape.AddObject(std::move(p));
    }
    const int before = Before(3);
    // Without templates there are no statements and so no result lines, yet the 2500 elements are
    // still created.
    const QStringList lines = RunImport(*ShapeImportSource(shape), obTKam, FieldsOf(obTKam, {}), 1, calls);
    EXPECT_TRUE(lines.isEmpty());
    // 2500 records take three calls, one for each thousand begun.
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(Before(3) - before, 2500);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.back(), 2500);
    // The last report must equal the total, and no gap between reports may exceed a thousand
    // records.
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i] - progress[i - 1], 1000);
}

TEST_F(ImportRun, MapInfoPartsByTypeGeometry)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    // Two objects: a region of two separate triangles, and a collection holding a point and a
    // two-vertex polyline.
    QString mif = QStringLiteral("Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                                 "Columns 1\n  Name Char(20)\nData\n\n"
                                 "Region 2\n 4\n0 0\n0 10\n10 10\n0 0\n 4\n50 50\n50 60\n60 60\n50 50\n"
                                 "Collection 2\n  Point 5 5\n  Pline 2\n5 5\n6 6\n");
    mif.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The text is plain ASCII, so Latin-1 loses nothing. The second argument carries one row of
    // column values per object.
    ASSERT_TRUE(f.ReadFromBytes(mif.toLatin1(), "\"r\"\r\n\"c\"\r\n")) << f.ErrorText().toStdString();
    const struct
    {
        TObjType type;
        int tip;
        int made;
    } cases[] = {{obBuild, 5, 2}, {obTKam, 3, 2 + 2}, {obTruba, 2, 2 + 2}};
    // Buildings get one element per object, 2 in all. Chambers and pipes get one per part: two
    // from the region and two from the collection.
    for (const auto &c : cases) {
        const int before = Before(c.tip);
        RunImport(*MapInfoImportSource(f), c.type, {}, 1, calls);
        EXPECT_EQ(Before(c.tip) - before, c.made) << int(c.type);
    }
}

TEST(ImportParamSet, FilesThatAreNoSetAreRefused)
{
    const char *bad[] = {"", "not json", "[1,2]", "{\"Items\":[]}", "{\"ActObj\":\"5\",\"Items\":[]}", "{\"ActObj\":5,\"Items\":{}}",
                         "{\"ActObj\":5,\"Items\":[{\"Cod\":1,\"Value\":\"x\"}]}", "{\"ActObj\":5,\"Items\":[\"x\"]}"};
    for (const char *t : bad) {
        TImportParamSet s;
        // A value that no input contains, so the check after the call shows that a refused file
        // leaves the caller's set unchanged.
        s.ActObj = 9;
        EXPECT_FALSE(ReadParamSet(QByteArray(t), s)) << t;
        EXPECT_EQ(s.ActObj, 9) << t;
    }
    TImportParamSet s;
    // The code is written with blanks around it and in capitals; it must still find the field
    // whose alias is "код".
    ASSERT_TRUE(ReadParamSet("{\"ActObj\":3,\"Items\":[{\"Cod\":\" КОД \",\"Value\":\"'[#N]'\"}]}", s));
    TMetaField cod, other;
    cod.Alies = QStringLiteral("код");
    other.FieldCap = QStringLiteral("Other");
    // The nodes point to the two local fields, which therefore have to outlive the list.
    TFieldNodes fields{{&other, {}}, {&cod, {}}};
    ApplyParamSet(s, fields);
    EXPECT_EQ(s.ActObj, 3);
    EXPECT_EQ(fields[0].Value, QString());
    EXPECT_EQ(fields[1].Value, "'[#N]'");
    // written back: only the fields with a template
    TImportParamSet back;
    // The field without a template is dropped, and the code written is the field's own "код", not
    // the spelling of the set that was loaded.
    ASSERT_TRUE(ReadParamSet(ParamSetText(3, fields), back));
    ASSERT_EQ(back.Items.size(), 1u);
    EXPECT_EQ(back.Items[0], (std::pair<QString, QString>{"код", "'[#N]'"}));
}

TEST_F(ImportRun, AParameterSetSelectsItsTypeFirst)
{
    QTemporaryDir dir;
    const QString set = dir.filePath("set.json"), bad = dir.filePath("bad.json"), shp = dir.filePath("broken.shp");
    QFile f(set);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("{\"ActObj\":5,\"Items\":[{\"Cod\":\"этажн\",\"Value\":\"[#FLOORS]\"}]}").toUtf8());
    f.close();
    QFile b(bad), s(shp);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && s.open(QIODevice::WriteOnly));
    b.write("{");
    s.write("not a shapefile");
    b.close();
    s.close();
    QString next;
    // The hook captures next by reference, so assigning next decides which file the following
    // click opens, without a dialog.
    TImportForm::ChooseFile = [&](QWidget *, bool, const QString &) { return next; };
    auto *form = new TImportShapeForm;
    form->show();
    const int tkam = form->ObjTypeCB->findData(ObjTypes()[obTKam].TypeInd);
    ASSERT_GE(tkam, 0);
    // Starts from the chamber type, so that loading a set for type 5 has to switch the form to
    // buildings before its templates can find their fields.
    form->ObjTypeCB->setCurrentIndex(tkam);
    next = set;
    form->LoadParamsBtn->click();
    EXPECT_EQ(form->ActiveObj(), ObjTypes()[obBuild].TypeInd);
    EXPECT_EQ(form->ObjTypeCB->currentText(), ObjTypes()[obBuild].Cap);
    const auto floors = std::find_if(form->Fields.begin(), form->Fields.end(), [](const imp::TFieldNode &n) { return n.MetaField->GetCod() == "Этажн"; });
    ASSERT_NE(floors, form->Fields.end());
    EXPECT_EQ(floors->Value, "[#FLOORS]");
    // a damaged set file and a damaged shapefile: their messages, nothing changed
    next = bad;
    form->LoadParamsBtn->click();
    // The list is compared whole, which also shows that loading the good set raised no message.
    EXPECT_EQ(talk.Boxes, QStringList{"Файл набора параметров не прочитан: " + bad});
    // Uses the iterator taken before the failed load, so it depends on that load leaving Fields in
    // place.
    EXPECT_EQ(floors->Value, "[#FLOORS]");
    next = shp;
    form->OpenBtn->click();
    EXPECT_EQ(form->StateLabel->text(), "Ошибка загрузки файла!");
    EXPECT_FALSE(form->ImportBtn->isEnabled());
    delete form;
    // The hook is static and refers to locals of this test, so it must be cleared before they go
    // out of scope.
    TImportForm::ChooseFile = nullptr;
}
