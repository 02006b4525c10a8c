#pragma once
// The terrain model of a relief layer: a Delaunay triangulation of height points over the
// rectangle of their extent, with isolines kept as constraint edges; its packed stored form,
// the height at a point, the profile along a polyline, hill shading and drawing.
#include "geo/VLGeometry.h"
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QColor;
class QPainter;
class TSystemCoord;
class TDelaunayTriangle;

struct TDTNode
{
    double X = 0, Y = 0, Z = 0;
    bool isOnEdge = false; // working mark of the packer
    TRealPointZ Normal;
    std::uint8_t NCount = 0;

    void Init(double _X, double _Y, double _Z);
    TRealPoint AsRealPoint() const { return {X, Y}; }
    void AddToNormal(const TRealPointZ &_N);
    void UpdateNormal();
    // Opcode 0, then X, Y, Z as little-endian doubles.
    void WriteInStream(QByteArray &_Stream) const;
    // X, Y, Z from _Pos on (the opcode already read); false, nothing read, when fewer than 24 bytes are left.
    bool ReadFromStream(const QByteArray &_Stream, qsizetype &_Pos);
};
using PDTNode = TDTNode *;

struct TDTEdge
{
    PDTNode Node1 = nullptr;
    PDTNode Node2 = nullptr;
    double Len() const;
    TRealRect AsRect() const;
};

struct TDTTriangle;
using PDTTriangle = TDTTriangle *;

// Edge i is the one opposite Nodes[i]; Triangles[i] the neighbour across it (none on the border).
struct TDTTriangle
{
    PDTNode Nodes[3] = {nullptr, nullptr, nullptr};
    bool FixEdges[3] = {false, false, false};
    PDTTriangle Triangles[3] = {nullptr, nullptr, nullptr};
    TRealPointZ Normal;
    bool InCheck = false; // on the model's check list

    void Init(PDTNode _N0, PDTNode _N1, PDTNode _N2);
    TRealRect AsRect() const;
    TRealPoint Center() const;
    // Inside or on the border, no tolerance.
    bool CheckNodeInTriangle(double _X, double _Y) const;
    // Counter-clockwise with Y growing upwards.
    bool CheckCW() const;
    // Index of the node within 0.01 of _v in X and Y; -1 when none.
    int HasNode(const TDTNode *_v) const;
    // Exactly two of the nodes are among the three given.
    bool HasPair(const TDTNode *_v1, const TDTNode *_v2, const TDTNode *_v3) const;
    // Index of the edge joining the two nodes; -1 when none.
    int GetOpposite(const TDTNode *_v1, const TDTNode *_v2) const;
    // Marks that edge a constraint; -1, nothing marked, when there is none.
    int SetFixEdge(const TDTNode *_v1, const TDTNode *_v2);
    void UpdateLink(PDTTriangle _Old, PDTTriangle _New);
    // Empty-circle test of this triangle against neighbour _Tr and its node _Node; flips the
    // shared edge and gives false when _Node lies inside the circle.
    bool IsDelone(PDTNode _Node, PDTTriangle _Tr);
    // The plane through the nodes at (X, Y).
    double GetZ(double _X, double _Y) const;
    void CalcNormal();
    void UpdateNormalByPoints();
    double LightKoef() const;
};

// The grid of cells remembering a triangle near each cell.
struct TDTCash
{
    int pCount = 0;
    double left = 0, top = 0;
    std::vector<PDTTriangle> items; // column-major, Len x Len
    double cellSize = 0;
    int fLen = 0;

    void Init(int _Len, double _CellSize, double _Left, double _Top);
    TPoint GetItem(double _X, double _Y) const;
    PDTTriangle GetTriangle(double _X, double _Y) const;
    PDTTriangle &Item(int _I, int _J) { return items[size_t(_I) * size_t(fLen) + size_t(_J)]; }
    PDTTriangle Item(int _I, int _J) const { return items[size_t(_I) * size_t(fLen) + size_t(_J)]; }
    TRealPoint ItemCenter(int _I, int _J) const;
    int Len() const { return fLen; }
    void Fill(PDTTriangle _Tr);
    // Counts one insertion; halves the cells once they hold five insertions each.
    void CheckGrow();
};

// The input of a build: the object model adds its height points and isolines (installed by
// the client at start-up; none leaves the model without input).
using TTerrainInput = std::function<void(TDelaunayTriangle &Model, bool IsGeo, bool IsIsoline)>;
extern TTerrainInput TerrainInput;

// Progress of a build, shown by the client's wait window (each may be empty).
struct TTerrainProgress
{
    std::function<void(int Max)> Start;
    std::function<void()> Step;
};
extern TTerrainProgress TerrainProgress;

class TDelaunayTriangle
{
public:
    TDelaunayTriangle();
    ~TDelaunayTriangle();
    TDelaunayTriangle(const TDelaunayTriangle &) = delete;
    TDelaunayTriangle &operator=(const TDelaunayTriangle &) = delete;

