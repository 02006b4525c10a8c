#pragma once
// The base of elements drawn as polylines or polygons: one or more figures of vertices held
// relative to the origin, one of them active. It gives the figure operations, the geometric
// queries (bounds, hit test, distance, length, area, centres, regions), the persistence of the
// vertices, the exchange with shapefiles, MapInfo and drawing files, the inspector entries and
// the drawing of the figures. Element classes change it chiefly through GetIsPolygon,
// GetIsRounded, GetDefTol and GetScaleTol.
//
// Coordinates are world coordinates of the view's system; a polygon figure is held open (its
// closing edge implied) and written closed. Roundings to integers are to the nearest, halves to
// even; a value that does not fit (or NaN) takes the fallback each operation names.
#include "model/SchemObjects.h"
#include <cstdint>
#include <functional>
#include <vector>

class QPen;
class TEditFrame;
class TFillStyle;
class TLineStyle;
class TSOPolylineStyle;

// The pen an element class sets before drawing its figures: a wide pen as the platform's are,
// round at the ends and joins.
const QPen &FigurePen(int Color, double Width);
// A solid figure pen, round or square at the ends and mitred at the joins; made once per thread
// and kept (the reference holds until the next pen of the thread is asked for).
const QPen &KeptFigurePen(int Color, double Width, bool Round);
// The solid brush of an element's fill in that colour (kept as the pens are).
const QBrush &FigureBrush(int Color);

class TPolyPixObject : public TSchemObject
{
public:
    // One empty figure, active; no group edit.
    explicit TPolyPixObject(TSchemObjectsArr *Owner);
    // The element's edit frame goes with it.
    ~TPolyPixObject() override;

    // --- Figures -------------------------------------------------------------------------
    int ActiveFigure() const { return fActFig; }
    // Inside a repaint bracket; an index outside the figures makes figure 0 active. In edit, a new
    // edit frame frames it.
    void SetActiveFigure(int Value);
    int FiguresCount() const { return int(fFigures.size()); }
    // New figures are empty; at least one figure stays.
    void SetFiguresCount(int Value);
    bool IsGroupEdit() const { return fIsGroupEdit; }
    // Moves, turns, scalings, length and area apply to every figure. When changed: inside a
    // repaint bracket; in edit, a new edit frame frames the figures.
    void SetIsGroupEdit(bool Value);
    // Vertices of the active figure.
    int PixCount() const { return fFigures[size_t(fActFig)].Count(); }
    // A negative count empties the figure.
    void SetPixCount(int Value);
    // 0 for an index outside the figures.
    int FigurePixCount(int Figure) const;
    // Figure Ind (relative vertices); the active one for -1 or an index outside.
    const TVertexArr &Figure(int Ind = -1) const;
    // Vertex i of a figure (the active one for a negative index), relative, rounded; (0, 0) when
    // a coordinate does not round to an integer or the vertex is outside the figure.
    TPoint GetVertex(int i, int Figure = -1) const;
    // The same without rounding.
    TRealPoint GetRVertex(int i, int Figure = -1) const;
    // Sets vertex Ind of the active figure to a relative point.
    void UpdateVertex(int Ind, const TRealPoint &P);
    // Replaces the active figure's vertices (relative).
    void SetVertexArray(const TRealPointsArr &V);
    // Replaces every figure (relative lists, one figure each; at least one figure stays).
    void SetVertexArray(const std::vector<TRealPointsArr> &V);
    // The active figure's vertices as absolute points.
    TRealPointsArr GetPoints() const;
    // Figure Ind's absolute points (the active one for -1) in the storage system; as far as they
    // convert.
    TRealPointsArr GetIshProjPoints(int Ind) const;
    // Inside a repaint bracket: the active figure becomes the absolute points minus the origin.
    void SetPoints(const TRealPointsArr &Points);
    // Inside a repaint bracket: an empty figure is appended and made active.
    void NewFigure();
    // Removes figure Ind (-1 the active one) inside a repaint bracket; nothing with fewer than two
    // figures or an index outside. The active index stays unless it is now outside (then 0).
    void DeleteFigure(int Ind);

    // --- Origin --------------------------------------------------------------------------
    // The least X and least Y over all vertices go into the origin (the absolute geometry stays);
    // with KeepCaption the caption keeps its place.
    void ResetOrigin(bool KeepCaption);
    // Drops the last vertex of every figure whose last vertex equals its first exactly.
    void RemoveClosingVertex();

