#pragma once
// The pie chart editor: an ordered list of numeric fields, one slice each.
#include "thememaps/forms/ThemeMapEditBase.h"

class TEditThemeMapCircleChartForm : public TEditThemeMapForm
{
public:
    explicit TEditThemeMapCircleChartForm(QWidget *Owner);
};
