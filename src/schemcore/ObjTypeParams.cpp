/*
 * Keeps one TObjTypeParams per object type and answers lookups by code, by meta name and by
 * network. The constant table kRows is the source: the registry's constructor copies each row into
 * its entry, BuildIndex then derives the code table from the TypeInd values, and Init fills
 * SelObjects and the default sizes. The free lookup functions go through ObjTypes(), which builds
 * the registry on first use.
 */
#include "schemcore/ObjTypeParams.h"

std::function<int()> ActiveNetworkBaseHook;
QVector<TSelObjects> SelObjects;
bool SelectInKonturOnly = false;

// Searches the rows in order and returns the selection flag of the first match. For a type without
// a row the result is false and Index receives the list's size, one past the last row, so a caller
// must compare it with the size before using it.
bool GetSelObjectsRow(TObjType ObjType, int *Index)
{
    for (int i = 0; i < SelObjects.size(); ++i)
        if (SelObjects[i].ObjType == ObjType) {
            if (Index)
                *Index = i;
            return SelObjects[i].IsSelected;
        }
    if (Index)
        *Index = int(SelObjects.size());
    return false;
}

int ActiveNetworkBase()
{
    return ActiveNetworkBaseHook ? ActiveNetworkBaseHook() : nbNone;
}

// A std::array takes fewer initialisers than its size and zero-fills the rest. The compiler
// therefore reports an entry too many but not a missing one, and a new type has to be placed here
// by hand.
const std::array<TObjType, ObjTypesCount - 1> PaintOrder = {
    obLine, obRoad, obTxt, obKadastr, obBuild, obPotr, obKotel, obCTP, obPNS, obReservuar, obDrClear,
    obTKONeutralizer, obTKOUtiler, obTKOKeeper, obTKOImport, obEL_IST, obEL_TP, obEL_Truba, obTruba,
    obHVSTruba, obDrTruba, obEL_AirLine, obEL_KabLine, obTKORoad, obTKam, obZad, obSchetchik, obRegul,
    obRegulDH, obBackKlapan, obShaiba, obPeremuchka, obPozhGidr, obDrKolodec, obDrSeeWell, obEL_Opora,
    obEL_Mufta, obEL_ComApparat, obEL_VRU, obTKOKonteiner, obUsel, obIsoline, obGeoLab, obDistance,
    obSymbol};

TObjTypeParams::TObjTypeParams(TObjType _OT, TElemClass _Class, TElemPassportClass _PassportClass)
    : ObjType(_OT), PassportClass(_PassportClass), fontStyle(NewCaptionStyle())
{
    SetElemClass(_Class);
}

void TObjTypeParams::SetElemClass(TElemClass _Class)
{
    // The old array was made for the old class, so it goes first; a null class then leaves the
    // type without an array.
    ObjectsArr.reset();
    ElemClass = _Class;
    if (_Class)
        ObjectsArr = NewObjectsArr(ObjType, _Class);
}

// A negative _IdBase stands for the active base; if that is negative too, ShowInGlobal alone
// decides. Otherwise a non-empty AllowNets must contain the base, an empty one admits any, and
// IsOnlyGlobal still refuses. With the table's values obHVSTruba, NB(2), is refused for base 0,
// while obPotr, with no nets listed, passes the AllowNets test for any base but is refused when
// there is none.
bool TObjTypeParams::AllowInNet(int _IdBase) const
{
    const int base = _IdBase < 0 ? ActiveNetworkBase() : _IdBase;
    if (base < 0)
        return ShowInGlobal;
    if (!AllowNets.IsEmpty() && !AllowNets.Contains(base))
        return false;
    return !IsOnlyGlobal;
}

