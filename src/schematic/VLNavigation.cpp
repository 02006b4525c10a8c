/*
 * Shows a reduced picture of the schematic with a red rectangle over the part visible in the
 * active window. UpdateNavigation derives the scale k, paints the picture into fBitmap and turns
 * the window's view into a rectangle size and centre; UpdateFrame places the rectangle from these.
 * Mouse input runs the other way: Follow moves the centre during a drag, and on release NavToSchem
 * converts it back into a window offset. Nothing is computed until Init has been called, and the
 * hooks at the end connect the single frame to the program.
 */
#include "schematic/VLNavigation.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "model/SchemBounds.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ColorPick.h"
#include "platform/PanelFrame.h"
#include "schematic/SchemHooks.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "geo/VLGeometry.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Becomes null by itself when the panel destroys the frame, so the hooks below can test it.
QPointer<TNavigationFrame> gFrame;

// Round as Delphi does: halves to even; false when the value is not a finite int.
bool RoundOk(double v, int &out)
{
    return std::isfinite(v) && TryRoundToInt(v, out);
}

// The shape over the red rectangle: drawn only, the mouse goes through to the paint box.
class TEdgeShape : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(Qt::red, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen 2 pixels wide is centred on its path; moving the path in by 1 keeps the whole
        // stroke inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};
} // namespace

TNavigationPBox::TNavigationPBox(TNavigationFrame *Owner) : QWidget(Owner), fOwner(Owner)
{
    setObjectName(QStringLiteral("NavigationPBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNavigationPBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // WA_OpaquePaintEvent stops Qt from clearing the background, so the box must be filled
    // wherever the picture does not reach.
    p.fillRect(rect(), QColor(0xE1, 0xFF, 0xFF));
    p.drawImage(0, 0, fOwner->Overview());
    fOwner->UpdateFrame();
}

void TNavigationPBox::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        Follow(Event, false);
}

void TNavigationPBox::mouseMoveEvent(QMouseEvent *Event)
{
    // Compares the whole button state, so a drag with a second button held is ignored.
    if (Event->buttons() == Qt::LeftButton)
        Follow(Event, false);
}

void TNavigationPBox::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        Follow(Event, true);
}

void TNavigationPBox::Follow(QMouseEvent *Event, bool MoveWindow)
{
    // signed points: a drag past the left or top edge clamps the rectangle
    const QPoint p = Event->position().toPoint();
    fOwner->SetCentre(p.x(), p.y());
    fOwner->UpdateFrame();
    update();
    if (MoveWindow)
        fOwner->NavToSchem();
}

void TNavigationPBox::mouseDoubleClickEvent(QMouseEvent *Event)
{
    Event->accept(); // swallowed
}

