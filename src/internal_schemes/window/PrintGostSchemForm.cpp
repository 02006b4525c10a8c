/*
 * Shows a scheme over a grid of printer sheets and prints it to paper or to EMF, BMP or JPG files.
 * The flow runs one way: printer metrics, scheme bounds and print ratio give Grid, and Grid feeds
 * the page label, the row and column boxes, the scroll ranges, the preview and the print loop.
 * After a change to any of those inputs UpdatePages has to run again, or the preview and the
 * printed sheets part ways. Preview and printing both draw through ViewFor and PrintAll, differing
 * in scale, offset, clip and paint mode. Print options live in the shared ParamSet.PrintOpt, so
 * what is clicked here outlasts the dialog.
 */
#include "internal_schemes/window/PrintGostSchemForm.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLColors.h"
#include "schematic/EmfDevice.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcPrintGost, "velmor.printgost")

constexpr int MinScale = 5;
// Percent limits shared by the spin boxes and by both scale setters, so a value the arrows can
// reach is also one the setters accept.
constexpr int MaxScale = 500;

} // namespace

// Cuts the name twice: the hint to 32 characters, then the caption to 20 plus dots. A 25-character
// name gives a 23-character caption and a full hint; a 40-character name loses its tail in the
// hint too. Exactly 20 characters stay without dots.
TPrinterNameLabel PrinterNameLabel(const QString &DeviceName)
{
    const QString hint = DeviceName.left(32);
    return {hint.size() > 20 ? hint.left(20) + QStringLiteral("...") : hint, hint};
}

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

TPrintGostSchemeForm::TPrintGostSchemeForm(QWidget *AOwner, TGostObjectsManadger *_Manager)
    : QDialog(AOwner), fObjectsManager(_Manager)
{
    setObjectName(QStringLiteral("PrintGostSchemeForm"));
    setWindowTitle(QStringLiteral("Печать - элементы схемы"));
    setModal(true);
    ScreenRes = RoundToInt(ScreenPixelsPerInch());
    // Black-and-white is read once here, so a later change of the setting does not reach a dialog
    // that is already open.
    PrintMode = ParamSet.PrintOpt.BW ? opmPrintBW : opmPrint;
    PreviewMode = ParamSet.PrintOpt.BW ? opmScreenBW : opmScreen;
    // The scheme's top left corner becomes the origin, so printing starts at the drawing and not
    // at scheme zero. Infinite or inverted bounds are skipped, and X0 and Y0 then keep their
    // initial values.
    const TRealRect r = fObjectsManager->GetCoverRect();
    if (std::isfinite(r.Left) && std::isfinite(r.Top) && r.Left <= r.Right && r.Top <= r.Bottom) {
        X0 = float(r.Left);
        Y0 = float(r.Top);
    }
    BuildLayout();
}

TPrintGostSchemeForm::~TPrintGostSchemeForm() = default;

// Writes a box from code. setText emits textChanged at once, and fWriting makes the change
// handlers return, so a value put back by the program is not taken for user input.
void TPrintGostSchemeForm::SetBoxText(QLineEdit *Edit, int Value)
{
    fWriting = true;
    Edit->setText(QString::number(Value));
    fWriting = false;
}

