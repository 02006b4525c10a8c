#pragma once
// Element types of the schematic, network kinds and the element-type registry: caption, server
// type code, metadata name, graph and geometry kind, behaviour flags, allowed networks and the
// defaults of new objects, one entry per type.
#include "geo/VLGeometry.h"
#include <QString>
#include <QVector>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>

enum TObjType : std::uint8_t {
    obNil, obBuild, obPotr, obTruba, obHVSTruba, obTKam, obKotel, obCTP, obPNS, obReservuar,
    obBackKlapan, obShaiba, obRegul, obRegulDH, obZad, obPeremuchka, obSchetchik, obPozhGidr, obUsel,
    obDrKolodec, obDrClear, obDrSeeWell, obDrTruba, obTKOKonteiner, obTKOKeeper, obTKONeutralizer,
    obTKOUtiler, obTKOImport, obTKORoad, obEL_TP, obEL_IST, obEL_Opora, obEL_Mufta, obEL_Truba,
    obEL_ComApparat, obEL_VRU, obEL_AirLine, obEL_KabLine, obLine, obTxt, obDistance, obGeoLab,
    obIsoline, obKadastr, obRoad, obSymbol
};
constexpr int ObjTypesCount = int(obSymbol) + 1; // 46

// A set of element types (46 values: wider than TEnumSet's 32).
class TObjectTypesSet
{
public:
    TObjectTypesSet() = default;
    TObjectTypesSet(std::initializer_list<TObjType> items)
    {
        for (TObjType t : items)
            fBits.set(t);
    }
    bool Contains(TObjType t) const { return unsigned(t) < unsigned(ObjTypesCount) && fBits.test(t); }
    bool IsEmpty() const { return fBits.none(); }
    TObjectTypesSet &Include(TObjType t) { if (unsigned(t) < unsigned(ObjTypesCount)) fBits.set(t); return *this; }
    TObjectTypesSet &Exclude(TObjType t) { if (unsigned(t) < unsigned(ObjTypesCount)) fBits.reset(t); return *this; }
    bool operator==(const TObjectTypesSet &) const = default;

private:
    std::bitset<ObjTypesCount> fBits;
};

// Place of a type in the network graph.
enum TGraphType : std::uint8_t { grNil, grVertex, grEdge };

// Network bases (kinds): 0 and 1 heating, 2 water supply, 3 drainage, 4 solid waste, 5 electric;
// a negative base means no network (the global view).
enum : int {
    nbNone = -1, nbHeating = 0, nbHeating1 = 1, nbWater = 2, nbDrainage = 3, nbWaste = 4, nbElectric = 5
};

// A set of network bases 0..255; values outside the range are never contained.
class TNetBasesSet
{
public:
    TNetBasesSet() = default;
    TNetBasesSet(std::initializer_list<int> items)
    {
        for (int b : items)
            Include(b);
    }
    bool Contains(int base) const { return base >= 0 && base < 256 && fBits.test(size_t(base)); }
    bool IsEmpty() const { return fBits.none(); }
    TNetBasesSet &Include(int base) { if (base >= 0 && base < 256) fBits.set(size_t(base)); return *this; }
    bool operator==(const TNetBasesSet &) const = default;

private:
    std::bitset<256> fBits;
};

// Filled by the later layers: the element classes, their data cards, their object arrays and the
// caption font style. The registry only holds the references.
class TSchemObject;
class TSchemObjectsArr;
class TVLPassport;
class TSOTextStyle;
class QWidget;
using TElemClass = TSchemObject *(*)(TSchemObjectsArr *Owner);
// The element class of type T (a TSchemObject made on its array).
template <class T>
TSchemObject *MakeElem(TSchemObjectsArr *Owner)
{
    return new T(Owner);
}

// Owning pointer to a type the registry does not see: whoever creates the object hands over the
// function that frees it, so the registry frees what it owns without knowing the class.
template<class T>
using TOwnedPtr = std::unique_ptr<T, void (*)(T *)>;
template<class T>
TOwnedPtr<T> MakeOwned(T *p)
{
    return TOwnedPtr<T>(p, [](T *x) { delete x; });
}
using TElemPassportClass = TVLPassport *(*)(QWidget *Owner);

// Makers of what an entry owns, defined by the floors that own the classes (the object array by
// the model, the caption style by the styles): a new, empty object array of a type and class,
// and a new caption style (colour 0, height 10, maximum height 15, not personal).
TOwnedPtr<TSchemObjectsArr> NewObjectsArr(TObjType Type, TElemClass Class);
TOwnedPtr<TSOTextStyle> NewCaptionStyle();

