// Named colours: defaults, the stored JSON text, the key the waste groups once shared, bad texts
// and the round trip through the user's row on the server.
#include "TestDM.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {
// Collects the message lines written while it is in scope. The hook points at this object, so it
// must not be copied or moved; the destructor clears the hook before the list goes. Only one can
// be active at a time, as a second would take over the hook and then leave it null.
struct Lines
{
    Lines() { MessageLineHook = [this](const QString &t) { text << t; }; }
    ~Lines() { MessageLineHook = nullptr; }
    QStringList text;
};

// Text that is no JSON object gives an empty object here, so a bad text shows up as a wrong size
// or value in the check that follows.
QJsonObject Stored(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
} // namespace

// Compares chosen defaults with literals, reading each both from the table and through GroupColor,
// then checks that the keys can serve as member names of one flat JSON object.
TEST(VLColors, DefaultsAndKeys)
{
    FillColorsTable();
    struct Row { ColorGroups group; int item; const char *key; TColor color; const char *cap; };
    const Row rows[] = {
        {cgBuild, 1, "BuildBgnd", 0xADB316, "Заливка"},
        {cgPipe, 3, "PipeDamage", 0x00FF00, "Авария"},
        {cgIstok, 6, "IstRadiusG", 0xFF0000, "Гидравлический радиус"},
        {cgTKUz, 5, "TKBgndBw", 0xFAFAFA, "Заливка(Ч/Б)"},
        {cgZad, 5, "ZadClose", 0x00008A, "Закрытая"},
        {cgShaib, 4, "ShaibBorderBw", 0x000000, "Граница(Ч/Б)"},
        {cgBackKlapan, 1, "BackKalapanBgnd", 0xFF0000, "Заливка"},
        {cgRoad, 1, "RoadBorderEdit", 0xDCF00A, "Редактирование"},
        {cgText, 2, "TextBW", 0x000000, "Черно-белый"},
        {cgKadastr, 0, "KadastrBorder", 0xE6AA0A, "Обводка"},
        {cgTKOImport, 1, "TKOImportBgnd", 0xFFFFFF, "Заливка"},
        {cgEL_KabLine, 0, "EL_KabLineMain", 0xFF6464, "Основной"},
        {cgEvery, 9, "NoPeriod", 0xE1FBAC, "Вне периода"},
        {cgEvery, 13, "Path", 0x000000, "Маршрут"},
    };
    for (const Row &r : rows) {
        const TParColor &c = ColorsTable[r.group].ColorsArr.at(r.item);
        EXPECT_EQ(c.LogName, QString::fromLatin1(r.key));
        EXPECT_EQ(c.Color, r.color) << r.key;
        EXPECT_EQ(c.Cap, QString::fromUtf8(r.cap)) << r.key;
        EXPECT_EQ(GroupColor(r.group, r.item), r.color);
    }
    EXPECT_EQ(ColorsTable[cgEvery].Cap, QStringLiteral("Общие"));
    EXPECT_EQ(ColorsTable[cgIstok].ColorsArr.size(), 8);
    EXPECT_EQ(ColorsTable[cgZad].ColorsArr.size(), 10);
    EXPECT_EQ(ColorsTable[cgEvery].ColorsArr.size(), 14);
    // An item or group outside the table gives 0. That is also black, a real colour in the table,
    // so a caller cannot tell the two apart from the result.
    EXPECT_EQ(GroupColor(cgRoad, 3), 0);
    EXPECT_EQ(GroupColor(ColorGroups(46), 0), 0);

    // Every key is stored once: the saved text has one member per colour.
    std::set<QString> keys;
    int count = 0;
    for (const TColElement &e : ColorsTable)
        for (const TParColor &c : e.ColorsArr) {
            keys.insert(c.LogName);
            ++count;
        }
    EXPECT_EQ(int(keys.size()), count);
    // A JSON object holds a name once. If two groups used the same key, one colour would overwrite
    // the other and the size would fall below count.
    EXPECT_EQ(Stored(ColorsJsonText()).size(), count);
}

TEST(VLColors, StoredTextOverTheTable)
{
    FillColorsTable();
    // Keys present take their value; unknown keys and values that are no colour are ignored.
    ASSERT_TRUE(ApplyColorsJson(QStringLiteral(
        R"({"PipeMain": 255, "Unknown": 5, "PotrBgnd": "red", "BuildBgnd": 1.5, "TKBgnd": 1e12, "NoPeriod": 0})")));
    // The call succeeds although some members are unusable: a string, the fraction 1.5 and 1e12,
    // which does not fit 32 bits, leave their defaults, while the good ones beside them are taken.
    EXPECT_EQ(GroupColor(cgPipe, 0), 255);
    EXPECT_EQ(GroupColor(cgPotr, 1), 0xADB316);
    EXPECT_EQ(GroupColor(cgBuild, 1), 0xADB316);
    EXPECT_EQ(GroupColor(cgTKUz, 1), 0xE6AA0A);
    // Zero counts as a stored colour, black, and not as a missing value: it replaces the default
    // 0xE1FBAC.
    EXPECT_EQ(GroupColor(cgEvery, 9), 0);
    // An empty text changes nothing, not even colours changed in memory.
    ColorsTable[cgLine].ColorsArr[0].Color = 77;
    ASSERT_TRUE(ApplyColorsJson(QString()));
    EXPECT_EQ(GroupColor(cgLine, 0), 77);
}

