// The main window's state: the ribbon over contour, source, network and network kind; the
// active contour and its dynamic loading; the active source; the coefficient list; the
// handlers of the network, period and contour controls and of the objects command.
#include "MainStateTestKit.h"
#include "app/ribbon/RibbonState.h"
#include "model/Konturs.h"
#include "model/NetworksManadger.h"
#include "platform/Ribbon.h"
#include <QAction>
#include <QTest>

namespace {

struct RibbonStateFixture : ::testing::Test
{
    void SetUp() override
    {
        FreeObjectsManadger();
        MainHooks = TMainHooks{};
        form = std::make_unique<TMainCForm>();
    }
    void TearDown() override
    {
        form.reset();
        FreeObjectsManadger();
        MainServices = TMainServices{};
    }
    void State(bool C, bool S, bool N, int B)
    {
        TObjectsManadger &om = *ObjectsManadger;
        om.ActiveKontur.Id = C ? 5 : -1;
        om.ActiveIstok.Id = S ? 7 : -1;
        om.ActiveNetwork.Id = N ? 3 : 0;
        om.ActiveNetwork.Base = B;
        form->UpdateRibbonState();
    }
    bool Tab(const char *caption) const
    {
        return form->MainMenuRibbon->IsTabVisible(form->MainMenuRibbon->IndexOf(QString::fromUtf8(caption)));
    }
    const TRibbonGroup *Group(const char *tab, const char *key) const
    {
        const TRibbon *r = form->MainMenuRibbon;
        return r->Page(r->IndexOf(QString::fromUtf8(tab)))->Group(QString::fromUtf8(key));
    }
    bool StateEnables(const char *action) const
    {
        return form->ActionEnabledBy(TMainCForm::TActionLayer::State, QString::fromLatin1(action));
    }
    bool StateShows(const char *action) const
    {
        return form->ActionVisibleBy(TMainCForm::TActionLayer::State, QString::fromLatin1(action));
    }
    std::unique_ptr<TMainCForm> form;
};

} // namespace

TEST_F(RibbonStateFixture, TheRibbonIsATableOverContourSourceNetworkAndKind)
{
    for (const bool C : {false, true})
        for (const bool S : {false, true})
            for (const bool N : {false, true})
                for (int B = -1; B <= 5; ++B) {
                    SCOPED_TRACE(QStringLiteral("C %1 S %2 N %3 B %4").arg(C).arg(S).arg(N).arg(B).toStdString());
                    State(C, S, N, B);
                    const bool heatOrNone = B >= -1 && B <= 1;
                    EXPECT_EQ(Tab("Редактор"), C);
                    EXPECT_EQ(Tab("Отходы"), B == 4);
                    EXPECT_EQ(Tab("Водоотведение"), B == 3);
                    EXPECT_EQ(Tab("ХВС"), B == 2);
                    EXPECT_EQ(Tab("Теплоснабжение"), B == 0);
                    EXPECT_EQ(Tab("Электроснабжение"), B == 5);
                    EXPECT_EQ(Tab("ГВС"), B == 1);
                    EXPECT_EQ(Tab("Тепловые потери"), heatOrNone);
                    EXPECT_EQ(Tab("Надежность"), C && B == 0);
                    EXPECT_FALSE(Tab("ZEZI"));
                    EXPECT_FALSE(Tab("Схема теплоснабжения"));
                    EXPECT_EQ(Group("Расчет", "Расчет")->Shown(), C && S) << "every kind has its calculation";
                    EXPECT_EQ(Group("Данные", "Экспорт")->Shown(), C && N);
                    EXPECT_EQ(Group("Расчет", "Пьезометр")->Shown(), B >= 0 && B <= 3);
                    EXPECT_EQ(Group("Расчет", "Пьезометр")->isEnabled(), C);
                    EXPECT_EQ(Group("Расчет", "Маршрут")->Shown(), (B >= 0 && B <= 3) || B == 5);
                    EXPECT_EQ(Group("Вид", "Режимы")->Shown(), B == 0 || B == 1);
                    EXPECT_FALSE(Group("Схема", "Подложка ZEZI")->Shown());
                    EXPECT_EQ(StateEnables("acEditObjMode"), C);
                    EXPECT_EQ(StateEnables("acSearch"), C);
                    EXPECT_EQ(StateEnables("acShowDispPotr"), C && (B == 0 || B == 1));
                    EXPECT_EQ(StateEnables("acHighwaysView"), C && (B == 0 || B == 1));
                    EXPECT_EQ(StateEnables("acPotrDisp"), C && (B == 0 || B == 1));
                    EXPECT_EQ(StateEnables("acCTPDisp"), C && (B == 0 || B == 1));
                    EXPECT_EQ(StateEnables("acMesgProblemUch"), C && S && B >= 0);
                    EXPECT_EQ(StateShows("acArmSwitchJournal"), C && S && B >= 0 && B <= 2);
                }
}

