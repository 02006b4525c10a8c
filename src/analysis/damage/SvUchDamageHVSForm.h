#pragma once
// The damage summary of a cold-water network.
#include "analysis/damage/SvUchDamageBase.h"

class TSvUchDamageHVSForm : public TSvUchDamageBase
{
    Q_OBJECT
public:
    explicit TSvUchDamageHVSForm(QWidget *Owner) : TSvUchDamageBase(Owner, true) {}
};
