// The poles, couplings and ducts of the line sections on the stand-in server (ElectroLines 0-4,
// 30-34, 40-43) and the rows of the section cards (Passport 310, 311): lists by kind, attach
// reporting whether it attached now, refusals of other objects' or types' elements and of bad id
// lists, the viewer reading and changing nothing.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Runs the section calls of ElectroLines and Passport against a server with the demo network,
// using its one overhead section, one cable section and their named elements. Each test gets a
// fixture and server of its own, so changes made in one test do not reach another. Calls go
// through a logged-in session and leave their rows in that session's datasets, while ids and
// stored values are read straight from the database as a second witness. Within a test the steps
// build on each other, so their order matters.
struct LineSectionElems : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // A result that does not convert to a number becomes 0, which is why the ids are checked to be
    // above 0 before use.
    int IdOf(const char *Sql) { return srv.Scalar(QString::fromUtf8(Sql)).toInt(); }
    int Air() { return IdOf("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 310"); }
    int Kab() { return IdOf("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 311"); }
    int Cod(const char *Name) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Name)}).toInt(); }
    // The rows the call positioned in cdsDop as "Cod" texts.
    QStringList Listed(TestSession &S, int IdA, const QString &Text, int Mode)
    {
        // Closed before the call, so that the Open below reads this call's rows and not those of
        // an earlier one.
        S.dm.cdsDop.Close();
        // The attached lists take the section in IdA with an empty Text; the offered lists take
        // IdA 0 and the ids in Text.
        const auto o = S.Call(QStringLiteral("ElectroLines"), {IdA, 0, Text, Mode});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList out;
        if (o.fault)
            return out;
        S.dm.cdsDop.Open();
        for (S.dm.cdsDop.First(); !S.dm.cdsDop.Eof(); S.dm.cdsDop.Next())
            out << S.dm.cdsDop.FieldByName("Cod").AsString();
        S.dm.cdsDop.Close();
        return out;
    }
    // Counts the stored rows of every kind directly, so a pair stored twice would show here.
    int Attached(int Section) { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_UchElems WHERE IdObject = 1 AND IdUch = ?"), {Section}).toInt(); }
};

TEST_F(LineSectionElems, ListsOfferAttachAndDetachByKind)
{
    auto admin = Admin(srv);
    const int air = Air(), kab = Kab(), op1 = Cod("Оп-1"), op2 = Cod("Оп-2"), m1 = Cod("М-1"), duct = Cod("КК-1");
    ASSERT_GT(air, 0);
    ASSERT_GT(op2, 0);
    EXPECT_EQ(Listed(*admin, air, QString(), 1), QStringList{QStringLiteral("Оп-1")});
    EXPECT_EQ(Listed(*admin, kab, QString(), 31), QStringList{QStringLiteral("М-1")});
    EXPECT_EQ(Listed(*admin, kab, QString(), 41), QStringList{QStringLiteral("КК-1")});
    // The offered rows are those of the ids of the kind's type: the coupling is no pole.
    const QString ids = QStringLiteral("%1, %2,%3").arg(op2).arg(op1).arg(m1);
    // The list names Оп-2 first and has a blank after one comma, yet the rows come back with Оп-1
    // first: the result does not follow the order of the ids.
    EXPECT_EQ(Listed(*admin, 0, ids, 0), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")}));
    EXPECT_EQ(Listed(*admin, 0, ids, 30), QStringList{QStringLiteral("М-1")});
    // An empty id list offers nothing, rather than every duct of the object.
    EXPECT_TRUE(Listed(*admin, 0, QString(), 40).isEmpty());

    // Attach: 1 when attached now, 0 when it already was.
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {air, op2, QString(), 2}).result.toInt(), 1);
    // Repeating an attach is no fault; only the result tells the two cases apart.
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {air, op2, QString(), 2}).result.toInt(), 0);
    EXPECT_EQ(Listed(*admin, air, QString(), 1), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")}));
    // Deleting the duct leaves the coupling.
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {kab, duct, QString(), 43}).result.toInt(), 1);
    EXPECT_EQ(Listed(*admin, kab, QString(), 31), QStringList{QStringLiteral("М-1")});
    EXPECT_TRUE(Listed(*admin, kab, QString(), 41).isEmpty());
    // Attach all: one call, repeats and the already attached ignored.
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {air, 0, QStringLiteral("%1,%2,%1").arg(op1).arg(op2), 4}).result.toInt(), 0);
    // The list held op1, op2 and op1 again, both already attached: the result is 0 and there are
    // still two rows, not three.
    EXPECT_EQ(Attached(air), 2);
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {air, op1, QString(), 3}).result.toInt(), 1);
    EXPECT_EQ(Listed(*admin, air, QString(), 1), QStringList{QStringLiteral("Оп-2")});
}

