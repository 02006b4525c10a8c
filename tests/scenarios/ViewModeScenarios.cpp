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
#include "viewmodes/ViewModes.h"
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

struct ViewModeScenario : TScenario
{
    TSchemObject *ByCaption(TObjType Type, const QString &Caption) const
    {
        TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
        for (int i = 0; a && i < a->Count(); ++i)
            if ((*a)[i]->Caption() == Caption)
                return (*a)[i];
        ADD_FAILURE() << Caption.toStdString();
        return nullptr;
    }
    TLegendForm *LegendCaptioned(const QString &Caption) const
    {
        for (const auto &f : Legends.Items)
            if (f && f->Caption() == Caption)
                return f;
        return nullptr;
    }
    QStringList LegendLines(const TLegendForm &f) const
    {
        QStringList out;
        for (const TLegendLineRec &l : f.Lines())
            out << l.Caption;
        return out;
    }
    QAction *Act(const char *Name) const { return form->Action(QString::fromLatin1(Name)); }
    QJsonObject StoredParams()
    {
        return QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    }
};

} // namespace

TEST_F(ViewModeScenario, ColourTheValvesByTheirStateAndSwitchThemOff)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы")));
    EXPECT_TRUE(Act("acViewZad")->isChecked()) << messages.join(QLatin1Char('|')).toStdString();
    const struct
    {
        const char *valve;
        const char *key;
    } states[] = {{"З-1", "ZadOpen"}, {"З-2", "ZadClose"}, {"З-3", "ZadOpenClose"}, {"З-4", "ZadInfo"}};
    for (const auto &s : states) {
        TSchemObject *v = ByCaption(obZad, QString::fromUtf8(s.valve));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->ColBgnd(), KeyColor(cgZad, s.key)) << s.valve;
        EXPECT_EQ(v->ColBorder(), KeyColor(cgZad, s.key)) << s.valve;
    }
    // The closed valve is drawn in its colour where it stands.
    const QImage shot = BoxImage();
    const QPoint closed = ScreenOf(ByCaption(obZad, QStringLiteral("З-2")));
    int inColour = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            inColour += QColor(shot.pixel(closed + QPoint(dx, dy))) == ColorToQColor(KeyColor(cgZad, "ZadClose"));
    EXPECT_GT(inColour, 0);
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Задвижки"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("информационная"), QStringLiteral("закрытая"),
                                                 QStringLiteral("открытая"), QStringLiteral("полуоткрытая")}));
    // The user's own colour of closed valves: elements and a new legend follow it.
    for (TParColor &c : ColorsTable[cgZad].ColorsArr)
        if (c.LogName == QLatin1String("ZadClose"))
            c.Color = RGBColor(200, 0, 200);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы"))); // off
    EXPECT_FALSE(Act("acViewZad")->isChecked());
    EXPECT_EQ(LegendCaptioned(QStringLiteral("Задвижки")), nullptr);
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-2"))->ColBgnd(), KeyColor(cgZad, "ZadBgnd"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы"))); // on again
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-2"))->ColBgnd(), RGBColor(200, 0, 200));
    legend = LegendCaptioned(QStringLiteral("Задвижки"));
    ASSERT_NE(legend, nullptr);
    const QImage samples = legend->ContentShape->CanvasBuffer.toImage();
    EXPECT_EQ(QColor(samples.pixel(40, 37)), QColor(200, 0, 200)) << "the second line's sample";
    // Everything off from the ribbon: valves reset, legend closed, marks cleared.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Отключить"), QStringLiteral("Режимы")));
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-2"))->ColBgnd(), KeyColor(cgZad, "ZadBgnd"));
    EXPECT_TRUE(Legends.Items.isEmpty());
    EXPECT_FALSE(Act("acViewZad")->isChecked());
    EXPECT_EQ(ZadModes, TViewsTypesSet{zNil});
}