void TPrintGostSchemeForm::BuildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);
    auto *panelW = new QWidget(this);
    auto *panel = new QVBoxLayout(panelW);
    auto edit = [](QWidget *Parent, const char *Name, const QString &Hint, const QString &Text) {
        auto *e = new QLineEdit(Text, Parent);
        e->setObjectName(QString::fromLatin1(Name));
        e->setToolTip(Hint);
        return e;
    };
    // Squeezed to 18 pixels, the spin box shows little more than its arrows; the number is typed
    // in the line edit beside it. Its range also clamps the wheel steps made in SchemWindowProc.
    auto upDown = [](QWidget *Parent, const char *Name) {
        auto *u = new QSpinBox(Parent);
        u->setObjectName(QString::fromLatin1(Name));
        u->setRange(MinScale, MaxScale);
        u->setSingleStep(5);
        u->setValue(100);
        u->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        u->setMaximumWidth(18);
        return u;
    };

    auto *scaleGB = new QGroupBox(QStringLiteral(" Масштаб, % "), panelW);
    scaleGB->setObjectName(QStringLiteral("ScaleGB"));
    auto *scaleL = new QGridLayout(scaleGB);
    ScrScaleEdit = edit(scaleGB, "ScrScaleEdit", QStringLiteral("Масштаб отображения схемы"), QStringLiteral("100"));
    ScrScaleUpDown = upDown(scaleGB, "ScrScaleUpDown");
    PrnScaleEdit = edit(scaleGB, "PrnScaleEdit", QStringLiteral("Масштаб печати схемы"), QStringLiteral("100"));
    PrnScaleUpDown = upDown(scaleGB, "PrnScaleUpDown");
    scaleL->addWidget(new QLabel(QStringLiteral("Отображение"), scaleGB), 0, 0);
    scaleL->addWidget(ScrScaleEdit, 0, 1);
    scaleL->addWidget(ScrScaleUpDown, 0, 2);
    scaleL->addWidget(new QLabel(QStringLiteral("Печать"), scaleGB), 1, 0);
    scaleL->addWidget(PrnScaleEdit, 1, 1);
    scaleL->addWidget(PrnScaleUpDown, 1, 2);
    panel->addWidget(scaleGB);

    auto *offGB = new QGroupBox(QStringLiteral("Смещение"), panelW);
    offGB->setObjectName(QStringLiteral("SmeschenieGB"));
    auto *offL = new QGridLayout(offGB);
    XEdit = edit(offGB, "XEdit", QStringLiteral("Смещение схемы по X (клавиши вверх/вниз, +Shift)"), QStringLiteral("0"));
    YEdit = edit(offGB, "YEdit", QStringLiteral("Смещение схемы по Y (клавиши вверх/вниз, +Shift)"), QStringLiteral("0"));
    offL->addWidget(new QLabel(QStringLiteral("X"), offGB), 0, 0);
    offL->addWidget(XEdit, 0, 1);
    offL->addWidget(new QLabel(QStringLiteral("Y"), offGB), 1, 0);
    offL->addWidget(YEdit, 1, 1);
    panel->addWidget(offGB);

    auto *pagesGB = new QGroupBox(QStringLiteral("Печать листа"), panelW);
    pagesGB->setObjectName(QStringLiteral("PagesGB"));
    auto *pagesL = new QGridLayout(pagesGB);
    OneListCBox = new QCheckBox(QStringLiteral("Один лист "), pagesGB);
    OneListCBox->setObjectName(QStringLiteral("OneListCBox"));
    RowCBox = new QComboBox(pagesGB);
    RowCBox->setObjectName(QStringLiteral("RowCBox"));
    ColCBox = new QComboBox(pagesGB);
    ColCBox->setObjectName(QStringLiteral("ColCBox"));
    pagesL->addWidget(OneListCBox, 0, 0, 1, 2);
    pagesL->addWidget(new QLabel(QStringLiteral("строка"), pagesGB), 1, 0);
    pagesL->addWidget(RowCBox, 1, 1);
    pagesL->addWidget(new QLabel(QStringLiteral("столбец"), pagesGB), 2, 0);
    pagesL->addWidget(ColCBox, 2, 1);
    panel->addWidget(pagesGB);

    auto *fileGB = new QGroupBox(QStringLiteral("Печать в файл"), panelW);
    fileGB->setObjectName(QStringLiteral("GroupBox17"));
    auto *fileL = new QVBoxLayout(fileGB);
    PrintFileCB = new QCheckBox(QStringLiteral("Печать в файл"), fileGB);
    PrintFileCB->setObjectName(QStringLiteral("PrintFileCB"));
    PrintFileCB->setToolTip(QStringLiteral("Печать будет производиться в графический файл"));
    FilePrintFormatCB = new QComboBox(fileGB);
    FilePrintFormatCB->setObjectName(QStringLiteral("FilePrintFormatCB"));
    // The order matters: the item's index is what gets stored in PrintOpt.FileFormat and what
    // PrintFileKind receives.
    FilePrintFormatCB->addItems({QStringLiteral("EMF"), QStringLiteral("BMP"), QStringLiteral("JPG")});
    PagesPrintCB = new QCheckBox(QStringLiteral("Разбить на страницы"), fileGB);
    PagesPrintCB->setObjectName(QStringLiteral("PagesPrintCB"));
    PagesPrintCB->setToolTip(QStringLiteral("Будет производиться разбивка на страницы"));
    fileL->addWidget(PrintFileCB);
    fileL->addWidget(FilePrintFormatCB);
    fileL->addWidget(PagesPrintCB);
    panel->addWidget(fileGB);

    auto *prnGB = new QGroupBox(QStringLiteral("Принтер"), panelW);
    prnGB->setObjectName(QStringLiteral("GroupBox1"));
    auto *prnL = new QGridLayout(prnGB);
    Label6 = new QLabel(QStringLiteral("Не выбран"), prnGB);
    Label6->setObjectName(QStringLiteral("Label6"));
    QFont bold = Label6->font();
    bold.setBold(true);
    Label6->setFont(bold);
    // Tag 1 means that no printer has been chosen. PrintBtnClick refuses paper output while it
    // stands, and ChoosePrinterBtnClick sets it to 0.
    Label6->setProperty("Tag", 1);
    ChoosePrinterBtn = new QPushButton(QStringLiteral("Выбрать"), prnGB);
    ChoosePrinterBtn->setObjectName(QStringLiteral("ChoosePrinterBtn"));
    ChoosePrinterBtn->setToolTip(QStringLiteral("Свойства принтера"));
    prnL->addWidget(new QLabel(QStringLiteral("Принтер:"), prnGB), 0, 0);
    prnL->addWidget(Label6, 0, 1);
    prnL->addWidget(ChoosePrinterBtn, 1, 0, 1, 2);
    panel->addWidget(prnGB);

    PrintBtn = new QPushButton(QStringLiteral("Печать"), panelW);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    panel->addWidget(PrintBtn);
    panel->addStretch(1);
    body->addWidget(panelW);

    SBox = new QAbstractScrollArea(this);
    SBox->setObjectName(QStringLiteral("SBox"));
    SBox->setFrameShape(QFrame::NoFrame);
    // Qt does not erase the background of an opaque widget, so PaintPreview has to fill the
    // invalid area itself.
    SBox->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SBox->setFocusPolicy(Qt::StrongFocus);
    SBox->horizontalScrollBar()->setSingleStep(5);
    SBox->verticalScrollBar()->setSingleStep(5);
    SBox->setMinimumSize(300, 200);
    // Painting, wheel and mouse events go to the viewport and not to SBox, so the filter sits
    // there and passes them to SchemWindowProc.
    SBox->viewport()->installEventFilter(this);
    body->addWidget(SBox, 1);

    SBar1 = new QStatusBar(this);
    SBar1->setSizeGripEnabled(false);
    PagesLabel = new QLabel(SBar1);
    PagesLabel->setMinimumWidth(200);
    PrintPB = new QProgressBar(SBar1);
    PrintPB->setFixedSize(134, 17);
    PrintPB->setTextVisible(false);
    SBar1->addWidget(PagesLabel);
    SBar1->addWidget(new QLabel(QStringLiteral("Статус печати:"), SBar1));
    SBar1->addWidget(PrintPB);
    SBar1->addWidget(new QLabel(SBar1), 1);
    root->addWidget(SBar1);

    BtnTimer = new QTimer(this);
    // Twenty ticks a second for the arrow keys of the position boxes. The timer is not started
    // here; it is handed to Arrows with each key event.
    BtnTimer->setInterval(50);

    // The boxes show the user's print settings; clicking them writes the settings.
    const TPrintOpt &po = ParamSet.PrintOpt;
    // The controls are filled before the signals are connected, so loading the settings cannot
    // write them back.
    PrintFileCB->setChecked(po.PrintFile);
    // A stored format outside the list is pulled to its nearest end: 7 selects index 2, and -1
    // selects index 0.
    FilePrintFormatCB->setCurrentIndex(std::clamp(int(po.FileFormat), 0, 2));
    PagesPrintCB->setChecked(po.OnPages);
    // Called directly to set the starting state: the box begins unchecked, so the row and column
    // lists begin disabled.
    OneListCBoxClick();
    FilePrintFormatCB->setEnabled(po.PrintFile);
    PagesPrintCB->setEnabled(po.PrintFile);

    // Both signals reach one handler: false means the text may still be half typed, true means the
    // input is over and a bad value has to be replaced.
    connect(ScrScaleEdit, &QLineEdit::textChanged, this, [this] { ScrScaleEditChange(false); });
    connect(ScrScaleEdit, &QLineEdit::editingFinished, this, [this] { ScrScaleEditChange(true); });
    connect(PrnScaleEdit, &QLineEdit::textChanged, this, [this] { PrnScaleEditChange(false); });
    connect(PrnScaleEdit, &QLineEdit::editingFinished, this, [this] { PrnScaleEditChange(true); });
    // An arrow click takes the same path as typing: 100 to 105 writes "105" into the edit, whose
    // handler calls SetScale. SetScale sets the spin box with its signals blocked, which ends the
    // loop.
    connect(ScrScaleUpDown, &QSpinBox::valueChanged, this, [this](int v) { ScrScaleEdit->setText(QString::number(v)); });
    connect(PrnScaleUpDown, &QSpinBox::valueChanged, this, [this](int v) { PrnScaleEdit->setText(QString::number(v)); });
    connect(XEdit, &QLineEdit::textChanged, this, [this] { XYEditChange(true); });
    connect(YEdit, &QLineEdit::textChanged, this, [this] { XYEditChange(false); });
    XEdit->installEventFilter(this);
    YEdit->installEventFilter(this);
    connect(BtnTimer, &QTimer::timeout, this, [this] { BtnTimerTimer(); });
    connect(OneListCBox, &QCheckBox::clicked, this, [this] { OneListCBoxClick(); });
    connect(PrintFileCB, &QCheckBox::clicked, this, [this] { PrintFileCBClick(); });
    connect(PagesPrintCB, &QCheckBox::clicked, this, [this] { PagesPrintCBClick(); });
    // activated comes from a user's choice and not from setCurrentIndex, so the setting changes
    // only when the user picks a format.
    connect(FilePrintFormatCB, &QComboBox::activated, this, [](int i) { ParamSet.PrintOpt.FileFormat = i; });
    connect(ChoosePrinterBtn, &QPushButton::clicked, this, [this] { ChoosePrinterBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
}

void TPrintGostSchemeForm::showEvent(QShowEvent *Event)
{
    // A show event can come more than once, for instance after the window was minimised; fShown
    // keeps the first-time setup from running again.
    QDialog::showEvent(Event);
    if (!fShown)
        FormShow();
}

void TPrintGostSchemeForm::FormShow()
{
    // Until this flag is set, SetScale and XYEditChange ignore their input.
    fShown = true;
    InitPrinter();
}

void TPrintGostSchemeForm::closeEvent(QCloseEvent *Event)
{
    // The timer and the held key are cleared together, so an arrow still pressed at closing cannot
    // go on moving the origin.
    BtnTimer->stop();
    Arrows.Key = 0;
    X0 = Y0 = 0;
    QDialog::closeEvent(Event);
}

// ---------------------------------------------------------------------------------------------
// Sheets
// ---------------------------------------------------------------------------------------------

void TPrintGostSchemeForm::ReadPrinter()
{
    // Falls back to 600 dpi, and below to an A4 page, when the printer reports nothing usable, so
    // the later divisions and the grid have positive sizes to work with.
    PrinterRes = Printer.resolution() > 0 ? Printer.resolution() : 600;
    QSize page = Printer.pageLayout().paintRectPixels(PrinterRes).size();
    if (page.width() <= 0 || page.height() <= 0)
        page = QPageSize(QPageSize::A4).sizePixels(PrinterRes);
    // Takes 200 printer pixels off each dimension: a paint area of 4800 x 6900 leaves a sheet of
    // 4600 x 6700. PrintPage adds the same 200 back when it creates a file picture, so the two
    // numbers must change together.
    PageW = std::max(1, page.width() - 200);
    PageH = std::max(1, page.height() - 200);
}

// Recomputes everything from the printer up and returns the preview to its top left corner. The
// order is fixed: the ratio needs both resolutions, and the grid needs the bounds, the ratio and
// the page size.
void TPrintGostSchemeForm::InitPrinter()
{
    ReadPrinter();
    SetBoxText(XEdit, RoundToInt(X0));
    SetBoxText(YEdit, RoundToInt(Y0));
    ScreenRes = RoundToInt(ScreenPixelsPerInch());
    GetMaxXY();
    SetPSRatio();
    UpdatePages();
    SBox->horizontalScrollBar()->setValue(0);
    SBox->verticalScrollBar()->setValue(0);
    SBox->viewport()->update();
}

// Stores the scheme's bounds relative to the origin. With a cover from 100 to 500 and X0 at 100,
// MinX is 0 and MaxX is 400. MoveOrigin relies on this relative form.
void TPrintGostSchemeForm::GetMaxXY()
{
    const TRealRect r = fObjectsManager->GetCoverRect();
    int l = 0, t = 0, rt = 0, b = 0;
    if (r.Left <= r.Right && r.Top <= r.Bottom && TryRoundToInt(r.Left - X0, l) && TryRoundToInt(r.Top - Y0, t)
        && TryRoundToInt(r.Right - X0, rt) && TryRoundToInt(r.Bottom - Y0, b)) {
        // The members are written after all four conversions succeed, so they never hold a mix of
        // old and new bounds.
        MinX = l;
        MinY = t;
        MaxX = rt;
        MaxY = b;
    } else {
        // nothing to print: one sheet at the origin
        MinX = MinY = MaxX = MaxY = 0;
    }
}

void TPrintGostSchemeForm::SetPSRatio()
{
    // PSRatio, which includes the print scale, converts scheme units to printer pixels.
    // PrintPerScreen below leaves the scale out: 600 dpi over 96 gives 6.25 at any print scale.
    PSRatio = PrintRatio(PrinterRes, 0, fPrnScale, ScreenRes);
    ParamSet.PrintOpt.PrintPerScreen = double(PrinterRes) / (ScreenRes > 0 ? ScreenRes : 96);
}

QString TPrintGostSchemeForm::PagesText() const
{
    return PageGridText(Grid);
}

void TPrintGostSchemeForm::UpdatePages()
{
    // Run this after any change to the bounds, the ratio or the page size. Grid comes first
    // because the label, the lists and the scroll ranges are all taken from it.
    Grid = ComputePageGrid(MinX, MinY, MaxX, MaxY, PSRatio, PageW, PageH);
    PagesLabel->setText(PagesText());
    FillPageBoxes(ColCBox, RowCBox, Grid);
    UpdateScrollRanges();
}

void TPrintGostSchemeForm::UpdateScrollRanges()
{
    SetPreviewScrollRanges(SBox, fdScale, Grid, PageW, PageH, PSRatio);
}

bool TPrintGostSchemeForm::SetPrnScale(int Value)
{
    // Out of range returns false and changes nothing; PrnScaleEditChange uses that answer to
    // decide whether to wait or complain.
    if (Value < MinScale || Value > MaxScale)
        return false;
    fPrnScale = Value;
    {
        // Without the blocker the spin box would write its value back into the edit the user is
        // typing in.
        const QSignalBlocker b(PrnScaleUpDown);
        PrnScaleUpDown->setValue(Value);
    }
    // The whole setup runs again, so a new print scale also scrolls the preview back to the start.
    InitPrinter();
    return true;
}

void TPrintGostSchemeForm::MoveOrigin(bool IsX, int Value)
{
    float &o = IsX ? X0 : Y0;
    if (float(Value) == o)
        return;
    // The bounds are relative to the origin, so they shift by the old origin minus the new one.
    // Moving X0 from 100 to 80 gives d = 20, and bounds of 0..400 become 20..420. The scheme is
    // not measured again.
    const int d = RoundToInt(double(o) - Value);
    (IsX ? MinX : MinY) += d;
    (IsX ? MaxX : MaxY) += d;
    o = float(Value);
    UpdatePages();
    SBox->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------------------------

TSchemViewParams TPrintGostSchemeForm::ViewFor(QPainter *Cnv, double Sc, int DeltaX, int DeltaY, const TRect &Clip,
                                               TObjPaintMode Mode) const
{
    // Shared by the preview and the printed sheets. The offsets are in device pixels, already
    // scaled, while Sc is pixels per scheme unit; iScale holds the same scale in percent, so 6.25
    // becomes 625.
    TSchemViewParams vp;
    vp.Cnv = Cnv;
    vp.DeltaX = DeltaX;
    vp.DeltaY = DeltaY;
    vp.ClipR = Clip;
    vp.InvRect = Clip;
    vp.iScale = RoundToInt(Sc * 100);
    vp.dScale = Sc;
    vp.fontScale = Sc;
    vp.PaintMode = Mode;
    vp.Parent = SBox->viewport();
    return vp;
}

void TPrintGostSchemeForm::PaintPreview(QPainter &Cnv, const QRect &Invalid)
{
    const int H = SBox->horizontalScrollBar()->value(), V = SBox->verticalScrollBar()->value();
    // While SetScale is changing scale and scroll positions, fCanPaint is false and the scheme is
    // left out, since the two do not match yet.
    if (fCanPaint) {
        Cnv.save();
        Cnv.fillRect(Invalid, ColorToQColor(GroupColor(cgEvery, QStringLiteral("WorkPlace"), 0xFFFFFF)));
        Cnv.setClipRect(Invalid);
        // A scheme point x appears at fdScale * (x - X0) - H, hence the offset fdScale * X0 + H.
        // QRect::right() is the last pixel inside, so 1 is added to get an exclusive edge: a width
        // of 100 from 0 gives 99, then 100.
        const TSchemViewParams vp = ViewFor(&Cnv, fdScale, RoundToInt(fdScale * X0 + H), RoundToInt(fdScale * Y0 + V),
                                            TRect{Invalid.left(), Invalid.top(), Invalid.right() + 1, Invalid.bottom() + 1},
                                            PreviewMode);
        fObjectsManager->PrintAll(vp);
        Cnv.restore();
    }
    // The sheet sizes below are divided by the ratio.
    if (PSRatio <= 0)
        return;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    PaintPreviewSheets(Cnv, fdScale, Grid, PageW, PageH, PSRatio, QPoint(H, V), f);
    // Printer pixels over PSRatio give scheme units, and fdScale turns those into screen pixels.
    // Two columns of 4600 at a ratio of 6.25 and a scale of 0.5 end at 736.
    const int right = int(std::lround(fdScale * Grid.ColCount * PageW / PSRatio)), bottom = int(std::lround(fdScale * Grid.RowCount * PageH / PSRatio));
    Cnv.save();
    Cnv.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    Cnv.setBrush(Qt::NoBrush);
    Cnv.drawRect(QRect(QPoint(-H, -V), QPoint(right - H, bottom - V)));
    Cnv.restore();
}

// Changes the display scale while keeping the scheme point under the cursor in place. Calls before
// the first show and values outside 5..500 are ignored.
void TPrintGostSchemeForm::SetScale(int Value)
{
    if (!fShown || Value < MinScale || Value > MaxScale)
        return;
    QWidget *vp = SBox->viewport();
    QPoint at = vp->mapFromGlobal(QCursor::pos());
    // When the scale is typed or clicked in the panel the cursor is outside the preview, and the
    // centre is held instead.
    if (!vp->rect().contains(at))
        at = vp->rect().center();
    QScrollBar *hb = SBox->horizontalScrollBar(), *vb = SBox->verticalScrollBar();
    // the view point under the cursor before and after the change
    const double bx = (at.x() + hb->value()) / fdScale + X0, by = (at.y() + vb->value()) / fdScale + Y0;
    fCanPaint = false;
    fScale = Value;
    fdScale = Value / 100.0;
    setWindowTitle(QStringLiteral("Схема -> Масштаб отображения 1 : ") + QString::number(fScale / 100.0));
    // The ranges must follow the new scale before the positions are set, or the scroll bars would
    // clamp the new values to the old limits.
    UpdateScrollRanges();
    const double ax = (at.x() + hb->value()) / fdScale + X0, ay = (at.y() + vb->value()) / fdScale + Y0;
    // The drift in scheme units times the new scale is the correction in pixels. Going from 100%
    // to 200% with the cursor at 200, no scroll and X0 = 0: bx = 200, ax = 100, so the bar moves
    // to 200, and (200 + 200) / 2 is 200 again. Near the ends the bar clamps and the point may
    // shift.
    hb->setValue(hb->value() - RoundToInt(fdScale * (ax - bx)));
    vb->setValue(vb->value() - RoundToInt(fdScale * (ay - by)));
    fCanPaint = true;
    {
        const QSignalBlocker b(ScrScaleUpDown);
        ScrScaleUpDown->setValue(Value);
    }
    vp->update();
}

// Returning true keeps the event from the scroll area. Resize returns false because the scroll
// area still has its own handling to do.
bool TPrintGostSchemeForm::SchemWindowProc(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Paint: {
        QPainter p(SBox->viewport());
        PaintPreview(p, static_cast<QPaintEvent *>(Event)->rect());
        return true;
    }
    case QEvent::Resize:
        UpdateScrollRanges();
        return false;
    case QEvent::Wheel: {
        auto *w = static_cast<QWheelEvent *>(Event);
        // Some platforms report a wheel turned with a modifier key as horizontal, so the x delta
        // is used when y is zero.
        const int d = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        // Each event steps by 5 percent whatever the size of its delta. The step goes through the
        // spin box, which clamps it: 498 plus 5 becomes 500.
        const int step = d < 0 ? -5 : 5;
        if (d != 0 && w->modifiers() == Qt::NoModifier)
            ScrScaleUpDown->setValue(ScrScaleUpDown->value() + step);
        else if (d != 0 && w->modifiers() == Qt::ShiftModifier)
            PrnScaleUpDown->setValue(PrnScaleUpDown->value() + step);
        return true;
    }
    case QEvent::MouseButtonPress:
        fDrag.Press(static_cast<QMouseEvent *>(Event), SBox);
        return true;
    case QEvent::MouseMove:
        fDrag.Move(static_cast<QMouseEvent *>(Event), SBox);
        return true;
    case QEvent::MouseButtonRelease:
        fDrag.Release(static_cast<QMouseEvent *>(Event), SBox);
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Boxes and keys
// ---------------------------------------------------------------------------------------------

bool TPrintGostSchemeForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == SBox->viewport())
        return SchemWindowProc(Event);
    // the arrow keys of the position boxes
    if ((Watched == XEdit || Watched == YEdit) && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease))
        return Arrows.KeyEvent(static_cast<QKeyEvent *>(Event), BtnTimer);
    return QDialog::eventFilter(Watched, Event);
}

