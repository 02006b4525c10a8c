#pragma once
// The print window "Печать - элементы схемы" of an internal scheme: the scheme (or its selection)
// laid on a grid of printer sheets, previewed with the sheet borders and numbers, printed on the
// chosen printer or written to picture files (EMF, BMP, JPG), whole or sheet by sheet.
#include "geo/VLGeometry.h"
#include "schematic/PrintSchem.h"
#include "schemcore/SchemViewParams.h"
#include <QDialog>
#include <QPrinter>

class QAbstractScrollArea;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class TGostObjectsManadger;

// The printer's name as the window shows it: the hint its first 32 characters, the caption its
// first 20 followed by "..." when it has more.
struct TPrinterNameLabel
{
    QString Caption, Hint;
};
TPrinterNameLabel PrinterNameLabel(const QString &DeviceName);

class TPrintGostSchemeForm : public QDialog
{
    Q_OBJECT
public:
    // The window over the scheme's objects manager (not owned); the origin at the top left corner
    // of the manager's cover rectangle (0, 0 for an empty scheme).
    TPrintGostSchemeForm(QWidget *AOwner, TGostObjectsManadger *_Manager);
    ~TPrintGostSchemeForm() override;
    TPrintGostSchemeForm(const TPrintGostSchemeForm &) = delete;
    TPrintGostSchemeForm &operator=(const TPrintGostSchemeForm &) = delete;

    int Scale() const { return fScale; }
    double dScale() const { return fdScale; }
    int PrnScale() const { return fPrnScale; }

    // The preview zoom in percent about the mouse cursor; nothing before the window shows or for
    // a value outside 5..500.
    void SetScale(int Value);
    // The print scale in percent: extents, ratio and sheets again; false (nothing changes) for a
    // value outside 5..500.
    bool SetPrnScale(int Value);
    // Printer pixels per scheme unit from the printer and screen resolutions and the print scale;
    // also the printer-to-screen ratio the labels print with.
    void SetPSRatio();
    // The cover rectangle's extent relative to the origin (zeros for an empty scheme).
    void GetMaxXY();
    // Sheets, the status text, the sheet boxes and the scroll ranges.
    void UpdatePages();
    void UpdateScrollRanges();
    // Resolution and sheet size of the current printer, then extents, ratio and sheets.
    void InitPrinter();
    // The status text "Ширина: …; Высота: …; Всего: …".
    QString PagesText() const;
    // The origin set as the position boxes do (extents shifted, sheets again).
    void MoveOrigin(bool IsX, int Value);

    // The "Печать" run.
    void PrintBtnClick();
    // One sheet (column, row) onto the printer's canvas or into its file; false when it failed,
    // the message for the user in PageError.
    bool PrintPage(int Col, int Row);
    const QString &PageError() const { return fPageError; }
    // The printer setup; a confirmed choice becomes the current printer.
    void ChoosePrinterBtnClick();
    // One step of the arrow-key repeat of the position boxes.
    void BtnTimerTimer();

    // Preview painting and the preview's mouse messages (true: handled here).
    void PaintPreview(QPainter &Cnv, const QRect &Invalid);
    bool SchemWindowProc(QEvent *Event);

    // State.
    float X0 = 0, Y0 = 0;
    int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int PrinterRes = 600;
    int ScreenRes = 96;
    int PageW = 0, PageH = 0;
    TPageGrid Grid;
    double PSRatio = 1;
    int PageNumber = 1;
    TOriginKeyRepeat Arrows;
    TObjPaintMode PrintMode = opmPrint, PreviewMode = opmScreen;
    QPrinter Printer{QPrinter::HighResolution};

    // Controls, by the names the window's design gives them.
    QLineEdit *ScrScaleEdit, *PrnScaleEdit, *XEdit, *YEdit;
    QSpinBox *ScrScaleUpDown, *PrnScaleUpDown;
    QCheckBox *OneListCBox, *PrintFileCB, *PagesPrintCB;
    QComboBox *RowCBox, *ColCBox, *FilePrintFormatCB;
    QLabel *Label6;
    QPushButton *ChoosePrinterBtn, *PrintBtn;
    QAbstractScrollArea *SBox;
    QStatusBar *SBar1;
    QLabel *PagesLabel;
    QProgressBar *PrintPB;
    QTimer *BtnTimer;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildLayout();
    void FormShow();
    void ReadPrinter();
    void ScrScaleEditChange(bool Finished);
    void PrnScaleEditChange(bool Finished);
    void XYEditChange(bool IsX);
    void OneListCBoxClick();
    void PrintFileCBClick();
    void PagesPrintCBClick();
    void SetBoxText(QLineEdit *Edit, int Value);
    // The printer document over the chosen sheet or all sheets; the reason when it failed.
    QString RunSheets(bool OneSheet);
    TSchemViewParams ViewFor(QPainter *Cnv, double Sc, int DeltaX, int DeltaY, const TRect &Clip, TObjPaintMode Mode) const;

    TGostObjectsManadger *fObjectsManager;
    QPainter *fCnv = nullptr;
    QString fFileName;
    QString fPageError;
    TPrintOutKind fOutKind = TPrintOutKind::Paper;
    int fSheetW = 0, fSheetH = 0;
    bool fWholeFile = false;
    int fScale = 100;
    double fdScale = 1;
    int fPrnScale = 100;
    bool fCanPaint = true;
    bool fShown = false;
    bool fWriting = false;
    TPreviewDrag fDrag;
};

// Opens the print window over the scheme, modally.
void ShowPrintGostSchemeForm(QWidget *Owner, TGostObjectsManadger *Manager);
