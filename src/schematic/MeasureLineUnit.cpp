/*
 * Lets the user lay a polyline over the schematic, drag it and read its length. The vertices are
 * kept relative to the world position of the first one, so moving the whole line changes only that
 * origin. MessageHandler copies the old shape, applies a press, drag or release, and has
 * RepaintFrom refresh the open windows. Between press and release the line is drawn in XOR, so a
 * drag step can take the old figure away without rendering the picture again; at other times Paint
 * draws it normally. The tool window sets the mode that a press obeys and shows the length.
 */
#include "schematic/MeasureLineUnit.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QToolButton *ToolButton(QWidget *Parent, const QString &Text, const QString &Hint, bool Checkable)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setCheckable(Checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// World point to window pixels; false, with P left as it was, when a coordinate cannot be rounded
// to an int. Callers must then skip the point.
bool ScreenOf(const TSchemViewParams &V, double X, double Y, QPoint &P)
{
    const TRealPoint s = V.LocalToScreen(X, Y);
    int x = 0, y = 0;
    if (!TryRoundToInt(s.X, x) || !TryRoundToInt(s.Y, y))
        return false;
    P = QPoint(x, y);
    return true;
}

// Mouse travel is divided by the scale, so zero, negative, infinite and NaN values are refused;
// NaN already fails the first comparison.
bool UsableScale(double Sc)
{
    return Sc > 0 && std::isfinite(Sc);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------------

TMeasureLineForm::TMeasureLineForm(QWidget *Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Линейка"));
    auto *col = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    MLAddPointEBtn = ToolButton(this, QStringLiteral("Добавление"), QStringLiteral("Переход в режим добавления точек"), true);
    MLDelPointBtn = ToolButton(this, QStringLiteral("Удаление"), QStringLiteral("Переход в режим удаления точек"), true);
    MLDelAllVertextBtn = ToolButton(this, QStringLiteral("Очистить"), QStringLiteral("Удалить все точки линейки"), false);
    ProfileBtn = ToolButton(this, QStringLiteral("Профиль"), QStringLiteral("Построить профиль по линейке"), false);
    for (QToolButton *b : {MLAddPointEBtn, MLDelPointBtn, MLDelAllVertextBtn, ProfileBtn})
        row->addWidget(b);
    col->addLayout(row);
    auto *len = new QHBoxLayout;
    len->addWidget(new QLabel(QStringLiteral("Длина, м"), this));
    LengthLab = new QLineEdit(QStringLiteral("0"), this);
    LengthLab->setReadOnly(true);
    len->addWidget(LengthLab);
    col->addLayout(len);
    // The two toggles: at most one down, both may be up.
    connect(MLAddPointEBtn, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            MLDelPointBtn->setChecked(false);
        // Unchecking the other button runs its handler first, nested in this one. With
        // "Добавление" down, pressing "Удаление" makes this handler see the delete button checked
        // and set opDelPoint, and the outer handler then sets the same value, so the mode never
        // passes through opNil.
        MeasureLine().mOper = on ? opAddPointE : (MLDelPointBtn->isChecked() ? opDelPoint : opNil);
    });
    connect(MLDelPointBtn, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            MLAddPointEBtn->setChecked(false);
        MeasureLine().mOper = on ? opDelPoint : (MLAddPointEBtn->isChecked() ? opAddPointE : opNil);
    });
    connect(MLDelAllVertextBtn, &QToolButton::clicked, this, [] {
        // Clear changes only the data and the length field; the windows still show the old line
        // until they are updated.
        MeasureLine().Clear();
        CallHook(MainServices.UpdateSchemWindows);
    });
    connect(ProfileBtn, &QToolButton::clicked, this, [] { MeasureLine().CreateProfile(); });
}

// ---------------------------------------------------------------------------------------------
// The ruler
// ---------------------------------------------------------------------------------------------

TMeasureLine &MeasureLine()
{
    static TMeasureLine ruler;
    return ruler;
}

TMeasureLine::~TMeasureLine() = default;

