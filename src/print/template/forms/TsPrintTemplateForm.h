#pragma once
// The print template designer "Шаблон печати": one template's page on a zoomable, scrollable
// canvas with rulers, the structure tree and the inspector, and the tool bars that call the
// template's operations. The window does the view (zoom, scrolling, rulers, printing) and the
// creation of new blocks; the rest is the template's.
#include "print/PrintInstall.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateLineCreator.h"
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

class QAbstractScrollArea;
class QAction;
class QActionGroup;
class QComboBox;
class QEvent;
class QLabel;
class QMenu;
class QToolBar;
class TColorButton;
class TFrameButton;
class TFrameLineTypeCombo;
class TPropsFrame;
class TReportRuler;
class TStructFrame;
class TVLBaseSchemForm;

class TsPrintTemplateForm : public QWidget, public TPrintDesigner
{
    Q_OBJECT
public:
    // SchemForm: the schematic window whose schematic the schematic blocks draw; none.
    explicit TsPrintTemplateForm(QWidget *AOwner = nullptr, TVLBaseSchemForm *ASchemForm = nullptr);
    ~TsPrintTemplateForm() override;

    TPrintShablon &PrintShablon() { return *fShablon; }
    // The canvas (its viewport takes the mouse, keys and wheel).
    QAbstractScrollArea *ScrollBox() const { return fScrollBox; }
    QWidget *Canvas() const;
    // A tool bar control's action by its name (tbOpen, tbSchemBlock, tbGrid...); none else.
    QAction *ToolAction(const QString &Name) const;
    // Whether the template differs from what was last loaded or saved.
    bool Modified() const;
    // Reads a stored template.
    void Load(int Id);
    // False when the save failed (shown).
    bool Save();

    // --- View ---------------------------------------------------------------------------------
    int Scale() const { return fView.iScale; }
    void SetScale(int Value) { fView.iScale = Value; }
    double sizeFieldX() const { return fShablon->SizeFieldX(); }
    double sizeFieldY() const { return fShablon->SizeFieldY(); }
    void SetsizeFieldX(double Value) { fShablon->SetSizeFieldX(Value); }
    void SetsizeFieldY(double Value) { fShablon->SetSizeFieldY(Value); }
    // One wheel notch at a client point: a positive delta zooms in 5 %, a negative one out, 0
    // nothing; the page point under the pointer stays there.
    void WheelZoom(int Delta, const QPoint &At);
    // The zoom combo's text applied about the view's centre when a whole number from 5 to 500.
    void ScaleCBChange();
    // "Весь лист", "Реальный размер".
    void ShowWholeSheet();
    void ShowRealSize();
    // The offsets pulled back onto the page, the scroll bars set from them.
    void UpdateScrollBars();
    // The status text of a client point: "Координаты X: x; Y: y" in mm from the margins.
    QString CoordsText(const QPoint &At) const;
    // The ruler marks in view pixels: the active block's or the group's edges, else the pointer.
    std::vector<int> RulerMarks(bool Horizontal) const;
    // "Печать": the sheet on a printer.
    void PrintSheetClick();
    // The text tool bar follows the selection: on for a text block or a group.
    void TextPanelEnabled();
    // Raises the four block buttons.
    void BlocksBtnDown();
    // The kind the next drag creates (tpLine: the line tool).
    TTypeBlock CreatorType() const { return fCreateType; }

    // --- TPrintDesigner -----------------------------------------------------------------------
    const TSchemViewParams &ViewParams() const override { return fView; }
    void Repaint() override;
    void UpdatePropsFrame() override;
    void FillPropsFrame(TElemProperties Props) override;
    void UpdateComponents() override;
    void FillStructFrame(TStructElems Elems) override;
    void SelectStructNode(void *Obj) override;
    void SelectStructNodes(const TObjectsArr &Objs) override;
    void SetCursor(Qt::CursorShape Shape) override;
    TVLBaseSchemForm *SchemForm() const override;
    void tbParamsClick() override;
    void BandBegin(int X, int Y) override;
    void BandDraw(int X, int Y) override;
    void BandEnd(int X, int Y) override;
    void PopupBlockMenu(const TBlockMenuState &State) override;