TNavigationFrame::TNavigationFrame(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("NavigationFrame"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    NavPanel = new QWidget(this);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    auto *pl = new QVBoxLayout(NavPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    NavigationPBox = new TNavigationPBox(this);
    // The box now has the panel as its parent widget, so it reaches the frame through fOwner and
    // not through its parent.
    NavigationPBox->setParent(NavPanel);
    pl->addWidget(NavigationPBox);
    l->addWidget(NavPanel);
    // As a child of the box the shape is placed in box pixels, the same coordinates as fCX and
    // fCY.
    EdgeShape = new TEdgeShape(NavigationPBox);
    EdgeShape->setObjectName(QStringLiteral("EdgeShape"));
    EdgeShape->setAttribute(Qt::WA_TransparentForMouseEvents);
    EdgeShape->resize(1, 1);
}

void TNavigationFrame::Init()
{
    // Must be set first, as UpdateNavigation returns at once without it; resize events before Init
    // therefore do nothing.
    fInited = true;
    UpdateNavigation(true);
}

void TNavigationFrame::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    UpdateNavigation(true);
}

QRect TNavigationFrame::EdgeRect() const
{
    return EdgeShape->geometry();
}

// With _NeedRepaint the scale and the picture are rebuilt; without it k and fBitmap stay from the
// last rebuild and just the rectangle is recalculated, which avoids painting all the elements
// again.
void TNavigationFrame::UpdateNavigation(bool _NeedRepaint)
{
    TSchemFormBase *w = ActiveSchemForm();
    const TSchemViewParams *vp = w ? w->ViewParams() : nullptr;
    if (!vp || !fInited)
        return;
    oSchemScale = vp->iScale;
    const double minX = SchemBounds.MinX, minY = SchemBounds.MinY;
    const bool empty = GetSchemBoundsWidth() <= 0 && GetSchemBoundsHeight() <= 0;
    if (_NeedRepaint) {
        const int S = qMin(width(), height());
        const double Ew = GetSchemBoundsWidth(), Eh = GetSchemBoundsHeight();
        // The larger extent is fitted into the smaller side of the frame. A 1000 x 500 schematic
        // in a 200 x 300 frame gives k = 200 / 1000 = 0.2 and a picture of 200 x 100.
        const double kk = Eh < Ew ? S / Ew : S / Eh;
        k = empty || !std::isfinite(kk) || kk <= 0 ? 1.0f : float(kk);
        // An image of zero size would be null and could not be painted on, hence at least 1 x 1.
        fBitmap = QImage(NavigationPBox->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        fBitmap.fill(ColorToQColor(GroupColor(cgEvery, QStringLiteral("WorkPlace"), 0xFFFFFF)));
        if (!empty && ObjectsManadger) {
            QPainter p(&fBitmap);
            p.setPen(Qt::black);
            TSchemViewParams nav;
            // Shifts the lower bounds of the schematic to the picture's origin.
            nav.DeltaX = RoundToInt(minX * k);
            nav.DeltaY = RoundToInt(minY * k);
            nav.ClipR = TRect{0, 0, fBitmap.width(), fBitmap.height()};
            nav.Cnv = &p;
            nav.iScale = vp->iScale;
            nav.dScale = k;
            nav.SetFontScale(w->BaseScale());
            nav.PaintMode = opmNavigation;
            nav.Parent = NavigationPBox;
            const TObjType last = ObjectsManadger->ActiveNetwork.Id < 1 ? obBuild : obPotr;
            // Later types are painted over earlier ones; the last type depends on whether a
            // network is active.
            for (TObjType t : {obLine, obRoad, last})
                if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                    for (int i = 0; i < a->Count(); ++i)
                        if (TSchemObject *o = a->Elements(i))
                            o->Paint(nav);
        }
    }
    const int cw = w->DrawArea()->width(), ch = w->DrawArea()->height();
    int wv = 1, hv = 1;
    // Window pixels go to schematic units and then to overview pixels: 800 pixels at dScale 2 are
    // 400 units, or 80 pixels at k = 0.2. If that cannot be rounded, the rectangle takes the full
    // box width.
    if (!RoundOk(cw * double(k) / vp->dScale, wv))
        wv = NavigationPBox->width();
    if (!RoundOk(ch * double(k) / vp->dScale, hv))
        hv = NavigationPBox->height();
    // Keeps the rectangle no larger than the box, which the clamping in UpdateFrame relies on. The
    // inner qMax keeps the upper limit from falling below 1 for a collapsed box.
    fW = qBound(1, wv, qMax(1, NavigationPBox->width()));
    fH = qBound(1, hv, qMax(1, NavigationPBox->height()));
    // The middle of the window in overview pixels. With cw 800, DeltaX 1000, dScale 2, minX 100
    // and k 0.2 it is ((400 + 1000) / 2 - 100) * 0.2 = 120.
    if (!RoundOk(((cw / 2.0 + vp->DeltaX) / vp->dScale - (empty ? 0 : minX)) * k, fCX)
        || !RoundOk(((ch / 2.0 + vp->DeltaY) / vp->dScale - (empty ? 0 : minY)) * k, fCY)) {
        fCX = 0;
        fCY = 0;
    }
    if (_NeedRepaint)
        NavigationPBox->update();
    UpdateFrame();
}

void TNavigationFrame::UpdateFrame()
{
    const int pw = NavigationPBox->width(), ph = NavigationPBox->height();
    // Only the drawn rectangle is clamped; fCX and fCY keep their values. In a box 200 wide with
    // fW 80 and fCX 180, left would be 140 and end at 220, so it becomes 120.
    int left = fCX - fW / 2;
    if (left < 0)
        left = 0;
    else if (left + fW > pw)
        left = pw - fW;
    int top = fCY - fH / 2;
    if (top < 0)
        top = 0;
    else if (top + fH > ph)
        top = ph - fH;
    EdgeShape->setGeometry(left, top, qMax(1, fW), qMax(1, fH));
}

void TNavigationFrame::SetCentre(int X, int Y)
{
    fCX = X;
    fCY = Y;
}

void TNavigationFrame::NavToSchem()
{
    TSchemFormBase *w = ActiveSchemForm();
    const TSchemViewParams *vp = w ? w->ViewParams() : nullptr;
    if (!vp)
        return;
    const bool empty = GetSchemBoundsWidth() <= 0 && GetSchemBoundsHeight() <= 0;
    const double minX = empty ? 0 : SchemBounds.MinX, minY = empty ? 0 : SchemBounds.MinY;
    int dx = 0, dy = 0;
    // Reverses the centre formula of UpdateNavigation: 120 / 0.2 + 100 = 700 units, times 2 minus
    // 400 gives the offset 1000 again. If either offset cannot be rounded, the window stays where
    // it is.
    if (!RoundOk((fCX / double(k) + minX) * vp->dScale - w->DrawArea()->width() / 2.0, dx)
        || !RoundOk((fCY / double(k) + minY) * vp->dScale - w->DrawArea()->height() / 2.0, dy))
        return;
    w->SetDelta(dx, dy);
    w->Repaint();
}

void InstallNavigation()
{
    MainHooks.LayoutNavigation = [](QWidget *Panel) {
        // One frame at a time; after it is destroyed a new one can be laid out.
        if (!Panel || gFrame)
            return;
        gFrame = PanelFrame<TNavigationFrame>(Panel);
    };
    MainHooks.InitNavigation = [] {
        if (gFrame)
            gFrame->Init();
    };
    // Moves the rectangle without rebuilding the picture, whereas UpdateNavigationHook leaves that
    // choice to its caller.
    SchemHooks.RefreshNavigation = [] {
        if (gFrame)
            gFrame->UpdateNavigation(false);
    };
    UpdateNavigationHook = [](bool NeedRepaint) {
        if (gFrame)
            gFrame->UpdateNavigation(NeedRepaint);
    };
}
