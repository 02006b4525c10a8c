// What the main window takes from and gives back to the modules it drives: the user's settings
// and colours at start-up, the settings and the view written back on close, the object's
// coordinate system, the tips window and the windows its commands open.
#include "MainWindowTestKit.h"
#include "ModalDriver.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/TipsForm.h"
#include "db/SqlDb.h"
#include "geo/forms/SCTransformForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "MethodRegistry.h"
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// A schematic window with a view of its own.
class TestSchemForm : public TSchemFormBase
{
public:
    using TSchemFormBase::TSchemFormBase;
    // The close test sets scale and offsets here and later looks for the same numbers in the
    // stored settings as View_Scale, View_X and View_Y.
    TSchemViewParams View;
    // Hands out the address of the member, so changes made to View after the window is created are
    // seen by whoever asks, and the pointer is good only while the window lives.
    const TSchemViewParams *ViewParams() const override { return &View; }
};

// Reads the settings of user 1 straight from the server's database, so the checks see what was
// really stored and not the client's ParamSet. Text that is not a JSON object gives an empty
// object, and a lookup in it yields an undefined value.
QJsonObject StoredParams(TestServer &srv)
{
    QString text;
    // The lambda fills a local by reference and the next line uses it, so Run must have finished
    // the lambda by the time it returns.
    srv.Run([&](ServerEngine &e) { text = e.Db().Scalar("SELECT Params FROM Users WHERE Id = 1").toString(); });
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Overwrites a whole JSON column of user 1. The tests call it before StartUp, because the client
// reads these columns while starting.
void SetUserText(TestServer &srv, const char *field, const QJsonObject &o)
{
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    srv.Run([&](ServerEngine &e) {
        // A column name cannot be a bound parameter, so it is pasted into the statement and must
        // come from a literal in the test; the JSON text itself is bound.
        e.Db().Exec(QStringLiteral("UPDATE Users SET %1 = ? WHERE Id = 1").arg(QLatin1String(field)), {text});
    });
}

// Replaces a server method by one that fails.
void FailMethod(TestServer &srv, const char *name)
{
    // The moment of the call decides what is hit: before StartUp the start-up request fails, after
    // it only later requests do.
    srv.Run([name](ServerEngine &e) {
        e.Methods().Replace(QString::fromLatin1(name), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("отказ")); });
    });
}

} // namespace

