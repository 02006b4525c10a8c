#pragma once
// The symbol editor "Редактор символов": the drawing area with zoom, pan, grid and rulers, the
// tools, the properties of the selected figure, the pivot and vertex tables and the structure
// tree around a TEditableSymbol. The symbol is read at show and stored only when the user
// answers yes at closing; a failed store keeps the window open with every edit.
#include "styles/VLSymbols.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <deque>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QToolButton;
class TColorSwatch;
class TTreeGrid;
class TTreeNode;

// A node of the structure tree: a layer (Tip 1, its Id) or a figure (Tip 0, its index).
struct TStructureNode
{
    std::uint8_t Tip = 0;
    int Id = 0;
    QString Caption;
    QString Cod;
    bool IsVisible = true;
};

class TVLSymbolEditorForm : public QDialog, public TSymbolEditorView
{
    Q_OBJECT
public:
    explicit TVLSymbolEditorForm(QWidget *parent = nullptr);
    ~TVLSymbolEditorForm() override;

    // Set before showing: the symbol (0: a new one) and the element type of a new one. After an
    // accept Id holds the stored symbol's id.
    int Id = 0;
    int ObjType = 0;

    QWidget *ParamsPanel;
    QLineEdit *CaptionEdit;
    QCheckBox *IsScaleCB;
    QLineEdit *BaseScaleEdit;
    QToolBar *ModesTB;
    QAction *TransformModeBtn, *VertexModeBtn, *NewRectBtn, *NewEllipseBtn, *NewLineBtn, *NewPolygonBtn, *NewChordBtn, *NewTextBtn;
    QToolBar *PolyParamsTB;
    QAction *CloseFigureBtn, *FillFigureBtn;
    QToolBar *PropsTB;
    TColorSwatch *cbFill, *cbLine;
    QLineEdit *elLineWidthEdit;
    QToolBar *FontTB;
    QComboBox *FontsCB;
    QLineEdit *FontSizeEdit;
    QAction *FontBoldBtn, *FontItalicBtn, *FontUnderlineBtn;
    QWidget *SBox;
    QWidget *HorzBox;
    QWidget *VertBox;
    QLineEdit *CenterXEdit, *CenterYEdit;
    QTableWidget *PivotsGrid;
    QPushButton *AddPivotBtn, *DelPivotBtn;
    QTableWidget *VertexGrid;
    TTreeGrid *StructureVST;
    QPushButton *AddLayerBtn, *DelLayerBtn;
    QToolButton *UseAlignToGridBtn;
    QStatusBar *StatusBar;
    QComboBox *ScaleCB;
    QMenu *MovePopMenu;

    TEditableSymbol *EditSymbol() const { return fEditSymbol.get(); }
    TSchemViewParams ViewParams;
    // The grid step in symbol units (2.5 mm), set at show.
    double GRID_STEP = 0;
    // The drawing-area point of the last button message (Paste puts the figures there).
    QPoint ClickPosition;
    // The colour dialog; tests replace it.
    std::function<bool(int &Color)> ChooseColor;

    int Scale() const { return ViewParams.iScale; }
    // 100..1000 % about the drawing-area point At (the mouse cursor without one) while the window
    // shows; other values do nothing.
    void SetScale(int v);
    void SetScaleAt(int v, QPoint At);
    void UpdateProperties();
    // Snaps a point to the grid; with _IsGlobal the point is in drawing-area pixels.
    void AlignToGrid(double &_X, double &_Y, bool _IsGlobal) const;
    // The drawing-area messages, as the area's event handlers hand them over.
    void SchemWindowProc(TMessage &Message);
    void FillStructureTree();
    void FillPivotsGrid();
    // The drawing area's picture as painted now (the buffer).
    QImage PaintedImage();
    // The nodes of the tree, by their grid node.
    const TStructureNode *NodeData(TTreeNode *Node) const;
    // A tick of a ruler that carries a label: its position along the ruler and the text.
    struct TRulerLabel
    {
        int Pos;
        QString Text;
    };
    QVector<TRulerLabel> HorzLabels() const { return fHorzLabels; }

    // TSymbolEditorView
    const TSchemViewParams &EditorViewParams() const override { return ViewParams; }
    double GridStep() const override { return GRID_STEP; }
    void SetEditorCursor(Qt::CursorShape Shape) override;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void LoadSymbol();
    // False, with the cause shown, when the symbol was not stored.
    bool SaveSymbol();
    void PaintContent(QPainter &Cnv);
    void DrawGrid(QPainter &Cnv) const;
    void PaintRuler(QWidget *Box, bool Horizontal);
    TTreeNode *FindLayerNode(int IdLayer) const;
    void SetMode(TSymbolMode m);
    void Repaint();
    void BuildControls();
    void WireControls();
    void StructureClick(TTreeNode *Node, bool OnImage);
    void StructureDblClick(TTreeNode *Node, bool Ctrl);
    void StructureDrop(TTreeNode *Source, TTreeNode *Target);
    void DelLayerBtnClick();
    void PivotEdited(int Row);
    void VertexEdited(int Row);
    void MouseMessage(unsigned Msg, const QPoint &At, unsigned Keys);
    // Asks, stores on yes; the dialog's result.
    void AskAndClose();

    std::unique_ptr<TEditableSymbol> fEditSymbol;
    QImage bufBMP;
    std::deque<TStructureNode> fNodes;
    QVector<TRulerLabel> fHorzLabels;
    QIcon fLayerImages[2];
    QPoint fLastPan;
    bool fShown = false;
    bool fHoldHandlers = false;
    bool fClosing = false;
};
