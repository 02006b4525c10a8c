/*
 * Converts points between longitude/latitude and the plane of a coordinate system, measures
 * lengths and areas, and draws the degree grid. The way forward is the projection, then the
 * optional offset and affine correction, then a change of sign of Y; the way back undoes these in
 * reverse, and reprojection chains one system's way back with another's way forward. Systems for
 * which IsLocal() holds are measured in the plane with a scale factor, others on a sphere. Loading
 * a definition or copying one renews the projection and drops the cached grid. Record loading,
 * reprojection of stored data and redrawing go through the callbacks in SystemCoordServices.
 */
#include "geo/SystemCoordinates.h"
#include "geo/GeoDistance.h"
#include "geo/Proj4.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool FiniteXY(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Built on the first call and shared from then on. Equal radii turn the ellipsoid into a sphere,
// the same one SphereArea uses, so lengths and areas agree with each other.
const TDistanceCalculatorByVincentyAlgorithm &SphereDistance()
{
    static const TDistanceCalculatorByVincentyAlgorithm calc(SCEarthRadius, SCEarthRadius);
    return calc;
}

const TPolygonAreaCalculator &SphereArea()
{
    static const TPolygonAreaCalculator calc(SCEarthRadius, SCEarthRadius);
    return calc;
}

// With EPSG 0 the constructor opens no projection, so TryToXY and TryToLatLon return false on both
// systems until a definition with a positive EPSG is loaded or copied in.
TSystemCoord gSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1.0);
TSystemCoord gViewSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1.0);

} // namespace

TSystemCoord *SystemCoord = &gSystemCoord;
TSystemCoord *ViewSystemCoord = &gViewSystemCoord;
TSystemCoordServices SystemCoordServices;

// --- TSystemCoord ---------------------------------------------------------------------------

TSystemCoord::TSystemCoord(int _Id, const QString &_Cap, const QString &_Proj, int _EPSG, double _Koef)
    : Id(_Id), Caption(_Cap), ProjSTR(_Proj), EPSG(_EPSG), fKoef(_Koef)
{
    OpenProj();
}

TSystemCoord::~TSystemCoord() = default;

// Must run after each change of EPSG or ProjSTR. The old projection goes first, so a system with
// EPSG 0 or less ends up with none; the grid is dropped because its points were computed with the
// old one.
void TSystemCoord::OpenProj()
{
    proj.reset();
    if (EPSG > 0)
        proj = std::make_unique<TProj4>(ProjSTR);
    ClearMesh();
}

bool TSystemCoord::HasValidProjection() const { return proj && proj->Valid(); }

// Empty for a valid projection and also for a system without one, so an empty text does not prove
// that conversion works; HasValidProjection tells the two apart.
QString TSystemCoord::ProjectionError() const
{
    if (!proj || proj->Valid())
        return QString();
    return proj->ErrorText() + QLatin1Char(' ') + proj->Reason();
}

void TSystemCoord::SetById(int _Id)
{
    if (!SystemCoordServices.LoadById)
        throw std::logic_error("coordinate-system loader is not installed");
    SetByRecord(SystemCoordServices.LoadById(_Id));
}

// Also copies the loaded definition into the view system, unless this object is the view system
// itself. Stored coordinates are not reprojected here, unlike in ChangeViewSystemCoord.
void TSystemCoord::SetByObject(int _Id)
{
    if (!SystemCoordServices.LoadByObject)
        throw std::logic_error("coordinate-system loader is not installed");
    SetByRecord(SystemCoordServices.LoadByObject(_Id));
    if (ViewSystemCoord && ViewSystemCoord != this)
        ViewSystemCoord->UpdateFromSC(*this);
}

void TSystemCoord::SetByRecord(const TSCRecord &R)
{
    Id = R.Id;
    Caption = R.Caption;
    fKoef = R.Koef;
    ProjSTR = R.Proj;
    EPSG = R.EPSG;
    UseAffine = R.UseAffine;
    // A record without a correction must not inherit the previous system's one.
    Affine.Reset();
    // Needed because SetAffineParams returns early on an empty text and would leave the old
    // offsets in place.
    XOffset = YOffSet = 0;
    SetAffineParams(R.AffineParams);
    // Comes last: it reads the new EPSG and ProjSTR, and it drops the grid computed under the
    // previous correction.
    OpenProj();
}