TEST_F(StartFixture, StoredSettingsSetTheWindowAtStartUp)
{
    // Action -> stored member that checks it.
    struct Check { const char *action; const char *member; };
    const Check checks[] = {
        {"acShowSchem", "Bgnd_Schema"},
        {"acShowOwnBgnd", "Vector_Visible"},
        {"acShowCapsOwnBgnd", "DefParams_CapBgnd"},
        {"acViewTKZads", "ViewParams_VisZad"},
        {"acViewElemPics", "ViewParams_VisElemPics"},
        {"acViewTKPics", "ViewParams_VisTKPics"},
        {"acViewPerspective", "View_ViewAllPeriods"},
        {"acShowSelection", "View_ShowSelection"},
        {"acEditorDevidePipe", "Editor_IsDevideEdges"},
        {"acEditorNeedPassport", "Editor_IsNewPassport"},
        {"acBookmarks", "Windows_Bookmarks"},
        {"acMsgForm", "MessagesWindow_Active"},
        {"acPrivyazka", "Privyazka_Active"},
    };
    const int screens = int(QGuiApplication::screens().size());
    // Both values are tried so that a default which happens to match one of them cannot pass for a
    // setting that was read.
    for (const bool on : {true, false}) {
        TestServer srv;
        QJsonObject params;
        for (const Check &c : checks)
            params.insert(QLatin1String(c.member), on);
        params.insert("View_ShowFuncPanel", on);
        // The four numbers probe the edges of the valid range 0 to screens - 1. With one screen, 1
        // and screens are both past the end, -2 is below it and screens - 1 is 0, which is valid;
        // with two screens, 1 is valid as well.
        params.insert("WindMonitors_Res", 1);
        params.insert("WindMonitors_Ish", -2);
        params.insert("WindMonitors_KontObj", screens);
        params.insert("WindMonitors_Print", screens - 1);
        // Stored as 7 but expected as 2 below, which proves that start-up overrides the stored
        // value.
        params.insert("Tables_MaxKolShaib", 7);
        SetUserText(srv, "Params", params);
        SetUserText(srv, "ColorsParams", QJsonObject{{"BuildBgnd", 255}});
        // Set to the opposite of the expected result on each pass; otherwise the later check for
        // false would hold even if start-up never touched the flag.
        ParamSet.SelCurrKont = true;
        // Each pass has its own server, so the settings file is rewritten with that server's port.
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

        for (const Check &c : checks)
            EXPECT_EQ(form->Action(QLatin1String(c.action))->isChecked(), on) << c.action;
        EXPECT_EQ(ParamSet.Privyazka.Action, form->Action("acPrivyazka"));
        EXPECT_EQ(form->FuncWindowsPanel->isHidden(), !on);
        EXPECT_EQ(form->LogsPanel->isHidden(), !on);
        EXPECT_EQ(form->BookMarksPanel->PanelHeight() > TCollapsePanel::CollapsedHeight, on);
        // Monitors this machine does not have fall back to the first one.
        const TWindMonitors &m = ParamSet.WindMonitors;
        EXPECT_EQ(m.Res, screens > 1 ? 1 : 0);
        EXPECT_EQ(m.Ish, 0);
        EXPECT_EQ(m.KontObj, 0);
        EXPECT_EQ(m.Print, screens - 1);
        // Fixed values.
        EXPECT_FALSE(ParamSet.SelCurrKont);
        EXPECT_EQ(ParamSet.Tables.MaxKolShaib, 2);
        EXPECT_TRUE(ParamSet.ViewObj.TkUzCap);
        EXPECT_TRUE(ParamSet.AutoChangeNames);
        EXPECT_EQ(ParamSet.Usel_VhodVihod_Names.Vhod, QStringLiteral("[вх]"));
        EXPECT_EQ(ParamSet.Usel_VhodVihod_Names.Vihod, QStringLiteral("[вых]"));
        // The user's colours over the default table.
        EXPECT_EQ(GroupColor(cgBuild, 1), 255);
        EXPECT_EQ(GroupColor(cgBuild, 0), 0);
        // The window goes first, then the data module, and the server last at the end of the pass.
        // DM is a global, so it is nulled to keep the next pass and TearDown from meeting a
        // deleted object.
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

TEST_F(StartFixture, CaptionFontsAndContourViewsAreRead)
{
    TestServer srv;
    SetUserText(srv, "FontSettings", QJsonObject{{"Font_Potr", QJsonObject{{"sName", "Verdana"}, {"sHeight", 12}}}});
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO KonturViews (IdUser, KontLevel, FontColor, FontSize, FontName) VALUES (1, 2, 255, 14, 'Tahoma')");
    });
    QJsonObject potr;
    // One made-up element type whose getter and setter work on the local potr. Its name, Potr,
    // matches the stored key Font_Potr, so the font read at start-up lands in potr, where the
    // checks can see it.
    ElemFontLinks = [&potr] {
        return QVector<TElemFontLink>{{QStringLiteral("Potr"), [&potr] { return potr; },
                                       [&potr](const QJsonObject &o) { potr = o; }}};
    };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(potr.value("sName").toString(), QStringLiteral("Verdana"));
    EXPECT_EQ(potr.value("sHeight").toInt(), 12);
    // Must stop the test on a wrong size, since the next lines index the list.
    ASSERT_EQ(KontViews.size(), 1);
    EXPECT_EQ(KontViews[0].FontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(KontViews[0].FontSize, 14);
}

TEST_F(StartFixture, CaptionFontAndContourViewFailuresDoNotStopTheStartUp)
{
    TestServer srv;
    // Two different failures are set up: a server method that answers with an error, and a
    // standard exception thrown on the client side by the hook.
    FailMethod(srv, "KonturViews");
    ElemFontLinks = []() -> QVector<TElemFontLink> { throw std::runtime_error("no element types"); };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(KontViews.isEmpty());
    EXPECT_EQ(form->TKO_TypesCB->count(), 4) << "the steps after them ran";
}

TEST_F(StartFixture, CloseWritesTheSettingsAndTheViewBack)
{
    TestServer srv;
    // The hook has to be in place before StartUp, which is when the schematic window is made. The
    // offsets differ in size and sign, so swapped axes or a lost minus would show.
    MainHooks.CreateSchemForm = [](QWidget *owner) -> QWidget * {
        auto *f = new TestSchemForm(owner);
        f->View.iScale = 2500;
        f->View.DeltaX = 10;
        f->View.DeltaY = -20;
        return f;
    };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    // Both panels must begin switched on, or the stored false values checked after closing would
    // prove nothing.
    ASSERT_TRUE(ParamSet.ShowFuncPanel);
    ASSERT_TRUE(ParamSet.BookmarksPanel);
    form->ViewFuncPanelBtnClick();
    EXPECT_TRUE(form->FuncWindowsPanel->isHidden());
    form->Action("acBookmarks")->trigger();
    form->Action("acMsgForm")->trigger();
    ParamSet.Raschet.Ras_Tochnost = 0.05;
    ParamSet.ViewObj.VisZad = false;

    ASSERT_TRUE(form->FormCloseQuery());
    const QJsonObject p = StoredParams(srv);
    // Compared as QJsonValue and not through toBool: a key that was never written is undefined,
    // which differs from false, whereas toBool would turn it into false and hide the gap.
    EXPECT_EQ(p.value("View_ShowFuncPanel"), QJsonValue(false));
    EXPECT_EQ(p.value("Windows_Bookmarks"), QJsonValue(false));
    EXPECT_EQ(p.value("Raschet_Tochnost"), QJsonValue(0.05));
    EXPECT_EQ(p.value("ViewParams_VisZad"), QJsonValue(false));
    EXPECT_EQ(p.value("MessagesWindow_Active"), QJsonValue(false));
    EXPECT_EQ(p.value("View_Scale"), QJsonValue(2500));
    EXPECT_EQ(p.value("View_X"), QJsonValue(10));
    EXPECT_EQ(p.value("View_Y"), QJsonValue(-20));
}

TEST_F(StartFixture, ASaveThatFailsClosesAtOnceAndStillLogsOut)
{
    TestServer srv;
    QStringList after;
    // These hooks only record that they ran; the list must stay empty, because a failed save skips
    // these steps of closing.
    MainHooks.SaveActiveLabels = [&] { after << "SaveLabels"; };
    MainHooks.ClearSchem = [&] { after << "ClearSchem"; };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    form->SetActiveKontur(3, QStringLiteral("Микрорайон Южный"), false);
    // Replaced only after start-up, so that the save on closing is what meets the error.
    FailMethod(srv, "EditUser");
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(after.isEmpty()) << after.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(WaitForm.isNull());
    EXPECT_FALSE(DM->SConnection1.Connected());
    // The contour chosen above must be stored as the last one even though EditUser fails.
    srv.Run([](ServerEngine &e) { EXPECT_EQ(e.Db().Scalar("SELECT LastKontur FROM Users WHERE Id = 1").toInt(), 3); });
    // The server notices the logout in its own time, so the test polls for it. The result of the
    // wait is not used; the check after it decides.
    WaitUntil([&] { return !LoggedIn(srv); });
    EXPECT_FALSE(LoggedIn(srv));
}

TEST_F(StartFixture, FirstShowTakesTheObjectsCoordinateSystem)
{
    // IdSC of the object -> the system of the object and of the view.
    struct Case { const char *idSC; int id; const char *caption; int epsg; };
    // The id is kept as text because it is pasted into the UPDATE, which lets the last case write
    // the SQL keyword NULL and expect the local system with id 0.
    const Case cases[] = {
        {"1", 1, "МСК-50 зона 2", 0},
        {"3", 3, "WGS 84 / UTM zone 37N", 32637},
        {"NULL", 0, "Локальная", 0},
    };
    for (const Case &c : cases) {
        TestServer srv;
        srv.Run([&](ServerEngine &e) { e.Db().Exec(QStringLiteral("UPDATE Objects SET IdSC = %1 WHERE Id = 1").arg(QLatin1String(c.idSC))); });
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp()) << c.idSC;
        for (const TSystemCoord *sc : {SystemCoord, ViewSystemCoord}) {
            EXPECT_EQ(sc->Id, c.id) << c.idSC;
            EXPECT_EQ(sc->Caption, QString::fromUtf8(c.caption));
            EXPECT_EQ(sc->EPSG, c.epsg);
            // Only the system with an EPSG code, 32637, is expected to have a valid projection;
            // the two with code 0 are not.
            EXPECT_EQ(sc->HasValidProjection(), c.epsg != 0);
        }
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

TEST_F(StartFixture, TipsWindowAtFirstShowOnlyWhenTheServerHasTips)
{
    for (const QStringList &tips : {QStringList{"Первая подсказка", "Вторая подсказка"}, QStringList{}}) {
        TestServer srv;
        srv.Run([&](ServerEngine &e) {
            // Existing tips are removed first, so the position label can be checked exactly: two
            // rows give 1/2.
            e.Db().Exec("DELETE FROM Tips");
            for (const QString &t : tips)
                e.Db().Exec("INSERT INTO Tips (TipInfo) VALUES (?)", {t});
        });
        // The fixture's message list outlives a pass, so it is emptied before each start.
        messages.clear();
        WriteIni(Ini(srv.Port()));
        ASSERT_TRUE(StartUp());
        const QList<TTipsForm *> windows = form->findChildren<TTipsForm *>();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(WaitForm.isNull() || !WaitForm->isVisible()) << "the wait window is gone";
        if (tips.isEmpty()) {
            EXPECT_TRUE(windows.isEmpty());
        } else {
            ASSERT_EQ(windows.size(), 1);
            EXPECT_TRUE(windows[0]->isVisible());
            EXPECT_FALSE(windows[0]->isModal());
            EXPECT_EQ(windows[0]->TipsMemo->toPlainText(), tips[0]);
            EXPECT_EQ(windows[0]->PosLab->text(), QStringLiteral("1/2"));
        }
        form.reset();
        delete DM;
        DM = nullptr;
    }
}

TEST_F(StartFixture, CommandsOpenTheCoordinateSystemAndAboutWindows)
{
    TestServer srv;
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());

    // Modal windows owned by the main window.
    for (const char *action : {"acSystemCoordinates", "Action5"}) {
        QAction *a = form->Action(QLatin1String(action));
        ASSERT_TRUE(a->isEnabled()) << action;
        QWidget *owner = nullptr;
        // The driver must exist before the trigger, because a modal window holds trigger until it
        // is closed. The parent is noted before the close, while the window is certain to exist.
        ModalDriver driver([&](QWidget *w) {
            owner = w->parentWidget();
            w->close();
        });
        a->trigger();
        EXPECT_FALSE(driver.timedOut) << action;
        EXPECT_EQ(driver.seen, QByteArray(action == QByteArray("Action5") ? "TAboutForm" : "TSystemCoordinatesForm"));
        EXPECT_EQ(owner, form.get()) << action;
    }

    // The re-projection window: one instance, not modal, named for the window services.
    QAction *reproject = form->Action("acReprojectObject");
    ASSERT_TRUE(reproject->isVisible());
    ASSERT_TRUE(reproject->isEnabled());
    // Triggered twice on purpose: the second call must reuse the open window, so the search by
    // object name finds exactly one.
    reproject->trigger();
    reproject->trigger();
    const QList<TSCTransformForm *> windows = form->findChildren<TSCTransformForm *>(QStringLiteral("SCTransformForm"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_FALSE(windows[0]->isModal());
}

TEST_F(StartFixture, CoordinateSystemCommandsFollowTheAccessRules)
{
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        // Old rules for these two names are dropped so that the inserted rows alone decide. Access
        // type 0 leaves the coordinate systems command disabled, and type 1 on re-projection is
        // expected to hide its command.
        e.Db().Exec("DELETE FROM AccRules WHERE ObjName IN ('Spravochnik_SysCoord', 'Dat_Obj_Reproject')");
        e.Db().Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (1, 'Spravochnik_SysCoord', 0, 0),"
                    "(1, 'Dat_Obj_Reproject', 0, 1)");
    });
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    // Shows that the command has a handler, so its disabled state comes from the access rule and
    // not from missing wiring.
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acSystemCoordinates")));
    EXPECT_FALSE(form->Action("acSystemCoordinates")->isEnabled());
    EXPECT_FALSE(form->Action("acReprojectObject")->isVisible());
}