// Applies a display scale as it is typed. For "150" the 1 is below the minimum and waits, 15 is
// applied, then 150. When input ends on an unfinished or out-of-range value, the last good scale
// returns without a message.
void TPrintGostSchemeForm::ScrScaleEditChange(bool Finished)
{
    if (fWriting)
        return;
    const QString text = ScrScaleEdit->text();
    int v = 0;
    if (PrintBoxTyping(text)) {
        if (Finished)
            SetBoxText(ScrScaleEdit, fScale);
        return;
    }
    if (!PrintBoxInt(text, v)) {
        ShowMessage(QStringLiteral("Некорректное значение масштаба отображения!"));
        SetBoxText(ScrScaleEdit, fScale);
        return;
    }
    if (v >= MinScale && v <= MaxScale)
        SetScale(v);
    else if (Finished)
        SetBoxText(ScrScaleEdit, fScale);
}

// Like the display box, but a number out of range at the end of input brings a message. An
// unchanged value returns early, so merely leaving the box does not rerun InitPrinter and lose the
// scroll position.
void TPrintGostSchemeForm::PrnScaleEditChange(bool Finished)
{
    if (fWriting)
        return;
    const QString text = PrnScaleEdit->text();
    int v = 0;
    if (PrintBoxTyping(text)) {
        if (Finished)
            SetBoxText(PrnScaleEdit, fPrnScale);
        return;
    }
    if (!PrintBoxInt(text, v)) {
        ShowMessage(QStringLiteral("Некорректное значение масштаба печати!"));
        SetBoxText(PrnScaleEdit, fPrnScale);
        return;
    }
    // a value on its way to a valid one waits for the end of the input
    if (v == fPrnScale || SetPrnScale(v) || !Finished)
        return;
    ShowMessage(QStringLiteral("Некорректное значение масштаба печати!"));
    SetBoxText(PrnScaleEdit, fPrnScale);
}

