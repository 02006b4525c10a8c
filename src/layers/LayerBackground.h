#pragma once
// What a background layer (drawing, rasters, tiles, WMS, relief) holds: its settings, read from
// the layer row's "Params", and the background drawn from them. A kind whose background module
// is not installed keeps the settings text as read and draws nothing.
#include <QRegion>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QColor;
class QPainter;
class QRect;
class QWidget;
class TClientDataSet;
class TSystemCoord;
class TVLLayer;
struct TSchemViewParams;

class TLayerBackground
{
public:
    TLayerBackground() = default;
    virtual ~TLayerBackground();
    TLayerBackground(const TLayerBackground &) = delete;
    TLayerBackground &operator=(const TLayerBackground &) = delete;

    int Id = 0; // the owning layer's id

    // Reads the settings from field "Params" of the current row: the text is kept as it is; one
    // that is not a JSON object is reported on the message line.
    virtual void LoadFromBase(TClientDataSet &DataSet);
    virtual void Draw(const TSchemViewParams &ViewParams, int GScale);
    // The view's pixels (device coordinates) a Draw of this view right after will paint with
    // opaque pixels of its own, whatever was under them; none by default. A kind may get ready
    // for that Draw here (the tiles look up the view's tiles once for both).
    virtual QRegion OpaqueCover(const TSchemViewParams &ViewParams, int GScale);
    virtual void Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC);
    // The terrain height at a world point; 0 where there is none (every kind but the relief).
    virtual double GetZ(double X, double Y) const;
    // The settings text as read; empty before the row is read.
    const QString &ParamsText() const { return fParams; }

protected:
    QString fParams;
};

// Clears Clip to Color except the part Covered: the view's clear before its backgrounds draw.
void FillUncovered(QPainter &Painter, const QRect &Clip, const QRegion &Covered, const QColor &Color);

// Layer kinds, as stored in "Tip".
enum : int { ltElems = 0, ltVectBgnd = 1, ltRastrBgnd = 2, ltTile = 3, ltWMS = 4, ltRelief = 5 };
constexpr int LayerKindsCount = 6;

// What the background modules install for their kind (index = kind; the element kind's entries
// stay empty). A kind without a maker gets the settings-keeping background above; a kind without
// a dialog cannot be edited.
struct TLayerBackgroundKinds
{
    std::array<std::function<std::unique_ptr<TLayerBackground>()>, LayerKindsCount> Make;
    std::array<std::function<void(TVLLayer &Layer, QWidget *Owner)>, LayerKindsCount> Edit;
};
extern TLayerBackgroundKinds LayerBackgroundKinds;

// The raster-editing mode of the schematic windows: switched off (none, false) whenever another
// layer becomes active, and on for the background of an activated raster layer.
extern std::function<void(TLayerBackground *RastrBGND, bool Active)> SetRastrEditMode;
