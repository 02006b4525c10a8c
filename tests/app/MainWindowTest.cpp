// Start-up, first show, close, keep-alive and shutdown order of the main window against the
// stand-in server.
#include "MainWindowTestKit.h"
#include "model/ObjectsManadger.h"
#include "app/LogoForm.h"
#include "shell/dialogs/TipsForm.h"
#include "db/SqlDb.h"
#include "platform/Ribbon.h"
#include <QAction>
#include <QApplication>
#include <QFocusEvent>

// Each row pairs an ini text with the one message it must give. Create has to return
// ExitBadSettings before the data module exists, and the running server confirms that nobody
// connected.
TEST_F(StartFixture, SettingsErrorsStopBeforeAnyConnection)
{
    TestServer srv;
    const QByteArray port = QByteArray::number(srv.Port());
    struct Case { QByteArray ini; QString message; };
    // A host made of blanks counts as missing, and an empty file reports the host before the
    // database name. For the port, 0 and 99999 lie outside the two ends of the range 1 to 65535,
    // and "abc" is not a number at all.
    const Case cases[] = {
        {"[Connection]\nVLServerPort=" + port + "\nDB_Name=x\n", QStringLiteral("Не указан параметр ServerHost.\nПриложение будет закрыто.")},
        {"[Connection]\nVLServerHost=  \nVLServerPort=" + port + "\nDB_Name=x\n", QStringLiteral("Не указан параметр ServerHost.\nПриложение будет закрыто.")},
        {"[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + port + "\n", QStringLiteral("Не указан параметр DB_Name\nПриложение будет закрыто!")},
        {"", QStringLiteral("Не указан параметр ServerHost.\nПриложение будет закрыто.")},
        // A port that is no port is named, not turned into another one.
        {"[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=abc\nDB_Name=x\n",
         QStringLiteral("Неверное значение параметра VLServerPort: \"abc\" (ожидается целое число от 1 до 65535).\nПриложение будет закрыто.")},
        {"[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=99999\nDB_Name=x\n",
         QStringLiteral("Неверное значение параметра VLServerPort: \"99999\" (ожидается целое число от 1 до 65535).\nПриложение будет закрыто.")},
        {"[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=0\nDB_Name=x\n",
         QStringLiteral("Неверное значение параметра VLServerPort: \"0\" (ожидается целое число от 1 до 65535).\nПриложение будет закрыто.")},
    };
    for (const Case &c : cases) {
        // The list is shared by all rows, so it is emptied to compare each row with its own
        // message only.
        messages.clear();
        WriteIni(c.ini);
        EXPECT_EQ(Create(), ExitBadSettings);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(DM, nullptr) << "no data module, no connection";
        // Starts at -1 so that zero sessions can only come from the server having been asked.
        int sessions = -1;
        srv.Run([&](ServerEngine &e) { sessions = int(e.Sessions().size()); });
        EXPECT_EQ(sessions, 0);
        // The window of this row is released before the next Create builds another.
        form.reset();
    }
}

TEST_F(StartFixture, ServerPortDefaultsTo211)
{
    std::unique_ptr<TestServer> srv;
    try {
        // Asks for the fixed port the client falls back to. Many systems reserve ports below 1024
        // for privileged users, and another program may hold it, so a failure to bind skips the
        // test.
        srv = std::make_unique<TestServer>([](ServerConfig &c) { c.port = 211; });
    } catch (const std::exception &e) {
        GTEST_SKIP() << "port 211 is not free here: " << e.what();
    }
    // VLServerPort is left out on purpose; the host and the database name are still required.
    WriteIni("[Connection]\nVLServerHost=127.0.0.1\nDB_Name=velmor\n");
    // Create returns -1 when start-up may go on, and an exit code otherwise.
    ASSERT_EQ(Create(), -1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DM->SConnection1.Port, 211);
    EXPECT_TRUE(LoggedIn(*srv));
}

// Replaces the loading hooks with recorders and compares the complete order of steps, then checks
// the resulting state and finally the close, first declined and then confirmed.
TEST_F(StartFixture, FullStartUpReachesTheWorkingStateAndCloseSavesThePlace)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        // The saved place must be in the database before the user logs in. The role row makes
        // contour 2 accessible, so the first show can return to it.
        e.Db().Exec("UPDATE Users SET LastObject = 1, LastKontur = 2, IdUserRes = 5 WHERE Id = 1");
        e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (2, 1, 0)");
    });
    QStringList order;
    // Makes a hook that appends its name to order. The name pointer is copied into it, which suits
    // the string literals passed here.
    auto record = [&order](const char *name) { return [&order, name] { order << QString::fromLatin1(name); }; };
    MainHooks.LoadLineStyles = record("LineStyles");
    MainHooks.LoadSymbols = record("Symbols");
    MainHooks.LoadFillStyles = record("FillStyles");
    MainHooks.LoadMetaElements = record("Meta");
    MainHooks.LoadDefElemsParams = record("DefElems");
    MainHooks.InitMsgForm = [&](QWidget *) { order << "MsgForm"; };
    MainHooks.LabelsLoadParams = record("LabelsParams");
    MainHooks.ThemeMapsLoad = record("ThemeMaps");
    MainHooks.InitEditorManager = record("Editor");
    // Wraps the existing service: load captures the old function before the assignment replaces
    // it, so the call is recorded and the coordinate system is still really loaded.
    SystemCoordServices.LoadByObject = [&order, load = SystemCoordServices.LoadByObject](int id) {
        order << QStringLiteral("SC %1").arg(id);
        return load(id);
    };
    MainHooks.CreateSchemForm = [&](QWidget *owner) -> QWidget * {
        order << "SchemForm";
        auto *w = new QWidget(owner);
        w->setWindowTitle(QStringLiteral("Схема"));
        return w;
    };
    MainHooks.LoadLayers = [&](QWidget *) { order << "Layers"; };
    MainHooks.LoadHotPoints = [&](QWidget *) { order << "HotPoints"; };
    MainHooks.FillNetworks = [&](QComboBox *) { order << "Networks"; };
    MainHooks.LoadSchem = [&](int from) { order << QStringLiteral("LoadSchem %1").arg(from); };
    MainHooks.LoadKonturSchem = [&] { order << QStringLiteral("LoadKonturSchem %1").arg(ObjectsManadger->ActiveKontur.Id); };
    MainHooks.ShowObjectsForm = [&](QWidget *) { order << "Objects"; return 1; };
    // The failure is deliberate. The expected order goes on with "Search" after "BGND", and no
    // message may appear, so a missing background must not stop the first show.
    MainHooks.LoadBGND = [&] { order << "BGND"; throw std::runtime_error("no background"); };
    MainHooks.CreateSearchForms = record("Search");
    // Records whether the tips window exists at that moment, which makes its creation before the
    // navigation part of the checked order.
    MainHooks.InitNavigation = [&] { order << (form->findChild<TTipsForm *>() ? "Navigation after tips" : "Navigation"); };
    MainHooks.SaveActiveLabels = record("SaveLabels");
    MainHooks.ClearSchem = record("ClearSchem");
    QString stepsSeen;
    // Replaces the LoadLayers hook set above. While recording the same step it also reads the text
    // of the loading window, which still exists then and is gone after the first show.
    MainHooks.LoadLayers = [&](QWidget *) { order << "Layers"; stepsSeen = LogoForm ? LogoForm->Label1->text() : QString(); };

    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Hooks that must stay unused here, such as the objects window and the loading by contour,
    // would also appear in this list, so it proves their absence too.
    EXPECT_EQ(order, (QStringList{"MsgForm", "LineStyles", "Symbols", "FillStyles", "Meta", "DefElems", "LabelsParams",
                                  "ThemeMaps", "Editor", "SC 1", "SchemForm", "Layers", "HotPoints", "Networks", "LoadSchem 0",
                                  "BGND", "Search", "Navigation after tips"}));
    EXPECT_EQ(stepsSeen, QStringLiteral("Загрузка - Слои..."));
    EXPECT_TRUE(LogoForm.isNull()) << "the loading window is released at the end of the first show";

    // The working state.
    EXPECT_EQ(CurrUserId, 1);
    EXPECT_EQ(IdUserRes, 5);
    EXPECT_EQ(CurrObjectId, 1);
    EXPECT_EQ(ObjectsManadger->ActiveObject.Id, 1);
    EXPECT_EQ(ObjectsManadger->ActiveObject.Caption, QStringLiteral("Тепловые сети г. Велмор"));
    EXPECT_TRUE(IsBaseObject);
    EXPECT_FALSE(IsARMJournal);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 2);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Микрорайон Северный"));
    EXPECT_EQ(ParamSet.CaptionDeviders.House, QStringLiteral("д."));
    EXPECT_EQ(ParamSet.CaptionDeviders.Vvod, QStringLiteral("ввод"));
    // Four entries: "Все типы" at index 0, followed by three types. The active id of 0 checked
    // below goes with the first entry.
    ASSERT_EQ(form->TKO_TypesCB->count(), 4);
    EXPECT_EQ(form->TKO_TypesCB->itemText(0), QStringLiteral("Все типы"));
    EXPECT_EQ(form->TKO_TypesCB->itemText(2), QStringLiteral("Пластик"));
    EXPECT_EQ(ObjectsManadger->ActiveTKO.Id, 0);
    EXPECT_EQ(form->FormsTabSet->count(), 1);
    EXPECT_EQ(form->FormsTabSet->tabText(0), QStringLiteral("Схема"));
    EXPECT_TRUE(form->PingTimer.isActive());
    EXPECT_EQ(form->idUpdateSchems, 1);
    EXPECT_EQ(form->PropertiesPanel->PanelHeight(), TCollapsePanel::CollapsedHeight);
    EXPECT_EQ(form->Action("acSetCalcTemper")->statusTip(), QStringLiteral("Температура воздуха в точке излома (для нижней срезки)"));

    // Close: asked, then the last object and contour reach the server and the user leaves.
    form->SetActiveKontur(3, QStringLiteral("Микрорайон Южный"), false);
    // With the answer no, FormCloseQuery returns false and the connection must stay up. The same
    // call with yes then closes for real, which is why the question is recorded twice.
    answer = false;
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_TRUE(DM->SConnection1.Connected());
    answer = true;
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(questions, (QStringList{"Выйти из \"Вельмор\"?", "Выйти из \"Вельмор\"?"}));
    EXPECT_TRUE(WaitForm.isNull());
    EXPECT_FALSE(DM->SConnection1.Connected());
    // Only the two last entries are compared, as everything before them belongs to the start.
    EXPECT_EQ(order.mid(order.size() - 2), (QStringList{"SaveLabels", "ClearSchem"}));
    // Looks into the server's own database, so the check covers what arrived there and not just
    // what the client sent.
    srv.Run([](ServerEngine &e) {
        EXPECT_EQ(e.Db().Scalar("SELECT LastObject FROM Users WHERE Id = 1").toInt(), 1);
        EXPECT_EQ(e.Db().Scalar("SELECT LastKontur FROM Users WHERE Id = 1").toInt(), 3);
    });
    // The server learns of the departure on its own side, some time after the client has closed,
    // so the session is waited for and not checked at once.
    WaitUntil([&] { return !LoggedIn(srv); });
    EXPECT_FALSE(LoggedIn(srv));
}

