// The pump group of Котельная №1 as a user meets it: the card from "Инфо", its fed network's
// "Насосн. группа" drawing the curves and giving the orifice text python3 computes from the stored
// group and the caller's last results; a changed group stored by "Готово"; a text that is no
// number refused with the dialog left open; the printout with the chart as its picture.
#include "ExternalTool.h"
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "SourceCardDrive.h"
#include "cards/heat/IstNasosGroup.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportShablon.h"
#include <QChartView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace {

using Scenario = TScenario;

} // namespace

TEST_F(Scenario, TheBoilerHousesPumpGroupGivesPythonsOrificeAndIsStored)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int source = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    // The caller's last results at the source: its pipes' heads and flows.
    Server().Exec(QStringLiteral("UPDATE IstInfo SET SoprSP = 0.00002 WHERE IdObject = 1 AND Id = ?"), {source});
    const QString atSource = QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id WHERE u.IdObject = 1 "
                                            "AND e.Tip = 2 AND e.IdNetwork = 1 AND (u.Nusel = %1 OR u.Kusel = %1)").arg(source);
    Server().Exec(QStringLiteral("INSERT OR IGNORE INTO RezUch (IdObject, IdUser, Id) SELECT 1, 1, Id FROM (%1)").arg(atSource));
    Server().Exec(QStringLiteral("UPDATE RezUch SET HPN = 62, HPK = 62, HON = 27, HOK = 27, RashodP = 150 WHERE IdObject = 1 AND IdUser = 1 AND Id IN (%1)")
                      .arg(atSource));
    const int pipes = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(atSource)).toInt();
    ASSERT_GT(pipes, 0);
    const QJsonObject fixture{{"n", 2}, {"H0", 54}, {"Gnom", 315}, {"S", 0.00012}, {"NaporP", 62}, {"NaporO", 27}, {"G", 150.0 * pipes}, {"Sk", 0.00002}};
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/pumpgroup/source_pump.py")},
                                        QString::fromUtf8(QJsonDocument(QJsonArray{fixture}).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).array().at(0).toObject();
    QStringList orifice;
    for (const QJsonValue &l : want.value(QStringLiteral("orifice")).toArray())
        orifice << l.toString().replace(QLatin1Char('.'), QLocale().decimalPoint());

    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickFedRow(card->NetworksCheckLB));
    ASSERT_TRUE(card->NasosGroupBtn->isVisible());
    ASSERT_TRUE(card->NasosGroupBtn->isEnabled());
    int groupPoints = -1;
    {
        TModalOf<TIstNasosForm> driver([&](TIstNasosForm *d) {
            EXPECT_EQ(d->DBEdit8->text(), QStringLiteral("2"));
            groupPoints = int(d->Series1->count());
            QTest::mouseClick(d->CentrShaibBtn, Qt::LeftButton);
            // The printout carries the chart as its picture.
            const auto rs = d->Report();
            const auto *pic = dynamic_cast<TReportImageObject *>(rs->FindObject(QStringLiteral("ChartPicture")));
            EXPECT_TRUE(pic && !pic->Bitmap().isNull());
            // A head that is no number: told, the dialog stays.
            TypeOverWithMouse(d->DBEdit7, QStringLiteral("-"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            TypeOverWithMouse(d->DBEdit7, QStringLiteral("54"));
            TypeOverWithMouse(d->DBEdit8, QStringLiteral("3"));
            TypeOverWithMouse(d->DBEdit14, QStringLiteral("Д 500-65"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(card->NasosGroupBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.seen);
    }
    EXPECT_EQ(groupPoints, want.value(QStringLiteral("group")).toArray().size());
    ASSERT_EQ(messages.size(), 2) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0], orifice.join(QLatin1Char('\n')));
    EXPECT_EQ(messages[1], QStringLiteral("Некорректное значение поля \"Макс. напор насоса на холостом ходу, м\"!"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Kol || ' ' || Marki || ' ' || Napor FROM IstNasos WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"),
                              {source}).toString(),
              QStringLiteral("3 Д 500-65 54.0"));
    card->close();
}