namespace {
// Flags of a row, in the order Cap, Hint, Pipe, Lab, Srch.
enum : unsigned { fCap = 1, fHint = 2, fPipe = 4, fLab = 8, fSrch = 16, fNoGlobal = 32, fThrough = 64 };

// The constant part of a type's parameters. Both texts are decoded with fromUtf8, so the string
// literals must be compiled as UTF-8.
struct TypeRow
{
    TObjType type;
    const char *cap;
    const char *metaName;
    int typeInd;
    TGraphType graph;
    TGeometryType geom;
    unsigned flags;
    unsigned nets; // bit per allowed base; 0 any
    int width, height; // default size of new point objects
};

// Folds bases into a mask: NB(0, 1, 2) is 1 | 2 | 4 = 7. A base must lie in 0 to 31, since a shift
// by the width of unsigned or more is undefined. An empty NB() does not compile, because an | fold
// needs at least one operand; rows for any base write 0u instead.
template <typename... B>
constexpr unsigned NB(B... bases)
{
    return ((1u << bases) | ...);
}

// The five display and search flags together. It is not tied to point geometry: obPNS is a polygon
// and uses it too.
constexpr unsigned kPoint = fCap | fHint | fPipe | fLab | fSrch;

// Rows must stand in the numeric order of TObjType, because RowOf finds them by position.
const TypeRow kRows[] = {
    {obBuild, "Строение", "Build", 5, grVertex, gPolygon, fCap, 0u, 5, 5},
    {obPotr, "Потребитель", "Potr", 1, grVertex, gPolygon, fCap | fHint | fLab | fSrch | fNoGlobal, 0u, 5, 5},
    {obTruba, "Трубопровод", "Pipe", 2, grEdge, gPolyline, fHint | fLab, NB(0, 1), 5, 5},
    {obHVSTruba, "Трубопровод ХВС", "HVSPipe", 22, grEdge, gPolyline, fHint | fLab, NB(2), 5, 5},
    {obTKam, "Камера", "TKUzel", 3, grVertex, gPoint, fCap | fHint | fLab | fSrch | fThrough, NB(0, 1, 2), 5, 5},
    {obKotel, "Источник теплоснабжения", "Ist", 71, grVertex, gPolygon, fCap | fHint | fLab | fSrch | fThrough, NB(0, 1), 5, 5},
    {obCTP, "ЦТП", "CTP", 72, grVertex, gPolygon, fCap | fHint | fLab | fSrch | fThrough, NB(0, 1), 5, 5},
    {obPNS, "ПНС", "PNS", 73, grVertex, gPolygon, kPoint, NB(0, 1, 2), 5, 5},
    {obReservuar, "Резервуар чистой воды", "Reserv", 74, grVertex, gPolygon, fCap | fHint | fLab | fSrch, NB(2), 5, 5},
    {obBackKlapan, "Обратный клапан", "BackKlapan", 16, grVertex, gPoint, kPoint, NB(0, 1, 2), 6, 6},
    {obShaiba, "Шайба", "Shaiba", 12, grVertex, gPoint, kPoint, NB(0, 1, 2), 7, 8},
    {obRegul, "Регулятор давления", "Reg", 11, grVertex, gPoint, kPoint, NB(0, 1, 2), 10, 10},
    {obRegulDH, "Регулятор перепада давления", "RegDH", 17, grVertex, gPoint, kPoint, NB(0, 1), 10, 10},
    {obZad, "Задвижка", "Zad", 10, grVertex, gPoint, fCap | fHint | fPipe | fSrch, NB(0, 1, 2), 5, 5},
    {obPeremuchka, "Перемычка", "Perem", 13, grVertex, gPoint, fCap | fHint | fLab | fSrch, NB(0, 1), 7, 7},
    {obSchetchik, "Узел учета", "Schet", 14, grVertex, gPoint, kPoint, NB(0, 1, 2), 6, 6},
    {obPozhGidr, "Водопроводный колодец", "PozhGidr", 15, grVertex, gPoint, fCap | fHint | fLab | fSrch, NB(2), 7, 7},
    {obUsel, "Узел", "Usel", 4, grVertex, gPoint, fCap | fHint | fLab | fSrch, 0u, 4, 4},
    {obDrKolodec, "Перепадный колодец", "DrainKolodec", 101, grVertex, gPoint, kPoint, NB(3), 5, 5},
    {obDrClear, "Очистное сооружение", "DrainClear", 102, grVertex, gPolygon, fCap | fLab | fSrch, NB(3), 5, 5},
    {obDrSeeWell, "Смотровой колодец", "DrainSeeWell", 103, grVertex, gPoint, fCap | fHint | fLab | fSrch, NB(3), 5, 5},
    {obDrTruba, "Трубопровод (водоотведение)", "DrPipe", 23, grEdge, gPolyline, fHint | fLab, NB(3), 5, 5},
    {obTKOKonteiner, "Контейнерная площадка", "TKOKonteiner", 201, grVertex, gPoint, fCap | fLab | fSrch, NB(4), 16, 16},
    {obTKOKeeper, "Размещение отходов", "TKOKeeper", 202, grVertex, gPolygon, fCap | fPipe | fLab | fSrch, NB(4), 5, 5},
    {obTKONeutralizer, "Обезвреживание отходов", "TKONeutralizer", 203, grVertex, gPolygon, fCap | fPipe | fLab | fSrch, NB(4), 5, 5},
    {obTKOUtiler, "Утилизация отходов", "TKOUtiler", 204, grVertex, gPolygon, fCap | fPipe | fLab | fSrch, NB(4), 5, 5},
    {obTKOImport, "Импорт и экспорт отходов", "TKOImport", 205, grVertex, gPoint, fCap | fLab | fSrch, NB(4), 20, 20},
    {obTKORoad, "Маршрут", "TKORoad", 210, grEdge, gPolyline, 0, NB(4), 5, 5},
    {obEL_TP, "Трансформаторная подстанция", "EL_TP", 301, grVertex, gPolygon, fCap | fLab | fSrch, NB(5), 5, 5},
    {obEL_IST, "Источник питания", "EL_IST", 302, grVertex, gPolygon, fCap | fLab | fSrch, NB(5), 30, 30},
    {obEL_Opora, "Опора ЛЭП", "EL_Opora", 303, grNil, gPoint, fCap | fLab | fSrch, NB(5), 2, 2},
    {obEL_Mufta, "Кабельная муфта", "EL_Mufta", 304, grVertex, gPoint, fCap | fLab | fSrch, NB(5), 2, 2},
    {obEL_Truba, "Кабельная труба", "EL_Truba", 305, grNil, gPolyline, fCap | fSrch, NB(5), 5, 5},
    {obEL_ComApparat, "Коммутационный аппарат", "EL_KomApparat", 306, grVertex, gPoint, fCap | fPipe | fLab | fSrch, NB(5), 7, 7},
    {obEL_VRU, "ВРУ и РУНУ", "EL_VRU", 307, grNil, gPoint, fCap | fLab | fSrch, NB(5), 3, 3},
    {obEL_AirLine, "Участок воздушной линии", "EL_AirLine", 310, grEdge, gPolyline, fHint, NB(5), 5, 5},
    {obEL_KabLine, "Участок кабельной линии", "EL_KabLine", 311, grEdge, gPolyline, fHint, NB(5), 5, 5},
    {obLine, "Линия и Полигон", "Line", 6, grNil, gPolygon, 0, 0u, 5, 5},
    {obTxt, "Надпись", "Txt", 1000, grNil, gText, 0, 0u, 5, 5},
    {obDistance, "Измерительный отрезок", "Distance", 52, grNil, gPolyline, 0, 0u, 5, 5},
    {obGeoLab, "Географическая точка", "GeoLab", 50, grNil, gPoint, fCap, 0u, 5, 5},
    {obIsoline, "Изолиния", "Isoline", 51, grNil, gPolyline, 0, 0u, 5, 5},
    {obKadastr, "Кадастровый участок", "Kadastr", 60, grNil, gPolygon, fCap | fSrch, 0u, 5, 5},
    {obRoad, "Дорога", "Road", 61, grNil, gPolyline, 0, 0u, 5, 5},
    {obSymbol, "Символ", "Symbol", 53, grNil, gPoint, fCap, 0u, 10, 10},
};
// Stops the build when a type is added without a row or a row without a type; obNil has none,
// hence the minus one. It checks the number of rows, not their order.
static_assert(std::size(kRows) == ObjTypesCount - 1);

const TypeRow &RowOf(TObjType t)
{
    // Type 1 is row 0. The argument must not be obNil, which has no row. A row out of order would
    // give its type another type's default size, although the constructor, which goes by r.type,
    // would still fill the other fields correctly.
    return kRows[t - 1];
}
} // namespace

