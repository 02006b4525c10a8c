// The one-line scheme of the demo electric network: made with "Электроснабжение" -> "Схемы" ->
// "Новая" and the creation dialog, opened from the list with both substations' bars joined by the
// cable; the substation's "Показать на ОС" then opens that scheme centred on ТП-1's bar.
#include "ScenarioKit.h"
#include "app/MainCForm.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/GenerateOneLineParams.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/OneLineSchems.h"
#include <QComboBox>
#include <QPushButton>

namespace {

struct OneLineSchemScenario : TScenario
{
    // The bar of the window's scheme with that caption; none when absent.
    static TElectro_Shina *Bar(TElemSchemForm *w, const QString &Caption)
    {
        BaseElements::TSchemObjectsArr *a = w->Manadger()->ElemsArr(eobolShina);
        for (int i = 0; a && i < a->Length(); ++i)
            if (auto *b = dynamic_cast<TElectro_Shina *>(a->GetElement(i)); b && b->Caption() == Caption)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(OneLineSchemScenario, TheNetworksSchemeIsGeneratedOpenedAndShowsTheSubstation)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Схемы")));
    Idle(50);
    auto *list = qobject_cast<TOneLineSchemsForm *>(WindowCaptioned(QStringLiteral("Однолинейные схемы")));
    ASSERT_NE(list, nullptr);

    // "Новая": the dialog with the cable style chosen, "Создать", the question answered yes.
    QString cableStyle;
    ModalDriver driver([&](QWidget *d) {
        auto *f = qobject_cast<TOneLineParamsForm *>(d);
        if (!f) {
            d->close();
            return;
        }
        if (f->KabLineStyleCB->count() > 1) {
            f->KabLineStyleCB->setCurrentIndex(1);
            cableStyle = f->KabLineStyleCB->currentText();
        }
        QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
    });
    QTest::mouseClick(list->NewBtn, Qt::LeftButton);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(driver.seen, QByteArray("TOneLineParamsForm"));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Создание новой однолинейной схемы городских сетей! Продолжить?")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int schem = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM ElemSchems WHERE IdObject = 1 AND IdNetwork = 6 AND IdElem < 0")).toInt();
    TTreeNode *node = list->SchemsVST->FindById(schem);
    ASSERT_NE(node, nullptr) << "the list shows the new scheme";
    const QString caption = list->SchemsVST->Text(node, 0);
    EXPECT_EQ(caption, QStringLiteral("Однолинейная схема №2"));

    // "Открыть": both bars, joined by the cable in the chosen style.
    list->SchemsVST->SetFocusedNode(node);
    QTest::mouseClick(list->SelectBtn, Qt::LeftButton);
    Idle(50);
    auto *w = qobject_cast<TElemSchemForm *>(WindowCaptioned(caption));
    ASSERT_NE(w, nullptr);
    TElectro_Shina *tp1 = Bar(w, QStringLiteral("ТП-1")), *tp2 = Bar(w, QStringLiteral("ТП-2"));
    ASSERT_TRUE(tp1 && tp2);
    EXPECT_LT(tp1->Points().front().X, tp2->Points().front().X) << "ТП-2, fed through ТП-1, stands in the next column";
    BaseElements::TSchemObjectsArr *lines = w->Manadger()->ElemsArr(eobolLine);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->Length(), 1);
    auto *cable = dynamic_cast<TGostSchemeLine *>(lines->GetElement(0));
    ASSERT_TRUE(cable);
    EXPECT_EQ(cable->Nusel.Id, tp1->Id());
    EXPECT_EQ(cable->Kusel.Id, tp2->Id());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {cable->Id()}).toString(),
              QStringLiteral("КЛ-1"));
    if (!cableStyle.isEmpty())
        EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT s.Caption FROM ElemsSchemsContent e JOIN LineStyles s ON s.Id = e.Vid "
                                                 "WHERE e.IdObject = 1 AND e.Id = ?"),
                                  {cable->Id()})
                      .toString(),
                  cableStyle);
    const int tp1Bar = tp1->Id();
    // The schematic's tab chosen again.
    for (int i = 0; !Schem() && i < form->FormsTabSet->count(); ++i) {
        form->FormsTabSet->setCurrentIndex(i);
        Idle(20);
    }
    ASSERT_NE(Schem(), nullptr) << "the schematic is the active window again";

    // The substation's menu on the schematic: "Показать на ОС" opens the new scheme centred on
    // ТП-1's bar.
    TSchemObject *tp = ByCaption(obEL_TP, QStringLiteral("ТП-1"));
    ASSERT_TRUE(tp);
    Bring(tp);
    {
        TMenuDriver menu(QStringLiteral("Показать на ОС"));
        Click(CentreOfElem(tp), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    Idle(50);
    auto *shown = qobject_cast<TElemSchemForm *>(WindowCaptioned(caption));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->SchemId(), schem);
    TGostSchemeObject *bar = shown->Manadger()->ElemsArr(eobolShina)->Find(tp1Bar, false);
    ASSERT_TRUE(bar);
    const TSchemViewParams &v = shown->SchemView();
    EXPECT_NEAR(bar->MidleX() * v.dScale - v.DeltaX, shown->SBox->width() / 2.0, 1.0);
    EXPECT_NEAR(bar->MidleY() * v.dScale - v.DeltaY, shown->SBox->height() / 2.0, 1.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