// Covers the two stages of reading the waste groups' colours: from a text with only the
// TKOKonteiner keys, then from a text in which cgTKOImport has keys of its own, which take
// precedence.
TEST(VLColors, SharedKeyOfTheWasteGroupsIsAFallback)
{
    FillColorsTable();
    // An older text has only the keys the two groups shared: both take them.
    ASSERT_TRUE(ApplyColorsJson(QStringLiteral(R"({"TKOKonteinerBgnd": 1234, "TKOKonteinerBorder": 5})")));
    EXPECT_EQ(GroupColor(cgTKOKonteiner, 1), 1234);
    EXPECT_EQ(GroupColor(cgTKOImport, 1), 1234);
    EXPECT_EQ(GroupColor(cgTKOImport, 0), 5);

    // Now each group keeps its own colour under its own key.
    ColorsTable[cgTKOImport].ColorsArr[1].Color = 999;
    const QString text = ColorsJsonText();
    const QJsonObject obj = Stored(text);
    EXPECT_EQ(obj.value(QStringLiteral("TKOKonteinerBgnd")).toInt(), 1234);
    EXPECT_EQ(obj.value(QStringLiteral("TKOImportBgnd")).toInt(), 999);
    // Refilling the defaults wipes 1234 and 999 from memory, so the values found afterwards can
    // only come from the text.
    FillColorsTable();
    ASSERT_TRUE(ApplyColorsJson(text));
    EXPECT_EQ(GroupColor(cgTKOKonteiner, 1), 1234);
    EXPECT_EQ(GroupColor(cgTKOImport, 1), 999);
}

TEST(VLColors, UnreadableTextRestoresTheDefaults)
{
    // Two of these do not parse at all; the other two are valid JSON but an array and a number,
    // which must be refused in the same way.
    for (const char *bad : {"{\"PipeMain\": 255", "not json", "[1, 2]", "42"}) {
        FillColorsTable();
        // Changed first, so that finding 0x6464FF afterwards proves a restore and not merely that
        // nothing was touched.
        ColorsTable[cgPipe].ColorsArr[0].Color = 12;
        Lines lines;
        EXPECT_FALSE(ApplyColorsJson(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(GroupColor(cgPipe, 0), 0x6464FF) << bad;
        ASSERT_EQ(lines.text.size(), 1) << bad;
        // Our own sentence, not the JSON reader's English text (that goes to the log).
        EXPECT_EQ(lines.text[0], QStringLiteral("Сохранённые настройки цветов не прочитаны (текст не является объектом JSON), "
                                                "восстановлены цвета по умолчанию"));
    }
}

// Catches what UpdateElemsColors sends out for each type. The map is local and captured by
// reference, so the hook is cleared as soon as the call is over.
TEST(VLColors, ElementColoursByType)
{
    FillColorsTable();
    QMap<TObjType, QPair<TColor, TColor>> got;
    UpdateElemsColorsHook = [&got](TObjType t, TColor border, TColor fill) { got[t] = {border, fill}; };
    UpdateElemsColors();
    UpdateElemsColorsHook = nullptr;
    // Of the 45 types after the empty one, the six listed below get no colours: 45 - 6 = 39.
    EXPECT_EQ(got.size(), 39);
    EXPECT_EQ(got[obKotel], qMakePair(TColor(0x000000), TColor(0x00376E)));
    // A pipe gets the same colour as border and fill, PipeMain's default; obKotel has two
    // different ones.
    EXPECT_EQ(got[obTruba], qMakePair(TColor(0x6464FF), TColor(0x6464FF)));
    EXPECT_EQ(got[obUsel], qMakePair(TColor(0x000000), TColor(0xE6AA0A)));
    EXPECT_EQ(got[obEL_ComApparat], qMakePair(TColor(0x000000), TColor(0xFFFFFF)));
    // Asked with contains because indexing a QMap would insert the missing type.
    for (TObjType t : {obTKORoad, obLine, obTxt, obIsoline, obRoad, obSymbol})
        EXPECT_FALSE(got.contains(t)) << int(t);
}

namespace {
// Connects a client to a test server as a known user. The id is looked up by login and given to
// CurrUserId, so the colours saved by the client and the row read by StoredText belong to the same
// user.
struct ColorsServer : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([this](ServerEngine &e) {
            userId = e.Db().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
        });
        ConnectTestDM(srv);
        CurrUserId = userId;
        MessageHook = [this](const QString &t) { messages << t; };
    }
    void TearDown() override
    {
        MessageHook = nullptr;
        delete DM;
        DM = nullptr;
    }
    // Reads the column straight from the server's database, past the client, so a save is checked
    // where it ends up. The text is filled through a reference inside Run, so Run must have
    // finished the function before it returns.
    QString StoredText()
    {
        QString text;
        srv.Run([&](ServerEngine &e) {
            text = e.Db().Scalar(QStringLiteral("SELECT ColorsParams FROM Users WHERE Id = ?"), {userId}).toString();
        });
        return text;
    }
    TestServer srv;
    int userId = 0;
    QStringList messages;
};
} // namespace

