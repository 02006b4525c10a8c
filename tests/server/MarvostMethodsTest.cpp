// ImpMarvost on the stand-in server: database names are plain identifiers of the configured
// folder, refusals change nothing, addresses and layers are stored in one go, and the background
// and text rows come to the client as the source holds them.
#include "ServerTestKit.h"
#include "MarvostFixture.h"
#include "platform/ClientDataSet.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the JSON text that ImpMarvost takes as its third argument. Only the `db_cn` name and the
// layer increment vary between tests; the other four database names stay those of the sample set.
QString Request(const QString &cn = QStringLiteral("MV_NEW_cn"), const QJsonValue &delta = 500)
{
    QJsonObject o{{"db_base", "MV_NEW_base"}, {"db_cn", cn}, {"db_cntwn", "MV_NEW_cntwn"}, {"db_twn", "MV_NEW_Twn"}, {"db_sup", "MV_NEW_Sup"}};
    // A default-constructed QJsonValue is null, not undefined, so the "no increment" row sends
    // `"layer_delta":null`. Only QJsonValue::Undefined leaves the key out.
    if (!delta.isUndefined())
        o.insert("layer_delta", delta);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

struct MarvostMethods : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so nothing runs against a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        // The server member is already constructed by now, so the databases appear in its
        // configured folder after its start.
        TMarvostFixture::Sample().Write(dir.path());
        // object 2 of the administrators, with a layer whose id an increment may hit
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            // Increment 900 turns source layer 2 into id 902, which this row already holds for
            // object 2. That is the collision the "already taken" refusal needs.
            e.Db().Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (902, 2, 0, 0, 'Чужой')");
        });
        admin = Admin(srv);
    }
    int Count(const char *sql)
    {
        // The conversion is from UTF-8 because some queries carry Cyrillic captions in their text.
        return srv.Scalar(QString::fromUtf8(sql)).toInt();
    }

    // Must stay declared before `srv`: the configuration lambda reads its path while `srv` is
    // being constructed. Destruction runs in reverse, so the session goes first, then the server,
    // then the folder.
    QTemporaryDir dir;
    TestServer srv{[this](ServerConfig &c) { c.marvostDir = dir.path(); }};
    std::unique_ptr<TestSession> admin;
};

} // namespace

// Runs each bad request as a table row and expects three things: a fault, a telling part of the
// message, and an unchanged database. The viewer's rows cover modes 0 to 3 with a valid request,
// so the role is what gets them refused.
TEST_F(MarvostMethods, RefusedRequestsChangeNothing)
{
    auto viewer = Viewer(srv);
    QJsonObject pathName = QJsonDocument::fromJson(Request().toUtf8()).object();
    // Inserting under an existing key replaces its value, so the request still has one `db_cn`,
    // now with a path in it.
    pathName.insert("db_cn", "../MV_NEW_cn");
    struct Row
    {
        const char *what;
        TestSession *session;
        QString request;
        int mode;
        const char *text;   // a part of the refusal
    } rows[] = {
        {"a path for a name", admin.get(), QString::fromUtf8(QJsonDocument(pathName).toJson()), 1, "Недопустимое имя базы данных Марвост"},
        {"SQL for a name", admin.get(), Request(QStringLiteral("x'; DROP TABLE Schem; --")), 1, "Недопустимое имя"},
        {"an empty name", admin.get(), Request(QString()), 1, "Недопустимое имя"},
        {"a missing file", admin.get(), Request(QStringLiteral("NoSuchBase")), 1, "База данных Марвост \"NoSuchBase\" не найдена"},
        {"a file without the table", admin.get(), Request(QStringLiteral("MV_NEW_base")), 1, "нет таблицы LAYERS"},
        {"no increment", admin.get(), Request(QStringLiteral("MV_NEW_cn"), QJsonValue()), 1, "Неверный прирост"},
        {"an increment hitting another object's layer", admin.get(), Request(QStringLiteral("MV_NEW_cn"), 900), 1, "уже занят"},
        {"not JSON", admin.get(), QStringLiteral("db_cn=MV_NEW_cn"), 2, "Неверный запрос"},
        {"an unknown mode", admin.get(), Request(), 4, "режим 4 не поддерживается"},
        {"addresses by the viewer", viewer.get(), Request(), 0, "Отказано в доступе"},
        {"layers by the viewer", viewer.get(), Request(), 1, "Отказано в доступе"},
        {"background by the viewer", viewer.get(), Request(), 2, "Отказано в доступе"},
        {"texts by the viewer", viewer.get(), Request(), 3, "Отказано в доступе"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Taken anew for each row, so a change is blamed on the request that made it and not on
        // later ones.
        const QByteArray before = DbChecksum(srv);
        const TestSession::Outcome o = r.session->Call(QStringLiteral("ImpMarvost"), {1, 1, r.request, r.mode});
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(r.text))) << o.text.toStdString();
        EXPECT_EQ(DbChecksum(srv), before);
    }
}

