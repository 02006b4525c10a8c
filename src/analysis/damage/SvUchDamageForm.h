#pragma once
// The damage summary of a heating network.
#include "analysis/damage/SvUchDamageBase.h"

class TSvUchDamageForm : public TSvUchDamageBase
{
    Q_OBJECT
public:
    explicit TSvUchDamageForm(QWidget *Owner) : TSvUchDamageBase(Owner, false) {}
};