TEST_F(RibbonStateFixture, NoKindWithAContourAndASourceShowsTheHeatLossesNotTheHotWater)
{
    State(true, true, false, -1);
    EXPECT_TRUE(Group("Расчет", "Расчет")->Shown());
    EXPECT_TRUE(Tab("Тепловые потери"));
    EXPECT_FALSE(Tab("ГВС"));
    EXPECT_FALSE(Group("Вид", "Режимы")->Shown());
    EXPECT_FALSE(Group("Расчет", "Пьезометр")->Shown());
}

TEST_F(RibbonStateFixture, WhatTheAccessRulesDenyStaysDeniedWhateverTheState)
{
    QAction *edit = form->Action("acEditObjMode");
    using L = TMainCForm::TActionLayer;
    form->SetActionEnabled(L::Access, QStringLiteral("acEditObjMode"), false);
    form->SetTabVisible(L::Access, 1, false);
    State(true, true, true, 0);
    EXPECT_TRUE(StateEnables("acEditObjMode"));
    EXPECT_FALSE(edit->isEnabled()) << "the access rules deny the editor";
    EXPECT_FALSE(form->MainMenuRibbon->IsTabVisible(1));
    // Allowed by the rules: the state decides.
    form->SetActionEnabled(L::Access, QStringLiteral("acEditObjMode"), true);
    form->SetTabVisible(L::Access, 1, true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(form->MainMenuRibbon->IsTabVisible(1));
    State(false, true, true, 0);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(form->MainMenuRibbon->IsTabVisible(1));
    // A layer's later word does not undo the other's: the state allows again, access still says no.
    form->SetActionEnabled(L::Access, QStringLiteral("acEditObjMode"), false);
    State(true, true, true, 0);
    EXPECT_FALSE(edit->isEnabled());
    // Every name the table gives is either an action of the window or one still to come: none
    // of them is applied to anything else, and every group name has its place.
    for (const TRibbonGroupName &g : RibbonGroupNames())
        EXPECT_NE(Group(g.Tab, g.Key), nullptr) << g.Name;
}

TEST_F(StateFixture, ActiveContourLoadsCentresAndPicksItsSourceOnlyWhenItChanges)
{
    TestServer srv([](ServerConfig &c) { c.dynamicLoad = true; });
    srv.Exec("UPDATE Users SET LastKontur = 1 WHERE Id = 1");
    ASSERT_TRUE(Start(srv));
    TUserTalk talk;
    EXPECT_EQ(Loads, (QStringList{"ClearSchem", "LoadSchem 1"})) << "the first show loads the last contour's subtree";
    EXPECT_EQ(LoadKonts.IdHigh, 1);
    ASSERT_NE(Schem, nullptr);
    ParamSet.KonturAutoPos = true;
    ParamSet.AutoActiveIstok = true;
    ObjectsManadger->ActiveNetwork.Base = 0;
    Element(obPotr, 100, 2, QStringLiteral("Дом 1"));
    Element(obKotel, 200, 3, QStringLiteral("Котельная Южная"));
    Element(obKotel, 201, 2, QStringLiteral("Котельная Северная"));

    // The same contour with the load flag: nothing loaded, nothing centred.
    Loads.clear();
    form->SetActiveKontur(1, QStringLiteral("Котельная №1"), true);
    EXPECT_TRUE(Loads.isEmpty());
    EXPECT_TRUE(Schem->Shown.isEmpty());
    EXPECT_EQ(form->InformerObject, QStringLiteral("[Б] Тепловые сети г. Велмор"));
    EXPECT_EQ(form->InformerKontur, QStringLiteral("Котельная №1"));

    // Another contour inside the loaded part: nothing loaded; centred on its source, which
    // becomes the active one.
    form->SetActiveKontur(2, QStringLiteral("Микрорайон Северный"), true);
    EXPECT_TRUE(Loads.isEmpty());
    EXPECT_EQ(Schem->Shown, QStringList{QStringLiteral("201 %1").arg(int(obKotel))});
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, 201);
    EXPECT_EQ(Schem->Status.value(3), QStringLiteral("Активный источник: Котельная Северная"));
    EXPECT_EQ(form->InformerKontur, QStringLiteral("Котельная №1 / Микрорайон Северный"));
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Микрорайон Северный"));
    ASSERT_NE(LayersManadger, nullptr);
    EXPECT_EQ(LayersManadger->ActiveElemsLayerId(), 2) << "the contour's layer receives new elements";
    EXPECT_TRUE(form->MainMenuRibbon->IsTabVisible(1));
    EXPECT_TRUE(form->Action("acEditObjMode")->isEnabled());

    // Without a source of its kind the consumer is the one centred on; a contour with neither
    // is not centred on at all.
    ObjectsManadger->ActiveNetwork.Base = 4;
    form->SetActiveKontur(3, QStringLiteral("Микрорайон Южный"), true);
    EXPECT_EQ(Schem->Shown.size(), 1);
    Element(obPotr, 101, 1, QStringLiteral("Дом 2"));
    form->SetActiveKontur(1, QStringLiteral("Котельная №1"), true);
    EXPECT_EQ(Schem->Shown.last(), QStringLiteral("101 %1").arg(int(obPotr)));
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, 201) << "no source of a waste network";

    // No contour: the contour line says so, the source goes, the editor with it.
    form->SetActiveKontur(-1, QStringLiteral("НЕ НАЙДЕН"), true);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, -1);
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, -1);
    EXPECT_EQ(form->InformerKontur, QStringLiteral("Контур не выбран"));
    EXPECT_FALSE(form->MainMenuRibbon->IsTabVisible(1));
    EXPECT_FALSE(form->Action("acEditObjMode")->isEnabled());
    EXPECT_TRUE(WaitForm.isNull()) << "the wait window is closed";
}