    // --- Style ---------------------------------------------------------------------------
    // Line width of the own style (0 without a line style record).
    double Tol() const;
    // Stored in the own style; repaints when the object is ready.
    void SetTol(double Value);
    // The width the user gave (the group width command): the next save writes it. SetTol alone
    // is a width of the view (a class's default, a highlighted path) that no save writes.
    void SetUserTol(double Value);
    bool TolChanged() const { return fChangedColumns & rcWidth; }
    // Of the drawing style when set, else of the own style; below 1 reads as 1.
    double ViewTol() const;
    // The composite line style (none: a plain line); stored without a repaint.
    TLineStyle *LineStyle() const;
    void SetLineStyle(TLineStyle *Value);
    TLineStyle *ViewLineStyle() const;
    // The width is in world units and scales with the view.
    bool ScaleLine() const;
    void SetScaleLine(bool Value);
    bool ViewScaleLine() const;
    // 0 solid, 1 dots, 2 dashes, 3 dash-dot, 4 dash-dot-dot.
    std::uint8_t LineType() const;
    void SetLineType(std::uint8_t Value);
    std::uint8_t ViewLineType() const;
    // The fill style of a polygon style; none (and not stored) for a line style.
    TFillStyle *FillStyle() const;
    void SetFillStyle(TFillStyle *Value);
    TFillStyle *ViewFillStyle() const;
    bool IsPolygon() const { return GetIsPolygon(); }
    bool IsRounded() const { return GetIsRounded(); }
    // The object is edited with its vertices shown.
    bool IsVisibleVertex() const;

