// The user settings store against the stand-in server: every key through the server, merging
// with other writers, the settings-file fallback, defaults, broken texts and refused updates.
#include "SettingsTestKit.h"
#include "shell/settings/VLFonts.h"
#include "platform/ClientDataSet.h"
#include "platform/core/IniFile.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {
// A value of the key's kind that differs from its default.
QVariant OtherValue(const TParamKey &k, int i)
{
    // The key's index goes into every kind but Bool, so two keys of one kind that were swapped in
    // the table would mostly read back different values.
    const QVariant d = k.Default();
    switch (k.Kind) {
    case TParamKind::Bool: return !d.toBool();
    // The sum wraps within a byte: default 250 with index 3 gives 264 % 256 = 8. It would equal
    // the default only where 11 + i is a multiple of 256, first at index 245.
    case TParamKind::Byte: return (d.toInt() + 11 + i) % 256;
    case TParamKind::Int: return -100000 - 37 * i;
    // The added 0.1 has no exact binary form, so the value returns equal only if the stored number
    // keeps its full precision.
    case TParamKind::Float: return d.toDouble() + 0.1 + i * 1.25;
    // Quotes, a backslash and non-Latin letters make the text depend on correct JSON escaping and
    // on UTF-8 all the way.
    case TParamKind::Str: return QStringLiteral("«значение» \"%1\" \\ %2").arg(QLatin1String(k.Key)).arg(i);
    // The milliseconds are there because the date is stored as a number of days, where a coarse
    // fraction would lose them.
    case TParamKind::Date: return QDateTime(QDate(2025, 3, 4).addDays(i), QTime(13, 14, 15, 678));
    }
    // Reached only by a kind that has no case above; the invalid value then fails the comparison
    // instead of passing unnoticed.
    return QVariant();
}

// A key can carry several flags, so the sets for different flags may overlap.
QSet<QString> NamesWith(quint8 flag)
{
    QSet<QString> names;
    for (const TParamKey &k : ParamKeys())
        if (k.Flags & flag)
            names << k.Name();
    return names;
}

void WriteFile(const QString &path, const QString &text)
{
    // The folder is created first, since opening a file for writing does not create it. An
    // existing file is replaced whole.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT leaves only this helper, not the test that called it; the test goes on with the
    // failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The four writers of the Params text.
struct Writer
{
    const char *name;
    std::function<bool()> write;
};
// The arguments are fixed because tests look for them afterwards: 1200 as View_Scale and the path
// as Rastr_CashPath. The first two writers take their values from the global ParamSet and
// ParamExtras at the time of the call.
std::vector<Writer> AllWriters()
{
    return {
        {"SaveParamSet", [] { return SaveParamSet(); }},
        {"SaveWorkSpaceParams", [] { return SaveWorkSpaceParams(); }},
        {"SaveRastrCashPath", [] { return SaveRastrCashPath(QStringLiteral("/tmp/кэш")); }},
        {"SaveSchemView", [] { return SaveSchemView(1200, 3, 4); }},
    };
}
} // namespace

