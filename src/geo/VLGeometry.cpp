/*
 * Carries out the arithmetic behind points, segments, rectangles and vertex lists, together with
 * rounding, pixel-to-millimetre conversion and the editor cursors. Related methods share one
 * routine: the bounds methods rest on a single minimum/maximum scan, the mid-length point and
 * angle on a single segment search, and both polygon hit tests on a single template. Geometry is
 * changed in place, and several calculations check for NaN or infinity at the end and give a
 * neutral result. The only state kept between calls is the pixels-per-inch override and the
 * cursors drawn on first use.
 */
#include "geo/VLGeometry.h"
#include "geo/BandedFigure.h"
#include "geo/PolyLineTouch.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

bool FinitePoint(const TRealPoint &P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rounding
// ---------------------------------------------------------------------------------------------

double RoundHalfEven(double v)
{
    // Independent of the floating-point rounding mode.
    const double f = std::floor(v);
    // The subtraction is never negative, so negative numbers need no case of their own: -2.5 has
    // floor -3 and fraction 0.5.
    const double diff = v - f;
    if (diff < 0.5)
        return f;
    if (diff > 0.5)
        return f + 1;
    // An exact half keeps an even floor and otherwise steps up: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2. NaN fails both tests above and comes out as NaN.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

bool TryRoundToInt(double v, int &out)
{
    // Rounding comes before the range test, so 2147483647.4 is accepted as INT_MAX while
    // 2147483647.5 becomes 2147483648 and is refused.
    const double r = RoundHalfEven(v);
    // Written as a negated "inside" test so that NaN, for which each comparison is false, is
    // refused too.
    if (!(r >= double(INT_MIN) && r <= double(INT_MAX)))
        return false;
    out = int(r);
    return true;
}

int RoundToInt(double v)
{
    // Inside the int range in whole numbers, without the library's floor: the same result.
    if (v > -2147483647.0 && v < 2147483647.0) {
        // Without branches: the fraction is as often below a half as above.
        int f = int(v); // towards zero
        // The cast truncates towards zero, so a negative fraction lands one too high; this turns
        // it into the floor. For -2.5 the cast gives -2 and this makes it -3.
        f -= int(v < f);
        const double diff = v - f;
        // The single | and & evaluate both sides and so avoid jumps. The sum cannot overflow,
        // because the bounds above keep the floor at 2147483646 or less. For -2.5 the floor -3 is
        // odd and the fraction is 0.5, giving -2.
        return f + int((diff > 0.5) | ((diff == 0.5) & ((f & 1) != 0)));
    }
    // Only NaN and values at or beyond the edges of the range get here; NaN has to go first
    // because converting it to int is undefined.
    if (std::isnan(v))
        return 0;
    const double r = RoundHalfEven(v);
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

// ---------------------------------------------------------------------------------------------
// TRealPoint, TRealPointZ
// ---------------------------------------------------------------------------------------------

bool TRealPoint::Equal(const TRealPoint &P) const
{
    return std::fabs(X - P.X) < cEqualPointsEps && std::fabs(Y - P.Y) < cEqualPointsEps;
}

bool TRealPoint::MakeValid()
{
    if (FinitePoint(*this))
        return true;
    Empty();
    return false;
}

TRealPoint &TRealPoint::Scale(double ScX, double ScY, double CX, double CY)
{
    X = CX + (X - CX) * ScX;
    Y = CY + (Y - CY) * ScY;
    return *this;
}

TRealPoint &TRealPoint::Rotate(double CX, double CY, double Fi)
{
    // dx and dy are taken before X is overwritten, since the new Y needs the old X. A quarter turn
    // (Fi = pi/2) about the origin takes (1, 0) to (0, -1), which is upwards when Y grows
    // downwards.
    const double c = std::cos(Fi), s = std::sin(Fi);
    const double dx = X - CX, dy = Y - CY;
    X = CX + c * dx + s * dy;
    Y = CY - s * dx + c * dy;
    return *this;
}

double TRealPoint::Length() const
{
    return std::sqrt(X * X + Y * Y);
}

double TRealPoint::Distance(const TRealPoint &B) const
{
    return Sub(B).Length();
}

// The end points are tested first, with the point tolerance, so a point close to A or B is never
// reported as lying to a side. The sign of the cross product then picks the side, and only
// collinear points reach the tests along the segment.
TGEOMETRY_CLASSIFY TRealPoint::Classify(const TRealPoint &A, const TRealPoint &B) const
{
    if (Equal(A))
        return TGEOMETRY_CLASSIFY::ORIGIN;
    if (Equal(B))
        return TGEOMETRY_CLASSIFY::DESTINATION;
    const TRealPoint a = B.Sub(A), b = Sub(A);
    // Cross product of AB and AP. With A (0, 0), B (10, 0) and P (5, 5) it is 50, hence LEFT, and
    // with Y growing downwards that point is below the segment.
    double s = a.X * b.Y - b.X * a.Y;
    if (std::fabs(s) < cCollinearEps)
        s = 0;
    if (s > 0)
        return TGEOMETRY_CLASSIFY::LEFT;
    if (s < 0)
        return TGEOMETRY_CLASSIFY::RIGHT;
    if (std::isnan(s)) // undefined position: not on the segment
        return TGEOMETRY_CLASSIFY::BEYOND;
    // On the line, a component pointing against AB puts the point before A; otherwise the
    // distances from A tell whether it is past B.
    if (a.X * b.X < 0 || a.Y * b.Y < 0)
        return TGEOMETRY_CLASSIFY::BEHIND;
    if (b.Length() > a.Length())
        return TGEOMETRY_CLASSIFY::BEYOND;
    return TGEOMETRY_CLASSIFY::BETWEEN;
}

// The compared value is the distance from the line times the length of AB, so the same Delta
// allows less distance on a longer segment. Points past A or B on the same line also pass.
bool TRealPoint::OnLine(const TRealPoint &A, const TRealPoint &B, double Delta) const
{
    return std::fabs((Y - A.Y) * (B.X - A.X) - (X - A.X) * (B.Y - A.Y)) < Delta;
}

bool TRealPointZ::Equal(const TRealPointZ &P) const
{
    return std::fabs(X - P.X) < cEqualPointsEps && std::fabs(Y - P.Y) < cEqualPointsEps
        && std::fabs(Z - P.Z) < cEqualPointsEps;
}

bool TRealPointZ::MakeValid()
{
    if (std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z))
        return true;
    Empty();
    return false;
}

double TRealPointZ::Length() const
{
    return std::sqrt(X * X + Y * Y + Z * Z);
}

// ---------------------------------------------------------------------------------------------
// TRealLine
// ---------------------------------------------------------------------------------------------

bool TRealLine::CrossLine(const TRealLine &Line, TRealPoint &P) const
{
    const double x1 = P1.X, y1 = P1.Y;
    const double a1 = Line.P1.X, b1 = Line.P1.Y, a2 = Line.P2.X, b2 = Line.P2.Y;
    const double dx = P2.X - x1, dy = P2.Y - y1;
    const double h = (a1 - a2) * dy - (b1 - b2) * dx;
    if (std::fabs(h) < cParallelEps)
        return false;
    const double t = (dy * (a1 - x1) - (b1 - y1) * dx) / h; // along Line
    // The negated form also refuses a NaN parameter, which comes from non-finite coordinates.
    if (!(t >= 0 && t <= 1))
        return false;
    const double u = ((a1 - a2) * (b1 - y1) - (b1 - b2) * (a1 - x1)) / h; // along this segment
    if (!(u >= 0 && u <= 1))
        return false;
    P = {a1 + t * (a2 - a1), b1 + t * (b2 - b1)};
    return true;
}

// ---------------------------------------------------------------------------------------------
// TRealRect
// ---------------------------------------------------------------------------------------------

void TRealRect::FromRect(const TRect &R)
{
    Left = R.Left;
    Right = R.Right;
    Top = R.Top;
    Bottom = R.Bottom;
}

TRect TRealRect::AsRect() const
{
    return {RoundToInt(std::floor(Left)), RoundToInt(std::floor(Top)), RoundToInt(std::ceil(Right)),
            RoundToInt(std::ceil(Bottom))};
}

double TRealRect::Width() const
{
    // The absolute value gives a usable width even when the sides are in reverse order.
    return std::fabs(Right - Left);
}

double TRealRect::Height() const
{
    return std::fabs(Bottom - Top);
}

void TRealRect::MakeValid()
{
    if (Left > Right)
        std::swap(Left, Right);
    if (Top > Bottom)
        std::swap(Top, Bottom);
}

TRealRect &TRealRect::Offset(double DX, double DY)
{
    Left += DX;
    Right += DX;
    Top += DY;
    Bottom += DY;
    return *this;
}

// A negative factor swaps the sides; call MakeValid before hit or overlap tests, which expect Left
// <= Right and Top <= Bottom.
TRealRect &TRealRect::Scale(double XC, double YC, double KX, double KY)
{
    Left = XC + (Left - XC) * KX;
    Right = XC + (Right - XC) * KX;
    Top = YC + (Top - YC) * KY;
    Bottom = YC + (Bottom - YC) * KY;
    return *this;
}

TRealRect &TRealRect::Transform(double Sc, double DX, double DY)
{
    Left = Left * Sc + DX;
    Right = Right * Sc + DX;
    Top = Top * Sc + DY;
    Bottom = Bottom * Sc + DY;
    return *this;
}

// A negative Value shrinks the rectangle, and more than half its size makes the sides cross.
TRealRect &TRealRect::Wide(double Value)
{
    Left -= Value;
    Top -= Value;
    Right += Value;
    Bottom += Value;
    return *this;
}

TRealRect &TRealRect::Union(const TRealRect &R)
{
    // Both sides of R are tested against both bounds, so R may have its sides in reverse order. A
    // NaN side compares false and changes nothing.
    for (double x : {R.Left, R.Right}) {
        if (x < Left)
            Left = x;
        if (x > Right)
            Right = x;
    }
    for (double y : {R.Top, R.Bottom}) {
        if (y < Top)
            Top = y;
        if (y > Bottom)
            Bottom = y;
    }
    return *this;
}

TRealRect &TRealRect::Union(const TRect &R)
{
    TRealRect r;
    r.FromRect(R);
    return Union(r);
}

bool TRealRect::HitPoint(const TRealPoint &P) const
{
    return Left <= P.X && P.X <= Right && Top <= P.Y && P.Y <= Bottom;
}

bool TRealRect::HitPoint(const TPoint &P) const
{
    return HitPoint(TRealPoint{double(P.X), double(P.Y)});
}

bool TRealRect::InRect(const TRealRect &Dest) const
{
    return Left < Dest.Right && Right > Dest.Left && Top < Dest.Bottom && Bottom > Dest.Top;
}

bool TRealRect::InRect(const TRect &Dest) const
{
    TRealRect r;
    r.FromRect(Dest);
    return InRect(r);
}

bool TRealRect::IntersectPolyLine(const TRealPointsArr &vertexes) const
{
    return RectTouchesPolyLine(*this, vertexes.size(), [&vertexes](std::size_t i) { return vertexes[i]; });
}

// ---------------------------------------------------------------------------------------------
// TVertexArr
// ---------------------------------------------------------------------------------------------

void TVertexArr::SetCount(int Value)
{
    // Vertices added by growing start at (0, 0); shrinking drops them from the end.
    vertexes.resize(size_t(std::max(Value, 0)));
}

void TVertexArr::Inc(int V)
{
    SetCount(Count() + V);
}

void TVertexArr::Dec(int V)
{
    SetCount(Count() - V);
}

TRealPoint TVertexArr::vertex(int Ind) const
{
    if (Ind < 0 || Ind >= Count())
        return {};
    return vertexes[size_t(Ind)];
}

// The address is valid only until the vector grows, shrinks or is replaced, so use it at once and
// do not keep it. The single-vertex setters rely on its nullptr to ignore a bad index.
PRealPoint TVertexArr::VertexPointer(int Ind)
{
    if (Ind < 0 || Ind >= Count())
        return nullptr;
    return &vertexes[size_t(Ind)];
}

TRealPoint TVertexArr::First() const
{
    return vertexes.empty() ? TRealPoint{} : vertexes.front();
}

TRealPoint TVertexArr::Last() const
{
    return vertexes.empty() ? TRealPoint{} : vertexes.back();
}

void TVertexArr::SetVertex(int Ind, const TRealPoint &P)
{
    if (PRealPoint v = VertexPointer(Ind))
        *v = P;
}

void TVertexArr::SetX(int Ind, double Value)
{
    if (PRealPoint v = VertexPointer(Ind))
        v->X = Value;
}

void TVertexArr::SetY(int Ind, double Value)
{
    if (PRealPoint v = VertexPointer(Ind))
        v->Y = Value;
}

TRealPoint TVertexArr::AddLast(const TRealPoint &P)
{
    vertexes.push_back(P);
    return P;
}

void TVertexArr::Insert(int Ind, const TRealPoint &P)
{
    // Clamping keeps the iterator within begin()..end(): an index past the end appends and a
    // negative one inserts at the front.
    Ind = std::clamp(Ind, 0, Count());
    vertexes.insert(vertexes.begin() + Ind, P);
}

void TVertexArr::Delete(int Ind)
{
    if (Ind >= 0 && Ind < Count())
        vertexes.erase(vertexes.begin() + Ind);
}

void TVertexArr::CopyFrom(const TPointsArr &Arr)
{
    vertexes.resize(Arr.size());
    for (size_t i = 0; i < Arr.size(); ++i)
        vertexes[i] = {double(Arr[i].X), double(Arr[i].Y)};
}

void TVertexArr::Offset(double dX, double dY)
{
    for (TRealPoint &v : vertexes)
        v.Offset(dX, dY);
}

void TVertexArr::OffsetVertex(int Ind, double dX, double dY)
{
    if (PRealPoint v = VertexPointer(Ind))
        v->Offset(dX, dY);
}

TRealPoint TVertexArr::OffsetByFirst()
{
    // A copy, so it still holds the old position after the shift; offsetting the figure by it
    // moves the figure back.
    const TRealPoint first = First();
    Offset(-first.X, -first.Y);
    return first;
}

void TVertexArr::ToZero()
{
    double minX, minY;
    if (GetMinXY(minX, minY))
        Offset(-minX, -minY);
}

void TVertexArr::Scale(double dX, double dY)
{
    for (TRealPoint &v : vertexes)
        v.Scale(dX, dY);
}

void TVertexArr::Rotate(double CX, double CY, double Fi)
{
    for (TRealPoint &v : vertexes)
        v.Rotate(CX, CY, Fi);
}

// H reflects X about CX and V reflects Y about CY. Both together amount to a half turn, while one
// alone reverses the winding direction of a ring.
void TVertexArr::Mirror(double CX, double CY, bool H, bool V)
{
    for (TRealPoint &v : vertexes) {
        if (H)
            v.MirrorH(CX);
        if (V)
            v.MirrorV(CY);
    }
}

void TVertexArr::Reverse()
{
    std::reverse(vertexes.begin(), vertexes.end());
}

bool TVertexArr::GetMinXY(double &minX, double &minY) const
{
    double maxX, maxY;
    return GetMinMaxXY(minX, minY, maxX, maxY);
}

bool TVertexArr::GetMinMaxXY(double &minX, double &minY, double &maxX, double &maxY) const
{
    if (vertexes.empty()) {
        minX = minY = maxX = maxY = 0;
        return false;
    }
    // Starting from the first vertex rather than from zero keeps the origin out of the bounds of a
    // figure that lies away from it.
    minX = maxX = vertexes[0].X;
    minY = maxY = vertexes[0].Y;
    for (const TRealPoint &v : vertexes) {
        minX = std::min(minX, v.X);
        maxX = std::max(maxX, v.X);
        minY = std::min(minY, v.Y);
        maxY = std::max(maxY, v.Y);
    }
    return true;
}

TRealRect TVertexArr::GetRect(double DX, double DY) const
{
    double minX, minY, maxX, maxY;
    if (!GetMinMaxXY(minX, minY, maxX, maxY))
        return {};
    // The values follow the field order Left, Right, Top, Bottom, which differs from the order in
    // TRect.
    return {minX + DX, maxX + DX, minY + DY, maxY + DY};
}

double TVertexArr::Dlina() const
{
    double sum = 0;
    // Comparing i + 1 with the size, instead of i with size - 1, keeps the unsigned arithmetic
    // from wrapping on an empty figure.
    for (size_t i = 0; i + 1 < vertexes.size(); ++i)
        sum += vertexes[i].Distance(vertexes[i + 1]);
    // A non-finite sum becomes 0, which MidSegment then treats as a figure without a middle.
    return std::isfinite(sum) ? sum : 0;
}

// Averages the midpoints of the sides weighted by their lengths, so extra vertices along a
// straight side do not pull the centre. For (0, 0), (4, 0), (4, 3) the sides are 4, 3 and 5, the
// sums 30 and 12 over a total of 12, and the centre (2.5, 1).
TRealPoint TVertexArr::Center() const
{
    const int n = Count();
    if (n == 0)
        return {};
    if (n == 1)
        return vertexes[0];
    double sx = 0, sy = 0, total = 0;
    auto add = [&](const TRealPoint &a, const TRealPoint &b) {
        const double len = a.Distance(b);
        sx += (a.X + b.X) * len / 2;
        sy += (a.Y + b.Y) * len / 2;
        total += len;
    };
    for (int i = 0; i + 1 < n; ++i)
        add(vertexes[size_t(i)], vertexes[size_t(i) + 1]);
    // A figure whose last vertex already repeats the first needs no closing side.
    if (!vertexes.back().Equal(vertexes.front()))
        add(vertexes.back(), vertexes.front());
    // Coinciding vertices give no length to divide by; a NaN total also ends here.
    if (!(total > 0))
        return {};
    const TRealPoint c{sx / total, sy / total};
    return FinitePoint(c) ? c : TRealPoint{};
}

// Walks the segments, taking each length off half the total. With lengths 3 and 5 the half is 4;
// the first leaves 1, so the result is segment 1 with rest 1. When it returns -1 the outputs may
// be unset, so callers check the index before reading them.
int TVertexArr::MidSegment(double &rest, double &segLength) const
{
    const double total = Dlina();
    if (!(total > 0))
        return -1;
    rest = total / 2;
    for (size_t i = 0; i + 1 < vertexes.size(); ++i) {
        segLength = vertexes[i].Distance(vertexes[i + 1]);
        // The strict comparison passes a middle that falls exactly on a vertex to the next segment
        // with rest 0. It also never picks a zero-length segment, so segLength is positive for a
        // valid index and can be divided by.
        if (segLength > rest)
            return int(i);
        rest -= segLength;
    }
    return -1;
}

TRealPoint TVertexArr::GetCenterLine() const
{
    double rest, d;
    const int i = MidSegment(rest, d);
    if (i < 0)
        return {-1, -1};
    const TRealPoint &p0 = vertexes[size_t(i)], &p1 = vertexes[size_t(i) + 1];
    const double k = rest / d;
    return {RoundHalfEven(p0.X + k * (p1.X - p0.X)), RoundHalfEven(p0.Y + k * (p1.Y - p0.Y))};
}

double TVertexArr::GetCenterAngle() const
{
    double rest, d;
    const int i = MidSegment(rest, d);
    if (i < 0 || !(d > 0))
        return 0;
    const TRealPoint &p0 = vertexes[size_t(i)], &p1 = vertexes[size_t(i) + 1];
    // Near-vertical segments get one fixed angle whether they run up or down.
    if (std::fabs(p0.X - p1.X) <= cVerticalEps)
        return std::numbers::pi / 2;
    // The minus sign matches Rotate, where a positive angle turns upwards. The clamp stops a ratio
    // rounded slightly past 1 from making asin return NaN.
    double angle = -std::asin(std::clamp((p1.Y - p0.Y) / d, -1.0, 1.0));
    // Turning the sign for a segment that runs leftwards makes the angle independent of drawing
    // direction: (0, 0)-(1, 1) and (1, 1)-(0, 0) both give -pi/4.
    if (p0.X > p1.X)
        angle = -angle;
    return std::isfinite(angle) ? angle : 0;
}

namespace {

// Whether P lies in or on the polygon of the n vertices At(0..n-1).
template <class TAt>
bool PolygonHitsPoint(size_t n, const TRealPoint &P, TAt At)
{
    // Fewer than three vertices enclose nothing, so a point lying on a two-vertex figure is not a
    // hit.
    if (n < 3 || !FinitePoint(P))
        return false;
    bool inside = false;
    const TRealPoint first = At(0);
    TRealPoint a = first;
    for (size_t i = 0; i < n; ++i) {
        // The last side returns to the saved first vertex, because polygons are stored unclosed.
        const TRealPoint b = i + 1 < n ? At(i + 1) : first;
        // A true result settles the answer at once; otherwise the inside flag is carried from side
        // to side and decides after the last one.
        if (banded_figure::HitSide(P, a, b, inside))
            return true;
        a = b;
    }
    return inside;
}

} // namespace

bool TVertexArr::HitPoint(const TRealPoint &P) const
{
    return PolygonHitsPoint(vertexes.size(), P, [this](size_t i) { return vertexes[i]; });
}

bool TVertexArr::HitPointMoved(const TRealPoint &P, const TRealPoint &By, double Sc) const
{
    return PolygonHitsPoint(vertexes.size(), P, [this, &By, Sc](size_t i) {
        TRealPoint v = vertexes[i];
        // The move must precede the scaling: vertex (1, 2) with By (3, 4) and Sc 2 becomes (8,
        // 12), whereas the other order would give (5, 8). P has to be given in the moved and
        // scaled coordinates.
        v.Offset(By);
        if (Sc != 1)
            v.Scale(Sc);
        return v;
    });
}

// ---------------------------------------------------------------------------------------------
// TTransformData
// ---------------------------------------------------------------------------------------------

void TTransformData::InitTranslate(double aDX, double aDY)
{
    // Operation tells which union member is live. DX, KX and Angle share storage, so each Init
    // method overwrites the parameters of the previous operation. Mode is left alone by all three,
    // and Center by this one.
    Operation = opTranslate;
    DX = aDX;
    DY = aDY;
}

void TTransformData::InitScale(double XC, double YC, double aKX, double aKY)
{
    Operation = opScale;
    Center = {XC, YC};
    KX = aKX;
    KY = aKY;
}

void TTransformData::InitRotate(double Ang, double XC, double YC)
{
    Operation = opRotate;
    Center = {XC, YC};
    Angle = Ang;
}

// ---------------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------------

namespace {
// Relaxed access is enough because the number stands alone and no other data is published through
// it.
std::atomic<double> gPixelsPerInch{0}; // 0: the screen's
} // namespace

double ScreenPixelsPerInch()
{
    const double set = gPixelsPerInch.load(std::memory_order_relaxed);
    if (set > 0)
        return set;
    // Screens exist only under a QGuiApplication; a console program with a plain QCoreApplication,
    // or with no application object, falls through to 96.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0 && std::isfinite(dpi))
                return dpi;
        }
    }
    return 96;
}

