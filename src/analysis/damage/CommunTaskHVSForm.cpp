/*
 * Sets up the shared cut-off task window in its water pipe variant.
 */
#include "analysis/damage/CommunTaskHVSForm.h"

TCommunTaskHVSForm::TCommunTaskHVSForm(QWidget *Owner) : TCommunTaskBase(Owner, true)
{
    setObjectName(QStringLiteral("CommunTaskHVSForm"));
    setWindowTitle(QStringLiteral("Авария на участке водопроводной сети"));
}
