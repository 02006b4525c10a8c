#pragma once
// Map objects of no network drawn as lines: the measuring segment (a dimension line between two
// points with arrowheads and its length along it) and the road (a line of a width in world units
// with the name of its street written along it, character by character).
#include "model/PolyPixObject.h"
#include <QFont>
#include <vector>

class TDistance : public TPolyPixObject
{
public:
    explicit TDistance(TSchemObjectsArr *Owner);

    void SetAngle(double Value) override;
    void Rotate(double _Angle) override;
    void DeleteVertex(int Index) override;
    void SetVertexXY(int Index, const TRealPoint &Point, bool NeedUpdate, bool SetX = true, bool SetY = true) override;
    // After loading: the stored length stays, its angle and place follow the line.
    void MakeRelativePix() override;
    void LoadFromBase(TClientDataSet &cdsGraph) override;
    bool GetIsPolygon() const override { return false; }
    // A click on no vertex makes the segment run from its first point to the clicked one.
    void AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y) override;
    double GetScaleTol(double Sc) const override;
    // A click within the drawn line, widened to three pixels either side, at the scale Sc.
    bool HitTest(double X, double Y, double _Sc) const override;
    // The line's width in pixels as the screen draws it at the scale Sc.
    double ScreenLineWidth(double Sc) const;
    // The line's entries, then "Длина, м" (moves the second end).
    TElemProperties GetProperties() override;
    bool SaveToBase(bool DoVertex) override;
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    void Paint(const TSchemViewParams &_ViewParams) override;

    // The second end moved along the line so that the length becomes Value metres; nothing for
    // a value of 0 or less or a segment without length.
    void SetDistanceLength(double Value);
    // The caption's text (with _Recalc the length again), angle and place.
    void UpdateCapAngle(bool _Recalc);
    QString DistCaption() const { return fCapText; }
    // The length text shown as typed (UpdateCapAngle(false) lays it along the segment again).
    void SetDistCaption(const QString &Value) { fCapText = Value; }
    int CaptionAngle() const { return fCapAngle; }
    // The caption's place relative to the origin.
    TRealPoint CaptionOffset() const { return fCapOffset; }
    // The arrowheads' angles (radians, screen) at the first and the second vertex.
    std::pair<double, double> ArrowAngles() const;

protected:
    QString SaveRefusedText() const override;

private:
    QString fCapText;
    int fCapAngle = 0;
    TRealPoint fCapOffset;
};

class TRoad : public TPolyPixObject
{
public:
    explicit TRoad(TSchemObjectsArr *Owner);

    // "Angle" the width, "Color" the colour, "Vid" the street, "StreetCap" its name.
    void LoadParamsFromBase(TClientDataSet &DataSet) override;
    // The line's entries, then "Толщина, пикс" and "Цвет".
    TElemProperties GetProperties() override;
    // "Tip", "Angle", "Color", "IdNetwork" 0 and "Vid"; never the street's name.
    bool SaveToBase(bool DoVertex) override;
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    bool GetIsPolygon() const override { return false; }
    int GetDefTol() const override { return 10; }

    int IdStreet() const { return fIdStreet; }
    void SetIdStreet(int Value) { fIdStreet = Value; }
    QString StreetCap() const { return fStreetCap; }
    void SetStreetCap(const QString &Value) { fStreetCap = Value; }

    // The point at distance S along the screen points, its angle (degrees) and whether the line
    // runs forward (to the right, or up where it is vertical) there; beyond the end (-1, -1).
    struct TLinePoint
    {
        TPoint P;
        double Angle = 0;
        bool Forward = true;
    };
    static TLinePoint PointAtDistance(const QVector<QPoint> &Points, double S);
    // The street's name along the screen points: up to three times, each centred on an anchor
    // inside the clip rectangle. The anchors' distances from the start are returned.
    std::vector<double> PaintStreetCaption(const QVector<QPoint> &Points, QPainter &Canvas, const TRect &ClipRect, double Scale);
    // One character centred on (X, Y), turned by A degrees.
    static void DrawStreetChar(QPainter &Canvas, const QFont &Font, int X, int Y, QChar C, double A, double Width, double Height);

private:
    int fIdStreet = -1;
    QString fStreetCap;
};

// The program's element icons, loaded in their fixed order (ElemIcon serves them afterwards).
void CreateElemIcons();
// Registers the classes of free texts, measuring segments and roads; the icons are made first.
void InstallMapObjectClasses();
