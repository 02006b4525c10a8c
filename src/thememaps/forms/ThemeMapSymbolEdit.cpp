/*
 * Runs the shared editor as tmtSymbol, a single-field kind, under its own title.
 */
#include "thememaps/forms/ThemeMapSymbolEdit.h"

TEditThemeMapSymbolForm::TEditThemeMapSymbolForm(QWidget *Owner) : TEditThemeMapForm(Owner, tmtSymbol)
{
    setObjectName(QStringLiteral("EditThemeMapSymbolForm"));
    setWindowTitle(QStringLiteral("Тематическая карта - символ"));
}
