#pragma once
// Coordinate systems of network objects: schematic metres <-> geographic degrees through PROJ
// plus an optional affine correction, re-projection between systems, lengths and areas in
// metres, and the latitude/longitude graticule.
#include "geo/AffineTransform.h"
#include "geo/VLGeometry.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TProj4;

struct RLatLon
{
    double lat = 0;
    double lon = 0;
};

struct RPoint
{
    double x = 0;
    double y = 0;
};

struct TSystemCoordMeshPoint
{
    double Lat = 0;
    double Lon = 0;
    TRealPoint P;   // (0, 0) when the projection failed
};

// Graticule cache: one row per meridian.
struct TSystemCoordMesh
{
    int Step = 0;   // degrees; 0 = empty
    std::vector<std::vector<TSystemCoordMeshPoint>> points;
};

// One row of the coordinate-system reference book as the loaders deliver it.
struct TSCRecord
{
    int Id = 0;
    QString Caption;
    double Koef = 1;
    QString Proj;
    int EPSG = 0;
    bool UseAffine = false;
    QString AffineParams;
};

// Where the graticule goes: screen = P * Scale - Offset.
struct TSCMeshView
{
    QPainter *Canvas = nullptr;
    double Scale = 1;
    TRealPoint Offset;
};

// Grid settings the graticule is drawn with.
struct TDegreeMeshSettings
{
    int DegreeMeshStep = 5;
    bool IsDegreeMeshLab = false;
    int DegreeMeshColor = 0x808080;   // 0x00BBGGRR
};

// Earth radius used for both semi-axes of every distance and area (a sphere).
inline constexpr double SCEarthRadius = 6378137.0;

class TSystemCoord
{
public:
    TSystemCoord(int _Id, const QString &_Cap, const QString &_Proj, int _EPSG, double _Koef);
    virtual ~TSystemCoord();
    TSystemCoord(const TSystemCoord &) = delete;
    TSystemCoord &operator=(const TSystemCoord &) = delete;

    int Id = 0;
    QString Caption;
    QString ProjSTR;
    int EPSG = 0;
    bool UseAffine = false;
    TAffine Affine;
    double XOffset = 0;
    double YOffSet = 0;

    double Koef() const { return fKoef > 0 ? fKoef : 1.0; }
    double RawKoef() const { return fKoef; }
    void SetKoef(double v) { fKoef = v; }

    // Loads a reference-book system / the system of a network object (the latter then becomes
    // the view system too). Loader failures propagate.
    void SetById(int _Id);
    void SetByObject(int _Id);
    // Takes a whole record: fields, affine JSON, projection; the graticule cache is emptied.
    void SetByRecord(const TSCRecord &R);
    void UpdateFromSC(const TSystemCoord &_SC);

    bool IsLocal() const { return EPSG == 0; }
    // True when a projection is open and valid (never for a local system).
    bool HasValidProjection() const;
    // "Proj4: Projection system is not valid." with PROJ's reason when the definition was refused.
    QString ProjectionError() const;

    // Degrees to schematic coordinates; (0, 0) when there is no geographic answer.
    TRealPoint ToXY(double _Lon, double _Lat) const;
    // Schematic coordinates to degrees; non-finite when there is no geographic answer.
    RLatLon ToLatLon(double X, double Y) const;
    bool TryToXY(double _Lon, double _Lat, TRealPoint &P) const;
    bool TryToLatLon(double X, double Y, RLatLon &R) const;

    bool ReprojectPoint(const TSystemCoord &_DestSC, TRealPoint &_point) const;
    // False at the first point that has no position in _DestSC; it and the later ones stay as they were.
    bool ReprojectPoints(const TSystemCoord &_DestSC, TRealPointsArr &_pix) const;
    void ReprojectAllFromSC(const TSystemCoord &_OldSC);

    double Distance(const TRealPoint &_XY, const TRealPoint &_P1, const TRealPoint &_P2) const;
    double Distance(const TRealPoint &_XY, const TRealPointsArr &_Pix, bool _IsPoly) const;
    double Area(const TRealPoint &_XY, const TRealPointsArr &_Pix) const;

    void FillPoints(int Step);
    const TSystemCoordMesh &Mesh() const { return fMesh; }
    void ClearMesh();
    void PaintLonLatMesh(const TSCMeshView &_ViewParams);

    // The affine correction and offsets as the JSON text "AffineParams".
    void SetAffineParams(const QString &Json);
    QString AffineParamsJson() const;

private:
    void OpenProj();
    double DistanceAbs(const TRealPoint &A, const TRealPoint &B) const;

    double fKoef = 1;
    std::unique_ptr<TProj4> proj;
    TSystemCoordMesh fMesh;
};

// Polygon area on a reference ellipsoid (or planar).
class TPolygonAreaCalculator
{
public:
    TPolygonAreaCalculator(double ARadiusA, double ARadiusB);
    // Shoelace over a closed list, index taken cyclically.
    static double PlanarPolygonArea(const TRealPointsArr &Points);
    // Points as (X = longitude, Y = latitude) in degrees; square metres of the smaller region.
    double EllipsoidPolygonArea(const TRealPointsArr &Points) const;

private:
    double Q(double x) const;
    double Qbar(double x) const;

    double FRadiusA, FRadiusB;
    double m_QA, m_QB, m_QC, m_QbarA, m_QbarB, m_QbarC, m_QbarD, m_TwoPI, m_AE, m_Qp, m_E;
};

extern TSystemCoord *SystemCoord;
extern TSystemCoord *ViewSystemCoord;

// Switches the view system to the reference-book system NewId and re-projects everything loaded
// from the old one; nothing when it is already shown.
void ChangeViewSystemCoord(int NewId);

// Services of the layers above, installed by the client at start-up.
struct TSystemCoordServices
{
    std::function<TSCRecord(int Id)> LoadById;           // SysCoord(Id, 0, 2)
    std::function<TSCRecord(int IdObject)> LoadByObject; // DB_Objects(..., 3)
    // Steps of ReprojectAllFromSC, run in this order whoever fills them first; a step raises on
    // failure, an empty one is skipped.
    using TReprojectStep = std::function<void(const TSystemCoord &OldSC, TSystemCoord &NewSC)>;
    struct
    {
        TReprojectStep Elements; // the object array of every element type
        TReprojectStep Labels;   // label geometry
        TReprojectStep Layers;   // layer backgrounds
    } ReprojectSteps;
    std::function<void()> UpdateSchemWindows;
    std::function<void(const QString &)> ShowMessage;
    std::function<TDegreeMeshSettings()> MeshSettings;
};
extern TSystemCoordServices SystemCoordServices;
