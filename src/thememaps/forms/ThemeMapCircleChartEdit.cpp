/*
 * Passes tmtCircleChart to the shared base, which builds the form, then sets the title.
 */
#include "thememaps/forms/ThemeMapCircleChartEdit.h"

TEditThemeMapCircleChartForm::TEditThemeMapCircleChartForm(QWidget *Owner) : TEditThemeMapForm(Owner, tmtCircleChart)
{
    setObjectName(QStringLiteral("EditThemeMapCircleChartForm"));
    setWindowTitle(QStringLiteral("Тематическая карта - круговая диаграмма"));
}
