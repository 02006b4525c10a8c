/*
 * Gives the shared style list the title, file filter and manager for lines.
 */
#include "styles/forms/spr_LineStyles.h"

TLineStylesForm::TLineStylesForm(QWidget *parent)
    : TStylesListFormOf(parent, QStringLiteral("Стили линий"), 330, 325, QStringLiteral("VL Lines (*.vll)"), LineStylesManadger)
{
    setObjectName(QStringLiteral("LineStylesForm"));
}
