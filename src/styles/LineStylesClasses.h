#pragma once
// Composite line styles: layers drawn one over the other along every segment of a polyline, each
// a solid line or a repeating sequence of elements (dash, dot, space, stroke at an angle, text);
// and the library of all line styles, loaded from the server, synchronised and exchanged as
// .vll files.
#include "geo/VLGeometry.h"
#include "styles/StyleLibrary.h"
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TClientDataSet;
class TLineStyle;
class TLineStyleLayer;

enum LineStylesTypes : std::uint8_t { lsDash, lsDot, lsSpace, lsLine, lsText };
constexpr int LineStylesTypesCount = int(lsText) + 1;

// What one draw of one segment reads: set up by TLineStyle::PrepareToDraw, one per call, so that
// drawing is re-entrant and leaves the styles untouched.
struct TLineDrawContext
{
    QPainter *Cnv = nullptr;
    int DefColor = 0;
    bool FixColor = false;
    bool WithOffset = true;
    double Angle = 0;    // g: -arcsin(dy / len), radians
    bool Leftward = false;
    int Length = 0;      // the segment's length in pixels, rounded
    // The layer being walked and its state.
    const TLineStyleLayer *Layer = nullptr;
    double Scale = 1;    // pixels per style unit
    int LineLength = 0;  // what is left of the segment, pixels
    int pCounter = 0;    // points still to skip
    int eCounter = 0;    // the next element

    // The colour of a part whose own colour is Color.
    int ColorOf(int Color) const { return Color >= 0 && !FixColor ? Color : DefColor; }
    // The screen point of the local point (u along the line, v across it, right of travel
    // positive) placed at (X, Y) with the direction angle p.
    static TPoint Place(int X, int Y, double p, double u, double v);
};

class TStyleElement
{
public:
    virtual ~TStyleElement();
    TStyleElement(const TStyleElement &) = delete;
    TStyleElement &operator=(const TStyleElement &) = delete;

    // A new default element of that kind; none for a kind outside the enumeration.
    static std::unique_ptr<TStyleElement> Create(int Kind, TLineStyleLayer *_Parent);
    // The kind by its JSON name ("Dash", ...); -1 for an unknown name.
    static int KindByName(const QString &Name);

    // Extent across the line in style units.
    virtual double GetWidthAcross() const { return 1; }
    // Draws at a point of the walk and returns the advance along the line in pixels.
    virtual int Draw(int _X, int _Y, TLineDrawContext &Ctx) const = 0;
    virtual QJsonObject AsJSON() const = 0;
    virtual void LoadFromJSON(const QJsonObject &_Item) = 0;
    // "штрих", "точка", "пробел", "линия", "текст".
    QString GetName() const;

    TLineStyleLayer *fParent = nullptr;
    const LineStylesTypes aType;

protected:
    TStyleElement(TLineStyleLayer *_Parent, LineStylesTypes _Type) : fParent(_Parent), aType(_Type) {}
    // The element's offsets in pixels-to-be (style units), the layer's added when asked.
    int OffsetX(const TLineDrawContext &Ctx, int X) const;
    int OffsetY(const TLineDrawContext &Ctx, int Y) const;
};

class TDashStyleElement : public TStyleElement
{
public:
    explicit TDashStyleElement(TLineStyleLayer *_Parent) : TStyleElement(_Parent, lsDash) {}
    double GetWidthAcross() const override;
    int Draw(int _X, int _Y, TLineDrawContext &Ctx) const override;
    QJsonObject AsJSON() const override;
    void LoadFromJSON(const QJsonObject &_Item) override;
    std::uint16_t width() const { return fWidth; }
    void setWidth(std::uint16_t Value) { fWidth = Value; }

    std::uint16_t fWidth = 1;
    int length = 10;
    int X = 0;
    int Y = 0;
    int Color = -1;
};

class TDotStyleElement : public TStyleElement
{
public:
    explicit TDotStyleElement(TLineStyleLayer *_Parent) : TStyleElement(_Parent, lsDot) {}
    double GetWidthAcross() const override;
    int Draw(int _X, int _Y, TLineDrawContext &Ctx) const override;
    QJsonObject AsJSON() const override;
    void LoadFromJSON(const QJsonObject &_Item) override;

    int X = 0;
    int Y = 0;
    int Color = -1;
};

class TSpaceStyleElement : public TStyleElement
{
public:
    explicit TSpaceStyleElement(TLineStyleLayer *_Parent) : TStyleElement(_Parent, lsSpace) {}
    int Draw(int _X, int _Y, TLineDrawContext &Ctx) const override;
    QJsonObject AsJSON() const override;
    void LoadFromJSON(const QJsonObject &_Item) override;

    int length = 10;
};

// A short stroke at an angle to the line.
class TLineStyleElement : public TStyleElement
{
public:
    explicit TLineStyleElement(TLineStyleLayer *_Parent);
    double GetWidthAcross() const override;
    int Draw(int _X, int _Y, TLineDrawContext &Ctx) const override;
    QJsonObject AsJSON() const override;
    void LoadFromJSON(const QJsonObject &_Item) override;

    std::uint16_t width() const { return fWidth; }
    void setWidth(std::uint16_t Value) { fWidth = Value; }
    double Angle() const { return fAngle; }
    // Both recompute the stroke's end point (Pix).
    void SetAngle(double Value);
    int Length() const { return fLength; }
    void SetLength(int Value);

