// The colouring's shared parts without a server: source selection, colour classes, the sets and
// their legends, the re-application order, the switch-off of the groups, the legend windows.
#include "../model/ObjectModelTestKit.h"
#include "model/elements/ElemSupport.h"
#include "styles/SchemObjectsStyle.h"
#include "platform/ClientDataSet.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ResultModes.h"
#include "viewmodes/ViewModes.h"
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

// An element with an own style whose normal look is white on black, logging its resets.
class TColourObject : public TTestObject
{
public:
    // The style has to exist before ResetView sets colours on it. Clearing the shared log
    // afterwards drops the entry this first reset wrote, so tests see only later resets; it also
    // drops whatever other objects had logged.
    explicit TColourObject(TSchemObjectsArr *Owner) : TTestObject(Owner)
    {
        fStyle = std::make_unique<TSOFixedStyle>(cgEvery);
        TColourObject::ResetView();
        ObjectLog().clear();
    }
    // The base reset runs first, so that the black border and white fill set here are what
    // remains.
    void ResetView() override
    {
        TTestObject::ResetView();
        SetColBorder(0);
        SetColBgnd(0xFFFFFF);
        Log(QStringLiteral("ResetView"));
    }
};

// Fixture that routes the global services to its own members: the active window is Schem, repaints
// are counted and actions are made on demand. Mode sets, legends and registered routines are
// global, so they are put back after each test.
class ViewModesTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        Owner = std::make_unique<QWidget>();
        Owner->resize(800, 600);
        // Schem.Area is still null at this point; tests that open legends set it to Owner first.
        SchemWindows.Active = [this] { return &Schem; };
        ParamSet.ShowLegends = true;
        InitViewModeSets();
        MainServices.UpdateSchemWindows = [this] { ++Repaints; };
        MainServices.Action = [this](const QString &n) -> QAction * {
            // An action is created at its first request and kept under its name, so a mark set by
            // the tested code can be read later from the same object. It is made checkable because
            // a QAction can hold a check mark only then.
            auto &a = Actions[n];
            if (!a) {
                a = std::make_unique<QAction>(n);
                a->setCheckable(true);
            }
            return a.get();
        };
    }
    void TearDown() override
    {
        // Legends go first, while the widget they were opened on still exists; obNil here stands
        // for all types.
        Legends.DeleteAll(obNil);
        // The routines and links may hold lambdas that refer to local variables of the finished
        // test, so they are replaced by empty ones before another test can run them.
        for (int i = 0; i < ViewsTypesCount; ++i)
            RegisterViewModeRoutine(TViewsTypes(i), {});
        ViewModeLinks = {};
        InitViewModeSets();
        ObjectModelFixture::TearDown();
    }
    TColourObject *Colour(TObjType t, int Id, int Network)
    {
        auto *o = Make<TColourObject>(t, Id);
        o->SetIdNetwork(Network);
        return o;
    }

    // Minimal schematic window whose drawing area is whatever widget the test assigns.
    struct TFormOn : TSchemFormBase
    {
        QWidget *Area = nullptr;
        QWidget *DrawArea() override { return Area; }
    } Schem;
    std::unique_ptr<QWidget> Owner;
    int Repaints = 0;
    std::map<QString, std::unique_ptr<QAction>> Actions;
};

// Joins the view types in list order, so a comparison checks the order of the legends as well as
// which are open.
QString ViewTypesText(const TLegends &l)
{
    QStringList out;
    for (const auto &f : l.Items)
        out << QString::number(f->ViewType);
    return out.join(QLatin1Char(','));
}

} // namespace

