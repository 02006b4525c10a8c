/*
 * Runs an interactive schematic window: a drawing box with two rulers and a status bar, its
 * picture kept in bufBMP. An event filter turns the box's Qt events into Windows-style messages,
 * which pass an ordered set of rules to hooks, the object manager or the element being edited. The
 * handlers share fViewParams, where a screen pixel is the world coordinate times dScale minus the
 * offset, and fCanPaint, which is off while a drag shows a shifted snapshot. Repaint invalidates
 * the buffer, and a later paint renders it and copies it to the screen.
 */
#include "schematic/Schem.h"
#include "platform/core/StartupTrace.h"
#include "schematic/CopyPaste.h"
#include "schematic/RulerFont.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "platform/core/RenderGate.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "schemcore/SchemMessage.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "platform/RasterLines.h"
#include "platform/BandPaint.h"
#include "schematic/SchemHooks.h"
#include "schematic/MoveToCoord.h"
#include "model/elements/ElemSupport.h"
#include <QMenu>
#include <algorithm>
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QBoxLayout>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <optional>
#include <QStatusBar>
#include <QMdiArea>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcSchem, "velmor.schem")

QColor GeneralColor(const char *Key, TColor Default)
{
    return ColorToQColor(GroupColor(cgEvery, QString::fromLatin1(Key), Default));
}

// The main window's action of that name; none without a main window.
QAction *MainAction(const char *Name)
{
    return MainServices.Action ? MainServices.Action(QString::fromLatin1(Name)) : nullptr;
}

bool MoveScreenChecked()
{
    const QAction *a = MainAction("acMoveScreen");
    return a && a->isChecked();
}

// Triggering a checkable action flips it, so callers test MoveScreenChecked() first to be sure the
// flip goes the way they want.
void ExecuteMoveScreen()
{
    if (QAction *a = MainAction("acMoveScreen"))
        a->trigger();
}