TEST_F(SettingsFixture, EveryKeyKeepsItsValueThroughTheServer)
{
    SetUserText("Params", QStringLiteral("{\"Raschet_Tochnost\": 1}"));
    const auto &keys = ParamKeys();
    for (int i = 0; i < int(keys.size()); ++i)
        keys[i].Set(ParamSet, ParamExtras, OtherValue(keys[i], i));
    // Without an active marker the workspace writer leaves out Elements_Marker, and the member
    // count below would be one short. It is set after the loop so that no key's test value can
    // override it.
    ParamExtras.MarkerActive = true;
    // Expected values are read back from the fields instead of being taken from OtherValue, so
    // each key is compared with what its field really holds.
    QVector<QVariant> expected;
    for (const TParamKey &k : keys)
        expected << k.Get(ParamSet, ParamExtras);

    // No single writer covers all keys. The four calls together must, each adding its members to
    // the text the previous one left.
    ASSERT_TRUE(SaveParamSet());
    ASSERT_TRUE(SaveWorkSpaceParams());
    ASSERT_TRUE(SaveRastrCashPath(ParamExtras.RastrCash));
    ASSERT_TRUE(SaveSchemView(800, -5, 7));

    // Stored forms: booleans as JSON booleans, integers and the date as numbers.
    const QJsonObject stored = UserJSON("Params");
    // SaveParamSet writes 194 names and SaveWorkSpaceParams 15, two of them shared, which makes
    // 207; the cache path and scheme view writers bring the other four.
    EXPECT_EQ(stored.size(), 211);
    for (const TParamKey &k : keys) {
        const QJsonValue v = stored.value(k.Name());
        switch (k.Kind) {
        case TParamKind::Bool: EXPECT_TRUE(v.isBool()) << qPrintable(k.Name()); break;
        case TParamKind::Str: EXPECT_TRUE(v.isString()) << qPrintable(k.Name()); break;
        case TParamKind::Byte:
        case TParamKind::Int:
            // toInteger gives 0 for a number with a fraction, so a stored 2.5 would fail this
            // comparison.
            EXPECT_TRUE(v.isDouble() && v.toDouble() == double(v.toInteger())) << qPrintable(k.Name());
            break;
        case TParamKind::Float:
        case TParamKind::Date: EXPECT_TRUE(v.isDouble()) << qPrintable(k.Name()); break;
        }
    }

    // Both structures go back to their initial state, so that the values compared below can only
    // come from the server text.
    ParamSet = TParamSet{};
    ParamExtras = TParamExtras{};
    LoadParamSet();
    for (int i = 0; i < int(keys.size()); ++i)
        EXPECT_EQ(keys[i].Get(ParamSet, ParamExtras), expected[i]) << qPrintable(keys[i].Name());
    // The global path gets a closing separator on load, while the stored member keeps the text as
    // it was given.
    EXPECT_EQ(RastrCashPath, ParamExtras.RastrCash + u'/');
    int s = 0, x = 0, y = 0;
    LoadSchemView(s, x, y);
    EXPECT_EQ(QVector<int>({s, x, y}), QVector<int>({800, -5, 7}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(SettingsFixture, EachWriterPutsItsOwnMembers)
{
    const QSet<QString> save = NamesWith(pfSave), work = NamesWith(pfWork);
    EXPECT_EQ(save.size(), 194);
    EXPECT_EQ(work.size(), 15);
    // These two keys are written by both writers, so either save brings them up to date. Moving a
    // flag in the key table changes these counts and sets.
    EXPECT_EQ((save & work), (QSet<QString>{"View_ViewAllPeriods", "Disp_LastScenariy"}));

    ASSERT_TRUE(SaveParamSet());
    EXPECT_EQ(KeysOf(UserJSON("Params")), save);
    // Both names are written as booleans for the same background switch, although loading reads
    // only Vector_Visible.
    EXPECT_TRUE(UserJSON("Params").value("Bgnd_Vector").isBool());
    EXPECT_TRUE(UserJSON("Params").value("Vector_Visible").isBool());

    // Without an active marker symbol the marker member is not written.
    ASSERT_TRUE(SaveWorkSpaceParams());
    // The members of the earlier SaveParamSet stay in the text, because each writer merges into
    // what is stored.
    EXPECT_EQ(KeysOf(UserJSON("Params")), (save | work) - QSet<QString>{"Elements_Marker"});

    // The owners report their state before the workspace is written.
    SettingsLinks.CollectWorkSpace = [](TParamExtras &e) {
        e.MarkerActive = true;
        e.Marker = 21;
        e.LastIstok = 77;
        e.MessagesWindowActive = false;
    };
    ASSERT_TRUE(SaveWorkSpaceParams());
    const QJsonObject o = UserJSON("Params");
    EXPECT_EQ(KeysOf(o), save | work);
    EXPECT_EQ(o.value("Elements_Marker").toInt(), 21);
    EXPECT_EQ(o.value("WorkSpace_LastIstok").toInt(), 77);
    EXPECT_EQ(o.value("MessagesWindow_Active").toBool(), false);
}

TEST_F(SettingsFixture, OtherWritersMembersSurviveEverySave)
{
    SetUserText("Params", QStringLiteral("{\"Foreign_Member\": \"чужое\", \"Other_List\": [1, 2], "
                                         "\"Raschet_Tochnost\": 0.5, \"View_Scale\": 500}"));
    LoadParamSet();
    EXPECT_EQ(ParamSet.Raschet.Ras_Tochnost, 0.5);
    // The new value lives only in memory until the first writer, SaveParamSet, stores it. The
    // three writers after it must leave the 0.125 alone, so the same check holds in every round.
    ParamSet.Raschet.Ras_Tochnost = 0.125;

    const auto writers = AllWriters();
    for (const Writer &w : writers) {
        ASSERT_TRUE(w.write()) << w.name;
        const QJsonObject o = UserJSON("Params");
        EXPECT_EQ(o.value("Foreign_Member").toString(), QStringLiteral("чужое")) << w.name;
        // A member this program does not know keeps its structure too: the list must still be an
        // array of two.
        EXPECT_EQ(o.value("Other_List").toArray().size(), 2) << w.name;
        EXPECT_EQ(o.value("Raschet_Tochnost").toDouble(), 0.125) << w.name;
    }
    const QJsonObject o = UserJSON("Params");
    // The text began with 500; the last writer in the list replaced it.
    EXPECT_EQ(o.value("View_Scale").toInt(), 1200);
    EXPECT_EQ(o.value("Rastr_CashPath").toString(), QStringLiteral("/tmp/кэш"));

    // Another writer's change made after our load survives our next save as well.
    QJsonObject theirs = o;
    theirs.insert("Foreign_Member", "изменено");
    SetUserText("Params", QString::fromUtf8(QJsonDocument(theirs).toJson()));
    ASSERT_TRUE(SaveParamSet());
    EXPECT_EQ(UserJSON("Params").value("Foreign_Member").toString(), QStringLiteral("изменено"));
}

TEST_F(SettingsFixture, MissingKeysTakeTheirDefaults)
{
    // Three cases in one text: an ordinary value, a member that loading ignores, and a null, which
    // counts as a missing member and gives the default.
    const QString text = QStringLiteral("{\"Raschet_Tochnost\": 0.5, \"Bgnd_Vector\": true, \"DefParams_CapBgnd\": null}");
    SetUserText("Params", text);
    // The hooks write into one list, so the order of the calls is checked along with their
    // arguments: marker, source, period, then the messages window.
    QStringList order;
    SettingsLinks.SetActiveMarker = [&](int id) { order << QStringLiteral("marker %1").arg(id); };
    SettingsLinks.SetActiveIstok = [&](int n, int i, int t) { order << QStringLiteral("istok %1 %2 %3").arg(n).arg(i).arg(t); };
    SettingsLinks.LoadPeriod = [&](bool a, const QDateTime &d) { order << QStringLiteral("period %1 %2").arg(a).arg(d.toString(Qt::ISODate)); };
    SettingsLinks.SetMessagesWindowChecked = [&](bool c) { order << QStringLiteral("messages %1").arg(c); };
    LoadParamSet();

    for (const TParamKey &k : ParamKeys()) {
        // Keys without the load flag are not filled by LoadParamSet, so their fields say nothing
        // here.
        if (!(k.Flags & pfLoad))
            continue;
        const QVariant expected = k.Name() == u"Raschet_Tochnost" ? QVariant(0.5) : k.Default();
        EXPECT_EQ(k.Get(ParamSet, ParamExtras), expected) << qPrintable(k.Name());
    }
    // Spot checks of the table against the documented defaults.
    EXPECT_FALSE(ParamSet.Bgnd.Vector); // read from Vector_Visible only
    EXPECT_FALSE(ParamSet.DefParams.CapBgnd);
    EXPECT_EQ(ParamSet.Tables.TipTrubu, -1);
    EXPECT_EQ(ParamSet.TeploPoteri.DefIsol, -1);
    EXPECT_EQ(ParamSet.Raschet.DrainTemper, 15);
    EXPECT_EQ(ParamSet.RasPoteri.UchVvod, 1980);
    EXPECT_EQ(ParamExtras.Marker, 13);
    // The default period date is today at midnight, without a time of day.
    EXPECT_EQ(ParamExtras.PeriodDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
    // The font is held by pointer; the test stops here if it is missing, before the lines below
    // use it.
    ASSERT_TRUE(ParamSet.PrintOpt.KontFont);
    EXPECT_EQ(ParamSet.PrintOpt.KontFont->Name, QStringLiteral("Arial"));
    EXPECT_EQ(ParamSet.PrintOpt.KontFont->Size, 10);
    EXPECT_TRUE(RastrCashPath.endsWith(QStringLiteral("RastrCash/")));
    EXPECT_EQ(order, (QStringList{"marker 13", "istok 0 0 0",
                                  "period 0 " + QDateTime(QDate::currentDate(), QTime(0, 0)).toString(Qt::ISODate),
                                  "messages 1"}));
    // The starting values differ from the expected ones, so 1694, 0 and 0 must have been written
    // by the call.
    int s = 0, x = 1, y = 1;
    LoadSchemView(s, x, y);
    EXPECT_EQ(QVector<int>({s, x, y}), QVector<int>({1694, 0, 0}));
    // A text on the server means the settings file is not consulted and nothing is written.
    EXPECT_EQ(UserText("Params"), text);
}

TEST_F(SettingsFixture, EmptyServerTextTakesTheSettingsFileAndStoresIt)
{
    // The numbers mix a decimal comma and a point, and both must be read: 0,25 as 0.25 and 12.5 as
    // it stands. The date is day.month.year, and KolZnak holds a text that is no number, which
    // must give 0.
    const QString values = QStringLiteral(
        "[Raschet]\nTochnost=0,25\nLetRezhim=1\n[Disp]\nUser=иванов\n[Period]\nDate=05.03.2026\n"
        "[Vector]\nVisible=1\n[Grid]\nKolZnak=abc\nStepX=12.5\n[Privyazka]\nActive=1\n[WorkSpace]\nLastIstok=42\n");
    const QString users = dir.filePath(QStringLiteral("users")) + u'/';
    struct Case { const char *name; QString clientIni; QString userFile; bool hasValues; };
    // With OnServer=1 the values come from the user's own file in the Path folder, so Tochnost=9
    // in the first settings file must not be used. With OnServer=0 Path has no effect and the
    // settings file itself is read. If the user's file is missing, defaults apply.
    const Case cases[] = {
        {"per-user file named by [IniPath]",
         "[IniPath]\nOnServer=1\nPath=" + users + "\n[Raschet]\nTochnost=9\n", users + "VLclient1.ini", true},
        {"folder without its closing separator",
         "[IniPath]\nOnServer=1\nPath=" + dir.filePath("users") + "\n", users + "VLclient1.ini", true},
        {"the settings file itself", "[IniPath]\nOnServer=0\nPath=" + users + "\n" + values, QString(), true},
        {"per-user file missing", "[IniPath]\nOnServer=1\nPath=" + dir.filePath("none") + "/\n", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's user file, which could otherwise supply values to a case
        // that must not have them.
        QDir(users).removeRecursively();
        WriteFile(StartOptions.iniPath, c.clientIni);
        if (!c.userFile.isEmpty())
            WriteFile(c.userFile, values);
        // The previous case left a stored text on the server, and the settings file is consulted
        // only when that text is empty.
        SetUserText("Params", QString());
        ParamSet = TParamSet{};
        ParamExtras = TParamExtras{};
        QAction snap;
        snap.setCheckable(true);
        // Attached after the reset above, which would drop it, and before the load, which has to
        // set its check mark.
        ParamSet.Privyazka.Action = &snap;

        LoadParamSet();
        EXPECT_EQ(ParamSet.Raschet.Ras_Tochnost, c.hasValues ? 0.25 : 0.001);
        EXPECT_EQ(ParamSet.Raschet.LetRezhim, c.hasValues);
        EXPECT_EQ(ParamSet.Disp.User, c.hasValues ? QStringLiteral("иванов") : QString());
        EXPECT_EQ(ParamExtras.PeriodDate.date(), c.hasValues ? QDate(2026, 3, 5) : QDate::currentDate());
        EXPECT_EQ(ParamSet.Bgnd.Vector, c.hasValues);
        EXPECT_EQ(ParamSet.Grid.KolZnakov, 0);
        EXPECT_EQ(ParamSet.Grid.StepX, c.hasValues ? 12.5 : 10.0);
        // The files never mention this key, so its default of 25 holds in every case, even when
        // other keys of the same section are read.
        EXPECT_EQ(ParamSet.Raschet.MaxNapor, 25.0);
        EXPECT_EQ(ParamExtras.LastIstok, c.hasValues ? 42 : 0);
        EXPECT_EQ(ParamSet.Privyazka.IsActive, c.hasValues);
        // Loading must bring the switch in the window in line with the stored flag, not just the
        // field.
        EXPECT_EQ(snap.isChecked(), c.hasValues);

        // What the file gave is on the server at once: the SaveParamSet members only.
        const QJsonObject o = UserJSON("Params");
        // The text is complete even when no file was found: defaults are stored as well, so the
        // next load finds a text and stays with the server.
        EXPECT_EQ(KeysOf(o), NamesWith(pfSave));
        EXPECT_EQ(o.value("Raschet_Tochnost").toDouble(), c.hasValues ? 0.25 : 0.001);
        EXPECT_EQ(o.value("Bgnd_Vector").toBool(), c.hasValues);
        EXPECT_EQ(o.value("Vector_Visible").toBool(), c.hasValues);
        EXPECT_EQ(o.value("Disp_User").toString(), c.hasValues ? QStringLiteral("иванов") : QString());
        EXPECT_TRUE(messages.isEmpty());
    }

    // From then on the server copy alone is used.
    WriteFile(StartOptions.iniPath, QStringLiteral("[Raschet]\nTochnost=0,75\n"));
    // The reset also drops the action of the last case, which ended with its loop body.
    ParamSet = TParamSet{};
    LoadParamSet();
    // The last case stored the defaults, so 0.001 comes back from the server and the 0,75 now in
    // the file is ignored.
    EXPECT_EQ(ParamSet.Raschet.Ras_Tochnost, 0.001);
}

// Member names whose spelling differs from the field's: stored texts depend on them.
TEST_F(SettingsFixture, StoredNamesWithTheirOwnSpelling)
{
    // Where the defaults are known from the other tests, the values differ from them, for example
    // 1990 against 1980 and 20 against 15, so a misspelled name in the key table falls back to the
    // default and fails.
    SetUserText("Params", QStringLiteral(
        "{\"Privyazka_byVertext\": false, \"Tables_ABSRashod\": true, \"View_ViewAllKontur\": true,"
        "\"Raschet_TempObrGVSpar\": 31, \"TeploPoteri_Cent\": 2, \"SchemView_UpPot1\": 6,"
        "\"DefParams_UchVvodDate\": 1990, \"Raschet_DispOrRasch\": true, \"Grid_KolZnak\": 2,"
        "\"Windows_Bookmarks\": false, \"PropertiesForm_CoordMetric\": 2, \"ExpImp_IsId\": true,"
        "\"Tables_DiamSoplo\": 1, \"Elements_LastSearch\": 5, \"DrainRaschet_Temper\": 20,"
        "\"TeploPoteri_UseType\": 2, \"TeploPoteri_PoteriArm\": 0.3, \"DefParams_ScaleDelta\": 1.5,"
        "\"SearchForm_Left\": 40, \"ObjActionsForm_Top\": 50, \"Print_KontFSize\": 12, \"Print_CurrentKontur\": true,"
        "\"ViewParams_PotrName\": 3, \"ViewParams_VisElemPics\": false, \"DegreeMesh_Labs\": false}"));
    LoadParamSet();
    EXPECT_FALSE(ParamSet.Privyazka.byVertex);
    EXPECT_TRUE(ParamSet.Tables.AbsRashod);
    EXPECT_TRUE(ParamSet.ViewAllKonturs);
    EXPECT_EQ(ParamSet.Raschet.TempGVSpar_obr, 31.0);
    EXPECT_EQ(ParamSet.TeploPoteri.Centr, 2.0);
    EXPECT_EQ(ParamSet.UdPot1, 6.0);
    // Here even the group differs: the member starts with DefParams, but the value belongs to
    // RasPoteri.
    EXPECT_EQ(ParamSet.RasPoteri.UchVvod, 1990);
    EXPECT_TRUE(ParamSet.Disp.InRaschet);
    EXPECT_EQ(ParamSet.Grid.KolZnakov, 2);
    EXPECT_FALSE(ParamSet.BookmarksPanel);
    EXPECT_EQ(ParamSet.PropertiesEditor.CoordsMetric, 2);
    EXPECT_TRUE(ParamSet.ExpOpt.IsId);
    EXPECT_EQ(ParamSet.Tables.ZDiamSoplo, 1);
    EXPECT_EQ(ParamSet.LastSearched, 5);
    EXPECT_EQ(ParamSet.Raschet.DrainTemper, 20);
    EXPECT_EQ(ParamSet.TeploPoteri.TeploPoteriType, 2);
    EXPECT_EQ(ParamSet.TeploPoteri.KoefArm, 0.3);
    EXPECT_EQ(ParamSet.DefParams.dScale, 1.5);
    // Window positions are stored one coordinate per member, so each is checked on its own.
    EXPECT_EQ(ParamSet.WindMonitors.SearchPos.x(), 40);
    EXPECT_EQ(ParamSet.WindMonitors.ObjActionsPos.y(), 50);
    EXPECT_EQ(ParamSet.PrintOpt.KontFont->Size, 12);
    EXPECT_TRUE(ParamSet.PrintOpt.PrintCurrentKontur);
    EXPECT_EQ(ParamSet.ViewObj.PotrNameType, 3);
    EXPECT_FALSE(ParamSet.ViewObj.VisElem_Icons);
    EXPECT_FALSE(ParamSet.Grid.IsDegreeMeshLab);
}

TEST_F(SettingsFixture, UnreadableStoredTextFallsBackToDefaults)
{
    // Two of these are valid JSON but not objects. The last is an object spoiled by a trailing
    // comma: its 0.5 must not be picked up, since a broken text counts as unreadable as a whole.
    for (const char *text : {"{broken", "[1, 2]", "\"текст\"", "{\"Raschet_Tochnost\": 0.5,}"}) {
        SCOPED_TRACE(text);
        lines.clear();
        SetUserText("Params", QString::fromUtf8(text));
        ParamSet = TParamSet{};
        ASSERT_NO_THROW(LoadParamSet());
        for (const TParamKey &k : ParamKeys()) {
            // The date is left out of this comparison; its default depends on the current day.
            if ((k.Flags & pfLoad) && k.Kind != TParamKind::Date) {
                EXPECT_EQ(k.Get(ParamSet, ParamExtras), k.Default()) << qPrintable(k.Name());
            }
        }
        // Exactly one report per load, however many keys fall back. The test stops here otherwise,
        // because the next check reads the first line.
        ASSERT_EQ(lines.size(), 1);
        // Our own sentence, not the JSON reader's English text (that goes to the log).
        EXPECT_EQ(lines[0], QStringLiteral("Сохраненные настройки пользователя (Params) не прочитаны: текст не является "
                                           "объектом JSON. Взяты значения по умолчанию."));
        EXPECT_EQ(UserText("Params"), QString::fromUtf8(text)); // not taken for an empty text
        int s = 0, x = 1, y = 1;
        LoadSchemView(s, x, y);
        EXPECT_EQ(QVector<int>({s, x, y}), QVector<int>({1694, 0, 0}));
    }
    // The next save writes a readable text again.
    ASSERT_TRUE(SaveParamSet());
    // Nothing could be merged from the broken text, so the new one holds the members of this
    // writer and no others.
    EXPECT_EQ(KeysOf(UserJSON("Params")), NamesWith(pfSave));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsFixture, JsonValuesOfAnotherKindAreCoercedOrDefaulted)
{
    // Each member has a JSON type or a range that its key does not expect. Values with a clear
    // meaning are converted and the rest give the default, without affecting their neighbours.
    SetUserText("Params", QStringLiteral(
        "{\"Raschet_LetRezhim\": 1, \"Raschet_MainAndPodpor\": \"true\", \"Raschet_IsCalcRUtech\": \"да\","
        "\"Tables_ZObem\": \"4\", \"Tables_ZTeplPoteri\": 2.6, \"Tables_NaporType\": \"x\","
        "\"Raschet_CalcIsts\": 300, \"Raschet_MaxNapor\": \"30,5\", \"Disp_User\": 15,"
        "\"ElectroRaschet_DefKabel\": 1e12, \"Period_Date\": 46086.5}"));
    LoadParamSet();
    EXPECT_TRUE(ParamSet.Raschet.LetRezhim);
    EXPECT_TRUE(ParamSet.Raschet.MainAndPodpor);
    EXPECT_FALSE(ParamSet.Raschet.IsCalcRUtech);
    EXPECT_EQ(ParamSet.Tables.ZObem, 4);
    // Fractions are rounded, not cut off: 2.6 gives 3.
    EXPECT_EQ(ParamSet.Tables.ZTeplPoteri, 3);
    EXPECT_EQ(ParamSet.Tables.NaporType, 0);
    // Reducing 300 to a byte would give 44; the whole value is rejected instead.
    EXPECT_EQ(ParamSet.Raschet.CalcIsts, 0);          // out of the byte's range
    EXPECT_EQ(ParamSet.ElectroRaschet.DefKabel, 0);   // out of the integer's range
    // A number kept as text may use a decimal comma, as in the settings file.
    EXPECT_EQ(ParamSet.Raschet.MaxNapor, 30.5);
    EXPECT_EQ(ParamSet.Disp.User, QStringLiteral("15"));
    // The whole part counts days and the fraction is the time of day: 46086 is 5 March 2026 and .5
    // is noon.
    EXPECT_EQ(ParamExtras.PeriodDate, QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
}

TEST_F(SettingsFixture, RefusedUpdatesAreReportedAndAbsentConnectionIsSilent)
{
    SetUserText("Params", QStringLiteral("{\"Foreign\": 1}"));
    RefuseUpdates("Params");
    const QString fail = QStringLiteral("Ошибка при записи настроек пользователя!");
    const auto writers = AllWriters();
    for (const Writer &w : writers) {
        // Cleared for each writer, so that each is shown to give exactly one message of its own.
        messages.clear();
        EXPECT_FALSE(w.write()) << w.name;
        EXPECT_EQ(messages, QStringList{fail}) << w.name;
        EXPECT_EQ(UserText("Params"), QStringLiteral("{\"Foreign\": 1}")) << w.name;
        // The dataset must be closed on the failure path too, not left open with the refused
        // change.
        EXPECT_FALSE(DM->cdsPotrSystem.Active()) << w.name;
    }

    messages.clear();
    // Without a connection a save still returns false, but it tells the user nothing, unlike a
    // refusal by the server.
    DM->SConnection1.Close();
    for (const Writer &w : writers) {
        EXPECT_FALSE(w.write()) << w.name;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsFixture, SettingsFileTakenEvenWhenTheServerRefusesToStoreIt)
{
    WriteFile(StartOptions.iniPath, QStringLiteral("[Raschet]\nTochnost=0,25\n"));
    RefuseUpdates("Params");
    ASSERT_NO_THROW(LoadParamSet());
    // The file's value is in use although storing it failed. The server text stays empty, so the
    // next load will turn to the file again.
    EXPECT_EQ(ParamSet.Raschet.Ras_Tochnost, 0.25);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при записи настроек пользователя!")});
    EXPECT_EQ(UserText("Params"), QString());
}

TEST_F(SettingsFixture, ARefusedSaveIsReportedOnceWithItsOwnMessage)
{
    // The program reports refused updates in general; the settings writers have their own text.
    int general = 0;
    // This counts the reports of the general handler. It must stay at 0, or the user would see two
    // messages for one refused save.
    TClientDataSet::ApplyErrorReporter = [&](const TClientDataSet &, int, const QStringList &) { ++general; };
    RefuseUpdates("Params");
    RefuseUpdates("FontSettings");
    EXPECT_FALSE(SaveParamSet());
    // An empty list of links still leads to a write, so the refusal is met here as well.
    EXPECT_FALSE(SaveElemFonts({}));
    // The handler is shared by all datasets and refers to a local counter, so it is removed before
    // the test ends.
    TClientDataSet::ApplyErrorReporter = nullptr;
    EXPECT_EQ(general, 0);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Ошибка при записи настроек пользователя!"),
                                     QStringLiteral("Ошибка при записи настроек шрифтов!")}));
}

TEST_F(SettingsFixture, SnappingSwitchAndCaptionBuildersFollowParamSet)
{
    QAction snap;
    snap.setCheckable(true);
    int cleared = 0;
    SettingsLinks.ClearSnap = [&] { ++cleared; };
    ParamSet.Privyazka.Action = &snap;
    // Switching on only sets the check mark; the snap is cleared when switching off, which is why
    // the count stays 0 here and becomes 1 below.
    ParamSet.Privyazka.SetActive(true);
    EXPECT_TRUE(snap.isChecked());
    EXPECT_EQ(cleared, 0);
    ParamSet.Privyazka.SetActive(false);
    EXPECT_FALSE(snap.isChecked());
    EXPECT_FALSE(ParamSet.Privyazka.IsActive);
    EXPECT_EQ(cleared, 1);

    ParamSet.CaptionDeviders = {QStringLiteral(", д."), QStringLiteral(", корп."), QStringLiteral(", стр."), QStringLiteral(", ввод ")};
    ParamSet.ViewObj.PotrNameType = 1;
    // Name type 1 takes the first name, with the street prefix. Parts that are empty or "0" are
    // left out together with their separators, so neither the block nor the entrance appears.
    EXPECT_EQ(MakeAddressCaption("ул. Ленина", "Ленина", "5", "", "2", "0", "?"), QStringLiteral("ул. Ленина, д.5, стр.2"));

    // Node captions of the current row of a dataset; the consumer type code comes from its owner.
    TClientDataSet ds;
    using vlproto::FieldType;
    // The single row has a null block and an empty structure, two forms of a missing part, and
    // both must be skipped in the caption.
    ds.CreateDataSet({{"SchemID_NU", FieldType::Integer}, {"Nusel", FieldType::Integer}, {"Tip_NU", FieldType::Integer},
                      {"ShortCap_NU", FieldType::String}, {"Number_NU", FieldType::String}, {"Block_NU", FieldType::String},
                      {"Structure_NU", FieldType::String}, {"Cod_NU", FieldType::String}, {"AbonNumber_NU", FieldType::String}},
                     {{15, 101, 9, QStringLiteral("Ленина"), "5", QVariant(), "", "3", "A-17"}});
    // Matches Tip_NU of the row, which makes the node a consumer. Its caption is then built from
    // the address parts, with the code 3 as the entrance.
    SettingsLinks.PotrTypeInd = [] { return 9; };
    QString caption;
    GetNuselCaption(ds, caption);
    EXPECT_EQ(caption, QStringLiteral("Ленина, д.5, ввод 3"));
}

TEST(LoadUnits, NameAndFactorOfEachSetting)
{
    const struct
    {
        int EdIzm;
        const char *Name;
        double Factor;
    } rows[] = {{0, "МКал/ч", 1.0}, {1, "ГКал/ч", 0.001}, {2, "", 0.0}, {-1, "", 0.0}};
    // Settings outside the two known units give an empty name and a factor of 0, with no fallback
    // to the first unit.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.EdIzm);
        EXPECT_EQ(EdIzmCaps(r.EdIzm), QString::fromUtf8(r.Name));
        EXPECT_DOUBLE_EQ(EdIzmKoefs(r.EdIzm), r.Factor);
    }
    // a stored load of 1500 Mcal/h shows as 1.5 in the second unit
    EXPECT_DOUBLE_EQ(1500 * EdIzmKoefs(1), 1.5);
}
