/*
 * Sets up the shared cut-off task window in its heating variant.
 */
#include "analysis/damage/CommunTaskForm.h"

TCommunTaskForm::TCommunTaskForm(QWidget *Owner) : TCommunTaskBase(Owner, false)
{
    setObjectName(QStringLiteral("CommunTaskForm"));
    setWindowTitle(QStringLiteral("Авария на участке тепловой сети"));
}
