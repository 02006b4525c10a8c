#include "internal_schemes/cards/TKS_RegDH_Passport.h"
#include "internal_schemes/model/GostElement.h"

TTKS_RegDHForm::TTKS_RegDHForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TTKS_RegForm(Owner, AParent, _ViewMode, true)
{
}

void TTKS_RegDHForm::UpdateElement()
{
    // Only the uncoded figures of its symbol are drawn.
    if (auto *e = dynamic_cast<TGostElement *>(Element))
        e->ClearSymbolCods();
}
