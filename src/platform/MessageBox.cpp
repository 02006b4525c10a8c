/*
 * Carries a failure to the user: RunShowingErrors catches it, ErrorTextOf picks the words, and
 * ShowMessage hands them to the hook when one is set, else to a modal box.
 */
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

QString ErrorTextOf(const std::exception &e)
{
    if (const auto *text = dynamic_cast<const ETextError *>(&e))
        return text->Text();
    qCWarning(lcEvents) << "unexpected failure:" << e.what();
    return QStringLiteral("Непредвиденная ошибка программы. Подробности записаны в журнал.");
}

bool RunShowingErrors(const std::function<void()> &Work)
{
    try {
        Work();
        // False is returned after the message is dismissed; a throw not derived from
        // std::exception passes through to the caller.
        return true;
    } catch (const std::exception &e) {
        ShowMessage(ErrorTextOf(e));
    }
    return false;
}
