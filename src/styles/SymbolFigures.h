#pragma once
// The figures a point symbol is drawn with: rectangle, ellipse, line, polygon, chord (arc) and
// text. Coordinates, sizes and pen widths are symbol units (screen pixels at the pixels per inch
// of the moment the symbol was read, Y down); the stored JSON holds millimetres. Colours are
// 0x00BBGGRR.
#include "geo/VLGeometry.h"
#include "schemcore/EditFrame.h"
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class TSymbol;
class TEditableSymbol;
struct TSymbolLayer;
struct TSchemViewParams;
struct TMessage;

// What the symbol being edited reads of its editor: the drawing area's view, the grid step in
// symbol units, the cursor of the drawing area and the measuring of texts.
class TSymbolEditorView
{
public:
    virtual ~TSymbolEditorView() = default;
    virtual const TSchemViewParams &EditorViewParams() const = 0;
    virtual double GridStep() const = 0;
    virtual void SetEditorCursor(Qt::CursorShape Shape) = 0;
    // Width and height of the text in the font.
    virtual QSizeF TextExtent(const QFont &Font, const QString &Text) const;
    static QSizeF PlainTextExtent(const QFont &Font, const QString &Text);
};

enum TFigureTypes : std::uint8_t { ftRect, ftEllipse, ftLine, ftPolygon, ftChord, ftText };
constexpr int FigureTypesCount = int(ftText) + 1;

class TSymbolFigure
{
public:
    virtual ~TSymbolFigure();
    TSymbolFigure(const TSymbolFigure &) = delete;
    TSymbolFigure &operator=(const TSymbolFigure &) = delete;

    // The virtual constructor of the kind table: a figure of that kind on _Layer with the kind's
    // defaults, pen 0.4 mm black, both vertices at _Pos; none for a kind outside 0..5.
    static std::unique_ptr<TSymbolFigure> Create(int Kind, TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);
    // "Прямоугольник", "Эллипс", ...; empty for a kind outside the table.
    static QString DefaultCaption(int Kind);

    // Draws on ViewParams.Cnv; a default colour of -1 takes the figure's own.
    virtual void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const = 0;
    // True makes the edit frame on the editor's view (move mode), false frees it; outside the
    // symbol editor there is none.
    virtual void SetIsEdit(bool Value);
    virtual QJsonObject ToJSON() const;
    // Missing keys read as 0, false or empty; "Layer" is resolved against the parent's layers.
    virtual void FromJSON(const QJsonObject &obj);
    // Copies everything but the parent and the selection mark; false (and nothing copied) for a
    // figure of another kind.
    virtual bool Assign(const TSymbolFigure &Source);
    virtual bool IsValid() const { return true; }
    // Text figures take typed characters; others ignore them.
    virtual void KeyPress(QChar Ch);
    // Whether the point (symbol units) hits the figure; _Sc is pixels per symbol unit.
    virtual bool HitTest(double _X, double _Y, double _Sc) const;
    // Bounding rectangle, widened by half the pen when the pen is over 1 unit; empty without
    // vertices.
    virtual TRealRect GetRect() const;
    // Applies a move or a scale about the centre; other operations change nothing.
    virtual bool Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data);
    virtual void UpdateVertex(int _Ind, const TRealPoint &_P);

    // The editor's mouse and key messages (window points, virtual keys, characters).
    void MessageHandler(TMessage &Message);
    // The editor's overlay: the edit frame in the transform mode, the vertex squares in the
    // vertex mode; nothing outside the editor.
    void PaintOverlay(const TSchemViewParams &ViewParams) const;
    TEditFrame *Frame() const { return fFrame.get(); }

    void Offset(double dX, double dY);
    // Distance to the vertices taken as an open polyline; the greatest double without vertices.
    double DistanceTo(double X, double Y) const;
    // (the layer has no code, or its code is in Codes) and (no own code, or it is in Codes).
    bool MatchesCodes(const QStringList &Codes) const;
    // No layer, or a visible one.
    bool VisibleInEditor() const;
    // Length-weighted centre of the outline, closing segment included; (0, 0) without vertices.
    TRealPoint Center() const;

    TFigureTypes aType() const { return fType; }
    TSymbol *Parent() const { return fParent; }
    TSymbolLayer *Layer() const { return fLayer; }
    void SetLayer(TSymbolLayer *Value) { fLayer = Value; }
    // 0 without a layer.
    int IdLayer() const;
    // 0 or less clears the layer; otherwise the parent's layer with that Id, none when missing.
    void SetIdLayer(int Value);
    // An edit frame exists (only in the symbol editor).
    bool IsEdit() const { return fFrame != nullptr; }
    // Index in the parent's figure list; 0 when it is not there.
    int ArrayInd() const;

    double PenWidth() const { return fPenWidth; }
    void SetPenWidth(double Value) { fPenWidth = Value; }
    int PenColor() const { return fPenColor; }
    void SetPenColor(int Value) { fPenColor = Value; }
    bool IsSelected() const { return fIsSelected; }
    void SetIsSelected(bool Value) { fIsSelected = Value; }
    const QString &Cod() const { return fCod; }
    // Kept in lower case.
    void SetCod(const QString &Value) { fCod = Value.toLower(); }
    const QString &Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }

    const TVertexArr &Vertex() const { return fVertex; }
    TVertexArr &Vertex() { return fVertex; }

