#include "geo/Proj4.h"
#include "platform/core/LateLibrary.h"
#include "platform/core/PoolTask.h"

#include <QDebug>
#include <QLoggingCategory>
#include <proj.h>

#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>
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

// PROJ's functions, taken from the library when the first projection is built: the library and
// the thirty-odd it brings (network, TLS, TIFF) stay out of the program's start.
struct TProjApi
{
    decltype(&proj_context_create) context_create;
    decltype(&proj_context_destroy) context_destroy;
    decltype(&proj_log_level) log_level;
    decltype(&proj_context_set_enable_network) set_enable_network;
    decltype(&proj_context_use_proj4_init_rules) use_proj4_init_rules;
    decltype(&proj_context_errno) context_errno;
    decltype(&proj_context_errno_string) errno_string;
    decltype(&proj_create) create;
    decltype(&proj_destroy) destroy;
    decltype(&proj_get_type) get_type;
    decltype(&proj_get_source_crs) get_source_crs;
    decltype(&proj_crs_get_geodetic_crs) crs_get_geodetic_crs;
    decltype(&proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj;
    decltype(&proj_normalize_for_visualization) normalize_for_visualization;
    decltype(&proj_trans) trans;
};

bool ResolveProj(TLateLibrary &l, TProjApi &f)
{
    return l.Take(f.context_create, "proj_context_create") && l.Take(f.context_destroy, "proj_context_destroy")
           && l.Take(f.log_level, "proj_log_level") && l.Take(f.set_enable_network, "proj_context_set_enable_network")
           && l.Take(f.use_proj4_init_rules, "proj_context_use_proj4_init_rules")
           && l.Take(f.context_errno, "proj_context_errno") && l.Take(f.errno_string, "proj_context_errno_string")
           && l.Take(f.create, "proj_create") && l.Take(f.destroy, "proj_destroy") && l.Take(f.get_type, "proj_get_type")
           && l.Take(f.get_source_crs, "proj_get_source_crs") && l.Take(f.crs_get_geodetic_crs, "proj_crs_get_geodetic_crs")
           && l.Take(f.create_crs_to_crs_from_pj, "proj_create_crs_to_crs_from_pj")
           && l.Take(f.normalize_for_visualization, "proj_normalize_for_visualization") && l.Take(f.trans, "proj_trans");
}

TLateApi<TProjApi> ProjLibrary(VELMOR_PROJ_SONAME, "PROJ", ResolveProj);

// PROJ objects of one thread, keyed by the normalised definition.
class TThreadProj
{
public:
    TThreadProj() : fApi(ProjLibrary.Get())
    {
        if (!fApi)
            return;
        fCtx = fApi->context_create();
        fApi->log_level(fCtx, PJ_LOG_NONE);
        fApi->set_enable_network(fCtx, 0);
        // "+init=epsg:NNNN" definitions, as the classic API took them.
        fApi->use_proj4_init_rules(fCtx, 1);
    }
    ~TThreadProj()
    {
        Clear();
        if (fApi)
            fApi->context_destroy(fCtx);
    }
    TThreadProj(const TThreadProj &) = delete;
    TThreadProj &operator=(const TThreadProj &) = delete;

    const TProjApi *Api() const { return fApi; }

    // PROJ opens its database (and reads its schema) once per context, at the first operation
    // built: done here with a plain geographic one, so the next operation finds it open.
    void OpenDatabase()
    {
        TOperation op = Build("+proj=longlat +datum=WGS84 +no_defs +type=crs");
        if (op.pj)
            fApi->destroy(op.pj);
    }

    const TOperation &Get(const std::string &key)
    {
        // Conversions come in runs of one definition: the last one found is compared first,
        // without hashing the definition again.
        if (fLast && fLast->first == key)
            return fLast->second;
        auto it = fOps.find(key);
        if (it == fOps.end()) {
            if (fOps.size() >= CacheLimit)
                Clear();
            it = fOps.emplace(key, Build(key)).first;
        }
        fLast = &*it;
        return it->second;
    }

private:
    void Clear()
    {
        fLast = nullptr;
        for (auto &kv : fOps)
            if (kv.second.pj)
                fApi->destroy(kv.second.pj);
        fOps.clear();
    }

    QString LastError() const
    {
        const int err = fApi->context_errno(fCtx);
        const char *txt = err ? fApi->errno_string(fCtx, err) : nullptr;
        return txt ? QString::fromUtf8(txt) : QStringLiteral("unknown error");
    }

