#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApplication, "velmor.application", QtWarningMsg)

std::function<void(const QString &)> TApplication::UnhandledErrorHook;

namespace {
void Report(const QString &text)
{
    if (TApplication::UnhandledErrorHook)
        TApplication::UnhandledErrorHook(text);
    else
        ShowMessage(text);
}
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Without TZ the C library looks the system time zone up on disk at every conversion of a
    // local date-time; named, it is read once. An explicit TZ (even empty: UTC) stays.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    const QString general = QStringLiteral("Внутренняя ошибка программы. Операция не выполнена.");
    try {
        return QApplication::notify(receiver, event);
    } catch (const ETextError &e) {
        qCWarning(lcApplication) << "unhandled error:" << e.Text();
        Report(e.Text());
    } catch (const std::exception &e) {
        qCWarning(lcApplication) << "unhandled exception:" << e.what();
        Report(general);
    } catch (...) {
        qCWarning(lcApplication) << "unhandled exception of unknown type";
        Report(general);
    }
    return false;
}
