// Colouring of the schematic from the view tab: modes on, legends, switching off, the saved set
// of modes, the dispatching marks of the integration bus.
#include "ScenarioKit.h"
#include "UserTalk.h"
#include "app/MainCForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/core/IntegrationBus.h"
#include "shell/dialogs/WaitForm.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/VLColors.h"
#include "MethodRegistry.h"
#include "ServerConfig.h"
#include "ServerEngine.h"
#include "shell/MainHooks.h"
#include "viewmodes/Legends.h"
#include "model/elements/NetEdge.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "schematic/Schem.h"
#include "viewmodes/ViewModes.h"
#include "model/EdgeObject.h"
#include "shell/settings/TextHelpers.h"
#include <QAction>
#include <QComboBox>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

// The first id of the demo water task's pipes, which carry no calculation results.
constexpr int kTaskPipes = 9500;

// Drives the view tab through the ribbon helpers of TScenario and reads the outcome back from
// several independent places: element colours, open legends, action check marks, the message panel
// and the user's row on the server. Each test has to call StartAsDemo first, except where a server
// row must be altered before the client reads it.
struct ViewModeScenario : TScenario
{
    TSchemObject *ByCaption(TObjType Type, const QString &Caption) const
    {
        // A linear scan in which the first match wins. A missing array simply ends the loop. A
        // miss records a non-fatal failure carrying the caption and returns null, so the caller
        // still decides whether to stop.
        TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
        for (int i = 0; a && i < a->Count(); ++i)
            if ((*a)[i]->Caption() == Caption)
                return (*a)[i];
        ADD_FAILURE() << Caption.toStdString();
        return nullptr;
    }
    TLegendForm *LegendCaptioned(const QString &Caption) const
    {
        // Null entries in Items are skipped. A null result is a normal answer here, not a failure:
        // tests use it to prove that a legend has been closed.
        for (const auto &f : Legends.Items)
            if (f && f->Caption() == Caption)
                return f;
        return nullptr;
    }
    QStringList LegendLines(const TLegendForm &f) const
    {
        // Captions keep the order in which the legend holds them, so a comparison with a
        // QStringList checks the order of the lines as well as their text.
        QStringList out;
        for (const TLegendLineRec &l : f.Lines())
            out << l.Caption;
        return out;
    }
    QAction *Act(const char *Name) const { return form->Action(QString::fromLatin1(Name)); }
    // An item of a drop-down of the view tab chosen with the mouse.
    void ChooseFromDropDown(const QString &DropDown, const QString &Item)
    {
        // The driver has to exist before the click so that it is in place when the menu opens, and
        // Seen is read only after Wait. A fatal assertion in this helper ends the helper alone,
        // and the calling test runs on.
        TMenuDriver menu(Item);
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), DropDown));
        menu.Wait();
        ASSERT_TRUE(menu.Seen) << DropDown.toStdString();
    }
    QStringList MessageLines() const
    {
        // Takes column 1 of the top-level nodes. Without a message form the list is empty, which a
        // test that filters for error lines reads as no errors.
        QStringList out;
        if (MsgForm)
            for (int i = 0; i < MsgForm->MsgTree->TopCount(); ++i)
                out << MsgForm->MsgTree->Text(MsgForm->MsgTree->TopNode(i), 1);
        return out;
    }
    QJsonObject StoredParams()
    {
        // Reads the row straight from the server, not from the client's copy, so a test sees what
        // was really stored. Text that does not parse gives an empty object, whose values then
        // fail the comparisons.
        return QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    }
};

} // namespace

