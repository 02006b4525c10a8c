#pragma once
// The schematic's print window "Вельмор - Схема - Печать": the elements chosen by the print
// options gathered into the operation set, laid on a grid of printer pages, previewed over the
// schematic and produced on the printer or as picture files, page by page or whole.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"
#include "schematic/PrintSchemOutput.h"
#include <QAbstractScrollArea>
#include <QDialog>
#include <QPrinter>
#include <functional>

class QCheckBox;
class QComboBox;
class QFont;
class QPainter;
class QGroupBox;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolButton;
class TVLBaseSchemForm;

// Printer pixels per world unit: at a geographic scale 1:GeoN (GeoN above 0) the printer's dots
// per metre over GeoN, else the printer's resolution over the reference screen resolution times
// the print scale in percent.
double PrintRatio(int PrinterDpi, int GeoN, int PrnScale, int RefScreenRes);

// The pages of the printed area: columns and rows from 1; pages FirstCol..ColCount by
// FirstRow..RowCount hold elements. Bounds are relative to the area's corner, in world units.
struct TPageGrid
{
    int FirstCol = 1, ColCount = 1, FirstRow = 1, RowCount = 1;
};
// An empty bounds (Min above Max) or a ratio or page size of 0 or less gives one page.
TPageGrid ComputePageGrid(int MinX, int MinY, int MaxX, int MaxY, double PSRatio, int PageWidth, int PageHeight);

// The sheets text of the status bar: "Ширина: columns; Высота: rows; Всего: their product".
QString PageGridText(const TPageGrid &Grid);
// The column and row boxes of the one-sheet choice: the numbers from 1 to the counts, the first
// chosen.
void FillPageBoxes(QComboBox *ColBox, QComboBox *RowBox, const TPageGrid &Grid);
// The preview's scroll ranges over the grid's sheets of PageWidth x PageHeight printer pixels shown
// at dScale preview pixels per world unit; nothing for a ratio of 0 or less.
void SetPreviewScrollRanges(QAbstractScrollArea *Box, double dScale, const TPageGrid &Grid, int PageWidth, int PageHeight,
                            double PSRatio);
// The preview's red dotted sheet borders and the "row,column" numbers in Font, 2 pixels inside
// each sheet's corner, the view scrolled by Scroll; nothing for a ratio of 0 or less.
void PaintPreviewSheets(QPainter &Cnv, double dScale, const TPageGrid &Grid, int PageWidth, int PageHeight, double PSRatio,
                        QPoint Scroll, const QFont &Font);
// A whole number typed into a box of a print window; false (Value untouched) for anything else.
bool PrintBoxInt(const QString &Text, int &Value);
// A box the user is still typing into: empty or a lone minus.
bool PrintBoxTyping(const QString &Text);

// The arrow-key repeat of a print window's position boxes: a press of an arrow key starts the
// timer at 50 ms with a step of 1 (10 with Shift) and the tick count at 0; each tick Left and Up
// add the step to the X and Y boxes, Right and Down take it away, and past 20 ticks the timer runs
// at 20 ms; releasing the key stops it.
struct TOriginKeyRepeat
{
    int Key = 0, Step = 1, Count = 0;
    // A key press or release in a position box; true when it belongs to the repeat (taken).
    bool KeyEvent(QKeyEvent *Event, QTimer *Timer);
    // One tick; a box holding no whole number steps from Current.
    void Tick(QTimer *Timer, QLineEdit *XBox, QLineEdit *YBox, QPoint Current);
};

// The preview's drag with Shift and the left button or with the middle button alone: the press
// takes the focus and starts it (the size-all cursor), each move scrolls the box by the mouse's
// travel, the release of either button ends it. Each handler is true when it took the event.
struct TPreviewDrag
{
    bool Dragging = false;
    QPoint Last;
    bool Press(QMouseEvent *Event, QAbstractScrollArea *Box);
    bool Move(QMouseEvent *Event, QAbstractScrollArea *Box);
    bool Release(QMouseEvent *Event, QAbstractScrollArea *Box);
};

// Bytes of a page picture of that size (4 per pixel); -1 for a size of 0 or less.
qint64 PageImageBytes(qint64 Width, qint64 Height);
// The largest picture a file page may take; tests lower it.
extern qint64 MaxPageImageBytes;

// The dialogs of the window, functions tests replace: the printer setup (true when confirmed)
// and the save dialog (the chosen name, empty when cancelled).
extern std::function<bool(QPrinter &Printer, QWidget *Parent)> PrintSchemPrinterDialog;
extern std::function<QString(QWidget *Parent)> PrintSchemSaveFileName;

class TPrintSchemForm;

