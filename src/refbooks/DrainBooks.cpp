/*
 * Registers two drainage windows by name; each factory ignores its int argument and makes a new
 * dialog with the given Owner.
 */
#include "refbooks/DrainChastiForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "refbooks/VelocityForm.h"

void RegisterDrainBooks()
{
    RegisterRefBookWindow(QStringLiteral("TDrainChastiForm"), [](QWidget *Owner, int) -> QDialog * { return new TDrainChastiForm(Owner); });
    RegisterRefBookWindow(QStringLiteral("TVelocityForm"), [](QWidget *Owner, int) -> QDialog * { return new TVelocityForm(Owner); });
}