// Takes the valve mode through on, off, on with a changed colour, and the general switch-off. Each
// click on the same ribbon button toggles the mode, so the order of the clicks decides what every
// later check sees.
TEST_F(ViewModeScenario, ColourTheValvesByTheirStateAndSwitchThemOff)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы")));
    EXPECT_TRUE(Act("acViewZad")->isChecked()) << messages.join(QLatin1Char('|')).toStdString();
    const struct
    {
        const char *valve;
        const char *key;
    } states[] = {{"З-1", "ZadOpen"}, {"З-2", "ZadOpenClose"}, {"З-3", "ZadInfo"}, {"З-4", "ZadClose"}};
    // Background and border are both checked, because the mode has to set the two of them to the
    // colour of the valve's state.
    for (const auto &s : states) {
        TSchemObject *v = ByCaption(obZad, QString::fromUtf8(s.valve));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->ColBgnd(), KeyColor(cgZad, s.key)) << s.valve;
        EXPECT_EQ(v->ColBorder(), KeyColor(cgZad, s.key)) << s.valve;
    }
    // The half-open valve is drawn in its colour where it stands.
    const QImage shot = BoxImage();
    // A square of 7 by 7 pixels (offsets -3 to 3) about the valve is scanned and one exact match
    // is enough, so the check does not depend on the precise shape of the symbol.
    const QPoint halfOpen = ScreenOf(ByCaption(obZad, QStringLiteral("З-2")));
    int inColour = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            inColour += QColor(shot.pixel(halfOpen + QPoint(dx, dy))) == ColorToQColor(KeyColor(cgZad, "ZadOpenClose"));
    EXPECT_GT(inColour, 0);
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Задвижки"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    // The order matters further down: the closed state is the second line, and its colour sample
    // is later read by pixel position.
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("информационная"), QStringLiteral("закрытая"),
                                                 QStringLiteral("открытая"), QStringLiteral("полуоткрытая")}));
    // The user's own colour of closed valves: elements and a new legend follow it.
    for (TParColor &c : ColorsTable[cgZad].ColorsArr)
        if (c.LogName == QLatin1String("ZadClose"))
            c.Color = RGBColor(200, 0, 200);
    // The changed table entry is expected to show once the mode is applied again, so the mode is
    // switched off and then on. In between, the valve must fall back to the plain ZadBgnd colour.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы"))); // off
    EXPECT_FALSE(Act("acViewZad")->isChecked());
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Задвижки")), nullptr);
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-4"))->ColBgnd(), KeyColor(cgZad, "ZadBgnd"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы"))); // on again
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-4"))->ColBgnd(), RGBColor(200, 0, 200));
    // Looked up again because the first legend left Legends.Items when the mode went off; the old
    // pointer must not be used after that.
    legend = LegendCaptioned(QStringLiteral("Задвижки"));
    ASSERT_NE(legend, nullptr);
    // The sample is read from the legend's own drawing buffer, not from the screen, so overlapping
    // windows cannot disturb it.
    const QImage samples = legend->ContentShape->CanvasBuffer.toImage();
    EXPECT_EQ(QColor(samples.pixel(40, 37)), QColor(200, 0, 200)) << "the second line's sample";
    // Everything off from the ribbon: valves reset, legend closed, marks cleared.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Отключить"), QStringLiteral("Режимы")));
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-4"))->ColBgnd(), KeyColor(cgZad, "ZadBgnd"));
    EXPECT_TRUE(Legends.Items.isEmpty());
    EXPECT_FALSE(Act("acViewZad")->isChecked());
    // A group with no mode on holds its nil marker (zNil here) and not an empty set, so comparing
    // with an empty set would be wrong.
    EXPECT_EQ(ZadModes, TViewsTypesSet{zNil});
}

