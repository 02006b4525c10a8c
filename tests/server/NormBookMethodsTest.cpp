// The books of the heat-loss and consumption norms on the demo data: the active group's periods
// and regimes as the heat-loss calculation reads them, what the saves refuse, the elevator names
// told apart without case and blanks, and the hourly profiles kept per object.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Calls the norm books as an administrator on a server seeded with the demo network, then checks
// the result through the rows the session's dataset returns and through SQL run directly on the
// server. The last argument of a call is its mode, and a call made before a read decides what
// cdsSpisok gives when it is next opened, so the read has to follow its own call. Each test gets a
// new fixture and with it a new server, so deletes and edits in one test cannot reach another.
struct NormBookMethods : ::testing::Test
{
    // Declared before the session because members are destroyed in reverse order: the session goes
    // first, while its server still exists.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);

    // NormTempers with the given slots (1-based) set, every other slot 0 or an empty text.
    TestSession::Outcome Norm(int Mode, const std::vector<std::pair<int, QVariant>> &Slots = {})
    {
        // Fifteen slots: 4 and 12 are texts, and 15 is the mode. Slot numbers are not checked, so
        // one outside 1 to 15 would index past the list.
        QVariantList args = {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, Mode};
        for (const auto &[slot, value] : Slots)
            args[slot - 1] = value;
        return admin->Call(QStringLiteral("NormTempers"), args);
    }
    // Gives one text per row in the dataset's own order, the fields joined by a blank, so the
    // order of the rows is part of what callers compare.
    QStringList Rows(const QStringList &Fields)
    {
        TClientDataSet &ds = admin->dm.cdsSpisok;
        ds.Open();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList v;
            for (const QString &f : Fields)
                v << ds.FieldByName(f).AsString();
            out << v.join(u' ');
        }
        ds.Close();
        return out;
    }
    QVariant Scalar(const QString &Sql) { return srv.Scalar(Sql); }
};

TEST_F(NormBookMethods, HeatLossReadsGiveTheActiveGroupAnnualRowLast)
{
    ASSERT_FALSE(Norm(10).fault);
    const QStringList periods = Rows({"Month", "KolChasov", "SredneGod"});
    // Twelve months and the annual row, which is stored as month 13. The hours below fit this: 31
    // days of 24 hours make 744, and 365 days make 8760.
    ASSERT_EQ(periods.size(), 13);
    EXPECT_EQ(periods.first(), QStringLiteral("1 744 False"));
    EXPECT_EQ(periods.last(), QStringLiteral("13 8760 True"));
    // Regimes of every period of that group: three per period (two heating schedules, hot water).
    ASSERT_FALSE(Norm(111).fault);
    const QStringList regimes = Rows({"IdTabPipe", "IdTab", "Rezhim_Pod"});
    // 13 periods with 3 regimes each make 39.
    EXPECT_EQ(regimes.size(), 39);
    EXPECT_TRUE(regimes.contains(QStringLiteral("1 1 150")));
    EXPECT_TRUE(regimes.contains(QStringLiteral("1 2 65")));

    // Making the second group active takes the mark from the first; the reads follow it.
    ASSERT_FALSE(Norm(34, {{1, 2}, {4, QStringLiteral("Нормативы 2023 г.")}, {13, true}}).fault);
    // Had the first group kept its mark, the concatenation would hold two ids instead of the
    // single 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(Id) FROM NormPeriodGroups WHERE IsActive <> 0")).toString(), QStringLiteral("2"));
    ASSERT_FALSE(Norm(10).fault);
    EXPECT_EQ(Rows({"Month"}), (QStringList{"1", "7", "13"}));
    ASSERT_FALSE(Norm(111).fault);
    // The second group has periods but no regimes, so an empty list proves that the read does not
    // fall back on the 39 rows of the first group.
    EXPECT_TRUE(Rows({"Id"}).isEmpty());
}