TEST_F(ViewModesTest, SourceSelectionFollowsTheSettingsAndTheNetworkKind)
{
    // Select(false) does select: 5, 9 and 12 appear in the id lists below, and 7, left alone, does
    // not.
    Make<TColourObject>(obKotel, 5)->Select(false);
    Make<TColourObject>(obKotel, 7);
    Make<TColourObject>(obKotel, 9)->Select(false);
    Make<TColourObject>(obCTP, 12)->Select(false);
    Man().ActiveIstok.Id = 33;
    struct Row
    {
        bool objectMode;
        int calcIsts;
        int base;
        int kind;
        const char *ids;
    } rows[] = {
        {false, 0, 0, 0, "33"},         {false, 1, 2, 1, "33"},        {false, 2, 0, 2, "5,9,12"},
        {false, 3, 0, 3, ""},           {true, 0, 0, 3, ""},           {true, 2, 2, 3, ""},
        {true, 1, 3, 3, "33"},          {true, 2, 5, 3, "5,9,12"},     {true, 0, 4, 3, "33"},
    };
    // Outside object mode the kind equals CalcIsts and Base plays no part. In object mode the kind
    // is 3 throughout; Base 0 and 2 give no ids, while with 3, 4 and 5 CalcIsts picks the active
    // source (0 or 1) or the selected ones (2).
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.objectMode << " " << r.calcIsts << " " << r.base);
        ParamSet.ObjectViewMode = r.objectMode;
        ParamSet.Raschet.CalcIsts = quint8(r.calcIsts);
        Man().ActiveNetwork.Base = r.base;
        EXPECT_EQ(GetViewIstokKind(), r.kind);
        // The start text shows that an empty answer also overwrites what the caller passed in.
        QString ids = QStringLiteral("stale");
        GetViewIstokIds(ids);
        EXPECT_EQ(ids, QString::fromLatin1(r.ids));
    }
    // Nothing selected: the empty text.
    ParamSet.ObjectViewMode = false;
    ParamSet.Raschet.CalcIsts = 2;
    Man().Objects(obKotel)->UnSelect(-1);
    Man().Objects(obCTP)->UnSelect(-1);
    QString ids;
    GetViewIstokIds(ids);
    EXPECT_EQ(ids, QString());
}

TEST_F(ViewModesTest, DictionaryColoursKeepTheFirstClassAndSortByCodeUnits)
{
    TDictionaryColors d;
    d.Init();
    d.Add(0, QStringLiteral("ноль"), 1);
    d.Add(-3, QStringLiteral("минус"), 1);
    d.Add(4, QStringLiteral("Б"), 40);
    d.Add(4, QStringLiteral("другой"), 41);
    d.Add(2, QStringLiteral("А"), 20);
    d.Add(7, QStringLiteral("b"), 70);
    d.Add(8, QStringLiteral("B"), 80);
    // Seven calls leave four entries: the codes 0 and -3 are refused, and the second 4 is dropped,
    // so the class keeps its first caption and colour 40.
    ASSERT_EQ(d.Count(), 4);
    // Sorting compares character codes, not the alphabet of a language: B (0x42) comes before b
    // (0x62), and the Cyrillic letters (from 0x410) follow the Latin ones.
    d.SortByCap();
    QStringList caps;
    for (const TDictionaryColor &c : d.colors)
        caps << QStringLiteral("%1:%2:%3").arg(c.Id).arg(c.Cap).arg(c.Color);
    EXPECT_EQ(caps.join(QLatin1Char(' ')), QStringLiteral("8:B:80 7:b:70 2:А:20 4:Б:40"));
    d.Init();
    EXPECT_EQ(d.Count(), 0);
}

TEST_F(ViewModesTest, SetsCloseTheLegendsOfTheMembersThatGo)
{
    Schem.Area = Owner.get();
    // Direct assignment changes only the set; closing legends is the work of SetViewModes and its
    // relatives.
    PotrModes = {pNagrZSO};
    ASSERT_NE(Legends.New(obPotr, pNagrZSO, 0), nullptr);
    ASSERT_NE(Legends.New(obPotr, pNagr, 0), nullptr);
    ASSERT_NE(Legends.New(obPotr, pKoefZSO, 0), nullptr);
    // pNagrZSO was a member of the old set, so its legend closes. The text compared next also
    // fixes the order: pKoefZSO stands before pNagr although it was opened later.
    SetViewModes(PotrModes, {pKoefZSO});
    // pNagr is a legend key no set holds; the new member's own legend stays as well.
    EXPECT_EQ(ViewTypesText(Legends), QStringLiteral("%1,%2").arg(int(pKoefZSO)).arg(int(pNagr)));
    EXPECT_EQ(PotrModes, (TViewsTypesSet{pKoefZSO}));
    // A member that stays closes its legend too.
    SetViewModes(PotrModes, {pKoefZSO});
    EXPECT_EQ(ViewTypesText(Legends), QString::number(int(pNagr)));
    // Pipes: excluded members close theirs, included ones none.
    UchModes = {uNil};
    ASSERT_NE(Legends.New(obTruba, uPeriods, 0), nullptr);
    IncludeViewModes(UchModes, {uPeriods});
    EXPECT_EQ(Legends.Items.size(), 2);
    // The count drops from 2 to 1 because uPeriods loses its legend and pNagr's is still open.
    // Excluding uNil as well leaves the set empty: the nil member is not put back by itself.
    ExcludeViewModes(UchModes, {uNil, uPeriods});
    EXPECT_EQ(Legends.Items.size(), 1);
    EXPECT_TRUE(UchModes.IsEmpty());
    // The model's copy follows the consumer and source sets.
    SetViewModes(IstModes, {iRadius});
    EXPECT_EQ(ViewModeSets.Source, QSet<int>{TViewModeSets::SourceRadius});
    // The model's copy holds offsets from pNil, not the raw enumeration values. It still shows the
    // earlier change of PotrModes, so setting the source modes did not disturb it.
    EXPECT_EQ(ViewModeSets.Consumer, QSet<int>{int(pKoefZSO) - int(pNil)});
}