// Contour 2 is restored if either the server grants all contours or the role lists it; one of the
// two is enough. Contours 99 and 0 give id -1 even with full access.
TEST_F(StartFixture, ContourOfTheFirstShow)
{
    // (saved contour, all contours accessible, contour in the role's list) -> shown contour
    struct Case { int kontur; bool all; bool inRole; int id; const char *caption; };
    const Case cases[] = {
        {2, true, false, 2, "Микрорайон Северный"},
        {2, false, true, 2, "Микрорайон Северный"},
        {2, false, false, -1, "НЕ НАЙДЕН"},
        {99, true, true, -1, "НЕ НАЙДЕН"},
        {0, true, true, -1, "НЕ НАЙДЕН"},
    };
    for (const Case &c : cases) {
        // Access to all contours is part of the server's configuration, so every case gets a
        // server of its own.
        TestServer srv([&](ServerConfig &cfg) { cfg.allKontursAccess = c.all; });
        srv.Run([&](ServerEngine &e) {
            e.Db().Exec("UPDATE Users SET LastKontur = ? WHERE Id = 1", {c.kontur});
            if (c.inRole)
                e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (2, 1, 0)");
        });
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp());
        EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, c.id) << c.kontur << c.all << c.inRole;
        EXPECT_EQ(form->KonturEdit->text(), QString::fromUtf8(c.caption));
        // The window goes before the data module it works with. DM is a global pointer and is
        // nulled after the delete, so the next case starts as if nothing had been created.
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