TObjTypesRegistry::TObjTypesRegistry()
{
    // This entry must exist, because GetObjsArray returns it for an invalid index.
    TObjTypeParams &nil = AddTypeParams(obNil, nullptr, nullptr);
    nil.ShowInGlobal = false;
    for (const TypeRow &r : kRows) {
        // Element classes, data cards and their arrays are registered by the element layers.
        TObjTypeParams &p = AddTypeParams(r.type, nullptr, nullptr);
        p.Cap = QString::fromUtf8(r.cap);
        p.TypeInd = r.typeInd;
        p.MetaName = QString::fromUtf8(r.metaName);
        p.GraphType = r.graph;
        p.GeomType = r.geom;
        p.has_Cap = r.flags & fCap;
        p.has_Hint = r.flags & fHint;
        p.has_Pipe = r.flags & fPipe;
        p.isLabled = r.flags & fLab;
        p.isSearch = r.flags & fSrch;
        // The flag marks the exception, so a row without it is shown when no network is active.
        p.ShowInGlobal = !(r.flags & fNoGlobal);
        p.IsThrough = r.flags & fThrough;
        // Unpacks the mask: 7 includes bases 0, 1 and 2. A mask of 0 leaves the set empty, which
        // AllowInNet takes as any base.
        for (int b = 0; b < 32; ++b)
            if (r.nets & (1u << b))
                p.AllowNets.Include(b);
    }
    // Both steps read what the loop has stored, TypeInd here and Cap in Init, so they come after
    // it. A TypeInd changed later is not found by its new code until BuildIndex runs again.
    BuildIndex();
    Init();
}

