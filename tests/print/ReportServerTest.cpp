// Report templates and data sources against the stand-in server: storage through ReportShablons
// with its owner rules, the requests of data sources and the rows they fetch.
#include "PrintTestKit.h"
#include "TestDM.h"
#include "ExternalTool.h"
#include "MethodCallLog.h"
#include "model/MetaElements.h"
#include "platform/MessageBox.h"
#include "print/report/VLReportShablon.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Fixture that gives each test its own server with the demo network and a DM connected to it. The
// tests judge behaviour by two lists: messages holds the texts sent to the message hook, calls the
// logged server methods in the order they were called.
class ReportServer : public ::testing::Test
{
protected:
    ReportServer() : pin(96) {}
    void SetUp() override
    {
        MessageHook = [this](const QString &m) { messages << m; };
        ConnectTestDM(srv);
        // MetaElements is global and outlives a test, so only a test that finds it empty fills it.
        // The flag has to be cleared before Fill runs.
        MetaElements.ReadUserParamsFromServer = false;
        if (MetaElements.Elements.empty())
            MetaElements.Fill();
        // The state provider is global too, so the old one is kept for TearDown. The ids returned
        // here reappear in the requests: source 1 for area 2, sources 1,7 for area 3 and elements
        // 3,4 for area 4.
        saved = ReportActiveState;
        ReportActiveState = [] {
            TReportActiveState s;
            s.ObjectId = 1;
            s.NetworkId = 1;
            s.IstokId = 1;
            s.SelectedIstoks = QStringLiteral("1,7");
            s.SelectedIds = [](int) { return QStringLiteral("3,4"); };
            return s;
        };
        LogMethodCalls(srv, {"ReportShablons", "Labels"}, calls);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it. DM goes here as well, because
        // the srv member it is connected to is destroyed only after TearDown.
        ReportActiveState = saved;
        MessageHook = nullptr;
        delete DM;
        DM = nullptr;
    }
    TReportDataSource *Chambers(TReportShablon &rs)
    {
        TReportDataSource *d = rs.AddDataSource();
        d->Name = QStringLiteral("Камеры");
        d->ObjType = 3;
        d->NetType = 0;
        // The '#' separates field codes, so the source gets three fields, and fetched rows carry
        // their values in this order.
        d->SetFieldsText(QStringLiteral("Код#Дрен#Люков"));
        return d;
    }

    TPinnedPpi pin;
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    QStringList messages;
    QStringList calls;
    std::function<TReportActiveState()> saved;
};

TEST_F(ReportServer, ASecondSaveRewritesTheRecordItMade)
{
    TReportShablon rs;
    rs.SetActiveObject(nullptr);
    rs.CreateBand(rbtDetail)->setDataSource(QStringLiteral("Камеры"));
    Chambers(rs);
    // The refusal comes before the server is asked: one message and an empty call log.
    EXPECT_FALSE(rs.Save()) << "no name";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не задано наименование отчета!")});
    EXPECT_TRUE(calls.isEmpty());
    // The blanks around the name are there to be trimmed; the queries and the reloaded template
    // below expect the bare name.
    rs.SetCaption(QStringLiteral("  Камеры сети "));
    ASSERT_TRUE(rs.Save());
    ASSERT_GT(rs.fId, 0);
    rs.IsGlobal = true;
    ASSERT_TRUE(rs.Save());
    // The first save passes id 0 with mode 2 and receives fId. The second passes that fId with
    // mode 3, so the table still holds one record of this name.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("ReportShablons(0,2)"), QStringLiteral("ReportShablons(%1,3)").arg(rs.fId)}));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ReportShablons WHERE IdUser = 1 AND Caption = 'Камеры сети'")).toInt(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IsGlobal FROM ReportShablons WHERE Id = ?"), {rs.fId}).toInt(), 1);

    // Reading into a fresh template shows what was really stored. The message count stays at the
    // one from the nameless save, so saving and loading were silent.
    TReportShablon back;
    back.Load(rs.fId);
    EXPECT_EQ(back.Caption(), QStringLiteral("Камеры сети"));
    EXPECT_TRUE(back.IsGlobal);
    EXPECT_EQ(back.AsJSON(), rs.AsJSON());
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ReportServer, ADamagedTextLoadsWhatItCanAndSaysSo)
{
    // The JSON ends after a comma with its outer brace still open, so the parser fails, while the
    // Id and Caption columns can be read normally.
    srv.Exec(QStringLiteral("INSERT INTO ReportShablons (Id, Caption, IdUser, Params) VALUES (900, 'Сломанный', 1, '{\"bands\":[{}],')"));
    TReportShablon rs;
    rs.Load(900);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка загрузки!\nТекст шаблона отчета не разобран"))) << messages[0].toStdString();
    EXPECT_EQ(rs.fId, 900) << "what was read stays";
    EXPECT_EQ(rs.Caption(), QStringLiteral("Сломанный"));
    // Messages pile up, so the list is emptied before the next load. An id without a record gives
    // the bare heading with no reason after it.
    messages.clear();
    rs.Load(123456);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!")});
    // A page the engine cannot keep as stored is refused with the values named.
    srv.Exec(QStringLiteral("INSERT INTO ReportShablons (Id, Caption, IdUser, Params) VALUES (902, 'Узкий', 1, "
                            "'{\"LeftMargin\":120,\"RightMargin\":100,\"PageWidth\":210,\"PageHeight\":297}')"));
    messages.clear();
    // The margins add up to 120 + 100 = 220 mm on a page of 210 mm.
    rs.Load(902);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!\nШаблон отчета: поля слева (120 мм) и справа (100 мм) шире страницы (210 мм)")});
}

