#pragma once
// Web-map backgrounds: XYZ tiles and WMS pictures cut into the same Mercator grid (2^Z x 2^Z
// tiles per zoom level, on the sphere or, for EPSG 3395, on the WGS 84 ellipsoid). A paint draws
// the tiles already in memory or in the layer's disk cache and asks the shared HTTP client for
// the missing ones; each answer is decoded and written to the cache on a worker thread, then
// shown by a repaint. Tiles that fail stay hidden until the zoom level changes, and each layer
// says once per zoom level how many failed.
#include "geo/raster/RastrBGND.h"
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <list>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// ---- grid ----------------------------------------------------------------------------------

struct TLatLonDeg
{
    double Lat = 0;
    double Lon = 0;
};

// The tile of a point (degrees); (-1, -1) when it cannot be computed.
TTileCoord LatLonToTileSpherical(double Lat, double Lon, int Z, int LatOrient);
TTileCoord LatLonToTileEllipsoid(double Lat, double Lon, int Z, int LatOrient, int TileSize = 256);
// The degrees of pixel (px, py) of tile (X, Y).
TLatLonDeg TilePixelToLatLonSpherical(int X, int Y, double px, double py, int Z, int LatOrient, int TileSize = 256);
TLatLonDeg TilePixelToLatLonEllipsoid(int X, int Y, double px, double py, int Z, int LatOrient, int TileSize = 256);
// Binary digits, most significant first ("0" for 0).
QString IntToBinStr(int Value);
// The path of letter r: row and column prefixes folder by folder.
QString TileBinaryPath(int X, int Y, int Z);

// The zoom level of a view scale 1:GScale, clamped to ZMin..ZMax; 0 when it cannot be computed.
int GeoScaleToZLevel(double GScale, int ZMin, int ZMax);

// The tiles a paint of ClipR needs: every tile whose screen box (of its four corners) meets it,
// found from the centre tile outwards, whichever way the rows are counted. Probe turns pixel
// (px, py) of a tile, 0..TileSize, into a screen point (false: none).
using TTileProbe = std::function<bool(int X, int Y, double px, double py, double &sx, double &sy)>;
std::vector<TTileCoord> FindTiles(const TRect &ClipR, TTileCoord Center, int Z, int TileSize, const TTileProbe &Probe);

// ---- settings ------------------------------------------------------------------------------

struct TTileParams
{
    QString Path;
    QString Shablon;
    int ProjId = 0;
    int LatOrient = 0; // 0 rows from the north, 1 from the south
    bool NeedExt = false;
    int Ext = 0; // 0 png, 1 gif, 2 jpeg, 3 bmp
    int ZMin = 0;
    int ZMax = 23;
    int ZLevel = 0;
};

// The URL of one tile: the template's placeholders (x, y, z with an optional width, r the
// binary path) filled in.
QString TileUrl(const TTileParams &P, const TTileCoord &C);
// ".png", ".gif", ".jpg", ".bmp" by format; empty for another value.
QString TileExtension(int Ext);

struct TWMSLayer
{
    QString Name;
    QString Style;
};

struct TWMSParams
{
    QString Version;
    QString Path;
    int Ext = 0;
    int ProjId = 0;
    int Epsg = 0;
    int TileSize = 256;
    int ZLevel = 0;
};

// True for a WMS version below 1.3.0 (its GetMap names the system SRS and asks for exceptions as
// application/vnd.ogc.se_xml); false for 1.3.0, later and an unreadable version.
bool WMSVersionBefore13(const QString &Version);
// The GetMap request of the extent (minX, minY)-(maxX, maxY) (easting, northing), with the
// system and exception parameters of the version.
QString WMSGetMapUrl(const TWMSParams &P, const std::vector<TWMSLayer> &Layers, double MinX, double MinY, double MaxX,
                     double MaxY);

// The text of a WMS exception report (its ServiceException elements joined by "; ", or "без
// пояснения" when they are empty); empty when the body is no such report.
QString WMSExceptionText(const QByteArray &Body);

struct TWMSLayerNode
{
    QString Title;
    QString Style;
    QString Name;
};

