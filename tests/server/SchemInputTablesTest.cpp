// The internal-scheme input tables on the stand-in server: the elements of one table's kind in the
// schemes of the owner kind asked for (a chamber's or a source's), named by their owner and
// caption, a pipe with its ends, material and diameter; a cell saved into the element's state row
// only for an element of that kind under that owner.
#include "InputTableTestKit.h"
#include "ServerEngine.h"
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct SchemInputServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};

    // The owner element of a demo scheme and its contour.
    struct Owner
    {
        int id, kontur;
    };
    Owner OwnerOf(const char *schem)
    {
        const int id = srv.Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = ?"), {QString::fromUtf8(schem)}).toInt();
        return {id, srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt()};
    }
    // The element ids a read gives, each with the value of one field.
    QMap<int, QVariant> Read(TestSession &s, int code, const Owner &o, int ownerTip, const char *field)
    {
        TClientDataSet &ds = s.dm.cdsLoadSchem;
        ds.Close();
        s.dm.AppServer(QStringLiteral("SourceDat"), {1, o.kontur, 0, code, 1, QStringLiteral("2026-01-01"), ownerTip});
        ds.Open();
        QMap<int, QVariant> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.insert(ds.FieldByName("IdElem").AsInteger(), ds.FieldByName(field).AsVariant());
        ds.Close();
        return out;
    }
};

} // namespace

TEST_F(SchemInputServer, EachOwnerKindListsTheElementsOfItsSchemes)
{
    auto admin = Admin(srv);
    const Owner chamber = OwnerOf("Схема ТК-1"), source = OwnerOf("Схема котельной №1");
    ASSERT_GT(chamber.id, 0);
    ASSERT_GT(source.id, 0);
    // the chamber's valves with their opening, the source's one valve; neither kind shows the other's
    const QMap<int, QVariant> chamberValves = Read(*admin, 503, chamber, 3, "Step");
    EXPECT_EQ(QSet<int>(chamberValves.keyBegin(), chamberValves.keyEnd()), (QSet<int>{3, 9320, 9321}));
    EXPECT_DOUBLE_EQ(chamberValves.value(3).toDouble(), 0.5);
    const QMap<int, QVariant> sourceValves = Read(*admin, 503, source, 71, "Step");
    EXPECT_EQ(sourceValves.keys(), QList<int>{16400});
    EXPECT_DOUBLE_EQ(sourceValves.value(16400).toDouble(), 0.75);
    EXPECT_FALSE(Read(*admin, 503, chamber, 71, "Step").contains(3));
    EXPECT_TRUE(Read(*admin, 503, chamber, 104, "Step").isEmpty());
    // a row names its owner and itself, and the other kinds have their own tables
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    admin->dm.AppServer(QStringLiteral("SourceDat"), {1, chamber.kontur, 0, 504, 1, QStringLiteral("2026-01-01"), 3});
    ds.Open();
    ASSERT_TRUE(ds.Locate(QStringLiteral("IdElem"), 6));
    EXPECT_EQ(ds.FieldByName("ParId").AsInteger(), chamber.id);
    EXPECT_EQ(ds.FieldByName("Caption").AsString(), QStringLiteral("РД-1"));
    EXPECT_EQ(ds.FieldByName("Cod").AsString(),
              srv.Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {chamber.id}).toString());
    EXPECT_DOUBLE_EQ(ds.FieldByName("FixNapor").AsFloat(), 35);
    EXPECT_EQ(ds.FieldByName("Marka").AsString(), QStringLiteral("РД-3М"));
    ds.Close();
    EXPECT_EQ(Read(*admin, 506, chamber, 3, "Diam").value(9322).toDouble(), 35);
    EXPECT_EQ(Read(*admin, 621, source, 71, "Power").value(7).toDouble(), 2500);
}

TEST_F(SchemInputServer, PipesShowTheirEndsMaterialAndDiameter)
{
    auto admin = Admin(srv);
    const Owner chamber = OwnerOf("Схема ТК-1"), source = OwnerOf("Схема котельной №1");
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    admin->dm.AppServer(QStringLiteral("SourceDat"), {1, chamber.kontur, 0, 505, 1, QStringLiteral("2026-01-01"), 3});
    ds.Open();
    ASSERT_TRUE(ds.Locate(QStringLiteral("IdElem"), 1));
    EXPECT_EQ(ds.FieldByName("NuselCap").AsString(), QStringLiteral("Ввод"));
    EXPECT_EQ(ds.FieldByName("KuselCap").AsString(), QStringLiteral("Узел"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("Dlina").AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("MatCap").AsString(), QStringLiteral("Сталь"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("DiamU").AsFloat(), 80);
    ds.Close();
    EXPECT_DOUBLE_EQ(Read(*admin, 505, source, 71, "Dlina").value(9).toDouble(), 8);
}

TEST_F(SchemInputServer, ACellIsSavedIntoTheElementsStateRowOnly)
{
    auto admin = Admin(srv);
    const Owner chamber = OwnerOf("Схема ТК-1"), source = OwnerOf("Схема котельной №1");
    EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"), {1, chamber.id, 9321, 503, 2, InputFieldDesc("Kam_Zads", "Step"), 0},
                            {{QStringLiteral("Step"), 0.25}}),
              0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Step FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9321")).toDouble(), 0.25);
    // a material saved with its diameter reset
    const int other = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Materials WHERE Cap <> 'Сталь'")).toInt();
    EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"), {1, source.id, 9, 505, 2, InputFieldDesc("Kam_Pipes", "IdDiamTab", {"IdDiam"}), 0},
                            {{QStringLiteral("IdDiamTab"), other}, {QStringLiteral("IdDiam"), 0.0}}),
              0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdDiamTab || '/' || IdDiam FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9")).toString(),
              QStringLiteral("%1/0").arg(other));
    // refused with nothing changed: an element of another kind or owner, a read-only column, the viewer
    const QByteArray before = DbChecksum(srv);
    struct Refused
    {
        QVariantList args;
        const char *why;
    };
    const Refused refused[] = {
        {{1, chamber.id, 1, 503, 2, InputFieldDesc("Kam_Zads", "Step"), 0}, "a pipe in the valves' table"},
        {{1, source.id, 9321, 503, 2, InputFieldDesc("Kam_Zads", "Step"), 0}, "a valve of another owner"},
        {{1, chamber.id, 9321, 503, 2, InputFieldDesc("TK_Schem", "Caption"), 0}, "the caption"},
        {{1, chamber.id, 9321, 503, 2, InputFieldDesc("Kam_Zads", "DopInfo"), 0}, "a column the table does not have"},
        {{2, chamber.id, 9321, 503, 2, InputFieldDesc("Kam_Zads", "Step"), 0}, "another object"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(admin->Call(QStringLiteral("SourceDat"), r.args).fault);
    }
    auto viewer = Viewer(srv);
    EXPECT_TRUE(viewer->Call(QStringLiteral("SourceDat"), {1, chamber.id, 9321, 503, 2, InputFieldDesc("Kam_Zads", "Step"), 0}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
}
