/*
 * Drives the modal print window of a scheme: it collects the visible objects to print, measures
 * them against an origin, divides the area into printer pages and shows a scrollable preview with
 * page borders. PrepareArea is the entry point: it reads the page size, gathers objects and then
 * runs CalcBounds, SetPSRatio and CalcPageGrid in that order, since the grid needs both the bounds
 * and the ratio. Two scales live side by side: fdScale is screen pixels per scheme unit and
 * PSRatio is printer dots per scheme unit, so zooming the preview leaves the page grid alone. Edit
 * boxes feed back through change handlers, which SetBoxText silences when the code itself writes a
 * text.
 */
#include "schematic/PrintSchem.h"
#include "layers/VLLayers.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/WindowPlace.h"
#include "schematic/SchemHooks.h"
#include "schematic/VLBaseSchem.h"
#include "schematic/VLCaptionObject.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace {

constexpr double MetreInches = 2.539998628400741;

// Finds the MemAvailable line, cuts off its 13-character label and takes the first word as
// kilobytes. A value of 8000000 gives 8000000 * 1024 / 2 = 4096000000 bytes.
qint64 AvailableMemoryHalf()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("MemAvailable:")) {
                const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong();
                if (kb > 0)
                    return kb * 1024 / 2;
            }
    }
    // 1 GiB, used when the file can't be opened or holds no positive figure, as on a platform
    // without /proc.
    return qint64(1) << 30;
}

} // namespace

// Value is written only on success, so a caller can preload it with a default and ignore the
// result, as TOriginKeyRepeat::Tick does. Empty text, a fraction or a number beyond int fails.
bool PrintBoxInt(const QString &Text, int &Value)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

// An empty box or a lone minus is a stage of typing a number. The change handlers return on it, so
// no error message appears while the user clears the box to enter a new value.
bool PrintBoxTyping(const QString &Text)
{
    const QString t = Text.trimmed();
    return t.isEmpty() || t == QLatin1String("-");
}

// A drag starts with the middle button or with Shift plus the left one; the modifiers must be
// exactly Shift, so Ctrl+Shift does not count. True tells SchemWindowProc that the event is used
// up.
bool TPreviewDrag::Press(QMouseEvent *Event, QAbstractScrollArea *Box)
{
    // A plain left click takes the focus too, although it starts no drag and returns false below.
    if (Event->button() == Qt::LeftButton)
        Box->setFocus();
    if (!(Event->button() == Qt::LeftButton && Event->modifiers() == Qt::ShiftModifier) && Event->button() != Qt::MiddleButton)
        return false;
    Last = Event->position().toPoint();
    Dragging = true;
    Box->viewport()->setCursor(Qt::SizeAllCursor);
    return true;
}

// Pans by moving the scroll bars against the pointer: 10 pixels to the right lower the horizontal
// value by 10, so the sheet follows the hand. The button and modifier state is checked again on
// each move, not just at the press.
bool TPreviewDrag::Move(QMouseEvent *Event, QAbstractScrollArea *Box)
{
    const bool shiftLeft = Event->buttons() == Qt::LeftButton && Event->modifiers() == Qt::ShiftModifier;
    const bool middle = Event->buttons() == Qt::MiddleButton && Event->modifiers() == Qt::NoModifier;
    if (!Dragging || !(shiftLeft || middle))
        return false;
    const QPoint p = Event->position().toPoint();
    Box->horizontalScrollBar()->setValue(Box->horizontalScrollBar()->value() - (p.x() - Last.x()));
    Box->verticalScrollBar()->setValue(Box->verticalScrollBar()->value() - (p.y() - Last.y()));
    // The next move is measured from here; keeping the press point instead would add the whole
    // distance again on each event.
    Last = p;
    return true;
}

// Ends the drag for either button and still returns false, so the release goes on to the normal
// viewport handling.
bool TPreviewDrag::Release(QMouseEvent *Event, QAbstractScrollArea *Box)
{
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::MiddleButton)
        return false;
    Dragging = false;
    Box->viewport()->unsetCursor();
    return false;
}

// Turns a held arrow key into timer ticks. The first press records the key and starts the timer,
// and Tick does the stepping. True means the edit box must not see the key. Shift is read at the
// press only, so changing it while the key is held leaves the step as it was.
bool TOriginKeyRepeat::KeyEvent(QKeyEvent *Event, QTimer *Timer)
{
    const int key = Event->key();
    if (Event->type() == QEvent::KeyPress) {
        if (key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right && key != Qt::Key_Down)
            return false;
        // Presses repeated by the keyboard are swallowed without touching the state; otherwise
        // each one would restart the slow phase.
        if (!Event->isAutoRepeat()) {
            // every press starts slow again
            Step = Event->modifiers() & Qt::ShiftModifier ? 10 : 1;
            Key = key;
            Count = 0;
            Timer->setInterval(50);
            Timer->start();
        }
        return true;
    }
    // Only the key pressed last can stop the timer. With Left held and Right pressed after it,
    // releasing Left is ignored here and Right goes on repeating.
    if (Key == 0 || key != Key)
        return false;
    // Some platforms send release events during auto-repeat as well; the timer must survive those
    // and stop at the real release.
    if (!Event->isAutoRepeat()) {
        Timer->stop();
        Count = 0;
        Key = 0;
    }
    return true;
}

// Runs on each timer tick while an arrow is held and writes the new number into the box. The box's
// textChanged signal then carries it to OriginEditChange, so this method never touches the origin
// itself.
void TOriginKeyRepeat::Tick(QTimer *Timer, QLineEdit *XBox, QLineEdit *YBox, QPoint Current)
{
    if (Key == 0) {
        Timer->stop();
        return;
    }
    // The first 20 ticks come 50 ms apart, about one second; from the 21st on the interval is 20
    // ms.
    if (++Count > 20)
        Timer->setInterval(20);
    const bool isX = Key == Qt::Key_Left || Key == Qt::Key_Right;
    QLineEdit *box = isX ? XBox : YBox;
    // Left and Up raise the origin. The bounds are kept relative to it, so a larger origin shifts
    // the scheme left or up on the sheet, the way the arrow points.
    const int sign = Key == Qt::Key_Left || Key == Qt::Key_Up ? 1 : -1;
    int v = isX ? Current.x() : Current.y();
    // If the box holds no number, v keeps the current origin and the step starts from there.
    PrintBoxInt(box->text(), v);
    box->setText(QString::number(v + sign * Step));
}

QString PageGridText(const TPageGrid &Grid)
{
    return QStringLiteral("Ширина: %1; Высота: %2; Всего: %3").arg(Grid.ColCount).arg(Grid.RowCount).arg(Grid.ColCount * Grid.RowCount);
}