void SetScreenPixelsPerInch(double Value)
{
    // NaN and infinity are stored as 0 as well, so the reader needs only the test for a positive
    // value.
    gPixelsPerInch.store(Value > 0 && std::isfinite(Value) ? Value : 0, std::memory_order_relaxed);
}

double PixToMM(double Pix)
{
    // Rounds in hundredths of a millimetre: 100 pixels at 96 per inch are 26.4583 mm, 2645.83
    // hundredths, so 26.46. Converting back with MMToPix therefore need not return the exact pixel
    // count.
    return RoundHalfEven(Pix / ScreenPixelsPerInch() * 25.4 * 100) / 100;
}

double MMToPix(double MM)
{
    return ScreenPixelsPerInch() * MM / 25.4;
}

bool RectsIntersect(const TRect &R1, const TRect &R2)
{
    // Negates the four ways of being apart. The strict comparisons make a shared edge count as
    // meeting, unlike TRealRect::InRect; both rectangles need ordered sides.
    return !(R1.Right < R2.Left || R2.Right < R1.Left || R1.Bottom < R2.Top || R2.Bottom < R1.Top);
}

// The signs of two dot products decide whether the nearest place is an end point or the inside of
// the segment. With A (0, 0) and B (10, 0), P (13, 4) has dot product -30 at B and distance 5,
// while P (5, 4) has cross product 40 over base 10, distance 4.
double DistanceToSegment(const TRealPoint &A, const TRealPoint &B, const TRealPoint &P)
{
    // The hit test's inner loop: the point members' arithmetic written out, no calls.
    const auto same = [](const TRealPoint &U, const TRealPoint &V) {
        return std::fabs(U.X - V.X) < cEqualPointsEps && std::fabs(U.Y - V.Y) < cEqualPointsEps;
    };
    const auto length = [](double X, double Y) { return std::sqrt(X * X + Y * Y); };
    if (same(P, A) || same(P, B))
        return 0;
    const double ab = length(A.X - B.X, A.Y - B.Y);
    const double ap = length(A.X - P.X, A.Y - P.Y);
    // A segment shrunk to a point would otherwise lead to a division by zero below.
    if (ab == 0)
        return ap;
    double result;
    const TRealPoint ba{A.X - B.X, A.Y - B.Y}, bp{P.X - B.X, P.Y - B.Y}, ab_{B.X - A.X, B.Y - A.Y}, ap_{P.X - A.X, P.Y - A.Y};
    if (ba.X * bp.X + ba.Y * bp.Y < 0) // obtuse angle at B
        result = length(bp.X, bp.Y);
    else if (ab_.X * ap_.X + ab_.Y * ap_.Y < 0) // obtuse angle at A
        result = ap;
    else // height over AB: twice the triangle's area over the base
        result = std::fabs(ab_.X * ap_.Y - ab_.Y * ap_.X) / ab;
    // Infinity instead of NaN keeps nearest-distance comparisons meaningful: such a segment simply
    // loses.
    return std::isfinite(result) ? result : std::numeric_limits<double>::infinity();
}

