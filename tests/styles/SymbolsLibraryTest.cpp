// The symbols library against the stand-in server: loading, saving, synchronisation and the .vls
// exchange files.
#include "ExternalTool.h"
#include "StylesTestKit.h"
#include "ServerSession.h"
#include "platform/core/TextError.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Runs the symbols library against a database the tests fill themselves: rows go in by SQL,
// SymbolsManadger loads them into sections by type, and saving, synchronising, export and import
// are then checked both on the objects in memory and on the stored rows. SymbolJson supplies a
// drawing with one figure, which Seed puts into its rows, so a figure count of 1 shows that a
// drawing was read. Seed also empties the table, so it comes before Load and before the row
// counts. SymbolsManadger and DM are shared by the whole program, which is why tests check that
// the datasets are closed again after use.
QString SymbolJson(const char *caption = "Круг")
{
    return QStringLiteral(R"({"Xo":0,"Yo":0,"elems":[{"Type":1,"Caption":"%1","pCol":255,"pWidth":0.3,"vCount":2,)"
                          R"("V":[{"x":-2,"y":-2},{"x":2,"y":2}],"bCol":65280,"Fill":true}]})")
        .arg(QString::fromUtf8(caption));
}

struct SymbolsLibrary : StylesServerTest
{
    // Replaces the demo symbols with rows of these types; returns their ids in order.
    QVector<int> Seed(std::initializer_list<int> types)
    {
        Exec(QStringLiteral("DELETE FROM Symbols"));
        QVector<int> ids;
        int n = 0;
        for (int t : types) {
            // Captions are numbered from 1 in the order of the types: Seed({5, 3}) stores "Символ
            // 1" with type 5 and "Символ 2" with type 3. The scale flag 1 and base scale 2000 are
            // values that later checks expect back.
            Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption, IsScale, BaseScale, Params) VALUES (?, ?, 1, 2000, ?)"),
                 {t, QStringLiteral("Символ %1").arg(++n), SymbolJson()});
            // The new id is taken as the largest in the table, which holds while ids grow and
            // nothing else inserts between the two statements.
            ids << Scalar(QStringLiteral("SELECT MAX(Id) FROM Symbols")).toInt();
        }
        return ids;
    }
    // Lists the types in the order the manager holds its sections, so one comparison covers both
    // which sections exist and how they are ordered.
    QVector<int> SectionTypes()
    {
        QVector<int> t;
        for (const TObjTypeSymbols &s : SymbolsManadger.Symbols)
            t << s.aType;
        return t;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SymbolsLibrary, LoadBuildsSectionsInFirstMetOrder)
{
    // Has to exist before Load, so that the line about the unreadable row is collected in
    // msgs.Lines.
    TUserTalk msgs;
    // A repeated type joins the section it already has, so 5, 3, 5, 0, 3 gives the sections 5, 3,
    // 0. Type 0 gets a section like the others.
    const QVector<int> ids = Seed({5, 3, 5, 0, 3});
    Exec(QStringLiteral("UPDATE Symbols SET Params = '{broken' WHERE Id = ?"), {ids[3]});
    SymbolsManadger.Load();
    EXPECT_EQ(SectionTypes(), (QVector<int>{5, 3, 0}));
    // Asserted rather than expected, because the next line indexes element 1. That element is
    // ids[2], the second row of type 5, so a section keeps the order of its rows.
    ASSERT_EQ(SymbolsManadger.GetByType(5).size(), 2);
    EXPECT_EQ(SymbolsManadger.GetByType(5)[1]->Id(), ids[2]);
    EXPECT_EQ(SymbolsManadger.GetByType(3).size(), 2);
    EXPECT_TRUE(SymbolsManadger.GetByType(7).isEmpty());
    // by type and id only in its own section
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(3, ids[0]), nullptr);
    ASSERT_NE(SymbolsManadger.GetById(ids[0]), nullptr);
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(5, ids[0]), SymbolsManadger.GetById(ids[0]));
    EXPECT_EQ(SymbolsManadger.GetById(ids[0])->Caption(), QStringLiteral("Символ 1"));
    EXPECT_EQ(SymbolsManadger.GetById(ids[0])->BaseScale(), 2000);
    EXPECT_EQ(SymbolsManadger.GetById(ids[0])->Figures().size(), 1u);
    // the unreadable row: an empty symbol and a line naming it; the rest loaded
    ASSERT_NE(SymbolsManadger.GetById(ids[3]), nullptr);
    EXPECT_TRUE(SymbolsManadger.GetById(ids[3])->Figures().empty());
    ASSERT_EQ(msgs.Lines.size(), 1);
    EXPECT_TRUE(msgs.Lines[0].contains(QString::number(ids[3])));
    // The shared dataset must be closed after Load even though one row could not be read.
    EXPECT_FALSE(DM->cdsSpisok.Active());
}

