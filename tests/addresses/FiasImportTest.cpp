// The import of the national address database's dBase tables: small tables written here by
// shapelib's DBF writer (cp866 and windows-1251), read back independently by ogrinfo, and
// imported through the dialog into the stand-in server, whose ClientQuery calls are recorded.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TestDM.h"
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "addresses/FIAS_Import.h"
#include "addresses/FiasTable.h"
#include "exchange/ExchangeIO.h"
#include "platform/MessageBox.h"
#include "schemcore/ModelMessages.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <shapefil.h>

namespace {

// Checks the import of dBase address tables from the file on disk to the rows in the server's
// tables. Each test writes a small table, opens it in the import dialog and runs the import, while
// a wrapper around the server's ClientQuery records each batch and can refuse one by its number.
// The batch list and the refusal number are shared by all tests and are reset in SetUp. Houses
// find their street by the street's identifier, so the outcome depends on which table is imported
// first.
QByteArray ToCp866(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // In cp866 the Cyrillic letters lie in two runs: "п" (U+043F) becomes 0xAF, but the next
        // letter "р" (U+0440) becomes 0xE0. "Ё" and "ё" stand apart from both, and a character
        // with no mapping here turns into "?".
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u < 0x0440)
            out += char(0x80 + (u - 0x0410));
        else if (u >= 0x0440 && u < 0x0450)
            out += char(0xE0 + (u - 0x0440));
        else if (u == 0x0401)
            out += char(0xF0);
        else if (u == 0x0451)
            out += char(0xF1);
        else
            out += '?';
    }
    return out;
}

// A dBase table with text fields, its language driver byte set by the code page ("LDID/38" is
// cp866, "LDID/201" windows-1251).
void WriteTable(const QString &path, const char *codePage, const QStringList &fields, const QVector<QStringList> &rows)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), codePage);
    ASSERT_NE(h, nullptr);
    for (const QString &f : fields)
        DBFAddField(h, f.toLatin1().constData(), FTString, 60, 0);
    const bool ansi = QByteArray(codePage) == "LDID/201";
    for (int r = 0; r < rows.size(); ++r)
        for (int i = 0; i < fields.size(); ++i) {
            // value(i) gives an empty text for a row shorter than the field list, so short rows
            // are allowed.
            const QByteArray bytes = ansi ? ToCp1251(rows[r].value(i)) : ToCp866(rows[r].value(i));
            DBFWriteStringAttribute(h, r, i, bytes.constData());
        }
    // The file is complete only after closing, so this has to come before anything reads it.
    DBFClose(h);
}

// The row literals give their values in this order; a field moved here has to move in them too.
const QStringList kObjFields{"AOGUID", "PARENTGUID", "AOLEVEL", "FORMALNAME", "SHORTNAME", "LIVESTATUS", "REGIONCODE"};
const QStringList kHouseFields{"AOGUID", "HOUSEGUID", "HOUSENUM", "BUILDNUM", "STRUCNUM", "POSTALCODE"};

// Children before their parents in the file, a dead row, a row of another region, a bad level.
const QVector<QStringList> kObjects{
    {"s-1", "c-1", "7", "Д'Артаньяна", "ул", "1", "33"},
    {"c-1", "r-1", "4", "Ёлкино", "г", "1", "33"},
    {"r-1", "", "1", "Заозёрная", "обл", "1", "33"},
    {"x-1", "", "1", "Старая", "обл", "0", "33"},
    {"r-2", "", "1", "Соседняя", "обл", "1", "44"},
    {"b-1", "r-1", "четыре", "Кривое", "г", "1", "33"},
};

// Held while the replaced ClientQuery adds to the list. The tests read the list without it, once
// the import has returned.
std::mutex gCallsLock;
QStringList &Batches()
{
    static QStringList b;
    return b;
}
int &RefuseBatch()
{
    // Counted from 1, so -1 matches no batch and nothing is refused.
    static int n = -1;
    return n;
}

