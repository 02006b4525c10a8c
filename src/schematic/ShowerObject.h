#pragma once
// The blink of an element brought into view: yellow corner marks around its box, XORed onto the
// shown picture of the window nine times (150 ms on, 150 ms off), following the view when it is
// panned meanwhile, at the scale of the start. It runs on the main thread's timer; several may
// run at once. The area is rendered anew at the end.
#include "geo/VLGeometry.h"
#include <QObject>
#include <QPointer>
#include <QTimer>

class QPainter;
class TSchemFormBase;

class TObjPoint : public QObject
{
    Q_OBJECT
public:
    // R: the element's world box. The blink starts at once and the object frees itself at the end.
    TObjPoint(TSchemFormBase *Window, const TRealRect &World);
    ~TObjPoint() override;

    static constexpr int Rounds = 9;
    static constexpr int HalfRoundMs = 150;
    // Ends the blinking after the current round.
    bool StopShow = false;
    // Blinks running now.
    static int Running();
    // Half rounds of all blinks so far.
    static qint64 HalvesDone();

    // The four corner marks of a screen rectangle (pen 4, yellow, XOR); a corner's stroke
    // length is a fifth of the side, at most 255.
    static void PaintLines(QPainter &Cnv, const TRect &R);
    // The pixels the marks of R can touch.
    static TRect MarksArea(const TRect &R);

private:
    void Tick();
    TRect Now() const; // R shifted by the window's offsets now
    void Paint(const TRect &R);
    void Finish();

    QPointer<TSchemFormBase> fWindow;
    TRect R;           // box in pixels of the unshifted view at the start's scale
    TRect fDrawn;      // where the marks are while shown
    int fDrawnDX = 0, fDrawnDY = 0;
    bool fShown = false;
    int fHalves = 0;
    QTimer fTimer;
};

// Starts the blink of a world box in a window (the element's ShowMe).
void BlinkWorldRect(TSchemFormBase *Window, const TRealRect &World);