// Refills both lists with page numbers counted from 1. Clearing drops the user's choice and the
// first added item becomes current, so each recalculation of the grid returns to page 1,1.
void FillPageBoxes(QComboBox *ColBox, QComboBox *RowBox, const TPageGrid &Grid)
{
    ColBox->clear();
    for (int c = 1; c <= Grid.ColCount; ++c)
        ColBox->addItem(QString::number(c));
    RowBox->clear();
    for (int r = 1; r <= Grid.RowCount; ++r)
        RowBox->addItem(QString::number(r));
}

// PageWidth / PSRatio is the page width in scheme units, and dScale turns that into screen pixels.
// With dScale 0.5, two columns, a page of 4000 dots and PSRatio 10 the width is 0.5 * 2 * 4000 /
// 10 + 20 = 420; in a viewport of 300 the scroll maximum is 120.
void SetPreviewScrollRanges(QAbstractScrollArea *Box, double dScale, const TPageGrid &Grid, int PageWidth, int PageHeight,
                            double PSRatio)
{
    // PSRatio is a divisor below, so the old ranges stay until it is positive.
    if (PSRatio <= 0)
        return;
    const int w = int(std::lround(dScale * Grid.ColCount * PageWidth / PSRatio)) + 20;
    const int h = int(std::lround(dScale * Grid.RowCount * PageHeight / PSRatio)) + 20;
    QWidget *vp = Box->viewport();
    QScrollBar *hb = Box->horizontalScrollBar(), *vb = Box->verticalScrollBar();
    hb->setRange(0, std::max(0, w - vp->width()));
    vb->setRange(0, std::max(0, h - vp->height()));
    hb->setPageStep(vp->width());
    vb->setPageStep(vp->height());
}

// Draws the dotted right and bottom edges of the sheets and a "row,column" label in each corner.
// Loops start at 1, so the outer left and top edges get no line.
void PaintPreviewSheets(QPainter &Cnv, double dScale, const TPageGrid &Grid, int PageWidth, int PageHeight, double PSRatio,
                        QPoint Scroll, const QFont &Font)
{
    if (PSRatio <= 0)
        return;
    // Each edge is rounded from its full distance to the origin. Adding up rounded page widths
    // would let the error grow with the column number. SetPreviewScrollRanges uses the same
    // formula, so lines and ranges agree.
    auto P = [&](int c) { return int(std::lround(dScale * c * PageWidth / PSRatio)) - Scroll.x(); };
    auto Q = [&](int r) { return int(std::lround(dScale * r * PageHeight / PSRatio)) - Scroll.y(); };
    Cnv.save();
    Cnv.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
    for (int c = 1; c <= Grid.ColCount; ++c)
        Cnv.drawLine(P(c), Q(0), P(c), Q(Grid.RowCount));
    for (int r = 1; r <= Grid.RowCount; ++r)
        Cnv.drawLine(P(0), Q(r), P(Grid.ColCount), Q(r));
    Cnv.setFont(Font);
    Cnv.setBackgroundMode(Qt::TransparentMode);
    // drawText takes the baseline, so the ascent is added to put the top of the label 2 pixels
    // below the sheet's corner.
    const int ascent = QFontMetrics(Font, Cnv.device()).ascent();
    for (int c = 1; c <= Grid.ColCount; ++c)
        for (int r = 1; r <= Grid.RowCount; ++r)
            Cnv.drawText(P(c - 1) + 2, Q(r - 1) + 2 + ascent, QStringLiteral("%1,%2").arg(r).arg(c));
    Cnv.restore();
}

// Gives printer dots per scheme unit. A positive GeoN wins and PrnScale is then ignored: 600 dpi
// at 1:500 gives about 600 / 2.54 * 100 / 500 = 47.2. Otherwise the percentage applies: 600 dpi
// against a screen resolution of 100 gives 6 at 100% and 3 at 50%.
double PrintRatio(int PrinterDpi, int GeoN, int PrnScale, int RefScreenRes)
{
    if (GeoN > 0)
        return PrinterDpi / MetreInches * 100.0 / GeoN;
    // RefScreenRes is 0 until FormShow has run; it then counts as 100, which also avoids a
    // division by zero.
    return double(PrinterDpi) / (RefScreenRes > 0 ? RefScreenRes : 100) * PrnScale / 100.0;
}

// The bounds must already be relative to the origin, because pages are counted from there and not
// from MinX. With PSRatio 6 and pages of 4000 dots, MaxX 1500 lies at 9000 / 4000 = 2.25 and needs
// 3 columns; MinX 700 lies at 1.05, so the first used column is 2.
TPageGrid ComputePageGrid(int MinX, int MinY, int MaxX, int MaxY, double PSRatio, int PageWidth, int PageHeight)
{
    TPageGrid g;
    // Inverted bounds mean that nothing was measured. Here and for a useless ratio or page size
    // the grid stays as constructed, and nothing is divided by zero.
    if (MinX > MaxX || MinY > MaxY || PSRatio <= 0 || PageWidth <= 0 || PageHeight <= 0)
        return g;
    // Truncating and adding 1 means that an object ending exactly on a page edge takes one more
    // page: 8000 / 4000 gives 3 columns.
    g.ColCount = int(std::trunc(MaxX * PSRatio / PageWidth)) + 1;
    g.RowCount = int(std::trunc(MaxY * PSRatio / PageHeight)) + 1;
    g.FirstCol = int(std::trunc(MinX * PSRatio / PageWidth)) + 1;
    g.FirstRow = int(std::trunc(MinY * PSRatio / PageHeight)) + 1;
    return g;
}

// Counts 4 bytes per pixel in 64 bits, since 40000 by 30000 pixels already need 4800000000 bytes,
// more than an int holds. The result -1 marks a side that is not positive or doesn't fit an int.
qint64 PageImageBytes(qint64 Width, qint64 Height)
{
    if (Width <= 0 || Height <= 0 || Width > INT_MAX || Height > INT_MAX)
        return -1;
    return Width * Height * 4;
}

// Measured once, when the program's globals are initialised, so it does not follow later changes
// in free memory.
qint64 MaxPageImageBytes = AvailableMemoryHalf();

// Kept in a variable so that the modal dialog can be replaced. It changes Printer in place and
// returns false on cancel, in which case SetPrinterBtnClick leaves the page size alone.
std::function<bool(QPrinter &Printer, QWidget *Parent)> PrintSchemPrinterDialog = [](QPrinter &Printer, QWidget *Parent) {
    QPrintDialog d(&Printer, Parent);
    return d.exec() == QDialog::Accepted;
};

// ---------------------------------------------------------------------------------------------
// Preview box
// ---------------------------------------------------------------------------------------------