// One ribbon button switches on two modes, one for pipes and one for consumers, which share a
// legend. The saved set is then read back from the server for all five groups.
TEST_F(ViewModeScenario, SeeTheOwnersOfPipesAndConsumersInOneLegendAndSaveTheModes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Балансовая принадлежность")));
    EXPECT_TRUE(Act("acViewAllPrin")->isChecked());
    // The expected colours come from the owners' table on the server, so the test follows the demo
    // data instead of repeating its numbers.
    const int teplo = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'МУП Теплосеть'")).toInt();
    const int energo = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Энергосервис'")).toInt();
    const int abonent = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Абонент'")).toInt();
    // Pipes of the main (contour 1) and of the north (contour 2), the consumers.
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_NE(pipes, nullptr);
    // Collecting the colours in a set and comparing the whole set proves two things at once: both
    // owners occur among the pipes, and no pipe kept any other colour.
    QSet<int> pipeColours;
    for (int i = 0; i < pipes->Count(); ++i)
        pipeColours.insert((*pipes)[i]->ColBgnd());
    EXPECT_EQ(pipeColours, (QSet<int>{teplo, energo}));
    EXPECT_EQ(ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), abonent);
    EXPECT_EQ(ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), teplo);
    // One legend: the pipe owners as lines (sorted), then the consumers' owner not yet listed.
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Балансовая принадлежность"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(Legends.Items.size(), 1);
    // The school has the same owner as some of the pipes and so adds no line of its own. Only the
    // house's owner is new, and it goes after the sorted pipe owners.
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("МУП \"Теплосеть\""), QStringLiteral("ООО \"Энергосервис\""),
                                                 QStringLiteral("Абонент")}));
    EXPECT_EQ(UchModes, TViewsTypesSet{uPrin});
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPrin});
    // The set of modes goes to the user's settings on the server.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Сохранить набор режимов")));
    const QJsonObject saved = StoredParams();
    // Each group is stored as text under its own key: the consumers' owner mode as 30, the pipes'
    // as 3, the valves' as 1. Groups without a mode store 0 rather than leaving the key out.
    EXPECT_EQ(saved.value(QStringLiteral("Potrebit")).toString(), QStringLiteral("30"));
    EXPECT_EQ(saved.value(QStringLiteral("Uch")).toString(), QStringLiteral("3"));
    EXPECT_EQ(saved.value(QStringLiteral("Zad")).toString(), QStringLiteral("1"));
    EXPECT_EQ(saved.value(QStringLiteral("Reg")).toString(), QStringLiteral("0"));
    EXPECT_EQ(saved.value(QStringLiteral("PNS")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(saved.contains(QStringLiteral("WorkSpace_LastIstok"))) << "the other settings stay";
}

// The user's row is edited before StartAsDemo because the modes are restored during the start; an
// edit made later would not be seen by this test.
TEST_F(ViewModeScenario, TheSavedModesComeBackAtTheNextStart)
{
    // Saved earlier: consumers by owner, a piece that is no number, a code past the table,
    // valves; the regulators' key missing; loading is on.
    QJsonObject p = QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    p.insert(QStringLiteral("View_SetLoadRegims"), true);
    // The text is a comma-separated list of codes. Of these three pieces only 30 yields a mode,
    // pPrin; x and 99 are dropped without losing the valid one.
    p.insert(QStringLiteral("Potrebit"), QStringLiteral("30,x,99"));
    p.insert(QStringLiteral("Uch"), QString());
    p.insert(QStringLiteral("Zad"), QStringLiteral("1"));
    p.insert(QStringLiteral("PNS"), QStringLiteral("0"));
    // The whole object is written back after single keys were changed, so the user's other
    // settings survive. Passing the JSON as a bound value avoids any quoting inside the statement.
    Server().Exec(QStringLiteral("UPDATE Users SET Params = ? WHERE Id = 1"),
                  {QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPrin});
    // An empty string, a stored 0 and a missing key all have to end as the nil marker, not as an
    // empty set.
    EXPECT_EQ(UchModes, TViewsTypesSet{uNil});
    EXPECT_EQ(ZadModes, TViewsTypesSet{zInf});
    EXPECT_EQ(RegModes, TViewsTypesSet{rNil});
    // Re-applied: the valves are coloured and their action checked, the consumers by owner.
    EXPECT_TRUE(Act("acViewZad")->isChecked());
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-4"))->ColBgnd(), KeyColor(cgZad, "ZadClose"));
    const int abonent = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Абонент'")).toInt();
    EXPECT_EQ(ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), abonent);
    // The unusable pieces of the saved text must be dropped silently, without a message to the
    // user at the start.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The mode depends on an answer from the integration bus. The first pass uses the normal answer,
// then the server method is replaced to fail in two ways that the client must tell apart.
TEST_F(ViewModeScenario, DispatchedConsumersWithTheBusUpAndDown)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TUserTalk talk;
    SelectTab(QStringLiteral("Вид"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители")));
    EXPECT_EQ(ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), RGBColor(73, 184, 221));
    EXPECT_EQ(ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), RGBColor(133, 133, 133));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pDisp});
    EXPECT_TRUE(talk.Lines.isEmpty()) << talk.Lines.join(QLatin1Char('|')).toStdString();
    // The bus goes down, then the server fails otherwise: every consumer grey, one line each.
    struct Row
    {
        // The body stands in for the server method and the line is the text the user should see.
        // Both bodies throw the same exception type, so only the prefix of the message separates
        // an unreachable bus from any other failure.
        std::function<QVariant(MethodContext &)> body;
        QString line;
    } rows[] = {
        {[](MethodContext &) -> QVariant { throw MethodError(BusUnreachablePrefix() + QStringLiteral(": таймаут")); },
         QStringLiteral("Не удается подключиться к Веб Сервису")},
        {[](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Ошибка базы данных")); },
         QStringLiteral("Ошибка выполнения запроса на интеграционной шине")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line.toStdString());
        Server().Run([&r](ServerEngine &e) { e.Methods().Replace(QStringLiteral("GetNSI_MUID"), r.body); });
        // Cleared for each row because the expectation compares the whole list: exactly one line,
        // with nothing left over from the row before.
        talk.Clear();
        // The mode is still on from the click before the loop or from the previous row, since a
        // failed request leaves it recorded. The first click therefore switches it off and the
        // second one asks the bus again.
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители"))); // off
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители")));
        EXPECT_EQ(talk.Lines, QStringList{r.line});
        EXPECT_EQ(ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), RGBColor(133, 133, 133));
        EXPECT_EQ(PotrModes, TViewsTypesSet{pDisp});
        EXPECT_TRUE(talk.Boxes.isEmpty());
    }
}

