#pragma once
// The base of elements that sit at one point and are drawn as a symbol of the library or, without
// one, as the default figure of their class: chambers, nodes, fittings, wells, supports, symbols.
// It gives their frame and screen rectangles, painting, persistence, exchange and inspector
// entries, and keeps the network edges that end on the element (depends): their ends follow the
// element while it is dragged, show their length meanwhile and are saved with it.
#include "model/SchemObjects.h"
#include <memory>
#include <vector>

class TPolyPixObject;
class TSymbol;
class TVLLabel;

// An edge whose end lies on the element: the vertex of its active figure on it (0 the start,
// the last index the end) and the length label shown while the element is dragged (owned).
struct TDepend
{
    TDepend();
    TDepend(TPolyPixObject *Obj, TObjType Tip, int NVert);
    ~TDepend();
    TDepend(TDepend &&) noexcept;
    TDepend &operator=(TDepend &&) noexcept;

    // A new label (the old one cleared away), filled by UpdateLabel.
    void CreateLabel();
    // Nothing without a label. Otherwise the old place is cleared, the text becomes the edge's
    // length in metres with two decimals, and the label moves 5 world units from the moved end
    // towards the other end (onto the moved end when they are 5 units apart or closer) and is
    // drawn on the active schematic window; when the ends coincide it stays and is not drawn.
    void UpdateLabel();
    // Clears the label's place on the active schematic window and frees it.
    void DeleteLabel();

    TPolyPixObject *obj = nullptr;
    TObjType tip = obNil;
    int nVert = 0;
    std::unique_ptr<TVLLabel> aLabel;
};
using TDependsArr = std::vector<TDepend>;

// Border and fill colours handed to a drawing; -1 keeps the drawn item's own.
struct TColorPair
{
    int Border = -1;
    int Fill = -1;
    bool operator==(const TColorPair &) const = default;
};

class TFixedObject : public TSchemObject
{
public:
    explicit TFixedObject(TSchemObjectsArr *Owner);
    ~TFixedObject() override;

    // --- Virtual operations of the class, in slot order ----------------------------------
    // 0 unless the class keeps a subtype ("Vid").
    virtual int GetSubType() const { return 0; }
    virtual void SetSubType(int) {}
    // Draws the class's own figure into a screen rectangle.
    virtual void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) = 0;

    // --- Overrides of the base, in slot order --------------------------------------------
    // Entering fills the dependent edges (AutoUsels on, point types only), leaving keeps them.
    void SetInEdit(bool Value) override;
    // The frame rectangle scaled and shifted, or the symbol's pixel rectangle at the origin's
    // screen point (a scaled symbol in proportion to the view's scale); zero on a failure.
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override;
    // Then the length labels of the dependent edges while moving, rotating or moving vertices.
    void DoLButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    // Then the labels go.
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    // The default size around the origin, or the symbol's rectangle for the angle (world units
    // at the symbol's base scale when it is scaled, its pixels otherwise); zero on a failure.
    TRealRect CalcFrameRect() const override;
    // The base's entries, then "Вершина" and "Символ".
    TElemProperties GetProperties() override;
    // A point record (type 1) with Y north; none when it cannot be made.
    TVLShapeObject *GraphToShape() const override;
    // The origin from a point record, or the length-weighted centre of a line's or ring's points.
    void GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd) override;
    // The origin at the centre of part _pInd.
    void GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd) override;
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) override;
    // The symbol ("Symbol") and the point; the rectangle is recomputed.
    void LoadGraphicFromBase(TClientDataSet &cdsGraph) override;
    // The common columns, "Angle", "Vid", "Symbol", then the class's own; ready afterwards.
    void LoadFromBase(TClientDataSet &cdsGraph) override;
    // The point of "Shape" in the view's system; the extent takes it in.
    void LoadXY(TClientDataSet &cdsLoadXY) override;
    // The row: "Vid", "Angle", "Symbol", the rectangle and the point (a point that cannot be
    // written cancels the row's edit and answers false); then the dependent edges in one group
    // save, and the edges at the node re-read their ends when none followed it.
    bool SaveToBase(bool DoVertex) override;
    // The base's discard, then the dependent edges' geometry reloaded from the server.
    void Cancel() override;
    // Moves the origin and, with AutoUsels, the dependent ends (labels refreshed).
    void OffsetObj(double X, double Y, bool _NeedUpdate) override;
    // The origin scaled about LeftPoint, then shifted by a quarter of the shrink of the size.
    void ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate) override;
    // The default-size square: a hatch (isFill) and a closed polyline; then the caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A MapInfo point (symbol 34) in the fill colour, of the element's width.
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // The symbol (or the default figure), the caption and icons, the length labels; nothing below
    // 3 x 3 pixels.
    void Paint(const TSchemViewParams &_ViewParams) override;
    int MidleX() const override;
    int MidleY() const override;
    // The element's square (Width x Height around the origin) on the screen.
    QRegion GetRegion(double _sc, double _DX, double _DY) const override;

    // --- Own operations --------------------------------------------------------------------
    // The rectangle ("XMin".."YMax") and the point of "Shape" in the storage system into the
    // current row (in edit); the extent takes the point in. False, after "Ошибка сохранения
    // координат! Необходимо перезагрузить комплекс!", when they cannot be written.
    bool SaveXY(TClientDataSet &cdsSaveXY);
    // The dependent edges in one group save (SaveElements); nothing without edges. Any answer
    // but 0, and a failed call, show "Ошибка сохранения! Необходимо перезагрузить комплекс!".
    void SaveDepends();
    // Colours of a drawing by the element's state, first rule that applies: the black-and-white
    // paint modes (BW), being edited (Edit), shown selected, inside the active contour or with
    // every contour shown (Own; NoPeriod outside the period when UsePeriod), any other contour.
    TColorPair StateColors(TObjPaintMode PaintMode, TColorPair BW, TColorPair Edit, TColorPair Own, bool UsePeriod) const;

    int SubType() const { return GetSubType(); }
    // The style's symbol; none when the element draws its own figure (or has no point style).
    TSymbol *Symbol() const;
    // Sets it with a repaint; nothing when unchanged or without a point style.
    void SetSymbol(TSymbol *Value);
    // The symbol's size when one is set, else the type's default.
    int Width() const;
    int Height() const;
    // The type's default symbol size from the registry.
    int DefWidth() const { return TypeParams().DefWidth; }
    int DefHeight() const { return TypeParams().DefHeight; }
    double LX() const { return fXYPoint.X - DefWidth() / 2.0; }
    double RX() const { return fXYPoint.X + DefWidth() / 2.0; }
    double TY() const { return fXYPoint.Y - DefHeight() / 2.0; }
    double BY() const { return fXYPoint.Y + DefHeight() / 2.0; }

    // Edges that end on the element; filled when it enters edit.
    TDependsArr depends;

protected:
    // Fills depends from the edge arrays of the active network's kind.
    void FillDepends();
    // The symbol of the row's "Symbol" in the type's section; none when the library has none.
    void LoadSymbol(TClientDataSet &cdsGraph);
};

// The scale denominator at which symbols have their natural size for font scaling: the base
// scale of the active schematic window, 1694 (a window's starting scale) without one.
int SymbolBaseScale();
