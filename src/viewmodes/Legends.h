#pragma once
// The legend windows of the colouring modes and thematic maps: small frameless windows inside
// the active schematic window, lined up along its top edge, one line per class with a sample.
#include "schemcore/ObjTypeParams.h"
#include "viewmodes/ViewModes.h"
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class QCloseEvent;
class QLabel;
class QPainter;
class TSOBaseStyle;
class TSymbol;

// One legend line: the class key (a positive id is unique in a window), its caption and sample.
struct TLegendLineRec
{
    int Id = 0;
    QString Caption;
    std::shared_ptr<TSOBaseStyle> Style; // owned; none for symbol lines
    TSymbol *Symbol = nullptr;           // not owned; none for style lines
    double SymbolKoef = 1;
    QRect Rect; // the sample, in content coordinates (right and bottom inclusive, as stored)

    int Height() const { return Rect.bottom() - Rect.top(); }
    void PaintStyle(QPainter &Cnv) const;
    void PaintSymbol(QPainter &Cnv) const;
};

// The content of a legend, drawn once into a buffer and shown from it.
class TLegendShape : public QWidget
{
public:
    explicit TLegendShape(QWidget *Parent);
    bool savePaint = false;
    QPixmap CanvasBuffer;
    // The drawing of the lines, run by SaveCanvas into the buffer.
    std::function<void(QPainter &)> Draw;
    // Back to the empty shape.
    void ResetCanvas();
    // Draws the lines into the buffer and shows it from then on.
    void SaveCanvas();

protected:
    void paintEvent(QPaintEvent *) override;
};

class TLegendForm : public QWidget
{
public:
    explicit TLegendForm(QWidget *Owner);
    ~TLegendForm() override;

    int Id = 0;                  // a thematic map's key, 0 for modes
    TObjType Tip = obNil;        // the element type the legend belongs to
    TViewsTypes ViewType = vtNil; // the mode key, vtNil for maps
    int TMType = 0;              // the thematic map kind

    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value);
    const QVector<TLegendLineRec> &Lines() const { return fLines; }
    int ContentHeight() const;

    void BeginUpdate();
    // Shows the window and draws every line's sample into the content.
    void EndUpdate();
    // A line sample of that colour.
    void AddColor(int _Color, const QString &_Cap, int _ColorId);
    // A rectangle sample with that border and fill.
    void Add2Color(int _ColorBorder, int _ColorBgnd, const QString &_Cap, int _ColorId);
    // A sample in the style, which the line then owns.
    void AddStyle(const QString &_Cap, std::unique_ptr<TSOBaseStyle> _Style, int _Id);
    // A symbol sample; nothing without a symbol.
    void AddSymbol(const QString &_Cap, TSymbol *_Symbol, double _Koef, int _Id);

    QWidget *CapPanel = nullptr;
    QLabel *CapLabel = nullptr;
    QLabel *CloseImage = nullptr;
    QWidget *ContentPanel = nullptr;
    TLegendShape *ContentShape = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // A closed window leaves the list at once; it is freed afterwards.
    void closeEvent(QCloseEvent *Event) override;

private:
    QString fCaption;
    QVector<TLegendLineRec> fLines;
    QPoint fDragFrom;
    bool fDragging = false;
    void AddLine(TLegendLineRec Line, int Bottom);
    void PaintLines(QPainter &p) const;
};

// Every open legend window.
class TLegends
{
public:
    QList<QPointer<TLegendForm>> Items;

    void Add(TLegendForm *_Form);
    // Takes the window out of the list (the last one moves to its place).
    void Delete(TLegendForm *_Form);
    // None when legends are switched off; the open window of the mode, else a new one.
    TLegendForm *FindOrAdd(TObjType _oType, TViewsTypes _vType);
    // None when legends are switched off, a window of the mode (not vtNil) or of the id (above 0)
    // is open, or no schematic window is; else a new window.
    TLegendForm *New(TObjType _oType, TViewsTypes _vType, int _Id);
    void DeleteById(int _Id);
    void DeleteByViewMode(TViewsTypes _VT);
    void DeleteByTMType(TObjType _Type, int _TMType);
    // Every window of the type; every window for obNil.
    void DeleteAll(TObjType _Type);

private:
    void DeleteWhere(const std::function<bool(const TLegendForm &)> &Match);
    TLegendForm *NewWindow(TObjType _oType, TViewsTypes _vType, int _Id);
    void Prune();
};

extern TLegends Legends;
