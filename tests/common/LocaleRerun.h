#pragma once
// Runs tests of this test program again in a process of its own under another locale
// (VELMOR_TEST_LOCALE, which the test main reads).
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// The tests Filter picks, under Locale ("C"); skips when this run is already such a run, fails
// when the run does not end in Seconds or does not pass.
inline void RerunTestsUnderLocale(const QString &Filter, const QString &Locale, int Seconds)
{
    if (!qEnvironmentVariableIsEmpty("VELMOR_TEST_LOCALE"))
        GTEST_SKIP() << "already the run under another locale";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_TEST_LOCALE"), Locale);
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + Filter});
    ASSERT_TRUE(run.waitForFinished(Seconds * 1000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
}