    // --- Virtual operations of the class, in slot order ----------------------------------
    // Vertex editing: moves vertex Index of the active figure to an absolute point, on the axes
    // asked (a Shift drag keeps Y, a Ctrl drag X); with NeedUpdate inside a repaint bracket. An
    // index outside the figure changes nothing.
    virtual void SetVertexXY(int Index, const TRealPoint &Point, bool NeedUpdate, bool SetX = true, bool SetY = true);
    // Vertex editing: removes a vertex of the active figure, refused with a message box while it
    // has 2 vertices or fewer; no vertex is held afterwards.
    virtual void DeleteVertex(int Index);
    // After vertices were loaded as absolute points with the origin at (0, 0): the first vertex
    // of the first figure becomes the origin ((0, 0) when that figure is empty).
    virtual void MakeRelativePix();
    virtual void SetIsRounded(bool) {}
    // Round joins and caps.
    virtual bool GetIsRounded() const { return true; }
    virtual void SetIsPolygon(bool) {}
    virtual bool GetIsPolygon() const { return true; }
    // Default line width of the type.
    virtual int GetDefTol() const { return 1; }
    // Writes the rectangle and the vertices into the current row (in the edit or insert state);
    // false, after a message box, when they cannot be written.
    virtual bool SaveXY(TClientDataSet &cdsSaveXY);
    // Vertex editing: reverses the order of the active figure's vertices (the geometry stays).
    virtual void ConvertPix();
    // Vertex editing: adds a vertex by the current edit operation at window point (X, Y) of
    // Sender (the snap point when one is active); Keys is the mouse message's key state, of which
    // the left button alone, with Shift or with Ctrl add (as 0, 1, 2).
    virtual void AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y);
    // Nothing on an existing vertex; Keys 1 makes the new segment horizontal, 2 vertical.
    virtual void AddVertexToEnd(TSchemFormBase *Sender, unsigned Keys, double X, double Y);
    virtual void AddVertexToBegin(TSchemFormBase *Sender, unsigned Keys, double X, double Y);
    // Into the nearest edge (the first edge, the closing edge, then the others win ties).
    virtual void AddVertexInEdge(TSchemFormBase *Sender, unsigned Keys, double X, double Y);
    // Vertex editing: the figures (and the caption's offset) to and from ObjClipBoard; pasted
    // figures stand at this element's origin.
    virtual void CopyObject();
    virtual void PastObject();
    // The drawn line width in pixels at that scale: the view line style's width, else ViewTol x
    // Sc; 0 reads as 1.
    virtual double GetScaleTol(double Sc) const;
    // The first vertex of the active figure within 2 pixels of window point (X, Y) in Sender's
    // view; -1 for none.
    virtual int InVertex(TSchemFormBase *Sender, double X, double Y) const;
    // Vertex editing: puts vertex Ind of the active figure on the snap point; nothing without one.
    virtual void UpdateVertexPos(int Ind);

    // --- Vertex editing: overrides of the base ------------------------------------------------
    // Entering: moving (polygons) or vertex mode (lines) with its edit frame; leaving: group edit.
    void SetInEdit(bool Value) override;
    // The mode with its edit frame (moving, rotating); rotating starts the angle from 0.
    void SetObjMode(TObjMode Value) override;
    // The angle (within -360..360) and every figure turned about the centre by the change.
    void SetAngle(double Value) override;
    // Degrees added; the figures (every one in group edit) turn about the edit frame's pivot, or
    // the centre without a frame.
    void Rotate(double _Angle) override;
    // The origin moves (every figure with it); the edit frame follows.
    void OffsetObj(double X, double Y, bool _NeedUpdate) override;
    // The figures (every one in group edit) scaled about LeftPoint; a valve keeps its size and
    // only its place follows.
    void ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate) override;
    // A vertex held for deletion goes first; then the base's handling and the edit frame's.
    void DoLButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    // In edit mode, by the key state and the object mode: the frame's drag, the pen, the rubber
    // band of the rectangle tool, moving or turning the element, dragging a vertex.
    void DoMouseMove(TSchemFormBase *Sender, TMessage &Message) override;

    // --- Vertex editing ---------------------------------------------------------------------
    // The rectangle tool's click: the first gives two vertices, the second four, the third ends.
    void AddVertexForRect(TSchemFormBase *Sender, double X, double Y);
    // Moves one figure, or one vertex of the active figure (no repaint; nothing outside).
    void OffsetFigure(int Index, double dX, double dY);
    void OffsetVertex(int Index, double dX, double dY);
    // The edit frame's transformation: a move of the active figure (of the element in group edit),
    // a scaling about the data's centre or a turn. Always true.
    bool Transform(const TSchemViewParams &ViewParams, const TTransformData &Data);

    // --- Overrides of the base -----------------------------------------------------------
    // fRect scaled and shifted, widened by the line's half width (at least 2 pixels), more while
    // an edit frame or the vertices are shown.
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override;
    // The screen point of the active figure's centre of mass.
    TPoint GetPicsPoint(int DeltaX, int DeltaY, double Scale) const override;
    // The union of the figures' rectangles (empty figures left out); a line is widened to 2
    // units across where it has no extent.
    TRealRect CalcFrameRect() const override;
    // The base entries, then "Вершины", "Стиль линии" and by kind "Стиль заливки",
    // "Периметр, м", "Площадь, м2" or "Длина, м".
    TElemProperties GetProperties() override;
    // A polygon (5) or polyline (3) record without owner; none when it cannot be built.
    TVLShapeObject *GraphToShape() const override;
    // Figures from the record (all parts for a negative _pInd, else that part); the first point
    // becomes the origin. Records of other kinds change nothing.
    void GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd) override;
    void GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd) override;
    // Every figure from _SrcSC into _DestSC; the origin becomes the least corner.
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) override;
    // Styles and geometry only; the rectangle is recomputed.
    void LoadGraphicFromBase(TClientDataSet &cdsGraph) override;
    void LoadFromBase(TClientDataSet &cdsGraph) override;
    // The figures of the "Shape" field in the view's system; a refused field leaves one empty
    // figure (the loader reports the element).
    void LoadXY(TClientDataSet &cdsLoadXY) override;
    void Cancel() override;
    // Per figure a hatch (with isFill) and a closed polyline; then the visible caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A region of all figures (polygons) or a polyline of the first figure (lines).
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // Icons, vertex grips and the edit frame.
    void Paint(const TSchemViewParams &_ViewParams) override;
    // Drops the drawing style; the width goes back to the type's default.
    void ResetView() override;
    // Perimeter-weighted centre of a figure (-1 the active one); a line's half-length point.
    TRealPoint CenterMass(int _Figure) const override;
    // At least 3 vertices (polygons) or 2 (lines) in the active figure; otherwise false, after a
    // message box when asked.
    bool IsValid(bool _NeedMessage) override;
    int MidleX() const override;
    int MidleY() const override;
    // The origin plus the least X and Y of all vertices; the origin when the first figure is empty.
    TRealPoint LeftPoint() const override;
    // A figure touches the rectangle; false when the test fails.
    bool IntersectRect(const TRealRect &_Rect) const override;
    // The active figure on the screen: its area (polygons) or its line widened by the pen.
    QRegion GetRegion(double _sc, double _DX, double _DY) const override;
    // X, Y in scaled world units: inside a figure (polygons) or within half the line width.
    bool HitTest(double X, double Y, double _Sc) const override;
    // Hit by its line (within half the line width at scale 1), not by its area. The objects
    // array's hit index then keeps an entry per segment instead of the rectangle: a class whose
    // hit test reaches farther answers false.
    virtual bool HitsLine() const;

    // --- Queries -------------------------------------------------------------------------
    // World distance from the absolute point to the active figure (its closing edge included for
    // polygons); the largest double for an empty figure.
    double DistToPoint(double X, double Y) const;
    // Metres: the active figure, or every figure in group edit.
    double GetDlina() const;
    // Square metres: the active figure, or the sum of every figure in group edit.
    double GetArea() const;
    // The point at half the length of the active figure, rounded (relative) plus the origin;
    // the origin plus (-1, -1) when it has no length.
    TRealPoint GetCenterLine() const;
    // Radians of the segment at half the length; 0 without one.
    double GetCenterAngle() const;
    TRealPoint CenterLine() const { return GetCenterLine(); }
    double CenterAngle() const { return GetCenterAngle(); }
    // The rectangle the edit frame works on: all figures in group edit, else the active one.
    TRealRect GetEditRect() const;
    // Absolute rectangle of one figure; empty for an empty figure.
    TRealRect FigureRect(int Figure) const;
    // Whether a vertex of the active figure lies in aObj's region in the active schematic
    // window's view; false without one.
    bool IntersectPoly(const TPolyPixObject *aObj) const;
    // Whether a vertex of the active figure lies inside Outline's figures, in world coordinates
    // (a vertex on an edge counts; a vertex inside an even number of figures, as in a hole, does
    // not); false for an outline that is no polygon or has no vertices.
    bool VertexInside(const TPolyPixObject &Outline) const;

    // --- Persistence ---------------------------------------------------------------------
    // Saves the vertices of this element alone through the server (rectangle and "Shape" of its
    // row); a failed write aborts silently after its message.
    void SavePixArr();

    // --- Painting ------------------------------------------------------------------------
    // Draws the figures with the canvas pen (FigurePen) and brush that the class has set; both are
    // as they were afterwards. PlainLine draws the plain pen instead of the composite line style;
    // FixColor draws that style in one colour.
    void PaintFigures(const TSchemViewParams &ViewParams, bool PlainLine, bool FixColor);

