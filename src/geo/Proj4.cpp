#include "geo/Proj4.h"

#include <QDebug>
#include <QLoggingCategory>
#include <proj.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcProj4, "velmor.proj4", QtWarningMsg)

namespace {

constexpr double RadPerDeg = std::numbers::pi / 180.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr size_t CacheLimit = 64;

struct TOperation
{
    PJ *pj = nullptr;          // geographic (lon, lat degrees) -> plane, axis order normalised
    bool geographic = false;   // the plane side is itself geographic
    QString error;
};

// PROJ objects of one thread, keyed by the normalised definition.
class TThreadProj
{
public:
    TThreadProj()
    {
        fCtx = proj_context_create();
        proj_log_level(fCtx, PJ_LOG_NONE);
        proj_context_set_enable_network(fCtx, 0);
        // "+init=epsg:NNNN" definitions, as the classic API took them.
        proj_context_use_proj4_init_rules(fCtx, 1);
    }
    ~TThreadProj()
    {
        Clear();
        proj_context_destroy(fCtx);
    }
    TThreadProj(const TThreadProj &) = delete;
    TThreadProj &operator=(const TThreadProj &) = delete;

    const TOperation &Get(const std::string &key)
    {
        auto it = fOps.find(key);
        if (it != fOps.end())
            return it->second;
        if (fOps.size() >= CacheLimit)
            Clear();
        return fOps.emplace(key, Build(key)).first->second;
    }

private:
    void Clear()
    {
        for (auto &kv : fOps)
            if (kv.second.pj)
                proj_destroy(kv.second.pj);
        fOps.clear();
    }

    QString LastError() const
    {
        const int err = proj_context_errno(fCtx);
        const char *txt = err ? proj_context_errno_string(fCtx, err) : nullptr;
        return txt ? QString::fromUtf8(txt) : QStringLiteral("unknown error");
    }

    TOperation Build(const std::string &key)
    {
        TOperation op;
        PJ *crs = proj_create(fCtx, key.c_str());
        if (!crs) {
            op.error = LastError();
            return op;
        }
        const PJ_TYPE type = proj_get_type(crs);
        const bool isCrs = type == PJ_TYPE_BOUND_CRS || type == PJ_TYPE_PROJECTED_CRS || type == PJ_TYPE_GEOGRAPHIC_2D_CRS
                           || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOCENTRIC_CRS
                           || type == PJ_TYPE_OTHER_CRS;
        if (!isCrs) {
            op.error = QStringLiteral("not a coordinate reference system");
            proj_destroy(crs);
            return op;
        }
        // Datum shifts (+towgs84, +nadgrids) take no part: plain projection as the classic API did.
        PJ *plane = crs;
        if (type == PJ_TYPE_BOUND_CRS) {
            plane = proj_get_source_crs(fCtx, crs);
            proj_destroy(crs);
            if (!plane) {
                op.error = LastError();
                return op;
            }
        }
        const PJ_TYPE planeType = proj_get_type(plane);
        op.geographic = planeType == PJ_TYPE_GEOGRAPHIC_2D_CRS || planeType == PJ_TYPE_GEOGRAPHIC_3D_CRS;
        PJ *geog = proj_crs_get_geodetic_crs(fCtx, plane);
        PJ *raw = geog ? proj_create_crs_to_crs_from_pj(fCtx, geog, plane, nullptr, nullptr) : nullptr;
        PJ *norm = raw ? proj_normalize_for_visualization(fCtx, raw) : nullptr;
        if (!norm)
            op.error = LastError();
        op.pj = norm;
        if (raw)
            proj_destroy(raw);
        if (geog)
            proj_destroy(geog);
        proj_destroy(plane);
        return op;
    }

    PJ_CONTEXT *fCtx = nullptr;
    std::unordered_map<std::string, TOperation> fOps;
};

TThreadProj &ThreadProj()
{
    thread_local TThreadProj tp;
    return tp;
}

// The definition as PROJ 9 takes it: each "+" starts a parameter; a CRS is asked for.
std::string NormalizeDefinition(const QString &def)
{
    QStringList parts;
    for (const QString &p : def.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            parts << QLatin1Char('+') + t;
    }
    if (parts.isEmpty())
        return {};
    bool hasType = false;
    for (const QString &p : parts)
        hasType = hasType || p.startsWith(QLatin1String("+type="));
    if (!hasType)
        parts << QStringLiteral("+type=crs");
    return parts.join(QLatin1Char(' ')).toStdString();
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

TProj4::TProj4(const QString &Definition) : fDefinition(Definition), fKey(NormalizeDefinition(Definition))
{
    if (fKey.empty()) {
        fError = QStringLiteral("empty definition");
    } else {
        const TOperation &op = ThreadProj().Get(fKey);
        fValid = op.pj != nullptr;
        fError = op.error;
    }
    qCDebug(lcProj4).noquote() << Describe();
}

bool TProj4::Fwd(double Lon, double Lat, double &X, double &Y) const
{
    X = Y = NaN;
    if (!fValid || !Finite(Lon, Lat))
        return false;
    const TOperation &op = ThreadProj().Get(fKey);
    if (!op.pj)
        return false;
    PJ_COORD c = proj_coord(Lon, Lat, 0, 0);
    c = proj_trans(op.pj, PJ_FWD, c);
    if (!Finite(c.xy.x, c.xy.y) || c.xy.x == HUGE_VAL || c.xy.y == HUGE_VAL)
        return false;
    X = c.xy.x;
    Y = c.xy.y;
    if (op.geographic) {
        X *= RadPerDeg;
        Y *= RadPerDeg;
    }
    return true;
}

bool TProj4::Inv(double X, double Y, double &Lon, double &Lat) const
{
    Lon = Lat = NaN;
    if (!fValid || !Finite(X, Y))
        return false;
    const TOperation &op = ThreadProj().Get(fKey);
    if (!op.pj)
        return false;
    if (op.geographic) {
        X /= RadPerDeg;
        Y /= RadPerDeg;
    }
    PJ_COORD c = proj_coord(X, Y, 0, 0);
    c = proj_trans(op.pj, PJ_INV, c);
    if (!Finite(c.lp.lam, c.lp.phi))
        return false;
    Lon = c.lp.lam;
    Lat = c.lp.phi;
    return true;
}

QString TProj4::ErrorText() const
{
    return fValid ? QString() : QStringLiteral("Proj4: Projection system is not valid.");
}

QString TProj4::Describe() const
{
    return QStringLiteral("TProj4 object:\n%1\n%2")
        .arg(fDefinition, fValid ? QStringLiteral("(projection is valid)")
                                 : QStringLiteral("(PROJECTION IS NOT VALID) ") + fError);
}
