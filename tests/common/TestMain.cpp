#include "platform/Application.h"
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Tests run without a display unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Russian unless a test runs the executable again under another locale (VELMOR_TEST_LOCALE).
    const QByteArray locale = qgetenv("VELMOR_TEST_LOCALE");
    QLocale::setDefault(locale.isEmpty() ? QLocale(QLocale::Russian, QLocale::Russia)
                                         : QLocale(QString::fromLatin1(locale)));
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Вельмор - Клиент"));
    ::testing::InitGoogleTest(&argc, argv);
    // An exception that reaches the event loop fails the running test.
    TApplication::UnhandledErrorHook = [](const QString &text) { ADD_FAILURE() << "unhandled error: " << text.toStdString(); };
    return RUN_ALL_TESTS();
}