void TMeasureLine::Show(QWidget *Owner)
{
    // fForm is a QPointer and turns null when the owner destroys the window, so the next Show
    // makes a new one and connects the reset again.
    if (!fForm) {
        fForm = new TMeasureLineForm(Owner);
        // The ruler's points and its mode belong to the window's session: a main window made
        // later (another login) starts with an empty ruler.
        QObject::connect(fForm, &QObject::destroyed, [this] {
            Xo = Yo = 0;
            fPix.Clear();
            fGrabbed = -1;
            fXorPaint = false;
            // The mode is reset along with the points because a new window starts with both
            // toggles up.
            mOper = opNil;
        });
    }
    // The field of a new window holds "0", so the length is written before the window appears.
    ShowLength();
    fForm->show();
}

// The points, the mode and the window itself are kept, so the next Show brings back the same
// ruler.
void TMeasureLine::Hide()
{
    if (fForm)
        fForm->hide();
}

// mOper is left alone, since the toggles keep their state: after clearing in add mode the next
// press starts a new line.
void TMeasureLine::Clear()
{
    Xo = Yo = 0;
    fPix.Clear();
    fGrabbed = -1;
    ShowLength();
}

double TMeasureLine::mLength() const
{
    // A single vertex has no segment to measure.
    if (fPix.Count() < 2)
        return 0;
    // The vertices are offsets, so the coordinate system is given the origin along with them.
    if (ViewSystemCoord)
        return ViewSystemCoord->Distance({Xo, Yo}, fPix.vertexes, false);
    // Without a coordinate system this is the plain sum of the segments, where the origin cancels
    // out: (0, 0), (3, 4), (3, 10) gives 5 + 6 = 11.
    double len = 0;
    for (int i = 1; i < fPix.Count(); ++i)
        len += std::hypot(fPix.X(i) - fPix.X(i - 1), fPix.Y(i) - fPix.Y(i - 1));
    return len;
}

void TMeasureLine::ShowLength()
{
    if (fForm)
        fForm->LengthLab->setText(QString::number(mLength(), 'f', 2));
}

int TMeasureLine::HitVertex(const TSchemViewParams &View, int X, int Y) const
{
    // Two pixels at one pixel a metre and more, one when zoomed far out.
    const int h = 2 * View.dScale >= 2 ? 2 : 1;
    for (int i = 0; i < fPix.Count(); ++i) {
        QPoint p;
        // A vertex that has no int pixel position cannot be hit, but the ones after it still can.
        if (!ScreenOf(View, Xo + fPix.X(i), Yo + fPix.Y(i), p))
            continue;
        // Both edges count, so h = 2 accepts a box of 5 by 5 pixels and h = 1 one of 3 by 3. Where
        // boxes overlap, the vertex with the lowest index wins.
        if (X >= p.x() - h && X <= p.x() + h && Y >= p.y() - h && Y <= p.y() + h)
            return i;
    }
    return -1;
}

void TMeasureLine::AddPoint(const TSchemViewParams &View, int X, int Y)
{
    // A press on an existing vertex adds nothing; it stays grabbed by the caller, so vertices can
    // also be dragged in add mode.
    if (HitVertex(View, X, Y) >= 0)
        return;
    TRealPoint w;
    // In edit mode a present Privyazka position replaces the mouse point. It is already in world
    // units, so this branch needs no usable scale.
    if (SchemState.Privyazka.tip != TPrivyazkaType::ptNil && SchemState.Has(mdEdit))
        w = SchemState.Privyazka.Pos;
    else if (UsableScale(View.dScale))
        w = View.ScreenToLocal(double(X), double(Y));
    else
        return;
    // The first point becomes the origin and is stored as (0, 0), which the other methods rely on.
    // Points at (100, 50) and (130, 90) give Xo = 100, Yo = 50 and the vertices (0, 0) and (30,
    // 40).
    if (fPix.Count() == 0) {
        Xo = w.X;
        Yo = w.Y;
        fPix.vertexes.push_back({0, 0});
    } else {
        fPix.vertexes.push_back({w.X - Xo, w.Y - Yo});
    }
    // The new vertex is grabbed at once, so that the same press can go on to drag it into place.
    fGrabbed = fPix.Count() - 1;
}