// The balance mode asks the server more than once. When a later question fails, the colours from
// earlier answers must stay, the error must be reported once, and the wait window and the dataset
// must not be left open.
TEST_F(ViewModeScenario, AModeFailingOnTheServerKeepsWhatItColoured)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The balance status: the substations' answer comes, the pipes' question fails.
    Server().Run([](ServerEngine &e) {
        // The registered method is copied out before it is replaced, and the wrapper keeps that
        // copy by value. Every call except the chosen one is passed on to it, so the other
        // questions still get real answers.
        const ServerMethod normal = e.Methods().Find(QStringLiteral("SchemViewMode"))->method;
        e.Methods().Replace(QStringLiteral("SchemViewMode"), [normal](MethodContext &c) -> QVariant {
            if (c.Int(0) == 2 && c.Int(1) == 8)
                throw MethodError(QStringLiteral("Сервер занят"));
            return normal(c);
        });
    });
    TSchemObject *ctp = ByCaption(obCTP, QStringLiteral("ЦТП-1"));
    ASSERT_NE(ctp, nullptr);
    const int onBalance = Server().Scalar(QStringLiteral("SELECT Color FROM BalTypes WHERE Caption = 'На балансе'")).toInt();
    // Messages from the start are dropped so that the comparison below can demand exactly one, the
    // server's error.
    messages.clear();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Балансовый статус")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сервер занят")});
    EXPECT_EQ(ctp->ColBgnd(), onBalance) << "coloured before the failure";
    // The pipes have received the neutral grey but no status colours, because their answer never
    // came.
    EXPECT_EQ((*ObjectsManadger->Objects(obTruba))[0]->ColBgnd(), RGBColor(133, 133, 133));
    EXPECT_TRUE(WaitForm.isNull());
    EXPECT_FALSE(DM->cdsSpisok.Active());
    // The mode counts as on in spite of the failure.
    EXPECT_EQ(IstModes, TViewsTypesSet{iBalTypes});
}

namespace {

// Shared by the consumer modes below: grey where there is no usable value, green where the value
// is in order, light blue where it is too low.
const int kShownGrey133 = RGBColor(133, 133, 133), kShownGreen = RGBColor(30, 200, 140), kShownLightBlue = RGBColor(73, 184, 221);

QString Limits(const char *Low, const char *High)
{
    // Callers write a dot, and every dot is replaced by the current decimal separator. With a
    // comma, 0.50 and 1.60 give "Пределы: 0,50 - 1,60".
    return QStringLiteral("Пределы: %1 - %2").arg(QString::fromLatin1(Low), QString::fromLatin1(High)).replace(QLatin1Char('.'), GetDecimalSeparator());
}

// The heating pipes in the order of their ids.
QVector<TNetEdge *> HeatPipes()
{
    QVector<TNetEdge *> out;
    TSchemObjectsArr *a = ObjectsManadger->Objects(obTruba);
    for (int i = 0; a && i < a->Count(); ++i)
        out << dynamic_cast<TNetEdge *>((*a)[i]);
    // The expected values in the tests are listed by pipe position, so a fixed order is needed
    // whatever the order of the array. The comparison reads Id() from each pointer, which requires
    // every heating pipe to be a TNetEdge.
    std::sort(out.begin(), out.end(), [](TNetEdge *x, TNetEdge *y) { return x->Id() < y->Id(); });
    return out;
}

} // namespace

