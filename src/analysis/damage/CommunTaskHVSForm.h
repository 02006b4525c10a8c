#pragma once
// "Авария на участке водопроводной сети": the cut-off task window of a water pipe's damage.
#include "analysis/damage/CommunTaskBase.h"

class TCommunTaskHVSForm : public TCommunTaskBase
{
public:
    explicit TCommunTaskHVSForm(QWidget *Owner);
};
