// The element-type registry: lookups by type, server code, metadata name and network kind.
#include "schemcore/ObjTypeParams.h"
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {
// Makes a network of the given base the active one for the length of a scope. The base is copied
// into the closure, so the hook does not refer back to this object. The destructor sets the hook
// to null instead of putting back an earlier one, so two of these must not be nested.
struct ActiveBase
{
    explicit ActiveBase(int base) { ActiveNetworkBaseHook = [base] { return base; }; }
    ~ActiveBase() { ActiveNetworkBaseHook = nullptr; }
};
} // namespace

// Pins chosen rows of the registry to literal values, then walks the whole registry for what must
// hold between entries. The literals catch a changed code or name; the walk catches a new entry
// that is out of place or reuses a code.
TEST(ObjTypeParams, EntriesByTypeAndServerCode)
{
    const TObjTypesRegistry &r = ObjTypes();
    struct Row { TObjType type; int typeInd; const char *meta; const char *cap; TGraphType graph; TGeometryType geom; int w, h; };
    const Row rows[] = {
        {obBuild, 5, "Build", "Строение", grVertex, gPolygon, 5, 5},
        {obPotr, 1, "Potr", "Потребитель", grVertex, gPolygon, 5, 5},
        {obTruba, 2, "Pipe", "Трубопровод", grEdge, gPolyline, 5, 5},
        {obHVSTruba, 22, "HVSPipe", "Трубопровод ХВС", grEdge, gPolyline, 5, 5},
        {obTKam, 3, "TKUzel", "Камера", grVertex, gPoint, 5, 5},
        {obShaiba, 12, "Shaiba", "Шайба", grVertex, gPoint, 7, 8},
        {obUsel, 4, "Usel", "Узел", grVertex, gPoint, 4, 4},
        {obZad, 10, "Zad", "Задвижка", grVertex, gPoint, 5, 5},
        {obDrTruba, 23, "DrPipe", "Трубопровод (водоотведение)", grEdge, gPolyline, 5, 5},
        {obTKOKonteiner, 201, "TKOKonteiner", "Контейнерная площадка", grVertex, gPoint, 16, 16},
        {obTKORoad, 210, "TKORoad", "Маршрут", grEdge, gPolyline, 5, 5},
        {obEL_IST, 302, "EL_IST", "Источник питания", grVertex, gPolygon, 30, 30},
        {obEL_Opora, 303, "EL_Opora", "Опора ЛЭП", grNil, gPoint, 2, 2},
        {obEL_ComApparat, 306, "EL_KomApparat", "Коммутационный аппарат", grVertex, gPoint, 7, 7},
        {obEL_KabLine, 311, "EL_KabLine", "Участок кабельной линии", grEdge, gPolyline, 5, 5},
        {obLine, 6, "Line", "Линия и Полигон", grNil, gPolygon, 5, 5},
        {obTxt, 1000, "Txt", "Надпись", grNil, gText, 5, 5},
        {obSymbol, 53, "Symbol", "Символ", grNil, gPoint, 10, 10},
    };
    for (const Row &row : rows) {
        const TObjTypeParams &p = r[row.type];
        EXPECT_EQ(p.ObjType, row.type);
        EXPECT_EQ(p.TypeInd, row.typeInd) << row.meta;
        EXPECT_EQ(p.MetaName, QString::fromLatin1(row.meta));
        EXPECT_EQ(p.Cap, QString::fromUtf8(row.cap)) << row.meta;
        EXPECT_EQ(p.GraphType, row.graph) << row.meta;
        EXPECT_EQ(p.GeomType, row.geom) << row.meta;
        EXPECT_EQ(p.DefWidth, row.w) << row.meta;
        EXPECT_EQ(p.DefHeight, row.h) << row.meta;
        // The lookups are checked in the other direction too: code 2 must lead back to obTruba,
        // and the name "Pipe" back to code 2.
        EXPECT_EQ(r.GetObjTypeByTypeInd(row.typeInd), row.type) << row.meta;
        EXPECT_EQ(GetTypeIndByMetaName(QString::fromLatin1(row.meta)), row.typeInd);
    }

    // Every entry is its own index, codes are unique and map back.
    std::set<int> codes;
    for (int i = 0; i < r.Count(); ++i) {
        const TObjTypeParams &p = r.GetObjsArray(i);
        EXPECT_EQ(p.ObjType, i);
        // Entry 0 is the empty type. Its code 0 is also the answer for an unknown name, so it is
        // left out of the uniqueness and caption checks.
        if (i > 0) {
            // The second member of the insert result is false when the code is already in the set,
            // so a duplicate fails at the entry that repeats it.
            EXPECT_TRUE(codes.insert(p.TypeInd).second) << p.TypeInd;
            EXPECT_EQ(GetObjTypeByTypeInd(p.TypeInd), TObjType(i));
            EXPECT_FALSE(p.Cap.isEmpty());
        }
    }
    // These codes belong to no entry: some are negative or far too large, while 7, 999 and 1001
    // lie among or right beside codes in use, such as 6 and 1000.
    for (int code : {0, 999, -1, 7, 1001, 1 << 20, std::numeric_limits<int>::min()})
        EXPECT_EQ(r.GetObjTypeByTypeInd(code), obNil) << code;
    // Names are matched with regard to case: "Pipe" gives 2, "pipe" gives 0.
    EXPECT_EQ(GetTypeIndByMetaName(QStringLiteral("pipe")), 0);
    EXPECT_EQ(GetTypeIndByMetaName(QString()), 0);
}