// The layers of a capabilities document, as a forest; false with the Russian reason in Error
// when the text is not XML or not a WMS description.
struct TWMSTreeNode
{
    TWMSLayerNode Data;
    std::vector<TWMSTreeNode> Children;
};
bool ParseWMSCapabilities(const QByteArray &Xml, std::vector<TWMSTreeNode> &Layers, QString &Version, QString &Error);

// ---- disk cache ----------------------------------------------------------------------------

// The tile file: Z and X folders below the layer folder Dir (created when missing), Y + ".bmp".
// False with the Russian reason in Error when a folder cannot be made.
bool TileCacheFile(const QString &Dir, int X, int Y, int Z, QString &File, QString &Error);
// The same file's name, nothing created.
QString TileCachePath(const QString &Dir, int X, int Y, int Z);
// Decodes an answer as the layer's format (the content must be that format) and writes it as a
// BMP; false with the Russian reason otherwise (nothing written).
bool FromStreamToCash(const QByteArray &Img, int Ext, const QString &CashName, QString &Error);
// Removes the least recently used tile files (Z/X/Y.bmp below the C_<id> folders of Root) until
// they take at most LimitBytes; pictures' caches are never touched. Returns the bytes left.
qint64 TrimTileCache(const QString &Root, qint64 LimitBytes);
// The user's limit of the tile cache (megabytes).
extern std::function<int()> TileCacheLimitMB;

// Tile pictures decoded from their cache files, shared by every tile background: a paint takes a
// tile's picture from here, so a repaint of the same view decodes nothing. The least recently
// drawn pictures go first once they take more than the limit. A picture is known by its file's
// name, inode and length; the tile backgrounds forget a file they write again (Forget).
class TTileImageCache
{
public:
    explicit TTileImageCache(qint64 LimitBytes) : fLimit(LimitBytes) {}
    // The picture of a mapped tile file (RGB32), decoded and kept when not held yet.
    QImage Get(const QString &File, const TMappedBmp &Bmp);
    // The picture held for a file of that inode and length; null when none is held. The file
    // counts as checked now.
    QImage Find(const QString &File, quint64 Ino, qint64 Bytes);
    // The picture held for a file checked (found or decoded) within the last MaxAgeMs; null
    // otherwise, and the caller checks the file.
    QImage FindChecked(const QString &File, qint64 MaxAgeMs);
    // Drops the picture of a file (written again or removed).
    void Forget(const QString &File);
    void SetLimit(qint64 LimitBytes);
    void Clear();
    qint64 Bytes() const;
    int Count() const;
    // Pictures decoded so far.
    qint64 Decodes() const;

private:
    struct TEntry
    {
        QString File;
        quint64 Ino;
        qint64 Bytes;
        QImage Image;
        qint64 Checked; // ms of the steady clock
    };
    void TrimTo(qint64 LimitBytes);
    mutable std::mutex fLock;
    std::list<TEntry> fLru; // most recently drawn first
    QHash<QString, std::list<TEntry>::iterator> fIndex;
    qint64 fLimit;
    qint64 fBytes = 0;
    qint64 fDecodes = 0;
};
// The tile backgrounds' pictures in memory (128 MB: some 500 tiles of 256 x 256).
TTileImageCache &TileImages();

// ---- backgrounds ---------------------------------------------------------------------------

class TRastrBGND_Tile : public TRastrBGND
{
public:
    TRastrBGND_Tile();
    ~TRastrBGND_Tile() override;

    TTileParams TileParams;
    std::unique_ptr<TSystemCoord> Proj;
    int TimeoutMs = 15000;
    // Tiles kept in memory beyond the view's own.
    static int MaxTiles;

