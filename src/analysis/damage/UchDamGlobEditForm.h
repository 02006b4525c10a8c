#pragma once
// The damage card of a heating network's record.
#include "analysis/damage/UchDamGlobEditBase.h"

class TUchDamGlobEditForm : public TUchDamGlobEditBase
{
public:
    explicit TUchDamGlobEditForm(QWidget *Owner) : TUchDamGlobEditBase(Owner, false) {}
};
