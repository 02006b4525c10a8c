/*
 * Fills three application hooks that share the global LayersManadger: loading replaces it, closing
 * deletes it, and a coordinate-system change goes through it while it exists.
 */
#include "layers/LayerServices.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "platform/MessageBox.h"
#include "platform/PanelFrame.h"
#include "shell/MainHooks.h"

#include <QVBoxLayout>

namespace {

// Deleting null does nothing, so this also serves the first load and a repeated close.
void FreeLayers()
{
    delete LayersManadger;
    LayersManadger = nullptr;
}

} // namespace

void InstallLayerServices()
{
    MainHooks.LoadLayers = [](QWidget *Panel) {
        FreeLayers();
        TLayersFrame *frame = PanelFrame<TLayersFrame>(Panel);
        LayersManadger = new TVLLayersManadger(frame->GetTree(), &frame->LayersIL, &frame->LayersDisIL);
        // a tree that cannot be read is reported; the start goes on without it
        RunShowingErrors([] { LayersManadger->Load(); });
        frame->UpdateButtons();
    };
    // The capture copies the earlier hook before the assignment replaces it, so it still runs,
    // after the layers are freed.
    MainHooks.FreeSchemResources = [others = MainHooks.FreeSchemResources] {
        FreeLayers();
        CallHook(others);
    };
    SystemCoordServices.ReprojectSteps.Layers = [](const TSystemCoord &OldSC, TSystemCoord &NewSC) {
        if (LayersManadger)
            LayersManadger->Reproject(OldSC, NewSC);
    };
}
