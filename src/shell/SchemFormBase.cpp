/*
 * Turns changed areas into repaints and looks up open schematic windows through hooks, giving an
 * empty list or null while those are unset.
 */
#include "shell/SchemFormBase.h"
#include <algorithm>

TSchemWindows SchemWindows;

void TSchemFormBase::FlushUpdateRect(const TRect &R)
{
    // Joining an all-zero rectangle would stretch the area to the origin. Pending (10,10,50,40)
    // with R (30,5,60,20) gives (10,5,60,40).
    const TRect &u = UpdateRect;
    InvalidateScreenRect(u == TRect{} ? R
                                      : TRect{std::min(u.Left, R.Left), std::min(u.Top, R.Top), std::max(u.Right, R.Right),
                                              std::max(u.Bottom, R.Bottom)});
    UpdateRect = TRect{};
}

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