void TSystemCoord::UpdateFromSC(const TSystemCoord &_SC)
{
    if (&_SC == this)
        return;
    Id = _SC.Id;
    Caption = _SC.Caption;
    fKoef = _SC.Koef();
    ProjSTR = _SC.ProjSTR;
    EPSG = _SC.EPSG;
    UseAffine = _SC.UseAffine;
    // A singular matrix is not taken over, as TryToLatLon could not invert it; this system then
    // keeps the matrix it had.
    if (!_SC.Affine.IsSingular())
        Affine = _SC.Affine;
    XOffset = _SC.XOffset;
    YOffSet = _SC.YOffSet;
    // the same definition: its projection is copied, not read again
    if (EPSG > 0 && _SC.proj && _SC.proj->Definition() == ProjSTR) {
        proj = std::make_unique<TProj4>(*_SC.proj);
        ClearMesh();
    } else {
        OpenProj();
    }
}

// An empty text changes nothing. In any other text a missing or non-numeric key counts as 0, so
// {"XOffset": 5} gives an all-zero matrix, which is replaced by the identity, while the offset 5
// is still taken. Text that is not a JSON object ends as the identity with zero offsets.
void TSystemCoord::SetAffineParams(const QString &Json)
{
    if (Json.trimmed().isEmpty())
        return;
    const QJsonObject o = QJsonDocument::fromJson(Json.toUtf8()).object();
    auto num = [&o](const char *key) { return o.value(QLatin1String(key)).toDouble(0); };
    TXForm xf;
    xf.eM11 = float(num("M11"));
    xf.eM12 = float(num("M12"));
    xf.eM21 = float(num("M21"));
    xf.eM22 = float(num("M22"));
    xf.eDx = float(num("dX"));
    xf.eDy = float(num("dY"));
    // A singular matrix has no inverse for ToLatLon: the identity is used instead.
    if (!Affine.SetTransform(xf))
        Affine.Reset();
    XOffset = num("XOffset");
    YOffSet = num("YOffset");
}