TEST_F(ViewModesTest, ReapplicationRunsTheActiveModesInItsOrderAndRepaintsOnce)
{
    QStringList ran;
    // Each routine logs its number and asks for a repaint of its own, which lets the test see
    // whether UpdateViewModes merges these requests into one.
    for (int i = 0; i < ViewsTypesCount; ++i)
        RegisterViewModeRoutine(TViewsTypes(i), [&ran, i] {
            ran << QString::number(i);
            RepaintViewModes();
        });
    ViewModeLinks.ThemeMapsUpdateViews = [&ran] { ran << QStringLiteral("maps"); };
    // Start values: the thematic maps alone, one repaint.
    UpdateViewModes();
    EXPECT_EQ(ran, QStringList{QStringLiteral("maps")});
    EXPECT_EQ(Repaints, 1);
    // Every group at once: the fixed order; the seven action-driven modes keep their marks.
    for (const char *a : {"acUchDiam", "acViewUchPrin", "acViewUchProkladka", "acUchStream", "acViewPNS", "acViewZad", "acViewRegul"})
        MainServices.Action(QString::fromLatin1(a))->setChecked(false);
    // Links the modes to the actions unchecked above. The routines of this test do not touch
    // actions, so the marks found at the end come from the update itself.
    RegisterViewModeAction(uDiam, QStringLiteral("acUchDiam"));
    RegisterViewModeAction(uPrin, QStringLiteral("acViewUchPrin"));
    RegisterViewModeAction(uProkladka, QStringLiteral("acViewUchProkladka"));
    RegisterViewModeAction(uStream, QStringLiteral("acUchStream"));
    RegisterViewModeAction(pnNasNap, QStringLiteral("acViewPNS"));
    RegisterViewModeAction(zInf, QStringLiteral("acViewZad"));
    RegisterViewModeAction(rInf, QStringLiteral("acViewRegul"));
    PotrModes = {pKoefZSO, pNagrNSO, pPrin, pTeploZSO};
    UchModes = {uHydroPoteri, uDiam, uPrin, uProkladka, uStream};
    PNSModes = {pnNasNap};
    ZadModes = {zInf};
    RegModes = {rInf};
    DrKolodecModes = {drkRashod};
    TKOModes = {tkoBalance};
    BuildModes = {bPrin}; // buildings are not re-applied
    ran.clear();
    Repaints = 0;
    RegisterViewModeRoutine(pNagrGVSotkr, {}); // a member without a routine is skipped
    PotrModes.Include(pNagrGVSotkr);
    UpdateViewModes();
    // The consumer modes are split: pNagrNSO and pPrin run before the pipes, pTeploZSO and
    // pKoefZSO only after the regulators, whatever order the sets were filled in. Neither bPrin
    // nor pNagrGVSotkr appears, and the thematic maps come last.
    const QList<int> expected{pNagrNSO, pPrin, uDiam, uPrin, uProkladka, uStream, pnNasNap, zInf, rInf,
                              pTeploZSO, pKoefZSO, uHydroPoteri, drkRashod, tkoBalance};
    QStringList want;
    for (int m : expected)
        want << QString::number(m);
    want << QStringLiteral("maps");
    EXPECT_EQ(ran, want);
    // Fourteen routines each asked for a repaint, yet the window is repainted once, after the run.
    EXPECT_EQ(Repaints, 1);
    for (const char *a : {"acUchDiam", "acViewUchPrin", "acViewUchProkladka", "acUchStream", "acViewPNS", "acViewZad", "acViewRegul"})
        EXPECT_TRUE(MainServices.Action(QString::fromLatin1(a))->isChecked()) << a;
    // A failing mode: the error goes on, the repaint still comes once and later ones run again.
    RegisterViewModeRoutine(zInf, [] { throw std::runtime_error("сбой"); });
    Repaints = 0;
    EXPECT_THROW(UpdateViewModes(), std::runtime_error);
    EXPECT_EQ(Repaints, 1);
    // The direct call raises the count from 1 to 2, which shows that repaints are no longer held
    // back although zInf ended with an exception.
    RepaintViewModes();
    EXPECT_EQ(Repaints, 2);
}