TEST(ObjTypeParams, IndexOutsideTheRegistryGivesTheEmptyType)
{
    const TObjTypesRegistry &r = ObjTypes();
    // The last entry is obSymbol at 45, so 46 is the first index outside. Such an index yields a
    // reference to the empty type, and callers need no range check before reading the result.
    for (int i : {-1, 46, 128, 174, 255, 100000}) {
        const TObjTypeParams &p = r.GetObjsArray(i);
        EXPECT_EQ(p.ObjType, obNil) << i;
        EXPECT_EQ(p.ObjectsArr, nullptr);
        EXPECT_EQ(p.TypeInd, 0);
    }
    EXPECT_EQ(r.GetObjsArray(45).ObjType, obSymbol);
    EXPECT_FALSE(IsValidObjType(46));
    EXPECT_TRUE(IsValidObjType(0));
}

TEST(ObjTypeParams, FlagsOfTheTable)
{
    const TObjTypesRegistry &r = ObjTypes();
    // has_Cap, has_Hint, has_Pipe, isLabled, isSearch, ShowInGlobal, IsThrough
    struct Row { TObjType type; bool cap, hint, pipe, lab, srch, global, through; };
    const Row rows[] = {
        {obBuild, true, false, false, false, false, true, false},
        {obPotr, true, true, false, true, true, false, false},
        {obTruba, false, true, false, true, false, true, false},
        {obTKam, true, true, false, true, true, true, true},
        {obKotel, true, true, false, true, true, true, true},
        {obPNS, true, true, true, true, true, true, false},
        {obZad, true, true, true, false, true, true, false},
        {obDrClear, true, false, false, true, true, true, false},
        {obTKOKeeper, true, false, true, true, true, true, false},
        {obTKORoad, false, false, false, false, false, true, false},
        {obEL_Truba, true, false, false, false, true, true, false},
        {obEL_AirLine, false, true, false, false, false, true, false},
        {obKadastr, true, false, false, false, true, true, false},
        {obTxt, false, false, false, false, false, true, false},
    };
    for (const Row &row : rows) {
        const TObjTypeParams &p = r[row.type];
        EXPECT_EQ(p.has_Cap, row.cap) << p.MetaName.toStdString();
        EXPECT_EQ(p.has_Hint, row.hint) << p.MetaName.toStdString();
        EXPECT_EQ(p.has_Pipe, row.pipe) << p.MetaName.toStdString();
        EXPECT_EQ(p.isLabled, row.lab) << p.MetaName.toStdString();
        EXPECT_EQ(p.isSearch, row.srch) << p.MetaName.toStdString();
        EXPECT_EQ(p.ShowInGlobal, row.global) << p.MetaName.toStdString();
        EXPECT_EQ(p.IsThrough, row.through) << p.MetaName.toStdString();
        // Checked here instead of in the table because the expected value is the same for these
        // rows.
        EXPECT_FALSE(p.IsOnlyGlobal);
        EXPECT_TRUE(p.DefCap.isEmpty());
    }
    const TObjTypeParams &nil = r[obNil];
    EXPECT_FALSE(nil.has_Cap || nil.has_Hint || nil.has_Pipe || nil.isLabled || nil.isSearch || nil.ShowInGlobal);
    EXPECT_EQ(nil.GeomType, gNil);
}

