#pragma once
// The relief layer's background: its terrain model, read from the layer row with the layer and
// stored back by the triangulation dialog.
#include "geo/terrain/VLDelaunayTriangle.h"
#include "layers/LayerBackground.h"

class TReliefBackground : public TLayerBackground
{
public:
    TDelaunayTriangle Triangulate;

    // Reads "Params" under the wait window; a damaged text is reported on the message line and
    // what decoded stays.
    void LoadFromBase(TClientDataSet &DataSet) override;
    void Draw(const TSchemViewParams &ViewParams, int GScale) override;
    void Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC) override;
    double GetZ(double X, double Y) const override;
    // Stores the settings and the mesh into the layer row; false, after telling the user, when
    // the mesh cannot be stored whole or the server refuses it.
    bool SaveToBase();
};

// Installs the relief kind: its background, its dialog, the build's progress in the wait window.
void InstallTerrain();
