// Label sets against the stand-in server: the list and one set, the one query of a set and what
// the server was sent, per-element refresh, the query guards and who may change which set.
#include "../model/SchemServerKit.h"
#include "LabelsNetworkKit.h"
#include "labels/VLLabelObject.h"
#include "exchange/ExportAutoCad.h"
#include "geo/SystemCoordinates.h"
#include "platform/core/TextError.h"
#include "platform/RibbonGallery.h"
#include "schemcore/ModelMessages.h"
#include "shell/MainHooks.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct LabelServer : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        LoadLabelsMetaElements();
        // The schematic is loaded before any set is switched on, because label entries refer to
        // its elements.
        Man().LoadSchem(0);
        // What the label queries sent, by mode.
        srv.Run([this](ServerEngine &e) {
            // A copy of the method is taken before Replace, so the wrapper can still call it.
            ServerMethod original = e.Methods().Find(QStringLiteral("Labels"))->method;
            e.Methods().Replace(QStringLiteral("Labels"), [this, original](MethodContext &c) {
                // The third argument is the mode. Only modes 5 and 6 carry label queries; the
                // others pass unrecorded. An entry reads "mode id: text", for example "5 0:
                // DECLARE ...".
                if (c.Int(2) == 5 || c.Int(2) == 6) {
                    // The wrapper is run by the server while the test reads the list, so both
                    // sides take the lock.
                    const QMutexLocker lock(&sentLock);
                    sent << QStringLiteral("%1 %2: %3").arg(c.Int(2)).arg(c.Int(0)).arg(c.Str(1));
                }
                // The call must go on to the real method, or the sets would get no rows.
                return original(c);
            });
        });
        man.LoadParams();
    }
    // A caption that is not in the list fails the test and gives null. The set stays owned by the
    // manager.
    TLabelSet *Set(const QString &caption)
    {
        for (const auto &s : man.LabelsSets)
            if (s->Caption == caption)
                return static_cast<TLabelSet *>(s.get());
        ADD_FAILURE() << "no set " << caption.toStdString();
        return nullptr;
    }
    // Returns a copy made under the lock, so a later query does not change what a test is looking
    // at.
    QStringList Sent()
    {
        const QMutexLocker lock(&sentLock);
        return sent;
    }
    // Reads a number from the database past the client code. It serves for ids as well as counts,
    // and gives 0 when there is no row.
    int Count(const char *sql) { return srv.Scalar(QString::fromUtf8(sql)).toInt(); }

    // A manager of the fixture's own, apart from the one that InstallLabels connects to the
    // application.
    TLabelsManadger man{nullptr};
    QMutex sentLock;
    QStringList sent;
};

const QString kPipes = QStringLiteral("Трубопроводы: диаметр и длина");
const QString kConsumers = QStringLiteral("Потребители: нагрузка");

} // namespace

TEST_F(LabelServer, TheListHoldsOwnAndGlobalSetsByType)
{
    // Another user's own set stays out; a set of the demo user in.
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES ('чужая', 2, 1, 3, 0, '{}')"));
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES ('своя', 2, 1, 1, 0, '{}')"));
    man.LoadParams();
    QStringList caps;
    for (const auto &s : man.LabelsSets)
        caps << s->Caption;
    // Consumers have type 1 and pipes type 2, so the consumers' set leads and the user's own pipes
    // set joins the other one.
    EXPECT_EQ(caps, (QStringList{kConsumers, kPipes, QStringLiteral("своя")}));
    TLabelSet *pipes = Set(kPipes);
    EXPECT_EQ(pipes->ObjType, 2);
    EXPECT_EQ(pipes->IdNetwork, 1);
    // The set takes the base id of its network from the network type.
    EXPECT_EQ(pipes->NetBase, Count("SELECT IdBase FROM NetworkTypes WHERE Id = 1"));
    ASSERT_TRUE(pipes->LabelParams);
    EXPECT_EQ(pipes->LabelParams->FieldsCount(), 2);
    // Loading the list switches nothing on.
    EXPECT_FALSE(pipes->IsActive());
}

