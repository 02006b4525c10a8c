// The settings dialog against the stand-in server: which pages an accept applies, what each
// control stores, the failures that change nothing, the key filter, the network temperatures,
// the contour-level fonts, the monitor grid and the element defaults.
#include "MainWindowTestKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "app/settings/ParamsForm.h"
#include "platform/Ribbon.h"
#include "geo/raster/RastrTile.h"
#include "model/InternalSchemeTypes.h"
#include "schemcore/ObjTypeParams.h"
#include "schemcore/VLColors.h"
#include "platform/core/IniFile.h"
#include "platform/TreeGrid.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/forms/StylesInstall.h"
#include "MethodRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Every stored setting of ParamSet and ParamExtras, by key.
QVariantMap SettingsSnapshot()
{
    // The map is built anew on each call, so two snapshots, one before an accept and one after it,
    // compare with a plain == and a difference under any key of ParamKeys() shows.
    QVariantMap m;
    for (const TParamKey &k : ParamKeys())
        m.insert(k.Name(), k.Get(ParamSet, ParamExtras));
    return m;
}

// Reads the column by SQL, past both the dialog and ParamSet, so a check on this text shows what
// reached the server and not what the program holds in memory.
QString StoredText(TestServer &srv)
{
    return srv.Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString();
}

// A member of the stored settings as python's json module reads it (its JSON form).
QString StoredByPython(TestServer &srv, const QString &key)
{
    // The stored text goes in on standard input and the key as argv[1]. The output is JSON again:
    // 12.5 prints as 12.5, a flag as true or false, a string with its quotes, and a key that is
    // absent as null. With ensure_ascii off, Cyrillic text comes back unescaped.
    const auto out = RunExternalTool(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import json,sys; print(json.dumps(json.load(sys.stdin).get(sys.argv[1]), ensure_ascii=False))"), key},
                                     StoredText(srv));
    // print ends its output with a newline, which trimmed() drops. The fallback text equals no
    // expected value, so a machine without python3 fails the comparison instead of passing it
    // silently.
    return out ? out->trimmed() : QStringLiteral("<no python3>");
}

// Runs the main window against a server of its own and holds one settings dialog at a time. Tests
// either call Open(), which shows the dialog without blocking, or trigger the main window's action
// and work the modal dialog from a ModalDriver callback.
struct SettingsDialogFixture : StartFixture
{
    TestServer srv;
    std::unique_ptr<TParamsForm> dlg;

    void SetUp() override
    {
        StartFixture::SetUp();
        // The settings file has to carry this server's port before StartUp() runs. Whatever the
        // start reported is then cleared, so the exact message lists compared in the tests hold
        // only what the dialog said.
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp());
        messages.clear();
    }
    void TearDown() override
    {
        // The dialog was given form as its parent, so it is destroyed here, before the base
        // fixture ends.
        dlg.reset();
        // Tests overwrite this global hook and the next one. They are put back here and not in the
        // tests, so that an ASSERT leaving a test early can't pass a false screen count on to the
        // next test.
        ParamsMonitorCount = [] { return int(QGuiApplication::screens().size()); };
        // The element test's hook captures a variable of the test body by reference. That variable
        // is gone by now, so the hook must not be left in place.
        InternalSchemeTypes = nullptr;
        StartFixture::TearDown();
    }
    // The new dialog is built before the assignment destroys the old one; a test that wants the
    // old one gone first calls dlg.reset() itself. The ChooseColor stub answers "nothing chosen",
    // so no colour dialog can block a test that doesn't replace it.
    TParamsForm &Open()
    {
        dlg = std::make_unique<TParamsForm>(form.get());
        dlg->ChooseColor = [](int &) { return false; };
        dlg->show();
        return *dlg;
    }
    // A dialog's result stays Rejected until it is accepted, so this is false after a cancel and
    // also while a refused accept leaves the dialog open.
    bool Accepted() const { return dlg->result() == QDialog::Accepted; }
};

} // namespace

