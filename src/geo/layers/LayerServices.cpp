/*
 * Connects the layer manager to the main program through hooks. Loading builds a manager over the
 * panel's frame, freeing drops it, and a change of coordinate system is passed on to it. All three
 * share the global LayersManadger, which is null while no layers are loaded.
 */
#include "geo/layers/LayerServices.h"
#include "geo/SystemCoordinates.h"
#include "geo/layers/VLLayers.h"
#include "geo/layers/VLLayersFrame.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"

#include <QVBoxLayout>

namespace {

void FreeLayers()
{
    delete LayersManadger;
    LayersManadger = nullptr;
}

// The panel's frame, made on first use.
TLayersFrame *LayersFrameIn(QWidget *Panel)
{
    if (auto *f = Panel->findChild<TLayersFrame *>())
        return f;
    auto *lay = qobject_cast<QBoxLayout *>(Panel->layout());
    if (!lay) {
        // A widget holds one layout at a time, so one of another kind must go before a box layout
        // can be set.
        delete Panel->layout();
        lay = new QVBoxLayout(Panel);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    auto *frame = new TLayersFrame(Panel);
    lay->addWidget(frame);
    return frame;
}

} // namespace

void InstallLayerServices()
{
    MainHooks.LoadLayers = [](QWidget *Panel) {
        // The old manager goes first, because the frame and its tree are reused by the new one.
        FreeLayers();
        TLayersFrame *frame = LayersFrameIn(Panel);
        LayersManadger = new TVLLayersManadger(frame->GetTree(), &frame->LayersIL, &frame->LayersDisIL);
        // a tree that cannot be read is reported; the start goes on without it
        RunShowingErrors([] { LayersManadger->Load(); });
        frame->UpdateButtons();
    };
    // The capture keeps the previously installed hook, which runs after the layers are freed.
    MainHooks.FreeSchemResources = [others = MainHooks.FreeSchemResources] {
        FreeLayers();
        CallHook(others);
    };
    SystemCoordServices.ReprojectSteps.Layers = [](const TSystemCoord &OldSC, TSystemCoord &NewSC) {
        if (LayersManadger)
            LayersManadger->Reproject(OldSC, NewSC);
    };
}
