// The heating calculation as a user runs it on the demo network: the outdoor temperature typed
// with Enter, "Расчет" → "Поверочный", the dialog's "Ok"; the progress window's stages, the
// message panel's lines, the pipes coloured by their losses, and the stored results equal to an
// independent python3 recomputation from the database; "Стоп" on the generated network.
#include "ExternalTool.h"
#include "NetCalcScenario.h"
#include "ScenarioKit.h"
#include "SchemDemoData.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "methods/CalcResultModes.h"
#include "calc/ProgressForm.h"
#include "calc/DrainCalcParamsForm.h"
#include "calc/HVSCalcParamsForm.h"
#include "calc/RasElectroParamsForm.h"
#include "calc/RasParamsForm.h"
#include "model/ObjectsManadger.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <algorithm>
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "shell/CalcLinks.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include "viewmodes/ViewModes.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// The stage lines of the progress window as the user saw them while it was open.
struct TProgressWatch
{
    // Fills the fields from a timer while the calculation runs, so the object must be created
    // before the calculation is started. The state outlives the progress window, which is gone by
    // the time the test makes its checks.
    TProgressWatch()
    {
        // A zero interval fires on each pass of the event loop, so that short-lived stage states
        // are less likely to be missed.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // The global pointer is null while no progress window is open, both before the run and
            // after it.
            if (!ProgressForm)
                return;
            seen = true;
            caption = ProgressForm->windowTitle();
            for (TTreeNode *n : ProgressForm->ProgressVST->Nodes()) {
                const QString line = ProgressForm->ProgressVST->Text(n, 0) + QLatin1Char('|') + ProgressForm->ProgressVST->Text(n, 1);
                // A stage is stored once for each state it was seen in, as "name|state". A
                // finished stage thus adds its own "|выполнено" line beside the earlier ones.
                if (!stages.contains(line))
                    stages << line;
            }
        });
        poll.start();
    }
    // The timer is the sender of the connection whose lambda holds "this". As a member it dies
    // with the object, so no tick can reach a destroyed watch.
    QTimer poll;
    bool seen = false;
    QString caption;
    QStringList stages;
};

} // namespace

// Runs the whole path: temperature, dialog, progress window, message panel, colours, stored rows.
// The python comparison stands last, because without python3 the test is skipped from there on and
// the checks before it have already been made.
TEST_F(Scenario, VerificationCalculationOfTheDemoBoilerHouse)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    SelectTab(QStringLiteral("Расчет"));
    // −10 and Enter in "Температура воздуха".
    f.TemperEdit->setFocus();
    // Selects the old text so that the typed number replaces it instead of being added to it.
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QLocale().toString(-10));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TempRezhim.Tn, -10);
    // The demo schedule gives 70 at its break point, so a colder day such as −10 must give more.
    EXPECT_GT(TempRezhim.Tau1o, 70);

    // The watch and the dialog's driver both have to exist before the ribbon click, which opens
    // the dialog and starts the run.
    TProgressWatch watch;
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<TRasParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры расчета"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    // Waits for both signs of the end: the window is gone and the closing line is on the panel.
    // The absence of the window alone would also be true before the run has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressForm && PanelTexts().contains(QStringLiteral("Окончание расчета: Котельная №1")), 20000);
    EXPECT_EQ(drive.seen, QByteArray("TRasParamsForm"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // The progress window showed its four stages, each finished.
    EXPECT_TRUE(watch.seen);
    EXPECT_EQ(watch.caption, QStringLiteral("Расчет сетей"));
    for (const char *stage : {"Чтение исходных данных", "Гидравлический расчет", "Тепловой расчет", "Запись результатов"})
        EXPECT_TRUE(watch.stages.contains(QString::fromUtf8(stage) + QStringLiteral("|выполнено"))) << stage << " "
                                                                                                     << watch.stages.join(QLatin1Char(',')).toStdString();
    // The message panel's lines.
    const QStringList lines = PanelTexts();
    const QString net = f.NetworksCB->currentText();
    // Compares the complete list, so an extra line, such as a data error, fails the test as much
    // as a missing one or a changed order.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Расчет: Котельная №1"), QStringLiteral("Тип сетей: ") + net,
                                  QStringLiteral("Проверка исходных данных: Котельная №1"), QStringLiteral("Окончание расчета сетей: ") + net,
                                  QStringLiteral("Окончание расчета: Котельная №1")}))
        << lines.join(QLatin1Char('|')).toStdString();
    // The pipes in the losses' colours, the consumers in the heating coefficients'.
    EXPECT_TRUE(UchModes.Contains(uHydroPoteri));
    EXPECT_FALSE(UchModes.Contains(uNil));
    EXPECT_FALSE(PotrModes.Contains(pNil));

    // The user's rows equal the python recomputation.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const int boiler = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    // The arguments are the database, object 1, the boiler house, network 1, the user and the
    // temperature. The last one must stay equal to the −10 typed above, or the two calculations
    // have different inputs.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/heat_check.py"), Server().DatabasePath(), QStringLiteral("1"),
                                         QString::number(boiler), QStringLiteral("1"), QString::number(user), QStringLiteral("-10")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // A key absent from the JSON reads as 0 and would pass the tolerance checks below. The count
    // of three consumers shows that something was really compared.
    EXPECT_EQ(r["consumers"].toInt(), 3) << py->Out.toStdString();
    EXPECT_EQ(r["missing"].toInt(), 0);
    EXPECT_LT(r["flow"].toDouble(), 0.01);
    EXPECT_LT(r["head"].toDouble(), 0.01);
    EXPECT_LT(r["G"].toDouble(), 2e-3);
}

