// The editor ribbon over a hand-made editor page holding the named groups, buttons and fields:
// what is shown, enabled and pressed by network, element in edit and chosen type; leaving the
// editor; saving and cancelling; a new element's width from the ribbon.
#include "../model/PolyTestKit.h"
#include "UserTalk.h"
#include "schematic/EditorPanels.h"
#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <map>

namespace {

// ShownPanels() cuts six characters off the front of these names and three off the end, so a new
// one must keep the "Editor..._RG" shape: "EditorVertex_RG" is reported as "Vertex". Panels are
// also reported in the order of this table.
const char *const kGroups[] = {"EditorOpers_RG",   "EditorTypes_RG",   "EditorGroup_RG",      "EditorVertex_RG",
                               "EditorConfig_RG",  "EditorRotate_RG",  "EditorCaption_RG",    "EditorOthodu_RG",
                               "EditorHVS_RG",     "EditorDrain_RG",   "EditorElectro_RG",    "EditorGeographic_RG",
                               "EditorUsels_RG",   "EditorRoad_RG",    "EditorPipes_RG",      "EditorIstoks_RG",
                               "EditorLines_RG",   "EditorText_RG",    "EditorFix_RG",        "EditorIsoline_RG"};
const char *const kOpers[] = {"edopTransformBtn", "edopVertexBtn", "edopRotateBtn", "edopDevideBtn", "edopSetLinkBtn",
                              "edopDeleteBtn"};
// Which() walks this table from the start, so its results come out in this order. The array
// overload of Which() is bound to exactly 11 entries; a new button here means changing that size
// too.
const char *const kTypes[] = {"edelPotrBtn",   "edelUchBtn",   "edelUselsBtn", "edelIstoksBtn",
                              "edelLinesBtn",  "edelTextBtn",  "edelGeograficBtn", "edelDrainBtn",
                              "edelTKOBtn",    "edelElectroBtn", "edelHVSBtn"};

// Each test gets its own page and a newly initialised manager. The manager and its lookup hooks
// are globals, so SetUp() points them at this page and TearDown() has to put them back before the
// page goes with the fixture.
struct EditorPanelsTest : PolyFixture
{
    QWidget page;
    std::map<QString, QAction *> actions;
    TEditorControls keep;

