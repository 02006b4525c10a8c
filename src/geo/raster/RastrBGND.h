#pragma once
// Raster backgrounds: georeferenced pictures drawn under the schematic. A picture is placed by
// its control points (a shift, a similarity, an exact affine fit or a polynomial), trimmed by an
// outline and resampled pixel by pixel into the window on every paint from its BMP file (the
// picture itself, or its conversion in the layer's cache folder); a zoomed-out view of a large
// picture samples its overview instead.
#include "geo/AffineTransform.h"
#include "geo/PolyTransf.h"
#include "geo/VLGeometry.h"
#include "layers/LayerBackground.h"
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TClientDataSet;
class TMappedBmp;
class TRastrBGND;
class TSystemCoord;
struct TSchemViewParams;

// One control point: a pixel of the picture, its schematic position in the picture's system and
// its longitude and latitude.
struct TOporPoint
{
    double x = 0;
    double y = 0;
    double mX = 0;
    double mY = 0;
    double gX = 0;
    double gY = 0;
};
using TOporPoints = std::vector<TOporPoint>;

struct TTileCoord
{
    int X = 0;
    int Y = 0;
    std::uint8_t Z = 0;
};

class TRastrFile
{
public:
    explicit TRastrFile(TRastrBGND *_Owner);
    virtual ~TRastrFile();
    TRastrFile(const TRastrFile &) = delete;
    TRastrFile &operator=(const TRastrFile &) = delete;

    TRastrBGND *Owner;
    std::unique_ptr<TSystemCoord> proj;
    TAffine AffTr;
    TPolyTransf PolyTransf;
    QString fPath; // folder, with the separator
    QString fName;
    QString fCashName; // the BMP file actually read
    int width = 0;
    int height = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0; // outline bounds in the view's system
    TRealPointsArr truncPts;                        // outline in the picture's system
    TTileCoord TileCoord;
    std::shared_ptr<TMappedBmp> FDIB;                  // the BMP read, mapped once for every paint
    std::vector<std::shared_ptr<TMappedBmp>> Overview; // its reduced copies, level 1 first
    bool isVisible = true;
    bool isTransparent = false;
    bool isTrunc = false;
    bool IsDegree = false;
    int trColor = 0xFFFFFF; // 0x00BBGGRR
    int fonColor = 0;
    TOporPoints oPoints;
    TRealPointsArr tPoints; // outline in pixels

    void LoadParams(const QJsonObject &Obj);
    QJsonObject AsJSON() const;
    // Reads the "Points" text; false (nothing changed) when it is not a JSON object.
    bool LoadPoints(const QString &Str);
    // The "Points" text; empty, with the message "Ошибка записи координат.", when a point
    // cannot be written (not a finite number).
    QString SavePoints() const;
    QString GetFullName() const { return fPath + fName; }
    void SetFullName(const QString &Value);
    int GetProj() const;
    QString GetProjCap() const;
    // Loads the system (local for 0 or less) when it differs, then derives the second set.
    void SetProj(int Id);
    // 0 affine (one to three control points), 1 polynomial (none, four and more).
    int GetTransformType() const;
    bool UpdateAffMatrix();
    void RecalcOporPoints();
    // Fits, checks and reads the picture; errors go to the message panel.
    bool Load();
    bool LoadFromDisk(const QString &CashName);
    // Opens the overview of a large picture from the cache folder, written first when missing
    // or older than the picture; none (the picture drawn from its own pixels) when it cannot be.
    void LoadOverview();
    // The overview level a paint samples: the coarsest whose pixel stays within SpanPix, the
    // size of a screen pixel in the picture's pixels (0 for the picture itself).
    int OverviewLevelFor(double SpanPix) const;
    void UpdateTrunc();
    void UpdateProjTrunc();
    void UpdateBoards();
    void Reproject();
    bool InClip(const TRect &ClipR, int deltaX, TRect &Rres, double Scale, int deltaY) const;
    void Draw(const TSchemViewParams &ViewParams);
    // P in the view's system, inside the outline (both rounded to whole units).
    bool HitTest(const TRealPoint &P) const;
    // Appends a correction: lPoints[i] (view system, on the shown picture) goes to rPoints[i].
    void AddTransform(TRealPointsArr lPoints, TRealPointsArr rPoints);
    void Assign(const TRastrFile &Src);

    // Pixel of the picture under a world point of the view system; false where there is none.
    bool WorldToPixel(double X, double Y, TRealPoint &Pix) const;
    // Schematic point of the picture's system of a pixel (the fitted transform).
    TRealPoint PixelToSchem(double x, double y) const;
    // Whether the picture's system is taken as the view's (same id or local).
    bool SameSystemAsView() const;

private:
    void ReportError(const QString &Text);
    bool fMismatchReported = false;
};

// The coarse re-projection grid of a drawing across two systems: the picture pixel of every
// screen pixel, interpolated from exact points GridStep screen pixels apart (the exact path for
// the grid nodes).
struct TRastrSampler
{
    // Exact: the pixel of one screen point (false where there is none).
    std::function<bool(double sx, double sy, TRealPoint &Pix)> Exact;
    int GridStep = 16;
    // Fills Pix (W x H, row-major) for the screen rectangle at (Left, Top); Valid per pixel.
    void Fill(int Left, int Top, int W, int H, std::vector<float> &PixX, std::vector<float> &PixY,
              std::vector<std::uint8_t> &Valid) const;
};

class TRastrBGND : public TLayerBackground
{
public:
    TRastrBGND();
    ~TRastrBGND() override;

    // Whether the platform believes the network is reachable; asked at the first tile wanted
    // (the start-up draws no tiles before it is needed).
    std::optional<bool> HasInternet;
    int Tip = 0; // 0 picture files, 1 XYZ tiles, 2 WMS
    std::vector<std::unique_ptr<TRastrFile>> Rastrs;
    bool IsEnable = true;
    std::mutex Lock; // guards Rastrs for the tile kinds' workers

    void LoadFromBase(TClientDataSet &DataSet) override;
    // Builds the images from a "Params" text and loads each picture.
    void LoadFromParams(const QString &Params);
    void Draw(const TSchemViewParams &ViewParams, int GScale) override;
    void Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC) override;
    void Reproject();
    // Stores AsJSON in the layer's row; false (after "Проблемы при сохранении.") when refused.
    bool SaveToBase();
    QJsonObject AsJSON() const;
    QString AsJSONText() const;
    int AddRastr();
    TRastrFile *CreateRastInArr();
    void DeleteRastr(int Ind);
    void ClearRastrs();
    TRastrFile *GetRastrByPoint(const TRealPoint &P) const;
    void SetNewPath(const QString &Value);
    // The layer's cache folder (created); empty, with the error in the message panel, when a
    // folder cannot be made.
    QString GetCashPath() const;
    int IndexOf(const TRastrFile *R) const;
};

// Where an image reports an error line (the message panel by default).
extern std::function<void(const QString &)> RastrErrorHook;
// Stores a layer's "Params" in its row on the server; false (after "Проблемы при сохранении.")
// when refused. RastrStoreParamsHook calls it unless tests replace it.
bool StoreRastrParams(int IdLayer, const QString &Params);
extern std::function<bool(int IdLayer, const QString &Params)> RastrStoreParamsHook;
