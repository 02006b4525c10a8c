#pragma once
// What the element classes of the networks share: the six state colours of a colour group and
// the pen and brush they give a default figure, the element icons, the windows the upper layers
// register for the elements (data cards of a kind, result windows, internal schemes, the
// chamber's menu, captions), and the round signs of drawings.
#include "model/FixedObject.h"
#include <QSet>
#include <QString>
#include <functional>

class QPainter;
class QWidget;
class TElemSchemForm;
class TElem_Pic;
class TSOTextStyle;
class TVLPassport;

// The storage keys of a group's border and fill colours: own, being edited, black-and-white.
struct TGroupKeys
{
    ColorGroups Group;
    const char *Border, *Bgnd, *BorderEdit, *BgndEdit, *BorderBW, *BgndBW;

    TColorPair Edit() const;
    TColorPair BW() const;
};
// A colour of a group by its key; 0 for a key the group lacks.
TColor KeyColor(ColorGroups Group, const char *Key);

// The pen of a default figure (solid, Width pixels; not-XOR with the background while the
// element is dragged) and a brush of the fill colour.
void SetFigurePen(QPainter &Cnv, bool Xor, const TColorPair &Colors, int Width = 1);
// The figures of the classes fill the screen rectangle: Delphi-style, right and bottom excluded.
void DrawRectFigure(QPainter &Cnv, const TRect &R);
void DrawEllipseFigure(QPainter &Cnv, const TRect &R);
// A text centred on one line in the rectangle, Arial of that pixel height.
void DrawSignText(QPainter &Cnv, const TRect &R, const QString &Text, int PixelHeight, int Color);

// The shared icon of that resource name (loaded once, never freed).
TElem_Pic *ElemIcon(const QString &Name);

// The kinds of internal-scheme windows: a chamber's or pumping station's, a source's, an electric
// substation's or power source's, the one-line scheme of the city electric network.
enum class TElemSchemKind { stKamera, stIstok, stElectric, stElectricOneLine };

// The items of the schematic window's source menu an element asks for.
struct TIstokMenuSpec
{
    int Tag = 0;               // the type code, in every item
    bool RecalcGraph = false;  // "Определить сеть"
    bool ShowNet = false;      // "Сеть источника"
    bool Results = false, Napors = false, RecalcSelected = false, RecalcWithChilds = false, OpenSchem = false;

    bool operator==(const TIstokMenuSpec &) const = default;
};

// An element with the source menu: the items it shows and the display of the network it feeds.
class TIstokElem
{
public:
    virtual ~TIstokElem() = default;
    virtual TIstokMenuSpec IstokMenu() const = 0;
    // Selects the elements of the network the element feeds (SchemViewMode 7).
    virtual void ShowNet() = 0;
};

// The colouring modes of consumers and of sources now on (the view modes, as positions within
// their groups); {ConsumerNil} and {SourceNil} when none is on. The substation's fill follows
// them; the colouring keeps them equal to its sets.
struct TViewModeSets
{
    static constexpr int ConsumerNil = 0, SourceNil = 0, SourceRadius = 3;
    QSet<int> Consumer{ConsumerNil};
    QSet<int> Source{SourceNil};
};
extern TViewModeSets ViewModeSets;