// Follows one user's colours from an empty row through save and load to a damaged text. The table
// is global, so it is refilled with defaults before a load whose result has to come from the row.
TEST_F(ColorsServer, RoundTripThroughTheUsersRow)
{
    // A user without stored colours sees the defaults.
    FillColorsTable();
    EXPECT_TRUE(StoredText().isEmpty());
    LoadColorsParams();
    EXPECT_EQ(GroupColor(cgBuild, 1), 0xADB316);

    ColorsTable[cgBuild].ColorsArr[1].Color = 0x123456;
    ColorsTable[cgTKOImport].ColorsArr[0].Color = 0x654321;
    SaveColorsParams();
    EXPECT_TRUE(messages.isEmpty());
    // Colours are stored as plain numbers: 0x123456 is 1193046 in the text.
    EXPECT_EQ(Stored(StoredText()).value(QStringLiteral("BuildBgnd")).toInt(), 0x123456);

    FillColorsTable();
    LoadColorsParams();
    EXPECT_EQ(GroupColor(cgBuild, 1), 0x123456);
    EXPECT_EQ(GroupColor(cgTKOImport, 0), 0x654321);
    // The two waste groups stay apart on the way through the server: the colour saved for
    // cgTKOImport must not show up in cgTKOKonteiner.
    EXPECT_EQ(GroupColor(cgTKOKonteiner, 0), 0x000000);

    // A damaged stored text: defaults and a message line, no failure.
    srv.Run([&](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("UPDATE Users SET ColorsParams = '{broken' WHERE Id = ?"), {userId});
    });
    // Created only now, so the count covers this load alone.
    Lines lines;
    LoadColorsParams();
    EXPECT_EQ(GroupColor(cgBuild, 1), 0xADB316);
    EXPECT_EQ(lines.text.size(), 1);
}

// A save the server refuses is reported once, with the colours' own message.
TEST_F(ColorsServer, RefusedSaveIsReportedOnce)
{
    srv.Run([](ServerEngine &e) {
        // The trigger aborts an update that names ColorsParams and leaves reads alone. ABORT
        // undoes the statement, which is why the stored text is still empty at the end.
        e.Db().Exec(QStringLiteral("CREATE TRIGGER refuse_colors BEFORE UPDATE OF ColorsParams ON Users BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    QStringList general;
    // The reporter is static and shared by the data sets. The old one is kept and put back below,
    // before the list captured by reference goes out of scope.
    auto saved = std::exchange(TClientDataSet::ApplyErrorReporter,
                               [&general](const TClientDataSet &, int, const QStringList &) { general << QStringLiteral("общий отчёт"); });
    FillColorsTable();
    ColorsTable[cgBuild].ColorsArr[1].Color = 0x123456;
    SaveColorsParams();
    TClientDataSet::ApplyErrorReporter = std::move(saved);
    // The failure must surface exactly once: as the colours' own message, with the general
    // reporter left silent.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при записи настроек цветов!")});
    EXPECT_TRUE(general.isEmpty());
    EXPECT_TRUE(StoredText().isEmpty());
}

// Runs one schema script twice on the same file. SQLite refuses to add a column that exists, so
// the second run passes only if ExecScript steps over that one failure and lets others through.
TEST(VLColorsSchema, RepeatedSchemaKeepsTheColumn)
{
    // Declared before the database so that it is destroyed after it: the file is closed before the
    // directory is removed.
    QTemporaryDir dir;
    SqlDb db;
    db.Open(dir.filePath(QStringLiteral("s.db")));
    // The script mixes forms the reader has to cope with: a comment line, lower case, a bracketed
    // name, ADD without COLUMN, and a semicolon inside a literal that must not end the statement.
    const QString script = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Users (Id INTEGER PRIMARY KEY, Login TEXT);\n"
        "-- colours\n"
        "ALTER TABLE Users ADD COLUMN ColorsParams TEXT NOT NULL DEFAULT '';\n"
        "alter table [Users] add [Note] TEXT DEFAULT 'a;b';\n");
    db.ExecScript(script);
    // A row between the two runs shows that the repeat keeps the data: it must still be there with
    // the default Note afterwards.
    db.Exec(QStringLiteral("INSERT INTO Users (Login) VALUES ('x')"));
    db.ExecScript(script);
    EXPECT_EQ(db.TableFields(QStringLiteral("Users")),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Login"), QStringLiteral("ColorsParams"), QStringLiteral("Note")}));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT Note FROM Users")).toString(), QStringLiteral("a;b"));
    // Other failures still raise.
    EXPECT_THROW(db.ExecScript(QStringLiteral("ALTER TABLE Missing ADD COLUMN X TEXT;")), SqlError);
}