TPrintPreviewBox::TPrintPreviewBox(TPrintSchemForm *Form) : QAbstractScrollArea(Form), fForm(Form)
{
    setObjectName(QStringLiteral("SBox"));
    // This fill is seen only while PaintPreview skips its own background, that is while fCanPaint
    // is off or PSRatio is not positive.
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, ColorToQColor(16775383));
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(5);
    verticalScrollBar()->setSingleStep(5);
}

void TPrintPreviewBox::paintEvent(QPaintEvent *Event)
{
    QPainter p(viewport());
    fForm->PaintPreview(p, Event->rect());
}

// The form sees viewport events first. When it returns true the base class is bypassed, which is
// why the wheel zooms here instead of scrolling.
bool TPrintPreviewBox::viewportEvent(QEvent *Event)
{
    if (fForm->SchemWindowProc(Event))
        return true;
    return QAbstractScrollArea::viewportEvent(Event);
}

// Nothing is shifted on the screen: PaintPreview reads the scroll positions itself, so a full
// repaint is enough.
void TPrintPreviewBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

// The scroll maximum is the sheet size minus the viewport size, so it has to be renewed with each
// new size.
void TPrintPreviewBox::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    fForm->UpdateScrollRanges();
}

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

TPrintSchemForm::TPrintSchemForm(QWidget *AOwner, TVLBaseSchemForm *Schem) : QDialog(AOwner), fSchem(Schem)
{
    setObjectName(QStringLiteral("PrintSchemForm"));
    setWindowTitle(QStringLiteral("Вельмор - Схема - Печать"));
    setModal(true);
    // Scale before layout: BuildLayout shows fScale in the scale box.
    fScale = fSchem->BASE_SCALE;
    // Screen pixels per metre at 1:fScale, with 0.0254 metres to the inch. At 96 dpi and 1:500
    // this is 96 / 12.7, about 7.56. The same formula must be used wherever fScale changes, as the
    // two always describe one zoom.
    fdScale = ScreenPixelsPerInch() / (fScale * 0.0254);
    fCanPaint = true;
    BuildLayout();
    FormCreate();
}

TPrintSchemForm::~TPrintSchemForm() = default;

// Writes a text without starting the box's change handler. textChanged is emitted inside setText,
// so the handler sees Tag at 1 and returns. A plain setText would make PrepareArea or SetScale
// trigger further recalculation through the boxes they update.
void TPrintSchemForm::SetBoxText(QLineEdit *Edit, const QString &Text)
{
    Edit->setProperty("Tag", 1);
    Edit->setText(Text);
    Edit->setProperty("Tag", 0);
}

