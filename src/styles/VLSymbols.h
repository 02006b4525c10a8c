#pragma once
// Point symbols: a named, ordered list of figures in optional layers, with an insertion point
// (centre), connection points (pivots) with short codes and a scaling rule; and the library of
// all symbols by element type, loaded from the server, synchronised and exchanged as .vls files.
#include "styles/SymbolFigures.h"
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class TClientDataSet;
class TField;

struct TSymbolLayer
{
    explicit TSymbolLayer(int _Id = 0) : Id(_Id), Caption(QStringLiteral("Новый слой")) {}
    int Id = 0;
    QString Caption;
    QString Cod; // trimmed, lower case
    bool IsVisible = true;
};
using TSymbolsLayers = std::vector<std::unique_ptr<TSymbolLayer>>;

class TSymbol
{
public:
    // An empty symbol with one uncoded pivot at (0, 0).
    TSymbol();
    virtual ~TSymbol();
    TSymbol(const TSymbol &) = delete;
    TSymbol &operator=(const TSymbol &) = delete;

    int Id() const { return fId; }
    void SetId(int Value) { fId = Value; }
    const QString &Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }
    bool IsScaled() const { return fIsScaled; }
    void SetIsScaled(bool Value) { fIsScaled = Value; }
    int BaseScale() const { return fBaseScale; }
    void SetBaseScale(int Value) { fBaseScale = Value; }
    const TRealPoint &Center() const { return fCenter; }
    void SetCenter(const TRealPoint &Value) { fCenter = Value; }
    // Of the cached extent (UpdateRect), rounded.
    int Width() const;
    int Height() const;
    const TRealRect &Rect() const { return fRect; }

    const TSymbolFigures &Figures() const { return fFigures; }
    const TSymbolsLayers &Layers() const { return fLayers; }
    // Appends a figure (the symbol takes it over) and returns it.
    TSymbolFigure *AddFigure(std::unique_ptr<TSymbolFigure> Figure);
    TSymbolLayer *AddLayer(int _Id);
    // The first layer with that Id, or none.
    TSymbolLayer *GetLayerById(int _Id) const;

    int PivotsCount() const { return fPivots.Count(); }
    // The index must be valid.
    TRealPoint GetPivot(int _Ind) const { return fPivots.vertex(_Ind); }
    // Empty for an index outside the list.
    QString GetPivotCod(int _Index) const;
    // The code is cut to its first 5 single-byte characters.
    void AddPivot(const TRealPoint &P, const QString &Cod = QString());
    void ClearPivots();
    // Frees figures and layers, drops the pivots, centre (0, 0).
    void Clear();

    // Extent relative to the centre: figures drawn with no codes, optionally the pivots, rotated
    // about the centre (degrees, clockwise on the screen) and then mirrored.
    TRealRect GetRect(bool _WithPivots, double _Angle, bool _FlipH, bool _FlipV) const;
    // Draws with the centre at (-DeltaX, -DeltaY) of the view; dScale is pixels per symbol unit.
    // -1 as a default colour keeps the figures' own colours.
    void Paint(const struct TSchemViewParams &_ViewParams, double _Angle, bool _FlipH, bool _FlipV, bool _WithPivots,
               const QStringList &_LayersCods, int _DefBorderCol, int _DefFillCol) const;
    // The symbol centred in a white 50 x 50 picture, never enlarged.
    QImage MakePreview() const;

    // Reads the stored JSON form; an empty text gives the empty symbol. False, and the empty
    // symbol, when the text is not a JSON object. Unknown figure kinds are skipped with a
    // message line.
    bool FromJSON(const QString &_JSON);
    void FromJSONObject(const QJsonObject &o);
    QJsonObject ToJSONObject() const;
    QString ToJSON() const;

    // Reads the current row ("Id", "Caption", "IsScale", "BaseScale", "Params"); unreadable
    // "Params" give an empty symbol and a message line with the id.
    void LoadFromBase(TClientDataSet &_CDS);
    // Stores the symbol (a new one as a symbol of element type _Tip, receiving its id); a refused
    // update shows "Ошибка сохранения!" once and gives false.
    bool SaveToDB(int _Tip);
    // Re-reads the stored symbol in place.
    void Update();
    void UpdateRect();