class TObjTypeParams
{
public:
    TObjTypeParams(TObjType _OT, TElemClass _Class, TElemPassportClass _PassportClass);
    TObjTypeParams(const TObjTypeParams &) = delete;
    TObjTypeParams &operator=(const TObjTypeParams &) = delete;

    // Whether the type may appear in the network of that base; a negative base means the active
    // network's (see ActiveNetworkBase).
    bool AllowInNet(int _IdBase) const;
    // Registers the class of the type's objects: a new, empty object array replaces the old one
    // (freeing its objects); none removes the array.
    void SetElemClass(TElemClass _Class);

    QString Cap;
    TObjType ObjType = obNil;
    int TypeInd = 0;
    QString MetaName;
    TGraphType GraphType = grNil;
    TGeometryType GeomType = gNil;
    TElemClass ElemClass = nullptr;
    TElemPassportClass PassportClass = nullptr;
    // Owned; exists exactly while ElemClass is set.
    TOwnedPtr<TSchemObjectsArr> ObjectsArr{nullptr, nullptr};
    // The caption style of the type: owned, created with the entry (colour 0, height 10, maximum
    // height 15, not personal).
    TOwnedPtr<TSOTextStyle> fontStyle{nullptr, nullptr};
    bool has_Cap = false;
    bool has_Hint = false;
    bool has_Pipe = false;
    bool isLabled = false;
    bool isSearch = false;
    bool ShowInGlobal = true;
    bool IsOnlyGlobal = false;
    bool IsThrough = false;
    TNetBasesSet AllowNets;
    QString DefCap;
    int DefWidth = 5;
    int DefHeight = 5;
    int DefSymbol = 0;
    int DefLineStyle = 0;
    int DefFillStyle = 0;
    int DefPrintWidth = 0;
};

// The base of the active network: -1 until the objects manager provides one.
extern std::function<int()> ActiveNetworkBaseHook;
int ActiveNetworkBase();

// One row of the selectable element types.
struct TSelObjects
{
    TObjType ObjType = obNil;
    QString ObjCap;
    bool IsSelected = false;
};
extern QVector<TSelObjects> SelObjects;
// Whether a type's row is selectable, and the row's index (the row count for a type without one).
bool GetSelObjectsRow(TObjType ObjType, int *Index = nullptr);
// Manual selection (rectangle or click) picks only elements of the active contour.
extern bool SelectInKonturOnly;

// Bottom-to-top paint order of the 45 types with objects.
extern const std::array<TObjType, ObjTypesCount - 1> PaintOrder;

// The element-type registry: one entry per type, in TObjType order.
class TObjTypesRegistry
{
public:
    TObjTypesRegistry();
    ~TObjTypesRegistry();
    TObjTypesRegistry(const TObjTypesRegistry &) = delete;
    TObjTypesRegistry &operator=(const TObjTypesRegistry &) = delete;

    // Default sizes of new objects and the selectable type list.
    void Init();

    static constexpr int Count() { return ObjTypesCount; }
    // The entry of a type; an index outside 0..45 gives the obNil entry (no object array).
    TObjTypeParams &GetObjsArray(int Index);
    const TObjTypeParams &GetObjsArray(int Index) const;
    TObjTypeParams &operator[](TObjType t) { return GetObjsArray(t); }
    const TObjTypeParams &operator[](TObjType t) const { return GetObjsArray(t); }

    // First type with that server code; obNil when none.
    TObjType GetObjTypeByTypeInd(int TypeInd) const;
    // Server code of the first type with exactly that metadata name; 0 when none.
    int GetTypeIndByMetaName(const QString &MetaName) const;
    // The types that may appear in the network of that base (by AllowInNet), in registry order.
    QVector<TObjType> TypesInNet(int IdBase) const;

private:
    TObjTypeParams &AddTypeParams(TObjType OT, TElemClass Class, TElemPassportClass PassportClass);
    void BuildIndex();

    std::array<std::unique_ptr<TObjTypeParams>, ObjTypesCount> otParams;
    // Server code -> type, for codes below kIndexSize.
    static constexpr int kIndexSize = 1024;
    std::array<std::uint8_t, kIndexSize> fByTypeInd{};
};

// Whether an integer is a valid TObjType value.
inline bool IsValidObjType(int v) { return v >= 0 && v < ObjTypesCount; }

// The program's registry, built on first use.
TObjTypesRegistry &ObjTypes();

// The same lookups on the program's registry.
TObjType GetObjTypeByTypeInd(int TypeInd);
int GetTypeIndByMetaName(const QString &MetaName);