// Moves the origin with every complete number typed; there is no range check here. Text that is
// not a number is replaced by the current origin after the message.
void TPrintGostSchemeForm::XYEditChange(bool IsX)
{
    QLineEdit *box = IsX ? XEdit : YEdit;
    if (fWriting || !fShown || PrintBoxTyping(box->text()))
        return;
    int v = 0;
    if (!PrintBoxInt(box->text(), v)) {
        ShowMessage(IsX ? QStringLiteral("Некорректное значение смещения по Х координате!")
                        : QStringLiteral("Некорректное значение смещения по Y координате!"));
        SetBoxText(box, RoundToInt(IsX ? X0 : Y0));
        return;
    }
    MoveOrigin(IsX, v);
}

void TPrintGostSchemeForm::BtnTimerTimer()
{
    // Passes the current origin as whole numbers. Any text change in the two boxes comes back
    // through XYEditChange and from there into MoveOrigin.
    Arrows.Tick(BtnTimer, XEdit, YEdit, QPoint(RoundToInt(X0), RoundToInt(Y0)));
}

void TPrintGostSchemeForm::OneListCBoxClick()
{
    // The choice of a single sheet is not stored in the settings, unlike the file options below.
    RowCBox->setEnabled(OneListCBox->isChecked());
    ColCBox->setEnabled(OneListCBox->isChecked());
}