TEST_F(ReportServer, AnotherUsersTemplateIsNeitherChangedNorDeleted)
{
    // The demo data: a global template of the second user.
    const int shared = srv.Scalar(QStringLiteral("SELECT Id FROM ReportShablons WHERE IdUser = 3 AND IsGlobal = 1")).toInt();
    // Without the demo record the id would be 0, and the checks below would not be about another
    // user's template.
    ASSERT_GT(shared, 0);
    srv.Exec(QStringLiteral("INSERT INTO ReportShablons (Id, Caption, IdUser, IsGlobal, Params) VALUES (901, 'Личный', 3, 0, '{}')"));
    TReportShablon rs;
    rs.Load(shared);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_GT(rs.bandsCount(), 0) << "a global template is readable";
    rs.SetCaption(QStringLiteral("Чужой"));
    // Loading gave rs the id of the foreign record, so this save aims at that record. The server
    // refuses it and the stored caption stays.
    EXPECT_FALSE(rs.Save());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка сохранения")});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption FROM ReportShablons WHERE Id = ?"), {shared}).toString(),
              QStringLiteral("Список камер (общий)"));
    messages.clear();
    rs.Load(901);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!")}) << "a private template of another user";
    // Mode 5 deletes. It must raise for the global and for the private template, and the count of
    // 2 afterwards shows that both records are still there.
    for (int id : {shared, 901})
        EXPECT_THROW(DM->AppServer(QStringLiteral("ReportShablons"), {id, 5}), ETextError) << id;
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ReportShablons WHERE Id IN (?, 901)"), {shared}).toInt(), 2);
    // The list: the user's own and the global ones.
    TClientDataSet &ds = DM->cdsDop;
    // Mode 1 lists the templates. Record 901 must be missing from the result, and the comparison
    // also fixes the order of the names.
    DM->AppServer(QStringLiteral("ReportShablons"), {0, 1});
    ds.Open();
    QStringList list;
    for (ds.First(); !ds.Eof(); ds.Next())
        list << ds.FieldByName(u"Caption").AsString();
    ds.Close();
    EXPECT_EQ(list, (QStringList{QStringLiteral("Ведомость камер"), QStringLiteral("Список камер (общий)")}));
}

TEST_F(ReportServer, TheRequestFollowsTheArea)
{
    TReportShablon rs;
    TReportDataSource *d = Chambers(rs);
    // The condition uses a field that is not among the source's own three, so the query has to
    // select it additionally.
    d->QueryWhere = QStringLiteral("[Длина]>2");
    struct Case
    {
        int area;
        int idElem;
        QString keys;
    };
    // Areas 2, 3 and 4 add a key of their own, while area 1 narrows the query text instead. A
    // nonzero element id overrides the area: area 3 with id 42 sends Ids=42 and no Istok.
    const Case cases[] = {
        {0, 0, "Network,Query"},         {1, 0, "Network,Query"},         {2, 0, "Istok=1,Network,Query"},
        {3, 0, "Istok=1,7,Network,Query"}, {4, 0, "Ids=3,4,Network,Query"}, {3, 42, "Ids=42,Network,Query"},
    };
    // The blank after the comma is deliberate: the query must contain IN (1,2).
    d->Konturs = QStringLiteral("1, 2");
    for (const Case &c : cases) {
        d->AreaType = c.area;
        const QJsonObject o = QJsonDocument::fromJson(d->BuildRequest(c.idElem).toUtf8()).object();
        // QJsonObject returns its keys sorted, which is why the expected strings list them
        // alphabetically.
        QStringList keys;
        for (const QString &k : o.keys())
            keys << (k == QLatin1String("Ids") || k == QLatin1String("Istok") ? k + QLatin1Char('=') + o.value(k).toString() : k);
        EXPECT_EQ(keys.join(QLatin1Char(',')), c.keys) << c.area;
        EXPECT_EQ(o.value(QLatin1String("Network")).toInt(), 1);
        const QString q = o.value(QLatin1String("Query")).toString();
        // The condition's field comes first in the select list, the source's fields after it.
        EXPECT_LT(q.indexOf(QStringLiteral("Dlina")), q.indexOf(QStringLiteral("Cod"))) << q.toStdString();
        EXPECT_TRUE(q.contains(QStringLiteral("AND (")));
        if (c.area == 1 && c.idElem == 0)
            EXPECT_TRUE(q.contains(QStringLiteral("Schem.IdKontur IN (1,2)")));
    }
}