// The object and contour tests of the first show read their own rows even when a step before
// them left cdsPotrSystem open on other rows.
TEST_F(StartFixture, FirstShowReadsFreshRowsThoughTheDatasetWasLeftOpen)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE Users SET LastObject = 1, LastKontur = 2 WHERE Id = 1"); });
    // Makes a hook that points cdsPotrSystem at another query and leaves it open, as a careless
    // earlier step would.
    auto leaveOpen = [](const char *sql) {
        return [sql] {
            DM->cdsPotrSystem.Close();
            DM->AppServer(QStringLiteral("Test_Position"), {"dspPotrSystem", sql});
            DM->cdsPotrSystem.Open();
        };
    };
    // This query yields no rows. If the object test read the open dataset, object 1 would look
    // inaccessible and the message checked below would appear.
    MainHooks.ResetLoadedKonturs = leaveOpen("SELECT 1 AS Id WHERE 0");
    // Here a foreign row with id 2 is left behind. Reading it would give the contour the caption
    // "Чужая строка" in place of "Микрорайон Северный". The number passed to the hook is ignored.
    MainHooks.LoadSchem = [open = leaveOpen("SELECT 2 AS Id, 'Чужая строка' AS Caption, -2 AS IdKon, 0 AS IdFrom")](int) { open(); };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    EXPECT_FALSE(messages.contains(QStringLiteral("На прошлый объект был закрыт доступ! Пожалуйста, выберите новый!")));
    EXPECT_EQ(CurrObjectId, 1);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 2);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Микрорайон Северный"));
}