// Follows a single TSymbol through insert, update and re-reading. It is never handed to the
// manager, so only its own exchange with the table is tested.
TEST_F(SymbolsLibrary, SaveToDBStoresNewAndChangedSymbols)
{
    // An empty list just clears the table. The count of 1 further down therefore proves that the
    // second save updated the row instead of adding another.
    Seed({});
    TSymbol s;
    ASSERT_TRUE(s.FromJSON(SymbolJson()));
    s.SetCaption(QStringLiteral("Колодец"));
    s.SetIsScaled(false);
    s.SetBaseScale(1000);
    ASSERT_TRUE(s.SaveToDB(3));
    // The first save gives the symbol the id of its new row. The queries below look the row up by
    // it, so the test stops here without one.
    ASSERT_GT(s.Id(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ObjType FROM Symbols WHERE Id = ?"), {s.Id()}).toInt(), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM Symbols WHERE Id = ?"), {s.Id()}).toString(), QStringLiteral("Колодец"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsScale FROM Symbols WHERE Id = ?"), {s.Id()}).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Params FROM Symbols WHERE Id = ?"), {s.Id()}).toString(), s.ToJSON());
    QImage pic;
    // Saving also stores a picture of the symbol, which must decode as a BMP and measure 50 by 50
    // pixels.
    ASSERT_TRUE(pic.loadFromData(Scalar(QStringLiteral("SELECT Pic FROM Symbols WHERE Id = ?"), {s.Id()}).toByteArray(), "BMP"));
    EXPECT_EQ(pic.size(), QSize(50, 50));
    EXPECT_FALSE(DM->cdsSpisok.Active());

    const int id = s.Id();
    s.SetCaption(QStringLiteral("Колодец 2"));
    ASSERT_TRUE(s.SaveToDB(99)); // the type only counts for a new symbol
    EXPECT_EQ(s.Id(), id);
    EXPECT_EQ(Count(QStringLiteral("Symbols")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM Symbols WHERE Id = ?"), {id}).toString(), QStringLiteral("Колодец 2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ObjType FROM Symbols WHERE Id = ?"), {id}).toInt(), 3);

    // re-read in place
    Exec(QStringLiteral("UPDATE Symbols SET Caption = 'Снаружи', BaseScale = 7 WHERE Id = ?"), {id});
    // The row was changed by SQL behind the object's back, so the new caption and scale can only
    // come from Update reading the table.
    s.Update();
    EXPECT_EQ(s.Caption(), QStringLiteral("Снаружи"));
    EXPECT_EQ(s.BaseScale(), 7);
}

// A refused save must give the user one message, the symbol's own box, without a second one from
// the general reporter of the dataset.
TEST_F(SymbolsLibrary, RefusedSaveIsReportedOnce)
{
    const QVector<int> ids = Seed({3});
    // read-only rights: the row opens, its update is refused
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Spravochnik_Symbols'"));
    TUserTalk msgs;
    int general = 0;
    // The reporter is a static member shared by the datasets, so the previous one is kept here and
    // put back after the save. The replacement only counts its calls.
    auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, [&](const TClientDataSet &, int, const QStringList &) { ++general; });
    SymbolsManadger.Load();
    TSymbol *s = SymbolsManadger.GetById(ids[0]);
    ASSERT_NE(s, nullptr);
    s->SetCaption(QStringLiteral("Нельзя"));
    EXPECT_FALSE(s->SaveToDB(3));
    TClientDataSet::ApplyErrorReporter = saved;
    EXPECT_EQ(msgs.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
    EXPECT_EQ(general, 0);
    // The new caption lives in memory only; the row still has the one given by Seed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM Symbols WHERE Id = ?"), {ids[0]}).toString(), QStringLiteral("Символ 1"));
    EXPECT_FALSE(DM->cdsSpisok.Active());
}

// Synhro brings other users' changes into a loaded library: changed symbols are read again into
// their existing objects, new ones join their section or open one, and symbols deleted elsewhere
// stay. Pointers taken before the call are expected to remain usable.
TEST_F(SymbolsLibrary, SynhroUpdatesInPlaceAndAdds)
{
    const QVector<int> ids = Seed({3, 3, 5});
    SymbolsManadger.Load();
    TSymbol *first = SymbolsManadger.GetById(ids[0]);
    ASSERT_NE(first, nullptr);
    SymbolsManadger.Synhro(); // nothing changed by others since the login
    EXPECT_EQ(SymbolsManadger.GetById(ids[0]), first);

    auto other = SecondAdmin();
    int added = 0, elsewhere = 0;
    As(*other, [&] {
        TSymbol s;
        s.SetId(ids[0]);
        // The id is enough for Update to fill a blank symbol from the row. The 0 passed to
        // SaveToDB below has no effect on an existing row, so the symbol stays in section 3.
        s.Update();
        s.SetCaption(QStringLiteral("Изменён другим"));
        ASSERT_TRUE(s.SaveToDB(0));
        TSymbol n;
        // The figure set here is counted after Synhro, to show that the drawing arrives along with
        // the caption.
        n.FromJSON(SymbolJson("Новый"));
        n.SetCaption(QStringLiteral("Новый в разделе 5"));
        ASSERT_TRUE(n.SaveToDB(5));
        added = n.Id();
        TSymbol e;
        e.SetCaption(QStringLiteral("Новый раздел"));
        // No section has type 77 yet, so Synhro must open one after the existing two: 3, 5, 77.
        // This symbol has no drawing, which must not prevent the save.
        ASSERT_TRUE(e.SaveToDB(77));
        elsewhere = e.Id();
        DM->AppServer(QStringLiteral("Symbols"), {ids[1], QString(), 3});
    });
    // Three seeded rows, two inserts and one deletion leave 4, so the other session's work is in
    // the table before Synhro is called.
    EXPECT_EQ(Count(QStringLiteral("Symbols")), 4);

    SymbolsManadger.Synhro();
    EXPECT_EQ(SymbolsManadger.GetById(ids[0]), first); // the same object...
    EXPECT_EQ(first->Caption(), QStringLiteral("Изменён другим")); // ...read again
    EXPECT_EQ(SectionTypes(), (QVector<int>{3, 5, 77}));
    ASSERT_NE(SymbolsManadger.GetByTypeAndId(5, added), nullptr);
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(5, added)->Figures().size(), 1u);
    EXPECT_NE(SymbolsManadger.GetByTypeAndId(77, elsewhere), nullptr);
    EXPECT_NE(SymbolsManadger.GetById(ids[1]), nullptr); // deleted on the server, kept here
    // The seeded symbol and the one added by the other session; neither may appear twice.
    EXPECT_EQ(SymbolsManadger.GetByType(5).size(), 2);
    EXPECT_FALSE(DM->cdsSynhro.Active());

    // the next call answers only what changed since this one (once the clock has passed the last
    // change: a change within the millisecond of a call may come twice, never not at all)
    const QString last = Scalar(QStringLiteral("SELECT MAX(WhenUpdated) FROM Symbols")).toString();
    // Polls until the server's mark has passed the newest change. The marks are compared as
    // strings, which follows time only while both use one fixed-width format with the larger units
    // first.
    while (ServerTimeMark() <= last) {
    }
    // This call moves the starting point past the earlier changes. The caption set next exists
    // only in memory, so if the following Synhro fetched the row again, "Изменён другим" would
    // overwrite it.
    SymbolsManadger.Synhro();
    first->SetCaption(QStringLiteral("Здесь"));
    SymbolsManadger.Synhro();
    EXPECT_EQ(first->Caption(), QStringLiteral("Здесь"));
}