// Imports the same sources twice. The address answer is 5 on both passes, so it cannot show
// doubles; the row counts after the loop do. The layer answer does show them, falling from 3 to 0.
TEST_F(MarvostMethods, AddressesAndLayersAreStoredOnceAndAgainWithoutDoubles)
{
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const TestSession::Outcome a = admin->Call(QStringLiteral("ImpMarvost"), {1, 1, Request(), 0});
        ASSERT_FALSE(a.fault) << a.text.toStdString();
        EXPECT_EQ(a.result.toInt(), 5);
        const TestSession::Outcome l = admin->Call(QStringLiteral("ImpMarvost"), {1, 1, Request(), 1});
        ASSERT_FALSE(l.fault) << l.text.toStdString();
        EXPECT_EQ(l.result.toInt(), pass == 0 ? 3 : 0);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AddrObjs WHERE FIAS_ID LIKE 'MARVOST:S%' AND Level = 7"), 2);
    // The join counts only houses attached to the street by its id, so a house stored under a
    // wrong parent lowers the count.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Houses h JOIN AddrObjs s ON s.Id = h.ParentId "
                    "WHERE s.Caption = 'Ленина' AND h.FIAS_ID LIKE 'MARVOST:H%'"),
              2);
    // Stored ids are the source id plus the increment: 500 + 1, 500 + 2 and 500 + 7. The inner
    // query sorts because `group_concat` has no order of its own here, and the object filter keeps
    // out layer 902 of object 2.
    EXPECT_EQ(srv.Scalar("SELECT group_concat(Id || ':' || Caption, ',') FROM (SELECT Id, Caption FROM SchemLayers "
                         "WHERE IdObject = 1 AND Id > 500 ORDER BY Id)")
                  .toString(),
              QStringLiteral("501:Кварталы,502:Дороги,507:Надписи улиц"));
}

TEST_F(MarvostMethods, BackgroundAndTextRowsComeAsTheSourceHoldsThem)
{
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    const TMarvostFixture f = TMarvostFixture::Sample();
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        // Closed before the call and opened after it, so that the rows read are those of the
        // current mode.
        ds.Close();
        const TestSession::Outcome o = admin->Call(QStringLiteral("ImpMarvost"), {1, 1, Request(), mode});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        // The count is asserted fatally because the checks below read the first row.
        ASSERT_EQ(ds.RecordCount(), mode == 2 ? int(f.Graph.size()) : int(f.Texts.size()));
        ds.First();
        if (mode == 2) {
            EXPECT_EQ(ds.FieldByName(u"USEORDER").AsInteger(), 3);
            EXPECT_EQ(ds.FieldByName(u"ICOLBOUM").AsInteger(), 0x0000FF);
            EXPECT_DOUBLE_EQ(ds.FieldByName(u"WIDTH").AsFloat(), 0.5);
            // The coordinate blob is compared byte for byte with the fixture, so any re-encoding
            // on the way to the client fails here.
            EXPECT_EQ(ds.FieldByName(u"XYB").AsBytes(), f.Graph[0].Xyb);
        } else {
            EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), QStringLiteral("ул. Ленина"));
            EXPECT_DOUBLE_EQ(ds.FieldByName(u"YCENTER").AsFloat(), 50);
            EXPECT_EQ(ds.FieldByName(u"XYB").AsBytes(), f.Texts[0].Xyb);
        }
        ds.Close();
    }
    // the rows of the session's earlier calls are gone
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MarvostCalls"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MarvostRows"), int(f.Texts.size()));
}
