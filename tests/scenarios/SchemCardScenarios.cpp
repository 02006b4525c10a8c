// The internal-scheme data cards of the regulators, the entry/exit point and the heat source
// equipment as a user reaches them: the element clicked in the scheme window's "Режим просмотра
// паспортов элементов", values typed and stored with Ctrl+Enter; the point's network pipe selected
// on the main schematic; the boiler's power in the unit of the user's setting; the chamber's entry
// point following the network pipe the user splits in the editor and losing it when the user
// drags the pipe's end off the chamber.
#include "ScenarioKit.h"
#include "SchemeDrive.h"
#include "app/MainCForm.h"
#include "internal_schemes/cards/ESP_IST_Passports.h"
#include "internal_schemes/cards/GostPodChoice.h"
#include "internal_schemes/cards/TKS_Point_Passport.h"
#include "internal_schemes/cards/TKS_RegDH_Passport.h"
#include "internal_schemes/cards/TKS_Reg_Passport.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/VLSchemState.h"
#include "shell/Globals.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace {

// The open cards of a class among the top-level windows.
template <class Card>
QList<Card *> SchemCardsOpen()
{
    QList<Card *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = dynamic_cast<Card *>(w); c && c->isVisible())
            r << c;
    return r;
}

struct SchemCardScenario : TScenario
{
    // The internal scheme of a schematic element opened from its menu; none when none opened.
    TElemSchemForm *OpenSchemOf(TSchemObject *Owner) { return OpenSchemeFromMenu(*this, Owner); }
    // A left click on an element of the scheme window.
    static void ClickElement(TElemSchemForm *w, TGostSchemeObject *e)
    {
        const TRealPoint s = w->View().LocalToScreen(e->Midle());
        QTest::mouseClick(w->SBox, Qt::LeftButton, {}, QPoint(RoundToInt(s.X), RoundToInt(s.Y)));
    }
    // The only visible card of a class, once it is up; none otherwise.
    template <class Card>
    Card *CardUp()
    {
        Until([] { return SchemCardsOpen<Card>().size() == 1; });
        const QList<Card *> r = SchemCardsOpen<Card>();
        return r.size() == 1 ? r[0] : nullptr;
    }
    void Retype(QLineEdit *e, const QString &Text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, Text);
    }
    QVariant State(int Id, const char *Column)
    {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id});
    }
};

} // namespace

TEST_F(SchemCardScenario, TheChambersRegulatorAndEntryPointCardsOpenByAClickAndStore)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = ByCaption(obTKam, QStringLiteral("ТК-1"));
    ASSERT_NE(tk, nullptr);
    TElemSchemForm *w = OpenSchemOf(tk);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);

    // The regulator: 40 typed as its outlet head, "До себя" unticked, Ctrl+Enter.
    auto *reg = dynamic_cast<TIstok_RegulObj *>(w->Manadger()->ElemsArr(kobRegul)->Find(6));
    ASSERT_NE(reg, nullptr);
    ClickElement(w, reg);
    QPointer<TTKS_RegForm> card = CardUp<TTKS_RegForm>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Регулятор давления"));
    EXPECT_EQ(card->DBEdit5->text(), QStringLiteral("РД-3М"));
    Retype(card->DBEdit3, QStringLiteral("40"));
    QTest::mouseClick(card->IsBeforeCB, Qt::LeftButton, {}, QPoint(5, card->IsBeforeCB->height() / 2));
    EXPECT_FALSE(card->IsBeforeCB->isChecked());
    QTest::keyClick(card->DBEdit3, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); })) << "the card closes";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(State(6, "FixNapor").toDouble(), 40);
    EXPECT_EQ(State(6, "IsBefore").toInt(), 0);
    EXPECT_FALSE(reg->IsBefore());
    EXPECT_EQ(reg->SymbolCods(), QStringList{QStringLiteral("a")});

    // The entry point: its network pipe selected on the main schematic; "обратный" stored.
    const int inlet = State(4, "IdPipe").toInt();
    ASSERT_GT(inlet, 0);
    auto *point = dynamic_cast<TIstok_PointObj *>(w->Manadger()->ElemsArr(kobPoint)->Find(4));
    ASSERT_NE(point, nullptr);
    ClickElement(w, point);
    QPointer<TTKS_PointForm> pc = CardUp<TTKS_PointForm>();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->PipesCB->currentData().toInt(), inlet);
    EXPECT_EQ(pc->PipesCB->itemText(0), QStringLiteral("Не задано"));
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(inlet);
    ASSERT_NE(pipe, nullptr);
    EXPECT_TRUE(pipe->IsSelected()) << "the main schematic shows the pipe";
    QTest::mouseClick(pc->PipeType()->ObrRB, Qt::LeftButton, {}, QPoint(5, pc->PipeType()->ObrRB->height() / 2));
    QTest::keyClick(pc->NameEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return pc.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(State(4, "Pod").toInt(), 0);
    EXPECT_EQ(State(4, "IdPipe").toInt(), inlet);
    EXPECT_FALSE(point->IsPod());

    // The differential regulator's card opens; Esc closes it unsaved.
    ClickElement(w, w->Manadger()->ElemsArr(kobRegulDH)->Find(9323));
    QPointer<TTKS_RegDHForm> dh = CardUp<TTKS_RegDHForm>();
    ASSERT_NE(dh, nullptr);
    EXPECT_EQ(dh->DBEdit3->text(), QStringLiteral("12"));
    Retype(dh->DBEdit3, QStringLiteral("99"));
    QTest::keyClick(dh->DBEdit3, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return dh.isNull(); }));
    EXPECT_DOUBLE_EQ(State(9323, "Perepad").toDouble(), 12);
}