// Button and key flags of a mouse event as the window's messages carry them.
unsigned KeyFlags(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods)
{
    // Several handlers compare the whole word with ==, so an extra button or key makes them not
    // match: Ctrl with the left button is MK_LBUTTON | MK_CONTROL, and adding Shift is a different
    // combination. Alt and Meta leave no trace here.
    unsigned f = 0;
    if (Buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (Buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (Mods & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (Mods & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

bool IsPress(unsigned Msg)
{
    return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN;
}

bool IsRelease(unsigned Msg)
{
    return Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP;
}

// The world point rounded to whole units; false when it does not fit.
bool RoundWorld(const TRealPoint &P, TPoint &Out)
{
    // When X fits and Y does not, Out.X has already been written, so use Out only after true.
    return TryRoundToInt(P.X, Out.X) && TryRoundToInt(P.Y, Out.Y);
}

TSchemObject *CurrObj()
{
    return ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
}

} // namespace

QFont RulerFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    return font;
}

namespace {

// One ruler along its length Len (pixels): background, ticks every step from the first tick at
// Start, a label where the space since the last one exceeds the label's width plus 3. A step of 0
// or less draws no ticks; numbers that are not finite fail.
void PaintRuler(QPainter &c, bool Horz, int Len, int Thick, double Start, double Step, int Delta, double dScale,
                int Decimals)
{
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The whole strip is filled before the step is looked at, because the ruler widget promises Qt
    // to paint all its pixels and would otherwise show stale ones when there are no ticks.
    c.fillRect(Horz ? QRect(0, 0, Len, Thick) : QRect(0, 0, Thick, Len), GeneralColor("FonGrid", 0xF0F0F0));
    c.setPen(QPen(GeneralColor("RazmGrid", 0x000000), 1));
    const QFont font = RulerFont();
    c.setFont(font);
    // The negated test is also true for NaN, so a NaN step leaves an empty ruler.
    if (!(Step > 0))
        return;
    // a is the distance between ticks in pixels, vStep the same distance in world units; both must
    // be multiplied alike or the labels stop matching the ticks.
    double a = Step * dScale;
    double vStep = Step;
    if (!std::isfinite(a) || !(a > 0))
        throw ETextError(QStringLiteral("Ошибка отрисовки линейки!"));
    // Ticks closer than 2 pixels merge, as the grid's lines do: the loop stays bounded.
    if (a < 2) {
        // k is the smallest whole number that makes the distance exceed 2 pixels. For a = 0.3, 2 /
        // a is 6.67, so k = 7, a becomes 2.1 and a tick stands for 7 steps.
        const double k = std::trunc(2 / a) + 1;
        a *= k;
        vStep *= k;
    }
    // The fraction of q is the part of a step cut off before Start. With Delta = 130 and a = 50, q
    // = 2.6: the first tick is at Start - 30 with the value of 2 steps, the next at Start + 20
    // with 3 steps. trunc keeps the pair consistent for negative offsets too: -130 gives Start +
    // 30 and -2 steps.
    const double q = Delta / a;
    double pos = Start - (q - std::trunc(q)) * a;
    double v = std::trunc(q) * vStep;
    // For an extremely small a, 2 / a overflows to infinity and so does the new a; testing again
    // here keeps such values out of the loop.
    if (!std::isfinite(pos) || !std::isfinite(v) || !std::isfinite(a))
        throw ETextError(QStringLiteral("Ошибка отрисовки линейки!"));
    const QFontMetrics fm(font);
    const int lh = fm.height();
    const QColor textColor = GeneralColor("FontGrid", 0x000000);
    const QPen tickPen = c.pen();
    // s is the distance in pixels from the last label to the current tick. It starts at 0, so the
    // first tick gets no label.
    double s = 0;
    while (pos < Len) {
        const QString label = FixedWithSeparator(v, Decimals);
        const int lw = fm.horizontalAdvance(label);
        const int p = RoundToInt(pos);
        // With ticks 20 pixels apart and a label 30 wide, 33 is needed: the tick at s = 20 stays
        // short, the one at s = 40 gets the label and s restarts at 20.
        if (lw + 3 >= s) {
            if (Horz)
                c.drawLine(p, Thick - 3, p, Thick);
            else
                c.drawLine(Thick - 3, p, Thick, p);
            s += a;
        } else {
            // A labelled tick starts below the text's height, so it does not run through its own
            // label.
            if (Horz)
                c.drawLine(p, lh, p, Thick);
            else
                c.drawLine(lh, p, Thick, p);
            c.setPen(textColor);
            if (Horz)
                TextOutRotated(c, p - lw / 2, 0, label, 0);
            else
                TextOutRotated(c, 0, p - lw / 2, label, 90);
            c.setPen(tickPen);
            s = a;
        }
        pos += a;
        v += vStep;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Rulers.

TRulerBox::TRulerBox(TSchemForm *Owner, bool Horizontal) : QWidget(Owner), fOwner(Owner), fHorizontal(Horizontal)
{
    // Qt then skips erasing the widget before a paint, which holds because PaintRuler begins by
    // filling the whole strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (Horizontal)
        setFixedHeight(18);
    else
        setFixedWidth(20);
}

void TRulerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (fHorizontal)
        fOwner->HorzBoxPaint(p);
    else
        fOwner->VertBoxPaint(p);
}

// ---------------------------------------------------------------------------------------------
// Creation and lifecycle.

TSchemForm::TSchemForm(QWidget *AOwner) : TVLBaseSchemForm(AOwner)
{
    setWindowTitle(QStringLiteral("Схема"));
    // The limits and the base scale must be set before CalcViewScale and FormCreate run below,
    // since both read them from here, FormCreate to hand them on to scaleBMP.
    MIN_SCALE = 1;
    MAX_SCALE = 500000000;
    BASE_SCALE = 1694;

    HorzBox = new TRulerBox(this, true);
    VertBox = new TRulerBox(this, false);
    SBox = new QWidget(this);
    SBox->setObjectName(QStringLiteral("SBox"));
    // Qt does not erase the box before a paint; PaintMessage covers the dirty area from the
    // buffer, so there is no flash of background in between.
    SBox->setAttribute(Qt::WA_OpaquePaintEvent);
    SBox->setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves only while a button is down, and the coordinates in the
    // status bar would stand still between clicks.
    SBox->setMouseTracking(true);
    SBox->setFocusPolicy(Qt::ClickFocus);
    SBox->setAutoFillBackground(false);
    QPalette pal = SBox->palette();
    pal.setColor(QPalette::Window, ColorToQColor(0xFFFBF0));
    SBox->setPalette(pal);
    SBox->setMinimumSize(1, 1);

    SchemSBar = new QStatusBar(this);
    SchemSBar->setSizeGripEnabled(false);
    // The panels may be cut on a narrow window: the window's minimum width does not follow them.
    SchemSBar->setMinimumSize(1, 15);
    const int widths[4] = {120, 150, 250, 50};
    const QString texts[4] = {QStringLiteral("X: 0; Y: 0"), QStringLiteral("ИНФО"), QString(),
                              QStringLiteral("Активный источник")};
    for (int i = 0; i < 4; ++i) {
        Panels[size_t(i)] = new QLabel(texts[i], SchemSBar);
        Panels[size_t(i)]->setFrameShape(QFrame::Panel);
        Panels[size_t(i)]->setFrameShadow(QFrame::Sunken);
        if (i < 3)
            Panels[size_t(i)]->setFixedWidth(widths[i]);
        else
            Panels[size_t(i)]->setMinimumWidth(widths[i]);
        // Only the last panel has a stretch factor and takes the remaining width; the first three
        // keep fixed widths.
        SchemSBar->addWidget(Panels[size_t(i)], i == 3 ? 1 : 0);
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(VertBox);
    row->addWidget(SBox, 1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(HorzBox);
    lay->addLayout(row, 1);
    lay->addWidget(SchemSBar);

    // iScale and dScale are set together, so coordinates can be converted from here on even if no
    // stored view is loaded later.
    fViewParams.iScale = BASE_SCALE;
    fViewParams.PaintMode = opmScreen;
    fViewParams.Parent = SBox;
    CalcViewScale(fViewParams.iScale);
    fViewParams.DeltaX = 0;
    fViewParams.DeltaY = 0;

    // From here the box's events go through this window's eventFilter. The labels are watched as
    // well as the bar because a press on a label is delivered to the label first.
    SBox->installEventFilter(this);
    SchemSBar->installEventFilter(this);
    for (QLabel *l : Panels)
        l->installEventFilter(this);
    SetActiveIstokCaption(ObjectsManadger ? ObjectsManadger->ActiveIstok.Caption
                                          : QStringLiteral("Не выбран источник"));
    // Comes last, as it uses the box, the rulers and the view parameters prepared above.
    FormCreate();
}

TSchemForm::~TSchemForm()
{
    // Rendering is ended before the members it works with go away. The box is a child widget and
    // is deleted later, by the QWidget destructor, so its filter is removed to keep late events
    // from this half-destroyed object. scaleBMP goes while fViewParams and bufBMP, to which it
    // points, still exist.
    CancelRender();
    TRenderGate::Instance().StopRenders();
    SBox->removeEventFilter(this);
    scaleBMP.reset();
}

void TSchemForm::FormCreate()
{
    // scaleBMP gets the addresses of bufBMP and fViewParams, not copies, so later resizes and view
    // changes are visible to it, and both members must outlive it.
    ResizeBuffer(SBox->size());
    scaleBMP = std::make_unique<TScaleBitmap>(&fViewParams, [this] { Repaint(); }, &bufBMP, this, MIN_SCALE, MAX_SCALE);
    scaleBMP->BASE_SCALE = BASE_SCALE;
    ShowRulers();
    if (SettingsConnected()) {
        LoadSchemView(fViewParams);
        // a stored scale outside the limits would leave the view without a size
        if (fViewParams.iScale < MIN_SCALE || fViewParams.iScale > MAX_SCALE)
            fViewParams.iScale = BASE_SCALE;
    }
    // Loading may have replaced iScale; dScale depends on it and is worked out again.
    CalcViewScale(fViewParams.iScale);
    if (SchemState.Has(mdMoveScreen))
        SBox->setCursor(Qt::SizeAllCursor);
}

void TSchemForm::FormShow()
{
    SetScale(fViewParams.iScale);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (!sub->isMaximized())
            sub->showMaximized();
}

void TSchemForm::showEvent(QShowEvent *Event)
{
    TVLBaseSchemForm::showEvent(Event);
    // The connection is made once, on the first show. A window can be shown many times, and a
    // second connection would run FormActivate twice for one activation.
    if (!fShownOnce) {
        fShownOnce = true;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates Old, Qt::WindowStates New) {
                        // Old and New are compared because the signal also reports changes such as
                        // maximizing, during which the active flag stays the same.
                        if ((New & Qt::WindowActive) && !(Old & Qt::WindowActive))
                            FormActivate();
                        else if (!(New & Qt::WindowActive) && (Old & Qt::WindowActive))
                            FormDeactivate();
                    });
    }
    FormShow();
}

void TSchemForm::FormActivate()
{
    // CurrObj() may be null or another kind of element; dynamic_cast gives null in both cases and
    // nothing happens.
    if (auto *t = dynamic_cast<TTextObject *>(CurrObj()))
        t->SetTxtCaretPos(this);
    CallHook(SchemHooks.RefreshNavigation);
}

void TSchemForm::FormDeactivate() {}

void TSchemForm::SBoxResize()
{
    ResizeBuffer(SBox->size());
}

TSchemForm *TSchemForm::Active()
{
    // Null when no schematic window is active or the active one is not a TSchemForm, so callers
    // must test the result.
    return qobject_cast<TSchemForm *>(ActiveSchemForm());
}

TSchemForm *CreateSchemForm(QWidget *Owner)
{
    return new TSchemForm(Owner);
}

// ---------------------------------------------------------------------------------------------
// Scale and view.

void TSchemForm::SetScale(int Value)
{
    TVLBaseSchemForm::SetScale(Value);
    CallHook(SchemHooks.RefreshNavigation);
}

void TSchemForm::CalcViewScale(int Scale)
{
    // Zero would divide by zero below and a negative scale would mirror the view; both leave the
    // previous dScale in place.
    if (Scale <= 0)
        return;
    // Pixels per world unit at 1:Scale, with 0.0254 metres to the inch. At 96 pixels per inch and
    // a scale of 1694 this is 96 / 43.03, about 2.23 pixels per unit. A larger Scale shows a wider
    // area.
    fViewParams.dScale = ScreenPixelsPerInch() / (Scale * 0.0254);
    fViewParams.SetFontScale(BASE_SCALE);
}

bool TSchemForm::CanRenderOnWorker() const
{
    // Asked anew for each wheel step, since the answer depends on the layers present at that
    // moment.
    return !LayersManadger || !LayersManadger->FetchesWhileDrawing();
}

void TSchemForm::Repaint()
{
    // Marks the whole buffer as out of date; it draws nothing itself, so calling it after several
    // changes to the view is enough.
    InvalidateAll();
    CallHook(SchemHooks.RefreshNavigation);
}

double TSchemForm::ScaleStep()
{
    // A factor of 1 would make zooming stand still and one below 1 would swap in and out. NaN
    // fails k > 1, infinity fails isfinite; these cases all fall back to 2.
    const double k = ParamSet.DefParams.dScale;
    return k > 1 && std::isfinite(k) ? k : 2.0;
}

// The scale is a denominator, so zooming in divides: with a factor of 2, 1694 becomes 847 going in
// and 3388 going out.
int TSchemForm::StepScale(bool ZoomIn) const
{
    // RoundToInt saturates: a step beyond the int range lands outside the limits
    const double s = ZoomIn ? Scale() / ScaleStep() : Scale() * ScaleStep();
    return RoundToInt(s);
}

bool TSchemForm::OffsetView(qint64 dX, qint64 dY)
{
    // Summed in 64 bits so that overflow can be seen before it happens. Both axes are checked
    // before either is written: with DeltaX at INT_MAX and dX = 25 the call returns false and
    // DeltaY stays as it was too.
    const qint64 x = qint64(fViewParams.DeltaX) + dX;
    const qint64 y = qint64(fViewParams.DeltaY) + dY;
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
        return false;
    fViewParams.DeltaX = int(x);
    fViewParams.DeltaY = int(y);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Status bar.

QString TSchemForm::PanelText(int Index) const
{
    return Index >= 0 && Index < 4 ? Panels[size_t(Index)]->text() : QString();
}

void TSchemForm::SetPanelText(int Index, const QString &Text)
{
    if (Index >= 0 && Index < 4)
        Panels[size_t(Index)]->setText(Text);
}

int TSchemForm::PanelWidth(int Index) const
{
    return Index >= 0 && Index < 4 ? Panels[size_t(Index)]->width() : 0;
}

void TSchemForm::SetActiveIstokCaption(const QString &Caption)
{
    SetPanelText(3, QStringLiteral("Активный источник: ") + Caption);
}

QString TSchemForm::CoordsText(int X, int Y) const
{
    const TRealPoint w = fViewParams.ScreenToLocal(double(X), double(Y));
    const int n = ParamSet.Grid.KolZnakov;
    QString t = QStringLiteral("М X: ") + FixedWithSeparator(w.X, n) + QStringLiteral(" ; Y: ")
                + FixedWithSeparator(w.Y, n);
    if (LayersManadger)
        if (const TVLReliefLayer *r = LayersManadger->ReliefLayer()) {
            const double z = r->GetZ(w.X, w.Y);
            // A height of exactly 0 is left out of the text, so ground at height 0 looks the same
            // here as a point without a height.
            if (z != 0)
                t += QStringLiteral(" ; Z: ") + FixedWithSeparator(z, n);
        }
    if (ViewSystemCoord && !ViewSystemCoord->IsLocal()) {
        RLatLon g;
        // A point that cannot be converted, or converts to something not finite, is shown with a
        // default-constructed position instead of garbage digits.
        if (!ViewSystemCoord->TryToLatLon(w.X, w.Y, g) || !std::isfinite(g.lon) || !std::isfinite(g.lat))
            g = RLatLon{};
        t += QStringLiteral(" | G Lon: ") + FixedWithSeparator(g.lon, 6) + QStringLiteral(" ; Lat: ")
             + FixedWithSeparator(g.lat, 6);
    }
    t += QStringLiteral(" | M1:") + QString::number(fViewParams.iScale);
    return t;
}

void TSchemForm::ShowCoords(int X, int Y)
{
    const QString t = CoordsText(X, Y);
    QLabel *p = Panels[0];
    // The panel's width follows the text, with 4 pixels to spare plus the frame on both sides. The
    // bar's mouse handler reads the panels' current geometry, so the clickable areas move along.
    p->setFixedWidth(p->fontMetrics().horizontalAdvance(t) + 4 + 2 * p->frameWidth());
    p->setText(t);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

int TSchemForm::PaintBands = 0;

void TSchemForm::DrawContent(const TSchemViewParams &ViewParams, QPainter &_Cnv, const TRect &_ClipR,
                             double _ClipAngle)
{
    StopRendersForGuiDrawing();
    // The painter and the clip are set in a copy, so the caller's view parameters stay unchanged;
    // everything drawn below must be given vp and not ViewParams.
    TSchemViewParams vp = ViewParams;
    vp.Parent = ViewParams.Parent;
    vp.Cnv = &_Cnv;
    vp.ClipR = _ClipR;
    // Right and Bottom are exclusive here: {0, 0, 800, 600} gives a rectangle 800 wide and 600
    // high.
    const QRect clip(_ClipR.Left, _ClipR.Top, _ClipR.Right - _ClipR.Left, _ClipR.Bottom - _ClipR.Top);
    // restored also when a render on a worker is cancelled
    struct TSaved
    {
        QPainter &p;
        explicit TSaved(QPainter &P) : p(P) { p.save(); }
        ~TSaved() { p.restore(); }
        TSaved(const TSaved &) = delete;
        TSaved &operator=(const TSaved &) = delete;
    } saved(_Cnv);
    _Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // what the backgrounds cover with their own opaque pixels is not cleared first
    FillUncovered(_Cnv, clip, _ClipAngle == 0 && LayersManadger ? LayersManadger->OpaqueCover(vp, vp.iScale) : QRegion(),
                  GeneralColor("WorkPlace", 0xFFFFFF));
    if (_ClipAngle == 0) {
        _Cnv.setClipRect(clip);
    } else {
        // For a rotated view the clip's corners are turned about its centre, from degrees to
        // radians, and the turned outline becomes the clip region. The fifth point repeats the
        // first to close it.
        const TPoint c{(_ClipR.Left + _ClipR.Right) / 2, (_ClipR.Top + _ClipR.Bottom) / 2};
        TPoint pts[5] = {{_ClipR.Left, _ClipR.Top},
                         {_ClipR.Right, _ClipR.Top},
                         {_ClipR.Right, _ClipR.Bottom},
                         {_ClipR.Left, _ClipR.Bottom},
                         {_ClipR.Left, _ClipR.Top}};
        QPolygon poly;
        for (TPoint &p : pts) {
            RotatePoint(p, c, _ClipAngle * M_PI / 180);
            poly << QPoint(p.X, p.Y);
        }
        _Cnv.setClipRegion(QRegion(poly, Qt::WindingFill));
    }
    // One-pixel lines of the view go straight into the buffer's pixels (unrotated views only).
    std::optional<TRasterLinesScope> lines;
    // Being declared after saved, lines is destroyed before it, so this scope ends before the
    // painter's state is restored.
    if (_ClipAngle == 0)
        lines.emplace(_Cnv, clip);
    // From here the order of the calls is the stacking order: layers, degree mesh, grid, vector
    // background, objects, then the measuring line, the snap mark and the raster points. What is
    // drawn later covers what came before.
    if (LayersManadger)
        LayersManadger->Draw(vp, vp.iScale);
    if (ParamSet.Grid.IsDegreeMesh && ViewSystemCoord) {
        TSCMeshView mv;
        mv.Canvas = &_Cnv;
        mv.Scale = vp.dScale;
        mv.Offset = TRealPoint{double(vp.DeltaX), double(vp.DeltaY)};
        ViewSystemCoord->PaintLonLatMesh(mv);
    }
    if (ParamSet.Grid.Visible)
        DrawGrid(vp, _Cnv);
    if (ParamSet.Bgnd.Vector)
        CallHook(SchemHooks.PaintBgndObjects, vp);
    if (ParamSet.Bgnd.Schema && ObjectsManadger) {
        // The types' objects, the bulk of a frame, in bands beside each other; the rest over them
        // (the edited object, captions, labels, markers) on this thread.
        ObjectsManadger->OrderForPaint(vp);
        // A positive PaintBands overrides the count that would be chosen from the clip's height; a
        // rotated view is drawn as one band. OrderForPaint has to come first because PaintOrdered,
        // which may run for several bands, relies on that order.
        const int bands = _ClipAngle == 0 ? (PaintBands > 0 ? PaintBands : PaintBandsFor(clip.height())) : 1;
        if (!PaintInBands(_Cnv, clip, bands, [&vp](QPainter &Band) {
                // Each band has its own painter and therefore its own copy of the parameters;
                // changing vp.Cnv instead would let the bands overwrite each other's painter.
                TSchemViewParams b = vp;
                b.Cnv = &Band;
                ObjectsManadger->PaintOrdered(b);
            }))
            ObjectsManadger->PaintOrdered(vp);
        ObjectsManadger->PaintOverTypes(vp);
    }
    if (SchemState.Has(mdMeasureLine))
        CallHook(SchemHooks.PaintMeasureLine, vp);
    CallHook(SchemHooks.PaintPrivyazka, vp);
    if (SchemHooks.RastrEditing && SchemHooks.RastrEditing())
        CallHook(SchemHooks.PaintRastrPoints, vp);
}

void TSchemForm::DrawGrid(const TSchemViewParams &ViewParams, QPainter &Cnv) const
{
    // The lines run over the whole box and not just the part being redrawn; the painter's clip
    // cuts them. A partial redraw therefore puts its lines exactly where a full one does.
    const int w = SBox->width(), h = SBox->height();
    Cnv.save();
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(GeneralColor("LinesGrid", 0xC0C0C0), 1, Qt::SolidLine));
    auto lines = [&](double Step, int Delta, int Len, int Across, bool Vertical) {
        double e = Step * ViewParams.dScale;
        if (!(e > 0) || !std::isfinite(e))
            return; // a step of 0 or less draws nothing
        // The same merging as in PaintRuler, and the two must stay alike or the grid drifts away
        // from the ticks. For e = 0.5 the factor is 4 + 1 = 5: every fifth line is drawn, 2.5
        // pixels apart.
        if (e < 2)
            e *= std::trunc(2 / e) + 1;
        const double q = Delta / e;
        // Starts at or before the left or top edge for a positive offset: Delta = 130 and e = 50
        // give x = -30, 20, 70 and so on.
        for (double x = -(q - std::trunc(q)) * e; x < Len; x += e) {
            const int p = RoundToInt(x);
            if (Vertical)
                Cnv.drawLine(p, 0, p, Across);
            else
                Cnv.drawLine(0, p, Across, p);
        }
    };
    lines(ParamSet.Grid.StepX, ViewParams.DeltaX, w, h, true);
    lines(ParamSet.Grid.StepY, ViewParams.DeltaY, h, w, false);
    Cnv.restore();
}

void TSchemForm::ShowRulers()
{
    HorzBox->setVisible(ParamSet.Grid.ShowLines);
    VertBox->setVisible(ParamSet.Grid.ShowLines);
    // Switching the rulers on again allows one new message if drawing them fails again.
    if (ParamSet.Grid.ShowLines)
        fRulerFailReported = false;
}

void TSchemForm::RulerFailed()
{
    // Turned off at once, so PaintMessage stops asking the rulers for updates. Both rulers can
    // fail during the same round of painting; the flag then lets only the first one queue a
    // message.
    ParamSet.Grid.ShowLines = false;
    if (fRulerFailReported)
        return;
    fRulerFailReported = true;
    // never a modal box inside a paint event
    QTimer::singleShot(0, this, [this] {
        // Hides both rulers, as ShowLines is now false. Passing this as the timer's context drops
        // the call if the window is destroyed first.
        ShowRulers();
        // Set again because ShowRulers clears the flag if the rulers were switched back on before
        // this call ran.
        fRulerFailReported = true;
        ShowMessage(QStringLiteral("Ошибка отрисовки линейки!"));
    });
}

void TSchemForm::HorzBoxPaint(QPainter &Cnv)
{
    try {
        // Where the drawing box begins, in the ruler's own pixels: 20 beside a visible vertical
        // ruler, 0 when it is hidden. Without it the ticks would stand beside the grid lines.
        const int x0 = SBox->mapTo(this, QPoint(0, 0)).x() - HorzBox->x();
        PaintRuler(Cnv, true, HorzBox->width(), HorzBox->height(), x0, ParamSet.Grid.StepX, fViewParams.DeltaX,
                   fViewParams.dScale, ParamSet.Grid.KolZnakov);
    } catch (const std::exception &e) {
        // Exceptions end here because they must not travel through Qt's event delivery.
        qCWarning(lcSchem) << "horizontal ruler:" << e.what();
        RulerFailed();
    }
}

void TSchemForm::VertBoxPaint(QPainter &Cnv)
{
    try {
        const int y0 = SBox->mapTo(this, QPoint(0, 0)).y() - VertBox->y();
        PaintRuler(Cnv, false, VertBox->height(), VertBox->width(), y0, ParamSet.Grid.StepY, fViewParams.DeltaY,
                   fViewParams.dScale, ParamSet.Grid.KolZnakov);
    } catch (const std::exception &e) {
        qCWarning(lcSchem) << "vertical ruler:" << e.what();
        RulerFailed();
    }
}

void TSchemForm::DrawDevideLine(const TPoint &P1, const TPoint &P2)
{
    // normalized() lets the two points come in any order and the margin keeps the line's end
    // pixels inside. The + 1 below turns QRect's inclusive right and bottom into TRect's exclusive
    // ones.
    const QRect r = QRect(QPoint(P1.X, P1.Y), QPoint(P2.X, P2.Y)).normalized().adjusted(-1, -1, 2, 2);
    DrawOnView(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, [&](QPainter &c) {
        // With XOR, drawing the same line a second time over the same pixels brings back what was
        // there.
        c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        c.setPen(QPen(ColorToQColor(0x808080), 1, Qt::DotLine));
        c.drawLine(P1.X, P1.Y, P2.X, P2.Y);
    });
}

void TSchemForm::RestoreArea(const TRect &R)
{
    // The area is marked as out of date and then rendered at once instead of waiting for the next
    // paint; an empty rectangle renders nothing.
    InvalidateScreenRect(R);
    const QRect area(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    if (!area.isEmpty())
        RenderPending(area);
}

// ---------------------------------------------------------------------------------------------
// The drawing box's events.

bool TSchemForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The result decides whether the box still gets the event: true ends it here, false lets the
    // widget handle it as usual.
    if (Watched == SBox)
        return SchemWindowProc(Event);
    if (Watched == SchemSBar || std::find(Panels.begin(), Panels.end(), Watched) != Panels.end()) {
        const auto *w = static_cast<QWidget *>(Watched);
        if (Event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(Event);
            // A press on a label arrives in the label's coordinates. The handlers compare X with
            // the panels' geometry, which is relative to the status bar, so the point is converted
            // first.
            const QPoint p = w->mapTo(SchemSBar, m->position().toPoint());
            if (m->button() == Qt::RightButton) {
                RunShowingErrors([&] { SchemSBarMouseDown(m->button(), p.x(), p.y()); });
                return true;
            }
        } else if (Event->type() == QEvent::MouseButtonDblClick) {
            auto *m = static_cast<QMouseEvent *>(Event);
            const QPoint p = w->mapTo(SchemSBar, m->position().toPoint());
            RunShowingErrors([&] { SchemSBarDblClick(p.x()); });
            return true;
        }
    }
    return TVLBaseSchemForm::eventFilter(Watched, Event);
}

bool TSchemForm::SchemWindowProc(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Paint:
        PaintMessage(static_cast<QPaintEvent *>(Event));
        return true;
    case QEvent::Resize:
        // Returns false afterwards so that the widget also does its own resize handling.
        SBoxResize();
        return false;
    case QEvent::KeyRelease:
        // While a key is held, auto-repeat can deliver releases as well as presses; without this
        // test a held Shift would keep leaving the scrolling mode.
        if (!static_cast<QKeyEvent *>(Event)->isAutoRepeat())
            KeyUp(static_cast<QKeyEvent *>(Event));
        return false;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(Event);
        // One Qt key press carries both the key and its text, so the command comes first and the
        // character second. CharMessage asks for the current element again, so nothing is typed
        // into one that the command has just closed.
        KeyDown(k);
        CharMessage(k);
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint p = m->position().toPoint();
        TMessage msg = TMessage::Make(WM_MOUSEMOVE, KeyFlags(m->buttons(), m->modifiers()), p.x(), p.y());
        MouseMessage(msg);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint p = m->position().toPoint();
        const bool press = Event->type() == QEvent::MouseButtonPress;
        // The middle button has its own pair of handlers and never enters the rules for the left
        // and right buttons; its drag still arrives as ordinary moves with MK_MBUTTON.
        if (m->button() == Qt::MiddleButton) {
            if (press)
                MButtonDown(p.x(), p.y());
            else
                MButtonUp();
            return true;
        }
        unsigned code = 0;
        if (m->button() == Qt::LeftButton)
            code = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (m->button() == Qt::RightButton)
            code = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return false;
        // On a release Qt's buttons() no longer contains the released button: letting go of the
        // left button with Ctrl held gives MK_CONTROL alone. The rules below are written for that.
        TMessage msg = TMessage::Make(code, KeyFlags(m->buttons(), m->modifiers()), p.x(), p.y());
        MouseMessage(msg);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true; // swallowed: elements see double clicks through their own press handling
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent *>(Event));
    default:
        return false;
    }
}

void TSchemForm::PaintMessage(QPaintEvent *Event)
{
    // Shared by all windows of this class, so the startup mark is made once per run and not once
    // per window.
    static bool firstPaint = true;
    if (ParamSet.Grid.ShowLines) {
        // The ticks depend on the same offsets and scale as the picture, so the rulers are
        // repainted whenever the box is.
        HorzBox->update();
        VertBox->update();
    }
    QPainter screen(SBox);
    const QRect area = Event->rect();
    if (fCanPaint) {
        try {
            // If this throws, the buffer is still copied below and the box shows whatever the
            // buffer holds by then.
            RenderForPaint(area);
        } catch (const std::exception &e) {
            qCWarning(lcSchem) << "drawing the schematic:" << e.what();
        }
        CopyBuffer(screen, area);
        if (firstPaint) {
            firstPaint = false;
            StartupMark("schematic drawn");
        }
    } else if (SchemState.Has(mdMoveScreen)) {
        {
            // The inner block ends this painter before CopyBuffer reads the image it was drawing
            // into.
            QPainter b(&bufBMP);
            // The shifted snapshot no longer covers the whole buffer; the strip it leaves free
            // gets the background colour instead of old pixels.
            b.fillRect(bufBMP.rect(), GeneralColor("WorkPlace", 0xFFFFFF));
            moveBMP.Draw(b);
        }
        // the buffer now holds the shifted snapshot: everything renders when painting resumes
        fPending = QRegion(bufBMP.rect());
        CopyBuffer(screen, area);
    }
    screen.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The caret is drawn on the screen and not into the buffer, so moving it needs no new render:
    // copying the buffer again wipes the old one.
    if (fCaret)
        screen.fillRect(fCaret->X, fCaret->Y, 5, 5, Qt::black);
    if (SchemHooks.PaintInformer)
        SchemHooks.PaintInformer(this, screen);
}

void TSchemForm::SetTextCaret(bool Shown, const TPoint &At)
{
    const std::optional<TPoint> now = Shown ? std::optional<TPoint>(At) : std::nullopt;
    if (now == fCaret)
        return;
    // Both the old and the new 5 by 5 square are updated, one to erase and one to draw. The size
    // must match the square filled in PaintMessage.
    if (fCaret)
        SBox->update(fCaret->X, fCaret->Y, 5, 5);
    fCaret = now;
    if (fCaret)
        SBox->update(fCaret->X, fCaret->Y, 5, 5);
}

void TSchemForm::MouseMessage(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEMOVE) {
        DoMouseMove(Message);
        CommonTail(Message);
    } else if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_RBUTTONUP && Message.Msg != WM_LBUTTONDBLCLK) {
        DoButton(Message);
    }
}

void TSchemForm::DoMouseMove(TMessage &Message)
{
    int X = Message.X(), Y = Message.Y();
    const unsigned w = Message.WParam;
    // 1. With a button or key down the cursor stays 3 pixels inside the box.
    if (w != 0) {
        const int cw = SBox->width(), ch = SBox->height();
        if (X > cw - 3)
            QCursor::setPos(SBox->mapToGlobal(QPoint(cw - 3, Y)));
        else if (X < 3)
            QCursor::setPos(SBox->mapToGlobal(QPoint(3, Y)));
        if (Y > ch - 3)
            QCursor::setPos(SBox->mapToGlobal(QPoint(X, ch - 3)));
        else if (Y < 3)
            QCursor::setPos(SBox->mapToGlobal(QPoint(X, 3)));
    }
    // 2. Snapping.
    if ((SchemState.Has(mdEdit) || SchemState.Has(mdMeasureLine)) && ParamSet.Privyazka.IsActive)
        CallHook(SchemHooks.SetByPrivyazka, this, X, Y, w);
    // 3. Coordinates.
    ShowCoords(X, Y);
    // 4. Length of an edge being drawn.
    TSchemObject *cur = CurrObj();
    // Shown only while a button is held, and only for types that the table lists as edges; cur is
    // tested before it is used to look up its type.
    if (SchemState.Has(mdEdit) && cur && (w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))
        && ObjTypes()[cur->ObjType()].GraphType == grEdge)
        if (auto *poly = dynamic_cast<TPolyPixObject *>(cur))
            SetPanelText(2, QStringLiteral("Длина: ") + FixedWithSeparator(poly->GetDlina(), 1) + QStringLiteral(" м"));
    // 5. Rubber band.
    if (SchemState.Has(mdSelect) && w == MK_LBUTTON)
        CallHook(SchemHooks.SelectionDraw, this, X, Y);
    // 6. Measuring ruler.
    if (SchemState.Has(mdMeasureLine))
        CallHook(SchemHooks.MeasureLineMessage, this, Message);
    // 7. Link tool, else drag scrolling.
    if (SchemState.Has(mdSetLink)) {
        if (w == MK_LBUTTON) {
            // The order matters: the line is erased at the old point, the point is replaced, and
            // the new line is drawn. Storing the point first would leave the old line on the view.
            CallHook(SchemHooks.LinkEraseLine, this, CurrMovePoint);
            CurrMovePoint = {X, Y};
            CallHook(SchemHooks.LinkDrawLine, this, X, Y);
        }
    } else if (SchemState.Has(mdMoveScreen) && (w == MK_LBUTTON || w == (MK_LBUTTON | MK_SHIFT) || w == MK_MBUTTON)) {
        // The offsets change against the mouse, the snapshot with it: from 100 to 110 DeltaX drops
        // by 10 and the picture moves 10 pixels right. If the offsets would leave the int range,
        // neither moves and CurrMovePoint stays, so view and snapshot cannot part.
        if (OffsetView(qint64(CurrMovePoint.X) - X, qint64(CurrMovePoint.Y) - Y)) {
            moveBMP.Move(X - CurrMovePoint.X, Y - CurrMovePoint.Y);
            CurrMovePoint = {X, Y};
            SBox->update();
            CallHook(SchemHooks.RefreshNavigation);
        }
    }
    // 8. Group move with Ctrl and the left button.
    if (SchemState.Has(mdGroupEdit) && w == (MK_LBUTTON | MK_CONTROL) && SchemHooks.GroupMoveActive
        && SchemHooks.GroupMoveActive()) {
        // Pixels become world units: at dScale 2 a move of 10 pixels shifts the objects by 5.
        // CurrMovePoint is advanced below, so each move adds only the distance since the last one.
        const double dX = (X - CurrMovePoint.X) / fViewParams.dScale;
        const double dY = (Y - CurrMovePoint.Y) / fViewParams.dScale;
        CallHook(SchemHooks.GroupMoveBy, dX, dY);
        if (ObjectsManadger)
            ObjectsManadger->OffsetObjects(dX, dY);
        CurrMovePoint = {X, Y};
    }
    // 9. The element being edited.
    if (TSchemObject *c = CurrObj())
        c->MessageHandler(this, Message);
}

void TSchemForm::DoButton(TMessage &Message)
{
    const int X = Message.X(), Y = Message.Y();
    // 1. Focus.
    if (IsPress(Message.Msg) || (IsRelease(Message.Msg) && CurrObj()))
        SBox->setFocus(Qt::MouseFocusReason);
    // 2. The point of the click: the snap point in edit mode.
    CurrMovePoint = {X, Y};
    TRealPoint P = fViewParams.ScreenToLocal(double(X), double(Y));
    if (SchemState.Privyazka.tip != TPrivyazkaType::ptNil && SchemState.Has(mdEdit)) {
        // With an active snap the click counts as made at the snap point, and the message is
        // rewritten to that point's pixel for the elements that read it. CurrMovePoint keeps the
        // true cursor position.
        P = SchemState.Privyazka.Pos;
        const TRealPoint s = fViewParams.LocalToScreen(P);
        int sx = 0, sy = 0;
        // If the pixel does not fit an int, the message keeps the cursor's position while P is
        // still the snap point.
        if (TryRoundToInt(s.X, sx) && TryRoundToInt(s.Y, sy)) {
            const TMessage snapped = TMessage::Make(Message.Msg, Message.WParam, sx, sy);
            Message.LParam = snapped.LParam;
        }
    }
    // 3. Drag scrolling.
    if (SchemState.Has(mdMoveScreen)) {
        if (Message.Msg == WM_LBUTTONDOWN) {
            // Painting is frozen and the current buffer copied; until the button is released,
            // paints show this copy shifted. CommonTail then asks for the real render.
            fCanPaint = false;
            moveBMP.Init(&bufBMP, bufBMP.width(), bufBMP.height(), true);
        } else if (Message.Msg == WM_LBUTTONUP) {
            fCanPaint = true;
        }
    } else if (!ButtonRules(Message, P)) {
        return;
    }
    // 5. Property inspector.
    if (SchemState.Has(mdEdit))
        CallHook(SchemHooks.UpdatePropValues);
    CommonTail(Message);
}

// The rules are tried in order and the first that fits ends the click, so moving one changes which
// tool wins. False comes only from a condition drag that has started, and makes DoButton skip the
// property inspector and CommonTail.
bool TSchemForm::ButtonRules(TMessage &Message, const TRealPoint &P)
{
    const unsigned msg = Message.Msg, w = Message.WParam;
    // raw is the point under the cursor without snapping, while P may be the snap point. The
    // raster, link and paste rules use raw; the hit test for the condition editor uses P.
    const TRealPoint raw = fViewParams.ScreenToLocal(double(CurrMovePoint.X), double(CurrMovePoint.Y));
    // 1. Shift and the left button outside editing: drag scrolling.
    if (msg == WM_LBUTTONDOWN && w == (MK_LBUTTON | MK_SHIFT) && !CurrObj()) {
        // The mode may already be on, since pressing Shift alone switches it on in KeyDown;
        // triggering the action again would turn it off.
        if (!MoveScreenChecked())
            ExecuteMoveScreen();
        fCanPaint = false;
        moveBMP.Init(&bufBMP, bufBMP.width(), bufBMP.height(), true);
        return true;
    }
    // 2. Ctrl and the left button while a condition editor takes elements.
    if (msg == WM_LBUTTONDOWN && w == (MK_LBUTTON | MK_CONTROL) && SchemHooks.ConditionDragActive
        && SchemHooks.ConditionDragActive()) {
        TPoint wp;
        TSchemObject *hit = nullptr;
        if (ObjectsManadger && RoundWorld(P, wp))
            hit = ObjectsManadger->GetHitObject(wp.X, wp.Y);
        if (hit) {
            CallHook(SchemHooks.ConditionDragStart, this, hit);
            return false;
        }
        // Ctrl and a click on empty space does nothing more here, but it does not fall through to
        // the rules below.
        return true;
    }
    // 3. A reference point for the raster dialog.
    if (msg == WM_LBUTTONDOWN && w == (MK_LBUTTON | MK_CONTROL) && SchemHooks.RastrPointWaited
        && SchemHooks.RastrPointWaited()) {
        CallHook(SchemHooks.RastrPointPicked, raw);
        return true;
    }
    // 4. Measuring ruler.
    if (SchemState.Has(mdMeasureLine)) {
        // Takes every button message while the mode is on, so no element reacts to clicks made for
        // measuring.
        CallHook(SchemHooks.MeasureLineMessage, this, Message);
        return true;
    }
    // 5. Rasters.
    if (SchemState.Has(mdRastr)) {
        if (msg == WM_RBUTTONDOWN && w == MK_RBUTTON)
            CallHook(SchemHooks.ShowRastrMenu, this, QCursor::pos());
        else if (msg == WM_LBUTTONDOWN && w == (MK_LBUTTON | MK_CONTROL) && SchemHooks.RastrAddPoint
                 && SchemHooks.RastrAddPoint(raw))
            CallHook(MainServices.UpdateSchemWindows);
        return true;
    }
    // 6. Rubber band.
    if (SchemState.Has(mdSelect)) {
        if (msg == WM_LBUTTONDOWN)
            CallHook(SchemHooks.SelectionBegin, this, SBox->width(), SBox->height(), CurrMovePoint.X,
                     CurrMovePoint.Y);
        else if (msg == WM_LBUTTONUP)
            CallHook(SchemHooks.SelectionEnd, this, CurrMovePoint.X, CurrMovePoint.Y, [this](TPoint P1, TPoint P2) {
                if (ObjectsManadger)
                    ObjectsManadger->MakeObjSelection(P1, P2);
            });
        else if (w == (MK_RBUTTON | MK_CONTROL) && ObjectsManadger)
            ObjectsManadger->SendMessage_SchemObject(this, Message);
        return true;
    }
    // 7. Markers: only a right press with Ctrl reaches the elements.
    if (SchemState.Has(mdMarker)) {
        if (msg == WM_RBUTTONDOWN && w == (MK_RBUTTON | MK_CONTROL) && ObjectsManadger)
            ObjectsManadger->SendMessage_SchemObject(this, Message);
        return true;
    }
    // 8. Group moving.
    if (SchemState.Has(mdGroupEdit) && w != (MK_RBUTTON | MK_CONTROL)) {
        // Ctrl with the right button is let past this rule and can still reach the elements in
        // rule 9. Other buttons stop here even when no group move is active.
        const bool active = SchemHooks.GroupMoveActive && SchemHooks.GroupMoveActive();
        if (msg == WM_LBUTTONDOWN && w == (MK_LBUTTON | MK_CONTROL) && active) {
            SBox->setCursor(Qt::SizeAllCursor);
            CallHook(SchemHooks.GroupMoveBegin);
        } else if (msg == WM_LBUTTONUP && w == MK_CONTROL && active) {
            // Matches the release through MK_CONTROL alone, because the released left button is no
            // longer in the flags.
            SBox->unsetCursor();
            CallHook(SchemHooks.GroupMoveEnd);
        }
        return true;
    }
    // 9. The element being edited, a new element, or the element under the cursor.
    if (!SchemState.Has(mdSetLink)) {
        // An element in edit gets the message first. Without one, a chosen type together with a
        // creating operation makes a new element; otherwise the message is offered to the existing
        // elements.
        if (TSchemObject *c = CurrObj()) {
            c->MessageHandler(this, Message);
        } else if (ObjectsManadger && ObjectsManadger->CurrObjType() != obNil
                   && (SchemState.fOper == opNew || SchemState.fOper == opGeomRect)) {
            ObjectsManadger->CreateNewElem(ObjectsManadger->CurrObjType(), this, Message);
            CallHook(SchemHooks.EditorUpdateStatus, false);
        } else if (ObjectsManadger) {
            ObjectsManadger->SendMessage_SchemObject(this, Message);
            // A right click that no element took: copy and paste (in the editor too).
            if (msg == WM_RBUTTONDOWN && w == MK_RBUTTON && Message.Result == 0)
                MakeCopyPasteMenu(this, raw.AsPoint())->popup(QCursor::pos());
        }
        return true;
    }
    // 10. Link tool.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
        // A point too far out to round to whole units is dropped. The last argument tells the hook
        // whether this is the press or the release.
        TPoint wp;
        if (RoundWorld(raw, wp))
            CallHook(SchemHooks.LinkSetObject, wp, msg == WM_LBUTTONDOWN);
    }
    return true;
}

