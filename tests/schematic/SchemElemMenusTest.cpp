// The network determination of a source: whether the server is asked, for which network, and the
// refusal text, by the source's type and the active network.
#include "schematic/SchemElemMenus.h"
#include <gtest/gtest.h>

namespace {

struct GraphCase
{
    TObjType type;
    int mode, network, base, tko;
    bool call;
    int asked;
    bool transitText;
};

} // namespace

TEST(ElemMenus, NetworkDeterminationIsAskedByTheSourceTypeAndTheActiveNetwork)
{
    const GraphCase cases[] = {
        // heat and water sources: any chosen network, the transit hint on refusal
        {obKotel, 0, 1, 0, 0, true, 1, true},
        {obCTP, 1, 2, 1, 0, true, 2, true},
        {obReservuar, 2, 7, 2, 0, true, 7, true},
        {obKotel, 0, 0, 0, 0, false, 0, true},
        {obKotel, 0, -1, -1, 0, false, -1, true},
        // treatment facility: drainage networks only
        {obDrClear, 0, 4, 3, 0, true, 4, false},
        {obDrClear, 0, 1, 0, 0, false, 1, false},
        // waste facilities: the active waste type is the network asked for
        {obTKOKeeper, 0, 5, 4, 2, true, 2, false},
        {obTKONeutralizer, 1, 5, 4, 3, true, 3, false},
        {obTKOUtiler, 2, 5, 4, 1, true, 1, false},
        {obTKOKeeper, 0, 1, 0, 2, false, 2, false},
        // electric source: not with the dependent ones
        {obEL_IST, 0, 6, 5, 0, true, 6, false},
        {obEL_IST, 2, 6, 5, 0, true, 6, false},
        {obEL_IST, 1, 6, 5, 0, false, 6, false},
        {obEL_IST, 0, 1, 0, 0, false, 1, false},
        // anything else is never asked
        {obTKam, 0, 1, 0, 0, false, 1, false},
    };
    for (const GraphCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " mode " << c.mode << " network " << c.network << " base " << c.base);
        const TGraphRequest r = GraphRequestOf(c.type, c.mode, c.network, c.base, c.tko);
        EXPECT_EQ(r.Call, c.call);
        EXPECT_EQ(r.Network, c.asked);
        EXPECT_EQ(r.Failure.contains(QStringLiteral("Транзит")), c.transitText);
        EXPECT_TRUE(r.Failure.startsWith(QStringLiteral("Граф не был переопределен!")));
    }
}
