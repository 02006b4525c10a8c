// The heating calculation as a user runs it on the demo network: the outdoor temperature typed
// with Enter, "Расчет" → "Поверочный", the dialog's "Ok"; the progress window's stages, the
// message panel's lines, the pipes coloured by their losses, and the stored results equal to an
// independent python3 recomputation from the database.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "calc/ProgressForm.h"
#include "calc/RasParamsForm.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "shell/TempRezhim.h"
#include "viewmodes/ViewModes.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// The stage lines of the progress window as the user saw them while it was open.
struct TProgressWatch
{
    TProgressWatch()
    {
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (!ProgressForm)
                return;
            seen = true;
            caption = ProgressForm->windowTitle();
            for (TTreeNode *n : ProgressForm->ProgressVST->Nodes()) {
                const QString line = ProgressForm->ProgressVST->Text(n, 0) + QLatin1Char('|') + ProgressForm->ProgressVST->Text(n, 1);
                if (!stages.contains(line))
                    stages << line;
            }
        });
        poll.start();
    }
    QTimer poll;
    bool seen = false;
    QString caption;
    QStringList stages;
};

QStringList PanelTexts()
{
    QStringList out;
    if (MsgForm)
        for (const QString &l : MsgForm->Lines())
            out << l.section(QLatin1Char(' '), 1);
    return out;
}

} // namespace

TEST_F(Scenario, VerificationCalculationOfTheDemoBoilerHouse)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    SelectTab(QStringLiteral("Расчет"));
    // −10 and Enter in "Температура воздуха".
    f.TemperEdit->setFocus();
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QLocale().toString(-10));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TempRezhim.Tn, -10);
    EXPECT_GT(TempRezhim.Tau1o, 70);

    TProgressWatch watch;
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<TRasParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры расчета"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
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
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/heat_check.py"), Server().DatabasePath(), QStringLiteral("1"),
                                         QString::number(boiler), QStringLiteral("1"), QString::number(user), QStringLiteral("-10")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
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
    f.activateWindow();
    f.TemperEdit->setFocus();
    f.TemperEdit->selectAll();
    QTest::keyClicks(f.TemperEdit, QStringLiteral("abc"));
    QTest::keyClick(f.TemperEdit, Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Некорректное значение текущей температуры окружающего воздуха")});
    QTRY_VERIFY_WITH_TIMEOUT(f.TemperEdit->hasFocus() || QApplication::focusWidget() == f.TemperEdit, 2000);
}

TEST_F(Scenario, DesignTemperatureToggleAlternatesTheTwoEndsOfTheSchedule)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    const double design = Server().Scalar(QStringLiteral("SELECT Tnvoz FROM IstokParams WHERE IdObject = 1 AND IdIstok = 1 AND IdNetwork = 1")).toDouble();
    const double breakPoint = Server().Scalar(QStringLiteral("SELECT Tnvoz_ns FROM IstokParams WHERE IdObject = 1 AND IdIstok = 1 AND IdNetwork = 1")).toDouble();
    ASSERT_LT(design, breakPoint);
    // The first use: the break point; the second: the design point; then the break point again.
    QAction *a = f.Action(QStringLiteral("acSetCalcTemper"));
    for (int i = 0; i < 3; ++i) {
        a->trigger();
        const double t = i % 2 == 0 ? breakPoint : design;
        EXPECT_EQ(f.TemperEdit->text(), QLocale().toString(t)) << i;
        EXPECT_DOUBLE_EQ(TempRezhim.Tn, t) << i;
        EXPECT_EQ(a->property("ImageIndex").toInt(), i % 2 == 0 ? 35 : 34) << i;
        EXPECT_EQ(a->statusTip(), i % 2 == 0 ? QStringLiteral("Перейти на температуру воздуха в крайней точке")
                                             : QStringLiteral("Перейти на температуру воздуха в точке излома (для нижней срезки)"));
    }
    // The schedule at the break point gives its own supply temperature.
    EXPECT_NEAR(TempRezhim.Tau1o, 70, 0.01);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