void TSchemForm::CommonTail(const TMessage &Message)
{
    // The drag or rubber band is measured from here, so the start point is taken from the press
    // itself.
    if (Message.Msg == WM_LBUTTONDOWN && (SchemState.Has(mdMoveScreen) || SchemState.Has(mdSelect)))
        CurrMovePoint = {Message.X(), Message.Y()};
    // A drag leaves a shifted snapshot in the buffer, so a release in scrolling mode has the whole
    // view rendered for the new offsets. Moves also come through here and match neither test.
    if (IsRelease(Message.Msg) && MoveScreenChecked())
        Repaint();
}

void TSchemForm::MButtonDown(int X, int Y)
{
    // Already scrolling by another way: the snapshot and start point in use are left alone.
    if (MoveScreenChecked())
        return;
    // The freeze and the snapshot come before the mode switch, so a paint caused by the switch
    // already finds a picture to show. The start point is what DoMouseMove measures the first step
    // from.
    fCanPaint = false;
    moveBMP.Init(&bufBMP, bufBMP.width(), bufBMP.height(), true);
    ExecuteMoveScreen();
    CurrMovePoint = {X, Y};
}

void TSchemForm::MButtonUp()
{
    if (MoveScreenChecked())
        ExecuteMoveScreen();
    // Painting is allowed again before Repaint, so that the next paint renders instead of showing
    // the old snapshot.
    fCanPaint = true;
    Repaint();
}

