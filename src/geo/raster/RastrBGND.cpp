/*
 * Shows raster pictures as a layer's background, each placed by control points that tie its pixels
 * to coordinates in the picture's own system. Settings in JSON become a list of pictures; loading
 * computes the placement, maps a BMP (the source or a converted copy in the cache directory), then
 * derives outline and extents. Painting goes backwards, from a screen pixel through the inverse
 * placement to a picture pixel, reprojecting when the view uses another system. Extents are kept
 * in the view's system and the outline in the picture's, so a change of the view's system requires
 * Reproject.
 */
#include "geo/raster/RastrBGND.h"
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrCache.h"
#include "platform/ClientDataSet.h"
#include "platform/BandPaint.h"
#include "platform/MessageBox.h"
#include "platform/core/RenderGate.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "layers/VLLayers.h"
#include "shell/settings/VLSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcRastr)

std::function<void(const QString &)> RastrErrorHook;

namespace {

const QString kSaveProblems = QStringLiteral("Проблемы при сохранении.");

// Id 0 stands for the local system: GetProj returns it when there is no system, and SetProj treats
// an Id of 0 or less as a request for it.
TSCRecord LocalRecord() { return TSCRecord{0, QStringLiteral("Локальная"), 1, QString(), 0, false, QString()}; }

} // namespace

bool StoreRastrParams(int IdLayer, const QString &Params)
{
    return StoreLayerParams(IdLayer, Params, kSaveProblems);
}

namespace {

// Halves to even, as the current rounding mode gives.
// Resident bytes of a picture's file kept between paints before they are given back.
constexpr qint64 kResidentBudget = 128LL << 20;

// Values beyond the int range, infinities and NaN fail the comparison and give -1, which the
// drawing loop takes as outside the picture. 2.5 becomes 2 and 3.5 becomes 4.
inline int RoundPix(double v) { return v > -2e9 && v < 2e9 ? int(std::lrint(v)) : -1; }

bool Finite(double v) { return std::isfinite(v); }

// Inverse of an affine record in double precision; false when singular.
struct TInvAffine
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0; // px = a X + b Y + e, py = c X + d Y + f
    // With a scale of 2 and a shift of 10 in X, the determinant is 4 for equal scales, a becomes
    // 0.5 and e becomes -5, so X = 14 leads back to pixel 2. On failure the previous coefficients
    // stay.
    bool Set(const TXForm &m)
    {
        const double det = double(m.eM11) * m.eM22 - double(m.eM21) * m.eM12;
        if (det == 0 || !std::isfinite(det))
            return false;
        a = m.eM22 / det;
        b = -double(m.eM21) / det;
        c = -double(m.eM12) / det;
        d = m.eM11 / det;
        e = -(a * m.eDx + b * m.eDy);
        f = -(c * m.eDx + d * m.eDy);
        return true;
    }
    TRealPoint Apply(double X, double Y) const { return {a * X + b * Y + e, c * X + d * Y + f}; }
};

} // namespace

// SaveToBase stores through this function, so assigning another one redirects the storage of the
// settings; an empty one makes the save fail.
std::function<bool(int, const QString &)> RastrStoreParamsHook = StoreRastrParams;

// ---------------------------------------------------------------------------------------------
// Re-projection grid
// ---------------------------------------------------------------------------------------------

void TRastrSampler::Fill(int Left, int Top, int W, int H, std::vector<float> &PixX, std::vector<float> &PixY,
                         std::vector<std::uint8_t> &Valid) const
{
    // Entries that cannot be mapped keep Valid at 0, and the caller must test it before using PixX
    // and PixY, which hold 0 there.
    PixX.assign(size_t(W) * H, 0);
    PixY.assign(size_t(W) * H, 0);
    Valid.assign(size_t(W) * H, 0);
    const int g = std::max(1, GridStep);
    // One node more than there are cells, so the last cell also has a right and a bottom edge.
    // With W = 100 and a step of 16 there are 8 nodes, at 0 to 112, and the last cell is cut to
    // pixels 96 to 99.
    const int nx = (W + g - 1) / g + 1, ny = (H + g - 1) / g + 1;
    std::vector<TRealPoint> node(size_t(nx) * ny);
    std::vector<std::uint8_t> nodeOk(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            nodeOk[size_t(j) * nx + i] = Exact(Left + double(i) * g, Top + double(j) * g, node[size_t(j) * nx + i]);
    // Maps a cell pixel by pixel. It serves cells where a node or the centre cannot be mapped, or
    // where the mapping bends too much for interpolation.
    auto exactCell = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                TRealPoint p;
                const size_t k = size_t(y) * W + x;
                if (Exact(Left + x, Top + y, p)) {
                    PixX[k] = float(p.X);
                    PixY[k] = float(p.Y);
                    Valid[k] = 1;
                }
            }
    };
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const int x0 = i * g, y0 = j * g, x1 = std::min(W, x0 + g), y1 = std::min(H, y0 + g);
            if (x0 >= x1 || y0 >= y1)
                continue;
            const size_t k00 = size_t(j) * nx + i, k10 = k00 + 1, k01 = k00 + nx, k11 = k01 + 1;
            bool useGrid = nodeOk[k00] && nodeOk[k10] && nodeOk[k01] && nodeOk[k11];
            const TRealPoint &p00 = node[k00], &p10 = node[k10], &p01 = node[k01], &p11 = node[k11];
            if (useGrid) {
                // the interpolation holds when it stays within half a screen pixel at the centre
                TRealPoint c;
                // The centre is that of the whole cell, even when the cell is cut at the edge,
                // because the mean of the four nodes estimates that point.
                if (!Exact(Left + x0 + g / 2.0, Top + y0 + g / 2.0, c)) {
                    useGrid = false;
                } else {
                    const double ix = (p00.X + p10.X + p01.X + p11.X) / 4, iy = (p00.Y + p10.Y + p01.Y + p11.Y) / 4;
                    // span is the number of picture pixels per screen pixel, the larger of the two
                    // directions. Dividing by it turns the error into screen pixels: 0.6 picture
                    // pixels off at a span of 3 gives 0.2, which is under the limit of 0.25. The
                    // floor of 1e-12 avoids a division by zero when nodes coincide.
                    const double span = std::max(std::hypot(p10.X - p00.X, p10.Y - p00.Y), std::hypot(p01.X - p00.X, p01.Y - p00.Y)) / g;
                    const double err = std::hypot(ix - c.X, iy - c.Y) / std::max(span, 1e-12);
                    useGrid = err < 0.25;
                }
            }
            if (!useGrid) {
                exactCell(x0, y0, x1, y1);
                continue;
            }
            for (int y = y0; y < y1; ++y) {
                // Bilinear interpolation: the left and right edges are interpolated for the row
                // once, then the pixels between them.
                const double v = double(y - y0) / g;
                const double lx = p00.X + (p01.X - p00.X) * v, ly = p00.Y + (p01.Y - p00.Y) * v;
                const double rx = p10.X + (p11.X - p10.X) * v, ry = p10.Y + (p11.Y - p10.Y) * v;
                for (int x = x0; x < x1; ++x) {
                    const double u = double(x - x0) / g;
                    const size_t k = size_t(y) * W + x;
                    PixX[k] = float(lx + (rx - lx) * u);
                    PixY[k] = float(ly + (ry - ly) * u);
                    Valid[k] = 1;
                }
            }
        }
}