TEST_F(Scenario, EnterWithANonNumberKeepsTheFocusInTheTemperatureField)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    SelectTab(QStringLiteral("Расчет"));
    // Keyboard focus is only reported for a widget of the active window, and this test is about
    // focus.
    f.activateWindow();
    f.TemperEdit->setFocus();
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QStringLiteral("abc"));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Некорректное значение текущей температуры окружающего воздуха")});
    // The focus may come back only after further events, so it is waited for up to two seconds
    // instead of being checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(f.TemperEdit->hasFocus() || QApplication::focusWidget() == f.TemperEdit, 2000);
}

// Takes both temperatures from the database and triggers the action three times, so that the
// change of direction is seen both ways. It ends at the break point, and the supply temperature of
// 70 checked last belongs to that point.
TEST_F(Scenario, DesignTemperatureToggleAlternatesTheTwoEndsOfTheSchedule)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    const double design = Server().Scalar(QStringLiteral("SELECT Tnvoz FROM IstokParams WHERE IdObject = 1 AND IdIstok = 1 AND IdNetwork = 1")).toDouble();
    const double breakPoint = Server().Scalar(QStringLiteral("SELECT Tnvoz_ns FROM IstokParams WHERE IdObject = 1 AND IdIstok = 1 AND IdNetwork = 1")).toDouble();
    // The two ends must differ, otherwise the alternation below could not be told from an action
    // that does nothing.
    ASSERT_LT(design, breakPoint);
    // The first use: the break point; the second: the design point; then the break point again.
    QAction *a = f.Action(QStringLiteral("acSetCalcTemper"));
    // With a design point of −30 and a break point of 0 the field would show 0, −30, 0 for i = 0,
    // 1, 2.
    for (int i = 0; i < 3; ++i) {
        a->trigger();
        const double t = i % 2 == 0 ? breakPoint : design;
        EXPECT_EQ(f.TemperEdit->text(), QLocale().toString(t)) << i;
        EXPECT_DOUBLE_EQ(TempRezhim.Tn, t) << i;
        // The picture and the hint describe the next press, not the present state: at the break
        // point they offer the way to the extreme point.
        EXPECT_EQ(a->property("ImageIndex").toInt(), i % 2 == 0 ? 35 : 34) << i;
        EXPECT_EQ(a->statusTip(), i % 2 == 0 ? QStringLiteral("Перейти на температуру воздуха в крайней точке")
                                             : QStringLiteral("Перейти на температуру воздуха в точке излома (для нижней срезки)"));
    }
    // The schedule at the break point gives its own supply temperature.
    EXPECT_NEAR(TempRezhim.Tau1o, 70, 0.01);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

namespace {

// A check box clicked on its box (a wide box's middle may be empty space).
void ClickBox(QCheckBox *Box)
{
    // Half the height is used for x too: a box 20 pixels high is clicked at (10, 10), inside the
    // square at its left edge.
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(Box->height() / 2, Box->height() / 2));
}

} // namespace