    int Id = 0;

    PDTNode AddPoint(double _X, double _Y, double _Z, bool _CalcLimits);
    void AddContour(const TRealPointsArr &_Vertexes, double _Z);
    // Clears the model and gathers the input through TerrainInput.
    void LoadData(bool _IsGeo, bool _IsIsoline);
    // Builds the mesh of the gathered nodes; gives how many input points stayed out of it.
    int DoTriangulate();
    int InputCount() const { return fInputCount; }
    // Exchanges the mesh (nodes, triangles, extent, grid) with another model; settings stay.
    void SwapMesh(TDelaunayTriangle &_Other);
    void Clear();

    int TriangleCount() const { return int(fTriangles.size()); }
    int NodesCount() const { return int(fNodes.size()); }
    PDTTriangle GetTriangle(int Index) const;
    PDTNode GetNode(int Index) const;
    double MinX() const { return fMinX; }
    double MaxX() const { return fMaxX; }
    double MinY() const { return fMinY; }
    double MaxY() const { return fMaxY; }
    double MinZ() const { return fMinZ; }
    double MaxZ() const { return fMaxZ; }
    const TDTCash &Cash() const { return fCash; }

    // Stored form. The packed mesh; Missing gets the number of triangles the walk could not
    // write, Errors one line per failing position.
    QByteArray PackMesh(int *Missing = nullptr, QStringList *Errors = nullptr);
    // Replaces the mesh by the packed one; false with a Russian reason when the data is damaged
    // (what decoded stays).
    bool UnpackMesh(const QByteArray &P, QString *Error = nullptr);
    static QString EncodeData(const QByteArray &P);
    // False with a Russian reason when the text is not what EncodeData writes.
    static bool DecodeData(const QString &Text, QByteArray &P, QString *Error = nullptr);
    // The same over a text that may still hold the JSON escapes of its line breaks (Escaped).
    static bool DecodeMeshText(QStringView Text, bool Escaped, QByteArray &P, QString *Error = nullptr);
    // The "Params" JSON text; empty with a Russian reason when the mesh cannot be stored whole.
    QString ParamsText(QString *Error = nullptr);
    // Reads a "Params" text; false with a Russian reason for a damaged one (what was read stays).
    bool LoadParams(const QString &Text, QString *Error = nullptr);
    // Rebuilds the cell grid from the current triangles.
    void RebuildCash();

    double GetZ(double _X, double _Y) const;
    TRealPointsZArr GetProfile(const TRealPointsArr &_UzelsArr) const;
    void Shade();
    // Paints into a view of scale dScale shifted by DeltaX, DeltaY, clipped by ClipR (pixels).
    void Draw(QPainter &Painter, double dScale, double DeltaX, double DeltaY, const QRect &ClipR) const;
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC);

    // The triangle holding the point, by the walk from its cell; none outside the mesh.
    PDTTriangle FindTriangle(double _X, double _Y, PDTTriangle _Start = nullptr) const;

    int EdgeWidth() const { return fEdgeWidth; }
    void SetEdgeWidth(int _Value) { fEdgeWidth = std::uint8_t(_Value); }
    bool IsLight() const { return fIsLight; }
    void SetIsLight(bool _Value);
    int EdgeColor = 0;
    int FillColor = 12632256;
    bool IsFill = true;
    bool IsShowFixEdges = false;
    int FixEdgesColor = 255;

private:
    PDTNode NewNode(double _X, double _Y, double _Z);
    PDTTriangle NewTriangle(PDTNode _N0, PDTNode _N1, PDTNode _N2);
    void AddToCheck(PDTTriangle _Tr);
    std::vector<PDTTriangle> SplitTriangle(PDTTriangle T, PDTNode P);
    std::vector<PDTTriangle> InsertNode(PDTNode P, PDTTriangle Hint, PDTNode Prev);
    void Legalise();
    PDTNode InsertFixEdge(PDTNode A, PDTNode B);
    void EnforceFixEdges();
    void CalcLimits();
    // Points each cell of the grid at the triangle under its centre.
    void RefreshCash();

    double fMinZ = 0, fMaxZ = 0, fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
    TDTCash fCash;
    std::deque<TDTNode> fNodeStore;
    std::deque<TDTTriangle> fTriangleStore;
    std::vector<PDTNode> fNodes;
    std::vector<PDTTriangle> fTriangles;
    std::vector<PDTTriangle> fCheckTriangles;
    std::vector<TDTEdge> fFixEdges;
    std::uint8_t fEdgeWidth = 1;
    bool fIsLight = false;
    PDTTriangle fLastTriangle = nullptr;
    int fInputCount = 0;
};

// Colour of a platform colour value (0x00BBGGRR).
QColor TerrainColor(int _Color);