TEST_F(ViewModesTest, SwitchingAGroupOffResetsItsTypesOnEveryNetwork)
{
    Schem.Area = Owner.get();
    // One row per switch-off action: the object types it must reset, the set it must empty down to
    // nil, and a type whose legend it must close. That last type may lie outside the tested ones:
    // the source group closes a legend of obKotel while obCTP objects are reset.
    struct Row
    {
        const char *action;
        std::vector<TObjType> types;
        TViewsTypesSet *set;
        TViewsTypes nil;
        TObjType legend;
    } rows[] = {
        {"acBuildNil", {obBuild}, &BuildModes, bNil, obBuild},
        {"acPotrNil", {obPotr}, &PotrModes, pNil, obPotr},
        {"acUchNil", {obTruba, obHVSTruba, obDrTruba}, &UchModes, uNil, obDrTruba},
        {"acPNSNil", {obPNS}, &PNSModes, pnNil, obPNS},
        {"acZadNil", {obZad}, &ZadModes, zNil, obZad},
        {"acRegNil", {obRegul}, &RegModes, rNil, obRegul},
        {"acIstokNil", {obCTP}, &IstModes, iNil, obKotel},
        {"acDrKolodecNil", {obDrKolodec}, &DrKolodecModes, drkNil, obDrKolodec},
        {"acTKONil", {obTKOKeeper, obTKONeutralizer, obTKOUtiler}, &TKOModes, tkoNil, obTKOKeeper},
        {"acELineNil", {obEL_AirLine, obEL_KabLine}, &ELModes, elNil, obEL_AirLine},
    };
    // Network 1 is active and half of the objects lie on network 2, so a reset limited to the
    // active network would leave entries out of the log.
    Man().ActiveNetwork.Id = 1;
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.action);
        QStringList reset;
        for (TObjType t : r.types)
            for (int net : {1, 2}) {
                TColourObject *o = Colour(t, ++id, net);
                o->SetColBgnd(255);
                reset << QStringLiteral("%1 ResetView").arg(id);
            }
        // A symbol belongs to none of the groups, so its fill of 255 and its legend have to
        // survive each row.
        TColourObject *other = Colour(obSymbol, ++id, 1);
        other->SetColBgnd(255);
        *r.set = {r.nil == pNil ? pPrin : TViewsTypes(r.nil + 1)};
        ASSERT_NE(Legends.New(r.legend, vtNil, 0), nullptr);
        ASSERT_NE(Legends.New(obSymbol, vtNil, 0), nullptr);
        ObjectLog().clear();
        Repaints = 0;
        EXPECT_TRUE(SwitchViewGroupOff(QString::fromLatin1(r.action)));
        // The whole log is compared, so a missed object, an extra reset or another order fails.
        // For acUchNil that means six entries: three pipe types on two networks each.
        EXPECT_EQ(ObjectLog(), reset);
        EXPECT_EQ(other->ColBgnd(), 255);
        // The set started with a real mode (pPrin for consumers, otherwise the value after nil)
        // and must end with the nil member alone, not empty.
        EXPECT_EQ(*r.set, TViewsTypesSet{r.nil});
        EXPECT_EQ(Repaints, 1);
        ASSERT_EQ(Legends.Items.size(), 1);
        EXPECT_EQ(Legends.Items[0]->Tip, obSymbol);
        Legends.DeleteAll(obNil);
    }
    // An unknown action name is answered with false, so the caller can tell that no group was
    // meant.
    EXPECT_FALSE(SwitchViewGroupOff(QStringLiteral("acNoSuchNil")));
    // Everything off: thematic maps too, and every legend.
    bool mapsOff = false;
    ViewModeLinks.ThemeMapsDeactiveAll = [&mapsOff] { mapsOff = true; };
    ASSERT_NE(Legends.New(obSymbol, vtNil, 3), nullptr);
    PotrModes = {pKoefZSO};
    // Unlike the single groups, this also closes the symbol's legend with map id 3.
    SwitchAllViewModesOff();
    EXPECT_TRUE(mapsOff);
    EXPECT_TRUE(Legends.Items.isEmpty());
    EXPECT_EQ(PotrModes, TViewsTypesSet{pNil});
}