// Checks the filter by network base in two states: first with no hook installed, where -1 means
// that there is no network, then with an active one, where -1 stands for its base.
TEST(ObjTypeParams, NetworkKinds)
{
    const TObjTypesRegistry &r = ObjTypes();
    // Bases -1 (no network) and 0 to 5, and a base beyond the set range.
    struct Row { TObjType type; const char *allowed; }; // one mark per base -1, 0, 1, 2, 3, 4, 5, 300
    // Mark i of a row belongs to bases[i]. For obTruba, "+++-----" reads as allowed without a
    // network and in bases 0 and 1, refused from 2 on. obPotr is the reverse case: it is refused
    // only when there is no network, and even base 300 is accepted.
    const Row rows[] = {
        {obPotr, "-+++++++"},
        {obTruba, "+++-----"},
        {obHVSTruba, "+--+----"},
        {obTKam, "++++----"},
        {obReservuar, "+--+----"},
        {obUsel, "++++++++"},
        {obDrKolodec, "+---+---"},
        {obTKORoad, "+----+--"},
        {obEL_VRU, "+-----+-"},
        {obSymbol, "++++++++"},
    };
    const int bases[] = {-1, 0, 1, 2, 3, 4, 5, 300};
    for (const Row &row : rows)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(r[row.type].AllowInNet(bases[i]), row.allowed[i] == '+')
                << r[row.type].MetaName.toStdString() << " base " << bases[i];

    // A negative argument takes the active network's base.
    {
        // With the water base active, -1 no longer lets obTruba through, though it did in the
        // table above.
        ActiveBase water(nbWater);
        EXPECT_FALSE(r[obTruba].AllowInNet(-1));
        EXPECT_TRUE(r[obHVSTruba].AllowInNet(-1));
        EXPECT_TRUE(r[obTKam].AllowInNet(-1));
        EXPECT_TRUE(r[obUsel].AllowInNet(-1));
        // An explicit base wins over the active one: 4 is accepted for obTKORoad although the
        // active network is water.
        EXPECT_TRUE(r[obTKORoad].AllowInNet(4));
        EXPECT_FALSE(r[obTKORoad].AllowInNet(5));
        const QVector<TObjType> inWater = r.TypesInNet(-1);
        EXPECT_TRUE(inWater.contains(obPozhGidr));
        EXPECT_FALSE(inWater.contains(obDrTruba));
        EXPECT_FALSE(inWater.contains(obNil));
    }
    // The scope has ended and the hook is null again, so the answers return to the first column of
    // the table.
    EXPECT_FALSE(r[obPotr].AllowInNet(-1));
    EXPECT_TRUE(r[obTruba].AllowInNet(-1));
    EXPECT_EQ(r.TypesInNet(nbElectric).size(), 9 + 11); // electric types and the unrestricted ones
}

TEST(ObjTypeParams, PaintOrderAndSelectableTypes)
{
    // A set drops duplicates, so equal sizes prove that no type is listed twice and would be
    // painted twice.
    std::set<int> seen(PaintOrder.begin(), PaintOrder.end());
    EXPECT_EQ(seen.size(), PaintOrder.size());
    EXPECT_FALSE(seen.count(obNil));
    EXPECT_EQ(PaintOrder.front(), obLine);
    EXPECT_EQ(PaintOrder.back(), obSymbol);

    ObjTypes().Init();
    ASSERT_EQ(SelObjects.size(), 45);
    // The list leaves out the empty type, which shifts it by one: element 0 is type 1 and element
    // 44 is type 45, obSymbol.
    for (int i = 0; i < SelObjects.size(); ++i) {
        EXPECT_EQ(SelObjects[i].ObjType, i + 1);
        EXPECT_EQ(SelObjects[i].ObjCap, ObjTypes()[TObjType(i + 1)].Cap);
        EXPECT_TRUE(SelObjects[i].IsSelected);
    }
}
