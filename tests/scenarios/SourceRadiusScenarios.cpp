// The source's supply radii as a user meets them: the card of Котельная №1 from "Инфо", its fed
// network's "Схема ТС", "Расчитать радиусы" showing the length, loads, largest distance and mean
// loss python3 computes from the stored rows, the radii stored after "Готово"; "Отмена" after a
// computation leaves the record as it was.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "SourceCardDrive.h"
#include "TestDM.h"
#include "cards/heat/IstKotel.h"
#include "cards/heat/IstokTSParams.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// Reads a field back with the default locale, so a comma decimal parses where that locale uses
// one. Text that is no number yields 0.
double Shown(const QLineEdit *E)
{
    return QLocale().toDouble(E->text());
}

// Types the allowed loss and presses "Расчитать радиусы".
void ComputeWith(TIstokTSForm *D, const QString &DopustGP)
{
    // Selecting the old text first makes the typed digits replace it; without that, 5 typed after
    // a stored 8 would read 85.
    QLineEdit *e = D->Edit("DopustGP");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, DopustGP);
    QTest::mouseClick(D->GenerateSB, Qt::LeftButton);
}

} // namespace

// Prepares the rows, lets the script compute its figures from them, then opens the same dialog
// twice from one card: first cancelled, then accepted. The data must be complete before the script
// runs, since script and dialog are compared on the same rows.
TEST_F(Scenario, TheBoilerHousesRadiiAreComputedAsPythonDoesAndStored)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int source = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    // The source's network determined and the contracts entered beforehand.
    {
        // A second session under another user makes this call; the block ends that session before
        // the rows are altered and the card is opened.
        TDM other;
        LogInTestDM(other, Server().Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
        other.AppServer(QStringLiteral("UpdateGraph"), {QString::number(source), 1, 0, 0.0});
    }
    // Adding Id gives each row its own load (Id 12 gets 412), so a sum that skips one row and
    // repeats another does not come out equal by chance.
    Server().Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr_ES = 400 + Id WHERE IdObject = 1"));
    // The caller's last results: losses of the pipes, loads of the consumers.
    Server().Exec(QStringLiteral("UPDATE RezUch SET dH = 0.35 + Id / 200.0 WHERE IdObject = 1 AND IdUser = 1"));
    // Dividing by 100.0 keeps the fraction: Id 7 gives 0.37, where a whole-number division would
    // leave 0.3 for it.
    Server().Exec(QStringLiteral("UPDATE RezPotr SET Qot = 0.3 + Id / 100.0 WHERE IdObject = 1 AND IdUser = 1"));
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/radii/source_radius.py"),
                                                                             Server().DatabasePath(), QStringLiteral("1"), QString::number(source),
                                                                             QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // Output that is not JSON, or lacks the key, also reads as 0 and stops the test here, before
    // any comparison with empty expectations.
    ASSERT_GT(want.value(QStringLiteral("Iavg")).toDouble(), 0) << py->Out.toStdString();

    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickFedRow(card->NetworksCheckLB));
    ASSERT_TRUE(card->SchemTSParamsBtn->isVisible());
    ASSERT_TRUE(card->SchemTSParamsBtn->isEnabled());
    // Both radii joined into one text let a single comparison after "Отмена" notice a change in
    // either.
    const QString before = Server().Scalar(QStringLiteral("SELECT RadiusG || ' ' || RadiusQ FROM IstokRadius WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1"),
                                           {source}).toString();
    // "Отмена" after a computation: nothing stored.
    {
        // The driver is set up before the click because the dialog is modal: its callback has to
        // work the dialog while the click is still being handled.
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TIstokTSForm *>(w);
            // An unexpected window is closed so that the click which opened it can return.
            if (!d) {
                w->close();
                return;
            }
            // The 7 differs from the 5 used later, so the two runs give different RadiusG values
            // and a leftover of the cancelled one cannot pass for the accepted one.
            ComputeWith(d, QStringLiteral("7"));
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(card->SchemTSParamsBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT RadiusG || ' ' || RadiusQ FROM IstokRadius WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1"),
                              {source}).toString(),
              before);
    // The computation with 5 mm/m, then "Готово".
    double L = 0, dMax = 0, qPlan = 0, qFact = 0, iAvg = 0, rG = 0, rQ = 0;
    {
        // The results are captured by reference and read before "Готово" is pressed, while the
        // dialog's fields are still there to read.
        ModalDriver driver([&](QWidget *w) {
            auto *d = dynamic_cast<TIstokTSForm *>(w);
            if (!d) {
                w->close();
                return;
            }
            ComputeWith(d, QStringLiteral("5"));
            L = Shown(d->RSummLEdit);
            dMax = Shown(d->MaxVectorEdit);
            qPlan = Shown(d->QSummPlanEdit);
            qFact = Shown(d->QSummFactEdit);
            iAvg = Shown(d->UdSrGidrPoteriEdit);
            rG = Shown(d->Edit("RadiusG"));
            rQ = Shown(d->Edit("RadiusQ"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(card->SchemTSParamsBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The tolerance is relative, but never tighter than for a value of 1: with rel 0.01, b = 200
    // allows a difference of 2, while b = 0.5 allows 0.01 and not 0.005.
    const auto near = [](double a, double b, double rel) { return std::abs(a - b) <= rel * std::max(1.0, std::abs(b)); };
    // The form shows a thousandth of the script's length, so 2500 from the script is expected as
    // 2.5.
    EXPECT_TRUE(near(L, want.value(QStringLiteral("L")).toDouble() / 1000, 1e-12)) << L;
    EXPECT_TRUE(near(qPlan, want.value(QStringLiteral("QPlan")).toDouble(), 1e-12)) << qPlan;
    EXPECT_TRUE(near(qFact, want.value(QStringLiteral("QFact")).toDouble(), 1e-12)) << qFact;
    EXPECT_TRUE(near(iAvg, want.value(QStringLiteral("Iavg")).toDouble(), 1e-12)) << iAvg;
    // The measured distances of the view's system stay within a per cent of the plane ones.
    EXPECT_GE(dMax, want.value(QStringLiteral("MaxD")).toDouble() * (1 - 1e-12));
    // Together with the lower bound above, a script distance of 800 accepts 800 to 808.
    EXPECT_TRUE(near(dMax, want.value(QStringLiteral("MaxD")).toDouble(), 0.01)) << dMax;
    // Uses the dialog's own distance, not the script's, so the one per cent allowed above does not
    // enter here. An allowed loss of 5, a mean of 4 and a distance of 2000 give 2500.
    EXPECT_TRUE(near(rG, 5 / iAvg * dMax, 1e-12)) << rG;
    // The distance is scaled by actual over planned load: 2000 with loads 3 and 4 gives 1500.
    EXPECT_TRUE(near(rQ, dMax * qFact / qPlan, 1e-12)) << rQ;
    EXPECT_GT(rG, 0);
    const QStringList stored = Server().Scalar(QStringLiteral("SELECT DopustGP || ' ' || RadiusG || ' ' || RadiusQ FROM IstokRadius "
                                                              "WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1"),
                                               {source})
                                   .toString()
                                   .split(QLatin1Char(' '));
    // Guards the indexing below: a missing row reads as empty text, which splits into one part,
    // not three.
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].toDouble(), 5.0);
    EXPECT_TRUE(near(stored[1].toDouble(), rG, 1e-12)) << stored[1].toStdString();
    EXPECT_TRUE(near(stored[2].toDouble(), rQ, 1e-12)) << stored[2].toStdString();
    card->close();
}
