/*
 * Connects the terrain model Triangulate to the layer system. The row's settings text is loaded
 * into the model, and drawing, reprojection and height queries are passed on to it; SaveToBase
 * turns the model back into text and stores it in the row. InstallTerrain registers the maker, the
 * edit dialog and the progress hooks of the relief kind.
 */
#include "layers/ReliefBackground.h"
#include "layers/VLLayers.h"
#include "layers/VLTriangulateParams.h"
#include "layers/VLTriangulateProfile.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"

#include <QApplication>
#include <QPainter>

void TReliefBackground::LoadFromBase(TClientDataSet &DataSet)
{
    const TField *f = DataSet.FindField(QStringLiteral("Params"));
    // The text is kept before it is parsed, so settings that fail to load are still there as read.
    fParams = f ? f->AsString() : QString();
    Triangulate.Id = Id;
    QString error;
    bool ok = true;
    {
        TWaitScope wait;
        ok = Triangulate.LoadParams(fParams, &error);
    }
    if (!ok)
        AddMessageLine(QStringLiteral("Слой рельефа (Id %1): %2").arg(Id).arg(error));
}

void TReliefBackground::Draw(const TSchemViewParams &ViewParams, int)
{
    if (!ViewParams.Cnv)
        return;
    // The right and bottom of ClipR are taken as exclusive, while a QRect made from two points
    // includes both, hence the - 1: Left 0 and Right 100 give a width of 100.
    const TRect &c = ViewParams.ClipR;
    Triangulate.Draw(*ViewParams.Cnv, ViewParams.dScale, ViewParams.DeltaX, ViewParams.DeltaY,
                     QRect(QPoint(c.Left, c.Top), QPoint(c.Right - 1, c.Bottom - 1)));
}

void TReliefBackground::Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC)
{
    Triangulate.Reproject(SrcSC, DestSC);
}

double TReliefBackground::GetZ(double X, double Y) const
{
    return Triangulate.GetZ(X, Y);
}

bool TReliefBackground::SaveToBase()
{
    QString error, text;
    {
        TWaitScope wait;
        text = Triangulate.ParamsText(&error);
    }
    if (!error.isEmpty()) {
        ShowMessage(error);
        return false;
    }
    TClientDataSet &ds = OpenLayerRow(Triangulate.Id);
    TCloseOnExit close{ds};
    if (ds.IsEmpty()) {
        ShowMessage(QStringLiteral("Ошибка при сохранении!"));
        return false;
    }
    ds.Edit();
    ds.FieldByName(QStringLiteral("Params")).SetAsString(text);
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка при сохранении!"))) {
        ds.CancelUpdates();
        return false;
    }
    // Replaced only once the row is stored, so after a failed save ParamsText still gives the
    // earlier text.
    fParams = text;
    return true;
}

void TVLReliefLayer::CreateProfile(const TRealPointsArr &_Points) const
{
    const auto *b = dynamic_cast<const TReliefBackground *>(Background());
    if (!b)
        return;
    TProfileForm f(QApplication::activeWindow());
    f.CreateProfile(b->Triangulate.GetProfile(_Points));
    f.exec();
}

void InstallTerrain()
{
    LayerBackgroundKinds.Make[ltRelief] = [] { return std::make_unique<TReliefBackground>(); };
    LayerBackgroundKinds.Edit[ltRelief] = [](TVLLayer &Layer, QWidget *Owner) {
        if (auto *b = dynamic_cast<TReliefBackground *>(Layer.Background())) {
            // SaveToBase finds its row by this id, so it is set before the dialog can save.
            b->Triangulate.Id = Layer.Id();
            TTriangulateParamsForm f(Owner);
            f.Background = b;
            f.exec();
        }
        if (MainServices.UpdateSchemWindows)
            MainServices.UpdateSchemWindows();
    };
    // The bar moves in a hundred steps: a repaint per point would cost more than the build.
    static int chunk = 1, count = 0;
    // Start has to run before each build, since it resets the counters Step shares. A Max of 1000
    // gives a chunk of 10, so every tenth Step moves the bar by 10; below 200 the chunk is 1 and
    // each Step moves it.
    TerrainProgress.Start = [](int Max) {
        chunk = std::max(1, Max / 100);
        count = 0;
        SetWaitProgressMax(Max);
    };
    TerrainProgress.Step = [] {
        if (++count % chunk == 0)
            StepWaitProgress(chunk);
    };
}