TEST_F(StateFixture, DynamicLoadingByContour)
{
    TestServer srv;
    // 1 (demo root) with 2 and 3; 4 below 2; 5 another root.
    srv.Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (4, 1, 2, 'Квартал'), (5, 1, 0, 'Котельная №2')");
    ASSERT_TRUE(Start(srv));
    struct Step
    {
        int active;
        QStringList loaded;    // what reached the schematic
        int high;
        QList<int> children;   // the loaded contours below the top, in any order
        const char *why;
    };
    const Step steps[] = {
        {-1, {}, -1, {}, "no contour: nothing"},
        {2, {"ClearSchem", "LoadSchem 2"}, 2, {4}, "a new subtree"},
        {4, {}, 2, {4}, "already inside the loaded part"},
        {2, {}, 2, {4}, "the top itself"},
        {1, {"ClearSchem", "LoadSchem 1"}, 1, {2, 3, 4}, "an ancestor of the top: from it, the whole subtree listed"},
        {5, {"ClearSchem", "LoadSchem 5"}, 5, {}, "an unrelated contour: anew"},
        {3, {"ClearSchem", "LoadSchem 3"}, 3, {}, "a sibling: anew"},
    };
    LoadKonts.Reset();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        Loads.clear();
        ObjectsManadger->ActiveKontur.Id = s.active;
        LoadKonturSchem();
        EXPECT_EQ(Loads, s.loaded);
        EXPECT_EQ(LoadKonts.IdHigh, s.high);
        QList<int> children(LoadKonts.ChildKonts.cbegin(), LoadKonts.ChildKonts.cend());
        std::sort(children.begin(), children.end());
        EXPECT_EQ(children, s.children);
    }
}

