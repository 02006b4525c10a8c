#pragma once
// The bar chart editor: an ordered list of numeric fields, one bar each.
#include "thememaps/forms/ThemeMapEditBase.h"

class TEditThemeMapBarChartForm : public TEditThemeMapForm
{
public:
    explicit TEditThemeMapBarChartForm(QWidget *Owner);
};
