// The electric journals and lines on the stand-in server by role: the read-only demo role reads
// a line's records and the lines, and every change it asks for is refused with nothing stored;
// the administrator's changes of a line's records name the line as owner.
#include "ServerTestKit.h"
#include <gtest/gtest.h>

namespace {

TEST(ElectricJournalAccess, TheViewerReadsAndChangesNothing)
{
    TestServer srv;
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO ELines (IdObject, Id, Caption) VALUES (1, 1, 'ВЛ-1')"));
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip) VALUES (1, 9891, 310)"));
    auto viewer = Viewer(srv);
    const auto count = [&](const char *table) {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    };
    const int damages = count("EL_LineDamages"), lines = count("ELines"), repairs = count("EL_LineRemontRecs"),
              spans = count("EL_Prolets");
    EXPECT_FALSE(viewer->Call(QStringLiteral("EL_Passp_Damages"), {0, 1, -1, 1, 0}).fault);
    EXPECT_FALSE(viewer->Call(QStringLiteral("ElectroLines"), {0, 0, QStringLiteral("{}"), 20}).fault);
    const int section = 9891;
    struct TCase
    {
        const char *method;
        QVariantList args;
    };
    const TCase refused[] = {{"EL_Passp_Damages", {0, 1, -1, 1, 1}},
                             {"EL_Passp_Damages", {1, 1, -1, 1, 3}},
                             {"EL_Passp_Tests", {0, 1, -1, 1, 10, 1}},
                             {"EL_Passp_Remonts", {0, 1, 11}},
                             {"EL_Passp_Remonts", {1, 1, 13}},
                             {"ElectroLines", {0, 0, QString(), 21}},
                             {"ElectroLines", {1, 0, QString(), 23}},
                             {"ElectroLines", {section, 0, QString(), 11}},
                             {"ElectroLines", {section, 1, QString(), 13}}};
    for (const TCase &c : refused) {
        SCOPED_TRACE(c.method);
        const auto o = viewer->Call(QLatin1String(c.method), c.args);
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toUtf8().toStdString();
    }
    EXPECT_EQ(count("EL_LineDamages"), damages);
    EXPECT_EQ(count("ELines"), lines);
    EXPECT_EQ(count("EL_LineRemontRecs"), repairs);
    EXPECT_EQ(count("EL_Prolets"), spans);
    // A filter that is no object is told in Russian.
    const auto bad = viewer->Call(QStringLiteral("ElectroLines"), {0, 0, QStringLiteral("[1]"), 20});
    EXPECT_TRUE(bad.fault);
    EXPECT_EQ(bad.text, QStringLiteral("Фильтр электролиний должен быть объектом JSON"));
}

// Relay protection records: the viewer reads a device's list and every change it asks for is
// refused with nothing stored; a record of an unknown device or of a line is refused too.
TEST(ElectricJournalAccess, RelayRecordsChangeOnlyWithTheDevicesRight)
{
    TestServer srv;
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip) VALUES (1, 9892, 306)"));
    srv.Exec(QStringLiteral("INSERT INTO EL_ReleZazhita (IdObject, Id, IdParent, IdSchem, Tip) VALUES (1, 77, 9892, 0, 'МТЗ')"));
    const auto count = [&] { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_ReleZazhita")).toInt(); };
    const int before = count();
    auto viewer = Viewer(srv);
    EXPECT_FALSE(viewer->Call(QStringLiteral("ReleZazhita"), {0, 9892, 1, 0, 0}).fault);
    for (const QVariantList &args : {QVariantList{0, 9892, 1, 0, 1}, QVariantList{77, 9892, 1, 0, 3}}) {
        const auto o = viewer->Call(QStringLiteral("ReleZazhita"), args);
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toUtf8().toStdString();
    }
    EXPECT_EQ(count(), before);
    auto admin = Admin(srv);
    EXPECT_EQ(admin->Call(QStringLiteral("ReleZazhita"), {0, 987654, 1, 0, 1}).text, QStringLiteral("Элемент не найден"));
    EXPECT_TRUE(admin->Call(QStringLiteral("ReleZazhita"), {0, 9892, 1, -1, 1}).fault);
    EXPECT_EQ(count(), before);
    // The administrator deletes the device's record (a record of another scheme stays).
    EXPECT_EQ(admin->Call(QStringLiteral("ReleZazhita"), {77, 9892, 1, 5, 3}).result.toInt(), 0);
    EXPECT_EQ(admin->Call(QStringLiteral("ReleZazhita"), {77, 9892, 1, 0, 3}).result.toInt(), 1);
    EXPECT_EQ(count(), before - 1);
}

} // namespace