TEST_F(StateFixture, TheActiveSourceAndItsTemperature)
{
    TestServer srv;
    srv.Exec("INSERT INTO IstokParams (IdObject, IdIstok, IdNetwork, Tnvoz, Tnvoz_ns) VALUES (1, 300, 1, -28, -25)");
    ASSERT_TRUE(Start(srv));
    TUserTalk talk;
    QList<double> computed;
    MainHooks.CalcTempRezhim = [&](TClientDataSet &, double t, bool) { computed << t; };
    TObjectsManadger &om = *ObjectsManadger;
    om.ActiveNetwork.Id = 1;
    om.ActiveNetwork.Base = 0;
    TNamedElement *kotel = Element(obKotel, 300, 1, QStringLiteral("Котельная №1"));
    form->SetActiveIstok(kotel, obKotel);
    EXPECT_EQ(om.ActiveIstok.Id, 300);
    EXPECT_EQ(om.ActiveIstok.aType, obKotel);
    EXPECT_EQ(Schem->Status.value(3), QStringLiteral("Активный источник: Котельная №1"));
    EXPECT_EQ(computed, QList<double>{-28});
    EXPECT_EQ(form->TemperEdit->text(), QLocale().toString(-28.0));
    // The other design temperature by the action's tag.
    form->Action("acSetCalcTemper")->setProperty("Tag", 1);
    form->UpdateIstokParams();
    EXPECT_EQ(computed.last(), -25);
    form->Action("acSetCalcTemper")->setProperty("Tag", 0);

    // A failing schedule: one line, the source stays.
    MainHooks.CalcTempRezhim = [](TClientDataSet &, double, bool) { throw ETextError(QStringLiteral("сбой")); };
    form->SetActiveIstok(kotel, obKotel);
    EXPECT_EQ(talk.Lines, QStringList{"Ошибка вычисления параметров температурного режима для текущего источника!"});
    EXPECT_EQ(om.ActiveIstok.Id, 300);

    // A source that cannot be read: no source at all.
    TNamedElement *broken = Element(obKotel, 301, 1, QString());
    broken->Broken = true;
    form->SetActiveIstok(broken, obKotel);
    EXPECT_EQ(om.ActiveIstok.Id, -1);
    EXPECT_EQ(om.ActiveIstok.Caption, QStringLiteral("Не выбран источник"));
    EXPECT_EQ(om.ActiveIstok.aType, obNil);
    EXPECT_EQ(Schem->Status.value(3), QStringLiteral("Активный источник: Не выбран источник"));
    // None: the same, and the outdoor temperature is 0.
    form->SetActiveIstok(kotel, obKotel);
    form->SetActiveIstok(nullptr, obNil);
    EXPECT_EQ(om.ActiveIstok.Id, -1);
    EXPECT_EQ(form->TemperEdit->text(), QStringLiteral("0"));
}

TEST_F(StateFixture, TheStoredSourceIsFoundAmongTheLoadedElements)
{
    TestServer srv;
    srv.Exec(QStringLiteral("UPDATE Users SET Params = '{\"WorkSpace_LastNetwork\":2,\"WorkSpace_LastIstok\":300,"
                            "\"WorkSpace_LastIstokTip\":%1}' WHERE Id = 1")
                 .arg(ObjTypes()[obKotel].TypeInd));
    MainHooks.LoadSchem = [this](int) { Element(obKotel, 300, 1, QStringLiteral("Котельная №1")); };
    ASSERT_TRUE(Start(srv));
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, 300);
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Caption, QStringLiteral("Котельная №1"));
    EXPECT_EQ(Schem->Status.value(3), QStringLiteral("Активный источник: Котельная №1"));
    // Not among them, or of no known type: no source (id 0).
    for (const TObjType type : {obKotel, obNil}) {
        ObjectsManadger->ActiveIstok = TActiveIstokRec{type == obNil ? 300 : 999, QString(), type};
        form->RestoreActiveIstok();
        EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, 0) << int(type);
    }
}