// The window is drawn once, with its schematic, when the loads of its first show are done; the
// loads' event processing draws none of it.
TEST_F(StartFixture, TheWindowIsDrawnOnceTheLoadsOfItsFirstShowAreDone)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE Users SET LastObject = 1 WHERE Id = 1"); });
    QStringList seen;
    // Notes for each step whether the window's updates were on at that very moment: "held" while
    // painting is off, "drawn" once it is on again.
    auto note = [&](const char *step) { seen << QString::fromLatin1(step) + (form->updatesEnabled() ? " drawn" : " held"); };
    MainHooks.LoadLayers = [&](QWidget *) { note("Layers"); };
    MainHooks.LoadHotPoints = [&](QWidget *) { note("HotPoints"); };
    MainHooks.LoadSchem = [&](int) { note("LoadSchem"); };
    MainHooks.LoadBGND = [&] { note("BGND"); };
    MainHooks.InitNavigation = [&] { note("Navigation"); };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp()) << messages.join(QLatin1Char('|')).toStdString();
    // Updates come back between the background and the navigation, so the navigation is the first
    // recorded step that runs with a painted window.
    EXPECT_EQ(seen, (QStringList{"Layers held", "HotPoints held", "LoadSchem held", "BGND held", "Navigation drawn"}));
    EXPECT_TRUE(form->updatesEnabled());
}