protected:
    int fId = 0;
    QString fCaption;
    bool fIsScaled = true;
    int fBaseScale = 0;
    TSymbolFigures fFigures;
    TSymbolsLayers fLayers;
    TRealRect fRect;
    TRealPoint fCenter;
    TVertexArr fPivots;
    QStringList fPivotsCods;
};
using TSymbolsArr = QVector<TSymbol *>;

// The picture of a "Pic" field, or the symbol's own preview when the field does not decode.
QImage SymbolPicture(TField &Pic, const TSymbol &Symbol);

// One section of the library: the symbols of one element type (0: general symbols).
struct TObjTypeSymbols
{
    int aType = 0;
    std::vector<std::unique_ptr<TSymbol>> Items;
};

class TSymbolsManadger
{
public:
    TSymbolsManadger() = default;
    TSymbolsManadger(const TSymbolsManadger &) = delete;
    TSymbolsManadger &operator=(const TSymbolsManadger &) = delete;

    // Sections in the order their types were first met.
    std::vector<TObjTypeSymbols> Symbols;

    // Replaces the whole library with the server's symbols.
    void Load();
    // Reads the symbols changed on the server since the previous call: a known symbol is read
    // again in place, an unknown one is added to its section. Deleted symbols stay.
    void Synhro();
    // The first symbol with that id in any section; none when missing.
    TSymbol *GetById(int _Id) const;
    // The symbols of the first section of that type, as they stand; empty when none.
    TSymbolsArr GetByType(int _OT) const;
    // Only in the section of that type; none when the section or the symbol is missing.
    TSymbol *GetByTypeAndId(int _OT, int _Id) const;
    // Adds the stored symbol with that id (no check for an id already present).
    TSymbol *AddNew(int _Id);
    // Re-reads a symbol of the library from the server; nothing when absent.
    void UpdateById(int _Id);
    // Writes <_Path>/<caption>.vls for the symbol with that id; nothing when absent. Raises
    // ETextError for a caption that makes no file name or a failed write (no file is left).
    void ExportSymbol(int _Id, const QString &_Path);
    // Reads a .vls file and stores its symbol on the server as a new one. Raises ETextError,
    // naming the file, when it is not a JSON object; nothing then reaches the library or the
    // server. Returns the new symbol (none when the server refused it).
    TSymbol *ImportSymbol(const QString &_FileName);
    // The section of that type, appended when missing.
    TObjTypeSymbols &Section(int _OT);
    void Clear() { Symbols.clear(); }

private:
    // Reads the rows of an open dataset into their sections.
    void ReadRows(TClientDataSet &DS, bool UpdateKnown);
};

extern TSymbolsManadger SymbolsManadger;

// The editor's tools.
enum TSymbolMode : std::uint8_t { smNil, smTransform, smVertex, smNewRect, smNewEllipse, smNewLine, smNewPolygon, smNewChord, smNewText };

// The multiple selection of the symbol editor: members (not owned) in the order of the symbol's
// figure list, each marked IsSelected, and their common rectangle.
struct TSymbolFiguresGroup
{
    TRealPoint MoverPoint;
    TRealRect FrameRect;
    std::vector<TSymbolFigure *> items;

    // Nothing for a member; otherwise inserted by figure order and marked.
    void Add(TSymbolFigure *_Figure);
    // A member loses its mark and the last member takes its place.
    void Del(TSymbolFigure *_Figure);
    void Clear();
    int Count() const { return int(items.size()); }
    TSymbolFigure *Get(int _Ind) const { return items[size_t(_Ind)]; }
    bool Has(const TSymbolFigure *_Figure) const;
    bool isEmpty() const { return items.empty(); }
    TRealPoint Center() const { return FrameRect.Center(); }
    // Not empty and the point in the rectangle, edges included.
    bool HitTest(const TRealPoint &_P) const;
    void StartMove(const TRealPoint &_P) { MoverPoint = _P; }
    void Offset(const TRealPoint &_P);
    // The dashed blue frame of the rectangle.
    void Paint(const TSchemViewParams &_ViewParams) const;
    // The union of the members' rectangles; an empty group keeps its rectangle.
    void UpdateRect();
};

