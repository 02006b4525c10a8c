#pragma once
// World-coordinate value types and the small geometry routines of drawing, hit testing,
// measuring and editing. World coordinates are metres with Y growing downwards; angles are
// radians; rounding to an integer is to the nearest, halves to even.
#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <initializer_list>
#include <vector>

class QCursor;

// Tolerances: equal points (on each axis), collinear in Classify (cross product), parallel
// segments in CrossLine (denominator), vertical segment in GetCenterAngle (|dx|).
constexpr double cEqualPointsEps = 1e-5;
constexpr double cCollinearEps = 1e-4;
constexpr double cParallelEps = 1e-6;
constexpr double cVerticalEps = 1e-5;

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------

enum TGeometryType : std::uint8_t { gNil, gPoint, gPolygon, gPolyline, gText, gOther };
enum TObjMode : std::uint8_t { omMove, omRotate, omVertex, omDevide, omGeomRect };
enum TVLAlignPosition : std::uint8_t {
    vlalLeft, vlalHCenter, vlalRight, vlalCenter, vlalTop, vlalBottom, vlalVCenter,
    vlalAllScreen, vlalAllWidth, vlalAllHeight
};
enum TVLGroupAlign : std::uint8_t {
    vlgaLeft, vlgaRight, vlgaTop, vlgaBottom, vlgaHorz, vlgaVert, vlgaWidth, vlgaHeight, vlgaSize
};
// Position of a point against a directed segment. Scoped: LEFT/RIGHT are too common to be global.
enum class TGEOMETRY_CLASSIFY : std::uint8_t { LEFT, RIGHT, BEYOND, BEHIND, BETWEEN, ORIGIN, DESTINATION };
enum TTransformOp : std::uint8_t { opTranslate, opScale, opRotate, opSkew };
enum TTransformMode : std::uint8_t { tmApply, tmTest, tmAdjust };

// A set of a small enumeration (at most 32 values), as a bit mask.
template <typename E>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items)
    {
        for (E e : items)
            fBits |= Bit(e);
    }
    constexpr bool Contains(E e) const { return (fBits & Bit(e)) != 0; }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr TEnumSet &Include(E e) { fBits |= Bit(e); return *this; }
    constexpr TEnumSet &Exclude(E e) { fBits &= ~Bit(e); return *this; }
    constexpr TEnumSet operator+(TEnumSet o) const { TEnumSet r; r.fBits = fBits | o.fBits; return r; }
    constexpr TEnumSet operator*(TEnumSet o) const { TEnumSet r; r.fBits = fBits & o.fBits; return r; }
    constexpr TEnumSet operator-(TEnumSet o) const { TEnumSet r; r.fBits = fBits & ~o.fBits; return r; }
    constexpr bool operator==(const TEnumSet &) const = default;
    constexpr std::uint32_t Bits() const { return fBits; }

private:
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t(1) << unsigned(e); }
    std::uint32_t fBits = 0;
};
using TGeometryTypesSet = TEnumSet<TGeometryType>;

// ---------------------------------------------------------------------------------------------
// Integer screen point and rectangle (Left, Top, Right, Bottom)
// ---------------------------------------------------------------------------------------------

struct TPoint
{
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint &) const = default;
    QPoint toQPoint() const { return QPoint(X, Y); }
};

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;
};

using TPointsArr = std::vector<TPoint>;

// Rounds to the nearest integer, halves to even; NaN gives 0, values beyond the int range
// are clamped to it.
int RoundToInt(double v);
// The same, but false (and out untouched) when v is NaN or outside the int range.
bool TryRoundToInt(double v, int &out);
// Nearest whole number (as a double), halves to even.
double RoundHalfEven(double v);

// ---------------------------------------------------------------------------------------------
// Real points
// ---------------------------------------------------------------------------------------------

struct TRealPoint;
using PRealPoint = TRealPoint *;

struct TRealPoint
{
    double X = 0;
    double Y = 0;

    void SetValue(double aX, double aY) { X = aX; Y = aY; }
    void Empty() { X = 0; Y = 0; }
    bool IsZero() const { return X == 0 && Y == 0; }
    // Within 1e-5 on both axes.
    bool Equal(const TRealPoint &P) const;
    // A NaN or infinite coordinate clears the point to (0, 0) and gives false.
    bool MakeValid();
    TPoint AsPoint() const { return {RoundToInt(X), RoundToInt(Y)}; }

    TRealPoint Add(const TRealPoint &P) const { return {X + P.X, Y + P.Y}; }
    TRealPoint Sub(const TRealPoint &P) const { return {X - P.X, Y - P.Y}; }

    // In place; return the new value.
    TRealPoint &Offset(double dX, double dY) { X += dX; Y += dY; return *this; }
    TRealPoint &Offset(const TRealPoint &P) { return Offset(P.X, P.Y); }
    TRealPoint &Scale(double Sc) { return Scale(Sc, Sc); }
    TRealPoint &Scale(double ScX, double ScY) { X *= ScX; Y *= ScY; return *this; }
    TRealPoint &Scale(double ScX, double ScY, double CX, double CY);
    // dx = X - CX, dy = Y - CY: X = CX + cos(Fi) dx + sin(Fi) dy, Y = CY - sin(Fi) dx + cos(Fi) dy.
    TRealPoint &Rotate(double CX, double CY, double Fi);
    TRealPoint &MirrorH(double C) { X = 2 * C - X; return *this; }
    TRealPoint &MirrorV(double C) { Y = 2 * C - Y; return *this; }