TEST_F(StartFixture, DynamicLoadingLoadsByContourOrNothing)
{
    // With dynamic loading, contour 2 loads only its own schematic, giving "LoadKonturSchem 2". A
    // saved contour of 0 loads nothing, and the full LoadSchem must not run in either case.
    for (int kontur : {2, 0}) {
        TestServer srv([](ServerConfig &cfg) { cfg.dynamicLoad = true; });
        srv.Run([&](ServerEngine &e) { e.Db().Exec("UPDATE Users SET LastKontur = ? WHERE Id = 1", {kontur}); });
        QStringList loads;
        MainHooks.LoadSchem = [&](int from) { loads << QStringLiteral("LoadSchem %1").arg(from); };
        MainHooks.LoadKonturSchem = [&] { loads << QStringLiteral("LoadKonturSchem %1").arg(ObjectsManadger->ActiveKontur.Id); };
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp());
        EXPECT_EQ(loads, kontur ? QStringList{"LoadKonturSchem 2"} : QStringList{});
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

TEST_F(StartFixture, InaccessibleLastObjectShowsTheObjectsWindow)
{
    // Objects window result -> the program goes on.
    for (int result : {TMainCForm::mrNo, 1}) {
        // Each round has its own server, because the rights are deleted from its database and the
        // session ends differently in the two rounds.
        TestServer srv;
        // Takes away every role's access to object 1, so the last object can no longer be opened
        // at the first show.
        srv.Run([](ServerEngine &e) { e.Db().Exec("DELETE FROM ObjectRoles WHERE IdObject = 1"); });
        int shown = 0;
        QStringList later;
        // The stay-on-top loading window would cover the message and the objects window.
        bool logoOver = false;
        // Nor may the window stay undrawn behind them.
        bool held = false;
        // Besides collecting the text, the hook checks the windows at the moment the message is
        // up; by the time FormShow returns, that state would be lost.
        MessageHook = [&](const QString &t) {
            messages << t;
            logoOver = logoOver || (LogoForm && LogoForm->isVisible());
            held = held || !form->updatesEnabled();
        };
        MainHooks.ShowObjectsForm = [&](QWidget *) {
            ++shown;
            logoOver = logoOver || (LogoForm && LogoForm->isVisible());
            held = held || !form->updatesEnabled();
            return result;
        };
        MainHooks.LoadSchem = [&](int) { later << "LoadSchem"; };
        MainHooks.InitNavigation = [&] { later << "Navigation"; };
        messages.clear();
        WriteIni(Ini(srv.Port()));
        // Create and FormShow are called separately here, because the result of FormShow is itself
        // under test.
        ASSERT_EQ(Create(), -1);
        const bool went = form->FormShow();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(messages, QStringList{"На прошлый объект был закрыт доступ! Пожалуйста, выберите новый!"});
        EXPECT_FALSE(logoOver);
        EXPECT_FALSE(held);
        EXPECT_EQ(CurrObjectId, -1);
        // Declining in the objects window ends the program: FormShow returns false, no later step
        // runs and the client signs off from the server.
        if (result == TMainCForm::mrNo) {
            EXPECT_FALSE(went);
            EXPECT_TRUE(form->Terminated());
            EXPECT_TRUE(later.isEmpty());
            EXPECT_FALSE(DM->SConnection1.Connected());
            WaitUntil([&] { return !LoggedIn(srv); });
            EXPECT_FALSE(LoggedIn(srv)) << "ShutDownClient reached the server";
        } else {
            EXPECT_TRUE(went);
            EXPECT_FALSE(form->Terminated());
            // No object was chosen, so CurrObjectId is still -1 and LoadSchem must be passed over,
            // while the navigation is still set up.
            EXPECT_EQ(later, QStringList{"Navigation"});
            EXPECT_TRUE(DM->SConnection1.Connected());
        }
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

// Checks visibility and permission separately for each action, since a rule's level can affect one
// without the other.
TEST_F(StartFixture, AccessRulesDriveTheActions)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        // The existing rules are removed first, so an action without a row below really has no
        // rule.
        e.Db().Exec("DELETE FROM AccRules");
        e.Db().Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES "
                    "(1, 'Dat_Obj_Reproject', 0, 2), (1, 'Dat_Export_Shape', 0, 1), (1, 'Spravochnik_Prin', 0, 1),"
                    "(1, 'Spravochnik_LineStyles', 0, 1), (1, 'Spravochnik_Symbols', 0, 2), (1, 'Spravochnik_Masters', 0, 1)");
    });
    // Only these two actions get a handler before the window is built. That makes acEditPrin
    // usable, while acLineStyles stays disabled for lack of rights even though it is wired.
    MainHooks.Actions.insert(QStringLiteral("acEditPrin"), [] {});
    MainHooks.Actions.insert(QStringLiteral("acLineStyles"), [] {});
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    struct Case { const char *action; bool visible; bool allowed; };
    const Case cases[] = {
        {"acReprojectObject", true, true},    // visible when 2
        {"acExport_Shape", false, true},      // level 1 is not enough to be seen
        {"acExport_AutoCad", false, true},    // no rule
        {"acEditPrin", true, true},           // enabled when not 0
        {"acEditNazn", true, false},
        {"acLineStyles", true, false},        // enabled only when 2
        {"acSymbolsParams", true, true},
        {"acEditObjMode", true, false},       // editor needs fn_Edit = 2
        {"acZOZU_Masters", true, true},       // follows its key: enabled when not 0
        {"acHighwaysView", true, false},
        {"acSetMuids", false, true},          // hidden at first show
        {"acDesk", false, true},
        {"acImportExcel", false, true},       // hidden at creation
        {"acShaibsRes", false, true},
    };
    for (const Case &c : cases) {
        QAction *a = form->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_EQ(a->isVisible(), c.visible) << c.action;
        const QString name = QString::fromLatin1(c.action);
        // The two layers are asked directly. isEnabled would also require a handler, and most of
        // the actions in the table have none.
        EXPECT_EQ(form->ActionEnabledBy(TMainCForm::TActionLayer::Access, name)
                      && form->ActionEnabledBy(TMainCForm::TActionLayer::State, name),
                  c.allowed)
            << c.action;
    }
    // An allowed action is enabled only once a handler is wired.
    EXPECT_TRUE(form->Action("acEditPrin")->isEnabled());
    EXPECT_FALSE(form->Action("acLineStyles")->isEnabled());
    EXPECT_FALSE(form->Action("acViewRadiuses")->isEnabled());
    // Wiring an allowed action later enables it at once, without a new window.
    form->WireAction(QStringLiteral("acViewRadiuses"), [] {});
    EXPECT_TRUE(form->Action("acViewRadiuses")->isEnabled());
    // No rule for fn_Edit was inserted, so the tab at index 1 has to be hidden.
    EXPECT_FALSE(form->MainMenuRibbon->IsTabVisible(1)) << "the editor tab follows fn_Edit";
}