// What the element classes ask of the layers above the model; unset entries do nothing.
struct TElemWindowLinks
{
    // The caption object of a new element in its type's caption font (the captions manager).
    std::function<TCaptionObject *(TSchemObject *Obj, TSOTextStyle *Font)> AddCaption;
    // A data card of a named kind ("TUselDatForm", ...) owned by Owner; none when not registered.
    std::function<TVLPassport *(const QString &Form, QWidget *Owner)> NewCard;
    // Sends ahead what the card of that name (empty: the kind's PassportClass) reads first at
    // opening the element, before the card is made; nothing for a card that does not tell.
    std::function<void(const QString &Form, const TSchemObject &Obj)> CardReadsAhead;
    // A result window of a named kind ("TTkUzHintForm", ...) for the element id, titled with the
    // element's caption, shown.
    std::function<void(const QString &Form, int Id, const QString &Caption)> ShowResult;
    // The open internal-scheme window of an element of the current object, focused; none. Id 0
    // asks for the object's one-line scheme of the electric network.
    std::function<TElemSchemForm *(int IdElem)> FocusElemSchem;
    // A new internal-scheme window of a kind (IdParent 0 for the one-line scheme), in view mode
    // when asked, shown. Raises with a Russian text when the window cannot be made.
    std::function<TElemSchemForm *(TElemSchemKind Kind, int IdParent, const QString &Caption, int SchemId, bool ViewOnly)>
        NewElemSchem;
    // The chamber's menu at a screen point: "Результаты расчета", "Открыть схему" and, when
    // CanDelete, "Удалить схему"; the items call the chamber's GetResult, OpenSchem, DeleteSchem.
    std::function<void(TSchemFormBase *Sender, TSchemObject *Kam, bool CanDelete, const TPoint &At)> PopupTKMenu;
    // An internal-scheme window shows its element of that id and type code.
    std::function<void(TElemSchemForm *Form, int ChildId, int ChildTip)> ShowInElemSchem;
    // The source menu for a source element at a screen point (the element's type code in every
    // item); the status bar's menu of the active source uses it too.
    std::function<void(TSchemFormBase *Sender, TSchemObject *Istok, const TPoint &At)> PopupIstokMenu;
    // The menus of pumping stations and electric substations at a screen point.
    std::function<void(TSchemFormBase *Sender, TSchemObject *Elem, const TPoint &At)> PopupPNSMenu;
    std::function<void(TSchemFormBase *Sender, TSchemObject *Elem, const TPoint &At)> PopupTPMenu;
};
extern TElemWindowLinks ElemWindowLinks;

// The caption object of a new element of that type; none without a captions manager.
TCaptionObject *NewElemCaption(TSchemObject *Obj, TObjType Type);
// Opens a data card of a named kind for the element (focuses an open card of its id instead);
// an abort while binding is shown and the card goes.
void OpenElemCard(TSchemObject &Obj, const QString &Form);
// Shows a result window of a named kind for the element.
void ShowElemResult(const TSchemObject &Obj, const QString &Form);
// The element's internal scheme (server ElemsSchems 4 and 2) in a window of that kind: an open one
// focused, none when the server has no scheme, in view mode below level 2 of AccessKey in the
// element's contour (no key: never). When the window cannot be made its reason is shown.
TElemSchemForm *OpenElemSchem(TSchemObject &Elem, TElemSchemKind Kind, const QString &AccessKey);
// A new scheme window made through the links; its failure (or missing links) shown in Russian.
TElemSchemForm *NewSchemWindow(TElemSchemKind Kind, int IdParent, const QString &Caption, int SchemId, bool ViewOnly);

// A round sign in a drawing: with isFill a circular hatch in Fill, then the circle in Border
// (line type "_SOLID", thickness 0.1); centre and radius in schematic units.
void AddDXFRound(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPoint &Centre, double Radius, int Border,
                 int Fill, bool isFill);
// A DXF line of line type "_SOLID" and thickness 0.1.
void AddDXFSolidLine(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPoint &P1, const TRealPoint &P2,
                     int Color);
// A sign's text in a drawing (height 7, angle 0, colour 0) at schematic point (X, Y).
void AddDXFSignText(TsgDXFExport &DXF, const TDXFExportParams &Params, const QString &Text, double X, double Y);

// A point element drawn with a default figure of its class: type, colour group, caption.
class TPointElem : public TFixedObject
{
public:
    TPointElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys);

    // The pair of the figure by state (UsePeriod: NoPeriod outside the period).
    TColorPair FigureColors(TObjPaintMode PaintMode, bool UsePeriod = true) const;
    // The colour of a sign's letters: black-and-white, selected, own contour (Znak), any other.
    TColor SignColor(TObjPaintMode PaintMode, const char *BWKey, const char *ZnakKey) const;
    const TGroupKeys &Keys() const { return fKeys; }

protected:
    // The border and fill pen set on the canvas by state; the pair.
    TColorPair SetStatePen(const TSchemViewParams &ViewParams, bool UsePeriod = true);
    // Colours of a drawing: the layer's colour for both, else the element's own.
    TColorPair ExportColors(const TDXFExportParams &Params, int Clr) const;

    const TGroupKeys &fKeys;
};