// Creates the controls with their starting values and connects the signals only afterwards, so
// that filling the boxes and lists calls no handler.
void TPrintSchemForm::BuildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    FunctPanel = new QWidget(this);
    FunctPanel->setObjectName(QStringLiteral("FunctPanel"));
    auto *panel = new QVBoxLayout(FunctPanel);
    auto group = [&](const QString &Caption) {
        auto *g = new QGroupBox(Caption, FunctPanel);
        panel->addWidget(g);
        return g;
    };
    auto edit = [](QWidget *Parent, const QString &Name, const QString &Hint, const QString &Text) {
        auto *e = new QLineEdit(Text, Parent);
        e->setObjectName(Name);
        e->setToolTip(Hint);
        e->setProperty("Tag", 0);
        return e;
    };

    QGroupBox *scaleG = group(QStringLiteral("Масштаб"));
    auto *scaleL = new QGridLayout(scaleG);
    ScrScaleEdit = edit(scaleG, QStringLiteral("ScrScaleEdit"), QStringLiteral("Масштаб отображения схемы"), QString::number(fScale));
    MakeDigitsField(ScrScaleEdit);
    PrnScaleEdit = edit(scaleG, QStringLiteral("PrnScaleEdit"), QStringLiteral("Масштаб печати схемы"), QStringLiteral("100"));
    PrnScaleUpDown = new QSpinBox(scaleG);
    PrnScaleUpDown->setObjectName(QStringLiteral("PrnScaleUpDown"));
    // The spin box covers a narrower range than the edit beside it, which accepts values up to
    // 32767; PrnScaleEditChange clamps when it copies a value here.
    PrnScaleUpDown->setRange(5, 500);
    PrnScaleUpDown->setValue(100);
    PrnScaleUpDown->setSingleStep(1);
    scaleL->addWidget(new QLabel(QStringLiteral("1 :"), scaleG), 0, 0);
    scaleL->addWidget(ScrScaleEdit, 0, 1, 1, 2);
    scaleL->addWidget(new QLabel(QStringLiteral("%"), scaleG), 1, 0);
    scaleL->addWidget(PrnScaleEdit, 1, 1);
    scaleL->addWidget(PrnScaleUpDown, 1, 2);

    QGroupBox *offG = group(QStringLiteral("Смещение"));
    auto *offL = new QGridLayout(offG);
    XEdit = edit(offG, QStringLiteral("XEdit"), QStringLiteral("Смещение схемы по X (клавиши вверх/вниз, +Shift)"), QStringLiteral("0"));
    YEdit = edit(offG, QStringLiteral("YEdit"), QStringLiteral("Смещение схемы по Y (клавиши вверх/вниз, +Shift)"), QStringLiteral("0"));
    offL->addWidget(new QLabel(QStringLiteral("X"), offG), 0, 0);
    offL->addWidget(XEdit, 0, 1);
    offL->addWidget(new QLabel(QStringLiteral("Y"), offG), 1, 0);
    offL->addWidget(YEdit, 1, 1);

    QGroupBox *geoG = group(QStringLiteral("Гео-масштаб"));
    auto *geoL = new QGridLayout(geoG);
    GeoMashtabCB = new QCheckBox(QStringLiteral("Гео-масштаб"), geoG);
    GeoMashtabCB->setObjectName(QStringLiteral("GeoMashtabCB"));
    GeoMListCB = new QComboBox(geoG);
    GeoMListCB->setObjectName(QStringLiteral("GeoMListCB"));
    // SetPSRatio converts the chosen text with toInt, so items must be plain whole numbers without
    // spaces or separators.
    for (const char *n : {"500", "1000", "2000", "5000", "10000", "20000"})
        GeoMListCB->addItem(QString::fromLatin1(n));
    geoL->addWidget(GeoMashtabCB, 0, 0, 1, 2);
    geoL->addWidget(new QLabel(QStringLiteral("1 :"), geoG), 1, 0);
    geoL->addWidget(GeoMListCB, 1, 1);

    QGroupBox *listG = group(QStringLiteral("Печать листа"));
    auto *listL = new QGridLayout(listG);
    OneListCBox = new QCheckBox(QStringLiteral("Один лист"), listG);
    OneListCBox->setObjectName(QStringLiteral("OneListCBox"));
    RowCBox = new QComboBox(listG);
    RowCBox->setObjectName(QStringLiteral("RowCBox"));
    ColCBox = new QComboBox(listG);
    ColCBox->setObjectName(QStringLiteral("ColCBox"));
    RowLabel = new QLabel(QStringLiteral("строка"), listG);
    ColLabel = new QLabel(QStringLiteral("столбец"), listG);
    listL->addWidget(OneListCBox, 0, 0, 1, 2);
    listL->addWidget(RowLabel, 1, 0);
    listL->addWidget(RowCBox, 1, 1);
    listL->addWidget(ColLabel, 2, 0);
    listL->addWidget(ColCBox, 2, 1);

    KonturGroup = group(QStringLiteral("Выбор контура"));
    auto *kontL = new QHBoxLayout(KonturGroup);
    PredKonturSB = new QPushButton(QStringLiteral("Пред. контур"), KonturGroup);
    NextKonturSB = new QPushButton(QStringLiteral("След. контур"), KonturGroup);
    kontL->addWidget(PredKonturSB);
    kontL->addWidget(NextKonturSB);

    QGroupBox *ramkaG = group(QStringLiteral("Рамка"));
    auto *ramkaL = new QGridLayout(ramkaG);
    RamkaTolEdit = edit(ramkaG, QStringLiteral("RamkaTolEdit"), QString(), QStringLiteral("0"));
    MakeDigitsField(RamkaTolEdit);
    ColorRamkaShape = new QToolButton(ramkaG);
    ColorRamkaShape->setObjectName(QStringLiteral("ColorRamkaShape"));
    ColorRamkaShape->setStyleSheet(QStringLiteral("background-color: #000000"));
    ramkaL->addWidget(new QLabel(QStringLiteral("толщина"), ramkaG), 0, 0);
    ramkaL->addWidget(RamkaTolEdit, 0, 1);
    ramkaL->addWidget(new QLabel(QStringLiteral("цвет"), ramkaG), 1, 0);
    ramkaL->addWidget(ColorRamkaShape, 1, 1);

    ListSizeGroup = group(QStringLiteral("Размер листа"));
    auto *sizeL = new QGridLayout(ListSizeGroup);
    WidthListEdit = edit(ListSizeGroup, QStringLiteral("WidthListEdit"), QString(), QString());
    HeightListEdit = edit(ListSizeGroup, QStringLiteral("HeightListEdit"), QString(), QString());
    SetListSizeCBox = new QCheckBox(QStringLiteral("Задать"), ListSizeGroup);
    SetListSizeCBox->setObjectName(QStringLiteral("SetListSizeCBox"));
    sizeL->addWidget(new QLabel(QStringLiteral("Ширина, пикс"), ListSizeGroup), 0, 0);
    sizeL->addWidget(WidthListEdit, 0, 1);
    sizeL->addWidget(new QLabel(QStringLiteral("Высота, пикс"), ListSizeGroup), 1, 0);
    sizeL->addWidget(HeightListEdit, 1, 1);
    sizeL->addWidget(SetListSizeCBox, 2, 0, 1, 2);

    SetPrinterBtn = new QPushButton(QStringLiteral("Принтер"), FunctPanel);
    StartPrintBtn = new QPushButton(QStringLiteral("Печать"), FunctPanel);
    panel->addWidget(SetPrinterBtn);
    panel->addWidget(StartPrintBtn);
    panel->addStretch(1);
    body->addWidget(FunctPanel);

    SBox = new TPrintPreviewBox(this);
    body->addWidget(SBox, 1);

    SBar1 = new QStatusBar(this);
    PanelBtn = new QToolButton(SBar1);
    PanelBtn->setText(QStringLiteral("<>"));
    PanelBtn->setToolTip(QStringLiteral("Скрыть/показать панель настроек печати"));
    PagesLabel = new QLabel(SBar1);
    PrintPB = new QProgressBar(SBar1);
    PrintPB->setVisible(false);
    root->addWidget(SBar1);

    BtnTimer = new QTimer(this);
    BtnTimer->setInterval(50);

    connect(ScrScaleEdit, &QLineEdit::textChanged, this, [this] { ScrScaleEditChange(); });
    connect(PrnScaleEdit, &QLineEdit::textChanged, this, [this] { PrnScaleEditChange(); });
    // The spin box only passes its value to the edit, whose handler does the work. Comparing first
    // keeps the text as typed when the number is already there.
    connect(PrnScaleUpDown, &QSpinBox::valueChanged, this, [this](int v) {
        if (PrnScaleEdit->text().trimmed() != QString::number(v))
            PrnScaleEdit->setText(QString::number(v));
    });
    connect(XEdit, &QLineEdit::textChanged, this, [this] { OriginEditChange(true); });
    connect(YEdit, &QLineEdit::textChanged, this, [this] { OriginEditChange(false); });
    // The form filters these two boxes to take the arrow keys before the line edit moves its
    // cursor.
    XEdit->installEventFilter(this);
    YEdit->installEventFilter(this);
    connect(BtnTimer, &QTimer::timeout, this, [this] { BtnTimerTimer(); });
    connect(GeoMashtabCB, &QCheckBox::toggled, this, [this] { GeoChanged(); });
    // While the geo scale is off the list has no influence on PSRatio, so no recalculation is
    // needed.
    connect(GeoMListCB, &QComboBox::currentIndexChanged, this, [this] {
        if (GeoMashtabCB->isChecked())
            GeoChanged();
    });
    connect(OneListCBox, &QCheckBox::toggled, this, [this] { OneListClick(); });
    connect(SetListSizeCBox, &QCheckBox::toggled, this, [this] { SetListSizeClick(); });
    connect(PredKonturSB, &QPushButton::clicked, this, [this] { GoKontur(31); });
    connect(NextKonturSB, &QPushButton::clicked, this, [this] { GoKontur(32); });
    connect(SetPrinterBtn, &QPushButton::clicked, this, [this] { SetPrinterBtnClick(); });
    connect(StartPrintBtn, &QPushButton::clicked, this, [this] { StartPrintBtnClick(); });
    connect(ColorRamkaShape, &QToolButton::clicked, this, [this] { ColorRamkaClick(); });
    connect(RamkaTolEdit, &QLineEdit::textChanged, this, [this] { SBox->viewport()->update(); });
    connect(PanelBtn, &QToolButton::clicked, this, [this] { FunctPanel->setVisible(!FunctPanel->isVisible()); });
    // toggled fires only on a change, so the starting state of the page lists has to be set by
    // hand.
    OneListClick();
}