// --- Legend windows ------------------------------------------------------------------------------

TEST_F(ViewModesTest, LegendLinesGiveTheWindowItsHeightAndKeepPositiveIdsUnique)
{
    Schem.Area = Owner.get();
    TLegendForm *f = Legends.New(obPotr, pNazn, 0);
    ASSERT_NE(f, nullptr);
    f->AddColor(255, QStringLiteral("a"), -1);
    f->AddColor(255, QStringLiteral("b"), -1);
    f->AddColor(255, QStringLiteral("c"), 3);
    // Each line takes 20 pixels, so three give 60, and the window is 28 higher than its content.
    EXPECT_EQ(f->ContentHeight(), 60);
    EXPECT_EQ(f->height(), 88);
    f->Add2Color(0, 255, QStringLiteral("again"), 3);
    f->Add2Color(0, 255, QStringLiteral("d"), 4);
    f->Add2Color(0, 255, QStringLiteral("d twice"), 4);
    // Six calls leave four lines: the id -1 may repeat, while the second 3 and the second 4 are
    // dropped with their captions.
    EXPECT_EQ(f->Lines().size(), 4);
    // The fourth line starts at 5 + 3 * 20 = 65; QRect built from two points includes both
    // corners.
    EXPECT_EQ(f->Lines()[3].Rect, QRect(QPoint(8, 65), QPoint(73, 80)));
    // The same key again: none while it is open, the open one through FindOrAdd.
    EXPECT_EQ(Legends.New(obPotr, pNazn, 0), nullptr);
    // The lookup goes by view type alone: asking for obBuild finds the window opened for obPotr.
    EXPECT_EQ(Legends.FindOrAdd(obBuild, pNazn), f);
    // A thematic map's id: once.
    ASSERT_NE(Legends.New(obPotr, vtNil, 7), nullptr);
    // With vtNil the map id is the key, so another object type does not help. An id of 0 is no
    // such key: the group test above keeps two vtNil legends with 0 open together.
    EXPECT_EQ(Legends.New(obBuild, vtNil, 7), nullptr);
    // Legends switched off: none.
    ParamSet.ShowLegends = false;
    // uPeriods has no open legend here, so the null comes from the setting and not from a
    // duplicate.
    EXPECT_EQ(Legends.New(obPotr, uPeriods, 0), nullptr);
    EXPECT_EQ(Legends.FindOrAdd(obPotr, uPeriods), nullptr);
}

TEST_F(ViewModesTest, LegendWindowsLineUpAndLeaveTheListWhenTheyGo)
{
    Schem.Area = Owner.get();
    TLegendForm *a = Legends.New(obPotr, pNazn, 0);
    TLegendForm *b = Legends.New(obTruba, uPeriods, 0);
    TLegendForm *c = Legends.New(obPotr, pPrin, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->pos(), QPoint(5, 5));
    // Windows stand side by side in steps of 249: 5, 254, 503.
    EXPECT_EQ(b->pos(), QPoint(254, 5));
    EXPECT_EQ(c->pos(), QPoint(503, 5));
    b->close(); // the user's close
    // Lets anything the close has posted run before the list is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(Legends.Items.size(), 2);
    EXPECT_EQ(c->pos(), QPoint(503, 5));
    TLegendForm *d = Legends.New(obZad, zInf, 0);
    ASSERT_NE(d, nullptr);
    // The place comes from the number of open legends, not from free space: two remain, so 5 + 2 *
    // 249 = 503, where c already stands.
    EXPECT_EQ(d->pos(), QPoint(503, 5)); // over the third, as the count gives
    // By type: the consumers' legends go.
    Legends.DeleteAll(obPotr);
    EXPECT_EQ(ViewTypesText(Legends), QString::number(int(zInf)));
    // With its schematic window.
    Owner.reset();
    EXPECT_TRUE(Legends.Items.isEmpty());
}