// ---------------------------------------------------------------------------------------------
// TRastrFile
// ---------------------------------------------------------------------------------------------

TRastrFile::TRastrFile(TRastrBGND *_Owner) : Owner(_Owner), proj(std::make_unique<TSystemCoord>(0, QStringLiteral("Локальная"), QString(), 0, 1)) {}

TRastrFile::~TRastrFile() = default;

// An installed hook takes the message instead of the message line, not in addition to it.
void TRastrFile::ReportError(const QString &Text)
{
    if (RastrErrorHook)
        RastrErrorHook(Text);
    else
        AddMessageLine(Text);
}

void TRastrFile::LoadParams(const QJsonObject &Obj)
{
    isVisible = Obj.value(QStringLiteral("IsVisible")).toBool();
    fPath = Obj.value(QStringLiteral("Path")).toString();
    fName = Obj.value(QStringLiteral("Name")).toString();
    trColor = Obj.value(QStringLiteral("TranspColor")).toInt();
    fonColor = Obj.value(QStringLiteral("FonColor")).toInt();
    isTransparent = Obj.value(QStringLiteral("IsTransparent")).toBool();
    isTrunc = Obj.value(QStringLiteral("IsTrunc")).toBool();
    IsDegree = Obj.value(QStringLiteral("IsDegree")).toBool();
    // LoadPoints depends on isTrunc and IsDegree, so it follows them. SetProj comes last because
    // it recalculates the other coordinate pair of the points just read.
    LoadPoints(Obj.value(QStringLiteral("Points")).toString());
    SetProj(Obj.value(QStringLiteral("IdProj")).toInt());
}

QJsonObject TRastrFile::AsJSON() const
{
    return QJsonObject{{QStringLiteral("IsVisible"), isVisible},
                       {QStringLiteral("Path"), fPath},
                       {QStringLiteral("Name"), fName},
                       {QStringLiteral("TranspColor"), trColor},
                       {QStringLiteral("FonColor"), fonColor},
                       {QStringLiteral("IsTransparent"), isTransparent},
                       {QStringLiteral("IsTrunc"), isTrunc},
                       {QStringLiteral("IsDegree"), IsDegree},
                       {QStringLiteral("IdProj"), GetProj()},
                       {QStringLiteral("Points"), SavePoints()}};
}

// The points come as JSON text of their own inside the settings. Both lists are emptied first, so
// text that is not a JSON object leaves the picture without points and returns false. Only the
// pair chosen by IsDegree is read; RecalcOporPoints derives the other where the system allows it.
bool TRastrFile::LoadPoints(const QString &Str)
{
    tPoints.clear();
    oPoints.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(Str.toUtf8());
    const QJsonObject o = doc.object();
    if (isTrunc)
        for (const QJsonValue v : o.value(QStringLiteral("Trunc")).toArray()) {
            const QJsonObject p = v.toObject();
            tPoints.push_back({p.value(QStringLiteral("x")).toDouble(), p.value(QStringLiteral("y")).toDouble()});
        }
    truncPts.assign(tPoints.size(), TRealPoint{});
    for (const QJsonValue v : o.value(QStringLiteral("Opor")).toArray()) {
        const QJsonObject p = v.toObject();
        TOporPoint op;
        op.x = p.value(QStringLiteral("lX")).toDouble();
        op.y = p.value(QStringLiteral("lY")).toDouble();
        (IsDegree ? op.gX : op.mX) = p.value(QStringLiteral("pX")).toDouble();
        (IsDegree ? op.gY : op.mY) = p.value(QStringLiteral("pY")).toDouble();
        oPoints.push_back(op);
    }
    return doc.isObject();
}