TEST_F(SettingsDialogFixture, ReadyFromTheRibbonAppliesPageZeroOnlyAndSaves)
{
    // A value unlike the 99 typed below, so that an applied page 1 could not be mistaken for one
    // left alone.
    ParamSet.Raschet.MaxNapor = 7;
    QToolButton *button = nullptr;
    // the ribbon's pages are made as they are reached
    form->MainMenuRibbon->MakePages();
    // findChildren sees only buttons that exist already, hence MakePages() first. The button is
    // recognised by its default action and not by its caption.
    for (QToolButton *b : form->findChildren<QToolButton *>())
        if (b->defaultAction() == form->Action(QStringLiteral("acParams")))
            button = b;
    ASSERT_NE(button, nullptr);
    QVector<int> applied;
    int shownPage = -1;
    // The driver must exist before the click, because the click returns only when the modal dialog
    // has closed. The callback copies the page number and AppliedPages into locals, as the form
    // can't be relied on after that. ASSERT_NE in here leaves the callback, not the test.
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        shownPage = f->CurrentPage();
        f->edStepX->setText(QStringLiteral("25"));
        f->edMaxNapor->setText(QStringLiteral("99")); // page 1 is never shown
        f->OkBtn->click();
        applied = f->AppliedPages;
    });
    button->click();
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(drive.seen, QByteArray("TParamsForm"));
    EXPECT_EQ(shownPage, 0);
    EXPECT_EQ(applied, QVector<int>{0});
    EXPECT_EQ(ParamSet.Grid.StepX, 25);
    EXPECT_EQ(ParamSet.Raschet.MaxNapor, 7) << "a page never shown is never applied";
    EXPECT_EQ(StoredByPython(srv, QStringLiteral("Grid_StepX")), QStringLiteral("25"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(SettingsDialogFixture, EachControlStoresItsSetting)
{
    ParamSet.PrintOpt.FileFormat = 0;
    // Each case is checked in three places: set works a control on the given page, assigned looks
    // at ParamSet after the save, and key with stored gives the JSON expected on the server.
    // ParamSet is not reset between cases, so each starts from what the earlier ones left:
    // "computed" turns InRaschet back from the true that "actual" stored.
    struct Case
    {
        const char *name;
        int page;
        std::function<void(TParamsForm &)> set;
        std::function<bool()> assigned;
        const char *key;
        const char *stored; // JSON as python prints it
    };
    // Fractions are typed through QLocale so that their separator is the one the dialog reads.
    // Some stored values differ from the input: size item 11 is stored as 12, since the list
    // starts at 1, and 0.86 becomes 0.9. The monitor flag is flipped by a double-click, so its
    // case needs stIsh to be false beforehand.
    const Case cases[] = {
        {"print area: current contour", 10, [](TParamsForm &f) { f.rgPrintArea->SetItemIndex(0); },
         [] { return ParamSet.PrintOpt.PrintCurrentKontur && !ParamSet.PrintOpt.PrintSel; }, "Print_CurrentKontur", "true"},
        {"print area: selected elements", 10, [](TParamsForm &f) { f.rgPrintArea->SetItemIndex(1); },
         [] { return !ParamSet.PrintOpt.PrintCurrentKontur && ParamSet.PrintOpt.PrintSel; }, "Print_PrintSel", "true"},
        {"print area: whole schematic", 10, [](TParamsForm &f) { f.rgPrintArea->SetItemIndex(2); },
         [] { return !ParamSet.PrintOpt.PrintCurrentKontur && !ParamSet.PrintOpt.PrintSel; }, "Print_PrintSel", "false"},
        {"file format below 1 shows EMF", 10,
         [](TParamsForm &f) { EXPECT_EQ(f.cbFileFormat->currentText(), QStringLiteral("EMF")); },
         [] { return ParamSet.PrintOpt.FileFormat == 1; }, "Print_FileFormat", "1"},
        {"contour font size item", 10, [](TParamsForm &f) { f.cbKontFontSize->setCurrentIndex(11); },
         [] { return ParamSet.PrintOpt.KontFont->Size == 12; }, "Print_KontFSize", "12"},
        {"data for calculation: actual", 1, [](TParamsForm &f) { f.rgInRaschet->SetItemIndex(1); },
         [] { return ParamSet.Disp.InRaschet; }, "Raschet_DispOrRasch", "true"},
        {"data for calculation: computed", 1, [](TParamsForm &f) { f.rgInRaschet->SetItemIndex(0); },
         [] { return !ParamSet.Disp.InRaschet; }, "Raschet_DispOrRasch", "false"},
        {"default insulation chosen", 8, [](TParamsForm &f) { f.cbDefIsol->setCurrentIndex(f.cbDefIsol->findData(2)); },
         [] { return ParamSet.TeploPoteri.DefIsol == 2; }, "TeploPoteri_DefIsol", "2"},
        {"no insulation chosen", 8, [](TParamsForm &f) { f.cbDefIsol->setCurrentIndex(-1); },
         [] { return ParamSet.TeploPoteri.DefIsol == -1; }, "TeploPoteri_DefIsol", "-1"},
        {"horizontal step", 0, [](TParamsForm &f) { f.edStepX->setText(QLocale().toString(12.5)); },
         [] { return ParamSet.Grid.StepX == 12.5; }, "Grid_StepX", "12.5"},
        {"digits of the rulers", 0, [](TParamsForm &f) { f.cbKolZnakov->setCurrentIndex(3); },
         [] { return ParamSet.Grid.KolZnakov == 3; }, "Grid_KolZnak", "3"},
        {"efficiency rounded to one decimal", 12, [](TParamsForm &f) { f.edKPDIst->setText(QLocale().toString(0.86)); },
         [] { return ParamSet.Energy.KPDIst == 0.9; }, "Energy_KPDIst", "0.9"},
        {"price rounded to two decimals", 12, [](TParamsForm &f) { f.edPriceTop->setText(QLocale().toString(1234.567)); },
         [] { return ParamSet.Energy.PriceTop == 1234.57; }, "Energy_PriceTop", "1234.57"},
        {"drainage temperature", 3, [](TParamsForm &f) { f.edDrainTemper->setText(QStringLiteral("255")); },
         [] { return ParamSet.Raschet.DrainTemper == 255; }, "DrainRaschet_Temper", "255"},
        {"consumer names", 4, [](TParamsForm &f) { f.rgPotrNameType->SetItemIndex(3); },
         [] { return ParamSet.ViewObj.PotrNameType == 3; }, "ViewParams_PotrName", "3"},
        {"diameters in use", 15, [](TParamsForm &f) { f.rgIspDiam->SetItemIndex(2); },
         [] { return ParamSet.Tables.IspDiam == 2; }, "Tables_IspDiam", "2"},
        {"monitor grid top flag", 9, [](TParamsForm &f) { f.WndGridDblClick(f.WndGrid->TopNode(0), 2); },
         [] { return ParamSet.WindMonitors.stIsh; }, "WindMonitors_stIsh", "true"},
        {"dispatch aggregation", 17, [](TParamsForm &f) { f.cbDispAgr->setCurrentIndex(2); },
         [] { return ParamSet.Disp.Agr == 2; }, "Disp_Agr", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TParamsForm &f = Open();
        // An accept applies only pages that were shown, so without this step a control outside
        // page 0 would be set and then ignored.
        f.SelectPage(c.page);
        c.set(f);
        f.SaveBtn->click();
        EXPECT_TRUE(f.isVisible()) << "\"Сохранить\" keeps the dialog";
        // contains() and not equality, because the dialog opens on page 0 and that page is applied
        // as well.
        EXPECT_TRUE(f.AppliedPages.contains(c.page));
        EXPECT_TRUE(c.assigned());
        EXPECT_EQ(StoredByPython(srv, QString::fromLatin1(c.key)), QString::fromLatin1(c.stored));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        messages.clear();
        dlg.reset();
    }
}

TEST_F(SettingsDialogFixture, AFailedAcceptChangesNothing)
{
    // Written after the start, with fixed bytes, so that the file can be compared byte for byte
    // after each refused accept. The FTPUpdate section gives the update page real values that a
    // partial write would disturb.
    const QByteArray ini = "[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + QByteArray::number(srv.Port())
                           + "\nDB_Name=velmor\n\n[FTPUpdate]\nhost=10.0.0.1\nport=2121\n";
    WriteIni(ini);
    // A refused accept shows the boxes first and then one summary naming the failing pages. The
    // range-checked integer fields bring a box of their own: 300 for the drainage temperature
    // reports the range 0 to 255. A blank step or a letter in a float field appears only in the
    // summary.
    struct Case
    {
        const char *name;
        int page;
        std::function<void(TParamsForm &)> set;
        QStringList boxes; // besides the list of pages
        QStringList pages;
    };
    // A blank tile cache is refused with the same range message as the too small 8. The letters o
    // in the heat losses caption are written as separate characters; a retyped caption that looks
    // the same need not compare equal.
    const Case cases[] = {
        {"blank horizontal step", 0, [](TParamsForm &f) { f.edStepX->clear(); }, {}, {QStringLiteral("Рабочее поле")}},
        {"letter in a float field", 4, [](TParamsForm &f) { f.edDScale->setText(QStringLiteral("1x")); }, {}, {QStringLiteral("Отображение")}},
        {"heat losses page", 2, [](TParamsForm &f) { f.edUchVvod->setText(QStringLiteral("год")); }, {},
         {QStringLiteral("Расчет -> Тепл") + u'o' + QStringLiteral("вые п") + u'o' + QStringLiteral("тери")}},
        {"port that is no integer", 16, [](TParamsForm &f) { f.edFtpPort->setText(QStringLiteral("abc")); },
         {QStringLiteral("Поле \"Порт\": значение должно быть от 1 до 65535.")}, {QStringLiteral("Обновление")}},
        {"tile cache of 8 MB", 0, [](TParamsForm &f) { f.edTileCacheMB->setText(QStringLiteral("8")); },
         {QStringLiteral("Поле \"Предел кэша web-подложек, МБ\": значение должно быть от 16 до 1048576.")}, {QStringLiteral("Рабочее поле")}},
        {"blank tile cache", 0, [](TParamsForm &f) { f.edTileCacheMB->clear(); },
         {QStringLiteral("Поле \"Предел кэша web-подложек, МБ\": значение должно быть от 16 до 1048576.")}, {QStringLiteral("Рабочее поле")}},
        {"drainage temperature of 300", 3, [](TParamsForm &f) { f.edDrainTemper->setText(QStringLiteral("300")); },
         {QStringLiteral("Поле \"Усредненная температура потока, °С\": значение должно быть от 0 до 255.")},
         {QStringLiteral("Расчет -> Водоотведение")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TParamsForm &f = Open();
        // A page with values that pass goes before the failing one and must stay unassigned too.
        f.SelectPage(1);
        f.edMaxNapor->setText(QStringLiteral("42"));
        f.SelectPage(c.page);
        c.set(f);
        // Taken after the fields are filled and just before the click, so the comparison measures
        // what the accept itself does. Had page 1 been assigned before the failing page was found,
        // MaxNapor would now be 42 and the two maps would differ.
        const QVariantMap before = SettingsSnapshot();
        const QString stored = StoredText(srv);
        f.OkBtn->click();
        QStringList expected = c.boxes;
        // The summary is the last message, its page names separated by a carriage return. The
        // whole list is compared, so an extra or repeated box fails the case too.
        expected << QStringLiteral("Неверно заданы параметры следующих вкладок:") + u'\r' + c.pages.join(u'\r');
        EXPECT_EQ(messages, expected);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(Accepted());
        // Pages 0 and 1 were shown as well, yet none counts as applied: one bad field holds back
        // the whole accept, not just its own page.
        EXPECT_TRUE(f.AppliedPages.isEmpty());
        EXPECT_EQ(SettingsSnapshot(), before);
        EXPECT_EQ(StoredText(srv), stored);
        QFile file(dir.filePath("VLclient.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), ini) << "the local settings file is untouched";
        messages.clear();
        dlg.reset();
    }
}

TEST_F(SettingsDialogFixture, UpdatePageWritesTheWholeSection)
{
    TParamsForm &f = Open();
    f.SelectPage(16);
    EXPECT_EQ(f.edFtpPort->text(), QStringLiteral("21"));
    f.cbDoUpdate->setChecked(true);
    f.edFtpHost->setText(QStringLiteral("ftp.example.org"));
    f.edFtpPort->setText(QStringLiteral("2121"));
    f.OkBtn->click();
    EXPECT_TRUE(Accepted());
    // The file is read again through a new TIniFile. The fallbacks (false, an empty string, 0)
    // differ from the expected values, so a key that was not written can't pass. The server host
    // checks that the other section survived the write.
    TIniFile ini(dir.filePath("VLclient.ini"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("FTPUpdate"), QStringLiteral("DoUpdate"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("FTPUpdate"), QStringLiteral("host"), QString()), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FTPUpdate"), QStringLiteral("port"), 0), 2121);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("VLServerHost"), QString()), QStringLiteral("127.0.0.1"));
}

TEST_F(SettingsDialogFixture, TheTileCacheLimitGoesToTheLocalSettingsFile)
{
    const QByteArray ini = "[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + QByteArray::number(srv.Port())
                           + "\nDB_Name=velmor\n\n[Rastr]\nTileCacheMB=300\n";
    WriteIni(ini);
    // TearDown() doesn't restore this hook, so the test does so at its end. The replacement
    // captures this and must not outlive the fixture; the checks in between are EXPECTs, which
    // don't leave the test before the last line.
    const std::function<int()> before = TileCacheLimitMB;
    // the program reads the limit from the local settings file
    TileCacheLimitMB = [this] {
        return TIniFile(dir.filePath("VLclient.ini")).ReadInteger(QStringLiteral("Rastr"), QStringLiteral("TileCacheMB"), 1024);
    };
    TParamsForm &f = Open();
    EXPECT_EQ(f.edTileCacheMB->text(), QStringLiteral("300"));
    f.edTileCacheMB->clear();
    // Typed as key events, which is what the filter works on: the comma of 2,048 is dropped and
    // 2048 remains.
    QTest::keyClicks(f.edTileCacheMB, QStringLiteral("2,048"));
    EXPECT_EQ(f.edTileCacheMB->text(), QStringLiteral("2048")) << "digits only";
    f.OkBtn->click();
    EXPECT_TRUE(Accepted());
    // The hook reads the file afresh on each call, so 2048 here means that the accept wrote it
    // there.
    EXPECT_EQ(TileCacheLimitMB(), 2048);
    EXPECT_EQ(TIniFile(dir.filePath("VLclient.ini")).ReadString(QStringLiteral("Connection"), QStringLiteral("VLServerHost"), QString()),
              QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    TileCacheLimitMB = before;
}

TEST_F(SettingsDialogFixture, FloatFieldsTakeDigitsAndTheLocaleSeparator)
{
    TParamsForm &f = Open();
    const QString sep = QLocale().decimalPoint();
    struct Case { QLineEdit *edit; const char *typed; QString shown; };
    // For 1a2,5 the letter is dropped and the comma becomes the locale's separator, giving 12,
    // separator, 5. A point is turned into the separator in the same way, and a minus is kept in
    // -3.25x. The time field takes neither sign nor separator, so 6-0,s leaves 60.
    const Case cases[] = {
        {f.edStepX, "1a2,5", QStringLiteral("12") + sep + QStringLiteral("5")},
        {f.edStepY, "-3.25x", QStringLiteral("-3") + sep + QStringLiteral("25")},
        {f.edSynhroTime, "6-0,s", QStringLiteral("60")}, // digits only
        {f.edTempHolZ, "5a", QStringLiteral("5a")},      // a float field without the filter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The field opens with its stored value; without the clear the typed keys would be added
        // to it.
        c.edit->clear();
        c.edit->setFocus();
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), c.shown);
    }
}

TEST_F(SettingsDialogFixture, NetworkTemperaturesOfTheActiveNetwork)
{
    // With Id 0 no network is active: the temperature group is disabled, and accepting page 2 has
    // to leave the row of network 1 at 95.
    ObjectsManadger->ActiveNetwork.Id = 0;
    {
        TParamsForm &f = Open();
        EXPECT_FALSE(f.gbNetTemps->isEnabled());
        EXPECT_EQ(f.lbNetType->text(), QStringLiteral("Необходимо выбрать активный тип сети!"));
        f.SelectPage(2);
        f.OkBtn->click();
        EXPECT_TRUE(Accepted());
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT PTemp FROM NetworkTypes WHERE Id = 1")).toDouble(), 95);
    }
    ObjectsManadger->ActiveNetwork.Id = 1;
    {
        TParamsForm &f = Open();
        EXPECT_TRUE(f.gbNetTemps->isEnabled());
        EXPECT_EQ(f.lbNetType->text(), QStringLiteral("Тепловая сеть (отопление)"));
        EXPECT_EQ(f.edTempVoz->text(), QLocale().toString(-3.1));
        f.SelectPage(2);
        f.edPTemp->setText(QStringLiteral("105"));
        f.edTempGrunt->setText(QLocale().toString(5.5));
        f.OkBtn->click();
        EXPECT_TRUE(Accepted());
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT PTemp FROM NetworkTypes WHERE Id = 1")).toDouble(), 105);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT TempGrunt FROM NetworkTypes WHERE Id = 1")).toDouble(), 5.5);
        // This field was not edited. Its 70 shows that saving the page writes back what was loaded
        // and does not blank the other temperatures.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT OTemp FROM NetworkTypes WHERE Id = 1")).toDouble(), 70);
    }
    // A write the server refuses is told; the page still counts as applied.
    srv.Exec(QStringLiteral("CREATE TRIGGER NoTemps BEFORE UPDATE ON NetworkTypes BEGIN SELECT RAISE(ABORT, 'no'); END"));
    messages.clear();
    {
        TParamsForm &f = Open();
        f.SelectPage(2);
        f.edPTemp->setText(QStringLiteral("80"));
        // A setting on the same page that goes to ParamSet and not to NetworkTypes. Flipping it
        // makes sure there is a change to see, which tells an applied page from one dropped
        // because of the refused write.
        f.cbSolveNorm->setChecked(!ParamSet.RasPoteri.SolveNorm);
        const bool solveNorm = f.cbSolveNorm->isChecked();
        f.OkBtn->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Проблемы с записью данных по температурам активного типа сети!")});
        EXPECT_TRUE(Accepted());
        EXPECT_EQ(ParamSet.RasPoteri.SolveNorm, solveNorm);
        // Still the 105 of the block before: the trigger aborted the update to 80.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT PTemp FROM NetworkTypes WHERE Id = 1")).toDouble(), 105);
    }
}

TEST_F(SettingsDialogFixture, ContourLevelFontsAreWrittenOnce)
{
    srv.Exec(QStringLiteral("INSERT INTO KonturViews (IdUser, KontLevel, FontColor, FontSize, FontName) VALUES (1, 0, 255, 12, 'Tahoma')"));
    // The replaced method stays in the server after this test body has ended, so it shares
    // ownership of the log and the mutex and doesn't refer to locals. The mutex guards the log in
    // case the server calls the method on a thread other than the test's.
    auto log = std::make_shared<QList<int>>();
    auto mutex = std::make_shared<QMutex>();
    srv.Run([log, mutex](ServerEngine &e) {
        // The original method is kept and still called, so the table really changes while the
        // calls are logged. Calls whose argument 6 is 0 are left out of the log.
        ServerMethod original = e.Methods().Find(QStringLiteral("KonturViews"))->method;
        e.Methods().Replace(QStringLiteral("KonturViews"), [original, log, mutex](MethodContext &c) {
            QMutexLocker lock(mutex.get());
            if (c.Int(6) != 0)
                log->append(c.Int(6));
            return original(c);
        });
    });
    auto calls = [&] {
        QMutexLocker lock(mutex.get());
        return *log;
    };
    TParamsForm &f = Open();
    ASSERT_EQ(f.KontFonts.size(), 1);
    f.SelectPage(6);
    // The reply to the question box has to be set before the deletion asks. It stays true for the
    // rest of the test, so the two deletions at the end are confirmed by it as well.
    answer = true;
    f.DelKontLevelClick();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить настройки последнего уровня вложенности?")});
    EXPECT_TRUE(f.KontFonts.isEmpty());
    f.AddKontLevelClick();
    ASSERT_EQ(f.KontFonts.size(), 1);
    EXPECT_EQ(f.KontFonts.at(0).Level, 0) << "a level added to an empty list";
    f.AddKontLevelClick();
    // Setting the index from code doesn't emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand. Item 13 is size 14, which is checked below in the table and in
    // KontViews.
    f.cbKontLevelSize->setCurrentIndex(13);
    emit f.cbKontLevelSize->activated(13);
    f.SaveBtn->click();
    // One level deleted and two added give one 2 and two 1s. The next two saves log a 3 for each
    // of the two levels, four in all; another 1 there would mean that a level had been inserted
    // twice.
    EXPECT_EQ(calls(), (QList<int>{2, 1, 1}));
    f.SaveBtn->click();
    f.OkBtn->click();
    EXPECT_TRUE(Accepted());
    EXPECT_EQ(calls(), (QList<int>{2, 1, 1, 3, 3, 3, 3}));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM KonturViews WHERE IdUser = 1")).toInt(), 2);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT FontSize FROM KonturViews WHERE KontLevel = 1")).toInt(), 14);
    ASSERT_EQ(KontViews.size(), 2);
    EXPECT_EQ(KontViews.at(0).KontLevel, 0);
    EXPECT_EQ(KontViews.at(1).KontLevel, 1);
    EXPECT_EQ(KontViews.at(1).FontSize, 14);
    // Deleting down to none.
    dlg.reset();
    TParamsForm &g = Open();
    g.SelectPage(6);
    g.DelKontLevelClick();
    g.DelKontLevelClick();
    g.OkBtn->click();
    EXPECT_TRUE(Accepted());
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM KonturViews WHERE IdUser = 1")).toInt(), 0);
    EXPECT_TRUE(KontViews.isEmpty());
}

TEST_F(SettingsDialogFixture, MonitorGridOnTwoScreens)
{
    ParamsMonitorCount = [] { return 2; };
    // With two screens the valid monitors are 0 and 1. Res = 3 lies outside, so it is shown as 0
    // and stored as 0 on accept, while Ish = 1 is kept.
    ParamSet.WindMonitors.Res = 3;
    ParamSet.WindMonitors.Ish = 1;
    ParamSet.WindMonitors.stPoteri = false;
    TParamsForm &f = Open();
    f.SelectPage(9);
    EXPECT_EQ(f.cbMonitor->count(), 2);
    EXPECT_FALSE(f.cbMonitor->isVisible());
    EXPECT_EQ(f.WndGrid->Text(f.WndGrid->TopNode(1), 1), QStringLiteral("0")) << "a monitor the machine lacks";
    EXPECT_EQ(f.WndGrid->Text(f.WndGrid->TopNode(0), 1), QStringLiteral("1"));
    // Row 2 is the heat losses window. Column 0 holds the name, column 1 the monitor number and
    // column 2 the flag, drawn as "+" when set and empty when not.
    TTreeNode *poteri = f.WndGrid->TopNode(2);
    f.WndGridDblClick(poteri, 2);
    EXPECT_EQ(f.WndGrid->Text(poteri, 2), QStringLiteral("+"));
    // A cell's hint is its text; an empty cell has none.
    const QAbstractItemModel *cells = f.WndGrid->model();
    for (const auto &[col, hint] : {std::pair{0, QStringLiteral("Теплопотери")}, {1, QStringLiteral("0")}, {2, QStringLiteral("+")}})
        EXPECT_EQ(cells->index(2, col).data(Qt::ToolTipRole).toString(), hint) << col;
    // The second double-click takes the flag back, which is why stPoteri is expected to be false
    // after the accept.
    f.WndGridDblClick(poteri, 2);
    EXPECT_EQ(f.WndGrid->Text(poteri, 2), QString());
    EXPECT_FALSE(cells->index(2, 2).data(Qt::ToolTipRole).isValid());
    // The chooser over the monitor cell.
    TTreeNode *kont = f.WndGrid->TopNode(9);
    f.WndGridDblClick(kont, 1);
    EXPECT_TRUE(f.cbMonitor->isVisible());
    // Choosing an index from code is no user action, so MonitorChosen() is called directly; it
    // takes the value over and hides the chooser.
    f.cbMonitor->setCurrentIndex(1);
    f.MonitorChosen();
    EXPECT_FALSE(f.cbMonitor->isVisible());
    TTreeCellStyle style;
    // The style callback is called by hand with a fresh style, so the background found in it was
    // set by the callback.
    f.WndGrid->OnGetCellStyle(kont, 0, style);
    EXPECT_EQ(style.Background, QColor(159, 255, 215));
    f.OkBtn->click();
    EXPECT_TRUE(Accepted());
    EXPECT_EQ(ParamSet.WindMonitors.Res, 0);
    EXPECT_EQ(ParamSet.WindMonitors.Ish, 1);
    EXPECT_EQ(ParamSet.WindMonitors.KontObj, 1);
    EXPECT_FALSE(ParamSet.WindMonitors.stPoteri);
    EXPECT_EQ(StoredByPython(srv, QStringLiteral("WindMonitors_Res")), QStringLiteral("0"));
    EXPECT_EQ(StoredByPython(srv, QStringLiteral("WindMonitors_stPoteri")), QStringLiteral("false"));
}

TEST_F(SettingsDialogFixture, ElementDefaultsAndCaptionFonts)
{
    // The dialog gets a pointer to this style through the hook and writes the edited sizes into it
    // on accept, so it must live until the end of the checks. Its maximum of 15 lies below the 20
    // typed later, which forces the maximum up.
    TSOTextStyle gostStyle(0, 10, false);
    gostStyle.Name = QStringLiteral("Arial");
    gostStyle.MaxHeight = 15;
    ElemFontLinks = RegistryFontLinks;
    InternalSchemeTypes = [&gostStyle](TInternalSchemeKind k) {
        return k == TInternalSchemeKind::TKam ? QVector<TGostObjTypeRow>{{QStringLiteral("Задвижка камеры"), &gostStyle}} : QVector<TGostObjTypeRow>{};
    };
    TParamsForm &f = Open();
    f.SelectPage(14);
    // The registry's types form one top node, and the one scheme kind with a non-empty list forms
    // the other; kinds with an empty list get no node.
    ASSERT_EQ(f.ElemsList->TopCount(), 2);
    EXPECT_EQ(f.ElemsList->Text(f.ElemsList->TopNode(0), 0), QStringLiteral("Элементы ГИС"));
    EXPECT_EQ(f.ElemsList->Text(f.ElemsList->TopNode(1), 0), QStringLiteral("Элементы схем - Тепловые камеры"));
    // Type 0 is not listed, so child i stands for type i + 1. That is why the node of pointIndex
    // is looked up below as child pointIndex - 1.
    EXPECT_EQ(f.ElemsList->TopNode(0)->ChildCount(), ObjTypesCount - 1);

    // An internal-scheme type: no style group, caption disabled, the font still edits.
    f.ElemsList->SetFocusedNode(f.ElemsList->TopNode(1)->Child(0));
    // isHidden() reads the group's own flag, whereas isVisible() would also depend on the widgets
    // around it.
    EXPECT_TRUE(f.gbElemStyle->isHidden());
    EXPECT_FALSE(f.edElemCap->isEnabled());
    f.edElemFontSize->setText(QStringLiteral("20"));
    // setText() doesn't emit textEdited, which is meant for typing, so each edit of these fields
    // is followed by the signal sent by hand.
    emit f.edElemFontSize->textEdited(QStringLiteral("20"));
    EXPECT_EQ(f.seElemFontMax->value(), 20) << "the maximum follows a larger size";

    // A point type of the registry.
    int pointIndex = -1;
    for (int t = 1; t < ObjTypesCount && pointIndex < 0; ++t)
        if (ObjTypes().GetObjsArray(t).GeomType == gPoint && ObjTypes().GetObjsArray(t).has_Cap)
            pointIndex = t;
    ASSERT_GT(pointIndex, 0);
    const QString meta = ObjTypes().GetObjsArray(pointIndex).MetaName;
    f.ElemsList->SetFocusedNode(f.ElemsList->TopNode(0)->Child(pointIndex - 1));
    EXPECT_FALSE(f.gbElemStyle->isHidden());
    EXPECT_TRUE(f.edElemCap->isEnabled());
    EXPECT_EQ(f.cbElemSymbol->itemText(0), QStringLiteral("Не задан"));
    f.edElemWidth->setText(QStringLiteral("17"));
    emit f.edElemWidth->textEdited(QStringLiteral("17"));
    f.edElemCap->setText(QStringLiteral("Новая камера"));
    emit f.edElemCap->textEdited(QStringLiteral("Новая камера"));
    f.edElemFontSize->setText(QStringLiteral("14"));
    emit f.edElemFontSize->textEdited(QStringLiteral("14"));
    f.OkBtn->click();
    EXPECT_TRUE(Accepted());
    // The focus moved to another element after this size was typed. The edit must survive that
    // move and be written by the same accept.
    EXPECT_EQ(gostStyle.Height, 20);
    EXPECT_EQ(gostStyle.MaxHeight, 20);
    const TObjTypeParams &e = ObjTypes().GetObjsArray(pointIndex);
    EXPECT_EQ(e.DefWidth, 17);
    EXPECT_EQ(e.DefCap, QStringLiteral("Новая камера"));
    EXPECT_EQ(e.fontStyle->Height, 14);
    const QJsonObject defs = QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT DefCaps FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    // The defaults share one JSON object: the caption is stored under the type's name and the
    // width under that name with _W added.
    EXPECT_EQ(defs.value(meta).toString(), QStringLiteral("Новая камера"));
    EXPECT_EQ(defs.value(meta + QStringLiteral("_W")).toInt(), 17);
    const QString fonts = srv.Scalar(QStringLiteral("SELECT FontSettings FROM Users WHERE Id = 1")).toString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("Font_") + meta)) << fonts.toStdString();
}