void TPrintGostSchemeForm::PrintFileCBClick()
{
    ParamSet.PrintOpt.PrintFile = PrintFileCB->isChecked();
    FilePrintFormatCB->setEnabled(PrintFileCB->isChecked());
    PagesPrintCB->setEnabled(PrintFileCB->isChecked());
}

void TPrintGostSchemeForm::PagesPrintCBClick()
{
    ParamSet.PrintOpt.OnPages = PagesPrintCB->isChecked();
}

void TPrintGostSchemeForm::ChoosePrinterBtnClick()
{
    // A cancelled dialog leaves the label, its Tag and the grid as they were.
    if (!PrintSchemPrinterDialog(Printer, this))
        return;
    QString name = Printer.printerName();
    // PDF output may carry no printer name, and the label would otherwise be blank.
    if (name.isEmpty() && Printer.outputFormat() == QPrinter::PdfFormat)
        name = QStringLiteral("PDF");
    const TPrinterNameLabel l = PrinterNameLabel(name);
    Label6->setText(l.Caption);
    Label6->setToolTip(l.Hint);
    Label6->setProperty("Tag", 0);
    // The same recalculation as InitPrinter, but without rewriting the position boxes or scrolling
    // to the start, so the preview stays where the user left it.
    ReadPrinter();
    ScreenRes = RoundToInt(ScreenPixelsPerInch());
    GetMaxXY();
    SetPSRatio();
    UpdatePages();
    SBox->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------------

void TPrintGostSchemeForm::PrintBtnClick()
{
    const TPrintOpt &po = ParamSet.PrintOpt;
    // File output needs no chosen printer; its page size comes from whatever ReadPrinter last
    // found.
    if (Label6->property("Tag").toInt() == 1 && !po.PrintFile) {
        ShowMessage(QStringLiteral("Не выбран принтер для печати!"));
        return;
    }
    // At least 1, because a progress bar whose range is 0 to 0 turns into a busy indicator.
    PrintPB->setMaximum(std::max(1, Grid.ColCount * Grid.RowCount));
    PrintPB->setValue(0);
    PageNumber = 1;
    fOutKind = TPrintOutKind::Paper;
    if (po.PrintFile) {
        fOutKind = PrintFileKind(FilePrintFormatCB->currentIndex());
        fFileName = PrintSchemSaveFileName(this);
        // An empty name ends the command before any page state is touched.
        if (fFileName.isEmpty())
            return;
    }
    // Keeps the size of one sheet, because whole-file output enlarges PageW and PageH for a while
    // and PrintPage still needs the single-sheet step.
    fSheetW = PageW;
    fSheetH = PageH;
    // Both ends count: columns 1 to 3 and rows 1 to 2 make 3 x 2 = 6 sheets, the number shown in
    // the question.
    const int cols = Grid.ColCount - Grid.FirstCol + 1, rows = Grid.RowCount - Grid.FirstRow + 1;
    // A file that is neither split into pages nor limited to one sheet becomes a single picture of
    // the whole grid, and no question about the number of sheets is asked.
    fWholeFile = po.PrintFile && !OneListCBox->isChecked() && !po.OnPages;
    const bool oneSheet = fWholeFile || OneListCBox->isChecked();
    if (!oneSheet && !ShowRequest(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(cols * rows)))
        return;
    fPageError.clear();
    QString error;
    {
        // The inner block ends the life of this object before any message box opens.
        TWaitScope wait;
        if (fWholeFile) {
            // The products are taken in 64 bits and checked together with the 200 pixels PrintPage
            // will add, so neither the casts below nor that addition can overflow an int.
            const qint64 w = qint64(PageW) * cols, h = qint64(PageH) * rows;
            if (w + 200 > INT_MAX || h + 200 > INT_MAX) {
                fPageError = PrintFileTooLargeText();
            } else {
                // For one call the page is the entire grid, so the clip covers every sheet. The
                // sheet size is restored right after, since the preview and the next print use the
                // same fields.
                PageW = int(w);
                PageH = int(h);
                PrintPage(Grid.FirstCol, Grid.FirstRow);
                PageW = fSheetW;
                PageH = fSheetH;
            }
        } else {
            error = RunSheets(OneListCBox->isChecked());
        }
    }
    fWholeFile = false;
    PrintPB->setValue(0);
    if (!fPageError.isEmpty())
        ShowMessage(fPageError);
    else if (!error.isEmpty())
        ShowMessage(QStringLiteral("Не удалось напечатать документ. Причина: ") + error);
}

// Prints one chosen sheet or the whole grid row by row. It returns the text of a paper failure; a
// failed page is reported through fPageError, which also stops both loops.
QString TPrintGostSchemeForm::RunSheets(bool OneSheet)
{
    QString error;
    QPainter paper;
    try {
        // One painter spans the whole paper job. For files it stays inactive, and PrintPage opens
        // its own for each picture.
        if (fOutKind == TPrintOutKind::Paper && !paper.begin(&Printer))
            throw ETextError(QStringLiteral("принтер недоступен"));
        fCnv = &paper;
        if (OneSheet) {
            // Empty or non-numeric text converts to 0 and is raised to 1.
            PrintPage(std::max(1, ColCBox->currentText().toInt()), std::max(1, RowCBox->currentText().toInt()));
        } else {
            for (int r = Grid.FirstRow; r <= Grid.RowCount && fPageError.isEmpty(); ++r)
                for (int c = Grid.FirstCol; c <= Grid.ColCount && fPageError.isEmpty(); ++c) {
                    PrintPB->setValue(PrintPB->value() + 1);
                    if (fOutKind == TPrintOutKind::Paper && Printer.printerState() == QPrinter::Aborted)
                        throw ETextError(QStringLiteral("Печать прервана пользователем"));
                    // This leaves the inner loop; the outer one stops on fPageError.
                    if (!PrintPage(c, r))
                        break;
                    // A new page is started between sheets and not after the last, which would
                    // feed out a blank one.
                    if (fOutKind == TPrintOutKind::Paper && !(c == Grid.ColCount && r == Grid.RowCount))
                        Printer.newPage();
                    // Lets the progress bar repaint while keeping clicks and keys out, so printing
                    // cannot be started a second time from inside the loop.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    ++PageNumber;
                }
        }
    } catch (const ETextError &e) {
        error = e.Text();
        // The job is aborted only if the painter had started; when begin itself failed there is
        // nothing to cancel.
        if (fOutKind == TPrintOutKind::Paper && paper.isActive())
            Printer.abort();
    }
    // The canvas is borrowed from the local painter, so the pointer is dropped before that painter
    // goes away.
    fCnv = nullptr;
    if (paper.isActive())
        paper.end();
    return error;
}

// Draws one sheet on the shared paper canvas or into a file of its own. False ends the run;
// failures to create or save a file also set fPageError for the user.
bool TPrintGostSchemeForm::PrintPage(int Col, int Row)
{
    const bool toFile = fOutKind != TPrintOutKind::Paper;
    const bool onPages = ParamSet.PrintOpt.OnPages;
    // The number passed is 0 when the output is not split into pages, otherwise PageNumber, which
    // RunSheets raises after each sheet.
    const QString name = toFile ? PrintPageFileName(fFileName, fOutKind, onPages ? PageNumber : 0) : QString();
    QImage img;
    std::unique_ptr<TEmfDevice> emf;
    // Declared after the image and the metafile so that it is destroyed first: a painter must not
    // outlive the device it draws on, even on an early return.
    QPainter own;
    QPainter *cnv = fCnv;
    if (fOutKind == TPrintOutKind::Emf) {
        // The metafile frame needs the number of sheets covered: the full grid for a whole-file
        // picture, one by one otherwise.
        const int nc = fWholeFile ? Grid.ColCount - Grid.FirstCol + 1 : 1, nr = fWholeFile ? Grid.RowCount - Grid.FirstRow + 1 : 1;
        emf = std::make_unique<TEmfDevice>(name, QSize(PageW + 200, PageH + 200), PrintEmfFrame(Printer, nc, nr), PrinterRes,
                                           QStringLiteral("Velmor"));
        if (!emf->IsValid() || !own.begin(emf.get())) {
            qCWarning(lcPrintGost) << "metafile not created:" << name;
            fPageError = PrintFileErrorText();
            return false;
        }
        own.fillRect(QRect(0, 0, PageW + 200, PageH + 200), Qt::white);
        cnv = &own;
    } else if (toFile) {
        // the size is checked before anything is allocated
        img = NewPagePicture(qint64(PageW) + 200, qint64(PageH) + 200, PrinterRes);
        if (img.isNull()) {
            fPageError = PrintFileTooLargeText();
            return false;
        }
        own.begin(&img);
        cnv = &own;
    }
    if (!cnv || !cnv->isActive())
        return false;

    // In whole-file mode PageW is the width of all the sheets, so the step to a column has to use
    // the saved single-sheet width. For paper the two are the same measure.
    const int W1 = toFile ? fSheetW : PageW, H1 = toFile ? fSheetH : PageH;
    const TRect clip{0, 0, PageW, PageH};
    // Column 2 with a 4600-pixel sheet, X0 = 100 and a ratio of 6.25 gives 4600 + 625 = 5225
    // pixels of shift.
    const TSchemViewParams vp = ViewFor(cnv, PSRatio, RoundToInt((Col - 1) * double(W1) + X0 * PSRatio),
                                        RoundToInt((Row - 1) * double(H1) + Y0 * PSRatio), clip, PrintMode);
    cnv->save();
    // Keeps the drawing out of the 200-pixel margin. The restore below lifts the clip, so it does
    // not limit the page marks.
    cnv->setClipRect(QRect(0, 0, PageW, PageH));
    fObjectsManager->PrintAll(vp);
    cnv->restore();
    if (!toFile) {
        PrintPageMarks(*cnv, PageW, PageH, Row, Col, PrintPageMarksFont());
        return true;
    }
    // Paper sheets always get marks, files only when split into pages, as a single picture has no
    // sheets to put together.
    if (onPages)
        PrintPageMarks(*cnv, PageW, PageH, Row, Col, PrintEmfMarksFont(Printer, PrinterRes));
    // The painter must finish before the metafile is closed or the image saved.
    own.end();
    const bool saved = fOutKind == TPrintOutKind::Emf ? emf->Close() : SavePagePicture(img, name, fOutKind);
    if (!saved) {
        qCWarning(lcPrintGost) << "sheet not written:" << name;
        fPageError = PrintFileErrorText();
        return false;
    }
    return true;
}

// Runs the dialog modally and returns when it closes. The manager is only borrowed and must stay
// alive until then; without one nothing opens.
void ShowPrintGostSchemeForm(QWidget *Owner, TGostObjectsManadger *Manager)
{
    if (!Manager)
        return;
    TPrintGostSchemeForm f(Owner, Manager);
    f.resize(900, 640);
    f.exec();
}
