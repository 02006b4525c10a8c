/*
 * Gives the shared style list its fill-style title, file filter and manager, then sets the
 * tooltips of the base's create, edit and delete buttons.
 */
#include "styles/forms/spr_FillStyles.h"

TFillStylesForm::TFillStylesForm(QWidget *parent)
    : TStylesListFormOf(parent, QStringLiteral("Стили заливки"), 330, 290, QStringLiteral("VL Fills (*.vlf)"), FillStylesManadger)
{
    setObjectName(QStringLiteral("FillStylesForm"));
    AddBtn->setToolTip(QStringLiteral("Создать новый стиль"));
    EditBtn->setToolTip(QStringLiteral("Редактировать выбраный стиль заливки"));
    DelBtn->setToolTip(QStringLiteral("Удалить выбраный стиль"));
}