    void SetUp() override
    {
        PolyFixture::SetUp();
        keep = EditorControls;
        // The page is never shown, so isVisible() would be false for every child. The tests ask
        // isHidden() instead, which tells whether the widget itself was hidden.
        for (const char *g : kGroups)
            (new QWidget(&page))->setObjectName(QLatin1String(g));
        for (const char *b : kOpers)
            MakeButton(b);
        for (const char *b : kTypes)
            MakeButton(b);
        for (const char *f : {"edRoadWidthEdit", "edLineWidthEdit", "edAngleEdit", "edXCapEdit", "edYCapEdit"})
            (new QLineEdit(&page))->setObjectName(QLatin1String(f));
        EditorControls.Widget = [this](const QString &n) { return page.findChild<QWidget *>(n); };
        // Actions are made on first request and kept by name, so a later request gets the same
        // action with its checked state. The page owns them; the map holds plain pointers.
        EditorControls.Action = [this](const QString &n) -> QAction * {
            // The reference lets the assignment below store the new action in the map; with a
            // copied pointer each request would make another action.
            QAction *&a = actions[n];
            if (!a) {
                a = new QAction(n, &page);
                a->setCheckable(true);
            }
            return a;
        };
        // The hooks are already in place when Init() runs, so whatever it looks up comes from this
        // page, and no network is left active from an earlier test.
        Man().ActiveNetwork = {};
        EditorManager = TEditorManager{};
        EditorManager.Init();
    }
    void TearDown() override
    {
        // The manager's panels hold pointers to group widgets, and the page is destroyed only
        // after TearDown(), so those pointers are dropped here first.
        EditorManager = TEditorManager{};
        EditorControls = keep;
        PolyFixture::TearDown();
    }
    void MakeButton(const char *name)
    {
        auto *b = new QToolButton(&page);
        b->setObjectName(QLatin1String(name));
        // A button that is not checkable ignores setChecked(), and no test could see it pressed.
        b->setCheckable(true);
    }
    QToolButton *B(const QString &n) { return page.findChild<QToolButton *>(n); }
    // The names of a list whose test holds, space separated.
    template <class F>
    QString Which(std::initializer_list<const char *> names, F test)
    {
        QStringList out;
        for (const char *n : names)
            if (test(QString::fromLatin1(n)))
                out << QString::fromLatin1(n);
        return out.join(QLatin1Char(' '));
    }
    // An array does not convert to an initializer_list, so kTypes needs an overload of its own.
    QString Which(const char *const (&names)[11], std::function<bool(const QString &)> test)
    {
        QStringList out;
        for (const char *n : names)
            if (test(QString::fromLatin1(n)))
                out << QString::fromLatin1(n);
        return out.join(QLatin1Char(' '));
    }
    // The groups of the operation and type buttons are left out, as the tests check those by
    // button. With Geographic_RG and Road_RG groups showing, the result is "Geographic Road".
    QString ShownPanels()
    {
        QStringList out;
        for (const char *g : kGroups)
            if (QString::fromLatin1(g) != QLatin1String("EditorOpers_RG") && QString::fromLatin1(g) != QLatin1String("EditorTypes_RG")
                && !page.findChild<QWidget *>(QLatin1String(g))->isHidden())
                out << QString::fromLatin1(g).chopped(3).mid(6);
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

// The rows share one page and one manager, so each also checks that UpdateStatus() undoes what the
// row before it showed, pressed or enabled.
TEST_F(EditorPanelsTest, StatusByNetworkElementAndChosenType)
{
    struct Case
    {
        // -1 stands for no active network; the loop then sets the network's Id to 0 as well.
        int base;
        bool editing;      // a building in edit
        TObjType chosen;
        const char *visible; // type buttons shown
        const char *pressed; // type button pressed
        const char *enabled; // operation buttons enabled
        const char *panels;  // panels shown
        bool types;          // the types group shown
    };
    const char *common = "edelPotrBtn edelUselsBtn edelLinesBtn edelTextBtn edelGeograficBtn";
    // Network and chosen type decide together: obPNS presses edelIstoksBtn on base 1, edelHVSBtn
    // on base 2 and nothing on base 3, where no panel shows either. In edit, obBuild hides the
    // types group while obNil leaves it shown.
    const Case cases[] = {
        {-1, false, obNil, "", "", "edopDeleteBtn", "", true},
        {0, false, obTruba, "edelUchBtn edelIstoksBtn", "edelUchBtn", "edopDeleteBtn", "Pipes", true},
        {1, false, obPNS, "edelUchBtn edelIstoksBtn", "edelIstoksBtn", "edopDeleteBtn", "Istoks", true},
        {2, false, obPNS, "edelUchBtn edelHVSBtn", "edelHVSBtn", "edopDeleteBtn", "HVS", true},
        {3, false, obPNS, "edelUchBtn edelDrainBtn", "", "edopDeleteBtn", "", true},
        {4, false, obUsel, "edelTKOBtn", "edelUselsBtn", "edopSetLinkBtn edopDeleteBtn", "Usels", true},
        {5, false, obLine, "", "edelLinesBtn", "edopDeleteBtn", "Lines", true},
        {-1, false, obRoad, "", "edelGeograficBtn", "edopDeleteBtn", "Geographic Road", true},
        {2, true, obBuild, "edelUchBtn edelHVSBtn", "edelPotrBtn", "edopTransformBtn edopVertexBtn edopRotateBtn",
         "Group Caption Fix", false},
        {-1, true, obNil, "", "", "edopTransformBtn edopVertexBtn edopRotateBtn", "Group Caption Fix", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << (c.editing ? ", editing " : ", ") << int(c.chosen));
        Man().ActiveNetwork.Base = c.base;
        Man().ActiveNetwork.Id = c.base < 0 ? 0 : 1;
        TPlainPolygon *b = nullptr;
        if (c.editing) {
            // The row's index keeps the ids apart, 108 and 109 for the two editing rows, since the
            // loop does not delete the first building before making the second.
            b = MakePoly(obBuild, {0, 0}, {{{0, 0}, {10, 0}, {10, 10}}}, 100 + int(&c - cases));
            Man().SetCurrObj(b);
        }
        Man().SetCurrObjType(c.chosen);
        EditorManager.UpdateStatus(false);
        const QString visible = Which(kTypes, [&](const QString &n) { return !B(n)->isHidden(); });
        QStringList expect = QString::fromLatin1(common).split(QLatin1Char(' '));
        for (const QString &n : QString::fromLatin1(c.visible).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            expect << n;
        // Filtering the expected names through kTypes puts them in table order, so a row may list
        // its visible buttons in any order.
        EXPECT_EQ(Which(kTypes, [&](const QString &n) { return expect.contains(n); }), visible);
        EXPECT_EQ(Which(kTypes, [&](const QString &n) { return B(n)->isChecked(); }), QString::fromLatin1(c.pressed));
        EXPECT_EQ(Which({"edopTransformBtn", "edopVertexBtn", "edopRotateBtn", "edopDevideBtn", "edopSetLinkBtn", "edopDeleteBtn"},
                        [&](const QString &n) { return B(n)->isEnabled(); }),
                  QString::fromLatin1(c.enabled));
        EXPECT_EQ(ShownPanels(), QString::fromLatin1(c.panels));
        EXPECT_EQ(!page.findChild<QWidget *>(QStringLiteral("EditorTypes_RG"))->isHidden(), c.types);
        EXPECT_EQ(B(QStringLiteral("edopTransformBtn"))->isChecked(), c.editing);
        EXPECT_EQ(Man().SynhroPaused(), c.editing) << "synchronisation pauses while an element is edited";
        // Ends the edit and lifts the pause, so that neither is carried into the next row.
        if (b) {
            Man().SetCurrObj(nullptr);
            Man().PauseSynhro(false);
        }
    }
}

TEST_F(EditorPanelsTest, LookupsByNumberFindTheFirstPanel)
{
    EXPECT_EQ(EditorManager.PanelByIndex(55)->tip, eptGroup);
    EXPECT_EQ(EditorManager.PanelByIndex(0)->tip, eptSave);
    EXPECT_EQ(EditorManager.PanelByIndex(99), nullptr);
    EditorManager.ShowPanelByIndex(55);
    EXPECT_EQ(ShownPanels(), QStringLiteral("Group"));
}

TEST_F(EditorPanelsTest, LeavingIsRefusedWhileAnElementIsEdited)
{
    TUserTalk talk;
    TPlainPolygon *b = MakePoly(obBuild, {0, 0}, {{{0, 0}, {10, 0}, {10, 10}}}, 7);
    Man().SetCurrObj(b);
    EditorManager.UpdateStatus(false);
    // The mode tells the two outcomes apart: a refused Close() leaves mdEdit, an accepted one ends
    // in mdInfo.
    SchemState.SetMode({mdEdit});
    EXPECT_FALSE(EditorManager.Close());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral(
                              "Вы находитесь в режиме редактирования объекта! Нажмите кнопку записи или отмены изменеий.")});
    EXPECT_TRUE(SchemState.Has(mdEdit));
    // Without the "Фиксация" group the element in edit refuses it as well.
    EditorManager.panels[16].rGroup = nullptr;
    EXPECT_FALSE(EditorManager.Close());
    Man().SetCurrObj(nullptr);
    EXPECT_TRUE(EditorManager.Close());
    EXPECT_TRUE(SchemState.Has(mdInfo));
}

TEST_F(EditorPanelsTest, SaveRefusesUnfinishedGeometryAndCancelDropsANewElement)
{
    TUserTalk talk;
    TPlainPolygon *b = MakePoly(obBuild, {0, 0}, {{{0, 0}, {10, 0}, {10, 10}}}, -1);
    Man().SetCurrObj(b);
    // omGeomRect puts the element in the middle of drawing its geometry, the state in which Save()
    // must refuse and keep it current.
    Man().SetCurrObjMode(omGeomRect);
    EditorManager.Save();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Завершите операцию создания геометрии элемента!")});
    EXPECT_EQ(Man().CurrObj(), b);
    // Cancel: the never stored element goes; synchronisation goes on.
    Man().PauseSynhro(true);
    // The count shows that the element leaves the model; a null current object alone would also
    // fit a mere deselection.
    const int before = Man().Objects(obBuild)->Count();
    EditorManager.Cancel();
    EXPECT_EQ(Man().Objects(obBuild)->Count(), before - 1);
    EXPECT_EQ(Man().CurrObj(), nullptr);
    // The pause was set by hand before Cancel(); without that this check would hold even if
    // Cancel() never lifted it.
    EXPECT_FALSE(Man().SynhroPaused());
}

TEST_F(EditorPanelsTest, ANewElementTakesTheRibbonWidthUnlessUnreadable)
{
    // Only a finite number above zero is taken, with a comma or without: "2,5" gives 2.5, while
    // "-3", "0" and "inf" leave the road's width alone.
    struct Case
    {
        const char *text;
        double width;
    } cases[] = {{"2,5", 2.5}, {"4", 4}, {"", 1}, {"abc", 1}, {"-3", 1}, {"0", 1}, {"nan", 1}, {"inf", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto *road = MakePoly<TPlainLine>(obRoad, {0, 0}, {{{0, 0}, {10, 0}}}, -1);
        // The starting width is what the unreadable texts must leave behind, so a result of 1
        // means that the field was not used.
        road->SetTol(1);
        page.findChild<QLineEdit *>(QStringLiteral("edRoadWidthEdit"))->setText(QString::fromUtf8(c.text));
        EditorManager.SetNewElement(road);
        EXPECT_DOUBLE_EQ(road->Tol(), c.width);
    }
    EXPECT_DOUBLE_EQ(FieldNumber(QStringLiteral(" 7.25 "), 1), 7.25);
}