TEST_F(SettingsDialogFixture, SaveThenCancelKeepsTheSavedAndRereadsTheColours)
{
    QString chosen;
    TParamsForm &f = Open();
    f.ChooseFolder = [&](const QString &title) {
        chosen = title;
        return dir.filePath(QStringLiteral("cache"));
    };
    f.btnCashPath->click();
    EXPECT_EQ(chosen, QStringLiteral("Выберите каталог"));
    // The path in memory gets a closing slash at once, before any save, while the stored setting
    // checked at the end has none.
    EXPECT_EQ(RastrCashPath, dir.filePath(QStringLiteral("cache")) + u'/');
    f.SelectPage(4);
    f.cbShowLegends->setChecked(!ParamSet.ShowLegends);
    const bool legends = f.cbShowLegends->isChecked();
    f.SaveBtn->click();
    // A colour changed in place, then "Отмена".
    const TColor stored = ColorsTable[cgEvery].ColorsArr[0].Color;
    f.SelectPage(5);
    f.ColorsList->SetFocusedNode(f.ColorsList->TopNode(cgEvery)->Child(0));
    f.ChooseColor = [](int &c) {
        c = 0x123456;
        return true;
    };
    f.CurrColorClick();
    // The colour goes straight into the shared table before any save, so a cancel can undo it only
    // by loading the colours again.
    EXPECT_EQ(ColorsTable[cgEvery].ColorsArr[0].Color, 0x123456);
    f.CancelBtn->click();
    EXPECT_FALSE(Accepted());
    EXPECT_EQ(ColorsTable[cgEvery].ColorsArr[0].Color, stored) << "the colours are read again";
    EXPECT_EQ(ParamSet.ShowLegends, legends);
    EXPECT_EQ(StoredByPython(srv, QStringLiteral("View_ShowLegends")), legends ? QStringLiteral("true") : QStringLiteral("false"));
    // The value is a JSON string, so the expected text carries its quotes.
    EXPECT_EQ(StoredByPython(srv, QStringLiteral("Rastr_CashPath")), QStringLiteral("\"") + dir.filePath(QStringLiteral("cache")) + u'"');
}

TEST_F(SettingsDialogFixture, AnotherDiameterKindAsksForARestart)
{
    // The first pass accepts the same page without a change and expects silence, so the message of
    // the second pass can only come from the changed kind.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        messages.clear();
        const int kind = ParamSet.Tables.IspDiam;
        ModalDriver drive([&](QWidget *w) {
            auto *f = qobject_cast<TParamsForm *>(w);
            ASSERT_NE(f, nullptr);
            f->SelectPage(15);
            if (change)
                f->rgIspDiam->SetItemIndex((kind + 1) % 3);
            f->OkBtn->click();
        });
        form->Action(QStringLiteral("acParams"))->trigger();
        EXPECT_FALSE(drive.timedOut);
        const QStringList expected = change ? QStringList{QStringLiteral("Изменен тип диаметров трубопроводов. Для вступления изменений в силу необходимо перезагрузить \"Вельмор\"!")}
                                            : QStringList{};
        EXPECT_EQ(messages, expected);
    }
}
