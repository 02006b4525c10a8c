#pragma once
// Our DXF writer: ASCII drawings of AutoCAD R14 or R2000 with line types, coloured layers and
// the entities the exporters add (polylines, hatches, lines, circles, texts). Texts and names
// are written in windows-1251 ($DWGCODEPAGE ANSI_1251); a character the code page lacks is
// written as \U+XXXX. Colours are given as the program's colours (red in the low byte) and
// written as the nearest AutoCAD colour index; colour 0 is written as the near-black 0x1E1E1E.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

enum TAutoCADVersion { acR14, acR2000 };

struct TFPoint
{
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool operator==(const TFPoint &) const = default;
};

// One entity as the exporters fill it. Vertices of polylines and hatches go into the first
// vertex list of Points.
struct TdxfExportData
{
    int Flags = 0;          // polyline: 1 closed
    QString Style;          // line type name; empty or unregistered: the layer's
    int Color = 0;          // the program's colour
    double Thickness = 0;
    double Rotation = 0;    // texts, degrees
    double GlobalWidth = 0; // polylines
    QString Text;
    TFPoint Point;          // text insertion point, circle centre
    TFPoint Point1, Point2; // line ends
    double Radius = 0;      // circles and circular hatches
    std::vector<std::vector<TFPoint>> Points;
    int HAlign = 0;
    int VAlign = 0;
    double FHeight = 0;     // text height
};

// A layer: name and the program's colour.
class TsgExpDXFLayer
{
public:
    explicit TsgExpDXFLayer(const QString &Name) : fName(Name) {}
    void SetColor(int Color) { fColor = Color; }
    QString Name() const { return fName; }
    int Color() const { return fColor; }

private:
    QString fName;
    int fColor = 0;
};

class TsgDXFExport
{
public:
    TsgDXFExport();
    ~TsgDXFExport();
    TsgDXFExport(const TsgDXFExport &) = delete;
    TsgDXFExport &operator=(const TsgDXFExport &) = delete;

    void SetAutoCADVer(TAutoCADVersion Version) { fVersion = Version; }
    TAutoCADVersion AutoCADVer() const { return fVersion; }
    // A line type of dashes (positive), gaps (negative) and dots (0); a second one of the same
    // name replaces the first.
    void AddLType(const QString &Name, const std::vector<double> &Pattern);
    // Makes the layer of that name current, adding it (colour 7) when there is none.
    void SetLayerByString(const QString &Name);
    // Adds the layer (or, when one of that name exists, takes its colour) and makes it current.
    void SetCurrentLayer(std::unique_ptr<TsgExpDXFLayer> Layer);
    QString CurrentLayer() const;

    // Entities on the current layer. A polyline needs two vertices, a hatch three (or a circle
    // radius); an entity without them is left out.
    void AddPolyLine(const TdxfExportData &Data);
    void AddHatch(const TdxfExportData &Data);
    void AddLine(const TdxfExportData &Data);
    void AddCircle(const TdxfExportData &Data);
    void AddText(const TdxfExportData &Data);

    // The whole drawing.
    QByteArray SaveToBytes() const;
    // Writes the drawing through a side file renamed at the end; false with ErrorText.
    bool SaveToFile(const QString &FileName);
    QString ErrorText() const { return fError; }

    int LayersCount() const;
    int EntitiesCount() const;

    // Nearest colour index 1..255 of a program colour (0 taken as 0x1E1E1E).
    static int ColorToACI(int Color);
    // The program colour of a colour index; white for an index outside 1..255.
    static int ACIToColor(int ACI);
    // A name as DXF allows it: forbidden characters become "_", an empty name "0".
    static QString ValidName(const QString &Name);

private:
    struct TEntity;
    struct TWriter;
    friend struct TWriter;
    struct TLType
    {
        QString Name;
        std::vector<double> Pattern;
    };
    struct TLayer
    {
        QString Name;
        int Color = 0;
    };
    void Add(int Kind, const TdxfExportData &Data);
    int LayerIndex(const QString &Name) const;
    bool HasLType(const QString &Name) const;

    TAutoCADVersion fVersion = acR2000;
    std::vector<TLType> fLTypes;
    std::vector<TLayer> fLayers;
    int fCurrent = 0;
    std::vector<TEntity> fEntities;
    QString fError;
};
