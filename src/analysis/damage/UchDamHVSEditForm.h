#pragma once
// The simple damage record editor of a cold-water network.
#include "analysis/damage/UchDamEditBase.h"

class TUchDamHVSEditForm : public TUchDamEditBase
{
public:
    explicit TUchDamHVSEditForm(QWidget *Owner) : TUchDamEditBase(Owner, true) {}
};