void TSchemForm::KeyDown(QKeyEvent *Event)
{
    const int key = Event->key();
    // Keypad keys carry an extra flag that would break comparisons such as mods ==
    // Qt::ControlModifier; it is removed here and kept apart in keypad, which the zoom keys need.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = Event->modifiers() & Qt::KeypadModifier;
    auto zoom = [&]() {
        if (keypad && key == Qt::Key_Plus)
            SetScale(StepScale(true));
        else if (keypad && key == Qt::Key_Minus)
            SetScale(StepScale(false));
    };
    // Ctrl+C, Ctrl+V, Ctrl+Shift+V: the copy-and-paste menu's commands for the last mouse point,
    // unless a text takes the keys or a polyline or polygon in edit copies its figure.
    TSchemObject *edited = CurrObj();
    if (!edited || (edited->ObjType() != obTxt && !dynamic_cast<TPolyPixObject *>(edited))) {
        const TRealPoint at = fViewParams.ScreenToLocal(double(CurrMovePoint.X), double(CurrMovePoint.Y));
        if (CopyPasteKey(key, mods, at.AsPoint()))
            return;
    }
    if (TSchemObject *cur = CurrObj()) {
        if (SchemState.Has(mdEdit) && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            CallHook(SchemHooks.EditorSave);
            return;
        }
        if (SchemState.Has(mdEdit) && key == Qt::Key_Escape) {
            CallHook(SchemHooks.EditorCancel);
            return;
        }
        // Delete removes the element; a text being typed takes it as its own key.
        if (SchemState.Has(mdEdit) && key == Qt::Key_Delete && cur->ObjType() != obTxt) {
            CallHook(SchemHooks.EditorDelete);
            return;
        }
        // A text gets the key before the shortcuts below are tried; otherwise typing a K would
        // also switch AutoUsels.
        if (cur->ObjType() == obTxt) {
            cur->KeyPress(this, unsigned(key), 0);
        } else {
            if (key == Qt::Key_K)
                ParamSet.AutoUsels = !ParamSet.AutoUsels;
            zoom();
            // One screen pixel in world units, or five with Shift alone, so a step looks the same
            // at all scales: at dScale 2 it is 0.5 or 2.5 units.
            const double step = (mods == Qt::ShiftModifier ? 5 : 1) / fViewParams.dScale;
            if (mods == Qt::ControlModifier)
                if (auto *poly = dynamic_cast<TPolyPixObject *>(cur)) {
                    if (key == Qt::Key_C)
                        poly->CopyObject();
                    else if (key == Qt::Key_V)
                        poly->PastObject();
                }
            // the element may be gone after a paste
            if (TSchemObject *c = CurrObj())
                c->KeyPress(this, unsigned(key), step);
        }
    } else {
        // Holding Shift with nothing in edit enters scrolling. Repeats are ignored because they
        // would only try to enter it again.
        if (key == Qt::Key_Shift && !Event->isAutoRepeat()) {
            if (!MoveScreenChecked())
                ExecuteMoveScreen();
            // paints show the picture as it is until a drag moves it
            if (fCanPaint)
                moveBMP.Init(&bufBMP, bufBMP.width(), bufBMP.height(), true);
            fCanPaint = false;
        }
        if (key == Qt::Key_K)
            ParamSet.AutoUsels = !ParamSet.AutoUsels;
        if (key == Qt::Key_M && mods == Qt::AltModifier)
            SetScale(BASE_SCALE);
        zoom();
    }
    // Runs after keys that may have moved or changed the element; the save, cancel and delete
    // branches return before it.
    if (SchemState.Has(mdEdit))
        CallHook(SchemHooks.UpdatePropValues);
}

