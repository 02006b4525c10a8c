#pragma once
// The damage card of a cold-water network's record; it stays on top of the other windows.
#include "analysis/damage/UchDamGlobEditBase.h"

class TUchDamGlobHVSEditForm : public TUchDamGlobEditBase
{
public:
    explicit TUchDamGlobHVSEditForm(QWidget *Owner) : TUchDamGlobEditBase(Owner, true) {}
};
