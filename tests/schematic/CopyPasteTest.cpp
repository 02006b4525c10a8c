// The pieces of copy and paste that hold no server: the parameter text of a paste, the id map's
// lookups and the group's corner.
#include "schematic/CopyPaste.h"
#include <cfloat>
#include <gtest/gtest.h>

// Each row gives the whole expected string, so field order, commas and spaces count as much as the
// values.
TEST(CopyPaste, TheParameterTextOfAPaste)
{
    struct Case
    {
        int base;
        // When false, the point and the corner leave no trace in the text, as the first two rows
        // show.
        bool newCoords;
        TPoint point;
        // The corner of the copied group. X and Y are the point less this corner, rounded to whole
        // numbers: 500 - 10 = 490 and 600 - 20 = 580, while 10 - 7.5 = 2.5 gives 2 and 10 - 6.5 =
        // 3.5 gives 4.
        float ox, oy;
        bool systems;
        const char *text;
    };
    const Case cases[] = {
        {0, false, {500, 600}, 10, 20, false, "BaseNew=0, withLabels=1"},
        {2, false, {500, 600}, 10, 20, true, "BaseNew=2, withLabels=1, WithSystems=1"},
        {0, true, {500, 600}, 10, 20, false, "BaseNew=0, withLabels=1, inNewKoord=1, X=490, Y=580"},
        {1, true, {500, 600}, 10, 20, true, "BaseNew=1, withLabels=1, inNewKoord=1, X=490, Y=580, WithSystems=1"},
        // halves to even
        {0, true, {10, 10}, 7.5f, 8.5f, false, "BaseNew=0, withLabels=1, inNewKoord=1, X=2, Y=2"},
        {0, true, {10, 10}, 6.5f, 9.5f, false, "BaseNew=0, withLabels=1, inNewKoord=1, X=4, Y=0"},
        {0, true, {0, 0}, 2.5f, -2.5f, false, "BaseNew=0, withLabels=1, inNewKoord=1, X=-2, Y=2"},
        {-1, true, {-100, 50}, 25.25f, -30.75f, false, "BaseNew=-1, withLabels=1, inNewKoord=1, X=-125, Y=81"},
        // nothing copied: no corner, no shift
        {0, true, {500, 600}, FLT_MAX, FLT_MAX, false, "BaseNew=0, withLabels=1, inNewKoord=1, X=0, Y=0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PasteParams(c.base, c.newCoords, c.point, c.ox, c.oy, c.systems), QString::fromUtf8(c.text)) << c.text;
}

TEST(CopyPaste, TheIdMapGivesThePastedIds)
{
    CopyState.IdMap = {{5, 0}, {7, 0}, {9, 0}, {7, 0}};
    SetNewId(5, 105);
    SetNewId(7, 107); // the first entry of 7
    SetNewId(9, 9);   // answered with its own id
    // The map has no entry for 11 and gains none here, so the lookup below still gives 0.
    SetNewId(11, 111);
    struct Case
    {
        int id, pasted;
    };
    // A negative id is matched by its positive value and the sign is put back on the answer: -5
    // finds 5 and gives -105.
    const Case cases[] = {
        {5, 105}, {-5, -105}, {9, 9}, {-9, -9},
        {7, 0},   // the last entry of 7 wins: not pasted
        {11, 0},  {0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetNewId(c.id), c.pasted) << c.id;
    // CopyState outlives the test, so entries left in it would reach later tests in the same
    // process.
    CopyState.IdMap.clear();
}

TEST(CopyPaste, TheCornerIsTheSmallestPosition)
{
    // Starting from the largest float lets the first position replace it on both axes.
    CopyState.CopyOriginX = FLT_MAX;
    CopyState.CopyOriginY = FLT_MAX;
    UpdateCopyOrigin(500, 20);
    UpdateCopyOrigin(300, 40);
    UpdateCopyOrigin(900, -10);
    // Each axis is reduced separately: X comes from the second position and Y from the third, so
    // the corner need not be a position that was passed in.
    EXPECT_EQ(CopyState.CopyOriginX, 300.0f);
    EXPECT_EQ(CopyState.CopyOriginY, -10.0f);
}

TEST(CopyPaste, NodesAndPointsComeBeforeTheEdgesThatJoinThem)
{
    const auto &order = PasteOrder();
    // The size is pinned, so adding or removing a type means changing this number too.
    ASSERT_EQ(order.size(), 42u);
    auto at = [&order](TObjType t) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].Type == t)
                return int(i);
        return -1;
    };
    EXPECT_EQ(at(obBuild), 0);
    // every network's nodes before its edges
    const std::pair<std::vector<TObjType>, std::vector<TObjType>> networks[] = {
        {{obTKam, obUsel, obKotel, obCTP, obPNS, obPozhGidr, obDrKolodec, obDrSeeWell, obDrClear}, {obTruba, obHVSTruba, obDrTruba}},
        {{obTKOKonteiner, obTKOImport, obTKOKeeper, obTKONeutralizer, obTKOUtiler}, {obTKORoad}},
        {{obEL_TP, obEL_IST, obEL_Opora, obEL_VRU, obEL_Mufta, obEL_ComApparat}, {obEL_AirLine, obEL_KabLine}},
    };
    // Order is checked only within a network; one network's edges may precede another's nodes.
    for (const auto &[nodes, edges] : networks)
        for (TObjType node : nodes)
            for (TObjType edge : edges)
                EXPECT_LT(at(node), at(edge)) << int(node) << " " << int(edge);
    for (TObjType never : {obDistance, obGeoLab, obKadastr})
        EXPECT_EQ(at(never), -1);
}
