#pragma once
// A drawing read from a CAD or plotter file, reduced to what a background shows: layers with
// colour and visibility, and flat entities (polylines, filled outlines, texts, points) in drawing
// units with Y upwards. Curves are already broken into vertices; block references are already
// expanded. Widget-free: the readers and their fuzz targets need Qt Core only.
#include <QString>
#include <vector>

struct TCadPoint
{
    double X = 0;
    double Y = 0;
};
using TCadPoints = std::vector<TCadPoint>;

// Extents in drawing units, Y upwards: Top >= Bottom for a non-empty drawing.
struct TCadRect
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    bool IsEmpty() const { return !(Right >= Left && Top >= Bottom); }
};

// One drawing layer: colour in the program's encoding (red in the low byte).
struct TCadLayer
{
    QString Name;
    int Color = 0xFFFFFF;
    bool Frozen = false;
    bool IsPlotting = true;
    bool Visible = true;
};

enum class TCadKind { Polyline, Fill, Text, Point };

struct TCadEntity
{
    TCadKind Kind = TCadKind::Polyline;
    int Layer = 0;
    int Color = -1;                  // program colour; -1 the layer's
    bool Closed = false;             // polylines
    std::vector<TCadPoints> Parts;   // a polyline's vertices (one part), a fill's rings, a point
    QString Text;                    // texts: lines separated by "\n"
    double Height = 0;               // texts
    double Angle = 0;                // texts, degrees counter-clockwise
};

class TCadDrawing
{
public:
    std::vector<TCadLayer> Layers;
    std::vector<TCadEntity> Entities;
    // Extents the file states; empty when it states none (Bounds() then measures).
    TCadRect Stated{0, -1, -1, 0};

    // The layer of that name (case-insensitive), added with the given colour when missing.
    int LayerIndex(const QString &Name, int Color = 0xFFFFFF);
    // The stated extents, or the bounds of every entity's vertices; empty for an empty drawing.
    TCadRect Extents() const;
    // The bounds of every entity's vertices (texts by their insertion point).
    TCadRect Bounds() const;
    // Entities per layer, by layer index.
    std::vector<int> CountsPerLayer() const;
};

// Circle or arc as vertices: centre, radius, start and end angle in degrees counter-clockwise
// (a whole circle for equal angles), at most MaxSegs segments per turn.
void AppendArc(TCadPoints &Out, TCadPoint C, double R, double StartDeg, double EndDeg, int MaxSegs = 72);
