// The line-style and fill-style libraries against the stand-in server: saving, synchronisation in
// place, and the .vll and .vlf exchange files.
#include "../server/ServerTestKit.h"
#include "ServerSession.h"
#include "StylesTestKit.h"
#include "platform/core/TextError.h"
#include <QDir>
#include <QFile>

namespace {

// Every test starts with the libraries loaded from the server: three line styles and two fill
// styles, the base for the sizes and indexes expected below.
struct StyleLibraries : StylesServerTest
{
    void SetUp() override
    {
        // The base call connects and sets the global data module, which has to be there before the
        // libraries can load from the server.
        StylesServerTest::SetUp();
        LineStylesManadger.Load();
        FillStylesManadger.Load();
    }
    // Waits until the server's clock has passed every change of the table.
    void PassLastChange(const QString &table)
    {
        // Times are compared as text, so this relies on the marks sorting in time order. The loop
        // ends only when the server's mark is strictly later than the last change, as an equal
        // mark would not tell old changes from new ones.
        const QString last = Scalar(QStringLiteral("SELECT MAX(WhenUpdated) FROM %1").arg(table)).toString();
        while (ServerTimeMark() <= last) {
        }
    }
    // The one odd pixel has three different channel values and sits off the middle of its row, so
    // swapped colour channels or mirrored rows break the comparison.
    static QImage Picture()
    {
        QImage img(6, 3, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        img.setPixel(2, 1, qRgb(10, 20, 30));
        return img;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(StyleLibraries, LineStyleSaveToBaseNewAndExisting)
{
    TLineStyle s;
    s.Caption = QStringLiteral("Двойная");
    ASSERT_TRUE(s.LoadFromJSON(QStringLiteral(R"({"l":[{"line":true,"w":1,"Y":-2},{"line":true,"w":1,"Y":2}]})")));
    ASSERT_TRUE(s.SaveToBase());
    ASSERT_GT(s.Id, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Layers FROM LineStyles WHERE Id = ?"), {s.Id}).toString(), s.AsJSONString());
    // A null QString equals an empty one, so this accepts both a null column and an empty text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM LineStyles WHERE Id = ?"), {s.Id}).toString(), QString());
    const int id = s.Id;
    // Counted after the first save, so the second one must update the row it already has: once Id
    // is set, SaveToBase inserts nothing.
    const int rows = Count(QStringLiteral("LineStyles"));
    s.Caption = QStringLiteral("Двойная 2");
    s.DeleteLayer(1);
    ASSERT_TRUE(s.SaveToBase());
    EXPECT_EQ(s.Id, id);
    EXPECT_EQ(Count(QStringLiteral("LineStyles")), rows);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM LineStyles WHERE Id = ?"), {id}).toString(), QStringLiteral("Двойная 2"));
    EXPECT_FALSE(DM->cdsDop.Active());

    // the library adds it once and re-reads it in place
    TLineStyle *added = LineStylesManadger.AddStyle(id);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(LineStylesManadger.AddStyle(id), added);
    EXPECT_EQ(added->LayersCount(), 1);
    // The change goes straight to the database, past the library, which keeps the old caption
    // until UpdateStyle reads the row again.
    srv.Exec(QStringLiteral("UPDATE LineStyles SET Caption = 'Снаружи' WHERE Id = ?"), {id});
    LineStylesManadger.UpdateStyle(id);
    // The object must stay the same one, since styles of schematic objects refer to library
    // entries directly.
    EXPECT_EQ(LineStylesManadger.GetById(id), added);
    EXPECT_EQ(added->Caption, QStringLiteral("Снаружи"));
    LineStylesManadger.DeleteStyle(id);
    EXPECT_EQ(LineStylesManadger.GetById(id), nullptr);
    EXPECT_EQ(LineStylesManadger.AddStyle(987654), nullptr);
}

TEST_F(StyleLibraries, FillStyleSaveToBaseNewAndExisting)
{
    TFillStyle s;
    s.Caption = QStringLiteral("Жёлтый");
    s.IsTransp = true;
    s.TranspColor = 0x00FFFF;
    s.UseFon = true;
    s.Image = Picture();
    ASSERT_TRUE(s.SaveToBase());
    ASSERT_GT(s.Id, 0);
    QImage stored;
    // The column holds the bytes of a BMP, so they are decoded first and the pictures compared
    // rather than the bytes.
    ASSERT_TRUE(ReadWholeBmp(Scalar(QStringLiteral("SELECT Pic FROM FillStyles WHERE Id = ?"), {s.Id}).toByteArray(), stored));
    EXPECT_EQ(stored, s.Image);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TranspColor FROM FillStyles WHERE Id = ?"), {s.Id}).toInt(), 0x00FFFF);
    const int id = s.Id;
    s.UseFon = false;
    ASSERT_TRUE(s.SaveToBase());
    EXPECT_EQ(s.Id, id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UseFon FROM FillStyles WHERE Id = ?"), {id}).toInt(), 0);

    // Update needs only the Id; everything else is filled from the server's row.
    TFillStyle r;
    r.Id = id;
    r.Update();
    EXPECT_EQ(r.Caption, QStringLiteral("Жёлтый"));
    EXPECT_TRUE(r.IsTransp);
    EXPECT_EQ(r.Image, s.Image);

    // a stored picture that does not decode: no picture, and a line naming the style
    TUserTalk msgs;
    // Four bytes are too few for a BMP header, so decoding must fail. The picture read earlier is
    // dropped rather than kept, and exactly one message is reported.
    srv.Exec(QStringLiteral("UPDATE FillStyles SET Pic = X'424D0102' WHERE Id = ?"), {id});
    r.Update();
    EXPECT_TRUE(r.Image.isNull());
    ASSERT_EQ(msgs.Lines.size(), 1);
    EXPECT_TRUE(msgs.Lines[0].contains(QString::number(id)));
}

TEST_F(StyleLibraries, SynhroUpdatesTheSameObjectsInPlace)
{
    TLineStyle *line = LineStylesManadger.Styles.at(0).get();
    TFillStyle *fill = FillStylesManadger.Styles.at(0).get();
    const int lineId = line->Id, fillId = fill->Id;
    // The first Synhro has to come after the rows that are already loaded. Otherwise the second
    // one could not be shown to react to the other administrator's changes alone.
    PassLastChange(QStringLiteral("LineStyles"));
    PassLastChange(QStringLiteral("FillStyles"));
    LineStylesManadger.Synhro();
    FillStylesManadger.Synhro();

    auto other = SecondAdmin();
    int newLine = 0;
    // Inside As the global data module is the second administrator's, so these saves go over the
    // other connection. The styles are local objects: the library does not see the changes until
    // its own Synhro.
    As(*other, [&] {
        TLineStyle l;
        l.Id = lineId;
        l.Update();
        l.Caption = QStringLiteral("Изменён другим");
        l.AddLayer()->isLine = true;
        ASSERT_TRUE(l.SaveToBase());
        TLineStyle n;
        n.Caption = QStringLiteral("Новый другого");
        ASSERT_TRUE(n.SaveToBase());
        newLine = n.Id;
        TFillStyle f;
        f.Id = fillId;
        f.Update();
        f.Image = Picture();
        ASSERT_TRUE(f.SaveToBase());
        DM->AppServer(QStringLiteral("LineStyles"), {LineStylesManadger.Styles.at(1)->Id, QString(), 3});
    });

    LineStylesManadger.Synhro();
    FillStylesManadger.Synhro();
    EXPECT_EQ(LineStylesManadger.Styles.at(0).get(), line);
    EXPECT_EQ(line->Caption, QStringLiteral("Изменён другим"));
    EXPECT_EQ(line->LayersCount(), 2);
    ASSERT_NE(LineStylesManadger.GetById(newLine), nullptr);
    // Three loaded styles plus the new one make 4. Had the deletion been applied, there would be
    // 3.
    EXPECT_EQ(LineStylesManadger.Styles.size(), 4u); // the deleted one stays
    EXPECT_EQ(FillStylesManadger.Styles.at(0).get(), fill);
    EXPECT_EQ(fill->Image, Picture());
    EXPECT_EQ(FillStylesManadger.Styles.size(), 2u);
    EXPECT_FALSE(DM->cdsSynhro.Active());
}

TEST_F(StyleLibraries, LineStyleFilesInBothEncodings)
{
    const struct
    {
        const char *file;
        const char *caption;
        int layers;
    } rows[] = {
        {"dash8bit.vll", "Штрих «2»", 1},
        {"text16.vll", "Текст «Т»", 2},
    };
    // The order of the rows matters: each import is appended after the three loaded styles, so the
    // dash style ends up at index 3, where it is picked up below.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        const int rows0 = Count(QStringLiteral("LineStyles"));
        // An import saves the style as a new server row and adds it to the library. The pointer
        // returned is the library's own object, as the GetById check confirms.
        TLineStyle *s = LineStylesManadger.ImportStyle(QStringLiteral(VELMOR_FIXTURES "/styles/") + QLatin1String(r.file));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Caption, QString::fromUtf8(r.caption));
        EXPECT_EQ(s->LayersCount(), r.layers);
        EXPECT_GT(s->Id, 0);
        EXPECT_EQ(Count(QStringLiteral("LineStyles")), rows0 + 1);
        EXPECT_EQ(LineStylesManadger.GetById(s->Id), s);
    }
    TLineStyle *dash = LineStylesManadger.Styles.at(3).get();
    EXPECT_EQ(dash->Layers[0]->Y, 2);
    // The cast is unchecked and holds only because the first element in the fixture file is a
    // dash.
    EXPECT_EQ(static_cast<TDashStyleElement &>(*dash->Layers[0]->Elements[0]).Color, 255);

    // export then import: the same document, a new id; the file is 8-bit with escapes
    LineStylesManadger.ExportStyle(dash->Id, dir.path());
    // The export names the file after the style's caption.
    const QString file = dir.filePath(QStringLiteral("Штрих «2».vll"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Plain char may be signed, in which case a byte above 127 would be negative and pass the
    // test; the cast to uchar prevents that.
    for (char c : bytes)
        ASSERT_LT(uchar(c), 128);
    EXPECT_TRUE(bytes.contains("\"Cap\":\"\\u0428\\u0442\\u0440\\u0438\\u0445 \\u00ab2\\u00bb\""));
    TLineStyle *back = LineStylesManadger.ImportStyle(file);
    ASSERT_NE(back, nullptr);
    // An import always creates a new style here, even when one with the same caption and layers is
    // already in the library.
    EXPECT_NE(back->Id, dash->Id);
    EXPECT_EQ(back->AsJSONString(), dash->AsJSONString());
    EXPECT_EQ(back->Caption, dash->Caption);
}

TEST_F(StyleLibraries, FillStyleExportThenImport)
{
    TFillStyle *s = FillStylesManadger.Styles.at(0).get();
    FillStylesManadger.ExportStyle(s->Id, dir.path());
    const QString file = dir.filePath(s->Caption + QStringLiteral(".vlf"));
    ASSERT_TRUE(QFile::exists(file));
    TFillStyle *back = FillStylesManadger.ImportStyle(file);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->Id, s->Id);
    EXPECT_EQ(back->Caption, s->Caption);
    EXPECT_EQ(back->IsTransp, s->IsTransp);
    EXPECT_EQ(back->TranspColor, s->TranspColor);
    EXPECT_EQ(back->UseFon, s->UseFon);
    EXPECT_EQ(back->Image, s->Image);
    EXPECT_EQ(Count(QStringLiteral("FillStyles")), 3);
    FillStylesManadger.ExportStyle(123456, dir.path()); // absent: nothing
    // The single file is the one from the first export, so the unknown id neither threw nor left
    // an empty file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(StyleLibraries, BadExchangeFilesReachNeitherLibraryNorServer)
{
    // The flag picks the library to import with. The odd16 literal ends at its zero byte, so the
    // file has three bytes: FF FE and half of a 16-bit character. Rows that need zero bytes build
    // them by count for the same reason.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool line;
    } rows[] = {
        {"array.vll", "[1,2]", true},
        {"broken.vll", "{\"Cap\":\"x\",\"l\":[", true},
        {"odd16.vll", "\xFF\xFE{\x00\"", true},
        {"empty.vlf", "", false},
        {"negative.vlf", QByteArray("\xFF\xFF\xFF\xFF", 4) + QByteArray(10, '\0'), false},
        {"nopicture.vlf", QByteArray(10, '\0'), false},
    };
    // Taken before any import, so a single row written by a rejected file would change the
    // checksum.
    const QByteArray before = DbChecksum(srv);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = dir.filePath(QString::fromLatin1(r.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
        // Closing flushes the bytes to disk before the import opens the file by name.
        f.close();
        // Each import must throw ETextError with the file's name in its text. A normal return
        // reaches ADD_FAILURE, and an exception of another type escapes the handler and fails the
        // test.
        try {
            if (r.line)
                LineStylesManadger.ImportStyle(file);
            else
                FillStylesManadger.ImportStyle(file);
            ADD_FAILURE() << "imported";
        } catch (const ETextError &e) {
            EXPECT_TRUE(e.Text().contains(QString::fromLatin1(r.name))) << e.Text().toStdString();
        }
    }
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(LineStylesManadger.Styles.size(), 3u);
    EXPECT_EQ(FillStylesManadger.Styles.size(), 2u);

    // captions that make no file name stay out of the file system
    LineStylesManadger.Styles[0]->Caption = QStringLiteral("..");
    // A caption of two dots cannot be turned into a file name, so the export is refused with an
    // error.
    EXPECT_THROW(LineStylesManadger.ExportStyle(LineStylesManadger.Styles[0]->Id, dir.path()), ETextError);
    // Slashes are replaced instead: "a/../../b" becomes "a_.._.._b", a single name, so the file
    // lands in the chosen directory.
    FillStylesManadger.Styles[0]->Caption = QStringLiteral("a/../../b");
    FillStylesManadger.ExportStyle(FillStylesManadger.Styles[0]->Id, dir.path());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a_.._.._b.vlf"))));
}
