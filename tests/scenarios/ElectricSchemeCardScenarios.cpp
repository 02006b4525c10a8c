// The electric scheme cards as a user reaches them: the substation "ТП-1" scheme opened from the
// substation's menu, a click in the cards mode on the router opens its card; "Включен" cleared
// and "Применить" pressed stores the state and draws the router off at once; the viewer's card
// opens read-only; a text set to bold 14 in its card is stored and drawn bold.
#include "ScenarioKit.h"
#include "app/MainCForm.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "internal_schemes/cards/EL_Text_Passport.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "model/SchemObjectsArr.h"
#include "shell/Globals.h"
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

struct ElectricSchemeCardScenario : TScenario
{
    // The substation's scheme opened from its menu on the electric network; none when a step fails.
    TElemSchemForm *OpenSubstationScheme()
    {
        if (!ChooseNetwork(QStringLiteral("Электрическая сеть")))
            return nullptr;
        TSchemObject *tp = ByCaption(obEL_TP, QStringLiteral("ТП-1"));
        if (!tp)
            return nullptr;
        Bring(tp);
        {
            TMenuDriver menu(QStringLiteral("Открыть схему"));
            Click(CentreOfElem(tp), Qt::RightButton);
            menu.Wait();
            if (!menu.Seen)
                return nullptr;
        }
        Until([&] { return TElemSchemForm::FindOpen(tp->Id(), CurrObjectId) != nullptr; });
        TElemSchemForm *w = TElemSchemForm::FindOpen(tp->Id(), CurrObjectId);
        if (w)
            Until([w] { return w->isVisible(); });
        return w;
    }
    static QPoint At(TElemSchemForm *w, const TRealPoint &P)
    {
        const TRealPoint s = w->View().LocalToScreen(P);
        return {RoundToInt(s.X), RoundToInt(s.Y)};
    }
    // Pixels of the router symbol's "on" layer (Windows red) around a point of the picture.
    static int OnLayerPixelsNear(TElemSchemForm *w, QPoint p, int r)
    {
        w->RenderAllNow();
        const QImage img = w->bufBMP.copy();
        int n = 0;
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if (const QPoint q = p + QPoint(dx, dy); img.rect().contains(q) && QColor(img.pixel(q)) == QColor(255, 0, 0))
                    ++n;
        return n;
    }
    static QList<TEl_Marshrutizator_PasspForm *> RouterCards()
    {
        QList<TEl_Marshrutizator_PasspForm *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = dynamic_cast<TEl_Marshrutizator_PasspForm *>(w); c && c->isVisible())
                r << c;
        return r;
    }
    // A click on the router in the cards mode; its card, none when none opened.
    TEl_Marshrutizator_PasspForm *ClickRouter(TElemSchemForm *w, QPoint &at)
    {
        TGostSchemeObject *router = w->Manadger()->ElemsArr(eobMarshrutizator)->Find(14800);
        if (!router)
            return nullptr;
        at = At(w, router->Midle());
        QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
        if (!Until([] { return RouterCards().size() == 1; }))
            return nullptr;
        return RouterCards()[0];
    }
};

} // namespace

TEST_F(ElectricSchemeCardScenario, TheRouterSwitchedOffInItsCardIsStoredAndDrawnOff)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);
    QPoint at;
    QPointer<TEl_Marshrutizator_PasspForm> card = ClickRouter(w, at);
    ASSERT_FALSE(card.isNull());
    EXPECT_GT(OnLayerPixelsNear(w, at, 15), 0) << "drawn on";
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Маршрутизатор"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("Маршрутизатор М-1"));
    EXPECT_EQ(card->DBEdit1->text(), QStringLiteral("Teltonika RUT240"));
    EXPECT_TRUE(card->MainPanel->isEnabled());
    ASSERT_TRUE(card->DBCheckBox1->isChecked());

    QTest::mouseClick(card->DBCheckBox1, Qt::LeftButton, {}, QPoint(8, card->DBCheckBox1->height() / 2));
    EXPECT_FALSE(card->DBCheckBox1->isChecked());
    EXPECT_EQ(card->ApplyBtn->text(), QStringLiteral("Применить"));
    QTest::mouseClick(card->ApplyBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card.isNull()) << "the card stays open";
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsSwitch FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14800")).toInt(), 0);
    EXPECT_TRUE(Until([&] { return OnLayerPixelsNear(w, at, 15) == 0; })) << "drawn off at once";
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
}

TEST_F(ElectricSchemeCardScenario, TheViewersRouterCardOpensReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QPoint at;
    QPointer<TEl_Marshrutizator_PasspForm> card = ClickRouter(w, at);
    ASSERT_FALSE(card.isNull());
    EXPECT_FALSE(card->MainPanel->isEnabled());
    EXPECT_FALSE(card->DBCheckBox1->isEnabled());
    EXPECT_FALSE(card->Prin->Btn->isEnabled());
    EXPECT_EQ(card->Prin->Box->currentText(), QStringLiteral("ООО «Велмортеплосеть»"));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsSwitch FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14800")).toInt(), 1);
}

namespace {

// Dark pixels of the picture within 60 by 20 pixels of a point.
int InkAround(TElemSchemForm *w, QPoint At)
{
    w->RenderAllNow();
    const QImage img = w->bufBMP.copy();
    const QRect box(At - QPoint(60, 20), At + QPoint(60, 20));
    int n = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

} // namespace

TEST_F(ElectricSchemeCardScenario, ATextSetToBold14InItsCardIsStoredAndDrawnBold)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    auto *text = dynamic_cast<TGostSchemeText *>(w->Manadger()->ElemsArr(gobText)->Find(14803));
    ASSERT_NE(text, nullptr);
    const QPoint at = At(w, text->Midle());
    const int before = InkAround(w, at);
    EXPECT_GT(before, 0) << "the text is drawn";
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    QPointer<TEl_Text_PasspForm> card;
    ASSERT_TRUE(Until([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *c = dynamic_cast<TEl_Text_PasspForm *>(t); c && c->isVisible())
                card = c;
        return !card.isNull();
    }));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("РУ-10 кВ"));
    EXPECT_TRUE(card->FontSettingsGB->isEnabled());
    EXPECT_TRUE(card->ByParentCB->isHidden());
    card->HeightEdit->selectAll();
    QTest::keyClicks(card->HeightEdit, QStringLiteral("14"));
    QTest::mouseClick(card->BoldCB, Qt::LeftButton, {}, QPoint(8, card->BoldCB->height() / 2));
    ASSERT_TRUE(card->BoldCB->isChecked());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString style = Server().Scalar(QStringLiteral("SELECT Style FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14803")).toString();
    EXPECT_TRUE(style.contains(QStringLiteral("\"sBold\":true")) && style.contains(QStringLiteral("\"sHeight\":14"))) << style.toStdString();
    EXPECT_TRUE(text->Bold());
    const int after = InkAround(w, at);
    EXPECT_GT(after, before * 3 / 2) << "bold and larger: more ink";
}