TEST_F(LabelServer, SwitchedOnASetLabelsEveryElementWithOneQuery)
{
    TLabelSet *pipes = Set(kPipes);
    ASSERT_TRUE(pipes);
    // ActiveLabel toggles the set and returns it; switching on also loads its entries.
    ASSERT_EQ(man.ActiveLabel(pipes->Id), pipes);
    // The inner join leaves out pipes without a row in UchInfo, so just the pipes with data are
    // expected to have a label.
    const int n = Count("SELECT COUNT(*) FROM Schem s JOIN UchInfo u ON u.IdObject = s.IdObject AND u.Id = s.Id WHERE s.IdObject = 1 AND s.Tip = 2");
    ASSERT_GT(n, 0);
    EXPECT_EQ(int(pipes->Elems.size()), n);
    const QStringList s = Sent();
    // One query covers the whole set. A query per pipe would show up here as more entries.
    ASSERT_EQ(s.size(), 1);
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("5 0: DECLARE @D"))) << s[0].toStdString();
    EXPECT_TRUE(s[0].contains(QStringLiteral("AS [Dп]"))) << s[0].toStdString();
    // The contour placeholder goes to the server unfilled, while a network placeholder must not
    // remain in the text.
    EXPECT_TRUE(s[0].contains(QStringLiteral("AND #IdKontur#"))) << s[0].toStdString();
    EXPECT_FALSE(s[0].contains(QStringLiteral("#IdNetwork#"), Qt::CaseInsensitive));
    // The first pipe's line: its diameter and its length rounded to one place.
    TCommonLabelElemParams *e = pipes->Elems.front().get();
    const int id = e->ElemId();
    const double d = srv.Scalar(QStringLiteral("SELECT DiamP FROM UchInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    const double l = srv.Scalar(QStringLiteral("SELECT Dlina FROM UchInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
    // The set has two fields but one line, so the length is joined to the diameter.
    ASSERT_EQ(e->Values.size(), 1u);
    // A length of 123.46 is multiplied to 1234.6, rounded to 1235 and divided to 123.5. A tie goes
    // to the even digit: 12.25 gives 122.5, then 122, then 12.2.
    EXPECT_EQ(e->Values[0].text, QStringLiteral("Ø%1 L=%2 м").arg(LabelFloatText(d), LabelFloatText(RoundHalfEven(l * 10) / 10)));
    EXPECT_GT(e->Rect.Right - e->Rect.Left, 10);

    // Consumers: a formula field with ranges.
    TLabelSet *potr = Set(kConsumers);
    man.ActiveLabel(potr->Id);
    ASSERT_FALSE(potr->Elems.empty());
    for (const auto &pe : potr->Elems) {
        const double q = srv.Scalar(QStringLiteral("SELECT Qdog FROM ConsumerContractLoad WHERE IdObject = 1 AND Id = ?"), {pe->ElemId()}).toDouble();
        // The label shows the rounded product, and the range is chosen from it. A load of 0.42
        // gives 488.46, so 488 and range 0; a load of 0.43 gives 500.09, so 500 and range 1.
        const double kw = RoundHalfEven(q * 1163);
        ASSERT_EQ(pe->Values.size(), 2u);
        EXPECT_EQ(pe->Values[1].text, LabelFloatText(kw) + QStringLiteral(" кВт"));
        EXPECT_EQ(pe->Values[1].rIndex, kw < 500 ? 0 : 1);
    }
}

// The condition may name a field that is not on the label. The query then has to select that field
// too, or there would be nothing to filter by.
TEST_F(LabelServer, AConditionFiltersByAFieldTheLabelDoesNotShow)
{
    TLabelSet *potr = Set(kConsumers);
    potr->SetQuery(QStringLiteral("[Qдог] ОТ 0.5 ДО 10"));
    man.ActiveLabel(potr->Id);
    // BETWEEN includes both ends, so the condition from 0.5 to 10 is expected to include them as
    // well.
    const int n = Count("SELECT COUNT(*) FROM Schem s JOIN ConsumerContractLoad p ON p.IdObject = s.IdObject AND p.Id = s.Id "
                        "WHERE s.IdObject = 1 AND s.Tip = 1 AND s.IdNetwork = 1 AND p.Qdog BETWEEN 0.5 AND 10");
    EXPECT_EQ(int(potr->Elems.size()), n);
    // Compared without regard to case, because the alias in the query may differ in case from the
    // name typed in the condition.
    EXPECT_TRUE(Sent().last().contains(QStringLiteral("AS [QДОГ]"), Qt::CaseInsensitive)) << Sent().last().toStdString();
}

TEST_F(LabelServer, ARefusedConditionLoadsNothingForThatSetAndNamesIt)
{
    TLabelSet *potr = Set(kConsumers), *pipes = Set(kPipes);
    // No field has this name, so the condition cannot be turned into a query.
    potr->SetQuery(QStringLiteral("[НетТакогоПоля] = 1"));
    man.ActiveLabel(potr->Id);
    // Switched on after the failed set, to show that one bad condition does not stop the others.
    man.ActiveLabel(pipes->Id);
    EXPECT_TRUE(potr->Elems.empty());
    EXPECT_FALSE(pipes->Elems.empty());
    // The user gets a single message line with the caption of the set, and no message box.
    ASSERT_EQ(talk.Lines.size(), 1);
    EXPECT_TRUE(talk.Lines[0].contains(kConsumers)) << talk.Lines[0].toStdString();
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST_F(LabelServer, RefreshesKeepTheEntriesTheyHave)
{
    TLabelSet *pipes = Set(kPipes);
    man.ActiveLabel(pipes->Id);
    const size_t all = pipes->Elems.size();
    ASSERT_GT(all, 2u);
    // Entries are dropped on purpose. A refresh that rebuilt the set would bring them back and
    // fail the count below.
    pipes->Elems.resize(2);
    // After a calculation of the source: values of the two, nothing added.
    const int source = Count("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 71 ORDER BY Id LIMIT 1");
    pipes->UpdateElemsByIstok(source);
    EXPECT_EQ(pipes->Elems.size(), 2u);
    // Mode 6 sends a JSON text with the source and the network, in place of the mode 5 query.
    EXPECT_TRUE(Sent().last().startsWith(QStringLiteral("6 0: {\"Istok\":%1,\"Network\":1,").arg(source))) << Sent().last().toStdString();

    // One element saved: its row read again; a row the server leaves out keeps the old lines.
    TCommonLabelElemParams *e = pipes->Elems[0].get();
    const int id = e->ElemId();
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 530 WHERE IdObject = 1 AND Id = ?"), {id});
    e->Update(true);
    EXPECT_TRUE(e->Values[0].text.startsWith(QStringLiteral("Ø530 "))) << e->Values[0].text.toStdString();
    // The query is narrowed to the one element, so saving a pipe does not read the whole set
    // again.
    EXPECT_TRUE(Sent().last().contains(QStringLiteral("Schem.Id=%1").arg(id))) << Sent().last().toStdString();
    const QString before = e->Values[0].text;
    srv.Exec(QStringLiteral("DELETE FROM UchInfo WHERE IdObject = 1 AND Id = ?"), {id});
    // Zero serves as a marker. The row is gone, so the text must stay, but a changed Pos shows
    // that the geometry was still worked out.
    e->Pos = {0, 0};
    e->Update(true);
    EXPECT_EQ(e->Values[0].text, before);
    EXPECT_NE(e->Pos.X, 0.0); // the geometry recomputed

    // The seams: a deleted element loses its entries; a saved one is refreshed.
    man.DeleteElemLabel(id, 2);
    // -1 means that the element has no entry in the set.
    EXPECT_EQ(pipes->FindById(id), -1);
    EXPECT_EQ(pipes->Elems.size(), 1u);
}

TEST_F(LabelServer, LabelSQLNeverEscapesTheClientQueryGuards)
{
    const int labels = Count("SELECT COUNT(*) FROM Labels"), elems = Count("SELECT COUNT(*) FROM Schem");
    // Two statements in one text, a delete, an update, and a schematic table the server does not
    // accept. Each must end in an error.
    const char *bad[] = {
        "SELECT Schem.Id FROM Schem_1 Schem; DELETE FROM Labels",
        "DELETE FROM Labels",
        "UPDATE Schem SET Cod = 'x'",
        "SELECT Schem.Id FROM Schem_999 Schem",
    };
    for (const char *q : bad) {
        SCOPED_TRACE(q);
        int c = 0;
        QString text = QString::fromUtf8(q);
        try {
            // The refusal may come from this call or from Open, so both stand in the same try
            // block.
            DM->AppServer(QStringLiteral("Labels"), {VarRef(c), VarRef(text), 5});
            DM->cdsLoadSchem.Open();
            DM->cdsLoadSchem.Close();
            ADD_FAILURE() << "accepted";
        } catch (const ETextError &e) {
            EXPECT_FALSE(e.Text().isEmpty());
            // At least one Cyrillic letter, as the message is meant for a Russian-speaking user.
            EXPECT_TRUE(e.Text().contains(QRegularExpression(QStringLiteral("[а-яА-Я]")))) << e.Text().toStdString();
        }
        // An exception skips the Close inside the block, so the dataset is closed here before the
        // next query.
        DM->cdsLoadSchem.Close();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Labels"), labels);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schem"), elems);
}

// Walks through the modes of the method: 1 makes a set, 2 reads one for editing and 3 deletes one.
// Reading a private set of another user gives no rows, while deleting or changing another user's
// set is an error.
TEST_F(LabelServer, OnlyTheCreatorChangesOrDeletesASet)
{
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES ('чужая', 2, 1, 3, 0, '{}')"));
    const int foreign = Count("SELECT Id FROM Labels WHERE Caption = 'чужая'");
    const int global = Set(kPipes)->Id;
    // A fingerprint of ids, captions and parameters over the whole table. It is taken after the
    // insert, so it includes the other user's set.
    const QString before = srv.Scalar(QStringLiteral("SELECT group_concat(Id || Caption || Params, ';') FROM Labels")).toString();
    // Another user's private set is not read; deleting a set of someone else is refused.
    int id = foreign;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), 2});
    ds.Open();
    // Reading raises no error here; the set is just not found.
    EXPECT_TRUE(ds.Eof());
    ds.Close();
    EXPECT_THROW(DM->AppServer(QStringLiteral("Labels"), {foreign, QString(), 3}), ETextError);
    // A global set of another user is read but not changed.
    srv.Exec(QStringLiteral("UPDATE Labels SET IdUser = 3 WHERE Id = ?"), {global});
    id = global;
    DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), 2});
    ds.Open();
    ASSERT_FALSE(ds.Eof());
    ds.Edit();
    ds.FieldByName(u"Caption").SetAsString(QStringLiteral("переименована"));
    ds.Post();
    // The refusal may come as an error count or as an exception. Both are turned into a number
    // above zero.
    int errors = 0;
    try {
        errors = ds.ApplyUpdates(0);
    } catch (const ETextError &) {
        errors = 1;
    }
    EXPECT_GT(errors, 0);
    // Drops the rejected edit, so it is not still pending when the same dataset is used again
    // below.
    ds.CancelUpdates();
    ds.Close();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Labels WHERE Caption = 'переименована'"), 0);
    // Gives the set back to user 1. The fingerprint does not include the owner, so the next check
    // covers only the contents.
    srv.Exec(QStringLiteral("UPDATE Labels SET IdUser = 1 WHERE Id = ?"), {global});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Id || Caption || Params, ';') FROM Labels")).toString(), before);

    // The creator makes, changes and deletes a set of their own.
    int made = 0;
    // The new id comes back through made, and the dataset then opens on the new row for editing.
    DM->AppServer(QStringLiteral("Labels"), {VarRef(made), QString(), 1});
    ds.Open();
    ds.Edit();
    ds.FieldByName(u"Caption").SetAsString(QStringLiteral("моя"));
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    ds.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption FROM Labels WHERE Id = ?"), {made}).toString(), QStringLiteral("моя"));
    DM->AppServer(QStringLiteral("Labels"), {made, QString(), 3});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Labels WHERE Caption = 'моя'"), 0);
}