    TStructFrame *StructFrame = nullptr;
    TPropsFrame *PropsFrame = nullptr;
    TReportRuler *HorzBox = nullptr;
    TReportRuler *VertBox = nullptr;
    QComboBox *ScaleCB = nullptr;
    QLabel *CoordsPanel = nullptr;
    QToolBar *TextBar = nullptr;
    QComboBox *cbTextFont = nullptr;
    QComboBox *cbTextWidth = nullptr;
    TFrameButton *tbFrame = nullptr;
    TFrameLineTypeCombo *cbLineType = nullptr;
    QComboBox *cbFrameWidth = nullptr;
    TColorButton *tbFrameColor = nullptr, *tbFillColor = nullptr, *tbFontColor = nullptr;
    QMenu *BlockPositionMenu = nullptr;
    // The rulers' step: the new template's grid step (5 mm).
    double GRID_STEP = 0;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    friend class TPrintCanvas;
    class TPrintCanvas;
    // The canvas's input, as the window procedure of the scroll box.
    bool ScrollBoxWindowProc(QEvent *Event);
    void PaintCanvas(QPaintEvent *Event);
    // DrawSheet: the page, then the creator's outline while one is in use.
    void DrawSheet(QPainter &Canvas, const QRect &Rect);
    void Send(TMessage Message);
    void BuildToolBars();
    void BuildTextBars();
    void BuildFrameBar();
    void BuildBlockMenu();
    void BuildPanels(QWidget *Left);
    void KeepState();
    // The zoom to Percent with the page point under At kept there.
    void ZoomAbout(int Percent, const QPoint &At);
    void ShowScale();
    // Availability of the creation buttons: kinds without a constructor off, the schematic
    // block without a schematic window.
    void UpdateCreateButtons();
    // The creators of new blocks and lines: the press, each move and the release on the page
    // (client points, mouse key flags) go to the one of the chosen kind, which draws its outline.
    TPrintBlockCreator &Creator();
    void CreatorEvent(unsigned Msg, const QPoint &At, unsigned Keys);
    void CreatorMouseDown(const QPoint &At, unsigned Keys);
    void CreatorMouseMove(const QPoint &At, unsigned Keys);
    void CreatorMouseUp(const QPoint &At, unsigned Keys);
    void CreatorDraw(const TSchemViewParams &View);
    // The text bar's commands, handed to the template's text blocks.
    void ApplyTextFormat(const QString &Command, const QVariant &Value);

    std::unique_ptr<TPrintShablon> fShablon;
    TSchemViewParams fView;
    QPointer<TVLBaseSchemForm> fSchemForm;
    QAbstractScrollArea *fScrollBox = nullptr;
    TPrintCanvas *fCanvas = nullptr;
    QPoint CurrMovePoint;
    QPoint fPointer;
    QRect fBand;
    bool fBandOn = false;
    bool fSettingBars = false;
    bool fSettingScale = false;
    QString fKept;
    // The kind the creation buttons chose (tpLine for the line tool) and the creators.
    TTypeBlock fCreateType = tpNone;
    std::unique_ptr<TPrintBlockCreator> fBlockCreator;
    std::unique_ptr<TPrintLineCreator> fLineCreator;
};

// The main window's single-instance opener the designers open through (set by InstallPrint).
extern TOpenMDIFormFunc PrintTemplateOpener;
// The main window's "Шаблоны печати": one designer ("sPrintTemplateForm") over the active
// schematic window.
void OpenPrintTemplateForm();
// The designer of an internal-scheme window, one per window ("sPrintTemplateForm_" and the
// window's handle in decimal).
void OpenElemSchemPrintTemplates(TVLBaseSchemForm *Form);