TEST_F(ReportServer, FetchedRowsAreTheServersChambersOneRequestPerParentRow)
{
    TReportShablon rs;
    TReportDataSource *d = Chambers(rs);
    // The child source has the parent's element type, so under each parent row it must find
    // exactly that same element.
    TReportDataSource *child = d->AddChild();
    child->Name = QStringLiteral("Сама");
    child->ObjType = 3;
    child->AddField(QStringLiteral("Код"));
    ASSERT_TRUE(rs.FillDataSources()) << messages.join(QLatin1Char('|')).toStdString();
    const TReportDSRows *rows = rs.dsValues.GetDSRows(d);
    ASSERT_NE(rows, nullptr);
    // What an independent reader finds in the server's database.
    const auto out = RunExternalToolFull(
        QStringLiteral("sqlite3"),
        {srv.DatabasePath(), QStringLiteral("SELECT s.Cod || '|' || CASE t.Drenazh WHEN 1 THEN 'Да' ELSE 'Нет' END || '|' || t.KolLukov "
                                            "FROM Schem s JOIN TkInfo t ON t.IdObject = s.IdObject AND t.Id = s.Id "
                                            "WHERE s.IdObject = 1 AND s.Tip = 3 ORDER BY s.Cod")});
    QStringList got;
    for (const TReportDSRow &r : rows->Rows)
        got << r.Values.join(QLatin1Char('|'));
    // Both lists are sorted the same way before comparing, so the order of fetched rows does not
    // matter. The comparison runs only if the external tool gave a result.
    got.sort();
    if (out) {
        QStringList want = out->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        want.sort();
        EXPECT_EQ(got, want);
    }
    // With a single row, one request per parent row could not be told from one request in all.
    // Both values of the flag must occur too, so that each translation is exercised.
    ASSERT_GT(rows->RowsCount(), 1);
    EXPECT_TRUE(got.join(QLatin1Char(' ')).contains(QStringLiteral("|Да|")));
    EXPECT_TRUE(got.join(QLatin1Char(' ')).contains(QStringLiteral("|Нет|")));
    // One request for the parent, one per parent row; each child row is its parent element.
    EXPECT_EQ(calls.count(QStringLiteral("Labels(0,{...},6)")), 1 + rows->RowsCount());
    for (const TReportDSRow &r : rows->Rows) {
        // Child rows are found by the child source and the Index of the parent row, not by the
        // element id.
        const TReportDSRows *c = rows->GetDSRows(child, r.Index);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->RowsCount(), 1);
        EXPECT_EQ(c->Rows[0].Id, r.Id);
        EXPECT_EQ(c->Rows[0].Values.value(0), r.Values.value(0));
    }
    EXPECT_EQ(rs.dsValues.DSRowsCount(child), rows->RowsCount());
}

TEST_F(ReportServer, TheServerReadsTheRequestStrictly)
{
    // The two cases with a bad list carry this same query, so what they test is the list.
    const QString query = QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE #Id#");
    struct Case
    {
        const char *name;
        QString request;
    };
    const Case cases[] = {
        {"not JSON", QStringLiteral("{")},
        {"an unknown key", QStringLiteral("{\"Query\":\"x\",\"Sql\":\"x\"}")},
        {"ids that are not integers", QStringLiteral("{\"Ids\":\"1) OR (1=1\",\"Query\":\"%1\"}").arg(query)},
        {"a source that is not an integer", QStringLiteral("{\"Istok\":\"1;\",\"Query\":\"%1\"}").arg(query)},
        {"a writing statement", QStringLiteral("{\"Ids\":\"1\",\"Query\":\"DELETE FROM Schem_1\"}")},
    };
    for (const Case &c : cases) {
        bool failed = false;
        try {
            DM->AppServer(QStringLiteral("Labels"), {0, c.request, 6});
        } catch (const std::exception &) {
            failed = true;
        }
        EXPECT_TRUE(failed) << c.name;
    }
    // The last request tried to delete from the scheme table; the elements of object 1 must still
    // be there.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt() > 0, true);
}

} // namespace