// The contour name is fetched only when the heading is going to be drawn.
void TPrintSchemForm::FormCreate()
{
    X = Y = 0;
    RefScreenRes = 0;
    if (ParamSet.PrintOpt.PrintCurrentKontur && ParamSet.PrintOpt.IsKontCap && ObjectsManadger)
        GetKonturFullName(ObjectsManadger->ActiveKontur.Id, Kontur_Name);
}

void TPrintSchemForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog can be shown more than once; FormShow sets fShown, so placing and preparing happen
    // the first time only.
    if (!fShown) {
        CenterOnMonitor(this, ParamSet.WindMonitors.Print);
        FormShow();
    }
}

void TPrintSchemForm::FormShow()
{
    RefScreenRes = 100;
    SBar1->addWidget(PanelBtn);
    SBar1->addWidget(PagesLabel, 1);
    SBar1->addPermanentWidget(PrintPB);
    PrintPB->setMaximum(10);
    CurrKontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : 0;
    PaperMode = ParamSet.PrintOpt.BW ? opmPrintBW : opmPrint;
    PreviewMode = ParamSet.PrintOpt.BW ? opmScreenBW : opmScreen;
    fDrag = {};
    fPrnScale = 100;
    KonturGroup->setVisible(ParamSet.PrintOpt.PrintCurrentKontur);
    // The sheet size can be given by hand only when printing to a file. Otherwise the tick is
    // removed as well, because PrepareArea takes the size from the boxes whenever it is set.
    ListSizeGroup->setEnabled(ParamSet.PrintOpt.PrintFile);
    if (!ListSizeGroup->isEnabled())
        SetListSizeCBox->setChecked(false);
    // The page size comes from the printer here: the size boxes are still empty and are filled
    // from the result just below.
    ReadPrinter(false);
    SetBoxText(WidthListEdit, QString::number(PageWidth));
    SetBoxText(HeightListEdit, QString::number(PageHeight));
    // Set this late so that handlers fired by the preparation above, such as SetListSizeClick,
    // return at once instead of working on a half-filled window.
    fShown = true;
    PrepareArea();
}

void TPrintSchemForm::closeEvent(QCloseEvent *Event)
{
    X = Y = 0;
    if (ObjectsManadger)
        ObjectsManadger->ClearOperObj();
    QDialog::closeEvent(Event);
}

// Sets the page size in printer dots, from the user's boxes or from the printer. Wrong box
// contents are reported, the boxes get the last valid size back and that size stays in force.
void TPrintSchemForm::ReadPrinter(bool UseBoxes)
{
    // Read on each call because the printer dialog can change it; SetPSRatio depends on the value.
    PrinterRes = Printer.resolution() > 0 ? Printer.resolution() : 600;
    if (UseBoxes) {
        int w = 0, h = 0;
        if (!PrintBoxInt(WidthListEdit->text(), w) || !PrintBoxInt(HeightListEdit->text(), h) || w <= 0 || h <= 0) {
            ShowMessage(QStringLiteral("Некорректное значение размера листа!"));
            SetBoxText(WidthListEdit, QString::number(PageWidth));
            SetBoxText(HeightListEdit, QString::number(PageHeight));
            return;
        }
        PageWidth = w;
        PageHeight = h;
        return;
    }
    QSize page = Printer.pageLayout().paintRectPixels(PrinterRes).size();
    // An empty paint area is replaced by a full A4 sheet at the same resolution.
    if (page.width() <= 0 || page.height() <= 0)
        page = QPageSize(QPageSize::A4).sizePixels(PrinterRes);
    // Takes 200 dots off each dimension, so a paint area 4760 wide gives pages of 4560. The lower
    // limit of 1 keeps the size valid for ComputePageGrid.
    PageWidth = std::max(1, page.width() - 200);
    PageHeight = std::max(1, page.height() - 200);
}

// Collects the objects to print, puts the origin at their upper left corner and rebuilds the page
// grid. Returns false when there is no object manager or nothing countable was found. It resets
// the zoom to BASE_SCALE, so callers that want to keep the user's zoom save it first and restore
// it afterwards.
bool TPrintSchemForm::PrepareArea()
{
    if (!ObjectsManadger)
        return false;
    fScale = fSchem->BASE_SCALE;
    fdScale = ScreenPixelsPerInch() / (fScale * 0.0254);
    ReadPrinter(SetListSizeCBox->isChecked());
    const float savedX = X, savedY = Y;
    // Starts far above the coordinates so that the first object measured can lower it.
    double x = 1e11, y = 1e11;
    // Drops what an earlier call collected; otherwise objects of the previous contour or selection
    // would be painted too.
    ObjectsManadger->ClearOperObj();
    const TPrintOpt &po = ParamSet.PrintOpt;
    // With neither a selection nor a single contour asked for, each visible object of the allowed
    // types is taken.
    const bool all = !po.PrintSel && !po.PrintCurrentKontur;
    bool found = false;
    for (TObjType t : PaintOrder) {
        const TObjTypeParams &p = ObjectsManadger->GetObjsArray(t);
        TSchemObjectsArr *arr = ObjectsManadger->Objects(t);
        if (!arr || !p.AllowInNet(-1))
            continue;
        // These types are collected for printing, but on their own they don't count as something
        // to print: a selection of lines alone ends with the message below. They influence the
        // origin only when everything is printed.
        const bool uncounted = t == obLine || t == obIsoline || t == obKadastr || t == obRoad;
        for (int i = 0; i < arr->Count(); ++i) {
            TSchemObject *o = arr->Elements(i);
            if (!o || !o->IsVisible(nullptr))
                continue;
            if (!all && !((po.PrintSel && o->IsSelected()) || (po.PrintCurrentKontur && o->IdKontur() == CurrKontur)))
                continue;
            const int idx = arr->ElementToOper(o);
            if (!uncounted)
                found = true;
            if (!uncounted || all)
                arr->GetOperLeftMin(idx, x, y);
        }
    }
    if (!found) {
        X = savedX;
        Y = savedY;
        ShowMessage(QStringLiteral("Нет ни одного выделенного объекта!"));
        return false;
    }
    fPrintBgnd = ParamSet.Bgnd.Vector && po.Podl;
    // A corner with a zero coordinate leaves the old origin in place. Otherwise the origin goes 40
    // units above the topmost object: y = 1000 gives Y = 960. The contour heading starts 10 units
    // below that origin.
    if (x != 0 && y != 0) {
        X = float(x);
        Y = float(y - 40);
    } else {
        X = savedX;
        Y = savedY;
    }
    // The boxes show rounded values while X and Y keep their fractions.
    SetBoxText(XEdit, QString::number(qRound(X)));
    SetBoxText(YEdit, QString::number(qRound(Y)));
    CalcBounds();
    SetPSRatio();
    CalcPageGrid();
    // Back to the first sheet; CalcPageGrid has just set the new ranges.
    SBox->horizontalScrollBar()->setValue(0);
    SBox->verticalScrollBar()->setValue(0);
    if (ParamSet.AutoCaptionsPosition)
        if (TCaptionsManadger *cm = CaptionsManadger()) {
            // The scroll maximum plus the viewport size is the whole scrollable extent, so the
            // rectangle reaches past the part now visible.
            const TRect clip{0, 0, SBox->horizontalScrollBar()->maximum() + SBox->viewport()->width(),
                             SBox->verticalScrollBar()->maximum() + SBox->viewport()->height()};
            TSchemViewParams vp = ViewFor(fdScale, qRound(X * PSRatio), qRound(Y * PSRatio), clip, PreviewMode);
            cm->UpdatePositions(vp, true);
        }
    SBox->viewport()->update();
    return true;
}