TEST_F(LabelServer, TheReadOnlyRoleReadsButNeitherMakesNorDeletes)
{
    // The session belongs to the data module, so the fixture's module is replaced by a new one
    // signed in as the viewer.
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    const QString before = srv.Scalar(QStringLiteral("SELECT group_concat(Id || Caption || Params, ';') FROM Labels")).toString();
    man.LoadParams();
    // The viewer sees the same two sets as the demo user does.
    EXPECT_EQ(man.LabelsSets.size(), 2u);
    int made = 0;
    EXPECT_THROW(DM->AppServer(QStringLiteral("Labels"), {VarRef(made), QString(), 1}), ETextError);
    EXPECT_THROW(DM->AppServer(QStringLiteral("Labels"), {Set(kPipes)->Id, QString(), 3}), ETextError);
    // After both refusals the table holds the same sets with the same contents.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Id || Caption || Params, ';') FROM Labels")).toString(), before);
}

// Checks the hooks through which the schematic drives the labels, by calling them as the schematic
// would. From InstallLabels on, the test works with the application's manager and not with the
// fixture's.
TEST_F(LabelServer, TheSchematicsSeamsFollowLoadSaveDeleteAndReprojection)
{
    InstallLabels();
    TLabelsManadger *m = MainLabelsManadger();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->LabelsSets.size(), 2u);
    TCommonLabelSet *pipes = nullptr;
    for (const auto &s : m->LabelsSets)
        if (s->Caption == kPipes)
            pipes = s.get();
    ASSERT_TRUE(pipes);
    m->ActiveLabel(pipes->Id);
    const size_t all = pipes->Elems.size();
    ASSERT_GT(all, 1u);
    // Emptied with the schematic, rebuilt by the next load.
    Man().ClearSchem();
    // The entries point to elements that are going away, so they must go as well. The set itself
    // stays on, which lets the next load fill it again.
    EXPECT_TRUE(pipes->Elems.empty());
    EXPECT_TRUE(pipes->IsActive());
    Man().LoadSchem(0);
    EXPECT_EQ(pipes->Elems.size(), all);
    // A saved element's label reads its row again.
    const int id = pipes->Elems[0]->ElemId();
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 630 WHERE IdObject = 1 AND Id = ?"), {id});
    // Called through the link and not on the manager, so a hook that is not connected fails here.
    SchemObjectLinks.UpdateElemLabel(id, 2);
    EXPECT_TRUE(pipes->Elems[pipes->FindById(id)]->Values[0].text.startsWith(QStringLiteral("Ø630 ")));
    // A coordinate-system change moves the anchors with their elements.
    TSchemObject *el = pipes->Elems[0]->Elem;
    const TRealPoint before = pipes->Elems[0]->Pos;
    el->OffsetObj(100, 50, false);
    // The two systems are built alike, so the shift seen below comes from moving the element by
    // (100, 50). The step only makes the label follow.
    TSystemCoord a(0, QString(), QString(), 0, 1), b(0, QString(), QString(), 0, 1);
    SystemCoordServices.ReprojectSteps.Labels(a, b);
    EXPECT_NEAR(pipes->Elems[0]->Pos.X, before.X + 100, 1e-6);
    EXPECT_NEAR(pipes->Elems[0]->Pos.Y, before.Y + 50, 1e-6);
    // A deleted element takes its label along.
    SchemObjectLinks.DeleteElemLabel(id, 2);
    EXPECT_EQ(pipes->FindById(id), -1);
    // One entry less than after the first load: the set was filled again in full, then lost just
    // the deleted pipe.
    EXPECT_EQ(pipes->Elems.size(), all - 1);
    // The drawing export and the paint reach the manager.
    EXPECT_TRUE(bool(ExportDXFLinks.LabelsExportDXF));
    EXPECT_TRUE(bool(SchemObjectLinks.PaintLabels));
}