TEST_F(NormBookMethods, SavesRefuseWhatCannotBeStoredAndDeletesTakeTheDependentRows)
{
    // Row count and total hours in one text, so an added or lost period or changed hours would
    // show after the loop.
    const QString before = Scalar(QStringLiteral("SELECT COUNT(*) || '/' || SUM(KolChasov) FROM NormPeriods")).toString();
    const struct
    {
        const char *name;
        int mode;
        // Slots laid over the defaults of Norm; those not named stay 0 or empty.
        std::vector<std::pair<int, QVariant>> given;
        const char *fault;
    } cases[] = {
        {"group without a name", 33, {{4, QStringLiteral("  ")}}, "Не указано наименование!"},
        {"month out of the table", 3, {{2, 1}, {3, 14}}, "Неверный код месяца: 14"},
        {"negative hours", 3, {{2, 1}, {3, 1}, {11, -5}}, "Количество часов работы не может быть отрицательным"},
        {"period of a missing group", 3, {{2, 99}, {3, 1}}, "Набор периодов не найден (код 99)"},
        {"period of another group", 4, {{1, 1}, {2, 2}, {3, 1}}, "Запись не найдена: возможно, её удалил другой пользователь"},
        {"regime of a missing period", 13, {{2, 1}, {3, 999}}, "Период не найден (код 999)"},
        {"purpose of an unknown kind", 23, {{2, 2}, {4, QStringLiteral("Сеть")}}, "Неверное назначение или тип сети"},
        {"temperature not a number", 3, {{2, 1}, {3, 1}, {7, QStringLiteral("nan")}}, "должен быть конечным числом"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TestSession::Outcome o = Norm(c.mode, c.given);
        EXPECT_TRUE(o.fault);
        // Only a fragment is compared, so a case may name just the part of the message that
        // identifies its refusal.
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(c.fault))) << o.text.toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || '/' || SUM(KolChasov) FROM NormPeriods")).toString(), before);

    // A group goes with its periods and their regimes; a purpose with its regimes.
    ASSERT_FALSE(Norm(35, {{1, 1}}).fault);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM NormPeriods WHERE IdGroup = 1")).toInt(), 0);
    // The outer join leaves the period's id null for a regime whose period is gone, so this counts
    // orphans.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM NormRegimes r LEFT JOIN NormPeriods p ON p.Id = r.IdPeriod WHERE p.Id IS NULL")).toInt(), 0);
    ASSERT_FALSE(Norm(25, {{1, 2}}).fault);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM NormRegimes WHERE IdNazn = 2")).toInt(), 0);
}

TEST_F(NormBookMethods, ElevatorNamesAreComparedTrimmedWithoutCase)
{
    const int count = Scalar(QStringLiteral("SELECT COUNT(*) FROM spr_ElevTypes")).toInt();
    const struct
    {
        const char *name;
        int id;
        // The call's result: 1 when another type has the name and nothing is stored, 0 when it is
        // saved. A clash is an answer, not a fault.
        int answer;
    } cases[] = {
        {" элеватор 40С10БИС №3 ", 0, 1},   // another type's name
        {"Элеватор 40с10бис №3", 1, 1},     // renaming type 1 onto type 3's name
        {"ЭВ-1", 1, 0},                    // its own name again
        {"Элеватор новый", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Id 0 adds a type with mode 3; any other id renames that type with mode 2.
        const TestSession::Outcome o = admin->Call(QStringLiteral("ElevTypes"), {c.id, QString::fromUtf8(c.name), QString(), c.id ? 2 : 3});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), c.answer);
    }
    // Of the four cases only the last adds a row; the first, also an addition, was answered with
    // 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM spr_ElevTypes")).toInt(), count + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM spr_ElevTypes WHERE Id = 1")).toString(), QStringLiteral("ЭВ-1"));
}