TEST_F(StartFixture, ShutdownOrderCountsDownAndClosesWithoutAsking)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    form->show();
    // Shortens the tick so that the countdown of three steps takes a fraction of a second.
    form->ShutDownTimer.setInterval(30);
    QStringList titles;
    // Collects every title the window passes through, since the last title alone would not prove
    // the countdown.
    QObject::connect(form.get(), &QWidget::windowTitleChanged, [&](const QString &t) { titles << t; });
    int reached = 0;
    srv.Run([&](ServerEngine &e) { reached = e.OrderShutdown(3, QStringLiteral("Сервер будет остановлен")); });
    // OrderShutdown returns how many sessions the order reached; one user is logged in.
    EXPECT_EQ(reached, 1);
    WaitUntil([&] { return !form->isVisible(); });
    EXPECT_FALSE(form->isVisible());
    const QString prefix = QStringLiteral("Вельмор - ВНИМАНИЕ! До автоматического завершения работы осталось: ");
    // An order of 3 seconds gives the titles 2, 1 and 0: the count is lowered before it is shown,
    // so 3 itself is never displayed.
    EXPECT_EQ(titles, (QStringList{prefix + "2", prefix + "1", prefix + "0"}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages, QStringList{"Соединение с сервером не установлено. Производится закрытие \"Вельмор\""});
    EXPECT_FALSE(DM->SConnection1.Connected());
    WaitUntil([&] { return !LoggedIn(srv); });
    EXPECT_FALSE(LoggedIn(srv));
}

