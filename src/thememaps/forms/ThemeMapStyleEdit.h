#pragma once
// The style map editor: one field whose value ranges give the elements their styles.
#include "thememaps/forms/ThemeMapEditBase.h"

class TEditThemeMapStyleForm : public TEditThemeMapForm
{
public:
    explicit TEditThemeMapStyleForm(QWidget *Owner);
};
