#pragma once
// The simple damage record editor of a heating network.
#include "analysis/damage/UchDamEditBase.h"

class TUchDamEditForm : public TUchDamEditBase
{
public:
    explicit TUchDamEditForm(QWidget *Owner) : TUchDamEditBase(Owner, false) {}
};