protected:
    TSymbolFigure(TFigureTypes Kind, TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);

    // Screen point of vertex Ind, rounded half to even.
    QPoint ScreenPoint(const TSchemViewParams &ViewParams, int Ind) const;
    // Pen of the outline and, with HasBrush, the brush of the inside, for these default colours.
    void SetupPen(QPainter &Cnv, const TSchemViewParams &ViewParams, int DefBorderCol) const;
    void SetupBrush(QPainter &Cnv, int DefFillCol, int BrushColor, bool IsFill) const;
    // The base hit rule: the bounding rectangle widened by one unit, and in the editor by the
    // edit frame's grips (transform mode) or the vertex squares (vertex mode).
    bool HitRect(double _X, double _Y, double _Sc) const;
    // The symbol being edited that owns the figure; none outside the editor.
    TEditableSymbol *EditableParent() const;

    TSymbolLayer *fLayer = nullptr;
    TSymbol *fParent = nullptr;
    TFigureTypes fType;
    TVertexArr fVertex;
    double fPenWidth = 0;
    int fPenColor = 0;
    bool fIsSelected = false;
    QString fCod;
    QString fCaption;
    std::unique_ptr<TEditFrame> fFrame;
};

using TSymbolFigures = std::vector<std::unique_ptr<TSymbolFigure>>;

// Rectangle and ellipse: two opposite corners.
class TSymbolFigureRect : public TSymbolFigure
{
public:
    TSymbolFigureRect(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer, TFigureTypes Kind = ftRect);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    QJsonObject ToJSON() const override;
    void FromJSON(const QJsonObject &obj) override;
    bool Assign(const TSymbolFigure &Source) override;
    // Unless both corners agree within 1e-5.
    bool IsValid() const override;

    int BrushColor() const { return fBrushColor; }
    void SetBrushColor(int Value) { fBrushColor = Value; }
    bool IsFill() const { return fIsFill; }
    void SetIsFill(bool Value) { fIsFill = Value; }

protected:
    // Screen rectangle of the two corners, GDI style: right and bottom excluded.
    QRect ScreenBox(const TSchemViewParams &ViewParams) const;

    int fBrushColor = 0xFFFFFF;
    bool fIsFill = true;
};

class TSymbolFigureEllipse : public TSymbolFigureRect
{
public:
    TSymbolFigureEllipse(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    // Inside the ellipse of the two corners.
    bool HitTest(double _X, double _Y, double _Sc) const override;
};

class TSymbolFigureLine : public TSymbolFigure
{
public:
    TSymbolFigureLine(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    // Exactly two vertices that differ.
    bool IsValid() const override;
    // Closer than half the pen width.
    bool HitTest(double _X, double _Y, double _Sc) const override;
};

class TSymbolFigurePolygon : public TSymbolFigure
{
public:
    TSymbolFigurePolygon(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer, TFigureTypes Kind = ftPolygon);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    QJsonObject ToJSON() const override;
    void FromJSON(const QJsonObject &obj) override;
    bool Assign(const TSymbolFigure &Source) override;
    // Closed: inside by the even-odd rule; open: closer than half the pen width.
    bool HitTest(double _X, double _Y, double _Sc) const override;
    // Leaving the drawing of a polygon drops its last, pointer-following vertex.
    void SetIsEdit(bool Value) override;