TEST_F(LineSectionElems, OtherTypesBadListsAndTheViewerAreRefused)
{
    const int air = Air(), kab = Kab(), op2 = Cod("Оп-2"), m1 = Cod("М-1");
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // Taken after both logins, so that nothing a login may store counts as a change made by the
    // refused calls.
    const QByteArray before = DbChecksum(srv);
    struct TCase
    {
        const char *what;
        // Not owned: the sessions above must outlive the table.
        TestSession *s;
        QVariantList args;
        const char *text; // the start of the refusal
    };
    // Every row must fail for the one reason in its text. The cable section is refused as a
    // section although op2 is a real pole, and the viewer's attach of op2 is the same call that
    // succeeds for the administrator. Id 15690 must stay unused in the demo network.
    const TCase refused[] = {
        {"a coupling as pole", admin.get(), {air, m1, QString(), 2}, "Элемент не является"},
        {"a pole as coupling", admin.get(), {kab, op2, QString(), 32}, "Элемент не является"},
        {"an id of no element", admin.get(), {air, 15690, QString(), 2}, "Элемент не является"},
        {"one foreign id spoils all", admin.get(), {air, 0, QStringLiteral("%1,15690").arg(op2), 4}, "Элемент не является"},
        {"a text in the list", admin.get(), {air, 0, QStringLiteral("%1,1 OR 1=1").arg(op2), 4}, "Неверный перечень элементов"},
        {"a text to offer", admin.get(), {0, 0, QStringLiteral("1);DROP TABLE Schem;--"), 0}, "Неверный перечень элементов"},
        {"a pole on the cable section", admin.get(), {kab, op2, QString(), 2}, "Участок воздушной линии не найден"},
        {"no attach-all of ducts", admin.get(), {kab, 0, QString::number(m1), 44}, "Метод \"ElectroLines\": режим 44 не поддерживается"},
        {"the viewer attaches", viewer.get(), {air, op2, QString(), 2}, "Отказано в доступе"},
        {"the viewer detaches", viewer.get(), {kab, m1, QString(), 33}, "Отказано в доступе"},
        {"the viewer attaches all", viewer.get(), {air, 0, QString::number(op2), 4}, "Отказано в доступе"},
    };
    for (const TCase &c : refused) {
        SCOPED_TRACE(c.what);
        const auto o = c.s->Call(QStringLiteral("ElectroLines"), c.args);
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(QString::fromUtf8(c.text))) << o.text.toStdString();
    }
    // One comparison covers all the calls. It also shows that the list with op2 and an unknown id
    // did not attach op2 before it was refused.
    EXPECT_EQ(DbChecksum(srv), before) << "nothing stored by a refused call";
    EXPECT_EQ(Listed(*viewer, air, QString(), 1), QStringList{QStringLiteral("Оп-1")});
}

// The card rows: the viewer reads the ends, the line's caption and the states without a trace
// and changes nothing; the editor stores the line, the brand and a state.
TEST_F(LineSectionElems, CardRowsReadByTheViewerChangedByTheEditor)
{
    const int air = Air();
    // Without its stored row the section shows what opening the card does for each role when there
    // is nothing to read.
    srv.Exec(QStringLiteral("DELETE FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air});
    // Both datasets are closed before the call and opened after it, so each use reads the card
    // anew.
    auto open = [&](TestSession &s) {
        s.dm.cdsUchastki.Close();
        s.dm.cdsUchInfo.Close();
        const auto o = s.Call(QStringLiteral("Passport"), {air, 1, 6, 310});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        s.dm.cdsUchastki.Open();
        s.dm.cdsUchInfo.Open();
    };
    auto viewer = Viewer(srv);
    // Taken before the card is opened, so the later comparison covers the reading as well as the
    // refused change.
    const QByteArray before = DbChecksum(srv);
    open(*viewer);
    EXPECT_EQ(viewer->dm.cdsUchastki.FieldByName("Cod_NU").AsString(), QStringLiteral("ТП-1"));
    EXPECT_EQ(viewer->dm.cdsUchastki.FieldByName("Cod_KU").AsString(), QStringLiteral("Оп-2"));
    ASSERT_EQ(viewer->dm.cdsUchInfo.RecordCount(), 1);
    EXPECT_TRUE(viewer->dm.cdsUchInfo.FieldByName("IdLine").IsNull()) << "a reader makes no row";
    TClientDataSet &vi = viewer->dm.cdsUchInfo;
    vi.Edit();
    vi.FieldByName("IdMarka").SetAsInteger(5);
    vi.Post();
    // Edit and Post change only the client's copy; the server refuses at ApplyUpdates, which
    // returns the number of failed rows. The -1 sets no limit on errors.
    EXPECT_EQ(vi.ApplyUpdates(-1), 1);
    EXPECT_EQ(DbChecksum(srv), before);

    auto admin = Admin(srv);
    srv.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdLine = 1 WHERE IdObject = 1 AND Id = ?"), {air});
    open(*admin);
    TClientDataSet &info = admin->dm.cdsUchInfo;
    ASSERT_EQ(info.RecordCount(), 1);
    EXPECT_EQ(info.FieldByName("IdLine").AsInteger(), 0) << "the row made for the editor";
    // The same statement now finds the row made by the administrator's opening, and the card must
    // be opened again to show the line's caption.
    srv.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdLine = 1 WHERE IdObject = 1 AND Id = ?"), {air});
    open(*admin);
    EXPECT_EQ(info.FieldByName("LineCap").AsString(), QStringLiteral("ВЛ-0,4 кВ Ф-1"));
    info.Edit();
    info.FieldByName("IdLine").SetAsInteger(2);
    info.FieldByName("KUselSost").SetAsInteger(2);
    info.Post();
    EXPECT_EQ(info.ApplyUpdates(-1), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdLine || ',' || KUselSost || ',' || NUselSost FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"),
                         {air})
                  .toString(),
              QStringLiteral("2,2,0"));
}

} // namespace
