#pragma once
// The node card "Узел": the node's name and note.
#include "internal_schemes/cards/BasePassports.h"

class TTKS_UselForm : public TGostBasePassportForm
{
public:
    TTKS_UselForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
};