// A calculation of a source refreshes a set only if the set belongs to the network given and
// already has entries.
TEST_F(LabelServer, ACalculatedSourceRefreshesTheSetsOfItsNetworkThatHaveEntries)
{
    TLabelSet *pipes = Set(kPipes), *potr = Set(kConsumers);
    man.ActiveLabel(pipes->Id);
    ASSERT_FALSE(pipes->Elems.empty());
    // The consumers' set was never switched on, so it has no entries to refresh.
    ASSERT_TRUE(potr->Elems.empty());
    const int source = Count("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 71 ORDER BY Id LIMIT 1");
    const int id = pipes->Elems[0]->ElemId();
    // The database changes behind the label, which keeps its old text until a refresh reads the
    // row.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 720 WHERE IdObject = 1 AND Id = ?"), {id});
    struct TCase
    {
        const char *name;
        int network;
        bool refreshed;
    };
    // The case that must not refresh comes first. After a refresh the text would start with the
    // new diameter whichever network was passed.
    const TCase cases[] = {{"another network", 2, false}, {"the sets' network", 1, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype sentBefore = Sent().size();
        man.UpdateByIstok(source, c.network);
        // Only the queries sent since this case began.
        const QStringList now = Sent().mid(sentBefore);
        // Only the set with entries asks; the empty consumers' set stays silent.
        EXPECT_EQ(now.size(), c.refreshed ? 1 : 0) << now.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(pipes->Elems[0]->Values[0].text.startsWith(QStringLiteral("Ø720 ")), c.refreshed);
    }
    EXPECT_TRUE(potr->Elems.empty());
}

TEST_F(LabelServer, OneSetPerTypeAndNetworkIsOn)
{
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES "
                            "('трубы 2', 2, 1, 1, 0, '{}'), ('трубы другой сети', 2, 2, 1, 0, '{}')"));
    man.LoadParams();
    struct TCase
    {
        const char *name;
        const char *other;
        bool staysOn;
    };
    // Just the first case shares both type and network with the pipes' set, so it is the only one
    // that gets switched off.
    const TCase cases[] = {{"same type and network", "трубы 2", false},
                           {"same type, other network", "трубы другой сети", true},
                           {"other type", "Потребители: нагрузка", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is on at the start of a case. ActiveLabel toggles, so a set left on would be
        // switched off by the next call.
        man.HideAll();
        TLabelSet *other = Set(QString::fromUtf8(c.other));
        man.ActiveLabel(other->Id);
        ASSERT_TRUE(other->IsActive());
        EXPECT_EQ(man.ActiveLabel(Set(kPipes)->Id), Set(kPipes));
        EXPECT_TRUE(Set(kPipes)->IsActive());
        EXPECT_EQ(other->IsActive(), c.staysOn);
    }
    // Toggling again switches off; an unknown id changes nothing.
    EXPECT_FALSE(man.ActiveLabel(Set(kPipes)->Id)->IsActive());
    // An unknown id gives null, so callers have to check the result.
    EXPECT_EQ(man.ActiveLabel(987654), nullptr);
}

