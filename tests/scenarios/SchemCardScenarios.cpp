// The internal-scheme data cards of the regulators, the entry/exit point and the heat source
// equipment as a user reaches them: the element clicked in the scheme window's "Режим просмотра
// паспортов элементов", values typed and stored with Ctrl+Enter; the point's network pipe selected
// on the main schematic; the boiler's power in the unit of the user's setting.
#include "ScenarioKit.h"
#include "app/MainCForm.h"
#include "internal_schemes/cards/ESP_IST_Passports.h"
#include "internal_schemes/cards/GostPodChoice.h"
#include "internal_schemes/cards/TKS_Point_Passport.h"
#include "internal_schemes/cards/TKS_RegDH_Passport.h"
#include "internal_schemes/cards/TKS_Reg_Passport.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "shell/Globals.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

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
    TElemSchemForm *OpenSchemOf(TSchemObject *Owner)
    {
        Bring(Owner);
        {
            TMenuDriver menu(QStringLiteral("Открыть схему"));
            Click(CentreOfElem(Owner), Qt::RightButton);
            menu.Wait();
            if (!menu.Seen)
                return nullptr;
        }
        Until([&] { return TElemSchemForm::FindOpen(Owner->Id(), CurrObjectId) != nullptr; });
        TElemSchemForm *w = TElemSchemForm::FindOpen(Owner->Id(), CurrObjectId);
        if (w)
            Until([w] { return w->isVisible(); });
        return w;
    }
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
