#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

Q_LOGGING_CATEGORY(lcEvents, "velmor.events")

std::function<void(const QString &)> MessageHook;

void ShowMessage(const QString &text)
{
    if (MessageHook) {
        MessageHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool RunShowingErrors(const std::function<void()> &Work)
{
    try {
        Work();
        return true;
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    } catch (const std::exception &e) {
        qCWarning(lcEvents) << "unexpected failure:" << e.what();
        ShowMessage(QStringLiteral("Непредвиденная ошибка программы. Подробности записаны в журнал."));
    }
    return false;
}