    std::uint16_t fWidth = 1;
    std::array<TPoint, 2> Pix{};
    int X = 0;
    int Y = 0;
    int Color = -1;

private:
    void UpdatePix();
    double fAngle = 90.0;
    int fLength = 10;
};

class TTextStyleElement : public TStyleElement
{
public:
    explicit TTextStyleElement(TLineStyleLayer *_Parent) : TStyleElement(_Parent, lsText) {}
    double GetWidthAcross() const override;
    int Draw(int _X, int _Y, TLineDrawContext &Ctx) const override;
    QJsonObject AsJSON() const override;
    void LoadFromJSON(const QJsonObject &_Item) override;

    const QString &text() const { return fText; }
    void setText(const QString &Value) { fText = Value; }
    int size() const { return fSize; }
    void setSize(int Value) { fSize = Value; }

    QString fText = QStringLiteral("Т");
    int fSize = 10;
    int X = 0;
    int Y = 0;
    int Color = -1;
};

class TLineStyleLayer
{
public:
    TLineStyleLayer() = default;
    TLineStyleLayer(const TLineStyleLayer &) = delete;
    TLineStyleLayer &operator=(const TLineStyleLayer &) = delete;

    bool isLine = false;
    int width = 1;
    int X = 0;
    int Y = 0;
    int Color = -1;
    std::vector<std::unique_ptr<TStyleElement>> Elements;

    // Appends a default element of that kind; none for an unknown kind.
    TStyleElement *AddElement(int _Type);
    // Nothing for an index outside the list.
    void DeleteElement(int _Ind);
    std::uint16_t ElementsCount() const { return std::uint16_t(Elements.size()); }
    QJsonObject AsJSON() const;
    // Elements of an unknown "type" are skipped.
    void LoadFromJSON(const QJsonObject &_Layer);

    // Draws the layer along one segment with the state in Ctx.
    void DrawSegment(const TPoint &P1, const TPoint &P2, TLineDrawContext &Ctx) const;

private:
    void DrawSolid(const TPoint &P1, const TPoint &P2, TLineDrawContext &Ctx) const;
};

class TLineStyle
{
public:
    // The server's rows: LineStyles modes 0 (all), 1 (new), 2 (one); Synhro kind 3.
    static constexpr int ListMode = 0, NewMode = 1, OneMode = 2, DeleteMode = 3, SynhroKind = 3;

    TLineStyle() = default;
    TLineStyle(const TLineStyle &) = delete;
    TLineStyle &operator=(const TLineStyle &) = delete;

    int Id = 0;
    QString Caption;
    // Total width across the line in style units, recomputed after every load.
    double Width = 1;
    std::vector<std::unique_ptr<TLineStyleLayer>> Layers;

    void Clear() { Layers.clear(); }
    TLineStyleLayer *AddLayer();
    // Nothing for an index outside the list.
    void DeleteLayer(int _Ind);
    std::uint16_t LayersCount() const { return std::uint16_t(Layers.size()); }

    // "Id", "Caption", then "Layers"; an unreadable "Layers" leaves no layers and says so on the
    // message line with the id.
    void LoadFromBase(TClientDataSet &_CDS);
    // False (and no layers) when the text is not a JSON object; an empty text gives no layers.
    bool LoadFromJSON(const QString &_Str);
    void LoadFromJSONObject(const QJsonObject &o);
    // The style document, compact, without "Cap".
    QString AsJSONString() const;
    QJsonObject AsJSON() const;
    // Stores the style (a new one when Id < 1, receiving its id); a refusal shows
    // "Ошибка сохранения!" once and gives false.
    bool SaveToBase();
    // Re-reads caption and layers of this Id in place.
    void Update();
    void GetTotalWidth();

    TLineDrawContext PrepareToDraw(double _Scale, int _DefColor, const TPoint &P1, const TPoint &P2, bool _WithOffset,
                                   bool _FixColor) const;
    // _Sc is pixels per style unit; _LayerInd -1 draws every layer, another value that layer alone
    // (without its offsets); _FixColor draws everything in _BaseColor.
    void DrawLine(QPainter *_Cnv, double _Sc, const TPoint &P1, const TPoint &P2, int _BaseColor, bool _FixColor,
                  int _LayerInd) const;
    // Every segment on its own: the pattern restarts at each vertex.
    void DrawPolyLine(QPainter *_Cnv, double _Sc, const TPointsArr &_Pix, int _BaseColor, bool _FixColor, int _LayerInd) const;
};

// The program's line styles.
class TLineStylesManadger : public TStyleLibrary<TLineStyle>
{
public:
    // Writes <_Path>/<caption>.vll for the style with that id; nothing when absent. Raises
    // ETextError for a caption that makes no file name or a failed write (no file is left).
    void ExportStyle(int _Id, const QString &_Path);
    // Reads a .vll file (UTF-16LE after FF FE, otherwise one byte per character) and stores it
    // as a new style. Raises ETextError, naming the file, when it is not a JSON object; nothing
    // then reaches the library or the server. Returns the new style (none when the server
    // refused it).
    TLineStyle *ImportStyle(const QString &_FileName);
};

extern TLineStylesManadger LineStylesManadger;

// The text of a .vll file's bytes.
QString DecodeVllText(const QByteArray &Bytes);
