/*
 * Passes tmtBarChart to the shared base, which builds the form, then sets the title.
 */
#include "thememaps/forms/ThemeMapBarChartEdit.h"

TEditThemeMapBarChartForm::TEditThemeMapBarChartForm(QWidget *Owner) : TEditThemeMapForm(Owner, tmtBarChart)
{
    setObjectName(QStringLiteral("EditThemeMapBarChartForm"));
    setWindowTitle(QStringLiteral("Тематическая карта - столбиковая диаграмма"));
}