TEST_F(StartFixture, ObjectModelReachesTheWindowsTheCardOwnerAndTheNetworks)
{
    TestServer srv;
    // A named local, since a temporary would be destroyed at the end of its own statement; this
    // one lasts for the whole test.
    const TObjectModelScope objectModel;
    MainHooks.CreateSchemForm = [](QWidget *owner) -> QWidget * { return new TestSchemForm(owner); };
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp());
    const QList<TSchemFormBase *> open = OpenSchemForms();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(ActiveSchemForm(), open.first());
    EXPECT_EQ(SchemObjectLinks.MainWindow(), form.get());
    SchemObjectLinks.ShowPropertiesPanel(false);
    EXPECT_TRUE(form->PropertiesPanel->Body->isHidden());
    SchemObjectLinks.ShowPropertiesPanel(true);
    EXPECT_FALSE(form->PropertiesPanel->Body->isHidden());
    // The network step of the first show filled the box from the server.
    EXPECT_EQ(form->NetworksCB->count(), 4);
    EXPECT_EQ(form->NetworksCB->itemText(0), QStringLiteral("Все типы сетей"));
    // Destroying the main window must also take the schematic window off the open list and clear
    // the MainWindow link, which is tested here without being called.
    form.reset();
    EXPECT_TRUE(OpenSchemForms().isEmpty());
    EXPECT_FALSE(SchemObjectLinks.MainWindow);
}
