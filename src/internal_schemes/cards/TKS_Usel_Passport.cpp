/*
 * Sets the title only; the base card supplies fields and behaviour.
 */
#include "internal_schemes/cards/TKS_Usel_Passport.h"

TTKS_UselForm::TTKS_UselForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Узел"));
}
