/*
 * Builds and draws the legend windows and keeps the list of the open ones. A caller gets a window
 * from Legends.New or FindOrAdd, or null when none may be shown, adds lines, which grow the
 * window, and ends with EndUpdate. That draws the samples once into a pixmap, and later paint
 * events only copy it. The windows belong to the draw area of the active schematic window and take
 * themselves out of Legends when closed or destroyed.
 */
#include "viewmodes/Legends.h"
#include "geo/VLGeometry.h"
#include "platform/ColorPick.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include <QCloseEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

TLegends Legends;

namespace {

constexpr int kCapHeight = 23;
constexpr int kWidth = 244;
const QColor kCapColor(56, 56, 56);

// Rounds to the nearest whole width, but 0 becomes 1: 0.4 gives 1, 2.5 gives 3.
int RoundWidth(double w)
{
    const int r = int(std::lround(w));
    return r == 0 ? 1 : r;
}

Qt::PenStyle DashOf(int LineType)
{
    switch (LineType) {
    case 1: return Qt::DotLine;
    case 2: return Qt::DashLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

void TLegendLineRec::PaintStyle(QPainter &Cnv) const
{
    if (!Style)
        return;
    // A style of another class than TSOPolylineStyle gets width 1, no line style and dash 0, so it
    // falls to the plain pen below.
    const auto *line = dynamic_cast<const TSOPolylineStyle *>(Style.get());
    const int width = RoundWidth(line ? line->Tol() : 0);
    const QColor pen = ColorToQColor(Style->GetColBorder());
    const QColor brush = ColorToQColor(Style->GetColFill());
    const TLineStyle *lineStyle = line ? line->LineStyle() : nullptr;
    const int dash = line ? line->LineType() : 0;
    const int l = Rect.left(), t = Rect.top(), r = Rect.right(), b = Rect.bottom();
    // The outline or line: the line style, a dashed geometric pen, or the plain pen.
    auto outline = [&](const TPointsArr &pts) {
        if (lineStyle) {
            lineStyle->DrawPolyLine(&Cnv, 1, pts, Style->GetColBorder(), false, -1);
            return;
        }
        QPen p(pen, width, dash ? DashOf(dash) : Qt::SolidLine);
        if (dash) {
            p.setCapStyle(Qt::SquareCap);
            p.setJoinStyle(Qt::MiterJoin);
        }
        Cnv.setPen(p);
        Cnv.setBrush(Qt::NoBrush);
        QPolygon poly;
        for (const TPoint &pt : pts)
            poly << QPoint(pt.X, pt.Y);
        Cnv.drawPolyline(poly);
    };
    // Saved and restored so that the pen and brush of one sample do not carry over to the next
    // line's.
    Cnv.save();
    if (const auto *polygon = dynamic_cast<const TSOPolygonStyle *>(Style.get())) {
        // The outline repeats its first point because a polyline does not close itself;
        // drawPolygon closes area on its own.
        const TPointsArr pts{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
        const QPolygon area({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)});
        if (const TFillStyle *fill = polygon->FillStyle()) {
            fill->Paint(&Cnv, pts, polygon->GetColFill());
            outline(pts);
        } else if (lineStyle || dash) {
            // The fill goes without a pen, so the border comes from outline alone and lies on top
            // of the fill.
            Cnv.setPen(Qt::NoPen);
            Cnv.setBrush(brush);
            Cnv.drawPolygon(area);
            outline(pts);
        } else {
            Cnv.setPen(QPen(pen, width, Qt::SolidLine));
            Cnv.setBrush(brush);
            Cnv.drawPolygon(area);
        }
    } else {
        const int y = (t + b) / 2;
        outline({{l, y}, {r, y}});
    }
    Cnv.restore();
}

void TLegendLineRec::PaintSymbol(QPainter &Cnv) const
{
    if (!Symbol)
        return;
    TSchemViewParams vp;
    vp.DeltaX = -((Rect.left() + Rect.right()) / 2);
    vp.DeltaY = -((Rect.top() + Rect.bottom()) / 2);
    vp.Cnv = &Cnv;
    vp.dScale = SymbolKoef > 0 ? SymbolKoef : 1;
    const TSchemFormBase *f = ActiveSchemForm();
    const int baseScale = f ? f->BaseScale() : 0;
    vp.fontScale = baseScale * 0.0254 * vp.dScale / ScreenPixelsPerInch();
    Symbol->Paint(vp, 0, false, false, false, {}, -1, -1);
}

// ---------------------------------------------------------------------------------------------
// Content shape
// ---------------------------------------------------------------------------------------------

TLegendShape::TLegendShape(QWidget *Parent) : QWidget(Parent) {}

// The buffer is stretched to the current size of the widget, so lines added after SaveCanvas need
// another EndUpdate to appear in proportion.
void TLegendShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (savePaint) {
        p.drawPixmap(0, 0, width(), height(), CanvasBuffer);
        return;
    }
    p.fillRect(rect(), Qt::white);
    p.setPen(kCapColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TLegendShape::ResetCanvas()
{
    savePaint = false;
    update();
}

// Takes the buffer at the present size, so the lines must have been added and the shape resized
// before it runs.
void TLegendShape::SaveCanvas()
{
    CanvasBuffer = QPixmap(size());
    CanvasBuffer.fill(Qt::white);
    {
        QPainter p(&CanvasBuffer);
        p.setPen(kCapColor);
        p.drawRect(QRect(QPoint(0, 0), size()).adjusted(0, 0, -1, -1));
        if (Draw)
            Draw(p);
    }
    savePaint = true;
    update();
}

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

TLegendForm::TLegendForm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("LegendForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(kWidth, 134);
    CapPanel = new QWidget(this);
    CapPanel->setObjectName(QStringLiteral("CapPanel"));
    CapPanel->setAutoFillBackground(true);
    QPalette cp = CapPanel->palette();
    cp.setColor(QPalette::Window, kCapColor);
    CapPanel->setPalette(cp);
    CapPanel->setGeometry(0, 0, kWidth, kCapHeight);
    CapLabel = new QLabel(CapPanel);
    CapLabel->setObjectName(QStringLiteral("CapLabel"));
    CapLabel->setGeometry(6, 5, 212, 13);
    QFont bold = f;
    bold.setBold(true);
    CapLabel->setFont(bold);
    CapLabel->setStyleSheet(QStringLiteral("color: white"));
    CloseImage = new QLabel(CapPanel);
    CloseImage->setObjectName(QStringLiteral("CloseImage"));
    CloseImage->setGeometry(221, 1, 20, 20);
    CloseImage->setAlignment(Qt::AlignCenter);
    CloseImage->setText(QStringLiteral("✕"));
    CloseImage->setStyleSheet(QStringLiteral("color: white"));
    CloseImage->setCursor(Qt::PointingHandCursor);
    CloseImage->setToolTip(QStringLiteral("Закрыть"));
    ContentPanel = new QWidget(this);
    ContentPanel->setObjectName(QStringLiteral("ContentPanel"));
    ContentPanel->setGeometry(0, kCapHeight, kWidth, 134 - kCapHeight);
    ContentShape = new TLegendShape(ContentPanel);
    ContentShape->setGeometry(0, 0, kWidth, 134 - kCapHeight);
    ContentShape->Draw = [this](QPainter &p) { PaintLines(p); };
    // The caption parts are plain widgets, so their mouse events are handled in eventFilter; the
    // label has its own filter because it covers most of the panel.
    CapLabel->installEventFilter(this);
    CapPanel->installEventFilter(this);
    CloseImage->installEventFilter(this);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(2, 2);
    setGraphicsEffect(shadow);
}

// Covers windows destroyed without closing, as when the draw area goes or DeleteWhere deletes
// them. After closeEvent the entry is already gone and Delete finds nothing.
TLegendForm::~TLegendForm()
{
    Legends.Delete(this);
}

void TLegendForm::SetCaption(const QString &Value)
{
    fCaption = Value;
    CapLabel->setText(Value);
}

// Each line takes its sample height plus 5 above it: three lines of 15 give 60, and no lines give
// 0.
int TLegendForm::ContentHeight() const
{
    int h = 0;
    for (const TLegendLineRec &l : fLines)
        h += l.Height() + 5;
    return h;
}

void TLegendForm::BeginUpdate()
{
    ContentShape->ResetCanvas();
}

// Call it after the last line is added: SaveCanvas draws the size and lines of that moment.
void TLegendForm::EndUpdate()
{
    show();
    raise();
    ContentShape->ResetCanvas();
    ContentShape->SaveCanvas();
}

void TLegendForm::PaintLines(QPainter &p) const
{
    for (const TLegendLineRec &l : fLines) {
        if (l.Style)
            l.PaintStyle(p);
        else if (l.Symbol)
            l.PaintSymbol(p);
    }
}

// Bottom is the sample's height. The first line of 15 gets top 5 and bottom 20; then ContentHeight
// is 20, and the second gets 25 and 40. QRect keeps the two corner points as given, so Height()
// returns Bottom exactly.
void TLegendForm::AddLine(TLegendLineRec Line, int Bottom)
{
    const int y0 = ContentHeight();
    Line.Rect = QRect(QPoint(8, y0 + 5), QPoint(73, y0 + 5 + Bottom));
    // A repeated positive id drops the new line before a label exists; ids of 0 or below may
    // repeat.
    if (Line.Id > 0)
        for (const TLegendLineRec &l : fLines)
            if (l.Id == Line.Id)
                return;
    auto *label = new QLabel(Line.Caption, ContentPanel);
    // Centred on the sample: for 5 to 20 the middle is 12, and the 15-pixel label starts at 5.
    label->setGeometry(80, (Line.Rect.top() + Line.Rect.bottom()) / 2 - 7, 160, 15);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // A child added to a window already visible stays hidden until it is shown.
    label->show();
    fLines.push_back(std::move(Line));
    const int content = ContentHeight();
    // Two lines of 15 give 40 + 23 + 5 = 68.
    const int h = content + kCapHeight + 5;
    resize(kWidth, h);
    ContentPanel->setGeometry(0, kCapHeight, kWidth, h - kCapHeight);
    ContentShape->setGeometry(0, 0, kWidth, h - kCapHeight);
}

void TLegendForm::AddColor(int _Color, const QString &_Cap, int _ColorId)
{
    auto s = std::make_shared<TSOPolylineStyle>(cgEvery, 3);
    s->SetColBorder(_Color);
    AddLine({_ColorId, _Cap, s, nullptr, 1, {}}, 15);
}

void TLegendForm::Add2Color(int _ColorBorder, int _ColorBgnd, const QString &_Cap, int _ColorId)
{
    auto s = std::make_shared<TSOPolygonStyle>(cgEvery, 3);
    s->SetColBorder(_ColorBorder);
    s->SetColFill(_ColorBgnd);
    AddLine({_ColorId, _Cap, s, nullptr, 1, {}}, 15);
}

// The pointer becomes shared because the records sit in a QVector, whose copies need copyable
// records.
void TLegendForm::AddStyle(const QString &_Cap, std::unique_ptr<TSOBaseStyle> _Style, int _Id)
{
    AddLine({_Id, _Cap, std::shared_ptr<TSOBaseStyle>(std::move(_Style)), nullptr, 1, {}}, 15);
}

// The sample is as tall as the scaled symbol: 40 high at 0.5 gives 20. Only the pointer is kept,
// so the symbol must live through each EndUpdate.
void TLegendForm::AddSymbol(const QString &_Cap, TSymbol *_Symbol, double _Koef, int _Id)
{
    if (!_Symbol)
        return;
    const TRealRect r = _Symbol->GetRect(false, 0, false, false);
    const int h = int(std::lround(std::fabs(r.Bottom - r.Top) * _Koef));
    AddLine({_Id, _Cap, nullptr, _Symbol, _Koef, {}}, h);
}

// The window is freed only later, from the event loop, so without this New would still find it
// open.
void TLegendForm::closeEvent(QCloseEvent *Event)
{
    Legends.Delete(this);
    QWidget::closeEvent(Event);
}

bool TLegendForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == CloseImage && Event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    if (Watched == CapLabel || Watched == CapPanel) {
        auto *m = static_cast<QMouseEvent *>(Event);
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            if (m->button() == Qt::LeftButton) {
                fDragging = true;
                // The offset from the window's corner to the cursor: cursor 500 and window 100
                // keep 400, so a move to 530 puts the window at 130.
                fDragFrom = m->globalPosition().toPoint() - pos();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (fDragging) {
                move(m->globalPosition().toPoint() - fDragFrom);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            fDragging = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------------------------

void TLegends::Prune()
{
    Items.removeIf([](const QPointer<TLegendForm> &p) { return p.isNull(); });
}

void TLegends::Add(TLegendForm *_Form)
{
    Items.append(_Form);
}

// Also drops null entries. The last entry fills the gap and must be examined in turn, hence the
// step back; the order of the windows is not kept.
void TLegends::Delete(TLegendForm *_Form)
{
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (Items[i] == _Form || Items[i].isNull()) {
            Items[i] = Items.last();
            Items.removeLast();
            --i;
        }
}

TLegendForm *TLegends::NewWindow(TObjType _oType, TViewsTypes _vType, int _Id)
{
    TSchemFormBase *owner = ActiveSchemForm();
    if (!owner)
        return nullptr;
    // Pruned first because the count sets the position: with two windows open, the third starts at
    // 2 * (244 + 5) + 5 = 503.
    Prune();
    auto *f = new TLegendForm(owner->DrawArea());
    f->Id = _Id;
    f->Tip = _oType;
    f->ViewType = _vType;
    f->move(int(Items.size()) * (f->width() + 5) + 5, 5);
    Add(f);
    return f;
}

// Looks only at the mode, not the element type. A found window keeps its lines, and AddLine then
// drops repeated positive ids.
TLegendForm *TLegends::FindOrAdd(TObjType _oType, TViewsTypes _vType)
{
    if (!ParamSet.ShowLegends)
        return nullptr;
    Prune();
    for (TLegendForm *f : Items)
        if (f->ViewType == _vType)
            return f;
    return NewWindow(_oType, _vType, 0);
}

TLegendForm *TLegends::New(TObjType _oType, TViewsTypes _vType, int _Id)
{
    if (!ParamSet.ShowLegends)
        return nullptr;
    Prune();
    for (TLegendForm *f : Items)
        if ((_vType != vtNil && f->ViewType == _vType) || (_Id > 0 && f->Id == _Id))
            return nullptr;
    return NewWindow(_oType, _vType, _Id);
}

// Deleting runs the destructor, which calls Delete and moves the last entry into position i, so i
// advances only when nothing was deleted. From A, B, C with A matching, the list becomes C, B and
// C is tested next.
void TLegends::DeleteWhere(const std::function<bool(const TLegendForm &)> &Match)
{
    Prune();
    for (qsizetype i = 0; i < Items.size();) {
        TLegendForm *f = Items[i];
        if (f && Match(*f))
            delete f; // leaves the list; the same position is examined again
        else
            ++i;
    }
}

// Mode legends made by FindOrAdd have id 0, so 0 matches them too.
void TLegends::DeleteById(int _Id)
{
    DeleteWhere([_Id](const TLegendForm &f) { return f.Id == _Id; });
}

void TLegends::DeleteByViewMode(TViewsTypes _VT)
{
    DeleteWhere([_VT](const TLegendForm &f) { return f.ViewType == _VT; });
}

void TLegends::DeleteByTMType(TObjType _Type, int _TMType)
{
    DeleteWhere([_Type, _TMType](const TLegendForm &f) { return f.Tip == _Type && f.TMType == _TMType; });
}

void TLegends::DeleteAll(TObjType _Type)
{
    DeleteWhere([_Type](const TLegendForm &f) { return _Type == obNil || f.Tip == _Type; });
}