// With no time left there is no countdown: the timer stays stopped and the tag takes the value
// -1000. The next close then neither asks nor shows a message.
TEST_F(StartFixture, ShutdownOrderWithZeroSecondsClosesAtTheNextCloseWithoutAsking)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    srv.Run([&](ServerEngine &e) { e.OrderShutdown(0, QStringLiteral("Сеанс завершён администратором")); });
    // The order arrives through the connection, so the tag is waited for before anything is
    // checked.
    WaitUntil([&] { return form->ShutDownTimerTag == -1000; });
    EXPECT_EQ(form->ShutDownTimerTag, -1000);
    EXPECT_FALSE(form->ShutDownTimer.isActive());
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartFixture, ConnectionLostBeforeTheFirstShowReleasesTheLoadingWindow)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_EQ(Create(), -1);
    // The loading window appears in Create and normally stays until the end of the first show, so
    // it must exist here for the final check to mean anything.
    ASSERT_FALSE(LogoForm.isNull());
    srv.Kill();
    // The client has to have noticed the loss before the window is shown; otherwise the first show
    // would start on a connection it still believes in.
    WaitUntil([&] { return !DM->SConnection1.Connected(); });
    form->show();
    EXPECT_TRUE(LogoForm.isNull()) << "the stay-on-top loading window would stay over everything";
}

TEST_F(StartFixture, KeepAliveFailureShowsItsMessageOnce)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    // The timer's handler is called directly, so the test need not wait for an interval. On a live
    // connection it must stay silent.
    form->PingTimerTimer();
    EXPECT_TRUE(messages.isEmpty());
    srv.Kill();
    WaitUntil([&] { return !DM->SConnection1.Connected(); });
    // Called twice after the loss. However the loss is noticed, by the closed socket or by the
    // keep-alive, the user must see the message a single time and the timer must stop.
    form->PingTimerTimer();
    form->PingTimerTimer();
    EXPECT_EQ(messages, QStringList{"Связь с сервером прервана! Необходимо перезапустить \"Вельмор\"."});
    EXPECT_FALSE(form->PingTimer.isActive());
}

// A server that goes away is noticed when its socket closes, not at the next keep-alive; a
// connection the program closes itself is no loss.
TEST_F(StartFixture, LostSocketIsNoticedAtOnce)
{
    {
        TestServer srv;
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp());
        // An interval of at least 40 seconds means that the message awaited below comes from the
        // closed socket and not from a keep-alive tick.
        ASSERT_GE(form->PingTimer.interval(), 40000);
        messages.clear();
        srv.Kill();
        WaitUntil([&] { return !messages.isEmpty(); });
        EXPECT_EQ(messages, QStringList{"Связь с сервером прервана! Необходимо перезапустить \"Вельмор\"."});
        EXPECT_FALSE(form->PingTimer.isActive());
        // The first client is taken down completely, so the second half starts with its own
        // server, window and data module.
        form.reset();
        delete DM;
        DM = nullptr;
    }
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    messages.clear();
    DM->SConnection1.Close();
    // The condition is never true, so the wait runs its full length and gives a wrong message time
    // to appear.
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Covers both parts of the field's work: taking the temperature, and computing the schedule for
// the active source when a network kind is chosen.
TEST_F(StartFixture, OutdoorTemperatureField)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO IstokParams (IdObject, IdIstok, IdNetwork, Tnvoz, Tnvoz_ns, T1, T2) VALUES (1, 7, 0, -28, -25, 150, 70)");
    });
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    // A value no case below enters, so it shows whether the hook was called at all.
    double tn = 999;
    QList<double> computed;
    MainHooks.SetOutdoorTemperature = [&](double t) { tn = t; };
    ObjectsManadger->ActiveNetwork.Base = -1;
    ObjectsManadger->ActiveIstok.Id = 7;
    // Records the design temperature from the row and the entered one, so the test sees both which
    // row was read and what was passed. An empty row set raises, as a computation without data
    // would.
    MainHooks.CalcTempRezhim = [&](TClientDataSet &row, double t, bool info) {
        EXPECT_TRUE(info);
        if (row.RecordCount() == 0)
            throw std::runtime_error("no schedule row");
        computed << row.FieldByName(QStringLiteral("Tnvoz")).AsFloat() << t;
    };
    // No network kind: only the temperature is taken.
    form->TemperEdit->setText(QStringLiteral("-12,5"));
    // The decimal comma is accepted: "-12,5" becomes -12.5. Base is -1 at this point, so the
    // computation is skipped.
    EXPECT_TRUE(form->TemperEditExit());
    EXPECT_DOUBLE_EQ(tn, -12.5);
    EXPECT_TRUE(computed.isEmpty());
    ObjectsManadger->ActiveNetwork.Base = 0;
    EXPECT_TRUE(form->TemperEditExit());
    // The field's text is unchanged, and with Base 0 the row inserted above for source 7 is found:
    // -28 from the table, -12.5 from the field.
    EXPECT_EQ(computed, (QList<double>{-28, -12.5}));
    EXPECT_TRUE(messages.isEmpty());
    for (const char *bad : {"abc", "", "1.2.3"}) {
        messages.clear();
        form->TemperEdit->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(form->TemperEditExit()) << bad;
        EXPECT_EQ(messages, QStringList{"Некорректное значение текущей температуры окружающего воздуха"});
    }
    // A source without a schedule row: the computation fails with the same message.
    messages.clear();
    // There is no row for source 8, so the hook raises. The number itself is valid, yet the exit
    // still fails with one message.
    ObjectsManadger->ActiveIstok.Id = 8;
    form->TemperEdit->setText(QStringLiteral("5"));
    EXPECT_FALSE(form->TemperEditExit());
    EXPECT_EQ(messages.size(), 1);
}

