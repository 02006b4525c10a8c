// The poles, couplings and ducts of an electric line and all its elements on the stand-in server
// (ElectroLines 25, 27, 28, 29): what is attached to the line's sections, of either kind, and
// nothing that merely touches a section or belongs to another object; read by any role of the
// object, refused before login.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

struct LineElemsOfLines : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int IdOf(const char *Sql) { return srv.Scalar(QString::fromUtf8(Sql)).toInt(); }
    int Cod(const char *Name) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Name)}).toInt(); }
    // The rows the call positioned in cdsDop, each as the given fields joined by ":".
    QStringList Rows(TestSession &S, int Line, int Mode, const QStringList &Fields)
    {
        S.dm.cdsDop.Close();
        const auto o = S.Call(QStringLiteral("ElectroLines"), {Line, 0, QString(), Mode});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList out;
        if (o.fault)
            return out;
        S.dm.cdsDop.Open();
        for (S.dm.cdsDop.First(); !S.dm.cdsDop.Eof(); S.dm.cdsDop.Next()) {
            QStringList row;
            for (const QString &f : Fields)
                row << S.dm.cdsDop.FieldByName(f).AsString();
            out << row.join(QLatin1Char(':'));
        }
        S.dm.cdsDop.Close();
        return out;
    }
    QStringList Names(TestSession &S, int Line, int Mode) { return Rows(S, Line, Mode, {QStringLiteral("Cod")}); }
};

TEST_F(LineElemsOfLines, TheListsHoldWhatIsAttachedToTheLinesSections)
{
    auto admin = Admin(srv);
    const int air = IdOf("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 310"), kab = IdOf("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 311");
    const int op1 = Cod("Оп-1"), op2 = Cod("Оп-2"), m1 = Cod("М-1"), duct = Cod("КК-1");
    ASSERT_GT(air, 0);
    ASSERT_GT(op2, 0);
    ASSERT_EQ(srv.Scalar(QStringLiteral("SELECT IdLine FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), 1);
    ASSERT_EQ(srv.Scalar(QStringLiteral("SELECT IdLine FROM EL_KabLineInfo WHERE IdObject = 1 AND Id = ?"), {kab}).toInt(), 2);
    // The overhead line: its attached pole only, though the second pole ends its section.
    struct TCase
    {
        int line, mode;
        QStringList names;
    };
    const TCase lists[] = {
        {1, 25, {QStringLiteral("Оп-1")}}, {1, 27, {}}, {1, 28, {}},
        {2, 25, {}}, {2, 27, {QStringLiteral("М-1")}}, {2, 28, {QStringLiteral("КК-1")}},
        {3, 25, {}}, {3, 27, {}}, {3, 28, {}}, {999, 25, {}},
    };
    for (const TCase &c : lists)
        EXPECT_EQ(Names(*admin, c.line, c.mode), c.names) << c.line << " mode " << c.mode;
    const QStringList idTip{QStringLiteral("Id"), QStringLiteral("Tip")};
    auto row = [](int id, int tip) { return QStringLiteral("%1:%2").arg(id).arg(tip); };
    QStringList cable{row(kab, 311), row(m1, 304), row(duct, 305)};
    std::sort(cable.begin(), cable.end(), [](const QString &a, const QString &b) { return a.section(':', 0, 0).toInt() < b.section(':', 0, 0).toInt(); });
    EXPECT_EQ(Rows(*admin, 2, 29, idTip), cable);

    // Attached and detached on the section: the line's lists follow.
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {air, op2, QString(), 2}).result.toInt(), 1);
    EXPECT_EQ(admin->Call(QStringLiteral("ElectroLines"), {kab, duct, QString(), 43}).result.toInt(), 1);
    EXPECT_EQ(Names(*admin, 1, 25), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")}));
    EXPECT_TRUE(Names(*admin, 2, 28).isEmpty());
    QStringList overhead{row(air, 310), row(op1, 303), row(op2, 303)};
    std::sort(overhead.begin(), overhead.end(), [](const QString &a, const QString &b) { return a.section(':', 0, 0).toInt() < b.section(':', 0, 0).toInt(); });
    EXPECT_EQ(Rows(*admin, 1, 29, idTip), overhead);

    // A section given to another line takes its elements along.
    srv.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdLine = 3 WHERE IdObject = 1 AND Id = ?"), {air});
    EXPECT_TRUE(Names(*admin, 1, 25).isEmpty());
    EXPECT_TRUE(Rows(*admin, 1, 29, idTip).isEmpty());
    EXPECT_EQ(Names(*admin, 3, 25), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")}));
}

TEST_F(LineElemsOfLines, AnotherObjectsRowsStayOutAndACallBeforeLoginIsRefused)
{
    // Object 2 holds a line 1 of its own, an overhead section on it and a pole attached.
    srv.Exec(QStringLiteral("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Вторая сеть', 1)"));
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, Cod) VALUES (2, 16500, 310, 'Чужой участок'), (2, 16501, 303, 'Чужая опора')"));
    srv.Exec(QStringLiteral("INSERT INTO EL_AirLineInfo (IdObject, Id, IdLine) VALUES (2, 16500, 1)"));
    srv.Exec(QStringLiteral("INSERT INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) VALUES (2, 16500, 16501, 303)"));
    // In object 1 the same ids: a pole attached to a section of no line.
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, Cod) VALUES (1, 16502, 303, 'Ничья опора')"));
    srv.Exec(QStringLiteral("INSERT INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) VALUES (1, 16500, 16502, 303)"));
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    for (TestSession *s : {admin.get(), viewer.get()}) {
        EXPECT_EQ(Names(*s, 1, 25), QStringList{QStringLiteral("Оп-1")});
        const QStringList all = Rows(*s, 1, 29, {QStringLiteral("Id")});
        EXPECT_FALSE(all.contains(QStringLiteral("16500")));
        EXPECT_FALSE(all.contains(QStringLiteral("16501")));
        EXPECT_FALSE(all.contains(QStringLiteral("16502")));
    }
    TestSession stranger(srv, TestServer::User, TestServer::Password, false);
    for (int mode : {25, 27, 28, 29}) {
        const auto o = stranger.Call(QStringLiteral("ElectroLines"), {1, 0, QString(), mode});
        EXPECT_TRUE(o.fault) << mode;
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toStdString();
    }
}

} // namespace