class QTableWidget;

// One vertex of one figure.
struct TSymbolVertexRef
{
    TSymbolFigure *Figure = nullptr;
    int Index = -1;
    explicit operator bool() const { return Figure != nullptr; }
};

// The symbol of the symbol editor: the tool, the single selection with its edit frame, the group,
// the copy buffer, the active layer and the current vertex. Nothing is stored until the editor
// saves the symbol.
class TEditableSymbol : public TSymbol
{
public:
    TEditableSymbol();
    ~TEditableSymbol() override;

    TSymbolMode Mode() const { return fMode; }
    // Another mode deselects first.
    void SetMode(TSymbolMode Value);
    TSymbolFigure *Selected() const { return fSelected; }
    // The old selection loses its frame, the new one gets it; the active layer follows the
    // figure's; a figure empties the group; the vertex table is refreshed.
    void SetSelected(TSymbolFigure *Value);
    void Deselect();
    TSymbolLayer *ActiveLayer() const { return fActiveLayer; }
    void SetActiveLayer(TSymbolLayer *Value) { fActiveLayer = Value; }
    TSymbolFiguresGroup &Group() { return fGroup; }
    const TSymbolFigures &CopyElems() const { return fCopyElems; }
    const TSymbolVertexRef &CurrVertex() const { return fCurrVertex; }

    // The editor's table of the selected figure's vertices (not owned) and the figure it shows.
    QTableWidget *VertexGrid = nullptr;
    TSymbolFigure *VertexGridTag = nullptr;
    // The editor the symbol reads its view and grid from; none: a plain view, no grid.
    TSymbolEditorView *Editor = nullptr;
    bool UseAlignToGrid = true;

    using TSymbol::AddLayer;
    // A layer with the greatest Id plus 1 (the first gets 2).
    TSymbolLayer *AddLayer();
    // The layer with its figures; the last layer takes its place.
    void DeleteLayer(int _Id);
    void DeleteSelected();
    void DeleteFigureByIndex(int _Ind);
    // The visible figures of the layer (0: without a layer) in the group, or selected when one.
    void SelectByLayer(int _Id);
    void AddPivot(double _X, double _Y);
    // False, and nothing changed, for a code with characters outside the 8-bit code page.
    bool EditPivot(int _Ind, double _X, double _Y, const QString &_Cod);
    void DeletePivot(int _Ind);
    void MoveDown();
    void MoveUp();
    void MoveToFirst();
    void MoveToLast();
    void Copy();
    // The buffer's figures with their centre at _P on the active layer; the buffer is kept.
    void Paste(const TPoint &_P);
    // The editor's drawing: visible figures with their overlays, the red centre mark, the pivots
    // and the group's frame.
    void Paint(const TSchemViewParams &_ViewParams, int _DefBorderCol, int _DefFillCol) const;
    void MessageHandler(TMessage &Message);

    // The pointer of a mouse message in symbol units; Snap puts a point on the grid when
    // UseAlignToGrid is set.
    TRealPoint PointerPos(const TMessage &Message) const;
    TRealPoint Snap(const TRealPoint &P) const;
    // The figure a click hits (the selection first, then top-most); none.
    TSymbolFigure *FigureAt(const TRealPoint &Pos) const;
    // The first vertex within 4 units of the point.
    TSymbolVertexRef VertexAt(const TRealPoint &Pos) const;
    // The view of the editor (a plain one without an editor).
    const TSchemViewParams &View() const;
    void UpdateVertexGrid();
    // Removes the figure from the list and frees it, taking it out of the selection and group.
    void RemoveFigure(TSymbolFigure *_Figure);
    int IndexOf(const TSymbolFigure *_Figure) const;

private:
    void TransformClick(TMessage &Message, const TRealPoint &Pos);
    void NewFigure(TFigureTypes Kind, const TRealPoint &Pos);
    void MoveSelectedTo(int NewIndex);

    TSymbolMode fMode = smNil;
    TSymbolFigure *fSelected = nullptr;
    TSymbolVertexRef fCurrVertex;
    TSymbolLayer *fActiveLayer = nullptr;
    TSymbolFiguresGroup fGroup;
    TSymbolFigures fCopyElems;
};