TEST_F(ViewModeScenario, SeeTheOwnersOfPipesAndConsumersInOneLegendAndSaveTheModes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Балансовая принадлежность")));
    EXPECT_TRUE(Act("acViewAllPrin")->isChecked());
    const int teplo = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'МУП Теплосеть'")).toInt();
    const int energo = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Энергосервис'")).toInt();
    const int abonent = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Абонент'")).toInt();
    // Pipes of the main (contour 1) and of the north (contour 2), the consumers.
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_NE(pipes, nullptr);
    QSet<int> pipeColours;
    for (int i = 0; i < pipes->Count(); ++i)
        pipeColours.insert((*pipes)[i]->ColBgnd());
    EXPECT_EQ(pipeColours, (QSet<int>{teplo, energo}));
    EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), abonent);
    EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), teplo);
    // One legend: the pipe owners as lines (sorted), then the consumers' owner not yet listed.
    TLegendForm *legend = LegendCaptioned(QStringLiteral("Балансовая принадлежность"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(Legends.Items.size(), 1);
    EXPECT_EQ(LegendLines(*legend), (QStringList{QStringLiteral("МУП \"Теплосеть\""), QStringLiteral("ООО \"Энергосервис\""),
                                                 QStringLiteral("Абонент")}));
    EXPECT_EQ(UchModes, TViewsTypesSet{uPrin});
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPrin});
    // The set of modes goes to the user's settings on the server.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Сохранить набор режимов")));
    const QJsonObject saved = StoredParams();
    EXPECT_EQ(saved.value(QStringLiteral("Potrebit")).toString(), QStringLiteral("30"));
    EXPECT_EQ(saved.value(QStringLiteral("Uch")).toString(), QStringLiteral("3"));
    EXPECT_EQ(saved.value(QStringLiteral("Zad")).toString(), QStringLiteral("1"));
    EXPECT_EQ(saved.value(QStringLiteral("Reg")).toString(), QStringLiteral("0"));
    EXPECT_EQ(saved.value(QStringLiteral("PNS")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(saved.contains(QStringLiteral("WorkSpace_LastIstok"))) << "the other settings stay";
}

TEST_F(ViewModeScenario, TheSavedModesComeBackAtTheNextStart)
{
    // Saved earlier: consumers by owner, a piece that is no number, a code past the table,
    // valves; the regulators' key missing; loading is on.
    QJsonObject p = QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    p.insert(QStringLiteral("View_SetLoadRegims"), true);
    p.insert(QStringLiteral("Potrebit"), QStringLiteral("30,x,99"));
    p.insert(QStringLiteral("Uch"), QString());
    p.insert(QStringLiteral("Zad"), QStringLiteral("1"));
    p.insert(QStringLiteral("PNS"), QStringLiteral("0"));
    Server().Exec(QStringLiteral("UPDATE Users SET Params = ? WHERE Id = 1"),
                  {QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PotrModes, TViewsTypesSet{pPrin});
    EXPECT_EQ(UchModes, TViewsTypesSet{uNil});
    EXPECT_EQ(ZadModes, TViewsTypesSet{zInf});
    EXPECT_EQ(RegModes, TViewsTypesSet{rNil});
    // Re-applied: the valves are coloured and their action checked, the consumers by owner.
    EXPECT_TRUE(Act("acViewZad")->isChecked());
    EXPECT_EQ(ByCaption(obZad, QStringLiteral("З-2"))->ColBgnd(), KeyColor(cgZad, "ZadClose"));
    const int abonent = Server().Scalar(QStringLiteral("SELECT Color FROM Prin WHERE ShortCap = 'Абонент'")).toInt();
    EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), abonent);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ViewModeScenario, DispatchedConsumersWithTheBusUpAndDown)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TUserTalk talk;
    SelectTab(QStringLiteral("Вид"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители")));
    EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), RGBColor(73, 184, 221));
    EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Жилой дом ул. Северная, 1"))->ColBgnd(), RGBColor(133, 133, 133));
    EXPECT_EQ(PotrModes, TViewsTypesSet{pDisp});
    EXPECT_TRUE(talk.Lines.isEmpty()) << talk.Lines.join(QLatin1Char('|')).toStdString();
    // The bus goes down, then the server fails otherwise: every consumer grey, one line each.
    struct Row
    {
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
        talk.Clear();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители"))); // off
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Диспетчеризованные потребители")));
        EXPECT_EQ(talk.Lines, QStringList{r.line});
        EXPECT_EQ(ByCaption(obPotr, QStringLiteral("Школа ул. Северная, 3"))->ColBgnd(), RGBColor(133, 133, 133));
        EXPECT_EQ(PotrModes, TViewsTypesSet{pDisp});
        EXPECT_TRUE(talk.Boxes.isEmpty());
    }
}

TEST_F(ViewModeScenario, AModeFailingOnTheServerKeepsWhatItColoured)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The balance status: the substations' answer comes, the pipes' question fails.
    Server().Run([](ServerEngine &e) {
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
    messages.clear();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Балансовый статус")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сервер занят")});
    EXPECT_EQ(ctp->ColBgnd(), onBalance) << "coloured before the failure";
    EXPECT_EQ((*ObjectsManadger->Objects(obTruba))[0]->ColBgnd(), RGBColor(133, 133, 133));
    EXPECT_TRUE(WaitForm.isNull());
    EXPECT_FALSE(DM->cdsSpisok.Active());
    EXPECT_EQ(IstModes, TViewsTypesSet{iBalTypes});
}
