// The hot-water temperatures of Котельная №1 as a user meets them: the card from "Инфо", the
// hot-water network marked as fed, its "Темп. график" opening "Температура ГВС" on the period in
// force; a cleared temperature stored as 0, a climate figure that is no number refused with the
// dialog left open, the figures stored by "Готово".
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "SourceCardDrive.h"
#include "cards/heat/FedNetworksGroup.h"
#include "cards/heat/RezhimGVS.h"
#include "cards/heat/SourcePeriods.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using Scenario = TScenario;


} // namespace

TEST_F(Scenario, TheBoilerHousesHotWaterTemperaturesAreStoredPerPeriod)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int source = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The hot-water type marked as fed: the row clicked and its mark toggled by the space bar.
    const int row = card->Networks->NetsBases.indexOf(1);
    ASSERT_GE(row, 0);
    QListWidget *list = card->NetworksCheckLB;
    const int network = card->Networks->RowNetwork(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 20, r.center().y()));
    answer = true;
    QTest::keyClick(list->viewport(), Qt::Key_Space);
    ASSERT_EQ(list->item(row)->checkState(), Qt::Checked) << questions.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(card->TempGrafBtn->isEnabled());
    QString shownPeriod;
    bool stayed = false;
    {
        TModalOf<TRezhimGVSForm> driver([&](TRezhimGVSForm *d) {
            shownPeriod = d->Periods->PeriodCB->currentText();
            TypeOverWithMouse(d->TempPEdit, QStringLiteral("65"));
            TypeOverWithMouse(d->TempOEdit, QString());
            QTest::keyClick(d->TempOEdit, Qt::Key_Delete);
            TypeOverWithMouse(d->DBEdit7, QStringLiteral("-"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            stayed = d->isVisible();
            TypeOverWithMouse(d->DBEdit7, QStringLiteral("4.5"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(card->TempGrafBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.seen);
    }
    EXPECT_EQ(shownPeriod, QStringLiteral("Настоящее время"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Некорректное значение поля \"Усредненная скорость ветра для региона, м/с\"!")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tvod_p || ' ' || Tvod_o || ' ' || Veter FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? "
                                             "AND IdNetwork = ?"),
                              {source, network}).toString(),
              QStringLiteral("65.0 0.0 4.5"));
    card->close();
}
