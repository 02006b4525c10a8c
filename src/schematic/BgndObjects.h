#pragma once
// Own background objects of the schematic: simple shapes and texts drawn under the elements
// while "Встроенная подложка" is shown, held in 11 lists (list 5 is searched by name) and,
// for printing, in 11 operation lists. The lists are emptied at every background load; nothing
// in the program fills them yet.
#include "geo/VLGeometry.h"
#include <QString>
#include <array>
#include <memory>
#include <vector>

struct TSchemViewParams;
struct TMessage;
class TSchemFormBase;

class TBgndObj
{
public:
    TBgndObj() = default;
    ~TBgndObj();
    TBgndObj(const TBgndObj &) = delete;
    TBgndObj &operator=(const TBgndObj &) = delete;

    static constexpr int TextKind = 100;

    int Id() const { return fId; }
    void SetId(int V) { fId = V; }
    int Tip() const { return fTip; }
    void SetTip(int V) { fTip = V; }
    QString Cap() const { return fCap; }
    void SetCap(const QString &V) { fCap = V; }
    bool IsPolygon() const { return fIsPolygon; }
    void SetIsPolygon(bool V) { fIsPolygon = V; }
    int Tol() const { return fTol; }
    void SetTol(int V) { fTol = V; }
    int PixCount() const { return int(fPix.size()); }
    // A negative count empties the vertices.
    void SetPixCount(int V) { fPix.resize(V < 0 ? 0 : size_t(V)); }
    int ColBorder() const { return fColBorder; }
    void SetColBorder(int V) { fColBorder = V; }
    int ColBgnd() const { return fColBgnd; }
    void SetColBgnd(int V) { fColBgnd = V; }
    double Xo() const { return fXYPoint.X; }
    void SetXo(double V) { fXYPoint.X = V; }
    double Yo() const { return fXYPoint.Y; }
    void SetYo(double V) { fXYPoint.Y = V; }
    bool IsSelected() const { return fIsSelected; }
    void SetIsSelected(bool V) { fIsSelected = V; }
    int boId = 0;
    qint64 MUID = 0;

    // Vertices from integer points, relative to the origin.
    void LoadArray(const std::vector<TPoint> &Coord);
    // Vertex I in world coordinates.
    TRealPoint GetRVertex(int I) const;
    void UpdateVertex(int Ind, const TRealPoint &NewP);
    const std::vector<TRealPoint> &Pix() const { return fPix; }

    // World bounds (an open shape's zero extent widened by 1 each side) and screen bounds.
    TRealRect Bounds() const;
    TRect ScreenBounds(const TSchemViewParams &VP) const;
    void Paint(const TSchemViewParams &VP) const;
    // Whether a window point lies on the object.
    bool HitTest(const TSchemViewParams &VP, const TPoint &P) const;
    // Takes a left button press on the object: true when taken.
    bool MessageHandler(TSchemFormBase *Sender, TMessage &Message);
    // Flashes the object's bounds in the window.
    void ShowMe(TSchemFormBase *Sender) const;

private:
    int fId = -1;
    int fTip = 0;
    QString fCap;
    std::vector<TRealPoint> fPix;
    bool fIsPolygon = true;
    int fTol = 1;
    TRealPoint fXYPoint;
    int fColBorder = 0, fColBgnd = 0;
    bool fIsSelected = false;
};

using TBgndList = std::vector<std::unique_ptr<TBgndObj>>;
constexpr int BgndListCount = 11;
constexpr int BgndSearchList = 5;
// The lists the windows paint, and the operation lists printing paints.
extern std::array<TBgndList, BgndListCount> BgndObjs;
extern std::array<TBgndList, BgndListCount> BgndOperObjs;

void ClearBgndObjects();
void ClearBgndOperObjects();
// Every object of the lists in list order, when the view meets it.
void PaintBgndObjects(const TSchemViewParams &VP, const std::array<TBgndList, BgndListCount> &Lists);
// Offers a mouse message to the objects; true when one took it.
bool BgndMessage(TSchemFormBase *Sender, TMessage &Message);
// Fills the seams of the schematic and the objects manager.
void InstallBgndObjects();
