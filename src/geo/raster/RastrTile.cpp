/*
 * Draws a map background of square tiles, fetched by URL template or from a WMS server, under a
 * drawing. Each paint picks a zoom level from the scale, finds the tiles that meet the clip by
 * walking out from the one at the view's centre, and gives them pictures from memory, from BMP
 * files on disk or from the network. Answers are converted on a worker thread and come back
 * through Arrived, which repaints. Tiles are keyed by X and Y alone, so a change of level empties
 * all of the layer's tile state. OpaqueCover may run just before Draw and leaves its search for
 * it.
 */
#include "geo/raster/RastrTile.h"
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrCache.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "platform/NetFetch.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "shell/MainHooks.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>
#include <sys/stat.h>
#include <fcntl.h>

Q_LOGGING_CATEGORY(lcTiles, "velmor.tiles")

const QByteArray TileUserAgent = QByteArrayLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");
std::function<int()> TileCacheLimitMB = [] { return 1024; };
int TRastrBGND_Tile::MaxTiles = 400;

namespace {

// The figures hang together: kHalfWorld is kPi * kR, half the equator in metres, and
// kPixPerMetre23 is 2^31 / (2 * kHalfWorld), the pixels of 2^23 tiles of 256 over the whole
// equator.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfWorld = 20037508.342789;
constexpr double kPixPerMetre23 = 53.5865938;
constexpr double kR = 6378137;

void Report(const QString &Text)
{
    if (RastrErrorHook)
        RastrErrorHook(Text);
    else
        AddMessageLine(Text);
}

// Repaints of arriving tiles gathered into one.
void ScheduleRepaint()
{
    // Requests within 15 ms of the first share one repaint. The flag is cleared before the windows
    // are updated, so a tile that arrives during the update can queue the next one.
    static bool queued = false;
    if (queued)
        return;
    queued = true;
    QTimer::singleShot(15, qApp, [] {
        queued = false;
        if (MainServices.UpdateSchemWindows)
            MainServices.UpdateSchemWindows();
    });
}

// The tile-cache trim runs on a worker, one at a time.
void TrimSoon()
{
    // exchange returns the old value: a call made while a trim runs is dropped, not queued, and a
    // later batch of tiles asks again.
    static std::atomic<bool> running{false};
    if (running.exchange(true))
        return;
    // The path and the limit are read here, on the calling thread, so the worker uses its own
    // copies. The shift turns megabytes into bytes, at least 1 MB.
    const QString root = RastrCashPath;
    const qint64 limit = qint64(std::max(1, TileCacheLimitMB ? TileCacheLimitMB() : 1024)) << 20;
    (void)QtConcurrent::run([root, limit] {
        TrimTileCache(root, limit);
        running = false;
    });
}

// Only ASCII digits pass, and an empty string does not. TrimTileCache relies on this to tell tile
// folders and files from anything else.
bool AllDigits(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// ---- grid ----------------------------------------------------------------------------------

TTileCoord LatLonToTileSpherical(double Lat, double Lon, int Z, int LatOrient)
{
    // LatOrient 1 counts rows from the south. The projection is symmetric about the equator, so
    // mirroring the latitude is enough to number the rows the other way.
    const double phi = (LatOrient == 1 ? -Lat : Lat) * kPi / 180;
    const double n = std::ldexp(1.0, Z);
    // At level 1 the world is n = 2 tiles wide, and latitude 0, longitude 0 gives floor(2 * 1 / 2)
    // = 1 for both x and y. Longitude 180 gives x = n, one past the last column, which FindTiles
    // refuses as a centre.
    const double x = std::floor(n * (Lon / 180 + 1) / 2);
    const double y = std::floor(n * (1 - std::log((1 + std::sin(phi)) / (1 - std::sin(phi))) / (2 * kPi)) / 2);
    // At a pole the logarithm is infinite, and converting such a value to int is undefined. The
    // {-1, -1} returned instead makes FindTiles list nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
        return {-1, -1, std::uint8_t(Z)};
    return {int(x), int(y), std::uint8_t(Z)};
}

// The same grid for Mercator on the ellipsoid: the point is projected to metres, turned into
// pixels of level 23 and divided by k = 2^(23 - Z) to reach level Z. With 256-pixel tiles at level
// 1, longitude 90 falls 1.5 tiles from the left edge, so X = 1.
TTileCoord LatLonToTileEllipsoid(double Lat, double Lon, int Z, int LatOrient, int TileSize)
{
    const double phi = (LatOrient == 1 ? -Lat : Lat) * kPi / 180;
    constexpr double e = 0.0818191908426;
    const double y = kR * std::log(std::tan(kPi / 4 + phi / 2) / std::pow(std::tan(kPi / 4 + std::asin(e * std::sin(phi)) / 2), e));
    const double k = std::ldexp(1.0, 23 - Z);
    const double X = std::floor((Lon * kR * (kPi / 180) + kHalfWorld) * kPixPerMetre23 / k / TileSize);
    const double Y = std::floor((kHalfWorld - y) * kPixPerMetre23 / k / TileSize);
    if (!std::isfinite(X) || !std::isfinite(Y) || std::abs(X) > 1e9 || std::abs(Y) > 1e9)
        return {-1, -1, std::uint8_t(Z)};
    return {int(X), int(Y), std::uint8_t(Z)};
}

namespace {

// Pixel position within the whole level. With LatOrient 1 it counts from the south while py still
// runs down the picture: for Y = 0 and S = 256, py = 0 gives 256 and py = 256 gives 0. A corner
// shared by neighbours gives the same whole numbers from each tile, so the pair can serve as an
// exact map key.
void GlobalPixel(int X, int Y, double px, double py, int LatOrient, int S, double &gx, double &gy)
{
    gx = double(X) * S + px;
    gy = LatOrient == 0 ? double(Y) * S + py : (double(Y) + 1) * S - py;
}

} // namespace

// Inverse of LatLonToTileSpherical, for a pixel within a tile. L is half the level's width in
// pixels: at level 0 with S = 256 it is 128, so gx = 192 gives longitude 90, and gy = 0 gives m =
// 2 * pi and a latitude of about 85.05 degrees. With LatOrient 1 gy = 0 is the southern edge,
// hence the change of sign at the end.
TLatLonDeg TilePixelToLatLonSpherical(int X, int Y, double px, double py, int Z, int LatOrient, int TileSize)
{
    double gx, gy;
    GlobalPixel(X, Y, px, py, LatOrient, TileSize, gx, gy);
    const double L = std::ldexp(1.0, Z) * TileSize / 2;
    TLatLonDeg r;
    r.Lon = (gx - L) / L * 180;
    const double m = 2 * kPi * (L - gy) / L;
    // (e^m - 1) / (e^m + 1) = tanh(m / 2), exact where e^m overflows
    r.Lat = std::asin(std::tanh(m / 2)) * 180 / kPi;
    if (LatOrient == 1)
        r.Lat = -r.Lat;
    return r;
}

// Inverse of LatLonToTileEllipsoid. k is metres per pixel at level Z, so the pixel position
// becomes metres from the centre of the projection before it becomes degrees.
TLatLonDeg TilePixelToLatLonEllipsoid(int X, int Y, double px, double py, int Z, int LatOrient, int TileSize)
{
    double gx, gy;
    GlobalPixel(X, Y, px, py, LatOrient, TileSize, gx, gy);
    const double k = std::ldexp(1.0, 23 - Z) / kPixPerMetre23;
    const double x = gx * k - kHalfWorld;
    const double y = kHalfWorld - gy * k;
    TLatLonDeg r;
    r.Lon = x / kR * 180 / kPi;
    // chi is the latitude on a sphere with the same Mercator ordinate. The sine series then turns
    // it into the latitude on the ellipsoid directly, with no iteration.
    const double chi = kPi / 2 - 2 * std::atan(std::exp(-y / kR));
    const double lat = chi + 0.00335655146887969 * std::sin(2 * chi) + 6.57187271079536e-6 * std::sin(4 * chi) +
                       1.764564338702e-8 * std::sin(6 * chi) + 5.328478445e-11 * std::sin(8 * chi);
    r.Lat = lat * 180 / kPi;
    if (LatOrient == 1)
        r.Lat = -r.Lat;
    return r;
}

// The cast to unsigned keeps a negative value from being written with a minus sign: 5 gives "101",
// and -1 gives 32 ones.
QString IntToBinStr(int Value) { return QString::number(qulonglong(unsigned(Value)), 2); }

// Builds nested folders from growing prefixes of the binary row and column, row first, and none up
// to level 6. For Z = 7, X = 5, Y = 3 the digits are 0000101 and 0000011, and the result is
// "0-0/0000011-0000101".
QString TileBinaryPath(int X, int Y, int Z)
{
    const QString xs = IntToBinStr(X).rightJustified(Z, u'0');
    const QString ys = IntToBinStr(Y).rightJustified(Z, u'0');
    QString r;
    for (int k = 1; k <= Z - 6; ++k)
        r += ys.left(k) + u'-' + xs.left(k) + u'/';
    return r + ys + u'-' + xs;
}

// The level is the whole part of the binary logarithm of the scale ratio. For GScale = 100000 the
// ratio rounds to 5917, between 2^12 and 2^13, so the level is 12 before the bounds. ZMax is
// applied last and wins if the bounds cross.
int GeoScaleToZLevel(double GScale, int ZMin, int ZMax)
{
    if (!(GScale > 0) || !std::isfinite(GScale))
        return 0;
    const double ratio = std::nearbyint(591659008.0 / GScale);
    if (!(ratio >= 1))
        return 0;
    const float l = std::log2(float(ratio));
    if (!std::isfinite(l))
        return 0;
    int z = int(std::floor(l));
    if (z < ZMin)
        z = ZMin;
    if (z > ZMax)
        z = ZMax;
    return z;
}

// Lists the tiles that meet ClipR, the centre column first, then columns to the left, then to the
// right. It relies on the visible tiles forming one connected patch around Center: a column that
// lists nothing ends the walk on its side. The order is also the order in which LoadTile asks for
// the tiles.
std::vector<TTileCoord> FindTiles(const TRect &ClipR, TTileCoord Center, int Z, int TileSize, const TTileProbe &Probe)
{
    std::vector<TTileCoord> list;
    // n is the last index of a row or column at this level. A centre outside 0..n, such as the
    // {-1, -1} of a failed conversion, gives an empty list.
    const qint64 n = (qint64(1) << std::clamp(Z, 0, 30)) - 1;
    if (Center.X < 0 || Center.Y < 0 || Center.X > n || Center.Y > n)
        return list;
    const double S = TileSize;
    // The screen box of a tile's four corners; false when a corner has no screen point.
    auto box = [&](int X, int Y, double &x0, double &y0, double &x1, double &y1) {
        // Starting from reversed infinities lets the first corner set all four bounds.
        x0 = y0 = std::numeric_limits<double>::infinity();
        x1 = y1 = -x0;
        for (const auto &[px, py] : {std::pair{0.0, 0.0}, {S, 0.0}, {0.0, S}, {S, S}}) {
            double sx = 0, sy = 0;
            if (!Probe(X, Y, px, py, sx, sy))
                return false;
            x0 = std::min(x0, sx), x1 = std::max(x1, sx);
            y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
        return true;
    };
    // A column's tiles from the centre row both ways while they reach into the view's height;
    // those also within its width are listed. True when any was.
    auto column = [&](int X) {
        bool hit = false;
        auto walk = [&](qint64 From, qint64 Step) {
            for (qint64 Y = From; Y >= 0 && Y <= n; Y += Step) {
                double x0, y0, x1, y1;
                // The comparisons are strict, so a tile that only touches the clip's edge is left
                // out. A corner that cannot be placed ends the walk in this direction as well.
                if (!box(X, int(Y), x0, y0, x1, y1) || !(y0 < ClipR.Bottom && y1 > ClipR.Top))
                    break;
                // A tile beside the view does not end the walk: a column may lean on the screen,
                // and a further row of it may still reach into the width.
                if (x0 < ClipR.Right && x1 > ClipR.Left) {
                    list.push_back({X, int(Y), std::uint8_t(Z)});
                    hit = true;
                }
            }
        };
        // The second walk starts one row further on, so that the centre row is not listed twice.
        walk(Center.Y, -1);
        walk(qint64(Center.Y) + 1, 1);
        return hit;
    };
    for (qint64 X = Center.X; X >= 0; --X)
        if (!column(int(X)))
            break;
    for (qint64 X = qint64(Center.X) + 1; X <= n; ++X)
        if (!column(int(X)))
            break;
    return list;
}

// ---- settings and URLs ---------------------------------------------------------------------

QString TileExtension(int Ext)
{
    switch (Ext) {
    case 0: return QStringLiteral(".png");
    case 1: return QStringLiteral(".gif");
    case 2: return QStringLiteral(".jpg");
    case 3: return QStringLiteral(".bmp");
    default: return QString();
    }
}

// Fills a template such as "<z>/<x>/<y>". The letter before '>' picks the value, and digits before
// that letter pad it with zeros: "<5x>" with X = 42 gives "00042". 'r' stands for the binary path
// and takes no width; an unknown letter without a width leaves an empty string. The template is
// lowercased as a whole, while P.Path keeps its case.
QString TileUrl(const TTileParams &P, const TTileCoord &C)
{
    const QString s = P.Shablon.toLower();
    QString res = s;
    qsizetype from = 0;
    for (;;) {
        // The search runs over the untouched s while the values go into res, so the positions stay
        // right however much the result grows. A '>' that comes before the next '<' ends the
        // search.
        const qsizetype lt = s.indexOf(u'<', from), gt = s.indexOf(u'>', from);
        if (lt < 0 || gt < 0 || gt < lt)
            break;
        const QString ph = s.mid(lt, gt - lt + 1);
        const QChar c = s.at(gt - 1);
        QString v;
        if (c == u'r') {
            v = TileBinaryPath(C.X, C.Y, C.Z);
        } else {
            if (c == u'x')
                v = QString::number(C.X);
            else if (c == u'y')
                v = QString::number(C.Y);
            else if (c == u'z')
                v = QString::number(C.Z);
            bool ok = false;
            const int width = ph.size() > 3 ? ph.mid(1, ph.size() - 3).toInt(&ok) : 0;
            if (ok && width > 0 && width < 64)
                v = v.rightJustified(width, u'0');
        }
        // Replaces each occurrence of this placeholder at once; meeting the same one again later
        // in s then finds nothing left to replace.
        res.replace(ph, v, Qt::CaseInsensitive);
        from = gt + 1;
    }
    QString url = P.Path + res;
    if (P.NeedExt)
        url += TileExtension(P.Ext);
    return url;
}

// Parts are compared as numbers, so "1.10" is not before 1.3 while "1.1.1" is. An empty version,
// or a bare "1" with no minor part, counts as 1.3 or later.
bool WMSVersionBefore13(const QString &Version)
{
    const QStringList parts = Version.trimmed().split(u'.');
    bool okMajor = false, okMinor = false;
    const int major = parts.value(0).toInt(&okMajor);
    const int minor = parts.value(1).toInt(&okMinor);
    return okMajor && (major < 1 || (major == 1 && okMinor && minor < 3));
}

QString WMSGetMapUrl(const TWMSParams &P, const std::vector<TWMSLayer> &Layers, double MinX, double MinY, double MaxX,
                     double MaxY)
{
    // The two lists must keep the same length and order, since the server pairs LAYERS with STYLES
    // by position. A layer without a style leaves an empty item between the commas.
    QStringList names, styles;
    for (const TWMSLayer &l : Layers) {
        names << l.Name;
        styles << l.Style;
    }
    // Before 1.3.0 the system is SRS and the exception format a MIME type.
    const bool before13 = WMSVersionBefore13(P.Version);
    QString url = P.Path + QStringLiteral("?&VERSION=") + P.Version + QStringLiteral("&REQUEST=GetMap") +
                  (before13 ? QStringLiteral("&SRS=EPSG:") : QStringLiteral("&CRS=EPSG:")) +
                  QString::number(P.Epsg) + QStringLiteral("&BBOX=") + FloatToPointStr(MinX) + u',' + FloatToPointStr(MinY) +
                  u',' + FloatToPointStr(MaxX) + u',' + FloatToPointStr(MaxY) + QStringLiteral("&WIDTH=") +
                  QString::number(P.TileSize) + QStringLiteral("&HEIGHT=") + QString::number(P.TileSize) +
                  QStringLiteral("&LAYERS=") + names.join(u',') + QStringLiteral("&STYLES=") + styles.join(u',');
    // Indexed by the same codes 0..3 as TileExtension and FromStreamToCash. Another code leaves
    // FORMAT out of the request.
    static const char *const formats[] = {"&FORMAT=image/png", "&FORMAT=image/gif", "&FORMAT=image/jpeg", "&FORMAT=image/bmp"};
    if (P.Ext >= 0 && P.Ext < 4)
        url += QLatin1String(formats[P.Ext]);
    return url + (before13 ? QStringLiteral("&EXCEPTIONS=application/vnd.ogc.se_xml") : QStringLiteral("&EXCEPTIONS=XML"));
}

// Returns an empty string when the body is not a refusal. A report that gives no reason still
// yields a non-empty text, because callers take any text for a refusal.
QString WMSExceptionText(const QByteArray &Body)
{
    // Looking at the first bytes is enough to let a picture pass without running the XML reader
    // over it.
    const QByteArray head = Body.left(64).trimmed();
    if (!head.startsWith('<'))
        return QString();
    QXmlStreamReader x(Body);
    QStringList texts;
    bool report = false;
    while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
        if (!x.isStartElement())
            continue;
        const QStringView name = x.name();
        // name() is the local name, so a namespace prefix does not matter. The texts count only
        // once the report element has been seen.
        if (name == u"ServiceExceptionReport")
            report = true;
        else if (report && name == u"ServiceException")
            texts << x.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    if (!report)
        return QString();
    texts.removeAll(QString());
    return texts.isEmpty() ? QStringLiteral("без пояснения") : texts.join(QStringLiteral("; "));
}

// ---- WMS capabilities ----------------------------------------------------------------------

namespace {

QDomElement Child(const QDomElement &E, const char *Name) { return E.firstChildElement(QString::fromLatin1(Name)); }

// Copies a Layer element and, by recursion, the layers nested in it, in document order. Only the
// first Style is taken. A missing child is a null element whose text is empty, so a layer that
// merely groups others gets an empty Name.
void AddLayer(const QDomElement &E, std::vector<TWMSTreeNode> &To)
{
    TWMSTreeNode n;
    n.Data.Title = Child(E, "Title").text();
    n.Data.Style = Child(Child(E, "Style"), "Name").text();
    n.Data.Name = Child(E, "Name").text();
    for (QDomElement c = Child(E, "Layer"); !c.isNull(); c = c.nextSiblingElement(QStringLiteral("Layer")))
        AddLayer(c, n.Children);
    To.push_back(std::move(n));
}

} // namespace

// Layers is emptied first, so a failure leaves no layers from an earlier answer. The parser's own
// message goes to the log and the plain Russian reason to Error. A document with no Capability
// element succeeds with an empty list.
bool ParseWMSCapabilities(const QByteArray &Xml, std::vector<TWMSTreeNode> &Layers, QString &Version, QString &Error)
{
    Layers.clear();
    QDomDocument doc;
    QString msg;
    int line = 0;
    if (!doc.setContent(Xml, &msg, &line)) {
        qCInfo(lcTiles) << "capabilities" << msg << line;
        Error = QStringLiteral("Ответ WMS сервера не является документом XML.");
        return false;
    }
    QDomElement root;
    // The document's children may also be comments or processing instructions, so the root is
    // looked for by kind and exact name. A root under another name is refused.
    for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && n.toElement().tagName() == QLatin1String("WMS_Capabilities"))
            root = n.toElement();
    if (root.isNull()) {
        Error = QStringLiteral("Ответ сервера не содержит описания WMS (WMS_Capabilities).");
        return false;
    }
    Version = doc.documentElement().attribute(QStringLiteral("version"));
    const QDomElement cap = Child(root, "Capability");
    for (QDomElement l = Child(cap, "Layer"); !l.isNull(); l = l.nextSiblingElement(QStringLiteral("Layer")))
        AddLayer(l, Layers);
    return true;
}

// ---- disk cache ----------------------------------------------------------------------------

QString TileCachePath(const QString &Dir, int X, int Y, int Z)
{
    // Dir must end with a slash, as none is added after it: "D/" with Z = 12, X = 7, Y = 9 gives
    // "D/12/7/9.bmp". TrimTileCache expects this same layout.
    QString f;
    f.reserve(Dir.size() + 32);
    f += Dir;
    f += QString::number(Z);
    f += u'/';
    f += QString::number(X);
    f += u'/';
    f += QString::number(Y);
    f += QLatin1StringView(".bmp");
    return f;
}

// The two folders are made one after the other so that the error can name the one that failed.
// File is set only on success, and the tile's file itself is not created here.
bool TileCacheFile(const QString &Dir, int X, int Y, int Z, QString &File, QString &Error)
{
    const QString zd = Dir + QString::number(Z) + u'/';
    if (!QDir().mkpath(zd)) {
        Error = QStringLiteral("Ошибка создания каталога Z уровня файлов подложки!\r\n") + zd;
        return false;
    }
    const QString xd = zd + QString::number(X) + u'/';
    if (!QDir().mkpath(xd)) {
        Error = QStringLiteral("Ошибка создания каталога X уровня файлов подложки!\r\n") + xd;
        return false;
    }
    File = TileCachePath(Dir, X, Y, Z);
    return true;
}

bool FromStreamToCash(const QByteArray &Img, int Ext, const QString &CashName, QString &Error)
{
    static const char *const formats[] = {"png", "gif", "jpeg", "bmp"};
    static const char *const names[] = {"PNG", "GIF", "JPEG", "BMP"};
    if (Ext < 0 || Ext > 3) {
        Error = QStringLiteral("неизвестный формат рисунка");
        return false;
    }
    if (Img.isEmpty()) {
        Error = QStringLiteral("пустой ответ");
        return false;
    }
    QBuffer buf;
    buf.setData(Img);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, formats[Ext]);
    // With detection off the bytes must be in the format the layer is set to. A web page or
    // another kind of picture sent in its place is refused, not stored.
    reader.setAutoDetectImageFormat(false);
    const QSize sz = reader.size();
    QImage img;
    // The order matters: the size from the header is checked before read decodes anything, so a
    // picture above 8192 x 8192 pixels costs no decoding. A size the reader cannot tell in advance
    // does not stop it.
    if (!reader.canRead() || (sz.isValid() && qint64(sz.width()) * sz.height() > 8192LL * 8192) || !reader.read(&img) || img.isNull()) {
        qCInfo(lcTiles) << "tile" << CashName << reader.errorString();
        Error = QStringLiteral("ответ не является рисунком %1").arg(QLatin1String(names[Ext]));
        return false;
    }
    // transparent pixels on white
    QImage rgb(img.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        // The braces end the painter before the rows of rgb are read below.
        QPainter p(&rgb);
        p.drawImage(0, 0, img);
    }
    TBmpWriter w(CashName, rgb.width(), rgb.height());
    if (!w.Begin(Error))
        return false;
    for (int y = 0; y < rgb.height(); ++y)
        if (!w.WriteRowRGB(rgb.constScanLine(y), Error))
            return false;
    return w.Commit(Error);
}

// Removes the oldest tile files until the total is at or under LimitBytes, and returns the bytes
// left. Files are judged by modification time, which LoadTile renews on use, so the least recently
// used go first. Emptied folders stay.
qint64 TrimTileCache(const QString &Root, qint64 LimitBytes)
{
    struct TEntry
    {
        qint64 Time;
        qint64 Size;
        QString Path;
    };
    std::vector<TEntry> files;
    qint64 total = 0;
    const QDir root(Root);
    for (const QFileInfo &layer : root.entryInfoList({QStringLiteral("C_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        for (const QFileInfo &z : QDir(layer.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (!AllDigits(z.fileName()))
                continue;
            for (const QFileInfo &x : QDir(z.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
                if (!AllDigits(x.fileName()))
                    continue;
                for (const QFileInfo &f : QDir(x.filePath()).entryInfoList({QStringLiteral("*.bmp")}, QDir::Files | QDir::NoSymLinks)) {
                    if (!AllDigits(f.completeBaseName()))
                        continue;
                    files.push_back({f.lastModified().toMSecsSinceEpoch(), f.size(), f.filePath()});
                    total += f.size();
                }
            }
        }
    }
    if (total <= LimitBytes)
        return total;
    std::sort(files.begin(), files.end(), [](const TEntry &a, const TEntry &b) { return a.Time < b.Time; });
    for (const TEntry &e : files) {
        if (total <= LimitBytes)
            break;
        // A file that cannot be removed stays in the total, so the loop goes on to the next oldest
        // to make up for it.
        if (QFile::remove(e.Path))
            total -= e.Size;
    }
    return total;
}

// ---- the tile background -------------------------------------------------------------------

TRastrBGND_Tile::TRastrBGND_Tile()
    : Proj(std::make_unique<TSystemCoord>(0, QStringLiteral("Локальная"), QString(), 0, 1))
{
    Tip = 1;
    IsEnable = false;
}

TRastrBGND_Tile::~TRastrBGND_Tile() = default;

namespace {

// Ids of zero and below all mean the local system. Nothing is loaded when the system asked for is
// already set.
void SetSystem(TSystemCoord &SC, int Id)
{
    if (Id <= 0) {
        if (SC.Id != 0)
            SC.SetByRecord(TSCRecord{0, QStringLiteral("Локальная"), 1, QString(), 0, false, QString()});
    } else if (SC.Id != Id) {
        SC.SetById(Id);
    }
}

} // namespace

void TRastrBGND_Tile::LoadFromBase(TClientDataSet &DataSet)
{
    IsEnable = false;
    TLayerBackground::LoadFromBase(DataSet);
    LoadFromParamsText(fParams);
}

void TRastrBGND_Tile::LoadFromParamsText(const QString &Text)
{
    // The layer stays off until the settings are read to the end, so neither an empty text nor a
    // failure part way can leave it drawing with half its settings. An empty text is not reported
    // as an error.
    IsEnable = false;
    // LoadFromBase passes fParams itself as Text; assigning a QString to itself leaves it
    // unchanged.
    fParams = Text;
    SetZLevel(0);
    if (Text.trimmed().isEmpty())
        return;
    try {
        QJsonParseError pe;
        const QJsonDocument d = QJsonDocument::fromJson(Text.toUtf8(), &pe);
        if (!d.isObject())
            throw std::runtime_error(pe.errorString().toStdString());
        ReadParams(d.object());
        SetSystem(*Proj, ProjId());
        IsEnable = true;
    } catch (const std::exception &e) {
        qCWarning(lcTiles) << "settings of layer" << Id << e.what();
        Report(QStringLiteral("Ошибка загрузки подложки!"));
    }
}

void TRastrBGND_Tile::ReadParams(const QJsonObject &o)
{
    TTileParams &p = TileParams;
    p.ZLevel = 0;
    p.Path = o.value(QStringLiteral("TilePath")).toString();
    p.Shablon = o.value(QStringLiteral("TileShablon")).toString();
    // Held to 0 or 1 because GlobalPixel tests for 0 and the degree conversions test for 1;
    // another value would be read differently by the two.
    p.LatOrient = std::clamp(o.value(QStringLiteral("TileLatOrient")).toInt(), 0, 1);
    p.NeedExt = o.value(QStringLiteral("TileNeedExt")).toBool();
    p.Ext = o.value(QStringLiteral("TileExt")).toInt();
    // Level 23 is the highest, since the ellipsoid grid is scaled down from it. Absent bounds
    // leave the full range.
    p.ZMin = std::clamp(o.value(QStringLiteral("TileZMin")).toInt(0), 0, 23);
    p.ZMax = std::clamp(o.value(QStringLiteral("TileZMax")).toInt(23), 0, 23);
    p.ProjId = o.value(QStringLiteral("TileProj")).toInt();
    // LoadTile takes the format for decoding from fExt, so each kind of layer has to set it when
    // reading its settings.
    fExt = p.Ext;
}

int TRastrBGND_Tile::GeoScaleToZLevel(double GScale) const { return ::GeoScaleToZLevel(GScale, TileParams.ZMin, TileParams.ZMax); }

QString TRastrBGND_Tile::GetTileUrl(const TRastrFile &Tile) const { return TileUrl(TileParams, Tile.TileCoord); }

QByteArray TRastrBGND_Tile::UserAgent() const { return TileUserAgent; }

// EPSG 3395 is Mercator on the WGS 84 ellipsoid. Any other system uses the spherical grid.
// LoadTilePoints makes the same test on the raster's own system, and the two must agree.
bool TRastrBGND_Tile::Ellipsoid() const { return Proj && Proj->EPSG == 3395; }

QString TRastrBGND_Tile::LayerCaption() const
{
    const TVLLayer *l = LayersManadger ? LayersManadger->GetLayerById(Id) : nullptr;
    return l ? l->Caption() : QString::number(Id);
}

// fHeld, fPending and fFailed are keyed by X and Y without the level, so they have to be emptied
// together with the rasters. Answers still on their way carry their level and are turned away by
// Arrived. Clearing fReported allows one failure message for each level shown.
void TRastrBGND_Tile::SetZLevel(int Z)
{
    ClearRastrs();
    fHeld.clear();
    fZLevel = Z;
    TileParams.ZLevel = Z;
    fPending.clear();
    fFailed.clear();
    fFailCount = 0;
    fFailReason.clear();
    fReported = false;
}

// Both the view's and the layer's system must be tied to the earth, because tiles are found
// through latitude and longitude. UpdateTileRastrs uses both pointers unchecked and relies on this
// having been asked first.
bool TRastrBGND_Tile::Shows() const
{
    return IsEnable && ViewSystemCoord && !ViewSystemCoord->IsLocal() && Proj && !Proj->IsLocal();
}

// The level is settled before the tiles are searched, since the search reads fZLevel. A scale of
// zero or less leaves the tiles as they were.
void TRastrBGND_Tile::Prepare(const TSchemViewParams &ViewParams, int GScale)
{
    if (GScale <= 0)
        return;
    const int z = GeoScaleToZLevel(GScale);
    if (z != fZLevel)
        SetZLevel(z);
    UpdateTileRastrs(ViewParams.ClipR, ViewParams.DeltaX, ViewParams.dScale, ViewParams.DeltaY);
}

void TRastrBGND_Tile::Draw(const TSchemViewParams &ViewParams, int GScale)
{
    // the view OpaqueCover prepared is drawn as it was found there
    const TPrepared prepared = std::exchange(fPrepared, {});
    // fPrepared has just been emptied, so one search by OpaqueCover serves one Draw. A match also
    // means Shows held then, so it is asked again only when the views differ.
    if (!prepared.Set || !(prepared.ClipR == ViewParams.ClipR) || prepared.DeltaX != ViewParams.DeltaX
        || prepared.DeltaY != ViewParams.DeltaY || prepared.GScale != GScale || prepared.dScale != ViewParams.dScale) {
        if (!Shows())
            return;
        Prepare(ViewParams, GScale);
    }
    for (auto &r : Rastrs) {
        // DrawPlain returns true both for a drawn tile and for one outside the clip; false sends
        // the tile on to the raster's own Draw.
        if (!r->isVisible || DrawPlain(*r, ViewParams))
            continue;
        // A tile shown from memory has isVisible set but no mapped file. The general way needs the
        // file, so it is opened here, and a failure hides the tile.
        if (!r->FDIB && !(r->isVisible = r->LoadFromDisk(r->fCashName)))
            continue;
        r->Draw(ViewParams);
    }
}

// Returns the part of the view that Draw will fill with opaque pixels, which may be less than it
// really fills but must not be more. Tiles that take the general way add nothing.
QRegion TRastrBGND_Tile::OpaqueCover(const TSchemViewParams &ViewParams, int GScale)
{
    fPrepared = {};
    QRegion cover;
    if (!Shows())
        return cover;
    Prepare(ViewParams, GScale);
    // Stored before the painter is examined: Draw can use the search even when no cover can be
    // promised.
    fPrepared = {ViewParams.ClipR, ViewParams.DeltaX, ViewParams.DeltaY, GScale, ViewParams.dScale, true};
    const QPainter *p = ViewParams.Cnv;
    // The region is in device pixels, so a transformed painter would shift it, and reduced opacity
    // or another composition mode would let what lies beneath show through.
    if (!p || !p->paintEngine() || p->paintEngine()->type() != QPaintEngine::Raster || p->deviceTransform().type() != QTransform::TxNone
        || p->opacity() < 1 || p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return cover;
    const TRect &c = ViewParams.ClipR;
    const QRect view(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
    for (auto &r : Rastrs) {
        if (!r->isVisible)
            continue;
        const TPlainTile t = PlainTile(*r, ViewParams);
        if (t.Image.hasAlphaChannel())
            continue;
        if (t.How == TPlainTile::Copy) {
            cover += QRect(t.At, t.Image.size()) & view;
        } else if (t.How == TPlainTile::Scale) {
            // the pixels wholly inside the target, less one on each side: the scaler may leave
            // out an edge row or column to stay within the picture
            const QRectF in = t.Target & QRectF(view.adjusted(-2, -2, 2, 2));
            // A target from 10.3 to 266.3 gives x0 = 12 and x1 = 265, so columns 12 to 264 are
            // covered. The view was widened by 2 beforehand, so this trimming does not cost pixels
            // at the view's own edge.
            const int x0 = int(std::ceil(in.left())) + 1, y0 = int(std::ceil(in.top())) + 1;
            const int x1 = int(std::floor(in.right())) - 1, y1 = int(std::floor(in.bottom())) - 1;
            if (x1 > x0 && y1 > y0)
                cover += QRect(x0, y0, x1 - x0, y1 - y0) & view;
        }
    }
    return cover;
}

// Sorts a tile into one of four ways to draw it, and is used by both OpaqueCover and DrawPlain so
// that the promised cover matches what is drawn. An early return with nothing set means the
// general way.
TRastrBGND_Tile::TPlainTile TRastrBGND_Tile::PlainTile(TRastrFile &R, const TSchemViewParams &VP) const
{
    // a tile of the view's own system, neither turned nor keyed, is one scaled copy of its
    // pixels: QPainter draws its picture decoded once and kept in memory
    TPlainTile t;
    const int S = GetTileSize();
    if (!VP.Cnv || R.isTransparent || !R.SameSystemAsView() || R.oPoints.size() != 2 || S < 2)
        return t;
    const TOporPoint &a = R.oPoints[0], &b = R.oPoints[1];
    const double dx = b.mX - a.mX, dy = b.mY - a.mY;
    if (!(dx > 0) || std::abs(dx - dy) > 1e-6 * dx)
        return t;
    // LoadTilePoints puts pixel S - 1 on the tile's far edge, so dx spans S - 1 steps between
    // pixel centres. With S = 256 and an edge of 256 screen pixels, s = 256 / 255, about 1.004.
    const double s = (dx + dy) / (2.0 * (b.x - a.x)) * VP.dScale; // screen pixels per tile pixel
    const double left = a.mX * VP.dScale - VP.DeltaX, top = a.mY * VP.dScale - VP.DeltaY;
    const QRectF clip(VP.ClipR.Left, VP.ClipR.Top, VP.ClipR.Right - VP.ClipR.Left, VP.ClipR.Bottom - VP.ClipR.Top);
    if (!QRectF(left - 0.5 * s, top - 0.5 * s, (S + 1) * s, (S + 1) * s).intersects(clip)) {
        t.How = TPlainTile::Outside;
        return t;
    }
    // A picture held for this layer comes first and needs no mapped file. Otherwise the file is
    // checked before its pixels are read, since reading a mapping of a shortened file would end
    // the process.
    const auto held = fHeld.find({R.TileCoord.X, R.TileCoord.Y});
    if (held != fHeld.end())
        t.Image = held->second;
    else if (R.FDIB && R.FDIB->Intact())
        t.Image = TileImages().Get(R.fCashName, *R.FDIB);
    if (t.Image.isNull())
        return t;
    const int w = t.Image.width(), h = t.Image.height();
    const QPainter &p = *VP.Cnv;
    // the view at the tiles' own level: the tile's edges (dx apart) fall a whole picture apart
    // on the screen, and it is copied pixel for pixel
    if (w == S && h == S && std::abs(dx * VP.dScale - S) < 0.5 && p.compositionMode() == QPainter::CompositionMode_SourceOver
        && p.transform().type() <= QTransform::TxTranslate) {
        t.How = TPlainTile::Copy;
        t.At = QPoint(int(std::lround(left)), int(std::lround(top)));
        return t;
    }
    t.How = TPlainTile::Scale;
    // left and top are the centre of the first pixel, hence the half step back. In the example of
    // 256 / 255 the target is about 257 wide, half a pixel over the edge on each side, so
    // neighbours overlap instead of leaving a seam.
    t.Target = QRectF(left - 0.5 * s, top - 0.5 * s, w * s, h * s);
    return t;
}

bool TRastrBGND_Tile::DrawPlain(TRastrFile &R, const TSchemViewParams &VP)
{
    const TPlainTile t = PlainTile(R, VP);
    if (t.How == TPlainTile::General)
        return false;
    if (t.How == TPlainTile::Outside)
        return true;
    QPainter &p = *VP.Cnv;
    if (t.How == TPlainTile::Copy) {
        p.drawImage(t.At, t.Image);
        return true;
    }
    // The hint and the mode are changed for this one picture only; save and restore hand the
    // painter back as it came.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(t.Target, t.Image, QRectF(0, 0, t.Image.width(), t.Image.height()));
    p.restore();
    return true;
}

namespace {

// A steady clock, so that setting the system time does not make held pictures look older or newer
// than they are.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// A picture is returned only if the file still has the same inode and length. The caller has just
// read these from the file, so the time of the check is renewed too. splice moves the entry to the
// front without invalidating the list iterators that fIndex holds.
QImage TTileImageCache::Find(const QString &File, quint64 Ino, qint64 Bytes)
{
    const qint64 now = SteadyMs();
    const std::lock_guard<std::mutex> g(fLock);
    const auto it = fIndex.constFind(File);
    if (it == fIndex.cend() || (*it)->Ino != Ino || (*it)->Bytes != Bytes)
        return {};
    fLru.splice(fLru.begin(), fLru, *it);
    fLru.front().Checked = now;
    return fLru.front().Image;
}

// Moves the entry to the front but leaves Checked alone. Otherwise a tile painted often would
// never grow old enough to be compared with its file again.
QImage TTileImageCache::FindChecked(const QString &File, qint64 MaxAgeMs)
{
    const qint64 now = SteadyMs();
    const std::lock_guard<std::mutex> g(fLock);
    const auto it = fIndex.constFind(File);
    if (it == fIndex.cend() || now - (*it)->Checked >= MaxAgeMs)
        return {};
    fLru.splice(fLru.begin(), fLru, *it);
    return fLru.front().Image;
}

QImage TTileImageCache::Get(const QString &File, const TMappedBmp &Bmp)
{
    if (QImage held = Find(File, Bmp.FileNo(), Bmp.FileBytes()); !held.isNull())
        return held;
    const int w = Bmp.Width(), h = Bmp.Height();
    // The step is taken from the addresses of two rows. A file stored bottom up gives a negative
    // step, which QImage is not given: the null picture returned sends the tile to the general way
    // of drawing.
    const qint64 step = h > 1 ? Bmp.Row(1) - Bmp.Row(0) : qint64(w) * Bmp.Bpp();
    if (w < 1 || h < 1 || step <= 0 || (Bmp.Bpp() != 3 && Bmp.Bpp() != 4))
        return {};
    // one conversion into the painter's own format; the mapped file is not read again
    const QImage img =
        QImage(Bmp.Row(0), w, h, step, Bmp.Bpp() == 3 ? QImage::Format_BGR888 : QImage::Format_RGB32).convertToFormat(QImage::Format_RGB32);
    // Forget takes fLock itself, so it has to run before the lock below. It drops an entry whose
    // inode or length no longer matched.
    Forget(File);
    const std::lock_guard<std::mutex> g(fLock);
    ++fDecodes;
    // The conversion ran without the lock, so another thread may have stored the same file
    // meanwhile. The picture is then returned without being kept, as is one larger than the whole
    // limit.
    if (img.sizeInBytes() > fLimit || fIndex.contains(File))
        return img;
    fLru.push_front({File, Bmp.FileNo(), Bmp.FileBytes(), img, SteadyMs()});
    fIndex.insert(File, fLru.begin());
    fBytes += img.sizeInBytes();
    // The new entry is at the front and fits the limit by itself, so trimming from the back cannot
    // reach it.
    TrimTo(fLimit);
    return img;
}

void TTileImageCache::Forget(const QString &File)
{
    const std::lock_guard<std::mutex> g(fLock);
    const auto it = fIndex.constFind(File);
    if (it == fIndex.cend())
        return;
    fBytes -= (*it)->Image.sizeInBytes();
    fLru.erase(*it);
    fIndex.erase(it);
}

// The caller must hold fLock. The least recently used entries go first, and each one's size and
// name are read before it is removed from the list.
void TTileImageCache::TrimTo(qint64 LimitBytes)
{
    while (fBytes > LimitBytes && !fLru.empty()) {
        fBytes -= fLru.back().Image.sizeInBytes();
        fIndex.remove(fLru.back().File);
        fLru.pop_back();
    }
}

void TTileImageCache::SetLimit(qint64 LimitBytes)
{
    const std::lock_guard<std::mutex> g(fLock);
    fLimit = LimitBytes;
    TrimTo(fLimit);
}

void TTileImageCache::Clear()
{
    // Pictures already handed out stay valid, because a QImage shares its pixels with its copies.
    const std::lock_guard<std::mutex> g(fLock);
    TrimTo(0);
}

qint64 TTileImageCache::Bytes() const
{
    const std::lock_guard<std::mutex> g(fLock);
    return fBytes;
}

int TTileImageCache::Count() const
{
    const std::lock_guard<std::mutex> g(fLock);
    return int(fLru.size());
}

qint64 TTileImageCache::Decodes() const
{
    const std::lock_guard<std::mutex> g(fLock);
    return fDecodes;
}

TTileImageCache &TileImages()
{
    // One cache serves all tile layers. A tile of 256 x 256 takes 262144 bytes at 4 bytes a pixel,
    // so 128 MB holds 512 of them.
    static TTileImageCache cache(qint64(128) << 20);
    return cache;
}

void TRastrBGND_Tile::UpdateTileRastrs(const TRect &ClipR, int DeltaX, double dScale, int DeltaY)
{
    if (!(dScale > 0))
        return;
    const int z = fZLevel, S = GetTileSize(), lo = LatOrient();
    const bool ell = Ellipsoid();
    RLatLon c;
    // The screen position is world * dScale - Delta, solved here for the middle of the clip. With
    // Left = 0, Right = 800, DeltaX = 100 and dScale = 2 it is 1000 / 4 = 250, and 250 * 2 - 100 =
    // 400 is the middle again.
    if (!ViewSystemCoord->TryToLatLon((ClipR.Left + ClipR.Right + 2.0 * DeltaX) / (2 * dScale),
                                      (ClipR.Top + ClipR.Bottom + 2.0 * DeltaY) / (2 * dScale), c))
        return;
    const TTileCoord center = ell ? LatLonToTileEllipsoid(c.lat, c.lon, z, lo, S) : LatLonToTileSpherical(c.lat, c.lon, z, lo);
    // When the layer's system is also the view's, the view coordinates of the corners are the
    // tiles' own, and CornersFromSearch can take them from fCorners without a second conversion.
    const bool sameSystem = Proj->Id > 0 && Proj->Id == ViewSystemCoord->Id;
    fCorners.clear();
    std::map<std::pair<double, double>, TRealPoint> seen;
    const std::vector<TTileCoord> list = FindTiles(ClipR, center, z, S, [&](int X, int Y, double px, double py, double &sx, double &sy) {
        double gx, gy;
        GlobalPixel(X, Y, px, py, lo, S, gx, gy);
        // neighbouring tiles share corners: each is converted once
        TRealPoint w;
        if (const auto known = seen.find({gx, gy}); known != seen.end()) {
            w = known->second;
        } else {
            const TLatLonDeg g = ell ? TilePixelToLatLonEllipsoid(X, Y, px, py, z, lo, S) : TilePixelToLatLonSpherical(X, Y, px, py, z, lo, S);
            // At the world's edge the pixel arithmetic can land slightly past 180 degrees, so the
            // longitude is clamped before it is converted.
            if (!ViewSystemCoord->TryToXY(std::clamp(g.Lon, -180.0, 180.0), g.Lat, w))
                return false;
            seen[{gx, gy}] = w;
            if (sameSystem)
                fCorners[{gx, gy}] = w;
        }
        sx = w.X * dScale - DeltaX;
        sy = w.Y * dScale - DeltaY;
        return std::isfinite(sx) && std::isfinite(sy);
    });
    // the layer's cache folder checked once a paint
    fCashDir = GetCashPath();
    if (fCashDir.isEmpty()) {
        fCorners.clear();
        return;
    }
    for (const TTileCoord &t : list) {
        // LoadTile switches the layer off on a failure that would repeat for the other tiles.
        // Stopping here keeps the message to one.
        if (!IsEnable)
            break;
        LoadTile(t.X, t.Y, z);
    }
    // Both hold only for this search. Left filled, they could give a later LoadTile an old folder
    // or the corners of another view.
    fCashDir.clear();
    fCorners.clear();
    TrimList(list);
}

TRastrFile *TRastrBGND_Tile::FindTile(int X, int Y) const
{
    // The level is not compared, because SetZLevel empties the list whenever the level changes.
    for (const auto &r : Rastrs)
        if (r->TileCoord.X == X && r->TileCoord.Y == Y)
            return r.get();
    return nullptr;
}

void TRastrBGND_Tile::TrimList(const std::vector<TTileCoord> &Keep)
{
    // MaxTiles is a threshold, not a size to trim to: with 400, nothing goes until the 401st
    // raster, and then all shown tiles outside the view go at once. The list can stay longer when
    // the view itself needs more.
    if (int(Rastrs.size()) <= MaxTiles)
        return;
    std::set<std::pair<int, int>> keep;
    for (const TTileCoord &t : Keep)
        keep.insert({t.X, t.Y});
    std::lock_guard<std::mutex> g(Lock);
    // tiles out of the view that have their picture go (read again from disk when needed);
    // failed and awaited ones stay, so that they are not asked again at this level
    std::erase_if(Rastrs, [&](const std::unique_ptr<TRastrFile> &r) {
        const std::pair<int, int> k{r->TileCoord.X, r->TileCoord.Y};
        return r->isVisible && !keep.count(k) && !fPending.count(k);
    });
    // The layer's own references go as well, so that pictures dropped by the shared cache are not
    // kept in memory here.
    std::erase_if(fHeld, [&](const auto &h) { return !keep.count(h.first); });
}

void TRastrBGND_Tile::LoadTilePoints(TRastrFile &R, int TileX, int TileY, int Z) const
{
    const int S = GetTileSize(), lo = LatOrient();
    // R.proj is read here, so LoadTile has to fill it from the layer's system before this call.
    const bool ell = R.proj && R.proj->EPSG == 3395;
    R.TileCoord = {TileX, TileY, std::uint8_t(Z)};
    R.IsDegree = true;
    R.tPoints.clear();
    R.truncPts.clear();
    R.oPoints.clear();
    auto deg = [&](double px, double py) {
        return ell ? TilePixelToLatLonEllipsoid(TileX, TileY, px, py, Z, lo, S) : TilePixelToLatLonSpherical(TileX, TileY, px, py, Z, lo, S);
    };
    // Two points tie the picture to the ground. Pixel 0 lies on the tile's first corner, and pixel
    // S - 1, 255 for a tile of 256, lies on the opposite corner at S. The picture thus spans the
    // whole tile and meets its neighbour.
    for (auto [pix, at] : {std::pair{0.0, 0.0}, std::pair{double(S - 1), double(S)}}) {
        const TLatLonDeg g = deg(at, at);
        TOporPoint o;
        o.x = pix;
        o.y = pix;
        o.gX = std::clamp(g.Lon, -180.0, 180.0);
        o.gY = g.Lat;
        R.oPoints.push_back(o);
    }
}

bool TRastrBGND_Tile::CornersFromSearch(TRastrFile &R) const
{
    if (fCorners.empty() || R.oPoints.size() != 2 || !R.proj || R.proj->Id != Proj->Id)
        return false;
    const int S = GetTileSize(), lo = LatOrient();
    TRealPoint m[2];
    for (int i = 0; i < 2; ++i) {
        // the points LoadTilePoints placed: the tile's corners at pixels (0, 0) and (S, S)
        const double at = i == 0 ? 0 : S;
        double gx, gy;
        GlobalPixel(R.TileCoord.X, R.TileCoord.Y, at, at, lo, S, gx, gy);
        // The keys are whole numbers from the same GlobalPixel as in the search, so an exact
        // lookup is enough. Both corners are found before either point is written: on false the
        // points are untouched and the caller converts them itself.
        const auto it = fCorners.find({gx, gy});
        if (it == fCorners.end())
            return false;
        m[i] = it->second;
    }
    for (int i = 0; i < 2; ++i) {
        R.oPoints[size_t(i)].mX = m[i].X;
        R.oPoints[size_t(i)].mY = m[i].Y;
    }
    return true;
}

void TRastrBGND_Tile::LoadTile(int TileX, int TileY, int Z)
{
    // A tile already in the list is left alone, whatever became of it. This keeps a failed or
    // awaited tile from being requested again on each repaint.
    if (FindTile(TileX, TileY))
        return;
    TRastrFile *r = CreateRastInArr();
    r->proj->UpdateFromSC(*Proj);
    PrepareTile(*r);
    LoadTilePoints(*r, TileX, TileY, Z);
    if (!CornersFromSearch(*r))
        r->RecalcOporPoints();
    // Stays false until a picture is found in memory, on disk or on the network. The raster
    // remains in the list meanwhile and is skipped by Draw.
    r->isVisible = false;
    if (!r->UpdateAffMatrix()) {
        IsEnable = false;
        Report(QStringLiteral("Ошибка определения матрицы трансформации файла"));
        return;
    }
    const QString dir = fCashDir.isEmpty() ? GetCashPath() : fCashDir;
    if (dir.isEmpty())
        return;
    const std::pair<int, int> key{TileX, TileY};
    QString file = TileCachePath(dir, TileX, TileY, Z);
    // Arrived opens the downloaded file by this name, so it is set before any of the ways out
    // below.
    r->SetFullName(file);
    // a picture whose file was checked within the last half minute is drawn without asking the
    // disk (the file's own writes drop it)
    if (QImage held = TileImages().FindChecked(file, 30000); !held.isNull()) {
        r->fCashName = file;
        r->isVisible = true;
        fHeld[key] = std::move(held);
        return;
    }
    const QByteArray native = QFile::encodeName(file);
    struct stat st;
    if (::stat(native.constData(), &st) == 0) {
        // a use refreshes the file's time (to a minute and a half at most): the cache trim
        // removes the least recently used
        if (std::time(nullptr) - st.st_mtime > 60)
            ::utimensat(AT_FDCWD, native.constData(), nullptr, 0);
        // Find compares inode and length but not the time, so the renewal just above does not make
        // a held picture look stale.
        QImage held = TileImages().Find(file, quint64(st.st_ino), qint64(st.st_size));
        if (!held.isNull()) {
            r->fCashName = file;
            r->isVisible = true;
            fHeld[key] = std::move(held);
            return;
        }
        r->isVisible = r->LoadFromDisk(file);
        if (r->isVisible)
            return;
        QFile::remove(file); // unreadable: asked for again
        TileImages().Forget(file);
    }
    QString err;
    // The folders are made only now, when a download is about to need them.
    if (!TileCacheFile(dir, TileX, TileY, Z, file, err)) {
        IsEnable = false;
        Report(err);
        return;
    }
    if (!HasInternet)
        HasInternet = InternetReachable();
    // Without a connection the tile is simply left without a picture; it is not counted among the
    // failures.
    if (!AlwaysRequest() && !*HasInternet)
        return;
    // Entered before the request goes out, since Arrived takes the key away again and treats an
    // empty set as the end of the batch.
    fPending.insert(key);
    const TTileCoord c{TileX, TileY, std::uint8_t(Z)};
    const std::weak_ptr<int> alive = fAlive;
    const int ext = fExt;
    NetGet({QUrl(GetTileUrl(*r)), UserAgent(), TimeoutMs}, [this, alive, c, file, ext](const TNetReply &reply) {
        // The layer may be destroyed while the request runs. The token has to be checked before
        // anything reached through this is used.
        if (alive.expired())
            return;
        // Asked before reply.Ok, so that the server's own explanation is reported in preference to
        // a general network error.
        if (const QString refused = RefusalText(reply.Body); !refused.isEmpty()) {
            Arrived(c, false, refused, 0);
            return;
        }
        if (!reply.Ok) {
            Arrived(c, false, reply.Error, 0);
            return;
        }
        if (reply.Body.isEmpty()) {
            Arrived(c, false, QStringLiteral("пустой ответ"), 0);
            return;
        }
        using TResult = std::pair<bool, QString>;
        // The watcher belongs to the application, so it outlives the layer if need be and deletes
        // itself when done. It is connected before it gets its future, so that a quick finish is
        // not missed.
        auto *w = new QFutureWatcher<TResult>(qApp);
        QObject::connect(w, &QFutureWatcher<TResult>::finished, qApp, [this, alive, c, w] {
            const TResult res = w->result();
            w->deleteLater();
            if (!alive.expired())
                Arrived(c, res.first, res.second, res.first ? 1 : 0);
        });
        const QByteArray body = reply.Body;
        // The worker captures values only and never this, so decoding and writing can go on after
        // the layer is gone.
        w->setFuture(QtConcurrent::run([body, ext, file] {
            QString e;
            const bool ok = FromStreamToCash(body, ext, file, e);
            if (ok)
                TileImages().Forget(file); // a picture of the file before is stale
            return TResult{ok, e};
        }));
    });
}

void TRastrBGND_Tile::Arrived(TTileCoord C, bool Ok, const QString &Reason, qint64 Written)
{
    if (C.Z != fZLevel)
        return; // another level is shown; a cached picture serves later
    const std::pair<int, int> key{C.X, C.Y};
    fPending.erase(key);
    QString reason = Reason;
    if (Ok) {
        TRastrFile *r = FindTile(C.X, C.Y);
        if (r && r->TileCoord.Z == C.Z) {
            // The picture held before belongs to the old file; without this PlainTile would go on
            // preferring it.
            fHeld.erase(key);
            r->isVisible = r->LoadFromDisk(r->GetFullName());
            if (!r->isVisible) {
                Ok = false;
                reason = QStringLiteral("файл кэша не читается");
            }
        }
    }
    if (Ok) {
        // Ok may have been turned false just above: a file that was written but cannot be opened
        // counts as a failure like any other.
        ScheduleRepaint();
    } else {
        fFailed.insert(key);
        ++fFailCount;
        fFailReason = reason;
    }
    // The last answer of a batch closes it: failures are reported together, and the disk cache is
    // trimmed only if something arrived.
    if (fPending.empty()) {
        ReportFailures();
        if (Written > 0 || Ok)
            TrimSoon();
    }
}

void TRastrBGND_Tile::ReportFailures()
{
    // One message for each level, giving the number of failures so far and the reason of the
    // latest. SetZLevel allows the next one.
    if (fFailCount == 0 || fReported)
        return;
    fReported = true;
    Report(QStringLiteral("Подложка \"%1\": не загружено фрагментов: %2 (%3)").arg(LayerCaption()).arg(fFailCount).arg(fFailReason));
}

// ---- WMS -----------------------------------------------------------------------------------

TRastrBGND_WMS::TRastrBGND_WMS() { Tip = 2; }

void TRastrBGND_WMS::ReadParams(const QJsonObject &o)
{
    isTransparent = o.value(QStringLiteral("IsTransp")).toBool();
    TranspColor = o.value(QStringLiteral("TransColor")).toInt();
    WMSParams.ZLevel = 0;
    WMSParams.Version = o.value(QStringLiteral("Version")).toString();
    WMSParams.Path = o.value(QStringLiteral("Url")).toString();
    WMSParams.Ext = o.value(QStringLiteral("Format")).toInt();
    // a size the server cannot mean is kept within sensible bounds
    WMSParams.TileSize = std::clamp(o.value(QStringLiteral("Size")).toInt(256), 16, 4096);
    WMSParams.ProjId = o.value(QStringLiteral("Proj")).toInt();
    // The settings can be read more than once, and the layers would otherwise pile up.
    Layers.clear();
    for (const QJsonValue v : o.value(QStringLiteral("UseLayers")).toArray())
        Layers.push_back({v.toObject().value(QStringLiteral("Name")).toString(), v.toObject().value(QStringLiteral("Style")).toString()});
    fExt = WMSParams.Ext;
}

// WMS settings carry no level bounds, so the whole range 0..23 is open.
int TRastrBGND_WMS::GeoScaleToZLevel(double GScale) const { return ::GeoScaleToZLevel(GScale, 0, 23); }

QString TRastrBGND_WMS::GetTileUrl(const TRastrFile &Tile) const
{
    if (Tile.oPoints.size() < 2)
        return QString();
    const TOporPoint &a = Tile.oPoints[0], &b = Tile.oPoints[1];
    TWMSParams p = WMSParams;
    p.Epsg = Tile.proj ? Tile.proj->EPSG : Proj->EPSG;
    // mY grows down the screen while the server's Y grows north, hence the minus signs. For mY of
    // -500 and -200 the box runs from 200 to 500. Taking the smaller and larger value keeps the
    // box in order whichever corner came first.
    return WMSGetMapUrl(p, Layers, std::min(a.mX, b.mX), std::min(-a.mY, -b.mY), std::max(a.mX, b.mX), std::max(-a.mY, -b.mY));
}

QByteArray TRastrBGND_WMS::UserAgent() const { return TileUserAgent; }

QString TRastrBGND_WMS::RefusalText(const QByteArray &Body) const
{
    const QString text = WMSExceptionText(Body);
    return text.isEmpty() ? text : QStringLiteral("сервер WMS отклонил запрос: %1").arg(text);
}

void TRastrBGND_WMS::PrepareTile(TRastrFile &R) const
{
    // LoadTile calls this for each new raster before its picture is sought. A transparent raster
    // is refused by PlainTile, so it is drawn the general way and adds nothing to the opaque
    // cover.
    R.isTransparent = isTransparent;
    R.trColor = TranspColor;
}