// Measures the object arrays and stores the result relative to the origin. The skipped types
// cannot add pages by themselves. The list differs from the one in PrepareArea: obKadastr is
// measured here, while obDistance and obGeoLab are not.
void TPrintSchemForm::CalcBounds()
{
    // Inverted limits, so any real coordinate replaces them; if Min still exceeds Max after the
    // loop, nothing was measured.
    MinX = MinY = INT_MAX;
    MaxX = MaxY = INT_MIN;
    for (int t = 0; t < ObjectsManadger->Count(); ++t) {
        const TObjType type = TObjType(t);
        if (type == obLine || type == obDistance || type == obGeoLab || type == obIsoline || type == obRoad)
            continue;
        if (TSchemObjectsArr *arr = ObjectsManadger->Objects(type))
            arr->ChangeGlobBorder(MinX, MinY, MaxX, MaxY);
    }
    if (MinX > MaxX || MinY > MaxY) {
        // nothing counted in the bounds: one page at the corner
        MinX = MinY = MaxX = MaxY = 0;
        return;
    }
    // With X = 1150 a left edge at 1200 becomes 50. OriginEditChange relies on this relative form.
    MinX = int(std::lround(MinX - double(X)));
    MaxX = int(std::lround(MaxX - double(X)));
    MinY = int(std::lround(MinY - double(Y)));
    MaxY = int(std::lround(MaxY - double(Y)));
}

// Zero stands for "no geo scale" and makes PrintRatio use the percentage. PrintPerScreen goes to
// the shared settings and reflects the resolutions alone, without percentage or geo scale.
void TPrintSchemForm::SetPSRatio()
{
    const int geo = GeoMashtabCB->isChecked() ? GeoMListCB->currentText().toInt() : 0;
    PSRatio = PrintRatio(PrinterRes, geo, fPrnScale, RefScreenRes);
    ParamSet.PrintOpt.PrintPerScreen = double(PrinterRes) / (RefScreenRes > 0 ? RefScreenRes : 100);
}

QString TPrintSchemForm::PagesText() const
{
    return PageGridText(Grid);
}

// Renews what depends on the page count: the label, the page lists and the scroll ranges. Bounds,
// PSRatio and page size must be current before the call.
void TPrintSchemForm::CalcPageGrid()
{
    Grid = ComputePageGrid(MinX, MinY, MaxX, MaxY, PSRatio, PageWidth, PageHeight);
    PagesLabel->setText(PagesText());
    FillPageBoxes(ColCBox, RowCBox, Grid);
    UpdateScrollRanges();
}

void TPrintSchemForm::UpdateScrollRanges()
{
    SetPreviewScrollRanges(SBox, fdScale, Grid, PageWidth, PageHeight, PSRatio);
}