// Writes the pair that LoadPoints reads back, degrees or metres by IsDegree. An empty result means
// failure, and SaveToBase tests for it; a picture with no points still gives a non-empty object.
// The outline is written only under isTrunc, so one generated by UpdateTrunc is otherwise made
// anew at the next load.
QString TRastrFile::SavePoints() const
{
    QJsonObject o;
    bool ok = true;
    if (isTrunc && !tPoints.empty()) {
        QJsonArray a;
        for (const TRealPoint &p : tPoints) {
            ok = ok && Finite(p.X) && Finite(p.Y);
            a.append(QJsonObject{{QStringLiteral("x"), p.X}, {QStringLiteral("y"), p.Y}});
        }
        o.insert(QStringLiteral("Trunc"), a);
    }
    QJsonArray a;
    for (const TOporPoint &p : oPoints) {
        const double px = IsDegree ? p.gX : p.mX, py = IsDegree ? p.gY : p.mY;
        ok = ok && Finite(p.x) && Finite(p.y) && Finite(px) && Finite(py);
        a.append(QJsonObject{{QStringLiteral("lX"), p.x}, {QStringLiteral("lY"), p.y}, {QStringLiteral("pX"), px}, {QStringLiteral("pY"), py}});
    }
    o.insert(QStringLiteral("Opor"), a);
    if (!ok) {
        // a point that is not a number would be written as null and the placement lost
        ShowMessage(QStringLiteral("Ошибка записи координат."));
        return QString();
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TRastrFile::SetFullName(const QString &Value)
{
    // Accepts both kinds of separator, and the path keeps its last one: "C:/maps/plan.png" gives
    // "C:/maps/" and "plan.png". Without a separator cut is -1, the path is empty and the whole
    // text is the name.
    int cut = std::max(Value.lastIndexOf(QLatin1Char('/')), Value.lastIndexOf(QLatin1Char('\\')));
    fPath = Value.left(cut + 1);
    fName = Value.mid(cut + 1);
}

int TRastrFile::GetProj() const { return proj ? proj->Id : 0; }

QString TRastrFile::GetProjCap() const { return proj && proj->Id > 0 ? proj->Caption : QStringLiteral("Локальная"); }

// The existing system object is refilled instead of replaced, and only when the Id differs. The
// points are recalculated in either case, since LoadParams may have brought new ones for the same
// system.
void TRastrFile::SetProj(int Id)
{
    if (!proj)
        proj = std::make_unique<TSystemCoord>(0, QStringLiteral("Локальная"), QString(), 0, 1);
    if (Id <= 0) {
        if (proj->Id != 0)
            proj->SetByRecord(LocalRecord());
    } else if (proj->Id != Id) {
        proj->SetById(Id);
    }
    RecalcOporPoints();
}

// 0 selects the affine matrix, for one to three control points; 1 selects the polynomial, for
// other counts, none included. The methods that convert coordinates branch on this, so it has to
// agree with the cases in UpdateAffMatrix.
int TRastrFile::GetTransformType() const
{
    const size_t n = oPoints.size();
    return n >= 1 && n <= 3 ? 0 : 1;
}

// Rebuilds the placement from the control points, in the picture's own system. One point gives a
// plain shift: pixel x = 10 at mX = 250 moves everything by 240. Two points are fitted by MapPoly,
// three fix the matrix as a triangle, and more go to the polynomial. A failure also hides the
// picture.
bool TRastrFile::UpdateAffMatrix()
{
    AffTr.Reset();
    const size_t n = oPoints.size();
    bool ok = false;
    if (n == 1) {
        ok = AffTr.Translate(oPoints[0].mX - oPoints[0].x, oPoints[0].mY - oPoints[0].y);
    } else if (n == 2) {
        TRealPointsArr p, q;
        for (const TOporPoint &o : oPoints) {
            p.push_back({o.x, o.y});
            q.push_back({o.mX, o.mY});
        }
        ok = AffTr.MapPoly(p, q);
    } else if (n == 3) {
        const TOporPoint &a = oPoints[0], &b = oPoints[1], &c = oPoints[2];
        ok = AffTr.MapTri(a.x, a.y, b.x, b.y, c.x, c.y, a.mX, a.mY, b.mX, b.mY, c.mX, c.mY);
    } else {
        PolyTransf = TPolyTransf();
        PolyTransf.SetStep(int(n));
        for (const TOporPoint &o : oPoints) {
            PolyTransf.pR.push_back({o.x, o.y});
            PolyTransf.pG.push_back({o.mX, o.mY});
        }
        ok = PolyTransf.calculate_coeff();
    }
    if (!ok)
        isVisible = false;
    return ok;
}

// IsDegree tells which pair is the source: gX (longitude) and gY (latitude), or mX and mY. The
// placement uses the mX and mY pair, so in degree mode this must run before UpdateAffMatrix.
void TRastrFile::RecalcOporPoints()
{
    // a local system has no geographic position
    if (!proj || proj->Id <= 0 || proj->IsLocal())
        return;
    for (TOporPoint &p : oPoints) {
        if (IsDegree) {
            const TRealPoint xy = proj->ToXY(p.gX, p.gY);
            p.mX = xy.X;
            p.mY = xy.Y;
        } else {
            const RLatLon ll = proj->ToLatLon(p.mX, p.mY);
            p.gX = ll.lon;
            p.gY = ll.lat;
        }
    }
}

// Needs the points and the system set by LoadParams. The placement is computed before the file is
// opened, because the outline and extents made in LoadFromDisk depend on it.
bool TRastrFile::Load()
{
    const QString full = GetFullName();
    if (!UpdateAffMatrix()) {
        ReportError(QStringLiteral("Ошибка определения матрицы трансформации файла ") + full);
        return false;
    }
    const QFileInfo src(full);
    if (fName.isEmpty() || !src.isFile()) {
        isVisible = false;
        ReportError(QStringLiteral("Файл подложки не найден: ") + full);
        return false;
    }
    QString err;
    // A BMP that can be mapped is used where it lies, without a cached copy. Other formats, and a
    // BMP that fails to map, go through the conversion below.
    if (src.suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0 && TMappedBmp::Open(full, &err))
        return LoadFromDisk(full);
    const QString dir = Owner ? Owner->GetCashPath() : QString();
    // With an owner set, GetCashPath has already reported why there is no directory, so no second
    // message is given.
    if (dir.isEmpty())
        return false;
    // the cached name keeps the source's extension, so plan.png and plan.jpg never share one
    const QString cash = dir + fName + QStringLiteral(".bmp");
    const QFileInfo cached(cash);
    // A cached copy is reused until the source has a later modification time.
    if (!cached.isFile() || cached.lastModified() < src.lastModified()) {
        if (!ConvertToBmp(full, cash, err)) {
            isVisible = false;
            ReportError(QStringLiteral("Ошибка чтения файла подложки: %1: %2").arg(full, err));
            return false;
        }
    }
    if (!LoadFromDisk(cash)) {
        isVisible = false;
        ReportError(QStringLiteral("Ошибка чтения файла подложки: ") + full);
        return false;
    }
    return true;
}

bool TRastrFile::LoadFromDisk(const QString &CashName)
{
    try {
        // Kept before the file is opened, since Draw uses this name to map the file again.
        fCashName = CashName;
        Overview.clear();
        QString err;
        FDIB = TMappedBmp::Open(CashName, &err);
        if (!FDIB) {
            qCWarning(lcRastr) << "BMP" << CashName << err;
            return false;
        }
        width = FDIB->Width();
        height = FDIB->Height();
        if (qint64(width) * height > RastrOverviewBound)
            LoadOverview();
        // The order matters: the default outline needs the width and height, the placed outline
        // needs the pixel outline, and the extents need both the outline and the placement.
        UpdateTrunc();
        UpdateProjTrunc();
        UpdateBoards();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcRastr) << "BMP" << CashName << e.what();
        FDIB.reset();
        Overview.clear();
        return false;
    }
}

// Opens the reduced copies of a large picture, making them when one is absent, outdated or of the
// wrong size. It is all or nothing: a partial set is dropped, since a level's index in Overview is
// its number minus one. Without overviews the picture is still drawn, from the full file.
void TRastrFile::LoadOverview()
{
    Overview.clear();
    const int levels = OverviewLevels(width, height);
    const QString dir = Owner && levels > 0 ? Owner->GetCashPath() : QString();
    if (dir.isEmpty() || !FDIB)
        return;
    const QString base = dir + fName;
    const QDateTime made = QFileInfo(fCashName).lastModified();
    auto open = [&] {
        Overview.clear();
        for (int k = 1; k <= levels; ++k) {
            const QString name = OverviewName(base, k);
            std::shared_ptr<TMappedBmp> l = QFileInfo(name).lastModified() < made ? nullptr : TMappedBmp::Open(name);
            // Level k halves the size k times, rounded so that the last pixel is still covered: a
            // width of 1001 gives 501 at level 1 and 251 at level 2. This matches the shift by
            // level that Draw uses to look up a pixel.
            if (!l || l->Width() != (width - 1) / (1 << k) + 1 || l->Height() != (height - 1) / (1 << k) + 1) {
                Overview.clear();
                return false;
            }
            Overview.push_back(std::move(l));
        }
        return true;
    };
    if (open())
        return;
    QString err;
    if (!MakeOverview(*FDIB, base, levels, err) || !open()) {
        qCWarning(lcRastr) << "overview of" << fCashName << err;
        Overview.clear();
    }
}

// Picks the coarsest level whose pixels are no larger than a screen pixel. At 5 picture pixels per
// screen pixel it passes 2 and 4 and stops at 8, giving level 2, where one pixel stands for 4.
// Below 2, or without overviews, the result is 0, the full picture.
int TRastrFile::OverviewLevelFor(double SpanPix) const
{
    int level = 0;
    while (level < int(Overview.size()) && SpanPix >= double(2 << level))
        ++level;
    return level;
}

// Gives a picture without an outline one that runs along its edges: top, right, bottom, then left.
// A side of 100 pixels gets points 10 apart, so 36 in all for a square. Points along the sides,
// not just corners, let the outline follow a bent placement.
void TRastrFile::UpdateTrunc()
{
    if (tPoints.empty() && width > 0 && height > 0) {
        // a step of at least one pixel, so that small pictures get an outline too
        const int a = std::max(1, RoundToInt(width / 10.0));
        const int b = std::max(1, RoundToInt(height / 10.0));
        for (int s = 0; s <= width - 1 - a; s += a)
            tPoints.push_back({double(s), 0});
        for (int s = 0; s <= height - 1 - b; s += b)
            tPoints.push_back({double(width - 1), double(s)});
        for (int c = width - 1; c >= a; c -= a)
            tPoints.push_back({double(c), double(height - 1)});
        for (int c = height - 1; c >= b; c -= b)
            tPoints.push_back({0, double(c)});
        if (tPoints.size() < 3) {
            // a picture one pixel wide or high: the outline goes round its pixels
            tPoints = {{-0.5, -0.5}, {width - 0.5, -0.5}, {width - 0.5, height - 0.5}, {-0.5, height - 0.5}};
        }
    }
    // Only makes room of the right size; the values are zero until UpdateProjTrunc fills them.
    truncPts.assign(tPoints.size(), TRealPoint{});
}

TRealPoint TRastrFile::PixelToSchem(double x, double y) const
{
    return GetTransformType() == 0 ? AffTr.ApplyToPoint(x, y) : PolyTransf.getxy(x, y);
}

// The results stay in the picture's own system. Draw and HitTest reproject them to the view when
// they need them.
void TRastrFile::UpdateProjTrunc()
{
    truncPts.resize(tPoints.size());
    const bool affine = GetTransformType() == 0;
    for (size_t i = 0; i < tPoints.size(); ++i)
        truncPts[i] = affine ? AffTr.ApplyToPoint(tPoints[i].X, tPoints[i].Y, true) : PolyTransf.getxy(tPoints[i].X, tPoints[i].Y);
}

// Also true when either system is absent or the picture's is local, in which case coordinates are
// taken as they are. Callers rely on a false result to mean that both proj and ViewSystemCoord are
// non-null.
bool TRastrFile::SameSystemAsView() const
{
    return !proj || !ViewSystemCoord || proj->Id == ViewSystemCoord->Id || proj->IsLocal() || proj->Id <= 0;
}

// Takes the extents over the outline points, converted to the view's system. The first point sets
// all four bounds, so values from an earlier placement cannot linger; an empty outline leaves the
// old ones.
void TRastrFile::UpdateBoards()
{
    if (tPoints.empty())
        return;
    bool first = true;
    for (const TRealPoint &t : tPoints) {
        TRealPoint p = PixelToSchem(t.X, t.Y);
        if (!SameSystemAsView())
            proj->ReprojectPoint(*ViewSystemCoord, p);
        if (first || p.X < xmin)
            xmin = p.X;
        if (first || p.X > xmax)
            xmax = p.X;
        if (first || p.Y < ymin)
            ymin = p.Y;
        if (first || p.Y > ymax)
            ymax = p.Y;
        first = false;
    }
}

void TRastrFile::Reproject()
{
    UpdateProjTrunc();
    UpdateBoards();
}

// Turns the extents into screen pixels and cuts them to the clip: xmin = 10 at scale 2 with deltaX
// = 5 lands on 15. A picture outside the clip gives an empty rectangle and false. A true result
// needs just one side above zero, which is why Draw tests both again.
bool TRastrFile::InClip(const TRect &ClipR, int deltaX, TRect &Rres, double Scale, int deltaY) const
{
    const TRect r{RoundToInt(xmin * Scale) - deltaX, RoundToInt(ymin * Scale) - deltaY, RoundToInt(xmax * Scale) - deltaX,
                  RoundToInt(ymax * Scale) - deltaY};
    Rres = TRect{std::max(r.Left, ClipR.Left), std::max(r.Top, ClipR.Top), std::min(r.Right, ClipR.Right), std::min(r.Bottom, ClipR.Bottom)};
    if (Rres.Right < Rres.Left || Rres.Bottom < Rres.Top)
        Rres = TRect{};
    return Rres.Bottom - Rres.Top > 0 || Rres.Right - Rres.Left > 0;
}

// The reverse of PixelToSchem, starting from the view's system: first back to the picture's
// system, then through the inverse placement. False means the point has no usable pixel, so
// callers must not read Pix then.
bool TRastrFile::WorldToPixel(double X, double Y, TRealPoint &Pix) const
{
    TRealPoint w{X, Y};
    if (!SameSystemAsView() && !ViewSystemCoord->ReprojectPoint(*proj, w))
        return false;
    if (GetTransformType() == 0) {
        TInvAffine inv;
        if (!inv.Set(AffTr.GetTransform()))
            return false;
        Pix = inv.Apply(w.X, w.Y);
    } else {
        Pix = PolyTransf.getxy(w.X, w.Y, true);
    }
    return std::isfinite(Pix.X) && std::isfinite(Pix.Y);
}

// Builds the visible part of the picture in a block of screen pixels, then paints the block
// clipped to the outline. Exceptions are logged and reported here, so one failing picture does not
// stop the others from being drawn.
void TRastrFile::Draw(const TSchemViewParams &ViewParams)
{
    if (!isVisible || !ViewParams.Cnv)
        return;
    if (ViewSystemCoord && ViewSystemCoord->IsLocal() && proj && !proj->IsLocal()) {
        // A picture tied to a real system cannot be placed in a local view. Hiding it also keeps
        // the message from coming back with each repaint.
        isVisible = false;
        ReportError(QStringLiteral("Не соответствие системы координат файла растровой подложки: ") + GetFullName());
        return;
    }
    QPainter &cnv = *ViewParams.Cnv;
    const double sc = ViewParams.dScale;
    const int dx = ViewParams.DeltaX, dy = ViewParams.DeltaY;
    bool saved = false;
    try {
        TRect r;
        if (!InClip(ViewParams.ClipR, dx, r, sc, dy))
            return;
        const int W = r.Right - r.Left, H = r.Bottom - r.Top;
        if (W <= 0 || H <= 0)
            return;
        if (!FDIB || !FDIB->Intact()) {
            // the file changed in place since it was mapped: mapped again, its overview remade
            Overview.clear();
            QString err;
            FDIB = TMappedBmp::Open(fCashName, &err);
            if (!FDIB)
                throw std::runtime_error(err.toStdString());
            if (qint64(FDIB->Width()) * FDIB->Height() > RastrOverviewBound)
                LoadOverview();
        }
        // The file may have been mapped again with another size, while the placement still rests
        // on the old one; the smaller size keeps reads inside both.
        const int pw = std::min(width, FDIB->Width()), ph = std::min(height, FDIB->Height());
        QImage block(W, H, QImage::Format_ARGB32);
        // The stored colours have red in the low byte, the image has it in the high one, so the
        // ends are swapped: 0x0000FF becomes 0xFFFF0000, opaque red. tr is left without alpha
        // because only the colour part is compared.
        const quint32 fon = 0xFF000000u | quint32(fonColor & 0xFF) << 16 | quint32(fonColor & 0xFF00) | quint32(fonColor >> 16 & 0xFF);
        const quint32 tr = quint32(trColor & 0xFF) << 16 | quint32(trColor & 0xFF00) | quint32(trColor >> 16 & 0xFF);
        // Here the mapping from screen to picture is linear, so a row needs one inverse and a
        // step. Other placements go through the sampler's grid.
        const bool affineSame = GetTransformType() == 0 && SameSystemAsView();
        TInvAffine inv;
        if (GetTransformType() == 0 && !inv.Set(AffTr.GetTransform()))
            throw std::runtime_error("singular placement");
        TRastrSampler sampler;
        // A screen pixel becomes a world coordinate by adding the view's offset and dividing by
        // the scale, the reverse of the step in InClip.
        sampler.Exact = [&](double sx, double sy, TRealPoint &p) { return WorldToPixel((dx + sx) / sc, (dy + sy) / sc, p); };
        // the size of a screen pixel in the picture's pixels, the least over the view
        double span = 0;
        if (!Overview.empty()) {
            // The centre and the four corners are tried, and those that cannot be mapped are
            // passed over. Taking the least keeps detail where the picture is largest on screen.
            // If none can be mapped, the infinite span selects the coarsest level.
            span = HUGE_VAL;
            for (auto [u, v] : {std::pair{0.5, 0.5}, std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
                const double sx = r.Left + u * (W - 1), sy = r.Top + v * (H - 1);
                TRealPoint p, px, py;
                if (sampler.Exact(sx, sy, p) && sampler.Exact(sx + 1, sy, px) && sampler.Exact(sx, sy + 1, py))
                    span = std::min(span, std::min(std::hypot(px.X - p.X, px.Y - p.Y), std::hypot(py.X - p.X, py.Y - p.Y)));
            }
        }
        const int level = OverviewLevelFor(span);
        TMappedBmp &bmp = level == 0 ? *FDIB : *Overview[size_t(level - 1)];
        constexpr int kBand = 16;
        // Taken once before the bands start, because bits() may detach the image. The bands then
        // write to separate rows of the same memory.
        uchar *const bits = block.bits();
        const qsizetype bytesPerLine = block.bytesPerLine();
        // Rows Y0..Y1 of the block, the parts of the file they read added to Tiles (one entry a
        // run of pixels in the same part).
        auto fillRows = [&](int Y0, int Y1, std::vector<size_t> &Tiles) {
            std::vector<float> fx, fy;
            std::vector<std::uint8_t> ok;
            size_t last = SIZE_MAX;
            for (int y0 = Y0; y0 < Y1; y0 += kBand) {
                const int rows = std::min(kBand, Y1 - y0);
                if (!affineSame)
                    sampler.Fill(r.Left, r.Top + y0, W, rows, fx, fy, ok);
                for (int j = 0; j < rows; ++j) {
                    const double wy = (dy + r.Top + y0 + j) / sc;
                    // the inverse placement of the row's first pixel and its step along the row
                    const TRealPoint p0 = inv.Apply((dx + r.Left) / sc, wy);
                    const double stepX = inv.a / sc, stepY = inv.c / sc;
                    auto *line = reinterpret_cast<quint32 *>(bits + (y0 + j) * bytesPerLine);
                    for (int i = 0; i < W; ++i) {
                        const size_t k = size_t(j) * W + i;
                        int x = -1, y = -1;
                        if (affineSame) {
                            x = RoundPix(p0.X + stepX * i);
                            y = RoundPix(p0.Y + stepY * i);
                        } else if (ok[k]) {
                            x = RoundPix(fx[k]);
                            y = RoundPix(fy[k]);
                        }
                        quint32 c = fon;
                        // the nearest pixel, or the overview's pixel over it
                        if (x >= 0 && y >= 0 && x < pw && y < ph) {
                            // Coordinates are those of the full picture, and the shift turns them
                            // into the level's: at level 2, pixel 1003 is read from 250.
                            const size_t t = bmp.Tile(x >> level, y >> level);
                            if (t != last)
                                Tiles.push_back(last = t);
                            c = 0xFF000000u | bmp.Pixel(x >> level, y >> level);
                        }
                        // The background colour is tested as well, so an area outside the picture
                        // turns transparent when the two colours match.
                        if (isTransparent && (c & 0xFFFFFF) == tr)
                            c = 0;
                        line[i] = c;
                    }
                }
            }
        };
        // An affine placement in the view's system reads rows beside each other; a reprojection
        // (PROJ) keeps to this thread.
        const int parts = !affineSame ? 1 : RastrDrawBands > 0 ? std::min(RastrDrawBands, H / kBand) : PaintBandsFor(H);
        std::vector<std::vector<size_t>> tiles(size_t(std::max(parts, 1)));
        if (parts > 1) {
            // band edges on whole kBand rows
            const int step = ((H + kBand - 1) / kBand + parts - 1) / parts * kBand;
            RunInBands(parts, [&](int Part) { fillRows(std::min(H, Part * step), std::min(H, (Part + 1) * step), tiles[size_t(Part)]); });
        } else {
            fillRows(0, H, tiles[0]);
        }
        // Each band kept its own list, so the shared picture is told of the parts used only after
        // the bands are done, on this thread. Settle follows, when the notes are complete.
        for (const std::vector<size_t> &part : tiles)
            for (const size_t t : part)
                bmp.NoteTile(t);
        bmp.Settle(kResidentBudget);
        cnv.save();
        saved = true;
        if (!truncPts.empty()) {
            QPolygonF poly;
            // The loop works on copies of the points, so the outline itself stays in the picture's
            // system for the next paint.
            for (TRealPoint p : truncPts) {
                if (!SameSystemAsView())
                    proj->ReprojectPoint(*ViewSystemCoord, p);
                poly << QPointF(RoundToInt(p.X * sc - dx), RoundToInt(p.Y * sc - dy));
            }
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addPolygon(poly);
            path.closeSubpath();
            // A clip already set by the caller is narrowed, not replaced, so drawing stays within
            // the area it allowed.
            cnv.setClipPath(path, cnv.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
        cnv.drawImage(r.Left, r.Top, block);
    } catch (const std::exception &e) {
        qCWarning(lcRastr) << "drawing" << GetFullName() << e.what();
        ReportError(QStringLiteral("Ошибка вывода на экран файла растровой подложки: ") + GetFullName());
    }
    // Runs after an exception too, so the outline clip does not leak into what is painted next.
    // The flag avoids a restore without its save when the failure came earlier.
    if (saved)
        cnv.restore();
}

// Expects P in the view's system, like the outline after its reprojection here. Both are rounded
// to whole units, so the answer is no finer than that. A picture whose outline is empty cannot be
// hit.
bool TRastrFile::HitTest(const TRealPoint &P) const
{
    if (truncPts.empty())
        return false;
    QPolygonF poly;
    for (TRealPoint p : truncPts) {
        if (!SameSystemAsView())
            proj->ReprojectPoint(*ViewSystemCoord, p);
        poly << QPointF(RoundToInt(p.X), RoundToInt(p.Y));
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(poly);
    path.closeSubpath();
    return path.contains(QPointF(RoundToInt(P.X), RoundToInt(P.Y)));
}

// Moves the placement so that lPoints land on rPoints, both given in the view's system. They are
// taken by value because they are reprojected to the picture's system, where the placement lives.
// Lists of different length, empty lists or points that give no matrix leave the placement as it
// was.
void TRastrFile::AddTransform(TRealPointsArr lPoints, TRealPointsArr rPoints)
{
    if (lPoints.empty() || lPoints.size() != rPoints.size())
        return;
    if (!SameSystemAsView()) {
        ViewSystemCoord->ReprojectPoints(*proj, lPoints);
        ViewSystemCoord->ReprojectPoints(*proj, rPoints);
    }
    TAffine corr;
    if (!corr.MapPoly(lPoints, rPoints))
        return;
    const bool geo = proj && proj->Id > 0 && !proj->IsLocal();
    // Keeps the degree pair in step with the moved point; under IsDegree it is the pair that gets
    // saved.
    auto setGeo = [&](TOporPoint &o) {
        if (geo) {
            const RLatLon ll = proj->ToLatLon(o.mX, o.mY);
            o.gY = ll.lat;
            o.gX = ll.lon;
        }
    };
    if (GetTransformType() == 0) {
        AffTr.Combine(corr);
        // The corrected matrix is written back as three corner points, whatever the number before.
        // A picture shifted by one point may now also be turned or scaled, which one point could
        // not record, while three restore the whole matrix at the next load.
        oPoints.clear();
        for (TRealPoint px : {TRealPoint{0, 0}, TRealPoint{double(width - 1), 0}, TRealPoint{double(width - 1), double(height - 1)}}) {
            TOporPoint o;
            o.x = px.X;
            o.y = px.Y;
            const TRealPoint m = AffTr.ApplyToPoint(px.X, px.Y);
            o.mX = m.X;
            o.mY = m.Y;
            setGeo(o);
            oPoints.push_back(o);
        }
    } else {
        // a polynomial placement keeps its points, each moved by the correction
        for (TOporPoint &o : oPoints) {
            const TRealPoint m = corr.ApplyToPoint(o.mX, o.mY);
            o.mX = m.X;
            o.mY = m.Y;
            setGeo(o);
        }
        UpdateAffMatrix();
    }
    try {
        UpdateProjTrunc();
        UpdateBoards();
    } catch (const std::exception &e) {
        qCWarning(lcRastr) << "outline after a correction" << e.what();
    }
}

// Makes this picture a copy that shares the mapped file and overviews with Src instead of opening
// them again. The system is copied into this object's own proj, so a later SetProj on one does not
// affect the other. The owner comes from Src too, and with it the cache directory.
void TRastrFile::Assign(const TRastrFile &Src)
{
    Owner = Src.Owner;
    if (!proj)
        proj = std::make_unique<TSystemCoord>(0, QStringLiteral("Локальная"), QString(), 0, 1);
    if (Src.proj)
        proj->UpdateFromSC(*Src.proj);
    AffTr.SetTransform(Src.AffTr.GetTransform());
    FDIB = Src.FDIB;
    Overview = Src.Overview;
    PolyTransf = Src.PolyTransf;
    fPath = Src.fPath;
    fName = Src.fName;
    fCashName = Src.fCashName;
    width = Src.width;
    height = Src.height;
    xmin = Src.xmin;
    ymin = Src.ymin;
    xmax = Src.xmax;
    ymax = Src.ymax;
    TileCoord = Src.TileCoord;
    isVisible = Src.isVisible;
    isTransparent = Src.isTransparent;
    isTrunc = Src.isTrunc;
    IsDegree = Src.IsDegree;
    trColor = Src.trColor;
    fonColor = Src.fonColor;
    truncPts = Src.truncPts;
    oPoints = Src.oPoints;
    tPoints = Src.tPoints;
}

// ---------------------------------------------------------------------------------------------
// TRastrBGND
// ---------------------------------------------------------------------------------------------

TRastrBGND::TRastrBGND() = default;

TRastrBGND::~TRastrBGND() { ClearRastrs(); }

void TRastrBGND::LoadFromBase(TClientDataSet &DataSet)
{
    // the row read again with the same settings (a store of ours coming back) keeps the images
    // that windows and the transform hold
    const QString old = fParams;
    const bool had = !Rastrs.empty();
    TLayerBackground::LoadFromBase(DataSet);
    // Works together with SaveToBase, which sets fParams to the text it stored. Without this
    // return the pictures would be destroyed and pointers to them left dangling. An empty list is
    // built again in any case.
    if (had && fParams == old)
        return;
    LoadFromParams(fParams);
}

// Replaces the whole list, in two passes: first the settings of the pictures, then their files. A
// picture that throws is hidden but keeps its place, so the others load and its entry is still
// written by AsJSON.
void TRastrBGND::LoadFromParams(const QString &Params)
{
    ClearRastrs();
    fParams = Params;
    if (!Params.trimmed().isEmpty()) {
        const QJsonObject o = QJsonDocument::fromJson(Params.toUtf8()).object();
        for (const QJsonValue v : o.value(QStringLiteral("Rastrs")).toArray()) {
            TRastrFile *r = CreateRastInArr();
            try {
                r->LoadParams(v.toObject());
            } catch (const std::exception &e) {
                qCWarning(lcRastr) << "image" << r->GetFullName() << e.what();
                r->isVisible = false;
                AddMessageLine(QStringLiteral("Ошибка определения системы координат файла ") + r->GetFullName());
            }
        }
    }
    for (auto &r : Rastrs) {
        try {
            r->Load();
        } catch (const std::exception &e) {
            qCWarning(lcRastr) << "image" << r->GetFullName() << e.what();
            r->isVisible = false;
            AddMessageLine(QStringLiteral("Ошибка чтения файла подложки: ") + r->GetFullName());
        }
    }
}

void TRastrBGND::Draw(const TSchemViewParams &ViewParams, int)
{
    if (!IsEnable)
        return;
    for (auto &r : Rastrs)
        r->Draw(ViewParams);
}

void TRastrBGND::Reproject(const TSystemCoord &, const TSystemCoord &) { Reproject(); }

void TRastrBGND::Reproject()
{
    for (auto &r : Rastrs)
        r->Reproject();
}

QJsonObject TRastrBGND::AsJSON() const
{
    QJsonArray a;
    for (const auto &r : Rastrs)
        a.append(r->AsJSON());
    return QJsonObject{{QStringLiteral("Rastrs"), a}};
}

QString TRastrBGND::AsJSONText() const { return QString::fromUtf8(QJsonDocument(AsJSON()).toJson(QJsonDocument::Compact)); }

// The parameters held in memory change only after a successful store, so a failed one does not
// pass for the saved state when LoadFromBase compares.
bool TRastrBGND::SaveToBase()
{
    // an image whose points cannot be written is not stored without them
    for (const auto &r : Rastrs)
        if (r->SavePoints().isEmpty())
            return false;
    const QString text = AsJSONText();
    if (!RastrStoreParamsHook || !RastrStoreParamsHook(Id, text))
        return false;
    fParams = text;
    return true;
}

int TRastrBGND::AddRastr()
{
    CreateRastInArr();
    return int(Rastrs.size()) - 1;
}

// The returned pointer stays valid while the list grows, since the vector holds owning pointers
// and not the pictures themselves. It ends with DeleteRastr, ClearRastrs or the layer.
TRastrFile *TRastrBGND::CreateRastInArr()
{
    std::lock_guard<std::mutex> g(Lock);
    Rastrs.push_back(std::make_unique<TRastrFile>(this));
    return Rastrs.back().get();
}

// An index out of range is ignored. Later pictures move down by one, so indexes kept from AddRastr
// or IndexOf must be looked up again.
void TRastrBGND::DeleteRastr(int Ind)
{
    std::lock_guard<std::mutex> g(Lock);
    if (Ind < 0 || Ind >= int(Rastrs.size()))
        return;
    Rastrs.erase(Rastrs.begin() + Ind);
}

void TRastrBGND::ClearRastrs()
{
    std::lock_guard<std::mutex> g(Lock);
    Rastrs.clear();
}

TRastrFile *TRastrBGND::GetRastrByPoint(const TRealPoint &P) const
{
    if (Tip != 0)
        return nullptr;
    TRastrFile *res = nullptr;
    for (auto it = Rastrs.rbegin(); it != Rastrs.rend(); ++it)
        if ((*it)->isVisible && (*it)->HitTest(P))
            res = it->get();
    return res;
}

// Value replaces the directory as it stands, so it should end with a separator, as the path cut by
// SetFullName does. A picture that fails is hidden and the rest go on; the new settings are then
// stored.
void TRastrBGND::SetNewPath(const QString &Value)
{
    for (auto &r : Rastrs) {
        r->fPath = Value;
        try {
            r->Load();
        } catch (const std::exception &e) {
            qCWarning(lcRastr) << "image" << r->GetFullName() << e.what();
            r->isVisible = false;
        }
    }
    SaveToBase();
}

// Gives the layer its own directory, so pictures of the same name in different layers don't share
// a copy: layer 7 uses C_7 under the root. The name is appended directly, so the root must end
// with a separator. Failures are reported and give an empty string, which callers must test.
QString TRastrBGND::GetCashPath() const
{
    auto report = [](const QString &t) {
        if (RastrErrorHook)
            RastrErrorHook(t);
        else
            AddMessageLine(t);
        return QString();
    };
    const QString root = RastrCashPath;
    if (root.isEmpty() || !QDir().mkpath(root))
        return report(QStringLiteral("Ошибка создания каталога для кэширования файлов подложки!\r\n") + root);
    const QString dir = root + QStringLiteral("C_%1").arg(Id) + QLatin1Char('/');
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isWritable())
        return report(QStringLiteral("Ошибка создания каталога группы для кэширования файлов подложки!\r\n") + dir);
    return dir;
}

// Compares addresses, not contents, so a copy made by Assign is not found and gives -1.
int TRastrBGND::IndexOf(const TRastrFile *R) const
{
    for (size_t i = 0; i < Rastrs.size(); ++i)
        if (Rastrs[i].get() == R)
            return int(i);
    return -1;
}
