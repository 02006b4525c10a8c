#pragma once
// A vector background: a drawing file (DXF, HP-GL, SVG) shown under the schematic, scaled,
// shifted and turned, with the drawing's own layers switched on or off. The settings live in the
// layer row's "Params": {"Path", "Scale", "X", "Y", "Ang", "Layers": [{"Ind", "Vis"}, ...]}.
#include "geo/vector/VectDrawing.h"
#include "layers/LayerBackground.h"

#include <QString>
#include <memory>
#include <vector>

// One drawing layer as the settings window lists it.
struct TLayers
{
    QString Name;
    int Color = 0;
    int Layer = 0; // position in the drawing's layer list
    bool Frozen = false;
    bool IsPlotting = true;
    bool Visible = true;
};

class TVectPodl : public TLayerBackground
{
public:
    TVectPodl();
    ~TVectPodl() override;

    const QString &Path() const { return fPath; }
    // A new path loads its drawing (under the wait window); a failure is reported on the message
    // panel and the background then draws nothing.
    void SetPath(const QString &Value);
    double Angle() const { return fAngle; }
    // Degrees counter-clockwise; applied whenever the drawing is drawn.
    void SetAngle(double Value) { fAngle = Value; }

    double Scale = 100; // below 5 a plain factor, from 5 on a percentage
    int XOffSet = 0;    // metres
    int YOffSet = 0;

    // The loaded drawing; none without one.
    TVectDrawing *Img() const { return fImg.get(); }

    // Reads the settings of the current row; the same text read again changes nothing.
    void LoadFromBase(TClientDataSet &DataSet) override;
    // Reads the stored settings from the server again (the layer's row).
    void LoadFromBase();
    // Applies a settings text; false (with the message-panel line) when it is not readable.
    bool LoadParams(const QString &Text);
    // The settings as compact JSON.
    QString ParamsJSON() const;
    // Stores the settings into the layer's row; false, with the message shown, on a refusal.
    bool SaveToBase();
    void Draw(const TSchemViewParams &ViewParams, int GScale) override;

    // One entry per drawing layer in the drawing's order; empty without a drawing.
    void GetLayers(std::vector<TLayers> &Layers) const;
    void SetLayerVisible(int Layer, bool Visible);
    // Left and top of the drawing's extents (turned by the angle); false without a drawing.
    bool GetLeftConer(double &L, double &T) const;
    // The factor from drawing units to pixels at a view scale.
    double Factor(double dScale) const;

private:
    void LoadDrawing();
    QString fPath;
    double fAngle = 0;
    std::unique_ptr<TVectDrawing> fImg;
};
