#pragma once
// "Авария на участке тепловой сети": the cut-off task window of a heating pipe's damage.
#include "analysis/damage/CommunTaskBase.h"

class TCommunTaskForm : public TCommunTaskBase
{
public:
    explicit TCommunTaskForm(QWidget *Owner);
};