// Coefficient modes replace one another, while choosing the active one again switches it off. The
// test alters stored results between choices and therefore has to pick a different mode whenever
// it wants fresh data.
TEST_F(ViewModeScenario, ColourConsumersByTheirCoefficientsAndSwitchBetweenCoefficientModes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    EXPECT_TRUE(Act("acViewKoefZSO")->isChecked());
    EXPECT_EQ(PotrModes, TViewsTypesSet{pKoefZSO});
    TSchemObject *house = ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"));
    TSchemObject *school = ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"));
    TSchemObject *kindergarten = ByCode(obPotr, QStringLiteral("Детский сад ул. Южная, 2"));
    TSchemObject *substation = FirstOf(obCTP);
    ASSERT_TRUE(house && school && kindergarten && substation);
    // 0.5 alone below 1, 1.6 alone above (the substation is not fed from the active source, so
    // its row is not asked for); no result for the kindergarten.
    EXPECT_EQ(house->ColBgnd(), kShownLightBlue);
    EXPECT_EQ(house->ColBorder(), RGBColor(8, 95, 61));
    EXPECT_EQ(school->ColBgnd(), RGBColor(250, 139, 118));
    EXPECT_EQ(substation->ColBgnd(), kShownGrey133);
    EXPECT_EQ(kindergarten->ColBgnd(), kShownGrey133);
    EXPECT_EQ(kindergarten->ColBorder(), RGBColor(95, 95, 95));
    EXPECT_EQ(Schem()->PanelText(2), Limits("0.50", "1.60"));
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Коэф. разрегулирования"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("меньше 1"), QStringLiteral("1"), QStringLiteral("больше 1")}));

    // Another coefficient: the same legend window, every consumer coloured anew.
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Независимая система отопления"));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pKoefNSO});
    // Pointer equality is intended: a change within the coefficient family must keep the same
    // window and not open a second one.
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Коэф. разрегулирования")), legend);
    EXPECT_EQ(Legends.Items.size(), 1);
    EXPECT_EQ(house->ColBgnd(), kShownGrey133) << "a coefficient of 0 keeps the neutral colours";
    EXPECT_EQ(school->ColBgnd(), kShownGreen) << "1.01 is within the tolerance";
    EXPECT_EQ(kindergarten->ColBgnd(), kShownLightBlue);
    EXPECT_EQ(substation->ColBgnd(), kShownGrey133);
    // The house's coefficient of 0 is left out of the limits as well as the colouring, so the
    // lower limit is the kindergarten's 0.70 and not 0.00.
    EXPECT_EQ(Schem()->PanelText(2), Limits("0.70", "1.01"));

    // A calculation that gives the school no coefficient: the house alone keeps a colour.
    Server().Exec(QStringLiteral("UPDATE RezPotrSys SET Koef = NULL WHERE IdUser = 1 AND Sys = 1 AND Id = ?"), {school->Id()});
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    EXPECT_EQ(MessageLines().filter(QStringLiteral("Ошибка режима отображения")), QStringList{});
    EXPECT_EQ(school->ColBgnd(), kShownGrey133);
    EXPECT_EQ(house->ColBgnd(), kShownLightBlue);
    // With the house's 0.5 as the only coefficient left there is no range to show, and the panel
    // reads 1-1 instead of 0.50 - 0.50.
    EXPECT_EQ(Schem()->PanelText(2), QStringLiteral("Пределы: 1-1"));

    // A row for an element this client has not loaded (another user's new consumer) is passed
    // over; a stored coefficient that is no number reads as none.
    Server().Exec(QStringLiteral("CREATE TABLE SchemCopy AS SELECT * FROM Schem WHERE Id = ?"), {kindergarten->Id()});
    // The copy gets its new id in a helper table before it goes back into Schem, so it never
    // clashes with the original row. All of this happens on the server, and the running client has
    // no such element.
    Server().Exec(QStringLiteral("UPDATE SchemCopy SET Id = (SELECT MAX(Id) + 1000 FROM Schem)"));
    Server().Exec(QStringLiteral("INSERT INTO Schem SELECT * FROM SchemCopy"));
    Server().Exec(QStringLiteral("INSERT INTO RezPotrSys (IdObject, IdUser, Id, Sys, Koef) "
                                 "SELECT IdObject, 1, Id, 1, 0.2 FROM SchemCopy"));
    Server().Exec(QStringLiteral("DROP TABLE SchemCopy"));
    Server().Exec(QStringLiteral("UPDATE RezPotrSys SET Koef = 'нет' WHERE IdUser = 1 AND Sys = 1 AND Id = ?"), {school->Id()});
    // The house keeps one usable value among the bad rows; its colour below proves that the others
    // were passed over without stopping the whole mode.
    Server().Exec(QStringLiteral("UPDATE RezPotrSys SET Koef = 0.5 WHERE IdUser = 1 AND Sys = 1 AND Id = ?"), {house->Id()});
    // The dependent mode is still on, so choosing it directly would switch it off. Going through
    // the independent one first makes the second choice apply it anew to the changed rows.
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Независимая система отопления"));
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pKoefZSO});
    EXPECT_EQ(MessageLines().filter(QStringLiteral("Ошибка режима отображения")), QStringList{});
    EXPECT_EQ(school->ColBgnd(), kShownGrey133);
    EXPECT_NE(house->ColBgnd(), kShownGrey133);
    // The 0.2 belongs to the copied row with the unknown id and must not end up on the
    // kindergarten it was copied from.
    EXPECT_EQ(kindergarten->ColBgnd(), kShownGrey133);

    // Switched off: the normal look, no legend.
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pNil});
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Коэф. разрегулирования")), nullptr);
}