void TMeasureLine::DragBy(const TSchemViewParams &View, int dX, int dY, bool AlongX, bool AlongY)
{
    if (!UsableScale(View.dScale))
        return;
    // Pixels become world units: 20 pixels at a scale of 0.5 are 40 units. A locked axis gets zero
    // travel.
    const double wx = AlongX ? dX / View.dScale : 0, wy = AlongY ? dY / View.dScale : 0;
    if (fGrabbed >= 0) {
        if (fGrabbed >= fPix.Count())
            return;
        TRealPoint &v = fPix.vertexes[size_t(fGrabbed)];
        if (fGrabbed == 0) {
            // The first vertex is the origin: the others keep their world places.
            Xo += wx;
            Yo += wy;
            // Example along X: with Xo = 100 and vertex 1 at 30, a travel of 10 makes Xo 110 and
            // the vertex 20, so it stays at 130 in the world.
            for (size_t i = 1; i < fPix.vertexes.size(); ++i) {
                fPix.vertexes[i].X -= wx;
                fPix.vertexes[i].Y -= wy;
            }
        } else {
            v.X += wx;
            v.Y += wy;
        }
    } else {
        // Nothing is grabbed, so the whole ruler moves: the vertices hang on the origin and need
        // no change.
        Xo += wx;
        Yo += wy;
    }
}