struct FiasImport : ::testing::Test
{
    TestServer srv;
    QTemporaryDir dir;
    QStringList messages, lines;
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            // Taken before the replacement and kept by the wrapper, so that accepted batches still
            // run against the database.
            const ServerMethod original = e.Methods().Find("ClientQuery")->method;
            e.Methods().Replace("ClientQuery", [original](MethodContext &c) {
                int n = 0;
                {
                    std::lock_guard<std::mutex> l(gCallsLock);
                    // Recorded before the refusal is decided, so a refused batch counts in the
                    // list although it is never executed.
                    Batches() << c.Str(0);
                    n = int(Batches().size());
                }
                if (n == RefuseBatch())
                    throw MethodError(QStringLiteral("пакет отклонён"));
                return original(c);
            });
        });
        Batches().clear();
        RefuseBatch() = -1;
        // The connection comes first, then the current object and role, and the access rules are
        // loaded last.
        ConnectTestDM(srv);
        CurrObjectId = 1;
        CurrRoleId = 1;
        LoadAccRules();
        MessageHook = [this](const QString &t) { messages << t; };
        MessageLineHook = [this](const QString &t) { lines << t; };
    }
    void TearDown() override
    {
        MessageHook = nullptr;
        MessageLineHook = nullptr;
        // The file chooser is static and would otherwise stay in force for the next test.
        TFIAS_ImportForm::ChooseTable = nullptr;
        delete DM;
        DM = nullptr;
        AccRules.clear();
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Chooses a file in the dialog (of the kind given), picks a region by its text (empty: none)
    // and runs the import.
    void Import(const QString &file, int kind, const QString &region = {}, const std::function<void(TFIAS_ImportForm &)> &during = {})
    {
        TFIAS_ImportForm f;
        f.show();
        // Button 0 stands for address objects and 1 for houses; the kind is chosen before the file
        // is opened.
        f.TableTypeRG->button(kind)->click();
        TFIAS_ImportForm::ChooseTable = [file](QWidget *) { return file; };
        QTest::mouseClick(f.OpenFileBtn, Qt::LeftButton);
        if (!region.isEmpty())
            f.RegionsCB->setCurrentIndex(f.RegionsCB->findText(region));
        // Copied into the fixture because the form is gone when this method returns.
        regionItems.clear();
        for (int i = 0; i < f.RegionsCB->count(); ++i)
            regionItems << f.RegionsCB->itemText(i);
        fileLabel = f.FileNameLab->text();
        importEnabled = f.ImportDBFBtn->isEnabled();
        // Queued before the click, because the click returns only when the import is over; the
        // callback runs when the import lets events through. With the form as context, it is
        // dropped if the form no longer exists.
        if (during)
            QTimer::singleShot(0, &f, [&f, during] { during(f); });
        QTest::mouseClick(f.ImportDBFBtn, Qt::LeftButton);
    }
    QStringList regionItems;
    QString fileLabel;
    bool importEnabled = false;
    QString Scalar(const QString &sql) { return srv.Scalar(sql).toString(); }
};

TEST_F(FiasImport, TablesReadAsOgrinfoReadsThem)
{
    struct T { const char *file, *codePage; };
    // The same rows in both code pages must give the same names, including those with "Ё".
    const T tables[] = {{"ADDROB33.dbf", "LDID/38"}, {"ADDROB44.dbf", "LDID/201"}};
    for (const T &t : tables) {
        SCOPED_TRACE(t.file);
        WriteTable(Path(t.file), t.codePage, kObjFields, kObjects);
        TFiasTable table;
        ASSERT_TRUE(table.Open(Path(t.file))) << table.ErrorText().toStdString();
        EXPECT_EQ(table.IsAnsi(), QByteArray(t.codePage) == "LDID/201");
        QStringList names;
        QString v;
        for (int r = 0; r < table.RecordCount(); ++r) {
            ASSERT_TRUE(table.Read(r, table.FieldIndex("FORMALNAME"), v));
            names << v;
        }
        EXPECT_EQ(names, (QStringList{"Д'Артаньяна", "Ёлкино", "Заозёрная", "Старая", "Соседняя", "Кривое"}));
        // Without ogrinfo output the cross-check is skipped, and the comparison above still
        // stands.
        const auto ogr = RunExternalTool("ogrinfo", {"-ro", "-al", "-q", Path(t.file)}, {});
        if (!ogr)
            continue;
        for (const QString &n : names)
            EXPECT_TRUE(ogr->contains("FORMALNAME (String) = " + n)) << n.toStdString() << "\n" << ogr->toStdString();
    }
}

TEST_F(FiasImport, AddressObjectsGoParentsFirstWithTheirRegionFilter)
{
    WriteTable(Path("ADDROB33.dbf"), "LDID/38", kObjFields, kObjects);
    Import(Path("ADDROB33.dbf"), 0, "33");
    EXPECT_EQ(regionItems, (QStringList{"Все", "33", "44"}));
    EXPECT_EQ(fileLabel, "ADDROB33.dbf");
    EXPECT_TRUE(importEnabled);
    EXPECT_EQ(messages.last(), "Импорт данных закончен!");
    ASSERT_EQ(lines.size(), 1);
    // Record numbers count from 1: the sixth row has the word "четыре" where a numeric level is
    // needed.
    EXPECT_TRUE(lines[0].startsWith("Запись 6 пропущена")) << lines[0].toStdString();
    // One batch of three records: levels ascending, so each parent exists before its child.
    ASSERT_EQ(Batches().size(), 1);
    // Of the six rows, region 33 leaves five; the dead one and the one with the bad level drop
    // out, which makes three.
    EXPECT_EQ(Batches()[0].split("\r\n").size(), 3 * TFiasImport::kLinesPerRecord);
    EXPECT_TRUE(Batches()[0].contains("'Д''Артаньяна'"));
    // Sorting by Id shows the order of insertion, and the filter on FIAS_ID keeps the seeded rows
    // out.
    EXPECT_EQ(Scalar("SELECT group_concat(c.Caption || '<' || IFNULL(p.Caption, '-'), ';') FROM AddrObjs c LEFT JOIN AddrObjs p ON p.Id = c.ParentId "
                     "WHERE c.FIAS_ID <> '' ORDER BY c.Id"),
              "Заозёрная<-;Ёлкино<Заозёрная;Д'Артаньяна<Ёлкино");
    // A second run inserts nothing and updates every row; "Все" takes the other region too.
    Batches().clear();
    Import(Path("ADDROB33.dbf"), 0);
    // The three from the first run plus the one of region 44.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM AddrObjs WHERE FIAS_ID <> ''"), "4");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM AddrObjs WHERE FIAS_ID = 's-1'"), "1");
}