// Runs the remaining consumer modes one after another without switching off between them, so each
// one must fully replace the colours of the one before.
TEST_F(ViewModeScenario, ConsumersByConnectedSystemsInletDropReturnHeadAndReliability)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *house = ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"));
    TSchemObject *school = ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"));
    TSchemObject *kindergarten = ByCode(obPotr, QStringLiteral("Детский сад ул. Южная, 2"));
    TSchemObject *substation = FirstOf(obCTP);
    ASSERT_TRUE(house && school && kindergarten && substation);
    // Switched on only so that its legend is open; the next choice belongs to another family and
    // must close it.
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    // The kindergarten has no dependent heating; the selection colour marks the others.
    ChooseFromDropDown(QStringLiteral("Подключенные системы"), QStringLiteral("Зависимая система отопления"));
    const int selection = GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0);
    EXPECT_EQ(house->ColBgnd(), selection);
    EXPECT_EQ(school->ColBgnd(), selection);
    // A consumer without the system gets its own grey, 105, which differs from the 133 used where
    // a result is missing.
    EXPECT_EQ(kindergarten->ColBgnd(), RGBColor(105, 105, 105));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pNagrZSO});
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Коэф. разрегулирования")), nullptr) << "the other family's legend closes";
    ASSERT_NE(LegendCaptioned(QStringLiteral("Подключенные системы")), nullptr);
    EXPECT_EQ(LegendLines(*LegendCaptioned(QStringLiteral("Подключенные системы"))),
              (QStringList{QStringLiteral("Установлена"), QStringLiteral("Отсутствует")}));

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Перепад на вводе")));
    EXPECT_EQ(house->ColBgnd(), kShownGreen) << "sufficient against the elevator";
    EXPECT_EQ(school->ColBgnd(), kShownLightBlue) << "insufficient against the inlet";
    EXPECT_EQ(kindergarten->ColBgnd(), kShownGreen);
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPerepZSO});

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Уровень напора в обратном трубопроводе")));
    EXPECT_EQ(house->ColBgnd(), kShownLightBlue) << "below the building";
    EXPECT_EQ(school->ColBgnd(), RGBColor(230, 0, 0)) << "above the maximum head";
    EXPECT_EQ(kindergarten->ColBgnd(), kShownGreen);
    // PotrModes still names the previous mode here, so the set alone does not tell what the
    // consumers are showing.
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPerepZSO}) << "the head modes do not record themselves";
    ASSERT_NE(LegendCaptioned(QStringLiteral("Уровень в обратном")), nullptr);

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Надежность")));
    EXPECT_EQ(school->ColBgnd(), RGBColor(250, 139, 118));
    EXPECT_EQ(substation->ColBgnd(), kShownGrey133) << "not fed from the active source";
    EXPECT_EQ(house->ColBgnd(), kShownGreen);
    EXPECT_EQ(kindergarten->ColBgnd(), kShownGreen);
    EXPECT_EQ(PotrModes, TViewsTypesSet{pNadezh});
    ASSERT_NE(LegendCaptioned(QStringLiteral("Надежность")), nullptr);
}