    TOperation Build(const std::string &key)
    {
        TOperation op;
        if (!fApi) {
            op.error = ProjLibrary.Error();
            return op;
        }
        const TProjApi &f = *fApi;
        PJ *crs = f.create(fCtx, key.c_str());
        if (!crs) {
            op.error = LastError();
            return op;
        }
        const PJ_TYPE type = f.get_type(crs);
        const bool isCrs = type == PJ_TYPE_BOUND_CRS || type == PJ_TYPE_PROJECTED_CRS || type == PJ_TYPE_GEOGRAPHIC_2D_CRS
                           || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOCENTRIC_CRS
                           || type == PJ_TYPE_OTHER_CRS;
        if (!isCrs) {
            op.error = QStringLiteral("not a coordinate reference system");
            f.destroy(crs);
            return op;
        }
        // Datum shifts (+towgs84, +nadgrids) take no part: plain projection as the classic API did.
        PJ *plane = crs;
        if (type == PJ_TYPE_BOUND_CRS) {
            plane = f.get_source_crs(fCtx, crs);
            f.destroy(crs);
            if (!plane) {
                op.error = LastError();
                return op;
            }
        }
        const PJ_TYPE planeType = f.get_type(plane);
        op.geographic = planeType == PJ_TYPE_GEOGRAPHIC_2D_CRS || planeType == PJ_TYPE_GEOGRAPHIC_3D_CRS;
        PJ *geog = f.crs_get_geodetic_crs(fCtx, plane);
        PJ *raw = geog ? f.create_crs_to_crs_from_pj(fCtx, geog, plane, nullptr, nullptr) : nullptr;
        PJ *norm = raw ? f.normalize_for_visualization(fCtx, raw) : nullptr;
        if (!norm)
            op.error = LastError();
        op.pj = norm;
        if (raw)
            f.destroy(raw);
        if (geog)
            f.destroy(geog);
        f.destroy(plane);
        return op;
    }

    const TProjApi *fApi;
    PJ_CONTEXT *fCtx = nullptr;
    std::unordered_map<std::string, TOperation> fOps;
    const std::pair<const std::string, TOperation> *fLast = nullptr;
};

// The context of the thread that preloads PROJ, made on a pool thread with its database open
// while that thread builds the window; handed over at its first use there (a context is used by
// one thread at a time, not by one thread for ever).
class TAheadProj
{
public:
    void Start()
    {
        std::lock_guard lock(fMutex);
        if (fStarted)
            return;
        fStarted = true;
        fFor = std::this_thread::get_id();
        fReady = StartOnPool([] {
            auto tp = std::make_unique<TThreadProj>();
            if (tp->Api())
                tp->OpenDatabase();
            return tp;
        });
    }
    // The context made for the calling thread, waited for; null for any other thread and after
    // the first take.
    std::unique_ptr<TThreadProj> Take()
    {
        std::future<std::unique_ptr<TThreadProj>> ready;
        {
            std::lock_guard lock(fMutex);
            if (!fReady.valid() || fFor != std::this_thread::get_id())
                return nullptr;
            ready = std::move(fReady);
        }
        try {
            return ready.get();
        } catch (const std::exception &) {
            return nullptr;
        }
    }

private:
    std::mutex fMutex;
    bool fStarted = false;
    std::thread::id fFor;
    std::future<std::unique_ptr<TThreadProj>> fReady;
};

TAheadProj AheadProj;

TThreadProj &ThreadProj()
{
    thread_local const std::unique_ptr<TThreadProj> tp = [] {
        std::unique_ptr<TThreadProj> ahead = AheadProj.Take();
        return ahead ? std::move(ahead) : std::make_unique<TThreadProj>();
    }();
    return *tp;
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

struct TProj4::TCheck
{
    std::once_flag once;
    bool valid = false;
    QString error;
};

void PreloadProj()
{
    AheadProj.Start();
}

TProj4::TProj4(const QString &Definition)
    : fDefinition(Definition), fKey(NormalizeDefinition(Definition)), fCheck(std::make_shared<TCheck>())
{
    qCDebug(lcProj4).noquote() << Describe();
}

const TProj4::TCheck &TProj4::Checked() const
{
    std::call_once(fCheck->once, [this] {
        if (fKey.empty()) {
            fCheck->error = QStringLiteral("empty definition");
        } else {
            const TOperation &op = ThreadProj().Get(fKey);
            fCheck->valid = op.pj != nullptr;
            fCheck->error = op.error;
        }
    });
    return *fCheck;
}

bool TProj4::Valid() const
{
    return Checked().valid;
}

const QString &TProj4::Reason() const
{
    return Checked().error;
}

bool TProj4::Fwd(double Lon, double Lat, double &X, double &Y) const
{
    X = Y = NaN;
    if (fKey.empty() || !Finite(Lon, Lat))
        return false;
    const TOperation &op = ThreadProj().Get(fKey);
    if (!op.pj)
        return false;
    PJ_COORD c{};
    c.v[0] = Lon;
    c.v[1] = Lat;
    c = ThreadProj().Api()->trans(op.pj, PJ_FWD, c);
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
    if (fKey.empty() || !Finite(X, Y))
        return false;
    const TOperation &op = ThreadProj().Get(fKey);
    if (!op.pj)
        return false;
    if (op.geographic) {
        X /= RadPerDeg;
        Y /= RadPerDeg;
    }
    PJ_COORD c{};
    c.v[0] = X;
    c.v[1] = Y;
    c = ThreadProj().Api()->trans(op.pj, PJ_INV, c);
    if (!Finite(c.lp.lam, c.lp.phi))
        return false;
    Lon = c.lp.lam;
    Lat = c.lp.phi;
    return true;
}

QString TProj4::ErrorText() const
{
    return Valid() ? QString() : QStringLiteral("Proj4: Projection system is not valid.");
}

QString TProj4::Describe() const
{
    return QStringLiteral("TProj4 object:\n%1\n%2")
        .arg(fDefinition, Valid() ? QStringLiteral("(projection is valid)")
                                  : QStringLiteral("(PROJECTION IS NOT VALID) ") + Reason());
}