    // Changed copies; the point itself stays.
    TRealPoint _Offset(double dX, double dY) const { return {X + dX, Y + dY}; }
    TRealPoint _Scale(double Sc) const { return {X * Sc, Y * Sc}; }

    double Length() const;
    double Distance(const TRealPoint &B) const;
    TGEOMETRY_CLASSIFY Classify(const TRealPoint &A, const TRealPoint &B) const;
    // Collinearity only: twice the area of triangle A B P against Delta.
    bool OnLine(const TRealPoint &A, const TRealPoint &B, double Delta) const;

    bool operator==(const TRealPoint &) const = default;
    QPointF toQPointF() const { return QPointF(X, Y); }
};

struct TRealPointZ
{
    double X = 0;
    double Y = 0;
    double Z = 0;

    void SetValue(double aX, double aY, double aZ) { X = aX; Y = aY; Z = aZ; }
    void Empty() { X = 0; Y = 0; Z = 0; }
    bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
    bool Equal(const TRealPointZ &P) const;
    bool MakeValid();
    TPoint AsPoint() const { return {RoundToInt(X), RoundToInt(Y)}; }
    TRealPoint AsRealPoint() const { return {X, Y}; }
    TRealPointZ Add(const TRealPointZ &P) const { return {X + P.X, Y + P.Y, Z + P.Z}; }
    TRealPointZ Sub(const TRealPointZ &P) const { return {X - P.X, Y - P.Y, Z - P.Z}; }
    TRealPointZ &Offset(const TRealPointZ &P) { return Offset(P.X, P.Y, P.Z); }
    TRealPointZ &Offset(double dX, double dY, double dZ) { X += dX; Y += dY; Z += dZ; return *this; }
    TRealPointZ _Offset(double dX, double dY, double dZ) const { return {X + dX, Y + dY, Z + dZ}; }
    double Length() const;

    bool operator==(const TRealPointZ &) const = default;
};

using TRealPointsArr = std::vector<TRealPoint>;
using TRealPointsZArr = std::vector<TRealPointZ>;
using TRealPointsArrArr = std::vector<TRealPointsArr>;

// ---------------------------------------------------------------------------------------------
// Segments and rectangles
// ---------------------------------------------------------------------------------------------

struct TRealLine
{
    TRealPoint P1;
    TRealPoint P2;

    // Crossing point of this segment and Line, end points included; false for parallel
    // (or degenerate) segments and for segments that do not meet.
    bool CrossLine(const TRealLine &Line, TRealPoint &P) const;
};

// Fields in the order Left, Right, Top, Bottom. All four 0 is the empty rectangle.
struct TRealRect
{
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;

    void Empty() { Left = Right = Top = Bottom = 0; }
    bool IsEmpty() const { return Left == 0 && Right == 0 && Top == 0 && Bottom == 0; }
    void FromRect(const TRect &R);
    // Left and Top rounded down, Right and Bottom up (clamped to the int range).
    TRect AsRect() const;
    double Width() const;
    double Height() const;
    TRealPoint Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    // Puts Left <= Right and Top <= Bottom.
    void MakeValid();

    TRealRect &Offset(const TRealPoint &P) { return Offset(P.X, P.Y); }
    TRealRect &Offset(double DX, double DY);
    TRealRect &Scale(double XC, double YC, double KX, double KY);
    TRealRect &Transform(double Sc, double DX, double DY);
    // Grows every side outwards by Value.
    TRealRect &Wide(double Value);
    // Widens so that R's sides lie within; the empty rectangle is not special.
    TRealRect &Union(const TRealRect &R);
    TRealRect &Union(const TRect &R);

    // Bounds included.
    bool HitPoint(const TRealPoint &P) const;
    bool HitPoint(const TPoint &P) const;
    // Strict overlap: rectangles that only touch do not overlap.
    bool InRect(const TRealRect &Dest) const;
    bool InRect(const TRect &Dest) const;
    // Whether the polyline touches the rectangle (a vertex inside or a segment crossing a side).
    bool IntersectPolyLine(const TRealPointsArr &vertexes) const;

    bool operator==(const TRealRect &) const = default;
};

// ---------------------------------------------------------------------------------------------
// One figure (ring or polyline) of an element; a polygon is not stored closed.
// Out-of-range indexes are safe: reads give zero, writes and deletes are ignored.
// ---------------------------------------------------------------------------------------------

struct TVertexArr
{
    TRealPointsArr vertexes;

    TVertexArr() = default;
    explicit TVertexArr(int aCount) { Create(aCount); }

    void Create(int aCount) { SetCount(aCount); }
    // A negative count clears.
    void SetCount(int Value);
    int Count() const { return int(vertexes.size()); }
    void Clear() { vertexes.clear(); }
    void Inc(int V);
    // V beyond Count clears.
    void Dec(int V);

