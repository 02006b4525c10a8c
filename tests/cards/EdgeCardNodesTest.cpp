// The edge cards' node captions by each card's rule (card x end code x sign of the node x missing
// end) and the materials the water and drainage cards offer.
#include "cards/common/EdgeCardNodes.h"
#include "cards/common/MaterDiamLists.h"
#include "shell/settings/VLSettings.h"
#include <QVariantMap>
#include <gtest/gtest.h>

// NodeCaption() is called directly with made-up rows, so the rules are tested without a database
// or a card. The sign of the node picks the mark, and the card's rule decides whether the element
// type gets one at all.
TEST(EdgeCardNodeRules, EachCardMarksItsOwnNodeKinds)
{
    const QString in = ParamSet.Usel_VhodVihod_Names.Vhod, out = ParamSet.Usel_VhodVihod_Names.Vihod;
    enum Card { Water, Drain, Route, Electric };
    // Indexed by the Card enum, so the two must keep the same order.
    const TNodeCaptionRule *rules[] = {&HeatNodeRule(), &DrainNodeRule(), &RouteNodeRule(), &ElectricNodeRule()};
    // One type can be marked on one card and plain on another: type 10 is marked for Water but not
    // for Drain, and type 101 the other way round. In the Drain row with type 101 and node -5 the
    // result is "У-1" followed by the outlet mark.
    const struct
    {
        Card card;
        int schemId, tip, node;
        bool marked;   // the name with the inlet (node > 0) or outlet mark
    } cases[] = {
        {Water, 5, 10, 5, true},     {Water, 5, 10, -5, true},    {Water, 5, 73, -5, true},   {Water, 5, 15, 5, false},
        {Water, 5, 101, 5, false},   {Drain, 5, 101, 5, true},    {Drain, 5, 101, -5, true},  {Drain, 5, 10, -5, false},
        {Drain, 5, 103, 5, false},   {Route, 5, 201, 5, true},    {Route, 5, 201, -5, true},  {Route, 5, 202, 5, true},
        {Electric, 5, 303, 5, false}, {Electric, 5, 10, -5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "card " << c.card << " tip " << c.tip << " node " << c.node);
        const QVariantMap row{{QStringLiteral("SchemID_KU"), c.schemId}, {QStringLiteral("Tip_KU"), c.tip}, {QStringLiteral("Cod_KU"), QStringLiteral("У-1")}};
        // The lookup returns nullopt for a column the row does not have, which keeps an absent
        // column distinct from one holding an empty value.
        auto field = [&](const QString &n) -> std::optional<QVariant> { return row.contains(n) ? std::optional(row.value(n)) : std::nullopt; };
        const QString expected = QStringLiteral("У-1") + (c.marked ? (c.node > 0 ? in : out) : QString());
        EXPECT_EQ(TEdgeCardNodes::NodeCaption(field, QStringLiteral("_KU"), c.node, *rules[c.card]), expected);
    }
    // A missing end and a consumer end are alike on every card.
    for (const TNodeCaptionRule *rule : rules) {
        // The type and the name are filled in although the scheme id and the node are 0, so an
        // empty caption shows that those two fields alone do not produce one.
        const QVariantMap none{{QStringLiteral("SchemID_NU"), 0}, {QStringLiteral("Tip_NU"), 10}, {QStringLiteral("Cod_NU"), QStringLiteral("З-1")}};
        auto noneField = [&](const QString &n) -> std::optional<QVariant> { return none.contains(n) ? std::optional(none.value(n)) : std::nullopt; };
        EXPECT_TRUE(TEdgeCardNodes::NodeCaption(noneField, QStringLiteral("_NU"), 0, *rule).isEmpty());
        // A consumer end is captioned from its address fields, and the row has no Cod_NU at all.
        // Node -3 would call for the outlet mark on a marked type, yet none may be added.
        const QVariantMap potr{{QStringLiteral("SchemID_NU"), 3},
                               {QStringLiteral("Tip_NU"), 1},
                               {QStringLiteral("ShortCap_NU"), QStringLiteral(" ул. Заводская ")},
                               {QStringLiteral("Number_NU"), QStringLiteral("5")}};
        auto potrField = [&](const QString &n) -> std::optional<QVariant> { return potr.contains(n) ? std::optional(potr.value(n)) : std::nullopt; };
        const QString caption = TEdgeCardNodes::NodeCaption(potrField, QStringLiteral("_NU"), -3, *rule);
        EXPECT_TRUE(caption.contains(QStringLiteral("ул. Заводская"))) << caption.toStdString();
        EXPECT_FALSE(caption.endsWith(out));
    }
}

// The list holds network numbers between # signs, and an empty list or a bare "##" places no
// restriction. The number has to match as a whole: "#12#" contains the digit 2 but does not offer
// the material to network 2.
TEST(EdgeCardMaterials, TheNetworkFilterOfTheWaterAndDrainageCards)
{
    const struct
    {
        const char *fav;
        bool water, drain;
    } cases[] = {{"", true, true}, {"##", true, true}, {"#2#", true, false}, {"#3#", false, true},
                 {"#0#1#", false, false}, {"#1#3#", false, true}, {"#2#3#", true, true}, {"#12#", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fav);
        EXPECT_EQ(TMaterDiamLists::MaterialOffered(QString::fromLatin1(c.fav), 2, true), c.water);
        EXPECT_EQ(TMaterDiamLists::MaterialOffered(QString::fromLatin1(c.fav), 3, true), c.drain);
        // Without the filter every material is offered.
        EXPECT_TRUE(TMaterDiamLists::MaterialOffered(QString::fromLatin1(c.fav), 3, false));
    }
}
