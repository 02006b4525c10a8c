#pragma once
// Export of the network schematic to one DXF drawing: the export settings passed to every
// exporter, the layer list of the export window, the routines through which the element classes
// and the labels add entities, and the drawing run itself. The object arrays and the label
// manager export through ExportDXFLinks, which they fill at start-up.
#include "exchange/DXFExport.h"
#include "geo/VLGeometry.h"
#include "schemcore/ObjTypeParams.h"

#include <QString>
#include <QVector>
#include <functional>

struct TDXFExportParams
{
    long double IRL = 0;
    long double IRT = 0;
    double Scale = 1; // factor on schematic coordinates
    double dX = 0;    // subtracted after scaling
    double dY = 0;
    bool IsCurrentFile = false;
    bool IsLayerColor = false; // exporters draw with the layer colour instead of their own
    int AreaType = 0;          // 0 whole schematic, 1 active contour (texts always), 2 selected
};

// One exportable element type of the export window.
struct TExpLayerRec
{
    QString Name; // DXF layer name, initially the type's caption
    int Color = 0;
    bool IsExport = true;
    bool IsFill = true; // filled areas as hatches
    TObjType ObjType = obNil;
};

// The window's layer list (rebuilt each time it is shown) and the file chosen last.
extern QVector<TExpLayerRec> ExpLayers;
extern QString ExpFileName;

// Line types of every drawing: name and pattern (dashes positive, gaps negative, 0 a dot).
struct TDXFLineType
{
    const char *Name;
    std::vector<double> Pattern;
};
const std::vector<TDXFLineType> &DXFLineTypes();

// Schematic point (X, Y) to the drawing: (X * Scale - dX, dY - Y * Scale, 0).
void SchemToDXFPoint(TFPoint &P, const TDXFExportParams &Params, double X, double Y);
// Converts (X, Y) and appends it to the first vertex list of Data; its index in that list.
int AddDXFPoint(TdxfExportData &Data, const TDXFExportParams &Params, double X, double Y);
// Drops the vertex lists of Data.
void FreeDXFPoints(TdxfExportData &Data);
// One caption as a DXF text at the element's position (X, Y) plus the caption's offset: one text
// height further down when Angle is 0, else the text's width. Flag is not used.
void AddDXFText(TsgDXFExport &DXF, const TDXFExportParams &Params, const QString &Text, int Flag, float X, float Y,
                float xCap, float yCap, int Angle, const QString &FontName, int FontHeight, int Color);

// What the export needs of the object model and the labels; unset entries export nothing (an
// unset active network counts as none).
struct TExportDXFLinks
{
    std::function<int()> ActiveNetworkId;
    // Lower-left corner of the whole schematic: least X and least Y of all element positions.
    std::function<TRealPoint()> GetSchemLeftPoint;
    // The object arrays' ExportDXF: the visible elements of the type within Params.AreaType.
    std::function<void(TObjType Type, TsgDXFExport &DXF, const TDXFExportParams &Params, int Clr, bool isFill)>
        ObjectsArrExportDXF;
    // The label manager's ExportDXF: one layer per active label set.
    std::function<void(TsgDXFExport &DXF, const TDXFExportParams &Params, int Clr, bool isFill)> LabelsExportDXF;
};
extern TExportDXFLinks ExportDXFLinks;

// One record per type of the paint order that the active network allows, with the defaults.
QVector<TExpLayerRec> MakeExpLayers();

// Writes the drawing: line types, layer "0", one layer per record with IsExport in list order
// filled by its object array, then the labels; false with Error when an exporter or the file
// fails (no file is left then).
bool ExportDXFDrawing(const QString &FileName, const TDXFExportParams &Params, TAutoCADVersion Version,
                      const QVector<TExpLayerRec> &Layers, QString &Error);