TEST_F(ViewModesTest, LegendSamplesAreDrawnInTheirStyles)
{
    Schem.Area = Owner.get();
    TLegendForm *f = Legends.New(obPotr, pNazn, 0);
    ASSERT_NE(f, nullptr);
    // The first colour is the border and the second the fill, as the two pixels checked below
    // show.
    f->Add2Color(RGBColor(0, 0, 255), RGBColor(255, 0, 0), QStringLiteral("rect"), -1);
    f->AddColor(RGBColor(0, 128, 0), QStringLiteral("line"), -1);
    auto dashed = std::make_unique<TSOPolylineStyle>(cgEvery, 1);
    dashed->SetColBorder(RGBColor(0, 0, 0));
    dashed->SetLineType(2);
    // The legend takes over the style, so its colour and line type are set before the move.
    f->AddStyle(QStringLiteral("dash"), std::move(dashed), -1);
    // The update is ended before the buffer is read, so that the picture includes the three lines.
    f->EndUpdate();
    const QImage img = f->ContentShape->CanvasBuffer.toImage();
    // Rectangle (8..73, 5..20): red fill, blue border.
    EXPECT_EQ(QColor(img.pixel(40, 12)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(8, 12)), QColor(0, 0, 255));
    // Line through the middle of its sample (y 25..40 -> 32).
    EXPECT_EQ(QColor(img.pixel(40, 32)), QColor(0, 128, 0));
    // Same sample, five pixels above the line: white shows that a single colour draws a line and
    // not a filled box.
    EXPECT_EQ(QColor(img.pixel(40, 27)), QColor(Qt::white));
    // Dashes: ink and gaps along the middle (y 52).
    int ink = 0, gaps = 0;
    // The scan stays inside the sample (8..73), clear of its ends. It demands only more than 10
    // pixels each of ink and gap, so the exact dash lengths are left open.
    for (int x = 10; x < 72; ++x)
        (QColor(img.pixel(x, 52)) == QColor(Qt::black) ? ink : gaps)++;
    EXPECT_GT(ink, 10);
    EXPECT_GT(gaps, 10);
}

// A coefficient mode's answer: a row of an element this client has not loaded is passed over (its
// value still counts in the limits), a row whose value cannot be read writes one error line and
// the rows after it still colour.
TEST_F(ViewModesTest, CoefficientRowsPassOverMissingElementsAndReportUnreadableOnes)
{
    Man().ActiveNetwork.Id = 1;
    TColourObject *low = Colour(obPotr, 1, 1), *bad = Colour(obPotr, 2, 1), *high = Colour(obPotr, 3, 1);
    TClientDataSet ds(QStringLiteral("cdsKoef"));
    // Koef is a text field so that a row can carry a value that is not a number. The unreadable
    // row stands before the one with 1.6, which shows that the loop goes on after the error.
    ds.CreateDataSet({{QStringLiteral("Tip"), vlproto::FieldType::Integer}, {QStringLiteral("ObjId"), vlproto::FieldType::Integer},
                      {QStringLiteral("Koef"), vlproto::FieldType::String}},
                     {{1, 1, QStringLiteral("0.5")}, {1, 2, QStringLiteral("нет")}, {1, 3, QStringLiteral("1.6")},
                      {1, 99, QStringLiteral("0.2")}});
    // The message handler is a plain function pointer, so its lambda cannot capture; a static list
    // is reachable without that. It outlives the test, hence the clear.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines << m; });
    ColorByKoefRows(ds, false);
    // The former handler is put back before the checks, so later messages do not land in the list.
    qInstallMessageHandler(before);
    // Exactly one error line, naming element 2: the absent element 99 is passed over without a
    // message.
    EXPECT_EQ(lines.filter(QStringLiteral("Ошибка")), QStringList{QStringLiteral("Ошибка режима отображения на элементе: 2")});
    const int neutral = RGBColor(133, 133, 133);
    // The unreadable element ends in the neutral grey, not in the white it started with.
    EXPECT_EQ(bad->ColBgnd(), neutral);
    EXPECT_NE(low->ColBgnd(), neutral);
    EXPECT_NE(high->ColBgnd(), neutral);
    EXPECT_NE(low->ColBgnd(), high->ColBgnd());
}
