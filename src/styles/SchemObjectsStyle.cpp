/*
 * Keeps, stores and copies the drawing styles of schematic elements. FromJSON turns stored library
 * ids into pointers through the Find helpers, and ToJSON writes the ids back, with 0 for no
 * reference. The symbol, line style and fill style libraries therefore have to be filled before a
 * style is read, or its references come out null. Assign tests the dynamic type of the source
 * before it changes anything, and the polygon style extends the polyline's three methods instead
 * of repeating them.
 */
#include "styles/SchemObjectsStyle.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/StyleFiles.h"
#include "styles/VLSymbols.h"
#include <QFont>
#include <algorithm>
#include <climits>

namespace {

// Gives true for a JSON true alone; a stored number 1 or a text "true" reads as false.
bool JBool(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toBool();
}

// Ids of 0 or less refer to nothing.
TSymbol *FindSymbol(int Id) { return Id > 0 ? SymbolsManadger.GetById(Id) : nullptr; }
TLineStyle *FindLineStyle(int Id) { return Id > 0 ? LineStylesManadger.GetById(Id) : nullptr; }
TFillStyle *FindFillStyle(int Id) { return Id > 0 ? FillStylesManadger.GetById(Id) : nullptr; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Fixed
// ---------------------------------------------------------------------------------------------

TSOFixedStyle::TSOFixedStyle(ColorGroups _cg) : fColPen(GroupColor(_cg, 0)), fColBrush(GroupColor(_cg, 1)) {}

// Fields are overwritten even when their keys are missing, so the group colours set by the
// constructor do not survive: an object without sColPen gives pen colour 0, black.
void TSOFixedStyle::FromJSON(const QJsonObject &_JObj)
{
    fColPen = JsonInt(_JObj, "sColPen");
    fColBrush = JsonInt(_JObj, "sColBrush");
    // An id that the library does not have becomes null, and a later ToJSON writes it as 0.
    fSymbol = FindSymbol(JsonInt(_JObj, "sSymbol"));
}

void TSOFixedStyle::ToJSON(QJsonObject &_JObj) const
{
    _JObj.insert(QStringLiteral("sColPen"), fColPen);
    _JObj.insert(QStringLiteral("sColBrush"), fColBrush);
    _JObj.insert(QStringLiteral("sSymbol"), fSymbol ? fSymbol->Id() : 0);
}

bool TSOFixedStyle::Assign(const TSOBaseStyle &_FromStyle)
{
    const auto *s = dynamic_cast<const TSOFixedStyle *>(&_FromStyle);
    if (!s)
        return false;
    // The colours pass through the virtual accessors, so overrides in a derived class take part in
    // the copy. The symbol pointer is copied as it is, and both styles then refer to one symbol.
    SetColBorder(s->ColBorder());
    SetColFill(s->ColFill());
    fSymbol = s->fSymbol;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Polyline and polygon
// ---------------------------------------------------------------------------------------------

TSOPolylineStyle::TSOPolylineStyle(ColorGroups _cg, double _tol)
    : fColPen(_cg == cgEvery ? 0 : GroupColor(_cg, 0)), fTol(_tol)
{
}

void TSOPolylineStyle::FromJSON(const QJsonObject &_JObj)
{
    fColPen = JsonInt(_JObj, "sColPen");
    // Unlike the integer members this one is not rounded: a stored 0.35 stays 0.35.
    fTol = _JObj.value(QLatin1String("sWidth")).toDouble();
    // The cast keeps the low 8 bits, so a stored 257 reads as 1.
    fLineType = std::uint8_t(JsonInt(_JObj, "sLineType"));
    fScaleLine = JBool(_JObj, "sScaleLine");
    fLineStyle = FindLineStyle(JsonInt(_JObj, "sLine"));
}

void TSOPolylineStyle::ToJSON(QJsonObject &_JObj) const
{
    _JObj.insert(QStringLiteral("sColPen"), fColPen);
    _JObj.insert(QStringLiteral("sWidth"), fTol);
    _JObj.insert(QStringLiteral("sLineType"), int(fLineType));
    _JObj.insert(QStringLiteral("sScaleLine"), fScaleLine);
    _JObj.insert(QStringLiteral("sLine"), fLineStyle ? fLineStyle->Id : 0);
}

// A polygon style passes the cast too because it derives from this class; its pen and line
// settings are taken and its fill is left behind.
bool TSOPolylineStyle::Assign(const TSOBaseStyle &_FromStyle)
{
    const auto *s = dynamic_cast<const TSOPolylineStyle *>(&_FromStyle);
    if (!s)
        return false;
    fColPen = s->ColBorder();
    fTol = s->fTol;
    fLineStyle = s->fLineStyle;
    fLineType = s->fLineType;
    fScaleLine = s->fScaleLine;
    return true;
}

TSOPolygonStyle::TSOPolygonStyle(ColorGroups _cg, double _tol)
    : TSOPolylineStyle(_cg, _tol), fColBrush(_cg == cgEvery ? 0 : GroupColor(_cg, 1))
{
}

void TSOPolygonStyle::FromJSON(const QJsonObject &_JObj)
{
    TSOPolylineStyle::FromJSON(_JObj);
    fColBrush = JsonInt(_JObj, "sColBrush");
    fFillStyle = FindFillStyle(JsonInt(_JObj, "sFill"));
}

void TSOPolygonStyle::ToJSON(QJsonObject &_JObj) const
{
    TSOPolylineStyle::ToJSON(_JObj);
    _JObj.insert(QStringLiteral("sColBrush"), fColBrush);
    _JObj.insert(QStringLiteral("sFill"), fFillStyle ? fFillStyle->Id : 0);
}

bool TSOPolygonStyle::Assign(const TSOBaseStyle &_FromStyle)
{
    // The base call does the family check, so after a false nothing in this style has changed.
    if (!TSOPolylineStyle::Assign(_FromStyle))
        return false;
    // a polyline source gives its pen colour and no fill style
    const auto *s = dynamic_cast<const TSOPolygonStyle *>(&_FromStyle);
    // ColFill is virtual: a polyline with pen 0x0000FF gives brush 0x0000FF here, while a polygon
    // gives its own brush colour.
    fColBrush = _FromStyle.ColFill();
    fFillStyle = s ? s->fFillStyle : nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

TSOTextStyle::TSOTextStyle(int _Color, int _Height, bool _IsPersonal)
    : IsPersonal(_IsPersonal), Name(QStringLiteral("Arial")), Height(_Height), MaxHeight(INT_MAX), Color(_Color)
{
}

// The size comes from PixelHeight alone. Height, MaxHeight and Color of the style are not looked
// at, so a caller that wants them has to apply them itself.
QFont TextStyleFont(const TSOTextStyle &S, int PixelHeight)
{
    QFont f(S.Name.isEmpty() ? QStringLiteral("Arial") : S.Name);
    // QFont rejects pixel sizes of 0 and below, which a small drawing scale can produce after
    // rounding.
    f.setPixelSize(std::max(1, PixelHeight));
    f.setBold(S.IsBold);
    f.setItalic(S.IsItalic);
    f.setUnderline(S.IsUnderline);
    f.setStrikeOut(S.IsStrikeOut);
    return f;
}

// Black text of height 10; the limit of 15 replaces the INT_MAX set by the constructor.
TOwnedPtr<TSOTextStyle> NewCaptionStyle()
{
    TOwnedPtr<TSOTextStyle> style = MakeOwned(new TSOTextStyle(0, 10, false));
    style->MaxHeight = 15;
    return style;
}

// IsPersonal is not a stored key and keeps its value. A missing sMaxHeight gives a limit of 0, not
// the constructor's INT_MAX.
void TSOTextStyle::FromJSON(const QJsonObject &_JObj)
{
    // An empty name is kept as empty; TextStyleFont replaces it when the font is made.
    Name = _JObj.value(QLatin1String("sName")).toString();
    Height = JsonInt(_JObj, "sHeight");
    MaxHeight = JsonInt(_JObj, "sMaxHeight");
    Color = JsonInt(_JObj, "sColor");
    IsBold = JBool(_JObj, "sBold");
    IsItalic = JBool(_JObj, "sIsItalic");
    IsUnderline = JBool(_JObj, "sIsUnderline");
    IsStrikeOut = JBool(_JObj, "sIsStrikeOut");
}

void TSOTextStyle::ToJSON(QJsonObject &_JObj) const
{
    _JObj.insert(QStringLiteral("sName"), Name);
    _JObj.insert(QStringLiteral("sHeight"), Height);
    _JObj.insert(QStringLiteral("sMaxHeight"), MaxHeight);
    _JObj.insert(QStringLiteral("sColor"), Color);
    // This key has no "Is", unlike the three below. FromJSON reads the same spellings, so a key
    // has to be changed in both methods together.
    _JObj.insert(QStringLiteral("sBold"), IsBold);
    _JObj.insert(QStringLiteral("sIsItalic"), IsItalic);
    _JObj.insert(QStringLiteral("sIsUnderline"), IsUnderline);
    _JObj.insert(QStringLiteral("sIsStrikeOut"), IsStrikeOut);
}

bool TSOTextStyle::Assign(const TSOBaseStyle &_FromStyle)
{
    const auto *s = dynamic_cast<const TSOTextStyle *>(&_FromStyle);
    if (!s)
        return false;
    Name = s->Name;
    Height = s->Height;
    MaxHeight = s->MaxHeight;
    Color = s->Color;
    IsBold = s->IsBold;
    IsItalic = s->IsItalic;
    IsUnderline = s->IsUnderline;
    IsStrikeOut = s->IsStrikeOut;
    return true;
}
