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
