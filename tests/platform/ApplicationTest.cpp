// An exception that leaves an event handler, a timer or a queued call stops at the application
// object: its text is shown and the program goes on.
#include "platform/Application.h"
#include "platform/SocketConnection.h"
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw EConnectionError(QStringLiteral("Связь с сервером прервана: Сервер закрыл соединение"));
        return QObject::event(e);
    }
};

} // namespace

TEST(Application, ExceptionsStopAtTheEventLoopWithTheirText)
{
    QStringList shown;
    const auto saved = TApplication::UnhandledErrorHook;
    TApplication::UnhandledErrorHook = [&](const QString &text) { shown << text; };

    Thrower t;
    QEvent e(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
    QTimer::singleShot(0, [] { throw std::runtime_error("vector::_M_range_check"); });
    QMetaObject::invokeMethod(&t, [] { throw 42; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    TApplication::UnhandledErrorHook = saved;
    EXPECT_EQ(shown, (QStringList{"Связь с сервером прервана: Сервер закрыл соединение",
                                  "Внутренняя ошибка программы. Операция не выполнена.",
                                  "Внутренняя ошибка программы. Операция не выполнена."}));
}