// Used when the print scale or the printer changes: the collected objects and the origin stay,
// only the measuring is repeated.
void TPrintSchemForm::Recalc()
{
    CalcBounds();
    SetPSRatio();
    CalcPageGrid();
    SBox->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

TSchemViewParams TPrintSchemForm::ViewFor(double Sc, int DeltaX, int DeltaY, const TRect &Clip, TObjPaintMode Mode) const
{
    // Cnv is not set here; a caller that paints has to assign its painter afterwards, as
    // PaintPreview does.
    TSchemViewParams vp;
    vp.DeltaX = DeltaX;
    vp.DeltaY = DeltaY;
    vp.ClipR = Clip;
    vp.InvRect = Clip;
    vp.iScale = fScale;
    vp.dScale = Sc;
    vp.SetFontScale(fSchem->BASE_SCALE);
    vp.PaintMode = Mode;
    vp.Parent = SBox->viewport();
    return vp;
}

// Painted from back to front: layers, then the background objects, then the scheme objects
// gathered by PrepareArea. Another order would let the layers cover the scheme.
void TPrintSchemForm::PaintContent(const TSchemViewParams &VP, int LayersScale)
{
    if (LayersManadger)
        LayersManadger->Draw(VP, LayersScale);
    if (fPrintBgnd)
        CallHook(SchemHooks.PaintBgndObjects, VP);
    if (ObjectsManadger)
        ObjectsManadger->PaintAllOpers(VP);
}

void TPrintSchemForm::PaintHeading(QPainter &Cnv, double Sc, int Left, int Top, bool Opaque)
{
    const TKontFont kf = ParamSet.PrintOpt.KontFont ? *ParamSet.PrintOpt.KontFont : TKontFont{QStringLiteral("Arial"), 10, 0};
    // Sc is converted back to a scale denominator and compared with BASE_SCALE, so the heading
    // grows with the zoom. If BASE_SCALE were 500, an Sc matching 1:250 gives 2, and a 10 point
    // font at 96 dpi becomes 13.33 * 2, rounded to 27 pixels.
    const double fs = fSchem->BASE_SCALE / (ScreenPixelsPerInch() / (Sc * 0.0254));
    QFont f(kf.Name.isEmpty() ? QStringLiteral("Arial") : kf.Name);
    // A pixel size must be positive, so a strongly reduced heading stops at 1.
    f.setPixelSize(std::max(1, int(std::lround(kf.Size * ScreenPixelsPerInch() / 72.0 * fs))));
    Cnv.save();
    Cnv.setFont(f);
    Cnv.setPen(ColorToQColor(kf.Color));
    Cnv.setBackgroundMode(Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    Cnv.setBackground(Qt::white);
    const QFontMetrics fm(f, Cnv.device());
    // Top means the upper edge of the text, while drawText expects the baseline.
    Cnv.drawText(QPoint(Left, Top + fm.ascent()), Kontur_Name);
    Cnv.restore();
}

// Unreadable text counts as no frame. This is called during painting, where a message box would be
// out of place.
int TPrintSchemForm::RamkaTol() const
{
    int v = 0;
    return PrintBoxInt(RamkaTolEdit->text(), v) ? v : 0;
}

// Paints in two stages: the scheme content, then the page lines and the frame on top of it. The
// second stage runs even while fCanPaint holds the content back.
void TPrintSchemForm::PaintPreview(QPainter &Cnv, const QRect &Invalid)
{
    const int H = SBox->horizontalScrollBar()->value(), V = SBox->verticalScrollBar()->value();
    if (fCanPaint && PSRatio > 0) {
        Cnv.save();
        Cnv.fillRect(Invalid, ColorToQColor(GroupColor(cgEvery, QStringLiteral("WorkPlace"), 0xFFFFFF)));
        Cnv.setClipRect(Invalid);
        // The shift is the origin in pixels plus the scroll position: with fdScale 0.5, X = 100
        // and a scroll of 30 it is 80. The right and bottom of a QRect are inclusive, hence the +
        // 1 for the clip.
        TSchemViewParams vp = ViewFor(fdScale, int(std::lround(fdScale * X + H)), int(std::lround(fdScale * Y + V)),
                                      TRect{Invalid.left(), Invalid.top(), Invalid.right() + 1, Invalid.bottom() + 1}, PreviewMode);
        vp.Cnv = &Cnv;
        PaintContent(vp, fScale);
        if (ParamSet.PrintOpt.PrintCurrentKontur && ParamSet.PrintOpt.IsKontCap)
            PaintHeading(Cnv, fdScale, int(std::lround(fdScale * 10 - H)), int(std::lround(fdScale * 10 - V)), false);
        Cnv.setClipping(false);
        Cnv.restore();
    }
    if (PSRatio <= 0)
        return;
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    PaintPreviewSheets(Cnv, fdScale, Grid, PageWidth, PageHeight, PSRatio, QPoint(H, V), f);
    auto P = [&](int c) { return int(std::lround(fdScale * c * PageWidth / PSRatio)); };
    auto Q = [&](int r) { return int(std::lround(fdScale * r * PageHeight / PSRatio)); };
    Cnv.save();
    // The thickness is in scheme units and follows the zoom, with at least one pixel: 4 at fdScale
    // 0.5 is drawn 2 pixels wide. One frame surrounds the whole grid, not each sheet.
    if (const int tol = RamkaTol(); tol > 0) {
        Cnv.setPen(QPen(ColorToQColor(RamkaColor), std::max(1, int(std::lround(tol * fdScale))), Qt::SolidLine));
        Cnv.setBrush(Qt::NoBrush);
        Cnv.drawRect(QRect(QPoint(-H, -V), QPoint(P(Grid.ColCount) - H, Q(Grid.RowCount) - V)));
    }
    Cnv.restore();
}

// ---------------------------------------------------------------------------------------------
// Scale, mouse, keys
// ---------------------------------------------------------------------------------------------

void TPrintSchemForm::SetScale(int N)
{
    // Zooms the preview around the mouse pointer. A value outside the scheme's limits is ignored
    // without a message, which also covers the first digits of a number still being typed.
    if (!fShown || N < fSchem->MIN_SCALE || N > fSchem->MAX_SCALE)
        return;
    QWidget *vp = SBox->viewport();
    QPoint at = vp->mapFromGlobal(QCursor::pos());
    // With the pointer outside the preview, for example in the scale box, the centre stays fixed
    // instead.
    if (!vp->rect().contains(at))
        at = vp->rect().center();
    const int H = SBox->horizontalScrollBar()->value(), V = SBox->verticalScrollBar()->value();
    // The scheme point under the pointer, which must land on the same pixel afterwards. With
    // fdScale 2, pointer 100 and scroll 300 it is 200; at fdScale 4 the new scroll is 200 * 4 -
    // 100 = 700.
    const double wx = (at.x() + H) / fdScale, wy = (at.y() + V) / fdScale;
    // Content is not painted while the scale and the scroll position disagree.
    fCanPaint = false;
    fScale = N;
    fdScale = ScreenPixelsPerInch() / (fScale * 0.0254);
    setWindowTitle(QStringLiteral("Схема -> Масштаб отображения 1: %1").arg(N));
    // Must precede setValue, which would otherwise cut the new positions to the old maximum.
    UpdateScrollRanges();
    SBox->horizontalScrollBar()->setValue(int(std::lround(wx * fdScale - at.x())));
    SBox->verticalScrollBar()->setValue(int(std::lround(wy * fdScale - at.y())));
    fCanPaint = true;
    vp->update();
    SetBoxText(ScrScaleEdit, QString::number(N));
}

// Handles the wheel and dragging for the preview box; true means that the event goes no further.
// The wheel is swallowed in each case, even when it changes nothing.
bool TPrintSchemForm::SchemWindowProc(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Wheel: {
        auto *w = static_cast<QWheelEvent *>(Event);
        // A wheel event may carry only a horizontal delta, which is then used instead.
        const int d = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        const Qt::KeyboardModifiers m = w->modifiers();
        if (d != 0 && m == Qt::NoModifier && ParamSet.DefParams.dScale > 0) {
            // fScale is a denominator, so turning the wheel back multiplies it and shows more of
            // the scheme: with a factor of 2, 1:500 becomes 1:1000, and forward it becomes 1:250.
            const double s = d < 0 ? fScale * ParamSet.DefParams.dScale : fScale / ParamSet.DefParams.dScale;
            // Checked before the conversion, because a double outside the int range can't be cast
            // meaningfully.
            if (s >= INT_MIN && s <= INT_MAX)
                SetScale(int(std::lround(s)));
        } else if (d != 0 && m == Qt::ShiftModifier) {
            // The spin box limits the result to 5..500 and passes it on to the edit.
            PrnScaleUpDown->setValue(PrnScaleUpDown->value() + (d < 0 ? -5 : 5));
        }
        return true;
    }
    case QEvent::MouseButtonPress:
        return fDrag.Press(static_cast<QMouseEvent *>(Event), SBox);
    case QEvent::MouseMove:
        return fDrag.Move(static_cast<QMouseEvent *>(Event), SBox);
    case QEvent::MouseButtonRelease:
        return fDrag.Release(static_cast<QMouseEvent *>(Event), SBox);
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton;
    default:
        return false;
    }
}

// Returning true for an arrow keeps it from the line edit; other keys reach the box and are typed
// as usual.
bool TPrintSchemForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != XEdit && Watched != YEdit)
        return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease)
        return Arrows.KeyEvent(static_cast<QKeyEvent *>(Event), BtnTimer);
    return false;
}