    int BrushColor() const { return fBrushColor; }
    void SetBrushColor(int Value) { fBrushColor = Value; }
    bool IsClose() { return fIsClose; }
    void SetIsClose(bool Value) { fIsClose = Value; }
    bool IsFill() const { return fIsFill; }
    void SetIsFill(bool Value) { fIsFill = Value; }

protected:
    int fBrushColor = 0xFFFFFF;
    bool fIsClose = false;
    bool fIsFill = false;
};

// Two ends of the chord and, once placed, a point the arc passes through.
class TSymbolFigureChord : public TSymbolFigurePolygon
{
public:
    TSymbolFigureChord(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    void FromJSON(const QJsonObject &obj) override;
    bool Assign(const TSymbolFigure &Source) override;
    // The base rule (bounding box), not the polygon's.
    bool HitTest(double _X, double _Y, double _Sc) const override;
    // The circle's bounding square, widened by half a wide pen.
    TRealRect GetRect() const override;
    bool Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data) override;
    void UpdateVertex(int _Ind, const TRealPoint &_P) override;

    // With exactly three vertices: puts the arc point on the chord's perpendicular bisector,
    // finds the circle through the three points and orders the ends so that the counter-clockwise
    // arc from the first to the second passes through the third. Otherwise the rectangle is empty.
    void UpdateChordGeometry();
    const TRealRect &ChordRect() const { return fChordRect; }

private:
    TRealRect fChordRect;
};

// Vertex 0 is the top-left corner of the text, vertex 1 the bottom-right corner of its extent.
class TSymbolFigureText : public TSymbolFigure
{
public:
    TSymbolFigureText(TSymbol *_Parent, const TRealPoint &_Pos, TSymbolLayer *_Layer);
    void Paint(const TSchemViewParams &ViewParams, int DefBorderCol, int DefFillCol) const override;
    QJsonObject ToJSON() const override;
    void FromJSON(const QJsonObject &obj) override;
    bool Assign(const TSymbolFigure &Source) override;
    // Non-blank text and a height above 0.
    bool IsValid() const override;
    // Backspace removes the last character, anything else is appended.
    void KeyPress(QChar Ch) override;
    bool Transform(const TSchemViewParams &_ViewParams, const TTransformData &Data) override;
    void UpdateVertex(int _Ind, const TRealPoint &_P) override;

    const QString &Text() const { return fText; }
    void SetText(const QString &Value);
    const QString &Font() const { return fFont; }
    void SetFont(const QString &Value) { fFont = Value; }
    int Height() const { return fHeight; }
    void SetHeight(int Value);
    bool IsBold() const { return fIsBold; }
    void SetIsBold(bool Value) { fIsBold = Value; }
    bool IsItalic() const { return fIsItalic; }
    void SetIsItalic(bool Value) { fIsItalic = Value; }
    bool IsUnderline() const { return fIsUnderline; }
    void SetIsUnderline(bool Value) { fIsUnderline = Value; }

    // Vertex 1 := vertex 0 + the text's extent in a font of Height units; the edit frame is
    // fitted again with FitFrame.
    void UpdateExtent(bool FitFrame = true);

private:
    QString fText = QStringLiteral("A");
    QString fFont = QStringLiteral("Arial");
    int fHeight = 10;
    bool fIsBold = false;
    bool fIsItalic = false;
    bool fIsUnderline = false;
};

// A font whose cell height (ascent plus descent) is CellHeight pixels, as the symbol figures and
// line-style texts ask for their fonts.
QFont CellHeightFont(const QString &Name, double CellHeight, bool Bold = false, bool Italic = false, bool Underline = false);
// Sizes of the stored symbols are millimetres: a size in units as stored, and back.
QJsonValue UnitsToMM(double Units);
double MMToUnits(const QJsonValue &MMValue);