void TSchemForm::KeyUp(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Shift:
        // Tested first because Shift is also released after use in editing, when the mode was
        // never on and a trigger would start it. Painting and the render are resumed in either
        // case.
        if (MoveScreenChecked())
            ExecuteMoveScreen();
        fCanPaint = true;
        Repaint();
        break;
    case Qt::Key_Escape:
        if (SchemState.Has(mdRastr)) {
            CallHook(SchemHooks.RastrDeleteLastPoint);
            CallHook(MainServices.UpdateSchemWindows);
        }
        break;
    case Qt::Key_F1:
        if (QAction *a = MainAction("acHelpShow"))
            a->trigger();
        break;
    default:
        break;
    }
}

bool TSchemForm::CharMessage(QKeyEvent *Event)
{
    const QString text = Event->text();
    // Enter, Escape and most Ctrl combinations carry no text or a control character and stop here,
    // so only printable input reaches the caption.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    auto *t = dynamic_cast<TTextObject *>(CurrObj());
    if (!t)
        return false;
    t->InsertInCap(text);
    // The caret is placed after the insertion, since the caption has just become longer.
    t->SetTxtCaretPos(this);
    return true;
}

bool TSchemForm::Wheel(QWheelEvent *Event)
{
    // No zooming during a scroll: the snapshot being dragged was taken at the present scale.
    if (MoveScreenChecked())
        return false;
    const QPoint d = Event->angleDelta();
    // With Alt held some platforms report the turn on the horizontal axis, so x is used when y is
    // 0.
    const int turn = d.y() != 0 ? d.y() : d.x();
    if (turn == 0)
        return true;
    const bool down = turn < 0;
    const Qt::KeyboardModifiers mods = Event->modifiers();
    // With a modifier the wheel scrolls instead of zooming: Shift along X, Ctrl along Y, both
    // together diagonally. Turning down adds 25 to the offset, which moves the picture 25 pixels
    // left or up.
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        const int step = down ? 25 : -25;
        const qint64 dx = (mods & Qt::ShiftModifier) ? step : 0;
        const qint64 dy = (mods & Qt::ControlModifier) ? step : 0;
        if (OffsetView(dx, dy)) {
            // OffsetView has already changed the offsets; the picture is shifted by the same
            // amount and Repaint then requests the real render.
            ScrollPicture(int(dx), int(dy), GeneralColor("WorkPlace", 0xFFFFFF));
            Repaint();
        }
        return true;
    }
    const QPoint p = Event->position().toPoint();
    // Set at every step, because a layer added or removed meanwhile can change whether a worker
    // may render.
    scaleBMP->RenderEachStep = RenderOnWorker && CanRenderOnWorker();
    // a step after the render came in stretches the new picture
    if (scaleBMP->RenderEachStep && !Rendering() && fPending.isEmpty())
        scaleBMP->InProcess = false;
    scaleBMP->DoScale(TPoint{p.x(), p.y()}, StepScale(!down), SBox->width(), SBox->height());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bringing an element into view, going to a point.