    void LoadFromBase(TClientDataSet &DataSet) override;
    // Reads a "Params" text; a text that does not read leaves the background disabled.
    void LoadFromParamsText(const QString &Text);
    void Draw(const TSchemViewParams &ViewParams, int GScale) override;
    // The tiles of the view are looked up here already (the next Draw of the same view takes
    // them); the cover is what the tiles copied or scaled from their pictures fill, on a raster
    // painter without transformation or translucency.
    QRegion OpaqueCover(const TSchemViewParams &ViewParams, int GScale) override;
    virtual int GeoScaleToZLevel(double GScale) const;
    virtual int GetTileSize() const { return 256; }
    virtual QString GetTileUrl(const TRastrFile &Tile) const;
    virtual QByteArray UserAgent() const;
    int LatOrient() const { return Tip == 2 ? 0 : TileParams.LatOrient; }
    int Ext() const { return fExt; }
    int ZLevel() const { return fZLevel; }
    bool Ellipsoid() const;
    void UpdateTileRastrs(const TRect &ClipR, int DeltaX, double dScale, int DeltaY);
    void LoadTile(int TileX, int TileY, int Z);
    void LoadTilePoints(TRastrFile &R, int TileX, int TileY, int Z) const;
    // Tiles asked of the server and not answered yet.
    int Pending() const { return int(fPending.size()); }
    // The layer's name in messages.
    QString LayerCaption() const;
    // The server's own refusal in an answer, as the reason a tile failed; empty when the answer
    // holds none.
    virtual QString RefusalText(const QByteArray &Body) const { return QString(); }

protected:
    virtual void ReadParams(const QJsonObject &o);
    virtual int ProjId() const { return TileParams.ProjId; }
    virtual bool AlwaysRequest() const { return false; }
    virtual void PrepareTile(TRastrFile &R) const {}
    void Arrived(TTileCoord C, bool Ok, const QString &Reason, qint64 Written);
    void SetZLevel(int Z);
    int fExt = 0;
    int fZLevel = 0;

private:
    // How a tile that needs no resampling is shown: not at all (out of the view), by the general
    // drawing, or its picture copied pixel for pixel at At or scaled into Target.
    struct TPlainTile
    {
        enum { General, Outside, Copy, Scale } How = General;
        QImage Image;
        QPoint At;
        QRectF Target;
    };
    TPlainTile PlainTile(TRastrFile &R, const TSchemViewParams &VP) const;
    // Draws a tile that needs no resampling; false when it needs the general drawing.
    bool DrawPlain(TRastrFile &R, const TSchemViewParams &VP);
    bool Shows() const;
    // The level of the scale and the tiles of the view (found, loaded or asked for).
    void Prepare(const TSchemViewParams &ViewParams, int GScale);
    // The view OpaqueCover prepared, until a Draw takes it.
    struct TPrepared
    {
        TRect ClipR;
        int DeltaX = 0, DeltaY = 0, GScale = 0;
        double dScale = 0;
        bool Set = false;
    } fPrepared;
    // A tile whose picture is held in memory is shown from there; its file is mapped only when
    // the general drawing needs it.
    std::map<std::pair<int, int>, QImage> fHeld;
    QString fCashDir; // the cache folder during a paint's loading of tiles
    // Tile corners the paint's search placed in the view's system, by global pixel: the tiles
    // of the view's own system take their corners from here instead of converting them again.
    std::map<std::pair<double, double>, TRealPoint> fCorners;
    TRastrFile *FindTile(int X, int Y) const;
    // Sets a tile's corners in its system from the paint's search; false when it has not all.
    bool CornersFromSearch(TRastrFile &R) const;
    void TrimList(const std::vector<TTileCoord> &Keep);
    void ReportFailures();
    std::shared_ptr<int> fAlive = std::make_shared<int>(0);
    std::set<std::pair<int, int>> fPending;
    std::set<std::pair<int, int>> fFailed;
    int fFailCount = 0;
    QString fFailReason;
    bool fReported = false;
};

class TRastrBGND_WMS : public TRastrBGND_Tile
{
public:
    TRastrBGND_WMS();

    bool isTransparent = false;
    int TranspColor = 0;
    TWMSParams WMSParams;
    std::vector<TWMSLayer> Layers;

    int GeoScaleToZLevel(double GScale) const override;
    int GetTileSize() const override { return WMSParams.TileSize; }
    QString GetTileUrl(const TRastrFile &Tile) const override;
    QByteArray UserAgent() const override;
    QString RefusalText(const QByteArray &Body) const override;

protected:
    void ReadParams(const QJsonObject &o) override;
    int ProjId() const override { return WMSParams.ProjId; }
    bool AlwaysRequest() const override { return true; }
    void PrepareTile(TRastrFile &R) const override;
};

// The agent name tiles are asked with.
extern const QByteArray TileUserAgent;
