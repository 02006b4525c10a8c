#pragma once
// The measuring ruler: a polyline the user draws over the schematic to measure a length along it,
// shown in the tool window "Линейка" (add and delete toggles, clearing, the terrain profile, the
// length in metres). One ruler for the program; it draws itself in every schematic window while
// the ruler mode is on.
#include "geo/VLGeometry.h"
#include "schemcore/VLSchemState.h"
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPainter;
class QToolButton;
class TSchemFormBase;
struct TMessage;
struct TSchemViewParams;

class TMeasureLineForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMeasureLineForm(QWidget *Owner);
    QToolButton *MLAddPointEBtn;
    QToolButton *MLDelPointBtn;
    QToolButton *MLDelAllVertextBtn;
    QToolButton *ProfileBtn;
    QLineEdit *LengthLab;
};

class TMeasureLine
{
public:
    TMeasureLine() = default;
    TMeasureLine(const TMeasureLine &) = delete;
    TMeasureLine &operator=(const TMeasureLine &) = delete;
    ~TMeasureLine();

    // The window, made at the first show (owned by Owner, the main window).
    void Show(QWidget *Owner = nullptr);
    void Hide();
    TMeasureLineForm *Form() const { return fForm; }
    // No vertices, the origin at (0, 0), the length shown anew.
    void Clear();

    // A schematic window's mouse message: moves and left presses and releases are handled (and
    // consumed); true when handled.
    bool MessageHandler(TSchemFormBase *Sender, TMessage &Message);
    // Draws into a view; true when something was drawn.
    bool Paint(const TSchemViewParams &View);
    // The terrain profile along the ruler, when the layer tree has a relief layer.
    void CreateProfile();

    // The length in metres in the display coordinate system.
    double mLength() const;
    int Count() const { return fPix.Count(); }
    // Vertex i in world units.
    TRealPoint Vertex(int i) const { return fPix.vertex(i).Add({Xo, Yo}); }
    // The vertex under a window point of a view; -1 when none.
    int HitVertex(const TSchemViewParams &View, int X, int Y) const;
    bool Dragging() const { return fXorPaint; }

    TEditOper mOper = opNil;
    // Line width in pixels.
    int fTol = 2;

private:
    struct TShape
    {
        double Xo = 0, Yo = 0;
        TVertexArr Pix;
    };
    TShape Shape() const { return {Xo, Yo, fPix}; }
    static void PaintShape(QPainter &Cnv, const TSchemViewParams &View, const TShape &S, bool Xor, int Tol);
    // The screen area of a shape in a view (5 pixels around); empty without vertices.
    static TRect Area(const TSchemViewParams &View, const TShape &S);
    void AddPoint(const TSchemViewParams &View, int X, int Y);
    void DragBy(const TSchemViewParams &View, int dX, int dY, bool AlongX, bool AlongY);
    // Every window: the ruler redrawn from Before to now, at a press, a drag step or a release.
    enum class TRepaint { Begin, Step, End };
    void RepaintFrom(const TShape &Before, TRepaint How);
    void ShowLength();

    TVertexArr fPix;
    double Xo = 0, Yo = 0;
    bool fXorPaint = false;
    int fGrabbed = -1;
    TPoint fLast;
    QPointer<TMeasureLineForm> fForm;
};

// The program's ruler.
TMeasureLine &MeasureLine();

// The window's ruler seams and the main window's ruler switch "Линейка".
void InstallMeasureLine();
