#include "shell/SchemFormBase.h"

TSchemWindows SchemWindows;

void TSchemFormBase::InvalidateScreenRect(const TRect &R)
{
    if (R.Right > R.Left && R.Bottom > R.Top)
        DrawArea()->update(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top));
}

QList<TSchemFormBase *> OpenSchemForms()
{
    return SchemWindows.All ? SchemWindows.All() : QList<TSchemFormBase *>();
}

TSchemFormBase *ActiveSchemForm()
{
    return SchemWindows.Active ? SchemWindows.Active() : nullptr;
}
