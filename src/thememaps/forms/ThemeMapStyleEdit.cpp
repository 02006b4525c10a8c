/*
 * Runs the shared editor as tmtStyle, a kind for which MultiField is false.
 */
#include "thememaps/forms/ThemeMapStyleEdit.h"

TEditThemeMapStyleForm::TEditThemeMapStyleForm(QWidget *Owner) : TEditThemeMapForm(Owner, tmtStyle)
{
    setObjectName(QStringLiteral("EditThemeMapStyleForm"));
    setWindowTitle(QStringLiteral("Тематическая карта - стиль"));
}