int TSchemForm::ShowObject(int ObjId, int ObjType)
{
    // Returns 0 for a type outside the table or obNil, -1 when no element has that id, and ObjId
    // once the element is shown.
    const TObjType type = ObjType >= 0 && ObjType < ObjTypesCount ? TObjType(ObjType) : obNil;
    if (type == obNil)
        return 0;
    TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(type) : nullptr;
    TSchemObject *e = a ? a->Find(ObjId) : nullptr;
    if (!e)
        return -1;
    // Painting stays off until scale and offsets are both set, so no paint renders the new scale
    // at the old offsets.
    fCanPaint = false;
    // Only a view further out than this is brought closer: 100000 becomes 18056, while 50000
    // stays.
    if (fViewParams.iScale > 72224)
        SetScale(18056);
    int dx = 0, dy = 0;
    // Puts the element in the middle of the box: at Xo = 1000, dScale 2 and a width of 800 the
    // offset is 2000 - 400 = 1600, and the element lands on pixel 400. Offsets that do not fit an
    // int are left as they were.
    if (TryRoundToInt(RoundHalfEven(e->Xo() * fViewParams.dScale - SBox->width() / 2.0), dx)
        && TryRoundToInt(RoundHalfEven(e->Yo() * fViewParams.dScale - SBox->height() / 2.0), dy)) {
        fViewParams.DeltaX = dx;
        fViewParams.DeltaY = dy;
    }
    fCanPaint = true;
    Repaint(); // the navigation panel follows
    // the picture is rendered before the blink draws on it
    if (SBox->isVisible()) {
        RenderAllNow();
        SBox->repaint();
    }
    e->ShowMe(this);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    return ObjId;
}