bool TMeasureLine::MessageHandler(TSchemFormBase *Sender, TMessage &Message)
{
    // Without a view there is no way to turn pixels into world units, so the message is left
    // unconsumed for others.
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp)
        return false;
    const int X = Message.X(), Y = Message.Y();
    QWidget *area = Sender->DrawArea();
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
        // The drag steps measure their travel from here.
        fLast = {X, Y};
        fGrabbed = HitVertex(*vp, X, Y);
        if (area)
            area->setCursor(fGrabbed >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
        Message.Consume();
        // The copy must be made before anything changes: RepaintFrom needs the old figure to know
        // which area to refresh.
        const TShape before = Shape();
        // Set before RepaintFrom, whose immediate repaint has to draw the figure in XOR for the
        // first drag step to be able to remove it.
        fXorPaint = true;
        if (mOper == opAddPointE) {
            AddPoint(*vp, X, Y);
        } else if (mOper == opDelPoint && fPix.Count() > 0 && fGrabbed >= 0 && fGrabbed < fPix.Count()) {
            // Vertex 0 must remain (0, 0), so the origin moves to its successor before the erase.
            // With Xo = 100 and X offsets 0, 30, 50, Xo becomes 130 and the offsets -30, 0, 20;
            // erasing the first leaves 0, 20.
            if (fGrabbed == 0 && fPix.Count() > 1) {
                // The second vertex becomes the origin.
                const TRealPoint next = fPix.vertex(1);
                Xo += next.X;
                Yo += next.Y;
                for (TRealPoint &v : fPix.vertexes)
                    v = v.Sub(next);
            }
            fPix.vertexes.erase(fPix.vertexes.begin() + fGrabbed);
            // The index would now name the following vertex or none. With -1, moving on with the
            // button held drags the rest of the ruler as a whole.
            fGrabbed = -1;
        }
        RepaintFrom(before, TRepaint::Begin);
        ShowLength();
        return true;
    }
    case WM_LBUTTONUP: {
        Message.Consume();
        const TShape before = Shape();
        // On release a grabbed vertex jumps to the Privyazka position if there is one. A drag of
        // the whole ruler has no grabbed vertex and ends where the mouse left it.
        if (fGrabbed >= 0 && fGrabbed < fPix.Count() && SchemState.Privyazka.tip != TPrivyazkaType::ptNil) {
            const TRealPoint p = SchemState.Privyazka.Pos;
            if (fGrabbed == 0) {
                // The origin moves by d, so d is taken off the other vertices to keep their world
                // places.
                const TRealPoint d{p.X - Xo, p.Y - Yo};
                Xo = p.X;
                Yo = p.Y;
                for (size_t i = 1; i < fPix.vertexes.size(); ++i)
                    fPix.vertexes[i] = fPix.vertexes[i].Sub(d);
            } else {
                fPix.vertexes[size_t(fGrabbed)] = {p.X - Xo, p.Y - Yo};
            }
        }
        // Cleared before the windows are invalidated, so that the paint that follows draws the
        // ruler in its normal look.
        fXorPaint = false;
        RepaintFrom(before, TRepaint::End);
        ShowLength();
        return true;
    }
    case WM_MOUSEMOVE: {
        Message.Consume();
        const unsigned w = Message.WParam;
        // No button or modifier key is down: only the cursor changes, to a cross over a vertex.
        if (w == 0) {
            if (area)
                area->setCursor(HitVertex(*vp, X, Y) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
            return true;
        }
        // The key state is compared as a whole. Left button with Shift moves along X only, with
        // Ctrl along Y only. Other combinations are consumed without a step, and since fLast then
        // stays put, that travel is added to the next accepted step.
        bool alongX = true, alongY = true;
        if (w == (MK_LBUTTON | MK_SHIFT))
            alongY = false;
        else if (w == (MK_LBUTTON | MK_CONTROL))
            alongX = false;
        else if (w != MK_LBUTTON)
            return true;
        const TShape before = Shape();
        DragBy(*vp, X - fLast.X, Y - fLast.Y, alongX, alongY);
        RepaintFrom(before, TRepaint::Step);
        fLast = {X, Y};
        // In a drag with Shift or Ctrl the length field waits for the release.
        if (w == MK_LBUTTON)
            ShowLength();
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

TRect TMeasureLine::Area(const TSchemViewParams &View, const TShape &S)
{
    if (S.Pix.Count() == 0)
        return {};
    // The bounding box is taken in offsets; the origin is added only when the corners are
    // converted.
    double l = S.Pix.X(0), r = l, t = S.Pix.Y(0), b = t;
    for (const TRealPoint &p : S.Pix.vertexes) {
        l = std::min(l, p.X);
        r = std::max(r, p.X);
        t = std::min(t, p.Y);
        b = std::max(b, p.Y);
    }
    const TRealPoint lt = View.LocalToScreen(S.Xo + l, S.Yo + t), rb = View.LocalToScreen(S.Xo + r, S.Yo + b);
    // The corners are sorted again, so it does not matter which way the axes run on the screen.
    // The 5 pixels leave room for the vertex squares, which reach 4 pixels from their centres:
    // screen X of 100 and 40 gives 35 to 105.
    TRealRect a{std::min(lt.X, rb.X) - 5, std::max(lt.X, rb.X) + 5, std::min(lt.Y, rb.Y) - 5, std::max(lt.Y, rb.Y) + 5};
    // An infinite or NaN edge has no int rectangle; the empty result makes RepaintFrom pass the
    // view over.
    if (!std::isfinite(a.Left) || !std::isfinite(a.Right) || !std::isfinite(a.Top) || !std::isfinite(a.Bottom))
        return {};
    return a.AsRect();
}

// Draws the whole figure or nothing: the pixel positions are worked out first, and one that does
// not fit an int ends the call. In XOR a second call with the same arguments restores the pixels,
// which the drag steps depend on.
void TMeasureLine::PaintShape(QPainter &Cnv, const TSchemViewParams &View, const TShape &S, bool Xor, int Tol)
{
    const int n = S.Pix.Count();
    QPolygon line;
    for (int i = 0; i < n; ++i) {
        QPoint p;
        if (!ScreenOf(View, S.Xo + S.Pix.X(i), S.Yo + S.Pix.Y(i), p))
            return;
        line << p;
    }
    Cnv.save();
    // Smoothed edges would blend with the background, and a second XOR pass would then not restore
    // it.
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    Cnv.setCompositionMode(Xor ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    if (n >= 2) {
        int w = Tol;
        // Below a scale of 1 the line gets thinner with the picture but keeps at least one pixel:
        // a Tol of 2 at a scale of 0.25 gives 0.5, raised to 1 if it rounds lower.
        if (View.dScale < 1)
            w = std::max(1, RoundToInt(View.dScale * Tol));
        QPen pen(QColor(0x80, 0x80, 0x80), w, Xor ? Qt::SolidLine : Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        Cnv.setPen(pen);
        Cnv.setBrush(Qt::NoBrush);
        Cnv.drawPolyline(line);
    }
    const int h = View.dScale >= 0.75 ? 4 : 2;
    for (int i = 0; i < n; ++i) {
        // The start of the ruler has a border colour of its own in both looks.
        const QColor border = Xor ? (i == 0 ? QColor(0, 255, 0) : QColor(255, 255, 0)) : (i == 0 ? QColor(255, 0, 0) : Qt::black);
        Cnv.setPen(QPen(border, 1));
        Cnv.setBrush(Xor ? QColor(0, 0x80, 0) : QColor(213, 243, 255));
        Cnv.drawRect(QRect(line[i].x() - h, line[i].y() - h, 2 * h, 2 * h));
    }
    Cnv.restore();
}

bool TMeasureLine::Paint(const TSchemViewParams &View)
{
    if (!View.Cnv || fPix.Count() == 0)
        return false;
    // The clip test is left out during a drag and for a single vertex; these are drawn whatever
    // the clip rectangle is.
    if (!fXorPaint && fPix.Count() != 1) {
        const TRect a = Area(View, Shape());
        const TRect &c = View.ClipR;
        // An empty clip rectangle means no clip was given, so the ruler is drawn.
        const bool clipSet = c.Right > c.Left && c.Bottom > c.Top;
        if (clipSet && (a.Right <= c.Left || a.Left >= c.Right || a.Bottom <= c.Top || a.Top >= c.Bottom))
            return false;
    }
    PaintShape(*View.Cnv, View, Shape(), fXorPaint, fTol);
    return true;
}

void TMeasureLine::RepaintFrom(const TShape &Before, TRepaint How)
{
    for (TSchemFormBase *w : OpenSchemForms()) {
        const TSchemViewParams *v = w->ViewParams();
        if (!v)
            continue;
        // The refreshed area covers the old and the new figure. One of them can be empty, as
        // before the first point or after the last is deleted; it is then left out, since joining
        // it would stretch the area to (0, 0).
        const TRect a = Area(*v, Before), b = Area(*v, Shape());
        TRect u = a;
        if (u == TRect{})
            u = b;
        else if (!(b == TRect{}))
            u = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
        if (u == TRect{})
            continue;
        if (How == TRepaint::Step && fXorPaint) {
            // The figure XOR-drawn at its old place goes, the new one comes.
            const TShape now = Shape();
            const int tol = fTol;
            w->DrawOnView(u, [&](QPainter &c) {
                PaintShape(c, *v, Before, true, tol);
                PaintShape(c, *v, now, true, tol);
            });
            // The step has already changed the pixels on the view; invalidating as well would
            // render the picture anew at every mouse move.
            continue;
        }
        w->InvalidateScreenRect(u);
        // A drag begins: the ruler is drawn XOR over a fresh picture at once, so that the steps
        // can take it away.
        if (How == TRepaint::Begin && w->DrawArea() && w->isVisible())
            w->DrawArea()->repaint(QRect(u.Left, u.Top, u.Right - u.Left, u.Bottom - u.Top));
    }
}

void TMeasureLine::CreateProfile()
{
    const TVLReliefLayer *relief = LayersManadger ? LayersManadger->ReliefLayer() : nullptr;
    if (!relief || Count() < 1)
        return;
    TRealPointsArr points;
    // Vertex adds the origin, so the relief layer gets world points and not the stored offsets.
    for (int i = 0; i < Count(); ++i)
        points.push_back(Vertex(i));
    relief->CreateProfile(points);
}

// ---------------------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------------------

void InstallMeasureLine()
{
    SchemHooks.MeasureLineMessage = [](TSchemForm *Form, TMessage &Message) { MeasureLine().MessageHandler(Form, Message); };
    SchemHooks.PaintMeasureLine = [](const TSchemViewParams &View) { MeasureLine().Paint(View); };
    MainHooks.Actions.insert(QStringLiteral("acMeasureLine"), [] {
        QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acMeasureLine")) : nullptr;
        if (!a)
            return;
        if (a->isChecked()) {
            // The ruler mode takes the place of the selection mode, and the selection button is
            // released below to match.
            SchemState.SetMode(SchemState.fMode - TSchemModeSet{mdSelect} + TSchemModeSet{mdMeasureLine});
            if (QAction *sel = MainServices.Action(QStringLiteral("acSelElems")))
                sel->setChecked(false);
            // The action's parent becomes the window's owner; a parent that is not a widget gives
            // null.
            MeasureLine().Show(qobject_cast<QWidget *>(a->parent()));
        } else {
            SchemState.SetMode(SchemState.fMode - TSchemModeSet{mdMeasureLine});
            MeasureLine().Hide();
        }
        CallHook(MainServices.UpdateSchemWindows);
    });
}