void RotatePoint(TPoint &P, const TPoint &C, double Fi)
{
    // Works in doubles and rounds once at the end. Repeated small turns still add up rounding, so
    // rotate from the original point where accuracy matters.
    TRealPoint r{double(P.X), double(P.Y)};
    r.Rotate(C.X, C.Y, Fi);
    P = r.AsPoint();
}

double RealPointsDistance(const TRealPoint &P1, const TRealPoint &P2)
{
    return P1.Distance(P2);
}

double PointsDistance(const TPoint &P1, const TPoint &P2)
{
    // Converting before subtracting avoids int overflow for coordinates far apart.
    const double dx = double(P1.X) - P2.X, dy = double(P1.Y) - P2.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// ---------------------------------------------------------------------------------------------
// Editor cursors
// ---------------------------------------------------------------------------------------------

namespace {

// An arrow with a badge at its lower right: '+' (add), '-' (delete) or a turning arrow.
QCursor DrawEditorCursor(int number)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(11, 19);
    arrow.lineTo(8, 12);
    arrow.lineTo(13, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    switch (number) {
    case crAddPoint:
        p.drawLine(18, 24, 28, 24);
        p.drawLine(23, 19, 23, 29);
        break;
    case crDelPoint:
        p.drawLine(18, 24, 28, 24);
        break;
    default: // crRotate
        // Qt takes arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
        // 280, and the two lines below form the arrowhead near its start.
        p.drawArc(QRectF(15, 16, 14, 14), 30 * 16, 280 * 16);
        p.drawLine(QPointF(28, 16), QPointF(28.5, 21.5));
        p.drawLine(QPointF(28.5, 21.5), QPointF(23.5, 20));
        break;
    }
    // The painter has to release the pixmap before the cursor is made from it. The hot spot (1, 1)
    // is the tip of the arrow path.
    p.end();
    return QCursor(pm, 1, 1);
}

} // namespace

QCursor EditorCursor(int Number)
{
    const bool known = Number == crAddPoint || Number == crDelPoint || Number == crRotate;
    // Checked before the static array is initialised, because pixmaps need a GUI application; an
    // early call gets the arrow without using up the one-time drawing.
    if (!known || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return QCursor(Qt::ArrowCursor);
    static const QCursor cursors[3] = {DrawEditorCursor(crAddPoint), DrawEditorCursor(crDelPoint),
                                       DrawEditorCursor(crRotate)};
    // The index relies on the three cursor numbers being consecutive, 12 to 14, and on the array
    // keeping that order; a new cursor needs the array, the known test and the drawing switch
    // changed together.
    return cursors[Number - crAddPoint];
}