// Writes the keys that SetAffineParams reads, so the two must change together. The matrix is held
// in single precision and widened here.
QString TSystemCoord::AffineParamsJson() const
{
    const TXForm &xf = Affine.GetTransform();
    QJsonObject o;
    o.insert(QStringLiteral("M11"), double(xf.eM11));
    o.insert(QStringLiteral("M12"), double(xf.eM12));
    o.insert(QStringLiteral("M21"), double(xf.eM21));
    o.insert(QStringLiteral("M22"), double(xf.eM22));
    o.insert(QStringLiteral("dX"), double(xf.eDx));
    o.insert(QStringLiteral("dY"), double(xf.eDy));
    o.insert(QStringLiteral("XOffset"), XOffset);
    o.insert(QStringLiteral("YOffset"), YOffSet);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// P is (0, 0) whenever the result is false. ToXY passes that value on without the flag, and the
// grid drawing relies on it as the mark of a point with no position.
bool TSystemCoord::TryToXY(double _Lon, double _Lat, TRealPoint &P) const
{
    P = TRealPoint{0, 0};
    double x, y;
    if (!proj || !proj->Fwd(_Lon, _Lat, x, y))
        return false;
    if (UseAffine) {
        // The offset is added before the matrix is applied, so TryToLatLon has to subtract it
        // after inverting the matrix.
        const TRealPoint a = Affine.ApplyToPoint(x + XOffset, y + YOffSet);
        x = a.X;
        y = a.Y;
    }
    if (!FiniteXY(x, y))
        return false;
    // The plane's Y runs opposite to the projection's northing; TryToLatLon starts by turning the
    // sign back.
    P = TRealPoint{x, -y};
    return true;
}

TRealPoint TSystemCoord::ToXY(double _Lon, double _Lat) const
{
    TRealPoint P;
    TryToXY(_Lon, _Lat, P);
    return P;
}

bool TSystemCoord::TryToLatLon(double X, double Y, RLatLon &R) const
{
    // Set first, so that the early returns leave NaN in both fields and ToLatLon, which drops the
    // flag, still shows the failure.
    R.lat = R.lon = kNaN;
    if (!proj)
        return false;
    double x = X, y = -Y;
    if (UseAffine) {
        // Exact inverse of the forward mapping (the stored single-precision inverse would cost
        // millimetres on projected coordinates).
        const TXForm &m = Affine.GetTransform();
        const long double det = (long double)m.eM11 * m.eM22 - (long double)m.eM12 * m.eM21;
        if (det == 0)
            return false;
        const long double u = x - m.eDx, v = y - m.eDy;
        // Example with M11 = 2, M22 = 4, M12 = M21 = 0, dX = 10 and XOffset = 5: for X = 30, u is
        // 20 and det is 8, so x = 4 * 20 / 8 - 5 = 5; forward again, (5 + 5) * 2 + 10 = 30.
        x = double((m.eM22 * u - m.eM21 * v) / det) - XOffset;
        y = double((m.eM11 * v - m.eM12 * u) / det) - YOffSet;
    }
    return proj->Inv(x, y, R.lon, R.lat);
}

RLatLon TSystemCoord::ToLatLon(double X, double Y) const
{
    RLatLon R;
    TryToLatLon(X, Y, R);
    return R;
}

// False with the point untouched when both systems have the same Id or the point has no latitude
// and longitude here. ReprojectPoints, in contrast, returns true for equal Ids.
bool TSystemCoord::ReprojectPoint(const TSystemCoord &_DestSC, TRealPoint &_point) const
{
    if (Id == _DestSC.Id)
        return false;
    RLatLon ll;
    if (!TryToLatLon(_point.X, _point.Y, ll))
        return false;
    TRealPoint p;
    const bool ok = _DestSC.TryToXY(ll.lon, ll.lat, p);
    _point = p;   // (0, 0) when there is no position in _DestSC
    return ok;
}

// Works in place and stops at the first point that cannot be converted: the points before it
// already hold new coordinates, while it and those after it hold the old ones.
bool TSystemCoord::ReprojectPoints(const TSystemCoord &_DestSC, TRealPointsArr &_pix) const
{
    if (Id == _DestSC.Id)
        return true;
    for (TRealPoint &pt : _pix) {
        RLatLon ll;
        TRealPoint p;
        if (!TryToLatLon(pt.X, pt.Y, ll) || !_DestSC.TryToXY(ll.lon, ll.lat, p))
            return false;
        pt = p;
    }
    return true;
}

// Called on the new system with the old one as argument. The steps run in the order elements,
// labels, layers, and one that is not installed is skipped. An exception ends the remaining steps
// and is reported, not passed on; the windows are updated in either case.
void TSystemCoord::ReprojectAllFromSC(const TSystemCoord &_OldSC)
{
    try {
        const auto &steps = SystemCoordServices.ReprojectSteps;
        for (const auto *step : {&steps.Elements, &steps.Labels, &steps.Layers})
            if (*step)
                (*step)(_OldSC, *this);
    } catch (...) {
        if (SystemCoordServices.ShowMessage)
            SystemCoordServices.ShowMessage(QStringLiteral("Ошибка перепроецирования сети! Необходимо перезагрузить комплекс!"));
    }
    if (SystemCoordServices.UpdateSchemWindows)
        SystemCoordServices.UpdateSchemWindows();
}

// Metres between two absolute points; NaN when there is no answer.
double TSystemCoord::DistanceAbs(const TRealPoint &A, const TRealPoint &B) const
{
    if (IsLocal())
        return A.Distance(B) * Koef();
    RLatLon a, b;
    if (!TryToLatLon(A.X, A.Y, a) || !TryToLatLon(B.X, B.Y, b))
        return kNaN;
    try {
        double b1, b2;
        return SphereDistance().ComputeDistance(a.lat, a.lon, b.lat, b.lon, b1, b2);
    } catch (const EVincentyError &) {
        return kNaN;
    }
}

// The points are relative to _XY. A missing answer becomes 0 here, so callers cannot tell it from
// two equal points; DistanceAbs keeps them apart with NaN.
double TSystemCoord::Distance(const TRealPoint &_XY, const TRealPoint &_P1, const TRealPoint &_P2) const
{
    const double d = DistanceAbs(_XY.Add(_P1), _XY.Add(_P2));
    return std::isfinite(d) ? d : 0;
}

double TSystemCoord::Distance(const TRealPoint &_XY, const TRealPointsArr &_Pix, bool _IsPoly) const
{
    const size_t n = _Pix.size();
    // Two vertices have no separate closing side: with points 10 apart, closing would give 20
    // instead of 10.
    const bool closing = _IsPoly && n > 2;
    double sum = 0;
    if (IsLocal()) {
        for (size_t i = 1; i < n; ++i)
            sum += _Pix[i - 1].Distance(_Pix[i]);
        if (closing)
            sum += _Pix.front().Distance(_Pix.back());
        sum *= Koef();
    } else {
        // each vertex converted once, then the two-point measure over consecutive vertices
        std::vector<RLatLon> ll(n);
        for (size_t i = 0; i < n; ++i)
            if (!TryToLatLon(_XY.X + _Pix[i].X, _XY.Y + _Pix[i].Y, ll[i]))
                return 0;
        const TDistanceCalculatorByVincentyAlgorithm &calc = SphereDistance();
        double b1, b2;
        try {
            for (size_t i = 1; i < n; ++i)
                sum += calc.ComputeDistance(ll[i - 1].lat, ll[i - 1].lon, ll[i].lat, ll[i].lon, b1, b2);
            if (closing)
                sum += calc.ComputeDistance(ll.front().lat, ll.front().lon, ll.back().lat, ll.back().lon, b1, b2);
        } catch (const EVincentyError &) {
            return 0;
        }
    }
    return std::isfinite(sum) ? sum : 0;
}

// Vertices are relative to _XY, and the ring may come open or closed. Fewer than three vertices, a
// vertex that cannot be converted or a result that is not finite gives 0.
double TSystemCoord::Area(const TRealPoint &_XY, const TRealPointsArr &_Pix) const
{
    if (_Pix.size() < 3)
        return 0;
    TRealPointsArr pts = _Pix;
    if (!(pts.back() == pts.front()))
        pts.push_back(pts.front());
    double area;
    if (IsLocal()) {
        // The shoelace does not depend on the origin: relative vertices keep the precision.
        area = TPolygonAreaCalculator::PlanarPolygonArea(pts) * Koef() * Koef();
    } else {
        for (TRealPoint &p : pts) {
            RLatLon ll;
            if (!TryToLatLon(_XY.X + p.X, _XY.Y + p.Y, ll))
                return 0;
            // EllipsoidPolygonArea expects longitude in X and latitude in Y, both in degrees.
            p = TRealPoint{ll.lon, ll.lat};
        }
        area = SphereArea().EllipsoidPolygonArea(pts);
    }
    return std::isfinite(area) ? area : 0;
}

void TSystemCoord::ClearMesh()
{
    // Step 0 marks the grid as empty, so the next PaintLonLatMesh with a positive step fills it
    // again.
    fMesh.Step = 0;
    fMesh.points.clear();
}

void TSystemCoord::FillPoints(int Step)
{
    ClearMesh();
    if (Step <= 0)
        return;
    fMesh.Step = Step;
    // Whole steps on each side of zero keep the grid symmetric about the equator and the zero
    // meridian. A step of 10 gives 18 and 8, hence 37 meridians from -180 to 180 with 17 points
    // each, from -80 to 80.
    const int nLon = 180 / Step;
    const int nLat = 85 / Step;
    fMesh.points.assign(size_t(2 * nLon + 1), std::vector<TSystemCoordMeshPoint>(size_t(2 * nLat + 1)));
    size_t i = 0;
    for (int lon = -nLon * Step; lon <= 180 && i < fMesh.points.size(); lon += Step, ++i) {
        auto &row = fMesh.points[i];
        size_t j = 0;
        for (int lat = -nLat * Step; lat < 85 && j < row.size(); lat += Step, ++j) {
            row[j].Lat = lat;
            row[j].Lon = lon;
            row[j].P = ToXY(lon, lat);
        }
    }
}

void TSystemCoord::PaintLonLatMesh(const TSCMeshView &_ViewParams)
{
    if (IsLocal() || !_ViewParams.Canvas)
        return;
    const TDegreeMeshSettings set =
        SystemCoordServices.MeshSettings ? SystemCoordServices.MeshSettings() : TDegreeMeshSettings();
    // The points are kept in plane coordinates, so moving or zooming the view does not recompute
    // them; only a new step or a dropped grid does.
    if (set.DegreeMeshStep != fMesh.Step)
        FillPoints(set.DegreeMeshStep);

    QPainter &c = *_ViewParams.Canvas;
    c.save();
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int rgb = set.DegreeMeshColor;
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
    const QColor color(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    c.setPen(QPen(color, 1, Qt::SolidLine));
    c.setBackgroundMode(Qt::TransparentMode);

    const TRealPoint zero{0, 0};
    auto screen = [&_ViewParams](const TRealPoint &P) {
        return QPoint(RoundToInt(P.X * _ViewParams.Scale - _ViewParams.Offset.X),
                      RoundToInt(P.Y * _ViewParams.Scale - _ViewParams.Offset.Y));
    };
    // The graticule spans the globe: only lines and labels that can reach the device are drawn
    // (a device without a size gets everything). A label starts at its point and runs right.
    const QRect device = c.viewport();
    const QRect lineArea = device.adjusted(-1, -1, 1, 1);
    // The point of a label is the left end of its baseline. A point left of the device by up to
    // the text width, above it by the descent or below it by the ascent can still show some text.
    // The sample is longer than real labels, whose degrees are whole numbers.
    const QRect labelArea = device.adjusted(-c.fontMetrics().horizontalAdvance(QStringLiteral("Lon:-180.5,Lat:-84.5")),
                                            -c.fontMetrics().descent() - 1, 1, c.fontMetrics().ascent() + 1);
    // Tests the box around the line, so a slanted line passing near a corner may be drawn without
    // being seen, but one that crosses the device is kept.
    auto lineVisible = [&](const QPoint &S, const QPoint &E) {
        return device.isEmpty() || lineArea.intersects(QRect(S, E).normalized().adjusted(0, 0, 1, 1));
    };
    const auto &rows = fMesh.points;
    // Each point is labelled once, when a line ends at it or it is on the first meridian row.
    std::vector<std::vector<bool>> labelled(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        labelled[i].assign(rows[i].size(), false);
    auto label = [&](size_t i, size_t j, const QPoint &S) {
        if (!set.IsDegreeMeshLab || labelled[i][j])
            return;
        labelled[i][j] = true;
        if (!device.isEmpty() && !labelArea.contains(S))
            return;
        const TSystemCoordMeshPoint &mp = rows[i][j];
        c.drawText(S, QStringLiteral("Lon:%1,Lat:%2").arg(QString::number(mp.Lon, 'g', 15), QString::number(mp.Lat, 'g', 15)));
    };
    // Each point draws at most two lines, to the next latitude on its meridian and to the same
    // latitude on the next meridian, so no line is drawn twice. A point at (0, 0) has no position,
    // and lines to or from it are left out.
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < rows[i].size(); ++j) {
            const TSystemCoordMeshPoint &mp = rows[i][j];
            if (mp.P == zero)
                continue;
            const QPoint S = screen(mp.P);
            if (i == 0)
                label(i, j, S);
            if (j + 1 < rows[i].size() && !(rows[i][j + 1].P == zero)) {
                const QPoint E = screen(rows[i][j + 1].P);
                if (lineVisible(S, E))
                    c.drawLine(S, E);
                label(i, j + 1, E);
            }
            if (i + 1 < rows.size() && j < rows[i + 1].size() && !(rows[i + 1][j].P == zero)) {
                const QPoint E = screen(rows[i + 1][j].P);
                if (lineVisible(S, E))
                    c.drawLine(S, E);
                label(i + 1, j, E);
            }
        }
    }
    c.restore();
}

void ChangeViewSystemCoord(int NewId)
{
    if (NewId == ViewSystemCoord->Id)
        return;
    TSystemCoord old(0, QStringLiteral("Локальная"), QString(), 0, 1.0);
    // The copy has to be made before SetById overwrites the view system, since reprojecting the
    // stored data needs both the old and the new definition.
    old.UpdateFromSC(*ViewSystemCoord);
    ViewSystemCoord->SetById(NewId);
    ViewSystemCoord->ReprojectAllFromSC(old);
}

// --- TPolygonAreaCalculator -------------------------------------------------------------------

TPolygonAreaCalculator::TPolygonAreaCalculator(double ARadiusA, double ARadiusB) : FRadiusA(ARadiusA), FRadiusB(ARadiusB)
{
    const double ba = FRadiusB / FRadiusA;
    const double e2 = 1 - ba * ba;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    m_AE = FRadiusA * FRadiusA * (1 - e2);
    m_QA = 2.0 / 3.0 * e2;
    m_QB = 3.0 / 5.0 * e4;
    m_QC = 4.0 / 7.0 * e6;
    m_QbarA = -1.0 - 2.0 / 3.0 * e2 - 3.0 / 5.0 * e4 - 4.0 / 7.0 * e6;
    m_QbarB = 2.0 / 9.0 * e2 + 2.0 / 5.0 * e4 + 4.0 / 7.0 * e6;
    m_QbarC = -3.0 / 25.0 * e4 - 12.0 / 35.0 * e6;
    m_QbarD = 4.0 / 49.0 * e6;
    m_TwoPI = 2 * std::numbers::pi;
    // Q uses the m_Q coefficients, so they must be set before this line, and m_E needs m_Qp and
    // m_AE. For equal radii e2 is 0, Q is the plain sine, m_Qp is 1 and m_E is the sphere's
    // surface, 4 * pi * R * R.
    m_Qp = Q(std::numbers::pi / 2);
    m_E = std::fabs(4 * std::numbers::pi * m_Qp * m_AE);
}

double TPolygonAreaCalculator::Q(double x) const
{
    const double sinx = std::sin(x);
    const double s = sinx * sinx;
    return sinx * (1 + s * (m_QA + s * (m_QB + s * m_QC)));
}

// An antiderivative of Q: for a sphere Q is sin and this is -cos. The difference of two values
// divided by the latitude difference is therefore the mean of Q along an edge.
double TPolygonAreaCalculator::Qbar(double x) const
{
    const double cosx = std::cos(x);
    const double c = cosx * cosx;
    return cosx * (m_QbarA + c * (m_QbarB + c * (m_QbarC + c * m_QbarD)));
}

// Shoelace sum; the modulo closes the ring, and a repeated first vertex adds 0. The absolute value
// makes the direction of the ring irrelevant.
double TPolygonAreaCalculator::PlanarPolygonArea(const TRealPointsArr &Points)
{
    const size_t n = Points.size();
    if (n < 3)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const TRealPoint &a = Points[i];
        const TRealPoint &b = Points[(i + 1) % n];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return std::fabs(sum) / 2;
}

// Sums for each edge the signed area between it and the north pole. On a sphere, the ring (0,0),
// (90,0), (90,90), (0,90) gets pi/2 from its equator side and 0 from the others, which gives pi/2
// * R * R, an eighth of the surface.
double TPolygonAreaCalculator::EllipsoidPolygonArea(const TRealPointsArr &Points) const
{
    const size_t n = Points.size();
    if (n < 3)
        return 0;
    // Starting from the last vertex makes the first pass handle the closing edge.
    double x2 = Points.back().X * kRadPerDeg;
    double y2 = Points.back().Y * kRadPerDeg;
    double Qbar2 = Qbar(y2);
    double sum = 0;
    for (const TRealPoint &p : Points) {
        double x1 = x2;
        const double y1 = y2;
        const double Qbar1 = Qbar2;
        x2 = p.X * kRadPerDeg;
        y2 = p.Y * kRadPerDeg;
        Qbar2 = Qbar(y2);
        if (!FiniteXY(x1, x2))
            return kNaN;
        // Unwrap across the 180th meridian (whole turns at once, as repeated additions would).
        if (x1 - x2 > std::numbers::pi)
            x2 += std::ceil((x1 - x2 - std::numbers::pi) / m_TwoPI) * m_TwoPI;
        else if (x2 - x1 > std::numbers::pi)
            x1 += std::ceil((x2 - x1 - std::numbers::pi) / m_TwoPI) * m_TwoPI;
        const double dx = x2 - x1;
        sum += dx * (m_Qp - Q(y2));
        const double dy = y2 - y1;
        // With the term before it, this makes dx * (m_Qp - mean of Q). An edge along a parallel
        // would divide by zero, and there Q(y2) already is the mean.
        if (std::fabs(dy) > 1e-12)
            sum += dx * Q(y2) - dx / dy * (Qbar2 - Qbar1);
    }
    double area = std::fabs(sum * m_AE);
    if (area > m_E)
        area = m_E;
    // A ring splits the surface in two, and the smaller part is the answer. A ring along latitude
    // -60 sums to about 93% of the surface, seen from the north pole, so the cap of about 7%
    // around the south pole is returned.
    if (area > m_E / 2)
        area = m_E - area;
    return area;
}
