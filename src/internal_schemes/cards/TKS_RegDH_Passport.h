#pragma once
// The differential pressure regulator card "Регулятор перепада давления" of chamber schemes: the
// regulator card with the differential instead of the outlet head and no side; a save leaves the
// element without symbol codes.
#include "internal_schemes/cards/TKS_Reg_Passport.h"

class TTKS_RegDHForm : public TTKS_RegForm
{
public:
    TTKS_RegDHForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

protected:
    void UpdateElement() override;
};