TEST_F(SymbolsLibrary, AddNewAndUpdateById)
{
    const QVector<int> ids = Seed({3});
    SymbolsManadger.Load();
    // The row appears after Load, with a type the library has no section for and with empty
    // Params. AddNew has to read it by id, open section 12 and accept the missing drawing.
    Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption, Params) VALUES (12, 'Шайба', '')"));
    const int id = Scalar(QStringLiteral("SELECT MAX(Id) FROM Symbols")).toInt();
    TSymbol *s = SymbolsManadger.AddNew(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(12, id), s);
    EXPECT_EQ(s->PivotsCount(), 0);
    EXPECT_FALSE(DM->cdsSpisok.Active());

    TSymbol *old = SymbolsManadger.GetById(ids[0]);
    Exec(QStringLiteral("UPDATE Symbols SET Caption = 'Другой' WHERE Id = ?"), {ids[0]});
    SymbolsManadger.UpdateById(ids[0]);
    // UpdateById reads into the object already held, so the pointer stays the same while the
    // caption changes.
    EXPECT_EQ(SymbolsManadger.GetById(ids[0]), old);
    EXPECT_EQ(old->Caption(), QStringLiteral("Другой"));
    SymbolsManadger.UpdateById(987654); // absent: nothing
}

// Sends a symbol out to a file and back in as a new row of the same type. It also pins the text of
// the file: printable ASCII on one line, with no mark at the start and no spaces between tokens.
TEST_F(SymbolsLibrary, ExportThenImportGivesAnEqualSymbolWithANewId)
{
    const QVector<int> ids = Seed({15});
    SymbolsManadger.Load();
    TSymbol *s = SymbolsManadger.GetById(ids[0]);
    // One caption tries both file names and JSON: a slash, quotes, a tab and Cyrillic letters.
    s->SetCaption(QStringLiteral("Гидрант/ПГ \"1\"\tновый"));
    // The layer, the pivot and the caption are never saved to the row, so the export has to write
    // the object in memory.
    s->AddLayer(2)->Cod = QStringLiteral("work");
    s->AddPivot({3, 4}, QStringLiteral("вых"));
    SymbolsManadger.ExportSymbol(ids[0], dir.path());
    // The slash, each quote and the tab become one underscore apiece, while the space stays. The
    // quoted 1 followed by a tab therefore turns into _1__.
    const QString file = dir.filePath(QStringLiteral("Гидрант_ПГ _1__новый.vls"));
    ASSERT_TRUE(QFile::exists(file)) << QDir(dir.path()).entryList().join(',').toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Letting through only codes 32 to 127 means that control characters and Cyrillic letters must
    // be written as escapes.
    for (char c : bytes)
        ASSERT_TRUE(uchar(c) < 128 && uchar(c) >= 32) << "byte " << int(uchar(c));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Г is written as the escape 0413 and the slash is escaped too, which JSON permits but does
    // not demand. The comparison holds the exporter to this exact spelling.
    EXPECT_TRUE(bytes.contains("\"Cap\":\"\\u0413\\u0438\\u0434\\u0440\\u0430\\u043d\\u0442\\/\\u041f\\u0413 \\\"1\\\"\\t\\u043d"))
        << bytes.constData();
    // Matches an escape whose hex digits include a capital A to F after at most three others.
    // There must be none: н is 043d, not 043D.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\\\u[0-9a-f]{0,3}[A-F]")).match(QString::fromLatin1(bytes)).hasMatch());
    EXPECT_FALSE(bytes.contains(": ") || bytes.contains(", ")); // no whitespace between tokens
    EXPECT_FALSE(bytes.contains('\n'));

    const int rows = Count(QStringLiteral("Symbols"));
    TSymbol *imported = SymbolsManadger.ImportSymbol(file);
    ASSERT_NE(imported, nullptr);
    EXPECT_NE(imported->Id(), ids[0]);
    EXPECT_GT(imported->Id(), 0);
    EXPECT_EQ(Count(QStringLiteral("Symbols")), rows + 1);
    // Equal JSON covers the drawing with its added layer and pivot; caption, scaling flag and base
    // scale are compared separately.
    EXPECT_EQ(imported->ToJSON(), s->ToJSON());
    EXPECT_EQ(imported->Caption(), s->Caption());
    EXPECT_EQ(imported->IsScaled(), s->IsScaled());
    EXPECT_EQ(imported->BaseScale(), 2000);
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(15, imported->Id()), imported);
    // the stored row too
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ObjType FROM Symbols WHERE Id = ?"), {imported->Id()}).toInt(), 15);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Params FROM Symbols WHERE Id = ?"), {imported->Id()}).toString(), s->ToJSON());
    // twice: two symbols
    ASSERT_NE(SymbolsManadger.ImportSymbol(file), nullptr);
    EXPECT_EQ(Count(QStringLiteral("Symbols")), rows + 2);

    // python's strict JSON reader decodes the same object
    const auto out = RunExternalTool(QStringLiteral("python3"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("import json,sys;d=json.load(open(sys.argv[1],encoding='ascii'));"
                                                     "print(json.dumps(d,ensure_ascii=True))"),
                                      file},
                                     QString());
    // The checks above have already run. Without Python only the comparison below is lost, though
    // the test is then reported as skipped unless something failed earlier.
    if (!out) {
        GTEST_SKIP() << "python3 is not installed: the .vls text is not cross-checked";
    }
    // Builds the expected content of the file: the drawing, with caption, type, scaling flag and
    // base scale set under the keys the file uses.
    QJsonObject o = s->ToJSONObject();
    o.insert(QStringLiteral("Cap"), s->Caption());
    o.insert(QStringLiteral("Tip"), 15);
    o.insert(QStringLiteral("IsScaled"), s->IsScaled());
    o.insert(QStringLiteral("BaseScale"), 2000);
    // Objects are compared by keys and values, so the order in which Python prints the keys does
    // not matter.
    EXPECT_EQ(QJsonDocument::fromJson(out->toUtf8()).object(), o) << out->toStdString();
}

