#pragma once
// The MDI schematic window "Схема": the drawing box with its two rulers and the status bar of
// four panels. Its drawing box's events go through SchemWindowProc, which paints the view and
// routes every mouse and key event by the editor mode set: to drag scrolling, the rubber band,
// the measuring ruler, raster geo-referencing, the element link tool, group moving, the element
// being edited, a new element, or the objects manager, which offers it to the element under the
// cursor. It also runs the wheel zoom, the keyboard shortcuts and the status bar.
#include "schematic/ScaleSchemBitmap.h"
#include "schematic/VLBaseSchem.h"
#include <QWidget>
#include <array>
#include <optional>
#include <memory>

class QAction;
class QEvent;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QStatusBar;
class QWheelEvent;
struct TMessage;

class TSchemForm;

// A box painted by its owner's handler (the rulers).
class TRulerBox : public QWidget
{
    Q_OBJECT
public:
    TRulerBox(TSchemForm *Owner, bool Horizontal);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TSchemForm *fOwner;
    bool fHorizontal;
};

class TSchemForm : public TVLBaseSchemForm
{
    Q_OBJECT
public:
    explicit TSchemForm(QWidget *AOwner = nullptr);
    ~TSchemForm() override;

    // The active schematic window of the main window, else the first open one; none when none.
    static TSchemForm *Active();

    QWidget *DrawArea() override { return SBox; }
    void SetScale(int Value) override;
    void CalcViewScale(int Scale) override;
    // The types' objects may be painted in horizontal bands beside each other (PaintInBands)
    // when the painter allows it; PaintBands sets how many (0, the default: as many as the
    // height and the cores the machine leaves free allow, PaintBandsFor; 1: one painter).
    void DrawContent(const TSchemViewParams &ViewParams, QPainter &_Cnv, const TRect &_ClipR,
                     double _ClipAngle) override;
    static int PaintBands;
    void Repaint() override;
    // Not while a shown layer fetches tiles as it draws.
    bool CanRenderOnWorker() const override;

    // The drawing box's event handling; true when the event is handled here, false when the
    // default handling takes it.
    bool SchemWindowProc(QEvent *Event);
    // The mouse and button part of it, for a message of the drawing box (codes 512-517).
    void MouseMessage(TMessage &Message);

    // A dotted grey line between two drawing-box points, XORed onto the shown picture: drawing
    // it twice removes it.
    void DrawDevideLine(const TPoint &P1, const TPoint &P2);
    // The picture of an area rendered again into the paint buffer at once (a rubber line drawn
    // over it goes).
    void RestoreArea(const TRect &R);

    // Ruler handlers; any failure switches the rulers off and is reported once, after the paint.
    void HorzBoxPaint(QPainter &Cnv);
    void VertBoxPaint(QPainter &Cnv);
    // Rulers shown or hidden after ParamSet.Grid.ShowLines.
    void ShowRulers();

    // Panel 0: the cursor's world coordinates for a drawing-box point.
    QString CoordsText(int X, int Y) const;
    void ShowCoords(int X, int Y);
    // Panel 3: "Активный источник: " + the caption.
    void SetActiveIstokCaption(const QString &Caption) override;
    void SetTextCaret(bool Shown, const TPoint &At) override;
    // The text caret when shown: its top-left corner on the drawing box.
    std::optional<TPoint> TextCaret() const { return fCaret; }

    // An element brought to the centre (zoomed in to 1:18056 from beyond 1:72224) and blinked.
    int ShowObject(int ObjId, int ObjType) override;
    void GoToXY(const TRealPoint &P, int ZLevel) override;
    // The status bar's right press (panel 0: the screen menu; panel 3: the active source's
    // menu) and double click (panel 3: the active source shown), at a status-bar point.
    void SchemSBarMouseDown(Qt::MouseButton Button, int X, int Y);
    void SchemSBarDblClick(int X);
    // The screen menu's commands.
    void ToCoordItemClick(const QPoint &GlobalAt);
    void PrtScnItemClick();

    // The status bar's panel texts (0..3).
    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString &Text);
    int PanelWidth(int Index) const;

    // Lifecycle.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void SBoxResize();

    TRulerBox *HorzBox;
    TRulerBox *VertBox;
    QWidget *SBox;
    QStatusBar *SchemSBar;
    std::array<QLabel *, 4> Panels{};
    std::unique_ptr<TScaleBitmap> scaleBMP;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void PaintMessage(QPaintEvent *Event);
    void DoMouseMove(TMessage &Message);
    void DoButton(TMessage &Message);
    // Rules 1 to 10 of a button message; false when the handling ends at once.
    bool ButtonRules(TMessage &Message, const TRealPoint &P);
    void MButtonDown(int X, int Y);
    void MButtonUp();
    void KeyDown(QKeyEvent *Event);
    void KeyUp(QKeyEvent *Event);
    bool CharMessage(QKeyEvent *Event);
    bool Wheel(QWheelEvent *Event);
    void CommonTail(const TMessage &Message);
    void DrawGrid(const TSchemViewParams &ViewParams, QPainter &Cnv) const;
    // Zoom factor of one wheel or keypad step (DefParams_ScaleDelta, 2 when 1 or less).
    static double ScaleStep();
    // Scale for a zoom step in (true) or out; beyond the int range saturated (out of limits).
    int StepScale(bool ZoomIn) const;
    // Moves the view by whole pixels; false when the offsets would leave their range.
    bool OffsetView(qint64 dX, qint64 dY);
    void RulerFailed();
    bool fShownOnce = false;
    bool fRulerFailReported = false;
    std::optional<TPoint> fCaret;
};

// Creates the window owned by Owner (an MDI child of the main window).
TSchemForm *CreateSchemForm(QWidget *Owner);