    TRealPoint vertex(int Ind) const;
    double X(int Ind) const { return vertex(Ind).X; }
    double Y(int Ind) const { return vertex(Ind).Y; }
    // Address of vertex Ind, nullptr outside the figure.
    PRealPoint VertexPointer(int Ind);
    // (0, 0) for an empty figure.
    TRealPoint First() const;
    TRealPoint Last() const;

    void SetVertex(int Ind, const TRealPoint &P);
    void SetVertex(int Ind, double aX, double aY) { SetVertex(Ind, TRealPoint{aX, aY}); }
    void SetVertex(int Ind, const TPoint &P) { SetVertex(Ind, TRealPoint{double(P.X), double(P.Y)}); }
    void SetX(int Ind, double Value);
    void SetY(int Ind, double Value);

    TRealPoint AddLast(const TRealPoint &P);
    TRealPoint AddLast(double aX, double aY) { return AddLast(TRealPoint{aX, aY}); }
    // Inserts before position Ind (clamped to 0..Count).
    void Insert(int Ind, const TRealPoint &P);
    void Insert(int Ind, double aX, double aY) { Insert(Ind, TRealPoint{aX, aY}); }
    void Delete(int Ind);

    void CopyFrom(const TRealPointsArr &Arr) { vertexes = Arr; }
    void CopyFrom(const TVertexArr &Arr) { vertexes = Arr.vertexes; }
    void CopyFrom(const TPointsArr &Arr);
    void CopyTo(TRealPointsArr &Arr) const { Arr = vertexes; }

    void Offset(double dX, double dY);
    void OffsetVertex(int Ind, double dX, double dY);
    // Returns the first vertex and moves the figure so that it becomes (0, 0).
    TRealPoint OffsetByFirst();
    // Moves the figure so that its minimum X and minimum Y become 0.
    void ToZero();
    void Scale(double dX, double dY);
    void Rotate(double CX, double CY, double Fi);
    void Mirror(double CX, double CY, bool H, bool V);
    void Reverse();

    // Extremes over all vertices; false (and zeros) for an empty figure.
    bool GetMinXY(double &minX, double &minY) const;
    bool GetMinMaxXY(double &minX, double &minY, double &maxX, double &maxY) const;
    // Bounding rectangle moved by (DX, DY); empty for an empty figure.
    TRealRect GetRect(double DX = 0, double DY = 0) const;

    // Polyline length without a closing segment.
    double Dlina() const;
    // Length-weighted centre of the outline, closing segment included when the figure is open.
    TRealPoint Center() const;
    // Point at half the length, rounded to whole numbers; (-1, -1) for a figure of zero length.
    TRealPoint GetCenterLine() const;
    // Direction of the segment at half the length, in [-pi/2, pi/2].
    double GetCenterAngle() const;
    // Point in polygon; the boundary counts as inside.
    bool HitPoint(const TRealPoint &P) const;
    // The same for the figure moved by By and then scaled by Sc, without a moved copy.
    bool HitPointMoved(const TRealPoint &P, const TRealPoint &By, double Sc) const;

private:
    // Index of the segment holding the point at half the length and the rest of the half
    // length on it; -1 when there is none.
    int MidSegment(double &rest, double &segLength) const;
};

// ---------------------------------------------------------------------------------------------
// Interactive transform
// ---------------------------------------------------------------------------------------------

// Laid out with natural alignment (not packed): references to its fields stay valid.
struct TTransformData
{
    TTransformMode Mode = tmApply;
    TTransformOp Operation = opTranslate;
    TRealPoint Center;
    union {
        struct { double DX, DY; };
        struct { double KX, KY; };
        double Angle;
    };

    TTransformData() : DX(0), DY(0) {}
    void InitTranslate(double aDX, double aDY);
    void InitScale(double XC, double YC, double aKX, double aKY);
    void InitRotate(double Ang, double XC, double YC);
};

// ---------------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------------

// Screen pixels per inch: the primary screen's logical resolution (96 without a screen),
// unless set explicitly (a value <= 0 returns to the screen's).
double ScreenPixelsPerInch();
void SetScreenPixelsPerInch(double Value);

// Pix / pixels-per-inch x 25.4, rounded to 0.01.
double PixToMM(double Pix);
// Pixels-per-inch x MM / 25.4, not rounded.
double MMToPix(double MM);
// Touching rectangles intersect.
bool RectsIntersect(const TRect &R1, const TRect &R2);
double DistanceToSegment(const TRealPoint &A, const TRealPoint &B, const TRealPoint &P);
void RotatePoint(TPoint &P, const TPoint &C, double Fi);
double RealPointsDistance(const TRealPoint &P1, const TRealPoint &P2);
double PointsDistance(const TPoint &P1, const TPoint &P2);

// Editor cursors by number: add a vertex, delete a vertex, rotate.
constexpr int crAddPoint = 12;
constexpr int crDelPoint = 13;
constexpr int crRotate = 14;
// The editor cursor of that number (drawn once, on first use; needs a GUI application);
// the arrow for any other number.
QCursor EditorCursor(int Number);