protected:
    int fActFig = 0;
    std::vector<TVertexArr> fFigures;
    bool fIsGroupEdit = false;

    // The own style as a line style record; none for another kind of style.
    TSOPolylineStyle *LineRec() const;
    // The drawing style when it is a line style record, else the own one.
    const TSOPolylineStyle *ViewLineRec() const;
    // The simplified drawing of the overview panel.
    void PaintNavigation(const TSchemViewParams &ViewParams);
    // The grips of every vertex.
    void PaintVertexes(const TSchemViewParams &ViewParams);

private:
    // fActFig back to 0 when it is outside the figures.
    void ClampActiveFigure();
    // The point of a click, relative: the snap point when one is active, else the window point.
    TRealPoint ClickPoint(TSchemFormBase *Sender, double X, double Y) const;
    // After a change of the vertices: the origin goes to the corner when the active figure's first
    // vertex lies off both axes.
    void CheckOrigin();
    // The end of a vertex-adding click: the origin check, not ready, the repaint bracket closed.
    void EndClick();
    // The rectangle tool's rubber band towards the absolute point P.
    void UpdateGeomRect(const TRealPoint &P);
    // The pen's next vertex at the absolute point P.
    void AddPenVertex(const TRealPoint &P);
    // The figures (all, or the active one) turned by Fi radians about an absolute pivot.
    void TurnFigures(double Fi, const TRealPoint &Pivot, bool All);
    // The centre of mass of a polygon, the half-length point of a line.
    TRealPoint TurnPivot() const;
    // The edit frame when it is this element's; none else.
    TEditFrame *OwnFrame() const;
    // A new edit frame for the moving or rotating mode (the old one freed); none in other modes.
    void MakeFrame();
    void FreeFrame();
    // A change of the drawing: inside a repaint bracket when the object is ready.
    void ChangeShown(const std::function<void()> &Change);
    bool HitArea(double X, double Y, double Sc) const;
    bool HitLine(double X, double Y, double Sc) const;
    // The union of the figures' rectangles, or the active one's; a line widened where flat.
    TRealRect FiguresRect(bool All) const;
    // Styles from the row's "LineStyle" and "FillStyle".
    void LoadStyles(TClientDataSet &cdsGraph);
    // Absolute points of figure Ind converted from the view into the storage system, each
    // widening the extent; false when a point is not finite or does not convert.
    bool StoragePoints(int Ind, bool Close, TRealPointsArr &Pts) const;
    // The figures into "Shape": the active one as a line, or every ring of three vertices or
    // more, closed; false when a point cannot be written.
    bool WriteFigures(TClientDataSet &DS) const;
};

// The geometry clipboard of element copies: the element type, the origin, the caption's offset
// and the figures relative to the origin.
struct TObjClipBoard
{
    TObjType ObjType = obNil;
    float Xo = 0;
    float Yo = 0;
    double xCap = 0;
    double yCap = 0;
    std::vector<TVertexArr> Pix;
};
extern TObjClipBoard ObjClipBoard;
