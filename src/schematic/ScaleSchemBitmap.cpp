/*
 * Gives quick feedback while the user zooms by stretching a snapshot of the screen instead of
 * rendering the schematic at each step. The first DoScale of a gesture takes the snapshot, and
 * each accepted step updates the view parameters and the part of the snapshot shown. A timer
 * restarted by each step ends the gesture after 250 ms of quiet, and the real repaint follows
 * then, unless RenderEachStep already asked for one at every step.
 */
#include "schematic/ScaleSchemBitmap.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include <QPainter>
#include <cmath>

TScaleBitmap::TScaleBitmap(TSchemViewParams *_ViewParams, TRepaintFunc _RepaintFunc, const QImage *_ScreenCnv,
                           TSchemFormBase *_Owner, int _Min, int _Max)
    : ViewParams(_ViewParams), RepaintFunc(std::move(_RepaintFunc)), ScreenCnv(_ScreenCnv), MIN_SCALE(_Min),
      MAX_SCALE(_Max), fOwner(_Owner)
{
    aTimer.setInterval(250);
    aTimer.setSingleShot(false);
    aTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may end the gesture up to 5% early
    QObject::connect(&aTimer, &QTimer::timeout, [this] { TimerTimer(); });
}

void TScaleBitmap::DoScale(const TPoint &_Pos, int _Scale, int _W, int _H)
{
    if (!InProcess)
        TakeSnapshot(_W, _H);
    ZoomTo(_Pos, _Scale);
}

void TScaleBitmap::TakeSnapshot(int W, int H)
{
    W = qMax(W, 1);
    H = qMax(H, 1);
    if (BMP.width() != W || BMP.height() != H)
        BMP = QImage(W, H, QImage::Format_RGB32);
    // White stays wherever the screen image is smaller than the requested size.
    BMP.fill(Qt::white);
    if (ScreenCnv && !ScreenCnv->isNull()) {
        QPainter p(&BMP);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), *ScreenCnv, QRect(0, 0, W, H));
    }
    CurrRect = TRealRect{0, double(W), 0, double(H)};
    InProcess = true;
    aTimer.start();
}

void TScaleBitmap::ZoomTo(const TPoint &P, int N1)
{
    if (N1 < MIN_SCALE || N1 > MAX_SCALE || ViewParams->iScale <= 0)
        return; // a running timer keeps running
    // Taken before iScale is overwritten. With P.X 100, DeltaX 300 and a scale going from 1000 to
    // 2000, e is 2 and the new DeltaX is 400 / 2 - 100 = 100.
    const double e = double(N1) / double(ViewParams->iScale);
    // The world point under P keeps its place; offsets that do not fit change nothing.
    int dx = 0, dy = 0;
    if (!TryRoundToInt((P.X + double(ViewParams->DeltaX)) / e - P.X, dx)
        || !TryRoundToInt((P.Y + double(ViewParams->DeltaY)) / e - P.Y, dy))
        return;
    aTimer.stop();
    // The source rectangle grows as the picture shrinks: 0..800 about 100 with e = 2 becomes
    // -100..1500, and pixel 100 still lands on 100.
    CurrRect.Left = P.X + (CurrRect.Left - P.X) * e;
    CurrRect.Right = P.X + (CurrRect.Right - P.X) * e;
    CurrRect.Top = P.Y + (CurrRect.Top - P.Y) * e;
    CurrRect.Bottom = P.Y + (CurrRect.Bottom - P.Y) * e;
    ViewParams->iScale = N1;
    ViewParams->dScale = ScreenPixelsPerInch() / (N1 * 0.0254);
    ViewParams->SetFontScale(BASE_SCALE);
    ViewParams->DeltaX = dx;
    ViewParams->DeltaY = dy;
    DrawScaled();
    aTimer.start();
    if (RenderEachStep && RepaintFunc)
        RepaintFunc();
}

void TScaleBitmap::DrawScaled()
{
    if (!fOwner)
        return;
    const int w = BMP.width(), h = BMP.height();
    const QRectF src(RoundHalfEven(CurrRect.Left), RoundHalfEven(CurrRect.Top),
                     RoundHalfEven(std::fabs(CurrRect.Right - CurrRect.Left)),
                     RoundHalfEven(std::fabs(CurrRect.Bottom - CurrRect.Top)));
    fOwner->DrawOnView(TRect{0, 0, w, h}, [this, w, h, src](QPainter &c) {
        // After zooming out the source reaches past the snapshot, and this white shows around it.
        c.fillRect(QRect(0, 0, w, h), Qt::white);
        if (src.width() > 0 && src.height() > 0)
            c.drawImage(QRectF(0, 0, w, h), BMP, src);
    });
}

void TScaleBitmap::TimerTimer()
{
    // Makes the next DoScale take a fresh snapshot.
    InProcess = false;
    if (RenderEachStep)
        aTimer.stop(); // every step asked for its render already
    else
        StopScale();
}

void TScaleBitmap::StopScale()
{
    aTimer.stop();
    if (RepaintFunc)
        RepaintFunc();
}