void TSchemForm::GoToXY(const TRealPoint &P, int ZLevel)
{
    // Kept for the way back: SetScale below may change the scale before it is known whether the
    // offsets fit.
    const TSchemViewParams old = fViewParams;
    fCanPaint = false;
    // Each level halves the scale denominator: level 15 gives 591659008 / 32768 = 18056. Level 30
    // still rounds to 1, the lowest scale, but 31 would round to 0, and level 0 exceeds MAX_SCALE.
    // Levels outside 1..30 keep the present scale.
    if (ZLevel > 0 && ZLevel < 31)
        SetScale(int(std::lround(591659008.0 / double(1u << ZLevel))));
    int dx = 0, dy = 0;
    if (TryRoundToInt(RoundHalfEven(P.X * fViewParams.dScale - SBox->width() / 2.0), dx)
        && TryRoundToInt(RoundHalfEven(P.Y * fViewParams.dScale - SBox->height() / 2.0), dy)) {
        fViewParams.DeltaX = dx;
        fViewParams.DeltaY = dy;
    } else {
        // offsets outside the 32-bit range: the jump changes nothing
        fViewParams = old;
    }
    fCanPaint = true;
    Repaint(); // the navigation panel follows
}

// ---------------------------------------------------------------------------------------------
// Status bar menus.

