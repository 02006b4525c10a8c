// The loading window: the percentage changes once more than a point has gathered, steps from
// several threads add up, no steps show no progress.
#include "app/LogoForm.h"
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>

TEST(LogoForm, AQuarterPointStepChangesTheLabelOnEveryFifthStep)
{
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
    EXPECT_EQ(seen, (QStringList{"1%", "2%", "4%", "5%"}));
}

TEST(LogoForm, NoStepsShowNoProgressAndInitStartsAgain)
{
    TLogoForm f;
    f.Init(0);
    for (int i = 0; i < 10; ++i)
        f.UpdateProgress();
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(f.Proc, 0);
    f.Init(10);
    f.UpdateProgress();
    f.UpdateProgress();
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("20%"));
    f.Init(10);
    EXPECT_EQ(f.ProcLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(f.Proc_Old, 0);
}

TEST(LogoForm, StepsFromTwoThreadsAddUp)
{
    TLogoForm f;
    f.Init(20000);
    auto work = [&f] {
        for (int i = 0; i < 5000; ++i)
            f.UpdateProgress();
    };
    QThread *a = QThread::create(work);
    QThread *b = QThread::create(work);
    a->start();
    b->start();
    while (!a->wait(5) || !b->wait(5))
        QCoreApplication::processEvents();
    delete a;
    delete b;
    QCoreApplication::processEvents();
    EXPECT_NEAR(f.Proc, 50.0, 1e-6);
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
