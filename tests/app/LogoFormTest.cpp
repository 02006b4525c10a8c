// The loading window: the percentage changes once more than a point has gathered, steps from
// several threads add up, no steps show no progress, every changed line gets painted.
#include "app/LogoForm.h"
#include <QCoreApplication>
#include <QPaintEvent>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

TEST(LogoForm, AQuarterPointStepChangesTheLabelOnEveryFifthStep)
{
    // 400 steps make each one 0.25 points. Four steps give exactly 1.0, which is not more than a
    // point, so the label first moves on the fifth, at 1.25. The next change is measured from
    // there: step 9 is again exactly 1.0 ahead, step 10 is 1.25 ahead.
    TLogoForm f;
    f.Init(400);
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("0%"));
    QStringList seen;
    QList<int> changedAt;
    QString last = f.ProcLabel->text();
    for (int step = 1; step <= 20; ++step) {
        f.UpdateProgress();
        if (f.ProcLabel->text() != last) {
            last = f.ProcLabel->text();
            changedAt << step;
            seen << last;
        }
    }
    EXPECT_EQ(changedAt, (QList<int>{5, 10, 15, 20}));
    // The totals at the changes are 1.25, 2.5, 3.75 and 5.0. The 2.5 becomes "2%" because rounding
    // takes a half to the even number.
    EXPECT_EQ(seen, (QStringList{"1%", "2%", "4%", "5%"}));
}

TEST(LogoForm, NoStepsShowNoProgressAndInitStartsAgain)
{
    TLogoForm f;
    // With a total of zero a step has no size, so ten of them must leave Proc at exactly 0.
    f.Init(0);
    for (int i = 0; i < 10; ++i)
        f.UpdateProgress();
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(f.Proc, 0);
    f.Init(10);
    f.UpdateProgress();
    f.UpdateProgress();
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("20%"));
    // Init also has to clear Proc_Old. Left at 20, it would skew the comparison that decides the
    // next label change.
    f.Init(10);
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(f.Proc_Old, 0);
}

TEST(LogoForm, StepsFromTwoThreadsAddUp)
{
    TLogoForm f;
    // Two threads of 5000 steps do half of the 20000, hence 50 below; a lost update would leave
    // the sum short.
    f.Init(20000);
    auto work = [&f] {
        for (int i = 0; i < 5000; ++i)
            f.UpdateProgress();
    };
    QThread *a = QThread::create(work);
    QThread *b = QThread::create(work);
    a->start();
    b->start();
    // Waits in short slices so that this thread keeps handling events while the workers run. The
    // loop ends only when both have finished, which deleting them requires.
    while (!a->wait(5) || !b->wait(5))
        QCoreApplication::processEvents();
    delete a;
    delete b;
    QCoreApplication::processEvents();
    EXPECT_NEAR(f.Proc, 50.0, 1e-6);
    // The label follows Proc_Old, the value last shown, which may trail Proc by up to a point.
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("%1%").arg(std::lrint(f.Proc_Old)));
}

TEST(LogoForm, MinimisingLeavesTheSteps)
{
    TLogoForm f;
    f.show();
    f.minimizeBtnClick();
    f.Init(4);
    f.UpdateProgress();
    f.UpdateProgress();
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("50%"));
    for (const char *name : {"PaspIm", "OtopRIm", "OtopNIm", "IstIm", "GVSIm", "HVSIm", "PoteriIm", "DrainIm"})
        EXPECT_NE(f.findChild<QLabel *>(QString::fromLatin1(name)), nullptr) << name;
}

// A change painted at once or, within the paint interval of the one before, once events run:
// either way the window paints the changed part and shows the new texts.
TEST(LogoForm, EveryChangeIsPaintedOnceEventsRun)
{
    TLogoForm f;
    struct TPaints : QObject
    {
        QRegion Painted;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            // Regions are united because one change may be painted in several pieces.
            if (Event->type() == QEvent::Paint)
                Painted += static_cast<QPaintEvent *>(Event)->region();
            // False lets the window still handle the event.
            return false;
        }
    } paints;
    f.installEventFilter(&paints);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    // The rows run in order on one window, so each expects the texts left by those before it; Step
    // empties the percentage and packet lines.
    const struct
    {
        const char *What;
        std::function<void()> Change;
        QLabel *Line;  // null: the whole window
        QString Step, Percent, Packet;
    } changes[] = {
        {"step", [&f] { f.Step(QStringLiteral("Загрузка - Слои...")); }, nullptr, "Загрузка - Слои...", "", ""},
        {"packet", [&f] { f.SetLine(f.PacketLab, QStringLiteral("Пакет: 2")); }, f.PacketLab, "Загрузка - Слои...", "", "Пакет: 2"},
        {"percent", [&f] { f.ShowPercent(QStringLiteral("7%")); }, f.ProcLabel, "Загрузка - Слои...", "7%", "Пакет: 2"},
        {"stage", [&f] { f.SetLine(f.Label1, QStringLiteral("Загрузка - Закладки...")); }, f.Label1, "Загрузка - Закладки...", "7%", "Пакет: 2"},
        {"next step", [&f] { f.Step(QStringLiteral("Загрузка - Типы сетей...")); }, nullptr, "Загрузка - Типы сетей...", "", ""},
    };
    for (const auto &c : changes) {
        // Forgets earlier painting, so that only this change can satisfy the wait below.
        paints.Painted = QRegion();
        c.Change();
        EXPECT_EQ(f.Label1->text(), c.Step) << c.What;
        EXPECT_EQ(f.ProcLabel->text(), c.Percent) << c.What;
        EXPECT_EQ(f.PacketLab->text(), c.Packet) << c.What;
        const QRegion part = c.Line ? QRegion(c.Line->geometry()) : QRegion(f.rect());
        // Runs events until no piece of the part is left unpainted; painting more than the part
        // also passes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (part - paints.Painted).isEmpty(); })) << c.What;
    }
}