// Unlike the consumer modes, pipe modes add up, each using its own property: colour, width, dash
// pattern and flow mark. The expected arrays list the eleven heating pipes by ascending id.
TEST_F(ViewModeScenario, PipeModesCombineComeBackAfterACalculationAndSwitchOff)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QVector<TNetEdge *> pipes = HeatPipes();
    ASSERT_EQ(pipes.size(), 11);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Удельные гидравлические потери")));
    // The colours follow the legend's classes, whose upper limits are inclusive: 3 falls under 5
    // and gives c0, 8 still belongs to the second class c1, 15 gives c2 and 30 gives c3.
    const int c0 = RGBColor(129, 175, 205), c1 = RGBColor(32, 146, 98), c2 = RGBColor(255, 0, 0), c3 = RGBColor(164, 23, 23);
    // 3, 8 (the limit itself), 15, 30 mm/m; no flow; a supply line alone with and without a loss;
    // no line; reversed flows.
    const int losses[] = {c0, c1, c2, c3, RGBColor(3, 60, 250), RGBColor(95, 95, 95), RGBColor(81, 88, 164), 0, c0, c0, c0};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(pipes[i]->ColBgnd(), losses[i]) << "pipe " << i + 1;
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Удельные гидр. потери"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("<= 5 мм/м"), QStringLiteral("<= 8 мм/м"), QStringLiteral("<= 25 мм/м"),
                                                 QStringLiteral("> 25 мм/м")}));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диаметры")));
    // 200, 300, 400, 500, 100 ... mm (the last pipe's diameter is the calculation input's 100 mm).
    const int widths[] = {9, 13, 18, 22, 4, 9, 13, 18, 22, 4, 4};
    // The width is proportional to the largest diameter shown, which gets 22. With 500 as the
    // largest, 200 gives 8.8 and is drawn as 9, 300 gives 13, 400 gives 18 and 100 gives 4.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(int(pipes[i]->Tol()), widths[i]) << "pipe " << i + 1;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Тип прокладки")));
    // Laying codes 1..6, 0, 1..4.
    const int dashes[] = {0, 2, 3, 4, 4, 1, 1, 0, 2, 3, 4};
    // Some laying codes share a pattern: 4 and 5 both give 4, while 6 and 0 both give 1. Code 1 is
    // the solid default, 0.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(int(pipes[i]->LineType()), dashes[i]) << "pipe " << i + 1;
    ASSERT_NE(LegendCaptioned(QStringLiteral("Тип прокладки")), nullptr);
    EXPECT_EQ(LegendLines(*LegendCaptioned(QStringLiteral("Тип прокладки"))).size(), 6);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Направление потока")));
    // The tenth pipe's supply line exists without flow: its direction follows it.
    const int directions[] = {1, 1, 1, 1, 0, 1, 0, 0, -1, -1, 1};
    // 1 is flow along the pipe, -1 flow against it and 0 no mark.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(pipes[i]->ThreadOrientation, directions[i]) << "pipe " << i + 1;
    EXPECT_EQ(UchModes, (TViewsTypesSet{uHydroPoteri, uDiam, uProkladka, uStream}));
    for (const char *a : {"acUchHydroPoteri", "acUchDiam", "acViewUchProkladka", "acUchStream"})
        EXPECT_TRUE(Act(a)->isChecked()) << a;

    // A calculation writes new results; the modes are applied again in one go.
    ChooseFromDropDown(QStringLiteral("По расходу теплоносителя"), QStringLiteral("Зависимая система отопления"));
    TSchemObject *house = ByCode(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"));
    // A negative flow must turn the mark to -1. The stored loss is not yet a value per metre: 3 is
    // expected to land in the class above 25 mm/m.
    Server().Exec(QStringLiteral("UPDATE RezUch SET PoteriP = 3, RashodP = -10 WHERE IdUser = 1 AND Id = ?"), {pipes[0]->Id()});
    // The last pipe becomes the largest and takes the full width of 22. All other widths shrink
    // with it: the fourth pipe, 500 mm, goes from 22 to 22 * 500 / 1000 = 11.
    Server().Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 1000 WHERE Id = ?"), {pipes[10]->Id()});
    Server().Exec(QStringLiteral("UPDATE RezPotrSys SET Koef = 1 WHERE IdUser = 1 AND Sys = 1 AND Id = ?"), {house->Id()});
    // The call gets pointers to copies, not to the global sets, so changes to the globals while
    // modes are applied cannot alter the list being worked through.
    const TViewsTypesSet potr = PotrModes, uch = UchModes;
    ReapplyViewModes(&potr, &uch);
    EXPECT_EQ(pipes[0]->ColBgnd(), c3);
    EXPECT_EQ(pipes[0]->ThreadOrientation, -1);
    EXPECT_EQ(int(pipes[10]->Tol()), 22);
    EXPECT_EQ(int(pipes[3]->Tol()), 11);
    EXPECT_EQ(int(pipes[3]->LineType()), 4);
    EXPECT_EQ(house->ColBgnd(), kShownGreen);
    // A click on an active mode switches the group off; re-applying must not have that effect,
    // even though all four modes are already on.
    EXPECT_EQ(UchModes, (TViewsTypesSet{uHydroPoteri, uDiam, uProkladka, uStream})) << "no pipe mode switched off";
    EXPECT_TRUE(Act("acUchDiam")->isChecked());
    EXPECT_TRUE(Act("acUchStream")->isChecked());

    // A second click on a pipe mode switches the pipe group off: widths, dashes, marks back.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диаметры")));
    EXPECT_EQ(UchModes, TViewsTypesSet{uNil});
    for (TNetEdge *p : pipes) {
        // Each pipe returns to its own default width, not to one width common to all.
        EXPECT_EQ(int(p->Tol()), p->GetDefTol()) << p->Id();
        EXPECT_EQ(int(p->LineType()), 0) << p->Id();
        EXPECT_EQ(p->ThreadOrientation, 0) << p->Id();
    }
    EXPECT_FALSE(EdgeLinks.FlowDirectionShown()) << "no flow marks";
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Удельные гидр. потери")), nullptr);
    EXPECT_FALSE(Act("acUchStream")->isChecked());
}