namespace {

bool IsIstokType(TObjType t)
{
    return t == obKotel || t == obCTP || t == obReservuar || t == obDrClear || t == obEL_IST;
}

} // namespace

void TSchemForm::SchemSBarMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::RightButton)
        return;
    const QPoint global = SchemSBar->mapToGlobal(QPoint(X, Y));
    // X is relative to the status bar, as is the panel's geometry, so this covers the coordinate
    // panel at its current width.
    if (X > 0 && X < Panels[0]->geometry().right()) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("ScreenPopMenu"));
        QAction *toCoord = menu.addAction(QStringLiteral("Перейти к координатам"));
        QAction *prtScn = menu.addAction(QStringLiteral("Снимок экрана"));
        // exec waits for the choice and returns null when the menu is dismissed, in which case
        // neither command runs.
        QAction *chosen = menu.exec(global);
        if (chosen == toCoord)
            ToCoordItemClick(global);
        else if (chosen == prtScn)
            PrtScnItemClick();
        return;
    }
    if (X < Panels[3]->geometry().left() || !ObjectsManadger)
        return;
    const TActiveIstokRec &ist = ObjectsManadger->ActiveIstok;
    // The menu needs a real id, a source type and a connected hook; without any one of them a
    // right click does nothing.
    if (ist.Id < 1 || !IsIstokType(ist.aType) || !ElemWindowLinks.PopupIstokMenu)
        return;
    TSchemObjectsArr *a = ObjectsManadger->Objects(ist.aType);
    // The stored id may not match an existing element, so the search result is tested before use.
    if (TSchemObject *e = a ? a->Find(ist.Id) : nullptr)
        ElemWindowLinks.PopupIstokMenu(this, e, TPoint{global.x(), global.y()});
}

void TSchemForm::SchemSBarDblClick(int X)
{
    if (X < Panels[3]->geometry().left() || !ObjectsManadger)
        return;
    const TActiveIstokRec &ist = ObjectsManadger->ActiveIstok;
    // The result is ignored: for an id that is not found ShowObject leaves the view as it is.
    if (ist.Id > 0)
        ShowObject(ist.Id, ist.aType);
}

void TSchemForm::ToCoordItemClick(const QPoint &GlobalAt)
{
    ShowMoveToCoordForm(this, GlobalAt);
}

void TSchemForm::PrtScnItemClick()
{
    MakeScreen();
}