// The preview: pages of the grid over the operation set, painted in its paint event only.
class TPrintPreviewBox : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TPrintPreviewBox(TPrintSchemForm *Form);

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    TPrintSchemForm *fForm;
};

class TPrintSchemForm : public QDialog
{
    Q_OBJECT
public:
    // What a page goes to.
    using TOutKind = TPrintOutKind;

    // The window over the active schematic window (its base scale and limits).
    explicit TPrintSchemForm(QWidget *AOwner, TVLBaseSchemForm *Schem);
    ~TPrintSchemForm() override;
    TPrintSchemForm(const TPrintSchemForm &) = delete;
    TPrintSchemForm &operator=(const TPrintSchemForm &) = delete;

    int Scale() const { return fScale; }
    double dScale() const { return fdScale; }
    int PrnScale() const { return fPrnScale; }

    // Sets the preview scale about the mouse cursor; nothing before the window shows or for a
    // value outside the schematic window's limits.
    void SetScale(int N);
    // Gathers the elements, computes bounds, ratio and grid and repaints; false when nothing was
    // found (the user was told).
    bool PrepareArea();
    void CalcBounds();
    void SetPSRatio();
    void CalcPageGrid();
    // The page count text of the status bar.
    QString PagesText() const;

    // The "Печать" run (the output of each page, the files, the question).
    void StartPrintBtnClick();
    // One page (column, row) onto a device of that kind; false when it failed (the user was told).
    bool PrintPage(int c, int r, TOutKind Kind, const QString &FileName, QPainter *PaperCnv);

    // Preview painting and the preview's mouse and wheel handling (true: handled).
    void PaintPreview(QPainter &Cnv, const QRect &Invalid);
    bool SchemWindowProc(QEvent *Event);
    void UpdateScrollRanges();

    // Arrow-key repeat in the origin boxes.
    void BtnTimerTimer();

    // Contour navigation: 32 next, 31 previous.
    void GoKontur(int Mode);

    // State.
    float X = 0, Y = 0;
    int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int PrinterRes = 600;
    int RefScreenRes = 0;
    TPageGrid Grid;
    int PageWidth = 0, PageHeight = 0;
    int CurrKontur = 0;
    double PSRatio = 1;
    QString Kontur_Name;
    int PageNumber = 1;
    TOriginKeyRepeat Arrows;
    int RamkaColor = 0;
    TObjPaintMode PaperMode = opmPrint, PreviewMode = opmScreen;
    QPrinter Printer{QPrinter::HighResolution};

    // Controls.
    QWidget *FunctPanel;
    TPrintPreviewBox *SBox;
    QLineEdit *ScrScaleEdit, *PrnScaleEdit, *XEdit, *YEdit, *RamkaTolEdit, *WidthListEdit, *HeightListEdit;
    QSpinBox *PrnScaleUpDown;
    QCheckBox *GeoMashtabCB, *OneListCBox, *SetListSizeCBox;
    QComboBox *GeoMListCB, *RowCBox, *ColCBox;
    QLabel *RowLabel, *ColLabel;
    QGroupBox *KonturGroup, *ListSizeGroup;
    QPushButton *PredKonturSB, *NextKonturSB, *SetPrinterBtn, *StartPrintBtn;
    QToolButton *ColorRamkaShape, *PanelBtn;
    QStatusBar *SBar1;
    QLabel *PagesLabel;
    QProgressBar *PrintPB;
    QTimer *BtnTimer;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    friend class TPrintPreviewBox;
    void BuildLayout();
    void FormCreate();
    void FormShow();
    void ReadPrinter(bool UseBoxes);
    void ScrScaleEditChange();
    void PrnScaleEditChange();
    void OriginEditChange(bool IsX);
    void GeoChanged();
    void SetListSizeClick();
    void OneListClick();
    void SetPrinterBtnClick();
    void ColorRamkaClick();
    void Recalc();
    void SetBoxText(QLineEdit *Edit, const QString &Text);
    void PaintHeading(QPainter &Cnv, double Sc, int Left, int Top, bool Opaque);
    TSchemViewParams ViewFor(double Sc, int DeltaX, int DeltaY, const TRect &Clip, TObjPaintMode Mode) const;
    void PaintContent(const TSchemViewParams &VP, int LayersScale);
    int RamkaTol() const;

    TVLBaseSchemForm *fSchem;
    int fScale = 1694;
    double fdScale = 1;
    int fPrnScale = 100;
    bool fCanPaint = true;
    bool fShown = false;
    bool fPrintBgnd = false;
    TPreviewDrag fDrag;
};

// Opens the print window over the active schematic window, modally; nothing without one.
void ShowPrintSchemForm(QWidget *Owner);
