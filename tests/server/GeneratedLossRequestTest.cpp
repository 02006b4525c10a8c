// The heat-loss request on the generated network (vlserver --generate): every generated boiler
// house and substation has a temperature schedule, so the request of each stores the losses of
// its sections; the hydraulic calculation keeps its one source.
#include "ServerTestKit.h"
#include "SchemDemoData.h"
#include "methods/CalcResultModes.h"
#include <gtest/gtest.h>

TEST(GeneratedLossRequest, EverySourcesRequestStoresItsSectionsLosses)
{
    TestServer gen{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    gen.Run([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, 4000);
        GenerateCalcResults(e.Db(), 1);
    });
    const QStringList sources =
        gen.Scalar(QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72) ORDER BY Id)")).toString().split(u',');
    ASSERT_GE(sources.size(), 2);
    EXPECT_EQ(gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1 AND Tvod_p = 150 AND Tvod_o = 70 "
                                        "AND Tnvoz = -26 AND Tvvoz = 18 AND IdIstok IN (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72))"))
                  .toInt(),
              sources.size());
    EXPECT_EQ(gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNapor WHERE IdObject = 1")).toInt(), 1) << "heads of the calculated source only";
    auto admin = Admin(gen);
    ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    const QString params = QStringLiteral("{\"CurrTemp\":-10,\"DefYear\":1990,\"B\":0.75,\"KUtech\":0.0025,\"NeedSys\":true}");
    int stored = 0;
    for (const QString &id : sources) {
        SCOPED_TRACE(id.toStdString());
        const auto o = admin->Call(QStringLiteral("CalcAllUchTeploPoteri"), {id, 1, params, 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        stored += o.result.toInt();
    }
    EXPECT_GT(stored, 0);
    const int withLoss = gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchPoteri WHERE IdObject = 1 AND NormTeploPoteriP > 0")).toInt();
    EXPECT_GT(withLoss, 0);
    EXPECT_GE(stored, withLoss);
}
