/*
 * Puts a valve switching event through the dialog hook and returns its answer.
 */
#include "shell/ArmSwitchEvent.h"
#include "platform/MessageBox.h"
#include <QString>

bool RecordArmSwitchEvent(const TArmSwitchEvent &Event)
{
    // Calling an empty std::function would throw, so this case becomes a message and a refusal.
    if (!ArmSwitchEvent) {
        ShowMessage(QStringLiteral("Журнал переключений недоступен: изменение степени открытия не может быть записано без события переключения."));
        return false;
    }
    return ArmSwitchEvent(Event);
}