void TPrintSchemForm::BtnTimerTimer()
{
    Arrows.Tick(BtnTimer, XEdit, YEdit, QPoint(qRound(X), qRound(Y)));
}

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------

void TPrintSchemForm::ScrScaleEditChange()
{
    // A number outside the limits passes this check and is dropped by SetScale; only text that is
    // no number brings the message.
    if (ScrScaleEdit->property("Tag").toInt() != 0 || PrintBoxTyping(ScrScaleEdit->text()))
        return;
    int n = 0;
    if (!PrintBoxInt(ScrScaleEdit->text(), n)) {
        ShowMessage(QStringLiteral("Некорректное значение масштаба отображения!"));
        SetBoxText(ScrScaleEdit, QString::number(fScale));
        return;
    }
    SetScale(n);
}

void TPrintSchemForm::PrnScaleEditChange()
{
    if (!fShown || PrnScaleEdit->property("Tag").toInt() != 0 || PrintBoxTyping(PrnScaleEdit->text()))
        return;
    int n = 0;
    // On a bad value the box goes back to fPrnScale, the last one accepted, and the grid is not
    // touched.
    if (!PrintBoxInt(PrnScaleEdit->text(), n) || n <= 0 || n > SHRT_MAX) {
        ShowMessage(QStringLiteral("Некорректное значение масштаба печати!"));
        SetBoxText(PrnScaleEdit, QString::number(fPrnScale));
        return;
    }
    fPrnScale = n;
    {
        // Without the blocker a typed 700 would set the spin box to 500, and its signal would
        // write 500 back over the text.
        const QSignalBlocker b(PrnScaleUpDown);
        PrnScaleUpDown->setValue(std::clamp(n, 5, 500));
    }
    Recalc();
}

// Applies a typed or stepped origin. The bounds are relative to it, so they are shifted by the
// difference instead of being measured again, which keeps the arrow repeat light.
void TPrintSchemForm::OriginEditChange(bool IsX)
{
    QLineEdit *box = IsX ? XEdit : YEdit;
    if (!fShown || box->property("Tag").toInt() != 0 || PrintBoxTyping(box->text()))
        return;
    int v = 0;
    float &o = IsX ? X : Y;
    if (!PrintBoxInt(box->text(), v)) {
        ShowMessage(IsX ? QStringLiteral("Некорректное значение смещения по Х координате!")
                        : QStringLiteral("Некорректное значение смещения по Y координате!"));
        SetBoxText(box, QString::number(qRound(o)));
        return;
    }
    if (float(v) == o)
        return;
    // Moving X from 100 to 130 gives d = -30, and a MinX of 40 becomes 10.
    const int d = int(std::lround(double(o) - v));
    (IsX ? MinX : MinY) += d;
    (IsX ? MaxX : MaxY) += d;
    o = float(v);
    CalcPageGrid();
    SBox->viewport()->update();
}

void TPrintSchemForm::GeoChanged()
{
    // The percentage plays no part in PrintRatio while a geo scale is set, so its controls are
    // disabled.
    PrnScaleEdit->setEnabled(!GeoMashtabCB->isChecked());
    PrnScaleUpDown->setEnabled(!GeoMashtabCB->isChecked());
    if (fShown)
        Recalc();
}

void TPrintSchemForm::OneListClick()
{
    const bool on = OneListCBox->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(RowCBox), static_cast<QWidget *>(ColCBox), static_cast<QWidget *>(RowLabel),
                       static_cast<QWidget *>(ColLabel)})
        w->setEnabled(on);
}

void TPrintSchemForm::SetListSizeClick()
{
    if (!fShown || !ListSizeGroup->isEnabled())
        return;
    // PrepareArea resets fScale to BASE_SCALE, so the user's zoom is saved here and put back if it
    // differs.
    const int scale = fScale;
    if (PrepareArea() && scale != fScale) {
        SetBoxText(ScrScaleEdit, QString::number(scale));
        SetScale(scale);
    }
}

void TPrintSchemForm::SetPrinterBtnClick()
{
    if (!PrintSchemPrinterDialog(Printer, this))
        return;
    // The new printer decides the page size even when the boxes held a size entered by hand; they
    // are refilled to match.
    ReadPrinter(false);
    SetBoxText(WidthListEdit, QString::number(PageWidth));
    SetBoxText(HeightListEdit, QString::number(PageHeight));
    Recalc();
}

void TPrintSchemForm::ColorRamkaClick()
{
    // The dialog works on a copy, so cancelling leaves the frame colour as it was.
    int c = RamkaColor;
    if (!PickColorDialog(c, this))
        return;
    RamkaColor = c;
    ColorRamkaShape->setStyleSheet(QStringLiteral("background-color: %1").arg(ColorToQColor(c).name()));
    SBox->viewport()->update();
}

// Moves to the neighbouring contour, Mode 31 for the previous and 32 for the next, and prepares it
// for printing. It applies only when a single contour is printed.
void TPrintSchemForm::GoKontur(int Mode)
{
    if (!ParamSet.PrintOpt.PrintCurrentKontur)
        return;
    int next = 0;
    if (!RunShowingErrors([&] { next = KontursCall(CurrKontur, 0, Mode, 0).toInt(); }))
        return;
    // A result below 1 means there is no contour in that direction; the current one stays.
    if (next < 1) {
        ShowMessage(Mode == 32 ? QStringLiteral("Текущий контур является последним!")
                               : QStringLiteral("Текущий контур является начальным!"));
        return;
    }
    X = Y = 0;
    ObjectsManadger->ClearOperObj();
    const QString prn = PrnScaleEdit->text();
    const int scale = fScale;
    // Must be set before PrepareArea, which picks objects by CurrKontur.
    CurrKontur = next;
    fDrag = {};
    SetBoxText(ScrScaleEdit, QString::number(fSchem->Scale()));
    GetKonturFullName(next, Kontur_Name);
    PrepareArea();
    // PrepareArea has reset the zoom, so the one saved above is applied again for the new contour.
    SetBoxText(ScrScaleEdit, QString::number(scale));
    SetScale(scale);
    PrnScaleEdit->setText(prn);
}

void ShowPrintSchemForm(QWidget *Owner)
{
    // Does nothing when the active window is not a scheme of this kind.
    auto *schem = dynamic_cast<TVLBaseSchemForm *>(ActiveSchemForm());
    if (!schem)
        return;
    TPrintSchemForm f(Owner, schem);
    f.exec();
    // Runs however the dialog ended, so the objects collected for printing do not stay behind in
    // the manager.
    if (ObjectsManadger)
        ObjectsManadger->ClearOperObj();
}
