#pragma once
// The element catalogue of the internal schemes: 58 fixed rows (caption, server type code,
// geometry kind, metadata name, caption style, element class), the rows each kind of scheme
// offers in their painting order, and the look-ups by code and by metadata name.
#include "geo/VLGeometry.h"
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

class TSOTextStyle;
class TGostSchemeObject;
class TGostSchemeHost;

// Kind of an internal scheme.
enum TSchemTypes : std::uint8_t { stElectric, stIstok, stKamera, stElectricOneLine };
inline constexpr int SchemTypesCount = 4;

// Row of the catalogue.
enum TGostObjType : std::uint8_t {
    gobNil, gobGeomFig, eobLine, eobPoint, eobTransformU, eobTransformI, eobRazryadnik, eobPredohranitel,
    eobZemlya, eobComutator, eobGenerator, eobPriborUchet, eobMarshrutizator, eobShina, eobolLine,
    eobolTransformU, eobolTransformI, eobolRazryadnik, eobolPredohranitel, eobolComutator,
    eobolMarshrutizator, eobolShina, tobVozduhovod, tobFiting, tobVytazhka, tobVentilyacia,
    tobTruboprovElement, tobDopIzd, tobOtopitPrib, tobKondicioner, tobVentilator, tobHolodolnik, tobBak,
    tobPyleulovitel, tobFilter, tobDatchik, tobPrivod, tobTrubnSoed, tobTeploobmen, tobKotel, tobReactor,
    tobTurbin, tobMelnicy, tobHolVoda, kobLine, kobPoint, kobVozduh, kobZad, kobDevZad, kobRegul,
    kobRegulDH, kobBackKlapan, kobShaiba, kobPNS, kobCapHole, gobNode, gobText, gobFreeSymbol
};
inline constexpr int GostObjTypesCount = 58;

using TGostObjArray = QVector<TGostObjType>;

// Makes an object of a row on a scheme; the caller owns it.
using TGostElemClass = std::function<std::unique_ptr<TGostSchemeObject>(TGostSchemeHost *Parent)>;

// The generic class a row is made as until its own class registers.
enum class TGostBaseClass { Object, Element, Line };

struct TGostObjTypeParams
{
    QString Cap;
    int TypeInd = 0;
    TGeometryType GeomType = gNil;
    QString MetaName;
    TSOTextStyle *FontStyle = nullptr; // owned by the catalogue, made by CreateGostFontStyles
    QString ElemClassName;             // the class the row is made of once it registers
    QString ElemPassportClassName;     // the data card's class; empty for kinds without a card
    TGostBaseClass BaseClass = TGostBaseClass::Object;
};

// The catalogue row (Row outside 0..57 gives the row gobNil).
const TGostObjTypeParams &GostObjTypes(int Row);
// The rows a kind offers, in their order.
const TGostObjArray &SchemTypeObjs(TSchemTypes Kind);

// Type code of the first row whose metadata name is exactly MetaName (case matters); -1 none.
// InstallGostTypes makes it the metadata's GetGostTypeIndByMetaName.
int GostTypeIndByMetaName(const QString &MetaName);
// First row with that type code; gobNil when none.
TGostObjType GetGostObjType(int TypeInd);
// Position of the code's row in the kind's list; 0 when the kind has no such row.
int GetGostObjIndex(int TypeInd, TSchemTypes Kind);

// The 58 caption styles ("Arial", black, height 12); made again (defaults) when called twice.
void CreateGostFontStyles();
void FreeGostFontStyles();

// The class registry: a row's maker, the generic one of the row until its own class registers.
void SetGostElemClass(TGostObjType Row, TGostElemClass Maker);
// The maker of class T (made with its scheme only).
template <class T>
TGostElemClass GostMakerOf()
{
    return [](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<T>(p); };
}
// A new object of the row; gobNil's maker for a row out of range.
std::unique_ptr<TGostSchemeObject> CreateGostObject(TGostObjType Row, TGostSchemeHost *Parent);
// Back to the generic makers (tests).
void ResetGostElemClasses();

// Fills the seams of the lower floors: the metadata's type codes, the settings dialog's
// categories, the symbol book's modules and the caption fonts of the user's settings.
void InstallGostTypes();
