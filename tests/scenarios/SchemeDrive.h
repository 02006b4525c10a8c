#pragma once
// Internal schemes as the user opens them from the schematic.
#include "ScenarioKit.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "shell/Globals.h"

// The element brought into view, its menu's "Открыть схему" chosen; the scheme's window once it
// is shown, none when the menu or the window does not come.
inline TElemSchemForm *OpenSchemeFromMenu(TScenario &S, const TSchemObject *owner)
{
    S.Bring(owner);
    {
        TMenuDriver menu(QStringLiteral("Открыть схему"));
        S.Click(S.CentreOfElem(owner), Qt::RightButton);
        menu.Wait();
        if (!menu.Seen)
            return nullptr;
    }
    TScenario::Until([&] { return TElemSchemForm::FindOpen(owner->Id(), CurrObjectId) != nullptr; });
    TElemSchemForm *w = TElemSchemForm::FindOpen(owner->Id(), CurrObjectId);
    if (w)
        TScenario::Until([w] { return w->isVisible(); });
    return w;
}