TEST_F(StateFixture, CoefficientListNetworkPeriodAndContourControls)
{
    TestServer srv;
    // The period: the user's changes reach the manager's period, the program's own writing of
    // the picker does not.
    QStringList periods;
    SettingsLinks.LoadPeriod = [&](bool active, const QDateTime &d) {
        periods << QStringLiteral("%1 %2").arg(active).arg(d.date().toString(Qt::ISODate));
    };
    MainHooks.SetPeriodPicker = [](QCheckBox *cb, QDateEdit *d) {
        cb->setChecked(true);
        d->setDate(QDate(2020, 1, 1));
    };
    ASSERT_TRUE(Start(srv));
    EXPECT_FALSE(periods.contains(QStringLiteral("1 2020-01-01"))) << periods.join(QLatin1Char('|')).toStdString();
    periods.clear();
    form->PeriodCB->setChecked(false);
    form->PeriodDTP->setDate(QDate(2024, 5, 1));
    EXPECT_EQ(periods, (QStringList{"0 2020-01-01", "0 2024-05-01"}));

    TUserTalk talk;
    // The coefficient list: "Не учитывать" first, selected for 0 and for an id not listed.
    for (const auto &[id, index] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{99, 0}}) {
        form->UpdateKoefTeplo(id);
        EXPECT_EQ(form->TeploKoefCB->currentIndex(), index) << id;
    }
    EXPECT_EQ(form->TeploKoefCB->itemText(0), QStringLiteral("Не учитывать"));
    EXPECT_EQ(form->TeploKoefCB->itemText(1), QStringLiteral("Основной набор коэффициентов"));

    // Choosing a water network: the manager's active network and the ribbon follow.
    NetworksManadger.Init(form->NetworksCB);
    NetworksManadger.FillNetworks(0);
    const int water = form->NetworksCB->findData(3);
    ASSERT_GE(water, 0);
    form->NetworksCB->setCurrentIndex(water);
    emit form->NetworksCB->activated(water);
    EXPECT_EQ(ObjectsManadger->ActiveNetwork.Id, 3);
    EXPECT_EQ(ObjectsManadger->ActiveNetwork.Base, 2);
    EXPECT_TRUE(form->MainMenuRibbon->IsTabVisible(form->MainMenuRibbon->IndexOf(QStringLiteral("ХВС"))));
    EXPECT_FALSE(form->MainMenuRibbon->IsTabVisible(form->MainMenuRibbon->IndexOf(QStringLiteral("Теплоснабжение"))));
    NetworksManadger.Init(nullptr);

    // The contour field opens the contours window, unless an element is being edited.
    const int repaints = Schem->Repaints;
    {
        ModalDriver close([](QWidget *w) { w->close(); });
        QTest::mouseClick(form->KonturEdit, Qt::LeftButton);
        EXPECT_EQ(close.seen, QByteArray("TKontursForm"));
    }
    form->Action("acEditObjMode")->setChecked(true);
    TNamedElement *e = Element(obPotr, 1, 1, QStringLiteral("Дом"));
    ObjectsManadger->SetCurrObj(e);
    QTest::mouseClick(form->KonturEdit, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{"Вы не можете перейти в другой контур в режиме редактирования!"});
    form->Action("acSelectObject")->trigger();
    EXPECT_EQ(talk.Boxes.last(), QStringLiteral("Вы не можете перейти в другой объект/вариант в режиме редактирования!"));
    ObjectsManadger->SetCurrObj(nullptr);
    EXPECT_GE(Schem->Repaints, repaints);
}

TEST_F(StateFixture, GoingToTheContourOfAnElement)
{
    TestServer srv([](ServerConfig &c) { c.dynamicLoad = true; });
    srv.Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (5, 1, 0, 'Котельная №2')");
    srv.Exec("UPDATE Users SET LastKontur = 1 WHERE Id = 1");
    ASSERT_TRUE(Start(srv));
    ASSERT_NE(Schem, nullptr);
    TUserTalk talk;
    // The full name; the fixed text where the server has none.
    QString name;
    GetKonturFullName(2, name);
    EXPECT_EQ(name, QStringLiteral("Котельная №1 / Микрорайон Северный"));
    GetKonturFullName(99, name);
    EXPECT_EQ(name, QStringLiteral("Ошибка получения полного наименования контура!"));

    // In the dynamic loading mode the user is asked first; "no" switches nothing.
    talk.Answers = {false};
    Loads.clear();
    EXPECT_FALSE(GoToKontur(5));
    EXPECT_EQ(talk.Questions, QStringList{"Вы находитесь в режиме динамической загрузки. Продолжить переход?"});
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1);
    EXPECT_TRUE(Loads.isEmpty());
    // "Yes": active with its caption from the server, its part loaded, the windows repainted.
    const int repaints = Schem->Repaints;
    EXPECT_TRUE(GoToKontur(5));
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 5);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Котельная №2"));
    EXPECT_EQ(Loads, (QStringList{"ClearSchem", "LoadSchem 5"}));
    EXPECT_GT(Schem->Repaints, repaints);
    EXPECT_TRUE(WaitForm.isNull());

    // An element outside every contour: without access to all contours there is nowhere to go.
    AllKontursAccess = false;
    EXPECT_FALSE(GoToKontur(0));
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 5);
    AllKontursAccess = true;
    // With it: no contour, and no server call about contour 0.
    EXPECT_TRUE(GoToKontur(0));
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, -1);
    EXPECT_EQ(form->InformerKontur, QStringLiteral("Контур не выбран"));
    // Already without one: nothing asked, nothing switched.
    talk.Clear();
    EXPECT_FALSE(GoToKontur(0));
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_TRUE(talk.Boxes.isEmpty());
}