// File names are made from captions, so a caption must not be able to lead the export out of the
// folder it was given.
TEST_F(SymbolsLibrary, ExportNamesStayInTheChosenFolder)
{
    const QVector<int> ids = Seed({0, 0, 0});
    SymbolsManadger.Load();
    SymbolsManadger.GetById(ids[0])->SetCaption(QStringLiteral("../x"));
    SymbolsManadger.GetById(ids[1])->SetCaption(QStringLiteral(".."));
    SymbolsManadger.GetById(ids[2])->SetCaption(QStringLiteral("  "));
    const QString inner = dir.filePath(QStringLiteral("inner"));
    ASSERT_TRUE(QDir().mkpath(inner));
    SymbolsManadger.ExportSymbol(ids[0], inner);
    // Only the slash is replaced: "../x" becomes the plain name .._x.vls in inner, and nothing
    // appears one level up.
    EXPECT_TRUE(QFile::exists(QDir(inner).filePath(QStringLiteral(".._x.vls"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.vls"))));
    // Two dots or two spaces give no usable name, and the export must raise an error instead of
    // writing something.
    for (int id : {ids[1], ids[2]}) {
        EXPECT_THROW(SymbolsManadger.ExportSymbol(id, inner), ETextError);
    }
    // Hidden files are listed too, because on Unix a leading dot hides a name. Without the flag
    // .._x.vls itself would not be counted.
    EXPECT_EQ(QDir(inner).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // an absent id writes nothing
    SymbolsManadger.ExportSymbol(123456, inner);
    EXPECT_EQ(QDir(inner).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // a folder that cannot be written: an error, and no file
    EXPECT_THROW(SymbolsManadger.ExportSymbol(ids[0], dir.filePath(QStringLiteral("missing/folder"))), ETextError);
}

// Reads a fixture instead of a file made by ExportSymbol, so the importer is checked independently
// of the exporter.
TEST_F(SymbolsLibrary, HandMadeFileLoads)
{
    Seed({});
    TSymbol *s = SymbolsManadger.ImportSymbol(QStringLiteral(VELMOR_FIXTURES "/styles/hand.vls"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Caption(), QStringLiteral("Колодец с ЗАДВИЖКОЙ a/b"));
    EXPECT_TRUE(s->IsScaled());
    EXPECT_EQ(s->BaseScale(), 500);
    ASSERT_EQ(s->PivotsCount(), 2);
    EXPECT_EQ(s->GetPivotCod(0), QStringLiteral("вход1"));
    EXPECT_EQ(s->GetPivotCod(1), QStringLiteral("выход"));
    ASSERT_EQ(s->Layers().size(), 1u);
    EXPECT_EQ(s->Layers()[0]->Cod, QStringLiteral("on"));
    ASSERT_EQ(s->Figures().size(), 2u);
    // The cast is unchecked and holds only while the second figure of the fixture is a text. The
    // expected string has a real tab, line break and quotes, so escapes must be decoded.
    EXPECT_EQ(static_cast<const TSymbolFigureText &>(*s->Figures()[1]).Text(), QStringLiteral("П\tК\n\"1\""));
    // Layers belong to the symbol through smart pointers, and a figure refers to one of them;
    // comparing addresses shows it is the symbol's own layer and not a copy.
    EXPECT_EQ(s->Figures()[1]->Layer(), s->Layers()[0].get());
    EXPECT_EQ(SymbolsManadger.GetByTypeAndId(15, s->Id()), s);
    EXPECT_EQ(Count(QStringLiteral("Symbols")), 1);
}

TEST_F(SymbolsLibrary, FilesThatAreNotJSONObjectsAreRefused)
{
    Seed({3});
    SymbolsManadger.Load();
    // Each entry fails in its own way: no content, an array at the top, text cut off after a
    // comma, a comment after the object, and single quotes.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"empty.vls", ""},
        {"array.vls", "[{\"Cap\":\"x\"}]"},
        {"broken.vls", "{\"Cap\":\"x\","},
        {"comment.vls", "{\"Cap\":\"x\"} // note"},
        {"single.vls", "{'Cap':'x'}"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = dir.filePath(QString::fromLatin1(r.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
        // Closing writes out the buffered bytes, so the import reads the complete file.
        f.close();
        try {
            SymbolsManadger.ImportSymbol(file);
            // Reached only when the import did not throw. The try block replaces EXPECT_THROW
            // because the error text must also be checked for the file's name.
            ADD_FAILURE() << "imported";
        } catch (const ETextError &e) {
            EXPECT_TRUE(e.Text().contains(QString::fromLatin1(r.name))) << e.Text().toStdString();
        }
    }
    EXPECT_THROW(SymbolsManadger.ImportSymbol(dir.filePath(QStringLiteral("none.vls"))), ETextError);
    // Five bad files and one missing file must leave no trace: no row, no section and no symbol in
    // memory.
    EXPECT_EQ(Count(QStringLiteral("Symbols")), 1);
    EXPECT_EQ(SectionTypes(), QVector<int>{3});
    EXPECT_EQ(SymbolsManadger.GetByType(3).size(), 1);
}