// The same ribbon buttons act on whichever network is active, so each part first selects a network
// and confirms its number before clicking.
TEST_F(ViewModeScenario, WaterLossesAndDrainageVelocitiesOnTheirNetworks)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto pipesOf = [](TObjType Type) {
        QVector<TSchemObject *> out;
        TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
        // The pipes of the demo's results; the water task's pipes (9500 on) have none.
        for (int i = 0; a && i < a->Count(); ++i)
            if ((*a)[i]->Id() < kTaskPipes)
                out << (*a)[i];
        std::sort(out.begin(), out.end(), [](TSchemObject *x, TSchemObject *y) { return x->Id() < y->Id(); });
        return out;
    };
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Base, 2);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Удельные гидравлические потери")));
    const QVector<TSchemObject *> water = pipesOf(obHVSTruba);
    // The expected count is asked from the server with the same id limit as the filter above,
    // which also proves that the client loaded all of those pipes.
    ASSERT_EQ(water.size(), Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 22 AND Id < ?"), {kTaskPipes}).toInt());
    // The classes match those of the heating pipes: 10 lies above 8 and up to 25, and 4 is within
    // 5.
    EXPECT_EQ(water[0]->ColBgnd(), RGBColor(255, 0, 0)) << "10 mm/m";
    EXPECT_EQ(water[1]->ColBgnd(), RGBColor(129, 175, 205)) << "4 mm/m";
    EXPECT_EQ(UchModes, TViewsTypesSet{uHydroPoteri});
    ASSERT_NE(LegendCaptioned(QStringLiteral("Удельные гидр. потери")), nullptr);
    // Flow directions and closed sections of the water network, as the re-application runs them.
    UchModes = {uStream};
    // Works from the global set, so the assignment just above has to come first. No ribbon click
    // is involved.
    UpdateViewModes();
    EXPECT_EQ(dynamic_cast<TNetEdge *>(water[0])->ThreadOrientation, 1);
    EXPECT_EQ(dynamic_cast<TNetEdge *>(water[1])->ThreadOrientation, -1);
    // Checked first because indexing a Qt map with a missing key would insert an empty entry, and
    // Run would then be called on nothing.
    ASSERT_TRUE(MainHooks.ViewModes.contains(QStringLiteral("acUchClosed")));
    MainHooks.ViewModes[QStringLiteral("acUchClosed")].Run();
    // Closed sections are shown by selecting the pipes and not by a colour, so the selection flag
    // is what counts.
    EXPECT_FALSE(water[0]->IsSelected());
    EXPECT_TRUE(water[1]->IsSelected()) << "requested with the heating group, matched among water pipes";

    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Base, 3);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Скорости")));
    const QVector<TSchemObject *> drain = pipesOf(obDrTruba);
    ASSERT_EQ(drain.size(), 2);
    EXPECT_EQ(drain[0]->ColBgnd(), RGBColor(129, 175, 205)) << "below the minimum";
    EXPECT_EQ(drain[1]->ColBgnd(), RGBColor(32, 146, 98));
    // UchModes cannot tell velocities from specific losses; the legend's caption checked next is
    // what distinguishes them.
    EXPECT_TRUE(UchModes.Contains(uHydroPoteri)) << "recorded as the losses mode";
    ASSERT_NE(LegendCaptioned(QStringLiteral("Скорость жидкости")), nullptr);
}

TEST_F(ViewModeScenario, WaterAndDrainageFlowDirectionAndClosedSectionsFromTheirRibbonGroups)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Gives pairs of id and direction. Pairs sort by id first, so the positions are stable, and
    // the id remains available for finding the same pipe later.
    auto directions = [](TObjType Type) {
        QVector<QPair<int, int>> out;
        TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
        for (int i = 0; a && i < a->Count(); ++i)
            if (auto *e = dynamic_cast<TNetEdge *>((*a)[i]); e && e->Id() < kTaskPipes)
                out << qMakePair(e->Id(), e->ThreadOrientation);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Base, 2);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Направление потока")));
    QVector<QPair<int, int>> water = directions(obHVSTruba);
    ASSERT_EQ(water.size(), Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 22 AND Id < ?"), {kTaskPipes}).toInt());
    EXPECT_EQ(water[0].second, 1);
    EXPECT_EQ(water[1].second, -1);
    EXPECT_TRUE(UchModes.Contains(uStream));
    EXPECT_TRUE(Act("acUchStream")->isChecked());
    EXPECT_TRUE(EdgeLinks.FlowDirectionShown());

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Закрытые участки")));
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obHVSTruba);
    // Found by id, because a position in the sorted pairs need not be the position in the object
    // array.
    EXPECT_FALSE(pipes->Find(water[0].first)->IsSelected());
    EXPECT_TRUE(pipes->Find(water[1].first)->IsSelected()) << "the closed section of the demo results";
    EXPECT_TRUE(UchModes.Contains(uClosed));

    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Base, 3);
    // The mode was on for the water network, yet a single click must show directions here.
    // Changing the network therefore must not leave the mode counted as on, or this click would
    // switch it off.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Направление потока")));
    const QVector<QPair<int, int>> drain = directions(obDrTruba);
    ASSERT_EQ(drain.size(), 2);
    EXPECT_EQ(drain[0].second, 1);
    EXPECT_EQ(drain[1].second, -1);
    // Closed sections are offered on heating and water networks only.
    EXPECT_FALSE(Act("acUchClosed")->isEnabled());
    // A second click switches the mode off and the marks go.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Направление потока")));
    EXPECT_FALSE(Act("acUchStream")->isChecked());
    // Asked separately from the check mark, since the button's state alone does not prove that the
    // marks are gone from the drawing.
    EXPECT_FALSE(EdgeLinks.FlowDirectionShown());
}
