/*
 * Connects the hooks of the main window and the settings to the contour, object and bookmark code,
 * so those callers need no direct link to it. The hooks are lambdas that look up the global
 * managers when called, not when installed. The active network and source travel both ways:
 * restored from the settings at one hook, gathered for saving at another.
 */
#include "model/forms/ObjectServices.h"
#include "model/forms/DopParamsForm.h"
#include "model/HotPoints.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/forms/HotPointsFrame.h"
#include "model/forms/ObjectsForm.h"
#include "platform/MessageBox.h"
#include "platform/PanelFrame.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"

void InstallObjectWindows()
{
    InstallDopParams();
    MainHooks.LoadKonturSchem = [] { LoadKonturSchem(); };
    MainHooks.ResetLoadedKonturs = [] { LoadKonts.Reset(); };
    MainHooks.ClearLoadedKontChilds = [] { LoadKonts.ChildKonts.clear(); };
    MainHooks.ShowObjectsForm = [](QWidget *Owner) {
        TObjectsForm form(Owner);
        return form.exec();
    };
    MainHooks.LoadHotPoints = [](QWidget *Panel) {
        HotPointsManadger.Tree = PanelFrame<THotPointsFrame>(Panel)->HotPointsVST;
        // a list that cannot be read is reported; the start goes on without it
        RunShowingErrors([] { HotPointsManadger.LoadHotPoints(); });
    };
    // Type numbers above 0 are converted to an object type; 0 or less means no source type, which
    // CollectWorkSpace stores back as 0.
    SettingsLinks.SetActiveIstok = [](int NetworkId, int IstokId, int IstokTip) {
        if (!ObjectsManadger)
            return;
        ObjectsManadger->ActiveNetwork.Id = NetworkId;
        ObjectsManadger->ActiveIstok.Id = IstokId;
        ObjectsManadger->ActiveIstok.aType = IstokTip > 0 ? GetObjTypeByTypeInd(IstokTip) : obNil;
    };
    // The capture takes the collector installed before this assignment, so earlier contributors
    // still run first. A source id of -1 is stored as 0.
    SettingsLinks.CollectWorkSpace = [others = SettingsLinks.CollectWorkSpace](TParamExtras &e) {
        CallHook(others, e);
        if (!ObjectsManadger)
            return;
        e.LastNetwork = ObjectsManadger->ActiveNetwork.Id;
        e.LastIstok = qMax(0, ObjectsManadger->ActiveIstok.Id);
        e.LastIstokTip = ObjectsManadger->ActiveIstok.aType != obNil ? ObjTypes()[ObjectsManadger->ActiveIstok.aType].TypeInd : 0;
    };
}