TEST_F(LabelServer, TheGalleryListsTheNetworksSetsUnderOneSeparatorPerType)
{
    TRibbonGallery gallery;
    // The hook refers to a local gallery, so it has to be cleared before the test ends.
    MainServices.LabelsGallery = [&gallery] { return &gallery; };
    // Network -1 stands for a set without a network and is listed. The set of network 2 must stay
    // out.
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES "
                            "('без сети', 2, -1, 1, 0, '{}'), ('другая сеть', 2, 2, 1, 0, '{}')"));
    man.LoadParams();
    // A new consumers' set goes before the first consumers' set, not after the pipes.
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES ('потребители 2', 1, 1, 1, 0, '{}')"));
    // The list is already built, so this adds one set by its id and has to find its place under
    // the right type.
    man.AddLabel(Count("SELECT Id FROM Labels WHERE Caption = 'потребители 2'"));
    // Turns the gallery into strings: a separator starts with a bar and a checked item ends with a
    // plus, so order, grouping and marks fit in one comparison.
    auto shown = [&gallery] {
        QStringList out;
        for (QAction *a : gallery.actions())
            out << (a->isSeparator() ? QStringLiteral("|") + a->text() : a->text() + (a->isChecked() ? QStringLiteral("+") : QString()));
        return out;
    };
    // A separator carries the caption of its element type, taken from the type table.
    const QString potrType = ObjTypes()[ObjTypes().GetObjTypeByTypeInd(1)].Cap, pipeType = ObjTypes()[ObjTypes().GetObjTypeByTypeInd(2)].Cap;
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("|") + potrType, QStringLiteral("потребители 2"), kConsumers, QStringLiteral("|") + pipeType,
                                    kPipes, QStringLiteral("без сети")}));
    // Picking an item switches its set and unchecks the other of the group.
    gallery.ItemByTag(Set(kPipes)->Id)->trigger();
    EXPECT_TRUE(Set(kPipes)->IsActive());
    gallery.ItemByTag(Set(QStringLiteral("без сети"))->Id)->trigger();
    // The two sets differ in network, one having none, yet the gallery shows them in one group,
    // where a single item is checked.
    EXPECT_FALSE(gallery.ItemByTag(Set(kPipes)->Id)->isChecked());
    EXPECT_TRUE(gallery.ItemByTag(Set(QStringLiteral("без сети"))->Id)->isChecked());
    // The marks follow HideAll and an emptied schematic; restoring sets marks them again.
    struct TCase
    {
        const char *name;
        std::function<void()> act;
        QStringList checked;
    };
    const QString pipesId = QString::number(Set(kPipes)->Id), potrId = QString::number(Set(kConsumers)->Id);
    // The cases depend on their order. The second switches on the sets that the third unchecks and
    // the fourth marks again. The word between the ids in the second is skipped.
    const TCase cases[] = {
        {"hidden", [&] { man.HideAll(); }, {}},
        {"restored", [&] { man.SetActiveLabelsText(pipesId + QStringLiteral(",x,") + potrId); }, {kConsumers + "+", kPipes + "+"}},
        {"emptied schematic", [&] { man.ClearElems(); }, {}},
        {"loaded again", [&] { man.UpdateElems(); }, {kConsumers + "+", kPipes + "+"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        QStringList checked;
        for (const QString &s : shown())
            if (s.endsWith(u'+'))
                checked << s;
        EXPECT_EQ(checked, c.checked);
    }
    // The gallery is destroyed at the end of the test, and the hook would otherwise refer to it
    // afterwards.
    MainServices.LabelsGallery = nullptr;
}

// The ids of the switched-on sets are kept as a comma-separated text under "Labels" in the user's
// parameters, next to keys that belong to others. Each case loads such a text, checks the sets and
// saves them back.
TEST_F(LabelServer, TheSwitchedOnSetsAreRememberedUnderTheUserKey)
{
    const QString pipesId = QString::number(Set(kPipes)->Id), potrId = QString::number(Set(kConsumers)->Id);
    struct TCase
    {
        const char *name;
        QString stored;
        bool pipes, potr;
    };
    // Only ids of listed sets take effect. Words and unknown ids are passed over, and the valid id
    // after them still counts.
    const TCase cases[] = {
        {"empty", QString(), false, false},
        {"one", pipesId, true, false},
        {"a word and an unknown id skipped", QStringLiteral("abc, 99999,") + potrId, false, true},
        {"both", potrId + QLatin1Char(',') + pipesId, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        srv.Exec(QStringLiteral("UPDATE Users SET Params = ? WHERE Id = 1"),
                 {QStringLiteral("{\"Other\":5,\"Labels\":\"%1\"}").arg(c.stored)});
        // Clears what the case before left on, so the state checked below comes from the stored
        // text alone.
        man.HideAll();
        man.LoadActiveLabels();
        EXPECT_EQ(Set(kPipes)->IsActive(), c.pipes);
        EXPECT_EQ(Set(kConsumers)->IsActive(), c.potr);
        // Saved back: the ids in list order, the other keys kept.
        srv.Exec(QStringLiteral("UPDATE Users SET Params = '{\"Other\":5}' WHERE Id = 1"));
        // The "Labels" key was removed just before, so the value read next was written by this
        // call.
        man.SaveActiveLabels();
        const QJsonObject o = QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("Other")).toInt(), 5);
        EXPECT_EQ(o.value(QStringLiteral("Labels")).toString(), man.ActiveLabelsText());
    }
    // Both sets are on after the last case, and the consumers' id comes first, as in the list.
    EXPECT_EQ(man.ActiveLabelsText(), potrId + QLatin1Char(',') + pipesId);
}

TEST_F(LabelServer, ASetWithUnreadableParametersLoadsWithoutFieldsAndIsNamed)
{
    QStringList lines;
    // Collects the message lines in a local list, so the hook is cleared again once the sets are
    // loaded.
    MessageLineHook = [&lines](const QString &t) { lines << t; };
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, Params) VALUES ('испорчена', 1, 1, 1, 0, 'не JSON')"));
    man.LoadParams();
    MessageLineHook = nullptr;
    // The broken set is still listed beside the two good ones; it is not dropped and does not stop
    // the load.
    ASSERT_EQ(man.LabelsSets.size(), 3u);
    EXPECT_EQ(Set(QStringLiteral("испорчена"))->LabelParams->FieldsCount(), 0);
    // The other sets keep their fields.
    EXPECT_EQ(Set(kPipes)->LabelParams->FieldsCount(), 2);
    ASSERT_EQ(lines.size(), 1);
    // The caption appears in quotes, so the user can tell which set is damaged.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"испорчена\""))) << lines[0].toStdString();
}