// The field is read when focus leaves it, but the reason decides: losing focus to another window
// or a popup must not count as finishing the entry.
TEST_F(StartFixture, OutdoorTemperatureIsTakenWhenTheFocusMovesOnNotWhenAnotherWindowOpens)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    int taken = 0;
    MainHooks.SetOutdoorTemperature = [&](double) { ++taken; };
    form->TemperEdit->setText(QStringLiteral("-5"));
    for (Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The event is sent straight to the field, which lets the test choose the reason without
        // moving the real focus.
        QFocusEvent out(QEvent::FocusOut, r);
        QCoreApplication::sendEvent(form->TemperEdit, &out);
    }
    EXPECT_EQ(taken, 0);
    // The wait window of some command opening over the field with the focus.
    form->show();
    QApplication::setActiveWindow(form.get());
    form->TemperEdit->setFocus();
    // Focus may arrive only after some events have been processed. Without it, opening the wait
    // window would take nothing from the field and the check would prove nothing.
    WaitUntil([&] { return form->TemperEdit->hasFocus(); });
    ShowWait();
    QCoreApplication::processEvents();
    CloseWait();
    EXPECT_EQ(taken, 0);
    int expected = 0;
    for (Qt::FocusReason r : {Qt::MouseFocusReason, Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, r);
        QCoreApplication::sendEvent(form->TemperEdit, &out);
        // Each of these reasons must take the value exactly once, so the expected count rises by
        // one per round and a double reading fails as well.
        EXPECT_EQ(taken, ++expected) << r;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartFixture, HelpMenuListsTheHelpDocuments)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    // Create alone is enough: the help menu is already filled before the first show.
    ASSERT_EQ(Create(), -1);
    const QList<QAction *> items = form->HelpMenu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Паспортизация - Отопление и ГВС"));
    EXPECT_EQ(items[7]->text(), QStringLiteral("Расчет надежности сетей теплоснабжения"));
    // Tag holds the item's index, 7 for the eighth and last document.
    EXPECT_EQ(items[7]->property("Tag").toInt(), 7);
    EXPECT_TRUE(form->HelpFile.endsWith(QStringLiteral("/Help/Паспортизация - Отопление и ГВС.pdf")));
    // The documents are not installed beside the test program: a clear message, nothing opened.
    int opened = 0;
    // OpenDocument is static and shared by all windows, so it is kept here and put back right
    // after the two triggers.
    auto saved = TMainCForm::OpenDocument;
    TMainCForm::OpenDocument = [&](const QString &) { ++opened; return true; };
    items[2]->trigger();
    form->Action("acHelpShow")->trigger();
    TMainCForm::OpenDocument = saved;
    EXPECT_EQ(opened, 0);
    // One message for the menu item and one for the help action, so both paths report a document
    // that is not there.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось открыть документ справки")));
}