TEST_F(NormBookMethods, DensityKeepsOneRowPerWholeDegree)
{
    ASSERT_FALSE(admin->Call(QStringLiteral("PlotnostVoda"), {0, 0, 0, 1}).fault);
    const QStringList rows = Rows({"Temper"});
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows.first(), QStringLiteral("0"));
    EXPECT_EQ(rows.last(), QStringLiteral("150"));
    // 40 degrees is already in the demo table, so adding it again must fail, while 45 below is
    // free.
    const TestSession::Outcome twice = admin->Call(QStringLiteral("PlotnostVoda"), {0, 40, 992.0, 3});
    EXPECT_TRUE(twice.fault);
    EXPECT_EQ(twice.text, QStringLiteral("Плотность воды при температуре 40 °С уже задана"));
    EXPECT_FALSE(admin->Call(QStringLiteral("PlotnostVoda"), {0, 45, 990.21, 3}).fault);
    const TestSession::Outcome fraction = admin->Call(QStringLiteral("PlotnostVoda"), {0, QStringLiteral("20.5"), 998.0, 3});
    EXPECT_TRUE(fraction.fault);
    // The 16 rows at the start and the one for 45 degrees; neither the duplicate nor the fraction
    // was stored.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PlotnostVoda")).toInt(), 17);
}

TEST_F(NormBookMethods, ProfilesAreAddedWithTheirKeysAndOnlyByWhoMayEditTheObject)
{
    const int holiday = 3, school = Scalar(QStringLiteral("SELECT Id FROM spr_Nazn WHERE Cap = 'Школа'")).toInt();
    // A purpose that is not found would convert to 0, so the test stops before using it as a key.
    ASSERT_GT(school, 0);
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ASSERT_FALSE(admin->Call(QStringLiteral("NormsHVS"), {1, holiday, school, 11}).fault);
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    ds.Append();
    // Only the value is set here. The object, kind, day type and purpose come from the call that
    // opened the profile, as the query below confirms.
    ds.FieldByName("Q8").SetAsFloat(1.25);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(0), 0) << ds.LastApplyErrors().join(u';').toStdString();
    ds.Close();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdObject || ' ' || Kind || ' ' || DayType || ' ' || Q8 FROM NormsHVS WHERE IdNazn = %1").arg(school)).toString(),
              QStringLiteral("1 1 3 1.25"));
    // Water consumption of the same keys is another profile.
    ASSERT_FALSE(admin->Call(QStringLiteral("NormsHVS"), {1, holiday, school, 0}).fault);
    // The row just stored has kind 1, so a read that ignored the kind would return it here.
    EXPECT_TRUE(Rows({"Q8"}).isEmpty());

    // The viewer reads but may not open a profile for writing.
    auto viewer = Viewer(srv);
    EXPECT_FALSE(viewer->Call(QStringLiteral("NormsHVS"), {1, holiday, school, 10}).fault);
    // Taken after the permitted read, so a difference could come only from the refused call.
    const QByteArray digest = DbChecksum(srv);
    const TestSession::Outcome refused = viewer->Call(QStringLiteral("NormsHVS"), {1, holiday, school, 11});
    EXPECT_TRUE(refused.fault);
    // The prefix tells a refusal for lack of rights from a fault over the arguments.
    EXPECT_TRUE(refused.text.startsWith(AccessDeniedPrefix)) << refused.text.toStdString();
    EXPECT_EQ(DbChecksum(srv), digest);
    // An object closed to the role gives no rows.
    srv.Run([](ServerEngine &e) { e.Db().Exec("DELETE FROM ObjectRoles WHERE IdObject = 1 AND IdRole = 2"); });
    // The call still succeeds for a closed object; the closure shows only as an empty dataset once
    // it is opened.
    ASSERT_FALSE(viewer->Call(QStringLiteral("NormsHVS"), {1, 0, Scalar(QStringLiteral("SELECT Id FROM spr_Nazn WHERE Cap = 'Жилой дом'")).toInt(), 0}).fault);
    viewer->dm.cdsSpisok.Open();
    EXPECT_TRUE(viewer->dm.cdsSpisok.IsEmpty());
}

} // namespace