TEST_F(FiasImport, HousesInBatchesOfThirteenRecords)
{
    WriteTable(Path("ADDROB33.dbf"), "LDID/201", kObjFields, kObjects);
    QVector<QStringList> houses;
    // The last house names a street that no table holds, so it stays without a parent even after
    // the streets are imported.
    for (int i = 1; i <= 30; ++i)
        houses << QStringList{i == 30 ? "unknown" : "s-1", QStringLiteral("h-%1").arg(i), QString::number(i), "", "", "170001"};
    WriteTable(Path("HOUSE33.dbf"), "LDID/38", kHouseFields, houses);
    // Houses before their street: no parent.
    Import(Path("HOUSE33.dbf"), 1);
    EXPECT_EQ(regionItems, QStringList{"Все"});
    QVector<int> sizes;
    for (const QString &b : Batches())
        sizes << int(b.split("\r\n").size());
    // A record takes 8 lines, so 13 records make 104 and the remaining 4 make 32: 13 + 13 + 4 =
    // 30.
    EXPECT_EQ(sizes, (QVector<int>{104, 104, 32}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Houses WHERE FIAS_ID <> '' AND ParentId = 0"), "30");
    // After the street, a second run finds it; a rejected batch names its records and the rest go on.
    Import(Path("ADDROB33.dbf"), 0);
    // Needed for the refusal as well: batches are numbered by the length of this list, so it must
    // be empty for 2 to mean the second batch of houses.
    Batches().clear();
    RefuseBatch() = 2;
    messages.clear();
    // Meanwhile the controls are off and the dialog does not close.
    bool controlsOff = false, closed = true;
    Import(Path("HOUSE33.dbf"), 1, {}, [&](TFIAS_ImportForm &f) {
        controlsOff = f.Running() && !f.ImportDBFBtn->isEnabled() && !f.OpenFileBtn->isEnabled() && !f.RegionsCB->isEnabled();
        closed = f.close();
    });
    EXPECT_TRUE(controlsOff);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Batches().size(), 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Houses WHERE FIAS_ID <> ''"), "30") << "nothing inserted twice";
    // Records 1 to 13 and 27 to 29 are updated with their street, 16 in all. Records 14 to 26 were
    // in the refused batch, and 30 has an unknown street.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Houses h JOIN AddrObjs a ON a.Id = h.ParentId WHERE a.FIAS_ID = 's-1'"), "16");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("Записи 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 не импортированы")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "Импорт данных закончен!");
}

TEST_F(FiasImport, EmptyDamagedAndForeignFiles)
{
    WriteTable(Path("EMPTY.dbf"), "LDID/38", kObjFields, {});
    Import(Path("EMPTY.dbf"), 0);
    EXPECT_TRUE(Batches().isEmpty());
    // A table without records is no error: nothing is sent, and the closing message still appears.
    EXPECT_EQ(messages, QStringList{"Импорт данных закончен!"});

    WriteTable(Path("CUT.dbf"), "LDID/38", kObjFields, kObjects);
    {
        QFile f(Path("CUT.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A record is 421 bytes, a flag and seven fields of 60, so the cut leaves the last one
        // incomplete while the header still counts six.
        f.resize(f.size() - 200);
    }
    QFile text(Path("TEXT.dbf"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Это не таблица, а просто текст с адресами.\n");
    text.close();
    for (const char *name : {"CUT.dbf", "TEXT.dbf"}) {
        SCOPED_TRACE(name);
        messages.clear();
        // The form is used directly here because its state after the refused file is what gets
        // checked.
        TFIAS_ImportForm f;
        TFIAS_ImportForm::ChooseTable = [this, name](QWidget *) { return Path(name); };
        QTest::mouseClick(f.OpenFileBtn, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("не является таблицей dBase или повреждён")) << messages[0].toStdString();
        // A refused file leaves the form as it was: no name, the initial label and the import
        // button off.
        EXPECT_TRUE(f.FileName().isEmpty());
        EXPECT_EQ(f.FileNameLab->text(), "Наименование файла");
        EXPECT_FALSE(f.ImportDBFBtn->isEnabled());
    }
    EXPECT_TRUE(Batches().isEmpty());
}

} // namespace