TEST_F(SchemCardScenario, TheBoilerCardShowsItsPowerInGigacaloriesWithThatSetting)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    TSchemObject *house = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    ASSERT_NE(house, nullptr);
    ParamSet.Tables.EdIzm = 1;
    TElemSchemForm *w = OpenSchemOf(house);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);
    ClickElement(w, w->Manadger()->ElemsArr(tobKotel)->Find(7));
    QPointer<TESP_IST_KotelForm> card = CardUp<TESP_IST_KotelForm>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт - Котел"));
    EXPECT_EQ(card->PowerLabel->text(), QStringLiteral("Факт. мощность, ГКал/ч"));
    EXPECT_EQ(card->PowerEdit->text(), QLocale().toString(2.5));
    EXPECT_EQ(card->NomPowerEdit->text(), QLocale().toString(3.0));
    Retype(card->PowerEdit, QStringLiteral("3"));
    QTest::keyClick(card->PowerEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(State(7, "Power").toDouble(), 3000);

    // The sensor next to it: its limits.
    ClickElement(w, w->Manadger()->ElemsArr(tobDatchik)->Find(15300));
    QPointer<TESP_IST_DatchikForm> sensor = CardUp<TESP_IST_DatchikForm>();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->DBEdit10->text(), QStringLiteral("8"));
    QTest::keyClick(sensor->DBEdit10, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return sensor.isNull(); }));
}

// The inlet of ТК-1 split by a new chamber put in with "Вставка": the chamber's entry point, bound
// to the inlet, follows the piece that now ends at ТК-1 (the point's card in the chamber's scheme
// shows it); that piece's end dragged off the chamber leaves the point without a pipe.
TEST_F(SchemCardScenario, TheEntryPointFollowsTheSplitInletAndLosesItWhenTheEndLeavesTheChamber)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    ParamSet.IsNewPassport = false;
    TSchemObject *tk = ByCaption(obTKam, QStringLiteral("ТК-1"));
    ASSERT_NE(tk, nullptr);
    const int inlet = State(4, "IdPipe").toInt();
    ASSERT_GT(inlet, 0);
    auto *pipe = dynamic_cast<TEdgeObject *>(ObjectsManadger->Objects(obTruba)->Find(inlet));
    ASSERT_NE(pipe, nullptr);
    const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    // The middle of the inlet's longest segment.
    auto vertex = [](TEdgeObject *e, int i) { return e->Position().Add(e->GetRVertex(i)); };
    TRealPoint mid{};
    double longest = -1;
    for (int i = 0; i + 1 < pipe->PixCount(); ++i) {
        const TRealPoint a = vertex(pipe, i), b = vertex(pipe, i + 1);
        if (const double l = std::hypot(b.X - a.X, b.Y - a.Y); l > longest) {
            longest = l;
            mid = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
        }
    }
    Bring(pipe);

    // "Редактор", "Вставка" on, "Узловые элементы", "Камера", a click on the inlet.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    if (!ParamSet.IsDevideEdges)
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Вставка"), QStringLiteral("Опции")));
    ASSERT_TRUE(ParamSet.IsDevideEdges);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Узловые элементы"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Камера")));
    ASSERT_EQ(SchemState.fOper, opDevideUch);
    Click(ScreenOf(mid.X, mid.Y));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Добавить \"Камера\" с разделением. Продолжить?")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int piece = Server()
                          .Scalar(QStringLiteral("SELECT MIN(u.Id) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                                 "WHERE u.IdObject = 1 AND u.Id > ? AND s.Tip = 2 AND ABS(u.Kusel) = ?"),
                                  {maxBefore, tk->Id()})
                          .toInt();
    ASSERT_GT(piece, maxBefore) << "the new piece ends at ТК-1";
    EXPECT_EQ(State(4, "IdPipe").toInt(), piece) << "the point follows the piece at its chamber";

    // The point's card in the chamber's scheme names the new piece.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TElemSchemForm *w = OpenSchemOf(tk);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    auto *point = dynamic_cast<TIstok_PointObj *>(w->Manadger()->ElemsArr(kobPoint)->Find(4));
    ASSERT_NE(point, nullptr);
    ClickElement(w, point);
    QPointer<TTKS_PointForm> pc = CardUp<TTKS_PointForm>();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->PipesCB->currentData().toInt(), piece);
    QTest::keyClick(pc->NameEdit, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return pc.isNull(); }));

    // The piece taken into edit by its middle, its end at ТК-1 dragged away, Enter.
    auto *edge = dynamic_cast<TEdgeObject *>(ObjectsManadger->Objects(obTruba)->Find(piece));
    ASSERT_NE(edge, nullptr);
    ASSERT_GE(edge->PixCount(), 2);
    const int last = edge->PixCount() - 1;
    const TRealPoint end = vertex(edge, last), before = vertex(edge, last - 1);
    Schem()->activateWindow();
    Bring(edge);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    Click(ScreenOf((end.X + before.X) / 2, (end.Y + before.Y) / 2));
    ASSERT_EQ(ObjectsManadger->CurrObj(), edge) << "a click on the piece takes it into edit";
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Вершины"), QStringLiteral("Операции")));
    const QPoint at = ScreenOf(end.X, end.Y);
    Drag(at, at + QPoint(0, 60));
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(std::abs(Server().Scalar(QStringLiteral("SELECT IFNULL(Kusel, 0) FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {piece}).toInt()),
              tk->Id());
    EXPECT_EQ(State(4, "IdPipe").toInt(), 0) << "no pipe of the network ends at the point's chamber any more";

    // The card opened again shows no pipe.
    w->activateWindow();
    ClickElement(w, point);
    pc = CardUp<TTKS_PointForm>();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->PipesCB->currentText(), QStringLiteral("Не задано"));
    QTest::keyClick(pc->NameEdit, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return pc.isNull(); }));
}
