/*
 * Connects the raster layers to the rest of the program by filling its tables of callbacks.
 * InstallRastr registers how each raster layer kind is made and edited, and hands the schematic
 * window the hooks for the editing mode, its points and its menu. The hooks stay installed while
 * RastrEditObject comes and goes, so they test it at each call. The menu and the hooks work on
 * that same object: clicks add points to it, and the menu picks, transforms, stores or restores
 * the image.
 */
#include "geo/raster/forms/RastrInstall.h"
#include "geo/forms/GeoCod.h"
#include "geo/raster/RastrBGND.h"
#include "geo/raster/RastrTile.h"
#include "geo/raster/forms/EditRastr.h"
#include "geo/raster/forms/EditTileLayer.h"
#include "geo/raster/forms/EditWMSLayer.h"
#include "geo/raster/forms/RastrEditMode.h"
#include "geo/raster/forms/RastrLayerFiles.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schemcore/SchemViewParams.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include "platform/core/IniFile.h"

#include <QMenu>

namespace {

void UpdateSchemWindows()
{
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

// The tile layer reads its stored settings again after the dialog stored them.
void ReloadLayer(TVLLayer &Layer)
{
    TClientDataSet &ds = OpenLayerRow(Layer.Id());
    TCloseOnExit close{ds};
    Layer.LoadFromBase(ds);
}

void ShowRastrMenu(TSchemForm *Form, QPoint GlobalPos)
{
    // The object is remembered here so that it can be compared with the global one after the menu
    // closes.
    TEditRastrObject *o = RastrEditObject;
    if (!o || !Form || !Form->ViewParams())
        return;
    // The click goes from screen to drawing area to model coordinates before the menu opens, so
    // the pick uses the place clicked and not where the pointer ends up.
    const QPoint local = Form->DrawArea()->mapFromGlobal(GlobalPos);
    const TRealPoint P = Form->ViewParams()->ScreenToLocal(double(local.x()), double(local.y()));
    QMenu menu(Form);
    menu.setObjectName(QStringLiteral("RastrPopMenu"));
    QAction *edit = menu.addAction(QStringLiteral("Редактировать"));
    QAction *transform = menu.addAction(QStringLiteral("Преобразовать"));
    QAction *save = menu.addAction(QStringLiteral("Сохранить"));
    QAction *cancel = menu.addAction(QStringLiteral("Отмена"));
    const bool picked = o->Picked();
    // Picking is offered only while nothing is picked; the other three entries need a picked
    // image.
    edit->setEnabled(!picked);
    for (QAction *a : {transform, save, cancel})
        a->setEnabled(picked);
    QAction *chosen = menu.exec(GlobalPos);
    // exec runs its own event loop, in which the mode can be switched off and the edit object
    // freed. The comparison with the global pointer keeps the code below from using a freed
    // object.
    if (!chosen || RastrEditObject != o)
        return;
    if (chosen == edit) {
        if (!o->GetRastr(P))
            ShowMessage(QStringLiteral("Файл не обнаружен!"));
    } else if (chosen == transform) {
        o->TransformRastr();
        UpdateSchemWindows();
    } else if (chosen == save) {
        if (!o->SaveTransform())
            ShowMessage(QStringLiteral("Файл не был сохранен!"));
        UpdateSchemWindows();
    } else if (chosen == cancel) {
        o->CancelTransform();
    }
}

} // namespace

void InstallRastr()
{
    LayerBackgroundKinds.Make[ltRastrBgnd] = [] { return std::make_unique<TRastrBGND>(); };
    LayerBackgroundKinds.Edit[ltRastrBgnd] = [](TVLLayer &Layer, QWidget *Owner) {
        auto *b = dynamic_cast<TRastrBGND *>(Layer.Background());
        if (!b)
            return;
        // This window is modeless, so it lives on the heap and deletes itself on closing. Layer
        // and background are handed over as plain pointers before show, because the first show
        // fills the list from them.
        auto *f = new TRastrLayerFilesForm(Owner);
        f->Layer = &Layer;
        f->rastr_BGND = b;
        f->show();
    };
    LayerBackgroundKinds.Edit[ltTile] = [](TVLLayer &Layer, QWidget *Owner) {
        // A modal dialog can live on the stack. Only mrYes leads to a reload, so closing it in
        // another way leaves the layer as it was.
        TEditTileLayerForm f(Owner);
        f.Id = Layer.Id();
        if (f.exec() == TLayerDialog::mrYes) {
            ReloadLayer(Layer);
            UpdateSchemWindows();
        }
    };
    LayerBackgroundKinds.Make[ltTile] = [] { return std::make_unique<TRastrBGND_Tile>(); };
    LayerBackgroundKinds.Make[ltWMS] = [] { return std::make_unique<TRastrBGND_WMS>(); };
    LayerBackgroundKinds.Edit[ltWMS] = [](TVLLayer &Layer, QWidget *Owner) {
        TEditWMSLayerForm f(Owner);
        f.Id = Layer.Id();
        if (f.exec() == TLayerDialog::mrYes) {
            ReloadLayer(Layer);
            UpdateSchemWindows();
        }
    };
    InstallGeoCod();
    // the local settings file: [Rastr] TileCacheMB
    TileCacheLimitMB = [] { return OpenClientIni()->ReadInteger(QStringLiteral("Rastr"), QStringLiteral("TileCacheMB"), 1024); };
    // For a background that is not a TRastrBGND the cast gives null; the mode is then still
    // switched, but no edit object is made.
    SetRastrEditMode = [](TLayerBackground *b, bool Active) { SetRastrEditModeFor(dynamic_cast<TRastrBGND *>(b), Active); };
    SchemHooks.RastrEditing = [] { return RastrEditObject != nullptr; };
    SchemHooks.PaintRastrPoints = [](const TSchemViewParams &vp) {
        if (RastrEditObject)
            RastrEditObject->Draw(vp);
    };
    SchemHooks.RastrDeleteLastPoint = [] {
        if (RastrEditObject)
            RastrEditObject->DeleteLastPoint();
    };
    SchemHooks.RastrAddPoint = [](const TRealPoint &P) {
        // False tells the caller that the click was not taken as a point, which is the case until
        // an image has been picked.
        if (!RastrEditObject || !RastrEditObject->Picked())
            return false;
        RastrEditObject->AddPoint(P);
        return true;
    };
    SchemHooks.ShowRastrMenu = ShowRastrMenu;
    // A request counts only while it is active and its form still exists, so a form closed while
    // waiting no longer claims the click.
    SchemHooks.RastrPointWaited = [] { return RastrPickRequest.Active && !RastrPickRequest.Form.isNull(); };
    SchemHooks.RastrPointPicked = [](const TRealPoint &P) { SetOporPointFromSchem(RastrPickRequest, P); };
}