TObjTypesRegistry::~TObjTypesRegistry() = default;

TObjTypeParams &TObjTypesRegistry::AddTypeParams(TObjType OT, TElemClass Class, TElemPassportClass PassportClass)
{
    // A second call for the same type destroys the earlier entry, so references to it must not be
    // kept across the call.
    otParams[OT] = std::make_unique<TObjTypeParams>(OT, Class, PassportClass);
    return *otParams[OT];
}

void TObjTypesRegistry::BuildIndex()
{
    // Codes that no type claims keep obNil, which is the answer for an unknown code.
    fByTypeInd.fill(obNil);
    // Backwards, so that the first entry with a code wins.
    for (int i = ObjTypesCount - 1; i > 0; --i) {
        const int code = otParams[i]->TypeInd;
        // Codes beyond the table are left to the search in GetObjTypeByTypeInd. The index is
        // stored in one byte, so type values must stay below 256.
        if (code > 0 && code < kIndexSize)
            fByTypeInd[code] = std::uint8_t(i);
    }
}

void TObjTypesRegistry::Init()
{
    // Starts the list anew, so that a repeated Init does not double the rows. Type i lands in row
    // i - 1.
    SelObjects.clear();
    SelObjects.reserve(Count() - 1);
    for (int i = 1; i < Count(); ++i) {
        TObjTypeParams &p = *otParams[i];
        SelObjects.append({TObjType(i), p.Cap, true});
        p.DefCap.clear();
        p.DefWidth = RowOf(TObjType(i)).width;
        p.DefHeight = RowOf(TObjType(i)).height;
    }
}

TObjTypeParams &TObjTypesRegistry::GetObjsArray(int Index)
{
    // The caller gets a valid reference for any index, but a write after an invalid one changes
    // the obNil entry that all invalid indexes share.
    return *otParams[IsValidObjType(Index) ? Index : int(obNil)];
}

const TObjTypeParams &TObjTypesRegistry::GetObjsArray(int Index) const
{
    return *otParams[IsValidObjType(Index) ? Index : int(obNil)];
}

TObjType TObjTypesRegistry::GetObjTypeByTypeInd(int TypeInd) const
{
    // A code within the table is answered from the table alone, even when the answer is obNil. The
    // search serves the other codes, and it too lets the lowest type win.
    if (TypeInd > 0 && TypeInd < kIndexSize)
        return TObjType(fByTypeInd[TypeInd]);
    for (int i = 1; i < Count(); ++i)
        if (otParams[i]->TypeInd == TypeInd)
            return TObjType(i);
    return obNil;
}

int TObjTypesRegistry::GetTypeIndByMetaName(const QString &MetaName) const
{
    // An entry without a meta name is passed over, so an empty argument matches nothing and gives
    // 0, the same as an unknown name.
    for (const auto &p : otParams)
        if (!p->MetaName.isEmpty() && p->MetaName == MetaName)
            return p->TypeInd;
    return 0;
}

QVector<TObjType> TObjTypesRegistry::TypesInNet(int IdBase) const
{
    QVector<TObjType> out;
    // The result follows the numeric order of the types, not PaintOrder. A negative IdBase lists
    // the types for the active base.
    for (int i = 1; i < Count(); ++i)
        if (otParams[i]->AllowInNet(IdBase))
            out.append(TObjType(i));
    return out;
}

TObjTypesRegistry &ObjTypes()
{
    // Built at the first call rather than at program start; that call also fills SelObjects, as
    // the constructor runs Init.
    static TObjTypesRegistry registry;
    return registry;
}

TObjType GetObjTypeByTypeInd(int TypeInd)
{
    return ObjTypes().GetObjTypeByTypeInd(TypeInd);
}

int GetTypeIndByMetaName(const QString &MetaName)
{
    return ObjTypes().GetTypeIndByMetaName(MetaName);
}