// Changes the coefficients in the dialog, then follows them to the server through the recorded
// call and recomputes the results from that same call.
TEST_F(NetCalcScenario, WaterSupplyCalculationWithTheHourlyCoefficientAndHydrants)
{
    const QString net = QStringLiteral("Водопроводная сеть");
    Activate(net, obReservuar, QStringLiteral("РЧВ-1"));
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<THVSCalcParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры расчета"));
        EXPECT_EQ(d->Koef.KoefGB->title(), QStringLiteral("Коэффициенты водопотребления"));
        EXPECT_TRUE(d->Koef.NotUseCBox->isChecked());
        d->Koef.DayTCB->setCurrentIndex(2);
        // The list counts from 0 and the parameter from 1, so index 19 is sent as aTime=20. The
        // day's index goes as it is: 2 becomes aDay=2.
        d->Koef.TimeCB->setCurrentIndex(19);
        // The box starts checked and means "do not use", so this click clears it and the call
        // carries IsUse=1.
        ClickBox(d->Koef.NotUseCBox);
        ClickBox(d->WithPGidrCB);
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    const QStringList calls = WaitForEnd(source->GetCaption());
    EXPECT_EQ(drive.seen, QByteArray("THVSCalcParamsForm"));
    EXPECT_EQ(PanelTexts(), Lines(net)) << PanelTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(calls.isEmpty());
    // A recorded call has five fields divided by "|". The first is the procedure, the second the
    // source's id and the fourth the parameter string; the third is handed on to the
    // recomputation.
    const QStringList call = calls.last().split(QLatin1Char('|'));
    ASSERT_EQ(call.size(), 5) << calls.last().toStdString();
    EXPECT_EQ(call[0], QStringLiteral("DoRaschetHVS"));
    EXPECT_EQ(call[1].toInt(), source->Id());
    EXPECT_EQ(call[4], QStringLiteral("1"));
    // The separators are part of the searched text, so aDay=2 cannot be matched by a longer number
    // such as aDay=20.
    EXPECT_TRUE(call[3].contains(QStringLiteral(", aDay=2, ")) && call[3].contains(QStringLiteral(", aTime=20, IsUse=1, WithPGidr=1")))
        << call[3].toStdString();
    EXPECT_TRUE(UchModes.Contains(uHydroPoteri));
    EXPECT_TRUE(PotrModes.Contains(pKoefHVS));
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Uses the parameters the server received, not the values set in the dialog, so both
    // calculations start from the same input.
    const QJsonObject r = Recompute("water", call[2].toInt(), call[3]);
    // every water pipe of the demo is fed from the reservoir
    EXPECT_EQ(r["elements"].toInt(), Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 22")).toInt())
        << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(r["missing"].toInt(), 0);
    EXPECT_LT(r["flow"].toDouble(), 1e-3);
    EXPECT_LT(r["head"].toDouble(), 1e-3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Three runs on one source: cancelled, completed, and stopped by the data check. The order
// matters, since the first expects no recorded calls and the last one damages the data.
TEST_F(NetCalcScenario, DrainageCalculationGivesEachPipeItsFlowVelocityAndFilling)
{
    const QString net = QStringLiteral("Сеть водоотведения");
    Activate(net, obDrClear, QStringLiteral("ОС-1"));
    // "Отмена" calculates nothing.
    {
        // The inner block ends this driver before the next one is made, so that it cannot press
        // "Отмена" in the second dialog.
        ModalDriver cancel([&](QWidget *w) {
            auto *d = qobject_cast<TDrainCalcParamsForm *>(w);
            ASSERT_NE(d, nullptr);
            QTest::mouseClick(d->CanselBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
        // Waits until the dialog has appeared and has closed again. Without the first condition
        // the wait could end before the dialog opened, and the empty call list would prove
        // nothing.
        EXPECT_TRUE(Until([&] { return !cancel.seen.isEmpty() && !QApplication::activeModalWidget(); }));
        QStringList calls;
        Server().Run([&](ServerEngine &e) { calls = e.CalcCalls(); });
        EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();
    }
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<TDrainCalcParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Koef.KoefGB->title(), QStringLiteral("Коэффициенты водоотведения"));
        // Index 7 is the eighth entry, which is sent as aTime=8. The day is left alone and goes as
        // aDay=0.
        d->Koef.TimeCB->setCurrentIndex(7);
        ClickBox(d->Koef.NotUseCBox);
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    const QStringList calls = WaitForEnd(source->GetCaption());
    EXPECT_EQ(PanelTexts(), Lines(net)) << PanelTexts().join(QLatin1Char('|')).toStdString();
    const QStringList call = calls.last().split(QLatin1Char('|'));
    ASSERT_EQ(call.size(), 5);
    EXPECT_EQ(call[0], QStringLiteral("DoRaschetDrain"));
    EXPECT_TRUE(call[3].startsWith(QStringLiteral("Ras_Tochnost="))) << call[3].toStdString();
    EXPECT_TRUE(call[3].contains(QStringLiteral(", aDay=0, ")) && call[3].contains(QStringLiteral(", aTime=8, ")) && call[3].endsWith(QStringLiteral(", IsUse=1")))
        << call[3].toStdString();
    EXPECT_TRUE(UchModes.Contains(uHydroPoteri));
    EXPECT_TRUE(PotrModes.Contains(pUrovenObr));
    // A plain condition instead of a skip, because the data check below does not need python3 and
    // must still run.
    if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        const QJsonObject r = Recompute("drain", call[2].toInt(), call[3]);
        EXPECT_EQ(r["elements"].toInt(), 2) << QJsonDocument(r).toJson().toStdString();
        EXPECT_EQ(r["missing"].toInt(), 0);
        EXPECT_LT(r["flow"].toDouble(), 1e-9);
        EXPECT_LT(r["velocity"].toDouble(), 1e-6);
        EXPECT_LT(r["filling"].toDouble(), 1e-6);
    }
    // A pipe without its slope: the data check lists it under the check's line, linked to the
    // pipe, with the count; the pair is skipped and nothing is calculated.
    const int pipe = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 23")).toInt();
    // Just one pipe loses its slope, which is why the panel below must count exactly one error.
    Server().Exec(QStringLiteral("UPDATE UchDrainInfo SET Uklon = NULL WHERE IdObject = 1 AND Id = ?"), {pipe});
    ModalDriver again([&](QWidget *w) { QTest::mouseClick(qobject_cast<TDrainCalcParamsForm *>(w)->OkBtn, Qt::LeftButton); });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    const QStringList after = WaitForEnd(source->GetCaption());
    const QString cap = source->GetCaption();
    // The list holds this run's lines only, so the panel must have been emptied since the
    // successful run. The line "Окончание расчета сетей" is absent because the network was
    // skipped.
    EXPECT_EQ(PanelTexts(), (QStringList{QStringLiteral("Расчет: ") + cap, QStringLiteral("Тип сетей: ") + net,
                                         QStringLiteral("Проверка исходных данных: ") + cap, QStringLiteral("Не задан уклон участка"),
                                         QStringLiteral("ВСЕГО ОШИБОК: 1"), QStringLiteral("Окончание расчета: ") + cap}))
        << PanelTexts().join(QLatin1Char('|')).toStdString();
    // The data check is the last call the server got, so no calculation was sent after it.
    EXPECT_TRUE(after.last().startsWith(QStringLiteral("FindDataErrors|"))) << after.last().toStdString();
}

TEST_F(NetCalcScenario, DrainageWithoutAnActiveSourceIsRefusedWhateverTheSourceChoice)
{
    Activate(QStringLiteral("Сеть водоотведения"), obDrClear, QStringLiteral("ОС-1"));
    // Undoes the activation just made. The network stays chosen, and only the source is missing.
    MainServices.SetActiveIstok(nullptr, obNil);
    ParamSet.Raschet.CalcIsts = 2;
    // The ribbon hides "Расчет" without a source: the request itself refuses.
    ASSERT_TRUE(bool(CalcLinks.RunRaschetDrain));
    CalcLinks.RunRaschetDrain(1);
    // One message is expected and no more, and the server must not have been called at all.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не выбран активный источник!")});
    QStringList calls;
    Server().Run([&](ServerEngine &e) { calls = e.CalcCalls(); });
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();
}

// Goes from a full calculation to a short circuit of one line and then to a failing run. The
// blocks build on each other: the last one takes the brands from the lines, after which no run
// could succeed.
TEST_F(NetCalcScenario, ElectricCalculationAndTheShortCircuitOfALineFromItsMenu)
{
    const QString net = QStringLiteral("Электрическая сеть");
    Activate(net, obEL_IST, QStringLiteral("ЭС-1"));
    // The stored default cable no longer exists: the dialog shows "Не задано" and sends 0.
    ParamSet.ElectroRaschet.DefKabel = 99999;
    // Makes the dialog's answer for a given wire. The inner lambda copies both arguments, because
    // it is called later, when the dialog opens and the parameters of the outer call no longer
    // exist.
    const auto answer = [&](const QString &Provod, bool LookAtClasses = false) {
        return [Provod, LookAtClasses](QWidget *w) {
            auto *d = qobject_cast<TRasElectroParamsForm *>(w);
            ASSERT_NE(d, nullptr);
            if (LookAtClasses) {
                // The voltage classes in the locale's form; the filter left off again.
                QTest::mouseClick(d->UClassFiltrCBox, Qt::LeftButton);
                QStringList classes;
                for (int i = 0; i < d->UClassCLB->count(); ++i)
                    classes << d->UClassCLB->item(i)->text();
                // The class is compared in the locale's form: 0.4 reads "0,4" where the decimal
                // sign is a comma.
                EXPECT_TRUE(classes.contains(QLocale().toString(0.4))) << classes.join(QLatin1Char('|')).toStdString();
                QTest::mouseClick(d->UClassFiltrCBox, Qt::LeftButton);
            }
            EXPECT_EQ(d->KabelCB->currentText(), QStringLiteral("Не задано"));
            EXPECT_EQ(d->KabelCB->itemText(0), QStringLiteral("Не задано"));
            EXPECT_EQ(d->ProvodCB->itemText(0), QStringLiteral("Не задано"));
            // The wire is found by its text, not by a fixed index. "Не задано" is the entry 0 and
            // stands for no default.
            d->ProvodCB->setCurrentIndex(d->ProvodCB->findText(Provod));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        };
    };
    {
        ModalDriver drive(answer(QStringLiteral("АС-70"), true));
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
        const QStringList calls = WaitForEnd(source->GetCaption());
        EXPECT_EQ(PanelTexts(), Lines(net)) << PanelTexts().join(QLatin1Char('|')).toStdString();
        const QStringList call = calls.last().split(QLatin1Char('|'));
        ASSERT_EQ(call.size(), 5);
        EXPECT_EQ(call[0], QStringLiteral("DoRaschetElectro"));
        const int provod = Server().Scalar(QStringLiteral("SELECT Id FROM Provoda WHERE Cap = 'АС-70'")).toInt();
        // UClasses is empty because the filter was switched off again, and LineKZ=0 means that no
        // single line was asked for. The accuracy is written with a point whatever the locale,
        // since commas divide the parameters.
        EXPECT_EQ(call[3], QStringLiteral("Ras_Tochnost=%1,UClasses=,LineKZ=0,DefKabel=0,DefProvod=%2")
                               .arg(FloatToPointStr(ParamSet.ElectroRaschet.Ras_Tochnost))
                               .arg(provod));
        EXPECT_EQ(ParamSet.ElectroRaschet.DefProvod, provod);
        // Accepting the dialog also writes the settings back: the id 99999, which matched no
        // cable, has become 0.
        EXPECT_EQ(ParamSet.ElectroRaschet.DefKabel, 0);
        if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            const QJsonObject r = Recompute("electro", call[2].toInt(), call[3]);
            // (with ЭС-2 and its feeders of the second substation)
            EXPECT_EQ(r["elements"].toInt(), 4) << QJsonDocument(r).toJson().toStdString();
            EXPECT_LT(r["current"].toDouble(), 1e-6);
            EXPECT_LT(r["voltage"].toDouble(), 1e-6);
        }
    }
    // The overhead line's menu: "Короткое замыкание" calculates the current at its end.
    TSchemObject *line = FirstOf(obEL_AirLine);
    ASSERT_NE(line, nullptr);
    // The line has to be on the screen before it can be clicked at its centre.
    Bring(line);
    {
        ModalDriver drive(answer(QStringLiteral("АС-70")));
        // Created before the right click, because the menu has to be answered while it is open.
        TMenuDriver menu(QStringLiteral("Короткое замыкание"));
        Click(CentreOfElem(line), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Enabled.contains(QStringLiteral("Короткое замыкание"))) << menu.Items.join(QLatin1Char(',')).toStdString();
        const QStringList calls = WaitForEnd(source->GetCaption());
        const QStringList call = calls.last().split(QLatin1Char('|'));
        ASSERT_EQ(call.size(), 5);
        // The commas on both sides make the id match as a whole: 12 is not found in LineKZ=120.
        EXPECT_TRUE(call[3].contains(QStringLiteral(",LineKZ=%1,").arg(line->Id()))) << call[3].toStdString();
        const QStringList lines = PanelTexts();
        // Only the beginning of the line is compared, as the calculated current follows it.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QStringLiteral("Ток трехфазного короткого замыкания")); }))
            << lines.join(QLatin1Char('|')).toStdString();
        if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            const QJsonObject r = Recompute("electro", call[2].toInt(), call[3]);
            // A ratio makes the tolerance relative: 1000.0005 against 1000 is off by 5e-7 and
            // passes, while 1000.01 is off by 1e-5 and fails.
            EXPECT_NEAR(r["ikz_stored"].toDouble() / r["ikz"].toDouble(), 1, 1e-6) << QJsonDocument(r).toJson().toStdString();
        }
    }
    // Without a wire brand (the lines' own taken away, no default) the server fails and the user
    // reads why.
    {
        Server().Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdMarka = NULL WHERE IdObject = 1"));
        // "Не задано" matters here: with АС-70 as the default the lines would still have a wire to
        // calculate with.
        ModalDriver drive(answer(QStringLiteral("Не задано")));
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
        // A failed run also writes its closing line, so the same wait serves here.
        WaitForEnd(source->GetCaption());
        EXPECT_TRUE(PanelTexts().contains(QStringLiteral("Расчет не проведен!"))) << PanelTexts().join(QLatin1Char('|')).toStdString();
    }
}

// Waste goes straight from the ribbon to the server, so no dialog driver is set up.
TEST_F(NetCalcScenario, WasteCalculationBringsTheSitesWasteToTheLandfill)
{
    const QString net = QStringLiteral("Сеть сбора ТКО");
    Activate(net, obTKOKeeper, QStringLiteral("Полигон ТКО"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    const QStringList calls = WaitForEnd(source->GetCaption());
    const QString cap = source->GetCaption();
    // No dialog and no data check for waste.
    EXPECT_EQ(PanelTexts(), (QStringList{QStringLiteral("Расчет: ") + cap, QStringLiteral("Тип сетей: ") + net,
                                         QStringLiteral("Окончание расчета сетей: ") + net, QStringLiteral("Окончание расчета: ") + cap}))
        << PanelTexts().join(QLatin1Char('|')).toStdString();
    const QStringList call = calls.last().split(QLatin1Char('|'));
    ASSERT_EQ(call.size(), 5);
    EXPECT_EQ(call[0], QStringLiteral("DoRaschetOthodu"));
    EXPECT_EQ(call[3], QStringLiteral("SubNet=%1").arg(ObjectsManadger->ActiveTKO.Id));
    const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    // The expected amount depends on the active subnet: 250 with subnet 0 and nothing otherwise.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Prihod FROM RezTKO WHERE IdObject = 1 AND IdUser = ? AND Id = ?"), {user, source->Id()}).toDouble(),
              ObjectsManadger->ActiveTKO.Id == 0 ? 250.0 : 0.0);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const QJsonObject r = Recompute("waste", call[2].toInt(), call[3]);
    EXPECT_GE(r["elements"].toInt(), 1) << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(r["missing"].toInt(), 0);
    EXPECT_LT(r["prihod"].toDouble(), 1e-9);
}

// "Стоп" in the progress window of a calculation of the generated network: the run ends with its
// line, the window closes and the results of the calculation before stay as they were. The
// database's write lock is held from the window's appearance until the server has the stop, so
// the run cannot store its rows first however fast it goes.
TEST_F(Scenario, StopEndsTheCalculationOfTheGeneratedNetworkKeepingTheEarlierResults)
{
    // The network and its earlier results are generated before the client starts, so it loads the
    // large network from the beginning.
    Server().Run([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, 100000);
        GenerateCalcResults(e.Db(), 1);
    });
    const int boiler = Server().Scalar(QStringLiteral("SELECT IdIstok FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1")).toInt();
    const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    // Sums up the user's rows in one string. Weighting by Id % 97 notices values that changed
    // places: flows 5 and 3 of pipes 1 and 2 give 11, exchanged they give 13, while a plain sum is
    // 8 both times. TOTAL gives 0 and not NULL for no rows, so the string is never lost to a NULL.
    const auto digest = [&] {
        return Server()
            .Scalar(QStringLiteral("SELECT COUNT(*) || ':' || printf('%.9f', TOTAL(RashodP * (Id % 97))) || ':' || printf('%.9f', TOTAL(TauPK)) "
                                   "FROM RezUch WHERE IdObject = 1 AND IdUser = ?"),
                    {user})
            .toString();
    };
    const QString before = digest();
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = ByCaption(obKotel, QStringLiteral("Котельная %1").arg(boiler));
    ASSERT_NE(kotel, nullptr);
    // The boiler house brought near and activated from its menu, clicked beside its centre where
    // its pipes start.
    Bring(kotel);
    Wheel(CentreOfElem(kotel), 4);
    EndGesture();
    // Brought into view again, because zooming may have moved it away from where it was.
    Bring(kotel);
    const TRealRect r = kotel->FrameRect();
    // Tries four points until one activates the boiler house. For a frame from 0 to 10 both ways
    // they are x = 6 with y = 8, 2, 7 and 3.
    for (double dy : {0.3, -0.3, 0.2, -0.2}) {
        const QPoint at = ScreenOf((r.Left + r.Right) / 2 + (r.Right - r.Left) * 0.1, (r.Top + r.Bottom) / 2 + (r.Bottom - r.Top) * dy);
        TMenuDriver menu(QStringLiteral("Активировать"));
        Click(at, Qt::RightButton);
        menu.Wait();
        if (Until([&] { return ObjectsManadger->ActiveIstok.Id == kotel->Id(); }))
            break;
    }
    ASSERT_EQ(ObjectsManadger->ActiveIstok.Id, kotel->Id());
    SelectTab(QStringLiteral("Расчет"));
    TMainCForm &f = *form;
    f.TemperEdit->setFocus();
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QLocale().toString(-20));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    ASSERT_EQ(TempRezhim.Tn, -20);

    // While the window is up: the lock taken, "Стоп" clicked; the lock let go once the server has
    // the stop.
    SqlDb lock;
    // A connection of the test's own, so its transaction is separate from those of the server.
    lock.Open(Server().DatabasePath());
    bool locked = false, released = false;
    QString stopping;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Does nothing before the window is visible or once the lock has been let go, so the lock
        // is taken a single time.
        if (!ProgressForm || !ProgressForm->isVisible() || released)
            return;
        if (!locked) {
            // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait
            // for the first write. It must come before the click, or the run could store its rows
            // in between.
            lock.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            locked = true;
            QTest::mouseClick(ProgressForm->StopCalcBtn, Qt::LeftButton);
            // Read in the same tick as the click, since the window may be gone by the next one.
            stopping = ProgressForm->DopLabel->text();
            EXPECT_FALSE(ProgressForm->StopCalcBtn->isEnabled());
            // Returning lets the event loop go on, so the stop request can be sent. Later ticks
            // then look for it in the server's call count.
            return;
        }
        int stops = 0;
        Server().Run([&](ServerEngine &e) { stops = e.CallCount(QStringLiteral("StopCalc")); });
        if (stops > 0) {
            // Nothing was written in this transaction; ending it only frees the write lock so that
            // the server can finish.
            lock.Exec(QStringLiteral("ROLLBACK"));
            released = true;
        }
    });
    poll.start();
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<TRasParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    ASSERT_TRUE(Until([&] { return !ProgressForm && PanelTexts().contains(QStringLiteral("Окончание расчета: ") + kotel->GetCaption()); }))
        << PanelTexts().join(QLatin1Char('|')).toStdString();
    poll.stop();
    // If the run ended before the stop was seen, the transaction is still open and is closed here,
    // so the lock does not stay behind.
    if (locked && !released)
        lock.Exec(QStringLiteral("ROLLBACK"));
    // Both flags are needed for the last check to mean anything: they show that the lock was held
    // until the server had the stop.
    EXPECT_TRUE(locked);
    EXPECT_TRUE(released);
    EXPECT_EQ(stopping, QStringLiteral("Остановка расчета..."));
    EXPECT_TRUE(PanelTexts().contains(QStringLiteral("Расчет прерван пользователем"))) << PanelTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(digest(), before);
}
