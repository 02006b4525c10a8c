#pragma once
// The symbol map editor: one field whose value ranges put marker symbols on the elements.
#include "thememaps/forms/ThemeMapEditBase.h"

class TEditThemeMapSymbolForm : public TEditThemeMapForm
{
public:
    explicit TEditThemeMapSymbolForm(QWidget *Owner);
};
